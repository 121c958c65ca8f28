#pragma once
// TeamTactic: the tactics a team fights with. A tactic is an object of the
// container made from a prototype of resource type "TEAMTACTIC"; it rates
// itself against a target (higher is better) and, once chosen, gives the
// team's vehicles their roles against it. The team refers to its tactic
// by id only; a tactic keeps no state between calls (all it needs comes
// from its prototype, the team and the target). Tactics are made from
// their prototypes only, never from the class record, and never cloned.
//
// TeamTacticWithRoles: its prototype lists role prototypes ("Role"
// elements). The team's n vehicles are matched to n role slots by the
// Hungarian method (RoleAssignment.h) on the roles' scores; the total of
// the best matching is the tactic's value. The role list repeats the
// prototype's roles in order until it covers the team; a longer list is
// shuffled by the engine's generator before it is cut. A tactic whose
// roles all failed to resolve answers -1 against a team with vehicles and
// gives no roles.
//
// Errors: an unknown role prototype name (or one that names no role's
// prototype) is logged when the prototypes are loaded and gets no
// slot; a role object that cannot be made is logged and its vehicle keeps
// the role it had.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Roles/RoleAssignment.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class TeamTactic : public Obj
{
    DECLARE_RTCLASS(TeamTactic)
public:
    explicit TeamTactic(const PrototypeInfo* info) : Obj(info) {}
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    // Ratings of the tactic for the team against the target; higher is
    // better, -1 or less is never chosen.
    virtual float EvaluateAgainstVehicle(Obj* team, Obj* target) = 0;
    virtual float EvaluateAgainstTeam(Obj* team, Obj* target) = 0;
    virtual float EvaluateAgainstObject(Obj* team, Obj* target) = 0;
    // The team's vehicles get their roles against the target.
    virtual void ApplyAgainstVehicle(Obj* team, Obj* target) = 0;
    virtual void ApplyAgainstTeam(Obj* team, Obj* target) = 0;
    virtual void ApplyAgainstObject(Obj* team, Obj* target) = 0;
};

// The prototype of a tactic class without roles: it makes no object.
class TeamTacticPrototypeInfo : public PrototypeInfo
{
};

class TeamTacticWithRolesPrototypeInfo : public PrototypeInfo
{
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;
    typedef std::vector<int, KernelAllocator<int>> IdList;

    // The base keys, then the "Prototype" of every "Role" child in order
    // (empty when missing); false when the base keys fail.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Resolves the names; an unknown one, or one of a prototype that is no
    // role's, is logged ("Unknown role prototype: <name>") and left out.
    void PostLoad() override;
    Obj* CreateObject() override;

    NameList m_roleNames;  // "Role" "Prototype", in document order
    IdList m_roleIds;      // the names that resolved, in the same order
};

class TeamTacticWithRoles : public TeamTactic
{
    DECLARE_RTCLASS(TeamTacticWithRoles)
public:
    typedef std::vector<CVector, KernelAllocator<CVector>> PositionList;
    typedef TeamTacticWithRolesPrototypeInfo::IdList RoleList;

    explicit TeamTacticWithRoles(const TeamTacticWithRolesPrototypeInfo* info) : TeamTactic(info) {}
    Object* Clone() override;
    TeamTacticWithRolesPrototypeInfo* GetPrototypeInfo() const override;

    // The total score of the best assignment of a fresh role list; 0 for a
    // team without vehicles, -1 when no role could fill its slots.
    float EvaluateAgainstVehicle(Obj* team, Obj* target) override;
    float EvaluateAgainstTeam(Obj* team, Obj* target) override;
    float EvaluateAgainstObject(Obj* team, Obj* target) override;
    // Every vehicle of the team, in order, gets a new role of its slot in
    // a fresh assignment: aimed at the vehicle; at the team (and the
    // vehicle of it the role chooses, or none); at the object.
    void ApplyAgainstVehicle(Obj* team, Obj* target) override;
    void ApplyAgainstTeam(Obj* team, Obj* target) override;
    void ApplyAgainstObject(Obj* team, Obj* target) override;

    // The resolved role prototype ids of the prototype (asserted to exist).
    const RoleList& GetRolePrototypeIds() const;
    // n role prototype ids; empty when the prototype has none that
    // resolved.
    RoleList MakeRoleList(Obj* team, int n) const;

    // The kinds of target a role list is scored against.
    enum TargetKind
    {
        AGAINST_VEHICLE,
        AGAINST_TEAM,
        AGAINST_OBJECT,
    };
    // The score matrix of the team's vehicles (rows) and the role slots
    // (columns), solved; answers the total. The role list must be as long
    // as the team's vehicle list.
    static float AssignRoles(TargetKind kind, const RoleList& roles, Obj* team, Obj* target, Assignment& assignment);

    // Every vehicle of the team that has a role loses it and holds fire.
    static void ResetVehicleOrders(Obj* team);
    // The mass centres of the targets of the team's vehicles' roles, in
    // vehicle order; vehicles without a role and roles whose target is
    // gone are skipped.
    static void GetRoleTargetPositions(Obj* team, PositionList& out);

private:
    float Evaluate(TargetKind kind, Obj* team, Obj* target);
    void Apply(TargetKind kind, Obj* team, Obj* target);
};
