// The sun's lens flares as recorded screen quads: visibility squares, the
// clamped size, the halo's turn, the sprites' fade and the clock-driven
// intensity.
#include "LandscapeRenderSupport.h"

#include "landscape/LensFlares.h"

#include <cmath>

namespace test {
namespace {

uint32_t g_now = 0;
uint32_t FakeNow()
{
    return g_now;
}

class FlaresTest : public RenderTest
{
protected:
    FlaresTest()
    {
        previousClock = LensFlares::SetClock(FakeNow);
        g_now = 0;
        device.SetScreenSize(800, 600);
        // Screen point (x / z, y / z) with depth z: the view is the
        // identity and w = z.
        CMatrix projection = CMatrix::Identity();
        projection.m[2][3] = 1;
        projection.m[3][3] = 0;
        device.SetViewMatrix(CMatrix::Identity());
        device.SetProjectionMatrix(projection);
        LensFlares::LoadTextures();
        device.Log().Clear();
    }
    ~FlaresTest() override
    {
        LensFlares::ReleaseTextures();
        LensFlares::SetClock(previousClock);
    }
    // The world point that lands on pixel (sx, sy) at depth z.
    static CVector At(float sx, float sy, float z = 5)
    {
        return CVector((2 * sx / 800 - 1) * z, (1 - 2 * sy / 600) * z, z);
    }
    std::vector<std::vector<ScreenVertex>> Quads() const
    {
        std::vector<std::vector<ScreenVertex>> out;
        for (const RecordedCall& call : device.Log().Calls())
            if (call.name == "UnlockBuffer")
                out.push_back(call.Array<ScreenVertex>(1));
        return out;
    }

