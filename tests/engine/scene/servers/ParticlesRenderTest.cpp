// The particles server's batch: the passes it draws, its device states, the
// draw order by effect and the shared shader values.
#include "ParticlesTestSupport.h"

#include "core/Client.h"

#include <cstring>
#include <map>

#include <gtest/gtest.h>

namespace {

using test::FakeSystem;
using Calls = std::vector<std::string>;

// Fixture with three items whose ids the tests use as literals: 0 loads the dust effect, 1 loads
// none, 2 loads the light effect. The constructor fills the server and the destructor puts back
// the two client variables that the tests change.
class ParticlesRender : public test::ParticlesTest
{
protected:
    ParticlesRender()
    {
        // a: dust (has only the diffuse colour), b: no effect, c: light.
        FakeSystem::s_shaders = {{"fx/a.xml", 0}, {"fx/c.xml", 1}};
        // The setup has to be on the device before the first AddItem, because making a FakeSystem
        // with a shader type loads its effect at once. With 17 as its single parameter, dust is
        // expected to receive that one shared value and neither 16 nor 20.
        RecordingEffectSetup onlyDiffuse;
        onlyDiffuse.parameters = {17};
        Device().SetEffectSetup("data/shaders/ps_dust.fx", onlyDiffuse);
        EXPECT_EQ(particles->AddItem("file:fx/a.xml", "a"), 0);
        EXPECT_EQ(particles->AddItem("file:fx/b.xml", "b"), 1);
        EXPECT_EQ(particles->AddItem("file:fx/c.xml", "c"), 2);
        // Called for its side effect: it reads the LoadShader entries and remembers which effect
        // id belongs to which file. The tests clear the log before drawing, and without this call
        // the later "Set" lines would have no file name.
        Draws();
    }
    ~ParticlesRender() override
    {
        // The client outlives the fixture, so values left here would leak into the tests that run
        // afterwards.
        g_Kernel->GetClient()->lsWireframe.SetBool(false, true);
        g_Kernel->GetClient()->lsViewDistanceDivider.SetFromString(m_divider.c_str(), true);
    }

    // A node of item id whose world translation is x (the fake's Render
    // logs it).
    SgNode* Node(int id, float x)
    {
        SgNode* node = AddEffect("fx", id);
        // The matrix is written directly, so x works as a tag that tells the nodes of one item
        // apart in the log.
        node->m_worldMatrix.m[3][0] = x;
        return node;
    }
    // The list is taken by value because RenderNodes gets a mutable array. A caller can go on
    // indexing its own vector afterwards, as the rank test does with nodes[4].
    int Render(std::vector<SgNode*> nodes, int kind = 0)
    {
        return particles->RenderNodes(nodes.data(), int(nodes.size()), NodePassParams(kind));
    }
    // The device's state calls, with their arguments.
    Calls States() const
    {
        // The names are compared as prefixes, so "SetDeviceState" covers SetDeviceStateA to
        // SetDeviceStateE. None of them is a prefix of another, so a call is listed at most once.
        static const char* const kNames[] = {"SetDeviceState", "RestoreDeviceState", "SetAlphaTestRef",
                                             "SetSamplerState", "ResetTextureStage", "SetFillMode"};
        Calls out;
        for (const RecordedCall& c : particlesHost.device.Log().Calls())
            for (const char* name : kNames)
                if (c.name.compare(0, strlen(name), name) == 0)
                    out.push_back(c.ToString());
        return out;
    }
    // "Render <system> <x>" for each draw, "Set <effect> <parameter>" for
    // each shared value.
    Calls Order() const
    {
        Calls out;
        // The x is cut to an int for the text, so tests should give nodes whole numbers.
        for (const RecordedCall& c : particlesHost.device.Log().Calls())
            if (c.name == "FakeSystem::Render")
                out.push_back("Render " + c.Text(0) + " " + std::to_string(int(c.Float(1))));
        return out;
    }

