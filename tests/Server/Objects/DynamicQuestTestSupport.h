#pragma once
// The dynamic quests' level: the logic level with the player, relations
// between the belongs 1 .. 5, a host that records every parameter of the
// engine messages, the quest classes, npcs and bars, the prototypes of
// tests/data/dynamicquests/prototypes.xml (or of a given text),
// and test doubles of a town (hirer and target), a place (a location) and
// a car whose worth and position the test sets. The player 1 drives a car;
// belongs 2 and 3 are his enemies, 4 his friend (relations set per test
// with Relate).
//
// Prototypes: "dynamicQuestDestroy" .. "dynamicQuestHunt", "NPC", "bar",
// "emptyBar" (without barman), "town", "place", "questCar", "caravanTeam"
// and those of the player's level.
#include "Base/VehicleKindStub.h"
#include "LogicLevelTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Player.h"
#include "Server/Relationship.h"
#include "core/Xml.h"

#include "Server/DynamicQuestManager.h"
#include "Server/Objects/Bar.h"
#include "Server/Objects/DynamicQuest.h"
#include "Server/Objects/DynamicQuestConvoy.h"
#include "Server/Objects/DynamicQuestDestroy.h"
#include "Server/Objects/DynamicQuestHunt.h"
#include "Server/Objects/DynamicQuestPeace.h"
#include "Server/Objects/DynamicQuestReach.h"
#include "Server/Objects/Npc.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "Server/ProcessManager.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test {

inline AIParam QuestText(const char* text)
{
    AIParam value;
    value.SetString(CStr(text));
    return value;
}

inline AIParam QuestId(int id)
{
    AIParam value;
    value.SetId(id);
    return value;
}

// A car of a set worth at a set position, of the vehicles' class.
class QuestCar : public TestThing, public VehicleKindStub
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"QuestCar", sizeof(QuestCar), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit QuestCar(const PrototypeInfo* info) : TestThing(info) {}
    void SetGamePositionOnGround(const CVector& at, bool) override { position = at; }
    int GetSchwarzFor(const Obj*) override { return worth; }
    int GetSchwarz() override { return worth; }

    int worth = 0;

private:
    // A vehicle by its class record, as the teams take their members.
    static rtClass* Base() { return Vehicle::GetStaticClass(); }
};

// A place a caravan can be sent to.
class QuestPlace : public TestThing, public ILocation
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"QuestPlace", sizeof(QuestPlace), nullptr, &TestThing::GetStaticClass, -1, nullptr,
                                 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit QuestPlace(const PrototypeInfo* info) : TestThing(info) {}
    CVector GetPosition() const override { return CVector(0, 0, 0); }
    ILocation* GetExitLocation() const override { return nullptr; }
};

// A town as the quests and npcs ask it: it counts its open quests from
// the container, lists its quests (without the hunts while the player has
// taken one), and spawns caravans of prototype "caravanTeam".
class QuestTown : public TestThing, public ITown
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"QuestTown", sizeof(QuestTown), nullptr, &TestThing::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit QuestTown(const PrototypeInfo* info) : TestThing(info) {}
    bool CanHaveChild(const rtClass*) const override { return true; }

    int GetNumCollisionLayersBelowVehicle() const override { return 0; }
    void UpdateQuestsGenerated() override
    {
        ++recounts;
        questsGenerated = false;
        for (int id : Hired())
        {
            const int status = Quest(id)->GetStatus();
            questsGenerated |= status == DQ_NOT_TAKEN || status == DQ_PROCESSING;
        }
    }
    std::vector<int> GetDynamicQuestIds() const override
    {
        const Player* player = dynamic_cast<const Player*>(g_Player);
        std::vector<int> ids;
        for (int id : Hired())
            if (!(player && player->IsHuntQuestTaken() && dynamic_cast<DynamicQuestHunt*>(Quest(id))))
                ids.push_back(id);
        return ids;
    }
    bool IsRuined() const override { return ruined; }
    Obj* GetLocationOfKind(int kind) const override
    {
        return kind == 4 && theObjects ? theObjects->GetEntityByObjId(caravanLocationId) : nullptr;
    }
    Obj* SpawnCaravanToLocation(Obj* location) override
    {
        spawnedTo.push_back(location ? location->GetId() : -1);
        if (!canSpawn || !location)
            return nullptr;
        const int id = theObjects->CreateNewObject(G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("caravanTeam")),
                                                   GetName() + "_Caravan" + CStr(int(spawnedTo.size() - 1)), m_id,
                                                   m_belong);
        return theObjects->GetEntityByObjId(id);
    }

    int recounts = 0;
    bool questsGenerated = false;
    bool ruined = false;
    bool canSpawn = true;
    int caravanLocationId = -1;
    std::vector<int> spawnedTo;

