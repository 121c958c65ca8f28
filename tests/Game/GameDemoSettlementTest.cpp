// The demo level played whole (DemoRun.h): what this section of the level
// shows in the game's frame. The settlement's towers shoot the raider the
// level makes their enemy, its lair fills both its teams and sends them
// out, the infection zone counts towards a drop-out only while the player is
// inside it, and the wanderers manager keeps its teams coming and going.
#include "DemoRun.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {
namespace {

// The log lines that hold the text, in order.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = log.find(text, at)) != std::string::npos)
    {
        const size_t begin = log.rfind('\n', at);
        const size_t end = log.find('\n', at);
        out.push_back(log.substr(begin == std::string::npos ? 0 : begin + 1,
                                 end == std::string::npos ? std::string::npos : end - begin - 1));
        at = end == std::string::npos ? log.size() : end;
    }
    return out;
}

// The number that follows the text in the line; NaN when it is missing.
double NumberAfter(const std::string& line, const std::string& text)
{
    const size_t at = line.find(text);
    return at == std::string::npos ? std::nan("") : std::strtod(line.c_str() + at + text.size(), nullptr);
}

// The saved game, parsed once.
class DemoSave
{
public:
    DemoSave() { m_doc.Parse(PlayDemoOnce().save.c_str()); }
    bool Parsed() const { return m_doc.RootElement() != nullptr; }
    const TiXmlElement* Scene() const
    {
        return m_doc.RootElement() ? m_doc.RootElement()->FirstChildElement("DynamicScene") : nullptr;
    }

    // The saved object of that name, at any depth; null when none.
    const TiXmlElement* Named(const char* name) const { return Find(m_doc.RootElement(), "Name", name); }

