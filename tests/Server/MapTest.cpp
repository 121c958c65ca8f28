// The pass grid: the cells its two line walks visit, the corridor, area and
// size tests against thresholds, outside cells, saturation, the file, the
// refused grid and the global instance.
#include "Server/Map.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<int, int>> Cells;

// A cell's edge in metres. As a power of two it keeps the products in these tests exact in a
// float.
const float kEdge = 16.0f;

// The fixture grid: 8 x 8 cells of 16 m, 0 except (1, 1) = 128,
// (5, 2) = 160 and (3, 4) = 255.
std::string GridFile()
{
    return std::string(PV_TEST_DATA) + "/leveldata/passgrid.raw";
}

// The half cell keeps the point away from the cell borders, where rounding could pick a neighbour:
// Centre(2, 3) is (40, 0, 56). Cells outside the grid work too, so Centre(-2, 1) lies at x = -24.
CVector Centre(int x, int z)
{
    return CVector((float(x) + 0.5f) * kEdge, 0.0f, (float(z) + 0.5f) * kEdge);
}

// The cells a grid holds that are not 0.
Cells Marked(const Map& map)
{
    // Collected row by row, so the list is ordered by z first and then by x.
    Cells cells;
    for (int z = 0; z < map.GetHeight(); ++z)
        for (int x = 0; x < map.GetWidth(); ++x)
            if (map.GetCell(x, z))
                cells.push_back({x, z});
    return cells;
}

// Orders by x first and then by z, and drops duplicates. This matches Marked only for lines on
// which x and z do not run against each other. For the cells (0, 1) and (1, 0), Sorted begins with
// (0, 1) and Marked with (1, 0), so a new line case has to keep to that.
Cells Sorted(Cells cells)
{
    std::set<std::pair<int, int>> sorted(cells.begin(), cells.end());
    return Cells(sorted.begin(), sorted.end());
}

class MapTest : public ::testing::Test
{
protected:
    // 128 m over 16 m gives 8 x 8 cells. The pen test relies on them starting at 0.
    MapTest() { map.Create(kEdge, kEdge, 8 * kEdge, 8 * kEdge); }
    Map map;
};

struct LineCase
{
    int x0, z0, x1, z1;
    bool fourConnected;
    Cells cells;  // worked out by hand from the walks' rules
};

