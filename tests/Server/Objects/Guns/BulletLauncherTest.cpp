// The bullet launcher's scatter, damage share, tracers and accuracy, and
// the bullet's one update through the scene's hit test.
#include "ShellsTestSupport.h"

#include "../../DrawTestSupport.h"
#include "../Base/ShellHitTestSupport.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Random.h"
#include "ode/OdeLayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::AngleBetween;

// Fires launchers mounted on a truck and examines the bullets they make, then runs single bullets
// through their one update. The launcher tests cover scatter, damage, tracers, accuracy and the
// load check of the grouping angle. The derived fixture further down binds a handler that records
// which objects a bullet's ray meets. Both rely on shared state, the global maximum grouping angle
// and the static list of hits, so the first is put back after each test and the second is emptied
// before it.
class BulletLauncherTest : public test::ShellsLevelTest
{
protected:
    // A fixed seed makes the scatter the same on each run.
    BulletLauncherTest() { EngineSrand(7); }
    // The maximum is global and most tests here overwrite it, so the value found at the start is
    // put back for the tests that follow.
    ~BulletLauncherTest() override { g_GlobalProperties.m_maxGroupingAngle = m_maxAngle; }

    // Fires one shot; the bullets it made.
    std::vector<Bullet*> Shoot(BulletLauncher* gun)
    {
        // Bullets of earlier shots may still be in the container, so the new ones are found as
        // those not present before this shot.
        const std::vector<Bullet*> before = All<Bullet>();
        EXPECT_TRUE(gun->SetFiring(true));
        gun->Update(0.05f, 0);
        std::vector<Bullet*> made;
        for (Bullet* bullet : All<Bullet>())
            if (std::find(before.begin(), before.end(), bullet) == before.end())
                made.push_back(bullet);
        return made;
    }

private:
    // Initialised before the constructor's body and the test's body run, so it holds the value
    // from before any change.
    float m_maxAngle = g_GlobalProperties.m_maxGroupingAngle;
};

TEST_F(BulletLauncherTest, EightBulletsScatterWithinHalfTheGroupingAngleAndShareTheDamage)
{
    // 20 degrees in radians, halved: about 0.1745.
    g_GlobalProperties.m_maxGroupingAngle = 20 * 0.017453292f * 0.5f;
    BulletLauncher* gun = TruckGun<BulletLauncher>("gun_scatter");
    ASSERT_TRUE(gun);
    const std::vector<Bullet*> bullets = Shoot(gun);
    ASSERT_EQ(8u, bullets.size());
    float widest = 0;
    for (Bullet* bullet : bullets)
    {
        // Keeps the largest deviation of the eight, so that one bound checks them all.
        widest = std::max(widest, AngleBetween(bullet->GetDirection(), gun->GetFireDirection()));
        EXPECT_FLOAT_EQ(60.0f, bullet->GetRayLength());
        EXPECT_EQ(gun->GetId(), bullet->GetGunObjId());
        EXPECT_EQ(1, bullet->GetBelong()) << "the owner's belong";
        EXPECT_LT((bullet->GetPosition() - gun->GetFirePosition()).Length(), 0.5f) << "from a fire point";
    }
    // 5 degrees, with a little room for rounding.
    EXPECT_LE(widest, 5 * 0.017453292f + 1e-4f);
    // The lower bound of 0.2 degrees is needed because eight bullets flying straight would pass
    // the upper one.
    EXPECT_GT(widest, 0.2f * 0.017453292f) << "scattered at all";
    EXPECT_FLOAT_EQ(10.0f, gun->GetShellDamage());
    EXPECT_FLOAT_EQ(10.0f, gun->GetPrototypeInfo()->GetShellDamage());
}

TEST_F(BulletLauncherTest, NoGroupingFiresEveryBulletAlongTheFireDirection)
{
    BulletLauncher* gun = TruckGun<BulletLauncher>("gun_straight");
    ASSERT_TRUE(gun);
    for (Bullet* bullet : Shoot(gun))
        EXPECT_LT(AngleBetween(bullet->GetDirection(), gun->GetFireDirection()), 1e-3f);
}

