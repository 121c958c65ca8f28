// Impostors: the batches of the main pass, the picture index and the
// per-impostor constants, and the build of the pictures.
#include "ModelPassSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using test::MeshSpec;
using test::PassNode;

const float kTwoPi = 6.28318530717959f;

// Runs whole passes of an initialised server over items whose impostor resources are made by hand,
// and reads the result from the device log, the queues and the statistics lines.
class Impostors : public test::ModelPassTest
{
protected:
    Impostors()
    {
        EXPECT_TRUE(server->Init());
        device().Log().Clear();
    }
    // Makes an item with one model and room for 60 quads: 60 × 4 = 240 vertices and 60 × 6 = 360
    // indices. The height goes into the model's box, from which the picture build takes its
    // camera.
    int ImpostorItem(const char* name, float height = 2.0f)
    {
        int id = NewItem({MeshSpec()}, 1, 1, name);
        AnimatedModelItem* item = server->GetItem(id);
        item->m_useImpostors = true;
        item->m_impostorTexture = device().CreateTexture((std::string("$imp.") + name).c_str(), 256, 256, 1);
        item->m_impostorVertices = device().CreateResource(21, 240, CStr("Impostors"), 0);
        item->m_impostorIndices = device().CreateIndexBuffer(360, 0);
        item->m_models[0]->m_boxMax.y = height;
        return id;
    }
    void Draw(const std::vector<SgNode*>& list)
    {
        // Log and statistics start empty, so a test sees this pass alone.
        device().Log().Clear();
        passHost.statistics.ResetLines();
        // RenderNodes takes a pointer to non-const entries, hence the cast on the const list.
        server->RenderNodes(const_cast<SgNode**>(list.data()), static_cast<int>(list.size()), NodePassParams());
    }
    // The texts of the calls of exactly that name.
    std::vector<std::string> Calls(const char* name) const
    {
        std::vector<std::string> out;
        for (const RecordedCall& c : device().Log().Calls())
            if (c.name == name)
                out.push_back(c.ToString());
        return out;
    }
    // Drops const so that the const method Calls can reach the device of the base fixture.
    RecordingRenderDevice& device() const { return const_cast<Impostors*>(this)->passHost.device; }
};

TEST_F(Impostors, SixtyOneOfOneItemTakeTwoDraws)
{
    int id = ImpostorItem("tank");
    std::vector<SgNode*> list;
    // At z = 600 the nodes are drawn as impostors, which the line "meshes = 0" below confirms.
    for (int i = 0; i < 61; ++i)
        list.push_back(NewNode(id, CVector(float(i), 0, 600)));
    Draw(list);
    // A batch holds 60 quads: 60 × 4 = 240 vertices and 60 × 2 = 120 triangles. The 61st impostor
    // is left for a second draw of 4 vertices and 2 triangles.
    EXPECT_EQ(Calls("DrawIndexed"), (std::vector<std::string>{"DrawIndexed(3, 0, 240, 0, 120)", "DrawIndexed(3, 0, 4, 0, 2)"}));
    ASSERT_EQ(device().Log().Count("SetShaderConstant"), 2u);
    // Both batches start at constant 20, overwriting each other; the last argument is the number
    // of impostors in the batch.
    EXPECT_EQ(device().Log().Find("SetShaderConstant", 0)->Int(0), 20);
    EXPECT_EQ(device().Log().Find("SetShaderConstant", 0)->Int(2), 60);
    EXPECT_EQ(device().Log().Find("SetShaderConstant", 1)->Int(2), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"meshes = 0", "impostors = 61", "impostors tris = 122",
                                                 "impostors dips = 2"}));
    AnimatedModelItem* item = server->GetItem(id);
    // The two batches share one item, so its texture is set once and not for each draw.
    EXPECT_EQ(device().Log().Count("SetTexture"), 1u);
    EXPECT_EQ(device().Log().Find("SetTexture")->ToString(),
              "SetTexture(0, " + std::to_string(item->m_impostorTexture) + ", -1)");
    EXPECT_EQ(device().Log().Find("SetVertexBuffer")->Int(0), item->m_impostorVertices);
    EXPECT_EQ(device().Log().Find("SetIndexBuffer")->ToString(),
              "SetIndexBuffer(" + std::to_string(item->m_impostorIndices) + ", 0)");
    EXPECT_EQ(device().Log().Find("SetAlphaTestRef", device().Log().Count("SetAlphaTestRef") - 1)->Int(0), 5);
}

