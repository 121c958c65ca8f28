// The detail tiles: patch geometry per texture, the per-square tables, the
// detail pass and its editing-mode variant.
#include "LandscapeRenderSupport.h"

#include "core/DataSources.h"
#include "file/ChunkFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sys/stat.h>

using namespace test;

namespace {

struct PatchVertex
{
    float height;
    int16_t position;
    uint16_t uv;
};

PatchVertex VertexAt(const std::vector<uint8_t>& bytes, size_t index)
{
    PatchVertex v;
    memcpy(&v.height, &bytes[index * 8], 4);
    memcpy(&v.position, &bytes[index * 8 + 4], 2);
    memcpy(&v.uv, &bytes[index * 8 + 6], 2);
    return v;
}

// A level folder on disk, a tile map written into it and read; heights of
// sample (c, r) are c + 100 r.
class DetailTest : public RenderTest
{
protected:
    // Tile (x, y) shows names[textureOf(x, y)].
    template <class F>
    void ReadMap(int size, const std::vector<std::string>& names, F textureOf)
    {
        Level(size);
        int m = 4 * size;
        for (int r = 0; r <= 16 * size; ++r)
            for (int c = 0; c <= 16 * size; ++c)
                land->SetGridHeight(c, r, float(c + 100 * r));
        std::vector<std::pair<uint16_t, uint16_t>> tiles;
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x)
                tiles.push_back({uint16_t(textureOf(x, y)), 0});
        WriteChunkFile(folder.dir.path() + "/data/Levels/Test/Level.tile", "TILEMAP", 1,
                       {{0x0BADF00D, TileChunk(m, names, tiles)}});
        DataSources* sources = g_Kernel->GetDataSources();
        sources->ForgetDirectory("data");
        sources->AddDirectory("data", "*.*", true);
        ASSERT_TRUE(land->ReadTiles(level.MakeFilePath("level.tile").c_str()));
        land->BuildTileBatches();
    }
    // Columns 0 ... 3 show A, the rest B: the tiles of column 3 blend B
    // over A on their right corners (masks 15 and 10).
    void ReadHalves()
    {
        ReadMap(2, {"A.dds", "B.dds"}, [](int x, int) { return x < 4 ? 0 : 1; });
    }
    const std::vector<uint8_t>& Bytes(int texture, size_t buffer = 0) const
    {
        return *device.GetVertexBytes(land->GetTileTextures()[texture].vertexBuffers[buffer]);
    }

    LevelFolder folder;
};

TEST(DetailPacking, TextureCoordinatesPackUnsigned)
{
    EXPECT_EQ(8240, Landscape::PackPatchUV(0.25f, 0.75f));  // 16 x 512 + 48
    EXPECT_EQ(32768, Landscape::PackPatchUV(1.0f, 0.0f));   // the right edge of a tile
    EXPECT_EQ(32832, Landscape::PackPatchUV(1.0f, 1.0f));
    EXPECT_EQ(0, Landscape::PackPatchUV(0.0f, 0.0f));
}

TEST(DetailPacking, CornerMasksGiveTheirShapes)
{
    const int expected[16][2] = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {3, 3}, {1, 0}, {4, 1}, {2, 0},
                                 {3, 2}, {4, 0}, {1, 2}, {2, 1}, {1, 3}, {2, 3}, {2, 2}, {0, 0}};
    for (int mask = 0; mask < 16; ++mask)
    {
        int shape = -1, turns = -1;
        Landscape::CornerMaskShape(mask, shape, turns);
        EXPECT_EQ(expected[mask][0], shape) << mask;
        EXPECT_EQ(expected[mask][1], turns) << mask;
    }
}

