/*
 * Sets up the globals that game objects depend on, so a test can create objects by prototype name
 * without the game running. ObjectWorld installs CreateThingInfo as the factory before it loads
 * the prototypes, because the factory turns each class name into an info; the container is created
 * afterwards and becomes the receiver of events. From then on Create goes through the container to
 * the info, whose CreateObject picks the C++ class. The journal and the failure switch are static
 * and outlive a world, so each new world resets them. As the globals are single, only one world
 * can be in use at a time.
 */
#pragma once
// A level in miniature for the game objects' tests, fuzz target and bench:
// test classes with their prototypes, the object container as theObjects,
// the event manager, statistics and an application host that records the
// engine messages.
//
// "TestThing" keeps children of its own class and publishes four
// properties of its own (a float, a text saved always, an id never saved,
// a vector); each processed event is noted in a journal. "TestQuest" is a
// dynamic quest. The prototypes: "thing" (base price 0), "priced" (250),
// "still" (not updating), "dynamicQuestDestroy", "trader" (a coefficient source), "bare"
// (a plain game object), and "broken", whose info makes nothing.
#include "Server/DynamicQuestManager.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace test {

// These ids share one number space with Obj's properties, since the switches below pass unknown
// ids on to Obj. An id equal to one of Obj's would hide that property.
enum
{
    THING_ARMOR = 50,   // float, mode 0, default 0
    THING_LABEL = 51,   // text, mode 1, default ""
    THING_SECRET = 52,  // id, mode 2, default -1
    THING_POS = 53,     // vector, mode 0, default (0, 0, 0)
};

