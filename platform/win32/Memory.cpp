#include "win32/Memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// The system keeps each region's length for its release; munmap needs it.
struct Regions
{
    std::mutex lock;
    std::map<uintptr_t, size_t> lengths;
};

Regions& LiveRegions()
{
    static Regions* regions = new Regions;  // outlives every static that frees memory at exit
    return *regions;
}

size_t ReadLargePageSize()
{
#if defined(MADV_HUGEPAGE)
    // The size the kernel backs an aligned range with when advised to.
    size_t bytes = 0;
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r"))
    {
        unsigned long long value = 0;
        if (std::fscanf(f, "%llu", &value) == 1)
            bytes = size_t(value);
        std::fclose(f);
    }
    // Only a power of two at least a small page is a page size.
    return bytes >= 4096 && (bytes & (bytes - 1)) == 0 ? bytes : 0;
#else
    return 0;
#endif
}

// A mapping of size bytes whose start is a multiple of align (a power of
// two at least a small page): the slack on both sides goes back at once.
void* MapAligned(size_t size, size_t align)
{
    if (size > SIZE_MAX - align)
        return nullptr;
    void* raw = mmap(nullptr, size + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t first = (start + align - 1) & ~uintptr_t(align - 1);
    if (first > start)
        munmap(raw, first - start);
    const size_t after = start + size + align - (first + size);
    if (after)
        munmap(reinterpret_cast<void*>(first + size), after);
    return reinterpret_cast<void*>(first);
}

}  // namespace

size_t GetLargePageMinimum()
{
    static const size_t bytes = ReadLargePageSize();
    return bytes;
}

void* VirtualAlloc(void* address, size_t size, DWORD allocationType, DWORD protect)
{
    const DWORD kind = allocationType & ~DWORD(MEM_LARGE_PAGES);
    const bool large = (allocationType & MEM_LARGE_PAGES) != 0;
    if (address || size == 0 || kind != (MEM_COMMIT | MEM_RESERVE) || protect != PAGE_READWRITE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t page = large ? GetLargePageMinimum() : 4096;
    if (large && page == 0)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (large && size % page != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!large)
        size = (size + page - 1) & ~(page - 1);
    void* p = MapAligned(size, page);
    if (!p)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
#if defined(MADV_HUGEPAGE)
    // The advice is all Linux needs to back the aligned range with large
    // pages; a kernel that refuses it has none to give.
    if (large && madvise(p, size, MADV_HUGEPAGE) != 0)
    {
        munmap(p, size);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
#endif
    Regions& regions = LiveRegions();
    {
        std::lock_guard<std::mutex> hold(regions.lock);
        regions.lengths[reinterpret_cast<uintptr_t>(p)] = size;
    }
    return p;
}

BOOL VirtualFree(void* address, size_t size, DWORD freeType)
{
    if (!address || size != 0 || freeType != MEM_RELEASE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Regions& regions = LiveRegions();
    size_t length = 0;
    {
        std::lock_guard<std::mutex> hold(regions.lock);
        auto at = regions.lengths.find(reinterpret_cast<uintptr_t>(address));
        if (at == regions.lengths.end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        length = at->second;
        regions.lengths.erase(at);
    }
    munmap(address, length);
    return TRUE;
}
