// Walking units: the laps of a path with their rests, the path changes, the
// proximity gate, the turn, the guide lines, the death, the path list
// property and the run-time state.
#include "StreetObjectsTestSupport.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

using test::StreetObjectsTest;

// The player, driving the vehicle given.
class UnitTestPlayer : public test::TestThing, public IPlayer
{
public:
    explicit UnitTestPlayer(const PrototypeInfo* info) : TestThing(info) {}
    // May answer null; the proximity test uses that to stand for a player without a vehicle.
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

struct Transition
{
    // The state just entered: 0 stands, 1 turns, 2 walks.
    int walkState;
    // The waypoint the unit is heading for after the change, not the one it has left.
    unsigned waypoint;
    float x, z;
};

class PhysicUnitTest : public StreetObjectsTest
{
protected:
    PhysicUnitTest()
    {
        // The first three paths are walked. "a", "b" and "c" have one point and serve the path
        // list tests, where the names matter rather than the route.
        AddPath("loop", {{70, 60}, {80, 60}, {80, 70}});
        AddPath("other", {{40, 40}, {50, 40}});
        AddPath("spot", {{66, 66}});
        AddPath("a", {{10, 10}});
        AddPath("b", {{20, 20}});
        AddPath("c", {{30, 30}});
    }
    // The global pointer is cleared here because the player member is destroyed right after this
    // body.
    ~PhysicUnitTest() override { SetGlobalPlayer(nullptr); }

    // The default place is the first waypoint of "loop", so a unit put on that path heads for
    // waypoint 1 at once.
    PhysicUnit* Unit(const CVector& at = CVector(70, 0, 60)) { return MakeStreet<PhysicUnit>("walker", at); }
    // Updates at dt until count transitions of the walk state were seen.
    std::vector<Transition> Run(PhysicUnit* unit, float dt, size_t count, std::vector<int>* standingFrames = nullptr)
    {
        std::vector<Transition> seen;
        int standing = 0;
        // The frame limit ends the loop for a unit that stops changing state; the caller then sees
        // fewer transitions than it asked for.
        for (int frame = 0; frame < 100000 && seen.size() < count; ++frame)
        {
            const int before = unit->GetWalkState();
            unit->Update(dt, 0);
            // Counts a frame by the state it began in, so the frame that ends a rest belongs to
            // that rest.
            if (before == UNIT_STANDING)
                ++standing;
            if (unit->GetWalkState() == before)
                continue;
            // A rest is reported when it ends; one still running when the count is reached is left
            // out.
            if (before == UNIT_STANDING && standingFrames)
                standingFrames->push_back(standing);
            if (before == UNIT_STANDING)
                standing = 0;
            // Read after the update, so the position is where the unit stood when it entered the
            // new state.
            const CVector p = unit->GetPosition();
            seen.push_back({unit->GetWalkState(), unit->GetCurWayPointNum(), p.x, p.z});
        }
        return seen;
    }
    static void ExpectTransitions(const std::vector<Transition>& seen, const std::vector<Transition>& expected)
    {
        // Stops the helper on a length mismatch, since the loop indexes both lists by the same
        // number. The calling test goes on after it.
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].walkState, expected[i].walkState);
            EXPECT_EQ(seen[i].waypoint, expected[i].waypoint);
            EXPECT_NEAR(seen[i].x, expected[i].x, 1e-3f);
            EXPECT_NEAR(seen[i].z, expected[i].z, 1e-3f);
        }
    }
    UnitTestPlayer* Drive(const CVector& vehicleAt)
    {
        // The player itself is a plain "thing"; its vehicle is a separate "cube" whose position
        // the proximity gate measures.
        player.reset(new UnitTestPlayer(level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing")))));
        player->vehicle = Make("cube", vehicleAt);
        SetGlobalPlayer(player.get());
        return player.get();
    }

    std::unique_ptr<UnitTestPlayer> player;
};

TEST_F(PhysicUnitTest, AThreePointPathIsWalkedLapAfterLapWithASeededRest)
{
    PhysicUnit* unit = Unit();
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("loop")));
    // Seeding, drawing once and seeding again foretells the unit's first rest. This holds only
    // while nothing else draws from the engine's generator before that rest.
    EngineSrand(7);
    const AIParamRange rest = {0.0f, 4.0f};
    const float firstRest = rest.GetRandom();
    EngineSrand(7);
    std::vector<int> standingFrames;
    // A lap of this path has seven transitions, so 14 cover two laps and show that the second
    // repeats the first.
    const std::vector<Transition> seen = Run(unit, 0.05f, 14, &standingFrames);
    // Start on waypoint 0: on to 1; turn, walk, arrive, and so on round the
    // path; the lap ends back at waypoint 0 with a rest.
    const std::vector<Transition> lap = {
        {1, 1, 70, 60}, {2, 1, 70, 60}, {1, 2, 80, 60}, {2, 2, 80, 60}, {1, 0, 80, 70}, {2, 0, 80, 70}, {0, 0, 70, 60},
    };
    std::vector<Transition> expected = lap;
    expected.insert(expected.end(), lap.begin(), lap.end());
    ExpectTransitions(seen, expected);
    // Two rests end within the 14 transitions: the initial standing and the one between the laps.
    // The rest after the second lap has only begun.
    ASSERT_EQ(standingFrames.size(), 2u);
    EXPECT_EQ(standingFrames[0], 1) << "the first leg starts at once";
    // A rest ends on a whole frame, so the counted time may differ from the drawn one by up to one
    // step of 0.05 s.
    EXPECT_NEAR(standingFrames[1] * 0.05f, firstRest, 0.05f + 1e-4f);
    EXPECT_TRUE(unit->GetMustChangePath()) << "with one path the flag stays";
    EXPECT_EQ(std::string(unit->GetCurPathName().c_str()), "loop");
}

