// The vehicle's combat helpers and weapon controls: firing at a point with
// the per-gun tests, the smoke screen, the range, special weapons, the
// target under the cursor and the homing lock, the pointed reports, burst
// fire and one part's trigger.
#include "GunTestSupport.h"

#include "support/FakeClock.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/ProcessManager.h"
#include "Server/Roles/VehicleRoleCoward.h"
#include "Server/Statistic/StatisticKinds.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Client.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "scene/servers/DecalsServer.h"
#include "scene/servers/SoundsServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using test::TestLauncher;

// The application's cursor services, scripted.
class PickingHost : public test::VehicleMessageHost
{
public:
    bool IsPickingAllowed() override { return allowed; }
    // Each out pointer may be null, so a caller can ask for the point alone or the object alone.
    // Without a hit both are left as they were.
    bool PickUnderCursor(CVector* point, Object** object) override
    {
        if (!hit)
            return false;
        if (point)
            *point = pickedPoint;
        if (object)
            *object = picked;
        return true;
    }
    void GetCursorPosition(int& x, int& y) override
    {
        x = cursorX;
        y = cursorY;
    }
    // The host hands out its own recording device, so a test can load a sound into it and end a
    // voice by hand.
    SoundDevice* GetSoundDevice() override { return &sound; }
    RecordingSoundDevice sound;
    // By default picking is allowed but hits nothing, so a test that needs just the screen or the
    // sound device has no object under its cursor.
    bool allowed = true;
    bool hit = false;
    CVector pickedPoint{0, 0, 0};
    Object* picked = nullptr;
    int cursorX = 0, cursorY = 0;
};

// The fixture puts its own recorder in place of the world's event receivers and keeps the global
// burst and lock settings from before the test. A test may therefore overwrite those settings; the
// destructor brings them back.
class VehicleWeaponsTest : public test::GunLevelTest
{
protected:
    VehicleWeaponsTest()
    {
        LoadGunFile("guns.xml");
        // SetReceivers gives back the receivers it replaces. They are kept because the destructor
        // has to reinstall them.
        m_previousReceivers = level->world.events.SetReceivers(&events);
    }
    ~VehicleWeaponsTest() override
    {
        // The recorder is a member and dies with the fixture, so the world must stop pointing at
        // it before the members are destroyed.
        level->world.events.SetReceivers(m_previousReceivers);
        g_GlobalProperties.m_minBurstTime = m_savedBurst[0];
        g_GlobalProperties.m_maxBurstTime = m_savedBurst[1];
        g_GlobalProperties.m_timeBetweenBursts = m_savedBurst[2];
        g_GlobalProperties.m_lockTimeout = m_savedLock;
    }
    // The common truck: two single guns, a special one and a compound gun. Returns null when
    // GunTruck does, which the tests catch with their own assertion.
    Vehicle* Truck()
    {
        Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_endless"}, {"GUN_BACK", "gun_endless"},
                                   {"SPECIAL", "gun_special"}, {"TWIN", "twin"}});
        if (truck)
            for (const auto& entry : truck->GetParts())
            {
                // Read as radians, stops of -4 and 4 reach past a half turn (3.14) either way, so
                // the stops do not decide whether a gun can face a test's point.
                if (Gun* gun = dynamic_cast<Gun*>(entry.second))
                    gun->SetStopAngles(-4, 4);
                // The part list holds the compound gun itself, so its sub-guns have to be reached
                // through GetGuns.
                if (CompoundGun* twin = dynamic_cast<CompoundGun*>(entry.second))
                    for (Gun* gun : twin->GetGuns())
                        gun->SetStopAngles(-4, 4);
            }
        return truck;
    }
    // A loose gun serves as the target, because the tests need no more of it than an id, a
    // position and, once, its death.
    TestLauncher* TargetAt(const CVector& at)
    {
        TestLauncher* target = MakeGun("gun_machinegun");
        if (target)
            target->SetPosition(at);
        return target;
    }
    // The listener is made on first use and shared by later subscriptions. It does nothing itself:
    // the recorder is what counts the deliveries.
    void Listen(Vehicle* vehicle, int eventId)
    {
        if (!m_listener)
            m_listener = level->Create<Obj>("scrap");
        vehicle->Subscribe(eventId, m_listener->GetId());
    }
    // Clears the record before running the queue, so the count covers just what this call
    // delivers. Events of other kinds stay readable in the record until the next call.
    int Delivered(int eventId)
    {
        events.events.clear();
        level->world.events.Update(0.0f, 1);
        return events.Count(eventId);
    }

    test::RecordedEvents events;

