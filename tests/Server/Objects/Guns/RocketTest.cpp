// The rocket's speed, inherited velocity, turning circle, dropped targets
// and fall; the launcher's shot and the volley launcher's targets.
#include "ShellsTestSupport.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::AngleBetween;

// The tests drive each rocket by hand with Update and a chosen time step, so the expected speeds,
// angles and distances follow from simple sums over the steps.
class RocketTest : public test::ShellsLevelTest
{
protected:
    // A fixed seed makes each run draw the same random numbers.
    RocketTest() { EngineSrand(3); }

    // The initial direction is read back from the rocket rather than taken from the argument, so
    // the two agree exactly even if SetDirection alters what it is given. No target and no
    // inherited velocity are set; a test adds them afterwards. Returns null if the prototype
    // cannot be made, which callers assert on.
    Rocket* Launch(const char* prototype, const CVector& at, const CVector& direction)
    {
        Rocket* rocket = Make<Rocket>(prototype, at);
        if (rocket)
        {
            rocket->SetDirection(direction);
            rocket->SetInitialDirection(rocket->GetDirection());
        }
        return rocket;
    }
    static void Fly(Rocket* rocket, float seconds, float dt = 0.1f)
    {
        // The slack of 1e-4 absorbs rounding in the summed time: 0.5 s in steps of 0.1 gives five
        // updates, and a sum landing just under 0.5 does not start a sixth. A duration that is not
        // a multiple of dt is rounded up to whole steps.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            rocket->Update(dt, 0);
    }
};

