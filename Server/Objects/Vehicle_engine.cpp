// Vehicle: the drive. There is no engine inertia: every frame the rpm is
// read back from the wheels' spin, the gear box shifts by two rpm limits,
// and the axle motors of the wheels' joints get a target speed and a force.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Wheel.h"
#include "scene/SgNode.h"

#include <cmath>

namespace {

const float kEngineSpinToRpm = 108.0f;
const float kMotorForceFactor = 1.8f;
const float kTwoPi = 6.2831855f;
const float kThrottleDeadBand = 0.000001f;
const float kReverseMotorSpeed = -4000.0f;
const int kEngineSoundProperty = 9732;

}  // namespace

const float Vehicle::kGearRatios[5] = {4.0f, 2.5f, 1.5f, 1.0f, 0.7f};

void Vehicle::SetTurboThrottle(float seconds, float factor)
{
    m_turboThrottleTime = seconds;
    m_turboThrottleValue = factor;
}

void Vehicle::UpdateEngine(float dt)
{
    UpdateWheelSpin();
    if (!GetFirstWheel())
        return;
    m_turboThrottleTime -= dt;
    if (m_turboThrottleTime < 0.0f)
        m_turboThrottleTime = 0.0f;

    if (m_rpmSampleCount >= 10)
    {
        for (int i = 1; i < 10; ++i)
            m_rpmSamples[i - 1] = m_rpmSamples[i];
        m_rpmSampleCount = 9;
    }
    m_rpmSamples[m_rpmSampleCount++] = m_engineRpm;
    m_averageRpm = 0.0f;
    if (m_rpmSampleCount == 10)
    {
        float sum = 0.0f;
        for (float sample : m_rpmSamples)
            sum += sample;
        m_averageRpm = sum * 0.1f;
    }
    if (m_engineSoundNode)
    {
        const float a = std::fabs(m_averageRpm);
        float value = a > 500.0f ? (a - 500.0f) * 0.0002f + 0.5f : 0.5f;
        m_engineSoundNode->SetPropertyRaw(kEngineSoundProperty, &value);
    }

    // Both tests read the same rpm: at most one step a frame.
    if (m_lowGearShiftLimit > m_engineRpm)
        --m_currentGear;
    if (m_engineRpm > m_highGearShiftLimit)
        ++m_currentGear;
    m_currentGear = m_currentGear < 0 ? 0 : (m_currentGear > 4 ? 4 : m_currentGear);
    DriveWheels();
}

void Vehicle::DriveWheels()
{
    Wheel* first = GetFirstWheel();
    if (!first)
        return;
    const float r0 = first->GetRadius();
    const float rimSpeed = std::fabs(m_wheelSpin) * r0;
    float torque = GetMaxTorque() * std::fabs(m_realThrottle);
    const bool turbo = m_turboThrottleTime > 0.0f;
    if (turbo)
        torque *= m_turboThrottleValue;
    float target = m_isPlayerVehicle || m_drivingMode == 1 ? GetMaxSpeed() : m_cruisingSpeed;
    if (turbo)
        target *= m_turboThrottleValue;
    if (rimSpeed > target + 0.1f && !IsBrakingHard())
        torque = 0.0f;
    const int gear = m_currentGear < 0 ? 0 : (m_currentGear > 4 ? 4 : m_currentGear);

    float speed = m_throttle > kThrottleDeadBand ? m_maxEngineRpm
                                                 : (m_throttle < -kThrottleDeadBand ? kReverseMotorSpeed : 0.0f);
    if (turbo)
        speed *= m_turboThrottleValue;
    // Motors do not wake a body the world put to sleep.
    if (speed != 0.0f && torque > 0.0f)
    {
        RequestEnableIfAsleep();
        for (WheelSlot& slot : m_wheels)
            if (slot.m_wheel)
                slot.m_wheel->RequestEnableIfAsleep();
    }
    for (WheelSlot& slot : m_wheels)
    {
        Wheel* wheel = slot.m_wheel;
        if (!wheel || !wheel->m_attached || !wheel->GetJoint())
            continue;
        const float k = kGearRatios[gear] * m_diffRatio * wheel->GetRadius();
        // A wheel that is no sphere has no radius to drive by.
        if (!(k > 0.0f) || !(r0 > 0.0f))
            continue;
        const float drivenWheels = float(m_numDrivenWheels > 0 ? m_numDrivenWheels : 1);
        dJointSetHinge2Param(wheel->GetJoint(), dParamVel2, speed * r0 * kTwoPi / (k * kEngineSpinToRpm));
        dJointSetHinge2Param(wheel->GetJoint(), dParamFMax2, k * torque * kMotorForceFactor / (drivenWheels * r0));
    }
}
