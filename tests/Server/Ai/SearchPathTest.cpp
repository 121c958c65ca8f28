// The path search: costs against a plain Dijkstra, its rules on corners and
// costly cells, the sliced budget, straightening, the variants, the point
// measures and the saved form.
#include "PathTestSupport.h"

#include "Server/Utils.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlTestSupport.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <queue>

namespace {

using Point = SearchPath::Point;
using Rows = std::vector<std::string>;

// The largest budget a step accepts, used where a search should run through in one call.
const uint32_t kUnbounded = 0xFFFFFFFFu;
// Cells of this value or more are walls, so '#' at 255 and 'R' at 250 both block, while 'S' at 100
// and the digits up to 90 can be entered at a cost.
const uint8_t kBv = 250;
// A half-width no point's cell passes (its shifted lines leave the grid):
// the found cell path comes out as it was found, unstraightened.
const float kRawRadius = 1000.0f;

struct Cell
{
    int x, z;
    bool operator==(const Cell& o) const { return x == o.x && z == o.z; }
};

Cell CellOf(const Map& map, const Point& p)
{
    Cell c{0, 0};
    map.WorldToCell(p.x, p.z, c.x, c.z);
    return c;
}

std::vector<Point> Points(const SearchPath& path)
{
    std::vector<Point> out(path.GetNumPoints());
    for (unsigned i = 0; i < out.size(); ++i)
        path.GetPoint(i, out[i].x, out[i].z);
    return out;
}

// A start a little off the cell's centre, so the exact start is told apart
// from the centre.
Point OffCentre(const Map& map, int x, int z)
{
    // The shifts stay below half a cell, so the point remains in its cell. With cells of size 1,
    // cell 1, 1 gives x = 1.7 and z = 1.4 instead of 1.5 and 1.5.
    Point p = test::CellCentre(map, x, z);
    p.x += 0.2f * map.GetCellSizeX();
    p.z -= 0.1f * map.GetCellSizeZ();
    return p;
}

// The search's rules written out plainly: entering a cell costs its value
// plus 10 or 14; cells of bv or more are walls; a diagonal needs both cells
// beside it open. Every cell's cheapest cost from the start.
std::vector<uint64_t> Dijkstra(const Map& map, Cell start, uint8_t bv)
{
    const int w = map.GetWidth(), h = map.GetHeight();
    // The largest value marks a cell that has not been reached, which the tests later read as "no
    // way there".
    std::vector<uint64_t> cost(size_t(w * h), UINT64_MAX);
    typedef std::pair<uint64_t, int> Entry;
    // std::greater turns the queue round, so the cheapest entry is on top.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[size_t(start.z * w + start.x)] = 0;
    open.push({0, start.z * w + start.x});
    while (!open.empty())
    {
        const Entry e = open.top();
        open.pop();
        // A cell is pushed again each time a cheaper way to it is found. The older, dearer entries
        // stay in the queue and are dropped here.
        if (e.first != cost[size_t(e.second)])
            continue;
        const int x = e.second % w, z = e.second / w;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx, nz = z + dz;
                // The bounds are tested before the cell is read, so GetCell is not called for a
                // neighbour outside the grid.
                if ((!dx && !dz) || nx < 0 || nz < 0 || nx >= w || nz >= h || map.GetCell(nx, nz) >= bv)
                    continue;
                if (dx && dz && (map.GetCell(nx, z) >= bv || map.GetCell(x, nz) >= bv))
                    continue;
                // The start's own value is not counted, since just the cell being entered is paid
                // for. A diagonal step into a cell of 30, for example, costs 30 + 14 = 44.
                const uint64_t c = e.first + map.GetCell(nx, nz) + (dx && dz ? 14 : 10);
                if (c < cost[size_t(nz * w + nx)])
                {
                    cost[size_t(nz * w + nx)] = c;
                    open.push({c, nz * w + nx});
                }
            }
    }
    return cost;
}

// The cost of a cell path, each step checked to be one legal move.
uint64_t PathCost(const Map& map, const std::vector<Point>& points, uint8_t bv)
{
    // Meant for a path with a point for each cell: after straightening, neighbouring points can
    // lie many cells apart and the step check fails. The sum uses the same terms as Dijkstra and
    // also leaves out the first cell, so the two results can be compared directly.
    uint64_t cost = 0;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const Cell a = CellOf(map, points[i - 1]), b = CellOf(map, points[i]);
        const int dx = b.x - a.x, dz = b.z - a.z;
        EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dz) <= 1 && (dx || dz)) << "step " << i;
        EXPECT_LT(map.GetCell(b.x, b.z), bv) << "step " << i;
        if (dx && dz)
        {
            EXPECT_LT(map.GetCell(a.x + dx, a.z), bv) << "corner cut at step " << i;
            EXPECT_LT(map.GetCell(a.x, a.z + dz), bv) << "corner cut at step " << i;
        }
        cost += map.GetCell(b.x, b.z) + (dx && dz ? 14u : 10u);
    }
    return cost;
}

// The guard turns a search that makes no progress into a failed assertion instead of an endless
// loop. It counts calls, so a budget of 0 would run into it.
void RunToEnd(SearchPath& path, uint32_t budget = kUnbounded)
{
    for (int guard = 0; path.IsSearching() && guard < 1000000; ++guard)
        path.SearchStep(budget);
    ASSERT_FALSE(path.IsSearching());
}

Rows RandomRows(int size, unsigned seed)
{
    // Seeding makes the grid the same on each run. It also restarts the engine's shared random
    // sequence.
    EngineSrand(seed);
    const char kinds[] = ".123456789#";
    Rows rows(size_t(size), std::string(size_t(size), '.'));
    for (std::string& row : rows)
        for (char& c : row)
        {
            // Of the 16 values, 0 to 10 pick one of the eleven kinds and 11 to 15 give open
            // ground. Out of 16 cells that is on average 6 open, 9 costly and 1 wall.
            const int r = EngineRand() % 16;
            c = r < 11 ? kinds[r] : '.';
        }
    return rows;
}

