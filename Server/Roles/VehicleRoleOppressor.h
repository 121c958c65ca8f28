#pragma once
// VehicleRoleOppressor: escorts its target at a fixed offset in the
// target's own frame ("OppressionShift": ahead along its heading, then to
// its side), so the vehicle keeps its place beside the target as it turns.
#include "Server/Roles/VehicleRole.h"

class VehicleRoleOppressorPrototypeInfo : public VehicleRolePrototypeInfo
{
public:

    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float Score(Obj* vehicle, Obj* targetVehicle) override;
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;

    // "OppressionShift" "%f %f": along the heading, then across; (0, 0)
    // when missing.
    float m_shift[2] = {0.0f, 0.0f};
};

class VehicleRoleOppressor : public VehicleRole
{
    DECLARE_RTCLASS(VehicleRoleOppressor)
public:
    explicit VehicleRoleOppressor(const VehicleRoleOppressorPrototypeInfo* info);
    Object* Clone() override;
    VehicleRoleOppressorPrototypeInfo* GetPrototypeInfo() const override;

    void Update(float dt, Obj* vehicle) override;
    void SetTargetVehicle(Obj* object) override;
    void SetTargetTeam(Obj* object) override;
    CVector GetEscortPoint(Obj* vehicle);
};
