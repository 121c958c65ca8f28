// Scroll bars: range and offset, the track press, the arrow steps and the
// disabled look, with the theme's "Scroll1" style (bar 16, thumb 12 x 30,
// buttons 18 x 20, space 2).
#include "LayoutTestSupport.h"

#include "ui/ScrollWnd.h"

#include <memory>

using namespace layouttest;
using wndtest::NotifyLog;

namespace {

const unsigned kPalette0 = 0xff101010u;
const unsigned kDisabled = 0xff333333u;

class ScrollWndTest : public LayoutFixture
{
protected:
    // With a null parent the caller owns the bar and must delete it, which the tests do through
    // unique_ptr. The setup is checked with EXPECT because ASSERT needs a void function and this
    // one returns the bar.
    ScrollWnd* MakeBar(Wnd* parent, const WndRect& rect)
    {
        ScrollWnd* bar = new ScrollWnd;
        EXPECT_EQ(1, bar->Setup(rect, true));
        if (parent)
            parent->AddChild(bar);
        return bar;
    }
    // Counts what has already reached the log and does not pump, so a posted message must be
    // delivered by host.Pump() first. The total is never reset here, so a second change reads as
    // 2.
    size_t ValueChanges(const NotifyLog* log) const { return log->Count(WN_VALUE_CHANGED); }
};

TEST_F(ScrollWndTest, SetUpMakesTwoUnsavedArrowButtonsPlacedAtTheEnds)
{
    std::unique_ptr<ScrollWnd> bar(MakeBar(nullptr, WndRect(0, 0, 18, 200)));
    ASSERT_TRUE(bar->GetPrevButton() && bar->GetNextButton());
    EXPECT_EQ(256, bar->GetPrevButton()->GetId());
    EXPECT_EQ(257, bar->GetNextButton()->GetId());
    EXPECT_STREQ("ButtonWnd", bar->GetNextButton()->GetClassName());
    EXPECT_STREQ("prevBtn", bar->GetPrevButton()->GetPaneName().c_str());
    EXPECT_STREQ("nextBtn", bar->GetNextButton()->GetPaneName().c_str());
    WndRect next = bar->GetNextButton()->GetRect();
    EXPECT_FLOAT_EQ(0.0f, next.x);  // (18 - 18) / 2
    // The button ends flush with the bar: 200 - 20 = 180, and 100 - 20 = 80 once the bar is
    // shortened below.
    EXPECT_FLOAT_EQ(180.0f, next.y);
    EXPECT_FLOAT_EQ(20.0f, next.height);
    EXPECT_FALSE(bar->GetSaveFlag());
    EXPECT_FALSE(bar->GetNextButton()->GetSaveFlag());
    EXPECT_EQ(0u, bar->GetNextButton()->GetStyle() & (WS_TAKES_FOCUS | WS_FOCUSABLE));
    // A new height moves the next button.
    bar->SetRect(WndRect(0, 0, 18, 100), true);
    EXPECT_FLOAT_EQ(80.0f, bar->GetNextButton()->GetRect().y);
}

TEST_F(ScrollWndTest, RangeAndOffset)
{
    std::unique_ptr<ScrollWnd> bar(MakeBar(nullptr, WndRect(0, 0, 18, 100)));
    bar->SetContentSize(0, 100);  // the content is the view
    EXPECT_FLOAT_EQ(0.0f, bar->GetRange());
    EXPECT_FLOAT_EQ(0.0f, bar->GetPosition());
    EXPECT_FLOAT_EQ(0.0f, bar->GetOffset());
    EXPECT_FLOAT_EQ(30.0f, bar->GetThumbLength());
    bar->SetContentSize(0, 300);
    // The range is the content less the view, 300 - 100 = 200, and the position is the offset over
    // that range: 50 / 200 = 0.25. An offset of 900 is past the end and stops at 1.
    EXPECT_FLOAT_EQ(200.0f, bar->GetRange());
    bar->SetOffset(50);
    EXPECT_FLOAT_EQ(0.25f, bar->GetPosition());
    EXPECT_FLOAT_EQ(50.0f, bar->GetOffset());
    bar->SetOffset(900);
    EXPECT_FLOAT_EQ(1.0f, bar->GetPosition());
    // A range of about 0.0005 is above zero but too small to divide by: 0.0004 / 0.0005 would put
    // the bar at 0.8, yet the position must stay 0.
    bar->SetContentSize(0, 100.0005f);
    ASSERT_GT(bar->GetRange(), 0.0f);
    bar->SetOffset(0.0004f);
    EXPECT_FLOAT_EQ(0.0f, bar->GetPosition());
}

TEST_F(ScrollWndTest, APressOnTheTrackPutsTheThumbsLastPixelUnderTheCursor)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    ScrollWnd* bar = MakeBar(parent, WndRect(0, 0, 18, 200));
    bar->SetContentSize(0, 1000);
    // Track y 20, height 160; the thumb (30 long) starts at 20.
    WndRect track = bar->GetTrackRect();
    EXPECT_FLOAT_EQ(1.0f, track.x);
    EXPECT_FLOAT_EQ(20.0f, track.y);
    EXPECT_FLOAT_EQ(160.0f, track.height);
    bar->OnLButton(1, WndPoint(9, 150));
    EXPECT_EQ(bar, station.GetCapture());
    // The grab offset is clamped to 29: (150 - 20 - 29) / (160 - 30).
    EXPECT_FLOAT_EQ(101.0f / 130.0f, bar->GetPosition());
    WndRect thumb = bar->GetThumbRect();
    // At 101 / 130 the thumb starts at 20 + 101 = 121, so its last pixel is 121 + 29 = 150, the
    // pressed point.
    EXPECT_NEAR(150.0f, thumb.y + 29.0f, 1e-3);
    host.Pump();
    EXPECT_EQ(1u, ValueChanges(parent));
    // Dragging moves by the point, keeping the grab.
    bar->OnMouseMove(WndPoint(9, 100), WndPoint(0, -50));
    EXPECT_FLOAT_EQ(51.0f / 130.0f, bar->GetPosition());
    bar->OnLButton(0, WndPoint(9, 100));
    EXPECT_EQ(nullptr, station.GetCapture());
    // With the capture gone this move must be ignored; during a drag it would have moved the bar
    // up by 70.
    bar->OnMouseMove(WndPoint(9, 30), WndPoint(0, -70));
    EXPECT_FLOAT_EQ(51.0f / 130.0f, bar->GetPosition());
}

