// Stencil shadow volumes: silhouettes, extrusion, the caster bound, the
// two stencil methods and the debug setting, on the recording device.
#include "ShadowVolumesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Queues small meshes as casters, renders their volumes and checks the vertices, the logged device
// calls and the statistics lines that come out. AddCaster fills a queue, Render builds and draws
// from it, and DrawShadowQuad closes the frame and leaves the queue empty, so a test that renders
// again calls it in between. The two meshes are wound to face along the fixture's light.
class Shadows : public test::ShadowVolumesTest
{
protected:
    Shadows()
    {
        // The edges (1, 0, 0) and (0, 0, 1) cross to (0, -1, 0), the way the light goes, so this
        // winding is lit.
        test::FillPositionMesh(triangle, {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 0, 1)}, {0, 1, 2});
        // Both triangles wind the same way, so the diagonal runs from 2 to 0 in the first and from
        // 0 to 2 in the second.
        test::FillPositionMesh(quad, {CVector(0, 0, 0), CVector(1, 0, 0), CVector(1, 0, 1), CVector(0, 0, 1)},
                               {0, 1, 2, 0, 2, 3});
    }
    RecordingRenderDevice& device() { return host.device; }

    ModelMesh triangle, quad;
};

TEST_F(Shadows, DefaultsAtConstruction)
{
    // A separate object, since the fixture has already enabled its own and set its light.
    ShadowVolumes fresh;
    EXPECT_FALSE(fresh.IsEnabled());
    EXPECT_EQ(fresh.GetShadowColour(), 0x77000000u);
    EXPECT_EQ(fresh.GetQuadId(), -1);
}

TEST_F(Shadows, SingleLitTriangleGivesItsThreeEdgesExtruded)
{
    volumes->AddCaster(CMatrix::Identity(), &triangle);
    device().Log().Clear();
    volumes->Render();
    // Three open edges of two triangles each: 3 * 6 vertices.
    EXPECT_EQ(volumes->GetVerticesUsed(), 18);
    const RecordedCall* unlock = device().Log().Find("UnlockBuffer");
    ASSERT_NE(unlock, nullptr);
    // Three floats a vertex, so the 18 compared here are the six vertices of the first edge.
    std::vector<float> v = unlock->Array<float>(1);
    ASSERT_GE(v.size(), 18u);
    // Edge (0, 1): A, B + 25 L, B, then A, A + 25 L, B + 25 L.
    const float expected[18] = {0, 0, 0, 1, -25, 0, 1, 0, 0, 0, 0, 0, 0, -25, 0, 1, -25, 0};
    for (int i = 0; i < 18; ++i)
        EXPECT_NEAR(v[size_t(i)], expected[i], 1e-4) << i;
    EXPECT_EQ(device().Log().Find("DrawPrimitive")->Int(2), 6);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"# of sv = 1", "tris in svs = 6"}));
    EXPECT_TRUE(volumes->IsBuilt());
    volumes->DrawShadowQuad();
    EXPECT_FALSE(volumes->IsBuilt());
    // Whatever state the two calls saved must be restored by now.
    EXPECT_TRUE(device().OpenStacks().empty());
}

TEST_F(Shadows, SharedLitEdgesCancelAndEdgeOnTrianglesAreUnlit)
{
    volumes->AddCaster(CMatrix::Identity(), &quad);
    volumes->Render();
    EXPECT_EQ(volumes->GetVerticesUsed(), 24);  // four outer edges; the diagonal cancels
    volumes->DrawShadowQuad();

    volumes->SetLightDirection(CVector(1, 0, 0));  // in the triangle's plane
    volumes->AddCaster(CMatrix::Identity(), &triangle);
    volumes->Render();
    // The normal (0, -1, 0) dotted with this light is exactly 0, which does not count as lit.
    EXPECT_EQ(volumes->GetVerticesUsed(), 0);
}

TEST_F(Shadows, CasterLightIsTakenIntoTheCastersFrame)
{
    CMatrix turned = CMatrix::Identity();
    // Row 0 is the caster's x axis in the world, here pointing up, so a light going down runs
    // along its -x.
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;
    volumes->SetLightDirection(CVector(0, -2, 0));
    volumes->AddCaster(turned, &triangle);
    // Rows dotted with L: (0·0 + 1·-2, -1·0 + 0, 0) = (-2, 0, 0), normalised.
    EXPECT_NEAR(volumes->GetCasterLight(0).x, -1.0f, 1e-5);
    EXPECT_NEAR(volumes->GetCasterLight(0).y, 0.0f, 1e-6);
}

