// Stencil shadow volumes: a closed mesh's silhouette, the bounds of the
// edge list, the vertex buffer and the drawn-vertex limit, and the
// darkening quad's corners on a screen that is not the layout's size.
#include "ShadowVolumesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A mesh of positions only, made of shapes the bounds need.
struct Mesh
{
    void Set(const std::vector<CVector>& points, const std::vector<uint16_t>& indices)
    {
        test::FillPositionMesh(mesh, points, indices);
    }
    // n separate triangles, each facing down (lit by a light going down):
    // each leaves its three edges open.
    void Separate(int n)
    {
        std::vector<CVector> points;
        std::vector<uint16_t> indices;
        for (int i = 0; i < n; ++i)
        {
            const float x = static_cast<float>(i) * 2;
            points.push_back(CVector(x, 0, 0));
            points.push_back(CVector(x + 1, 0, 0));
            points.push_back(CVector(x, 0, 1));
            for (int k = 0; k < 3; ++k)
                indices.push_back(static_cast<uint16_t>(3 * i + k));
        }
        Set(points, indices);
    }
    // The unit cube, every triangle wound so its normal points out.
    void Cube()
    {
        std::vector<CVector> points;
        for (int i = 0; i < 8; ++i)
            points.push_back(CVector(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
        // Each face: its four corners around it and its outward axis.
        struct Face
        {
            uint16_t c[4];
            CVector out;
        };
        const Face faces[6] = {
            {{0, 2, 6, 4}, CVector(-1, 0, 0)}, {{1, 3, 7, 5}, CVector(1, 0, 0)},
            {{0, 1, 5, 4}, CVector(0, -1, 0)}, {{2, 3, 7, 6}, CVector(0, 1, 0)},
            {{0, 1, 3, 2}, CVector(0, 0, -1)}, {{4, 5, 7, 6}, CVector(0, 0, 1)},
        };
        std::vector<uint16_t> indices;
        for (const Face& f : faces)
        {
            const uint16_t tris[2][3] = {{f.c[0], f.c[1], f.c[2]}, {f.c[0], f.c[2], f.c[3]}};
            for (const auto& tri : tris)
            {
                const CVector n =
                    CrossProduct(points[tri[1]] - points[tri[0]], points[tri[2]] - points[tri[0]]);
                const bool outward = DotProduct(n, f.out) > 0;
                indices.push_back(tri[0]);
                indices.push_back(outward ? tri[1] : tri[2]);
                indices.push_back(outward ? tri[2] : tri[1]);
            }
        }
        Set(points, indices);
    }

    ModelMesh mesh;
};

typedef test::ShadowVolumesTest ShadowBounds;

TEST_F(ShadowBounds, AClosedCubeLitFromAboveLeavesItsFourSilhouetteEdges)
{
    Mesh cube;
    cube.Cube();
    volumes->AddCaster(CMatrix::Identity(), &cube.mesh);
    host.device.Log().Clear();
    volumes->Render();
    EXPECT_EQ(volumes->GetVerticesUsed(), 24);
    const RecordedCall* unlock = host.device.Log().Find("UnlockBuffer");
    ASSERT_NE(unlock, nullptr);
    const std::vector<float> v = unlock->Array<float>(1);
    ASSERT_GE(v.size(), 72u);  // three floats a vertex at the start of the lock
    // Only the bottom face (y = 0) faces along the light: its four edges,
    // each extruded 25 units down.
    for (size_t i = 0; i < 24; ++i)
    {
        const float y = v[i * 3 + 1];
        EXPECT_TRUE(y == 0.0f || y == -25.0f) << i;
    }
    volumes->DrawShadowQuad();
}

TEST_F(ShadowBounds, MoreOpenEdgesThanTheListHoldsDrawNothingOfThatCaster)
{
    Mesh big, small;
    big.Separate(1700);  // 5,100 open edges
    small.Separate(1);
    volumes->AddCaster(CMatrix::Identity(), &big.mesh);
    volumes->AddCaster(CMatrix::Identity(), &small.mesh);
    host.device.Log().Clear();
    volumes->Render();
    EXPECT_EQ(volumes->GetVerticesUsed(), 18);
    EXPECT_EQ(host.device.Log().Count("DrawPrimitive"), 1u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"# of sv = 2", "tris in svs = 6"}));
    volumes->DrawShadowQuad();
}

