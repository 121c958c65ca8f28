// The SDL2 display under SDL's dummy video driver: the game's window as an
// SDL window and SDL's events through the message pump.
#include "mfc/WinUser.h"
#include "mfc/sdl/SdlDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

// These tests drive the display through ordinary Win32 calls and then read back what SDL holds,
// either as a ShownWindow snapshot, as pumped messages or as surface pixels. The fixture opens the
// display and registers one window class, each test makes its window with Make, and the event
// helpers rely on the handle Make stored. Input goes in through SDL_PushEvent and comes out of
// PeekMessageA or GetMessageA. The last two tests paint the window's surface first, so that they
// can tell whether presenting touched it.
const char* const kClass = "SdlTestFrame";

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class SdlDisplayTest : public ::testing::Test
{
protected:
    // The driver variable must be set before Open, because SDL reads it when its video part
    // starts. A failed assertion here skips the test body, but TearDown still runs, with m_window
    // null.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(m_display.Open()) << m_display.GetError();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override
    {
        // A test may have destroyed its window already, or never made one, so the handle is
        // checked first.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        MSG msg;
        // Leftover messages are discarded so that they cannot turn up in the next test's queue.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        // The class goes last, since Windows refuses to unregister a class that still has windows.
        UnregisterClassA(kClass, nullptr);
    }
    // A window of this client size and style.
    HWND Make(DWORD style, int width, int height)
    {
        RECT r = {0, 0, width, height};
        // This grows the client rectangle to the outer one for the style. Its left and top can
        // become negative, so the outer size passed on is a difference of edges, not r.right and
        // r.bottom.
        AdjustWindowRect(&r, style, FALSE);
        m_window = CreateWindowExA(0, kClass, "Игра", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                   r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        return m_window;
    }
    // Every message the pump has now, in order.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            out.push_back(msg);
        return out;
    }
    // Call Make first: the event is addressed by the SDL id of m_window.
    SDL_Event WindowEvent(Uint8 kind)
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.windowID = m_display.GetWindowId(m_window);
        return e;
    }

    // Each test gets a new fixture object, and the display is destroyed after TearDown, when the
    // window is already gone.
    mfc::sdl::SdlDisplay m_display;
    HWND m_window = nullptr;
};

TEST_F(SdlDisplayTest, WindowFollowsCaptionSizeStyleAndLife)
{
    // The 0x00C00000 bits in this style are WS_CAPTION, hence the border expected below.
    // 0x90080000 lacks them but keeps WS_VISIBLE.
    HWND w = Make(0x90CE0000, 1024, 768);
    ASSERT_NE(w, nullptr);
    mfc::sdl::ShownWindow shown;
    ASSERT_TRUE(m_display.GetShownWindow(w, shown));
    EXPECT_EQ(shown.caption, u8"Игра");
    EXPECT_EQ(shown.width, 1024);
    EXPECT_EQ(shown.height, 768);
    EXPECT_TRUE(shown.bordered);
    EXPECT_TRUE(shown.visible);

    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(0x90080000));
    // SetWindowPos takes the outer size. With no frame left, 800 by 600 is also the client size
    // that the snapshot reports.
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 800, 600, SWP_NOMOVE);
    ASSERT_TRUE(m_display.GetShownWindow(w, shown));
    EXPECT_FALSE(shown.bordered) << "no caption: borderless";
    EXPECT_EQ(shown.width, 800);
    EXPECT_EQ(shown.height, 600);

    // SWP_NOSIZE and SWP_NOMOVE make the zeros ignored, so only the visibility changes.
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    ASSERT_TRUE(m_display.GetShownWindow(w, shown));
    EXPECT_FALSE(shown.visible);

    DestroyWindow(w);
    EXPECT_FALSE(m_display.GetShownWindow(w, shown));
}

TEST_F(SdlDisplayTest, PushedEventsArriveAsWindowMessages)
{
    HWND w = Make(0x90080000, 640, 480);
    // Making the window can queue messages of its own, and these would spoil the exact comparison
    // below.
    Drain();
    SDL_Event gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = m_display.GetWindowId(w);
    motion.motion.x = 120;
    motion.motion.y = 45;
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = m_display.GetWindowId(w);
    for (SDL_Event* e : {&gained, &motion, &key, &lost, &close})
        ASSERT_EQ(SDL_PushEvent(e), 1) << SDL_GetError();

    std::vector<std::pair<UINT, WPARAM>> got;
    LPARAM motionPoint = 0;
    for (const MSG& m : Drain())
    {
        EXPECT_EQ(m.hwnd, w);
        got.push_back({m.message, m.wParam});
        if (m.message == WM_MOUSEMOVE)
            motionPoint = m.lParam;
    }
    // Five events give six messages. Each focus change yields two, in mirrored order: the
    // application is activated before the window, and the window deactivated before the
    // application. The key press yields none.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, WA_ACTIVE},   {WM_MOUSEMOVE, 0},
        {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0}, {WM_CLOSE, 0},
    };
    EXPECT_EQ(got, expected) << "keys are not translated";
    // The point is packed with x in the low word and y in the high word, so 120, 45 travels as
    // 0x002D0078.
    EXPECT_EQ(GET_X_LPARAM(motionPoint), 120);
    EXPECT_EQ(GET_Y_LPARAM(motionPoint), 45);
}

