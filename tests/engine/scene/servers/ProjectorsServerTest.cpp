/*
 * Exercises ProjectorsServer against recording doubles: the device logs its calls as text, and the
 * landscape, world and model doubles keep the cells, road queries and batches handed to them. A
 * test places nodes in cells, clears the log, calls RenderItem with the lamp's id and a light
 * record, then compares the recorded calls in order. Ids select more than items here: -2 with no
 * record asks for the statistics. The counters behind FrameStats are static, so they outlive a
 * server and are reset around each test. The closing tests check the scene's choice of shader and
 * the LookAt matrix on which the projector's expected matrix rests.
 */
#include "DrawServersTestSupport.h"

#include "core/Timer.h"
#include "scene/SceneGraph.h"

#include <algorithm>
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/servers/ProjectorsServer.h"

namespace {

using Strings = std::vector<std::string>;

std::string Id(int id)
{
    return std::to_string(id);
}

// Compares element by element with an absolute tolerance of 1e-3, enough for float rounding in
// entries as large as 134. EXPECT rather than ASSERT lets a wrong matrix report each differing
// element, which helps to tell a transposed matrix from a bad translation.
void ExpectMatrixNear(const float expected[4][4], const CMatrix& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected[i][j], m.m[i][j], 1e-3) << "element " << i << " " << j;
}

// The projector at (64, 20, 192) over cell (0, 1), looking along +x.
// V = LookAt: right (0, 0, -1), up (0, 1, 0), forward (1, 0, 0) as columns,
// translation (192, -20, -64). M = P · T. E = V · M:
const float kProjector[4][4] = {{0.5f, 0.5f, 1.0005005f, 1},
                                {0, -0.8660254f, 0, 0},
                                {-0.8660254f, 0, 0, 0},
                                {134.27688f, -14.679492f, -64.08208f, -64}};

// Gives each test a server with one loaded projector, the lamp, and a record that places it. Tests
// that add nothing else can rely on the lamp being the sole item, so lamp + 1 is an unused id.
class ProjectorsServerTest : public test::DrawServersTest
{
protected:
    ProjectorsServerTest()
    {
        // The counters are static and would otherwise carry over from whichever test ran before;
        // the destructor resets them for the same reason.
        ProjectorsServer::FrameStats() = ProjectedPassStats();
        world.specular = 0xFF8040C0;
        lamp = projectors.AddItem(File("lamp.xml", "<Projector Texture=\"lamp.tga\" Radius=\"150\"/>").c_str(), "lamp");
        lampTexture = projectors.GetDescriptor(lamp)->textureId;
        record.matrix = CMatrix::Identity();
        // The node's second axis is the projector's direction.
        record.matrix.m[1][0] = 1, record.matrix.m[1][1] = 0;
        // Rows 0 and 1 of the identity are swapped, so row 0 becomes (0, 1, 0) and row 1 becomes
        // (1, 0, 0). Row 3 holds the position, as usual for row vectors.
        record.matrix.m[0][0] = 0, record.matrix.m[0][1] = 1;
        record.matrix.m[3][0] = 64, record.matrix.m[3][1] = 20, record.matrix.m[3][2] = 192;
        record.range = 0;
        // Drops the calls made while loading the lamp, so that a test's log begins with its own
        // actions.
        Clear();
    }
    ~ProjectorsServerTest() override { ProjectorsServer::FrameStats() = ProjectedPassStats(); }

    ProjectorsServer projectors;
    int lamp = -1;
    int lampTexture = -1;
    LightRenderRecord record;
};

// The fixture's server already holds the attenuation texture, so the second server's load adds a
// reference to the same one. The inner scope ends that server's life, and the count must then fall
// back to 1.
TEST_F(ProjectorsServerTest, ConstructionLoadsTheAttenuationTextureAndTheDestructorGivesItBack)
{
    int attenuation = -1;
    {
        Clear();
        ProjectorsServer other;
        attenuation = other.GetAttenuationTexture();
        const RecordedCall* load = host.device.Log().Find("LoadTexture");
        ASSERT_TRUE(load);
        EXPECT_EQ("data\\textures\\attenuation_256.tga", load->Text(0));
        EXPECT_EQ(4, load->Int(1));
        EXPECT_EQ(attenuation, load->result);
        std::string a = Id(attenuation);
        EXPECT_EQ((Strings{"SetTextureState(" + a + ", 0, 1)", "SetTextureState(" + a + ", 3, 3)",
                           "SetTextureState(" + a + ", 4, 3)"}),
                  host.device.Log().Texts("SetTextureState"));
        // The scale 0.8660254 is half of 1.7320508, the cotangent of 30 degrees, which gives a
        // cone of 60 degrees. Halving the scale and adding 0.5 times depth in row 2 moves the
        // range -1..1 to the texture range 0..1 after the division by w. The y scale is negative
        // because texture rows run downwards.
        const float projector[4][4] = {{0.8660254f, 0, 0, 0}, {0, -0.8660254f, 0, 0},
                                       {0.5f, 0.5f, 1.0005005f, 1}, {0, 0, -0.05005005f, 0}};
        ExpectMatrixNear(projector, other.GetProjectorMatrix());
    }
    EXPECT_EQ(1, host.device.GetTextureRefs(attenuation)) << "only the fixture's server holds it now";
}

