// Show and hide animations under the fake clock, and tooltips.
#include "WndTestSupport.h"

#include "plugins/AppMessage.h"

using namespace wndtest;

namespace {

// Builds animation records and steps the station by frames of fake time, so that positions depend
// on the milliseconds given and not on the speed of the machine.
class AnimationTest : public WndFixture
{
protected:
    AnimationRecord Record(int type, float speed, bool immediate = false)
    {
        // Fields not set here, such as the delay, the end point and the move sound, keep the
        // record's defaults. Tests that need them set them on the result.
        AnimationRecord r;
        r.type = type;
        r.speed = speed;
        r.immediate = immediate;
        return r;
    }
    // One frame of ms.
    void Frame(uint32_t ms)
    {
        // The clock moves first so that the render sees the time as passed. The pump comes last
        // because the end of an animation is a posted message, and a hidden window is unlinked
        // only when that message is delivered.
        clock.Advance(ms);
        station.Render();
        host.Pump();
    }
};

// RemoveChild answers false here because the hide animation puts the removal off. The window stays
// a child, marked as pending, until it has reached its end point and the host has pumped.
TEST_F(AnimationTest, ABeyondRightHideMovesToTheParentsWidthThenRemoves)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    w->SetHideAnimation(Record(ANIM_TO_BEYOND_RIGHT, 700));
    EXPECT_FALSE(parent->RemoveChild(w));
    EXPECT_TRUE(w->IsPendingRemoval());
    float last = w->GetRect().x;
    EXPECT_FLOAT_EQ(100, last);
    // The way is 700 pixels, from 100 to the parent's width of 800. Twelve frames of 100 ms are
    // allowed, and the bound keeps a window that is never unlinked from looping for ever.
    for (int i = 0; i < 12 && w->GetParent(); ++i)
    {
        EXPECT_EQ(parent, w->GetParent());
        // Frame is not used here, because the parent has to be checked between the render and the
        // pump.
        clock.Advance(100);
        station.Render();
        EXPECT_GE(w->GetRect().x, last);
        last = w->GetRect().x;
        EXPECT_EQ(parent, w->GetParent());  // linked and drawn while it moves
        host.Pump();
    }
    EXPECT_FLOAT_EQ(800, w->GetRect().x);
    EXPECT_EQ(nullptr, w->GetParent());
    EXPECT_FALSE(w->IsPendingRemoval());
    // Once unlinked the window no longer belongs to the parent, so the test deletes it.
    delete w;
}

// Adding a window back while it is being hidden cancels the pending removal. The show animation
// then runs from the point the hide had reached to the window's base position, and the window is
// not linked a second time.
TEST_F(AnimationTest, AddingBackDuringTheHideTurnsItRound)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    w->SetHideAnimation(Record(ANIM_TO_BEYOND_RIGHT, 1000));
    w->SetShowAnimation(Record(ANIM_TO_LEFT, 1000));
    parent->RemoveChild(w);
    EXPECT_FALSE(parent->RemoveChild(w));  // not removed twice
    Frame(200);
    float out = w->GetRect().x;
    EXPECT_GT(out, 100);
    EXPECT_TRUE(parent->AddChild(w));
    EXPECT_FALSE(w->IsPendingRemoval());
    EXPECT_FLOAT_EQ(out, w->GetRect().x);  // from where it is
    // Twenty frames of 50 ms give the show a full second, enough to return from wherever 200 ms of
    // hiding had brought the window.
    for (int i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_FLOAT_EQ(100, w->GetRect().x);
    EXPECT_EQ(parent, w->GetParent());
    EXPECT_EQ(1, parent->GetChildCount());
}

TEST_F(AnimationTest, DestroyingAWindowDuringItsHideLeavesNoLink)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    // A child of its own, so that a whole subtree goes away in the middle of the animation.
    Make(w, WndRect(0, 0, 5, 5), WS_VISIBLE);
    w->SetHideAnimation(Record(ANIM_TO_BEYOND_RIGHT, 100));
    parent->RemoveChild(w);
    delete w;
    EXPECT_EQ(0, parent->GetChildCount());
    EXPECT_TRUE(station.Validate());
    // Rendering and pumping go on after the delete, so a pointer or message left over from the
    // hide would come into use here.
    for (int i = 0; i < 3; ++i)
        Frame(100);
}

