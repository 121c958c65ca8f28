// The level's grass: the kind table, placing and removing plants, the grass
// file, and the drawing of the plants as recorded device calls.
#include "LandscapeRenderSupport.h"

#include "models/AnimatedModel.h"
#include "file/ChunkFile.h"
#include "landscape/Grass.h"
#include "support/FileFixtures.h"

#include <filesystem>

#include <cmath>
#include <cstring>

namespace test {
namespace {

// The model the test loader hands out: vertexCount vertices of stride
// bytes (vertex v at (v, 2v, 3v) with u, v = (0.25 v, 0.5 v) at bytes 24 ...
// 31), one triangle per three indices 0, 1, 2, ..., the box (0,0,0)-(3,4,0).
struct FakeModel
{
    // Tests change these values before AddType to shape the next model, and read loads, lastPath
    // and lastGam afterwards to see what was asked for.
    int vertexCount = 3;
    int indexCount = 3;
    uint32_t stride = 32;
    bool fail = false;
    int loads = 0;
    std::string lastPath;
    bool lastGam = false;
};
FakeModel g_fake;

// The call is counted and its arguments are kept even when it is told to fail, and a failing call
// returns before it has put anything into the model.
bool FakeLoader(const CStr& path, bool gam, AnimatedModel& model)
{
    ++g_fake.loads;
    g_fake.lastPath = path.c_str();
    g_fake.lastGam = gam;
    if (g_fake.fail)
        return false;
    model.m_meshes = new ModelMesh[1];
    model.m_meshCount = 1;
    ModelMesh& mesh = model.m_meshes[0];
    mesh.m_stride = g_fake.stride;
    mesh.m_drawVertexCount = g_fake.vertexCount;
    mesh.m_drawVertices = static_cast<uint8_t*>(KAlloc(size_t(g_fake.vertexCount) * g_fake.stride));
    memset(mesh.m_drawVertices, 0, size_t(g_fake.vertexCount) * g_fake.stride);
    for (int v = 0; v < g_fake.vertexCount; ++v)
    {
        float values[3] = {float(v), 2.0f * v, 3.0f * v};
        uint8_t* p = mesh.m_drawVertices + size_t(v) * g_fake.stride;
        memcpy(p, values, 12);
        // The texture coordinates end at byte 32, so with a stride of 24 they would run into the
        // next vertex and, for the last one, past the buffer.
        if (g_fake.stride >= 32)
        {
            float uv[2] = {0.25f * v, 0.5f * v};
            memcpy(p + 24, uv, 8);
        }
    }
    mesh.m_drawIndexCount = g_fake.indexCount;
    mesh.m_triangleCount = uint32_t(g_fake.indexCount / 3);
    mesh.m_drawIndices = static_cast<uint16_t*>(KAlloc(size_t(g_fake.indexCount) * 2));
    // The remainder keeps the indices within the vertices when a test asks for more indices than
    // vertices.
    for (int k = 0; k < g_fake.indexCount; ++k)
        mesh.m_drawIndices[k] = uint16_t(k % g_fake.vertexCount);
    // The diagonal of this box is 5 (sides 3, 4 and 0), the radius that the kind is expected to
    // have.
    model.m_boxMin = CVector(0, 0, 0);
    model.m_boxMax = CVector(3, 4, 0);
    return true;
}

// Swaps the model loader for the fake one and sets the fake back to its defaults, since both
// outlive a single test. The destructor releases the grass before it returns the loader, and
// restores the draw distance that some tests change.
class GrassTest : public RenderTest
{
protected:
    GrassTest()
    {
        previousLoader = Grass::SetModelLoader(FakeLoader);
        g_fake = FakeModel();
        Level(2);
    }
    ~GrassTest() override
    {
        land->GetGrass().Release();
        Grass::SetModelLoader(previousLoader);
        vars.g_grassDrawDist.SetFromString("150.0", true);
    }
    Grass& grass() { return land->GetGrass(); }
    // The frame's statistics lines of the grass, in order.
    std::vector<std::string> GrassLines() const
    {
        std::vector<std::string> out;
        // The space belongs to the prefix: only lines that begin with the whole word are taken.
        for (const std::string& line : StatLines())
            if (line.compare(0, 6, "grass ") == 0)
                out.push_back(line);
        return out;
    }
    // Programs and plant table, one kind "a.gam".
    void Ready()
    {
        // The programs come first, because InitShaders also makes the plant table.
        ASSERT_TRUE(grass().InitShaders());
        ASSERT_TRUE(grass().AddType("a.gam"));
    }
    // The camera (and view) matrix: looking along +z from eye.
    void Camera(const CVector& eye)
    {
        // There is no rotation, so the matrix holds just the eye's negated position in its last
        // row: an eye at (1000, 0, 1000) moves a plant at z = 1150 to 150 in front of it.
        CMatrix m = CMatrix::Identity();
        m.m[3][0] = -eye.x;
        m.m[3][1] = -eye.y;
        m.m[3][2] = -eye.z;
        device.SetCameraMatrix(m);
        device.SetViewMatrix(m);
    }

