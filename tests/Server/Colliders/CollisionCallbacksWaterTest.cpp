// What touches water: the vehicle's drag and its kept splash, the wheel's
// push and splash, the splashes of other objects, the particle splinter
// that goes, and the shell's splash of its gun's kind.
#include "CollidersTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::ColliderTest;
using test::MakeContact;
using test::RecordingVehicle;

// Two ways of testing share this fixture. Touch calls one water handler with a single contact and
// reads the force, node or effect it leaves; RollTruck lets the whole pair table and the physics
// run and gives back just the speed that remains.
class WaterContactTest : public ColliderTest
{
protected:
    // The second object is always null, so a handler tested here has to take all it needs from the
    // first object and the contact.
    int Touch(int (*handler)(Object*, Object*, dContact*, int&, bool), Object* first,
              const CVector& at = CVector(64, 0, 64))
    {
        contact = MakeContact(at, CVector(0, 1, 0));
        count = 1;
        return handler(first, nullptr, &contact, count, false);
    }
    // ODE adds up forces on a body until the next step, so this reads what the handler has just
    // added, provided the test cleared the force first.
    static CVector ForceOn(dBodyID body)
    {
        const dReal* f = dBodyGetForce(body);
        return CVector(float(f[0]), float(f[1]), float(f[2]));
    }

    // A truck rolling at 8 m/s on a flat floor, collided through the
    // game's pair table and stepped at 100 Hz for a second: its speed then.
    // With water over the floor its wheels and parts meet the water
    // handlers on the way.
    float RollTruck(bool water)
    {
        // The handlers must be in the table before the first Collide, or the pairs would not reach
        // the game's code.
        UseGameHandlers();
        level->AddStaticBox(CVector(120, 1, 120), CVector(64, -0.5f, 64), 0, 0);
        if (water)
            AddWaterBox(CVector(120, 2, 120), CVector(64, 0.2f, 64));
        RecordingVehicle* truck = Rammer(CVector(64, 0.8f, 30));
        truck->LinkToCells();
        for (const WheelSlot& slot : truck->GetWheels())
            slot.m_wheel->LinkToCells();
        AIFrameTime::Set(0.01f, 0);
        // A fifth of a second for the truck to come down on its wheels, so the drop does not
        // disturb the roll that is measured.
        for (int i = 0; i < 20; ++i)
        {
            dynamicScene.Collide(0.01f);
            dynamicScene.PhysicsStep(0.01f);
        }
        truck->SetLinearVelocity(CVector(0, 0, 8));
        for (int i = 0; i < 100; ++i)
        {
            // Collide comes first in each round, because the step works with the contacts that it
            // finds.
            dynamicScene.Collide(0.01f);
            dynamicScene.PhysicsStep(0.01f);
            // The truck covers several metres in this loop, so the cells are brought up to date
            // after each step.
            level->land->UpdateCollisionCells();
        }
        return truck->GetLinearVelocity().Length();
    }

    dContact contact;
    int count = 0;
};

TEST_F(WaterContactTest, AVehicleInWaterIsDraggedAndKeepsOneMovingSplash)
{
    RecordingVehicle* truck = Rammer(CVector(64, 2, 64), CVector(0, 0, 5));
    VehiclePart* chassis = Chassis(truck);
    // Clears what the body has gathered so far, so the force read below is the drag alone.
    dBodySetForce(truck->GetBody(), 0, 0, 0);
    EXPECT_EQ(0, Touch(&CollideVehiclePartWater, chassis));
    const CVector size = truck->GetSize();
    // The drag is linear in the speed: minus the velocity times width times height, so 5 m/s gives
    // 5 times the frontal area, backwards.
    EXPECT_NEAR(-5 * size.x * size.y, ForceOn(truck->GetBody()).z, 1e-3f);
    SgNode* splash = chassis->GetSplashNode();
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(1, effects->Count("ET_PS_WATERSPLASH"));
    // The second touch lies 2 m further on. The node has to be the same one, moved, and the effect
    // count stays at 1; a new node for each contact would pile up splashes.
    EXPECT_EQ(0, Touch(&CollideVehiclePartWater, chassis, CVector(64, 0, 66)));
    EXPECT_EQ(splash, chassis->GetSplashNode()) << "kept";
    EXPECT_EQ(1, effects->Count("ET_PS_WATERSPLASH"));
    EXPECT_FLOAT_EQ(66.0f, splash->GetPosition().z) << "moved to the contact";

    truck->SetLinearVelocity(CVector(0, 0, 0.5f));
    // The cabin is used because the chassis already has its splash, which would hide whether a
    // slow touch makes one.
    VehiclePart* cabin = truck->GetPart(CStr("CABIN"));
    EXPECT_EQ(0, Touch(&CollideVehiclePartWater, cabin));
    EXPECT_EQ(nullptr, cabin->GetSplashNode()) << "below 1 m/s no splash";
}

