/*
 * Tests the random, price, camera and cinematic key helpers. The functions ending in From take the
 * raw draw as an argument, so their results can be checked exactly at 0 and 32767, the ends of the
 * draw. Their counterparts draw for themselves and are run many times after EngineSrand, with
 * checks on the range only. The camera and key tests change an object in place and read its fields
 * back.
 */
#include "Server/Objects/ObjectHelpers.h"
#include "core/CameraProperties.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ObjectHelpers, RandomFormulasAtTheEndsOfTheDraw)
{
    // The index is n * drawn / 32768, rounded down. For n = 4, a draw of 24575 gives 2.9999 and so
    // 2, while 24576 gives exactly 3. The top draw stays below n, and n = 0 gives 0 rather than
    // failing. For 131076 the largest product is 4294967292, just under 2^32.
    struct Row
    {
        unsigned n;
        int drawn;
        int index;
    } rows[] = {
        {0, 32767, 0},        {1, 32767, 0},          {4, 24575, 2},          {4, 24576, 3},
        {4, 32767, 3},        {4, 0, 0},              {131076, 32767, 131071},
        // Past 131076 a 32-bit product wraps; the whole list stays reachable.
        {200000, 32767, 199993}, {200000, 16384, 100000}, {0x7FFFFFFFu, 32767, 2147418111},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.index, RandomIntFrom(row.n, row.drawn)) << row.n << " at " << row.drawn;

    EXPECT_EQ(99996, RandomIntDivFrom(100000, 32767));
    EXPECT_EQ(3, RandomIntDivFrom(4, 24576));
    EXPECT_EQ(0, RandomIntDivFrom(1, 32767));
    EXPECT_EQ(-3, RandomIntDivFrom(-4, 32767));  // truncated toward zero
    EXPECT_EQ(2147418111, RandomIntDivFrom(0x7FFFFFFF, 32767));

    // Unlike the integer forms, the float form reaches its upper bound at the top draw. Equal
    // bounds return that value, and bounds in falling order work too.
    EXPECT_EQ(1.0f, RandomFloatFrom(0, 1, 32767));
    EXPECT_EQ(0.0f, RandomFloatFrom(0, 1, 0));
    EXPECT_EQ(2.0f, RandomFloatFrom(2, 2, 12345));
    EXPECT_EQ(-3.0f, RandomFloatFrom(5, -3, 32767));
}

TEST(ObjectHelpers, DrawsStayInTheirRangesOverASeededRun)
{
    // A fixed seed makes the run repeatable, so a failure can be reproduced.
    EngineSrand(7);
    bool sawLast = false;
    for (int i = 0; i < 20000; ++i)
    {
        const int index = RandomInt(5);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 5);
        sawLast = sawLast || index == 4;
        const int big = RandomInt(1000000);
        ASSERT_GE(big, 0);
        ASSERT_LT(big, 1000000);
        const float f = RandomFloat(-1, 3);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 3.0f);
    }
    // The last index must turn up, which guards against a formula that stays in range but falls
    // one short.
    EXPECT_TRUE(sawLast);
}

