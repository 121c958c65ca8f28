// TeamTactic and TeamTacticWithRoles: the class records, the prototype of
// a tactic with roles, the role list, evaluation and application, and what
// the team asks of its vehicles' roles.
#include "Server/Roles/TeamTactic.h"

#include "Server/DataFile.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Roles/VehicleRole.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Random.h"

#include <utility>

namespace {

Object* CreateTacticDirectly()
{
    // Class records need a creation function, but a tactic with roles must have its prototype, so
    // it is made by the prototype's CreateObject.
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

// The record holds this function's address, not the base record, so it does not depend on the
// order in which static objects are initialised.
rtClass* TeamTacticBase()
{
    return Obj::GetStaticClass();
}

rtClass* TeamTacticWithRolesBase()
{
    return TeamTactic::GetStaticClass();
}

VehicleRolePrototypeInfo* RoleInfoOf(int prototypeId)
{
    return G_PROTOTYPE_MANAGER ? dynamic_cast<VehicleRolePrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototypeId))
                               : nullptr;
}

// One entry of the score matrix; a slot without a role prototype scores 0.
float ScoreSlot(TeamTacticWithRoles::TargetKind kind, int prototypeId, Obj* vehicle, Obj* target)
{
    VehicleRolePrototypeInfo* info = RoleInfoOf(prototypeId);
    if (!info)
        return 0.0f;
    switch (kind)
    {
    case TeamTacticWithRoles::AGAINST_VEHICLE:
        return info->Score(vehicle, target);
    case TeamTacticWithRoles::AGAINST_TEAM:
    {
        // Only the score matters here, so the chosen vehicle is thrown away; AimRole asks for it
        // again once the slot has been given to a vehicle.
        Obj* scratch = nullptr;
        return info->ChooseTargetInTeam(vehicle, target, scratch);
    }
    case TeamTacticWithRoles::AGAINST_OBJECT:
        break;
    }
    return info->ScoreForObject(vehicle, target);
}

void AimRole(TeamTacticWithRoles::TargetKind kind, VehicleRole* role, Obj* vehicle, Obj* target)
{
    switch (kind)
    {
    case TeamTacticWithRoles::AGAINST_VEHICLE:
        role->SetTargetVehicle(target);
        return;
    case TeamTacticWithRoles::AGAINST_TEAM:
    {
        // The order of the two setters matters. In a RetargetedMoverRole each of them also sets
        // the target object, so the last call wins: the role ends up moving against the chosen
        // vehicle and not against the team.
        Obj* chosen = nullptr;
        role->ChooseTargetInTeam(vehicle, target, chosen);
        role->SetTargetTeam(target);
        role->SetTargetVehicle(chosen);
        return;
    }
    case TeamTacticWithRoles::AGAINST_OBJECT:
        break;
    }
    role->SetTargetObj(target);
}

int VehicleCountOf(Obj* team)
{
    const ITeam* members = dynamic_cast<const ITeam*>(team);
    // An object that is not a team counts as a team without vehicles, so the loops over its
    // members do nothing.
    return members ? members->GetVehicleCount() : 0;
}

Obj* VehicleOf(Obj* team, int index)
{
    const ITeam* members = dynamic_cast<const ITeam*>(team);
    return members ? members->GetVehicle(index) : nullptr;
}

}  // namespace

// ---- class records

rtClass TeamTactic::s_rtClass = {"TeamTactic", sizeof(TeamTactic), &CreateTacticDirectly, &TeamTacticBase, -1, nullptr,
                                 0};
rtClass TeamTacticWithRoles::s_rtClass = {"TeamTacticWithRoles", sizeof(TeamTacticWithRoles), &CreateTacticDirectly,
                                          &TeamTacticWithRolesBase, -1, nullptr, 0};

Object* TeamTactic::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

Object* TeamTacticWithRoles::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

TeamTacticWithRolesPrototypeInfo* TeamTacticWithRoles::GetPrototypeInfo() const
{
    return dynamic_cast<TeamTacticWithRolesPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- prototype

bool TeamTacticWithRolesPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Only names are kept here, since a role prototype may be read later than the tactic that
    // names it; PostLoad turns them into ids. Clearing first keeps a second load from adding to
    // the list.
    m_roleNames.clear();
    ForEachChildElement(doc, element, "Role", [this](XmlNode* role) {
        const char* name = role->GetAttribute("Prototype");
        m_roleNames.push_back(CStr(name ? name : ""));
    });
    return true;
}

