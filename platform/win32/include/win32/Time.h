#pragma once
// The system clocks: the high-resolution performance counter and the
// multimedia timer's milliseconds since start-up. Both run on the monotonic
// clock, so they never jump with the wall-clock time.
#include "win32/Types.h"

union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};

// Ticks per second of the performance counter (10 MHz here); FALSE when the
// system has no counter.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The counter's current reading; FALSE when it cannot be read.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
// Milliseconds since the system started, wrapping at 2^32.
DWORD timeGetTime();
// Milliseconds since the system started, wrapping at 2^32 (about 49.7
// days); the same clock as timeGetTime.
DWORD GetTickCount();