    // Initialised before the constructor's body and before a test can change the variable, so it
    // holds the text to put back.
    CStr m_divider = g_Kernel->GetClient()->lsViewDistanceDivider.GetText();
};

TEST_F(ParticlesRender, EmptyBatchOrAnotherPassDrawsNothingYetIsTimed)
{
    SgNode* node = Node(0, 1);
    StatGroup* stats = particles->GetRenderStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GetName(), StatGroup::Name("particles"));
    EXPECT_EQ(particles->GetUpdateStats()->GetName(), StatGroup::Name("particles update"));
    // The first case has the drawn kind but no nodes; the other two have a node but a kind that
    // this server does not draw.
    const struct
    {
        int count;
        int kind;
    } cases[] = {{0, 0}, {1, 1}, {1, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("count " + std::to_string(c.count) + " kind " + std::to_string(c.kind));
        Device().Log().Clear();
        stats->BeginFrame();
        EXPECT_EQ(particles->RenderNodes(&node, c.count, NodePassParams(c.kind)), 0);
        EXPECT_TRUE(Device().Log().Calls().empty());
        EXPECT_NE(stats->GetStartStamp(), 0) << "the call is timed";
    }
}

TEST_F(ParticlesRender, BatchSetsItsStatesInOrderAndRestoresThem)
{
    SgNode* node = Node(1, 1);
    for (bool wireframe : {false, true})
    {
        SCOPED_TRACE(wireframe ? "wireframe" : "solid");
        g_Kernel->GetClient()->lsWireframe.SetBool(wireframe, true);
        Device().Log().Clear();
        EXPECT_EQ(Render({node}), 1);
        // The list is compared whole and in order, so an extra state call fails the test as surely
        // as a lost one. The states are restored in the order they were set (C, B, A, E, D), not
        // in reverse.
        Calls expected = {"SetDeviceStateC(1)",     "SetDeviceStateB(2)",     "SetDeviceStateA(0)",
                          "SetDeviceStateE(0)",     "SetDeviceStateD(0)",     "SetAlphaTestRef(0)",
                          "SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 4)", "SetSamplerState(1, 1, 0)",
                          "SetSamplerState(1, 2, 0)", "ResetTextureStage(0)",   "ResetTextureStage(1)",
                          "ResetTextureStage(2)",   "ResetTextureStage(3)",   "ResetTextureStage(4)",
                          "ResetTextureStage(5)",   "ResetTextureStage(6)",   "ResetTextureStage(7)"};
        // The fill mode comes after the texture stages are reset and before the first restore, so
        // its place in the list matters.
        if (wireframe)
            expected.push_back("SetFillMode(1, 0)");
        for (const char* end : {"RestoreDeviceStateC()", "RestoreDeviceStateB()", "RestoreDeviceStateA()",
                                "RestoreDeviceStateE()", "RestoreDeviceStateD()", "SetAlphaTestRef(0)"})
            expected.push_back(end);
        EXPECT_EQ(States(), expected);
        EXPECT_EQ(Order(), Calls{"Render fx/b.xml 1"});
        EXPECT_GE(Device().Log().Count("SetLight"), 1u) << "the sun is set up for the batch";
    }
}

TEST_F(ParticlesRender, NodesDrawByEffectRankKeepingTheirOrderAndSharedValuesAreSetOnce)
{
    // The input mixes the items on purpose. Expected is no effect first, then dust, then light;
    // within an effect the input order stays, so x = 2 comes before 4 and 1 before 5.
    std::vector<SgNode*> nodes = {Node(2, 1), Node(0, 2), Node(1, 3), Node(0, 4), Node(2, 5)};
    Device().Log().Clear();
    EXPECT_EQ(Render(nodes), 1);
    EXPECT_EQ(Order(), (Calls{"Render fx/b.xml 3", "Render fx/a.xml 2", "Render fx/a.xml 4", "Render fx/c.xml 1",
                              "Render fx/c.xml 5"}));
    // Dust, drawn first, sets 17. Light then gets 16 and 20 but not 17 again, since a value is set
    // once per batch and not once per effect.
    EXPECT_EQ(Draws(), (Calls{"Render fx/b.xml", "Set ps_dust.fx 17", "Render fx/a.xml", "Render fx/a.xml",
                              "Set ps_light.fx 16", "Set ps_light.fx 20", "Render fx/c.xml", "Render fx/c.xml"}));

    // The next batch sets them again.
    Device().Log().Clear();
    // This batch holds one light node, so nothing has set 17 before it and light receives all
    // three values.
    Render({nodes[4]});
    EXPECT_EQ(Draws(), (Calls{"Set ps_light.fx 16", "Set ps_light.fx 17", "Set ps_light.fx 20", "Render fx/c.xml"}));
}

TEST_F(ParticlesRender, SharedValuesComeFromTheWorldTheLandscapeAndTheWeather)
{
    // 12 squares of view: the landscape fades from 256 to 1433.6 units.
    g_Kernel->GetClient()->lsViewDistanceDivider.SetFromString("1", true);
    // The channels differ so that a swap would show: 0x33, 0x66 and 0x99 over 255 give 0.2, 0.4
    // and 0.6, and 0xFF8000 gives 1, 128/255 and 0.
    particlesWorld.ambient = 0x336699;
    particlesWorld.diffuse = 0xFF8000;
    particlesWorld.reduce = 0.5f;
    SgNode* node = Node(2, 1);
    Device().Log().Clear();
    Render({node});
    // Keyed by the parameter number, which is argument 1; the three components follow as arguments
    // 2 to 4.
    std::map<int64_t, std::vector<double>> values;
    for (const RecordedCall& c : Device().Log().Calls())
        if (c.name == "ShaderEffect::SetParameterVector")
            values[c.Int(1)] = {c.Float(2), c.Float(3), c.Float(4)};
    ASSERT_EQ(values.size(), 3u);
    // The reduce factor scales both distances: near is 128 and far is 716.8, so the middle
    // component is 1 / 588.8, about 0.0017.
    const double near = 0.5 * 256.0, far = 0.5 * 1433.6;
    const std::vector<double> expected[3] = {{0.2, 0.4, 0.6}, {1.0, 128.0 / 255.0, 0.0}, {far, 1.0 / (far - near), near}};
    const int parameters[3] = {16, 17, 20};
    // The tolerance grows with the value: about 0.07 for 716.8, but close to 0.0001 for 0.0017.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(values[parameters[k]][i], expected[k][i], 1e-4 * (1.0 + expected[k][i]))
                << "parameter " << parameters[k] << " component " << i;
}

TEST_F(ParticlesRender, OversizedBatchDrawsTheFirst1999AndLogsOnce)
{
    SgNode* node = Node(1, 1);
    // One node repeated is enough, since the limit counts entries: 2000 is one more than a batch
    // draws.
    std::vector<SgNode*> nodes(2000, node);
    test::KernelLog lines;
    Device().Log().Clear();
    EXPECT_EQ(Render(nodes), 1);
    EXPECT_EQ(Device().Log().Count("FakeSystem::Render"), 1999u);
    // The second batch is too long as well, and the message must still be found once in total.
    Render(nodes);
    size_t logged = 0;
    for (const std::string& line : lines.Since())
        logged += line.find("the batch draws the first 1999") != std::string::npos;
    EXPECT_EQ(logged, 1u);
}

TEST_F(ParticlesRender, NodeWithoutHandleOrItemIsNotDrawn)
{
    SgNode* unhandled = Node(0, 1);
    // The server is told that the node has gone while it stays in the scene, which leaves a node
    // without a particles handle in the batch.
    particles->OnNodeRemoved(unhandled);
    SgNode* stale = Node(0, 2);
    // Items 0 to 2 exist, so 9 names none. Writing the member directly goes round SetPropertyRaw,
    // which AddEffect uses to set an id.
    stale->m_itemId = 9;
    SgNode* good = Node(0, 3);
    Device().Log().Clear();
    // The result is 1 when something was drawn and is no count: the oversized batch returns 1 for
    // its 1999 draws too.
    EXPECT_EQ(Render({unhandled, stale, good}), 1);
    EXPECT_EQ(Order(), Calls{"Render fx/a.xml 3"});
}

}  // namespace