TEST_F(Impostors, QueueStopsAtFiveThousandWithOneLine)
{
    int id = ImpostorItem("tank");
    std::vector<SgNode*> list;
    // Three nodes more than the queue takes, so a message for each dropped node would show as
    // three lines instead of one.
    for (int i = 0; i < 5003; ++i)
        list.push_back(NewNode(id, CVector(0, 0, 600)));
    // Nothing below reads device calls, so the many batches of this pass need not be recorded.
    device().SetRecording(false);
    test::KernelLog log;
    Draw(list);
    EXPECT_EQ(server->GetImpostorQueue().size(), 5000u);
    std::vector<std::string> lines = log.Since();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("more than 5000 impostors") != std::string::npos; }),
              1);
    EXPECT_EQ(Lines()[1], "impostors = 5000");
}

TEST_F(Impostors, InterleavedItemsDrawAsTwoGroups)
{
    int a = ImpostorItem("a");
    int b = ImpostorItem("b");
    // The items alternate, yet each may set its texture just once: a's three impostors give 12
    // vertices and 6 triangles, b's two give 8 and 4.
    std::vector<SgNode*> list = {NewNode(a, CVector(0, 0, 600)), NewNode(b, CVector(1, 0, 600)),
                                 NewNode(a, CVector(2, 0, 600)), NewNode(b, CVector(3, 0, 600)),
                                 NewNode(a, CVector(4, 0, 600))};
    Draw(list);
    EXPECT_EQ(Calls("SetTexture"),
              (std::vector<std::string>{"SetTexture(0, " + std::to_string(server->GetItem(a)->m_impostorTexture) + ", -1)",
                                        "SetTexture(0, " + std::to_string(server->GetItem(b)->m_impostorTexture) + ", -1)"}));
    EXPECT_EQ(Calls("DrawIndexed"), (std::vector<std::string>{"DrawIndexed(3, 0, 12, 0, 6)", "DrawIndexed(3, 0, 8, 0, 4)"}));
    // Within a group the queue order holds: x of the constants.
    std::vector<float> first = device().Log().Find("SetShaderConstant", 0)->Array<float>(1);
    ASSERT_EQ(first.size(), 12u);
    // Each impostor takes four floats, so the x values sit at 0, 4 and 8, and a's nodes come in
    // list order with x = 0, 2, 4.
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(first[4], 2.0f);
    EXPECT_EQ(first[8], 4.0f);
}

