// RenderFrame's order of steps per case, as golden traces of the recording
// device with the game's hooks written in between: the plain frame, a lost
// device, a failed scene, the reset redraw, screenshots and continuous
// capture, a stopped frame and rendering switched off.
#include "FrameFixture.h"

#include "console/ConsoleImp.h"
#include "core/Timer.h"
#include "plugins/AppMessage.h"
#include "support/TestSupport.h"

namespace {

using test::CvarSwitch;
using test::FrameFixture;
// Runs single frames by hand and compares the ordered list of device calls and game hooks with the
// expected one, so a step that is missing, added or moved fails the test. Calls is the form of
// those lists, and kDrawnFrame is the reference for a complete frame. What a trace can't show is
// read elsewhere: the timer's frame count, the sound device's own log, the kernel log, and a
// private console that replaces the client's for the length of each test. State such as a
// screenshot request or a pending reset is carried from frame to frame, so the number of
// RenderFrame calls matters.
typedef std::vector<std::string> Calls;

// The frame's console is one of the test's own, so its lines can be read.
class Frame : public FrameFixture
{
protected:
    // The constructor runs before SetUp and the destructor after TearDown, so the private console
    // is in place during both.
    Frame()
    {
        m_console = static_cast<ConsoleImp*>(ConsoleImp::Create());
        m_console->AddRef();
        m_console->Init(1020, 600);
        m_saved = g_Kernel->GetClient()->m_console;
        g_Kernel->GetClient()->m_console = m_console;
        // Marks the first line after those the new console already holds, so only lines printed
        // later are searched.
        m_mark = m_console->GetLastLine() + 1;
    }
    ~Frame() override
    {
        // The old console goes back before the private one is released, so the client never points
        // at a released object.
        g_Kernel->GetClient()->m_console = m_saved;
        m_console->Release();
    }
    Timer* timer() const { return g_Kernel->GetTimer(); }
    // Every "Screenshot saved" the console printed.
    int SavedMessages() const
    {
        int n = 0;
        // GetLastLine is the index of a line and not a count, so the loop includes it.
        for (int k = m_mark; k <= m_console->GetLastLine(); ++k)
            n += m_console->GetLineText(k) == CStr("Screenshot saved");
        return n;
    }
    // In these tests code 20 asks for one screenshot and code 19 switches continuous capture on
    // and off.
    void Key(int code) { app->SendMessage(AM_KEY_DOWN, code); }

