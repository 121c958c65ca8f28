// The object prefab: its records, the group it makes around itself, the
// team of its vehicles, and the group moving, turning and leaving with it.
#include "SimpleObjTestSupport.h"
#include "VehicleKindStub.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjPrefab.h"
#include "Server/Utils.h"
#include "core/Client.h"
#include "core/ClientItemsHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test::TestSimple;

const float kHalf = 0.70710678f;  // sin and cos of 45 degrees

// A team that keeps the vehicles it is given.
class TestTeam : public test::TestThing, public ITeam
{
public:
    explicit TestTeam(const PrototypeInfo* info) : TestThing(info) {}
    // A vehicle is only noted by id and gets no parent here, so it does not become a child.
    // Anything else takes the ordinary path.
    bool AddChild(Obj* child) override
    {
        if (!dynamic_cast<IVehicle*>(child))
            return TestThing::AddChild(child);
        vehicles.push_back(child->GetId());
        return true;
    }
    int GetVehicleCount() const override { return int(vehicles.size()); }
    // The index must be below GetVehicleCount(). The id is looked up on each call, so a vehicle
    // deleted meanwhile gives null and not a dangling pointer.
    Obj* GetVehicle(int index) const override { return theObjects->GetEntityByObjId(vehicles[size_t(index)]); }
    std::vector<int> vehicles;
};

// A vehicle that stands where it is put, on the ground.
class TestVehicle : public test::PhysicVehicleStub<SimplePhysicObj>
{
public:
    explicit TestVehicle(const SimplePhysicObjPrototypeInfo* info) : PhysicVehicleStub(info) {}
    // Counts its calls so a test can tell that the prefab placed the vehicle through this method
    // and not by SetPosition alone. The ground's height replaces the one passed in.
    void SetGamePositionOnGround(const CVector& position, bool) override
    {
        ++groundings;
        SetPosition(GetPointOnGround(position, false));
    }
    int groundings = 0;
};

class TestDummy : public SimplePhysicObj, public IDummyObject
{
public:
    explicit TestDummy(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}
    // Keeps the name as text, so a test can read back which model the prefab asked for.
    void SetModelName(const CStr& name) override { model = name.c_str(); }
    std::string model;
};

// Prototype info for a test class T, which must be constructible from this info. The collision
// kind is set after the base class has read its attributes, so a box is what remains.
template <class T>
class BoxInfo : public SimplePhysicObjPrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override
    {
        if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
            return false;
        SetCollisionKind(SIMPLE_COLLISION_BOX);
        return true;
    }
    Obj* CreateObject() override { return new T(this); }
};

class TeamInfo : public test::ThingInfo
{
public:
    Obj* CreateObject() override { return new TestTeam(this); }
};

// Turns the Class attribute of the test XML into an info object. Names not handled here, such as
// TestSimple and TestThing, go on to the simple-object factory.
PrototypeInfo* CreatePrefabTestInfo(const CStr& className)
{
    if (className == "ObjPrefab")
        return new ObjPrefabPrototypeInfo;
    if (className == "TestVehicle")
        return new BoxInfo<TestVehicle>;
    if (className == "TestDummy")
        return new BoxInfo<TestDummy>;
    if (className == "TestTeam")
        return new TeamInfo;
    return test::CreateSimpleInfo(className);
}

// The level's ground at one height; everything else from the level's host.
class GroundHost : public ClientItemsHost
{
public:
    int GetItemId(const CStr& name) override { return previous ? previous->GetItemId(name) : -1; }
    CStr GetItemName(int id) override { return previous ? previous->GetItemName(id) : CStr(); }
    // Flat ground: the position is ignored, and a test raises the whole level by changing height.
    float GetGroundHeight(float, float) override { return height; }
    float GetUnitProperty3008(int id, int sequence) override
    {
        return previous ? previous->GetUnitProperty3008(id, sequence) : 0.0f;
    }
    float GetUnitProperty3009(int id, int sequence) override
    {
        return previous ? previous->GetUnitProperty3009(id, sequence) : -1.0f;
    }
    // The host this one stands in for. It may be null, in which case the calls above return fixed
    // defaults.
    ClientItemsHost* previous = nullptr;
    float height = 5.0f;
};

