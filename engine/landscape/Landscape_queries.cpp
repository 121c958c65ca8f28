// Landscape: terrain queries (heights, normals, rays, boxes, squares) and
// the index and texture-coordinate tables the render builds from.
//
// Every square (c, r) is split along the diagonal from sample (c + 1, r) to
// sample (c, r + 1): the near triangle holds (c, r), the far one
// (c + 1, r + 1). Heights, normals and rays all use this split.
#include "landscape/Landscape.h"

#include <algorithm>
#include <cmath>

namespace {

CVector Cross(const CVector& a, const CVector& b)
{
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The height-grid cell of a world coordinate, truncated toward zero as the
// grid has always been read; false for NaN, infinities and values no level
// reaches, which an int cannot hold.
bool ToCell(float world, int& cell)
{
    const float scaled = world * 0.125f;
    if (!(std::fabs(scaled) < 1.0e8f))
        return false;
    cell = static_cast<int>(scaled);
    return true;
}

}  // namespace

float Landscape::GetGridHeight(int col, int row) const
{
    if (col < 0 || row < 0 || col > m_gridSize || row > m_gridSize || m_heights.empty())
        return 0.0f;
    return m_heights[col + row * (m_gridSize + 1)];
}

void Landscape::SetGridHeight(int col, int row, float value)
{
    m_heights[col + row * (m_gridSize + 1)] = value;
    WidenHeightRange(value);
}

void Landscape::WidenHeightRange(float value) const
{
    // A NaN sample bounds nothing: the squares it touches are never hit.
    if (!m_heightRangeKnown || value != value)
        return;
    m_heightLow = value < m_heightLow ? value : m_heightLow;
    m_heightHigh = value > m_heightHigh ? value : m_heightHigh;
}

void Landscape::GetHeightRange(float& low, float& high) const
{
    if (!m_heightRangeKnown)
    {
        float lo = 0.0f, hi = 0.0f;
        bool first = true;
        for (float h : m_heights)
        {
            if (h != h)   // NaN
                continue;
            lo = first || h < lo ? h : lo;
            hi = first || h > hi ? h : hi;
            first = false;
        }
        m_heightLow = lo;
        m_heightHigh = hi;
        m_heightRangeKnown = true;
    }
    low = m_heightLow;
    high = m_heightHigh;
}

float Landscape::GetHeight(float x, float z) const
{
    int col = 0, row = 0;
    if (!ToCell(x, col) || !ToCell(z, row))
        return 0.0f;
    if (col < 0 || row < 0 || col > m_gridSize - 1 || row > m_gridSize - 1 || m_heights.empty())
        return 0.0f;
    const float* h = &m_heights[col + row * (m_gridSize + 1)];
    float h00 = h[0], h10 = h[1];
    float h01 = h[m_gridSize + 1], h11 = h[m_gridSize + 2];
    float fx = (x - 8.0f * col) * 0.125f;
    float fz = (z - 8.0f * row) * 0.125f;
    if (std::fabs(fx) + std::fabs(fz) <= 1.0f)
        return h00 + (h01 - h00) * fz + (h10 - h00) * fx;
    return h11 + (h10 - h11) * (1.0f - fz) + (h01 - h11) * (1.0f - fx);
}

float Landscape::GetHeightClamped(float x, float z, int, int deep)
{
    float floor = deep ? -999999.0f : GetHeightFloor();
    float height = GetHeight(x, z);
    return height < floor ? floor : height;
}

void Landscape::SetHeight(float x, float z, float value)
{
    int col = 0, row = 0;
    if (!ToCell(x, col) || !ToCell(z, row))
        return;
    if (col < 0 || row < 0 || col >= m_gridSize - 1 || row >= m_gridSize - 1 || m_heights.empty())
        return;
    m_heights[col + row * (m_gridSize + 1)] = value;
    WidenHeightRange(value);
}

// The sum of one triangle from each of the four squares around sample
// (col + 1, row + 1): stored normals and the computed ones share this rule,
// so a point of square (col, row) answers its far corner's normal.
CVector Landscape::GetNormal(float x, float z) const
{
    int col = 0, row = 0;
    if (!ToCell(x, col) || !ToCell(z, row))
        return CVector(0, 0, 1);
    if (col < 0 || row < 0 || col + 2 >= m_gridSize + 1 || row + 2 >= m_gridSize + 1 || m_heights.empty())
        return CVector(0, 0, 1);
    auto h = [this](int c, int r) { return m_heights[c + r * (m_gridSize + 1)]; };
    auto nearFace = [&](int c, int r) {
        return CVector(-8.0f * (h(c + 1, r) - h(c, r)), -8.0f * (h(c, r + 1) - h(c, r)), 64.0f);
    };
    auto farFace = [&](int c, int r) {
        return CVector(8.0f * (h(c, r + 1) - h(c + 1, r + 1)), 8.0f * (h(c + 1, r) - h(c + 1, r + 1)), 64.0f);
    };
    CVector s = farFace(col, row) + nearFace(col + 1, row) + farFace(col, row + 1) + nearFace(col + 1, row + 1);
    float inverse = 1.0f / std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    return CVector(s.x * inverse, s.y * inverse, s.z * inverse);
}

bool Landscape::ComputeNormals(int firstCol, int firstRow, int cols, int rows)
{
    if (m_normals.size() < size_t(m_gridSize + 1) * (m_gridSize + 1))
        return true;
    for (int a = firstRow; a < firstRow + rows; ++a)
        for (int j = firstCol; j < firstCol + cols; ++j)
            if (j >= 0 && j < m_gridSize && a >= 0 && a < m_gridSize)
                m_normals[j + a * (m_gridSize + 1)] = GetNormal(8.0f * j, 8.0f * a);
    return true;
}

bool IntersectTriangle(const CVector& origin, const CVector& direction, const CVector& a, const CVector& b,
                       const CVector& c, float& t, float& u, float& v)
{
    CVector e1 = b - a;
    CVector e2 = c - a;
    CVector p = Cross(direction, e2);
    float det = Dot(e1, p);
    if (det < 0.0001f)
        return false;
    CVector s = origin - a;
    float uu = Dot(s, p);
    if (uu < 0 || uu > det)
        return false;
    CVector q = Cross(s, e1);
    float vv = Dot(direction, q);
    if (vv < 0 || uu + vv > det)
        return false;
    t = Dot(e2, q) / det;
    u = uu / det;
    v = vv / det;
    return true;
}

namespace {

// The ray's entry and exit parameters (t >= 0) over [lo, hi] along one
// axis; false when it misses the slab.
bool ClipSlab(float origin, float direction, float lo, float hi, float& enter, float& exit)
{
    if (direction == 0.0f)
        return origin >= lo && origin <= hi;
    float t0 = (lo - origin) / direction, t1 = (hi - origin) / direction;
    if (t0 > t1)
        std::swap(t0, t1);
    enter = t0 > enter ? t0 : enter;
    exit = t1 < exit ? t1 : exit;
    return enter <= exit;
}

// One square as the ray crosses it: its corner heights, and the ray's
// place in the square's own units (fx, fz from 0 to 1) and height at the
// parameters where it enters and leaves.
struct SquareCrossing
{
    float h00, h10, h01, h11;
    float ta, fxa, fza, ya;
    float tb, fxb, fzb, yb;
};

// The heights of the near triangle (fx + fz <= 1) and of the far one.
inline float NearPlane(const SquareCrossing& s, float fx, float fz)
{
    return s.h00 + (s.h10 - s.h00) * fx + (s.h01 - s.h00) * fz;
}

inline float FarPlane(const SquareCrossing& s, float fx, float fz)
{
    return s.h11 + (s.h10 - s.h11) * (1.0f - fz) + (s.h01 - s.h11) * (1.0f - fx);
}

// Over [tp, tq] on one plane, where the ray comes down through it from
// above (ga above the plane at tp, gq below at tq): the terrain's
// triangles face up, so a ray that meets one from below or runs along it
// passes.
inline bool CrossesDown(float tp, float gp, float tq, float gq, float& t)
{
    if (!(gp >= 0.0f && gq <= 0.0f && gp > gq))
        return false;
    t = tp + (tq - tp) * (gp / (gp - gq));
    return true;
}

// The first place along the ray inside the square where it comes down
// through the surface: the triangle it crosses first is tried first, and
// the diagonal splits the crossing where fx + fz = 1.
bool HitSquare(const SquareCrossing& s, float& t)
{
    const float sa = s.fxa + s.fza, sb = s.fxb + s.fzb;
    const bool nearA = sa <= 1.0f, nearB = sb <= 1.0f;
    if (nearA == nearB)
    {
        auto plane = nearA ? NearPlane : FarPlane;
        return CrossesDown(s.ta, s.ya - plane(s, s.fxa, s.fza), s.tb, s.yb - plane(s, s.fxb, s.fzb), t);
    }
    const float k = (1.0f - sa) / (sb - sa);
    const float tm = s.ta + (s.tb - s.ta) * k, fxm = s.fxa + (s.fxb - s.fxa) * k;
    const float fzm = s.fza + (s.fzb - s.fza) * k, ym = s.ya + (s.yb - s.ya) * k;
    auto first = nearA ? NearPlane : FarPlane;
    auto second = nearA ? FarPlane : NearPlane;
    return CrossesDown(s.ta, s.ya - first(s, s.fxa, s.fza), tm, ym - first(s, fxm, fzm), t) ||
           CrossesDown(tm, ym - second(s, fxm, fzm), s.tb, s.yb - second(s, s.fxb, s.fzb), t);
}

}  // namespace

// The squares are walked in the order the ray's ground track crosses them
// from where it enters the block; the first square where the ray comes
// down through the surface at t >= 0 holds the nearest hit, so the walk
// ends there. A square whose corners all lie above the ray where it
// leaves, or all below it where it enters, is passed without a plane.
bool Landscape::IntersectBlock(float& t, int blockCol, int blockRow, const CVector& origin,
                               const CVector& direction) const
{
    t = -1.0f;
    const int c0 = 16 * blockCol, r0 = 16 * blockRow, c1 = c0 + 16, r1 = r0 + 16;
    float enter = 0.0f, exit = 1e30f;
    if (!ClipSlab(origin.x, direction.x, 8.0f * c0, 8.0f * (c1 + 1), enter, exit) ||
        !ClipSlab(origin.z, direction.z, 8.0f * r0, 8.0f * (r1 + 1), enter, exit))
        return false;
    // Inside the grid the heights are read straight from the samples; a
    // block at the grid's edge reads the samples beyond it as 0.
    const int stride = m_gridSize + 1;
    const bool inside = c0 >= 0 && r0 >= 0 && c1 + 1 <= m_gridSize && r1 + 1 <= m_gridSize && !m_heights.empty();
    // Only where the ray lies between the lowest and the highest sample can
    // it meet the surface; the margin keeps a ray onto a plateau at the
    // highest height a crossing of some length.
    float low = 0.0f, high = 0.0f;
    GetHeightRange(low, high);
    if (!inside)
        low = std::min(low, 0.0f), high = std::max(high, 0.0f);
    const float margin = 1.0f + 1e-4f * std::max(std::fabs(low), std::fabs(high));
    if (!ClipSlab(origin.y, direction.y, low - margin, high + margin, enter, exit))
        return false;
    auto square = [](float v) { return static_cast<int>(std::floor(v * 0.125f)); };
    int c = std::min(std::max(square(origin.x + direction.x * enter), c0), c1);
    int r = std::min(std::max(square(origin.z + direction.z * enter), r0), r1);
    const int stepC = direction.x > 0 ? 1 : -1, stepR = direction.z > 0 ? 1 : -1;
    const float inf = 1e30f;
    float nextC = direction.x == 0 ? inf : (8.0f * (c + (stepC > 0 ? 1 : 0)) - origin.x) / direction.x;
    float nextR = direction.z == 0 ? inf : (8.0f * (r + (stepR > 0 ? 1 : 0)) - origin.z) / direction.z;
    const float deltaC = direction.x == 0 ? inf : 8.0f / std::fabs(direction.x);
    const float deltaR = direction.z == 0 ? inf : 8.0f / std::fabs(direction.z);
    SquareCrossing s;
    s.tb = enter;
    for (;;)
    {
        if (inside)
        {
            const float* h = &m_heights[size_t(c + r * stride)];
            s.h00 = h[0], s.h10 = h[1], s.h01 = h[stride], s.h11 = h[stride + 1];
        }
        else
        {
            s.h00 = GetGridHeight(c, r), s.h10 = GetGridHeight(c + 1, r);
            s.h01 = GetGridHeight(c, r + 1), s.h11 = GetGridHeight(c + 1, r + 1);
        }
        s.ta = s.tb;
        s.tb = std::min(std::min(nextC, nextR), exit);
        s.ya = origin.y + direction.y * s.ta;
        s.yb = origin.y + direction.y * s.tb;
        const float low = std::min(std::min(s.h00, s.h10), std::min(s.h01, s.h11));
        const float high = std::max(std::max(s.h00, s.h10), std::max(s.h01, s.h11));
        if (s.ya >= low && s.yb <= high)
        {
            const float x0 = 8.0f * c, z0 = 8.0f * r;
            s.fxa = (origin.x + direction.x * s.ta - x0) * 0.125f;
            s.fza = (origin.z + direction.z * s.ta - z0) * 0.125f;
            s.fxb = (origin.x + direction.x * s.tb - x0) * 0.125f;
            s.fzb = (origin.z + direction.z * s.tb - z0) * 0.125f;
            if (HitSquare(s, t))
                return true;
        }
        if (s.tb >= exit)
            break;
        if (nextC < nextR)
        {
            c += stepC;
            nextC += deltaC;
        }
        else
        {
            r += stepR;
            nextR += deltaR;
        }
        if (c < c0 || c > c1 || r < r0 || r > r1)
            break;
    }
    t = -1.0f;
    return false;
}

void Landscape::FitBoxToHeights(float box[6])
{
    FitBoxToHeights(box, 0.0f);
}

// The squares under the box are those from its lower to its upper edge's
// square, the upper one included unless the edge lies on a square border:
// a box inside one square then still gets that square's range.
void Landscape::FitBoxToHeights(float box[6], float extra)
{
    // Without a level there are no squares: the box stays as it is, as the
    // scene expects of a landscape that holds nothing.
    if (m_squareBounds.empty())
        return;
    const float inv = 1.0f / 128.0f;
    int i0 = static_cast<int>(box[0] * inv), i1 = static_cast<int>(box[3] * inv);
    int j0 = static_cast<int>(box[2] * inv), j1 = static_cast<int>(box[5] * inv);
    if (box[3] * inv > float(i1))
        ++i1;
    if (box[5] * inv > float(j1))
        ++j1;
    float minY = 999999.0f, maxY = -999999.0f;
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j)
        {
            if (i < 0 || j < 0 || i >= m_levelSize || j >= m_levelSize || m_squareBounds.empty())
                continue;
            const SquareBounds& b = m_squareBounds[i + j * m_levelSize];
            minY = b.minHeight < minY ? b.minHeight : minY;
            minY = b.maxHeight < minY ? b.maxHeight : minY;
            maxY = b.minHeight > maxY ? b.minHeight : maxY;
            maxY = b.maxHeight > maxY ? b.maxHeight : maxY;
            if (b.hasWater && b.maxWater > maxY)
                maxY = b.maxWater;
        }
    box[1] = minY;
    box[4] = maxY + 128.0f + extra;
}

