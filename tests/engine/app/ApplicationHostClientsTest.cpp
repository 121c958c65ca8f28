// The engine's own callers of the application's hosts, through a started
// application: the scene's node labels and collision drawing, a server's
// timing, a model's bone effects, sounds and obstacle, the particles over
// the current world's landscape, and the game logic's hooks, camera and
// cinematic.
#include "StartupFixture.h"

#include "../models/DraftBytes.h"

#include "Cinematic/Cinematic.h"
#include "app/GameClient.h"
#include "core/CameraShake.h"
#include "core/GeomObject.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "models/AnimatedModel.h"
#include "particles/ParticleHost.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "world/World.h"

#include <cmath>
#include <memory>

using test::StartupFixture;

namespace {

// Owns the raw pointers that CreateParticleSystem and LoadParticleSystemFile hand back, so a test
// that stops at a failed ASSERT still deletes its system. The delete goes through a ParticleSystem
// pointer even when the object is a ModelParticleSystem, so the base class needs a virtual
// destructor.
struct DeleteSystem
{
    void operator()(ParticleSystem* s) const { delete s; }
};
typedef std::unique_ptr<ParticleSystem, DeleteSystem> SystemPtr;

// Holds the two things a test leaves behind, the game client with its world and the emitted
// particles, as members rather than locals, so that TearDown can release them in a fixed order
// after a failed ASSERT too.
class HostClients : public StartupFixture
{
protected:
    void TearDown() override
    {
        // The order matters: the particles are released first, then the global pointer is cleared
        // before the client it points to is destroyed, and the client with its world goes before
        // the base class takes the application down. Nothing can then follow g_GameClient to a
        // dead object.
        inst.Release(&render);
        g_GameClient = nullptr;
        game.reset();
        StartupFixture::TearDown();
    }
    // The current world, made as the game's application makes it.
    World* StartWorld()
    {
        g_GameClient = nullptr;
        // The old client is destroyed before the new one is built. With reset(new GameClient)
        // alone the second client would be constructed while the first still existed, since the
        // argument is evaluated before the old object is deleted.
        game.reset();
        game.reset(new GameClient);
        game->CreateWorld();
        // Published last, so whoever reads the global finds either no client or one whose world
        // already exists.
        g_GameClient = game.get();
        return game->GetWorld();
    }
    // A world whose landscape holds a level of one 128-unit cell, its
    // ground at height 0, drawn in patches.
    Landscape* StartLandscape()
    {
        // A world the test has already started is kept; otherwise one is made here.
        // ALandSpriteDrawsOverTheCurrentWorldsGround relies on the first case,
        // ASpriteOnWaterSitsAtTheLandscapesWaterLevel on the second.
        Landscape* land = (game ? game->GetWorld() : StartWorld())->GetLandscape();
        // An EXPECT because the function returns a value: the ASSERT macros return without one and
        // compile only in void functions. The test therefore runs on after a failure here.
        EXPECT_TRUE(land->PrepareGrids(1));
        land->SetPatchStripBuffer(render.CreateIndexBuffer(64, 0), 40);
        return land;
    }
    // Searches the application's registry in order and returns the first group of that name, or
    // null when none has it, so the caller must check before using the result.
    const StatGroup* ProfilerGroup(const char* name)
    {
        StatGroupRegistry& groups = app->GetProfilers();
        for (uint32_t i = 0; i < groups.GetCount(); ++i)
            if (groups.GetGroup(i)->GetName() == name)
                return groups.GetGroup(i);
        return nullptr;
    }
    template <class Vertex>
    std::vector<Vertex> Unlocked(size_t nth = 0)
    {
        // The vertices come from the nth recorded UnlockBuffer, counted from 0 since the log was
        // last cleared, so a test clears the log just before the drawing it examines. Vertex must
        // be the layout the drawing code wrote. Without such a call the result is empty, which is
        // why the callers assert the size before they index.
        const RecordedCall* c = render.Log().Find("UnlockBuffer", nth);
        return c ? c->Array<Vertex>(1) : std::vector<Vertex>();
    }

