// The links of geoms into the current level's collision cells.
#include "GeomCellsSupport.h"

#include "core/GeomBox.h"
#include "core/Kernel.h"
#include "core/MemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>

namespace test {
namespace {

typedef std::vector<std::pair<int, int>> Cells;

// Counts the lines that hold the text, so a line holding it twice still counts once.
size_t CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

class GeomCells : public GeomLevel
{
protected:
    // Starts with no cell marked, so that DirtyCells later shows just what the test itself
    // changed.
    GeomCells() { CleanCells(); }
    // This runs before the base class destructor, so the box is deleted while the grid still
    // stands.
    ~GeomCells() override { delete box; }

    // The box geom spanning x0 ... x1 and z0 ... z1 (y 0 ... 1).
    void Place(float x0, float x1, float z0, float z1)
    {
        // The box is given by its full side lengths about its centre, hence the midpoints as its
        // position: x 130 ... 300 becomes a length of 170 at 215.
        box->SetLengths(CVector(x1 - x0, 1, z1 - z0));
        OdeLayer::dGeomSetPosition(box->GetGeom(), (x0 + x1) * 0.5, 0.5, (z0 + z1) * 0.5);
    }

    GeomBox* box = CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr);
};

// A cell is 128 units wide and a rectangle reads first column, first row, last column, last row.
// From -10 the quotient -0.08 truncates to 0, and 1000 / 128 = 7 is clamped to 3. In the third row
// z 383 ... 385 straddles the border at 384 and gives rows 2 and 3. None of these boxes may be
// logged, although some reach outside the grid or lie wholly beyond it in x.
TEST_F(GeomCells, RectanglesTruncateTowardZeroAndClampIntoTheGrid)
{
    const struct
    {
        float x0, x1, z0, z1;
        GeomCellRect rect;
    } table[] = {{-10, 100, 300, 320, {0, 2, 0, 2}},
                 {100, 1000, 10, 130, {0, 0, 3, 1}},
                 {-900, -200, 383, 385, {0, 2, 0, 3}},
                 {127, 129, 255, 256.5f, {0, 1, 1, 2}}};
    for (const auto& row : table)
    {
        Place(row.x0, row.x1, row.z0, row.z1);
        KernelLog log;
        EXPECT_EQ(box->ComputeCellRect(), row.rect) << row.x0 << " " << row.z0;
        EXPECT_FALSE(log.Contains("incorrect cell AABB")) << row.x0;
    }
}

// The bounds go straight into CellRectOfBox, since a real box cannot have its minimum above its
// maximum. The log line shows the cells before the repair and the result shows them after it: z
// 400 and 130 give rows 3 and 1, and both ends become the smaller, 1. The infinite box is logged
// too, yet keeps its clamped columns 0 ... 3.
TEST_F(GeomCells, InvertedAndNonFiniteBoxesAreLoggedAndCollapsed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double minX, minZ, maxX, maxZ;
        GeomCellRect rect;
        const char* line;
    } table[] = {
        {300, 10, 100, 20, {0, 0, 0, 0}, "Error: incorrect cell AABB for geom: x0 = 2, x1 = 0"},
        {10, 400, 20, 130, {0, 1, 0, 1}, "Error: incorrect cell AABB for geom: z0 = 3, z1 = 1"},
        {nan, 10, nan, 20, {0, 0, 0, 0}, "Error: incorrect cell AABB for geom: x0 = 0, x1 = 0"},
        {-inf, 10, inf, 20, {0, 0, 3, 0}, "Error: incorrect cell AABB for geom: x0 = 0, x1 = 3"},
        {10, 1e30, 20, -1e30, {0, 0, 0, 0}, "Error: incorrect cell AABB for geom: z0 = 3, z1 = 0"},
    };
    for (const auto& row : table)
    {
        // A log for each row, so that a line written by an earlier row cannot satisfy this one.
        KernelLog log;
        EXPECT_EQ(CellRectOfBox(row.minX, row.minZ, row.maxX, row.maxZ, L), row.rect) << row.line;
        EXPECT_TRUE(log.Contains(row.line)) << row.line;
    }
}

