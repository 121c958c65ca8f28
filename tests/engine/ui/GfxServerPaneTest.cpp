// Pane drawing: the quads of backgrounds, bars and corners, written from the
// drawing rules by hand for the panes of theme_panes.xml.
#include "UiTestSupport.h"

using uitest::Quad;
using uitest::ServerTest;

namespace {

// Each test draws one pane of the test theme and compares the recorded quads, in order, with a
// list worked out by hand. The flags choose the parts: 1 the background, 2 the bars, 4 the
// corners. They are drawn in that order, bars as left, right, top, bottom and corners as top-left,
// bottom-right, bottom-left, top-right. Draw() is the usual way in: it clears the logs, draws on
// the full screen and checks that the device state was restored. Tests that need another window or
// theme call DrawPane() or create the server again themselves.
class PaneDrawing : public ServerTest
{
protected:
    // This is SetUp() and not a constructor because ASSERT macros return from the function, which
    // a constructor does not allow. A fatal failure here also keeps the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(CreateWith("schema_empty.xml", "theme_panes.xml"), 1);
        ClearLogs();
    }
    // The returned quads belong to this call alone, so a test may call it several times. The two
    // checks name the pane when a state was left open or the device recorded an error.
    std::vector<Quad> Draw(const WndRect& rect, unsigned flags, const char* pane, int state)
    {
        ClearLogs();
        m_server.DrawPane(uitest::FullScreen(), rect, C, flags, pane, state);
        EXPECT_TRUE(m_host.render.OpenStacks().empty()) << pane;
        EXPECT_TRUE(m_host.render.Log().Errors().empty()) << pane;
        return Drawn();
    }
};

}  // namespace

// The pane has one corner texture, and the other three corners reuse it with swapped coordinates:
// u for the right side, v for the bottom, both for the bottom-right. Far corners start at 100 - 16
// = 84 and 50 - 16 = 34.
TEST_F(PaneDrawing, ACornerOnlyFrameMirrorsItsCornerIntoAllFour)
{
    const std::vector<Quad> want = {
        {"c_tl.tga", 0, 0, 16, 16, 0, 0, 1, 1, C},   // top-left
        {"c_tl.tga", 84, 34, 16, 16, 1, 1, 0, 0, C}, // bottom-right
        {"c_tl.tga", 0, 34, 16, 16, 0, 1, 1, 0, C},  // bottom-left
        {"c_tl.tga", 84, 0, 16, 16, 1, 0, 0, 1, C},  // top-right
    };
    EXPECT_EQ(Draw(WndRect(0, 0, 100, 50), 4, "CornerPane", 0), want);
    EXPECT_EQ(Draw(WndRect(0, 0, 100, 50), 7, "CornerPane", 0), want) << "no bars, no background";
}

// A bar's length is the side less two corners: 50 - 32 = 18 down and 100 - 32 = 68 across. The
// right bar reuses the left texture with u swapped, and the bottom bar the top texture with v
// swapped.
TEST_F(PaneDrawing, BarsRunBetweenTheCornersAndAMissingBarIsMirrored)
{
    const std::vector<Quad> want = {
        {"bar_l.tga", 0, 16, 4, 18, 0, 0, 1, 1, C},   {"bar_l.tga", 96, 16, 4, 18, 1, 0, 0, 1, C},
        {"bar_t.tga", 16, 0, 68, 4, 0, 0, 1, 1, C},   {"bar_t.tga", 16, 46, 68, 4, 0, 1, 1, 0, C},
        {"c_tl.tga", 0, 0, 16, 16, 0, 0, 1, 1, C},    {"c_tl.tga", 84, 34, 16, 16, 1, 1, 0, 0, C},
        {"c_tl.tga", 0, 34, 16, 16, 0, 1, 1, 0, C},   {"c_tl.tga", 84, 0, 16, 16, 1, 0, 0, 1, C},
    };
    EXPECT_EQ(Draw(WndRect(0, 0, 100, 50), 6, "BarPane", 0), want);
}

// One side no larger than the corner is enough: the width is 16 while the height of 40 would have
// room. Corners are then dropped even though flag 4 is set, and the bars run along the whole
// sides.
TEST_F(PaneDrawing, ARectangleNoLargerThanTheCornerHasFullLengthBarsAndNoCorners)
{
    const std::vector<Quad> want = {
        {"bar_l.tga", 0, 0, 4, 40, 0, 0, 1, 1, C},
        {"bar_l.tga", 12, 0, 4, 40, 1, 0, 0, 1, C},
        {"bar_t.tga", 0, 0, 16, 4, 0, 0, 1, 1, C},
        {"bar_t.tga", 0, 36, 16, 4, 0, 1, 1, 0, C},
    };
    EXPECT_EQ(Draw(WndRect(0, 0, 16, 40), 6, "BarPane", 0), want);
}