    LensFlares::Clock previousClock = nullptr;
    FlareState state;
};

}  // namespace

TEST_F(FlaresTest, TexturesLoadAndRelease)
{
    LensFlares::ReleaseTextures();
    device.Log().Clear();
    EXPECT_TRUE(LensFlares::LoadTextures());
    auto loads = Calls("LoadTexture");
    ASSERT_EQ(loads.size(), 7u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(loads[size_t(i)]->Text(0), "data\\fx\\flare" + std::to_string(i) + ".bmp");
        EXPECT_EQ(loads[size_t(i)]->Int(1), 2);
        EXPECT_NE(g_flareTextures[i], -1);
    }
    EXPECT_EQ(loads[6]->Text(0), "data\\fx\\flare0.bmp");
    LensFlares::ReleaseTextures();
    EXPECT_EQ(Calls("ReleaseTexture").size(), 7u);
    EXPECT_EQ(g_flareTextures[0], -1);
    EXPECT_EQ(g_flareGlowTexture, -1);
}

TEST_F(FlaresTest, SunBehindTheNearDepthDrawsNothing)
{
    state.visible = 1;
    state.glowVisible = 1;
    EXPECT_EQ(LensFlares::Draw(state, 1, At(400, 300, 1), 1, 1), 0);
    EXPECT_EQ(state.visible, 0);
    EXPECT_EQ(state.glowVisible, 0);
    EXPECT_TRUE(Quads().empty());
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FlaresTest, ASquareTouchingTheEdgeIsVisible)
{
    // sizeFactor 1: size = 600 x 0.25 = 150, half of it 75.
    EXPECT_EQ(LensFlares::Draw(state, 1, At(-75, 300), 1, 1), 2);
    EXPECT_EQ(state.visible, 1);
    EXPECT_EQ(LensFlares::Draw(state, 1, At(-76, 300), 1, 1), 0);
    EXPECT_EQ(state.visible, 0);
    EXPECT_EQ(state.glowVisible, 1);   // the glow square is 600 wide
    EXPECT_TRUE(LensFlares::Overlaps(0, 800, 875, 150));
    EXPECT_FALSE(LensFlares::Overlaps(0, 800, 876, 150));
}

TEST_F(FlaresTest, HaloAtTheCentreIsUnturnedAndItsSizeClamped)
{
    const struct
    {
        float factor, half;
    } cases[] = {{0.05f, 15}, {3.0f, 150}, {0.5f, 75}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        device.Log().Clear();
        ASSERT_EQ(LensFlares::Draw(state, 1, At(400, 300), c.factor, 1), 2);
        auto quads = Quads();
        ASSERT_EQ(quads.size(), 1u);
        ASSERT_EQ(quads[0].size(), 4u);
        const float want[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(quads[0][size_t(i)].x, 400 + want[i][0] * c.half, 1e-3);
            EXPECT_NEAR(quads[0][size_t(i)].y, 300 + want[i][1] * c.half, 1e-3);
            EXPECT_EQ(quads[0][size_t(i)].colour, 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(device.GetBoundTexture(0), g_flareTextures[5]);
}

TEST_F(FlaresTest, HaloTurnsWithTheDistanceFromTheCentre)
{
    // dx = 400, dy = 0: a = 10 sqrt(160000 / 1000000 x 0.25) = 2.
    ASSERT_EQ(LensFlares::Draw(state, 1, At(800, 300), 1, 1), 2);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    float c = std::cos(2.0f), s = std::sin(2.0f);
    EXPECT_NEAR(quads[0][0].x, 800 + (-150 * c + 150 * s), 1e-2);
    EXPECT_NEAR(quads[0][0].y, 300 + (-150 * s - 150 * c), 1e-2);
}

TEST_F(FlaresTest, SpritesLieOnTheCentreAndFadeInOverHalfASecond)
{
    // Full flare, no occlusion test: the target is 1.
    g_now = 1000;
    // k = 1000 x 0.002 >= 1: the intensity lands on the target at once.
    EXPECT_EQ(LensFlares::Draw(state, 2, At(400, 300), 1, 1), 12);
    EXPECT_FLOAT_EQ(state.intensity, 1.0f);
    device.Log().Clear();
    EXPECT_EQ(LensFlares::Draw(state, 2, At(400, 300), 1, 1), 12);
    EXPECT_EQ(state.fadeTime, 1000u);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        float half = LensFlares::kSprites[i].sizeFactor * 150;
        EXPECT_NEAR(quads[i][0].x, 400 - half, 1e-3);
        EXPECT_NEAR(quads[i][3].x, 400 + half, 1e-3);
        EXPECT_NEAR(quads[i][0].y, 300 + half, 1e-3);
        EXPECT_NEAR(quads[i][3].y, 300 - half, 1e-3);
    }
    EXPECT_EQ(quads[0][0].colour, 0xFF969696u);   // 150, 150, 150 at A = 1
    EXPECT_EQ(quads[2][0].colour, 0xFFFA8C32u);   // 250, 140, 50

    // A target that changed 250 ms ago is half reached, and reached at
    // 500 ms (the fade time stays where the change began).
    state.intensity = 0.5f;
    state.fadeTime = 2000;
    g_now = 2250;   // k = 0.5
    LensFlares::Draw(state, 2, At(400, 300), 1, 1);
    EXPECT_FLOAT_EQ(state.intensity, 0.75f);
    g_now = 2500;   // k = 1: on the target 500 ms after the change
    LensFlares::Draw(state, 2, At(400, 300), 1, 1);
    EXPECT_FLOAT_EQ(state.intensity, 1.0f);
}

TEST_F(FlaresTest, AtTheCornerNoSpriteIsDrawn)
{
    state.intensity = 1;
    device.Log().Clear();
    EXPECT_EQ(LensFlares::Draw(state, 2 | 8, At(800, 600), 1, 1), 2);   // the glow only
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0][0].colour, 0xFF3F7F7Fu);
}

TEST_F(FlaresTest, WhiteOutFollowsTheFadedAlpha)
{
    state.intensity = 1;
    ASSERT_EQ(LensFlares::Draw(state, 2 | 8, At(400, 300), 1, 1), 2 + 12 + 2);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 8u);
    // min(A, 0.5) x 255 = 127.
    EXPECT_EQ(quads[7][0].colour, 0xFF000000u + 127u * 65793u);
    EXPECT_NEAR(quads[7][3].x, 800, 1e-3);
    EXPECT_NEAR(quads[7][3].y, 0, 1e-3);
    EXPECT_NEAR(quads[7][0].y, 600, 1e-3);
    EXPECT_TRUE(device.OpenStacks().empty());
}

}  // namespace test
