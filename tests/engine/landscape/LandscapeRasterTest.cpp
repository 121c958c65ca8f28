/*
 * Checks the readers and writers of a level's ground data: heights, colours, water, normals and
 * shore lines. Bytes are handed to the parsers directly or go through files in the test level's
 * directory, and the grids are then compared with what was stored. Input of a size or form a
 * reader does not take must be refused and leave the grids as they were. PrepareGrids puts the
 * grids back to their defaults, which is how a test can tell loaded data from what was there
 * before. A file written during a test is followed by Rescan before it is loaded by its data path.
 */
#include "LandscapeTestSupport.h"

#include "core/Kernel.h"
#include "core/Random.h"
#include "support/FileFixtures.h"

#include <cmath>

namespace test {
namespace {

using LandscapeRaster = LandscapeTest;

TEST_F(LandscapeRaster, HeightLayoutIsChosenBySize)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    const size_t n2 = size_t(N) * N;
    struct Case
    {
        size_t size;
        bool accepted;
        float first;  // height of sample (0, 0)
    };
    // Two bytes a sample must fit exactly, while four bytes a sample may be followed by extra
    // ones. Sizes between the two layouts are refused, as n2 * 4 - 1 shows. A stored 1000 stands
    // for 1000 * 0.12 = 120.
    const std::vector<Case> cases = {
        {n2 * 2, true, 1000 * 0.12f}, {n2 * 2 + 1, false, 0}, {n2 * 2 - 1, false, 0},
        {n2 * 4, true, 1000.5f},      {n2 * 4 + 3, true, 1000.5f}, {n2 * 4 - 1, false, 0}, {0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::string bytes;
        if (c.size >= n2 * 4)
            for (size_t i = 0; i < n2; ++i)
                bytes += F32(1000.5f);
        else
            for (size_t i = 0; i < n2; ++i)
                bytes += U16(1000);
        // Cuts or pads the samples to the size under test, which makes the sizes one byte off.
        bytes.resize(c.size, '\0');
        // Clears what the case before loaded, so that a refused size is seen to leave height 0.
        ASSERT_TRUE(land->PrepareGrids(L));
        EXPECT_EQ(c.accepted, land->ParseHeightField(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_FLOAT_EQ(c.first, land->GetHeights()[0]);
        EXPECT_FLOAT_EQ(c.first, land->GetHeights()[N]);  // column N repeats N - 1
    }
}

TEST_F(LandscapeRaster, SixteenBitHeightsAreUnsigned)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    // The values lie around the point where a signed reading would turn negative: 32768 * 0.12 is
    // 3932.16 and would come out as -3932.16.
    const uint16_t stored[] = {0, 1000, 32767, 32768, 40000, 65535};
    std::string bytes;
    for (size_t i = 0; i < size_t(N) * N; ++i)
        bytes += U16(stored[i % 6]);
    ASSERT_TRUE(land->ParseHeightField(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    const float expected[] = {0.0f, 120.0f, 3932.04f, 3932.16f, 4800.0f, 7864.2f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], land->GetHeights()[i], 0.01f) << stored[i];
}

TEST_F(LandscapeRaster, ColourMapShorterThanTheGridIsRefused)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    std::string bytes = Colours();
    EXPECT_FALSE(land->ParseColorMap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1));
    // Still the default colour: a map one byte short changes nothing, not even the entries it does
    // hold.
    EXPECT_EQ(0xff7f7f7fu, land->GetColorMap()[1]);
    EXPECT_TRUE(land->ParseColorMap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(0xff000001u, land->GetColorMap()[1]);
    // The grid has N + 1 entries a row, so this is the border column of row 1, which the file does
    // not store; it repeats the column before it.
    EXPECT_EQ(0xff00011fu, land->GetColorMap()[N + (N + 1)]);
}

TEST_F(LandscapeRaster, WaterLayoutAndByteLevels)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    std::string bytes(M * M, '\0');
    // In the layout of one byte a cell, 0xFF marks water at the level passed in, and 0xFE shows
    // that no other high value does.
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    ASSERT_TRUE(land->ParseWaterMap(p, bytes.size(), 6.0f));
    // The level is stored in whole steps of 0.12: 6.0 / 0.12 = 50. Further down, 1.0 / 0.12 = 8.33
    // is cut to 8, so the level read back is 0.96 and not 1.
    EXPECT_EQ(50, land->GetWaterMap()[0]);
    EXPECT_EQ(0, land->GetWaterMap()[1]);
    EXPECT_FLOAT_EQ(50 * 0.12f, land->GetWaterLevel(0, 0));
    ASSERT_TRUE(land->ParseWaterMap(p, bytes.size(), 1.0f));
    EXPECT_EQ(8, land->GetWaterMap()[0]);
    EXPECT_FLOAT_EQ(0.96f, land->GetWaterLevel(0, 0));
    EXPECT_FALSE(land->ParseWaterMap(p, bytes.size() - 1, 1.0f));
    std::string shorts;
    // Two bytes a cell hold signed steps of their own, and the 6.0 passed with them has no effect.
    // The values run from -3 up to M * M - 4.
    for (int i = 0; i < M * M; ++i)
        shorts += U16(uint16_t(int16_t(i - 3)));
    ASSERT_TRUE(land->ParseWaterMap(reinterpret_cast<const uint8_t*>(shorts.data()), shorts.size(), 6.0f));
    EXPECT_EQ(-3, land->GetWaterMap()[0]);
    EXPECT_EQ(M * M - 4, land->GetWaterMap()[M * M - 1]);
}

TEST_F(LandscapeRaster, NormalChunkIsCheckedAndRebuildsItsUpComponent)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    std::string chunk = NormalChunk(0, 0);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(chunk.data());
    ASSERT_TRUE(land->ParseNormalChunk(p, chunk.size()));
    EXPECT_FLOAT_EQ(1.0f, land->GetNormals()[7].z);
    EXPECT_FALSE(land->ParseNormalChunk(p, chunk.size() - 1));
    // The chunk starts with its count of normals. The size is right here and the count is not, so
    // this shows that both are checked.
    std::string wrongCount = U32(12) + chunk.substr(4);
    EXPECT_FALSE(land->ParseNormalChunk(reinterpret_cast<const uint8_t*>(wrongCount.data()), wrongCount.size()));
    // Both components at full scale: the radicand is negative and clamped.
    std::string steep = NormalChunk(32767, 32767);
    ASSERT_TRUE(land->ParseNormalChunk(reinterpret_cast<const uint8_t*>(steep.data()), steep.size()));
    // With x and y both near 1 the radicand is 1 - 1 - 1 = -1, and without the clamp the root
    // would be NaN.
    EXPECT_FLOAT_EQ(0.0f, land->GetNormals()[0].z);
    EXPECT_FALSE(std::isnan(land->GetNormals()[0].z));
}

TEST_F(LandscapeRaster, NormalMapOfWrongTypeOrVersionIsRefusedWithItsMessage)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    // Each file has a single thing wrong: the version, the type, or the missing chunk. That ties
    // each message to its own check.
    WriteChunkFile(LevelFile("v2.bin"), "RIV", 2, {{0x0BADF00D, NormalChunk(0, 0)}});
    WriteChunkFile(LevelFile("xyz.bin"), "XYZ", 1, {{0x0BADF00D, NormalChunk(0, 0)}});
    WriteChunkFile(LevelFile("nochunk.bin"), "RIV", 1, {{7, "abcd"}});
    Rescan();
    EXPECT_FALSE(land->LoadNormalMap("data\\levels\\test\\v2.bin"));
    EXPECT_FALSE(land->LoadNormalMap("data\\levels\\test\\xyz.bin"));
    EXPECT_FALSE(land->LoadNormalMap("data\\levels\\test\\nochunk.bin"));
    EXPECT_EQ((std::vector<std::string>{"Error: Wrong normal map format version: 2",
                                        "Error: Wrong normal map file format: 'XYZ'",
                                        "Error: Normal map 'data\\levels\\test\\nochunk.bin' does not hold 1089 normals"}),
              Messages({"Error"}));
}

