// Plain windows of a registered class and their message pump, without a
// display: what the game's main window and its loop rely on.
#include "mfc/ScriptedResponder.h"
#include "mfc/User.h"
#include "mfc/WinUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// SetUp registers this name before a test and TearDown unregisters it afterwards, so a test body
// finds the class in place and must not leave a window of it that TearDown doesn't know.
const char* const kClass = "TestFrame";
const DWORD kPopupStyle = 0x90080000;     // the full-screen window
const DWORD kWindowedStyle = 0x90CE0000;  // the captioned, sizable window

// What a test compares of a message. lParam is left out because it can hold a pointer, as for
// WM_CREATE, which has no value to expect.
struct Received
{
    UINT message;
    WPARAM wParam;
    bool operator==(const Received& o) const { return message == o.message && wParam == o.wParam; }
};

// GoogleTest prints the values of a failed comparison through this. std::dec goes back in before
// wParam, or the hex setting would carry over to it.
std::ostream& operator<<(std::ostream& out, const Received& r)
{
    return out << "{0x" << std::hex << r.message << ", " << std::dec << r.wParam << "}";
}

// Global because a window procedure is a plain function without access to the fixture; SetUp
// empties it so that one test's messages don't reach the next.
std::vector<Received> g_received;
LRESULT g_answer = 0;

// Records every message; answers g_answer for WM_USER, DefWindowProcA else.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling, so a message sent from within DefWindowProcA stands
    // after the one that caused it: WM_CLOSE first, then its WM_DESTROY.
    g_received.push_back({message, wParam});
    if (message == WM_USER)
        return g_answer;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives a test the registered class and puts back the state that tests share: the windows, the
// message queue, the foreground, the capture and the cursor clip.
class PlainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_received.clear();
        g_answer = 0;
    }
    void TearDown() override
    {
        // Windows go first, since the class can't be unregistered while one lives. IsWindow skips
        // those that the test has already destroyed.
        for (HWND w : m_windows)
            if (IsWindow(w))
                DestroyWindow(w);
        MSG msg;
        // Emptied after the windows are gone; a message without a window or a pending WM_QUIT
        // would otherwise be the next test's first message.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        // These belong to the process, not to a window: the next test expects a first activation,
        // and a SetCapture that answers null.
        mfc::user::Activate(nullptr);
        ReleaseCapture();
        ClipCursor(nullptr);
        // Were this refused, the next SetUp would fail on a duplicate class.
        EXPECT_TRUE(UnregisterClassA(kClass, nullptr));
    }
    // width and height are those of the whole window, frame included. The handle is noted so that
    // TearDown destroys the window.
    HWND Make(DWORD style, int width = 100, int height = 50)
    {
        HWND w = CreateWindowExA(0, kClass, "Окно", style, CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr,
                                 nullptr, nullptr, nullptr);
        m_windows.push_back(w);
        return w;
    }
    // Answers what came since the last call and leaves the record empty. Tests also call it for
    // that effect alone, to drop the messages of creation.
    std::vector<Received> Take()
    {
        std::vector<Received> out;
        out.swap(g_received);
        return out;
    }
    std::vector<HWND> m_windows;
};

TEST_F(PlainWindow, ClassRegistrationRefusesDuplicatesAndUnknownNames)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "testframe";  // class names ignore letter case
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND w = Make(kPopupStyle);
    // Refused while w lives; destroying w below lets TearDown's own call succeed.
    EXPECT_FALSE(UnregisterClassA(kClass, nullptr)) << "a window of the class still lives";
    DestroyWindow(w);
}

// The adjusted rectangle grows outward from the client area, so a frame shows as a negative left
// and top.
struct StyleCase
{
    DWORD style;
    RECT adjusted;  // of the 1024 x 768 client rectangle
};

class WindowStyles : public PlainWindow, public ::testing::WithParamInterface<StyleCase>
{
};

