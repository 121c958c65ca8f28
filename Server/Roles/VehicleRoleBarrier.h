#pragma once
// VehicleRoleBarrier: puts its vehicle in its target's path, 10 ahead of
// it along its heading, and drives at the target itself once it is ahead
// of it. Aimed at a team it chooses none of its vehicles.
#include "Server/Roles/VehicleRole.h"

class VehicleRoleBarrierPrototypeInfo : public VehicleRolePrototypeInfo
{
public:

    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float Score(Obj* vehicle, Obj* targetVehicle) override;
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;

};

class VehicleRoleBarrier : public VehicleRole
{
    DECLARE_RTCLASS(VehicleRoleBarrier)
public:
    explicit VehicleRoleBarrier(const VehicleRoleBarrierPrototypeInfo* info);
    Object* Clone() override;
    VehicleRoleBarrierPrototypeInfo* GetPrototypeInfo() const override;

    void Update(float dt, Obj* vehicle) override;
    void SetTargetVehicle(Obj* object) override;
    void SetTargetTeam(Obj* object) override;
    CVector GetBlockPoint(Obj* vehicle);
};
