#pragma once
// SearchPath: a way across the level's pass grid, held as a list of 2-D
// world points (x, z). It either carries a ready point list (a vehicle's
// external path) or runs a search from a start point to a goal point.
//
// The search runs in slices: each SearchStep expands cells until its
// millisecond budget on the kernel's real-time clock is spent, so one search
// may span several frames without freezing any. Entering a cell costs the
// move (10 straight, 14 diagonal) plus the cell's grid value; cells of the
// blocking value or more are never entered, and a diagonal never cuts the
// corner between two such cells. When the goal cannot be reached the path
// leads to the reachable cell closest to it (result 1). The found cell path
// is then straightened against the grid's corridor test.
//
// While a search runs the object holds one record per cell of its
// rectangle (cost, heap slot, open state, parent and depth together, so a
// visit of a neighbour touches one cache line) and an indexed heap of open
// cells, both from the kernel's allocator; they are freed when the search
// ends. A failed allocation ends the search with result 1 and no points.
//
// Saved form (attributes of the node the owner gives): "Map", "InSearching"
// and either the pending search ("Start", "End", "radius", "BV" and the
// rectangle with absolute edges) or the points ("PathPoints",
// "x,z;x,z" with three decimals). A loaded search starts again from the
// beginning; its rectangle is clamped to the grid and its radius to 0 or
// more, so nothing read from a file makes the search leave its grid.
#include "Server/Utils.h"
#include "core/KernelAlloc.h"

#include <cstdint>

class IndexedHeap;
class Map;
class XmlNode;

struct SearchPathDirection
{
    int dx, dy;
    uint32_t cost;
};
// The eight moves in expansion order; the last four are diagonal.
extern const SearchPathDirection SearchPathDirections[8];

class SearchPath : public IPathPoints
{
public:
    KERNEL_ALLOCATED

    struct Point
    {
        float x = 0.0f, z = 0.0f;
    };

    enum Result
    {
        RESULT_PENDING = 0,
        RESULT_NOT_REACHED = 1,  // the path ends at the reachable cell closest to the goal, or is empty
        RESULT_REACHED = 2,
    };

    // Half-widths beyond any grid's side mean the same; the cap keeps the
    // widened corridor's arithmetic inside int.
    static constexpr int kMaxRadiusCells = 1 << 28;

    SearchPath();
    // A copy of the points; not searching. A failed allocation leaves no
    // points.
    SearchPath(const Point* points, unsigned count);
    virtual ~SearchPath();
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

    // ---- searching; each start is ignored while a search is pending.
    // radius is in world units (the corridor half-width of the
    // straightening); cells of value bv or more are never entered.
    void StartSearch(Map* map, const Point& start, const Point& goal, float radius, uint8_t bv);
    // The search limited to the cells between the two corners' cells.
    void StartSearchInRect(Map* map, const Point& start, const Point& goal, const Point& cornerA,
                           const Point& cornerB, float radius, uint8_t bv);
    // [start, goal] with result 2 when the corridor between their cells is
    // free; false (no change of the points) when it is blocked or a search
    // is pending.
    bool TryStraightPath(Map* map, const Point& start, const Point& goal, float radius, uint8_t bv);
    // One slice of the pending search; straightens the path when it ends.
    void SearchStep(uint32_t budgetMs);
    // Greedy best-first toward the goal (the path cost plays no part).
    void SearchStepGreedy(uint32_t budgetMs);
    // The greedy expansion whose result is the goal's path only (no points
    // when the goal was not reached); ends with the found or not-found result.
    void RunGreedySearch(uint32_t budgetMs);
    // RunGreedySearch, straightened along single lines.
    void SearchStepExact(uint32_t budgetMs);
    // The cost search, then every point kept but moved evenly onto the
    // visible segments, then averaged.
    void SearchStepSpread(uint32_t budgetMs);

    bool IsSearching() const { return m_inSearching; }
    int GetResult() const { return m_result; }

    // ---- the points
    unsigned GetNumPoints() const { return m_numPoints; }
    // Leaves x and z untouched for an index beyond the points.
    void GetPoint(unsigned index, float& x, float& z) const;
    // Each inner point the mean of its neighbourhood (three or five points).
    void AverageSmooth();
    // The length from point index - 1 to the last point; 0 when index is
    // not below the count. An index below 1 counts as 1.
    float GetRemainingLength(int index) const;

