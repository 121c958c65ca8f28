// Tab panes and tab buttons: the quads written from the drawing rules by
// hand for the panes of theme_tabs.xml. The frame "tabFrame" has bar width
// 4, used width 2, corner 8 and round corner 6; the control is 200 x 100
// with a tab strip 30 high and tabs at x 10 and 70, 50 wide.
#include "UiTestSupport.h"

#include "ui/TabStyle.h"

using uitest::Quad;
using uitest::ServerTest;

namespace {

const unsigned K3 = 0x80808080u;  // palette entry 3, the default disabled colour

// The lists are compared whole, so the order of drawing counts as well as the numbers. A quad
// reads texture, x, y, width, height, the u and v of one corner, the u and v of the opposite one,
// and the colour. Far sides reuse the near side's texture with coordinates swapped: the right bar
// is t_bl.tga at x 200 - 4 = 196 with u from 1 to 0.
class TabPaneDrawing : public ServerTest
{
protected:
    void SetUp() override
    {
        // A failure here keeps the test body from running, so the tests can rely on a loaded
        // theme.
        ASSERT_EQ(CreateWith("schema_empty.xml", "theme_tabs.xml"), 1);
        m_tabs.push_back(WndRect(10, 0, 50, 30));
        m_tabs.push_back(WndRect(70, 0, 50, 30));
        m_metrics.height = 30;
        ClearLogs();
    }
    // The log is cleared first, so the result holds the quads of this one call. It stays filled
    // afterwards, and a test can still look at the other device calls of the same draw.
    std::vector<Quad> Draw(int selected, unsigned flags, const char* pane)
    {
        ClearLogs();
        m_server.DrawTabPane(uitest::FullScreen(), WndRect(0, 0, 200, 100), C, m_metrics, m_tabs, selected, flags,
                             pane, 0);
        // Both checks are non-fatal, so a draw that leaves a stack open still returns its quads
        // for comparison.
        EXPECT_TRUE(m_host.render.OpenStacks().empty());
        EXPECT_TRUE(m_host.render.Log().Errors().empty());
        return Drawn();
    }
    GfxServer::Vector<WndRect> m_tabs;
    TabStyle m_metrics;
};

}  // namespace

// Flags 2 gives bars without backgrounds or corners. The body's sides start under the strip and
// are 100 - 30 = 70 high. A tab's right side stands at its x + 50 - 4, which gives 56 and 116.
TEST_F(TabPaneDrawing, WithoutASelectedTabTheTopEdgeIsOnePiece)
{
    // Corners off: cs and rcs are 0.
    const std::vector<Quad> want = {
        {"t_bl.tga", 0, 30, 4, 70, 0, 0, 1, 1, C},  {"t_bl.tga", 196, 30, 4, 70, 1, 0, 0, 1, C},
        {"t_bt.tga", 0, 30, 200, 4, 0, 0, 1, 1, C}, {"t_bt.tga", 0, 96, 200, 4, 0, 1, 1, 0, C},
        {"t_bt.tga", 10, 0, 50, 4, 0, 0, 1, 1, C},  {"t_bt.tga", 70, 0, 50, 4, 0, 0, 1, 1, C},
        {"t_bl.tga", 10, 0, 4, 30, 0, 0, 1, 1, C},  {"t_bl.tga", 70, 0, 4, 30, 0, 0, 1, 1, C},
        {"t_bl.tga", 56, 0, 4, 30, 1, 0, 0, 1, C},  {"t_bl.tga", 116, 0, 4, 30, 1, 0, 0, 1, C},
    };
    EXPECT_EQ(Draw(-1, 2, "TabPane"), want);
}