// At 0.1 s a step the speed grows by 5 a frame, so the speeds 5, 10, ... 100 sum to 1050 and cover
// 105 m. The first term is 5 and not 0 because a frame raises the speed before it moves the
// rocket.
TEST_F(RocketTest, TheSpeedRisesByTheAccelerationToTheVelocity)
{
    Rocket* rocket = Launch("rocket", CVector(64, 20, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    struct Row
    {
        float at, speed;
    } rows[] = {{0.5f, 25}, {1.0f, 50}, {2.0f, 100}, {3.0f, 100}};
    float flown = 0;
    for (const Row& row : rows)
    {
        // The rows hold times since the launch, so only the difference to the previous row is
        // flown: 5, 5, 10 and 10 steps.
        Fly(rocket, row.at - flown);
        flown = row.at;
        EXPECT_NEAR(row.speed, rocket->GetSpeed(), 1e-3f) << row.at;
    }
    // Straight on, each frame speed × dt: 5 + 10 + ... + 100 over two
    // seconds, then 100 a second.
    EXPECT_NEAR(64 + 105.0f + 100.0f, rocket->GetPosition().z, 0.1f);
}

// The rocket flies along z and inherits a velocity along x, so a change of x can only come from
// the inherited part. That part keeps its full 20 for one second and then falls linearly: 10 at
// 1.5 s, 0 at 2 s.
TEST_F(RocketTest, AnInheritedVelocityLastsASecondAndFadesInTheNext)
{
    Rocket* rocket = Launch("slow_rocket", CVector(64, 20, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    // The vector is stored split into its length and a unit direction, which the two checks below
    // read separately.
    rocket->SetVelocity(CVector(20, 0, 0));
    EXPECT_FLOAT_EQ(20.0f, rocket->GetInitVelValue());
    EXPECT_VECTOR_NEAR(CVector(1, 0, 0), rocket->GetInitVelDir(), 1e-6f);
    // Steps of 1/8 s add up exactly.
    Fly(rocket, 1.0f, 0.125f);
    EXPECT_FLOAT_EQ(20.0f, rocket->GetInitVelValue());
    EXPECT_NEAR(64 + 20.0f, rocket->GetPosition().x, 0.01f) << "20 m aside in the first second";
    Fly(rocket, 0.5f, 0.125f);
    EXPECT_FLOAT_EQ(10.0f, rocket->GetInitVelValue());
    Fly(rocket, 0.5f, 0.125f);
    EXPECT_FLOAT_EQ(0.0f, rocket->GetInitVelValue());
    const float x = rocket->GetPosition().x;
    Fly(rocket, 1.0f, 0.125f);
    EXPECT_NEAR(x, rocket->GetPosition().x, 1e-3f) << "nothing inherited any more";
    // A crawl below 1 mm/s is none.
    rocket->SetVelocity(CVector(0, 0.0005f, 0));
    // Below the threshold the direction stays the zero vector; dividing by so small a length is
    // avoided.
    EXPECT_VECTOR_EQ(CVector(0, 0, 0), rocket->GetInitVelDir());
}

TEST_F(RocketTest, ATurnKeepsToTheMinimumRadiusAroundItsCentre)
{
    // The target lies exactly to the side at the rocket's own height, so the whole turn happens in
    // the horizontal plane.
    Vehicle* target = Enemy(CVector(164, 20, 64));
    ASSERT_TRUE(target);
    Rocket* rocket = Launch("slow_rocket", CVector(64, 20, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    rocket->SetTargetId(target->GetId());
    rocket->Update(0.001f, 0);  // up to speed, and the turn begins
    const float dt = 0.02f;
    // The first full step fixes the circle: a quarter turn to +x about a
    // centre R to the right.
    const CVector centre = rocket->GetPosition() + CVector(10, 0, 0);
    float largest = 0;
    // Speed 50 over radius 10 is 5 rad/s, or 0.1 rad a frame. Ten frames make 1 rad, short of the
    // quarter turn of 1.57, so each of them stays on the arc.
    for (int i = 0; i < 10; ++i)
    {
        const CVector before = rocket->GetDirection();
        rocket->Update(dt, 0);
        largest = std::max(largest, AngleBetween(before, rocket->GetDirection()));
        // The rest of the frame is flown straight after the arc: only the
        // arc frames stay on the circle.
        EXPECT_NEAR(10.0f, (rocket->GetPosition() - centre).Length(), 0.05f) << i;
    }
    EXPECT_LE(largest, 50.0f / 10.0f * dt + 1e-4f) << "at most v / R per second";
    // The lower bound of 0.09 rad keeps the test from passing with a rocket that hardly turns.
    EXPECT_GT(largest, 50.0f / 10.0f * dt * 0.9f);
}

TEST_F(RocketTest, ATargetThatDiesInFlightIsNoLongerTurnedTowards)
{
    Vehicle* target = Enemy(CVector(164, 20, 64));
    ASSERT_TRUE(target);
    Rocket* rocket = Launch("slow_rocket", CVector(64, 20, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    rocket->SetTargetId(target->GetId());
    rocket->Update(0.001f, 0);
    const CVector launched = rocket->GetDirection();
    rocket->Update(0.02f, 0);
    // A full frame can turn the rocket by 0.1 rad, so more than 0.02 shows that homing was really
    // under way. Without this check the rest would also pass for a rocket that never turned.
    ASSERT_GT(AngleBetween(launched, rocket->GetDirection()), 0.02f) << "it was turning towards the target";
    // Nothing is changed on the rocket itself, so it has to notice the target's state during its
    // own updates.
    target->MarkDead();
    // All ten frames are compared with this one heading, so a small drift per frame would add up
    // and show.
    const CVector heading = rocket->GetDirection();
    for (int i = 0; i < 10; ++i)
    {
        rocket->Update(0.02f, 0);
        EXPECT_LT(AngleBetween(heading, rocket->GetDirection()), 1e-5f) << i;
    }
}

TEST_F(RocketTest, TheAngleLimitAndTheAntiMissileRadiusDropTheTarget)
{
    Vehicle* target = Enemy(CVector(64, 20, 200));
    ASSERT_TRUE(target);
    struct Row
    {
        bool limit;
        // -1 expects the target to be dropped; the other value only means that the enemy's id is
        // kept.
        int target;
    } rows[] = {{true, -1}, {false, 0}};
    for (const Row& row : rows)
    {
        Rocket* rocket = Launch("slow_rocket", CVector(64, 20, 64), CVector(0, 0, 1));
        ASSERT_TRUE(rocket);
        // Launch made both directions equal. Turning the initial one round puts 180 degrees
        // between it and the heading, which exceeds the limit when the limit is on.
        rocket->SetInitialDirection(CVector(0, 0, -1));
        rocket->SetAngleLimit(row.limit);
        rocket->SetTargetId(target->GetId());
        rocket->Update(0.02f, 0);
        EXPECT_EQ(row.target == -1 ? -1 : target->GetId(), rocket->GetTargetId()) << row.limit;
    }
    // The property is set by number, and an unknown name would give -1, so the lookup is asserted
    // first.
    const int radius = target->GetPropertyTable()->GetPropertyId("GadgetAntiMissileRadius");
    ASSERT_NE(-1, radius);
    ASSERT_TRUE(target->SetPropertyById(radius, test::FloatParam(30.0f)));
    // The target stands at z = 200, so the rockets start 25 m and 40 m away. One frame of 0.02 s
    // flies about 1 m, which leaves them on their own sides of the 30 m radius.
    Rocket* near = Launch("slow_rocket", CVector(64, 20, 175), CVector(0, 0, 1));
    Rocket* far = Launch("slow_rocket", CVector(64, 20, 160), CVector(0, 0, 1));
    ASSERT_TRUE(near && far);
    for (Rocket* rocket : {near, far})
    {
        rocket->SetTargetId(target->GetId());
        rocket->Update(0.02f, 0);
    }
    EXPECT_EQ(-1, near->GetTargetId()) << "25 m inside the 30 m radius";
    EXPECT_EQ(target->GetId(), far->GetTargetId());
}

TEST_F(RocketTest, AtTheEndOfItsFlyTimeTheRocketFallsOnInsteadOfExploding)
{
    Rocket* rocket = Launch("rocket", CVector(64, 50, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    // Forty steps of 1/8 s. The velocity checked afterwards is that of the flight, 100 along z, so
    // the fall begins with the speed the rocket had.
    Fly(rocket, 5.0f, 0.125f);
    EXPECT_TRUE(rocket->IsFalling());
    EXPECT_FALSE(rocket->IsRemoved());
    EXPECT_VECTOR_NEAR(CVector(0, 0, 100), rocket->GetLinearVelocity(), 1e-2f);
    EXPECT_TRUE(All<BlastWave>().empty());
}

TEST_F(RocketTest, ExplodingRaisesTheWaveAtTheRocketCreditingItsGun)
{
    // The rocket comes from a real shot instead of Launch, because only a fired rocket has a gun
    // to credit.
    RocketLauncher* gun = TruckGun<RocketLauncher>("gun_rockets");
    ASSERT_TRUE(gun);
    ASSERT_TRUE(gun->SetFiring(true));
    const std::vector<Rocket*> rockets = All<Rocket>();
    ASSERT_EQ(1u, rockets.size());
    Rocket* rocket = rockets[0];
    // Moving the rocket away from the muzzle shows that the wave takes the position at the time of
    // the explosion.
    rocket->SetPosition(CVector(70, 3, 90));
    // As the contact handlers set it off: through its interface.
    IRocket* hit = dynamic_cast<IRocket*>(static_cast<Obj*>(rocket));
    ASSERT_TRUE(hit);
    hit->Explode();
    const std::vector<BlastWave*> waves = All<BlastWave>();
    ASSERT_EQ(1u, waves.size());
    EXPECT_EQ(gun->GetId(), waves[0]->GetDamageSource());
    EXPECT_EQ(rocket->GetBelong(), waves[0]->GetBelong());
    EXPECT_VECTOR_NEAR(rocket->GetBodyPosition(), waves[0]->GetPosition(), 1e-4f);
    // A rocket without a wave explodes into nothing.
    Rocket* plain = Make<Rocket>("rocket_unknown_wave");
    ASSERT_TRUE(plain);
    plain->Explode();
    // The count still includes the wave of the first rocket, so 1 means that none was added.
    EXPECT_EQ(1u, All<BlastWave>().size());
}

TEST_F(RocketTest, TheLauncherAimsTheRocketAtItsTargetWithTheCarriersVelocity)
{
    Vehicle* truck = nullptr;
    RocketLauncher* gun = TruckGun<RocketLauncher>("gun_rockets", &truck);
    ASSERT_TRUE(gun);
    // The point lies on the opposite side from the enemy placed next, yet the launcher counts as
    // aimed: it does not have to face its mark before it fires.
    EXPECT_TRUE(gun->IsAimedAt(CVector(0, 0, -1000)));
    Vehicle* target = Enemy(CVector(64, 2, 120));
    // The target has to be set before the shot, since the rocket receives its id while it is being
    // fired.
    gun->SetTargetId(target->GetId());
    ASSERT_TRUE(gun->SetFiring(true));
    ASSERT_EQ(1u, All<Rocket>().size());
    Rocket* rocket = All<Rocket>()[0];
    EXPECT_EQ(target->GetId(), rocket->GetTargetId());
    EXPECT_LT(AngleBetween(gun->GetFireDirection(), rocket->GetDirection()), 1e-3f);
    EXPECT_VECTOR_NEAR(rocket->GetDirection(), rocket->GetInitialDirection(), 1e-6f);
    EXPECT_TRUE(rocket->IsDeadTimerActive());
    EXPECT_NEAR(100.0f, rocket->GetDeadTimer(), 1e-3f);
    // The rocket takes over the belong 1 that TruckGun gave the truck.
    EXPECT_EQ(1, rocket->GetBelong());
    EXPECT_TRUE(rocket->IsWithAngleLimit());
}

TEST_F(RocketTest, ASavedRocketKeepsItsFlight)
{
    Rocket* rocket = Launch("rocket", CVector(64, 20, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    rocket->SetVelocity(CVector(0, 0, 7));
    rocket->SetTargetId(1234);
    // After 1.2 s the values are all midway: the speed is 60 and the inherited 7 has faded by a
    // fifth to 5.6. A field left out of the saving would therefore differ from a fresh rocket's.
    Fly(rocket, 1.2f);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Rocket"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(rocket->SaveRuntimeToXML(doc.get(), element.get()));
    // This rocket is neither launched nor flown, so matching values can only come from the XML.
    Rocket* loaded = Make<Rocket>("rocket");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_NEAR(rocket->GetSpeed(), loaded->GetSpeed(), 1e-3f);
    EXPECT_NEAR(rocket->GetLifeTime(), loaded->GetLifeTime(), 1e-3f);
    EXPECT_NEAR(rocket->GetInitVelValue(), loaded->GetInitVelValue(), 1e-3f);
    EXPECT_VECTOR_NEAR(rocket->GetInitVelDir(), loaded->GetInitVelDir(), 1e-3f);
    EXPECT_VECTOR_NEAR(rocket->GetInitialDirection(), loaded->GetInitialDirection(), 1e-3f);
    // Compared with the number itself, which also shows that the flight before saving did not
    // clear the id.
    EXPECT_EQ(1234, loaded->GetTargetId());
}

// ---- volleys

class RocketVolleyTest : public RocketTest
{
protected:
    // n enemies ahead of the truck at 20, 30, 40 ... m.
    std::vector<Vehicle*> Enemies(int n)
    {
        // Made farthest first, so the order of creation is the reverse of the order by distance.
        // For n = 5 the z values run 124, 114, ... 84 with the truck at 64, and x alternates 5 m
        // to either side.
        std::vector<Vehicle*> enemies;
        for (int i = 0; i < n; ++i)
            enemies.push_back(Enemy(CVector(64 + (i % 2 ? 5.0f : -5.0f), 2, 84 + 10.0f * float(n - 1 - i))));
        return enemies;
    }
    static std::vector<int> TargetsOf(const std::vector<Rocket*>& rockets)
    {
        // The ids come in slot order, which the tests compare with the order of firing.
        std::vector<int> ids;
        for (Rocket* rocket : rockets)
            ids.push_back(rocket->GetTargetId());
        return ids;
    }
};

TEST_F(RocketVolleyTest, AVolleyServesTheNearestEnemiesOnePerInterval)
{
    RocketVolleyLauncher* gun = TruckGun<RocketVolleyLauncher>("gun_volley4");
    ASSERT_TRUE(gun);
    // The barrel has four fire points, but a volley is three rockets: the one that leaves at once
    // and the two pending.
    ASSERT_EQ(4, gun->GetNumFirePoints());
    const std::vector<Vehicle*> enemies = Enemies(5);
    ASSERT_TRUE(gun->SetFiring(true));
    EXPECT_TRUE(gun->IsVolleyFiring());
    EXPECT_TRUE(gun->IsBarrelAnimationOn());
    EXPECT_EQ(2u, gun->GetPending().size()) << "one left at once, two wait";
    // Released: the volley goes on by itself.
    gun->SetFiring(false);
    // One second of updates is enough for both waiting rockets to leave.
    for (int i = 0; i < 10; ++i)
        gun->Update(0.1f, 0);
    EXPECT_FALSE(gun->IsVolleyFiring());
    // The enemies were made farthest first: the last three are the nearest.
    EXPECT_EQ((std::vector<int>{enemies[4]->GetId(), enemies[3]->GetId(), enemies[2]->GetId()}),
              TargetsOf(All<Rocket>()));
}

TEST_F(RocketVolleyTest, OneEnemyTakesEveryRocketOfTheVolley)
{
    RocketVolleyLauncher* gun = TruckGun<RocketVolleyLauncher>("gun_volley4");
    ASSERT_TRUE(gun);
    // With fewer enemies than rockets the same target is given out again, so no rocket of the
    // volley is held back.
    const std::vector<Vehicle*> enemies = Enemies(1);
    ASSERT_TRUE(gun->SetFiring(true));
    for (int i = 0; i < 10; ++i)
        gun->Update(0.1f, 0);
    const int id = enemies[0]->GetId();
    EXPECT_EQ((std::vector<int>{id, id, id}), TargetsOf(All<Rocket>()));
}

TEST_F(RocketVolleyTest, NoEnemyInRangeEndsTheVolleyAtOnceAndHidingEndsARunningOne)
{
    RocketVolleyLauncher* gun = TruckGun<RocketVolleyLauncher>("gun_volley4");
    ASSERT_TRUE(gun);
    // SetFiring still reports success although the volley ends at once, so its result does not
    // tell whether a rocket left. The same gun can start a new volley afterwards.
    EXPECT_TRUE(gun->SetFiring(true));
    EXPECT_FALSE(gun->IsVolleyFiring());
    EXPECT_TRUE(All<Rocket>().empty());
    Enemies(3);
    ASSERT_TRUE(gun->SetFiring(true));
    ASSERT_TRUE(gun->IsVolleyFiring());
    // Saved and loaded, the pending list and the flag survive.
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Gun"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(gun->SaveRuntimeToXML(doc.get(), element.get()));
    // This must be a copy taken before DisableUpdating, which empties the gun's own list.
    const RocketVolleyLauncher::TargetList pending = gun->GetPending();
    gun->DisableUpdating();
    EXPECT_FALSE(gun->IsVolleyFiring());
    EXPECT_TRUE(gun->GetPending().empty());
    // Loading goes into the gun that was just cleared, so the restored list and flag come from the
    // XML alone.
    ASSERT_TRUE(gun->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(gun->IsVolleyFiring());
    EXPECT_EQ(pending, gun->GetPending());
}

// ---- a homing scenario

TEST_F(RocketTest, ARocketHomesOntoATargetDrivingAcross)
{
    Vehicle* target = Enemy(CVector(40, 20, 164));
    ASSERT_TRUE(target);
    Rocket* rocket = Launch("slow_rocket", CVector(64, 20, 64), CVector(0, 0, 1));
    ASSERT_TRUE(rocket);
    rocket->SetTargetId(target->GetId());
    float nearest = 1e9f;
    // At most 4 s of flight. The rocket moves 1 m a frame and the target 0.2 m, so a direct hit
    // cannot skip over the 1.5 m limit between two frames.
    for (int i = 0; i < 200 && nearest > 1.5f; ++i)
    {
        // The target is moved before the rocket's update, so the rocket steers by the position of
        // this frame.
        target->SetPosition(target->GetPosition() + CVector(0.2f, 0, 0));  // 10 m/s across
        rocket->Update(0.02f, 0);
        nearest = std::min(nearest, (rocket->GetPosition() - target->GetNodePosition()).Length());
    }
    EXPECT_LT(nearest, 1.5f);
}

}  // namespace
