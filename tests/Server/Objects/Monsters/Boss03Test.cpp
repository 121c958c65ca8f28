// The third boss: its prototype, its parts and team, the live states with
// their entry actions, damage to its parts, its saving and loading, and the
// contact between bodies of one belong.
#include "Boss03TestSupport.h"

#include "../Base/ObjXmlTextSupport.h"
#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/Modifier.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include "core/Random.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using test::Boss03Test;
using test::Boss03TestDrone;
using test::Boss03TestGun;
using test::Boss03TestSplinter;
using test::kBossBelong;
using test::kEnemyBelong;

// Sets a prototype with its keys filled in against a plain one, whose values show what a missing
// key leaves behind.
TEST_F(Boss03Test, ThePrototypeReadsItsKeysAndTurnsTheTiltIntoRadians)
{
    const Boss03PrototypeInfo* full = Info("boss03");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->m_maxDrones, 1);
    EXPECT_FLOAT_EQ(full->m_maxHealth, 200.0f);
    EXPECT_FLOAT_EQ(full->m_maxLinearVelocity, 10.0f);
    EXPECT_FLOAT_EQ(full->m_linearAcceleration, 100.0f);
    EXPECT_FLOAT_EQ(full->m_maxShootingTime, 10.0f);
    // Compared exactly, so the loader has to multiply by this very factor in single precision; the
    // next line gives the same angle within a margin.
    EXPECT_EQ(full->m_pathTrackTiltAngle, 30.0f * 0.017453292f);
    EXPECT_NEAR(full->m_pathTrackTiltAngle, 0.5235988f, 1e-7f);
    ASSERT_EQ(full->m_dronePrototypeIds.size(), 1u);
    EXPECT_EQ(full->m_dronePrototypeIds[0], PrototypeId("boss03Drone"));
    // The drones leave the cabin at its load point.
    EXPECT_NEAR(full->m_droneSpawnOffset.y, -1.0f, 1e-6f);
    EXPECT_NEAR(full->m_droneSpawnOffset.z, 0.5f, 1e-6f);
    // 0.7071 is the sine of half of 90 degrees, so the load point is turned a quarter about Y. The
    // sign is dropped because a quaternion and its negative mean the same turn.
    EXPECT_NEAR(std::fabs(full->m_droneSpawnRotation.y), std::sin(0.25f * float(M_PI)), 1e-5f);

    const Boss03PrototypeInfo* plain = Info("plainBoss03");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_maxDrones, 1);
    EXPECT_FLOAT_EQ(plain->m_maxHealth, 1.0f);
    EXPECT_FLOAT_EQ(plain->m_maxShootingTime, 1.0f);
    EXPECT_FLOAT_EQ(plain->m_defaultHover, 10.0f);
    EXPECT_FLOAT_EQ(plain->m_hoverForPlacingDrones, 10.0f);
    EXPECT_FLOAT_EQ(plain->m_pathTrackTiltAngle, 0.0f);
    EXPECT_TRUE(plain->m_dronePrototypeIds.empty());
    // Without a load point to read, the drone would start at the cabin's origin with no turn of
    // its own.
    EXPECT_FLOAT_EQ(plain->m_droneSpawnOffset.Length(), 0.0f);
    EXPECT_FLOAT_EQ(plain->m_droneSpawnRotation.w, 1.0f);
}

// A sequence that names itself as the next one loops, and -1 ends it after one play. The drone
// cycle waits for the cabin's actions 2 and 3 to end, so if they looped the boss would stay in
// those states.
TEST_F(Boss03Test, TheModelStepLoopsTheBodyAndStopsTheCabinAfterOnePlay)
{
    const AnimatedModel& body = BodyModel();
    EXPECT_EQ(body.m_sequences[1].nextSequence, 1);
    EXPECT_EQ(body.m_sequences[4].nextSequence, 4);
    const AnimatedModel& cabin = CabinModel();
    EXPECT_EQ(cabin.m_sequences[2].nextSequence, -1);
    EXPECT_EQ(cabin.m_sequences[3].nextSequence, -1);
}

