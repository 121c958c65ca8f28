// The plain weather kinds: defaults, the "WeatherItem" element, the level's
// colour set, the day-time colours and the wind.
#include "weather/Weather.h"

#include "weather/WeatherInclement.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Timer.h"
#include "core/XmlFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// All five kinds are registered under Object: tools tell weathers apart by
// their class names, not by the record chain.
IMPLEMENT_RTCLASS(Weather, Object, nullptr)
IMPLEMENT_RTCLASS(WeatherClear, Object, nullptr)
IMPLEMENT_RTCLASS(WeatherFoggy, Object, nullptr)

namespace {

// Indexed by WeatherDayTime, so the order must match the enum. The same words are attribute names
// in the files, with "Color" added in the colour sets ("sunriseColor").
const char* const kDayKeys[WEATHER_DAY_TIMES] = {"sunrise", "day", "sunset", "night"};
// Indexed by WeatherColorEntry; each name is also the child element that holds the entry's
// colours, so renaming one breaks reading of existing files.
const char* const kColorNames[WEATHER_COLOR_ENTRIES] = {"Sky", "Fog", "Ambient", "Diffuse", "Sun", "Plant", "Specular"};
const float kDefaultShade[WEATHER_DAY_TIMES] = {128, 255, 128, 64};

WeatherColor Grey(float v)
{
    WeatherColor c;
    c.r = c.g = c.b = v;
    return c;
}

// A component from a file, held to 0..255 so that packing never spills into
// the neighbouring channel; text that is not a number reads 0.
float ClampComponent(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, ends up as 0 together
    // with the negative values.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 255.0f ? 255.0f : v;
}

WeatherColor ParseColor(const char* text)
{
    WeatherColor c;
    // Reading stops at the first component that does not parse, and the rest keep the 0 they start
    // with: "12 40" gives 12, 40, 0.
    if (text)
        sscanf(text, "%f %f %f", &c.r, &c.g, &c.b);
    c.r = ClampComponent(c.r);
    c.g = ClampComponent(c.g);
    c.b = ClampComponent(c.b);
    return c;
}

CStr ColorText(const WeatherColor& c)
{
    // Must keep the layout ParseColor reads, three numbers parted by spaces, since saved sets and
    // the fallback of LoadFromXml both go back through it.
    return StrFormat("%.3f %.3f %.3f", c.r, c.g, c.b);
}

// The colour table and the per-day shadow and cloud values a new weather
// and a weather set to its defaults both start from.
void SetDefaultDayTables(Weather& weather)
{
    for (int i = 0; i < WEATHER_COLOR_ENTRIES; ++i)
    {
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
            weather.m_colorTable[i][d] = Grey(kDefaultShade[d]);
        // White holds until ApplyDayTimeColor copies an entry from the table.
        weather.m_currentColors[i] = Grey(255);
    }
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
    {
        weather.m_shadowVisibility[d] = true;
        weather.m_shadowTransparency[d] = 0.5f;
        weather.m_cloudsSpeed[d] = 0.1f;
    }
}

// One draw of the wind: the engine generator's 0..32767 scaled to 0..9999
// in integers.
int WindDraw()
{
    // Multiplying first matters, as dividing first would always give 0. The largest product, 32767
    // * 10000, still fits a 32-bit int and yields 9999.
    return EngineRand() * 10000 / 32768;
}

}  // namespace

// ---- helpers

namespace weather_xml {

ref_ptr<XmlNode> FindChild(XmlDocument* doc, XmlNode* parent, const char* name)
{
    if (!doc || !parent)
        return ref_ptr<XmlNode>();
    // An empty node serves as the cursor that FirstChild fills in. A first match that is not an
    // element also answers null; later siblings are not tried.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!child || !parent->FirstChild(child.get(), name) || !child->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return child;
}

ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    if (!doc || !parent)
        return ref_ptr<XmlNode>();
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (!element || !parent->AppendChild(element.get()))
        return ref_ptr<XmlNode>();
    return element;
}

void SetFloat(XmlNode* node, const char* name, float value)
{
    node->SetAttribute(name, StrFormat("%.3f", value).c_str());
}

void SetInt(XmlNode* node, const char* name, int value)
{
    node->SetAttribute(name, StrFormat("%d", value).c_str());
}

bool GetFloat(XmlNode* node, const char* name, float& value)
{
    // Text that is present but not a number still counts as found and sets value to 0, so a
    // caller's preset survives only a missing attribute.
    const char* text = node ? node->GetAttribute(name) : nullptr;
    if (!text)
        return false;
    value = static_cast<float>(atof(text));
    return true;
}

