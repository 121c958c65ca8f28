// The real game application in this process, over the null plug-ins of the
// build's bin folder and without a display, on the tiny level after init
// and ten frames: every seam the game fills answers the game's own object.
#include "Game/GameApplication.h"
#include "Cinematic/Cinematic.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/LightObj.h"
#include "Server/Server.h"
#include "Server/Utils.h"
#include "app/GameClient.h"
#include "console/ConsoleImp.h"
#include "core/CameraProperties.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "landscape/WorldHost.h"
#include "landscape/roads/RoadManager.h"
#include "landscape/roads/RoadNode.h"
#include "models/AnimatedModel.h"
#include "core/KernelAlloc.h"
#include "core/Timer.h"
#include "mfc/User.h"
#include "mfc/WinUser.h"
#include "particles/ParticleHost.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgParticlesNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "support/ClientVarsKept.h"
#include "support/TestSupport.h"
#include "support/TinyLevel.h"
#include "weather/Weather.h"
#include "world/World.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

// A road piece's model: one static mesh of position-and-normal vertices,
// x from -2 to 2 and z from -5 to 5, two quads of two triangles.
AnimatedModel* MakeStripModel()
{
    const float xs[3] = {-2, 0, 2};
    std::vector<float> vertices;
    for (float z : {-5.0f, 5.0f})
        for (float x : xs)
            vertices.insert(vertices.end(), {x, 0, z, 0, 1, 0});
    const std::vector<uint16_t> triangles = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
    AnimatedModel* model = new AnimatedModel;
    model->m_noRenderResources = true;
    ModelBone bone{};
    std::strcpy(bone.name, "root");
    bone.parent = -1;
    bone.rotation = Quaternion(0, 0, 0, 1);
    model->m_bones.push_back(bone);
    model->m_inverseBindMatrices.push_back(CMatrix::Identity());
    model->m_boneCount = 1;
    model->m_staticMeshCount = 1;
    model->m_meshes = new ModelMesh[1];
    model->m_meshCount = 1;
    model->m_skins.resize(1);
    model->m_skins[0].resize(1);
    model->m_boxMin = CVector(-2, 0, -5);
    model->m_boxMax = CVector(2, 0, 5);
    ModelMesh& mesh = model->m_meshes[0];
    std::snprintf(mesh.m_name, sizeof mesh.m_name, "road");
    mesh.m_type = MESH_STATIC;
    mesh.m_materialSets = &model->m_skins;
    mesh.m_stride = 24;
    mesh.m_vertexFormat = 31;
    mesh.m_vertexCount = int32_t(vertices.size() / 6);
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(vertices.size() * sizeof(float)));
    std::memcpy(mesh.m_vertices, vertices.data(), vertices.size() * sizeof(float));
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = mesh.m_vertexCount;
    mesh.m_triangleCount = uint32_t(triangles.size() / 3);
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(triangles.size() * 2 + 2));
    std::memcpy(mesh.m_triangles, triangles.data(), triangles.size() * 2);
    mesh.m_drawIndices = mesh.m_triangles;
    mesh.m_drawIndexCount = int32_t(triangles.size());
    return model;
}

