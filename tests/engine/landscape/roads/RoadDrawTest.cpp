// Road drawing on the recording device: visibility per frame, one draw per
// call for a piece in several cells, the main pass's states and line, the
// special passes' shaders, and the shader parameters.
#include "RoadTestSupport.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "scene/ConvexVolume.h"
#include "scene/SceneGraph.h"

#include <algorithm>

namespace test {
namespace {

// Builds a three-cell landscape with one road piece and checks drawing by reading back what the
// recording device logged. A test marks the piece as seen, either through UpdateVisibility or by
// writing the current frame number into m_visibleFrame, then calls DrawRoads and compares the
// logged calls and statistics lines. The frame counter of the kernel's timer links the two steps:
// a piece counts as seen while its mark equals that counter. The log is shared by a whole test, so
// a test that counts calls per pass or per case clears it before drawing again.
class RoadDraw : public RoadTest
{
protected:
    RoadDraw() : RoadTest(3)
    {
        // Three x values at two z rows give 6 vertices and 4 triangles, the numbers the draw calls
        // and the statistics line are checked against.
        AnimatedModel* end = MakeStripModel({-2, 0, 2});
        AddRoadset("asphalt", {{3, end}});
        model = end;
        // A piece from x 100 to 300 along +x: cells (0, 0), (1, 0), (2, 0).
        node = AddNode("a", CVector(100, 0, 60), {"b"});
        AddNode("b", CVector(300, 0, 60), {"", "a"});
        manager->BuildAll();
        // The camera over (200, 50, -200) looking along +z sees the piece.
        CMatrix view = CMatrix::Identity();
        land->m_viewFrustum.SetFrustum(CVector(200, 50, -200), view, 1.5f, 1.5f, 1, 2000);
        // Drops whatever the build recorded, so that the counts in the tests start from zero with
        // the first DrawRoads.
        device.Log().Clear();
    }
    // The cast matches the signed m_visibleFrame, which holds -1 for a piece that has not been
    // seen yet.
    int32_t Frame() const { return int32_t(g_Kernel->GetTimer()->m_frameCount); }
    // Moves the timer's counter directly, without running a kernel frame, so nothing else changes
    // between two draws.
    void NextFrame() { ++g_Kernel->GetTimer()->m_frameCount; }
    // The pointers lead into the device's log, so use them before the next Log().Clear() or
    // further drawing.
    std::vector<const RecordedCall*> Calls(const std::string& name) const
    {
        std::vector<const RecordedCall*> out;
        for (const RecordedCall& call : device.Log().Calls())
            if (call.name == name)
                out.push_back(&call);
        return out;
    }
    size_t Count(const std::string& name) const { return Calls(name).size(); }
    // Gives the log as text in call order, arguments included, so that a test can search for a
    // call such as "SetCullMode(2, 0)" and compare positions.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : device.Log().Calls())
            out.push_back(call.ToString());
        return out;
    }
    std::vector<std::string> StatLines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < host.statistics.GetLineCount(); ++i)
            out.push_back(host.statistics.GetLine(i).c_str());
        return out;
    }
    // The setup has to be registered under the file name before LoadShader, since it decides which
    // parameter numbers the loaded effect has. An empty list gives a shader without parameters.
    ShaderEffect* Shader(const char* file, std::vector<int> parameters)
    {
        RecordingEffectSetup setup;
        setup.parameters = parameters;
        device.SetEffectSetup(file, setup);
        return device.LoadShader(file, 0);
    }
    // Acts on the model shared by the roadset, so it takes effect at the next draw without a
    // rebuild.
    void GiveMaterialShader(ShaderEffect* shader) { model->m_skins[0][0].shader = shader; }

    // In row 0 the packed value equals the column; column 2 of row 1 would be 65538.
    const int32_t cells[3] = {0, 1, 2};  // (row << 16) | column
    AnimatedModel* model = nullptr;
    RoadNode* node = nullptr;
};

TEST_F(RoadDraw, VisibilityMarksThePiecesInViewOfTheVisibleCells)
{
    ASSERT_NE(node->m_geom, nullptr);
    EXPECT_EQ(node->m_visibleFrame, -1);
    manager->UpdateVisibility();
    EXPECT_EQ(node->m_visibleFrame, Frame());
    // Out of the view volume: looking the other way.
    NextFrame();
    // Negating both the x and the z axis is a half turn about y. Negating z alone would mirror the
    // view instead of turning it.
    CMatrix back = CMatrix::Identity();
    back.m[2][2] = -1;
    back.m[0][0] = -1;
    land->m_viewFrustum.SetFrustum(CVector(200, 50, -200), back, 1.5f, 1.5f, 1, 2000);
    manager->UpdateVisibility();
    // A piece out of view is not reset to -1: its mark stays at the last frame in which it was
    // seen, here the one before.
    EXPECT_EQ(node->m_visibleFrame, Frame() - 1);
}

