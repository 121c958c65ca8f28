#pragma once
// VehicleRolePendulum: swings its vehicle round its target on an ellipse,
// semi-axis A along Direction and B across it, starting beside the
// target; after three turns the ellipse takes a new random direction. The
// angle advances with the vehicle's maximum speed; with A and B both 0 it
// stands still (the vehicle holds the start point beside the target).
#include "Server/Roles/VehicleRole.h"

class VehicleRolePendulumPrototypeInfo : public VehicleRolePrototypeInfo
{
public:

    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float Score(Obj* vehicle, Obj* targetVehicle) override;
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;

    float m_a = 0.0f;  // "A": semi-axis along the direction
    float m_b = 0.0f;  // "B": semi-axis across it
};

class VehicleRolePendulum : public VehicleRole
{
    DECLARE_RTCLASS(VehicleRolePendulum)
public:
    explicit VehicleRolePendulum(const VehicleRolePendulumPrototypeInfo* info);
    Object* Clone() override;
    VehicleRolePendulumPrototypeInfo* GetPrototypeInfo() const override;

    void Update(float dt, Obj* vehicle) override;
    void SetTargetVehicle(Obj* object) override;
    void SetTargetTeam(Obj* object) override;
    // This frame's point on the ellipse; advances Angle for dt.
    CVector GetSwingPoint(Obj* vehicle, float dt);

    // "Direction" ("%.3f %.3f") and "Angle" after the base keys; a missing
    // attribute keeps its value (the direction kept to three decimals).
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    float GetDirectionX() const { return m_directionX; }
    float GetDirectionZ() const { return m_directionZ; }
    float GetAngle() const { return m_angle; }
    void SetDirection(float x, float z)
    {
        m_directionX = x;
        m_directionZ = z;
    }
    void SetAngle(float angle) { m_angle = angle; }

private:
    float m_directionX = 1.0f;  // unit vector in the ground plane
    float m_directionZ = 0.0f;
    float m_angle = 0.0f;       // radians, 0 .. just past 6 pi
};
