// The application's own keys that reach the console: the full-screen
// toggle and the console key; and the hosts the key bindings and the window
// station reach the application through.
#include "AppFixture.h"
#include "FakeClock.h"
#include "impulses/ImpulseFixture.h"

#include "console/ConsoleImp.h"
#include "console/IConsole.h"
#include "core/CmdArgs.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"

using test::AppFixture;

namespace {

// Records the lines of the video-mode command.
class VideoModeRecorder : public ConsoleCommandHandler
{
public:
    std::vector<std::string> lines;
    // Keeps the command's full text instead of carrying it out, so a test sees the exact line and
    // no video mode changes.
    void Execute(int, CmdArgs& args) override { lines.push_back(args.GetText()); }
};

// A console of the test's own in the client's place: a console that the
// application's commands reached first answers "r_videomode" with their
// handler (lookups find the first registration of a name).
class ConsoleSwap
{
public:
    // The console in use is remembered before it is replaced, so the destructor can put it back
    // for whatever runs next.
    ConsoleSwap() : m_client(g_Kernel->GetClient()), m_saved(m_client->m_console)
    {
        m_console = ConsoleImp::Create();
        m_console->AddRef();
        m_console->Init(1024, 768);
        // Registered before the console becomes the client's, so that the recorder is the first
        // holder of the name and the application's own command cannot come ahead of it.
        m_console->RegisterCommand("r_videomode", 0, &recorder);
        m_client->m_console = m_console;
    }
    ~ConsoleSwap()
    {
        // The client gets its old console back before this one is released, so it does not hold a
        // released console. The recorder is a member and outlives this body, so the console still
        // has a valid handler while it is released.
        m_client->m_console = m_saved;
        m_console->Release();
    }
    // A copy would restore the saved console and release the test's console a second time.
    ConsoleSwap(const ConsoleSwap&) = delete;
    ConsoleSwap& operator=(const ConsoleSwap&) = delete;

