/*
 * Puts a hand-driven clock source under a fresh kernel timer, so that timer's time moves only by
 * Step.
 */
#include "Game/FixedStepClock.h"

#include "core/Kernel.h"
#include "core/Timer.h"

namespace {

// Milliseconds since the clock was made: the counter runs at 1000 ticks a
// second.
int64_t g_now = 0;

BOOL Frequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = 1000;
    return TRUE;
}

BOOL Counter(LARGE_INTEGER* counter)
{
    counter->QuadPart = g_now;
    return TRUE;
}

DWORD Milliseconds()
{
    return static_cast<DWORD>(g_now);
}

const TimerClockSource kFixedClock = {Frequency, Counter, Milliseconds};

}  // namespace

FixedStepClock::FixedStepClock(uint32_t stepMs) : m_step(stepMs)
{
    g_now = 0;
    // The source changes before the new Timer exists, so anything its constructor reads comes from
    // g_now.
    m_savedSource = Timer::SetClockSource(&kFixedClock);
    m_saved = g_Kernel->m_timer;
    g_Kernel->m_timer = new Timer;
}

FixedStepClock::~FixedStepClock()
{
    // The temporary timer goes first, while its own source is still set.
    delete g_Kernel->m_timer;
    g_Kernel->m_timer = m_saved;
    Timer::SetClockSource(m_savedSource);
}

void FixedStepClock::Step()
{
    g_now += m_step;
}