TEST_F(LandscapeRaster, ShoreFileWithoutSetKeepsTheSetAndBadFilesAreRefused)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    // Chunk 1 holds the number of lines and then, for each line, its number of points and three
    // floats a point. This is one line with the point (1, 2, 3) and one empty line.
    const std::string lines = U32(2) + U32(1) + F32(1) + F32(2) + F32(3) + U32(0);
    WriteChunkFile(LevelFile("noset.bin"), "SFF", 1, {{1, lines}});
    WriteChunkFile(LevelFile("nolines.bin"), "SFF", 1, {{2, U32(1) + U32(5)}});
    // Says two points but holds the floats of one. The file after it has sound lines and a set
    // that says three entries but holds one.
    WriteChunkFile(LevelFile("long.bin"), "SFF", 1, {{1, U32(1) + U32(2) + F32(1) + F32(2) + F32(3)}});
    WriteChunkFile(LevelFile("longset.bin"), "SFF", 1, {{1, lines}, {2, U32(3) + U32(5)}});
    Rescan();
    SetLandscapeEditing(1);
    // An entry from before the load, to show that a file without a set chunk leaves the set alone.
    land->GetShoreSet().insert(42);
    EXPECT_TRUE(land->LoadShoreLines("data\\levels\\test\\noset.bin"));
    EXPECT_EQ(2u, land->GetShoreLines().size());
    EXPECT_EQ(1u, land->GetShoreLines()[0].size());
    EXPECT_FLOAT_EQ(3.0f, land->GetShoreLines()[0][0].z);
    EXPECT_EQ(0u, land->GetShoreLines()[1].size());
    EXPECT_EQ(1u, land->GetShoreSet().size());
    EXPECT_EQ(std::vector<std::string>{"shores"}, land->steps);
    EXPECT_FALSE(land->LoadShoreLines("data\\levels\\test\\nolines.bin"));
    EXPECT_FALSE(land->LoadShoreLines("data\\levels\\test\\long.bin"));
    EXPECT_FALSE(land->LoadShoreLines("data\\levels\\test\\longset.bin"));
    EXPECT_EQ(2u, land->GetShoreLines().size());  // the refused files changed nothing
    EXPECT_EQ(1u, land->GetShoreSet().size());
    // The switch belongs to no landscape object, so it is put back for the tests that follow.
    SetLandscapeEditing(0);
}

