// TeamTacticWithRoles: what the team asks of the roles of its vehicles.
#include "Server/Roles/TeamTactic.h"

#include "Server/ObjectInterfaces.h"

// No role class exists yet: no vehicle holds a role, so there is nothing
// to clear and no role target to report. The roles' issue fills both in.
void TeamTacticWithRoles::ResetVehicleOrders(Obj*) {}

void TeamTacticWithRoles::GetRoleTargetPositions(Obj* team, PositionList& out)
{
    out.clear();
    if (ITeam* members = dynamic_cast<ITeam*>(team))
        out.reserve(size_t(members->GetVehicleCount()));
}
