#pragma once
// The fake application frame the scene benches run under: a recording
// render device (a bench turns its recording off before timing), the
// current world, the statistics counters and the ten server slots; and a
// world over a flat 64 x 64 level for the benches that need one.
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

namespace bench {

class LevelWorld : public SceneWorld
{
public:
    int GetLandSize() override { return 64; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    Landscape* GetLandscape() override { return &landscape; }
    SceneGraph* GetSceneGraph() override { return scene; }

    Landscape landscape;
    SceneGraph* scene = nullptr;
};

class SceneHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return counting ? &statistics : nullptr; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice device;
    SceneWorld* world = nullptr;
    // Off, the scene keeps no counters, so they are not part of the timed
    // work; a bench whose figures include them turns them on.
    bool counting = false;
    NameIndexRegistry statistics;
    SceneServers servers;
};

// Only the server slots: for benches of objects that reach their models
// through the servers and draw nothing.
class ServersHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    SceneServers servers;
};

}  // namespace bench
