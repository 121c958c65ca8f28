#pragma once
// Weather: one kind of weather, a named set of colours for the four day
// times, post effects, shadow settings, cloud speeds, the level's lightmap
// and clouds textures, water parameters for the landscape and a wind.
// WeatherClear behaves as the base; WeatherFoggy also reads its view-distance
// factor. The rain and thunder kinds are in WeatherInclement.h.
//
// Weathers are registered classes made by name through the kernel
// (RegisterWeatherClasses); the weather manager owns them, calls SetDefaults
// and LoadFromXml on a "WeatherItem" element, gives them the level's
// textures with LoadColorSet and drives the current one every frame.
//
// Colours are three floats 0 to 255 (components read from a file are held
// to that range). Day times are indices 0 sunrise, 1 day, 2 sunset,
// 3 night; colour entries 0 Sky, 1 Fog, 2 Ambient, 3 Diffuse, 4 Sun,
// 5 Plant, 6 Specular. The day-time accessors take an index 0 to 3.
// Main thread only.
#include "core/CVector.h"
#include <cstdint>
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "core/Xml.h"
#include "core/stringqel.h"

enum WeatherDayTime
{
    WEATHER_SUNRISE = 0,
    WEATHER_DAY = 1,
    WEATHER_SUNSET = 2,
    WEATHER_NIGHT = 3,
    WEATHER_DAY_TIMES = 4,
};

enum WeatherColorEntry
{
    WEATHER_COLOR_SKY = 0,
    WEATHER_COLOR_FOG = 1,
    WEATHER_COLOR_AMBIENT = 2,
    WEATHER_COLOR_DIFFUSE = 3,
    WEATHER_COLOR_SUN = 4,
    WEATHER_COLOR_PLANT = 5,
    WEATHER_COLOR_SPECULAR = 6,
    WEATHER_COLOR_ENTRIES = 7,
};

struct WeatherColor
{
    float r = 0, g = 0, b = 0;
};

// 0xFFRRGGBB with each component cut to an integer.
uint32_t PackWeatherColor(const WeatherColor& c);

// The wind: its speed is drawn anew every windChangeVelTime seconds between
// the two velocities, and its direction turns by up to a quarter turn either
// way every windChangeDirTime seconds.
class WeatherWind
{
public:
    // dt in seconds.
    void Update(float dt);

    float windMaxVel = 0;
    float windMinVel = 0;
    float windChangeVelTime = 100000;
    float windChangeDirTime = 100000;
    CVector previous{0.01f, 0, 0.01f};
    CVector current{0.01f, 0, 0.01f};
    CVector change{0, 0, 0};  // current - previous after the last update
    float speedTimer = 0;
    float directionTimer = 0;
};

class Weather : public Object
{
    DECLARE_RTCLASS(Weather)
public:
    Weather();
    ~Weather() override;

    // A new weather of the same class with the constructor's values.
    Object* Clone() override;
    // The object slots of reading and writing go to LoadFromXml and
    // SaveToXml, so a weather never reads or writes child nodes.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override { return LoadFromXml(doc, node); }
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override { return SaveToXml(doc, node); }

    virtual bool LoadFromXml(XmlDocument* doc, XmlNode* element);
    virtual bool SaveToXml(XmlDocument* doc, XmlNode* element);
    virtual void SetDefaults();
    // Lets go of what the weather holds outside itself before the manager
    // deletes it; nothing in the plain kinds. (This hides the reference
    // count's Release: weathers are owned by their manager, not counted.)
    virtual void Release() {}
    // The level's textures from the detail file's "ColorType" children.
    virtual void LoadColorSet(XmlDocument* doc, XmlNode* element);
    virtual void SaveColorSet(XmlDocument* doc, XmlNode* element);
    // Every frame while current: the wind and the tick value.
    virtual void Tick(float value, float timeOfDay);
    virtual bool UpdateEffects() { return true; }
    virtual void ApplyDayTimeColor(int entry, int dayTime);
    virtual bool Deactivate() { return true; }
    virtual void Activate() {}

    WeatherWind* GetWind() { return &m_wind; }
    const CStr& GetName() const { return m_name; }
    float GetShadowTransparency(int dayTime) const { return m_shadowTransparency[dayTime]; }
    bool IsShadowVisible(int dayTime) const { return m_shadowVisibility[dayTime]; }
    const CStr& GetLightmapTexture(int dayTime) const { return m_lightmapTexture[dayTime]; }
    const CStr& GetCloudsTexture(int dayTime) const { return m_cloudsTexture[dayTime]; }

    // "sunrise", "day", "sunset", "night"; "" outside 0 to 3.
    static const char* DayTimeKey(int dayTime);
    // "Sky" ... "Specular"; "" outside 0 to 6.
    static const char* ColorName(int entry);

    WeatherColor m_colorTable[WEATHER_COLOR_ENTRIES][WEATHER_DAY_TIMES];
    WeatherColor m_currentColors[WEATHER_COLOR_ENTRIES];
    bool m_shadowVisibility[WEATHER_DAY_TIMES];
    float m_shadowTransparency[WEATHER_DAY_TIMES];
    float m_cloudsSpeed[WEATHER_DAY_TIMES];
    float m_reduceDistFactor = 1.0f;
    float m_tickValue = 1.0f;
    float m_waterSpeed = 0.52f;
    float m_waterWaveHBig = 0;
    float m_waterWaveHSmall = 0;
    float m_waterWaveSizeBig = 1.0f;
    float m_waterWaveSizeSmall = 1.0f;
    float m_waterCourseAngle = 0;
    float m_waterSpecularM = 200;
    float m_waterSpecularS = 0.005f;
    float m_skyDomeFactor = 1.0f;
    WeatherWind m_wind;
    CStr m_postEffect[WEATHER_DAY_TIMES];
    CStr m_lightmapTexture[WEATHER_DAY_TIMES];
    CStr m_cloudsTexture[WEATHER_DAY_TIMES];
};

class WeatherClear : public Weather
{
    DECLARE_RTCLASS(WeatherClear)
};

class WeatherFoggy : public Weather
{
    DECLARE_RTCLASS(WeatherFoggy)
public:
    bool LoadFromXml(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* element) override;
};

// Registers "Weather", "WeatherClear", "WeatherInclement",
// "WeatherThunderstorm" and "WeatherFoggy" with the kernel, in that order;
// a class already registered is left as it is. The world's
// RegisterWeatherClasses forwards here.
void RegisterWeatherClasses();

// ---- helpers shared by the weather kinds' reading and writing
namespace weather_xml {
// The first child element of that name, or null.
ref_ptr<XmlNode> FindChild(XmlDocument* doc, XmlNode* parent, const char* name);
// A new element appended to parent; null when it cannot be made.
ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const char* name);
void SetFloat(XmlNode* node, const char* name, float value);  // "%.3f"
void SetInt(XmlNode* node, const char* name, int value);      // "%d"
// atof / atoi of the attribute when present; false and value unchanged
// when absent.
bool GetFloat(XmlNode* node, const char* name, float& value);
bool GetInt(XmlNode* node, const char* name, int& value);
}  // namespace weather_xml
