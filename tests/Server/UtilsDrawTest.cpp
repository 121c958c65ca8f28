/*
 * Checks the debug drawing helpers by the calls that reach a recording host, compared as text and
 * in order. The expected heights follow the host's sloping ground, x / 4 + z / 2, plus the offset
 * of the shape. Most shapes therefore ignore the height they are given. Taking the device away
 * shows which calls depend on it.
 */
#include "Server/Utils.h"

#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using test::DrawHost;

// Recorded before each line while the host has a device.
const char* kTexture = "texture 0 -1 -1.000";

// A path over a plain vector. GetPoint does not check the index, so callers must stay below
// GetPointCount.
class Polyline : public IPathPoints
{
public:
    int GetPointCount() const override { return int(points.size()); }
    bool IsEmpty() const override { return points.empty(); }
    CVector GetPoint(int index) const override { return points[size_t(index)]; }
    std::vector<CVector> points;
};

TEST(DebugDrawing, ScreenTextGoesToTheHostsDebugText)
{
    // No host exists yet, so nothing is drawn and the answer is 0. Once there is one, its own
    // result, 7, is passed through.
    EXPECT_EQ(0, DrawDebugText(10, 20, 0xFF00FF00u, CStr("hi"), 3, 2));
    DrawHost host;
    EXPECT_EQ(7, DrawDebugText(10, 20, 0xFF00FF00u, CStr("hi"), 3, 2));
    EXPECT_EQ(Calls({"text 10.000 20.000 FF00FF00 hi 3 2"}), host.calls);
}

TEST(DebugDrawing, WorldTextIsProjectedAndDrawnInTahoma)
{
    DrawHost host;
    DrawDebugText3D(CVector(4, 1, 8), 0xFFFFFFFFu, 12, CStr("label"));
    EXPECT_EQ(Calls({"project 4.000 1.000 8.000", "font Tahoma 12.000 0 1251",
                     "text 8.000 24.000 FFFFFFFF label 0 -1"}),
              host.calls);

    host.calls.clear();
    // Without a device the function stops before projecting, so not even the first call is
    // recorded.
    host.withDevice = false;
    DrawDebugText3D(CVector(4, 1, 8), 0xFFFFFFFFu, 12, CStr("label"));
    EXPECT_TRUE(host.calls.empty());
}

TEST(DebugDrawing, LineEndsStandOnTheGroundPlusTheOffset)
{
    DrawHost host;
    // Ground at (4, 8) is 5, at (8, 4) is 4; the given heights do not count.
    DrawDebugLine(CVector(4, 100, 8), CVector(8, 0, 4), 1.5f, 0xFF0000FFu);
    EXPECT_EQ(Calls({kTexture, "line 4.000 6.500 8.000  8.000 5.500 4.000 FF0000FF"}), host.calls);

    host.calls.clear();
    // Here only the texture call depends on the device; the line is still passed on.
    host.withDevice = false;
    DrawDebugLine(CVector(4, 100, 8), CVector(8, 0, 4), 1.5f, 0xFF0000FFu);
    EXPECT_EQ(Calls({"line 4.000 6.500 8.000  8.000 5.500 4.000 FF0000FF"}), host.calls);
}

TEST(DebugDrawing, CrossesAreTwoGroundDiagonals)
{
    DrawHost host;
    // Size 4 reaches 2 m to each side, so x and z run from 6 to 10. The ground at (6, 6) is 4.5
    // and the last argument raises it by 1 to 5.5.
    DrawDebugX(CVector(8, 0, 8), 0xFF112233u, 4, 1);
    // Here 4 is the extent along x and 8 the one along z. The ground at (6, 4) is 3.5, raised by a
    // fixed 0.5 to 4.
    DrawDebugRectX(CVector(8, 0, 8), 0xFF445566u, 4, 8);
    EXPECT_EQ(Calls({kTexture, "line 6.000 5.500 6.000  10.000 8.500 10.000 FF112233", kTexture,
                     "line 10.000 6.500 6.000  6.000 7.500 10.000 FF112233", kTexture,
                     "line 6.000 4.000 4.000  10.000 9.000 12.000 FF445566", kTexture,
                     "line 10.000 5.000 4.000  6.000 8.000 12.000 FF445566"}),
              host.calls);
}

TEST(DebugDrawing, CircleIsFortyGroundSegmentsThatClose)
{
    DrawHost host;
    // Without the texture calls each recorded call is one segment.
    host.withDevice = false;
    DrawDebugCircle(CVector(0, 50, 0), 0xFF00FFFFu, 8);
    ASSERT_EQ(40u, host.calls.size());
    // The first segment starts at (8, 0), ground 2, raised 0.5.
    const float c = 8 * std::cos(0.15707964f), s = 8 * std::sin(0.15707964f);
    EXPECT_EQ(test::LineCall(CVector(8, 2.5f, 0), CVector(c, c / 4 + s / 2 + 0.5f, s), 0xFF00FFFFu), host.calls[0]);
    // Every segment joins the previous one's end; a quarter turn (k = 10)
    // reaches (0, 8), half a turn (-8, 0), the last end is the first start.
    for (size_t k = 1; k < 40; ++k)
    {
        EXPECT_EQ(host.lines[k - 1].to.x, host.lines[k].from.x) << k;
        EXPECT_EQ(host.lines[k - 1].to.z, host.lines[k].from.z) << k;
    }
    struct Corner
    {
        size_t segment;
        float x, z;
    } corners[] = {{9, 0, 8}, {19, -8, 0}, {29, 0, -8}, {39, 8, 0}};
    for (const Corner& corner : corners)
    {
        // Segment 9 ends at k = 10, since segment k runs from step k to step k + 1.
        const CVector& end = host.lines[corner.segment].to;
        EXPECT_NEAR(corner.x, end.x, 1e-4) << corner.segment;
        EXPECT_NEAR(corner.z, end.z, 1e-4) << corner.segment;
        EXPECT_NEAR(corner.x / 4 + corner.z / 2 + 0.5f, end.y, 1e-4) << corner.segment;
    }
}

TEST(DebugDrawing, PathsJoinConsecutivePointsRaisedByThreeTenths)
{
    DrawHost host;
    host.withDevice = false;
    Polyline path;
    // A null path, an empty one and a single point have no segment to draw.
    DrawDebugPath(nullptr, 0xFF000000u);
    DrawDebugPath(&path, 0xFF000000u);
    path.points = {CVector(0, 0, 0)};
    DrawDebugPath(&path, 0xFF000000u);
    EXPECT_TRUE(host.calls.empty());

    // The heights of 9 are ignored: the ground at (4, 2) is 2, so the last end stands at 2.3.
    path.points = {CVector(0, 9, 0), CVector(4, 9, 0), CVector(4, 9, 2)};
    DrawDebugPath(&path, 0xFFABCDEFu);
    EXPECT_EQ(Calls({"line 0.000 0.300 0.000  4.000 1.300 0.000 FFABCDEF",
                     "line 4.000 1.300 0.000  4.000 2.300 2.000 FFABCDEF"}),
              host.calls);
}

}  // namespace