struct GridCase
{
    const char* name;
    Rows rows;
    float cellSize;
    Cell start, goal;
};

// The strip covers rows 0 to 10 and leaves row 11 as a gap. The ring closes in cell 8, 8, which is
// its goal. The diagonal wall fills the cells with x + z = 7, so it can be passed at corners
// alone, which the search forbids.
std::vector<GridCase> GridCases()
{
    Rows walls = {
        "........", "..#.....", "..#.###.", "..#...#.", "..###.#.", "......#.", ".####.#.", "........",
    };
    Rows strip(12, std::string(16, '.'));
    for (int z = 0; z < 11; ++z)
        strip[size_t(z)].replace(7, 3, "SSS");
    Rows ring(12, std::string(12, '.'));
    for (int z = 7; z <= 9; ++z)
        ring[size_t(z)].replace(7, 3, z == 8 ? "R.R" : "RRR");
    Rows diagonal(8, std::string(8, '.'));
    for (int i = 0; i < 8; ++i)
        diagonal[size_t(7 - i)][size_t(i)] = '#';
    Rows random = RandomRows(32, 7);
    // Rows are indexed by z first, so these are cells 1, 1 and 29, 30, the start and the goal of
    // this case.
    random[1][1] = random[30][29] = '.';
    // Other tests pick cases by their position in this list, 0 for the walls up to 4 for the
    // random grid, so new cases belong at the end.
    return {
        {"walls", walls, 1.0f, {0, 0}, {7, 7}},
        {"strip", strip, 1.0f, {1, 5}, {14, 5}},
        {"ring", ring, 2.5f, {1, 1}, {8, 8}},
        {"diagonal gaps", diagonal, 1.0f, {0, 0}, {7, 7}},
        {"random", random, 2.5f, {1, 1}, {29, 30}},
        {"random cell 1", RandomRows(20, 11), 1.0f, {0, 0}, {19, 19}},
    };
}

TEST(SearchPath, CostsMatchAPlainDijkstraAndUnreachableGoalsEndClosest)
{
    for (const GridCase& c : GridCases())
    {
        SCOPED_TRACE(c.name);
        Map map;
        test::BuildGrid(map, c.rows, c.cellSize);
        // A random grid can have a wall on the start. The goal is left as it is, since the second
        // half of the loop handles one that cannot be reached.
        map.SetCell(c.start.x, c.start.z, 0);
        const Point start = OffCentre(map, c.start.x, c.start.z);
        const Point goal = OffCentre(map, c.goal.x, c.goal.z);
        SearchPath path;
        // The large radius keeps the path unstraightened, which PathCost needs to follow it step
        // by step.
        path.StartSearch(&map, start, goal, kRawRadius, kBv);
        RunToEnd(path);
        const std::vector<Point> points = Points(path);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(start.x, points.front().x);
        EXPECT_EQ(start.z, points.front().z);
        const std::vector<uint64_t> cost = Dijkstra(map, c.start, kBv);
        const int w = map.GetWidth();
        const uint64_t goalCost = cost[size_t(c.goal.z * w + c.goal.x)];
        const uint64_t found = PathCost(map, points, kBv);
        if (goalCost != UINT64_MAX)
        {
            EXPECT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
            EXPECT_EQ(goalCost, found);
            EXPECT_EQ(goal.x, points.back().x);
            EXPECT_EQ(goal.z, points.back().z);
            continue;
        }
        // Unreachable: the path leads to a reachable cell closest to the
        // goal, at its centre, along a cheapest way.
        EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, path.GetResult());
        // Squared distances in whole cells keep the comparison exact. Several reachable cells may
        // be equally close, so the test compares the distance and does not ask for one particular
        // cell.
        int64_t closest = INT64_MAX;
        for (int i = 0; i < int(cost.size()); ++i)
            if (cost[size_t(i)] != UINT64_MAX)
            {
                const int64_t dx = i % w - c.goal.x, dz = i / w - c.goal.z;
                closest = std::min(closest, dx * dx + dz * dz);
            }
        const Cell end = CellOf(map, points.back());
        EXPECT_EQ(closest, int64_t(end.x - c.goal.x) * (end.x - c.goal.x) + int64_t(end.z - c.goal.z) * (end.z - c.goal.z));
        const Point centre = test::CellCentre(map, end.x, end.z);
        EXPECT_EQ(centre.x, points.back().x);
        EXPECT_EQ(centre.z, points.back().z);
        EXPECT_EQ(cost[size_t(end.z * w + end.x)], found);
    }
}

TEST(SearchPath, TheRingAndTheDiagonalWallAreNeverCrossed)
{
    std::vector<GridCase> cases = GridCases();
    for (const GridCase& c : {cases[2], cases[3]})
    {
        SCOPED_TRACE(c.name);
        Map map;
        test::BuildGrid(map, c.rows, c.cellSize);
        SearchPath path;
        path.StartSearch(&map, OffCentre(map, c.start.x, c.start.z), OffCentre(map, c.goal.x, c.goal.z), kRawRadius, kBv);
        RunToEnd(path);
        EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, path.GetResult());
        // The start is not the closest reachable cell in either case, so a search that fails must
        // still give a way to follow and not just the start.
        ASSERT_GE(path.GetNumPoints(), 2u);
    }
    // The diagonal wall: the closest cells lie on the start's side of it.
    Map map;
    test::BuildGrid(map, cases[3].rows, 1.0f);
    SearchPath path;
    path.StartSearch(&map, OffCentre(map, 0, 0), OffCentre(map, 7, 7), kRawRadius, kBv);
    RunToEnd(path);
    for (const Point& p : Points(path))
    {
        const Cell cell = CellOf(map, p);
        // The wall lies where x + z is 7, the start's sum is 0 and the goal's is 14, so a smaller
        // sum means that the wall was not crossed.
        EXPECT_LT(cell.x + cell.z, 7);
    }
}