class GameSeams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteTinyLevel(dir.path(), m_error)) << m_error;
        char cwd[4096];
        m_oldCwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
        ASSERT_EQ(0, chdir(dir.path().c_str()));
        g_Kernel->GetDataSources()->AddDirectory("data", "*", true);
        GameOptions options;
        options.headless = true;
        app = std::make_unique<GameApplication>(KernelLogPath().c_str(), options, nullptr);
        Application::PluginFiles files;
        files.renderer = m_renderer.c_str();
        files.input = m_input.c_str();
        files.sound = m_sound.c_str();
        app->SetPluginFiles(files);
        const char* commandLine = "";
        ASSERT_EQ(1, app->init(nullptr, nullptr, "data\\game.cfg", nullptr, &commandLine));
        ASSERT_TRUE(app->StartLevel());
        Frames(10);
    }
    void TearDown() override
    {
        if (app && app->GetRenderDevice())
            Device().SetRecording(false);
        if (app)
            app->Shutdown();
        HWND window = app ? app->GetMainWindow() : nullptr;
        if (window && IsWindow(window))
            DestroyWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        mfc::user::Activate(nullptr);
        ClipCursor(nullptr);
        app.reset();
        g_Kernel->GetDataSources()->ForgetDirectory("data");
        EXPECT_EQ(0, chdir(m_oldCwd.c_str()));
    }
    // The main loop's steps, as many times.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            app->Update();
            app->DispatchMessages();
            app->RenderFrame();
        }
    }
    World* TheWorld() const { return g_GameClient ? g_GameClient->GetWorld() : nullptr; }
    // The null renderer is the recording device with its recording off:
    // switched on, it keeps what reaches it.
    RecordingRenderDevice& Device() const { return *static_cast<RecordingRenderDevice*>(app->GetRenderDevice()); }
    void Record()
    {
        Device().Log().Clear();
        Device().SetRecording(true);
    }
    std::vector<const RecordedCall*> Calls(const std::string& name) const
    {
        std::vector<const RecordedCall*> out;
        for (const RecordedCall& call : Device().Log().Calls())
            if (call.name == name)
                out.push_back(&call);
        return out;
    }

    test::CvarKeeper variables;
    TempDir dir;
    std::unique_ptr<GameApplication> app;

private:
    std::string m_error;
    std::string m_oldCwd;
    std::string m_renderer = std::string(PV_PLUGIN_DIR) + "/dxrender9.so";
    std::string m_input = std::string(PV_PLUGIN_DIR) + "/input_di8.so";
    std::string m_sound = std::string(PV_PLUGIN_DIR) + "/sound.so";
};

TEST_F(GameSeams, TheHostsAnswerTheGamesObjects)
{
    EXPECT_EQ(app->GetServerHost(), GetServerHost());
    EXPECT_EQ(app->GetParticleHost(), GetParticleHost());
    EXPECT_EQ(app->GetUiHost(), static_cast<WndStation*>(app.get())->GetHost());
    ConsoleImp* console = dynamic_cast<ConsoleImp*>(g_Kernel->GetClient()->GetConsole());
    ASSERT_NE(nullptr, console);
    EXPECT_EQ(app->GetConsoleDrawHost(), console->GetDrawHost());
    EXPECT_EQ(&app->GetGameWorldHost(), GetWorldHost());
    EXPECT_EQ(TheWorld(), app->GetGameWorldHost().GetServedWorld());
    // The scene's servers are the application's, as its factory table made
    // them.
    SceneServers& servers = app->GetServers();
    ASSERT_NE(nullptr, GetServerHost());
    for (int i = 0; i < SceneServers::kCount; ++i)
    {
        EXPECT_NE(nullptr, *servers.Slot(i)) << i;
        EXPECT_EQ(*servers.Slot(i), *GetServerHost()->GetServers().Slot(i)) << i;
    }
    EXPECT_EQ(10, app->GetFrameCount());
}

TEST_F(GameSeams, TheLevelLoadLeavesTheLampLitOnlyWhenTheDayShowsNoShadows)
{
    // The lamp's node is built by its own load and then switched by the
    // day time at the end of the server's level load.
    LightObj* lamp = dynamic_cast<LightObj*>(theObjects->GetEntityByObjName(CStr("lamp1")));
    ASSERT_NE(nullptr, lamp);
    SceneWorld* world = ServerWorld();
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(!world->IsShadowVisible(), lamp->GetNode() != nullptr);
}

