/*
 * Turns one prototype into a group of game objects and keeps that group in step with the prefab at
 * its centre. The prototype reads the records from XML, PostLoad resolves their prototype names to
 * ids, and OnCreated makes one object per record from those ids. AddChild sorts what arrives by
 * kind: vehicles go to a separate team object, the rest into id sets. SetPosition and SetRotation
 * then move the physical children and the team's vehicles by the change the prefab itself went
 * through. A team has to exist before vehicles can join it, so both OnCreated and PostLoadStep1
 * make one first.
 */
#include "Server/Objects/Base/ObjPrefab.h"

#include "Server/DataFile.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

// The class record needs a creation function, but a prefab cannot be built without its prototype
// info, so this one refuses. Real instances come from ObjPrefabPrototypeInfo::CreateObject.
Object* CreateObjPrefabDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ObjPrefabBase()
{
    return SimplePhysicObj::GetStaticClass();
}

Obj* FindObject(int id)
{
    return theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

}  // namespace

rtClass ObjPrefab::s_rtClass = {"ObjPrefab", sizeof(ObjPrefab), &CreateObjPrefabDirectly, &ObjPrefabBase, -1,
                                nullptr, 0};

void RegisterPrefabClasses()
{
    // The lookup by name makes a second call do nothing, since the class is found then.
    if (g_Kernel && !g_Kernel->FindClass(CStr(ObjPrefab::GetStaticClass()->m_name)))
        g_Kernel->RegisterClass(ObjPrefab::GetStaticClass());
}

// ---- the prototype

bool ObjPrefabPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Set after the base has read its keys, so the box replaces whatever collision kind that load
    // left.
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    m_ObjInfos.clear();
    // Returning from the callback ends only that one call, so this flag is what keeps later
    // "ObjInfos" lists from adding records.
    bool first = true;
    ForEachChildElement(doc, element, "ObjInfos", [&](XmlNode* list) {
        if (!first)
            return;
        first = false;
        ForEachChildElement(doc, list, "ObjInfo", [&](XmlNode* entry) {
            ObjInfo record;
            record.m_prototypeName = CStr(XmlAttributeText(entry, "Prototype"));
            // Drops this record alone: the remaining entries are still read and the load still
            // succeeds.
            if (record.m_prototypeName.empty())
            {
                KLOG(LOG_LEVEL_ERROR, "Error reading prototype '" + m_name + "': invalid object info");
                return;
            }
            XmlGetAttributeVector(entry, "RelPos", record.m_relPos);
            XmlGetAttributeQuaternion(entry, "RelRot", record.m_relRot);
            record.m_modelName = CStr(XmlAttributeText(entry, "ModelName"));
            ReadFloatAttribute(record.m_scale, entry, "Scale");
            m_ObjInfos.push_back(record);
        });
    });
    return true;
}

// Kept apart from LoadFromXML because a record may name a prototype that is loaded later than this
// one.
void ObjPrefabPrototypeInfo::PostLoad()
{
    for (ObjInfo& record : m_ObjInfos)
        record.m_prototypeId = PrototypeIdOf(record.m_prototypeName);
}

Obj* ObjPrefabPrototypeInfo::CreateObject()
{
    return new ObjPrefab(this);
}

// ---- the prefab

ObjPrefab::ObjPrefab(const ObjPrefabPrototypeInfo* info) : SimplePhysicObj(info)
{
    DisableBody();
    DisableCollision(true);
}

Object* ObjPrefab::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ObjPrefabPrototypeInfo* ObjPrefab::GetPrototypeInfo() const
{
    return static_cast<ObjPrefabPrototypeInfo*>(Obj::GetPrototypeInfo());
}

Obj* ObjPrefab::GetTeam() const
{
    return FindObject(m_Team);
}

void ObjPrefab::Remove()
{
    SimplePhysicObj::Remove();
    // Works on a copy of the ids: a child being removed can call RemoveChild on this prefab, and
    // erasing from a set during a loop over it would invalidate the iterator.
    IdList ids(m_PhysicChildren.begin(), m_PhysicChildren.end());
    ids.insert(ids.end(), m_OtherChildren.begin(), m_OtherChildren.end());
    ids.push_back(m_Team);
    for (int id : ids)
        if (Obj* object = FindObject(id))
            object->Remove();
}