TEST_F(DetailTest, BlendedTileGivesABasePatchAndAShapedBlendPatch)
{
    ReadHalves();
    const Tile& tile = land->GetTiles()[3];
    ASSERT_EQ(2, tile.layerCount);
    EXPECT_EQ(15, tile.layerMask[0]);
    EXPECT_EQ(10, tile.layerMask[1]);
    // Texture B, square (0, 0): four blend patches (the tiles of column 3),
    // after B's 32 base patches of squares (1, 0) and (1, 1).
    EXPECT_EQ(4 << 8, land->GetSquarePatchCount(1, 0, 0));
    EXPECT_EQ(uint32_t(800) << 16, land->GetSquareStartVertex(1, 0, 0));
    const std::vector<uint8_t>& b = Bytes(1);
    ASSERT_EQ(size_t(40 * 25 * 8), b.size());
    // Its first vertex: sample (12, 0) of tile (3, 0); the blend shape 1
    // turned twice maps the corner (0, 0) to (1, 1) of atlas cell 1:
    // u = 0.95 / 8 + 0.125 + 0.003125, v = 0.475 + 0.0125.
    PatchVertex first = VertexAt(b, 800);
    EXPECT_EQ(12.0f, first.height);
    EXPECT_EQ(12 * 128, first.position);
    EXPECT_EQ(15 * 512 + 31, first.uv);
    // Texture A, tile (3, 0): a base patch, rotation 0; its vertex (i 4,
    // D 0) sits at the right edge, u = 1.
    EXPECT_EQ(16, land->GetSquarePatchCount(0, 0, 0));
    const std::vector<uint8_t>& a = Bytes(0);
    PatchVertex edge = VertexAt(a, 3 * 25 + 4);
    EXPECT_EQ(16.0f, edge.height);
    EXPECT_EQ(16 * 128, edge.position);
    EXPECT_EQ(32768, edge.uv);
    // The next vertex row: (12, 1), v = 0.25.
    PatchVertex below = VertexAt(a, 3 * 25 + 5);
    EXPECT_EQ(112.0f, below.height);
    EXPECT_EQ(12 * 128 + 1, below.position);
    EXPECT_EQ(16, below.uv);
    // The lists are empty again, for the frames.
    for (const TileDrawList& list : land->GetTileDrawLists())
        EXPECT_EQ(0u, list.count);
    // "LandUV" holds 2621 copies of the 25 rotation-0 pairs.
    const std::vector<uint8_t>* uv = device.GetVertexBytes(land->GetPatchUVBuffer());
    ASSERT_NE(nullptr, uv);
    float pair[2];
    memcpy(pair, uv->data() + (2620 * 25 + 4) * 8, 8);
    EXPECT_EQ(1.0f, pair[0]);
    EXPECT_EQ(0.0f, pair[1]);
}

TEST_F(DetailTest, SquareTablesMatchACountOverTheTiles)
{
    // Three textures in stripes that meet at many corners.
    ReadMap(2, {"A.dds", "B.dds", "C.dds"}, [](int x, int y) { return (x + 2 * y) % 3; });
    const int m = 8;
    const KVector<Tile>& tiles = land->GetTiles();
    for (int t = 0; t < 3; ++t)
    {
        // Squares in the build's order (cells row by row) with the patches
        // of each pass; pass 1 follows all of pass 0 in one buffer.
        int counts[2][2][2] = {};
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x)
                for (int row = 4 * z; row < 4 * z + 4; ++row)
                    for (int col = 4 * x; col < 4 * x + 4; ++col)
                    {
                        const Tile& tile = tiles[col + row * m];
                        for (int i = 0; i < tile.layerCount; ++i)
                            if (tile.layerTexture[i] == t)
                                ++counts[z][x][tile.layerMask[i] == 0 || tile.layerMask[i] == 15 ? 0 : 1];
                    }
        int start[2] = {0, 0};
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x)
                start[1] += 25 * counts[z][x][0];
        for (int z = 0; z < 2; ++z)
            for (int x = 0; x < 2; ++x)
            {
                uint32_t expectStart = 0;
                for (int pass = 0; pass < 2; ++pass)
                    if (counts[z][x][pass])
                    {
                        expectStart |= uint32_t(start[pass]) << (16 * pass);
                        start[pass] += 25 * counts[z][x][pass];
                    }
                EXPECT_EQ(counts[z][x][0] | counts[z][x][1] << 8, land->GetSquarePatchCount(t, x, z)) << t << x << z;
                EXPECT_EQ(expectStart, land->GetSquareStartVertex(t, x, z)) << t << x << z;
                EXPECT_EQ(0, land->GetSquareBufferIndex(t, x, z));
            }
        EXPECT_EQ(size_t(start[1]) * 8, Bytes(t).size());
    }
}

