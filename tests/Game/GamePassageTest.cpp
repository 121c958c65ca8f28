// The passage to another map in the game, each run a process of its own:
// the tiny level and its second level, the player's car driven by the
// level's start into the exit, towing a trailer with cargo and escorted by
// a team under a motion controller; the next level loads, the travellers
// arrive whole and the old level leaves nothing behind; the same again
// from the second level back to the first; a map without a level refused.
#include "GameRun.h"

#include "support/TestSupport.h"
#include "support/TinyLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {
namespace {

const char kTarget[] = "tiny2";
// Frames the game runs: the drive, the fade and the level change fit in
// the first kArrivalBound; 200 more let the vehicles settle.
const int kArrivalBound = 400;
const int kFrames = kArrivalBound + 200;
const char kSecondLevel[] = "data\\levels\\tiny2";
const char kArrived[] = "NOTE! GameApplication -- arrived on map ";

std::vector<std::string> RunOptions(const std::string& level = "")
{
    std::vector<std::string> options = {"-headless", "-frames", std::to_string(kFrames), "-fixedstep", "20",
                                        "-save", "scene.xml"};
    if (!level.empty())
        options.insert(options.end(), {"-level", level});
    return options;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The whole element of the named object in a scene file's text (an
// "Object", or the "Trailer" its vehicle writes), its children with it;
// empty when it is not there.
std::string ObjectElement(const std::string& scene, const std::string& name)
{
    const size_t named = scene.find("Name=\"" + name + "\"");
    const size_t start = named == std::string::npos ? named : scene.rfind('<', named);
    if (start == std::string::npos)
        return std::string();
    int depth = 0;
    for (size_t at = start; at < scene.size();)
    {
        const size_t open = scene.find('<', at);
        const size_t close = open == std::string::npos ? open : scene.find('>', open);
        if (close == std::string::npos)
            break;
        const std::string tag = scene.substr(open, close - open + 1);
        if (tag.compare(0, 2, "</") == 0)
            --depth;
        else if (tag[tag.size() - 2] != '/')
            ++depth;
        at = close + 1;
        if (depth == 0)
            return scene.substr(start, at - start);
    }
    return std::string();
}

// The values of an attribute of an element's own tag.
bool Values(const std::string& element, const char* attribute, float* out, int count)
{
    const size_t end = element.find('>');
    const std::string key = std::string(attribute) + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos || at > end)
        return false;
    const char* text = element.c_str() + at + key.size();
    for (int i = 0; i < count; ++i)
    {
        char* next = nullptr;
        out[i] = std::strtof(text, &next);
        if (next == text)
            return false;
        text = next;
    }
    return true;
}

// The named object stands within reach of (x, z), on the flat ground (its
// height 12) with its wheels down: turned about the up axis only. A reach
// below 0 asks only that.
::testing::AssertionResult Stands(const std::string& scene, const std::string& name, float atX, float atZ,
                                  float reach)
{
    const std::string element = ObjectElement(scene, name);
    float p[3] = {}, q[4] = {0, 0, 0, 1};
    if (!Values(element, "Pos", p, 3))
        return ::testing::AssertionFailure() << name << " has no position";
    // Not turned at all writes no rotation.
    Values(element, "Rot", q, 4);
    if ((reach >= 0 && std::hypot(p[0] - atX, p[2] - atZ) > reach) || p[1] < 12.4f || p[1] > 14.5f ||
        std::fabs(q[0]) > 0.1f || std::fabs(q[2]) > 0.1f)
        return ::testing::AssertionFailure() << name << " at " << p[0] << " " << p[1] << " " << p[2] << " turned "
                                             << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
    return ::testing::AssertionSuccess();
}

// The frame of the arrival on the map, from its log line; -1 without one.
int ArrivalFrame(const std::string& log, const std::string& map)
{
    for (const std::string& message : LogMessages(log))
        if (message.compare(0, sizeof kArrived - 1 + map.size(), kArrived + map) == 0)
        {
            int frame = -1;
            const size_t at = message.find("frame ");
            return at != std::string::npos && std::sscanf(message.c_str() + at + 6, "%d", &frame) == 1 ? frame : -1;
        }
    return -1;
}

class GamePassage : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeTinyLevel(dir.path(), {"-target", kTarget, "-drives"})); }

    // Everything that travels stands at the arrival point of the level whose
    // scene this is; the player and his car are there once.
    void ExpectTheTravellersArrived(const std::string& scene, const std::string& escort)
    {
        const std::string player = ObjectElement(scene, "Player1");
        ASSERT_FALSE(player.empty()) << scene;
        EXPECT_EQ(1, Count(scene, "Name=\"Player1\""));
        EXPECT_EQ(1, Count(scene, "Name=\"playerCar\""));
        // The player's car, its trailer and the trailer's cargo, as the car
        // writes them, with the chassis that carries the other parts.
        const std::string car = ObjectElement(player, "playerCar");
        EXPECT_NE(std::string::npos, car.find("Prototype=\"towCar\""));
        EXPECT_EQ(1, Count(car, "Prototype=\"carChassis\""));
        EXPECT_TRUE(Stands(scene, "playerCar", kTinyArrival[0], kTinyArrival[1], 20.0f));
        const std::string trailer = ObjectElement(car, "playerCar_Trailer");
        ASSERT_FALSE(trailer.empty()) << car;
        EXPECT_EQ(3, Count(trailer, "Prototype=\"cargo\"")) << trailer;
        EXPECT_TRUE(Stands(scene, "playerCar_Trailer", kTinyArrival[0], kTinyArrival[1], 25.0f));
        // The escort: the team with both its cars and its formation; the
        // controlled car stands beside the player's.
        const std::string team = ObjectElement(scene, escort);
        ASSERT_FALSE(team.empty()) << scene;
        EXPECT_EQ(1, Count(team, "Prototype=\"caravanFormation\""));
        for (const std::string& member : {escort + "Car1", escort + "Car2"})
            EXPECT_EQ(1, Count(team, "Name=\"" + member + "\"")) << member;
        EXPECT_TRUE(Stands(scene, escort + "Car1", kTinyArrival[0], kTinyArrival[1], 40.0f));
        EXPECT_TRUE(Stands(scene, escort + "Car2", 0, 0, -1));
        EXPECT_EQ(1, Count(scene, "Name=\"" + escort + "Controller\""));
    }

    // One way of the passage: the level the game starts on ("" the first),
    // the map it arrives on, the escort that travels, and the names (or
    // passage addresses) the saved scene holds no more and holds once.
    struct Passage
    {
        std::string level;
        std::string map;
        std::string escort;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    };
    void ExpectAPassage(const Passage& passage)
    {
        GameRun run = RunGame(dir.path(), RunOptions(passage.level));
        EXPECT_EQ(0, run.status) << run.errors;
        EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
        EXPECT_EQ(std::vector<std::string>{}, ErrorLines(run.log));
        const int arrival = ArrivalFrame(run.log, passage.map);
        ASSERT_GT(arrival, 0) << run.log;
        EXPECT_LE(arrival, kArrivalBound);
        const std::string scene = ReadFile(dir.file("scene.xml"));
        ExpectTheTravellersArrived(scene, passage.escort);
        for (const std::string& gone : passage.gone)
            EXPECT_EQ(0, Count(scene, NameOrAddress(gone))) << gone;
        for (const std::string& kept : passage.kept)
            EXPECT_EQ(1, Count(scene, NameOrAddress(kept))) << kept;
    }
    static std::string NameOrAddress(const std::string& text)
    {
        return text[0] == '(' ? text : "Name=\"" + text + "\"";
    }

    TempDir dir;
};