// Two bullets a shot over five shots give ten flags, with the third, sixth and ninth set. The
// count has to run on between shots: if it began again with each one, it would stop at two and no
// bullet would get a tracer.
TEST_F(BulletLauncherTest, EveryThirdBulletCountedAcrossShotsCarriesATracer)
{
    BulletLauncher* gun = TruckGun<BulletLauncher>("gun_tracer");
    ASSERT_TRUE(gun && gun->GetBarrel());
    std::vector<bool> tracers;
    for (int shot = 0; shot < 5; ++shot)
        for (Bullet* bullet : Shoot(gun))
        {
            tracers.push_back(bullet->GetTracer() != nullptr);
            if (bullet->GetTracer())
            {
                EXPECT_EQ(gun->GetBarrel(), bullet->GetTracer()->GetParent());
            }
        }
    const std::vector<bool> expected = {false, false, true, false, false, true, false, false, true, false};
    EXPECT_EQ(expected, tracers);
    // The gun goes before its bullets (a vehicle removed in their frame):
    // its barrel took the tracers along, and the bullets leave them be.
    std::vector<Bullet*> left = All<Bullet>();
    Obj* truck = gun->GetOwnerObj();
    ASSERT_TRUE(truck);
    truck->Remove();
    // This run finishes off the truck and its gun before any bullet is removed, which is the order
    // under test.
    level->world.container->ProcessQueues();
    for (Bullet* bullet : left)
        bullet->Remove();
    level->world.container->ProcessQueues();
    EXPECT_TRUE(All<Bullet>().empty());
}

// Accuracy runs from 100 at angle 0 down to 0 at the maximum angle. With a maximum of 0.2, an
// accuracy of 50 gives 0.1, and reading the property turns the angle back into 50.
TEST_F(BulletLauncherTest, AccuracyAndGroupingAngleAreTwoScalesOfOneValue)
{
    g_GlobalProperties.m_maxGroupingAngle = 0.2f;
    BulletLauncher* gun = TruckGun<BulletLauncher>("gun_straight");
    ASSERT_TRUE(gun);
    struct Row
    {
        float accuracy, angle;
    } rows[] = {{100, 0}, {50, 0.1f}, {0, 0.2f}};
    for (const Row& row : rows)
    {
        ASSERT_TRUE(gun->SetPropertyById(PropertyIds::Accuracy, test::FloatParam(row.accuracy)));
        EXPECT_NEAR(row.angle, gun->GetGroupingAngle(), 1e-6f) << row.accuracy;
        AIParam read;
        ASSERT_TRUE(gun->GetPropertyValueById(PropertyIds::Accuracy, read));
        EXPECT_NEAR(row.accuracy, read.AsFloat(), 1e-4f);
    }
    EXPECT_EQ(PropertyIds::Accuracy, gun->GetPropertyTable()->GetPropertyId("Accuracy"));
    AIParam byDefault;
    ASSERT_TRUE(gun->GetDefaultPropertyValueById(PropertyIds::Accuracy, byDefault));
    // The last row left the gun at accuracy 0, so this shows that the default does not follow the
    // current value.
    EXPECT_FLOAT_EQ(100.0f, byDefault.AsFloat());
    // Without any scatter allowed a gun is perfectly accurate, not NaN.
    g_GlobalProperties.m_maxGroupingAngle = 0;
    // The gun still has the angle 0.2 from the last row. A maximum of 0 leaves nothing to divide
    // by, and the answer is then 100.
    AIParam none;
    ASSERT_TRUE(gun->GetPropertyValueById(PropertyIds::Accuracy, none));
    EXPECT_FLOAT_EQ(100.0f, none.AsFloat());
    EXPECT_FLOAT_EQ(100.0f, gun->GetAccuracy());
}