// The fraction of "12.5" is dropped on loading, so the query answers 12.0, not 12.5. The caller
// must pass a float for the radius code but an int32_t for the base's codes, since the output is
// an untyped pointer.
TEST_F(ProjectorsServerTest, TheRadiusReadsAsAnIntegerAndIsAnsweredAsAFloat)
{
    int id = projectors.AddItem(File("half.xml", "<Projector Texture=\"spot.tga\" Radius=\"12.5\"/>").c_str(), "half");
    ASSERT_EQ(12, projectors.GetDescriptor(id)->radius);
    float radius = 0;
    EXPECT_TRUE(projectors.QueryItem(id, PROJECTOR_QUERY_RADIUS, &radius));
    EXPECT_EQ(12.0f, radius);
    int texture = projectors.GetDescriptor(id)->textureId;
    EXPECT_EQ((Strings{"LoadTexture(\"spot.tga\", 4) -> " + Id(texture), "SetTextureState(" + Id(texture) + ", 3, 3)",
                       "SetTextureState(" + Id(texture) + ", 4, 3)"}),
              Calls());

    int none = projectors.AddItem(File("none.xml", "<Projector Radius=\"\"/>").c_str(), "none");
    EXPECT_EQ(0, projectors.GetDescriptor(none)->radius);
    // Index 1 is the second load in the log; index 0 was "spot.tga".
    const RecordedCall* unnamed = host.device.Log().Find("LoadTexture", 1);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ("", unnamed->Text(0)) << "no \"Texture\" loads an empty name";

    // A recognisable value shows that a failed query leaves the caller's output untouched.
    radius = -5;
    EXPECT_FALSE(projectors.QueryItem(99, PROJECTOR_QUERY_RADIUS, &radius));
    EXPECT_EQ(-5, radius);
    int32_t param = 7;
    EXPECT_TRUE(projectors.QueryItem(id, 0, &param)) << "codes 0-6 are the base's";
    EXPECT_EQ(0, param);
}

TEST_F(ProjectorsServerTest, RefusedFilesAnswerMinusOneWithTheirLogLines)
{
    ExpectRefusedFiles(projectors, "ProjectorsServer:: cannot load ",
                       "ProjectorsServer:: projector descriptor missing in ", "Decal", "DataServer: cannot read ");
    // The one item left is the fixture's lamp: a refused file must not leave a half-built entry
    // behind.
    EXPECT_EQ(1, projectors.GetItemCount());
}

TEST_F(ProjectorsServerTest, ThePassBeginsAndEndsWithTheSharedProjectedStates)
{
    ExpectLitPassBracket(projectors, "4", "1");
    EXPECT_TRUE(host.texts.empty()) << "the statistics switch is off";
}