void Landscape::GetSquareGroundBounds(float& low, float& high, int col, int row) const
{
    const SquareBounds& b = m_squareBounds[col + row * m_levelSize];
    low = b.minHeight;
    high = b.maxHeight;
}

void Landscape::GetSquareWaterBounds(float& low, float& high, int col, int row) const
{
    const SquareBounds& b = m_squareBounds[col + row * m_levelSize];
    low = b.minWater;
    high = b.maxWater;
}

bool Landscape::HasWaterInSquare(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_levelSize || row >= m_levelSize || m_squareBounds.empty())
        return false;
    return m_squareBounds[col + row * m_levelSize].hasWater != 0;
}

bool Landscape::HasWaterAt(int col, int row) const
{
    return m_waterMap[col + row * m_cellGridSize] != 0;
}

int ClampedGridIndex(int col, int row, int size)
{
    col = col < 0 ? 0 : (col > size - 1 ? size - 1 : col);
    row = row < 0 ? 0 : (row > size - 1 ? size - 1 : row);
    return col + size * row;
}

int BuildPatchStripIndices(uint16_t* out, int n, int step, int pitch)
{
    int side = step + 1;
    int r = side * pitch;
    int at = 0;
    for (int b = 0; b < 64; ++b)
    {
        int first = b * side * side;
        for (int i = 0; i < n; ++i)
        {
            int s = first + i * r;
            for (int k = 0; k <= n; ++k)
            {
                out[at++] = uint16_t(s + r + k * pitch);
                out[at++] = uint16_t(s + k * pitch);
            }
            out[at++] = uint16_t(s + step);
            out[at++] = uint16_t(i == n - 1 ? first + side * side + r : s + 2 * r);
        }
    }
    return n * (2 * n + 4);
}

