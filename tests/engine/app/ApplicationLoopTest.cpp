// The main loop, the pump, the window procedure, the input poll and the
// hosts the application gives the libraries below.
#include "AppFixture.h"

#include "mfc/ScriptedResponder.h"
#include "ui/WndStation.h"

using test::AppFixture;

namespace {

TEST_F(AppFixture, QuitPathEndsTheLoopAndEveryLaterOne)
{
    Activate();
    // The quit is posted from inside the first update, so it takes the whole way through the ring
    // and the window's closing while the loop is running.
    app->onUpdate = [this] { app->PostMessage(AM_QUIT); };
    EXPECT_EQ(app->Run(), 1);
    EXPECT_FALSE(IsWindow(window)) << "WM_CLOSE destroyed the window";
    EXPECT_TRUE(app->IsQuitRequested());
    // Taken between the two runs: the second one must return the same 1 without adding a single
    // update.
    int updates = app->updates;
    EXPECT_EQ(app->Run(), 1);
    EXPECT_EQ(app->updates, updates) << "after WM_QUIT every loop ends at its pump";
}

TEST_F(AppFixture, NestedRunReturnsAndTheOuterLoopGoesOn)
{
    Activate();
    int depth = 0;
    std::vector<int> log;
    // Update 1 runs at depth 0 and starts the nested loop, updates 2 and 3 run in it at depth 1,
    // and the stop asked for in update 3 ends that loop only. Update 4 is back at depth 0 and
    // posts the quit, which gives the log 0, 1, 1, 0.
    app->onUpdate = [&] {
        log.push_back(depth);
        if (app->updates == 1)
        {
            ++depth;
            app->Run();  // nested; stops at its own second update
            --depth;
        }
        else if (app->updates == 3)
            app->RequestStop();
        else if (app->updates == 4)
            app->PostMessage(AM_QUIT);
    };
    app->Run();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 1, 0})) << "the outer loop ran again after the nested one";
}

