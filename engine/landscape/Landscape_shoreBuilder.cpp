// Landscape: shore lines built from the height field and the water map, for
// a level without a shore-line file, and the editing operations on the set
// of water cells that take no part in them.
//
// A line follows the contour where the terrain meets its water cell's
// level, square by square of the 8-unit height grid: it enters a square
// through one edge crossing and leaves through the other. From its start
// square it is traced forward until it closes, leaves the map, meets a
// traced square or an excluded cell, then backward from the start the
// other way; points closer than 10 units to the previous one are skipped.
//
//   lines . . . . . . . . . BuildShoreLines (with the trace), FindCrossings
//   regions . . . . . . . . ExcludeWaterRegion, IncludeWaterRegion,
//                           SetShoreCellIncluded, CollectWaterRegion
#include "landscape/Landscape.h"

#include "core/Assert.h"

#include <cmath>

namespace {

const float kCrossingTolerance = 0.00001f;
const float kPointSpacing = 10.0f;

struct Crossing
{
    CVector point;
    int edge = 0;  // 1 z = 8r, 2 x = 8c + 8, 3 z = 8r + 8, 4 x = 8c
};

int OppositeEdge(int edge)
{
    return edge <= 2 ? edge + 2 : edge - 2;
}

int32_t CellKey(int col, int row)
{
    return row * 65536 + col;
}

}  // namespace

namespace {

// The water cells of the wet region around (col, row): four-neighbour
// connected wet cells, found with an explicit stack (a region can cover the
// whole map).
void CollectWaterRegion(const int16_t* water, int size, int col, int row, KVector<int32_t>& out)
{
    if (col < 0 || row < 0 || col >= size || row >= size || water[col + row * size] == 0)
        return;
    KVector<uint8_t> marked(size_t(size) * size, 0);
    KVector<int32_t> stack;
    stack.push_back(col + row * size);
    marked[size_t(col + row * size)] = 1;
    while (!stack.empty())
    {
        int cell = stack.back();
        stack.pop_back();
        int c = cell % size, r = cell / size;
        out.push_back(CellKey(c, r));
        const int next[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const auto& n : next)
        {
            if (n[0] < 0 || n[1] < 0 || n[0] >= size || n[1] >= size)
                continue;
            size_t at = size_t(n[0] + n[1] * size);
            if (marked[at] || water[at] == 0)
                continue;
            marked[at] = 1;
            stack.push_back(int32_t(at));
        }
    }
}

// The region's cell keys; asking before the level has a water map is a
// misuse, asserted, and finds none.
KVector<int32_t> WaterRegion(const KVector<int16_t>& water, int size, int col, int row)
{
    KVector<int32_t> region;
    if (water.empty())
        AssertFailed("m_waterMap", __FILE__, __LINE__);
    else
        CollectWaterRegion(water.data(), size, col, row, region);
    return region;
}

}  // namespace

void Landscape::ExcludeWaterRegion(int col, int row)
{
    for (int32_t key : WaterRegion(m_waterMap, m_cellGridSize, col, row))
        m_shoreSet.insert(key);
}

void Landscape::IncludeWaterRegion(int col, int row)
{
    for (int32_t key : WaterRegion(m_waterMap, m_cellGridSize, col, row))
        m_shoreSet.erase(key);
}

void Landscape::SetShoreCellIncluded(int col, int row, bool included)
{
    if (included)
        m_shoreSet.erase(CellKey(col, row));
    else
        m_shoreSet.insert(CellKey(col, row));
}

namespace {

// The contour's crossings of square (c, r)'s edges in edge order, at most
// two; heights from the landscape's height query.
int FindCrossings(const Landscape& land, int c, int r, float w, Crossing out[2])
{
    float x0 = 8.0f * c, x1 = x0 + 8.0f, z0 = 8.0f * r, z1 = z0 + 8.0f;
    struct Edge
    {
        float ax, az, bx, bz;
    };
    const Edge edges[4] = {{x0, z0, x1, z0}, {x1, z0, x1, z1}, {x0, z1, x1, z1}, {x0, z0, x0, z1}};
    int found = 0;
    for (int e = 0; e < 4 && found < 2; ++e)
    {
        const Edge& edge = edges[e];
        float ha = land.GetHeight(edge.ax, edge.az), hb = land.GetHeight(edge.bx, edge.bz);
        if (std::fabs(w - ha) < kCrossingTolerance || std::fabs(hb - ha) < kCrossingTolerance)
            continue;
        float t = (w - ha) / (hb - ha);
        if (!(t > 0.0f && t < 1.0f))
            continue;
        out[found].point = CVector(edge.ax + t * (edge.bx - edge.ax), w, edge.az + t * (edge.bz - edge.az));
        out[found].edge = e + 1;
        ++found;
    }
    return found;
}

}  // namespace

