// The facade's windows as SDL windows, SDL's events as posted messages.
#include "mfc/sdl/SdlDisplay.h"

#include "mfc/WinUser.h"
#include "win32/CodePage.h"

#include <SDL.h>

#include <algorithm>

namespace mfc {
namespace sdl {

namespace {

bool IsShownKind(HWND window) { return IsClassWindow(window) && !ParentOf(window); }

CSize ClientSize(HWND window)
{
    RECT r = {0, 0, 0, 0};
    ::GetClientRect(window, &r);
    // SDL makes no window of no size.
    return CSize(std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top));
}

// Captions are 1251; SDL speaks UTF-8.
std::string Utf8Caption(HWND window)
{
    std::string out;
    for (unsigned char c : CaptionOf(window))
    {
        char32_t u = Cp1251ToUnicode(c);
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800)
        {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

bool HasCaption(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION; }
bool IsVisible(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

SdlDisplay::SdlDisplay() = default;

SdlDisplay::~SdlDisplay()
{
    if (!m_open)
        return;
    SetDisplay(m_previous);
    for (auto& entry : m_windows)
        SDL_DestroyWindow(entry.second);
    m_windows.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlDisplay::Open()
{
    if (m_open)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        m_error = SDL_GetError();
        return false;
    }
    m_open = true;
    // The facade's cursor state as it stands now.
    ShowCursor(TRUE);
    m_showCount = ShowCursor(FALSE);
    m_cursorShape = GetCursor() != nullptr;
    m_previous = SetDisplay(this);
    ApplyCursor();
    return true;
}

bool SdlDisplay::IsCursorShown() const { return m_open && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

bool SdlDisplay::GetShownWindow(HWND window, ShownWindow& shown) const
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return false;
    SDL_Window* w = it->second;
    Uint32 flags = SDL_GetWindowFlags(w);
    shown.caption = SDL_GetWindowTitle(w);
    SDL_GetWindowSize(w, &shown.width, &shown.height);
    // Drivers without borders (the dummy one) keep no border state: what
    // was asked of SDL is what the window shows where they have them.
    shown.bordered = m_bordered.at(window);
    shown.visible = (flags & SDL_WINDOW_SHOWN) != 0 && !(flags & SDL_WINDOW_HIDDEN);
    // The grab asked for; SDL holds it while the window has the input focus.
    shown.mouseGrabbed = (flags & SDL_WINDOW_MOUSE_GRABBED) != 0;
    return true;
}

unsigned SdlDisplay::GetWindowId(HWND window) const
{
    auto it = m_windows.find(window);
    return it == m_windows.end() ? 0 : SDL_GetWindowID(it->second);
}

bool SdlDisplay::PresentCleared()
{
    bool all = true;
    for (const auto& entry : m_windows)
    {
        SDL_Window* w = entry.second;
        if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN))
            continue;
        SDL_Surface* surface = SDL_GetWindowSurface(w);
        if (!surface || SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0 ||
            SDL_UpdateWindowSurface(w) != 0)
        {
            m_error = SDL_GetError();
            all = false;
        }
    }
    return all;
}

HWND SdlDisplay::WindowOfId(unsigned id) const
{
    for (const auto& entry : m_windows)
        if (SDL_GetWindowID(entry.second) == id)
            return entry.first;
    return nullptr;
}

void SdlDisplay::WindowCreated(HWND window)
{
    if (!IsShownKind(window) || m_windows.count(window))
        return;
    CSize size = ClientSize(window);
    Uint32 flags = IsVisible(window) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (!HasCaption(window))
        flags |= SDL_WINDOW_BORDERLESS;
    POINT origin = {0, 0};
    ::ClientToScreen(window, &origin);
    SDL_Window* w = SDL_CreateWindow(Utf8Caption(window).c_str(), origin.x, origin.y, size.cx, size.cy, flags);
    if (!w)
    {
        m_error = SDL_GetError();
        return;
    }
    m_windows[window] = w;
    m_bordered[window] = HasCaption(window);
    ApplyGrab();
}

void SdlDisplay::WindowDestroyed(HWND window)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return;
    SDL_DestroyWindow(it->second);
    m_windows.erase(it);
    m_bordered.erase(window);
    if (m_capture == window)
        m_capture = nullptr;
}

void SdlDisplay::WindowChanged(HWND window, Change change)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return;
    SDL_Window* w = it->second;
    switch (change)
    {
    case Change::kText:
        SDL_SetWindowTitle(w, Utf8Caption(window).c_str());
        break;
    case Change::kStyle:
    case Change::kGeometry:
    {
        m_bordered[window] = HasCaption(window);
        SDL_SetWindowBordered(w, m_bordered[window] ? SDL_TRUE : SDL_FALSE);
        CSize size = ClientSize(window);
        SDL_SetWindowSize(w, size.cx, size.cy);
        POINT origin = {0, 0};
        ::ClientToScreen(window, &origin);
        SDL_SetWindowPosition(w, origin.x, origin.y);
        if (IsVisible(window))
            SDL_ShowWindow(w);
        else
            SDL_HideWindow(w);
        break;
    }
    case Change::kVisible:
        if (IsVisible(window))
            SDL_ShowWindow(w);
        else
            SDL_HideWindow(w);
        break;
    default:
        break;
    }
}

void SdlDisplay::CaptureChanged(HWND window)
{
    m_capture = window;
    ApplyGrab();
}

void SdlDisplay::CursorClipChanged(const RECT* clip)
{
    m_clipped = clip != nullptr;
    ApplyGrab();
}

void SdlDisplay::CursorShowCountChanged(int count)
{
    m_showCount = count;
    ApplyCursor();
}

void SdlDisplay::CursorChanged(HCURSOR cursor)
{
    m_cursorShape = cursor != nullptr;
    ApplyCursor();
}

void SdlDisplay::ApplyGrab()
{
    // The game has one window: a clip confines the mouse to it.
    for (const auto& entry : m_windows)
    {
        bool grab = m_clipped || entry.first == m_capture;
        SDL_SetWindowMouseGrab(entry.second, grab ? SDL_TRUE : SDL_FALSE);
    }
}

void SdlDisplay::ApplyCursor()
{
    if (m_open)
        SDL_ShowCursor(m_showCount >= 0 && m_cursorShape ? SDL_ENABLE : SDL_DISABLE);
}

void SdlDisplay::Translate(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_WINDOWEVENT:
    {
        HWND window = WindowOfId(event.window.windowID);
        if (!window)
            return;
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
            PostMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
            PostMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            PostMessageA(window, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        if (HWND window = WindowOfId(event.motion.windowID))
            PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(event.motion.x, event.motion.y));
        break;
    default:
        break;
    }
}

void SdlDisplay::PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Translate(event);
}

void SdlDisplay::WaitForEvents(int timeoutMs)
{
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs))
        Translate(event);
    PumpEvents();
}

}  // namespace sdl
}  // namespace mfc
