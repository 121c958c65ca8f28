// A vehicle that drives: the order of its update, the drive's gears and
// motors, the chassis steps, the controls and the steering, the probes and
// the avoidance, the own motion far from the player, and driving on flat
// ground.
#include "VehicleTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Chest.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/VehicleKinematics.h"
#include "Server/Utils.h"
#include "Server/components/RangeEx.h"
#include "core/GeomBox.h"
#include "core/GeomObject.h"
#include "core/Random.h"
#include "landscape/Landscape.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgSoundSourceNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

typedef VehicleUpdateStep Step;

::testing::AssertionResult Same(const CVector& expected, const CVector& actual)
{
    // The length of the difference is compared, so the errors of the three axes together must stay
    // within 1e-4. Near 64, where the vehicles stand, floats lie about 0.0000076 apart, which
    // leaves room for a few roundings.
    if ((expected - actual).Length() <= 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Notes which steps an update goes through, in order. The steps' own effects still show while it
// is set: the fuel and headlight tests read the vehicle's state after an Update recorded here.
class RecordingUpdateHost : public VehicleUpdateHost
{
public:
    // The vehicle is ignored, so the steps of two vehicles updated in one test would run together
    // in the list. Tests clear the list just before the update they look at.
    void RunStep(Vehicle&, VehicleUpdateStep step, float) override { steps.push_back(step); }
    std::vector<VehicleUpdateStep> steps;
};

// The recorder is one static pointer for all vehicles and the event receivers belong to the level,
// so both are set in the constructor and put back in the destructor. Most tests then set an input
// by hand, call one step of the update directly and read the result, with no physics step in
// between.
class VehicleDriveTest : public test::VehicleGroundTest
{
protected:
    VehicleDriveTest()
    {
        // The receivers that were set before come back from the call and are kept, so that the
        // destructor can hand them back.
        m_previousReceivers = level->world.events.SetReceivers(&events);
        Vehicle::SetUpdateHost(&recorder);
    }
    ~VehicleDriveTest() override
    {
        // The body of the destructor runs before the members go, so neither the static host nor
        // the level's events are left pointing at the destroyed recorder and event list.
        Vehicle::SetUpdateHost(nullptr);
        level->world.events.SetReceivers(m_previousReceivers);
        // The player's driver was handed to the level's container, so the global pointer is
        // cleared before the base fixture takes the level down.
        g_Player = nullptr;
        messages.world.dayPhase = 0;
    }
    // A vehicle standing still at (64, 0.8, 64), physics on, facing +z.
    Vehicle* Place(const char* prototype)
    {
        Vehicle* vehicle = MakeVehicle(prototype, CVector(64, 0.8f, 64));
        // The queues run before the place is set again: whatever they do to the new vehicle, the
        // test starts at exactly (64, 0.8, 64). Physics goes on last, at that final place. Two
        // vehicles placed in one test share the spot until the test moves one of them.
        level->world.container->ProcessQueues();
        vehicle->SetPositionImpl(CVector(64, 0.8f, 64));
        vehicle->SetUpdatingByODE(true);
        return vehicle;
    }
    // A truck turned off the upright, so that seating a wheel has a tilt to
    // level out.
    Vehicle* PlaceTiltedTruck()
    {
        Vehicle* truck = Place("truck");
        Quaternion tilt;
        // The axis has length 1 (0.36 + 0.64) and lies level between x and z, so the 0.3 rad,
        // about 17 degrees, tip the truck both forwards and sideways.
        tilt.FromAxisAngle(CVector(0.6f, 0, 0.8f), 0.3f);
        truck->SetRotation(tilt);
        return truck;
    }
    // Records every event of the kind the vehicle sends from now on.
    void Listen(Vehicle* vehicle, int eventId)
    {
        // One listener is made on first use and serves all later subscriptions, so Delivered
        // counts an event kind over every sender subscribed to and not for one vehicle.
        if (!m_listener)
            m_listener = level->Create<test::TestThing>("thing");
        vehicle->Subscribe(eventId, m_listener->GetId());
    }
    int Delivered(int eventId)
    {
        // The record is emptied before the waiting events are delivered, so the count holds only
        // what this call brought. The delivered events stay in the list afterwards, which lets a
        // test read the parameters of the first one.
        events.events.clear();
        level->world.events.Update(0.0f, 1);
        return events.Count(eventId);
    }
    // The player drives the vehicle.
    void MakePlayers(Vehicle* vehicle)
    {
        test::VehicleTestDriver* driver = new test::VehicleTestDriver(
            level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing"))));
        // The driver is left to the container from here on; no test deletes it.
        level->world.container->AddObject(driver);
        driver->vehicle = vehicle;
        g_Player = driver;
        // The link has two sides: the driver knows its vehicle, and the vehicle carries a flag of
        // its own. The empty tank test clears the flag alone and so shows which side the speed
        // limit looks at.
        vehicle->SetIsPlayerVehicle(true);
    }
    // Every wheel spins about the vehicle's x axis at this rate (rad/s).
    static void SpinWheels(Vehicle* vehicle, float spin)
    {
        // The axle is given in the vehicle's frame and turned into the world's, in which a body's
        // angular velocity is set. On an unturned truck a spin of 20 gives (20, 0, 0).
        const CVector axle = RotateVector(vehicle->GetRotation(), CVector(spin, 0, 0));
        for (const WheelSlot& slot : vehicle->GetWheels())
            slot.m_wheel->SetAngularVelocityImpl(axle);
    }
    static float SpinForRpm(const Vehicle* vehicle, float rpm)
    {
        // Turns the engine speed formula round: rpm = spin x gear ratio x differential ratio x 108
        // / 2 pi, with 0.15915494 for 1 / 2 pi. At gear ratio 1.0 and differential 3.5, 1000 rpm
        // needs 1000 / 60.16 = 16.6 rad/s. The result holds for the current gear only and must be
        // worked out again after a shift.
        return rpm / (Vehicle::kGearRatios[vehicle->GetCurrentGear()] * vehicle->GetPrototypeInfo()->m_diffRatio *
                      108.0f * 0.15915494f);
    }
    static float AxleParam(const Vehicle* vehicle, int slot, int param)
    {
        // In a hinge-2 joint the parameters ending in 2 belong to the second axis, about which the
        // wheel rolls: dParamVel2 is the speed its motor aims for and dParamFMax2 the most it may
        // use to get there.
        return float(dJointGetHinge2Param(vehicle->GetWheels()[size_t(slot)].m_wheel->GetJoint(), param));
    }
    static void ClearBodyForces(Vehicle* vehicle)
    {
        // ODE adds up forces and torques on a body until a world step clears them. The tests that
        // use this take no step, so without it each case would read the sum of the cases before.
        dBodySetForce(vehicle->GetBody(), 0, 0, 0);
        dBodySetTorque(vehicle->GetBody(), 0, 0, 0);
    }
    static CVector BodyForce(const Vehicle* vehicle)
    {
        // What is read is the sum collected since the last clearing or step, in world axes, so y
        // is straight up even when the vehicle is tilted.
        const dReal* f = dBodyGetForce(vehicle->GetBody());
        return CVector(float(f[0]), float(f[1]), float(f[2]));
    }
    static CVector BodyTorque(const Vehicle* vehicle)
    {
        const dReal* t = dBodyGetTorque(vehicle->GetBody());
        return CVector(float(t[0]), float(t[1]), float(t[2]));
    }
    RecordingUpdateHost recorder;
    test::RecordedEvents events;

private:
    GameEventReceivers* m_previousReceivers = nullptr;
    Obj* m_listener = nullptr;
};

// ---- the update's order

TEST_F(VehicleDriveTest, AnAiVehicleRunsTheStepsOfItsUpdateInOrder)
{
    Vehicle* truck = Place("truck");
    recorder.steps.clear();
    truck->Update(0.01f, 0);
    // No Role step appears, as the truck has none. Brakes stand before Engine because the engine's
    // force follows the real throttle, which the brakes step settles; the tests that call the two
    // directly keep the same order.
    const std::vector<Step> expected{Step::Recollection, Step::PhysicsByDistance, Step::Scan,      Step::Movement,
                                     Step::WaterDeath,   Step::PressingForce,     Step::Brakes,    Step::Engine,
                                     Step::WheelSteering, Step::Suspension,       Step::SteerTrailer, Step::Headlights};
    EXPECT_EQ(expected, recorder.steps);
}

TEST_F(VehicleDriveTest, APlayersVehicleChoosesTargetsInsteadOfMovingAndBurnsFuel)
{
    Vehicle* truck = Place("truck");
    MakePlayers(truck);
    recorder.steps.clear();
    truck->Update(0.01f, 0);
    // Fuel comes third, long before Engine, so a frame burns by the rpm of the frame before.
    // Movement and Headlights are absent, since the player steers and switches the lights.
    const std::vector<Step> expected{Step::Recollection, Step::PhysicsByDistance, Step::PlayerFuelAndDistance,
                                     Step::Scan,         Step::SelectTarget,      Step::NoticeEnemies,
                                     Step::TargetLock,   Step::WaterDeath,        Step::PressingForce,
                                     Step::Brakes,       Step::Engine,            Step::WheelSteering,
                                     Step::Suspension,   Step::SteerTrailer};
    EXPECT_EQ(expected, recorder.steps);
}

// The application messages of the chest notices.
const int kChestsInReach = 66567;
const int kInventoryPage = 66563;

PrototypeInfo* CreateChestOrVehicleInfo(const CStr& className)
{
    // The file loaded with this factory holds a chest and a vehicle, so the factory has to know
    // both; every class but "Chest" is passed on to the vehicles' own factory.
    if (className == "Chest")
        return new ChestPrototypeInfo;
    return test::CreateVehicleInfo(className);
}

TEST_F(VehicleDriveTest, ThePlayerIsToldWhenChestsComeIntoReachAndWhenTheLastGoes)
{
    // The player's truck sees what its intersection sphere meets and takes
    // what its taking sphere (6 m) reaches; the notices go out on the frame
    // after the scan that changed the count, once.
    const std::string path = dir.file("chests.xml");
    // The seeing truck takes all but its radius from "truck". With a radius of 30 m it still sees
    // the chest at 20 m, which is out of the 6 m reach, so the last three frames test reach and
    // not sight.
    test::WriteFile(path, "<Prototypes>"
                          "<Prototype Class=\"Chest\" Name=\"chest\" Size=\"1 1 1\" IntersectionRadius=\"1\" />"
                          "<Prototype Class=\"Vehicle\" Name=\"seeing_truck\" ParentPrototype=\"truck\" "
                          "IntersectionRadius=\"30\" />"
                          "</Prototypes>");
    // The factory is a static of the manager, so the wider one is set for the loading only and the
    // vehicles' factory put back at once.
    PrototypeManager::SetInfoFactory(CreateChestOrVehicleInfo);
    level->prototypes.LoadPrototypes(path.c_str());
    level->prototypes.RefreshPrototypes(path.c_str());
    PrototypeManager::SetInfoFactory(test::CreateVehicleInfo);
    Vehicle* truck = Place("seeing_truck");
    ASSERT_NE(nullptr, truck);
    ASSERT_NE(nullptr, truck->GetIntersection());
    MakePlayers(truck);
    truck->LinkToCells();
    Chest* chest = level->Create<Chest>("chest");
    ASSERT_NE(nullptr, chest);
    // The frames build on each other and must keep their order. The count goes from 0 to 1 in
    // frame 0 and is told in frame 1; it goes back to 0 in frame 3 and is told in frame 4. The
    // inventory page is posted only when chests come into reach, not when the last one goes.
    const struct
    {
        float distance;  // of the chest from the truck, along x
        std::vector<std::pair<int, int>> posted;
    } frames[] = {
        {3.0f, {}},                                               // the scan finds it
        {3.0f, {{kChestsInReach, 1}, {kInventoryPage, 9}}},
        {3.0f, {}},                                               // still there: nothing
        {20.0f, {}},                                              // seen, out of reach
        {20.0f, {{kChestsInReach, 0}}},
        {20.0f, {}},
    };
    int frame = 0;
    for (const auto& f : frames)
    {
        SCOPED_TRACE(frame++);
        chest->SetPosition(truck->GetPosition() + CVector(f.distance, 0, 0));
        chest->LinkToCells();
        // Messages of the setup and of earlier frames are dropped, so the list compared below
        // belongs to one update.
        messages.messages.clear();
        // Longer than the longest pause between two scans of a simulated
        // vehicle (0.1 s): every frame scans.
        truck->Update(0.15f, 0);
        std::vector<std::pair<int, int>> posted;
        // Other messages may be posted in the same update, so only the two kinds are picked out.
        // Their order is kept and is part of the comparison.
        for (const auto& m : messages.messages)
            if (m.type == kChestsInReach || m.type == kInventoryPage)
                posted.push_back({m.type, m.p1});
        EXPECT_EQ(f.posted, posted);
    }
}

TEST_F(VehicleDriveTest, ABelowTenthOfAMillisecondFrameLeavesTheVehicleAlone)
{
    Vehicle* truck = Place("truck");
    truck->SetThrottle(0.5f, false);
    truck->SetSteer(0.3f);
    recorder.steps.clear();
    // 0.09 ms lies just below the limit of 0.1 ms. Recollection is still recorded, so that step
    // comes ahead of the check that ends the update early.
    truck->Update(0.00009f, 0);
    EXPECT_EQ(std::vector<Step>{Step::Recollection}, recorder.steps);
    EXPECT_FLOAT_EQ(0.5f, truck->GetThrottle());
    EXPECT_FLOAT_EQ(0.3f, truck->GetSteer());
}

TEST_F(VehicleDriveTest, ATrailerNeverReachesItsRoleAndGetsNoThrottle)
{
    Vehicle* trailer = Place("truck");
    trailer->MarkAsTrailer();
    // No role with this id is made here. The test only needs the vehicle to hold a role id and
    // then looks at whether the Role step is reached.
    trailer->SetRoleId(12345);
    for (int i = 0; i < 3; ++i)
    {
        // The throttle is set to full again in each turn because the update before has taken it
        // back to 0; one frame alone would not show that this goes on.
        trailer->SetThrottle(1.0f, false);
        recorder.steps.clear();
        trailer->Update(0.01f, 0);
        for (Step step : recorder.steps)
            EXPECT_TRUE(step != Step::Role && step != Step::Movement && step != Step::Scan);
        EXPECT_EQ(0.0f, trailer->GetThrottle());
    }
    Vehicle* towing = Place("truck");
    towing->SetRoleId(12345);
    recorder.steps.clear();
    towing->Update(0.01f, 0);
    // Index 2 follows Recollection and PhysicsByDistance. at() throws when the list is shorter, so
    // a missing step fails the test and nothing is read past the end.
    EXPECT_EQ(Step::Role, recorder.steps.at(2)) << "a vehicle with a role runs it after its physics switch";
}

TEST_F(VehicleDriveTest, HealthRunningOutKillsUnlessImmortalWhichReportsEveryFrame)
{
    Vehicle* truck = Place("truck");
    Listen(truck, GE_VEHICLE_WITHOUT_HEALTH);
    truck->GetHealthRange()->SetValueToMin();
    truck->SetImmortalMode(true);
    for (int frame = 0; frame < 3; ++frame)
    {
        recorder.steps.clear();
        truck->Update(0.01f, 0);
        // Each pass delivers what one update sent, so a count of 1 three times over means the
        // event is sent anew each frame and not just when the health first runs out.
        EXPECT_EQ(1, Delivered(GE_VEHICLE_WITHOUT_HEALTH)) << "frame " << frame;
        EXPECT_EQ(Step::Headlights, recorder.steps.back()) << "it keeps driving";
    }
    truck->SetImmortalMode(false);
    recorder.steps.clear();
    truck->Update(0.01f, 0);
    // Die is the last entry: nothing of the update runs after it, neither brakes nor engine. The
    // event checked below belongs to the immortal case only, so a vehicle that dies sends none.
    EXPECT_EQ((std::vector<Step>{Step::Recollection, Step::PhysicsByDistance, Step::Die}), recorder.steps);
    EXPECT_EQ(0, Delivered(GE_VEHICLE_WITHOUT_HEALTH));
}

TEST_F(VehicleDriveTest, ThePlayersFuelBurnsWithTheEngineSpeedOnly)
{
    Vehicle* truck = Place("truck");
    MakePlayers(truck);
    const float full = truck->GetFuel();
    truck->Update(0.01f, 0);
    EXPECT_EQ(0.0f, truck->GetEngineRpm());
    EXPECT_EQ(full, truck->GetFuel()) << "no fuel at rpm 0";
    // The fuel step comes before the engine's: it burns what the last frame
    // turned.
    SpinWheels(truck, 20.0f);
    truck->Update(0.01f, 0);
    EXPECT_EQ(full, truck->GetFuel());
    SpinWheels(truck, 20.0f);
    // The update before ended with the wheels turning, so the rpm it left is burnt now. Half a
    // second in place of a hundredth makes the loss easy to tell from rounding.
    truck->Update(0.5f, 0);
    ASSERT_GT(std::fabs(truck->GetEngineRpm()), 100.0f);
    EXPECT_LT(truck->GetFuel(), full);
}

TEST_F(VehicleDriveTest, AVehicleHeldInPlaceIsStuckAfterASecondAndFreeTwoSecondsLater)
{
    Vehicle* truck = Place("truck");
    truck->MoveToPoint(truck->GetPosition() + CVector(0, 0, 80));
    std::vector<bool> stuck;
    for (int frame = 0; frame < 16; ++frame)
    {
        // The place is put back before each update, so the check finds the vehicle where it was
        // first stored whatever the last update did to it.
        truck->SetPositionImpl(CVector(64, 0.8f, 64));
        truck->Update(0.25f, 0);
        stuck.push_back(truck->IsStuck());
    }
    // Frame 1 stores the place; 1.25 s later the vehicle has not left it;
    // 2.25 s after that the check lets it go.
    const std::vector<bool> expected{false, false, false, false, false, true, true, true,
                                     true,  true,  true,  true,  true,  true, false, false};
    // With frames of 0.25 s the limits of one and two seconds are first exceeded after 5 and 9
    // frames: the place is stored in frame 0, the flag comes up at index 5 and goes down at index
    // 5 + 9 = 14.
    EXPECT_EQ(expected, stuck);
}

TEST_F(VehicleDriveTest, HeadlightsOfOtherVehiclesFollowTheNight)
{
    Vehicle* truck = Place("truck");
    Vehicle* players = Place("truck");
    MakePlayers(players);
    // Only phase 3 gives state 13. It comes twice with another phase in between, so the switch is
    // seen in both directions on the same truck, while the player's vehicle keeps state 12
    // throughout.
    const struct
    {
        int phase;
        int state;
    } cases[] = {{3, 13}, {1, 12}, {3, 13}, {2, 12}, {0, 12}};
    for (const auto& c : cases)
    {
        messages.world.dayPhase = c.phase;
        truck->Update(0.01f, 0);
        players->Update(0.01f, 0);
        EXPECT_EQ(c.state, truck->GetHeadlightState()) << "phase " << c.phase;
        EXPECT_EQ(12, players->GetHeadlightState()) << "the player switches its own";
    }
}

// ---- engine and gears

TEST_F(VehicleDriveTest, TheGearBoxShiftsOneGearAFrameBetweenItsLimits)
{
    Vehicle* truck = Place("geared_truck");
    // 600 rpm shifts up and stops at 4, the last of the five gears; 400 shifts down and stops at
    // 0; 520 lies between the two limits and holds the gear. The length of each list is also the
    // number of frames run.
    const struct
    {
        float rpm;
        int startGear;
        std::vector<int> gears;
    } cases[] = {{600, 0, {1, 2, 3, 4, 4}}, {400, 4, {3, 2, 1, 0, 0}}, {520, 2, {2, 2, 2}}};
    for (const auto& c : cases)
    {
        truck->SetCurrentGear(c.startGear);
        std::vector<int> gears;
        for (size_t i = 0; i < c.gears.size(); ++i)
        {
            // The spin is worked out anew for each gear, so the engine turns at the same rpm after
            // a shift. With a constant spin the rpm would change with the ratio and the box could
            // stop shifting by itself.
            SpinWheels(truck, SpinForRpm(truck, c.rpm));
            truck->UpdateEngine(0.01f);
            // The rpm still matches after a frame that shifted, so it is worked out with the gear
            // the frame began in and the shift comes after.
            EXPECT_NEAR(c.rpm, truck->GetEngineRpm(), 1.0f);
            gears.push_back(truck->GetCurrentGear());
        }
        EXPECT_EQ(c.gears, gears) << "rpm " << c.rpm;
    }
}

TEST_F(VehicleDriveTest, TheAxleMotorsFollowTheRequestedThrottleAndTheRealThrottlesForce)
{
    Vehicle* truck = Place("truck");
    const float r0 = truck->GetFirstWheel()->GetRadius();
    // The wheel's radius cancels out of both expected values. The speed comes to 4000 x 2 pi /
    // (ratio x 3.5 x 108), the wheel spin at which the engine turns at 4000 rpm, or 66.5 rad/s
    // divided by the gear's ratio.
    const float k = Vehicle::kGearRatios[0] * 3.5f * r0;
    // A throttle of -0.5 asks for the full speed backwards, not half of it: the motor's target
    // takes only the direction from the throttle, and the amount goes into the force.
    const struct
    {
        float throttle;
        float speed;
    } cases[] = {{1.0f, 4000.0f * r0 * 6.2831855f / (k * 108.0f)},
                 {-0.5f, -4000.0f * r0 * 6.2831855f / (k * 108.0f)},
                 {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        truck->SetCurrentGear(0);
        truck->SetThrottle(c.throttle, false);
        truck->UpdateBrakes(false);
        truck->UpdateEngine(0.01f);
        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_NEAR(c.speed, AxleParam(truck, slot, dParamVel2), 1e-3f) << "throttle " << c.throttle;
            // With the radius cancelled, the force on a wheel is ratio x 3.5 x 900 x 1.8 / 4 =
            // 1417.5 x ratio at full throttle. The division by 4 shares it among the wheels, and
            // each of the four slots must show the same share.
            const float force = k * 900.0f * std::fabs(truck->GetRealThrottle()) * 1.8f / (4.0f * r0);
            EXPECT_NEAR(force, AxleParam(truck, slot, dParamFMax2), 1e-2f) << "throttle " << c.throttle;
        }
    }
    EXPECT_EQ(0.0f, AxleParam(truck, 0, dParamFMax2)) << "standing, no throttle: the hand brake holds";
}

TEST_F(VehicleDriveTest, AnOverspeedingAiVehicleLosesItsForceUnlessBrakingHard)
{
    Vehicle* truck = Place("truck");
    truck->SetCruisingSpeed(2.0f);
    truck->SetThrottle(1.0f, false);
    truck->UpdateBrakes(false);
    ASSERT_EQ(1.0f, truck->GetRealThrottle());
    const float r0 = truck->GetFirstWheel()->GetRadius();
    // Against a cruising speed of 2 m/s, a rim speed of 2.05 keeps the force and 2.2 loses it, so
    // a small excess is allowed. The same 2.2 with the brake at 0.5 has its force again.
    const struct
    {
        float rim;
        float brake;
        bool force;
    } cases[] = {{2.2f, 0.0f, false}, {2.2f, 0.5f, true}, {2.05f, 0.0f, true}};
    for (const auto& c : cases)
    {
        truck->SetCurrentGear(0);
        // Rim speed is spin times radius, so dividing by the radius gives the spin wanted: 2.2 m/s
        // on a wheel of 0.4 m takes 5.5 rad/s.
        SpinWheels(truck, c.rim / r0);
        truck->SetBrake(c.brake);
        truck->UpdateEngine(0.01f);
        EXPECT_EQ(c.force, AxleParam(truck, 0, dParamFMax2) > 0.0f) << "rim " << c.rim << " brake " << c.brake;
    }
}

TEST_F(VehicleDriveTest, TurboShorterThanTheFrameEndsInThatFrame)
{
    Vehicle* truck = Place("truck");
    truck->SetThrottle(1.0f, false);
    truck->UpdateBrakes(false);
    truck->UpdateEngine(0.1f);
    const float plain = AxleParam(truck, 0, dParamVel2);
    truck->SetTurboThrottle(0.05f, 2.0f);
    // The frame's time is taken off before the speed is chosen: 0.05 s less 0.1 s stops at 0, not
    // below it, and the frame runs at the plain speed. A turbo that ends within a frame gives that
    // frame nothing.
    truck->UpdateEngine(0.1f);
    EXPECT_EQ(0.0f, truck->GetTurboThrottleTime());
    EXPECT_FLOAT_EQ(plain, AxleParam(truck, 0, dParamVel2));
    // 0.3 s outlasts the frame: 0.2 s remain, and the axle's target speed is doubled by the factor
    // 2.
    truck->SetTurboThrottle(0.3f, 2.0f);
    truck->UpdateEngine(0.1f);
    EXPECT_FLOAT_EQ(0.2f, truck->GetTurboThrottleTime());
    EXPECT_FLOAT_EQ(plain * 2.0f, AxleParam(truck, 0, dParamVel2));
}

TEST_F(VehicleDriveTest, TheAverageRpmTakesTenFramesAndAVehicleWithoutWheelsNone)
{
    Vehicle* truck = Place("truck");
    Vehicle* bare = Place("plain_vehicle");
    bare->SetTurboThrottle(1.0f, 2.0f);
    bare->SetCurrentGear(2);
    for (int frame = 1; frame <= 10; ++frame)
    {
        // The spin is worked out for the gear the last frame left. At 1000 rpm the truck stays far
        // below its shift-up limit of 3500, so that is still gear 0 and the ten samples are equal.
        SpinWheels(truck, SpinForRpm(truck, 1000.0f));
        truck->SetCurrentGear(0);
        truck->UpdateEngine(0.01f);
        bare->UpdateEngine(0.01f);
        if (frame < 10)
        {
            EXPECT_EQ(0.0f, truck->GetAverageRpm()) << "frame " << frame;
        }
    }
    EXPECT_NEAR(1000.0f, truck->GetAverageRpm(), 1.0f);
    EXPECT_EQ(0.0f, bare->GetWheelSpin());
    EXPECT_EQ(0.0f, bare->GetEngineRpm());
    EXPECT_EQ(0.0f, bare->GetAverageRpm());
    EXPECT_EQ(2, bare->GetCurrentGear());
    // The time left shows how far the step got. Had it gone on past the missing wheels, 10 frames
    // of 0.01 s would have taken 0.1 s off it.
    EXPECT_EQ(1.0f, bare->GetTurboThrottleTime()) << "no wheel: the engine step stops before the turbo";
}

// The engine's sound node is made only from a cabin's sound item, which
// this level has not: the test hands the vehicle a sound node of its own.
struct EngineSoundSlot : Vehicle
{
    // The member cannot be named from outside the vehicle's classes. Inside a derived struct it
    // can, and the resulting pointer has the type Vehicle::*, so it works on any Vehicle. No
    // object of this struct is ever made.
    static SgNode* Vehicle::*Member() { return &EngineSoundSlot::m_engineSoundNode; }
};

TEST_F(VehicleDriveTest, TheEngineSoundFollowsTheAverageRpmAboveFiveHundred)
{
    // Above 500 rpm the value is 0.5 + (rpm - 500) / 5000: 1000 gives 0.6 and 1500 gives 0.7. At
    // 500 and below it stays at 0.5.
    const struct
    {
        float rpm;
        float sound;
    } cases[] = {{1500.0f, 0.7f}, {500.0f, 0.5f}, {200.0f, 0.5f}, {1000.0f, 0.6f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rpm);
        Vehicle* truck = Place("truck");
        SgSoundSourceNode* sound = new SgSoundSourceNode;
        truck->*EngineSoundSlot::Member() = sound;
        for (int frame = 1; frame <= 10; ++frame)
        {
            SpinWheels(truck, SpinForRpm(truck, c.rpm));
            truck->SetCurrentGear(0);
            truck->UpdateEngine(0.01f);
            float value = -1.0f;
            // The value starts at -1, which no case expects, and a node that does not know the
            // property ends the test here.
            ASSERT_TRUE(sound->GetPropertyRaw(9732, &value));
            // Before ten samples the average is 0: the base value.
            if (frame < 10)
                EXPECT_FLOAT_EQ(0.5f, value) << "frame " << frame;
            else
                EXPECT_NEAR(c.sound, value, 1e-3f);
        }
        // The node belongs to the test, so it is taken out of the vehicle before it is deleted and
        // before the vehicle itself is removed. In the other order the vehicle would go while it
        // still held the node.
        truck->*EngineSoundSlot::Member() = nullptr;
        delete sound;
        // Each rpm starts with a new truck, because the average keeps the samples of earlier
        // frames and would mix two cases.
        level->world.container->RemoveAllObjects(true);
    }
}

// ---- chassis

TEST_F(VehicleDriveTest, WheelsTurnBackFasterAndStopOnTheirTarget)
{
    Vehicle* truck = Place("truck");  // steering speed 2 rad/s
    Wheel* front = truck->GetWheels()[0].m_wheel;
    // Turning back to the middle goes 1.6 times as fast: 0.3 falls by 1.6 x 2 x 0.01 to 0.268,
    // while turning out from 0 gains only 0.02. In the last two cases the step would be 0.32 and
    // 1.6 rad, far past the target, and the wheel stops on it.
    const struct
    {
        float from;
        float steer;
        float dt;
        float to;
    } cases[] = {{0.3f, 0.0f, 0.01f, 0.3f - 1.6f * 2.0f * 0.01f},
                 {0.0f, 0.5f, 0.01f, 0.02f},
                 {0.3f, 0.29f, 0.1f, 0.29f},
                 {-0.2f, 0.0f, 0.5f, 0.0f}};
    for (const auto& c : cases)
    {
        front->m_curAngle = c.from;
        truck->SetSteer(c.steer);
        truck->UpdateWheelSteering(c.dt);
        EXPECT_NEAR(c.to, front->m_curAngle, 1e-5f) << "from " << c.from << " to " << c.steer;
    }
    // The last case gave the wheels half a second to reach 0, so wheel 3 starts from 0 as well and
    // its first step of 0.02 can be read directly.
    front->m_curAngle = 0.0f;
    truck->SetSteer(0.1f);
    truck->UpdateWheelSteering(0.01f);
    EXPECT_NEAR(-0.02f, truck->GetWheels()[3].m_wheel->m_curAngle, 1e-5f) << "an inverse wheel turns the other way";
}

// Where an animation that plays `sequence` stands, as a fraction of the
// sequence's length.
float SequenceFraction(const AnimatedModelInstance& instance, const ModelSequence& sequence)
{
    const int d = sequence.ticksPerFrame;
    // The time left counts down within a frame, from d - 1 to 0, so it is turned round to get the
    // ticks already played. With 30 ticks a frame, frame 15000 with 29 left has 450000 ticks
    // behind it, half of 30000 x 30.
    const int elapsed = instance.m_frame * d + (d - 1 - instance.m_timeLeft);
    return float(elapsed) / float(sequence.frameCount * d);
}

TEST_F(VehicleDriveTest, TheSuspensionFollowsTheWheelsLiftWithinItsRange)
{
    // The truck's wheels keep the default range, 0.5.
    const struct
    {
        float lift;  // the wheel's height above its load point, in the vehicle's frame
        float fraction;  // where the spring's animation stands
    } cases[] = {{0.0f, 0.5f},  {0.2f, 0.7f},  {-0.35f, 0.15f}, {0.5f, 1.0f},
                 {-0.5f, 0.0f}, {0.8f, 1.0f}, {-1.7f, 0.0f},   {0.499f, 0.999f}};
    Quaternion tilt;
    // 1.2 rad is about 69 degrees, so a lift measured along the world's y axis and not along the
    // vehicle's would miss the expected values by a wide margin.
    tilt.FromAxisAngle(CVector(0.6f, 0, 0.8f), 1.2f);
    const Quaternion turns[] = {Quaternion(), tilt};
    // So many frames that the animation's hold of its last two frames
    // stays below the tolerance.
    ModelSequence sequence;
    // Two frames of 30000 are 0.000067 of the length, below the 0.0001 allowed. A short sequence
    // would make the end cases fail through the hold alone.
    sequence.frameCount = 30000;
    sequence.ticksPerFrame = 30;
    for (const Quaternion& turn : turns)
    {
        Vehicle* truck = Place("truck");
        truck->SetRotationImpl(turn);
        const Vehicle::WheelSlots& slots = truck->GetWheels();
        ASSERT_FALSE(slots.empty());
        for (size_t i = 0; i < slots.size(); ++i)
            ASSERT_TRUE(slots[i].m_wheel && slots[i].m_wheel->m_suspensionNode) << "slot " << i;
        for (size_t first = 0; first < sizeof(cases) / sizeof(cases[0]); ++first)
        {
            // Each slot gets its own case, so a slot that reads another's
            // load point or wheel shows.
            std::vector<AnimatedModelInstance> states(slots.size());
            // The nodes get pointers into the list of states, so it is sized once, before the
            // loop, and must not grow while they point at it.
            std::vector<intptr_t> previous(slots.size(), 0);
            for (size_t i = 0; i < slots.size(); ++i)
            {
                const auto& c = cases[(first + i) % (sizeof(cases) / sizeof(cases[0]))];
                states[i].m_static = false;
                states[i].m_sequence = &sequence;
                SgNode* node = slots[i].m_wheel->m_suspensionNode;
                // Property 1 holds a pointer as a plain word. The node's own value is saved first
                // and the test's state put in its place, so the animation the step drives can be
                // read afterwards.
                node->GetPropertyRaw(1, &previous[i]);
                intptr_t word = reinterpret_cast<intptr_t>(&states[i]);
                node->SetPropertyRaw(1, &word);
                // Sideways and fore-and-aft offsets do not move the spring.
                const CVector local = slots[i].m_position + CVector(0.3f, c.lift, -0.2f);
                slots[i].m_wheel->SetPositionImpl(truck->GetPosition() + RotateVector(turn, local));
            }
            truck->UpdateSuspensionNodes();
            for (size_t i = 0; i < slots.size(); ++i)
            {
                const auto& c = cases[(first + i) % (sizeof(cases) / sizeof(cases[0]))];
                EXPECT_NEAR(c.fraction, SequenceFraction(states[i], sequence), 1e-4f)
                    << "slot " << i << ", lift " << c.lift << ", tilted " << (&turn != &turns[0]);
                // The node's own pointer goes back before the local states are destroyed at the
                // end of this turn. The check above is an EXPECT, so a failure does not skip the
                // restoring.
                slots[i].m_wheel->m_suspensionNode->SetPropertyRaw(1, &previous[i]);
            }
        }
        level->world.container->RemoveAllObjects(true);
    }
}

TEST_F(VehicleDriveTest, BrakesEngageByThemselvesAndLightTheBrakeLights)
{
    Vehicle* truck = Place("truck");
    // Spinning wheels without throttle: the auto brake.
    truck->SetThrottle(0.0f, true);
    SpinWheels(truck, 5.0f);
    // The spin set on the wheels is measured first. The auto brake goes by that stored value,
    // which UpdateBrakes is not seen to measure for itself.
    truck->UpdateWheelSpin();
    truck->SetLinearVelocity(CVector(0, 0, 2));
    truck->UpdateBrakes(true);
    EXPECT_EQ(1.0f, truck->GetBrake());
    EXPECT_FALSE(truck->IsHandBrakeOn()) << "still moving at 2 m/s";
    EXPECT_EQ(3, truck->GetBrakeLightState());
    truck->SetLinearVelocity(CVector(0, 0, 0.4f));
    truck->UpdateBrakes(true);
    EXPECT_TRUE(truck->IsHandBrakeOn());

    const float self = truck->GetPrototypeInfo()->m_selfBrakingCoeff;
    // The light goes by the brake against the self braking coefficient: a value equal to it counts
    // as no braking and gives 2. Just above it the speed decides, with 3 when moving and 0 when
    // standing.
    const struct
    {
        float brake;
        float speed;
        int light;
    } cases[] = {{self + 0.0002f, 0.0f, 0}, {self + 0.0002f, 3.0f, 3}, {0.0f, 3.0f, 2}, {self, 0.0f, 2}};
    for (const auto& c : cases)
    {
        // The throttle of 0.5 keeps the auto brake seen above out of the way, so the brake value
        // set by the case is the one that counts.
        truck->SetThrottle(0.5f, false);
        truck->SetBrake(c.brake);
        truck->SetLinearVelocity(CVector(0, 0, c.speed));
        truck->UpdateBrakes(true);
        EXPECT_EQ(c.light, truck->GetBrakeLightState()) << "brake " << c.brake << " speed " << c.speed;
    }
}

TEST_F(VehicleDriveTest, PressingForceAboveFiveMetresASecondAndDriftOnlyWithContacts)
{
    Vehicle* truck = Place("truck");
    const float mass = truck->GetMass();
    // Exactly 5 m/s gives nothing, so the speed must be above the limit. At 6 m/s and the truck's
    // 580 kg the force is 0.1962 x 2 x 580 x 6 = 1366 N downwards.
    const struct
    {
        float speed;
        float force;
    } cases[] = {{5.0f, 0.0f}, {6.0f, -0.1962f * 2.0f * mass * 6.0f}, {3.0f, 0.0f}};
    for (const auto& c : cases)
    {
        ClearBodyForces(truck);
        truck->SetLinearVelocity(CVector(0, 0, c.speed));
        // Each call uses up the contacts, so every case has to report one anew. Without it the 6
        // m/s case would show no force.
        truck->AddWheelContact();
        truck->ApplyPressingForceAndDrift();
        EXPECT_NEAR(c.force, BodyForce(truck).y, std::fabs(c.force) * 1e-4f + 1e-4f) << "speed " << c.speed;
    }
    truck->GetWheels()[0].m_wheel->m_curAngle = 0.3f;
    // Clearing the forces leaves the speed of the last case, 3 m/s. That is below the limit for
    // pressing but enough for the drift's torque once a wheel is turned and has contact.
    ClearBodyForces(truck);
    truck->ApplyPressingForceAndDrift();
    EXPECT_EQ(0.0f, BodyTorque(truck).Length()) << "no wheel contact since the last step";
    truck->AddWheelContact();
    truck->ApplyPressingForceAndDrift();
    EXPECT_GT(BodyTorque(truck).Length(), 1.0f);
}

TEST_F(VehicleDriveTest, AVehicleWithoutWheelsHasNoSpinAndNoRpm)
{
    Vehicle* bare = Place("plain_vehicle");
    // The body itself turns at 3 rad/s, which shows that the spin is taken from the wheels and not
    // from the vehicle.
    bare->SetAngularVelocityImpl(CVector(3, 0, 0));
    bare->UpdateWheelSpin();
    EXPECT_EQ(0.0f, bare->GetWheelSpin());
    EXPECT_EQ(0.0f, bare->GetEngineRpm());
}

// ---- controls and steering

TEST_F(VehicleDriveTest, TheSteeringStepsThroughItsStates)
{
    Vehicle* truck = Place("truck");  // facing +z
    const CVector ahead(0, 0, 1), behind(0, 0, -1), left(1, 0, 0.2f);
    // One truck goes through the list, so each case starts from the state the one before left and
    // the order must stay. The waiting state 2 lasts until the wheels are straight: a steer of 0.5
    // to either side keeps the throttle at 0.
    const struct
    {
        CVector move;
        float speed;  // along +z
        float steer;  // before the step
        int state;
        float throttleSign;
    } cases[] = {
        {ahead, 0.0f, 0.0f, 3, 1},    // state 0, target ahead: forward
        {behind, 0.0f, 0.0f, 1, -1},  // 3 → 1: backs up
        {ahead, 0.0f, 0.0f, 2, 0},    // 1 → 2: waits
        {ahead, 0.0f, -0.5f, 2, 0},   // wheels still turned: waits
        {ahead, 0.0f, 0.5f, 2, 0},
        {ahead, 0.0f, 0.0f, 3, 1},    // stopped and straight: forward
        {behind, 10.0f, 0.0f, 1, -1}, // fast, but straight behind: back up
        {left, 10.0f, 0.0f, 3, 1},    // fast forward: state 3 whatever was before
    };
    int i = 0;
    for (const auto& c : cases)
    {
        truck->SetLinearVelocity(CVector(0, 0, c.speed));
        truck->SetSteer(c.steer);
        truck->Steer(c.move);
        EXPECT_EQ(c.state, truck->GetSteerState()) << "case " << i;
        const float throttle = truck->GetThrottle();
        // The two comparisons give 1, 0 or -1. Only the direction of the throttle is compared, as
        // its size follows the length of the wish.
        EXPECT_EQ(c.throttleSign, float((throttle > 0) - (throttle < 0))) << "case " << i;
        ++i;
    }
    // State 3 to a point 90° to the side: full lock towards it.
    truck->SetLinearVelocity(CVector(0, 0, 0));
    truck->Steer(CVector(1, 0, 0.01f));
    // 0.5235988 x 1.9098593 is 1: an angle of 30 degrees or more already gives the full lock of
    // 0.785 rad, or 45 degrees. A target on the +x side takes a negative steer.
    EXPECT_NEAR(-0.7853982f * (0.5235988f * 1.9098593f), truck->GetSteer(), 1e-5f);
}

TEST_F(VehicleDriveTest, AStuckVehicleBacksUpTheOtherWay)
{
    Vehicle* truck = Place("truck");
    truck->Steer(CVector(0, 0, -2));  // 0 → 1
    ASSERT_EQ(1, truck->GetSteerState());
    EXPECT_FLOAT_EQ(-1.0f, truck->GetThrottle()) << "-min(|move|, 1)";
    const float steer = truck->GetSteer();
    EXPECT_NEAR(0.7853982f, std::fabs(steer), 1e-6f);
    // Held in place until the check calls it stuck.
    truck->MoveToPoint(truck->GetPosition() + CVector(0, 0, -80));
    // The hold test sees the flag come up in the sixth frame of 0.25 s, so six frames are enough;
    // the loop stops at once then, before the stuck time can run out again.
    for (int frame = 0; frame < 6 && !truck->IsStuck(); ++frame)
    {
        truck->SetPositionImpl(CVector(64, 0.8f, 64));
        truck->Update(0.25f, 0);
    }
    ASSERT_TRUE(truck->IsStuck());
    // The same wish now gives the opposite of the first call: throttle 1 for -1, and the steer
    // with its sign turned round.
    truck->Steer(CVector(0, 0, -2));
    EXPECT_FLOAT_EQ(1.0f, truck->GetThrottle());
    EXPECT_FLOAT_EQ(-steer, truck->GetSteer());
}

TEST_F(VehicleDriveTest, ASmokeScreenKeepsAnAiVehiclesControls)
{
    Vehicle* truck = Place("truck");
    truck->SetThrottle(0.3f, false);
    truck->SetSteer(0.2f);
    truck->EnterSmokeScreen();
    // The wish points straight behind, which from state 0 would otherwise set the truck backing up
    // in state 1. The state staying at 0 shows that the steering does not run at all.
    truck->Steer(CVector(0, 0, -1));
    EXPECT_FLOAT_EQ(0.3f, truck->GetThrottle());
    EXPECT_FLOAT_EQ(0.2f, truck->GetSteer());
    EXPECT_EQ(0, truck->GetSteerState());
}

// The wheel's axle in the vehicle's frame.
CVector WheelAxleInVehicle(const Vehicle* vehicle, Wheel* wheel)
{
    return RotateVector(vehicle->GetRotation().GetInversed(), wheel->GetDirection());
}

// How far the wheel is rolled about its axle, seen from the vehicle (the
// load points of these models have no turn of their own).
float WheelRoll(const Vehicle* vehicle, Wheel* wheel)
{
    const CVector forward = wheel->GetDirection();
    const CVector up = RotateVector(wheel->GetRotation(), CVector(0, 1, 0));
    const CVector vehicleUp = RotateVector(vehicle->GetRotation(), CVector(0, 1, 0));
    // The side vector is at right angles to the axle and level with the vehicle, so the product
    // with the wheel's up is the sine of the roll. A sine cannot tell a roll from its mirror past
    // 90 degrees, and the side vanishes when the axle points along the vehicle's up, so wheels
    // must stay roughly upright.
    const CVector side = CrossProduct(forward, vehicleUp);
    return DotProduct(up, side * (1.0f / side.Length()));
}

float RandomUnit()
{
    // Maps 0 to 32767 onto -1 to 1. The numbers come from the engine's generator, so a test that
    // seeds it first gets the same cases in each run.
    return float(EngineRand()) / 32767.0f * 2.0f - 1.0f;
}

TEST_F(VehicleDriveTest, SeatingAWheelKeepsItsRollAndSetsItsYawToItsAngle)
{
    Vehicle* truck = PlaceTiltedTruck();
    // GetWheels hands the slots out as constant while SeatWheel needs one it may change. The slot
    // is the truck's own and not a copy.
    WheelSlot& slot = const_cast<WheelSlot&>(truck->GetWheels()[1]);
    Wheel* wheel = slot.m_wheel;
    EngineSrand(7);
    for (int i = 0; i < 20; ++i)
    {
        CVector axis(RandomUnit(), RandomUnit(), RandomUnit());
        // A nearly zero axis has no reliable direction and would be divided by its tiny length
        // below, so the vertical one takes its place.
        if (axis.Length() < 0.1f)
            axis = CVector(0, 1, 0);
        Quaternion turn;
        turn.FromAxisAngle(axis * (1.0f / axis.Length()), RandomUnit() * 0.6f);
        // Mostly forward: a seated wheel is never turned upside down.
        wheel->SetRotation(turn * truck->GetRotation());
        wheel->m_curAngle = RandomUnit() * 0.7f;
        const float roll = WheelRoll(truck, wheel);
        truck->SeatWheel(slot);
        const CVector forward = WheelAxleInVehicle(truck, wheel);
        EXPECT_NEAR(0.0f, forward.y, 1e-4f) << "case " << i << ": level in the vehicle's plane";
        // At angle 0 the axle points along -x in the vehicle's frame, hence the two minus signs:
        // (-1, 0, 0) gives atan2(0, 1) = 0.
        EXPECT_NEAR(wheel->m_curAngle, std::atan2(-forward.z, -forward.x), 1e-4f) << "case " << i;
        EXPECT_NEAR(roll, WheelRoll(truck, wheel), 1e-4f) << "case " << i << ": the roll stays";
        const CVector local = RotateVector(truck->GetRotation().GetInversed(), wheel->GetPosition() - truck->GetPosition());
        // Only x and z are compared with the load point. The wheel's height is left open here.
        EXPECT_NEAR(slot.m_position.x, local.x, 1e-4f);
        EXPECT_NEAR(slot.m_position.z, local.z, 1e-4f);
    }
}

// Seating turns and places the wheel's body in three moves; its node and
// its cells follow once, from where the seat leaves the wheel.
TEST_F(VehicleDriveTest, SeatingAWheelPlacesItsNodeAndCellsOnceWhereItEnds)
{
    Vehicle* truck = PlaceTiltedTruck();
    WheelSlot& slot = const_cast<WheelSlot&>(truck->GetWheels()[1]);
    Wheel* wheel = slot.m_wheel;
    PhysicBody* body = wheel->GetPhysicBody();
    ASSERT_TRUE(body && body->GetNode());
    StatCounter* relinks = messages.statistics.GetCounter(messages.statistics.FindOrAdd(CStr("relinks to collision cells")));
    ASSERT_TRUE(relinks);
    const struct
    {
        float angle;
        float pitch;
    } cases[] = {{0.0f, 0.0f}, {0.4f, 0.2f}, {-0.5f, -0.3f}};
    for (const auto& c : cases)
    {
        Quaternion pitch;
        pitch.FromAxisAngle(CVector(1, 0, 0), c.pitch);
        wheel->SetRotation(pitch * truck->GetRotation());
        wheel->m_curAngle = c.angle;
        // The counter is set to 0 after the wheel was turned, so relinks caused by the preparation
        // do not count and the 1 belongs to the seating alone.
        relinks->value = 0;
        truck->SeatWheel(slot);
        EXPECT_EQ(1u, relinks->value) << "angle " << c.angle << ": the body's three moves are told as one";
        EXPECT_TRUE(Same(body->GetModelOrigin(), body->GetNode()->GetPosition())) << "angle " << c.angle;
        const Quaternion placed = body->GetNode()->GetRotation();
        const Quaternion model = body->GetModelWorldRotation();
        // The product of two unit quaternions is 1 or -1 for the same rotation, as q and -q turn
        // alike; the absolute value accepts both.
        EXPECT_NEAR(1.0f, std::fabs(placed.x * model.x + placed.y * model.y + placed.z * model.z + placed.w * model.w),
                    1e-5f)
            << "angle " << c.angle << ": the node turned with the seat";
    }
}

TEST_F(VehicleDriveTest, ThrottleLimitsAndTheHandBrake)
{
    Vehicle* truck = Place("truck");
    test::KernelLog log;
    truck->SetThrottle(1.1f, true);
    EXPECT_FLOAT_EQ(1.1f, truck->GetThrottle());
    // This is the next float beyond 1.1 in size, so the limit is exactly 1.1 and includes it. A
    // value beyond it is not cut down but dropped: the old throttle stays and an error is logged.
    truck->SetThrottle(-1.1000001f, true);
    EXPECT_FLOAT_EQ(1.1f, truck->GetThrottle()) << "refused";
    EXPECT_TRUE(log.Contains("Error: throttle too large for "));
    // The limit for letting the hand brake go lies between 0.0005 and 0.002 and holds in both
    // directions. The brake is engaged again for each case, since a larger throttle has released
    // it.
    const struct
    {
        float throttle;
        bool handBrake;
    } cases[] = {{0.0005f, true}, {-0.0005f, true}, {0.002f, false}, {-0.002f, false}};
    for (const auto& c : cases)
    {
        truck->EngageHandBrake();
        truck->SetThrottle(c.throttle, true);
        EXPECT_EQ(c.handBrake, truck->IsHandBrakeOn()) << "throttle " << c.throttle;
    }
}

TEST_F(VehicleDriveTest, AnEmptyTankLimitsThePlayersSpeed)
{
    Vehicle* truck = Place("truck");
    MakePlayers(truck);
    const float full = truck->GetMaxSpeed();
    EXPECT_NEAR(20.0f, full, 1e-3f);
    truck->GetFuelRange()->SetValueToMin();
    // The setting is global to all tests. It is saved and put back by hand, which works because
    // the checks in between are EXPECTs and do not leave the test early.
    const float saved = g_GlobalProperties.m_maxSpeedWithNoFuel;
    g_GlobalProperties.m_maxSpeedWithNoFuel = 0.0f;
    EXPECT_EQ(0.0f, truck->GetMaxSpeed()) << "the setting absent";
    g_GlobalProperties.m_maxSpeedWithNoFuel = 5.0f;
    EXPECT_EQ(5.0f, truck->GetMaxSpeed());
    g_GlobalProperties.m_maxSpeedWithNoFuel = saved;
    // The fuel is still at its minimum and the driver still holds the truck; only the flag
    // changes, so the flag alone decides whether the empty tank counts.
    truck->SetIsPlayerVehicle(false);
    EXPECT_EQ(full, truck->GetMaxSpeed()) << "others drive on an empty tank";
}

TEST_F(VehicleDriveTest, CruisingSpeedStaysWithinTheMaximum)
{
    Vehicle* truck = Place("truck");
    const struct
    {
        float limit;  // 0: none
        float asked;
        // The top speed is 20 m/s. A limit can only lower it: 8 cuts a wish for 10 down to 8,
        // while a limit of 30 leaves 20 in force and cuts 25 to that. A negative wish becomes 0.
        float stored;
    } cases[] = {{0, 100, 20}, {0, -3, 0}, {0, 7, 7}, {8, 10, 8}, {30, 25, 20}};
    for (const auto& c : cases)
    {
        if (c.limit > 0)
            truck->LimitMaxSpeed(c.limit);
        else
            truck->UnlimitMaxSpeed();
        truck->SetCruisingSpeed(c.asked);
        EXPECT_NEAR(c.stored, truck->GetCruisingSpeed(), 1e-3f) << "asked " << c.asked;
    }
}

TEST_F(VehicleDriveTest, PathNextPointsAndThePlaceAtTheEnd)
{
    Vehicle* truck = Place("truck");
    EXPECT_TRUE(Same(CVector(0, 0, 0), truck->GetPathNextPoint())) << "no path";
    ExternalPath path;
    for (float z : {70.0f, 90.0f, 110.0f})
        path.push_back(PathPoint{64.0f, z});
    // The return value numbers the paths given to this vehicle, 1 here and 2 for the next. The
    // move status is 1 while a path is followed, 2 on the way to a single point and 0 at rest.
    EXPECT_EQ(1, truck->SetExternalPath(&path));
    EXPECT_EQ(1, truck->GetMoveStatus());
    // The point after the current one is returned, so a new path answers with its second point.
    // Path points hold only x and z, and y comes out as 0.
    EXPECT_TRUE(Same(CVector(64, 0, 90), truck->GetPathNextPoint()));
    EXPECT_TRUE(Same(CVector(64, 0, 110), truck->GetPathLastPoint()));
    ExternalPath single;
    single.push_back(PathPoint{64.0f, 70.0f});
    EXPECT_EQ(2, truck->SetExternalPath(&single));
    // One is added to each axis, so (64, 0, 70) becomes (65, 1, 71). The point and its follower
    // then differ, and the way between them has a direction.
    EXPECT_TRUE(Same(CVector(65, 1, 71), truck->GetPathNextPoint())) << "a lone point is its own follower, moved";

    Vehicle* other = Place("truck");
    other->SetLinearVelocity(CVector(3, 0, 0));
    const CVector before = other->GetPosition();
    other->PlaceToEndOfPath();
    EXPECT_EQ(0.0f, other->GetLinearVelocity().Length());
    EXPECT_TRUE(Same(before, other->GetPosition())) << "without a path it only stops";
    EXPECT_EQ(0, other->GetMoveStatus());

    Listen(truck, GE_TARGET_REACHED);
    // The third path given to this truck, hence the 3 that the event carries below.
    truck->SetExternalPath(&path);
    truck->PlaceToEndOfPath();
    EXPECT_EQ(0, truck->GetMoveStatus());
    EXPECT_NEAR(64.0f, truck->GetPosition().x, 1e-3f);
    EXPECT_NEAR(110.0f, truck->GetPosition().z, 1e-3f);
    EXPECT_EQ(1, Delivered(GE_TARGET_REACHED));
    EXPECT_EQ(3, events.events.front().m_param1.AsInt()) << "the path's number";
}

TEST_F(VehicleDriveTest, TheHornGoesOffAlsoWithoutAPlayer)
{
    Vehicle* truck = Place("truck");
    truck->SetHorn(true);
    EXPECT_TRUE(truck->IsHornOn());
    truck->SetHorn(false);
    EXPECT_FALSE(truck->IsHornOn()) << "no player to tell, and no crash";
    MakePlayers(Place("plain_vehicle"));
    Listen(truck, GE_PLAYER_VEHICLE_HORN);
    // Two subscriptions are now open, one on the truck and one on the player's driver. Switching
    // on and off still delivers one event in all, so it is neither sent twice nor sent by both.
    g_Player->Subscribe(GE_PLAYER_VEHICLE_HORN, truck->GetId());
    truck->SetHorn(true);
    truck->SetHorn(false);
    EXPECT_EQ(1, Delivered(GE_PLAYER_VEHICLE_HORN));
    truck->SetHorn(false);
    EXPECT_EQ(0, Delivered(GE_PLAYER_VEHICLE_HORN)) << "only when it was on";
}

// ---- probes

TEST_F(VehicleDriveTest, PathCornersReachFurtherOnStraightWays)
{
    Vehicle* truck = Place("truck");
    const CVector at = truck->GetBodyPosition();
    const float width = truck->GetSize().x;
    const float half = truck->GetSize().Length() * 0.5f;
    // The reach is the larger of half the vehicle's diagonal and a multiple of its width: 2.2
    // widths when the way goes straight on, 0.2 when it turns back, and three times as far when
    // not strict. In the last case the points are 5 mm apart, too close to give a direction, and
    // count like turning back.
    const struct
    {
        CVector point, following;
        bool strict;
        float reach;
    } cases[] = {
        {at + CVector(0, 0, 10), at + CVector(0, 0, 20), true, std::max(2.2f * width, half)},
        {at + CVector(0, 0, 10), at + CVector(0, 0, 0), true, std::max(0.2f * width, half)},
        {at + CVector(0, 0, 10), at + CVector(0, 0, 20), false, 3 * std::max(2.2f * width, half)},
        {at + CVector(0, 0, 10), at + CVector(0, 0, 10.005f), true, std::max(0.2f * width, half)},
    };
    for (const auto& c : cases)
    {
        const PathCorner corner = truck->GetPathCorner(c.point, c.following, c.strict);
        EXPECT_NEAR(c.reach, corner.reachRadius, 0.01f * width);
        EXPECT_EQ(0.0f, corner.brakingDistance) << "standing";
    }
    truck->SetLinearVelocity(CVector(0, 0, 10));
    const PathCorner turn = truck->GetPathCorner(at + CVector(0, 0, 10), at + CVector(10, 0, 10), true);
    // A corner of 90 degrees at 10 m/s needs 1.5708 x 100 x 0.025484 = 4.0 m of braking. The
    // corner asked for next is 3 m away, closer than that, so the direction comes back as zero.
    EXPECT_NEAR(1.5707964f * 100.0f * 0.025484199f, turn.brakingDistance, 0.05f);
    EXPECT_TRUE(Same(CVector(0, 0, 0), truck->GetDirectionToPoint(at + CVector(0, 0, 3), at + CVector(10, 0, 3))))
        << "too fast for the corner: slow down first";
}

TEST_F(VehicleDriveTest, APointIsPassedWithinReachAndBeyondItsOrigin)
{
    Vehicle* truck = Place("truck");
    const CVector at = truck->GetBodyPosition();
    const float width = truck->GetSize().x;
    // The truck stands still and the point moves. A point 1 m behind has been passed, with the
    // truck on the way to the next. At -40 the truck is 30 m beyond even the following point, too
    // far off to count as having passed.
    const struct
    {
        float z;  // the point, on a way along +z
        bool passed;
    } cases[] = {{0.1f * width, true}, {0.3f * width, false}, {-1.0f, true}, {-40.0f, false}, {5.0f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.passed, truck->IsPointPassed(at + CVector(0, 0, c.z), at + CVector(0, 0, c.z + 10), true))
            << "z " << c.z;
}

TEST_F(VehicleDriveTest, AnObstacleOverlappingByAMetreClearsTheWishAndPushesAway)
{
    Vehicle* truck = Place("truck");
    const CVector at = truck->GetBodyPosition();
    // The data is counted by reference, so the pointer's deleter releases it rather than deleting
    // it. The AddRef below takes the reference which that release gives back.
    std::unique_ptr<GeomUserData, void (*)(GeomUserData*)> obstacle(new GeomUserData(-1, nullptr, 2.0f),
                                                                   [](GeomUserData* d) { d->Release(); });
    obstacle->AddRef();
    ASSERT_NE(nullptr, obstacle->m_sphere);
    dGeomSetPosition(obstacle->m_sphere->GetGeom(), at.x + 0.5f, at.y, at.z);
    CVector desired(0, 0, 1);
    const CVector push = truck->AvoidObstacle(obstacle.get(), at, at, CVector(0, 0, 0), CVector(0, 0, 1), true, desired);
    const float coeff = g_GlobalProperties.m_repulsiveCoeff;
    EXPECT_TRUE(Same(CVector(0, 0, 0), desired));
    // The obstacle's centre is on the +x side, so straight away means -x. The sideways tenth
    // happens to point along +x here, which leaves -0.9 of the coefficient.
    EXPECT_NEAR(-coeff + 0.1f * coeff, push.x, 1e-4f) << "straight away, a tenth to the side";
    EXPECT_NEAR(0.0f, push.z, 1e-4f);
}

TEST_F(VehicleDriveTest, AnObstacleStraightAheadBrakesAFastVehicle)
{
    Vehicle* truck = Place("truck");
    const CVector at = truck->GetBodyPosition();
    std::unique_ptr<GeomUserData, void (*)(GeomUserData*)> obstacle(new GeomUserData(-1, nullptr, 1.0f),
                                                                   [](GeomUserData* d) { d->Release(); });
    obstacle->AddRef();
    dGeomSetPosition(obstacle->m_sphere->GetGeom(), at.x, at.y, at.z + 30);
    const CVector velocity(0, 0, 20);
    // The looking box is laid along the velocity before the obstacle is judged, so the obstacle 30
    // m ahead is met with a probe set for this speed.
    truck->PlaceProbeBox(true, at, at + CVector(0, 0, 100), velocity);
    CVector desired(0, 0, 1);
    const CVector push = truck->AvoidObstacle(obstacle.get(), at, at + velocity, velocity, velocity, true, desired);
    EXPECT_TRUE(Same(CVector(0, 0, 0), desired)) << "20 m/s needs more than the 9 m left to stop";
    EXPECT_LT(push.z, 0.0f) << "pushed back";
    const float back = std::fabs(push.z);
    EXPECT_NEAR(0.5f * back, std::fabs(push.x), 1e-3f * back + 1e-6f) << "half of it to the side";

    // The same obstacle at 1 m/s: the wish has to come back unchanged, so it was the speed that
    // cleared it above and not the mere presence of something ahead.
    CVector slowWish(0, 0, 1);
    truck->AvoidObstacle(obstacle.get(), at, at + CVector(0, 0, 1), CVector(0, 0, 1), CVector(0, 0, 1), true,
                         slowWish);
    EXPECT_TRUE(Same(CVector(0, 0, 1), slowWish)) << "a slow vehicle stops in time";
}

TEST_F(VehicleDriveTest, AProbeIsNoLongerThanTheWayToTheDestination)
{
    Vehicle* truck = Place("truck");
    const CVector at = truck->GetBodyPosition();
    // The length is the smaller of the distance and the box's default: 5 m stays 5, while 500 m is
    // cut. The looking box points along the velocity, +z here, and the target box towards the
    // destination, +x.
    const struct
    {
        bool look;
        float distance;
        float length;
    } cases[] = {{false, 5, 5}, {false, 500, g_GlobalProperties.m_defaultTargetBoxLength}, {true, 3, 3},
                 {true, 500, g_GlobalProperties.m_defaultLookBoxLength}};
    for (const auto& c : cases)
    {
        truck->PlaceProbeBox(c.look, at, at + CVector(c.distance, 0, 0), CVector(0, 0, 1));
        const GeomBox* box = truck->GetProbeBox(c.look);
        EXPECT_NEAR(c.length, box->GetLengths().z, 1e-3f);
        EXPECT_NEAR(2.0f * truck->GetSize().y, box->GetLengths().y, 1e-3f);
        const dReal* centre = dGeomGetPosition(box->GetGeom());
        const CVector towards = c.look ? CVector(0, 0, 1) : CVector(1, 0, 0);
        // A box geom's position is its centre. Half a length ahead of the body puts its near end
        // at the vehicle.
        const CVector expected = at + towards * (c.length * 0.5f);
        EXPECT_NEAR(expected.x, float(centre[0]), 1e-3f);
        EXPECT_NEAR(expected.z, float(centre[2]), 1e-3f);
    }
}

// ---- far from the player

TEST_F(VehicleDriveTest, PhysicsSwitchesByDistanceWithHysteresis)
{
    Vehicle* players = Place("truck");
    MakePlayers(players);
    Vehicle* truck = Place("truck");
    const float on = g_GlobalProperties.m_distToTurnOnPhysics;
    const float off = g_GlobalProperties.m_distToTurnOffPhysics;
    const struct
    {
        float distance;
        bool simulated;
    } cases[] = {{(on + off) * 0.5f, true}, {off + 5, false}, {(on + off) * 0.5f, false}, {on - 5, true}};
    for (const auto& c : cases)
    {
        truck->SetPositionImpl(players->GetPosition() + CVector(c.distance, 0, 0));
        truck->UpdatePhysicsByDistance();
        EXPECT_EQ(c.simulated, truck->IsUpdatingByODE()) << "at " << c.distance;
    }
    players->SetPositionImpl(truck->GetPosition() + CVector(off + 50, 0, 0));
    players->UpdatePhysicsByDistance();
    EXPECT_TRUE(players->IsUpdatingByODE()) << "the player's own vehicle stays";
}

TEST_F(VehicleDriveTest, UnderWaterAVehicleLosesAFifthOfItsChassisHealthASecond)
{
    // The water grid is read in cells of 32 m; the vehicle at (64, 0.8, 64)
    // stands in cell (2, 2). Water 50 m up covers it whole; 0.5 m does not.
    // A chassis alone: no cabin or basket armour reduces the damage.
    Vehicle* truck = Place("plain_vehicle");
    ASSERT_LT(truck->GetArmourDurability(), 0.0001f);
    int16_t* water = level->land->GetWaterMapForWrite();
    ASSERT_NE(nullptr, water);
    const int cells = level->land->GetCellGridSize();
    const struct
    {
        float level;
        float dt;
        float lostShare;  // of the chassis' maximum health
    } cases[] = {{50.0f, 0.1f, 0.02f}, {50.0f, 0.25f, 0.05f}, {0.5f, 0.25f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dt);
        // The map stores heights as whole steps of the height scale, so the level is divided by it
        // and rounded before it goes into each cell.
        const int16_t stored = int16_t(std::lround(c.level / Landscape::kHeightScale));
        for (int i = 0; i < cells * cells; ++i)
            water[i] = stored;
        const float before = truck->GetHealth();
        truck->CheckWaterDeath(c.dt);
        // The damage is queued; the object's own update takes it.
        truck->Obj::Update(c.dt, 0);
        EXPECT_NEAR(c.lostShare * truck->GetMaxHealth(), before - truck->GetHealth(), 1e-3f);
    }
}

class VehicleKinematicsTest : public VehicleDriveTest
{
protected:
    // A truck taken out of the physics world, turned by the angle about x.
    Vehicle* Kinematic(const char* prototype, float tilt)
    {
        Vehicle* vehicle = Place(prototype);
        // Leaving the physics hands the motion to the vehicle's kinematics, which the tests then
        // step directly with Move and Turn. The tilt is set afterwards, so the simulation has no
        // part in it.
        vehicle->SetUpdatingByODE(false);
        Quaternion turn;
        turn.FromAxisAngle(CVector(1, 0, 0), tilt);
        vehicle->SetRotation(turn);
        return vehicle;
    }
};

TEST_F(VehicleKinematicsTest, OnASlopeItSlidesUnlessBrakingHard)
{
    Vehicle* truck = Kinematic("truck", 0.2f);
    const CVector up = RotateVector(truck->GetRotation(), CVector(0, 1, 0));
    const CVector gravity(0, -9.81f, 0);
    // Taking the part along the vehicle's up out of gravity leaves the pull down the slope. At 0.2
    // rad its z part is 9.81 x sin 0.2 x cos 0.2 = 1.91 m/s2, so 0.1 s from rest covers about
    // 0.0096 m along z.
    const CVector slope = gravity - up * DotProduct(gravity, up);  // per kilogram
    VehicleKinematics* motion = truck->GetKinematics();
    ASSERT_NE(nullptr, motion);
    truck->SetThrottle(0.0f, false);
    const CVector p = truck->GetPosition();
    motion->Move(0.1f);
    // From rest the step covers a·dt²/2, so the ground lets it go a·dt/2.
    // The ground only counts what was covered across it.
    const CVector v = motion->GetVelocity();
    EXPECT_NEAR(std::fabs(slope.z) * 0.1f * 0.5f, v.Length(), 1e-4f);
    EXPECT_NEAR(slope.z / slope.Length(), v.z / v.Length(), 1e-4f) << "down the slope";
    EXPECT_NEAR(p.z + slope.z * 0.005f, truck->GetPosition().z, 1e-3f);
    EXPECT_TRUE(Same(v, truck->GetLinearVelocity())) << "the vehicle answers the record's velocity";

    Vehicle* held = Kinematic("truck", 0.2f);
    held->SetBrake(1.0f);
    const CVector q = held->GetPosition();
    held->GetKinematics()->Move(0.1f);
    EXPECT_NEAR(0.0f, held->GetKinematics()->GetVelocity().Length(), 1e-5f);
    EXPECT_NEAR(q.x, held->GetPosition().x, 1e-4f);
    EXPECT_NEAR(q.z, held->GetPosition().z, 1e-4f);
}

TEST_F(VehicleKinematicsTest, TheWorldsEdgeHoldsIt)
{
    Vehicle* truck = Kinematic("truck", 0.0f);
    const float size = float(GetGameWorldSize());
    ASSERT_GT(size, 100.0f);
    truck->SetPositionImpl(CVector(size - 1, 0.8f, 64));
    truck->SetBrake(0.0f);
    // At 50 m/s the step would cover 5 m, but the edge is 1 m away. The truck stops on it, and the
    // velocity is cut to the metre really covered: 1 / 0.1 = 10 m/s.
    truck->GetKinematics()->SetVelocity(CVector(50, 0, 0));
    truck->GetKinematics()->Move(0.1f);
    EXPECT_NEAR(size, truck->GetPosition().x, 1e-2f);
    EXPECT_LE(truck->GetKinematics()->GetVelocity().Length(), 10.0f + 1e-3f) << "1 m in 0.1 s";
}

// Far beyond the landscape's cells the soil under the vehicle is the
// default one; its cell is never computed (the conversion would overflow).
TEST_F(VehicleKinematicsTest, FarBeyondTheCellsTheSoilIsTheDefault)
{
    Vehicle* truck = Kinematic("truck", 0.0f);
    for (float far : {1e12f, -1e12f})
    {
        truck->SetPositionImpl(CVector(far, 0.8f, far));
        truck->GetKinematics()->SetVelocity(CVector(0, 0, 0));
        truck->GetKinematics()->Move(0.1f);
        // Both signs are tried because either place lies outside what an int can hold.
        EXPECT_TRUE(std::isfinite(truck->GetKinematics()->GetVelocity().Length())) << far;
    }
}

TEST_F(VehicleKinematicsTest, StraightWheelsAndASingleAxleKeepTheHeading)
{
    // A wheel turned by 0.005 rad counts as straight. A cart has one axle and so no second one to
    // form a turning circle with; the finite check catches a division by that missing distance.
    const struct
    {
        const char* prototype;
        float angle;
        bool turns;
    } cases[] = {{"truck", 0.005f, false}, {"truck", 0.3f, true}, {"cart", 0.3f, false}};
    for (const auto& c : cases)
    {
        Vehicle* vehicle = Kinematic(c.prototype, 0.0f);
        vehicle->GetWheels()[0].m_wheel->m_curAngle = c.angle;
        vehicle->GetKinematics()->SetVelocity(CVector(0, 0, 5));
        const CVector before = vehicle->GetDirection();
        vehicle->SetThrottle(0.5f, false);
        vehicle->GetKinematics()->Turn(0.1f);
        const CVector after = vehicle->GetDirection();
        EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.z)) << c.prototype;
        // A product below 0.99999 means a turn of more than about 0.0045 rad, so rounding does not
        // pass for a change of heading.
        EXPECT_EQ(c.turns, DotProduct(before, after) < 0.99999f) << c.prototype << " at " << c.angle;
    }
}

}  // namespace

namespace {

// ---- far from the player

TEST_F(VehicleKinematicsTest, AFarVehicleLeavesThePhysicsKeepsDrivingAndComesBackNearThePlayer)
{
    Vehicle* players = Place("truck");
    MakePlayers(players);
    players->SetPositionImpl(CVector(300, 0.8f, 300));
    Vehicle* truck = Place("truck");
    truck->SetPositionImpl(CVector(700, 0.8f, 300));
    truck->SetCruisingSpeed(8.0f);
    truck->MoveToPoint(CVector(700, 0, 900));
    truck->Update(0.05f, 0);
    ASSERT_FALSE(truck->IsUpdatingByODE()) << "400 m from the player";
    const float start = truck->GetPosition().z;
    float previous = start;
    uint64_t hash = 1469598103934665603ull;
    for (int frame = 0; frame < 60; ++frame)
    {
        truck->Update(0.05f, 0);
        EXPECT_GE(truck->GetPosition().z, previous - 1e-4f) << "frame " << frame;
        previous = truck->GetPosition().z;
        const CVector p = truck->GetPosition();
        // Positions go into the hash in whole centimetres, so tiny differences mostly vanish while
        // a changed course shows. The expected number stands for the whole run of 60 frames and
        // must be renewed when the motion is changed on purpose.
        for (float v : {p.x, p.y, p.z})
            test::HashValue(hash, int64_t(std::lround(v * 100)));
    }
    EXPECT_EQ(3790653972550932788u, hash);
    EXPECT_GT(truck->GetPosition().z - start, 5.0f) << "it drove on, on the ground";
    // The drive lets go above 8.1 m/s; one step adds at most μ g dt.
    EXPECT_LT(truck->GetLinearVelocity().Length(), 8.1f + 9.81f * 0.05f) << "at its cruising speed";
    EXPECT_NEAR(0.0f, truck->GetPosition().x - 700.0f, 0.5f) << "straight on";
    players->SetPositionImpl(truck->GetPosition() + CVector(50, 0, 0));
    truck->Update(0.05f, 0);
    EXPECT_TRUE(truck->IsUpdatingByODE()) << "50 m from the player";
}

}  // namespace

namespace {

// ---- driving on flat ground

// A racer (a truck on long legs: only its wheels touch the ground) on a
// floor 128 m a side, settled for a second, then driven frame by frame: the
// vehicle's update, the container's flush, collision and the step at
// 100 Hz.
class VehicleRoadTest : public VehicleDriveTest
{
protected:
    Vehicle* Settle(const CVector& at, const char* prototype = "racer")
    {
        // The box is 1 m high with its centre at -0.5, so the floor's surface lies at y = 0.
        level->AddStaticBox(CVector(128, 1, 128), CVector(64, -0.5f, 64), 0, 0);
        Vehicle* racer = MakeVehicle(prototype, at);
        level->world.container->ProcessQueues();
        racer->SetPositionImpl(at);
        racer->SetUpdatingByODE(true);
        racer->LinkToCells();
        // The wheels are objects with cells of their own. They are linked as well as the vehicle,
        // since it is the wheels that must meet the floor.
        for (const WheelSlot& slot : racer->GetWheels())
            slot.m_wheel->LinkToCells();
        AIFrameTime::Set(0.01f, 0);
        Run(racer, 100);
        return racer;
    }
    void Frame(Vehicle* vehicle, uint64_t& hash)
    {
        // The order is part of the test: the update sets motors and forces, the collision finds
        // the contacts for the current places, and only then does the step move the bodies. The
        // cells follow last, ready for the next frame's collision, and the hash takes the place
        // after the step.
        vehicle->Update(0.01f, 0);
        level->world.container->FlushPhysicStateChanges();
        dynamicScene.Collide(0.01f);
        dynamicScene.PhysicsStep(0.01f);
        level->land->UpdateCollisionCells();
        const CVector p = vehicle->GetPosition();
        for (float v : {p.x, p.y, p.z})
            test::HashValue(hash, int64_t(std::lround(v * 100)));
    }
};

TEST_F(VehicleRoadTest, FullThrottleReachesTheCabinsTopSpeedThroughEveryGear)
{
    Vehicle* racer = Settle(CVector(64, 1.4f, 6));
    MakePlayers(racer);
    const float top = racer->GetMaxSpeed();
    ASSERT_NEAR(20.0f, top, 1e-3f);
    std::vector<int> gears{racer->GetCurrentGear()};
    uint64_t hash = 1469598103934665603ull;
    int frame = 0;
    for (; frame < 1000 && racer->GetLinearVelocity().Length() < 0.9f * top; ++frame)
    {
        // The throttle is given anew in each frame, as by a player who holds the pedal down; the
        // player's update has no Movement step to set it.
        racer->SetThrottle(1.0f, true);
        Frame(racer, hash);
        if (racer->GetCurrentGear() != gears.back())
            gears.push_back(racer->GetCurrentGear());
    }
    EXPECT_GE(racer->GetLinearVelocity().Length(), 0.9f * top) << "after " << frame << " frames";
    for (int i = 0; i < 100; ++i)
    {
        racer->SetThrottle(1.0f, true);
        Frame(racer, hash);
        if (racer->GetCurrentGear() != gears.back())
            gears.push_back(racer->GetCurrentGear());
    }
    EXPECT_NEAR(top, racer->GetLinearVelocity().Length(), 0.1f * top) << "and holds it";
    // A gear may drop back for a frame while the wheels bite; each is first
    // reached in order, and the last one holds.
    std::vector<int> firstReached;
    // Only the first appearance of each gear is kept, so a run such as 0, 1, 0, 1, 2 still counts
    // as 0, 1, 2.
    for (int gear : gears)
        if (std::find(firstReached.begin(), firstReached.end(), gear) == firstReached.end())
            firstReached.push_back(gear);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), firstReached);
    EXPECT_EQ(4, racer->GetCurrentGear());
    EXPECT_GT(racer->GetPosition().z, 6.0f) << "forward";
    // A change to the drive, the steering or the step shows here first.
    EXPECT_EQ(435, frame);
    // The hash covers the 435 frames up to 18 m/s and the 100 after them, so a change in either
    // part shows.
    EXPECT_EQ(239299291612012522u, hash);
}