private:
    GameEventReceivers* m_previousReceivers = nullptr;
    Obj* m_listener = nullptr;
    // The initialisers of these two members run before any test body, so they hold the settings
    // from before the test changed them.
    int m_savedBurst[3] = {g_GlobalProperties.m_minBurstTime, g_GlobalProperties.m_maxBurstTime,
                           g_GlobalProperties.m_timeBetweenBursts};
    float m_savedLock = g_GlobalProperties.m_lockTimeout;
};

TEST_F(VehicleWeaponsTest, AGunThatMayNotFireStopsAndKeepsItsTarget)
{
    Vehicle* truck = Truck();
    ASSERT_TRUE(truck);
    TestLauncher* front = PartOf(truck, "GUN_FRONT");
    TestLauncher* back = PartOf(truck, "GUN_BACK");
    ASSERT_TRUE(front && back);
    TestLauncher* target = TargetAt(front->GetAimOrigin() + CVector(0, 0, 30));
    ASSERT_TRUE(target);
    const CVector point = target->GetPosition();
    // The guns are turned apart on purpose, front at the point ahead and back 30 units to the
    // side, so that a single call meets one gun that may fire and one that may not.
    front->TurnToPoint(point, 1.0f);
    back->TurnToPoint(front->GetAimOrigin() + CVector(30, 0, 0), 1.0f);
    // 42 is a marker. If the call wrote its new target into the gun it stops, the marker would be
    // gone afterwards.
    back->SetTargetId(42);
    back->SetFiring(true);
    // The back gun must be firing beforehand, or finding it silent after the call would prove
    // nothing.
    ASSERT_TRUE(back->IsFiring());
    truck->FireFromWeaponCustom(true, point, target);
    EXPECT_EQ(1, front->fires);
    EXPECT_EQ(target->GetId(), front->GetTargetId());
    EXPECT_TRUE(front->IsFiring());
    EXPECT_FALSE(back->IsFiring());
    EXPECT_EQ(42, back->GetTargetId());
    // The compound gun is switched without the tests, at the same target.
    CompoundGun* twin = PartOf<CompoundGun>(truck, "TWIN");
    ASSERT_TRUE(twin);
    for (Gun* gun : twin->GetGuns())
        EXPECT_EQ(target->GetId(), gun->GetTargetId());
}

TEST_F(VehicleWeaponsTest, ASmokeScreenStopsAnAIVehiclesGunsButNotThePlayers)
{
    for (bool player : {false, true})
    {
        Vehicle* truck = Truck();
        ASSERT_TRUE(truck);
        TestLauncher* front = PartOf(truck, "GUN_FRONT");
        const CVector point = front->GetAimOrigin() + CVector(0, 0, 30);
        // The gun already faces the point and is in range, so for the AI vehicle the smoke is what
        // is left to hold its fire.
        front->TurnToPoint(point, 1.0f);
        truck->SetIsPlayerVehicle(player);
        truck->EnterSmokeScreen();
        truck->FireFromWeaponCustom(true, point, nullptr);
        EXPECT_EQ(player ? 1 : 0, front->fires) << player;
        // The player mark is taken off again, so that no truck keeps it into the next pass or the
        // teardown.
        truck->SetIsPlayerVehicle(false);
    }
}