    std::unique_ptr<GameClient> game;
    ParticleSystemInstance inst;
};

TEST_F(HostClients, TheSceneDrawsNodeLabelsAtScreenPixelsAndCollisionTrianglesOnTheDevice)
{
    ASSERT_EQ(Init(), 1);
    World* world = StartWorld();
    // Text of the 1024 x 768 layout would come out doubled on this screen.
    render.SetScreenSize(2048, 1536);
    // With identity view and projection a world position is already a clip-space position, so the
    // label's pixel can be worked out by hand from the node's coordinates and the viewport.
    render.SetViewMatrix(CMatrix::Identity());
    render.SetProjectionMatrix(CMatrix::Identity());
    render.SetViewport(0, 0, 1000, 800, 0, 1);
    SgNode node;
    node.m_worldPosition = CVector(0.2f, 0.5f, 0);
    world->GetSceneGraph()->DrawNodeLabel(&node);
    // x: (0.2 + 1) / 2 of 1000 pixels, y: (1 - 0.5) / 2 of 800.
    EXPECT_EQ(app->texts, std::vector<std::string>{"600 200 SgNode 0"});

    ExtraMesh mesh;
    // Three corners of x, y, z each: (0, 0, 0), (1, 0, 0) and (0, 1, 2). Their differing values
    // let the checks below tell the corners and axes apart.
    const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 2};
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.Build(3, vertices, 1, triangle, CMatrix::Identity()));
    render.Log().Clear();
    mesh.DebugDraw(0xFF00FF00u);
    std::vector<TexturedVertex> drawn = Unlocked<TexturedVertex>();
    ASSERT_EQ(drawn.size(), 3u);
    // Raised 4 units above the mesh.
    EXPECT_FLOAT_EQ(drawn[0].y, 4.0f);
    EXPECT_FLOAT_EQ(drawn[1].x, 1.0f);
    // The third corner has y = 1 in the mesh, so 1 + 4 = 5, while its z of 2 stays as it was: the
    // raise touches the height alone.
    EXPECT_FLOAT_EQ(drawn[2].y, 5.0f);
    EXPECT_FLOAT_EQ(drawn[2].z, 2.0f);
    EXPECT_EQ(drawn[1].colour, 0xFF00FF00u);
    const RecordedCall* draw = render.Log().Find("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->Int(0), RENDER_TRIANGLE_LIST);
    EXPECT_EQ(draw->Int(2), 1);
}

TEST_F(HostClients, AServerMadeAtStartUpTimesIntoTheApplicationsGroupsAtTheMeasuredRate)
{
    ASSERT_EQ(Init(), 1);
    ASSERT_NE(app->GetServers().staticModels, nullptr);
    const StatGroup* group = ProfilerGroup("static");
    ASSERT_NE(group, nullptr) << "the static models server's group";
    // The same 2,400,000,000 ticks a second that the server host reports as its time stamp
    // frequency, here held as a float.
    EXPECT_FLOAT_EQ(group->GetTicksPerSecond(), 2.4e9f);
}

