#pragma once
// WeatherInclement: a weather with falling rain or snow. While it is current
// it keeps density scene nodes of one particle effect under the scene's root
// and moves them every frame to a point in front of the camera; the effect
// itself spreads the drops.
//
// WeatherThunderstorm adds thunder: after a drawn period it flashes the
// weather's colours white, fading back over a drawn duration, and places up
// to three lightning effects on the ground near the horizon. The lightning
// nodes belong to the scene once placed; the weather does not keep them.
//
// The nodes, the item ids, the device and the scene come through the
// weather host (Weather/WeatherHost.h). Times are the kernel timer's
// milliseconds. Main thread only.
#include "weather/Weather.h"

#include <vector>

class SgNode;

class WeatherInclement : public Weather
{
    DECLARE_RTCLASS(WeatherInclement)
public:
    ~WeatherInclement() override;

    void SetDefaults() override;
    bool LoadFromXml(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* element) override;
    bool UpdateEffects() override;
    bool Deactivate() override;
    void Activate() override;
    // Replaces the effect nodes by density new ones.
    virtual void CreateNodes();

    CStr m_inclementWeatherPS{"ET_PS_RAIN_WEATHER"};
    int m_density = 5;         // 1..10 once loaded
    float m_distance = 20.0f;  // used clamped to 0..100
    std::vector<SgNode*, KernelAllocator<SgNode*>> m_nodes;

private:
    void RemoveNodes();
};

class WeatherThunderstorm : public WeatherInclement
{
    DECLARE_RTCLASS(WeatherThunderstorm)
public:
    void SetDefaults() override;
    bool LoadFromXml(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* element) override;
    bool UpdateEffects() override;
    void Activate() override;
    void ApplyDayTimeColor(int entry, int dayTime) override;

    // flashDuration and thunderPeriod drawn between their bounds.
    void DrawThunder();

    int m_lastThunderTime = 0;
    int m_thunderPeriod = 0;
    int m_flashDuration = 0;
    int m_flashStart = 0;
    bool m_flashOn = false;
    float m_flashIntensity = 0;  // 0 white .. 1 the weather's colours
    std::vector<int, KernelAllocator<int>> m_lightEffectIds;
    int m_lightEffectCount = 1;
    std::vector<CStr, KernelAllocator<CStr>> m_lightEffectNames;
    int m_maxThunderDuty = 600;
    int m_minThunderDuty = 300;
    int m_minThunderPeriod = 30000;
    int m_maxThunderPeriod = 60000;

private:
    void PlaceLightning();
};