TEST_F(AnimationTest, StartAndEndPointsOfEveryType)
{
    // Parent 800 x 600; the window 40 x 30 at (100, 50), base (100, 50).
    const float W = 40, H = 30, PW = 800, PH = 600, x = 100, y = 50;
    // A plain type starts outside the parent and ends at the base, and a BEYOND type does the
    // reverse. Outside means the parent's size on the far side, or minus the window's own size on
    // the near side. ANIM_TO_LEFT therefore travels from x 800 to 100, and ANIM_TO_BEYOND_LEFT
    // from 100 to -40, where the 40 wide window is just out of view.
    struct Case
    {
        int type;
        WndPoint start, end;
    } cases[] = {
        {ANIM_TO_LEFT, {PW, y}, {x, y}},
        {ANIM_TO_BEYOND_LEFT, {x, y}, {-W, y}},
        {ANIM_TO_RIGHT, {-W, y}, {x, y}},
        {ANIM_TO_BEYOND_RIGHT, {x, y}, {PW, y}},
        {ANIM_TO_TOP, {x, PH}, {x, y}},
        {ANIM_TO_BEYOND_TOP, {x, y}, {x, -H}},
        {ANIM_TO_BOTTOM, {x, -H}, {x, y}},
        {ANIM_TO_BEYOND_BOTTOM, {x, y}, {x, PH}},
        {ANIM_TO_LEFTTOP, {PW, PH}, {x, y}},
        {ANIM_TO_BEYOND_LEFTTOP, {x, y}, {-W, -H}},
        {ANIM_TO_LEFTBOTTOM, {PW, -H}, {x, y}},
        {ANIM_TO_BEYOND_LEFTBOTTOM, {x, y}, {-W, PH}},
        {ANIM_TO_RIGHTTOP, {-W, PH}, {x, y}},
        {ANIM_TO_BEYOND_RIGHTTOP, {x, y}, {PW, -H}},
        {ANIM_TO_RIGHTBOTTOM, {-W, -H}, {x, y}},
        {ANIM_TO_BEYOND_RIGHTBOTTOM, {x, y}, {PW, PH}},
    };
    Wnd* parent = Make(nullptr, WndRect(0, 0, PW, PH), WS_VISIBLE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(AnimationTypeName(c.type));
        EXPECT_EQ(c.type, AnimationTypeFromName(AnimationTypeName(c.type)));
        Wnd* w = Make(parent, WndRect(x, y, W, H), WS_VISIBLE);
        ASSERT_TRUE(w->StartAnimation(Record(c.type, 100000), false));
        EXPECT_EQ(c.start, w->GetCurrentAnimation().startPt);
        EXPECT_EQ(c.end, w->GetCurrentAnimation().endPt);
        // The window stands on the start point as soon as the animation starts, before any frame
        // is rendered.
        EXPECT_EQ(c.start, WndPoint(w->GetRect().x, w->GetRect().y));
        // One long step overshoots and ends exactly at the end point.
        Frame(1000);
        EXPECT_EQ(c.end, WndPoint(w->GetRect().x, w->GetRect().y));
        EXPECT_FALSE(w->IsAnimating());
        // Each case gets a new window, so the base is (100, 50) again and no end point carries
        // over.
        delete w;
    }
    // A name that matches no type gives ANIM_NONE, whose own name is the empty string and not
    // null.
    EXPECT_EQ(ANIM_NONE, AnimationTypeFromName("to_left"));
    EXPECT_STREQ("", AnimationTypeName(ANIM_NONE));
}

TEST_F(AnimationTest, TheDelayHoldsTheStartPoint)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    AnimationRecord r = Record(ANIM_TO_BEYOND_RIGHT, 100);
    r.delay = 1000;
    w->StartAnimation(r, false);
    // 500 and 400 ms make 900, still within the delay of 1000. The next 200 bring it to 1100, and
    // the window has begun to move.
    Frame(500);
    Frame(400);
    EXPECT_FLOAT_EQ(100, w->GetRect().x);
    Frame(200);
    EXPECT_GT(w->GetRect().x, 100);
}

TEST_F(AnimationTest, MessageFortyThreeEndsAStillAnimationAndResetsTheBase)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    // ANIM_TO_LEFT puts the window at the parent's width, 800, and with speed 0 it stays there,
    // still counted as animating. Only the reset message ends it.
    w->StartAnimation(Record(ANIM_TO_LEFT, 0), false);
    Frame(1000);
    EXPECT_FLOAT_EQ(800, w->GetRect().x);  // speed 0: never moves
    EXPECT_TRUE(w->IsAnimating());
    Wnd* still = Make(parent, WndRect(10, 10, 5, 5), WS_VISIBLE);
    // This window has no animation. It was moved away from the base it was created with, and the
    // reset brings it back to (10, 10) as well.
    still->SetRect(WndRect(300, 300, 5, 5), false);
    AppMessage reset;
    reset.m_type = WM_RESET_ANIMATIONS;
    // Given straight to the station, so the effect is there without a pump.
    station.Dispatch(reset);
    EXPECT_FALSE(w->IsAnimating());
    EXPECT_FLOAT_EQ(100, w->GetRect().x);
    EXPECT_EQ(WndPoint(10, 10), WndPoint(still->GetRect().x, still->GetRect().y));
}