// Queues the id and not the pointer, so a vehicle deleted while it waits is passed over when
// PostLoadStep1 empties the queue.
void ObjPrefab::SendToTeam(Obj* vehicle)
{
    if (Obj* team = GetTeam())
        team->AddChild(vehicle);
    else
        m_PendingVehicleIds.push_back(vehicle->GetId());
}

bool ObjPrefab::AddChild(Obj* child)
{
    // The base decides first. Everything below dereferences child without a test of its own.
    if (!Obj::AddChild(child))
        return false;
    // Tested before PhysicObj, because a vehicle can be a physical object too. Filed in
    // m_PhysicChildren as well as in the team, it would be shifted twice by one SetPosition.
    if (dynamic_cast<IVehicle*>(child))
    {
        SendToTeam(child);
        m_children.erase(child->GetId());
        return true;
    }
    if (dynamic_cast<ITeam*>(child))
        m_Team = child->GetId();
    else if (dynamic_cast<PhysicObj*>(child))
        m_PhysicChildren.insert(child->GetId());
    else
        m_OtherChildren.insert(child->GetId());
    // A child of this prefab already would leave it on the way.
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return true;
}

bool ObjPrefab::RemoveChild(Obj* child)
{
    // The base's result is not used: the answer tells whether the prefab's own team id or sets
    // held the child.
    Obj::RemoveChild(child);
    if (!child)
        return false;
    const int id = child->GetId();
    bool removed = false;
    // The kinds are tested in the order AddChild uses, so a child is looked for where it was
    // filed. A team other than the prefab's own leaves m_Team as it is.
    if (dynamic_cast<ITeam*>(child))
    {
        removed = id == m_Team;
        if (removed)
            m_Team = -1;
    }
    else if (dynamic_cast<PhysicObj*>(child))
        removed = m_PhysicChildren.erase(id) > 0;
    else
        removed = m_OtherChildren.erase(id) > 0;
    // Leaving calls back here, and finds nothing more to remove.
    if (removed && child->GetParentId() == GetId())
        child->SetParent(-1, false);
    return removed;
}

void ObjPrefab::CreateTeam()
{
    const int id = theObjects ? theObjects->CreateNewObject(PrototypeIdOf(CStr("settlementTeam")),
                                                            GetName() + "_Team", -1, GetBelong())
                              : -1;
    // AddChild is what stores the new id in m_Team. If creation fails m_Team stays as it was,
    // which is why callers ask GetTeam again afterwards.
    AddChild(FindObject(id));
}

void ObjPrefab::PlaceRecord(const ObjInfo& record, Obj* object, const CVector& origin, const Quaternion& turn)
{
    IVehicle* vehicle = dynamic_cast<IVehicle*>(object);
    if (vehicle)
        SendToTeam(object);
    else
        AddChild(object);
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
    {
        // The prefab's rotation stands on the left, so the relative rotation applies first, within
        // the prefab's axes. SetRotation depends on this order to keep the group rigid.
        physic->SetRotation(turn * record.m_relRot);
        // With the prefab at (10, 0, 5) and RelPos (2, 0, 0), no turn gives (12, 0, 5), and a half
        // turn about an axis perpendicular to x gives (8, 0, 5).
        const CVector at = origin + RotateVector(turn, record.m_relPos);
        if (vehicle)
            vehicle->SetGamePositionOnGround(at, true);
        else
            physic->SetPosition(at);
    }
    // Leaves before the scale too: a record with Scale 2 and no model name does not change the
    // object's scale.
    if (record.m_modelName.empty())
        return;
    if (IDummyObject* dummy = dynamic_cast<IDummyObject*>(object))
        dummy->SetModelName(record.m_modelName);
    if (SimplePhysicObj* simple = dynamic_cast<SimplePhysicObj*>(object))
        simple->SetScale(record.m_scale, true);
}

