/*
 * Answers process, thread and processor questions with Linux calls and CPU instructions. Handles
 * are accepted only as the two pseudo handles, so a call can act on the current process or thread
 * but on no other. Priorities are merely remembered and read back, whereas affinity really reaches
 * the scheduler. The CPU functions have a fallback for other architectures, where they report no
 * support, answer 0 or do nothing.
 */
#include "win32/Process.h"

#include "win32/Error.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {

// Setting the class stores it here for GetPriorityClass; the kernel is not told, so scheduling
// stays the same.
std::atomic<DWORD> g_priorityClass{NORMAL_PRIORITY_CLASS};
thread_local int t_threadPriority = THREAD_PRIORITY_NORMAL;

// The pseudo handles the system hands out for "this process/thread".
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));

}  // namespace

void Sleep(DWORD milliseconds)
{
    timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = long(milliseconds % 1000) * 1000000L;
    // When a signal interrupts it, nanosleep writes the time left back into ts, so the loop sleeps
    // only the remainder. 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

// GetCurrentProcess is defined with the file calls (the same pseudo handle).

HANDLE GetCurrentThread()
{
    return kCurrentThread;
}

DWORD GetPriorityClass(HANDLE process)
{
    return process == kCurrentProcess ? g_priorityClass.load() : 0;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass)
{
    if (process != kCurrentProcess)
        return FALSE;
    g_priorityClass = priorityClass;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    return thread == kCurrentThread ? t_threadPriority : 0;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != kCurrentThread)
        return FALSE;
    t_threadPriority = priority;
    return TRUE;
}

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask)
{
    if (process != kCurrentProcess || !processMask || !systemMask)
        return FALSE;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return FALSE;
    DWORD_PTR mask = 0;
    for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i)
        if (CPU_ISSET(i, &set))
            mask |= DWORD_PTR(1) << i;
    // The system mask has one bit per configured processor, so 4 give 0xF. Processors beyond the
    // width of DWORD_PTR appear in neither mask.
    long count = sysconf(_SC_NPROCESSORS_CONF);
    DWORD_PTR system = 0;
    for (long i = 0; i < count && i < long(sizeof(DWORD_PTR) * 8); ++i)
        system |= DWORD_PTR(1) << i;
    *processMask = mask;
    *systemMask = system;
    return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask)
{
    if (process != kCurrentProcess || mask == 0)
        return FALSE;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i)
        if (mask & (DWORD_PTR(1) << i))
            CPU_SET(i, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool CpuHasTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // Bit 4 of edx in leaf 1 is the processor's flag for the time stamp counter.
    return (d & (1u << 4)) != 0;
#else
    return false;
#endif
}

bool CpuId(unsigned leaf, CpuIdRegisters* out)
{
    *out = CpuIdRegisters{0, 0, 0, 0};
#if defined(__x86_64__) || defined(__i386__)
    return __get_cpuid(leaf, &out->eax, &out->ebx, &out->ecx, &out->edx) != 0;
#else
    (void)leaf;
    return false;
#endif
}

void CpuSerialize()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    // cpuid is a serializing instruction: earlier instructions complete before later ones start.
    // Its results are not needed.
    __cpuid(0, a, b, c, d);
    (void)a;
    (void)b;
    (void)c;
    (void)d;
#endif
}

unsigned long long ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

BOOL GetComputerNameA(char* buffer, DWORD* size)
{
    // A null buffer is accepted only with size 0. That always takes the too-small path below,
    // which reports the size needed and never reaches the copy.
    if (!size || (!buffer && *size))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    // Only the part before the first dot counts: "box.lan" becomes "box", which needs a size of 4
    // and reports a length of 3.
    if (char* dot = strchr(host, '.'))
        *dot = '\0';
    DWORD length = static_cast<DWORD>(strlen(host));
    if (length + 1 > *size)
    {
        *size = length + 1;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(buffer, host, length + 1);
    *size = length;
    return TRUE;
}
