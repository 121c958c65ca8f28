// The demo level played whole (DemoRun.h): what this section of the level
// shows in the game's frame. The world section's Lua writes a "world:" line
// for each step of its staging; the saved game shows what stands at the end.
#include "DemoRun.h"

#include "support/DemoLevelSections.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace test {
namespace {

// The play once more as this section reads it: the saved objects by name.
// The tests share the suite of the one play (GameDemo), so they read it
// through this instead of a fixture of their own.
class WorldPlay
{
public:
    WorldPlay() : demo(PlayDemoOnce())
    {
        saved.Parse(demo.save.c_str());
        const TiXmlElement* root = saved.RootElement();
        const TiXmlElement* scene = root ? root->FirstChildElement("DynamicScene") : nullptr;
        for (const TiXmlElement* o = scene ? scene->FirstChildElement("Object") : nullptr; o;
             o = o->NextSiblingElement("Object"))
            if (const char* name = o->Attribute("Name"))
                objects[name] = o;
    }
    bool Read() const { return demo.made && !demo.save.empty() && !saved.Error(); }
    // The saved object of that name; null when it was not saved.
    const TiXmlElement* Saved(const std::string& name) const
    {
        auto found = objects.find(name);
        return found == objects.end() ? nullptr : found->second;
    }
    // The log's messages that begin with the prefix, in order.
    std::vector<std::string> Messages(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& m : LogMessages(demo.run.log))
            if (m.compare(0, prefix.size(), prefix) == 0)
                out.push_back(m);
        return out;
    }

    const DemoRun& demo;
    TiXmlDocument saved;
    std::map<std::string, const TiXmlElement*> objects;
};

const WorldPlay& World()
{
    static const WorldPlay play;
    return play;
}

std::string Attribute(const TiXmlElement* element, const char* key)
{
    const char* value = element ? element->Attribute(key) : nullptr;
    return value ? value : "";
}

std::vector<float> Numbers(const std::string& text)
{
    std::vector<float> out;
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end)
    {
        const float v = std::strtof(at, &end);
        if (end == at)
            return out;
        out.push_back(v);
    }
}

#define WORLD_PLAY()                                                                                \
    const WorldPlay& world = World();                                                               \
    const DemoRun& demo = world.demo;                                                               \
    ASSERT_TRUE(world.Read()) << "no level, video or readable save in " << demo.folder << ": "      \
                              << world.saved.ErrorDesc()

TEST(GameDemo, WorldTheStartUpVideoPlaysToItsEndBeforeTheWorldMoves)
{
    WORLD_PLAY();
    EXPECT_FALSE(ReadFile(demo.folder + "/" + kDemoWorldVideo).empty());
    const std::vector<std::string> video = world.Messages("NOTE! GameApplication -- ");
    const std::string name = kDemoWorldVideo;
    const std::vector<std::string> expected = {"NOTE! GameApplication -- playing video " + name,
                                               "NOTE! GameApplication -- video ended: " + name};
    std::vector<std::string> played;
    for (const std::string& m : video)
        if (m.find("video") != std::string::npos)
            played.push_back(m);
    EXPECT_EQ(played, expected);
    // The world waits for the video: the level's clock starts its staging
    // only after it ended.
    const std::vector<std::string> all = LogMessages(demo.run.log);
    const auto ended = std::find(all.begin(), all.end(), expected[1]);
    const auto flight = std::find(all.begin(), all.end(), "world: worldMover1 flies worldCar along worldFly");
    ASSERT_NE(ended, all.end());
    ASSERT_NE(flight, all.end());
    EXPECT_LT(ended - all.begin(), flight - all.begin());
}

// The triggers' Lua functions write these in the order the play meets them:
// the clock's flight, the gate's entry and exit as the car passes, the
// mover's end, then the barrel's destruction and what its blast took.
TEST(GameDemo, WorldTheTriggersFireTheirLuaFunctionsInThePlaysOrder)
{
    WORLD_PLAY();
    const std::vector<std::string> expected = {
        "world: the section starts",
        "world: worldMover1 flies worldCar along worldFly",
        "world: worldCar enters worldGate",
        "world: worldCar leaves worldGate",
        "world: worldMover1 ended its flight",
        "world: worldBarrel destroyed",
        "world: worldBarrel is gone",
        "world: worldFence is gone",
    };
    EXPECT_EQ(world.Messages("world: "), expected);
    // The clock fired once a second of the play's minute; the gate's entry
    // trigger once; the flight's trigger switched itself off.
    const int seconds = DemoFrames() / 50;
    EXPECT_NEAR(std::atoi(Attribute(world.Saved("worldClock"), "Count").c_str()), seconds, 2);
    EXPECT_EQ(Attribute(world.Saved("worldGateIn"), "Count"), "1");
    EXPECT_EQ(Attribute(world.Saved("worldGateOut"), "Count"), "1");
    EXPECT_EQ(Attribute(world.Saved("worldFlight"), "State"), "TS_OFF");
    EXPECT_EQ(Attribute(world.Saved("worldDeaths"), "CallObjName"), "worldFence");
}

