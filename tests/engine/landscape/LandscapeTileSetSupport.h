#pragma once
// Tile set and blank terrain tests' fixture: a landscape whose tile set
// reader runs as it is, the tile folder "data/tiles" of the test's folder,
// and readers of what the landscape and the device hold.
#include "LandscapeTestSupport.h"

#include <sys/stat.h>

namespace test {

static const char* const kTileSetPath = "data\\tiles\\TileInfo.xml";

// A landscape whose tile set reader runs as it is, with the water and grass
// shader steps of the blank terrain recorded.
class TileSetLandscape : public Landscape
{
public:
    std::vector<std::string> steps;
    bool grassShadersLoad = true;

protected:
    void ReleaseWaterShaders() override { steps.push_back("release water shaders"); }
    void LoadWaterShaders() override { steps.push_back("load water shaders"); }
    bool InitGrassShaders() override
    {
        steps.push_back("grass shaders");
        return grassShadersLoad;
    }
};

class LandscapeTileSet : public LandscapeTest
{
protected:
    LandscapeTileSet()
    {
        mkdir("data/tiles", 0755);
        tiles = new TileSetLandscape;
        tiles->SetHost(&level);
    }
    ~LandscapeTileSet() override { delete tiles; }

    // A new landscape in place of the one under test.
    void Renew()
    {
        delete tiles;
        tiles = new TileSetLandscape;
        tiles->SetHost(&level);
    }

    std::string TileSetFile() const { return folder.dir.path() + "/data/tiles/TileInfo.xml"; }
    void PutTileSet(const std::string& xml)
    {
        WriteFile(TileSetFile(), xml);
        Rescan();
    }
    // Reads a tile map of the level's size in the folder "data\tiles" whose
    // tiles all show the first of the names.
    void ReadMap(const std::vector<std::string>& names)
    {
        ASSERT_TRUE(tiles->PrepareGrids(L));
        std::vector<std::pair<uint16_t, uint16_t>> grid(M * M, {0, 0});
        WriteChunkFile(LevelFile("t.tile"), "TILEMAP", 1, {{0x0BADF00D, TileChunk(M, names, grid)}});
        Rescan();
        ASSERT_TRUE(tiles->ReadTiles("data\\levels\\test\\t.tile"));
    }
    std::string TextureName(int id) { return host.device.GetTextureName(id); }
    // The device name of tile texture index.
    std::string TileName(int index)
    {
        const auto& table = tiles->GetTileTextures();
        return index >= 0 && size_t(index) < table.size() ? TextureName(table[size_t(index)].textureId) : "?";
    }
    std::vector<std::string> TileNames(const KVector<int>& indices)
    {
        std::vector<std::string> out;
        for (int index : indices)
            out.push_back(TileName(index));
        return out;
    }
    std::vector<std::string> TypeNames()
    {
        std::vector<std::string> out;
        for (const Landscape::LandType& type : tiles->GetLandTypes())
            out.push_back(type.name.c_str());
        return out;
    }
    std::vector<std::string> SetNames()
    {
        std::vector<std::string> out;
        for (const Landscape::TileSetEntry& set : tiles->GetAlphaSets())
            out.push_back(set.name.c_str());
        return out;
    }
    // Every texture file loaded since the log was cleared, in order.
    std::vector<std::string> Loaded()
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : host.device.Log().Calls())
            if (call.name == "LoadTexture")
                out.push_back(call.Text(0));
        return out;
    }

    TileSetLandscape* tiles = nullptr;
};

}  // namespace test