TEST_F(PhysicUnitTest, AOnePointPathRestsAfterEachArrival)
{
    // Starts 6 units away from the single point, so the first leg has a real length. After the
    // rest the unit is already there, and the second round turns, walks and arrives on the same
    // spot.
    PhysicUnit* unit = Unit(CVector(60, 0, 66));
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("spot")));
    const std::vector<Transition> seen = Run(unit, 0.05f, 6);
    ExpectTransitions(seen, {{1, 0, 60, 66}, {2, 0, 60, 66}, {0, 0, 66, 66}, {1, 0, 66, 66}, {2, 0, 66, 66},
                             {0, 0, 66, 66}});
}

TEST_F(PhysicUnitTest, ALegShorterThanAMillimetreTakesOneSecondWithoutATurn)
{
    // Standing exactly on the point makes the leg's length zero, which leaves no direction to turn
    // to and no distance to derive a rate from.
    PhysicUnit* unit = Unit(CVector(66, 0, 66));
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("spot")));
    // A known facing, so that the later check can show that the turn left it alone.
    unit->SetDirection(CVector(1, 0, 0));
    unit->Update(0.05f, 0);
    EXPECT_EQ(unit->GetWalkState(), UNIT_TURNING);
    // The rate is the share of the leg covered per second; 1 means the walk takes one second, or
    // 20 frames of 0.05 s.
    EXPECT_FLOAT_EQ(unit->GetWalkRate(), 1.0f);
    unit->Update(0.05f, 0);
    EXPECT_EQ(unit->GetWalkState(), UNIT_WALKING) << "nothing to turn to";
    EXPECT_NEAR(unit->GetDirection().x, 1.0f, 1e-4f);
    int frames = 0;
    // The limit of 100 frames keeps a unit that never arrives from hanging the test.
    while (unit->GetWalkState() == UNIT_WALKING && frames < 100)
    {
        unit->Update(0.05f, 0);
        ++frames;
    }
    EXPECT_NEAR(frames, 20, 1);
}

