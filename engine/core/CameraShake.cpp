/*
 * Turns an explosion into a fading random camera offset and roll. Start fixes the centre, radius,
 * strength and duration; Update measures the camera's distance again and works out the offset and
 * roll that the owner reads. Clock and amplitudes come from the inputs object when there is one,
 * otherwise from the kernel.
 */
#include "core/CameraShake.h"

#include "core/Client.h"
#include "core/EngineHelpers.h"
#include "core/Kernel.h"
#include "core/Timer.h"

CameraShake::CameraShake(CameraShakeProperties* properties, const CVector* position, CameraShakeInputs* inputs)
    : m_position(position), m_centre(0, 0, 0), m_offset(0, 0, 0), m_properties(properties), m_inputs(inputs)
{
}

float CameraShake::Distance() const
{
    return (*m_position - m_centre).Length();
}

unsigned CameraShake::GetTime() const
{
    if (m_inputs)
        return m_inputs->GetTime();
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

float CameraShake::GetLinearAmplitude() const
{
    if (m_inputs)
        return m_inputs->GetLinearAmplitude();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->g_shakeLinearAmplitude.GetFloat() : 1.0f;
}

float CameraShake::GetAngleAmplitude() const
{
    if (m_inputs)
        return m_inputs->GetAngleAmplitude();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->g_shakeAngleAmplitude.GetFloat() : 0.3f;
}

void CameraShake::Start(const CVector& centre, float radius, float intensity)
{
    if ((*m_position - centre).Length() > radius)
        return;
    m_centre = centre;
    m_radius = radius;
    m_startTime = GetTime();
    float maximum = m_properties ? m_properties->GetMaxShakeDamage() : 0.0f;
    float coefficient = m_properties ? m_properties->GetShakeDamageToDurationCoeff() : 0.0f;
    float n = intensity < 0 ? 0 : intensity > maximum ? maximum : intensity;
    // An intensity of 30 against a maximum of 120 gives 0.25, and a coefficient of 2 then lasts
    // 500 ms. A maximum of 0 gives 0 rather than a division by zero.
    n = maximum > 0 ? n / maximum : 0;
    m_duration = int(coefficient * n * 1000.0f);
    m_strength = n;
}

void CameraShake::Update()
{
    float linear = GetLinearAmplitude();
    float angle = GetAngleAmplitude();
    float d = Distance();
    if (d > m_radius)
        return;
    float k = m_radius > 0 ? d / m_radius : 0;
    // The unsigned difference stays right even when the clock wraps.
    int elapsed = int(GetTime() - m_startTime);
    if (m_startTime == 0 || elapsed > m_duration)
    {
        m_offset = CVector(0, 0, 0);
        m_roll = 0;
        m_startTime = 0;
        return;
    }
    // Distance shortens the shake as well as weakening it: at half the radius k is 0.5, so a 500
    // ms shake fades out within 250 ms and starts at half strength.
    float length = float(m_duration) * (1.0f - k);
    if (float(elapsed) > length || length < 0.001f)
        return;
    float m = (1.0f - float(elapsed) / length) * m_strength * (1.0f - k);
    m_roll = (RandomFraction() - 0.5f) * m * angle * 2.0f;
    float x = RandomFraction();
    float y = RandomFraction();
    float z = RandomFraction();
    // Normalised first, so the random draws choose the direction and m * linear alone sets the
    // length.
    m_offset = CVector(x, y, z).GetNormalized() * (m * linear);
}
