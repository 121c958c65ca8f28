// The infection zone's ground-plane geometry: whether two segments meet
// and whether a polygon holds a point, both with the tolerance of the
// ground-plane tests.
#include "Server/Objects/InfectionZone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const CVector2 kFarPoint(50000.0f, 49999.0f);

bool Within(float v, float a, float b)
{
    return v >= std::min(a, b) - kGroundPolygonEps && v <= std::max(a, b) + kGroundPolygonEps;
}

// The signed distance of p from the line through a and b; 0 for a
// degenerate line.
float SignedDistance(const CVector2& a, const CVector2& b, const CVector2& p)
{
    const CVector2 d(b.x - a.x, b.y - a.y);
    const float length = std::sqrt(d.LengthSquared());
    if (length <= 0.0f)
        return 0.0f;
    return CVector2::Cross(d, CVector2(p.x - a.x, p.y - a.y)) / length;
}

bool Straddles(const CVector2& a, const CVector2& b, const CVector2& p0, const CVector2& p1)
{
    const float d1 = SignedDistance(a, b, p0);
    const float d2 = SignedDistance(a, b, p1);
    return (d1 <= kGroundPolygonEps && d2 >= -kGroundPolygonEps) || (d1 >= -kGroundPolygonEps && d2 <= kGroundPolygonEps);
}

// The point within the tolerance of the edge a-b, as PolygonContains
// defines it.
bool OnEdge(const CVector2& a, const CVector2& b, const CVector2& p)
{
    return Within(p.x, a.x, b.x) && Within(p.y, a.y, b.y) && std::fabs(SignedDistance(a, b, p)) < kGroundPolygonEps;
}

// PolygonContains sorts four edges at a time in the lanes of a vector
// (the compiler's vector extension: no instruction-set header, the plain
// SSE2 of every x86-64 does it).
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));
// Four floats read from anywhere a float may be.
typedef float LooseLanes __attribute__((vector_size(16), aligned(4), may_alias));

template <int I0, int I1, int I2, int I3>
inline Lanes Shuffle(Lanes a, Lanes b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, I0, I1, I2, I3);
#else
    return __builtin_shuffle(a, b, LaneMask{I0, I1, I2, I3});
#endif
}

inline Lanes Splat(float v)
{
    return Lanes{v, v, v, v};
}

// std::min and std::max lane by lane, with their choice on equal values.
inline Lanes Min(Lanes a, Lanes b)
{
    return b < a ? b : a;
}

inline Lanes Max(Lanes a, Lanes b)
{
    return a < b ? b : a;
}

