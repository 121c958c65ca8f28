#pragma once
// A level for the scene file's tests, fuzz target and bench: a game server
// (g_Server, its container as theObjects), the test object classes of the
// game objects' tests with a player, a jointed and a composite kind, their
// prototypes, the game events, statistics, a relationship table, the
// dynamic scene and an application host that records the engine messages.
//
// Prototypes: those of the object tests ("thing", "priced", "still",
// "dynamicQuestDestroy", "trader", "bare", "broken"), "player" (a
// TestPlayer), "rope" (a class that derives from JointedObj's record) and
// "ruin" (one that derives from CompositeObj's) and "fragile" (removes
// itself in its first post-load step).
#include "Objects/Base/ObjTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Relationship.h"
#include "Server/Server.h"

#include <string>

namespace test {

// A player who drives the object of m_vehicleId (not saved).
class TestPlayer : public TestThing, public IPlayer
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestPlayer", sizeof(TestPlayer), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestPlayer(const PrototypeInfo* info) : TestThing(info) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(m_vehicleId) : nullptr; }

    int m_vehicleId = -1;

private:
    static rtClass* Base() { return TestThing::GetStaticClass(); }
};

// Test things whose class records descend from another class's record, so
// that the kind tests by class name take them for that kind.
class TestJointed : public TestThing
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestJointed", sizeof(TestJointed), nullptr, &JointedObj::GetStaticClass, -1,
                                 nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestJointed(const PrototypeInfo* info) : TestThing(info) {}
    // The debug view.
    void SyncNode() override { ++m_views; }
    int m_views = 0;
};

class TestComposite : public TestThing
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestComposite", sizeof(TestComposite), nullptr, &CompositeObj::GetStaticClass, -1,
                                 nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestComposite(const PrototypeInfo* info) : TestThing(info) {}
    // The debug view.
    void SyncNode() override { ++m_views; }
    int m_views = 0;
};

// Removes itself in its first post-load step.
class TestFragile : public TestThing
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestFragile", sizeof(TestFragile), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestFragile(const PrototypeInfo* info) : TestThing(info) {}
    void PostLoadStep1() override
    {
        TestThing::PostLoadStep1();
        Remove();
    }

private:
    static rtClass* Base() { return TestThing::GetStaticClass(); }
};

class SceneInfo : public ThingInfo
{
public:
    Obj* CreateObject() override
    {
        if (m_className == "TestPlayer")
            return new TestPlayer(this);
        if (m_className == "TestJointed")
            return new TestJointed(this);
        if (m_className == "TestComposite")
            return new TestComposite(this);
        if (m_className == "TestFragile")
            return new TestFragile(this);
        return ThingInfo::CreateObject();
    }
};

inline PrototypeInfo* CreateSceneInfo(const CStr& className)
{
    if (className == "TestPlayer" || className == "TestJointed" || className == "TestComposite" || className == "TestFragile" ||
        className == "TestThing" || className == "TestQuest" || className == "TestTrader" || className == "TestBare")
        return new SceneInfo;
    return CreateThingInfo(className);
}

class SceneLevel
{
public:
    SceneLevel()
    {
        for (rtClass* record : {Obj::GetStaticClass(), ObjContainer::GetStaticClass(), TestThing::GetStaticClass(),
                                TestQuest::GetStaticClass(), TestPlayer::GetStaticClass(),
                                TestJointed::GetStaticClass(), TestComposite::GetStaticClass(),
                                TestFragile::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterStatisticClasses();
        server.reset(new Server);
        g_Server = server.get();
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateSceneInfo);
        m_previousPrototypes = G_PROTOTYPE_MANAGER;
        G_PROTOTYPE_MANAGER = &prototypes;
        LoadPrototypeText(prototypes, kPrototypes);
        Obj::RegisterPropertyNames();
        TestThing::RegisterPropertyNames();
        events.Init();
        g_ProcessManager = &events;
        g_StatisticManager = &statistics;
        events.SetReceivers(theObjects);
        m_previousRelationship = g_Relationship;
        g_Relationship = new Relationship;
        TestThing::Journal().clear();
    }
    ~SceneLevel()
    {
        if (theObjects)
            theObjects->RemoveAllObjects(true);
        SetGlobalPlayer(nullptr);
        delete g_Relationship;
        g_Relationship = m_previousRelationship;
        events.SetReceivers(nullptr);
        g_ProcessManager = nullptr;
        g_StatisticManager = nullptr;
        G_PROTOTYPE_MANAGER = m_previousPrototypes;
        PrototypeManager::SetInfoFactory(m_previousFactory);
        server.reset();
        g_Server = nullptr;
    }
    SceneLevel(const SceneLevel&) = delete;
    SceneLevel& operator=(const SceneLevel&) = delete;

    int Prototype(const char* name) const { return prototypes.GetPrototypeId(CStr(name)); }
    int Create(const char* name, const char* prototype = "thing")
    {
        return theObjects->CreateNewObject(Prototype(prototype), CStr(name), -1, OBJ_DEFAULT_BELONG);
    }
    Obj* Find(const char* name) const { return theObjects->GetEntityByObjName(CStr(name)); }
    // Every object gone and no player, as between two levels.
    void Clear()
    {
        theObjects->RemoveAllObjects(true);
        SetGlobalPlayer(nullptr);
        events.Init();
    }

    static constexpr const char* kPrototypes =
        "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
        "<Prototype Class=\"TestThing\" Name=\"thing\" />\n"
        "<Prototype Class=\"TestThing\" Name=\"priced\" Price=\"250\" />\n"
        "<Prototype Class=\"TestThing\" Name=\"still\" IsUpdating=\"false\" />\n"
        "<Prototype Class=\"TestQuest\" Name=\"dynamicQuestDestroy\" />\n"
        "<Prototype Class=\"TestTrader\" Name=\"trader\" />\n"
        "<Prototype Class=\"TestNothing\" Name=\"broken\" />\n"
        "<Prototype Class=\"TestBare\" Name=\"bare\" />\n"
        "<Prototype Class=\"TestPlayer\" Name=\"player\" />\n"
        "<Prototype Class=\"TestJointed\" Name=\"rope\" />\n"
        "<Prototype Class=\"TestComposite\" Name=\"ruin\" />\n"
        "<Prototype Class=\"TestFragile\" Name=\"fragile\" />\n"
        "</Prototypes>\n";

    RecordingGameHost host;
    std::unique_ptr<Server> server;
    PrototypeManager prototypes;
    ProcessManager events;
    StatisticManager statistics;
    DynamicScene scene;

private:
    PrototypeManager::InfoFactory m_previousFactory = nullptr;
    PrototypeManager* m_previousPrototypes = nullptr;
    Relationship* m_previousRelationship = nullptr;
};

}  // namespace test
