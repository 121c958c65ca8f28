#pragma once
// Timer: the kernel's clock.
//
// It keeps elapsed milliseconds twice, as measured (real time) and scaled by
// m_timeScale (game time), the time between the last two frames in both
// forms, a frame counter, a frames-per-second figure over windows of about a
// second of game time, and the game time in seconds. The application frame
// calls NextFrame once per rendered frame; any code may read the time at any
// moment through GetTime or GetRealTime, which brings the totals up to date.
// Readers that need the values of the last update read the members directly.
//
// The clock source is the performance counter, or the multimedia timer when
// the system has no counter. With the console variable timer_fixedtimestep
// on, each frame step advances by timer_timestepvalue milliseconds instead
// and reads between frames do not advance time. All totals are unsigned
// 32-bit and wrap at 2^32; a wrap of the clock still gives the right step.
//
// The first frame step after construction, and after ResetDelta(true),
// counts 10 ms however long the pause was, so time spent inactive does not
// enter game time. Main thread only; nothing is locked.

#include "core/KernelAlloc.h"
#include "win32/Time.h"

#include <cstdint>

// Where the timer reads the system clocks; tests substitute their own.
struct TimerClockSource
{
    BOOL (*queryFrequency)(LARGE_INTEGER* frequency);
    BOOL (*queryCounter)(LARGE_INTEGER* counter);
    DWORD (*milliseconds)();
};

class Timer
{
public:
    KERNEL_ALLOCATED

    Timer();

    uint32_t GetTime();
    uint32_t GetRealTime();
    void NextFrame();
    // true: the next update counts no elapsed time; false changes nothing.
    void ResetDelta(bool reset);
    void Update();

    // The source of every timer made afterwards; null restores the system
    // clocks. Answers the source that was in use.
    static const TimerClockSource* SetClockSource(const TimerClockSource* source);

    uint32_t m_time = 0;           // game time: the sum of all scaled steps
    uint32_t m_lastClock = 0;      // clock reading at the last update
    uint32_t m_realTime = 0;       // real time: the sum of all unscaled steps
    uint32_t m_frameTime = 0;      // m_time at the last frame step
    uint32_t m_frameDelta = 0;     // game time between the last two frame steps
    uint32_t m_realFrameTime = 0;  // m_realTime at the last frame step
    uint32_t m_realFrameDelta = 0; // real time between the last two frame steps
    float m_fps = 0.0f;            // frames per second of the last window; 0 before the first
    uint32_t m_frameCount = 0;     // frame steps since construction
    uint32_t m_fpsFrames = 0;      // frame steps in the current window
    uint32_t m_fpsStart = 0;       // m_time when the window began; 0 = not begun
    double m_seconds = 0.0;        // m_time * 0.001 at the last frame step
    float m_timeScale = 1.0f;      // game time per real time
    int64_t m_frequency = 0;       // performance counter ticks per second; 0 = none
    bool m_inFrameStep = false;    // set only while NextFrame updates
    bool m_reset = true;           // the next update counts no elapsed time

private:
    // The counter in milliseconds modulo 2^32; false when it cannot be read.
    bool ReadCounter(uint32_t& ms) const;

    const TimerClockSource* m_source;
    // The last conversion: every counter in [m_msFrom, m_msUntil) read at
    // m_msFrequency is m_msValue milliseconds. The path search reads the
    // clock after every cell it expands, and the millisecond changes only
    // once in thousands of those reads; between changes a read is one
    // comparison instead of three 64-bit divisions.
    mutable int64_t m_msFrom = 0;
    mutable int64_t m_msUntil = 0;  // empty range: nothing converted yet
    mutable int64_t m_msFrequency = 0;
    mutable uint32_t m_msValue = 0;
};
