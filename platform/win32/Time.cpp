#include "win32/Time.h"

#include <ctime>

namespace {

// 100 ns ticks, as the counter runs on current Windows: the engine's
// counter × 1000 stays far from 64-bit overflow for centuries of uptime.
constexpr LONGLONG kTicksPerSecond = 10000000;

bool Monotonic(struct timespec* ts)
{
    return clock_gettime(CLOCK_MONOTONIC, ts) == 0;
}

}  // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    struct timespec ts;
    if (!Monotonic(&ts))
    {
        frequency->QuadPart = 0;
        return FALSE;
    }
    frequency->QuadPart = kTicksPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    struct timespec ts;
    if (!Monotonic(&ts))
        return FALSE;
    counter->QuadPart = LONGLONG(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
    return TRUE;
}

DWORD timeGetTime()
{
    struct timespec ts;
    if (!Monotonic(&ts))
        return 0;
    unsigned long long ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ull + ts.tv_nsec / 1000000;
    return static_cast<DWORD>(ms);
}

DWORD GetTickCount()
{
    return timeGetTime();
}