TEST_F(PhysicUnitTest, AChangeOfPathsAlwaysTakesTheOtherOne)
{
    // Several seeds, because a choice that could fall on the same path again might pass by luck
    // with a single one.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(seed);
        EngineSrand(seed);
        // The unit stands on the first point of "other" but away from that of "loop". A lap of
        // "other" takes 5 transitions; one of "loop" takes 9, as the unit must first reach its
        // start. One more in each case ends the rest and begins the new path, hence 6 and 10.
        PhysicUnit* unit = Unit(CVector(40, 0, 40));
        AIParam names;
        names.SetString(CStr("loop other"));
        ASSERT_TRUE(unit->SetPropertyById(PropertyIds::PathsNames, names));
        const std::string first = unit->GetCurPathName().c_str();
        unit->SetWalkPathByName(CStr(first.c_str()));
        // Round the whole lap and through the rest.
        Run(unit, 0.05f, first == "loop" ? 10 : 6);
        EXPECT_NE(std::string(unit->GetCurPathName().c_str()), first);
        // Taking the other path clears the flag, unlike the case of a single path, where it stays
        // set.
        EXPECT_FALSE(unit->GetMustChangePath());
        // The new path is entered at its first point, whatever waypoint the old one ended on.
        EXPECT_EQ(unit->GetCurWayPointNum(), 0u);
        unit->Remove();
    }
}

TEST_F(PhysicUnitTest, TheProximityGateKeepsItsModeBetweenTheTwoDistances)
{
    // Walking stops beyond 320 and starts again under 300; between the two the unit keeps the mode
    // it had, so it does not flicker at one limit.
    g_GlobalProperties.m_distToTurnOnPhysics = 300.0f;
    g_GlobalProperties.m_distToTurnOffPhysics = 320.0f;
    PhysicUnit* unit = Unit(CVector(10, 0, 10));
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("loop")));
    struct Row
    {
        float distance;
        // The distance 310 appears twice with different answers: after 100 the unit still walks,
        // after 330 it still stands.
        bool walking;
    } rows[] = {{100, true}, {310, true}, {330, false}, {310, false}, {299, true}};
    UnitTestPlayer* driver = Drive(CVector(10, 0, 110));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.distance);
        // Placed relative to the unit's present position, since the unit may have moved in the row
        // before.
        static_cast<PhysicObj*>(driver->vehicle)->SetPosition(unit->GetPosition() + CVector(row.distance, 0, 0));
        unit->Update(0.05f, 0);
        EXPECT_EQ(unit->GetMustWalk(), row.walking);
    }
    const int state = unit->GetWalkState();
    static_cast<PhysicObj*>(driver->vehicle)->SetPosition(unit->GetPosition() + CVector(400, 0, 0));
    unit->Update(0.05f, 0);
    // The first update at 400 switches the gate off; the position is taken after it, so the second
    // update shows a full frame with the unit off.
    const CVector stood = unit->GetPosition();
    unit->Update(0.05f, 0);
    EXPECT_EQ(unit->GetWalkState(), state);
    EXPECT_NEAR((unit->GetPosition() - stood).Length(), 0.0f, 1e-5f) << "a far unit stands still";
    // With no vehicle there is no distance to measure, and the gate falls back to walking although
    // the last mode was off.
    driver->vehicle = nullptr;
    unit->Update(0.05f, 0);
    EXPECT_TRUE(unit->GetMustWalk()) << "without a player vehicle every unit walks";
}

TEST_F(PhysicUnitTest, TheTurnsLastStepSwitchesToWalkingInThatFrame)
{
    // The leg runs along positive z and the unit faces negative x, which makes the turn exactly a
    // right angle.
    PhysicUnit* unit = Unit(CVector(70, 0, 50));
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("loop")));
    unit->SetDirection(CVector(-1, 0, 0));
    unit->Update(0.05f, 0);  // starts the leg to (70, 60): a right angle to turn
    ASSERT_EQ(unit->GetWalkState(), UNIT_TURNING);
    // Half a pi divided by the turn speed in radians per second.
    const float quarter = 0.5f * 3.14159265f / unit->GetTurnSpeed();  // seconds for 90 degrees
    unit->Update(quarter * 0.5f, 0);
    EXPECT_EQ(unit->GetWalkState(), UNIT_TURNING);
    // The extra 0.0001 s covers rounding in the two halves, so the turn is finished in this very
    // frame.
    unit->Update(quarter * 0.5f + 1e-4f, 0);
    EXPECT_EQ(unit->GetWalkState(), UNIT_WALKING);
    const CVector d = unit->GetDirection();
    // The turn ends on the leg's direction, not beyond it, and stays level.
    EXPECT_NEAR(d.z, 1.0f, 1e-3f);
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
}