bool GetInt(XmlNode* node, const char* name, int& value)
{
    const char* text = node ? node->GetAttribute(name) : nullptr;
    if (!text)
        return false;
    value = atoi(text);
    return true;
}

// The plain float attributes of a weather element and of its WindInfo
// child, in the order they are written.
struct WeatherFloat
{
    const char* name;
    float Weather::*member;
};
// Both LoadFromXml and SaveToXml walk this table, so one new row makes a field readable and
// writable at once.
const WeatherFloat kWeatherFloats[] = {
    {"skyDomeFactor", &Weather::m_skyDomeFactor},
    {"waterSpeed", &Weather::m_waterSpeed},
    {"waterWaveHBig", &Weather::m_waterWaveHBig},
    {"waterWaveHSmall", &Weather::m_waterWaveHSmall},
    {"waterWaveSizeBig", &Weather::m_waterWaveSizeBig},
    {"waterWaveSizeSmall", &Weather::m_waterWaveSizeSmall},
    {"waterCourseAngle", &Weather::m_waterCourseAngle},
    {"waterSpecularM", &Weather::m_waterSpecularM},
    {"waterSpecularS", &Weather::m_waterSpecularS},
};

struct WindFloat
{
    const char* name;
    float WeatherWind::*member;
};
const WindFloat kWindFloats[] = {
    {"windMaxVel", &WeatherWind::windMaxVel},
    {"windMinVel", &WeatherWind::windMinVel},
    {"windChangeVelTime", &WeatherWind::windChangeVelTime},
    {"windChangeDirTime", &WeatherWind::windChangeDirTime},
};

}  // namespace weather_xml

using namespace weather_xml;

