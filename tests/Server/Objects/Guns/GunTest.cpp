// Guns turning, aiming and testing their line of fire; the trigger, the
// shot interval, charges and the pool, durability, the barrel animation,
// recoil and the compound gun's aggregation.
#include "GunTestSupport.h"

#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/ProcessManager.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using test::TestLauncher;

// Guns are placed here, away from the origin, so a calculation that mixes up world and local
// positions shows.
const CVector kAt(64, 2, 64);

class GunTest : public test::GunLevelTest
{
protected:
    GunTest() { LoadGunFile("guns.xml"); }
    // A free gun at kAt facing +Z, its node following.
    TestLauncher* PlacedGun(const char* prototype)
    {
        TestLauncher* gun = MakeGun(prototype);
        if (!gun)
            return nullptr;
        // The position is set first and then carried over to the node; the barrel hangs on that
        // node, so without the second call it would stay behind.
        gun->SetPosition(kAt);
        gun->UpdateNodeTransform();
        return gun;
    }
    static float Yaw(Gun* gun)
    {
        float yaw = 0, pitch = 0;
        gun->GetAimAngles(yaw, pitch);
        return yaw;
    }
    static float Pitch(Gun* gun)
    {
        float yaw = 0, pitch = 0;
        gun->GetAimAngles(yaw, pitch);
        return pitch;
    }
    // A point at that yaw, level with the barrel, 10 away.
    static CVector AtYaw(float yaw) { return kAt + CVector(std::sin(yaw), 0.5f, std::cos(yaw)) * 10.0f; }
    static void Hold(Gun* gun, float seconds, float dt, int* shots)
    {
        // Each step pulls the trigger first and updates afterwards, so the first shot falls at
        // time 0 and a span of 3.0 in steps of 0.25 gives 12 tries. Successful tries are added to
        // the caller's counter, which is not reset here. Steps of 0.25 are exact in binary, so the
        // number of steps does not drift.
        for (float t = 0; t < seconds; t += dt)
        {
            if (gun->SetFiring(true))
                ++*shots;
            gun->Update(dt, 0);
        }
    }
};

// ---- turning

TEST_F(GunTest, ALimitedGunTurnsToTheNearerLimitAndStaysThere)
{
    // The gun turns half a turn a second, about 0.157 in each 0.05 s step, so it reaches the limit
    // of 0.5 on the fourth step and the remaining ones must hold it there.
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-0.5f, 0.5f);
    // The 0.01 to the side puts the point just short of half a turn on the positive side, which
    // makes the high limit the nearer one. Straight behind, both would be equally near.
    const CVector behind = kAt + CVector(0.01f, 0.5f, -10);
    float last = 0;
    for (int i = 0; i < 10; ++i)
    {
        gun->TurnToPoint(behind, 0.05f);
        EXPECT_GE(Yaw(gun) + 1e-5f, last) << "one way only";
        last = Yaw(gun);
    }
    EXPECT_NEAR(0.5f, Yaw(gun), 1e-4f);
    gun->TurnToPoint(behind, 0.05f);
    EXPECT_NEAR(0.5f, Yaw(gun), 1e-4f);
    // The check uses the yaw that was asked for, not the one reached: the barrel rests at its
    // limit, yet the gun counts as outside and may not fire at a point it can't turn to.
    EXPECT_FALSE(gun->IsWithinStopAngles()) << "the stored desired yaw lies behind";
}

TEST_F(GunTest, AFullCircleGunTurnsTheShorterWayWithoutOvershooting)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    const float step = 3.1415927f * 0.1f;  // 180 degrees a second, 0.1 s
    gun->TurnToPoint(AtYaw(2.5f), 0.1f);
    EXPECT_NEAR(step, Yaw(gun), 1e-4f);
    // At about 0.314 a step, 2.5 is reached on the eighth call; the last step has to be shortened,
    // or the gun would swing back and forth around the target.
    for (int i = 0; i < 20; ++i)
    {
        gun->TurnToPoint(AtYaw(2.5f), 0.1f);
        EXPECT_LE(Yaw(gun), 2.5f + 1e-4f);
    }
    EXPECT_NEAR(2.5f, Yaw(gun), 1e-3f);
    // From 2.5 to -2.5 the shorter way runs through half a turn.
    gun->TurnToPoint(AtYaw(-2.5f), 0.1f);
    // Going back through zero would be a turn of 5.0, going on through half a turn only 2 *
    // 3.14159 - 5.0 = 1.283. The first step therefore raises the yaw to about 2.814, and the gun
    // arrives on the fifth.
    EXPECT_NEAR(2.5f + step, Yaw(gun), 1e-3f);
    for (int i = 0; i < 10; ++i)
        gun->TurnToPoint(AtYaw(-2.5f), 0.1f);
    EXPECT_NEAR(-2.5f, Yaw(gun), 1e-3f);
    EXPECT_TRUE(gun->IsWithinStopAngles());
}

