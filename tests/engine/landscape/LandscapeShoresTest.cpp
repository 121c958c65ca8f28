// The shore strips, their waves, and the shore lines traced from the water
// map with the excluded water regions.
#include "LandscapeRenderSupport.h"

#include <cmath>

using namespace test;

namespace {

// Sets up flat ground and copies the shore vertices back out of the recording device, so tests can
// compare them one by one.
class ShoresTest : public RenderTest
{
protected:
    // Samples run from 0 to 16 x size inclusive, 17 a side for size 1, so the far edge gets the
    // height too.
    void Flat(int size, float height)
    {
        Level(size);
        for (int r = 0; r <= 16 * size; ++r)
            for (int c = 0; c <= 16 * size; ++c)
                land->SetGridHeight(c, r, height);
    }
    // With no buffer the result is empty, which the callers' size assertions then report before a
    // vertex is read.
    std::vector<TexturedVertex> Vertices() const
    {
        const std::vector<uint8_t>* bytes = device.GetVertexBytes(land->GetShoreBuffer());
        std::vector<TexturedVertex> out(bytes ? bytes->size() / sizeof(TexturedVertex) : 0);
        if (!out.empty())
            memcpy(out.data(), bytes->data(), out.size() * sizeof(TexturedVertex));
        return out;
    }
    // Positions come out of arithmetic and get a tolerance, while colour and texture coordinates
    // must match exactly.
    static void ExpectVertex(const TexturedVertex& v, float x, float y, float z, uint32_t colour, float u, float vv)
    {
        EXPECT_NEAR(x, v.x, 1e-4);
        EXPECT_NEAR(y, v.y, 1e-4);
        EXPECT_NEAR(z, v.z, 1e-4);
        EXPECT_EQ(colour, v.colour);
        EXPECT_EQ(u, v.u);
        EXPECT_EQ(vv, v.v);
    }
};

// Each line point yields a land vertex and then a water vertex, so two points make four. The strip
// is 10 wide: the land side lies 3 from the line, the water side 7. The land vertex would stand at
// 10 + 2 = 12, but the ground at 5 pulls it down, while the water vertex keeps the line's height
// 10.
TEST_F(ShoresTest, StraightLineOverLowerGround)
{
    Flat(1, 5.0f);
    land->GetShoreLines().push_back(ShoreLine{CVector(0, 10, 0), CVector(10, 10, 0)});
    land->BuildShores();
    ASSERT_GE(land->GetShoreBuffer(), 0);
    // Level cleared the log, so the first creation found is the shore buffer's.
    const RecordedCall* create = device.Log().Find("CreateResource");
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(6, create->Int(0));
    EXPECT_EQ(4, create->Int(1));
    EXPECT_EQ("Shores", create->Text(2));
    std::vector<TexturedVertex> v = Vertices();
    ASSERT_EQ(4u, v.size());
    // d = (-1, 0, 0), side (0, 0, 1): the water side stays; the land vertex
    // 3 inland is raised by 2 and lowered to the ground.
    const uint32_t landColour = (192u << 24) | 0xFFFFFFu;
    ExpectVertex(v[0], 0, 5, -3, landColour, 0, 1);
    ExpectVertex(v[1], 0, 10, 7, 0x00FFFFFFu, 0, 0);
    ExpectVertex(v[2], 10, 5, -3, landColour, 1, 1);
    ExpectVertex(v[3], 10, 10, 7, 0x00FFFFFFu, 1, 0);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3}), *device.GetIndices(land->GetShoreIndexBuffer()));
}

// Row 1 lies at z 8, so raising it to 20 lifts the ground at z 7 to about 18, above the line's
// height of 10. That side cannot be water, so the land vertex moves from z -3 to 3 and the water
// vertex from 7 to -7.
TEST_F(ShoresTest, WaterOnTheOtherSideSwapsTheSides)
{
    Flat(1, 5.0f);
    // Ground at z 7 above the line: the strip turns to the other side.
    for (int c = 0; c <= 16; ++c)
        land->SetGridHeight(c, 1, 20.0f);
    land->GetShoreLines().push_back(ShoreLine{CVector(0, 10, 0), CVector(10, 10, 0)});
    land->BuildShores();
    std::vector<TexturedVertex> v = Vertices();
    ASSERT_EQ(4u, v.size());
    EXPECT_NEAR(3.0f, v[0].z, 1e-4);
    EXPECT_NEAR(-7.0f, v[1].z, 1e-4);
    EXPECT_NEAR(10.0f, v[1].y, 1e-4);
}