TEST_P(WindowStyles, ClientSizeRoundTripsThroughTheAdjustedWindowSize)
{
    const StyleCase& c = GetParam();
    RECT r = {0, 0, 1024, 768};
    ASSERT_TRUE(AdjustWindowRect(&r, c.style, FALSE));
    EXPECT_EQ(r.left, c.adjusted.left);
    EXPECT_EQ(r.top, c.adjusted.top);
    EXPECT_EQ(r.right, c.adjusted.right);
    EXPECT_EQ(r.bottom, c.adjusted.bottom);

    // Make takes the window's size, so the windowed style asks for 1028 + 4 = 1032 by 772 + 23 =
    // 795 and must get a client area of 1024 x 768 back.
    HWND w = Make(c.style, r.right - r.left, r.bottom - r.top);
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), c.style);
    RECT client, window;
    ASSERT_TRUE(GetClientRect(w, &client));
    ASSERT_TRUE(GetWindowRect(w, &window));
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);
    EXPECT_EQ(window.left, 0) << "CW_USEDEFAULT places at the origin";
    EXPECT_EQ(window.right - window.left, r.right - r.left);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    // With the window at (0, 0) the client area starts where the frame ends: at (4, 23) for the
    // windowed style, at (0, 0) for the pop-up.
    EXPECT_EQ(origin.x, -c.adjusted.left);
    EXPECT_EQ(origin.y, -c.adjusted.top);
}

// Caption 19, sizing border 4 (the facade's metrics); the pop-up has none.
INSTANTIATE_TEST_SUITE_P(Both, WindowStyles,
                         ::testing::Values(StyleCase{kPopupStyle, {0, 0, 1024, 768}},
                                           StyleCase{kWindowedStyle, {-4, -23, 1028, 772}}));

TEST_F(PlainWindow, DefaultSizeIsEmptyAndSetWindowPosMovesOrKeepsThePlace)
{
    HWND w = CreateWindowExA(0, kClass, "", kWindowedStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 0);

    struct Step
    {
        int x, y, cx, cy;
        UINT flags;
        RECT window;
        LONG clientWidth, clientHeight;
    };
    // The steps build on one another. The second ignores its size of 0 and keeps 800 x 600, so its
    // right edge is 30 + 800 = 830. The frame takes 8 from the width and 27 from the height: 408 x
    // 327 leaves 400 x 300.
    const Step steps[] = {
        {0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER, {0, 0, 800, 600}, 792, 573},
        {30, 40, 0, 0, SWP_NOSIZE, {30, 40, 830, 640}, 792, 573},
        {10, 20, 408, 327, 0, {10, 20, 418, 347}, 400, 300},
    };
    for (const Step& s : steps)
    {
        ASSERT_TRUE(SetWindowPos(w, HWND_NOTOPMOST, s.x, s.y, s.cx, s.cy, s.flags));
        RECT window, client;
        GetWindowRect(w, &window);
        GetClientRect(w, &client);
        EXPECT_EQ(window.left, s.window.left);
        EXPECT_EQ(window.top, s.window.top);
        EXPECT_EQ(window.right, s.window.right);
        EXPECT_EQ(window.bottom, s.window.bottom);
        EXPECT_EQ(client.right, s.clientWidth);
        EXPECT_EQ(client.bottom, s.clientHeight);
    }
}

TEST_F(PlainWindow, StyleChangeKeepsTheWindowRectAndMovesTheFrame)
{
    // Under the windowed style this leaves 800 x 600 for the client. The pop-up style has no
    // frame, so the unchanged window rectangle becomes client area entirely: 808 x 627.
    // SetWindowLongA answers the style it replaced.
    HWND w = Make(kWindowedStyle, 808, 627);
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(kPopupStyle))), kWindowedStyle);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), kPopupStyle);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 808);
    EXPECT_EQ(client.bottom, 627);
}

TEST_F(PlainWindow, DestroyWindowSendsDestroyAndEndsTheHandle)
{
    HWND w = Make(0);
    EXPECT_TRUE(IsWindow(w));
    // Drops WM_CREATE, so that the comparison below sees what destruction sends and nothing else.
    Take();
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Take(), (std::vector<Received>{{WM_DESTROY, 0}}));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
}