TEST_F(DetailTest, ALargeTextureStartsASecondBufferAtASquare)
{
    // 52 x 52 = 2704 tiles, 169 squares of 16 patches (400 vertices): the
    // 2622nd patch passes 65,535, so square 163, (7, 12), starts buffer 1.
    ReadMap(13, {"A.dds"}, [](int, int) { return 0; });
    const KVector<int>& buffers = land->GetTileTextures()[0].vertexBuffers;
    ASSERT_EQ(2u, buffers.size());
    EXPECT_EQ(size_t(65200 * 8), device.GetVertexBytes(buffers[0])->size());
    EXPECT_EQ(size_t(2400 * 8), device.GetVertexBytes(buffers[1])->size());
    EXPECT_EQ(0u, land->GetSquareStartVertex(0, 7, 12));
    EXPECT_EQ(1, land->GetSquareBufferIndex(0, 7, 12));
    EXPECT_EQ(64800u, land->GetSquareStartVertex(0, 6, 12));
    EXPECT_EQ(0, land->GetSquareBufferIndex(0, 6, 12));
    EXPECT_EQ(400u, land->GetSquareStartVertex(0, 8, 12));
    EXPECT_EQ(1, land->GetSquareBufferIndex(0, 8, 12));
    for (const RecordedCall* create : Calls("CreateResource"))
        EXPECT_EQ("Landscape", create->Text(2));
}

TEST_F(DetailTest, DetailPassDrawsEachTexturesSquaresByTheirTables)
{
    ReadHalves();
    land->SetViewDistance(12);
    device.Log().Clear();
    land->DrawDetailPass();
    // Squares in ring order from (0, 0): (0, 0), (0, 1), (1, 0), (1, 1); A
    // lies in the left squares, B in all four.
    struct Draw
    {
        int64_t base, vertices, triangles, buffer;
    };
    std::vector<Draw> draws;
    int64_t base = -1, buffer = -1;
    for (const RecordedCall& call : device.Log().Calls())
    {
        if (call.name == "SetIndexBuffer")
        {
            EXPECT_EQ(land->GetLodIndexBuffer(0), call.Int(0));
            base = call.Int(1);
        }
        else if (call.name == "SetVertexBuffer")
            buffer = call.Int(0);
        else if (call.name == "DrawIndexed")
        {
            EXPECT_EQ(4, call.Int(0));
            draws.push_back({base, call.Int(2), call.Int(4), buffer});
        }
    }
    const int64_t a = land->GetTileTextures()[0].vertexBuffers[0];
    const int64_t b = land->GetTileTextures()[1].vertexBuffers[0];
    const std::vector<std::vector<int64_t>> expected = {
        {0, 400, 765, a}, {400, 400, 765, a}, {0, 400, 765, b}, {400, 400, 765, b}, {800, 100, 189, b}, {900, 100, 189, b}};
    ASSERT_EQ(expected.size(), draws.size());
    for (size_t i = 0; i < draws.size(); ++i)
        EXPECT_EQ(expected[i], (std::vector<int64_t>{draws[i].base, draws[i].vertices, draws[i].triangles, draws[i].buffer}))
            << i;
    // Register 10 for every square entry of each layer pass: 2 x 2 for A,
    // 2 x 4 for B.
    EXPECT_EQ(12u, Registers(10).size());
    for (const TileDrawList& list : land->GetTileDrawLists())
        EXPECT_EQ(0u, list.count);
    // The patch program, then the base and blend programs for each texture.
    EXPECT_EQ(5u, device.Log().Count("ShaderProgram::Begin"));
}

TEST_F(DetailTest, NoShadowsDrawsNoLayerAndClearsTheLists)
{
    ReadHalves();
    land->SetViewDistance(12);
    vars.lsShadows.SetBool(false, true);
    device.Log().Clear();
    land->DrawDetailPass();
    vars.lsShadows.SetBool(true, true);
    EXPECT_EQ(0u, device.Log().Count("DrawIndexed"));
    const RecordedCall* stages = device.Log().Find("SetStageCount");
    ASSERT_NE(nullptr, stages);
    EXPECT_EQ(0, stages->Int(0));
    for (const TileDrawList& list : land->GetTileDrawLists())
        EXPECT_EQ(0u, list.count);
}

