// The movers of the roles: flank, figure eight and three phases.
#include "Server/Roles/RoleMover.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/CMatrix.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "landscape/Vector2.h"

#include <cmath>

namespace {

const float kFlankAngle = 0.5235988f;         // 30 degrees
const float kFigureEightTurn = 6.2831855f;   // 2 pi: the second circle starts
const float kFigureEightPeriod = 12.566371f;  // 4 pi: the phase restarts
const float kFigureEightPi = 3.1415927f;
const float kHeadingFromVelocity = 5.0f;      // m/s

PhysicObj* ResolvePhysic(int id)
{
    if (id < 0 || !theObjects)
        return nullptr;
    // The cast turns an object that is not physical into null, the same answer as for a missing
    // one, so callers need a single test.
    return dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(id));
}

float DrawSide()
{
    // 16384 is half of 32768, so each side takes half of the generator's 15-bit range.
    return EngineRand() >= 16384 ? 1.0f : -1.0f;
}

}  // namespace

// ---- base

PhysicObj* RoleMover::GetTarget() const
{
    return ResolvePhysic(m_targetId);
}

PhysicObj* RoleMover::GetVehicle() const
{
    return ResolvePhysic(m_vehicleId);
}

CVector RoleMover::GetHeading(PhysicObj* target)
{
    const CVector velocity = target->GetLinearVelocity();
    // The speed test takes the whole velocity, vertical part included; y is dropped only
    // afterwards. A velocity of (3, 0, 4) has length 5, just enough, and gives the heading (0.6,
    // 0, 0.8).
    const CVector heading = velocity.Length() >= kHeadingFromVelocity ? velocity : target->GetDirection();
    const CVector2 flat = CVector2(heading.x, heading.z).Normalized();
    return CVector(flat.x, 0.0f, flat.y);
}

// ---- flank

FlankMover::FlankMover(int targetId, int vehicleId, float distance)
    : RoleMover(targetId, vehicleId), m_distance(distance), m_side(DrawSide())
{
}

bool FlankMover::GetTargetPoint(CVector& out, float /*dt*/)
{
    PhysicObj* vehicle = GetVehicle();
    if (!vehicle)
        return false;
    PhysicObj* target = GetTarget();
    if (!target || !target->IsAlive() || !vehicle->IsAlive())
    {
        out = vehicle->GetPosition();
        return true;
    }
    // The turn starts from the vehicle's present bearing on every call, so the point stays 30
    // degrees ahead and the vehicle circles the target instead of arriving. With d = (0, 0, 20)
    // and a distance of 10, the point lies 5 m to the side and about 8.66 m along z.
    const CVector d = vehicle->GetPosition() - target->GetPosition();
    Quaternion turn;
    turn.FromAxisAngle(CVector(0, 1, 0), m_side * kFlankAngle);
    CMatrix rotation;
    rotation.SetFromQuaternionAndPosition(turn, CVector(0, 0, 0));
    // Row vector times the matrix, as the engine applies its rotations.
    const CVector turned(d.x * rotation.Get(0, 0) + d.y * rotation.Get(1, 0) + d.z * rotation.Get(2, 0),
                         d.x * rotation.Get(0, 1) + d.y * rotation.Get(1, 1) + d.z * rotation.Get(2, 1),
                         d.x * rotation.Get(0, 2) + d.y * rotation.Get(1, 2) + d.z * rotation.Get(2, 2));
    out = target->GetPosition() + turned.GetNormalized() * m_distance;
    return true;
}

// ---- figure eight

FigureEightMover::FigureEightMover(int targetId, int vehicleId, float radius)
    : RoleMover(targetId, vehicleId), m_radius(radius), m_side(DrawSide())
{
}

bool FigureEightMover::GetTargetPoint(CVector& out, float dt)
{
    PhysicObj* vehicle = GetVehicle();
    if (!vehicle)
        return false;
    PhysicObj* target = GetTarget();
    if (!target || !target->IsAlive() || !vehicle->IsAlive())
    {
        out = vehicle->GetPosition();
        return true;
    }
    const CVector centre = target->GetNodePosition();
    const CVector heading = GetHeading(target);
    const float theta = m_side * m_phase;
    float c, s;
    // c runs along the heading and s across it. Both circles meet one radius ahead of the target:
    // at phase 2 pi the first gives c = R, and the second gives R * (cos(-3 pi) + 2) = R as well,
    // so the point does not jump. The negated angle reverses the sense of travel, as an eight
    // needs; at 3 pi the point is farthest out, at 3R.
    if (m_phase > kFigureEightTurn)
    {
        c = m_radius * (std::cos(-theta - kFigureEightPi) + 2.0f);
        s = m_radius * std::sin(-theta - kFigureEightPi);
    }
    else
    {
        c = m_radius * std::cos(theta);
        s = m_radius * std::sin(theta);
    }
    out = CVector(centre.x + heading.x * c - heading.z * s, centre.y, centre.z + heading.z * c + heading.x * s);
    // Reset after the point is computed, so the frame that passes 4 pi still uses the second
    // circle; the excess is dropped.
    if (m_phase > kFigureEightPeriod)
        m_phase = 0.0f;
    const IVehicle* driven = dynamic_cast<const IVehicle*>(vehicle);
    // The radius does not enter: a maximum speed of 20 adds 0.6 radians a second, about 21 seconds
    // for the whole eight. An object that is not an IVehicle keeps its phase.
    m_phase += (driven ? driven->GetMaxSpeed() : 0.0f) * dt * 0.03f;
    return true;
}

// ---- three phases

ThreePhaseMover::ThreePhaseMover(int targetId, int vehicleId)
    : RoleMover(targetId, vehicleId), m_period(float(EngineRand()) / 32767.0f * 60.0f)
{
}

bool ThreePhaseMover::GetTargetPoint(CVector& out, float dt)
{
    PhysicObj* vehicle = GetVehicle();
    if (!vehicle)
        return false;
    PhysicObj* target = GetTarget();
    if (!target)
    {
        out = vehicle->GetPosition();
        return true;
    }
    m_timer += dt;
    const CVector v = target->GetLinearVelocity();
    const CVector node = target->GetNodePosition();
    const CVector own = vehicle->GetPosition();
    const bool elapsed = m_timer > m_period;
    switch (m_phaseNumber)
    {
    case 0:
        // (v.z, -v.x) is the target's velocity turned by a quarter, so the point lies square to
        // its course; a target at rest leaves the vehicle's own position.
        out = CVector(own.x + v.z * 100.0f, own.y, own.z - v.x * 100.0f);
        break;
    case 1:
        // The lead grows with the frame time: at dt = 0.05 it is five seconds of the target's
        // travel.
        out = own + v * (dt * 100.0f);
        break;
    case 2:
        out = node + v * (dt * 100.0f);
        break;
    default:
        // No phase of the three: the vehicle holds where it is.
        out = own;
        // Returns before the phase can advance, so a number outside 0 to 2 stays until
        // SetPhaseNumber changes it.
        return true;
    }
    if (elapsed)
    {
        m_phaseNumber = (m_phaseNumber + 1) % 3;
        m_timer = 0.0f;
    }
    return true;
}
