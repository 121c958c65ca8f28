// Drawing lines of text in the pinned font: glyph quads read back from the
// recording device, positions in screen pixels.
#include "TextTestSupport.h"
#include "ui/TextDraw.h"
#include "ui/TextLayout.h"
#include "ui/Wnd.h"

#include <cstring>
#include <vector>

namespace {

using uitest::CellOf;
using uitest::Quad;

const char* P0 = "pinned_00.tga";
const char* P1 = "pinned_01.tga";
const unsigned WHITE = 0xFFFFFFFFu;
const unsigned GREEN = 0xFF00FF00u;

Quad Glyph(const char* page, int k, float x, float y, unsigned colour, float w = 6.0f, float h = 12.0f)
{
    uitest::Cell c = CellOf(k, w, h);
    return Quad{page, x, y, w, h, c.u0, c.v0, c.u1, c.v1, colour};
}

class TextDraw : public uitest::TextTest
{
protected:
    int Draw(const char* text, float x, float y, int align, const WndDrawContext& ctx)
    {
        TextLine line;
        line.m_colour = WHITE;
        line.m_text = text;
        line.m_x = x;
        line.m_y = y;
        line.m_align = align;
        m_batch.BeginPrimitiveBatch(4);
        int drawn = DrawTextLine(line, ctx);
        m_batch.FlushPrimitiveBatch();
        return drawn;
    }
};

TEST_F(TextDraw, MarkupDrawsItsGlyphsOnePageBindEach)
{
    const float at[2] = {100.0f, 50.0f};
    EXPECT_EQ(1, DrawTextBlock(at, "ab#@cd", uitest::FullScreen(), 0, 1));
    // Advance 6 pixels; x = truncate(100 + pen) + 0.5 on a display of 1024 x 768.
    const std::vector<Quad> escaped = {Glyph(P0, 0, 100.5f, 50.5f, WHITE), Glyph(P0, 1, 106.5f, 50.5f, WHITE),
                                       Glyph(P0, 24, 112.5f, 50.5f, WHITE), Glyph(P0, 2, 118.5f, 50.5f, WHITE),
                                       Glyph(P1, 34, 124.5f, 50.5f, WHITE)};
    EXPECT_EQ(escaped, TextQuads());
    EXPECT_EQ(3, TextureBinds()) << "the block's own bind, then one per page";

    ClearLogs();
    EXPECT_EQ(1, DrawTextBlock(at, "ab@FF00FF00cd", uitest::FullScreen(), 0, 1));
    const std::vector<Quad> coloured = {Glyph(P0, 0, 100.5f, 50.5f, WHITE), Glyph(P0, 1, 106.5f, 50.5f, WHITE),
                                        Glyph(P0, 2, 112.5f, 50.5f, GREEN), Glyph(P1, 34, 118.5f, 50.5f, GREEN)};
    EXPECT_EQ(coloured, TextQuads());

    ClearLogs();
    EXPECT_EQ(1, Draw("a|b", 100.0f, 50.0f, 1, uitest::FullScreen()));
    EXPECT_EQ(3u, TextQuads().size()) << "the bar is drawn";
}

TEST_F(TextDraw, ALineOutsideTheClipDrawsNothing)
{
    WndDrawContext ctx = uitest::FullScreen();
    ctx.clientClipRect = WndRect(0.0f, 0.0f, 50.0f, 768.0f);
    EXPECT_EQ(0, Draw("abc", 100.0f, 50.0f, 1, ctx));
    EXPECT_TRUE(TextQuads().empty());
}

TEST_F(TextDraw, ALineCutAtBothSides)
{
    // On a display 768 wide a virtual unit is 0.75 pixels, as the font's.
    m_host.render.SetScreenSize(768, 768);
    WndDrawContext ctx = uitest::FullScreen();
    // The line's origin is x 100 (75 pixels); the clip 112 .. 136 (84 .. 102
    // pixels) keeps b to e: a ends at 108, f starts at 140.
    ctx.clientClipRect = WndRect(112.0f, 0.0f, 24.0f, 768.0f);
    EXPECT_EQ(1, Draw("@FF00FF00abcdef", 100.0f, 50.0f, 1, ctx));
    const float du = 6.0f / 256.0f;
    Quad b = Glyph(P0, 1, 84.0f, 50.5f, GREEN, 3.5f);
    b.u0 = CellOf(1).u0 + 2.5f / 6.0f * du;
    b.u1 = CellOf(1).u1;
    Quad e = Glyph(P0, 3, 99.5f, 50.5f, GREEN, 2.5f);
    e.u0 = CellOf(3).u0;
    e.u1 = CellOf(3).u1 - 3.5f / 6.0f * du;
    const std::vector<Quad> expected = {b, Glyph(P0, 2, 87.5f, 50.5f, GREEN), Glyph(P1, 34, 93.5f, 50.5f, GREEN),
                                        e};
    EXPECT_EQ(expected, TextQuads());
}

TEST_F(TextDraw, JustifiedSpacesFillTheClientWidth)
{
    // "  a b c  ": its text without the trailing spaces is 40 wide, the
    // client 60, so the two inner spaces get 3 + 20 / 2 = 13 pixels; the
    // leading two keep 3.
    WndDrawContext ctx = uitest::FullScreen();
    ctx.screenClientRect = WndRect(100.0f, 0.0f, 60.0f, 768.0f);
    EXPECT_EQ(1, Draw("  a b c  ", 100.0f, 50.0f, 3, ctx));
    // The widened spaces keep the space's texture rectangle.
    Quad wide = Glyph(P0, 30, 112.5f, 50.5f, WHITE, 3.0f);
    wide.w = 13.0f;
    Quad wide2 = wide;
    wide2.x = 131.5f;
    const std::vector<Quad> expected = {Glyph(P0, 30, 100.5f, 50.5f, WHITE, 3.0f),
                                        Glyph(P0, 30, 103.5f, 50.5f, WHITE, 3.0f),
                                        Glyph(P0, 0, 106.5f, 50.5f, WHITE),
                                        wide,
                                        Glyph(P0, 1, 125.5f, 50.5f, WHITE),
                                        wide2,
                                        Glyph(P0, 2, 144.5f, 50.5f, WHITE)};
    std::vector<Quad> drawn = TextQuads();
    EXPECT_EQ(expected, drawn);
}

TEST_F(TextDraw, AJustifiedLineStartingWithAShortColourCodeStopsAtItsEnd)
{
    // "@ a b": the "@" has only four bytes after it, so the leading-space
    // search starts at the end of the text and finds none; both spaces are
    // inner ones. The buffer holds spaces behind the terminator: reading
    // past the end would take them for leading spaces and widen nothing.
    TextLine line;
    line.m_colour = WHITE;
    line.m_text.Reserve(32);
    char* bytes = const_cast<char*>(line.m_text.c_str());
    memset(bytes, ' ', 31);
    memcpy(bytes, "@ a b", 6);
    bytes[31] = 0;
    ASSERT_EQ(5, line.m_text.length());
    line.m_x = 100.0f;
    line.m_y = 50.0f;
    line.m_align = 3;
    WndDrawContext ctx = uitest::FullScreen();
    ctx.screenClientRect = WndRect(100.0f, 0.0f, 60.0f, 768.0f);
    m_batch.BeginPrimitiveBatch(4);
    EXPECT_EQ(1, DrawTextLine(line, ctx));
    m_batch.FlushPrimitiveBatch();
    // The code passes over the rest of the text when measuring, so the text
    // is 0 wide and each space takes (2 x 3 + 60) / 2 = 33 pixels; the "@"
    // without its eight bytes is not drawn.
    Quad space = Glyph(P0, 30, 100.5f, 50.5f, WHITE, 3.0f);
    space.w = 33.0f;
    Quad space2 = space;
    space2.x = 139.5f;
    const std::vector<Quad> expected = {space, Glyph(P0, 0, 133.5f, 50.5f, WHITE), space2,
                                        Glyph(P0, 1, 172.5f, 50.5f, WHITE)};
    EXPECT_EQ(expected, TextQuads());

    ClearLogs();
    EXPECT_EQ(1, Draw("@", 100.0f, 50.0f, 3, ctx)) << "a code alone";
    EXPECT_TRUE(TextQuads().empty());
}

TEST_F(TextDraw, AlignmentPlacesTheLine)
{
    struct Case
    {
        int align;
        float x0;
    } cases[] = {{0, 88.5f}, {1, 100.5f}, {2, 76.5f}, {9, 100.5f}};
    // "abc" is 24 units wide (18 pixels in its font, 24 on this display).
    for (const Case& c : cases)
    {
        ClearLogs();
        EXPECT_EQ(1, Draw("abc", 100.0f, 50.0f, c.align, uitest::FullScreen()));
        std::vector<Quad> drawn = TextQuads();
        ASSERT_EQ(3u, drawn.size());
        EXPECT_FLOAT_EQ(c.x0, drawn[0].x) << "alignment " << c.align;
    }
}

TEST_F(TextDraw, TheGlyphsLeftBearingMovesItsQuad)
{
    EXPECT_EQ(1, Draw("ag", 100.0f, 50.0f, 1, uitest::FullScreen()));
    std::vector<Quad> drawn = TextQuads();
    ASSERT_EQ(2u, drawn.size());
    EXPECT_FLOAT_EQ(107.5f, drawn[1].x) << "truncate(1.5 + 100 + 6) + 0.5";
}

}  // namespace

