/*
 * Checks the vehicle geometry helpers against values worked out by hand: rotation matrices from
 * angles, signed turn angles, signs and interpolation, the plane line test, box merging and the
 * orientation along a direction. Most cases are pure calls compared with constants, within a
 * tolerance where rounding matters. The drawing case is different: it needs a server host, so a
 * recording host is installed for the length of that test and the drawn line is read back from it.
 */
#include "Server/Objects/VehicleGeometry.h"
#include "core/OrientedBox.h"
#include "core/Random.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Only the 3x3 part is given by the caller. Row 3 and column 3 are held to the identity, so a
// stray translation fails too. A tolerance of 0 demands exact values.
void ExpectMatrix(const CMatrix& m, const float (&rows)[3][3], float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const float expected = i < 3 && j < 3 ? rows[i][j] : (i == j ? 1.0f : 0.0f);
            EXPECT_NEAR(m.m[i][j], expected, tolerance) << i << "," << j;
        }
}

TEST(VehicleGeometry, EulerAnglesFollowRyRxRz)
{
    CMatrix m;
    MatrixFromEulerAngles(m, 0, 0, 0);
    ExpectMatrix(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0);
    MatrixFromEulerAngles(m, 0.3f, 0, 0);
    ExpectMatrix(m, {{0.9553365f, 0, -0.2955202f}, {0, 1, 0}, {0.2955202f, 0, 0.9553365f}}, 1e-6f);
    MatrixFromEulerAngles(m, 0, 0.4f, 0);
    ExpectMatrix(m, {{1, 0, 0}, {0, 0.9210610f, 0.3894183f}, {0, -0.3894183f, 0.9210610f}}, 1e-6f);
    MatrixFromEulerAngles(m, 0, 0, 0.5f);
    ExpectMatrix(m, {{0.8775826f, 0.4794255f, 0}, {-0.4794255f, 0.8775826f, 0}, {0, 0, 1}}, 1e-6f);
    // The order: Ry(a) · Rx(b) · Rz(c).
    const float a = 0.7f, b = -0.2f, c = 1.1f;
    // Three non-zero angles are needed here, because a single rotation comes out the same whatever
    // order the factors are multiplied in.
    MatrixFromEulerAngles(m, a, b, c);
    CMatrix rz = CMatrix::Identity();
    rz.m[0][0] = rz.m[1][1] = std::cos(c);
    rz.m[0][1] = std::sin(c);
    rz.m[1][0] = -std::sin(c);
    const CMatrix expected = CMatrix::RotationY(a) * CMatrix::RotationX(b) * rz;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(m.m[i][j], expected.m[i][j]);
    const float record[3] = {a, b, c};
    CMatrix fromRecord;
    MatrixFromAngleRecord(fromRecord, record);
    // Exact equality: the record is read in the order a, b, c and must go through the same
    // arithmetic as the three separate arguments.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(fromRecord.m[i][j], m.m[i][j]);
}

TEST(VehicleGeometry, RandomAnglesGiveOrthonormalMatrices)
{
    EngineSrand(3);
    for (int n = 0; n < 50; ++n)
    {
        float angle[3];
        // Maps 0..32767 onto -6..6 radians, almost a full turn either way, so every quadrant can
        // come up.
        for (float& x : angle)
            x = (EngineRand() / 32767.0f - 0.5f) * 12.0f;
        CMatrix m;
        MatrixFromEulerAngles(m, angle[0], angle[1], angle[2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                // Dot product of rows i and j: 1 for a row with itself and 0 for two different
                // rows, which is what makes the matrix a pure rotation without scale or shear.
                float dot = 0;
                for (int k = 0; k < 3; ++k)
                    dot += m.m[i][k] * m.m[j][k];
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f);
            }
    }
}

TEST(VehicleGeometry, RotationXAndY)
{
    ExpectMatrix(CMatrix::RotationX(0.4f), {{1, 0, 0}, {0, 0.9210610f, 0.3894183f}, {0, -0.3894183f, 0.9210610f}},
                 1e-6f);
    ExpectMatrix(CMatrix::RotationY(0.3f), {{0.9553365f, 0, -0.2955202f}, {0, 1, 0}, {0.2955202f, 0, 0.9553365f}},
                 1e-6f);
}

