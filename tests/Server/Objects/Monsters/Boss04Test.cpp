// The fourth boss: its stations, the drones it launches, its life and
// its saved state, and a seeded fight to the end.
#include "Boss04TestSupport.h"

#include "Server/DataFile.h"
#include "core/Random.h"
#include "core/XmlFile.h"
#include "script/ScriptContext.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test {
namespace {

// Boss() puts the boss here, so expected places of stations and drones are written as this point
// plus an offset.
const CVector kCentre(64, 5, 64);

// Bosses are driven here in three ways: by frames, which run the launch timer; by NextState(),
// which moves waiting to spawning and spawning to dead; and by destroyed stations, whose events
// reach the boss when they are delivered.
class Boss04BossTest : public Boss04Test
{
protected:
    // A boss made without its creation step, so that it can be turned
    // before its stations come.
    Boss04* UncreatedBoss(const char* prototype = "boss04")
    {
        // The object exists after this, but OnCreated() has not run and it has no stations. The
        // caller finishes it with OnCreated() or with LoadFromXML().
        const int id = Objects()->CreateObject(PrototypeId(prototype), CStr(), -1, -1);
        return Find<Boss04>(id);
    }
    // Frames of the boss alone until it has the number of drones; -1 when
    // it does not within the limit.
    int FramesToDrones(Boss04* boss, size_t count, float dt = 0.5f, int limit = 100)
    {
        // Frames count from 1, so a result above 0 means success. The number of drones must be met
        // exactly; the default limit is 100 frames of 0.5 s, or 50 s.
        for (int frame = 1; frame <= limit; ++frame)
        {
            Frame(boss, dt);
            if (boss->GetDrones().size() == count)
                return frame;
        }
        return -1;
    }
    std::vector<Boss04Drone*> Drones(Boss04* boss)
    {
        // A copy, because the boss's own list changes when a drone is removed or the boss dies.
        return std::vector<Boss04Drone*>(boss->GetDrones().begin(), boss->GetDrones().end());
    }
    void DestroyStation(Boss04* boss, size_t index)
    {
        // The event waits in the queue until Deliver(), and the boss breaks off its parts or dies
        // in there. The index holds while the boss lives: its death empties the list.
        boss->GetStations()[index]->SetDestroyed();
        Deliver();
    }
};

TEST_F(Boss04BossTest, StationsStandAroundTheCentreWhateverTheBossesRotation)
{
    Boss04* boss = UncreatedBoss();
    ASSERT_NE(boss, nullptr);
    // Rotation, place and side are set before OnCreated(), since the stations are placed and given
    // their side in that call.
    boss->SetRotation(QuarterTurnAboutY());
    boss->SetPosition(kCentre);
    boss->SetBelong(kBossBelong);
    ASSERT_TRUE(boss->GetStations().empty());
    boss->OnCreated();
    ASSERT_EQ(3u, boss->GetStations().size());
    // The stations stand 120 degrees apart on a circle of radius 1, at (sin a, 0, cos a): for a =
    // 2.0943952, sin is 0.8660254 and cos -0.5. The boss's quarter turn is in none of these
    // offsets.
    const CVector offsets[] = {CVector(0, 0, 1), CVector(0.8660254f, 0, -0.5f), CVector(-0.8660254f, 0, -0.5f)};
    const float angles[] = {0.0f, 2.0943952f, 4.1887904f};
    for (size_t i = 0; i < 3; ++i)
    {
        Boss04Station* station = boss->GetStations()[i];
        EXPECT_TRUE(Near(kCentre + offsets[i], station->GetPosition())) << i;
        Quaternion turn;
        // Each station is turned by the angle it stands at, so its +z points away from the centre.
        // The boss's rotation is not added at creation.
        turn.FromAxisAngle(CVector(0, 1, 0), angles[i]);
        EXPECT_TRUE(SameTurn(turn, station->GetRotation())) << i;
        EXPECT_EQ(boss->GetId(), station->GetParentId()) << i;
        EXPECT_EQ(kBossBelong, station->GetBelong()) << "the boss's side";
        EXPECT_TRUE(boss->GetChildren().count(station->GetId())) << i;
        EXPECT_NE(nullptr, Tower(station)) << "the station made its parts";
    }
    EXPECT_FALSE(dBodyIsEnabled(boss->GetBody()));
    // Made once: a second creation is refused.
    AssertRecorder refused;
    boss->CreateStations(false);
    EXPECT_TRUE(refused.Saw("m_stations.empty()"));
    EXPECT_EQ(3u, boss->GetStations().size());
}

TEST_F(Boss04BossTest, MovingAndTurningTheBossCarriesItsStationsButNotItsDrones)
{
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // Launched by hand, so that a drone is there without waiting for the timer.
    boss->SetPathNamesForDrones({CStr("line")});
    boss->SpawnDrone();
    ASSERT_EQ(1u, boss->GetDrones().size());
    Boss04Drone* drone = boss->GetDrones().front();
    const CVector droneAt = drone->GetPosition();
    // A move shifts the stations by the same vector: station 0 at (0, 0, 1) goes to (10, 1, -1)
    // from the old centre, and station 1's z becomes -0.5 - 2 = -2.5.
    boss->SetPosition(kCentre + CVector(10, 1, -2));
    EXPECT_TRUE(Near(kCentre + CVector(10, 1, -1), boss->GetStations()[0]->GetPosition()));
    EXPECT_TRUE(Near(kCentre + CVector(10.8660254f, 1, -2.5f), boss->GetStations()[1]->GetPosition()));
    EXPECT_TRUE(Near(droneAt, drone->GetPosition()));
    // A quarter turn about +y takes +z to +x.
    const CVector centre = boss->GetPosition();
    // The stations swing about the boss's centre: station 1's offset (0.866, 0, -0.5) becomes
    // (-0.5, 0, -0.866), as x takes the old z and z the old x negated.
    boss->SetRotation(QuarterTurnAboutY());
    EXPECT_TRUE(Near(centre + CVector(1, 0, 0), boss->GetStations()[0]->GetPosition()));
    EXPECT_TRUE(Near(centre + CVector(-0.5f, 0, -0.8660254f), boss->GetStations()[1]->GetPosition()));
    EXPECT_TRUE(SameTurn(QuarterTurnAboutY(), boss->GetStations()[0]->GetRotation()));
    // A turn made after creation does add to a station's own angle, unlike the rotation the boss
    // had when the stations were made.
    Quaternion station1;
    station1.FromAxisAngle(CVector(0, 1, 0), 2.0943952f + 1.5707964f);
    EXPECT_TRUE(SameTurn(station1, boss->GetStations()[1]->GetRotation()));
    EXPECT_TRUE(Near(droneAt, drone->GetPosition()));
    EXPECT_TRUE(SameTurn(QuarterTurnAboutY(), boss->GetRotation()));
}

TEST_F(Boss04BossTest, WithoutMaxDronesTheTimerRunsButNothingIsLaunched)
{
    for (const char* prototype : {"boss04Idle", "boss04Negative"})
    {
        Boss04* boss = Boss(prototype);
        ASSERT_NE(boss, nullptr);
        boss->SetPathNamesForDrones({CStr("line")});
        // From waiting to spawning, the state in which the delay runs.
        boss->NextState();
        ASSERT_EQ(Boss04::STATE_SPAWNING, boss->GetState());
        int restarts = 0;
        float previous = boss->GetTimeOut();
        for (int frame = 0; frame < 60; ++frame)
        {
            Frame(boss, 0.5f);
            // The time left falls from frame to frame, so a rise means that it ran out and a new
            // delay was drawn.
            restarts += boss->GetTimeOut() > previous;
            previous = boss->GetTimeOut();
        }
        EXPECT_TRUE(boss->GetDrones().empty()) << prototype;
        // A delay ends on a frame of 0.5 s, so one of 3 s may take up to 3.5 s. 30 / 3.5 still
        // gives 8 restarts, and 7 leaves one to spare.
        EXPECT_GE(restarts, 7) << prototype << ": 30 s of delays of at most 3 s";
    }
}

TEST_F(Boss04BossTest, TheDelayIsDrawnFromTheRangeInEitherOrder)
{
    Boss04* larger = Boss("boss04");
    Boss04* smaller = Boss("boss04Swapped");
    ASSERT_NE(larger, nullptr);
    ASSERT_NE(smaller, nullptr);
    for (unsigned seed : {1u, 7u, 12345u})
    {
        // The first number of the seed is read ahead, then the same seed is set again before each
        // boss enters the state, so both draw that very number. This holds as long as SetState()
        // makes its draw for the delay first.
        EngineSrand(seed);
        const int r = EngineRand();
        EngineSrand(seed);
        larger->SetState(Boss04::STATE_SPAWNING);
        EngineSrand(seed);
        smaller->SetState(Boss04::STATE_SPAWNING);
        // The draw runs from 0 to 32767 and is spread over 1 to 3 s: 0 gives 1 s and 32767 gives 3
        // s. "boss04" has the larger bound first, and both orders must give the same delay.
        const float expected = 1.0f + float(r) * 2.0f / 32767.0f;
        EXPECT_FLOAT_EQ(expected, larger->GetTimeOut()) << seed;
        EXPECT_FLOAT_EQ(expected, smaller->GetTimeOut()) << seed;
        EXPECT_TRUE(larger->IsTimeOutActive());
    }
}

TEST_F(Boss04BossTest, WithTwoAtMostAThirdDroneComesOnlyAfterOneIsRemoved)
{
    EngineSrand(3);
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNamesForDrones({CStr("line"), CStr("loop")});
    boss->NextState();
    ASSERT_GT(FramesToDrones(boss, 2), 0);
    for (int frame = 0; frame < 40; ++frame)
        Frame(boss, 0.5f);
    EXPECT_EQ(2u, boss->GetDrones().size()) << "20 s with the set full";
    // Counted in the world as well as in the boss's list, so that a drone launched but not listed
    // would show.
    EXPECT_EQ(2u, LiveObjects<Boss04Drone>().size());
    Boss04Drone* gone = boss->GetDrones().front();
    Boss04Drone* kept = boss->GetDrones().back();
    // The boss learns of the removal while events are delivered; until its list is shorter there
    // is no room for another drone.
    gone->Remove();
    Deliver();
    ASSERT_EQ(std::vector<Boss04Drone*>({kept}), Drones(boss)) << "removal detaches";
    // Ten frames are 5 s, enough for a delay of 3 s that starts only now.
    ASSERT_GT(FramesToDrones(boss, 2, 0.5f, 10), 0) << "within one delay of at most 3 s";
    // The new drone is added at the end, so the one that stayed is now at the front.
    EXPECT_EQ(kept, boss->GetDrones().front());
    for (Boss04Drone* drone : boss->GetDrones())
    {
        EXPECT_EQ(boss->GetId(), drone->GetParentId());
        EXPECT_NE(nullptr, drone->GetCurrentFlyPath());
    }
}

TEST_F(Boss04BossTest, ADroneStartsAtALoadPointOfTheBodyWithAPathOfTheNames)
{
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetRotation(QuarterTurnAboutY());
    boss->SetPathNamesForDrones({CStr("line"), CStr("loop")});
    // Each seed's two draws pick the load point and then the path.
    for (unsigned seed : {1u, 2u, 5u, 9u, 31u})
    {
        EngineSrand(seed);
        // Turns a draw from 0 to 32767 into an index of 0 or 1: 16383 * 2 = 32766 shifts to 0, and
        // 16384 * 2 = 32768 shifts to 1.
        const int bone = (EngineRand() * 2) >> 15;
        const int path = (EngineRand() * 2) >> 15;
        // Seeded again so that SpawnDrone() makes the same two draws. Another draw before them, or
        // path before load point, would break the expected values below.
        EngineSrand(seed);
        boss->SpawnDrone();
        ASSERT_FALSE(boss->GetDrones().empty());
        Boss04Drone* drone = boss->GetDrones().back();
        // LP_DRONE01: (2, 3, 0), a quarter turn; LP_DRONE02: (-2, 3, 0).
        // The boss's quarter turn takes +x to -z.
        const CVector expected = bone == 0 ? CVector(0, 3, -2) : CVector(0, 3, 2);
        EXPECT_TRUE(Near(kCentre + expected, drone->GetPosition())) << seed;
        Quaternion turn = QuarterTurnAboutY();
        // The first load point has a quarter turn of its own, which comes on top of the boss's, so
        // a drone from there faces half a turn round.
        if (bone == 0)
            turn = QuarterTurnAboutY() * QuarterTurnAboutY();
        EXPECT_TRUE(SameTurn(turn, drone->GetRotation())) << seed;
        EXPECT_STREQ(path == 0 ? "line" : "loop", drone->GetFlyPathName().c_str()) << seed;
        ASSERT_NE(nullptr, drone->GetCurrentFlyPath());
        CVector start(0, 0, 0);
        Quaternion ignored;
        // At time 0 the path must give the drone's own place: a path left where it was defined
        // would make the drone jump as its flight begins.
        drone->GetCurrentFlyPath()->Evaluate(0.0f, start, ignored);
        EXPECT_TRUE(Near(kCentre + expected, start)) << "the flight starts where it stands";
    }
}

TEST_F(Boss04BossTest, AMissingModelLoadPointsOrPathsMakeNoDroneAndOneLine)
{
    // Each boss lacks just one thing a launch needs: the model of its main part, the load points
    // or the path names.
    struct Case
    {
        const char* prototype;
        bool paths;
        const char* line;
    } cases[] = {
        {"boss04Blind", true, "Error: no model of part MAIN for boss04"},
        {"boss04NoLps", true, "Error: no drone spawning loadpoints for boss04"},
        {"boss04", false, "Error: no fly paths for drones of boss04"},
    };
    for (const Case& c : cases)
    {
        Boss04* boss = Boss(c.prototype);
        ASSERT_NE(boss, nullptr) << c.prototype;
        if (c.paths)
            boss->SetPathNamesForDrones({CStr("line")});
        // The number of objects is taken before the launch, because a drone made first and then
        // given up would still be left in the world.
        const size_t objects = Objects()->size();
        test::KernelLog log;
        boss->SpawnDrone();
        EXPECT_TRUE(boss->GetDrones().empty()) << c.prototype;
        EXPECT_EQ(objects, Objects()->size()) << c.prototype << ": nothing was made";
        ASSERT_EQ(1u, log.Since().size()) << c.prototype;
        EXPECT_TRUE(log.Contains(c.line)) << c.prototype;
    }
}

TEST_F(Boss04BossTest, AMainPartMissingOrOfAnotherClassIsReportedByItsBareCondition)
{
    // The first prototype describes MAIN but lists no part of that id. The second lists it, but
    // with the prototype of a station's part.
    const struct
    {
        const char* name;
        const char* parts;
        const char* condition;
    } cases[] = {
        {"boss04NoMain", "<Part id=\"SIDE\" Prototype=\"boss04Body\" />", "iter != m_partPrototypeIds.end()"},
        {"boss04TowerMain", "<Part id=\"MAIN\" Prototype=\"boss04Tower\" />", "IS_PROTOTYPE_OF( pi, Boss04Part )"},
    };
    for (const auto& c : cases)
    {
        // Set up before the load, since the conditions are tested while the prototype is read.
        AssertRecorder refused;
        LoadPrototypes(std::string("<Prototypes>\n<Prototype Class=\"Boss04\" Name=\"") + c.name +
                       "\" MaxDrones=\"1\">\n<MainPartDescription id=\"MAIN\" /><Parts>" + c.parts +
                       "</Parts>\n</Prototype>\n</Prototypes>\n");
        EXPECT_TRUE(refused.Saw(c.condition)) << c.name;
        // An assertion with a message is written as !"text" and its expression begins with '!'.
        // None may appear here: the failed condition itself is reported.
        for (const std::string& expression : refused.expressions())
            EXPECT_NE('!', expression.front()) << c.name << ": " << expression;
    }
}

TEST_F(Boss04BossTest, AnUnknownLoadPointNameIsLoggedAtTheModelStepAndTheOthersKept)
{
    test::KernelLog log;
    LoadPrototypes("<Prototypes>\n<Prototype Class=\"Boss04\" Name=\"boss04Typo\" MaxDrones=\"1\""
                   " DroneSpawningLps=\"LP_DRONE02 LP_DRONE09 LP_DRONE01\">\n"
                   "<MainPartDescription id=\"MAIN\" /><Parts><Part id=\"MAIN\" Prototype=\"boss04Body\" /></Parts>\n"
                   "</Prototype>\n</Prototypes>\n");
    EXPECT_TRUE(log.Contains("Error: LoadPoint not found! Model = 'boss04main', lp = LP_DRONE09"));
    const auto* info = dynamic_cast<const Boss04PrototypeInfo*>(
        level->prototypes.GetPrototypeInfo(PrototypeId("boss04Typo")));
    ASSERT_NE(info, nullptr);
    // The ids keep the order of the attribute, 02 before 01, and the unknown name leaves no gap or
    // placeholder between them.
    EXPECT_EQ(std::vector<int>({2, 1}), std::vector<int>(info->m_droneSpawningLpIds.begin(), info->m_droneSpawningLpIds.end()));
    const auto* boss = dynamic_cast<const Boss04PrototypeInfo*>(level->prototypes.GetPrototypeInfo(PrototypeId("boss04")));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(2u, boss->m_maxDrones);
    // The bounds are stored as written, larger first. The order is dealt with when the delay is
    // drawn, not when the prototype is loaded.
    EXPECT_FLOAT_EQ(3.0f, boss->m_timeBetweenDrones[0]);
    EXPECT_FLOAT_EQ(1.0f, boss->m_timeBetweenDrones[1]);
    // One list of parts per station, by index: station 1 has two, station 2 an empty one. An empty
    // list is kept so that the index still matches the station.
    ASSERT_EQ(3u, boss->m_stationToPartBindings.size());
    EXPECT_EQ(2u, boss->m_stationToPartBindings[1].size());
    EXPECT_TRUE(boss->m_stationToPartBindings[2].empty());
    EXPECT_EQ(PrototypeId("boss04Station"), boss->m_stationPrototypeId);
    EXPECT_EQ(PrototypeId("boss04Drone"), boss->m_dronePrototypeId);
}

TEST_F(Boss04BossTest, DestroyingAStationBreaksOffExactlyItsPartsAndTheBossLivesOn)
{
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(nullptr, boss->GetPart(CStr("PLATE1")));
    DestroyStation(boss, 1);
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE1")));
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE2")));
    EXPECT_NE(nullptr, boss->GetPart(CStr("PLATE0")));
    EXPECT_NE(nullptr, boss->GetPart(CStr("MAIN")));
    EXPECT_FALSE(boss->IsDead());
    // Losing a station that is not the last does not start the launching: the state moves on by
    // NextState() or by death.
    EXPECT_EQ(Boss04::STATE_WAITING, boss->GetState());
    EXPECT_EQ(3u, boss->GetStations().size()) << "a destroyed station stays in the list";
    // The boss heard of it once, from the station at index 1 and no other.
    EXPECT_EQ(std::vector<int>({boss->GetStations()[1]->GetId()}), StationEventsTo(boss->GetId()));
}

TEST_F(Boss04BossTest, TheLastStationKillsTheBossEvenWhileItWaits)
{
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // Copied first, because the boss lets go of its stations when it dies and its list is then
    // empty.
    std::vector<Boss04Station*> stations(boss->GetStations().begin(), boss->GetStations().end());
    // Two of three gone in mixed order leave the boss alive: the rule is that none is left
    // standing, not that a certain one fell.
    DestroyStation(boss, 0);
    DestroyStation(boss, 2);
    EXPECT_FALSE(boss->IsDead());
    DestroyStation(boss, 1);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(Boss04::STATE_DEAD, boss->GetState());
    EXPECT_TRUE(boss->GetStations().empty());
    for (Boss04Station* station : stations)
    {
        EXPECT_EQ(-1, station->GetParentId()) << "released";
        EXPECT_FALSE(station->IsRemoved()) << "and left in the world";
        EXPECT_FALSE(boss->GetChildren().count(station->GetId()));
    }
    // This plate went with station 0, before the boss died.
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE0")));
    test::KernelLog log;
    // Death is the last state: another call logs the warning and changes nothing.
    boss->NextState();
    EXPECT_TRUE(log.Contains("Warning: setting DEAD state for Boss04 twice"));
    EXPECT_EQ(Boss04::STATE_DEAD, boss->GetState());
}

TEST_F(Boss04BossTest, DyingBlowsUpEveryDroneThroughItsGunAndLetsItGo)
{
    EngineSrand(11);
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNamesForDrones({CStr("loop")});
    boss->NextState();
    ASSERT_GT(FramesToDrones(boss, 2), 0);
    // Taken before the next line kills the boss, which empties its list.
    std::vector<Boss04Drone*> drones = Drones(boss);
    boss->NextState();
    EXPECT_TRUE(boss->IsDead());
    EXPECT_TRUE(boss->GetDrones().empty());
    EXPECT_TRUE(boss->GetStations().empty());
    for (Boss04Drone* drone : drones)
    {
        EXPECT_EQ(-1, drone->GetParentId());
        VehiclePart* gun = drone->GetPart(CStr("MAIN"));
        ASSERT_NE(gun, nullptr);
        // No step has run since the death, so the blow still waits in the gun and can be read. It
        // is a plain durability loss of 1e9, far more than a gun has.
        ASSERT_EQ(1u, gun->GetModifiers().size()) << "queued, for the gun's next modifier step";
        const Modifier& blow = gun->GetModifiers().front();
        EXPECT_STREQ("dur", blow.m_PropertyName.c_str());
        EXPECT_EQ(MO_SUB, blow.m_operation);
        EXPECT_FLOAT_EQ(1e9f, blow.m_value.GetFloat());
    }
    // Ids are kept in place of pointers, since the steps that follow remove the drones.
    std::vector<int> ids;
    for (Boss04Drone* drone : drones)
        ids.push_back(drone->GetId());
    // The steps let the queued loss take effect and the dead drones be removed.
    Step();
    Step();
    for (int id : ids)
        EXPECT_EQ(nullptr, Objects()->GetEntityByObjId(id)) << "dead and removed";
    Frame(boss);
    EXPECT_TRUE(boss->GetDrones().empty()) << "a dead boss launches nothing";
}

TEST_F(Boss04BossTest, AStationWithoutBindingsBreaksNothingAndSaysSoOnce)
{
    Boss04* boss = Boss("boss04Short");
    ASSERT_NE(boss, nullptr);
    test::KernelLog log;
    // Stations 2 and 1 fall first, with PLATE0 still on afterwards. Between them they leave a
    // single line in the log.
    DestroyStation(boss, 2);
    DestroyStation(boss, 1);
    EXPECT_NE(nullptr, boss->GetPart(CStr("PLATE0")));
    int lines = 0;
    for (const std::string& line : log.Since())
        lines += line.find("Error: no parts bound to station") != std::string::npos;
    EXPECT_EQ(1, lines);
    // Station 0 is bound to PLATE0 and is also the last one, so this event both breaks the plate
    // off and kills the boss.
    DestroyStation(boss, 0);
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE0")));
    EXPECT_TRUE(boss->IsDead());
}

TEST_F(Boss04BossTest, ABossWhoseStationPrototypeMakesNothingDiesOnlyThroughItsScript)
{
    // Opened before the boss is made, because the line is written during its creation.
    test::KernelLog log;
    Boss04* boss = Boss("boss04Empty");
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->GetStations().empty());
    int lines = 0;
    for (const std::string& line : log.Since())
        lines += line.find("makes no boss04 station") != std::string::npos;
    EXPECT_EQ(1, lines);
    // A boss without stations must not count as one whose stations are all destroyed, or it would
    // die in the first frames.
    for (int frame = 0; frame < 5; ++frame)
        Frame(boss);
    EXPECT_FALSE(boss->IsDead());
    // The first call moves waiting to spawning, the second spawning to dead.
    boss->NextState();
    boss->NextState();
    EXPECT_TRUE(boss->IsDead());
}

