/*
 * Puts a hand-moved millisecond counter behind the kernel's timer while a test object lives. There
 * is one counter for the whole file, so two objects alive together would share and reset it.
 */
#include "support/FakeClock.h"

#include "core/Kernel.h"
#include "core/Timer.h"

namespace test {

namespace {

// Milliseconds: the counter runs at 1000 ticks a second.
int64_t g_now = 0;

BOOL Frequency(LARGE_INTEGER* f)
{
    f->QuadPart = 1000;
    return TRUE;
}

BOOL Counter(LARGE_INTEGER* c)
{
    c->QuadPart = g_now;
    return TRUE;
}

DWORD Milliseconds()
{
    return static_cast<DWORD>(g_now);
}

const TimerClockSource kFakeClock = {Frequency, Counter, Milliseconds};

}  // namespace

FakeClock::FakeClock()
{
    g_now = 100000;
    // The source goes in before the timer is built and stepped, so its first frame already reads
    // 100000.
    m_savedSource = Timer::SetClockSource(&kFakeClock);
    m_saved = g_Kernel->m_timer;
    g_Kernel->m_timer = new Timer;
    g_Kernel->m_timer->NextFrame();
}

FakeClock::~FakeClock()
{
    delete g_Kernel->m_timer;
    g_Kernel->m_timer = m_saved;
    Timer::SetClockSource(m_savedSource);
}

void FakeClock::Advance(uint32_t ms)
{
    g_now += ms;
    g_Kernel->m_timer->NextFrame();
}

void FakeClock::Move(uint32_t ms) { g_now += ms; }

}  // namespace test