private:
    static DynamicQuest* Quest(int id) { return dynamic_cast<DynamicQuest*>(theObjects->GetEntityByObjId(id)); }
    std::vector<int> Hired() const
    {
        std::vector<int> ids;
        for (int id : theObjects->GetAllObjectIds())
            if (DynamicQuest* quest = Quest(id))
                if (quest->GetHirerId() == m_id && !quest->IsRemoved())
                    ids.push_back(id);
        return ids;
    }
};

// Notes each delivered event and hands it on to the container.
class NotingReceivers : public GameEventReceivers
{
public:
    bool DeliverTo(int objectId, const GameEventRecord& event) override
    {
        delivered.push_back(event);
        return theObjects && theObjects->DeliverTo(objectId, event);
    }
    void DeliverToAll(const GameEventRecord& event) override
    {
        delivered.push_back(event);
        if (theObjects)
            theObjects->DeliverToAll(event);
    }
    std::vector<GameEventRecord> delivered;
};

template <class T>
class DoubleInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override { return new T(this); }
};

inline PrototypeInfo* QuestLevelInfo(const CStr& className)
{
    if (className == "QuestCar")
        return new DoubleInfo<QuestCar>;
    if (className == "QuestPlace")
        return new DoubleInfo<QuestPlace>;
    if (className == "QuestTown")
        return new DoubleInfo<QuestTown>;
    return LogicLevelInfo(className);
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

#ifdef PV_TEST_DATA
inline std::string QuestData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/dynamicquests/" + name;
}
#endif

class QuestLevel : public LogicLevel
{
public:
    static constexpr int kPlayerBelong = 1;
    static constexpr int kEnemyBelong = 2;
    static constexpr int kOtherEnemyBelong = 3;
    static constexpr int kFriendBelong = 4;

    // The prototypes of the text; without one, the fixture file's.
    explicit QuestLevel(const char* prototypesText = nullptr)
    {
        for (rtClass* record : {QuestCar::GetStaticClass(), QuestPlace::GetStaticClass(), QuestTown::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "relationship"));
        doc->AppendChild(root.get());
        root->SetAttribute("MinPlayerID", "1");
        root->SetAttribute("MaxPlayerID", "5");
        relations.LoadFromXml(doc.get(), root.get());
        g_Relationship = &relations;
        Player::RegisterPropertyNames();
        DynamicQuest::RegisterPropertyNames();
        Npc::RegisterPropertyNames();
        Team::RegisterPropertyNames();
        m_previous = PrototypeManager::SetInfoFactory(QuestLevelInfo);
#ifdef PV_TEST_DATA
        const std::string text = prototypesText ? std::string(prototypesText) : ReadText(QuestData("prototypes.xml"));
#else
        const std::string text = prototypesText ? prototypesText : "";
#endif
        LoadPrototypeText(prototypes, text.c_str());
        AddPrototypes("<Prototype Class=\"Player\" Name=\"player\" />\n");
        DynamicQuestDestroy::GetTargetNames().clear();
        ResetRelations();
        events.SetReceivers(&noted);
    }
    // Belongs 1 .. 5 neutral but for the player's enemies 2 and 3, the
    // friend 4's enemy 2 and the player's friend 4.
    void ResetRelations()
    {
        for (int a = 1; a <= 5; ++a)
            for (int b = 1; b <= 5; ++b)
                if (a != b)
                    Relate(a, b, 2);
        Relate(kPlayerBelong, kEnemyBelong, 1);
        Relate(kPlayerBelong, kOtherEnemyBelong, 1);
        Relate(kFriendBelong, kEnemyBelong, 1);
        Relate(kPlayerBelong, kFriendBelong, 3);
    }
    ~QuestLevel()
    {
        events.SetReceivers(theObjects);
        SetGlobalPlayer(nullptr);
        Npc::SetCurrentNpc(nullptr);
        DynamicQuestDestroy::GetTargetNames().clear();
        PrototypeManager::SetInfoFactory(m_previous);
        g_Relationship = nullptr;
    }

