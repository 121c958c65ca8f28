#pragma once
// The scene host the fuzz targets run under: a recording render device
// that keeps no log (a long run would only fill it), the current world, the
// statistics counters and the ten server slots.
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

class FuzzSceneHost : public ServerHost
{
public:
    FuzzSceneHost() { device.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return counting ? &statistics : nullptr; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice device;
    SceneWorld* world = nullptr;
    // Off, the scene keeps no counters; a target whose readers feed them
    // turns them on.
    bool counting = false;
    NameIndexRegistry statistics;
    SceneServers servers;
};