TEST_F(Boss03Test, ALoadPointMissingFromTheCabinsModelIsLoggedAndKeepsTheDefaults)
{
    test::KernelLog log;
    // The first prototype has a cabin whose model lacks the load point and gives no speed; the
    // second gives a speed and serves as the counterexample for the warning. The log is opened
    // before loading so that it catches the lines.
    LoadPrototypes("<Prototypes>\n"
                   "<Prototype Class=\"Boss03\" Name=\"blindBoss03\">\n"
                   "<MainPartDescription id=\"MAIN\"><PartDescription id=\"CAB04\" lpName=\"LP_CAB\" />"
                   "</MainPartDescription>\n"
                   "<Parts><Part id=\"MAIN\" Prototype=\"boss03Body\" />"
                   "<Part id=\"CAB04\" Prototype=\"boss03BlindCabin\" /></Parts>\n"
                   "</Prototype>\n"
                   "<Prototype Class=\"Boss03\" Name=\"fastBoss03\" MaxLinearVelocity=\"5\" />\n"
                   "</Prototypes>\n");
    EXPECT_TRUE(log.Contains("Error: LoadPoint not found! Model = 'boss03wing', lp = LP_LOAD01"));
    EXPECT_TRUE(log.Contains("Boss03 prototype 'blindBoss03' has no positive MaxLinearVelocity"));
    EXPECT_FALSE(log.Contains("'fastBoss03' has no positive MaxLinearVelocity"));
    // The errors don't stop the prototype from being made. It stays usable with an offset of zero
    // and no turn.
    const Boss03PrototypeInfo* blind = Info("blindBoss03");
    ASSERT_NE(blind, nullptr);
    EXPECT_FLOAT_EQ(blind->m_droneSpawnOffset.Length(), 0.0f);
    EXPECT_FLOAT_EQ(blind->m_droneSpawnRotation.w, 1.0f);
}

TEST_F(Boss03Test, ABossIsMadeWithItsPartsAndItsDroneTeamAndItsLockedHealth)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    for (const char* name : {"MAIN", "CAB04", "WING01", "WING02"})
        EXPECT_NE(BossPart(boss, name), nullptr) << name;
    Team* team = boss->GetDroneTeam();
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->GetParentId(), boss->GetId());
    EXPECT_EQ(team->GetVehicleCount(), 0);
    EXPECT_FLOAT_EQ(boss->GetHealth().Value.value, 200.0f);
    EXPECT_FLOAT_EQ(boss->GetHealth().Min.value, 0.0f);
    EXPECT_FLOAT_EQ(boss->GetHealth().Max.value, 200.0f);
    // The cabin's 40 and the two wings' 30 each; the body adds nothing to the sum.
    EXPECT_FLOAT_EQ(boss->GetMaxPartsDurability(), 40.0f + 30.0f + 30.0f);
    EXPECT_FLOAT_EQ(boss->GetPartsDurability(), 100.0f);
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_PLACING_DRONES);
    // In the first phase the cabin alone can be hurt. The wings have their turn once it is gone.
    EXPECT_TRUE(BossPart(boss, "CAB04")->IsDamageable());
    EXPECT_FALSE(BossPart(boss, "WING01")->IsDamageable());
    EXPECT_FALSE(BossPart(boss, "MAIN")->IsDamageable());
    // A second team is refused; the first stays the drones'.
    const int other = level->world.container->CreateNewObject(PrototypeId("settlementTeam"), CStr(), -1, -1);
    Obj* second = level->world.container->GetEntityByObjId(other);
    ASSERT_NE(second, nullptr);
    // Adding a second team raises the assertion and leaves the boss's pointer as it was.
    boss->AddChild(second);
    EXPECT_TRUE(asserts.Saw("!m_droneTeam"));
    EXPECT_EQ(boss->GetDroneTeam(), team);
    EXPECT_TRUE(boss->CanHaveChild(Team::GetStaticClass()));
    EXPECT_FALSE(boss->CanHaveChild(DummyObject::GetStaticClass()));
    EXPECT_STREQ(Boss03::GetLiveStatusName(1), "LIVE_FIGHTING_WITH_WINGS");
    EXPECT_STREQ(Boss03::GetDroneSpawningStatusName(6), "DRONE_SHOOTING");
    // A number past the last state gives an empty text and not a null pointer, so the name can be
    // printed without a check.
    EXPECT_STREQ(Boss03::GetDroneSpawningStatusName(7), "");
}

