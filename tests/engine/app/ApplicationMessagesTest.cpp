// The message ring, delivery, and the application's own handling of
// messages.
#include "AppFixture.h"
#include "TestSupport.h"

#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"

#include <algorithm>
#include <memory>

using test::AppFixture;

namespace {

// Drives the application's message ring, its delivery, and its own handling of focus, keys,
// buttons and activation. The ring tests post types counted up from AM_GAME_FIRST, which end up in
// userMessages once DispatchMessages has run, so order and loss can be read from that vector.
// RecordingHandler takes the place of a focus owner: it keeps the type and first parameter of what
// it is given and returns a settable answer, 1 unless changed. The later tests call HandleMessage
// or SetInputFocus directly and compare what was recorded with the state of the application.
class RecordingHandler : public AppMessageHandler
{
public:
    std::vector<std::pair<int, int>> got;  // type, p1
    int answer = 1;
    int HandleMessage(const AppMessage& m) override
    {
        got.push_back({m.m_type, m.m_p1});
        return answer;
    }
};

class Ring : public AppFixture
{
};

TEST_F(Ring, HoldsFourThousandNineHundredNinetyNineInOrderAndLogsADropOnce)
{
    test::KernelLog log;
    // These posts fill the ring to the brim. Their types are all different, so the last loop can
    // prove the order and not just the count.
    for (int i = 0; i < 4999; ++i)
        app->PostMessage(AM_GAME_FIRST + i);
    EXPECT_EQ(app->GetRing().GetCount(), 4999u);
    // Both posts meet a full ring and are counted as dropped, but they form one run, so the log
    // gets a single line. Their types lie outside the posted range, so one that slipped in would
    // show in the order check.
    app->PostMessage(AM_GAME_FIRST + 9000);
    app->PostMessage(AM_GAME_FIRST + 9001);
    EXPECT_EQ(app->GetRing().GetDropped(), 2u);
    int lines = 0;
    for (const std::string& line : log.Since())
        lines += line.find("ring full") != std::string::npos;
    EXPECT_EQ(lines, 1) << "one line per run of drops";

    app->DispatchMessages();
    ASSERT_EQ(app->userMessages.size(), 4999u);
    for (int i = 0; i < 4999; ++i)
        ASSERT_EQ(app->userMessages[i], AM_GAME_FIRST + i);
}

TEST_F(Ring, AFullRingStillTakesQuitAndKeyReleasesInPlaceOfTheOldest)
{
    for (int i = 0; i < 4999; ++i)
        app->PostMessage(AM_GAME_FIRST + i);
    // Each of these two pushes out one of the oldest messages: types +0 and +1 go, the count stays
    // at 4999 and +2 moves to the front.
    app->PostMessage(AM_KEY_UP, 0x41);
    app->PostMessage(AM_QUIT);
    EXPECT_EQ(app->GetRing().GetCount(), 4999u);
    AppMessage m;
    MessageRing& ring = const_cast<MessageRing&>(app->GetRing());
    ASSERT_TRUE(ring.Peek(m));
    EXPECT_EQ(m.m_type, AM_GAME_FIRST + 2) << "the two oldest made room";
    std::vector<int> tail;
    while (ring.Pop(m))
        tail.push_back(m.m_type);
    // With fewer than two entries the unsigned size() - 2 below would wrap round, hence the fatal
    // check.
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[tail.size() - 2], AM_KEY_UP);
    EXPECT_EQ(tail.back(), AM_QUIT);
}

TEST_F(Ring, SendBypassesAFullRing)
{
    for (int i = 0; i < 4999; ++i)
        app->PostMessage(AM_GAME_FIRST + i);
    // No DispatchMessages call follows: the sent message is handled at once, while the 4999 posted
    // ones stay in the ring.
    app->SendMessage(AM_GAME_FIRST + 7777);
    ASSERT_EQ(app->userMessages.size(), 1u);
    EXPECT_EQ(app->userMessages[0], AM_GAME_FIRST + 7777);
}

