// SearchPath: the point list, starting a search and the sliced expansion.
#include "Server/Ai/SearchPath.h"

#include "Server/Map.h"
#include "Server/Utils.h"
#include "core/Kernel.h"
#include "core/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The order matters. Entries from index 4 on are treated as diagonals through kFirstDiagonal, and
// the index itself is handed to the map as the direction of a footprint test. The costs 10 and 14
// keep the ratio of a side to a diagonal, about 1.41, in integers.
const SearchPathDirection SearchPathDirections[8] = {
    {1, 0, 10}, {0, 1, 10}, {-1, 0, 10}, {0, -1, 10}, {1, 1, 14}, {-1, 1, 14}, {-1, -1, 14}, {1, -1, 14},
};

namespace {

// The largest 32-bit value, so any real cost found for a fresh cell is lower and replaces it.
const uint32_t kUnreached = 0xFFFFFFFFu;
const int kFirstDiagonal = 4;
// Cell::state: never in the heap, in it, taken out of it. A fresh record
// is all one bytes (unreached, no parent, new), so one fill starts a search.
const uint8_t kNew = 0xFF, kOpen = 1, kClosed = 2;
const unsigned char kFreshCellByte = 0xFF;
static_assert(kNew == kFreshCellByte && kUnreached == 0xFFFFFFFFu, "a fresh cell is one fill of its bytes");

// Without a kernel or timer the clock stands at 0. The elapsed time in Expand then stays 0, and a
// search with a budget above 0 runs to its end in one call.
uint32_t RealTime()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetRealTime() : 0;
}

// Divides by the shorter cell edge, so the radius spans the larger number of cells, then drops the
// fraction: radius 5 on cells of 2 x 4 gives 2.5, hence 2.
int RadiusInCells(const Map* map, float radius)
{
    if (!map)
        return 0;
    const float edge = map->GetCellSizeX() > map->GetCellSizeZ() ? map->GetCellSizeZ() : map->GetCellSizeX();
    const float cells = radius / edge;
    // Written as a negated comparison so that NaN, as well as zero and negative values, ends as
    // radius 0.
    if (!(cells > 0.0f))
        return 0;
    return cells < float(SearchPath::kMaxRadiusCells) ? int(cells) : SearchPath::kMaxRadiusCells;
}

// The grid direction of a straight move, for the footprint tests.
int StraightDirection(int dx, int dy)
{
    // Callers pass a move along one axis with the other component 0; if both were set, dx would
    // decide.
    if (dx > 0)
        return Map::DIR_PX;
    if (dx < 0)
        return Map::DIR_NX;
    return dy > 0 ? Map::DIR_PZ : Map::DIR_NZ;
}

}  // namespace

SearchPath::SearchPath() = default;

SearchPath::SearchPath(const Point* points, unsigned count)
{
    if (count && points && AllocatePoints(count))
        std::memcpy(m_points, points, sizeof(Point) * count);
}

SearchPath::~SearchPath()
{
    Clear();
}

// The pointers are dropped, not freed, so points or buffers still held at this moment would leak.
// Clear is the call that releases them.
void SearchPath::Reset()
{
    m_numPoints = 0;
    m_points = nullptr;
    m_inSearching = false;
    m_result = RESULT_PENDING;
    m_current = m_neighbour = 0;
    m_map = nullptr;
    m_startCell[0] = m_startCell[1] = m_endCell[0] = m_endCell[1] = 0;
    m_rectLeft = m_rectTop = m_rectRight = m_rectBottom = 0;
    m_bv = 255;
    m_radius = 0;
    m_heap = nullptr;
    m_cells = nullptr;
    m_bestDist = 0;
    m_bestCell = 0;
}

void SearchPath::Clear()
{
    FreePoints();
    FreeSearchBuffers();
    // Without its buffers a pending search cannot go on.
    m_inSearching = false;
}

void SearchPath::GetPoint(unsigned index, float& x, float& z) const
{
    if (index >= m_numPoints)
        return;
    x = m_points[index].x;
    z = m_points[index].z;
}

// The height is 0 because points hold only x and z. An index outside the list gives the zero
// vector, which looks the same as a point at the origin, so callers should check the count first.
CVector SearchPath::GetPoint(int index) const
{
    if (index < 0 || unsigned(index) >= m_numPoints)
        return CVector(0.0f, 0.0f, 0.0f);
    return CVector(m_points[index].x, 0.0f, m_points[index].z);
}

void SearchPath::FreePoints()
{
    KFree(m_points);
    m_points = nullptr;
    m_numPoints = 0;
}