TEST_F(ScrollWndTest, ANextClickStepsByOneViewAndNotifiesOnce)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    ScrollWnd* bar = MakeBar(parent, WndRect(0, 0, 18, 100));
    bar->SetContentSize(0, 600);  // a step of 100 / 500 = 0.2
    bar->SetOffset(475);
    ASSERT_FLOAT_EQ(0.95f, bar->GetPosition());
    // A click of the next button (80..100) through the station.
    Mouse(10, 5, 90, 1);
    Mouse(10, 5, 90, 0);
    host.Pump();
    EXPECT_FLOAT_EQ(1.0f, bar->GetPosition());
    EXPECT_EQ(1u, ValueChanges(parent));
    // At the end a next click changes nothing and sends nothing.
    bar->OnNotify(bar->GetNextButton(), 257, WN_CLICK, AIParam());
    host.Pump();
    EXPECT_EQ(1u, ValueChanges(parent));
    bar->OnNotify(bar->GetPrevButton(), 256, WN_CLICK, AIParam());
    // The previous button takes one step back from the end, 1 - 0.2 = 0.8. The count below is read
    // without a pump, so the notification has to arrive during the call.
    EXPECT_FLOAT_EQ(0.8f, bar->GetPosition());
    EXPECT_EQ(2u, ValueChanges(parent));
}

TEST_F(ScrollWndTest, WithNothingToScrollAnArrowChangesNothing)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    ScrollWnd* bar = MakeBar(parent, WndRect(0, 0, 18, 100));
    // A step is the view over the range, so the first content would divide 100 by 0 and the second
    // by about 0.0005. Both must count as nothing to scroll.
    for (float content : {100.0f, 100.0005f})
    {
        bar->SetContentSize(0, content);
        bar->OnNotify(bar->GetNextButton(), 257, WN_CLICK, AIParam());
        host.Pump();
        EXPECT_FLOAT_EQ(0.0f, bar->GetPosition()) << content;
        EXPECT_EQ(0u, ValueChanges(parent)) << content;
    }
}

TEST_F(ScrollWndTest, ADisabledBarShowsNoThumb)
{
    std::unique_ptr<ScrollWnd> bar(MakeBar(nullptr, WndRect(0, 0, 18, 200)));
    bar->SetContentSize(0, 1000);
    ClearLogs();
    bar->Draw(ContextOf(bar.get()));
    std::vector<uitest::Quad> quads = Drawn();
    // The bar pane over the track grown by the space, then the thumb.
    ASSERT_EQ(2u, quads.size());
    // The pane reaches 2 past the track at both ends: y 20 - 2 = 18 and height 160 + 4 = 164. The
    // 12 wide thumb sits at (18 - 12) / 2 = 3.
    EXPECT_EQ(uitest::Quad({"plain.tga", 1, 18, 16, 164, 0, 0, 1, 1, kPalette0}), quads[0]);
    EXPECT_EQ(uitest::Quad({"thumb.tga", 3, 20, 12, 30, 0, 0, 1, 1, kPalette0}), quads[1]);
    bar->Enable(false);
    EXPECT_NE(0u, bar->GetNextButton()->GetStyle() & WS_DISABLED);
    ClearLogs();
    bar->Draw(ContextOf(bar.get()));
    quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ("plain.tga", quads[0].texture);
    EXPECT_EQ(kDisabled, quads[0].colour);
}

TEST_F(ScrollWndTest, AThumbLongerThanTheTrackIsNotDrawn)
{
    std::unique_ptr<ScrollWnd> bar(MakeBar(nullptr, WndRect(0, 0, 18, 60)));  // track 20
    // The range is 1000 - 60 = 940, so the thumb is missing because its 30 do not fit in 60 - 2 x
    // 20 = 20, and not for want of something to scroll.
    bar->SetContentSize(0, 1000);
    ClearLogs();
    bar->Draw(ContextOf(bar.get()));
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ("plain.tga", Drawn()[0].texture);
}

}  // namespace
