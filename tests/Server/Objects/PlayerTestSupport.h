#pragma once
// The player's level: the logic level with resource types (QUEST_ITEM and
// ARMOR), relations between the belongs 1 .. 5 (all enemies until a test
// sets them), the kernel's "g_Player", a host that records every parameter
// of the engine messages, and a test vehicle.
//
// Prototypes: "player", "radioManager", the quest items "key" and "map",
// "helmet" (a quest-item prototype of resource type ARMOR) and "car" (a
// TestCar).
#include "Base/VehicleKindStub.h"
#include "LogicLevelTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Player.h"
#include "Server/Objects/RadioManager.h"
#include "Server/Relationship.h"
#include "Server/ResourceManager.h"
#include "core/XmlTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

// A vehicle for the player: a thing whose class counts as a Vehicle.
class TestCar : public TestThing, public VehicleKindStub
{
public:
    static rtClass* VehicleRecord()
    {
        static rtClass record = {"Vehicle", sizeof(TestThing), nullptr, &TestThing::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestCar", sizeof(TestCar), nullptr, &VehicleRecord, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestCar(const PrototypeInfo* info) : TestThing(info) {}
    void SetGamePositionOnGround(const CVector&, bool) override {}
};

class CarInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestCar(this); }
};

inline PrototypeInfo* PlayerLevelInfo(const CStr& className)
{
    if (className == "TestCar")
        return new CarInfo;
    return LogicLevelInfo(className);
}

class PlayerLevel : public LogicLevel
{
public:
    PlayerLevel()
    {
        const std::filesystem::path types =
            std::filesystem::temp_directory_path() / ("pv_player_types_" + std::to_string(::getpid()) + ".xml");
        {
            std::ofstream out(types, std::ios::binary);
            out << "<ResourceTypes><Type Name=\"QUEST_ITEM\"><Type Name=\"DOCUMENT\"/></Type>"
                   "<Type Name=\"ARMOR\"/></ResourceTypes>";
        }
        resources.LoadResourceTypes(types.c_str());
        std::filesystem::remove(types);
        g_ResourceManager = &resources;
        ref_ptr<XmlDocument> doc = Parse("<relationship MinPlayerID=\"1\" MaxPlayerID=\"5\"/>");
        ref_ptr<XmlNode> root = Cursor(doc.get());
        doc->FirstChild(root.get(), "relationship");
        relations.LoadFromXml(doc.get(), root.get());
        g_Relationship = &relations;
        if (!g_Kernel->FindClass(CStr("Player")))
            g_Kernel->RegisterClass(Player::GetStaticClass());
        Player::RegisterPropertyNames();
        m_previous = PrototypeManager::SetInfoFactory(PlayerLevelInfo);
        AddPrototypes("<Prototype Class=\"Player\" Name=\"player\" ModelFile=\"hero\" SkinNum=\"2\" CfgNum=\"-1\" />\n"
                      "<Prototype Class=\"RadioManager\" Name=\"radioManager\" />\n"
                      "<Prototype Class=\"QuestItem\" Name=\"key\" ResourceType=\"QUEST_ITEM\" />\n"
                      "<Prototype Class=\"QuestItem\" Name=\"map\" ResourceType=\"DOCUMENT\" />\n"
                      "<Prototype Class=\"QuestItem\" Name=\"helmet\" ResourceType=\"ARMOR\" />\n"
                      "<Prototype Class=\"TestCar\" Name=\"car\" />\n");
    }
    ~PlayerLevel()
    {
        SetGlobalPlayer(nullptr);
        PrototypeManager::SetInfoFactory(m_previous);
        g_Relationship = nullptr;
        g_ResourceManager = nullptr;
    }
    Player* MakePlayer(const char* name = "Player1")
    {
        Player* player = dynamic_cast<Player*>(theObjects->GetEntityByObjId(Create("player", name)));
        SetGlobalPlayer(player);
        return player;
    }
    TestCar* Car(int id) const { return dynamic_cast<TestCar*>(theObjects->GetEntityByObjId(id)); }
    void Relate(int a, int b, int level) { relations.SetTolerance(a, b, float(level)); }

    ResourceManager resources;
    Relationship relations;
    FullMessageHost messages;

private:
    PrototypeManager::InfoFactory m_previous = nullptr;
};

}  // namespace test