// The old list goes first, so its points cannot be the source of the new ones. The count is set
// last: after a failed allocation the list is empty, not a count without memory. The new points
// are raw memory and the caller has to fill every one.
bool SearchPath::AllocatePoints(unsigned count)
{
    FreePoints();
    m_points = static_cast<Point*>(KAlloc(sizeof(Point) * size_t(count)));
    if (!m_points)
        return false;
    m_numPoints = count;
    return true;
}

void SearchPath::FreeSearchBuffers()
{
    // The heap holds addresses inside m_cells, so it is deleted before the records it refers to.
    delete m_heap;
    m_heap = nullptr;
    KFree(m_cells);
    m_cells = nullptr;
}

bool SearchPath::AllocateSearchBuffers(int cells)
{
    m_cells = static_cast<Cell*>(KAlloc(size_t(cells) * sizeof(Cell)));
    if (!m_cells)
        return false;
    m_heap = new IndexedHeap;
    // The heap works directly on the cell records: it is given the address of the first cost and
    // the first slot, with the record size as the stride. The records must therefore not move
    // while the heap lives. On failure whatever was allocated stays in place for the caller's
    // EndSearch to free.
    return m_heap && m_heap->Init(2, unsigned(cells), &m_cells[0].cost, &m_cells[0].heapPos, sizeof(Cell));
}

// ---- starting

void SearchPath::SetUp(Map* map, const Point& start, const Point& goal, float radius, uint8_t bv)
{
    m_bv = bv;
    m_map = map;
    m_radius = RadiusInCells(map, radius);
    m_start = start;
    m_end = goal;
    m_startCell[0] = m_startCell[1] = m_endCell[0] = m_endCell[1] = 0;
    if (map)
    {
        map->WorldToCell(start.x, start.z, m_startCell[0], m_startCell[1]);
        map->WorldToCell(goal.x, goal.z, m_endCell[0], m_endCell[1]);
    }
}

void SearchPath::StartSearch(Map* map, const Point& start, const Point& goal, float radius, uint8_t bv)
{
    // The pending search's cell records belong to its own map, rectangle and blocking value, so
    // none of these may be replaced before it ends.
    if (m_inSearching)
        return;
    SetUp(map, start, goal, radius, bv);
    m_inSearching = true;
    m_result = RESULT_PENDING;
    m_rectLeft = m_rectTop = 0;
    // A null map leaves an empty rectangle; BeginSearch then ends the search at once with
    // RESULT_NOT_REACHED.
    m_rectRight = map ? map->GetWidth() : 0;
    m_rectBottom = map ? map->GetHeight() : 0;
    BeginSearch();
}

void SearchPath::StartSearchInRect(Map* map, const Point& start, const Point& goal, const Point& cornerA,
                                   const Point& cornerB, float radius, uint8_t bv)
{
    if (m_inSearching)
        return;
    SetUp(map, start, goal, radius, bv);
    m_inSearching = true;
    m_result = RESULT_PENDING;
    m_rectLeft = m_rectTop = m_rectRight = m_rectBottom = 0;
    if (map)
    {
        int ax, az, bx, bz;
        map->WorldToCell(cornerA.x, cornerA.z, ax, az);
        map->WorldToCell(cornerB.x, cornerB.z, bx, bz);
        // The corners may come in any order. Right and bottom are exclusive, so corners in columns
        // 10 and 3 give columns 3 to 9. If the corners lie wholly off the grid the edges can
        // cross, and then no cell counts as inside.
        m_rectLeft = std::max(0, std::min(ax, bx));
        m_rectTop = std::max(0, std::min(az, bz));
        m_rectRight = std::min(map->GetWidth(), std::max(ax, bx));
        m_rectBottom = std::min(map->GetHeight(), std::max(az, bz));
    }
    BeginSearch();
}

bool SearchPath::TryStraightPath(Map* map, const Point& start, const Point& goal, float radius, uint8_t bv)
{
    if (m_inSearching)
        return false;
    // This already replaces the stored map, end points, radius and blocking value, even if the
    // corridor turns out blocked; the point list is left alone until AllocatePoints.
    SetUp(map, start, goal, radius, bv);
    if (!map || map->IsCorridorBlocked(m_startCell[0], m_startCell[1], m_endCell[0], m_endCell[1], m_radius, bv))
        return false;
    if (!AllocatePoints(2))
        return false;
    m_points[0] = start;
    m_points[1] = goal;
    m_result = RESULT_REACHED;
    return true;
}