TEST_F(RoadDraw, APieceInThreeCellsIsDrawnOncePerCallAndOnlyInAFrameItWasSeen)
{
    GiveMaterialShader(Shader("data/shaders/road.fx", {}));
    // Written by hand so that the test depends on DrawRoads alone and not on the view volume.
    node->m_visibleFrame = Frame();
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, false));
    EXPECT_EQ(Count("DrawIndexedRange"), 1u);
    // The flag has to be clear again once the call returns, because the second call in the same
    // frame must draw the piece once more.
    EXPECT_FALSE(node->m_drawn);
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, false));
    EXPECT_EQ(Count("DrawIndexedRange"), 2u);
    NextFrame();
    // The mark is now one frame old, so the count stays at 2. The answer is still true: it does
    // not tell whether a piece was drawn.
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, false));
    EXPECT_EQ(Count("DrawIndexedRange"), 2u);
}

// Rejects whatever sphere it is asked about and keeps a record of the question, so a test can see
// both that nothing is drawn and what the filter was given.
class KeepNone : public SphereFilter
{
public:
    bool Keep(const CVector& centre, float radius) const override
    {
        seen.push_back({centre.x, centre.z, radius});
        return false;
    }
    // Mutable because Keep is const. An entry is {x, z, radius}, so index 2 is the radius and not
    // z.
    mutable std::vector<std::vector<float>> seen;
};

TEST_F(RoadDraw, TheFilterDecidesByThePiecesSphere)
{
    node->m_visibleFrame = Frame();
    KeepNone filter;
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 2, &filter, false));
    // Both kinds of draw call are added up, because a piece drawn without a shader goes through
    // DrawIndexedDynamic.
    EXPECT_EQ(Count("DrawIndexedRange") + Count("DrawIndexedDynamic"), 0u);
    ASSERT_FALSE(filter.seen.empty());
    EXPECT_EQ(filter.seen[0][0], node->m_sphereCentre.x);
    EXPECT_EQ(filter.seen[0][2], node->m_sphereRadius);
}

TEST_F(RoadDraw, TheMainPassSetsItsStatesAndAddsOneTriangleLine)
{
    ShaderEffect* shader = Shader("data/shaders/road.fx", {});
    GiveMaterialShader(shader);
    node->m_visibleFrame = Frame();
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, false));
    std::vector<std::string> calls = Names();
    // Yields the index of the first call with exactly this text, or calls.size() when there is
    // none, which is why presence is tested as "less than size".
    auto at = [&](const std::string& text) {
        return std::find(calls.begin(), calls.end(), text) - calls.begin();
    };
    const char* states[] = {"SetFogMode(1, 0)", "SetCullMode(2, 0)", "SetFillMode(2, 0)", "SetBlendMode(2, 0)",
                            "SetAlphaTestRef(10)", "PushDepthMode(1)"};
    // Starts below index 0 so that the first state may be the very first call in the log.
    long previous = -1;
    for (const char* state : states)
    {
        long where = at(state);
        ASSERT_LT(where, long(calls.size())) << state;
        EXPECT_GT(where, previous) << state;
        previous = where;
    }
    // Using at(0) makes a missing draw call throw instead of reading past an empty vector.
    const RecordedCall* draw = Calls("DrawIndexedRange").at(0);
    EXPECT_EQ(draw->Int(0), 3);
    EXPECT_EQ(draw->Int(1), RecordingRenderDevice::IdOf(shader));
    EXPECT_EQ(draw->Int(2), 0);
    EXPECT_EQ(draw->Int(3), 6);                         // the mesh's draw vertices
    EXPECT_EQ(draw->Int(4), node->m_indexBuffer.first);  // the buffer's start index
    EXPECT_EQ(draw->Int(5), 4);                         // triangles
    EXPECT_GT(at("PopDepthMode()"), at(draw->ToString()));
    EXPECT_EQ(Count("SetMeshIndexBuffer"), 1u);
    // The last argument is the base vertex: the mesh's indices count from 0, so the device needs
    // the place where this node's vertices begin in the shared buffer.
    EXPECT_EQ(Calls("SetMeshIndexBuffer")[0]->Int(Calls("SetMeshIndexBuffer")[0]->args.size() - 1),
              node->m_vertexBuffer.first);
    std::vector<std::string> lines = StatLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("# road tris = 4")), 1);
    // No pushed state, such as the depth mode, may be left on the device after the pass.
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(RoadDraw, PlainDrawingSwitchesFogBlendAndAlphaOff)
{
    GiveMaterialShader(Shader("data/shaders/road.fx", {}));
    node->m_visibleFrame = Frame();
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, true));
    std::vector<std::string> calls = Names();
    auto at = [&](const std::string& text) { return std::find(calls.begin(), calls.end(), text) - calls.begin(); };
    EXPECT_GT(at("SetFogMode(0, 0)"), at("PushDepthMode(1)"));
    EXPECT_LT(at("SetBlendMode(0, 0)"), long(calls.size()));
    // The whole text of the draw call is put together, with the shader's id and the start index
    // read at run time, so that its position can be compared with that of the alpha call.
    EXPECT_LT(at("SetAlphaTestRef(0)"), at("DrawIndexedRange(3, " +
                                            std::to_string(Calls("DrawIndexedRange")[0]->Int(1)) + ", 0, 6, " +
                                            std::to_string(node->m_indexBuffer.first) + ", 4)"));
}

