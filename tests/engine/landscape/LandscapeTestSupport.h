#pragma once
// Landscape tests' fixture: a recording level host, a server host with the
// recording render device, statistics groups and counters, and a builder
// that writes a level of land size 2 (N = 32, M = 8) into a temporary
// folder below the working directory, found through the data sources.
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

class RecordingLevel : public LandscapeHost
{
public:
    RecordingLevel();
    CStr GetLevelText(const char* key) override;
    int GetLevelSize() override { return levelSize; }
    float GetLevelFloat(const char* key) override;
    void SetWaterLevel(float level) override { waterLevelSets.push_back(level); floats["WATERLEVEL"] = level; }

    int levelSize = 2;
    std::map<std::string, std::string> texts;
    std::map<std::string, float> floats;
    std::vector<float> waterLevelSets;
};

class LandscapeServerHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }
    StatGroupRegistry* GetStatGroups() override { return &groups; }

    RecordingRenderDevice device;
    NameIndexRegistry statistics;
    SceneServers servers;
    StatGroupRegistry groups;
};

// A landscape whose later load steps record that they were reached.
class StepLandscape : public Landscape
{
public:
    std::vector<std::string> steps;
    std::map<int, int>* landTypes = nullptr;  // given to the tile set step

protected:
    void SetUpWaterRendering() override { steps.push_back("water"); }
    void BuildShoreLinesFromMaps() override { steps.push_back("shore builder"); }
    void BuildShores() override { steps.push_back("shores"); }
    void LoadGrass(const CStr& path) override { steps.push_back(std::string("grass ") + path.c_str()); }
    void BuildSolidLandscape() override { steps.push_back("solid"); }
    void BuildTileGeometry() override { steps.push_back("tile geometry"); }
    void TileSet(bool load) override;
};

std::string U32(uint32_t v);
std::string U16(uint16_t v);
std::string F32(float v);

// A tile map chunk: tiles per side, the texture folder, the names, then
// each tile's (texture, rotation) pair.
std::string TileChunk(int perSide, const std::vector<std::string>& names,
                      const std::vector<std::pair<uint16_t, uint16_t>>& tiles,
                      const std::string& folder = "data\\tiles");

// A chunk container written with the engine's writer.
void WriteChunkFile(const std::string& path, const char* type, uint32_t version,
                    const std::vector<std::pair<uint32_t, std::string>>& chunks);

// While it lives, the working directory is a temporary folder holding the
// empty level folder "data/Levels/Test"; on the way out the data sources
// forget "data" and the old working directory comes back.
class LevelFolder
{
public:
    LevelFolder();
    ~LevelFolder();
    LevelFolder(const LevelFolder&) = delete;
    LevelFolder& operator=(const LevelFolder&) = delete;

    TempDir dir;

private:
    std::string m_oldCwd;
};

// The level under test: working directory moved to a temporary folder, the
// level folder "data/Levels/Test" on disk, PATH spelled "DATA\levels\TEST".
class LandscapeTest : public ::testing::Test
{
protected:
    static constexpr int L = 2;
    static constexpr int N = 32;
    static constexpr int M = 8;

    LandscapeTest();
    ~LandscapeTest() override;

    // The file of the level folder on disk.
    std::string LevelFile(const std::string& name) const;
    void Put(const std::string& name, const std::string& bytes);
    void Remove(const std::string& name);
    // The data sources learn the folder's files again.
    void Rescan();
    // All files of a complete level: beach sets, colours, u16 heights (the
    // sample (c, r) holds c + 100 r), byte water, normal map, shore lines,
    // tile map.
    void WriteFullLevel();
    std::string Heights16() const;
    std::string Colours() const;
    std::string NormalChunk(int16_t c1, int16_t c2) const;
    // The log's messages since the mark that contain one of the parts.
    std::vector<std::string> Messages(const std::vector<std::string>& parts) const;

    LevelFolder folder;
    RecordingLevel level;
    LandscapeServerHost host;
    ServerHost* previousHost = nullptr;
    StepLandscape* land = nullptr;
    KernelLog log;
};

}  // namespace test
