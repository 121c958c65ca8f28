// Vehicle parts, wheels and shells against breakable objects: what breaks
// or is destroyed, what the vehicle takes, the hit effects, and how each
// kind of shell goes off.
#include "CollidersTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::ColliderTest;
using test::MakeContact;
using test::RecordingVehicle;

// The handler returns the number that the collision code takes as its joint result: 0 lets the
// bodies pass, 1 keeps the contacts. Each test builds a breakable and something to hit it, sends
// them through Ram, and then reads what the handler left in the vehicle's damage records, the
// breakable's state, the live blast waves and the effect recorder.
class BreakableContactTest : public ColliderTest
{
protected:
    // The vehicle driving into the breakable along +z at speed; the
    // normal points back at the vehicle (as ODE gives it for the part as
    // first geom).
    int Ram(Object* hitter, BreakableObject* breakable)
    {
        // The points lie at z 63.5, 63.6 and 63.7, so a test can tell which contact the handler
        // used: 63.6 means the middle one, 63.5 contact 0.
        for (int i = 0; i < 3; ++i)
            contacts[i] = MakeContact(CVector(70, 1, 63.5f + 0.1f * float(i)), CVector(0, 0, -1));
        count = 3;
        return CollideWithBreakable(hitter, breakable, contacts, count, false);
    }
    // The energy of the hit: the vehicle's mass times its speed squared.
    static float Energy(Vehicle* vehicle, float speed) { return vehicle->GetMass() * speed * speed; }

    dContact contacts[3];
    int count = 0;
};

// At 15 m/s the lamp is destroyed (state 2), leaves no joint and adds exactly one blast wave. The
// wave count is taken before the ram because only the difference matters.
TEST_F(BreakableContactTest, ADestroyableWithABlastAboveItsEnergyIsDestroyedAndBlows)
{
    RecordingVehicle* truck = Rammer(CVector(70, 2, 60), CVector(0, 0, 15));
    BreakableObject* lamp = Make<BreakableObject>("lamp");
    // Guards the premise: at 15 m/s the energy is 225 times the mass, so any truck heavier than
    // about 0.23 passes.
    ASSERT_GT(Energy(truck, 15), 50.0f);
    const int waves = CountLive<BlastWave>();
    EXPECT_EQ(0, Ram(Chassis(truck), lamp));
    EXPECT_EQ(2, lamp->GetState());
    EXPECT_EQ(waves + 1, CountLive<BlastWave>()) << "its one blast wave, not a second from its destruction";
    EXPECT_TRUE(lamp->IsHitByBlast());
    ASSERT_EQ(1u, truck->damages.size());
    const DamageInfo& damage = truck->damages[0];
    // 40 km/h is 11.111 m/s, so the speed that does damage is 15 - 11.111 = 3.889 m/s.
    const float over = 15 - 40 * 0.2777778f;
    const float mb = lamp->GetMass(), mv = truck->GetMass();
    // The frame factor is 0.05 / 0.02 * 0.01 = 0.025 and 3.889 squared is 15.12. With the halving,
    // the damage is about 0.189 times the reduced mass of lamp and truck.
    EXPECT_NEAR(0.5f * (0.05f / 0.02f * 0.01f) * mb * mv * over * over / (mb + mv), damage.m_damage, 0.01f)
        << "halved for a destroyable";
    EXPECT_EQ(std::string("CHASSIS"), damage.m_partName.c_str());
    EXPECT_FLOAT_EQ(63.6f, damage.m_hitPoint.z) << "the middle contact";
    EXPECT_EQ(dynamicScene.GetClashEffectIndex(), damage.m_decalId) << "15 m/s";
    EXPECT_EQ(1, effects->Count("ET_PS_METALVEHICLEHIT"));
}

// The post breaks (state 1) but keeps its joint, so the truck is held. A damage record is still
// made below 40 km/h; it carries zero damage and -1 for the decal.
TEST_F(BreakableContactTest, ANonDestroyableBreaksAndStopsTheVehicle)
{
    RecordingVehicle* truck = Rammer(CVector(70, 2, 60), CVector(0, 0, 5));
    BreakableObject* post = Make<BreakableObject>("post");
    EXPECT_EQ(1, Ram(Chassis(truck), post));
    EXPECT_EQ(1, post->GetState());
    ASSERT_EQ(1u, truck->damages.size());
    EXPECT_EQ(0.0f, truck->damages[0].m_damage) << "5 m/s is below the ram's threshold";
    EXPECT_EQ(-1, truck->damages[0].m_decalId);
    EXPECT_EQ(1, effects->Count("ET_PS_WOODVEHICLEHIT")) << "E = m v^2 above 1000";
}

// The same speed as in the post's test, so the different joint result comes from the breakable and
// not from the force of the ram.
TEST_F(BreakableContactTest, ADestroyableWithoutBlastBreaksAndLetsTheVehicleThrough)
{
    RecordingVehicle* truck = Rammer(CVector(70, 2, 60), CVector(0, 0, 5));
    BreakableObject* fence = Make<BreakableObject>("fence");
    const int waves = CountLive<BlastWave>();
    EXPECT_EQ(0, Ram(Chassis(truck), fence));
    EXPECT_EQ(1, fence->GetState());
    EXPECT_EQ(waves, CountLive<BlastWave>());
}

