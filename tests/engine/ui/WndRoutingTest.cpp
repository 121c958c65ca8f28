// Input routing, notifications by style bits, delivery by handle, focus
// order, activation, client rectangles and dragging.
#include "WndTestSupport.h"

#include "core/Client.h"
#include "plugins/AppMessage.h"

#include <algorithm>

using namespace wndtest;

namespace {

// Records the mouse handler calls it receives.
class MouseLog : public Wnd
{
public:
    // Logs the call and then lets Wnd handle it, so a press and release on this window still lead
    // to the notifications the parent is checked for.
    int OnLButton(int down, const WndPoint& p) override
    {
        calls.push_back({down, p});
        return Wnd::OnLButton(down, p);
    }
    // Does not call Wnd::OnKey; the answer comes from takesKeys alone, so a test decides where the
    // key's climb through the parents ends.
    int OnKey(int keyWord, int, bool) override
    {
        keys.push_back(keyWord);
        return takesKeys;
    }
    struct Call
    {
        int down;
        WndPoint p;
    };
    std::vector<Call> calls;
    std::vector<int> keys;
    // The answer of OnKey: 0 lets the key go on to the parent, nonzero stops it at this window.
    int takesKeys = 0;
};

class RoutingTest : public WndFixture
{
};

TEST_F(RoutingTest, NotificationsFollowTheStyleBits)
{
    struct Case
    {
        const char* what;
        uint32_t style;
        // In the station's coordinates. The window spans 10 to 30, so 15 is a release inside and
        // 500 one far outside.
        float releaseX;
        std::vector<int> codes;  // delivered to the parent, in order
    } cases[] = {
        {"press and release inside", WS_NOTIFY_MOUSE, 15, {7, 1}},
        {"release outside still reports", WS_NOTIFY_MOUSE, 500, {7, 1}},
        {"no notifications without 0x40000", 0, 15, {}},
        {"0x20000 leaves the click to the delay", WS_NOTIFY_MOUSE | WS_DOUBLE_CLICKS, 15, {7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own parent, so its entries start empty and nothing carries over from
        // the case before.
        NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
        MouseLog* w = Make<MouseLog>(parent, WndRect(10, 10, 20, 20), WS_VISIBLE | c.style, 5);
        Mouse(AM_LBUTTON, 15, 15, 1);
        // The release arrives while the capture keeps the button the target.
        station.SetCapture(w);
        Mouse(AM_LBUTTON, c.releaseX, 15, 0);
        // Given up before the parent, and with it w, is deleted at the end of the round.
        station.SetCapture(nullptr);
        // Without WS_NOTIFY_NOW the notifications are posted to the host, and the parent sees them
        // only once they are pumped.
        host.Pump();
        std::vector<int> codes;
        for (auto& e : parent->entries)
            codes.push_back(e.code);
        EXPECT_EQ(c.codes, codes);
        if (!c.codes.empty() && c.codes.back() == 1)
        {
            // The click's position is relative to the clicked window and is not cut to its size: a
            // release at 500 with the window's left edge at 10 arrives as 490, though the window
            // is only 20 wide.
            EXPECT_EQ(5, parent->entries.back().id);
            EXPECT_FLOAT_EQ(c.releaseX - 10, parent->entries.back().x);
        }
        delete parent;
    }
}

// The notification codes the parent got since the last call, without the
// mouse entering and leaving (7, 8).
std::vector<int> ClickCodes(test::ScriptedUiHost& host, NotifyLog* parent)
{
    // Posted notifications have to be delivered before the entries are read, or the list would lag
    // one call behind.
    host.Pump();
    std::vector<int> out;
    for (auto& e : parent->entries)
        if (e.code != 7 && e.code != 8)
            out.push_back(e.code);
    // Emptied so that the next call reports only what came after this one.
    parent->entries.clear();
    return out;
}

// Walks one window through three click patterns. The first part only brackets the delay: nothing
// after 200, a click after 200 + 150 = 350. The exact limit is checked in the next test.
TEST_F(RoutingTest, DelayedAndDoubleClicksUnderTheFakeClock)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(10, 10, 20, 20), WS_VISIBLE | WS_NOTIFY_MOUSE | WS_DOUBLE_CLICKS, 5);
    auto codes = [&] { return ClickCodes(host, parent); };
    // A single click comes once the delay has passed since the release.
    Mouse(AM_LBUTTON, 15, 15, 1);
    Mouse(AM_LBUTTON, 15, 15, 0);
    clock.Advance(200);
    // The pending click is given out while a frame is rendered, so each wait is a clock advance
    // followed by Render.
    station.Render();
    EXPECT_TRUE(codes().empty());
    clock.Advance(150);
    station.Render();
    EXPECT_EQ(std::vector<int>{1}, codes());
    // A double click within the delay, and no single click after it.
    clock.Advance(1000);
    Mouse(AM_LBUTTON, 15, 15, 1);
    Mouse(AM_LBUTTON, 15, 15, 0);
    clock.Advance(100);
    // One unit right and two down from the first press: the two presses need not hit the same
    // point to count as a double click.
    Mouse(AM_LBUTTON, 16, 17, 1);
    Mouse(AM_LBUTTON, 16, 17, 0);
    // Exactly one 4 and no 1: the first click, still waiting for its delay, is replaced by the
    // double click.
    EXPECT_EQ(std::vector<int>{4}, codes());
    clock.Advance(1000);
    station.Render();
    EXPECT_TRUE(codes().empty());
    // Press and release further apart than the delay give nothing.
    Mouse(AM_LBUTTON, 15, 15, 1);
    // Here the button itself is held for longer than the delay, so the release does not even start
    // a pending click.
    clock.Advance(400);
    Mouse(AM_LBUTTON, 15, 15, 0);
    clock.Advance(1000);
    station.Render();
    EXPECT_TRUE(codes().empty());
    (void)w;
    delete parent;
}

// Pins the limit from both sides: a gap of 300 still belongs to the double click, 301 no longer
// does.
TEST_F(RoutingTest, ASecondPressAtTheDelayIsADoubleClickAndOneLaterANewClick)
{
    const struct
    {
        uint32_t gap;
        bool doubleClick;
    } cases[] = {{299, true}, {300, true}, {301, false}};
    for (const auto& c : cases)
    {
        NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
        Make(parent, WndRect(10, 10, 20, 20), WS_VISIBLE | WS_NOTIFY_MOUSE | WS_DOUBLE_CLICKS, 5);
        auto codes = [&] { return ClickCodes(host, parent); };
        // Moves well away from the last round's clicks, so the first press here cannot pair up
        // with one of them.
        clock.Advance(5000);
        Mouse(AM_LBUTTON, 15, 15, 1);
        Mouse(AM_LBUTTON, 15, 15, 0);
        clock.Advance(c.gap);
        Mouse(AM_LBUTTON, 15, 15, 1);
        Mouse(AM_LBUTTON, 15, 15, 0);
        // What came by the second release is kept apart from what the wait adds, because a double
        // click must be complete at once and must leave nothing behind.
        std::vector<int> seen = codes();
        clock.Advance(1000);
        station.Render();
        std::vector<int> later = codes();
        if (c.doubleClick)
        {
            EXPECT_EQ(seen, std::vector<int>{4}) << c.gap;
            EXPECT_TRUE(later.empty()) << c.gap;
        }
        else
        {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 4), 0) << c.gap;
            // When the clicks of the slow pair arrive is left open, so both lists are joined and
            // only the presence of a 1 is required, along with the absence of a 4 at the second
            // press.
            seen.insert(seen.end(), later.begin(), later.end());
            EXPECT_NE(std::count(seen.begin(), seen.end(), 1), 0) << c.gap << ": the second press is a click";
        }
        delete parent;
    }
}

