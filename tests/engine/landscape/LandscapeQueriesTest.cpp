/*
 * Checks what can be asked of a prepared ground: heights and normals at a point, rays against a
 * triangle or a block, the height and water bounds of squares, and the index and texture
 * coordinate tables. The tests write samples or a water map first and then compare the answers
 * with values worked out by hand, or in one case with a plain scan of the squares. Square bounds
 * are made by ComputeSquareBounds, so that call has to follow a change of heights or water before
 * the bounds are read. Rays need no such call and must meet newly written heights at once.
 */
#include "LandscapeTestSupport.h"

#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace test {
namespace {

// Prepares the grids for each test. Samples start at height 0, which several tests rely on when
// they raise just one or two.
class LandscapeQueries : public LandscapeTest
{
protected:
    LandscapeQueries() { EXPECT_TRUE(land->PrepareGrids(L)); }
    // Runs up to and including N, so the border row and column are written as well.
    void Flat(float h)
    {
        for (int r = 0; r <= N; ++r)
            for (int c = 0; c <= N; ++c)
                land->SetGridHeight(c, r, h);
    }
    // Writes a whole map of two-byte levels, cells not listed being 0, so a call also clears the
    // water of the call before. A cell's index is column + row * M. An ASSERT that fails here ends
    // this helper, not the test that called it.
    void Water(const std::vector<std::pair<int, int16_t>>& cells)
    {
        std::string bytes(size_t(M) * M * 2, '\0');
        for (const auto& cell : cells)
            bytes.replace(size_t(cell.first) * 2, 2, U16(uint16_t(cell.second)));
        ASSERT_TRUE(land->ParseWaterMap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0));
    }
};

TEST_F(LandscapeQueries, HeightsOnOneRaisedSample)
{
    // Samples are 8 units apart, so this one stands at (8, 8). At (6, 6) the far triangle gives 8
    // * (6/8 + 6/8 - 1) = 4.
    land->SetGridHeight(1, 1, 8);
    EXPECT_FLOAT_EQ(8.0f, land->GetHeight(8, 8));
    EXPECT_FLOAT_EQ(4.0f, land->GetHeight(6, 6));  // far triangle of square (0, 0)
    EXPECT_FLOAT_EQ(0.0f, land->GetHeight(4, 4));  // the diagonal belongs to the near triangle
    Flat(5);
    EXPECT_FLOAT_EQ(5.0f, land->GetHeight(100.5f, 33.25f));
    // -1 / 8 truncates to column 0, so a strip just short of 8 units wide below zero still answers
    // with the ground. At -8 the column is -1 and the answer is 0.
    EXPECT_FLOAT_EQ(5.0f, land->GetHeight(-1, 0));  // column 0 by truncation
    EXPECT_FLOAT_EQ(0.0f, land->GetHeight(-8, 0));
    EXPECT_FLOAT_EQ(0.0f, land->GetHeight(8.0f * N, 0));
}