TEST_F(AppFixture, InactiveApplicationWaitsInGetMessageAndNeitherUpdatesNorRenders)
{
    mfc::ScriptedResponder user;
    // The pump finds a message while inactive and waits for activation.
    PostMessageA(window, WM_NULL, 0, 0);
    // The responder answers the waits in the order given. At the first nothing has been updated
    // and nothing activates the window, so the loop has to wait again; the second activates it,
    // and one update follows.
    user.OnWait([this] { EXPECT_EQ(app->updates, 0); });
    user.OnWait([this] { mfc::user::Activate(window); });
    app->onUpdate = [this] { app->PostMessage(AM_QUIT); };
    app->Run();
    EXPECT_EQ(user.waits(), 2);
    EXPECT_EQ(app->updates, 1) << "updates only once active";
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(AppFixture, QuitWhileInactiveEndsTheLoop)
{
    mfc::ScriptedResponder user;
    PostMessageA(window, WM_NULL, 0, 0);
    // Sent rather than posted, so it is handled during the wait itself. An inactive application
    // does not come round to an update, so the loop has to notice the quit on leaving the wait.
    user.OnWait([this] { app->SendMessage(AM_QUIT); });
    app->Run();
    EXPECT_EQ(app->updates, 0);
    EXPECT_EQ(app->renders, 0);
    EXPECT_TRUE(app->IsQuitRequested());
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(AppFixture, WindowProcedureAnswers)
{
    struct Case
    {
        UINT message;
        WPARAM wParam;
        LRESULT answer;
    };
    // The low four bits of a WM_SYSCOMMAND's wParam are for the system's own use, so a command has
    // to be masked before it is compared. The 2 added to SC_MONITORPOWER checks that the procedure
    // does so.
    const Case cases[] = {
        {WM_POWERBROADCAST, 0, 0x424D5144}, {WM_SYSCOMMAND, SC_SCREENSAVE, 0}, {WM_SYSCOMMAND, SC_MONITORPOWER | 2, 0},
        {WM_SETCURSOR, 0, 1},               {WM_NCACTIVATE, 1, 1},            {WM_MOUSEACTIVATE, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app->WndProc(window, c.message, c.wParam, 0), c.answer) << std::hex << c.message;
    EXPECT_EQ(GetCursor(), nullptr) << "the system cursor is hidden over the window";
    EXPECT_TRUE(IsWindow(window)) << "the screen saver command was refused, not handled by default";
}

TEST_F(AppFixture, ActivateAppIsSentAtOnceNotQueued)
{
    // The procedure is called directly and no messages are dispatched afterwards, so the
    // application can be active only if the message was handled within the call.
    app->WndProc(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(app->IsActive());
    EXPECT_EQ(app->GetRing().GetCount(), 0u);
}

TEST_F(AppFixture, MouseMoveIsTrackedOnlyWhileActiveInWindowedMode)
{
    app->WndProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(app->GetTrackerX(), 0) << "inactive";
    app->SendMessage(AM_ACTIVATE, 1);
    app->WndProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    app->WndProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(15, 18));
    EXPECT_EQ(app->GetTrackerX(), 15);
    EXPECT_EQ(app->GetTrackerY(), 18);
    // The movement adds up over the moves: from 0, 0 to 10, 20 and on to 15, 18 gives 10 + 5 = 15
    // across and 20 - 2 = 18 down.
    EXPECT_EQ(app->GetTrackerDx(), 15);
    EXPECT_EQ(app->GetTrackerDy(), 18);
}

// Empties the ring into a vector in the order of posting, so that a later poll in the same test
// starts from an empty ring.
std::vector<AppMessage> Drain(Application& app)
{
    std::vector<AppMessage> out;
    // GetRing gives a const reference, and popping changes the ring. The cast is allowed because
    // the ring is part of an application that is not const.
    MessageRing& ring = const_cast<MessageRing&>(app.GetRing());
    AppMessage m;
    while (ring.Pop(m))
    {
        out.emplace_back();
        out.back().Assign(m);
    }
    return out;
}

TEST_F(AppFixture, PollReadsNumpadEnterAsEnterAndKeepsTheKeyTime)
{
    // The key arrives with word 0 and scan code 0x9C. The poll fills in key code 4 and leaves the
    // scan code, so a reader can still tell it from the main Enter key.
    input.Key(0, 0x9C, true, 2.5);
    input.Key(APPKEY_ALT | 'x', 0x2D, false, 3.0);
    app->PollInput();
    std::vector<AppMessage> got = Drain(*app);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].m_type, AM_KEY_DOWN);
    EXPECT_EQ(got[0].KeyCode(), 4);
    EXPECT_EQ(got[0].ScanCode(), 0x9C);
    EXPECT_EQ(got[0].m_time, 2.5);
    EXPECT_EQ(got[1].m_type, AM_KEY_UP);
    EXPECT_EQ(got[1].KeyWord(), APPKEY_ALT | 'x');
}

TEST_F(AppFixture, RelativeCursorIsClampedToTheViewport)
{
    app->SetWindowedCursor(false);
    render.SetScreenSize(800, 600);
    // In relative mode the cursor is moved by the device's deltas and held inside 800 x 600: -500
    // stops at 0 and 1000 at the last row, 599. The message still carries the raw movement, so
    // turning by mouse goes on at the edge of the screen.
    input.Move(-500, 1000);
    app->PollInput();
    std::vector<AppMessage> got = Drain(*app);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].m_type, AM_MOUSE_MOVE);
    EXPECT_EQ(got[0].MouseX(), 0);
    EXPECT_EQ(got[0].MouseY(), 599);
    EXPECT_EQ(got[0].MoveX(), -500);
    EXPECT_EQ(got[0].MoveY(), 1000);
}