    Grass::ModelLoader previousLoader = nullptr;
    TempDir dir;
};

// Writes the same 32 bits as an unsigned value, so -1 can be put into a file as a tile index.
std::string I32(int32_t v)
{
    return U32(uint32_t(v));
}

// A grass file written with the container writer.
void WriteGrass(const std::string& path, uint32_t version, int32_t kinds, int32_t tiles, const std::string& names,
                const std::string& records)
{
    // Chunk 1 holds the numbers of kinds and tiles, chunk 2 the names, each ended by a zero byte,
    // and chunk 3 the tile records. The counts are given apart from the contents, so a test can
    // make them disagree.
    WriteChunkFile(path, "Grass", version, {{1, I32(kinds) + I32(tiles)}, {2, names}, {3, records}});
}

// A plant of file version 2 takes six floats, 24 bytes, with the scale ahead of the sine and
// cosine; version 1 has five and no scale.
std::string Plant2(float x, float y, float z, float scale, float s, float c)
{
    return F32(x) + F32(y) + F32(z) + F32(scale) + F32(s) + F32(c);
}

}  // namespace

// Runs first in the process: the table as the program starts.
TEST(GrassKinds, EveryKindStartsWithoutResourcesAndName)
{
    // Here -1 means no resource. Later tests fill this shared table, so the check holds for
    // certain only before them.
    for (int i = 0; i < kGrassTypeCapacity; ++i)
    {
        EXPECT_EQ(g_grassTypes[i].vertexBuffer, -1);
        EXPECT_EQ(g_grassTypes[i].indexBuffer, -1);
        EXPECT_EQ(g_grassTypes[i].texture, -1);
        EXPECT_STREQ(g_grassTypes[i].name.c_str(), "");
    }
}

// InitShaders makes the tile table as well as loading the programs, so HasTiles turns true without
// a single plant.
TEST_F(GrassTest, ProgramsMakeTheEmptyTable)
{
    EXPECT_FALSE(grass().HasTiles());
    ASSERT_TRUE(grass().InitShaders());
    EXPECT_TRUE(grass().HasTiles());
    auto loads = Calls("LoadShaderProgram");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]->Text(0), "data/shaders/grassTest_vs11.vs");
    EXPECT_EQ(loads[0]->Text(1), "GrassVS");
    EXPECT_EQ(loads[0]->Int(2), 0);
    EXPECT_EQ(loads[1]->Text(0), "data/shaders/grassTest_ps11.ps");
    EXPECT_EQ(loads[1]->Text(1), "GrassPS");
    EXPECT_EQ(loads[1]->Int(2), 3);
}

// With one of the two programs missing the table is not made, and adding a plant then answers -1
// instead of reaching into it.
TEST_F(GrassTest, MissingPixelProgramLeavesNoTable)
{
    device.FailLoad("data/shaders/grassTest_ps11.ps");
    EXPECT_FALSE(grass().InitShaders());
    EXPECT_FALSE(grass().HasTiles());
    EXPECT_EQ(grass().AddInstance(0, CVector(10, 0, 10), 0, 1, false), -1);
}