inline bool Any(LaneMask mask)
{
    uint64_t words[2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Four edges, lane i running from (ax, ay)[i] to (bx, by)[i], with the
// cross products of the test line's direction with their ends less the
// point (the sums SegmentsIntersect divides by the line's length).
struct EdgeLanes
{
    Lanes ax, ay, bx, by;
    Lanes aSide, bSide;
};

// The segment from the point to the far point, spread over the lanes.
struct TestLine
{
    CVector2 point;
    Lanes px, py;
    Lanes tx, ty;  // the far point less the point
    // Twice the tolerance in the sides' units: an end beyond it is beyond
    // the tolerance after the division by the line's length, whatever the
    // rounding.
    Lanes wide, negativeWide;
    // More than the tolerance and the roundings of the full tests'
    // comparisons: a few float steps at the largest coordinate on top of
    // twice the tolerance.
    float slack;
    // The point's box widened by the slack: an edge outside it is outside
    // the point's tolerance.
    Lanes nearMinX, nearMaxX, nearMinZ, nearMaxZ;
    // The line's box, widened as SegmentsIntersect widens it.
    float minX, maxX, minZ, maxZ;

    explicit TestLine(const CVector2& p)
        : point(p),
          minX(std::min(p.x, kFarPoint.x)),
          maxX(std::max(p.x, kFarPoint.x) + kGroundPolygonEps),
          minZ(std::min(p.y, kFarPoint.y)),
          maxZ(std::max(p.y, kFarPoint.y) + kGroundPolygonEps)
    {
        const float dx = kFarPoint.x - p.x, dy = kFarPoint.y - p.y;
        const float w = 2.0f * kGroundPolygonEps * std::sqrt(dx * dx + dy * dy);
        slack = 2.0f * kGroundPolygonEps +
                (std::fabs(p.x) + std::fabs(p.y) + std::fabs(kFarPoint.x) + std::fabs(kFarPoint.y)) * 1e-6f;
        px = Splat(p.x);
        py = Splat(p.y);
        tx = Splat(dx);
        ty = Splat(dy);
        wide = Splat(w);
        negativeWide = Splat(-w);
        nearMinX = Splat(p.x - slack);
        nearMaxX = Splat(p.x + slack);
        nearMinZ = Splat(p.y - slack);
        nearMaxZ = Splat(p.y + slack);
    }

    Lanes Side(Lanes x, Lanes y) const { return tx * (y - py) - ty * (x - px); }
};

// What the first look at a group of edges needs beyond the test line; made
// only for polygons that get one.
struct FirstLook
{
    // Twice the tolerance in the sides' units with the length's bound
    // |dx| + |dy|, which need not wait for the root.
    Lanes wide, negativeWide;
    // The line's box widened by the slack: an edge outside it neither meets
    // the line nor holds the point.
    Lanes minX, maxX, minZ, maxZ;

    explicit FirstLook(const TestLine& line)
    {
        const CVector2& p = line.point;
        const float w = 2.0f * kGroundPolygonEps * (std::fabs(kFarPoint.x - p.x) + std::fabs(kFarPoint.y - p.y));
        wide = Splat(w);
        negativeWide = Splat(-w);
        minX = Splat(line.minX - line.slack);
        maxX = Splat(std::max(p.x, kFarPoint.x) + line.slack);
        minZ = Splat(line.minZ - line.slack);
        maxZ = Splat(std::max(p.y, kFarPoint.y) + line.slack);
    }
};

// The first look at four edges: the lanes that may hold the point or meet
// the test line. The others do neither: their ends are beyond the tolerance
// on one side of the line, or the edge is outside the line's widened box,
// and it is outside the point's. kAhead: the far point is above and right
// of the point, and the two boxes share their low corner.
template <bool kAhead>
inline __attribute__((always_inline)) LaneMask MayCount(const TestLine& line, const FirstLook& look,
                                                        const EdgeLanes& e)
{
    const Lanes lowX = Min(e.ax, e.bx), highX = Max(e.ax, e.bx);
    const Lanes lowZ = Min(e.ay, e.by), highZ = Max(e.ay, e.by);
    // (With a NaN side the edge counts for nothing in the full tests, and
    // Min and Max may take it for one side.)
    const LaneMask oneSide = (Min(e.aSide, e.bSide) > look.wide) | (Max(e.aSide, e.bSide) < look.negativeWide);
    const LaneMask pastLow = (highX >= look.minX) & (highZ >= look.minZ);
    const LaneMask pastNearLow = kAhead ? pastLow : (highX >= line.nearMinX) & (highZ >= line.nearMinZ);
    const LaneMask meetsBox = pastLow & (lowX <= look.maxX) & (lowZ <= look.maxZ);
    const LaneMask nearPoint = pastNearLow & (lowX <= line.nearMaxX) & (lowZ <= line.nearMaxZ);
    return (meetsBox & ~oneSide) | nearPoint;
}

// The lanes whose edge surely counts as a crossing of the test line
// (crossing), and those the sums cannot settle, which take the full tests
// (undecided). Every other lane's edge neither holds the point nor counts:
// its ends are beyond the tolerance on one side of the test line, or the
// edge misses the line's box, or the point and the far point are clearly on
// one side of the edge's line; and the point is outside the edge's widened
// box or clearly off its line. A NaN settles nothing.
inline __attribute__((always_inline)) void SortEdges(const TestLine& line, const EdgeLanes& e, LaneMask& crossing,
                                                     LaneMask& undecided)
{
    const LaneMask aLeft = e.aSide > line.wide, aRight = e.aSide < line.negativeWide;
    const LaneMask bLeft = e.bSide > line.wide, bRight = e.bSide < line.negativeWide;
    const LaneMask oneSide = (aLeft & bLeft) | (aRight & bRight);
    const LaneMask across = (aLeft & bRight) | (aRight & bLeft);

    const Lanes ex = e.bx - e.ax, ey = e.by - e.ay;
    // (2 eps)^2 times the edge's squared length: a cross product with the
    // edge whose square is beyond it is beyond the tolerance after the
    // division by the edge's length.
    const Lanes tolerance = Splat(4.0f * kGroundPolygonEps * kGroundPolygonEps) * (ex * ex + ey * ey);
    const Lanes pointCross = ex * (line.py - e.ay) - ey * (line.px - e.ax);
    const Lanes farCross = ex * (Splat(kFarPoint.y) - e.ay) - ey * (Splat(kFarPoint.x) - e.ax);
    const LaneMask pointClear = pointCross * pointCross > tolerance;
    const LaneMask bothClear = pointClear & (farCross * farCross > tolerance);
    const LaneMask sidesDiffer = (pointCross > Lanes{}) != (farCross > Lanes{});

    // SegmentsIntersect's comparisons.
    const Lanes eps = Splat(kGroundPolygonEps);
    const Lanes lowX = Min(e.ax, e.bx), highX = Max(e.ax, e.bx);
    const Lanes lowZ = Min(e.ay, e.by), highZ = Max(e.ay, e.by);
    // The point's widened box holds every point Within accepts.
    const LaneMask inBox =
        (lowX <= line.nearMaxX) & (highX >= line.nearMinX) & (lowZ <= line.nearMaxZ) & (highZ >= line.nearMinZ);
    const LaneMask meetsBox = (Splat(line.maxX) >= lowX) & (highX + eps >= Splat(line.minX)) &
                              (Splat(line.maxZ) >= lowZ) & (highZ + eps >= Splat(line.minZ));

    undecided = (inBox & ~pointClear) | (~oneSide & ~across) | (across & meetsBox & ~bothClear);
    crossing = across & meetsBox & bothClear & sidesDiffer & ~undecided;
}

// Four edges ending at vertices k .. k + 3 of v (k + 3 < n): from the
// vertex before each, the last vertex before the first.
inline __attribute__((always_inline)) EdgeLanes LoadEdges(const TestLine& line, const CVector2* v, size_t n, size_t k)
{
    EdgeLanes edges;
    // Four vertices, x and y interleaved.
    Lanes low = *reinterpret_cast<const LooseLanes*>(&v[k].x);
    Lanes high = *reinterpret_cast<const LooseLanes*>(&v[k + 2].x);
    edges.bx = Shuffle<0, 2, 4, 6>(low, high);
    edges.by = Shuffle<1, 3, 5, 7>(low, high);
    if (k > 0)
    {
        low = *reinterpret_cast<const LooseLanes*>(&v[k - 1].x);
        high = *reinterpret_cast<const LooseLanes*>(&v[k + 1].x);
        edges.ax = Shuffle<0, 2, 4, 6>(low, high);
        edges.ay = Shuffle<1, 3, 5, 7>(low, high);
    }
    else
    {
        edges.ax = Shuffle<3, 4, 5, 6>(Splat(v[n - 1].x), edges.bx);
        edges.ay = Shuffle<3, 4, 5, 6>(Splat(v[n - 1].y), edges.by);
    }
    edges.aSide = line.Side(edges.ax, edges.ay);
    edges.bSide = line.Side(edges.bx, edges.by);
    return edges;
}

// The edges' count for one point: edge k runs from vertex k - 1 to vertex
// k, edge 0 from the last vertex to the first.
class EdgeCount
{
public:
    EdgeCount(const GroundPolygon& polygon, const CVector2& point)
        : m_line(point), m_v(polygon.data()), m_n(polygon.size())
    {
    }

    const TestLine& Line() const { return m_line; }
    // The lanes of four edges from edge `first` on that may count: sorted,
    // and the undecided ones by the full tests. False when the point is on
    // one.
    bool Settle(const EdgeLanes& edges, size_t first, LaneMask active)
    {
        LaneMask crossing, undecided;
        SortEdges(m_line, edges, crossing, undecided);
        m_counted += crossing & active;
        undecided &= active;
        if (!Any(undecided))
            return true;
        const CVector2& point = m_line.point;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!undecided[lane])
                continue;
            const size_t k = first + size_t(lane);
            const CVector2& a = m_v[k == 0 ? m_n - 1 : k - 1];
            if (OnEdge(a, m_v[k], point))
                return false;
            m_crossings += SegmentsIntersect(point, kFarPoint, a, m_v[k]) ? 1 : 0;
        }
        return true;
    }
    bool Odd() const { return ((m_crossings - (m_counted[0] + m_counted[1] + m_counted[2] + m_counted[3])) & 1) != 0; }

private:
    const TestLine m_line;
    const CVector2* m_v;
    const size_t m_n;
    LaneMask m_counted{};  // minus the crossings settled in each lane
    int m_crossings = 0;   // those the full tests counted
};

