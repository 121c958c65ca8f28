// Projected shadows and the stencil caster list: the drawing servers'
// fixture (3 x 3 level, camera over cell (1, 1) looking along +z) with a
// weather, grass and a sloped landscape of our own, and a models server that
// records the world matrices it is asked to draw with.
#include "DrawServersTestSupport.h"

#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"

#include <algorithm>
#include <cmath>

namespace test {
namespace {

// Ground that rises evenly along x, with view distances a test can choose. The base calls are
// kept, because its lists of asked heights and drawn cells are what the tests read.
class ShadowLandscape : public DrawLandscape
{
public:
    float GetHeightClamped(float x, float z, int mode, int flags) override
    {
        // Called for its record alone; the height returned is the slope's.
        DrawLandscape::GetHeightClamped(x, z, mode, flags);
        return slope * x;
    }
    void GetViewDistances(float& start, float& end) const override
    {
        start = viewStart;
        end = viewEnd;
    }
    // Each projected cell is one indexed draw of two triangles.
    void DrawProjectedCell(int x, int z, ShaderEffect* program) override
    {
        DrawLandscape::DrawProjectedCell(x, z, program);
        if (device)
            device->DrawIndexed(4, 0, 4, 0, 2);
    }

    float slope = 0;
    // With these defaults the fade start is the smaller of 750 and 128, so 128 holds until a test
    // lowers viewStart.
    float viewStart = 1000, viewEnd = 1000;
    RenderDevice* device = nullptr;
};

// The sun, the shadow switch and the strength are plain fields that a test can set, and the grass
// calls are kept as text in the order they come.
class ShadowWorld : public DrawWorld
{
public:
    CVector GetSunDirection() override { return sun; }
    bool IsShadowVisible() override { return shadowsVisible; }
    float GetShadowTransparency() override { return transparency; }
    // Each call replaces the list, so it shows the last call's cells, while grass below grows
    // until a test clears it.
    void RenderGrass(const int32_t* cells, int count) override { grassCells.assign(cells, cells + count); }
    void CollectGrassInstances(int x, int z) override
    {
        grass.push_back("collect " + std::to_string(x) + " " + std::to_string(z));
    }
    void DrawGrassBatches(int mode) override { grass.push_back("draw " + std::to_string(mode)); }

    CVector sun{0, -1, 0};
    bool shadowsVisible = true;
    float transparency = 64;  // half strength
    std::vector<int32_t> grassCells;
    std::vector<std::string> grass;
};

// Counts its draws on the device, so that the statistics have numbers to show, and tells which
// items cast a stencil volume.
class ShadowModels : public RecordingModelsServer
{
public:
    bool QueryItem(int id, int code, void* out) override
    {
        // Answers a single query, code 6, and refuses the others.
        if (code != 6 || !out)
            return false;
        int32_t volume = id == 1 ? 1 : 0;  // item 1 casts a stencil volume
        memcpy(out, &volume, sizeof volume);
        return true;
    }
    // Each node drawn is one indexed draw of one triangle.
    int RenderNodes(SgNode** nodes, int count, NodePassParams pass) override
    {
        for (int i = 0; i < count; ++i)
        {
            // A copy taken during the draw. The caster's own matrix is put back afterwards, so
            // reading it after Render would show nothing of the flattening.
            matrices.push_back(nodes[i]->m_worldMatrix);
            if (device)
                device->DrawIndexed(3, 0, 3, 0, 1);
        }
        return RecordingModelsServer::RenderNodes(nodes, count, pass);
    }
    int RenderShadows(SgNode** nodes, int count) override
    {
        // One list is added per call, even for no nodes, so the size of shadowLists counts the
        // calls.
        shadowLists.emplace_back();
        for (int i = 0; i < count; ++i)
            shadowLists.back().push_back(nodes[i]->GetName().c_str());
        return count;
    }