TEST(SearchPath, ADetourOverOpenGroundBeatsARunOverCostlyCells)
{
    const GridCase c = GridCases()[1];
    Map map;
    test::BuildGrid(map, c.rows, 1.0f);
    SearchPath path;
    // Straight across takes 13 moves, 10 of them open and 3 into cells of 100: 10 * 10 + 3 * 110 =
    // 430. Round through row 11 takes 11 diagonal and 3 straight moves, 154 + 30 = 184, so the
    // longer way is the cheaper one.
    path.StartSearch(&map, OffCentre(map, 1, 5), OffCentre(map, 14, 5), kRawRadius, kBv);
    RunToEnd(path);
    ASSERT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    for (const Point& p : Points(path))
        EXPECT_EQ(0, map.GetValueAt(p.x, p.z));
    // Without the gap at the bottom the strip is crossed where it is
    // narrowest: straight on.
    map.SetCell(7, 11, 100);
    map.SetCell(8, 11, 100);
    map.SetCell(9, 11, 100);
    SearchPath straight;
    straight.StartSearch(&map, OffCentre(map, 1, 5), OffCentre(map, 14, 5), kRawRadius, kBv);
    RunToEnd(straight);
    // With the gap closed, the 13 straight moves for 430 are the cheapest way. They give 14
    // points, as the start is one of them.
    EXPECT_EQ(14u, straight.GetNumPoints());
}

TEST(SearchPath, ABudgetOfZeroDoesNoWork)
{
    const GridCase c = GridCases()[0];
    Map map;
    test::BuildGrid(map, c.rows, 1.0f);
    SearchPath path;
    path.StartSearch(&map, OffCentre(map, 0, 0), OffCentre(map, 7, 7), 0.0f, kBv);
    // Repeated calls show that no work builds up: a caller with no time left can call each frame
    // and the search merely stays pending.
    for (int i = 0; i < 3; ++i)
        path.SearchStep(0);
    EXPECT_TRUE(path.IsSearching());
    EXPECT_EQ(SearchPath::RESULT_PENDING, path.GetResult());
    EXPECT_EQ(0u, path.GetNumPoints());
    CVector out;
    // A pending path has no point to give, so whoever follows it gets false and has to wait.
    EXPECT_FALSE(GetPathPoint(&path, 0, out));
    RunToEnd(path);
    EXPECT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    EXPECT_TRUE(GetPathPoint(&path, 0, out));
}

TEST(SearchPath, StartAndGoalInOneCell)
{
    Map map;
    test::BuildGrid(map, {"....", ".#..", "...."}, 2.0f);
    // With cells of size 2 both points lie in cell 1, 0. Nothing has to be searched, so
    // StartSearch itself ends with the two exact positions.
    const Point start{2.1f, 0.3f}, goal{3.9f, 1.7f};
    SearchPath path;
    path.StartSearch(&map, start, goal, 0.0f, kBv);
    EXPECT_FALSE(path.IsSearching());
    EXPECT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    const std::vector<Point> points = Points(path);
    ASSERT_EQ(2u, points.size());
    EXPECT_EQ(start.x, points[0].x);
    EXPECT_EQ(start.z, points[0].z);
    EXPECT_EQ(goal.x, points[1].x);
    EXPECT_EQ(goal.z, points[1].z);
    // The same cell, impassable: the search runs and finds nothing closer.
    SearchPath blocked;
    // Both points lie in cell 1, 1, which is a wall, so the shortcut for a shared cell does not
    // apply. The search has to be stepped to its end and leaves no points.
    blocked.StartSearch(&map, Point{2.5f, 2.5f}, Point{3.0f, 3.5f}, 0.0f, kBv);
    EXPECT_TRUE(blocked.IsSearching());
    RunToEnd(blocked);
    EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, blocked.GetResult());
    EXPECT_EQ(0u, blocked.GetNumPoints());
}

