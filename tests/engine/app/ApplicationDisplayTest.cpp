// Display-mode switches with their fall-back, the cursor modes and the
// code page.
#include "AppFixture.h"
#include "TestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <string>

using test::AppFixture;

namespace {

// Drives the display-mode switch, the system cursor and the code page of a test application and
// checks the settings, the window, the log lines and the recorded device calls. The switch tests
// start from 1024x768 full screen with a cleared device log, so what they count was caused by the
// switch alone. Failures are staged by telling the render device beforehand which mode it must
// refuse. The cursor and code-page tests run on the plain fixture; they change state that outlives
// one test, such as the cursor's show count, and put it back themselves.
class Display : public AppFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it creates the application and the window that the tests
        // use.
        AppFixture::SetUp();
        m_client = g_Kernel->GetClient();
        SetMode(1024, 768, true);
        // Forgets whatever the set-up made the device record, so Resets() counts from zero in each
        // test.
        render.Log().Clear();
    }
    void TearDown() override
    {
        // The settings belong to the global kernel's client, not to the fixture, so a mode left by
        // one test would otherwise be the next one's old mode.
        SetMode(1024, 768, true);
        AppFixture::TearDown();
    }
    // Writes the three settings directly instead of calling SwitchDisplayMode, which is the thing
    // under test.
    void SetMode(int w, int h, bool full)
    {
        m_client->r_width.SetInt(w, true);
        m_client->r_height.SetInt(h, true);
        m_client->r_fullScreen.SetBool(full, true);
    }
    void ExpectMode(int w, int h, bool full)
    {
        EXPECT_EQ(m_client->r_width.GetInt(), w);
        EXPECT_EQ(m_client->r_height.GetInt(), h);
        EXPECT_EQ(m_client->r_fullScreen.GetBool(), full);
    }
    int Resets() const
    {
        int n = 0;
        for (const std::string& name : render.Log().Names())
            n += name == "ResetDisplay";
        return n;
    }
    // Counts lines that contain the text, not occurrences: a line holding it twice still adds one.
    int Count(const test::KernelLog& log, const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : log.Since())
            n += line.find(text) != std::string::npos;
        return n;
    }
    Client* m_client = nullptr;
};

// Counts AM_DISPLAY_RESET through the station's dispatch.
class ResetCounting : public test::TestApplication
{
public:
    int displayResets = 0;
    int HandleMessage(const AppMessage& m) override
    {
        // Counts on arrival and then hands the message on, so the application under test still
        // handles it as usual.
        if (m.m_type == AM_DISPLAY_RESET)
            ++displayResets;
        return TestApplication::HandleMessage(m);
    }
};

TEST_F(Display, TheSameModeDoesNothing)
{
    test::KernelLog log;
    EXPECT_TRUE(app->SwitchDisplayMode(window, 1024, 768, true));
    EXPECT_EQ(Resets(), 0);
    EXPECT_EQ(Count(log, "fallback"), 0);
}

TEST_F(Display, ASizeBelowOneIsRefusedAndTheModeKept)
{
    // Zero and negative values are tried on each side alone, so a check of only one side would
    // fail. The request is windowed while the kept mode is full screen, so a refusal that had
    // already written the flag would show in ExpectMode.
    const struct
    {
        int width, height;
    } cases[] = {{0, 0}, {0, 600}, {800, 0}, {-800, 600}, {800, -600}};
    for (const auto& c : cases)
    {
        EXPECT_FALSE(app->SwitchDisplayMode(window, c.width, c.height, false)) << c.width << "x" << c.height;
        ExpectMode(1024, 768, true);
        EXPECT_EQ(Resets(), 0);
    }
}

TEST_F(Display, WindowedSwitchKeepsTheClientSizeAndBothStyleWords)
{
    EXPECT_TRUE(app->SwitchDisplayMode(window, 800, 600, false));
    ExpectMode(800, 600, false);
    // GetWindowLongA returns a signed LONG and the top bit is set here, hence the cast before
    // comparing with an unsigned literal. The whole word is compared, so one extra or missing
    // style bit fails the test.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x90CE0000u);
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_GT(outer.right - outer.left, 800) << "the frame is outside the client size";
    EXPECT_EQ(Resets(), 1);
    RenderViewport v;
    render.GetViewport(&v);
    EXPECT_EQ(v.width, 800);

    EXPECT_TRUE(app->SwitchDisplayMode(window, 1024, 768, true));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x90080000u);
    ExpectMode(1024, 768, true);
}