// A role that keeps its distance makes its vehicle fight from nearer: the
// range is scaled by the role's prototype, then by the global factor.
TEST_F(VehicleWeaponsTest, TheRolesFiringRangeCoefficientScalesTheRange)
{
    // The kernel can know the class already from an earlier registration, so it is registered only
    // when the lookup finds nothing.
    if (!g_Kernel->FindClass(CStr("VehicleRoleCoward")))
        g_Kernel->RegisterClass(VehicleRoleCoward::GetStaticClass());
    test::LoadPrototypeText(level->prototypes, "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<Prototypes>\n"
                                               "<Prototype Class=\"VehicleRoleCoward\" Name=\"coward\" />\n"
                                               "<Prototype Class=\"VehicleRoleCoward\" Name=\"farCoward\" "
                                               "FiringRangeCoeff=\"2\" />\n"
                                               "</Prototypes>\n");
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_timeline"}});
    ASSERT_TRUE(truck);
    EXPECT_FLOAT_EQ(50.0f, truck->GetMaxFiringRange());
    truck->SetRole(level->Create<VehicleRoleCoward>("coward"));
    ASSERT_TRUE(truck->GetRole());
    // This prototype names no FiringRangeCoeff, so the default of its class applies: 15 out of 50
    // is a factor of 0.3.
    EXPECT_FLOAT_EQ(15.0f, truck->GetMaxFiringRange());
    truck->SetRole(level->Create<VehicleRoleCoward>("farCoward"));
    EXPECT_FLOAT_EQ(100.0f, truck->GetMaxFiringRange());
    const float saved = g_GlobalProperties.m_vehicleAIFiringRangeMult;
    g_GlobalProperties.m_vehicleAIFiringRangeMult = 0.5f;
    // 50 * 2 * 0.5 = 50. The result equals the range without a role because the two factors cancel
    // out, not because they are ignored.
    EXPECT_FLOAT_EQ(50.0f, truck->GetMaxFiringRange());
    g_GlobalProperties.m_vehicleAIFiringRangeMult = saved;
    truck->SetRole(nullptr);
    EXPECT_FLOAT_EQ(50.0f, truck->GetMaxFiringRange());
}

TEST_F(VehicleWeaponsTest, TheRangeTestIsStrict)
{
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_timeline"}});
    ASSERT_TRUE(truck);
    TestLauncher* gun = PartOf(truck, "GUN_FRONT");
    gun->SetStopAngles(-4, 4);
    EXPECT_FLOAT_EQ(50.0f, Vehicle::ComputeMaxFiringRange(truck));
    EXPECT_FLOAT_EQ(10.0f, truck->GetTotalGunValue());
    // Exactly at the gun's range of 50. A comparison that let the limit itself through would fire
    // here.
    TestLauncher* atRange = TargetAt(truck->GetPosition() + CVector(0, 0, 50));
    truck->FireAtTarget(true, 0.5f, atRange);
    EXPECT_EQ(0, gun->fires);
    // A gun holds the yaw 1000000 until its first turn, so finding it unchanged shows that the
    // range test comes before any aiming.
    EXPECT_FLOAT_EQ(1000000.0f, gun->GetCurrentYaw()) << "not even turned";
    // 45 is less than 50, so this one call both turns the gun and fires it.
    TestLauncher* within = TargetAt(truck->GetPosition() + CVector(0, 0, 45));
    truck->FireAtTarget(true, 0.5f, within);
    EXPECT_EQ(1, gun->fires);
    const float saved = g_GlobalProperties.m_vehicleAIFiringRangeMult;
    g_GlobalProperties.m_vehicleAIFiringRangeMult = 0.5f;
    // The static helper applies the global factor too: 50 * 0.5 = 25.
    EXPECT_FLOAT_EQ(25.0f, Vehicle::ComputeMaxFiringRange(truck));
    g_GlobalProperties.m_vehicleAIFiringRangeMult = saved;
    // A dead target is no target.
    within->MarkDead();
    // The gun was set firing at this same target above. With the target dead, the call has to end
    // that fire although it still passes true.
    truck->FireAtTarget(true, 0.5f, within);
    EXPECT_FALSE(gun->IsFiring());
}

TEST_F(VehicleWeaponsTest, SpecialWeaponsNeverTurn)
{
    Vehicle* truck = Truck();
    ASSERT_TRUE(truck);
    TestLauncher* front = PartOf(truck, "GUN_FRONT");
    TestLauncher* special = PartOf(truck, "SPECIAL");
    ASSERT_TRUE(front && special);
    // The point lies to the side, so a gun that is able to turn has to leave its starting yaw.
    truck->TurnWeaponsTowards(front->GetAimOrigin() + CVector(30, 0, 0), 0.1f);
    EXPECT_NE(1000000.0f, front->GetCurrentYaw());
    // Still the yaw of a gun that has not turned, although the same call moved the front gun.
    EXPECT_FLOAT_EQ(1000000.0f, special->GetCurrentYaw());
    EXPECT_FLOAT_EQ(56.0f, truck->GetTotalGunValue()) << "15 + 15, the special's 1, the twin's 10 + 15";
}