// Covers a full projector pass in four stages: the exact device calls, the cells and roads, the
// model batch, and the counters. With every cell marked visible, the cone and the distance limits
// are left to decide what is lit.
TEST_F(ProjectorsServerTest, OneProjectorLightsTheCellsInItsConeTheirRoadsAndTheirModels)
{
    MarkAllVisible();
    // (1, 1) is lit through three lists: an animated model, a group node
    // with an animated rider, and a model already drawn in this pass.
    SgAnimatedModelNode* tank = Node<SgAnimatedModelNode>("tank", CVector(192, 0, 192), 1, 1);
    SgNode* group = Node<SgNode>("group", CVector(192, 0, 192), 1, 1);
    Node<SgAnimatedModelNode>("rider", CVector(190, 0, 190), -1, -1, group);
    Node<SgAnimatedModelNode>("drawn", CVector(192, 0, 192), 1, 1)->m_drawPass = kFrame;
    // Last drawn a frame ago, so it is not on screen now and must not receive light, although it
    // stands where the tank does.
    Node<SgAnimatedModelNode>("stale", CVector(192, 0, 192), 1, 1)->m_drawnFrame = kFrame - 1;
    Node<SgAnimatedModelNode>("behind", CVector(20, 0, 192), 0, 1);
    Node<SgGameUnitNode>("unit", CVector(100, 0, 192), 0, 1);
    // The tank now sits in the lists of two lit cells, (1, 1) and (1, 0). It must still appear
    // once in the batch, or its light would be added twice.
    scene->GetCell(1, 0).lists[tank->GetClass()->m_classId].push_back(tank);
    // The first probe lies 86 units straight ahead of the projector. The second is level with it,
    // 208 units to the side and 0 ahead, so the cone must refuse it.
    world.probes = {{CVector(150, 20, 192), 1.0f}, {CVector(64, 20, 400), 1.0f}};
    int ls = EffectId("data/shaders/lsProjector.fx"), road = EffectId("data/shaders/roadProjector.fx");
    int obj = EffectId("data/shaders/objectProjector.fx"), tree = EffectId("data/shaders/treeProjector.fx");
    ASSERT_TRUE(ls > 0 && road > 0 && obj > 0 && tree > 0);

    Clear();
    projectors.RenderItem(lamp, &record);

    // Inserts the effect's id as the first argument: "SetParameterFloat(24, 320)" for effect 5
    // becomes "ShaderEffect::SetParameterFloat(5, 24, 320)".
    auto effect = [](int id, const std::string& call) { return "ShaderEffect::" + call.substr(0, call.find('(') + 1) + Id(id) + ", " + call.substr(call.find('(') + 1); };
    // The order is part of the contract. The ground and road effects receive matrix, position,
    // negated direction and radius first; then all four effects receive parameters 24 and 25. The
    // object and tree effects get just the radius after the ground has ended, since their matrix
    // and position travel in the batch's pass data.
    Strings expected = {"SetTexture(0, " + Id(lampTexture) + ", -1)", "SelectStageMode(0, 9)", "BeginProjectorGround()"};
    for (int id : {ls, road})
        for (const char* call : {"SetParameterMatrix(29, [64 bytes])", "SetParameterVector(28, 64, 20, 192)",
                                 "SetParameterVector(26, -1, -0, -0)", "SetParameterFloat(23, 150)"})
            expected.push_back(effect(id, call));
    for (int id : {ls, road, obj, tree})
    {
        expected.push_back(effect(id, "SetParameterFloat(24, 320)"));
        expected.push_back(effect(id, "SetParameterFloat(25, 0.547059)"));
    }
    // The sampler and alpha settings made for the models are undone before the pass returns, and
    // the stage mode goes back to 0. Whatever draws next relies on finding these states restored.
    for (const std::string& call :
         {std::string("SetDeviceStateC(2)"), std::string("EndProjectorGround()"), effect(obj, "SetParameterFloat(23, 150)"),
          effect(tree, "SetParameterFloat(23, 150)"), std::string("SetTexCoordIndex(1, 0, 1)"),
          std::string("SetSamplerState(1, 1, 10)"), std::string("SetSamplerState(1, 2, 1)"),
          std::string("SetAlphaTestRef(32)"), std::string("SetAlphaTestRef(0)"), std::string("SetSamplerState(1, 1, 0)"),
          std::string("SetSamplerState(1, 2, 0)"), std::string("RestoreDeviceStateC()"),
          std::string("SelectStageMode(0, 0)"), std::string("ResetTextureStage(1)")})
        expected.push_back(call);
    EXPECT_EQ(expected, Calls());
    // The log text shows a matrix as "[64 bytes]", so its values need a check of their own.
    // Argument 2 is the matrix, after the effect id and the parameter number. Its w column makes w
    // = x - 64, the distance ahead of the projector: a point at x = 150 gets 86.
    ExpectMatrixNear(kProjector, host.device.Log().Find("ShaderEffect::SetParameterMatrix")->Matrix(2));

    // Ring 0 is the camera's cell (1, 1); ring 1 runs by x, then z.
    EXPECT_EQ((Strings{"1 1", "0 1", "1 0", "1 2"}), landscape->cells);
    for (ShaderEffect* program : landscape->cellPrograms)
        EXPECT_EQ(scene->GetLsProjectorShader(), program);
    ASSERT_EQ(1u, world.roads.size());
    // A cell is packed as x + z * 65536: 65537 is (1, 1), 65536 is (0, 1), 1 is (1, 0) and 131073
    // is (1, 2). The order matches the landscape's list above.
    EXPECT_EQ((std::vector<int32_t>{65537, 65536, 1, 131073}), world.roads[0].cells);
    EXPECT_EQ(2, world.roads[0].pass);
    EXPECT_EQ((std::vector<bool>{true, false}), world.roads[0].kept) << "the cone decides which road pieces";

    ASSERT_EQ(1u, models.batches.size());
    const test::RecordingModelsServer::Batch& batch = models.batches[0];
    // The unit at x = 100 is 36 ahead and 20 below the projector, about 29 degrees off the axis
    // and so just inside the cone's 30.
    EXPECT_EQ((Strings{"tank", "rider", "unit"}), batch.names) << "behind the projector is not lit";
    EXPECT_EQ(2, batch.pass.kind);
    ExpectMatrixNear(kProjector, batch.pass.matrix);
    EXPECT_EQ(64, batch.pass.position[0]);
    EXPECT_EQ(20, batch.pass.position[1]);
    EXPECT_EQ(192, batch.pass.position[2]);
    // The pass carries the direction reversed, pointing back towards the projector, the same as
    // vector parameter 26.
    EXPECT_NEAR(-1, batch.pass.direction[0], 1e-6);
    EXPECT_EQ(0, batch.pass.direction[1]);
    EXPECT_EQ(0, batch.pass.direction[2]);
    EXPECT_FALSE(batch.pass.flags[0]);
    EXPECT_FALSE(batch.pass.flags[1]);
    EXPECT_TRUE(batch.pass.flags[2]);

    const ProjectedPassStats& stats = ProjectorsServer::FrameStats();
    // The counters hold projectors, lit cells and lit models, in that order; the 3 are the tank,
    // the rider and the unit.
    EXPECT_EQ(1, stats.counts[0]);
    EXPECT_EQ(4, stats.counts[1]);
    EXPECT_EQ(3, stats.counts[2]);
    EXPECT_TRUE(host.device.OpenStacks().empty());
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

// An empty mask differs from a far distance of zero: here the cone reaches cells, but none is
// visible. The road query is still made, with an empty list, and the projector still counts; the
// states for models are never set.
TEST_F(ProjectorsServerTest, AConeWithoutVisibleCellsDrawsNoGroundAndNoModelsButCounts)
{
    scene->BuildRingTable();
    scene->ClearVisibleMask();
    Node<SgAnimatedModelNode>("tank", CVector(100, 0, 192), 0, 1);
    projectors.RenderItem(lamp, &record);
    EXPECT_TRUE(landscape->cells.empty());
    ASSERT_EQ(1u, world.roads.size());
    EXPECT_TRUE(world.roads[0].cells.empty());
    EXPECT_TRUE(models.batches.empty());
    EXPECT_EQ(0u, host.device.Log().Count("SetTexCoordIndex"));
    EXPECT_EQ(1, ProjectorsServer::FrameStats().counts[0]);
    EXPECT_EQ(0, ProjectorsServer::FrameStats().counts[1]);
    EXPECT_EQ(0, ProjectorsServer::FrameStats().counts[2]);
}

// At distance 0 not even the camera's own cell is walked. The ground effect still gets its
// parameters, and number 24 becomes 0 - 64 = -64 where the default setting gives 320.
TEST_F(ProjectorsServerTest, AFarDistanceOfZeroWalksNoCell)
{
    SetVar(&Client::g_projectorsFarDist, "0");
    MarkAllVisible();
    Node<SgAnimatedModelNode>("tank", CVector(100, 0, 192), 0, 1);
    projectors.RenderItem(lamp, &record);
    EXPECT_TRUE(landscape->cells.empty());
    EXPECT_TRUE(models.batches.empty());
    int ls = EffectId("data/shaders/lsProjector.fx");
    Strings calls = Calls();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "ShaderEffect::SetParameterFloat(" + Id(ls) + ", 24, -64)"));
}