TEST(SearchPath, ACellOutsideTheRectangleEndsAtOnce)
{
    Map map;
    test::BuildGrid(map, Rows(8, std::string(8, '.')), 1.0f);
    const Point inside{1.5f, 1.5f};
    struct Case
    {
        const char* name;
        Point start, goal, cornerA, cornerB;
        // Chooses between the two ways to start a search; without it the corners above are not
        // used.
        bool inRect;
    };
    // Rows and columns run from 0 to 7, so 8.5 is already outside. The cell of the far corner is
    // left out: corners in cells 0 and 4 allow cells 0 to 3, which excludes the goal in cell 6.
    // The turned rectangle allows 2 to 5, which excludes the start in cell 1.
    const Case cases[] = {
        {"start left of the grid", {-1.5f, 1.5f}, inside, {}, {}, false},
        {"goal below the grid", inside, {2.5f, 8.5f}, {}, {}, false},
        {"goal beyond the rectangle", inside, {6.5f, 6.5f}, {0.5f, 0.5f}, {4.5f, 4.5f}, true},
        {"start before a turned rectangle", inside, {4.5f, 4.5f}, {6.5f, 6.5f}, {2.5f, 2.5f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SearchPath path;
        if (c.inRect)
            path.StartSearchInRect(&map, c.start, c.goal, c.cornerA, c.cornerB, 0.0f, kBv);
        else
            path.StartSearch(&map, c.start, c.goal, 0.0f, kBv);
        EXPECT_FALSE(path.IsSearching());
        EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, path.GetResult());
        EXPECT_EQ(0u, path.GetNumPoints());
    }
    // A turned rectangle is put in order: its corners' cells 6 and 2 give
    // columns and rows 2 to 5.
    SearchPath path;
    path.StartSearchInRect(&map, Point{2.5f, 2.5f}, Point{5.5f, 4.5f}, Point{6.5f, 6.5f}, Point{2.5f, 2.5f}, kRawRadius, kBv);
    RunToEnd(path);
    EXPECT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
}

TEST(SearchPath, ARectangleKeepsTheSearchInsideIt)
{
    // The wall is passed through row 0 or row 6; the rectangle leaves only
    // rows 2 to 5, so the goal cannot be reached inside it.
    Map map;
    test::BuildGrid(map, {"........", "...#....", "...#....", "...#....", "...#....", "...#....", "........"}, 1.0f);
    const Point start{1.5f, 3.5f}, goal{5.5f, 3.5f};
    // The same search over the whole grid comes first, to show that the rectangle alone makes the
    // goal unreachable.
    SearchPath whole;
    whole.StartSearch(&map, start, goal, kRawRadius, kBv);
    RunToEnd(whole);
    EXPECT_EQ(SearchPath::RESULT_REACHED, whole.GetResult());
    SearchPath path;
    path.StartSearchInRect(&map, start, goal, Point{0.0f, 2.0f}, Point{8.0f, 6.0f}, kRawRadius, kBv);
    RunToEnd(path);
    EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, path.GetResult());
    const std::vector<Point> points = Points(path);
    ASSERT_GE(points.size(), 2u);
    for (const Point& p : points)
    {
        EXPECT_GE(p.z, 2.0f);
        EXPECT_LT(p.z, 6.0f);
    }
    // The closest cell lies beside the wall, on the goal's row.
    EXPECT_EQ(2.5f, points.back().x);
    EXPECT_EQ(3.5f, points.back().z);
}

TEST(SearchPath, OneMillisecondSlicesEndWithThePathOfOneCall)
{
    const GridCase c = GridCases()[4];
    Map map;
    test::BuildGrid(map, c.rows, c.cellSize);
    const Point start = OffCentre(map, 1, 1), goal = OffCentre(map, 29, 30);
    // The clock replaces the kernel's timer until the end of the test. With it the amount of work
    // per slice depends on the number of clock reads and not on the speed of the machine.
    test::TickingClock clock;
    SearchPath whole;
    whole.StartSearch(&map, start, goal, 2.5f, kBv);
    whole.SearchStep(kUnbounded);
    ASSERT_FALSE(whole.IsSearching());
    ASSERT_EQ(SearchPath::RESULT_REACHED, whole.GetResult());

    // Each read moves the clock by 1 ms: a slice of b ms expands b cells.
    int sliceCounts[2] = {0, 0};
    const uint32_t budgets[2] = {1, 3};
    for (int b = 0; b < 2; ++b)
    {
        SearchPath sliced;
        sliced.StartSearch(&map, start, goal, 2.5f, kBv);
        while (sliced.IsSearching())
        {
            sliced.SearchStep(budgets[b]);
            ++sliceCounts[b];
        }
        EXPECT_EQ(whole.GetResult(), sliced.GetResult());
        const std::vector<Point> a = Points(whole), s = Points(sliced);
        ASSERT_EQ(a.size(), s.size());
        // The points must match exactly. Stopping and going on may not change the order in which
        // cells are expanded, or paths of equal cost could come out differently.
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].x, s[i].x) << i;
            EXPECT_EQ(a[i].z, s[i].z) << i;
        }
    }
    // More than 30 slices show that the search really was interrupted many times.
    EXPECT_GT(sliceCounts[0], 30);
    // Three cells per slice need a third as many slices, rounded up for the last, partly used one:
    // 31 single slices, for example, become (31 + 2) / 3 = 11.
    EXPECT_EQ((sliceCounts[0] + 2) / 3, sliceCounts[1]);
}

TEST(SearchPath, AFailedAllocationEndsTheSearchWithoutPoints)
{
    Map map;
    test::BuildGrid(map, GridCases()[0].rows, 1.0f);
    bool completed = false;
    // Each round fails a later allocation, until one round gets through without meeting the
    // failure. By then each allocation before that point has failed once. The limit of 20 ends the
    // loop if the search does not get through.
    for (int nth = 1; nth < 20 && !completed; ++nth)
    {
        SCOPED_TRACE(nth);
        SearchPath path;
        {
            // The inner block limits the failure to the search; the checks after it may allocate
            // memory themselves.
            test::FailAllocation fail(nth);
            path.StartSearch(&map, OffCentre(map, 0, 0), OffCentre(map, 7, 7), 0.0f, kBv);
            RunToEnd(path);
        }
        completed = path.GetResult() == SearchPath::RESULT_REACHED;
        if (!completed)
        {
            EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, path.GetResult());
            EXPECT_EQ(0u, path.GetNumPoints());
        }
    }
    EXPECT_TRUE(completed);
}