// An immediate animation needs no frame: the window is at the end point when StartAnimation
// returns. Its end is still announced by a posted message that carries the window's station
// handle, so whoever waits for that message need not tell the two kinds apart.
TEST_F(AnimationTest, AnImmediateAnimationJumpsAndPostsItsEnd)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    AnimationRecord r = Record(ANIM_USER, 10, true);
    // ANIM_USER takes its end point from the record, where the other types work theirs out from
    // the parent and the window.
    r.endPt = WndPoint(7, 8);
    EXPECT_TRUE(w->StartAnimation(r, false));
    EXPECT_EQ(WndPoint(7, 8), WndPoint(w->GetRect().x, w->GetRect().y));
    ASSERT_EQ(1u, host.Posted());
    EXPECT_EQ(WM_ANIMATION_ENDED, host.Ring().front().m_type);
    EXPECT_EQ(w->GetStationHandle(), host.Ring().front().m_p1);
    // Any other type jumps to its own end point.
    EXPECT_TRUE(w->StartAnimation(Record(ANIM_TO_BEYOND_BOTTOM, 10, true), false));
    // Only y changes, to the parent's height of 600. The x stays at 7, where the first jump left
    // it, and does not go back to 100.
    EXPECT_EQ(WndPoint(7, 600), WndPoint(w->GetRect().x, w->GetRect().y));
}

TEST_F(AnimationTest, AWindowOutsideTheLiveTreeDoesNotAnimate)
{
    // Never added to a parent, so the start is refused, no animation is recorded, and the test has
    // to delete the window itself.
    Wnd* loose = new Wnd;
    loose->Create("", WS_VISIBLE, WndRect(1, 2, 3, 4), 0);
    EXPECT_FALSE(loose->StartAnimation(Record(ANIM_TO_LEFT, 10), false));
    EXPECT_EQ(ANIM_NONE, loose->GetCurrentAnimation().type);
    delete loose;
}

TEST_F(AnimationTest, TheMoveSoundStopsWithTheAnimation)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 50, 40, 40), WS_VISIBLE);
    AnimationRecord r = Record(ANIM_TO_BEYOND_RIGHT, 100000);
    r.soundMoveEnabled = true;
    w->StartAnimation(r, false);
    // No UI sound of that name is loaded: nothing plays, nothing is held.
    EXPECT_EQ(-1, w->GetSoundHandle());
    Frame(100);
    EXPECT_EQ(-1, w->GetSoundHandle());
}

// ---- tooltips

class TooltipTest : public AnimationTest
{
};

// The pane appears once the mouse has rested for 500 ms: at 400 there is none, at 550 there is. It
// is still up 2900 ms later and gone after 3100. While shown it is the station's first child, in
// front of the other windows.
TEST_F(TooltipTest, ShownAfterHalfASecondAndHiddenThreeSecondsLater)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 100, 50, 50), WS_VISIBLE);
    w->SetTip("hello");
    host.mouseX = 120;
    host.mouseY = 120;
    // The move makes the station see the mouse enter the window, which starts the timer at 500.
    Mouse(AM_MOUSE_MOVE, 120, 120);
    EXPECT_EQ(500, w->GetTooltipTimer());
    Frame(400);
    EXPECT_EQ(nullptr, w->GetTooltipWindow());
    Frame(150);
    ASSERT_NE(nullptr, w->GetTooltipWindow());
    EXPECT_EQ(w, station.GetTooltipOwner());
    EXPECT_EQ(w->GetTooltipWindow(), station.GetFirstChild());
    Frame(2900);
    EXPECT_NE(nullptr, w->GetTooltipWindow());
    Frame(200);
    EXPECT_EQ(nullptr, w->GetTooltipWindow());
    EXPECT_EQ(nullptr, station.GetTooltipOwner());
    EXPECT_EQ(parent, station.GetFirstChild());
}

TEST_F(TooltipTest, ThePaneStaysOnTheVirtualScreen)
{
    // As large as the screen, so that the window's own rectangle does not limit where the pane may
    // go.
    Wnd* parent = Make(nullptr, WndRect(0, 0, 1024, 768), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(0, 0, 1024, 768), WS_VISIBLE);
    w->SetTip("a tip");
    // One point near the bottom-right corner, where the pane has to be pushed back, one near the
    // top-left, and one in the middle.
    struct Case
    {
        float mx, my;
    } cases[] = {{1020, 760}, {2, 2}, {500, 300}};
    for (const Case& c : cases)
    {
        host.mouseX = c.mx;
        host.mouseY = c.my;
        Wnd* pane = w->CreateTooltipWindow();
        WndRect r = pane->GetRect();
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, 1024);
        EXPECT_LE(r.y + r.height, 768);
        EXPECT_EQ(0xF00u, pane->GetStyle());
        EXPECT_EQ("PaneTooltip", std::string(pane->GetPaneName().c_str()));
        // Made directly and not shown by the station, so the test owns the pane.
        delete pane;
    }
}

