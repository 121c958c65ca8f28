// The third boss's motion and drone work: turning about its own side axis
// and the world's vertical, the scripted flight to a point, facing the
// player, the wing laps, the drone cycle, one drone's pose and the two
// script methods.
#include "Boss03TestSupport.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Client.h"
#include "script/ScriptServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test::Boss03Test;
using test::Boss03TestDrone;
using test::kBossBelong;
using test::kEnemyBelong;

// One frame in these tests is a fiftieth of a second, so 50 frames make a second and a change of
// 20 a second comes to 0.4 in one frame.
const float kDt = 0.02f;

// The nose's angle over the horizon in radians, positive when it points up. The ratio is held to
// [-1, 1] because rounding could carry it just past 1, where asin gives NaN. The direction must
// not have zero length.
float Pitch(Boss03* boss)
{
    const CVector d = boss->GetDirection();
    return std::asin(std::max(-1.0f, std::min(1.0f, d.y / d.Length())));
}

// The compass angle of the nose in radians: 0 along +Z and growing towards +X, so a boss facing
// (1, 0, 0) gives half of pi. The height of the direction is left out, so a tilted boss can be
// measured as well.
float Heading(Boss03* boss)
{
    const CVector d = boss->GetDirection();
    return std::atan2(d.x, d.z);
}

// A turn about the world's Y, built from the half angle in the order x, y, z, w. AboutY of half pi
// takes a boss facing +Z to +X.
Quaternion AboutY(float angle)
{
    return Quaternion(0, std::sin(0.5f * angle), 0, std::cos(0.5f * angle));
}

class Boss03FlightTest : public Boss03Test
{
protected:
    // Frames of the boss until its drone state is the given one; the count
    // run, or -1 when it never came.
    int FramesUntil(Boss03* boss, int state, int limit = 5000)
    {
        // The state is looked at before the frame is run, so a boss already in it gives 0 and no
        // frame passes.
        for (int i = 0; i < limit; ++i)
        {
            if (boss->GetDroneSpawningStatus() == state)
                return i;
            Frame(boss, kDt);
        }
        // The last frame of the loop has not been looked at yet, so a state reached exactly at the
        // limit still counts as reached.
        return boss->GetDroneSpawningStatus() == state ? limit : -1;
    }
    // Builds an object element with the two place lists and makes a boss from it at (64, 20, 64).
    // An empty string gives a list without points, which is how a test asks for no flight of that
    // kind.
    Boss03* WithPlaces(const char* prototype, const std::string& drones, const std::string& shoots)
    {
        ref_ptr<XmlNode> element = Parsed("<Object Prototype=\"boss03\"><DronePlaces>" + drones +
                                          "</DronePlaces><ShootPlaces>" + shoots + "</ShootPlaces></Object>");
        return Boss(prototype, CVector(64, 20, 64), element.get());
    }
};