TEST_F(ProjectorsServerTest, TheStatisticsAreShownOncePerFrameAndThenRestart)
{
    MarkAllVisible();
    Node<SgAnimatedModelNode>("tank", CVector(192, 0, 192), 1, 1);
    projectors.RenderItem(lamp, &record);
    projectors.RenderItem(lamp, &record);
    projectors.RenderItem(-2, nullptr);
    EXPECT_TRUE(host.texts.empty());
    // Two passes over 4 cells and one tank give 2, 8 and 2. The tank is counted in both, so
    // lighting it once must not bar the next projector from lighting it in the same frame.
    EXPECT_EQ(2, ProjectorsServer::FrameStats().counts[0]) << "switched off, the counts keep growing";
    EXPECT_EQ(8, ProjectorsServer::FrameStats().counts[1]);
    EXPECT_EQ(2, ProjectorsServer::FrameStats().counts[2]);

    SetVar(&Client::g_showProjectorsStats, "yes");
    Clear();
    projectors.RenderItem(-2, nullptr);
    EXPECT_EQ((Strings{"font Lucida Console 10 1 1251", "text 724 284 FF888888 0 -1 'numProjectors        2'",
                       "text 724 296 FF888888 0 -1 'numProjCells        8'",
                       "text 724 308 FF888888 0 -1 'numProjModels        2'"}),
              host.texts);
    Strings calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("SetDeviceStateB(0)", calls[calls.size() - 2]);
    EXPECT_EQ("RestoreDeviceStateB()", calls.back());
    EXPECT_EQ(0, ProjectorsServer::FrameStats().counts[0]);
    EXPECT_EQ(0, ProjectorsServer::FrameStats().counts[1]);

    // The counters restarted after being shown, so this pass brings the first to 1. A second
    // request in the same frame neither prints nor resets, and that 1 waits for the next frame.
    projectors.RenderItem(lamp, &record);
    projectors.RenderItem(-2, nullptr);
    EXPECT_EQ(4u, host.texts.size()) << "shown once per frame";
    EXPECT_EQ(1, ProjectorsServer::FrameStats().counts[0]);
    g_Kernel->GetTimer()->m_frameCount = kFrame + 1;
    projectors.RenderItem(-2, nullptr);
    // Each showing adds one font entry and three lines, so the second starts at index 4 and its
    // first line is at 5.
    ASSERT_EQ(8u, host.texts.size());
    EXPECT_EQ("text 724 284 FF888888 0 -1 'numProjectors        1'", host.texts[5]);
}

