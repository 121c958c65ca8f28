// The physics world and the dynamic scene: the world's settings from the
// console variables, the step and its steppers, the collision pass and its
// near callback on real geoms of test objects, the player's vehicle, and the
// falling-box scenario.
#include "Objects/Base/PhysicTestSupport.h"
#include "Colliders/CollisionHandlersTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Guns/Bullet.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/Client.h"
#include "core/GeomBox.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A shell and a bullet of the tests' own, known to the pass by class name.
class TestShell : public Shell
{
public:
    // The record is a function static, built at the first call and at one address from then on, so
    // the registration and GetClass hand out the same pointer.
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestShell", sizeof(TestShell), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestShell(const ShellPrototypeInfo* info) : Shell(info) {}
    ~TestShell() override {}

private:
    static rtClass* Base() { return Shell::GetStaticClass(); }
};

// A box shell that answers as a bullet: the near callback tells bullets by
// their record, exactly Bullet's.
class TestBullet : public TestShell
{
public:
    // This is Bullet's own record and not one derived from it, because a derived record would not
    // compare equal.
    static rtClass* GetStaticClass() { return Bullet::GetStaticClass(); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestBullet(const ShellPrototypeInfo* info) : TestShell(info) {}
};

// Called for each fixture, yet a class is registered once per process: the lookup by name skips
// what the kernel already holds. For TestBullet the name looked up is that of Bullet's record.
void RegisterTestClasses()
{
    RegisterLandscapeClasses();
    for (rtClass* record : {TestShell::GetStaticClass(), TestBullet::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}

// Counts the joints on the object's body. The near callback adds contact joints and PhysicsStep
// takes them away, so the number tells whether a pair has met since the last step.
int JointsOf(const PhysicObj* object)
{
    return dBodyGetNumJoints(object->GetBody());
}

// Members are built from top to bottom and destroyed the other way round, and some lean on that:
// the scene comes after the handlers and the level, the box owner after the list it clears.
class DynamicSceneTest : public ::testing::Test
{
protected:
    // The near callback makes no contacts at a tiny frame time, so a normal 0.02 s is set first.
    // The destructor puts 0 back, because the time is global and would reach later tests.
    DynamicSceneTest() { AIFrameTime::Set(0.02f, 0); }
    ~DynamicSceneTest() override { AIFrameTime::Set(0, 0); }

    // A 1 m box at the point with its own space.
    GeomObj* Box(const CVector& at) { return level.CreateBox(CVector(1, 1, 1), 10, at); }
    // Builds a T whose collision shape is a 1 m box owned by the fixture. The steps depend on each
    // other: the space comes before the box, which is created in it, and the body before the
    // position, which then moves the box along.
    template <class T>
    T* Make(const CVector& at)
    {
        TestShellInfo info;
        info.m_size = CVector(1, 1, 1);
        info.SetCollisionKind(SIMPLE_COLLISION_BOX);
        T* object = new T(&info);
        // The pass meets the test's own box alone.
        object->GetPhysicBody()->DestroyGeoms();
        level.world.container->AddObject(object);
        object->CreateOwnSpace(false);
        GeomBox* box = CreateGeomBox(object->GetSpace(), CVector(1, 1, 1), nullptr);
        // The near callback is given geoms alone; this data leads it back to the object.
        OdeLayer::dGeomSetObjectData(box->GetGeom(), object);
        box->SetBody(object->GetBody());
        object->SetPosition(at);
        m_ownBoxes.push_back(box);
        lastBox = box;
        return object;
    }
    // Runs the near callback on one pair without a whole pass, so nothing else in the level adds
    // contacts. The casts work because an ODE space is itself a geom.
    void Pair(PhysicObj* a, PhysicObj* b)
    {
        DynamicScene::NearCallback(nullptr, reinterpret_cast<dGeomID>(a->GetSpace()),
                                   reinterpret_cast<dGeomID>(b->GetSpace()));
    }

    struct TestShellInfo : public ShellPrototypeInfo
    {
        Obj* CreateObject() override { return nullptr; }
    };

    GeomBox* lastBox = nullptr;
    // The pass's own rules, not the game handlers a server start-up bound.
    test::DefaultCollisionHandlers handlers;
    test::PhysicsLevel level;
    // Registers the classes in a member initializer, so that it happens before the scene is built
    // and before a test makes an object.
    int classesRegistered = (RegisterTestClasses(), 0);
    // A scene takes over the bound handlers when it is built, so it must stay below them.
    DynamicScene scene;

private:
    // Deletes the boxes of Make while the level and its spaces still exist: as the last member it
    // is the first to be destroyed. Placed before m_ownBoxes, it would walk a vector already gone.
    struct BoxOwner
    {
        std::vector<GeomBox*>& boxes;
        ~BoxOwner()
        {
            for (GeomBox* box : boxes)
                delete box;
        }
    };
    std::vector<GeomBox*> m_ownBoxes;
    BoxOwner m_boxOwner{m_ownBoxes};
};

TEST(PhysicsWorldTest, TheConsoleVariablesReachTheWorld)
{
    Client* client = g_Kernel->GetClient();
    client->ai_physicstep_erp.SetFloat(0.25f, true);
    client->ai_physicstep_cfm.SetFloat(0.5f, true);
    client->ai_physicstep_surfacelayer.SetFloat(0.03f, true);
    client->ai_physicstep_max_correcting_vel.SetFloat(7, true);
    client->ai_physicstep_w.SetFloat(1.25f, true);
    client->ai_physicstep_numiterations.SetInt(9, true);
    client->ai_physicstep_lineardamping.SetFloat(0.5f, true);
    InitPhysicsWorld();
    dWorldID world = GetPhysicsWorld();
    EXPECT_FLOAT_EQ(0.25f, float(dWorldGetERP(world)));
    EXPECT_FLOAT_EQ(0.5f, float(dWorldGetCFM(world)));
    EXPECT_FLOAT_EQ(0.03f, float(dWorldGetContactSurfaceLayer(world)));
    EXPECT_FLOAT_EQ(7.0f, float(dWorldGetContactMaxCorrectingVel(world)));
    EXPECT_FLOAT_EQ(1.25f, float(dWorldGetQuickStepW(world)));
    EXPECT_EQ(9, dWorldGetQuickStepNumIterations(world));
    EXPECT_NEAR(-9.81, [&] { dVector3 g; dWorldGetGravity(world, g); return g[1]; }(), 1e-9);
    EXPECT_EQ(0, OdeLayer::dWorldGetAutoDisableFlag(world));
    EXPECT_EQ(5, OdeLayer::dWorldGetAutoDisableSteps(world));
    // The damping reaches the bodies made afterwards: one step of 0.1 s
    // without gravity keeps 1 - 0.5 × 0.1 of the speed.
    dWorldSetGravity(world, 0, 0, 0);
    dBodyID body = OdeLayer::dBodyCreate(world);
    dBodySetLinearVel(body, 1, 0, 0);
    OdeLayer::dWorldStep(world, 0.1);
    EXPECT_NEAR(0.95, dBodyGetLinearVel(body)[0], 1e-6);
    // The spaces: sub-spaces in the main one, the others at the top.
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(GetDebrisCollisionSpace())));
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(GetHashSubSpace())));
    // A null parent means the space stands alone, so a pass over the root space does not reach it.
    EXPECT_EQ(nullptr, dGeomGetSpace(reinterpret_cast<dGeomID>(GetQueryCollisionSpace())));
    EXPECT_EQ(nullptr, dGeomGetSpace(reinterpret_cast<dGeomID>(GetSecondaryCollisionSpace())));
    DestroyPhysicsWorld();
    EXPECT_EQ(nullptr, GetPhysicsWorld());
    EXPECT_EQ(nullptr, GetRootCollisionSpace());
    // The client's variables outlive the test. A variable set at the top must be listed here too,
    // and the checks above are EXPECT, not ASSERT, so that a failure still gets this far.
    for (ConsoleVar* var : {&client->ai_physicstep_erp, &client->ai_physicstep_cfm, &client->ai_physicstep_surfacelayer,
                            &client->ai_physicstep_max_correcting_vel, &client->ai_physicstep_w,
                            &client->ai_physicstep_numiterations, &client->ai_physicstep_lineardamping})
        var->SetFromString(var->GetDefault(), true);
}