TEST_F(DetailTest, EditingModeDrawsTilesInChunksAndMarksBlendedCells)
{
    SetLandscapeEditing(1);
    ReadHalves();
    EXPECT_TRUE(land->GetTileTextures()[0].vertexBuffers.empty());
    land->SetViewDistance(12);
    vars.clampCells.SetInt(3, true);
    device.Log().Clear();
    land->DrawDetailPass();
    vars.clampCells.SetInt(2, true);
    SetLandscapeEditing(0);
    // A: 32 base tiles; B: 32 base tiles and the 8 blended tiles of column
    // 3, three a draw.
    std::vector<std::pair<int64_t, int64_t>> chunks;
    for (const RecordedCall* draw : Calls("DrawIndexedDynamic"))
        chunks.push_back({draw->Int(2), draw->Int(4)});
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (int tiles : {32, 32, 8})
        for (int left = tiles; left > 0; left -= 3)
        {
            int n = left < 3 ? left : 3;
            expected.push_back({25 * n, 48 * n - 3});
        }
    EXPECT_EQ(expected, chunks);
    const KVector<uint8_t>& marks = land->GetFineCellBytes();
    ASSERT_EQ(size_t(64), marks.size());
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(col == 3 ? 1 : 0, marks[col + row * 8]) << col << "," << row;
    // The sun light of the editing view.
    const RecordedCall* light = device.Log().Find("SetLight");
    ASSERT_NE(nullptr, light);
}

}  // namespace

namespace {

TEST_F(DetailTest, EditingModeDrawsTheRoadsOfEverySquareOfTheRings)
{
    ReadHalves();
    OnlyVisible({{1, 0}});
    land->SetViewDistance(1);
    // Outside the editing view the detail pass leaves the roads alone.
    land->DrawDetailPass();
    EXPECT_EQ(host.world.roadPass, -1);
    SetLandscapeEditing(1);
    land->DrawDetailPass();
    std::vector<int32_t> cells = host.world.roadCells;
    std::sort(cells.begin(), cells.end());
    // Rings 0 and 1 around square (0, 0) cover the 2 x 2 level, seen or not.
    EXPECT_EQ(cells, (std::vector<int32_t>{0, 1, 1 << 16, (1 << 16) | 1}));
    EXPECT_EQ(host.world.roadPass, 0);
    host.world.roadCells.clear();
    host.world.roadPass = -1;
    vars.g_drawRoads.SetFromString("no", true);
    land->DrawDetailPass();
    vars.g_drawRoads.SetFromString("yes", true);
    SetLandscapeEditing(0);
    EXPECT_EQ(host.world.roadPass, -1);
}

TEST_F(DetailTest, AlphaSetBeyondTheTablesBlendsWithTheFirstSet)
{
    // Nine alpha sets; B's land type names the ninth (index 8), which the
    // texture-coordinate tables do not hold.
    mkdir("data/tiles", 0755);
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<TileSetName><AlphaSets name=\"x\">";
    for (int set = 0; set < 9; ++set)
        xml += "<Set name=\"s" + std::to_string(set) + "\"/>";
    xml += "</AlphaSets><LandTypes name=\"y\">"
           "<type name=\"a\" passmask=\"0\" alphaset=\"s0\" priority=\"0\"><tile file=\"A.dds\"/></type>"
           "<type name=\"b\" passmask=\"0\" alphaset=\"s8\" priority=\"1\"><tile file=\"B.dds\"/></type>"
           "</LandTypes></TileSetName>\n";
    WriteFile(folder.dir.path() + "/data/tiles/TileInfo.xml", xml);
    ReadHalves();
    ASSERT_EQ(2u, land->GetLandTypes().size());
    ASSERT_EQ(8, land->GetLandTypes()[1].alphaSet);
    EXPECT_EQ(4 << 8, land->GetSquarePatchCount(1, 0, 0));
    // The blend patch of tile (3, 0) takes set 0's shape 1 turned twice.
    EXPECT_EQ(15 * 512 + 31, VertexAt(Bytes(1), 800).uv);
}

}  // namespace