TEST(SearchPath, AnExternalPathIsFollowedPointByPoint)
{
    // A stand-in for a vehicle on an external path: it drives to each point
    // that GetPathPoint gives and goes on to the next one.
    struct FakeVehicle
    {
        CVector position{0.0f, 0.0f, 0.0f};
        int next = 0;
        std::vector<CVector> reached;
        void Drive(const IPathPoints* path)
        {
            CVector target;
            // GetPathPoint returning false ends the drive, both past the last point and while a
            // search is pending. The frame limit stops a vehicle that does not get anywhere.
            for (int frame = 0; frame < 1000 && GetPathPoint(path, next, target); ++frame)
            {
                CVector d = target - position;
                const float length = d.Length();
                // Within one unit the vehicle jumps onto the point, so the positions reached can
                // be compared exactly. This branch also keeps a length of 0 away from the division
                // below.
                if (length <= 1.0f)
                {
                    position = target;
                    reached.push_back(target);
                    ++next;
                    continue;
                }
                // One unit per frame: the difference is scaled to length 1, so a target 5 units
                // away is reached on the fifth frame.
                position = position + d * (1.0f / length);
            }
        }
    };
    const Point given[] = {{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 7.5f}, {-2.0f, 7.5f}};
    SearchPath external(given, 4);
    EXPECT_FALSE(external.IsSearching());
    FakeVehicle car;
    car.Drive(&external);
    ASSERT_EQ(4u, car.reached.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(given[i].x, car.reached[size_t(i)].x);
        EXPECT_EQ(given[i].z, car.reached[size_t(i)].z);
    }
    // A found path is followed the same way once the search has ended.
    Map map;
    test::BuildGrid(map, GridCases()[0].rows, 2.0f);
    SearchPath found;
    found.StartSearch(&map, OffCentre(map, 0, 0), OffCentre(map, 7, 7), 0.0f, kBv);
    FakeVehicle waiting;
    // The search has been started but not stepped, so the first request for a point fails and the
    // vehicle does not move.
    waiting.Drive(&found);
    EXPECT_TRUE(waiting.reached.empty());
    RunToEnd(found);
    FakeVehicle follower;
    // Starting on the first point makes that point count as reached in the first frame, so the
    // numbers of points can be compared.
    follower.position = CVector(found.GetPoint(0));
    follower.Drive(&found);
    ASSERT_EQ(found.GetNumPoints(), follower.reached.size());
    EXPECT_EQ(found.GetPoint(int(found.GetNumPoints()) - 1).x, follower.position.x);
}

// ---- straightening and the variants

bool SegmentBlocked(const Map& map, const Point& a, const Point& b, int radius, int threshold)
{
    const Cell ca = CellOf(map, a), cb = CellOf(map, b);
    if (radius == 0)
        return map.IsLineBlocked4(ca.x, ca.z, cb.x, cb.z, threshold);
    return map.IsCorridorBlocked(ca.x, ca.z, cb.x, cb.z, radius, uint8_t(threshold));
}

TEST(SearchPath, EverySmoothedSegmentPassesTheCorridorTest)
{
    for (const GridCase& c : GridCases())
    {
        SCOPED_TRACE(c.name);
        Map map;
        test::BuildGrid(map, c.rows, c.cellSize);
        map.SetCell(c.start.x, c.start.z, 0);
        const Point start = OffCentre(map, c.start.x, c.start.z), goal = OffCentre(map, c.goal.x, c.goal.z);
        SearchPath raw, smooth;
        // The two searches differ in nothing but the radius, so the raw one shows what the
        // straightened path was made from: it may not have fewer points and must end at the same
        // place, even when that is not the goal.
        raw.StartSearch(&map, start, goal, kRawRadius, kBv);
        smooth.StartSearch(&map, start, goal, 0.0f, kBv);
        RunToEnd(raw);
        RunToEnd(smooth);
        const std::vector<Point> points = Points(smooth);
        ASSERT_GE(points.size(), 2u);
        EXPECT_LE(points.size(), raw.GetNumPoints());
        EXPECT_EQ(Points(raw).back().x, points.back().x);
        EXPECT_EQ(start.x, points.front().x);
        for (size_t i = 1; i < points.size(); ++i)
        {
            EXPECT_FALSE(SegmentBlocked(map, points[i - 1], points[i], 0, kBv)) << i;
            // From an open cell a joined segment crosses no costlier cell.
            const uint8_t from = map.GetValueAt(points[i - 1].x, points[i - 1].z);
            // Neighbouring cells are excused from the stricter test below, because a single step
            // of the cell path may enter a costlier cell, for instance from open ground into the
            // strip.
            const bool adjacent = std::abs(CellOf(map, points[i]).x - CellOf(map, points[i - 1]).x) <= 1 &&
                                  std::abs(CellOf(map, points[i]).z - CellOf(map, points[i - 1]).z) <= 1;
            if (!adjacent)
            {
                EXPECT_FALSE(SegmentBlocked(map, points[i - 1], points[i], 0, from)) << i;
            }
        }
    }
}

TEST(SearchPath, AStraightLineThroughOpenGroundBecomesOneSegment)
{
    Map map;
    test::BuildGrid(map, Rows(10, std::string(10, '.')), 1.0f);
    SearchPath path;
    path.StartSearch(&map, Point{1.2f, 1.4f}, Point{8.6f, 5.3f}, 1.0f, kBv);
    RunToEnd(path);
    ASSERT_EQ(2u, path.GetNumPoints());
    EXPECT_EQ(8.6f, Points(path)[1].x);
    // With the corridor test passed directly.
    SearchPath straight;
    // TryStraightPath needs no steps: it either sets the two exact points and the result at once
    // or returns false and leaves the path without points.
    EXPECT_TRUE(straight.TryStraightPath(&map, Point{1.2f, 1.4f}, Point{8.6f, 5.3f}, 1.0f, kBv));
    EXPECT_EQ(SearchPath::RESULT_REACHED, straight.GetResult());
    EXPECT_EQ(2u, straight.GetNumPoints());
    // The line has reached a z of about 3.1 where x is 4.5, so this block of columns 4 and 5 and
    // rows 2 to 4 lies right across it.
    for (int x = 4; x <= 5; ++x)
        for (int z = 2; z <= 4; ++z)
            map.SetCell(x, z, 255);
    SearchPath blocked;
    EXPECT_FALSE(blocked.TryStraightPath(&map, Point{1.2f, 1.4f}, Point{8.6f, 5.3f}, 1.0f, kBv));
    EXPECT_EQ(0u, blocked.GetNumPoints());
}

