#include "core/CameraShake.h"

#include "core/EngineHelpers.h"

CameraShake::CameraShake(CameraShakeInputs* inputs, const CVector* position)
    : m_position(position), m_centre(0, 0, 0), m_offset(0, 0, 0), m_inputs(inputs)
{
}

float CameraShake::Distance() const
{
    return (*m_position - m_centre).Length();
}

void CameraShake::Start(const CVector& centre, float radius, float intensity)
{
    if ((*m_position - centre).Length() > radius)
        return;
    m_centre = centre;
    m_radius = radius;
    m_startTime = m_inputs->GetTime();
    float maximum = m_inputs->GetMaxShakeDamage();
    float n = intensity < 0 ? 0 : intensity > maximum ? maximum : intensity;
    n = maximum > 0 ? n / maximum : 0;
    m_duration = int(m_inputs->GetShakeDamageToDurationCoeff() * n * 1000.0f);
    m_strength = n;
}

void CameraShake::Update()
{
    float linear = m_inputs->GetLinearAmplitude();
    float angle = m_inputs->GetAngleAmplitude();
    float d = Distance();
    if (d > m_radius)
        return;
    float k = m_radius > 0 ? d / m_radius : 0;
    int elapsed = int(m_inputs->GetTime() - m_startTime);
    if (m_startTime == 0 || elapsed > m_duration)
    {
        m_offset = CVector(0, 0, 0);
        m_roll = 0;
        m_startTime = 0;
        return;
    }
    float length = float(m_duration) * (1.0f - k);
    if (float(elapsed) > length || length < 0.001f)
        return;
    float m = (1.0f - float(elapsed) / length) * m_strength * (1.0f - k);
    m_roll = (RandomFraction() - 0.5f) * m * angle * 2.0f;
    float x = RandomFraction();
    float y = RandomFraction();
    float z = RandomFraction();
    m_offset = CVector(x, y, z).GetNormalized() * (m * linear);
}