// The coordinates count tiles of a 64-pixel texture: 200 / 64 = 3.125 and 100 / 64 = 1.5625.
TEST_F(PaneDrawing, RepeatingBackgroundTilesAtTheTexturesSize)
{
    EXPECT_EQ(Draw(WndRect(0, 0, 200, 100), 1, "TiledPane", 0),
              (std::vector<Quad>{{"tile.tga", 0, 0, 200, 100, 0, 0, 3.125f, 1.5625f, C}}));
}

// The screen size changes after the theme was loaded, so the tile size must be worked out when
// drawing. 200 / 32 gives 6.25 tiles.
TEST_F(PaneDrawing, TileSizeIsTheTexturesPixelsInVirtualUnits)
{
    // Two pixels a unit: the 64-pixel texture is 32 units.
    m_host.render.SetScreenSize(2048, 1536);
    std::vector<Quad> quads = Draw(WndRect(0, 0, 200, 100), 1, "TiledPane", 0);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].u1, 6.25f);
    EXPECT_FLOAT_EQ(quads[0].v1, 3.125f);
}

// The theme's TiledPane has no state 2, so asking for it must give the same quads as state 0, with
// nothing left out.
TEST_F(PaneDrawing, AStateThePaneLacksFallsBackToStateZero)
{
    const std::vector<Quad> want = {
        {"tile.tga", 0, 0, 200, 100, 0, 0, 3.125f, 1.5625f, C},
        {"bar_l.tga", 0, 16, 4, 68, 0, 0, 1, 1, C},
        {"bar_l.tga", 196, 16, 4, 68, 1, 0, 0, 1, C},
        {"bar_t.tga", 16, 0, 168, 4, 0, 0, 1, 1, C},
        {"bar_t.tga", 16, 96, 168, 4, 0, 1, 1, 0, C},
        {"c_tl.tga", 0, 0, 16, 16, 0, 0, 1, 1, C},
        {"c_tl.tga", 184, 84, 16, 16, 1, 1, 0, 0, C},
        {"c_tl.tga", 0, 84, 16, 16, 0, 1, 1, 0, C},
        {"c_tl.tga", 184, 0, 16, 16, 1, 0, 0, 1, C},
    };
    EXPECT_EQ(Draw(WndRect(0, 0, 200, 100), 7, "TiledPane", 2), want);
    EXPECT_EQ(Draw(WndRect(0, 0, 200, 100), 7, "TiledPane", 0), want);
}

// Each side has its own texture, so none is mirrored. Bars repeat along their length only: with
// corners of 10, the side bars are 50 - 20 = 30 units, or 30 / 64 of a tile, and the top and
// bottom bars 80 / 64.
TEST_F(PaneDrawing, AFullFrameUsesEachTextureAndRepeatsItsBars)
{
    const float n = 30.0f / 64, m = 80.0f / 64;
    const std::vector<Quad> want = {
        {"a_l.tga", 0, 10, 4, 30, 0, 0, 1, n, C},    {"a_r.tga", 96, 10, 4, 30, 0, 0, 1, n, C},
        {"a_t.tga", 10, 0, 80, 4, 0, 0, m, 1, C},    {"a_b.tga", 10, 46, 80, 4, 0, 0, m, 1, C},
        {"a_ctl.tga", 0, 0, 10, 10, 0, 0, 1, 1, C},  {"a_cbr.tga", 90, 40, 10, 10, 0, 0, 1, 1, C},
        {"a_cbl.tga", 0, 40, 10, 10, 0, 0, 1, 1, C}, {"a_ctr.tga", 90, 0, 10, 10, 0, 0, 1, 1, C},
    };
    EXPECT_EQ(Draw(WndRect(0, 0, 100, 50), 6, "FullPane", 0), want);
}