TEST_F(GunTest, PitchIsClampedAtTheHighStop)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    // The point is almost straight overhead, far above the high stop of 30 degrees, so the pitch
    // must settle on the stop.
    for (int i = 0; i < 20; ++i)
        gun->TurnToPoint(kAt + CVector(0, 100, 1), 0.1f);
    EXPECT_NEAR(gun->GetHighStop(), Pitch(gun), 1e-4f);
    // A pitch within reach in one step is taken exactly.
    const float wanted = 0.1f;
    // The 0.5 is the height of the barrel on its body, so the angle is measured from where the
    // barrel turns. A whole second gives enough reach to come down from 0.5236 to 0.1 in one call.
    gun->TurnToPoint(kAt + CVector(0, 0.5f, 0) + CVector(0, std::sin(wanted), std::cos(wanted)) * 20.0f, 1.0f);
    EXPECT_NEAR(wanted, Pitch(gun), 2e-3f);
}

// The starting yaw of 1000000 lies outside -0.5 to 0.5, so a limited gun that has not been turned
// yet refuses to fire.
TEST_F(GunTest, ANeverTurnedGunCountsAsOutsideItsLimits)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-0.5f, 0.5f);
    EXPECT_FALSE(gun->IsWithinStopAngles());
    EXPECT_FALSE(gun->CanFire());
    EXPECT_FALSE(gun->SetFiring(true));
    // In 0.01 s the barrel itself moves only about 0.03, but the wanted yaw of 0.2 is stored at
    // once, and that is what the limits are checked against.
    gun->TurnToPoint(AtYaw(0.2f), 0.01f);
    EXPECT_TRUE(gun->IsWithinStopAngles());
    EXPECT_TRUE(gun->SetFiring(true));
    gun->SetStopAngles(-4, 4);
    // A second gun that was never turned: with full-circle stops the starting yaw is not held
    // against it.
    TestLauncher* round = PlacedGun("gun_timeline");
    round->SetStopAngles(-4, 4);
    EXPECT_TRUE(round->IsWithinStopAngles()) << "a full circle is never outside";
}

TEST_F(GunTest, AGunAimsAlongItsBarrelAndNotBehindIt)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    // Measured from the aim origin rather than from the gun's position, so that the point lies on
    // the line the barrel aims along.
    const CVector ahead = gun->GetAimOrigin() + CVector(0, 0, 20);
    gun->TurnToPoint(ahead, 0.1f);
    EXPECT_TRUE(gun->IsAimedAt(ahead));
    // This point lies on the same line as the barrel, so a test of the distance to that line alone
    // would accept it; the direction has to count too.
    EXPECT_FALSE(gun->IsAimedAt(gun->GetAimOrigin() - CVector(0, 0, 20))) << "straight behind";
    // 5 to the side at a distance of 20 is about 14 degrees off.
    EXPECT_FALSE(gun->IsAimedAt(gun->GetAimOrigin() + CVector(5, 0, 20)));
    // Fire points are used in turn.
    const CVector first = gun->GetFirePosition();
    ASSERT_TRUE(gun->SetFiring(true));
    // The shot moved the gun on to its second fire point, and the two lie 0.4 apart.
    EXPECT_NEAR(0.4f, (gun->GetFirePosition() - first).Length(), 1e-4f);
    EXPECT_EQ(1u, gun->GetCurBarrelNum());
}