// The boxes are 1 m wide with centres 0.5 m apart, so they overlap and get contacts. A refused
// step must leave the joints and the position exactly as they were.
TEST_F(DynamicSceneTest, ATooShortOrNonNumberStepKeepsTheContacts)
{
    GeomObj* a = Box(CVector(10, 5, 10));
    GeomObj* b = Box(CVector(10, 5.5f, 10));
    Pair(a, b);
    const int joints = JointsOf(a);
    ASSERT_GT(joints, 0);
    const CVector before = a->GetPosition();
    for (float dt : {0.00005f, -1.0f, NAN, INFINITY})
    {
        scene.PhysicsStep(dt);
        scene.Collide(dt);
        EXPECT_EQ(joints, JointsOf(a)) << dt;
        EXPECT_EQ(before.y, a->GetPosition().y);
    }
    // A valid step clears them, which shows that the joints above were kept by the refusal and not
    // because nothing removes them.
    scene.PhysicsStep(0.01f);
    EXPECT_EQ(0, JointsOf(a));
}

// Values outside 0 to 2 move nothing but still drop the contacts; otherwise the next pass would
// add its joints to the old ones.
TEST_F(DynamicSceneTest, EachStepperValue)
{
    Client* client = g_Kernel->GetClient();
    struct Row
    {
        int stepper;
        bool moves;
    } rows[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}};
    test::KernelLog log;
    for (const Row& row : rows)
    {
        GeomObj* a = Box(CVector(100, 50, 100));
        GeomObj* b = Box(CVector(100, 50.5f, 100));
        Pair(a, b);
        client->ai_physicstep.SetInt(row.stepper, true);
        const float y = a->GetPosition().y;
        scene.PhysicsStep(0.01f);
        EXPECT_EQ(row.moves, a->GetPosition().y != y) << row.stepper;
        // The contacts go in every case.
        EXPECT_EQ(0, JointsOf(a));
        // The pair leaves before the next row puts its own boxes on the same spot, as a step moves
        // whatever bodies the world holds.
        a->Remove();
        b->Remove();
        level.world.container->ProcessQueues();
    }
    client->ai_physicstep.SetInt(0, true);
    EXPECT_TRUE(log.Contains("Warning: ai_physicstep 2 asks for the fast iterative stepper"));
}