// Row 12 and column 12 are walls from 2 to 12 and meet at cell 12, 12, in between the start in
// cell 1, 1 and the goal in cell 14, 14. A way leads round either end, so the goal can be reached
// but not in a straight line.
struct VariantFixture : ::testing::Test
{
    void SetUp() override
    {
        Rows rows(16, std::string(16, '.'));
        for (int i = 2; i < 13; ++i)
        {
            rows[12][size_t(i)] = '#';
            rows[size_t(i)][12] = '#';
        }
        test::BuildGrid(map, rows, 1.0f);
    }
    void Start(SearchPath& path, float radius = 0.0f)
    {
        path.StartSearch(&map, start, goal, radius, kBv);
    }
    // The goal's corner of the grid closed off by a wall.
    void WallInTheGoal()
    {
        // These five cells cut off the four cells in the corner with the goal. The map is changed
        // in place, so searches have to be started after this call to see the wall from the
        // beginning.
        for (int x = 13; x < 16; ++x)
            map.SetCell(x, 13, 255);
        map.SetCell(13, 14, 255);
        map.SetCell(13, 15, 255);
    }
    // The path from the exact start to the exact goal, every segment free
    // along its single line.
    void ExpectOpenPathFromStartToGoal(const std::vector<Point>& points)
    {
        ASSERT_GE(points.size(), 3u);  // the wall's corner is in the way
        EXPECT_EQ(start.x, points.front().x);
        EXPECT_EQ(goal.z, points.back().z);
        for (size_t i = 1; i < points.size(); ++i)
            EXPECT_FALSE(SegmentBlocked(map, points[i - 1], points[i], 0, kBv)) << i;
    }
    Map map;
    Point start{1.3f, 1.2f}, goal{14.4f, 14.6f};
};

TEST_F(VariantFixture, GreedyFindsTheGoalAndStraightensAlongCorridors)
{
    SearchPath path;
    Start(path);
    // The greedy variant keeps the same budget rule as SearchStep: 0 does no work and leaves the
    // search pending.
    path.SearchStepGreedy(0);
    EXPECT_TRUE(path.IsSearching());
    while (path.IsSearching())
        path.SearchStepGreedy(kUnbounded);
    EXPECT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    ExpectOpenPathFromStartToGoal(Points(path));
    // Walled in: the closest cell, result 1.
    WallInTheGoal();
    SearchPath closest;
    Start(closest);
    closest.SearchStepGreedy(kUnbounded);
    EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, closest.GetResult());
    EXPECT_GE(closest.GetNumPoints(), 2u);
}

TEST_F(VariantFixture, ExactKeepsOnlyTheGoalsPathAlongSingleLines)
{
    SearchPath path;
    Start(path);
    path.SearchStepExact(kUnbounded);
    EXPECT_FALSE(path.IsSearching());
    // An ended search says how it ended, or a caller would wait for ever.
    EXPECT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    ExpectOpenPathFromStartToGoal(Points(path));
    // The goal walled in: no points at all, not the closest cell.
    WallInTheGoal();
    // RunGreedySearch and SearchStepExact share this rule. SearchStepGreedy differs from both: on
    // the same walled grid it falls back to the closest cell and gives points.
    for (void (SearchPath::*step)(uint32_t) : {&SearchPath::RunGreedySearch, &SearchPath::SearchStepExact})
    {
        SearchPath none;
        Start(none);
        (none.*step)(kUnbounded);
        EXPECT_FALSE(none.IsSearching());
        EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, none.GetResult());
        EXPECT_EQ(0u, none.GetNumPoints());
    }
}

TEST_F(VariantFixture, SpreadKeepsEveryPointOfTheCellPath)
{
    SearchPath raw, spread;
    // This path is left as found, one point per cell, and serves as the measure for how many
    // points the spread path must keep.
    Start(raw, kRawRadius);
    Start(spread);
    RunToEnd(raw);
    spread.SearchStepSpread(kUnbounded);
    EXPECT_FALSE(spread.IsSearching());
    EXPECT_EQ(SearchPath::RESULT_REACHED, spread.GetResult());
    const std::vector<Point> a = Points(raw), s = Points(spread);
    ASSERT_EQ(a.size(), s.size());
    EXPECT_EQ(start.x, s.front().x);
    EXPECT_EQ(goal.z, s.back().z);
    // The points between visible anchors were moved onto the segments.
    bool moved = false;
    for (size_t i = 1; i + 1 < s.size(); ++i)
        moved = moved || a[i].x != s[i].x || a[i].z != s[i].z;
    // Without this check a variant that returned the raw path unchanged would pass too.
    EXPECT_TRUE(moved);
}

TEST(SearchPath, AverageSmoothTakesTheMeansOfTheOriginalPoints)
{
    const Point five[] = {{0, 0}, {10, 0}, {20, 0}, {30, 30}, {40, 0}};
    SearchPath path(five, 5);
    path.AverageSmooth();
    const std::vector<Point> p = Points(path);
    // The middle point takes the mean of five: z = (0 + 0 + 0 + 30 + 0) / 5 = 6. Its neighbours
    // take the mean of three, so point 3 gets (0 + 30 + 0) / 3 = 10. Had it used the new 6 instead
    // of the original 0 it would be 12. The ends stay in place.
    const Point expected[] = {{0, 0}, {10, 0}, {20, 6}, {30, 10}, {40, 0}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i].x, p[size_t(i)].x) << i;
        EXPECT_FLOAT_EQ(expected[i].z, p[size_t(i)].z) << i;
    }
    const Point three[] = {{0, 0}, {3, 9}, {6, 0}};
    SearchPath short3(three, 3);
    short3.AverageSmooth();
    EXPECT_FLOAT_EQ(3.0f, Points(short3)[1].x);
    EXPECT_FLOAT_EQ(3.0f, Points(short3)[1].z);
    const Point two[] = {{0, 0}, {3, 9}};
    SearchPath short2(two, 2);
    // Two points have nothing between them, so the path must come out unchanged.
    short2.AverageSmooth();
    EXPECT_EQ(9.0f, Points(short2)[1].z);
}

