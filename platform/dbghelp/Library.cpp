/*
 * Presents the debug help functions as a loadable library, although they are linked into the
 * program. DbgHelpLoadLibrary hands out one fixed handle after agreeing on a version with libelf,
 * and the lookup and release functions accept that handle alone. Loads are not counted, so
 * releasing the handle changes nothing and it keeps working afterwards.
 */
#include "dbghelp/DbgHelp.h"

#include "win32/Dispatch.h"

#include <cstring>
#include <elfutils/libdwfl.h>
#include <libelf.h>

namespace {

struct Export
{
    const char* name;
    FARPROC proc;
};

// DbgHelpGetProcAddress finds a function only if it has a row here. The caller must cast the
// result back to the function's real type before calling it.
const Export kExports[] = {
    {"SymCleanup", ProcCast<FARPROC>(&SymCleanup)},
    {"SymFunctionTableAccess", ProcCast<FARPROC>(&SymFunctionTableAccess)},
    {"SymGetLineFromAddr", ProcCast<FARPROC>(&SymGetLineFromAddr)},
    {"SymGetModuleBase", ProcCast<FARPROC>(&SymGetModuleBase)},
    {"SymGetModuleInfo", ProcCast<FARPROC>(&SymGetModuleInfo)},
    {"SymGetOptions", ProcCast<FARPROC>(&SymGetOptions)},
    {"SymGetSymFromAddr", ProcCast<FARPROC>(&SymGetSymFromAddr)},
    {"SymInitialize", ProcCast<FARPROC>(&SymInitialize)},
    {"SymSetOptions", ProcCast<FARPROC>(&SymSetOptions)},
    {"StackWalk", ProcCast<FARPROC>(&StackWalk)},
    {"UnDecorateSymbolName", ProcCast<FARPROC>(&UnDecorateSymbolName)},
    {"SymLoadModule", ProcCast<FARPROC>(&SymLoadModule)},
    {"MiniDumpWriteDump", ProcCast<FARPROC>(&MiniDumpWriteDump)},
};

// The handle of the layer once set up.
char g_library;

}  // namespace

HMODULE DbgHelpLoadLibrary()
{
    // The ELF library must speak the version its callers were built for.
    if (elf_version(EV_CURRENT) == EV_NONE)
    {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(&g_library);
}

// Names are compared exactly, case included. A null module gives ERROR_INVALID_HANDLE; a foreign
// handle, or a null name with the right handle, gives ERROR_INVALID_PARAMETER.
FARPROC DbgHelpGetProcAddress(HMODULE module, const char* name)
{
    if (module != reinterpret_cast<HMODULE>(&g_library) || !name)
    {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (const Export& e : kExports)
        if (strcmp(e.name, name) == 0)
            return e.proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL DbgHelpFreeLibrary(HMODULE module)
{
    if (module != reinterpret_cast<HMODULE>(&g_library))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
