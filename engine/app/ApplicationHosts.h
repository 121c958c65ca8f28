/*
 * Lets the scene and particle libraries call into the running application through two adaptors.
 * Cursor, camera, fade and cinematic calls go on to the application or to the device, cinematic or
 * shake it holds. Landscape and road queries instead look up the current world at the call, so a
 * level change needs no notice here. Splinters and ray checks go to free functions. The adaptors
 * share only the application reference, which must outlive them.
 */
#pragma once
// The host interfaces of the libraries below, answered by the application:
// one adaptor a host, each forwarding every operation to the application's
// member or object of that name and keeping no state of its own. What does
// not exist (no device, no world, no servers after Shutdown) gets the empty
// answer the interfaces' defaults give.
#include "core/stringqel.h"
#include "particles/ParticleHost.h"
#include "scene/servers/ServerHost.h"

#include <set>

class Application;

// Every operation is an override, so a signature changed in ServerHost stops the build here
// instead of quietly leaving the default answer in force.
class ApplicationServerHost : public ServerHost
{
public:
    explicit ApplicationServerHost(Application& app) : m_app(app) {}

    // ModelDrawHost
    RenderDevice* GetRenderDevice() override;
    int GetCodePage() override;
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override;
    int DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override;
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override;
    void DrawTriangle(const CVector& a, const CVector& b, const CVector& c, uint32_t colour) override;
    void DrawBox(const CVector& min, const CVector& max, uint32_t colour) override;

    // ServerHost
    SoundDevice* GetSoundDevice() override;
    SceneWorld* GetWorld() override;
    NameIndexRegistry* GetStatistics() override;
    SceneServers& GetServers() override;
    StatGroupRegistry* GetStatGroups() override;
    int64_t GetTimeStampFrequency() override;
    CStr GetString(const char* id) override;
    void Progress(int percent, const char* text) override;
    void DrawScreenRectUV(float left, float top, float uLeft, float vTop, float right, float bottom, float uRight,
                          float vBottom, uint32_t colour) override;
    float ProjectedScreenSize(const CVector& point, float length) override;
    int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override;
    int GetItemId(const CStr& name) override;
    SgNode* CreateNodeFromId(int packedId) override;
    void AddModelSoundName(const CStr& soundId) override;
    void ShowMessageBox(const CStr& title, const CStr& text, int a, int b) override;
    int GetDifficultyLevel() override;
    CStr GetLevelName() override;
    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) override;
    int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) override;
    void SetZoom(float zoom) override;
    bool CopyCameraPath(const CStr& name, CameraPath& out) override;
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override;
    void SetClearColor(uint32_t colour) override;
    bool SetPostEffect(const CStr& name, int value) override;
    void ResetPostEffect() override;
    // the game logic's hooks, cursor, camera and cinematic
    bool RemovePostEffect(const CStr& name) override;
    bool HasCursor() override;
    void GetCursorPosition(int& x, int& y) override;
    bool IsPickingAllowed() override;
    // A null object is passed on as null, so only the point is asked for. Otherwise *object is
    // always written, and is null when nothing was picked.
    bool PickUnderCursor(CVector* point, Object** object) override;
    int GetCameraMode() override;
    void SetCameraMode(int mode) override;
    // Points at the application's own record, not a copy, so writes through it change the live
    // camera.
    CameraProperties* GetCameraRecord() override;
    int SetControlMode(const int32_t (&values)[5]) override;
    int RequestFade(float seconds) override;
    float GetCinematicFadePeriod() override;
    void CinematicLoadDefaults() override;
    void CinematicSetMode(int mode) override;
    // Copies the points before handing them on. Null points give an empty path whatever the count;
    // without a cinematic nothing happens.
    void CinematicSetPathData(const CameraPathPoint* points, size_t count) override;
    void CinematicSetLookTo(bool on) override;
    void CinematicSetAimToID(int id) override;
    void CinematicSetWaitWhenStop(bool on) override;
    void CinematicPlay(float seconds) override;
    bool CinematicTryStart() override;
    bool IsCinematicPathShown() override;
    void DrawCinematicPath() override;
    void StartCameraShake(const CVector& centre, float radius, float intensity) override;
    // Allocates a new object and keeps no pointer to it, so the caller takes it over. Null without
    // a node or a world.
    GeomUserData* CreateNodeObstacle(SgNode* node) override;

private:
    Application& m_app;
};

class ApplicationParticleHost : public ParticleHost
{
public:
    explicit ApplicationParticleHost(Application& app) : m_app(app) {}

    QuadBatch* GetQuadBatch() override;
    CVector GetFrameCameraPosition() override;
    void DrawAnimatedModel(AnimatedModel* model, AnimatedModelInstance* instance, const CMatrix& local) override;
    // the current world's landscape and roads
    bool HasLandscape() override;
    // Coordinates count water cells, not world units. With a grid of 64, 63.9 reads cell 63, while
    // 64.0, -0.5 and NaN become -1, the outside. Without a loaded landscape the level is 0.
    float GetWaterLevel(float cellX, float cellZ) override;
    float GetCellSize() override;
    // Zero until a level is loaded, so a loop over the cells then does nothing.
    int GetCellGridSize() override;
    bool IsCellVisible(int x, int z) override;
    ShaderEffect* GetRoadEffect() override;
    void DrawLandscapeArea(float centreX, float centreZ, float halfX, float halfZ, uint32_t colour,
                           bool flag) override;
    // Draws the pieces whose bounding sphere touches the given one: radii 3 and 5 meet up to a
    // centre distance of 8. Null cells or a count below 1 draw nothing.
    void DrawRoads(const int32_t* cells, int count, int pass, const CVector& centre, float radius) override;
    // The game server makes the splinter (SpawnParticleSplinter).
    bool SpawnSplinter(const ParticleSplinterSpawn& splinter) override;
    // The game server answers the glow effects' line of sight
    // (ParticleLineCheck).
    bool IsRayBlocked(void* owner, const CVector& first, const CVector& second) override;

private:
    Application& m_app;
};