class ObjPrefabTest : public test::SimpleObjTest
{
protected:
    ObjPrefabTest()
    {
        RegisterPrefabClasses();
        // The factory must be in place before LoadPrototypes, which needs it to make infos for the
        // classes named in the XML.
        PrototypeManager::SetInfoFactory(CreatePrefabTestInfo);
        // "gate" has a second ObjInfos list that must be ignored. "fence" has a record without a
        // prototype and one naming an unknown prototype, which are treated differently.
        LoadPrototypes(
            "<Prototypes>\n"
            "<Prototype Class=\"ObjPrefab\" Name=\"gate\" Size=\"2 2 2\">\n"
            "  <ObjInfos>\n"
            "    <ObjInfo Prototype=\"post\" RelPos=\"10 0 0\" RelRot=\"0 0.70710678 0 0.70710678\" />\n"
            "    <ObjInfo Prototype=\"car\" RelPos=\"0 0 6\" />\n"
            "    <ObjInfo Prototype=\"statue\" RelPos=\"-3 0 0\" ModelName=\"bust\" Scale=\"2\" />\n"
            "  </ObjInfos>\n"
            "  <ObjInfos><ObjInfo Prototype=\"post\" /></ObjInfos>\n"
            "</Prototype>\n"
            "<Prototype Class=\"ObjPrefab\" Name=\"fence\" IsUpdating=\"true\">\n"
            "  <ObjInfos><ObjInfo Prototype=\"post\" Scale=\"2\" /><ObjInfo RelPos=\"1 0 0\" />"
            "<ObjInfo Prototype=\"flag\" /><ObjInfo Prototype=\"nowhere\" /></ObjInfos>\n"
            "</Prototype>\n"
            "<Prototype Class=\"TestSimple\" Name=\"post\" TestKind=\"1\" Size=\"1 1 1\" ModelFile=\"crate\" />\n"
            "<Prototype Class=\"TestVehicle\" Name=\"car\" Size=\"2 1 4\" />\n"
            "<Prototype Class=\"TestDummy\" Name=\"statue\" Size=\"1 2 1\" ModelFile=\"crate\" />\n"
            "<Prototype Class=\"TestTeam\" Name=\"settlementTeam\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"flag\" />\n"
            "</Prototypes>\n");
        // The old host has to be saved before it is replaced; taken afterwards, previous would be
        // this host itself and its calls would recurse without end.
        ground.previous = g_Kernel->GetClient()->m_itemsHost;
        g_Kernel->GetClient()->SetItemsHost(&ground);
    }
    // ground is a member and dies right after this body, so the client must be given its old host
    // back first.
    ~ObjPrefabTest() override { g_Kernel->GetClient()->SetItemsHost(ground.previous); }

    // A prefab of the prototype placed and turned before it makes its
    // group, as the container makes it.
    ObjPrefab* MakePrefab(const char* prototype, const char* name, const CVector& at, const Quaternion& turn)
    {
        // Creating the object does not make its group; OnCreated below does, using the position
        // and rotation set just before it.
        const int id = level->world.container->CreateObject(level->prototypes.GetPrototypeId(CStr(prototype)),
                                                            CStr(name), -1, -1);
        // Gives null when creation failed or the prototype is no prefab, which the callers assert
        // on.
        ObjPrefab* prefab = dynamic_cast<ObjPrefab*>(level->world.container->GetEntityByObjId(id));
        if (!prefab)
            return nullptr;
        prefab->SetPosition(at);
        prefab->SetRotation(turn);
        prefab->OnCreated();
        return prefab;
    }
    template <class T = Obj>
    T* Named(const char* name)
    {
        // Null means either that no object has this name or that it is not a T.
        return dynamic_cast<T*>(level->world.container->GetEntityByObjName(CStr(name)));
    }
    // The tolerance absorbs the rounding from turning offsets by a quaternion.
    static void ExpectNear(const CVector& expected, const CVector& actual, const char* what)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
        EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
        EXPECT_NEAR(expected.z, actual.z, 1e-3f) << what;
    }

    GroundHost ground;
};