    // Frees the points and the search buffers; no points, not searching.
    void Clear();
    // The constructed state without freeing anything.
    void Reset();

    // ---- saved form; the owner's node is not used
    void SaveToXml(XmlNode* ownerNode, XmlNode* node) const;
    void LoadFromXml(XmlNode* ownerNode, XmlNode* node, Map* map);

    // ---- what the game logic reads: nothing while a search is pending
    int GetPointCount() const override { return int(m_numPoints); }
    bool IsEmpty() const override { return m_inSearching || m_numPoints == 0; }
    CVector GetPoint(int index) const override;

private:
    // ---- search (SearchPath.cpp)
    void BeginSearch();
    // The expansion until the budget is spent; true when the search ended
    // (the goal taken from the heap, or the heap empty).
    bool Expand(uint32_t budgetMs, bool greedy, bool& reached);
    // Expand, then the path to the closest cell with its result; true when
    // the search ended in this call.
    bool RunSearch(uint32_t budgetMs, bool greedy);
    // The greedy expansion whose path is the goal's only; true when ended.
    bool RunGreedyToGoal(uint32_t budgetMs);
    template <class Visit>
    void ForEachNeighbour(int index, Visit visit) const;
    void ExpandCell(int index);
    void ExpandCellGreedy(int index);
    // Pops the next cell and follows the closest one; false when the heap
    // was empty.
    bool TakeNext();
    // The points from the start to the cell, the exact start first and,
    // when reached, the exact goal last; false (no points) when the cell has
    // no parent or the points cannot be had.
    bool BuildPath(int cell, bool reached);
    void EndSearch();
    bool AllocateSearchBuffers(int cells);
    void FreeSearchBuffers();
    void FreePoints();
    bool AllocatePoints(unsigned count);
    // Start and goal cells, bv, map and the radius in cells.
    void SetUp(Map* map, const Point& start, const Point& goal, float radius, uint8_t bv);
    uint32_t GoalDistance(int index) const;
    bool IsCellInRect(int x, int y) const;

    // ---- straightening (SearchPath_smooth.cpp)
    enum LineTest
    {
        LINE_CORRIDOR,  // the corridor of m_radius
        LINE_SINGLE,    // the 4-connected line alone
        LINE_WIDER,     // the corridor of m_radius + 1
    };
    void Smooth(bool useCellValue);
    void Straighten(bool useCellValue, LineTest test, bool keepPoints);
    bool IsLineBlocked(const Point& a, const Point& b, LineTest test, uint8_t threshold) const;
    // The index of the last point seen from the anchor.
    unsigned LastVisible(unsigned anchor, LineTest test, uint8_t threshold) const;

    // ---- saved form (SearchPath_xml.cpp)
    void LoadPendingSearch(XmlNode* node, Map* map);
    void LoadPoints(XmlNode* node);
    // Keeps the loaded rectangle inside the grid.
    void ClampLoadedRect();

    unsigned m_numPoints = 0;
    Point* m_points = nullptr;
    bool m_inSearching = false;
    int m_result = RESULT_PENDING;
    int m_current = 0;
    int m_neighbour = 0;
    Map* m_map = nullptr;
    int m_startCell[2] = {0, 0};
    int m_endCell[2] = {0, 0};
    // Right and bottom are exclusive; while a search runs they hold the
    // rectangle's width and height and the cells are relative to it.
    int m_rectLeft = 0, m_rectTop = 0, m_rectRight = 0, m_rectBottom = 0;
    uint8_t m_bv = 255;
    int m_radius = 0;
    // What the search knows of one cell of its rectangle.
    struct Cell
    {
        uint32_t cost;  // from the start; 0xFFFFFFFF unreached
        int heapPos;    // its slot while open
        int parent;     // -1 none
        int depth;      // cells from the start, the start counting 1
        uint8_t state;  // never opened, open, taken out of the heap
    };
    IndexedHeap* m_heap = nullptr;
    Cell* m_cells = nullptr;
    uint32_t m_bestDist = 0;
    int m_bestCell = 0;
    Point m_start, m_end;
};