TEST_F(Display, AFailedSwitchWithAGoodFallbackAnswersFalseWithTheOldMode)
{
    auto counting = std::make_unique<ResetCounting>();
    // The fixture's application is destroyed before the counting one is given the same devices and
    // window. Once stored in app, the new one is also what the fixture's endless-loop guard stops,
    // since that guard reads app when it runs.
    app.reset();
    counting->SetDevices(&render, &input, nullptr);
    counting->SetMainWindow(window);
    // app is typed as the base class, so this pointer is the way to displayResets. It doesn't own
    // the object and is valid only while app holds it.
    ResetCounting* a = counting.get();
    app.reset(counting.release());
    // Only the windowed 800x600 reset is refused. The way back to 1024x768 full screen keeps the
    // device's normal answer, so the fall-back succeeds.
    render.SetResetDisplayAnswer(800, 600, false, false);
    test::KernelLog log;
    EXPECT_FALSE(app->SwitchDisplayMode(window, 800, 600, false));
    ExpectMode(1024, 768, true);
    EXPECT_EQ(Count(log, "trying to fallback to previous mode"), 1);
    EXPECT_EQ(Count(log, "failed to recover"), 0);
    EXPECT_EQ(a->displayResets, 2) << "the fall-back's and the switch's";
    EXPECT_EQ(app->GetRing().GetCount(), 0u) << "no quit";
}

TEST_F(Display, ADoubleFailureLogsTwiceQuitsAndKeepsTheOldMode)
{
    render.SetResetDisplayAnswer(800, 600, false, false);
    // The old mode is refused as well, so the fall-back fails too and everything comes twice: two
    // fall-back lines, two error lines and two quits, against one, none and none when the
    // fall-back works.
    render.SetResetDisplayAnswer(1024, 768, true, false);
    test::KernelLog log;
    EXPECT_FALSE(app->SwitchDisplayMode(window, 800, 600, false));
    ExpectMode(1024, 768, true);
    EXPECT_EQ(Count(log, "trying to fallback to previous mode"), 2);
    EXPECT_EQ(Count(log, "ERROR! Application::SwitchDisplayMode() failed to recover"), 2);
    AppMessage m;
    int quits = 0;
    // Other messages may lie in the ring, so it is read until nothing is left and only AM_QUIT is
    // counted.
    while (app->ReadMessage(m, true))
        quits += m.m_type == AM_QUIT;
    EXPECT_EQ(quits, 2);
}

TEST_F(Display, WithoutADeviceTheSwitchHasNothingToFail)
{
    app->SetDevices(nullptr, &input, nullptr);
    EXPECT_TRUE(app->SwitchDisplayMode(window, 800, 600, false));
    ExpectMode(800, 600, false);
    EXPECT_EQ(app->GetRing().GetCount(), 0u) << "no quit";
}

TEST_F(Display, SwitchReappliesTheClipping)
{
    // Frees the cursor first, so the rectangle read below can only come from the switch. Its width
    // is the 640 of the client area, not the wider outer frame.
    ClipCursor(nullptr);
    app->SwitchDisplayMode(window, 640, 480, false);
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right - clip.left, 640);
    EXPECT_EQ(GetCapture(), window);
}

TEST_F(Display, DisplayModeMessageSwitches)
{
    app->HandleMessage([] {
        AppMessage m;
        m.m_type = AM_DISPLAY_MODE;
        // The parameters are width, height and the full-screen flag, so 0 in the third asks for a
        // window.
        m.m_p1 = 800;
        m.m_p2 = 600;
        m.m_p3 = 0;
        return m;
    }());
    ExpectMode(800, 600, false);
}