TEST_F(GeomCells, ABodyThatBlewUpIsStillLinkedIntoTheFirstCell)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    OdeLayer::dGeomSetPosition(box->GetGeom(), nan, nan, nan);
    KernelLog log;
    box->LinkToCells(5, nullptr);
    EXPECT_EQ(box->GetCellRect(), (GeomCellRect{0, 0, 0, 0}));
    EXPECT_EQ(CellsWith(5), (Cells{{0, 0}}));
    // One line for x and one for z, as the position is NaN on both axes.
    EXPECT_EQ(CountLines(log.Since(), "incorrect cell AABB"), 2u);
    box->UnlinkFromCells(5);
}

// The obstacle link has to treat a NaN box as the geom's own link does: log it and use cell (0,
// 0).
TEST_F(GeomCells, TheSameNaNBoxThroughTheObstacleLinkIsCollapsedToo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    GeomUserData* record = new GeomUserData;
    record->m_box = CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr);
    OdeLayer::dGeomSetPosition(record->m_box->GetGeom(), nan, nan, nan);
    // The test's own reference. The cell adds a second when it takes the record, which is why the
    // count is 2 below.
    record->AddRef();
    KernelLog log;
    land->LinkObstacleToCells(record);
    EXPECT_TRUE(log.Contains("Error: incorrect cell AABB for geom: x0 = 0, x1 = 0"));
    EXPECT_EQ(record->m_refCount, 2);
    EXPECT_EQ(Cell(0, 0)->m_obstacles->count(record), 1u);
    // Gives back the test's reference only; the cell's one lasts until the fixture destroys the
    // grid.
    record->Release();
}

