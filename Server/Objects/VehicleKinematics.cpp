// VehicleKinematics: the vehicle's own motion while it is out of the
// physics world.
#include "Server/Objects/VehicleKinematics.h"

#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "Server/Objects/Wheel.h"
#include "Server/Utils.h"
#include "landscape/Landscape.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

const float kKinematicGravity = 9.81f;
// 60 / (2 * pi).
const float kRadPerSecToRpm = 9.549296f;

// Standing still is an ordinary case here, so a zero vector stays zero instead of dividing by its
// length.
CVector UnitOrZero(const CVector& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0, 0, 0);
}

}  // namespace

VehicleKinematics::VehicleKinematics(Vehicle* vehicle) : m_vehicle(vehicle)
{
    // Only a positive radius replaces the default of 1, so the divisions by m_wheelRadius never
    // meet a zero.
    if (Wheel* wheel = vehicle ? vehicle->GetFirstWheel() : nullptr)
        if (wheel->GetRadius() > 0.0f)
            m_wheelRadius = wheel->GetRadius();
}

float VehicleKinematics::GetWheelSpeed() const
{
    if (m_vehicle->GetWheels().empty() || !m_vehicle->GetFirstWheel())
        return 0.0f;
    const float along = DotProduct(m_velocity, m_vehicle->GetDirection());
    const float speed = std::fabs(along) / m_wheelRadius;
    return along < 0.0f ? -speed : speed;
}

void VehicleKinematics::GetGearAndRpm(float& speed, float& rpm, int& gear) const
{
    const float diffRatio = m_vehicle->GetPrototypeInfo()->m_diffRatio;
    const float highLimit = m_vehicle->GetPrototypeInfo()->m_highGearShiftLimit;
    speed = GetWheelSpeed();
    gear = 0;
    rpm = Vehicle::kGearRatios[gear] * diffRatio * 1.8f * speed * kRadPerSecToRpm;
    // Each call starts again from gear 0 and shifts up until the rpm falls below the limit, or
    // stops at gear 4 whatever the rpm. No gear is remembered between steps.
    while (rpm >= highLimit && gear < 4)
    {
        ++gear;
        rpm = Vehicle::kGearRatios[gear] * diffRatio * 1.8f * speed * kRadPerSecToRpm;
    }
}

// Writes only the forces that apply, so the caller must pass both vectors in as zero: braking
// leaves traction untouched, and driving without side slip leaves resistance untouched.
void VehicleKinematics::ComputeDriveForces(const CVector& slope, float normal, float friction, CVector& traction,
                                           CVector& resistance) const
{
    const VehiclePrototypeInfo* info = m_vehicle->GetPrototypeInfo();
    if (m_vehicle->IsBrakingHard())
    {
        if (m_velocity.LengthSq() > 0.001f)
            resistance = UnitOrZero(m_velocity) * (-normal * friction);
        else
        {
            // At rest there is no motion to oppose, so friction works against the slope. With a
            // slope force of 3000 and a friction limit of 8000 the two cancel and the vehicle
            // stays; with 9000 it is pushed downhill by 1000.
            resistance = UnitOrZero(slope) * (-normal * friction);
            // Standing friction never exceeds the slope force.
            if (slope.LengthSq() < resistance.LengthSq())
                resistance = slope * -1.0f;
        }
        return;
    }
    float w = 0, rpm = 0;
    int gear = 0;
    GetGearAndRpm(w, rpm, gear);
    float torque = m_vehicle->GetMaxTorque() * m_vehicle->GetRealThrottle();
    const float target =
        m_vehicle->GetDrivingMode() == 1 ? m_vehicle->GetMaxSpeed() : m_vehicle->GetCruisingSpeed();
    // Past the target speed or the rpm bounds only the engine cuts out; slope and resistance go on
    // acting.
    if (std::fabs(w) * m_wheelRadius > target + 0.1f || rpm > info->m_maxEngineRpm || rpm < -4000.0f)
        torque = 0.0f;
    const CVector direction = m_vehicle->GetDirection();
    traction = direction * (Vehicle::kGearRatios[gear] * info->m_diffRatio * 1.8f * torque / m_wheelRadius);
    // The tyres cannot pass on more than the friction limit, however high the torque.
    if (traction.Length() > normal * friction)
        traction = UnitOrZero(traction) * (normal * friction);
    const CVector up = RotateVector(m_vehicle->GetRotation(), CVector(0, 1, 0));
    const CVector side = CrossProduct(direction, up);
    // The side vector enters twice, so it does not matter whether it points left or right.
    const CVector lateral = side * DotProduct(m_velocity, side);
    if (lateral.LengthSq() > 0.1f)
        resistance = UnitOrZero(lateral) * (-normal * 1.5f * friction);
}

