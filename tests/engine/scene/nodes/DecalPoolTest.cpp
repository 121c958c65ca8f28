// The decal pool: clipping and texture coordinates, the skipped decals, the
// ring buffers, moving decals onto a new surface, and drawing.
#include "NodesTestSupport.h"

#include "core/GeomBox.h"
#include "scene/DecalPool.h"
#include "scene/SgDecalsNode.h"

#include <ode/ode.h>

#include <cmath>
#include <memory>

namespace {

// A triangle list in which no two triangles share a vertex. Target hands out pointers into the two
// vectors, so the mesh must outlive the target and must not grow while the target is in use.
struct Mesh
{
    std::vector<float> vertices;  // x, y, z
    std::vector<uint32_t> triangles;

    void Add(const CVector& a, const CVector& b, const CVector& c)
    {
        for (const CVector& v : {a, b, c})
        {
            // The index is taken before the vertex is appended: with one triangle stored there are
            // 9 floats, so the next corner gets 9 / 3 = 3.
            triangles.push_back(uint32_t(vertices.size() / 3));
            vertices.insert(vertices.end(), {v.x, v.y, v.z});
        }
    }
    DecalTarget Target(Geom* owner = nullptr, Geom* previous = nullptr) const
    {
        // 12 is the stride in bytes of three floats; the count is in triangles, not indices.
        return DecalTarget{owner, int32_t(triangles.size() / 3), triangles.data(),
                           reinterpret_cast<const uint8_t*>(vertices.data()), 12, previous};
    }
};

// A square of ±s in the x-z plane at height y, facing up (and down too).
Mesh Quad(float s, float y, bool bothSides = false)
{
    Mesh m;
    // The corners run so that (b − a) × (c − a) points along +y. Swapping the last two corners of
    // a triangle, as the other pair below does, turns it to face down.
    CVector a(-s, y, -s), b(-s, y, s), c(s, y, s), d(s, y, -s);
    m.Add(a, b, c);
    m.Add(a, c, d);
    if (bothSides)
    {
        m.Add(a, c, b);
        m.Add(a, d, c);
    }
    return m;
}

// n tiny upward triangles around (x, 0, 0), each its own three vertices.
Mesh Tiny(int n, float x)
{
    Mesh m;
    for (int i = 0; i < n; ++i)
    {
        // The step of 0.01 is twice the triangle's size, so neighbours do not touch. Even 40 of
        // them span only 0.4 and fit inside one decal's box, so none is clipped and each yields
        // exactly three vertices.
        float px = x + 0.01f * float(i);
        m.Add(CVector(px, 0, 0), CVector(px, 0, 0.005f), CVector(px + 0.005f, 0, 0.005f));
    }
    return m;
}

DecalDesc Decal(float x, float y = 0)
{
    // The decal faces up and measures 4 along x and 2 along z: Decal(0.5) covers x from −1.5 to
    // 2.5 and z from −1 to 1.
    return DecalDesc{CVector(x, y, 0), CVector(0, 1, 0), CVector(1, 0, 0), 4, 2, 1};
}

class DecalPoolTest : public test::NodesTest
{
protected:
    // 20 bytes per vertex are five floats, x, y, z, u and v, which is how the tests step through
    // LastVertices.
    DecalPoolTest() { nodesHost.device.SetFormatStride(1, 20); }