    RenderDevice* device = nullptr;
    std::vector<CMatrix> matrices;
    std::vector<std::vector<std::string>> shadowLists;
};

class ProjectedShadowsTest : public DrawServersTest
{
protected:
    ProjectedShadowsTest()
    {
        // The base fixture has already set up its own world and models, so these lines replace
        // them. The landscape and scene must be in shadowWorld before the scene is given that
        // world.
        host.world = &shadowWorld;
        host.servers.animatedModels = &shadowModels;
        shadowWorld.scene = scene.get();
        shadowWorld.landscape = &shadowLand;
        shadowLand.device = &host.device;
        shadowModels.device = &host.device;
        scene->SetWorld(&shadowWorld);
    }
    ~ProjectedShadowsTest() override
    {
        // The members declared here are destroyed before the base fixture, so the scene and the
        // host must let go of them first.
        scene->SetWorld(nullptr);
        host.world = &world;
        host.servers.animatedModels = &models;
    }

    // An animated model caster at p, tested this frame, listed as a caster
    // of cell (cx, cz).
    template <class T = SgAnimatedModelNode>
    T* Caster(const char* name, const CVector& p, int cx, int cz)
    {
        T* node = Node<T>(name, p, -1, -1);
        node->m_worldMatrix = CMatrix::Identity();
        // The position is written twice, to the matrix and to m_worldPosition, and the two must
        // agree: the matrix places the model and the position is where the ground is asked for.
        node->m_worldMatrix.m[3][0] = p.x;
        node->m_worldMatrix.m[3][1] = p.y;
        node->m_worldMatrix.m[3][2] = p.z;
        node->m_worldPosition = p;
        node->m_testedFrame = kFrame;
        // The cell comes from the arguments and is not worked out from p, so the caller has to
        // keep the two in step.
        scene->GetCell(cx, cz).shadowCasters.Insert(node);
        return node;
    }
    // Marks the cells of x0 ... x1, z0 ... z1 visible, the rest not.
    void MarkVisible(int x0, int z0, int x1, int z1)
    {
        scene->BuildRingTable();
        scene->ClearVisibleMask();
        // Cells are 128 units wide. The box stays one unit inside the outer edges: cells 0 to 1
        // give 1 to 255, which does not touch cell 2 at 256.
        float box[6] = {x0 * 128.0f + 1, 0, z0 * 128.0f + 1, x1 * 128.0f + 127, 0, z1 * 128.0f + 127};
        scene->MarkCellRect(box, 1, 0xFF);
    }
    std::vector<const RecordedCall*> EffectCalls(const char* file, const char* name) const
    {
        // The pointers lead into the device's log, so they must be used before the log is cleared
        // or grows.
        std::vector<const RecordedCall*> out;
        const std::string full = std::string("ShaderEffect::") + name;
        const int id = EffectId(file);
        for (const RecordedCall& call : host.device.Log().Calls())
            if (call.name == full && call.Int(0) == id)
                out.push_back(&call);
        return out;
    }
    // The values effect parameter p was given with SetParameterFloat.
    std::vector<double> FloatParams(const char* file, int p) const
    {
        // One entry per call, so comparing with a vector of one value also proves that the
        // parameter was set exactly once.
        std::vector<double> out;
        for (const RecordedCall* call : EffectCalls(file, "SetParameterFloat"))
            if (call->Int(1) == p)
                out.push_back(call->Float(2));
        return out;
    }

