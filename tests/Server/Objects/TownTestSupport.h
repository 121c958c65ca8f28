#pragma once
// The towns' fixture: the settlements' level with the prototypes of
// tests/data/towns/towns.xml, a gate model whose closing animation (14)
// lasts 2 s and whose open pose (15) 1.5 s, a host that also records the
// camera, control-mode, fade and cinematic calls, dynamic quests under the
// "dynamicQuest..." prototypes (the test quests of testquests.xml unless
// the fixture is given realquests.xml, the game's own kinds) and a
// destroy-name pool.
//
// Prototypes: "town" (walled, gate "gate", model "four", three defenders),
// "openTown" (no gate), "crowdedTown" (MaxDefenders 6), "sparseTown"
// (negative counts), the workshops "shop" (type 2), "garage" (type 3),
// "lowerShop" (type name in the wrong case), the building "bar", the wares
// "grain" (FOOD, 10, durability 100) and "penny" (METAL, 1), the gun
// generator "townGuns" and the team "caravanTeam".
#include "SettlementTestSupport.h"
#include "PhysicBodies/PartModelSupport.h"

#include "Server/DynamicQuestManager.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Building.h"
#include "Server/Objects/Guns/BulletLauncher.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Town.h"
#include "Server/Objects/Workshop.h"
#include "core/CameraPathPoint.h"
#include "core/CameraProperties.h"
#include "core/Client.h"
#include "core/ClientItemsHost.h"
#include "core/Random.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace test {

// A dynamic quest as the towns see one: its status and hirer, set by the
// manager and the test.
class TownTestQuest : public Obj, public DynamicQuestObject, public IDynamicQuest
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TownTestQuest", sizeof(TownTestQuest), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TownTestQuest(const PrototypeInfo* info) : Obj(info) {}

    int GetId() const override { return Obj::GetId(); }
    CStr GetName() const override { return Obj::GetName(); }
    int GetBelong() const override { return Obj::GetBelong(); }
    CStr Describe() const override { return Obj::Describe(); }
    void SetTargetId(int id) override { targetId = id; }
    void SetHirerId(int id) override { hirerId = id; }
    void SetTargetName(const CStr& name) override { targetName = name; }
    void SetHirerName(const CStr& name) override { hirerName = name; }
    void SetReward(int value) override { reward = value; }
    CStr GetTargetName() const override { return targetName; }
    CStr GetHirerName() const override { return hirerName; }
    int GetReward() const override { return reward; }
    int ComputeReward() override { return 100; }
    void SetUp() override {}
    void OnLeaveMap() override {}
    int GetStatus() const override { return status; }
    int GetHirerId() const override { return hirerId; }

    int targetId = -1, hirerId = -1, reward = 0, status = 0;
    CStr targetName, hirerName;

private:
    static rtClass* Base() { return Obj::GetStaticClass(); }
};

// The hunt is told by its class name.
class TownTestHuntQuest : public TownTestQuest
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"DynamicQuestHunt", sizeof(TownTestHuntQuest), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TownTestQuest::TownTestQuest;

private:
    static rtClass* Base() { return TownTestQuest::GetStaticClass(); }
};

template <class T>
class TownQuestInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new T(this); }
};

inline PrototypeInfo* CreateTownInfo(const CStr& className)
{
    if (className == "TownTestQuest")
        return new TownQuestInfo<TownTestQuest>;
    if (className == "TownTestHuntQuest")
        return new TownQuestInfo<TownTestHuntQuest>;
    return CreateSettlementInfo(className);
}

// Names drawn as the game's pool draws them: one number picks the index
// (number x count >> 15), and the name leaves the pool.
class TestDestroyNames : public IDestroyQuestNames
{
public:
    void LoadTargetNames(XmlDocument*, XmlNode*) override {}
    void SaveTargetNames(XmlDocument*, XmlNode*) override {}
    bool HasTargetNames() const override { return !names.empty(); }
    CStr TakeTargetName() override
    {
        if (names.empty())
            return CStr("made_up");
        const size_t index = (size_t(EngineRand()) * names.size()) >> 15;
        CStr name(names[index].c_str());
        names.erase(names.begin() + std::ptrdiff_t(index));
        return name;
    }
    std::deque<std::string> names;
};

// The gate model's two durations; everything else from the level's host.
class GateItemsHost : public ClientItemsHost
{
public:
    int GetItemId(const CStr& name) override { return previous ? previous->GetItemId(name) : -1; }
    CStr GetItemName(int id) override { return previous ? previous->GetItemName(id) : CStr(); }
    float GetGroundHeight(float x, float z) override { return previous ? previous->GetGroundHeight(x, z) : 0.0f; }
    float GetUnitProperty3008(int id, int sequence) override
    {
        if (id == gateItem && id != -1)
            return sequence == Town::GATE_ANIM_CLOSING ? 2.0f : sequence == Town::GATE_ANIM_OPEN ? 1.5f : 0.0f;
        return previous ? previous->GetUnitProperty3008(id, sequence) : 0.0f;
    }
    float GetUnitProperty3009(int id, int sequence) override
    {
        return previous ? previous->GetUnitProperty3009(id, sequence) : -1.0f;
    }
    ClientItemsHost* previous = nullptr;
    int gateItem = -1;
};

