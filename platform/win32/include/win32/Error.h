#pragma once
// The calling thread's last error number, as Win32 keeps it. Only the
// functions of this layer that document it set it.
#include "win32/Types.h"

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_INVALID_HANDLE 6
#define ERROR_INVALID_PARAMETER 87
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_BAD_EXE_FORMAT 193

DWORD GetLastError();
void SetLastError(DWORD error);
