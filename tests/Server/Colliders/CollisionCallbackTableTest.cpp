#include "Server/AIFrameTime.h"
#include "Server/Colliders/CollisionCallbackTable.h"
#include "Server/Colliders/CollisionPairs.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/Obj.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- a class tree in miniature, with every class the rows name
rtClass g_Object = {"Object", 0, nullptr, nullptr, -1, nullptr, 0};
#define TREE_CLASS(Name, Base)                                      \
    rtClass* Name##_Base();                                         \
    rtClass g_##Name = {#Name, 0, nullptr, &Name##_Base, -1, nullptr, 0}; \
    rtClass* Name##_Base() { return &g_##Base; }
TREE_CLASS(Obj, Object)
TREE_CLASS(PhysicObj, Obj)
TREE_CLASS(DummyObject, PhysicObj)
TREE_CLASS(ParticleSplinter, DummyObject)
TREE_CLASS(BreakableObject, PhysicObj)
TREE_CLASS(Shell, PhysicObj)
TREE_CLASS(Bullet, Shell)
TREE_CLASS(BlastWave, PhysicObj)
TREE_CLASS(PhysicUnit, PhysicObj)
TREE_CLASS(GeomObj, PhysicObj)
TREE_CLASS(VehicleSplinter, PhysicObj)
TREE_CLASS(StaticAutoGun, PhysicObj)
TREE_CLASS(Chest, PhysicObj)
TREE_CLASS(BossMetalArmLoad, PhysicObj)
TREE_CLASS(Wheel, PhysicObj)
TREE_CLASS(PhysicBody, Obj)
TREE_CLASS(VehiclePart, PhysicBody)
TREE_CLASS(Boss03Part, VehiclePart)
TREE_CLASS(Boss04Part, VehiclePart)
TREE_CLASS(Boss04StationPart, VehiclePart)
TREE_CLASS(Town, Obj)
TREE_CLASS(GeomObject, Object)
TREE_CLASS(GeomObjectWater, GeomObject)
TREE_CLASS(GeomObjectLandscape, GeomObject)
TREE_CLASS(GeomObjectStatics, GeomObject)
TREE_CLASS(GeomObjectRoad, GeomObject)
TREE_CLASS(GeomObjectPassCell, GeomObject)
#undef TREE_CLASS

std::vector<rtClass*> Tree()
{
    std::vector<rtClass*> tree = {
        &g_Object, &g_Obj, &g_PhysicObj, &g_DummyObject, &g_ParticleSplinter, &g_BreakableObject, &g_Shell,
        &g_Bullet, &g_BlastWave, &g_PhysicUnit, &g_GeomObj, &g_VehicleSplinter, &g_StaticAutoGun, &g_Chest,
        &g_BossMetalArmLoad, &g_Wheel, &g_PhysicBody, &g_VehiclePart, &g_Boss03Part, &g_Boss04Part,
        &g_Boss04StationPart, &g_Town, &g_GeomObject, &g_GeomObjectWater, &g_GeomObjectLandscape,
        &g_GeomObjectStatics, &g_GeomObjectRoad, &g_GeomObjectPassCell};
    // Numbered apart from the kernel's own ids, as a registry would.
    for (size_t i = 0; i < tree.size(); ++i)
        tree[i]->m_classId = int(100 + i * 3);
    return tree;
}

// A game object of any class of the tree.
class TreeObj : public Obj
{
public:
    explicit TreeObj(rtClass* record) : m_record(record) {}
    rtClass* GetClass() const override { return m_record; }

private:
    rtClass* m_record;
};

// A geometry object of the tree (not a game object).
class TreeThing : public Object
{
public:
    explicit TreeThing(rtClass* record) : m_record(record) {}
    rtClass* GetClass() const override { return m_record; }

private:
    rtClass* m_record;
};

// ---- handlers that say which id they stand for
struct Call
{
    int id;
    Object* first;
    Object* second;
    bool swapped;
};
std::vector<Call> g_calls;