void TeamTacticWithRolesPrototypeInfo::PostLoad()
{
    // Names that fail are skipped, so this list can be shorter than m_roleNames and their indices
    // need not agree. A name given twice stays twice and so fills two slots in each round of the
    // list.
    m_roleIds.clear();
    for (const CStr& name : m_roleNames)
    {
        if (!G_PROTOTYPE_MANAGER)
            continue;
        const int id = G_PROTOTYPE_MANAGER->GetPrototypeId(name);
        // A prototype of another class would give its slot no role object.
        if (id == -1 || !RoleInfoOf(id))
        {
            G_PROTOTYPE_MANAGER->LogOnce(LOG_LEVEL_INFO, CStr("Unknown role prototype: ") + name);
            continue;
        }
        m_roleIds.push_back(id);
    }
}

Obj* TeamTacticWithRolesPrototypeInfo::CreateObject()
{
    return new TeamTacticWithRoles(this);
}

// ---- the role list

const TeamTacticWithRoles::RoleList& TeamTacticWithRoles::GetRolePrototypeIds() const
{
    // The function returns a reference, so the empty answer must outlive the call.
    static const RoleList s_none;
    const TeamTacticWithRolesPrototypeInfo* prototypeInfo = GetPrototypeInfo();
    QEL_ASSERT(prototypeInfo);
    return prototypeInfo ? prototypeInfo->m_roleIds : s_none;
}

TeamTacticWithRoles::RoleList TeamTacticWithRoles::MakeRoleList(Obj* /*team*/, int n) const
{
    const RoleList& ids = GetRolePrototypeIds();
    RoleList list;
    // Without an id the list could never grow.
    if (ids.empty())
        return list;
    // Whole copies of the prototype's list are appended until there are at least n slots: two ids
    // and five vehicles give A B A B A B, six entries, of which one must go.
    while (int(list.size()) < n)
        list.insert(list.end(), ids.begin(), ids.end());
    // Each step swaps entry i with one of the entries 0 to i: the product shifted by 15 scales a
    // draw below 32768 to that range. For i = 3 a draw of 16384 gives 4 * 16384 >> 15 = 2, and the
    // highest, 32767, gives 3. When the copies fit n exactly, nothing is drawn and the order is
    // the prototype's.
    if (int(list.size()) > n)
    {
        // The slots the cut leaves out are drawn at random.
        for (size_t i = 1; i < list.size(); ++i)
            std::swap(list[i], list[(size_t(i + 1) * size_t(EngineRand())) >> 15]);
        list.resize(size_t(n));
    }
    return list;
}

float TeamTacticWithRoles::AssignRoles(TargetKind kind, const RoleList& roles, Obj* team, Obj* target,
                                       Assignment& assignment)
{
    // The matrix is square because the solver needs as many slots as vehicles; a column without a
    // role would keep its zeros.
    const int n = VehicleCountOf(team);
    ScoreMatrix scores = MakeScoreMatrix(n, n);
    for (int v = 0; v < n; ++v)
    {
        Obj* vehicle = VehicleOf(team, v);
        for (int k = 0; k < n && size_t(k) < roles.size(); ++k)
            scores[size_t(v)][size_t(k)] = ScoreSlot(kind, roles[size_t(k)], vehicle, target);
    }
    // The best total can differ from giving each vehicle its own best slot in turn: with rows (5,
    // 4) and (4, 1) that would total 5 + 1 = 6, while the solver takes 4 + 4 = 8.
    assignment = SolveAssignment(scores);
    return AssignmentScore(scores, assignment);
}

// ---- evaluation and application

float TeamTacticWithRoles::Evaluate(TargetKind kind, Obj* team, Obj* target)
{
    const int n = VehicleCountOf(team);
    const RoleList roles = MakeRoleList(team, n);
    // The sizes differ when the team has vehicles but the prototype has no usable role, and -1
    // reports that. A team without vehicles passes the test and scores 0.
    if (int(roles.size()) != n)
        return -1.0f;
    Assignment assignment;
    return AssignRoles(kind, roles, team, target, assignment);
}