TEST_F(DynamicSceneTest, TheStepAndThePassAreTimedInTheHostsGroups)
{
    // Declared before the scene so that it outlives it. The scene picks the registry up in its
    // constructor, and the host's pointer is cleared right after because it names a local.
    StatGroupRegistry groups;
    level.host.groups = &groups;
    DynamicScene timed;
    level.host.groups = nullptr;
    Box(CVector(10, 5, 10));
    Box(CVector(10, 5.5f, 10));
    timed.Collide(0.01f);
    timed.PhysicsStep(0.01f);
    std::vector<std::string> timedNames;
    for (uint32_t i = 0; i < groups.GetCount(); ++i)
        if (groups.GetGroup(i)->GetFrameTicks() > 0)
            timedNames.push_back(groups.GetGroup(i)->GetName().c_str());
    // The names come in the registry's order, not in the order of the calls: the pass ran first.
    EXPECT_EQ((std::vector<std::string>{"AI physic step", "AI collisions"}), timedNames);
}

TEST_F(DynamicSceneTest, TheCheckCountStartsAgainWithEveryPass)
{
    Box(CVector(10, 5, 10));
    Box(CVector(10, 5.5f, 10));
    scene.Collide(0.01f);
    const int first = GetCollisionCheckCount();
    EXPECT_GT(first, 0);
    scene.Collide(0.01f);
    // Nothing has moved between the passes, so a count that ran on would show as twice the first.
    EXPECT_EQ(first, GetCollisionCheckCount());
    EXPECT_FALSE(IsMainSpaceLocked());
}

TEST_F(DynamicSceneTest, RemovingAllObjectsGoesThroughTheContainer)
{
    Box(CVector(10, 5, 10));
    level.Create<Obj>("thing");
    DynamicScene::RemoveAllObjects();
    EXPECT_TRUE(level.world.container->empty());
    EXPECT_EQ(1, level.host.Count(APPMSG_ALL_OBJECTS_REMOVED));
}

TEST_F(DynamicSceneTest, TheTerrainLiesInTheRootSpaceThroughTheHost)
{
    ASSERT_NE(nullptr, level.land->GetLandscapeGeom());
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(level.land->GetLandscapeGeom()->GetGeom()));
    EXPECT_EQ(GetRootCollisionSpace(), level.worldHost.GetRootSpace());
}

TEST_F(DynamicSceneTest, ASpaceWithItselfIsNotCollided)
{
    GeomObj* a = Box(CVector(10, 5, 10));
    GeomObj* b = Box(CVector(10, 5.5f, 10));
    b->SetSpace(a->GetSpace());
    ASSERT_EQ(2, dSpaceGetNumGeoms(a->GetSpace()));
    // The one space holds two overlapping boxes, so contacts would be found if it were searched
    // against itself; the direct call on the two geoms below proves that they touch.
    Pair(a, a);
    EXPECT_EQ(0, JointsOf(a));
    DynamicScene::NearCallback(nullptr, a->GetBoxGeom()->GetGeom(), b->GetBoxGeom()->GetGeom());
    EXPECT_GT(JointsOf(a), 0);
}