TEST_F(RoutingTest, StyleBitsPassNotificationsOnAndDeliverAtOnce)
{
    NotifyLog* top = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    NotifyLog* middle = Make<NotifyLog>(top, WndRect(0, 0, 300, 300), WS_VISIBLE | WS_PASS_NOTIFY);
    Wnd* w = Make(middle, WndRect(10, 10, 20, 20), WS_VISIBLE | WS_NOTIFY_MOUSE | WS_NOTIFY_NOW, 5);
    // Calling the handler directly leaves out hit testing and hover, so no entering code 7 is
    // mixed in and one entry for each receiver is the full count.
    w->OnClick(WndPoint(3, 4));
    // Delivered before anything is dispatched, and passed up by 0x100000.
    EXPECT_EQ(0u, host.Posted());
    ASSERT_EQ(1u, middle->entries.size());
    ASSERT_EQ(1u, top->entries.size());
    // The sender is still the clicked window, not the middle one that passed the notification up.
    EXPECT_EQ(w, top->entries[0].sender);
    EXPECT_EQ(1, top->entries[0].code);
    delete top;
}

TEST_F(RoutingTest, AMessageForADestroyedWindowIsDropped)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(10, 10, 20, 20), WS_VISIBLE | WS_NOTIFY_MOUSE, 5);
    // The style lacks WS_NOTIFY_NOW, so this click is only queued here and is still waiting when
    // its window is deleted.
    w->OnClick(WndPoint(1, 1));
    // Has to be read before the delete; afterwards only the number may be used, not the pointer.
    int handle = w->GetStationHandle();
    delete w;
    // A new window, possibly at the freed address, gets a new handle.
    Wnd* again = Make(parent, WndRect(10, 10, 20, 20), WS_VISIBLE, 6);
    EXPECT_NE(handle, again->GetStationHandle());
    EXPECT_EQ(nullptr, station.GetWindowByHandle(handle));
    // The queued click now names a handle that leads to no window, so it must reach neither the
    // parent nor the new window's notifications.
    host.Pump();
    EXPECT_TRUE(parent->entries.empty());
    delete parent;
}