TEST_F(ObjPrefabTest, RecordsAreReadFromTheFirstList)
{
    const ObjPrefabPrototypeInfo* gate = static_cast<const ObjPrefabPrototypeInfo*>(Info("gate"));
    // Three records from the first list; the extra post of the second list would make four.
    ASSERT_EQ(3u, gate->m_ObjInfos.size());
    const ObjInfo& post = gate->m_ObjInfos[0];
    EXPECT_EQ(level->prototypes.GetPrototypeId(CStr("post")), post.m_prototypeId);
    ExpectNear(CVector(10, 0, 0), post.m_relPos, "RelPos");
    EXPECT_NEAR(kHalf, post.m_relRot.y, 1e-6f);
    // The post has no Scale attribute, so 1 is the default.
    EXPECT_FLOAT_EQ(1.0f, post.m_scale);
    EXPECT_STREQ("bust", gate->m_ObjInfos[2].m_modelName.c_str());
    EXPECT_FLOAT_EQ(2.0f, gate->m_ObjInfos[2].m_scale);
    // The gate's XML names no collision kind; a prefab comes out as a box by itself.
    EXPECT_EQ(SIMPLE_COLLISION_BOX, gate->m_collisionKind);
    EXPECT_FALSE(gate->m_isUpdating);
    EXPECT_TRUE(Info("fence")->m_isUpdating);
    // The record without a prototype is skipped; the unknown one stays
    // with no prototype.
    const ObjPrefabPrototypeInfo* fence = static_cast<const ObjPrefabPrototypeInfo*>(Info("fence"));
    // Of four records, the second names no prototype and is dropped. The unknown "nowhere" keeps
    // its place as the third, with prototype id -1.
    ASSERT_EQ(3u, fence->m_ObjInfos.size());
    EXPECT_EQ(-1, fence->m_ObjInfos[2].m_prototypeId);
}

TEST_F(ObjPrefabTest, AnObjInfoWithoutAPrototypeIsLogged)
{
    test::KernelLog log;
    LoadPrototypes("<Prototypes><Prototype Class=\"ObjPrefab\" Name=\"wall\"><ObjInfos><ObjInfo RelPos=\"1 0 0\" />"
                   "<ObjInfo Prototype=\"\" /><ObjInfo Prototype=\"post\" /></ObjInfos></Prototype></Prototypes>");
    EXPECT_TRUE(log.Contains("Error reading prototype 'wall': invalid object info"));
    const ObjPrefabPrototypeInfo* wall = static_cast<const ObjPrefabPrototypeInfo*>(Info("wall"));
    ASSERT_NE(nullptr, wall);
    // Two of the three records name no prototype and are dropped, while the list itself and its
    // valid post survive.
    EXPECT_EQ(1u, wall->m_ObjInfos.size());
}

// A quarter turn about the vertical axis takes the record's +x offset to
// -z; each child's turn is the prefab's composed with its own.
TEST_F(ObjPrefabTest, TheGroupStandsAroundThePrefabInItsAxes)
{
    // Components are x, y, z, w, so this is the sine and cosine of 45 degrees: a turn of 90
    // degrees about y.
    const Quaternion quarter(0, kHalf, 0, kHalf);
    ObjPrefab* prefab = MakePrefab("gate", "Gate", CVector(100, 40, 100), quarter);
    ASSERT_NE(nullptr, prefab);
    // On the ground, whatever height it was given.
    ExpectNear(CVector(100, 5, 100), prefab->GetPosition(), "prefab");
    EXPECT_FALSE(prefab->IsCollisionEnabled());
    Obj* team = Named("Gate_Team");
    ASSERT_NE(nullptr, team);
    EXPECT_EQ(team, prefab->GetTeam());
    // Children are numbered from 1 by their record, vehicles included: the car takes number 2
    // although it joins the team, and the statue stays number 3.
    TestSimple* post = Named<TestSimple>("Gate_Child1");
    TestVehicle* car = Named<TestVehicle>("Gate_Child2");
    TestDummy* statue = Named<TestDummy>("Gate_Child3");
    ASSERT_TRUE(post && car && statue);
    // The offset (10, 0, 0) turns into (0, 0, -10), so z is 100 - 10 = 90.
    ExpectNear(CVector(100, 5, 90), post->GetPosition(), "post");
    // The post's own RelRot is a quarter turn too, so the two compose to 180 degrees.
    const Quaternion half = quarter * quarter;
    const Quaternion turned = post->GetRotation();
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(half, turned)), 1e-4f);
    EXPECT_EQ(prefab->GetId(), post->GetParentId());
    // The vehicle went to the team, on the ground, and is no child.
    EXPECT_EQ(std::vector<int>{car->GetId()}, static_cast<TestTeam*>(team)->vehicles);
    EXPECT_EQ(1, car->groundings);
    // The offset (0, 0, 6) turns into (6, 0, 0), so x is 106; the height comes from the ground.
    ExpectNear(CVector(106, 5, 100), car->GetPosition(), "car");
    EXPECT_EQ(0u, prefab->GetChildren().count(car->GetId()));
    // The model and its scale.
    EXPECT_EQ("bust", statue->model);
    EXPECT_FLOAT_EQ(2.0f, statue->GetScale());
    // The offset (-3, 0, 0) turns into (0, 0, 3).
    ExpectNear(CVector(100, 5, 103), statue->GetPosition(), "statue");
    // The sets of children hold neither the team nor the car, so code that walks them has to
    // handle those two separately.
    EXPECT_EQ((ObjPrefab::IdSet{post->GetId(), statue->GetId()}), prefab->GetPhysicChildren());
    EXPECT_TRUE(prefab->GetOtherChildren().empty());
    EXPECT_TRUE(level->world.container->Validate());
}