// Half-open on both axes, so an empty rectangle contains nothing. It expects absolute grid cells
// and is meant for use before BeginSearch makes the cells relative.
bool SearchPath::IsCellInRect(int x, int y) const
{
    return x >= m_rectLeft && x < m_rectRight && y >= m_rectTop && y < m_rectBottom;
}

void SearchPath::BeginSearch()
{
    m_inSearching = true;
    m_result = RESULT_PENDING;
    FreePoints();
    // Both cells must lie inside before anything is allocated, since they later become indexes
    // into the cell records.
    if (!m_map || !IsCellInRect(m_startCell[0], m_startCell[1]) || !IsCellInRect(m_endCell[0], m_endCell[1]))
    {
        m_inSearching = false;
        m_result = RESULT_NOT_REACHED;
        return;
    }
    FreeSearchBuffers();
    // Start and goal in one open cell need no search, just the two exact points. If that shared
    // cell is blocked the search does run, but the start has no parent, so it ends with
    // RESULT_NOT_REACHED and no points.
    if (m_startCell[0] == m_endCell[0] && m_startCell[1] == m_endCell[1] &&
        m_map->GetCell(m_startCell[0], m_startCell[1]) < m_bv)
    {
        m_inSearching = false;
        m_result = AllocatePoints(2) ? RESULT_REACHED : RESULT_NOT_REACHED;
        if (m_points)
        {
            m_points[0] = m_start;
            m_points[1] = m_end;
        }
        return;
    }
    // From here until the search ends cells are relative to the rectangle, and right and bottom
    // hold its width and height. With columns 3 to 9 and rows 2 to 7, the start cell (5,4) becomes
    // (2,2), the width 7 and the cell's index 2 * 7 + 2 = 16. The left and top edges stay absolute
    // for going back to the grid.
    m_startCell[0] -= m_rectLeft;
    m_startCell[1] -= m_rectTop;
    m_endCell[0] -= m_rectLeft;
    m_endCell[1] -= m_rectTop;
    m_rectRight -= m_rectLeft;
    m_rectBottom -= m_rectTop;
    // The rectangle lies inside the grid, whose cell count fits an int.
    const int cells = m_rectRight * m_rectBottom;
    if (!AllocateSearchBuffers(cells))
    {
        m_result = RESULT_NOT_REACHED;
        // Also frees the cell records if only the heap failed.
        EndSearch();
        return;
    }
    const int start = m_startCell[1] * m_rectRight + m_startCell[0];
    m_current = m_bestCell = start;
    m_bestDist = GoalDistance(start);
    std::memset(m_cells, kFreshCellByte, size_t(cells) * sizeof(Cell));
    // The start is expanded directly as m_current and is not pushed onto the heap. Cost 0 means
    // ExpandCell cannot lower it, so its unset heap slot is not used, and the open state keeps the
    // greedy expansion from entering it again. Depth 1 makes a cell's depth equal the number of
    // points its path needs.
    m_cells[start].cost = 0;
    m_cells[start].state = kOpen;
    m_cells[start].depth = 1;
}

void SearchPath::EndSearch()
{
    FreeSearchBuffers();
    m_inSearching = false;
}

// The squared distance in cells, which orders cells like the true distance without a root. With
// width 7, index 16 is cell (2,2); for a goal at (5,6) the result is 9 + 16 = 25. The sum is made
// in 64 bits and capped, so a far cell cannot wrap round to a near one.
uint32_t SearchPath::GoalDistance(int index) const
{
    const int y = index / m_rectRight;
    const int64_t dx = int64_t(index - y * m_rectRight) - m_endCell[0];
    const int64_t dy = int64_t(y) - m_endCell[1];
    const uint64_t d2 = uint64_t(dx * dx + dy * dy);
    return d2 < kUnreached ? uint32_t(d2) : kUnreached;
}

// ---- expansion

// Calls visit(d, x, y, nx, ny, n) for each move d from the cell that stays
// inside the rectangle, in table order.
template <class Visit>
void SearchPath::ForEachNeighbour(int index, Visit visit) const
{
    const int w = m_rectRight, h = m_rectBottom;
    const int x = index % w, y = index / w;
    for (int d = 0; d < 8; ++d)
    {
        const int nx = x + SearchPathDirections[d].dx, ny = y + SearchPathDirections[d].dy;
        if (nx >= 0 && nx < w && ny >= 0 && ny < h)
            visit(d, x, y, nx, ny, ny * w + nx);
    }
}

