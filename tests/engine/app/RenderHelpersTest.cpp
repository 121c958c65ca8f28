// The debug primitives as the recording device sees them: each one's
// vertex kind, the vertices written with their z, rhw and texture
// coordinates, the edge order, and the draw call; the quad batch through
// the application; the softened texture copy and the height-grid normals.
#include "FrameFixture.h"

#include "app/renderHelpers.h"
#include "core/OrientedBox.h"
#include "support/TestSupport.h"

#include <cmath>

namespace {

typedef std::vector<std::string> Lines;

// Reads the drawn geometry back from the call log. The vertices are found in the UnlockBuffer
// calls, which name only a buffer, so the format has to be looked up through the GetDynamicBuffer
// call that returned that buffer.
class Primitives : public test::FrameFixture
{
protected:
    // The vertices of every unlock of the format's dynamic buffer.
    template <class Vertex>
    std::vector<Vertex> Written(int format) const
    {
        // Vertices of several draws are joined in call order, so a test indexes across them: a
        // triangle and a quad give 0 to 2 and 3 to 8.
        std::vector<Vertex> out;
        for (const RecordedCall& call : render.Log().Calls())
            if (call.name == "UnlockBuffer" && DynamicFormat(call.Int(0)) == format)
            {
                std::vector<Vertex> v = call.Array<Vertex>(1);
                out.insert(out.end(), v.begin(), v.end());
            }
        return out;
    }
    int DynamicFormat(int64_t buffer) const
    {
        for (const RecordedCall& call : render.Log().Calls())
            if (call.name == "GetDynamicBuffer" && call.result == buffer)
                return int(call.Int(0));
        // No format is known when the log has no matching call, so clearing the log between
        // fetching a buffer and unlocking it would hide its vertices.
        return -1;
    }
    // The draw calls with the dynamic buffer's first vertex taken out.
    Lines Draws() const
    {
        // What stays is the primitive kind and the primitive count: (3, 2) stands for two
        // triangles, (1, 4) for four lines.
        Lines out;
        for (const RecordedCall& call : render.Log().Calls())
            if (call.name == "DrawPrimitive")
                out.push_back("DrawPrimitive(" + std::to_string(call.Int(0)) + ", " + std::to_string(call.Int(2)) +
                              ")");
        return out;
    }
    // Each drawn line's two ends, as "(x y z)-(x y z)".
    Lines LineEnds() const
    {
        Lines out;
        const std::vector<ColouredVertex> v = Written<ColouredVertex>(RENDER_FORMAT_COLOURED);
        // In a line list each line has two vertices of its own, so the step is two. The bound also
        // skips a single vertex left at the end.
        for (size_t k = 0; k + 1 < v.size(); k += 2)
            out.push_back(End(v[k]) + "-" + End(v[k + 1]));
        return out;
    }
    static std::string End(const ColouredVertex& v)
    {
        return StrFormat("(%g %g %g)", v.x, v.y, v.z).c_str();
    }
};

TEST_F(Primitives, ALineIsTwoColouredVerticesAndOneLineListDraw)
{
    app->DrawLine(CVector(1, 2, 3), CVector(4, 5, 6), 0xFF00FF00u);
    const RecordedCall* lock = render.Log().Find("LockDynamicBuffer");
    ASSERT_NE(nullptr, lock);
    EXPECT_EQ(RENDER_FORMAT_COLOURED, DynamicFormat(lock->Int(0)));
    EXPECT_EQ(2, lock->Int(1)) << "exactly the vertices needed";
    const std::vector<ColouredVertex> v = Written<ColouredVertex>(RENDER_FORMAT_COLOURED);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("(1 2 3)", End(v[0]));
    EXPECT_EQ("(4 5 6)", End(v[1]));
    EXPECT_EQ(0xFF00FF00u, v[0].colour);
    EXPECT_EQ(0xFF00FF00u, v[1].colour);
    const RecordedCall* draw = render.Log().Find("DrawPrimitive");
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ(RENDER_LINE_LIST, draw->Int(0));
    // The draw has to start where the lock placed the data, because the start vertex in the shared
    // dynamic buffer need not be 0.
    EXPECT_EQ(lock->result, draw->Int(1)) << "from the first locked vertex";
    EXPECT_EQ(1, draw->Int(2));
    EXPECT_EQ(lock->Int(0), render.GetBoundVertexBuffer());
    EXPECT_TRUE(render.Log().Errors().empty());
}

TEST_F(Primitives, ACrossIsThreeLinesAlongTheAxes)
{
    // The size is the distance from the centre to each end, so every line is twice as long: x runs
    // from 10 - 2 = 8 to 10 + 2 = 12.
    app->DrawCrossAt(CVector(10, 20, 30), 2, 0xFFFFFFFFu);
    const Lines expected = {"(8 20 30)-(12 20 30)", "(10 18 30)-(10 22 30)", "(10 20 28)-(10 20 32)"};
    EXPECT_EQ(expected, LineEnds());
}

TEST_F(Primitives, TrianglesAndQuadsCarryTheirTextureCorners)
{
    app->DrawTriangle(0, 0, 0, 1, 0, 0, 1, 1, 0, 0xFF112233u);
    app->DrawQuad(0, 0, 5, 2, 0, 5, 2, 2, 5, 0, 2, 5, 0xFF445566u);
    const std::vector<TexturedVertex> v = Written<TexturedVertex>(RENDER_FORMAT_TEXTURED);
    ASSERT_EQ(9u, v.size());
    struct Expected
    {
        float x, y, z, u, v;
        uint32_t colour;
    };
    // Texture corners go by the position inside a triangle, (0,0), (1,0), (1,1), and not by the
    // corner of the quad. Corner p2 therefore has (1,1) as the third vertex of the first triangle
    // and (1,0) as the second vertex of the second.
    const Expected expected[9] = {
        {0, 0, 0, 0, 0, 0xFF112233u}, {1, 0, 0, 1, 0, 0xFF112233u}, {1, 1, 0, 1, 1, 0xFF112233u},
        // (p0, p1, p2), then (p0, p2, p3)
        {0, 0, 5, 0, 0, 0xFF445566u}, {2, 0, 5, 1, 0, 0xFF445566u}, {2, 2, 5, 1, 1, 0xFF445566u},
        {0, 0, 5, 0, 0, 0xFF445566u}, {2, 2, 5, 1, 0, 0xFF445566u}, {0, 2, 5, 1, 1, 0xFF445566u},
    };
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_FLOAT_EQ(expected[k].x, v[k].x) << k;
        EXPECT_FLOAT_EQ(expected[k].y, v[k].y) << k;
        EXPECT_FLOAT_EQ(expected[k].z, v[k].z) << k;
        EXPECT_FLOAT_EQ(expected[k].u, v[k].u) << k;
        EXPECT_FLOAT_EQ(expected[k].v, v[k].v) << k;
        EXPECT_EQ(expected[k].colour, v[k].colour) << k;
    }
    EXPECT_EQ((Lines{"DrawPrimitive(3, 1)", "DrawPrimitive(3, 2)"}), Draws());
}

