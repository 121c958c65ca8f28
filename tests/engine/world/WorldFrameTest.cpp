/*
 * Runs the world's frame update and rendering against recorders and checks the order in which the
 * parts are called. Weather, nodes, world host and landscape write into one journal, while the
 * scene graph's own update shows only through a node that it deletes. Later tests cover the timing
 * group, the sky drawn through the weather and the player vehicle. The fixture changes global
 * hosts, the timer and a client switch, and puts them back when it ends.
 */
#include "WorldTestSupport.h"

#include "core/Client.h"
#include "core/Timer.h"

namespace test {
namespace {

class WorldFrameTest : public WorldTest
{
protected:
    WorldFrameTest() : worldHost(&journal)
    {
        m_previous = SetWorldHost(&worldHost);
        CountingNode::s_journal = &journal;
        m_savedTime = g_Kernel->GetTimer()->m_frameTime;
        // Fixed at 1000 so that the deletion time of 500 set below has already passed at the first
        // update.
        g_Kernel->GetTimer()->m_frameTime = 1000;
        SceneGraph* scene = world->GetSceneGraph();
        // An updating node, and one whose deletion time has passed: the
        // scene graph's update removes it.
        CountingNode* node = new CountingNode;
        node->SetName("n");
        scene->GetRoot()->AddChild(node);
        scene->AddUpdatingNode(node);
        CountingNode* gone = new CountingNode;
        gone->SetName("gone");
        scene->GetRoot()->AddChild(gone);
        scene->ScheduleNodeDeletion(gone, 500);
        InstallWeather(world->GetWeatherManager(), new RecordingWeather(&journal));
    }
    // The root starts with two children, so a count of 1 means that "gone" was deleted. This holds
    // only while a test adds no children of its own.
    bool SceneUpdated() { return world->GetSceneGraph()->GetRoot()->GetChildCount() == 1; }
    ~WorldFrameTest() override
    {
        CountingNode::s_journal = nullptr;
        SetWorldHost(m_previous);
        g_Kernel->GetClient()->dbg_doNotUpdateAI.SetFromString("no", true);
        g_Kernel->GetTimer()->m_frameTime = m_savedTime;
    }

    RecordingWorldHost worldHost;
    WorldHost* m_previous = nullptr;
    uint32_t m_savedTime = 0;
};

TEST_F(WorldFrameTest, UpdateOrder)
{
    ASSERT_FALSE(SceneUpdated());
    world->Update();
    std::vector<std::string> expected = {"weather", "node update n", "server 0", "landscape frame",
                                         "flush node updates", "collision cells"};
    EXPECT_EQ(expected, journal);
    EXPECT_TRUE(SceneUpdated());
}

TEST_F(WorldFrameTest, WithoutAIOnlyWeatherLandscapeAndScene)
{
    g_Kernel->GetClient()->dbg_doNotUpdateAI.SetFromString("yes", true);
    // Makes sure "yes" was read as true; otherwise the test would run the full update.
    ASSERT_TRUE(g_Kernel->GetClient()->dbg_doNotUpdateAI.GetBool());
    world->Update();
    std::vector<std::string> expected = {"weather", "landscape frame"};
    EXPECT_EQ(expected, journal);
    EXPECT_TRUE(SceneUpdated());
}

TEST_F(WorldFrameTest, RenderOrder)
{
    world->Render();
    std::vector<std::string> expected = {"main pass 1", "render world", "dynamic scene"};
    EXPECT_EQ(expected, journal);
}

TEST_F(WorldFrameTest, TheNodeUpdatesAreTimedIntoTheirGroup)
{
    StatGroup* group = nullptr;
    int named = 0;
    for (uint32_t i = 0; i < host.groups.GetCount(); ++i)
        if (host.groups.GetGroup(i)->GetName() == "AI other update")
        {
            group = host.groups.GetGroup(i);
            ++named;
        }
    // Exactly one group may carry the name, or the ticks could be read from the wrong one.
    ASSERT_EQ(1, named);
    EXPECT_EQ(30, group->GetDepth());
    // The group may already hold ticks, so the test compares against these starting values and not
    // against zero.
    int64_t frame = group->GetFrameTicks();
    int64_t window = group->GetWindowTicks();
    world->Update();
    EXPECT_GT(group->GetFrameTicks(), frame);
    EXPECT_GT(group->GetWindowTicks(), window);
}

}  // namespace
}  // namespace test

namespace test {

TEST_F(WorldFrameTest, TheSkyIsTheWeathersDome)
{
    WeatherHost* previousWeatherHost = GetWeatherHost();
    // The world itself serves as weather host while the sky is made and drawn.
    SetWeatherHost(world.get());
    WeatherManager& weather = world->GetWeatherManager();
    weather.CreateSky();
    int64_t sky = -1;
    // The recorded result of the call that created "Sky" is the buffer's handle, which the draw
    // below must use.
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "CreateResource" && call.Text(2) == "Sky")
            sky = call.result;
    EXPECT_GE(sky, 0);
    // Cleared so that the search after drawing sees only calls made by BuildSky and DrawSky.
    host.device.Log().Clear();
    EXPECT_TRUE(world->BuildSky());
    EXPECT_TRUE(world->DrawSky(false));
    SetWeatherHost(previousWeatherHost);
    bool drewFromTheSky = false;
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "SetVertexBuffer" && call.Int(0) == sky)
            drewFromTheSky = true;
    EXPECT_TRUE(drewFromTheSky);
}

TEST_F(WorldFrameTest, WithoutAWeatherThereIsNoSky)
{
    // A fresh world is needed because the fixture has already installed a weather in its own.
    World bare(new RecordingLandscape(nullptr));
    host.device.Log().Clear();
    EXPECT_FALSE(bare.BuildSky());
    EXPECT_FALSE(bare.DrawSky(true));
    EXPECT_TRUE(host.device.Log().Calls().empty());
}

TEST_F(WorldFrameTest, ThePlayerVehicleComesFromTheDynamicScene)
{
    EXPECT_EQ(nullptr, world->GetPlayerVehicle());
    Object vehicle;
    worldHost.vehicle = &vehicle;
    EXPECT_EQ(&vehicle, world->GetPlayerVehicle());
    // The vehicle is a local object and dies before the fixture, so the host must let go of it
    // here.
    worldHost.vehicle = nullptr;
}

}  // namespace test