TEST_F(PlainWindow, BecomingVisibleSendsTheForegroundMessagesInTheSystemsOrder)
{
    // The order matters as much as the messages: the application is activated before the window,
    // and the focus comes last.
    const std::vector<Received> activated = {{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0}};
    HWND shown = Make(kPopupStyle);
    EXPECT_EQ(Take(), (std::vector<Received>{{WM_CREATE, 0}, activated[0], activated[1], activated[2]}));

    ASSERT_TRUE(mfc::user::Activate(nullptr));
    EXPECT_EQ(Take(), (std::vector<Received>{{WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0}, {WM_KILLFOCUS, 0}}));
    ASSERT_TRUE(mfc::user::Activate(shown));
    EXPECT_EQ(Take(), activated);
    ASSERT_TRUE(mfc::user::Activate(shown));
    EXPECT_TRUE(Take().empty()) << "the foreground window is not activated again";

    // Without a foreground window the showing below has to activate again; Take then drops the
    // messages of deactivation and creation.
    mfc::user::Activate(nullptr);
    HWND hidden = Make(kPopupStyle & ~WS_VISIBLE);
    Take();
    SetWindowPos(hidden, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_EQ(Take(), activated);
}

TEST_F(PlainWindow, DispatchReachesTheClassProcedureWithItsAnswer)
{
    HWND w = Make(0);
    Take();
    g_answer = 77;
    // Built by hand and handed straight to DispatchMessageA, so neither the queue nor the pump has
    // a part in the answer.
    MSG msg = {w, WM_USER, 5, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&msg), 77);
    EXPECT_EQ(Take(), (std::vector<Received>{{WM_USER, 5}}));
}

TEST_F(PlainWindow, DefWindowProcAnswers)
{
    HWND w = Make(0);
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
    };
    const Case cases[] = {
        {WM_MOUSEACTIVATE, 0, MA_ACTIVATE},
        {WM_NCACTIVATE, TRUE, TRUE},
        {WM_POWERBROADCAST, 0, TRUE},
        {WM_SETCURSOR, 0, 0},
        {WM_ACTIVATEAPP, 1, 0},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefWindowProcA(w, c.message, c.wParam, 0), c.answer) << std::hex << c.message;
    char text[16] = {};
    // The answer counts characters without the terminator: 4, as each Cyrillic letter is one byte
    // in these strings.
    EXPECT_EQ(DefWindowProcA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "Окно");
    EXPECT_TRUE(IsWindow(w));
    // Kept last, because the default answer to WM_CLOSE ends the window that the cases above need.
    EXPECT_EQ(DefWindowProcA(w, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(w)) << "WM_CLOSE's default destroys the window";
}

TEST_F(PlainWindow, PostedMessagesComeOldestFirstAndQuitAfterThem)
{
    HWND w = Make(0);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    PostMessageA(w, WM_USER, 1, 0);
    PostMessageA(w, WM_USER, 2, 0);
    // Called before the message with 4 is posted, yet WM_QUIT is expected after it: quitting waits
    // until the posted messages are taken, so the order is 1, 2, 4, quit.
    PostQuitMessage(3);
    PostMessageA(nullptr, WM_USER, 4, 0);

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u) << "PM_NOREMOVE leaves it";
    std::vector<std::pair<UINT, WPARAM>> got;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        got.push_back({msg.message, msg.wParam});
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_USER, 1}, {WM_USER, 2}, {WM_USER, 4}, {WM_QUIT, 3}}));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "one WM_QUIT per PostQuitMessage";
}

TEST_F(PlainWindow, UserActionsLeaveAPlainWindowsPostedMessagesForThePump)
{
    HWND w = Make(0);
    PostMessageA(w, WM_USER, 9, 0);
    // A plain window's messages are for the program's own loop, so this call must leave the 9 in
    // the queue for PeekMessageA.
    mfc::user::ProcessPostedMessages();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
    PostMessageA(w, WM_USER, 1, 0);
    DestroyWindow(w);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "a destroyed window's messages go with it";
}