// The first point lies inside b and the second inside neither window, yet both go to a. Local
// points are station points minus a's corner at (100, 100): 310, 320 gives 210, 220, and 40, 30
// gives -60, -70.
TEST_F(RoutingTest, TheCaptureTakesEveryEventWithItsLocalPoint)
{
    MouseLog* a = Make<MouseLog>(nullptr, WndRect(100, 100, 50, 50), WS_VISIBLE);
    MouseLog* b = Make<MouseLog>(nullptr, WndRect(300, 300, 50, 50), WS_VISIBLE);
    station.SetCapture(a);
    Mouse(AM_LBUTTON, 310, 320, 1);
    Mouse(AM_LBUTTON, 40, 30, 0);
    ASSERT_EQ(2u, a->calls.size());
    EXPECT_EQ(WndPoint(210, 220), a->calls[0].p);
    EXPECT_EQ(WndPoint(-60, -70), a->calls[1].p);
    EXPECT_TRUE(b->calls.empty());
    station.SetCapture(nullptr);
}

TEST_F(RoutingTest, AnOpenModalWindowTakesClicksMeantForOthers)
{
    MouseLog* other = Make<MouseLog>(nullptr, WndRect(0, 0, 50, 50), WS_VISIBLE);
    ModalWnd* dialog = new ModalWnd;
    dialog->Create("", WS_VISIBLE, WndRect(500, 500, 100, 100), 0);
    // Set up before DoModal because that call does not return until EndModal; the steps are meant
    // to run while the dialog is open.
    host.Do([&] {
        Mouse(AM_LBUTTON, 10, 10, 1);
        EXPECT_TRUE(other->calls.empty());
        // The click at (10, 10) is far from the dialog, which starts at (500, 500), but the dialog
        // still becomes the window under the mouse.
        EXPECT_EQ(dialog, station.GetHover());
        dialog->EndModal(1);
    });
    dialog->DoModal();
    // Made with new and not through Make, so the test deletes it itself.
    delete dialog;
}

