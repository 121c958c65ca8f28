/*
 * Checks how a landscape reads its tile map, from a chunk container or from plain text, and how it
 * then derives texture layers and draw lists from it. The tests write small files, rescan, read
 * them through ReadTiles and compare the tiles, textures and logged messages. The later tests go
 * on to BuildTileBatches, which works on the tiles of the last read, so a successful read has to
 * come first. The fixture prepares the grids before either step, because a file's tiles per side
 * are compared with theirs.
 */
#include "LandscapeTestSupport.h"

namespace test {
namespace {

class LandscapeTiles : public LandscapeTest
{
protected:
    LandscapeTiles() { EXPECT_TRUE(land->PrepareGrids(L)); }
    // Writes to the same name on each call, so a second call within a test replaces the first
    // file.
    bool ReadContainer(const std::string& chunk)
    {
        WriteChunkFile(LevelFile("t.tile"), "TILEMAP", 1, {{0x0BADF00D, chunk}});
        Rescan();
        return land->ReadTiles("data\\levels\\test\\t.tile");
    }
    // Tiles of columns 3 and beyond show B, the others A.
    void ReadSplitMap()
    {
        std::vector<std::pair<uint16_t, uint16_t>> tiles;
        for (int y = 0; y < M; ++y)
            for (int x = 0; x < M; ++x)
                tiles.push_back({uint16_t(x >= 3 ? 1 : 0), 0});
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run.
        ASSERT_TRUE(ReadContainer(TileChunk(M, {"A.dds", "B.dds"}, tiles)));
    }
    const Tile& At(int x, int y) { return land->GetTiles()[size_t(x + y * M)]; }
    std::map<int, int> landTypes;
};

TEST_F(LandscapeTiles, ContainerNamesFolderAndRotations)
{
    // Each pair is an index into the file's name list, then a rotation.
    std::vector<std::pair<uint16_t, uint16_t>> tiles(M * M, {1, 7});
    tiles[0] = {0, 2};
    ASSERT_TRUE(ReadContainer(TileChunk(M, {"Sand.dds", "Rock.dds"}, tiles)));
    EXPECT_EQ(std::string("data\\tiles\\"), land->GetTilesPath().c_str());
    EXPECT_EQ(2, At(0, 0).rotation);
    EXPECT_EQ(4, At(1, 0).rotation);  // 7 clamps to 4
    ASSERT_EQ(2u, land->GetTileTextures().size());
    EXPECT_EQ(0, At(0, 0).texture);  // indices follow the order tiles first name them
    EXPECT_EQ(1, At(1, 0).texture);
    EXPECT_EQ(std::vector<std::string>{"tile set"}, land->steps);
    EXPECT_EQ(2u, land->GetTileDrawLists().size());
    EXPECT_EQ(1u, land->GetUsedTileNames().count(CStr("Rock.dds")));
}

TEST_F(LandscapeTiles, SharedFileLoadsOnceAndEmptyFolderBecomesBackslash)
{
    std::vector<std::pair<uint16_t, uint16_t>> tiles(M * M, {0, 0});
    ASSERT_TRUE(ReadContainer(TileChunk(M, {"Sand.dds"}, tiles, "")));
    EXPECT_EQ(std::string("\\"), land->GetTilesPath().c_str());
    EXPECT_EQ(1u, land->GetTileTextures().size());
    // All M * M tiles share one name, so a second load would mean that textures are not reused by
    // name.
    EXPECT_EQ(1u, host.device.Log().Count("LoadTexture"));
    EXPECT_EQ("\\Sand.dds", host.device.Log().Find("LoadTexture")->Text(0));
    for (const Tile& tile : land->GetTiles())
        ASSERT_EQ(0, tile.texture);
}

TEST_F(LandscapeTiles, TextFormSkipsBlanksAndClampsRotations)
{
    // The word after the folder is read past, here "ignored" and in the short file "x". The folder
    // gains its closing backslash on reading.
    std::string text = "data\\tiles   ignored\r\n";
    // Two tiles share a text line, so line breaks do not mark rows. Even tiles give A with 7,
    // clamped to 4, and odd tiles B with -3, clamped to 0.
    for (int i = 0; i < M * M; ++i)
        text += (i % 2 ? "B.dds  \t -3\n" : "A.dds 7 ");
    Put("text.tile", text);
    Rescan();
    ASSERT_TRUE(land->ReadTiles("data\\levels\\test\\text.tile"));
    EXPECT_EQ(std::string("data\\tiles\\"), land->GetTilesPath().c_str());
    EXPECT_EQ(4, At(0, 0).rotation);
    EXPECT_EQ(0, At(1, 0).rotation);
    EXPECT_EQ(0, At(0, 0).texture);
    EXPECT_EQ(1, At(1, 0).texture);
    EXPECT_EQ(2u, land->GetTileTextures().size());
    // Two tiles where M * M are needed: the text runs out in the middle of the map and the read
    // fails.
    Put("short.tile", "data\\tiles x A.dds 1 B.dds 2");
    Rescan();
    EXPECT_FALSE(land->ReadTiles("data\\levels\\test\\short.tile"));
    EXPECT_EQ(std::vector<std::string>{"ReadTiles: premature stream eof or error"}, Messages({"ReadTiles"}));
}

TEST_F(LandscapeTiles, TilesPerSideMustMatchTheLevel)
{
    // A grid size of 32 gives 128 tiles per side, as the message below reports, so 128 passes and
    // 127 is refused although its chunk is consistent in itself.
    ASSERT_TRUE(land->PrepareGrids(32));
    std::vector<std::pair<uint16_t, uint16_t>> tiles(128 * 128, {0, 0});
    EXPECT_TRUE(ReadContainer(TileChunk(128, {"Sand.dds"}, tiles)));
    std::vector<std::pair<uint16_t, uint16_t>> fewer(127 * 127, {0, 0});
    EXPECT_FALSE(ReadContainer(TileChunk(127, {"Sand.dds"}, fewer)));
    EXPECT_EQ(std::vector<std::string>{"Error: Bad tilemap file, landsize = 128, tilemap size in file = 127"},
              Messages({"Error"}));
}

TEST_F(LandscapeTiles, HostileChunksAreRefused)
{
    std::vector<std::pair<uint16_t, uint16_t>> tiles(M * M, {0, 0});
    const std::string good = TileChunk(M, {"Sand.dds"}, tiles);
    std::vector<std::pair<uint16_t, uint16_t>> pastNames = tiles;
    pastNames[5] = {1, 0};
    // The chunk holds the tiles per side, the folder's length and text, the name count, then each
    // name with its length, and last the tiles. Each entry breaks one of these: 1000 folder bytes
    // are promised where three follow, or a tile names index 1 where the single name has index 0.
    const std::vector<std::string> bad = {
        good.substr(0, good.size() - 1),                                   // tiles cut off
        U32(M) + U32(1000) + "abc",                                        // folder past the chunk
        U32(M) + U32(0) + std::string(1, '\0') + U32(0x7fffffff),         // name count past the chunk
        U32(M) + U32(0) + std::string(1, '\0') + U32(1) + U32(50) + "ab",  // name past the chunk
        TileChunk(M, {"Sand.dds"}, pastNames),                             // index past the names
        U32(M),
    };
    for (const std::string& chunk : bad)
        EXPECT_FALSE(ReadContainer(chunk));
    // Here the chunk's content is good and the wrapping is wrong: another chunk id, another title,
    // another version.
    WriteChunkFile(LevelFile("none.tile"), "TILEMAP", 1, {{5, good}});
    WriteChunkFile(LevelFile("title.tile"), "TILES", 1, {{0x0BADF00D, good}});
    WriteChunkFile(LevelFile("v2.tile"), "TILEMAP", 2, {{0x0BADF00D, good}});
    Rescan();
    EXPECT_FALSE(land->ReadTiles("data\\levels\\test\\none.tile"));
    EXPECT_FALSE(land->ReadTiles("data\\levels\\test\\title.tile"));
    EXPECT_FALSE(land->ReadTiles("data\\levels\\test\\v2.tile"));
    EXPECT_FALSE(land->ReadTiles("data\\levels\\test\\missing.tile"));
    const std::vector<std::string> lines = Messages({"Error", "Cannot open tiles file"});
    ASSERT_EQ(10u, lines.size());
    EXPECT_EQ("Error: Tile map without its tile chunk: data\\levels\\test\\none.tile", lines[6]);
    EXPECT_EQ("Error: Bad tiles format title: 'TILES'", lines[7]);
    EXPECT_EQ("Error: Wrong tiles format version: 2", lines[8]);
    EXPECT_EQ("Cannot open tiles file data\\levels\\test\\missing.tile", lines[9]);
    // A refused file must not spoil the landscape for the next good one.
    EXPECT_TRUE(ReadContainer(good));
}

TEST_F(LandscapeTiles, LayersFromTheCornerTextures)
{
    // Texture index to land type: A and B differ, so the border between them needs blending.
    landTypes = {{0, 0}, {1, 1}};
    land->landTypes = &landTypes;
    ReadSplitMap();
    land->BuildTileBatches();
    // A with A below, B right and diagonal: A covers the tile, B its right half.
    const Tile& edge = At(2, 2);
    ASSERT_EQ(2, edge.layerCount);
    EXPECT_EQ(0, edge.layerTexture[0]);
    EXPECT_EQ(15, edge.layerMask[0]);
    EXPECT_EQ(1, edge.layerTexture[1]);
    // One mask bit per corner: 10 = 2 + 8 are the two right-hand corners, where B lies, and 15 is
    // all four.
    EXPECT_EQ(10, edge.layerMask[1]);
    // Uniform ground: one layer without a mask.
    EXPECT_EQ(1, At(0, 0).layerCount);
    EXPECT_EQ(0, At(0, 0).layerMask[0]);
    // The last row's lower corners repeat the row itself.
    const Tile& last = At(2, M - 1);
    ASSERT_EQ(2, last.layerCount);
    EXPECT_EQ(15, last.layerMask[0]);
    EXPECT_EQ(10, last.layerMask[1]);
    // At the last column and row both neighbours repeat the tile itself, so all four corners are
    // B.
    EXPECT_EQ(1, At(M - 1, M - 1).layerCount);
    // Draw entries and the cells' texture sets.
    const TileDrawList& a = land->GetTileDrawLists()[0];
    // The mask sits in the top byte and the tile's coordinates in the two lowest. The search stops
    // at count, since the entries vector may be longer than its used part.
    const uint32_t entry = 15u << 24 | 0u << 16 | 2u << 8 | 2u;
    EXPECT_NE(a.entries.begin() + a.count, std::find(a.entries.begin(), a.entries.begin() + a.count, entry));
    const TileDrawList& b = land->GetTileDrawLists()[1];
    EXPECT_NE(b.entries.begin() + b.count,
              std::find(b.entries.begin(), b.entries.begin() + b.count, 10u << 24 | 2u << 8 | 2u));
    // Cell 0 straddles the border and needs both textures. Cell 1 lies wholly on the B side.
    EXPECT_EQ((std::set<int>{0, 1}), std::set<int>(land->GetCellTextures(0)->begin(), land->GetCellTextures(0)->end()));
    EXPECT_EQ((std::set<int>{1}), std::set<int>(land->GetCellTextures(1)->begin(), land->GetCellTextures(1)->end()));
    EXPECT_EQ((std::vector<std::string>{"tile set", "tile geometry"}), land->steps);
}

TEST_F(LandscapeTiles, NineTexturesOfOneLandTypeGiveOneLayer)
{
    std::vector<std::string> names;
    std::vector<std::pair<uint16_t, uint16_t>> tiles;
    for (int i = 0; i < M * M; ++i)
    {
        // A name of its own for each tile makes the texture index equal the tile index, so 2 + 2 *
        // M below is the tile's own texture.
        names.push_back("T" + std::to_string(i) + ".dds");
        tiles.push_back({uint16_t(i), 0});
        landTypes[i] = 0;
    }
    land->landTypes = &landTypes;
    ASSERT_TRUE(ReadContainer(TileChunk(M, names, tiles)));
    land->BuildTileBatches();
    EXPECT_EQ(1, At(2, 2).layerCount);
    EXPECT_EQ(0, At(2, 2).layerMask[0]);
    EXPECT_EQ(2 + 2 * M, At(2, 2).layerTexture[0]);
    landTypes[3 + 3 * M] = 1;  // one neighbour of another land type: four layers
    // The landscape's own land type table is changed along with the map, as the tiles are not read
    // again before the rebuild.
    land->TextureLandTypes()[3 + 3 * M] = 1;
    land->BuildTileBatches();
    EXPECT_EQ(4, At(2, 2).layerCount);
    EXPECT_EQ(15, At(2, 2).layerMask[0]);
}

TEST_F(LandscapeTiles, EditingModeDerivesLayersButBuildsNoBatches)
{
    ReadSplitMap();
    SetLandscapeEditing(1);
    land->BuildTileBatches();
    // Set back right after the build, so the mode does not reach beyond the call under test.
    SetLandscapeEditing(0);
    EXPECT_EQ(2, At(2, 2).layerCount);
    EXPECT_EQ(0u, land->GetTileDrawLists()[0].count);
    EXPECT_TRUE(land->GetCellTextures(0)->empty());
    // No "tile geometry" step is recorded, unlike in the normal build.
    EXPECT_EQ(std::vector<std::string>{"tile set"}, land->steps);
}

}  // namespace
}  // namespace test