    ShadowWorld shadowWorld;
    ShadowLandscape shadowLand;
    ShadowModels shadowModels;
};

const char* kLs = "data/shaders/lsShadows.fx";
const char* kRoad = "data/shaders/roadShadows.fx";
const char* kLsDetail = "data/shaders/lsDetailedShadows.fx";
const char* kRoadDetail = "data/shaders/roadDetailedShadows.fx";

TEST_F(ProjectedShadowsTest, SwitchedOffOrHiddenShadowsDrawNothing)
{
    // The whole level is visible and has a caster, so an empty log can be put down to the switches
    // alone.
    MarkVisible(0, 0, 2, 2);
    Caster("tank", CVector(192, 0, 192), 1, 1);
    // Variant 0 turns the client variable off. Variant 1 turns it on again and lets the world hide
    // the shadows instead.
    for (int variant = 0; variant < 2; ++variant)
    {
        SCOPED_TRACE(variant);
        if (variant == 0)
            SetVar(&Client::dsShadows, "no");
        else
        {
            SetVar(&Client::dsShadows, "yes");
            shadowWorld.shadowsVisible = false;
        }
        // The overlay is asked for as well, to show that its text is skipped along with the
        // shadows.
        SetVar(&Client::g_showShadowsStats, "yes");
        Clear();
        scene->Render(2);
        EXPECT_TRUE(Calls().empty());
        EXPECT_TRUE(shadowModels.batches.empty());
        EXPECT_TRUE(shadowWorld.grassCells.empty());
        EXPECT_TRUE(host.texts.empty());
    }
}

TEST_F(ProjectedShadowsTest, FadeDistancesComeFromTheViewDistances)
{
    struct Case
    {
        const char* farDist;
        float start, end;
        float fadeStart, fadeEnd;
    };
    // start: the smaller of 0.75 start and 128; end: the smaller of
    // (rings - 0.5) x 128 and 0.75 end.
    const Case cases[] = {
        {"3", 100, 600, 75, 320},
        {"3", 400, 300, 128, 225},
        {"2", 400, 1000, 128, 192},
    };
    // A single visible cell is enough for both shaders to be given their parameters.
    MarkVisible(1, 1, 1, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        SetVar(&Client::g_shadowFarDist, c.farDist);
        shadowLand.viewStart = c.start;
        shadowLand.viewEnd = c.end;
        Clear();
        scene->Render(2);
        for (const char* file : {kLs, kRoad})
        {
            EXPECT_EQ(FloatParams(file, 23), std::vector<double>{c.fadeStart}) << file;
            EXPECT_EQ(FloatParams(file, 24), std::vector<double>{c.fadeEnd}) << file;
        }
    }
}

TEST_F(ProjectedShadowsTest, DetailZoneParametersGoToTheFourShadersInOrder)
{
    MarkVisible(1, 1, 1, 1);
    // With R = 20 the centre lies 21 ahead, at z = 192 + 21 = 213.
    SetVar(&Client::g_shadowDetailRadius, "20");
    scene->Render(2);
    // Camera at (192, 50, 192) looking along +z: the centre lies R + 1
    // ahead.
    std::vector<int> order;
    // Argument 0 is the effect and argument 1 the parameter, so this gathers the effects that
    // receive vector 26, in the order they receive it.
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "ShaderEffect::SetParameterVector" && call.Int(1) == 26)
        {
            order.push_back(static_cast<int>(call.Int(0)));
            EXPECT_NEAR(call.Float(2), 192, 1e-3);
            EXPECT_NEAR(call.Float(3), 50, 1e-3);
            EXPECT_NEAR(call.Float(4), 213, 1e-3);
        }
    // The two detail shaders come first, so the detailed zone is handled before the shadows of the
    // ordinary cells.
    EXPECT_EQ(order, (std::vector<int>{EffectId(kLsDetail), EffectId(kRoadDetail), EffectId(kLs), EffectId(kRoad)}));
    for (const char* file : {kLsDetail, kRoadDetail, kLs, kRoad})
        EXPECT_EQ(FloatParams(file, 25), std::vector<double>{20}) << file;
}

TEST_F(ProjectedShadowsTest, CellsGoFarthestFirstInChunksOfThreeOnBlueGreenRed)
{
    // A radius of 0 leaves out the detailed zone, whose own draws would otherwise upset the counts
    // below.
    SetVar(&Client::g_shadowDetailRadius, "0");  // no detailed zone
    SetVar(&Client::g_showShadowsStats, "yes");
    MarkVisible(0, 0, 1, 1);  // four cells: a corner, two sides, the camera's
    Caster("a", CVector(64, 0, 64), 0, 0);
    Caster("b", CVector(70, 0, 70), 0, 0);
    Caster("c", CVector(192, 0, 192), 1, 1);
    Clear();
    scene->Render(2);

    ASSERT_EQ(shadowLand.cells.size(), 4u);
    EXPECT_EQ(shadowLand.cells[0], "0 0");
    // Cells (0, 1) and (1, 0) are equally far from the camera, so either may come first; taking
    // the smaller and the larger text accepts both orders.
    EXPECT_EQ(std::min(shadowLand.cells[1], shadowLand.cells[2]), "0 1");
    EXPECT_EQ(std::max(shadowLand.cells[1], shadowLand.cells[2]), "1 0");
    EXPECT_EQ(shadowLand.cells[3], "1 1");
    // A cell's key is x + 65536 z, so "1 0" is 1, "0 1" is 65536 and "1 1" is 65537. Taking single
    // characters works because the level's indices have one digit.
    std::vector<int32_t> keys;
    for (const std::string& cell : shadowLand.cells)
        keys.push_back(std::stoi(cell.substr(0, 1)) + 65536 * std::stoi(cell.substr(2)));
    // The keys are built from the order actually drawn, so the grass must get the cells in the
    // same order as the ground, whichever side cell came first.
    EXPECT_EQ(shadowWorld.grassCells, keys);

    std::vector<std::string> factors = host.device.Log().Texts("SetTextureFactor");
    // In hex the factors are 0000FF, 00FF00 and FF0000. The fourth cell starts a new chunk and so
    // begins with blue again.
    EXPECT_EQ(factors, (std::vector<std::string>{"SetTextureFactor(255, 0)", "SetTextureFactor(65280, 0)",
                                                 "SetTextureFactor(16711680, 0)", "SetTextureFactor(255, 0)"}));
    // The ground gets the channel of each cell at half strength.
    std::vector<std::vector<double>> colours;
    for (const RecordedCall* call : EffectCalls(kLs, "SetParameterColour"))
        colours.push_back({call->Float(2), call->Float(3), call->Float(4), call->Float(5)});
    EXPECT_EQ(colours, (std::vector<std::vector<double>>{
                           {0, 0, 0.5, 0}, {0, 0.5, 0, 0}, {0.5, 0, 0, 0}, {0, 0, 0.5, 0}}));
    // The first cell's casters are seen from 5000 above its centre (64, 64),
    // x to the right and z up the view: world (70, 0, 80) is (6, 16, 5000).
    const RecordedCall* view = host.device.Log().Find("SetViewMatrix");
    ASSERT_TRUE(view);
    // Points are row vectors here, p times m: x is 70 - 64 = 6, y is 80 - 64 = 16, and the depth
    // is 5000 because the point lies at height 0.
    const CMatrix m = view->Matrix(0);
    const float p[4] = {70, 0, 80, 1};
    const float expected[3] = {6, 16, 5000};
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j], expected[j], 1e-2) << j;
    // Two render-to-texture chunks; the casters of (0, 0) in the first, of
    // the camera's cell in the second.
    EXPECT_EQ(host.device.Log().Count("BeginRenderToTexture"), 2u);
    // Four cells make two chunks but also two batches for another reason: the side cells have no
    // casters and cause no draw.
    ASSERT_EQ(shadowModels.batches.size(), 2u);
    EXPECT_EQ(shadowModels.batches[0].names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(shadowModels.batches[0].pass.kind, 1);
    EXPECT_EQ(shadowModels.batches[1].names, (std::vector<std::string>{"c"}));

    // Overlay: 4 projected cells (one draw of two triangles each), 3
    // casters (one draw of one triangle each), 4 cells.
    EXPECT_EQ(host.texts, (std::vector<std::string>{
                              "font Lucida Console 10 1 1251",
                              "text 724 224 FF888888 0 -1 'shadowPutDIPS        4'",
                              "text 724 236 FF888888 0 -1 'shadowPutPolys        8'",
                              "text 724 248 FF888888 0 -1 'shadowToTexDIPs        3'",
                              "text 724 260 FF888888 0 -1 'shadowToTexPolys        3'",
                              "text 724 272 FF888888 0 -1 'shadowCells         4'",
                          }));
    // What was pushed on the device's state stacks during the render must have been popped again.
    EXPECT_TRUE(host.device.OpenStacks().empty());
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

TEST_F(ProjectedShadowsTest, ACasterIsFlattenedOntoTheGroundUnderItsOwnPosition)
{
    SetVar(&Client::g_shadowDetailRadius, "0");
    MarkVisible(1, 1, 1, 1);
    // The ground under the caster at x = 150 is at 75, higher than the caster's own 40.
    shadowLand.slope = 0.5f;  // height 0.5 x
    shadowWorld.sun = CVector(0.6f, -0.8f, 0);
    SgAnimatedModelNode* tank = Caster("tank", CVector(150, 40, 150), 1, 1);
    SgAnimatedModelNode* stale = Caster("stale", CVector(160, 40, 160), 1, 1);
    stale->m_testedFrame = kFrame - 1;  // not tested this frame: no shadow
    const CMatrix before = tank->m_worldMatrix;
    scene->Render(2);

    ASSERT_EQ(shadowModels.batches.size(), 1u);
    EXPECT_EQ(shadowModels.batches[0].names, std::vector<std::string>{"tank"});
    ASSERT_EQ(shadowModels.matrices.size(), 1u);
    // The model point (2, 3, 1) lies at (152, 43, 151); along L it meets the
    // plane y = 75 (the ground under (150, 150)) at (128, 75, 151).
    const CMatrix& m = shadowModels.matrices[0];
    // With L = (0.6, -0.8, 0) the step from y = 43 to 75 is t = 32 / -0.8 = -40, so x = 152 - 24 =
    // 128 and z stays 151. The step is negative because the ground here is higher than the point,
    // so the line is followed towards the sun.
    const float p[4] = {2, 3, 1, 1};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j];
    // The flattening matrix may leave a w other than 1, so the point is divided by out[3] before
    // comparing, and that must not be zero.
    ASSERT_NE(out[3], 0.0f);
    EXPECT_NEAR(out[0] / out[3], 128, 1e-3);
    EXPECT_NEAR(out[1] / out[3], 75, 1e-3);
    EXPECT_NEAR(out[2] / out[3], 151, 1e-3);
    ASSERT_FALSE(shadowLand.heightAsks.empty());
    // The height is asked for at the caster's position and not where the shadow lands, where the
    // ground at x = 128 would be at 64.
    EXPECT_EQ(shadowLand.heightAsks[0], (std::pair<float, float>(150, 150)));
    EXPECT_EQ(memcmp(&tank->m_worldMatrix, &before, sizeof before), 0);  // put back
}

