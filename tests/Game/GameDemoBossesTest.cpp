// The demo level played whole (DemoRun.h): what this section of the level
// shows in the game's frame. The level's script hits every boss once a
// second and writes "bosses: ..." lines; a trigger on each boss's death
// writes "bosses: <name> died".
#include "DemoRun.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace test {
namespace {

const char kScriptLine[] = "bosses: ";

// The messages the level's script wrote, in order, without the prefix.
std::vector<std::string> BossLines(const DemoRun& demo)
{
    std::vector<std::string> out;
    for (const std::string& message : LogMessages(demo.run.log))
        if (message.compare(0, sizeof kScriptLine - 1, kScriptLine) == 0)
            out.push_back(message.substr(sizeof kScriptLine - 1));
    return out;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0)
{
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[size_t(i)] == line)
            return i;
    return -1;
}

int CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    int count = 0;
    for (const std::string& each : lines)
        count += each == line ? 1 : 0;
    return count;
}

// The saved scene's top-level objects whose attribute has the value.
std::vector<const TiXmlElement*> SavedObjectsWith(const TiXmlDocument& save, const char* attribute, const char* value)
{
    std::vector<const TiXmlElement*> out;
    const TiXmlElement* root = save.RootElement();
    const TiXmlElement* scene = root ? root->FirstChildElement("DynamicScene") : nullptr;
    for (const TiXmlElement* o = scene ? scene->FirstChildElement("Object") : nullptr; o;
         o = o->NextSiblingElement("Object"))
        if (const char* each = o->Attribute(attribute))
            if (std::strcmp(each, value) == 0)
                out.push_back(o);
    return out;
}

const TiXmlElement* SavedObject(const TiXmlDocument& save, const char* name)
{
    const std::vector<const TiXmlElement*> named = SavedObjectsWith(save, "Name", name);
    return named.empty() ? nullptr : named.front();
}

std::vector<const TiXmlElement*> SavedObjectsOf(const TiXmlDocument& save, const char* prototype)
{
    return SavedObjectsWith(save, "Prototype", prototype);
}

std::string RuntimeKey(const TiXmlElement* object, const char* key)
{
    const TiXmlElement* runtime = object ? object->FirstChildElement("Runtime") : nullptr;
    const char* value = runtime ? runtime->Attribute(key) : nullptr;
    return value ? value : "";
}

// The one play, its save parsed and its script's lines.
struct BossesPlay
{
    const DemoRun& demo = PlayDemoOnce();
    TiXmlDocument save;
    std::vector<std::string> lines;
};