TEST_F(GamePassage, TheTinyLevelWritesASecondLevelTheTargetOfTheFirstOnesExit)
{
    const std::string first = ReadFile(dir.file("data/levels/tiny/DynamicScene.xml"));
    const std::string second = ReadFile(dir.file("data/levels/tiny2/DynamicScene.xml"));
    EXPECT_NE(std::string::npos, ObjectElement(first, kTinyExitName).find("PassageAddress=\"(tiny2, arrival)\""));
    EXPECT_NE(std::string::npos, ObjectElement(second, kTinyExitName).find("PassageAddress=\"(tiny, arrival)\""));
    EXPECT_FALSE(ObjectElement(second, kTinyArrivalName).empty());
    EXPECT_NE(std::string::npos, ReadFile(dir.file("data/levels/tiny2/level.xml")).find("data\\levels\\tiny2"));
}

TEST_F(GamePassage, TheDrivenPlayerArrivesOnTheNextLevelWithEverythingThatTravels)
{
    // Nothing of the first level is left: its convoy, its exit and its
    // trigger; the second level's own are there.
    ExpectAPassage({"", kTarget, "escort", {"convoy1", "convoyCar1", "convoyCar2", "tinyTrigger", "(tiny2, arrival)"},
                    {"tiny2Trigger", "escort2", "convoy2", "(tiny, arrival)"}});
}

