// The demo level played whole (DemoRun.h): what this section of the level
// shows in the game's frame. The player's truck takes its trailer, drives
// the route from (70, 70) to (140, 140) under the level's script, which
// fires its guns at a point ahead of it every second until the truck is at
// the route's end; an articulated rig stands beside the route.
#include "DemoRun.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {
namespace {

const float kStart[2] = {70.0f, 70.0f};
const float kRouteEnd[2] = {140.0f, 140.0f};

// The first element below (or at) root whose attribute has that value.
const TiXmlElement* FindElement(const TiXmlElement* root, const char* attribute, const std::string& value)
{
    if (!root)
        return nullptr;
    if (const char* text = root->Attribute(attribute))
        if (value == text)
            return root;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
        if (const TiXmlElement* found = FindElement(child, attribute, value))
            return found;
    return nullptr;
}

int CountElements(const TiXmlElement* root, const char* attribute, const std::string& value)
{
    if (!root)
        return 0;
    int n = 0;
    if (const char* text = root->Attribute(attribute))
        n += value == text ? 1 : 0;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
        n += CountElements(child, attribute, value);
    return n;
}

// The saved x and z of an element's "Pos"; false when it has none.
bool Ground(const TiXmlElement* element, float out[2])
{
    const char* text = element ? element->Attribute("Pos") : nullptr;
    float y = 0;
    return text && std::sscanf(text, "%f %f %f", &out[0], &y, &out[1]) == 3;
}

float Distance(const float a[2], const float b[2])
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// The saved game and the player's truck in it.
struct PlayerSave
{
    PlayerSave()
    {
        const DemoRun& demo = PlayDemoOnce();
        document.Parse(demo.save.c_str());
        truck = document.Error() ? nullptr : FindElement(document.RootElement(), "Name", "playerTruck1");
    }
    TiXmlDocument document;
    const TiXmlElement* truck = nullptr;
};

const PlayerSave& Saved()
{
    static const PlayerSave save;
    return save;
}

// The script's lines, in order.
std::vector<std::string> PlayerLines()
{
    std::vector<std::string> out;
    for (const std::string& line : LogMessages(PlayDemoOnce().run.log))
        if (line.compare(0, 8, "player: ") == 0)
            out.push_back(line);
    return out;
}

TEST(GameDemo, PlayerTheTruckDroveItsRouteToItsEnd)
{
    const TiXmlElement* truck = Saved().truck;
    ASSERT_NE(nullptr, truck) << "the player's truck is not in the saved game";
    const TiXmlElement* player = FindElement(Saved().document.RootElement(), "Name", "Player1");
    ASSERT_NE(nullptr, player);
    // The first player's side; a belong is saved only where it changed.
    EXPECT_TRUE(!player->Attribute("Belong") || std::string(player->Attribute("Belong")) == "1000");
    EXPECT_EQ(truck, FindElement(player, "Name", "playerTruck1")) << "Player1 drives it";
    float at[2] = {};
    ASSERT_TRUE(Ground(truck, at));
    EXPECT_GT(Distance(at, kStart), 90.0f) << "from the start";
    EXPECT_LT(Distance(at, kRouteEnd), 8.0f) << "at " << at[0] << " " << at[1];
    // On its way it went at its cabin's top speed (36 km/h) and then
    // stopped where the route ends.
    const std::vector<std::string> lines = PlayerLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.front().find("drives playerRoute from (70.000, 13.000, 70.000)"))
        << lines.front();
    float fastest = 0;
    for (const std::string& line : lines)
    {
        const size_t speed = line.find(" speed ");
        if (speed != std::string::npos)
            fastest = std::max(fastest, std::strtof(line.c_str() + speed + 7, nullptr));
    }
    EXPECT_GT(fastest, 9.0f);
    EXPECT_NE(std::string::npos, lines.back().find(" speed 0.00 ")) << lines.back();
    EXPECT_NE(std::string::npos, lines.back().find(" arrived")) << lines.back();
}

TEST(GameDemo, PlayerTheTruckTowedItsTrailerBehindIt)
{
    const TiXmlElement* truck = Saved().truck;
    ASSERT_NE(nullptr, truck) << "the player's truck is not in the saved game";
    ASSERT_FALSE(PlayerLines().empty());
    EXPECT_NE(std::string::npos, PlayerLines().front().find(" towing"));
    const TiXmlElement* trailer = FindElement(truck, "Name", "playerTruck1_Trailer");
    ASSERT_NE(nullptr, trailer) << "the truck keeps its trailer";
    EXPECT_STREQ("Trailer", trailer->Value());
    EXPECT_STREQ("playerTrailer", trailer->Attribute("Prototype"));
    float ahead[2] = {}, towed[2] = {};
    ASSERT_TRUE(Ground(truck, ahead));
    ASSERT_TRUE(Ground(trailer, towed));
    // The hitch is 2.2 behind the truck's centre and 1.8 ahead of the
    // trailer's.
    EXPECT_NEAR(4.0f, Distance(ahead, towed), 0.5f);
    EXPECT_GT(Distance(towed, kStart), 85.0f) << "it came all the way";
    EXPECT_GT(Distance(towed, kRouteEnd), Distance(ahead, kRouteEnd)) << "behind the truck";
}

