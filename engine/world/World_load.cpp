/*
 * Brings a whole level up and takes it down again. Load runs its stages in order: level
 * description, sky, landscape, servers, prefabs, scene nodes, weather, boundary planes and roads,
 * timing most of them through Now. It stops at the first required stage that fails and leaves the
 * earlier stages in place, so the caller has to call Unload. CreateNew builds a blank level
 * instead, without servers, prefabs or scene nodes.
 */
#include "world/World.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "landscape/Landscape.h"
#include "ode/OdeLayer.h"
#include "plugins/RenderDevice.h"
#include "scene/SgNode.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/ServerHost.h"
#include "landscape/WorldHost.h"

namespace {

const char* const kServersFile = "data\\models\\servers.xml";
const char* const kCommonServersFile = "data\\models\\commonservers.xml";
const char* const kPrefabsFile = "data\\models\\prefabs.xml";
const char* const kNewLevelRoadsFile = "data/models/Roads.xml";

CStr Stage(const char* what, uint32_t ms)
{
    return StrFormat("----------------------- %s%d", what, static_cast<int>(ms));
}

}  // namespace

// A clock set in m_clock takes precedence over the kernel's timer. With neither the result is 0,
// so the logged durations are 0 too. Callers subtract two unsigned readings, which stays right if
// the counter wraps once between them.
uint32_t World::Now() const
{
    if (m_clock)
        return m_clock();
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

bool World::Load(const CStr& levelName, CameraProperties* camera, bool quiet)
{
    WorldHost* worldHost = GetWorldHost();
    ServerHost* serverHost = GetServerHost();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;

    uint32_t start = Now();
    KLOG(LOG_LEVEL_INFO, "----------------------- World Loading");
    CStr levelFile = levelName;
    if (client)
    {
        client->levFileName.SetFromString(levelName.c_str(), true);
        // The name is read back from the variable, so the level is opened under the text the
        // variable holds after the assignment.
        levelFile = client->levFileName.GetText();
    }
    if (!m_level || !m_level->LoadDescription(levelFile, camera, quiet))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Level file ") + levelName + " not found");
        return false;
    }
    if (worldHost)
        worldHost->InitServer();
    m_weather.CreateSky();

    uint32_t stage = Now();
    if (!m_landscape->Load())
        return false;
    KLOG(LOG_LEVEL_INFO, Stage("Landscape loaded in: ", Now() - stage));

    // Servers: the level's own file or the common one decides the result;
    // a level's own common servers file that loads does not count.
    stage = Now();
    bool servers = false;
    if (serverHost)
    {
        DataServer data(*serverHost);
        CStr own = m_level->GetText("SERVERS");
        // The default file is tried when the level names no servers file and also when the named
        // one fails to load.
        servers = !own.empty() && data.LoadServers(own, quiet);
        if (!servers)
            servers = data.LoadServers(kServersFile, quiet);
        CStr ownCommon = m_level->GetText("STATICSERVERS");
        if (ownCommon.empty() || !data.LoadServers(ownCommon, quiet))
            servers = data.LoadServers(kCommonServersFile, quiet) || servers;
    }
    // Runs before the check on servers, so the landscape is finished even when the load is about
    // to fail.
    m_landscape->FinishLoad();
    if (!servers)
        return false;

    CStr folder = m_level->GetPath();
    // The shared list is read only if the level's own one returns false. Having no prefabs is
    // logged but doesn't fail the load.
    if (!CreatePrefabsFromFile(folder + "\\prefabs.xml") && !CreatePrefabsFromFile(kPrefabsFile))
        KLOG(LOG_LEVEL_INFO, "Could not find prefabs.xml");
    // A fresh DataServer on the same host serves here, the one above having gone out of scope.
    // This step comes after the prefabs and before the world's nodes.
    if (serverHost)
        DataServer(*serverHost).PostLoadServers();
    KLOG(LOG_LEVEL_INFO, Stage("Servers loaded in: ", Now() - stage));

    stage = Now();
    if (!quiet && serverHost)
        serverHost->Progress(100, serverHost->GetString("LoadWorld").c_str());
    // A level without its nodes is no level: the caller learns it and
    // unloads what was loaded so far.
    if (!LoadWorld(folder + "\\world.xml"))
        return false;
    KLOG(LOG_LEVEL_INFO, Stage("Nodes loaded in: ", Now() - stage));

    stage = Now();
    if (!quiet && serverHost)
        serverHost->Progress(100, serverHost->GetString("InitWorld").c_str());
    KLOG(LOG_LEVEL_INFO, Stage("Prefabs loaded in: ", Now() - stage));

    RebuildStaticCollision();
    if (client)
        m_weather.Load(client->weather_ConfigFile.GetText().c_str());
    m_weather.InitForLevel();
    // A level's weather lights the models anew: their impostors are taken
    // again at the next main pass.
    if (m_weather.GetCurrentWeather())
        m_impostorsValid = false;
    KLOG(LOG_LEVEL_INFO, Stage("World loaded in: ", Now() - start));

    SetBoundaryPlanes();

    stage = Now();
    m_roads.Init();
    m_roads.LoadFromXml(m_level->MakeFilePath(m_level->GetTextOrDefault("ROADSET")).c_str());
    m_roads.LoadRoadNodes(m_level->MakeFilePath(m_level->GetText("ROADMAP")).c_str());
    KLOG(LOG_LEVEL_INFO, Stage("Roads loaded in: ", Now() - stage));
    return true;
}

