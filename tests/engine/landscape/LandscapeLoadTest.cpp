/*
 * Loads a small level written to disk by the fixture and checks what the landscape makes of it:
 * the messages it logs, the later steps it runs and the data it holds afterwards. Most tests write
 * a full level, take away or alter one thing, load, and compare the outcome with the full case.
 * Missing optional files leave the load successful with a fallback, whereas a missing height field
 * or a bad level size ends it. Settings of the shared client and loads that are to fail must be
 * arranged before the call that reads them.
 */
#include "LandscapeTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <regex>

namespace test {
namespace {

const char kPath[] = "DATA\\levels\\TEST\\";
// Picks out the messages that the tests compare. No expected list contains "ReadTiles", so such a
// message would make a comparison fail.
const std::vector<std::string> kParts = {"Cannot ", "Error", "Couldn't", "----------------------- ", "ReadTiles"};

// Elapsed milliseconds vary from run to run.
std::vector<std::string> Normalised(std::vector<std::string> lines)
{
    // Turns "Tiles loaded in: 17" into "Tiles loaded in: #". The minus sign is accepted too, and
    // the pattern must reach the end of the line.
    for (std::string& line : lines)
        line = std::regex_replace(line, std::regex("loaded in: [0-9-]+$"), "loaded in: #");
    return lines;
}

std::string P(const char* name)
{
    return std::string(kPath) + name;
}

using LandscapeLoad = LandscapeTest;

TEST_F(LandscapeLoad, FullLevelLogsOnlyTheTimedStagesAndRunsTheLaterStepsInOrder)
{
    WriteFullLevel();
    ASSERT_TRUE(land->Load());
    EXPECT_EQ((std::vector<std::string>{"----------------------- Normal map loaded in: #",
                                        "----------------------- Tiles loaded in: #",
                                        "----------------------- ShoreLine loaded in: #"}),
              Normalised(Messages(kParts)));
    EXPECT_EQ((std::vector<std::string>{"tile set", "water", "shores", "grass " + P("grass.xml"), "solid"}),
              land->steps);
    EXPECT_EQ(1u, land->GetShoreLines().size());
    EXPECT_EQ(12, land->GetViewDistance());
}

struct MissingCase
{
    const char* file;
    std::vector<std::string> messages;
    // The later steps in their order; they differ from the full level's when the missing file
    // makes another step do the work.
    std::vector<std::string> steps;
};

TEST_F(LandscapeLoad, EachOptionalFileMissingLogsItsFallback)
{
    const std::string t = "----------------------- Tiles loaded in: #";
    const std::string nm = "----------------------- Normal map loaded in: #";
    const std::string sl = "----------------------- ShoreLine loaded in: #";
    const std::vector<std::string> normal = {"tile set", "water", "shores", "grass " + P("grass.xml"), "solid"};
    // The messages quote the path as the loader spells it, so a file removed as "ColorMap.raw" is
    // reported as "colormap.raw". A missing shore line is the one case that changes the steps: the
    // shore builder takes the place of "shores".
    const std::vector<MissingCase> cases = {
        {"Beachsets.xml", {"Error:No Beachset.xml file", nm, t, sl}, normal},
        {"ColorMap.raw", {"Cannot read colormap: " + P("colormap.raw") + "using default values", nm, t, sl}, normal},
        {"Water.raw", {"Cannot open watermap: " + P("water.raw") + " using empty waterfield", nm, t, sl}, normal},
        {"NormalMap.bin", {"Error: Couldn't load normal map from file '" + P("NormalMap.bin") + "'", nm, t, sl}, normal},
        {"ShoreLine.bin",
         {nm, t, "Couldn't load shore line from file " + P("ShoreLine.bin"), sl},
         {"tile set", "water", "shore builder", "grass " + P("grass.xml"), "solid"}},
    };
    for (const MissingCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Written in full again, since the previous case removed a file.
        WriteFullLevel();
        Remove(c.file);
        // A fresh landscape for each case: a second load on the same one would append its beach
        // waves, and steps recorded earlier would mix with the new ones.
        delete land;
        land = new StepLandscape;
        land->SetHost(&level);
        KernelLog mark;
        // Moves the starting point of the log forward, so messages of earlier cases don't count.
        log = mark;
        ASSERT_TRUE(land->Load());
        EXPECT_EQ(c.messages, Normalised(Messages(kParts)));
        EXPECT_EQ(c.steps, land->steps);
    }
}

TEST_F(LandscapeLoad, MissingFilesGiveTheirDefaults)
{
    WriteFullLevel();
    Remove("ColorMap.raw");
    Remove("Water.raw");
    // Both bytes of each 16-bit sample are 1, so every height is 0x0101 = 257 units whatever the
    // byte order. Equal heights make the ground flat, which the normals below rely on.
    Put("Displace.bin", std::string(size_t(N) * N * 2, '\x01'));
    Remove("NormalMap.bin");
    ASSERT_TRUE(land->Load());
    for (int i = 0; i < (N + 1) * (N + 1); ++i)
        ASSERT_EQ(0xff7f7f7fu, land->GetColorMap()[i]);
    for (int i = 0; i < M * M; ++i)
        ASSERT_EQ(0, land->GetWaterMap()[i]);
    // Flat ground: every computed normal points straight up.
    const CVector& n = land->GetNormals()[5 + 7 * (N + 1)];
    EXPECT_FLOAT_EQ(0.0f, n.x);
    EXPECT_FLOAT_EQ(0.0f, n.y);
    EXPECT_FLOAT_EQ(1.0f, n.z);
    EXPECT_FLOAT_EQ(0.0f, level.floats["WATERLEVEL"]);
}

TEST_F(LandscapeLoad, MissingHeightFieldFailsTheLoad)
{
    WriteFullLevel();
    Remove("Displace.bin");
    EXPECT_FALSE(land->Load());
    EXPECT_EQ((std::vector<std::string>{"Cannot read heightfield: " + P("displace.bin")}), Messages(kParts));
    // Not even the first step, "tile set", may have run: the load gives up before it.
    EXPECT_TRUE(land->steps.empty());
}

TEST_F(LandscapeLoad, LevelSizeOutsideOneToSixtyFourIsRefused)
{
    WriteFullLevel();
    // The first sizes beyond either end of the range, and a negative one.
    for (int size : {0, 65, -1})
    {
        level.levelSize = size;
        KernelLog mark;
        log = mark;
        EXPECT_FALSE(land->Load());
        EXPECT_EQ((std::vector<std::string>{"Error: Landscape::Load -- LEVELSIZE " + std::to_string(size) +
                                            " is outside 1 ... 64"}),
                  Messages(kParts));
    }
}

TEST_F(LandscapeLoad, LastRowsRepeatRowNMinus3AndColumnNRepeatsNMinus1)
{
    WriteFullLevel();
    ASSERT_TRUE(land->Load());
    const float* h = land->GetHeights();
    const uint32_t* colours = land->GetColorMap();
    const int s = N + 1;
    // The file has N x N samples and the arrays (N + 1) x (N + 1), so the edges are filled by
    // repetition. Rows N - 2 to N are compared over their full width with row N - 3, whose own
    // column N repeats N - 1; the far corner thus holds the sample of column N - 1, row N - 3.
    for (int row = N - 2; row <= N; ++row)
        for (int col = 0; col <= N; ++col)
        {
            ASSERT_FLOAT_EQ(h[col + (N - 3) * s], h[col + row * s]);
            ASSERT_EQ(colours[col + (N - 3) * s], colours[col + row * s]);
        }
    for (int row = 0; row <= N - 3; ++row)
    {
        EXPECT_FLOAT_EQ(h[N - 1 + row * s], h[N + row * s]);
        EXPECT_EQ(colours[N - 1 + row * s], colours[N + row * s]);
    }
    // Sample (3, 2) held 3 + 200 in the file's 16-bit units.
    EXPECT_FLOAT_EQ(203 * 0.12f, h[3 + 2 * s]);
    EXPECT_EQ(0xff000203u, colours[3 + 2 * s]);
}

TEST_F(LandscapeLoad, BeachWavesReadTheirAttributesByTheCompFlags)
{
    WriteFullLevel();
    // Must come before the load, which is when the wave textures are fetched.
    host.device.FailLoad("data\\missing.tga");
    ASSERT_TRUE(land->Load());
    const auto& waves = land->GetBeachWaves();
    ASSERT_EQ(2u, waves.size());
    EXPECT_FLOAT_EQ(0.0f, waves[0].tcomp);
    EXPECT_FLOAT_EQ(0.1f, waves[0].tlevel);  // tcomp 0: tlevel ignored
    EXPECT_FLOAT_EQ(3.5f, waves[0].slevel);
    EXPECT_GE(waves[0].texture, 0);
    EXPECT_FLOAT_EQ(-1.0f, waves[1].tcomp);
    EXPECT_FLOAT_EQ(0.3f, waves[1].tlevel);
    EXPECT_FLOAT_EQ(2.0f, waves[1].slevel);  // scomp 1: slevel ignored
    EXPECT_EQ(-1, waves[1].texture);
    // The loaded wave texture is clamped and given the shores' mip bias; the
    // one that failed gets nothing.
    std::vector<std::string> states;
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "SetTextureState" && call.Int(0) == waves[0].texture)
            states.push_back(call.ToString());
    // The indices below need three entries; states set after those are left open.
    ASSERT_GE(states.size(), 3u);
    const std::string id = std::to_string(waves[0].texture);
    EXPECT_EQ("SetTextureState(" + id + ", 3, 3)", states[0]);
    EXPECT_EQ("SetTextureState(" + id + ", 4, 3)", states[1]);
    EXPECT_EQ("SetTextureState(" + id + ", 7, -2.5)", states[2]);
    // A second load appends its waves.
    ASSERT_TRUE(land->Load());
    EXPECT_EQ(4u, land->GetBeachWaves().size());
}

TEST_F(LandscapeLoad, ViewDistanceFollowsTheDivider)
{
    WriteFullLevel();
    ConsoleVar& divider = g_Kernel->GetClient()->lsViewDistanceDivider;
    const CStr saved = divider.GetText();
    // The results fit int(4 + 8 x divider) with the divider held between 0 and 1: 0.1 gives 4.8
    // and so 4, 0.8 gives 10.4 and so 10, while 2.0 stops at 12.
    const std::vector<std::pair<const char*, int>> cases = {{"0.1", 4}, {"0.8", 10}, {"1.0", 12}, {"2.0", 12}, {"0.0", 4}};
    for (const auto& c : cases)
    {
        divider.SetFromString(c.first, true);
        ASSERT_TRUE(land->Load());
        EXPECT_EQ(c.second, land->GetViewDistance()) << c.first;
    }
    divider.SetFromString("1.0", true);
    float start = 0, end = 0;
    // No load follows the change, yet the distances must match the new divider. With 12 squares of
    // 128, the end is (12 - 0.8) x 128 = 1433.6 and the start a sixth of the full distance, 1536 /
    // 6 = 256. With 4 squares they are 409.6 and 85.333.
    land->GetViewDistances(start, end);
    EXPECT_FLOAT_EQ(256.0f, start);
    EXPECT_FLOAT_EQ(1433.6f, end);
    divider.SetFromString("0.0", true);
    land->GetViewDistances(start, end);
    EXPECT_NEAR(85.333f, start, 1e-3);
    EXPECT_FLOAT_EQ(409.6f, end);
    divider.SetFromString(saved.c_str(), true);
}

TEST_F(LandscapeLoad, OutOfRangeAccessorsAnswerNeutralValues)
{
    WriteFullLevel();
    ASSERT_TRUE(land->Load());
    EXPECT_FLOAT_EQ(0.0f, land->GetWaterLevel(-1, 0));
    EXPECT_FLOAT_EQ(0.0f, land->GetWaterLevel(M, 0));
    EXPECT_FLOAT_EQ(0.0f, land->GetWaterLevel(0, M));
    // The last valid cell, next to the ones refused above: 50 units of 0.12 make 6.
    EXPECT_FLOAT_EQ(50 * 0.12f, land->GetWaterLevel(M - 1, M - 1));
    EXPECT_EQ(M, land->GetCellGridSize());
    EXPECT_FALSE(land->HasWaterInSquare(-1, 0));
    EXPECT_FALSE(land->HasWaterInSquare(L, 0));
    EXPECT_EQ(255, land->GetSoilAt(10, 10));
    EXPECT_FLOAT_EQ(0.0f, land->GetGridHeight(-1, 0));
    // Heights have N + 1 points per side, so N is still valid and N + 1 is the first index
    // outside.
    EXPECT_FLOAT_EQ(0.0f, land->GetGridHeight(N + 1, 0));
}

TEST_F(LandscapeLoad, LightmapThatDoesNotLoadFallsBackToTheGrid)
{
    host.device.FailLoad("data\\levels\\test\\light.dds");
    // Drops the texture loads made earlier, so that the count of two means the requested file and
    // its replacement.
    host.device.Log().Clear();
    land->SetLightmapTexture("data\\levels\\test\\light.dds");
    ASSERT_EQ(2u, host.device.Log().Count("LoadTexture"));
    EXPECT_EQ("data\\grid.dds", host.device.Log().Find("LoadTexture", 1)->Text(0));
    EXPECT_GE(land->GetLightmapTexture(), 0);
    const std::string id = std::to_string(land->GetLightmapTexture());
    // The states go to the texture that was finally loaded, and there are no others, so the failed
    // one got none.
    EXPECT_EQ((std::vector<std::string>{"SetTextureState(" + id + ", 3, 1)", "SetTextureState(" + id + ", 4, 1)",
                                        "SetTextureState(" + id + ", 7, 0)"}),
              host.device.Log().Texts("SetTextureState"));
}

TEST_F(LandscapeLoad, ConstructionRegistersLockVisGroupsCounterAndShaders)
{
    EXPECT_EQ(std::string("lockVis"), land->LockVis().GetName().c_str());
    EXPECT_FALSE(land->LockVis().GetBool());
    const char* names[4] = {"ls update vis", "ls render", "ls grass", "ls water"};
    // The names just label a failure; what is checked is that each group exists.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(nullptr, land->GetStatGroup(i)) << names[i];
    EXPECT_NE(nullptr, land->GetCellsCounter());
    EXPECT_NE(nullptr, host.statistics.Find(CStr("PhysicObjs in cells")));
}

TEST_F(LandscapeLoad, ShaderThatFailsToLoadIsReportedByItsMemberName)
{
    AssertRecorder asserts;
    host.device.FailLoad("data/shaders/landscapeSolid_ps11.ps");
    host.device.FailLoad("data/shaders/surf.fx");
    // The programs are loaded during construction, so this second landscape is built after the
    // failures are arranged. The expected order is that of the loads, not that of the two FailLoad
    // calls.
    StepLandscape other;
    EXPECT_EQ((std::vector<std::string>{"m_shoresShader", "m_solidPs"}), asserts.expressions());
}

TEST_F(LandscapeLoad, RenderAsANodeIsAnAssertionAndCloneCopiesNothing)
{
    WriteFullLevel();
    ASSERT_TRUE(land->Load());
    AssertRecorder asserts;
    EXPECT_FALSE(land->Render(0, CMatrix::Identity(), 0, 0));
    // The assertion is recorded by the text of its expression, which is a plain 0.
    EXPECT_TRUE(asserts.Saw("0"));
    Object* copy = land->Clone();
    Landscape* clone = static_cast<Landscape*>(copy);
    // The original has its level loaded, so a null pointer and a grid size of 0 show that the
    // clone starts empty.
    EXPECT_EQ(nullptr, clone->GetHeights());
    EXPECT_EQ(0, clone->GetGridSize());
    EXPECT_EQ(std::string("Landscape"), copy->GetClass()->m_name);
    // The clone belongs to the caller.
    delete copy;
}

}  // namespace
}  // namespace test
