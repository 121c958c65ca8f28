/*
 * Lists the modules known to the dynamic loader and passes those with a file path to a caller's
 * function. ForEachLoadedModule packs that function and its data into a Walk, which
 * dl_iterate_phdr hands to OnModule; a non-zero answer from OnModule ends the iteration.
 */
#include "ModuleList.h"

#include <link.h>
#include <unistd.h>

namespace dbghelp_detail {

namespace {

struct Walk
{
    bool (*visit)(const LoadedModule&, void*);
    void* data;
    bool stopped;
};

int OnModule(struct dl_phdr_info* info, size_t, void* raw)
{
    Walk* walk = static_cast<Walk*>(raw);
    char exe[4096];
    const char* path = info->dlpi_name;
    if (!path || !*path)
    {
        // Only the executable is listed without a name.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            return 0;
        // readlink adds no terminator; the size passed above leaves a byte for it.
        exe[n] = 0;
        path = exe;
    }
    if (path[0] != '/')
        return 0;  // the vdso and other modules without a file
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        // With dlpi_addr 0x10000 and segments at 0 and 0x2000, the second 0x100 long, the base is
        // 0x10000 and the size 0x2100.
        uint64_t start = info->dlpi_addr + segment.p_vaddr;
        if (start < low)
            low = start;
        if (start + segment.p_memsz > high)
            high = start + segment.p_memsz;
    }
    if (low >= high)
        return 0;
    LoadedModule module = {low, high - low, path};
    if (!walk->visit(module, walk->data))
    {
        walk->stopped = true;
        return 1;
    }
    return 0;
}

}  // namespace

void ForEachLoadedModule(bool (*visit)(const LoadedModule& module, void* data), void* data)
{
    Walk walk = {visit, data, false};
    dl_iterate_phdr(OnModule, &walk);
}

}  // namespace dbghelp_detail
