#pragma once
// Virtual memory in whole pages: the large-page form of VirtualAlloc the
// engine's pool asks for long-lived big blocks, and its release.
//
// Only what the pool uses is offered: MEM_COMMIT | MEM_RESERVE together,
// optionally with MEM_LARGE_PAGES, PAGE_READWRITE, no address asked for;
// MEM_RELEASE of a whole region. A large-page request must be a whole
// number of GetLargePageMinimum() bytes; its region starts on a large-page
// boundary. Where the system cannot back a region with large pages the
// request fails (ERROR_NOT_SUPPORTED), as it does without the privilege,
// and the caller falls back to ordinary memory.
#include "win32/Error.h"
#include "win32/Types.h"

#include <cstddef>

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define MEM_LARGE_PAGES 0x20000000u
#define PAGE_READWRITE 0x04u

// The large page's size (2 MB here); 0 where there are none.
size_t GetLargePageMinimum();
// Null on failure, with the reason in GetLastError: ERROR_INVALID_PARAMETER
// for a request outside the subset (or a large-page size that is not a
// whole number of large pages), ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_SUPPORTED.
void* VirtualAlloc(void* address, size_t size, DWORD allocationType, DWORD protect);
// Releases a whole region VirtualAlloc answered (size 0, MEM_RELEASE);
// FALSE with ERROR_INVALID_PARAMETER for anything else.
BOOL VirtualFree(void* address, size_t size, DWORD freeType);
