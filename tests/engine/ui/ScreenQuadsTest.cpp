// The screen quads and the host's rectangle helpers, read back from the
// recording device's vertex writes.
#include "UiTestSupport.h"

#include "core/ScreenQuads.h"

#include <cmath>

using uitest::Quad;
using uitest::RecordingUiHost;

namespace {

// Checks the geometry that the screen quad functions and the host's drawing helpers send to the
// device. Each drawing call locks four vertices, fills them and unlocks them, and the recorder
// keeps the contents with the unlock call. This helper fetches them from the nth unlock, counted
// from zero, so one device can serve several draws in a test. If there was no such unlock it
// returns an empty vector, which is why tests assert a size of four before indexing. The host
// tests add the conversion from interface units to pixels.
std::vector<ScreenVertex> Vertices(const RecordingRenderDevice& device, size_t nth = 0)
{
    const RecordedCall* unlock = device.Log().Find("UnlockBuffer", nth);
    return unlock ? unlock->Array<ScreenVertex>(1) : std::vector<ScreenVertex>();
}

// The depth of 0 and rhw of 0.1 are the same for every quad checked here; t is compared with the
// vertex's v coordinate. Positions get a tolerance because rotated corners pass through sine and
// cosine.
void ExpectVertex(const ScreenVertex& v, float x, float y, float u, float t, uint32_t colour)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_FLOAT_EQ(v.rhw, 0.1f);
    EXPECT_EQ(v.colour, colour);
    EXPECT_NEAR(v.u, u, 1e-4f);
    EXPECT_NEAR(v.v, t, 1e-4f);
}

}  // namespace

TEST(ScreenQuads, RectIsOneLockOfFourVerticesThenAStripOfTwo)
{
    RecordingRenderDevice device;
    DrawScreenRect(device, 10, 20, 110, 70, 0xFF00FF00u);
    const CallLog& log = device.Log();
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"GetDynamicBuffer", "LockDynamicBuffer", "UnlockBuffer",
                                                     "SetVertexBuffer", "DrawPrimitive"}));
    EXPECT_EQ(log.Calls()[0].Int(0), 4);
    // The buffer returned by the first call must be the one that is locked and later bound, or the
    // draw would read other vertices.
    int64_t buffer = log.Calls()[0].result;
    const RecordedCall& lock = log.Calls()[1];
    EXPECT_EQ(lock.Int(0), buffer);
    EXPECT_EQ(lock.Int(1), 4);
    EXPECT_EQ(lock.Int(2), 0);
    EXPECT_EQ(log.Calls()[3].Int(0), buffer);
    const RecordedCall& draw = log.Calls()[4];
    EXPECT_EQ(draw.Int(0), 4);
    EXPECT_EQ(draw.Int(1), lock.result) << "from the first vertex locked";
    EXPECT_EQ(draw.Int(2), 2);

    // Covers (10, 20) to (110, 70) with the texture upright: v 0 at the top.
    std::vector<ScreenVertex> v = Vertices(device);
    ASSERT_EQ(v.size(), 4u);
    // The order is bottom left, top left, bottom right, top right. As a strip, vertices 0, 1, 2
    // and 1, 2, 3 form the two triangles that cover the rectangle.
    ExpectVertex(v[0], 10, 70, 0, 1, 0xFF00FF00u);
    ExpectVertex(v[1], 10, 20, 0, 0, 0xFF00FF00u);
    ExpectVertex(v[2], 110, 70, 1, 1, 0xFF00FF00u);
    ExpectVertex(v[3], 110, 20, 1, 0, 0xFF00FF00u);
    EXPECT_TRUE(log.Errors().empty());
}

TEST(ScreenQuads, SecondQuadDrawsFromTheVerticesItLocked)
{
    RecordingRenderDevice device;
    DrawScreenRect(device, 0, 0, 1, 1, 1);
    DrawScreenRect(device, 0, 0, 1, 1, 2);
    const RecordedCall* lock = device.Log().Find("LockDynamicBuffer", 1);
    const RecordedCall* draw = device.Log().Find("DrawPrimitive", 1);
    ASSERT_TRUE(lock && draw);
    EXPECT_EQ(draw->Int(1), lock->result) << "the second lock's first vertex";
    // The two locks must start at different vertices; otherwise a draw that reused the first start
    // would also pass the check above.
    EXPECT_NE(lock->result, device.Log().Find("LockDynamicBuffer", 0)->result);
}

