// Road pieces: placement on the curve and the ground, mirroring, seams
// with junctions, normals, the bounding sphere and the collision mesh.
#include "RoadTestSupport.h"

#include "core/GeomObject.h"
#include "landscape/CollisionCell.h"

#include <cmath>
#include <cstring>

namespace test {
namespace {

// The floats of vertex k in the node's locked vertex buffer.
std::vector<float> BufferVertex(RecordingRenderDevice& device, RoadNode* node, int k)
{
    const float* data = static_cast<const float*>(device.LockMeshVertexBuffer(node->m_vertexBuffer));
    std::vector<float> out(data + 6 * k, data + 6 * k + 6);
    device.UnlockMeshVertexBuffer(node->m_vertexBuffer);
    return out;
}

std::vector<uint16_t> BufferIndices(RecordingRenderDevice& device, RoadNode* node)
{
    const uint16_t* data = device.LockMeshIndexBuffer(node->m_indexBuffer);
    std::vector<uint16_t> out(data, data + node->m_indexBuffer.count);
    device.UnlockMeshIndexBuffer(node->m_indexBuffer);
    return out;
}

class RoadPiece : public RoadTest
{
protected:
    // Straight and end models: x -2, 0, 2 at z -5 (vertices 0..2) and
    // z 5 (3..5).
    RoadPiece()
    {
        AddRoadset("asphalt", {{0, MakeStripModel({-2, 0, 2})}, {3, MakeStripModel({-2, 0, 2})}});
    }
};

TEST_F(RoadPiece, AStraightPieceRunsFromItsNodeToTheNextOnFlatGround)
{
    RoadNode* a = AddNode("a", CVector(0, 0, 0), {"b"});
    AddNode("b", CVector(0, 0, 10), {"", "a"});
    manager->BuildAll();
    ASSERT_NE(a->m_geom, nullptr);
    ASSERT_NE(a->m_positions, nullptr);
    const float xs[3] = {-2, 0, 2};
    for (int k = 0; k < 6; ++k)
    {
        CVector p = Placed(a, k);
        EXPECT_NEAR(p.x, 1.05f * xs[k % 3], 1e-3) << k;
        EXPECT_NEAR(p.y, 0, 1e-5) << k;
        EXPECT_NEAR(p.z, k < 3 ? 0 : 10, 1e-3) << k;
        // The vertex buffer holds the same position and an upward normal.
        std::vector<float> v = BufferVertex(device, a, k);
        EXPECT_EQ(memcmp(v.data(), a->m_positions + 3 * k, 12), 0) << k;
        EXPECT_NEAR(v[3], 0, 1e-6);
        EXPECT_NEAR(v[4], 1, 1e-6);
        EXPECT_NEAR(v[5], 0, 1e-6);
    }
    // Box and top; the sphere over the edge vertices (all six here):
    // centre (0, 0, 5), radius half of |(4.2, 0, 10)|.
    EXPECT_NEAR(a->m_boxMin.x, -2.1f, 1e-3);
    EXPECT_NEAR(a->m_boxMax.x, 2.1f, 1e-3);
    EXPECT_NEAR(a->m_boxMin.z, 0, 1e-3);
    EXPECT_NEAR(a->m_boxMax.z, 10, 1e-3);
    EXPECT_NEAR(a->m_top, 0, 1e-5);
    EXPECT_NEAR(a->m_sphereCentre.x, 0, 1e-3);
    EXPECT_NEAR(a->m_sphereCentre.y, 0, 1e-5);
    EXPECT_NEAR(a->m_sphereCentre.z, 5, 1e-3);
    EXPECT_NEAR(a->m_sphereRadius, 0.5f * std::sqrt(4.2f * 4.2f + 100.0f), 1e-3);
    // The triangles as the model has them, in both buffers.
    const uint16_t* model = manager->GetNodeModel(a)->m_meshes[0].m_triangles;
    std::vector<uint16_t> drawn = BufferIndices(device, a);
    ASSERT_EQ(drawn.size(), 12u);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(drawn[size_t(i)], model[i]) << i;
        EXPECT_EQ(a->m_geom->m_indices[i], model[i]) << i;
    }
    EXPECT_EQ(a->m_geom->m_roadNode, a);
    EXPECT_EQ(a->m_geom->m_vertices, a->m_positions);
    ASSERT_NE(a->m_geom->GetGeom(), nullptr);
    EXPECT_EQ(dGeomGetSpace(a->m_geom->GetGeom()), space);
    EXPECT_EQ(dGeomTriMeshGetTriangleCount(a->m_geom->GetGeom()), 4);
    EXPECT_TRUE(manager->Validate());
}

TEST_F(RoadPiece, AReversedPieceIsMirroredWithItsWindingTurned)
{
    RoadNode* a = AddNode("a", CVector(0, 0, 0), {"b"});
    AddNode("b", CVector(0, 0, 10), {"", "a"});
    manager->BuildGraph();
    a->m_reversed = true;
    manager->BuildNodeGeometry(a);
    ASSERT_NE(a->m_geom, nullptr);
    // Model z -5 now lies at the far end, z 5 at the node.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(Placed(a, k).z, k < 3 ? 10 : 0, 1e-3) << k;
    const uint16_t* model = manager->GetNodeModel(a)->m_meshes[0].m_triangles;
    std::vector<uint16_t> drawn = BufferIndices(device, a);
    ASSERT_EQ(drawn.size(), 12u);
    for (int t = 0; t < 4; ++t)
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ(drawn[size_t(3 * t + j)], model[3 * t + 2 - j]) << t << " " << j;
            EXPECT_EQ(a->m_geom->m_indices[3 * t + j], model[3 * t + 2 - j]) << t << " " << j;
        }
    dVector3 v0, v1, v2;
    dGeomTriMeshGetTriangle(a->m_geom->GetGeom(), 0, &v0, &v1, &v2);
    CVector first = Placed(a, model[2]);
    EXPECT_NEAR(v0[0], first.x, 1e-5);
    EXPECT_NEAR(v0[2], first.z, 1e-5);
}

