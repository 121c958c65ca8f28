#pragma once
// IzvratRepository: a grid inventory whose usable cells need not form a
// rectangle (a vehicle's cargo around its basket's gun mounts). A fixed
// cell grid (GW x GH, the global properties' "IzvratRepository" "MaxSize")
// holds per cell -1 free, -2 blocked, or the index of the item covering it;
// the repository's own W x H area sits centred in it and every cell
// outside that area is blocked.
//
// Everything else (items, first fit, re-arranging, XML, scripts) is
// GeomRepository's. A change of size or blocked cells that cannot place the
// items again leaves size, items and cells as they were.
#include "Server/GeomRepository.h"

class IzvratRepository : public GeomRepository
{
    DECLARE_RTCLASS(IzvratRepository)
public:
    enum CellValue
    {
        CELL_FREE = -1,
        CELL_BLOCKED = -2,
        CELL_MIXED = -3,  // GetCellsValue: the cells disagree, or none
    };
    // Sides of the grid are clamped into 1..kMaxGridSide.
    static const int kMaxGridSide = 256;

    IzvratRepository();
    IzvratRepository(const IzvratRepository& other);
    IzvratRepository& operator=(const IzvratRepository&) = delete;
    Object* Clone() override;

    bool SetSize(int width, int height) override;
    void RemoveEmptyItems() override;
    unsigned CanPlaceAt(const GeomRepositoryItem& item, int x, int y, int* index) override;
    bool AddItemAt(GeomRepositoryItem& item, int x, int y) override;
    void Clear(bool keepLinks) override;

    // Stores the grid size (clamped, logged), then sets the area to what of
    // it fits; false (grid, size and items as they were) when the items do
    // not fit.
    bool SetGridSize(int width, int height);
    int GetGridWidth() const { return m_gridWidth; }
    int GetGridHeight() const { return m_gridHeight; }

    // rect in grid cells, clipped to the grid; the items are placed again.
    // False (cells and items as they were) when they do not fit.
    bool BlockCells(const RepositoryRect& rect);
    // The common value of the cells of rect inside the grid: -1 all free
    // (the cells of ownIndex count as free), -2 all blocked, an index, or
    // -3 mixed or no cell.
    int GetCellsValue(const RepositoryRect& rect, int ownIndex) const;
    void FillCells(int value, const RepositoryRect& rect);
    void ReplaceCells(int value, const RepositoryRect& rect, int keep);
    // The value of one grid cell; -3 outside the grid.
    int GetCell(int x, int y) const;

    // Area positions and grid cells.
    void AreaToGrid(int x, int y, int& gridX, int& gridY) const;
    void GridToArea(int gridX, int gridY, int& x, int& y) const;
    RepositoryRect AreaToGrid(const RepositoryRect& rect) const;
    RepositoryRect GridToArea(const RepositoryRect& rect) const;

    // Links, no overlap, and the cells agree with the items and the area.
    bool Validate() const override;

protected:
    void RestoreArrangement(const ItemList& items) override;
    // Every cell is tried: the cells answer CanPlaceAt.
    int SkipRefusedCells(const GeomRepositoryItem&, const RepositoryRect& candidate) override { return candidate.x; }

private:
    // The item's cells, clipped to the grid.
    void MarkItemCells(int index);
    // Clips rect to the grid; false when nothing is left.
    bool ClipToGrid(RepositoryRect& rect) const;

    int m_gridWidth = 0, m_gridHeight = 0;
    std::vector<int, KernelAllocator<int>> m_cells;
};