// A kind's buffers repeat the model once for each plant that one draw can take, here three times.
// The device's register count must be set before Ready, because AddType builds the buffers from
// it.
TEST_F(GrassTest, KindBuffersHoldOneCopyPerBatchSlot)
{
    device.SetVertexConstantCount(26);  // (26 - 20) / 2 = 3 copies
    Ready();
    // The name ends in .gam, but the loader is asked for the .sam file and told that it is not a
    // gam; the kind keeps the name it was given.
    EXPECT_EQ(g_fake.lastPath, "a.sam");
    EXPECT_FALSE(g_fake.lastGam);
    const GrassType& kind = g_grassTypes[0];
    EXPECT_EQ(kind.vertexCount, 3);
    EXPECT_EQ(kind.indexCount, 3);
    EXPECT_EQ(kind.triangleCount, 1);
    EXPECT_STREQ(kind.name.c_str(), "a.gam");
    EXPECT_FLOAT_EQ(kind.radius, 5.0f);
    const std::vector<uint8_t>* bytes = device.GetVertexBytes(kind.vertexBuffer);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GE(bytes->size(), size_t(9 * 24));
    for (int copy = 0; copy < 3; ++copy)
        for (int v = 0; v < 3; ++v)
        {
            float f[6];
            memcpy(f, bytes->data() + size_t(copy * 3 + v) * 24, sizeof f);
            // A vertex is 24 bytes: the position, then twice the copy's number, then the texture
            // coordinates. Each plant takes two constant registers, so that fourth float is the
            // offset of the copy's own pair: 0, 2 and 4.
            const float want[6] = {float(v), 2.0f * v, 3.0f * v, 2.0f * copy, 0.25f * v, 0.5f * v};
            for (int i = 0; i < 6; ++i)
                EXPECT_FLOAT_EQ(f[i], want[i]) << "copy " << copy << " vertex " << v << " float " << i;
        }
    const std::vector<uint16_t>* indices = device.GetIndices(kind.indexBuffer);
    ASSERT_NE(indices, nullptr);
    // The indices of each further copy are raised by the model's vertex count, 3.
    const std::vector<uint16_t> want = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<uint16_t>(indices->begin(), indices->begin() + 9), want);
}

// The registers would allow (1024 - 20) / 2 = 502 copies, but 502 x 300 vertices are more than a
// 16-bit index can reach. The count is cut to 218, whose last index is 217 x 300 + 299 = 65,399.
TEST_F(GrassTest, CopiesStayWithinSixteenBitIndices)
{
    device.SetVertexConstantCount(1024);   // 502 copies wanted
    g_fake.vertexCount = 300;
    g_fake.indexCount = 300;
    Ready();
    const std::vector<uint16_t>* indices = device.GetIndices(g_grassTypes[0].indexBuffer);
    ASSERT_NE(indices, nullptr);
    // 65,536 / 300 = 218 copies.
    EXPECT_EQ(indices->size(), size_t(218 * 300));
    EXPECT_EQ(indices->back(), 217 * 300 + 299);
}

TEST_F(GrassTest, RefusedModels)
{
    ASSERT_TRUE(grass().InitShaders());
    // A vertex of 24 bytes has no room for the texture coordinates at bytes 24 ... 31.
    g_fake.stride = 24;
    EXPECT_FALSE(grass().AddType("narrow.gam"));
    g_fake.stride = 32;
    // The count must stay the same below: a name without an extension is turned down before the
    // loader is called.
    int loads = g_fake.loads;
    EXPECT_FALSE(grass().AddType("noextension"));
    EXPECT_EQ(g_fake.loads, loads);
    g_fake.fail = true;
    EXPECT_FALSE(grass().AddType("missing.gam"));
    // No refused model may take up a place in the table.
    EXPECT_EQ(grass().GetTypeCount(), 0);
}

TEST_F(GrassTest, KindsAreFoundWhateverTheirCaseAndStopAtTwenty)
{
    Ready();
    // A name already known counts as added, with no second load and no new entry.
    EXPECT_TRUE(grass().AddType("A.GAM"));
    EXPECT_EQ(g_fake.loads, 1);
    EXPECT_EQ(grass().GetTypeCount(), 1);
    EXPECT_EQ(grass().FindType("A.Gam"), 0);
    EXPECT_EQ(grass().FindType("b.gam"), -1);
    // With a.gam as kind 0, these nineteen fill the table to twenty. The next one is refused for
    // want of room, since the fake loader would still succeed.
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(grass().AddType(CStr("k") + CStr(i) + ".gam"));
    EXPECT_FALSE(grass().AddType("k20.gam"));
    EXPECT_EQ(grass().GetTypeCount(), 20);
}

// An id is tile x 65536 + group x 256 + slot, the group being the place of the kind within the
// tile. Tiles are 32 units wide and 256 to a row, so (40, 70) gives column 1, row 2 and tile 2 x
// 256 + 1 = 513.
TEST_F(GrassTest, AddAndRemoveKeepTheSlotsAndFreeTheTile)
{
    Ready();
    // (40, 70): column 1, row 2, tile 513.
    int32_t first = grass().AddInstance(0, CVector(40, 5, 70), 0, 1, false);
    int32_t second = grass().AddInstance(0, CVector(41, 5, 71), 0, 2, false);
    EXPECT_EQ(first, 513 * 65536);
    EXPECT_EQ(second, 513 * 65536 + 1);
    const GrassTile* tile = grass().GetTile(513);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->groupCount, 1);
    EXPECT_EQ(tile->groups[0]->count, 2);

    grass().RemoveInstance(first);
    EXPECT_EQ(grass().GetInstance(first), nullptr);
    // The freed slot is filled again first.
    EXPECT_EQ(grass().AddInstance(0, CVector(42, 5, 72), 0, 1, false), first);
    grass().RemoveInstance(first);
    grass().RemoveInstance(second);
    // Taking out the last plant frees the tile, so there is no empty tile to look through
    // afterwards.
    EXPECT_EQ(grass().GetTile(513), nullptr);
    EXPECT_EQ(grass().FindNearestInstance(CVector(41, 5, 71)), -1);
}