template <int N>
int Recorder(Object* first, Object* second, dContact*, int&, bool swapped)
{
    g_calls.push_back({N, first, second, swapped});
    return N + 100;
}

template <int... N>
void BindRecorders(CollisionHandlerSet& set, std::integer_sequence<int, N...>)
{
    (set.Bind(CollisionHandlerId(N), &Recorder<N>), ...);
}

class CollisionTableTest : public ::testing::Test
{
protected:
    CollisionTableTest()
    {
        tree = Tree();
        // Accept and ignore stay the real ones: CanCollide knows ignore by
        // its function.
        BindRecorders(handlers, std::make_integer_sequence<int, COLLISION_HANDLER_COUNT>());
        handlers.Bind(COLLIDE_ACCEPT_CONTACTS, &CollideAcceptContacts);
        handlers.Bind(COLLIDE_IGNORE, &CollideIgnore);
        table.Init(tree.data(), int(tree.size()));
        int rows = 0;
        GetCollisionPairRows(rows);
        EXPECT_EQ(58, rows);
        EXPECT_EQ(rows, RegisterCollisionPairs(table, handlers));
        AIFrameTime::Set(0.04f, 0);
        g_calls.clear();
    }
    ~CollisionTableTest() override { AIFrameTime::Set(0.0f, 0); }

    // An object of the class; null stands for no object.
    Object* Make(rtClass* record)
    {
        if (!record)
            return nullptr;
        if (record->IsDerivedFrom(&g_Obj))
            objects.emplace_back(new TreeObj(record));
        else
            objects.emplace_back(new TreeThing(record));
        return objects.back().get();
    }

    std::vector<rtClass*> tree;
    CollisionHandlerSet handlers;
    CollisionCallbackTable table;
    std::vector<std::unique_ptr<Object>> objects;
};

struct PairCase
{
    rtClass* first;
    rtClass* second;
    CollisionHandlerId handler;
    bool swap;
    const char* why;
};