// Five quads are the background and four bars.
TEST_F(PaneDrawing, TheDownStateDrawsItsOwnStyles)
{
    std::vector<Quad> quads = Draw(WndRect(0, 0, 200, 100), 3, "FullPane", 1);
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[0], (Quad{"tile.tga", 0, 0, 200, 100, 0, 0, 3.125f, 1.5625f, C}));
    EXPECT_EQ(quads[1], (Quad{"bar_l.tga", 0, 0, 4, 100, 0, 0, 1, 1, C})) << "corners off: the bars run whole";
}

// The bars are 4 thick, so the background loses 4 on each side: 100 - 8 = 92 and 50 - 8 = 42.
// Without flag 2 no bars are drawn and the background fills the whole rectangle, though the pane
// has bars.
TEST_F(PaneDrawing, AnInnerBackgroundStaysInsideTheBarsWhenTheyAreDrawn)
{
    std::vector<Quad> framed = Draw(WndRect(0, 0, 100, 50), 3, "InnerPane", 0);
    ASSERT_FALSE(framed.empty());
    EXPECT_EQ(framed[0], (Quad{"stretch.tga", 4, 4, 92, 42, 0, 0, 1, 1, C}));
    EXPECT_EQ(Draw(WndRect(0, 0, 100, 50), 1, "InnerPane", 0),
              (std::vector<Quad>{{"stretch.tga", 0, 0, 100, 50, 0, 0, 1, 1, C}}));
}

// Window and rectangle offsets add up: 300 + 5 and 200 + 6. The bottom bar lies at 206 + 40 - 4 =
// 242. Draw() is not used because it passes its own full-screen context.
TEST_F(PaneDrawing, AnOffsetRectangleAndWindowMoveEveryQuad)
{
    WndDrawContext ctx = uitest::FullScreen();
    ctx.screenRect = WndRect(300, 200, 100, 100);
    m_server.DrawPane(ctx, WndRect(5, 6, 16, 40), C, 2, "BarPane", 0);
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0], (Quad{"bar_l.tga", 305, 206, 4, 40, 0, 0, 1, 1, C}));
    EXPECT_EQ(quads[3], (Quad{"bar_t.tga", 305, 242, 16, 4, 0, 1, 1, 0, C}));
}

TEST_F(PaneDrawing, PaneDrawingBracketsItsQuads)
{
    Draw(WndRect(0, 0, 16, 40), 2, "BarPane", 0);
    std::vector<std::string> texts = m_host.render.Log().Texts();
    // Eight entries keep the first five and the last three from overlapping.
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{"SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 4)", "SetDeviceStateA(2)",
                                        "SetAlphaTestRef(8)", "SetDeviceStateC(0)"}));
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
              (std::vector<std::string>{"RestoreDeviceStateA()", "RestoreDeviceStateC()", "SetAlphaTestRef(0)"}));
}

// The substitute pane is drawn with the caller's rectangle and flags. DefaultWnd yields just two
// side bars here, the right one at 100 - 2 = 98.
TEST_F(PaneDrawing, AMissingPaneDrawsDefaultWnd)
{
    const std::vector<Quad> want = {
        {"def_l.tga", 0, 0, 2, 50, 0, 0, 1, 1, C},
        {"def_l.tga", 98, 0, 2, 50, 1, 0, 0, 1, C},
    };
    EXPECT_EQ(Draw(WndRect(0, 0, 100, 50), 7, "NoSuchPane", 0), want);
}

// SetUp() has already loaded a theme that has DefaultWnd, so the server is shut down and created
// with one that lacks it. An empty log shows that the pane is looked up before any device state is
// set.
TEST_F(PaneDrawing, WithoutDefaultWndNothingIsDrawnAndNoStateTouched)
{
    m_server.Shutdown();
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_nodefault.xml"), 1);
    ClearLogs();
    m_server.DrawPane(uitest::FullScreen(), WndRect(0, 0, 100, 50), C, 7, "NoSuchPane", 0);
    EXPECT_TRUE(m_host.render.Log().Calls().empty());
}

// Tiles cannot be counted against a size of zero, so the coordinates fall back to 0 to 1. The size
// is changed between Shutdown() and the new creation, before the theme is loaded again.
TEST_F(PaneDrawing, ATextureWithoutPixelsIsStretchedOnce)
{
    m_server.Shutdown();
    m_host.render.SetTextureFileSize("tile.tga", 0, 0);
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_panes.xml"), 1);
    EXPECT_EQ(Draw(WndRect(0, 0, 200, 100), 1, "TiledPane", 0),
              (std::vector<Quad>{{"tile.tga", 0, 0, 200, 100, 0, 0, 1, 1, C}}));
}