TEST(SearchPath, RemainingLengthFromAPointToTheEnd)
{
    const Point points[] = {{0, 0}, {3, 4}, {3, 10}};
    SearchPath path(points, 3);
    // The segments are 5 and 6 long. The index is that of the next point to reach, and its length
    // counts from the point before it: 1 gives 5 + 6 = 11 and 2 gives 6. Indices below 1 count as
    // 1, and those past the end give 0.
    const struct
    {
        int index;
        float length;
    } cases[] = {{1, 11.0f}, {2, 6.0f}, {3, 0.0f}, {7, 0.0f}, {0, 11.0f}, {-4, 11.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.length, path.GetRemainingLength(c.index)) << c.index;
    float x = 42.0f, z = 43.0f;
    // An index past the end leaves both outputs as they were, so a caller has to check the count
    // or set the values beforehand.
    path.GetPoint(3, x, z);
    EXPECT_EQ(42.0f, x);
    EXPECT_EQ(43.0f, z);
}

// ---- saved form

class SearchPathXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::BuildGrid(map, GridCases()[0].rows, 1.0f);
        doc = g_Kernel->NewXmlDocument();
        FreshNode();
    }
    // A new element for each save, so an attribute that a later save leaves out is not found from
    // an earlier one.
    void FreshNode()
    {
        node = doc->CreateNode(XML_NODE_ELEMENT, "Path");
        doc->AppendChild(node.get());
    }
    ref_ptr<XmlNode> Node(const std::string& attributes)
    {
        // The document is held in a member so that it outlives this function while the returned
        // cursor is in use. The next call replaces it, so a node from an earlier call should not
        // be kept.
        parsed = test::Parse("<Path " + attributes + "/>");
        ref_ptr<XmlNode> root = test::Cursor(parsed.get());
        parsed->FirstChild(root.get(), "Path");
        return root;
    }
    std::string Attr(const char* name)
    {
        const char* v = node->GetAttribute(name);
        return v ? v : "-";
    }
    static void ExpectSamePoints(const SearchPath& a, const SearchPath& b)
    {
        const std::vector<Point> pa = Points(a), pb = Points(b);
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t i = 0; i < pa.size(); ++i)
        {
            EXPECT_EQ(pa[i].x, pb[i].x) << i;
            EXPECT_EQ(pa[i].z, pb[i].z) << i;
        }
    }
    Map map;
    ref_ptr<XmlDocument> doc, parsed;
    ref_ptr<XmlNode> node;
};

