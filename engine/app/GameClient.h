#pragma once
// GameClient: the owner of the current World. It drives the world's update,
// makes scene nodes from server item ids and listens to the render device
// on the landscape's behalf. The game's application creates the one
// GameClient and sets g_GameClient.
#include "core/KernelAlloc.h"
#include "plugins/RenderDevice.h"
#include "world/WorldClient.h"

#include <vector>

class SgNode;
class World;

class GameClientBase
{
public:
    virtual void OnEvent(int /*a*/, int /*b*/) {}
    virtual bool Query(int /*a*/, int /*b*/) { return false; }
    virtual ~GameClientBase() {}
};

class GameClient : public GameClientBase, public RenderDeviceListener, public WorldClient
{
public:
    KERNEL_ALLOCATED

    // Registers the listener with the host's render device.
    GameClient();
    // Removes the listener, destroys the world.
    ~GameClient() override;
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // ---- render-device listener
    int OnDeviceEvent() override { return 0; }
    void OnDeviceLost() override;
    void OnDeviceRestored() override;

    // Makes the world (once) and calls its start hook; true.
    bool CreateWorld();
    // The pre-update hook, then the world's update; true.
    bool Update(int a, int b);
    // Deletes the nodes of the world's scene graph.
    void ClearSceneNodes();
    // A new node for a server item id: a game unit, projector, point light
    // or sprite node holding the item's index as property 4360, or a clone
    // of a prefab; null for an id that names nothing.
    SgNode* CreateNodeFromId(int id) override;

    World* GetWorld() const { return m_world; }

    World* m_world = nullptr;

private:
    void PreUpdate(int /*a*/, int /*b*/) {}

    RenderDevice* m_device = nullptr;  // the device the listener was added to
    std::vector<void*, KernelAllocator<void*>> m_listA;
    std::vector<void*, KernelAllocator<void*>> m_listB;
};

extern GameClient* g_GameClient;

// Makes the kernel's client answer its server item ids for the current
// game client's world (GameClientItems.cpp); every GameClient does so.
void InstallGameClientItems();