    // The content of the last unlock of the pool's index buffer.
    std::vector<uint16_t> LastIndices()
    {
        // Each matching call overwrites the result, so the last one in the log wins; with no
        // unlock logged the list stays empty.
        std::vector<uint16_t> out;
        for (const RecordedCall& c : nodesHost.device.Log().Calls())
            if (c.name == "UnlockMeshIndexBuffer")
                out = c.Array<uint16_t>(2);
        return out;
    }
    std::vector<float> LastVertices()
    {
        std::vector<float> out;
        for (const RecordedCall& c : nodesHost.device.Log().Calls())
            if (c.name == "UnlockMeshVertexBuffer")
                out = c.Array<float>(2);
        return out;
    }
};

TEST_F(DecalPoolTest, QuadIsClippedToTheBoxWithUVsAcrossIt)
{
    DecalPool pool;
    Mesh quad = Quad(10, 0);
    pool.AddDecal(Decal(0.5f), quad.Target());
    ASSERT_EQ(pool.GetRecords().size(), 1u);
    const DecalRecord& r = pool.GetRecords().front();
    EXPECT_EQ(r.firstVertex, 0);
    // The pool counts triangles for the last build and the record counts indices, hence the factor
    // 3.
    EXPECT_EQ(r.indexCount, 3 * pool.m_builtTriangleCount);
    std::vector<float> v = LastVertices();
    std::vector<uint16_t> idx = LastIndices();
    // The unlock holds the buffer's content, which may be longer than this one decal, so only a
    // lower bound is checked.
    ASSERT_GE(v.size(), size_t(5 * r.vertexCount));
    bool corner00 = false, corner11 = false;
    for (int i = 0; i < r.vertexCount; ++i)
    {
        float x = v[5 * i], y = v[5 * i + 1], z = v[5 * i + 2], u = v[5 * i + 3], w = v[5 * i + 4];
        EXPECT_GE(x, -1.5f - 1e-5f);
        EXPECT_LE(x, 2.5f + 1e-5f);
        EXPECT_LE(std::fabs(z), 1.0f + 1e-5f);
        EXPECT_EQ(y, 0.0f);
        // u runs along the axis over the width, v along normal × axis = -z.
        EXPECT_NEAR(u, (x - 0.5f) / 4 + 0.5f, 1e-5);
        EXPECT_NEAR(w, -z / 2 + 0.5f, 1e-5);
        // With these formulas (0, 0) falls at x −1.5, z 1 and (1, 1) at x 2.5, z −1. Finding both
        // proves that the clipping reaches opposite corners of the box and does not stop short of
        // them.
        corner00 |= std::fabs(u) < 1e-5 && std::fabs(w) < 1e-5;
        corner11 |= std::fabs(u - 1) < 1e-5 && std::fabs(w - 1) < 1e-5;
    }
    EXPECT_TRUE(corner00 && corner11);
    for (int i = 0; i < r.indexCount; ++i)
        EXPECT_LT(idx[i], r.vertexCount);
}

TEST_F(DecalPoolTest, DecalsTooCloseEdgeOnOrEmptyAreDropped)
{
    DecalPool pool;
    Mesh quad = Quad(10, 0);
    pool.AddDecal(Decal(1), quad.Target());
    pool.AddDecal(Decal(1.39f), quad.Target());  // 0.39 < 0.2 × 2
    EXPECT_EQ(pool.GetRecords().size(), 1u);
    // 0.41 from the decal at 1 is just over the limit of 0.4. The dropped decal at 1.39 must not
    // count as the last one, or the distance would be 0.02 and this one would be dropped too.
    pool.AddDecal(Decal(1.41f), quad.Target());
    EXPECT_EQ(pool.GetRecords().size(), 2u);
    // A wall seen edge-on by a decal facing up.
    Mesh wall;
    // The wall lies in the plane x = 5, so its normal is at a right angle to the decal's. At 3.59
    // from the last decal, closeness cannot be the cause of the drop.
    wall.Add(CVector(5, -1, -1), CVector(5, 1, -1), CVector(5, 1, 1));
    wall.Add(CVector(5, -1, -1), CVector(5, 1, 1), CVector(5, -1, 1));
    pool.AddDecal(Decal(5), wall.Target());
    EXPECT_EQ(pool.GetRecords().size(), 2u);
    // A surface wholly outside the box.
    Mesh far = Quad(1, 50);
    // The quad at height 50 leaves nothing after clipping, and a decal without triangles gets no
    // record.
    pool.AddDecal(Decal(9), far.Target());
    EXPECT_EQ(pool.GetRecords().size(), 2u);
}

TEST_F(DecalPoolTest, BuildingStopsBeforeAHundredVertices)
{
    DecalPool pool;
    Mesh many = Tiny(40, 0);
    pool.AddDecal(Decal(0.5f), many.Target());  // 0.5 from the start at zero
    ASSERT_EQ(pool.GetRecords().size(), 1u);
    // 40 triangles would need 120 vertices. 33 of them give 99, and a 34th would make 102, so the
    // build ends there and keeps what it has.
    EXPECT_EQ(pool.GetRecords().front().vertexCount, 99);
    EXPECT_EQ(pool.GetRecords().front().indexCount, 99);
}

TEST_F(DecalPoolTest, FullBuffersWrapDiscardTheOldestAndZeroStaleIndices)
{
    // Decals of 99 vertices and 99 indices: the vertex ring holds ten.
    DecalPool pool;
    std::vector<Mesh> meshes;
    // The meshes are 10 apart and a decal reaches 2 to each side, so every decal takes in its own
    // 33 triangles and nothing else.
    for (int i = 0; i < 11; ++i)
        meshes.push_back(Tiny(33, float(i) * 10));
    for (int i = 0; i < 10; ++i)
        pool.AddDecal(Decal(float(i) * 10 + 0.5f), meshes[size_t(i)].Target());
    ASSERT_EQ(pool.GetRecords().size(), 10u);
    EXPECT_EQ(pool.m_vertexWrite, 990);
    EXPECT_EQ(pool.m_drawIndexCount, 990);
    // Another 99 vertices do not fit behind 990, so writing starts again at 0. That overwrites the
    // first decal, whose record goes, and the second one, at index 99, becomes the oldest.
    pool.AddDecal(Decal(100.5f), meshes[10].Target());
    ASSERT_EQ(pool.GetRecords().size(), 10u);
    EXPECT_EQ(pool.GetRecords().back().firstIndex, 0);
    EXPECT_EQ(pool.GetRecords().back().firstVertex, 0);
    EXPECT_EQ(pool.GetRecords().front().firstIndex, 99);
    EXPECT_EQ(pool.m_drawIndexCount, 990);  // the high-water mark stays
    EXPECT_EQ(pool.m_drawVertexCount, 990);
    // A smaller decal discards one more and leaves the stale triangles
    // before the now oldest decal degenerate.
    Mesh small = Tiny(10, 120);
    // 10 triangles take 30 indices, written from 99 to 128. This cuts into the decal at 99 to 197,
    // which is discarded as a whole, so the oldest now starts at 198.
    pool.AddDecal(Decal(120.5f), small.Target());
    ASSERT_EQ(pool.GetRecords().size(), 10u);
    EXPECT_EQ(pool.GetRecords().front().firstIndex, 198);
    EXPECT_EQ(pool.m_indexWrite, 129);
    std::vector<uint16_t> idx = LastIndices();
    ASSERT_GE(idx.size(), 198u);
    // Drawing covers everything up to the high-water mark, so the 69 indices left over from the
    // discarded decal would still show its triangles. As zeros they make 23 triangles without
    // area.
    for (int i = 129; i < 198; ++i)
        ASSERT_EQ(idx[size_t(i)], 0) << i;
    EXPECT_EQ(idx[99], 99);  // the small decal's first index, rebased
    EXPECT_EQ(idx[198], 198);  // the oldest decal is untouched
}

TEST_F(DecalPoolTest, RetargetMovesHitsDropsMissesAndCompactsTheRest)
{
    ASSERT_NE(g_Kernel, nullptr);
    DecalPool pool;
    std::unique_ptr<GeomBox> boxes[3] = {std::unique_ptr<GeomBox>(CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr)),
                                         std::unique_ptr<GeomBox>(CreateGeomBox(nullptr, CVector(20, 2, 20), nullptr)),
                                         std::unique_ptr<GeomBox>(CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr))};
    Geom& oldOwner = *boxes[0];
    Geom& newOwner = *boxes[1];
    Geom& other = *boxes[2];
    dGeomSetPosition(newOwner.m_geom, 0, 5, 0);  // top face at y = 6
    Mesh ground = Quad(100, 0);
    Mesh high = Quad(100, 6.5f);
    // Three records in this order: one of another owner that must stay, one that will miss and one
    // that will hit. The miss lies in the middle, so dropping it leaves a gap to close.
    pool.AddDecal(DecalDesc{CVector(5, 0, 0), CVector(0, 1, 0), CVector(1, 0, 0), 4, 2, 1}, ground.Target(&other));
    pool.AddDecal(DecalDesc{CVector(80, 0, 0), CVector(0, 1, 0), CVector(1, 0, 0), 4, 2, 1}, ground.Target(&oldOwner));
    pool.AddDecal(DecalDesc{CVector(0, 6.5f, 3), CVector(0, 1, 0), CVector(1, 0, 0), 4, 2, 1},
                  high.Target(&oldOwner));
    ASSERT_EQ(pool.GetRecords().size(), 3u);
    // The decal at x 80 misses the box; the one above it lands on its top.
    Mesh top = Quad(10, 6, true);
    // The target's previous owner picks the records to move, so the decal of the third box is left
    // alone. The hit goes from height 6.5 down to 6 and keeps its z of 3.
    pool.RetargetDecals(top.Target(&newOwner, &oldOwner));
    ASSERT_EQ(pool.GetRecords().size(), 2u);
    const DecalRecord& kept = pool.GetRecords().front();
    const DecalRecord& moved = pool.GetRecords().back();
    EXPECT_EQ(kept.owner, &other);
    EXPECT_EQ(kept.firstVertex, 0);
    EXPECT_EQ(moved.owner, &newOwner);
    EXPECT_NEAR(moved.decal.position.y, 6.0f, 1e-4);
    EXPECT_NEAR(moved.decal.position.z, 3.0f, 1e-4);
    // Vertices and indices of the moved decal follow directly on those of the kept one: the space
    // of the dropped decal is closed up.
    EXPECT_EQ(moved.firstVertex, kept.vertexCount);
    EXPECT_EQ(moved.firstIndex, kept.indexCount);
    EXPECT_EQ(pool.m_drawVertexCount, kept.vertexCount + moved.vertexCount);
    EXPECT_EQ(pool.m_indexWrite, kept.indexCount + moved.indexCount);
    std::vector<uint16_t> idx = LastIndices();
    // Indices count from the start of the shared buffer, so after the move they have to be rebased
    // onto the new first vertex.
    for (int i = 0; i < moved.indexCount; ++i)
        EXPECT_GE(idx[size_t(moved.firstIndex + i)], moved.firstVertex);
    EXPECT_TRUE(nodesHost.device.Log().Errors().empty());
}

