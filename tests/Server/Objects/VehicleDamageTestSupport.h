#pragma once
// The fixture of the vehicles' damage, death, life cycle, trailer and saved
// state: the vehicles' level with tests/data/vehicles/damage.xml loaded over
// vehicles.xml, and test classes under the prototypes the vehicle makes by
// name ("vanishingChest", "someRecollection", a blast wave), guns it can
// drop, gadgets and a hunting quest. The host records the two post-effect
// hooks and the messages; the player's vehicle is set with MakePlayers.
#include "VehicleTestSupport.h"
#include "core/XmlTestSupport.h"

#include "Server/Objects/ArticulatedVehicle.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Relationship.h"
#include "Server/Roles/VehicleRoleCoward.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Random.h"

#include <string>
#include <vector>

namespace test {

// A recollection that only remembers whom it records.
class TestRecollection : public TestThing, public IVehicleRecollection
{
public:
    using TestThing::TestThing;
    void SetVehicle(Obj* v) override { vehicle = v; }
    CVector GetPositionAtTime(float) const override { return CVector(0, 0, 0); }
    Obj* vehicle = nullptr;
};

class TestRecollectionInfo : public ThingInfo
{
public:
    Obj* CreateObject() override { return new TestRecollection(this); }
};

// A gun as a dead vehicle's chest takes it: a part whose class is a kind of
// "Gun".
class TestDropGun : public VehiclePart
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestDropGun", sizeof(TestDropGun), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestDropGun(const VehiclePartPrototypeInfo* info) : VehiclePart(info) {}

private:
    static rtClass* GunRecord()
    {
        static rtClass record = {"Gun", 0, nullptr, &VehiclePart::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    static rtClass* Base() { return GunRecord(); }
};

class TestDropGunInfo : public VehiclePartPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestDropGun(this); }
};

// A gadget as the vehicle installs it; its prototype gives the resource type.
class TestSlotGadget : public TestThing, public IGadget
{
public:
    using TestThing::TestThing;
    int GetSlotNum() const override { return slot; }
    void SetSlotNum(int s) override { slot = s; }
    void ApplyTo(Obj*, bool apply) override { applied.push_back(apply); }
    void ApplyToPart(Obj*, bool) override {}
    int slot = -1;
    std::vector<bool> applied;
};

class TestSlotGadgetInfo : public ThingInfo
{
public:
    Obj* CreateObject() override { return new TestSlotGadget(this); }
};

// A hunting quest that notes the belongs of the player's kills.
class TestHunt : public TestThing, public IDynamicQuestHunt
{
public:
    using TestThing::TestThing;
    void OnVehicleKilled(int belong) override { belongs.push_back(belong); }
    std::vector<int> belongs;
};

inline PrototypeInfo* CreateDamageTestInfo(const CStr& className)
{
    if (className == "TestRecollection")
        return new TestRecollectionInfo;
    if (className == "TestDropGun")
        return new TestDropGunInfo;
    if (className == "TestSlotGadget")
        return new TestSlotGadgetInfo;
    return CreateVehicleInfo(className);
}

// The messages, and the two game hooks in the order they were called.
class DeathHost : public VehicleMessageHost
{
public:
    bool SetPostEffect(const CStr& name, int value) override
    {
        hooks.push_back("set " + std::string(name.c_str()) + " " + std::to_string(value));
        return true;
    }
    bool RemovePostEffect(const CStr& name) override
    {
        hooks.push_back("remove " + std::string(name.c_str()));
        return true;
    }
    int GetDifficultyLevel() override { return 0; }
    CStr GetLevelName() override { return CStr("town"); }
    std::vector<std::string> hooks;
};

