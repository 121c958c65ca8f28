#pragma once
// The loaded modules, walked without allocating (the minidump uses it in a
// crash).
#include <cstddef>
#include <cstdint>

namespace dbghelp_detail {

struct LoadedModule
{
    uint64_t base;
    uint64_t size;
    const char* path;  // valid during the callback only
};

// Calls visit for every module with a file, the executable first; stops
// when visit answers false.
void ForEachLoadedModule(bool (*visit)(const LoadedModule& module, void* data), void* data);

}  // namespace dbghelp_detail
