// GSModel in the static scene: placing into the shared buffers, drawing,
// textures, and the mesh operations (winding, copies, bounds, normals,
// scaling, normal lines).
#include "GsmBuilder.h"

#include "gsmodel/GSModel.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using test::GsmTriangle;
using test::GsmVertex;

// Two triangles, (0 1 2) in the plane y = 0 and (3 4 5) leaning against its
// edge: vertices 3 and 4 lie where 1 and 2 lie but are their own vertices.
const std::vector<GsmVertex> kSplit = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0},
};
// In the file's winding: memory holds (0 1 2) and (3 4 5).
const std::vector<GsmTriangle> kSplitTriangles = {{2, 1, 0}, {5, 4, 3}};

// The device is a fixture member while the models are locals of each test body, so every model is
// destroyed before the device it releases its textures to.
class GSModelMesh : public ::testing::Test
{
protected:
    // A stream file of version 3 (no conversion but the winding).
    bool Load(GSModel& model, const std::vector<GsmVertex>& vertices, const std::vector<GsmTriangle>& triangles,
              const char* texture = "t.tga")
    {
        // The file name is fixed, so a second Load in one test overwrites the first file. That is
        // harmless to tests with two models, which read both from the same data.
        std::string path = m_dir.file("m.gsm");
        // The header counts come from the vectors, so they agree with the data that follows.
        test::WriteFile(path, test::GsmStream(3, uint32_t(vertices.size()), uint32_t(triangles.size()), 0, texture,
                                              test::GsmVertices(vertices), test::GsmTriangles(triangles)));
        return model.Load(path.c_str());
    }
    std::vector<std::string> Calls() const { return m_device.Log().Texts(); }

    test::TempDir m_dir;
    RecordingRenderDevice m_device;
};

// A vertex is eight floats, with the normal at offsets 3 to 5 behind the position. For i = 3 this
// reads floats 27 to 29. The index is not checked, so i must be below the vertex count.
CVector Normal(const GSModel& m, int i)
{
    const float* v = m.GetVertices() + i * 8;
    return CVector(v[3], v[4], v[5]);
}

// The tolerance is absolute and applies to each component, which suits the small coordinates used
// here. The label tells apart several checks in one test.
void ExpectNear(const CVector& a, const CVector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6f) << what;
}

// The offset goes in the fourth row, the layout for row vectors multiplied from the left.
CMatrix Translation(float x, float y, float z)
{
    CMatrix m = CMatrix::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Loading reverses each triangle, so {5,4,3} and {2,1,0} become 3 4 5 0 1 2. Placing at base
// vertex 100 then adds 100 to each index, giving 103 104 105 100 101 102. The triangles are listed
// out of order so that numbering the indices afresh from the base could not pass.
TEST_F(GSModelMesh, CheckModellingMovesIndicesByTheBaseVertex)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, {{5, 4, 3}, {2, 1, 0}}));
    // Checks the loaded index before placing, so that a change in loading is not mistaken for a
    // fault in the placement below.
    ASSERT_EQ(model.GetIndices()[1], 4);
    EXPECT_TRUE(model.CheckModelling("m", 100, 30));
    EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 6),
              (std::vector<uint16_t>{103, 104, 105, 100, 101, 102}));
    // The render pointers are the model's own arrays, not copies, so the moved indices are also
    // the ones seen through GetRenderIndices.
    EXPECT_EQ(model.GetRenderIndices(), model.GetIndices());
    EXPECT_EQ(model.GetRenderVertices(), model.GetVertices());
    EXPECT_EQ(model.GetRenderVertexCount(), 6);
    EXPECT_EQ(model.GetRenderIndexCount(), 6);
    EXPECT_EQ(model.GetBaseVertex(), 100);
    EXPECT_EQ(model.GetFirstIndex(), 30);
}