TEST_F(GrassTest, PlantsThatAnIdCannotNameAreRefused)
{
    Ready();
    // Truncation alone would put -1 / 32 into column 0, so negative places need a check of their
    // own. On the other side 8192 = 256 x 32 is the first coordinate past the grid.
    EXPECT_EQ(grass().AddInstance(0, CVector(-1, 0, 10), 0, 1, false), -1);
    EXPECT_EQ(grass().AddInstance(0, CVector(8192, 0, 10), 0, 1, false), -1);
    EXPECT_EQ(grass().AddInstance(1, CVector(10, 0, 10), 0, 1, false), -1);   // no kind 1
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(grass().AddInstance(0, CVector(10, 0, 10), 0, 1, false), i);
    // A slot has 256 values. One more plant would get id 256, which already names slot 0 of the
    // tile's second group.
    EXPECT_EQ(grass().AddInstance(0, CVector(10, 0, 10), 0, 1, false), -1);
    grass().RemoveInstance(255);
    // The full group must still count down properly, from 256 to 255.
    EXPECT_EQ(grass().GetTile(0)->groups[0]->count, 255);
}

TEST_F(GrassTest, NearestPlantWithinEightUnits)
{
    Ready();
    int32_t id = grass().AddInstance(0, CVector(100, 0, 100), 0, 1, false);
    // Exactly eight units away is still found; the next line goes just beyond it.
    EXPECT_EQ(grass().FindNearestInstance(CVector(108, 0, 100)), id);
    EXPECT_EQ(grass().FindNearestInstance(CVector(108.01f, 0, 100)), -1);
    // A point outside the grid is allowed and simply finds nothing.
    EXPECT_EQ(grass().FindNearestInstance(CVector(-5, 0, 100)), -1);
}

// The bounds are exclusive. The plants at x = 100 and at z = 120 lie on the rectangle's edges and
// stay, and only the one at (101, 110) goes. The second coordinate of a corner is z, not height.
TEST_F(GrassTest, RectangleEdgesKeepThePlantsOnThem)
{
    Ready();
    int32_t onEdge = grass().AddInstance(0, CVector(100, 0, 110), 0, 1, false);
    int32_t inside = grass().AddInstance(0, CVector(101, 0, 110), 0, 1, false);
    int32_t onTop = grass().AddInstance(0, CVector(110, 0, 120), 0, 1, false);
    grass().RemoveInRect(CVector2(100, 100), CVector2(120, 120));
    EXPECT_NE(grass().GetInstance(onEdge), nullptr);
    EXPECT_EQ(grass().GetInstance(inside), nullptr);
    EXPECT_NE(grass().GetInstance(onTop), nullptr);
}

// The first plant is 50 units above the centre but has a horizontal distance of 0, so it is
// inside. The second is exactly 10 away, the radius itself, and is left alone by scaling and
// removing alike.
TEST_F(GrassTest, CircleOperationsUseTheHorizontalDistance)
{
    Ready();
    int32_t near = grass().AddInstance(0, CVector(100, 50, 100), 0, 1, false);
    int32_t edge = grass().AddInstance(0, CVector(110, 0, 100), 0, 1, false);
    grass().ScaleInstances(CVector(100, 0, 100), 10, 3);
    EXPECT_FLOAT_EQ(grass().GetInstance(near)->scale, 3.0f);
    EXPECT_FLOAT_EQ(grass().GetInstance(edge)->scale, 1.0f);
    grass().RemoveInRadius(CVector(100, 0, 100), 10);
    EXPECT_EQ(grass().GetInstance(near), nullptr);
    EXPECT_NE(grass().GetInstance(edge), nullptr);
}