TEST(ImpostorView, IndexFromTheEyesBearing)
{
    CMatrix identity = CMatrix::Identity();
    // An eye straight towards -z has angle 0, sector 0, and sees picture 1. Moved slightly to -x,
    // the angle wraps to just under a full turn, sector 24, and (1 + 24) mod 25 = 0.
    EXPECT_EQ(AnimatedModelsServer::ImpostorViewIndex(CVector(0, 0, -10), CVector(0, 0, 0), identity), 1);
    EXPECT_EQ(AnimatedModelsServer::ImpostorViewIndex(CVector(-0.001f, 0, -10), CVector(0, 0, 0), identity), 0);
    // A quarter turn of the eye: a = π/2, floor(6.25) = 6.
    EXPECT_EQ(AnimatedModelsServer::ImpostorViewIndex(CVector(10, 0, 0), CVector(0, 0, 0), identity), 7);

    // Eyes all round a node turned by 1 rad, each halfway inside its
    // picture's 25th of a turn: picture (1 + k) mod 25 for sector k.
    const float heading = 1.0f;
    CMatrix turned = CMatrix::Identity();
    turned.m[0][0] = std::cos(heading), turned.m[0][2] = -std::sin(heading);
    turned.m[2][0] = std::sin(heading), turned.m[2][2] = std::cos(heading);
    // Aiming at the middle of each sector keeps float rounding from tipping an eye into the next
    // one. Sector 0 must give picture 1 and sector 24 picture 0.
    for (int k = 0; k < 25; ++k)
    {
        // a = bearing - (-heading) must be (k + 0.5) × 2π / 25.
        float bearing = (k + 0.5f) * kTwoPi / 25 - heading;
        // The eye circles the node at (5, 7) with radius 100, and bearing 0 lies towards -z, as in
        // the first check above.
        CVector eye(5 + 100 * std::sin(bearing), 0, 7 - 100 * std::cos(bearing));
        EXPECT_EQ(AnimatedModelsServer::ImpostorViewIndex(eye, CVector(5, 0, 7), turned), (1 + k) % 25) << k;
    }
}

TEST_F(Impostors, ConstantsCarryPositionHeightAndViewWithScale)
{
    int id = ImpostorItem("tank");
    server->GetItem(id)->m_impostorBase = 2.0f;
    // 6.5 is the middle of sector 6, and pictures are numbered one ahead of sectors.
    float theta = 6.5f * kTwoPi / 25;  // the node turned so the eye sees picture 7
    auto turned = [&](float x, float scale) {
        PassNode* node = NewNode(id, CVector(x, 3, 600), scale);
        // These writes replace the cells that hold the scale, so each has to carry it again.
        node->m_worldMatrix.m[0][0] = std::cos(theta) * scale;
        node->m_worldMatrix.m[0][2] = -std::sin(theta) * scale;
        node->m_worldMatrix.m[2][0] = std::sin(theta) * scale;
        node->m_worldMatrix.m[2][2] = std::cos(theta) * scale;
        return node;
    };
    Draw({turned(0, 1.0f), turned(0, 0.5f)});
    std::vector<float> c = device().Log().Find("SetShaderConstant")->Array<float>(1);
    ASSERT_EQ(c.size(), 8u);
    EXPECT_FLOAT_EQ(c[1], 5.0f);  // 2 × 1 + 3
    EXPECT_FLOAT_EQ(c[2], 600.0f);
    // The fourth float packs two values as scale × 10000 + picture: 1.0 with picture 7 gives
    // 10007, and 0.5 gives 5007.
    EXPECT_FLOAT_EQ(c[3], 10007.0f);
    EXPECT_FLOAT_EQ(c[5], 4.0f);  // 2 × 0.5 + 3
    EXPECT_FLOAT_EQ(c[7], 5007.0f);
}

