// Map: the grid, its file, single cells and the blocking tests.
#include "Server/Map.h"

#include "Server/MapLines.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/FileObject.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

namespace {

Map* g_mapInstance = nullptr;

// Truncation toward zero that stays defined for any float: values beyond
// the int range (and NaN) land far outside every grid.
int TruncateToInt(float value)
{
    if (value > -2147483520.0f && value < 2147483520.0f)
        return int(value);
    return value > 0.0f ? INT_MAX : INT_MIN;
}

bool IsGoodEdge(float edge)
{
    return std::isfinite(edge) && edge > 0.0f;
}

// Cells along one axis; -1 when the quotient is no usable count.
int64_t CellCount(float worldSize, float cellSize)
{
    float cells = worldSize / cellSize;
    if (!std::isfinite(cells) || cells < 0.0f || cells > float(Map::kMaxCells))
        return -1;
    return int64_t(cells);
}

}  // namespace

Map::Map()
{
    BuildFootprints();
}

Map::~Map()
{
    if (g_mapInstance == this)
        g_mapInstance = nullptr;
}

void Map::Create(float cellSizeX, float cellSizeZ, float worldSizeX, float worldSizeZ)
{
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_width = m_height = 0;
    int64_t width = IsGoodEdge(cellSizeX) ? CellCount(worldSizeX, cellSizeX) : -1;
    int64_t height = IsGoodEdge(cellSizeZ) ? CellCount(worldSizeZ, cellSizeZ) : -1;
    if (width < 0 || height < 0 || width * height > kMaxCells)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: map field was not created");
        ComputeFootprintSteps();
        return;
    }
    m_cellSizeX = cellSizeX;
    m_cellSizeZ = cellSizeZ;
    m_worldSizeX = worldSizeX;
    m_worldSizeZ = worldSizeZ;
    m_width = int(width);
    m_height = int(height);
    m_cells.assign(size_t(width * height), 0);
    ComputeFootprintSteps();
}

void Map::Clear()
{
    if (m_cells.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: map field was not created");
        return;
    }
    Fill(0);
}

void Map::Fill(uint8_t value)
{
    std::fill(m_cells.begin(), m_cells.end(), value);
}

bool Map::LoadFromFile(const char* fileName)
{
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources && fileName ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName, FILE_MODE_READ))
    {
        delete file;
        return false;
    }
    if (!m_cells.empty())
        file->Read(m_cells.data(), uint32_t(m_cells.size()));
    file->Close();
    delete file;
    return true;
}

void Map::SetInstance()
{
    g_mapInstance = this;
}

Map* Map::GetInstance()
{
    return g_mapInstance;
}

// ---- reading

void Map::WorldToCell(float x, float z, int& cellX, int& cellZ) const
{
    cellX = TruncateToInt(x / m_cellSizeX);
    cellZ = TruncateToInt(z / m_cellSizeZ);
}

void Map::ScaledCell(const CVector& position, int& cellX, int& cellZ) const
{
    cellX = TruncateToInt(position.x * (1.0f / m_cellSizeX));
    cellZ = TruncateToInt(position.z * (1.0f / m_cellSizeZ));
}

uint8_t Map::GetValueAt(float x, float z) const
{
    int cellX, cellZ;
    WorldToCell(x, z, cellX, cellZ);
    return GetCell(cellX, cellZ);
}

CVector Map::GetCellCenter(int x, int z) const
{
    return CVector((float(x) + 0.5f) * m_cellSizeX, 0.0f, (float(z) + 0.5f) * m_cellSizeZ);
}

CVector Map::SnapToCellCenter(const CVector& position) const
{
    int cellX, cellZ;
    WorldToCell(position.x, position.z, cellX, cellZ);
    CVector centre = GetCellCenter(cellX, cellZ);
    centre.y = position.y;
    return centre;
}

// ---- single cells

void Map::SetCell(int x, int z, uint8_t value)
{
    if (IsInside(x, z))
        *CellPtr(x, z) = value;
}

void Map::AddToCell(int x, int z, uint8_t amount)
{
    if (IsInside(x, z))
        *CellPtr(x, z) = uint8_t(std::min(255, *CellPtr(x, z) + amount));
}

void Map::SubtractFromCell(int x, int z, uint8_t amount)
{
    if (IsInside(x, z))
        *CellPtr(x, z) = uint8_t(std::max(0, *CellPtr(x, z) - amount));
}