TEST_F(LandscapeRaster, WritersRoundTripThroughTheReaders)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    // Normals of a slope, saved and read back within the 16-bit step.
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N; ++c)
            land->SetGridHeight(c, r, 0.5f * c * c + 2.0f * r);
    land->ComputeNormals(0, 0, N + 1, N + 1);
    // A copy, because preparing the grids again resets the normals it is taken from.
    std::vector<CVector> saved(land->GetNormals(), land->GetNormals() + (N + 1) * (N + 1));
    ASSERT_TRUE(land->SaveNormalMap(LevelFile("normals.bin").c_str()));
    ASSERT_TRUE(land->PrepareGrids(L));
    Rescan();
    ASSERT_TRUE(land->LoadNormalMap("data\\levels\\test\\normals.bin"));
    for (size_t i = 0; i < saved.size(); ++i)
    {
        // One 16-bit step is about 1 / 32767 = 0.00003, well within the tolerance for x and y. The
        // z component is rebuilt from those two, so their rounding adds up in it and it gets a
        // wider one.
        ASSERT_NEAR(saved[i].x, land->GetNormals()[i].x, 1e-4);
        ASSERT_NEAR(saved[i].y, land->GetNormals()[i].y, 1e-4);
        ASSERT_NEAR(saved[i].z, land->GetNormals()[i].z, 1e-3);
    }
    // The shore set comes back in editing mode.
    land->GetShoreLines().resize(1);
    land->GetShoreLines()[0].push_back(CVector(4, 5, 6));
    land->GetShoreSet().insert({9, 3, 7});
    ASSERT_TRUE(land->SaveShoreLines(LevelFile("shore.bin").c_str()));
    // Emptied so that what is found afterwards can have come from the file alone.
    land->GetShoreSet().clear();
    land->GetShoreLines().clear();
    Rescan();
    SetLandscapeEditing(1);
    ASSERT_TRUE(land->LoadShoreLines("data\\levels\\test\\shore.bin"));
    SetLandscapeEditing(0);
    ASSERT_EQ(1u, land->GetShoreLines().size());
    EXPECT_FLOAT_EQ(5.0f, land->GetShoreLines()[0][0].y);
    // Both sides are put into a std::set, so the order the landscape keeps its entries in does not
    // matter.
    EXPECT_EQ((std::set<int32_t>{3, 7, 9}), std::set<int32_t>(land->GetShoreSet().begin(), land->GetShoreSet().end()));
}

TEST_F(LandscapeRaster, ColourMapAtBorderZeroIsWhatTheReaderTakes)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    std::string colours = Colours();
    ASSERT_TRUE(land->ParseColorMap(reinterpret_cast<const uint8_t*>(colours.data()), colours.size()));
    ASSERT_TRUE(land->SaveColorMap(LevelFile("colours.raw").c_str(), 0));
    // The file must equal the input byte for byte, so the grid's extra border column and row are
    // not written.
    EXPECT_EQ(colours, ReadFile(LevelFile("colours.raw")));
}

