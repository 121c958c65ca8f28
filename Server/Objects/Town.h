#pragma once
// Town: a settlement the player can drive into. Besides what every
// settlement does it keeps a defend team that is topped up when an enemy
// enters its defence area, sends caravans, sets up the stock of its
// workshops once, draws its own price coefficient per resource type and
// offers dynamic quests for which it is the hirer. Its gate opens and
// closes on a timer, and the player's vehicle is driven in and out along
// the entry and exit paths under a camera cinematic (Town_gate.cpp,
// Town_entry.cpp).
//
// Lifetime: buildings, the defend team, caravans and the pending vehicle
// are kept by id and resolved at every use, so a removed one simply stops
// counting. The gate node hangs below the town's own node, which owns it.
//
// Errors: unknown resource names, bad caravan destinations and a null
// caravan location are logged; "MaxDefenders" above 5 raises its assertion
// and is kept.
#include "Server/CinematicPath.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Article.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/Settlement.h"
#include "Server/Objects/Team.h"
#include "Server/components/MinBoundedInt.h"

#include <map>
#include <set>
#include <vector>

class Building;
class DynamicQuestObject;
class SgNode;

// What a town tells the game interface.
enum
{
    APPMSG_TOWN_VIEW = 66540,       // (town id): the town's view is shown
    APPMSG_TOWN_ENTRANCE = 66563,   // (code): 6 let in, 5 gate shut, 4 enemy
    APPMSG_TOWN_RUINED = 66565,     // (town id, 1 ruined / 0 not)
    APPMSG_TOWN_AT_GATE = 66568,    // (town id, 1 at the open gate / 0 gone)
};

class TownPrototypeInfo : public SettlementPrototypeInfo
{
public:
    typedef std::map<int, PriceCoefficient, std::less<int>, KernelAllocator<std::pair<const int, PriceCoefficient>>>
        CoefficientMap;

    // The settlement's keys, the collision kind 6, then the town's keys,
    // the articles and the "ResourceCoeff" children; the gate's two
    // durations from its model.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The generator names to ids; the articles resolve their names.
    void PostLoad() override;
    Obj* CreateObject() override;

    CStr m_musicName;                        // "MusicName"
    CStr m_gateModelFile;                    // "GateModelFile": empty, no gate
    float m_stayOpenTime = 0.0f;             // "StayOpenTime": seconds an opened gate stays open
    int m_maxDefenders = 1;                  // "MaxDefenders": at most 5
    CStr m_gunGeneratorName;                 // "GunGenerator"
    int m_gunGeneratorId = -1;               // resolved at PostLoad
    int m_desiredGunsInWorkshop = 0;         // "DesiredGunsInWorkshop"
    CStr m_gunAffixGeneratorName;            // "GunAffixGenerator"
    int m_gunAffixGeneratorId = -1;          // resolved at PostLoad
    int m_gunAffixesCount = 0;               // "GunAffixesCount"
    CStr m_cabinsAndBasketsAffixGeneratorName;  // "CabinsAndBasketsAffixGenerator"
    int m_cabinsAndBasketsAffixGeneratorId = -1;  // resolved at PostLoad
    int m_cabinsAndBasketsAffixesCount = 0;  // "CabinsAndBasketsAffixesCount"
    int m_numCollisionLayersBelowVehicle = 2;  // "NumCollisionLayersBelowVehicle"
    Articles m_articles;                     // "Article" children
    CoefficientMap m_resourceCoeffs;         // "ResourceCoeff" children by resource id
    float m_gateCloseDuration = 0.0f;        // the gate model's animation 14, seconds
    float m_gateOpenDuration = 0.0f;         // the gate model's animation 15, seconds
};

class Town : public Settlement, public ITown
{
    DECLARE_RTCLASS(Town)
public:
    static const ScriptMethodBinding s_scriptMethods[];
    typedef std::vector<Building*> BuildingList;
    typedef std::map<int, float, std::less<int>, KernelAllocator<std::pair<const int, float>>> CoefficientMap;
    typedef std::vector<int> IdList;

    enum GateState
    {
        GATE_CLOSED = 0,
        GATE_OPENING_TO_CLOSE = 1,
        GATE_OPENING_TO_STAY = 2,
        GATE_OPEN_TO_CLOSE = 3,
        GATE_OPEN = 4,
        GATE_CLOSING = 5,
    };
    enum GateAnimation
    {
        GATE_ANIM_OPENING = 13,
        GATE_ANIM_CLOSING = 14,
        GATE_ANIM_OPEN = 15,
    };
    enum PathKind
    {
        PATH_ENTRY = 0,
        PATH_EXIT = 1,
    };

    explicit Town(const TownPrototypeInfo* info);
    ~Town() override;
    Object* Clone() override;
    TownPrototypeInfo* GetPrototypeInfo() const override;
    int ProcessEvent(const GameEventRecord& event) override;

    // ---- properties: "MaxDefenders" 64, "OpenGateToPlayer" 65
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // Quests and workshops at a non-zero step, then the gate.
    void Update(float frameTime, int updateMode) override;
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // The defend team, then the defence, deployment, entrance and caravan
    // locations.
    void OnCreated() override;

    // ---- XML (Town_xml.cpp)
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // ---- gate (Town_gate.cpp)
    void UpdateNodeInScene() override;
    // The subscriptions to the player's cinematic and horn events.
    void PostLoadStep1() override;
    // The gate node on the town's model, restored to its state.
    void PostLoadStep2() override;
    void OpenGate();
    void CloseGate();
    void RestoreGate();
    bool HasGate() const { return m_gate != nullptr; }
    int GetGateState() const { return m_gateState; }
    float GetGateTime() const { return m_gateTimer.Value.value; }
    SgNode* GetGateNode() const { return m_gate; }
    // The animation last given to the gate and the time it was posed at
    // (seconds; -1 when it plays from its start).
    int GetGateAnimation() const { return m_gateAnimation; }
    float GetGatePoseTime() const { return m_gatePoseTime; }

