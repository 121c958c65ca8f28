// The message ring's services and the application's own message handling.
#include "app/Application.h"
#include "app/AppLookups.h"

#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "mfc/WinUser.h"
#include "plugins/InputDevice.h"

#include <algorithm>

using applookup::TheClient;
using applookup::TheConsole;

namespace {

double Now()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? static_cast<double>(timer->GetTime()) * 0.001 : 0.0;
}

uint32_t RealNow()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetRealTime() : 0;
}

void SkipNextTimerStep()
{
    if (Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr)
        timer->ResetDelta(true);
}

// Stamps the message with the time it is built, not the time it is handled.
void MakeMessage(AppMessage& m, int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
{
    m.m_time = Now();
    m.m_type = type;
    m.m_text = text;
    m.m_param = param;
    m.m_p1 = p1;
    m.m_p2 = p2;
    m.m_p3 = p3;
    m.m_p4 = p4;
}

}  // namespace

void Application::PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
{
    AppMessage m;
    MakeMessage(m, type, p1, p2, p3, p4, text, param);
    m_ring.Push(m);
}

// Goes round the ring: the message is handled before the call returns, ahead of those still
// queued, and the caller gets the handler's result.
int Application::SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
{
    AppMessage m;
    MakeMessage(m, type, p1, p2, p3, p4, text, param);
    return HandleMessage(m);
}

void Application::DispatchMessages()
{
    AppMessage m;
    // The stop flag is tested before Pop, so a stop leaves the remaining messages in the ring
    // instead of losing one.
    while (!m_stopLoop && m_ring.Pop(m))
        HandleMessage(m);
}

// A handle is the slot's index plus one, so the third handler gets 3 and 0 means none. A handler
// not yet listed is added here, and the application becomes its watcher.
int Application::HandlerHandle(AppMessageHandler* handler)
{
    if (!handler)
        return 0;
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it == m_handlers.end())
    {
        it = m_handlers.insert(m_handlers.end(), handler);
        handler->SetWatcher(this);
    }
    return static_cast<int>(it - m_handlers.begin()) + 1;
}

void Application::OnHandlerDestroyed(AppMessageHandler* handler)
{
    // The slot stays, empty: a handle once given never names another.
    std::replace(m_handlers.begin(), m_handlers.end(), handler, static_cast<AppMessageHandler*>(nullptr));
    if (m_focusHandler == handler)
        m_focusHandler = this;
}

void Application::UnwatchHandlers()
{
    // A handler that has since been given another watcher keeps it. Clearing the list ends all
    // handles, and numbering starts again at 1.
    for (AppMessageHandler* handler : m_handlers)
        if (handler && handler->GetWatcher() == this)
            handler->SetWatcher(nullptr);
    m_handlers.clear();
}

AppMessageHandler* Application::HandlerOfHandle(int handle) const
{
    return handle >= 1 && handle <= static_cast<int>(m_handlers.size()) ? m_handlers[handle - 1] : nullptr;
}

// Both messages go straight to the handlers, not through the ring. The old one is told while it
// still holds the focus and gets the new one's handle; the new one is told after the change and
// gets the old one's. With a null handler the first message carries 0 and the second is not sent.
void Application::SetInputFocus(AppMessageHandler* handler)
{
    AppMessageHandler* old = m_focusHandler;
    if (old)
    {
        AppMessage lost;
        MakeMessage(lost, AM_FOCUS_LOST, HandlerHandle(handler), 0, 0, 0, CStr(), AIParam());
        old->HandleMessage(lost);
    }
    m_focusHandler = handler;
    if (handler)
    {
        AppMessage gained;
        MakeMessage(gained, AM_FOCUS_GAINED, HandlerHandle(old), 0, 0, 0, CStr(), AIParam());
        handler->HandleMessage(gained);
    }
}

void Application::ResumeStoppedFrame()
{
    m_stopRealTime = RealNow();
    SkipNextTimerStep();
    m_frameStopped = false;
}

// The cursor is confined only while active and only if the client's setting asks for it.
// Deactivation always frees it and shows the system cursor, so that other windows can be used.
void Application::ApplyActivation(bool active)
{
    m_active = active ? 1 : 0;
    if (m_input)
        m_input->SetActive(active);
    if (m_renderDevice)
        m_renderDevice->SetActive(active);
    if (active)
    {
        SkipNextTimerStep();
        Client* client = TheClient();
        if (client && client->clipCursorWithinRenderWnd.GetBool())
            ClipMouseToWindow(true);
        SetSystemCursorVisible(m_windowedCursor);
        return;
    }
    ClipMouseToWindow(false);
    SetSystemCursorVisible(true);
}

