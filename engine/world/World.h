#pragma once
// World: what a loaded level holds: the landscape, the scene graph with the
// root of every scene node, and the prefab table the level's items are
// made from. It is the scene graph's SceneWorld.
//
// The landscape is handed in at construction (a new Landscape when none is
// given) and owned from then on, so tests give a recording subclass. The
// world's level description (Level) answers the landscape and the weather
// what they ask of the level.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "scene/SceneGraph.h"
#include "weather/WeatherHost.h"
#include "weather/WeatherManager.h"
#include "core/ConsoleVar.h"
#include "scene/SceneWorld.h"
#include "world/WorldClient.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeHost.h"
#include "landscape/roads/RoadManager.h"
#include "level/Level.h"
#include "wheelTraces/WheelTraceManager.h"

#include <ode/ode.h>

#include <map>
#include <vector>

class CameraProperties;
class Object;
class Landscape;
class SgNode;
class StatGroup;
class XmlDocument;
class XmlNode;

// One prefab: a single template, or the variant templates of a multi
// prefab of which each instance takes one at random. The entry owns them.
struct PrefabEntry
{
    bool single = true;
    SgNode* templateNode = nullptr;
    std::vector<SgNode*, KernelAllocator<SgNode*>> variants;
};

class World : public SceneWorld, public WeatherHost, public LandscapeHost
{
public:
    KERNEL_ALLOCATED