TEST_F(ObjPrefabTest, AScaleWithoutAModelLeavesTheChildsScale)
{
    ObjPrefab* prefab = MakePrefab("fence", "Fence", CVector(50, 0, 50), Quaternion());
    ASSERT_NE(nullptr, prefab);
    TestSimple* post = Named<TestSimple>("Fence_Child1");
    ASSERT_NE(nullptr, post);
    // The record asks for scale 2 but names no model, and the scale is applied only along with a
    // model.
    EXPECT_FLOAT_EQ(1.0f, post->GetScale());
    // The second kept record is the flag, and the third makes nothing.
    Obj* flag = Named("Fence_Child2");
    ASSERT_NE(nullptr, flag);
    // The flag is not a physics object, so it is kept in the other set of children.
    EXPECT_EQ(ObjPrefab::IdSet{flag->GetId()}, prefab->GetOtherChildren());
    // The third record has prototype id -1, so no object is made and the number stays unused.
    EXPECT_EQ(nullptr, Named("Fence_Child3"));
}

TEST_F(ObjPrefabTest, MovingAndTurningTakeTheGroupAlong)
{
    ObjPrefab* prefab = MakePrefab("gate", "Gate", CVector(100, 5, 100), Quaternion());
    ASSERT_NE(nullptr, prefab);
    TestSimple* post = Named<TestSimple>("Gate_Child1");
    TestVehicle* car = Named<TestVehicle>("Gate_Child2");
    Obj* statue = Named("Gate_Child3");
    ASSERT_TRUE(post && car && statue);
    // With no turn the offset is added as it stands: 100 + 10.
    ExpectNear(CVector(110, 5, 100), post->GetPosition(), "post before");
    prefab->SetPosition(CVector(105, 5, 100));
    ExpectNear(CVector(105, 5, 100), prefab->GetPosition(), "prefab");
    ExpectNear(CVector(115, 5, 100), post->GetPosition(), "post");
    ExpectNear(CVector(105, 5, 106), car->GetPosition(), "car");
    // One grounding when the group was made and one for this move: vehicles are set on the ground
    // again each time the prefab is moved.
    EXPECT_EQ(2, car->groundings);
    // Higher ground lifts the prefab and its vehicles; the others move by
    // the prefab's change.
    ground.height = 7;
    // The height of 0 is ignored in favour of the ground's 7. The prefab rises by 2, and the post
    // follows by the same amount, from 5 to 7.
    prefab->SetPosition(CVector(105, 0, 100));
    ExpectNear(CVector(105, 7, 100), prefab->GetPosition(), "prefab lifted");
    ExpectNear(CVector(115, 7, 100), post->GetPosition(), "post lifted");
    EXPECT_NEAR(7.0f, car->GetPosition().y, 1e-3f);
    // A quarter turn swings the post and the car about the prefab.
    prefab->SetRotation(Quaternion(0, kHalf, 0, kHalf));
    // Offsets are turned about the prefab's present place: the post goes to z = 100 - 10 and the
    // car to x = 105 + 6.
    ExpectNear(CVector(105, 7, 90), post->GetPosition(), "post turned");
    ExpectNear(CVector(111, 7, 100), car->GetPosition(), "car turned");
}

