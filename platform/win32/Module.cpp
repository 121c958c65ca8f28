/*
 * Loads and looks up modules under their Windows names on top of dlopen. A handle is one of three
 * kinds: a built-in module, a record for a file opened as data, or a real dlopen handle. Functions
 * taking a handle test for the first two before passing it to the dl calls, which understand only
 * the third. The exported load and lookup calls go through dispatch slots, while the System
 * functions do the work. File names pass through one mapping and search path, shared by loading
 * and by GetModuleHandleA.
 */
#include "win32/Module.h"

#include "DispatchTable.h"
#include "win32/CodePage.h"
#include "win32/Error.h"

#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_dirLock;
std::string g_dllDirectory;
// Kept per thread, so a failed load on one thread does not overwrite the text another is about to
// read.
thread_local std::string t_loadError;

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EndsWithDll(const std::string& name)
{
    return name.size() >= 4 && LowerAscii(name.substr(name.size() - 4)) == ".dll";
}

// The Windows module name as a Linux file name.
std::string MapName(const char* fileName)
{
    // "Bin\Foo.dll" becomes "Bin/Foo.so" and "plugin" becomes "plugin.so", while "plugin.bin"
    // keeps its name. The dot is looked for in the last path part only, so "v1.2/plugin" still
    // gets its ".so".
    std::string name(fileName);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (EndsWithDll(name))
        name = name.substr(0, name.size() - 4) + ".so";
    else if (file.find('.') == std::string::npos)
        name += ".so";
    return name;
}

std::string ExecutableFolder()
{
    char path[4096];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0)
        return std::string();
    std::string exe(path, n);
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The first existing file for a bare name, "" when there is none.
std::string FindBareName(const std::string& name)
{
    std::string dllDirectory;
    {
        // The folder is copied under the lock, so the file checks below run without holding it.
        std::lock_guard<std::mutex> lock(g_dirLock);
        dllDirectory = g_dllDirectory;
    }
    const std::string folders[2] = {ExecutableFolder(), dllDirectory};
    for (const std::string& folder : folders)
    {
        if (folder.empty())
            continue;
        // The name is tried as spelled and then in lower case, within one folder before the next.
        // The executable's folder therefore wins over the one set by SetDllDirectoryA.
        for (const std::string& candidate : {name, LowerAscii(name)})
        {
            std::string path = folder + "/" + candidate;
            if (IsFile(path))
                return path;
        }
    }
    return std::string();
}

// The file a module name reaches; "" (and ERROR_MOD_NOT_FOUND) when none.
std::string FindModuleFile(const char* fileName)
{
    std::string name = MapName(fileName);
    // A name with a folder in it is checked only as spelled; the folder search and the lower-case
    // retry serve bare names alone.
    std::string path = name.find('/') != std::string::npos ? (IsFile(name) ? name : std::string()) : FindBareName(name);
    if (path.empty())
        SetLastError(ERROR_MOD_NOT_FOUND);
    return path;
}

// A file opened as data: its handle is the record's address.
struct DataModule
{
    std::string path;
};

std::mutex g_dataLock;
std::set<const void*> g_dataModules;

const DataModule* FindDataModule(HMODULE module)
{
    // The handle is cast only after it is found in the set, so a handle of another kind is never
    // read as a record.
    std::lock_guard<std::mutex> lock(g_dataLock);
    return g_dataModules.count(module) ? reinterpret_cast<const DataModule*>(module) : nullptr;
}

bool ForgetDataModule(HMODULE module)
{
    std::lock_guard<std::mutex> lock(g_dataLock);
    // Erasing decides who deletes: a second call with the same handle finds nothing in the set and
    // answers false.
    if (!g_dataModules.erase(module))
        return false;
    delete reinterpret_cast<DataModule*>(module);
    return true;
}

HMODULE LoadDataModule(const char* fileName)
{
    std::string path = FindModuleFile(fileName);
    if (path.empty())
        return nullptr;
    // Every call makes a new record, even for a file already opened, so each handle needs its own
    // FreeLibrary. The file is not passed to dlopen, so none of its code runs.
    DataModule* record = new DataModule{path};
    std::lock_guard<std::mutex> lock(g_dataLock);
    g_dataModules.insert(record);
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(record);
}

std::string NarrowName(const wchar_t* text)
{
    int n = WideCharToMultiByte(1251, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(n, '\0');
    WideCharToMultiByte(1251, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(n - 1);
    return out;
}

}  // namespace

HMODULE LoadLibraryA(const char* fileName)
{
    return win32_detail::SlotTarget<HMODULE (*)(const char*)>(DISPATCH_LOADLIBRARYA)(fileName);
}

HMODULE LoadLibraryW(const wchar_t* fileName)
{
    return win32_detail::SlotTarget<HMODULE (*)(const wchar_t*)>(DISPATCH_LOADLIBRARYW)(fileName);
}

HMODULE LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags)
{
    return win32_detail::SlotTarget<HMODULE (*)(const char*, HANDLE, DWORD)>(DISPATCH_LOADLIBRARYEXA)(fileName, file,
                                                                                                    flags);
}