TEST_F(RoadDraw, TheSpecialPassesUseTheSceneGraphsRoadShadersAndAddNoLine)
{
    // The order is that of the pass numbers: pass 1 takes shaders[0], the shadow shader, and pass
    // 5 takes shaders[4], the sprite shader. The material gets no shader here, so the one drawn
    // with must come from the scene graph.
    ShaderEffect* shaders[5] = {Shader("data/shaders/roadShadows.fx", {}), Shader("data/shaders/roadProjector.fx", {}),
                                Shader("data/shaders/roadDetailedShadows.fx", {}), Shader("data/shaders/roadLight.fx", {}),
                                Shader("data/shaders/roadSprite.fx", {})};
    scene->m_roadShadowShader = shaders[0];
    scene->m_roadProjectorShader = shaders[1];
    scene->m_roadDetailShadowShader = shaders[2];
    scene->m_roadLightShader = shaders[3];
    scene->m_roadSpriteShader = shaders[4];
    node->m_visibleFrame = Frame();
    for (int pass = 1; pass <= 5; ++pass)
    {
        // Without this the count of draws would grow with the passes and the check for exactly one
        // would fail at pass 2.
        device.Log().Clear();
        EXPECT_TRUE(manager->DrawRoads(cells, 3, pass, nullptr, false));
        ASSERT_EQ(Count("DrawIndexedRange"), 1u) << pass;
        EXPECT_EQ(Calls("DrawIndexedRange")[0]->Int(1), RecordingRenderDevice::IdOf(shaders[pass - 1])) << pass;
        EXPECT_EQ(Count("PushDepthMode"), 0u) << pass;
        EXPECT_EQ(Count("SetMaterial"), 0u) << pass;
    }
    for (const std::string& line : StatLines())
        EXPECT_EQ(line.find("# road tris"), std::string::npos) << line;
    // The scene graph's pointers are taken back before the fixture is torn down, so that none of
    // them outlives this test's use of the shaders.
    scene->m_roadShadowShader = scene->m_roadProjectorShader = scene->m_roadDetailShadowShader = nullptr;
    scene->m_roadLightShader = scene->m_roadSpriteShader = nullptr;
}