void ObjPrefab::OnCreated()
{
    SimplePhysicObj::OnCreated();
    // The team comes before the records, so that vehicles among them join it at once and do not
    // end up in the waiting list.
    if (!GetTeam())
        CreateTeam();
    if (!GetTeam())
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create team for " + Describe());
    const ObjPrefabPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    // Read once, so that every record is placed against the same position and rotation.
    const CVector origin = GetPosition();
    const Quaternion turn = GetRotation();
    int n = 0;
    for (const ObjInfo& record : info->m_ObjInfos)
    {
        // Counts records, not successes: the third record's object is named "_Child3" even when
        // the second could not be made.
        ++n;
        const int id = theObjects->CreateNewObject(record.m_prototypeId, GetName() + "_Child" + CStr(n), -1, -1);
        if (Obj* object = FindObject(id))
            PlaceRecord(record, object, origin, turn);
    }
}

void ObjPrefab::PostLoadStep1()
{
    SimplePhysicObj::PostLoadStep1();
    if (!GetTeam())
        CreateTeam();
    Obj* team = GetTeam();
    if (!team)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create team for " + Describe());
        return;
    }
    // Reached only with a team; the return above keeps the waiting ids. Clearing them afterwards
    // stops a repeated call from adding the same vehicles again.
    for (int id : m_PendingVehicleIds)
        if (Obj* vehicle = FindObject(id))
            team->AddChild(vehicle);
    m_PendingVehicleIds.clear();
}

// ---- moving and turning the group

void ObjPrefab::CollectTeamVehicles(PhysicList& out) const
{
    out.clear();
    // Without a team the cast of null gives null, and the list stays empty.
    if (ITeam* team = dynamic_cast<ITeam*>(GetTeam()))
        for (int i = 0; i < team->GetVehicleCount(); ++i)
            if (PhysicObj* vehicle = dynamic_cast<PhysicObj*>(team->GetVehicle(i)))
                out.push_back(vehicle);
}

void ObjPrefab::SetPositionImpl(const CVector& position)
{
    SimplePhysicObj::SetPositionImpl(GetPointOnGround(position, false));
}

void ObjPrefab::SetPosition(const CVector& position)
{
    const CVector old = GetPosition();
    SetPositionImpl(position);
    // Measured after the prefab was put on the ground, not from the requested point. Asked to go
    // from (0, 0, 0) to (10, 0, 0) but set down at (10, 3, 0), it shifts the group by (10, 3, 0).
    const CVector delta = GetPosition() - old;
    for (int id : m_PhysicChildren)
        if (PhysicObj* child = dynamic_cast<PhysicObj*>(FindObject(id)))
            child->SetPosition(child->GetPosition() + delta);
    PhysicList vehicles;
    CollectTeamVehicles(vehicles);
    for (PhysicObj* vehicle : vehicles)
    {
        vehicle->SetPosition(vehicle->GetPosition() + delta);
        // The shift follows the ground under the prefab, which may differ in height from the
        // ground under the vehicle, so each vehicle is grounded again where it arrived.
        if (IVehicle* kind = dynamic_cast<IVehicle*>(vehicle))
            kind->SetGamePositionOnGround(vehicle->GetPosition(), true);
    }
}

void ObjPrefab::SetRotation(const Quaternion& rotation)
{
    // The turn that leads from the old rotation to the new one: from 30 to 90 degrees about one
    // axis it is 60. It must be taken before the next line overwrites the old rotation.
    const Quaternion delta = rotation * GetRotation().GetInversed();
    SimplePhysicObj::SetRotationImpl(rotation);
    const CVector origin = GetPosition();
    PhysicList group;
    for (int id : m_PhysicChildren)
        if (PhysicObj* child = dynamic_cast<PhysicObj*>(FindObject(id)))
            group.push_back(child);
    PhysicList vehicles;
    CollectTeamVehicles(vehicles);
    group.insert(group.end(), vehicles.begin(), vehicles.end());
    for (PhysicObj* member : group)
    {
        // Each member circles the prefab: its offset from the origin is turned and added back.
        // Multiplying its own rotation by the same delta from the left keeps its rotation relative
        // to the prefab.
        member->SetPosition(origin + RotateVector(delta, member->GetPosition() - origin));
        member->SetRotation(delta * member->GetRotation());
    }
}