TEST(GameDemo, WorldTheFlownCarLandsAliveAtThePathsEndAndTheMoverIsGone)
{
    WORLD_PLAY();
    const TiXmlElement* car = world.Saved("worldCar");
    ASSERT_NE(car, nullptr) << "the car did not survive its flight";
    const std::vector<float> at = Numbers(Attribute(car, "Pos"));
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 150.0f, 1.0f);
    EXPECT_NEAR(at[2], 420.0f, 1.0f) << "the blast's push is small";
    EXPECT_LT(at[1], 14.0f) << "standing on the ground at 12";
    EXPECT_EQ(world.Saved("worldMover1"), nullptr);
}

TEST(GameDemo, WorldOneBlastTakesTheBarrelAndTheFenceAndHurtsTheCarWhileThePostsAndTheirRopeHold)
{
    WORLD_PLAY();
    EXPECT_EQ(world.Saved("worldBarrel"), nullptr);
    EXPECT_EQ(world.Saved("worldFence"), nullptr);
    for (const char* post : {"worldPostA", "worldPostB"})
        EXPECT_NE(world.Saved(post), nullptr) << post;
    const TiXmlElement* rope = world.Saved("worldRope1");
    ASSERT_NE(rope, nullptr) << "the rope was removed";
    std::vector<std::string> holders;
    for (const TiXmlElement* post = rope->FirstChildElement("Post"); post; post = post->NextSiblingElement("Post"))
    {
        holders.push_back(Attribute(post, "ServerObjName"));
        EXPECT_EQ(Attribute(post, "LpName"), "LP_PART01");
    }
    EXPECT_EQ(holders, (std::vector<std::string>{"worldPostA", "worldPostB"}));
    for (const auto& object : world.objects)
        EXPECT_NE(Attribute(object.second, "Prototype"), "brokenRope") << object.first;
    // The car stood within the wave: its chassis took the blast's share.
    const TiXmlElement* car = world.Saved("worldCar");
    ASSERT_NE(car, nullptr);
    const TiXmlElement* runtime = car->FirstChildElement("Runtime");
    EXPECT_NE(Attribute(runtime, "LastDamageSource"), "") << "the wave named itself the damage's source";
    const TiXmlElement* parts = car->FirstChildElement("Parts");
    const TiXmlElement* chassis = parts ? parts->FirstChildElement("CHASSIS") : nullptr;
    ASSERT_NE(chassis, nullptr);
    const double health = std::atof(Attribute(chassis, "Health").c_str());
    // One wave's share leaves about 92; a second wave from the same
    // explosion would take the chassis below 88.
    EXPECT_GT(health, 88.0) << "more than one blast wave";
    EXPECT_LT(health, 96.0);
}

TEST(GameDemo, WorldAChestWithALifetimeIsGoneAndOneWithoutStays)
{
    WORLD_PLAY();
    EXPECT_EQ(world.Saved("worldChest"), nullptr) << "20 s of life in a minute's play";
    const TiXmlElement* strongbox = world.Saved("worldStrongbox");
    ASSERT_NE(strongbox, nullptr);
    const TiXmlElement* runtime = strongbox->FirstChildElement("Runtime");
    // Its counter runs below 0 all the same.
    EXPECT_LT(std::atof(Attribute(runtime, "ChestLifeTime").c_str()), -30.0);
}

TEST(GameDemo, WorldTheWalkerWalksItsPath)
{
    WORLD_PLAY();
    const TiXmlElement* walker = world.Saved("worldWalker");
    ASSERT_NE(walker, nullptr);
    const std::vector<float> at = Numbers(Attribute(walker, "Pos"));
    ASSERT_EQ(at.size(), 3u);
    // It left its start (60, 360) and stays on its path's rectangle.
    EXPECT_GT(std::abs(at[0] - 60.0f) + std::abs(at[2] - 360.0f), 1.0f);
    EXPECT_GE(at[0], 59.0f);
    EXPECT_LE(at[0], 91.0f);
    EXPECT_GE(at[2], 359.0f);
    EXPECT_LE(at[2], 381.0f);
    const TiXmlElement* runtime = walker->FirstChildElement("Runtime");
    EXPECT_EQ(Attribute(runtime, "CurPathName"), "worldWalk");
    EXPECT_EQ(Attribute(runtime, "State"), "0") << "alive";
}

TEST(GameDemo, WorldTheLevelStartsInOneOfItsWeathersAndLoadsItsRoad)
{
    WORLD_PLAY();
    const TiXmlElement* root = world.saved.RootElement();
    const TiXmlElement* weather = root ? root->FirstChildElement("Weather") : nullptr;
    const std::string name = Attribute(weather, "WeatherName");
    EXPECT_TRUE(name == "worldClear" || name == "worldFog" || name == "worldRain") << name;
    // The road's two nodes find their road set and its pieces.
    for (const std::string& m : LogMessages(demo.run.log))
        EXPECT_EQ(m.find("worldRoad"), std::string::npos) << m;
    EXPECT_FALSE(world.Messages("----------------------- Roads loaded").empty());
}

}  // namespace
}  // namespace test
