/*
 * Keeps the process-wide list of function hooks and puts their replacements into the dispatch
 * slots. Five hooks made at static initialization cover library loading and GetProcAddress, so a
 * lookup by name is answered with a hook's replacement. The replacements reach the system through
 * their hook's saved address, which the destructor keeps valid when hooks of one function are
 * removed in any order. The game's executable name is also kept here.
 */
#include "core/ApiHook.h"

#include "core/Stackwalker.h"
#include "win32/Dispatch.h"

namespace {

ApiHook* g_first = nullptr;

// A local static is built on first use, so the name can be set or read during the static
// initialization of other files.
CStr& GameName()
{
    static CStr name;
    return name;
}

// The loading functions and the procedure lookup are hooked for the whole
// run, as on the original system: libraries loaded later and functions
// looked up by name reach the replacements too.
enum StaticHook
{
    HOOK_LOADLIBRARYA,
    HOOK_LOADLIBRARYW,
    HOOK_LOADLIBRARYEXA,
    HOOK_LOADLIBRARYEXW,
    HOOK_GETPROCADDRESS,
    HOOK_COUNT
};

ApiHook* g_static[HOOK_COUNT];

// The replacements must call through this address: calling the function by its plain name would go
// through the slot and land in the replacement again.
template <class Fn>
Fn Real(StaticHook hook)
{
    return ProcCast<Fn>(g_static[hook]->GetSystemAddress());
}

// The slot is shared by every module, so a library that was just loaded
// already calls the replacements: loading needs nothing more.
HMODULE LoadLibraryAReplacement(const char* fileName)
{
    return Real<HMODULE (*)(const char*)>(HOOK_LOADLIBRARYA)(fileName);
}

HMODULE LoadLibraryWReplacement(const wchar_t* fileName)
{
    return Real<HMODULE (*)(const wchar_t*)>(HOOK_LOADLIBRARYW)(fileName);
}

HMODULE LoadLibraryExAReplacement(const char* fileName, HANDLE file, DWORD flags)
{
    return Real<HMODULE (*)(const char*, HANDLE, DWORD)>(HOOK_LOADLIBRARYEXA)(fileName, file, flags);
}

HMODULE LoadLibraryExWReplacement(const wchar_t* fileName, HANDLE file, DWORD flags)
{
    return Real<HMODULE (*)(const wchar_t*, HANDLE, DWORD)>(HOOK_LOADLIBRARYEXW)(fileName, file, flags);
}

FARPROC GetProcAddressReplacement(HMODULE module, const char* procName)
{
    FARPROC address = Real<FARPROC (*)(HMODULE, const char*)>(HOOK_GETPROCADDRESS)(module, procName);
    // A hook whose function was not found has a null system address, so without this return a
    // failed lookup would match it and yield its replacement.
    if (!address)
        return address;
    for (ApiHook* hook = ApiHook::GetFirst(); hook; hook = hook->GetNext())
        if (hook->GetSystemAddress() == address)
            return hook->GetReplacement();
    return address;
}

struct StaticHooks
{
    StaticHooks()
    {
        g_static[HOOK_LOADLIBRARYA] =
            new ApiHook("Kernel32.dll", "LoadLibraryA", ProcCast<FARPROC>(&LoadLibraryAReplacement), true);
        g_static[HOOK_LOADLIBRARYW] =
            new ApiHook("Kernel32.dll", "LoadLibraryW", ProcCast<FARPROC>(&LoadLibraryWReplacement), true);
        g_static[HOOK_LOADLIBRARYEXA] =
            new ApiHook("Kernel32.dll", "LoadLibraryExA", ProcCast<FARPROC>(&LoadLibraryExAReplacement), true);
        g_static[HOOK_LOADLIBRARYEXW] =
            new ApiHook("Kernel32.dll", "LoadLibraryExW", ProcCast<FARPROC>(&LoadLibraryExWReplacement), true);
        g_static[HOOK_GETPROCADDRESS] =
            new ApiHook("Kernel32.dll", "GetProcAddress", ProcCast<FARPROC>(&GetProcAddressReplacement), true);
    }
    ~StaticHooks()
    {
        // Each delete takes the replacement out of use before its g_static entry becomes null,
        // since Real reads that entry on every call.
        for (int i = HOOK_COUNT; i-- > 0;)
        {
            delete g_static[i];
            g_static[i] = nullptr;
        }
    }
};

// Built after the kernel (its static comes first) and removed before it.
StaticHooks s_staticHooks;

}  // namespace

// The two names are kept as pointers and read again by the destructor, so they must outlive the
// hook. The address is looked up only here: a function not found now leaves the hook without
// effect for good.
ApiHook::ApiHook(const char* moduleName, const char* functionName, FARPROC replacement, bool skipOwnModule)
    : m_next(g_first),
      m_moduleName(moduleName),
      m_functionName(functionName),
      m_systemAddress(nullptr),
      m_replacement(replacement),
      m_skipOwnModule(skipOwnModule)
{
    g_first = this;
    HMODULE module = GetModuleHandleA(moduleName);
    // The address is stored before the slot changes, because the replacement may run as soon as it
    // is in the slot.
    m_systemAddress = module ? GetProcAddress(module, functionName) : nullptr;
    if (m_systemAddress)
        RewriteAllModules(m_moduleName, m_functionName, m_systemAddress, m_replacement, m_skipOwnModule);
}

ApiHook::~ApiHook()
{
    if (m_systemAddress)
    {
        DispatchSlot* slot = FindDispatchSlot(m_moduleName, m_functionName);
        if (GetDispatchSlot(slot) == m_replacement)
            RewriteAllModules(m_moduleName, m_functionName, m_replacement, m_systemAddress, m_skipOwnModule);
        else
            // A newer hook stands in the slot and calls this one's
            // replacement: it calls the system function from now on.
            for (ApiHook* newer = g_first; newer && newer != this; newer = newer->m_next)
                if (newer->m_systemAddress == m_replacement &&
                    FindDispatchSlot(newer->m_moduleName, newer->m_functionName) == slot)
                    newer->m_systemAddress = m_systemAddress;
    }
    // Unlinking comes last, as the search above uses this hook's place in the list to stop after
    // the newer ones.
    for (ApiHook** link = &g_first; *link; link = &(*link)->m_next)
        if (*link == this)
        {
            *link = m_next;
            break;
        }
}

ApiHook* ApiHook::GetFirst() { return g_first; }

void ApiHook::RewriteAllModules(const char* moduleName, const char* functionName, FARPROC from, FARPROC to, bool)
{
    ReplaceDispatchSlot(FindDispatchSlot(moduleName, functionName), from, to);
}

void SetGameExecutableName(const CStr& name) { GameName() = name; }

const CStr& GetGameExecutableName() { return GameName(); }

bool IsGameExecutable()
{
    const CStr& game = GameName();
    // Without the empty test, an unset name would match a CrashNoteText that is still empty.
    return !game.empty() && game == CrashNoteText;
}