// One id past the last item and a negative id without a meaning of its own must both return before
// any device call or count.
TEST_F(ProjectorsServerTest, ABadIdDrawsNothing)
{
    projectors.RenderItem(lamp + 1, &record);
    projectors.RenderItem(-7, &record);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(0, ProjectorsServer::FrameStats().counts[0]);
}

// "TreeTech2" begins with "TreeTech", so a choice made by prefix would fail here. A null effect
// counts as an ordinary part. The last check makes sure the two projector shaders differ, as the
// comparisons would prove nothing if they were the same object.
TEST_F(ProjectorsServerTest, ATreePartGetsTheTreeShadersAndEveryOtherPartTheObjectShaders)
{
    RecordingEffectSetup tree;
    tree.technique = "TreeTech";
    host.device.SetEffectSetup("tree.fx", tree);
    RecordingEffectSetup trunk;
    trunk.technique = "TreeTech2";
    host.device.SetEffectSetup("trunk.fx", trunk);
    ShaderEffect* treeEffect = host.device.LoadShader("tree.fx", 0);
    ShaderEffect* other = host.device.LoadShader("trunk.fx", 0);
    EXPECT_EQ(scene->m_treeProjectorShader, scene->SelectProjectorShader(treeEffect));
    EXPECT_EQ(scene->m_objProjectorShader, scene->SelectProjectorShader(other));
    EXPECT_EQ(scene->m_objProjectorShader, scene->SelectProjectorShader(nullptr));
    EXPECT_EQ(scene->m_treeLightShader, scene->SelectLightShader(treeEffect));
    EXPECT_EQ(scene->m_objectLightShader, scene->SelectLightShader(other));
    EXPECT_EQ(scene->m_objectLightShader, scene->SelectLightShader(nullptr));
    EXPECT_NE(scene->m_treeProjectorShader, scene->m_objProjectorShader);
}

// The first case is the view that kProjector is built from, so a failure here explains one in the
// lighting test. The second has a target offset of (1, 0, 1), whose length is not 1, and so also
// checks that the axes are normalised.
TEST(LookAt, BuildsTheViewMatrixOfARowVectorCamera)
{
    CMatrix view;
    view.LookAt(CVector(64, 20, 192), CVector(65, 20, 192), CVector(0, 1, 0));
    const float expected[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {192, -20, -64, 1}};
    ExpectMatrixNear(expected, view);
    // A camera at (1, 2, 3) looking down the diagonal of the ground.
    view.LookAt(CVector(1, 2, 3), CVector(2, 2, 4), CVector(0, 1, 0));
    const float h = 0.70710677f;
    // forward (h, 0, h); right = up × forward = (h, 0, -h); up' = (0, 1, 0);
    // translation (-right·eye, -up'·eye, -forward·eye) = (2h, -2, -4h).
    const float diagonal[4][4] = {{h, 0, h, 0}, {0, 1, 0, 0}, {-h, 0, h, 0}, {2 * h, -2, -4 * h, 1}};
    ExpectMatrixNear(diagonal, view);
}

}  // namespace
