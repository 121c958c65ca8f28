#pragma once
// Map: the level's pass grid, one byte a cell over the ground plane (world
// x and z). A cell's value says how hard its ground is to pass; a query
// names a threshold and a cell is blocked when its value is above it.
// Cells outside the grid read 255, so with a threshold of 255 nothing is
// ever blocked and with anything lower the grid's border blocks.
//
// The server makes one grid per level (Create, Clear, SetInstance,
// LoadFromFile) and destroys it at unload; the destructor also clears the
// global instance, so nothing reads a freed grid between levels.
//
// The tests are integer walks over the byte array without allocation: a
// walk whose ends lie inside the grid stays inside, so it runs without a
// bounds check per cell; an end outside is answered at once. The footprint
// lists of the size tests are made once per grid, with their offsets also
// as index steps for the grid's width.
//
// Errors: a grid that cannot be made (bad cell edge, too many cells) logs
// "Error: map field was not created" and stays empty.

#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <vector>

class Map
{
public:
    KERNEL_ALLOCATED

    // Directions of the footprint table and the path search.
    enum Direction
    {
        DIR_PX = 0,     // +x
        DIR_PZ = 1,     // +z
        DIR_NX = 2,     // -x
        DIR_NZ = 3,     // -z
        DIR_PX_PZ = 4,  // (+x, +z)
        DIR_NX_PZ = 5,  // (-x, +z)
        DIR_NX_NZ = 6,  // (-x, -z)
        DIR_PX_NZ = 7,  // (+x, -z)
    };
    static const int kFootprintLevels = 8;
    static const int kDirections = 8;
    // More cells than this are refused by Create.
    static const int64_t kMaxCells = int64_t(1) << 28;

    struct Offset
    {
        int dx, dz;
    };
    typedef std::vector<Offset, KernelAllocator<Offset>> OffsetList;

    Map();
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Sizes in metres; frees the old cells and makes width x height cells
    // of 0. A cell edge that is not a positive finite number, or a grid of
    // more than kMaxCells cells, is logged and leaves the grid empty.
    void Create(float cellSizeX, float cellSizeZ, float worldSizeX, float worldSizeZ);
    // Every cell 0; without cells the error line.
    void Clear();
    void Fill(uint8_t value);
    // Reads width x height bytes through the data sources, rows of
    // increasing z. A file that cannot be opened changes nothing (false);
    // cells a short file does not reach keep their values.
    bool LoadFromFile(const char* fileName);

    // This grid as the global instance.
    void SetInstance();
    // The current level's grid; null between levels.
    static Map* GetInstance();

    // ---- reading
    uint8_t GetCell(int x, int z) const
    {
        return IsInside(x, z) ? m_cells[size_t(z) * size_t(m_width) + size_t(x)] : 255;
    }
    uint8_t GetValueAt(float x, float z) const;
    bool IsInside(int x, int z) const { return unsigned(x) < unsigned(m_width) && unsigned(z) < unsigned(m_height); }
    // The cell a world position falls into (truncated toward zero).
    void WorldToCell(float x, float z, int& cellX, int& cellZ) const;
    // (x, z) of the cell's centre; y is 0.
    CVector GetCellCenter(int x, int z) const;
    // The centre of the cell holding the position; y is kept.
    CVector SnapToCellCenter(const CVector& position) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    float GetCellSizeX() const { return m_cellSizeX; }
    float GetCellSizeZ() const { return m_cellSizeZ; }
    bool HasCells() const { return !m_cells.empty(); }
    const OffsetList& GetFootprint(int level, int direction) const { return m_footprints[level][direction].offsets; }

    // ---- one cell (outside cells are ignored); add and subtract saturate
    void SetCell(int x, int z, uint8_t value);
    void AddToCell(int x, int z, uint8_t amount);
    void SubtractFromCell(int x, int z, uint8_t amount);
    void SetValueAt(float x, float z, uint8_t value);
    void AddValueAt(float x, float z, uint8_t amount);
    void SubtractValueAt(float x, float z, uint8_t amount);

