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
#include "win32/Types.h"

#include <cstdint>

typedef intptr_t (*FARPROC)();

HMODULE LoadLibraryA(const char* fileName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

// Adds one folder to the search for bare names; null or "" removes it.
BOOL SetDllDirectoryA(const char* path);

// The file of a loaded module, or of the executable for a null module.
// Answers the length copied (truncated to size - 1), 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);

// Not Win32: the loader's own text for the thread's last failed
// LoadLibraryA ("" when the file was not found), for log lines.
const char* GetModuleLoadErrorText();
