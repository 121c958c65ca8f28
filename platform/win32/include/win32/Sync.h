#pragma once
// Critical sections: re-entrant locks, as on Win32.
#include "win32/Types.h"

struct CRITICAL_SECTION
{
    alignas(16) unsigned char storage[64];  // holds a recursive POSIX mutex
};

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