void Map::SetValueAt(float x, float z, uint8_t value)
{
    int cellX, cellZ;
    WorldToCell(x, z, cellX, cellZ);
    SetCell(cellX, cellZ, value);
}

void Map::AddValueAt(float x, float z, uint8_t amount)
{
    int cellX, cellZ;
    WorldToCell(x, z, cellX, cellZ);
    AddToCell(cellX, cellZ, amount);
}

void Map::SubtractValueAt(float x, float z, uint8_t amount)
{
    int cellX, cellZ;
    WorldToCell(x, z, cellX, cellZ);
    SubtractFromCell(cellX, cellZ, amount);
}

// ---- the tests
//
// With a threshold of 255 or more no cell can be above it; otherwise an end
// outside the grid is itself a blocked cell. A line between two inside
// cells never leaves the grid, so its cells are read without checks.

bool Map::IsLineBlocked(int x0, int z0, int x1, int z1, int threshold) const
{
    if (threshold >= 255)
        return false;
    if (!IsInside(x0, z0) || !IsInside(x1, z1))
        return true;
    const uint8_t* cells = m_cells.data();
    const size_t width = size_t(m_width);
    return maplines::Walk8(x0, z0, x1, z1,
                           [=](int x, int z) { return cells[size_t(z) * width + size_t(x)] > threshold; });
}

bool Map::IsInsideLine4Blocked(int x0, int z0, int x1, int z1, int threshold) const
{
    // Walk4's rule with one term, d = px - pz, and a pointer that steps
    // along x or z without a branch to mispredict: the hot loop of the
    // corridor tests.
    const int64_t dx = int64_t(x1) - x0, dz = int64_t(z1) - z0;
    const int64_t adx = dx < 0 ? -dx : dx, adz = dz < 0 ? -dz : dz;
    const int64_t n = adx + adz;
    const ptrdiff_t stepX = dx < 0 ? -1 : 1;
    const ptrdiff_t stepZ = (dz < 0 ? -1 : 1) * ptrdiff_t(m_width);
    const uint8_t* cell = &m_cells[size_t(z0) * size_t(m_width) + size_t(x0)];
    if (*cell > threshold)
        return true;
    int64_t d = 0;
    for (int64_t i = 0; i < n; ++i)
    {
        d -= adx - adz;
        const bool alongX = d < 0;
        cell += alongX ? stepX : stepZ;
        d += alongX ? n : -n;
        if (*cell > threshold)
            return true;
    }
    return false;
}

bool Map::IsLineBlocked4(int x0, int z0, int x1, int z1, int threshold) const
{
    if (threshold >= 255)
        return false;
    if (!IsInside(x0, z0) || !IsInside(x1, z1))
        return true;
    return IsInsideLine4Blocked(x0, z0, x1, z1, threshold);
}

bool Map::IsCorridorBlocked(int x0, int z0, int x1, int z1, int halfWidth, uint8_t threshold) const
{
    if (halfWidth == 0)
        return IsLineBlocked4(x0, z0, x1, z1, threshold);
    if (threshold == 255)
        return false;
    const int64_t w = halfWidth;
    const int64_t shifts[4][2] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}};
    for (const auto& shift : shifts)
    {
        int64_t ax = x0 + shift[0], az = z0 + shift[1], bx = x1 + shift[0], bz = z1 + shift[1];
        auto inside = [this](int64_t x, int64_t z) { return x >= 0 && x < m_width && z >= 0 && z < m_height; };
        if (!inside(ax, az) || !inside(bx, bz))
            return true;
        if (IsInsideLine4Blocked(int(ax), int(az), int(bx), int(bz), threshold))
            return true;
    }
    return false;
}

bool Map::IsCorridorBlockedAt(const CVector& a, const CVector& b, float halfWidth, uint8_t threshold) const
{
    int ax, az, bx, bz;
    WorldToCell(a.x, a.z, ax, az);
    WorldToCell(b.x, b.z, bx, bz);
    int w = TruncateToInt(halfWidth / std::min(m_cellSizeX, m_cellSizeZ));
    return IsCorridorBlocked(ax, az, bx, bz, w, threshold);
}