TEST_F(AppFixture, WheelStepsAreSignedSixteenBitsAndButtonsReportChanges)
{
    app->SetWindowedCursor(false);
    struct Case
    {
        int delta;
        int32_t p2;
    };
    // One wheel step is 120 units: 240 / 120 = 2, and -120 / 120 = -1. The step is packed as 16
    // bits without extending the sign, so -1 arrives as 0xFFFF and the receiver has to read it as
    // a signed 16-bit number.
    for (const Case& c : {Case{240, 2}, Case{-120, 0xFFFF}})
    {
        input.Wheel(c.delta);
        app->PollInput();
        std::vector<AppMessage> got = Drain(*app);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].m_type, AM_WHEEL);
        EXPECT_EQ(got[0].m_p2, c.p2) << c.delta;
    }
    input.Button(1, true);
    // A mask with bits 0 and 9 set. Each bit has its own message type, counted up from
    // AM_EXTRA_BUTTON, hence the + 9 below.
    input.Extra(0x201);
    app->PollInput();
    std::vector<AppMessage> got = Drain(*app);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].m_type, AM_RBUTTON);
    EXPECT_EQ(got[0].ButtonState(), 1);
    EXPECT_EQ(got[1].m_type, AM_EXTRA_BUTTON);
    EXPECT_EQ(got[2].m_type, AM_EXTRA_BUTTON + 9);
    EXPECT_EQ(got[2].m_p2, 1);
    // Bit 9 stays down and bit 0 goes up, so compared with the previous mask only button 0 has
    // changed, and its message carries state 0.
    input.Extra(0x200);
    app->PollInput();
    got = Drain(*app);
    ASSERT_EQ(got.size(), 1u) << "only the changed button";
    EXPECT_EQ(got[0].m_type, AM_EXTRA_BUTTON);
    EXPECT_EQ(got[0].m_p2, 0);
}

TEST_F(AppFixture, WindowedCursorTakesTheTrackersPositionAndMovement)
{
    app->SendMessage(AM_ACTIVATE, 1);
    app->PumpWindowMessages();  // clears the tracker's movement
    app->WndProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    input.Move(5, 5);  // ignored in this mode
    app->PollInput();
    std::vector<AppMessage> got = Drain(*app);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].MouseX(), 30);
    // The move from 0 to 40, as seen by the window. The device's own 5 is neither used in its
    // place nor added to it.
    EXPECT_EQ(got[0].MoveY(), 40);
}

TEST_F(AppFixture, NoInputInterfacePollsNothing)
{
    // The fixture's input object still exists and has a key waiting, but the application is no
    // longer given it. The poll succeeds without touching the object, so its update count stays 0.
    app->SetDevices(&render, nullptr, nullptr);
    input.Key('a', 0x1E, true);
    EXPECT_EQ(app->PollInput(), 1);
    EXPECT_EQ(input.updates, 0);
    EXPECT_EQ(app->GetRing().GetCount(), 0u);
}

TEST_F(AppFixture, HostsAnswerThroughTheRunningApplication)
{
    ImpulseHost* impulses = app->GetImpulseHost();
    EXPECT_EQ(impulses->GetGameMode(), -1);
    EXPECT_EQ(impulses->GetWndStation(), app.get());
    impulses->PostMessage(AM_GAME_FIRST + 1, 1, 2, 3, 4);
    EXPECT_EQ(app->GetRing().GetCount(), 1u);

    UiHost* ui = g_WndStation->GetHost();
    EXPECT_EQ(ui, app->GetUiHost());
    render.SetScreenSize(800, 600);
    EXPECT_EQ(ui->GetScreenWidth(), 800.0f);
    EXPECT_EQ(ui->GetCodePage(), 1251);
    EXPECT_EQ(ui->GetQuadBatch(), app->GetQuadBatch());
    ui->PostMessage(AM_GAME_FIRST + 2, 0, 0, 0, 0, CStr(), AIParam());
    // One message came through the impulse host and one through the UI host. Both went into the
    // same ring, so they are delivered in the order in which they were posted.
    app->DispatchMessages();
    EXPECT_EQ(app->userMessages, (std::vector<int>{AM_GAME_FIRST + 1, AM_GAME_FIRST + 2}));
}

}  // namespace