    static const TiXmlElement* Find(const TiXmlElement* in, const char* key, const char* value)
    {
        for (const TiXmlElement* e = in ? in->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        {
            const char* text = e->Attribute(key);
            if (text && std::string(text) == value)
                return e;
            if (const TiXmlElement* deeper = Find(e, key, value))
                return deeper;
        }
        return nullptr;
    }
    // The direct child objects of that prototype.
    static std::vector<const TiXmlElement*> Children(const TiXmlElement* in, const char* prototype)
    {
        std::vector<const TiXmlElement*> out;
        for (const TiXmlElement* e = in ? in->FirstChildElement("Object") : nullptr; e; e = e->NextSiblingElement("Object"))
            if (e->Attribute("Prototype") && std::string(e->Attribute("Prototype")) == prototype)
                out.push_back(e);
        return out;
    }
    // The z of a saved "Pos".
    static double PosZ(const TiXmlElement* object)
    {
        double x = 0, y = 0, z = std::nan("");
        const char* pos = object ? object->Attribute("Pos") : nullptr;
        if (pos)
            std::sscanf(pos, "%lf %lf %lf", &x, &y, &z);
        return z;
    }

private:
    TiXmlDocument m_doc;
};

TEST(GameDemo, TheSettlementsTowersShootTheRaiderDead)
{
    const DemoRun& demo = PlayDemoOnce();
    const std::vector<std::string> watch = LinesWith(demo.run.log, "settlement: raider health ");
    ASSERT_GE(watch.size(), 3u) << "the level's watch every 5 s";
    // Alive and whole at the first look, dead at the last.
    EXPECT_EQ(NumberAfter(watch.back(), "raider health "), -1.0) << watch.back();
    bool hurt = false;
    for (const std::string& line : watch)
        hurt = hurt || NumberAfter(line, "raider health ") < 100.0;
    EXPECT_TRUE(hurt);

    const DemoSave save;
    ASSERT_TRUE(save.Parsed());
    for (const char* name : {"settlementGunWest", "settlementGunEast"})
    {
        const TiXmlElement* tower = save.Named(name);
        ASSERT_NE(tower, nullptr) << name;
        const TiXmlElement* runtime = tower->FirstChildElement("Runtime");
        ASSERT_NE(runtime, nullptr);
        // Unhurt: the raider has no gun.
        EXPECT_STREQ(runtime->Attribute("Health"), "100.000") << name;
        const TiXmlElement* cannon = DemoSave::Find(tower, "Prototype", "settlementCannon");
        ASSERT_NE(cannon, nullptr) << name;
        const TiXmlElement* gun = cannon->FirstChildElement("Runtime");
        ASSERT_NE(gun, nullptr);
        // The gun turned from its mount's heading towards the raider, which
        // stands 45 degrees to either side (the towers see nothing else).
        const TiXmlElement* geom = gun->FirstChildElement("Geom");
        ASSERT_NE(geom, nullptr);
        double x = 0, y = 0, z = 0, w = 1;
        ASSERT_EQ(std::sscanf(geom->Attribute("Rotation") ? geom->Attribute("Rotation") : "", "%lf %lf %lf %lf", &x, &y,
                              &z, &w),
                  4);
        EXPECT_NEAR(std::fabs(y), 0.3827, 0.05) << name;
    }
}

TEST(GameDemo, TheLairFillsItsTeamsAndSendsThemOut)
{
    const DemoSave save;
    ASSERT_TRUE(save.Parsed());
    const TiXmlElement* lair = save.Named("settlementLair");
    ASSERT_NE(lair, nullptr);
    const TiXmlElement* parts = lair->FirstChildElement("Parts");
    ASSERT_NE(parts, nullptr);
    // The lair stands at z 60 facing +z: it defends 50 ahead and attacks
    // 100 ahead; one car a team (the prototype's limits).
    const struct
    {
        const char* team;
        double z;
    } cases[] = {{"DefendTeam", 110}, {"AttackTeam", 160}};
    for (const auto& c : cases)
    {
        const TiXmlElement* team = parts->FirstChildElement(c.team);
        ASSERT_NE(team, nullptr) << c.team;
        EXPECT_STREQ(team->Attribute("Prototype"), "settlementTeam");
        const std::vector<const TiXmlElement*> cars = DemoSave::Children(team, "settlementCar");
        ASSERT_EQ(cars.size(), 1u) << c.team;
        EXPECT_NEAR(DemoSave::PosZ(cars[0]), c.z, 15.0) << c.team << " drove to its place";
    }
}

TEST(GameDemo, TheInfectionZoneCountsTowardsADropOutOnlyWhileThePlayerIsInside)
{
    const DemoRun& demo = PlayDemoOnce();
    const DemoSave save;
    ASSERT_TRUE(save.Parsed());
    const TiXmlElement* zone = save.Named("settlementZone");
    ASSERT_NE(zone, nullptr);
    // The zone keeps its infection lair as its child.
    EXPECT_EQ(DemoSave::Children(zone, "settlementInfectionLair").size(), 1u);
    const TiXmlElement* runtime = zone->FirstChildElement("Runtime");
    ASSERT_NE(runtime, nullptr);
    auto number = [runtime](const char* key) {
        const char* text = runtime->Attribute(key);
        return text ? std::atof(text) : std::nan("");
    };
    // The wait starts at 30 s and each drop-out lengthens it by a tenth.
    const double wait = number("CurrentDropOutTimeOut");
    const double counted = number("DropOutTime");
    const std::vector<const TiXmlElement*> teams = DemoSave::Children(zone, "settlementInfectionTeam");
    if (!LinesWith(demo.run.log, "player in zone yes").empty())
    {
        // The zone counted towards a drop-out while the player was inside:
        // it dropped a team out, or the player's strength refused it (a
        // drop-out waits while the enemies near the player are worth half
        // of the player's vehicle or more).
        EXPECT_STREQ(runtime->Attribute("HadPlayerInside"), "1");
        EXPECT_TRUE(wait > 30.0 || counted >= 30.0) << wait << " " << counted;
        // A team far from the player gives its cars up within 3 s.
        for (const TiXmlElement* team : teams)
            EXPECT_LE(DemoSave::Children(team, "settlementCar").size(), 2u);
    }
    else
    {
        EXPECT_EQ(wait, 30.0);
        EXPECT_EQ(counted, 0.0);
        EXPECT_TRUE(teams.empty());
    }
}

TEST(GameDemo, TheWanderersManagerSpawnsTeamsThatGoAgain)
{
    const DemoRun& demo = PlayDemoOnce();
    const size_t caravans = LinesWith(demo.run.log, "Spawning caravan: ").size();
    const size_t vagabonds = LinesWith(demo.run.log, "Spawning vagabond: ").size();
    EXPECT_GE(caravans, 1u);
    EXPECT_GE(vagabonds, 1u);

    const DemoSave save;
    ASSERT_TRUE(save.Parsed());
    const TiXmlElement* manager = save.Named("wanderersManager");
    ASSERT_NE(manager, nullptr);
    const std::vector<const TiXmlElement*> held = DemoSave::Children(manager, "wanderersVagabond");
    const std::vector<const TiXmlElement*> caravanTeams = DemoSave::Children(manager, "wanderersCaravan");
    // The manager keeps two teams at the most; more spawns than teams at
    // the end mean that teams went (a vagabond at the map's edge, a
    // caravan at its route's end) and others took their places.
    EXPECT_LE(held.size() + caravanTeams.size(), 2u);
    EXPECT_GT(caravans + vagabonds, held.size() + caravanTeams.size());
    // A vagabond adopts every truck its generator made (one a record, two
    // records); none is left in the world without a team.
    for (const TiXmlElement* team : held)
        EXPECT_EQ(DemoSave::Children(team, "wanderersTruck").size(), 2u);
    const TiXmlElement* scene = save.Scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(DemoSave::Children(scene, "wanderersTruck").empty());
}

}  // namespace
}  // namespace test