bool Map::IsAreaBlocked(int x, int z, int radius, int threshold) const
{
    if (threshold >= 255 || radius < 0)
        return false;
    const int64_t x0 = int64_t(x) - radius, x1 = int64_t(x) + radius;
    const int64_t z0 = int64_t(z) - radius, z1 = int64_t(z) + radius;
    if (x0 < 0 || z0 < 0 || x1 >= m_width || z1 >= m_height)
        return true;
    for (int64_t row = z0; row <= z1; ++row)
    {
        const uint8_t* cell = &m_cells[size_t(row) * size_t(m_width) + size_t(x0)];
        for (int64_t i = 0; i <= x1 - x0; ++i)
            if (cell[i] > threshold)
                return true;
    }
    return false;
}

bool Map::IsAreaBlockedAt(const CVector& position, float radius, int threshold) const
{
    int x, z;
    WorldToCell(position.x, position.z, x, z);
    return IsAreaBlocked(x, z, TruncateToInt(radius / std::min(m_cellSizeX, m_cellSizeZ)), threshold);
}

namespace {

// The words that keep the first n bytes of eight, whatever the byte order.
const uint64_t* KeepMasks()
{
    static uint64_t masks[9];
    static bool made = false;
    if (!made)
    {
        for (int n = 0; n <= 8; ++n)
        {
            unsigned char bytes[8] = {};
            memset(bytes, 0xFF, size_t(n));
            memcpy(&masks[n], bytes, sizeof masks[n]);
        }
        made = true;
    }
    return masks;
}

// Whether one of the eight bytes of x is above the threshold (0 .. 254),
// all at once: the low seven bits of each byte plus 127 - t (or 255 - t
// for t >= 128) carry into the byte's top bit exactly when the byte is
// above t, and no byte carries into the next.
bool AnyByteAbove(uint64_t x, int threshold)
{
    const uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
    const bool low = threshold < 128;
    const uint64_t sum = (x & ~tops) + ones * uint64_t(low ? 127 - threshold : 255 - threshold);
    return ((low ? (sum | x) : (sum & x)) & tops) != 0;
}

// Whether a byte of the run is above the threshold, eight bytes a step
// where the cells array has eight bytes left.
bool RunAbove(const uint8_t* run, int count, const uint8_t* end, int threshold)
{
    const uint64_t* keep = KeepMasks();
    while (count > 0)
    {
        const int take = count < 8 ? count : 8;
        if (end - run < 8)
        {
            for (int i = 0; i < take; ++i)
                if (run[i] > threshold)
                    return true;
        }
        else
        {
            uint64_t word;
            memcpy(&word, run, sizeof word);
            if (AnyByteAbove(word & keep[take], threshold))
                return true;
        }
        run += take;
        count -= take;
    }
    return false;
}

}  // namespace

bool Map::IsCellBlockedForSize(int x, int z, int direction, int sizeLevel, int threshold) const
{
    if (threshold >= 255)
        return false;
    if (sizeLevel <= 0 || direction < 0 || direction >= kDirections)
        return GetCell(x, z) > threshold;
    const Footprint& footprint = m_footprints[std::min(sizeLevel - 1, kFootprintLevels - 1)][direction];
    const int64_t reach = footprint.reach;
    if (x - reach >= 0 && z - reach >= 0 && x + reach < m_width && z + reach < m_height)
    {
        const uint8_t* base = &m_cells[size_t(z) * size_t(m_width) + size_t(x)];
        if (footprint.isRect && threshold >= 0)
        {
            // The larger footprints are whole rectangles: tested a row at a
            // time.
            const uint8_t* end = m_cells.data() + m_cells.size();
            const int count = footprint.maxDx - footprint.minDx + 1;
            for (int dz = footprint.minDz; dz <= footprint.maxDz; ++dz)
                if (RunAbove(base + ptrdiff_t(dz) * m_width + footprint.minDx, count, end, threshold))
                    return true;
            return false;
        }
        for (ptrdiff_t step : footprint.steps)
            if (base[step] > threshold)
                return true;
        return false;
    }
    for (const Offset& offset : footprint.offsets)
    {
        const int64_t cx = x + int64_t(offset.dx), cz = z + int64_t(offset.dz);
        const bool inside = cx >= 0 && cz >= 0 && cx < m_width && cz < m_height;
        if (!inside || m_cells[size_t(cz) * size_t(m_width) + size_t(cx)] > threshold)
            return true;
    }
    return false;
}