TEST_F(LandscapeQueries, CoordinatesNoGridHoldsAnswerTheNeutralValues)
{
    Flat(5);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inside = 20.0f;
    // Converting such a float to an integer is undefined in C++, so they have to be turned down
    // before a column is worked out, and a NaN passes no ordinary range comparison.
    const std::pair<float, float> cases[] = {
        {nan, inside}, {inside, nan}, {inf, inside}, {-inf, inside}, {inside, inf},
        {inside, -inf}, {1e30f, inside}, {-1e30f, inside}, {inside, 1e30f}, {inside, -1e30f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(0.0f, land->GetHeight(c.first, c.second)) << c.first << " " << c.second;
        // The neutral normal points along z. Normals have their up component in z, while positions
        // have it in y.
        CVector n = land->GetNormal(c.first, c.second);
        EXPECT_EQ(0.0f, n.x) << c.first << " " << c.second;
        EXPECT_EQ(0.0f, n.y) << c.first << " " << c.second;
        EXPECT_EQ(1.0f, n.z) << c.first << " " << c.second;
        // A write at such a place must do nothing; 99 differs from the 5 everywhere else, so the
        // loop below would find it.
        land->SetHeight(c.first, c.second, 99);
    }
    // No sample was written.
    for (int r = 0; r <= N; ++r)
        for (int col = 0; col <= N; ++col)
            ASSERT_EQ(5.0f, land->GetGridHeight(col, r)) << col << " " << r;
    EXPECT_FLOAT_EQ(5.0f, land->GetHeight(inside, inside));
}

TEST_F(LandscapeQueries, ClampedHeightHasTwoFloors)
{
    // The last argument picks the floor: -99999 for 0 and -999999 for 1. A height of -200000 is
    // raised by the first but lies above the second and comes back unchanged.
    Flat(-200000);
    EXPECT_FLOAT_EQ(-99999.0f, land->GetHeightClamped(10, 10, 0, 0));
    EXPECT_FLOAT_EQ(-200000.0f, land->GetHeightClamped(10, 10, 0, 1));
    Flat(-2000000);
    EXPECT_FLOAT_EQ(-999999.0f, land->GetHeightClamped(10, 10, 0, 1));
    // Outside the grid the answer is 0, not the floor.
    EXPECT_FLOAT_EQ(0.0f, land->GetHeightClamped(-100, 10, 0, 0));
    EXPECT_FLOAT_EQ(-99999.0f, Landscape::GetHeightFloor());
}

TEST_F(LandscapeQueries, NormalRangesAndTheFarCornerRule)
{
    // The height grows with the square of the column, so the slope along x differs from column to
    // column and a normal taken from the wrong one shows.
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N; ++c)
            land->SetGridHeight(c, r, 0.25f * c * c + 0.5f * r);
    const CVector up(0, 0, 1);
    // Columns N - 1 and N have no normal of their own, nor do the columns below 0, and all of them
    // answer straight up.
    for (float x : {8.0f * (N - 1), 8.0f * N, -8.0f, -20.0f})
    {
        CVector n = land->GetNormal(x, 16);
        EXPECT_EQ(up.x, n.x) << x;
        EXPECT_EQ(up.z, n.z) << x;
    }
    // Column N - 2 is the last that answers with a real normal.
    CVector inside = land->GetNormal(8.0f * (N - 2) + 3, 16);
    EXPECT_LT(inside.x, 0.0f);  // the ground rises along x
    // -3 truncates to column 0, so this is a real normal too.
    CVector negative = land->GetNormal(-3, 16);
    EXPECT_LT(negative.x, 0.0f);
    CVector a = land->GetNormal(8.0f * 5, 8.0f * 7);
    // Both points lie in square (5, 7). The normal is taken once for the square and not blended
    // across it.
    CVector b = land->GetNormal(8.0f * 5 + 7.9f, 8.0f * 7 + 0.5f);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_NEAR(1.0f, std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 1e-5);
    // Around sample (6, 8) the four faces sum to (-96, -16, 256).
    EXPECT_NEAR(-96.0f / std::sqrt(96.0f * 96 + 16 * 16 + 256 * 256), a.x, 1e-5);
    EXPECT_NEAR(-16.0f / std::sqrt(96.0f * 96 + 16 * 16 + 256 * 256), a.y, 1e-5);
}

