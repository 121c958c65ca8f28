#pragma once
// Redirections of system functions inside the process.
//
// A hook replaces one function of a system module ("User32.dll" /
// "MessageBoxA") for every caller in the process: the engine, the editor and
// every library, also those loaded later. The platform layer routes each
// such function through one process-wide slot (win32/Dispatch.h): making a
// hook puts its replacement into the slot, and the function the slot held
// before is the hook's system address, through which the replacement
// reaches the real function. Destroying a hook puts the system address back;
// when a newer hook of the same function has saved this hook's replacement,
// that newer hook is given the system address instead, so hooks may be
// removed in any order.
//
// Hooks are made and removed on the main thread (the list has no lock); the
// replacements may run on any thread.
#include "core/stringqel.h"
#include "win32/Module.h"

class ApiHook
{
public:
    // skipOwnModule is kept for the callers' sake: one slot serves every
    // module, so there is no module of its own to leave out.
    ApiHook(const char* moduleName, const char* functionName, FARPROC replacement, bool skipOwnModule);
    ~ApiHook();
    ApiHook(const ApiHook&) = delete;
    ApiHook& operator=(const ApiHook&) = delete;

    // Null when the function was not found; the hook then changes nothing.
    FARPROC GetSystemAddress() const { return m_systemAddress; }
    FARPROC GetReplacement() const { return m_replacement; }
    const char* GetModuleName() const { return m_moduleName; }
    const char* GetFunctionName() const { return m_functionName; }

    // The process-wide list, newest first.
    static ApiHook* GetFirst();
    ApiHook* GetNext() const { return m_next; }

private:
    static void RewriteAllModules(const char* moduleName, const char* functionName, FARPROC from, FARPROC to,
                                  bool skipOwnModule);

    ApiHook* m_next;
    const char* m_moduleName;
    const char* m_functionName;
    FARPROC m_systemAddress;
    FARPROC m_replacement;
    bool m_skipOwnModule;
};

// The game's executable file name (lower case, as the crash handler records
// the running one), a setting of the game build; empty by default, and an
// empty name matches nothing, so every message box passes through.
void SetGameExecutableName(const CStr& name);
const CStr& GetGameExecutableName();
// Whether the running executable is the game's: the name the crash
// handler's installation recorded equals the game's name.
bool IsGameExecutable();
