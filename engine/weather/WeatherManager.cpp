// The weather manager: loading the weathers and the level's allowed ones,
// the current weather and day time, the textures, saving, and the wind that
// the particles' Game attractor reads.
#include "weather/WeatherManager.h"

#include "particles/ParticleForces.h"
#include "weather/WeatherHost.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlFile.h"
#include "plugins/RenderDevice.h"

#include <cstdlib>

using namespace weather_xml;

namespace {

// Load builds the weathers, picks the active ones and makes one current; InitForLevel then fits
// day time, colours, textures and post effect to it, and fails if no weather is current. Update
// ticks that weather and reapplies its colours, but leaves the day time as InitForLevel or
// LoadState set it. The host's texture flag links the steps: MakeCurrent sets it, and InitForLevel
// and LoadState read it to decide whether lightmap and clouds must be loaded. The day time indexes
// these names, the start times and the weather's own tables, so their order must agree.
const char* const kDayTimeNames[WEATHER_DAY_TIMES] = {"sunriseTime", "dayTime", "sunsetTime", "nightTime"};

WeatherHost g_defaultHost;
// Borrowed, not owned: whoever sets a host must keep it alive until another, or null, replaces it.
WeatherHost* g_host = nullptr;
WeatherManager* g_currentManager = nullptr;

// The Game attractor's wind: the current weather of the current world's
// manager.
class CurrentWeatherWind : public ParticleWindHost
{
public:
    // Looks the manager and weather up on each call, so a weather switch needs no new
    // registration. On false both vectors are left as the caller passed them.
    bool GetWind(CVector& current, CVector& previous) override
    {
        WeatherManager* manager = g_currentManager;
        Weather* weather = manager ? manager->GetCurrentWeather() : nullptr;
        if (!weather)
            return false;
        current = weather->GetWind()->current;
        previous = weather->GetWind()->previous;
        return true;
    }
};

CurrentWeatherWind g_wind;

// Opens and parses an XML file through the data sources, logging what the
// weather manager says when it cannot; null then.
XmlDocument* ReadWeatherXml(const char* name)
{
    XmlDocument* doc = nullptr;
    CStr why;
    switch (LoadXmlFile(name, doc, &why))
    {
    case XML_FILE_NOT_OPENED:
        KLOG(LOG_LEVEL_INFO, CStr("Error:WeatherManager can't read file: ") + (name ? name : ""));
        break;
    case XML_FILE_NOT_PARSED:
        KLOG(LOG_LEVEL_INFO, CStr("WeatherManager: error in parsing: ") + name + " (" + why + ") ");
        break;
    case XML_FILE_READ:
        break;
    }
    return doc;
}

// The first top-level element of that name, or null.
ref_ptr<XmlNode> DocumentChild(XmlDocument* doc, const char* name)
{
    // An empty node serves as a cursor that FirstChild moves onto the match. Only the first match
    // is tested: if it is not an element the answer is null, and later ones of that name are not
    // tried.
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!node || !doc->FirstChild(node.get(), name) || !node->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return node;
}

RenderDevice* Device()
{
    return GetWeatherHost()->GetRenderDevice();
}

// trunc(hours x 3600); a number beyond the int range is held to it and
// one that is not a number reads 0.
float WholeSeconds(float hours)
{
    // Double holds the product of a float and 3600 exactly, so truncation does not suffer from a
    // rounded product. 6.5 hours give 23400, 0.0001 hours give 0.36 and so 0.
    double seconds = static_cast<double>(hours) * 3600.0;
    // Only a NaN differs from itself. It has to go before the cast below, as do values outside the
    // int range, because converting either to int is undefined.
    if (!(seconds == seconds))
        return 0.0f;
    if (seconds > 2147483647.0)
        seconds = 2147483647.0;
    if (seconds < -2147483648.0)
        seconds = -2147483648.0;
    return static_cast<float>(static_cast<int>(seconds));
}

CStr TexturePath(const CStr& name)
{
    // The two strings are joined as they are; a separator has to come from the client's path text
    // or from the name.
    return g_Kernel->GetClient()->weather_PathToTextures.GetText() + name;
}

}  // namespace

WeatherHost* SetWeatherHost(WeatherHost* host)
{
    WeatherHost* previous = g_host;
    g_host = host;
    return previous;
}