TEST_F(VehicleRoadTest, DrivingToAPointArrivesAndStops)
{
    Vehicle* racer = Settle(CVector(64, 1.4f, 20));
    racer->SetCruisingSpeed(8.0f);
    const CVector goal(64, 0, 60);
    racer->MoveToPoint(goal);
    uint64_t hash = 1469598103934665603ull;
    int frame = 0;
    // The status leaves 2 when the goal is reached; the limit of 1500 frames, 15 s, ends the loop
    // for a racer that never arrives. 561 frames are 5.61 s for 40 m at up to 8 m/s.
    for (; frame < 1500 && racer->GetMoveStatus() == 2; ++frame)
        Frame(racer, hash);
    EXPECT_EQ(0, racer->GetMoveStatus()) << "after " << frame << " frames";
    const CVector at = racer->GetPosition();
    EXPECT_LT(std::hypot(at.x - goal.x, at.z - goal.z), racer->GetSize().Length());
    for (int i = 0; i < 200; ++i)
        Frame(racer, hash);
    EXPECT_LT(racer->GetLinearVelocity().Length(), 0.5f) << "it stopped there";
    EXPECT_EQ(561, frame);
    EXPECT_EQ(1734493106372974414u, hash);
}

TEST_F(VehicleRoadTest, AnExternalPathIsFollowedToItsEnd)
{
    Vehicle* racer = Settle(CVector(64, 1.4f, 15));
    racer->SetCruisingSpeed(6.0f);
    Listen(racer, GE_TARGET_REACHED);
    ExternalPath path;
    for (const PathPoint& p : {PathPoint{64, 35}, PathPoint{70, 60}, PathPoint{90, 75}, PathPoint{100, 100}})
        path.push_back(p);
    const int index = racer->SetExternalPath(&path);
    uint64_t hash = 1469598103934665603ull;
    int frame = 0;
    int passed = 0;
    for (; frame < 3000 && racer->GetMoveStatus() == 1; ++frame)
    {
        const int before = racer->GetPathNum();
        Frame(racer, hash);
        // The path's number goes up when a point is passed. Reaching the last of the four points
        // ends the path instead, so 3 is the full count.
        passed += racer->GetPathNum() > before ? 1 : 0;
    }
    EXPECT_EQ(0, racer->GetMoveStatus()) << "after " << frame << " frames";
    EXPECT_EQ(3, passed) << "the first three in turn; the last one ends the path";
    const CVector at = racer->GetPosition();
    EXPECT_LT(std::hypot(at.x - 100, at.z - 100), 3 * racer->GetSize().Length());
    ASSERT_EQ(1, Delivered(GE_TARGET_REACHED));
    EXPECT_EQ(index, events.events.front().m_param1.AsInt());
    EXPECT_EQ(1631, frame);
    EXPECT_EQ(5145114725131266565u, hash);
}

}  // namespace