// Steps UpdateMove alone, without whole frames of the boss, so nothing but the scripted flight
// moves it. The final direction +X differs from the flight's +Z, which makes the last turn visible
// in the heading.
TEST_F(Boss03FlightTest, ATargetAHundredAheadIsReachedInAboutTenSecondsAndTheBossEndsLevelAndTurned)
{
    Boss03* boss = Boss("levelBoss03", CVector(64, 20, 0));
    ASSERT_NE(boss, nullptr);
    boss->MoveTo(CVector(64, 20, 100), CVector(1, 0, 0));
    int flying = 0;
    // The cap of 2000 frames is 40 seconds. A flight that doesn't end leaves the loop there and
    // fails on the state below instead of hanging.
    for (int i = 0; i < 2000 && boss->GetMoveState() != 0; ++i)
    {
        // Taken before the step, because the step may itself leave state 4; the frame that ends
        // the flight is then still counted.
        const int before = boss->GetMoveState();
        boss->UpdateMove(kDt);
        flying += before == 4;
        EXPECT_NEAR(Pitch(boss), 0.0f, 1e-3f) << "a boss without tilt never tilts";
    }
    EXPECT_EQ(boss->GetMoveState(), 0);
    // 100 units at about 10 a second are 500 frames. The margin of 0.3 s, or 15 frames, leaves
    // room for speeding up and braking.
    EXPECT_NEAR(flying * kDt, 10.0f, 0.3f);
    EXPECT_NEAR((boss->GetPosition() - CVector(64, 20, 100)).Length(), 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(boss->GetVelocity().Length(), 0.0f);
    EXPECT_NEAR(Pitch(boss), 0.0f, 0.02f);
    EXPECT_NEAR(Heading(boss), 0.5f * float(M_PI), 0.02f);
}

// Records the states the flight passes through and checks the pitch while it is in state 4. The
// target and the final direction both lie along +Z, where the boss already faces, and even so each
// of the six states must appear.
TEST_F(Boss03FlightTest, TheFlightTiltsTheNoseDownByTheTiltAngleAndLevelsAfterwards)
{
    Boss03* boss = Boss("boss03", CVector(64, 20, 0));
    ASSERT_NE(boss, nullptr);
    boss->MoveTo(CVector(64, 20, 100), CVector(0, 0, 1));
    std::vector<int> states;
    for (int i = 0; i < 2000 && boss->GetMoveState() != 0; ++i)
    {
        // Stores a state just when it differs from the last one, so the list holds the order of
        // the states and not their length. The closing 0 ends the loop before it can be stored.
        if (states.empty() || states.back() != boss->GetMoveState())
            states.push_back(boss->GetMoveState());
        if (boss->GetMoveState() == 4)
        {
            // Minus 30 degrees in radians. The check holds from the first frame in state 4, so the
            // tilt has to be finished before the flight proper begins.
            EXPECT_NEAR(Pitch(boss), -0.5235988f, 0.02f);
        }
        boss->UpdateMove(kDt);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_NEAR(Pitch(boss), 0.0f, 0.02f);
    EXPECT_NEAR(boss->GetPosition().z, 100.0f, 0.05f);
}

TEST_F(Boss03FlightTest, PitchTurnsAboutTheBossesSideAxisAndYawAboutTheWorldsVertical)
{
    Boss03* boss = Boss("boss03");
    ASSERT_NE(boss, nullptr);
    // Facing +X, the boss has a side axis different from the world's X. A pitch wrongly made about
    // the world's X would roll it here and leave the nose level.
    boss->SetRotation(AboutY(0.5f * float(M_PI)));
    // The work is done in the condition: a call turns one step and answers true once the angle is
    // reached. The cap is ten seconds.
    for (int i = 0; i < 500 && !boss->TurnPitchTowards(kDt, 0.3f); ++i)
    {
    }
    EXPECT_NEAR(Pitch(boss), 0.3f, 0.02f);
    EXPECT_NEAR(Heading(boss), 0.5f * float(M_PI), 1e-3f) << "the heading is kept";
    for (int i = 0; i < 500 && !boss->TurnYawTowards(kDt, CVector(0, 0, 1)); ++i)
    {
    }
    EXPECT_NEAR(Heading(boss), 0.0f, 0.02f);
    EXPECT_NEAR(Pitch(boss), 0.3f, 0.02f) << "turning about the vertical keeps the pitch";
    // The speeds obey the limits: at most 2 rad/s, reached at 20 rad/s².
    boss->SetRotation(Quaternion());
    // The new aim is 135 degrees away, far enough that the boss is still speeding up and not yet
    // braking for its goal.
    boss->TurnYawTowards(kDt, CVector(-1, 0, -1));
    // One step from rest gives 20 * 0.02 = 0.4 rad/s, so the turn before must have ended with no
    // speed left over. The sign tells the side of the turn and is dropped.
    EXPECT_NEAR(std::fabs(boss->GetYawSpeed()), 20.0f * kDt, 1e-3f);
    for (int i = 0; i < 20; ++i)
        boss->TurnYawTowards(kDt, CVector(-1, 0, -1));
    // Without the limit 21 steps would reach 8.4 rad/s. At 2 rad/s they cover at most 0.84 of the
    // 2.36 radians, so the goal is not what holds the speed down.
    EXPECT_LE(std::fabs(boss->GetYawSpeed()), 2.0f + 1e-4f);
}

TEST_F(Boss03FlightTest, WithoutTiltFacingThePlayerLevelsTheBossWhateverHisHeight)
{
    Boss03* boss = Boss("levelBoss03", CVector(64, 20, 64));
    ASSERT_NE(boss, nullptr);
    // 180 above the boss and 20 ahead, which would call for a pitch of about 1.46 radians if the
    // height counted.
    PlayerVehicle(CVector(64, 200, 84));
    // A turn of -0.4 about X written with its half angle; the negative sign lifts the nose, as the
    // next check confirms.
    boss->SetRotation(Quaternion(-std::sin(0.2f), 0, 0, std::cos(0.2f)));
    ASSERT_NEAR(Pitch(boss), 0.4f, 1e-3f);
    for (int i = 0; i < 300; ++i)
        boss->FacePlayer(kDt);
    EXPECT_NEAR(Pitch(boss), 0.0f, 0.02f);
    EXPECT_NEAR(Heading(boss), 0.0f, 0.02f);
    // With tilt the pitch stops at the limit.
    Boss03* tilted = Boss("boss03", CVector(64, 20, 64));
    // The same vehicle is still the player, so the wanted 1.46 radians lie far over the limit and
    // the nose has to stop at 30 degrees up.
    for (int i = 0; i < 300; ++i)
        tilted->FacePlayer(kDt);
    EXPECT_NEAR(Pitch(tilted), 0.5235988f, 0.02f);
}

TEST_F(Boss03FlightTest, AFullTeamGoesStraightToShootingAndAnEmptyOnePlacesADrone)
{
    PlayerVehicle(CVector(64, 0, 120));
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // The drone is put into the team by hand, and one is enough to fill it. The first decision
    // therefore skips the flight to a drone place and the placing.
    boss->SpawnDrone();
    ASSERT_EQ(boss->GetDroneTeam()->GetVehicleCount(), 1);
    Frame(boss);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_FLYING_TO_SHOOT);
    EXPECT_EQ(boss->GetMoveState(), 0) << "no shooting place: no flight";
    // Once the team has lost its drone the next round places one.
    Drones()[0]->Remove();
    // Carries the removal through before the boss looks at its team again.
    Deliver();
    // The cycle stands at the flight to shoot, so it is set back by hand to make the boss decide
    // once more.
    boss->SetDroneSpawningState(Boss03::DRONE_DECIDING);
    Frame(boss);
    // The deciding frame just starts the way to a drone place. The drone itself comes with a later
    // state, so the team is still empty here.
    EXPECT_EQ(boss->GetDroneTeam()->GetVehicleCount(), 0);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_FLYING_TO_SPAWN);
}