TEST_F(DynamicSceneTest, KeptContactsBecomeJointsOnTheContactBodies)
{
    GeomObj* a = Box(CVector(10, 5, 10));
    GeomObj* b = Box(CVector(10, 5.5f, 10));
    Pair(a, b);
    ASSERT_GT(JointsOf(a), 0);
    dJointID joint = dBodyGetJoint(a->GetBody(), 0);
    EXPECT_EQ(dJointTypeContact, dJointGetType(joint));
    EXPECT_EQ(JointsOf(a), JointsOf(b));
    EXPECT_EQ(a->GetBody(), dJointGetBody(joint, 0));
    EXPECT_EQ(b->GetBody(), dJointGetBody(joint, 1));
    // Clears the joints, so that the next counts come from the second pairing alone.
    scene.PhysicsStep(0.01f);

    // A body hidden from contacts is met like still ground.
    b->HideBodyFromContacts();
    Pair(a, b);
    EXPECT_GT(JointsOf(a), 0);
    EXPECT_EQ(0, JointsOf(b));
}

TEST_F(DynamicSceneTest, IgnoredPairsParkedBodiesAndPausesMakeNothing)
{
    GeomObj* a = Box(CVector(10, 5, 10));
    GeomObj* b = Box(CVector(10, 5.5f, 10));
    // Water meets nothing that no later row names.
    GeomObjectWater water;
    // The water box shares its centre with a, so it is the pair rule and not the distance that
    // prevents contacts.
    water.SetGeom(dCreateBox(nullptr, 4, 1, 4));
    OdeLayer::dGeomSetPosition(water.GetGeom(), 10, 5, 10);
    water.AddUser();
    DynamicScene::NearCallback(nullptr, a->GetBoxGeom()->GetGeom(), water.GetGeom());
    EXPECT_EQ(0, JointsOf(a));
    water.Release();

    // Half a millisecond counts as a pause. The normal time is set again below, or the checks
    // after it would pass for the wrong reason.
    AIFrameTime::Set(0.0005f, 0);
    Pair(a, b);
    EXPECT_EQ(0, JointsOf(a));
    AIFrameTime::Set(0.02f, 0);

    b->SetUpdatingByODE(false);
    Pair(a, b);
    Pair(b, a);
    EXPECT_EQ(0, JointsOf(a));
    // A shell still meets the parked body, as still ground.
    TestShell* shell = Make<TestShell>(CVector(10, 5.5f, 10));
    Pair(shell, b);
    EXPECT_GT(JointsOf(shell), 0);
    EXPECT_EQ(0, JointsOf(b));
}

TEST_F(DynamicSceneTest, ABulletKeepsOnlyTheContactNearestItsRayStart)
{
    // The ground's top is at 0 + 0.5 and a test box's bottom at 0.9 - 0.5 = 0.4, so they overlap
    // by 0.1 m.
    GeomObj* ground = level.CreateBox(CVector(10, 1, 10), 100, CVector(50, 0, 50));
    TestShell* shell = Make<TestShell>(CVector(50, 0.9f, 50));
    Pair(shell, ground);
    // A face on a face: several contacts, all kept for a shell.
    EXPECT_GT(JointsOf(shell), 1);
    scene.PhysicsStep(0.01f);
    TestBullet* bullet = Make<TestBullet>(CVector(50, 0.9f, 50));
    Pair(bullet, ground);
    EXPECT_EQ(1, JointsOf(bullet));
    scene.PhysicsStep(0.01f);
    // Whichever side of the pair it is on.
    Pair(ground, bullet);
    EXPECT_EQ(1, JointsOf(bullet));
}

TEST_F(DynamicSceneTest, ASpaceMadeDuringThePassGoesToTheSecondarySpace)
{
    // Static, because the handler captures nothing and can still reach static locals. Both are
    // assigned anew below, since a static keeps its value between runs.
    static test::TestPhysic* late;
    static dSpaceID parent;
    late = level.Create<test::TestPhysic>("plain");
    parent = nullptr;
    CollisionHandlerSet::Instance().Bind(COLLIDE_STATIC_SURFACE, [](Object*, Object*, dContact*, int&, bool) {
        late->CreateOwnSpace(false);
        parent = dGeomGetSpace(reinterpret_cast<dGeomID>(late->GetSpace()));
        return 0;
    });
    // Built while the handler is bound and used after it is unbound: this scene keeps what it took
    // over, and scenes built later do not see the handler.
    DynamicScene passScene;
    CollisionHandlerSet::Instance().Bind(COLLIDE_STATIC_SURFACE, nullptr);
    Box(CVector(10, 5, 10));
    Box(CVector(10, 5.5f, 10));
    passScene.Collide(0.01f);
    EXPECT_EQ(GetSecondaryCollisionSpace(), parent);
    test::TestPhysic* after = level.Create<test::TestPhysic>("plain");
    after->CreateOwnSpace(false);
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(after->GetSpace())));
}