TEST_F(RoadDraw, ParametersAreSetOnlyWhenTheShaderHasThem)
{
    struct Case
    {
        // Parameter numbers the shader is set up with. Having 12, the lightmap texture, also
        // brings vector 26, as the first and third cases show; 5 brings nothing.
        std::vector<int> has;
        std::vector<int> vectors;  // parameters set with SetParameterVector, in order
        bool lightmap;
    } cases[] = {
        {{16, 17, 20, 12}, {16, 17, 20, 26}, true},
        {{17}, {17}, false},
        {{12}, {26}, true},
        {{5}, {}, false},
    };
    land->SetLightmapTexture("data/lightmap.tga");
    const int lightmap = land->GetLightmapTexture();
    int file = 0;
    for (const Case& c : cases)
    {
        // A new name for each case, road0.fx to road3.fx, keeps the parameter setups of the cases
        // apart.
        std::string name = "data/shaders/road" + std::to_string(file++) + ".fx";
        GiveMaterialShader(Shader(name.c_str(), c.has));
        node->m_visibleFrame = Frame();
        device.Log().Clear();
        ASSERT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, false));
        std::vector<int> vectors;
        for (const RecordedCall* call : Calls("ShaderEffect::SetParameterVector"))
        {
            // Argument 1 is the parameter number and arguments 2 to 4 are the vector's first three
            // components.
            int parameter = int(call->Int(1));
            vectors.push_back(parameter);
            std::vector<double> v = {call->Float(2), call->Float(3), call->Float(4)};
            auto near = [&](double x, double y, double z) {
                EXPECT_NEAR(v[0], x, 1e-6);
                EXPECT_NEAR(v[1], y, 1e-6);
                EXPECT_NEAR(v[2], z, 1e-6);
            };
            // Colour bytes are scaled to 0..1: 0x20, 0x40 and 0x60 are 32, 64 and 96 out of 255.
            if (parameter == 16)  // ambient 0x204060
                near(32 / 255.0, 64 / 255.0, 96 / 255.0);
            if (parameter == 17)  // diffuse 0xFF8040
                near(1.0, 128 / 255.0, 64 / 255.0);
            // Three cells of 128 units make 384, so x is scaled to 0..1 across the land; the z
            // scale is negative.
            if (parameter == 26)  // land size 3
                near(1 / 384.0, -1 / 384.0, 0);
            if (parameter == 20)
            {
                float s = 0, e = 0;
                // Both view distances are halved before use. With s 100 and e 500 the vector would
                // be (250, 1/200, 50): end, one over the range, start.
                land->GetViewDistances(s, e);
                // The weather's factor is 0.5.
                EXPECT_FLOAT_EQ(float(v[0]), 0.5f * e);
                EXPECT_FLOAT_EQ(float(v[1]), 1.0f / (0.5f * e - 0.5f * s));
                EXPECT_FLOAT_EQ(float(v[2]), 0.5f * s);
            }
        }
        // Comparing the whole list catches a missing, an extra and a misplaced parameter alike.
        EXPECT_EQ(vectors, c.vectors);
        std::vector<const RecordedCall*> textures = Calls("ShaderEffect::SetParameterTexture");
        bool bound = std::any_of(textures.begin(), textures.end(),
                                 [&](const RecordedCall* t) { return t->Int(1) == 12 && t->Int(2) == lightmap; });
        EXPECT_EQ(bound, c.lightmap);
    }
}

TEST_F(RoadDraw, AMaterialWithoutAShaderIsAssertedAndDrawnWithoutOne)
{
    node->m_visibleFrame = Frame();
    // Collects the assertion so that the test can look for its text after the draw.
    AssertRecorder asserts;
    EXPECT_TRUE(manager->DrawRoads(cells, 3, 0, nullptr, false));
    EXPECT_TRUE(asserts.Saw("drawing road w/o shader"));
    EXPECT_EQ(Count("DrawIndexedRange"), 0u);
    ASSERT_EQ(Count("DrawIndexedDynamic"), 1u);
    // The arguments are those of DrawIndexedRange without the shader's id, so the ones after the
    // first stand one place earlier.
    const RecordedCall* draw = Calls("DrawIndexedDynamic")[0];
    EXPECT_EQ(draw->Int(0), 3);
    EXPECT_EQ(draw->Int(1), 0);
    EXPECT_EQ(draw->Int(2), 6);
    EXPECT_EQ(draw->Int(3), node->m_indexBuffer.first);
    EXPECT_EQ(draw->Int(4), 4);
    std::vector<std::string> lines = StatLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("# road tris = 4")), 1);
}

TEST_F(RoadDraw, NothingIsDrawnWithoutRoadsetsOrBeforeTheFirstBuild)
{
    RoadManager empty;
    empty.SetLandscape(land);
    empty.Init();
    EXPECT_FALSE(empty.DrawRoads(cells, 3, 0, nullptr, false));
    // Not even a state change may reach the device when the answer is false.
    EXPECT_EQ(device.Log().Calls().size(), 0u);
    // The local manager lets go of the land, and the next line gives the land the fixture's
    // manager again, before the local one is destroyed at the end of the scope.
    empty.SetLandscape(nullptr);
    land->SetRoadManager(manager.get());
}

}  // namespace
}  // namespace test