TEST_F(VehicleWeaponsTest, TheTargetUnderTheCursor)
{
    PickingHost picking;
    // Puts the scripted host in the place of the fixture's host, which the last line of the test
    // reinstates before this local object goes away.
    picking.TakeOver(host);
    Vehicle* truck = Truck();
    Vehicle* other = MakeVehicle("truck", CVector(80, 2, 90));
    level->world.container->ProcessQueues();
    ASSERT_TRUE(truck && other && other->GetFirstWheel());
    TestLauncher* stray = TargetAt(CVector(70, 2, 70));
    struct Case
    {
        const char* what;
        bool allowed, hit;
        Object* picked;
        // 99 means that the old target was left alone, -1 that it was cleared. Picking a wheel has
        // to yield the id of the vehicle that owns it.
        int want;
    } cases[] = {
        {"gate closed", false, true, other, 99},
        {"nothing picked", true, false, nullptr, -1},
        {"a vehicle", true, true, other, other->GetId()},
        {"its wheel", true, true, other->GetFirstWheel(), other->GetId()},
        {"the own vehicle", true, true, truck, -1},
        {"another class", true, true, stray, -1},
    };
    for (const Case& c : cases)
    {
        // Every case starts from 99, so that a call which does nothing can be told from one which
        // clears the target.
        truck->SetTargetId(99);
        picking.allowed = c.allowed;
        picking.hit = c.hit;
        picking.picked = c.picked;
        picking.pickedPoint = CVector(80, 2.5f, 90);
        truck->SelectTargetUnderCursor(0.1f);
        EXPECT_EQ(c.want, truck->GetTargetId()) << c.what;
    }
    SetServerHost(&host);
}

// The homing flag follows the rocket launchers among the parts: a compound
// gun counts by its first sub-gun only, and a volley launcher never counts.
TEST_F(VehicleWeaponsTest, AHomingLauncherIsARocketLauncherPartOrACompoundGunsFirstSubGun)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> guns;
        // What HasHomingLauncher must answer for a truck that carries just these guns.
        bool homing;
    } cases[] = {
        {"no gun", {}, false},
        {"a rocket launcher", {{"GUN_FRONT", "gun_rocket"}}, true},
        {"a volley launcher", {{"GUN_FRONT", "gun_volley"}}, false},
        {"a cannon", {{"GUN_FRONT", "gun_endless"}}, false},
        {"a compound gun led by a rocket launcher", {{"TWIN", "homing_twin"}}, true},
        {"a compound gun led by a volley launcher", {{"TWIN", "rocket_twin"}}, false},
        {"a compound gun with its rocket launcher second", {{"TWIN", "late_rocket_twin"}}, false},
        {"a compound gun of cannons beside a rocket launcher", {{"TWIN", "twin"}, {"GUN_BACK", "gun_rocket"}}, true},
    };
    // The last two rows belong together: a rocket launcher in second place inside a compound gun
    // does not count, yet a compound gun of cannons does not end the search, as the separate
    // rocket launcher still makes the answer true.
    for (const auto& c : cases)
    {
        Vehicle* truck = GunTruck(c.guns);
        ASSERT_TRUE(truck) << c.what;
        EXPECT_EQ(c.homing, truck->HasHomingLauncher()) << c.what;
    }
}