TEST_F(Shadows, HundredAndFirstCasterIsIgnoredUntilTheQuad)
{
    for (int i = 0; i < 101; ++i)
        volumes->AddCaster(CMatrix::Identity(), &triangle);
    EXPECT_EQ(volumes->GetCasterCount(), 100);
    volumes->Render();
    volumes->DrawShadowQuad();
    EXPECT_EQ(volumes->GetCasterCount(), 0);
    // A full hundred fit again, so nothing of the first queue still takes up room.
    for (int i = 0; i < 100; ++i)
        volumes->AddCaster(CMatrix::Identity(), &triangle);
    EXPECT_EQ(volumes->GetCasterCount(), 100);
}

TEST_F(Shadows, DebugSettingDrawsNothingAndStillEmptiesTheQueue)
{
    // The volume is still counted, only its triangles stay at 0. The fixture's destructor puts the
    // setting back to 0 for later tests.
    g_Kernel->GetClient()->g_stencilShadowsDebug.SetInt(1, true);
    volumes->AddCaster(CMatrix::Identity(), &triangle);
    device().Log().Clear();
    volumes->Render();
    volumes->DrawShadowQuad();
    EXPECT_EQ(device().Log().Count("DrawPrimitive"), 0u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"# of sv = 1", "tris in svs = 0"}));
    EXPECT_EQ(volumes->GetCasterCount(), 0);
}

TEST_F(Shadows, WithoutTwoSidedStencilEveryVolumeIsDrawnTwice)
{
    struct Case
    {
        bool capability;
        bool setting;
        size_t draws;
        const char* line;
    };
    // A single draw needs both the capability and the setting; with either one off the volume
    // takes two passes and its 6 triangles count as 12.
    for (const Case& c : {Case{true, true, 1, "tris in svs = 6"}, Case{false, true, 2, "tris in svs = 12"},
                          Case{true, false, 2, "tris in svs = 12"}})
    {
        device().SetCapability(9, c.capability);
        g_Kernel->GetClient()->g_twoSidedStencil.SetBool(c.setting, true);
        volumes->AddCaster(CMatrix::Identity(), &triangle);
        device().Log().Clear();
        volumes->Render();
        EXPECT_EQ(device().Log().Count("DrawPrimitive"), c.draws);
        EXPECT_EQ(device().Log().Count("SetTwoSidedStencil"), c.draws == 1 ? 2u : 0u);
        EXPECT_EQ(Lines()[1], c.line);
        // Empties the queue, so the next case again has just one caster.
        volumes->DrawShadowQuad();
    }
}

TEST_F(Shadows, QuadDarkensWithTheShadowAlpha)
{
    // 20 bytes a vertex, four floats and a colour, so the four corners fill 80 bytes.
    device().SetFormatStride(3, 20);
    volumes->SetShadowColour(0x12345678);
    volumes->CreateShadowQuad();
    int first = volumes->GetQuadId();
    ASSERT_GE(first, 0);
    const std::vector<uint8_t>* bytes = device().GetVertexBytes(first);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->size(), 80u);
    // Five words a vertex: words[4] is the first corner's colour and words[6] the second corner's
    // y.
    uint32_t words[20];
    std::memcpy(words, bytes->data(), 80);
    float x0, y0, rhw;
    std::memcpy(&x0, &words[0], 4);
    std::memcpy(&y0, &words[1], 4);
    std::memcpy(&rhw, &words[3], 4);
    // Only the top byte of 0x12345678, the alpha, is kept; the colour itself is black.
    EXPECT_EQ(words[4], 0x12000000u);
    EXPECT_FLOAT_EQ(rhw, 0.1f);
    float y1;
    std::memcpy(&y1, &words[6], 4);
    EXPECT_LT(y1, y0);  // (x, y + h) first, then (x, y)
    volumes->CreateShadowQuad();
    EXPECT_EQ(device().GetVertexBytes(first), nullptr);  // the old quad is gone

    volumes->AddCaster(CMatrix::Identity(), &triangle);
    volumes->Render();
    // Cleared after Render, so the exact list below holds the quad's calls alone.
    device().Log().Clear();
    volumes->DrawShadowQuad();
    // The three saved states are restored after the draw, with the stencil switched off among
    // them. The buffer's id is read now because the second CreateShadowQuad replaced the first
    // quad.
    std::vector<std::string> expected = {"SetDeviceStateB(0)", "SetDeviceStateE(0)", "SetDeviceStateA(2)",
                                         "SetStencilEnable(1, 0)", "SetStencilValue(0, 0)", "SetStencilFunc(5, 0)",
                                         "SetTexture(0, -1, -1)", "SetVertexBuffer(" + std::to_string(volumes->GetQuadId()) + ")",
                                         "DrawPrimitive(4, 0, 2)", "RestoreDeviceStateB()", "SetStencilEnable(0, 0)",
                                         "RestoreDeviceStateE()", "RestoreDeviceStateA()"};
    EXPECT_EQ(device().Log().Texts(), expected);
}

}  // namespace
