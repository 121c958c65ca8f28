#pragma once
// VehicleRoleCheater: drives its vehicle by a three-phase mover against its
// target (beside it, along its own course, ahead of it), remade after
// every retargeting at the next update. A target without a body gets no
// mover, and the vehicle then holds where it is.
#include "Server/Roles/RetargetedMoverRole.h"

class VehicleRoleCheaterPrototypeInfo : public VehicleRolePrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // The vehicle's maximum speed plus its gun value; 0 for none.
    float Score(Obj* vehicle, Obj* targetVehicle) override;
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;
};

class VehicleRoleCheater : public RetargetedMoverRole
{
    DECLARE_RTCLASS(VehicleRoleCheater)
public:
    explicit VehicleRoleCheater(const VehicleRoleCheaterPrototypeInfo* info);
    Object* Clone() override;
    VehicleRoleCheaterPrototypeInfo* GetPrototypeInfo() const override;

private:
    RoleMover* MakeMover(Obj* vehicle, int targetId) override;
};
