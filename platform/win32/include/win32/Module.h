#pragma once
// Modules: shared libraries loaded at run time, over dlopen.
//
// Engine code names its libraries as on Windows ("dxrender9.dll"). The name
// maps to a Linux file: backslashes become slashes, a ".dll" extension (any
// case) becomes ".so", and a name without an extension gets ".so". A name
// with a folder is opened as it stands. A bare name is looked up in the
// executable's folder, then in the folder given to SetDllDirectoryA; the
// current directory is never searched, so a stray file there cannot be
// loaded in place of a plug-in. In each folder the name is tried as given,
// then in lower case. So "dxrender9.dll" is "<executable folder>/dxrender9.so".
//
// Failures answer null or FALSE and set the thread's last error
// (win32/Error.h): ERROR_MOD_NOT_FOUND when no file exists,
// ERROR_BAD_EXE_FORMAT when a file exists but does not load,
// ERROR_PROC_NOT_FOUND for a missing export, ERROR_INVALID_HANDLE for a null
// module. Loading the same file twice answers the same handle; each load
// needs its FreeLibrary.
//
// "User32.dll" and "Kernel32.dll" (any case, with or without ".dll") are
// built-in modules: loading them answers their handle without a file, and
// GetProcAddress on them finds the functions listed in win32/Dispatch.h.
// LoadLibraryA/W, LoadLibraryExA/W, GetProcAddress and the message boxes
// call through their dispatch slots (win32/Dispatch.h).
#include "win32/Types.h"

#include <cstdint>

typedef intptr_t (*FARPROC)();

// Opens the file as data: nothing in it runs, GetProcAddress on it answers
// null (ERROR_PROC_NOT_FOUND), FreeLibrary closes it.
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u

HMODULE LoadLibraryA(const char* fileName);
// Wide names are converted with code page 1251.
HMODULE LoadLibraryW(const wchar_t* fileName);
// file must be null (ERROR_INVALID_PARAMETER otherwise). Flags other than
// LOAD_LIBRARY_AS_DATAFILE load as LoadLibraryA does.
HMODULE LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags);
HMODULE LoadLibraryExW(const wchar_t* fileName, HANDLE file, DWORD flags);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

// A module that is loaded already, without a new reference: a built-in
// module, or a library loaded by that name; null names the executable.
// Answers null (ERROR_MOD_NOT_FOUND) when it is not loaded.
HMODULE GetModuleHandleA(const char* moduleName);

// Adds one folder to the search for bare names; null or "" removes it.
BOOL SetDllDirectoryA(const char* path);

// The file of a loaded module, or of the executable for a null module; a
// built-in module answers its own name.
// Answers the length copied (truncated to size - 1), 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

// Not Win32: the loader's own text for the thread's last failed
// LoadLibraryA ("" when the file was not found), for log lines.
const char* GetModuleLoadErrorText();
