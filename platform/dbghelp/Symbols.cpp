/*
 * Finds names, source lines and module data for addresses through one process-wide libdwfl
 * session. SymInitialize opens the session, SymLoadModule adds modules one at a time, the query
 * functions locate a module with ModuleAt and ask it, and SymCleanup closes the session with
 * everything loaded. Loading and queries pass through Ready, so they fail before SymInitialize or
 * with a handle other than the current process's. The session and the options are plain globals
 * without a lock, so threads must take turns.
 */
#include "dbghelp/DbgHelp.h"

#include "win32/Process.h"

#include <cstring>
#include <cxxabi.h>
#include <cstdlib>
#include <elfutils/libdwfl.h>
#include <string>

namespace {

Dwfl* g_dwfl = nullptr;
std::string g_debugPath;
// Points into g_debugPath. libdwfl reads the path through the address of this pointer, so the
// string must stay alive and unchanged while the session is open.
char* g_debugPathText = nullptr;
DWORD g_options = SYMOPT_UNDNAME;

Dwfl_Callbacks g_callbacks = {
    dwfl_build_id_find_elf,
    dwfl_standard_find_debuginfo,
    dwfl_offline_section_address,
    &g_debugPathText,
};

// Sets the last error itself, so callers just return their failure value; ModuleAt works the same
// way.
bool Ready(HANDLE process)
{
    if (process != GetCurrentProcess() || !g_dwfl)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

Dwfl_Module* ModuleAt(DWORD64 address)
{
    Dwfl_Module* module = g_dwfl ? dwfl_addrmodule(g_dwfl, address) : nullptr;
    if (!module)
        SetLastError(ERROR_INVALID_ADDRESS);
    return module;
}

// Cuts the text to size - 1 characters, terminates it unless size is 0, and treats null text as
// empty.
void CopyText(char* out, size_t size, const char* text)
{
    if (!size)
        return;
    size_t n = text ? strlen(text) : 0;
    if (n >= size)
        n = size - 1;
    if (n)
        memcpy(out, text, n);
    out[n] = 0;
}

// The end of the name in a demangled declaration: the start of the
// outermost parameter list that closes the text (before any qualifiers).
size_t NameLength(const char* text)
{
    size_t n = strlen(text);
    int depth = 0;
    // Going backwards skips trailing qualifiers and nested parentheses: in "A::f(void (*)(int))
    // const" the depth returns to 0 at index 4, which leaves "A::f".
    for (size_t i = n; i-- > 0;)
    {
        char c = text[i];
        if (c == ')')
            ++depth;
        else if (c == '(' && --depth == 0)
        {
            // "operator()" is part of the name, not its parameters.
            if (i >= 8 && strncmp(text + i - 8, "operator", 8) == 0 && text[i + 1] == ')')
                continue;
            // "operator()(int)" ends here at index 10, which keeps "operator()".
            return i;
        }
    }
    return n;
}

}  // namespace

// Modules are added through SymLoadModule, and a request to invade is refused. A second call while
// the session is open succeeds without effect, so its searchPath is ignored.
BOOL SymInitialize(HANDLE process, const char* searchPath, BOOL invade)
{
    if (process != GetCurrentProcess() || invade)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (g_dwfl)
        return TRUE;
    // The standard debuginfo search: beside the file, in ".debug" and in the
    // system's folder, then in the given folders.
    g_debugPath = "+:.debug:/usr/lib/debug";
    if (searchPath && *searchPath)
    {
        // "/a;/b" turns the path into "+:.debug:/usr/lib/debug:/a:/b".
        g_debugPath += ':';
        for (const char* p = searchPath; *p; ++p)
            g_debugPath += *p == ';' ? ':' : *p;
    }
    // Taken after the last append, since appending can move the text.
    g_debugPathText = &g_debugPath[0];
    g_dwfl = dwfl_begin(&g_callbacks);
    if (!g_dwfl)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

BOOL SymCleanup(HANDLE process)
{
    if (!Ready(process))
        return FALSE;
    dwfl_end(g_dwfl);
    // Lets a later SymInitialize open a new session, with a new search path.
    g_dwfl = nullptr;
    return TRUE;
}

DWORD SymGetOptions() { return g_options; }

DWORD SymSetOptions(DWORD options)
{
    g_options = options;
    return g_options;
}

DWORD64 SymLoadModule(HANDLE process, HANDLE file, const char* imageName, const char* moduleName, DWORD64 base, DWORD)
{
    if (!Ready(process))
        return 0;
    if (file || !imageName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // This variant keeps the modules already reported; after a plain dwfl_report_begin,
    // dwfl_report_end would drop them.
    dwfl_report_begin_add(g_dwfl);
    // The -1 makes libdwfl open the file by its path. Without a moduleName the path serves as the
    // name too.
    Dwfl_Module* module = dwfl_report_elf(g_dwfl, moduleName ? moduleName : imageName, imageName, -1, base, false);
    dwfl_report_end(g_dwfl, nullptr, nullptr);
    if (!module)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return base;
}

BOOL SymGetSymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL* symbol)
{
    if (!Ready(process))
        return FALSE;
    if (!symbol)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dwfl_Module* module = ModuleAt(address);
    if (!module)
        return FALSE;
    GElf_Off offset = 0;
    GElf_Sym sym;
    const char* name = dwfl_module_addrinfo(module, address, &offset, &sym, nullptr, nullptr, nullptr);
    if (!name)
    {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // The offset counts from the symbol's start: address 0x1234 with offset 0x34 gives 0x1200.
    symbol->Address = address - offset;
    symbol->Size = static_cast<DWORD>(sym.st_size);
    symbol->Flags = 0;
    if (g_options & SYMOPT_UNDNAME)
    {
        // The buffer must hold MaxNameLength characters plus the terminator. An answer of 0 means
        // that no name was left after cutting, and the raw one is copied instead.
        if (!UnDecorateSymbolName(name, symbol->Name, symbol->MaxNameLength + 1, UNDNAME_NAME_ONLY))
            CopyText(symbol->Name, symbol->MaxNameLength + 1, name);
    }
    else
        CopyText(symbol->Name, symbol->MaxNameLength + 1, name);
    if (displacement)
        *displacement = offset;
    return TRUE;
}

BOOL SymGetLineFromAddr(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE* line)
{
    if (!Ready(process))
        return FALSE;
    if (!line)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dwfl_Module* module = ModuleAt(address);
    if (!module)
        return FALSE;
    // Line lookup is off until SYMOPT_LOAD_LINES is set. The starting options lack it, and the
    // call then fails with ERROR_INVALID_ADDRESS.
    Dwfl_Line* found = (g_options & SYMOPT_LOAD_LINES) ? dwfl_module_getsrc(module, address) : nullptr;
    Dwarf_Addr lineAddress = 0;
    int number = 0;
    const char* file = found ? dwfl_lineinfo(found, &lineAddress, &number, nullptr, nullptr, nullptr) : nullptr;
    if (!file)
    {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // Key and FileName point into libdwfl's data and are valid until SymCleanup at the latest.
    line->Key = found;
    line->LineNumber = static_cast<DWORD>(number);
    line->FileName = file;
    line->Address = lineAddress;
    if (displacement)
        *displacement = static_cast<DWORD>(address - lineAddress);
    return TRUE;
}

BOOL SymGetModuleInfo(HANDLE process, DWORD64 address, IMAGEHLP_MODULE* info)
{
    if (!Ready(process))
        return FALSE;
    if (!info)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Dwfl_Module* module = ModuleAt(address);
    if (!module)
        return FALSE;
    // Reading the symbol table opens the file, which names it.
    int symbols = dwfl_module_getsymtab(module);
    Dwarf_Addr start = 0, end = 0;
    const char* mainFile = nullptr;
    const char* name = dwfl_module_info(module, nullptr, &start, &end, nullptr, nullptr, &mainFile, nullptr);
    // The caller's size is saved across the clearing, which leaves zero in the fields not set
    // below.
    DWORD size = info->SizeOfStruct;
    memset(info, 0, sizeof *info);
    info->SizeOfStruct = size;
    info->BaseOfImage = start;
    info->ImageSize = end - start;
    // A negative count means that the symbol table could not be read and is reported as no
    // symbols.
    info->NumSyms = symbols > 0 ? static_cast<DWORD>(symbols) : 0;
    info->SymType = symbols > 0 ? SymDia : SymNone;
    CopyText(info->ModuleName, sizeof info->ModuleName, name);
    CopyText(info->ImageName, sizeof info->ImageName, mainFile);
    CopyText(info->LoadedImageName, sizeof info->LoadedImageName, mainFile);
    return TRUE;
}

DWORD64 SymGetModuleBase(HANDLE process, DWORD64 address)
{
    if (!Ready(process))
        return 0;
    Dwfl_Module* module = ModuleAt(address);
    if (!module)
        return 0;
    Dwarf_Addr start = 0;
    dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    return start;
}

// There is no table to hand out, and StackWalk does not call back for one.
void* SymFunctionTableAccess(HANDLE, DWORD64)
{
    return nullptr;
}

// Returns the length without the terminator, cut to size - 1: "_Z3fooi" with UNDNAME_NAME_ONLY
// gives "foo" and 3, or "fo" and 2 when size is 3. A name that does not start with _Z or fails to
// demangle is used in its raw form.
DWORD UnDecorateSymbolName(const char* name, char* out, DWORD size, DWORD flags)
{
    if (!name || !out || !size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Stays -1 when the demangler is skipped, so that the raw name is chosen.
    int status = -1;
    char* demangled = strncmp(name, "_Z", 2) == 0 ? abi::__cxa_demangle(name, nullptr, nullptr, &status) : nullptr;
    const char* text = status == 0 && demangled ? demangled : name;
    size_t n = (flags & UNDNAME_NAME_ONLY) ? NameLength(text) : strlen(text);
    if (n >= size)
        n = size - 1;
    memcpy(out, text, n);
    out[n] = 0;
    // text may point into this block, so it is released after the copy; free accepts null.
    free(demangled);
    return static_cast<DWORD>(n);
}