TEST_F(ProjectedShadowsTest, ShadowTextureTransformMapsXAndZToUAndV)
{
    struct Case
    {
        float s, cx, cz;
        CVector p;
        float u, v;
    };
    // u is (x - cx) s + 0.5 and v is (z - cz) s + 0.5. In the last case u = 50 x 0.01 + 0.5 = 1
    // and v = (0 + 50) x 0.01 + 0.5 = 1. The heights differ from row to row to show that y has no
    // influence.
    const Case cases[] = {
        {1 / 128.0f, 64, 64, CVector(64, 10, 64), 0.5f, 0.5f},
        {1 / 128.0f, 64, 64, CVector(128, 0, 0), 1.0f, 0.0f},
        {1 / 128.0f, 64, 64, CVector(0, 99, 128), 0.0f, 1.0f},
        {0.01f, 100, -50, CVector(150, -5, 0), 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const CMatrix t = SceneGraph::ShadowTextureTransform(c.s, c.cx, c.cz);
        const float row[4] = {c.p.x, c.p.y, c.p.z, 1};
        float out[4];
        for (int j = 0; j < 4; ++j)
            out[j] = row[0] * t.m[0][j] + row[1] * t.m[1][j] + row[2] * t.m[2][j] + row[3] * t.m[3][j];
        EXPECT_NEAR(out[0], c.u, 1e-5) << c.p.x;
        EXPECT_NEAR(out[1], c.v, 1e-5) << c.p.z;
        EXPECT_NEAR(out[3], 1, 1e-6);
    }
}

TEST_F(ProjectedShadowsTest, DetailedZoneBlursOnlyWhenAsked)
{
    MarkVisible(0, 0, 2, 2);
    // "near" is 8 units from the centre, while "far" is 108 away on both axes, about 153, which is
    // beyond the reach of a radius of 20.
    Caster("near", CVector(192, 0, 200), 1, 1);
    Caster("far", CVector(300, 0, 300), 2, 2);
    const rtClass* classes[2] = {SgGameUnitNode::GetStaticClass(), SgAnimatedModelNode::GetStaticClass()};
    for (const char* blur : {"yes", "no"})
    {
        SCOPED_TRACE(blur);
        SetVar(&Client::g_shadowBlur, blur);
        Clear();
        // These lists belong to the fakes and are not part of the device's log, so Clear is not
        // relied on to empty them between the two rounds.
        shadowModels.batches.clear();
        shadowWorld.roads.clear();
        scene->RenderDetailedShadows(CVector(192, 0, 192), 20, scene->m_texDetShadow, classes);
        const bool on = blur[0] == 'y';
        const RecordedCall* copy = host.device.Log().Find("CopyTexture");
        EXPECT_EQ(copy != nullptr, on);
        if (copy)
        {
            EXPECT_EQ(copy->Int(0), scene->m_texBlurShadow);
            EXPECT_EQ(copy->Int(1), scene->m_texDetShadow);
        }
        EXPECT_EQ(host.device.Log().Count("DrawFullScreenQuad"), on ? 1u : 0u);
        EXPECT_EQ(FloatParams("data/shaders/blurShadow.fx", 23).size(), on ? 1u : 0u);
        if (on)
        {
            // The expected value is 1.5e-7, so the tolerance has to be far smaller; one of 1e-6
            // would accept zero as well.
            EXPECT_NEAR(FloatParams("data/shaders/blurShadow.fx", 23)[0], 0.0015 * 0.0001, 1e-12);
        }
        // Only the caster within 2 radii + R of the centre is drawn, in blue.
        ASSERT_EQ(shadowModels.batches.size(), 1u);
        EXPECT_EQ(shadowModels.batches[0].names, std::vector<std::string>{"near"});
        EXPECT_EQ(host.device.Log().Texts("SetTextureFactor"), std::vector<std::string>{"SetTextureFactor(255, 0)"});
        // The zone (cells 1 ... 1) is projected with the detail shaders.
        ASSERT_EQ(shadowWorld.roads.size(), 1u);
        EXPECT_EQ(shadowWorld.roads[0].pass, 3);
        // The zone reaches from 172 to 212 on both axes, which lies inside cell (1, 1), at 128 to
        // 256. Its key is 1 + 65536.
        EXPECT_EQ(shadowWorld.roads[0].cells, std::vector<int32_t>{1 + 65536});
        EXPECT_TRUE(host.device.OpenStacks().empty());
    }
}

TEST_F(ProjectedShadowsTest, ZeroDetailRadiusAndAFailedTextureSkipTheirWork)
{
    MarkVisible(1, 1, 1, 1);
    Caster("tank", CVector(192, 0, 192), 1, 1);
    const rtClass* classes[2] = {SgGameUnitNode::GetStaticClass(), SgAnimatedModelNode::GetStaticClass()};
    // Cleared first, so an empty log afterwards means that a radius of zero or less returns before
    // its first device call.
    Clear();
    scene->RenderDetailedShadows(CVector(192, 0, 192), 0, scene->m_texDetShadow, classes);
    scene->RenderDetailedShadows(CVector(192, 0, 192), -5, scene->m_texDetShadow, classes);
    EXPECT_TRUE(Calls().empty());

    const SceneGraph::ShadowCell cell = {1, 1};
    // The texture is -1, as after a failed creation. The cell is visible and would otherwise be
    // drawn, so the texture is what stops both calls.
    scene->PutShadowsOnGround(&cell, 1, 75, 320, 1, -1);
    scene->PutShadowsOnGrass(&cell, 1, 75, 320, 1, -1);
    EXPECT_TRUE(shadowLand.cells.empty());
    EXPECT_TRUE(shadowWorld.grass.empty());
    EXPECT_TRUE(host.device.OpenStacks().empty());
}

TEST_F(ProjectedShadowsTest, GrassGetsTheTileOfEachVisibleCell)
{
    MarkVisible(1, 1, 1, 1);
    // Cell (0, 0) is in the list but not marked visible, so grass is collected for (1, 1) alone.
    const SceneGraph::ShadowCell cells[2] = {{0, 0}, {1, 1}};
    Clear();
    scene->PutShadowsOnGrass(cells, 2, 75, 320, 1, scene->m_texShadow);
    EXPECT_EQ(shadowWorld.grass, (std::vector<std::string>{"collect 1 1", "draw 1"}));
    EXPECT_EQ(host.device.Log().Count("ShaderProgram::Begin"), 2u);
    const RecordedCall* texture = host.device.Log().Find("SetTexture");
    ASSERT_TRUE(texture);
    // The shadow texture goes to stage 2.
    EXPECT_EQ(texture->Int(0), 2);
    EXPECT_EQ(texture->Int(1), scene->m_texShadow);
    ASSERT_TRUE(host.device.Log().Find("SetDeviceModeI"));
    // The mode must be set back as the very last call, so a device call added after it would fail
    // here.
    EXPECT_EQ(host.device.Log().Calls().back().ToString(), "SetDeviceModeI(1)");
    EXPECT_TRUE(host.device.OpenStacks().empty());

    // The cells and the texture are the same as before, so this variable alone makes the call
    // return without touching the device or the grass.
    SetVar(&Client::g_grassDrawDist, "9");
    Clear();
    shadowWorld.grass.clear();
    scene->PutShadowsOnGrass(cells, 2, 75, 320, 1, scene->m_texShadow);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(shadowWorld.grass.empty());
}

TEST_F(ProjectedShadowsTest, TextureSizesFollowTheirVariables)
{
    // The old ids are kept because the members are overwritten when textures are made anew, and
    // the test still has to ask for their reference counts.
    const int shadow = scene->m_texShadow, detail = scene->m_texDetShadow;
    Clear();
    scene->UpdateShadowTextureSizes();
    EXPECT_EQ(host.device.Log().Count("CreateTexture"), 0u);  // 512 already

    SetVar(&Client::lgtShadowTexSz, "256");
    // The log needs no clearing here, since the first call created nothing.
    scene->UpdateShadowTextureSizes();
    EXPECT_EQ(host.device.Log().Texts("CreateTexture"),
              std::vector<std::string>{"CreateTexture(\"$TexShadow\", 256, 256, 6) -> " +
                                       std::to_string(scene->m_texShadow)});
    // A count of 0 shows that the old texture was released when the new one took its place. The
    // detail texture has a variable of its own and keeps its id.
    EXPECT_EQ(host.device.GetTextureRefs(shadow), 0);
    EXPECT_EQ(scene->m_texDetShadow, detail);

    // One variable sizes two textures: the detail texture and the blur texture are made anew
    // together and at the same size.
    SetVar(&Client::detShadowTexSz, "128");
    Clear();
    scene->UpdateShadowTextureSizes();
    EXPECT_EQ(host.device.Log().Texts("CreateTexture"),
              (std::vector<std::string>{
                  "CreateTexture(\"$DetTexShadow\", 128, 128, 6) -> " + std::to_string(scene->m_texDetShadow),
                  "CreateTexture(\"$TexBlurShadow\", 128, 128, 6) -> " + std::to_string(scene->m_texBlurShadow)}));
    EXPECT_EQ(host.device.GetTextureRefs(detail), 0);
}

TEST_F(ProjectedShadowsTest, StencilCasterListHoldsTheNearestHundredWithVolumes)
{
    MarkVisible(0, 0, 2, 2);
    // 102 casters with a volume at 1 ... 102 units east of the camera,
    // listed farthest first; one without a volume right beside it.
    for (int i = 102; i >= 1; --i)
    {
        std::string name = "v" + std::to_string(i);
        SgAnimatedModelNode* node = Caster(name.c_str(), CVector(192.0f + i, 50, 192), 1, 1);
        // Item 1 is the one for which ShadowModels reports a volume.
        node->m_itemId = 1;
    }
    // At half a unit this caster is nearer than v1, so its absence shows that the volume is
    // checked and not just the distance.
    Caster("plain", CVector(192.5f, 50, 192), 1, 1)->m_itemId = 0;
    // A quarter of a unit away, the unit is nearest and must lead the list. It is also of the
    // other node class, so both kinds are gathered into one list.
    SgGameUnitNode* unit = Caster<SgGameUnitNode>("unit", CVector(192, 50, 192.25f), 1, 1);
    unit->m_itemId = 1;
    scene->CollectStencilShadowCasters();
    ASSERT_EQ(shadowModels.shadowLists.size(), 1u);
    const std::vector<std::string>& list = shadowModels.shadowLists[0];
    // 103 casters have a volume. The hundred kept are the unit and v1 to v99, so v100, v101 and
    // v102 drop out.
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0], "unit");
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(list[static_cast<size_t>(i)], "v" + std::to_string(i));

    SetVar(&Client::g_stencilShadows, "no");
    scene->CollectStencilShadowCasters();
    // Still 1 from the first call: with the variable off, RenderShadows is not called at all, not
    // even with an empty list.
    EXPECT_EQ(shadowModels.shadowLists.size(), 1u);
}

}  // namespace
}  // namespace test
