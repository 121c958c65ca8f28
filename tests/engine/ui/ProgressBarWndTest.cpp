// Progress bars: steps, bounds, the bar rectangle by orientation, texture
// coordinates, the progress text and the layout attributes.
#include "LayoutTestSupport.h"

#include "support/TestSupport.h"
#include "ui/ProgressBarWnd.h"
#include "ui/uiSerialization.h"

#include <memory>

using namespace layouttest;

namespace {

// Drives a progress bar through its setters and checks what it derives from them: filled steps,
// bar length and rectangle, texture coordinates and text. Most tests start from MakeBar, while the
// texture tests build an 80 x 10 bar with no edges set. What is painted or sent to the device is
// read back from the fixture's recording host, so a test clears the logs just before the call
// whose output it reads. Texture references are counted there too and must drop to zero once the
// bar is destroyed. The last test loads bars from a layout and writes them back.
class ProgressBarWndTest : public LayoutFixture
{
protected:
    // A bar whose client area is (10, 5, 200, 20): edges 10, 5, 10, 5 in a
    // 220 x 30 window whose pane has no frame.
    std::unique_ptr<ProgressBarWnd> MakeBar()
    {
        // The range stays at its initial 0 to 0, so a test has to set a maximum before it can
        // expect any fill.
        std::unique_ptr<ProgressBarWnd> bar(new ProgressBarWnd);
        bar->Create("", 0, WndRect(0, 0, 220, 30), 0);
        bar->SetClientEdges(10, 5, 10, 5);
        return bar;
    }
    static void ExpectRect(const WndRect& expected, const WndRect& r)
    {
        EXPECT_FLOAT_EQ(expected.x, r.x);
        EXPECT_FLOAT_EQ(expected.y, r.y);
        EXPECT_FLOAT_EQ(expected.width, r.width);
        EXPECT_FLOAT_EQ(expected.height, r.height);
    }
};

TEST_F(ProgressBarWndTest, FilledStepsRoundHalvesToEvenAndShowAnyFill)
{
    std::unique_ptr<ProgressBarWnd> bar = MakeBar();
    bar->SetMax(100);
    bar->SetNumOfSteps(10);
    // The unrounded count is value * 10 / 100. 15 gives 1.5 and 25 gives 2.5, which both go to 2,
    // while 35 gives 3.5 and goes to 4. 3 gives 0.3, which is lifted to one step instead of
    // rounding to none, but 0.005 gives 0.0005 and still counts as empty.
    struct Row
    {
        float value;
        int steps;
    } rows[] = {{0, 0}, {0.005f, 0}, {3, 1}, {14, 1}, {15, 2}, {25, 2}, {35, 4}, {96, 10}, {100, 10}};
    for (const Row& row : rows)
    {
        bar->SetPos(row.value);
        EXPECT_EQ(row.steps, bar->GetFilledSteps()) << row.value;
    }
    bar->SetPos(15);
    // Ten steps share the 200 units of client width, 20 each. The value 15 fills two of them, so
    // the bar is 40 long and not the 30 of the plain fraction.
    EXPECT_FLOAT_EQ(20.0f, bar->GetStepLength());
    EXPECT_FLOAT_EQ(40.0f, bar->GetBarLength());
}

TEST_F(ProgressBarWndTest, TheBoundsHoldTheValue)
{
    std::unique_ptr<ProgressBarWnd> bar = MakeBar();
    bar->SetMax(100);
    bar->SetPos(150);
    EXPECT_FLOAT_EQ(100.0f, bar->GetPos());
    // Lowering the maximum pulls the stored value down from 100 to 50 without another SetPos.
    bar->SetMax(50);
    EXPECT_FLOAT_EQ(50.0f, bar->GetPos());
    bar->SetMin(60);
    EXPECT_FLOAT_EQ(50.0f, bar->GetPos());  // raised to 60, then lowered to the maximum
    bar->SetNumOfSteps(-2);
    EXPECT_EQ(1, bar->GetNumOfSteps());
}

TEST_F(ProgressBarWndTest, TheBarRectangleByOrientation)
{
    std::unique_ptr<ProgressBarWnd> bar = MakeBar();
    bar->SetMax(100);
    bar->SetPos(25);
    // A quarter of the 200 x 20 client area is 50 units along x or 5 along y. Orientations 3 and 1
    // anchor the bar at the far edge, so x is 10 + 200 - 50 = 160 and y is 5 + 20 - 5 = 20.
    struct Row
    {
        int orientation;
        WndRect rect;
    } rows[] = {
        {2, WndRect(10, 5, 50, 20)},
        {3, WndRect(160, 5, 50, 20)},
        {0, WndRect(10, 5, 200, 5)},
        {1, WndRect(10, 20, 200, 5)},
        {9, WndRect(10, 5, 200, 5)},  // vertical, not reversed
    };
    for (const Row& row : rows)
    {
        bar->SetOrientation(row.orientation);
        ExpectRect(row.rect, bar->GetBarRect());
    }
}

TEST_F(ProgressBarWndTest, EqualBoundsDrawAnEmptyBarAndZeroText)
{
    std::unique_ptr<ProgressBarWnd> bar = MakeBar();
    bar->SetTextStyle(1);
    // With both bounds at 0 the fraction would be 0 / 0, so steps and length must come out as 0
    // and not as NaN.
    EXPECT_EQ(0, bar->GetFilledSteps());
    EXPECT_FLOAT_EQ(0.0f, bar->GetBarLength());
    EXPECT_STREQ("0/0", bar->GetProgressText().c_str());
    bar->SetMax(100);
    bar->SetPos(37.4f);
    EXPECT_STREQ("37/100", bar->GetProgressText().c_str());
    bar->SetTextStyle(2);
    bar->SetPos(37.5f);
    EXPECT_STREQ("37.500/100.000", bar->GetProgressText().c_str());
    // A style with no format of its own gives empty text, although the value is still 37.5.
    bar->SetTextStyle(5);
    EXPECT_STREQ("", bar->GetProgressText().c_str());
}

TEST_F(ProgressBarWndTest, TextureCoordinatesByStyle)
{
    // Tiling divides by this width of 32.
    host.render.SetTextureFileSize("bar.tga", 32, 8);
    std::unique_ptr<ProgressBarWnd> bar(new ProgressBarWnd);
    bar->Create("", 0, WndRect(0, 0, 80, 10), 0);
    bar->SetMax(100);
    bar->SetPos(100);
    // Drops the calls made while the bar was set up, so that the count of two below covers the
    // load alone.
    ClearLogs();
    bar->LoadBarTexture("bar.tga");
    int id = bar->GetBarTexture();
    ASSERT_GE(id, 0);
    EXPECT_EQ(1, host.render.GetTextureRefs(id));
    // Both texture-coordinate options repeat, so that a tiled bar repeats.
    std::vector<RecordedCall> options = Calls({"SetTextureState"});
    ASSERT_EQ(2u, options.size());
    EXPECT_EQ(id, options[0].Int(0));
    EXPECT_EQ(3, options[0].Int(1));
    EXPECT_DOUBLE_EQ(1.0, options[0].Float(2));
    EXPECT_EQ(4, options[1].Int(1));
    EXPECT_DOUBLE_EQ(1.0, options[1].Float(2));
    // A reversed bar keeps its far end at 1 and counts back: tiling starts at 1 - 2.5 = -1.5, a
    // quarter crop at 1 - 0.25 = 0.75. With several steps the filled steps decide, not the raw
    // value, so cropping at 60 ends at 2 / 4 = 0.5.
    struct Row
    {
        int textureStyle;
        int orientation;
        int steps;
        float pos;
        float u0, v0, u1, v1;
    } rows[] = {
        {2, 2, 1, 100, 0, 0, 2.5f, 1},  // tiled: 80 / 32
        {2, 3, 1, 100, -1.5f, 0, 1, 1},
        {1, 2, 1, 25, 0, 0, 0.25f, 1},  // cropped to the fill
        {1, 3, 1, 25, 0.75f, 0, 1, 1},
        {1, 2, 4, 60, 0, 0, 0.5f, 1},   // 2.4 steps show 2 of 4
        {2, 2, 4, 60, 0, 0, 2, 1},      // each step one texture
        {0, 2, 1, 25, 0, 0, 1, 1},      // stretched
        {1, 0, 1, 25, 0, 0, 1, 0.25f},  // along v for a vertical bar
    };
    for (const Row& row : rows)
    {
        bar->SetTextureStyle(row.textureStyle);
        bar->SetOrientation(row.orientation);
        bar->SetNumOfSteps(row.steps);
        bar->SetPos(row.pos);
        float u0, v0, u1, v1;
        bar->ComputeTexCoords(u0, v0, u1, v1);
        EXPECT_FLOAT_EQ(row.u0, u0) << row.textureStyle << " " << row.orientation;
        EXPECT_FLOAT_EQ(row.v0, v0) << row.textureStyle << " " << row.orientation;
        EXPECT_FLOAT_EQ(row.u1, u1) << row.textureStyle << " " << row.orientation;
        EXPECT_FLOAT_EQ(row.v1, v1) << row.textureStyle << " " << row.orientation;
    }
    // Drawn: the tiled bar runs u to 2.5 over its 80 units.
    bar->SetTextureStyle(2);
    bar->SetOrientation(2);
    bar->SetNumOfSteps(1);
    bar->SetPos(100);
    ClearLogs();
    bar->Draw(ContextOf(bar.get()));
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_FALSE(quads.empty());
    // The pane is not switched off here, so other quads may precede the bar's and only the last is
    // compared. Its colour differs from the 0xff202020 that fills an untextured bar.
    EXPECT_EQ(uitest::Quad({"bar.tga", 0, 0, 80, 10, 0, 0, 2.5f, 1, 0xff101010u}), quads.back());
    bar.reset();
    EXPECT_EQ(0, host.render.GetTextureRefs(id));
}

TEST_F(ProgressBarWndTest, SettingTheTextureAlreadyHeldKeepsItsOneReference)
{
    std::unique_ptr<ProgressBarWnd> bar(new ProgressBarWnd);
    bar->Create("", 0, WndRect(0, 0, 80, 10), 0);
    bar->LoadBarTexture("bar.tga");
    int id = bar->GetBarTexture();
    ASSERT_GE(id, 0);
    // The load already took the one reference. Setting the same id must neither add a second,
    // which would outlast the bar, nor release the only one while the bar still uses it.
    bar->SetBarTexture(id);
    EXPECT_EQ(id, bar->GetBarTexture());
    EXPECT_EQ(1, host.render.GetTextureRefs(id));
    bar.reset();
    EXPECT_EQ(0, host.render.GetTextureRefs(id));
}

TEST_F(ProgressBarWndTest, AnUntexturedBarIsFilledWithItsColourAndTheCaptionIsReplaced)
{
    std::unique_ptr<ProgressBarWnd> bar = MakeBar();
    EXPECT_EQ(0xff202020u, bar->GetBarColor());  // palette entry 1 when made
    bar->SetMax(100);
    bar->SetPos(50);
    bar->SetText("caption");
    // Without the pane the fill is the only quad, so the whole list can be compared.
    bar->SetStyle(bar->GetStyle() | WS_NO_PANE);
    ClearLogs();
    // Drawing is what puts the progress text in place of the caption. The initial text style gives
    // an empty string, so the caption is gone afterwards.
    bar->Draw(ContextOf(bar.get()));
    EXPECT_STREQ("", bar->GetText().c_str());
    EXPECT_EQ((std::vector<uitest::Quad>{{"", 10, 5, 100, 20, 0, 0, 1, 1, 0xff202020u}}), Drawn());
    bar->SetTextStyle(1);
    bar->Draw(ContextOf(bar.get()));
    EXPECT_STREQ("50/100", bar->GetText().c_str());
}

TEST_F(ProgressBarWndTest, LayoutAttributes)
{
    // Has to exist before the dialog is loaded, because the warnings checked below are logged
    // during the load.
    test::KernelLog log;
    std::unique_ptr<Wnd> dialog(LoadDialog(CStr(LayoutPath("progress.xml").c_str())));
    ASSERT_TRUE(dialog);
    // The casts are unchecked, so they rely on the layout giving these names to progress bars. The
    // dialog keeps ownership of the children.
    ProgressBarWnd* zero = static_cast<ProgressBarWnd*>(dialog->FindChild(CStr("zeroSteps")));
    ProgressBarWnd* negative = static_cast<ProgressBarWnd*>(dialog->FindChild(CStr("negativeSteps")));
    ProgressBarWnd* defaults = static_cast<ProgressBarWnd*>(dialog->FindChild(CStr("defaults")));
    ASSERT_TRUE(zero && negative && defaults);
    EXPECT_EQ(1, zero->GetNumOfSteps());
    EXPECT_EQ(1, negative->GetNumOfSteps());
    EXPECT_EQ(2, zero->GetOrientation());  // 7 is ignored
    EXPECT_EQ(1, negative->GetOrientation());
    EXPECT_EQ(0, zero->GetTextStyle());
    EXPECT_EQ(0, zero->GetTextureStyle());
    EXPECT_TRUE(log.Contains("ProgressBarWnd::ReadFromXmlNode warning - invalid text style 9"));
    EXPECT_TRUE(log.Contains("ProgressBarWnd::ReadFromXmlNode warning - invalid texture style -1"));
    EXPECT_EQ(2, negative->GetTextStyle());
    EXPECT_EQ(1, negative->GetTextureStyle());
    EXPECT_EQ(0xff00aa00u, negative->GetBarColor());
    EXPECT_EQ(0xff202020u, defaults->GetBarColor());  // empty: kept
    EXPECT_EQ(1, host.render.GetTextureRefs(negative->GetBarTexture()));

    // Writing uses the values the bar holds after loading, so the step count comes out as the
    // corrected 1.
    Attributes a = AttributesOf(Write(negative).get());
    EXPECT_EQ("ff00aa00", a["barColor"]);
    EXPECT_EQ("1", a["numOfSteps"]);
    EXPECT_EQ("1", a["orientation"]);
    EXPECT_EQ("bar.tga", a["barTexture"]);
    EXPECT_EQ("2", a["textStyle"]);
    EXPECT_EQ("1", a["textureStyle"]);
    EXPECT_EQ("", AttributesOf(Write(defaults).get())["barTexture"]);
}

}  // namespace