    void Relate(int a, int b, int level) { relations.SetTolerance(a, b, float(level)); }
    // The player with the money, driving a car of the worth at the origin.
    Player* MakeDriver(int money, int carWorth)
    {
        Player* player = Get<Player>(Create("player", "Player1"));
        SetGlobalPlayer(player);
        player->SetBelong(kPlayerBelong);
        player->AddMoney(money);
        QuestCar* car = MakeCar("", kPlayerBelong, carWorth, CVector(0, 0, 0));
        player->SetVehicle(car->GetId(), false);
        messages.all.clear();
        return player;
    }
    QuestCar* MakeCar(const char* name, int belong, int worth, const CVector& at)
    {
        QuestCar* car = Get<QuestCar>(Create("questCar", name));
        car->SetBelong(belong);
        car->worth = worth;
        car->position = at;
        return car;
    }
    QuestTown* MakeTown(const char* name, int belong)
    {
        QuestTown* town = Get<QuestTown>(Create("town", name));
        town->SetBelong(belong);
        return town;
    }
    template <class T>
    T* Get(int id) const
    {
        return dynamic_cast<T*>(theObjects->GetEntityByObjId(id));
    }
    // A quest of the kind through the manager.
    template <class T>
    T* NewQuest(int kind, const Obj* target, const Obj* hirer)
    {
        DynamicQuestObject* quest =
            DynamicQuestManager(theObjects).CreateDynamicQuest(kind, target->GetId(), hirer->GetId());
        return dynamic_cast<T*>(quest);
    }
    // Delivers the events due now (one frame).
    void Frame() { events.Update(0.0f, 1); }
    Player* ThePlayer() const { return dynamic_cast<Player*>(g_Player); }
    // The quest events delivered to the player with the quest as sender,
    // in delivery order, as their numbers.
    std::vector<int> PlayerEventsFrom(int questId) const
    {
        std::vector<int> out;
        for (const GameEventRecord& event : noted.delivered)
            if (event.m_senderId == questId && g_Player && event.m_receiverId == g_Player->GetId() &&
                event.m_eventId >= GE_DYNAMIC_QUEST_TAKEN && event.m_eventId <= GE_DYNAMIC_QUEST_FAILED)
                out.push_back(event.m_eventId);
        return out;
    }
    // The subscriptions (GE_SUBSCRIBE) the quest made to the object, as
    // the watched events' numbers.
    std::vector<int> Subscriptions(int questId, int objectId, int kind = GE_SUBSCRIBE) const
    {
        std::vector<int> out;
        for (const GameEventRecord& event : noted.delivered)
            if (event.m_eventId == kind && event.m_senderId == questId && event.m_receiverId == objectId)
                out.push_back(event.m_param1.GetId());
        return out;
    }
    std::vector<FullMessageHost::Full> Messages(int type) const { return messages.Of(type); }

    Relationship relations;
    FullMessageHost messages;
    NotingReceivers noted;

private:
    PrototypeManager::InfoFactory m_previous = nullptr;
};

}  // namespace test
