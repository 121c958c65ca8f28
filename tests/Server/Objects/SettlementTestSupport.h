#pragma once
// The settlements' fixture: the vehicles' level (physics, container,
// models, scene graph) with the generators' prototypes of
// tests/data/generators and the settlements' of
// tests/data/settlements/settlements.xml, the game classes and their
// property names, relationships over the belongs 1000..1009 (the player
// 1001 and the enemy 1002 hate each other, 1003 is neutral), a player
// driving a vehicle double, and a host that records the debug lines and
// crosses.
//
// Prototypes: "truck" (a real vehicle), "genericLocation", "settlementTeam",
// the lairs "lair", "lairOfSeven", "lairWithoutVehicles", "lairOfNothing",
// "infectionLair", the double "car", the infection teams "infectionTeam"
// (records 2, 1, 1 of "car"), "pairTeam", "generatedTeam" (generator
// "lonely") and the zones "zone", "narrowZone", "wideZone".
#include "GeneratorTestSupport.h"
#include "VehicleTestSupport.h"
#include "Base/VehicleKindStub.h"
#include "support/TestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/InfectionLair.h"
#include "Server/Objects/InfectionTeam.h"
#include "Server/Objects/InfectionZone.h"
#include "Server/Objects/Lair.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/VehicleGeneratorInfoCache.h"
#include "Server/Objects/Ware.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/Server.h"
#include "core/AIParam.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace test {

// A vehicle by its class record, answering from plain fields; its worth
// is set by the test.
class ZoneTestVehicle : public Obj, public VehicleKindStub
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"ZoneTestVehicle", sizeof(ZoneTestVehicle), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit ZoneTestVehicle(const PrototypeInfo* info) : Obj(info) {}

    void SetGamePositionOnGround(const CVector& at, bool) override { position = at; }
    int GetSchwarz() override { return worth; }

    int worth = 0;

private:
    static rtClass* Base() { return Vehicle::GetStaticClass(); }
};

class ZoneTestVehicleInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new ZoneTestVehicle(this); }
};

inline PrototypeInfo* CreateSettlementInfo(const CStr& className)
{
    if (className == "ZoneTestVehicle")
        return new ZoneTestVehicleInfo;
    return CreateVehicleInfo(className);
}

inline std::string SettlementData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/settlements/" + name;
}

// The server's host of the vehicles' level, noting the debug drawing.
class DrawRecordingHost : public VehicleMessageHost
{
public:
    struct Line
    {
        CVector from, to;
        uint32_t colour;
    };
    struct Cross
    {
        CVector point;
        float halfSize;
        uint32_t colour;
    };
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override { lines.push_back({from, to, colour}); }
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override
    {
        crosses.push_back({point, halfSize, colour});
    }
    std::vector<Line> lines;
    std::vector<Cross> crosses;
};

class SettlementLevelTest : public VehicleLevelTest
{
protected:
    static constexpr int kPlayerBelong = 1001;
    static constexpr int kEnemyBelong = 1002;
    static constexpr int kNeutralBelong = 1003;

    SettlementLevelTest()
    {
        RegisterServerClasses();
        if (!g_Kernel->FindClass(CStr("ZoneTestVehicle")))
            g_Kernel->RegisterClass(ZoneTestVehicle::GetStaticClass());
        if (!g_Kernel->FindClass(CStr("Ware")))
            g_Kernel->RegisterClass(Ware::GetStaticClass());
        Obj::RegisterPropertyNames();
        PhysicObj::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        VehiclePart::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        Team::RegisterPropertyNames();
        Lair::RegisterPropertyNames();
        InfectionZone::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateSettlementInfo);
        ownTypes.LoadResourceTypes(GeneratorData("resourcetypes.xml").c_str());
        ownTypes.LoadVehiclePartTypes(VehicleData("vehicleparttypes.xml").c_str());
        g_ResourceManager = &ownTypes;
        LoadVehicleFile("vehicles.xml");
        {
            AssertRecorder asserts;
            LoadBothPasses(GeneratorData("vehicles.xml"));
            LoadBothPasses(SettlementData("settlements.xml"));
        }
        VehicleGeneratorInfoCache::CreateInstance();
        BuildRelations();
        drawing.TakeOver(host);
        player = new VehicleTestDriver(level->prototypes.GetPrototypeInfo(Id("thing")));
        level->world.container->AddObject(player);
        playerVehicle = NewCar(CVector(0, 0, 0), kPlayerBelong);
        player->vehicle = playerVehicle;
        SetGlobalPlayer(player);
        AIFrameTime::Set(0.1f, 0);
    }
    ~SettlementLevelTest() override
    {
        SetGlobalPlayer(nullptr);
        VehicleGeneratorInfoCache::DestroyInstance();
        level->world.container->RemoveAllObjects(true);
        delete g_Relationship;
        g_Relationship = nullptr;
        PrototypeManager::SetInfoFactory(CreateVehicleInfo);
        SetServerHost(&messages);
    }

    void LoadBothPasses(const std::string& path)
    {
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // Prototype elements of the test's own, both passes.
    void AddPrototypes(const std::string& elements)
    {
        const std::string path = dir.file("extra_prototypes.xml");
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n" +
                            elements + "</Prototypes>\n");
        LoadBothPasses(path);
    }
    // The first "Object" element of the text, read as a scene's object.
    Obj* LoadObjectText(const std::string& text)
    {
        const std::string path = dir.file("object.xml");
        WriteFile(path, text);
        ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
        ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
        if (!root || !doc->FirstChild(root.get(), "Object"))
            return nullptr;
        return Find(DynamicScene::LoadObjectFromXml(doc.get(), root.get(), ObjectClassFilter()));
    }
    int Id(const char* prototype) { return level->prototypes.GetPrototypeId(CStr(prototype)); }
    Obj* Find(int id) const { return level->world.container->GetEntityByObjId(id); }
    template <class T>
    T* Make(const char* prototype, const char* name = "", int belong = -1)
    {
        return dynamic_cast<T*>(Find(level->world.container->CreateNewObject(Id(prototype), CStr(name), -1, belong)));
    }
    ZoneTestVehicle* NewCar(const CVector& at, int belong, int worth = 0)
    {
        ZoneTestVehicle* car = Make<ZoneTestVehicle>("car", "", belong);
        if (car)
        {
            car->position = at;
            car->worth = worth;
        }
        return car;
    }
    // The deferred removals.
    void Settle() { level->world.container->ProcessQueues(); }
    // Frames of dt through the object's own update (and the AI's frame
    // time, which the time-outs count).
    void Run(Obj* object, float seconds, float dt = 0.1f)
    {
        AIFrameTime::Set(dt, 0);
        for (int frames = int(seconds / dt + 0.5f); frames > 0; --frames)
            object->Update(dt, 0);
    }

    ResourceManager ownTypes;
    DrawRecordingHost drawing;
    VehicleTestDriver* player = nullptr;
    ZoneTestVehicle* playerVehicle = nullptr;

private:
    void BuildRelations()
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "relationship"));
        doc->AppendChild(root.get());
        root->SetAttribute("MinPlayerID", "1000");
        root->SetAttribute("MaxPlayerID", "1009");
        root->SetAttribute("DefaultTolerance", "neutral");
        // Heap-made: a scene load replaces the global relationships.
        Relationship* relations = new Relationship;
        relations->LoadFromXml(doc.get(), root.get());
        relations->SetTolerance(kPlayerBelong, kEnemyBelong, 1.0f);
        relations->SetTolerance(kEnemyBelong, kPlayerBelong, 1.0f);
        g_Relationship = relations;
    }
};

}  // namespace test