// The three kinds differ in what happens to their children: a transparent window is passed over
// while its children can still be hit, whereas a hidden window takes its visible children out as
// well.
TEST_F(RoutingTest, HitTestingSkipsTransparentDisabledAndHiddenWindows)
{
    MouseLog* back = Make<MouseLog>(nullptr, WndRect(0, 0, 200, 200), WS_VISIBLE);
    Wnd* transparent = Make(nullptr, WndRect(0, 0, 200, 200), WS_VISIBLE | WS_MOUSE_TRANSPARENT);
    MouseLog* inside = Make<MouseLog>(transparent, WndRect(0, 0, 20, 20), WS_VISIBLE);
    Wnd* hidden = Make(nullptr, WndRect(0, 0, 200, 200), 0x1 /* visible bit clear */);
    MouseLog* underHidden = Make<MouseLog>(hidden, WndRect(0, 0, 200, 200), WS_VISIBLE);
    Wnd* disabled = Make(nullptr, WndRect(0, 0, 200, 200), WS_VISIBLE | WS_DISABLED);
    // Later children lie behind: bring the covering windows to the front.
    station.MoveChildToFront(transparent);
    station.MoveChildToFront(hidden);
    station.MoveChildToFront(disabled);
    // Front to back the order is now disabled, hidden, transparent, back. At (100, 100) the search
    // falls through the first three; at (10, 10) it meets the small child of the transparent
    // window first.
    EXPECT_EQ(back, station.FindWindowAt(&station, WndPoint(100, 100), false));
    EXPECT_EQ(inside, station.FindWindowAt(&station, WndPoint(10, 10), false));
    // With the last argument true a disabled window counts as a hit, so the frontmost one is
    // found.
    EXPECT_EQ(disabled, station.FindWindowAt(&station, WndPoint(100, 100), true));
    // A real click follows the search that leaves disabled windows out, and so ends at the
    // rearmost window.
    Mouse(AM_LBUTTON, 100, 100, 1);
    EXPECT_EQ(1u, back->calls.size());
    EXPECT_TRUE(underHidden->calls.empty());
}

TEST_F(RoutingTest, HoverEntersAndLeaves)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    Wnd* a = Make(parent, WndRect(0, 0, 50, 50), WS_VISIBLE | WS_NOTIFY_MOUSE, 1);
    Wnd* b = Make(parent, WndRect(100, 0, 50, 50), WS_VISIBLE | WS_NOTIFY_MOUSE, 2);
    Mouse(AM_MOUSE_MOVE, 10, 10);
    EXPECT_TRUE(a->IsMouseOver());
    Mouse(AM_MOUSE_MOVE, 110, 10);
    EXPECT_FALSE(a->IsMouseOver());
    EXPECT_TRUE(b->IsMouseOver());
    host.Pump();
    std::vector<int> seen;
    // Packs the window's id and the code into one number: 17 is window 1 entered, 18 window 1
    // left, 27 window 2 entered. The leaving must come before the next entering.
    for (auto& e : parent->entries)
        seen.push_back(e.id * 10 + e.code);
    EXPECT_EQ((std::vector<int>{17, 18, 27}), seen);
    // A move over a window goes to the game as message 38 too.
    EXPECT_EQ(AM_WND_MOUSE_MOVE, station.userTypes.back());
}

