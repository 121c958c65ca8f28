// Vehicle: the small steps around the drive that act on the body and the
// wheels: steering the wheels, the brakes and their lights, the wheel spin,
// the pressing force and the drift, the suspension's looks.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/VehicleGeometry.h"
#include "Server/Objects/VehicleKinematics.h"
#include "Server/Objects/Wheel.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgNode.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns radians per second into revolutions per minute: 60 / (2 * pi).
const float kSpinToRpm = 9.549296f;

// The sign of b - a without dead zone.
float StepSign(float x)
{
    // Zero counts as positive, so the result is never 0 and a step built on it always has a
    // direction.
    return x < 0.0f ? -1.0f : 1.0f;
}

// Both states travel together in a fixed order, the brake light state first and the headlight
// state second, so a change of one resends the other. A missing part is skipped.
void PassNodeStates(VehiclePart* part, const int states[2], bool withEffect)
{
    if (!part)
        return;
    SequenceList list;
    list.push_back(states[0]);
    list.push_back(states[1]);
    part->SetNodeFlags(list);
    if (withEffect)
        part->SetEffectAction(0);
}

}  // namespace

// Moves the wheels' angles towards the target set by m_steer at a limited rate, then reseats the
// wheels so that their bodies follow the new angle.
void Vehicle::UpdateWheelSteering(float dt)
{
    for (WheelSlot& slot : m_wheels)
    {
        Wheel* wheel = slot.m_wheel;
        if (!wheel)
            continue;
        const float a = wheel->m_curAngle;
        // m_steering scales the shared steer per wheel: a wheel with 0 heads for straight ahead,
        // one with a negative value turns against the others.
        const float b = float(wheel->m_steering) * m_steer;
        float speed = m_steeringSpeed;
        // Back towards straight ahead goes faster the further out it is.
        if ((b - a) * a < -0.000001f)
            speed = (2.0f * std::fabs(a) + 1.0f) * m_steeringSpeed;
        float e = a + speed * dt * StepSign(b - a);
        // Opposite signs mean the step crossed the target, so it stops there instead of swinging
        // around it. From 0.10 towards 0.12 with a step of 0.05, e becomes 0.15 and is put back to
        // 0.12.
        if (SignWithDeadZone(a - b) * SignWithDeadZone(e - b) <= 0)
            e = b;
        // Seating turns the wheel to its angle about the vehicle's up axis:
        // the same as seating at a and turning by e - a.
        wheel->m_curAngle = e;
        SeatWheel(slot);
    }
}

// Works on the spin and rpm held in m_wheelSpin and m_engineRpm. The order matters: automatic and
// hand brake first settle m_throttle and m_brake, then m_realThrottle and the lights are derived
// from them.
void Vehicle::UpdateBrakes(bool updateLights)
{
    const float w = std::fabs(m_wheelSpin) * kSpinToRpm;
    const CVector v = GetLinearVelocity();
    const CVector d = GetDirection();
    // Taken before the automatic brake clears m_throttle, so braking against a held throttle is
    // not mistaken for a released one when the hand brake is decided.
    const int throttleSign = SignWithDeadZone(m_throttle);
    if (m_autoBrake)
    {
        // With turning wheels the brake comes on when the throttle is zero or opposes the engine's
        // direction. Below 5 rpm the body's own motion decides: with throttle 1 and the body
        // sliding backwards at 2, the product is -2, under -0.1, so it brakes first.
        const bool brake = w > 5.0f ? throttleSign * SignWithDeadZone(m_engineRpm) <= 0
                                    : throttleSign == 0 || DotProduct(v, d) * float(throttleSign) < -0.1f;
        if (brake)
        {
            m_throttle = 0.0f;
            m_brake = 1.0f;
        }
    }
    if (throttleSign == 0 && v.Length() < 0.5f)
        m_handBrake = true;
    if (m_handBrake)
    {
        m_throttle = 0.0f;
        m_brake = 1.0f;
    }
    // The brake works against the direction the engine turns: full brake at positive rpm gives 0 -
    // 1 * 1 * 10 = -10. With a zero sign of the rpm it adds nothing.
    m_realThrottle = m_throttle - float(SignWithDeadZone(m_engineRpm)) * m_brake * 10.0f;
    if (!updateLights || !IsAlive())
        return;
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    const float selfBraking = info ? info->m_selfBrakingCoeff : 0.006f;
    // Self-braking alone gives 2. A stronger brake gives 0 when nearly still (under about 0.32
    // units of speed) and 3 while moving.
    const int state = m_brake <= selfBraking + 0.0001f ? 2 : (v.LengthSq() < 0.1f ? 0 : 3);
    if (state == m_nodeStates[0])
        return;
    m_nodeStates[0] = state;
    PassNodeStates(GetOwnCabin(), m_nodeStates, true);
    PassNodeStates(GetOwnBasket(), m_nodeStates, true);
}

void Vehicle::SetHeadlightState(bool on)
{
    const int state = on ? 13 : 12;
    if (state == m_nodeStates[1])
        return;
    // Stored before the parts are told, because the whole pair is sent and the brake light state
    // has to go along unchanged.
    m_nodeStates[1] = state;
    PassNodeStates(GetOwnCabin(), m_nodeStates, false);
    PassNodeStates(GetOwnBasket(), m_nodeStates, false);
}