TEST_F(RoadTest, AStraightPieceBetweenJunctionsTakesTheJunctionEdgesExactly)
{
    // Junction edges at x -4, -1, 4 and straight edges at -4, 1, 4: the
    // straight piece's seam vertices must be moved onto the junctions'.
    AddRoadset("asphalt", {{2, MakeStripModel({-4, -1, 4})},
                           {0, MakeStripModel({-4, 1, 4})},
                           {3, MakeStripModel({-4, 4})}});
    RoadNode* j1 = AddNode("j1", CVector(30, 0, 20), {"s", "x1", "x2", "x3"});
    RoadNode* s = AddNode("s", CVector(30, 0, 40), {"j2", "j1"});
    RoadNode* j2 = AddNode("j2", CVector(31, 0, 62), {"y1", "s", "y2", "y3"});
    AddNode("y1", CVector(32, 0, 90), {"beyond"});
    for (const char* name : {"x1", "x2", "x3", "y2", "y3"})
        AddNode(name, CVector(float(std::strlen(name)) * 100 + name[1] * 10, 0, name[0] == 'x' ? 10.0f : 70.0f));
    manager->BuildAll();
    ASSERT_EQ(j1->m_type, ROAD_JUNCTION4);
    ASSERT_EQ(j2->m_type, ROAD_JUNCTION4);
    ASSERT_EQ(s->m_type, ROAD_STRAIGHT);
    ASSERT_NE(j1->m_positions, nullptr);
    ASSERT_NE(j2->m_positions, nullptr);
    ASSERT_NE(s->m_positions, nullptr);
    // s's front (vertices 3..5) meets j2's back (0..2); s's back (0..2)
    // meets j1's front (3..5).
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(memcmp(s->m_positions + 3 * (3 + i), j2->m_positions + 3 * i, 12), 0) << i;
        EXPECT_EQ(memcmp(s->m_positions + 3 * i, j1->m_positions + 3 * (3 + i), 12), 0) << i;
    }
    // The middle seam vertex really moved: 1 became -1 (about -1.05).
    EXPECT_LT(s->m_positions[3 * 4] - 31.0f, 0.0f);
    EXPECT_TRUE(manager->Validate());
}

TEST_F(RoadTest, ACliffKeepsItsHeightsAndTurnsItsNormalsWithTheHeading)
{
    // One vertex row at z -5 and one at 5, y 1 and 2, normals along +z
    // and +x in the model.
    std::vector<RoadVertex> v = {{-1, 1, -5, 0, 0, 1}, {1, 2, -5, 1, 0, 0}, {-1, 1, 5, 0, 0, 1}, {1, 2, 5, 1, 0, 0}};
    AddRoadset("rock", {{3, MakeRoadModel(v, {0, 2, 1, 1, 2, 3})}});
    RoadNode* a = AddNode("a", CVector(20, 3, 20), {"b"}, "rock");
    AddNode("b", CVector(30, 3, 20), {"", "a"}, "rock");
    a->m_asCliff = true;
    manager->BuildAll();
    ASSERT_NE(a->m_positions, nullptr);
    // Heading +x: the angle from +z is +90 degrees, c = 0, s = 1:
    // (nx, ny, nz) -> (nz, ny, -nx).
    const float expected[4][3] = {{1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}};
    for (int k = 0; k < 4; ++k)
    {
        std::vector<float> out = BufferVertex(device, a, k);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(out[size_t(3 + j)], expected[k][j], 1e-5) << k << " " << j;
        // Curve height 3 plus the model's height.
        EXPECT_NEAR(Placed(a, k).y, 3 + v[size_t(k)].y, 1e-5) << k;
    }
    EXPECT_NEAR(a->m_top, 5, 1e-5);
}