// Five points, the last equal to the first, give ten vertices. The closing pair must match the
// first in position and colour, or the strip would show a gap or a step where it meets itself.
TEST_F(ShoresTest, ClosedLineRepeatsItsFirstPair)
{
    Flat(1, 5.0f);
    land->GetShoreLines().push_back(ShoreLine{CVector(30, 10, 30), CVector(60, 10, 30), CVector(60, 10, 60),
                                              CVector(30, 10, 60), CVector(30, 10, 30)});
    land->BuildShores();
    std::vector<TexturedVertex> v = Vertices();
    ASSERT_EQ(10u, v.size());
    // The coordinate along the line alternates 0, 1, 0, 1 from point to point. The fifth point is
    // back at 0, equal to the first pair's.
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(float(l & 1), v[2 * l].u) << l;
    ExpectVertex(v[8], v[0].x, v[0].y, v[0].z, v[0].colour, 0, 1);
    ExpectVertex(v[9], v[1].x, v[1].y, v[1].z, v[1].colour, 0, 0);
}

TEST(ShoreWaves, FixedAnimatedAndPeriodlessWaves)
{
    // A first argument that is not negative is returned as it stands, whatever the time. The -1 in
    // the calls below selects the animated value instead.
    EXPECT_FLOAT_EQ(0.3f, Landscape::WaveValue(0.3f, 0.1f, 0.25f, 0.0f, 0.2f, 1234));
    // Period 1000 / 0.2 = 5000 ms around 0.1 by 0.25.
    const std::pair<uint32_t, float> samples[] = {{0, 0.1f},    {1250, 0.35f}, {2500, 0.1f},
                                                 {3750, -0.15f}, {5000, 0.1f}, {6250, 0.35f}};
    // The value follows level + amplitude x sine. A quarter period, 1250 ms, gives 0.1 + 0.25 =
    // 0.35, three quarters give 0.1 - 0.25 = -0.15, and 6250 ms repeats 1250 ms.
    for (const auto& sample : samples)
        EXPECT_NEAR(sample.second, Landscape::WaveValue(-1.0f, 0.1f, 0.25f, 0.0f, 0.2f, sample.first), 1e-5)
            << sample.first;
    // No period of a whole millisecond: the level, and no division by 0.
    EXPECT_EQ(0.1f, Landscape::WaveValue(-1.0f, 0.1f, 0.25f, 0.0f, 0.0f, 777));
    // 1000 / 2000 is half a millisecond, which is 0 as a whole number, and the next call's rate of
    // -1 gives a negative period. Both fall back to the level 2.0.
    EXPECT_EQ(2.0f, Landscape::WaveValue(-1.0f, 2.0f, 0.9f, 0.15f, 2000.0f, 777));
    EXPECT_EQ(2.0f, Landscape::WaveValue(-1.0f, 2.0f, 0.9f, 0.15f, -1.0f, 777));
}