// One step of a lowest-cost-first search without an estimate toward the goal. Each move adds at
// least 10, so a cell already taken from the heap cannot be reached more cheaply later and its
// parent and depth are final. Only single cell values are tested here; m_radius plays no part.
void SearchPath::ExpandCell(int index)
{
    const int w = m_rectRight, h = m_rectBottom;
    const int y = index / w, x = index - y * w;
    // The 3 x 3 block around the cell, read once for the moves and their
    // corner tests; a cell outside the rectangle reads 255, which no
    // blocking value lets in.
    uint8_t block[3][3];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const bool inside = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h;
            // The records use relative cells but the map wants absolute ones, so the left and top
            // edges are added back.
            block[dy + 1][dx + 1] = inside ? m_map->GetCell(x + dx + m_rectLeft, y + dy + m_rectTop) : 255;
        }
    const uint64_t base = m_cells[index].cost;
    const int depth = m_cells[index].depth + 1;
    for (int d = 0; d < 8; ++d)
    {
        const SearchPathDirection& move = SearchPathDirections[d];
        const uint8_t value = block[move.dy + 1][move.dx + 1];
        if (value >= m_bv)
            continue;
        // No corner cutting: both cells beside a diagonal must be open.
        if (d >= kFirstDiagonal && (block[move.dy + 1][1] >= m_bv || block[1][move.dx + 1] >= m_bv))
            continue;
        const int n = index + move.dy * w + move.dx;
        m_neighbour = n;
        // 64 bits: a long path over costly cells must not wrap to cheap.
        const uint64_t cost = base + value + move.cost;
        Cell& cell = m_cells[n];
        // A cost of 0xFFFFFFFF or more is dropped here even for a fresh cell, so the narrowing to
        // 32 bits below loses nothing. As an example, a diagonal move from cost 100 into a cell of
        // value 3 costs 100 + 3 + 14 = 117 and replaces any higher cost.
        if (cost >= cell.cost)
            continue;
        cell.cost = uint32_t(cost);
        cell.parent = index;
        cell.depth = depth;
        if (cell.state == kOpen)
        {
            // The cost was lowered in place inside the heap's own key, so the cell has to be moved
            // up from its current slot or the heap order would be broken.
            m_heap->SiftUp(uint32_t(n), unsigned(cell.heapPos));
        }
        else
        {
            cell.state = kOpen;
            m_heap->Push(uint32_t(n));
        }
    }
}

// Orders cells by distance to the goal alone. That key is fixed for a cell, so a cell is opened
// once and keeps its first parent. Unlike ExpandCell, this tests the footprint of m_radius around
// the cells.
void SearchPath::ExpandCellGreedy(int index)
{
    const int left = m_rectLeft, top = m_rectTop;
    const int depth = m_cells[index].depth + 1;
    ForEachNeighbour(index, [&](int d, int x, int y, int nx, int ny, int n) {
        Cell& cell = m_cells[n];
        if (cell.state != kNew)
            return;
        m_neighbour = n;
        const SearchPathDirection& move = SearchPathDirections[d];
        // A refused cell stays new, so it can still be entered later by a move from another
        // direction.
        if (m_map->IsCellBlockedForSize(nx + left, ny + top, d, m_radius, m_bv))
            return;
        // A diagonal needs both straight half-moves to fit. For the move (1,1) these are the cell
        // below in direction DIR_PZ and the cell to the right in direction DIR_PX.
        if (d >= kFirstDiagonal &&
            (m_map->IsCellBlockedForSize(x + left, ny + top, StraightDirection(0, move.dy), m_radius, m_bv) ||
             m_map->IsCellBlockedForSize(nx + left, y + top, StraightDirection(move.dx, 0), m_radius, m_bv)))
            return;
        // In the greedy search the cost field holds the distance to the goal, because the heap
        // sorts by this field.
        cell.cost = GoalDistance(n);
        cell.parent = index;
        cell.depth = depth;
        cell.state = kOpen;
        m_heap->Push(uint32_t(n));
    });
}

// With an empty heap m_current stays on the last cell. The closest cell changes only for a
// strictly smaller distance, so among equals the one taken first is kept.
bool SearchPath::TakeNext()
{
    uint32_t item = 0;
    const bool popped = m_heap->Pop(item);
    if (popped)
    {
        m_current = int(item);
        m_cells[m_current].state = kClosed;
    }
    const uint32_t d2 = GoalDistance(m_current);
    if (d2 < m_bestDist)
    {
        m_bestDist = d2;
        m_bestCell = m_current;
    }
    return popped;
}

