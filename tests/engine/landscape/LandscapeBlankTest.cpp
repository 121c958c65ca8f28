/*
 * Checks the flat terrain that CreateBlank builds and what the device gets back when a landscape
 * is destroyed. A test sets up the level size or a tile set first, since the creation call reads
 * them, then compares the getters, the recorded steps and the device log with fixed expectations.
 * The two teardown tests first delete the fixture's own landscape, because the live counts cover
 * the whole device. They note the mask ids and clear the log just before the delete, so the log
 * afterwards describes the teardown.
 */
#include "LandscapeTileSetSupport.h"

#include <algorithm>

namespace test {
namespace {

class LandscapeBlank : public LandscapeTileSet
{
protected:
    // The first land type of the lowest priority lists S1 first.
    void PutTwoTypes()
    {
        // Rock is written first but has priority 1, and Empty shares priority 0 but has no tile,
        // so neither file order nor priority alone leads to S1. The masks are split three and one
        // over two sets, which makes MaskIds return four ids.
        PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='m1.dds'/><mask2 name='m2.dds'/>"
                   "<mask2 name='m3.dds'/></Set><Set name='B'><mask4 name='m4.dds'/></Set></AlphaSets>"
                   "<LandTypes><type name='Rock' priority='1'><tile file='R.dds'/></type>"
                   "<type name='Empty' priority='0'/>"
                   "<type name='Sand' priority='0'><tile file='S1.dds'/><tile file='S2.dds'/></type>"
                   "</LandTypes></TileSetName>");
    }
    // Flattens the ids set by set and list by list into a copy, which stays usable after the
    // landscape is deleted.
    std::vector<int> MaskIds()
    {
        std::vector<int> ids;
        for (const Landscape::TileSetEntry& set : tiles->GetAlphaSets())
            for (const auto& list : set.masks)
                ids.insert(ids.end(), list.begin(), list.end());
        return ids;
    }
    // ReleaseTexture calls of the id since the log was cleared.
    int Releases(int id)
    {
        const auto& calls = host.device.Log().Calls();
        return int(std::count_if(calls.begin(), calls.end(), [&](const RecordedCall& call) {
            return call.name == "ReleaseTexture" && call.Int(0) == id;
        }));
    }
    // Once the landscape under test is gone (and the fixture's own one),
    // the device holds nothing.
    void ExpectEverythingReleased()
    {
        EXPECT_EQ(0u, host.device.GetLiveTextureCount());
        EXPECT_EQ(0u, host.device.GetLiveVertexBufferCount());
        EXPECT_EQ(0u, host.device.GetLiveIndexBufferCount());
        EXPECT_EQ(0u, host.device.GetLiveQueryCount());
        // The message is streamed only when the check fails, so Errors()[0] is not evaluated on an
        // empty list.
        EXPECT_TRUE(host.device.Log().Errors().empty()) << host.device.Log().Errors()[0];
    }
};

TEST_F(LandscapeBlank, FlatDryGreyTerrainOfTheLevelsSize)
{
    level.levelSize = 16;
    KernelLog mark;
    ASSERT_TRUE(tiles->CreateBlank(5.5f));
    // This test puts no tile set in place: the failed open is logged, yet CreateBlank has returned
    // true.
    EXPECT_TRUE(mark.Contains(std::string("TileSet: cannot open resources ") + kTileSetPath));
    EXPECT_EQ(256, tiles->GetGridSize());
    EXPECT_EQ(64, tiles->GetCellGridSize());
    // A level size of 16 gives 16 * 16 = 256 grid squares a side, and samples sit on both outer
    // edges, hence 257 a side and 66049 in all.
    const size_t samples = 257 * 257;
    const float* heights = tiles->GetHeights();
    const uint32_t* colours = tiles->GetColorMap();
    const CVector* normals = tiles->GetNormals();
    ASSERT_TRUE(heights && colours && normals);
    for (size_t i = 0; i < samples; ++i)
    {
        // ASSERT ends the test at the first wrong sample; EXPECT could report tens of thousands of
        // failures.
        ASSERT_EQ(5.5f, heights[i]) << i;
        ASSERT_EQ(0xFF7F7F7Fu, colours[i]) << i;
        ASSERT_FLOAT_EQ(1.0f, normals[i].z) << i;  // straight up: (x, z, up)
    }
    const int16_t* water = tiles->GetWaterMap();
    ASSERT_NE(nullptr, water);
    EXPECT_TRUE(std::all_of(water, water + 64 * 64, [](int16_t v) { return v == 0; }));
    EXPECT_EQ(0.0f, tiles->GetWaterLevel(10, 10));
    ASSERT_EQ(size_t(64 * 64), tiles->GetTiles().size());
    for (int cell = 0; cell < 16 * 16; ++cell)
    {
        ASSERT_NE(nullptr, tiles->GetCellTextures(cell));
        ASSERT_TRUE(tiles->GetCellTextures(cell)->empty()) << cell;
    }
    // Cells run from 0 to 255, so 256 is the first index past the end and must give null.
    EXPECT_EQ(nullptr, tiles->GetCellTextures(16 * 16));
    EXPECT_TRUE(tiles->GetLoadAllTiles());
    EXPECT_EQ(std::string("data\\tiles\\"), tiles->GetTilesPath().c_str());
    // The square bounds cover the flat height.
    ASSERT_NE(nullptr, tiles->GetSquareBounds());
    EXPECT_LE(tiles->GetSquareBounds()[0].minHeight, 5.5f);
    EXPECT_GE(tiles->GetSquareBounds()[0].maxHeight, 5.5f);
}

TEST_F(LandscapeBlank, EveryTileShowsTheFirstTextureOfTheLowestPriority)
{
    PutTwoTypes();
    tiles->grassShadersLoad = false;  // ignored
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    // The exact list fixes the order, release before load and grass last. The grass step is still
    // recorded and CreateBlank still succeeded with grassShadersLoad off.
    EXPECT_EQ((std::vector<std::string>{"release water shaders", "load water shaders", "grass shaders"}), tiles->steps);
    EXPECT_EQ("data\\tiles\\S1.dds", TileName(0));
    ASSERT_EQ(3u, tiles->GetTileTextures().size());  // the whole tile set
    ASSERT_EQ(size_t(M * M), tiles->GetTiles().size());
    for (const Tile& tile : tiles->GetTiles())
    {
        ASSERT_EQ(0, tile.texture);
        ASSERT_EQ(0, tile.rotation);
        ASSERT_EQ(1, tile.layerCount);
        ASSERT_EQ(0, tile.layerTexture[0]);
        ASSERT_EQ(0, tile.layerMask[0]);
    }
    ASSERT_EQ(3u, tiles->GetTileDrawLists().size());
    // The 64 tiles became base patches of texture 0 in one buffer, and the
    // lists were emptied for the frames.
    EXPECT_EQ(0u, tiles->GetTileDrawLists()[0].count);
    EXPECT_EQ(0u, tiles->GetTileDrawLists()[1].count);
    ASSERT_EQ(1u, tiles->GetTileTextures()[0].vertexBuffers.size());
    EXPECT_TRUE(tiles->GetTileTextures()[1].vertexBuffers.empty());
    // Comparing two std::set objects needs identical types, so the expected value spells out the
    // comparator and the allocator.
    for (int cell = 0; cell < L * L; ++cell)
        EXPECT_EQ((std::set<int, std::less<int>, KernelAllocator<int>>{0}), *tiles->GetCellTextures(cell));
}

TEST_F(LandscapeBlank, AnEarlierLevelsTexturesAreCleared)
{
    PutTwoTypes();
    ReadMap({"Other.dds"});
    // Proves that the earlier texture really was in use; without this the checks after CreateBlank
    // could pass for no reason.
    ASSERT_EQ("data\\tiles\\Other.dds", TileName(tiles->GetTiles()[0].texture));
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    EXPECT_EQ("data\\tiles\\S1.dds", TileName(0));
    // The count is S1, S2 and R; a texture kept from the earlier map would make it four.
    EXPECT_EQ(3u, tiles->GetTileTextures().size());
    for (const auto& texture : tiles->GetTileTextures())
        EXPECT_NE("data\\tiles\\Other.dds", TextureName(texture.textureId));
}

TEST_F(LandscapeBlank, TileSetWithoutTexturesLeavesTilesWithoutLayers)
{
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='m1.dds'/></Set></AlphaSets>"
               "<LandTypes><type name='Empty'/></LandTypes></TileSetName>");
    // The only land type has no tile, so there is no texture to choose, and that still counts as
    // success.
    ASSERT_TRUE(tiles->CreateBlank(1.0f));
    EXPECT_TRUE(tiles->GetTileTextures().empty());
    EXPECT_TRUE(tiles->GetTileDrawLists().empty());
    ASSERT_EQ(size_t(M * M), tiles->GetTiles().size());
    for (const Tile& tile : tiles->GetTiles())
        ASSERT_EQ(0, tile.layerCount);
    for (int cell = 0; cell < L * L; ++cell)
        EXPECT_TRUE(tiles->GetCellTextures(cell)->empty());
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

TEST_F(LandscapeBlank, WithoutALevelNothingIsMade)
{
    // With no host the level size counts as 0, which is below the accepted range of 1 to 64.
    tiles->SetHost(nullptr);
    KernelLog mark;
    EXPECT_FALSE(tiles->CreateBlank(0.0f));
    EXPECT_TRUE(mark.Contains("Error: Landscape::CreateBlank -- LEVELSIZE 0 is outside 1 ... 64"));
    EXPECT_EQ(nullptr, tiles->GetHeights());
    // Empty steps show that the size is refused before any shader is released or loaded.
    EXPECT_TRUE(tiles->steps.empty());
}

TEST_F(LandscapeBlank, TeardownAfterTheBlankGivesEverythingBack)
{
    delete land;  // the fixture's landscape holds device objects of its own
    // Deleting a null pointer does nothing, while a second delete of the old address would be
    // undefined behaviour.
    land = nullptr;
    Renew();
    PutTwoTypes();
    ASSERT_TRUE(tiles->CreateBlank(0.0f));
    // The ids have to be read now, as the sets they come from go away with the landscape.
    std::vector<int> masks = MaskIds();
    ASSERT_EQ(4u, masks.size());
    // One landscape makes three queries, so six here would mean that the fixture's own one is
    // still alive.
    ASSERT_EQ(3u, host.device.GetLiveQueryCount());
    host.device.Log().Clear();
    delete tiles;
    tiles = nullptr;
    ExpectEverythingReleased();
    // Exactly one release each: 0 would be a leak and 2 a double release.
    for (int id : masks)
        EXPECT_EQ(1, Releases(id)) << id;
    const auto& calls = host.device.Log().Calls();
    // The order of the teardown: tiles, queries, masks, buffers, shaders.
    auto first = [&](const std::string& name, int64_t arg) {
        // Gives the position of the first matching call, or calls.size() if there is none. A
        // negative arg matches any call and skips reading its first argument.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name == name && (arg < 0 || calls[i].Int(0) == arg))
                return i;
        return calls.size();
    };
    size_t query = first("RenderQuery::Release", -1);
    // Tile textures go through ReleaseTexture too, so the mask is found by its id and not by the
    // call name alone.
    size_t mask = first("ReleaseTexture", masks[0]);
    size_t buffer = first("ReleaseIndexBuffer", -1);
    size_t shader = first("ShaderEffect::Release", -1);
    EXPECT_LT(first("ReleaseTexture", -1), query);  // a tile texture, released with the tiles
    EXPECT_LT(query, mask);
    EXPECT_LT(mask, buffer);
    EXPECT_LT(buffer, shader);
    // A call that was not found has the position calls.size(), so this last comparison, with the
    // strict chain before it, also proves that every one of these calls took place.
    EXPECT_LT(shader, calls.size());
}

TEST_F(LandscapeBlank, TeardownAfterAFullLoadGivesEverythingBack)
{
    delete land;
    land = nullptr;
    Renew();
    WriteFullLevel();
    PutTileSet("<TileSetName><AlphaSets><Set name='A'><mask1 name='m1.dds'/><mask3 name='m3.dds'/></Set>"
               "</AlphaSets><LandTypes><type name='Sand'><tile file='Sand.dds'/><tile file='Unused.dds'/></type>"
               "</LandTypes></TileSetName>");
    ASSERT_TRUE(tiles->Load());
    ASSERT_TRUE(tiles->FinishLoad());
    // The tile set lists two tiles but one texture is loaded, unlike CreateBlank, which takes the
    // whole tile set.
    ASSERT_EQ(1u, tiles->GetTileTextures().size());
    ASSERT_EQ(2u, MaskIds().size());
    std::vector<int> masks = MaskIds();
    host.device.Log().Clear();
    delete tiles;
    tiles = nullptr;
    ExpectEverythingReleased();
    for (int id : masks)
        EXPECT_EQ(1, Releases(id)) << id;
}

}  // namespace
}  // namespace test
