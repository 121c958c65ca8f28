// Wheel traces as scripted frames: a fake frame host with the recording
// device, the timer's frame counter and game time pinned by the test, and
// the vertex resource read back from the device.
#include "wheelTraces/WheelTraceManager.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint32_t kOpaque = 0x7F7F7F7F;  // skidOpaque 127 in the alpha byte
const uint32_t kClear = 0x007F7F7F;

class TraceWorld : public SceneWorld
{
public:
    int GetLandSize() override { return 16; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    Landscape* GetLandscape() override { return landscape; }
    SceneGraph* GetSceneGraph() override { return nullptr; }
    // Null unless a test sets it. A landscape put here belongs to the fixture, whose destructor
    // deletes it.
    Landscape* landscape = nullptr;
};

class TraceHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return &world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }
    StatGroupRegistry* GetStatGroups() override { return &groups; }

    RecordingRenderDevice device;
    TraceWorld world;
    NameIndexRegistry statistics;
    SceneServers servers;
    StatGroupRegistry groups;
};

std::vector<std::string> g_appAsserts;
void RecordAppAssert(const CStr& location, const CStr& expression)
{
    g_appAsserts.push_back(std::string(location.c_str()) + " " + expression.c_str());
}

// Holds the global state around the manager at known values: the server host, the timer's frame
// and time, the fixed time step and the assertion handler. The constructor saves these and the
// destructor puts them back, so tests do not affect one another.
class WheelTraceTest : public ::testing::Test
{
protected:
    WheelTraceTest()
    {
        m_previousHost = SetServerHost(&host);
        Timer* timer = g_Kernel->GetTimer();
        m_savedFrame = timer->m_frameCount;
        m_savedTime = timer->m_time;
        Client* client = g_Kernel->GetClient();
        m_savedFixed = client->timer_fixedtimestep.GetBool();
        // Reads between frame steps then leave the game time where the test
        // put it.
        client->timer_fixedtimestep.SetBool(true, true);
        timer->m_frameCount = 10;
        timer->m_time = 0;
        m_savedAssert = g_Kernel->m_appAssertHandler;
        g_appAsserts.clear();
        g_Kernel->m_appAssertHandler = RecordAppAssert;
    }
    ~WheelTraceTest() override
    {
        // The manager goes first, while its host and device are still installed, because its
        // destructor releases the buffers through them.
        manager.reset();
        delete host.world.landscape;
        host.world.landscape = nullptr;
        g_Kernel->m_appAssertHandler = m_savedAssert;
        Timer* timer = g_Kernel->GetTimer();
        timer->m_frameCount = m_savedFrame;
        timer->m_time = m_savedTime;
        Client* client = g_Kernel->GetClient();
        client->timer_fixedtimestep.SetBool(m_savedFixed, true);
        // The expected points of the other tests count on a minimum distance of 2, so it is set
        // back to that here.
        client->skidMinDist.SetFloat(2.0f, true);
        SetServerHost(m_previousHost);
    }

    // Left to the test, so that it can prepare the device first. When a manager exists already,
    // the new one is constructed before the old one is deleted.
    void Make() { manager.reset(new WheelTraceManager); }
    void SetFrame(uint32_t frame) { g_Kernel->GetTimer()->m_frameCount = frame; }
    void SetGameTime(uint32_t ms) { g_Kernel->GetTimer()->m_time = ms; }

    // A report of wheel at (x, 0, z) heading along z (identity orientation:
    // the axis is +x), width 3 so the edges lie one unit either side.
    void Report(const void* wheel, float x, float z, int texture = 0, bool fadeIn = false)
    {
        manager->AddTracePoint(CVector(x, 0, z), Quaternion(), 3.0f, wheel, texture, fadeIn);
    }
    // Allocation and first point in frame f, then one report per frame.
    void Drive(const void* wheel, uint32_t frame, const std::vector<float>& zs, int texture = 0)
    {
        SetFrame(frame);
        manager->AllocateTrace(wheel, texture);
        for (float z : zs)
        {
            // The report uses the frame before it is counted up, so n reports end in frame + n -
            // 1. Six reports from frame 10 end in 15, and 16 is the next frame without a gap.
            SetFrame(frame++);
            Report(wheel, 0, z, texture);
        }
    }