WeatherHost* GetWeatherHost()
{
    // Never null, which is why callers use the result unchecked. Setting a null host brings the
    // default one back.
    return g_host ? g_host : &g_defaultHost;
}

WeatherManager* SetCurrentWeatherManager(WeatherManager* manager)
{
    WeatherManager* previous = g_currentManager;
    g_currentManager = manager;
    // The wind source is installed only while a manager is set; clearing the manager also takes it
    // away from the attractor.
    GameAttractor::SetWindHost(manager ? &g_wind : nullptr);
    return previous;
}

WeatherManager* GetCurrentWeatherManager()
{
    return g_currentManager;
}

// ---- construction and teardown

WeatherManager::WeatherManager()
{
    // SkyVertex has no default values, so without this loop the array would hold indeterminate
    // data until the first UpdateSkyDome.
    for (SkyVertex& v : m_skyVertices)
        v = SkyVertex{0, 0, 0, 0, 0, 0, 0, 0};
}

WeatherManager::~WeatherManager()
{
    // Another manager may have been registered since, and that one must stay. Unregistering comes
    // before the weathers are deleted so that the wind source cannot reach a deleted one.
    if (g_currentManager == this)
        SetCurrentWeatherManager(nullptr);
    ReleaseWeathers();
}

void WeatherManager::ReleaseWeathers()
{
    // Each weather gets Release before its delete. The active list and m_current only borrow these
    // pointers, so both are emptied right after and nothing is deleted twice.
    for (Weather* weather : m_weathers)
    {
        weather->Release();
        delete weather;
    }
    m_weathers.clear();
    m_activeWeathers.clear();
    m_current = nullptr;
    if (RenderDevice* device = Device())
    {
        device->ReleaseTexture(&m_cloudsTextureId);
        device->ReleaseTexture(&m_starsTextureId);
    }
    // Reset even without a device, so that no id from before is taken for a loaded texture.
    m_cloudsTextureId = -1;
    m_starsTextureId = -1;
}

void WeatherManager::Shutdown()
{
    if (RenderDevice* device = Device())
    {
        device->ReleaseVertexBuffer(&m_skyVertexBufferId);
        device->ReleaseIndexBuffer(&m_skyIndexBufferId);
    }
    // With the ids back at -1, UpdateSkyDome skips its copy until CreateSky has made new buffers.
    m_skyVertexBufferId = -1;
    m_skyIndexBufferId = -1;
    ReleaseWeathers();
}

void WeatherManager::LoadTexture(int& id, const CStr& name)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    // The old texture is given back before its id is overwritten, since the id is the only handle
    // to that reference. Without a device the id is left alone.
    device->ReleaseTexture(&id);
    id = device->LoadTexture(TexturePath(name).c_str(), 0);
}

// ---- loading