// The drone team comes from a prototype that removes a team with its last
// vehicle. Run by the container's own frame, the boss's team outlives an
// empty start and the loss of its last drone, and the next drone joins it.
TEST_F(Boss03Test, TheDroneTeamOutlivesItsLastDroneInTheContainersFrame)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    PlayerVehicle(CVector(64, 0, 120));
    Team* team = boss->GetDroneTeam();
    ASSERT_NE(team, nullptr);
    // The id is kept apart from the pointer, so that the container can be asked whether the team
    // still exists without reading the team itself.
    const int teamId = team->GetId();
    // Each round sets the frame time, updates the whole container and then delivers what the
    // update left to be done, such as removals.
    const auto containerFrames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            AIFrameTime::Set(0.02f, 0);
            level->world.container->Update(0.02f, 0, false);
            Deliver();
        }
    };
    containerFrames(5);
    ASSERT_EQ(level->world.container->GetEntityByObjId(teamId), team) << "an empty team at the start stays";
    boss->SpawnDrone();
    ASSERT_EQ(Drones().size(), 1u);
    Drones().front()->Remove();
    containerFrames(5);
    EXPECT_TRUE(Drones().empty());
    // Five frames after the drone's removal the same id must still lead to the same object, not to
    // a new team made in its place.
    EXPECT_EQ(level->world.container->GetEntityByObjId(teamId), team);
    EXPECT_FALSE(team->IsRemoved());
    EXPECT_EQ(boss->GetDroneTeam(), team);
    EXPECT_EQ(team->GetParentId(), boss->GetId());
    // The surviving team must also be able to take a drone again, which a team already marked as
    // removed could not be relied on to do.
    boss->SpawnDrone();
    ASSERT_EQ(Drones().size(), 1u);
    EXPECT_EQ(team->GetVehicleCount(), 1);
    EXPECT_FALSE(asserts.Saw("m_droneTeam"));
}

// A boss a level places is read from its element, not created: with no
// team saved beside it, it makes its drone team as it is read, and the
// container's frame finds the team at the first decision and fills it.
TEST_F(Boss03Test, ABossReadFromALevelWithoutATeamMakesItsOwnAndPlacesADrone)
{
    Obj* object = test::LoadObjectFromText("<Object Prototype=\"levelBoss03\" Belong=\"2\" Pos=\"64 20 64\" />");
    Boss03* boss = dynamic_cast<Boss03*>(object);
    ASSERT_NE(boss, nullptr);
    // A boss read from text goes through both steps, in this order, before its first frame.
    boss->RunPostLoadStep1();
    boss->RunPostLoadStep2();
    AnimateParts(boss);
    PlayerVehicle(CVector(64, 0, 120));
    Team* team = boss->GetDroneTeam();
    ASSERT_NE(team, nullptr) << "the boss holds a team before its first frame";
    EXPECT_EQ(team->GetParentId(), boss->GetId());
    EXPECT_FALSE(team->IsRemoved());
    // At most 400 frames, or eight seconds, and the loop stops with the first drone. If none
    // comes, the count below fails.
    for (int i = 0; i < 400 && Drones().empty(); ++i)
    {
        AIFrameTime::Set(0.02f, 0);
        Refresh();
        level->world.container->Update(0.02f, 0, false);
        // The part animations are moved on by hand along with the container's frame. The boss
        // waits for its cabin to finish opening, so without these ticks no drone would be placed.
        for (auto& animation : animations)
            animation->Tick();
        Deliver();
    }
    EXPECT_FALSE(asserts.Saw("m_droneTeam"));
    ASSERT_EQ(Drones().size(), 1u);
    EXPECT_EQ(team->GetVehicleCount(), 1);
    EXPECT_EQ(boss->GetDroneTeam(), team);
}

TEST_F(Boss03Test, TheHealthChangesOnlyAsASmallHelicopter)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    Modifier hit;
    AIParam amount;
    amount.SetFloat(50.0f);
    hit.Set(CStr("hp"), MO_SUB, amount);
    // The answer is true although the value stays at 200, so a true answer doesn't prove that the
    // health has changed.
    EXPECT_TRUE(boss->ApplyModifier(hit));
    EXPECT_FLOAT_EQ(boss->GetHealth().Value.value, 200.0f);
    // Entering this state is what releases the health: the same modifier now takes 200 down to
    // 150.
    boss->SetLiveState(Boss03::LIVE_SMALL_HELICOPTER);
    EXPECT_TRUE(boss->ApplyModifier(hit));
    EXPECT_FLOAT_EQ(boss->GetHealth().Value.value, 150.0f);
    // At its minimum the small helicopter dies at its next update.
    amount.SetFloat(1000.0f);
    hit.Set(CStr("hp"), MO_SUB, amount);
    boss->ApplyModifier(hit);
    // The id is taken beforehand because the boss is gone after the frame, and its pointer must
    // not be used then.
    const int id = boss->GetId();
    Frame(boss);
    EXPECT_EQ(level->world.container->GetEntityByObjId(id), nullptr);
}