// Tab 0 spans 10 to 60, so the gap goes from 12 to 58: the left piece is 12 wide, the right one
// 200 - 58 = 142. The selected tab's sides are 30 + 2 = 32 high and reach into the body to meet
// those ends; the other tab's stay at 30.
TEST_F(TabPaneDrawing, WithoutCornersTheTopEdgeOpensByTheUsedWidth)
{
    // The opening runs from selected x + u to selected x + width - u.
    const std::vector<Quad> want = {
        {"t_bl.tga", 0, 30, 4, 70, 0, 0, 1, 1, C},   {"t_bl.tga", 196, 30, 4, 70, 1, 0, 0, 1, C},
        {"t_bt.tga", 0, 30, 12, 4, 0, 0, 1, 1, C},   {"t_bt.tga", 58, 30, 142, 4, 0, 0, 1, 1, C},
        {"t_bt.tga", 0, 96, 200, 4, 0, 1, 1, 0, C},  {"t_bt.tga", 10, 0, 50, 4, 0, 0, 1, 1, C},
        {"t_bt.tga", 70, 0, 50, 4, 0, 0, 1, 1, C},   {"t_bl.tga", 10, 0, 4, 32, 0, 0, 1, 1, C},
        {"t_bl.tga", 70, 0, 4, 30, 0, 0, 1, 1, C},   {"t_bl.tga", 56, 0, 4, 32, 1, 0, 0, 1, C},
        {"t_bl.tga", 116, 0, 4, 30, 1, 0, 0, 1, C},
    };
    EXPECT_EQ(Draw(0, 2, "TabPane"), want);
}

// Flags 7 adds backgrounds and corners, and the bars shrink to make room. The selected tab spans
// 70 to 120, so its joints, 8 square, sit at x 70 + 2 - 8 = 64 and 120 - 2 = 118, y 30 + 2 - 8 =
// 24. The top edge therefore breaks off at 64 and resumes at 126, and the selected tab's sides run
// from 6 to 24, 18 high, where the other tab's go on to 30.
TEST_F(TabPaneDrawing, AWholeTabPaneWithoutDownStyles)
{
    const std::vector<Quad> want = {
        // background; the unselected tab in colour 3
        {"t_bg.tga", 0, 36, 200, 64, 0, 0, 1, 1, C},
        {"t_bg.tga", 6, 30, 188, 6, 0, 0, 1, 1, C},
        {"t_bg.tga", 10, 6, 50, 24, 0, 0, 1, 1, K3},
        {"t_bg.tga", 70, 6, 50, 24, 0, 0, 1, 1, C},
        {"t_bg.tga", 16, 0, 38, 6, 0, 0, 1, 1, K3},
        {"t_bg.tga", 76, 0, 38, 6, 0, 0, 1, 1, C},
        // the body's sides and edges, open over the selected tab
        {"t_bl.tga", 0, 36, 4, 56, 0, 0, 1, 1, C},
        {"t_bl.tga", 196, 36, 4, 56, 1, 0, 0, 1, C},
        {"t_bt.tga", 6, 30, 58, 4, 0, 0, 1, 1, C},
        {"t_bt.tga", 126, 30, 68, 4, 0, 0, 1, 1, C},
        {"t_bt.tga", 8, 96, 184, 4, 0, 1, 1, 0, C},
        // the tabs' top edges, left and right sides
        {"t_bt.tga", 16, 0, 38, 4, 0, 0, 1, 1, C},
        {"t_bt.tga", 76, 0, 38, 4, 0, 0, 1, 1, C},
        {"t_bl.tga", 10, 6, 4, 24, 0, 0, 1, 1, C},
        {"t_bl.tga", 70, 6, 4, 18, 0, 0, 1, 1, C},
        {"t_bl.tga", 56, 6, 4, 24, 1, 0, 0, 1, C},
        {"t_bl.tga", 116, 6, 4, 18, 1, 0, 0, 1, C},
        // the body's corners
        {"t_ttl.tga", 0, 30, 6, 6, 0, 0, 1, 1, C},
        {"t_ttl.tga", 194, 30, 6, 6, 1, 0, 0, 1, C},
        {"t_cbl.tga", 0, 92, 8, 8, 0, 0, 1, 1, C},
        {"t_cbl.tga", 192, 92, 8, 8, 1, 0, 0, 1, C},
        // the tabs' round corners
        {"t_ttl.tga", 10, 0, 6, 6, 0, 0, 1, 1, C},
        {"t_ttl.tga", 54, 0, 6, 6, 1, 0, 0, 1, C},
        {"t_ttl.tga", 70, 0, 6, 6, 0, 0, 1, 1, C},
        {"t_ttl.tga", 114, 0, 6, 6, 1, 0, 0, 1, C},
        // the selected tab's joints
        {"t_tbl.tga", 64, 24, 8, 8, 0, 0, 1, 1, C},
        {"t_tbl.tga", 118, 24, 8, 8, 1, 0, 0, 1, C},
    };
    EXPECT_EQ(Draw(1, 7, "TabPane"), want);
    EXPECT_EQ(m_host.render.Log().Calls().front().ToString(), "SetSamplerState(0, 1, 1)");
    EXPECT_EQ(m_host.render.Log().Calls().back().ToString(), "SetAlphaTestRef(0)");
}