    TexturedVertex Vertex(int trace, int point, int side) const
    {
        const std::vector<uint8_t>* bytes = host.device.GetVertexBytes(manager->GetVertexResource());
        TexturedVertex v = {};
        // Each trace owns 128 vertices, two per point, so the right side of point 0 in trace 1 is
        // vertex 1 * 128 + 0 + 1 = 129. A position past the buffer's end leaves the vertex all
        // zero instead of reading outside it.
        size_t at = (static_cast<size_t>(trace) * 128 + 2 * point + side) * sizeof(TexturedVertex);
        if (bytes && at + sizeof v <= bytes->size())
            memcpy(&v, bytes->data() + at, sizeof v);
        return v;
    }
    // Holds for a wheel at x 0 with Report's width and heading: the left edge is then at 1 and the
    // right at -1. Both sides share z, colour and v, and u runs from 0 to 1 across the trace.
    void ExpectPoint(int trace, int point, float z, uint32_t colour, float v) const
    {
        SCOPED_TRACE("trace " + std::to_string(trace) + " point " + std::to_string(point));
        TexturedVertex left = Vertex(trace, point, 0), right = Vertex(trace, point, 1);
        EXPECT_FLOAT_EQ(left.x, 1.0f);
        EXPECT_FLOAT_EQ(right.x, -1.0f);
        EXPECT_FLOAT_EQ(left.z, z);
        EXPECT_FLOAT_EQ(right.z, z);
        EXPECT_EQ(left.colour, colour);
        EXPECT_EQ(right.colour, colour);
        EXPECT_EQ(left.u, 0.0f);
        EXPECT_EQ(right.u, 1.0f);
        EXPECT_NEAR(left.v, v, 1e-5f);
        EXPECT_NEAR(right.v, v, 1e-5f);
    }

    // A table of two entries, both loaded; their ids.
    void LoadTwoTextures(int& t0, int& t1)
    {
        manager->SetTextureCount(2);
        manager->LoadTexture(0, "data/fx/skid0.tga");
        manager->LoadTexture(1, "data/fx/skid1.tga");
        t0 = manager->GetTextureTable()[0];
        t1 = manager->GetTextureTable()[1];
    }

    TraceHost host;
    std::unique_ptr<WheelTraceManager> manager;
    // There are more of them than the 512 traces, so a test can keep all traces busy and still
    // have a new wheel.
    char wheels[600] = {};  // their addresses are the wheels

private:
    ServerHost* m_previousHost = nullptr;
    uint32_t m_savedFrame = 0, m_savedTime = 0;
    bool m_savedFixed = false;
    Kernel::AssertionHandler m_savedAssert = nullptr;
};

TEST_F(WheelTraceTest, ConstructionCreatesTheResourcesAndTheTimingGroup)
{
    Make();
    const CallLog& log = host.device.Log();
    const RecordedCall* create = log.Find("CreateResource");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->Int(0), 6);
    // 512 traces of 128 vertices make 65536.
    EXPECT_EQ(create->Int(1), 65536);
    EXPECT_EQ(create->Text(2), "WheelTrace");
    EXPECT_EQ(manager->GetVertexResource(), create->result);
    const RecordedCall* index = log.Find("CreateIndexBuffer");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->Int(0), 130);
    const std::vector<uint16_t>* indices = host.device.GetIndices(manager->GetIndexBuffer());
    ASSERT_TRUE(indices);
    ASSERT_EQ(indices->size(), 130u);
    // Index i is just i, so one buffer serves all the traces; drawing moves the base vertex
    // instead, for instance to 3 * 128 = 384 for trace 3.
    for (uint16_t i = 0; i < 130; ++i)
        EXPECT_EQ((*indices)[i], i);
    const RecordedCall* shader = log.Find("LoadShader");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->Text(0), "data/shaders/wheeltrace.fx");
    EXPECT_EQ(shader->Int(1), 1);
    EXPECT_TRUE(g_appAsserts.empty());
    ASSERT_EQ(host.groups.GetCount(), 1u);
    EXPECT_EQ(host.groups.GetGroup(0)->GetName(), "wheeltraces");
    EXPECT_EQ(host.groups.GetGroup(0)->GetDepth(), 30);
    for (int i = 0; i < WheelTraceManager::kTraceCount; ++i)
        ASSERT_FALSE(manager->GetTrace(i).active);

    // Destroyed by hand, so that the device can be asked afterwards whether both buffers were
    // released.
    manager.reset();
    EXPECT_EQ(host.device.GetLiveVertexBufferCount(), 0u);
    EXPECT_EQ(host.device.GetLiveIndexBufferCount(), 0u);
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

