// The world's frame: the reflection distance and the divider it borrows,
// the depth guard's walls, the sky's rebuild rhythm, the roads' cell list,
// and balanced device stacks after whole frames.
#include "LandscapeRenderSupport.h"

#include "landscape/Grass.h"

#include <algorithm>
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
    auto first = StatLines();
    EXPECT_TRUE(std::none_of(first.begin(), first.end(),
                             [](const std::string& line) { return line.rfind("grass instances = ", 0) == 0; }));
    host.world.shadows = false;
    land->RenderWorld();
    auto lines = StatLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("grass instances = ", 0) == 0; }));
    EXPECT_TRUE(device.OpenStacks().empty());
}

}  // namespace test

namespace test {
namespace {

// The frame's own bracket and target calls, in order; the passes it calls
// record theirs in between.
// (The passes' own lighting, fog and frame-state calls are left out; the
// frame's opening and closing calls are checked whole.)
const char* const kFrameCalls[] = {"PushFillMode",         "PopFillMode",        "PushTextureAddressing",
                                   "PopTextureAddressing", "SaveStateB",         "SaveDepthMode",
                                   "BeginRenderToTexture", "EndRenderToTexture", "Clear",
                                   "CopyToTexture",        "SetClipPlane",       "EnableClipPlane"};

// The frame opens and closes with these, whatever it draws in between.
const std::vector<std::string> kOpening = {"PushFillMode(2)", "EnableLighting(0, 0)", "PushTextureAddressing(1)",
                                           "SetDeviceStateA(0)", "SaveStateB()", "SaveDepthMode()",
                                           "SetFogEnabled(1)"};
const std::vector<std::string> kClosing = {"EndFrameStates()", "PopTextureAddressing()", "RestoreDeviceStateA()",
                                           "RestoreDeviceStateB()", "PopDepthMode()"};

class FrameTraceTest : public FrameTest
{
protected:
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : device.Log().Calls())
            for (const char* name : kFrameCalls)
                if (call.name == name)
                    out.push_back(Plain(call));
        return out;
    }
    // The call without its recorded result.
    static std::string Plain(const RecordedCall& call)
    {
        std::string text = call.ToString();
        size_t arrow = text.find(" -> ");
        return arrow == std::string::npos ? text : text.substr(0, arrow);
    }
    void ExpectOpeningAndClosing() const
    {
        const auto& calls = device.Log().Calls();
        ASSERT_GE(calls.size(), kOpening.size() + kClosing.size());
        for (size_t i = 0; i < kOpening.size(); ++i)
            EXPECT_EQ(Plain(calls[i]), kOpening[i]);
        for (size_t i = 0; i < kClosing.size(); ++i)
            EXPECT_EQ(Plain(calls[calls.size() - kClosing.size() + i]), kClosing[i]);
    }
    std::vector<std::string> Golden(const char* file)
    {
        std::vector<std::string> lines = SplitLines(ReadFile(std::string(PV_TEST_DATA) + "/landscape/" + file));
        std::vector<std::string> out;
        for (std::string line : lines)
        {
            if (line.empty())
                continue;
            Replace(line, "{R}", std::to_string(land->GetReflectionTarget()));
            Replace(line, "{F}", std::to_string(land->GetRefractionTarget()));
            Replace(line, "{C}", std::to_string(device.GetScreenCopyTexture()));
            out.push_back(line);
        }
        return out;
    }
    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    // Two frames with water in view; the log holds the second.
    void TwoFrames()
    {
        land->UpdateVisibility(true);
        land->RenderWorld();
        land->UpdateVisibility(true);
        device.Log().Clear();
        land->RenderWorld();
    }
};

}  // namespace