namespace {

// ---- cruising on flat ground, the container's frame

// The truck's numbers (tests/data/vehicles): a 400 kg chassis, a 50 kg
// cabin of 900 N m and 72 km/h, a 50 kg basket and four 20 kg wheels; the
// five gears with the shift limits 1500 and 3500 rpm. Settled as the racer
// is; then each frame is the container's update, the flush, collision and
// the step at 100 Hz.
class VehicleCruiseTest : public VehicleRoadTest
{
protected:
    // Hides the racer's version, with the starting place fixed and the prototype to be named.
    Vehicle* Settle(const char* prototype) { return VehicleRoadTest::Settle(CVector(64, 1.4f, 6), prototype); }
    void Frame()
    {
        // The container updates all its objects and not the one vehicle only, so wheels and other
        // parts take their own updates too, unlike in the frame of the road tests.
        level->world.container->Update(0.01f, 0, false);
        level->world.container->FlushPhysicStateChanges();
        dynamicScene.Collide(0.01f);
        dynamicScene.PhysicsStep(0.01f);
        level->land->UpdateCollisionCells();
    }
    static float Speed(const Vehicle* vehicle) { return vehicle->GetLinearVelocity().Length(); }
};

TEST_F(VehicleCruiseTest, ATruckOnWheelsThatCarryItReachesItsCruisingSpeedOnFlatGround)
{
    Vehicle* truck = Settle("road_truck");
    // 400 + 50 + 50 + 4 x 20 = 580 kg: the wheels count towards the vehicle's mass. The cabin's 72
    // km/h are the 20 m/s checked below.
    EXPECT_NEAR(580.0f, truck->GetMass(), 0.01f);
    EXPECT_FLOAT_EQ(900.0f, truck->GetMaxTorque());
    EXPECT_NEAR(20.0f, truck->GetMaxSpeed(), 1e-4f);
    const float cruising = truck->GetCruisingSpeed();
    EXPECT_NEAR(20.0f, cruising, 1e-4f) << "its top speed unless told";
    EXPECT_EQ(0, truck->GetCurrentGear());
    // The goal lies beyond where the truck will be: it drives on.
    truck->MoveToPoint(CVector(64, 0, 124));
    std::vector<int> gears{truck->GetCurrentGear()};
    int frame = 0;
    for (; frame < 1000 && Speed(truck) < 0.95f * cruising; ++frame)
    {
        Frame();
        if (truck->GetCurrentGear() != gears.back())
            gears.push_back(truck->GetCurrentGear());
    }
    // 500 frames are 5 s to reach 19 m/s. The loop itself allows twice as many, so a slow truck
    // fails here with its speed shown.
    EXPECT_LT(frame, 500) << "at " << Speed(truck) << " m/s";
    float slowest = cruising, fastest = 0;
    for (int i = 0; i < 200; ++i)
    {
        Frame();
        slowest = std::min(slowest, Speed(truck));
        fastest = std::max(fastest, Speed(truck));
    }
    EXPECT_GT(slowest, 0.95f * cruising) << "it holds its speed";
    // The drive lets go 0.1 above the cruising speed; one step adds at
    // most what the wheels' grip gives.
    EXPECT_LT(fastest, cruising + 0.2f);
    EXPECT_EQ(2, truck->GetMoveStatus()) << "still on its way";
    EXPECT_NEAR(64.0f, truck->GetPosition().x, 0.5f) << "straight on";
    // Up through the gears to the fourth (ratio 1.0): at 20 m/s its engine
    // turns 1.0 x 3.5 x 108 x 50 rad/s / 2 pi = 3008 rpm, below the shift
    // up at 3500, so the fifth gear is not needed.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), gears);
    // Speed over the radius of 0.4 m is the spin of a wheel that rolls without slipping. The 150
    // rpm allowed, about 5 percent, leave room for the slip of driven wheels.
    EXPECT_NEAR(1.0f * 3.5f * 108.0f * (Speed(truck) / 0.4f) * 0.15915494f, truck->GetEngineRpm(), 150.0f);
}

// Why the fixture's plain truck crawls: its wheels keep the default
// suspension, a spring of ERP / (h CFM) = 0.8 / (0.01 x 0.1) = 800 N/m,
// which would give way by 580 x 9.81 / (4 x 800) = 1.8 m under it; the body
// sinks until its cabin, reaching 0.5 below the body, rests on the floor,
// and the wheels lose their grip. On wheels that carry it the body stands
// at the load points' 0.2 plus the hover of 0.1 above its wheels' centres.
TEST_F(VehicleCruiseTest, TheDefaultSuspensionGivesWayUnderTheTruckUntilItRestsOnItsCabin)
{
    const struct
    {
        const char* prototype;
        float height;  // of the settled body
        bool drives;
    } cases[] = {{"truck", 0.5f, false}, {"road_truck", 0.4f + 0.2f + 0.1f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        Vehicle* truck = Settle(c.prototype);
        for (const WheelSlot& slot : truck->GetWheels())
            EXPECT_NEAR(0.4f, slot.m_wheel->GetPosition().y, 0.01f) << "each wheel on the floor";
        EXPECT_NEAR(c.height, truck->GetPosition().y, 0.02f);
        truck->MoveToPoint(CVector(64, 0, 124));
        for (int i = 0; i < 300; ++i)
            Frame();
        // Both trucks start at z = 6 and have 3 s. The one on its wheels gets past 20; the other
        // rests on its cabin and does not.
        EXPECT_EQ(c.drives, truck->GetPosition().z > 20.0f) << "at z " << truck->GetPosition().z;
        // The removed truck goes only when the queues run. Without this the next one would be set
        // down on the same spot and collide with it.
        truck->Remove();
        level->world.container->ProcessQueues();
    }
}

}  // namespace