TEST_F(WheelTraceTest, MissingShaderAssertsAndDrawingGoesOn)
{
    // Must come before Make, as the constructor loads the shader.
    host.device.FailLoad("data/shaders/wheeltrace.fx");
    Make();
    ASSERT_EQ(g_appAsserts.size(), 1u);
    EXPECT_NE(g_appAsserts[0].find(" m_shader"), std::string::npos);
    Drive(&wheels[0], 20, {0, 1});
    ConvexVolume everything;
    manager->Render(everything);
    EXPECT_EQ(host.device.Log().Count("DrawIndexed"), 1u);
}

TEST_F(WheelTraceTest, ConsecutiveFramesExtendAndAMissedFrameEndsTransparent)
{
    Make();
    SetGameTime(700);
    // Points of the trace: z 0 and 1 (the first two), 3 (v 2), 4 (v 3),
    // 4.5 replaces 4 (within 2 of 3: v 3.5), 5.5 (v 4.5).
    Drive(&wheels[0], 10, {0, 1, 3, 4, 4.5f, 5.5f});
    const WheelTrace& trace = manager->GetTrace(0);
    EXPECT_TRUE(trace.active);
    EXPECT_EQ(trace.pointCount, 5);
    // The first two points both have v 0. After that each step adds its length, 2 + 1 + 0.5 + 1 =
    // 4.5, also when it moves a point instead of adding one.
    EXPECT_NEAR(trace.v, 4.5f, 1e-5f);
    ExpectPoint(0, 0, 0, kOpaque, 0);
    ExpectPoint(0, 1, 1, kOpaque, 0);
    ExpectPoint(0, 2, 3, kOpaque, 2);
    ExpectPoint(0, 3, 4.5f, kOpaque, 3.5f);
    ExpectPoint(0, 4, 5.5f, kOpaque, 4.5f);
    EXPECT_EQ(trace.lastFrame, 15);

    SetFrame(17);  // frame 16 had no contact
    // The last report was in frame 15, so this one comes a frame late. It ends the trace and is
    // not added itself, which leaves the wheel without a trace until one is allocated again.
    Report(&wheels[0], 0, 7);
    EXPECT_FALSE(manager->HasTrace(&wheels[0]));
    EXPECT_FALSE(trace.active);
    EXPECT_EQ(trace.pointCount, 5);
    EXPECT_EQ(trace.releaseTime, 700);
    // Fading clears the alpha of the last point alone; the point before it stays solid, so the
    // trace fades out over its last stretch.
    ExpectPoint(0, 4, 5.5f, kClear, 4.5f);
    ExpectPoint(0, 3, 4.5f, kOpaque, 3.5f);
    EXPECT_FALSE(manager->EndTrace(&wheels[0], true));
}

TEST_F(WheelTraceTest, ReportsWithinMinDistanceMoveTheLastPoint)
{
    Make();
    // Set after Make, so the manager has to read the distance while it takes reports and not once
    // in its constructor.
    g_Kernel->GetClient()->skidMinDist.SetFloat(5.0f, true);
    Drive(&wheels[0], 10, {0, 1, 3, 5, 6.5f});
    // The point before the last stays at 0 while 3 and 5 (not beyond 5 of
    // it) move point 1; 6.5 is added. v adds every step: 2, 2, 1.5.
    const WheelTrace& trace = manager->GetTrace(0);
    EXPECT_EQ(trace.pointCount, 3);
    EXPECT_NEAR(trace.v, 5.5f, 1e-5f);
    ExpectPoint(0, 1, 5, kOpaque, 4);
    ExpectPoint(0, 2, 6.5f, kOpaque, 5.5f);
}

TEST_F(WheelTraceTest, FadeInMakesTheFirstTwoPointsTransparent)
{
    Make();
    SetFrame(10);
    manager->AllocateTrace(&wheels[0], 0);
    float z = 0;
    // Steps of 3 lie beyond the minimum distance of 2, so each report adds a point. All three ask
    // for a fade in, yet it reaches just the first two.
    for (uint32_t f = 10; f < 13; ++f, z += 3)
    {
        SetFrame(f);
        Report(&wheels[0], 0, z, 0, true);
    }
    ExpectPoint(0, 0, 0, kClear, 0);
    ExpectPoint(0, 1, 3, kClear, 0);
    ExpectPoint(0, 2, 6, kOpaque, 3);
}

