#pragma once
// What CloseHandle needs of the event handles Sync.cpp hands out.
#include "win32/Types.h"

// Closes an event; false when the handle is no event of this layer.
bool CloseEventHandle(HANDLE handle);