TEST_F(GSModelMesh, APlacedModelPlacedAgainMovesFromItsOwnVertices)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, {{5, 4, 3}, {2, 1, 0}}));
    ASSERT_TRUE(model.CheckModelling("m", 100, 30));
    // The new base replaces the old one and does not add to it: loaded index 3 becomes 3 + 40 =
    // 43, not 103 + 40 = 143.
    ASSERT_TRUE(model.CheckModelling("m", 40, 6));
    EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 6),
              (std::vector<uint16_t>{43, 44, 45, 40, 41, 42}));
    // Base 0 brings back the indices as loaded, which shows that repeated placing loses nothing.
    ASSERT_TRUE(model.CheckModelling("m", 0, 0));
    EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 6),
              (std::vector<uint16_t>{3, 4, 5, 0, 1, 2}));
    EXPECT_EQ(model.GetBaseVertex(), 0);
}

// The limit is on the highest index, base + count - 1. At 65530 the last of six vertices gets
// 65535, the largest 16-bit value; at 65531 it would need 65536, which wraps to 0.
TEST_F(GSModelMesh, CheckModellingRefusesABaseThe16BitIndicesCannotReach)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    EXPECT_TRUE(model.CheckModelling("fits", 65530, 0));  // 65530 + 6 = 65536
    GSModel other(&m_device);
    ASSERT_TRUE(Load(other, kSplit, kSplitTriangles));
    EXPECT_FALSE(other.CheckModelling("wraps", 65531, 0));
    EXPECT_EQ(other.GetIndices()[0], 0);  // unchanged
    // A refused placement publishes no render pointers, and the index check above shows that the
    // refusal comes before any index is changed.
    EXPECT_EQ(other.GetRenderIndices(), nullptr);
    EXPECT_FALSE(other.CheckModelling("negative", -1, 0));
}

TEST_F(GSModelMesh, RenderDrawsTheSharedRangeWithTheFirstTexture)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    ASSERT_TRUE(model.CheckModelling("m", 40, 12));
    int texture = model.GetMaterials()[0].textureId;
    ASSERT_GE(texture, 1);
    // Drops the calls made while loading, since the comparison below expects the complete list of
    // calls from Render alone.
    m_device.Log().Clear();
    CMatrix world = Translation(1, 2, 3);
    model.Render(world);
    // The draw call carries base vertex 40, 6 vertices, first index 12 and 2 triangles. The order
    // matters too: texture and world matrix are set before the draw, and the matrix is reset after
    // it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetTexture(0, " + std::to_string(texture) + ", -1)",
                                                 "SetWorldMatrix([64 bytes])", "DrawIndexed(3, 40, 6, 12, 2)",
                                                 "ResetWorldMatrix(1)"}));
    // The log text gives only the size of the matrix, so its contents are compared here byte by
    // byte.
    EXPECT_EQ(0, memcmp(m_device.Log().Find("SetWorldMatrix")->Bytes(0).data(), &world, sizeof world));
    EXPECT_TRUE(m_device.OpenStacks().empty());
}

TEST_F(GSModelMesh, DrawUsesTheDynamicBuffers)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    ASSERT_TRUE(model.CheckModelling("m", 7, 3));
    m_device.Log().Clear();
    // Draw makes a single call and sets neither texture nor world matrix, so both are left to the
    // caller. The numbers are base vertex 7, 6 vertices, first index 3 and 2 triangles.
    model.Draw();
    EXPECT_EQ(Calls(), std::vector<std::string>{"DrawIndexedDynamic(3, 7, 6, 3, 2)"});
}