TEST_F(RoadTest, ARoadLiesOnTheTerrainWithTheTerrainsNormals)
{
    // Ground rising along x: every sample 0.5 higher per column.
    for (int r = 0; r <= 16 * L; ++r)
        for (int c = 0; c <= 16 * L; ++c)
            land->SetGridHeight(c, r, 0.5f * float(c));
    std::vector<RoadVertex> v = {{-1, 0.25f, -5}, {1, 0.25f, -5}, {-1, 0.25f, 5}, {1, 0.25f, 5}};
    AddRoadset("asphalt", {{3, MakeRoadModel(v, {0, 2, 1, 1, 2, 3})}});
    RoadNode* a = AddNode("a", CVector(60, 40, 60), {"b"});
    AddNode("b", CVector(60, 0, 80), {"", "a"});
    manager->BuildAll();
    ASSERT_NE(a->m_positions, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        CVector p = Placed(a, k);
        EXPECT_NEAR(p.y, land->GetHeight(p.x, p.z) + 0.25f, 1e-4) << k;
        CVector ground = land->GetNormal(p.x, p.z);  // (x, z, up)
        ASSERT_GT(std::fabs(ground.x), 0.01f);
        std::vector<float> out = BufferVertex(device, a, k);
        EXPECT_FLOAT_EQ(out[3], ground.x) << k;
        EXPECT_FLOAT_EQ(out[4], ground.z) << k;
        EXPECT_FLOAT_EQ(out[5], ground.y) << k;
    }
}

TEST_F(RoadPiece, TheCollisionMeshSitsInEveryCoveredCellAndLeavesWithTheGrid)
{
    // From x 120 to 140 along +x: the piece spans cells (0, 0) and (1, 0).
    RoadNode* a = AddNode("a", CVector(120, 0, 64), {"b"});
    AddNode("b", CVector(140, 0, 64), {"", "a"});
    manager->BuildAll();
    ASSERT_NE(a->m_geom, nullptr);
    EXPECT_EQ(land->GetCollisionCell(0, 0)->m_geoms.count(a->m_geom), 1u);
    EXPECT_EQ(land->GetCollisionCell(1, 0)->m_geoms.count(a->m_geom), 1u);
    EXPECT_EQ(land->GetCollisionCell(0, 1)->m_geoms.count(a->m_geom), 0u);
    const int32_t rect[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a->m_geom->m_cellRect[i], rect[i]);
    // A rebuild takes the old mesh out of its cells first.
    GeomObjectRoad* old = a->m_geom;
    RoadVector<RoadNode*> nodes{a};
    manager->RebuildNodes(nodes, false);
    ASSERT_NE(a->m_geom, nullptr);
    for (int col = 0; col < 2; ++col)
    {
        int roads = 0;
        for (GeomObject* geom : land->GetCollisionCell(col, 0)->m_geoms)
            roads += geom->GetClass() == GeomObjectRoad::GetStaticClass() ? 1 : 0;
        EXPECT_EQ(roads, 1) << col;
        EXPECT_EQ(land->GetCollisionCell(col, 0)->m_geoms.count(a->m_geom), 1u);
    }
    (void)old;
    land->DestroyCollisionGrid();
    EXPECT_EQ(a->m_geom, nullptr);
    EXPECT_EQ(a->m_positions, nullptr);
    // The render buffers stay with the node until it goes.
    EXPECT_TRUE(a->m_vertexBuffer.IsValid());
}

TEST_F(RoadPiece, ANodeWithoutAForwardLinkHasNoPiece)
{
    RoadNode* a = AddNode("a", CVector(0, 0, 0), {"", "b"});
    AddNode("b", CVector(0, 0, -10), {"a"});
    manager->BuildAll();
    EXPECT_EQ(a->m_geom, nullptr);
    EXPECT_EQ(a->m_positions, nullptr);
    EXPECT_FALSE(a->m_vertexBuffer.IsValid());
}

}  // namespace
}  // namespace test

namespace test {
namespace {

TEST_F(RoadTest, NodesFarBeyondAnyLevelOrAtNoNumberGetNoPiece)
{
    AddRoadset("asphalt", {{3, MakeStripModel({-2, 2})}});
    RoadNode* far = AddNode("far", CVector(1e30f, 0, 0), {"near"});
    AddNode("near", CVector(10, 0, 10), {"", "far"});
    RoadNode* nan = AddNode("nan", CVector(std::nanf(""), 0, 40), {"near"});
    manager->BuildAll();
    EXPECT_EQ(far->m_geom, nullptr);
    EXPECT_EQ(nan->m_geom, nullptr);
    EXPECT_FALSE(far->m_vertexBuffer.IsValid());
    EXPECT_TRUE(log.Contains("road node far lies outside any level and gets no piece"));
    EXPECT_TRUE(log.Contains("road node nan lies outside any level and gets no piece"));
    EXPECT_TRUE(manager->Validate());
}

}  // namespace
}  // namespace test