TEST_F(WheelTraceTest, SixtyThreePointsHandOverToATraceSharingTheLastPoint)
{
    Make();
    SetGameTime(5000);  // the ended trace is then newer than the unused ones
    std::vector<float> zs;
    for (int i = 0; i < 63; ++i)
        zs.push_back(3.0f * i);
    Drive(&wheels[0], 10, zs);
    EXPECT_EQ(manager->GetTrace(0).pointCount, 63);

    SetFrame(10 + 63);
    // Frame 73 follows on without a gap and brings one point more than a trace takes. The full
    // trace ends, and the wheel goes on in a new one that starts with a copy of the last point, z
    // 186, so that no gap shows between them.
    Report(&wheels[0], 0, 189, 0, true);
    const WheelTrace& old = manager->GetTrace(0);
    EXPECT_FALSE(old.active);
    EXPECT_EQ(old.pointCount, 63);
    EXPECT_EQ(old.releaseTime, 5000);
    ExpectPoint(0, 62, 186, kOpaque, 61 * 3);  // ended without fading; v counts from point 1

    ASSERT_EQ(manager->FindTrace(&wheels[0]), 1);
    const WheelTrace& next = manager->GetTrace(1);
    EXPECT_TRUE(next.active);
    EXPECT_EQ(next.pointCount, 2);
    ExpectPoint(1, 0, 186, kOpaque, 0);  // the shared point, opaque though fading in
    ExpectPoint(1, 1, 189, kOpaque, 0);
    EXPECT_FLOAT_EQ(next.previous[0].z, 186);
    EXPECT_FLOAT_EQ(next.current[0].z, 189);
}

TEST_F(WheelTraceTest, AHandoverWithNoOtherTraceFreeContinuesInTheSameRecord)
{
    Make();
    // Wheels 1 to 511 take traces 0 to 510, which leaves 511 for wheel 0.
    for (int i = 1; i < 512; ++i)
        manager->AllocateTrace(&wheels[i], 0);
    std::vector<float> zs;
    for (int i = 0; i < 63; ++i)
        zs.push_back(3.0f * i);
    Drive(&wheels[0], 10, zs);
    ASSERT_EQ(manager->FindTrace(&wheels[0]), 511);

    SetFrame(10 + 63);
    // The full trace is ended first and is then the one record free, so it is given out again. Its
    // last point has to be kept before the record is restarted, or the shared point at z 186 would
    // be lost.
    Report(&wheels[0], 0, 189);
    ASSERT_EQ(manager->FindTrace(&wheels[0]), 511);
    const WheelTrace& trace = manager->GetTrace(511);
    EXPECT_TRUE(trace.active);
    EXPECT_EQ(trace.pointCount, 2);
    ExpectPoint(511, 0, 186, kOpaque, 0);
    ExpectPoint(511, 1, 189, kOpaque, 0);
    EXPECT_FLOAT_EQ(trace.previous[0].z, 186);
}

TEST_F(WheelTraceTest, ATextureChangeEndsTheTrace)
{
    Make();
    Drive(&wheels[0], 10, {0, 1, 3});
    SetFrame(13);
    // Frame 13 follows on without a gap, so the texture, 1 instead of 0, is the sole reason for
    // the end. The point at z 6 is dropped.
    Report(&wheels[0], 0, 6, 1);
    EXPECT_FALSE(manager->HasTrace(&wheels[0]));
    EXPECT_EQ(manager->GetTrace(0).pointCount, 3);
    ExpectPoint(0, 2, 3, kClear, 2);
}

TEST_F(WheelTraceTest, AllocationPrefersTheOldestReleasedTrace)
{
    Make();
    SetGameTime(100);
    for (int i = 0; i < 512; ++i)
        manager->AllocateTrace(&wheels[i], 0);
    SetGameTime(300);
    manager->EndTrace(&wheels[7], false);
    // The clock goes back from 300 to 200, so the order of ending differs from the order of the
    // times. Allocation has to compare release times: traces 4 and 9 with 200 come before trace 7
    // with 300, though 7 ended first.
    SetGameTime(200);
    manager->EndTrace(&wheels[9], false);
    manager->EndTrace(&wheels[4], false);
    EXPECT_EQ(manager->AllocateTrace(&wheels[600 - 1], 0), 4);  // 200, lower index than 9
    EXPECT_EQ(manager->AllocateTrace(&wheels[600 - 2], 0), 9);
    EXPECT_EQ(manager->AllocateTrace(&wheels[600 - 3], 0), 7);
}