TEST_F(LandscapeQueries, IntersectTriangleFrontBackParallelAndEdges)
{
    // Seen from above (y up), a, b, c wind as the terrain's triangles do.
    const CVector a(0, 0, 8), b(8, 0, 0), c(0, 0, 0);
    float t, u, v;
    // The ray comes down onto the front face. The next one comes up from below and is refused as a
    // hit on the back, and the third runs parallel to the plane.
    EXPECT_TRUE(IntersectTriangle(CVector(2, 10, 2), CVector(0, -1, 0), a, b, c, t, u, v));
    EXPECT_FLOAT_EQ(10.0f, t);
    EXPECT_FALSE(IntersectTriangle(CVector(2, -10, 2), CVector(0, 1, 0), a, b, c, t, u, v));
    EXPECT_FALSE(IntersectTriangle(CVector(2, 1, 2), CVector(1, 0, 0), a, b, c, t, u, v));
    // On the edges: u = 0, v = 0 and u + v = 1 all hit.
    EXPECT_TRUE(IntersectTriangle(CVector(0, 5, 0), CVector(0, -1, 0), a, b, c, t, u, v));
    EXPECT_TRUE(IntersectTriangle(CVector(4, 5, 4), CVector(0, -1, 0), a, b, c, t, u, v));
    // The slanting edge is x + z = 8, so (4, 4) lies on it and (4.1, 4.1) just outside.
    EXPECT_FALSE(IntersectTriangle(CVector(4.1f, 5, 4.1f), CVector(0, -1, 0), a, b, c, t, u, v));
    // Behind the origin along the line still answers, with negative t.
    EXPECT_TRUE(IntersectTriangle(CVector(2, -3, 2), CVector(0, -1, 0), a, b, c, t, u, v));
    EXPECT_FLOAT_EQ(-3.0f, t);
}

TEST_F(LandscapeQueries, IntersectBlockTakesTheNearestHitInFront)
{
    Flat(10);
    float t = 0;
    // t counts lengths of the direction as given, not units of distance: a drop of 40 at -2 a step
    // is 20.
    EXPECT_TRUE(land->IntersectBlock(t, 0, 0, CVector(20, 50, 20), CVector(0, -2, 0)));
    EXPECT_FLOAT_EQ(20.0f, t);
    EXPECT_FALSE(land->IntersectBlock(t, 0, 0, CVector(20, 50, 20), CVector(0, 1, 0)));
    // A miss sets t to -1, whatever it held before.
    EXPECT_FLOAT_EQ(-1.0f, t);
    EXPECT_FALSE(land->IntersectBlock(t, 0, 0, CVector(20, 5, 20), CVector(0, -1, 0)));
    // A ridge along column 10 (x = 80, height 40) in front of flat ground:
    // the ray meets its slope before the ground that the scan meets first.
    Flat(0);
    for (int r = 0; r <= N; ++r)
        land->SetGridHeight(10, r, 40);
    const CVector origin(200, 60, 68), direction(-1, -0.35f, 0);
    // The ray also reaches height 0 at x = 28.6, where t would be 171.4. The slope is met at x =
    // 84.1, t = 115.9, and that nearer hit has to win.
    ASSERT_TRUE(land->IntersectBlock(t, 0, 0, origin, direction));
    // Slope y = 40 - 5 (x - 80) against the ray y = 0.35 x - 10.
    const float x = 450.0f / 5.35f;
    EXPECT_NEAR(200.0f - x, t, 1e-3);
}