TEST_F(GSModelMesh, SetTextureReplacesTheMaterialsTexture)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    // The old id is kept because the material holds the new one after SetTexture, and the release
    // has to be checked against the old.
    int old = model.GetMaterials()[0].textureId;
    m_device.Log().Clear();
    EXPECT_TRUE(model.SetTexture(0, "data\\other.tga"));
    int now = model.GetMaterials()[0].textureId;
    // The old texture is released before the new one is loaded.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ReleaseTexture(" + std::to_string(old) + ")",
                                                 "LoadTexture(\"data\\other.tga\", 2) -> " + std::to_string(now)}));
    EXPECT_STREQ(model.GetMaterials()[0].textureName.c_str(), "data\\other.tga");
    EXPECT_EQ(m_device.GetTextureRefs(old), 0);

    m_device.Log().Clear();
    // The loaded model has one material, so 1 is just past the end and -1 just before the start.
    // Both are refused without any device call.
    EXPECT_FALSE(model.SetTexture(1, "x.tga"));
    EXPECT_FALSE(model.SetTexture(-1, "x.tga"));
    EXPECT_TRUE(Calls().empty());

    // When loading fails the material ends with id -1, so it does not go on referring to the
    // texture it had before.
    m_device.FailLoad("missing.tga");
    EXPECT_FALSE(model.SetTexture(0, "missing.tga"));
    EXPECT_EQ(model.GetMaterials()[0].textureId, -1);
}

TEST_F(GSModelMesh, UnloadGivesEverythingBack)
{
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    ASSERT_TRUE(model.CheckModelling("m", 0, 0));
    model.Unload();
    EXPECT_EQ(m_device.GetLiveTextureCount(), 0u);
    EXPECT_EQ(model.GetVertices(), nullptr);
    EXPECT_EQ(model.GetIndices(), nullptr);
    EXPECT_EQ(model.GetRenderVertices(), nullptr);
    EXPECT_EQ(model.GetVertexCount(), 0u);
    {
        // The inner scope ends the model's life without a call to Unload, so the count after it
        // tests the destructor. The first model has already given its texture back and cannot
        // affect that count.
        GSModel destroyed(&m_device);
        ASSERT_TRUE(Load(destroyed, kSplit, kSplitTriangles));
    }
    EXPECT_EQ(m_device.GetLiveTextureCount(), 0u);
}

TEST_F(GSModelMesh, FlipTwiceRestores)
{
    std::vector<GsmVertex> vertices = kSplit;
    // Gives each vertex a different normal, so that one negated twice, skipped or swapped with
    // another would show.
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].nx = float(i) + 0.5f, vertices[i].nz = -float(i);
    GSModel model;
    ASSERT_TRUE(Load(model, vertices, kSplitTriangles));
    // 48 floats are six vertices of eight, so texture coordinates and positions are compared as
    // well as normals.
    std::vector<float> before(model.GetVertices(), model.GetVertices() + 48);
    std::vector<uint16_t> indices(model.GetIndices(), model.GetIndices() + 6);
    model.FlipWinding();
    EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 6),
              (std::vector<uint16_t>{2, 1, 0, 5, 4, 3}));
    // Vertex 3 was given (3.5, 0, -3), and flipping negates the whole normal along with reversing
    // the triangle.
    ExpectNear(Normal(model, 3), CVector(-3.5f, 0, 3), "flipped normal");
    EXPECT_FLOAT_EQ(model.GetVertices()[3 * 8], 1);  // positions stay
    model.FlipWinding();
    // Exact comparison works here because negating a float twice involves no rounding.
    EXPECT_EQ(std::vector<float>(model.GetVertices(), model.GetVertices() + 48), before);
    EXPECT_EQ(std::vector<uint16_t>(model.GetIndices(), model.GetIndices() + 6), indices);
}