void BuildGridTriangleIndices(uint32_t* out, int first, int n)
{
    int at = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            uint32_t v = uint32_t(first + r * (n + 1) + c);
            const uint32_t six[6] = {v + n + 1, v + n + 2, v, v + n + 2, v + 1, v};
            for (uint32_t index : six)
                out[at++] = index;
        }
}

void Landscape::BuildTileTexCoords()
{
    for (int j = 0; j < 4; ++j)
    {
        float theta = -j * 1.5707964f;
        float c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k <= 4; ++k)
            for (int l = 0; l <= 4; ++l)
            {
                float x = 0.25f * l, y = 0.25f * k;
                float* uv = &m_tileRotatedUVs[(j * 25 + k * 5 + l) * 2];
                uv[0] = 0.5f + (x - 0.5f) * c - (y - 0.5f) * s;
                uv[1] = 0.5f + (x - 0.5f) * s + (y - 0.5f) * c;
            }
    }
    m_tileLayerUVs.assign(8 * 5 * 4 * 25 * 2, 0.0f);
    size_t at = 0;
    for (int set = 0; set < 8; ++set)
        for (int layer = 0; layer < 5; ++layer)
            for (int j = 0; j < 4; ++j)
                for (int p = 0; p < 25; ++p)
                {
                    const float* uv = &m_tileRotatedUVs[(j * 25 + p) * 2];
                    float u = uv[0] * 0.125f * 0.95f, v = uv[1] * 0.5f * 0.95f;
                    if (layer > 0)
                    {
                        int a = 4 * set + layer;
                        u += (a % 8) * 0.125f;
                        v += (a / 8) * 0.5f;
                    }
                    m_tileLayerUVs[at++] = u + 0.0031250007f;
                    m_tileLayerUVs[at++] = v + 0.012500003f;
                }
}
