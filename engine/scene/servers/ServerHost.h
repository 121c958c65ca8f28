#pragma once
// The application frame as the scene sees it: the ten servers, the render
// device, the current world and the statistics counters. The application
// implements ServerHost and sets it once at start-up; tests set a fake.
// Without a host the scene has no device, no world and no counters: nodes
// then skip what needs them.

#include "core/stringqel.h"

#include <cstdint>

class NameIndexRegistry;
class Object;
class SgNode;
struct CVector;
class RenderDevice;
class ResourceServer;
class SceneWorld;
class SoundDevice;
class StatGroupRegistry;

// The application's server of each kind, in the order it creates them.
struct SceneServers
{
    ResourceServer* staticModels = nullptr;
    ResourceServer* animatedModels = nullptr;
    ResourceServer* lights = nullptr;
    ResourceServer* sprites = nullptr;
    ResourceServer* lsiMarkers = nullptr;
    ResourceServer* particles = nullptr;
    ResourceServer* sounds = nullptr;
    ResourceServer* music = nullptr;
    ResourceServer* projectors = nullptr;
    ResourceServer* decals = nullptr;
};

class ServerHost
{
public:
    virtual ~ServerHost() {}
    virtual RenderDevice* GetRenderDevice() = 0;
    // The sound device; null when the application runs without sound
    // (sound nodes and the sound servers then play nothing).
    virtual SoundDevice* GetSoundDevice() { return nullptr; }
    // The current world, null when none is loaded.
    virtual SceneWorld* GetWorld() = 0;
    // The frame's statistics counters and text lines.
    virtual NameIndexRegistry* GetStatistics() = 0;
    virtual SceneServers& GetServers() = 0;
    // The frame's timing groups; null when it keeps none (servers then
    // time nothing).
    virtual StatGroupRegistry* GetStatGroups() { return nullptr; }
    // Ticks of the processor's time-stamp counter per second; 0 unknown.
    virtual int64_t GetTimeStampFrequency() { return 0; }
    // The UI string of id; an unknown id answers the id + "MISSING!".
    virtual CStr GetString(const char* id) { return CStr(id ? id : "") + "MISSING!"; }
    // The frame's loading progress display.
    virtual void Progress(int /*percent*/, const char* /*text*/) {}
    // A filled screen rectangle with its corners' texture coordinates.
    virtual void DrawScreenRectUV(float /*left*/, float /*top*/, float /*uLeft*/, float /*vTop*/, float /*right*/,
                                  float /*bottom*/, float /*uRight*/, float /*vBottom*/, uint32_t /*colour*/)
    {
    }

    // ---- model and effect nodes
    // The on-screen width in pixels of a length seen at a world point; 0
    // when there is no camera (nodes then animate at their slowest rate).
    virtual float ProjectedScreenSize(const CVector& /*point*/, float /*length*/) { return 0.0f; }
    // A new collision record (no reference held yet) that makes the node's
    // model an obstacle; null while there is no physics.
    virtual Object* CreateNodeObstacle(SgNode* /*node*/) { return nullptr; }
};

// Answers the previous host; null removes it.
ServerHost* SetServerHost(ServerHost* host);
ServerHost* GetServerHost();