TEST_F(WaterContactTest, AWheelInWaterIsPushedAlongItsVelocityWithoutJoints)
{
    RecordingVehicle* truck = Rammer();
    Wheel* wheel = FirstWheel(truck);
    wheel->SetLinearVelocity(CVector(3, 0, 0));
    dBodySetForce(wheel->GetBody(), 0, 0, 0);
    EXPECT_EQ(0, Touch(&CollideWheelWater, wheel));
    const float r = wheel->GetRadius();
    // The wheel is pushed with its velocity times the radius squared. The sign is positive, the
    // opposite of the drag on a vehicle part.
    EXPECT_NEAR(3 * r * r, ForceOn(wheel->GetBody()).x, 1e-4f) << "along, not against";
    EXPECT_EQ(2000, wheel->m_effectKind);
    EXPECT_TRUE(wheel->m_effectRefreshed);
    EXPECT_NE(nullptr, wheel->m_effectNode);
    // The surface is set although the handler returns 0 and no joint will use it.
    EXPECT_FLOAT_EQ(1.0f, float(contact.surface.mu)) << "the wheel surface was set first";

    wheel->SetLinearVelocity(CVector(0.5f, 0, 0));
    dBodySetForce(wheel->GetBody(), 0, 0, 0);
    EXPECT_EQ(0, Touch(&CollideWheelWater, wheel));
    EXPECT_EQ(0.0f, ForceOn(wheel->GetBody()).x) << "below 1 m/s nothing";
}

TEST_F(WaterContactTest, ObjectsSplashOnlyAbove1MetrePerSecond)
{
    DummyObject* dummy = Make<DummyObject>("dummy");
    // The limit includes 1 m/s itself: 1 splashes and 0.9 does not.
    dummy->SetLinearVelocity(CVector(0, -1, 0));
    EXPECT_EQ(0, Touch(&CollideSplashIntoWater, dummy));
    EXPECT_EQ(1, effects->Count("ET_PS_SPLINTER_WATERSPLASH")) << "1 m/s splashes";
    dummy->SetLinearVelocity(CVector(0, -0.9f, 0));
    EXPECT_EQ(0, Touch(&CollideSplashIntoWater, dummy));
    EXPECT_EQ(1, effects->Count("ET_PS_SPLINTER_WATERSPLASH"));
    // This object has no physics and so no speed to test; the handler has to return 0 and leave
    // the effect count at 1.
    GeomObject still;
    EXPECT_EQ(0, Touch(&CollideSplashIntoWater, &still)) << "no physic object";
    EXPECT_EQ(1, effects->Count("ET_PS_SPLINTER_WATERSPLASH"));
}

TEST_F(WaterContactTest, AParticleSplinterInWaterGoes)
{
    ParticleSplinter* splinter = Make<ParticleSplinter>("particleSplinter");
    DummyObject* dummy = Make<DummyObject>("dummy");
    EXPECT_EQ(0, Touch(&CollideParticleSplinterWater, splinter));
    // The dummy goes through the same handler to show that it picks its object by kind and does
    // not remove whatever it is given.
    EXPECT_EQ(0, Touch(&CollideParticleSplinterWater, dummy));
    EXPECT_TRUE(splinter->IsRemoved());
    EXPECT_FALSE(dummy->IsRemoved()) << "only the particle splinter";
}

TEST_F(WaterContactTest, AShellSplashesByItsGunsExplosionKindAndFliesOn)
{
    // Fired without a shooter, yet the splash is still shown: it depends on the gun prototype
    // alone. Against a breakable, such a shell shows no hit effect.
    test::PlainTestShell* shell = FiredShell<test::PlainTestShell>("plain_shell", -1);
    ASSERT_TRUE(shell->GetGunPrototypeInfo());
    EXPECT_EQ(0, Touch(&CollideShellWithWater, shell));
    EXPECT_EQ(1, effects->Count("ET_PS_SMALLWATERSPLASH"));
    EXPECT_FALSE(shell->IsRemoved());
}

TEST_F(WaterContactTest, AShellWithoutGunPrototypeAssertsAndShowsNothing)
{
    test::PlainTestShell* shell = FiredShell<test::PlainTestShell>("plain_shell", -1, nullptr);
    DummyObject* dummy = Make<DummyObject>("dummy");
    // The recorder has to exist before the touches, as it collects the assertions they raise. All
    // three wrong inputs, null among them, still return 0 and show no effect.
    test::AssertRecorder asserts;
    EXPECT_EQ(0, Touch(&CollideShellWithWater, shell));
    EXPECT_EQ(0, Touch(&CollideShellWithWater, dummy));
    EXPECT_EQ(0, Touch(&CollideShellWithWater, nullptr));
    EXPECT_TRUE(asserts.Saw("shell->GetGunPrototypeInfo()"));
    EXPECT_TRUE(asserts.Saw("IS_KIND_OF( obj1, Shell )"));
    EXPECT_TRUE(asserts.Saw("shell"));
    EXPECT_TRUE(effects->names.empty());
}

TEST_F(WaterContactTest, AVehicleDrivenIntoWaterSlowsDown)
{
    const float dry = RollTruck(false);
    // The first truck has to be gone before the second is placed at the same spot, or the wet run
    // would begin with a collision.
    level->world.container->RemoveAllObjects(true);
    level->world.container->ProcessQueues();
    const float wet = RollTruck(true);
    // The parts' drag (-velocity x the frontal area) outweighs the wheels'
    // push along the velocity, but on a truck of this mass only just.
    EXPECT_GT(dry, 1.0f) << "still rolling on the dry floor";
    // Only the order of the two speeds is checked, as the margin is small. The check above it
    // matters here: if the dry truck had nearly stopped, the comparison would say nothing about
    // the water.
    EXPECT_LT(wet, dry) << "the water's drag" << " dry " << dry << " wet " << wet;
}

}  // namespace
