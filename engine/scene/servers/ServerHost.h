#pragma once
// The application frame as the scene sees it: the ten servers, the render
// device, the current world, the statistics counters, the UI strings and
// text, and the loading display. The application implements ServerHost and
// sets it once at start-up; tests set a fake. Without a host the scene has
// no device, no world and no counters: nodes then skip what needs them.

#include "core/stringqel.h"
#include "models/ModelDrawHost.h"
#include "scene/servers/SceneServers.h"

#include <cstddef>
#include <cstdint>

class AIParam;
class CameraPath;
class CameraProperties;
struct CameraPathPoint;
class GeomUserData;
class NameIndexRegistry;
class Object;
class SgNode;
struct CVector;
class RenderDevice;
class SceneWorld;
class SoundDevice;
class StatGroupRegistry;

// The render device, the code page, text and the immediate primitives are
// the models' draw host's (models/ModelDrawHost.h): the application answers
// them once for both.
class ServerHost : public ModelDrawHost
{
public:
    virtual ~ServerHost() {}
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
    // A new collision proxy of the node (no reference held yet) that makes
    // its model an obstacle; null while there is no physics.
    virtual GeomUserData* CreateNodeObstacle(SgNode* /*node*/) { return nullptr; }

    // ---- visible nodes, passes and labels
    // Debug overlay text at (x, y) of the 1024 x 768 layout in the font
    // SelectUIFont chose; the node labels pass flags 0 and font -1. Drawn as
    // DrawText draws unless the host draws debug text its own way.
    virtual int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
    {
        return DrawText(x, y, colour, text, flags, fontIndex);
    }

    // ---- animated models server
    // The packed server-item id of a name (the effects attached to model
    // bones); -1 when no server knows the name.
    virtual int GetItemId(const CStr& /*name*/) { return -1; }
    // A new node for a packed id, not yet attached anywhere; null when the
    // id names nothing that makes a node.
    virtual SgNode* CreateNodeFromId(int /*packedId*/) { return nullptr; }
    // Adds a sound id to the application's set of model sound names.
    virtual void AddModelSoundName(const CStr& /*soundId*/) {}

    // ---- debug drawing of collision geometry

    // ---- world
    // The application's modal in-game message box.
    virtual void ShowMessageBox(const CStr& /*title*/, const CStr& /*text*/, int /*a*/, int /*b*/) {}

    // ---- game logic
    // The player's chosen difficulty, an index into the global properties'
    // difficulty levels (which clamp it).
    virtual int GetDifficultyLevel() { return 0; }
    // The current level's name (per-level statistics are kept under it).
    virtual CStr GetLevelName() { return CStr(); }

    // ---- game logic: the frame's hooks, cursor, camera and cinematic
    // Each answers as a frame without the object would: no effect taken,
    // no cursor, no picking, nothing played or drawn.
    // The application's hook that drops a post effect (false: not taken).
    virtual bool RemovePostEffect(const CStr& /*name*/) { return false; }
    // Whether the render device has a cursor in the scene, and the mouse
    // position in device pixels.
    virtual bool HasCursor() { return false; }
    virtual void GetCursorPosition(int& x, int& y) { x = 0, y = 0; }
    // The aiming code asks IsPickingAllowed before PickUnderCursor; a pick
    // gives a world point and an object (either out may be null).
    virtual bool IsPickingAllowed() { return false; }
    virtual bool PickUnderCursor(CVector* /*point*/, Object** /*object*/) { return false; }
    // The application's camera-mode word (2 lets the occluder fade act, a
    // town sets 4 while it shows its view).
    virtual int GetCameraMode() { return 0; }
    virtual void SetCameraMode(int /*mode*/) {}
    // The application's camera record; null without an application.
    virtual CameraProperties* GetCameraRecord() { return nullptr; }
    // The control mode a cinematic sets up, five values.
    virtual int SetControlMode(const int32_t (&/*values*/)[5]) { return 0; }
    // A fade of that many seconds; the application's answer.
    virtual int RequestFade(float /*seconds*/) { return 0; }
    // The cinematic's "cinematicFadePeriod"; 0 without a cinematic.
    virtual float GetCinematicFadePeriod() { return 0.0f; }
    // The application's cinematic: its current item's defaults, mode,
    // path (its real points, without end handles), look-to flag, aim, wait-when-stop flag,
    // the queued play of that many seconds and the start of what is queued
    // (false: nothing started).
    virtual void CinematicLoadDefaults() {}
    virtual void CinematicSetMode(int /*mode*/) {}
    virtual void CinematicSetPathData(const CameraPathPoint* /*points*/, size_t /*count*/) {}
    virtual void CinematicSetLookTo(bool /*on*/) {}
    virtual void CinematicSetAimToID(int /*id*/) {}
    virtual void CinematicSetWaitWhenStop(bool /*on*/) {}
    virtual void CinematicPlay(float /*seconds*/) {}
    virtual bool CinematicTryStart() { return false; }
    // Whether the cinematic's path is being edited (and so shown), and its
    // debug drawing.
    virtual bool IsCinematicPathShown() { return false; }
    virtual void DrawCinematicPath() {}
    // Starts the application's camera shake when the camera lies within
    // radius of the centre.
    virtual void StartCameraShake(const CVector& /*centre*/, float /*radius*/, float /*intensity*/) {}