// All progress lives in m_current, the heap and the cell records. When the budget runs out,
// m_current has been taken but not expanded, and the next call starts by expanding it.
bool SearchPath::Expand(uint32_t budgetMs, bool greedy, bool& reached)
{
    const int goal = m_endCell[1] * m_rectRight + m_endCell[0];
    const uint32_t t0 = RealTime();
    uint32_t now = t0;
    reached = false;
    for (;;)
    {
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFE to 3 is 5 ms.
        // The test comes before the work, so a budget of 0 expands nothing.
        if (now - t0 >= budgetMs)
            return false;
        if (greedy)
            ExpandCellGreedy(m_current);
        else
            ExpandCell(m_current);
        const bool popped = TakeNext();
        // The goal counts when it is taken from the heap, not when it is first seen; in the cost
        // search only then is its cost final.
        reached = m_current == goal;
        if (!popped || reached)
            return true;
        now = RealTime();
    }
}

bool SearchPath::BuildPath(int cell, bool reached)
{
    FreePoints();
    // A cell without a parent is the start itself, so there is no way to lead along.
    if (m_cells[cell].parent == -1)
        return false;
    if (!AllocatePoints(unsigned(m_cells[cell].depth)))
        return false;
    const float sizeX = m_map->GetCellSizeX(), sizeZ = m_map->GetCellSizeZ();
    int k = int(m_numPoints) - 1;
    // Parents lead from the end back to the start, so the list is filled from its last point down.
    // Each point is a cell centre in world units: relative column 2 with left edge 3 and cell size
    // 2 gives (2 + 3 + 0.5) * 2 = 11.
    for (int c = cell; c != -1 && k >= 0; c = m_cells[c].parent, --k)
    {
        m_points[k].x = (float(c % m_rectRight + m_rectLeft) + 0.5f) * sizeX;
        m_points[k].z = (float(c / m_rectRight + m_rectTop) + 0.5f) * sizeZ;
    }
    m_points[0] = m_start;
    // If the goal was not reached, the last point stays the centre of the closest cell.
    if (reached)
        m_points[m_numPoints - 1] = m_end;
    return true;
}

bool SearchPath::RunSearch(uint32_t budgetMs, bool greedy)
{
    bool reached = false;
    if (!Expand(budgetMs, greedy, reached))
        return false;
    m_current = m_bestCell;
    // When the goal was reached its distance is 0, so m_bestCell is the goal and one call serves
    // both outcomes. The path must be built before EndSearch, which frees the records it walks.
    const bool built = BuildPath(m_bestCell, reached);
    m_result = built && reached ? RESULT_REACHED : RESULT_NOT_REACHED;
    EndSearch();
    return true;
}

void SearchPath::SearchStep(uint32_t budgetMs)
{
    // The test of m_inSearching comes first because the heap and the records exist only during a
    // search. RunSearch is true just in the call that ends the search, so the path is smoothed
    // once.
    if (m_inSearching && RunSearch(budgetMs, false))
        Smooth(true);
}

void SearchPath::SearchStepGreedy(uint32_t budgetMs)
{
    if (m_inSearching && RunSearch(budgetMs, true))
        Smooth(false);
}

bool SearchPath::RunGreedyToGoal(uint32_t budgetMs)
{
    if (!m_inSearching)
        return false;
    bool reached = false;
    if (!Expand(budgetMs, true, reached))
        return false;
    const int goal = m_endCell[1] * m_rectRight + m_endCell[0];
    // Unlike RunSearch, this does not fall back to the closest cell: an unreached goal leaves no
    // points, so a caller gets either a full path or none.
    const bool built = reached && BuildPath(goal, true);
    if (!built)
        FreePoints();
    m_result = built ? RESULT_REACHED : RESULT_NOT_REACHED;
    EndSearch();
    return true;
}

void SearchPath::RunGreedySearch(uint32_t budgetMs)
{
    RunGreedyToGoal(budgetMs);
}

void SearchPath::SearchStepExact(uint32_t budgetMs)
{
    if (RunGreedyToGoal(budgetMs))
        Straighten(false, LINE_SINGLE, false);
}

void SearchPath::SearchStepSpread(uint32_t budgetMs)
{
    if (m_inSearching && RunSearch(budgetMs, false))
    {
        // The straightening keeps the number of points and moves them; averaging comes second
        // because it works on the moved positions.
        Straighten(true, LINE_WIDER, true);
        AverageSmooth();
    }
}
