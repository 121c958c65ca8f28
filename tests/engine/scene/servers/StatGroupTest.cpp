#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(StatGroup, ConstructionStartsEmptyWithDepth30)
{
    StatGroup unnamed;
    EXPECT_EQ("default", std::string(unnamed.GetName().c_str()));
    StatGroup named("decals");
    EXPECT_EQ("decals", std::string(named.GetName().c_str()));
    for (const StatGroup* g : {&unnamed, &named})
    {
        EXPECT_EQ(0, g->GetCount());
        EXPECT_EQ(30, g->GetDepth());
        EXPECT_EQ(0, g->GetTotalTicks());
        EXPECT_EQ(0, g->GetFrameTicks());
        EXPECT_EQ(0, g->GetWindowTicks());
        EXPECT_EQ(0, g->GetAverageTicks());
    }
}

TEST(StatGroup, StopAddsTheTicksSinceStartToFrameAndWindow)
{
    StatGroup g("work");
    g.BeginFrame();
    g.Start(1000);
    EXPECT_EQ(250, g.Stop(1250));
    g.Start(2000);
    EXPECT_EQ(50, g.Stop(2050));
    EXPECT_EQ(300, g.GetFrameTicks());
    EXPECT_EQ(300, g.GetWindowTicks());
    g.EndFrame();
    EXPECT_EQ(300, g.GetTotalTicks());
    EXPECT_EQ(1, g.GetCount());
    g.BeginFrame();
    EXPECT_EQ(0, g.GetFrameTicks());
    EXPECT_EQ(0, g.GetStartStamp());
    EXPECT_EQ(300, g.GetWindowTicks());
}

TEST(StatGroup, TheWindowFoldsAfterDepthFrames)
{
    StatGroup g("work");
    for (int frame = 0; frame < 29; ++frame)
    {
        g.BeginFrame();
        g.Start(0);
        g.Stop(static_cast<uint64_t>(10 + frame));  // 10 .. 38
        g.EndFrame();
    }
    EXPECT_EQ(29, g.GetCount());
    EXPECT_EQ(0, g.GetAverageTicks());
    g.BeginFrame();
    g.Start(0);
    g.Stop(39);
    g.EndFrame();
    // (10 + 39) * 30 / 2 ticks over 30 frames.
    EXPECT_EQ(24, g.GetAverageTicks());
    EXPECT_EQ(0, g.GetCount());
    EXPECT_EQ(0, g.GetWindowTicks());
    EXPECT_EQ(735, g.GetTotalTicks());
}

TEST(StatGroup, TheWindowFoldsEarlyPastTheTickLimit)
{
    struct Case
    {
        uint64_t ticksPerFrame;
        int framesToFold;
    };
    const Case cases[] = {{1500000000u, 2}, {1500000001u, 1}, {750000001u, 2}, {500000000u, 4}};
    for (const Case& c : cases)
    {
        StatGroup g("heavy");
        int frames = 0;
        do
        {
            g.BeginFrame();
            g.Start(5);
            g.Stop(5 + c.ticksPerFrame);
            g.EndFrame();
            ++frames;
        } while (g.GetCount() != 0 && frames < 40);
        EXPECT_EQ(c.framesToFold, frames) << c.ticksPerFrame;
        EXPECT_EQ(static_cast<int64_t>(c.ticksPerFrame), g.GetAverageTicks()) << c.ticksPerFrame;
    }
}

TEST(StatGroup, ResetKeepsOnlyTheName)
{
    StatGroup g("kept");
    g.SetDepth(5);
    g.Start(1);
    g.Stop(100);
    g.EndFrame();
    g.Reset();
    EXPECT_EQ("kept", std::string(g.GetName().c_str()));
    EXPECT_EQ(30, g.GetDepth());
    EXPECT_EQ(0, g.GetCount());
    EXPECT_EQ(0, g.GetTotalTicks());
    EXPECT_EQ(0, g.GetWindowTicks());
    EXPECT_EQ(0, g.GetStartStamp());
}

TEST(StatGroupRegistry, OneNameAskedTwiceGivesTwoGroups)
{
    StatGroupRegistry registry;
    StatGroup* a = registry.FindOrAddGroup("decals");
    StatGroup* b = registry.FindOrAddGroup("decals");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(2u, registry.GetCount());
    EXPECT_EQ(2u, registry.AddGroup("other", 12));
    EXPECT_EQ(12, registry.GetGroup(2)->GetDepth());
    EXPECT_EQ(30, b->GetDepth());
}

TEST(StatGroupRegistry, AFailedAllocationAddsNothing)
{
    StatGroupRegistry registry;
    registry.FindOrAddGroup("first");
    {
        test::FailAllocation fail(1);
        EXPECT_EQ(0xFFFFu, registry.AddGroup("lost", 30));
        EXPECT_EQ(nullptr, registry.FindOrAddGroup("lost"));
    }
    EXPECT_EQ(1u, registry.GetCount());
    EXPECT_EQ(nullptr, registry.GetGroup(1));
}

TEST(StatGroupRegistry, FramesReachEveryGroup)
{
    StatGroupRegistry registry;
    StatGroup* a = registry.FindOrAddGroup("a");
    StatGroup* b = registry.FindOrAddGroup("b");
    registry.BeginFrame();
    a->Start(0);
    a->Stop(7);
    registry.EndFrame();
    EXPECT_EQ(7, a->GetTotalTicks());
    EXPECT_EQ(1, a->GetCount());
    EXPECT_EQ(1, b->GetCount());
}

class FrequencyHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    int64_t GetTimeStampFrequency() override { return 3000000000LL; }
    SceneServers servers;
};

TEST(StatGroup, TicksPerSecondComeFromTheHost)
{
    FrequencyHost host;
    ServerHost* previous = SetServerHost(&host);
    StatGroup g("timed");
    SetServerHost(previous);
    EXPECT_FLOAT_EQ(3.0e9f, g.GetTicksPerSecond());
}

}  // namespace