    // ---- engine messages to the application (an object travels as its id)
    // Queues the message for the application's next dispatch.
    virtual void PostMessage(int /*type*/, int /*p1*/, int /*p2*/, int /*p3*/, int /*p4*/, const CStr& /*text*/,
                             const AIParam& /*value*/)
    {
    }
    // Handles the message at once; the application's result.
    virtual int SendMessage(int /*type*/, int /*p1*/, int /*p2*/, int /*p3*/, int /*p4*/, const CStr& /*text*/,
                            const AIParam& /*value*/)
    {
        return 0;
    }
    // ---- cinematic player and camera paths
    // The zoom the application applies to its camera (its set-zoom slot);
    // nothing happens without an application that zooms.
    virtual void SetZoom(float /*zoom*/) {}
    // For the game logic: copies the application's camera path of that name
    // into out, reading "camera_paths.xml" first when the player's table
    // lacks the name; false, with out the empty path, when it stays unknown.
    // Without a player: false, out as it was.
    virtual bool CopyCameraPath(const CStr& /*name*/, CameraPath& /*out*/) { return false; }
    // ---- the weather's requests of the frame
    // The colour every frame is cleared with, 0xAARRGGBB.
    virtual void SetClearColor(uint32_t /*colour*/) {}
    // The application's post-effect hooks (false: not taken).
    virtual bool SetPostEffect(const CStr& /*name*/, int /*value*/) { return false; }
    virtual void ResetPostEffect() {}

    // ---- debug crosses (camera and cinematic paths, the game's debug views)
    // Three lines through the point along x, y and z, each from point - half
    // to point + half on its axis, in the device's current world matrix.
    virtual void DrawCross(const CVector& /*point*/, float /*halfSize*/, uint32_t /*colour*/) {}
};

// Answers the previous host; null removes it.
ServerHost* SetServerHost(ServerHost* host);
ServerHost* GetServerHost();

// The host's render device; null without a host or a device.
inline RenderDevice* ServerRenderDevice()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetRenderDevice() : nullptr;
}

// The host's current world; null without a host or a world.
inline SceneWorld* ServerWorld()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetWorld() : nullptr;
}

// The application's difficulty level; 0 without a host.
inline int ServerDifficultyLevel()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetDifficultyLevel() : 0;
}

// The current level's name; empty without a host.
inline CStr ServerLevelName()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetLevelName() : CStr();
}

// The engine message through the host; nothing (and 0) without one.
void ServerPostMessage(int type, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0);
void ServerPostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value);
int ServerSendMessage(int type, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0);
int ServerSendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value);

// The host's sound device; null without a host or without sound.
inline SoundDevice* ServerSoundDevice()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetSoundDevice() : nullptr;
}

// The application's set-zoom; nothing without a host.
inline void ServerSetZoom(float zoom)
{
    if (ServerHost* host = GetServerHost())
        host->SetZoom(zoom);
}