// A hit of 25 on a wing with 30 would show clearly if it counted. While the wing is undamageable
// neither it nor the boss loses anything, but the source of the hit is still noted.
TEST_F(Boss03Test, DamageToAWingWhilePlacingDronesOnlyNamesTheSource)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    Hit(boss, "WING01", 25.0f, 77);
    Frame(boss);
    EXPECT_EQ(boss->GetLastDamageSource(), 77);
    EXPECT_FLOAT_EQ(BossPart(boss, "WING01")->GetDurability().Value.value, 30.0f);
    EXPECT_FLOAT_EQ(boss->GetHealth().Value.value, 200.0f);
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_PLACING_DRONES);
}

TEST_F(Boss03Test, UnnamedAndUnknownPartsAreLoggedAndChangeNothing)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    struct Case
    {
        const char* part;
        const char* line;
    } cases[] = {
        {"", "Error: vehicle part with empty name damaged"},
        {"TAIL", "Error: unknown vehicle part damaged: 'TAIL'"},
    };
    for (const Case& c : cases)
    {
        // A new log for each case, so a line written by the case before can't satisfy this one.
        test::KernelLog log;
        Hit(boss, c.part, 10.0f, 5);
        EXPECT_TRUE(log.Contains(c.line)) << c.part;
        // The source is recorded even when the part's name leads nowhere.
        EXPECT_EQ(boss->GetLastDamageSource(), 5);
        EXPECT_FLOAT_EQ(boss->GetPartsDurability(), 100.0f);
    }
}

TEST_F(Boss03Test, ACabinBrokenOffTurnsTheBossToTheWingFlightFromWhereItIs)
{
    Boss03* boss = Boss("boss03", CVector(64, 20, 64));
    ASSERT_NE(boss, nullptr);
    // Set while the cabin is still on, because entering the wing phase starts the flight by this
    // name.
    boss->SetPathNameForFlyingWithWings(CStr("wingLap"));
    Hit(boss, "CAB04", 15.0f);
    EXPECT_FLOAT_EQ(BossPart(boss, "CAB04")->GetDurability().Value.value, 25.0f);
    // 25 are left after the first hit, so 30 takes the cabin to its minimum and it breaks off
    // within the hit itself. The change of phase waits for the boss's next update.
    Hit(boss, "CAB04", 30.0f);
    EXPECT_EQ(boss->GetPart(CStr("CAB04")), nullptr) << "broken off at its minimum";
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_PLACING_DRONES);
    // Taken between the hit and the frame: this is the point from which the lap has to begin.
    const CVector at = boss->GetPosition();
    Frame(boss);
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_FIGHTING_WITH_WINGS);
    // Entering the phase opens the wings to damage, since losing both of them is what ends it.
    EXPECT_TRUE(BossPart(boss, "WING01")->IsDamageable());
    EXPECT_TRUE(BossPart(boss, "WING02")->IsDamageable());
    EXPECT_FALSE(BossPart(boss, "MAIN")->IsAnimationStopped());
    const CinematicFlyPath* path = boss->GetCurrentFlyPath();
    ASSERT_NE(path, nullptr);
    CVector start = boss->GetPosition();
    Quaternion turn;
    // The path is asked for its pose at time 0, which must be the boss's own place and not the
    // first point of the stored path.
    path->Evaluate(0.0f, start, turn);
    EXPECT_NEAR((start - at).Length(), 0.0f, 1e-3f) << "the lap starts at the boss";
    // The lap: from the boss to (44, 30, 44), then three sides of 40 at 10 m/s.
    const float length = (CVector(44, 30, 44) - at).Length() + 120.0f;
    // From (64, 20, 64) the way to the first point is 30, so the length is 150 and the time 15
    // seconds. The margin of 5 percent, 0.75 seconds, allows for a flown curve that differs from
    // straight sides.
    EXPECT_NEAR(path->GetTotalTime(), length / 10.0f, 0.05f * length / 10.0f);
    EXPECT_GE(wingHost.copies, 1);
    // The wings now take damage.
    Hit(boss, "WING01", 10.0f);
    EXPECT_FLOAT_EQ(BossPart(boss, "WING01")->GetDurability().Value.value, 20.0f);
}

