/*
 * Holds a table of replaceable function pointers for a few User32 and Kernel32 calls.
 * FindDispatchSlot turns a module and procedure name into a slot, GetDispatchSlot reads its
 * current target, and ReplaceDispatchSlot swaps that target atomically. A null target stands for
 * the layer's own function, which SystemProc supplies, so the table needs no set-up at run time.
 */
#include "DispatchTable.h"

#include <cstring>
#include <strings.h>

namespace {

// Constant-initialised: the slots are valid before any static constructor
// of the program runs.
DispatchSlot g_slots[DISPATCH_COUNT] = {
    {"User32.dll", "MessageBoxA", {nullptr}},    {"User32.dll", "MessageBoxW", {nullptr}},
    {"Kernel32.dll", "LoadLibraryA", {nullptr}}, {"Kernel32.dll", "LoadLibraryW", {nullptr}},
    {"Kernel32.dll", "LoadLibraryExA", {nullptr}}, {"Kernel32.dll", "LoadLibraryExW", {nullptr}},
    {"Kernel32.dll", "GetProcAddress", {nullptr}},
};

FARPROC SystemProc(const DispatchSlot* slot)
{
    using namespace win32_detail;
    // The slot's position in g_slots is its DispatchIndex, so the table's rows must keep the
    // enum's order. The pointer has to come from that table.
    switch (slot - g_slots)
    {
    case DISPATCH_MESSAGEBOXA: return ProcCast<FARPROC>(&SystemMessageBoxA);
    case DISPATCH_MESSAGEBOXW: return ProcCast<FARPROC>(&SystemMessageBoxW);
    case DISPATCH_LOADLIBRARYA: return ProcCast<FARPROC>(&SystemLoadLibraryA);
    case DISPATCH_LOADLIBRARYW: return ProcCast<FARPROC>(&SystemLoadLibraryW);
    case DISPATCH_LOADLIBRARYEXA: return ProcCast<FARPROC>(&SystemLoadLibraryExA);
    case DISPATCH_LOADLIBRARYEXW: return ProcCast<FARPROC>(&SystemLoadLibraryExW);
    default: return ProcCast<FARPROC>(&SystemGetProcAddress);
    }
}

// The handles of the built-in modules are the addresses of these.
char g_user32;
char g_kernel32;

// Drops the four characters of ".dll": for "User32.dll" n is 6, so "user32" matches, while "user3"
// fails the length test. Neither name may be null.
bool SameModuleName(const char* name, const char* builtin)
{
    // "User32.dll" and "user32" name the same module.
    size_t n = strlen(builtin) - 4;
    return strcasecmp(name, builtin) == 0 || (strlen(name) == n && strncasecmp(name, builtin, n) == 0);
}

}  // namespace

namespace win32_detail {

DispatchSlot& Slot(DispatchIndex index) { return g_slots[index]; }

HMODULE FindBuiltinModule(const char* name)
{
    if (!name)
        return nullptr;
    if (SameModuleName(name, "User32.dll"))
        return reinterpret_cast<HMODULE>(&g_user32);
    if (SameModuleName(name, "Kernel32.dll"))
        return reinterpret_cast<HMODULE>(&g_kernel32);
    return nullptr;
}

const char* BuiltinModuleName(HMODULE module)
{
    if (module == reinterpret_cast<HMODULE>(&g_user32))
        return "User32.dll";
    if (module == reinterpret_cast<HMODULE>(&g_kernel32))
        return "Kernel32.dll";
    return nullptr;
}

}  // namespace win32_detail

DispatchSlot* FindDispatchSlot(const char* moduleName, const char* procName)
{
    HMODULE module = win32_detail::FindBuiltinModule(moduleName);
    if (!module || !procName)
        return nullptr;
    const char* canonical = win32_detail::BuiltinModuleName(module);
    // The canonical spelling is the one used in the table, so an exact compare is enough for the
    // module; procedure names are case-sensitive.
    for (DispatchSlot& slot : g_slots)
        if (strcmp(slot.moduleName, canonical) == 0 && strcmp(slot.procName, procName) == 0)
            return &slot;
    return nullptr;
}

FARPROC GetDispatchSlot(const DispatchSlot* slot)
{
    if (!slot)
        return nullptr;
    FARPROC target = slot->target.load();
    return target ? target : SystemProc(slot);
}

// Installs to only if the slot still leads to from, so a caller working from an outdated target
// gets false and changes nothing.
bool ReplaceDispatchSlot(DispatchSlot* slot, FARPROC from, FARPROC to)
{
    if (!slot || !from || !to)
        return false;
    // A failed exchange overwrites expected with the slot's value, so from is kept intact for the
    // second test.
    FARPROC expected = from;
    if (slot->target.compare_exchange_strong(expected, to))
        return true;
    // A slot never replaced holds null for the layer's own function.
    FARPROC untouched = nullptr;
    // On a fresh slot GetDispatchSlot reports the system function although null is stored. Passing
    // that function as from fails the first exchange and succeeds here, where null is swapped for
    // to.
    return from == SystemProc(slot) && slot->target.compare_exchange_strong(untouched, to);
}