TEST_F(GunTest, TheStopAnglesAllowAMarginOfATenthEachSide)
{
    // Strictly between low - 0.1 and high + 0.1.
    const struct
    {
        float yaw;
        bool within;
    } cases[] = {{0.59f, true}, {0.61f, false}, {-0.59f, true}, {-0.61f, false}, {0.0f, true}};
    for (const auto& c : cases)
    {
        // The gun is turned while its stops are a full circle, and only then are they narrowed.
        // That way the yaw under test is stored first and the narrow limits judge it afterwards.
        TestLauncher* gun = PlacedGun("gun_timeline");
        ASSERT_TRUE(gun);
        gun->SetStopAngles(-4, 4);
        gun->TurnToPoint(AtYaw(c.yaw), 0.01f);
        ASSERT_NEAR(c.yaw, gun->GetCurrentYaw(), 1e-4f);
        gun->SetStopAngles(-0.5f, 0.5f);
        EXPECT_EQ(c.within, gun->IsWithinStopAngles()) << c.yaw;
    }
}

TEST_F(GunTest, TheBarrelIndexWrapsBackToTheFirstFirePoint)
{
    // LP_FIRE01 and LP_FIRE02: two fire points (LP_FIRE04 is past the gap).
    TestLauncher* gun = PlacedGun("gun_endless");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    const CVector first = gun->GetFirePosition();
    int shots = 0;
    Hold(gun, 0.2f, 0.02f, &shots);
    // At least five shots are needed to see the index return to 0 more than once. The recorded
    // indices must run 0, 1, 0, 1, 0.
    ASSERT_GE(gun->barrels.size(), 5u);
    for (size_t i = 0; i < gun->barrels.size(); ++i)
        EXPECT_EQ(uint32_t(i % 2), gun->barrels[i]) << "shot " << i;
    EXPECT_EQ(uint32_t(gun->barrels.size() % 2), gun->GetCurBarrelNum());
    // After an odd number of shots the index stands at 1, so one more step with the trigger held
    // brings it back to 0.
    if (gun->GetCurBarrelNum() != 0)
        Hold(gun, 0.02f, 0.02f, &shots);
    ASSERT_EQ(0u, gun->GetCurBarrelNum());
    EXPECT_LT((gun->GetFirePosition() - first).Length(), 1e-4f) << "back at the first fire point";
}

// ---- line of fire

TEST_F(GunTest, ThePointMustLieWithinTheFiringRange)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    // The range of 50 is measured from the fire position here, while GetDamageFrom measures from
    // the point it is given. Damage does not fall off with distance: it is the full 10 within
    // range and 0 beyond.
    const CVector from = gun->GetFirePosition();
    EXPECT_TRUE(gun->CanShootAt(from + CVector(0, 0, 49.99f), {}));
    EXPECT_FALSE(gun->CanShootAt(from + CVector(0, 0, 50.01f), {}));
    EXPECT_FLOAT_EQ(10.0f, gun->GetDamageAt(from + CVector(0, 0, 30), {}));
    EXPECT_FLOAT_EQ(0.0f, gun->GetDamageAt(from + CVector(0, 0, 60), {}));
    EXPECT_FLOAT_EQ(10.0f, gun->GetDamageFrom(kAt, kAt + CVector(0, 0, 40), {}));
    EXPECT_FLOAT_EQ(0.0f, gun->GetDamageFrom(kAt, kAt + CVector(0, 0, 60), {}));
}

TEST_F(GunTest, APointAtExactlyTheFiringRangeCanBeShot)
{
    // Only a distance beyond the range refuses: 50 itself is in reach.
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    const struct
    {
        // 30, 40 and 50 form a right triangle in whole numbers, so the length comes out as exactly
        // 50 and the limit is hit without rounding. With 40.01 it is about 50.008, just too far.
        CVector delta;
        bool can;
    } cases[] = {{CVector(0, 0, 50), true},
                 {CVector(30, 0, 40), true},
                 {CVector(0, 0, 50.01f), false},
                 {CVector(30, 0, 40.01f), false}};
    for (const auto& c : cases)
    {
        if (c.can)
        {
            ASSERT_EQ(50.0f, (kAt + c.delta - kAt).Length()) << "the distance tested is the range itself";
        }
        EXPECT_EQ(c.can, gun->CanShootFrom(kAt, kAt + c.delta, {})) << c.delta.x << " " << c.delta.y << " " << c.delta.z;
        EXPECT_FLOAT_EQ(c.can ? 10.0f : 0.0f, gun->GetDamageFrom(kAt, kAt + c.delta, {}));
    }
}

