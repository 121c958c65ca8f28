#pragma once
// The layer's own implementations behind the dispatch slots, and the slot
// table itself (Dispatch.cpp).
#include "win32/Dispatch.h"

#include <atomic>

struct DispatchSlot
{
    const char* moduleName;
    const char* procName;
    // Null until first replaced: the layer's own function. Null is what
    // constant initialisation can give before any static constructor runs.
    std::atomic<FARPROC> target;
};

enum DispatchIndex
{
    DISPATCH_MESSAGEBOXA,
    DISPATCH_MESSAGEBOXW,
    DISPATCH_LOADLIBRARYA,
    DISPATCH_LOADLIBRARYW,
    DISPATCH_LOADLIBRARYEXA,
    DISPATCH_LOADLIBRARYEXW,
    DISPATCH_GETPROCADDRESS,
    DISPATCH_COUNT
};

namespace win32_detail {

DispatchSlot& Slot(DispatchIndex index);

template <class Fn>
Fn SlotTarget(DispatchIndex index)
{
    return ProcCast<Fn>(GetDispatchSlot(&Slot(index)));
}

// The built-in module of a name ("User32.dll", "kernel32", ...), or null.
HMODULE FindBuiltinModule(const char* name);
// The built-in module's name for its handle, or null for other handles.
const char* BuiltinModuleName(HMODULE module);

int SystemMessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
int SystemMessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
HMODULE SystemLoadLibraryA(const char* fileName);
HMODULE SystemLoadLibraryW(const wchar_t* fileName);
HMODULE SystemLoadLibraryExA(const char* fileName, HANDLE file, DWORD flags);
HMODULE SystemLoadLibraryExW(const wchar_t* fileName, HANDLE file, DWORD flags);
FARPROC SystemGetProcAddress(HMODULE module, const char* procName);

}  // namespace win32_detail
