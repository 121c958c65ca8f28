// Immediate strings in the pinned font: 12 vertices a glyph, the shadow
// first, read from the recording device's unlocks.
#include "TextTestSupport.h"
#include "core/CVector.h"
#include "ui/Font.h"
#include "ui/StringDraw.h"

#include <vector>

namespace {

using uitest::CellOf;

// Reads back what the strings wrote: a drawn character fills one buffer of 12 vertices, 0 to 5 for
// the shadow and 6 to 11 for the glyph itself, and the tests index by that split. The log grows
// until ClearLogs(), so a test that wants just its second string must clear in between.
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

// Checks one quad as two triangles, (x0,y0) (x1,y0) (x1,y1) and (x0,y0) (x1,y1) (x0,y1), with y
// growing downwards and the cell's top at y0. The caller points v at vertex 0 or 6 of a glyph, and
// six vertices must follow.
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
    // The pen at 10, 20 less half a pixel gives 9.5, 19.5, and the shadow lies 1.2 lower at 20.7.
    // Its greater z, 0.9 against 0.8, puts it behind the glyph.
    ExpectQuad(&glyphs[0][0], 9.5f, 20.7f, 15.5f, 32.7f, 0.9f, 1.0f, 0xFF000000u, CellOf(0));
    ExpectQuad(&glyphs[0][6], 9.5f, 19.5f, 15.5f, 31.5f, 0.8f, 0.9f, 0xFF112233u, CellOf(0));
    // The pen has moved by 6 to 16, so the glyph starts at 15.5. Its shadow also moves right by
    // the A of 1.5, to 17.
    ExpectQuad(&glyphs[1][0], 17.0f, 20.7f, 23.0f, 32.7f, 0.9f, 1.0f, 0xFF000000u, CellOf(33));
    ExpectQuad(&glyphs[1][6], 15.5f, 19.5f, 21.5f, 31.5f, 0.8f, 0.9f, 0xFF112233u, CellOf(33));
    EXPECT_EQ(2u, m_host.render.Log().Count("DrawPrimitive"));
    const RecordedCall* draw = m_host.render.Log().Find("DrawPrimitive");
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(3, draw->Int(0));
    // Four triangles make the two quads of one glyph, and DrawString returns their sum: 2 glyphs x
    // 4 = 8.
    EXPECT_EQ(4, draw->Int(2));
}

TEST_F(StringDraw, MarkupIsDrawnAndLineFeedsStartANewLine)
{
    // The line feed makes no glyph, so five characters give four buffers and a result of 16, and
    // the bar is glyphs[2].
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
    // Centring takes half the measured size off the point: 400 - 100 / 2 = 350 and 300 - 20 / 2 =
    // 290, both less the half pixel.
    EXPECT_FLOAT_EQ(349.5f, glyphs[0][6].x);
    EXPECT_FLOAT_EQ(289.5f, glyphs[0][6].y);

    // Cleared so that the empty list below speaks for the two failing calls alone.
    ClearLogs();
    EXPECT_EQ(0, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "", 0, -1));
    EXPECT_EQ(0, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "a", 0, 42)) << "no font at that index";
    EXPECT_TRUE(Glyphs().empty());
    EXPECT_EQ(4, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "a", 0, 1));
    EXPECT_EQ(m_server.GetFont(1), m_server.GetCurrentFont());
}

TEST_F(StringDraw, AStaleFontIndexIsReplacedBeforeDrawing)
{
    // Pinned is 15 pixels for 20 units on 768 lines; on 1024 lines 20 units
    // are 20 pixels, so index 0 no longer fits the display and a copy scaled
    // by 20 / 15 is made and drawn with: the cell of "a" grows from 6 x 12
    // to 8 x 16 pixels.
    m_host.render.SetScreenSize(1024, 1024);
    Font* stale = m_server.GetFont(0);
    ASSERT_NE(nullptr, stale);
    EXPECT_EQ(4, DrawString(10.0f, 20.0f, 0xFFFFFFFFu, "a", 0, 0));
    Font* drawnWith = m_server.GetCurrentFont();
    ASSERT_NE(nullptr, drawnWith);
    EXPECT_NE(stale, drawnWith);
    EXPECT_FLOAT_EQ(20.0f, drawnWith->m_pixelHeight);
    std::vector<std::vector<ScreenVertex>> glyphs = Glyphs();
    ASSERT_EQ(1u, glyphs.size());
    ASSERT_EQ(12u, glyphs[0].size());
    // The quads keep the texture cell of "a" and just their size grows: 9.5 + 8 = 17.5 and 19.5 +
    // 16 = 35.5. The shadow's drop grows with the height, 16 x 0.1 = 1.6.
    ExpectQuad(&glyphs[0][6], 9.5f, 19.5f, 17.5f, 35.5f, 0.8f, 0.9f, 0xFFFFFFFFu, CellOf(0));
    ExpectQuad(&glyphs[0][0], 9.5f, 21.1f, 17.5f, 37.1f, 0.9f, 1.0f, 0xFF000000u, CellOf(0));
}