TEST(VehicleGeometry, TurnAngles)
{
    struct Row
    {
        CVector a, b, c;
        float angle;
    };
    // The angle is measured at b between the headings a-b and b-c, positive towards +x when
    // heading along +z. The cosine stops at 0.999999 either way, so straight on gives about 0.0014
    // rather than 0, and a full reversal slightly less than pi. A c only 0.005 away from b has no
    // usable heading and counts as pi itself. The tolerance of 2e-4 is small enough to tell these
    // apart.
    const Row rows[] = {
        {{0, 0, 0}, {0, 0, 10}, {0, 5, 20}, std::acos(0.999999f)},   // straight on (height ignored)
        {{0, 0, 0}, {0, 0, 10}, {0, 0, 10.005f}, 3.1415927f},        // c on b
        {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, 1.5707963f},            // turn to +x
        {{0, 0, 0}, {0, 0, 10}, {-10, 0, 10}, -1.5707963f},          // turn to -x
        {{0, 0, 0}, {0, 0, 10}, {0, 0, 0}, std::acos(-0.999999f)},   // back the way it came
    };
    for (const Row& r : rows)
        EXPECT_NEAR(GetTurnAngle(r.a, r.b, r.c), r.angle, 2e-4f) << r.c.x << " " << r.c.z;
    EXPECT_NEAR(std::acos(0.999999f), 0.0014f, 1e-4f);
}

TEST(VehicleGeometry, Signs)
{
    // The dead zone ends somewhere between 1e-7 and 2e-6. SignOf has none and counts zero as
    // positive, so it can't return 0.
    EXPECT_EQ(SignWithDeadZone(1e-7f), 0);
    EXPECT_EQ(SignWithDeadZone(-1e-7f), 0);
    EXPECT_EQ(SignWithDeadZone(2e-6f), 1);
    EXPECT_EQ(SignWithDeadZone(-2e-6f), -1);
    EXPECT_EQ(SignOf(0), 1);
    EXPECT_EQ(SignOf(5), 1);
    EXPECT_EQ(SignOf(-5), -1);
    EXPECT_EQ(Lerp(2, 6, 0.25f), 3);
    // The factor is not clamped: 2 + (6 - 2) * 1.5 = 8, beyond the end value.
    EXPECT_EQ(Lerp(2, 6, 1.5f), 8);
}

TEST(VehicleGeometry, TransformByRotationIsTheColumnForm)
{
    CMatrix m = CMatrix::Identity();
    m.m[0][1] = 2;  // row 0, column 1
    m.m[2][0] = 3;
    m.m[3][0] = 100;  // translation: not used
    // Each result is a matrix row times the vector: x = 1 + 2 = 3 and z = 3 + 1 = 4. Using columns
    // instead would give (4, 3, 1), so the two off-diagonal entries reveal a transposed form.
    const CVector r = TransformByRotation(m, CVector(1, 1, 1));
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.z, 4);
}

TEST(VehicleGeometry, FrontOfALine)
{
    Line2D line;
    line.direction = CVector(0, 0, 1);
    line.point = CVector(0, 0, 5);
    EXPECT_TRUE(IsInFrontOfLine2D(line, CVector(3, 99, 6)));
    // A point exactly on the line is not in front; the comparison is strict.
    EXPECT_FALSE(IsInFrontOfLine2D(line, CVector(3, 0, 5)));
    EXPECT_FALSE(IsInFrontOfLine2D(line, CVector(-3, 0, 4)));
    // Init(2) builds the direction from (1, 1, 2), whose length is sqrt(6), and puts the point
    // back at the origin.
    line.Init(2);
    EXPECT_NEAR(line.direction.x, 1 / std::sqrt(6.0f), 1e-6f);
    EXPECT_NEAR(line.direction.y, 1 / std::sqrt(6.0f), 1e-6f);
    EXPECT_NEAR(line.direction.z, 2 / std::sqrt(6.0f), 1e-6f);
    EXPECT_EQ(line.point.x, 0);
    EXPECT_TRUE(IsInFrontOfLine2D(line, CVector(1, 0, 1)));
    EXPECT_FALSE(IsInFrontOfLine2D(line, CVector(-1, 0, -1)));
}