TEST_F(CollisionTableTest, TheRowOrderGivesEachPairItsHandler)
{
    const PairCase cases[] = {
        {&g_GeomObjectWater, &g_Chest, COLLIDE_IGNORE, false, "2: water ignores what no later row covers"},
        {&g_Chest, &g_GeomObjectWater, COLLIDE_IGNORE, true, "2, reversed"},
        {&g_DummyObject, &g_Chest, COLLIDE_ACCEPT_CONTACTS, false, "3"},
        {&g_DummyObject, &g_VehiclePart, COLLIDE_DUMMY_WITH_VEHICLE_PART, false, "4"},
        {&g_ParticleSplinter, &g_VehiclePart, COLLIDE_PARTICLE_SPLINTER, false, "5 replaces 4"},
        {&g_ParticleSplinter, &g_Chest, COLLIDE_PARTICLE_SPLINTER, false, "5 replaces 3"},
        {&g_VehiclePart, &g_ParticleSplinter, COLLIDE_PARTICLE_SPLINTER, true, "5, reversed"},
        {&g_Wheel, nullptr, COLLIDE_WHEEL_CONTACT, false, "13: a geom without owner"},
        {nullptr, &g_Wheel, COLLIDE_WHEEL_CONTACT, true, "13, reversed"},
        {&g_Wheel, &g_Chest, COLLIDE_WHEEL_CONTACT, false, "14"},
        {&g_Wheel, &g_GeomObjectStatics, COLLIDE_WHEEL_CONTACT, false, "15"},
        {&g_Wheel, &g_GeomObjectRoad, COLLIDE_WHEEL_ROAD, false, "16 replaces 15"},
        {&g_GeomObjectRoad, &g_Wheel, COLLIDE_WHEEL_ROAD, true, "16, reversed"},
        {&g_Wheel, &g_GeomObjectLandscape, COLLIDE_WHEEL_LANDSCAPE, false, "17"},
        {&g_Wheel, &g_GeomObjectWater, COLLIDE_WHEEL_WATER, false, "18 replaces 2"},
        {&g_Wheel, &g_BreakableObject, COLLIDE_WITH_BREAKABLE, false, "19 replaces 14"},
        {&g_Shell, &g_Chest, COLLIDE_SHELL_WITH_OBJECT, false, "20"},
        {&g_Shell, &g_VehiclePart, COLLIDE_SHELL_WITH_OBJECT, false, "22, 24"},
        {&g_Shell, &g_Wheel, COLLIDE_SHELL_WITH_OBJECT, false, "20, 21"},
        {&g_Shell, &g_BreakableObject, COLLIDE_WITH_BREAKABLE, false, "29 replaces 20"},
        {&g_Bullet, &g_BreakableObject, COLLIDE_WITH_BREAKABLE, false, "29, a subclass"},
        {&g_Shell, &g_GeomObjectWater, COLLIDE_SHELL_WITH_WATER, false, "26"},
        {&g_DummyObject, &g_GeomObjectWater, COLLIDE_SPLASH_INTO_WATER, false, "35 replaces 3"},
        {&g_ParticleSplinter, &g_GeomObjectWater, COLLIDE_PARTICLE_SPLINTER_WATER, false, "36 replaces 5 and 35"},
        {&g_VehiclePart, &g_GeomObjectWater, COLLIDE_VEHICLE_PART_WATER, false, "11"},
        {&g_BlastWave, &g_GeomObjectWater, COLLIDE_IGNORE, false, "37"},
        {&g_GeomObj, &g_GeomObjectWater, COLLIDE_SPLASH_INTO_WATER, false, "46"},
        {&g_BossMetalArmLoad, &g_Chest, COLLIDE_BOSS_METAL_ARM_LOAD, false, "48"},
        {&g_Shell, &g_BossMetalArmLoad, COLLIDE_SHELL_WITH_OBJECT, false, "49 replaces 48"},
        {&g_Boss03Part, &g_VehiclePart, COLLIDE_BOSS03_PART_WITH_VEHICLE_PART, false, "50 replaces 7"},
        {&g_VehiclePart, &g_Boss03Part, COLLIDE_BOSS03_PART_WITH_VEHICLE_PART, true, "50, reversed"},
        {&g_Boss03Part, &g_Wheel, COLLIDE_IGNORE, false, "51"},
        {&g_Boss04Part, &g_VehiclePart, COLLIDE_IGNORE, false, "52"},
        {&g_Boss04Part, &g_Wheel, COLLIDE_IGNORE, false, "53"},
        {&g_Boss04Part, &g_GeomObjectLandscape, COLLIDE_IGNORE, false, "54 replaces 8"},
        {&g_Boss04StationPart, &g_Boss04StationPart, COLLIDE_IGNORE, true, "55"},
        {&g_Boss04StationPart, &g_GeomObjectLandscape, COLLIDE_IGNORE, false, "56"},
        {&g_VehiclePart, &g_GeomObjectLandscape, COLLIDE_VEHICLE_PART_LANDSCAPE, false, "8"},
        {&g_Chest, &g_GeomObjectPassCell, COLLIDE_IGNORE, false, "57"},
        {&g_GeomObjectPassCell, &g_Wheel, COLLIDE_IGNORE, true, "57, reversed"},
        {&g_VehiclePart, &g_GeomObjectPassCell, COLLIDE_VEHICLE_PART_PASS_CELL, false, "58 replaces 57"},
        {&g_Boss04Part, &g_GeomObjectPassCell, COLLIDE_VEHICLE_PART_PASS_CELL, false, "58, a boss's part"},
        {&g_VehiclePart, &g_Town, COLLIDE_VEHICLE_PART_STATICS, false, "12"},
    };
    for (const PairCase& c : cases)
    {
        Object* a = Make(c.first);
        Object* b = Make(c.second);
        const CollisionEntry& entry = table.Find(a, b);
        EXPECT_EQ(handlers.Get(c.handler), entry.handler) << c.why;
        EXPECT_EQ(c.swap, entry.swap) << c.why;

        g_calls.clear();
        int count = 3;
        int answer = table.Dispatch(a, b, nullptr, count);
        if (c.handler == COLLIDE_IGNORE)
        {
            EXPECT_EQ(0, answer) << c.why;
            continue;
        }
        if (c.handler == COLLIDE_ACCEPT_CONTACTS)
        {
            EXPECT_EQ(1, answer) << c.why;
            continue;
        }
        EXPECT_EQ(c.handler + 100, answer) << c.why;
        ASSERT_EQ(1u, g_calls.size()) << c.why;
        // The handler sees the object of its registration's first class
        // first.
        EXPECT_EQ(c.swap ? b : a, g_calls[0].first) << c.why;
        EXPECT_EQ(c.swap ? a : b, g_calls[0].second) << c.why;
        EXPECT_EQ(c.swap, g_calls[0].swapped) << c.why;
    }
}