// Acts from inside delivery: the first type posts a follow-up, type +2 asks for a stop. The base
// class records the message before either happens, so userMessages also holds the message that
// caused the stop.
class Chain : public test::TestApplication
{
public:
    int OnUserMessage(const AppMessage& m) override
    {
        TestApplication::OnUserMessage(m);
        if (m.m_type == AM_GAME_FIRST)
            PostMessage(AM_GAME_FIRST + 1);
        if (m.m_type == AM_GAME_FIRST + 2)
            RequestStop();
        return 1;
    }
};

TEST_F(Ring, PostedDuringDeliveryArriveInTheSameCallAndStopLeavesTheRest)
{
    // The fixture's application is destroyed before the Chain is built, so the two never exist
    // side by side.
    app.reset();
    auto chain = std::make_unique<Chain>();
    chain->PostMessage(AM_GAME_FIRST);
    chain->DispatchMessages();
    EXPECT_EQ(chain->userMessages, (std::vector<int>{AM_GAME_FIRST, AM_GAME_FIRST + 1}));
    chain->userMessages.clear();
    chain->PostMessage(AM_GAME_FIRST + 2);
    chain->PostMessage(AM_GAME_FIRST + 3);
    chain->DispatchMessages();
    EXPECT_EQ(chain->userMessages, (std::vector<int>{AM_GAME_FIRST + 2}));
    EXPECT_EQ(chain->GetRing().GetCount(), 1u) << "left for the next loop";
}

TEST_F(AppFixture, InputFocusMovesWithLostAndGainedCarryingHandles)
{
    RecordingHandler a, b;
    app->SetInputFocus(&a);
    app->SetInputFocus(&b);
    int ha = app->HandlerHandle(&a), hb = app->HandlerHandle(&b);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(app->HandlerOfHandle(hb), &b);
    // The focus starts at the application itself, so the first gain carries its handle. Each
    // message names the other party: the loser is told who takes over, the winner who had it.
    EXPECT_EQ(a.got, (std::vector<std::pair<int, int>>{{AM_FOCUS_GAINED, app->HandlerHandle(app.get())},
                                                       {AM_FOCUS_LOST, hb}}));
    EXPECT_EQ(b.got, (std::vector<std::pair<int, int>>{{AM_FOCUS_GAINED, ha}}));
    app->SetInputFocus(nullptr);
    EXPECT_EQ(b.got.back(), (std::pair<int, int>{AM_FOCUS_LOST, 0}));
}

TEST_F(AppFixture, ADestroyedHandlersHandleResolvesToNothing)
{
    RecordingHandler kept;
    auto gone = std::make_unique<RecordingHandler>();
    // The handles are taken while both handlers live and kept as plain integers, so hg can still
    // be looked up after its object is gone.
    const int hg = app->HandlerHandle(gone.get()), hk = app->HandlerHandle(&kept);
    app->SetInputFocus(gone.get());
    gone.reset();
    EXPECT_EQ(app->HandlerOfHandle(hg), nullptr);
    EXPECT_EQ(app->HandlerOfHandle(hk), &kept);
    EXPECT_EQ(app->GetInputFocus(), app.get()) << "the focus comes back, not left on a dead handler";
    // A handler that outlives the application leaves it nothing to tell.
    auto later = std::make_unique<RecordingHandler>();
    app->HandlerHandle(later.get());
    app.reset();
    later.reset();
}

// The word is the key code with any modifier bits combined into it, as in the layout toggle's
// test.
AppMessage Key(int type, int word, int scan = 0)
{
    AppMessage m;
    AppMessage::MakeKey(m, type, word, scan, 0.0);
    return m;
}