TEST_F(VehicleWeaponsTest, TheLockTimer)
{
    PickingHost picking;
    picking.TakeOver(host);
    // The time-out is a multiple of the 0.25 step, and both are exact in binary. Four updates
    // therefore add up to exactly 1.0 and test the limit itself.
    g_GlobalProperties.m_lockTimeout = 1.0f;
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_rocket"}});
    ASSERT_TRUE(truck && truck->HasHomingLauncher());
    Vehicle* a = MakeVehicle("plain_vehicle", CVector(64, 2, 90));
    Vehicle* b = MakeVehicle("plain_vehicle", CVector(70, 2, 90));
    ASSERT_TRUE(a && b);
    // The cursor on a's place on the screen.
    const CVector screen = picking.device.ProjectToScreen(a->GetPosition());
    // The cursor is given in whole pixels, so the projected place is rounded to the nearest one.
    picking.cursorX = int(std::lround(screen.x));
    picking.cursorY = int(std::lround(screen.y));
    truck->SetTargetId(a->GetId());
    for (int i = 0; i < 4; ++i)
        truck->UpdateTargetLock(0.25f);
    EXPECT_EQ(-1, truck->GetLockedTargetId()) << "held exactly the time-out";
    EXPECT_FLOAT_EQ(1.0f, truck->GetLockTimer());
    // The timer goes to 1.25, which is past the time-out of 1.0. The lock takes the target, and
    // the candidate is given up in the same update.
    truck->UpdateTargetLock(0.25f);
    EXPECT_EQ(a->GetId(), truck->GetLockedTargetId()) << "locked at the next update";
    EXPECT_EQ(-1, truck->GetLockCandidateId());
    // A new target restarts the timer; the lock stays while a is near the
    // cursor.
    truck->SetTargetId(b->GetId());
    // The timer restarts and counts this same step, so it reads 0.25 afterwards and not 0.
    truck->UpdateTargetLock(0.25f);
    EXPECT_EQ(b->GetId(), truck->GetLockCandidateId());
    EXPECT_FLOAT_EQ(0.25f, truck->GetLockTimer());
    EXPECT_EQ(a->GetId(), truck->GetLockedTargetId());
    // Pointing at nothing clears the candidate.
    truck->SetTargetId(-1);
    truck->UpdateTargetLock(0.25f);
    EXPECT_EQ(-1, truck->GetLockCandidateId());
    EXPECT_FLOAT_EQ(0.0f, truck->GetLockTimer());
    // Far from the cursor the lock goes.
    picking.cursorX += 5000;
    // The cursor is now 5000 pixels off to the side, and a single update is enough to drop the
    // lock.
    truck->UpdateTargetLock(0.25f);
    EXPECT_EQ(-1, truck->GetLockedTargetId());
    SetServerHost(&host);

    Vehicle* volleys = GunTruck({{"GUN_FRONT", "gun_volley"}});
    ASSERT_TRUE(volleys);
    EXPECT_FALSE(volleys->HasHomingLauncher());
    volleys->SetTargetId(a->GetId());
    // Ten steps make 2.5 s, well beyond the time-out of 1 s, so a candidate would have become a
    // lock by now.
    for (int i = 0; i < 10; ++i)
        volleys->UpdateTargetLock(0.25f);
    EXPECT_EQ(-1, volleys->GetLockedTargetId());
    EXPECT_EQ(-1, volleys->GetLockCandidateId());
}

TEST_F(VehicleWeaponsTest, PointedAndDispointedOnlyOnChange)
{
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_endless"}});
    ASSERT_TRUE(truck);
    TestLauncher* gun = PartOf(truck, "GUN_FRONT");
    gun->SetStopAngles(-4, 4);
    Listen(truck, GE_CUSTOM_GUN_POINTED);
    Listen(truck, GE_CUSTOM_GUN_DISPOINTED);
    truck->SetCustomControl(true);
    // Mode 1 aims at a fixed point; mode 2, used at the end of the test, aims at an object.
    truck->SetCustomControlWeapons(1);
    truck->SetCustomControlWeaponsTarget(gun->GetAimOrigin() + CVector(0, 0, 30));
    // One second is time enough for the gun to come round to the point, so turning and reporting
    // happen in this one update.
    truck->UpdateCustomGuns(1.0f);
    EXPECT_EQ(1, Delivered(GE_CUSTOM_GUN_POINTED));
    ASSERT_EQ(1u, events.events.size());
    // The event carries the vehicle first and the gun second; a receiver tells the guns of one
    // vehicle apart by the second value.
    EXPECT_EQ(truck->GetId(), events.events.front().m_param1.AsInt());
    EXPECT_EQ(gun->GetId(), events.events.front().m_param2.AsInt());
    // The gun still points at the target, so the stored state does not change and nothing is sent.
    truck->UpdateCustomGuns(1.0f);
    EXPECT_EQ(0, Delivered(GE_CUSTOM_GUN_POINTED));
    truck->SetCustomControlWeaponsTarget(gun->GetAimOrigin() + CVector(30, 0, -30));
    // Just the pointing check runs here. The gun keeps facing the old point while the target has
    // moved behind it, which is the change to be reported.
    truck->UpdateCustomGunPointing();
    EXPECT_EQ(1, Delivered(GE_CUSTOM_GUN_DISPOINTED));
    // The gun keeps its entry with the value false; at() would throw if the entry had been erased.
    EXPECT_FALSE(truck->GetGunPointed().at(gun->GetId()));
    // A stale object in mode 2 aims at the zero vector.
    truck->SetCustomControlWeapons(2);
    truck->SetCustomControlWeaponsTargetObj(123456);
    const CVector zero = truck->GetCustomControlWeaponsAimPoint();
    EXPECT_FLOAT_EQ(0.0f, zero.LengthSq());
}