class VehicleDamageTest : public VehicleLevelTest
{
protected:
    VehicleDamageTest() : m_savedProperties(g_GlobalProperties)
    {
        PrototypeManager::SetInfoFactory(CreateDamageTestInfo);
        for (rtClass* record : {TestDropGun::GetStaticClass(), ArticulatedVehicle::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        AddTrailerModels();
        LoadVehicleFile("vehicles.xml");
        const std::string path = VehicleData("damage.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        deathHost.TakeOver(host);
        g_StatisticManager = &statistics;
        m_previousRelationship = g_Relationship;
        g_Relationship = &relations;
        ref_ptr<XmlDocument> doc = Parse("<relationship MinPlayerID=\"1\" MaxPlayerID=\"5\"/>");
        ref_ptr<XmlNode> root = Cursor(doc.get());
        doc->FirstChild(root.get(), "relationship");
        relations.LoadFromXml(doc.get(), root.get());
        DifficultyLevel difficulty;
        difficulty.m_name = "normal";
        difficulty.m_enemyWeaponCoeff = 2.0f;
        g_GlobalProperties.m_difficultyLevels.clear();
        g_GlobalProperties.m_difficultyLevels.push_back(difficulty);
    }
    ~VehicleDamageTest() override
    {
        g_Player = nullptr;
        // The objects go while the recording host and the statistics live.
        level->world.container->RemoveAllObjects(true);
        SetServerHost(&host);
        g_GlobalProperties = m_savedProperties;
        g_Relationship = m_previousRelationship;
        g_StatisticManager = nullptr;
    }

    // The hitch models: a basket and a chassis with "LP_TRAIL01" and the
    // chassis' wheel points.
    void AddTrailerModels()
    {
        AnimatedModel& basket = AddModel("hitch_basket");
        BuildGroupModel(basket, {1}, {"root", "LP_TRAIL01"});
        basket.m_bones[1].position = CVector(0, 0.1f, -2.0f);
        AnimatedModel& chassis = AddModel("hitch_chassis");
        BuildGroupModel(chassis, {1}, {"root", "LP_WHL01L", "LP_WHL01R", "LP_TRAIL01"});
        chassis.m_bones[1].position = LoadPointPosition("LP_WHL01L");
        chassis.m_bones[2].position = LoadPointPosition("LP_WHL01R");
        chassis.m_bones[3].position = CVector(0, 0.1f, 2.5f);
        chassis.m_collisionPrimitives.front().position = CVector(0, 0.2f, 0);
        chassis.m_collisionPrimitives.front().size = CVector(2, 0.4f, 3);
        // A towing chassis: the truck's wheel points and the hitch at its back.
        AnimatedModel& tow = AddModel("tow_chassis");
        const std::vector<std::string> bones{"root",      "LP_WHL01L", "LP_WHL01R", "LP_WHL02L", "LP_WHL02R",
                                             "LP_SSP01L", "LP_SSP01R", "LP_SSP02L", "LP_SSP02R", "LP_TRAIL01"};
        BuildGroupModel(tow, {1}, bones);
        for (size_t i = 1; i + 1 < bones.size(); ++i)
            tow.m_bones[i].position = LoadPointPosition(bones[i]);
        tow.m_bones.back().position = CVector(0, 0.1f, -2.0f);
        tow.m_collisionPrimitives.front().position = CVector(0, 0.2f, 0);
        tow.m_collisionPrimitives.front().size = CVector(2, 0.4f, 3);
    }
    // Made, through both post-load steps, at its place.
    Vehicle* Assembled(const char* prototype, const CVector& at = CVector(64, 2, 64))
    {
        Vehicle* vehicle = MakeVehicle(prototype, at);
        level->world.container->ProcessQueues();
        if (vehicle)
            vehicle->SetPositionImpl(at);
        return vehicle;
    }
    // The player drives the vehicle.
    VehicleTestDriver* MakePlayers(Vehicle* vehicle)
    {
        VehicleTestDriver* driver = new VehicleTestDriver(
            level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing"))));
        level->world.container->AddObject(driver);
        driver->vehicle = vehicle;
        g_Player = driver;
        if (vehicle)
            vehicle->SetIsPlayerVehicle(true);
        return driver;
    }
    template <class T>
    T* Make(const char* prototype)
    {
        const int id = theObjects->CreateNewObject(level->prototypes.GetPrototypeId(CStr(prototype)), CStr(), -1, -1);
        return dynamic_cast<T*>(theObjects->GetEntityByObjId(id));
    }
    // A live role of the game's own kind ("coward"), its class and
    // prototype entered on first use.
    Obj* NewRole()
    {
        if (!g_Kernel->FindClass(CStr("VehicleRoleCoward")))
            g_Kernel->RegisterClass(VehicleRoleCoward::GetStaticClass());
        if (level->prototypes.GetPrototypeId(CStr("coward")) == -1)
            LoadPrototypeText(level->prototypes, "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<Prototypes>\n"
                                                 "<Prototype Class=\"VehicleRoleCoward\" Name=\"coward\" />\n"
                                                 "</Prototypes>\n");
        return Make<Obj>("coward");
    }
    // A hit of the amount on the part.
    static DamageInfo Hit(float amount, const char* part = "CHASSIS", int type = DAMAGE_PIERCING)
    {
        DamageInfo info;
        info.m_damage = amount;
        info.m_partName = part;
        info.m_damageType = type;
        return info;
    }
    static const Modifier* FindModifier(const Obj* object, const char* name)
    {
        for (const Modifier& m : object->GetModifiers())
            if (m.m_PropertyName == name)
                return &m;
        return nullptr;
    }
    int IntStatisticValue(const char* name)
    {
        const IntStatistic* s = dynamic_cast<const IntStatistic*>(statistics.FindStatistic(CStr(name)));
        return s ? s->m_value : -1;
    }
    // Objects of the prototype that are alive.
    int CountLive(const char* prototype)
    {
        const int id = level->prototypes.GetPrototypeId(CStr(prototype));
        int n = 0;
        const ObjSlotTable& all = theObjects->GetAllObjects();
        for (int slot = all.GetHead(); slot >= 0; slot = all.GetRecord(slot).m_next)
            if (Obj* o = all.GetRecord(slot).m_object)
                n += o->GetPrototypeId() == id && !o->IsRemoved() ? 1 : 0;
        return n;
    }
    Obj* FindLive(const char* prototype)
    {
        const int id = level->prototypes.GetPrototypeId(CStr(prototype));
        const ObjSlotTable& all = theObjects->GetAllObjects();
        for (int slot = all.GetHead(); slot >= 0; slot = all.GetRecord(slot).m_next)
            if (Obj* o = all.GetRecord(slot).m_object)
                if (o->GetPrototypeId() == id && !o->IsRemoved())
                    return o;
        return nullptr;
    }

    DeathHost deathHost;
    StatisticManager statistics;
    Relationship relations;

private:
    GlobalProperties m_savedProperties;
    Relationship* m_previousRelationship = nullptr;
};

}  // namespace test