TEST_F(PhysicUnitTest, GuideLinesShowTheTurnAndTheWalk)
{
    PhysicUnit* unit = Unit(CVector(70, 0, 50));
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("loop")));
    unit->SetDirection(CVector(1, 0, 0));
    unit->Update(0.05f, 0);
    ASSERT_EQ(unit->GetWalkState(), UNIT_TURNING);
    // Drops whatever was drawn earlier, so the counts below belong to one SyncNode call.
    street.lines.clear();
    unit->SyncNode();
    // The lines start 5 above the unit's position and, while it turns, are 10 long.
    const CVector base = unit->GetPosition() + CVector(0, 5, 0);
    ASSERT_EQ(street.lines.size(), 2u);
    // Red shows where the leg leads, along z; the green one after it shows where the unit faces
    // now, along x.
    EXPECT_EQ(street.lines[0].colour, 0xffff0000u);
    EXPECT_NEAR((street.lines[0].from - base).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((street.lines[0].to - (base + CVector(0, 0, 10))).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(street.lines[1].colour, 0xff00ff00u);
    EXPECT_NEAR((street.lines[1].to - (base + CVector(10, 0, 0))).Length(), 0.0f, 1e-3f);

    // Forces the state without an update, so the waypoint stays (70, 60). The walk is shown by a
    // single blue line to that point, kept at the height of the line's start.
    unit->SetWalkState(UNIT_WALKING);
    street.lines.clear();
    unit->SyncNode();
    ASSERT_EQ(street.lines.size(), 1u);
    EXPECT_EQ(street.lines[0].colour, 0xff0000ffu);
    EXPECT_NEAR((street.lines[0].to - CVector(70, base.y, 60)).Length(), 0.0f, 1e-3f);
}

TEST_F(PhysicUnitTest, PathsNamesAddsEveryNamedPathAndPicksOne)
{
    PhysicUnit* unit = Unit();
    AIParam names;
    // Mixes both separators: a semicolon and a space each divide names, and reading the property
    // back joins them with spaces.
    names.SetString(CStr("a;b c"));
    EXPECT_TRUE(unit->SetPropertyById(PropertyIds::PathsNames, names));
    EXPECT_EQ(unit->GetPaths().size(), 3u);
    AIParam value;
    ASSERT_TRUE(unit->GetPropertyValueById(PropertyIds::PathsNames, value));
    EXPECT_EQ(std::string(value.ToString().c_str()), "a b c");
    const std::string current = unit->GetCurPathName().c_str();
    EXPECT_TRUE(current == "a" || current == "b" || current == "c");
    // The current path points into the unit's own map, so replacing the map's contents ends the
    // old pointer's life.
    EXPECT_EQ(unit->GetCurrentPath(), &unit->GetPaths().at(CStr(current.c_str())));
    // An empty list is accepted, empties the map and leaves no current path.
    names.SetString(CStr(""));
    EXPECT_TRUE(unit->SetPropertyById(PropertyIds::PathsNames, names));
    EXPECT_TRUE(unit->GetPaths().empty());
    EXPECT_EQ(unit->GetCurrentPath(), nullptr);
}

TEST_F(PhysicUnitTest, AReplacedListWithARefusedNameLeavesTheUnitStanding)
{
    // Placed away from "loop" and given a valid path first, to show that the failed replacement
    // does not leave that path in use.
    PhysicUnit* unit = Unit(CVector(12, 0, 12));
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("loop")));
    test::KernelLog log;
    AIParam names;
    // The refused name stands in the middle: "a" is added before it and "b" is not reached, so one
    // path remains although the setter answers false.
    names.SetString(CStr("a missing b"));
    EXPECT_FALSE(unit->SetPropertyById(PropertyIds::PathsNames, names));
    EXPECT_TRUE(log.Contains("Error: empty path 'missing' is not added in  "));
    EXPECT_EQ(unit->GetPaths().size(), 1u) << "adding stops at the refused name";
    EXPECT_EQ(std::string(unit->GetCurPathName().c_str()), "a") << "drawn among the names added";
    // A name can thus be set while the path pointer is null; code that walks must test the
    // pointer, not the name.
    EXPECT_EQ(unit->GetCurrentPath(), nullptr) << "the old path went with the map";
    const CVector stood = unit->GetPosition();
    // One second of updates without a path must neither start a leg nor move the unit.
    for (int i = 0; i < 20; ++i)
        unit->Update(0.05f, 0);
    EXPECT_EQ(unit->GetWalkState(), UNIT_STANDING);
    EXPECT_NEAR((unit->GetPosition() - stood).Length(), 0.0f, 1e-5f);
}