// At 0.3 m/s the energy is 0.09 times the mass, which the assertion below needs to be under 100.
// The post stays whole (state 0), yet the joint is still made: a soft touch stops against it.
TEST_F(BreakableContactTest, ASoftTouchBreaksNothingAndShowsNoHit)
{
    RecordingVehicle* truck = Rammer(CVector(70, 2, 60), CVector(0, 0, 0.3f));
    BreakableObject* post = Make<BreakableObject>("post");
    ASSERT_LT(Energy(truck, 0.3f), 100.0f);
    EXPECT_EQ(1, Ram(Chassis(truck), post));
    EXPECT_EQ(0, post->GetState());
    EXPECT_TRUE(effects->names.empty());
}

// The wheel is the hitter, but the energy that breaks the post is that of the vehicle it belongs
// to. The ram adds no damage record to that vehicle, not even one of zero.
TEST_F(BreakableContactTest, AWheelBreaksByItsVehiclesEnergyButTakesNoDamage)
{
    RecordingVehicle* truck = Rammer(CVector(70, 2, 60), CVector(0, 0, 5));
    BreakableObject* post = Make<BreakableObject>("post");
    EXPECT_EQ(1, Ram(FirstWheel(truck), post));
    EXPECT_EQ(1, post->GetState());
    EXPECT_TRUE(truck->damages.empty());
}

TEST_F(BreakableContactTest, AGoneBreakableIsNotTouched)
{
    RecordingVehicle* truck = Rammer(CVector(70, 2, 60), CVector(0, 0, 15));
    BreakableObject* post = Make<BreakableObject>("post");
    // The mark must come before the ram. At 15 m/s this post would otherwise break, as it does at
    // 5 m/s in the test above, so state 0 shows that the handler left it alone.
    post->MarkDead();
    EXPECT_EQ(0, Ram(Chassis(truck), post));
    EXPECT_EQ(0, post->GetState());
    EXPECT_TRUE(truck->damages.empty());
}

TEST_F(BreakableContactTest, AShellIsRemovedAndMakesNoJoint)
{
    RecordingVehicle* shooter = Rammer(CVector(70, 2, 40));
    BreakableObject* post = Make<BreakableObject>("post");
    // The shooter's id ties the shell to a vehicle. The hit effect expected below depends on it;
    // the shells fired with -1 in the next test show none.
    test::PlainTestShell* shell = FiredShell<test::PlainTestShell>("plain_shell", shooter->GetId());
    const int waves = CountLive<BlastWave>();
    EXPECT_EQ(0, Ram(shell, post));
    EXPECT_TRUE(shell->IsRemoved());
    EXPECT_EQ(waves + 1, CountLive<BlastWave>()) << "the gun's wave; the post has none";
    EXPECT_EQ(0, post->GetState());
    EXPECT_EQ(1, effects->Count("ET_PS_SMALLWOODHIT")) << "the shooter moves by the physics world";
}

TEST_F(BreakableContactTest, EachShellGoesOffItsOwnWay)
{
    BreakableObject* post = Make<BreakableObject>("post");
    test::TestRocket* rocket = FiredShell<test::TestRocket>("test_rocket", -1);
    test::TestMortarShell* mortar = FiredShell<test::TestMortarShell>("test_mortar", -1);
    test::TestBullet* bullet = FiredShell<test::TestBullet>("test_bullet", -1);
    // Not const, because the rocket adds a wave: the count is read again before the mortar shell,
    // whose own check expects no change.
    int waves = CountLive<BlastWave>();
    Ram(rocket, post);
    EXPECT_EQ(1, rocket->reactions.explosions);
    EXPECT_EQ(waves + 1, CountLive<BlastWave>()) << "a rocket's gun blasts too";
    waves = CountLive<BlastWave>();
    Ram(mortar, post);
    EXPECT_EQ(1, mortar->reactions.explosions);
    EXPECT_EQ(waves, CountLive<BlastWave>()) << "a mortar shell's explosion is its blast";
    Ram(bullet, post);
    ASSERT_EQ(1u, bullet->reactions.tracerHits.size());
    EXPECT_FLOAT_EQ(63.5f, bullet->reactions.tracerHits[0].z) << "the tracer ends at contact 0";
    EXPECT_TRUE(effects->names.empty()) << "no shooter moved by physics: no hit effect";
}

TEST_F(BreakableContactTest, AShellWithoutGunPrototypeMakesNoBlast)
{
    BreakableObject* lamp = Make<BreakableObject>("lamp");
    RecordingVehicle* shooter = Rammer(CVector(70, 2, 40));
    // The null last argument leaves the shell without a gun prototype, which the assertion below
    // confirms. The gun then adds no wave, so the one new wave must come from the lamp.
    test::PlainTestShell* shell = FiredShell<test::PlainTestShell>("plain_shell", shooter->GetId(), nullptr);
    ASSERT_EQ(nullptr, shell->GetGunPrototypeInfo());
    const int waves = CountLive<BlastWave>();
    EXPECT_EQ(0, Ram(shell, lamp));
    EXPECT_EQ(waves + 1, CountLive<BlastWave>()) << "only the lamp's own";
    EXPECT_TRUE(shell->IsRemoved());
    EXPECT_TRUE(effects->names.empty()) << "no explosion kind to show";
}

}  // namespace
