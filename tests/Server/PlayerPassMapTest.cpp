// The player pass map: the two file versions, save and load, a file made by
// hand from the format, damaged files that must leave the map as it was,
// and the world's loader making its pass cells through a host that
// forwards to the map.
#include "Server/PlayerPassMap.h"

#include "../engine/world/WorldTestSupport.h"
#include "file/ChunkFile.h"
#include "file/LittleEndian.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file has side 8 with only (2, 3) and (7, 0) blocked; the map test and the world test both
// depend on those two squares.
std::string HandMadeFile()
{
    return std::string(PV_TEST_DATA) + "/leveldata/player_passmap.bin";
}

// A chunk file of any title and version; the data chunk holds side and
// words unless chunkWords is negative (then no data chunk at all).
void WriteMapFile(const std::string& path, const char* title, uint32_t version, int32_t side, int chunkWords,
                  const std::vector<uint32_t>& words = {})
{
    // The ASSERT checks need a void function, and a failure in one leaves this helper only: the
    // calling test carries on.
    ChunkFile file;
    ASSERT_EQ(CHUNK_OK, file.Open(path.c_str(), CHUNK_WRITE));
    file.SetName(title);
    file.SetVersion(version);
    if (chunkWords < 0)
    {
        // The file is still well formed and holds a chunk, just not the one the map looks for.
        file.AddChunk(0x1234);
        file.AppendData(0x1234, 4, "none");
    }
    else
    {
        // The data chunk is the side followed by the bit words, all 32-bit little-endian. A
        // negative side passes through the cast with its bits unchanged, so -5 reads back as -5.
        // Words the caller does not supply are written as 0.
        std::vector<uint8_t> bytes;
        AppendU32(bytes, uint32_t(side));
        for (int i = 0; i < chunkWords; ++i)
            AppendU32(bytes, i < int(words.size()) ? words[size_t(i)] : 0u);
        file.AddChunk(PlayerPassMap::kDataChunk);
        file.AppendData(PlayerPassMap::kDataChunk, uint32_t(bytes.size()), bytes.data());
    }
    ASSERT_EQ(CHUNK_OK, file.Close());
}

class PlayerPassMapTest : public ::testing::Test
{
protected:
    test::TempDir dir;
};

TEST_F(PlayerPassMapTest, AVersionOneFileLoadsAtDoubleResolution)
{
    // Side 4: squares (0, 1), (2, 3) and (3, 0) passable.
    auto bit = [](int x, int y) { return 1u << (x * 4 + y); };
    // The bit number is x * 4 + y, which gives bits 1, 11 and 12 and the word 0x1802. All 16
    // squares fit in one word, and a set bit means passable.
    const uint32_t word = bit(0, 1) | bit(2, 3) | bit(3, 0);
    WriteMapFile(dir.file("v1.bin"), "PLAYERPASSMAP", 1, 4, 1, {word});
    PlayerPassMap map;
    ASSERT_TRUE(map.LoadFromFile(dir.file("v1.bin").c_str()));
    ASSERT_EQ(8, map.GetSideSize());
    for (unsigned x = 0; x < 8; ++x)
        for (unsigned y = 0; y < 8; ++y)
        {
            // Each stored square covers two by two squares of the loaded map: (2, 3) becomes x 4
            // to 5 and y 6 to 7. Integer division leads from a loaded square back to its source.
            const bool source = (word & bit(int(x / 2), int(y / 2))) != 0;
            EXPECT_EQ(source, map.IsPassable(x, y)) << x << "," << y;
        }
}