bool WeatherManager::Load(const char* fileName)
{
    // A second load starts from nothing, as after Shutdown (the sky's
    // buffers stay: they belong to the level).
    ReleaseWeathers();

    // The old weathers are already gone here, so a false answer leaves the manager without any
    // weather rather than with the previous set.
    ref_ptr<XmlDocument> doc(ReadWeatherXml(fileName));
    if (!doc)
        return false;
    ref_ptr<XmlNode> root = DocumentChild(doc.get(), "Weather");
    if (!root)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: WeatherManager can't find Root node in ") + fileName);
        return false;
    }

    ref_ptr<XmlNode> common = FindChild(doc.get(), root.get(), "WeatherCommonSets");
    if (!common)
        KLOG(LOG_LEVEL_INFO, CStr("Error: WeatherManager can't find WeatherCommonSets node in ") + fileName);
    // Without the common node all four starts become 0. Every interval in DayTimeOf is then empty,
    // and each time of day counts as night.
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
    {
        float hours = 0;
        if (common)
            GetFloat(common.get(), kDayTimeNames[d], hours);
        m_dayTimeStart[d] = WholeSeconds(hours);
    }
    // Without the attribute the name from an earlier Load or SetStarsTexture stays in use.
    if (common)
        if (const char* stars = common->GetAttribute("starsTexture"))
            m_starsTexture = stars;
    LoadTexture(m_starsTextureId, m_starsTexture);

    // The level's allowed weathers.
    WeatherHost* host = GetWeatherHost();
    // The detail file may be missing or broken without failing the load: the name list then stays
    // empty and the fallback further down allows all weathers.
    CStr detailPath = host->GetLevelFolder() + host->GetWeatherDetailFileName();
    ref_ptr<XmlDocument> detail(ReadWeatherXml(detailPath.c_str()));
    ref_ptr<XmlNode> detailRoot;
    std::vector<CStr, KernelAllocator<CStr>> activeNames;
    if (detail)
    {
        detailRoot = DocumentChild(detail.get(), "Weather");
        if (!detailRoot)
            KLOG(LOG_LEVEL_INFO, CStr("Error: WeatherManager can't find Root node in ") + detailPath);
    }
    if (detailRoot)
        if (ref_ptr<XmlNode> item = FindChild(detail.get(), detailRoot.get(), "WeatherItem"))
            do
            {
                // The node is a cursor that NextSibling moves in place. A continue in a do-while
                // jumps to the condition, so a skipped node still advances the cursor.
                if (!item->IsType(XML_NODE_ELEMENT))
                    continue;
                const char* name = item->GetAttribute("name");
                activeNames.push_back(CStr(name ? name : ""));
            } while (item->NextSibling(item.get(), "WeatherItem"));

    if (ref_ptr<XmlNode> item = FindChild(doc.get(), root.get(), "WeatherItem"))
        do
        {
            if (!item->IsType(XML_NODE_ELEMENT))
                continue;
            const char* className = item->GetAttribute("class");
            // The class attribute names the runtime class to create. The plain object pointer is
            // kept beside the cast one so that an object of a wrong class can still be deleted.
            Object* made = g_Kernel->New(CStr(className ? className : ""));
            Weather* weather = dynamic_cast<Weather*>(made);
            if (!weather)
            {
                if (made)
                {
                    KLOG(LOG_LEVEL_INFO, CStr("WeatherManager::Load error - class ") + className + " is no weather");
                    delete made;
                }
                continue;
            }
            weather->SetDefaults();
            if (!weather->LoadFromXml(doc.get(), item.get()))
            {
                // A weather that fails to load is deleted before it enters a list, so no list ever
                // points to it.
                delete weather;
                continue;
            }
            m_weathers.push_back(weather);
            bool active = false;
            // A flag rather than a push inside the loop: a name given twice in the detail file
            // adds its weather only once, while two weathers sharing a name both become active.
            for (const CStr& name : activeNames)
                active = active || name == weather->GetName();
            if (!active)
                continue;
            m_activeWeathers.push_back(weather);
            ref_ptr<XmlNode> match;
            // The detail document and its root exist here, because names were collected only when
            // both were found. The first entry with the weather's name supplies the colour set;
            // later duplicates are ignored.
            if (ref_ptr<XmlNode> set = FindChild(detail.get(), detailRoot.get(), "WeatherItem"))
                do
                {
                    const char* name = set->GetAttribute("name");
                    if (set->IsType(XML_NODE_ELEMENT) && name && weather->GetName() == name)
                    {
                        match = set;
                        // Leaving at once matters, as match shares its node with the cursor and
                        // another NextSibling would move both.
                        break;
                    }
                } while (set->NextSibling(set.get(), "WeatherItem"));
            if (match)
                weather->LoadColorSet(detail.get(), match.get());
        } while (item->NextSibling(item.get(), "WeatherItem"));

    if (m_activeWeathers.empty())
    {
        KLOG(LOG_LEVEL_INFO, "There are no active weather!!!! Check WeatherDetail.xml!!!");
        // The weathers allowed this way keep what the weather file gave them; no colour set from
        // the detail file is applied.
        m_activeWeathers = m_weathers;
    }
    int count = GetWeatherCount();
    // The count guards the modulo against zero. With 3 weathers a draw of 7 gives index 1. If
    // there are none, no weather is current, yet the load still succeeds.
    if (count > 0)
        SetCurrentWeather(EngineRand() % count);
    return true;
}

// ---- the current weather

