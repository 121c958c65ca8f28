// Vehicle: what its team asks of it (its index, held fire, frozen
// updating), its entry of the team's side-step map, and its role.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Team.h"
#include "Server/Roles/VehicleRole.h"

void Vehicle::SetUpdatingEnabled(bool on)
{
    if (on)
    {
        if (!m_updatingSwitchedOff)
            return;
        m_updatingSwitchedOff = false;
        EnableUpdating();
        return;
    }
    if (m_updatingSwitchedOff || !(m_flags & OBJ_FLAG_UPDATING))
        return;
    m_updatingSwitchedOff = true;
    DisableUpdating();
}

CVector Vehicle::GetTeamSideStep() const
{
    const Team* team = dynamic_cast<const Team*>(GetParent());
    if (!team)
        return CVector(0, 0, 0);
    const Team::SideStepMap& steps = team->GetSideStepMap();
    const auto found = steps.find(GetId());
    return found == steps.end() ? CVector(0, 0, 0) : found->second;
}

// ---- the role

Obj* Vehicle::GetRole() const
{
    return ObjectOfClass<VehicleRole>(m_roleId);
}

void Vehicle::SetRole(Obj* role)
{
    // Handing the vehicle its own role again must not remove it, nor is a
    // role already on its way out removed twice.
    Obj* previous = GetRole();
    if (previous && previous != role && !previous->IsRemoved())
        previous->Remove();
    m_roleId = role ? role->GetId() : -1;
}

