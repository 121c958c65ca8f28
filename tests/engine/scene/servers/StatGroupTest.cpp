/*
 * Tests tick counters that measure work per frame, the registry that holds them and a server that
 * times its drawing with one. Start and Stop add a time span to the frame and the window; EndFrame
 * adds the frame to the total and counts it, and once enough frames or ticks have gathered, the
 * window is folded into an average and cleared. The registry passes the frame calls on to its
 * groups. Groups and servers reach their surroundings through the global ServerHost, so the tests
 * that set a host also put the previous one back.
 */
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
    // Stop returns the span it has just added. Two spans in one frame add up: 250 + 50 = 300.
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
    // BeginFrame clears the frame's ticks and the start stamp, but the window goes on gathering
    // until it folds.
    EXPECT_EQ(300, g.GetWindowTicks());
}

TEST(StatGroup, TheWindowFoldsAfterDepthFrames)
{
    StatGroup g("work");
    // One frame short of the depth of 30, so the average must still be 0 and the count must stand
    // at 29.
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
    // The fold clears the count and the window but not the total. The ticks sum to 49 * 15 = 735,
    // and 735 / 30 = 24.5 is cut to 24.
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
    // The window folds when its ticks go past 1500000000, not when they reach it. One frame of
    // exactly that many waits for a second, while one tick more folds at once. Three frames of
    // 500000000 only reach the limit, so the fourth folds. The sums, up to 3000000000, need more
    // than a signed 32-bit integer.
    const Case cases[] = {{1500000000u, 2}, {1500000001u, 1}, {750000001u, 2}, {500000000u, 4}};
    for (const Case& c : cases)
    {
        StatGroup g("heavy");
        int frames = 0;
        // A count back at 0 after EndFrame is the sign of a fold. The bound of 40 ends the loop
        // should no fold come.
        do
        {
            g.BeginFrame();
            g.Start(5);
            g.Stop(5 + c.ticksPerFrame);
            g.EndFrame();
            ++frames;
        } while (g.GetCount() != 0 && frames < 40);
        EXPECT_EQ(c.framesToFold, frames) << c.ticksPerFrame;
        // The average divides by the frames actually gathered, not by the depth: 4 * 500000000 / 4
        // is again the ticks of one frame.
        EXPECT_EQ(static_cast<int64_t>(c.ticksPerFrame), g.GetAverageTicks()) << c.ticksPerFrame;
    }
}

TEST(StatGroup, ResetKeepsOnlyTheName)
{
    StatGroup g("kept");
    // A depth other than 30 lets the check below show that Reset restores the default.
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
    // Despite the method's name an existing group is not looked up: each request adds another one,
    // so callers have to keep the pointer they got.
    StatGroup* a = registry.FindOrAddGroup("decals");
    StatGroup* b = registry.FindOrAddGroup("decals");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(2u, registry.GetCount());
    // AddGroup answers the index of the new group, 2 behind the two added above, and takes its
    // depth from the caller.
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
        // An index of 0xFFFF means that nothing was added; the variant that returns a pointer
        // answers null instead.
        EXPECT_EQ(0xFFFFu, registry.AddGroup("lost", 30));
        EXPECT_EQ(nullptr, registry.FindOrAddGroup("lost"));
    }
    EXPECT_EQ(1u, registry.GetCount());
    // Index 1 is past the single group held, and is answered with null.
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
    // Group b was never started, yet its frame counts: the frame calls go to idle groups as well.
    EXPECT_EQ(1, b->GetCount());
}

// A host that offers little more than a frequency. The value is above the signed 32-bit range, so
// a narrowed copy would give a wrong result.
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
    // The previous host is back before the group is asked, so the frequency must have been read
    // when the group was built.
    SetServerHost(previous);
    EXPECT_FLOAT_EQ(3.0e9f, g.GetTicksPerSecond());
}

class RegistryHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    // Answering null stands for a host that keeps no groups. The registry itself stays, so a test
    // can still count what it holds.
    StatGroupRegistry* GetStatGroups() override { return registryOn ? &registry : nullptr; }
    SceneServers servers;
    StatGroupRegistry registry;
    bool registryOn = true;
};