TEST_F(DecalPoolTest, DrawSetsTheTextureBuffersAndWidenedMatrixThenDrawsAll)
{
    DecalPool pool;
    Mesh quad = Quad(10, 0);
    pool.AddDecal(Decal(1), quad.Target());
    // Adding the decal also fills the buffers, and those calls would otherwise stand before the
    // drawing calls.
    nodesHost.device.Log().Clear();
    pool.Draw(-1);
    std::vector<std::string> names;
    for (const RecordedCall& c : nodesHost.device.Log().Calls())
        names.push_back(c.name);
    // The order matters: the world matrix is set right before the draw and reset right after it,
    // so the widening does not reach what is drawn next.
    EXPECT_EQ(names, (std::vector<std::string>{"SetTexture", "SetMeshVertexBuffer", "SetMeshIndexBuffer",
                                               "SetWorldMatrix", "DrawIndexed", "ResetWorldMatrix"}));
    const RecordedCall* draw = nodesHost.device.Log().Find("DrawIndexed");
    EXPECT_EQ(draw->Int(0), 3);
    EXPECT_EQ(draw->Int(2), pool.m_drawVertexCount);
    // One call draws the whole used range, counted in triangles, and not one call per decal.
    EXPECT_EQ(draw->Int(4), pool.m_drawIndexCount / 3);
    CMatrix m = nodesHost.device.Log().Find("SetWorldMatrix")->Matrix(0);
    // The matrix enlarges by 1.2 percent, while the last element stays 1 so that the scale is not
    // divided out again.
    EXPECT_FLOAT_EQ(m.m[1][1], 1.012f);
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(nodesHost.device.Log().Find("ResetWorldMatrix")->Int(0), 1);
}

TEST_F(DecalPoolTest, DecalsNodeAnswersItsPoolAndACopyGetsAnEmptyOne)
{
    SgDecalsNode* node = Add<SgDecalsNode>("d");
    DecalPool* pool = nullptr;
    // The property hands out the address of the node's own pool, so a decal added through the
    // pointer lands in the node.
    EXPECT_TRUE(node->GetPropertyRaw(10496, &pool));
    EXPECT_EQ(pool, &node->m_decals);
    Mesh quad = Quad(10, 0);
    pool->AddDecal(Decal(1), quad.Target());
    SgDecalsNode* copy = static_cast<SgDecalsNode*>(node->Clone());
    EXPECT_TRUE(copy->m_decals.GetRecords().empty());
    // The clone was not added to the scene here, so the test deletes it.
    delete copy;
    node->UpdateBoundingBox();
    // Without an item the box has no extent; setting one through 4360 makes it reach 20.
    EXPECT_EQ(node->m_box.v[3], 0.0f);
    int32_t item = 0;
    node->SetPropertyRaw(4360, &item);
    node->UpdateBoundingBox();
    EXPECT_EQ(node->m_box.v[3], 20.0f);
}

}  // namespace
