// The world's frame: the reflection distance and the divider it borrows,
// the depth guard's walls, the sky's rebuild rhythm, the roads' cell list,
// and balanced device stacks after whole frames.
#include "LandscapeRenderSupport.h"

#include "landscape/Grass.h"

#include <cmath>
#include <cstring>

namespace test {
namespace {

class FrameTest : public RenderTest
{
protected:
    FrameTest()
    {
        Level(2);
        level.floats["WATERLEVEL"] = 14;
        device.SetScreenSize(800, 600);
        device.SetViewMatrix(CMatrix::Identity());
        device.SetCameraMatrix(CMatrix::Identity());
        device.SetProjectionMatrix(CMatrix::Perspective(0.8f, 4.0f / 3.0f, 1, 5000));
        device.Log().Clear();
    }
    ~FrameTest() override
    {
        vars.lsViewDistanceDivider.SetFromString("1.0", true);
        vars.g_reflectionDrawDistModifier.SetFromString("3.0", true);
        vars.r_height.SetFromString("768", true);
        vars.r_waterInQuery.SetFromString("yes", true);
    }
    // Water under square (0, 0), and water treated as visible.
    void WaterInView()
    {
        land->GetWaterMapForWrite()[0] = 5;
        vars.r_waterInQuery.SetFromString("no", true);
    }
    // The vertices (x, y, z) of the depth guard's buffer write.
    std::vector<CVector> GuardVertices() const
    {
        std::vector<CVector> out;
        const RecordedCall* unlock = device.Log().Find("UnlockBuffer");
        if (!unlock)
            return out;
        std::vector<uint8_t> bytes = unlock->Array<uint8_t>(1);
        for (size_t at = 0; at + 16 <= bytes.size(); at += 16)
        {
            float v[3];
            memcpy(v, bytes.data() + at, 12);
            out.push_back(CVector(v[0], v[1], v[2]));
        }
        return out;
    }
};

}  // namespace

TEST(FrameMath, ReflectionDistanceAndMatrix)
{
    EXPECT_EQ(Landscape::ReflectionDistance(1.0f, 3.0f), 6);   // int(8 / 3 + 4) = int(6.67)
    EXPECT_EQ(Landscape::ReflectionDistance(1.0f, 0.0f), 12);  // a modifier of 0 counts as 1
    EXPECT_EQ(Landscape::ReflectionDistance(1.0f, -2.0f), 12);
    EXPECT_EQ(Landscape::ReflectionDistance(1e30f, 1e-30f), 64);
    const float plane[4] = {0, 1, 0, 14};
    CMatrix r = Landscape::ReflectionMatrix(plane);
    // (x, y, z) -> (x, 28 - y, z)
    float p[4] = {3, 5, 7, 1}, q[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            q[j] += p[i] * r.m[i][j];
    EXPECT_FLOAT_EQ(q[0], 3);
    EXPECT_FLOAT_EQ(q[1], 23);
    EXPECT_FLOAT_EQ(q[2], 7);
    EXPECT_FLOAT_EQ(q[3], 1);
}

TEST_F(FrameTest, TheDividerComesBackExactlyAfterTheReflection)
{
    WaterInView();
    for (const char* text : {"1.0", "0.333"})
    {
        SCOPED_TRACE(text);
        vars.lsViewDistanceDivider.SetFromString(text, true);
        float before = vars.lsViewDistanceDivider.GetFloat();
        land->UpdateVisibility(true);
        ASSERT_TRUE(land->IsWaterInFrustum());
        land->RenderWorld();
        land->RenderWorld();   // the second frame sees the water as visible from the first
        EXPECT_EQ(vars.lsViewDistanceDivider.GetFloat(), before);
        EXPECT_STREQ(vars.lsViewDistanceDivider.GetText().c_str(), text);
        EXPECT_EQ(land->GetViewDistance(), ViewDistanceSquares());
    }
    EXPECT_FALSE(Calls("BeginRenderToTexture").empty());
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, ZeroModifierAndHeightAreHarmless)
{
    WaterInView();
    vars.g_reflectionDrawDistModifier.SetFromString("0", true);
    vars.r_height.SetFromString("0", true);
    for (int i = 0; i < 2; ++i)
    {
        land->UpdateVisibility(true);
        land->RenderWorld();
    }
    auto projections = Calls("SetProjectionMatrix");
    EXPECT_FALSE(projections.empty());
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, DepthGuardWallsAcrossTheViewAndAroundTheLevel)
{
    land->SetViewDistance(12);
    land->DrawDepthGuard();
    std::vector<CVector> v = GuardVertices();
    ASSERT_EQ(v.size(), 25u);   // 25 reserved, 6 quads written
    EXPECT_EQ(Calls("DrawPrimitive").size(), 6u);
    // Looking along +z from the origin: the wall at (12 - 0.8) x 128 = 1433.6.
    EXPECT_NEAR(v[0].x, 10000, 1e-2);
    EXPECT_NEAR(v[0].z, 1433.6, 1e-2);
    EXPECT_NEAR(v[1].x, -10000, 1e-2);
    EXPECT_FLOAT_EQ(v[2].y, 5000);
    // The lid: E = 2 x 128 - 8 = 248.
    EXPECT_FLOAT_EQ(v[4].x, 8);
    EXPECT_FLOAT_EQ(v[4].y, 5000);
    EXPECT_FLOAT_EQ(v[5].x, 248);
    EXPECT_FLOAT_EQ(v[23].z, 248);
    auto lock = Calls("LockDynamicBuffer");
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0]->Int(1), 25);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, NoViewWallWhenLookingSteeplyDown)
{
    // The view's third column (the viewing direction) is (0, -0.95, 0.312).
    CMatrix view = CMatrix::Identity();
    float c = 0.3122499f, s = 0.95f;
    view.m[1][1] = c;
    view.m[1][2] = -s;
    view.m[2][1] = s;
    view.m[2][2] = c;
    device.SetViewMatrix(view);
    device.Log().Clear();
    land->DrawDepthGuard();
    std::vector<CVector> v = GuardVertices();
    ASSERT_EQ(v.size(), 25u);
    // The lid comes first.
    EXPECT_FLOAT_EQ(v[0].x, 8);
    EXPECT_FLOAT_EQ(v[0].y, 5000);
    EXPECT_FLOAT_EQ(v[1].x, 248);
    auto draws = Calls("DrawPrimitive");
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[4]->Int(1) - draws[0]->Int(1), 16);
}