namespace {

class GfxServerText : public uitest::TextTest
{
};

TEST_F(GfxServerText, MeasuringOnOneLineAndWrapped)
{
    float w = -1.0f, h = -1.0f;
    m_server.MeasureText("ab cd ef", -1, 0, 30.0f, w, h);
    EXPECT_FLOAT_EQ(56.0f, w);
    EXPECT_FLOAT_EQ(16.0f, h);
    // Wrapped at 30: "ab " (20), "cd " (20), "ef" (16).
    m_server.MeasureText("ab cd ef", 99, 2, 30.0f, w, h);
    EXPECT_FLOAT_EQ(20.0f, w) << "an invalid index keeps the current font";
    EXPECT_FLOAT_EQ(48.0f, h);
}

TEST_F(GfxServerText, ATooltipWiderThanThreeHundredUnitsWrapsAtThatWidth)
{
    // "abcd " is 36 units: sixty of them make one line of 2160.
    std::string tip;
    for (int i = 0; i < 60; ++i)
        tip += "abcd ";
    Wnd owner;
    owner.SetTip(tip.c_str());
    Wnd* pane = owner.CreateTooltipWindow();
    ASSERT_NE(pane, nullptr);
    float tw = 0, th = 0;
    m_server.MeasureText(tip.c_str(), 2, 2, 300.0f, tw, th);
    EXPECT_LE(tw, 300.0f);
    EXPECT_GE(tw, 300.0f - 36.0f) << "the lines are filled up to the width";
    EXPECT_GE(th, 7 * 16.0f);
    const float e = pane->GetPaneEdgeWidth();
    EXPECT_FLOAT_EQ(pane->GetRect().width, tw + 2 * (e + 12));
    EXPECT_FLOAT_EQ(pane->GetRect().height, th + 2 * (e + 8));
    delete pane;
}

TEST_F(GfxServerText, DrawingStartsAtTheClientOriginPlusTheOffset)
{
    WndDrawContext ctx = uitest::FullScreen();
    ctx.screenClientRect = WndRect(200.0f, 100.0f, 300.0f, 200.0f);
    const float offset[2] = {10.0f, 20.0f};
    EXPECT_EQ(1, m_server.DrawText(ctx, offset, "ab", -1, 0, 1));
    EXPECT_EQ(TextQuads(), (std::vector<Quad>{Glyph(P0, 0, 210.5f, 120.5f, WHITE), Glyph(P0, 1, 216.5f, 120.5f, WHITE)}));
}

}  // namespace
