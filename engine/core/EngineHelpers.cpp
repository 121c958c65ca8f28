/*
 * Two independent helpers: one scales an engine random number down to a fraction, the other
 * divides time-stamp counter growth by elapsed time. The measurement changes the scheduling of the
 * whole process and blocks the calling thread while it sleeps.
 */
#include "core/EngineHelpers.h"

#include "core/Random.h"
#include "win32/Process.h"

float RandomFraction()
{
    return float(EngineRand() % 1000) * 0.001f;
}

uint64_t MeasureCpuClock(unsigned milliseconds)
{
    LARGE_INTEGER frequency;
    if (!CpuHasTimeStampCounter() || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
        return 0;
    HANDLE process = GetCurrentProcess();
    HANDLE thread = GetCurrentThread();
    DWORD priorityClass = GetPriorityClass(process);
    int threadPriority = GetThreadPriority(thread);
    DWORD_PTR processMask = 0, systemMask = 0;
    // Without a mask the affinity is neither narrowed nor restored. With one, its lowest set bit
    // is picked: 12 (binary 1100) gives 4.
    bool haveMask = GetProcessAffinityMask(process, &processMask, &systemMask) != 0;

    SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    // The first processor the process may run on: one counter for both reads.
    if (haveMask && processMask)
        SetProcessAffinityMask(process, processMask & (~processMask + 1));

    LARGE_INTEGER start, end;
    CpuSerialize();
    QueryPerformanceCounter(&start);
    unsigned long long tscStart = ReadTimeStampCounter();
    Sleep(milliseconds);
    // Both ends read the counters in the same order, so the delay between the two reads largely
    // cancels out.
    QueryPerformanceCounter(&end);
    unsigned long long tscEnd = ReadTimeStampCounter();

    if (haveMask && processMask)
        SetProcessAffinityMask(process, processMask);
    SetThreadPriority(thread, threadPriority);
    SetPriorityClass(process, priorityClass);

    LONGLONG ticks = end.QuadPart - start.QuadPart;
    if (ticks <= 0)
        return 0;
    // The measured time is used, since Sleep may overrun: 5,000,000 ticks at 10,000,000 per second
    // are 0.5 seconds, and 1.5 billion cycles then give 3 billion per second.
    double seconds = double(ticks) / double(frequency.QuadPart);
    return uint64_t(double(tscEnd - tscStart) / seconds);
}