TEST_F(VehicleWeaponsTest, BurstsAndHeldFire)
{
    test::FakeClock clock;
    g_GlobalProperties.m_minBurstTime = 200;
    g_GlobalProperties.m_maxBurstTime = 600;
    g_GlobalProperties.m_timeBetweenBursts = 1000;
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_endless"}});
    ASSERT_TRUE(truck);
    std::vector<std::pair<bool, uint32_t>> phases;
    // The longest firing phase is 599 ms and a pause is 1000 ms, about 1600 ms together, so 6000
    // ms are sure to hold the six phases asked for below.
    for (int ms = 0; ms < 6000; ++ms)
    {
        const bool before = truck->IsBurstFiring();
        const uint32_t start = truck->GetBurstStartTime();
        truck->FireInBursts(true, 0.001f, nullptr);
        // Either sign marks a new phase. The flag is needed as well, since a first phase could
        // begin at the very time value the vehicle already held.
        if (truck->GetBurstStartTime() != start || truck->IsBurstFiring() != before)
            phases.push_back({truck->IsBurstFiring(), truck->GetBurstLength()});
        clock.Move(1);
    }
    ASSERT_GE(phases.size(), 6u);
    EXPECT_TRUE(phases.front().first) << "the first call starts a firing phase";
    for (size_t i = 0; i < phases.size(); ++i)
    {
        // The phases must alternate, with firing at the even places and pauses at the odd ones.
        EXPECT_EQ(i % 2 == 0, phases[i].first);
        if (phases[i].first)
        {
            EXPECT_GE(phases[i].second, 200u);
            // The upper limit of 600 is itself not drawn, so 599 is the longest burst.
            EXPECT_LE(phases[i].second, 599u);
        }
        else
            EXPECT_EQ(1000u, phases[i].second);
    }
    // Off fires nothing and leaves the timer.
    const uint32_t start = truck->GetBurstStartTime();
    // 5000 ms outlast any phase, so a call that still ran the timer would begin a new phase and
    // change the start time.
    clock.Move(5000);
    truck->FireInBursts(false, 0.001f, nullptr);
    EXPECT_EQ(start, truck->GetBurstStartTime());
    EXPECT_FALSE(PartOf(truck, "GUN_FRONT")->IsFiring());
    // Held fire is a pause; the phase after it fires.
    truck->StartBurstTimer(300);
    EXPECT_FALSE(truck->IsBurstFiring());
    // Exactly 300 ms is still within the hold. The phase ends one millisecond later, because the
    // elapsed time must exceed the length.
    clock.Move(300);
    truck->FireInBursts(true, 0.001f, nullptr);
    EXPECT_FALSE(truck->IsBurstFiring());
    clock.Move(1);
    truck->FireInBursts(true, 0.001f, nullptr);
    EXPECT_TRUE(truck->IsBurstFiring());
}

TEST_F(VehicleWeaponsTest, BurstLengthsWithoutASpan)
{
    test::FakeClock clock;
    struct Case
    {
        // In these rows the limits meet or are swapped, which leaves no span to draw from. The
        // minimum is then the length: 250 and 100 would span -150, and the burst lasts 250.
        int min, max;
        uint32_t want;
    } cases[] = {{0, 0, 0}, {250, 100, 250}, {300, 300, 300}};
    for (const Case& c : cases)
    {
        g_GlobalProperties.m_minBurstTime = c.min;
        g_GlobalProperties.m_maxBurstTime = c.max;
        Vehicle* truck = GunTruck({});
        ASSERT_TRUE(truck);
        // A fresh truck has no phase running, so the first call starts a firing phase and its
        // length can be read at once.
        truck->FireInBursts(true, 0.001f, nullptr);
        EXPECT_TRUE(truck->IsBurstFiring());
        EXPECT_EQ(c.want, truck->GetBurstLength()) << c.min << " " << c.max;
    }
}

TEST_F(VehicleWeaponsTest, ANegativeHoldIsNoHoldAtAll)
{
    // A script's -1 must not become a hold of 49 days: it holds for no time,
    // so the next call a millisecond later starts a firing phase.
    test::FakeClock clock;
    Vehicle* truck = GunTruck({});
    ASSERT_TRUE(truck);
    // The last value is the smallest int, which cannot be negated without overflow, so taking the
    // absolute value would not do as a remedy.
    for (int hold : {-1, -250, int(0x80000000)})
    {
        SCOPED_TRACE(hold);
        truck->StartBurstTimer(hold);
        EXPECT_EQ(0u, truck->GetBurstLength());
        EXPECT_EQ(0, truck->GetBurstHoldMs());
        EXPECT_FALSE(truck->IsBurstFiring());
        // Even a hold of no length needs one millisecond to pass, since the elapsed time must be
        // greater than the length.
        clock.Move(1);
        truck->FireInBursts(true, 0.001f, nullptr);
        EXPECT_TRUE(truck->IsBurstFiring());
    }
}