TEST_F(PlayerPassMapTest, AVersionTwoSaveLoadsBackWithItsChunkSize)
{
    PlayerPassMap map;
    map.Create(8, false);
    // The 64 squares would fit in two words, yet the map keeps a third. The chunk size below and
    // the refusal of a file with two words depend on this count.
    EXPECT_EQ(3u, map.GetWordCount());
    map.SetPassable(0, 0, true);
    map.SetPassable(7, 7, true);
    // This square lies off the diagonal, so a save and load that swapped x and y would be noticed.
    map.SetPassable(3, 5, true);
    ASSERT_TRUE(map.SaveToFile(dir.file("saved.bin").c_str()));

    ChunkFile file;
    ASSERT_EQ(CHUNK_OK, file.Open(dir.file("saved.bin").c_str(), CHUNK_READ));
    ChunkInfo info;
    ASSERT_EQ(CHUNK_OK, file.GetChunkInfo(PlayerPassMap::kDataChunk, info));
    // 4 bytes for the side and 3 * 4 for the words.
    EXPECT_EQ(4u + 12u, info.size);
    uint32_t version = 0;
    file.GetVersion(version);
    EXPECT_EQ(2u, version);
    file.Close();

    PlayerPassMap back;
    ASSERT_TRUE(back.LoadFromFile(dir.file("saved.bin").c_str()));
    ASSERT_EQ(8, back.GetSideSize());
    for (unsigned x = 0; x < 8; ++x)
        for (unsigned y = 0; y < 8; ++y)
            EXPECT_EQ(map.IsPassable(x, y), back.IsPassable(x, y)) << x << "," << y;
}

TEST_F(PlayerPassMapTest, TheHandMadeFileLoadsAndIsWrittenByteForByte)
{
    PlayerPassMap map;
    ASSERT_TRUE(map.LoadFromFile(HandMadeFile().c_str()));
    ASSERT_EQ(8, map.GetSideSize());
    for (unsigned x = 0; x < 8; ++x)
        for (unsigned y = 0; y < 8; ++y)
        {
            const bool blocked = (x == 2 && y == 3) || (x == 7 && y == 0);
            EXPECT_EQ(!blocked, map.IsPassable(x, y)) << x << "," << y;
        }
    ASSERT_TRUE(map.SaveToFile(dir.file("again.bin").c_str()));
    // Comparing whole files also covers what IsPassable cannot show: the title, the version, the
    // chunk layout and the bits of the third word past the last square.
    EXPECT_EQ(test::ReadFile(HandMadeFile()), test::ReadFile(dir.file("again.bin")));
}

TEST_F(PlayerPassMapTest, DamagedFilesAreRefusedAndLeaveTheMap)
{
    // The title must match whole, so a longer and a shorter form both fail. Sides fail for being
    // zero, negative or too large; 46341 is the first whose square overflows a signed 32-bit int,
    // and 4097 in version 1 would double to 8194. The rest lack data: side 100 needs 10000 bits
    // and ten words hold 320. The line reports the side as stored, not doubled, and 0 when there
    // is no data chunk.
    struct Case
    {
        const char* title;
        uint32_t version;
        int32_t side;
        int words;
        const char* line;
    } cases[] = {
        {"PLAYERPASSMAX", 2, 8, 3, "Error: Bad player passmap format title: 'PLAYERPASSMAX'"},
        {"PLAYERPASSMAPS", 2, 8, 3, "Error: Bad player passmap format title: 'PLAYERPASSMAPS'"},
        {"PLAYERPASS", 2, 8, 3, "Error: Bad player passmap format title: 'PLAYERPASS'"},
        {"PLAYERPASSMAP", 3, 8, 3, "Error: Wrong player passmap format version: 3"},
        {"PLAYERPASSMAP", 0, 8, 3, "Error: Wrong player passmap format version: 0"},
        {"PLAYERPASSMAP", 2, 0, 1, "Error: Bad player passmap size: 0"},
        {"PLAYERPASSMAP", 2, -5, 1, "Error: Bad player passmap size: -5"},
        {"PLAYERPASSMAP", 2, 8193, 1, "Error: Bad player passmap size: 8193"},
        {"PLAYERPASSMAP", 2, 46341, 1, "Error: Bad player passmap size: 46341"},
        {"PLAYERPASSMAP", 1, 4097, 1, "Error: Bad player passmap size: 4097"},
        {"PLAYERPASSMAP", 2, 8, 2, "Error: Bad player passmap size: 8"},
        {"PLAYERPASSMAP", 1, 100, 10, "Error: Bad player passmap size: 100"},
        {"PLAYERPASSMAP", 2, 8, -1, "Error: Bad player passmap size: 0"},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir.file("bad.bin");
        WriteMapFile(path, c.title, c.version, c.side, c.words);
        PlayerPassMap map;
        // The small map with one blocked square is what a refused load must leave alone, so the
        // loader has to finish its checks before it changes the size or any square.
        map.Create(2, true);
        map.SetPassable(1, 0, false);
        test::KernelLog log;
        EXPECT_FALSE(map.LoadFromFile(path.c_str())) << c.line;
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        ASSERT_EQ(2, map.GetSideSize()) << c.line;
        EXPECT_TRUE(map.IsPassable(0, 0));
        EXPECT_FALSE(map.IsPassable(1, 0));
    }
    PlayerPassMap map;
    test::KernelLog log;
    EXPECT_FALSE(map.LoadFromFile(dir.file("none.bin").c_str()));
    EXPECT_TRUE(log.Contains("Couldn't load player pass map from file " + dir.file("none.bin")));
    EXPECT_TRUE(map.IsEmpty());
}

