/*
 * Fills a MEMORYSTATUSEX from the kernel's text files under /proc. GlobalMemoryStatusEx reads up
 * to 8191 bytes of each file into a stack buffer with ReadSmallFile and picks single lines out of
 * it with Field. Physical memory and the process's own size are required, while absent swap
 * figures count as zero.
 */
#include "dbghelp/MemoryStatus.h"

#include "win32/Error.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 47 bits of user address space.
const uint64_t kUserAddressSpace = 1ull << 47;

bool ReadSmallFile(const char* path, char* text, size_t size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // read may return less than asked, so the loop goes on until the end of the file, an error or
    // a full buffer. One byte stays reserved for the terminator that Field relies on.
    size_t total = 0;
    ssize_t n;
    while (total < size - 1 && (n = read(fd, text + total, size - 1 - total)) > 0)
        total += static_cast<size_t>(n);
    close(fd);
    text[total] = 0;
    return total > 0;
}

// The value of a "Name:   123 kB" line in bytes; false when it is missing.
bool Field(const char* text, const char* name, uint64_t* bytes)
{
    size_t n = strlen(name);
    // A match needs the name at the start of a line and a colon right after it. strtoull skips the
    // padding and stops before the unit, so "VmSize:   2048 kB" gives 2097152.
    for (const char* line = text; line && *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : nullptr)
        if (strncmp(line, name, n) == 0 && line[n] == ':')
        {
            *bytes = strtoull(line + n + 1, nullptr, 10) * 1024;
            return true;
        }
    return false;
}

}  // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char meminfo[8192];
    char self[8192];
    uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0, vmSize = 0;
    if (!ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo) || !Field(meminfo, "MemTotal", &total) ||
        !Field(meminfo, "MemAvailable", &available) || !ReadSmallFile("/proc/self/status", self, sizeof self) ||
        !Field(self, "VmSize", &vmSize))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Field(meminfo, "SwapTotal", &swapTotal);
    Field(meminfo, "SwapFree", &swapFree);
    status->ullTotalPhys = total;
    status->ullAvailPhys = available;
    // The division rounds down, so the load rounds up: a total of 3 with 1 available gives 100 -
    // 33 = 67.
    status->dwMemoryLoad = total ? static_cast<DWORD>(100 - available * 100 / total) : 0;
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = available + swapFree;
    status->ullTotalVirtual = kUserAddressSpace;
    status->ullAvailVirtual = vmSize < kUserAddressSpace ? kUserAddressSpace - vmSize : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}
