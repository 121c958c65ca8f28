/*
 * Checks the vector, matrix, quaternion and Catmull-Rom functions against values worked out by
 * hand. RotZ and Rotation build the inputs, and ExpectQuaternion compares component by component,
 * so q and -q count as different although they describe the same turn. Many outputs are preset to
 * 9, which exposes a component that a function leaves unwritten. Together the cases also fix the
 * conventions: angles are in radians, and the rows of a matrix hold the rotated axes.
 */
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float kPi = 3.14159265f;

// A turn about z stores the sine and cosine of half the angle: for 90 degrees, z and w are both
// about 0.7071.
Quaternion RotZ(float angle)
{
    return Quaternion(0, 0, std::sin(angle / 2), std::cos(angle / 2));
}

void ExpectQuaternion(const Quaternion& q, const Quaternion& expected, const char* what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(q.x, expected.x, tolerance) << what;
    EXPECT_NEAR(q.y, expected.y, tolerance) << what;
    EXPECT_NEAR(q.z, expected.z, tolerance) << what;
    EXPECT_NEAR(q.w, expected.w, tolerance) << what;
}

CMatrix Rotation(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
{
    // Starting from the identity keeps the fourth row and column at 0, 0, 0, 1, since the loop
    // fills only the 3x3 part.
    CMatrix m = CMatrix::Identity();
    float rows[3][3] = {{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = rows[i][j];
    return m;
}

TEST(VectorMath, AVectorIsFiniteOnlyWhenEveryComponentIs)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(CVector(0, 0, 0).IsFinite());
    // The large values are close to the float limit and 1e-40 is below the smallest normal float,
    // yet all are finite. A test based on the squared length would overflow here and give the
    // wrong answer.
    EXPECT_TRUE(CVector(-3.4e38f, 1e-40f, 3.4e38f).IsFinite());
    for (const CVector& v : {CVector(inf, 0, 0), CVector(0, -inf, 0), CVector(0, 0, nan), CVector(nan, nan, nan)})
        EXPECT_FALSE(v.IsFinite()) << v.x << " " << v.y << " " << v.z;
}

TEST(VectorMath, NormalisedDotCrossAndColour)
{
    // A zero vector has no direction, so it must come back as zero rather than as NaN from a
    // division by zero.
    CVector zero = CVector(0, 0, 0).GetNormalized();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    CVector n = CVector(3, 4, 0).GetNormalized();
    EXPECT_NEAR(n.x, 0.6f, 1e-6f);
    EXPECT_NEAR(n.y, 0.8f, 1e-6f);
    EXPECT_EQ(CVector(3, 4, 0).Length(), 5.0f);
    // 1·4 - 2·5 + 3·6 = 12.
    EXPECT_EQ(DotProduct(CVector(1, 2, 3), CVector(4, -5, 6)), 12.0f);
    CVector c = CrossProduct(CVector(1, 0, 0), CVector(0, 1, 0));
    EXPECT_EQ(c.z, 1.0f);
    // The components are 4·3 - 0·2 = 12, 0·1 - 3·3 = -9 and 3·2 - 4·1 = 2.
    c = CrossProduct(CVector(3, 4, 0), CVector(1, 2, 3));
    EXPECT_EQ(c.x, 12.0f);
    EXPECT_EQ(c.y, -9.0f);
    EXPECT_EQ(c.z, 2.0f);

    // The bytes are alpha, x, y, z from the top. The values fit n · 127 + 128 for a component, so
    // -1, 0 and 1 become 0x01, 0x80 and 0xFF; alpha 0.5 gives 127.5, cut to 0x7F.
    struct
    {
        CVector normal;
        float alpha;
        uint32_t expected;
    } colours[] = {
        {CVector(0, 0, 1), 1.0f, 0xFF8080FFu},
        {CVector(1, 0, 0), 0.5f, 0x7FFF8080u},
        {CVector(-1, 0, 0), 1.0f, 0xFF018080u},
        {CVector(0, -1, 0), 0.0f, 0x00800180u},
    };
    for (auto& c : colours)
        EXPECT_EQ(PackNormalToColor(c.normal, c.alpha), c.expected) << std::hex << c.expected;
}

TEST(MatrixMath, EulerAnglesBuildRyRxRz)
{
    CMatrix m;
    MatrixFromEulerAngles(m, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(m.Get(i, j), i == j ? 1.0f : 0.0f);

    // The first angle turns about y, and the minus sign at (0, 2) fixes the direction of the turn.
    MatrixFromEulerAngles(m, 0.3f, 0, 0);
    EXPECT_NEAR(m.Get(0, 0), 0.9553365f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 2), -0.2955202f, 1e-6f);

    // Ry(90°) · Rx(90°): the rows (0, 1, 0), (0, 0, 1), (1, 0, 0).
    MatrixFromEulerAngles(m, kPi / 2, kPi / 2, 0);
    // Multiplying in the other order would give (0, 0, -1) as the first row, so this case pins
    // down the order.
    float expected[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.Get(i, j), expected[i][j], 1e-6f) << i << j;
    EXPECT_FLOAT_EQ(m.Get(3, 3), 1.0f);
}

TEST(QuaternionMath, ConversionsFromMatricesAndAngles)
{
    const float a = 0.3f;
    // The turns by 0.3 have a trace of 1 + 2 · cos 0.3, about 2.91. The half turns have w = 0, so
    // their x, y and z cannot be found by dividing by w.
    struct
    {
        const char* what;
        CMatrix m;
        Quaternion expected;
    } cases[] = {
        {"identity", CMatrix::Identity(), Quaternion(0, 0, 0, 1)},
        {"Ry(0.3)", Rotation(std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)),
         Quaternion(0, std::sin(a / 2), 0, std::cos(a / 2))},
        {"Rx(0.3)", Rotation(1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)),
         Quaternion(std::sin(a / 2), 0, 0, std::cos(a / 2))},
        // Trace -1: the branches that pick the largest diagonal element.
        {"Ry(180)", Rotation(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternion(0, 1, 0, 0)},
        {"Rx(180)", Rotation(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternion(1, 0, 0, 0)},
        {"Rz(180)", Rotation(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternion(0, 0, 1, 0)},
    };
    for (auto& c : cases)
    {
        Quaternion q(9, 9, 9, 9);
        q.FromMatrix(c.m);
        ExpectQuaternion(q, c.expected, c.what);
    }

    Quaternion q;
    q.FromEulerAngles(0, 0, 0.8f);
    ExpectQuaternion(q, RotZ(0.8f), "FromEulerAngles(0, 0, c)");
    // The first angle again goes about y, in agreement with MatrixFromEulerAngles.
    q.FromEulerAngles(0.3f, 0, 0);
    ExpectQuaternion(q, Quaternion(0, std::sin(0.15f), 0, std::cos(0.15f)), "FromEulerAngles(a, 0, 0)");
}

TEST(QuaternionMath, AxisAngleAndInverse)
{
    // The identity has no axis of its own and reports (1, 0, 0) with angle 0. The last input has
    // length 0.5, yet the axis comes back with unit length, and w = 0 gives a half turn.
    struct
    {
        Quaternion q;
        CVector axis;
        float angle;
    } cases[] = {
        {Quaternion(), CVector(1, 0, 0), 0},
        {Quaternion(0, std::sin(0.5f), 0, std::cos(0.5f)), CVector(0, 1, 0), 1.0f},
        {Quaternion(0, 0, 0.5f, 0), CVector(0, 0, 1), kPi},
    };
    for (auto& c : cases)
    {
        CVector axis(9, 9, 9);
        float angle = 9;
        c.q.ToAxisAngle(axis, angle);
        EXPECT_NEAR(angle, c.angle, 1e-5f);
        EXPECT_NEAR(axis.x, c.axis.x, 1e-6f);
        EXPECT_NEAR(axis.y, c.axis.y, 1e-6f);
        EXPECT_NEAR(axis.z, c.axis.z, 1e-6f);
    }

    // The plain inverse would be (0, 0, 0, 0.5), so the result is also brought to unit length; a
    // zero quaternion yields the identity.
    ExpectQuaternion(Quaternion(0, 0, 0, 2).GetInversed(), Quaternion(0, 0, 0, 1), "inverse of (0, 0, 0, 2)");
    ExpectQuaternion(Quaternion(0, 0, 0, 0).GetInversed(), Quaternion(0, 0, 0, 1), "inverse of zero");
    ExpectQuaternion(RotZ(0.7f).GetInversed(), RotZ(-0.7f), "inverse of a unit rotation");
    ExpectQuaternion(RotZ(0.7f) * RotZ(0.7f).GetInversed(), Quaternion(), "q times its inverse");
    // i · j = k, j · i = −k.
    ExpectQuaternion(Quaternion(1, 0, 0, 0) * Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0), "i j");
    ExpectQuaternion(Quaternion(0, 1, 0, 0) * Quaternion(1, 0, 0, 0), Quaternion(0, 0, -1, 0), "j i");

    Quaternion q;
    // The axis is not normalised: length 2 doubles z to 2 · sin 0.5, about 0.959. Callers need a
    // unit axis to get a unit quaternion.
    q.FromAxisAngle(CVector(0, 0, 2), 1.0f);
    ExpectQuaternion(q, Quaternion(0, 0, 2 * std::sin(0.5f), std::cos(0.5f)), "axis used as given");
    Quaternion z(0, 0, 0, 0);
    z.Normalize();
    ExpectQuaternion(z, Quaternion(), "normalised zero");
}

TEST(QuaternionMath, SlerpAgainstHandComputedRotations)
{
    const float d90 = kPi / 2;
    Quaternion q = RotZ(0.4f);
    Quaternion minusQ = q * -1.0f;
    // The plain slerp keeps the signs it is given. For the opposite pair, a normalised blend of
    // 0.7 · q and 0.3 · -q would give q, but the second key is expected. In the vanishing case the
    // blend is zero, which has no direction, and the identity is expected.
    struct
    {
        const char* what;
        Quaternion q1, q2;
        float t;
        Quaternion expected;
    } cases[] = {
        {"t = 0", Quaternion(), RotZ(d90), 0.0f, Quaternion()},
        {"t = 1", Quaternion(), RotZ(d90), 1.0f, RotZ(d90)},
        {"half way", Quaternion(), RotZ(d90), 0.5f, RotZ(d90 / 2)},
        {"a quarter", Quaternion(), RotZ(d90), 0.25f, RotZ(d90 / 4)},
        {"equal pair", q, q, 0.3f, q},
        {"opposite pair", q, minusQ, 0.3f, minusQ},
        // Inside the band and extrapolated so far that the blend vanishes:
        // -31 · 1 + 32 · 0.96875 = 0.
        {"vanishing blend", Quaternion(), Quaternion(0, 0, 0, 0.96875f), 32.0f, Quaternion()},
    };
    for (auto& c : cases)
    {
        Quaternion r(9, 9, 9, 9);
        QuaternionSlerp(r, c.q1, c.q2, c.t);
        ExpectQuaternion(r, c.expected, c.what);
    }
    // The shortest variant treats -q as q, so the result stays at q for these values of t, unlike
    // the opposite pair above.
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
    {
        Quaternion r;
        ExpectQuaternion(QuaternionSlerpShortest(r, q, minusQ, t), q, "shortest of q and -q");
    }
    // The shorter arc from 0° to 350° passes through 355°, not 175°.
    Quaternion r;
    // The target is 350 degrees, whose w is cos 175°, so its dot product with the identity is
    // negative. Flipping the sign leaves a turn of -10 degrees, and half of that is -0.0872665
    // radians.
    QuaternionSlerpShortest(r, Quaternion(), RotZ(2 * kPi - 0.1745329f), 0.5f);
    ExpectQuaternion(r, RotZ(-0.0872665f), "shorter arc");
}

TEST(QuaternionMath, ExpLogAndSquad)
{
    Quaternion r;
    ExpectQuaternion(QuaternionLog(r, Quaternion()), Quaternion(0, 0, 0, 0), "log of the identity");
    ExpectQuaternion(QuaternionExp(r, CVector(0, 0, 0)), Quaternion(), "exp of zero");
    // The logarithm holds the axis times half the angle, with w = 0, so a 90° turn gives pi/4 on
    // z; the exponential undoes it.
    ExpectQuaternion(QuaternionLog(r, RotZ(kPi / 2)), Quaternion(0, 0, kPi / 4, 0), "log of a 90° turn");
    ExpectQuaternion(QuaternionExp(r, CVector(0, 0, kPi / 4)), RotZ(kPi / 2), "exp back");

    Quaternion q = RotZ(0.9f);
    // Equal keys have an angle of zero between them, where dividing by its sine would fail, so the
    // key itself must come back for these t.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        ExpectQuaternion(QuaternionSquad(r, q, t, q, q, q), q, "squad of four equal keys");

    // Evenly spaced keys about one axis: the control points are the keys
    // themselves and squad follows the arc.
    const float step = kPi / 6;
    Quaternion p0 = RotZ(0), p1 = RotZ(step), p2 = RotZ(2 * step), p3 = RotZ(3 * step);
    Quaternion s;
    // The neighbours lie 30 degrees to either side of p1, so their pulls cancel out.
    ExpectQuaternion(QuaternionSquadControl(s, p0, p1, p2), p1, "control point on an even arc");
    // The time comes after the first key in the argument list. The segment runs from p1 to p2,
    // while p0 and p3 only shape it.
    ExpectQuaternion(QuaternionSquad(r, p0, 0.0f, p1, p2, p3), p1, "squad at its first key");
    ExpectQuaternion(QuaternionSquad(r, p0, 1.0f, p1, p2, p3), p2, "squad at its second key");
    // Halfway, the linear blend is symmetric and so meets the true arc at 45 degrees.
    ExpectQuaternion(QuaternionSquad(r, p0, 0.5f, p1, p2, p3), RotZ(1.5f * step), "squad half way");
    // Keys 30° apart have a dot product of cos 15°, within 0.06 of 1: the
    // segment blends linearly, 0.75 · p1 + 0.25 · p2 renormalised.
    Quaternion blend = p1 * 0.75f + p2 * 0.25f;
    blend = blend * (1.0f / blend.Norm());
    ExpectQuaternion(QuaternionSquad(r, p0, 0.25f, p1, p2, p3), blend, "squad a quarter of the way");
    // r still holds the previous result. An exact arc would give 0.6545 radians, and the tolerance
    // is small enough to tell the two apart.
    EXPECT_NEAR(2 * std::atan2(r.z, r.w), 0.6539f, 1e-4f);  // 37.47°, not quite 37.5°
}

}  // namespace

#include "core/CatmullRom.h"

namespace {

// The uniform curve passes through its inner points, is linear on evenly
// spaced collinear points, and matches the basis written out by hand.
TEST(CatmullRom, PassesThroughTheInnerPointsWithTheUniformBasis)
{
    // The values are p0 to p3 and then t; t = 0 must return p1 and t = 1 must return p2.
    EXPECT_FLOAT_EQ(2.0f, CatmullRomValue(1, 2, 5, 3, 0));
    EXPECT_FLOAT_EQ(5.0f, CatmullRomValue(1, 2, 5, 3, 1));
    // t = 0.5: (-p0 + 9 p1 + 9 p2 - p3) / 16.
    EXPECT_FLOAT_EQ((-1 + 18 + 45 - 3) / 16.0f, CatmullRomValue(1, 2, 5, 3, 0.5f));
    // Evenly spaced collinear points make the curve linear, so a quarter of the way from 1 to 2 is
    // 1.25, and y and z follow in proportion.
    CVector p = CatmullRomPoint(CVector(0, 0, 0), CVector(1, 2, 3), CVector(2, 4, 6), CVector(3, 6, 9), 0.25f);
    EXPECT_FLOAT_EQ(1.25f, p.x);
    EXPECT_FLOAT_EQ(2.5f, p.y);
    EXPECT_FLOAT_EQ(3.75f, p.z);
}

}  // namespace
