/*
 * Sets up and tears down a world, and answers what the scene graph, the weather and the landscape
 * ask of it. The constructor ties the scene, roads and landscape together before it creates the
 * level object and registers the console variables. The destructor depends on its order, with the
 * landscape deleted last. The query methods here store no answers: they go to the level, a host or
 * a client on each call and use a default when it is absent.
 */
#include "world/World.h"

#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "weather/Weather.h"
#include "landscape/Landscape.h"
#include "landscape/WorldHost.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

namespace {

const struct
{
    const char* name;
    const char* value;
} kVariables[World::kVariableCount] = {
    {"lsIC", "50"},      {"lsOC", "50"},      {"skyIC", "50"},     {"skyOC", "50"},
    {"sunColorR", "100"}, {"sunColorG", "40"}, {"sunColorB", "10"}, {"lsFogStart", "70"},
};

IConsole* Console()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->GetConsole() : nullptr;
}

}  // namespace

World::World(Landscape* landscape) : m_landscape(landscape ? landscape : new Landscape)
{
    for (int i = 0; i < kVariableCount; ++i)
        m_variables[i].Init(kVariables[i].name, kVariables[i].value, CVAR_INT, CVAR_NORMAL);
    m_scene.SetWorld(this);
    m_roads.SetLandscape(m_landscape);
    m_landscape->SetHost(this);
    // The newest world's level is the current one.
    if (g_Kernel && g_Kernel->FindClass("Level"))
    {
        Object* made = g_Kernel->New("Level");
        // The class registered as "Level" need not derive from Level: the cast then gives null,
        // the object is deleted and the world runs without a level.
        m_level = dynamic_cast<Level*>(made);
        if (made && !m_level)
            delete made;
        if (m_level)
        {
            // The name passes from an older world's level to this one. That is why the destructor
            // checks that the name still stands for its own level before it unregisters it.
            g_Kernel->UnregisterObject("CurrentLevel");
            g_Kernel->RegisterObject(m_level, "CurrentLevel");
        }
    }
    if (IConsole* console = Console())
        for (ConsoleVar& var : m_variables)
            console->RegisterVariable(&var, nullptr);
    ServerHost* host = GetServerHost();
    if (StatGroupRegistry* groups = host ? host->GetStatGroups() : nullptr)
    {
        uint32_t index = groups->AddGroup("AI other update", 30);
        if (index != StatGroupRegistry::kAddFailed)
            m_aiOtherUpdate = groups->GetGroup(index);
    }
}

World::~World()
{
    if (IConsole* console = Console())
        for (ConsoleVar& var : m_variables)
            console->UnregisterVariable(&var);
    if (m_level)
    {
        // The name must not outlive the object it names.
        if (g_Kernel && g_Kernel->FindObject("CurrentLevel") == m_level)
            g_Kernel->UnregisterObject("CurrentLevel");
        delete m_level;
        // Level queries made during the rest of the teardown then get the defaults instead of
        // reading a deleted object.
        m_level = nullptr;
    }
    // Templates are not under the root: the scene graph would not free them.
    ClearPrefabs();
    m_scene.Clear();
    // The road meshes sit in the landscape's cells: they leave first.
    m_roads.Clear();
    // m_roads is a member and is destroyed after this body, when the landscape is already gone, so
    // it must not keep the pointer.
    m_roads.SetLandscape(nullptr);
    delete m_landscape;
}

// The level's size as its description gives it: the game server sizes its
// grids from it before the landscape has loaded. Without a description (or
// one of no size) the landscape's.
int World::GetLandSize()
{
    // Unlike GetLevelSize, which gives 0 without a level, this falls back: a level size of 0 and a
    // landscape of 512 give 512.
    int levelSize = m_level ? m_level->GetLevelSize() : 0;
    return levelSize > 0 ? levelSize : m_landscape->GetLevelSize();
}

int World::GetRelationToPlayer(Object* owner)
{
    WorldHost* host = GetWorldHost();
    return host ? host->GetRelationToPlayer(owner) : 0;
}

void World::SwitchLightsByDayTime()
{
    if (WorldHost* host = GetWorldHost())
        host->SwitchLightsByDayTime();
}

RenderDevice* World::GetRenderDevice()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetRenderDevice() : nullptr;
}

void World::SetClearColor(uint32_t colour)
{
    if (ServerHost* host = GetServerHost())
        host->SetClearColor(colour);
}

void World::ResetPostEffect()
{
    if (ServerHost* host = GetServerHost())
        host->ResetPostEffect();
}

bool World::SetPostEffect(const CStr& name)
{
    ServerHost* host = GetServerHost();
    return host && host->SetPostEffect(name, 0);
}

int World::GetLevelSize()
{
    return m_level ? m_level->GetLevelSize() : 0;
}

CStr World::GetLevelFolder()
{
    // The weather joins its file names straight to the folder.
    if (!m_level || m_level->GetPath().empty())
        return CStr();
    // An empty path has returned above, as joining it would give a bare "\" instead of no folder.
    return m_level->GetPath() + "\\";
}

CStr World::GetWeatherDetailFileName()
{
    return m_level ? m_level->GetTextOrDefault("WEATHERDETAIL") : CStr("WeatherDetail.xml");
}

float World::GetSkyDomeDivider()
{
    return m_level ? m_level->GetNumber("SKYDOMEDIVIDER") : 8.0f;
}

CStr World::GetLevelText(const char* key)
{
    return m_level ? m_level->GetTextOrDefault(key) : CStr();
}

float World::GetLevelFloat(const char* key)
{
    return m_level ? m_level->GetNumber(key) : 0.0f;
}

void World::SetWaterLevel(float level)
{
    if (m_level)
        m_level->SetNumber("WATERLEVEL", level);
}

uint32_t World::GetLevelColor(const char* key)
{
    return m_level ? m_level->GetColor(key) : 0;
}

int World::GetItemId(const CStr& name)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->GetItemId(name) : -1;
}

SgNode* World::CreateNodeFromId(int id)
{
    // m_client is the owner set through SetClient, not the kernel's client that GetItemId asks, so
    // either can be absent without the other.
    return m_client ? m_client->CreateNodeFromId(id) : nullptr;
}

// The leading :: in the body picks the global function of the same name; without it this method
// would call itself without end.
void World::RegisterWeatherClasses()
{
    ::RegisterWeatherClasses();
}
