// Team: the prototype, the class record, properties, membership, the
// formation, the tactic and the geometry helpers.
#include "Server/Objects/Team.h"

#include "Server/Ai/AIManager.h"
#include "Server/Ai/SearchPath.h"
#include "Server/Formations/Formation.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/TeamTacticSupport.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Roles/TeamTactic.h"
#include "Server/DataFile.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cmath>

namespace {

// The class record's creator refuses, since a team needs the prototype that
// TeamPrototypeInfo::CreateObject passes to it.
Object* CreateTeamDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* TeamBase()
{
    return Obj::GetStaticClass();
}

// Null for an object that is no vehicle. Members of m_vehicles may be used without a test, because
// AddChild lists a child only after this cast has succeeded.
IVehicle* TeamVehicleOf(Obj* object)
{
    return dynamic_cast<IVehicle*>(object);
}

// Unlike TeamVehicleOf this may be null even for a listed member, so its callers test the result.
IFormationVehicle* FormationMemberOf(Obj* object)
{
    return dynamic_cast<IFormationVehicle*>(object);
}

// The AI manager's index is unsigned 16-bit wide in its saved tables: a
// name it could not load answers 65535, which, like -1, names no matrix.
bool IsBoundMatrix(int index)
{
    return index >= 0 && index != 65535;
}

}  // namespace

// ---- prototype

TeamPrototypeInfo::TeamPrototypeInfo()
{
    // A team joins the updating table when it receives a vehicle.
    m_isUpdating = false;
}

bool TeamPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    if (const char* matrix = element->GetAttribute("DecisionMatrix"))
    {
        if (g_AIManager)
        {
            // The matrix has to be loaded before its index can be asked for. A failed search and a
            // missing manager both end as 65535, which the Team constructor treats as no matrix.
            g_AIManager->LoadMatrix(CStr(matrix));
            const int found = g_AIManager->FindMatrix(CStr(matrix));
            m_decisionMatrix = found == AI_NONE ? 65535 : found;
        }
        else
            m_decisionMatrix = 65535;
    }
    XmlGetAttributeBool(m_removeWhenChildrenDead, element, "RemoveWhenChildrenDead");
    if (ref_ptr<XmlNode> formation = FirstChildElement(doc, element, "Formation"))
    {
        XmlGetAttributeString(m_formationPrototype, formation.get(), "Prototype");
        ref_ptr<XmlAttribute> attribute(formation->NewAttributeCursor());
        if (attribute && formation->FirstAttribute(attribute.get()))
        {
            // Set as soon as the element has an attribute, whichever it is; CreateFormation then
            // hands m_distBetweenVehicles to the formation instead of leaving it the formation's
            // own distance.
            m_hasDistance = true;
            ReadFloatAttribute(m_distBetweenVehicles, formation.get(), "DistBetweenVehicles");
        }
    }
    return true;
}

void TeamPrototypeInfo::PostLoad()
{
    // Resolved here and not in LoadFromXML, so the formation's prototype need not be known while
    // the team's is being read. Without a manager the id is -1.
    m_formationPrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_formationPrototype) : -1;
}

Obj* TeamPrototypeInfo::CreateObject()
{
    return new Team(this);
}

// ---- class

rtClass Team::s_rtClass = {"Team", sizeof(Team), &CreateTeamDirectly, &TeamBase, -1, Team::s_scriptMethods, 0};

PropertyTable Team::s_properties(&Obj::s_properties);

// Deleting needs the complete type of LineOfFireSpacer for its destructor to run, so the body
// stands here and not in the header.
void Team::SpacerDeleter::operator()(LineOfFireSpacer* spacer) const
{
    delete spacer;
}

Team::Team(const TeamPrototypeInfo* info) : Obj(info)
{
    // Without a prototype the members keep their defaults and the AI gets no decision matrix.
    if (!info)
        return;
    m_removeWhenChildrenDead = info->m_removeWhenChildrenDead;
    if (IsBoundMatrix(info->m_decisionMatrix))
        m_ai.SetDecisionMatrix(info->m_decisionMatrix);
}

Team::~Team()
{
    // Frees the owned path. SetPath also speaks to the formation, so m_formation must be null or
    // still alive here; DetachChild is what clears it.
    SetPath(nullptr);
}

