// Modal runs over the scripted host: dialogs end through notifications and
// message 39 inside nested loops.
#include "WndTestSupport.h"

#include "plugins/AppMessage.h"

#include <gtest/gtest-spi.h>

using namespace wndtest;

namespace {

// Visible, and reports mouse events to its parent, which is how a click on it can end the dialog.
const uint32_t kButton = WS_VISIBLE | WS_NOTIFY_MOUSE;

// DoModal does not return until the run ends, so each test queues its input and steps on the host
// first. The nested loop then takes them one at a time, in order.
class ModalTest : public WndFixture
{
protected:
    // A dialog at (100, 100) 300 x 200 with buttons of ids 1 and 2, not
    // linked anywhere.
    ModalWnd* Dialog()
    {
        // The caller owns the dialog and deletes it after the run, while its buttons go with it.
        ModalWnd* d = new ModalWnd;
        d->Create("", WS_VISIBLE | WS_ACTIVATE_CHILD, WndRect(100, 100, 300, 200), 0);
        Make(d, WndRect(10, 10, 50, 20), kButton, 1);
        Make(d, WndRect(100, 10, 50, 20), kButton, 2);
        return d;
    }
};

TEST_F(ModalTest, AButtonOfIdTwoEndsTheRunWithTwoAndTheAdoptedDialogLeaves)
{
    ModalWnd* d = Dialog();
    // Button 2's screen rectangle is (200, 110) 50 x 20.
    host.Press(AM_LBUTTON, 210, 115, 1);
    host.Press(AM_LBUTTON, 210, 115, 0);
    std::vector<int> types;
    host.Do([&] {
        for (const AppMessage& m : host.Ring())
            types.push_back(m.m_type);
    });
    // Reached only if the two clicks did not end the run.
    host.Do([&] { FAIL() << "the dialog did not end"; });
    EXPECT_EQ(2, d->DoModal());
    // DoModal linked the loose dialog for the length of the run and unlinked it again before it
    // returned.
    EXPECT_EQ(nullptr, d->GetParent());
    EXPECT_FALSE(station.HasModalWindow());
    delete d;
}

TEST_F(ModalTest, TheClickPostsNotificationOneThenMessage39)
{
    ModalWnd* d = Dialog();
    std::vector<int> seen;
    host.Do([&] {
        AppMessage m;
        AppMessage::MakeMouse(m, AM_LBUTTON, 210, 115, 1, 0, 0.0);
        station.Dispatch(m);
        host.Pump();  // the button's notification 7, mouse entered
        AppMessage::MakeMouse(m, AM_LBUTTON, 210, 115, 0, 0, 0.0);
        station.Dispatch(m);
        ASSERT_EQ(1u, host.Posted());
        AppMessage n;
        // Copied before the ring is emptied, because front gives a reference into it.
        n.Assign(host.Ring().front());
        host.DropPosted();
        seen.push_back(n.m_type);
        seen.push_back(n.m_p3);  // code
        // Passed on by hand so that the answer to it can be looked at. The message it posts is
        // left in the ring, and the run ends when the loop delivers it.
        station.Dispatch(n);
        ASSERT_EQ(1u, host.Posted());
        seen.push_back(host.Ring().front().m_type);
        seen.push_back(host.Ring().front().m_p2);  // the result
    });
    EXPECT_EQ(2, d->DoModal());
    EXPECT_EQ((std::vector<int>{40, 1, 39, 2}), seen);
    delete d;
}

TEST_F(ModalTest, NestedRunsReturnInnermostFirst)
{
    ModalWnd* outer = Dialog();
    ModalWnd* inner = Dialog();
    std::vector<int> order;
    // The inner run starts inside a step of the outer one, so the next step is taken by the inner
    // loop at depth 2. The third waits until the outer loop is back in charge.
    host.Do([&] { order.push_back(inner->DoModal()); });
    host.Do([&] {
        EXPECT_EQ(2, host.runDepth);
        // Were this accepted, the outer run would return 5 and not the 1 checked below.
        station.EndModal(outer, 5);  // not on top: nothing
        EXPECT_TRUE(station.IsInModalStack(outer));
        inner->EndModal(3);
    });
    host.Do([&] {
        EXPECT_EQ(1, host.runDepth);
        outer->EndModal(1);
    });
    order.push_back(outer->DoModal());
    EXPECT_EQ((std::vector<int>{3, 1}), order);
    delete inner;
    delete outer;
}

TEST_F(ModalTest, DestroyingAModalWindowEndsItsRunWithZero)
{
    ModalWnd* d = Dialog();
    // The dialog is gone by the time DoModal returns, so it is neither read nor deleted
    // afterwards.
    host.Do([&] { delete d; });
    EXPECT_EQ(0, d->DoModal());
    EXPECT_FALSE(station.HasModalWindow());
    EXPECT_EQ(nullptr, station.GetFirstChild());
}

TEST_F(ModalTest, ADestroyedModalWindowIsReportedOnceWithItsHandle)
{
    Wnd* holder = Make(&station, WndRect(0, 0, 600, 500), WS_VISIBLE);
    ModalWnd* d = Dialog();
    holder->AddChild(d);
    // Read now, since the window cannot be asked once it is deleted.
    const int handle = d->GetStationHandle();
    ASSERT_NE(handle, 0);
    // Adding the windows may have posted messages. From here on the ring holds only what the
    // delete posts.
    host.DropPosted();
    delete d;
    std::vector<int> removed;
    for (const AppMessage& m : host.Ring())
        if (m.m_type == 41)
            removed.push_back(static_cast<int>(m.m_p1));
    EXPECT_EQ(removed, std::vector<int>{handle});
    EXPECT_EQ(holder->GetFirstChild(), nullptr);
}

TEST_F(ModalTest, AChildOfIdFourDoesNotEndTheRun)
{
    ModalWnd* d = Dialog();
    Wnd* four = Make(d, WndRect(200, 10, 50, 20), kButton, 4);
    // The button covers x 300 to 350 and y 110 to 130 on the screen, so the click does land on it.
    host.Press(AM_LBUTTON, 310, 115, 1);
    host.Press(AM_LBUTTON, 310, 115, 0);
    host.Do([&] {
        EXPECT_TRUE(station.HasModalWindow());
        d->EndModal(9);
    });
    EXPECT_EQ(9, d->DoModal());
    (void)four;
    delete d;
}

TEST_F(ModalTest, EscapeEndsWithThreeOnlyWhileModal)
{
    ModalWnd* d = Dialog();
    // Linked but not modal: the key is refused and nothing is posted. It is unlinked again below
    // so that DoModal can take it in as a loose dialog.
    station.AddChild(d);
    EXPECT_EQ(0, d->OnKey(1, 0, true));
    EXPECT_EQ(0u, host.Posted());
    station.RemoveChild(d);
    host.Key(1);
    EXPECT_EQ(3, d->DoModal());
    delete d;
}

TEST_F(ModalTest, EnterPressesTheDefaultButtonOnlyWhenExact)
{
    struct KeyLog : Wnd
    {
        int OnKey(int keyWord, int scanCode, bool down) override
        {
            // Packs one key event into a number. Key 32 with scan code 0x39, which is 57, gives
            // 32571 when pressed and 32570 when released.
            keys.push_back(keyWord * 1000 + scanCode * 10 + down);
            return 1;
        }
        std::vector<int> keys;
    };
    ModalWnd* d = Dialog();
    KeyLog* button = Make<KeyLog>(d, WndRect(0, 0, 10, 10), WS_VISIBLE | WS_DEFAULT_BUTTON, 7);
    // With shift held the key is not the plain one, so the button hears nothing. The plain key
    // sends it a press and then a release.
    EXPECT_EQ(0, d->OnKey(4 | APPKEY_LSHIFT, 0, true));
    EXPECT_TRUE(button->keys.empty());
    EXPECT_EQ(1, d->OnKey(4, 0, true));
    EXPECT_EQ((std::vector<int>{32000 + 0x39 * 10 + 1, 32000 + 0x39 * 10}), button->keys);
    delete d;
}

TEST_F(ModalTest, TabAndShiftTabMoveThroughTheFocusOrderWithWrap)
{
    ModalWnd* d = Dialog();
    station.AddChild(d);
    Wnd* f[3];
    for (int i = 0; i < 3; ++i)
    {
        // Only these three are focusable. The dialog's own two buttons are not, so Tab passes over
        // them.
        f[i] = Make(d, WndRect(0, 50 + i * 20, 10, 10), WS_VISIBLE | WS_FOCUSABLE, 10 + i);
        f[i]->SetOrder(i);
    }
    station.SetActiveWindow(f[2]);
    // From the last one Tab wraps to the first, and shift with Tab wraps back. Either shift key
    // will do.
    d->OnKey(3, 0, true);
    EXPECT_EQ(f[0], station.GetActive());
    d->OnKey(3 | APPKEY_LSHIFT, 0, true);
    EXPECT_EQ(f[2], station.GetActive());
    d->OnKey(3 | APPKEY_RSHIFT, 0, true);
    EXPECT_EQ(f[1], station.GetActive());
    station.RemoveChild(d);
    delete d;
}

TEST_F(ModalTest, ActivatingTheDialogActivatesItsFirstFocusableChild)
{
    ModalWnd* d = Dialog();
    Wnd* first = Make(d, WndRect(0, 50, 10, 10), WS_VISIBLE | WS_FOCUSABLE, 10);
    first->SetOrder(0);
    host.Do([&] {
        // Checked inside the run, because the dialog is activated when the run starts.
        EXPECT_EQ(first, station.GetActive());
        d->EndModal(1);
    });
    EXPECT_EQ(1, d->DoModal());
    delete d;
}

TEST_F(ModalTest, AScriptThatRunsDryEndsTheRun)
{
    static ModalWnd* s_dialog;
    s_dialog = Dialog();
    // No step is queued, so the host reports a failure and stops the loop. The macro expects that
    // failure and would itself fail without it.
    EXPECT_NONFATAL_FAILURE(s_dialog->DoModal(), "ran dry");
    EXPECT_FALSE(station.HasModalWindow());
    delete s_dialog;
}

}  // namespace
