// The water: its set-up by shader level and quality, the tile classes, the
// query ring and the tile batches.
#include "LandscapeRenderSupport.h"

#include <cmath>

using namespace test;

namespace {

// Fixture for the water tests. The usual order is Level, WetEverywhere, SetUp, Eye and then a
// render call: the water map is sized by the level, and rendering uses the programs and textures
// that SetUp loads.
class WaterTest : public RenderTest
{
protected:
    ~WaterTest() override
    {
        // The tests force these settings, so they are put back to automatic level, quality 3 and
        // level 20 allowed for whatever runs next.
        vars.g_forceWaterPSVersion.SetInt(0, true);
        vars.r_waterQuality.SetInt(3, true);
        vars.r_allowPS20.SetBool(true, true);
    }
    // Loads the water with that forced level and quality.
    void SetUp(int forced, int quality)
    {
        // The settings must be in place before LoadWaterShaders, which chooses by them. The log is
        // cleared in between, so Calls and Loaded see this set-up alone. With its two parameters
        // this is not the gtest hook of the same name, and each test has to call it.
        vars.g_forceWaterPSVersion.SetInt(forced, true);
        vars.r_waterQuality.SetInt(quality, true);
        device.Log().Clear();
        land->LoadWaterShaders();
    }
    // Gives the first text argument of each recorded call in call order, so comparing the result
    // with a list also checks the order of loading.
    std::vector<std::string> Loaded(const char* op) const
    {
        std::vector<std::string> out;
        for (const RecordedCall* call : Calls(op))
            out.push_back(call->Text(0));
        return out;
    }
    // The eye at (x, 100, z), looking along the axes.
    void Eye(float x, float z)
    {
        // With no rotation, the view's translation is simply the negated eye position.
        CMatrix view = CMatrix::Identity();
        view.m[3][0] = -x;
        view.m[3][1] = -100;
        view.m[3][2] = -z;
        device.SetViewMatrix(view);
        device.SetCameraMatrix(view);
    }
    void WetEverywhere(int16_t value)
    {
        int m = land->GetCellGridSize();
        for (int i = 0; i < m * m; ++i)
            land->GetWaterMapForWrite()[i] = value;
    }
    // The same packing as the entries of the water class lists: column in the low byte, row above
    // it.
    static int Key(int col, int row) { return col | row << 8; }
    bool InClass(int waterClass, int col, int row) const
    {
        for (int key : land->GetWaterClassList(waterClass))
            if (key == Key(col, row))
                return true;
        return false;
    }
};

TEST_F(WaterTest, ShaderLevelFromTheForcedValueAndTheDisplay)
{
    Level(2);
    device.SetMaxShaderLevel(4);
    // The forced value is a wish that the display can lower: 20 needs level 6, 14 needs level 5,
    // and 11 is what remains at level 4.
    SetUp(14, 3);
    EXPECT_EQ(11, land->GetWaterPsVersion());  // no level 5
    device.SetMaxShaderLevel(6);
    SetUp(12, 3);
    EXPECT_EQ(20, land->GetWaterPsVersion());  // 12 counts as 20
    device.SetMaxShaderLevel(5);
    SetUp(12, 3);
    EXPECT_EQ(14, land->GetWaterPsVersion());  // 20 needs level 6
    device.SetMaxShaderLevel(6);
    vars.r_allowPS20.SetBool(false, true);
    // Zero forces nothing. The display could do 20, but with that disallowed the choice falls to
    // 14.
    SetUp(0, 3);
    EXPECT_EQ(14, land->GetWaterPsVersion());
    vars.r_allowPS20.SetBool(true, true);
    // A forced lower level is kept even where the display could do more.
    SetUp(11, 3);
    EXPECT_EQ(11, land->GetWaterPsVersion());
}

TEST_F(WaterTest, QualityChoosesTargetsProgramsAndDeepPrograms)
{
    Level(2);
    // Nothing is forced, so level 20 is chosen and quality alone decides the target size, the
    // program names and whether the deep programs load.
    SetUp(0, 1);
    auto targets = Calls("CreateRenderTexture");
    ASSERT_EQ(2u, targets.size());
    EXPECT_EQ("$RtReflection", targets[0]->Text(0));
    EXPECT_EQ(256, targets[0]->Int(1));
    EXPECT_EQ(256, targets[0]->Int(2));
    EXPECT_EQ("$RtRefraction", targets[1]->Text(0));
    EXPECT_EQ((std::vector<std::string>{"data/shaders/waterTestLow_ps20.vs", "data/shaders/waterTestLow_ps20.ps",
                                        "data/shaders/water_dumb.ps", "data/shaders/water_dumb.vs"}),
              Loaded("LoadShaderProgram"));
    EXPECT_EQ(nullptr, land->GetDeepLandscapeVs());
    EXPECT_EQ(nullptr, land->GetDeepLandscapePs());
    EXPECT_EQ((std::vector<std::string>{"data\\weatherTexs\\Water.tga", "data\\weatherTexs\\WaterSm.tga",
                                        "data/textures/fresnel.dds"}),
              Loaded("LoadTexture"));
    // Half a texel is added to the centring offset: 0.5 + 0.5 / 256 = 0.501953125. It follows the
    // target's width, so quality 2 expects 0.5 / 512 instead.
    EXPECT_FLOAT_EQ(0.5f + 0.5f / 256, land->GetWaterTexMatrix().m[3][0]);

    SetUp(0, 2);
    EXPECT_EQ(512, Calls("CreateRenderTexture")[0]->Int(1));
    EXPECT_EQ((std::vector<std::string>{"data/shaders/waterTestMed_ps20.vs", "data/shaders/waterTestMed_ps20.ps",
                                        "data/shaders/landscapeDeep_ps20.vs", "data/shaders/landscapeDeep_ps20.ps",
                                        "data/shaders/water_dumb.ps", "data/shaders/water_dumb.vs"}),
              Loaded("LoadShaderProgram"));
    EXPECT_NE(nullptr, land->GetDeepLandscapeVs());
    EXPECT_FLOAT_EQ(0.5f + 0.5f / 512, land->GetWaterTexMatrix().m[3][1]);
    // The negative scale turns y over, since clip space runs upwards and texture rows run
    // downwards.
    EXPECT_FLOAT_EQ(-0.5f, land->GetWaterTexMatrix().m[1][1]);
    EXPECT_FLOAT_EQ(0.0f, land->GetWaterTexMatrix().m[2][2]);

    SetUp(0, 3);
    EXPECT_EQ("data/shaders/waterTest_ps20.vs", Loaded("LoadShaderProgram")[0]);
    EXPECT_NE(nullptr, land->GetDeepLandscapePs());

    // At level 11 the pixel program comes from an assembler file, so it is missing from the
    // LoadShaderProgram list. The deep programs of the set-up before must be gone, even at quality
    // 3.
    SetUp(11, 3);
    EXPECT_EQ((std::vector<std::string>{"data/shaders/waterTest_ps11.asm"}), Loaded("LoadShaderAsm"));
    EXPECT_EQ((std::vector<std::string>{"data/shaders/waterTest_ps11.vs", "data/shaders/water_dumb.ps",
                                        "data/shaders/water_dumb.vs"}),
              Loaded("LoadShaderProgram"));
    EXPECT_EQ((std::vector<std::string>{"data/textures/water_dsdt.shader"}), Loaded("LoadTexture"));
    EXPECT_EQ(nullptr, land->GetDeepLandscapeVs());
}

TEST_F(WaterTest, ReleasingGivesEveryTargetAndTextureBack)
{
    Level(2);
    size_t before = device.GetLiveTextureCount();
    SetUp(0, 3);
    // Five is two render targets and three textures.
    EXPECT_EQ(before + 5, device.GetLiveTextureCount());
    land->ReleaseWaterShaders();
    EXPECT_EQ(before, device.GetLiveTextureCount());
    // A released target reads -1 and a released program null, so no stale handle stays behind.
    EXPECT_EQ(-1, land->GetReflectionTarget());
    EXPECT_EQ(nullptr, land->GetWaterVs());
}

TEST(WaterLevels, DistanceBandsOfEachShaderLevel)
{
    // Each band includes its lower bound: 59.9 is level 1 and 60 already level 2. Shader level 20
    // starts at 1, while level 11 has a finer level 0 below 100.
    const std::pair<float, int> twenty[] = {{0, 1}, {59.9f, 1}, {60, 2}, {149.9f, 2}, {150, 3}, {1000, 3}};
    for (const auto& band : twenty)
        EXPECT_EQ(band.second, Landscape::WaterTileLevel(20, band.first)) << band.first;
    const std::pair<float, int> eleven[] = {{99.9f, 0}, {100, 1}, {199.9f, 1}, {200, 2}, {399.9f, 2}, {400, 3}};
    for (const auto& band : eleven)
        EXPECT_EQ(band.second, Landscape::WaterTileLevel(11, band.first)) << band.first;
}

TEST_F(WaterTest, TilesTakeTheHalfStepClassTowardsAFinerNeighbour)
{
    Level(2);
    WetEverywhere(10);
    SetUp(0, 3);
    // Tiles are 32 units wide, so centres lie at 16, 48, 80 and so on. The eye's height of 100
    // must not count, or even this tile would fall into level 2.
    Eye(16, 16);  // the centre of tile (0, 0)
    land->RenderWater();
    EXPECT_TRUE(InClass(1, 0, 0));
    EXPECT_TRUE(InClass(1, 1, 0));       // 32 away, its neighbour 0: both level 1
    // A plain tile has its level as class. One beside a finer neighbour has level * 4 + side, with
    // side 1 for -x and 2 for -z, so here 2 * 4 + 1 = 9.
    EXPECT_TRUE(InClass(2 * 4 + 1, 2, 0));  // 64 (level 2), the -x neighbour 32 (level 1)
    EXPECT_TRUE(InClass(2, 3, 0));       // 96 and 64: both level 2
    EXPECT_TRUE(InClass(1, 0, 1));
    EXPECT_TRUE(InClass(2 * 4 + 2, 0, 2));  // the -z neighbour is finer
    EXPECT_TRUE(InClass(2, 2, 2));       // on the far diagonal: sector 2, same level
    EXPECT_TRUE(InClass(3, 7, 7));
    size_t listed = 0;
    for (int k = 0; k < 16; ++k)
        listed += land->GetWaterClassList(k).size();
    // The level has 8 x 8 tiles, and the sixteen lists together must hold that many.
    EXPECT_EQ(64u, listed);
    EXPECT_TRUE(device.Log().Errors().empty());
    EXPECT_TRUE(device.OpenStacks().empty());
}

// Level 0 has no finer neighbour to step towards. The half-step formula would also give 1 or 2
// there, which are the plain classes of levels 1 and 2.
TEST_F(WaterTest, FinestLevelOfTheLowestShaderHasNoHalfStepClass)
{
    Level(2);
    WetEverywhere(10);
    SetUp(11, 3);
    Eye(16, 16);
    land->RenderWater();
    // Within 100 units every tile is level 0 and plain.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_TRUE(InClass(0, col, row)) << col << "," << row;
    EXPECT_TRUE(InClass(4 + 1, 4, 0));  // 128 (level 1), the -x neighbour 96 (level 0)
}

TEST_F(WaterTest, QualityOneOrShaderLevelFourteenDrawsEveryTileCoarse)
{
    Level(2);
    WetEverywhere(10);
    SetUp(0, 1);
    Eye(16, 16);
    land->RenderWater();
    // Even the tile under the eye is in class 3, so distance plays no part. Shader level 14 is
    // checked in the test of the tints.
    EXPECT_EQ(64u, land->GetWaterClassList(3).size());
}

TEST_F(WaterTest, QueryRingOverFourFrames)
{
    Level(2);
    WetEverywhere(10);
    SetUp(0, 3);
    std::vector<size_t> begins;
    std::vector<bool> visible;
    std::vector<int> index;
    // The pixel count that the device reports in each of the four frames. Only the second frame's
    // 5 makes the water visible.
    const uint32_t results[4] = {0, 5, 0, 0};
    for (uint32_t result : results)
    {
        device.SetQueryResult(RenderQueryResult{{0, 0, result, 0}});
        device.Log().Clear();
        land->RenderWaterQuery();
        begins.push_back(device.Log().Count("RenderQuery::Begin"));
        visible.push_back(land->IsWaterVisible());
        index.push_back(land->GetWaterQueryIndex());
    }
    // 1: no answer yet, a query is issued; 2: the oldest query saw pixels;
    // 3: the flag is cleared without a query; 4: a query again.
    EXPECT_EQ((std::vector<size_t>{1, 0, 0, 1}), begins);
    EXPECT_EQ((std::vector<bool>{false, true, false, false}), visible);
    // The index moves when a query is issued, in frames 1 and 4, and stays put in the two frames
    // without one.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), index);
    EXPECT_TRUE(device.Log().Errors().empty());
}

TEST_F(WaterTest, TilesGoInChunksFromRegisterTwenty)
{
    // The landscape is made anew after the constant count is set, so that its batch size follows
    // the new count. The world's pointer has to be moved to the new object, as the old one is
    // deleted.
    delete land;
    device.SetVertexConstantCount(23);  // three tiles a draw
    land = new OpenLandscape;
    land->SetHost(&level);
    host.world.land = land;
    Level(2);
    // Each tile takes one register from 20 on: 23 - 20 = 3.
    ASSERT_EQ(3, land->GetWaterTilesPerBatch());
    const int wet[7][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 5}, {2, 2}, {3, 7}, {7, 7}};
    for (const auto& cell : wet)
        land->GetWaterMapForWrite()[cell[0] + cell[1] * 8] = int16_t(10 + cell[0]);
    // A square is 4 x 4 tiles. Hiding (0, 1) leaves five of the seven wet tiles, which go out as a
    // chunk of three and one of two.
    OnlyVisible({{0, 0}, {1, 0}, {1, 1}});  // square (0, 1) holds (1, 5) and (3, 7)
    SetUp(0, 3);
    device.SetQueryResult(RenderQueryResult{{0, 0, 0, 0}});  // no pixels seen yet
    device.Log().Clear();
    host.statistics.ResetLines();
    land->RenderWaterQuery();
    auto tiles = Registers(20);
    ASSERT_EQ(2u, tiles.size());
    const float h0 = 10 * 0.12f, h1 = 11 * 0.12f, h2 = 12 * 0.12f, h7 = 17 * 0.12f;
    // Four floats a tile: x, height, z and 0, with 32 units per tile and 0.12 per height step.
    // Tiles come column by column, so (0, 1) precedes (1, 0).
    const std::vector<float> first = {0, h0, 0, 0, 0, h0, 32, 0, 32, h1, 0, 0};
    const std::vector<float> second = {64, h2, 64, 0, 224, h7, 224, 0};
    ASSERT_EQ(first.size(), tiles[0].size());
    ASSERT_EQ(second.size(), tiles[1].size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_FLOAT_EQ(first[i], tiles[0][i]) << i;
    for (size_t i = 0; i < second.size(); ++i)
        EXPECT_FLOAT_EQ(second[i], tiles[1][i]) << i;
    auto draws = Calls("DrawIndexed");
    ASSERT_EQ(2u, draws.size());
    // 81 vertices a tile: 3 * 81 = 243 and 2 * 81 = 162. The triangle count 6n - 4 is that of n
    // four-cornered strips joined by two extra indices each, 14 and 8, which add up to the 22 of
    // the statistics.
    EXPECT_EQ(243, draws[0]->Int(2));
    EXPECT_EQ(3 * 6 - 4, draws[0]->Int(4));
    EXPECT_EQ(162, draws[1]->Int(2));
    EXPECT_EQ(2 * 6 - 4, draws[1]->Int(4));
    auto bind = Calls("SetIndexBuffer");
    // The index buffer and register 17 are set once and serve both chunks.
    ASSERT_EQ(1u, bind.size());
    EXPECT_EQ(land->GetWaterIndexBuffer(3), bind[0]->Int(0));
    ASSERT_EQ(1u, Registers(17).size());
    EXPECT_EQ(4.0f, Registers(17)[0][0]);
    EXPECT_EQ((std::vector<std::string>{"waterTris = 22", "waterDip = 2"}), StatLines());
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(WaterTest, WaterPassSetsTheLevelTwentyConstants)
{
    Level(2);
    WetEverywhere(10);
    weather.water.waveHSmall = 0.5f;
    weather.water.waveHBig = 1.5f;
    weather.water.specularS = 2.0f;
    weather.water.specularM = 8.0f;
    weather.water.sunColor[0] = 255;
    host.world.specular = 0xFF000033;  // blue 51: 0.2
    host.world.sun = CVector(0, -1, 0);
    SetUp(0, 3);
    Eye(16, 16);
    device.Log().Clear();
    land->RenderWater();
    const RecordedCall* heights = nullptr;
    // Keeps the first SetVector4 call and passes over the later ones, so the check depends on the
    // wave constants being set first.
    for (const RecordedCall* call : Calls("ShaderProgram::SetVector4"))
        if (!heights)
            heights = call;
    ASSERT_NE(nullptr, heights);
    EXPECT_FLOAT_EQ(0.5f, float(heights->Float(2)));
    EXPECT_FLOAT_EQ(1.5f, float(heights->Float(3)));
    // specularS times the blue part of the world's specular colour: 2.0 * 51 / 255 = 0.4.
    // specularM goes through unscaled.
    EXPECT_FLOAT_EQ(0.4f, float(heights->Float(4)));
    EXPECT_FLOAT_EQ(8.0f, float(heights->Float(5)));
    ASSERT_EQ(1u, Registers(15).size());
    // The sun's direction is stretched by 20000: -1 becomes -20000.
    EXPECT_EQ(-20000.0f, Registers(15)[0][1]);
    auto pixel = Calls("SetPixelShaderConstant");
    ASSERT_EQ(1u, pixel.size());
    EXPECT_EQ(4, pixel[0]->Int(0));
    // The sun colour is passed as 255, not scaled to 1.
    EXPECT_EQ(255.0f, pixel[0]->Array<float>(1)[0]);
    // Five stages of textures, then each reset.
    EXPECT_EQ(5u, device.Log().Count("SetTexture"));
    EXPECT_EQ(5u, device.Log().Count("ResetTextureStage"));
    EXPECT_TRUE(device.Log().Errors().empty());
}

}  // namespace

namespace {

TEST_F(WaterTest, AClonesTeardownLeavesTheSharedAssembledProgram)
{
    Level(2);
    WetEverywhere(10);
    SetUp(11, 3);
    // The clone shares the assembled pixel program. If its destructor released that, the render
    // below would use a dead program and log an error.
    delete land->Clone();
    device.Log().Clear();
    land->RenderWater();
    EXPECT_EQ(2u, device.Log().Count("ShaderProgram::Begin"));
    EXPECT_TRUE(device.Log().Errors().empty());
    // Its own set-up again replaces and releases it once.
    SetUp(11, 3);
    // A second release of the same program would show up as an error in the log.
    land->ReleaseWaterShaders();
    EXPECT_TRUE(device.Log().Errors().empty());
}

}  // namespace

namespace {

TEST_F(WaterTest, LowerLevelsTakeTheTintsAsPixelRegisters)
{
    Level(2);
    WetEverywhere(10);
    // One tint is hexadecimal text and the other decimal, and both must parse. The bytes are
    // alpha, red, green, blue, while the register takes red, green, blue, alpha: 0x80FF0000
    // becomes 1, 0, 0, 128 / 255.
    level.texts["REFLECTIONTINT"] = "0x80FF0000";
    level.texts["REFRACTIONTINT"] = "4278190335";  // 0xFF0000FF
    // A display of level 5 brings the automatic choice down to 14, where the tints go to pixel
    // registers 5 and 6.
    device.SetMaxShaderLevel(5);
    SetUp(0, 3);
    ASSERT_EQ(14, land->GetWaterPsVersion());
    device.Log().Clear();
    land->RenderWater();
    auto pixel = Calls("SetPixelShaderConstant");
    ASSERT_EQ(2u, pixel.size());
    EXPECT_EQ(5, pixel[0]->Int(0));
    EXPECT_EQ(6, pixel[1]->Int(0));
    std::vector<float> reflection = pixel[0]->Array<float>(1), refraction = pixel[1]->Array<float>(1);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 128 / 255.0f}), reflection);
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), refraction);
    // Level 14 draws every tile with the coarse class.
    EXPECT_EQ(64u, land->GetWaterClassList(3).size());
}

}  // namespace
