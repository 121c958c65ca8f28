/*
 * Answers module queries about the current process from two sources. The snapshot functions copy
 * the loader's list once through ForEachLoadedModule and then step through that copy, so later
 * loads do not disturb it. EnumProcessModules and the functions that describe one module read
 * /proc/self/maps anew on each call and identify a module by its lowest mapped address. Snapshots
 * live on the heap and belong to the caller until CloseToolhelp32Snapshot.
 */
#include "dbghelp/ToolHelp.h"

#include "ModuleList.h"
#include "win32/Error.h"
#include "win32/Process.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Snapshot
{
    std::vector<MODULEENTRY32> entries;
    // Index of the entry Take hands out next; it equals the number of entries once the list is
    // used up.
    size_t next = 0;
};

// Cuts long text to size - 1 characters and terminates it.
void CopyText(char* out, size_t size, const char* text)
{
    snprintf(out, size, "%s", text);
}

const char* FileNamePart(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The strings are copied into the entry because module.path ends with the callback. Returning true
// keeps the walk going.
bool AddEntry(const dbghelp_detail::LoadedModule& module, void* data)
{
    Snapshot* snapshot = static_cast<Snapshot*>(data);
    MODULEENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    entry.th32ModuleID = 1;
    entry.th32ProcessID = static_cast<DWORD>(getpid());
    entry.GlblcntUsage = entry.ProccntUsage = 1;
    entry.modBaseAddr = reinterpret_cast<BYTE*>(module.base);
    entry.modBaseSize = module.size;
    entry.hModule = reinterpret_cast<HMODULE>(module.base);
    CopyText(entry.szModule, sizeof entry.szModule, FileNamePart(module.path));
    CopyText(entry.szExePath, sizeof entry.szExePath, module.path);
    snapshot->entries.push_back(entry);
    return true;
}

// dwSize must be set before the first call. The entry copied out carries the same value, so the
// structure can go straight into the next call. With first set the position is rewound, which lets
// a snapshot be listed again.
BOOL Take(HANDLE handle, MODULEENTRY32* entry, bool first)
{
    Snapshot* snapshot = static_cast<Snapshot*>(handle);
    if (!snapshot || !entry || entry->dwSize != sizeof(MODULEENTRY32))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (first)
        snapshot->next = 0;
    if (snapshot->next >= snapshot->entries.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = snapshot->entries[snapshot->next++];
    return TRUE;
}

// One module of /proc/self/maps: every mapping of one file.
struct MappedModule
{
    uint64_t base;
    uint64_t end;
    std::string path;
};

// Mappings of one path are merged into one span: 1000-2000 and 3000-5000 become base 1000 and end
// 5000, gap included. Files mapped as data are listed too, not just code. The result is empty if
// the maps file cannot be opened.
std::vector<MappedModule> ReadMaps()
{
    std::vector<MappedModule> modules;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return modules;
    char line[8192];
    while (fgets(line, sizeof line, maps))
    {
        unsigned long long start = 0, end = 0;
        int pathAt = 0;
        // Suppressed fields and %n do not count, so a full match returns 2. pathAt is stored after
        // the blanks behind the inode and stays 0 when the line stops short. Taking the rest of
        // the line from there keeps spaces inside a path.
        if (sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || !pathAt)
            continue;
        std::string path(line + pathAt);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.pop_back();
        // Drops anonymous memory and bracketed entries such as [stack].
        if (path.empty() || path[0] != '/')
            continue;
        bool known = false;
        for (MappedModule& m : modules)
            if (m.path == path)
            {
                m.base = start < m.base ? start : m.base;
                m.end = end > m.end ? end : m.end;
                known = true;
            }
        if (!known)
            modules.push_back({start, end, path});
    }
    fclose(maps);
    return modules;
}

bool CurrentProcess(HANDLE process)
{
    if (process == GetCurrentProcess())
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// The handle must equal the base exactly; an address inside the module is not enough. The result
// points into modules, so callers keep that vector alive while they use it.
const MappedModule* FindMapped(const std::vector<MappedModule>& modules, HMODULE module)
{
    for (const MappedModule& m : modules)
        if (m.base == reinterpret_cast<uint64_t>(module))
            return &m;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Returns the number of characters copied, without the terminator: "/usr/lib" with size 5 gives
// "/usr" and 4.
DWORD CopyOut(const char* text, char* out, DWORD size)
{
    if (!out || !size)
        return 0;
    size_t n = strlen(text);
    if (n >= size)
        n = size - 1;
    memcpy(out, text, n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

}  // namespace

// Process id 0 stands for the current process. Flags beside TH32CS_SNAPMODULE are ignored, and
// failure gives a null handle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId)
{
    if (!(flags & TH32CS_SNAPMODULE) || (processId && processId != static_cast<DWORD>(getpid())))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Snapshot* snapshot = new Snapshot();
    dbghelp_detail::ForEachLoadedModule(AddEntry, snapshot);
    return snapshot;
}

BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry) { return Take(snapshot, entry, true); }
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry) { return Take(snapshot, entry, false); }

BOOL CloseToolhelp32Snapshot(HANDLE snapshot)
{
    if (!snapshot)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle is the Snapshot's own address, so it must not be used or closed again.
    delete static_cast<Snapshot*>(snapshot);
    return TRUE;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, DWORD* needed)
{
    if (!CurrentProcess(process) || !needed)
        return FALSE;
    std::vector<MappedModule> mapped = ReadMaps();
    if (mapped.empty())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *needed = static_cast<DWORD>(mapped.size() * sizeof(HMODULE));
    // Only whole handles are stored: with 8-byte handles, a cb of 20 has room for 2. needed holds
    // the full size regardless, so a caller can compare and retry with a larger buffer. A null
    // modules asks for the size alone.
    size_t room = modules ? cb / sizeof(HMODULE) : 0;
    for (size_t i = 0; i < mapped.size() && i < room; ++i)
        modules[i] = reinterpret_cast<HMODULE>(mapped[i].base);
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* name, DWORD size)
{
    if (!CurrentProcess(process))
        return 0;
    std::vector<MappedModule> mapped = ReadMaps();
    const MappedModule* m = FindMapped(mapped, module);
    return m ? CopyOut(m->path.c_str(), name, size) : 0;
}

DWORD GetModuleBaseNameA(HANDLE process, HMODULE module, char* name, DWORD size)
{
    if (!CurrentProcess(process))
        return 0;
    std::vector<MappedModule> mapped = ReadMaps();
    const MappedModule* m = FindMapped(mapped, module);
    return m ? CopyOut(FileNamePart(m->path.c_str()), name, size) : 0;
}

BOOL GetModuleInformation(HANDLE process, HMODULE module, MODULEINFO* info, DWORD cb)
{
    if (!CurrentProcess(process))
        return FALSE;
    if (!info || cb < sizeof(MODULEINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<MappedModule> mapped = ReadMaps();
    const MappedModule* m = FindMapped(mapped, module);
    if (!m)
        return FALSE;
    info->lpBaseOfDll = reinterpret_cast<void*>(m->base);
    // Measured from the lowest to the highest mapped address, so it can exceed the sum of the
    // mappings.
    info->SizeOfImage = m->end - m->base;
    // The maps file does not tell the entry point.
    info->EntryPoint = nullptr;
    return TRUE;
}
