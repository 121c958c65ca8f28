// Sliders: range, value reports, dragging and the four textures, with the
// schema's slider height 20 and notch ratio 0.5.
#include "LayoutTestSupport.h"

#include "ui/SliderWnd.h"

#include <memory>

using namespace layouttest;
using wndtest::NotifyLog;

namespace {

const unsigned kPalette0 = 0xff101010u;

class SliderWndTest : public LayoutFixture
{
protected:
    // Notifications may still be queued, so the pump runs first. The count is a running total,
    // which is why the drag test compares it with an earlier one.
    size_t ValueChanges(const NotifyLog* log)
    {
        host.Pump();
        return log->Count(WN_VALUE_CHANGED);
    }
};

TEST_F(SliderWndTest, CreatingWithAParentReportsOnceAndSetsTheDefaults)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    SliderWnd* slider = new SliderWnd;
    parent->AddChild(slider);
    // The slider is attached before it is created, so the parent is already there to hear the
    // report from creation.
    EXPECT_EQ(1, slider->CreateSimple(300, 6));
    EXPECT_EQ(1u, ValueChanges(parent));
    EXPECT_EQ(0, slider->GetMin());
    EXPECT_EQ(10, slider->GetMax());
    EXPECT_EQ(0, slider->GetValue());
    EXPECT_FLOAT_EQ(20.0f, slider->GetRect().height);
    // The thumb is the notch ratio times the height: 0.5 x 20 = 10.
    EXPECT_FLOAT_EQ(10.0f, slider->GetThumbWidth());
    EXPECT_EQ(uint32_t(0x43200 | WS_NOTIFY_MOUSE), slider->GetStyle());
    EXPECT_EQ(6, slider->GetId());
}

TEST_F(SliderWndTest, SetRangeKeepsTheMaximumAtTheMinimum)
{
    std::unique_ptr<SliderWnd> slider(new SliderWnd);
    slider->CreateSimple(300, 0);
    slider->SetValue(8);
    // A maximum below the minimum is raised to it, giving 5..5, and the value 8 is pulled down
    // into the new range.
    slider->SetRange(5, 2);
    EXPECT_EQ(5, slider->GetMin());
    EXPECT_EQ(5, slider->GetMax());
    EXPECT_EQ(5, slider->GetValue());
    slider->SetRange(0, 100);
    slider->SetValue(250);
    EXPECT_EQ(100, slider->GetValue());
    slider->SetValue(-3);
    EXPECT_EQ(0, slider->GetValue());
}

TEST_F(SliderWndTest, APressAtTheLeftEndGivesTheMinimumAndEveryMoveReports)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 400, 400), WS_VISIBLE);
    SliderWnd* slider = new SliderWnd;
    slider->CreateSimple(210, 0);  // thumb 10: a span of 200
    parent->AddChild(slider);
    slider->SetRange(20, 30);
    slider->SetValue(27);
    // The setup may already have reported, so the press and the moves are counted from this
    // baseline.
    size_t before = ValueChanges(parent);
    slider->OnLButton(1, WndPoint(0, 10));
    // The thumb's middle follows the cursor, so x 0 gives (0 - 5) / 200, which is below zero, and
    // the value is held at the minimum of 20.
    EXPECT_EQ(20, slider->GetValue());
    EXPECT_EQ(before + 1, ValueChanges(parent));
    // (105 - 5) / 200 = 0.5 of 10.
    slider->OnMouseMove(WndPoint(105, 10), WndPoint(105, 0));
    EXPECT_EQ(25, slider->GetValue());
    EXPECT_EQ(before + 2, ValueChanges(parent));
    slider->OnMouseMove(WndPoint(106, 10), WndPoint(1, 0));  // the same value
    EXPECT_EQ(25, slider->GetValue());
    // (106 - 5) / 200 x 10 = 5.05 comes to 5 again, and the move is reported although the value is
    // the same.
    EXPECT_EQ(before + 3, ValueChanges(parent));
    // The release ends the drag where it was.
    slider->OnLButton(0, WndPoint(400, 10));
    // The release point is not used: x 400 lies past the right end and would have given 30.
    EXPECT_EQ(25, slider->GetValue());
    EXPECT_EQ(nullptr, station.GetCapture());
    // Released: moves change nothing and report nothing.
    size_t released = ValueChanges(parent);
    // During a drag x 5 would give the minimum, 20, so a value still at 25 proves that the move
    // was ignored.
    slider->OnMouseMove(WndPoint(5, 10), WndPoint(-395, 0));
    EXPECT_EQ(25, slider->GetValue());
    EXPECT_EQ(released, ValueChanges(parent));
}

TEST_F(SliderWndTest, TheBarIsDrawnFromTheFourTextures)
{
    std::unique_ptr<SliderWnd> slider(new SliderWnd);
    slider->CreateSimple(300, 0);
    slider->SetValue(5);
    ClearLogs();
    slider->Draw(ContextOf(slider.get()));
    // The ends are the left texture's width (64) wide; the body repeats
    // once per height; the thumb is half the way along 300 - 10.
    std::vector<uitest::Quad> expected = {
        {"slider_left.tga", 0, 0, 64, 20, 0, 0, 1, 1, kPalette0},
        {"slider_right.tga", 236, 0, 64, 20, 0, 0, 1, 1, kPalette0},
        {"slider_body.tga", 64, 0, 172, 20, 0, 0, 172.0f / 20.0f, 1, kPalette0},
        {"slider_thumb.tga", 145, 0, 10, 20, 0, 0, 1, 1, kPalette0},
    };
    // The comparison covers the order as well: the thumb comes last and so is drawn over the body.
    EXPECT_EQ(expected, Drawn());
}

TEST_F(SliderWndTest, AnEmptyRangeDrawsTheThumbAtTheLeftEnd)
{
    std::unique_ptr<SliderWnd> slider(new SliderWnd);
    slider->CreateSimple(300, 0);
    // With minimum and maximum equal, the thumb's share of the way would be 0 / 0; it is taken as
    // 0, which puts the thumb at x 0.
    slider->SetRange(4, 4);
    slider->Enable(false);
    ClearLogs();
    slider->Draw(ContextOf(slider.get()));
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_EQ(4u, quads.size());
    EXPECT_EQ(uitest::Quad({"slider_thumb.tga", 0, 0, 10, 20, 0, 0, 1, 1, 0xff333333u}), quads[3]);
}

}  // namespace