TEST_F(CollisionTableTest, TwoObjectsOfOneClassAreAlwaysExchanged)
{
    CollisionCallbackTable own;
    own.Init(tree.data(), int(tree.size()));
    own.AddPair(&g_VehiclePart, &g_VehiclePart, &Recorder<COLLIDE_VEHICLE_PARTS>);
    Object* a = Make(&g_VehiclePart);
    Object* b = Make(&g_VehiclePart);
    int count = 1;
    EXPECT_EQ(COLLIDE_VEHICLE_PARTS + 100, own.Dispatch(a, b, nullptr, count));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(b, g_calls[0].first);
    EXPECT_EQ(a, g_calls[0].second);
    EXPECT_TRUE(g_calls[0].swapped);
    // The full rows give the same for two parts of one class.
    EXPECT_TRUE(table.Find(a, b).swap);
    EXPECT_EQ(&Recorder<COLLIDE_VEHICLE_PARTS>, table.Find(a, b).handler);
}

TEST_F(CollisionTableTest, APairNoRowCoversAcceptsItsContactsAsTheyAre)
{
    Object* a = Make(&g_Chest);
    Object* b = Make(&g_Chest);
    EXPECT_EQ(&CollisionCallbackTable::AcceptEntry(), &table.Find(a, b));

    dContact contacts[2] = {};
    for (dContact& contact : contacts)
        ApplyDefaultContactSurface(contact);
    int count = 2;
    EXPECT_EQ(1, table.Dispatch(a, b, contacts, count));
    EXPECT_EQ(2, count);
    for (const dContact& contact : contacts)
    {
        EXPECT_EQ(dContactApprox1 | dContactSoftERP | dContactSoftCFM, contact.surface.mode);
        EXPECT_NEAR(0.8, contact.surface.mu, 1e-7);
    }
    EXPECT_TRUE(table.CanCollide(a, b));
}

TEST_F(CollisionTableTest, AnObjectOfAClassTheRegistryNeverNumberedIsNotTakenForNoObject)
{
    // Id -1 would read as the 0xFFFF half of "no object" and find the
    // wheel's handler for geoms without owner.
    rtClass stray = {"Stray", 0, nullptr, &Wheel_Base, -1, nullptr, 0};
    Object* wheel = Make(&g_Wheel);
    TreeObj unnumbered(&stray);
    EXPECT_EQ(&CollisionCallbackTable::AcceptEntry(), &table.Find(wheel, &unnumbered));
    EXPECT_EQ(&CollisionCallbackTable::AcceptEntry(), &table.Find(&unnumbered, nullptr));
    EXPECT_EQ(handlers.Get(COLLIDE_WHEEL_CONTACT), table.Find(wheel, nullptr).handler);
}

