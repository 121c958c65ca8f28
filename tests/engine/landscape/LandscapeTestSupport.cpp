/*
 * Builds the byte strings of a level's files, writes them into a temporary level folder and ties a
 * landscape to a recording level and server host. U16, U32 and F32 make the low-byte-first pieces,
 * the chunk builders join them, and WriteFullLevel puts a whole level on disk. The landscape finds
 * files through the kernel's data sources, so Put and WriteChunkFile must be followed by Rescan,
 * while Remove and WriteFullLevel do that themselves.
 */
#include "LandscapeTestSupport.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "file/ChunkFile.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

RecordingLevel::RecordingLevel()
{
    // The level description's defaults of a level read from its file.
    texts = {{"PATH", "DATA\\levels\\TEST"},          {"BEACHSETS", "Beachsets.xml"},
             {"COLORMAP", "colormap.raw"},             {"HIGHMAP", "displace.bin"},
             {"DETMAP", "water.raw"},                  {"NORMALMAP", "NormalMap.bin"},
             {"TILES", "level.tile"},                  {"SHORELINE", "ShoreLine.bin"}};
    floats["WATERLEVEL"] = 6.0f;
}

CStr RecordingLevel::GetLevelText(const char* key)
{
    auto it = texts.find(key);
    // An unknown key gives an empty text, so a test can drop an entry from texts to play a level
    // without that setting.
    return CStr(it == texts.end() ? "" : it->second.c_str());
}

float RecordingLevel::GetLevelFloat(const char* key)
{
    auto it = floats.find(key);
    return it == floats.end() ? 0.0f : it->second;
}

void StepLandscape::TileSet(bool)
{
    steps.push_back("tile set");
    // With no map given, the step is only recorded. Otherwise entries for the same texture are
    // overwritten and the others stay.
    if (landTypes)
        for (const auto& entry : *landTypes)
            TextureLandTypes()[entry.first] = entry.second;
}

std::string U32(uint32_t v)
{
    std::string out;
    // The low byte goes first: 0x0BADF00D becomes 0D F0 AD 0B.
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
    return out;
}

std::string U16(uint16_t v)
{
    return std::string(1, char(v)) + char(v >> 8);
}

std::string F32(float v)
{
    uint32_t bits;
    // Copying the bits keeps the float's exact representation: 1.0f is 0x3F800000 and is written
    // as 00 00 80 3F.
    memcpy(&bits, &v, 4);
    return U32(bits);
}

void WriteChunkFile(const std::string& path, const char* type, uint32_t version,
                    const std::vector<std::pair<uint32_t, std::string>>& chunks)
{
    ChunkFile file;
    // A failed ASSERT leaves only this function, so the calling test runs on with the file missing
    // or incomplete.
    ASSERT_EQ(CHUNK_OK, file.Open(path.c_str(), CHUNK_WRITE));
    file.SetName(type);
    file.SetVersion(version);
    for (const auto& chunk : chunks)
    {
        file.AddChunk(chunk.first);
        file.AppendData(chunk.first, uint32_t(chunk.second.size()), chunk.second.data());
    }
    ASSERT_EQ(CHUNK_OK, file.Close());
}

LevelFolder::LevelFolder()
{
    char cwd[4096];
    m_oldCwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
    EXPECT_EQ(0, chdir(dir.path().c_str()));
    mkdir("data", 0755);
    mkdir("data/Levels", 0755);
    mkdir("data/Levels/Test", 0755);
}

LevelFolder::~LevelFolder()
{
    // Forgotten before the move back, while the relative name "data" still means the temporary
    // folder. The members, dir among them, are destroyed only after this body, when the working
    // directory has already left it.
    g_Kernel->GetDataSources()->ForgetDirectory("data");
    EXPECT_EQ(0, chdir(m_oldCwd.c_str()));
}

LandscapeTest::LandscapeTest()
{
    // The folder member is built before this body runs, so Rescan below already sees the temporary
    // working directory.
    previousHost = SetServerHost(&host);
    land = new StepLandscape;
    land->SetHost(&level);
    Rescan();
}

