// The display and responder in use, and the message-box route through them.
#include "Window.h"

#include "mfc/Backend.h"
#include "mfc/WinUser.h"

#include <cstdio>
#include <cstring>

namespace mfc {

namespace {

// Null until SetDisplay is called; the code then falls back to default-constructed Metrics and
// FontMetrics.
Display* g_display = nullptr;
Responder* g_responder = nullptr;
// Set at the first hook and never cleared. Hooking again could store RouteMessageBox as its own
// fallback, which would then call itself without end once no responder is set.
bool g_hooked = false;
MessageBoxHandler g_previousHandler = nullptr;

// Every MessageBoxA of the process comes here once a responder was set.
int RouteMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // The responder is looked up at each box, so a replacement counts from the next one. After
    // SetResponder(nullptr) the route stays installed and falls through to the earlier handler, or
    // to stderr and the default answer.
    if (g_responder)
    {
        MessageBoxRequest request;
        request.owner = owner;
        request.text = text ? text : "";
        request.caption = caption ? caption : "";
        request.type = type;
        return g_responder->MessageBox(request);
    }
    if (g_previousHandler)
        return g_previousHandler(owner, text, caption, type);
    fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return MessageBoxDefaultAnswer(type);
}

}  // namespace

FontMetrics Display::GetFontMetrics(const char*, int) const { return FontMetrics(); }

int Display::GetTextWidth(HWND window, const char* text) const
{
    int average = window ? window->font.averageWidth : FontMetrics().averageWidth;
    // An estimate that counts bytes: a 10-byte text at an average width of 6 gives 60. Null text
    // gives 0, and a null window uses the default font.
    return static_cast<int>(text ? strlen(text) : 0) * average;
}

Display* SetDisplay(Display* display)
{
    Display* old = g_display;
    g_display = display;
    return old;
}

Display* GetDisplay() { return g_display; }

Responder* SetResponder(Responder* responder)
{
    Responder* old = g_responder;
    g_responder = responder;
    if (responder && !g_hooked)
    {
        g_previousHandler = SetMessageBoxHandler(RouteMessageBox);
        g_hooked = true;
    }
    return old;
}

Responder* GetResponder() { return g_responder; }

Metrics CurrentMetrics() { return g_display ? g_display->GetMetrics() : Metrics(); }

WindowClass ClassOf(HWND window) { return detail::IsLive(window) ? window->cls : WindowClass::kNone; }

CWnd* WrapperOf(HWND window)
{
    if (!detail::IsLive(window))
        return nullptr;
    // A wrapper owned by the window, as template controls get from CreateControls, goes before the
    // target. The window keeps ownership, so callers must not delete the result.
    return window->ownWrapper ? window->ownWrapper.get() : window->target;
}

HWND ParentOf(HWND window) { return detail::IsLive(window) ? window->parent : nullptr; }

void FontOf(HWND window, std::string& face, int& pointSize)
{
    // Both outputs are cleared first, so a dead window answers an empty face and size 0 instead of
    // the caller's old values.
    face.clear();
    pointSize = 0;
    if (!detail::IsLive(window))
        return;
    face = window->fontFace;
    pointSize = window->fontSize;
}

CRect FrameOf(HWND window) { return detail::IsLive(window) ? detail::FrameInsets(window) : CRect(); }

namespace detail {

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    // Through the system call, so that whatever watches message boxes sees
    // the framework's too.
    return MessageBoxA(owner, text, caption, type);
}

}  // namespace detail
}  // namespace mfc