int WeatherManager::GetWeatherCount() const
{
    // Uses the same list as SetCurrentWeather, so an index below this count is valid there.
    // Changing the edit mode changes what an index means.
    return static_cast<int>(m_editMode ? m_weathers.size() : m_activeWeathers.size());
}

void WeatherManager::SetCurrentWeather(int index)
{
    const auto& list = m_editMode ? m_weathers : m_activeWeathers;
    // A bad index is logged and the current weather stays.
    if (index < 0 || index >= static_cast<int>(list.size()))
    {
        KLOGF(LOG_LEVEL_INFO, "WeatherManager::SetCurrentWeather error - no weather %d of %d", index,
              static_cast<int>(list.size()));
        return;
    }
    MakeCurrent(list[static_cast<size_t>(index)]);
}

// The world keeps the weather's textures only while the weather stays the
// same one.
void WeatherManager::MakeCurrent(Weather* next)
{
    // The old weather is deactivated first, and the flag is worked out before m_current is
    // overwritten, or it would always be true. Choosing the current weather again still runs
    // Deactivate and Activate, but keeps the textures.
    if (m_current)
        m_current->Deactivate();
    GetWeatherHost()->SetWeatherTexturesFlag(next == m_current);
    m_current = next;
    m_current->Activate();
}

Weather* WeatherManager::FindWeather(const CStr& name)
{
    // A lookup in edit mode has a lasting effect: the active list becomes the full list and stays
    // so after edit mode is switched off.
    if (m_editMode)
        m_activeWeathers = m_weathers;
    for (Weather* weather : m_activeWeathers)
        if (weather->GetName() == name)
            return weather;
    KLOG(LOG_LEVEL_INFO, CStr("Weather with name '") + name + "' doesn't exists!!!");
    return nullptr;
}

void WeatherManager::SetWeatherByName(const CStr& name)
{
    Weather* found = FindWeather(name);
    if (!found)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Weather with name '") + name + "' doesn't exists!!!");
        return;
    }
    MakeCurrent(found);
}

// ---- day time and colours

bool WeatherManager::GameSeconds(int& seconds) const
{
    int hour = 0, minute = 0;
    bool known = GetWeatherHost()->GetGameTime(hour, minute);
    // Whole minutes only: 13:30 gives 48600. An unknown time gives 0, and the callers here ignore
    // the answer and go on with midnight.
    seconds = known ? hour * 3600 + minute * 60 : 0;
    return known;
}

int WeatherManager::DayTimeOf(int seconds) const
{
    // Each interval includes its start and excludes its end. With starts 21600, 28800, 64800 and
    // 75600, the second 28800 is already day. Night is what remains, so it covers both sides of
    // midnight: 80000 and 3600 are both night.
    float t = static_cast<float>(seconds);
    if (m_dayTimeStart[WEATHER_SUNRISE] <= t && t < m_dayTimeStart[WEATHER_DAY])
        return WEATHER_SUNRISE;
    if (m_dayTimeStart[WEATHER_DAY] <= t && t < m_dayTimeStart[WEATHER_SUNSET])
        return WEATHER_DAY;
    if (m_dayTimeStart[WEATHER_SUNSET] <= t && t < m_dayTimeStart[WEATHER_NIGHT])
        return WEATHER_SUNSET;
    return WEATHER_NIGHT;
}

void WeatherManager::ApplyColors()
{
    // Callers must have checked m_current, and m_dayTime must already hold the period wanted.
    for (int i = 0; i < WEATHER_COLOR_ENTRIES; ++i)
        m_current->ApplyDayTimeColor(i, m_dayTime);
}

bool WeatherManager::InitForLevel()
{
    if (m_weathers.empty() || !m_current)
        return false;
    WeatherHost* host = GetWeatherHost();
    int t = 0;
    GameSeconds(t);
    m_current->Tick(1.0f, static_cast<float>(t));
    int previous = m_dayTime;
    // Set before ApplyColors, which picks the colours by it, and after the old value was kept for
    // the comparison below.
    m_dayTime = DayTimeOf(t);
    ApplyColors();
    host->UpdateSunDirection();
    host->SwitchLightsByDayTime();
    // The flag is only ever lowered here. An unchanged day time leaves MakeCurrent's answer
    // standing, so a new weather still gets its textures.
    if (m_dayTime != previous)
        host->SetWeatherTexturesFlag(false);
    if (!host->GetWeatherTexturesFlag())
    {
        ApplyLightmap();
        LoadCloudsTexture();
    }
    if (!m_editMode)
    {
        host->ResetPostEffect();
        host->SetPostEffect(m_current->m_postEffect[m_dayTime]);
    }
    return true;
}

