#pragma once
// The window-system calls outside the classes: mouse capture, the cursor's
// show count, key states, system metrics.
#include "mfc/WinDef.h"
#include "mfc/Wnd.h"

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

// ---- plain windows of a registered class and the message queue ----------
//
// A window made by CreateWindowExA is a facade window like the dialogs'; its
// messages go to its class's procedure. Without a display nothing is shown:
// a window that becomes visible takes the foreground and is sent what the
// system sends a new foreground window (WM_ACTIVATEAPP with TRUE when the
// application was not active, WM_ACTIVATE with WA_ACTIVE, WM_SETFOCUS);
// tests move the foreground with mfc::user::Activate. With a display
// (mfc/Backend.h) the pump also takes the display's input.

// 0 when the name is taken or the record has no procedure or name.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// FALSE when no such class is registered or a window of it still lives.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// CW_USEDEFAULT places the window at (0, 0) and, for the size, gives a
// window of no size (a pop-up window's default). Null for an unknown class
// or when WM_CREATE answers -1.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
// IsWindow is mfc/Wnd.h's.
// The system's processing of a message the procedure leaves alone:
// WM_CLOSE destroys the window, WM_MOUSEACTIVATE answers MA_ACTIVATE,
// WM_NCACTIVATE and WM_POWERBROADCAST TRUE, the text messages keep the
// caption; the rest answer 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// GWL_STYLE and GWL_EXSTYLE; the old value. The frame follows the new style
// (the client area shrinks or grows inside the same window rectangle).
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);

// Enlarges a client rectangle to the window rectangle of a top-level window
// of that style (the facade's frame metrics).
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// SWP_NOMOVE, SWP_NOSIZE, SWP_SHOWWINDOW, SWP_HIDEWINDOW; the Z order is
// not kept.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);

// Confines the cursor to the rectangle (screen coordinates); null frees it.
BOOL ClipCursor(const RECT* rect);
// The rectangle the cursor is confined to: the screen when it is free.
BOOL GetClipCursor(LPRECT rect);
// Answers the previous cursor; null hides the cursor. It starts as a cursor
// of the system (not null).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Queues the message for the window (null: for the thread); FALSE for a
// window that does not live.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT comes once every message posted before it has been taken.
void PostQuitMessage(int exitCode);
// The oldest message for the window (null: any) in the range (0, 0: all);
// PM_REMOVE takes it off the queue. The display's input is pumped first
// when the queue holds nothing.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Takes the next message, waiting while there is none: through the display
// when there is one; else the responder's WaitForMessage (no responder: up
// to 100 ms), and then WM_NULL when the queue is still empty, so that no
// wait without a display lasts for ever. 0 for WM_QUIT, else 1.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Sends the message to its window's procedure; its result.
LRESULT DispatchMessageA(const MSG* msg);