TEST_F(RoutingTest, KeysClimbFromTheFocusToTheFirstTaker)
{
    MouseLog* top = Make<MouseLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    MouseLog* middle = Make<MouseLog>(top, WndRect(0, 0, 300, 300), WS_VISIBLE);
    MouseLog* leaf = Make<MouseLog>(middle, WndRect(0, 0, 30, 30), WS_VISIBLE);
    // Only the middle window takes keys. The leaf sees the key first and declines, the middle one
    // ends the climb, and the top one must not hear of it.
    middle->takesKeys = 1;
    station.SetFocus(leaf);
    Key('a');
    EXPECT_EQ(std::vector<int>{'a'}, leaf->keys);
    EXPECT_EQ(std::vector<int>{'a'}, middle->keys);
    EXPECT_TRUE(top->keys.empty());
    // The host is told the window that had the focus, not the one that took the key.
    EXPECT_EQ(leaf, host.inputWindows.back());
    // With the focus on the station the key goes to the game.
    station.SetFocus(nullptr);
    Key('b');
    EXPECT_EQ(AM_KEY_DOWN, station.userTypes.back());
}

// The walk from the focus up through the parents has to notice that the window is gone after its
// handler returns, since its parent pointer can no longer be read.
TEST_F(RoutingTest, AHandlerThatDestroysItsWindowEndsTheKeyWalk)
{
    struct Destroyer : Wnd
    {
        int OnKey(int, int, bool) override
        {
            // Allowed only because the window was made with new and nothing of the object is
            // touched after this statement.
            delete this;
            return 0;
        }
    };
    MouseLog* top = Make<MouseLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    Destroyer* d = Make<Destroyer>(top, WndRect(0, 0, 30, 30), WS_VISIBLE);
    station.SetFocus(d);
    Key('a');
    // Destroying the focused window gives the focus back to the station, and the host is handed
    // null instead of the dead pointer.
    EXPECT_EQ(&station, station.GetFocus());
    EXPECT_EQ(nullptr, host.inputWindows.back());
}