void TeamTacticWithRoles::Apply(TargetKind kind, Obj* team, Obj* target)
{
    const int n = VehicleCountOf(team);
    // The list is drawn afresh, not taken from Evaluate, so when it has to be cut the roles
    // applied may differ from those that were scored.
    const RoleList roles = MakeRoleList(team, n);
    if (int(roles.size()) != n || !theObjects)
        return;
    Assignment assignment;
    AssignRoles(kind, roles, team, target, assignment);
    for (int v = 0; v < n; ++v)
    {
        Obj* vehicle = VehicleOf(team, v);
        IVehicle* driven = dynamic_cast<IVehicle*>(vehicle);
        // The assignment gives a column of the matrix, which is an index into roles; it is in
        // range because roles has exactly n entries.
        const int prototypeId = roles[size_t(assignment[size_t(v)])];
        const int id = driven ? theObjects->CreateNewObject(prototypeId, CStr(), -1, -1) : -1;
        Obj* made = id < 0 ? nullptr : theObjects->GetEntityByObjId(id);
        VehicleRole* role = dynamic_cast<VehicleRole*>(made);
        if (!role)
        {
            KLOG(LOG_LEVEL_INFO, CStr("Error: no role of prototype '") +
                                     (G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(prototypeId) : CStr()) +
                                     "' could be made for " + (vehicle ? vehicle->Describe() : CStr("no vehicle")));
            // An object of another class was created all the same and no vehicle will hold it, so
            // it is removed here.
            if (made)
                made->Remove();
            // SetRole is not reached, so this vehicle keeps the role it had while the others get
            // their new ones.
            continue;
        }
        // Aimed before it is handed over, so the vehicle receives a role that already has its
        // target.
        AimRole(kind, role, vehicle, target);
        driven->SetRole(role);
    }
}

float TeamTacticWithRoles::EvaluateAgainstVehicle(Obj* team, Obj* target)
{
    return Evaluate(AGAINST_VEHICLE, team, target);
}

float TeamTacticWithRoles::EvaluateAgainstTeam(Obj* team, Obj* target)
{
    return Evaluate(AGAINST_TEAM, team, target);
}

float TeamTacticWithRoles::EvaluateAgainstObject(Obj* team, Obj* target)
{
    return Evaluate(AGAINST_OBJECT, team, target);
}

void TeamTacticWithRoles::ApplyAgainstVehicle(Obj* team, Obj* target)
{
    Apply(AGAINST_VEHICLE, team, target);
}

void TeamTacticWithRoles::ApplyAgainstTeam(Obj* team, Obj* target)
{
    Apply(AGAINST_TEAM, team, target);
}

void TeamTacticWithRoles::ApplyAgainstObject(Obj* team, Obj* target)
{
    Apply(AGAINST_OBJECT, team, target);
}

// ---- what the team asks of its vehicles' roles

void TeamTacticWithRoles::ResetVehicleOrders(Obj* team)
{
    const int n = VehicleCountOf(team);
    for (int v = 0; v < n; ++v)
    {
        IVehicle* driven = dynamic_cast<IVehicle*>(VehicleOf(team, v));
        // A vehicle without a role is passed over entirely, so its burst fire is left as it is.
        if (!driven || !driven->GetRole())
            continue;
        driven->SetRole(nullptr);
        driven->FireInBursts(false, 0.0f, nullptr);
    }
}

void TeamTacticWithRoles::GetRoleTargetPositions(Obj* team, PositionList& out)
{
    out.clear();
    const int n = VehicleCountOf(team);
    out.reserve(size_t(n));
    for (int v = 0; v < n; ++v)
    {
        const IVehicle* driven = dynamic_cast<const IVehicle*>(VehicleOf(team, v));
        const VehicleRole* role = driven ? dynamic_cast<const VehicleRole*>(driven->GetRole()) : nullptr;
        // Vehicles without a role or target add nothing, so an index in out is not a vehicle
        // index; a target shared by several roles appears once for each.
        if (Obj* target = role ? role->GetTargetObj() : nullptr)
            out.push_back(GetObjectMassCenter(target));
    }
}