// The pieces come in the order of the test above, so an index names one: 0 to 5 backgrounds, 6 to
// 10 body bars, 11 and 12 tab tops, 13 to 16 tab sides, 17 to 20 body corners, 21 to 24 round
// corners, then the joints. Down styles are taken piece by piece, and a texture the down frame
// lacks comes from the ordinary frame.
TEST_F(TabPaneDrawing, UnselectedTabsTakeTheDownStylesWhereTheyHaveThem)
{
    std::vector<Quad> quads = Draw(1, 7, "TabPaneDown");
    // Stops the test before a shorter list would be indexed past its end.
    ASSERT_EQ(quads.size(), 27u);
    EXPECT_EQ(quads[2], (Quad{"d_bg.tga", 10, 6, 50, 24, 0, 0, 1, 1, C})) << "the down background, own colour";
    EXPECT_EQ(quads[3], (Quad{"t_bg.tga", 70, 6, 50, 24, 0, 0, 1, 1, C}));
    EXPECT_EQ(quads[4], (Quad{"d_bg.tga", 16, 0, 38, 6, 0, 0, 1, 1, C}));
    EXPECT_EQ(quads[11], (Quad{"d_bt.tga", 16, 0, 38, 4, 0, 0, 1, 1, C})) << "the down top bar";
    EXPECT_EQ(quads[12], (Quad{"t_bt.tga", 76, 0, 38, 4, 0, 0, 1, 1, C})) << "the selected tab keeps its own";
    EXPECT_EQ(quads[13], (Quad{"t_bl.tga", 10, 6, 4, 24, 0, 0, 1, 1, C})) << "the down frame has no left bar";
    EXPECT_EQ(quads[15], (Quad{"t_bl.tga", 56, 6, 4, 24, 1, 0, 0, 1, C}));
    EXPECT_EQ(quads[21], (Quad{"t_ttl.tga", 10, 0, 6, 6, 0, 0, 1, 1, C}));
    EXPECT_EQ(quads[22], (Quad{"d_ttr.tga", 54, 0, 6, 6, 0, 0, 1, 1, C})) << "the down right corner, unmirrored";
    EXPECT_EQ(quads[24], (Quad{"t_ttl.tga", 114, 0, 6, 6, 1, 0, 0, 1, C}));
}

// The log is empty, not just free of quads: the draw gives up before it sets a device state.
TEST_F(TabPaneDrawing, AMissingPaneFallsBackToDefaultTabOrNothing)
{
    EXPECT_TRUE(Draw(0, 7, "NoSuchPane").empty());
    EXPECT_TRUE(m_host.render.Log().Calls().empty()) << "theme_tabs has no defaultTab; defaultWnd does not serve";
}

// The three calls break one condition each: three tabs for two textures, selected -1, and selected
// 2 when the tabs are 0 and 1. The log is not cleared between them, so the check at the end covers
// them together.
TEST_F(TabPaneDrawing, TabButtonsNeedOneTexturePerTabAndASelectedTab)
{
    GfxServer::Vector<WndRect> three = m_tabs;
    three.push_back(WndRect(130, 0, 50, 30));
    GfxServer::Vector<int> two;
    two.push_back(m_host.render.LoadTexture("tab_a.tga", 4));
    two.push_back(m_host.render.LoadTexture("tab_b.tga", 4));
    ClearLogs();
    m_server.DrawTabButtons(uitest::FullScreen(), WndRect(0, 0, 200, 100), C, m_metrics, three, two, 0, 7, "TabPane",
                            0);
    m_server.DrawTabButtons(uitest::FullScreen(), WndRect(0, 0, 200, 100), C, m_metrics, m_tabs, two, -1, 7,
                            "TabPane", 0);
    m_server.DrawTabButtons(uitest::FullScreen(), WndRect(0, 0, 200, 100), C, m_metrics, m_tabs, two, 2, 7,
                            "TabPane", 0);
    EXPECT_TRUE(m_host.render.Log().Calls().empty());
}