uint32_t PackWeatherColor(const WeatherColor& c)
{
    // Going through int drops the fraction and the mask keeps eight bits: (128, 255, 64.9) packs
    // to 0xFF80FF40. Values above 255 would wrap, which is why components are clamped when they
    // are read.
    uint32_t r = static_cast<uint32_t>(static_cast<int>(c.r)) & 0xFF;
    uint32_t g = static_cast<uint32_t>(static_cast<int>(c.g)) & 0xFF;
    uint32_t b = static_cast<uint32_t>(static_cast<int>(c.b)) & 0xFF;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// ---- wind

void WeatherWind::Update(float dt)
{
    // Taken before either draw, so that change covers a new speed and a new direction together,
    // and is zero in an update where neither timer runs out.
    previous = current;
    speedTimer += dt;
    directionTimer += dt;
    if (speedTimer > windChangeVelTime)
    {
        // Subtracting the period keeps the overshoot: with a period of 2 and a timer at 2.1, 0.1
        // counts towards the next draw. One update makes at most one draw, however long dt was.
        speedTimer -= windChangeVelTime;
        // The draw scales to 0..0.9999, so the speed stays just below the maximum: from 2 to 6, a
        // draw of 5000 gives 4.
        float speed = windMinVel + (windMaxVel - windMinVel) * static_cast<float>(WindDraw()) * 0.0001f;
        // Scales the old direction to the new speed. The tiny term under the root keeps the
        // division finite when current is the zero vector.
        current = current * (1.0f / std::sqrt(current.LengthSq() + 1.1920929e-7f)) * speed;
    }
    if (directionTimer > windChangeDirTime)
    {
        directionTimer -= windChangeDirTime;
        // Maps the draw to an angle in radians: 0 gives minus a quarter turn, 5000 about no turn
        // and 9999 just under plus a quarter turn.
        float a = static_cast<float>(WindDraw()) * 0.00031415926f - 1.5707964f;
        float c = std::cos(a), s = std::sin(a);
        CVector v = current;
        // A rotation about the vertical axis: y and the length stay, so the speed drawn above is
        // not disturbed.
        current = CVector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
    }
    change = current - previous;
}

// ---- Weather

Weather::Weather()
{
    SetDefaultDayTables(*this);
}

Weather::~Weather() {}

Object* Weather::Clone()
{
    return GetClass()->CreateObject();
}

const char* Weather::DayTimeKey(int dayTime)
{
    return dayTime >= 0 && dayTime < WEATHER_DAY_TIMES ? kDayKeys[dayTime] : "";
}

const char* Weather::ColorName(int entry)
{
    return entry >= 0 && entry < WEATHER_COLOR_ENTRIES ? kColorNames[entry] : "";
}

void Weather::SetDefaults()
{
    // Shared with the constructor, so both begin from the same tables. The name is not reset.
    SetDefaultDayTables(*this);
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
    {
        m_postEffect[d] = "NoEffect";
        m_lightmapTexture[d] = "LoadMe.txt";
        m_cloudsTexture[d] = "LoadMe.txt";
    }
    m_reduceDistFactor = 1.0f;
    m_tickValue = 1.0f;
    m_waterSpeed = 0.52f;
    m_waterWaveHBig = 0;
    m_waterWaveHSmall = 0;
    m_waterWaveSizeBig = 1.0f;
    m_waterWaveSizeSmall = 1.0f;
    m_waterCourseAngle = 0;
    m_waterSpecularM = 200;
    m_waterSpecularS = 0.005f;
    m_skyDomeFactor = 1.0f;
    // Replaces the whole wind, so its timers and its present direction start over along with the
    // four values a file can set.
    m_wind = WeatherWind();
}

// Reads over what the weather already holds. A missing child element leaves its values alone,
// while a child that is present but lacks a day time's attribute gets a default for it.
// SetDefaults therefore has to run first if nothing old is to remain.
bool Weather::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    if (!element)
        return false;
    const char* name = element->GetAttribute("name");
    m_name = name ? name : "";

    for (int i = 0; i < WEATHER_COLOR_ENTRIES; ++i)
    {
        ref_ptr<XmlNode> set = weather_xml::FindChild(doc, element, kColorNames[i]);
        if (!set)
        {
            KLOG(LOG_LEVEL_INFO, CStr("Colorset for ") + kColorNames[i] + " not found");
            continue;
        }
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        {
            CStr key = CStr(kDayKeys[d]) + "Color";
            const char* text = set->GetAttribute(key.c_str());
            // Declared outside the branch because text may point into it until ParseColor has run.
            CStr fallback;
            if (!text)
            {
                // The default takes the same route as file text: a missing "nightColor" becomes
                // "64.000 64.000 64.000" and is parsed like the rest.
                fallback = ColorText(Grey(kDefaultShade[d]));
                text = fallback.c_str();
            }
            m_colorTable[i][d] = ParseColor(text);
        }
    }

    if (ref_ptr<XmlNode> post = weather_xml::FindChild(doc, element, "PostEffect"))
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        {
            const char* text = post->GetAttribute(kDayKeys[d]);
            // A missing attribute clears the effect to an empty name; it does not bring back
            // "NoEffect".
            m_postEffect[d] = text ? text : "";
        }
    if (ref_ptr<XmlNode> shadows = weather_xml::FindChild(doc, element, "ShadowVisibility"))
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        {
            // Starts as true for each day time, so an earlier false does not carry over when the
            // attribute is missing.
            bool visible = true;
            XmlGetAttributeBool(visible, shadows.get(), kDayKeys[d]);
            m_shadowVisibility[d] = visible;
        }
    if (ref_ptr<XmlNode> transparency = weather_xml::FindChild(doc, element, "ShadowTransparency"))
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        {
            // Set beforehand because GetFloat leaves its target untouched when the attribute is
            // missing; otherwise the former value would stay.
            m_shadowTransparency[d] = 0.5f;
            GetFloat(transparency.get(), kDayKeys[d], m_shadowTransparency[d]);
        }
    if (ref_ptr<XmlNode> clouds = weather_xml::FindChild(doc, element, "cloudsSpeed"))
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        {
            m_cloudsSpeed[d] = 0.1f;
            GetFloat(clouds.get(), kDayKeys[d], m_cloudsSpeed[d]);
        }

    // No preset here, unlike the day-time values: a missing attribute keeps the value the weather
    // had before.
    for (const WeatherFloat& attribute : kWeatherFloats)
        GetFloat(element, attribute.name, this->*attribute.member);

    if (ref_ptr<XmlNode> wind = weather_xml::FindChild(doc, element, "WindInfo"))
    {
        for (const WindFloat& attribute : kWindFloats)
            GetFloat(wind.get(), attribute.name, m_wind.*attribute.member);
    }
    return true;
}