// Fences the level with ODE planes, whose free side is where a*x + b*y + c*z exceeds d. MINSAFEX
// 100 gives normal (1, 0, 0) and d 100, so x stays above 100; MAXSAFEX 900 gives normal (-1, 0, 0)
// and d -900, so x stays below 900. The two keys ending in Y bound the z axis.
void World::SetBoundaryPlanes()
{
    const struct
    {
        int slot;
        float a, c;
        const char* key;
        float sign;
    } planes[] = {
        {0, 1, 0, "MINSAFEX", 1},
        {1, -1, 0, "MAXSAFEX", -1},
        {3, 0, 1, "MINSAFEY", 1},
        {4, 0, -1, "MAXSAFEY", -1},
    };
    for (const auto& p : planes)
    {
        float d = p.sign * (m_level ? m_level->GetNumber(p.key) : 0.0f);
        dGeomID& slot = m_planes[p.slot];
        // An existing plane is changed in place, so calling this again doesn't pile up geoms.
        if (slot)
            OdeLayer::dGeomPlaneSetParams(slot, p.a, 0, p.c, d);
        else
            slot = dCreatePlane(WorldRootSpace(), p.a, 0, p.c, d);
    }
}

void World::RebuildStaticCollision()
{
    // Static-model nodes once handed their meshes to the landscape here;
    // that path is obsolete and they are skipped, so nothing else is built.
    m_landscape->RemoveExtraMeshes(nullptr);
}

void World::Unload()
{
    m_landscape->Unload();
    m_wheelTraces.Reset();
    // A negative id means no texture is held. The id is reset even without a device, so a second
    // Unload won't release it again.
    if (m_renderIds[0] >= 0)
    {
        if (RenderDevice* device = GetRenderDevice())
            device->ReleaseTexture(&m_renderIds[0]);
        m_renderIds[0] = -1;
    }
    ClearPrefabs();
    m_weather.Shutdown();
    for (dGeomID& plane : m_planes)
        if (plane)
        {
            OdeLayer::dGeomDestroy(plane);
            // Nulling the slot makes the next SetBoundaryPlanes create a plane rather than write
            // to a destroyed one.
            plane = nullptr;
        }
    m_roads.Clear();
    m_scene.Clear();
}

void World::CreateNew(CameraProperties* camera, int levelSize, float groundHeight)
{
    // The blank landscape takes its size from the new level.
    if (m_level)
        m_level->InitDefaults(camera, levelSize);
    if (WorldHost* host = GetWorldHost())
        host->InitServer();
    m_landscape->CreateBlank(groundHeight);
    m_weather.CreateSky();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (client)
        m_weather.Load(client->weather_ConfigFile.GetText().c_str());
    m_weather.InitForLevel();
    // A level's weather lights the models anew: their impostors are taken
    // again at the next main pass.
    if (m_weather.GetCurrentWeather())
        m_impostorsValid = false;
    m_roads.Init();
    m_roads.LoadFromXml(kNewLevelRoadsFile);
}

Object* World::GetPlayerVehicle()
{
    WorldHost* host = GetWorldHost();
    return host ? host->GetPlayerVehicle() : nullptr;
}
