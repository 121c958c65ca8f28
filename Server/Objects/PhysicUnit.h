#pragma once
// PhysicUnit: a walking person of the level. It follows named paths of the
// level (the external paths), turns towards each waypoint before it walks
// there, rests for a random time after each lap, and falls down as a rag
// doll ("RagDoll") when it is killed. Its body stays disabled: the unit is
// placed on the ground at a new position every frame. It walks only while
// the player's vehicle is near ("DistToTurnOnPhysics" and
// "DistToTurnOffPhysics"); without a player vehicle every unit walks.
//
// Paths: the unit owns its map of paths; the current path is one entry of
// it or none. A unit without a current path stands where it is. A saved
// waypoint index beyond the path is brought back to 0.
//
// Made only through the prototype (the class record and Clone refuse).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/components/RangeEx.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <map>
#include <vector>

class ExternalPaths;

// The paths units add by name; null: the game server's level paths (the
// tests hand in their own).
void SetPhysicUnitPathSource(const ExternalPaths* paths);

class PhysicUnitPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then "WalkSpeed", "TurnSpeed" (degrees per
    // second, kept in radians) and "MaxStandTime"; the body is built from
    // the model's own shapes.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_walkSpeed = 1.0f;     // metres per second
    float m_turnSpeed = 0.017453292f;  // radians per second
    float m_turnSpeedDegrees = 1.0f;   // "TurnSpeed" as read
    float m_maxStandTime = 1.0f;  // upper bound of the rest, seconds
};

// The walk states.
enum PhysicUnitWalkState
{
    UNIT_STANDING = 0,
    UNIT_TURNING = 1,
    UNIT_WALKING = 2,
};

class PhysicUnit : public SimplePhysicObj, public IPhysicUnit
{
    DECLARE_RTCLASS(PhysicUnit)
public:
    typedef std::vector<CVector, KernelAllocator<CVector>> Waypoints;
    typedef std::map<CStr, Waypoints, std::less<CStr>, KernelAllocator<std::pair<const CStr, Waypoints>>> PathMap;

    static const ScriptMethodBinding s_scriptMethods[];

    explicit PhysicUnit(const PhysicUnitPrototypeInfo* info);
    ~PhysicUnit() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    PhysicUnitPrototypeInfo* GetPrototypeInfo() const override;

    // ---- properties: "PathsNames" 77
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static PropertyTable s_properties;
    static void RegisterPropertyNames();

    void Update(float frameTime, int updateMode) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The simple object's, then the guide lines of turning and walking.
    void SyncNode() override;
    // Upright: the direction's y dropped.
    void SetDirection(const CVector& direction) override;
    // On the ground first.
    void SetPositionImpl(const CVector& position) override;

    // ---- paths
    // The level's external path of the name as waypoints (x, 0, z); false,
    // logged, for a name already held or a path without points.
    bool AddWalkPathByName(const CStr& name);
    // The named path (added first when needed) becomes current from its
    // waypoint 0; false, logged, when it cannot (the current path is then
    // none).
    bool SetWalkPathByName(const CStr& name);
    // Replaces every path by those named in the list, one of them current.
    bool SetPathsNames(const CStr& list);
    CStr GetPathsNames() const;

    // ---- IPhysicUnit
    void SetBlastCenter(const CVector& centre) override { m_blastCenter = centre; }
    void SetBlastForce(float force) override { m_blastForce = force; }
    void SetHitByBlast(bool hit) override { m_hitByBlast = hit; }
    // 1 kills the unit: a rag doll takes its place.
    void SetState(int state) override;
    int GetState() const override { return m_state; }

    int GetWalkState() const { return m_walkState; }
    void SetWalkState(int state) { m_walkState = state; }
    const PathMap& GetPaths() const { return m_paths; }
    const Waypoints* GetCurrentPath() const { return m_curPath; }
    const CStr& GetCurPathName() const { return m_curPathName; }
    uint32_t GetCurWayPointNum() const { return m_curWayPointNum; }
    const CVector& GetPrevWayPoint() const { return m_prevWayPoint; }
    bool GetMustWalk() const { return m_mustWalk; }
    bool GetMustChangePath() const { return m_mustChangePath; }
    float GetStandTime() const { return m_standTimer.Value.value; }
    float GetWalkProgress() const { return m_walkProgress.Value.value; }
    float GetWalkRate() const { return m_walkProgress.Rate.value; }
    float GetTurnSpeed() const { return m_turnSpeed; }

private:
    void UpdateProximity();
    void UpdateStanding(float dt);
    void UpdateTurning(float dt);
    void UpdateWalking(float dt);
    // The walk rate of the leg from PrevWayPoint to the current waypoint.
    void ComputeWalkRate();
    void StartLeg();
    void ChangePath();
    // The direction towards the current waypoint at the unit's height.
    CVector TurnTarget();
    // The current waypoint, the index brought into the path first.
    const CVector& CurrentWaypoint();
    void DieAsRagDoll();

    int m_state = 0;
    CVector m_blastCenter{0, 0, 0};
    float m_blastForce = 0.0f;
    bool m_hitByBlast = false;
    float m_walkSpeed;
    float m_turnSpeed;
    float m_maxStandTime;
    PathMap m_paths;
    const Waypoints* m_curPath = nullptr;  // an entry of m_paths, or none
    CStr m_curPathName;
    uint32_t m_curWayPointNum = 0;
    CVector m_prevWayPoint{0, 0, 0};
    int m_walkState = UNIT_STANDING;
    RangeEx m_standTimer;
    RangeEx m_walkProgress;
    bool m_mustChangePath = false;
    bool m_mustWalk = true;
};