// The selected button covers the part of the top bar beneath it, so that bar is one piece of 200
// and needs no gap. The body starts at 30 - 2 = 28 and is 72 high, which lets the button, ending
// at y 30, overlap it by 2.
TEST_F(TabPaneDrawing, TabButtonsDrawTheSelectedOneLastOverThePane)
{
    GfxServer::Vector<int> textures;
    textures.push_back(m_host.render.LoadTexture("tab_a.tga", 4));
    textures.push_back(m_host.render.LoadTexture("tab_b.tga", 4));
    m_server.DrawTabButtons(uitest::FullScreen(), WndRect(0, 0, 200, 100), C, m_metrics, m_tabs, textures, 0, 2,
                            "TabPane", 0);
    // The body starts the used width above the strip's bottom; corners off.
    const std::vector<Quad> want = {
        {"tab_b.tga", 70, 0, 50, 30, 0, 0, 1, 1, C},  {"t_bl.tga", 0, 28, 4, 72, 0, 0, 1, 1, C},
        {"t_bl.tga", 196, 28, 4, 72, 1, 0, 0, 1, C},  {"t_bt.tga", 0, 28, 200, 4, 0, 0, 1, 1, C},
        {"t_bt.tga", 0, 96, 200, 4, 0, 1, 1, 0, C},   {"tab_a.tga", 10, 0, 50, 30, 0, 0, 1, 1, C},
    };
    EXPECT_EQ(Drawn(), want);
    EXPECT_TRUE(m_host.render.OpenStacks().empty());
}

TEST_F(TabPaneDrawing, ASelectedIndexPastTheTabsIsNoSelection)
{
    std::vector<Quad> none = Draw(-1, 7, "TabPane");
    EXPECT_EQ(Draw(2, 7, "TabPane"), none);
}

// A repeating bar's texture coordinate ends at its length divided by 64: a tab's top gives 50 / 64
// = 0.78125, where the down bar's own 32 would give 1.5625. With -1 neither tab is selected, so
// both tops use the down texture.
TEST_F(TabPaneDrawing, RepeatingBarsCountByTheFramesTexturesInVirtualUnits)
{
    // The down frame's top bar is half as wide, but the tabs' tops still
    // repeat by the frame's own.
    m_server.Shutdown();
    // Set between the shutdown and the new create, so that the theme is loaded with this size in
    // place.
    m_host.render.SetTextureFileSize("r_down_bt.tga", 32, 32);
    ASSERT_EQ(CreateWith("schema_empty.xml", "theme_tabs.xml"), 1);
    const float n = 70.0f / 64, m = 200.0f / 64, tab = 50.0f / 64, side = 30.0f / 64;
    const std::vector<Quad> want = {
        {"r_bl.tga", 0, 30, 4, 70, 0, 0, 1, n, C},         {"r_bl.tga", 196, 30, 4, 70, 1, 0, 0, n, C},
        {"r_bt.tga", 0, 30, 200, 4, 0, 0, m, 1, C},        {"r_bt.tga", 0, 96, 200, 4, 0, 1, m, 0, C},
        {"r_down_bt.tga", 10, 0, 50, 4, 0, 0, tab, 1, C},  {"r_down_bt.tga", 70, 0, 50, 4, 0, 0, tab, 1, C},
        {"r_bl.tga", 10, 0, 4, 30, 0, 0, 1, side, C},      {"r_bl.tga", 70, 0, 4, 30, 0, 0, 1, side, C},
        {"r_bl.tga", 56, 0, 4, 30, 1, 0, 0, side, C},      {"r_bl.tga", 116, 0, 4, 30, 1, 0, 0, side, C},
    };
    EXPECT_EQ(Draw(-1, 2, "TabRepeat"), want);
}
