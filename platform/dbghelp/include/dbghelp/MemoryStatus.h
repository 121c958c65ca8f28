#pragma once
// The system's memory figures, from /proc/meminfo and /proc/self/status.
//
//   ullTotalPhys      MemTotal
//   ullAvailPhys      MemAvailable
//   ullTotalPageFile  MemTotal + SwapTotal (what may be committed)
//   ullAvailPageFile  MemAvailable + SwapFree
//   ullTotalVirtual   the user address space of x86-64 (128 TiB)
//   ullAvailVirtual   that less the process's VmSize
#include "win32/Types.h"

struct MEMORYSTATUSEX
{
    DWORD dwLength;  // sizeof(MEMORYSTATUSEX), else ERROR_INVALID_PARAMETER
    DWORD dwMemoryLoad;
    uint64_t ullTotalPhys;
    uint64_t ullAvailPhys;
    uint64_t ullTotalPageFile;
    uint64_t ullAvailPageFile;
    uint64_t ullTotalVirtual;
    uint64_t ullAvailVirtual;
    uint64_t ullAvailExtendedVirtual;
};

// Reads without allocating, so it may run in a crash report.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
