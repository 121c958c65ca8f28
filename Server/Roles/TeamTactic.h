#pragma once
// TeamTactic: the base of the tactics a team fights with. A tactic is an
// object of the container made from a prototype of resource type
// "TEAMTACTIC"; it rates itself against a target (higher is better) and,
// once chosen, makes the team act on it (hands its roles to the team's
// vehicles). The team refers to its tactic by object id only.
//
// TeamTacticWithRoles holds what the team asks of the roles its tactic
// handed out: clearing them, and where their targets are. Roles are read
// through the vehicles' role ids; a vehicle without a role is left alone.
#include "Server/Objects/Base/Obj.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <vector>

class TeamTactic : public Obj
{
public:
    explicit TeamTactic(const PrototypeInfo* info) : Obj(info) {}

    // Ratings of the tactic for the team against the target; higher is
    // better, -1 or less is never chosen.
    virtual float EvaluateAgainstVehicle(Obj* team, Obj* target) = 0;
    virtual float EvaluateAgainstTeam(Obj* team, Obj* target) = 0;
    virtual float EvaluateAgainstObject(Obj* team, Obj* target) = 0;
    // The team acts on the target.
    virtual void ApplyAgainstVehicle(Obj* team, Obj* target) = 0;
    virtual void ApplyAgainstTeam(Obj* team, Obj* target) = 0;
    virtual void ApplyAgainstObject(Obj* team, Obj* target) = 0;
};

class TeamTacticWithRoles
{
public:
    typedef std::vector<CVector, KernelAllocator<CVector>> PositionList;

    // Every vehicle of the team that has a role loses it (its destination
    // and path with it). The team without vehicles changes nothing.
    static void ResetVehicleOrders(Obj* team);
    // The positions of the targets of the team's vehicles' roles, in
    // vehicle order; vehicles without a role are skipped.
    static void GetRoleTargetPositions(Obj* team, PositionList& out);
};