Object* Team::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

TeamPrototypeInfo* Team::GetPrototypeInfo() const
{
    return dynamic_cast<TeamPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// Takes ownership of the path. The old one is first withdrawn from the formation, which would
// otherwise go on using a deleted path. The new one is only stored; giving it to the formation is
// left to the caller.
void Team::SetPath(SearchPath* path)
{
    // Without this test, setting the same path again would delete it and then keep the dangling
    // pointer.
    if (m_path == path)
        return;
    if (m_path)
    {
        if (m_formation)
            m_formation->SetPath(nullptr, true);
        m_path->Clear();
        delete m_path;
    }
    m_path = path;
}

// ---- properties

void Team::RegisterPropertyNames()
{
    s_properties.RegisterProperty("RemoveWhenChildrenDead", PropertyIds::RemoveWhenChildrenDead,
                                  PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("TeamTacticPrototype", PropertyIds::TeamTacticPrototype, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("TeamTacticShouldBeAssigned", PropertyIds::TeamTacticShouldBeAssigned,
                                  PROPERTY_SAVE_IF_CHANGED);
    // The native team functions are made known to the AI by name; without a manager this step is
    // skipped.
    if (g_AIManager)
        for (const TeamNativeFunction& entry : g_TeamNativeFunctions)
            g_AIManager->AddFunction(CStr(entry.name), entry.function);
}

bool Team::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::RemoveWhenChildrenDead: m_removeWhenChildrenDead = value.AsInt() != 0; return true;
    case PropertyIds::TeamTacticPrototype: m_tacticPrototype = value.ToString(); return true;
    case PropertyIds::TeamTacticShouldBeAssigned: m_tacticShouldBeAssigned = value.AsInt() != 0; return true;
    default: return Obj::SetPropertyById(id, value);
    }
}

bool Team::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::RemoveWhenChildrenDead: value.SetId(m_removeWhenChildrenDead ? 1 : 0); return true;
    case PropertyIds::TeamTacticPrototype: value.SetString(m_tacticPrototype); return true;
    case PropertyIds::TeamTacticShouldBeAssigned: value.SetId(m_tacticShouldBeAssigned ? 1 : 0); return true;
    default: return Obj::GetPropertyValueById(id, value);
    }
}

bool Team::GetDefaultPropertyValueById(int id, AIParam& value)
{
    const TeamPrototypeInfo* info = GetPrototypeInfo();
    switch (id)
    {
    case PropertyIds::RemoveWhenChildrenDead:
        // Reads as (no prototype, or its flag set) ? 1 : 0, so a team without a prototype defaults
        // to being removed with its vehicles.
        value.SetId(!info || info->m_removeWhenChildrenDead ? 1 : 0);
        return true;
    case PropertyIds::TeamTacticPrototype: value.SetString(CStr()); return true;
    case PropertyIds::TeamTacticShouldBeAssigned: value.SetId(1); return true;
    default: return Obj::GetDefaultPropertyValueById(id, value);
    }
}

// ---- children

Obj* Team::GetVehicle(int index) const
{
    return index >= 0 && index < int(m_vehicles.size()) ? m_vehicles[size_t(index)] : nullptr;
}

int Team::FindVehicle(const Obj* vehicle) const
{
    const auto found = std::find(m_vehicles.begin(), m_vehicles.end(), vehicle);
    return found == m_vehicles.end() ? -1 : int(found - m_vehicles.begin());
}

// Vehicles and classes derived from them are accepted here; for other classes the rule of Obj
// decides.
bool Team::CanHaveChild(const rtClass* childClass) const
{
    return (childClass && childClass->IsDerivedFrom(Vehicle::GetStaticClass())) || Obj::CanHaveChild(childClass);
}

