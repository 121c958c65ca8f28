// Server: construction and destruction, the level record, the profiler
// timers, the console command, the relation to the player and the small
// accesses to the managers.
#include "Server/Server.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/DynamicQuestDestroy.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "console/IConsole.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

Server* g_Server = nullptr;

namespace {

const char* const kTimerNames[SERVER_TIMER_COUNT] = {
    "AI physic step",    "AI collisions",           "AI bullets update", "AI blast waves update",
    "AI vehicles update", "AI total objects update", "AI full update",
};

// The console keeps a registration for good and finds the first of a name,
// so one handler for the whole process is registered once per console; it
// reaches whichever server is current, and nothing without one.
class ServerCommandForwarder : public ConsoleCommandHandler
{
public:
    void Execute(int id, CmdArgs& args) override
    {
        if (g_Server)
            g_Server->OnCommand(id, args);
    }
};

void RegisterServerCommand()
{
    static ServerCommandForwarder s_forwarder;
    static IConsole* s_registeredWith = nullptr;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    IConsole* console = client ? client->GetConsole() : nullptr;
    if (!console || console == s_registeredWith)
        return;
    console->RegisterCommand("ai_switch_player_physics", Server::kSwitchPlayerPhysicsCommand, &s_forwarder);
    s_registeredWith = console;
}

}  // namespace

// ---- construction

Server::Server() : m_frameTimes(kFrameTimeWindow, 0.0f)
{
    QEL_ASSERT(g_Kernel);
    m_objects = ObjContainer::CreateGlobal();
    if (m_objects)
        m_objects->AddRef();
    m_previousInfoFactory = PrototypeManager::SetInfoFactory(&Server::CreatePrototypeInfo);
    CreateTimers();
    RegisterServerCommand();
    LoadGlobalProperties(GetGlobalPropertiesFile().c_str());
    // The scene file carries the destroy quests' pool of target names.
    DynamicScene::SetDestroyQuestNames(&DynamicQuestDestroy::TargetNames());
}

Server::~Server()
{
    if (m_objects)
    {
        // The global goes first, so nothing finds the container by name or
        // through theObjects while it is destroyed.
        if (theObjects == m_objects)
            ObjContainer::DestroyGlobal();
        m_objects->Release();
        m_objects = nullptr;
    }
    // A level that was never unloaded: what it held goes with the server,
    // after the objects that may still reach it.
    ReleaseLevelData(false);
    // A factory installed after this server's stays.
    PrototypeManager::InfoFactory current = PrototypeManager::SetInfoFactory(m_previousInfoFactory);
    if (current != &Server::CreatePrototypeInfo)
        PrototypeManager::SetInfoFactory(current);
    if (g_Server == this)
        g_Server = nullptr;
}

void Server::CreateTimers()
{
    ServerHost* host = GetServerHost();
    StatGroupRegistry* groups = host ? host->GetStatGroups() : nullptr;
    if (!groups)
        return;
    for (int i = 0; i < SERVER_TIMER_COUNT; ++i)
    {
        uint32_t index = groups->AddGroup(kTimerNames[i], StatGroup::kDefaultDepth);
        m_timers[i] = index != StatGroupRegistry::kAddFailed ? groups->GetGroup(index) : nullptr;
    }
}

StatGroup* Server::GetTimer(ServerTimer timer) const
{
    return timer >= 0 && timer < SERVER_TIMER_COUNT ? m_timers[timer] : nullptr;
}

StatGroup* GetServerTimer(ServerTimer timer)
{
    return g_Server ? g_Server->GetTimer(timer) : nullptr;
}

// ---- level record and world

void Server::SetLevelInfo(Level* level)
{
    if (m_levelInfo)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: attempt to assign level info twice");
        return;
    }
    m_levelInfo = level;
}

float Server::GetWorldSize() const
{
    return float(GetGameWorldSize());
}

// ---- console and player

void Server::OnCommand(int id, CmdArgs& /*args*/)
{
    m_commandQueue.push_back(id);
}

int Server::GetRelationToPlayer(Object* owner) const
{
    const Obj* object = dynamic_cast<const Obj*>(owner);
    const Obj* vehicle = DynamicScene::GetPlayerVehicle();
    if (!object || !vehicle)
        return 0;
    return GetRelationOf(vehicle->GetBelong(), object->GetBelong());
}

// ---- small accesses

int GetPrototypeIdByName(const CStr& name)
{
    return PrototypeIdOf(name);
}

PrototypeInfo* GetPrototypeInfoByIndex(int index)
{
    if (!G_PROTOTYPE_MANAGER || index < 0 || index >= G_PROTOTYPE_MANAGER->GetPrototypeCount())
        return nullptr;
    return G_PROTOTYPE_MANAGER->GetPrototypeInfo(index);
}

CStr GetResolvedName(const CStr& name)
{
    return G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->ResolveName(name) : name;
}

CStr GetResolvedPrototypeName(int prototypeId)
{
    if (!G_PROTOTYPE_MANAGER)
        return CStr("Unknown");
    return GetResolvedName(G_PROTOTYPE_MANAGER->GetPrototypeName(prototypeId));
}

CStr GetObjectDisplayName(int objectId)
{
    const Obj* object = theObjects && objectId >= 0 ? theObjects->GetEntityByObjId(objectId) : nullptr;
    if (!object)
        return CStr("Model Unknown");
    const CStr name = object->GetName();
    if (!name.empty())
    {
        CStr fullName = theObjects->GetFullName(name);
        if (!fullName.empty())
            return fullName;
    }
    return GetResolvedPrototypeName(object->GetPrototypeId());
}

int GetRelationOf(int belongA, int belongB)
{
    return g_Relationship ? g_Relationship->GetRelation(belongA, belongB) : 0;
}

void SendEventToPlayer(int eventId)
{
    if (g_Player)
        g_Player->SendEvent(eventId, 0.0f, AIParam(), AIParam());
}

int& GetPathSearchesThisFrame()
{
    static int s_count = 0;
    return s_count;
}