// The settlements' host that also records what the town asks of the
// application's camera and cinematic, as one line per call.
class TownHost : public DrawRecordingHost
{
public:
    CStr GetLevelName() override { return CStr("r1m1"); }
    int GetCameraMode() override { return cameraMode; }
    void SetCameraMode(int mode) override
    {
        cameraMode = mode;
        calls.push_back("camera " + std::to_string(mode));
    }
    CameraProperties* GetCameraRecord() override { return &camera; }
    int SetControlMode(const int32_t (&values)[5]) override
    {
        std::string line = "control";
        for (int32_t value : values)
            line += " " + std::to_string(value);
        calls.push_back(line);
        return 1;
    }
    int RequestFade(float seconds) override
    {
        calls.push_back("fade " + std::to_string(int(seconds * 1000)));
        return 1;
    }
    float GetCinematicFadePeriod() override { return 0.75f; }
    void CinematicLoadDefaults() override { calls.push_back("defaults"); }
    void CinematicSetMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    void CinematicSetPathData(const CameraPathPoint* points, size_t count) override
    {
        std::string line = "path " + std::to_string(count);
        for (size_t i = 0; i < count; ++i)
            line += " (" + std::to_string(int(points[i].coord.x)) + " " + std::to_string(int(points[i].coord.y)) + " " +
                    std::to_string(int(points[i].coord.z)) + ")";
        calls.push_back(line);
    }
    void CinematicSetLookTo(bool on) override { calls.push_back(std::string("look ") + (on ? "1" : "0")); }
    void CinematicSetAimToID(int id) override { calls.push_back("aim " + std::to_string(id)); }
    void CinematicSetWaitWhenStop(bool on) override { calls.push_back(std::string("wait ") + (on ? "1" : "0")); }
    void CinematicPlay(float seconds) override { calls.push_back("play " + std::to_string(int(seconds))); }
    bool CinematicTryStart() override
    {
        calls.push_back("start");
        return true;
    }
    int Count(int type) const
    {
        int n = 0;
        for (const Message& message : messages)
            n += message.type == type ? 1 : 0;
        return n;
    }
    // "type:p1:others" of every message of those types, in order.
    std::vector<std::string> Messages(std::initializer_list<int> types) const
    {
        std::vector<std::string> out;
        for (const Message& message : messages)
            for (int type : types)
                if (message.type == type)
                    out.push_back(std::to_string(type) + ":" + std::to_string(message.p1) + ":" +
                                  std::to_string(message.others));
        return out;
    }

    int cameraMode = 5;
    CameraProperties camera;
    std::vector<std::string> calls;
};

inline std::string TownData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/towns/" + name;
}

class TownLevelTest : public SettlementLevelTest
{
protected:
    explicit TownLevelTest(const char* questPrototypes = "testquests.xml")
    {
        for (rtClass* record : {Town::GetStaticClass(), Building::GetStaticClass(), Workshop::GetStaticClass(),
                                Gun::GetStaticClass(), BulletLauncher::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        Town::RegisterPropertyNames();
        BuildGroupModel(AddModel("gate"), {1});
        BuildGroupModel(AddModel("twoGun"), {1});
        Client* client = g_Kernel->GetClient();
        gateItems.previous = client->m_itemsHost;
        gateItems.gateItem = gateItems.previous ? gateItems.previous->GetItemId(CStr("gate")) : -1;
        client->SetItemsHost(&gateItems);
        PrototypeManager::SetInfoFactory(CreateTownInfo);
        {
            AssertRecorder asserts;
            LoadBothPasses(TownData("towns.xml"));
            LoadBothPasses(TownData(questPrototypes));
        }
        town.TakeOver(host);
        m_previousNames = DynamicScene::GetDestroyQuestNames();
        DynamicScene::SetDestroyQuestNames(&pool);
    }
    ~TownLevelTest() override
    {
        DynamicScene::SetDestroyQuestNames(m_previousNames);
        level->world.container->RemoveAllObjects(true);
        g_Kernel->GetClient()->SetItemsHost(gateItems.previous);
        drawing.TakeOver(host);
    }

    Town* NewTown(const char* prototype = "town", const char* name = "Alpha", const CVector& at = CVector(0, 0, 100),
                  int belong = kPlayerBelong)
    {
        Town* made = Make<Town>(prototype, name, belong);
        if (made)
        {
            made->SetPosition(at);
            made->RunPostLoadStep1();
            made->RunPostLoadStep2();
        }
        return made;
    }
    template <class T = Building>
    T* NewBuilding(Town* owner, const char* prototype)
    {
        T* building = Make<T>(prototype);
        if (building && owner)
            owner->AddChild(building);
        return building;
    }
    Vehicle* NewTruck(const CVector& at, int belong, const char* name = "")
    {
        Vehicle* truck = Make<Vehicle>("truck", name, belong);
        if (truck)
            truck->SetPosition(at);
        return truck;
    }
    // An event as the process manager hands it over.
    static GameEventRecord Event(int id, int sender, int param1 = -1, int param2 = -1)
    {
        GameEventRecord event;
        event.m_eventId = id;
        event.m_senderId = sender;
        if (param1 != -1)
            event.m_param1.SetId(param1);
        if (param2 != -1)
            event.m_param2.SetId(param2);
        return event;
    }

    GateItemsHost gateItems;
    TownHost town;
    TestDestroyNames pool;

private:
    IDestroyQuestNames* m_previousNames = nullptr;
};

}  // namespace test