TEST_F(Boss03Test, BothWingsGoneKillTheBossButTheTeamAndItsDronesStay)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNameForFlyingWithWings(CStr("wingLap"));
    PlayerVehicle(CVector(64, 0, 120));
    boss->SpawnDrone();
    ASSERT_EQ(Drones().size(), 1u);
    Team* team = boss->GetDroneTeam();
    const int teamId = team->GetId();
    Hit(boss, "CAB04", 100.0f);
    Frame(boss);
    ASSERT_EQ(boss->GetLiveStatus(), Boss03::LIVE_FIGHTING_WITH_WINGS);
    // More than the wing's 30, so it breaks off. One wing left is not yet the end of the phase.
    Hit(boss, "WING01", 100.0f);
    Frame(boss);
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_FIGHTING_WITH_WINGS) << "one wing still flies it";
    std::vector<int> partIds;
    // The ids are gathered while the parts are still listed, because dying empties the list.
    for (const auto& entry : boss->GetParts())
        partIds.push_back(entry.second->GetId());
    Hit(boss, "WING02", 100.0f);
    const int bossId = boss->GetId();
    AIFrameTime::Set(0.02f, 0);
    // The update is called directly and not through Frame, which also delivers removals. In
    // between, the boss can still be read: dead, marked as removed and without parts, but not yet
    // gone from the container.
    boss->Update(0.02f, 0);
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_DEAD);
    EXPECT_EQ(boss->GetSkin(), 8);
    EXPECT_TRUE(boss->IsRemoved());
    EXPECT_TRUE(boss->GetParts().empty());
    Deliver();
    EXPECT_EQ(level->world.container->GetEntityByObjId(bossId), nullptr);
    // The parts must have left the container together with the boss, not just its list.
    for (int id : partIds)
        EXPECT_EQ(level->world.container->GetEntityByObjId(id), nullptr);
    // The team was the boss's child but is not taken along, and its drone stays in the world.
    Obj* kept = level->world.container->GetEntityByObjId(teamId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Drones().size(), 1u);
}

// A team that goes with its last vehicle leaves the boss once, in the
// container's own frame: the boss lets it go without asking it back.
TEST_F(Boss03Test, ADroneTeamThatGoesWithItsLastDroneLeavesTheBossInTheContainersFrame)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    PlayerVehicle(CVector(64, 0, 120));
    boss->SpawnDrone();
    ASSERT_EQ(Drones().size(), 1u);
    Team* team = boss->GetDroneTeam();
    // Turns on what the boss's team normally goes without: an empty team now removes itself.
    team->SetRemoveWhenChildrenDead(true);
    const int teamId = team->GetId();
    const int bossId = boss->GetId();
    Drones()[0]->Remove();
    // Several frames, so that the drone's removal and then the team's can both run their course.
    for (int frame = 0; frame < 3; ++frame)
    {
        AIFrameTime::Set(0.02f, 0);
        level->world.container->Update(0.02f, 0, false);
        Deliver();
    }
    EXPECT_EQ(level->world.container->GetEntityByObjId(teamId), nullptr);
    ASSERT_EQ(level->world.container->GetEntityByObjId(bossId), boss);
    // The boss must drop its pointer as well as the entry among its children; a pointer left
    // behind would lead to a deleted team.
    EXPECT_EQ(boss->GetDroneTeam(), nullptr);
    EXPECT_EQ(boss->GetChildren().count(teamId), 0u);
    // The boss must not raise an assertion over the missing team, and the container's own records
    // have to agree afterwards.
    EXPECT_TRUE(asserts.expressions().empty());
    EXPECT_TRUE(level->world.container->Validate());
}

TEST_F(Boss03Test, AFrameOfNoTimeChangesNothing)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    PlayerVehicle(CVector(64, 0, 120));
    const CVector at = boss->GetPosition();
    const Quaternion turn = boss->GetRotation();
    // Five frames with a step of zero. The cycle must not even take its first decision, although a
    // player is there and the boss is ready.
    for (int i = 0; i < 5; ++i)
        Frame(boss, 0.0f);
    EXPECT_EQ(boss->GetDroneSpawningStatus(), Boss03::DRONE_DECIDING);
    EXPECT_EQ(boss->GetMoveState(), 0);
    EXPECT_NEAR((boss->GetPosition() - at).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(boss->GetRotation().w, turn.w, 1e-6f);
    // Without its cabin it waits for a frame with time to change phase.
    Hit(boss, "CAB04", 100.0f);
    // The cabin is already off, which would be reason enough to change phase, but a frame without
    // time doesn't act on it.
    Frame(boss, 0.0f);
    EXPECT_EQ(boss->GetLiveStatus(), Boss03::LIVE_PLACING_DRONES);
    EXPECT_TRUE(Drones().empty());
}