TEST_F(TooltipTest, MovingToAnotherTippedWindowHidesTheFirstPaneBeforeTheSecondTimes)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* first = Make(parent, WndRect(100, 100, 50, 50), WS_VISIBLE);
    // It touches the first window: x 100 to 150 is the first, 150 to 200 the second. The move from
    // 120 to 170 therefore goes straight from one to the other.
    Wnd* second = Make(parent, WndRect(150, 100, 50, 50), WS_VISIBLE);
    first->SetTip("first");
    second->SetTip("second");
    Mouse(AM_MOUSE_MOVE, 120, 120);
    Frame(600);
    ASSERT_NE(nullptr, first->GetTooltipWindow());
    ASSERT_EQ(first, station.GetTooltipOwner());
    Mouse(AM_MOUSE_MOVE, 170, 120);
    // One short frame is enough to take the first pane down, while the second window is still
    // timing. At no moment are two panes up.
    Frame(100);
    EXPECT_EQ(nullptr, first->GetTooltipWindow());
    EXPECT_NE(first, station.GetTooltipOwner());
    EXPECT_EQ(nullptr, second->GetTooltipWindow());
    EXPECT_EQ(parent, station.GetFirstChild()) << "no pane is shown";
    EXPECT_GT(second->GetTooltipTimer(), 0);
    // 100 and 450 ms make 550 since the mouse entered the second window, past the 500 it waits.
    Frame(450);
    ASSERT_NE(nullptr, second->GetTooltipWindow());
    EXPECT_EQ(second, station.GetTooltipOwner());
    EXPECT_EQ(second->GetTooltipWindow(), station.GetFirstChild());
}

TEST_F(TooltipTest, AClickHidesItUntilTheMouseEntersAgain)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 100, 50, 50), WS_VISIBLE);
    w->SetTip("hello");
    Mouse(AM_MOUSE_MOVE, 120, 120);
    Frame(600);
    ASSERT_NE(nullptr, w->GetTooltipWindow());
    // The click takes the pane down at once and sets the timer to -1, which means not timing.
    // Resting on the window for another second therefore brings nothing back.
    Mouse(AM_LBUTTON, 120, 120, 1);
    EXPECT_EQ(nullptr, w->GetTooltipWindow());
    EXPECT_EQ(-1, w->GetTooltipTimer());
    Frame(1000);
    EXPECT_EQ(nullptr, w->GetTooltipWindow());
    // Moves off the window and on again, because only entering starts the timer anew.
    Mouse(AM_MOUSE_MOVE, 10, 10);
    Mouse(AM_MOUSE_MOVE, 120, 120);
    Frame(600);
    EXPECT_NE(nullptr, w->GetTooltipWindow());
}

TEST_F(TooltipTest, APaneMadeBeforeItWasShownDiesWithItsWindow)
{
    Wnd* parent = Make(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
    Wnd* w = Make(parent, WndRect(100, 100, 50, 50), WS_VISIBLE);
    w->SetTip("hello");
    Mouse(AM_MOUSE_MOVE, 120, 120);
    clock.Advance(600);
    station.Render();  // the pane is made and message 44 posted
    ASSERT_NE(nullptr, w->GetTooltipWindow());
    delete w;          // before message 44: the leak checker sees the pane
    // Message 44 is delivered although its window no longer exists, and it must neither show a
    // pane nor set an owner.
    host.Pump();
    EXPECT_EQ(nullptr, station.GetTooltipOwner());
    EXPECT_EQ(parent, station.GetFirstChild());
}

// Both a tip and a parent are needed for the timer to start. The first window is linked but has no
// tip, the second has a tip but is linked nowhere, and both stay at -1.
TEST_F(TooltipTest, WindowsWithoutATipOrAParentNeverTime)
{
    Wnd* w = Make(nullptr, WndRect(0, 0, 50, 50), WS_VISIBLE);
    w->OnMouseEnter();
    EXPECT_EQ(-1, w->GetTooltipTimer());
    Wnd* loose = new Wnd;
    loose->SetTip("x");
    loose->OnMouseEnter();
    EXPECT_EQ(-1, loose->GetTooltipTimer());
    delete loose;
}

}  // namespace
