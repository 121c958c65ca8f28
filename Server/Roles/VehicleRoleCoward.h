#pragma once
// VehicleRoleCoward: keeps its vehicle out of its target's reach: inside
// one and a half times the target's firing range it drives straight away
// from the target, otherwise it holds where it is. Its prototype suits no
// vehicle (every score is 0) and shortens the vehicle's own reach to 0.3.
#include "Server/Roles/VehicleRole.h"

class VehicleRoleCowardPrototypeInfo : public VehicleRolePrototypeInfo
{
public:
    VehicleRoleCowardPrototypeInfo();
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float Score(Obj* vehicle, Obj* targetVehicle) override;
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;

};

class VehicleRoleCoward : public VehicleRole
{
    DECLARE_RTCLASS(VehicleRoleCoward)
public:
    explicit VehicleRoleCoward(const VehicleRoleCowardPrototypeInfo* info);
    Object* Clone() override;
    VehicleRoleCowardPrototypeInfo* GetPrototypeInfo() const override;

    void Update(float dt, Obj* vehicle) override;
    void SetTargetVehicle(Obj* object) override;
    void SetTargetTeam(Obj* object) override;
    // The point as far beyond the vehicle as the target is behind it while
    // the target reaches it, else the vehicle's own position.
    CVector GetFleePoint(Obj* vehicle);
};
