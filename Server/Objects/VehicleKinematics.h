#pragma once
// VehicleKinematics: how a vehicle moves while the physics world does not
// move it (far from the player): a point on the ground pushed by the
// engine through the gear box, held back by soil friction, the slope and
// rolling resistance, and turned like a bicycle by its steering wheels.
//
// Ownership: the vehicle owns its record; the record's back reference does
// not own. The velocity survives the switches between the two modes.
#include "core/CVector.h"

class Vehicle;

class VehicleKinematics
{
public:
    // The wheel radius comes from the first present wheel's sphere (1
    // without one).
    explicit VehicleKinematics(Vehicle* vehicle);

    // The wheels' angular speed in rad/s, signed by the motion along the
    // vehicle's direction; 0 without wheels.
    float GetWheelSpeed() const;
    // The gear the gear box would choose at this wheel speed and its rpm.
    void GetGearAndRpm(float& speed, float& rpm, int& gear) const;
    // One step along the ground.
    void Move(float dt);
    // Move, then the turn of the steering wheels.
    void Turn(float dt);

    const CVector& GetVelocity() const { return m_velocity; }
    void SetVelocity(const CVector& velocity) { m_velocity = velocity; }
    float GetWheelRadius() const { return m_wheelRadius; }

private:
    // Traction (driving) or braking friction, given the slope force and
    // the normal force.
    void ComputeDriveForces(const CVector& slope, float normal, float friction, CVector& traction,
                            CVector& resistance) const;

    Vehicle* m_vehicle;
    float m_wheelRadius = 1.0f;
    CVector m_velocity{0, 0, 0};
};
