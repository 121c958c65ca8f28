#pragma once
// The process's current directory.
#include "win32/Types.h"

// Copies the current directory into buffer (size bytes with the terminator).
// Answers the length written, or, when the buffer is too small, the size it
// needs including the terminator; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);