void Vehicle::UpdateWheelSpin()
{
    // Without ODE driving the wheels their bodies are not measured; the kinematics is asked
    // instead, and the gear goes to a local that is dropped.
    if (!IsUpdatingByODE() && m_kinematics)
    {
        int gear = 0;
        m_kinematics->GetGearAndRpm(m_wheelSpin, m_engineRpm, gear);
        return;
    }
    m_wheelSpin = MeasureWheelSpin();
    // 0.15915494 is 1 / (2 * pi), from radians to revolutions. The rpm takes its sign from the
    // wheel spin and the gear ratio, which UpdateBrakes relies on to tell the direction.
    m_engineRpm = kGearRatios[m_currentGear] * m_diffRatio * 108.0f * m_wheelSpin * 0.15915494f;
}

float Vehicle::MeasureWheelSpin() const
{
    const Quaternion inverse = GetRotation().GetInversed();
    float sum = 0.0f;
    int count = 0;
    for (const WheelSlot& slot : m_wheels)
        if (slot.m_wheel)
        {
            const CVector local = RotateVector(inverse, slot.m_wheel->GetAngularVelocityImpl());
            // Taking x and z together keeps the full spin of a steered wheel, whose axle has
            // turned away from the vehicle's x axis; turning about the up axis is left out. The
            // sign comes from x: (-3, 0.5, 4) gives -5.
            const float spin = std::sqrt(local.x * local.x + local.z * local.z);
            sum += local.x < 0.0f ? -spin : spin;
            ++count;
        }
    return count ? sum / float(count) : 0.0f;
}

void Vehicle::ApplyPressingForceAndDrift()
{
    if (!IsAlive())
    {
        AssertFailed("IsAlive()", __FILE__, __LINE__);
        return;
    }
    const CVector v = GetLinearVelocity();
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    const float mass = GetMass();
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    // Grows with mass and horizontal speed, and needs ground contact: at a coefficient of 1, mass
    // 1000 and speed 10 it is 1962 downwards.
    if (m_wheelContacts > 0 && horizontal > 5.0f)
        AddForce(CVector(0, -0.1962f * (info ? info->m_pressingForce : 1.0f) * mass * horizontal, 0));
    if (m_wheelContacts > 0)
    {
        Wheel* wheel = GetFirstWheel();
        if (!wheel)
        {
            m_wheelContacts = 0;
            return;
        }
        const float alpha = wheel->m_curAngle;
        const float s = DotProduct(v, GetDirection()) < 0.0f ? -1.0f : 1.0f;
        const Cabin* cabin = GetOwnCabin();
        // Better control weakens the drift: 0 gives 1.5, 50 gives 1.0 and 100 gives 0.5. Without a
        // cabin 50 is assumed.
        const float control = 1.5f - 0.01f * std::min(100.0f, std::max(0.0f, cabin ? cabin->GetControl() : 50.0f));
        const float amount = alpha * mass * v.Length() * m_driftCoeff * control * s *
                             (std::fabs(0.5f * m_throttle) + 0.5f);
        AddBodyVector(CVector(0, -amount, 0));
    }
    // The contacts belong to one step; they are used up here, and the count starts again from
    // zero.
    m_wheelContacts = 0;
}

void Vehicle::UpdateSuspensionNodes()
{
    const Quaternion inverse = GetRotation().GetInversed();
    for (const WheelSlot& slot : m_wheels)
    {
        Wheel* wheel = slot.m_wheel;
        if (!wheel || !wheel->m_suspensionNode)
            continue;
        const float range = wheel->GetPrototypeInfo() ? wheel->GetPrototypeInfo()->m_suspensionRange : 0.5f;
        // The wheel's height in the vehicle's own frame, measured from its slot, so slopes and
        // rolls do not count as suspension travel.
        float y = RotateVector(inverse, wheel->GetPosition() - GetPosition()).y - slot.m_position.y;
        y = std::min(range, std::max(-range, y));
        AnimatedModelInstance* instance = GetNodeInterface(wheel->m_suspensionNode);
        // Maps -range..range to 0..1, with the rest height at 0.5. A zero range would divide by
        // zero.
        if (instance && range > 0.0f)
            instance->SetSequencePosition((y + range) / (2.0f * range));
    }
}

float Vehicle::GetSteeringWheelAngle() const
{
    // Multiplying by m_steering again undoes the wheel's own sign: a wheel with -1 standing at
    // -0.3 gives 0.3, the same as a wheel with 1 at 0.3.
    for (const WheelSlot& slot : m_wheels)
        if (slot.m_wheel && slot.m_wheel->m_steering != 0)
            return float(slot.m_wheel->m_steering) * slot.m_wheel->m_curAngle;
    return 0.0f;
}

Wheel* Vehicle::GetFirstWheel() const
{
    for (const WheelSlot& slot : m_wheels)
        if (slot.m_wheel)
            return slot.m_wheel;
    return nullptr;
}