TEST_F(HostClients, AModelsBoneEffectSoundsAndObstacleComeFromTheApplication)
{
    ASSERT_EQ(Init(), 1);
    StartWorld();
    const std::string model = dir.file("data/models/unit.sam"), list = "file:" + dir.file("data/models/units.xml");
    ASSERT_TRUE(test::WriteDraftModel(model));
    // The list is named in two forms: AddItem takes it with the "file:" prefix, while the file is
    // written at the plain path, so substr(5) drops the prefix's five characters.
    test::WriteFile(list.substr(5), "<?xml version=\"1.0\"?>\n<AnimatedModels>\n"
                                    "<model id=\"knight\" file=\"" + model + "\">"
                                    "<sound action=\"STAND1\" id=\"knight_idle\"/>"
                                    "<action name=\"ATTACK1\"><lp id=\"b3\" effect_id=\"spark\"/></action></model>\n"
                                    "<model id=\"spark\" file=\"" + model + "\"/>\n"
                                    "</AnimatedModels>\n");
    AnimatedModelsServer* models = dynamic_cast<AnimatedModelsServer*>(app->GetServers().animatedModels);
    ASSERT_NE(models, nullptr);
    // The answers are the items' indices in the order of adding, knight 0 and spark 1. The effect
    // id and the effect node's item id checked below depend on this order.
    ASSERT_EQ(models->AddItem(list.c_str(), "knight"), 0);
    ASSERT_EQ(models->AddItem(list.c_str(), "spark"), 1);
    EXPECT_EQ(app->GetModelSoundNames().count("knight_idle"), 1u);

    // As the data server's load leaves the names.
    models->RebuildNameIndex();
    // Runs after the name index is rebuilt. The XML names the effect by the text "spark", and it
    // is only after these two calls that the test expects a number in its place.
    models->PostLoad();
    // Index 4 is the XML's ATTACK1, the action that carries the effect. The node is later put into
    // the same action through the variable attack.
    const ModelVector<AttachedEffect>& effects = models->GetItem(0)->m_actions[4].m_effects;
    ASSERT_EQ(effects.size(), 1u);
    // The low part of the id is 1, the index AddItem gave to spark; the node made for the effect
    // reports the same 1 as its item id.
    EXPECT_EQ(effects[0].m_effectId, 0x200001) << "the second game unit of the application's servers";

    // A local, so the node is destroyed when the test body ends, before TearDown destroys the
    // world its obstacle came from.
    std::unique_ptr<SgAnimatedModelNode> node(new SgAnimatedModelNode);
    int32_t item = 0, attack = 4;
    // The item is set before the action, because the effects of action 4 belong to a model: the
    // node has to know it is a knight before the action can bring up the spark.
    ASSERT_TRUE(node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item));
    ASSERT_TRUE(node->SetPropertyRaw(ANODE_PROP_ACTION, &attack));
    // One check covers two failures: dynamic_cast gives null both when there is no child and when
    // the child is not an SgNode.
    SgNode* effect = dynamic_cast<SgNode*>(node->GetFirstChild());
    ASSERT_NE(effect, nullptr) << "the game client made the effect's node";
    EXPECT_TRUE(effect->IsKindOf(SgGameUnitNode::GetStaticClass()));
    // Starts at a value that is no index, so a read that wrote nothing could not pass for spark's
    // 1.
    int32_t effectItem = -1;
    ASSERT_TRUE(effect->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &effectItem));
    EXPECT_EQ(effectItem, 1);

    // The raw property calls get only an address, so the variable's width has to fit the property:
    // one byte for this flag, against int32_t for the item and the action.
    uint8_t impassable = 0;
    ASSERT_TRUE(node->SetPropertyRaw(ANODE_PROP_PASSABLE, &impassable));
    GeomUserData* obstacle = nullptr;
    ASSERT_TRUE(node->GetPropertyRaw(ANODE_PROP_OBSTACLE, &obstacle));
    ASSERT_NE(obstacle, nullptr) << "the world's node proxy";
    EXPECT_EQ(obstacle->m_owner, node.get());
    EXPECT_NE(obstacle->m_box, nullptr) << "the model's box";
}

TEST_F(HostClients, ALandSpriteDrawsOverTheCurrentWorldsGround)
{
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(ParticleSystem::GetRenderDevice(), &render) << "the application's device";
    ParticleHost* host = GetParticleHost();
    EXPECT_FALSE(host->HasLandscape()) << "no world";
    StartWorld();
    EXPECT_FALSE(host->HasLandscape()) << "no level loaded";
    Landscape* land = StartLandscape();
    // The third stage of the same question. The host said no without a world and no with a world
    // but no level; it says yes once the grids are prepared, so it looks at the current state at
    // each call.
    ASSERT_TRUE(host->HasLandscape());
    EXPECT_EQ(host->GetCellGridSize(), 1);
    EXPECT_FLOAT_EQ(host->GetCellSize(), 128.0f);
    // An area object under the sprite: a sprite's patches are drawn anyway.
    NodeBox area = {{30, -1, 30, 50, 5, 50}};
    land->AreaObjects().push_back(area);

    SystemPtr ps(CreateParticleSystem("LandSprite"));
    ps->m_sizeKeys[0] = 10.0f;
    ps->EmitParticleAt(inst, CVector(40, 0, 40));
    render.Log().Clear();
    ps->Render(CMatrix::Identity(), inst);
    // Size 10 projects onto 36 ... 44: the one 32-unit patch from 32 to 64,
    // 5 x 5 samples 8 units apart on the flat ground.
    std::vector<ColouredVertex> patch = Unlocked<ColouredVertex>();
    // A 32-unit patch sampled 8 units apart has 32 / 8 + 1 = 5 samples on a side, hence 25
    // vertices. Entries 0 and 24 are opposite corners, and 12 = 2 * 5 + 2 is the middle one, at x
    // and z 48.
    ASSERT_EQ(patch.size(), 25u);
    EXPECT_FLOAT_EQ(patch[0].x, 32.0f);
    EXPECT_FLOAT_EQ(patch[0].z, 32.0f);
    EXPECT_FLOAT_EQ(patch[24].x, 64.0f);
    EXPECT_FLOAT_EQ(patch[24].z, 64.0f);
    EXPECT_FLOAT_EQ(patch[12].y, 0.0f);
    EXPECT_EQ(patch[12].colour, inst.firstParticle->colour);
    // One patch under the sprite means one indexed draw; a second would show that the sprite's
    // area had been spread over a neighbour.
    EXPECT_EQ(render.Log().Count("DrawIndexed"), 1u);
    // Whatever the drawing pushed on the device's stacks has to be popped again, or the next thing
    // drawn would inherit its state.
    EXPECT_TRUE(render.OpenStacks().empty());
}