class TestThing : public Obj
{
public:
    static rtClass* GetStaticClass()
    {
        // Built on the first call and then shared. The base class is given as a function, so its
        // record is fetched when needed and the order of static initialisation does not matter.
        static rtClass record = {"TestThing", sizeof(TestThing), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }

    explicit TestThing(const PrototypeInfo* info) : Obj(info) {}

    static PropertyTable& Properties()
    {
        // Chained to Obj's table, so names that are not found here, such as "Belong", are still
        // resolved.
        static PropertyTable table(&Obj::s_properties);
        return table;
    }
    static void RegisterPropertyNames()
    {
        // Each ObjectWorld runs this again on the same static table, so in a program with several
        // tests the same names are registered repeatedly with the same ids.
        Properties().RegisterProperty("Armor", THING_ARMOR, PROPERTY_SAVE_IF_CHANGED);
        Properties().RegisterProperty("Label", THING_LABEL, PROPERTY_SAVE_ALWAYS);
        Properties().RegisterProperty("Secret", THING_SECRET, PROPERTY_SAVE_NEVER);
        Properties().RegisterProperty("Pos", THING_POS, PROPERTY_SAVE_IF_CHANGED);
    }
    const PropertyTable* GetPropertyTable() const override { return &Properties(); }

    bool GetPropertyValueById(int id, AIParam& value) override
    {
        // Returns true for an id it knows and leaves the rest to Obj, so the answer covers both
        // tables.
        switch (id)
        {
        case THING_ARMOR: value.SetFloat(m_armor); return true;
        case THING_LABEL: value.SetString(m_label); return true;
        case THING_SECRET: value.SetId(m_secret); return true;
        case THING_POS: value.SetVector(m_pos); return true;
        default: return Obj::GetPropertyValueById(id, value);
        }
    }
    bool GetDefaultPropertyValueById(int id, AIParam& value) override
    {
        // These values equal the member initialisers below, so a new thing starts with all four at
        // their defaults. Change both places together.
        switch (id)
        {
        case THING_ARMOR: value.SetFloat(0.0f); return true;
        case THING_LABEL: value.SetString(CStr()); return true;
        case THING_SECRET: value.SetId(-1); return true;
        case THING_POS: value.SetVector(CVector(0, 0, 0)); return true;
        default: return Obj::GetDefaultPropertyValueById(id, value);
        }
    }
    bool SetPropertyById(int id, const AIParam& value) override
    {
        switch (id)
        {
        case THING_ARMOR: m_armor = value.AsFloat(); return true;
        case THING_LABEL: m_label = value.ToString(); return true;
        case THING_SECRET: m_secret = value.AsInt(); return true;
        case THING_POS:
        {
            // Works on a copy, because ConvertTo changes the parameter in place and value is
            // const. Text can thus be given for a vector.
            AIParam v(value);
            v.ConvertTo(AIPARAM_VECTOR);
            m_pos = v.GetVector();
            return true;
        }
        default: return Obj::SetPropertyById(id, value);
        }
    }

    bool CanHaveChild(const rtClass* childClass) const override
    {
        // A null class is refused. TestQuest is accepted because its record names TestThing as its
        // base.
        return childClass && childClass->IsDerivedFrom(GetStaticClass());
    }
    int ProcessEvent(const GameEventRecord& event) override
    {
        // Noted before Obj handles the event, so the journal follows the order of processing and
        // has the entry even if the handling asserts.
        Journal().push_back(std::to_string(GetId()) + ":" + std::to_string(event.m_eventId));
        return Obj::ProcessEvent(event);
    }
    void Update(float frameTime, int updateMode) override
    {
        ++m_updates;
        // Runs before Obj::Update, so a modifier queued by this hook is already waiting when the
        // queue is applied in the same call.
        if (m_onUpdate)
            m_onUpdate(*this);
        Obj::Update(frameTime, updateMode);
    }
    bool ApplyModifier(const Modifier& modifier) override
    {
        bool known = Obj::ApplyModifier(modifier);
        // Runs after Obj has applied the modifier, so the hook sees the new value. The result
        // stays Obj's answer, whatever the hook does.
        if (m_onModifier)
            m_onModifier(*this);
        return known;
    }
    // This override and the three after it count their calls and do not pass them on to Obj.
    void UpdateNodeInScene() override { ++m_nodeUpdates; }
    void FlushDeferredState() override
    {
        ++m_flushes;
        if (m_onFlush)
            m_onFlush(*this);
    }
    void PostLoadStep1() override { ++m_step1; }
    void PostLoadStep2() override { ++m_step2; }

    // "<id>:<event>" per processed event, for every thing.
    static std::vector<std::string>& Journal()
    {
        // One journal for the whole program, shared by all things, which is why each entry starts
        // with the receiver's id.
        static std::vector<std::string> journal;
        return journal;
    }

    float m_armor = 0.0f;
    CStr m_label;
    int m_secret = -1;
    CVector m_pos{0, 0, 0};
    int m_updates = 0;
    int m_nodeUpdates = 0;
    int m_flushes = 0;
    int m_step1 = 0;
    int m_step2 = 0;
    // The hooks are empty unless a test sets them. Each is checked before use, as calling an empty
    // std::function throws.
    std::function<void(TestThing&)> m_onUpdate;
    std::function<void(TestThing&)> m_onModifier;
    std::function<void(TestThing&)> m_onFlush;

private:
    static rtClass* Base() { return Obj::GetStaticClass(); }
};

class TestQuest : public TestThing, public DynamicQuestObject
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestQuest", sizeof(TestQuest), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestQuest(const PrototypeInfo* info) : TestThing(info) {}

    // These four answer with Obj's data for both bases, so a call on a TestQuest is not ambiguous.
    int GetId() const override { return Obj::GetId(); }
    CStr GetName() const override { return Obj::GetName(); }
    int GetBelong() const override { return Obj::GetBelong(); }
    CStr Describe() const override { return Obj::Describe(); }
    void SetTargetId(int id) override { m_targetId = id; }
    void SetHirerId(int id) override { m_hirerId = id; }
    void SetTargetName(const CStr& name) override { m_targetName = name; }
    void SetHirerName(const CStr& name) override { m_hirerName = name; }
    void SetReward(int reward) override { m_reward = reward; }
    CStr GetTargetName() const override { return m_targetName; }
    CStr GetHirerName() const override { return m_hirerName; }
    int GetReward() const override { return m_reward; }
    // A fixed amount that is only returned; m_reward changes through SetReward alone.
    int ComputeReward() override { return 300; }
    void SetUp() override {}

