#pragma once
// ServerWorldHost: the game logic's answers to the world's questions about
// game objects and physics (WorldHost): objects by id from the container,
// the physical objects' flags and their active-cell counts, the physics
// world's root space, the player's vehicle, an owner's relation to it (the
// game server's) and the dynamic scene's ray query. The game's own world
// host derives from it; tests use it as it stands.
#include "landscape/WorldHost.h"

class World;

class ServerWorldHost : public WorldHost
{
public:
    Object* GetObjectById(int32_t id) override;
    bool IsPhysicObj(Object* object) override;
    uint32_t GetPhysicFlags(Object* object) override;
    bool IsUpdatingByODE(Object* object) override;
    void OnCellActivated(Object* object) override;
    void OnCellDeactivated(Object* object) override;
    dSpaceID GetRootSpace() override;
    Object* GetPlayerVehicle() override;
    // The game server's answer; 0 without a server.
    int GetRelationToPlayer(Object* owner) override;
    // DynamicScene::TraceRay (filter: a RayQueryFilter or null); the hit's
    // distance is measured from the ray's start.
    bool TraceRay(GeomRay* ray, RayHit& hit, int onlyMarkedObjects, int skipSmallGeoms, int skipPlayerVehicle,
                  int skipWater, void* filter, int skipShells, int useTownLayers) override;
    // The dynamic scene's debug views (DynamicScene::DebugRender); nothing
    // without a scene.
    void RenderDynamicScene() override;
    // LightObj::SwitchAllByDayTime.
    void SwitchLightsByDayTime() override;

    // ---- the game server
    // Server::Init with the world this host serves.
    void InitServer() override;
    // Server::Update with that frame time (0: measured).
    void UpdateServer(int frameTime) override;
    void SetServedWorld(World* world) { m_world = world; }
    World* GetServedWorld() const { return m_world; }

private:
    World* m_world = nullptr;
};