TEST_F(Boss04BossTest, TheScriptMethodMovesTheBossOn)
{
    const ScriptMethodBinding* binding = Boss04::GetStaticClass()->m_scriptMethods;
    ASSERT_NE(binding, nullptr);
    EXPECT_STREQ("NextState", binding->m_name);
    EXPECT_STREQ("void", binding->m_resultType);
    EXPECT_STREQ("Switches boss to next state of life", binding->m_help);
    // The table of script methods ends with an entry whose name is null, so NextState is the one
    // method in it.
    EXPECT_EQ(nullptr, binding[1].m_name);
    // Recording starts before the boss is made, so the exact list below also shows that neither
    // creation nor SetState(7) asserted.
    AssertRecorder refused;
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // A number that is no state of the boss: SetState() takes it as it is, and NextState() finds
    // no way on from it and leaves it.
    boss->SetState(7);
    boss->NextState();
    EXPECT_EQ(std::vector<std::string>{"0"}, refused.expressions()) << "the bare condition";
    EXPECT_EQ(7, boss->GetState());
}

TEST_F(Boss04BossTest, SavedStateAndPathNamesReadBackAndStationsComeOnlyWhenNoneWereSaved)
{
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNamesForDrones({CStr("line"), CStr("loop")});
    boss->NextState();
    saved = g_Kernel->NewXmlDocument();
    ref_ptr<XmlNode> element(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
    saved->AppendChild(element.get());
    ASSERT_TRUE(boss->SaveToXML(saved.get(), element.get()));
    // The names are written into one attribute with a space between them; the state goes into the
    // runtime node instead.
    EXPECT_STREQ("line loop", element->GetAttribute("PathNamesForDrones"));
    ref_ptr<XmlNode> runtime = SavedRuntime(boss);
    EXPECT_STREQ("1", runtime->GetAttribute("Boss04State"));

    // A boss loaded as waiting or spawning with no saved stations makes its three, while one
    // loaded dead, state 2, gets none.
    struct Case
    {
        const char* state;
        size_t stations;
    } cases[] = {{"0", 3}, {"1", 3}, {"2", 0}};
    for (const Case& c : cases)
    {
        // The names are parted by a semicolon and a tab and set in brackets, so "(loop;\tline)"
        // must read as "loop" and "line", in that order.
        ref_ptr<XmlNode> node = Parsed(std::string("<Object PathNamesForDrones=\"(loop;\tline)\"><Runtime Boss04State=\"") +
                                       c.state + "\" /></Object>");
        ASSERT_TRUE(node);
        // Not created beforehand, because the load itself has to decide whether stations are made.
        Boss04* loaded = UncreatedBoss();
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(loaded->LoadFromXML(xml.get(), node.get()));
        EXPECT_EQ(std::atoi(c.state), loaded->GetState());
        EXPECT_EQ(c.stations, loaded->GetStations().size()) << "state " << c.state;
        ASSERT_EQ(2u, loaded->GetPathNamesForDrones().size());
        EXPECT_STREQ("loop", loaded->GetPathNamesForDrones()[0].c_str());
        EXPECT_STREQ("line", loaded->GetPathNamesForDrones()[1].c_str());
    }
    // Stations saved with the boss are its stations: none are added.
    ref_ptr<XmlNode> node = Parsed("<Object><Object Prototype=\"boss04Station\" />"
                                   "<Object Prototype=\"boss04Station\" /><Runtime Boss04State=\"1\" /></Object>");
    ASSERT_TRUE(node);
    Boss04* loaded = UncreatedBoss();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->LoadFromXML(xml.get(), node.get()));
    // Two, where a new boss would make three: a count of 5 would mean that new stations were added
    // to the saved ones.
    ASSERT_EQ(2u, loaded->GetStations().size());
    for (Boss04Station* station : loaded->GetStations())
        EXPECT_EQ(loaded->GetId(), station->GetParentId());
    EXPECT_TRUE(loaded->GetPathNamesForDrones().empty()) << "no attribute, no names";
}