void VehicleKinematics::Move(float dt)
{
    // Written as a negation so that a NaN is turned away as well; dt is divided by further down.
    if (!(dt > 0.0f))
        return;
    const CVector p = GetPointOnGround(m_vehicle->GetPosition(), false);
    const SoilType& soil = GetSoilAtPoint(p);
    const float mass = m_vehicle->GetMass();
    if (!(mass > 0.0f))
        return;
    const CVector gravity(0, -kKinematicGravity * mass, 0);
    const CVector up = RotateVector(m_vehicle->GetRotation(), CVector(0, 1, 0));
    CVector slope;
    // Splits the weight into the part along the vehicle's plane and the part pressing on the
    // ground. For a mass of 1000 tilted by 30 degrees, the weight of 9810 gives a slope force of
    // 4905 and a normal force of about 8496.
    ProjectOntoPlane(slope, up, gravity);
    const float normal = (gravity - slope).Length();
    CVector traction(0, 0, 0), resistance(0, 0, 0);
    ComputeDriveForces(slope, normal, soil.m_friction, traction, resistance);
    // Has to follow ComputeDriveForces, which assigns resistance and would overwrite this share.
    if (Wheel* wheel = m_vehicle->GetFirstWheel())
        resistance += m_velocity * (-soil.m_resistance * float(m_vehicle->GetWheels().size()) * wheel->GetMass() /
                                    m_wheelRadius);
    const CVector a = (traction + slope + resistance) * (1.0f / mass);
    // Uses the velocity from before this step, which is why m_velocity is updated later: speed 10,
    // acceleration 2 and dt 0.1 move it 1.01, then the speed becomes 10.2.
    CVector q = p + m_velocity * dt + a * (dt * dt * 0.5f);
    const float worldSize = float(GetGameWorldSize());
    q.x = std::min(std::max(q.x, 0.0f), worldSize);
    q.z = std::min(std::max(q.z, 0.0f), worldSize);
    const CVector g = GetPointOnGround(q, false);
    const CVector step = g - p;
    // Lays the travelled distance along the ground's incline, so climbing shortens the horizontal
    // advance: a length of 1 up a 45 degree rise goes about 0.71 forward and 0.71 up. Tiny or
    // almost vertical steps keep q as it is.
    if (step.Length() > 0.1f && std::fabs(UnitOrZero(step).y) < 0.99f)
        q = p + UnitOrZero(step) * (q - p).Length();
    m_vehicle->SetGamePositionOnGround(q, false);
    m_velocity += a * dt;
    // Never faster than the ground really let it go.
    const CVector ground = (GetPointOnGround(q, false, 1) - p) * (1.0f / dt);
    // Distance lost to the world's edge or the terrain thus comes off the speed, while the
    // direction stays.
    if (m_velocity.Length() > ground.Length())
        m_velocity = UnitOrZero(m_velocity) * ground.Length();
}

void VehicleKinematics::Turn(float dt)
{
    Move(dt);
    const float alpha = m_vehicle->GetSteeringWheelAngle();
    const Vehicle::WheelSlots& slots = m_vehicle->GetWheels();
    if (slots.empty() || !(std::fabs(alpha) > 0.01f) || !(m_vehicle->GetBrake() < 0.5f))
        return;
    // Relies on the first and last slots lying at opposite ends of the vehicle.
    const float wheelbase = slots.front().m_position.z - slots.back().m_position.z;
    // One axle has no wheelbase to turn about: the heading stays.
    if (std::fabs(wheelbase) < 0.01f)
        return;
    const float speed = m_velocity.Length();
    const float along = DotProduct(UnitOrZero(m_velocity), m_vehicle->GetDirection());
    const float s = alpha >= 0.0f ? -1.0f : 1.0f;
    // The root equals 1 / sin(|alpha| / 2), and the limit on alpha above keeps its divisor off
    // zero. With alpha 0.5, wheelbase 3, speed 10 straight ahead and dt 0.1, yaw is about -0.082.
    // In reverse, along is negative and the turn flips.
    const float yaw = dt * along * speed / (wheelbase * std::sqrt(2.0f / (1.0f - std::cos(alpha))) * s);
    const CVector up = RotateVector(m_vehicle->GetRotation(), CVector(0, 1, 0));
    Quaternion turn;
    turn.FromAxisAngle(up, yaw);
    Quaternion rotation = turn * m_vehicle->GetRotation();
    // Normalising at each step stops rounding errors from building up in the stored rotation.
    if (rotation.Norm() > 0.0f)
        rotation.Normalize();
    else
        rotation = Quaternion();
    m_vehicle->SetRotation(rotation);
}
