// Rain and thunder: the effect nodes that follow the camera, the thunder's
// draws, the white flash and the lightning on the horizon.
#include "weather/WeatherInclement.h"

#include "weather/WeatherHost.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Timer.h"
#include "landscape/CollisionCell.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"

#include <cmath>

// The record names Object although the C++ base is Weather, in line with the plain kinds.
IMPLEMENT_RTCLASS(WeatherInclement, Object, nullptr)
IMPLEMENT_RTCLASS(WeatherThunderstorm, Object, nullptr)

using namespace weather_xml;

namespace {

const char* const kDefaultLightning = "ET_PS_LIGHT_WEATHER1";
const int kDefaultMaxThunderDuty = 600;
const int kDefaultMaxThunderPeriod = 60000;
// More lightning names than any file holds: a larger count is a damaged
// file, and would only fill the list with empty names.
const int kMaxLightEffects = 64;

// The client's id of an item, or -1 when the name gives none (the empty
// name answers WEATHER_NO_ITEM, an unknown one -1).
int ItemId(WeatherHost* host, const CStr& name)
{
    int id = host->GetItemId(name);
    return id == WEATHER_NO_ITEM || id < 0 ? -1 : id;
}

// Milliseconds from the kernel's timer, or 0 without one. The differences taken from it are
// widened to 64 bits by UpdateEffects.
int NowMs()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? static_cast<int>(timer->GetTime()) : 0;
}

// An engine generator draw modulo bound, raised to low and then lowered to
// bound.
int DrawBetween(int low, int bound)
{
    // A bound of 0 or less skips the remainder, which would divide by zero. With 300 and 600, a
    // remainder of 450 stays and one of 120 becomes 300. If low is above bound, the last test wins
    // and bound comes back.
    int v = bound > 0 ? EngineRand() % bound : 0;
    if (v < low)
        v = low;
    if (v > bound)
        v = bound;
    return v;
}

}  // namespace

// ---- WeatherInclement

WeatherInclement::~WeatherInclement()
{
    // Deleting a weather that is still active must also take its nodes out of the scene.
    RemoveNodes();
}

void WeatherInclement::SetDefaults()
{
    // The base runs first because it sets the distance factor to 1, which is then replaced. Nodes
    // already made are not touched; a new density or effect name shows at the next CreateNodes.
    Weather::SetDefaults();
    m_reduceDistFactor = 0.8f;
    m_inclementWeatherPS = "ET_PS_RAIN_WEATHER";
    m_density = 5;
    m_distance = 20.0f;
}

bool WeatherInclement::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    if (!Weather::LoadFromXml(doc, element))
        return false;
    // A missing attribute keeps the current factor, normally the 0.8 from SetDefaults;
    // WeatherFoggy presets its own instead.
    GetFloat(element, "reduceDistFactor", m_reduceDistFactor);
    if (const char* ps = element->GetAttribute("inclementWeatherPS"))
        m_inclementWeatherPS = ps;
    GetInt(element, "density", m_density);
    GetFloat(element, "distance", m_distance);
    // Density is the number of nodes CreateNodes asks for, so it is held to 1..10: 0 becomes 1 and
    // 25 becomes 10.
    if (m_density <= 0)
        m_density = 1;
    if (m_density > 10)
        m_density = 10;
    return true;
}

bool WeatherInclement::SaveToXml(XmlDocument* doc, XmlNode* element)
{
    if (!Weather::SaveToXml(doc, element))
        return false;
    SetFloat(element, "reduceDistFactor", m_reduceDistFactor);
    element->SetAttribute("inclementWeatherPS", m_inclementWeatherPS.c_str());
    SetInt(element, "density", m_density);
    SetFloat(element, "distance", m_distance);
    return true;
}

