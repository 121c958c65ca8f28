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

// Auto-reset events: a wait that finds the event signalled takes the signal
// and resets it, so each SetEvent releases one wait. Waits time out on the
// steady clock. CloseHandle (win32/File.h) closes them. Unnamed auto-reset
// events only: a manual-reset or named event is refused with
// ERROR_INVALID_PARAMETER.
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define INFINITE 0xFFFFFFFFu

HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
// WAIT_OBJECT_0 when the signal was taken, WAIT_TIMEOUT when milliseconds
// passed without one, WAIT_FAILED (ERROR_INVALID_HANDLE) for a handle that is
// no event.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