TEST_F(GunTest, AnObstacleBlocksOnlyWhenItLiesBeforeTheTarget)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    const CVector from = gun->GetFirePosition();
    const CVector target = from + CVector(0, 0, 10);
    struct Case
    {
        // The target is 10 away. A face 0.0004 before it does not block, one 0.001 before it does,
        // so a surface practically at the target counts as the target itself.
        float face;  // distance of the obstacle's near face
        bool free;
    } cases[] = {{9.9996f, true}, {9.999f, false}, {5.0f, false}};
    for (const Case& c : cases)
    {
        // The box is 1 deep, so its centre goes half a unit behind the wanted near face.
        level->AddStaticBox(CVector(4, 4, 1), from + CVector(0, 0, c.face + 0.5f), 0, 0);
        level->RunCellPass();
        EXPECT_EQ(c.free, gun->CanShootAt(target, {})) << c.face;
        // The box is removed and the cells are run again; otherwise it would still block the next
        // case.
        level->Cell(0, 0)->m_geoms.clear();
        level->RunCellPass();
    }
}

// The server's shut-down releases the shared rays; a gun of a later level
// makes them again (a released ray still in use would be a freed geom).
TEST_F(GunTest, TheSharedRaysAreMadeAgainAfterTheirRelease)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    const CVector from = gun->GetFirePosition();
    level->AddStaticBox(CVector(4, 4, 1), from + CVector(0, 0, 5.5f), 0, 0);
    level->RunCellPass();
    ASSERT_FALSE(gun->CanShootAt(from + CVector(0, 0, 10), {}));
    // The answer does not matter here; the call lets the target test run once before the release
    // as well.
    gun->IsTargetInLineOfFire(gun->GetId());
    Gun::ShutdownRays();
    // A second release with nothing left to free must do no harm.
    Gun::ShutdownRays();
    // The box's near face is at 5: a point at 10 is blocked and one at 4 is free. Both answers are
    // needed to show that the new ray really tests the scene.
    EXPECT_FALSE(gun->CanShootAt(from + CVector(0, 0, 10), {}));
    EXPECT_TRUE(gun->CanShootAt(from + CVector(0, 0, 4), {}));
}

// ---- firing

TEST_F(GunTest, Rate60FiresAtOnceAndThenEverySecond)
{
    TestLauncher* gun = PlacedGun("gun_recoil");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    int shots = 0;
    Hold(gun, 3.0f, 0.25f, &shots);
    EXPECT_EQ(3, shots);
    EXPECT_EQ(3, gun->fires);
    EXPECT_EQ(17u, gun->GetShellsInCurrentCharge());
}

TEST_F(GunTest, ChargesRechargeFromTheLimitedPool)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    int shots = 0;
    // Nine tries from 0 to 2.0 s give shots at 0, 1 and 2 s; the third empties the charge and
    // starts the recharge by itself.
    Hold(gun, 2.25f, 0.25f, &shots);
    ASSERT_EQ(3, shots);
    EXPECT_EQ(1, gun->GetChargeState());
    // The base time of 2 s grows by half a second for each shell to load: 2 + 3 * 0.5 = 3.5.
    EXPECT_FLOAT_EQ(3.5f, gun->GetRechargeTime());
    gun->SetFiring(false);
    for (int i = 0; i < 13; ++i)  // 3.25 s with the quarter already gone
        gun->Update(0.25f, 0);
    EXPECT_EQ(1, gun->GetChargeState()) << "the recharge time must be exceeded";
    // The update in the step of the third shot already counted 0.25 s, so the 13 updates end at
    // 3.5, which is not yet enough. This one makes it 3.75; the charge is full again and the pool
    // falls from 5 to 2.
    gun->Update(0.25f, 0);
    EXPECT_EQ(0, gun->GetChargeState());
    EXPECT_EQ(3u, gun->GetShellsInCurrentCharge());
    EXPECT_EQ(2u, gun->GetShellsInPool());
    shots = 0;
    Hold(gun, 2.25f, 0.25f, &shots);
    ASSERT_EQ(3, shots);
    // Only the 2 shells left in the pool can be loaded, so the time is 2 + 2 * 0.5 = 3.0 and the
    // next charge holds 2 instead of 3.
    EXPECT_FLOAT_EQ(3.0f, gun->GetRechargeTime());
    for (int i = 0; i < 13; ++i)
        gun->Update(0.25f, 0);
    EXPECT_EQ(0, gun->GetChargeState());
    EXPECT_EQ(2u, gun->GetShellsInCurrentCharge());
    EXPECT_EQ(0u, gun->GetShellsInPool());
    shots = 0;
    Hold(gun, 5.0f, 0.25f, &shots);
    EXPECT_EQ(2, shots);
    // With an empty pool the gun does not enter the recharging state, from which it could gain
    // nothing.
    EXPECT_EQ(0, gun->GetChargeState()) << "nothing left to load";
    EXPECT_FALSE(gun->CanFire());
    // A refilled pool loads again once a recharge is started.
    gun->SetShellsInPool(4);
    // Filling the pool does not start a recharge; Reload does.
    gun->Reload();
    EXPECT_EQ(1, gun->GetChargeState());
}