TEST_F(FrameTraceTest, DefaultFrameWithWaterMatchesTheGoldenTrace)
{
    land->LoadWaterShaders();
    ASSERT_EQ(land->GetWaterPsVersion(), 20);
    WaterInView();
    TwoFrames();
    ExpectOpeningAndClosing();
    std::vector<std::string> trace = Trace();
    EXPECT_EQ(trace, Golden("frame_water.txt"));
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTraceTest, Variants)
{
    land->LoadWaterShaders();
    ASSERT_EQ(land->GetWaterPsVersion(), 20);
    const std::string R = std::to_string(land->GetReflectionTarget());
    const std::string F = std::to_string(land->GetRefractionTarget());
    const std::vector<std::string> head = {"PushFillMode(2)", "PushTextureAddressing(1)", "SaveStateB()",
                                           "SaveDepthMode()"};
    const std::vector<std::string> terrain = {"PushTextureAddressing(1)", "PopTextureAddressing()"};
    const std::vector<std::string> tail = {"PopFillMode()", "PopTextureAddressing()"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<std::string> reflectionOnly = {"BeginRenderToTexture(" + R + ", 1)", "Clear(3, 4279246896)",
                                                     "EndRenderToTexture()"};
    struct Case
    {
        const char* what;
        bool water;
        const char* quality;
        bool lock;
        std::vector<std::string> want;
    } cases[] = {
        {"no water in view", false, "3", false, join({head, terrain, tail})},
        // Quality 1: the map gets sky and flares only; the refraction is the frame so far.
        {"quality 1", true, "1", false,
         join({head, reflectionOnly, terrain, {"CopyToTexture(" + F + ")"}, tail})},
        // Quality 2: reflected terrain with the clip planes, the refraction drawn.
        {"quality 2", true, "2", false,
         join({head,
               {"BeginRenderToTexture(" + R + ", 1)", "Clear(3, 4279246896)", "SetClipPlane(0, 0, 1, 0, 13.5)",
                "EnableClipPlane(0, 1)", "SetClipPlane(0, 0, 1, 0, 14)", "EnableClipPlane(0, 1)",
                "EnableClipPlane(0, 0)", "EndRenderToTexture()"},
               terrain,
               {"CopyToTexture(" + std::to_string(device.GetScreenCopyTexture()) + ")",
                "BeginRenderToTexture(" + F + ", 1)", "Clear(3, 4278190080)", "EndRenderToTexture()"},
               tail})},
        // lockVis: the reflection request of the frame is not renewed.
        {"lockVis", true, "3", true,
         join({head, terrain,
               {"CopyToTexture(" + std::to_string(device.GetScreenCopyTexture()) + ")",
                "BeginRenderToTexture(" + F + ", 1)", "Clear(3, 4278190080)", "EndRenderToTexture()"},
               tail})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        land->GetWaterMapForWrite()[0] = c.water ? 5 : 0;
        vars.r_waterInQuery.SetFromString("no", true);
        vars.r_waterQuality.SetFromString(c.quality, true);
        land->UpdateVisibility(true);
        land->RenderWorld();
        land->LockVis().SetFromString(c.lock ? "1" : "0", true);
        land->UpdateVisibility(false);   // the map was drawn in the first frame
        land->RenderWorld();
        land->UpdateVisibility(true);
        device.Log().Clear();
        land->RenderWorld();
        land->LockVis().SetFromString("0", true);
        EXPECT_EQ(Trace(), c.want);
        ExpectOpeningAndClosing();
        EXPECT_TRUE(device.OpenStacks().empty());
    }
    vars.r_waterQuality.SetFromString("3", true);
}

}  // namespace test

namespace test {

TEST_F(FrameTest, WaterShaderLevel11ReflectsSkyOnlyAndCopiesTheFrame)
{
    vars.g_forceWaterPSVersion.SetFromString("11", true);
    land->LoadWaterShaders();
    vars.g_forceWaterPSVersion.SetFromString("0", true);
    ASSERT_EQ(land->GetWaterPsVersion(), 11);
    WaterInView();
    land->UpdateVisibility(true);
    land->RenderWorld();
    land->UpdateVisibility(true);
    device.Log().Clear();
    land->RenderWorld();
    EXPECT_TRUE(Calls("SetClipPlane").empty());
    auto begins = Calls("BeginRenderToTexture");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0]->Int(0), land->GetReflectionTarget());
    auto copies = Calls("CopyToTexture");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->Int(0), land->GetRefractionTarget());
    EXPECT_EQ(std::count(host.world.skyDraws.begin(), host.world.skyDraws.end(), true), 1);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, TheMapsShowAsTwoSquaresReflectionThenRefraction)
{
    land->LoadWaterShaders();
    const int maps[2] = {land->GetReflectionTarget(), land->GetRefractionTarget()};
    ASSERT_GE(maps[0], 0);
    ASSERT_GE(maps[1], 0);
    vars.g_showReflRefrMaps.SetFromString("yes", true);
    land->RenderWorld();
    vars.g_showReflRefrMaps.SetFromString("no", true);
    const auto& calls = device.Log().Calls();
    // From the last stage set-up of the frame on.
    size_t at = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].ToString() == "SetTextureStageOp(0, 1, 1)")
            at = i;
    ASSERT_LT(at, calls.size());
    ASSERT_GE(at, 2u);
    EXPECT_EQ(calls[at - 2].ToString(), "SetBlendMode(0, 0)");
    EXPECT_EQ(calls[at - 1].ToString(), "SetAlphaTestRef(0)");
    EXPECT_EQ(calls[at + 1].ToString(), "SetTextureStageOp(0, 2, 1)");
    EXPECT_EQ(calls[at + 2].ToString(), "SetStageCount(1)");
    std::vector<int> bound;
    std::vector<std::vector<ScreenVertex>> quads;
    for (size_t i = at; i < calls.size(); ++i)
    {
        if (calls[i].name == "SetTexture" && calls[i].Int(0) == 0)
            bound.push_back(int(calls[i].Int(1)));
        if (calls[i].name == "UnlockBuffer")
            quads.push_back(calls[i].Array<ScreenVertex>(1));
    }
    EXPECT_EQ(bound, (std::vector<int>{maps[0], maps[1]}));
    ASSERT_EQ(quads.size(), 2u);
    float left[2], top[2];
    for (int q = 0; q < 2; ++q)
    {
        ASSERT_EQ(quads[q].size(), 4u);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const ScreenVertex& v : quads[q])
        {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
            EXPECT_TRUE(v.u == 0.0f || v.u == 1.0f);
            EXPECT_TRUE(v.v == 0.0f || v.v == 1.0f);
        }
        EXPECT_FLOAT_EQ(x1 - x0, 256.0f) << q;
        EXPECT_FLOAT_EQ(y1 - y0, 256.0f) << q;
        left[q] = x0;
        top[q] = y0;
    }
    EXPECT_FLOAT_EQ(left[1] - left[0], 256.0f) << "the refraction lies right of the reflection";
    EXPECT_FLOAT_EQ(top[1], top[0]);
    EXPECT_LE(left[0], 0.5f);
    EXPECT_LE(top[0], 0.5f);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, DepthGuardFollowsItsSwitch)
{
    land->RenderWorld();
    auto reserved = [this] {
        int n = 0;
        for (const RecordedCall* call : Calls("LockDynamicBuffer"))
            n += call->Int(1) == 25;
        return n;
    };
    EXPECT_EQ(reserved(), 1);
    vars.r_renderZGuard.SetFromString("no", true);
    device.Log().Clear();
    land->RenderWorld();
    vars.r_renderZGuard.SetFromString("yes", true);
    EXPECT_EQ(reserved(), 0);
}

}  // namespace test