bool Team::AddChild(Obj* child)
{
    const bool added = Obj::AddChild(child);
    IVehicle* vehicle = TeamVehicleOf(child);
    // A child that is no vehicle, such as the formation, is an ordinary child and stays off the
    // list. A vehicle already listed is not entered twice.
    if (!added || !vehicle || FindVehicle(child) != -1)
        return added;
    m_behaviourDirty = true;
    // A member read back from a save keeps the speed it was saved with.
    const Vehicle* restored = dynamic_cast<const Vehicle*>(child);
    if (!restored || !restored->IsCruisingSpeedRestored())
        vehicle->SetCruisingSpeed(m_memberCruisingSpeed);
    // The size before the push is the new member's position: with two vehicles listed the third
    // gets index 2.
    vehicle->SetIndexInTeam(int(m_vehicles.size()));
    m_vehicles.push_back(child);
    if (m_formation)
    {
        AddVehicleToFormation(child);
        if (theObjects)
            theObjects->AddToUpdating(m_formation->GetId());
    }
    // The prototype keeps a new team out of the updating table, so the first vehicle brings it in.
    // RemoveChild takes it out again when the last one leaves.
    if (theObjects)
        theObjects->AddToUpdating(GetId());
    // The vehicle already names the team when it was made as its child:
    // SetParent would then take it off the list again.
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return true;
}

// Keeps each vehicle's own index equal to its place in the list. After index 1 of four is erased,
// the old 2 and 3 become 1 and 2. Validate checks this rule.
void Team::RenumberVehicles()
{
    for (size_t i = 0; i < m_vehicles.size(); ++i)
        TeamVehicleOf(m_vehicles[i])->SetIndexInTeam(int(i));
}

bool Team::RemoveChild(Obj* child)
{
    Obj::RemoveChild(child);
    // A null child or one that is not listed gives -1. This is also how the nested call made by
    // SetParent below ends, once the vehicle has been erased.
    const int index = FindVehicle(child);
    if (!child || index == -1)
        return false;
    m_behaviourDirty = true;
    m_vehicles.erase(m_vehicles.begin() + index);
    // Off the list first: SetParent asks the old parent to remove it again.
    child->SetParent(-1, false);
    TeamVehicleOf(child)->SetIndexInTeam(-1);
    if (m_formation)
        if (IFormationVehicle* member = FormationMemberOf(child))
            m_formation->RemoveVehicle(member);
    // Has to follow the erase, which moved the later vehicles down by one.
    RenumberVehicles();
    // The vehicle that left may have been the slowest: with speeds 20, 12 and 30, losing the 12
    // lets the formation go at 20.
    if (m_formation)
        m_formation->SetLinearVelocity(GetMinCruisingSpeed());
    // An empty team that is to be kept stops updating together with its formation. One with
    // m_removeWhenChildrenDead set stays in the table.
    if (m_vehicles.empty() && !m_removeWhenChildrenDead && theObjects)
    {
        theObjects->RemoveFromUpdating(GetId());
        if (m_formation)
            theObjects->RemoveFromUpdating(m_formation->GetId());
    }
    return true;
}

void Team::DetachChild(Obj* child)
{
    if (child && child == m_formation)
    {
        // The path belongs to the team, so the formation must let go of it before the pointer is
        // forgotten and SetPath can no longer reach the formation.
        m_formation->SetPath(nullptr, true);
        m_formation = nullptr;
    }
}

void Team::OnCreated()
{
    Obj::OnCreated();
    // Made after the base has done its creation step, because the formation is attached through
    // the team's id.
    CreateFormation();
}

void Team::SyncNode()
{
    if (m_formation)
        m_formation->SyncNode();
}

// Checks that the vehicle list, the child table and the formation agree. Equal sizes together with
// the search for each member below mean that the formation holds the same vehicles and no others.
bool Team::Validate() const
{
    const size_t members = m_formation ? m_formation->GetVehicles().size() : 0;
    if (m_formation && members != m_vehicles.size())
        return false;
    for (size_t i = 0; i < m_vehicles.size(); ++i)
    {
        Obj* vehicle = m_vehicles[i];
        if (!vehicle || m_children.find(vehicle->GetId()) == m_children.end() || vehicle->GetParentId() != GetId())
            return false;
        IFormationVehicle* member = FormationMemberOf(vehicle);
        if (member && member->GetIndexInTeam() != int(i))
            return false;
        if (m_formation && member)
        {
            const Formation::VehicleList& list = m_formation->GetVehicles();
            if (std::find(list.begin(), list.end(), member) == list.end())
                return false;
        }
    }
    return true;
}

// ---- formation