    ConsoleImp* m_console = nullptr;
    IConsole* m_saved = nullptr;
    int m_mark = 0;
};

// The full frame with anti-aliasing on and a stencil buffer present. Present() must stay the last
// entry, because the screenshot test inserts its call just before it.
const Calls kDrawnFrame = {
    "BeginFrameStats()", "PrepareFrame()",     "CanDraw() -> 1", "BeginScene() -> 1",
    "BeginAntiAliasing(1)", "HasCapability(10) -> 1", "Clear(7, 0)", "RenderScene(0)",
    "EndAntiAliasing()", "EndScene()",         "Present() -> 1",
};

TEST_F(Frame, PlainFrameInItsOrderAndTheFrameText)
{
    // The rate is set by hand so that the text is predictable; it is printed with three decimals.
    timer()->m_fps = 12.5f;
    EXPECT_TRUE(app->RenderFrame());
    EXPECT_EQ(kDrawnFrame, Trace());
    EXPECT_STREQ("12.500 fps [1024x768xX8R8G8B8]", app->GetFrameInfo().c_str());
    EXPECT_TRUE(render.Log().Errors().empty());
    EXPECT_TRUE(render.OpenStacks().empty());
}

TEST_F(Frame, WithoutAntiAliasingOrStencilAndWithEffectStats)
{
    CvarSwitch aa(&Client::g_antiAliasing, false);
    CvarSwitch effects(&Client::g_showEffectsStats, true);
    render.SetCapability(RENDER_CAPABILITY_STENCIL_BUFFER, false);
    app->SetClearColor(0xFF102030u);
    app->RenderFrame();
    // Without a stencil buffer the clear mask drops from 7 to 3. The colour is logged in decimal:
    // 4279246896 is 0xFF102030. The statistics are drawn after the scene but before EndScene,
    // while drawing is still allowed.
    const Calls expected = {"BeginFrameStats()", "PrepareFrame()",         "CanDraw() -> 1",
                            "BeginScene() -> 1", "HasCapability(10) -> 0", "Clear(3, 4279246896)",
                            "RenderScene(0)",    "ShowEffectStats()",      "EndScene()",
                            "Present() -> 1"};
    EXPECT_EQ(expected, Trace());
}

TEST_F(Frame, ALostDeviceStepsTimerAndSoundAndRebuildsTheTextOnly)
{
    RecordingSoundDevice sound;
    app->SetDevices(&render, nullptr, &sound);
    render.SetCanDraw(RENDER_CANNOT_DRAW);
    const uint32_t frames = timer()->m_frameCount;
    timer()->m_fps = 20.0f;
    // The clock moves 40 milliseconds, which the sound device must receive as 0.04 seconds even
    // though nothing is drawn.
    clock.Move(40);
    Key(20);
    app->RenderFrame();
    // The frame asks the device once and then leaves it alone: no scene, no screenshot and no
    // present.
    EXPECT_EQ((Calls{"BeginFrameStats()", "PrepareFrame()", "CanDraw() -> 0"}), Trace());
    EXPECT_EQ(frames + 1, timer()->m_frameCount);
    EXPECT_EQ((std::vector<std::string>{"Update(0.04)"}), sound.Log().Texts("Update"));
    EXPECT_STREQ("20.000 fps [1024x768xX8R8G8B8]", app->GetFrameInfo().c_str());
    EXPECT_EQ(1, app->GetScreenshotRequest()) << "the request waits for a drawn frame";
}

TEST_F(Frame, SoundIsUpdatedOnlyWhileSoundOrMusicIsOn)
{
    RecordingSoundDevice sound;
    app->SetDevices(&render, nullptr, &sound);
    {
        CvarSwitch snd(&Client::snd_Enable, false);
        CvarSwitch mus(&Client::mus_Enable, false);
        app->RenderFrame();
        EXPECT_TRUE(sound.Log().Texts("Update").empty());
        // Sound stays off, so music alone must be enough. The log isn't cleared between the
        // frames, so a count of 1 means the second frame made the only update.
        CvarSwitch musOn(&Client::mus_Enable, true);
        app->RenderFrame();
        EXPECT_EQ(1u, sound.Log().Count("Update"));
    }
}

TEST_F(Frame, AFailedSceneStillTakesTheScreenshotAndPresents)
{
    test::KernelLog log;
    // When the scene can't begin, neither RenderScene nor EndScene may be called, but the
    // screenshot and the present still follow.
    render.SetBeginSceneAnswer(false);
    Key(20);
    app->RenderFrame();
    const Calls expected = {"BeginFrameStats()", "PrepareFrame()",      "CanDraw() -> 1",
                            "BeginScene() -> 0", "SaveScreenshot() -> 1", "Present() -> 1"};
    EXPECT_EQ(expected, Trace());
    EXPECT_EQ(0, app->renders);
    EXPECT_TRUE(log.Contains("Screen shot"));
    EXPECT_EQ(1, SavedMessages());
    EXPECT_EQ(0, app->GetScreenshotRequest());
}

TEST_F(Frame, ResetRedrawsOnceAfterAResetMessageAndAfterAResetDevice)
{
    std::vector<std::string> scenes;
    // Clears the log before each frame, so the list collects each scene once, in order. A frame
    // that draws nothing adds nothing.
    auto frame = [&] {
        render.Log().Clear();
        app->RenderFrame();
        for (const std::string& t : render.Log().Texts("RenderScene"))
            scenes.push_back(t);
    };
    app->SendMessage(AM_DISPLAY_RESET);
    frame();
    frame();
    render.SetCanDraw(RENDER_WAS_RESET);
    frame();
    render.SetCanDraw(RENDER_CAN_DRAW);
    frame();
    // Both at once: one redraw.
    app->SendMessage(AM_DISPLAY_RESET);
    // The message and the device's own answer fall in the same frame and must merge: one
    // RenderScene(1), then RenderScene(0) again.
    render.SetCanDraw(RENDER_WAS_RESET);
    frame();
    render.SetCanDraw(RENDER_CAN_DRAW);
    frame();
    // A reset while the device is lost waits for the next drawn frame.
    app->SendMessage(AM_DISPLAY_RESET);
    // The lost frame draws no scene but must not use up the reset. The nine frames of this test
    // therefore give eight scenes, and the 1 appears in the frame after the loss.
    render.SetCanDraw(RENDER_CANNOT_DRAW);
    frame();
    render.SetCanDraw(RENDER_CAN_DRAW);
    frame();
    frame();
    const Calls expected = {"RenderScene(1)", "RenderScene(0)", "RenderScene(1)", "RenderScene(0)",
                            "RenderScene(1)", "RenderScene(0)", "RenderScene(1)", "RenderScene(0)"};
    EXPECT_EQ(expected, scenes);
}

TEST_F(Frame, OneScreenshotWithItsMessages)
{
    test::KernelLog log;
    Key(20);
    app->RenderFrame();
    app->RenderFrame();
    EXPECT_EQ(1u, render.Log().Count("SaveScreenshot"));
    const Calls trace = Trace();
    // A drawn frame has 11 entries and the screenshot adds one, so the first 12 belong to the
    // first frame.
    const Calls firstFrame(trace.begin(), trace.begin() + 12);
    Calls expected = kDrawnFrame;
    expected.insert(expected.end() - 1, "SaveScreenshot() -> 1");
    EXPECT_EQ(expected, firstFrame) << "saved after the scene, before the present";
    EXPECT_TRUE(log.Contains("Screen shot"));
    EXPECT_EQ(1, SavedMessages());
}

TEST_F(Frame, ContinuousCaptureSavesEveryFrameSilentlyAndOneMoreAfter)
{
    CvarSwitch debug(&Client::debugMode, true);
    test::KernelLog log;
    Key(19);
    ASSERT_EQ(1, app->GetContinuousCapture());
    app->RenderFrame();
    app->RenderFrame();
    app->RenderFrame();
    EXPECT_EQ(3u, render.Log().Count("SaveScreenshot"));
    EXPECT_FALSE(log.Contains("Screen shot"));
    EXPECT_EQ(0, SavedMessages());
    // Switching capture off still leaves one save, the fourth, and this one is announced like a
    // single screenshot. The frame after it saves nothing, so the count stays at 4.
    Key(19);
    EXPECT_EQ(0, app->GetContinuousCapture());
    app->RenderFrame();
    EXPECT_EQ(4u, render.Log().Count("SaveScreenshot"));
    EXPECT_TRUE(log.Contains("Screen shot"));
    EXPECT_EQ(1, SavedMessages());
    app->RenderFrame();
    EXPECT_EQ(4u, render.Log().Count("SaveScreenshot"));
}

TEST_F(Frame, AStoppedFrameDoesNothingAndDisabledRenderingOnlySteps)
{
    const uint32_t frames = timer()->m_frameCount;
    // A stopped frame ends before its first step: no trace, no timer step and no frame text.
    app->StopFrame();
    app->RenderFrame();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(frames, timer()->m_frameCount);
    EXPECT_TRUE(app->GetFrameInfo().empty());

    // The stop is lifted by hand so that the next frame tests disabled rendering alone. That frame
    // still prepares, steps the timer and builds its text, but doesn't even ask the device whether
    // it can draw.
    app->SetFrameStopped(false);
    app->DisableRendering();
    timer()->m_fps = 30.0f;
    app->RenderFrame();
    EXPECT_EQ((Calls{"BeginFrameStats()", "PrepareFrame()"}), Trace());
    // One more than at the start, although RenderFrame ran twice: the stopped frame wasn't
    // counted.
    EXPECT_EQ(frames + 1, timer()->m_frameCount);
    EXPECT_STREQ("30.000 fps [1024x768xX8R8G8B8]", app->GetFrameInfo().c_str());
}

TEST_F(Frame, AFrameStoppedByTheGamesHookIsNotDrawn)
{
    // The hook stops the frame from inside PrepareFrame, after the frame has begun, so the stop
    // has to be looked at again once the hook returns.
    app->onPrepare = [this] { app->StopFrame(); };
    app->RenderFrame();
    EXPECT_EQ((Calls{"BeginFrameStats()", "PrepareFrame()"}), Trace());
    EXPECT_FALSE(app->IsVideoPlaying());
}

TEST_F(Frame, TheLoopTimesTheFrameAndTheFrameTimesItsPasses)
{
    // Each group measured something this frame: the frame ticks are what
    // was added between the loop's BeginFrame and EndFrame.
    app->GetProfilers().BeginFrame();
    app->RenderFrame();
    EXPECT_GT(app->GetRenderGroup()->GetFrameTicks(), 0);
    EXPECT_GT(app->GetUiRenderGroup()->GetFrameTicks(), 0);
    // The interface pass runs inside the render pass, so its ticks can't exceed those of the
    // whole.
    EXPECT_GE(app->GetRenderGroup()->GetFrameTicks(), app->GetUiRenderGroup()->GetFrameTicks());
    ASSERT_EQ(3u, app->GetProfilers().GetCount());
    EXPECT_EQ("OneFrame", std::string(app->GetProfilers().GetGroup(0)->GetName().c_str()));
    EXPECT_EQ("Render", std::string(app->GetProfilers().GetGroup(1)->GetName().c_str()));
    EXPECT_EQ(" - UI Render", std::string(app->GetProfilers().GetGroup(2)->GetName().c_str()));
    EXPECT_EQ(30, app->GetProfilers().GetGroup(2)->GetDepth());
}

}  // namespace