// Tests 1-5 of a key press; true when one of them acted.
bool Application::HandleKeyDown(const AppMessage& message)
{
    int code = message.KeyCode();
    int word = message.KeyWord();
    bool acted = false;
    Client* client = TheClient();
    // Capture can be stopped whatever debugMode says, but started only with it on. The key counts
    // as acted on in either case and goes no further.
    if (code == 19)
    {
        if (m_continuousCapture)
            m_continuousCapture = 0;
        else if (client && client->debugMode.GetBool())
            m_continuousCapture = m_screenshotRequest = 1;
        acted = true;
    }
    else if (code == 20)
    {
        m_screenshotRequest = 1;
        acted = true;
    }
    else if (m_frameStopped)
    {
        // A press only notes the time; the frame resumes on the release, in HandleKeyUp. Codes 19
        // and 20 are tested first and so still work while the frame is stopped.
        m_stopRealTime = RealNow();
        acted = true;
    }
    if (word == (APPKEY_ENTER | APPKEY_ALT))
    {
        // A held key repeats its press, and the guard keeps the repeats from toggling again until
        // HandleKeyUp clears it. At 1024 by 768 in full screen the command ends in "1024 768 0",
        // which asks for a window.
        if (!m_toggleGuard && client)
        {
            m_toggleGuard = true;
            if (IConsole* console = TheConsole())
                console->executeCommand(StrFormat("/r_videomode %d %d %d", client->r_width.GetInt(),
                                                  client->r_height.GetInt(), client->r_fullScreen.GetBool() ? 0 : 1));
        }
        acted = true;
    }
    if ((word & APPKEY_RCONTROL) && (word & APPKEY_RSHIFT))
    {
        if (!m_layoutGuard)
        {
            m_layoutGuard = true;
            ToggleInputLanguage();
        }
        acted = true;
    }
    return acted;
}

bool Application::HandleKeyUp(const AppMessage& message)
{
    int word = message.KeyWord();
    if (m_videoPlaying && word == APPKEY_ESCAPE)
    {
        SkipVideo();
        return true;
    }
    // The holds end before a stopped frame takes the release, or the next
    // toggle would be swallowed.
    bool consumed = false;
    // Enter and Alt may be let go in either order, so each alone and both together end the hold.
    if (m_toggleGuard && (word == APPKEY_ENTER || word == APPKEY_ALT || word == (APPKEY_ENTER | APPKEY_ALT)))
        m_toggleGuard = false, consumed = true;
    if (m_layoutGuard && (word & (APPKEY_RCONTROL | APPKEY_RSHIFT)))
        m_layoutGuard = false, consumed = true;
    if (m_frameStopped)
    {
        ResumeStoppedFrame();
        return true;
    }
    return consumed;
}

// The application acts first; a case that returns ends the message there, while one that breaks
// passes it on to the focus handler, for keys and the wheel, and then to Dispatch.
int Application::HandleMessage(const AppMessage& message)
{
    switch (message.m_type)
    {
    case AM_QUIT:
        ::PostMessageA(m_mainWindow, WM_CLOSE, 0, 0);
        return 1;
    case AM_ACTIVATE:
        ApplyActivation(message.m_p1 != 0);
        return 1;
    case AM_DISPLAY_MODE:
        SwitchDisplayMode(m_mainWindow, message.m_p1, message.m_p2, message.m_p3 != 0);
        return 1;
    case AM_DISPLAY_RESET:
        if (IConsole* console = TheConsole(); console && m_renderDevice)
        {
            RenderViewport v;
            m_renderDevice->GetViewport(&v);
            console->Resize(v.width, v.height);
        }
        m_displayReset = 1;
        break;
    case AM_KEY_DOWN:
        if (HandleKeyDown(message))
            return 1;
        // With the console open the key gives the focus back to the application; with it closed
        // the console gets the focus only if m_consoleSwitch allows it. Either way the key is used
        // up, even with no console.
        if (message.ScanCode() == SCANCODE_GRAVE)
        {
            IConsole* console = TheConsole();
            if (console && console->IsOpen())
                SetInputFocus(this);
            else if (console && m_consoleSwitch)
                SetInputFocus(console);
            return 1;
        }
        break;
    case AM_KEY_UP:
        if (HandleKeyUp(message))
            return 1;
        break;
    case AM_LBUTTON:
    case AM_RBUTTON:
    case AM_MBUTTON:
        if (m_frameStopped)
        {
            ResumeStoppedFrame();
            return 1;
        }
        break;
    default:
        break;
    }
    // The application itself is left out, since calling its own HandleMessage here would recurse
    // without end. A handler's 0 lets the key go on to Dispatch.
    if ((message.m_type == AM_KEY_DOWN || message.m_type == AM_KEY_UP) && m_focusHandler && m_focusHandler != this)
    {
        if (int result = m_focusHandler->HandleMessage(message))
            return result;
    }
    // The focus is tested for null first, or no focus and no console would compare equal.
    if (message.m_type == AM_WHEEL && m_focusHandler && m_focusHandler == TheConsole())
    {
        if (int result = m_focusHandler->HandleMessage(message))
            return result;
    }
    return Dispatch(message);
}