// A loop of the form while (GetMessageA(...)) rests on this: WM_QUIT is delivered in msg like the
// others, but with the answer FALSE, which ends the loop.
TEST_F(PlainWindow, GetMessageAnswersZeroForQuitOnly)
{
    HWND w = Make(0);
    PostMessageA(w, WM_USER, 0, 0);
    PostQuitMessage(0);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

// Moves the cursor's show count to n; answers it.
int SetShowCount(int n)
{
    // The count can't be read without changing it, so it is raised once and then corrected. From 0
    // to -2: 1, then 0, -1, -2.
    int count = ShowCursor(TRUE);
    while (count > n)
        count = ShowCursor(FALSE);
    while (count < n)
        count = ShowCursor(TRUE);
    return count;
}

TEST_F(PlainWindow, ShowCursorLoopsReachTheCountsTheFrameWaitsFor)
{
    struct Case
    {
        int start;
        BOOL show;
        int calls;
        int end;
    };
    // Shown: raise until not negative; hidden: lower until negative.
    const Case cases[] = {{-2, TRUE, 2, 0}, {3, TRUE, 1, 4}, {-2, FALSE, 1, -3}, {3, FALSE, 4, -1}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(SetShowCount(c.start), c.start);
        int calls = 0;
        int count = 0;
        // The test comes after the call, so even a count that already fits changes once: 3 shown
        // goes to 4 in one call, while 3 hidden takes four, through 2, 1 and 0 to -1.
        do
        {
            ++calls;
            count = ShowCursor(c.show);
        } while (c.show ? count < 0 : count >= 0);
        EXPECT_EQ(calls, c.calls) << c.start;
        EXPECT_EQ(count, c.end) << c.start;
    }
    // The count outlives the test, so it is put back to 0.
    SetShowCount(0);
}

TEST_F(PlainWindow, CaptureClippingAndCursorShapeAreRecorded)
{
    HWND w = Make(kPopupStyle);
    EXPECT_EQ(SetCapture(w), nullptr);
    EXPECT_EQ(GetCapture(), w);
    RECT clip = {10, 20, 810, 620}, got;
    ClipCursor(&clip);
    GetClipCursor(&got);
    EXPECT_EQ(got.left, 10);
    EXPECT_EQ(got.bottom, 620);
    ClipCursor(nullptr);
    GetClipCursor(&got);
    EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN)) << "freed: the whole screen";
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);

    HCURSOR arrow = GetCursor();
    EXPECT_NE(arrow, nullptr);
    // SetCursor answers the shape it replaces, which is kept to restore it at the end.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(GetCursor(), nullptr);
    SetCursor(arrow);
}

TEST_F(PlainWindow, GetMessageWithoutResponderAnswersNullAfterABoundedWait)
{
    auto before = std::chrono::steady_clock::now();
    MSG msg = {};
    // Set to something other than WM_NULL, so the check below proves that the call wrote the
    // message.
    msg.message = WM_USER;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
    // The lower bound shows that the call really waits instead of making the caller's loop spin;
    // the upper one, that it doesn't hang.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(PlainWindow, GetMessageAsksTheResponderExactlyWhenTheQueueIsEmpty)
{
    HWND w = Make(0);
    mfc::ScriptedResponder user;
    // The script has this one step, so the first wait posts 42 and the second finds nothing left
    // to do.
    user.OnWait([w] { PostMessageA(w, WM_USER, 42, 0); });
    PostMessageA(w, WM_USER, 1, 0);
    MSG msg;
    GetMessageA(&msg, nullptr, 0, 0);
    EXPECT_EQ(msg.wParam, 1u);
    // A message was queued, so the responder must not have been asked yet.
    EXPECT_EQ(user.waits(), 0);
    GetMessageA(&msg, nullptr, 0, 0);
    EXPECT_EQ(user.waits(), 1);
    EXPECT_EQ(msg.wParam, 42u) << "what the user did during the wait";
    EXPECT_TRUE(user.faults().empty());

    GetMessageA(&msg, nullptr, 0, 0);
    EXPECT_EQ(user.waits(), 2);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_NULL));
    ASSERT_EQ(user.faults().size(), 1u) << "a wait with the script run dry fails the test";
}

}  // namespace