TEST_F(Boss04BossTest, ASeededFightEndsWithTheBossDeadAndItsEventsInOrder)
{
    // A fixed seed, so that delays, load points and paths come out the same in each run.
    EngineSrand(2024);
    PlayerVehicle(kCentre + CVector(0, 0, 30));
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNamesForDrones({CStr("line"), CStr("loop")});
    TestSimple* listener = Make("cube", CVector(20, 5, 20));
    boss->Subscribe(GE_OBJECT_DIE, listener->GetId());
    boss->NextState();
    int frames = 0;
    // The limit of 200 frames of 0.25 s, or 50 s, ends the loop if the drones do not come; the
    // assertion after it then fails.
    while (boss->GetDrones().size() < 2 && frames < 200)
    {
        Step(0.25f);
        ++frames;
    }
    ASSERT_EQ(2u, boss->GetDrones().size());
    std::vector<int> droneIds;
    for (Boss04Drone* drone : boss->GetDrones())
        droneIds.push_back(drone->GetId());
    std::vector<int> stationIds;
    for (Boss04Station* station : boss->GetStations())
        stationIds.push_back(station->GetId());
    // Cleared just before the shooting, so that the lists compared at the end hold nothing from
    // the set-up.
    receivers.events.clear();
    // Station 2 first, then 0, then 1, each by its critical groups, with
    // the world running between the shots.
    for (size_t index : {2u, 0u, 1u})
    {
        // Looked up again by id, since the world has run since the ids were taken. The ids also
        // stay usable after the boss's list is emptied.
        Boss04Station* station = Find<Boss04Station>(stationIds[index]);
        ASSERT_NE(station, nullptr);
        Boss04StationPart* tower = Tower(station);
        for (int group : {3, 1, 2})
        {
            EXPECT_FALSE(station->IsDestroyed());
            // Each group takes two shots of 60: the first leaves 40 of 100, the second finishes
            // it. The station therefore stands until the second shot at group 2, the last of its
            // three.
            station->Damage(ShotAtGroup(tower, group, 60.0f));
            Step(0.25f);
            station->Damage(ShotAtGroup(tower, group, 60.0f));
            Step(0.25f);
        }
        EXPECT_TRUE(station->IsDestroyed()) << index;
        // Station 1 falls last, so the boss must be alive after stations 2 and 0 and dead after
        // this one.
        EXPECT_EQ(index != 1, !boss->IsDead()) << index;
    }
    // A few more frames, in which the drones blown up by the boss's death are removed and any late
    // event would arrive.
    for (int frame = 0; frame < 4; ++frame)
        Step(0.25f);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE0")));
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE1")));
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE2")));
    for (int id : droneIds)
        EXPECT_EQ(nullptr, Objects()->GetEntityByObjId(id)) << "the drones went with their boss";
    // Each station told its boss once, in the order they fell.
    std::vector<std::string> expected;
    // Each entry is the receiver's id, then the sender's: the boss, then the station that fell.
    for (size_t index : {2u, 0u, 1u})
        expected.push_back(std::to_string(boss->GetId()) + " " + std::to_string(stationIds[index]));
    EXPECT_EQ(expected, receivers.Of(GE_BOSS04_STATION_DESTROYED));
    for (const GameEventRecord& event : receivers.events)
        EXPECT_TRUE(event.m_eventId == GE_BOSS04_STATION_DESTROYED || event.m_eventId == GE_OBJECT_DIE)
            << event.m_eventId;
    // Then its death, to the one who listened for it; nothing else.
    expected.push_back(std::to_string(GE_OBJECT_DIE) + " " + std::to_string(listener->GetId()) + " " +
                       std::to_string(boss->GetId()));
    // All events in the order they arrived, in the same form, with the event's id in front for a
    // death. The comparison fails on an extra, a missing or a misplaced event.
    std::vector<std::string> all;
    for (const GameEventRecord& event : receivers.events)
        all.push_back((event.m_eventId == GE_OBJECT_DIE ? std::to_string(GE_OBJECT_DIE) + " " : std::string()) +
                      std::to_string(event.m_receiverId) + " " + std::to_string(event.m_senderId));
    EXPECT_EQ(expected, all);
}

}  // namespace
}  // namespace test