TEST_F(Boss03FlightTest, ShootingLastsSevenToTenSecondsOfFramesWithAPlayerVehicleAndWaitsWithoutOne)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    for (int seed : {1, 2, 3, 4})
    {
        // Seeded before the state is entered, because entering it draws the shooting time. Four
        // seeds try four repeatable draws.
        EngineSrand(unsigned(seed));
        boss->SetDroneSpawningState(Boss03::DRONE_SHOOTING);
        const float timer = boss->GetShootingTimer();
        EXPECT_GE(timer, 7.0f);
        EXPECT_LE(timer, 10.0f);
        // Without a player the timer must stand still for a whole second of frames, and the state
        // with it.
        SetGlobalPlayer(nullptr);
        for (int i = 0; i < 50; ++i)
            Frame(boss);
        EXPECT_FLOAT_EQ(boss->GetShootingTimer(), timer) << "no one to shoot at";
        EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_SHOOTING);
        PlayerVehicle(CVector(64, 0, 120));
        int frames = 0;
        // 1000 frames are 20 seconds, twice the longest time that can be drawn, so a timer that
        // doesn't run out ends the loop and fails below.
        while (boss->GetDroneSpawningStatus() == Boss03::DRONE_SHOOTING && frames < 1000)
        {
            Frame(boss);
            ++frames;
        }
        // The timer runs out somewhere inside a frame, hence the two frames of margin.
        EXPECT_NEAR(frames * kDt, timer, 2 * kDt);
        EXPECT_NE(boss->GetDroneSpawningStatus(), Boss03::DRONE_SHOOTING);
        boss->SetDroneSpawningState(Boss03::DRONE_DECIDING);
    }
}