TEST_F(GSModelMesh, SmoothNormalsBySameIndexOrSamePosition)
{
    // This small term is added to the squared length before the root, so the expected normals are
    // very slightly shorter than 1. The triangle normals have squared lengths 1 and 3 before
    // scaling.
    const float eps = 1.1920929e-7f;
    CVector a = CVector(0, 1, 0) * (1 / std::sqrt(1 + eps));      // (P0-P1) x (P2-P1) of (0 1 2)
    CVector b = CVector(1, -1, 1) * (1 / std::sqrt(3 + eps));     // of (3 4 5)
    // The mean of the two unit normals is not normalised again, so a shared normal is shorter than
    // 1, here about 0.46.
    CVector shared = (a + b) * 0.5f;
    struct Case
    {
        // Mode 0 merges normals by vertex index. The two triangles share no index, so each keeps
        // its own face normal. Mode 1 merges by position, so vertices 1 and 3 get the same mean,
        // as do 2 and 4, while 0 and 5 have no partner.
        int mode;
        CVector want[6];
    } cases[] = {
        {0, {a, a, a, b, b, b}},
        {1, {a, shared, shared, shared, shared, b}},
    };
    for (const Case& c : cases)
    {
        // A fresh model for each case keeps the normals of one mode from reaching the next.
        GSModel model;
        ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
        model.ComputeNormals(c.mode);
        for (int i = 0; i < 6; ++i)
            ExpectNear(Normal(model, i), c.want[i], ("mode " + std::to_string(c.mode) + " vertex " +
                                                     std::to_string(i)).c_str());
    }
}

TEST_F(GSModelMesh, SmoothNormalsMatchPositionsCloserThanTheTolerance)
{
    // Vertex 3 sits 0.00005 from vertex 1 (matched), vertex 4 0.0002 from
    // vertex 2 (not matched).
    std::vector<GsmVertex> vertices = kSplit;
    vertices[3].x = 1.00005f;
    vertices[4].z = 1.0002f;
    GSModel model;
    ASSERT_TRUE(Load(model, vertices, kSplitTriangles));
    model.ComputeNormals(1);
    ExpectNear(Normal(model, 1), Normal(model, 3), "matched");
    // Unmatched, the two normals stay close to the separate face normals, about 1.78 apart. Had
    // the vertices been matched, the difference would be 0.
    EXPECT_GT((Normal(model, 2) - Normal(model, 4)).Length(), 0.1f);
}

TEST_F(GSModelMesh, AnotherModeAssertsAndLeavesTheNormals)
{
    std::vector<GsmVertex> vertices = kSplit;
    // The value is neither zero nor of unit length, so clearing, recomputing or normalising this
    // normal would each be noticed.
    vertices[0].ny = 0.25f;
    GSModel model;
    ASSERT_TRUE(Load(model, vertices, kSplitTriangles));
    // Must exist before the call, so that the failed assertion is recorded and its text can be
    // checked.
    test::AssertRecorder asserts;
    model.ComputeNormals(2);
    EXPECT_TRUE(asserts.Saw("mode == 0 || mode == 1"));
    ExpectNear(Normal(model, 0), CVector(0, 0.25f, 0), "unchanged");
    // The other normals are zero in the file, and dividing them by their length would leave values
    // that are not finite.
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(Normal(model, i).LengthSq()));
}

TEST_F(GSModelMesh, CopyToBuffersNeedsBothDestinations)
{
    GSModel model;
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    // Placing at 10 first shows that the copy takes the moved indices, 10 to 15, and not the
    // loaded 0 to 5.
    ASSERT_TRUE(model.CheckModelling("m", 10, 0));
    // The filler makes any write visible, so the comparisons after the refused calls prove that
    // not even the one valid destination was touched. A vertex takes 32 bytes.
    std::vector<unsigned char> vertices(6 * 32, 0xEE);
    std::vector<uint16_t> indices(6, 0xEEEE);
    EXPECT_EQ(model.CopyToBuffers(nullptr, indices.data()), -1);
    EXPECT_EQ(model.CopyToBuffers(vertices.data(), nullptr), -1);
    EXPECT_EQ(model.CopyToBuffers(nullptr, nullptr), -1);
    EXPECT_EQ(vertices, std::vector<unsigned char>(6 * 32, 0xEE));
    EXPECT_EQ(indices, std::vector<uint16_t>(6, 0xEEEE));
    EXPECT_EQ(model.CopyToBuffers(vertices.data(), indices.data()), 1);
    EXPECT_EQ(0, memcmp(vertices.data(), model.GetVertices(), vertices.size()));
    EXPECT_EQ(indices, (std::vector<uint16_t>{10, 11, 12, 13, 14, 15}));
}

