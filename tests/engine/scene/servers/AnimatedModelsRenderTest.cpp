// The animated models server's passes: level of detail and impostor choice,
// the sort by shader and material, the shared values, the per-kind
// preparation, the stencil shadow pass and the slow-draw report.
#include "ModelPassSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "scene/ShadowVolumes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::MeshSpec;
using test::PassNode;

Client* client()
{
    return g_Kernel->GetClient();
}

// Tests here run a pass with Render and then look at two traces of it: the mesh and impostor
// queues, which stay filled after the call returns, and the device's log of recorded calls.
class ModelPasses : public test::ModelPassTest
{
protected:
    // The threshold belongs to the kernel's client, which outlives the fixture. Putting 500 back
    // here keeps a value such as the 200 used by the distance test from reaching the next test,
    // even when a test ends early on a failed ASSERT.
    ~ModelPasses() override { client()->g_impostorThreshold.SetFloat(500.0f, true); }
    SgNode** List(std::vector<SgNode*>& list) { return list.data(); }
    // Takes the list by value, so if the server reorders the array, the caller's list is
    // unchanged. A test that wants to see the new order has to pass its own array to the server,
    // as the sorted-list test does.
    int Render(std::vector<SgNode*> list, NodePassParams pass)
    {
        return server->RenderNodes(list.data(), static_cast<int>(list.size()), pass);
    }
    // The level of detail of every queued mesh, by the model it points at.
    std::vector<int> QueuedLevels(int id)
    {
        std::vector<int> out;
        AnimatedModelItem* item = server->GetItem(id);
        // The position of the record's model in m_models is its level. A model that does not
        // belong to the item makes std::find return the end, which gives m_lodCount: 4 for a
        // four-level item, a value no case expects, so the comparison fails visibly.
        for (const MeshRenderRecord& r : server->GetMeshQueue())
            out.push_back(int(std::find(item->m_models, item->m_models + item->m_lodCount, r.model) - item->m_models));
        return out;
    }
};

// Distances 50, 150.5, 250 and 600 in the main and the reflection pass,
// with the impostor flags on and off: -1 stands for "an impostor".
TEST_F(ModelPasses, LevelOfDetailAndImpostorsByDistance)
{
    int id = NewItem({MeshSpec()}, 4);
    struct Case
    {
        float distance;
        bool reflection;
        bool nodeAllows;
        bool passAllows;
        float threshold;
        int expected;
    };
    // With four levels, 50, 150.5, 250 and 600 select levels 0, 1, 2 and 3 where no impostor is
    // used. In the main pass the impostor replaces the mesh beyond the threshold: 600 against 500,
    // or 250 against 200. In the reflection pass it does so much earlier: 150.5 is already an
    // impostor under a threshold of 500, while 50 still draws level 0. Either the node's flag or
    // the pass's flag set to false brings the mesh back at the level its distance gives.
    const Case cases[] = {
        {50, false, true, true, 500, 0},      {150.5f, false, true, true, 500, 1},
        {250, false, true, true, 500, 2},     {600, false, true, true, 500, -1},
        {600, false, false, true, 500, 3},    {600, false, true, false, 500, 3},
        {150.5f, true, true, true, 500, -1},  {150.5f, true, false, true, 500, 1},
        {50, true, true, true, 500, 0},       {250, false, true, true, 200, -1},
        {250, true, true, false, 500, 2},
    };
    for (const Case& c : cases)
    {
        client()->g_impostorThreshold.SetFloat(c.threshold, true);
        PassNode* node = NewNode(id, CVector(c.distance, 0, 0));
        node->impostorAllowed = c.nodeAllows;
        NodePassParams pass;
        // Flag 0 marks the reflection pass and flag 2 lets the pass use impostors. The pass is
        // built afresh for every case, so no flag carries over from the one before.
        pass.flags[0] = c.reflection;
        pass.flags[2] = c.passAllows;
        Render({node}, pass);
        if (c.expected < 0)
        {
            // A node ends up in exactly one of the two queues, so both are checked. The expected
            // size of 1 also relies on RenderNodes starting with empty queues, because several
            // cases in a row queue an impostor.
            EXPECT_TRUE(server->GetMeshQueue().empty()) << c.distance;
            EXPECT_EQ(server->GetImpostorQueue().size(), 1u) << c.distance;
        }
        else
        {
            EXPECT_TRUE(server->GetImpostorQueue().empty()) << c.distance;
            EXPECT_EQ(QueuedLevels(id), std::vector<int>{c.expected}) << c.distance << " reflection " << c.reflection;
        }
    }
}