LandscapeTest::~LandscapeTest()
{
    // The landscape goes while its server host is still installed and the level it points to still
    // exists.
    delete land;
    SetServerHost(previousHost);
}

std::string LandscapeTest::LevelFile(const std::string& name) const
{
    return folder.dir.path() + "/data/Levels/Test/" + name;
}

void LandscapeTest::Put(const std::string& name, const std::string& bytes)
{
    WriteFile(LevelFile(name), bytes);
}

void LandscapeTest::Remove(const std::string& name)
{
    std::remove(LevelFile(name).c_str());
    Rescan();
}

void LandscapeTest::Rescan()
{
    DataSources* sources = g_Kernel->GetDataSources();
    // Forgetting first drops the entries of files that were deleted since the last scan.
    sources->ForgetDirectory("data");
    sources->AddDirectory("data", "*.*", true);
}

std::string LandscapeTest::Heights16() const
{
    std::string out;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            out += U16(uint16_t(c + 100 * r));
    return out;
}

std::string LandscapeTest::Colours() const
{
    std::string out;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            out += U32(0xff000000u | uint32_t(r << 8 | c));
    return out;
}

std::string LandscapeTest::NormalChunk(int16_t c1, int16_t c2) const
{
    // The byte count leads: 33 * 33 pairs of 4 bytes make 4356.
    std::string out = U32((N + 1) * (N + 1) * 4);
    for (int i = 0; i < (N + 1) * (N + 1); ++i)
        out += U16(uint16_t(c1)) + U16(uint16_t(c2));
    return out;
}

std::string TileChunk(int perSide, const std::vector<std::string>& names,
                      const std::vector<std::pair<uint16_t, uint16_t>>& tiles, const std::string& folder)
{
    // The length leaves out the closing zero: "data\tiles" is written as 10, then 11 bytes.
    std::string out = U32(uint32_t(perSide)) + U32(uint32_t(folder.size())) + folder + '\0';
    out += U32(uint32_t(names.size()));
    for (const std::string& name : names)
        out += U32(uint32_t(name.size())) + name + '\0';
    for (const auto& tile : tiles)
        out += U16(tile.first) + U16(tile.second);
    return out;
}

void LandscapeTest::WriteFullLevel()
{
    // The names on disk differ in case from those RecordingLevel gives, such as "Displace.bin" and
    // "displace.bin", so loading them depends on a lookup that ignores case.
    Put("Beachsets.xml",
        "<Beachsets>\n"
        "  <Wave tcomp=\"0\" tlevel=\"0.7\" scomp=\"-2\" slevel=\"3.5\" texture=\"data\\shore.tga\"/>\n"
        "  <Wave tlevel=\"0.3\" scomp=\"1\" slevel=\"9\" texture=\"data\\missing.tga\"/>\n"
        "</Beachsets>\n");
    Put("ColorMap.raw", Colours());
    Put("Displace.bin", Heights16());
    Put("Water.raw", std::string(M * M, '\xFF'));
    WriteChunkFile(LevelFile("NormalMap.bin"), "RIV", 1, {{0x0BADF00D, NormalChunk(0, 0)}});
    WriteChunkFile(LevelFile("ShoreLine.bin"), "SFF", 1,
                   {{1, U32(1) + U32(2) + F32(1) + F32(2) + F32(3) + F32(4) + F32(5) + F32(6)}});
    std::vector<std::pair<uint16_t, uint16_t>> tiles(M * M, {0, 1});
    WriteChunkFile(LevelFile("Level.tile"), "TILEMAP", 1, {{0x0BADF00D, TileChunk(M, {"Sand.dds"}, tiles)}});
    Rescan();
}

std::vector<std::string> LandscapeTest::Messages(const std::vector<std::string>& parts) const
{
    std::vector<std::string> out;
    for (const std::string& line : log.Since())
        for (const std::string& part : parts)
            if (line.find(part) != std::string::npos)
            {
                // The text before the match is cut off. The first listed part that fits decides,
                // and the break keeps a line from being returned twice.
                out.push_back(line.substr(line.find(part)));
                break;
            }
    return out;
}

}  // namespace test