TEST_F(StringDraw, AMissingGlyphIsTwoEmptyQuadsThatDoNotAdvance)
{
    // The fixture has no "w": after "a" (advance 6) the pen stays at 16.
    EXPECT_EQ(12, DrawString(10.0f, 20.0f, 0xFFFFFFFFu, "awb", 0, -1));
    std::vector<std::vector<ScreenVertex>> glyphs = Glyphs();
    ASSERT_EQ(3u, glyphs.size());
    const uitest::Cell none{0, 0, 0, 0};
    // The missing glyph still takes a buffer and adds 4 to the result. Its shadow drop is a tenth
    // of a height of 0, so both quads collapse onto the pen's point.
    ExpectQuad(&glyphs[1][0], 15.5f, 19.5f, 15.5f, 19.5f, 0.9f, 1.0f, 0xFF000000u, none);
    ExpectQuad(&glyphs[1][6], 15.5f, 19.5f, 15.5f, 19.5f, 0.8f, 0.9f, 0xFFFFFFFFu, none);
    EXPECT_FLOAT_EQ(15.5f, glyphs[2][6].x) << "\"b\" where \"w\" was";
}

TEST_F(StringDraw, TabsAndCarriageReturnsDrawNothingAndDoNotMove)
{
    // Unlike a missing glyph, a tab or carriage return takes no buffer and adds nothing to the
    // result, so "b" is glyphs[1] and starts right after "a" at 16 - 0.5.
    EXPECT_EQ(8, DrawString(10.0f, 20.0f, 0xFFFFFFFFu, "a\t\rb", 0, -1));
    std::vector<std::vector<ScreenVertex>> glyphs = Glyphs();
    ASSERT_EQ(2u, glyphs.size());
    EXPECT_FLOAT_EQ(15.5f, glyphs[1][6].x);
    EXPECT_FLOAT_EQ(19.5f, glyphs[1][6].y);
}

TEST_F(StringDraw, AFontIndexStaysSelectedForLaterText)
{
    EXPECT_EQ(4, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "a", 0, 1));
    Font* chosen = m_server.GetFont(1);
    ASSERT_NE(nullptr, chosen);
    // An index of -1 draws with the current font, which the call before has left at font 1.
    EXPECT_EQ(4, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "a", 0, -1));
    EXPECT_EQ(chosen, m_server.GetCurrentFont());
}

TEST_F(StringDraw, TwoStringsOnOnePageSetTheTextureOnce)
{
    Font* font = m_server.GetCurrentFont();
    ASSERT_NE(nullptr, font);
    ASSERT_FALSE(font->m_textures.empty());
    const int page = font->m_textures[0];
    const int before = m_server.m_textTexture;
    // If the page were already the remembered texture, the first glyph would have nothing to bind
    // and the expected list would be shorter.
    ASSERT_NE(page, before);
    EXPECT_EQ(8, DrawString(0.0f, 0.0f, 0xFFFFFFFFu, "ab", 0, -1));
    EXPECT_EQ(4, DrawString(0.0f, 20.0f, 0xFFFFFFFFu, "c", 0, -1));
    // Each string's text states set the remembered texture; the page itself
    // is bound once, by the first glyph.
    std::vector<std::string> binds;
    for (const RecordedCall& call : m_host.render.Log().Calls())
        if (call.name == "SetTexture" && call.Int(0) == 0)
            binds.push_back(std::to_string(call.Int(1)));
    // The first string sets the remembered texture, then "a" binds the page and "b" finds it
    // bound. The page is now the remembered one, so the second string sets it and "c" has nothing
    // to bind.
    const std::vector<std::string> expected = {std::to_string(before), std::to_string(page), std::to_string(page)};
    EXPECT_EQ(expected, binds);
}


// ---- strings in the scene: the recording device's view is the identity, so
// its axes are right (1, 0, 0), up (0, 1, 0) and forward (0, 0, 1); the two
// first are doubled and the third is added to the position.