HMODULE LoadLibraryExW(const wchar_t* fileName, HANDLE file, DWORD flags)
{
    return win32_detail::SlotTarget<HMODULE (*)(const wchar_t*, HANDLE, DWORD)>(DISPATCH_LOADLIBRARYEXW)(fileName,
                                                                                                       file, flags);
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    return win32_detail::SlotTarget<FARPROC (*)(HMODULE, const char*)>(DISPATCH_GETPROCADDRESS)(module, procName);
}

namespace win32_detail {

HMODULE SystemLoadLibraryA(const char* fileName)
{
    // Cleared before any early return, so the text left afterwards belongs to this attempt. Only a
    // dlopen failure fills it; a file that is not found is reported by the error number alone.
    t_loadError.clear();
    if (!fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (HMODULE builtin = FindBuiltinModule(fileName))
    {
        SetLastError(ERROR_SUCCESS);
        return builtin;
    }
    std::string path = FindModuleFile(fileName);
    if (path.empty())
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        // dlerror clears its message as it returns it, so it is called once and the result kept.
        // The path stands in when it has no message.
        const char* why = dlerror();
        t_loadError = why ? why : path;
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<HMODULE>(handle);
}

HMODULE SystemLoadLibraryW(const wchar_t* fileName)
{
    if (!fileName)
        return SystemLoadLibraryA(nullptr);
    return SystemLoadLibraryA(NarrowName(fileName).c_str());
}

HMODULE SystemLoadLibraryExA(const char* fileName, HANDLE file, DWORD flags)
{
    if (file || !fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the data file flag changes what happens; other flags are ignored. Built-in modules have
    // no file to open as data, so they take the normal load even with that flag.
    if (!(flags & LOAD_LIBRARY_AS_DATAFILE) || FindBuiltinModule(fileName))
        return SystemLoadLibraryA(fileName);
    return LoadDataModule(fileName);
}

HMODULE SystemLoadLibraryExW(const wchar_t* fileName, HANDLE file, DWORD flags)
{
    if (!fileName)
        return SystemLoadLibraryExA(nullptr, file, flags);
    return SystemLoadLibraryExA(NarrowName(fileName).c_str(), file, flags);
}

FARPROC SystemGetProcAddress(HMODULE module, const char* procName)
{
    if (!module || !procName)
    {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (const char* builtin = BuiltinModuleName(module))
    {
        // Answers the slot's current function rather than the layer's own, so a replaced function
        // is what the caller gets.
        FARPROC target = GetDispatchSlot(FindDispatchSlot(builtin, procName));
        if (!target)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return target;
    }
    // A data module was never linked, so it has no symbols to offer, and its handle is a record
    // address that dlsym could not use.
    if (FindDataModule(module))
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, procName);
    if (!symbol)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

}  // namespace win32_detail

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Both tests must come before dlclose, since neither kind of handle came from dlopen. Freeing
    // a built-in module succeeds and changes nothing.
    if (win32_detail::BuiltinModuleName(module) || ForgetDataModule(module))
        return TRUE;
    return dlclose(module) == 0 ? TRUE : FALSE;
}

HMODULE GetModuleHandleA(const char* moduleName)
{
    if (!moduleName)
        return static_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
    if (HMODULE builtin = win32_detail::FindBuiltinModule(moduleName))
        return builtin;
    std::string path = FindModuleFile(moduleName);
    // RTLD_NOLOAD answers a handle only when the file is already loaded, so asking for a module
    // never loads it.
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOLOAD took a reference; the caller owns none.
    dlclose(handle);
    return static_cast<HMODULE>(handle);
}

BOOL SetDllDirectoryA(const char* path)
{
    std::lock_guard<std::mutex> lock(g_dirLock);
    g_dllDirectory = path ? path : "";
    // Stored with forward slashes, because FindBareName joins folder and file with "/" and hands
    // the result to stat.
    for (char& c : g_dllDirectory)
        if (c == '\\')
            c = '/';
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    std::string path;
    if (const char* builtin = win32_detail::BuiltinModuleName(module))
        path = builtin;
    else if (const DataModule* data = FindDataModule(module))
        path = data->path;
    else if (!module)
    {
        char exe[4096];
        // readlink writes no terminator, so the path is built from the returned length.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0)
            return 0;
        path.assign(exe, static_cast<size_t>(n));
    }
    else
    {
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        path = map->l_name;
    }
    // A path that does not fit is cut and still terminated: "/a/bc" with size 4 stores "/a/" and
    // answers 3. Size 0 was refused above, so size - 1 cannot wrap.
    DWORD n = static_cast<DWORD>(path.size() < size - 1 ? path.size() : size - 1);
    path.copy(buffer, n);
    buffer[n] = 0;
    return n;
}

// The pointer refers to the calling thread's own string and holds only until that thread's next
// load attempt.
const char* GetModuleLoadErrorText() { return t_loadError.c_str(); }
