// The client's server item ids, answered for the game client's current
// world: the names come from the scene servers and the world's prefab
// table, both above the core that asks.
#include "app/GameClient.h"
#include "app/AppLookups.h"

#include "core/Client.h"
#include "core/ClientItemsHost.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "landscape/Landscape.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "world/World.h"

using applookup::CurrentWorld;

namespace {

SceneServers* Servers()
{
    ServerHost* host = GetServerHost();
    return host ? &host->GetServers() : nullptr;
}

int IndexIn(ResourceServer* server, const CStr& name)
{
    return server ? server->GetItemByName(name.c_str(), true) : -1;
}

CStr NameIn(ResourceServer* server, int index)
{
    if (!server)
        return CStr();
    return server->GetItemName(index);
}

// The animated models server's answer to a sequence query: the float the
// server wrote after the sequence number, or false.
bool QuerySequence(int id, int code, int sequence, float& value)
{
    if (id < ITEM_ID_GAME_UNIT || id >= ITEM_ID_PREFAB)
        return false;
    SceneServers* servers = Servers();
    ResourceServer* models = servers ? servers->animatedModels : nullptr;
    if (!models)
        return false;
    union Word
    {
        int32_t i;
        float f;
    };
    Word record[2];
    record[0].i = sequence;
    record[1].f = 0;
    if (!models->QueryItem(id - ITEM_ID_GAME_UNIT, code, record))
        return false;
    value = record[1].f;
    return true;
}

class GameClientItems : public ClientItemsHost
{
public:
    int GetItemId(const CStr& name) override;
    CStr GetItemName(int id) override;
    float GetGroundHeight(float x, float z) override;
    float GetUnitProperty3008(int id, int sequence) override;
    float GetUnitProperty3009(int id, int sequence) override;
};

}  // namespace

int GameClientItems::GetItemId(const CStr& name)
{
    if (SceneServers* servers = Servers())
    {
        const struct
        {
            ResourceServer* server;
            int flag;
        } order[] = {
            {servers->animatedModels, ITEM_ID_GAME_UNIT},
            {servers->projectors, ITEM_ID_PROJECTOR},
            {servers->lights, ITEM_ID_POINT_LIGHT},
            {servers->sprites, ITEM_ID_SPRITE},
        };
        for (const auto& entry : order)
        {
            int index = IndexIn(entry.server, name);
            if (index >= 0)
                return index + entry.flag;
        }
    }
    if (World* world = CurrentWorld())
    {
        int position = world->FindPrefab(name);
        if (position >= 0)
            return position + ITEM_ID_PREFAB;
    }
    if (name.empty())
        return ITEM_ID_GAME_UNIT;
    // Taking the first game unit for a name nobody holds would put a wrong
    // model in the scene without a trace beyond this line.
    KLOG(LOG_LEVEL_INFO, CStr("Cant find server item for name: '") + name + "'");
    return -1;
}

CStr GameClientItems::GetItemName(int id)
{
    if (id < 0)
        return CStr();
    SceneServers* servers = Servers();
    if (id & ITEM_ID_SPRITE)
        return NameIn(servers ? servers->sprites : nullptr, id - ITEM_ID_SPRITE);
    if (id & ITEM_ID_POINT_LIGHT)
        return NameIn(servers ? servers->lights : nullptr, id - ITEM_ID_POINT_LIGHT);
    if (id & ITEM_ID_PREFAB)
    {
        World* world = CurrentWorld();
        return world ? world->GetPrefabName(id - ITEM_ID_PREFAB) : CStr();
    }
    if (id & ITEM_ID_GAME_UNIT)
        return NameIn(servers ? servers->animatedModels : nullptr, id - ITEM_ID_GAME_UNIT);
    if (id & ITEM_ID_PROJECTOR)
        return NameIn(servers ? servers->projectors : nullptr, id - ITEM_ID_PROJECTOR);
    return CStr();
}

float GameClientItems::GetGroundHeight(float x, float z)
{
    World* world = CurrentWorld();
    Landscape* landscape = world ? world->GetLandscape() : nullptr;
    return landscape ? landscape->GetHeightClamped(x, z, -1, 1) : 0.0f;
}

float GameClientItems::GetUnitProperty3008(int id, int sequence)
{
    float value = 0;
    return QuerySequence(id, 0x3008, sequence, value) ? value : 0.0f;
}

float GameClientItems::GetUnitProperty3009(int id, int sequence)
{
    float value = 0;
    if (QuerySequence(id, 0x3009, sequence, value) && value >= 0)
        return value;
    return -1.0f;
}

void InstallGameClientItems()
{
    // One host serves every game client: it reads g_GameClient at each call,
    // so the current world is whichever the current client owns.
    static GameClientItems items;
    if (Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr)
        client->SetItemsHost(&items);
}
