/*
 * Checks the lights server from reading a descriptor to drawing a light and showing its counters.
 * The fixture loads one lamp and a render record, and the tests pass both to RenderItem, then
 * compare the recorded device calls, landscape cells, road queries and model batches with exact
 * lists. The order of calls is therefore part of what is checked. The frame counters are reached
 * through static functions and outlive a single server, so they are reset around each test.
 */
#include "DrawServersTestSupport.h"

#include "core/Timer.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/servers/LightsServer.h"
#include "scene/servers/ProjectorsServer.h"

namespace {

using Strings = std::vector<std::string>;

std::string Id(int id)
{
    return std::to_string(id);
}

// Writes a call as the log shows it for a shader effect, with the effect id put in as first
// argument: Effect(7, "SetParameterFloat(23, 40)") gives "ShaderEffect::SetParameterFloat(7, 23,
// 40)". The text must contain an opening parenthesis; without one, open wraps round to 0 and the
// id lands in front of everything.
std::string Effect(int id, const std::string& call)
{
    size_t open = call.find('(') + 1;
    return "ShaderEffect::" + call.substr(0, open) + Id(id) + ", " + call.substr(open);
}

class LightsServerTest : public test::DrawServersTest
{
protected:
    LightsServerTest()
    {
        // Both servers' counters are cleared, here and in the destructor, because the tests
        // compare the two and a count left by an earlier test would show up in them.
        LightsServer::FrameStats() = ProjectedPassStats();
        ProjectorsServer::FrameStats() = ProjectedPassStats();
        lamp = lights.AddItem(File("lamp.xml", "<Light Radius=\"40\" Color=\"1 0.5 0.25\" Ttl=\"2.5\"/>").c_str(),
                              "lamp");
        record.matrix = CMatrix::Identity();
        // Cells are 128 units wide, so x = z = 192 is the centre of cell (1, 1): 128 + 64.
        record.matrix.m[3][0] = 192, record.matrix.m[3][1] = 10, record.matrix.m[3][2] = 192;
        record.range = 999;  // the node's own radius is not the reach
        Clear();
    }
    ~LightsServerTest() override
    {
        LightsServer::FrameStats() = ProjectedPassStats();
        ProjectorsServer::FrameStats() = ProjectedPassStats();
    }

    LightsServer lights;
    int lamp = -1;
    LightRenderRecord record;
};

TEST_F(LightsServerTest, TheDescriptorReadsOverItsDefaults)
{
    const LightDesc* d = lights.GetDescriptor(lamp);
    ASSERT_TRUE(d);
    EXPECT_EQ(40, d->radius);
    EXPECT_FLOAT_EQ(1, d->colour[0]);
    EXPECT_FLOAT_EQ(0.5f, d->colour[1]);
    EXPECT_FLOAT_EQ(0.25f, d->colour[2]);
    EXPECT_FLOAT_EQ(2.5f, d->ttl);

    // With no attributes the defaults show: radius 10, white and a ttl of -1.
    int plain = lights.AddItem(File("plain.xml", "<Light/>").c_str(), "plain");
    const LightDesc* white = lights.GetDescriptor(plain);
    ASSERT_TRUE(white);
    EXPECT_EQ(10, white->radius);
    EXPECT_EQ(1.0f, white->colour[0]);
    EXPECT_EQ(1.0f, white->colour[1]);
    EXPECT_EQ(1.0f, white->colour[2]);
    EXPECT_EQ(-1.0f, white->ttl);
    float radius = 0;
    EXPECT_TRUE(lights.QueryItem(plain, LIGHT_QUERY_RADIUS, &radius));
    EXPECT_EQ(10.0f, radius);

    // An empty Color isn't the same as a missing one: it reads as black, not as the white default.
    // The radius is held as a whole number, so 12.5 becomes 12.
    int dark = lights.AddItem(File("dark.xml", "<Light Color=\"\" Radius=\"12.5\"/>").c_str(), "dark");
    const LightDesc* black = lights.GetDescriptor(dark);
    ASSERT_TRUE(black);
    EXPECT_EQ(0.0f, black->colour[0]);
    EXPECT_EQ(0.0f, black->colour[1]);
    EXPECT_EQ(0.0f, black->colour[2]);
    EXPECT_EQ(12, black->radius);
    EXPECT_EQ(dir.file("dark.xml"), lights.GetItemSource(dark).c_str());

    EXPECT_FALSE(lights.QueryItem(dark + 1, LIGHT_QUERY_RADIUS, &radius));
    // Names match without regard to case, so "LAMP" answers the id of "lamp" although the file
    // given is a different one.
    EXPECT_EQ(lamp, lights.AddItem(File("other.xml", "<Light/>").c_str(), "LAMP")) << "a name already there";
}

TEST_F(LightsServerTest, RefusedFilesAnswerMinusOneWithTheirLogLines)
{
    ExpectRefusedFiles(lights, "LightServer:: cannot load ", "LightsServer:: light descriptor missing in ", "Decal",
                       "LightServer: cannot read ");
    // Only the fixture's lamp is counted, so a refused file leaves no item behind.
    EXPECT_EQ(1, lights.GetItemCount());
}

TEST_F(LightsServerTest, InitLoadsTheSevenFlaresOnceAndReleaseGivesThemBack)
{
    lights.Init();
    Strings expected;
    // There are seven slots but six different files: slot 6 loads flare0 again.
    for (const char* name : {"0", "1", "2", "3", "4", "5", "0"})
        expected.push_back(std::string("data\\fx\\flare") + name + ".bmp");
    Strings loaded;
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "LoadTexture")
        {
            loaded.push_back(call.Text(0));
            EXPECT_EQ(2, call.Int(1));
        }
    EXPECT_EQ(expected, loaded);
    int first = lights.GetFlareTexture(0), again = lights.GetFlareTexture(6);
    EXPECT_EQ(first, again) << "flare0 is loaded twice: one texture, two references";
    EXPECT_EQ(2, host.device.GetTextureRefs(first));
    // Both handles are kept before Release, since GetFlareTexture answers -1 afterwards and the
    // reference counts could no longer be asked for.
    int second = lights.GetFlareTexture(1);