    VideoModeRecorder recorder;

private:
    // Declared before m_saved because members are initialised in order of declaration, and
    // m_saved's initialiser reads through m_client.
    Client* m_client;
    IConsole* m_saved;
    IConsole* m_console = nullptr;
};

// Builds a key message stamped with time 0. The word carries the key and its modifiers; scan is
// needed only by keys recognised by their position.
AppMessage Key(int type, int word, int scan = 0)
{
    AppMessage m;
    AppMessage::MakeKey(m, type, word, scan, 0.0);
    return m;
}

class Keys : public AppFixture
{
protected:
    IConsole* console() { return g_Kernel->GetClient()->GetConsole(); }
};

TEST_F(Keys, AltEnterTogglesFullScreenOnceUntilEnterOrTheModifierIsReleased)
{
    Client* client = g_Kernel->GetClient();
    ConsoleSwap swap;
    VideoModeRecorder& recorder = swap.recorder;
    const int altEnter = APPKEY_ALT | APPKEY_ENTER;
    struct Case
    {
        bool fullScreen;
        int release;
        const char* line;
    };
    // The command asks for the opposite of the current state, so full screen on gives a line
    // ending in 0 and off gives 1. The three cases release Enter alone, Alt alone and both
    // together; each must end the hold.
    const Case cases[] = {{true, APPKEY_ENTER, "r_videomode 1024 768 0"},
                          {false, APPKEY_ALT, "r_videomode 1024 768 1"},
                          {true, altEnter, "r_videomode 1024 768 0"}};
    for (const Case& c : cases)
    {
        recorder.lines.clear();
        client->r_fullScreen.SetBool(c.fullScreen, true);
        EXPECT_EQ(app->HandleMessage(Key(AM_KEY_DOWN, altEnter)), 1);
        EXPECT_EQ(app->HandleMessage(Key(AM_KEY_DOWN, altEnter)), 1) << "held: no second toggle";
        EXPECT_EQ(recorder.lines, (std::vector<std::string>{c.line}));
        EXPECT_EQ(app->HandleMessage(Key(AM_KEY_UP, c.release)), 1);
        app->HandleMessage(Key(AM_KEY_DOWN, altEnter));
        EXPECT_EQ(recorder.lines.size(), 2u) << "released: the next press toggles";
        // Ends the hold left by the second press, or the next case would begin with its first
        // press swallowed.
        app->HandleMessage(Key(AM_KEY_UP, c.release));
    }
    client->r_fullScreen.SetBool(true, true);
}

TEST_F(Keys, AReleaseThatResumesAStoppedFrameStillEndsTheToggleHold)
{
    Client* client = g_Kernel->GetClient();
    ConsoleSwap swap;
    VideoModeRecorder& recorder = swap.recorder;
    const int altEnter = APPKEY_ALT | APPKEY_ENTER;
    client->r_fullScreen.SetBool(true, true);
    app->HandleMessage(Key(AM_KEY_DOWN, altEnter));
    ASSERT_EQ(1u, recorder.lines.size());
    app->SetFrameStopped(true);
    // This one release has two effects: it resumes the stopped frame and it ends the toggle hold.
    // If resuming returned early, the press below would be ignored and the count would stay at 1
    // instead of 2.
    EXPECT_EQ(app->HandleMessage(Key(AM_KEY_UP, altEnter)), 1);
    EXPECT_FALSE(app->IsFrameStopped());
    // The next press is not swallowed by a hold the release never ended.
    app->HandleMessage(Key(AM_KEY_DOWN, altEnter));
    EXPECT_EQ(2u, recorder.lines.size());
    app->HandleMessage(Key(AM_KEY_UP, altEnter));
    client->r_fullScreen.SetBool(true, true);
}

TEST_F(Keys, ConsoleKeyMovesTheFocusOnlyWithTheSwitchAndBackWhenOpen)
{
    // The word is 0, so the key can be recognised by its scan code alone, whatever character the
    // keyboard layout gives it.
    AppMessage grave = Key(AM_KEY_DOWN, 0, SCANCODE_GRAVE);
    // A false answer is taken to mean that this console has not been set up yet, so it is
    // initialised here, before the focus can move to it.
    if (!console()->Toggle(false))
        console()->Init(1024, 768);
    EXPECT_EQ(app->HandleMessage(grave), 1) << "consumed in every case";
    EXPECT_EQ(app->GetInputFocus(), app.get()) << "without -console";
    app->SetConsoleSwitch(true);
    app->HandleMessage(grave);
    // The focus is held as a message handler. The cast turns the console pointer into that base,
    // so that like is compared with like.
    EXPECT_EQ(app->GetInputFocus(), static_cast<AppMessageHandler*>(console()));
    console()->Toggle(true);
    app->HandleMessage(grave);
    EXPECT_EQ(app->GetInputFocus(), app.get()) << "an open console gives the focus back";
    // The console is the client's and not the fixture's, so it is closed again for the tests that
    // follow.
    console()->Toggle(false);
}

TEST_F(AppFixture, ActivationCountsNoElapsedTimeForTheNextStep)
{
    test::FakeClock clock;
    Timer* timer = g_Kernel->GetTimer();
    // The same 500 ms is stepped twice. The ordinary step counts in full, while the one after the
    // activation message counts as 10, so time spent in the background does not make the game
    // jump.
    clock.Advance(500);
    EXPECT_EQ(timer->m_realFrameDelta, 500u);
    app->SendMessage(AM_ACTIVATE, 1);
    clock.Advance(500);
    EXPECT_EQ(timer->m_realFrameDelta, 10u) << "the step after activation counts 10 ms";
}

TEST_F(AppFixture, AKeyBindingPostsIntoTheRingAndReachesTheStation)
{
    test::TestImpulses impulses(app->GetImpulseHost());
    impulses.Init();
    // Start-up may have left messages in the ring; emptied here, its count of 1 is the binding's
    // message alone.
    app->FlushMessages();
    ASSERT_EQ(impulses.BindKey1("Drive", "KEY_W", "Accel"), 1);
    EXPECT_EQ(app->GetRing().GetCount(), 1u);
    app->DispatchMessages();
    EXPECT_EQ(app->userMessages, (std::vector<int>{AM_KEYBINDINGS_CHANGED}));
}

TEST_F(AppFixture, AModalWindowRunsANestedLoopThroughTheHostAndEndsIt)
{
    Activate();
    Wnd modal;
    modal.Create("modal", 0, WndRect(0, 0, 100, 100), 7);
    int result = 0;
    // Starts at a value no depth can have, so a nested loop that did not run would show up in the
    // check at the end.
    int depthAtEnd = -1;
    int depth = 0;
    // Update 1 belongs to the outer loop and calls DoModal, which stays inside its own loop.
    // Update 2 happens in there, at depth 1, and ends the window with 5. DoModal then returns 5
    // into update 1, which posts the quit that ends the outer loop.
    app->onUpdate = [&] {
        if (app->updates == 1)
        {
            ++depth;
            result = app->DoModal(&modal);
            --depth;
            app->PostMessage(AM_QUIT);
        }
        else if (app->updates == 2)
        {
            EXPECT_TRUE(app->GetImpulseHost()->HasModalWindow());
            depthAtEnd = depth;
            app->EndModal(&modal, 5);
        }
    };
    app->Run();
    EXPECT_EQ(result, 5);
    EXPECT_EQ(depthAtEnd, 1) << "ended from inside the nested loop";
    EXPECT_FALSE(app->HasModalWindow());
}

}  // namespace
