// SearchPath: straightening the cell path and the small path measures.
#include "Server/Ai/SearchPath.h"

#include "Server/Map.h"

#include <cmath>
#include <cstring>

bool SearchPath::IsLineBlocked(const Point& a, const Point& b, LineTest test, uint8_t threshold) const
{
    int ax, az, bx, bz;
    m_map->WorldToCell(a.x, a.z, ax, az);
    m_map->WorldToCell(b.x, b.z, bx, bz);
    switch (test)
    {
    case LINE_SINGLE:
        return m_map->IsLineBlocked4(ax, az, bx, bz, threshold);
    case LINE_WIDER:
        return m_map->IsCorridorBlocked(ax, az, bx, bz, m_radius + 1, threshold);
    case LINE_CORRIDOR:
    default:
        return m_map->IsCorridorBlocked(ax, az, bx, bz, m_radius, threshold);
    }
}

unsigned SearchPath::LastVisible(unsigned anchor, LineTest test, uint8_t threshold) const
{
    for (unsigned j = anchor + 1; j < m_numPoints; ++j)
        if (IsLineBlocked(m_points[anchor], m_points[j], test, threshold))
            return j - 1;
    return m_numPoints - 1;
}

void SearchPath::Smooth(bool useCellValue)
{
    Straighten(useCellValue, LINE_CORRIDOR, false);
}

// The points up to the first one standing on open ground stay; from there
// each anchor is joined to the farthest point it sees. With useCellValue a
// joined segment never crosses a cell costlier than the one it starts in.
// keepPoints moves the skipped points evenly onto the segment instead of
// dropping them.
void SearchPath::Straighten(bool useCellValue, LineTest test, bool keepPoints)
{
    if (!m_numPoints || !m_map)
        return;
    const unsigned count = m_numPoints;
    unsigned anchor = 0;
    while (anchor < count && IsLineBlocked(m_points[anchor], m_points[anchor], test, m_bv))
        ++anchor;
    if (anchor == count)
        anchor = count - 1;
    unsigned out = anchor + 1;
    while (anchor + 1 < count)
    {
        const uint8_t threshold =
            useCellValue ? m_map->GetValueAt(m_points[anchor].x, m_points[anchor].z) : m_bv;
        const unsigned last = LastVisible(anchor, test, threshold);
        const unsigned next = last == anchor ? anchor + 1 : last;
        if (keepPoints)
        {
            const Point a = m_points[anchor], b = m_points[next];
            for (unsigned k = anchor + 1; k < next; ++k)
            {
                const float t = float(k - anchor) / float(next - anchor);
                m_points[k].x = a.x + (b.x - a.x) * t;
                m_points[k].z = a.z + (b.z - a.z) * t;
            }
            out = next + 1;
        }
        else
        {
            m_points[out++] = m_points[next];
        }
        anchor = next;
    }
    m_numPoints = out;
}

void SearchPath::AverageSmooth()
{
    const unsigned n = m_numPoints;
    if (n < 3)
        return;
    // Every mean is taken over the points as they were.
    Point* original = static_cast<Point*>(KAlloc(sizeof(Point) * n));
    if (!original)
        return;
    std::memcpy(original, m_points, sizeof(Point) * n);
    auto mean = [original](unsigned from, unsigned to) {
        Point p;
        for (unsigned i = from; i <= to; ++i)
        {
            p.x += original[i].x;
            p.z += original[i].z;
        }
        const float k = 1.0f / float(to - from + 1);
        p.x *= k;
        p.z *= k;
        return p;
    };
    m_points[1] = mean(0, 2);
    for (unsigned i = 2; i + 3 <= n; ++i)
        m_points[i] = mean(i - 2, i + 2);
    m_points[n - 2] = mean(n - 3, n - 1);
    KFree(original);
}

float SearchPath::GetRemainingLength(int index) const
{
    if (index < 1)
        index = 1;
    float length = 0.0f;
    for (unsigned k = unsigned(index); k < m_numPoints; ++k)
    {
        const float dx = m_points[k].x - m_points[k - 1].x, dz = m_points[k].z - m_points[k - 1].z;
        length += std::sqrt(dx * dx + dz * dz);
    }
    return length;
}