// Every wave binds its texture once and then draws the lines in order. The line with a single
// point spans no strip, so it must produce no index bind and no draw.
TEST_F(ShoresTest, EachWaveDrawsEveryLineWithItsMatrix)
{
    Flat(1, 5.0f);
    land->GetShoreLines().push_back(ShoreLine{CVector(0, 10, 0), CVector(10, 10, 0)});
    land->GetShoreLines().push_back(ShoreLine{CVector(50, 10, 50)});
    land->GetShoreLines().push_back(ShoreLine{CVector(30, 10, 30), CVector(60, 10, 30), CVector(60, 10, 60),
                                              CVector(30, 10, 60), CVector(30, 10, 30)});
    BeachWave first;
    first.tcomp = 0.3f;
    first.scomp = 2.0f;
    first.texture = 41;
    BeachWave second;
    second.tcomp = 0.5f;
    second.scomp = 1.0f;
    second.texture = 42;
    land->BeachWavesForWrite() = {first, second};
    // The lines have 2 + 1 + 5 = 8 points, so the buffer is sized for 16 vertices of 24 bytes.
    land->BuildShores();
    // The one-point line counts two vertices that are never written.
    ASSERT_EQ(size_t(16 * 24), device.GetVertexBytes(land->GetShoreBuffer())->size());
    device.Log().Clear();
    land->RenderShores();
    std::vector<std::string> draws;
    for (const RecordedCall& call : device.Log().Calls())
    {
        if (call.name == "SetTexture")
            draws.push_back("SetTexture: " + std::to_string(call.Int(0)) + " " + std::to_string(call.Int(1)));
        else if (call.name == "SetIndexBuffer")
            draws.push_back("SetIndexBuffer: " + std::to_string(call.Int(0)) + " " + std::to_string(call.Int(1)));
        else if (call.name == "DrawIndexedRange")
        {
            // Argument 1 of the recorded call is left out of the text, so this test does not check
            // it.
            std::string text = "DrawIndexedRange:";
            for (size_t arg : {0, 2, 3, 4, 5})
                text += " " + std::to_string(call.Int(arg));
            draws.push_back(text);
        }
    }
    // The closed line starts at vertex 4, directly after the first line's four, because the
    // skipped line does not move the start on. A strip of n vertices has n - 2 triangles: 4 give
    // 2, and 10 give 8.
    int ib = land->GetShoreIndexBuffer();
    std::vector<std::string> want;
    for (int texture : {41, 42})
    {
        want.push_back("SetTexture: 0 " + std::to_string(texture));
        want.push_back("SetIndexBuffer: " + std::to_string(ib) + " 0");
        want.push_back("DrawIndexedRange: 4 0 4 0 2");
        want.push_back("SetIndexBuffer: " + std::to_string(ib) + " 4");
        want.push_back("DrawIndexedRange: 4 0 10 0 8");
    }
    EXPECT_EQ(want, draws);
    std::vector<CMatrix> matrices;
    for (const RecordedCall& call : device.Log().Calls())
    {
        if (call.name == "ShaderEffect::SetParameterMatrix" && call.Int(1) == 29)
            matrices.push_back(call.Matrix(2));
    }
    // One matrix for each wave. The offset in m[2][1] is tcomp x scomp, 0.3 x 2 = 0.6 for the
    // first wave and 0.5 x 1 = 0.5 for the second, and only the second texture axis is scaled.
    ASSERT_EQ(2u, matrices.size());
    EXPECT_FLOAT_EQ(2.0f, matrices[0].m[1][1]);
    EXPECT_FLOAT_EQ(0.6f, matrices[0].m[2][1]);
    EXPECT_FLOAT_EQ(1.0f, matrices[0].m[0][0]);
    EXPECT_FLOAT_EQ(1.0f, matrices[1].m[1][1]);
    EXPECT_FLOAT_EQ(0.5f, matrices[1].m[2][1]);
    EXPECT_TRUE(device.OpenStacks().empty());
}

// The first line takes 60000 vertices and the second would add 10000. The sum of 70000 cannot be
// reached by 16-bit indices, so the second line is dropped whole and the buffer keeps the size of
// the first.
TEST_F(ShoresTest, LinesBeyondSixteenBitIndicesAreLeftOut)
{
    Flat(1, 5.0f);
    ShoreLine longLine;
    for (int i = 0; i < 30000; ++i)
        longLine.push_back(CVector(float(i % 100), 10, float(i / 100)));
    land->GetShoreLines().push_back(longLine);
    land->GetShoreLines().push_back(ShoreLine(5000, CVector(1, 10, 1)));
    // The recorder has to exist before the build, or the message would not be caught.
    KernelLog log;
    land->BuildShores();
    const RecordedCall* create = device.Log().Find("CreateResource");
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(60000, create->Int(1));
    EXPECT_TRUE(log.Contains("more than 65535 shore vertices"));
    device.Log().Clear();
    land->RenderShores();  // no waves: nothing drawn, still balanced
    EXPECT_TRUE(device.OpenStacks().empty());
}