// Follows one round through its states: the flight to the drone place, the cabin opening, the
// drone set out, the cabin closing, the flight to the shooting place and the shooting. Each wait
// is measured in frames.
TEST_F(Boss03FlightTest, TheCycleFliesToAPlaceAndWaitsForTheCabinToOpenAndClose)
{
    PlayerVehicle(CVector(64, 0, 120));
    Boss03* boss = WithPlaces("boss03", "<Point Pos=\"64 0 84\" />", "<Point Pos=\"44 0 64\" />");
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(CabinAnimation(), nullptr);
    Frame(boss);
    ASSERT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_FLYING_TO_SPAWN);
    EXPECT_EQ(boss->GetMoveState(), 1);
    // The height in the element is replaced by one ten over the ground, so the point (64, 0, 84)
    // becomes the target (64, 10, 84).
    EXPECT_NEAR((boss->GetMoveTarget() - CVector(64, 10, 84)).Length(), 0.0f, 1e-3f);
    ASSERT_GE(FramesUntil(boss, Boss03::DRONE_START_PLACING), 0);
    EXPECT_NEAR((boss->GetPosition() - CVector(64, 10, 84)).Length(), 0.0f, 0.05f);
    EXPECT_TRUE(BossPart(boss, "MAIN")->IsAnimationStopped());
    // The cabin opens: action 2 from its start; the boss waits for it.
    int waited = 0;
    while (boss->GetDroneSpawningStatus() == Boss03::DRONE_START_PLACING && waited < 100)
    {
        Frame(boss);
        // Looked at again after the frame, since that frame may have moved the boss on to the next
        // state, where the cabin need not be in action 2 any more.
        if (boss->GetDroneSpawningStatus() == Boss03::DRONE_START_PLACING)
        {
            EXPECT_EQ(CabinAnimation()->Action(), 2);
        }
        ++waited;
    }
    EXPECT_NEAR(waited, test::kArmFrames, 2);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_PLACING_NOW);
    // The drone is made on entering the state, in the same frame in which the cabin's opening
    // ends, and the placing time has not begun to run.
    EXPECT_EQ(Drones().size(), 1u);
    EXPECT_FLOAT_EQ(boss->GetPlacingTimer(), Boss03::kPlacingTime);
    const int placing = FramesUntil(boss, Boss03::DRONE_END_PLACING);
    EXPECT_NEAR(placing * kDt, 3.0f, 2 * kDt);
    waited = 0;
    while (boss->GetDroneSpawningStatus() == Boss03::DRONE_END_PLACING && waited < 100)
    {
        Frame(boss);
        if (boss->GetDroneSpawningStatus() == Boss03::DRONE_END_PLACING)
        {
            EXPECT_EQ(CabinAnimation()->Action(), 3);
        }
        ++waited;
    }
    EXPECT_NEAR(waited, test::kArmFrames, 2);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_FLYING_TO_SHOOT);
    // The body's animation, stopped for the placing, runs again as soon as the boss sets off.
    EXPECT_FALSE(BossPart(boss, "MAIN")->IsAnimationStopped());
    EXPECT_NEAR((boss->GetMoveTarget() - CVector(44, 10, 64)).Length(), 0.0f, 1e-3f);
    ASSERT_GE(FramesUntil(boss, Boss03::DRONE_SHOOTING), 0);
    EXPECT_EQ(Drones().size(), 1u) << "one drone a round";
}

TEST_F(Boss03FlightTest, EmptyPlaceListsMakeNoFlight)
{
    PlayerVehicle(CVector(64, 0, 120));
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    const CVector at = boss->GetPosition();
    // With no place to choose, the first frame enters the flying state without a flight. The
    // second finds nothing under way and takes that as arrival, so the cycle goes on where the
    // boss hangs.
    Frame(boss);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_FLYING_TO_SPAWN);
    EXPECT_EQ(boss->GetMoveState(), 0);
    Frame(boss);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_START_PLACING);
    EXPECT_NEAR((boss->GetPosition() - at).Length(), 0.0f, 1e-4f);
}

