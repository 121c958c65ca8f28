// Plain windows of a registered class: class registration, creation and
// destruction, styles, rectangles, the cursor's clipping and shape, and the
// foreground with its activation messages.
#include "Window.h"

#include "mfc/WinUser.h"

#include <algorithm>
#include <vector>

namespace {

// Implements the Win32 calls for windows whose messages go to a registered procedure instead of a
// CWnd. RegisterClassA fills a class table, CreateWindowExA copies the procedure and name from it
// into a new window record, and the calls that show a window lead through TakeForegroundWhenShown
// to Activate, which moves the foreground and then the focus. The style and geometry calls work on
// the shared window records, so they accept other live windows too. The cursor's clip and shape
// are globals whose changes are reported to the display.
struct RegisteredClass
{
    std::string name;
    WNDPROC proc;
};

std::vector<RegisteredClass>& Classes()
{
    static std::vector<RegisteredClass> classes;
    return classes;
}

std::vector<RegisteredClass>::iterator FindClass(const char* name)
{
    auto& classes = Classes();
    return std::find_if(classes.begin(), classes.end(), [name](const RegisteredClass& c) {
        return mfc::detail::SameTextNoCase(c.name, name);
    });
}

HWND g_foreground = nullptr;
bool g_clipped = false;
RECT g_clip = {0, 0, 0, 0};
// Any non-null handle stands for the system's arrow until SetCursor.
HCURSOR const kSystemArrow = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32512));
HCURSOR g_cursorShape = kSystemArrow;

// The liveness test has to come first, because reading proc dereferences the handle.
bool IsClassWindowLive(HWND hwnd) { return mfc::detail::IsLive(hwnd) && hwnd->proc; }

// A top-level window of a registered class that has just become visible
// takes the foreground, as a newly shown window does on the system.
void TakeForegroundWhenShown(HWND hwnd, bool wasVisible)
{
    if (!wasVisible && (hwnd->style & WS_VISIBLE) && !hwnd->parent && hwnd->proc)
        mfc::detail::Activate(hwnd);
}

}  // namespace