// The charge still holds 3 shells when its size drops to 1. The number to load must then be 0 and
// not 1 - 3, which would wrap around in an unsigned count. With nothing to load, Reload neither
// starts a recharge nor touches the pool.
TEST_F(GunTest, ALoweredChargeSizeLoadsNothing)
{
    TestLauncher* gun = PlacedGun("gun_timeline");
    ASSERT_TRUE(gun);
    AIParam size;
    size.SetFloat(1);
    ASSERT_TRUE(gun->SetPropertyById(34, size));
    EXPECT_EQ(0u, gun->GetShellsToLoad());
    EXPECT_FLOAT_EQ(2.0f, gun->GetRechargeTime());
    gun->Reload();
    EXPECT_EQ(0, gun->GetChargeState());
    EXPECT_EQ(5u, gun->GetShellsInPool());
}

TEST_F(GunTest, WithoutChargingTheChargeRefillsAsItEmpties)
{
    TestLauncher* gun = PlacedGun("gun_endless");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    int shots = 0;
    Hold(gun, 1.0f, 0.25f, &shots);
    // Four tries give four shots: no try is lost to a recharge, and the charge state is still 0
    // afterwards.
    EXPECT_EQ(4, shots);
    EXPECT_EQ(0, gun->GetChargeState());
    EXPECT_EQ(2u, gun->GetShellsInCurrentCharge());
}

TEST_F(GunTest, RoundedDurabilityDecides)
{
    struct Case
    {
        float durability;
        bool fires;
    } cases[] = {{0.4f, false}, {0.5f, true}, {0.0f, false}, {3.0f, true}};
    for (const Case& c : cases)
    {
        TestLauncher* gun = PlacedGun("gun_endless");
        ASSERT_TRUE(gun);
        gun->SetStopAngles(-4, 4);
        gun->GetDurability().Value.Set(c.durability);
        EXPECT_EQ(c.fires, gun->SetFiring(true)) << c.durability;
    }
}

TEST_F(GunTest, IgnoringTheStopAnglesLetsAnUnturnedGunFire)
{
    TestLauncher* gun = PlacedGun("gun_endless");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-0.5f, 0.5f);
    EXPECT_FALSE(gun->SetFiring(true));
    // The flag sits in the prototype, which guns of this kind share, so it is changed only around
    // this one shot and put back afterwards.
    GunInfo("gun_endless")->m_ignoreStopAnglesWhenFire = true;
    EXPECT_TRUE(gun->SetFiring(true));
    GunInfo("gun_endless")->m_ignoreStopAnglesWhenFire = false;
}

TEST_F(GunTest, HidingAndTheFadeInStopTheTrigger)
{
    TestLauncher* gun = PlacedGun("gun_recoil");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    ASSERT_TRUE(gun->SetFiring(true));
    gun->Update(0.25f, 0);
    EXPECT_TRUE(gun->IsFiring());
    GameEventRecord fadeIn;
    fadeIn.m_eventId = GE_CINEMATIC_ENTER_FADE_IN;
    EXPECT_EQ(1, gun->ProcessEvent(fadeIn)) << "handled";
    GameEventRecord other;
    other.m_eventId = GE_CUSTOM_GUN_POINTED;
    EXPECT_EQ(0, gun->ProcessEvent(other));
    // The trigger is pulled again so that hiding the gun has something to stop.
    gun->SetFiring(true);
    gun->SetInvisible();
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_FLOAT_EQ(1000.0f, gun->GetTimeSinceLastShot()) << "the next shot is due at once";
}