TEST_F(Impostors, BuildTakesTwentyFivePicturesAndSetsTheFlag)
{
    int id = ImpostorItem("tank");
    // An invalid flag together with flags[1] brings on the build; the end of the test shows that a
    // valid one keeps it from running again.
    passWorld.impostorsValid = false;
    NodePassParams pass;
    pass.flags[1] = true;  // may build
    device().Log().Clear();
    // The list is empty, so the build does not depend on a node of the item being in the pass.
    server->RenderNodes(nullptr, 0, pass);
    EXPECT_TRUE(passWorld.impostorsValid);
    std::vector<std::string> viewports = Calls("SetViewport");
    ASSERT_EQ(viewports.size(), 25u);
    // The 256 texel atlas is a 5 × 5 grid with cells of 256 / 5 = 51 in whole numbers. Picture 7
    // is in column 2, row 1, at (102, 51); picture 24 is in column 4, row 4, at (204, 204).
    EXPECT_EQ(viewports[0], "SetViewport(0, 0, 51, 51, 0, 1)");
    EXPECT_EQ(viewports[7], "SetViewport(102, 51, 51, 51, 0, 1)");
    EXPECT_EQ(viewports[24], "SetViewport(204, 204, 51, 51, 0, 1)");
    const RecordedCall* copy = device().Log().Find("CopyTexture");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Int(0), server->GetItem(id)->m_impostorTexture);
    // Both temporary targets have to be released again, which the count of ReleaseTexture below
    // checks.
    EXPECT_EQ(device().Log().Count("CreateRenderTexture"), 2u);
    EXPECT_EQ(device().Log().Find("CreateRenderTexture", 0)->Text(0), "$TmpTexHack");
    EXPECT_EQ(device().Log().Find("CreateRenderTexture", 1)->Text(0), "$ImpostorTmpTex");
    EXPECT_EQ(device().Log().Count("ReleaseTexture"), 2u);
    // The model is 2 high and 2 wide and deep: the camera stands
    // 1 / tan(π/16) from its centre line.
    const RecordedCall* view = device().Log().Find("SetViewMatrix");
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->Matrix(0).m[3][2], 5.0273f, 1e-3);
    EXPECT_TRUE(device().OpenStacks().empty());
    // Built: the next pass does not build again.
    device().Log().Clear();
    server->RenderNodes(nullptr, 0, pass);
    EXPECT_EQ(device().Log().Count("SetViewport"), 0u);
}

TEST_F(Impostors, FailingTargetKeepsTheAtlasAndDrawsMeshes)
{
    int id = ImpostorItem("tank");
    passWorld.impostorsValid = false;
    device().SetRenderToTextureWorks(false);
    NodePassParams pass;
    pass.flags[1] = true;
    PassNode* far = NewNode(id, CVector(0, 0, 600));
    test::KernelLog log;
    device().Log().Clear();
    // The temporary vector lives until the end of this statement, so its data is valid for the
    // whole call.
    server->RenderNodes(std::vector<SgNode*>{far}.data(), 1, pass);
    // Without a target nothing may be cleared, drawn or copied, or the pictures already in the
    // atlas would be lost.
    EXPECT_EQ(device().Log().Count("CopyTexture"), 0u);
    EXPECT_EQ(device().Log().Count("Clear"), 0u);
    EXPECT_EQ(device().Log().Count("SetViewport"), 0u);
    EXPECT_TRUE(log.Contains("cannot draw the impostor of tank"));
    // The node would be an impostor at this distance; with the build failed it goes to the mesh
    // queue, so it does not vanish.
    EXPECT_TRUE(server->GetImpostorQueue().empty());
    EXPECT_EQ(server->GetMeshQueue().size(), 1u);

    // The next build that works brings the impostor back.
    device().SetRenderToTextureWorks(true);
    // Set again so that this pass builds, whatever the failed one left in the flag.
    passWorld.impostorsValid = false;
    std::vector<SgNode*> list = {far};
    server->RenderNodes(list.data(), 1, pass);
    EXPECT_EQ(server->GetImpostorQueue().size(), 1u);
}

TEST_F(Impostors, FlatModelGivesFiniteProjection)
{
    // A height of 0 is where dividing by the height would give infinity or NaN, so every cell of
    // both matrices is checked.
    ImpostorItem("plate", 0.0f);
    passWorld.impostorsValid = false;
    NodePassParams pass;
    pass.flags[1] = true;
    device().Log().Clear();
    server->RenderNodes(nullptr, 0, pass);
    const RecordedCall* projection = device().Log().Find("SetProjectionMatrix");
    ASSERT_NE(projection, nullptr);
    CMatrix p = projection->Matrix(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(p.m[i][j])) << i << j;
    // Half the view angle comes out as 1.5 radians, just short of a right angle, so the cell is
    // small but finite: 1 / tan(1.5) is about 0.0709.
    EXPECT_NEAR(p.m[0][0], 1.0 / std::tan(1.5), 1e-4);
    CMatrix v = device().Log().Find("SetViewMatrix")->Matrix(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(v.m[i][j])) << i << j;
}

}  // namespace