// Sets frames without time beside a frame with time in the same situation, so that the missing
// shots can't be put down to aim or range.
TEST_F(Boss03Test, AFrameOfNoTimeFiresNothingWhereAFrameWithTimeFires)
{
    Boss03* boss = Boss("gunBoss03", CVector(64, 20, 64));
    ASSERT_NE(boss, nullptr);
    Boss03TestGun* gun = BossGun(boss);
    ASSERT_NE(gun, nullptr);
    // The player's vehicle straight ahead at the barrel's height, well
    // within the gun's range.
    const CVector muzzle = gun->GetFirePosition();
    PlayerVehicle(CVector(muzzle.x, muzzle.y, muzzle.z + 40));
    ASSERT_EQ(boss->GetLiveStatus(), Boss03::LIVE_PLACING_DRONES);
    for (int i = 0; i < 5; ++i)
        Frame(boss, 0.0f);
    EXPECT_EQ(gun->shots, 0);
    EXPECT_FALSE(gun->IsFiring());
    Frame(boss, 0.02f);
    // The count goes from 0 to 1 with nothing changed but the length of the frame.
    EXPECT_EQ(gun->shots, 1) << "the same state fires once time runs";
    EXPECT_TRUE(gun->IsFiring());
    // The trigger stays pulled, but no time passes for the next shot.
    gun->Update(1.5f, 0);
    for (int i = 0; i < 3; ++i)
        Frame(boss, 0.0f);
    EXPECT_EQ(gun->shots, 1);
    // The gun has already been given 1.5 seconds of its own, so one short frame is enough for the
    // second shot.
    Frame(boss, 0.02f);
    EXPECT_EQ(gun->shots, 2);
}

TEST_F(Boss03Test, ADeadBossThrowsEveryPartOffWithTheForceOfDeath)
{
    // Gives the splinters the test's own class under the name used for them, so that they can be
    // found and their speeds read. It has to be loaded before the first part breaks off.
    LoadPrototypes("<Prototypes><Prototype Class=\"Boss03TestSplinter\" Name=\"vehicleSplinter\" /></Prototypes>\n");
    const CVector at(64, 20, 64);
    // The speeds of the splinters made by the step, smallest first.
    const auto speedsOf = [this](const std::function<void()>& step) {
        // The ids of the splinters already there are noted first, so the second boss's step
        // doesn't count those left by the first.
        std::vector<int> before;
        for (Boss03TestSplinter* splinter : LiveObjects<Boss03TestSplinter>())
            before.push_back(splinter->GetId());
        step();
        std::vector<float> speeds;
        for (Boss03TestSplinter* splinter : LiveObjects<Boss03TestSplinter>())
            if (std::find(before.begin(), before.end(), splinter->GetId()) == before.end())
                speeds.push_back(splinter->GetLinearVelocity().Length());
        // Sorted because the two ways may make their splinters in different orders, and the speeds
        // are compared by index.
        std::sort(speeds.begin(), speeds.end());
        return speeds;
    };
    // Two bosses alike, the same draws of the engine generator: the one
    // dies, the other's parts are thrown off one by one with 15.
    Boss03* dying = Boss("boss03", at);
    ASSERT_NE(dying, nullptr);
    const std::vector<float> died = speedsOf([&] {
        // Seeded right before the step, after the boss has been made, so that draws during its
        // making can't shift the ones compared.
        EngineSrand(4242);
        dying->SetLiveState(Boss03::LIVE_DEAD);
    });
    // Entering the dead state throws the parts off at once; no update is needed for it.
    EXPECT_TRUE(dying->GetParts().empty());
    EXPECT_TRUE(dying->IsRemoved());
    Deliver();
    Boss03* thrown = Boss("boss03", at);
    ASSERT_NE(thrown, nullptr);
    const std::vector<float> expected = speedsOf([&] {
        // The parts are copied into a list first, because breaking one off changes the map that
        // the loop would be walking through.
        std::vector<VehiclePart*> parts;
        for (const auto& entry : thrown->GetParts())
            if (entry.second)
                parts.push_back(entry.second);
        EngineSrand(4242);
        for (VehiclePart* part : parts)
            thrown->BreakOffPart(part, 15.0f);
    });
    ASSERT_EQ(expected.size(), 4u) << "one splinter for each part";
    // Stops here when the counts differ, since the loop below reads both lists with one index.
    ASSERT_EQ(died.size(), expected.size());
    for (size_t i = 0; i < died.size(); ++i)
    {
        // The margin is a thousandth of the speed, so it is as strict for a slow splinter as for a
        // fast one.
        EXPECT_NEAR(died[i], expected[i], 1e-3f * expected[i]) << i;
        // Thrown with 15: between half and one and a half times that.
        EXPECT_GE(died[i], 7.5f - 1e-3f) << i;
        EXPECT_LE(died[i], 22.5f + 1e-3f) << i;
    }
}