TEST_F(BulletLauncherTest, AGroupingAngleBeyondTheMaximumStopsTheLoad)
{
    // The limit equals a file value of 2, since the file's degrees are halved on loading. "narrow"
    // lands exactly on the limit and passes, "wide" comes to 1.5 degrees and does not.
    g_GlobalProperties.m_maxGroupingAngle = 2 * 0.017453292f * 0.5f;
    const std::string path = folder.file("wide.xml");
    test::WriteFile(path, "<Prototypes><Prototype Class=\"BulletLauncher\" Name=\"wide\" ModelFile=\"gunbody\""
                          " GroupingAngle=\"3\" /><Prototype Class=\"BulletLauncher\" Name=\"narrow\""
                          " ModelFile=\"gunbody\" GroupingAngle=\"2\" /></Prototypes>");
    test::AssertRecorder asserts;
    level->prototypes.LoadPrototypes(path.c_str());
    const auto& seen = asserts.expressions();
    // Exactly one failure is expected, which also proves that the limit itself is allowed.
    EXPECT_EQ(1, std::count(seen.begin(), seen.end(),
                            "m_groupingAngle >= 0.f && m_groupingAngle <= G_GLOB_PROP.m_maxGroupingAngle"))
        << "the wide one only";
}

// What the shell-with-object handler met.
std::vector<std::pair<Object*, Object*>>& BulletHits()
{
    // Static because the handler is a plain function and has no fixture to write to. The list
    // outlasts a test and has to be cleared by whoever reads it.
    static std::vector<std::pair<Object*, Object*>> hits;
    return hits;
}

// Notes the pair in the order it was given, bullet first, and reports a hit point of (1, 2, 3).
// That point lies off the ray, so a tracer ending there shows that the handler's point was used.
int RecordBulletHit(Object* first, Object* second, dContact*, int&, bool)
{
    BulletHits().push_back({first, second});
    // Through the interface the game's contact handlers use.
    if (IBullet* bullet = dynamic_cast<IBullet*>(first))
        bullet->SetTracerHit(CVector(1, 2, 3));
    return 0;
}

class BulletRayTest : public BulletLauncherTest
{
protected:
    BulletRayTest() { BulletHits().clear(); }

private:
    // A member, so it lasts as long as the fixture of each test.
    test::BoundShellHandler m_handler{&RecordBulletHit};
};

// The ray starts at z 70 with length 50 and passes the target at z 90. The gun stands far away and
// only lends its barrel to the tracer.
TEST_F(BulletRayTest, ABulletLivesOneUpdateAndHandsItsRayToTheHitTest)
{
    test::DamageSink* target = Make<test::DamageSink>("sink", CVector(64, 2.5f, 90));
    ASSERT_TRUE(target);
    target->LinkToCells();
    BulletLauncher* gun = TruckGun<BulletLauncher>("gun_straight", nullptr, CVector(200, 2, 200));
    ASSERT_TRUE(gun && gun->GetBarrel());
    Bullet* bullet = Make<Bullet>("bullet", CVector(64, 2.5f, 70));
    ASSERT_TRUE(bullet);
    bullet->SetGun(gun->GetId());
    bullet->SetDirection(CVector(0, 0, 1));
    bullet->SetRayLength(50);
    test::PointsNode* tracer = new test::PointsNode;
    test::PointsNode* below = new test::PointsNode;
    // The child node shows that the tracer's points are handed down and not set on the top node
    // alone.
    tracer->AddChild(below);
    gun->GetBarrel()->AddChild(tracer);
    bullet->SetTracer(tracer);
    bullet->Update(0.02f, 0);
    // The bullet is only marked as removed. The queues are not run here, so it can still be read
    // and drawn below.
    EXPECT_TRUE(bullet->IsRemoved());
    ASSERT_EQ(1u, BulletHits().size());
    EXPECT_EQ(bullet, BulletHits()[0].first);
    EXPECT_EQ(target, BulletHits()[0].second);
    for (test::PointsNode* node : {tracer, below})
    {
        ASSERT_EQ(2u, node->calls.size());
        EXPECT_EQ(9475, node->calls[0].id) << "the whole ray first";
        // The far end of the ray, 70 + 50 = 120, as though nothing had been hit.
        EXPECT_VECTOR_NEAR(CVector(64, 2.5f, 120), node->calls[0].points[1], 1e-3f);
        EXPECT_EQ(9474, node->calls[1].id) << "then the hit";
        EXPECT_VECTOR_NEAR(CVector(64, 2.5f, 70), node->calls[1].points[0], 1e-3f);
        // The second call ends at the point the handler reported.
        EXPECT_VECTOR_NEAR(CVector(1, 2, 3), node->calls[1].points[1], 1e-6f);
    }
    // A bullet draws its ray, and the cell rect is the empty one.
    test::DrawHost draw;
    // The recording host has to exist before the bullet draws.
    bullet->SyncNode();
    ASSERT_EQ(1u, draw.calls.size());
    EXPECT_EQ(test::LineCall(CVector(64, 2.5f, 70), CVector(64, 2.5f, 120), 0xFFFFFFFF), draw.calls[0]);
    EXPECT_EQ(-1, bullet->GetCellRect().x1);
    // The test's nodes stay the test's.
    bullet->SetTracer(nullptr);
    gun->GetBarrel()->RemoveChild(tracer);
    delete tracer;
}