    // ---- entry (Town_entry.cpp)
    void EnterTown(Obj* vehicle);
    void LeaveTown(Obj* vehicle);
    void PlaceVehicleAtPathStart(Obj* vehicle, const CinematicPath& path, bool defer);
    void StartEntryCinematic(Obj* vehicle, const CinematicPath::CameraPoints& cameraPoints);
    int GetEntrySteps() const { return m_entrySteps; }
    int GetEntryPathId() const { return m_entryPathId; }
    bool IsPlacementPending() const { return m_placementPending; }
    // The keys the last cinematic was built from.
    const CinematicKeys& GetCinematicKeys() const { return m_cinematicKeys; }

    // ---- dynamic quests (Town_quests.cpp)
    DynamicQuestObject* GenerateDynamicQuest();
    void UpdateQuestsGenerated() override;
    std::vector<int> GetDynamicQuestIds() const override;
    bool AreQuestsGenerated() const { return m_questsGenerated; }

    // ---- ITown
    int GetNumCollisionLayersBelowVehicle() const override;
    Location* GetLocationOfKind(int kind) const override { return Settlement::GetLocationOfKind(kind); }
    // A caravan to the object when it is a location; null otherwise.
    Team* SpawnCaravanToLocation(Obj* location) override;

    // ---- caravans
    Team* SpawnCaravanToLocation(const CStr& locationName);
    Team* SpawnCaravanToLocation(Location* location);

    // ---- buildings and workshops
    Team* GetDefendTeam() const { return GetPart(CStr(kDefendTeam)); }
    BuildingList GetBuildingsOfType(int type) const;
    void CollectBuildingTypes(std::set<int>& types) const;
    Building* GetBuildingForObject(Obj* object) const;
    Building* GetBuildingForPrototype(int prototypeId) const;
    // The coefficient of the first entry (by resource id) whose resource
    // the object's type is a kind of; 1 when none or no object.
    float GetResourceCoeff(const Obj* object) const;
    const CoefficientMap& GetResourceCoeffs() const { return m_resourceCoeffs; }
    void InitializeWorkshops();
    bool ShouldInitializeWorkshops() const { return m_shouldInitializeWorkshops; }

    // ---- paths: camera points kept relative to the town
    void SetPath(int kind, const CinematicPath::VehiclePoints& points, const CinematicPath::CameraPoints& camera);
    void GetPath(int kind, CinematicPath::VehiclePoints& points, CinematicPath::CameraPoints& camera);
    const CinematicPath& GetEntryPath() const { return m_entryPath; }
    const CinematicPath& GetExitPath() const { return m_exitPath; }

    void SetRuined(bool ruined);
    bool IsRuined() const override { return m_ruined; }
    bool GetOpenGateToPlayer() const { return m_openGateToPlayer; }
    void SetOpenGateToPlayer(bool open) { m_openGateToPlayer = open; }
    int GetMaxDefenders() const { return m_maxDefenders; }
    const CStr& GetCaravansDestination() const { return m_caravansDest; }
    const CVector& GetPointOfViewInInterface() const { return m_pointOfView; }

private:
    void OnLocationEvent(const GameEventRecord& event);
    void OnTargetReached(const GameEventRecord& event);
    void OnCaravanArrived(const GameEventRecord& event);
    // The vehicle that is the object of a location event; null unless both
    // parameters are ids and it is a live vehicle.
    Obj* LocationEventVehicle(const GameEventRecord& event, int& kind) const;

    // Town_gate.cpp
    void UpdateGate(float frameTime);
    void AdvanceGate();
    void SetGateAnimation(int animation, float seconds);
    void EnableGateGeoms(bool enable);
    void OnEntranceEntered(Obj* vehicle);
    void OnEntranceLeft(Obj* vehicle);
    void OnHorn();

    // Town_entry.cpp
    void OnPlayerVehicleReachedPath(const GameEventRecord& event);
    void OnCinematicEnded();
    void OnInCinematic();
    void ShowTownView();
    void SubscribeToPlayer(int eventId, bool subscribe, float delay);

    // Town_quests.cpp
    DynamicQuestObject* TryDestroyQuest();
    DynamicQuestObject* TryReachQuest();
    DynamicQuestObject* TryConvoyQuest();
    DynamicQuestObject* TryHuntQuest();

    CinematicPath& PathOfKind(int kind);

    bool m_shouldInitializeWorkshops = true;
    CoefficientMap m_resourceCoeffs;
    IdList m_buildingIds;  // in the order added
    int m_gateState = GATE_CLOSED;
    SgNode* m_gate = nullptr;        // below the town's node, which owns it
    SgNode* m_gateParent = nullptr;  // the town's node the gate was made below
    MinBoundedFloat m_gateTimer;
    int m_gateAnimation = -1;
    float m_gatePoseTime = -1.0f;
    int m_maxDefenders;
    CinematicPath m_entryPath;
    CinematicPath m_exitPath;
    CVector m_pointOfView{5, 20, 5};
    int m_entrySteps = 0;
    int m_entryPathId = -1;
    bool m_questsGenerated = false;
    bool m_placementPending = false;
    CVector m_pendingPosition{0, 0, 0};
    CVector m_pendingDirection{0, 0, 1};
    int m_pendingVehicleId = -1;
    int m_savedCameraMode = 5;
    bool m_openGateToPlayer = true;
    CStr m_caravansDest;
    bool m_ruined = false;
    CinematicKeys m_cinematicKeys;
};