// Building again with no lines must not leave the earlier strips behind. Both handles return to
// -1, and rendering then makes no device call at all.
TEST_F(ShoresTest, NoPointsReleasesTheBuffers)
{
    Flat(1, 5.0f);
    land->GetShoreLines().push_back(ShoreLine{CVector(0, 10, 0), CVector(10, 10, 0)});
    land->BuildShores();
    ASSERT_GE(land->GetShoreBuffer(), 0);
    land->GetShoreLines().clear();
    land->BuildShores();
    EXPECT_EQ(-1, land->GetShoreBuffer());
    EXPECT_EQ(-1, land->GetShoreIndexBuffer());
    device.Log().Clear();
    land->RenderShores();
    EXPECT_EQ(0u, device.Log().Calls().size());
}

// ---- shore lines from the maps

class ShoreBuilderTest : public RenderTest
{
protected:
    // Heights of sample (c, r) from f; every water cell at value.
    template <class F>
    void Terrain(int size, F f)
    {
        Level(size);
        for (int r = 0; r <= 16 * size; ++r)
            for (int c = 0; c <= 16 * size; ++c)
                land->SetGridHeight(c, r, f(c, r));
    }
    // The map is stored row by row. A level of size 2 has 8 cells a side, each 4 height samples or
    // 32 units wide. One step of value is 0.12 in height, so 25 stands for 3.0.
    void Water(int col, int row, int16_t value)
    {
        land->GetWaterMapForWrite()[col + row * land->GetCellGridSize()] = value;
    }
    // A bowl around sample (16, 16) of a level of size 2, water 3.0 over
    // cells 2 ... 5: the contour is a circle of radius sqrt(30) samples.
    void Pond()
    {
        // The ground reaches 3.0 where 0.1 x r² = 3, at r = 5.48 samples. Cells 2 to 5 cover
        // samples 8 to 24, so the whole circle lies inside the water cells.
        Terrain(2, [](int c, int r) { return 0.1f * float((c - 16) * (c - 16) + (r - 16) * (r - 16)); });
        for (int row = 2; row <= 5; ++row)
            for (int col = 2; col <= 5; ++col)
                Water(col, row, 25);
    }
};

TEST_F(ShoreBuilderTest, PondGivesOneClosedLineOfSpacedPoints)
{
    Pond();
    EXPECT_TRUE(land->BuildShoreLines());
    ASSERT_EQ(1u, land->GetShoreLines().size());
    const ShoreLine& line = land->GetShoreLines()[0];
    ASSERT_GT(line.size(), 10u);
    EXPECT_EQ(line.front().x, line.back().x);
    EXPECT_EQ(line.front().z, line.back().z);
    // A sample is 8 units wide, so the circle has a radius of about 43.8 units around (128, 128).
    const float radius = 8.0f * std::sqrt(30.0f);
    for (size_t i = 0; i < line.size(); ++i)
    {
        EXPECT_NEAR(3.0f, line[i].y, 1e-4);
        EXPECT_NEAR(radius, std::hypot(line[i].x - 128.0f, line[i].z - 128.0f), 2.0f) << i;
        // The last point only closes the line on the first, so its distance from the one before
        // may be shorter than 10.
        if (i > 0 && i + 1 < line.size())
        {
            EXPECT_GE(std::hypot(line[i].x - line[i - 1].x, line[i].z - line[i - 1].z), 10.0f) << i;
        }
    }
    // The shores were built from the line.
    EXPECT_GE(land->GetShoreBuffer(), 0);
}

// Water at 12.0 stands over ground at 0 in the entire cell, so the ground never crosses the
// surface. The build still returns true, with no lines and no buffer.
TEST_F(ShoreBuilderTest, SubmergedCellGivesNoLine)
{
    Terrain(2, [](int, int) { return 0.0f; });
    Water(2, 2, 100);
    EXPECT_TRUE(land->BuildShoreLines());
    EXPECT_TRUE(land->GetShoreLines().empty());
    EXPECT_EQ(-1, land->GetShoreBuffer());
}