// The player and vehicle classes as the scene tests them: by name.
class NamedThing : public Obj, public IPhysicBody
{
public:
    // Each object carries a record of its own under the given name, with Obj as the base, so that
    // one C++ class can pose as several game classes.
    explicit NamedThing(const char* name) : m_record{name, sizeof(NamedThing), nullptr, &Base, -1, nullptr, 0} {}
    rtClass* GetClass() const override { return &m_record; }
    Obj* GetOwnerObj() const override { return owner; }
    CVector GetPosition() const override { return CVector(0, 0, 0); }
    CVector GetDirection() const override { return CVector(0, 0, 1); }
    Obj* owner = nullptr;

private:
    static rtClass* Base() { return Obj::GetStaticClass(); }
    // Mutable, because GetClass is const and returns a pointer to non-const.
    mutable rtClass m_record;
};

class TestPlayer : public Obj, public IPlayer
{
public:
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

TEST(DynamicScenePlayerTest, ThePlayersVehicleAndTheVehicleOfAnObject)
{
    NamedThing vehicle("Vehicle");
    NamedThing wheel("Wheel");
    NamedThing trailer("Trailer");
    wheel.owner = &vehicle;
    EXPECT_EQ(nullptr, DynamicScene::GetPlayerVehicle());
    TestPlayer player;
    player.vehicle = &vehicle;
    g_Player = &player;
    ServerWorldHost host;
    EXPECT_EQ(&vehicle, DynamicScene::GetPlayerVehicle());
    EXPECT_EQ(&vehicle, host.GetPlayerVehicle());
    // The player is a local, so the global must not outlast it.
    g_Player = nullptr;
    EXPECT_EQ(nullptr, host.GetPlayerVehicle());

    EXPECT_EQ(&vehicle, DynamicScene::GetVehicleOfObject(&vehicle));
    // An object that is not a vehicle is asked for its owner: the wheel leads to the vehicle, the
    // trailer has no owner and gives null.
    EXPECT_EQ(&vehicle, DynamicScene::GetVehicleOfObject(&wheel));
    EXPECT_EQ(nullptr, DynamicScene::GetVehicleOfObject(&trailer));
    EXPECT_EQ(nullptr, DynamicScene::GetVehicleOfObject(nullptr));
}

TEST(DynamicScenePlayerTest, TheKernelsPlayerNameFollowsEveryChange)
{
    TestPlayer first;
    TestPlayer second;
    SetGlobalPlayer(&first);
    EXPECT_EQ(&first, g_Kernel->FindObject("g_Player"));
    // The registry keeps an existing name's object: the old one must go first.
    SetGlobalPlayer(&second);
    EXPECT_EQ(&second, g_Player);
    EXPECT_EQ(&second, g_Kernel->FindObject("g_Player"));
    SetGlobalPlayer(nullptr);
    EXPECT_EQ(nullptr, g_Player);
    EXPECT_EQ(nullptr, g_Kernel->FindObject("g_Player"));
}

TEST(FallingBoxScenarioTest, TheBoxFallsSleepsAndLosesItsCollision)
{
    test::DefaultCollisionHandlers handlers;
    test::PhysicsLevel level;
    const test::FallResult result = test::RunFallingBoxScenario(level, 300);
    // The loose checks say in plain terms what went wrong. The pinned ones below change with the
    // slightest difference in the arithmetic, so a wanted change of the physics needs both values
    // renewed.
    EXPECT_GE(result.sleptAt, 10);
    EXPECT_TRUE(result.collisionOffAfterSleep);
    // It rests on the static box: top 0.5, half its height above.
    EXPECT_NEAR(1.0f, result.restingY, 0.05f);
    // The state after every step, pinned: a change of the step, the pass or
    // the sleep rules shows here.
    EXPECT_EQ(15314072904720735665ull, result.hash) << result.sleptAt << " " << result.restingY;
    EXPECT_EQ(164, result.sleptAt);
    // There is no fixture here to put the frame time back.
    AIFrameTime::Set(0, 0);
}

}  // namespace