TEST_F(LandscapeRaster, BorderedHeightMapIsFloatsFramedBySampleZero)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N; ++c)
            land->SetGridHeight(c, r, float(c + 100 * r) + 7.0f);
    // The added 7 makes sample (0, 0) differ from zero, so a frame filled with that sample can be
    // told from one filled with zeros.
    ASSERT_TRUE(land->SaveHeightMap(LevelFile("heights.raw").c_str(), 1));
    const std::string bytes = ReadFile(LevelFile("heights.raw"));
    // The frame is 16 samples wide on each side. Sample (3, 2) therefore lies at (19, 18) in the
    // file and holds 3 + 200 + 7 = 210.
    const int b = 16, w = N + 2 * b;
    ASSERT_EQ(size_t(w) * w * 4, bytes.size());
    auto at = [&](int col, int row) { return bytes.substr((size_t(col) + size_t(row) * w) * 4, 4); };
    EXPECT_EQ(F32(7.0f), at(0, 0));
    EXPECT_EQ(F32(7.0f), at(w - 1, w - 1));
    EXPECT_EQ(F32(7.0f + 3 + 200), at(b + 3, b + 2));
    EXPECT_EQ(F32(7.0f), at(b + N, b));  // column N lies outside the interior
}

TEST_F(LandscapeRaster, FailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(land->PrepareGrids(L));
    Put("old.raw", "old");
    {
        // Writes below the level's directory fail while this object lives. The inner scope ends
        // the fault before the file is read back.
        FileFault fault(FILECALL_WRITE, "Levels/Test", 112);
        EXPECT_FALSE(land->SaveColorMap(LevelFile("old.raw").c_str(), 0));
        EXPECT_FALSE(land->SaveHeightMap(LevelFile("old.raw").c_str(), 0));
    }
    // The old contents must survive, so a writer may not empty the target before the new data has
    // been written.
    EXPECT_EQ("old", ReadFile(LevelFile("old.raw")));
    Put("old.bin", "old");
    {
        FileFault fault(FILECALL_WRITE, "Levels/Test", 112);
        EXPECT_FALSE(land->SaveNormalMap(LevelFile("old.bin").c_str()));
        EXPECT_FALSE(land->SaveShoreLines(LevelFile("old.bin").c_str()));
    }
    EXPECT_EQ("old", ReadFile(LevelFile("old.bin")));
    // One message for each failed save, in the order of the calls above.
    EXPECT_EQ((std::vector<std::string>{"Couldn't save colormap to file:" + LevelFile("old.raw"),
                                        "Couldn't save height map to file:" + LevelFile("old.raw"),
                                        "Couldn't save normal map to file " + LevelFile("old.bin"),
                                        "Couldn't save shore line to file " + LevelFile("old.bin")}),
              Messages({"Couldn't"}));
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Arbitrary bytes of every size around the layouts' limits: the readers
// refuse or read, never past the bytes they were given (ASan watches).
TEST_F(LandscapeTest, ReadersTakeArbitraryBytesOfAnySize)
{
    ASSERT_TRUE(land->PrepareGrids(1));
    EngineSrand(7);
    std::vector<uint8_t> bytes(16 * 16 * 4 + 64);
    for (uint8_t& b : bytes)
        b = uint8_t(EngineRand());
    // The sizes lie on and beside the limits. With 16 by 16 samples, heights need 512 bytes in the
    // short layout and 1024 in the float one.
    for (size_t size : {size_t(0), size_t(3), size_t(15), size_t(16), size_t(31), size_t(32), size_t(511), size_t(512),
                        size_t(513), size_t(1023), size_t(1024), size_t(1025), bytes.size()})
    {
        // Copied to its exact size, so that a read one byte too far leaves the allocation and is
        // caught, instead of landing in the rest of the larger buffer.
        std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + size);
        land->ParseColorMap(exact.data(), exact.size());
        land->ParseHeightField(exact.data(), exact.size());
        land->ParseWaterMap(exact.data(), exact.size(), 6.0f);
        land->ParseNormalChunk(exact.data(), exact.size());
        land->ParseShoreChunks(exact.data(), exact.size(), exact.data(), exact.size());
    }
    // A shore chunk whose counts claim more than it holds.
    const std::string claims = U32(1) + U32(0x10000000);
    EXPECT_FALSE(land->ParseShoreChunks(reinterpret_cast<const uint8_t*>(claims.data()), claims.size(), nullptr, 0));
    // The grids may now hold arbitrary floats, NaN and infinity among them, and the bounds must
    // still be worked out without trouble.
    land->ComputeSquareBounds();
    EXPECT_EQ(1, land->GetLevelSize());
}

}  // namespace
}  // namespace test