TEST_F(GSModelMesh, AModelWithoutVerticesKeepsTheEmptyBox)
{
    GSModel model;
    // With no vertices the box stays inside out, its minimum above its maximum, which tells it
    // from a real box of size zero.
    model.ComputeBoundingBox();
    ExpectNear(model.GetBoxMin(), CVector(10000, 10000, 10000), "min");
    ExpectNear(model.GetBoxMax(), CVector(-10000, -10000, -10000), "max");
}

TEST_F(GSModelMesh, ScaleDoublesPositionsAndTheBox)
{
    GSModel model;
    ASSERT_TRUE(Load(model, kSplit, kSplitTriangles));
    ExpectNear(model.GetBoxMax(), CVector(1, 1, 1), "loaded box");
    model.Scale(2);
    // The box is right straight after Scale, with no separate call to ComputeBoundingBox.
    ExpectNear(model.GetBoxMin(), CVector(0, 0, 0), "min");
    ExpectNear(model.GetBoxMax(), CVector(2, 2, 2), "max");
    // Compares x, y and z of each vertex with twice the source value, reading the three source
    // fields as consecutive floats.
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(model.GetVertices()[i * 8 + k], 2 * (&kSplit[i].x)[k]);
}

// Keeps the lines in the order they were drawn, which lets the test match line i to vertex i.
class RecordingLines : public LineDrawHost
{
public:
    void DrawLine(const CVector& start, const CVector& end, uint32_t colour) override
    {
        lines.push_back({start, end, colour});
    }
    struct Line
    {
        CVector start, end;
        uint32_t colour;
    };
    std::vector<Line> lines;
};

TEST_F(GSModelMesh, DrawNormalsDrawsOneLinePerVertexInsideAStateSet)
{
    // The normals have lengths 5, 0 and 2. None is a unit vector, so the lines have the requested
    // length only if the normals are normalised first.
    std::vector<GsmVertex> vertices = {{1, 2, 3, 0, 3, 4, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {5, 5, 5, 2, 0, 0, 0, 0}};
    GSModel model(&m_device);
    ASSERT_TRUE(Load(model, vertices, {{0, 1, 2}}));
    RecordingLines host;
    // The host is shared by all models and lives on this test's stack, so it is taken out again
    // below before it goes out of scope.
    GSModel::SetLineHost(&host);
    m_device.Log().Clear();
    EXPECT_EQ(model.DrawNormals(Translation(0, 1, 0), 10), 3);
    GSModel::SetLineHost(nullptr);
    // The translation reaches the device as the world matrix and is not applied to the points,
    // which is why the first line still starts at (1, 2, 3).
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetDeviceStateA(0)", "SetWorldMatrix([64 bytes])",
                                                 "ResetWorldMatrix(1)", "RestoreDeviceStateA()"}));
    ASSERT_EQ(host.lines.size(), 3u);
    const float eps = 1.1920929e-7f;
    ExpectNear(host.lines[0].start, CVector(1, 2, 3), "start");
    // Normal (0, 3, 4) at length 10 adds (0, 6, 8), so the line ends close to (1, 8, 11). The
    // small term under the root also keeps the zero normal of the next vertex from dividing by
    // zero.
    ExpectNear(host.lines[0].end, CVector(1, 2 + 30 / std::sqrt(25 + eps), 3 + 40 / std::sqrt(25 + eps)), "end");
    ExpectNear(host.lines[1].end, CVector(0, 0, 0), "a zero normal stays at its vertex");
    ExpectNear(host.lines[2].end, CVector(5 + 20 / std::sqrt(4 + eps), 5, 5), "end");
    EXPECT_EQ(host.lines[0].colour, 0u);
}

}  // namespace
