#include "win32/Module.h"

#include "win32/Error.h"

#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_dirLock;
std::string g_dllDirectory;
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
        std::lock_guard<std::mutex> lock(g_dirLock);
        dllDirectory = g_dllDirectory;
    }
    const std::string folders[2] = {ExecutableFolder(), dllDirectory};
    for (const std::string& folder : folders)
    {
        if (folder.empty())
            continue;
        for (const std::string& candidate : {name, LowerAscii(name)})
        {
            std::string path = folder + "/" + candidate;
            if (IsFile(path))
                return path;
        }
    }
    return std::string();
}

}  // namespace

HMODULE LoadLibraryA(const char* fileName)
{
    t_loadError.clear();
    if (!fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = MapName(fileName);
    std::string path = name.find('/') != std::string::npos ? (IsFile(name) ? name : std::string()) : FindBareName(name);
    if (path.empty())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* why = dlerror();
        t_loadError = why ? why : path;
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (!module || !procName)
    {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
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

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return dlclose(module) == 0 ? TRUE : FALSE;
}

BOOL SetDllDirectoryA(const char* path)
{
    std::lock_guard<std::mutex> lock(g_dirLock);
    g_dllDirectory = path ? path : "";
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
    if (!module)
    {
        char exe[4096];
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
    DWORD n = static_cast<DWORD>(path.size() < size - 1 ? path.size() : size - 1);
    path.copy(buffer, n);
    buffer[n] = 0;
    return n;
}

const char* GetModuleLoadErrorText() { return t_loadError.c_str(); }