TEST_F(CollisionTableTest, AnObjectPassingToAnotherMapTouchesNothing)
{
    TreeObj part(&g_VehiclePart);
    Object* ground = Make(&g_GeomObjectLandscape);
    Object* other = Make(&g_VehiclePart);
    ASSERT_TRUE(table.CanCollide(&part, ground));
    part.SetPassed();
    for (Object* with : {ground, other, static_cast<Object*>(nullptr)})
    {
        EXPECT_EQ(&CollisionCallbackTable::IgnoreEntry(), &table.Find(&part, with));
        EXPECT_EQ(&CollisionCallbackTable::IgnoreEntry(), &table.Find(with, &part));
        EXPECT_FALSE(table.CanCollide(with, &part));
        int count = 4;
        EXPECT_EQ(0, table.Dispatch(&part, with, nullptr, count));
    }
    EXPECT_TRUE(g_calls.empty());
    // Its arrival ends the passage.
    part.RunPostLoadStep2();
    EXPECT_EQ(handlers.Get(COLLIDE_VEHICLE_PART_LANDSCAPE), table.Find(&part, ground).handler);

    // A class the table was not built over passes all the same.
    rtClass late = {"Late", 0, nullptr, &VehiclePart_Base, 900, nullptr, 0};
    TreeObj newcomer(&late);
    EXPECT_TRUE(table.CanCollide(&newcomer, ground));
    newcomer.SetPassed();
    EXPECT_FALSE(table.CanCollide(&newcomer, ground));
    EXPECT_FALSE(table.CanCollide(ground, &newcomer));
}

TEST_F(CollisionTableTest, WhilePausedNoPairTouches)
{
    for (float paused : {0.0f, 0.0009f})
    {
        AIFrameTime::Set(paused, 0);
        for (rtClass* a : tree)
            for (rtClass* b : {&g_GeomObjectLandscape, &g_VehiclePart, &g_Shell, static_cast<rtClass*>(nullptr)})
            {
                int count = 2;
                EXPECT_EQ(0, table.Dispatch(Make(a), Make(b), nullptr, count)) << a->m_name;
            }
    }
    EXPECT_TRUE(g_calls.empty());
    AIFrameTime::Set(0.001f, 0);
    int count = 1;
    EXPECT_EQ(COLLIDE_VEHICLE_PART_LANDSCAPE + 100,
              table.Dispatch(Make(&g_VehiclePart), Make(&g_GeomObjectLandscape), nullptr, count));
}

TEST_F(CollisionTableTest, OnlyTheIgnoreHandlerKeepsAPairApart)
{
    for (rtClass* a : tree)
        for (rtClass* b : tree)
        {
            Object* x = Make(a);
            Object* y = Make(b);
            bool ignored = table.Find(x, y).handler == &CollideIgnore;
            EXPECT_EQ(!ignored, table.CanCollide(x, y)) << a->m_name << " " << b->m_name;
        }
    EXPECT_FALSE(table.CanCollide(Make(&g_Boss04Part), Make(&g_Wheel)));
    EXPECT_TRUE(table.CanCollide(Make(&g_DummyObject), Make(&g_Chest)));  // accept
}

TEST_F(CollisionTableTest, RowsThatCannotBeRegisteredAreSkippedAndLoggedInPlace)
{
    // No shells in this tree, and the road handler not bound.
    std::vector<rtClass*> partial;
    for (rtClass* record : tree)
        if (record != &g_Shell && record != &g_Bullet)
            partial.push_back(record);
    CollisionHandlerSet some;
    some.Bind(COLLIDE_WHEEL_CONTACT, &Recorder<COLLIDE_WHEEL_CONTACT>);
    some.Bind(COLLIDE_WHEEL_LANDSCAPE, &Recorder<COLLIDE_WHEEL_LANDSCAPE>);
    CollisionCallbackTable own;
    own.Init(partial.data(), int(partial.size()));

    test::KernelLog log;
    int registered = RegisterCollisionPairs(own, some);
    EXPECT_TRUE(log.Contains("Collision pair 20 skipped: class 'Shell' is not registered"));
    EXPECT_TRUE(log.Contains("Collision pair 45 skipped: class 'Shell' is not registered"));
    EXPECT_TRUE(log.Contains("Collision pair 16 skipped: handler 'CollideWheelRoad' is not bound"));
    EXPECT_TRUE(log.Contains("Collision pair 20 skipped"));
    EXPECT_FALSE(log.Contains("Collision pair 17 skipped"));
    EXPECT_FALSE(log.Contains("Collision pair 2 skipped"));

    // Accept, ignore and the two wheel handlers: rows 1-3, 13-15, 17, 34,
    // 37, 51-57.
    EXPECT_EQ(16, registered);
    // The rows that stood keep their order around the gaps: 15 still
    // covers the road, 17 still replaces 15 on the landscape.
    Object* wheel = Make(&g_Wheel);
    EXPECT_EQ(&Recorder<COLLIDE_WHEEL_CONTACT>, own.Find(wheel, Make(&g_GeomObjectRoad)).handler);
    EXPECT_EQ(&Recorder<COLLIDE_WHEEL_LANDSCAPE>, own.Find(wheel, Make(&g_GeomObjectLandscape)).handler);
}