// PolygonContains for four vertices or more.
template <bool kAhead>
bool CountGroups(EdgeCount& count, const CVector2* v, size_t n)
{
    const TestLine& line = count.Line();
    // Groups of four edges by the vertices they end at, the last group
    // ending at the last vertex (overlapping the one before when n is
    // not a multiple of four, its first lanes masked off).
    const size_t groups = (n + 3) / 4;
    auto groupStart = [n](size_t group) { return std::min(group * 4, n - 4); };
    auto groupLanes = [n](size_t group) {
        const size_t overlap = group * 4 + 4 > n ? group * 4 + 4 - n : 0;
        return LaneMask{overlap > 0 ? 0 : -1, overlap > 1 ? 0 : -1, overlap > 2 ? 0 : -1, -1};
    };
    if (groups <= 4)
    {
        // Few groups: each sorted at once, without the first look's
        // branches.
        for (size_t group = 0; group < groups; ++group)
        {
            const size_t start = groupStart(group);
            const EdgeLanes edges = LoadEdges(line, v, n, start);
            if (!count.Settle(edges, start, groupLanes(group)))
                return true;
        }
        return count.Odd();
    }
    // A first look at a block of groups with no calls between, so that
    // the test line stays in registers, then the groups it kept.
    const FirstLook look(line);
    const size_t kBlock = 64;
    uint32_t kept[kBlock];
    for (size_t first = 0; first < groups; first += kBlock)
    {
        const size_t last = std::min(groups, first + kBlock);
        size_t keptCount = 0;
        for (size_t group = first; group < last; ++group)
        {
            const EdgeLanes edges = LoadEdges(line, v, n, groupStart(group));
            kept[keptCount] = uint32_t(group);
            keptCount += Any(MayCount<kAhead>(line, look, edges)) ? 1 : 0;
        }
        for (size_t i = 0; i < keptCount; ++i)
        {
            const size_t start = groupStart(kept[i]);
            if (!count.Settle(LoadEdges(line, v, n, start), start, groupLanes(kept[i])))
                return true;
        }
    }
    return count.Odd();
}

}  // namespace