    int m_targetId = -1, m_hirerId = -1, m_reward = 0;
    CStr m_targetName, m_hirerName;

private:
    static rtClass* Base() { return TestThing::GetStaticClass(); }
};

// Nothing but the game object's own part.
class TestBare : public Obj
{
public:
    // Adds no properties, hooks or journal, so events sent to such an object leave no trace there.
    explicit TestBare(const PrototypeInfo* info) : Obj(info) {}
};

// A coefficient source for the value tests.
class TestTrader : public TestThing, public ISchwarzCoefficientSource
{
public:
    // Has no class record of its own, so GetClass still reports TestThing; the coefficient
    // interface is found by its C++ type.
    explicit TestTrader(const PrototypeInfo* info) : TestThing(info) {}
    // Ignores the object asked about, so each price is scaled alike: 250 * 0.5 = 125.
    float GetSchwarzCoefficient(const Obj*) const override { return m_coefficient; }
    float m_coefficient = 0.5f;
};

class ThingInfo : public PrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override
    {
        // The base reads the common attributes first. Price is optional, and a prototype without
        // it keeps a base price of 0.
        PrototypeInfo::LoadFromXML(doc, element);
        ReadUIntAttribute(m_price, element, "Price");
        return true;
    }
    Obj* CreateObject() override
    {
        // Checked before the class is chosen, so the switch stops every kind of object that this
        // info can make.
        if (FailCreation())
            return nullptr;
        // One info class serves several object classes and tells them apart by the class name from
        // the prototype. A name not listed here gives a TestThing.
        if (m_className == "TestQuest")
            return new TestQuest(this);
        if (m_className == "TestTrader")
            return new TestTrader(this);
        if (m_className == "TestBare")
            return new TestBare(this);
        return new TestThing(this);
    }
    unsigned GetBasePrice() const override { return m_price; }
    // While set, no info makes an object.
    static bool& FailCreation()
    {
        // Returned by reference so a test can set it. It is static, and the next ObjectWorld
        // clears it, so a test may leave it on.
        static bool fail = false;
        return fail;
    }
    unsigned m_price = 0;
};

inline PrototypeInfo* CreateThingInfo(const CStr& className)
{
    // Names listed here need a matching branch in ThingInfo::CreateObject; without one they would
    // yield a plain TestThing.
    if (className == "TestThing" || className == "TestQuest" || className == "TestTrader" || className == "TestBare")
        return new ThingInfo;
    if (className == "TestNothing")
        return new PrototypeInfo;
    return nullptr;
}

// The engine messages the game logic sends and posts, and the frame's
// counters and level name.
class RecordingGameHost : public ServerHost
{
public:
    // Keeps the type and first parameter only; sent tells a message delivered at once from one
    // that was posted.
    struct Message
    {
        bool sent;
        int type, p1;
    };
    // Installs itself and remembers the host it replaces, which the destructor puts back. Nested
    // hosts must therefore end in the reverse order of their creation.
    RecordingGameHost() : m_previous(SetServerHost(this)) {}
    ~RecordingGameHost() override { SetServerHost(m_previous); }
    // There is no render device and no scene world here, so code under test has to cope with null
    // for both.
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return &counters; }
    SceneServers& GetServers() override { return servers; }
    CStr GetLevelName() override { return CStr("r1m1"); }
    void PostMessage(int type, int p1, int, int, int, const CStr&, const AIParam&) override
    {
        messages.push_back({false, type, p1});
    }
    int SendMessage(int type, int p1, int, int, int, const CStr&, const AIParam&) override
    {
        messages.push_back({true, type, p1});
        return 0;
    }
    int Count(int type) const
    {
        int n = 0;
        // Counts sent and posted messages together; look at Message::sent to tell them apart.
        for (const Message& m : messages)
            n += m.type == type;
        return n;
    }

    NameIndexRegistry counters;
    SceneServers servers;
    std::vector<Message> messages;

private:
    // As the last member it is initialised after counters, servers and messages, so the host is
    // complete but for this pointer when SetServerHost makes it reachable.
    ServerHost* m_previous;
};

