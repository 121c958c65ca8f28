// Convex volumes: the view pyramid, sphere and box tests, narrowing, and
// the planar helpers.
#include "SceneTestSupport.h"

#include "scene/Clipping.h"
#include "scene/ConvexVolume.h"

#include <cmath>

namespace {

// Checks how a convex volume builds its planes from angles, a camera or a polygon, and how it then
// answers for points, spheres and boxes, with free helpers for polygons and rectangles beside it.
// Several cases start from Example(), whose round angles and depths let the expected answers be
// worked out by hand. Narrowing and translating change the volume itself, so each case builds its
// own.
const float kPi = 3.14159265358979f;

class ConvexVolumeTest : public test::SceneTest
{
};

// The view looks along +z. The fourth argument is the full angle across x and the fifth across y,
// so the half angles are 45 and 30 degrees.
ConvexVolume Example()
{
    ConvexVolume volume;
    volume.SetFrustum(CVector(0, 0, 0), CMatrix::Identity(), kPi / 2, kPi / 3, 0.1f, 100);
    return volume;
}

TEST_F(ConvexVolumeTest, FrustumPlanesOfTheIdentityView)
{
    ConvexVolume volume = Example();
    ASSERT_EQ(volume.GetPlaneCount(), 6u);
    // Each row is an outward normal and a distance; a point is inside while normal · point ≤
    // distance. The near row reads −z ≤ −0.1, that is z ≥ 0.1.
    const float expected[6][4] = {
        {0, 0.866f, -0.5f, 0}, {0, -0.866f, -0.5f, 0}, {-0.707f, 0, -0.707f, 0},
        {0.707f, 0, -0.707f, 0}, {0, 0, 1, 100},        {0, 0, -1, -0.1f},
    };
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(volume.GetPlane(i)[k], expected[i][k], 1e-3f) << i << "," << k;
    EXPECT_TRUE(volume.ContainsPoint(CVector(0, 0, 50)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(0, 0, 0.05f)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(0, 0, 101)));
    // At depth 50 the half width is 50 × tan 45° = 50 and the half height 50 × tan 30° ≈ 28.9, so
    // x = 51 and y = 30 are just out and y = 28 is in.
    EXPECT_FALSE(volume.ContainsPoint(CVector(51, 0, 50)));
    EXPECT_TRUE(volume.ContainsPoint(CVector(0, 28, 50)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(0, 30, 50)));
}

TEST_F(ConvexVolumeTest, CameraVolumeWidensTheWiderSideOfTheViewport)
{
    // The viewport has to be on the device first: the call below is given an angle but no viewport
    // size.
    host.device.SetViewport(0, 0, 200, 100, 0, 1);
    CMatrix view = CMatrix::Identity();
    host.device.SetViewMatrix(view);
    ConvexVolume volume;
    volume.SetFrustumFromCamera(100, 1, 0.1f, kPi / 4);
    // 2:1 viewport: fovX = 2 × 45°, fovY = 45°.
    EXPECT_NEAR(volume.GetPlane(3)[0], std::cos(kPi / 4), 1e-3f);
    // A side normal holds the cosine of half the full angle: 90° gives cos 45° here above, 45°
    // gives cos 22.5°.
    EXPECT_NEAR(volume.GetPlane(0)[1], std::cos(kPi / 8), 1e-3f);
}

TEST_F(ConvexVolumeTest, VolumeWithoutPlanesContainsEverything)
{
    ConvexVolume empty;
    const float box[6] = {1e6f, 1e6f, 1e6f, 2e6f, 2e6f, 2e6f};
    EXPECT_TRUE(empty.IntersectsSphere(CVector(1e9f, 0, 0), 0));
    EXPECT_EQ(empty.ClassifyBox(false, box, CVector(0, 0, 0)), 2);
    // When asked only to reject, the answer stops at 1, "not out", even where the full test says
    // 2, "wholly inside".
    EXPECT_EQ(empty.ClassifyBox(true, box, CVector(0, 0, 0)), 1);
}

TEST_F(ConvexVolumeTest, BoxesAreRejectedOnlyBeyondTheFiftyUnitMargin)
{
    ConvexVolume volume = Example();
    struct Case
    {
        float zMin, zMax;
        bool rejectOnly;
        int expected;
    };
    const Case cases[] = {
        {140, 150, false, 1},  // 40 beyond the far plane: kept, partly
        {160, 170, false, 0},  // 60 beyond: out
        {140, 150, true, 1},
        {160, 170, true, 0},
        {40, 50, false, 2},
        {90, 110, false, 1},
    };
    for (const Case& c : cases)
    {
        // A box is its minimum corner followed by its maximum corner, relative to the offset
        // passed with it.
        const float box[6] = {-1, -1, c.zMin, 1, 1, c.zMax};
        EXPECT_EQ(volume.ClassifyBox(c.rejectOnly, box, CVector(0, 0, 0)), c.expected) << c.zMin;
    }
    const float box[6] = {-1, -1, -5, 1, 1, 5};
    EXPECT_EQ(volume.ClassifyBox(false, box, CVector(0, 0, 45)), 2);  // offset moves it in
    // Spheres get no margin: the centre lies 5 beyond the far plane, so radius 6 reaches in and
    // radius 4 does not.
    EXPECT_TRUE(volume.IntersectsSphere(CVector(0, 0, 105), 6));
    EXPECT_FALSE(volume.IntersectsSphere(CVector(0, 0, 105), 4));
}

TEST_F(ConvexVolumeTest, NarrowingDropsThePlanesTheBoxSatisfies)
{
    ConvexVolume volume = Example();
    const float box[6] = {-1, -1, 90, 1, 1, 110};  // crosses only the far plane
    volume.NarrowToBox(box, CVector(0, 0, 0));
    // Bit i stands for plane i. The box is inside the four sides and the near plane, which clears
    // bits 0 to 3 and 5; the far plane's bit 4 stays, as do the unused high bits.
    EXPECT_EQ(volume.GetActiveMask(), ~0x2Fu | 0x10u);
    // A point beyond the side planes now passes: they are switched off.
    EXPECT_TRUE(volume.ContainsPoint(CVector(500, 0, 50)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(0, 0, 101)));
    // The mask stays with the volume, so later point tests would go on ignoring the side planes
    // without this reset.
    volume.ResetActivePlanes();
    EXPECT_FALSE(volume.ContainsPoint(CVector(500, 0, 50)));
    const float out[6] = {-1, -1, 101, 1, 1, 102};
    // This box starts only 1 beyond the far plane and is still out: the fifty unit margin of
    // ClassifyBox does not apply here.
    EXPECT_EQ(volume.ClassifyBoxAndNarrow(out, CVector(0, 0, 0)), 0);
    EXPECT_EQ(volume.ClassifyBoxAndNarrow(box, CVector(0, 0, 0)), 1);
}

TEST_F(ConvexVolumeTest, TranslatedVolumeMovesWithTheOffset)
{
    ConvexVolume volume = Example();
    // The depth range 0.1 to 100 becomes 1000.1 to 1100, so the old inside point at 50 now falls
    // short of the near plane.
    volume.Translate(CVector(0, 0, 1000));
    EXPECT_TRUE(volume.ContainsPoint(CVector(0, 0, 1050)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(0, 0, 50)));
}

TEST_F(ConvexVolumeTest, PointInConvexPolygon)
{
    // Counter-clockwise in x-y: the edge normals (Δy, −Δx) point out.
    const CVector square[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    struct Case
    {
        CVector point;
        bool inside;
    };
    // Only x and y count, as the point at z = 99 shows, and a corner of the square is inside.
    const Case cases[] = {
        {{5, 5, 0}, true},    {{-1, 5, 0}, false}, {{11, 5, 0}, false},
        {{5, 10.0005f, 0}, true},  // within 0.001 of an edge
        {{5, -0.5f, 0}, false}, {{0, 0, 99}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInConvexPolygon(square, 4, c.point), c.inside) << c.point.x << " " << c.point.y;
}

TEST_F(ConvexVolumeTest, SegmentsAreClippedOntoTheRectangle)
{
    const float rect[4] = {0, 0, 10, 10};
    EXPECT_EQ(RectOutcode(CVector(-1, 11, 0), rect), 1 | 8);
    EXPECT_EQ(RectOutcode(CVector(11, -1, 0), rect), 2 | 4);
    EXPECT_EQ(RectOutcode(CVector(5, 5, 0), rect), 0);

    CVector across[2] = {{-5, 5, 0}, {15, 5, 0}};
    ASSERT_TRUE(ClipSegmentToRect(across, rect));
    EXPECT_FLOAT_EQ(across[0].x, 0);
    EXPECT_FLOAT_EQ(across[1].x, 10);
    // The line climbs 2 in y for each 1 in x, so it meets x = 0 at y = 5 and y = 10 at x = 2.5.
    CVector diagonal[2] = {{-5, -5, 0}, {5, 15, 0}};
    ASSERT_TRUE(ClipSegmentToRect(diagonal, rect));
    EXPECT_FLOAT_EQ(diagonal[0].x, 0);
    EXPECT_FLOAT_EQ(diagonal[0].y, 5);
    EXPECT_FLOAT_EQ(diagonal[1].x, 2.5f);
    EXPECT_FLOAT_EQ(diagonal[1].y, 10);
    // Both ends lie left of the rectangle, so no part can be inside. The corner case below has
    // ends on different sides, and only cutting it shows the miss.
    CVector beside[2] = {{-5, -5, 0}, {-1, 20, 0}};
    EXPECT_FALSE(ClipSegmentToRect(beside, rect));
    CVector corner[2] = {{-5, 3, 0}, {3, -5, 0}};  // passes the corner outside
    EXPECT_FALSE(ClipSegmentToRect(corner, rect));
}

TEST_F(ConvexVolumeTest, PolygonVolumeHoldsThePointsBehindThePolygon)
{
    const CVector quad[4] = {{-1, -1, 10}, {-1, 1, 10}, {1, 1, 10}, {1, -1, 10}};
    ConvexVolume volume;
    // Four planes run through the eye and the quad's edges, the fifth is the quad's own. The half
    // width grows from 1 at depth 10 to 2 at depth 20, hence 1.9 in and 2.1 out.
    volume.SetFromPolygon(CVector(0, 0, 0), quad, 4, false);
    ASSERT_EQ(volume.GetPlaneCount(), 5u);
    // The pyramid from the eye through the quad, beyond the quad.
    EXPECT_TRUE(volume.ContainsPoint(CVector(0, 0, 20)));
    EXPECT_TRUE(volume.ContainsPoint(CVector(1.9f, 0, 20)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(2.1f, 0, 20)));
    EXPECT_FALSE(volume.ContainsPoint(CVector(0, 0, 5)));
    ConvexVolume reversed;
    // Reversing turns the quad's own plane round, which keeps the part between the eye and the
    // quad instead.
    reversed.SetFromPolygon(CVector(0, 0, 0), quad, 4, true);
    EXPECT_TRUE(reversed.ContainsPoint(CVector(0, 0, 5)));
    EXPECT_FALSE(reversed.ContainsPoint(CVector(0, 0, 20)));
    // Every plane but the polygon's own clips: the triangle keeps |x| ≤ 2.
    CVector points[CLIP_MAX_POINTS] = {{-5, 0, 20}, {5, 0, 20}, {0, 5, 20}};
    // Clipping rewrites the array in place and returns the new count. A cut can add points, so the
    // array needs room for CLIP_MAX_POINTS, not just the three given.
    int count = volume.ClipPolygon(points, 3);
    EXPECT_GT(count, 2);
    for (int i = 0; i < count; ++i)
        EXPECT_LE(std::fabs(points[i].x), 2.0f + 0.2f);
}

}  // namespace
