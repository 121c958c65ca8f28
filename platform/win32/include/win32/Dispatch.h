#pragma once
// Not Win32: the process-wide dispatch slots of the built-in modules.
//
// Linux has no import tables to rewrite. In their place every function that
// this layer exports from a built-in module calls through one process-wide
// slot that all callers share (the engine, the editor and every library
// loaded later, which bind to the program's exported symbol):
//
//   "User32.dll"    MessageBoxA, MessageBoxW
//   "Kernel32.dll"  LoadLibraryA, LoadLibraryW, LoadLibraryExA,
//                   LoadLibraryExW, GetProcAddress
//
// Module names match in any letter case. A slot starts at the layer's own
// implementation; GetProcAddress on a built-in module answers the slot's
// current function, so a caller that looks a function up reaches what a
// direct call reaches. Slots may be read from any thread.
#include "win32/Module.h"

struct DispatchSlot;

// Function pointers of any type to and from FARPROC (through the generic
// function type, as the language allows).
template <class To, class From>
To ProcCast(From proc)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(proc));
}

// The slot of procName in the built-in module moduleName; null when no
// module of that name is linked in, or it does not export the name.
DispatchSlot* FindDispatchSlot(const char* moduleName, const char* procName);

// The function the slot calls now.
FARPROC GetDispatchSlot(const DispatchSlot* slot);

// Puts to into the slot when it holds from, in one step; answers whether it
// did. A null slot changes nothing.
bool ReplaceDispatchSlot(DispatchSlot* slot, FARPROC from, FARPROC to);
