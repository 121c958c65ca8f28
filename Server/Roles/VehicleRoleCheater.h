#pragma once
// VehicleRoleCheater: drives its vehicle by a three-phase mover against its
// target (beside it, along its own course, ahead of it), remade after
// every retargeting at the next update. A target without a body gets no
// mover, and the vehicle then holds where it is.
#include "Server/Roles/VehicleRole.h"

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

class VehicleRoleCheater : public VehicleRole
{
    DECLARE_RTCLASS(VehicleRoleCheater)
public:
    explicit VehicleRoleCheater(const VehicleRoleCheaterPrototypeInfo* info);
    ~VehicleRoleCheater() override;
    Object* Clone() override;
    VehicleRoleCheaterPrototypeInfo* GetPrototypeInfo() const override;

    void Update(float dt, Obj* vehicle) override;
    // A vehicle or team is driven against and shot at too.
    void SetTargetVehicle(Obj* object) override;
    void SetTargetTeam(Obj* object) override;
    // The mover goes; a new one is made for the object at the next update.
    void SetTargetObj(Obj* object) override;

    // Makes the pending mover for the vehicle (none for a target that is
    // not a physical object).
    void CreateMover(Obj* vehicle);
    RoleMover* GetMover() const { return m_mover; }
    bool IsMoverPending() const { return m_moverPending; }

private:
    RoleMover* m_mover = nullptr;  // owned
    int m_moverTargetId = -1;
    bool m_moverPending = false;
};
