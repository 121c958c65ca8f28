#pragma once
// The window-system calls outside the classes: mouse capture, the cursor's
// show count, key states, system metrics.
#include "mfc/WinDef.h"

// Captures the mouse for the window (mouse messages go to it wherever the
// pointer is) and answers the previous capture window. The window that loses
// the capture receives WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Raises (TRUE) or lowers the cursor's show count and answers the new count;
// the cursor is hidden while the count is negative. It starts at 0.
int ShowCursor(BOOL show);

// Bit 0x8000 set while the key is held (the user layer keeps the state).
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

// From the display's metrics (mfc/Backend.h).
int GetSystemMetrics(int index);
// The last point the user layer moved the pointer to, screen coordinates.
BOOL GetCursorPos(LPPOINT point);

// a * b / c rounded to the nearest integer (halves away from zero); -1 for c 0.
int MulDiv(int a, int b, int c);
