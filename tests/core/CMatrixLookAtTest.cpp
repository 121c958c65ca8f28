// The view matrix of a camera and the angles read back from a rotation,
// against matrices worked out by hand.
#include "core/CMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CMatrix Rotation3(const float rows[3][3])
{
    CMatrix m = CMatrix::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = rows[i][j];
    return m;
}

TEST(CMatrixLookAt, RowsHoldRightUpAndForwardAndTheEyeMovesToTheOrigin)
{
    // From (0, 10, -10) towards the origin: forward (0, -1, 1)/sqrt(2),
    // right = up x forward = (1, 0, 0), up' = forward x right = (0, 1, 1)/sqrt(2).
    CMatrix m;
    m.LookAt(CVector(0, 10, -10), CVector(0, 0, 0), CVector(0, 1, 0));
    const float h = std::sqrt(0.5f);
    const float expected[4][4] = {
        {1, 0, 0, 0}, {0, h, -h, 0}, {0, h, h, 0}, {0, 0, 10 * std::sqrt(2.0f), 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected[i][j], m.m[i][j], 2e-6f * (i == 3 ? 10 : 1)) << i << j;
}

TEST(CMatrixLookAt, EyeOnTheTargetGivesAFiniteMatrix)
{
    CMatrix m;
    m.LookAt(CVector(3, 4, 5), CVector(3, 4, 5), CVector(0, 1, 0));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(m.m[i][j])) << i << j;
    // Forward, and with it right and up', are the zero vector.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(0.0f, m.m[i][j]) << i << j;
    EXPECT_EQ(1.0f, m.m[3][3]);
}

struct EulerCase
{
    const char* what;
    float m[3][3];
    float yaw, pitch, roll;
};

TEST(CMatrixEulerAngles, GeneralFormulasUpToTheNorthPoleAndThePoleRuleOnlyAtTheSouth)
{
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    const EulerCase cases[] = {
        {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, 0},
        // m[1][2] = -1: yaw -atan2(m01, m00), roll 0.
        {"south pole", {{c, s, 0}, {0, 0, -1}, {-s, c, 0}}, -0.7f, -1.5707964f, 0},
        // m[1][2] = +1 keeps the general formulas: yaw atan2(-m02, m22) and roll
        // atan2(-m10, m11), here from the zeros of the column and the row.
        {"north pole", {{c, s, 0.6f}, {0, 0, 1}, {s, -c, 0.8f}}, std::atan2(-0.6f, 0.8f), 1.5707964f, 0},
        {"north pole, roll", {{c, s, 0}, {-0.6f, 0.8f, 1}, {s, -c, 1}}, std::atan2(-0.0f, 1.0f), 1.5707964f,
         std::atan2(0.6f, 0.8f)},
        // A product of rotations may overshoot the sine: it reads as the pole.
        {"past the north pole", {{c, s, 0.6f}, {0, 0, 1.0000001f}, {s, -c, 0.8f}}, std::atan2(-0.6f, 0.8f),
         1.5707964f, 0},
        {"past the south pole", {{c, s, 0}, {0, 0, -1.0000001f}, {-s, c, 0}}, -0.7f, -1.5707964f, 0},
    };
    for (const EulerCase& e : cases)
    {
        float yaw = 9, pitch = 9, roll = 9;
        Rotation3(e.m).GetEulerAngles(yaw, pitch, roll);
        EXPECT_FLOAT_EQ(e.yaw, yaw) << e.what;
        EXPECT_FLOAT_EQ(e.pitch, pitch) << e.what;
        EXPECT_FLOAT_EQ(e.roll, roll) << e.what;
    }
}

TEST(CMatrixEulerAngles, ASineThatIsNoNumberReadsTheFirstRow)
{
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    const float rows[3][3] = {{c, s, 0}, {0, 0, std::nanf("")}, {-s, c, 0}};
    float yaw = 9, pitch = 9, roll = 9;
    Rotation3(rows).GetEulerAngles(yaw, pitch, roll);
    EXPECT_TRUE(std::isnan(pitch));
    EXPECT_FLOAT_EQ(0.7f, yaw);
    EXPECT_EQ(0.0f, roll);
}

TEST(CMatrixEulerAngles, AnglesOfALookAtTurnBackIntoItsRotation)
{
    CMatrix view;
    view.LookAt(CVector(0, 10, -10), CVector(0, 0, 0), CVector(0, 1, 0));
    float yaw = 9, pitch = 9, roll = 9;
    view.GetEulerAngles(yaw, pitch, roll);
    EXPECT_NEAR(0.0f, yaw, 1e-6f);
    EXPECT_NEAR(-0.7853982f, pitch, 1e-6f);  // asin(-sqrt(1/2))
    EXPECT_NEAR(0.0f, roll, 1e-6f);
}

}  // namespace