TEST_F(WheelTraceTest, WithAllTracesActiveANewWheelTakesTheLastAndTheOldOwnerLosesIt)
{
    Make();
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(manager->AllocateTrace(&wheels[i], 0), i);
    // No trace is free, so the one with the highest index is taken from its owner. The old owner's
    // entry goes as well, which keeps the wheel count at 512 and not 513.
    EXPECT_EQ(manager->AllocateTrace(&wheels[512], 0), 511);
    EXPECT_EQ(manager->FindTrace(&wheels[512]), 511);
    EXPECT_FALSE(manager->HasTrace(&wheels[511]));
    EXPECT_EQ(manager->GetWheelCount(), 512u);
    // The previous owner can neither end nor extend the new wheel's trace.
    EXPECT_FALSE(manager->EndTrace(&wheels[511], true));
    SetFrame(10);
    // A report from a wheel without a trace is ignored; it neither allocates one nor touches the
    // trace the wheel had before.
    Report(&wheels[511], 0, 0);
    EXPECT_TRUE(manager->GetTrace(511).active);
    EXPECT_EQ(manager->GetTrace(511).pointCount, 0);
    Report(&wheels[512], 0, 0);
    EXPECT_EQ(manager->GetTrace(511).pointCount, 1);
}

TEST_F(WheelTraceTest, ResetClearsTracesTexturesAndWheels)
{
    Make();
    int t0 = -1, t1 = -1;
    LoadTwoTextures(t0, t1);
    ASSERT_GE(t0, 0);
    ASSERT_GE(t1, 0);
    // A time other than 0 gives trace 1 a release time of 900, so the zero expected after Reset
    // proves something.
    SetGameTime(900);
    Drive(&wheels[0], 10, {0, 1, 3});
    SetFrame(12);
    manager->AllocateTrace(&wheels[1], 1);
    manager->EndTrace(&wheels[1], false);

    manager->Reset();
    for (int i = 0; i < 2; ++i)
    {
        const WheelTrace& t = manager->GetTrace(i);
        EXPECT_FALSE(t.active);
        EXPECT_EQ(t.pointCount, 0);
        EXPECT_EQ(t.releaseTime, 0);
        EXPECT_EQ(t.lastFrame, 0);
        EXPECT_EQ(t.v, 0.0f);
        EXPECT_EQ(t.sphereRadius, 0.0f);
    }
    EXPECT_TRUE(manager->GetTextureTable().empty());
    EXPECT_EQ(host.device.GetTextureRefs(t0), 0);
    EXPECT_EQ(host.device.GetTextureRefs(t1), 0);
    EXPECT_FALSE(manager->HasTrace(&wheels[0]));
    EXPECT_EQ(manager->GetWheelCount(), 0u);
    // A wheel known before claims a fresh trace, as a new one would.
    SetFrame(30);
    EXPECT_EQ(manager->AllocateTrace(&wheels[0], 0), 0);
}

TEST_F(WheelTraceTest, TextureTableLoadsOnlyEmptyEntriesInRange)
{
    Make();
    manager->SetTextureCount(2);
    EXPECT_EQ(manager->GetTextureTable(), (std::vector<int, KernelAllocator<int>>{-1, -1}));
    manager->LoadTexture(1, "data/fx/skid.tga");
    // Entry 1 is taken by now, and 2 and -1 lie outside a table of two, so none of these three
    // calls reaches the device.
    manager->LoadTexture(1, "data/fx/other.tga");
    manager->LoadTexture(2, "data/fx/other.tga");
    manager->LoadTexture(-1, "data/fx/other.tga");
    const CallLog& log = host.device.Log();
    ASSERT_EQ(log.Count("LoadTexture"), 1u);
    EXPECT_EQ(log.Find("LoadTexture")->Text(0), "data/fx/skid.tga");
    EXPECT_EQ(log.Find("LoadTexture")->Int(1), 2);
    const int id = manager->GetTextureTable()[1];
    EXPECT_EQ(log.Texts("SetTextureState"),
              (std::vector<std::string>{"SetTextureState(" + std::to_string(id) + ", 3, 1)",
                                        "SetTextureState(" + std::to_string(id) + ", 4, 1)"}));

    // A new count forgets every trace's points.
    Drive(&wheels[0], 10, {0, 1, 3});
    manager->SetTextureCount(1);
    EXPECT_EQ(manager->GetTrace(0).pointCount, 0);
}

