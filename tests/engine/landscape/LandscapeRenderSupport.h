#pragma once
// Drawing tests' fixture: a world with its scene graph (every square of the
// level visible, the camera over square (0, 0)), its weather, a server host
// with the recording render device, and a landscape whose load steps are
// reachable. The level's grids are sized by Level(L), all heights 0.
#include "LandscapeTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "landscape/WorldHost.h"

#include <memory>
#include <string>

namespace test {

class RenderWorld : public SceneWorld
{
public:
    int GetLandSize() override { return size; }
    CVector GetSunDirection() override { return sun; }
    Landscape* GetLandscape() override { return land; }
    SceneGraph* GetSceneGraph() override { return scene; }
    uint32_t GetDiffuseColor() override { return diffuse; }
    uint32_t GetAmbientColor() override { return ambient; }
    uint32_t GetFogColor() override { return fog; }
    uint32_t GetSpecularColor() override { return specular; }
    bool BuildSky() override { ++skyBuilds; return true; }
    bool DrawSky(bool reflected) override { skyDraws.push_back(reflected); return true; }
    bool IsShadowVisible() override { return shadows; }
    void DrawRoads(const int32_t* cells, int count, int pass, const SphereFilter*) override
    {
        roadCells.assign(cells, cells + count);
        roadPass = pass;
    }

    int size = 16;
    CVector sun{0, -1, 0};
    Landscape* land = nullptr;
    SceneGraph* scene = nullptr;
    uint32_t diffuse = 0xFFFFFF;
    uint32_t ambient = 0x000000;
    uint32_t fog = 0xFF102030;
    uint32_t specular = 0xFF000000;
    int skyBuilds = 0;
    std::vector<bool> skyDraws;
    bool shadows = false;
    std::vector<int32_t> roadCells;
    int roadPass = -1;
};

class RenderWeather : public WorldHost
{
public:
    float GetReduceDistFactor() override { return reduce; }
    WeatherWater GetWeatherWater() override { return water; }

    float reduce = 1.0f;
    WeatherWater water;
};

class RenderHost : public LandscapeServerHost
{
public:
    SceneWorld* GetWorld() override { return &world; }
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override
    {
        lines.push_back({from, to, colour});
    }
    struct Line
    {
        CVector from, to;
        uint32_t colour;
    };
    RenderWorld world;
    std::vector<Line> lines;
};

// The load steps and the water set-up made public; with steps set, the
// frame's steps go into that log as "[step]" ... "[/]" around what each
// draws.
class OpenLandscape : public Landscape
{
public:
    using Landscape::BuildShores;
    using Landscape::BuildSolidLandscape;
    using Landscape::BuildTileGeometry;
    using Landscape::LoadWaterShaders;
    using Landscape::ReleaseWaterShaders;

    CallLog* steps = nullptr;

protected:
    void BeginFrameStep(const char* step) override
    {
        if (steps)
            steps->Add(("[" + std::string(step) + "]").c_str());
    }
    void EndFrameStep() override
    {
        if (steps)
            steps->Add("[/]");
    }
};

class RenderTest : public ::testing::Test
{
protected:
    RenderTest();
    ~RenderTest() override;

    // Grids for land size size (all zero), the scene's squares all visible,
    // the camera's ring table around square (0, 0).
    void Level(int size);
    // Only these squares stay visible.
    void OnlyVisible(const std::vector<std::pair<int, int>>& squares);
    // The calls of that name since the log was last cleared.
    std::vector<const RecordedCall*> Calls(const char* name) const;
    // The four floats of each SetShaderConstant of register reg.
    std::vector<std::vector<float>> Registers(int reg) const;
    std::vector<std::string> StatLines() const;

    RenderHost host;
    RecordingRenderDevice& device = host.device;
    RecordingLevel level;
    RenderWeather weather;
    ServerHost* previousHost = nullptr;
    WorldHost* previousWorldHost = nullptr;
    std::unique_ptr<SceneGraph> scene;
    OpenLandscape* land = nullptr;
    Client& vars = *g_Kernel->GetClient();
};

}  // namespace test