TEST_F(GameSeams, TheLandscapeAsksTheWorldAndANewLevelIsBlankOfItsSize)
{
    World* world = TheWorld();
    ASSERT_NE(nullptr, world);
    Landscape* landscape = world->GetLandscape();
    EXPECT_EQ(static_cast<LandscapeHost*>(world), landscape->GetHost());
    EXPECT_EQ(2, landscape->GetLevelSize());
    EXPECT_EQ(2, world->GetLandSize());
    // The flat height map: 100 steps of 0.12.
    EXPECT_NEAR(12.0f, landscape->GetHeight(100.0f, 100.0f), 1e-3f);

    world->Unload();
    CameraProperties camera;
    world->CreateNew(&camera, 2, 5.0f);
    EXPECT_EQ(2, landscape->GetLevelSize());
    EXPECT_EQ(static_cast<LandscapeHost*>(world), landscape->GetHost());
    EXPECT_NEAR(5.0f, landscape->GetHeight(100.0f, 100.0f), 1e-3f);
}

TEST_F(GameSeams, TheViewFrustumFollowsTheCamera)
{
    World* world = TheWorld();
    ASSERT_NE(nullptr, world);
    CameraProperties& camera = app->GetCamera();
    const CVector ahead(128.0f, 12.0f, 200.0f);
    camera.WorldOrigin = CVector(128.0f, 40.0f, 60.0f);
    camera.LookAt(ahead);
    Frames(1);
    const ConvexVolume& frustum = world->GetLandscape()->GetViewFrustum();
    EXPECT_TRUE(frustum.ContainsPoint(ahead));
    // Turned the other way, the point is behind the camera.
    camera.LookAt(CVector(128.0f, 12.0f, -80.0f));
    Frames(1);
    EXPECT_FALSE(world->GetLandscape()->GetViewFrustum().ContainsPoint(ahead));
}

TEST_F(GameSeams, TheLevelsClassesAreMadeByNameAndItsKeysComeFromItsDescription)
{
    World* world = TheWorld();
    ASSERT_NE(nullptr, world);
    RoadNode* root = world->GetRoadManager().GetRoot();
    ASSERT_NE(nullptr, root);
    Object* node = root->GetFirstChild();
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("RoadNode", node->GetClassName());
    EXPECT_STREQ("crossing", node->GetName().c_str());
    Weather* weather = world->GetWeatherManager().GetCurrentWeather();
    ASSERT_NE(nullptr, weather);
    EXPECT_STREQ("WeatherClear", weather->GetClassName());
    EXPECT_STREQ("Clear", weather->GetName().c_str());
    // The level's camera path is the cinematic's.
    ASSERT_NE(nullptr, app->GetCinematic());
    EXPECT_FALSE(app->GetCinematic()->FindPath(CStr("overview")).IsEmpty());
    EXPECT_TRUE(app->GetCinematic()->FindPath(CStr("elsewhere")).IsEmpty());

    // What the game server reads of the level goes through the world host
    // to the world's level description.
    Level* level = world->GetLevel();
    EXPECT_EQ(level->MakeFilePath("passmap.raw"), Server::GetLevelFilePath("PASSMAP", "other.raw"));
    EXPECT_EQ(level->GetPath(), GetWorldHost()->GetLevelFolder());
    EXPECT_FLOAT_EQ(16.0f, GetWorldHost()->GetLevelValue("PASSMAPCELLSIZE"));
    ASSERT_NE(nullptr, g_Server);
    EXPECT_TRUE(g_Server->IsLoaded());
    EXPECT_EQ(level, g_Server->GetLevelInfo());
}

TEST_F(GameSeams, TheWeatherAnswersTheWaterAndTheViewDistance)
{
    World* world = TheWorld();
    ASSERT_NE(nullptr, world);
    Weather* weather = world->GetWeatherManager().GetCurrentWeather();
    ASSERT_NE(nullptr, weather);
    weather->m_waterSpeed = 0.25f;
    weather->m_reduceDistFactor = 0.5f;
    weather->m_currentColors[WEATHER_COLOR_SUN] = WeatherColor{10, 20, 30};
    WorldHost* host = GetWorldHost();
    EXPECT_FLOAT_EQ(0.5f, host->GetReduceDistFactor());
    WeatherWater water = host->GetWeatherWater();
    EXPECT_FLOAT_EQ(0.25f, water.speed);
    EXPECT_FLOAT_EQ(10.0f, water.sunColor[0]);
    EXPECT_FLOAT_EQ(30.0f, water.sunColor[2]);
    // The player pass map the level names is loaded: all of it passable.
    EXPECT_TRUE(host->IsPlayerPassable(3, 5));
}