TEST_F(WheelTraceTest, ANewTextureCountReleasesTheTexturesTheTableHeld)
{
    Make();
    int t0 = -1, t1 = -1;
    LoadTwoTextures(t0, t1);
    ASSERT_GE(t0, 0);
    ASSERT_GE(t1, 0);
    host.device.Log().Clear();
    // A larger count does not keep the old entries: both textures are released in table order and
    // the three entries start at -1 again.
    manager->SetTextureCount(3);
    EXPECT_EQ(host.device.Log().Texts("ReleaseTexture"),
              (std::vector<std::string>{"ReleaseTexture(" + std::to_string(t0) + ")",
                                        "ReleaseTexture(" + std::to_string(t1) + ")"}));
    EXPECT_EQ(host.device.GetTextureRefs(t0), 0);
    EXPECT_EQ(host.device.GetTextureRefs(t1), 0);
    EXPECT_EQ(manager->GetTextureTable(), (std::vector<int, KernelAllocator<int>>{-1, -1, -1}));
    // The entries take a texture again.
    manager->LoadTexture(0, "data/fx/skid0.tga");
    EXPECT_GE(manager->GetTextureTable()[0], 0);
}

TEST_F(WheelTraceTest, AWheelWithoutWidthLeavesVAsItWas)
{
    // A step is divided by a value derived from the width, 1 for width 3, so 0 would give infinity
    // or NaN and a negative width would run v backwards. Both must leave v alone.
    for (float width : {0.0f, -3.0f})
    {
        SCOPED_TRACE(width);
        Make();
        SetFrame(10);
        manager->AllocateTrace(&wheels[0], 0);
        Report(&wheels[0], 0, 0);
        SetFrame(11);
        Report(&wheels[0], 0, 3);
        SetFrame(12);
        Report(&wheels[0], 0, 6);  // v = 3 / 1
        for (uint32_t frame = 13; frame < 16; ++frame)
        {
            SetFrame(frame);
            // Frames 13 to 15 put the wheel at z 9, 12 and 15, so points are still added while v
            // stays at 3.
            manager->AddTracePoint(CVector(0, 0, 3.0f * (frame - 10)), Quaternion(), width, &wheels[0], 0, false);
        }
        const WheelTrace& trace = manager->GetTrace(0);
        EXPECT_NEAR(trace.v, 3.0f, 1e-5f);
        EXPECT_GT(trace.pointCount, 3);
        for (int point = 0; point < trace.pointCount; ++point)
        {
            TexturedVertex left = Vertex(0, point, 0);
            EXPECT_TRUE(std::isfinite(left.v)) << point;
            EXPECT_LE(left.v, 3.0f + 1e-5f) << point;
        }
        manager.reset();
    }
}

TEST_F(WheelTraceTest, BoundingSphereGrowsToTakeInEachPoint)
{
    Make();
    Drive(&wheels[0], 10, {0, 1});
    const WheelTrace& trace = manager->GetTrace(0);
    EXPECT_FLOAT_EQ(trace.sphereCentre.z, 1);  // the first points set it
    EXPECT_EQ(trace.sphereRadius, 0.0f);

    struct Step
    {
        float z;
        float centreZ, radius;
    };
    // 3: from (1, r 0) to the middle of 1 and 3; 2.5 lies inside; 6: the far
    // side of the sphere is 1, so the middle of 1 and 6.
    const Step steps[] = {{3, 2, 1}, {2.5f, 2, 1}, {6, 3.5f, 2.5f}};
    // Carries on from Drive, whose two reports used frames 10 and 11; a gap would end the trace.
    uint32_t frame = 12;
    for (const Step& s : steps)
    {
        SetFrame(frame++);
        Report(&wheels[0], 0, s.z);
        EXPECT_NEAR(trace.sphereCentre.x, 0, 1e-5f) << s.z;
        EXPECT_NEAR(trace.sphereCentre.z, s.centreZ, 1e-4f) << s.z;
        EXPECT_NEAR(trace.sphereRadius, s.radius, 1e-4f) << s.z;
    }
}