// A frame's bullets go at its end and the next frame's are made in their
// memory: each must still answer for itself in its hit, and the ones that
// miss must meet nothing of the bullets before them.
TEST_F(BulletRayTest, EachFramesBulletsAnswerForThemselvesInTheMemoryOfTheLastFrames)
{
    test::DamageSink* target = Make<test::DamageSink>("sink", CVector(64, 2.5f, 90));
    ASSERT_TRUE(target);
    target->LinkToCells();
    ObjContainer& container = *level->world.container;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // Cleared in each round, so the single hit expected below belongs to this frame's bullets.
        BulletHits().clear();
        Bullet* hitting = Make<Bullet>("bullet", CVector(64, 2.5f, 70));
        Bullet* missing = Make<Bullet>("bullet", CVector(64, 2.5f, 70));
        ASSERT_TRUE(hitting && missing);
        hitting->SetDirection(CVector(0, 0, 1));
        hitting->SetRayLength(50);
        // Same start, opposite way: this ray ends at z 20 and never comes near the target at z 90.
        missing->SetDirection(CVector(0, 0, -1));
        missing->SetRayLength(50);
        for (Bullet* bullet : {hitting, missing})
        {
            dGeomID carrier = nullptr;
            // The search returns the ray and fills in its carrier. Both must name this bullet, as
            // an owner left from an earlier frame would credit the hit to the wrong object.
            ASSERT_EQ(bullet->GetRay(), FindShellRay(*bullet, carrier));
            EXPECT_EQ(bullet, OdeLayer::dGeomGetObject(bullet->GetRay()));
            EXPECT_EQ(bullet, OdeLayer::dGeomGetObject(carrier));
        }
        container.Update(0.02f, 0, false);
        EXPECT_TRUE(hitting->IsRemoved());
        EXPECT_TRUE(missing->IsRemoved());
        ASSERT_EQ(1u, BulletHits().size());
        EXPECT_EQ(hitting, BulletHits()[0].first);
        EXPECT_EQ(target, BulletHits()[0].second);
        // Running the queues frees both bullets, which lets the next round's bullets take their
        // memory.
        container.ProcessQueues();
        EXPECT_TRUE(All<Bullet>().empty());
    }
}

// No target is placed and the ray is 5 long. The bullet still ends after its one update, so its
// removal does not depend on a hit.
TEST_F(BulletRayTest, ARayThatMeetsNothingHitsNothing)
{
    Bullet* bullet = Make<Bullet>("bullet", CVector(64, 2.5f, 70));
    ASSERT_TRUE(bullet);
    bullet->SetDirection(CVector(0, 0, 1));
    bullet->SetRayLength(5);
    bullet->Update(0.02f, 0);
    EXPECT_TRUE(BulletHits().empty());
    EXPECT_TRUE(bullet->IsRemoved());
}

}  // namespace