void Team::CreateFormation()
{
    const TeamPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    const int id = theObjects->CreateNewObject(info->m_formationPrototypeId, CStr(), -1, -1);
    // A failed creation or an object of another class leaves m_formation null. The team works on
    // without one, which is why the other methods test the pointer.
    m_formation = id < 0 ? nullptr : dynamic_cast<Formation*>(theObjects->GetEntityByObjId(id));
    if (!m_formation)
        return;
    m_formation->SetParent(GetId(), true);
    if (info->m_hasDistance)
        m_formation->SetDistBetweenVehicles(info->m_distBetweenVehicles);
    m_formation->SetAngularVelocity(0.5f);
    // The same 100 that GetMinCruisingSpeed gives an empty team; the first vehicle to join
    // replaces it.
    m_formation->SetLinearVelocity(100.0f);
}

void Team::AddVehicleToFormation(Obj* vehicle)
{
    if (!m_formation)
        return;
    if (IFormationVehicle* member = FormationMemberOf(vehicle))
        m_formation->AddVehicle(member);
    m_formation->SetLinearVelocity(GetMinCruisingSpeed());
}

// The formation can go no faster than its slowest member, with 100 as the ceiling: speeds 140 and
// 120 give 100, 140 and 60 give 60, and no vehicles give 100.
float Team::GetMinCruisingSpeed() const
{
    float slowest = 100.0f;
    for (Obj* vehicle : m_vehicles)
        if (IFormationVehicle* member = FormationMemberOf(vehicle))
            slowest = std::min(slowest, member->GetCruisingSpeed());
    return slowest;
}

// ---- tactic

Obj* Team::GetTactic() const
{
    // The id may come from a save: only a tactic is taken as one, else the
    // next change of tactic would remove what it names.
    return ObjectOfClass<TeamTactic>(m_tacticId);
}

// The old tactic is removed before the new id is stored, since GetTactic finds it through
// m_tacticId.
void Team::SetTactic(Obj* tactic)
{
    if (Obj* current = GetTactic())
        current->Remove();
    if (tactic)
    {
        m_tacticId = tactic->GetId();
        return;
    }
    // Tests the id and not the object: a tactic that has already gone still leaves its orders with
    // the vehicles, and they must be reset.
    if (m_tacticId != -1)
    {
        TeamTacticWithRoles::ResetVehicleOrders(this);
        m_tacticId = -1;
    }
}

void Team::SetDrivingModes(int mode)
{
    for (Obj* vehicle : m_vehicles)
        TeamVehicleOf(vehicle)->SetDrivingMode(mode);
}

void Team::ChooseTactic(int targetId)
{
    // With assignment switched off the present tactic is dropped, and the driving modes stay as
    // they are.
    if (!m_tacticShouldBeAssigned)
    {
        SetTactic(nullptr);
        return;
    }
    bool assigned = false;
    Obj* target = theObjects ? theObjects->GetEntityByObjId(targetId) : nullptr;
    // A target that is missing or no enemy leaves the present tactic in place and only sets the
    // driving modes to 0.
    if (target && target->IsEnemyOf(this))
    {
        const bool isVehicle = dynamic_cast<IVehicle*>(target) != nullptr;
        // Vehicle is tested first, so an object that is both counts as a vehicle. Without a named
        // tactic prototype the best tactic for that kind of target is sought, otherwise the named
        // one is used.
        const bool isTeam = !isVehicle && dynamic_cast<ITeam*>(target) != nullptr;
        if (m_tacticPrototype.empty())
        {
            if (isVehicle)
                AssignBestTacticAgainstVehicle(this, target);
            else if (isTeam)
                AssignBestTacticAgainstTeam(this, target);
            else
                AssignBestTacticAgainstObject(this, target);
        }
        else if (isVehicle)
            AssignNamedTacticAgainstVehicle(this, target, m_tacticPrototype);
        else if (isTeam)
            AssignNamedTacticAgainstTeam(this, target, m_tacticPrototype);
        else
            AssignNamedTacticAgainstObject(this, target, m_tacticPrototype);
        assigned = true;
    }
    SetDrivingModes(assigned ? 1 : 0);
}

