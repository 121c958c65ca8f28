// The message pump of plain windows: posting, peeking, waiting and
// dispatching over the facade's posted queue and the display's input.
#include "Window.h"

#include "mfc/WinUser.h"

#include <chrono>
#include <thread>

namespace {

bool g_quitPosted = false;
int g_quitCode = 0;

// The queue's next message, WM_QUIT once nothing posted before it is left.
bool TakeQueued(LPMSG msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    if (mfc::detail::NextPosted(hwnd, first, last, remove, *msg))
        return true;
    if (g_quitPosted && ((!first && !last) || (first <= WM_QUIT && WM_QUIT <= last)))
    {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, 0, {0, 0}};
        if (remove)
            g_quitPosted = false;
        return true;
    }
    return false;
}

void BoundedWait() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

namespace mfc {

void Responder::WaitForMessage() { BoundedWait(); }

}  // namespace mfc

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !mfc::detail::IsLive(hwnd))
        return FALSE;
    mfc::detail::Post(hwnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (!msg)
        return FALSE;
    bool take = (remove & PM_REMOVE) != 0;
    if (TakeQueued(msg, hwnd, first, last, take))
        return TRUE;
    mfc::Display* display = mfc::GetDisplay();
    if (!display)
        return FALSE;
    display->PumpEvents();
    return TakeQueued(msg, hwnd, first, last, take) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    if (!msg)
        return FALSE;
    if (mfc::Display* display = mfc::GetDisplay())
    {
        // With a display this waits as the system does, until input comes.
        while (!PeekMessageA(msg, hwnd, first, last, PM_REMOVE))
            display->WaitForEvents(100);
        return msg->message != WM_QUIT;
    }
    if (!TakeQueued(msg, hwnd, first, last, true))
    {
        if (mfc::Responder* responder = mfc::GetResponder())
            responder->WaitForMessage();
        else
            BoundedWait();
        if (!TakeQueued(msg, hwnd, first, last, true))
            *msg = MSG{hwnd, WM_NULL, 0, 0, 0, {0, 0}};
    }
    return msg->message != WM_QUIT;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !mfc::detail::IsLive(msg->hwnd))
        return 0;
    return mfc::detail::Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