TEST(ScreenQuads, RectUVPutsEachCoordinateAtItsCorner)
{
    RecordingRenderDevice device;
    DrawScreenRectUV(device, 1, 2, 0.25f, 0.5f, 3, 4, 0.75f, 1.0f, 7);
    std::vector<ScreenVertex> v = Vertices(device);
    ASSERT_EQ(v.size(), 4u);
    // The left bottom vertex mixes the two corners given: x and u come from the first, y and v
    // from the second.
    ExpectVertex(v[0], 1, 4, 0.25f, 1.0f, 7);
    ExpectVertex(v[1], 1, 2, 0.25f, 0.5f, 7);
    ExpectVertex(v[2], 3, 4, 0.75f, 1.0f, 7);
    ExpectVertex(v[3], 3, 2, 0.75f, 0.5f, 7);
}

TEST(ScreenQuads, SquareAndQuad4UseTheRectangleCoordinates)
{
    RecordingRenderDevice device;
    DrawScreenSquare(device, 50, 60, 5, 9);
    DrawScreenQuad4(device, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    std::vector<ScreenVertex> s = Vertices(device, 0), q = Vertices(device, 1);
    ASSERT_EQ(s.size(), 4u);
    ASSERT_EQ(q.size(), 4u);
    // The square is given by its centre and half its side: 50 - 5 = 45 to 55 across, 60 - 5 = 55
    // to 65 down.
    ExpectVertex(s[0], 45, 65, 0, 1, 9);
    ExpectVertex(s[1], 45, 55, 0, 0, 9);
    ExpectVertex(s[2], 55, 65, 1, 1, 9);
    ExpectVertex(s[3], 55, 55, 1, 0, 9);
    // The four points are used in the order passed, so the caller must follow the strip order for
    // the texture to sit upright.
    ExpectVertex(q[0], 1, 2, 0, 1, 9);
    ExpectVertex(q[1], 3, 4, 0, 0, 9);
    ExpectVertex(q[2], 5, 6, 1, 1, 9);
    ExpectVertex(q[3], 7, 8, 1, 0, 9);
}

TEST(ScreenQuads, QuadKeepsItsDepth)
{
    RecordingRenderDevice device;
    // The 0.5 after the four arrays is the depth, which has to reach all four vertices.
    // ExpectVertex cannot be used here because it demands a depth of 0.
    ScreenQuad quad{{0, 0, 1, 1}, {1, 0, 1, 0}, {0, 0, 1, 1}, {1, 0, 1, 0}, 0.5f, 3};
    DrawScreenQuad(device, quad);
    std::vector<ScreenVertex> v = Vertices(device);
    ASSERT_EQ(v.size(), 4u);
    for (const ScreenVertex& x : v)
        EXPECT_EQ(x.z, 0.5f);
}

TEST(ScreenQuads, RotatedRectAtAngleZeroIsTheAxisAlignedRectangle)
{
    RecordingRenderDevice device;
    // With no rotation the pivot (3, 4) must cancel out, leaving 50 plus or minus 10 by 40 plus or
    // minus 5. The vertex order differs from the plain rectangle: top left, top right, bottom
    // left, bottom right.
    DrawScreenRotatedRect(device, 50, 40, 10, 5, 0xFFFFFFFFu, 0, 3, 4, 0, 0.5f, 0.5f);
    std::vector<ScreenVertex> v = Vertices(device);
    ASSERT_EQ(v.size(), 4u);
    ExpectVertex(v[0], 40, 35, 0, 0, 0xFFFFFFFFu);
    ExpectVertex(v[1], 60, 35, 1, 0, 0xFFFFFFFFu);
    ExpectVertex(v[2], 40, 45, 0, 1, 0xFFFFFFFFu);
    ExpectVertex(v[3], 60, 45, 1, 1, 0xFFFFFFFFu);
}

TEST(ScreenQuads, RotatedRectTurnsCornersAboutThePivotAndTextureAboutItsPivot)
{
    RecordingRenderDevice device;
    const float quarter = static_cast<float>(M_PI / 2);
    // A quarter turn about the centre: (x, y) becomes (-y, x).
    DrawScreenRotatedRect(device, 50, 40, 10, 5, 1, quarter, 0, 0, quarter, 0.5f, 0.5f);
    std::vector<ScreenVertex> v = Vertices(device);
    ASSERT_EQ(v.size(), 4u);
    // The top left corner lies at (-10, -5) from the centre and turns to (5, -10), which lands on
    // (55, 30). Its texture coordinate (0, 0) is (-0.5, -0.5) from the texture pivot, turns to
    // (0.5, -0.5) and becomes (1, 0).
    ExpectVertex(v[0], 55, 30, 1, 0, 1);
    ExpectVertex(v[1], 55, 50, 1, 1, 1);
    ExpectVertex(v[2], 45, 30, 0, 0, 1);
    ExpectVertex(v[3], 45, 50, 0, 1, 1);
}

TEST(ScreenQuads, RotatePointAboutACentre)
{
    float x = 3, y = 1;
    // The point is changed in place. Its offset from the centre, (1, 0), turns to (-1, 0), so x
    // becomes 2 - 1 = 1 and y stays.
    RotatePointAbout(x, y, static_cast<float>(M_PI), 2, 1);
    EXPECT_NEAR(x, 1, 1e-5f);
    EXPECT_NEAR(y, 1, 1e-5f);
}

TEST(UiHostDrawing, TexturedRectConvertsBothCornersToPixels)
{
    RecordingUiHost host;
    host.render.SetScreenSize(2048, 1536);
    host.DrawTexturedRect(10, 20, 0.1f, 0.2f, 110, 70, 0.9f, 0.8f, 5);
    std::vector<ScreenVertex> v = Vertices(host.render);
    ASSERT_EQ(v.size(), 4u);
    // This screen size doubles interface units, so 10 becomes 20 and 70 becomes 140. Texture
    // coordinates are not scaled.
    ExpectVertex(v[0], 20, 140, 0.1f, 0.8f, 5);
    ExpectVertex(v[1], 20, 40, 0.1f, 0.2f, 5);
    ExpectVertex(v[2], 220, 140, 0.9f, 0.8f, 5);
    ExpectVertex(v[3], 220, 40, 0.9f, 0.2f, 5);
}

TEST(UiHostDrawing, RectConvertsToPixelsWithTheWholeTexture)
{
    RecordingUiHost host;
    host.render.SetScreenSize(512, 384);
    host.DrawRect(100, 200, 300, 400, 6);
    std::vector<ScreenVertex> v = Vertices(host.render);
    ASSERT_EQ(v.size(), 4u);
    // At 512 x 384 the factor is one half, so 100 becomes 50 and 400 becomes 200.
    ExpectVertex(v[0], 50, 200, 0, 1, 6);
    ExpectVertex(v[1], 50, 100, 0, 0, 6);
    ExpectVertex(v[2], 150, 200, 1, 1, 6);
    ExpectVertex(v[3], 150, 100, 1, 0, 6);
}

TEST(UiHostDrawing, RotatedSpriteConvertsPositionSizesAndPivot)
{
    RecordingUiHost host;
    host.render.SetScreenSize(2048, 1536);
    host.DrawRotatedSprite(50, 40, 10, 5, 1, 0, 0, 0, 0, 0, 0);
    std::vector<ScreenVertex> v = Vertices(host.render);
    ASSERT_EQ(v.size(), 4u);
    // The centre doubles to (100, 80) and the half sizes to 20 and 10, so opposite corners are
    // (80, 70) and (120, 90).
    ExpectVertex(v[0], 80, 70, 0, 0, 1);
    ExpectVertex(v[3], 120, 90, 1, 1, 1);
}

TEST(UiHostDrawing, NothingWithoutARenderDevice)
{
    struct NoDevice : RecordingUiHost
    {
        // The recording device still exists in the base class, so its empty log shows that none of
        // the three helpers reached it by another way.
        RenderDevice* GetRenderDevice() override { return nullptr; }
    } host;
    host.DrawRect(0, 0, 1, 1, 1);
    host.DrawTexturedRect(0, 0, 0, 0, 1, 1, 1, 1, 1);
    host.DrawRotatedSprite(0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(host.render.Log().Calls().empty());
}