// Children are appended, never replaced, so saving twice into one element would give it a second
// set of them. A false return can leave the element partly written.
bool Weather::SaveToXml(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return false;
    element->SetAttribute("name", m_name.c_str());
    for (int i = 0; i < WEATHER_COLOR_ENTRIES; ++i)
    {
        ref_ptr<XmlNode> set = AppendElement(doc, element, kColorNames[i]);
        if (!set)
            return false;
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
            set->SetAttribute((CStr(kDayKeys[d]) + "Color").c_str(), ColorText(m_colorTable[i][d]).c_str());
    }
    ref_ptr<XmlNode> post = AppendElement(doc, element, "PostEffect");
    ref_ptr<XmlNode> shadows = AppendElement(doc, element, "ShadowVisibility");
    ref_ptr<XmlNode> transparency = AppendElement(doc, element, "ShadowTransparency");
    ref_ptr<XmlNode> clouds = AppendElement(doc, element, "cloudsSpeed");
    // All four elements are checked before the loop fills them, since SetInt and SetFloat use
    // their node without a null test.
    if (!post || !shadows || !transparency || !clouds)
        return false;
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
    {
        post->SetAttribute(kDayKeys[d], m_postEffect[d].c_str());
        SetInt(shadows.get(), kDayKeys[d], m_shadowVisibility[d] ? 1 : 0);
        SetFloat(transparency.get(), kDayKeys[d], m_shadowTransparency[d]);
        SetFloat(clouds.get(), kDayKeys[d], m_cloudsSpeed[d]);
    }
    for (const WeatherFloat& attribute : kWeatherFloats)
        SetFloat(element, attribute.name, this->*attribute.member);
    ref_ptr<XmlNode> wind = AppendElement(doc, element, "WindInfo");
    if (!wind)
        return false;
    for (const WindFloat& attribute : kWindFloats)
        SetFloat(wind.get(), attribute.name, m_wind.*attribute.member);
    return true;
}

void Weather::LoadColorSet(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return;
    // One node serves as the cursor for the whole walk: FirstChild fills it and NextSibling moves
    // it on in place.
    ref_ptr<XmlNode> item(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!item || !element->FirstChild(item.get(), "ColorType"))
        return;
    do
    {
        // In a do-while, continue jumps to the condition, so a skipped node still advances the
        // cursor.
        if (!item->IsType(XML_NODE_ELEMENT))
            continue;
        const char* name = item->GetAttribute("name");
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        {
            // An item without a name, or with one that is no day time, changes nothing. If two
            // items share a day time, the later one wins.
            if (!name || CStr(name) != kDayKeys[d])
                continue;
            const char* lightmap = item->GetAttribute("LightmapTexture");
            const char* clouds = item->GetAttribute("CloudsTexture");
            // A matching item sets both textures; one it does not mention becomes an empty path,
            // replacing any earlier one.
            m_lightmapTexture[d] = lightmap ? lightmap : "";
            m_cloudsTexture[d] = clouds ? clouds : "";
        }
    } while (item->NextSibling(item.get(), "ColorType"));
}

void Weather::SaveColorSet(XmlDocument* doc, XmlNode* element)
{
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
    {
        // Writes one item per day time in index order. AppendElement answers null for a missing
        // document or parent, so the loop ends there without a separate test.
        ref_ptr<XmlNode> item = AppendElement(doc, element, "ColorType");
        if (!item)
            return;
        item->SetAttribute("name", kDayKeys[d]);
        item->SetAttribute("LightmapTexture", m_lightmapTexture[d].c_str());
        item->SetAttribute("CloudsTexture", m_cloudsTexture[d].c_str());
    }
}

void Weather::Tick(float value, float)
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    // Milliseconds to the seconds the wind counts in: a frame of 16 gives 0.016. Without a timer
    // dt is 0 and the wind's timers stand still.
    float dt = timer ? static_cast<float>(timer->m_frameDelta) * 0.001f : 0.0f;
    m_wind.Update(dt);
    m_tickValue = value;
}

void Weather::ApplyDayTimeColor(int entry, int dayTime)
{
    if (entry < 0 || entry >= WEATHER_COLOR_ENTRIES || dayTime < 0 || dayTime >= WEATHER_DAY_TIMES)
        return;
    // Works on a copy, so a weather kind can tint m_currentColors afterwards, as the thunder flash
    // does, without spoiling the table.
    m_currentColors[entry] = m_colorTable[entry][dayTime];
}

// ---- WeatherFoggy

bool WeatherFoggy::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    // The base goes first: it refuses a null element, which the read below relies on.
    if (!Weather::LoadFromXml(doc, element))
        return false;
    // Fog without the attribute gets half the distance, whatever value was set before the load.
    m_reduceDistFactor = 0.5f;
    GetFloat(element, "reduceDistFactor", m_reduceDistFactor);
    return true;
}

bool WeatherFoggy::SaveToXml(XmlDocument* doc, XmlNode* element)
{
    if (!Weather::SaveToXml(doc, element))
        return false;
    SetFloat(element, "reduceDistFactor", m_reduceDistFactor);
    return true;
}

// ---- registration

void RegisterWeatherClasses()
{
    if (!g_Kernel)
        return;
    // Looking each name up first lets this run again without registering a class twice.
    for (rtClass* record : {Weather::GetStaticClass(), WeatherClear::GetStaticClass(),
                            WeatherInclement::GetStaticClass(), WeatherThunderstorm::GetStaticClass(),
                            WeatherFoggy::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