TEST_F(GameSeams, AParticleEffectsSplinterBecomesAGameObject)
{
    ASSERT_NE(nullptr, theObjects);
    ParticleSplinterSpawn spawn{"particleSplinter", CStr("car_spring"), 1.0f, 2000, 1.0f,
                                CVector(100, 20, 100), Quaternion(), CVector(0, 0, 0), CVector(0, 0, 0)};
    const int before = theObjects->size();
    EXPECT_TRUE(GetParticleHost()->SpawnSplinter(spawn));
    EXPECT_EQ(before + 1, theObjects->size());
    spawn.prototype = "noSuchPrototype";
    EXPECT_FALSE(GetParticleHost()->SpawnSplinter(spawn));
    EXPECT_EQ(before + 1, theObjects->size());
    Frames(2);
}

TEST_F(GameSeams, AServersDebugTextReachesTheDeviceGlyphByGlyph)
{
    ASSERT_NE(nullptr, app->GetRenderDevice());
    const CVector ahead(128.0f, 12.0f, 200.0f);
    app->GetCamera().WorldOrigin = CVector(128.0f, 40.0f, 60.0f);
    app->GetCamera().LookAt(ahead);
    Frames(1);
    Record();
    // The game server's debug text goes through the application's server
    // host and its string drawing, in a font made for it.
    const uint32_t colour = 0xFF20C040u;
    DrawDebugText3D(ahead, colour, 12.0f, CStr("Hi"));
    const std::vector<const RecordedCall*> draws = Calls("DrawPrimitive");
    const std::vector<const RecordedCall*> unlocks = Calls("UnlockBuffer");
    // Each glyph: twelve screen vertices, its shadow's quad and its own,
    // drawn as four triangles.
    ASSERT_EQ(2u, draws.size()) << Device().Log().Calls().size();
    ASSERT_EQ(2u, unlocks.size());
    for (size_t g = 0; g < 2; ++g)
    {
        EXPECT_EQ(3, draws[g]->Int(0));
        EXPECT_EQ(4, draws[g]->Int(2));
        const std::vector<ScreenVertex> v = unlocks[g]->Array<ScreenVertex>(1);
        ASSERT_EQ(12u, v.size());
        EXPECT_EQ(0xFF000000u, v[0].colour);
        EXPECT_FLOAT_EQ(0.9f, v[0].z);
        EXPECT_EQ(colour, v[6].colour);
        EXPECT_FLOAT_EQ(0.8f, v[6].z);
    }
    // The second glyph stands to the right of the first.
    EXPECT_GT(unlocks[1]->Array<ScreenVertex>(1)[6].x, unlocks[0]->Array<ScreenVertex>(1)[6].x);
    EXPECT_EQ(std::vector<std::string>{}, Device().Log().Errors());
}