TEST_F(Boss03Test, PlacesAreHungOverTheGroundAndSavedWithThePathName)
{
    Boss03* boss = Boss("boss03");
    ASSERT_NE(boss, nullptr);
    // The heights 999 and -5 are far off on purpose, and one point has no position at all. The
    // first two share X and Z, so they must end at the same height.
    ref_ptr<XmlNode> element = Parsed(
        "<Object Prototype=\"boss03\" PathNameForFlyingWithWings=\"wingLap\">"
        "<DronePlaces><Point Pos=\"10 999 20\" /><Point /></DronePlaces>"
        "<ShootPlaces><Point Pos=\"10 -5 20\" /></ShootPlaces></Object>");
    ASSERT_TRUE(boss->LoadFromXML(xml.get(), element.get()));
    EXPECT_EQ(boss->GetPathNameForFlyingWithWings(), CStr("wingLap"));
    // The point without a position is kept as an entry and not skipped.
    ASSERT_EQ(boss->GetDronePlaces().size(), 2u);
    const CVector place = boss->GetDronePlaces()[0];
    EXPECT_FLOAT_EQ(place.x, 10.0f);
    // Both given heights end at 13: the height follows from the ground at X and Z, not from the
    // number in the element.
    EXPECT_NEAR(place.y, 13.0f, 1e-3f);
    EXPECT_FLOAT_EQ(place.z, 20.0f);
    EXPECT_FLOAT_EQ(boss->GetDronePlaces()[1].x, 0.0f) << "a point without Pos is the origin";
    ASSERT_EQ(boss->GetShootPlaces().size(), 1u);
    EXPECT_NEAR(boss->GetShootPlaces()[0].y, 13.0f, 1e-3f);
    const std::string text = test::SavedObjectText(boss);
    EXPECT_NE(text.find("PathNameForFlyingWithWings=\"wingLap\""), std::string::npos) << text;
    // What is saved is the hung height, not the 999 that was read. Loading works the height out
    // anew, so saving and loading again gives the same place.
    EXPECT_NE(text.find("Pos=\"10.000 13.000 20.000\""), std::string::npos) << text;
    // The point without a position is hung like the others, ten over the origin, and written out
    // in full.
    EXPECT_NE(text.find("Pos=\"0.000 10.000 0.000\""), std::string::npos) << text;
    EXPECT_NE(text.find("<ShootPlaces>"), std::string::npos) << text;
}

TEST_F(Boss03Test, TheFlightPathAndItsTimeRoundTripInTheRuntimeKeys)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNameForFlyingWithWings(CStr("wingLap"));
    boss->StartFlyingWithWings();
    // Ten steps of 0.1 bring the lap to one second, which is the 1.000 expected in the element.
    for (int i = 0; i < 10; ++i)
        boss->FlyAlongPath(0.1f);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(boss->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ(element->GetAttribute("CurrentFlyTime"), "1.000");
    // The copy stands elsewhere, so a path begun anew at its own place would differ from the saved
    // one at time 0.
    Boss03* copy = Boss("boss03", CVector(10, 20, 10));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCurrentFlyPath(), nullptr);
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(copy->GetCurrentFlyTime(), 1.0f);
    ASSERT_NE(copy->GetCurrentFlyPath(), nullptr);
    // The numbers are saved as text with few decimals, so the path read back is compared within a
    // margin and not exactly.
    EXPECT_NEAR(copy->GetCurrentFlyPath()->GetTotalTime(), boss->GetCurrentFlyPath()->GetTotalTime(), 1e-2f);
    // The start and two later moments are compared, since two paths of equal length in time could
    // still run differently.
    for (float t : {0.0f, 2.5f, 7.0f})
    {
        CVector a(0, 0, 0), b(0, 0, 0);
        Quaternion qa, qb;
        boss->GetCurrentFlyPath()->Evaluate(t, a, qa);
        copy->GetCurrentFlyPath()->Evaluate(t, b, qb);
        EXPECT_NEAR((a - b).Length(), 0.0f, 0.01f) << t;
    }
    // Without the child no path is kept.
    Boss03* bare = Boss("boss03");
    ref_ptr<XmlNode> empty = Parsed("<Runtime CurrentFlyTime=\"2.5\" />", "Runtime");
    ASSERT_TRUE(bare->LoadRuntimeFromXML(xml.get(), empty.get()));
    // The time is read on its own even when there is no path to go with it, so a time above zero
    // doesn't prove that a path exists.
    EXPECT_EQ(bare->GetCurrentFlyPath(), nullptr);
    EXPECT_FLOAT_EQ(bare->GetCurrentFlyTime(), 2.5f);
}

