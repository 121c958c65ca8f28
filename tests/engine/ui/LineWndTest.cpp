// Line windows: the theme's thickness ("line3" frame barTexWidth 3), the
// direction, the pane flags and the layout attributes.
#include "LayoutTestSupport.h"

#include "ui/LineWnd.h"
#include "ui/uiSerialization.h"

#include <memory>

using namespace layouttest;

namespace {

// Palette entry 0 of the test theme, the colour expected of an enabled line.
const unsigned kPalette0 = 0xff101010u;

class LineWndTest : public LayoutFixture
{
protected:
    static void ExpectSize(float w, float h, const Wnd* line)
    {
        EXPECT_FLOAT_EQ(w, line->GetRect().width);
        EXPECT_FLOAT_EQ(h, line->GetRect().height);
    }
};

TEST_F(LineWndTest, ALaidOutLineTakesTheThemesThicknessWhenDrawn)
{
    std::unique_ptr<Wnd> dialog(LoadDialog(CStr(LayoutPath("lines.xml").c_str())));
    ASSERT_TRUE(dialog);
    LineWnd* across = static_cast<LineWnd*>(dialog->FindChild(CStr("across")));
    ASSERT_TRUE(across && across->IsKindOf(LineWnd::GetStaticClass()));
    ExpectSize(200, 9, across);  // as written, until drawn
    EXPECT_FLOAT_EQ(10.0f, across->GetRect().x);
    ClearLogs();
    // Drawing changes the window's own rectangle: the height 9 from the layout becomes 3, while
    // the length 200 stays.
    across->Draw(ContextOf(across));
    ExpectSize(200, 3, across);
    // Pane flags 1 draw the background of the out state.
    EXPECT_EQ((std::vector<uitest::Quad>{{"plain.tga", 0, 0, 200, 3, 0, 0, 1, 1, kPalette0}}), Drawn());

    LineWnd* down = static_cast<LineWnd*>(dialog->FindChild(CStr("down")));
    ASSERT_TRUE(down);
    EXPECT_TRUE(down->IsVertical());
    ExpectSize(9, 150, down);  // read without swapping
    EXPECT_EQ(1, down->GetPaneFlags());
    ClearLogs();
    // For a vertical line the thickness is the width, so 9 becomes 3 here and the height 150
    // stays.
    down->Draw(ContextOf(down));
    ExpectSize(3, 150, down);
    // A vertical line draws the pane's down state.
    EXPECT_EQ((std::vector<uitest::Quad>{{"grey.tga", 0, 0, 3, 150, 0, 0, 1, 1, kPalette0}}), Drawn());
}

TEST_F(LineWndTest, SetDirectionSwapsOnlyForAnotherValue)
{
    std::unique_ptr<LineWnd> line(new LineWnd);
    // A line made in code gets the thickness at once, without a draw: 40 becomes 3.
    EXPECT_EQ(1, line->CreateLine(WndRect(0, 0, 200, 40), 0, 0));
    ExpectSize(200, 3, line.get());
    EXPECT_EQ(uint32_t(0x300), line->GetStyle());
    line->SetDirection(1);
    ExpectSize(3, 200, line.get());
    // The same value again must not swap, or the line would fall back to 200 by 3.
    line->SetDirection(1);
    ExpectSize(3, 200, line.get());
    // Any different value swaps, not just 0 and 1: going from 1 to 5 turns 3 by 200 into 200 by 3,
    // and 5 is kept as given.
    line->SetDirection(5);
    ExpectSize(200, 3, line.get());
    EXPECT_EQ(5, line->GetDirection());
}

TEST_F(LineWndTest, PaneFlagsStayOneAndTheDirectionIsWritten)
{
    std::unique_ptr<LineWnd> line(new LineWnd);
    // The id 77 is dropped, and the thickness 3 replaces the height 8.
    line->Create("ignored", 0, WndRect(1, 2, 50, 8), 77);
    EXPECT_EQ(0, line->GetId());
    // Asks for 6 to show that the setter leaves the flags at 1.
    line->SetPaneFlags(6);
    EXPECT_EQ(1, line->GetPaneFlags());
    line->SetDirection(1);
    Attributes a = AttributesOf(Write(line.get()).get());
    EXPECT_EQ("1", a["paneFlags"]);
    EXPECT_EQ("1", a["lineDirection"]);
    // The 50 by 3 line was swapped to 3 by 50 by the direction change; its position 1, 2 did not
    // move.
    EXPECT_EQ("1.000 2.000 3.000 50.000", a["org"]);
}

TEST_F(LineWndTest, ADisabledLineIsDrawnInTheDisabledColourAndNoPaneStyleDrawsNothing)
{
    std::unique_ptr<LineWnd> line(new LineWnd);
    line->CreateLine(WndRect(0, 0, 100, 3), 0, 0);
    line->Enable(false);
    ClearLogs();
    line->Draw(ContextOf(line.get()));
    // An assertion that stops the test, because the next line reads the first quad.
    ASSERT_EQ(1u, Drawn().size());
    EXPECT_EQ(0xff333333u, Drawn()[0].colour);
    // Adds the bit to the present style, so the line stays disabled and only the missing pane
    // explains the empty result.
    line->SetStyle(line->GetStyle() | WS_NO_PANE);
    ClearLogs();
    line->Draw(ContextOf(line.get()));
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace
