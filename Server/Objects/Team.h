#pragma once
// Team: a bodiless game object that groups vehicles and makes them act
// together. Its vehicle children keep their order in the team's list (the
// position is each vehicle's index in the team); a formation object keeps
// them in order while they drive; an embedded AI record stepped by the
// prototype's decision matrix decides what to do and calls the team's
// native AI functions; while it fights, a tactic object hands roles to its
// vehicles and the line-of-fire spacer keeps their side-step map.
//
// Lifetimes: the vehicles, the formation and the tactic are objects of the
// container; the team holds the vehicles by pointer while they are its
// children, the formation by pointer and the tactic by id only (looked up
// at each use, so a removed tactic reads as none). It owns the spacer and
// its path. A team is made only from its prototype and cannot be cloned.
//
// Orders from outside become AI commands: 1 destination (vector), 2 attack
// (target id), 3 leave the map. Command n reaches the matrix as its extern
// signal "S" + n.
//
// Sections: Team.cpp (class, membership, formation, tactic, geometry),
// Team_events.cpp (events and the behaviour step), Team_xml.cpp (object
// and runtime XML, the post-load step), Team_ai.cpp (the native AI
// functions and the script methods).
#include "Server/Ai/AI.h"
#include "Server/Ai/AIManager.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <map>
#include <memory>
#include <vector>

class Formation;
class LineOfFireSpacer;
class SearchPath;

class TeamPrototypeInfo : public PrototypeInfo
{
public:
    TeamPrototypeInfo();

    // The base keys, then "DecisionMatrix", "RemoveWhenChildrenDead" and
    // the "Formation" element; false only when the base keys fail.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Resolves the formation prototype's name.
    void PostLoad() override;
    Obj* CreateObject() override;

    int m_decisionMatrix = -1;                      // "DecisionMatrix": the AI manager's index; -1 none
    bool m_removeWhenChildrenDead = true;           // "RemoveWhenChildrenDead"
    CStr m_formationPrototype = "caravanFormation"; // "Formation" "Prototype"
    int m_formationPrototypeId = -1;                // resolved at PostLoad
    bool m_hasDistance = false;                     // the "Formation" element has an attribute
    float m_distBetweenVehicles = 30.0f;            // "Formation" "DistBetweenVehicles", metres
};

class Team : public Obj, public ITeam
{
    DECLARE_RTCLASS(Team)
public:
    typedef std::vector<Obj*, KernelAllocator<Obj*>> VehicleList;
    typedef std::map<int, CVector, std::less<int>, KernelAllocator<std::pair<const int, CVector>>> SideStepMap;

    static const ScriptMethodBinding s_scriptMethods[];
    // The decision matrix of a team is stepped at most this often, seconds.
    static constexpr float kBehaviourPeriod = 0.3f;
    // Farther than this from its targets' centre a team regroups, metres.
    static constexpr float kFarFromTargets = 250.0f;
    // A vehicle that joins gets this cruising speed (50 km/h), m/s.
    static constexpr float kMemberCruisingSpeed = 13.888889f;
    // The order to leave the map, signal "S3" of the decision matrix: a
    // team passing to another map and an infection team giving up get it.
    static constexpr int kLeaveMapCommand = 3;

    explicit Team(const TeamPrototypeInfo* info);
    ~Team() override;

    Object* Clone() override;
    TeamPrototypeInfo* GetPrototypeInfo() const override;
    AI* GetAI() const override { return const_cast<AI*>(&m_ai); }
    void Remove() override;
    // The team passes to another map whole: its formation, every vehicle
    // and its tactic with it; its orders give way to the passage's command
    // and it decides afresh on arrival.
    void SetPassed() override;

    // ---- properties: "RemoveWhenChildrenDead" 14, "TeamTacticPrototype"
    // 15, "TeamTacticShouldBeAssigned" 16; the registration also enters the
    // sixteen native AI functions when there is an AI manager.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // ---- children (Team.cpp)
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;
    // The formation, attached to the team, leaves it this way when the
    // container deletes it: the team forgets it.
    void DetachChild(Obj* child) override;
    void OnCreated() override;
    void SyncNode() override;

    // ---- ITeam
    int GetVehicleCount() const override { return int(m_vehicles.size()); }
    Obj* GetVehicle(int index) const override;

    // ---- events and the step (Team_events.cpp)
    int ProcessEvent(const GameEventRecord& event) override;
    // Nothing while frozen; else Obj's update and UpdateBehaviour.
    void Update(float frameTime, int updateMode) override;
    virtual void UpdateBehaviour(float frameTime, int updateMode);
    virtual void OnNoticeEnemy(int enemyId);
    virtual void OnAttackedBy(int attackerId);
    virtual void OnPathNotFound() {}

    // ---- XML (Team_xml.cpp)
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    bool IsInDefaultState() override;
    void PostLoadStep1() override;

    // ---- orders
    void SetDestination(const CVector& destination);
    // Keeps the tactic in step with the AI: a tactic against the attack
    // state's target while the matrix is in "Attack", none otherwise.
    void AdjustBehaviour();
    void HoldFire(int msc);
    void AttackTarget(int targetId);
    void ChooseTactic(int targetId);
    // Removes the current tactic; null also clears the vehicles' orders.
    void SetTactic(Obj* tactic);
    Obj* GetTactic() const;
    bool IsTacticAlive() const { return GetTactic() != nullptr; }
    int GetTacticId() const { return m_tacticId; }

    // ---- formation
    void CreateFormation();
    Formation* GetFormation() const { return m_formation; }
    void AddVehicleToFormation(Obj* vehicle);
    // The smallest cruising speed of the vehicles, at most 100.
    float GetMinCruisingSpeed() const;

    // ---- geometry; 1e10 and (0, 0, 0) without vehicles
    float GetDistToPhysicObj(const Obj* object) const;
    CVector GetCenter() const;
    CVector GetTargetsCenter() const;
    bool IsFarFromTargets() const;

    void SetFrozen(bool frozen);
    bool IsFrozen() const { return m_frozen; }
    void RemoveVehicles();
    void SetRemoveWhenChildrenDead(bool on) { m_removeWhenChildrenDead = on; }
    bool GetRemoveWhenChildrenDead() const { return m_removeWhenChildrenDead; }
    void MarkBehaviourDirty() { m_behaviourDirty = true; }
    bool IsBehaviourDirty() const { return m_behaviourDirty; }
    void RequestRegroup() { m_regroupRequested = true; }
    bool IsRegroupRequested() const { return m_regroupRequested; }

    const VehicleList& GetVehicles() const { return m_vehicles; }
    SideStepMap& GetSideStepMap() { return m_sideSteps; }
    const SideStepMap& GetSideStepMap() const { return m_sideSteps; }
    LineOfFireSpacer* GetSpacer() const { return m_spacer.get(); }
    SearchPath* GetPath() const { return m_path; }
    // Takes the path (null frees the old one).
    void SetPath(SearchPath* path);
    const CStr& GetTacticPrototype() const { return m_tacticPrototype; }
    void SetTacticPrototype(const CStr& name) { m_tacticPrototype = name; }
    bool GetTacticShouldBeAssigned() const { return m_tacticShouldBeAssigned; }
    void SetTacticShouldBeAssigned(bool on) { m_tacticShouldBeAssigned = on; }

    // Every entry of the list is a child and a formation member whose index
    // in the team is its position; the formation holds nothing else.
    bool Validate() const;

private:
    struct SpacerDeleter
    {
        void operator()(LineOfFireSpacer* spacer) const;
    };

    void SetDrivingModes(int mode);
    // A vehicle's index in the list; -1 when it is not there.
    int FindVehicle(const Obj* vehicle) const;
    void RenumberVehicles();

    bool m_removeWhenChildrenDead = true;
    AI m_ai;
    VehicleList m_vehicles;
    float m_memberCruisingSpeed = kMemberCruisingSpeed;
    Formation* m_formation = nullptr;
    std::unique_ptr<LineOfFireSpacer, SpacerDeleter> m_spacer;
    SearchPath* m_path = nullptr;  // owned
    SideStepMap m_sideSteps;
    bool m_behaviourDirty = true;
    bool m_frozen = false;
    CStr m_tacticPrototype;
    int m_tacticId = -1;
    bool m_tacticShouldBeAssigned = true;
    bool m_regroupRequested = false;
};

// The sixteen native AI functions in their registration order.
struct TeamNativeFunction
{
    const char* name;
    AINativeFunction function;
};
extern const TeamNativeFunction g_TeamNativeFunctions[16];
