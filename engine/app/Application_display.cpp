// Display modes with their fall-back, the two cursor modes, the mouse
// clipping and the text code page.
#include "app/Application.h"
#include "app/AppLookups.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "mfc/WinUser.h"
#include "win32/CodePage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using applookup::TheClient;

namespace {

// Rounds to nearest with halves away from zero, so 2.5 gives 3 and -2.5 gives -3, where a plain
// cast would drop the fraction.
int Round(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

uint32_t Application::GetWindowStyle(bool fullScreen)
{
    return fullScreen ? (WS_POPUP | WS_VISIBLE | WS_SYSMENU)
                      : (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX);
}

// Returns true only when the requested mode is in force. On a failed reset it calls itself with
// the old mode: the switch runs at depth 1, the fall-back at depth 2, and a third call is refused.
bool Application::SwitchDisplayMode(HWND window, int width, int height, bool fullScreen)
{
    // A switch and its fall-back may run; the fall-back's own fall-back may not.
    if (m_switchDepth >= 2)
        return false;
    if (width < 1 || height < 1)
    {
        KLOGF(LOG_LEVEL_INFO, "Warning: display mode %d x %d refused", width, height);
        return false;
    }
    Client* client = TheClient();
    // Read before anything is changed, since the fall-back needs the old mode after the settings
    // are overwritten.
    int oldWidth = client->r_width.GetInt();
    int oldHeight = client->r_height.GetInt();
    bool oldFullScreen = client->r_fullScreen.GetBool();
    if (width == oldWidth && height == oldHeight && fullScreen == oldFullScreen)
        return true;
    // Paired with the decrement below; a return added between them would leave the depth raised
    // and block later switches.
    ++m_switchDepth;
    client->r_fullScreen.SetFromString(fullScreen ? "1" : "0", true);
    ::SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(GetWindowStyle(fullScreen)));
    if (!fullScreen)
    {
        // The requested size is the client area, so the window is made larger by its frame. With
        // 8-pixel side borders, 800 becomes -8 to 808, an outer width of 816.
        RECT r = {0, 0, width, height};
        ::AdjustWindowRect(&r, static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE)), FALSE);
        ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
        // The system may limit the window's size, so the client area really obtained becomes the
        // mode.
        RECT inner = {0, 0, 0, 0};
        ::GetClientRect(window, &inner);
        width = inner.right;
        height = inner.bottom;
    }
    // Stored before the reset: the fall-back compares against these settings, and if they still
    // held the old size, a size-only switch would look already restored and skip the reset.
    client->r_width.SetInt(width, true);
    client->r_height.SetInt(height, true);
    bool result = true;
    // Without a device (released after an assertion) there is nothing to
    // reset, and nothing that could fail.
    if (m_renderDevice && !m_renderDevice->ResetDisplay(window, width, height, fullScreen))
    {
        KLOG(LOG_LEVEL_INFO, "trying to fallback to previous mode");
        // Only the old mode came back: the switch itself failed.
        result = false;
        if (!SwitchDisplayMode(m_mainWindow, oldWidth, oldHeight, oldFullScreen))
        {
            KLOG(LOG_LEVEL_ERROR, "ERROR! Application::SwitchDisplayMode() failed to recover");
            PostMessage(AM_QUIT);
        }
    }
    --m_switchDepth;
    m_mainWindow = window;
    // Must follow the assignment of m_mainWindow and the resizing, because the clip rectangle is
    // taken from that window's present position.
    ClipMouseToWindow(client->clipCursorWithinRenderWnd.GetBool());
    SendMessage(AM_DISPLAY_RESET);
    return result;
}

int Application::SetCursorMode(bool windowedCursor)
{
    m_windowedCursor = windowedCursor;
    if (windowedCursor)
    {
        const Cursor& cursor = GetCurrentCursor();
        if (m_renderDevice)
            m_renderDevice->SetHardwareCursor(cursor.m_texture, Round(cursor.m_spotX), Round(cursor.m_spotY), 0);
        SetSystemCursorVisible(true);
    }
    else
        SetSystemCursorVisible(false);
    return 1;
}

// With the windowed cursor only the device's cursor moves; m_cursorX and m_cursorY are left as
// they were.
void Application::SetCursorPosition(float x, float y)
{
    if (m_windowedCursor)
    {
        if (m_renderDevice)
            m_renderDevice->MoveHardwareCursor(Round(x), Round(y));
        return;
    }
    m_cursorX = Round(x);
    m_cursorY = Round(y);
}

void Application::ClipMouseToWindow(bool clip)
{
    if (!clip)
    {
        ::ReleaseCapture();
        ::ClipCursor(nullptr);
        return;
    }
    if (!m_mainWindow)
        return;
    ::SetCapture(m_mainWindow);
    RECT r;
    ::GetClientRect(m_mainWindow, &r);
    // ClipCursor wants screen coordinates. An 800 x 600 client area whose corner lies at 100, 130
    // gives 100, 130, 900, 730.
    POINT topLeft = {r.left, r.top};
    POINT bottomRight = {r.right, r.bottom};
    ::ClientToScreen(m_mainWindow, &topLeft);
    ::ClientToScreen(m_mainWindow, &bottomRight);
    RECT screen = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    ::ClipCursor(&screen);
}

// ShowCursor changes a counter and the cursor shows while it is 0 or more, so one call may not
// suffice. From -2, showing takes two calls; from 1, hiding takes two.
void Application::SetSystemCursorVisible(bool show)
{
    if (show)
        while (::ShowCursor(TRUE) < 0)
        {
        }
    else
        while (::ShowCursor(FALSE) >= 0)
        {
        }
}

void Application::SetCodepage()
{
    Client* client = TheClient();
    CStr name = client ? client->ui_codePageName.GetText() : CStr();
    UINT codePage = CP_ACP;
    // Takes CP_UTF8 or a number after "windows-", so "windows-1251" gives 1251. Other names keep
    // the ANSI page.
    if (name == "CP_UTF8")
        codePage = CP_UTF8;
    else if (const char* windows = strstr(name.c_str(), "windows-"))
        codePage = static_cast<UINT>(atoi(windows + 8));
    if (!GetCPInfoExA(codePage, 0, &m_codePageInfo))
    {
        KLOGF(LOG_LEVEL_INFO,
              "SetCodepage -- code page is not supported : %s forcing ANSI, some chars will be not available",
              name.c_str());
        codePage = CP_ACP;
        if (!GetCPInfoExA(codePage, 0, &m_codePageInfo) && g_Kernel && g_Kernel->m_appAssertHandler)
            g_Kernel->m_appAssertHandler(CStr(__FILE__), CStr("res"));
    }
    // Taken from the filled record, not the request, so CP_ACP is stored as the actual page
    // number.
    m_codePage = static_cast<int>(m_codePageInfo.CodePage);
    KLOGF(LOG_LEVEL_INFO, "SetCodepage -- using codepage %u '%s'", m_codePageInfo.CodePage,
          m_codePageInfo.CodePageName);
}

// Parses the setting as hexadecimal and keeps the low 16 bits: "00000419" gives 0x0419, and
// "00010419" gives the same. Text without hex digits gives 0.
uint16_t Application::GetAdditionalInputLanguage() const
{
    Client* client = TheClient();
    const char* text = client ? client->input_additionalKeyboardLayot.GetText().c_str() : "00000419";
    return static_cast<uint16_t>(strtoul(text, nullptr, 16) & 0xFFFF);
}