TEST_F(CollisionTableTest, TheProcessSetStartsWithAcceptAndIgnoreOnly)
{
    CollisionHandlerSet fresh;
    EXPECT_EQ(&CollideAcceptContacts, fresh.Get(COLLIDE_ACCEPT_CONTACTS));
    EXPECT_EQ(&CollideIgnore, fresh.Get(COLLIDE_IGNORE));
    for (int id = COLLIDE_IGNORE + 1; id < COLLISION_HANDLER_COUNT; ++id)
        EXPECT_EQ(nullptr, fresh.Get(CollisionHandlerId(id))) << CollisionHandlerSet::GetName(CollisionHandlerId(id));
    EXPECT_EQ(nullptr, fresh.Get(COLLISION_HANDLER_COUNT));
    EXPECT_STREQ("CollideVehiclePartPassCell", CollisionHandlerSet::GetName(COLLIDE_VEHICLE_PART_PASS_CELL));
    EXPECT_STREQ("CollideShellWithObject", CollisionHandlerSet::GetName(COLLIDE_SHELL_WITH_OBJECT));
}

TEST_F(CollisionTableTest, AClassWhoseIdCannotBeAKeyHalfIsLeftOutNamed)
{
    rtClass wide = {"WideClass", 0, nullptr, &Chest_Base, 70000, nullptr, 0};
    rtClass none = {"NoneClass", 0, nullptr, &Chest_Base, 0xFFFF, nullptr, 0};
    std::vector<rtClass*> classes = tree;
    classes.push_back(&wide);
    classes.push_back(&none);
    test::AssertRecorder asserts;
    CollisionCallbackTable own;
    own.Init(classes.data(), int(classes.size()));
    ASSERT_EQ(2u, asserts.expressions().size());
    EXPECT_NE(std::string::npos, asserts.expressions()[0].find("'WideClass'"));
    EXPECT_NE(std::string::npos, asserts.expressions()[1].find("'NoneClass'"));
    EXPECT_EQ(nullptr, own.FindClass("WideClass"));
    EXPECT_EQ(tree.size(), own.GetClasses().size());
}

TEST_F(CollisionTableTest, ShutdownGivesEveryByteBack)
{
    // The objects live on past the table.
    Object* part = Make(&g_VehiclePart);
    Object* ground = Make(&g_GeomObjectLandscape);
    size_t before = g_Kernel->GetMemoryUsed();
    {
        CollisionCallbackTable own;
        own.Init(tree.data(), int(tree.size()));
        RegisterCollisionPairs(own, handlers);
        EXPECT_GT(own.GetEntryCount(), 300u);
        EXPECT_GT(g_Kernel->GetMemoryUsed(), before);
        own.Shutdown();
        EXPECT_EQ(0u, own.GetEntryCount());
        EXPECT_TRUE(own.GetClasses().empty());
        EXPECT_EQ(before, g_Kernel->GetMemoryUsed());
        // An emptied table accepts everything and can be filled again.
        EXPECT_EQ(&CollisionCallbackTable::AcceptEntry(), &own.Find(part, ground));
        own.Init(tree.data(), int(tree.size()));
        RegisterCollisionPairs(own, handlers);
        EXPECT_EQ(handlers.Get(COLLIDE_VEHICLE_PART_LANDSCAPE), own.Find(part, ground).handler);
    }
    EXPECT_EQ(before, g_Kernel->GetMemoryUsed());
}