    lights.Init();
    EXPECT_EQ(2, host.device.GetTextureRefs(lights.GetFlareTexture(0))) << "a second Init holds no more";
    EXPECT_EQ(1, host.device.GetTextureRefs(lights.GetFlareTexture(1)));

    // Release must give back both references to flare0 for its count to get from 2 to 0. It also
    // removes the items, the lamp included.
    lights.Release();
    EXPECT_EQ(0, host.device.GetTextureRefs(first));
    EXPECT_EQ(0, host.device.GetTextureRefs(second));
    EXPECT_EQ(-1, lights.GetFlareTexture(0));
    EXPECT_EQ(0, lights.GetItemCount());
    EXPECT_FALSE(lights.IsInitialised());
}

TEST_F(LightsServerTest, ThePassBeginsAndEndsWithTheSharedProjectedStates)
{
    ExpectLitPassBracket(lights, "2", "0");
}

TEST_F(LightsServerTest, OneLightDrawsTheCellsItReachesTheirRoadsAndEachModelOnce)
{
    MarkAllVisible();
    // Radius 40 from (192, 10, 192): the cell centres 128 units away are
    // within 128 * 0.707 + 40, the diagonal ones are not.
    SgAnimatedModelNode* tank = Node<SgAnimatedModelNode>("tank", CVector(160, 0, 192), 1, 1);
    // The tank is listed in cell (0, 1) as well as in its own cell (1, 1). Both cells are lit, so
    // without a check for repeats it would be drawn twice.
    scene->GetCell(0, 1).lists[tank->GetClass()->m_classId].push_back(tank);
    Node<SgGameUnitNode>("near", CVector(200, 0, 200), 1, 1);
    // This node stands in the lit cell (1, 2) but 108 units from the light along z, and it is
    // missing from the batch below: a lit cell alone doesn't get a model drawn.
    Node<SgAnimatedModelNode>("far", CVector(192, 0, 300), 1, 2);
    world.probes = {{CVector(192, 0, 240), 10.0f}, {CVector(192, 0, 260), 10.0f}};
    int ls = EffectId("data/shaders/lsLight.fx"), road = EffectId("data/shaders/roadLight.fx");
    int obj = EffectId("data/shaders/objectlight.fx"), tree = EffectId("data/shaders/treeLight.fx");
    ASSERT_TRUE(ls > 0 && road > 0 && obj > 0 && tree > 0);

    // Clearing after the nodes are placed and the effects looked up leaves only the calls of
    // RenderItem to compare.
    Clear();
    lights.RenderItem(lamp, &record);

    // The two ground shaders get position, reach and colour first, then all four shaders get
    // parameter 24. The model shaders receive their reach and colour only after the ground part
    // has ended, and no position by parameter 28: that travels in the pass handed to the model
    // batch.
    Strings expected = {"BeginProjectorGround()"};
    for (int id : {ls, road})
        for (const char* call : {"SetParameterVector(28, 192, 10, 192)", "SetParameterFloat(23, 40)",
                                 "SetParameterVector(26, 1, 0.5, 0.25)"})
            expected.push_back(Effect(id, call));
    for (int id : {ls, road, obj, tree})
        expected.push_back(Effect(id, "SetParameterFloat(24, 320)"));
    expected.push_back("SetDeviceStateC(2)");
    expected.push_back("EndProjectorGround()");
    for (int id : {obj, tree})
    {
        expected.push_back(Effect(id, "SetParameterFloat(23, 40)"));
        expected.push_back(Effect(id, "SetParameterVector(26, 1, 0.5, 0.25)"));
    }
    for (const char* call : {"SetTexCoordIndex(0, 0, 0)", "SetSamplerState(0, 1, 2)", "SetSamplerState(0, 2, 1)",
                             "SetAlphaTestRef(32)", "SetAlphaTestRef(0)", "SetSamplerState(0, 1, 2)",
                             "SetSamplerState(0, 2, 0)", "RestoreDeviceStateC()"})
        expected.push_back(call);
    EXPECT_EQ(expected, Calls());

    // The reach is 128 * 0.707 + 40, about 130.5. The four neighbours at 128 are inside it and the
    // diagonal cells at about 181 are outside, which leaves five cells with the light's own first.
    EXPECT_EQ((Strings{"1 1", "0 1", "1 0", "1 2", "2 1"}), landscape->cells);
    for (ShaderEffect* program : landscape->cellPrograms)
        EXPECT_EQ(scene->GetLsLightShader(), program);
    ASSERT_EQ(1u, world.roads.size());
    // The same five cells in the same order, each packed as second index * 65536 + first index: "0
    // 1" is 65536, "1 0" is 1 and "1 2" is 2 * 65536 + 1 = 131073.
    EXPECT_EQ((std::vector<int32_t>{65537, 65536, 1, 131073, 65538}), world.roads[0].cells);
    EXPECT_EQ(4, world.roads[0].pass);
    // 48 from the light: kept while below 40 + 10; 68 is not.
    EXPECT_EQ((std::vector<bool>{true, false}), world.roads[0].kept);

    ASSERT_EQ(1u, models.batches.size());
    EXPECT_EQ((Strings{"near", "tank"}), models.batches[0].names) << "tank is in two lit cells";
    EXPECT_EQ(3, models.batches[0].pass.kind);
    EXPECT_EQ(192, models.batches[0].pass.position[0]);
    EXPECT_EQ(10, models.batches[0].pass.position[1]);
    EXPECT_EQ(192, models.batches[0].pass.position[2]);
    EXPECT_TRUE(models.batches[0].pass.flags[2]);
    EXPECT_FALSE(models.batches[0].pass.flags[0]);

    // The counters hold, in order, lights, lit cells and models; the tank adds one model although
    // two cells list it.
    EXPECT_EQ(1, LightsServer::FrameStats().counts[0]);
    EXPECT_EQ(5, LightsServer::FrameStats().counts[1]);
    EXPECT_EQ(2, LightsServer::FrameStats().counts[2]);
    EXPECT_EQ(0, ProjectorsServer::FrameStats().counts[0]) << "the two servers count apart";
    EXPECT_TRUE(host.device.OpenStacks().empty());
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

TEST_F(LightsServerTest, ALightReachingNoVisibleCellStillCounts)
{
    scene->BuildRingTable();
    scene->ClearVisibleMask();
    // The tank stands directly below the light, well within its reach, so only the empty visible
    // mask can keep it out of the batches.
    Node<SgAnimatedModelNode>("tank", CVector(192, 0, 192), 1, 1);
    lights.RenderItem(lamp, &record);
    EXPECT_TRUE(landscape->cells.empty());
    EXPECT_TRUE(models.batches.empty());
    EXPECT_EQ(1, LightsServer::FrameStats().counts[0]);
    EXPECT_EQ(0, LightsServer::FrameStats().counts[2]);
    lights.RenderItem(lamp + 1, &record);
    EXPECT_EQ(1, LightsServer::FrameStats().counts[0]) << "a bad id draws and counts nothing";
}

TEST_F(LightsServerTest, WithTheSwitchOnBothOverlaysAreShownAtTheirHeights)
{
    ProjectorsServer projectors;
    MarkAllVisible();
    lights.RenderItem(lamp, &record);
    // The switch goes on after the light was drawn, yet the overlay shows that light: counting
    // doesn't depend on the switch.
    SetVar(&Client::g_showProjectorsStats, "yes");
    // The id -2 names no item; it starts a pass, and that is when the overlay is written. Lines
    // are 12 apart, so the projector rows at 284 to 308 are followed by the light rows from 320
    // without overlapping.
    projectors.RenderItem(-2, nullptr);
    lights.RenderItem(-2, nullptr);
    EXPECT_EQ((Strings{"font Lucida Console 10 1 1251", "text 724 284 FF888888 0 -1 'numProjectors        0'",
                       "text 724 296 FF888888 0 -1 'numProjCells        0'",
                       "text 724 308 FF888888 0 -1 'numProjModels        0'", "font Lucida Console 10 1 1251",
                       "text 724 320 FF888888 0 -1 'numLights           1'",
                       "text 724 332 FF888888 0 -1 'numLightCells        5'",
                       "text 724 344 FF888888 0 -1 'numLightModels        0'"}),
              host.texts);
    // Showing the counters also sets them back to zero, so the next frame starts afresh, and the
    // frame they were shown in is noted.
    EXPECT_EQ(0, LightsServer::FrameStats().counts[0]);
    EXPECT_EQ(kFrame, LightsServer::FrameStats().shownFrame);
}

}  // namespace