// A server kind that times its drawing, as the timed kinds do: its group is
// made at construction and each RenderItem is stamped into it.
class TimedServer : public ResourceServer
{
public:
    TimedServer() : m_stats(FindOrAddServerGroup("timed")) {}
    int AddItem(const char*, const char*) override { return -1; }
    bool Notify(int) override { return true; }
    void RenderItem(int id, void*) override
    {
        // The timer lives until the end of the call, so the line below falls inside the measured
        // span. The group may be null here; the timer then stamps nothing and the drawing goes on.
        StatTimer timer(m_stats);
        rendered.push_back(id);
    }
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}
    StatGroup* Stats() const { return m_stats; }

    std::vector<int> rendered;

private:
    StatGroup* m_stats;
};

class TimedServerTest : public ::testing::Test
{
protected:
    TimedServerTest() : previous(SetServerHost(&host)) { other = host.registry.FindOrAddGroup("other"); }
    ~TimedServerTest() override { SetServerHost(previous); }

    // Zero stamps and ticks show that a server's time did not land in a group that is not its own.
    void ExpectUntouched(const StatGroup* g)
    {
        EXPECT_EQ(0, g->GetStartStamp());
        EXPECT_EQ(0, g->GetFrameTicks());
        EXPECT_EQ(0, g->GetWindowTicks());
    }

    // Must stay declared before previous: members are initialised in order of declaration, and the
    // initialiser of previous hands out this host's address.
    RegistryHost host;
    ServerHost* previous;
    StatGroup* other = nullptr;
};

TEST_F(TimedServerTest, AServerStampsItsWorkIntoItsOwnGroup)
{
    TimedServer server;
    ASSERT_NE(nullptr, server.Stats());
    EXPECT_EQ(2u, host.registry.GetCount());
    // The fixture's "other" took index 0, so the server's group is the second.
    EXPECT_EQ(server.Stats(), host.registry.GetGroup(1));
    EXPECT_EQ("timed", std::string(server.Stats()->GetName().c_str()));
    host.registry.BeginFrame();
    server.RenderItem(3, nullptr);
    EXPECT_NE(0, server.Stats()->GetStartStamp());
    // Work this short can take less than one tick, so zero has to be accepted; the start stamp
    // above is what proves that the timer ran.
    EXPECT_GE(server.Stats()->GetFrameTicks(), 0);
    EXPECT_EQ(server.Stats()->GetFrameTicks(), server.Stats()->GetWindowTicks());
    ExpectUntouched(other);
}

TEST_F(TimedServerTest, AServerWithoutAGroupStampsNothing)
{
    struct Case
    {
        const char* what;
        bool failAllocation;
        bool registry;
        bool hostSet;
    };
    // Three ways to end up with a null group. In each the server must still be built and must
    // still draw.
    const Case cases[] = {{"the group's allocation failed", true, true, true},
                          {"the host keeps no registry", false, false, true},
                          {"no host", false, true, false}};
    for (const Case& c : cases)
    {
        host.registryOn = c.registry;
        SetServerHost(c.hostSet ? &host : nullptr);
        std::unique_ptr<TimedServer> server;
        if (c.failAllocation)
        {
            // Built on the stack so that the only kernel allocation of the
            // construction is the group's.
            test::FailAllocation fail(1);
            TimedServer onStack;
            EXPECT_EQ(nullptr, onStack.Stats()) << c.what;
            onStack.RenderItem(5, nullptr);
            EXPECT_EQ(std::vector<int>{5}, onStack.rendered) << c.what;
        }
        else
        {
            server.reset(new TimedServer);
            EXPECT_EQ(nullptr, server->Stats()) << c.what;
            server->RenderItem(5, nullptr);
            EXPECT_EQ(std::vector<int>{5}, server->rendered) << c.what;
        }
        // The last case runs without a host, so it is set again before the registry is checked and
        // before the next round.
        SetServerHost(&host);
        // Only the fixture's "other" is left: none of the three servers added a group.
        EXPECT_EQ(1u, host.registry.GetCount()) << c.what;
        ExpectUntouched(other);
    }
}

}  // namespace
