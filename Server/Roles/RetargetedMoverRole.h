#pragma once
// RetargetedMoverRole: what the cheater and the meat share. Each
// retargeting drops the role's mover and asks for a new one at the next
// update, made by the kind against the new target; only a physical target
// can be moved against, and without a mover the vehicle holds where it is.
// The frame: the target check, the mover if one is due, the move, the fire.
#include "Server/Roles/VehicleRole.h"

class RetargetedMoverRole : public VehicleRole
{
public:
    ~RetargetedMoverRole() override;

    void Update(float dt, Obj* vehicle) override;
    void SetTargetVehicle(Obj* object) override;
    void SetTargetTeam(Obj* object) override;
    void SetTargetObj(Obj* object) override;

    void CreateMover(Obj* vehicle);
    RoleMover* GetMover() const { return m_mover; }
    bool IsMoverPending() const { return m_moverPending; }

protected:
    using VehicleRole::VehicleRole;
    // The kind's mover for the vehicle against the target of the id.
    virtual RoleMover* MakeMover(Obj* vehicle, int targetId) = 0;

private:
    RoleMover* m_mover = nullptr;  // owned
    int m_moverTargetId = -1;
    bool m_moverPending = false;
};