// Saving writes only the plants that exist, so loading packs them from slot 0 on. An id taken
// before a save may therefore name another plant, or none, after the load.
TEST_F(GrassTest, SaveAndLoadCompactTheSlots)
{
    Ready();
    ASSERT_TRUE(grass().AddType("b.gam"));
    int32_t a0 = grass().AddInstance(0, CVector(10, 1, 10), 0, 1, false);
    grass().AddInstance(0, CVector(11, 2, 10), 0.5f, 2, false);
    grass().AddInstance(1, CVector(12, 3, 10), 0, 1, false);
    grass().AddInstance(1, CVector(300, 4, 10), 0, 0.5f, false);
    grass().RemoveInstance(a0);   // a gap at plant slot 0
    std::string path = dir.file("grass.xml");
    ASSERT_TRUE(grass().Save(path.c_str()));

    // Releasing drops the plant table too, so InitShaders has to make a new one before Load can
    // fill it.
    land->GetGrass().Release();
    ASSERT_TRUE(grass().InitShaders());
    grass().Load(path.c_str());
    EXPECT_EQ(grass().GetTypeCount(), 2);
    EXPECT_STREQ(grass().GetTypeName(1), "b.gam");
    // Tile 0: kind 0 with the one plant left, now in slot 0, then kind 1.
    const GrassInstance* moved = grass().GetInstance(0);
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->x, 11);
    EXPECT_FLOAT_EQ(moved->y, 2);
    EXPECT_FLOAT_EQ(moved->scale, 2);
    // The angle 0.5 is kept as its sine and cosine, and these are what the file holds.
    EXPECT_FLOAT_EQ(moved->sinAngle, std::sin(0.5f));
    EXPECT_FLOAT_EQ(moved->cosAngle, std::cos(0.5f));
    EXPECT_EQ(grass().GetInstance(1), nullptr);
    // Id 256 is group 1, slot 0 of tile 0: the plant of the second kind.
    ASSERT_NE(grass().GetInstance(256), nullptr);
    EXPECT_FLOAT_EQ(grass().GetInstance(256)->x, 12);
    // (300, 10): column 9, tile 9.
    ASSERT_NE(grass().GetInstance(9 * 65536), nullptr);
    EXPECT_FLOAT_EQ(grass().GetInstance(9 * 65536)->scale, 0.5f);
    // Two tiles hold plants: tile 0 with both kinds and tile 9 with one plant.
    EXPECT_EQ(grass().GetTileRecordCount(), 2);
}

// An empty level still gets a whole file. Its header counts no kinds and no tiles, and the chunks
// for names and tiles are there with size 0, so loading it succeeds and leaves the grass empty.
TEST_F(GrassTest, EmptyGrassSavesNoKindsAndNoTiles)
{
    ASSERT_TRUE(grass().InitShaders());
    std::string path = dir.file("empty.xml");
    ASSERT_TRUE(grass().Save(path.c_str()));
    ChunkFile file;
    ASSERT_EQ(file.Open(path.c_str(), CHUNK_READ), CHUNK_OK);
    uint32_t version = 0;
    file.GetVersion(version);
    EXPECT_EQ(version, 2u);
    ChunkInfo head{}, names{}, tiles{};
    ASSERT_EQ(file.GetChunkInfo(1, head), CHUNK_OK);
    ASSERT_EQ(head.size, 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.data), 8), I32(0) + I32(0));
    ASSERT_EQ(file.GetChunkInfo(2, names), CHUNK_OK);
    EXPECT_EQ(names.size, 0u);
    ASSERT_EQ(file.GetChunkInfo(3, tiles), CHUNK_OK);
    EXPECT_EQ(tiles.size, 0u);
    file.Close();
    grass().Load(path.c_str());
    EXPECT_EQ(grass().GetTypeCount(), 0);
    EXPECT_EQ(grass().GetTileRecordCount(), 0);
}

TEST_F(GrassTest, VersionOnePlantsHaveScaleOne)
{
    ASSERT_TRUE(grass().InitShaders());
    std::string path = dir.file("v1.xml");
    // The length 6 takes in the zero byte that ends the name. The record reads tile 70, one group,
    // reserved 7, kind 0, one plant, then x, y, z, sine and cosine. The plant's x of 2250 fits the
    // tile, as 2250 / 32 = 70.
    WriteGrass(path, 1, 1, 1, std::string("a.gam", 6),
               I32(70) + I32(1) + I32(7) + I32(0) + I32(1) + F32(2250) + F32(1) + F32(10) + F32(0.5f) + F32(0.25f));
    grass().Load(path.c_str());
    const GrassInstance* plant = grass().GetInstance(70 * 65536);
    ASSERT_NE(plant, nullptr);
    EXPECT_FLOAT_EQ(plant->x, 2250);
    EXPECT_FLOAT_EQ(plant->scale, 1.0f);
    EXPECT_FLOAT_EQ(plant->sinAngle, 0.5f);
    EXPECT_FLOAT_EQ(plant->cosAngle, 0.25f);
    EXPECT_EQ(grass().GetTile(70)->reserved, 7);
}