// The order counts as well as the set of edges, since the test compares the whole list. Both loops
// visit the corners in the same order, and the verticals start from the lower loop's corners in
// that order too.
const Lines kUnitBoxEdges = {
    // the loop at minimum y
    "(0 0 0)-(0 0 1)", "(0 0 1)-(1 0 1)", "(1 0 1)-(1 0 0)", "(1 0 0)-(0 0 0)",
    // the same loop at maximum y
    "(0 1 0)-(0 1 1)", "(0 1 1)-(1 1 1)", "(1 1 1)-(1 1 0)", "(1 1 0)-(0 1 0)",
    // the verticals
    "(0 0 0)-(0 1 0)", "(0 0 1)-(0 1 1)", "(1 0 1)-(1 1 1)", "(1 0 0)-(1 1 0)",
};

TEST_F(Primitives, ABoxIsTwelveEdgesWithoutTexture)
{
    app->DrawBox(CVector(0, 0, 0), CVector(1, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(kUnitBoxEdges, LineEnds());
    const Lines textures = render.Log().Texts("SetTexture");
    // Exactly two calls, one for each stage, show that the textures are taken off once for the
    // whole box and not once per edge, although each edge is a draw of its own.
    EXPECT_EQ((Lines{"SetTexture(0, -1, -1)", "SetTexture(1, -1, -1)"}), textures);
    EXPECT_EQ(12u, render.Log().Count("DrawPrimitive"));
}

TEST_F(Primitives, ADegenerateBoxDrawsTwelveDegenerateLines)
{
    // There is no shortcut for a box without extent: all twelve lines are still drawn, each with
    // both ends on the same point.
    app->DrawBox(CVector(3, 4, 5), CVector(3, 4, 5), 0xFFFFFFFFu);
    const Lines ends = LineEnds();
    ASSERT_EQ(12u, ends.size());
    for (const std::string& e : ends)
        EXPECT_EQ("(3 4 5)-(3 4 5)", e);
    EXPECT_TRUE(render.Log().Errors().empty());
}

TEST_F(Primitives, AnOrientedBoxTurnsItsCornersAndMarksItsPosition)
{
    // A quarter turn about y: the matrix's rows take (x, y, z) to (z, y, -x).
    OrientedBox box;
    box.position = CVector(100, 0, 0);
    box.axis[0] = CVector(0, 0, 1);
    box.axis[1] = CVector(0, 1, 0);
    box.axis[2] = CVector(-1, 0, 0);
    box.min = CVector(0, 0, 0);
    box.max = CVector(1, 1, 1);
    // Each corner is multiplied by the axes as rows and then moved by the position: (1, 0, 1)
    // turns into (1, 0, -1) and ends at (101, 0, -1). No application is passed in, yet the lines
    // must arrive at this fixture's device.
    DrawOrientedBox(box, 0xFFFFFFFFu);
    const Lines ends = LineEnds();
    // Twelve box edges come first, then the three lines of the cross.
    ASSERT_EQ(15u, ends.size());
    const Lines expectedBox = {
        "(100 0 0)-(101 0 0)", "(101 0 0)-(101 0 -1)", "(101 0 -1)-(100 0 -1)", "(100 0 -1)-(100 0 0)",
        "(100 1 0)-(101 1 0)", "(101 1 0)-(101 1 -1)", "(101 1 -1)-(100 1 -1)", "(100 1 -1)-(100 1 0)",
        "(100 0 0)-(100 1 0)", "(101 0 0)-(101 1 0)", "(101 0 -1)-(101 1 -1)", "(100 0 -1)-(100 1 -1)",
    };
    EXPECT_EQ(expectedBox, Lines(ends.begin(), ends.begin() + 12));
    // The cross reaches 10 units each way from the box's position, not from the middle of its
    // extents, and its lines follow the world axes without the turn.
    const Lines cross = {"(90 0 0)-(110 0 0)", "(100 -10 0)-(100 10 0)", "(100 0 -10)-(100 0 10)"};
    EXPECT_EQ(cross, Lines(ends.begin() + 12, ends.end()));
}

// Compares all fields of one vertex; tv is the second texture coordinate, as v is the vertex
// itself. A failure is reported at a line in here, so the caller has to be worked out from the
// values.
void ExpectScreenVertex(const ScreenVertex& v, float x, float y, float z, float rhw, float u, float tv,
                        uint32_t colour)
{
    EXPECT_FLOAT_EQ(x, v.x);
    EXPECT_FLOAT_EQ(y, v.y);
    EXPECT_FLOAT_EQ(z, v.z);
    EXPECT_FLOAT_EQ(rhw, v.rhw);
    EXPECT_FLOAT_EQ(u, v.u);
    EXPECT_FLOAT_EQ(tv, v.v);
    EXPECT_EQ(colour, v.colour);
}

TEST_F(Primitives, ScreenLinesAndFramesInTheirEdgeOrder)
{
    app->DrawScreenLine(1, 2, 3, 4, 0xFF010203u);
    app->DrawScreenRectFrame(10, 20, 30, 40, 0xFF040506u);
    const std::vector<ScreenVertex> v = Written<ScreenVertex>(RENDER_FORMAT_SCREEN);
    ASSERT_EQ(10u, v.size());
    ExpectScreenVertex(v[0], 1, 2, 0.5f, 0.5f, 0, 0, 0xFF010203u);
    ExpectScreenVertex(v[1], 3, 4, 0.5f, 0.5f, 1, 1, 0xFF010203u);
    // The last two arguments of the frame are the opposite corner, not a size. Its four edges run
    // round from (10, 20) and back, and each repeats the corner where the previous one ended,
    // which makes eight vertices for one draw of four lines.
    const float ends[8][2] = {{10, 20}, {30, 20}, {30, 20}, {30, 40}, {30, 40}, {10, 40}, {10, 40}, {10, 20}};
    for (int k = 0; k < 8; ++k)
        ExpectScreenVertex(v[2 + k], ends[k][0], ends[k][1], 0.5f, 0.5f, float(k % 2), float(k % 2), 0xFF040506u);
    EXPECT_EQ((Lines{"DrawPrimitive(1, 1)", "DrawPrimitive(1, 4)"}), Draws());
}

TEST_F(Primitives, VirtualRectanglesAreConvertedToTheScreen)
{
    // Twice the fixture's 1024 x 768 in both directions, so virtual (10, 20) has to arrive as (20,
    // 40). At the fixture's own size a missing conversion would not show.
    render.SetScreenSize(2048, 1536);
    app->DrawRectFrame(10, 20, 30, 40, 0xFFFFFFFFu);
    app->DrawRect(10, 20, 30, 40, 0xFF111111u);
    app->DrawTexturedRect(10, 20, 0.25f, 0.5f, 30, 40, 0.75f, 1.0f, 0xFF222222u);
    // The frame fills vertices 0 to 7, the plain rectangle 8 to 11 and the textured one 12 to 15.
    const std::vector<ScreenVertex> v = Written<ScreenVertex>(RENDER_FORMAT_SCREEN);
    ASSERT_EQ(16u, v.size());
    ExpectScreenVertex(v[0], 20, 40, 0.5f, 0.5f, 0, 0, 0xFFFFFFFFu);
    ExpectScreenVertex(v[1], 60, 40, 0.5f, 0.5f, 1, 1, 0xFFFFFFFFu);
    // The screen quads' strip: left-bottom, left-top, right-bottom, right-top.
    ExpectScreenVertex(v[8], 20, 80, 0, 0.1f, 0, 1, 0xFF111111u);
    // Filled rectangles are written with z 0 and rhw 0.1, where lines and frames have 0.5 for
    // both.
    ExpectScreenVertex(v[11], 60, 40, 0, 0.1f, 1, 0, 0xFF111111u);
    // The left-bottom vertex mixes the two texture corners given: u 0.25 from the first and v 1.0
    // from the second.
    ExpectScreenVertex(v[12], 20, 80, 0, 0.1f, 0.25f, 1.0f, 0xFF222222u);
    ExpectScreenVertex(v[15], 60, 40, 0, 0.1f, 0.75f, 0.5f, 0xFF222222u);
}

TEST_F(Primitives, NothingWithoutADevice)
{
    app->SetDevices(nullptr, nullptr, nullptr);
    app->DrawLine(CVector(0, 0, 0), CVector(1, 1, 1), 0);
    app->DrawBox(CVector(0, 0, 0), CVector(1, 1, 1), 0);
    app->DrawScreenRectFrame(0, 0, 1, 1, 0);
    app->DrawRect(0, 0, 1, 1, 0);
    // The whole log is compared, so without a device no buffer may be fetched and no texture set
    // either, not just no draw made.
    EXPECT_TRUE(render.Log().Calls().empty());
}

// ---- the batch

TEST_F(Primitives, AScreenSquaresCornersInTheBatch)
{
    // The size is half the side, so x runs from 92 to 108 and y from 42 to 58. The corners go
    // round the square instead of in strip order; the indexed draw makes two triangles from the
    // four vertices.
    app->BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
    app->AddScreenSquare(100, 50, 8, 0xFFABCDEFu);
    app->FlushPrimitiveBatch();
    const std::vector<ScreenVertex> v = Written<ScreenVertex>(RENDER_FORMAT_SCREEN);
    ASSERT_EQ(4u, v.size());
    ExpectScreenVertex(v[0], 92, 42, 0, 0.5f, 0, 0, 0xFFABCDEFu);
    ExpectScreenVertex(v[1], 108, 42, 0, 0.5f, 1, 0, 0xFFABCDEFu);
    ExpectScreenVertex(v[2], 108, 58, 0, 0.5f, 1, 1, 0xFFABCDEFu);
    ExpectScreenVertex(v[3], 92, 58, 0, 0.5f, 0, 1, 0xFFABCDEFu);
    const Lines draws = render.Log().Texts("DrawIndexed");
    EXPECT_EQ((Lines{"DrawIndexed(3, 0, 4, 0, 2)"}), draws);
}

TEST_F(Primitives, TheThousandthQuadFlushesTheFirst999)
{
    app->BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
    for (int k = 0; k < 999; ++k)
        app->AddScreenSquare(float(k), 0, 1, 0xFFFFFFFFu);
    // The batch holds 999 quads and draws nothing until one more arrives. That one first sends out
    // 999 x 4 = 3996 vertices as 999 x 2 = 1998 triangles, and then opens the next batch.
    EXPECT_EQ(0u, render.Log().Count("DrawIndexed"));
    app->AddScreenSquare(999, 0, 1, 0xFFFFFFFFu);
    EXPECT_EQ((Lines{"DrawIndexed(3, 0, 3996, 0, 1998)"}), render.Log().Texts("DrawIndexed"));
    app->FlushPrimitiveBatch();
    const Lines draws = render.Log().Texts("DrawIndexed");
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("DrawIndexed(3, 0, 4, 0, 2)", draws[1]);
    // The last quad is the thousandth square, centred at x 999.
    const std::vector<ScreenVertex> v = Written<ScreenVertex>(RENDER_FORMAT_SCREEN);
    ASSERT_EQ(4000u, v.size());
    // Vertex 3996 is the first one after the 999 full quads; with a half size of 1 its x is 999 -
    // 1.
    EXPECT_FLOAT_EQ(998.0f, v[3996].x);
}

TEST_F(Primitives, BeginningABatchDropsWhatWasQueued)
{
    app->BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
    for (int k = 0; k < 5; ++k)
        app->AddScreenSquare(0, 0, 1, 0xFFFFFFFFu);
    app->BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
    // Flushing an empty batch must make no draw call at all.
    app->FlushPrimitiveBatch();
    EXPECT_EQ(0u, render.Log().Count("DrawIndexed"));
    EXPECT_EQ(1u, render.Log().Count("CreateIndexBuffer")) << "the index buffer is made once";
}

TEST_F(Primitives, TheWorldBatchAllocatesFromItsOwnStorage)
{
    app->BeginPrimitiveBatch(RENDER_FORMAT_TEXTURED);
    // The call hands out room for four vertices inside the batch. The caller fills it in place
    // before the flush; there is no second call to submit them.
    TexturedVertex* quad = app->AllocBatchQuad24();
    for (int k = 0; k < 4; ++k)
        quad[k] = TexturedVertex{float(k), 0, 0, 0xFFFFFFFFu, 0, 0};
    app->FlushPrimitiveBatch();
    const std::vector<TexturedVertex> v = Written<TexturedVertex>(RENDER_FORMAT_TEXTURED);
    ASSERT_EQ(4u, v.size());
    EXPECT_FLOAT_EQ(3.0f, v[3].x);
}

// ---- the softened copy

class Soften : public Primitives
{
protected:
    Soften()
    {
        source = render.CreateTexture("source", 64, 64, 0);
        target = render.CreateRenderTexture("target", 64, 64, 0);
        // The log is emptied so that the exact call sequence checked later starts with the
        // softening itself and not with the making of these textures.
        render.Log().Clear();
    }
    // The squares drawn: centre and half size from each strip.
    Lines Squares() const
    {
        Lines out;
        // Vertices k and k + 3 of a strip are opposite corners. Their mean is the centre, and half
        // their distance in x is the half size.
        const std::vector<ScreenVertex> v = Written<ScreenVertex>(RENDER_FORMAT_SCREEN);
        for (size_t k = 0; k + 3 < v.size(); k += 4)
            out.push_back(StrFormat("(%g %g) %g", (v[k].x + v[k + 3].x) / 2, (v[k].y + v[k + 3].y) / 2,
                                    (v[k + 3].x - v[k].x) / 2)
                              .c_str());
        return out;
    }
    int source = -1, target = -1;
};

TEST_F(Soften, OneSampleDrawsOneSquareSlightlyLargerThanTheTexture)
{
    EXPECT_TRUE(TexSoften(render, target, source, 1, 0.1f, 0xFF808080u));
    EXPECT_EQ((Lines{"(32 32) 32.5"}), Squares());
    Lines calls;
    // Calls that only move vertices are left out. What remains shows the order around the drawing:
    // the target is begun before the clear, and the device state is restored before the target is
    // ended.
    for (const std::string& name : render.Log().Names())
        if (name != "GetDynamicBuffer" && name != "LockDynamicBuffer" && name != "UnlockBuffer" &&
            name != "SetVertexBuffer" && name != "DrawPrimitive")
            calls.push_back(name);
    const Lines expected = {"GetTextureSize", "BeginRenderToTexture", "Clear",          "SetTexture",
                            "SetDeviceStateA", "RestoreDeviceStateA", "EndRenderToTexture"};
    EXPECT_EQ(expected, calls);
    // The target is cleared to 0xFFFFFFFF, whatever colour is passed for the squares.
    EXPECT_EQ("Clear(1, 4294967295)", render.Log().Texts("Clear")[0]);
    EXPECT_EQ(StrFormat("SetTexture(0, %d, -1)", source).c_str(), render.Log().Texts("SetTexture")[0]);
    EXPECT_EQ(StrFormat("BeginRenderToTexture(%d, 0) -> 1", target).c_str(),
              render.Log().Texts("BeginRenderToTexture")[0]);
    EXPECT_EQ("SetDeviceStateA(2)", render.Log().Texts("SetDeviceStateA")[0]);
    EXPECT_TRUE(render.OpenStacks().empty());
}

TEST_F(Soften, TwoSamplesWithoutSpreadDrawFourSquaresAtOnePlace)
{
    EXPECT_TRUE(TexSoften(render, target, source, 2, 0.0f, 0xFF808080u));
    // The sample count applies to each direction, so 2 gives 2 x 2 squares. Without spread they
    // all cover the texture exactly, 32 being half of 64.
    EXPECT_EQ(Lines(4, "(32 32) 32"), Squares());
}

TEST_F(Soften, SamplesSpreadRowByRow)
{
    // step = 64 x 0.25 x 2 / 2 = 16: offsets -0.25 and 15.75.
    EXPECT_TRUE(TexSoften(render, target, source, 2, 0.25f, 0xFF808080u));
    // The offsets are added to the centre: 32 - 0.25 = 31.75 and 32 + 15.75 = 47.75. The second
    // coordinate changes fastest.
    const Lines expected = {"(31.75 31.75) 32", "(31.75 47.75) 32", "(47.75 31.75) 32", "(47.75 47.75) 32"};
    EXPECT_EQ(expected, Squares());
}

TEST_F(Soften, ARefusedTargetIsLoggedAndNothingIsDrawn)
{
    test::KernelLog log;
    render.SetRenderToTextureWorks(false);
    EXPECT_FALSE(TexSoften(render, target, source, 2, 0.0f, 0xFF808080u));
    EXPECT_TRUE(log.Contains("TexSoften: cannot set rt to tex"));
    EXPECT_EQ(0u, render.Log().Count("DrawPrimitive"));
    // The refusal comes before any device state is set, so the early return leaves nothing to
    // restore.
    EXPECT_EQ(0u, render.Log().Count("SetDeviceStateA"));
}

// ---- height grids

uint32_t Packed(float x, float y, float z, float alpha)
{
    // The value is cut towards zero and goes through a signed type, because converting a negative
    // float straight to unsigned is undefined. Only the low byte is kept, so larger values wrap.
    auto byte = [](float v) { return uint32_t(int32_t(v)) & 0xFF; };
    // Components from -1 to 1 map to 1 to 255, with 0 at 128. The alpha is not limited to 1: a
    // height of 2 gives 510, which is stored as 254.
    return byte(alpha * 255.0f) << 24 | byte(x * 127.0f + 128.0f) << 16 | byte(y * 127.0f + 128.0f) << 8 |
           byte(z * 127.0f + 128.0f);
}

TEST(HeightsToNormals, AFlatGridPointsStraightUp)
{
    const uint16_t heights[5 * 4] = {};
    uint32_t out[3 * 3];
    HeightsToNormals(heights, out, 5, 3);
    const uint32_t up = Packed(0, 0, 1.0f / std::sqrt(1.0000001f), 0);
    for (uint32_t v : out)
        EXPECT_EQ(up, v);
    // The lowest byte is masked out: z sits at or just below 255 there, where rounding decides the
    // last step.
    EXPECT_EQ(0x00808000u, up & 0xFFFFFF00u) << "no slope, no height";
}

TEST(HeightsToNormals, ARampStepsByOneAlongItsSamples)
{
    // Sample j holds 2j: dx = 2 and dz = 2 x width = 8 everywhere; rows
    // start width - 1 samples apart, so row r's first sample is 3r.
    const int width = 4, rows = 3;
    uint16_t heights[4 * 4];
    for (int j = 0; j < 16; ++j)
        heights[j] = uint16_t(2 * j);
    // Each row yields width - 2 normals, here two, while the source moves on by width - 1 samples.
    // Hence r * 2 + i on the output side and 3 * r + i on the input side.
    uint32_t out[2 * 3];
    HeightsToNormals(heights, out, width, rows);
    // The length is sqrt(69), so s is about 0.1204 and the normal (0.241, 0.963, 0.120) packs to
    // the bytes 158, 250 and 143 everywhere. Only the alpha differs: row 1 starts at sample 3 with
    // height 6, and 6 x 255 = 1530 leaves 250.
    const float s = 1.0f / std::sqrt(4.0f + 64.0f + 1.0000001f);
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < width - 2; ++i)
            EXPECT_EQ(Packed(2 * s, 8 * s, s, float(2 * (3 * r + i))), out[r * 2 + i]) << r << " " << i;
}

}  // namespace

namespace {

TEST_F(Primitives, DrawTextConvertsToTheScreenAndDrawsThroughDrawString)
{
    render.SetScreenSize(2048, 1536);
    app->DrawText(100, 50, 0xFF00FF00u, CStr("hello"), 1, 3);
    const RecordedCall* text = render.Log().Find("Text");
    ASSERT_NE(nullptr, text);
    // The position is doubled for the 2048 x 1536 screen, while the colour, flags and font index
    // pass through unchanged; 4278255360 is 0xFF00FF00 in decimal. The entry comes from FrameApp's
    // own DrawString, which logs the text instead of drawing it.
    EXPECT_EQ("Text(200, 100, 4278255360, \"hello\", 1, 3)", text->ToString());
}

}  // namespace