TEST_F(Boss03Test, ABossSavedInTheWingPhaseComesBackPlacingAndSwitchesAtItsFirstUpdate)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SetPathNameForFlyingWithWings(CStr("wingLap"));
    Hit(boss, "CAB04", 100.0f);
    Frame(boss);
    ASSERT_EQ(boss->GetLiveStatus(), Boss03::LIVE_FIGHTING_WITH_WINGS);
    // The runtime mode is on just for the saving, so that the text carries the state of the
    // running game, such as the lost cabin and the path. It is set back before anything is loaded.
    level->world.container->SetRuntimeMode(1);
    const std::string text = test::SavedObjectText(boss);
    level->world.container->SetRuntimeMode(0);
    // The original is taken out of the container first, so the loaded boss doesn't share it with
    // the one it was saved from.
    boss->Remove();
    Deliver();
    Boss03* loaded = dynamic_cast<Boss03*>(test::LoadObjectFromText(text));
    ASSERT_NE(loaded, nullptr) << text;
    loaded->PostLoadStep1();
    loaded->PostLoadStep2();
    // The phase itself doesn't come back from the text. The missing cabin does, and it is what
    // makes the first update switch to the wings again.
    EXPECT_EQ(loaded->GetLiveStatus(), Boss03::LIVE_PLACING_DRONES);
    EXPECT_EQ(loaded->GetPart(CStr("CAB04")), nullptr);
    EXPECT_NE(loaded->GetDroneTeam(), nullptr);
    EXPECT_TRUE(asserts.expressions().empty()) << "the saved team is the only one";
    EXPECT_NE(loaded->GetCurrentFlyPath(), nullptr);
    Frame(loaded);
    EXPECT_EQ(loaded->GetLiveStatus(), Boss03::LIVE_FIGHTING_WITH_WINGS);
    // Entering the phase starts the lap afresh, so the path that was read serves only until this
    // first frame.
    EXPECT_NEAR(loaded->GetCurrentFlyTime(), 0.0f, 1e-6f) << "the path restarted";
    EXPECT_TRUE(BossPart(loaded, "WING02")->IsDamageable());
}

TEST_F(Boss03Test, APartsDamageableMarkIsSavedAndRead)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    Boss03Part* wing = BossPart(boss, "WING01");
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    doc->AppendChild(element.get());
    // A wing starts undamageable, so the mark is turned to the value that a mere default could not
    // produce.
    wing->SetDamageable(true);
    ASSERT_TRUE(wing->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ(element->GetAttribute("IsDamageable"), "1");
    Boss03Part* other = BossPart(boss, "WING02");
    // The second wing must start with the opposite value, or reading the element would prove
    // nothing.
    ASSERT_FALSE(other->IsDamageable());
    ASSERT_TRUE(other->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(other->IsDamageable());
    // Covers the cabin too, which is damageable from the start, and not just the wing changed
    // above.
    boss->MakePartsUndamageable();
    for (const char* name : {"MAIN", "CAB04", "WING01", "WING02"})
        EXPECT_FALSE(BossPart(boss, name)->IsDamageable()) << name;
}

TEST_F(Boss03Test, BodiesOfOneBelongMakeNoContactAndOthersMeetAsVehicleParts)
{
    Boss03* boss = Boss();
    ASSERT_NE(boss, nullptr);
    boss->SpawnDrone();
    ASSERT_EQ(Drones().size(), 1u);
    Boss03TestDrone* drone = Drones()[0];
    EXPECT_EQ(drone->GetBelong(), kBossBelong);
    dContact contact = dContact();
    // Room for a single contact, which is enough to tell no contact from the ordinary result.
    int count = 1;
    Boss03Part* cabin = BossPart(boss, "CAB04");
    // The drone takes the boss's belong when it is made, so the handler answers 0 contacts for it
    // and the drone can leave the cabin without being pushed away.
    EXPECT_EQ(CollideBoss03Part(cabin, drone, &contact, count, false), 0);
    drone->SetBelong(kEnemyBelong);
    // With another belong the same pair must give just what the handler for ordinary vehicle parts
    // gives, whatever that number is.
    EXPECT_EQ(CollideBoss03Part(cabin, drone, &contact, count, false),
              CollideVehicleParts(cabin, drone, &contact, count, false));
    // The game binds the handler to the pair's row.
    Boss03Part::BindCollisionHandler();
    // The handler takes effect for this pair of kinds through its row in the table, so the binding
    // is checked as well as the function.
    EXPECT_EQ(CollisionHandlerSet::Instance().Get(COLLIDE_BOSS03_PART_WITH_VEHICLE_PART), &CollideBoss03Part);
}

}  // namespace