TEST_F(MapTest, LinesVisitTheCellsOfTheirRules)
{
    // The 8-connected walk takes one step per cell of the longer axis and rounds the other: from
    // (0, 0) to (5, 2), z is 0.4 at x = 1 and stays 0, then 0.8 at x = 2 and becomes 1. The
    // 4-connected walk changes one axis at a time, so (0, 0) to (3, 2) takes 1 + 3 + 2 = 6 cells.
    const LineCase cases[] = {
        {0, 0, 5, 2, false, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, false, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 3, 3, false, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {1, 0, 2, 4, false, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {4, 4, 4, 4, false, {{4, 4}}},
        {0, 0, 3, 2, true, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}}},
        {0, 0, 1, 1, true, {{0, 0}, {0, 1}, {1, 1}}},
        {2, 0, 2, 3, true, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {6, 5, 4, 5, true, {{6, 5}, {5, 5}, {4, 5}}},
    };
    for (const LineCase& c : cases)
    {
        const std::string label = std::to_string(c.x0) + "," + std::to_string(c.z0) + " -> " + std::to_string(c.x1) +
                                  "," + std::to_string(c.z1) + (c.fourConnected ? " 4" : " 8");
        // Drawing writes exactly the walk's cells...
        map.Clear();
        if (c.fourConnected)
            map.DrawLine4(Centre(c.x0, c.z0), Centre(c.x1, c.z1), 9);
        else
            map.DrawLine(Centre(c.x0, c.z0), Centre(c.x1, c.z1), 9);
        EXPECT_EQ(Sorted(c.cells), Marked(map)) << label;
        // ...and the test sees a block on exactly those cells.
        std::set<std::pair<int, int>> expected(c.cells.begin(), c.cells.end());
        // A single block goes through all 64 cells in turn, which shows both that the walk sees
        // its own cells and that it ignores the others. The value 200 is just above the threshold
        // 199.
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
            {
                map.Clear();
                map.SetCell(x, z, 200);
                bool blocked = c.fourConnected ? map.IsLineBlocked4(c.x0, c.z0, c.x1, c.z1, 199)
                                               : map.IsLineBlocked(c.x0, c.z0, c.x1, c.z1, 199);
                EXPECT_EQ(expected.count({x, z}) > 0, blocked) << label << " block " << x << "," << z;
            }
    }
}

TEST_F(MapTest, TheFileFillsTheCellsAndThresholdsCompareAbove)
{
    ASSERT_TRUE(map.LoadFromFile(GridFile().c_str()));
    EXPECT_EQ(128, map.GetCell(1, 1));
    EXPECT_EQ(160, map.GetCell(5, 2));
    EXPECT_EQ(255, map.GetCell(3, 4));
    EXPECT_EQ(0, map.GetCell(7, 7));
    // Row 1 holds 128 as its highest value, row 2 holds 160 and column 3 holds 255, and each is
    // tried around its own value. A cell blocks only when it is greater than the threshold, so 255
    // lets everything pass and -1 stops even at a 0. The lines are straight, so both walks have to
    // agree.
    struct Case
    {
        int x0, z0, x1, z1, threshold;
        bool blocked;
    } cases[] = {
        {0, 1, 7, 1, 127, true},  {0, 1, 7, 1, 128, false}, {0, 2, 7, 2, 128, true},
        {0, 2, 7, 2, 160, false}, {3, 0, 3, 7, 254, true},  {3, 0, 3, 7, 255, false},
        {0, 0, 7, 0, 0, false},   {0, 7, 7, 7, -1, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.blocked, map.IsLineBlocked(c.x0, c.z0, c.x1, c.z1, c.threshold)) << c.z0 << " " << c.threshold;
        EXPECT_EQ(c.blocked, map.IsLineBlocked4(c.x0, c.z0, c.x1, c.z1, c.threshold)) << c.z0 << " " << c.threshold;
    }
    // The square of radius 1 around (2, 3) holds the 255 of (3, 4).
    EXPECT_TRUE(map.IsAreaBlocked(2, 3, 1, 254));
    EXPECT_FALSE(map.IsAreaBlocked(2, 3, 1, 255));
    EXPECT_FALSE(map.IsAreaBlocked(6, 6, 1, 0));
    // The same square in metres: 40 / 16 is cell 2, 56 / 16 is cell 3, and 16 m is a radius of one
    // cell.
    EXPECT_TRUE(map.IsAreaBlockedAt(CVector(40, 0, 56), 16.0f, 254));
    // Through the adaptor the AI's searches use.
    Map other;
    other.Create(kEdge, kEdge, 8 * kEdge, 8 * kEdge);
    MapAdaptor adaptor(&other);
    ASSERT_TRUE(adaptor.LoadFromFile(GridFile().c_str()));
    EXPECT_EQ(160, adaptor.GetCell(5, 2));
    // Column 8 is the first one past the grid, so the adaptor has to pass on the outside value as
    // well.
    EXPECT_EQ(255, adaptor.GetCell(8, 0));
}

TEST_F(MapTest, AMissingFileChangesNothingAndAShortOneOnlyItsBytes)
{
    // A value that neither file holds, so untouched cells can be told from loaded ones.
    map.Fill(7);
    test::KernelLog log;
    EXPECT_FALSE(map.LoadFromFile((std::string(PV_TEST_DATA) + "/leveldata/none.raw").c_str()));
    EXPECT_TRUE(log.Since().empty());
    EXPECT_EQ(7, map.GetCell(4, 4));
    test::TempDir dir;
    test::WriteFile(dir.file("short.raw"), std::string("\x01\x02", 2));
    // Two bytes are enough for success. They land in (0, 0) and (1, 0), which shows that the file
    // runs along x first, and (2, 0) keeps its 7.
    ASSERT_TRUE(map.LoadFromFile(dir.file("short.raw").c_str()));
    EXPECT_EQ(1, map.GetCell(0, 0));
    EXPECT_EQ(2, map.GetCell(1, 0));
    EXPECT_EQ(7, map.GetCell(2, 0));
}

TEST_F(MapTest, ACorridorOfHalfWidthTwoMissesABlockOnItsCentreLine)
{
    map.SetCell(3, 3, 200);
    EXPECT_TRUE(map.IsCorridorBlocked(3, 3, 4, 3, 0, 128));
    // With half width 2 the tested lines lie two cells off the centre line, so the block at (3, 3)
    // is between them and goes unseen.
    EXPECT_FALSE(map.IsCorridorBlocked(3, 3, 4, 3, 2, 128));
    // The shifted lines see what lies on them.
    map.SetCell(4, 5, 200);
    EXPECT_TRUE(map.IsCorridorBlocked(3, 3, 4, 3, 2, 128));
    // In metres: a half width of 40 m is 2 cells of 16 m.
    EXPECT_TRUE(map.IsCorridorBlockedAt(Centre(3, 3), Centre(4, 3), 40.0f, 128));
    map.SetCell(4, 5, 0);
    EXPECT_FALSE(map.IsCorridorBlockedAt(Centre(3, 3), Centre(4, 3), 40.0f, 128));
    // A shifted line that leaves the grid meets the border's 255.
    EXPECT_TRUE(map.IsCorridorBlocked(0, 3, 1, 3, 2, 254));
    EXPECT_FALSE(map.IsCorridorBlocked(0, 3, 1, 3, 2, 255));
}

TEST_F(MapTest, OutsideCellsReadTwoFiftyFive)
{
    // -0.5 / 16 cut towards zero is cell 0, so a point just below the border still reads the
    // border cell, while the cell index -1 below reads as outside.
    EXPECT_EQ(0, map.GetValueAt(-0.5f, 3.0f));
    EXPECT_EQ(255, map.GetCell(-1, 0));
    EXPECT_EQ(255, map.GetCell(0, 8));
    // Neither NaN nor 1e30 fits an int, and converting such a float is undefined in C++, so these
    // two must be caught before an index is formed.
    EXPECT_EQ(255, map.GetValueAt(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_EQ(255, map.GetValueAt(1e30f, 0.0f));
    for (int direction = 0; direction < Map::kDirections; ++direction)
    {
        // At the corner every body reaches outside, whatever its heading.
        EXPECT_TRUE(map.IsCellBlockedForSize(0, 0, direction, 2, 254)) << direction;
        EXPECT_FALSE(map.IsCellBlockedForSize(0, 0, direction, 2, 255)) << direction;
    }
    // A body of size 0 covers no cells, so the heading that was blocked at size 2 is free here.
    EXPECT_FALSE(map.IsCellBlockedForSize(0, 0, 0, 0, 254));
    EXPECT_TRUE(map.IsLineBlocked(-3, 0, 2, 0, 254));
    EXPECT_FALSE(map.IsLineBlocked(-3, 0, 2, 0, 255));
    EXPECT_TRUE(map.IsAreaBlocked(0, 0, 1, 254));
    // The full square would have about 4 * 10^12 cells, so this call returns in reasonable time
    // only if the radius is cut down or the threshold settles the answer.
    EXPECT_FALSE(map.IsAreaBlocked(0, 0, 1000000, 255));
}

TEST_F(MapTest, AddAndSubtractSaturate)
{
    map.SetCell(2, 2, 250);
    // 260 would wrap to 4 in a byte; it has to stop at 255. Below, 5 - 10 has to stop at 0 instead
    // of wrapping to 251.
    map.AddToCell(2, 2, 10);
    EXPECT_EQ(255, map.GetCell(2, 2));
    map.SetCell(3, 3, 5);
    map.SubtractFromCell(3, 3, 10);
    EXPECT_EQ(0, map.GetCell(3, 3));
    // The same along a line and in a rectangle; outside cells are skipped.
    map.Fill(250);
    // The line starts two cells before the grid and ends two cells behind it; the eight cells
    // between still get their 10.
    map.AddLine(Centre(-2, 1), Centre(9, 1), 10);
    EXPECT_EQ(255, map.GetCell(0, 1));
    EXPECT_EQ(255, map.GetCell(7, 1));
    EXPECT_EQ(250, map.GetCell(0, 2));
    // Both corner cells belong to the rectangle, and column 3 is the first one left alone.
    map.SubtractRect(Centre(1, 5), Centre(2, 6), 255);
    EXPECT_EQ(0, map.GetCell(1, 5));
    EXPECT_EQ(0, map.GetCell(2, 6));
    EXPECT_EQ(250, map.GetCell(3, 6));
    map.SetValueAt(20.0f, 20.0f, 3);
    EXPECT_EQ(3, map.GetCell(1, 1));
}

TEST_F(MapTest, PenLinesLeaveThePensCellAndMoveThePen)
{
    map.MoveTo(Centre(1, 1));
    map.LineTo(Centre(4, 1), 9);
    map.LineTo(Centre(4, 3), 9);
    // (1, 1) is missing because a line begins after the pen's cell. The second line starts at (4,
    // 1), so the first one moved the pen there.
    EXPECT_EQ((Cells{{2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}), Marked(map));
    // Subtracting along a line that runs more along z lowers the pen's
    // cell too; along x it does not.
    map.Fill(9);
    // Filled with the amount that is subtracted, so a lowered cell reads 0 and a skipped one 9.
    map.MoveTo(Centre(2, 2));
    map.SubtractLineTo(Centre(2, 4), 9);
    EXPECT_EQ(0, map.GetCell(2, 2));
    map.Fill(9);
    map.MoveTo(Centre(2, 2));
    map.SubtractLineTo(Centre(5, 2), 9);
    EXPECT_EQ(9, map.GetCell(2, 2));
    EXPECT_EQ(0, map.GetCell(3, 2));
}

TEST_F(MapTest, AnOctagonIsClosedAroundItsCentre)
{
    Map big;
    big.Create(1.0f, 1.0f, 32.0f, 32.0f);
    // The centre lies in the middle of cell (16, 16), so radius 10 puts the axis corners at 26 and
    // 6.
    big.DrawOctagon(CVector(16.5f, 0, 16.5f), 10.0f, 9);
    // The corners at distance r on the axes, the centre untouched.
    for (auto cell : Cells{{26, 16}, {16, 26}, {6, 16}, {16, 6}})
        EXPECT_EQ(9, big.GetCell(cell.first, cell.second)) << cell.first << "," << cell.second;
    EXPECT_EQ(0, big.GetCell(16, 16));
    // Closed: a 4-connected walk from the centre outwards always meets it.
    for (auto end : Cells{{31, 16}, {31, 31}, {0, 31}, {0, 0}, {16, 0}, {31, 2}})
        EXPECT_TRUE(big.IsLineBlocked4(16, 16, end.first, end.second, 8)) << end.first << "," << end.second;
}

TEST_F(MapTest, FootprintsTurnWithTheDirectionAndStopAtLevelSeven)
{
    // Keeps the order of the offsets, so the comparisons below fix the order of the lists as well
    // as their cells.
    auto list = [this](int level, int direction) {
        Cells cells;
        for (const Map::Offset& o : map.GetFootprint(level, direction))
            cells.push_back({o.dx, o.dz});
        return cells;
    };
    EXPECT_EQ((Cells{{0, 0}, {1, -1}, {1, 0}, {1, 1}}), list(0, Map::DIR_PX));
    // The +x list turned by a quarter: each (dx, dz) becomes (-dz, dx), so (1, -1) turns into (1,
    // 1).
    EXPECT_EQ((Cells{{0, 0}, {1, 1}, {0, 1}, {-1, 1}}), list(0, Map::DIR_PZ));
    EXPECT_EQ((Cells{{0, 0}, {-1, 1}, {-1, 0}, {-1, -1}}), list(0, Map::DIR_NX));
    // A diagonal heading is not a turned copy of the straight ones; at level 0 it covers a 2 x 2
    // square.
    EXPECT_EQ((Cells{{0, 0}, {0, -1}, {-1, 0}, {-1, -1}}), list(0, Map::DIR_NX_NZ));
    EXPECT_EQ(7u, list(1, Map::DIR_PX_PZ).size());
    EXPECT_EQ(size_t(4 * 7), list(3, Map::DIR_PX).size());
    EXPECT_EQ(size_t(8 * 8), list(7, Map::DIR_PX_NZ).size());

    Map big;
    big.Create(1.0f, 1.0f, 32.0f, 32.0f);
    big.SetCell(17, 10, 200);  // (7, 0) ahead of (10, 10) along +x
    // A size uses the footprint one level below it: size 7 stops short of the block seven cells
    // ahead, and size 8 reaches it. Size 12 gives the same answer as size 8 because the levels end
    // at 7.
    EXPECT_FALSE(big.IsCellBlockedForSize(10, 10, Map::DIR_PX, 7, 128));
    EXPECT_TRUE(big.IsCellBlockedForSize(10, 10, Map::DIR_PX, 8, 128));
    EXPECT_TRUE(big.IsCellBlockedForSize(10, 10, Map::DIR_PX, 12, 128));
    EXPECT_FALSE(big.IsCellBlockedForSize(10, 10, Map::DIR_NX, 12, 128));
    // Near the border the checked walk gives the same answers.
    big.SetCell(17, 10, 0);
    big.SetCell(25, 10, 200);
    // Size 5 reaches four cells ahead, from x = 29 to the block at 25. In row 20 the block is ten
    // rows away.
    EXPECT_TRUE(big.IsCellBlockedForSize(29, 10, Map::DIR_NX, 5, 128));
    EXPECT_FALSE(big.IsCellBlockedForSize(29, 20, Map::DIR_NX, 5, 128));
}

TEST(MapFootprintTest, EveryCellOfTheListsIsTestedAtAnyThreshold)
{
    // Values on both sides of the thresholds below and above 128, also in
    // the grid's last row, where fewer than eight bytes are left.
    Map map;
    map.Create(1.0f, 1.0f, 21.0f, 19.0f);
    // The pattern below picks the cells whose x and z differ by a multiple of five and takes the
    // value at (x + z) % 12, so (6, 1) gets values[7] = 199. The 12 has to follow the length of
    // this list.
    const uint8_t values[] = {0, 99, 100, 101, 127, 128, 129, 199, 200, 201, 254, 255};
    for (int z = 0; z < map.GetHeight(); ++z)
        for (int x = 0; x < map.GetWidth(); ++x)
            map.SetCell(x, z, (x * 7 + z * 13) % 5 == 0 ? values[size_t(x + z) % 12] : 0);
    // Counted because a grid that is almost wholly blocked or free would agree with nearly any
    // implementation.
    int blocked = 0, checked = 0;
    for (int threshold : {-1, 0, 99, 100, 127, 128, 199, 200, 254})
        for (int z = 0; z < map.GetHeight(); z += 2)
            for (int x = 0; x < map.GetWidth(); x += 3)
                for (int direction = 0; direction < Map::kDirections; ++direction)
                    for (int size = 1; size <= 8; size += 1)
                    {
                        bool expected = false;
                        // The plain answer, cell by cell through GetCell. Offsets outside the grid
                        // read 255 and so block at each of these thresholds.
                        for (const Map::Offset& o : map.GetFootprint(size - 1, direction))
                            expected = expected || map.GetCell(x + o.dx, z + o.dz) > threshold;
                        ASSERT_EQ(expected, map.IsCellBlockedForSize(x, z, direction, size, threshold))
                            << x << "," << z << " direction " << direction << " size " << size << " threshold "
                            << threshold;
                        blocked += expected;
                        ++checked;
                    }
    // Both answers occur often.
    EXPECT_GT(blocked, checked / 10);
    EXPECT_LT(blocked, checked - checked / 10);
}

TEST(MapCreateTest, ABadGridIsRefusedAndReadsTwoFiftyFive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row breaks one rule: an edge that is zero, negative, NaN or infinite, a world size that
    // is negative or NaN, and 65536 x 65536 cells, whose count of 2^32 does not fit 32 bits.
    struct Case
    {
        float cellX, cellZ, worldX, worldZ;
    } cases[] = {
        {0, 16, 128, 128}, {16, -1, 128, 128}, {nan, 16, 128, 128}, {16, inf, 128, 128},
        {1, 1, 65536, 65536}, {16, 16, -128, 128}, {16, 16, nan, 128},
    };
    for (const Case& c : cases)
    {
        Map map;
        // A good grid comes first, so the checks below show that a refused Create also gives up
        // the cells it had.
        map.Create(16, 16, 128, 128);
        test::KernelLog log;
        map.Create(c.cellX, c.cellZ, c.worldX, c.worldZ);
        EXPECT_TRUE(log.Contains("Error: map field was not created")) << c.cellX << " " << c.worldX;
        EXPECT_FALSE(map.HasCells());
        EXPECT_EQ(255, map.GetCell(0, 0));
        EXPECT_EQ(255, map.GetValueAt(8, 8));
        EXPECT_FALSE(map.IsLineBlocked(0, 0, 3, 3, 255));
        map.Clear();
        // The log was opened after the good Create, so the two lines come from the refused one and
        // the calls that follow it.
        EXPECT_EQ(2u, log.Since().size());
    }
}

TEST(MapInstanceTest, TheGlobalInstanceGoesWithItsGrid)
{
    {
        Map map;
        map.Create(16, 16, 128, 128);
        map.SetInstance();
        EXPECT_EQ(&map, Map::GetInstance());
    }
    // The end of the grid has to clear the pointer, or later callers would reach a destroyed
    // object.
    EXPECT_EQ(nullptr, Map::GetInstance());
    // Another grid's end leaves the current one in place.
    Map current;
    // Becomes the instance without a Create, so a grid needs no cells for that.
    current.SetInstance();
    {
        // Never made the instance; its destructor has to compare before it clears the pointer.
        Map other;
    }
    EXPECT_EQ(&current, Map::GetInstance());
}

}  // namespace
