#include "core/CMatrix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LookAtCase
{
    const char* name;
    CVector eye, target, up;
    float expected[4][4];
};

class LookAt : public ::testing::TestWithParam<LookAtCase>
{
};

TEST_P(LookAt, FillsTheViewMatrix)
{
    const LookAtCase& c = GetParam();
    CMatrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = 99.0f;  // every element is written
    m.LookAt(c.eye, c.target, c.up);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(c.expected[i][j], m.m[i][j], 1e-6) << "[" << i << "][" << j << "]";
}

// Worked by hand: forward = (target - eye) / sqrt(|.|^2 + 1.1920929e-7),
// right = up x forward normalised the same way, up' = forward x right; the
// columns hold right, up', forward and the last row minus their dot
// products with the eye.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookAt,
    ::testing::Values(
        // The benchmark's camera: the axes stay, the eye's distance is the translation.
        LookAtCase{"DownTheZAxis", {0, 0, -100}, {0, 0, 0}, {0, 1, 0},
                   {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 100, 1}}},
        // forward (0.6, 0.8, 0), right (-0.8, 0.6, 0), up' (0, 0, 1);
        // translation -(-0.8 + 1.2), -3, -(0.6 + 1.6).
        LookAtCase{"TiltedWithZUp", {1, 2, 3}, {4, 6, 3}, {0, 0, 1},
                   {{-0.8f, 0, 0.6f, 0}, {0.6f, 0, 0.8f, 0}, {0, 1, 0, 0}, {-0.4f, -3, -2.2f, 1}}},
        // A short view direction: 1e-4 / sqrt(1e-8 + 1.1920929e-7) = 0.2781974;
        // right then has length 0.2781974 and becomes 0.2781974 / sqrt(0.0773938
        // + 1.1920929e-7) = 0.9999992; up' = 0.2781974 x 0.9999992.
        LookAtCase{"ShortForwardShowsTheEpsilon", {0, 0, 0}, {0, 0, 1e-4f}, {0, 1, 0},
                   {{0.9999992f, 0, 0, 0}, {0, 0.2781972f, 0, 0}, {0, 0, 0.2781974f, 0}, {0, 0, 0, 1}}},
        // A short up vector: right = 1e-4 / sqrt(1e-8 + 1.1920929e-7).
        LookAtCase{"ShortUpShowsTheEpsilon", {0, 0, 0}, {0, 0, 1}, {0, 1e-4f, 0},
                   {{0.2781974f, 0, 0, 0}, {0, 0.2781974f, 0, 0}, {0, 0, 0.99999994f, 0}, {0, 0, 0, 1}}}),
    [](const ::testing::TestParamInfo<LookAtCase>& info) { return std::string(info.param.name); });

}  // namespace