TEST(VehicleGeometry, BoundingBoxAdd)
{
    AABB a;
    a.min = CVector(0, 0, 0);
    a.max = CVector(1, 1, 1);
    AABB b;
    b.min = CVector(-1, 0.5f, 0.2f);
    b.max = CVector(0.5f, 3, 0.8f);
    // Each axis is widened on its own: only min.x and max.y of b lie outside a, so only those two
    // change.
    a.Merge(b);
    EXPECT_EQ(a.min.x, -1);
    EXPECT_EQ(a.min.y, 0);
    EXPECT_EQ(a.min.z, 0);
    EXPECT_EQ(a.max.x, 1);
    EXPECT_EQ(a.max.y, 3);
    EXPECT_EQ(a.max.z, 1);
}

TEST(VehicleGeometry, OrientationAlongADirection)
{
    // The quaternion turns +z onto the given direction by a yaw and a climb of about 36.87 degrees
    // each (0.48 / 0.64 = 0.75, and the sine of the climb is 0.6). The z part of 0.1 comes from
    // combining the two; the shortest arc between the directions would have none.
    const Quaternion q = OrientationAlong(CVector(0.48f, 0.6f, 0.64f));
    EXPECT_NEAR(q.w, 0.9f, 1e-6f);
    EXPECT_NEAR(q.x, -0.3f, 1e-6f);
    EXPECT_NEAR(q.y, 0.3f, 1e-6f);
    EXPECT_NEAR(q.z, 0.1f, 1e-6f);
    OrientNodeAlong(nullptr, CVector(0, 0, 1));  // no body: nothing
    // Straight ahead is no turn.
    const Quaternion ahead = OrientationAlong(CVector(0, 0, 1));
    EXPECT_EQ(ahead.w, 1);
    EXPECT_EQ(ahead.x, 0);
}

// Becomes the server host for as long as it lives and puts the former one back afterwards. The
// member previous is declared last, so the host is installed only once the device and the line
// list exist.
struct LineHost : ServerHost
{
    struct Line
    {
        CVector from, to;
        uint32_t colour;
    };
    LineHost() : previous(SetServerHost(this)) {}
    ~LineHost() override { SetServerHost(previous); }
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override
    {
        lines.push_back({from, to, colour});
    }
    SceneServers servers;
    RecordingRenderDevice device;
    std::vector<Line> lines;
    ServerHost* previous;
};

TEST(VehicleGeometry, ALineIsDrawnFortyUnitsAcrossItsPointAsADebugLine)
{
    // Drawn as every debug line is: untextured, both ends on the ground (no
    // world here, so at height 0) whatever the point's height.
    LineHost host;
    Line2D line;
    line.direction = CVector(1, 0, 0);
    line.point = CVector(5, 2, 7);
    // The line is drawn at right angles to its direction: a direction along x gives a segment
    // along z, 20 units either side of z = 7.
    line.DebugDraw();
    ASSERT_EQ(host.lines.size(), 1u);
    const LineHost::Line& l = host.lines[0];
    const float from[3] = {5, 0, 7 - 20}, to[3] = {5, 0, 7 + 20};
    EXPECT_NEAR(l.from.x, from[0], 1e-5f);
    EXPECT_NEAR(l.from.y, from[1], 1e-5f);
    EXPECT_NEAR(l.from.z, from[2], 1e-5f);
    EXPECT_NEAR(l.to.x, to[0], 1e-5f);
    EXPECT_NEAR(l.to.y, to[1], 1e-5f);
    EXPECT_NEAR(l.to.z, to[2], 1e-5f);
    EXPECT_NE(nullptr, host.device.Log().Find("SetTexture")) << "the texture is taken off first";
}

}  // namespace