namespace mfc {

bool IsClassWindow(HWND window) { return IsClassWindowLive(window); }

std::string CaptionOf(HWND window) { return detail::IsLive(window) ? detail::TextOf(window) : std::string(); }

namespace detail {

HWND Foreground() { return IsLive(g_foreground) ? g_foreground : nullptr; }

void ForgetForeground(HWND hwnd)
{
    if (g_foreground == hwnd)
        g_foreground = nullptr;
}

// Deactivates the old window, activates the new one, then moves the focus. Null is accepted and
// leaves no foreground; a dead or child window is ignored. Going from A to B sends WA_INACTIVE to
// A and WA_ACTIVE to B, while WM_ACTIVATEAPP goes out only when one of the two sides is null.
void Activate(HWND topLevel)
{
    if (topLevel && (!IsLive(topLevel) || topLevel->parent))
        return;
    HWND old = Foreground();
    if (old == topLevel)
        return;
    // Set before any message goes out, so a handler that asks for the foreground gets the new
    // window, and a nested Activate for the same window returns at once.
    g_foreground = topLevel;
    if (old)
    {
        Send(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel));
        if (!topLevel)
            Send(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (topLevel)
    {
        if (!old)
            Send(topLevel, WM_ACTIVATEAPP, TRUE, 0);
        Send(topLevel, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    SetFocusTo(topLevel);
}

}  // namespace detail
}  // namespace mfc

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName || !*windowClass->lpszClassName)
        return 0;
    // A name that differs only in letter case counts as taken, so FindClass has at most one match.
    if (FindClass(windowClass->lpszClassName) != Classes().end())
        return 0;
    Classes().push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    // Atoms of registered classes start above the system's.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    auto it = className ? FindClass(className) : Classes().end();
    if (it == Classes().end())
        return FALSE;
    // Windows of the class must be gone first; Foreground is the only
    // top-level list the facade keeps of them, so ask every live one.
    if (mfc::detail::AnyLiveWindow([&](HWND h) { return h->proc && mfc::detail::SameTextNoCase(h->className, className); }))
        return FALSE;
    Classes().erase(it);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, void*)
{
    auto it = className ? FindClass(className) : Classes().end();
    if (it == Classes().end())
        return nullptr;
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 0;
    // The window is created hidden and gets WS_VISIBLE only after WM_CREATE has succeeded, so its
    // procedure can set itself up before it is shown or takes the foreground.
    bool visible = (style & WS_VISIBLE) != 0;
    CRect rect(x, y, x + std::max(0, width), y + std::max(0, height));
    HWND hwnd = mfc::detail::NewWindow(mfc::WindowClass::kNone, parent, 0, style & ~WS_VISIBLE, exStyle, windowName,
                                       rect);
    // Until proc is set, Send drops messages for this window, so WM_CREATE is the first one its
    // procedure receives.
    hwnd->proc = it->proc;
    hwnd->className = it->name;
    if (mfc::detail::Send(hwnd, WM_CREATE, 0, 0) == -1)
    {
        mfc::detail::Destroy(hwnd);
        return nullptr;
    }
    if (mfc::Display* display = mfc::GetDisplay())
        display->WindowCreated(hwnd);
    if (visible && mfc::detail::IsLive(hwnd))
    {
        hwnd->style |= WS_VISIBLE;
        mfc::detail::Changed(hwnd, mfc::Change::kVisible);
        TakeForegroundWhenShown(hwnd, false);
    }
    // Activation runs the program's own handlers, which may destroy the window; the caller then
    // gets null instead of a stale handle.
    return mfc::detail::IsLive(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!mfc::detail::IsLive(hwnd))
        return FALSE;
    if (CWnd* target = hwnd->target)
        return target->DestroyWindow();
    mfc::detail::Destroy(hwnd);
    return TRUE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCACTIVATE:
    case WM_POWERBROADCAST:
        return TRUE;
    default:
        return mfc::detail::GenericProc(hwnd, message, wParam, lParam);
    }
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    if (!mfc::detail::IsLive(hwnd))
        return 0;
    switch (index)
    {
    case GWL_STYLE:
        return static_cast<LONG>(hwnd->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(hwnd->exStyle);
    default:
        return 0;
    }
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    if (!mfc::detail::IsLive(hwnd) || (index != GWL_STYLE && index != GWL_EXSTYLE))
        return 0;
    DWORD& word = index == GWL_STYLE ? hwnd->style : hwnd->exStyle;
    LONG old = static_cast<LONG>(word);
    // Read before the write, because word may refer to hwnd->style itself. Turning on WS_VISIBLE
    // through this call counts as showing the window and can take the foreground.
    bool wasVisible = (hwnd->style & WS_VISIBLE) != 0;
    word = static_cast<DWORD>(value);
    if (static_cast<DWORD>(old) != word)
        mfc::detail::Changed(hwnd, mfc::Change::kStyle);
    TakeForegroundWhenShown(hwnd, wasVisible);
    return old;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL)
{
    if (!rect)
        return FALSE;
    // The result holds four frame widths, not a rectangle. With a frame of 4 and a caption of 20,
    // a client area of (0, 0, 100, 50) grows to (-4, -24, 104, 54).
    CRect in = mfc::detail::TopLevelInsets(style, 0, false);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect || !mfc::detail::IsLive(hwnd))
        return FALSE;
    CRect r = hwnd->rect;
    // A child's rect is relative to its parent's client area and must be shifted to the screen; a
    // top-level rect is in screen coordinates already.
    if (hwnd->parent)
    {
        CPoint origin = mfc::detail::ClientOrigin(hwnd->parent);
        r.OffsetRect(origin.x, origin.y);
    }
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect || !mfc::detail::IsLive(hwnd))
        return FALSE;
    *rect = mfc::detail::ClientRect(hwnd);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!mfc::detail::IsLive(hwnd))
        return FALSE;
    // Moves first, then sizes from the moved corner, with negative sizes taken as 0: (10, 10, 60,
    // 40) with x = 100, y = 20, cx = 30, cy = -5 becomes (100, 20, 150, 50) and then (100, 20,
    // 130, 20).
    CRect r = hwnd->rect;
    if (!(flags & SWP_NOMOVE))
        r.OffsetRect(x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE))
        r.SetRect(r.left, r.top, r.left + std::max(0, cx), r.top + std::max(0, cy));
    mfc::detail::Place(hwnd, r);
    // Place can send WM_SIZE, whose handler may destroy the window, so the style must not be read
    // before this check.
    if (!mfc::detail::IsLive(hwnd))
        return TRUE;
    bool wasVisible = (hwnd->style & WS_VISIBLE) != 0;
    if ((flags & SWP_SHOWWINDOW) && !wasVisible)
    {
        hwnd->style |= WS_VISIBLE;
        mfc::detail::Changed(hwnd, mfc::Change::kVisible);
        TakeForegroundWhenShown(hwnd, false);
    }
    else if ((flags & SWP_HIDEWINDOW) && wasVisible)
    {
        hwnd->style &= ~WS_VISIBLE;
        mfc::detail::Changed(hwnd, mfc::Change::kVisible);
    }
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!point || !mfc::detail::IsLive(hwnd))
        return FALSE;
    CPoint origin = mfc::detail::ClientOrigin(hwnd);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    // Null lifts the clip. g_clip then keeps its old value, and g_clipped is what stops
    // GetClipCursor from returning it.
    g_clipped = rect != nullptr;
    if (rect)
        g_clip = *rect;
    if (mfc::Display* display = mfc::GetDisplay())
        display->CursorClipChanged(g_clipped ? &g_clip : nullptr);
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (g_clipped)
    {
        *rect = g_clip;
        return TRUE;
    }
    mfc::Metrics m = mfc::CurrentMetrics();
    *rect = RECT{0, 0, m.screenWidth, m.screenHeight};
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursorShape;
    g_cursorShape = cursor;
    // Setting the same shape again is not reported to the display.
    if (old != cursor)
        if (mfc::Display* display = mfc::GetDisplay())
            display->CursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() { return g_cursorShape; }
