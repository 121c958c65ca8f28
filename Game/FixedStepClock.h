#pragma once
// FixedStepClock: while one lives, the kernel's timer runs over a clock
// that moves only when the game says so, by the same step every frame, so
// that a run with the same options repeats exactly. The kernel's own timer
// and the system clocks come back when it goes. One at a time.
#include <cstdint>

class Timer;
struct TimerClockSource;

class FixedStepClock
{
public:
    explicit FixedStepClock(uint32_t stepMs);
    ~FixedStepClock();
    FixedStepClock(const FixedStepClock&) = delete;
    FixedStepClock& operator=(const FixedStepClock&) = delete;

    // Moves the clock by one step; the timer's next frame takes it.
    void Step();
    uint32_t GetStep() const { return m_step; }

private:
    uint32_t m_step;
    Timer* m_saved = nullptr;
    const TimerClockSource* m_savedSource = nullptr;
};
