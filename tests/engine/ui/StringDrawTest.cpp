// Immediate strings in the pinned font: 12 vertices a glyph, the shadow
// first, read from the recording device's unlocks.
#include "TextTestSupport.h"
#include "ui/StringDraw.h"

#include <vector>

namespace {

using uitest::CellOf;

class StringDraw : public uitest::TextTest
{
protected:
    // Every 12-vertex unlock.
    std::vector<std::vector<ScreenVertex>> Glyphs() const
    {
        std::vector<std::vector<ScreenVertex>> out;
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "UnlockBuffer")
                out.push_back(call.Array<ScreenVertex>(1));
        return out;
    }
};

void ExpectQuad(const ScreenVertex* v, float x0, float y0, float x1, float y1, float z, float w, unsigned colour,
                const uitest::Cell& cell)
{
    const float xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    const float us[6] = {cell.u0, cell.u1, cell.u1, cell.u0, cell.u1, cell.u0};
    const float vs[6] = {cell.v0, cell.v0, cell.v1, cell.v0, cell.v1, cell.v1};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(xs[k], v[k].x) << k;
        EXPECT_FLOAT_EQ(ys[k], v[k].y) << k;
        EXPECT_FLOAT_EQ(z, v[k].z);
        EXPECT_FLOAT_EQ(w, v[k].rhw);
        EXPECT_EQ(colour, v[k].colour);
        EXPECT_FLOAT_EQ(us[k], v[k].u);
        EXPECT_FLOAT_EQ(vs[k], v[k].v);
    }
}

TEST_F(StringDraw, EachGlyphIsAShadowAndAGlyph)
{
    // x 10.4 rounds to 10; "g" has A 1.5; the shadow drops by 12 x 0.1.
    EXPECT_EQ(8, DrawString(10.4f, 20.0f, 0xFF112233u, "ag", 0, -1));
    std::vector<std::vector<ScreenVertex>> glyphs = Glyphs();
    ASSERT_EQ(2u, glyphs.size());
    ASSERT_EQ(12u, glyphs[0].size());
    ASSERT_EQ(12u, glyphs[1].size());
    ExpectQuad(&glyphs[0][0], 9.5f, 20.7f, 15.5f, 32.7f, 0.9f, 1.0f, 0xFF000000u, CellOf(0));
    ExpectQuad(&glyphs[0][6], 9.5f, 19.5f, 15.5f, 31.5f, 0.8f, 0.9f, 0xFF112233u, CellOf(0));
    ExpectQuad(&glyphs[1][0], 17.0f, 20.7f, 23.0f, 32.7f, 0.9f, 1.0f, 0xFF000000u, CellOf(33));
    ExpectQuad(&glyphs[1][6], 15.5f, 19.5f, 21.5f, 31.5f, 0.8f, 0.9f, 0xFF112233u, CellOf(33));
    EXPECT_EQ(2u, m_host.render.Log().Count("DrawPrimitive"));
    const RecordedCall* draw = m_host.render.Log().Find("DrawPrimitive");
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(3, draw->Int(0));
    EXPECT_EQ(4, draw->Int(2));
}

TEST_F(StringDraw, MarkupIsDrawnAndLineFeedsStartANewLine)
{
    EXPECT_EQ(16, DrawString(10.0f, 20.0f, 0xFFFFFFFFu, "#@\n|&", 0, -1));
    std::vector<std::vector<ScreenVertex>> glyphs = Glyphs();
    ASSERT_EQ(4u, glyphs.size());
    EXPECT_FLOAT_EQ(9.5f, glyphs[2][6].x) << "back to the start x";
    EXPECT_FLOAT_EQ(19.5f + 15.0f, glyphs[2][6].y) << "down by the cell of \"A\"";
    EXPECT_FLOAT_EQ(CellOf(25).u0, glyphs[2][6].u) << "the bar's own cell";
}

TEST_F(StringDraw, CentringAndFailures)
{
    // "WWA a" measures 40 + 40 + 8 + 4 + 8 = 100 by 20 units.
    EXPECT_EQ(20, DrawString(400.0f, 300.0f, 0xFFFFFFFFu, "WWA a", 1, -1));
    std::vector<std::vector<ScreenVertex>> glyphs = Glyphs();
    ASSERT_FALSE(glyphs.empty());
    EXPECT_FLOAT_EQ(349.5f, glyphs[0][6].x);
    EXPECT_FLOAT_EQ(289.5f, glyphs[0][6].y);

    ClearLogs();
    EXPECT_EQ(0, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "", 0, -1));
    EXPECT_EQ(0, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "a", 0, 42)) << "no font at that index";
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_EQ(4, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "a", 0, 1));
    EXPECT_EQ(m_server.GetFont(1), m_server.GetCurrentFont());
}

}  // namespace