TEST_F(CollisionTableTest, TheKernelsClassesAreTakenByDefault)
{
    CollisionCallbackTable own;
    own.Init();
    rtClass** records = nullptr;
    int count = 0;
    g_Kernel->GetClasses(records, count);
    KFree(records);
    EXPECT_EQ(size_t(count), own.GetClasses().size());
    const rtClass* root = own.FindClass("Object");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(Object::GetStaticClass(), root);
}

// ---- contact-surface presets
struct SurfaceCase
{
    const char* name;
    void (*apply)(dContact&);
    int mode;
    double mu, softErp, softCfm;
    bool bounce;  // bounce 0.001 at 0.01 written
};

TEST(ContactSurfaceTest, EachPresetWritesItsFieldsAndLeavesTheRest)
{
    const int base = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    const SurfaceCase cases[] = {
        {"default", &ApplyDefaultContactSurface, base, 0.8, 0.8, 0.000005, true},
        {"static", &ApplyStaticContactSurface, base, 1.0, 0.1, 0.001, false},
        {"breakable", &ApplyBreakableOnStaticContactSurface, base | dContactBounce, 0.8, 0.9, 0.0, true},
    };
    for (const SurfaceCase& c : cases)
    {
        dContact contact = {};
        contact.surface.mu2 = 7;
        contact.surface.bounce = 5;
        contact.surface.bounce_vel = 6;
        contact.geom.depth = 0.25;
        c.apply(contact);
        const dSurfaceParameters& s = contact.surface;
        EXPECT_EQ(c.mode, s.mode) << c.name;
        // Single-precision values on a double ODE: a float's tolerance.
        EXPECT_NEAR(c.mu, s.mu, 1e-7) << c.name;
        EXPECT_NEAR(c.softErp, s.soft_erp, 1e-7) << c.name;
        EXPECT_NEAR(c.softCfm, s.soft_cfm, 1e-10) << c.name;
        EXPECT_EQ(7, s.mu2) << c.name;
        EXPECT_EQ(0.25, contact.geom.depth) << c.name;
        EXPECT_NEAR(c.bounce ? 0.001 : 5, s.bounce, 1e-9) << c.name;
        EXPECT_NEAR(c.bounce ? 0.01 : 6, s.bounce_vel, 1e-9) << c.name;
    }
    dContact contact = {};
    ApplyDefaultContactSurface(contact);
    EXPECT_NEAR(0.00001, contact.surface.slip1, 1e-11);
    EXPECT_NEAR(0.00001, contact.surface.slip2, 1e-11);
}

TEST(ContactSurfaceTest, PassCellWallsTakeThePassMapProperties)
{
    GlobalProperties& properties = g_GlobalProperties;
    const float saved[3] = {properties.m_playerPassMapUnpassableMu, properties.m_playerPassMapUnpassableErp,
                            properties.m_playerPassMapUnpassableCfm};
    dContact contact = {};
    ApplyPassCellContactSurface(contact);
    EXPECT_EQ(dContactApprox1 | dContactSoftERP | dContactSoftCFM, contact.surface.mode);
    EXPECT_NEAR(0.3, contact.surface.mu, 1e-7);
    EXPECT_NEAR(0.1, contact.surface.soft_erp, 1e-7);
    EXPECT_NEAR(0.01, contact.surface.soft_cfm, 1e-7);

    properties.m_playerPassMapUnpassableMu = 0.7f;
    properties.m_playerPassMapUnpassableErp = 0.2f;
    properties.m_playerPassMapUnpassableCfm = 0.05f;
    ApplyPassCellContactSurface(contact);
    EXPECT_NEAR(0.7, contact.surface.mu, 1e-7);
    EXPECT_NEAR(0.2, contact.surface.soft_erp, 1e-7);
    EXPECT_NEAR(0.05, contact.surface.soft_cfm, 1e-7);
    properties.m_playerPassMapUnpassableMu = saved[0];
    properties.m_playerPassMapUnpassableErp = saved[1];
    properties.m_playerPassMapUnpassableCfm = saved[2];
}

}  // namespace
