/*
 * Checks CMatrix::Invert in three ways: against inverses worked out by hand, on singular input,
 * and on a thousand seeded random matrices multiplied by their result. Since Invert answers the
 * identity for a singular matrix, IsIdentity compares exactly to recognise that answer, while
 * ExpectNear allows for rounding everywhere else. FromRows and Signed only build the inputs.
 */
#include "core/CMatrix.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Reads a 4 by 4 block without checking sizes, so rows must hold at least four lists of four
// values.
CMatrix FromRows(const std::vector<std::vector<float>>& rows)
{
    CMatrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = rows[i][j];
    return m;
}

void ExpectNear(const CMatrix& actual, const CMatrix& expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

// Exact on purpose: -0 still passes as 0, while a NaN or a slightly rounded element does not.
bool IsIdentity(const CMatrix& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

// -1 .. 1 from the engine generator.
float Signed()
{
    // The cast comes before the division, which would otherwise drop the fraction; a draw of 0
    // gives -1 and ENGINE_RAND_MAX gives 1.
    return static_cast<float>(EngineRand()) / ENGINE_RAND_MAX * 2.0f - 1.0f;
}

TEST(MatrixInvert, RotationWithTranslation)
{
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {3.0f, 0.0f, -2.5f}, {-1.2f, 1.5f, 0.4f}};
    const float moves[][3] = {{3, -2, 5}, {0, 0, 0}, {-12.5f, 4.25f, 7}};
    for (int c = 0; c < 3; ++c)
    {
        CMatrix m;
        MatrixFromEulerAngles(m, angles[c][0], angles[c][1], angles[c][2]);
        for (int k = 0; k < 3; ++k)
            m.m[3][k] = moves[c][k];
        // Rᵀ, and the fourth row -t · Rᵀ.
        CMatrix expected = CMatrix::Identity();
        // A point maps as q = p · R + t, so p = q · Rᵀ - t · Rᵀ. Element i of t · Rᵀ sums t[j] ·
        // R[i][j], which is why the sum reads m untransposed.
        for (int i = 0; i < 3; ++i)
        {
            float row = 0;
            for (int j = 0; j < 3; ++j)
            {
                expected.m[i][j] = m.m[j][i];
                row -= moves[c][j] * m.m[i][j];
            }
            expected.m[3][i] = row;
        }
        ExpectNear(m.Invert(), expected, 1e-5f, "case " + std::to_string(c));
    }
}

TEST(MatrixInvert, FirstRowNeedsAnExchange)
{
    // The zero at [0][0] cannot serve as a pivot. The expected last row is (1, 2, 3) with its
    // first two values swapped and the third halved, then negated: (-2, -1, -1.5).
    CMatrix m = FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}});
    CMatrix expected = FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0.5f, 0}, {-2, -1, -1.5f, 1}});
    ExpectNear(m.Invert(), expected, 1e-6f, "exchange");
    // Not affine either: the last column carries values too.
    CMatrix general = FromRows({{0, 1, 0, 2}, {3, 0, 1, 0}, {0, 2, 5, 1}, {1, 0, 0, 4}});
    // Multiplying back needs no hand-made inverse, and an identity answer would fail here because
    // the product would be general itself.
    ExpectNear(general * general.Invert(), CMatrix::Identity(), 1e-5f, "general");
}

struct SingularCase
{
    const char* what;
    std::vector<std::vector<float>> rows;
};

// Each is singular in its own way; each must answer the identity without a
// division by zero or an invalid operation on the way.
TEST(MatrixInvert, SingularMatricesAnswerTheIdentity)
{
    const SingularCase cases[] = {
        {"zero first row", {{0, 0, 0, 0}, {1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
        {"zero last row", {{1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}},
        {"all zero", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        // Column 1 is zero below the first pivot once column 0 is cleared.
        {"zero pivot in column 1", {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}}},
        {"two equal rows", {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"zero final pivot", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 0}}},
    };
    for (const SingularCase& c : cases)
    {
        // The exception flags are sticky, so they are cleared for each case; otherwise one case's
        // division by zero would be reported for those after it.
        std::feclearexcept(FE_ALL_EXCEPT);
        CMatrix inverse = FromRows(c.rows).Invert();
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO)) << c.what;
        EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << c.what;
        EXPECT_TRUE(IsIdentity(inverse)) << c.what;
    }
}

TEST(MatrixInvert, RandomWellConditionedMatricesInvert)
{
    // A fixed seed keeps failures repeatable. In the odd rounds the diagonal is 3 to 5 in size,
    // while the other three elements of a row add up to at most 3.
    EngineSrand(23);
    for (int n = 0; n < 1000; ++n)
    {
        CMatrix m;
        if (n % 2 == 0)
        {
            // Rigid: a rotation and a translation.
            MatrixFromEulerAngles(m, Signed() * 3.1f, Signed() * 3.1f, Signed() * 3.1f);
            for (int k = 0; k < 3; ++k)
                m.m[3][k] = Signed() * 50.0f;
        }
        else
        {
            // General, kept away from singular by a dominant diagonal.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    m.m[i][j] = Signed() + (i == j ? (Signed() < 0 ? -4.0f : 4.0f) : 0.0f);
        }
        CMatrix inverse = m.Invert();
        // An identity answer for some other matrix means Invert took a regular matrix for
        // singular.
        ASSERT_FALSE(IsIdentity(inverse) && !IsIdentity(m)) << n;
        ExpectNear(m * inverse, CMatrix::Identity(), 1e-4f, "matrix " + std::to_string(n));
        // ExpectNear does not stop the test, so this ends the run at the first bad matrix.
        if (HasFailure())
            return;
    }
}

}  // namespace