// Loads a prototypes file of the text into the manager.
// refresh: also the second pass the game runs after the load, which reads
// the prototypes' models (the parts' geoms, the wheels' radius, the load
// points).
inline void LoadPrototypeText(PrototypeManager& prototypes, const char* text, bool refresh = false)
{
    // A file of its own: test programs may run side by side.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("pv_objects_prototypes_" + std::to_string(std::random_device()()) + ".xml");
    {
        // The inner block closes the stream, and so writes out the text, before the manager opens
        // the file. Binary mode keeps the bytes exactly as given.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    prototypes.LoadPrototypes(path.c_str());
    if (refresh)
        prototypes.RefreshPrototypes(path.c_str());
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail a test.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// theObjects, g_ProcessManager, G_PROTOTYPE_MANAGER and g_StatisticManager
// for the fixture's lifetime.
class ObjectWorld
{
public:
    ObjectWorld()
    {
        // The kernel outlives a single world, so classes registered by an earlier one are found
        // and skipped.
        for (rtClass* record : {Obj::GetStaticClass(), ObjContainer::GetStaticClass(), TestThing::GetStaticClass(),
                                TestQuest::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterStatisticClasses();
        // Has to come before LoadPrototypes, which needs this factory to make the infos. The old
        // factory is kept for the destructor.
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateThingInfo);
        G_PROTOTYPE_MANAGER = &prototypes;
        LoadPrototypes();
        Obj::RegisterPropertyNames();
        TestThing::RegisterPropertyNames();
        events.Init();
        g_ProcessManager = &events;
        g_StatisticManager = &statistics;
        container = ObjContainer::CreateGlobal();
        // The container finds the object an event is addressed to, so without this line posted
        // events would reach nobody.
        events.SetReceivers(container);
        TestThing::Journal().clear();
        ThingInfo::FailCreation() = false;
    }
    ~ObjectWorld()
    {
        // Taken apart in a set order: events lose their receiver before the container goes, and
        // the container goes while the other globals are still set, so objects can use them as
        // they are destroyed.
        events.SetReceivers(nullptr);
        ObjContainer::DestroyGlobal();
        g_ProcessManager = nullptr;
        g_StatisticManager = nullptr;
        G_PROTOTYPE_MANAGER = nullptr;
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }

    int Prototype(const char* name) const { return prototypes.GetPrototypeId(CStr(name)); }
    // A new object of the prototype ("thing" unless named).
    int Create(const char* name = "", int parentId = -1, const char* prototype = "thing")
    {
        // Returns the new object's id, not the object. A parent id of -1 makes a root object.
        return container->CreateNewObject(Prototype(prototype), CStr(name), parentId, OBJ_DEFAULT_BELONG);
    }
    // Gives null both for an id that is not in the container and for an object that is no
    // TestThing, such as one made from "bare".
    TestThing* Thing(int id) const { return dynamic_cast<TestThing*>(container->GetEntityByObjId(id)); }

    // The first member is built first and destroyed last, so the host is in place for messages
    // during set-up and tear-down alike.
    RecordingGameHost host;
    PrototypeManager prototypes;
    ProcessManager events;
    StatisticManager statistics;
    ObjContainer* container = nullptr;

private:
    void LoadPrototypes()
    {
        // The order fixes the prototype ids: "thing" is 0 and "priced" is 1, which a script test
        // expects, and another test expects 7 entries. Add new prototypes at the end and adjust
        // that count.
        const char text[] =
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
            "<Prototype Class=\"TestThing\" Name=\"thing\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"priced\" Price=\"250\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"still\" IsUpdating=\"false\" />\n"
            "<Prototype Class=\"TestQuest\" Name=\"dynamicQuestDestroy\" />\n"
            "<Prototype Class=\"TestTrader\" Name=\"trader\" />\n"
            "<Prototype Class=\"TestNothing\" Name=\"broken\" />\n"
            "<Prototype Class=\"TestBare\" Name=\"bare\" />\n"
            "</Prototypes>\n";
        LoadPrototypeText(prototypes, text);
    }

    PrototypeManager::InfoFactory m_previousFactory;
};

}  // namespace test