// Rays the square-by-square walk could get wrong: along grid lines and the
// diagonal, from outside the block, parallel to the ground, onto a square's
// edge or corner, straight down, and at the block beyond the grid's edge.
TEST_F(LandscapeQueries, IntersectBlockAtGridLinesEdgesAndOutside)
{
    enum Ground
    {
        FLAT_10,
        RIDGE_COLUMN_10,
        RIDGE_ROW_10,
        SLOPE_X,
    };
    const float ridge = 200.0f - 450.0f / 5.35f;   // see the ridge above
    // A case gives one block number for both axes. From outside at (-20, 30, 20), falling 0.5 a
    // step, the ray reaches height 10 after 40 steps at x = 20, inside the block; started at x =
    // -50 it would land at x = -10 and misses.
    struct Case
    {
        const char* what;
        Ground ground;
        int block;
        CVector origin, direction;
        // In the last case the point is 6 of 8 units across square (32, 18), between 10 on the
        // left and 0 on the right. The height there is 10 * (1 - 0.75) = 2.5, and 50 - 2.5 = 47.5.
        float t;   // -1: no hit
    } cases[] = {
        {"along the grid line z = 64 onto a ridge", RIDGE_COLUMN_10, 0, {200, 60, 64}, {-1, -0.35f, 0}, ridge},
        {"along the grid line x = 80 onto a ridge", RIDGE_ROW_10, 0, {80, 60, 200}, {0, -0.35f, -1}, ridge},
        {"along the grid line x = 0, the block's own edge", FLAT_10, 0, {0, 30, 40}, {0, -1, 0.5f}, 20},
        {"along the squares' diagonals", FLAT_10, 0, {8, 30, 120}, {1, -0.2f, -1}, 100},
        {"from outside, below x = 0", FLAT_10, 0, {-20, 30, 20}, {1, -0.5f, 0}, 40},
        {"from outside, beyond the far side", FLAT_10, 0, {200, 30, 20}, {-2, -0.25f, 0}, 80},
        {"from outside, pointing away", FLAT_10, 0, {-20, 30, 20}, {-1, -0.5f, 0}, -1},
        {"landing outside the block", FLAT_10, 0, {-50, 30, 20}, {1, -0.5f, 0}, -1},
        {"parallel to the ground, above it", FLAT_10, 0, {20, 15, 20}, {1, 0, 0.3f}, -1},
        {"parallel to the ground, along it", FLAT_10, 0, {20, 10, 20}, {1, 0, 0.3f}, -1},
        {"onto a square's edge", FLAT_10, 0, {6, 30, 20}, {0.5f, -1, 0}, 20},
        {"onto a square's corner", FLAT_10, 0, {6, 30, 6}, {0.5f, -1, 0.5f}, 20},
        {"straight down onto the diagonal", FLAT_10, 0, {4, 50, 4}, {0, -1, 0}, 40},
        {"straight down onto a slope", SLOPE_X, 0, {20.5f, 50, 13}, {0, -1, 0}, 50 - 20.5f * 0.25f},
        {"straight down from below", SLOPE_X, 0, {20.5f, 1, 13}, {0, -1, 0}, -1},
        {"up from below", FLAT_10, 0, {20, 0, 20}, {0.1f, 1, 0}, -1},
        // Square (32, 18) reads its right-hand samples, beyond the grid, as 0.
        {"beyond the grid's edge", FLAT_10, 1, {262, 50, 146}, {0, -1, 0}, 47.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Resets the whole grid first, so no ridge or slope of the case before remains.
        Flat(c.ground == FLAT_10 ? 10.0f : 0.0f);
        for (int i = 0; i <= N; ++i)
        {
            if (c.ground == RIDGE_COLUMN_10)
                land->SetGridHeight(10, i, 40);
            if (c.ground == RIDGE_ROW_10)
                land->SetGridHeight(i, 10, 40);
            // The ground test sits in the loop's condition, so the loop does nothing for the other
            // grounds. 2 a sample is 0.25 a unit along x.
            for (int j = 0; c.ground == SLOPE_X && j <= N; ++j)
                land->SetGridHeight(j, i, 2.0f * j);
        }
        float t = 0;
        bool hit = land->IntersectBlock(t, c.block, c.block, c.origin, c.direction);
        EXPECT_EQ(c.t >= 0, hit);
        // Also checks the misses, whose t must be -1. The tolerance grows with t, since float
        // error does.
        EXPECT_NEAR(c.t, t, 1e-3f * std::max(1.0f, c.t));
    }
}

// Heights written after a ray, through the grid or a new raster, are met
// by the next ray, also where they rise above all the earlier ones.
TEST_F(LandscapeQueries, IntersectBlockSeesHeightsWrittenAfterAnEarlierRay)
{
    Flat(0);
    float t = 0;
    // This first ray matters: whatever is kept from one ray to the next is in place before the
    // heights change.
    ASSERT_TRUE(land->IntersectBlock(t, 0, 0, CVector(40, 200, 40), CVector(0, -1, 0)));
    EXPECT_FLOAT_EQ(200.0f, t);
    land->SetGridHeight(5, 5, 100);
    ASSERT_TRUE(land->IntersectBlock(t, 0, 0, CVector(40, 200, 40), CVector(0, -1, 0)));
    EXPECT_NEAR(100.0f, t, 1e-3f);
    // SetHeight takes a position where SetGridHeight takes a sample: (80, 80) is sample (10, 10).
    // Falling from 200 to -50 makes 250.
    land->SetHeight(80, 80, -50);
    ASSERT_TRUE(land->IntersectBlock(t, 0, 0, CVector(80, 200, 80), CVector(0, -1, 0)));
    EXPECT_NEAR(250.0f, t, 1e-3f);
    // A raster of 300 everywhere, above every height before it.
    std::string bytes;
    for (int i = 0; i < N * N; ++i)
        bytes += F32(300.0f);
    ASSERT_TRUE(land->ParseHeightField(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(land->IntersectBlock(t, 0, 0, CVector(40, 400, 40), CVector(0.1f, -1, 0)));
    EXPECT_NEAR(100.0f, t, 1e-3f);
    // Started just below the new ground and pointing down, the ray finds nothing ahead of it.
    EXPECT_FALSE(land->IntersectBlock(t, 0, 0, CVector(40, 299, 40), CVector(0.1f, -1, 0)));
}

// The walk along the ray against every square of the block tested in turn.
TEST_F(LandscapeQueries, IntersectBlockAgreesWithTestingEverySquare)
{
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N; ++c)
            land->SetGridHeight(c, r, 15.0f * std::sin(c * 0.7f) * std::cos(r * 0.45f));
    // A fixed seed, so that the index printed for a failing ray can be met again.
    EngineSrand(3);
    auto unit = [] { return EngineRand() / 32767.0f; };
    int hits = 0;
    for (int i = 0; i < 400; ++i)
    {
        const int block = i % 2;
        CVector origin(unit() * 300 - 20, 5 + unit() * 60, unit() * 300 - 20);
        CVector d(unit() - 0.5f, -unit(), unit() - 0.5f);
        float best = -1;
        // The upper bounds are inclusive: a block takes in 17 squares a side, one more than its
        // 16. For block 1 that reaches square 32, whose outer samples lie beyond the grid.
        for (int r = 16 * block; r <= 16 * block + 16; ++r)
            for (int c = 16 * block; c <= 16 * block + 16; ++c)
            {
                CVector p00(8.0f * c, land->GetGridHeight(c, r), 8.0f * r);
                CVector p10(8.0f * c + 8, land->GetGridHeight(c + 1, r), 8.0f * r);
                CVector p11(8.0f * c + 8, land->GetGridHeight(c + 1, r + 1), 8.0f * r + 8);
                CVector p01(8.0f * c, land->GetGridHeight(c, r + 1), 8.0f * r + 8);
                float t, u, v;
                // Each square is split along the diagonal from p01 to p10, the same one the
                // heights use. The smallest t that is not negative is kept, -1 meaning none yet.
                if (IntersectTriangle(origin, d, p01, p10, p00, t, u, v) && t >= 0 && (best < 0 || t < best))
                    best = t;
                if (IntersectTriangle(origin, d, p01, p11, p10, t, u, v) && t >= 0 && (best < 0 || t < best))
                    best = t;
            }
        float t = 0;
        bool hit = land->IntersectBlock(t, block, block, origin, d);
        ASSERT_EQ(best >= 0, hit) << i;
        if (hit)
        {
            ++hits;
            ASSERT_NEAR(best, t, 1e-4f * std::max(1.0f, best)) << i;
        }
    }
    // Without this the test could pass with rays that nearly all miss.
    EXPECT_GT(hits, 50);
}

TEST_F(LandscapeQueries, BoundsOfFlatAndRaisedSquares)
{
    land->ComputeSquareBounds();
    for (int i = 0; i < L * L; ++i)
    {
        // Bounds are widened by 64 both ways, so even level ground has a range of 128. Below, the
        // highest sample, 100, gives 164.
        EXPECT_FLOAT_EQ(-64.0f, land->GetSquareBounds()[i].minHeight);
        EXPECT_FLOAT_EQ(64.0f, land->GetSquareBounds()[i].maxHeight);
    }
    land->SetGridHeight(1, 0, 10);
    land->SetGridHeight(2, 0, 100);
    land->ComputeSquareBounds();
    EXPECT_FLOAT_EQ(164.0f, land->GetSquareBounds()[0].maxHeight);
    EXPECT_FLOAT_EQ(-64.0f, land->GetSquareBounds()[0].minHeight);
    EXPECT_FLOAT_EQ(164.0f, land->GetCellBounds()[0].maxHeight);
    EXPECT_FLOAT_EQ(0.0f, level.waterLevelSets.back());
}

TEST_F(LandscapeQueries, WaterLevelVoteAndWetSquares)
{
    // Three cells at 50 and three at 40: a tie, the lower key wins.
    Water({{0, 50}, {1, 50}, {2, 50}, {9, 40}, {10, 40}, {11, 40}});
    land->ComputeSquareBounds();
    EXPECT_FLOAT_EQ(40 * 0.12f, level.waterLevelSets.back());
    // Only the first fine square (row 4, column 4) of coarse square (1, 1).
    Water({{4 + 4 * M, 30}});
    land->ComputeSquareBounds();
    EXPECT_TRUE(land->HasWaterInSquare(1, 1));
    EXPECT_FALSE(land->HasWaterInSquare(0, 0));
    float low = 0, high = 0;
    land->GetSquareWaterBounds(low, high, 1, 1);
    EXPECT_FLOAT_EQ(30 * 0.12f, low);
    EXPECT_FLOAT_EQ(30 * 0.12f, high);
    // A dry square answers with low above high, a range that leaves another unchanged when the two
    // are merged by minimum and maximum.
    land->GetSquareWaterBounds(low, high, 0, 0);
    EXPECT_FLOAT_EQ(999999.0f, low);
    EXPECT_FLOAT_EQ(-999999.0f, high);
    // Takes the column and row of a fine square, where HasWaterInSquare takes those of a coarse
    // one, four times as wide.
    EXPECT_TRUE(land->HasWaterAt(4, 4));
    EXPECT_FALSE(land->HasWaterAt(5, 4));
    Water({});
    land->ComputeSquareBounds();
    EXPECT_FLOAT_EQ(0.0f, level.waterLevelSets.back());
}

TEST_F(LandscapeQueries, FitBoxToHeightsVisitsTheSquaresUnderTheBox)
{
    land->SetGridHeight(20, 3, 100);  // square (1, 0): max 164
    land->SetGridHeight(3, 20, 500); // square (0, 1): outside the first box
    land->ComputeSquareBounds();
    // Holds the low corner in 0 to 2 and the high corner in 3 to 5. The far side z = 128 is the
    // edge of row 1, which must stay out, or the 500 there would show in box[4].
    float box[6] = {0, 0, 0, 256, 0, 128};
    land->FitBoxToHeights(box, 5);
    EXPECT_FLOAT_EQ(-64.0f, box[1]);
    // The top is the highest bound plus 128 plus the margin passed in, 5 here and 0 by default.
    // The bottom is the lowest bound as it stands.
    EXPECT_FLOAT_EQ(164.0f + 133.0f, box[4]);
    // A box inside one square gets that square's range, not an inverted one.
    float small[6] = {140, 0, 10, 150, 0, 20};
    land->FitBoxToHeights(small);
    EXPECT_FLOAT_EQ(-64.0f, small[1]);
    EXPECT_FLOAT_EQ(164.0f + 128.0f, small[4]);
}

TEST_F(LandscapeQueries, IndexBuildersAndTables)
{
    std::vector<uint16_t> strip(64 * 60);
    // Each strip row alternates between the lower and upper line, then repeats an index and leads
    // to the next row through triangles without area. The last index, 35, is 25 + 10, the start of
    // the next patch. The counts are rows times (2 * points + 2): 2 * 8 = 16, 4 * 12 = 48 and 1 *
    // 6 = 6.
    EXPECT_EQ(16, BuildPatchStripIndices(strip.data(), 2, 4, 2));
    EXPECT_EQ((std::vector<uint16_t>{10, 0, 12, 2, 14, 4, 4, 20, 20, 10, 22, 12, 24, 14, 14, 35}),
              std::vector<uint16_t>(strip.begin(), strip.begin() + 16));
    EXPECT_EQ(48, BuildPatchStripIndices(strip.data(), 4, 4, 1));
    EXPECT_EQ(6, BuildPatchStripIndices(strip.data(), 1, 4, 4));
    std::vector<uint32_t> grid(12);
    // One square starting at vertex 10 has two vertices a row, 10 and 11 above 12 and 13. Both
    // triangles share the diagonal from 10 to 13.
    BuildGridTriangleIndices(grid.data(), 10, 1);
    EXPECT_EQ((std::vector<uint32_t>{12, 13, 10, 13, 11, 10}), std::vector<uint32_t>(grid.begin(), grid.begin() + 6));
    // Column and row are clamped separately before the index is formed, so (-3, 1) becomes (0, 1)
    // and not a place in the row before.
    EXPECT_EQ(0 + 4 * 1, ClampedGridIndex(-3, 1, 4));
    EXPECT_EQ(3 + 4 * 3, ClampedGridIndex(9, 7, 4));
    land->BuildTileTexCoords();
    const float* uv = land->GetTileLayerUVs();
    EXPECT_FLOAT_EQ(0.0031250007f, uv[0]);
    EXPECT_FLOAT_EQ(0.012500003f, uv[1]);
    // Four blocks of 25 points, two floats each, lie between one layer and the next, so this is
    // float 200. The layer moves u by 0.125 and leaves v alone.
    const size_t layer1 = size_t((0 * 5 + 1) * 4 + 0) * 25 * 2;
    EXPECT_NEAR(0.128125f, uv[layer1], 1e-6);
    EXPECT_FLOAT_EQ(0.012500003f, uv[layer1 + 1]);
    // Rotation 1 maps (x, y) to (y, 1 - x): point (k 0, l 4) = (1, 0) -> (0, 0).
    const float* rotated = land->GetTileRotatedUVs() + (25 + 4) * 2;
    EXPECT_NEAR(0.0f, rotated[0], 1e-6);
    EXPECT_NEAR(0.0f, rotated[1], 1e-6);
}

TEST_F(LandscapeQueries, SignedAngleAndNormalized)
{
    const float half = 1.5707964f;
    EXPECT_NEAR(half, CVector2::SignedAngle(CVector2(1, 0), CVector2(0, 1)), 1e-6);
    EXPECT_NEAR(-half, CVector2::SignedAngle(CVector2(0, 1), CVector2(1, 0)), 1e-6);
    // The first vector is too short to be normalised, and the answer is a quarter turn rather than
    // a NaN, whichever way the second one points.
    EXPECT_NEAR(half, CVector2::SignedAngle(CVector2(0.001f, 0), CVector2(3, 4)), 1e-6);
    EXPECT_NEAR(0.0f, CVector2::SignedAngle(CVector2(2, 2), CVector2(5, 5)), 1e-3);
    CVector2 n = CVector2(3, 4).Normalized();
    EXPECT_FLOAT_EQ(0.6f, n.x);
    EXPECT_FLOAT_EQ(0.8f, n.y);
    // Too short as well: the result is the zero vector, not a division by a tiny length.
    EXPECT_EQ(0.0f, CVector2(0.001f, 0.002f).Normalized().x);
}

}  // namespace
}  // namespace test