TEST_F(AppFixture, CaptureKeysFollowDebugMode)
{
    Client* client = g_Kernel->GetClient();
    struct Case
    {
        bool debug;
        int key;
        int screenshot;
        int continuous;
    };
    // Key 19 asks for a screenshot and continuous capture in debug mode only; key 20 asks for a
    // single screenshot in both modes.
    const Case cases[] = {{false, 19, 0, 0}, {true, 19, 1, 1}, {false, 20, 1, 0}, {true, 20, 1, 0}};
    for (const Case& c : cases)
    {
        // A new application for each case starts with no request left from the case before.
        app = std::make_unique<test::TestApplication>();
        client->debugMode.SetBool(c.debug, true);
        EXPECT_EQ(app->HandleMessage(Key(AM_KEY_DOWN, c.key)), 1);
        EXPECT_EQ(app->GetScreenshotRequest(), c.screenshot) << c.key << " " << c.debug;
        EXPECT_EQ(app->GetContinuousCapture(), c.continuous) << c.key << " " << c.debug;
    }
    client->debugMode.SetBool(false, true);
}

TEST_F(AppFixture, LayoutToggleActsOnceUntilTheModifierIsReleased)
{
    const int word = APPKEY_RCONTROL | APPKEY_RSHIFT | 'A';
    EXPECT_EQ(app->HandleMessage(Key(AM_KEY_DOWN, word)), 1);
    // A second key-down with no release between is still answered with 1, but the toggle count
    // stays at 1. Releasing the shift arms it again.
    EXPECT_EQ(app->HandleMessage(Key(AM_KEY_DOWN, word)), 1);
    EXPECT_EQ(input.layoutToggles, 1);
    EXPECT_EQ(app->HandleMessage(Key(AM_KEY_UP, APPKEY_RSHIFT)), 1);
    app->HandleMessage(Key(AM_KEY_DOWN, word));
    EXPECT_EQ(input.layoutToggles, 2);
}

TEST_F(AppFixture, KeysGoToTheFocusHandlerFirstAndTheRestToTheStation)
{
    RecordingHandler focus;
    app->SetInputFocus(&focus);
    // Taking the focus already delivered a gained message; clearing it lets the counts below start
    // at the key.
    focus.got.clear();
    EXPECT_EQ(app->HandleMessage(Key(AM_KEY_DOWN, 'A')), 1);
    EXPECT_EQ(focus.got.size(), 1u);
    AppMessage wheel;
    AppMessage::MakeMouse(wheel, AM_WHEEL, 0, 0, 1, 0, 0.0);
    app->HandleMessage(wheel);
    EXPECT_EQ(focus.got.size(), 1u) << "the wheel goes to the focus only when it is the console";
    AppMessage game;
    game.m_type = AM_GAME_FIRST + 5;
    app->HandleMessage(game);
    ASSERT_FALSE(app->userMessages.empty());
    EXPECT_EQ(app->userMessages.back(), AM_GAME_FIRST + 5) << "the station's game-message operation";
}

TEST_F(AppFixture, StoppedFrameResumesOnAKeyReleaseOrAButton)
{
    app->SetFrameStopped(true);
    EXPECT_EQ(app->HandleMessage(Key(AM_KEY_UP, 'A')), 1);
    EXPECT_FALSE(app->IsFrameStopped());
    app->SetFrameStopped(true);
    AppMessage button;
    AppMessage::MakeMouse(button, AM_RBUTTON, 5, 5, 1, 0, 0.0);
    EXPECT_EQ(app->HandleMessage(button), 1);
    EXPECT_FALSE(app->IsFrameStopped());
}

TEST_F(AppFixture, ActivationTellsInputAndDeviceAndShowsTheCursorInWindowedMode)
{
    render.Log().Clear();
    app->SendMessage(AM_ACTIVATE, 1);
    EXPECT_TRUE(app->IsActive());
    EXPECT_TRUE(input.active);
    std::vector<std::string> names = render.Log().Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "SetActive"), names.end());
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right - clip.left, 1024) << "clipped to the client area";
    // ShowCursor returns the counter after the change, so 1 or more here means it stood at 0 or
    // more, with the cursor visible. The next call takes the added step back.
    EXPECT_GE(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);

    app->SendMessage(AM_ACTIVATE, 0);
    EXPECT_FALSE(app->IsActive());
    EXPECT_FALSE(input.active);
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN)) << "the clip is released";
}

}  // namespace