bool SegmentsIntersect(const CVector2& a0, const CVector2& a1, const CVector2& b0, const CVector2& b1)
{
    const bool overlapX = std::max(a0.x, a1.x) + kGroundPolygonEps >= std::min(b0.x, b1.x) &&
                          std::max(b0.x, b1.x) + kGroundPolygonEps >= std::min(a0.x, a1.x);
    const bool overlapZ = std::max(a0.y, a1.y) + kGroundPolygonEps >= std::min(b0.y, b1.y) &&
                          std::max(b0.y, b1.y) + kGroundPolygonEps >= std::min(a0.y, a1.y);
    if (!overlapX || !overlapZ)
        return false;
    return Straddles(b0, b1, a0, a1) && Straddles(a0, a1, b0, b1);
}

bool PolygonContains(const GroundPolygon& polygon, const CVector2& point)
{
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    // By definition: within the tolerance of an edge, or an odd count of
    // edges that SegmentsIntersect(point, far point, edge). Those tests
    // take roots and divisions; MayCount and SortEdges settle nearly every
    // edge with sums and products, four at a time, and only what they cannot
    // settle takes them, so the answer is always theirs.
    EdgeCount count(polygon, point);
    const TestLine& line = count.Line();
    const CVector2* v = polygon.data();
    if (n >= 4)
        return point.x <= kFarPoint.x && point.y <= kFarPoint.y ? CountGroups<true>(count, v, n)
                                                                : CountGroups<false>(count, v, n);
    // Fewer than four vertices: lane by lane, spare lanes repeating the
    // last edge and masked off.
    EdgeLanes edges;
    LaneMask active{};
    float ax[4], ay[4], bx[4], by[4];
    for (size_t lane = 0; lane < 4; ++lane)
    {
        const size_t end = std::min(lane, n - 1);
        const CVector2& a = v[end == 0 ? n - 1 : end - 1];
        ax[lane] = a.x;
        ay[lane] = a.y;
        bx[lane] = v[end].x;
        by[lane] = v[end].y;
        active[lane] = lane < n ? -1 : 0;
    }
    std::memcpy(&edges.ax, ax, sizeof ax);
    std::memcpy(&edges.ay, ay, sizeof ay);
    std::memcpy(&edges.bx, bx, sizeof bx);
    std::memcpy(&edges.by, by, sizeof by);
    edges.aSide = line.Side(edges.ax, edges.ay);
    edges.bSide = line.Side(edges.bx, edges.by);
    return !count.Settle(edges, 0, active) || count.Odd();
}