TEST_F(GameSeams, TheRoadsVisibilityRunsInTheFrame)
{
    World* world = TheWorld();
    ASSERT_NE(nullptr, world);
    RoadManager& roads = world->GetRoadManager();
    // One piece of road between two nodes across the map, of a roadset
    // whose end piece is a flat strip.
    Roadset* set = new Roadset;
    set->m_name = "asphalt";
    AnimatedModel* strip = MakeStripModel();
    strip->m_skins[0][0].shader = app->GetRenderDevice()->LoadShader("data/shaders/road.fx", 0);
    set->AddModel(3, strip);
    set->BuildEdgeTables();
    roads.AddRoadset(set);
    RoadNode* piece = nullptr;
    for (const char* name : {"a", "b"})
    {
        RoadNode* node = new RoadNode;
        node->SetName(name);
        node->m_org = CVector(name[0] == 'a' ? 100.0f : 160.0f, 12.0f, 128.0f);
        node->m_roadsetName = "asphalt";
        node->m_roadsetIndex = roads.FindRoadset(CStr("asphalt"));
        node->m_linkNames[name[0] == 'a' ? 0 : 1] = name[0] == 'a' ? "b" : "a";
        roads.GetRoot()->AddChild(node);
        piece = piece ? piece : node;
    }
    roads.BuildAll();
    ASSERT_NE(nullptr, piece->m_geom);
    CameraProperties& camera = app->GetCamera();
    camera.WorldOrigin = CVector(130.0f, 40.0f, 40.0f);
    camera.LookAt(CVector(130.0f, 12.0f, 128.0f));
    Frames(1);
    const int32_t frame = int32_t(g_Kernel->GetTimer()->m_frameCount);
    EXPECT_EQ(frame, piece->m_visibleFrame);
    // Turned away, the next frame leaves the piece as it was.
    camera.LookAt(CVector(130.0f, 12.0f, -100.0f));
    Frames(1);
    EXPECT_EQ(frame + 1, int32_t(g_Kernel->GetTimer()->m_frameCount));
    EXPECT_EQ(frame, piece->m_visibleFrame);
}

TEST_F(GameSeams, AParticleEffectsQuadsReachTheDevice)
{
    ASSERT_NE(nullptr, app->GetRenderDevice());
    const CVector ahead(128.0f, 14.0f, 160.0f);
    app->GetCamera().WorldOrigin = CVector(128.0f, 30.0f, 60.0f);
    app->GetCamera().LookAt(ahead);
    // The level's effect from the particles server, in the world's scene in
    // view of the camera; it emits for a few frames.
    ResourceServer* particles = app->GetServers().particles;
    ASSERT_NE(nullptr, particles);
    const int32_t item = particles->GetItemByName("fx_quad", true);
    ASSERT_NE(-1, item);
    SceneGraph* scene = TheWorld()->GetSceneGraph();
    SgParticlesNode* effect = new SgParticlesNode;
    effect->SetName("effect");
    scene->GetRoot()->AddChild(effect);
    effect->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
    effect->SetPosition(ahead);
    scene->AddUpdatingNode(effect);
    effect->Update(0, 1);
    scene->LinkNodeToCells(effect);
    Frames(5);
    Record();
    Frames(1);
    // Its particles: four vertices each, camera-facing quads around the
    // effect, drawn as two triangles each from the quads' index buffer.
    bool drawn = false;
    const std::vector<RecordedCall>& calls = Device().Log().Calls();
    for (size_t i = 0; i < calls.size() && !drawn; ++i)
    {
        // Drawn with the effect's shader or without one.
        const bool ranged = calls[i].name == "DrawIndexedRange";
        if ((!ranged && calls[i].name != "DrawIndexed") || calls[i].Int(0) != RENDER_TRIANGLE_LIST)
            continue;
        const int64_t vertices = calls[i].Int(ranged ? 3 : 2);
        const int64_t triangles = calls[i].Int(ranged ? 5 : 4);
        // The vertices the draw takes were the last ones written.
        const RecordedCall* written = nullptr;
        for (size_t k = i; k-- > 0 && !written;)
            if (calls[k].name == "UnlockBuffer")
                written = &calls[k];
        const std::vector<TexturedVertex> v = written ? written->Array<TexturedVertex>(1) : std::vector<TexturedVertex>();
        if (vertices <= 0 || vertices % 4 != 0 || triangles != vertices / 2 || int64_t(v.size()) != vertices)
            continue;
        drawn = true;
        for (const TexturedVertex& corner : v)
            EXPECT_LT((CVector(corner.x, corner.y, corner.z) - ahead).Length(), 10.0f);
    }
    std::string names;
    for (const RecordedCall& call : calls)
        if (call.name.find("Draw") != std::string::npos || call.name.find("Unlock") != std::string::npos)
            names += call.ToString() + "\n";
    EXPECT_TRUE(drawn) << names;
    EXPECT_EQ(std::vector<std::string>{}, Device().Log().Errors());
}

}  // namespace
}  // namespace test