// Action 2 is the shot animation and 0 the idle one. After release, 0.05 + 0.06 = 0.11 s have
// passed: more than the rapid gun's interval of 0.1 s, so it is idle again, but far less than the
// slow gun's 1 s. One more second brings both to idle and clears WasShot.
TEST_F(GunTest, TheShotAnimationRestartsOnlyOnSlowGuns)
{
    struct Case
    {
        const char* prototype;
        bool rapid;
    } cases[] = {{"gun_timeline", false}, {"gun_rocket", true}};
    for (const Case& c : cases)
    {
        TestLauncher* gun = PlacedGun(c.prototype);
        ASSERT_TRUE(gun);
        gun->SetStopAngles(-4, 4);
        ASSERT_TRUE(gun->SetFiring(true));
        gun->Update(0.05f, 0);
        EXPECT_EQ(2, gun->GetAnimAction()) << c.prototype;
        EXPECT_FALSE(gun->JustShot());
        // Released: the idle animation once the shot interval has passed.
        gun->SetFiring(false);
        gun->Update(0.06f, 0);
        EXPECT_EQ(c.rapid ? 0 : 2, gun->GetAnimAction()) << c.prototype << ": 0.1 s or 1 s between shots";
        gun->Update(1.0f, 0);
        EXPECT_EQ(0, gun->GetAnimAction()) << c.prototype;
        EXPECT_FALSE(gun->WasShot());
    }
}

// The ray can strike a wheel, which is an object with an id of its own. The hit has to count for
// the vehicle, so asking for the truck succeeds while asking for the wheel's id does not.
TEST_F(GunTest, AWheelOfTheTargetStandsForItsVehicle)
{
    TestLauncher* gun = PlacedGun("gun_rocket");
    ASSERT_TRUE(gun);
    gun->SetStopAngles(-4, 4);
    Vehicle* truck = MakeVehicle("truck", kAt + CVector(0, 0, 30));
    level->world.container->ProcessQueues();
    ASSERT_TRUE(truck && truck->GetFirstWheel());
    Wheel* wheel = truck->GetFirstWheel();
    wheel->LinkToCells();
    // Several steps are needed because turning speed limits how far the gun swings in each call.
    for (int i = 0; i < 20; ++i)
        gun->TurnToPoint(wheel->GetPosition(), 0.1f);
    EXPECT_TRUE(gun->IsTargetInLineOfFire(truck->GetId()));
    EXPECT_FALSE(gun->IsTargetInLineOfFire(wheel->GetId()));
    EXPECT_FALSE(gun->IsTargetInLineOfFire(-1));
}

TEST_F(GunTest, RecoilPushesBackAlongTheBarrel)
{
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_recoil"}});
    ASSERT_TRUE(truck);
    TestLauncher* gun = PartOf(truck, "GUN_FRONT");
    ASSERT_TRUE(gun);
    truck->SetUpdatingByODE(true);
    gun->SetStopAngles(-4, 4);
    // The barrel pointing up: a quarter turn about X.
    const float h = std::sqrt(0.5f);
    ASSERT_TRUE(gun->GetBarrel());
    // The half angle of a quarter turn has sine and cosine of sqrt(0.5); the negative sign turns
    // the barrel from +Z up to +Y rather than down.
    gun->GetBarrel()->SetRotation(Quaternion(-h, 0, 0, h));
    const CVector fire = gun->GetFireDirection();
    dBodyID body = truck->GetBody();
    ASSERT_TRUE(body);
    // ODE adds forces up until the next world step, so the body is cleared first and read right
    // after the shot; what is found then comes from the recoil alone.
    dBodySetForce(body, 0, 0, 0);
    ASSERT_TRUE(gun->SetFiring(true));
    const dReal* force = dBodyGetForce(body);
    const CVector pushed{float(force[0]), float(force[1]), float(force[2])};
    // The recoil is 100 against the fire direction, whatever that vector's length, plus 30
    // straight down. With the barrel pointing up, both parts press the truck down, about 130 in
    // all.
    const CVector expected = fire * (-100.0f / fire.Length()) + CVector(0, -30, 0);
    EXPECT_NEAR(expected.x, pushed.x, 1e-2f);
    EXPECT_NEAR(expected.y, pushed.y, 1e-2f);
    EXPECT_NEAR(expected.z, pushed.z, 1e-2f);
}

// ---- compound guns