    // Takes ownership of landscape; null makes a new Landscape.
    explicit World(Landscape* landscape = nullptr);
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- SceneWorld (the world always has its landscape: it makes one
    // when none is handed in)
    int GetLandSize() override;
    CVector GetSunDirection() override { return m_sunDirection; }
    Landscape* GetLandscape() override { return m_landscape; }
    SceneGraph* GetSceneGraph() override { return &m_scene; }
    // The landscape's frame and the shadow pass ask the weather and the
    // landscape's grass through these.
    bool IsShadowVisible() override { return m_weather.IsShadowVisible(); }
    float GetShadowTransparency() override { return m_weather.GetShadowTransparency(); }
    // 0.25 at sunrise, 1 by day, 0.75 at sunset, 0 at night.
    float GetShadowIntensity() override;
    // The impostor pictures match the lighting: true at construction and
    // once the model renderer has taken them again; a level's weather set-up
    // makes them stale.
    bool AreImpostorsValid() override { return m_impostorsValid; }
    void SetImpostorsValid(bool valid) override { m_impostorsValid = valid; }
    // The roads' visible pieces follow the landscape's view.
    void UpdateRoadVisibility() override { m_roads.UpdateVisibility(); }
    void UpdateWeatherEffects() override { m_weather.UpdateEffects(); }
    // The skid marks the wheels left, against the landscape's view volume.
    void RenderWheelTraces() override
    {
        if (m_landscape)
            m_wheelTraces.Render(m_landscape->GetViewFrustum());
    }
    void RenderGrass(const int32_t* cells, int count) override;
    void CollectGrassInstances(int x, int z) override;
    void DrawGrassBatches(int mode) override;
    // The trace line's relation filter, answered by the world host (the
    // game server); 0 without one.
    int GetRelationToPlayer(Object* owner) override;

    // ---- WeatherHost: what the weather manager asks of the world
    RenderDevice* GetRenderDevice() override;
    // Forwarded to the application through the server host.
    void SetClearColor(uint32_t colour) override;
    void ResetPostEffect() override;
    bool SetPostEffect(const CStr& name) override;
    SgNode* GetRootNode() override { return m_scene.GetRoot(); }
    // The level's LEVELSIZE (also the landscape's).
    int GetLevelSize() override;
    // PATH and its closing "\".
    CStr GetLevelFolder() override;
    CStr GetWeatherDetailFileName() override;
    float GetSkyDomeDivider() override;
    // The client's item ids and the game client's nodes.
    // Forwarded to the world host (the game's light objects).
    void SwitchLightsByDayTime() override;
    int GetItemId(const CStr& name) override;
    SgNode* CreateNodeFromId(int id) override;
    // Registers the five weather classes.
    static void RegisterWeatherClasses();

    // ---- LandscapeHost: the level's keys as the landscape reads them
    // A text key with its load default taken for an empty text.
    CStr GetLevelText(const char* key) override;
    float GetLevelFloat(const char* key) override;
    void SetWaterLevel(float level) override;
    uint32_t GetLevelColor(const char* key) override;

    // The owning client (the back pointer), null when none.
    void SetClient(WorldClient* client) { m_client = client; }
    WorldClient* GetClient() const { return m_client; }
    // The start hook the owner calls once the world exists.
    void OnCreated() {}

    // ---- level load and teardown (World_load.cpp)
    // Loads a level in its fixed, logged order; the camera record (when
    // given) receives the level's start camera. False when the level
    // description, the landscape, the servers or the world file fail; what
    // loaded before stays for the caller to unload.
    bool Load(const CStr& levelName, CameraProperties* camera, bool quiet);
    // Releases the level: landscape, wheel traces, prefabs, weather,
    // boundary planes, roads and every scene node.
    void Unload();
    // Sets up a new, empty level of that size: the level's defaults, the
    // game server, a flat landscape at groundHeight, the sky, the weather
    // and the common roads file.
    void CreateNew(CameraProperties* camera, int levelSize, float groundHeight);
    // The renderer resource ids 0 and 1, -1 when none; Unload releases the
    // first through the render device.
    int GetRenderResourceId(int index) const { return index == 0 || index == 1 ? m_renderIds[index] : -1; }
    void SetRenderResourceId(int index, int id)
    {
        if (index == 0 || index == 1)
            m_renderIds[index] = id;
    }
    // The dynamic scene's player vehicle, null when none.
    Object* GetPlayerVehicle();
    // The weather's sky dome: its vertex grid, and its drawing (the flag
    // suppresses the stars).
    bool BuildSky() override { return m_weather.UpdateSkyDome(); }
    bool DrawSky(bool flag) override { return m_weather.RenderSky(flag); }
    // The milliseconds clock of the load's timing lines (the kernel timer
    // unless a test sets one).
    typedef uint32_t (*Clock)();
    void SetClock(Clock clock) { m_clock = clock; }
    // Boundary-plane slots 0 ... 5 (slots 1, 2, 4 and 5 of the level's safe
    // area are 0, 1, 3 and 4 here; 2 and 5 stay empty).
    dGeomID GetBoundaryPlane(int slot) const { return slot >= 0 && slot < 6 ? m_planes[slot] : nullptr; }

    // Drops the landscape's static collision meshes; static-model nodes are
    // not handed back to it.
    void RebuildStaticCollision();

    // ---- sun and colours (World_sun.cpp)
    // The sun's height by the day phase and the level's azimuth, as a unit
    // vector; at night the sun is on the horizon.
    void UpdateSunDirection() override;
    float GetSunHeightRadians() const;
    float GetSunAzimuth() const { return m_sunAzimuth; }
    float GetSunHeight() const { return m_sunHeight; }
    // 3 x "sunColorR/G/B" / 100.
    CVector GetSunColorFromSettings() const;
    // 0 sunrise, 1 day, 2 sunset, 3 night (the weather's).
    int GetDayPhase() const override;
    // 0.25 sunrise, 1 day, 0.75 sunset, 0 otherwise.
    float GetDayPhaseBrightness() const;
    // The current weather's colour entries as 0xFFRRGGBB.
    uint32_t GetFogColor() override;
    uint32_t GetAmbientColor() override;
    uint32_t GetDiffuseColor() override;
    uint32_t GetSunColor();
    uint32_t GetPlantColor() override;
    uint32_t GetSpecularColor() override;
    float GetReduceDistFactor() override { return m_weather.GetReduceDistFactor(); }
    WeatherManager& GetWeatherManager() { return m_weather; }

    // The level's roads (over the world's landscape) and the wheels' skid
    // marks.
    RoadManager& GetRoadManager() { return m_roads; }
    WheelTraceManager& GetWheelTraceManager() { return m_wheelTraces; }
    // The scene graph's passes draw the road pieces of the cells.
    void DrawRoads(const int32_t* cells, int count, int pass, const SphereFilter* filter) override
    {
        m_roads.DrawRoads(cells, count, pass, filter, false);
    }

    // The level description registered as "CurrentLevel"; null while no
    // "Level" class is registered (a load then fails).
    Level* GetLevel() const { return m_level; }

    // The world's eight console variables, in their registration order.
    static const int kVariableCount = 8;
    ConsoleVar& GetVariable(int index) { return m_variables[index]; }

    // ---- world files (World_files.cpp)
    // Reads the scene nodes of a world file under the root, links the
    // top-level nodes into the cells and sets the last node id to the
    // largest of the child count, "LastId" and the largest name number.
    // False (logged) when the file is missing or broken; what was read
    // before stays.
    bool LoadWorld(const CStr& path);
    // Writes the scene nodes and "LastId"; the old file stays when the write
    // fails.
    bool SaveWorld(const CStr& path);
    // The "Boxes" of a static obstacles file, each a static obstacle of the
    // landscape; a missing file is silent.
    void LoadStaticObstacles(const CStr& fileName);
    // Every node linked to the scene cells under the square recomputes its
    // transform.
    void RefreshNodesInSquare(float x, float z, float radius);
    int GetLastNodeId() const { return m_lastNodeId; }
    void SetLastNodeId(int id) { m_lastNodeId = id; }

    // ---- frame (World_update.cpp)
    // Every frame: the weather, the updating nodes, the game server, the
    // landscape, the scene graph, the object container's node updates and
    // the collision cells; with "dbg_doNotUpdateAI" on only the weather,
    // the landscape and the scene graph.
    void Update();
    // The landscape's main pass, the landscape's world pass, the dynamic
    // scene.
    void Render();

    // ---- prefabs (World_prefabs.cpp)
    // Loads every prefab file the list file names and appends their prefabs
    // to the table. False when the list cannot be opened or parsed, or when
    // a listed file does not parse (the prefabs read before stay and can be
    // found).
    bool CreatePrefabsFromFile(const CStr& listFile);
    // A template read from the element, taken out of the scene graph's
    // per-frame sets; null (logged) when its class is unknown or it does
    // not read or link.
    SgNode* CreatePrefabNode(XmlDocument* doc, XmlNode* element);
    // The position of the prefab of that exact name, -1 when none.
    int FindPrefab(const CStr& name) const;
    // A new clone of the prefab's template (a random variant of a multi
    // prefab); null for a position outside the table or a prefab without
    // variants.
    SgNode* CreatePrefabInstance(int position);
    // Destroys every template and empties the table.
    void ClearPrefabs();
    int GetPrefabCount() const { return static_cast<int>(m_prefabNames.size()); }
    // The name at a position of the table; empty outside it.
    CStr GetPrefabName(int position) const;
    const PrefabEntry* GetPrefabEntry(int position) const;

private:
    void RebuildPrefabIndex();
    // Reads one prefab file's "Prefabs" element into the table.
    void ReadPrefabFile(XmlDocument* doc);

    // "lsIC", "lsOC", "skyIC", "skyOC", "sunColorR", "sunColorG",
    // "sunColorB", "lsFogStart"; registered with the console while the
    // world lives.
    ConsoleVar m_variables[kVariableCount];
    Landscape* m_landscape = nullptr;
    RoadManager m_roads;
    WeatherManager m_weather;
    WheelTraceManager m_wheelTraces;
    uint32_t Now() const;
    void SetBoundaryPlanes();

    Clock m_clock = nullptr;
    Level* m_level = nullptr;
    dGeomID m_planes[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    float m_sunAzimuth = 45;
    float m_sunHeight = 0;
    StatGroup* m_aiOtherUpdate = nullptr;  // "AI other update", none without a registry
    SceneGraph m_scene;
    WorldClient* m_client = nullptr;
    CVector m_sunDirection{0, 1, 0};
    int m_lastNodeId = 0;
    int m_renderIds[2] = {-1, -1};
    bool m_impostorsValid = true;

    std::vector<PrefabEntry, KernelAllocator<PrefabEntry>> m_prefabs;
    std::vector<CStr, KernelAllocator<CStr>> m_prefabNames;
    std::map<CStr, int, std::less<CStr>, KernelAllocator<std::pair<const CStr, int>>> m_prefabIndex;
};