void Team::AttackTarget(int targetId)
{
    // Chosen before the command is added, so the AI meets the command with the tactic decided. The
    // command is added even if no tactic was assigned.
    ChooseTactic(targetId);
    AIParam target;
    target.SetId(targetId);
    m_ai.AddCommand(2, target);
}

void Team::SetDestination(const CVector& destination)
{
    AIParam where;
    where.SetVector(destination);
    m_ai.SetCommand(1, where);
}

void Team::HoldFire(int msc)
{
    for (Obj* vehicle : m_vehicles)
        TeamVehicleOf(vehicle)->StartBurstTimer(msc);
}

void Team::SetFrozen(bool frozen)
{
    // A repeated call changes nothing, so it does not override a vehicle whose updating was
    // switched elsewhere in the meantime.
    if (frozen == m_frozen)
        return;
    for (Obj* vehicle : m_vehicles)
        TeamVehicleOf(vehicle)->SetUpdatingEnabled(!frozen);
    m_frozen = frozen;
}

void Team::RemoveVehicles()
{
    // Each removal reaches the team as GE_OBJECT_DIE later: walk a copy.
    const VehicleList vehicles = m_vehicles;
    for (Obj* vehicle : vehicles)
        vehicle->Remove();
}

void Team::Remove()
{
    Obj::Remove();
    // A copy again, as RemoveChild would shrink the list under the loop.
    const VehicleList vehicles = m_vehicles;
    for (Obj* vehicle : vehicles)
        vehicle->Remove();
    if (m_formation)
        m_formation->Remove();
    if (Obj* tactic = GetTactic())
        tactic->Remove();
    // Runs even if the tactic object was already gone, so that no vehicle keeps orders from it and
    // the id names nothing afterwards.
    if (m_tacticId != -1)
    {
        TeamTacticWithRoles::ResetVehicleOrders(this);
        m_tacticId = -1;
    }
}

void Team::SetPassed()
{
    Obj::SetPassed();
    if (m_formation)
        m_formation->SetPassed();
    for (Obj* vehicle : m_vehicles)
        vehicle->SetPassed();
    if (Obj* tactic = GetTactic())
        tactic->SetPassed();
    m_ai.SetCommand(kLeaveMapCommand);
    // Carries out the leave command at once instead of waiting for the team's next update.
    m_ai.AIAction(this);
    m_behaviourDirty = true;
}

// ---- geometry

float Team::GetDistToPhysicObj(const Obj* object) const
{
    if (!object)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: NULL object passed to GetDistToPhysicObj of " + Describe());
        return 1e10f;
    }
    // Also the answer for a team without vehicles, so an empty team never counts as near.
    float nearest = 1e10f;
    const CVector at = GetObjectGroundPosition(object);
    for (Obj* vehicle : m_vehicles)
        nearest = std::min(nearest, (TeamVehicleOf(vehicle)->GetPosition() - at).Length());
    return nearest;
}

CVector Team::GetCenter() const
{
    CVector sum(0, 0, 0);
    // Avoids dividing by zero; the origin stands for an empty team. Otherwise it is the plain
    // mean: (0, 0, 0) and (10, 0, 20) give (5, 0, 10).
    if (m_vehicles.empty())
        return sum;
    for (Obj* vehicle : m_vehicles)
        sum = sum + TeamVehicleOf(vehicle)->GetPosition();
    return sum * (1.0f / float(m_vehicles.size()));
}

CVector Team::GetTargetsCenter() const
{
    TeamTacticWithRoles::PositionList targets;
    // The role targets are read only while the tactic is alive. Without one the list stays empty
    // and the origin is returned, which a caller cannot tell from a real centre there.
    if (IsTacticAlive())
        TeamTacticWithRoles::GetRoleTargetPositions(const_cast<Team*>(this), targets);
    CVector sum(0, 0, 0);
    if (targets.empty())
        return sum;
    for (const CVector& target : targets)
        sum = sum + target;
    return sum * (1.0f / float(targets.size()));
}

bool Team::IsFarFromTargets() const
{
    // Compares the two mean points, not the nearest pair, and a distance of exactly
    // kFarFromTargets is not yet far.
    return (GetTargetsCenter() - GetCenter()).Length() > kFarFromTargets;
}