TEST_F(Boss03FlightTest, ADroneLeavesTheCabinAtItsLoadPointLevelAndFalling)
{
    Boss03* boss = Boss("boss03", CVector(64, 20, 64));
    ASSERT_NE(boss, nullptr);
    // The boss is turned first so that the load point's offset and rotation have to pass through
    // the cabin's world rotation; unturned, leaving that out could go unnoticed.
    boss->SetRotation(AboutY(0.5f * float(M_PI)));
    AIFrameTime::Set(kDt, 0);
    // The base class's update is named outright, which leaves out the boss's own states. The parts
    // follow the new rotation and the drone cycle doesn't start.
    boss->AnimatedComplexPhysicObj::Update(kDt, 0);
    VehiclePart* cabin = boss->GetPart(CStr("CAB04"));
    ASSERT_NE(cabin, nullptr);
    const CVector origin = cabin->GetModelOrigin();
    const Quaternion r = cabin->GetModelWorldRotation();
    const Boss03PrototypeInfo* info = boss->GetPrototypeInfo();
    boss->SpawnDrone();
    ASSERT_EQ(Drones().size(), 1u);
    Boss03TestDrone* drone = Drones()[0];
    // The load point is given in the cabin's space: its offset is turned by the cabin's world
    // rotation and then added to the cabin's origin.
    const CVector expected = origin + RotateVector(r, info->m_droneSpawnOffset);
    EXPECT_NEAR((drone->GetPosition() - expected).Length(), 0.0f, 1e-3f);
    CVector forward = RotateVector(r * info->m_droneSpawnRotation, CVector(0, 0, 1));
    // The height is dropped and the rest brought back to length 1, so the drone starts level even
    // where the load point is tilted. This needs a direction that isn't vertical.
    forward.y = 0;
    forward = forward * (1.0f / forward.Length());
    const CVector direction = drone->GetDirection();
    EXPECT_NEAR(direction.y, 0.0f, 1e-4f);
    EXPECT_NEAR((direction - forward).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((drone->GetLinearVelocity() - CVector(0, -2, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(drone->GetBelong(), kBossBelong);
    // The drone belongs to the team and not to the boss directly, which is what lets the team's
    // count limit the drones.
    EXPECT_EQ(drone->GetParentId(), boss->GetDroneTeam()->GetId());
    EXPECT_EQ(boss->GetDroneTeam()->GetVehicleCount(), 1);
    // A full team takes no second drone.
    boss->SpawnDrone();
    EXPECT_EQ(Drones().size(), 1u);
}

TEST_F(Boss03FlightTest, StartPlacingDroneAnswersFalseAndChangesNothingOutsideAFlightToADronePlace)
{
    PlayerVehicle(CVector(64, 0, 120));
    Boss03* boss = WithPlaces("boss03", "<Point Pos=\"64 0 84\" />", "");
    ASSERT_NE(boss, nullptr);
    struct Case
    {
        int state;
        bool answer;
    } cases[] = {
        {Boss03::DRONE_DECIDING, false},       {Boss03::DRONE_SHOOTING, false},
        {Boss03::DRONE_END_PLACING, false},    {Boss03::DRONE_FLYING_TO_SHOOT, false},
        {Boss03::DRONE_FLYING_TO_SPAWN, true},
    };
    for (const Case& c : cases)
    {
        // The state is forced for each case, so the order of the table doesn't matter, and a case
        // that changes the state can't affect the one after it.
        boss->SetDroneSpawningState(c.state);
        EXPECT_EQ(boss->StartPlacingDrone(), c.answer) << c.state;
        EXPECT_EQ(boss->GetDroneSpawningStatus(), c.answer ? int(Boss03::DRONE_START_PLACING) : c.state);
    }
    // A refusal is an ordinary answer and raises no assertion.
    EXPECT_TRUE(asserts.expressions().empty());
    // With a full team even the right state answers false.
    boss->SpawnDrone();
    boss->SetDroneSpawningState(Boss03::DRONE_FLYING_TO_SPAWN);
    EXPECT_FALSE(boss->StartPlacingDrone());
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_FLYING_TO_SPAWN);
    // In the wing phase it answers false too.
    Drones()[0]->Remove();
    Deliver();
    // 100 is more than the cabin can bear, so it breaks off, and the next frame takes the boss
    // into the wing phase.
    Hit(boss, "CAB04", 100.0f);
    Frame(boss);
    ASSERT_EQ(boss->GetLiveStatus(), Boss03::LIVE_FIGHTING_WITH_WINGS);
    EXPECT_FALSE(boss->StartPlacingDrone());
    EXPECT_TRUE(asserts.expressions().empty());
}

TEST_F(Boss03FlightTest, TheScriptMethodsStartAFlightAndAPlacing)
{
    Boss03* boss = WithPlaces("boss03", "<Point Pos=\"64 0 84\" />", "");
    ASSERT_NE(boss, nullptr);
    const ScriptMethodBinding* table = Boss03::GetStaticClass()->m_scriptMethods;
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].m_name, "StartPlacingDrone");
    EXPECT_STREQ(table[1].m_name, "StartMoving");
    // The table is closed by an entry with a null name.
    EXPECT_EQ(table[2].m_name, nullptr);
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // Each script text begins with this line, because a Lua local lives no longer than the chunk
    // it is declared in.
    const std::string self =
        "local b = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjId(" + std::to_string(boss->GetId()) + ")\n";
    ASSERT_EQ(scripts->ExecuteString((self + "b:StartMoving(CVector(1, 2, 3), CVector(0, 0, -1))").c_str(), "test"), 0);
    EXPECT_EQ(boss->GetMoveState(), 1);
    // The script's target is taken as given, with its height of 2; it is not hung over the ground
    // like a place from the element.
    EXPECT_NEAR((boss->GetMoveTarget() - CVector(1, 2, 3)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((boss->GetMoveFinalDirection() - CVector(0, 0, -1)).Length(), 0.0f, 1e-6f);
    // The script runs without an error even though the boss refuses. The state, and not the
    // variable placed, shows the outcome.
    ASSERT_EQ(scripts->ExecuteString((self + "placed = b:StartPlacingDrone()").c_str(), "test"), 0);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_DECIDING) << "not flying to a drone place";
    boss->SetDroneSpawningState(Boss03::DRONE_FLYING_TO_SPAWN);
    ASSERT_EQ(scripts->ExecuteString((self + "placed = b:StartPlacingDrone()").c_str(), "test"), 0);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_START_PLACING);
}

TEST_F(Boss03FlightTest, AWingLapRestartsWhereTheBossIsWithoutAJump)
{
    Boss03* boss = Boss("boss03", CVector(64, 20, 64));
    ASSERT_NE(boss, nullptr);
    PlayerVehicle(CVector(64, 0, 64));
    // The name has to be set before the start, which looks the path up by it.
    boss->SetPathNameForFlyingWithWings(CStr("wingLap"));
    boss->StartFlyingWithWings();
    ASSERT_NE(boss->GetCurrentFlyPath(), nullptr);
    const float lap = boss->GetCurrentFlyPath()->GetTotalTime();
    ASSERT_GT(lap, 1.0f);
    CVector last = boss->GetPosition();
    float largest = 0.0f;
    int restarts = 0;
    float lastTime = 0.0f;
    // The first lap is about 30 + 120 = 150 units, 15 seconds at speed 10, so two and a half laps
    // are some 1875 frames and take in two restarts.
    for (int i = 0; i < int(2.5f * lap / kDt); ++i)
    {
        boss->FlyAlongPath(kDt);
        // The time of the lap falls back just when a new lap begins.
        if (boss->GetCurrentFlyTime() < lastTime)
            ++restarts;
        lastTime = boss->GetCurrentFlyTime();
        largest = std::max(largest, (boss->GetPosition() - last).Length());
        last = boss->GetPosition();
    }
    EXPECT_GE(restarts, 2);
    // At 10 m/s a frame moves about 0.2; a jump to the path's start would be tens.
    EXPECT_LT(largest, 1.0f);
}

TEST_F(Boss03FlightTest, AnUnknownPathOrNoSpeedMakesTheBossHoverFacingThePlayer)
{
    // Two ways to a lap of no length in time: a name that leads to no path, and a prototype
    // without speed for a path that exists.
    struct Case
    {
        const char* prototype;
        const char* path;
    } cases[] = {{"boss03", "noSuchPath"}, {"plainBoss03", "wingLap"}};
    for (const Case& c : cases)
    {
        Boss03* boss = Boss(c.prototype, CVector(64, 20, 64));
        ASSERT_NE(boss, nullptr);
        PlayerVehicle(CVector(84, 0, 64));
        boss->SetPathNameForFlyingWithWings(CStr(c.path));
        const int copiesBefore = wingHost.copies;
        boss->StartFlyingWithWings();
        // Even then there is a path object, with a total time of zero, so FlyAlongPath has
        // something to work on.
        ASSERT_NE(boss->GetCurrentFlyPath(), nullptr) << c.prototype;
        EXPECT_FLOAT_EQ(boss->GetCurrentFlyPath()->GetTotalTime(), 0.0f) << c.prototype;
        // The boss must neither move nor gather lap time in this second.
        for (int i = 0; i < 50; ++i)
            boss->FlyAlongPath(kDt);
        EXPECT_NEAR((boss->GetPosition() - CVector(64, 20, 64)).Length(), 0.0f, 1e-3f) << c.prototype;
        EXPECT_FLOAT_EQ(boss->GetCurrentFlyTime(), 0.0f) << c.prototype;
        // Every lap of no time starts the next: an unknown name is read
        // for once, not once a frame; a known one is copied at every lap.
        if (c.path == std::string("noSuchPath"))
            EXPECT_EQ(wingHost.copies - copiesBefore, 1);
        else
            EXPECT_EQ(wingHost.copies - copiesBefore, 51);
        // The plain prototype cannot turn at all.
        if (c.prototype == std::string("boss03"))
        {
            // The vehicle is straight along +X from the boss, which is a heading of half pi.
            EXPECT_NEAR(Heading(boss), 0.5f * float(M_PI), 0.05f) << "it turns to the player";
        }
        boss->Remove();
        Deliver();
    }
}

}  // namespace