TEST_F(PlayerPassMapTest, AnEmptyMapWritesNoFileAndIndicesOutsideAreRefused)
{
    PlayerPassMap map;
    EXPECT_FALSE(map.SaveToFile(dir.file("empty.bin").c_str()));
    EXPECT_TRUE(test::ReadFile(dir.file("empty.bin")).empty());
    test::AssertRecorder asserts;
    // A refused Create leaves the map empty, which is why the next Create(4) raises nothing. The
    // one after it asserts because the map is now in use, making two assertions in all.
    map.Create(0, true);
    EXPECT_TRUE(asserts.Saw("sideLength > 0 && IsEmpty()"));
    map.Create(4, true);
    map.Create(4, true);
    EXPECT_EQ(2u, asserts.expressions().size());
    // 4 is the first index outside. Reading there answers "not passable" and writing there
    // asserts.
    EXPECT_FALSE(map.IsPassable(4, 0));
    map.SetPassable(0, 4, false);
    EXPECT_TRUE(asserts.Saw("x < m_sideSize && y < m_sideSize"));
    map.Fill(false);
    EXPECT_FALSE(map.IsPassable(3, 3));
}

// The pass-map group of the world host answered by a map, as the game's
// world host does.
class PassMapWorldHost : public WorldHost
{
public:
    bool LoadPlayerPassMap(const CStr& path) override { return map.Load(path); }
    bool IsPlayerPassable(int i, int j) override { return map.IsPassable(i, j); }
    void FreePlayerPassMap() override { map.Free(); }
    WorldPassMap map;
};

class PlayerPassMapWorldTest : public test::WorldTest
{
protected:
    // The base fixture and worldHost are already built when this body runs, and the host that was
    // set before is kept for the destructor.
    PlayerPassMapWorldTest() { m_previous = SetWorldHost(&worldHost); }
    // The old host is put back before worldHost is destroyed, so the world code is not left with a
    // pointer to a dead object.
    ~PlayerPassMapWorldTest() override { SetWorldHost(m_previous); }
    PassMapWorldHost worldHost;
    WorldHost* m_previous = nullptr;
};

TEST_F(PlayerPassMapWorldTest, TheWorldMakesOnePassCellPerClearBit)
{
    // The grid must have as many squares a side as the file, whose side is 8.
    ASSERT_TRUE(landscape->PrepareGrids(1));  // 8 pass squares a side
    LevelOf().SetText("PATH", (std::string(PV_TEST_DATA) + "/leveldata").c_str());
    LevelOf().SetText("PLAYERPASSMAP", "player_passmap.bin");
    ASSERT_TRUE(world->LoadWorld(Write("world.xml", "<World name=\"root\"></World>").c_str()));
    std::vector<std::string> cells;
    // The journal also takes other lines; the ten characters of the prefix pick out the pass
    // cells.
    for (const std::string& line : journal)
        if (line.compare(0, 10, "pass cell ") == 0)
            cells.push_back(line);
    // Only the two blocked squares make cells, and the other 62 make none. The order is checked as
    // well: x is the outer loop, since (2, 3) comes before (7, 0).
    EXPECT_EQ((std::vector<std::string>{"pass cell 2 3", "pass cell 7 0"}), cells);
    // The loader gives the map back through FreePlayerPassMap once the cells are made.
    EXPECT_TRUE(worldHost.map.GetMap().IsEmpty());
}

}  // namespace
