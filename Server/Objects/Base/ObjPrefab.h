#pragma once
// ObjPrefab: a simple physical object that, made from its prototype, places
// a fixed group of objects around itself (the prototype's "ObjInfos"): each
// record names a prototype, a position and rotation relative to the prefab,
// and optionally a model and a scale. The objects become its children; the
// vehicles among them join a team of prototype "settlementTeam" that the
// prefab makes for itself. Moving or turning the prefab moves or turns the
// group, removing it removes the group. The prefab's own box neither moves
// nor collides, and it always stands on the landscape.
//
// Lifetimes: the children stay the container's; the prefab names them by
// id, so one removed meanwhile is simply not found. Vehicles that arrive
// before the team wait by id until PostLoadStep1.
//
// Errors: a team that cannot be made and a record without a prototype are
// logged at level 24; the prefab goes on without them.
#include "Server/Objects/Base/SimplePhysicObj.h"

#include <set>
#include <vector>

// One entry of a prefab's object list.
struct ObjInfo
{
    int m_prototypeId = -1;      // resolved from the name after all prototypes are loaded
    CVector m_relPos{0, 0, 0};   // "RelPos", metres from the prefab, in its axes
    Quaternion m_relRot;         // "RelRot" (x, y, z, w), after the prefab's rotation
    float m_scale = 1.0f;        // "Scale", applied only with a model name
    CStr m_modelName;            // "ModelName", empty: the prototype's model
    CStr m_prototypeName;        // "Prototype", never empty in a kept record
};

class ObjPrefabPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    typedef std::vector<ObjInfo, KernelAllocator<ObjInfo>> ObjInfoList;

    // Prefabs do not update unless the prototype says so.
    ObjPrefabPrototypeInfo() { m_isUpdating = false; }
    // The simple object's keys, a box of the "Size", then the "ObjInfo"
    // children of the first "ObjInfos".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Every record's prototype id from its name.
    void PostLoad() override;
    Obj* CreateObject() override;

    ObjInfoList m_ObjInfos;
};

class ObjPrefab : public SimplePhysicObj
{
    DECLARE_RTCLASS(ObjPrefab)
public:
    typedef std::set<int, std::less<int>, KernelAllocator<int>> IdSet;
    typedef std::vector<int, KernelAllocator<int>> IdList;
    typedef std::vector<PhysicObj*, KernelAllocator<PhysicObj*>> PhysicList;

    explicit ObjPrefab(const ObjPrefabPrototypeInfo* info);
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    ObjPrefabPrototypeInfo* GetPrototypeInfo() const override;
    // The simple object's removal, then the children's and the team's.
    void Remove() override;
    // A vehicle goes to the team (or waits for it) and stays out of the
    // children; a team becomes the prefab's; anything else is a child.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass*) const override { return true; }
    bool RemoveChild(Obj* child) override;
    // The team, then one object per record, placed and dressed.
    void OnCreated() override;
    // The team when there is none yet; the waiting vehicles join it.
    void PostLoadStep1() override;
    // The group moves and turns with the prefab.
    void SetPosition(const CVector& position) override;
    void SetRotation(const Quaternion& rotation) override;
    // The point on the landscape under the position.
    void SetPositionImpl(const CVector& position) override;

    // A new team of prototype "settlementTeam" named after the prefab.
    void CreateTeam();
    Obj* GetTeam() const;
    const IdSet& GetPhysicChildren() const { return m_PhysicChildren; }
    const IdSet& GetOtherChildren() const { return m_OtherChildren; }
    const IdList& GetPendingVehicleIds() const { return m_PendingVehicleIds; }

private:
    // The team's vehicles as physical objects.
    void CollectTeamVehicles(PhysicList& out) const;
    // The team for a vehicle, or the vehicle waits for one.
    void SendToTeam(Obj* vehicle);
    void PlaceRecord(const ObjInfo& record, Obj* object, const CVector& origin, const Quaternion& turn);

    IdSet m_PhysicChildren;   // children that are physical objects
    IdSet m_OtherChildren;    // children of every other kind but teams and vehicles
    int m_Team = -1;          // the prefab's team (object id), -1 none
    IdList m_PendingVehicleIds;
};

// Registers ObjPrefab with the kernel when it is not yet.
void RegisterPrefabClasses();
