/*
 * Works out the sun's direction from the level's settings and the weather's day phase, and answers
 * queries about light and colour. UpdateSunDirection stores height, azimuth and direction;
 * GetSunHeightRadians reads the stored height, so it reflects the last update, not the current
 * phase.
 */
#include "world/World.h"


#include <cmath>

namespace {

const float kDegreesToRadians = 0.017453292f;

float LevelValue(const Level* level, const char* key)
{
    return level ? level->GetNumber(key) : 0.0f;
}

}  // namespace

int World::GetDayPhase() const
{
    return m_weather.GetDayTime();
}

// Turns height and azimuth, both in degrees, into a unit vector with y up: height 0 and azimuth 0
// give about (1, 0, 0), height 90 gives about (0, 1, 0). Without a level both angles are 0.
void World::UpdateSunDirection()
{
    switch (GetDayPhase())
    {
    case 0:
        m_sunHeight = LevelValue(m_level, "SUN_RISE_ASCENTION");
        break;
    case 1:
        m_sunHeight = LevelValue(m_level, "SUN_DAY_ASCENTION");
        break;
    case 2:
        m_sunHeight = LevelValue(m_level, "SUN_SET_ASCENTION");
        break;
    default:
        m_sunHeight = 0;
        break;
    }
    m_sunAzimuth = LevelValue(m_level, "SUN_AZIMUTH");
    float h = m_sunHeight * kDegreesToRadians;
    float a = m_sunAzimuth * kDegreesToRadians;
    float x = std::cos(h) * std::cos(a) * 20000.0f;
    float y = std::sin(h) * 20000.0f;
    float z = std::cos(h) * std::sin(a) * 20000.0f;
    // The length cancels the factor 20000; the tiny term keeps the root above zero.
    float scale = 1.0f / std::sqrt(x * x + y * y + z * z + 1.1920929e-7f);
    m_sunDirection = CVector(x * scale, y * scale, z * scale);
}

float World::GetSunHeightRadians() const
{
    return m_sunHeight * kDegreesToRadians;
}

float World::GetShadowIntensity()
{
    return GetDayPhaseBrightness();
}

float World::GetDayPhaseBrightness() const
{
    switch (GetDayPhase())
    {
    case 0:
        return 0.25f;
    case 1:
        return 1.0f;
    case 2:
        return 0.75f;
    default:
        return 0.0f;
    }
}

CVector World::GetSunColorFromSettings() const
{
    // Index 4 is "sunColorR"; its two neighbours follow.
    const ConsoleVar* rgb = &m_variables[4];
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = rgb[i].GetType() == CVAR_FLOAT ? rgb[i].GetFloat() : static_cast<float>(rgb[i].GetInt());
    return CVector(3.0f * c[0] * 0.01f, 3.0f * c[1] * 0.01f, 3.0f * c[2] * 0.01f);
}

uint32_t World::GetFogColor()
{
    return m_weather.GetColor(1);
}

uint32_t World::GetAmbientColor()
{
    return m_weather.GetColor(2);
}

uint32_t World::GetDiffuseColor()
{
    return m_weather.GetColor(3);
}

uint32_t World::GetSunColor()
{
    return m_weather.GetColor(4);
}

uint32_t World::GetPlantColor()
{
    return m_weather.GetColor(5);
}

uint32_t World::GetSpecularColor()
{
    return m_weather.GetColor(6);
}
