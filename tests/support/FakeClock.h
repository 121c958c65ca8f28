#pragma once
// A fake real-time clock behind the kernel timer: while one lives, the
// kernel has a timer of its own over a clock the test moves, started at
// 100000 ms with one frame stepped. The kernel's timer and the clock source
// are given back when it goes.
#include <cstdint>

class Timer;
struct TimerClockSource;

namespace test {

class FakeClock
{
public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    // Moves the clock and steps the timer's frame, so the real frame time is
    // ms.
    void Advance(uint32_t ms);
    // Moves the clock only: the next frame step takes the ms.
    void Move(uint32_t ms);

private:
    Timer* m_saved = nullptr;
    const TimerClockSource* m_savedSource = nullptr;
};

}  // namespace test
