// Map: the footprint table and the drawing operations (set, add and
// subtract along pen lines, lines, rectangles and octagons).
#include "Server/Map.h"

#include "Server/MapLines.h"

#include <algorithm>

namespace {

// The leading edges of bodies of radius 1, 2 and 3 cells, for +x and for
// (+x, +z); the other directions are these turned.
const Map::Offset kEdgeAxis0[] = {{0, 0}, {1, -1}, {1, 0}, {1, 1}};
// Each list begins with (0, 0), so the body's own cell counts together with its leading edge.
const Map::Offset kEdgeDiagonal0[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
const Map::Offset kEdgeAxis1[] = {{0, 0}, {2, 0}, {2, 1}, {2, -1}, {1, -2}, {1, 2}, {0, -2}, {0, 2}};
const Map::Offset kEdgeDiagonal1[] = {{0, 0}, {2, 1}, {1, 2}, {2, 0}, {0, 2}, {2, -1}, {-1, 2}};
const Map::Offset kEdgeAxis2[] = {{0, 0}, {3, 0}, {3, 1}, {3, -1}, {2, 2},
                                  {2, -2}, {1, 3}, {1, -3}, {0, 3}, {0, -3}};
const Map::Offset kEdgeDiagonal2[] = {{0, 0}, {2, 2}, {1, 3}, {3, 1}, {3, 0},
                                      {0, 3}, {-1, 3}, {3, -1}, {-2, 2}, {2, -2}};

// (dx, dz) turned by quarter turns counter-clockwise: (-dz, dx) each.
Map::Offset Turn(Map::Offset offset, int quarters)
{
    // The turns follow the order of the Direction values: (1, 0) becomes (0, 1), (-1, 0) and (0,
    // -1), which is DIR_PX, DIR_PZ, DIR_NX, DIR_NZ, and (1, 1) runs through directions 4 to 7 in
    // the same way.
    for (int i = 0; i < quarters; ++i)
        offset = Map::Offset{-offset.dz, offset.dx};
    return offset;
}

// The set operation and the two saturating ones on one cell byte.
struct SetOp
{
    uint8_t value;
    void operator()(uint8_t& cell) const { cell = value; }
};
struct AddOp
{
    uint8_t value;
    // The sum is an int, so 250 + 10 is 260 and is cut to 255 instead of wrapping to 4.
    // Subtracting 10 again then leaves 245, so the two operations undo each other only where
    // neither was cut.
    void operator()(uint8_t& cell) const { cell = uint8_t(std::min(255, cell + value)); }
};
struct SubtractOp
{
    uint8_t value;
    void operator()(uint8_t& cell) const { cell = uint8_t(std::max(0, cell - value)); }
};

// c of the octagon's diagonal corners: the single-precision constant the
// grid has always used, not the square root of one half.
const float kOctagonDiagonal = 0.70710856f;

}  // namespace

// Appends to the offset lists, so it expects them empty and must run only once per grid.
// ComputeFootprintSteps clears its own results first and may be repeated.
void Map::BuildFootprints()
{
    struct Pair
    {
        const Offset* axis;
        size_t axisCount;
        const Offset* diagonal;
        size_t diagonalCount;
    };
    // The counts are written by hand and must match the arrays above; one too large would read
    // past an array's end.
    const Pair edges[3] = {{kEdgeAxis0, 4, kEdgeDiagonal0, 4},
                           {kEdgeAxis1, 8, kEdgeDiagonal1, 7},
                           {kEdgeAxis2, 10, kEdgeDiagonal2, 10}};
    for (int level = 0; level < kFootprintLevels; ++level)
    {
        OffsetList axis, diagonal;
        if (level < 3)
        {
            axis.assign(edges[level].axis, edges[level].axis + edges[level].axisCount);
            diagonal.assign(edges[level].diagonal, edges[level].diagonal + edges[level].diagonalCount);
        }
        else
        {
            // The whole half square (axis) or quadrant (diagonal) of radius r.
            for (int a = 0; a <= level; ++a)
                for (int k = -level; k <= level; ++k)
                {
                    // Level 3 gets 4 x 7 = 28 offsets for the axis and 4 x 4 = 16 for the
                    // diagonal. The radius here is the level itself, so levels 2 and 3 both reach
                    // 3 cells.
                    axis.push_back(Offset{a, k});
                    if (k >= 0)
                        diagonal.push_back(Offset{a, k});
                }
        }
        for (int quarters = 0; quarters < 4; ++quarters)
        {
            OffsetList& straight = m_footprints[level][quarters].offsets;
            OffsetList& slanted = m_footprints[level][4 + quarters].offsets;
            for (const Offset& offset : axis)
                straight.push_back(Turn(offset, quarters));
            for (const Offset& offset : diagonal)
                slanted.push_back(Turn(offset, quarters));
            // A quarter turn maps a full rectangle onto a full rectangle, so the flag holds for
            // all eight directions of the level.
            m_footprints[level][quarters].isRect = m_footprints[level][4 + quarters].isRect = level >= 3;
        }
    }
    ComputeFootprintSteps();
}

void Map::ComputeFootprintSteps()
{
    for (auto& level : m_footprints)
        for (Footprint& footprint : level)
        {
            footprint.steps.clear();
            footprint.reach = 0;
            footprint.minDx = footprint.maxDx = footprint.minDz = footprint.maxDz = 0;
            for (const Offset& offset : footprint.offsets)
            {
                // The distance in m_cells to the offset cell: at width 100, (1, -1) becomes -99.
                // It fits this width only, and only where the offset cell is inside; past a side
                // edge it would land in a neighbouring row.
                footprint.steps.push_back(ptrdiff_t(offset.dz) * m_width + offset.dx);
                footprint.reach = std::max({footprint.reach, std::abs(offset.dx), std::abs(offset.dz)});
                footprint.minDx = std::min(footprint.minDx, offset.dx);
                footprint.maxDx = std::max(footprint.maxDx, offset.dx);
                footprint.minDz = std::min(footprint.minDz, offset.dz);
                footprint.maxDz = std::max(footprint.maxDz, offset.dz);
            }
        }
}

// ---- walks that write

template <class Op>
void Map::Line(int x0, int z0, int x1, int z1, Op op, bool fourConnected)
{
    // A line whose box misses the grid writes nothing: not walked at all.
    if (std::max(x0, x1) < 0 || std::max(z0, z1) < 0 || std::min(x0, x1) >= m_width ||
        std::min(z0, z1) >= m_height)
        return;
    // Answering false keeps the walk going, so a line that starts outside still writes the part of
    // it that lies inside.
    auto write = [&](int x, int z) {
        if (IsInside(x, z))
            op(*CellPtr(x, z));
        return false;
    };
    if (fourConnected)
        maplines::Walk4(x0, z0, x1, z1, write);
    else
        maplines::Walk8(x0, z0, x1, z1, write);
}

// Takes both ends from the arguments and leaves the pen where it was, unlike PenLine.
template <class Op>
void Map::Segment(const CVector& a, const CVector& b, Op op, bool fourConnected)
{
    int ax, az, bx, bz;
    ScaledCell(a, ax, az);
    ScaledCell(b, bx, bz);
    Line(ax, az, bx, bz, op, fourConnected);
}

template <class Op>
void Map::PenLine(const CVector& position, Op op, bool lowerPenCell)
{
    int x1, z1;
    ScaledCell(position, x1, z1);
    const int x0 = m_penX, z0 = m_penZ;
    // A tie counts as along x, the same choice Walk8 makes.
    const bool alongZ = std::llabs(int64_t(z1) - z0) > std::llabs(int64_t(x1) - x0);
    bool first = true;
    // Line hands over inside cells only, so with the pen outside the first cell seen is an
    // ordinary one and is written. From pen (2, 2) to (5, 3) the walk visits (2, 2), (3, 2), (4,
    // 3), (5, 3) and the last three are written; a line ending in the pen's own cell writes
    // nothing.
    Line(x0, z0, x1, z1, [&](uint8_t& cell) {
        // The walk's first cell written is the pen's own when it is inside.
        if (first && IsInside(x0, z0))
        {
            first = false;
            if (lowerPenCell && alongZ)
                op(cell);
            return;
        }
        first = false;
        op(cell);
    }, false);
    // The pen moves even when the line missed the grid and may rest outside it, so a chain of
    // lines keeps its shape across the border.
    m_penX = x1;
    m_penZ = z1;
}

template <class Op>
void Map::Rect(const CVector& a, const CVector& b, Op op)
{
    int ax, az, bx, bz;
    ScaledCell(a, ax, az);
    ScaledCell(b, bx, bz);
    // Clamping leaves an empty range when the rectangle misses the grid: cells 110 to 120 at width
    // 100 give x0 = 110 and x1 = 99. CellPtr has no bounds check and relies on this.
    const int x0 = std::max(std::min(ax, bx), 0), x1 = std::min(std::max(ax, bx), m_width - 1);
    const int z0 = std::max(std::min(az, bz), 0), z1 = std::min(std::max(az, bz), m_height - 1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            op(*CellPtr(x, z));
}

template <class Op>
void Map::Octagon(const CVector& centre, float radius, Op op)
{
    const float r = radius, c = radius * kOctagonDiagonal;
    const float corners[8][2] = {{c, c}, {0, r}, {-c, c}, {-r, 0}, {-c, -c}, {0, -r}, {c, -c}, {r, 0}};
    // Starting on the last corner lets the eighth line close the ring. Each line skips its start
    // cell and writes its end, so a corner is not added or subtracted by both of its lines. If all
    // corners fall into one cell, nothing is written. The pen's earlier place is lost.
    MoveTo(CVector(centre.x + r, centre.y, centre.z));
    for (const auto& corner : corners)
        PenLine(CVector(centre.x + corner[0], centre.y, centre.z + corner[1]), op, false);
}

// ---- the public drawing operations

void Map::MoveTo(const CVector& position)
{
    ScaledCell(position, m_penX, m_penZ);
}

void Map::LineTo(const CVector& position, uint8_t value)
{
    PenLine(position, SetOp{value}, false);
}

void Map::AddLineTo(const CVector& position, uint8_t amount)
{
    PenLine(position, AddOp{amount}, false);
}

// In a chain of lines running mostly along z, a joint is lowered twice: as the end of one line and
// as the start of the next.
void Map::SubtractLineTo(const CVector& position, uint8_t amount)
{
    PenLine(position, SubtractOp{amount}, true);
}

void Map::DrawLine(const CVector& a, const CVector& b, uint8_t value)
{
    Segment(a, b, SetOp{value}, false);
}

void Map::AddLine(const CVector& a, const CVector& b, uint8_t amount)
{
    Segment(a, b, AddOp{amount}, false);
}

void Map::SubtractLine(const CVector& a, const CVector& b, uint8_t amount)
{
    Segment(a, b, SubtractOp{amount}, false);
}

// From (0, 0) to (2, 2) this writes five cells where DrawLine writes three, as no step is
// diagonal.
void Map::DrawLine4(const CVector& a, const CVector& b, uint8_t value)
{
    Segment(a, b, SetOp{value}, true);
}

void Map::AddLine4(const CVector& a, const CVector& b, uint8_t amount)
{
    Segment(a, b, AddOp{amount}, true);
}

void Map::SubtractLine4(const CVector& a, const CVector& b, uint8_t amount)
{
    Segment(a, b, SubtractOp{amount}, true);
}

void Map::FillRect(const CVector& a, const CVector& b, uint8_t value)
{
    Rect(a, b, SetOp{value});
}

void Map::AddRect(const CVector& a, const CVector& b, uint8_t amount)
{
    Rect(a, b, AddOp{amount});
}

void Map::SubtractRect(const CVector& a, const CVector& b, uint8_t amount)
{
    Rect(a, b, SubtractOp{amount});
}

void Map::DrawOctagon(const CVector& centre, float radius, uint8_t value)
{
    Octagon(centre, radius, SetOp{value});
}

void Map::AddOctagon(const CVector& centre, float radius, uint8_t amount)
{
    Octagon(centre, radius, AddOp{amount});
}

void Map::SubtractOctagon(const CVector& centre, float radius, uint8_t amount)
{
    Octagon(centre, radius, SubtractOp{amount});
}