TEST_F(WheelTraceTest, RenderDrawsTheTracesInTheVolumeWithTheirTextures)
{
    Make();
    manager->SetTextureCount(2);
    manager->LoadTexture(0, "data/fx/a.tga");
    manager->LoadTexture(1, "data/fx/b.tga");
    const int a = manager->GetTextureTable()[0], b = manager->GetTextureTable()[1];
    Drive(&wheels[0], 10, {0, 3, 6});  // trace 0: 3 points near the camera
    SetFrame(20);
    manager->AllocateTrace(&wheels[1], 0);  // trace 1: one point, not drawn
    Report(&wheels[1], 0, 2);
    SetFrame(30);
    manager->AllocateTrace(&wheels[2], 0);  // trace 2: beyond the far plane
    Report(&wheels[2], 0, 1000);
    SetFrame(31);
    Report(&wheels[2], 0, 1003);
    // Texture 5 is past the end of a table of two, and the trace is drawn with the last entry, b.
    Drive(&wheels[3], 40, {0, 3}, 5);  // trace 3: outside the table
    host.world.landscape = new Landscape;
    host.world.landscape->m_viewFrustum.SetFrustum(CVector(0, 0, -10), CMatrix::Identity(), 1.0f, 1.0f, 1.0f, 100.0f);
    host.device.Log().Clear();
    manager->Render();

    const std::string res = std::to_string(manager->GetVertexResource());
    const std::string ib = std::to_string(manager->GetIndexBuffer());
    // The whole list is compared in order. Trace 0 has 3 points, so 6 vertices and 6 - 2 = 4
    // triangles of a strip; trace 3 has 2 points, so 4 vertices and 2 triangles, starting at
    // vertex 384. Traces 1 and 2 add no call, and the four SetDeviceState calls are matched by
    // four restores.
    const std::vector<std::string> expected = {
        "SetDeviceStateC(0)",
        "SetDeviceStateB(2)",
        "ResetTextureStage(0)",
        "SetTexCoordIndex(1, 0, 0)",
        "SetSamplerState(0, 1, 5)",
        "SetSamplerState(0, 2, 4)",
        "SetDeviceStateA(2)",
        "SetAlphaTestRef(1)",
        "SetDeviceModeL(1)",
        "SetDeviceStateE(1)",
        "SetVertexBuffer(" + res + ")",
        "SetTexture(0, " + std::to_string(a) + ", -1)",
        "SetIndexBuffer(" + ib + ", 0)",
        "DrawIndexed(4, 0, 6, 0, 4)",
        "SetTexture(0, " + std::to_string(b) + ", -1)",
        "SetIndexBuffer(" + ib + ", 384)",
        "DrawIndexed(4, 0, 4, 0, 2)",
        "RestoreDeviceStateE()",
        "RestoreDeviceStateA()",
        "RestoreDeviceStateC()",
        "RestoreDeviceStateB()",
    };
    EXPECT_EQ(host.device.Log().Texts(), expected);
    EXPECT_TRUE(host.device.OpenStacks().empty());
    EXPECT_TRUE(host.device.Log().Errors().empty());
    EXPECT_NE(host.groups.GetGroup(0)->GetStartStamp(), 0);  // timed into its group
}

TEST_F(WheelTraceTest, AnEmptyTableDrawsWithoutATexture)
{
    Make();
    Drive(&wheels[0], 10, {0, 3});
    host.device.Log().Clear();
    ConvexVolume everything;
    manager->Render(everything);
    const CallLog& log = host.device.Log();
    EXPECT_EQ(log.Count("SetTexture"), 0u);
    // Without an entry to bind, drawing calls SetDeviceModeI(0) in place of SetTexture.
    ASSERT_TRUE(log.Find("SetDeviceModeI"));
    EXPECT_EQ(log.Find("SetDeviceModeI")->Int(0), 0);
    EXPECT_EQ(log.Count("DrawIndexed"), 1u);
}

TEST_F(WheelTraceTest, WithoutALandscapeNothingIsDrawn)
{
    Make();
    Drive(&wheels[0], 10, {0, 3});
    host.device.Log().Clear();
    // This overload takes its volume from the world's landscape, which is null here, so it returns
    // before it sets a single device state. The overload with a volume needs no landscape.
    manager->Render();
    EXPECT_TRUE(host.device.Log().Calls().empty());
}

}  // namespace