class StringDraw3D : public StringDraw
{
protected:
    // Strings in the scene write another vertex type, so the same unlocks must be read as
    // TexturedVertex; shadow and glyph keep their places at 0 and 6.
    std::vector<std::vector<TexturedVertex>> Glyphs3D() const
    {
        std::vector<std::vector<TexturedVertex>> out;
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "UnlockBuffer")
                out.push_back(call.Array<TexturedVertex>(1));
        return out;
    }
    // Lists the state changes in call order, which is what the tests compare. The prefixes match
    // both the A and the B calls; a set gets its first argument added, while a restore is listed
    // by name alone.
    std::vector<std::string> StateCalls() const
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name.compare(0, 14, "SetDeviceState") == 0 || call.name.compare(0, 18, "RestoreDeviceState") == 0)
                out.push_back(call.name + (call.name[0] == 'S' ? " " + std::to_string(call.Int(0)) : ""));
        return out;
    }
};

// A quad on the x-y plane at z: x0..x1 by y0..y1, the cell's top at y1.
void ExpectQuad3D(const TexturedVertex* v, float x0, float y0, float x1, float y1, float z, unsigned colour,
                  const uitest::Cell& cell)
{
    // Up is positive in the scene, so the first vertex is at y1 and carries the cell's top, the
    // reverse of ExpectQuad.
    const float xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y1, y1, y0, y1, y0, y0};
    const float us[6] = {cell.u0, cell.u1, cell.u1, cell.u0, cell.u1, cell.u0};
    const float vs[6] = {cell.v0, cell.v0, cell.v1, cell.v0, cell.v1, cell.v1};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_NEAR(xs[k], v[k].x, 1e-4) << k;
        EXPECT_NEAR(ys[k], v[k].y, 1e-4) << k;
        EXPECT_FLOAT_EQ(z, v[k].z) << k;
        EXPECT_EQ(colour, v[k].colour) << k;
        EXPECT_FLOAT_EQ(us[k], v[k].u) << k;
        EXPECT_FLOAT_EQ(vs[k], v[k].v) << k;
    }
}

TEST_F(StringDraw3D, GlyphsShadowsAndColourCodes)
{
    // "a" and "b" are 6 x 12 pixel cells, advance 6; doubled axes make them
    // 12 x 24 in the scene. The shadow moves by -0.1 x (6 + A 0) and -0.1 x 12.
    EXPECT_EQ(8, DrawString3D(CVector(10, 20, 30), "^2a^9b", 0, 1.0f));
    std::vector<std::vector<TexturedVertex>> glyphs = Glyphs3D();
    ASSERT_EQ(2u, glyphs.size());
    ASSERT_EQ(12u, glyphs[0].size());
    // The shadow moves left by 0.1 x 6 x 2 = 1.2, from 10 to 8.8, and down by 0.1 x 12 x 2 = 2.4,
    // from 20 to 17.6. The forward axis takes z from 30 to 31.
    ExpectQuad3D(&glyphs[0][0], 8.8f, 17.6f, 20.8f, 41.6f, 31.0f, 0xFF000000u, CellOf(0));
    ExpectQuad3D(&glyphs[0][6], 10.0f, 20.0f, 22.0f, 44.0f, 31.0f, 0xFF00FF00u, CellOf(0));
    // "b" starts one doubled advance further on, 10 + 6 x 2 = 22, so the colour codes take no
    // room.
    ExpectQuad3D(&glyphs[1][6], 22.0f, 20.0f, 34.0f, 44.0f, 31.0f, 0xFFFFFFFFu, CellOf(1));
    EXPECT_EQ(2u, m_host.render.Log().Count("DrawPrimitive"));
    const RecordedCall* buffer = m_host.render.Log().Find("GetDynamicBuffer");
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(6, buffer->Int(0));
    // The camera axes are fetched once for the whole string, not once a glyph.
    EXPECT_EQ(1u, m_host.render.Log().Count("GetCameraAxes"));
}

TEST_F(StringDraw3D, EveryColourCode)
{
    struct Case
    {
        const char* text;
        unsigned colour;
    };
    // A code is "^" and one character. The digits 0 to 7 pick the colours listed; "/", which comes
    // just before 0 in ASCII, gives black, and 9 and z, beyond 7, give white. With two codes in a
    // row the later one holds.
    const Case cases[] = {
        {"a", 0xFFFFFFFFu},    {"^0a", 0xFF000000u}, {"^1a", 0xFF0000FFu}, {"^2a", 0xFF00FF00u},
        {"^3a", 0xFF00FFFFu},  {"^4a", 0xFFFF0000u}, {"^5a", 0xFFFF00FFu}, {"^6a", 0xFFFFFF00u},
        {"^7a", 0xFFFFFFFFu},  {"^9a", 0xFFFFFFFFu}, {"^/a", 0xFF000000u}, {"^za", 0xFFFFFFFFu},
        {"^4^1a", 0xFF0000FFu},
    };
    for (const Case& c : cases)
    {
        ClearLogs();
        EXPECT_EQ(4, DrawString3D(CVector(0, 0, 0), c.text, 0, 1.0f)) << c.text;
        std::vector<std::vector<TexturedVertex>> glyphs = Glyphs3D();
        ASSERT_EQ(1u, glyphs.size()) << c.text;
        EXPECT_EQ(c.colour, glyphs[0][6].colour) << c.text;
        EXPECT_EQ(0xFF000000u, glyphs[0][0].colour) << c.text << ": the shadow stays black";
    }
    ClearLogs();
    EXPECT_EQ(4, DrawString3D(CVector(0, 0, 0), "a^", 0, 1.0f)) << "a closing \"^\" is ignored";
    EXPECT_EQ(0, DrawString3D(CVector(0, 0, 0), "^2", 0, 1.0f)) << "a code alone draws nothing";
}