TEST_F(VehicleWeaponsTest, SetPartFiringByClass)
{
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_rocket"}, {"GUN_BACK", "gun_endless"}, {"TWIN", "rocket_twin"}});
    ASSERT_TRUE(truck);
    for (const auto& entry : truck->GetParts())
        if (Gun* gun = dynamic_cast<Gun*>(entry.second))
            gun->SetStopAngles(-4, 4);
    for (Gun* gun : PartOf<CompoundGun>(truck, "TWIN")->GetGuns())
        gun->SetStopAngles(-4, 4);
    // The vehicle has target 5 and no locked target, so a gun's id afterwards tells which of the
    // two it was given: 5 or -1.
    truck->SetTargetId(5);
    EXPECT_FALSE(truck->SetPartFiring(CStr(""), true));
    EXPECT_FALSE(truck->SetPartFiring(CStr("NO_SUCH_PART"), true));
    // The chassis is no gun, yet the answer is true: the result tells whether the part exists, not
    // whether something fired.
    EXPECT_TRUE(truck->SetPartFiring(CStr("CHASSIS"), true));
    EXPECT_TRUE(truck->SetPartFiring(CStr("GUN_FRONT"), true));
    EXPECT_EQ(-1, PartOf(truck, "GUN_FRONT")->GetTargetId()) << "a rocket launcher takes the locked target";
    EXPECT_TRUE(PartOf(truck, "GUN_FRONT")->IsFiring());
    EXPECT_TRUE(truck->SetPartFiring(CStr("GUN_BACK"), true));
    EXPECT_EQ(5, PartOf(truck, "GUN_BACK")->GetTargetId());
    EXPECT_TRUE(truck->SetPartFiring(CStr("TWIN"), true));
    CompoundGun* twin = PartOf<CompoundGun>(truck, "TWIN");
    ASSERT_TRUE(twin);
    // The sub-guns are judged one by one, so within a single compound gun the first takes the
    // locked target and the second the vehicle's own.
    EXPECT_EQ(-1, twin->GetGuns()[0]->GetTargetId());
    EXPECT_EQ(5, twin->GetGuns()[1]->GetTargetId());
    EXPECT_TRUE(twin->GetGuns()[1]->IsFiring());
    // Driving mode 0 stops the script's fire.
    truck->SetDrivingMode(0);
    // The guns were switched on by name through SetPartFiring, and the change of driving mode has
    // to reach the sub-guns of the compound gun as well.
    EXPECT_FALSE(PartOf(truck, "GUN_BACK")->IsFiring());
    EXPECT_FALSE(twin->GetGuns()[1]->IsFiring());
}

// A sounds server that holds "S_RECHARGE_WEAPON" with a loaded sound.
class RechargeSounds : public DecalsServer
{
public:
    // Answers the query for the first sound with the prepared handle, whichever item is asked
    // about; other queries go on to the base class.
    bool QueryItem(int id, int code, void* out) override
    {
        if (code != SOUND_QUERY_FIRST_SOUND)
            return DecalsServer::QueryItem(id, code, out);
        *static_cast<int*>(out) = handle;
        return true;
    }
    int handle = -1;
};