// Each gun starts with 100 shells in its charge and shoots at most once a
// second; those that shoot at a point (all but the volley launcher, which
// picks enemies) have fewer left.
TEST(GameDemo, PlayerTheTrucksGunsFiredAtThePointAhead)
{
    const TiXmlElement* truck = Saved().truck;
    ASSERT_NE(nullptr, truck) << "the player's truck is not in the saved game";
    const char* const fired[] = {"playerMachineGun", "playerRocketGun", "playerPlasmaGun",  "playerBoltGun",
                                 "playerMinePusher", "playerOilPusher", "playerNailPusher", "playerSmokePusher",
                                 "playerTurbo",      "a_bullets",       "b_rockets"};
    for (const char* gun : fired)
    {
        SCOPED_TRACE(gun);
        const TiXmlElement* part = truck->FirstChildElement("Parts");
        const TiXmlElement* element = part ? part->FirstChildElement(gun) : nullptr;
        if (!element)
            element = FindElement(truck, "Name", gun);
        ASSERT_NE(nullptr, element);
        const TiXmlElement* runtime = element->FirstChildElement("Runtime");
        ASSERT_NE(nullptr, runtime);
        int left = 100;
        ASSERT_EQ(TIXML_SUCCESS, runtime->QueryIntAttribute("ShellsInCurrentCharge", &left));
        EXPECT_LT(left, 100);
        EXPECT_GE(left, 80) << "once a second at most, for the drive's ten seconds";
    }
    EXPECT_EQ(1, CountElements(truck, "Prototype", "playerTwinGun"));
    EXPECT_EQ(1, CountElements(truck, "Prototype", "playerVolleyGun"));
}

TEST(GameDemo, PlayerTheGadgetsSitInTheirSlotsAndRaiseTheMachineGunsDamage)
{
    const TiXmlElement* truck = Saved().truck;
    ASSERT_NE(nullptr, truck) << "the player's truck is not in the saved game";
    const TiXmlElement* armour = FindElement(truck, "Prototype", "playerArmour");
    const TiXmlElement* sight = FindElement(truck, "Prototype", "playerSight");
    ASSERT_NE(nullptr, armour);
    ASSERT_NE(nullptr, sight);
    EXPECT_STREQ("0", armour->Attribute("SlotNum"));
    EXPECT_STREQ("1", sight->Attribute("SlotNum"));
    // The sight adds a fifth of the default damage (1) to every machine gun,
    // the twin gun's too.
    const TiXmlElement* parts = truck->FirstChildElement("Parts");
    ASSERT_NE(nullptr, parts);
    const TiXmlElement* machineGun = parts->FirstChildElement("playerMachineGun");
    ASSERT_NE(nullptr, machineGun);
    EXPECT_STREQ("1.200", machineGun->Attribute("Damage"));
    const TiXmlElement* twinBullets = FindElement(truck, "Name", "a_bullets");
    ASSERT_NE(nullptr, twinBullets);
    EXPECT_STREQ("1.200", twinBullets->Attribute("Damage"));
}

TEST(GameDemo, PlayerTheArticulatedRigStandsWithItsRearUnit)
{
    const TiXmlElement* rig = FindElement(Saved().document.RootElement(), "Name", "playerRig1");
    ASSERT_NE(nullptr, rig);
    EXPECT_STREQ("playerRig", rig->Attribute("Prototype"));
    float at[2] = {};
    ASSERT_TRUE(Ground(rig, at));
    const float placed[2] = {140.0f, 75.0f};
    EXPECT_LT(Distance(at, placed), 1.0f);
    // The rig made its rear unit at the level's start (a saved rig makes it
    // again when it loads): behind the hinge, 1.8 behind the front unit's
    // centre and 1.8 ahead of the rear unit's.
    std::string rear;
    for (const std::string& line : PlayerLines())
        if (line.find("playerRig1 has its rear unit at ") != std::string::npos)
            rear = line;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(3, std::sscanf(rear.c_str(), "player: playerRig1 has its rear unit at (%f, %f, %f)", &x, &y, &z))
        << "no line of the rear unit";
    EXPECT_NEAR(140.0f, x, 0.1f);
    EXPECT_NEAR(71.4f, z, 0.5f);
}

}  // namespace
}  // namespace test