TEST_F(ObjPrefabTest, RemovingThePrefabRemovesItsGroup)
{
    ObjPrefab* prefab = MakePrefab("fence", "Fence", CVector(50, 0, 50), Quaternion());
    ASSERT_NE(nullptr, prefab);
    // The pointers are collected while the names can still be looked up. They stay valid until
    // ProcessQueues deletes the objects.
    std::vector<Obj*> group = {Named("Fence_Team"), Named("Fence_Child1"), Named("Fence_Child2")};
    for (Obj* member : group)
        ASSERT_NE(nullptr, member);
    // Unlike a plain parent, a prefab takes its team and children with it, and they are marked at
    // once without waiting for the queues.
    prefab->Remove();
    EXPECT_TRUE(prefab->IsRemoved());
    for (Obj* member : group)
        EXPECT_TRUE(member->IsRemoved()) << member->Describe().c_str();
    level->world.container->ProcessQueues();
    EXPECT_EQ(nullptr, Named("Fence_Child1"));
    EXPECT_TRUE(level->world.container->Validate());
}

// A vehicle added before the prefab has a team waits; the team of the
// first post-load step takes it.
TEST_F(ObjPrefabTest, WaitingVehiclesJoinTheTeamAfterLoading)
{
    // OnCreated is left out on purpose here, so the prefab has neither a team nor children yet.
    const int id = level->world.container->CreateObject(level->prototypes.GetPrototypeId(CStr("fence")),
                                                        CStr("Loaded"), -1, -1);
    ObjPrefab* prefab = dynamic_cast<ObjPrefab*>(level->world.container->GetEntityByObjId(id));
    ASSERT_NE(nullptr, prefab);
    TestVehicle* car = level->Create<TestVehicle>("car");
    ASSERT_NE(nullptr, car);
    // The vehicle is accepted even without a team; its id is held in the pending list.
    EXPECT_TRUE(prefab->AddChild(car));
    EXPECT_EQ(std::vector<int>{car->GetId()}, std::vector<int>(prefab->GetPendingVehicleIds().begin(),
                                                               prefab->GetPendingVehicleIds().end()));
    EXPECT_EQ(nullptr, prefab->GetTeam());
    // Makes the team, named after the prefab, and hands it the waiting vehicles, which empties the
    // pending list.
    prefab->PostLoadStep1();
    TestTeam* team = dynamic_cast<TestTeam*>(prefab->GetTeam());
    ASSERT_NE(nullptr, team);
    EXPECT_EQ(CStr("Loaded_Team"), team->GetName());
    EXPECT_EQ(std::vector<int>{car->GetId()}, team->vehicles);
    EXPECT_TRUE(prefab->GetPendingVehicleIds().empty());
    // Removing the team as a child forgets it; another team is refused.
    EXPECT_TRUE(prefab->RemoveChild(team));
    EXPECT_EQ(nullptr, prefab->GetTeam());
    // The team object itself still exists; it has only lost its parent.
    EXPECT_EQ(-1, team->GetParentId());
    // The prefab no longer knows this team, so a second removal reports false.
    EXPECT_FALSE(prefab->RemoveChild(team));
}

TEST_F(ObjPrefabTest, ThePrefabIsMadeOnlyFromItsPrototype)
{
    // Has to exist before the calls below so that their asserts are recorded and can be looked up
    // by text.
    test::AssertRecorder asserts;
    // The class record offers creation without a prototype, but a prefab needs its info, so the
    // call asserts and gives null.
    EXPECT_EQ(nullptr, ObjPrefab::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    ObjPrefab* prefab = MakePrefab("fence", "Fence", CVector(50, 0, 50), Quaternion());
    ASSERT_NE(nullptr, prefab);
    // Cloning is refused in the same way, even for a complete prefab that already has its group.
    EXPECT_EQ(nullptr, prefab->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_STREQ("ObjPrefab", prefab->GetClassName());
}

}  // namespace