TEST_F(PhysicUnitTest, PathErrorsAreLoggedAndRefused)
{
    PhysicUnit* unit = Unit();
    test::KernelLog log;
    test::AssertRecorder asserts;
    // Adding puts a path in the unit's map without making it the current one, which is why the
    // last check of this test still finds null.
    EXPECT_TRUE(unit->AddWalkPathByName(CStr("loop")));
    EXPECT_FALSE(unit->AddWalkPathByName(CStr("loop")));
    EXPECT_TRUE(log.Contains("Error: duplicate path name 'loop' is not added in PhysicUnit "));
    // An empty name and an unknown one are refused with different messages.
    EXPECT_FALSE(unit->SetWalkPathByName(CStr("")));
    EXPECT_TRUE(log.Contains("Error: path name is empty for "));
    EXPECT_FALSE(unit->SetWalkPathByName(CStr("nowhere")));
    EXPECT_TRUE(log.Contains("Error: path name 'nowhere' is not found for "));
    EXPECT_TRUE(asserts.Saw("!\"Critical error, see log\""));
    EXPECT_EQ(unit->GetCurrentPath(), nullptr);
}

TEST_F(PhysicUnitTest, TheRunTimeStateComesBackAndAnIndexBeyondThePathBecomesZero)
{
    PhysicUnit* unit = Unit();
    ASSERT_TRUE(unit->SetWalkPathByName(CStr("loop")));
    Run(unit, 0.05f, 3);  // walking towards waypoint 2
    // A further 0.35 s takes the unit past the moment of the transition, so the saved state is not
    // that of a leg just begun.
    for (int i = 0; i < 7; ++i)
        unit->Update(0.05f, 0);
    xml = test::Parse("<?xml version=\"1.0\" ?>\n<Root />");
    ref_ptr<XmlNode> saved(xml->CreateNode(XML_NODE_ELEMENT, "Object"));
    ASSERT_TRUE(unit->SaveRuntimeToXML(xml.get(), saved.get()));

    // The copy stands elsewhere and has no path, so what matches below must have come from the
    // saved element.
    PhysicUnit* copy = Unit(CVector(20, 0, 20));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(xml.get(), saved.get()));
    EXPECT_EQ(std::string(copy->GetCurPathName().c_str()), "loop");
    EXPECT_EQ(copy->GetCurWayPointNum(), unit->GetCurWayPointNum());
    EXPECT_EQ(copy->GetWalkState(), unit->GetWalkState());
    // Progress and rate pass through text, hence the tolerances.
    EXPECT_NEAR(copy->GetWalkProgress(), unit->GetWalkProgress(), 1e-3f);
    EXPECT_NEAR(copy->GetWalkRate(), unit->GetWalkRate(), 1e-4f);
    EXPECT_NEAR((copy->GetPrevWayPoint() - unit->GetPrevWayPoint()).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(copy->GetMustChangePath(), unit->GetMustChangePath());

    // "loop" has waypoints 0 to 2. Index 7 does not fail the load but is brought back to 0 before
    // the update uses it to read a point.
    ref_ptr<XmlNode> beyond = Parsed("<Object CurPathName=\"loop\" CurWayPointNum=\"7\" WalkState=\"2\" />");
    PhysicUnit* third = Unit(CVector(30, 0, 30));
    ASSERT_TRUE(third->LoadRuntimeFromXML(xml.get(), beyond.get()));
    EXPECT_EQ(third->GetCurWayPointNum(), 0u);
    third->Update(0.05f, 0);  // reads waypoint 0, not 7
    EXPECT_EQ(third->GetCurWayPointNum(), 0u);
}