::testing::AssertionResult Read(BossesPlay& play)
{
    if (!play.demo.made)
        return ::testing::AssertionFailure() << "make_demo_level failed for " << play.demo.folder;
    if (play.demo.save.empty())
        return ::testing::AssertionFailure() << "no saved game";
    play.save.Parse(play.demo.save.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (play.save.Error())
        return ::testing::AssertionFailure() << play.save.ErrorDesc();
    play.lines = BossLines(play.demo);
    return ::testing::AssertionSuccess();
}

// Each boss is hit first and dies after: its death is the game's own death
// event, heard by the trigger on the boss's name, and heard once.
TEST(GameDemo, BossesEveryBossIsHitUntilItDies)
{
    BossesPlay play;
    ASSERT_TRUE(Read(play));
    const std::vector<std::string>& lines = play.lines;
    const struct
    {
        const char* boss;
        const char* lastHit;  // the script's last blow before the death
    } cases[] = {
        {"bossesMetalArm", "hit bossesMetalArm"},
        {"bossesBoss02", "bossesBoss02 next state"},
        {"bossesArmBoss", "bossesArmBoss next state"},
        {"bossesBoss04", "bossesBoss04 next state"},
        {"bossesBoss03", "hit bossesBoss03 WING02"},
    };
    for (const auto& c : cases)
    {
        const std::string death = std::string(c.boss) + " died";
        const int died = IndexOf(lines, death);
        ASSERT_NE(died, -1) << c.boss << " never died";
        EXPECT_EQ(CountOf(lines, death), 1) << c.boss;
        const int hit = IndexOf(lines, c.lastHit);
        EXPECT_NE(hit, -1) << c.boss;
        EXPECT_LT(hit, died) << c.boss << " died before it was hit";
    }
    // The second boss was walked through its stage, its way home and its
    // dying before it was dead; the third lost its cabin before its wings
    // could be hit.
    EXPECT_EQ(CountOf(lines, "bossesBoss02 next state"), 4);
    const int cabin = IndexOf(lines, "hit bossesBoss03 CAB04");
    const int wing = IndexOf(lines, "hit bossesBoss03 WING01");
    ASSERT_NE(cabin, -1);
    ASSERT_NE(wing, -1);
    EXPECT_LT(cabin, wing);
}

// The bosses that die in place stay in the world dead, each in its last
// state; the fourth boss's kind lets its stations go, whole; the two that
// break up are gone.
TEST(GameDemo, BossesTheSaveHoldsEachBossInItsLastState)
{
    BossesPlay play;
    ASSERT_TRUE(Read(play));
    const TiXmlDocument& save = play.save;
    const DemoRun& demo = play.demo;
    EXPECT_EQ(SavedObject(save, "bossesMetalArm"), nullptr);
    EXPECT_EQ(SavedObject(save, "bossesBoss03"), nullptr);
    const TiXmlElement* boss02 = SavedObject(save, "bossesBoss02");
    ASSERT_NE(boss02, nullptr);
    // Two stages (its own and the walk home): dead is past both and the
    // dying.
    EXPECT_EQ(RuntimeKey(boss02, "NumState"), "3");
    for (const char* name : {"bossesBoss04", "bossesArmBoss"})
    {
        const TiXmlElement* boss = SavedObject(save, name);
        ASSERT_NE(boss, nullptr) << name;
        EXPECT_EQ(RuntimeKey(boss, "Boss04State"), "2") << name;
    }
    // The fourth boss launched drones while it lived (two at the most);
    // its death destroyed them.
    EXPECT_TRUE(SavedObjectsOf(save, "bossesBoss04Drone").empty());
    EXPECT_EQ(demo.save.find("Prototype=\"bossesBoss04Drone\""), std::string::npos);
    const std::vector<const TiXmlElement*> stations = SavedObjectsOf(save, "bossesBoss04Station");
    EXPECT_EQ(stations.size(), 6u) << "three stations of each, at the top of the scene";
    for (const TiXmlElement* station : stations)
        EXPECT_EQ(RuntimeKey(station, "IsDestroyed"), "0");
}

// The arm of the plain arm class loads from the game's own prototypes and
// rides on the boss that holds it.
TEST(GameDemo, BossesTheArmBossHoldsItsArmOfTheArmClass)
{
    BossesPlay play;
    ASSERT_TRUE(Read(play));
    const TiXmlDocument& save = play.save;
    const DemoRun& demo = play.demo;
    for (const std::string& message : LogMessages(demo.run.log))
        EXPECT_EQ(message.find("Invalid class name"), std::string::npos) << message;
    const TiXmlElement* boss = SavedObject(save, "bossesArmBoss");
    ASSERT_NE(boss, nullptr);
    const TiXmlElement* parts = boss->FirstChildElement("Parts");
    const TiXmlElement* arm = parts ? parts->FirstChildElement("ARM") : nullptr;
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->Attribute("Prototype"), nullptr);
    EXPECT_STREQ(arm->Attribute("Prototype"), "bossesArm");
    EXPECT_EQ(RuntimeKey(arm, "AttackState"), "0") << "no enemy: the arm stays idle";
}