class CompoundGunTest : public GunTest
{
protected:
    CompoundGun* Twin(const char* prototype = "twin")
    {
        CompoundGun* twin = level->Create<CompoundGun>(prototype);
        if (!twin)
            return nullptr;
        // A sub-gun that was never turned would be outside limited stops and refuse to fire, so
        // each is opened to a full circle.
        for (Gun* gun : twin->GetGuns())
            gun->SetStopAngles(-4, 4);
        return twin;
    }
};

TEST_F(CompoundGunTest, AnswersCombineTheSubGuns)
{
    CompoundGun* twin = Twin();
    ASSERT_TRUE(twin);
    ASSERT_EQ(2, twin->GetSubGunCount());
    Gun* left = twin->GetGuns()[0];
    Gun* right = twin->GetGuns()[1];
    EXPECT_STREQ("gun_timeline", left->GetPrototypeInfo()->m_name.c_str());
    // Damage is the sum over the sub-guns, so with 10 from the left one the right one adds 15. The
    // range, by contrast, is not added up.
    EXPECT_FLOAT_EQ(25.0f, twin->GetDamage());
    EXPECT_FLOAT_EQ(25.0f, twin->GetDamageSum());
    EXPECT_FLOAT_EQ(50.0f, twin->GetFiringRange()) << "the first sub-gun's";
    EXPECT_EQ(3, twin->GetChargeSize());
    EXPECT_EQ(1, GunInfo("gun_timeline")->m_firingType);
    EXPECT_EQ(1, twin->GetPrototypeInfo()->GetFiringType());
    // One recharging: the other still fires.
    left->SetChargeState(1);
    EXPECT_TRUE(twin->CanFire());
    EXPECT_TRUE(twin->SetFiring(true));
    EXPECT_EQ(1, static_cast<TestLauncher*>(right)->fires);
    EXPECT_EQ(0, static_cast<TestLauncher*>(left)->fires);
    // Aimed only when both are.
    const CVector ahead = left->GetAimOrigin() + CVector(0, 0, 30);
    left->TurnToPoint(ahead, 1.0f);
    // Written as an implication: as long as the right gun is not aimed, the compound gun must not
    // claim to be. Nothing is asked if the right gun happens to be aimed already.
    EXPECT_FALSE(twin->IsAimedAt(ahead) && !right->IsAimedAt(ahead));
    twin->TurnToPoint(ahead, 1.0f);
    EXPECT_EQ(left->IsAimedAt(ahead) && right->IsAimedAt(ahead), twin->IsAimedAt(ahead));
    // Each sub-gun cuts the 1000 to its own charge size, giving 3 and 2.
    twin->SetShellsInCurrentCharge(1000);
    EXPECT_EQ(3u, left->GetShellsInCurrentCharge());
    EXPECT_EQ(2u, right->GetShellsInCurrentCharge());
}

TEST_F(CompoundGunTest, RocketsGetTheSecondTarget)
{
    CompoundGun* twin = Twin("rocket_twin");
    ASSERT_TRUE(twin);
    // The ids are not handed out in sub-gun order: the second id, 9, goes to sub-gun 0 and the
    // first, 5, to sub-gun 1.
    twin->SetTargetIds(5, 9);
    ASSERT_EQ(2, twin->GetSubGunCount());
    EXPECT_EQ(9, twin->GetGuns()[0]->GetTargetId());
    EXPECT_EQ(5, twin->GetGuns()[1]->GetTargetId());
}

TEST_F(CompoundGunTest, SubGunsFireOnlyWhileTheCompoundGunHasDurability)
{
    CompoundGun* twin = Twin();
    ASSERT_TRUE(twin);
    // 0.2 rounds to 0 for each sub-gun, so the compound gun has none and refuses the trigger.
    for (Gun* gun : twin->GetGuns())
        gun->GetDurability().Value.Set(0.2f);
    EXPECT_FALSE(twin->HasDurability());
    EXPECT_FALSE(twin->CanFire());
    EXPECT_FALSE(twin->SetFiring(true));
    // A sub-gun worn out alone still fires with its partner's durability.
    twin->GetGuns()[1]->GetDurability().Value.Set(1.0f);
    // Alone, a durability of 0.2 would stop this gun. As a sub-gun it depends on the compound
    // gun's durability, which its partner now provides.
    EXPECT_TRUE(twin->GetGuns()[0]->CanFire());
}

}  // namespace