TEST_F(GamePassage, TheSameOptionsSaveTheSameScene)
{
    TempDir second;
    ASSERT_TRUE(MakeTinyLevel(second.path(), {"-target", kTarget, "-drives"}));
    GameRun first = RunGame(dir.path(), RunOptions());
    GameRun again = RunGame(second.path(), RunOptions());
    ASSERT_EQ(0, first.status) << first.errors;
    ASSERT_EQ(0, again.status) << again.errors;
    const std::string scene = ReadFile(dir.file("scene.xml"));
    ASSERT_FALSE(ObjectElement(scene, "playerCar_Trailer").empty());
    EXPECT_EQ(scene, ReadFile(second.file("scene.xml")));
}

TEST_F(GamePassage, PassingBackToTheFirstLevelWorksTheSameWay)
{
    // The first level's own player is not made: the arriving one takes
    // his place; its own escort and convoy are there beside the arrivals.
    ExpectAPassage({kSecondLevel, "tiny", "escort2", {"tiny2Trigger", "convoy2", "(tiny, arrival)"},
                    {"escort", "convoy1", "tinyTrigger", "(tiny2, arrival)"}});
}

TEST_F(GamePassage, APassageToAMapWithoutALevelIsRefusedAndThePlayerPlaysOn)
{
    ASSERT_EQ(0, std::system(("rm -r '" + dir.file("data/levels/tiny2") + "'").c_str()));
    GameRun run = RunGame(dir.path(), RunOptions());
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
    EXPECT_EQ(std::vector<std::string>{"Error: no level of the map 'tiny2': the passage to location 'arrival' "
                                       "is refused"},
              [&] {
                  std::vector<std::string> out;
                  for (const std::string& line : ErrorLines(run.log))
                      out.push_back(line.substr(line.find("Error: ")));
                  return out;
              }());
    EXPECT_EQ(-1, ArrivalFrame(run.log, kTarget));
    const std::string scene = ReadFile(dir.file("scene.xml"));
    // Still on the first level, with all his objects.
    EXPECT_EQ(1, Count(scene, "Name=\"convoy1\""));
    EXPECT_EQ(1, Count(ObjectElement(scene, "playerCar"), "Prototype=\"carChassis\""));
    EXPECT_TRUE(Stands(scene, "playerCar", 0, 0, -1));
    EXPECT_EQ(3, Count(ObjectElement(scene, "playerCar_Trailer"), "Prototype=\"cargo\""));
    EXPECT_EQ(2, Count(ObjectElement(scene, "escort"), "Prototype=\"car\""));
    EXPECT_EQ(1, Count(scene, "Name=\"escortController\""));
}

}  // namespace
}  // namespace test