void WeatherInclement::CreateNodes()
{
    // Drops the earlier nodes first, so activating twice does not double the effect. This happens
    // even if the tests below then stop new ones from being made.
    Deactivate();
    WeatherHost* host = GetWeatherHost();
    int id = ItemId(host, m_inclementWeatherPS);
    SgNode* root = host->GetRootNode();
    SceneGraph* scene = host->GetSceneGraph();
    if (id < 0 || !root || !scene)
        return;
    for (int i = 0; i < m_density; ++i)
    {
        SgNode* node = host->CreateNodeFromId(id);
        // Failed nodes are left out, so m_nodes holds no null and may be shorter than m_density.
        if (!node)
            continue;
        root->AddChild(node);
        node->SetScale(CVector(1, 1, 1));
        node->SetRotation(Quaternion(0, 0, 0, 1));
        node->Update(0, 1);
        scene->LinkNodeToCells(node);
        m_nodes.push_back(node);
    }
}

void WeatherInclement::Activate()
{
    CreateNodes();
}

bool WeatherInclement::UpdateEffects()
{
    WeatherHost* host = GetWeatherHost();
    RenderDevice* device = host->GetRenderDevice();
    SceneGraph* scene = host->GetSceneGraph();
    if (!device || m_nodes.empty())
        return true;
    // Held to 0..100 only for placing; m_distance keeps the file's value, so 250 is placed at 100
    // but saved as 250.
    float distance = m_distance < 0.0f ? 0.0f : m_distance > 100.0f ? 100.0f : m_distance;
    float width = static_cast<float>(g_Kernel->GetClient()->r_width.GetInt());
    for (SgNode* node : m_nodes)
    {
        if (!node)
            continue;
        // Looks through the middle of the screen's top edge, for example (512, 0) at a width of
        // 1024. Each node gets this same spot, so density stacks effects and does not spread them.
        CVector d = device->ScreenToWorldDirection(width * 0.5f, 0.0f);
        CVector position = device->GetCameraPosition() + d * distance;
        node->SetPosition(position);
        if (scene)
            scene->RelinkNode(node, false);
    }
    return true;
}

void WeatherInclement::RemoveNodes()
{
    SceneGraph* scene = GetWeatherHost()->GetSceneGraph();
    for (SgNode* weatherNode : m_nodes)
    {
        QEL_ASSERT(weatherNode);
        if (!weatherNode || !scene)
            continue;
        // The cells let go of the node before it is deleted, the reverse of the order in
        // CreateNodes.
        scene->UnlinkNodeFromCells(weatherNode);
        scene->DeleteNode(weatherNode);
    }
    // Without a scene graph the nodes went with the scene's tree.
    m_nodes.clear();
}

bool WeatherInclement::Deactivate()
{
    RemoveNodes();
    return true;
}

// ---- WeatherThunderstorm

void WeatherThunderstorm::DrawThunder()
{
    // One call settles both the length of this flash and the wait until the next strike.
    m_flashDuration = DrawBetween(m_minThunderDuty, m_maxThunderDuty);
    m_thunderPeriod = DrawBetween(m_minThunderPeriod, m_maxThunderPeriod);
}

void WeatherThunderstorm::SetDefaults()
{
    WeatherInclement::SetDefaults();
    m_flashIntensity = 0;
    m_minThunderDuty = 300;
    m_maxThunderDuty = kDefaultMaxThunderDuty;
    m_minThunderPeriod = 30000;
    m_maxThunderPeriod = kDefaultMaxThunderPeriod;
    // Counts the first wait from now. Activate later sets the period to 0 and cuts that wait
    // short.
    m_lastThunderTime = NowMs();
    DrawThunder();
    m_flashOn = false;
    m_lightEffectCount = 1;
    m_lightEffectNames.clear();
    m_lightEffectNames.push_back(kDefaultLightning);
    m_lightEffectIds.clear();
    int id = ItemId(GetWeatherHost(), kDefaultLightning);
    // An unknown item adds no id, so the id list can be empty while a name is held; the thunder
    // then flashes without lightning.
    if (id >= 0)
        m_lightEffectIds.push_back(id);
}

