// Capture, the cursor's show count, key states and system metrics.
#include "Window.h"

#include "mfc/WinUser.h"

namespace {

// Keeps input state in globals and answers the Win32 calls about it. Keys and the pointer come in
// through mfc::detail, while capture and the cursor's show count change through the API calls
// themselves, which also tell the display if there is one. The stored capture handle can outlive
// its window, so it is read through GetCapture, which filters it.
HWND g_capture = nullptr;
int g_cursorCount = 0;
bool g_keys[256] = {};
POINT g_cursor = {0, 0};

}  // namespace

namespace mfc {
namespace detail {

void SetKeyDown(UINT virtualKey, bool down) { g_keys[virtualKey & 0xFF] = down; }
bool IsKeyDown(UINT virtualKey) { return g_keys[virtualKey & 0xFF]; }
void SetCursorPoint(CPoint screen) { g_cursor = screen; }

}  // namespace detail
}  // namespace mfc

HWND SetCapture(HWND hwnd)
{
    if (!mfc::detail::IsLive(hwnd))
        return nullptr;
    HWND old = GetCapture();
    if (old == hwnd)
        return old;
    // Stored before the old window hears of it, so that its handler sees the new owner. That
    // handler may move the capture again, which is why the display is given GetCapture() and not
    // hwnd.
    g_capture = hwnd;
    if (old)
        mfc::detail::Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (mfc::Display* display = mfc::GetDisplay())
        display->CaptureChanged(GetCapture());
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = GetCapture();
    g_capture = nullptr;
    if (old)
    {
        mfc::detail::Send(old, WM_CAPTURECHANGED, 0, 0);
        if (mfc::Display* display = mfc::GetDisplay())
            display->CaptureChanged(nullptr);
    }
    return TRUE;
}

HWND GetCapture() { return mfc::detail::IsLive(g_capture) ? g_capture : nullptr; }

int ShowCursor(BOOL show)
{
    g_cursorCount += show ? 1 : -1;
    if (mfc::Display* display = mfc::GetDisplay())
        display->CursorShowCountChanged(g_cursorCount);
    return g_cursorCount;
}

// A held key sets the sign bit, so the result is negative; the toggle bit is never set.
SHORT GetKeyState(int virtualKey) { return g_keys[virtualKey & 0xFF] ? static_cast<SHORT>(0x8000) : 0; }
SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

int GetSystemMetrics(int index)
{
    mfc::Metrics m = mfc::CurrentMetrics();
    switch (index)
    {
    case SM_CXSCREEN:
        return m.screenWidth;
    case SM_CYSCREEN:
        return m.screenHeight;
    case SM_CYCAPTION:
        return m.captionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return m.border;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return m.dialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return m.sizingBorder;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return m.clientEdge;
    case SM_CXICON:
    case SM_CYICON:
        return m.iconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return m.smallIconSize;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return m.dragThreshold;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    default:
        return 0;
    }
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = g_cursor;
    return TRUE;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long p = static_cast<long long>(a) * b;
    // Adding half the divisor's magnitude away from zero before the truncating division rounds
    // halves away from zero: 7 * 3 / 2 gives (21 + 1) / 2 = 11, and -7 * 3 / 2 gives (-21 - 1) / 2
    // = -11.
    long long half = (c < 0 ? -static_cast<long long>(c) : c) / 2;
    long long r = (p < 0) != (c < 0) ? (p - (c < 0 ? -half : half)) / c : (p + (c < 0 ? -half : half)) / c;
    return static_cast<int>(r);
}