TEST_F(PhysicUnitTest, AnEmptySavedPathNameStopsTheLoadAfterItsError)
{
    PhysicUnit* unit = Unit();
    test::KernelLog log;
    // The element also carries a death state and a walking state, which would show up below if
    // loading went on after the refused name.
    ref_ptr<XmlNode> element = Parsed("<Object CurPathName=\"\" State=\"1\" WalkState=\"2\" />");
    EXPECT_FALSE(unit->LoadRuntimeFromXML(xml.get(), element.get()));
    EXPECT_TRUE(log.Contains("Error: path name is empty for "));
    // Both states keep their initial values because the load stops at the path name, before it
    // applies them.
    EXPECT_EQ(unit->GetState(), 0);
    EXPECT_EQ(unit->GetWalkState(), UNIT_STANDING);
}

TEST_F(PhysicUnitTest, DeathCountsOnlyThePlayersKillsAndReplacesTheUnit)
{
    StatisticManager manager;
    // The global points at a local manager, so it is set back to null at the end, before the
    // manager goes.
    g_StatisticManager = &manager;
    // The level's name is appended to the statistic's, so a kill is counted both in total and
    // under "PeoplesKilledtown".
    street.levelName = CStr("town");
    UnitTestPlayer* driver = Drive(CVector(0, 0, 0));
    struct Row
    {
        bool byPlayer;
        // The expected count after the row, not the gain; the manager is shared by both rows, and
        // the kill by another must come first to be seen as 0.
        int killed;
    } rows[] = {{false, 0}, {true, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.byPlayer);
        PhysicUnit* unit = Unit();
        ASSERT_NE(unit->GetPhysicBody()->GetNode(), nullptr);
        DamageInfo hit;
        // The kill is credited by the id of the player's vehicle, not of the player; -1 matches no
        // object.
        hit.m_sourceId = row.byPlayer ? driver->vehicle->GetId() : -1;
        // Damage has to come before the state change, as the death looks at who hit the unit last.
        unit->Damage(hit);
        unit->SetState(1);
        EXPECT_EQ(unit->GetState(), 1);
        EXPECT_TRUE(unit->IsRemoved());
        for (const char* name : {"PeoplesKilled", "PeoplesKilledtown"})
        {
            Statistic* killed = manager.FindStatistic(CStr(name));
            // A statistic that was not created yet counts as 0, which is what the first row may
            // find.
            EXPECT_EQ(killed ? killed->GetValue().AsInt() : 0, row.killed) << name;
        }
    }
    g_StatisticManager = nullptr;
}

TEST_F(PhysicUnitTest, AUnitWithoutItsNodeDiesInPlace)
{
    PhysicUnit* unit = Unit();
    // Without a node there is no model to pass to a rag doll, so the death changes the state but
    // neither replaces nor removes the unit.
    unit->GetPhysicBody()->SetNode(nullptr);
    unit->SetState(1);
    EXPECT_EQ(unit->GetState(), 1);
    EXPECT_FALSE(unit->IsRemoved());
    // Setting the death state a second time must not bring on the removal that the first call left
    // out.
    unit->SetState(1);
    EXPECT_FALSE(unit->IsRemoved());
}

}  // namespace