TEST_F(StringDraw3D, ACodeThenTwoLettersAndAClosingCaret)
{
    EXPECT_EQ(8, DrawString3D(CVector(0, 0, 0), "^4ab^", 0, 1.0f));
    std::vector<std::vector<TexturedVertex>> glyphs = Glyphs3D();
    ASSERT_EQ(2u, glyphs.size());
    // A code holds until another replaces it, so both letters have the colour of "^4". The closing
    // caret has no character after it and leaves no glyph.
    for (int k = 6; k < 12; ++k)
    {
        EXPECT_EQ(0xFFFF0000u, glyphs[0][k].colour);
        EXPECT_EQ(0xFFFF0000u, glyphs[1][k].colour);
    }
}

TEST_F(StringDraw3D, CentringScaleAndLineFeeds)
{
    // "ab" measures 16 x 16 units without its code; centred, the pen starts
    // at -8, -8 (scale 1), so "a" spans -8..-2 horizontally, x 2 x that.
    EXPECT_EQ(8, DrawString3D(CVector(0, 0, 0), "^2ab", 1, 1.0f));
    std::vector<std::vector<TexturedVertex>> glyphs = Glyphs3D();
    ASSERT_EQ(2u, glyphs.size());
    // The pen's values are doubled: -8 to -2 becomes -16 to -4 across, and -8 to 4 becomes -16 to
    // 8 upwards. If "^2" were measured as text, the pen would start further left.
    ExpectQuad3D(&glyphs[0][6], -16.0f, -16.0f, -4.0f, 8.0f, 1.0f, 0xFF00FF00u, CellOf(0));

    // Scale 0.5: a 3 x 6 glyph; a line feed goes back to the start and
    // down by "A"'s 15-pixel cell times the scale.
    ClearLogs();
    EXPECT_EQ(8, DrawString3D(CVector(0, 0, 0), "a\nb", 0, 0.5f));
    glyphs = Glyphs3D();
    ASSERT_EQ(2u, glyphs.size());
    ExpectQuad3D(&glyphs[0][6], 0.0f, 0.0f, 6.0f, 12.0f, 1.0f, 0xFFFFFFFFu, CellOf(0));
    // The line feed lowers the pen by 15 x 0.5 = 7.5, doubled to 15, so "b" spans -15 to -3.
    ExpectQuad3D(&glyphs[1][6], 0.0f, -15.0f, 6.0f, -3.0f, 1.0f, 0xFFFFFFFFu, CellOf(1));
}

TEST_F(StringDraw3D, RenderStatesAndFailures)
{
    EXPECT_EQ(4, DrawString3D(CVector(0, 0, 0), "a", 2, 1.0f));
    // Passing 2 adds one more set of B after the usual two and one more restore at the end. B is
    // set twice and restored twice, so no set is left without its restore.
    const std::vector<std::string> expected = {"SetDeviceStateA 2", "SetDeviceStateB 2", "SetDeviceStateB 0",
                                               "RestoreDeviceStateB", "RestoreDeviceStateA", "RestoreDeviceStateB"};
    EXPECT_EQ(expected, StateCalls());
    ClearLogs();
    EXPECT_EQ(4, DrawString3D(CVector(0, 0, 0), "a", 0, 1.0f));
    const std::vector<std::string> plain = {"SetDeviceStateA 2", "SetDeviceStateB 2", "RestoreDeviceStateB",
                                            "RestoreDeviceStateA"};
    EXPECT_EQ(plain, StateCalls());
    ClearLogs();
    EXPECT_EQ(0, DrawString3D(CVector(0, 0, 0), "", 0, 1.0f));
    EXPECT_TRUE(Glyphs3D().empty());
}

}  // namespace
