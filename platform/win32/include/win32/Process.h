#pragma once
// Process and thread scheduling, the performance counter, sleeping and the
// processor's time-stamp counter.
//
// Priority classes and thread priorities are kept per process and per
// thread so that callers can save, raise and restore them; the Linux
// scheduler itself is left alone (real-time scheduling would need
// privileges and could starve the desktop). Affinity masks are real.
#include "win32/Time.h"
#include "win32/Types.h"

typedef uintptr_t DWORD_PTR;

#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100

#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

// The performance counter is declared with the other clocks (win32/Time.h).
void Sleep(DWORD milliseconds);

HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
int GetThreadPriority(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask);
BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask);

// The machine's network name (the host name, up to its first dot). size
// holds the buffer's size and receives the name's length; a buffer too
// small fails with ERROR_BUFFER_OVERFLOW and the size needed (with the
// terminating zero).
#define MAX_COMPUTERNAME_LENGTH 15
BOOL GetComputerNameA(char* buffer, DWORD* size);

// The processor-identification instruction's function 1, EDX bit 4.
bool CpuHasTimeStampCounter();

// The four registers one function (leaf) of the processor-identification
// instruction answers. False, and all four 0, on a processor without the
// instruction or for a leaf above the highest it knows (function 0's EAX).
struct CpuIdRegisters
{
    unsigned eax, ebx, ecx, edx;
};
bool CpuId(unsigned leaf, CpuIdRegisters* out);
// Serialises the processor (the identification instruction).
void CpuSerialize();
unsigned long long ReadTimeStampCounter();