bool WeatherThunderstorm::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    if (!WeatherInclement::LoadFromXml(doc, element))
        return false;
    GetInt(element, "minThunderDuty", m_minThunderDuty);
    GetInt(element, "maxThunderDuty", m_maxThunderDuty);
    GetInt(element, "minThunderPeriod", m_minThunderPeriod);
    GetInt(element, "maxThunderPeriod", m_maxThunderPeriod);
    GetInt(element, "lightEffectCount", m_lightEffectCount);
    // The draws take the remainder by the maxima.
    if (m_maxThunderDuty <= 0)
    {
        KLOGF(LOG_LEVEL_WARNING, "WeatherThunderstorm::LoadFromXml warning - maxThunderDuty %d of '%s' is not positive, %d taken",
              m_maxThunderDuty, m_name.c_str(), kDefaultMaxThunderDuty);
        m_maxThunderDuty = kDefaultMaxThunderDuty;
    }
    if (m_maxThunderPeriod <= 0)
    {
        KLOGF(LOG_LEVEL_WARNING,
              "WeatherThunderstorm::LoadFromXml warning - maxThunderPeriod %d of '%s' is not positive, %d taken",
              m_maxThunderPeriod, m_name.c_str(), kDefaultMaxThunderPeriod);
        m_maxThunderPeriod = kDefaultMaxThunderPeriod;
    }
    if (m_lightEffectCount > kMaxLightEffects)
    {
        KLOGF(LOG_LEVEL_WARNING, "WeatherThunderstorm::LoadFromXml warning - lightEffectCount %d of '%s' is above %d, %d taken",
              m_lightEffectCount, m_name.c_str(), kMaxLightEffects, kMaxLightEffects);
        m_lightEffectCount = kMaxLightEffects;
    }
    // Drawn again because the values from SetDefaults came from the old limits.
    DrawThunder();
    m_lightEffectNames.clear();
    // Names are numbered from 1 in the file. A missing one is kept as an empty name so that the
    // list still matches the count when saved; a count of 0 or less gives no names.
    for (int i = 1; i <= m_lightEffectCount; ++i)
    {
        const char* text = element->GetAttribute(StrFormat("lightEffectName%d", i).c_str());
        m_lightEffectNames.push_back(CStr(text ? text : ""));
    }
    WeatherHost* host = GetWeatherHost();
    for (const CStr& name : m_lightEffectNames)
    {
        int id = ItemId(host, name);
        if (id >= 0)
            m_lightEffectIds.push_back(id);
    }
    return true;
}

bool WeatherThunderstorm::SaveToXml(XmlDocument* doc, XmlNode* element)
{
    if (!WeatherInclement::SaveToXml(doc, element))
        return false;
    SetInt(element, "minThunderDuty", m_minThunderDuty);
    SetInt(element, "maxThunderDuty", m_maxThunderDuty);
    SetInt(element, "minThunderPeriod", m_minThunderPeriod);
    SetInt(element, "maxThunderPeriod", m_maxThunderPeriod);
    SetInt(element, "lightEffectCount", m_lightEffectCount);
    // Starts at 1 to match the numbering LoadFromXml expects.
    unsigned i = 1;
    for (const CStr& name : m_lightEffectNames)
        element->SetAttribute(StrFormat("lightEffectName%u", i++).c_str(), name.c_str());
    return true;
}

void WeatherThunderstorm::Activate()
{
    CreateNodes();
    // With no wait left, UpdateEffects strikes as soon as the clock has moved past
    // m_lastThunderTime.
    m_thunderPeriod = 0;
}