TEST_F(SdlDisplayTest, GetMessageReturnsWhenAnotherThreadPushesAnEvent)
{
    Make(0x90080000, 320, 240);
    Drain();
    SDL_Event close = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // The lambda is mutable because SDL_PushEvent takes a non-const pointer to its copy of the
    // event. The delay gives the main thread time to be blocked in GetMessageA before the push.
    std::thread pusher([close]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        SDL_PushEvent(&close);
    });
    auto before = std::chrono::steady_clock::now();
    MSG msg = {};
    BOOL result = GetMessageA(&msg, nullptr, 0, 0);
    // Join before the checks, as destroying a joinable thread ends the program.
    pusher.join();
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    // The bound catches a late wake-up only. If the push never woke GetMessageA, the test would
    // hang rather than fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(SdlDisplayTest, CaptureAndClippingGrabTheMouseAndTheCountHidesTheCursor)
{
    HWND w = Make(0x90080000, 320, 240);
    mfc::sdl::ShownWindow shown;
    RECT clip = {0, 0, 320, 240};
    ClipCursor(&clip);
    ASSERT_TRUE(m_display.GetShownWindow(w, shown));
    EXPECT_TRUE(shown.mouseGrabbed);
    // Clipping is lifted before capture is tried, so each one is shown to grab the mouse by
    // itself.
    ClipCursor(nullptr);
    m_display.GetShownWindow(w, shown);
    EXPECT_FALSE(shown.mouseGrabbed);
    SetCapture(w);
    m_display.GetShownWindow(w, shown);
    EXPECT_TRUE(shown.mouseGrabbed);
    ReleaseCapture();
    m_display.GetShownWindow(w, shown);
    EXPECT_FALSE(shown.mouseGrabbed);

    EXPECT_TRUE(m_display.IsCursorShown());
    ShowCursor(FALSE);
    EXPECT_FALSE(m_display.IsCursorShown());
    ShowCursor(TRUE);
    EXPECT_TRUE(m_display.IsCursorShown());
    // SetCursor returns the previous cursor, which is kept to be put back. The show count is back
    // at its starting value here, so the null cursor alone accounts for the hiding.
    HCURSOR arrow = SetCursor(nullptr);
    EXPECT_FALSE(m_display.IsCursorShown()) << "SetCursor(null) hides it";
    SetCursor(arrow);
    EXPECT_TRUE(m_display.IsCursorShown());
}

}  // namespace

namespace {

// The window's surface pixel at (x, y) as 0xRRGGBB.
Uint32 SurfacePixel(SDL_Surface* surface, int x, int y)
{
    // Some surfaces have valid pixels only while locked. Rows are stepped by pitch, which is in
    // bytes and may include padding. The pixel's bytes are joined lowest first, so 32 64 C8 gives
    // 0xC86432 in a format with blue in the low byte, and SDL_GetRGB then undoes the format's
    // channel order.
    SDL_LockSurface(surface);
    const Uint8* at = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                      x * surface->format->BytesPerPixel;
    Uint32 value = 0;
    for (int i = 0; i < surface->format->BytesPerPixel; ++i)
        value |= Uint32(at[i]) << (8 * i);
    SDL_UnlockSurface(surface);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (Uint32(r) << 16) | (Uint32(g) << 8) | b;
}

TEST_F(SdlDisplayTest, PresentingClearsWhatLayInTheWindowToBlack)
{
    HWND w = Make(0x90CE0000, 64, 48);
    ASSERT_NE(w, nullptr);
    SDL_Window* window = SDL_GetWindowFromID(m_display.GetWindowId(w));
    ASSERT_NE(window, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // What another program left where the window now stands.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    // 200, 100, 50 is C8, 64, 32 in hex. Checking the paint first proves that the later black
    // comes from PresentCleared.
    ASSERT_EQ(0xC86432u, SurfacePixel(surface, 10, 10));

    EXPECT_TRUE(m_display.PresentCleared()) << m_display.GetError();
    // The surface is fetched again because SDL may replace it, which would leave the old pointer
    // stale.
    surface = SDL_GetWindowSurface(window);
    // In a 64 by 48 window, (63, 47) is the last pixel, so both extreme corners and an inner point
    // are covered.
    for (const auto& at : {std::make_pair(0, 0), std::make_pair(63, 47), std::make_pair(32, 20)})
        EXPECT_EQ(0u, SurfacePixel(surface, at.first, at.second)) << at.first << ", " << at.second;
}

TEST_F(SdlDisplayTest, AHiddenWindowIsNotPresented)
{
    HWND w = Make(0x90CE0000, 32, 32);
    ASSERT_NE(w, nullptr);
    SDL_Window* window = SDL_GetWindowFromID(m_display.GetWindowId(w));
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    // Skipping a hidden window still counts as success. The white paint must survive, which shows
    // that nothing was cleared.
    EXPECT_TRUE(m_display.PresentCleared());
    EXPECT_EQ(0xFFFFFFu, SurfacePixel(SDL_GetWindowSurface(window), 5, 5));
}

}  // namespace
