#pragma once
// VehicleRoleMeat: drives its vehicle by a flank or a figure-eight mover
// against its target, the kind and its size drawn from the engine's
// generator each time the mover is made (after every retargeting, at the
// next update): a flank at 2 to 5 vehicle sizes, or a figure eight of 5 to
// 10 vehicle sizes. A target without a body gets no mover, and the
// vehicle then holds where it is.
#include "Server/Roles/RetargetedMoverRole.h"

class VehicleRoleMeatPrototypeInfo : public VehicleRolePrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // The vehicle's maximum speed plus its gun value; 0 for none.
    float Score(Obj* vehicle, Obj* targetVehicle) override;
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;
};

class VehicleRoleMeat : public RetargetedMoverRole
{
    DECLARE_RTCLASS(VehicleRoleMeat)
public:
    explicit VehicleRoleMeat(const VehicleRoleMeatPrototypeInfo* info);
    Object* Clone() override;
    VehicleRoleMeatPrototypeInfo* GetPrototypeInfo() const override;

private:
    RoleMover* MakeMover(Obj* vehicle, int targetId) override;
};