bool Landscape::BuildShoreLines()
{
    m_shoreLines.clear();
    int n = m_gridSize;
    int side = n + 1;
    KVector<uint8_t> visited(size_t(side) * side, 0);
    auto wet = [this](int col, int row) {
        return col >= 0 && row >= 0 && col < m_cellGridSize && row < m_cellGridSize &&
               m_waterMap.size() == size_t(m_cellGridSize) * m_cellGridSize &&
               m_waterMap[size_t(col + row * m_cellGridSize)] != 0;
    };
    for (int r = 0; r <= n && !m_heights.empty(); ++r)
        for (int c = 0; c <= n; ++c)
        {
            if (visited[size_t(c + r * side)] || !wet(c / 4, r / 4))
                continue;
            float w = GetWaterLevel(c / 4, r / 4);
            const float h[4] = {GetHeight(8.0f * c, 8.0f * r), GetHeight(8.0f * c + 8, 8.0f * r),
                                GetHeight(8.0f * c, 8.0f * r + 8), GetHeight(8.0f * c + 8, 8.0f * r + 8)};
            bool allAbove = true, allBelow = true;
            for (float height : h)
            {
                allAbove = allAbove && height >= w;
                allBelow = allBelow && height <= w;
            }
            if (allAbove || allBelow)
                continue;

            ShoreLine points;
            bool forward = true;
            int qc = c, qr = r, entry = 0, firstExit = 0;
            // Each square is taken once per direction at most.
            for (size_t steps = 0; steps <= 2 * visited.size() + 2; ++steps)
            {
                bool outside = qc < 0 || qr < 0 || qc > n || qr > n;
                bool stop = outside || (visited[size_t(qc + qr * side)] && !(qc == c && qr == r && !forward)) ||
                            m_shoreSet.count(CellKey(qc / 4, qr / 4)) != 0;
                if (stop)
                {
                    if (!forward)
                        break;
                    forward = false;
                    qc = c;
                    qr = r;
                    entry = firstExit;
                    continue;
                }
                Crossing crossings[2];
                if (FindCrossings(*this, qc, qr, GetWaterLevel(qc / 4, qr / 4), crossings) < 2)
                    break;
                const Crossing& exit = entry == crossings[0].edge ? crossings[1] : crossings[0];
                const Crossing& entered = entry == crossings[0].edge ? crossings[0] : crossings[1];
                if (forward && entry == 0)
                {
                    points.push_back(entered.point);
                    firstExit = exit.edge;
                }
                if (!points.empty() && exit.point.x == points.front().x && exit.point.z == points.front().z)
                {
                    if (forward)
                    {
                        points.push_back(exit.point);
                        visited[size_t(qc + qr * side)] = 1;
                        break;
                    }
                }
                else if (forward)
                {
                    if (points.empty() || (exit.point - points.back()).Length() > kPointSpacing)
                        points.push_back(exit.point);
                }
                else if (points.empty() || (exit.point - points.front()).Length() > kPointSpacing)
                    points.insert(points.begin(), exit.point);
                visited[size_t(qc + qr * side)] = 1;
                switch (exit.edge)
                {
                case 1: --qr; break;
                case 2: ++qc; break;
                case 3: ++qr; break;
                default: --qc; break;
                }
                entry = OppositeEdge(exit.edge);
            }
            if (points.size() > 2)
                m_shoreLines.push_back(points);
        }
    BuildShores();
    return true;
}

void Landscape::BuildShoreLinesFromMaps()
{
    BuildShoreLines();
}