TEST(ObjectHelpers, PriceCoefficientScalesAndStraysByTheDispersion)
{
    PriceCoefficient coefficient;
    coefficient.Coeff = 2;
    coefficient.Dispersion = 10;
    // The price is 50 * 2 = 100, and a dispersion of 10 is a percentage either way: the lowest
    // draw gives 90 and the highest 110.
    EXPECT_FLOAT_EQ(90.0f, ApplyPriceCoefficientFrom(coefficient, 50, 0));
    EXPECT_FLOAT_EQ(110.0f, ApplyPriceCoefficientFrom(coefficient, 50, 32767));
    EngineSrand(3);
    // Both start outside the 90 to 110 range, on the far side, so the first value replaces them.
    float low = 1000, high = 0;
    for (int i = 0; i < 5000; ++i)
    {
        const float value = ApplyPriceCoefficient(coefficient, 50);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_GE(low, 90.0f);
    EXPECT_LE(high, 110.0f);
    EXPECT_LT(low, 91.0f);
    EXPECT_GT(high, 109.0f);
    // A default coefficient leaves the price unchanged whatever the draw, here 777.
    EXPECT_EQ(50.0f, ApplyPriceCoefficientFrom(PriceCoefficient(), 50, 777));
}

TEST(ObjectHelpers, CameraLookAtTurnsTheCameraTowardsTheTarget)
{
    CameraProperties camera;
    camera.WorldOrigin = CVector(0, 10, -10);
    // A roll other than zero, so that the zero expected below proves it is overwritten.
    camera.RotRoll = 5;
    CameraLookAt(camera, CVector(0, 0, 0));
    // Looking down the diagonal of the y-z plane: no yaw, pitch -pi/4, no roll.
    EXPECT_NEAR(0.0f, camera.RotYaw, 1e-6f);
    EXPECT_NEAR(-0.7853982f, camera.RotPitch, 1e-6f);
    EXPECT_NEAR(0.0f, camera.RotRoll, 1e-6f);
    EXPECT_EQ(0.0f, camera.WorldOrigin.x);
    EXPECT_EQ(10.0f, camera.WorldOrigin.y);

    // From (10, 0, 0) at the origin, forward is -x: yaw atan2(1, 0) = pi/2.
    camera.WorldOrigin = CVector(10, 0, 0);
    CameraLookAt(camera, CVector(0, 0, 0));
    EXPECT_NEAR(1.5707964f, camera.RotYaw, 1e-6f);
    EXPECT_NEAR(0.0f, camera.RotPitch, 1e-6f);

    // An up vector tipped towards +x rolls the camera about its forward axis.
    camera.WorldOrigin = CVector(0, 0, -10);
    // The up vector leans equally to x and y, so the roll is atan2(1, 1) = pi/4, with yaw and
    // pitch untouched.
    CameraLookAtWithUp(camera, CVector(0, 0, 0), CVector(1, 1, 0));
    EXPECT_NEAR(0.0f, camera.RotYaw, 1e-6f);
    EXPECT_NEAR(0.0f, camera.RotPitch, 1e-6f);
    EXPECT_NEAR(0.7853982f, camera.RotRoll, 1e-5f);
}

TEST(ObjectHelpers, ResizeCinematicKeysAppendsDefaultKeysAndCuts)
{
    CinematicKeys keys(2);
    keys[0].position = CVector(1, 2, 3);
    keys[1].zoom = 4;
    ResizeCinematicKeys(keys, 4);
    ASSERT_EQ(4u, keys.size());
    EXPECT_EQ(2.0f, keys[0].position.y);
    EXPECT_EQ(4.0f, keys[1].zoom);
    // Added keys must not be all zeros: the rotation is the identity quaternion, with w = 1, and
    // zoom and speed start at 1.
    for (size_t i = 2; i < 4; ++i)
    {
        const CinematicKey& key = keys[i];
        EXPECT_EQ(0.0f, key.position.x);
        EXPECT_EQ(0.0f, key.position.y);
        EXPECT_EQ(0.0f, key.position.z);
        EXPECT_EQ(0.0f, key.rotation.x);
        EXPECT_EQ(0.0f, key.rotation.y);
        EXPECT_EQ(0.0f, key.rotation.z);
        EXPECT_EQ(1.0f, key.rotation.w);
        EXPECT_EQ(1.0f, key.zoom);
        EXPECT_EQ(1.0f, key.speed);
        EXPECT_EQ(0, key.time);
    }
    // Shrinking cuts from the end, so the first key keeps its values.
    ResizeCinematicKeys(keys, 1);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(3.0f, keys[0].position.z);
    ResizeCinematicKeys(keys, 0);
    EXPECT_TRUE(keys.empty());
}

}  // namespace