TEST_F(HostClients, ASpriteOnWaterSitsAtTheLandscapesWaterLevel)
{
    ASSERT_EQ(Init(), 1);
    Landscape* land = StartLandscape();
    const int grid = land->GetCellGridSize();
    // Cell (1, 2) is written below, so the grid needs at least three cells on a side; with fewer,
    // the index would leave the row or the map.
    ASSERT_GT(grid, 2);
    int16_t* water = land->GetWaterMapForWrite();
    ASSERT_NE(water, nullptr);
    // The map is stored row after row: x counts within a row and z picks the row, so cell (1, 2)
    // is entry 1 + 2 * grid.
    water[1 + 2 * grid] = 120;
    // The map holds a 16-bit number and the landscape turns it into a height. The test asks for
    // that height instead of repeating the conversion, and insists it is not 0, since 0 is also
    // the answer for a dry place.
    const float level = land->GetWaterLevel(1, 2);
    ASSERT_NE(level, 0.0f);

    SystemPtr ps(CreateParticleSystem("Sprite"));
    // With this flag set the test expects the quad on the water: the particle is emitted at y = 3,
    // yet all four corners must come out at the water level.
    ps->m_specific = true;
    // World x 40 and z 72 lie in water cell (1, 2).
    ps->EmitParticleAt(inst, CVector(40, 3, 72));
    render.Log().Clear();
    ps->Render(CMatrix::Identity(), inst);
    std::vector<TexturedVertex> quad = Unlocked<TexturedVertex>();
    ASSERT_EQ(quad.size(), 4u);
    for (const TexturedVertex& v : quad)
        EXPECT_FLOAT_EQ(v.y, level);
    // What is not a cell of the grid is dry.
    ParticleHost* host = GetParticleHost();
    // The coordinates are floats counted in cells, and the range has to be tested before they
    // become integers. Truncation would turn -0.5 into the valid cell 0, NaN fails any ordered
    // comparison with a limit, and converting NaN or 1e30 to int is undefined.
    EXPECT_EQ(host->GetWaterLevel(-0.5f, 2.0f), 0.0f);
    EXPECT_EQ(host->GetWaterLevel(std::nanf(""), 2.0f), 0.0f);
    EXPECT_EQ(host->GetWaterLevel(1e30f, 2.0f), 0.0f);
}

TEST_F(HostClients, AModelParticleDrawsTheModelThroughTheAnimatedModelsDrawing)
{
    ASSERT_EQ(Init(), 1);
    const std::string model = dir.file("data/models/debris.sam"), file = dir.file("ps.xml");
    ASSERT_TRUE(test::WriteDraftModel(model));
    test::WriteFile(file, "<PSEditor><PS Name=\"t\" Class=\"Model\"><Model Name=\"" + model +
                              "\"/></PS></PSEditor>");
    SystemPtr ps(LoadParticleSystemFile(file.c_str()));
    // The Class attribute of the XML decides which type the loader builds. This check also stops
    // the test when the loader returned null.
    ASSERT_NE(dynamic_cast<ModelParticleSystem*>(ps.get()), nullptr);
    ps->m_sizeKeys[0] = 2.0f;
    ps->EmitParticleAt(inst, CVector(1, 2, 3));
    ASSERT_NE(inst.firstParticle, nullptr);
    inst.firstParticle->velocity = CVector(0, 1, 0);
    render.Log().Clear();
    ps->Render(CMatrix::Identity(), inst);
    // The particle's placement, then the model's own matrix: the particle's
    // size on every axis.
    ASSERT_EQ(render.Log().Count("SetWorldMatrix"), 2u);
    // Find counts from 0, so 1 is the second matrix set. The count asserted above guarantees that
    // the call exists before it is dereferenced.
    CMatrix local = render.Log().Find("SetWorldMatrix", 1)->Matrix(0);
    EXPECT_FLOAT_EQ(local.m[0][0], inst.firstParticle->size);
    EXPECT_FLOAT_EQ(local.m[2][2], inst.firstParticle->size);
    const RecordedCall* triangle = render.Log().Find("DrawIndexedDynamic");
    ASSERT_NE(triangle, nullptr) << "the model's one mesh";
    EXPECT_EQ(triangle->Int(0), RENDER_TRIANGLE_LIST);
    EXPECT_TRUE(render.OpenStacks().empty());
}

