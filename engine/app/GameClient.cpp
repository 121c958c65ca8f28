/*
 * Owns the World, publishes it to the weather globals, passes device events on to its landscape
 * and turns item ids into scene nodes. The listener is registered before a world exists, so the
 * device callbacks and the per-frame calls test for one first.
 */
#include "app/GameClient.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"
#include "world/World.h"

GameClient* g_GameClient = nullptr;

GameClient::GameClient()
{
    InstallGameClientItems();
    ServerHost* host = GetServerHost();
    m_device = host ? host->GetRenderDevice() : nullptr;
    if (m_device)
        m_device->AddListener(this);
}

GameClient::~GameClient()
{
    if (m_device)
        m_device->RemoveListener(this);
    if (m_world)
    {
        // The globals are cleared only while they still point at this world, since another may
        // have been published since. This has to come before the delete: the second test reads the
        // world, and the pointers would otherwise dangle.
        if (GetWeatherHost() == m_world)
            SetWeatherHost(nullptr);
        if (GetCurrentWeatherManager() == &m_world->GetWeatherManager())
            SetCurrentWeatherManager(nullptr);
    }
    delete m_world;
    m_world = nullptr;
}

void GameClient::OnDeviceLost()
{
    if (m_world && m_world->GetLandscape())
        m_world->GetLandscape()->OnDeviceLost();
}

void GameClient::OnDeviceRestored()
{
    if (m_world && m_world->GetLandscape())
        m_world->GetLandscape()->SetCurrentPass(1);
}

bool GameClient::CreateWorld()
{
    if (!m_world)
        m_world = new World;
    // A repeated call keeps the existing world but runs the rest again, OnCreated included. The
    // client and both weather globals are set first, so the start hook already finds them.
    m_world->SetClient(this);
    // The weather manager and the particles' attractors reach the world's
    // weather through these.
    SetWeatherHost(m_world);
    SetCurrentWeatherManager(&m_world->GetWeatherManager());
    m_world->OnCreated();
    return true;
}

bool GameClient::Update(int a, int b)
{
    PreUpdate(a, b);
    if (m_world)
        m_world->Update();
    return true;
}

// Only the nodes set to be deleted go, whatever their time; the level's own
// nodes stay.
void GameClient::ClearSceneNodes()
{
    if (m_world)
        m_world->GetSceneGraph()->DeleteScheduledNodes();
}

namespace {

SgNode* NewItemNode(const CStr& className, int index)
{
    Object* object = g_Kernel ? g_Kernel->New(className) : nullptr;
    SgNode* node = dynamic_cast<SgNode*>(object);
    if (!node)
    {
        // Reached with a null object or with one that is no SgNode; the latter would leak without
        // the delete.
        delete object;
        return nullptr;
    }
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &index);
    return node;
}

}  // namespace

SgNode* GameClient::CreateNodeFromId(int id)
{
    if (id < 0)
        return nullptr;
    // Every object's node comes through here: the class names are made once.
    static const CStr kGameUnit("SgGameUnitNode");
    static const CStr kProjector("SgProjectorNode");
    static const CStr kPointLight("SgPointLightSourceNode");
    static const CStr kSprite("SgSpriteNode");
    // The first matching flag decides the class, and subtracting it leaves the server's index. An
    // id with none of the four flags is taken as a prefab.
    if (id & ITEM_ID_GAME_UNIT)
        return NewItemNode(kGameUnit, id - ITEM_ID_GAME_UNIT);
    if (id & ITEM_ID_PROJECTOR)
        return NewItemNode(kProjector, id - ITEM_ID_PROJECTOR);
    if (id & ITEM_ID_POINT_LIGHT)
        return NewItemNode(kPointLight, id - ITEM_ID_POINT_LIGHT);
    if (id & ITEM_ID_SPRITE)
        return NewItemNode(kSprite, id - ITEM_ID_SPRITE);
    return m_world ? m_world->CreatePrefabInstance(id - ITEM_ID_PREFAB) : nullptr;
}
