#pragma once
// The clipboard's plain text and the global memory it is handed over in.
// The clipboard lives in the process: what one part of the program puts
// there, another takes.
#include "win32/Types.h"

#define CF_TEXT 1
#define GMEM_MOVEABLE 0x0002
#define GMEM_DDESHARE 0x2000

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard keeps the handle it is given and frees it when emptied.
HANDLE SetClipboardData(UINT format, HANDLE mem);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