TEST_F(ModelPasses, OneLevelAlwaysAndOtherPassesUseLevelZeroWithoutImpostors)
{
    int single = NewItem({MeshSpec()}, 1);
    PassNode* far = NewNode(single, CVector(0, 0, 400));
    // With impostors refused, distance would decide the level: at 400 a four-level item is past
    // the 250 that already gives level 2. An item with one level has to stay at index 0, since
    // m_models holds nothing valid beyond it.
    far->impostorAllowed = 0;
    Render({far}, NodePassParams());
    EXPECT_EQ(QueuedLevels(single), std::vector<int>{0});

    int four = NewItem({MeshSpec()}, 4);
    PassNode* node = NewNode(four, CVector(0, 0, 900));
    // Kinds 1 to 4 are the passes other than the main one. At 900 the main pass would choose an
    // impostor or level 3, so level 0 here shows that these passes ignore distance altogether.
    for (int kind = 1; kind <= 4; ++kind)
    {
        Render({node}, NodePassParams(kind));
        EXPECT_TRUE(server->GetImpostorQueue().empty()) << kind;
        EXPECT_EQ(QueuedLevels(four), std::vector<int>{0}) << kind;
    }
}

TEST_F(ModelPasses, SortGroupsByShaderThenMaterialAndKeepsQueueOrder)
{
    // Meshes 0..5 of one model: material 0 and 2 share shader A, material 1
    // has shader B.
    int id = NewItem({{MESH_STATIC, 0, 0}, {MESH_STATIC, 0, 1}, {MESH_STATIC, 0, 2}, {MESH_STATIC, 0, 0},
                      {MESH_STATIC, 0, 1}, {MESH_STATIC, 0, 0}},
                     1, 3);
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    ShaderEffect* a = device().LoadShader("a.fx", 1);
    ShaderEffect* b = device().LoadShader("b.fx", 1);
    // The shaders alternate over the material indices as A, B, A. Sorting by material index alone
    // would therefore split shader A into two runs, which the check below rejects; only a sort
    // with the shader as the first key passes.
    model->m_skins[0][0].shader = a;
    model->m_skins[0][1].shader = b;
    model->m_skins[0][2].shader = a;
    PassNode* node = NewNode(id, CVector(0, 0, 10));
    device().Log().Clear();
    Render({node}, NodePassParams());
    // Which mesh each draw drew, by the index buffer's start.
    std::vector<int> order;
    // Argument 4 of the draw is the start index, which is matched against the first index of each
    // mesh. This needs a distinct start for every mesh: if two shared one, a single draw would add
    // two entries and the size check of 6 would fail.
    for (const RecordedCall& c : device().Log().Calls())
        if (c.name == "DrawIndexedRange")
            for (uint32_t m = 0; m < model->m_meshCount; ++m)
                if (model->m_meshes[m].m_indexBuffer.first == c.Int(4))
                    order.push_back(int(m));
    ASSERT_EQ(order.size(), 6u);
    auto materialOf = [&](int m) { return model->m_meshes[m].m_material; };
    auto shaderOf = [&](int m) { return model->m_skins[0][size_t(materialOf(m))].shader; };
    // Each shader and each material forms one run.
    for (size_t i = 1; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
        {
            // If a later draw j has the same key as draw i - 1, then draw i between them must have
            // it too. For shaders A A B A, i = 2 and j = 3 compare A with A and then find B in the
            // middle, so the check fails. Which shader or material comes first is left open: 0 3 5
            // 2 1 4 and 1 4 2 0 3 5 both pass.
            if (shaderOf(order[j]) == shaderOf(order[i - 1]))
            {
                EXPECT_EQ(shaderOf(order[i]), shaderOf(order[i - 1]));
            }
            if (materialOf(order[j]) == materialOf(order[i - 1]))
            {
                EXPECT_EQ(materialOf(order[i]), materialOf(order[i - 1]));
            }
        }
    // Equal keys keep the queue order.
    std::vector<int> zeros, ones;
    for (int m : order)
    {
        if (materialOf(m) == 0)
            zeros.push_back(m);
        if (materialOf(m) == 1)
            ones.push_back(m);
    }
    // Meshes 0, 3 and 5 have equal shader and material, so nothing but the stability of the sort
    // keeps them in this order.
    EXPECT_EQ(zeros, (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(ones, (std::vector<int>{1, 4}));
    EXPECT_EQ(Lines(), std::vector<std::string>{"meshes = 6"});
}

TEST_F(ModelPasses, SharedValuesGoOnceIntoTheFirstShaderInTheirOrder)
{
    // Two meshes with the same material give two draws with one shader. Values pushed per draw
    // would show up twice in the list below, whereas the expected list has every id once.
    int id = NewItem({{MESH_STATIC, 0, 0}, {MESH_STATIC, 0, 0}});
    ShaderEffect* a = device().LoadShader("a.fx", 1);
    server->GetItem(id)->m_models[0]->m_skins[0][0].shader = a;
    PassNode* node = NewNode(id, CVector(0, 0, 10));
    device().Log().Clear();
    Render({node}, NodePassParams());
    std::vector<std::string> pushed;
    // Argument 0 of these calls is the shader and argument 1 the parameter id. Only ids 14 to 20
    // are the shared values; others, such as the node's alpha in 21, are left out because they are
    // set for a different reason. The 26 characters cut off are "ShaderEffect::SetParameter",
    // which leaves "Vector" or "Float".
    for (const RecordedCall& c : device().Log().Calls())
        if ((c.name == "ShaderEffect::SetParameterVector" || c.name == "ShaderEffect::SetParameterFloat") &&
            c.Int(1) >= 14 && c.Int(1) <= 20)
            pushed.push_back(c.name.substr(26) + " " + std::to_string(c.Int(1)));
    EXPECT_EQ(pushed, (std::vector<std::string>{"Vector 16", "Vector 17", "Vector 19", "Vector 18", "Vector 20",
                                                "Float 14", "Vector 15"}));
    // The weather's colours, unpacked.
    const RecordedCall* diffuse = nullptr;
    // Walks through the vector calls until the one for parameter 17. When there are no more, Find
    // returns null, which ends the loop, and the ASSERT stops the test before the pointer is used.
    for (size_t i = 0; (diffuse = device().Log().Find("ShaderEffect::SetParameterVector", i)); ++i)
        if (diffuse->Int(1) == 17)
            break;
    ASSERT_NE(diffuse, nullptr);
    // The components start at argument 2, after the shader and the parameter id. Each colour byte
    // is scaled to the range 0 to 1: 0x33 is 51, and 51 / 255 is 0.2; the other two give 0.4 and
    // 0.6.
    EXPECT_NEAR(diffuse->Float(2), 0x33 / 255.0, 1e-6);
    EXPECT_NEAR(diffuse->Float(3), 0x66 / 255.0, 1e-6);
    EXPECT_NEAR(diffuse->Float(4), 0x99 / 255.0, 1e-6);
}

TEST_F(ModelPasses, PreparationBySilhouettePass)
{
    int id = NewItem({{MESH_STATIC, 0, 0}, {MESH_STATIC, 0, 1}}, 1, 2);
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    model->m_skins[0][0].textures.push_back(test::Texture(0, 0, "leaf", 41));  // no shader: alpha-tested
    PassNode* node = NewNode(id, CVector(0, 0, 10));
    device().Log().Clear();
    Render({node}, NodePassParams(1));
    std::vector<std::string> prep;
    for (const RecordedCall& c : device().Log().Calls())
        if (c.name == "SetAlphaTestRef" || c.name == "SetTexture" || c.name == "ResetTextureStages")
            prep.push_back(c.ToString());
    // The order of the two records depends on addresses; each carries its
    // own pair.
    std::sort(prep.begin(), prep.end());
    EXPECT_EQ(prep, (std::vector<std::string>{"ResetTextureStages(0)", "SetAlphaTestRef(0)", "SetAlphaTestRef(1)",
                                              "SetTexture(0, 41, -1)"}));
    // Kind 1 draws through DrawIndexedDynamic, unlike the main pass, whose draws are recorded as
    // DrawIndexedRange. It also adds no "meshes =" line to the statistics.
    EXPECT_EQ(device().Log().Count("DrawIndexedDynamic"), 2u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ModelPasses, PreparationByLightProjectorAndContourPasses)
{
    int id = NewItem({{MESH_STATIC, 0, 0}}, 1, 1);
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    RecordingEffectSetup tree;
    tree.technique = "TreeTech";
    // The setup is stored under the file name and has to be in place before LoadShader is called
    // for that name, so that the loaded effect reports "TreeTech". That name is what makes the
    // server pick the tree projector below instead of the object one.
    device().SetEffectSetup("tree.fx", tree);
    model->m_skins[0][0].shader = device().LoadShader("tree.fx", 1);
    ShaderEffect* projector = device().LoadShader("obj.fx", 1);
    ShaderEffect* treeProjector = device().LoadShader("treeprojector.fx", 1);
    ShaderEffect* light = device().LoadShader("light.fx", 1);
    ShaderEffect* contour = device().LoadShader("contour.fx", 1);
    scene->m_objProjectorShader = projector;
    scene->m_treeProjectorShader = treeProjector;
    scene->m_objectLightShader = light;
    // Object and tree light use the same shader here, so the light check holds whichever of the
    // two the server picks for this tree material.
    scene->m_treeLightShader = light;
    scene->m_contourShader = contour;
    PassNode* node = NewNode(id, CVector(10, 0, 0));
    node->m_outlineWidth = 0.25f;
    node->m_outlineColour = 0xFF00FF00;

    NodePassParams kind2(2);
    // The projector stands at (14, 2, 0) and the node at (10, 0, 0). The shader is given the
    // position relative to the node, (4, 2, 0), in parameter 28, while the direction arrives
    // unchanged in parameter 26.
    kind2.position[0] = 14, kind2.position[1] = 2, kind2.position[2] = 0;
    kind2.direction[0] = 0, kind2.direction[1] = -1, kind2.direction[2] = 0;
    device().Log().Clear();
    Render({node}, kind2);
    int tp = RecordingRenderDevice::IdOf(treeProjector);
    const RecordedCall* draw = device().Log().Find("DrawIndexedRange");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->Int(1), tp);  // the tree variant, by the first pass's name
    std::vector<std::string> params;
    for (const RecordedCall& c : device().Log().Calls())
        if (c.name.rfind("ShaderEffect::SetParameter", 0) == 0 && c.Int(0) == tp)
            params.push_back(c.ToString());
    // Must be an ASSERT, because the next two lines index into the vector.
    ASSERT_EQ(params.size(), 3u);  // 29, 28, 26; no main pass refreshed the shared values
    EXPECT_EQ(params[1], "ShaderEffect::SetParameterVector(" + std::to_string(tp) + ", 28, 4, 2, 0)");
    EXPECT_EQ(params[2], "ShaderEffect::SetParameterVector(" + std::to_string(tp) + ", 26, 0, -1, 0)");
    // No texture on the material: alpha test off, stage 1 reset.
    EXPECT_EQ(device().Log().Find("SetAlphaTestRef")->Int(0), 0);
    EXPECT_EQ(device().Log().Find("ResetTextureStages")->Int(0), 1);

    // Find returns the first match, so the log is emptied before every pass; otherwise the draw of
    // the previous kind would be found again.
    device().Log().Clear();
    NodePassParams kind3(3);
    kind3.position[0] = 10, kind3.position[1] = 5, kind3.position[2] = 3;
    Render({node}, kind3);
    EXPECT_EQ(device().Log().Find("DrawIndexedRange")->Int(1), RecordingRenderDevice::IdOf(light));
    // The light at (10, 5, 3) minus the node at (10, 0, 0) gives (0, 5, 3), the same shift into
    // the node's space as for the projector.
    EXPECT_EQ(device().Log().Find("ShaderEffect::SetParameterVector")->ToString(),
              "ShaderEffect::SetParameterVector(" + std::to_string(RecordingRenderDevice::IdOf(light)) + ", 28, 0, 5, 3)");
    EXPECT_EQ(device().Log().Count("ShaderEffect::SetParameterMatrix"), 0u);

    device().Log().Clear();
    Render({node}, NodePassParams(4));
    EXPECT_EQ(device().Log().Find("ShaderEffect::SetParameterFloat")->ToString(),
              "ShaderEffect::SetParameterFloat(" + std::to_string(RecordingRenderDevice::IdOf(contour)) + ", 23, 0.25)");
    // The outline colour is logged as an unsigned decimal: 0xFF00FF00 is 4278255360. The width
    // goes separately into parameter 23.
    EXPECT_EQ(device().Log().Find("SetTextureFactor")->ToString(), "SetTextureFactor(4278255360, 0)");
    EXPECT_EQ(device().Log().Find("DrawIndexedRange")->Int(1), RecordingRenderDevice::IdOf(contour));
}

TEST_F(ModelPasses, MainPassStateAndEmptySortedListTouchesNothing)
{
    int id = NewItem({MeshSpec()});
    PassNode* node = NewNode(id, CVector(0, 0, 10));
    device().Log().Clear();
    NodePassParams reflection;
    reflection.flags[0] = true;
    Render({node}, reflection);
    std::vector<std::string> head = device().Log().Texts();
    // Fourteen calls are the six state changes and the eight stage resets that open the pass; the
    // draws after them are cut off. With fewer calls, resize would pad with empty strings and the
    // comparison would fail.
    head.resize(14);
    EXPECT_EQ(head, (std::vector<std::string>{"SetAlphaTestRef(32)", "SetBlendMode(2, 0)", "SetCullMode(1, 0)",
                                              "SetDepthTest(1, 0)", "SetFogMode(1, 0)", "SetBlendMode(0, 0)",
                                              "ResetTextureStage(0)", "ResetTextureStage(1)", "ResetTextureStage(2)",
                                              "ResetTextureStage(3)", "ResetTextureStage(4)", "ResetTextureStage(5)",
                                              "ResetTextureStage(6)", "ResetTextureStage(7)"}));

    device().Log().Clear();
    // A count of 0 has to return before any state is set, whether the array pointer is null or
    // comes from an empty vector.
    server->RenderNodeList(nullptr, 0);
    std::vector<SgNode*> none;
    server->RenderNodeList(none.data(), 0);
    EXPECT_TRUE(device().Log().Calls().empty());
}

TEST_F(ModelPasses, SortedListDrawsNearestFirstAndResetsEveryFadedShader)
{
    int id = NewItem({{MESH_STATIC, 0, 0}, {MESH_STATIC, 0, 1}}, 1, 2);
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    ShaderEffect* a = device().LoadShader("a.fx", 1);
    ShaderEffect* b = device().LoadShader("b.fx", 1);
    model->m_skins[0][0].shader = a;
    model->m_skins[0][1].shader = b;
    PassNode* far = NewNode(id, CVector(0, 0, 30));
    PassNode* near = NewNode(id, CVector(0, 0, 5));
    std::vector<SgNode*> list = {far, near};
    device().Log().Clear();
    server->RenderNodeList(list.data(), 2);
    // RenderNodeList sorts the caller's array in place, so the order can be read from the list
    // itself: the node at 5 moves ahead of the one at 30.
    EXPECT_EQ(list[0], near);
    EXPECT_EQ(list[1], far);
    // Both shaders got the node's alpha, so both get 1 back.
    const std::vector<RecordedCall>& calls = device().Log().Calls();
    std::vector<std::string> lastTwo;
    // With fewer than two calls the unsigned subtraction wraps to a huge start, the loop body does
    // not run, and the comparison fails without reading outside the vector.
    for (size_t i = calls.size() - 2; i < calls.size(); ++i)
        lastTwo.push_back(calls[i].ToString());
    // Which shader is reset first is not part of the contract, so both lists are sorted before
    // they are compared.
    std::sort(lastTwo.begin(), lastTwo.end());
    std::vector<std::string> expected = {
        "ShaderEffect::SetParameterFloat(" + std::to_string(RecordingRenderDevice::IdOf(a)) + ", 21, 1)",
        "ShaderEffect::SetParameterFloat(" + std::to_string(RecordingRenderDevice::IdOf(b)) + ", 21, 1)"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lastTwo, expected);
}

TEST_F(ModelPasses, QueueStopsAtFiveThousandWithOneLine)
{
    std::vector<MeshSpec> many(100, MeshSpec{MESH_STATIC, 0, 0, VERTEX_XYZNT1, 3, 1});
    int id = NewItem(many);
    std::vector<SgNode*> list;
    // 51 nodes of 100 meshes make 5100, which is 100 more than the queue takes.
    for (int i = 0; i < 51; ++i)
        list.push_back(NewNode(id, CVector(0, 0, 10)));
    // Recording is off because the draws of 5000 meshes would fill the log and nothing here reads
    // them.
    device().SetRecording(false);
    test::KernelLog log;
    Render(list, NodePassParams());
    EXPECT_EQ(server->GetMeshQueue().size(), 5000u);
    std::vector<std::string> lines = log.Since();
    // A hundred meshes are turned away, yet the warning may appear only once per pass. The
    // statistics line counts the meshes kept, not those offered.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("more than 5000 meshes") != std::string::npos; }),
              1);
    EXPECT_EQ(Lines(), std::vector<std::string>{"meshes = 5000"});
}

TEST_F(ModelPasses, NodesWithoutItemOrModelsAreSkipped)
{
    int id = NewItem({MeshSpec()});
    AnimatedModelItem* empty = new AnimatedModelItem;
    int emptyId = server->Add(empty, "empty");
    PassNode* good = NewNode(id, CVector(0, 0, 10));
    PassNode* stale = NewNode(id, CVector(0, 0, 10));
    stale->m_itemId = 57;
    PassNode* modelless = NewNode(id, CVector(0, 0, 10));
    modelless->m_itemId = emptyId;
    // The good node stands between the two bad ones, so the pass has to go on after skipping the
    // first and must also cope with one at the end. The stale node's id has no item behind it; the
    // modelless one has an item without any level.
    Render({stale, good, modelless}, NodePassParams());
    ASSERT_EQ(server->GetMeshQueue().size(), 1u);
    EXPECT_EQ(server->GetMeshQueue()[0].node, good);
}

// ---- the slow-draw report, on a clock that moves a set step per reading

uint32_t g_clock = 0;
uint32_t g_step = 0;
// Has the signature of the Windows performance counter calls and reports failure, which leaves the
// timer with the millisecond clock below as its only source.
BOOL NoCounter(LARGE_INTEGER*)
{
    return FALSE;
}
DWORD SteppingClock()
{
    // Advances before returning, so two readings in a row differ by exactly g_step. With a step of
    // 11 they might be 11 and 22, and a draw timed between them takes 11 ms, however fast the
    // machine is.
    g_clock += g_step;
    return g_clock;
}
const TimerClockSource kSteppingSource = {NoCounter, NoCounter, SteppingClock};

class SlowDraw : public ModelPasses
{
protected:
    SlowDraw()
    {
        // The source is replaced only while the timer is constructed: this timer keeps the
        // stepping clock, and timers made later get the previous source again.
        const TimerClockSource* old = Timer::SetClockSource(&kSteppingSource);
        timer = new Timer;
        Timer::SetClockSource(old);
        saved = g_Kernel->m_timer;
        g_Kernel->m_timer = timer;
        // g_step is a global and still holds the last value of an earlier test. At 0 the clock
        // stands still during the setup.
        g_step = 0;
        timer->NextFrame();  // the first step after construction counts no clock time
        client()->g_renderMeshesDebug.SetBool(true, true);
    }
    ~SlowDraw() override
    {
        client()->g_renderMeshesDebug.SetBool(false, true);
        // The kernel gets its own timer back before the temporary one is deleted, so it does not
        // point at freed memory.
        g_Kernel->m_timer = saved;
        delete timer;
    }
    Timer* timer = nullptr;
    Timer* saved = nullptr;
};

TEST_F(SlowDraw, ElevenMillisecondsLogAndTenDoNot)
{
    int id = NewItem({MeshSpec()});
    AnimatedModel* model = server->GetItem(id)->m_models[0];
    model->m_folder = "data/models/units";
    model->m_fileName = "tank.gam";
    PassNode* node = NewNode(id, CVector(0, 0, 10));
    {
        // The limit lies between the two steps: 10 ms passes silently and 11 ms is reported. The
        // step is set just before the draw, after the model and node have been built.
        g_step = 10;
        test::KernelLog log;
        Render({node}, NodePassParams());
        EXPECT_FALSE(log.Contains("Critical render time"));
    }
    {
        g_step = 11;
        test::KernelLog log;
        Render({node}, NodePassParams());
        EXPECT_TRUE(log.Contains("Critical render time for mesh of model 'data/models/units/tank.gam': 11 ms"));
    }
    {
        node->m_itemId = id;
        AnimatedModelInstance instance;
        test::KernelLog log;
        // Calls the draw directly with no model to name, so the report falls back to "unknown
        // model". The step is still 11 from the block above.
        server->DrawModelMesh(nullptr, &model->m_meshes[0], nullptr);
        EXPECT_TRUE(log.Contains("Critical render time for mesh of unknown model: 11 ms"));
    }
}

// ---- the stencil shadow pass

TEST_F(ModelPasses, ShadowColourFromIntensityAndOnlyBigStaticCasters)
{
    // Only the first mesh qualifies as a caster: it is static and has ten triangles. The second is
    // static but has nine; the other two have twenty but are bone-attached or skinned.
    int id = NewItem({{MESH_STATIC, 0, 0, VERTEX_XYZNT1, 12, 10},
                      {MESH_STATIC, 0, 0, VERTEX_XYZNT1, 12, 9},
                      {MESH_BONE_ATTACHED, 0, 0, VERTEX_XYZNT1, 12, 20},
                      {MESH_SKINNED, 0, 0, VERTEX_XYZNT1, 12, 20}});
    device().SetFormatStride(3, 20);  // the quad's five words a vertex
    PassNode* a = NewNode(id, CVector(0, 0, 10));
    PassNode* b = NewNode(id, CVector(5, 0, 10));
    struct Case
    {
        float intensity;
        uint32_t alpha;
    };
    // The alpha is the intensity times 76: 0.25 gives 19, 1.0 gives 76 and 0.75 gives 57. It sits
    // in the top byte of the colour with the other bytes 0, so 57 becomes 0x39000000.
    for (const Case& c : {Case{0.25f, 19}, Case{1.0f, 76}, Case{0.75f, 57}})
    {
        passWorld.shadowIntensity = c.intensity;
        // Clears the lines of the previous case, so that the first line read below belongs to this
        // pass.
        passHost.statistics.ResetLines();
        std::vector<SgNode*> list = {a, b};
        EXPECT_EQ(server->RenderShadows(list.data(), 2), 1);
        ShadowVolumes* shadows = server->GetShadowVolumes();
        ASSERT_NE(shadows, nullptr);
        EXPECT_EQ(shadows->GetShadowColour(), c.alpha << 24);
        EXPECT_TRUE(shadows->IsEnabled());
        EXPECT_EQ(shadows->GetCasterCount(), 0);  // emptied by the quad
        std::vector<std::string> lines = Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "# of sv = 2");  // one mesh of ten triangles per node
    }
    // The quad is black with that alpha.
    const RecordedCall* unlock = nullptr;
    for (size_t i = 0; (unlock = device().Log().Find("UnlockBuffer", i)); ++i)
        if (unlock->Int(0) == server->GetShadowVolumes()->GetQuadId())
            break;
    ASSERT_NE(unlock, nullptr);
    // Four vertices of five words make 20, and word 4, the last of the first vertex, is the
    // colour. The value 57 belongs to the last case in the loop, intensity 0.75.
    std::vector<uint32_t> words = unlock->Array<uint32_t>(1);
    ASSERT_EQ(words.size(), 20u);
    EXPECT_EQ(words[4], 57u << 24);

    client()->g_stencilShadows.SetBool(false, true);
    device().Log().Clear();
    std::vector<SgNode*> list = {a};
    server->RenderShadows(list.data(), 1);
    EXPECT_TRUE(device().Log().Calls().empty());
    // The switch lives in the client and would stay off for later tests. Only an EXPECT stands
    // between the two SetBool calls, so a failed check cannot skip this line.
    client()->g_stencilShadows.SetBool(true, true);
}

}  // namespace
