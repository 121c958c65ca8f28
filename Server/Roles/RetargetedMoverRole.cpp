/*
 * Defers the making of a mover: a new target only drops the old one and records the target's id,
 * and the next update that passes the target check builds the replacement through MakeMover before
 * moving and firing.
 */
#include "Server/Roles/RetargetedMoverRole.h"

#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Roles/RoleMover.h"

RetargetedMoverRole::~RetargetedMoverRole()
{
    delete m_mover;
}

void RetargetedMoverRole::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    SetTargetObj(object);
}

void RetargetedMoverRole::SetTargetTeam(Obj* object)
{
    VehicleRole::SetTargetTeam(object);
    SetTargetObj(object);
}

void RetargetedMoverRole::SetTargetObj(Obj* object)
{
    VehicleRole::SetTargetObj(object);
    delete m_mover;
    m_mover = nullptr;
    if (object)
    {
        m_moverTargetId = object->GetId();
        m_moverPending = true;
    }
}

void RetargetedMoverRole::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    if (m_moverPending)
        CreateMover(vehicle);
    MoveByMover(vehicle, m_mover, dt);
    Fire(vehicle, dt);
}

void RetargetedMoverRole::CreateMover(Obj* vehicle)
{
    // Cleared before the target is tested, so a target that cannot be moved against is tried once,
    // not on every update.
    m_moverPending = false;
    delete m_mover;
    m_mover = nullptr;
    // Only a physical object can be moved against; no number is drawn then.
    if (!vehicle || !dynamic_cast<PhysicObj*>(Resolve(m_moverTargetId)))
        return;
    m_mover = MakeMover(vehicle, m_moverTargetId);
}