// The third boss's drone is hit to death; its team stays the boss's, empty,
// for the next decision, and every later drone joins that same team.
TEST(GameDemo, BossesTheThirdBossesDroneTeamOutlivesItsDrones)
{
    BossesPlay play;
    ASSERT_TRUE(Read(play));
    const std::vector<std::string>& lines = play.lines;
    const DemoRun& demo = play.demo;
    const std::string prefix = "hit drone ";
    int firstHit = -1;
    std::string team;
    for (int i = 0; i < int(lines.size()); ++i)
    {
        const std::string& line = lines[size_t(i)];
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t of = line.find(" of team ");
        ASSERT_NE(of, std::string::npos) << line;
        const std::string itsTeam = line.substr(of + 9);
        if (firstHit == -1)
        {
            firstHit = i;
            team = itsTeam;
        }
        EXPECT_EQ(itsTeam, team) << "a drone of another team: " << line;
    }
    ASSERT_NE(firstHit, -1) << "the third boss placed no drone";
    EXPECT_NE(IndexOf(lines, "drone team " + team + " of bossesBoss03 holds 0", firstHit), -1)
        << "the team went with its last drone";
    for (const std::string& message : LogMessages(demo.run.log))
        EXPECT_EQ(message.find("Assertion failed: m_droneTeam"), std::string::npos);
    // After the boss the team stays in the world, its own.
    const int died = IndexOf(lines, "bossesBoss03 died");
    ASSERT_NE(died, -1);
    EXPECT_NE(IndexOf(lines, "drone team " + team + " of nobody holds 0", died), -1);
}

// Without its cabin the third boss flies its wing lap (a path of the
// level's camera paths) while its wings are hit: it moves from blow to
// blow, and stays over the lap's ground.
TEST(GameDemo, BossesTheThirdBossFliesItsWingLapUntilItsWingsAreGone)
{
    BossesPlay play;
    ASSERT_TRUE(Read(play));
    const std::string prefix = "bossesBoss03 flies at ";
    std::vector<std::vector<float>> at;
    for (const std::string& line : play.lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            float x = 0, y = 0, z = 0;
            ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "(%f, %f, %f)", &x, &y, &z), 3) << line;
            at.push_back({x, y, z});
        }
    ASSERT_GE(at.size(), 3u) << "the wings took fewer blows than they can";
    for (size_t i = 1; i < at.size(); ++i)
    {
        const float dx = at[i][0] - at[i - 1][0], dz = at[i][2] - at[i - 1][2];
        EXPECT_GT(dx * dx + dz * dz, 1.0f) << "hovered between blows " << i - 1 << " and " << i;
    }
    for (const std::vector<float>& p : at)
    {
        // The section's ground, the lap's square and its way there.
        EXPECT_GE(p[0], 180.0f);
        EXPECT_LE(p[0], 330.0f);
        EXPECT_GE(p[2], 40.0f);
        EXPECT_LE(p[2], 200.0f);
        EXPECT_GT(p[1], 12.0f);
    }
}

// The submarine waits at its place for a script to send it off.
TEST(GameDemo, BossesTheSubmarineWaitsAtItsPlace)
{
    BossesPlay play;
    ASSERT_TRUE(Read(play));
    const TiXmlDocument& save = play.save;
    const TiXmlElement* submarine = SavedObject(save, "bossesSubmarine");
    ASSERT_NE(submarine, nullptr);
    ASSERT_NE(submarine->Attribute("PlacePosition"), nullptr);
    EXPECT_STREQ(submarine->Attribute("PlacePosition"), "310.000 12.000 60.000");
    EXPECT_STREQ(submarine->Attribute("PortPosition"), "310.000 12.000 90.000");
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(submarine->Attribute("Pos"), "%f %f %f", &x, &y, &z), 3);
    EXPECT_FLOAT_EQ(x, 310.0f);
    EXPECT_FLOAT_EQ(z, 60.0f);
}

}  // namespace
}  // namespace test