// The plain window has order 7, after the three focusable ones, so a forward step from the last
// one would land on it if the style were not checked. A null start gives the first in order.
TEST_F(RoutingTest, FocusOrderWrapsBothWays)
{
    Wnd* p = Make(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    Wnd* f[3];
    for (int i = 0; i < 3; ++i)
    {
        f[i] = Make(p, WndRect(0, 0, 1, 1), WS_VISIBLE | WS_FOCUSABLE);
        f[i]->SetOrder(i);
    }
    Make(p, WndRect(0, 0, 1, 1), WS_VISIBLE)->SetOrder(7);  // not focusable
    EXPECT_EQ(f[0], p->FocusNext(nullptr, false));
    EXPECT_EQ(f[0], p->FocusNext(f[2], false));
    EXPECT_EQ(f[2], p->FocusNext(f[0], true));
    EXPECT_EQ(f[2], p->FocusNext(f[1], false));
}

// The first child is the frontmost. As a is created first it starts in front, so activating inA2
// changes only the order inside a, and activating b then changes the order in the station.
TEST_F(RoutingTest, ActivationBringsTheWindowAndItsAncestorsToTheFront)
{
    Wnd* a = Make(nullptr, WndRect(0, 0, 100, 100), WS_VISIBLE);
    Wnd* b = Make(nullptr, WndRect(0, 0, 100, 100), WS_VISIBLE);
    Wnd* inA1 = Make(a, WndRect(0, 0, 10, 10), WS_VISIBLE);
    Wnd* inA2 = Make(a, WndRect(0, 0, 10, 10), WS_VISIBLE);
    EXPECT_EQ(a, station.GetFirstChild());
    EXPECT_TRUE(station.SetActiveWindow(inA2));
    EXPECT_EQ(a, station.GetFirstChild());
    EXPECT_EQ(inA2, a->GetFirstChild());
    EXPECT_TRUE(station.SetActiveWindow(b));
    EXPECT_EQ(b, station.GetFirstChild());
    // The window is already active, so nothing changes and the answer is false.
    EXPECT_FALSE(station.SetActiveWindow(b));
    EXPECT_TRUE(station.Validate());
    (void)inA1;
}

TEST_F(RoutingTest, ClientRectangles)
{
    Wnd* w = Make(nullptr, WndRect(0, 0, 100, 60), WS_VISIBLE | WS_NO_PANE);
    // The edges are left, top, right, bottom: the width is 100 - 10 - 20 = 70 and the height 60 -
    // 5 - 15 = 40.
    w->SetClientEdges(10, 5, 20, 15);
    WndRect r = w->GetClientRect();
    EXPECT_EQ(10, r.x);
    EXPECT_EQ(5, r.y);
    EXPECT_EQ(70, r.width);
    EXPECT_EQ(40, r.height);
    // 60 + 60 exceeds the width of 100 and 40 + 40 the height of 60. The sizes stop at 0 instead
    // of going negative, and the empty rectangle lies at the window's middle, (50, 30).
    w->SetClientEdges(60, 40, 60, 40);  // wider and higher than the window
    r = w->GetClientRect();
    EXPECT_EQ(0, r.width);
    EXPECT_EQ(50, r.x);
    EXPECT_EQ(0, r.height);
    EXPECT_EQ(30, r.y);
}

TEST_F(RoutingTest, FewerThanFourEdgesAreRefused)
{
    // Has to exist before the refused call, so that the assertion is recorded by it.
    test::AssertRecorder asserts;
    Wnd* w = Make(nullptr, WndRect(0, 0, 100, 60), WS_VISIBLE);
    w->SetClientEdges(1, 2, 3, 4);
    Wnd::Vector<float> three(3, 9.0f);
    w->SetClientEdgesList(three);
    EXPECT_FALSE(asserts.expressions().empty());
    // The short list is refused as a whole: none of its values replaces an edge set before.
    EXPECT_EQ((Wnd::Vector<float>{1, 2, 3, 4}), w->GetClientEdges());
}

// The window is held at (10, 10), so it ends 10 left of and above the target unless a limit
// applies. For a 50 by 30 window in a 300 by 200 parent, x stays within 0 to 250 and y within 0 to
// 170.
TEST_F(RoutingTest, DraggingIsClampedToTheParentsArea)
{
    struct Case
    {
        float toX, toY;  // where the grab point is dragged, in the parent
        float x, y;      // where the window ends
    } cases[] = {
        {160, 120, 150, 110},  // inside
        {-50, 120, 0, 110},    // left of the parent
        {500, 120, 250, 110},  // beyond the right: 300 - 50
        {160, 900, 150, 170},  // below: 200 - 30
        {-9, -9, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The parent sits away from its own parent's origin, so a clamp
        // against its position in that parent would show.
        Wnd* parent = Make(nullptr, WndRect(200, 100, 300, 200), WS_VISIBLE);
        Wnd* w = Make(parent, WndRect(20, 20, 50, 30), WS_VISIBLE | WS_DRAGGABLE | WS_DRAG_CLAMPED);
        w->BeginDrag(WndPoint(10, 10));
        // The drag holds the capture so that moves outside the window still reach it; EndDrag has
        // to give it back.
        EXPECT_EQ(w, station.GetCapture());
        // EndDrag takes a point local to the window, so the window's position is subtracted from
        // the target: 160 - 20 = 140. That is 130 past the grab point at 10, and 20 + 130 = 150 is
        // where the window ends.
        WndPoint local = WndPoint(c.toX, c.toY) - WndPoint(w->GetRect().x, w->GetRect().y);
        w->EndDrag(true, local);
        EXPECT_FLOAT_EQ(c.x, w->GetRect().x) << c.toX << "," << c.toY;
        EXPECT_FLOAT_EQ(c.y, w->GetRect().y) << c.toX << "," << c.toY;
        EXPECT_EQ(nullptr, station.GetCapture());
        delete parent;
    }
}

TEST_F(RoutingTest, AMessageOfTheGameReachesItOnce)
{
    AppMessage m;
    m.m_type = 0x10005;
    station.Dispatch(m);
    // Comparing the whole list catches a second delivery as well as a missing one.
    EXPECT_EQ(std::vector<int>{0x10005}, station.userTypes);
}

}  // namespace