TEST_F(VehicleWeaponsTest, NoRechargeSoundWhileItsChannelPlays)
{
    PickingHost sounding;
    sounding.TakeOver(host);
    RechargeSounds sounds;
    sounds.AddItem(("file:" + dir.file("mark.xml")).c_str(), "S_RECHARGE_WEAPON");
    // The item was added after the server was made, so the name index is rebuilt for the lookup by
    // name to find it.
    sounds.RebuildNameIndex();
    sounds.handle = sounding.sound.LoadSound("recharge.wav", 0, "", 0, 0);
    // The host points at a local object from here on. The pointer is cleared at the end of the
    // test, before that object is destroyed.
    sounding.servers.sounds = &sounds;
    ConsoleVar& enabled = g_Kernel->GetClient()->snd_Enable;
    // The switch belongs to the client and outlives the test, so its value is kept to be put back.
    const bool wasEnabled = enabled.GetBool();
    enabled.SetBool(true, true);
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_timeline"}});
    ASSERT_TRUE(truck);
    TestLauncher* gun = PartOf(truck, "GUN_FRONT");
    gun->SetStopAngles(-4, 4);
    truck->PlayRechargeSound();
    EXPECT_EQ(-1, truck->GetRechargeSoundId()) << "only the player's vehicle";
    truck->SetIsPlayerVehicle(true);
    // Emptying the charge starts the recharge and its sound.
    gun->SetShellsInCurrentCharge(1);
    ASSERT_TRUE(gun->SetFiring(true));
    EXPECT_EQ(1, gun->GetChargeState());
    const int channel = truck->GetRechargeSoundId();
    EXPECT_NE(-1, channel);
    truck->PlayRechargeSound();
    EXPECT_EQ(channel, truck->GetRechargeSoundId()) << "still playing";
    // Ends the voice by hand, so that the next call finds the channel silent and may play again.
    // The new channel may carry the same number, hence the test for -1 alone.
    sounding.sound.FinishVoice(channel);
    truck->PlayRechargeSound();
    EXPECT_NE(-1, truck->GetRechargeSoundId());
    // Without the switch it stays silent.
    enabled.SetBool(false, true);
    sounding.sound.FinishVoice(truck->GetRechargeSoundId());
    const int last = truck->GetRechargeSoundId();
    truck->PlayRechargeSound();
    // With sound switched off the call returns without touching the stored channel, so the old
    // number stays although its voice has ended.
    EXPECT_EQ(last, truck->GetRechargeSoundId());
    enabled.SetBool(wasEnabled, true);
    sounding.servers.sounds = nullptr;
    SetServerHost(&host);
}

TEST_F(VehicleWeaponsTest, ShotStatisticsOnlyForThePlayersVehicle)
{
    class LevelHost : public test::VehicleMessageHost
    {
    public:
        // The level's name is added to the key of the per-map statistics, so "ShellsEmitted"
        // becomes "ShellsEmittedr1m1".
        CStr GetLevelName() override { return CStr("r1m1"); }
    } named;
    named.TakeOver(host);
    StatisticManager statistics;
    StatisticManager* saved = g_StatisticManager;
    // A local manager takes the place of the global one, so the counts start from nothing and
    // leave no trace in other tests.
    g_StatisticManager = &statistics;
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_endless"}});
    ASSERT_TRUE(truck);
    TestLauncher* gun = PartOf(truck, "GUN_FRONT");
    gun->launch = true;
    gun->SetStopAngles(-4, 4);
    ASSERT_TRUE(gun->SetFiring(true));
    IntStatistic* shells = statistics.GetStatisticOf<IntStatistic>(CStr("ShellsEmitted"));
    ASSERT_TRUE(shells);
    // The first shot came from a vehicle that was not the player's, so it must not be counted.
    EXPECT_EQ(0, shells->m_value);
    truck->SetIsPlayerVehicle(true);
    // A second of game time lets the gun become ready for its second shot.
    gun->Update(1.0f, 0);
    ASSERT_TRUE(gun->SetFiring(true));
    EXPECT_EQ(1, shells->m_value);
    EXPECT_TRUE(shells->m_global);
    IntStatistic* onMap = statistics.GetStatisticOf<IntStatistic>(CStr("ShellsEmittedr1m1"));
    ASSERT_TRUE(onMap);
    EXPECT_EQ(1, onMap->m_value);
    EXPECT_FALSE(onMap->m_global);
    // A shot adds to the denominator when it is fired. The numerator stays 0, because no hit has
    // been reported.
    for (const char* name : {"HitRatio", "HitRatior1m1"})
    {
        IntIntRatioStatistic* ratio = statistics.GetStatisticOf<IntIntRatioStatistic>(CStr(name));
        ASSERT_TRUE(ratio);
        EXPECT_EQ(1, ratio->m_denominator) << name;
        EXPECT_EQ(0, ratio->m_numerator) << name;
    }
    FavoriteStringStatistic* favourite = statistics.GetStatisticOf<FavoriteStringStatistic>(CStr("FavoriteGun"));
    ASSERT_TRUE(favourite);
    EXPECT_NE(std::string::npos, std::string(favourite->ToString().c_str()).find("gun_endless"));
    // The global manager must be put back before the local one goes out of scope.
    truck->SetIsPlayerVehicle(false);
    g_StatisticManager = saved;
    SetServerHost(&host);
}

}  // namespace
