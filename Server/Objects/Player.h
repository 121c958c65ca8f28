#pragma once
// Player: the game object of the human player. It holds the money, the
// vehicle he drives (its child, reached only by id), the quest items (held
// by prototype name only), the radio manager, and turns danger events into
// the alarm level the interface shows. The interface hears of all of this
// only through the engine messages posted here.
//
// Money is summed in 64 bits and saturated at the int range, so large sums
// never wrap into a negative amount. Made only through its prototype (the
// class record's create function and Clone refuse with an assertion).
//
// Sections: Player.cpp (class, money, quest items, events, alarm),
// Player_vehicle.cpp (children and the vehicle), Player_xml.cpp (object
// and runtime XML, properties), Player_script.cpp (script methods).

#include "Server/InfoCone.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/components/MinBoundedInt.h"
#include "Server/components/RangeEx.h"
#include "scene/SceneGraph.h"

#include <memory>
#include <vector>

class RadioManager;

// The engine messages of the player.
enum
{
    APPMSG_PLAYER_VEHICLE_CHANGED = 66544,  // sent at once: () the vehicle was attached or detached
    APPMSG_PLAYER_ALARM = 66555,            // (level 0, 1 or 2)
    APPMSG_PLAYER_MONEY = 66559,            // (money now, money before)
    APPMSG_PLAYER_QUEST_ITEMS = 66562,      // () an item was added or removed
};

// Makes the scenery between the camera and the player's vehicle
// transparent: the scene graph asks it of every fadeable node nearer the
// camera than the vehicle. Owned by the scene graph.
class OccluderFadeHandler : public NearFilter
{
public:
    // The distance from the camera to the vehicle plus half its length; 0
    // without a player vehicle.
    float GetFadeRadius();
    // False (the node is drawn in its class list) unless the camera mode is
    // 2, there is a player vehicle and the node covers it on screen; then
    // the node's opacity for this frame is written and the answer is true.
    bool ComputeFade(SgNode* node, float ratio);
    float Radius() override { return GetFadeRadius(); }
    bool Accept(SgNode* node, float normalisedDistance) override { return ComputeFade(node, normalisedDistance); }
};

class PlayerPrototypeInfo : public PrototypeInfo
{
public:
    // Installs a fade handler into the current world's scene graph (none
    // without a world); the last prototype built wins.
    PlayerPrototypeInfo();
    // The base keys first (false when they fail), then "ModelFile",
    // "SkinNum" and "CfgNum" (negative numbers ignored).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    CStr m_modelFile;
    int m_skinNum = 0;
    int m_cfgNum = 0;
};

// Quest items exist only as prototypes, held by name: their info makes no
// object (assertion "0").
class QuestItemPrototypeInfo : public PrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    CStr m_modelFile;
};

class Player : public Obj, public IPlayer
{
    DECLARE_RTCLASS(Player)
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    static const ScriptMethodBinding s_scriptMethods[];

    explicit Player(const PlayerPrototypeInfo* info);
    ~Player() override;

    Object* Clone() override;
    PlayerPrototypeInfo* GetPrototypeInfo() const override;
    int ProcessEvent(const GameEventRecord& event) override;
    void Update(float frameTime, int updateMode) override;
    void SetPassed() override;
    void Remove() override;
    void SyncNode() override {}
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;
    void PostLoadStep1() override;
    int GetSchwarzFor(const Obj* coefficientSource) override;
    int GetSchwarz() override { return GetSchwarzFor(nullptr); }

    // "Money" (11), "ModelName" (44), "skin" (45), "cfg" (46), all saved
    // when they differ from the default.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // ---- money
    int GetMoney() const { return m_money.Value.value; }
    // A deposit counts in "GDP" and in "GDP" + the level's name; a
    // withdrawal takes at most what there is. The listener posts 66559.
    void AddMoney(int amount);

    // ---- quest items
    // 1 when the name is a quest item's prototype (appended, 66562), else
    // 0 with the reason logged.
    int AddQuestItem(const CStr& name);
    // 1 when an entry of the name was there (the first is erased, 66562).
    int RemoveQuestItem(const CStr& name);
    bool IsQuestItemPresent(const CStr& name) const;
    const NameList& GetQuestItems() const { return m_questItems; }

    // ---- the vehicle
    // Null without one, or when it is dead, removed or in a repository.
    Obj* GetVehicle() const override;
    int GetVehicleId() const { return m_vehicleId; }
    // Detaches the current vehicle (removing it with removeOld) and drives
    // the live object of the id instead, which takes over the old one's
    // position, rotation, belong and god mode. The current id changes
    // nothing.
    void SetVehicle(int vehicleId, bool removeOld);
    // A new object "Player1" of the prototype, driven through SetVehicle;
    // -1 only detaches.
    void SetVehicleByPrototype(int prototypeId, bool removeOld);
    float GetHealth() const;
    float GetMaxHealth() const;
    float GetFuel() const;
    float GetMaxFuel() const;
    // Logs a warning and answers null without a vehicle.
    GeomRepository* GetRepository() const;
    bool AddItemsToRepository(const CStr& name, int amount);
    bool RemoveItemsFromRepository(const CStr& name, int amount);
    bool HasAmountOfItemsInRepository(const CStr& name, int amount) const;
    bool CanPlaceItemsToRepository(const CStr& name, int amount) const;

    int GetRadioManagerId() const;
    RadioManager* GetRadioManager() const { return m_radioManager; }
    int GetInfoObjectId() const { return m_infoObjectId; }
    bool IsHuntQuestTaken() const { return m_huntQuestIsTaken; }
    int GetNumVehicleWithoutName() const { return m_numVehicleWithoutName; }
    const CStr& GetSaveFolder() const { return m_saveFolder; }

private:
    void MoneyChanged(int old);
    void UpdateAlarm(float dt);
    void UpdateInfoObject(float dt);
    IVehicle* VehicleKind() const;
    void AttachVehicle(Obj* vehicle);
    void AttachRadioManager(RadioManager* radioManager);
    // GE_SUBSCRIBE of the radio manager to the vehicle's death and broken
    // parts.
    void SubscribeRadioToVehicle(int vehicleId);
    void CreateRadioManager();

    MinBoundedInt m_money;
    int m_vehicleId = -1;
    RadioManager* m_radioManager = nullptr;  // a child; the container owns it
    NameList m_questItems;
    int m_infoObjectId = -1;
    // Finds the object under the cursor; owned.
    std::unique_ptr<InfoCone> m_infoCone;
    float m_infoTimer = 0.0f;
    // The highest level raised since the last update; 4, which no update
    // posts, until the first one.
    int m_alarmLevel = 4;
    int m_lastAlarmLevel = 4;  // the level of the previous update; 4 before the first
    RangeEx m_alarmTimer;      // seconds in the hold after an attack, up to 7
    CStr m_saveFolder;
    CStr m_modelName;
    int m_skin = 0;
    int m_cfg = 0;
    bool m_huntQuestIsTaken = false;
    int m_numVehicleWithoutName = 0;
};