void WeatherManager::Update()
{
    if (!m_current)
        return;
    int t = 0;
    GameSeconds(t);
    m_current->Tick(1.0f, static_cast<float>(t));
    // Reapplied each frame because ApplyDayTimeColor is virtual and the thunderstorm overrides it:
    // its flash has to reach the colours while it fades.
    ApplyColors();
}

uint32_t WeatherManager::GetColor(int entry) const
{
    if (!m_current || entry < 0 || entry >= WEATHER_COLOR_ENTRIES)
        return 0xFFFFFFFFu;
    return PackWeatherColor(m_current->m_currentColors[entry]);
}

float WeatherManager::GetReduceDistFactor() const
{
    return m_current ? m_current->m_reduceDistFactor : 1.0f;
}

float WeatherManager::GetShadowTransparency() const
{
    return m_current ? m_current->GetShadowTransparency(m_dayTime) : 0.5f;
}

bool WeatherManager::IsShadowVisible() const
{
    return m_current ? m_current->IsShadowVisible(m_dayTime) : true;
}

bool WeatherManager::UpdateEffects()
{
    return m_current ? m_current->UpdateEffects() : false;
}

// ---- textures

void WeatherManager::LoadCloudsTexture()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    // Given back before the check for a weather, so the old clouds are released even when none is
    // current.
    device->ReleaseTexture(&m_cloudsTextureId);
    if (!m_current)
        return;
    m_cloudsTextureId = device->LoadTexture(TexturePath(m_current->GetCloudsTexture(m_dayTime)).c_str(), 0);
    // The states are set by texture id, so each newly loaded texture needs them again.
    device->SetTextureState(m_cloudsTextureId, 3, 1);
    device->SetTextureState(m_cloudsTextureId, 4, 1);
}

void WeatherManager::SetStarsTexture(const CStr& name)
{
    if (name.empty())
        return;
    // Stored before the device is asked for, so Save writes the new name even when no texture
    // could be loaded.
    m_starsTexture = name;
    RenderDevice* device = Device();
    if (!device)
        return;
    device->ReleaseTexture(&m_starsTextureId);
    m_starsTextureId = device->LoadTexture(TexturePath(name).c_str(), 0);
    device->SetTextureState(m_starsTextureId, 3, 1);
    device->SetTextureState(m_starsTextureId, 4, 1);
}

void WeatherManager::ApplyLightmap()
{
    if (!m_current)
        return;
    WeatherHost* host = GetWeatherHost();
    // Unlike the clouds, the lightmap comes from the level's folder and goes to the host; no id is
    // kept here.
    host->SetLightmapTexture(host->GetLevelFolder() + m_current->GetLightmapTexture(m_dayTime));
}

// ---- state and saving

void WeatherManager::SaveState(XmlNode* element)
{
    if (!element)
        return;
    element->SetAttribute("WeatherName", m_current ? m_current->GetName().c_str() : "");
    SetInt(element, "DayTime", m_dayTime);
}

void WeatherManager::LoadState(XmlDocument*, XmlNode* element)
{
    const char* name = element ? element->GetAttribute("WeatherName") : nullptr;
    // If the name is not found the current weather stays, along with the texture flag it had.
    SetWeatherByName(CStr(name ? name : ""));
    int previous = m_dayTime;
    int dayTime = 0;
    if (element)
        GetInt(element, "DayTime", dayTime);
    if (dayTime < 0 || dayTime >= WEATHER_DAY_TIMES)
    {
        KLOGF(LOG_LEVEL_INFO, "WeatherManager::LoadState error - DayTime %d is not 0-3, 0 taken", dayTime);
        dayTime = 0;
    }
    // Stored before the check for a weather, so the saved day time is kept even when none is
    // current.
    m_dayTime = dayTime;
    if (!m_current)
        return;
    WeatherHost* host = GetWeatherHost();
    ApplyColors();
    host->UpdateSunDirection();
    host->SwitchLightsByDayTime();
    // Textures are kept only if both weather and day time are unchanged. The same weather going
    // from day time 1 to 3 loads them anew.
    bool keep = host->GetWeatherTexturesFlag() && m_dayTime == previous;
    host->SetWeatherTexturesFlag(keep);
    if (!keep)
    {
        ApplyLightmap();
        LoadCloudsTexture();
    }
    host->ResetPostEffect();
    host->SetPostEffect(m_current->m_postEffect[m_dayTime]);
}

