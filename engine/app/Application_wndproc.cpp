// The main window's procedure.
#include "app/Application.h"

#include "mfc/WinUser.h"

// The procedure Windows calls has no object, so it goes through g_App. Before the constructor sets
// that pointer and after the destructor clears it, messages get the default handling.
LRESULT Application::MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_App ? g_App->WndProc(hwnd, message, wParam, lParam) : ::DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT Application::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    // Answered here in full: passing WM_SETCURSOR on would let the default handling put the class
    // cursor back.
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_SETCURSOR:
    case WM_MOUSEACTIVATE:
    case WM_NCACTIVATE:
        ::SetCursor(nullptr);
        if (m_windowedCursor && m_renderDevice)
            m_renderDevice->ShowHardwareCursor(true);
        return 1;
    // DestroyWindow sends WM_DESTROY, which posts the quit message.
    case WM_CLOSE:
        ::DestroyWindow(hwnd);
        return 0;
    case WM_ACTIVATEAPP:
        SendMessage(AM_ACTIVATE, static_cast<int>(wParam));
        return 0;
    // Windows uses the low four bits of wParam itself, so they are masked off before comparing.
    case WM_SYSCOMMAND:
        // No screen saver and no monitor power-down while the game runs.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)
            return 0;
        break;
    case WM_MOUSEMOVE:
        if (m_active && m_windowedCursor)
        {
            int x = GET_X_LPARAM(lParam);
            int y = GET_Y_LPARAM(lParam);
            // Movement adds up over messages: going from x 100 to 103 and then to 101 leaves
            // m_trackerDx 1 higher.
            m_trackerDx += x - m_trackerX;
            m_trackerDy += y - m_trackerY;
            m_trackerX = x;
            m_trackerY = y;
            if (m_renderDevice)
                m_renderDevice->MoveHardwareCursor(x, y);
        }
        return 0;
    case WM_POWERBROADCAST:
        return BROADCAST_QUERY_DENY;
    default:
        break;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}