TEST_F(FrameTest, SkyRebuiltEverySecondFrame)
{
    int builds = host.world.skyBuilds;
    for (int i = 0; i < 4; ++i)
        land->RenderWorld();
    EXPECT_EQ(host.world.skyBuilds - builds, 2);
    EXPECT_EQ(std::count(host.world.skyDraws.begin(), host.world.skyDraws.end(), false), 4);
    vars.g_drawSky.SetFromString("no", true);
    land->RenderWorld();
    vars.g_drawSky.SetFromString("yes", true);
    EXPECT_EQ(std::count(host.world.skyDraws.begin(), host.world.skyDraws.end(), false), 4);
}

TEST_F(FrameTest, RoadsGetTheVisibleSquaresAsRowAndColumn)
{
    OnlyVisible({{1, 0}, {0, 1}});
    land->SetViewDistance(4);
    land->DrawRoadsAndTraces();
    std::vector<int32_t> cells = host.world.roadCells;
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<int32_t>{1, 1 << 16}));
    EXPECT_EQ(host.world.roadPass, 0);
}

TEST_F(FrameTest, GrassIsLeftToTheShadowPassWhenShadowsShow)
{
    ASSERT_TRUE(land->GetGrass().InitShaders());
    host.world.shadows = true;
    land->RenderWorld();
    EXPECT_TRUE(std::none_of(StatLines().begin(), StatLines().end(),
                             [](const std::string& line) { return line.rfind("grass instances = ", 0) == 0; }));
    host.world.shadows = false;
    land->RenderWorld();
    auto lines = StatLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("grass instances = ", 0) == 0; }));
    EXPECT_TRUE(device.OpenStacks().empty());
}

}  // namespace test