void WeatherThunderstorm::PlaceLightning()
{
    WeatherHost* host = GetWeatherHost();
    RenderDevice* device = host->GetRenderDevice();
    SgNode* root = host->GetRootNode();
    SceneGraph* scene = host->GetSceneGraph();
    Client* client = g_Kernel->GetClient();
    // The caller has checked that the list is not empty; the remainder by count below would
    // otherwise divide by zero.
    int count = static_cast<int>(m_lightEffectIds.size());
    // Gives 0 to 3 bolts, so some strikes are a flash alone.
    int k = EngineRand() % 4;
    for (int i = 0; i < k; ++i)
    {
        int id = m_lightEffectIds[static_cast<size_t>(EngineRand() % count)];
        if (!device || !root || !scene)
            continue;
        SgNode* node = host->CreateNodeFromId(id);
        if (!node)
            continue;
        int width = client->r_width.GetInt();
        // A random column of the screen, taken at half its height; a width of 0 is kept away from
        // the remainder.
        float sx = width > 0 ? static_cast<float>(EngineRand() % width) : 0.0f;
        CVector d = device->ScreenToWorldDirection(sx, static_cast<float>(client->r_height.GetInt()) * 0.5f);
        // Held to 4..12 before the cut, so no divider makes it overflow.
        float squares = client->lsViewDistanceDivider.GetFloat() * 8.0f + 4.0f;
        // The negated test also turns NaN into 4. A divider of 0.3 gives 6.4, cut to 6, and 1
        // gives 12.
        squares = !(squares >= 4.0f) ? 4.0f : squares > 12.0f ? 12.0f : std::trunc(squares);
        // Six squares come to 6 * 128 * 0.95 = 729.6, and the limits above keep the result between
        // 486.4 and 1459.2.
        float r = squares * 128.0f * 0.95f;
        CVector camera = device->GetCameraPosition();
        float x = camera.x + d.x * r;
        float z = camera.z + d.z * r;
        // Only x and z follow the view direction; the height is the ground's at that spot plus
        // 300, so looking up or down does not set it directly.
        float y = GetGroundHeightByRay(x, z, 0) + 300.0f;
        // The bolt stays where it is put: it does not enter m_nodes, so it does not follow the
        // camera as the rain does.
        node->SetPosition(CVector(x, y, z));
        node->Update(0, 1);
        root->AddChild(node);
        // Being under the root puts the node and its subtree in the scene.
        scene->LinkNodeToCells(node);
    }
}

bool WeatherThunderstorm::UpdateEffects()
{
    WeatherInclement::UpdateEffects();
    int now = NowMs();
    // Subtracting in 64 bits keeps the difference from overflowing. The test is strict, so a
    // period of 0 still needs the clock to advance.
    if (static_cast<int64_t>(now) - m_lastThunderTime > m_thunderPeriod)
    {
        DrawThunder();
        m_flashOn = true;
        m_flashStart = m_lastThunderTime = now;
        m_flashIntensity = 1.0f;
        if (!m_lightEffectIds.empty())
            PlaceLightning();
    }
    int64_t elapsed = static_cast<int64_t>(now) - m_flashStart;
    // Ends the flash when its time is over, and a duration of 0 or less ends it at once, which
    // keeps the division below from dividing by zero.
    if (elapsed > m_flashDuration || m_flashDuration <= 0)
        m_flashOn = false;
    if (m_flashOn)
        m_flashIntensity = static_cast<float>(elapsed) / static_cast<float>(m_flashDuration);
    return true;
}

void WeatherThunderstorm::ApplyDayTimeColor(int entry, int dayTime)
{
    // The base copies a fresh colour from the table first; without that, the blend would be
    // applied again to its own result on each call.
    Weather::ApplyDayTimeColor(entry, dayTime);
    if (!m_flashOn || entry < 0 || entry >= WEATHER_COLOR_ENTRIES)
        return;
    WeatherColor& c = m_currentColors[entry];
    // Blends from white at intensity 0 back to the table's colour at 1. A red of 64 at 0.25 gives
    // (64 - 255) * 0.25 + 255 = 207.25.
    c.r = (c.r - 255.0f) * m_flashIntensity + 255.0f;
    c.g = (c.g - 255.0f) * m_flashIntensity + 255.0f;
    c.b = (c.b - 255.0f) * m_flashIntensity + 255.0f;
}
