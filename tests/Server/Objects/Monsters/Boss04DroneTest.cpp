// The fourth boss's drones: laps of a copied camera path at the
// prototype's speed, their damage, their death, and their saved flight.
#include "Boss04TestSupport.h"

#include "Server/DataFile.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

namespace test {
namespace {

// Exercises a drone that copies a named camera path, flies it from its own position at its
// prototype's speed, and takes damage through its single "MAIN" part. The tests spawn a drone,
// give it a path name and advance it in fixed time steps, then read back its position, lap time,
// durability and the number of copies asked of the host. Expected frame counts follow from lap
// length over speed, so a change to the "line" path or to the prototype's speed moves them too.
// The damage tests rely on hits being queued until the part updates, and the saving tests rebuild
// a flight from its XML.
class Boss04DroneTest : public Boss04Test
{
protected:
    VehiclePart* Gun(Boss04Drone* drone) { return drone->GetPart(CStr("MAIN")); }
    // Frames of dt until the lap starts again (the flown time falls back);
    // -1 when it does not within the limit.
    int FramesToNextLap(Boss04Drone* drone, float dt, int limit = 200)
    {
        // Frames count from 1, and the frame in which the time drops is included: with 0.3 s steps
        // and a 5 s lap the result is 17, not 16. The comparison is strict, so a drone whose time
        // stands still runs to the limit and gives -1.
        for (int frame = 1; frame <= limit; ++frame)
        {
            const float before = drone->GetCurrentFlyTime();
            StepWithParts(drone, dt);
            if (drone->GetCurrentFlyTime() < before)
                return frame;
        }
        return -1;
    }
};

TEST_F(Boss04DroneTest, ALapOfLengthLAtSpeedVTakesLOverVAndTheNextStartsWhereTheDroneIs)
{
    Boss04Drone* drone = Drone(CVector(64, 5, 64));
    ASSERT_NE(drone, nullptr);
    drone->SetFlyPath(CStr("line"));
    // The copy is made as soon as the path is set, so length and time can be read before the first
    // step.
    ASSERT_NE(drone->GetCurrentFlyPath(), nullptr);
    // (64, 5, 64) to (64, 5, 84) in two even steps on a straight line.
    EXPECT_NEAR(20.0f, drone->GetFullLength(), 0.01f);
    EXPECT_NEAR(5.0f, drone->GetFullTime(), 0.005f) << "20 units at 4 a second";
    // 0.3 s frames: 16 of them fly 4.8 s, the 17th passes 5.
    EXPECT_EQ(17, FramesToNextLap(drone, 0.3f));
    // Taken in the frame that wraps the time, this is both the last point of the old lap and the
    // start of the new one. The checks below measure the second lap from it rather than from an
    // ideal end point.
    const CVector lapEnd = drone->GetPosition();
    EXPECT_NEAR(84.0f, lapEnd.z, 0.5f) << "the end of the line, as at 4.8 s";
    EXPECT_NEAR(5.0f, lapEnd.y, 1e-3f);
    // The new lap starts from there: the line again, 20 units on.
    StepWithParts(drone, 0.3f);
    EXPECT_TRUE(Near(lapEnd, drone->GetPosition(), 0.05f));
    // With the lap ending near z = 84 the sum is 84 - 74 + 10 = 20: the drone flies back to the
    // line's first point before flying the line itself.
    EXPECT_NEAR(lapEnd.z - 74.0f + 10.0f, drone->GetFullLength(), 0.2f) << "from there back to 74, then to 84";
    EXPECT_EQ(2, host.Asked("line")) << "one copy per lap";
}

TEST_F(Boss04DroneTest, AnUnknownPathIsAskedForOnceAndTheDroneHoldsItsPlace)
{
    Boss04Drone* drone = Drone(CVector(60, 7, 61));
    ASSERT_NE(drone, nullptr);
    test::KernelLog log;
    drone->SetFlyPath(CStr("nowhere"));
    for (int frame = 0; frame < 30; ++frame)
        StepWithParts(drone, 0.1f);
    // Thirty steps must not repeat the failed request. The single log line checked below guards
    // the same rule, since a retry in each update would flood the log.
    EXPECT_EQ(1, host.Asked("nowhere"));
    EXPECT_TRUE(Near(CVector(60, 7, 61), drone->GetPosition()));
    EXPECT_FLOAT_EQ(0.0f, drone->GetFullTime());
    int lines = 0;
    for (const std::string& line : log.Since())
        lines += line.find("unknown fly path 'nowhere'") != std::string::npos;
    EXPECT_EQ(1, lines);
    // A known name is asked for again.
    drone->SetFlyPath(CStr("loop"));
    // A failed name must not block later ones: setting a different name clears the failure and
    // asks the host at once, without a step in between.
    EXPECT_EQ(1, host.Asked("loop"));
    EXPECT_GT(drone->GetFullTime(), 0.0f);
}

TEST_F(Boss04DroneTest, AZeroSpeedPrototypeWarnsAndItsDronesHold)
{
    test::KernelLog log;
    // The prototype leaves out MaxLinearVelocity, and the log is opened first because the warning
    // comes while prototypes load, before there is any drone.
    LoadPrototypes("<Prototypes>\n<Prototype Class=\"Boss04Drone\" Name=\"stillDrone\">\n"
                   "<MainPartDescription id=\"MAIN\" /><Parts><Part id=\"MAIN\" Prototype=\"boss04DroneGun\" /></Parts>\n"
                   "</Prototype>\n</Prototypes>\n");
    EXPECT_TRUE(log.Contains("'stillDrone' has no positive MaxLinearVelocity"));
    Boss04Drone* drone = Drone(CVector(64, 5, 64), "stillDrone");
    ASSERT_NE(drone, nullptr);
    drone->SetFlyPath(CStr("line"));
    // Length over a speed of zero has no finite value, so the lap time is expected to be 0 and the
    // drone has to treat that as holding still.
    EXPECT_FLOAT_EQ(0.0f, drone->GetFullTime());
    for (int frame = 0; frame < 10; ++frame)
        StepWithParts(drone, 0.1f);
    EXPECT_TRUE(Near(CVector(64, 5, 64), drone->GetPosition()));
    EXPECT_EQ(1, host.Asked("line")) << "a lap of no time is not begun again every frame";
}

TEST_F(Boss04DroneTest, DamageIsADurabilityModifierAndReachesTheGroupsOnlyWhileThePhysicsMovesTheDrone)
{
    Boss04Drone* drone = Drone();
    ASSERT_NE(drone, nullptr);
    drone->SetFlyPath(CStr("line"));
    VehiclePart* gun = Gun(drone);
    ASSERT_NE(gun, nullptr);
    ASSERT_NEAR(50.0f, gun->GetGroupHealth(0), 1e-4);
    // Each row is one hit of 10 on the same gun, so the rows build on each other and their order
    // matters. Durability falls in every row, 50 to 40, 30, 20 and 10, while group health falls
    // only in the first and last, 50 to 40 and then 30. The water row shows that water damage
    // spares the groups even when physics moves the drone.
    struct Case
    {
        const char* what;
        bool physics;
        int type;
        float groupHealth;  // after a hit of 10
    } cases[] = {
        {"moved by physics", true, DAMAGE_BLAST, 40.0f},
        {"water", true, DAMAGE_WATER, 40.0f},
        {"not moved by physics", false, DAMAGE_PIERCING, 40.0f},
        {"moved again", true, DAMAGE_ENERGY, 30.0f},
    };
    float durability = 50.0f;
    for (const Case& c : cases)
    {
        drone->SetUpdatingByODE(c.physics);
        DamageInfo hit = ShotAtGroup(gun, 0, 10.0f, c.type);
        hit.m_sourceId = 33;
        drone->Damage(hit);
        // Checked between the hit and the step: an implementation that applied damage inside
        // Damage would fail here, though the totals after the step would agree.
        EXPECT_FLOAT_EQ(durability, gun->GetDurability().Value.value) << c.what << ": queued, not applied";
        StepWithParts(drone);
        durability -= 10.0f;
        EXPECT_FLOAT_EQ(durability, gun->GetDurability().Value.value) << c.what;
        EXPECT_NEAR(c.groupHealth, gun->GetGroupHealth(0), 1e-4) << c.what;
        EXPECT_EQ(33, drone->GetLastDamageSource()) << c.what;
    }
    test::KernelLog log;
    DamageInfo misnamed = ShotAtGroup(gun, 0, 10.0f);
    // Neither a name that matches no part nor an empty one may fall back to the main part.
    // Durability stays at the 10 left by the four rows, and each case has its own error line.
    misnamed.m_partName = "WING";
    drone->Damage(misnamed);
    misnamed.m_partName = "";
    drone->Damage(misnamed);
    StepWithParts(drone);
    EXPECT_FLOAT_EQ(durability, gun->GetDurability().Value.value);
    EXPECT_TRUE(log.Contains("Error: unknown vehicle part damaged: 'WING'"));
    EXPECT_TRUE(log.Contains("Error: vehicle part with empty name damaged"));
}

TEST_F(Boss04DroneTest, ItDiesInTheFirstUpdateWithItsGunAtTheMinimum)
{
    Boss04Drone* drone = Drone();
    ASSERT_NE(drone, nullptr);
    drone->SetFlyPath(CStr("line"));
    VehiclePart* gun = Gun(drone);
    ASSERT_NE(gun, nullptr);
    // The ids are kept because both objects are gone after the last Deliver, when their pointers
    // can no longer be used.
    const int droneId = drone->GetId();
    const int gunId = gun->GetId();
    DamageInfo hit;
    hit.m_damage = 49.0f;
    hit.m_partName = "MAIN";
    drone->Damage(hit);
    StepWithParts(drone);
    // 50 - 49 leaves 1, just above the minimum, so the drone must survive this step. The next hit
    // is far larger than what is left and shows durability stopping at 0 instead of going
    // negative.
    ASSERT_FLOAT_EQ(1.0f, gun->GetDurability().Value.value);
    EXPECT_FALSE(drone->IsRemoved());
    hit.m_damage = 1e9f;
    drone->Damage(hit);
    // The part's modifier step first, then the drone's own update.
    AIFrameTime::Set(0.1f, 0);
    // Both updates are called by hand so that the checks can fall between them: the gun reaching 0
    // does not remove the drone, which happens only in the drone's own update.
    gun->Update(0.1f, 0);
    ASSERT_FLOAT_EQ(0.0f, gun->GetDurability().Value.value);
    EXPECT_FALSE(drone->IsRemoved());
    const CVector before = drone->GetPosition();
    drone->Update(0.1f, 0);
    EXPECT_TRUE(drone->IsRemoved());
    EXPECT_EQ(8, drone->GetSkin()) << "the parts' visual state";
    EXPECT_EQ(nullptr, drone->GetPart(CStr("MAIN"))) << "broken off";
    EXPECT_TRUE(Near(before, drone->GetPosition())) << "no flight in the dying update";
    Deliver();
    EXPECT_EQ(nullptr, Objects()->GetEntityByObjId(droneId));
    EXPECT_EQ(nullptr, Objects()->GetEntityByObjId(gunId));
}

TEST_F(Boss04DroneTest, ItFacesThePlayersVehicleAndKeepsItsDirectionWithoutOne)
{
    Boss04Drone* drone = Drone(CVector(64, 5, 64));
    ASSERT_NE(drone, nullptr);
    // An unknown path keeps the drone in place, so the direction to the player depends only on the
    // two positions: from z = 64 to z = 54 gives (0, 0, -1).
    drone->SetFlyPath(CStr("nowhere"));
    drone->SetDirection(CVector(1, 0, 0));
    StepWithParts(drone);
    EXPECT_TRUE(Near(CVector(1, 0, 0), drone->GetDirection(), 1e-3f)) << "no player";
    PlayerVehicle(CVector(64, 5, 54));
    StepWithParts(drone);
    EXPECT_TRUE(Near(CVector(0, 0, -1), drone->GetDirection(), 1e-3f));
    EXPECT_FALSE(drone->CanHaveChild(Boss04Drone::GetStaticClass()));
    EXPECT_FALSE(drone->CanHaveChild(TestSimple::GetStaticClass()));
}

TEST_F(Boss04DroneTest, ALoadedDroneFinishesItsLapAtTheRecomputedTime)
{
    Boss04Drone* drone = Drone(CVector(64, 5, 64));
    ASSERT_NE(drone, nullptr);
    drone->SetFlyPath(CStr("line"));
    for (int frame = 0; frame < 7; ++frame)
        StepWithParts(drone, 0.5f);
    ASSERT_FLOAT_EQ(3.5f, drone->GetCurrentFlyTime());
    // Saved before the next step, because an update places the drone at the time reached so far
    // and only then advances it. The step after saving therefore shows the position for 3.5 s,
    // which the loaded drone must reproduce.
    ref_ptr<XmlNode> node = SavedRuntime(drone);
    // Where the saved drone is next, at 3.5 s.
    StepWithParts(drone, 0.5f);
    const CVector at = drone->GetPosition();
    EXPECT_STREQ("line", node->GetAttribute("FlyPathName"));
    EXPECT_STREQ("3.500", node->GetAttribute("CurrentFlyTime"));
    ref_ptr<XmlNode> path = FirstChildElement(saved.get(), node.get(), "CurrentFlyPath");
    ASSERT_TRUE(path);
    // The saved totals say otherwise; the drone measures them again.
    path->SetAttribute("FullTime", "1.000");
    path->SetAttribute("FullLength", "2.000");

    // Placed well away from the path, so that matching the saved drone's position can only come
    // from the loaded flight and not from where it was created.
    Boss04Drone* loaded = Drone(CVector(0, 9, 0));
    ASSERT_NE(loaded, nullptr);
    // Counted after the second drone exists, so that only requests made by loading are compared.
    const int asked = int(host.asked.size());
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(saved.get(), node.get()));
    EXPECT_EQ(asked, int(host.asked.size())) << "the saved copy is flown, not a new one";
    EXPECT_STREQ("line", loaded->GetFlyPathName().c_str());
    EXPECT_NEAR(20.0f, loaded->GetFullLength(), 0.01f);
    EXPECT_NEAR(5.0f, loaded->GetFullTime(), 0.005f);
    // The first update puts it where the saved path is at 3.5 s.
    StepWithParts(loaded, 0.4f);
    EXPECT_TRUE(Near(at, loaded->GetPosition(), 1e-3f));
    EXPECT_FLOAT_EQ(3.9f, loaded->GetCurrentFlyTime()) << "not at the end of a lap of 1 s";
    // 4.3, 4.7, then 5.1 passes the end.
    EXPECT_EQ(3, FramesToNextLap(loaded, 0.4f));
}

TEST_F(Boss04DroneTest, ASavedFlightWithoutPointsIsDroppedAndTheDroneStartsAnewWhereItIs)
{
    Boss04Drone* drone = Drone(CVector(64, 5, 64));
    ASSERT_NE(drone, nullptr);
    // Two faults at once: a time that is not a number and a path element with no points. Loading
    // still succeeds, keeps the path's name and leaves no current path.
    ref_ptr<XmlNode> node = Parsed("<Runtime FlyPathName=\"line\" CurrentFlyTime=\"nan\">"
                                   "<CurrentFlyPath FullTime=\"3\" /></Runtime>",
                                   "Runtime");
    ASSERT_TRUE(node);
    test::KernelLog log;
    ASSERT_TRUE(drone->LoadRuntimeFromXML(xml.get(), node.get()));
    EXPECT_TRUE(log.Contains("has no path to fly"));
    EXPECT_TRUE(log.Contains("invalid CurrentFlyTime"));
    EXPECT_EQ(nullptr, drone->GetCurrentFlyPath());
    // With the name kept but no path, the next update copies "line" afresh from (64, 5, 64),
    // giving the usual length of 20 and not the saved time of 3.
    StepWithParts(drone, 0.1f);
    ASSERT_NE(nullptr, drone->GetCurrentFlyPath());
    EXPECT_NEAR(20.0f, drone->GetFullLength(), 0.01f);
}

}  // namespace
}  // namespace test