    // ---- drawing (Map_draw.cpp); world positions, x and z used
    // The pen's line from its cell to the position's, 8-connected; the
    // pen's own cell is not written (SubtractLineTo lowers it too when the
    // line runs more along z than along x). The pen moves to the end.
    void MoveTo(const CVector& position);
    void LineTo(const CVector& position, uint8_t value);
    void AddLineTo(const CVector& position, uint8_t amount);
    void SubtractLineTo(const CVector& position, uint8_t amount);
    // 8-connected, both ends written.
    void DrawLine(const CVector& a, const CVector& b, uint8_t value);
    void AddLine(const CVector& a, const CVector& b, uint8_t amount);
    void SubtractLine(const CVector& a, const CVector& b, uint8_t amount);
    // 4-connected, both ends written.
    void DrawLine4(const CVector& a, const CVector& b, uint8_t value);
    void AddLine4(const CVector& a, const CVector& b, uint8_t amount);
    void SubtractLine4(const CVector& a, const CVector& b, uint8_t amount);
    // The cells between the two positions' cells, inclusive.
    void FillRect(const CVector& a, const CVector& b, uint8_t value);
    void AddRect(const CVector& a, const CVector& b, uint8_t amount);
    void SubtractRect(const CVector& a, const CVector& b, uint8_t amount);
    // Pen lines around an octagon of the radius (metres).
    void DrawOctagon(const CVector& centre, float radius, uint8_t value);
    void AddOctagon(const CVector& centre, float radius, uint8_t amount);
    void SubtractOctagon(const CVector& centre, float radius, uint8_t amount);

    // ---- tests: true when a tested cell's value is above the threshold
    bool IsLineBlocked(int x0, int z0, int x1, int z1, int threshold) const;
    bool IsLineBlocked4(int x0, int z0, int x1, int z1, int threshold) const;
    // w = 0: the 4-connected line; otherwise the four lines shifted by
    // (+w, 0), (-w, 0), (0, +w), (0, -w), not the line itself.
    bool IsCorridorBlocked(int x0, int z0, int x1, int z1, int halfWidth, uint8_t threshold) const;
    bool IsCorridorBlockedAt(const CVector& a, const CVector& b, float halfWidth, uint8_t threshold) const;
    // The (2n + 1) x (2n + 1) square around the cell.
    bool IsAreaBlocked(int x, int z, int radius, int threshold) const;
    bool IsAreaBlockedAt(const CVector& position, float radius, int threshold) const;
    // Size level 0: the cell; s >= 1: the footprint of level min(s - 1, 7)
    // in the direction, offset from the cell.
    bool IsCellBlockedForSize(int x, int z, int direction, int sizeLevel, int threshold) const;

private:
    struct Footprint
    {
        OffsetList offsets;
        std::vector<ptrdiff_t, KernelAllocator<ptrdiff_t>> steps;  // dz * width + dx
        int reach = 0;  // the largest |dx| or |dz|
        // Levels 3 to 7 cover whole rectangles of offsets.
        bool isRect = false;
        int minDx = 0, maxDx = 0, minDz = 0, maxDz = 0;
    };

    void BuildFootprints();
    void ComputeFootprintSteps();
    // The cell of a position by multiplying with 1 / cell edge, as the
    // two-point operations do.
    void ScaledCell(const CVector& position, int& cellX, int& cellZ) const;
    // A 4-connected line between two inside cells.
    bool IsInsideLine4Blocked(int x0, int z0, int x1, int z1, int threshold) const;
    template <class Op>
    void PenLine(const CVector& position, Op op, bool lowerPenCell);
    template <class Op>
    void Line(int x0, int z0, int x1, int z1, Op op, bool fourConnected);
    template <class Op>
    void Segment(const CVector& a, const CVector& b, Op op, bool fourConnected);
    template <class Op>
    void Rect(const CVector& a, const CVector& b, Op op);
    template <class Op>
    void Octagon(const CVector& centre, float radius, Op op);
    uint8_t* CellPtr(int x, int z) { return &m_cells[size_t(z) * size_t(m_width) + size_t(x)]; }

    float m_cellSizeX = 1.0f;
    float m_cellSizeZ = 1.0f;
    float m_worldSizeX = 0.0f;
    float m_worldSizeZ = 0.0f;
    int m_width = 0;
    int m_height = 0;
    int m_penX = 0;
    int m_penZ = 0;
    Footprint m_footprints[kFootprintLevels][kDirections];
    std::vector<uint8_t, KernelAllocator<uint8_t>> m_cells;
};

// The thin holder the AI's searches see the grid through: the cell value
// and the file load of the grid it holds (not owned).
class MapAdaptor
{
public:
    explicit MapAdaptor(Map* map) : m_map(map) {}
    uint8_t GetCell(int x, int z) const { return m_map ? m_map->GetCell(x, z) : 255; }
    bool LoadFromFile(const char* fileName) { return m_map && m_map->LoadFromFile(fileName); }
    Map* GetMap() const { return m_map; }

private:
    Map* m_map;
};