TEST_F(SearchPathXmlTest, PointsAreWrittenWithThreeDecimalsAndReadBack)
{
    const Point points[] = {{1.0f, 2.5f}, {3.0f, 4.0f}};
    SearchPath path(points, 2);
    path.SaveToXml(nullptr, node.get());
    EXPECT_EQ("GLOBAL", Attr("Map"));
    EXPECT_EQ("0", Attr("InSearching"));
    // Points are separated by semicolons and x from z by a comma. The chosen values have at most
    // one decimal, so three decimals bring them back exactly. "Start" is missing because no search
    // is pending.
    EXPECT_EQ("1.000,2.500;3.000,4.000", Attr("PathPoints"));
    EXPECT_EQ("-", Attr("Start"));
    SearchPath loaded;
    loaded.LoadFromXml(nullptr, node.get(), &map);
    ExpectSamePoints(path, loaded);

    // Empty entries are skipped and a missing z reads as 0: ";5.5;-1,2.25;" gives the points 5.5,
    // 0 and -1, 2.25.
    const struct
    {
        const char* text;
        std::vector<float> values;  // x, z pairs
    } cases[] = {
        {"1,2;;3,4", {1, 2, 3, 4}},
        {";5.5;-1,2.25;", {5.5f, 0, -1, 2.25f}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        SearchPath p;
        p.LoadFromXml(nullptr, Node(std::string("InSearching=\"0\" PathPoints=\"") + c.text + "\"").get(), &map);
        const std::vector<Point> got = Points(p);
        ASSERT_EQ(c.values.size() / 2, got.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(c.values[2 * i], got[i].x);
            EXPECT_EQ(c.values[2 * i + 1], got[i].z);
        }
    }
    SearchPath empty;
    FreshNode();
    empty.SaveToXml(nullptr, node.get());
    EXPECT_EQ("0", Attr("InSearching"));
    EXPECT_EQ("-", Attr("PathPoints"));
}

TEST_F(SearchPathXmlTest, APendingSearchSavedAndLoadedEndsWithTheSamePath)
{
    struct Case
    {
        const char* name;
        bool inRect;
        // The right edge is one past the last column allowed: 8 for the whole grid, and 7 for the
        // rectangle, whose corner at 7.5 lies in column 7.
        const char* right;
    };
    for (const Case& c : {Case{"whole grid", false, "8"}, Case{"rectangle", true, "7"}})
    {
        SCOPED_TRACE(c.name);
        const Point start = OffCentre(map, 1, 1), goal = OffCentre(map, 5, 7);
        // The reference is started the same way but is not saved. It shows the path that the
        // loaded search must arrive at.
        SearchPath original, reference;
        if (c.inRect)
        {
            original.StartSearchInRect(&map, start, goal, Point{1.0f, 1.0f}, Point{7.5f, 8.0f}, 0.0f, kBv);
            reference.StartSearchInRect(&map, start, goal, Point{1.0f, 1.0f}, Point{7.5f, 8.0f}, 0.0f, kBv);
        }
        else
        {
            original.StartSearch(&map, start, goal, 0.0f, kBv);
            reference.StartSearch(&map, start, goal, 0.0f, kBv);
        }
        original.SearchStep(0);
        ASSERT_TRUE(original.IsSearching());
        FreshNode();
        original.SaveToXml(nullptr, node.get());
        EXPECT_EQ("1", Attr("InSearching"));
        // A pending search is saved as its start, end, rectangle and limits without points, so the
        // loaded one runs from those values.
        EXPECT_EQ("-", Attr("PathPoints"));
        EXPECT_EQ(c.inRect ? "1" : "0", Attr("RectLeft"));
        EXPECT_EQ(c.right, Attr("RectRight"));
        EXPECT_EQ("8", Attr("RectBottom"));
        EXPECT_EQ("250", Attr("BV"));
        EXPECT_EQ("1.700 1.400", Attr("Start"));
        SearchPath loaded;
        loaded.LoadFromXml(nullptr, node.get(), &map);
        EXPECT_TRUE(loaded.IsSearching());
        RunToEnd(loaded);
        RunToEnd(reference);
        EXPECT_EQ(SearchPath::RESULT_REACHED, loaded.GetResult());
        ExpectSamePoints(reference, loaded);
        // The found path saved and loaded again.
        FreshNode();
        loaded.SaveToXml(nullptr, node.get());
        SearchPath again;
        again.LoadFromXml(nullptr, node.get(), &map);
        EXPECT_EQ(loaded.GetNumPoints(), again.GetNumPoints());
    }
}

TEST_F(SearchPathXmlTest, HostileRectanglesAreClampedToTheGrid)
{
    // Result 2 is a goal reached and 1 one not reached. A width of 2147483647 + 2147483647 does
    // not fit an int, so the edges have to be clamped before they are subtracted. Edges inside out
    // are not swapped here, unlike the corners given to StartSearchInRect, and missing edges leave
    // an empty rectangle.
    const struct
    {
        const char* name;
        const char* attributes;
        int result;
    } cases[] = {
        {"beyond every edge", "RectLeft=\"-5\" RectTop=\"-2147483648\" RectRight=\"2147483647\" RectBottom=\"99999\"", 2},
        {"overflowing width", "RectLeft=\"-2147483647\" RectTop=\"0\" RectRight=\"2147483647\" RectBottom=\"8\"", 2},
        {"inside out", "RectLeft=\"6\" RectTop=\"0\" RectRight=\"2\" RectBottom=\"8\"", 1},
        {"empty", "RectLeft=\"3\" RectTop=\"3\" RectRight=\"3\" RectBottom=\"8\"", 1},
        {"missing", "", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SearchPath path;
        // Each case also has a negative radius and a "BV" too large for a byte. The first two
        // cases still reach the goal, so neither value may stop a load or spoil the search.
        path.LoadFromXml(nullptr,
                         Node(std::string("InSearching=\"1\" Start=\"1.5 1.5\" End=\"5.5 7.5\" radius=\"-7\" BV=\"999\" ") +
                              c.attributes)
                             .get(),
                         &map);
        RunToEnd(path);
        EXPECT_EQ(c.result, path.GetResult());
        EXPECT_EQ(c.result == 2, path.GetNumPoints() >= 2);
    }
    // The widest corridor a file can ask for: the spread search widens it
    // once more without overflowing and straightens nothing.
    SearchPath wide;
    wide.LoadFromXml(nullptr,
                     Node("InSearching=\"1\" Start=\"1.5 1.5\" End=\"5.5 7.5\" radius=\"2147483647\" BV=\"250\" "
                          "RectRight=\"8\" RectBottom=\"8\"")
                         .get(),
                     &map);
    wide.SearchStepSpread(kUnbounded);
    EXPECT_EQ(SearchPath::RESULT_REACHED, wide.GetResult());
    // From row 1 to row 7 takes at least six moves, so a path with nothing straightened away has
    // seven points or more.
    EXPECT_GE(wide.GetNumPoints(), 7u);
    // A pending search with no grid ends at once.
    SearchPath noMap;
    // Without a grid there is nothing to step through, so the load itself has to end the search;
    // left pending, it would keep its caller waiting.
    noMap.LoadFromXml(nullptr, Node("InSearching=\"1\" Start=\"1 1\" End=\"2 2\" RectRight=\"8\" RectBottom=\"8\"").get(),
                      nullptr);
    EXPECT_FALSE(noMap.IsSearching());
    EXPECT_EQ(SearchPath::RESULT_NOT_REACHED, noMap.GetResult());
}

TEST_F(SearchPathXmlTest, LoadsWithoutPointsKeepTheLastStartAndGoal)
{
    SearchPath path;
    // Loading points also makes the first and the last of them the start and the goal held by the
    // path. The two loads after it bring no points and must leave both in place.
    path.LoadFromXml(nullptr, Node("PathPoints=\"1.5,1.5;5.5,7.5\"").get(), &map);
    path.LoadFromXml(nullptr, Node("PathPoints=\";;\"").get(), &map);
    EXPECT_EQ(0u, path.GetNumPoints());
    path.LoadFromXml(nullptr, Node("").get(), &map);
    // A pending search without "Start" and "End" runs between the ones held.
    path.LoadFromXml(nullptr, Node("InSearching=\"1\" RectRight=\"8\" RectBottom=\"8\" BV=\"250\"").get(), &map);
    RunToEnd(path);
    ASSERT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    const std::vector<Point> p = Points(path);
    // 1.5 and 7.5 come from the points of the first load, although those points themselves are
    // long gone.
    EXPECT_EQ(1.5f, p.front().x);
    EXPECT_EQ(7.5f, p.back().z);
    // An empty "Start" reads 0 0.
    path.LoadFromXml(nullptr, Node("InSearching=\"1\" Start=\"\" RectRight=\"8\" RectBottom=\"8\"").get(), &map);
    RunToEnd(path);
    ASSERT_GE(path.GetNumPoints(), 2u);
    EXPECT_EQ(0.0f, Points(path).front().x);
}

}  // namespace