bool WeatherManager::Save(const char* fileName)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_ELEMENT, "Weather") : nullptr);
    // From here built carries the first failure onwards: each later step is skipped, and the file
    // is not written unless the whole document was made.
    bool built = root && doc->AppendChild(root.get());
    ref_ptr<XmlNode> common = built ? AppendElement(doc.get(), root.get(), "WeatherCommonSets") : ref_ptr<XmlNode>();
    built = built && common;
    if (built)
    {
        // Seconds are turned back into hours, the reverse of WholeSeconds: 23400 is written as
        // 6.5.
        for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
            SetFloat(common.get(), kDayTimeNames[d], m_dayTimeStart[d] * 0.00027777778f);
        common->SetAttribute("starsTexture", m_starsTexture.c_str());
    }
    // All weathers are written, not just the level's active ones.
    for (size_t i = 0; built && i < m_weathers.size(); ++i)
    {
        ref_ptr<XmlNode> item = AppendElement(doc.get(), root.get(), "WeatherItem");
        built = item && item->SetAttribute("class", m_weathers[i]->GetClassName()) &&
                m_weathers[i]->SaveToXml(doc.get(), item.get());
    }
    CStr error;
    if (!built || !fileName || !WriteXmlFile(fileName, doc.get(), error))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Could not save Weather.xml into file ") + (fileName ? fileName : ""));
        return false;
    }
    return true;
}

// ---- tools

bool WeatherManager::AddWeather(const CStr& weatherName, const CStr& className)
{
    if (!m_editMode)
        return false;
    Object* made = g_Kernel->New(className);
    Weather* weather = dynamic_cast<Weather*>(made);
    if (!weather)
    {
        delete made;
        return false;
    }
    weather->SetDefaults();
    weather->SetName(weatherName);
    // Joins the full list only; in edit mode indices and lookups go by that list. Names are not
    // compared, and FindWeather answers the first of two equal ones.
    m_weathers.push_back(weather);
    return true;
}

bool WeatherManager::RemoveWeather(int index)
{
    int count = static_cast<int>(m_weathers.size());
    // At least two weathers are needed, because another one has to become current before this one
    // goes.
    if (!m_editMode || count < 2 || index < 0 || index >= count)
        return false;
    Weather* gone = m_weathers[static_cast<size_t>(index)];
    gone->Release();
    // The weather before it, or the one after the first: never the one that
    // is going.
    SetCurrentWeather(index > 0 ? index - 1 : 1);
    // Erased only after the switch, whose index refers to the list as it was. Removing index 0 of
    // 3 selects index 1, which then moves down to 0.
    m_weathers.erase(m_weathers.begin() + index);
    // The index advances only when nothing was erased, since erasing moves the next element into
    // the current place.
    for (size_t i = 0; i < m_activeWeathers.size();)
        if (m_activeWeathers[i] == gone)
            m_activeWeathers.erase(m_activeWeathers.begin() + static_cast<long>(i));
        else
            ++i;
    if (m_current == gone)
        m_current = nullptr;
    delete gone;
    return true;
}

float WeatherManager::GetDayTimeStart(int dayTime) const
{
    return dayTime >= 0 && dayTime < WEATHER_DAY_TIMES ? m_dayTimeStart[dayTime] : 0.0f;
}

float WeatherManager::SetDayTimeStart(int dayTime, float seconds)
{
    if (dayTime < 0 || dayTime >= WEATHER_DAY_TIMES)
        return 0.0f;
    float previous = m_dayTimeStart[dayTime];
    // Stored as given, without cutting to whole seconds. The day time itself does not change until
    // InitForLevel works it out again.
    m_dayTimeStart[dayTime] = seconds;
    return previous;
}