// Each file begins with a good record for tile 5, followed by one case. Loading must log the bad
// format, keep what it read before the fault, and take nothing from the broken record.
TEST_F(GrassTest, HostileFilesStopAtTheFirstBadRecord)
{
    // Tile 5 spans x 160 ... 191, so the plant at 170 belongs to it.
    const std::string good = I32(5) + I32(1) + I32(0) + I32(0) + I32(1) + Plant2(170, 0, 10, 1, 0, 1);
    struct Case
    {
        const char* what;
        int32_t tiles;
        std::string second;
    } cases[] = {
        {"tile index 65536", 2, I32(65536) + I32(0) + I32(0)},
        {"negative tile index", 2, I32(-1) + I32(0) + I32(0)},
        {"kind index T", 2, I32(6) + I32(1) + I32(0) + I32(1) + I32(1) + Plant2(200, 0, 10, 1, 0, 1)},
        {"short plant list", 2, I32(6) + I32(1) + I32(0) + I32(0) + I32(3) + Plant2(200, 0, 10, 1, 0, 1)},
        {"huge group count", 2, I32(6) + I32(0x7FFFFFFF) + I32(0)},
        {"duplicate tile", 2, good},
        {"missing record", 3, I32(6) + I32(1) + I32(0) + I32(0) + I32(1) + Plant2(200, 0, 10, 1, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Empties the grass, or the plant at tile 5 could be left over from the case before.
        land->GetGrass().Release();
        ASSERT_TRUE(grass().InitShaders());
        std::string path = dir.file("bad.xml");
        WriteGrass(path, 2, 1, c.tiles, std::string("a.gam", 6), good + c.second);
        KernelLog log;
        grass().Load(path.c_str());
        EXPECT_TRUE(log.Contains("Grass::Load - bad format for file " + path));
        ASSERT_NE(grass().GetInstance(5 * 65536), nullptr);
        EXPECT_FLOAT_EQ(grass().GetInstance(5 * 65536)->x, 170);
        // Only the last case has a sound second record: it announces three tiles and brings two,
        // so tile 6 is loaded before the shortage shows. In the others tile 6 must not exist.
        EXPECT_EQ(grass().GetTile(6) == nullptr, std::string(c.what) != "missing record");
    }
}

// Four failures, each with a message of its own: a file of another type, a version above 2, a file
// that is not there, and a model that cannot be loaded.
TEST_F(GrassTest, WrongContainerAndModelMessages)
{
    ASSERT_TRUE(grass().InitShaders());
    std::string path = dir.file("wrong.xml");
    WriteChunkFile(path, "Grasz", 2, {{1, I32(0) + I32(0)}});
    {
        KernelLog log;
        grass().Load(path.c_str());
        EXPECT_TRUE(log.Contains("Grass::Load - bad format for file " + path));
    }
    WriteChunkFile(path, "Grass", 3, {{1, I32(0) + I32(0)}});
    {
        KernelLog log;
        grass().Load(path.c_str());
        EXPECT_TRUE(log.Contains("Grass::Load - bad format version for file " + path));
    }
    {
        KernelLog log;
        grass().Load(dir.file("none.xml").c_str());
        EXPECT_TRUE(log.Contains("Grass::Load - could not read file " + dir.file("none.xml")));
    }
    g_fake.fail = true;
    WriteGrass(path, 2, 1, 1, std::string("a.gam", 6), I32(5) + I32(1) + I32(0) + I32(0) + I32(1) +
                                                            Plant2(170, 0, 10, 1, 0, 1));
    KernelLog log;
    grass().Load(path.c_str());
    EXPECT_TRUE(log.Contains("Error loading level grass: could not load model a.gam"));
    // The record itself is sound, but without its kind's model the plant is not kept.
    EXPECT_EQ(grass().GetTileRecordCount(), 0);
}

// The failure is made to happen in the middle of the second save. The file from the first save
// must remain byte for byte, and no temporary file may stay in the folder.
TEST_F(GrassTest, ASaveWhosePieceCannotBeCopiedKeepsTheOldFile)
{
    Ready();
    grass().AddInstance(0, CVector(10, 1, 10), 0, 1, false);
    std::string path = dir.file("grass.xml");
    ASSERT_TRUE(grass().Save(path.c_str()));
    const std::string old = ReadFile(path);

    grass().AddInstance(0, CVector(11, 1, 10), 0, 1, false);
    // One tile, one kind, two plants: 12 + 8 + 2 x 24 bytes, a size the
    // byte vectors that build the record never take when they grow, so the
    // failure hits the container's copy of the tiles chunk.
    {
        // Ends with the block, so the reading and the repeated save below can allocate freely
        // again.
        FailAllocationOfSize fail(68);
        EXPECT_FALSE(grass().Save(path.c_str()));
        EXPECT_EQ(fail.Hits(), 1);
    }
    EXPECT_EQ(ReadFile(path), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind("~pv", 0), 0u) << "a temporary file stayed";

    // The same save now goes through and holds the second plant, which shows that the failed
    // attempt did the grass no harm.
    ASSERT_TRUE(grass().Save(path.c_str()));
    EXPECT_NE(ReadFile(path), old);
}

TEST_F(GrassTest, SaveIntoAMissingFolderFails)
{
    ASSERT_TRUE(grass().InitShaders());
    EXPECT_FALSE(grass().Save(dir.file("no/such/grass.xml").c_str()));
}

// ---- drawing

TEST_F(GrassTest, BatchSizeFollowsTheConstantRegisters)
{
    // Twenty registers are reserved and a plant takes two: (256 - 20) / 2 = 118. For 1024 the sum
    // would give 502, so the 246 shows a further upper bound.
    EXPECT_EQ(Grass::BatchSize(256), 118);
    EXPECT_EQ(Grass::BatchSize(1024), 246);
    device.SetVertexConstantCount(256);
    Ready();
    std::vector<GrassInstance> plants(300);
    std::vector<GrassInstance*> list;
    std::vector<int> kinds(300, 0);
    for (size_t i = 0; i < plants.size(); ++i)
    {
        plants[i].x = float(i);
        list.push_back(&plants[i]);
    }
    device.Log().Clear();
    grass().DrawBatches(300, list.data(), kinds.data(), 0);
    auto draws = Calls("DrawIndexed");
    // The 300 plants are split into 118 + 118 + 64.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->Int(2), 118 * 3);
    EXPECT_EQ(draws[0]->Int(4), 118);
    EXPECT_EQ(draws[2]->Int(4), 64);
    auto constants = Calls("SetShaderConstant");
    ASSERT_EQ(constants.size(), 3u);
    // The plants' constants begin behind the twenty reserved registers, and a full batch sends 2 x
    // 118 = 236 of them.
    EXPECT_EQ(constants[0]->Int(0), 20);
    EXPECT_EQ(constants[0]->Int(2), 236);
}

// The plants go in nearest first and must be drawn farthest first: x = 30, 20, 10. Their kinds
// then alternate A, B, A, and as only neighbours of one kind share a draw, the two plants of kind
// A are not joined and three draws result.
TEST_F(GrassTest, RunsFollowTheFarToNearOrder)
{
    Ready();
    ASSERT_TRUE(grass().AddType("b.gam"));
    Camera(CVector(0, 0, 0));
    GrassInstance plants[3];
    plants[0].x = 30;   // A, farthest
    plants[1].x = 20;   // B
    plants[2].x = 10;   // A, nearest
    plants[2].scale = 2;
    GrassInstance* list[3] = {&plants[2], &plants[1], &plants[0]};
    int kinds[3] = {0, 1, 0};
    device.Log().Clear();
    grass().DrawBatches(3, list, kinds, 0);
    EXPECT_EQ(Calls("DrawIndexed").size(), 3u);
    auto regs = Registers(20);
    ASSERT_EQ(regs.size(), 3u);
    EXPECT_FLOAT_EQ(regs[0][0], 30);
    EXPECT_FLOAT_EQ(regs[1][0], 20);
    EXPECT_FLOAT_EQ(regs[2][0], 10);
    EXPECT_FLOAT_EQ(regs[2][3], 2);
    auto lines = StatLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "grass polys = 3"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "grass dips = 3"), lines.end());
}