TEST_F(GeomCells, LinkingTakesTheGivenOrTheComputedRectangle)
{
    // Columns 130 / 128 = 1 to 300 / 128 = 2 and rows 10 / 128 = 0 to 140 / 128 = 1, so four
    // cells.
    Place(130, 300, 10, 140);
    const uint32_t before = Relinks();
    box->LinkToCells(7, nullptr);
    EXPECT_EQ(Relinks(), before + 1);
    EXPECT_EQ(box->GetCellRect(), (GeomCellRect{1, 0, 2, 1}));
    EXPECT_EQ(CellsWith(7), (Cells{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
    // Linking marks the cells that gained the id, and no others.
    EXPECT_EQ(DirtyCells(), CellsWith(7));

    // A given rectangle is taken as it is, cells outside the grid skipped.
    const GeomCellRect given{3, 3, 4, 4};
    // The rectangle reaches column and row 4 while the grid ends at 3, so just (3, 3) gets the id.
    // The stored rectangle is not cut down to the grid, and the counter stays where it was because
    // no rectangle was computed.
    box->LinkToCells(8, &given);
    EXPECT_EQ(Relinks(), before + 1);
    EXPECT_EQ(box->GetCellRect(), given);
    EXPECT_EQ(CellsWith(8), (Cells{{3, 3}}));

    box->UnlinkFromCells(8);
    EXPECT_TRUE(CellsWith(8).empty());
    // Unlinking keeps the stored rectangle.
    EXPECT_EQ(box->GetCellRect(), given);
}

// The id -1 stands for no object. Linking with it leaves the stored rectangle at {0, 0, -1, -1},
// whose last column and row come before the first, so that it covers no cell. Unlinking with it
// must neither take out another id nor mark a cell.
TEST_F(GeomCells, NoObjectIdLinksAndUnlinksNothing)
{
    Place(0, 10, 0, 10);
    box->LinkToCells(-1, nullptr);
    EXPECT_EQ(box->GetCellRect(), (GeomCellRect{0, 0, -1, -1}));
    EXPECT_TRUE(CellsWith(-1).empty());
    EXPECT_TRUE(DirtyCells().empty());
    box->LinkToCells(3, nullptr);
    CleanCells();
    box->UnlinkFromCells(-1);
    EXPECT_EQ(CellsWith(3), (Cells{{0, 0}}));
    EXPECT_TRUE(DirtyCells().empty());
    box->UnlinkFromCells(3);
}

// The counter goes up with each relink here, even one that leaves the rectangle as it was; the
// cells' ids and dirty flags change only with the rectangle.
TEST_F(GeomCells, RelinkingTouchesTheCellsOnlyWhenTheRectangleChanged)
{
    Place(10, 20, 10, 20);
    box->LinkToCells(4, nullptr);
    CleanCells();
    const uint32_t before = Relinks();

    // The box grows and moves but stays within cell (0, 0), as 127 / 128 truncates to 0.
    Place(11, 127, 12, 100);
    box->RelinkToCells(4);
    EXPECT_EQ(Relinks(), before + 1);
    EXPECT_TRUE(DirtyCells().empty());
    EXPECT_EQ(CellsWith(4), (Cells{{0, 0}}));

    // Now x runs from 120 to 140 over the border at 128, and column 1 joins column 0.
    Place(120, 140, 12, 100);
    box->RelinkToCells(4);
    EXPECT_EQ(Relinks(), before + 2);
    EXPECT_EQ(box->GetCellRect(), (GeomCellRect{0, 0, 1, 0}));
    EXPECT_EQ(CellsWith(4), (Cells{{0, 0}, {1, 0}}));

    // Clears the marks of the step before, so that the list below comes from the last relink
    // alone.
    CleanCells();
    Place(300, 310, 300, 310);
    box->RelinkToCells(4);
    EXPECT_EQ(CellsWith(4), (Cells{{2, 2}}));
    // The old cells lost the id, the new one gained it: all three changed.
    EXPECT_EQ(DirtyCells(), (Cells{{0, 0}, {1, 0}, {2, 2}}));
    box->UnlinkFromCells(4);
}

// Boxes of three sizes walked over the level, past its edges, across many
// borders and back the same way: after every relink each cell lists exactly
// the boxes over it, once each and in ascending order; a relink that changed
// the rectangle marks the cells of both, one that did not marks none; a cell
// the box still covers keeps its ids' version, so a ray query's flat list of
// it stays good.
TEST_F(GeomCells, BoxesWalkedAcrossManyBordersAndBackAreListedInExactlyTheCellsTheyOverlap)
{
    struct Walker
    {
        int32_t id;
        float half, x, z, dx, dz;
        GeomBox* box;
    };
    // The ids are out of order on purpose, so a cell that merely appended them would fail the
    // check for ascending order. The sizes run from a box of one unit to one 300 units wide, which
    // covers several cells at once.
    Walker walkers[] = {{12, 0.5f, 5, 5, 37, 11, nullptr},
                        {3, 40, 200, 60, -29, 23, nullptr},
                        {7, 150, 250, 250, 17, -41, nullptr},
                        {5, 64, 130, 380, 61, -3, nullptr}};
    // The position is worked out from the start and the step number instead of being added up, so
    // the way back meets the very same positions as the way out.
    auto place = [](Walker& w, int step) {
        OdeLayer::dGeomSetPosition(w.box->GetGeom(), w.x + w.dx * float(step), 0.5, w.z + w.dz * float(step));
    };
    for (Walker& w : walkers)
    {
        w.box = CreateGeomBox(nullptr, CVector(2 * w.half, 1, 2 * w.half), nullptr);
        place(w, 0);
        w.box->LinkToCells(w.id, nullptr);
    }
    // After 30 steps the first box stands at x = 5 + 30 x 37 = 1115, far past the level's edge at
    // 512. Its rectangle is clamped to the last column there, so it stays linked.
    const int kOut = 30;
    std::vector<GeomCellRect> starts;
    for (const Walker& w : walkers)
        starts.push_back(w.box->GetCellRect());
    int crossings = 0;
    for (int t = 1; t <= 2 * kOut; ++t)
    {
        // With 30 steps out, t = 31 gives step 29 and t = 60 gives step 0, the starting place
        // again.
        const int step = t <= kOut ? t : 2 * kOut - t;  // out, then back the same way
        for (Walker& w : walkers)
        {
            const GeomCellRect before = w.box->GetCellRect();
            std::vector<uint64_t> versions;
            // Versions are stored row by row, so cell (x, z) is found again at x + z * L.
            for (int z = 0; z < L; ++z)
                for (int x = 0; x < L; ++x)
                    versions.push_back(Cell(x, z)->m_objectIds.version());
            // Needed before each relink, or the marks of the walker before would count as this
            // one's.
            CleanCells();
            place(w, step);
            w.box->RelinkToCells(w.id);
            const GeomCellRect after = w.box->GetCellRect();
            ASSERT_EQ(after, w.box->ComputeCellRect()) << w.id << " at step " << step;
            crossings += before != after;
            Cells marked, kept;
            for (int z = 0; z < L; ++z)
                for (int x = 0; x < L; ++x)
                {
                    // The first box is at x = 116 after three steps and at 153 after four, so its
                    // rectangle goes from {0, 0, 0, 0} to {1, 0, 1, 0} and both cells must be
                    // marked. Cells between two rectangles that lie apart are not expected.
                    if (before != after && (CellRectCovers(before, x, z) || CellRectCovers(after, x, z)))
                        marked.emplace_back(x, z);
                    if (CellRectCovers(before, x, z) && CellRectCovers(after, x, z))
                    {
                        EXPECT_EQ(versions[size_t(x + z * L)], Cell(x, z)->m_objectIds.version()) << x << ", " << z;
                    }
                }
            ASSERT_EQ(marked, DirtyCells()) << w.id << " at step " << step;
        }
        for (int z = 0; z < L; ++z)
            for (int x = 0; x < L; ++x)
            {
                std::vector<int32_t> over;
                for (const Walker& w : walkers)
                    if (CellRectCovers(w.box->GetCellRect(), x, z))
                        over.push_back(w.id);
                // The set hands out its ids in ascending order, whatever the order they were
                // linked in.
                std::sort(over.begin(), over.end());
                const ObjectIdSet& ids = Cell(x, z)->m_objectIds;
                ASSERT_EQ(over, std::vector<int32_t>(ids.begin(), ids.end())) << x << ", " << z << " at " << t;
            }
    }
    // Makes sure the walk really changed rectangles often; with few crossings the checks above
    // would prove little.
    EXPECT_GT(crossings, 40);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], walkers[i].box->GetCellRect()) << walkers[i].id;
    for (Walker& w : walkers)
    {
        w.box->UnlinkFromCells(w.id);
        EXPECT_TRUE(CellsWith(w.id).empty()) << w.id;
        delete w.box;
    }
}

// Marking goes by the rectangle stored at the last link, here columns 1 ... 2 and rows 2 ... 3,
// and leaves the ids in the cells as they were.
TEST_F(GeomCells, MarkingTouchesExactlyTheStoredRectangle)
{
    const GeomCellRect rect{1, 2, 2, 3};
    box->LinkToCells(9, &rect);
    CleanCells();
    box->MarkCellsChanged();
    EXPECT_EQ(DirtyCells(), (Cells{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(CellsWith(9), DirtyCells());
    box->UnlinkFromCells(9);
}

// A grid cleared and made again at another size has a cell of its own for
// every (col, row) of its new side and none past it, each empty and on a
// line of its own; what was linked into the old grid is in none of them,
// and geoms link into the new one.
TEST_F(GeomCells, AGridMadeAgainAtAnotherSizeHasAnEmptyCellOfItsOwnForEveryColumnAndRow)
{
    Place(10, 200, 10, 20);
    box->LinkToCells(5, nullptr);
    Cell(3, 3)->AddObjectId(6);
    // An id and a flag set straight in the old grid's last cell, to show up if the new grid took
    // over old contents.
    Cell(3, 3)->m_active = true;
    land->DestroyCollisionGrid();
    EXPECT_EQ(nullptr, Cell(0, 0));
    EXPECT_EQ(nullptr, Cell(3, 3));
    box->UnlinkFromCells(5);  // no grid: nothing to take the id from
    // Larger than the first grid, then smaller, then the fixture's own size again.
    for (int side : {6, 3, 4})
    {
        // PrepareGrids fixes the side and InitCollision makes the cells, so they are called in
        // this order.
        ASSERT_TRUE(land->PrepareGrids(side));
        ASSERT_TRUE(land->InitCollision());
        std::set<const CollisionCell*> seen;
        for (int row = 0; row < side; ++row)
            for (int col = 0; col < side; ++col)
            {
                const CollisionCell* cell = Cell(col, row);
                ASSERT_NE(nullptr, cell) << side << ": " << col << "," << row;
                // The insertion fails if two places share one cell, which would happen if the row
                // stride did not follow the new side.
                EXPECT_TRUE(seen.insert(cell).second) << side << ": " << col << "," << row;
                EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(cell) % alignof(CollisionCell));
                EXPECT_TRUE(cell->m_objectIds.empty()) << side << ": " << col << "," << row;
                EXPECT_TRUE(cell->m_geoms.empty());
                ASSERT_NE(nullptr, cell->m_obstacles);
                EXPECT_TRUE(cell->m_obstacles->empty());
                EXPECT_FALSE(cell->m_active);
                EXPECT_FALSE(cell->m_dirty);
            }
        // The extreme values would overflow an int if multiplied by the side, so they must be
        // turned down by comparing, before an index is computed.
        const int big = std::numeric_limits<int>::max(), low = std::numeric_limits<int>::min();
        const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {side, 0}, {0, side}, {side, side},
                                               {low, 0}, {0, low}, {big, big}, {side - 1, big}};
        for (const auto& at : outside)
            EXPECT_EQ(nullptr, Cell(at.first, at.second)) << side << ": " << at.first << "," << at.second;

        // For side 6 this is x 748 ... 758, column 5, and for side 3 x 364 ... 374, column 2.
        // Clamping to the old side would give another column for 6.
        Place(side * 128.0f - 20, side * 128.0f - 10, 130, 140);
        box->LinkToCells(7, nullptr);
        EXPECT_EQ(box->GetCellRect(), (GeomCellRect{side - 1, 1, side - 1, 1}));
        EXPECT_EQ(1u, Cell(side - 1, 1)->m_objectIds.count(7));
        EXPECT_EQ(1u, Cell(side - 1, 1)->m_objectIds.size());
        box->UnlinkFromCells(7);
        EXPECT_TRUE(Cell(side - 1, 1)->m_objectIds.empty());
        // The fixture's destructor destroys the grid once more, so that call has to cope with
        // there being none.
        land->DestroyCollisionGrid();
        EXPECT_EQ(nullptr, Cell(0, 0));
    }
}

// A level-sized grid is one block of the kernel's pool, big enough to lie
// in large pages: its cells all within the pages one mapping gave, which
// go back whole with the grid. The lines a relink asks for ahead hold the
// flags and the ids' own room and nothing of what follows them.
const size_t kGridPage = size_t(2) << 20;
// Kept outside the test because the two plain functions below have to reach them.
std::vector<std::pair<void*, size_t>> g_gridMaps, g_gridUnmaps;

void* MapGridPages(size_t bytes)
{
    // The block is aligned to the page size, as a real large page would be.
    void* p = aligned_alloc(kGridPage, bytes);
    g_gridMaps.emplace_back(p, bytes);
    return p;
}

void UnmapGridPages(void* p, size_t bytes)
{
    g_gridUnmaps.emplace_back(p, bytes);
    free(p);
}

TEST_F(GeomCells, ALevelSizedGridLiesInTheLargePagesOfOneMapping)
{
    // The fixture's small grid goes before the source is changed, so the records below concern the
    // new grid.
    land->DestroyCollisionGrid();
    g_gridMaps.clear();
    g_gridUnmaps.clear();
    g_Kernel->m_pool->SetLargePageSource(MapGridPages, UnmapGridPages, kGridPage);
    // 64 x 64 = 4096 cells in one mapping of 2 MiB leave at most 512 bytes for a cell.
    const int side = 64;
    ASSERT_TRUE(land->PrepareGrids(side));
    ASSERT_TRUE(land->InitCollision());
    std::vector<std::pair<void*, size_t>> maps;
    const char* const cells = reinterpret_cast<const char*>(Cell(0, 0));
    // The pool may ask for other mappings too, so the one that holds the first cell is picked out.
    for (const auto& map : g_gridMaps)
    {
        const char* const first = static_cast<const char*>(map.first);
        if (first <= cells && cells < first + map.second)
            maps.push_back(map);
    }
    ASSERT_EQ(maps.size(), 1u);
    const char* const begin = static_cast<const char*>(maps[0].first);
    const char* const end = begin + maps[0].second;
    EXPECT_EQ(maps[0].second, kGridPage);
    const CollisionCell* last = Cell(side - 1, side - 1);
    // One past the last cell may equal the end of the mapping but not go beyond it.
    EXPECT_LE(reinterpret_cast<const char*>(last + 1), end);
    const CollisionCell* const corners[] = {Cell(0, 0), Cell(side - 1, 0), last};
    for (const CollisionCell* cell : corners)
    {
        const char* const first = reinterpret_cast<const char*>(cell);
        // Cells start on a 64-byte boundary. Within a cell the dirty flag and the id set end by
        // kIdBytes and the geoms begin exactly there; a member moved across that border breaks
        // this check.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 64);
        EXPECT_LT(reinterpret_cast<const char*>(&cell->m_dirty), first + CollisionCell::kIdBytes);
        EXPECT_LE(reinterpret_cast<const char*>(&cell->m_objectIds + 1), first + CollisionCell::kIdBytes);
        EXPECT_EQ(reinterpret_cast<const char*>(&cell->m_geoms), first + CollisionCell::kIdBytes);
    }
    // The grid in these pages links and relinks as any other.
    auto holding = [&](int32_t id) {
        // CellsWith looks at only L cells a side, so this larger grid needs a scan of its own.
        Cells cells;
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
                if (Cell(x, z)->m_objectIds.count(id))
                    cells.emplace_back(x, z);
        return cells;
    };
    // The edge is at 8192 and the last row begins at 8064. The box's z runs 8052 ... 8062 in row
    // 62, then 8062 ... 8072 over both rows, then 8072 ... 8082 in row 63.
    const float edge = side * 128.0f;
    Place(edge - 20, edge - 10, edge - 140, edge - 130);
    box->LinkToCells(4, nullptr);
    EXPECT_EQ(holding(4), (Cells{{side - 1, side - 2}}));
    Place(edge - 20, edge - 10, edge - 130, edge - 120);
    box->RelinkToCells(4);
    EXPECT_EQ(holding(4), (Cells{{side - 1, side - 2}, {side - 1, side - 1}}));
    Place(edge - 20, edge - 10, edge - 120, edge - 110);
    box->RelinkToCells(4);
    EXPECT_EQ(holding(4), (Cells{{side - 1, side - 1}}));
    box->UnlinkFromCells(4);
    EXPECT_TRUE(holding(4).empty());
    land->DestroyCollisionGrid();
    // The pool outlives this test, so its source is reset, and only after the grid has gone.
    g_Kernel->m_pool->SetLargePageSource(nullptr, nullptr, 0);
    bool unmapped = false;
    // The address and the size must both match, so a mapping given back in pieces would not pass.
    for (const auto& unmap : g_gridUnmaps)
        unmapped |= unmap.first == begin && unmap.second == maps[0].second;
    EXPECT_TRUE(unmapped);
}

TEST_F(GeomCells, WithoutALevelNothingIsLinked)
{
    // The current world now answers a land size of 0 and no landscape, so the box keeps its empty
    // rectangle.
    levelWorld.land = nullptr;
    Place(0, 10, 0, 10);
    box->LinkToCells(6, nullptr);
    EXPECT_EQ(box->GetCellRect(), (GeomCellRect{0, 0, -1, -1}));
    // Put back before the cells are read and before the fixture takes the level down.
    levelWorld.land = land;
    EXPECT_TRUE(CellsWith(6).empty());
    EXPECT_TRUE(DirtyCells().empty());
}

}  // namespace
}  // namespace test