TEST_F(HostClients, TheGameLogicMeetsTheFramesDefaultsCameraAndShake)
{
    ASSERT_EQ(Init(), 1);
    ServerHost* host = GetServerHost();
    EXPECT_EQ(host->GetDifficultyLevel(), 0);
    EXPECT_FALSE(host->SetPostEffect("Dead", 0));
    EXPECT_FALSE(host->RemovePostEffect("DamageBlast"));
    // HasCursor follows the device: it is false until a cursor point is set on the device two
    // lines below, and true right after.
    EXPECT_FALSE(host->HasCursor()) << "the device has no cursor in the scene";
    const CVector aimed(5, 0, 5);
    render.SetCursorPoint(&aimed);
    EXPECT_TRUE(host->HasCursor());
    app->SetCursorPosition(12, 34);
    int x = 0, y = 0;
    host->GetCursorPosition(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_FALSE(host->IsPickingAllowed());
    CVector point;
    Object* picked = nullptr;
    // Picking is not allowed here, so the call fails and leaves picked at the null it was given; a
    // caller has to test the result before using the object.
    EXPECT_FALSE(host->PickUnderCursor(&point, &picked));
    EXPECT_EQ(picked, nullptr);
    const int32_t control[5] = {1, 0, 0, 0, 2};
    EXPECT_EQ(host->SetControlMode(control), 1);
    EXPECT_EQ(host->RequestFade(host->GetCinematicFadePeriod()), 0);

    // A town takes the camera and gives it back.
    EXPECT_EQ(host->GetCameraMode(), 0);
    // The host keeps no previous mode, so whoever borrows the camera saves the old one and sets it
    // back: 0, then 4, then 0 again.
    int saved = host->GetCameraMode();
    host->SetCameraMode(4);
    EXPECT_EQ(app->GetCameraMode(), 4);
    host->SetCameraMode(saved);
    EXPECT_EQ(app->GetCameraMode(), 0);
    // The host hands out the application's own camera record, not a copy, so changes made through
    // it move the real camera.
    ASSERT_EQ(host->GetCameraRecord(), &app->GetCamera());

    // A blast near the camera shakes it; one beyond its radius does not.
    CameraShake* shake = app->GetCameraShake();
    ASSERT_NE(shake, nullptr);
    // With the camera at the origin the x of each blast is its distance. 300 lies outside the
    // radius of 50, so m_radius stays 0; 30 lies inside, so 50 is stored. The far blast has to
    // come first, because after the near one m_radius would be 50 either way.
    app->GetCamera().WorldOrigin = CVector(0, 0, 0);
    host->StartCameraShake(CVector(300, 0, 0), 50.0f, 10.0f);
    EXPECT_EQ(shake->m_radius, 0.0f);
    host->StartCameraShake(CVector(30, 0, 0), 50.0f, 10.0f);
    EXPECT_EQ(shake->m_radius, 50.0f);
    EXPECT_FLOAT_EQ(shake->m_centre.x, 30.0f);
}

TEST_F(HostClients, ATownsCinematicPlaysOnTheApplicationsCinematic)
{
    ASSERT_EQ(Init(), 1);
    ServerHost* host = GetServerHost();
    Cinematic* cinematic = app->GetCinematic();
    ASSERT_NE(cinematic, nullptr);
    EXPECT_FLOAT_EQ(host->GetCinematicFadePeriod(), 1.0f) << "the cinematic's own setting";
    // Puts the cinematic in a mode other than the default, so that the return to 0 shows
    // CinematicLoadDefaults did something.
    cinematic->SetMode(1);
    host->CinematicLoadDefaults();
    EXPECT_EQ(cinematic->GetMode(), 0);
    // The defaults are loaded before this, since they would set the mode back to 0. The calls that
    // follow describe one item piece by piece, and after CinematicTryStart the whole description
    // is found in the current item.
    host->CinematicSetMode(3);
    CameraPathPoint points[2];
    points[0].coord = CVector(0, 10, 0);
    points[1].coord = CVector(100, 10, 0);
    host->CinematicSetPathData(points, 2);
    host->CinematicSetLookTo(true);
    host->CinematicSetAimToID(7);
    host->CinematicSetWaitWhenStop(true);
    // The argument is the duration of the whole path, read back below as FullTime.
    host->CinematicPlay(7.0f);
    EXPECT_TRUE(host->CinematicTryStart());
    EXPECT_TRUE(cinematic->InPlay());
    const CinematicItem& item = cinematic->GetCurrentItem();
    EXPECT_EQ(item.mode, 3);
    EXPECT_TRUE(item.lookTo);
    EXPECT_EQ(item.aimId, 7);
    EXPECT_TRUE(item.waitWhenStop);
    EXPECT_FLOAT_EQ(item.path.FullTime, 7.0f);
    // The two real points between the end handles.
    ASSERT_EQ(item.path.GetCount(), 4);
    // Two points went in and a handle was added at each end, so entries 0 and 3 are handles and
    // the given points sit at 1 and 2.
    EXPECT_FLOAT_EQ(item.path.points[1].coord.x, 0.0f);
    EXPECT_FLOAT_EQ(item.path.points[2].coord.x, 100.0f);

    // Playing does not show the path: the cinematic is in play here and the answer is still no. It
    // is the editing switch that turns it to yes.
    EXPECT_FALSE(host->IsCinematicPathShown());
    cinematic->SetEditing(true);
    EXPECT_TRUE(host->IsCinematicPathShown());
    render.Log().Clear();
    host->DrawCinematicPath();
    const RecordedCall* line = render.Log().Find("DrawPrimitive");
    ASSERT_NE(line, nullptr) << "the path is drawn while it is edited";
    EXPECT_EQ(line->Int(0), RENDER_LINE_LIST);
}

TEST_F(HostClients, AfterShutdownTheNewOperationsGiveTheirEmptyAnswers)
{
    ASSERT_EQ(Init(), 1);
    // A level is loaded first, so the landscape answers after Shutdown cannot be empty merely
    // because there had been no landscape.
    StartLandscape();
    // The same order as in TearDown: global cleared, client destroyed, application down. TearDown
    // later repeats the first two steps harmlessly on null pointers.
    g_GameClient = nullptr;
    game.reset();
    app->Shutdown();
    ServerHost* host = GetServerHost();
    ParticleHost* particles = GetParticleHost();
    EXPECT_EQ(ParticleSystem::GetRenderDevice(), nullptr);
    EXPECT_EQ(AnimatedModel::GetRenderDevice(), nullptr);
    EXPECT_FALSE(host->HasCursor());
    EXPECT_EQ(host->GetCinematicFadePeriod(), 0.0f);
    // The calls without a result have nothing to compare; the test is that they return with the
    // cinematic gone. The path data is given as null with a count of 0.
    host->CinematicLoadDefaults();
    host->CinematicSetMode(3);
    host->CinematicSetPathData(nullptr, 0);
    host->CinematicPlay(1.0f);
    EXPECT_FALSE(host->CinematicTryStart());
    EXPECT_FALSE(host->IsCinematicPathShown());
    host->DrawCinematicPath();
    host->StartCameraShake(CVector(0, 0, 0), 10.0f, 1.0f);
    SgNode node;
    EXPECT_EQ(host->CreateNodeObstacle(&node), nullptr) << "no world";
    EXPECT_FALSE(particles->HasLandscape());
    EXPECT_EQ(particles->GetCellGridSize(), 0);
    EXPECT_FALSE(particles->IsCellVisible(0, 0));
    EXPECT_EQ(particles->GetRoadEffect(), nullptr);
    // As with the cinematic calls, these drawings pass by returning without a landscape to draw.
    particles->DrawLandscapeArea(0, 0, 10, 10, 0, false);
    const int32_t cells[1] = {0};
    particles->DrawRoads(cells, 1, 5, CVector(0, 0, 0), 10.0f);
}

}  // namespace