// ShowCursor has no plain query, so the count is raised and lowered again, and the second call
// returns it unchanged: from -2 the calls give -1 and then -2.
int ShowCount()
{
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

void SetShowCount(int n)
{
    // At most one of the two loops runs, depending on the side the count starts from. Each call
    // moves it by one, so it lands exactly on n.
    int count = ShowCount();
    while (count > n)
        count = ShowCursor(FALSE);
    while (count < n)
        count = ShowCursor(TRUE);
}

TEST_F(AppFixture, SystemCursorVisibilityLoopsFromEitherSide)
{
    struct Case
    {
        int start;
        bool show;
        int end;
    };
    // The call is made at least once, then repeated until the count is on
    // the asked side.
    for (const Case& c : {Case{-2, true, 0}, Case{3, true, 4}, Case{-2, false, -3}, Case{3, false, -1}})
    {
        // Windows shows the cursor at a count of 0 or more. From -2, showing takes two calls (-1,
        // 0); from 3 the one compulsory call gives 4. From 3, hiding takes four calls (2, 1, 0,
        // -1).
        SetShowCount(c.start);
        app->SetSystemCursorVisible(c.show);
        EXPECT_EQ(ShowCount(), c.end) << c.start << " " << c.show;
    }
    SetShowCount(0);
}

TEST_F(AppFixture, CursorModeAndPositionRounding)
{
    SetShowCount(0);
    EXPECT_EQ(app->SetCursorMode(false), 1);
    EXPECT_FALSE(app->IsWindowedCursor());
    EXPECT_LT(ShowCount(), 0);
    // Positions go to the nearest whole pixel: 10.5 becomes 11 and 20.4 becomes 20.
    app->SetCursorPosition(10.5f, 20.4f);
    EXPECT_EQ(app->GetMouseX(), 11);
    EXPECT_EQ(app->GetMouseY(), 20);

    render.Log().Clear();
    EXPECT_EQ(app->SetCursorMode(true), 1);
    EXPECT_GE(ShowCount(), 0);
    app->SetCursorPosition(3.6f, 4.2f);
    EXPECT_EQ(app->GetMouseX(), 11) << "windowed: the device's cursor moves instead";
    std::vector<std::string> moves;
    for (const RecordedCall& call : render.Log().Calls())
        if (call.name == "MoveHardwareCursor")
            moves.push_back(call.ToString());
    // 3.6 and 4.2 both round to 4, and the device is moved exactly once.
    EXPECT_EQ(moves, (std::vector<std::string>{"MoveHardwareCursor(4, 4)"}));
    SetShowCount(0);
}

TEST_F(AppFixture, ActivationReappliesClippingAndVisibility)
{
    SetShowCount(0);
    app->SetCursorMode(false);
    app->SendMessage(AM_ACTIVATE, 1);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_LT(ShowCount(), 0) << "hidden outside windowed-cursor mode";
    app->SendMessage(AM_ACTIVATE, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    RECT clip;
    GetClipCursor(&clip);
    // Deactivation must free the cursor for other programs: an unconfined cursor reports the whole
    // screen as its clip rectangle.
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(ShowCount(), 0);
    SetShowCount(0);
}

TEST_F(AppFixture, CodePageFromItsName)
{
    Client* client = g_Kernel->GetClient();
    struct Case
    {
        const char* name;
        int page;
        const char* line;
    };
    // The name is matched with its case, so "cp_utf8" isn't UTF-8 and ends on 1251. A number after
    // "windows-" is used if that page is supported; 12345 is not, so it falls back to 1251 with a
    // line of its own.
    const Case cases[] = {
        {"", 1251, "SetCodepage -- using codepage 1251 '1251  (ANSI - Cyrillic)'"},
        {"CP_UTF8", 65001, "SetCodepage -- using codepage 65001 '65001 (UTF-8)'"},
        {"cp_utf8", 1251, "SetCodepage -- using codepage 1251"},
        {"windows-1251", 1251, "SetCodepage -- using codepage 1251"},
        {"windows-1253", 1253, "SetCodepage -- using codepage 1253"},
        {"windows-12345", 1251,
         "SetCodepage -- code page is not supported : windows-12345 forcing ANSI, some chars will be not available"},
    };
    for (const Case& c : cases)
    {
        client->ui_codePageName.SetFromString(c.name, true);
        test::KernelLog log;
        app->SetCodepage();
        EXPECT_EQ(app->GetCodePage(), c.page) << c.name;
        EXPECT_EQ(app->GetUiHost()->GetCodePage(), c.page);
        EXPECT_TRUE(log.Contains(c.line)) << c.name;
    }
    // Restores the setting for later tests. SetCodepage isn't called again here, so the language
    // checked next is the one the last case left, which ended on page 1251.
    client->ui_codePageName.SetFromString("windows-1251", true);
    EXPECT_EQ(app->GetAdditionalInputLanguage(), 0x0419);
}

}  // namespace
