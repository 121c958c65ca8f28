#pragma once
// A display of the facade over SDL2 for the game's main window.
//
// Every top-level window of a registered class (RegisterClassA) becomes an
// SDL window of its client size with its caption, borderless without
// WS_CAPTION; its style, size and visibility follow the facade's window.
// The pump (PeekMessageA, GetMessageA) takes SDL's events as posted
// messages: focus gained and lost as WM_ACTIVATEAPP (1 or 0) and
// WM_ACTIVATE, motion as WM_MOUSEMOVE in client pixels, the close request
// as WM_CLOSE. Keys are not translated: the game reads them through its
// input plug-in. Capture and ClipCursor grab the mouse; the cursor's show
// count and SetCursor(null) hide the system cursor.
//
// Under SDL's dummy video driver (SDL_VIDEODRIVER=dummy) it runs without a
// display. One thread: construct, use and destroy it on the thread that
// pumps the messages.
#include "mfc/Backend.h"

#include <map>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace mfc {
namespace sdl {

// What SDL shows of a window.
struct ShownWindow
{
    std::string caption;
    int width = 0;
    int height = 0;
    bool bordered = false;
    bool visible = false;
    bool mouseGrabbed = false;
};

class SdlDisplay : public Display
{
public:
    SdlDisplay();
    ~SdlDisplay() override;

    // False (with SDL's reason) when SDL's video could not start; the
    // display is then not installed.
    bool Open();
    const std::string& GetError() const { return m_error; }
    // Whether the system cursor is shown.
    bool IsCursorShown() const;
    // False when SDL shows no window for it.
    bool GetShownWindow(HWND window, ShownWindow& shown) const;
    // SDL's id of the window's SDL window, 0 for none.
    unsigned GetWindowId(HWND window) const;
    // Fills every visible window with black and shows it. The game's
    // device draws nothing, and a window that is never presented shows
    // whatever lay beneath it. False when a window could not be presented
    // (its reason in GetError).
    bool PresentCleared();

    void WindowCreated(HWND window) override;
    void WindowDestroyed(HWND window) override;
    void WindowChanged(HWND window, Change change) override;
    void CaptureChanged(HWND window) override;
    void CursorShowCountChanged(int count) override;
    void CursorClipChanged(const RECT* clip) override;
    void CursorChanged(HCURSOR cursor) override;
    void PumpEvents() override;
    void WaitForEvents(int timeoutMs) override;

private:
    void Translate(const SDL_Event& event);
    void ApplyGrab();
    void ApplyCursor();
    HWND WindowOfId(unsigned id) const;

    bool m_open = false;
    Display* m_previous = nullptr;
    std::string m_error;
    std::map<HWND, SDL_Window*> m_windows;
    std::map<HWND, bool> m_bordered;
    HWND m_capture = nullptr;
    bool m_clipped = false;
    int m_showCount = 0;
    bool m_cursorShape = true;
};

}  // namespace sdl
}  // namespace mfc
