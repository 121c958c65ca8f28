#pragma once
// The scene host the fuzz targets run under: a recording render device
// that keeps no log (a long run would only fill it), the current world, the
// statistics counters and the ten server slots.
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <cstdlib>

class FuzzSceneHost : public ServerHost
{
public:
    FuzzSceneHost() { device.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return counting ? &statistics : nullptr; }
    SceneServers& GetServers() override { return servers; }

    // The device lists misuse only while it records, so a target that
    // checks for it records each input into an emptied log and aborts on
    // any misuse once the input is done.
    void WatchForMisuse()
    {
        device.Log().Clear();
        device.SetRecording(true);
    }
    void AbortOnMisuse()
    {
        if (device.Log().Errors().empty())
            return;
        fprintf(stderr, "the device saw misuse: %s\n", device.Log().Errors()[0].c_str());
        abort();
    }

    RecordingRenderDevice device;
    SceneWorld* world = nullptr;
    // Off, the scene keeps no counters; a target whose readers feed them
    // turns them on.
    bool counting = false;
    NameIndexRegistry statistics;
    SceneServers servers;
};