TEST_F(ShadowBounds, DrawingStopsAtTheCasterThatPasses85000Vertices)
{
    Mesh full, small;
    full.Separate(1666);  // 4,998 edges: 29,988 vertices
    small.Separate(1);
    for (int i = 0; i < 3; ++i)
        volumes->AddCaster(CMatrix::Identity(), &full.mesh);
    volumes->AddCaster(CMatrix::Identity(), &small.mesh);
    host.device.Log().Clear();
    volumes->Render();
    // 59,976 after two; the third would reach 89,964: it and the rest stay
    // undrawn.
    EXPECT_EQ(volumes->GetVerticesUsed(), 59976);
    EXPECT_EQ(host.device.Log().Count("DrawPrimitive"), 2u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"# of sv = 2", "tris in svs = 19992"}));
    volumes->DrawShadowQuad();
}

TEST_F(ShadowBounds, AVolumePastTheBufferIsLeftOutAndTheLaterOnesGoOn)
{
    Mesh part, full, small;
    part.Separate(1333);  // 23,994 vertices
    full.Separate(1666);  // 29,988: more than the 28,018 left after three parts
    small.Separate(1);
    for (int i = 0; i < 3; ++i)
        volumes->AddCaster(CMatrix::Identity(), &part.mesh);
    volumes->AddCaster(CMatrix::Identity(), &full.mesh);
    volumes->AddCaster(CMatrix::Identity(), &small.mesh);
    host.device.Log().Clear();
    volumes->Render();
    EXPECT_EQ(volumes->GetVerticesUsed(), 3 * 23994 + 18);
    EXPECT_EQ(host.device.Log().Count("DrawPrimitive"), 4u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"# of sv = 5", "tris in svs = 24000"}));
    volumes->DrawShadowQuad();
}

TEST_F(ShadowBounds, QuadCornersComeFromTheLayoutMapping)
{
    host.device.SetScreenSize(2048, 1536);
    host.device.SetFormatStride(3, 20);
    volumes->SetShadowColour(0x80FFFFFF);
    volumes->CreateShadowQuad();
    const std::vector<uint8_t>* bytes = host.device.GetVertexBytes(volumes->GetQuadId());
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->size(), 80u);
    struct Corner
    {
        float x, y;
    };
    // (x, y + h), (x, y), (x + w, y + h), (x + w, y) of the whole screen.
    const Corner corners[4] = {{0, 1536}, {0, 0}, {2048, 1536}, {2048, 0}};
    for (int i = 0; i < 4; ++i)
    {
        float f[4];
        uint32_t colour;
        std::memcpy(f, bytes->data() + i * 20, 16);
        std::memcpy(&colour, bytes->data() + i * 20 + 16, 4);
        EXPECT_FLOAT_EQ(f[0], corners[i].x) << i;
        EXPECT_FLOAT_EQ(f[1], corners[i].y) << i;
        EXPECT_EQ(f[2], 0.0f) << i;
        EXPECT_FLOAT_EQ(f[3], 0.1f) << i;
        EXPECT_EQ(colour, 0x80000000u) << i;
    }
    const RecordedCall* create = nullptr;
    bool found = false;
    for (size_t n = 0; (create = host.device.Log().Find("CreateResource", n)); ++n)
        if (create->Text(2) == "Shadow")
        {
            EXPECT_EQ(create->Int(0), 3);
            EXPECT_EQ(create->Int(1), 4);
            found = true;
        }
    EXPECT_TRUE(found);
}

}  // namespace