// The draw distance is inclusive, so the plant at exactly 150 is kept and the one at 150.5 counts
// as far. A plant level with the eye and straight beside it has a dot product of 0 with the view
// direction and is kept as well; only a negative one counts as behind.
TEST_F(GrassTest, CullBoundsAtTheDrawDistanceAndBesideTheEye)
{
    Ready();
    Camera(CVector(1000, 0, 1000));
    vars.g_grassDrawDist.SetFromString("150.0", true);
    grass().AddInstance(0, CVector(1000, 0, 1150), 0, 1, false);     // exactly at the distance
    grass().AddInstance(0, CVector(1000, 0, 1150.5f), 0, 1, false);  // farther
    grass().AddInstance(0, CVector(1100, 0, 1000), 0, 1, false);     // level and beside: dot 0
    grass().AddInstance(0, CVector(1000, 0, 990), 0, 1, false);      // behind
    GrassInstance* plants[Grass::kMaxVisible];
    int kinds[Grass::kMaxVisible];
    int count = 0;
    // These blocks take in the eye and the four plants; count runs on from one call to the next,
    // so it ends as the total.
    for (int z = 6; z <= 9; ++z)
        for (int x = 6; x <= 9; ++x)
            grass().CullBlock(x, z, count, plants, kinds);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(grass().GetFarPlants(), 1);
    EXPECT_EQ(grass().GetBehindPlants(), 1);
}