// Excluding floods out from the given cell to its whole region, here 4 x 4 = 16 cells. Keys are
// row x 65536 + column, so 5 x 65536 + 2 is column 2 of row 5.
TEST_F(ShoreBuilderTest, ExcludedRegionGivesNoLineUntilIncludedAgain)
{
    Pond();
    land->ExcludeWaterRegion(3, 3);
    EXPECT_EQ(16u, land->GetShoreSet().size());
    EXPECT_EQ(1u, land->GetShoreSet().count(5 * 65536 + 2));
    land->BuildShoreLines();
    EXPECT_TRUE(land->GetShoreLines().empty());
    // Another cell of the same pond serves as well as the one that was excluded, since the flood
    // reaches all 16 from either.
    land->IncludeWaterRegion(2, 5);
    EXPECT_TRUE(land->GetShoreSet().empty());
    land->BuildShoreLines();
    EXPECT_EQ(1u, land->GetShoreLines().size());
    // This call changes a single cell and does not spread to the rest of the pond.
    land->SetShoreCellIncluded(4, 3, false);
    EXPECT_EQ((std::set<int32_t, std::less<int32_t>, KernelAllocator<int32_t>>{3 * 65536 + 4}), land->GetShoreSet());
    land->SetShoreCellIncluded(4, 3, true);
    EXPECT_TRUE(land->GetShoreSet().empty());
}

// The flood passes only through shared sides, so cells (1, 1) and (2, 2), which touch at a corner,
// stay apart.
TEST_F(ShoreBuilderTest, DiagonalNeighboursAreSeparateRegions)
{
    Terrain(2, [](int, int) { return 0.0f; });
    Water(1, 1, 10);
    Water(2, 2, 10);
    land->ExcludeWaterRegion(1, 1);
    EXPECT_EQ((std::set<int32_t, std::less<int32_t>, KernelAllocator<int32_t>>{65536 + 1}), land->GetShoreSet());
    land->ExcludeWaterRegion(0, 0);   // dry
    land->ExcludeWaterRegion(-1, 2);  // outside
    // Valid columns are 0 to 7 at this size, so 8 is the first one outside. None of these three
    // calls may add a key.
    land->ExcludeWaterRegion(8, 2);
    EXPECT_EQ(1u, land->GetShoreSet().size());
}

TEST_F(ShoreBuilderTest, ContourOffTheMapIsOneOpenLine)
{
    // Ground falling to the right, water 5.28 everywhere: the contour runs
    // down x = 8 (32 - 10.56) from the top edge, then along the last row
    // (where the ground beyond the field reads 0) to the left edge.
    Terrain(2, [](int c, int) { return 0.5f * float(32 - c); });
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            Water(col, row, 44);
    const float w = 44 * 0.12f;
    // The surface is at 5.28, which the ground meets at column 32 - 10.56 = 21.44, or x = 171.52.
    const float x = 8.0f * (32.0f - w / 0.5f);
    land->BuildShoreLines();
    ASSERT_EQ(1u, land->GetShoreLines().size());
    const ShoreLine& line = land->GetShoreLines()[0];
    EXPECT_NEAR(x, line.back().x, 1e-3);
    EXPECT_NEAR(8.0f, line.back().z, 1e-4);
    EXPECT_LT(line.front().x, 16.0f);
    EXPECT_GT(line.front().z, 240.0f);
    // Points below z 240 belong to the stretch along the last row, where x is free to change.
    for (const CVector& point : line)
        if (point.z <= 240.0f)
        {
            EXPECT_NEAR(x, point.x, 1e-3);
        }
}

// A size of 64 gives 256 x 256 = 65536 cells in one region. A flood that called itself for each
// cell could exhaust the stack here.
TEST_F(ShoreBuilderTest, WholeMapRegionFloodsWithoutRecursion)
{
    Terrain(64, [](int, int) { return 0.0f; });
    int16_t* water = land->GetWaterMapForWrite();
    for (int i = 0; i < 256 * 256; ++i)
        water[i] = 1;
    land->ExcludeWaterRegion(100, 200);
    EXPECT_EQ(size_t(256 * 256), land->GetShoreSet().size());
    EXPECT_EQ(1u, land->GetShoreSet().count(255 * 65536 + 255));
}

// PrepareGrids was never called, so there is no water map. Each call must assert once and return
// without touching the set.
TEST(ShoreRegions, NoWaterMapIsAnAssertion)
{
    Landscape land;
    AssertRecorder asserts;
    land.ExcludeWaterRegion(0, 0);
    land.IncludeWaterRegion(0, 0);
    EXPECT_EQ((std::vector<std::string>{"m_waterMap", "m_waterMap"}), asserts.expressions());
    EXPECT_TRUE(land.GetShoreSet().empty());
}

}  // namespace