// Below a draw distance of 10 the grass makes no device call and writes no statistics; at exactly
// 10 it is drawn. The plant is five units ahead of the eye, so the distance itself would not hide
// it in either case.
TEST_F(GrassTest, ShortDrawDistanceDrawsNothing)
{
    Ready();
    Camera(CVector(64, 0, 0));
    grass().AddInstance(0, CVector(64, 0, 5), 0, 1, false);
    vars.g_grassDrawDist.SetFromString("9.9", true);
    device.Log().Clear();
    grass().Render(Grass::CellList());
    EXPECT_TRUE(device.Log().Calls().empty());
    EXPECT_TRUE(GrassLines().empty());
    vars.g_grassDrawDist.SetFromString("10", true);
    grass().Render(Grass::CellList());
    EXPECT_EQ(Calls("DrawIndexed").size(), 1u);
    EXPECT_EQ(GrassLines().size(), 7u);
    // Whatever state the drawing pushed on the device must have been popped again.
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(GrassTest, SkippedCellsGiveNoPlants)
{
    Ready();
    Camera(CVector(128, 10, -50));
    vars.g_grassDrawDist.SetFromString("1000", true);
    grass().AddInstance(0, CVector(64, 0, 64), 0, 1, false);    // cell (0, 0)
    grass().AddInstance(0, CVector(192, 0, 64), 0, 1, false);   // cell (1, 0)
    device.Log().Clear();
    // The list names the cells to leave out, not those to draw. Cell (1, 0) starts at x = 128, so
    // the plant at 192 is dropped and the one at 64 is left.
    grass().Render(Grass::CellList{{1, 0}});
    auto lines = GrassLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "grass polys = 1");
    EXPECT_EQ(lines[1], "grass dips = 1");
    EXPECT_EQ(lines[2], "grass instances = 1");
    // The skipped plant appears in none of the cull counts, as its cell is never looked at.
    EXPECT_EQ(lines[3], "grass tiles cull s = 0");
    EXPECT_EQ(lines[4], "grass instances far away = 0");
    EXPECT_EQ(lines[5], "grass instances behind cam = 0");
    EXPECT_EQ(lines[6], "grass instances cull = 0");
    auto regs = Registers(20);
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_FLOAT_EQ(regs[0][0], 64);
}

// The shadow pass first collects cells and then draws them together, which empties the collection,
// so the same cells are not drawn again by the next pass.
TEST_F(GrassTest, ShadowPassGathersCellsAndDrawsThemOnce)
{
    Ready();
    Camera(CVector(128, 10, -50));
    vars.g_grassDrawDist.SetFromString("1000", true);
    grass().AddInstance(0, CVector(64, 0, 64), 0, 1, false);    // cell (0, 0)
    grass().AddInstance(0, CVector(192, 0, 64), 0, 1, false);   // cell (1, 0)
    grass().CollectCell(0, 0);
    grass().CollectCell(1, 0);
    EXPECT_EQ(grass().GetCollectedCount(), 2);
    device.Log().Clear();
    grass().DrawCollected(1);
    EXPECT_EQ(grass().GetCollectedCount(), 0);
    auto stages = Calls("SetStageCount");
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0]->Int(0), 3);
    EXPECT_TRUE(GrassLines().empty());   // the shadow pass adds no lines
    // The frame's own grass leaves out the cells the shadow pass drew:
    // key 0 x 65536 + 1 is cell (1, 0).
    const int32_t skip[1] = {1};
    // Clears the shadow pass's calls, so that the registers read below are those of the frame's
    // own grass.
    device.Log().Clear();
    grass().RenderExcept(skip, 1);
    auto regs = Registers(20);
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_FLOAT_EQ(regs[0][0], 64);
}

}  // namespace test
