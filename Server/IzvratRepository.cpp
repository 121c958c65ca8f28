/*
 * Keeps a grid of cell values in step with the base repository's item list, so that placement is
 * decided by reading cells. Item positions are area coordinates and are shifted into the grid
 * before their cells are read or written. CanPlaceAt reads the cells, AddItemAt marks them after a
 * placement, and removing, clearing and restoring items update them again. Cells hold indices into
 * m_items, so a change of item order needs the cells marked anew. Size and block changes keep a
 * copy of the cells and put it back on failure.
 */
#include "Server/IzvratRepository.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "core/Log.h"

#include <algorithm>

IMPLEMENT_RTCLASS(IzvratRepository, GeomRepository, nullptr)

namespace {

// Zero and negative sides become 1; 300 becomes 256.
int ClampSide(int side)
{
    // A local copy, because std::min takes references and would need an out-of-class definition of
    // the constant.
    const int most = IzvratRepository::kMaxGridSide;
    return std::min(std::max(side, 1), most);
}

}  // namespace

IzvratRepository::IzvratRepository()
{
    SetGridSize(g_GlobalProperties.m_izvratRepositoryMaxSize[0], g_GlobalProperties.m_izvratRepositoryMaxSize[1]);
}

// The copied cells hold item indices, so they fit the copy only while its items stand in the same
// order.
IzvratRepository::IzvratRepository(const IzvratRepository& other)
    : GeomRepository(other), m_gridWidth(other.m_gridWidth), m_gridHeight(other.m_gridHeight), m_cells(other.m_cells)
{
}

Object* IzvratRepository::Clone()
{
    return new IzvratRepository(*this);
}

// ---- coordinates

void IzvratRepository::AreaToGrid(int x, int y, int& gridX, int& gridY) const
{
    // The spare width is halved, rounding down: a grid of 10 with an area of 5 gives offset 2, so
    // area column 0 is grid column 2. The offset depends on the current size, so marks made under
    // another size may no longer line up.
    gridX = x + (m_gridWidth - m_width) / 2;
    gridY = y + (m_gridHeight - m_height) / 2;
}

void IzvratRepository::GridToArea(int gridX, int gridY, int& x, int& y) const
{
    x = gridX - (m_gridWidth - m_width) / 2;
    y = gridY - (m_gridHeight - m_height) / 2;
}

RepositoryRect IzvratRepository::AreaToGrid(const RepositoryRect& rect) const
{
    RepositoryRect grid = rect;
    AreaToGrid(rect.x, rect.y, grid.x, grid.y);
    return grid;
}

RepositoryRect IzvratRepository::GridToArea(const RepositoryRect& rect) const
{
    RepositoryRect area = rect;
    GridToArea(rect.x, rect.y, area.x, area.y);
    return area;
}

// ---- cells

bool IzvratRepository::ClipToGrid(RepositoryRect& rect) const
{
    // The far edges are taken before x and y move, or the size would be wrong: x = -2, w = 5 gives
    // right = 3, then x = 0, w = 3. A rect wholly outside ends with no positive size.
    const int right = int(std::min<int64_t>(rect.Right(), m_gridWidth));
    const int bottom = int(std::min<int64_t>(rect.Bottom(), m_gridHeight));
    rect.x = std::max(rect.x, 0);
    rect.y = std::max(rect.y, 0);
    rect.w = right - rect.x;
    rect.h = bottom - rect.y;
    return !rect.IsEmpty();
}

int IzvratRepository::GetCell(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_gridWidth || y >= m_gridHeight)
        return CELL_MIXED;
    return m_cells[size_t(x + y * m_gridWidth)];
}

int IzvratRepository::GetCellsValue(const RepositoryRect& rect, int ownIndex) const
{
    RepositoryRect clip = rect;
    if (!ClipToGrid(clip))
        return CELL_MIXED;
    int result = GetCell(clip.x, clip.y);
    for (int x = clip.x; x < clip.x + clip.w; ++x)
        for (int y = clip.y; y < clip.y + clip.h; ++y)
        {
            const int v = GetCell(x, y);
            if (v == result)
                continue;
            // Free and own cells may mix in either order: with ownIndex 2, the cells 2, -1, 2 give
            // free, while 2, -1, 3 give mixed.
            if (ownIndex != -1 && ((v == ownIndex && result == CELL_FREE) || (v == CELL_FREE && result == ownIndex)))
                result = CELL_FREE;
            else
                return CELL_MIXED;
        }
    return result;
}

// Overwrites blocked cells and item indices alike; ReplaceCells can spare one value.
void IzvratRepository::FillCells(int value, const RepositoryRect& rect)
{
    RepositoryRect clip = rect;
    if (!ClipToGrid(clip))
        return;
    for (int y = clip.y; y < clip.y + clip.h; ++y)
        std::fill_n(m_cells.begin() + (clip.x + y * m_gridWidth), clip.w, value);
}

void IzvratRepository::ReplaceCells(int value, const RepositoryRect& rect, int keep)
{
    RepositoryRect clip = rect;
    if (!ClipToGrid(clip))
        return;
    for (int y = clip.y; y < clip.y + clip.h; ++y)
        for (int x = clip.x; x < clip.x + clip.w; ++x)
        {
            int& cell = m_cells[size_t(x + y * m_gridWidth)];
            if (cell != keep)
                cell = value;
        }
}

void IzvratRepository::MarkItemCells(int index)
{
    FillCells(index, AreaToGrid(m_items[index].GetRect()));
}

// ---- sizes

bool IzvratRepository::SetGridSize(int width, int height)
{
    const int gridWidth = ClampSide(width), gridHeight = ClampSide(height);
    if (gridWidth != width || gridHeight != height)
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: IzvratRepository grid size %d x %d clamped to %d x %d", width, height,
                                        gridWidth, gridHeight));
    const int oldWidth = m_gridWidth, oldHeight = m_gridHeight;
    const std::vector<int, KernelAllocator<int>> oldCells = m_cells;
    m_gridWidth = gridWidth;
    m_gridHeight = gridHeight;
    // The cells need their new dimensions before SetSize, which clamps to the grid and fills this
    // array.
    m_cells.assign(size_t(gridWidth) * size_t(gridHeight), CELL_BLOCKED);
    if (SetSize(std::min(m_width, gridWidth), std::min(m_height, gridHeight)))
        return true;
    m_gridWidth = oldWidth;
    m_gridHeight = oldHeight;
    m_cells = oldCells;
    return false;
}

bool IzvratRepository::SetSize(int width, int height)
{
    const int w = std::min(m_gridWidth, std::max(width, 0)), h = std::min(m_gridHeight, std::max(height, 0));
    const std::vector<int, KernelAllocator<int>> before = m_cells;
    // This also drops blocked cells inside the area; a caller that wants them must block them
    // again after a successful resize.
    std::fill(m_cells.begin(), m_cells.end(), int(CELL_BLOCKED));
    RepositoryRect area;
    area.x = (m_gridWidth - w) / 2;
    area.y = (m_gridHeight - h) / 2;
    area.w = (m_gridWidth + w) / 2 - area.x;
    area.h = (m_gridHeight + h) / 2 - area.y;
    FillCells(CELL_FREE, area);
    // The new area must be in the cells by now, since CanPlaceAt judges positions by them.
    if (GeomRepository::SetSize(w, h))
        return true;
    // The base brought back the old size and items; the cells follow them.
    m_cells = before;
    return false;
}

bool IzvratRepository::BlockCells(const RepositoryRect& rect)
{
    const std::vector<int, KernelAllocator<int>> before = m_cells;
    FillCells(CELL_BLOCKED, rect);
    if (Rearrange(m_sortStyle))
        return true;
    m_cells = before;
    return false;
}

void IzvratRepository::RestoreArrangement(const ItemList& items)
{
    GeomRepository::RestoreArrangement(items);
    // Old indices may belong to another arrangement, so all but the blocked cells are freed before
    // the items are marked.
    for (int& cell : m_cells)
        if (cell != CELL_BLOCKED)
            cell = CELL_FREE;
    for (int i = 0; i < GetNumItems(); ++i)
        MarkItemCells(i);
}

// ---- placement

unsigned IzvratRepository::CanPlaceAt(const GeomRepositoryItem& item, int x, int y, int* index)
{
    if (index)
        *index = -1;
    const RepositoryRect rect = item.GetRectAt(x, y);
    // An item already stored here is looked up by its position, so that its own cells don't stand
    // in the way of a short move.
    const int ownIndex = item.m_parentRepository == this ? FindItemAt(item.m_posX, item.m_posY) : -1;
    const int v = GetCellsValue(AreaToGrid(rect), ownIndex);
    if (v == CELL_FREE)
        return item.GetAmount();
    // Blocked and mixed cells are negative and refuse the item. Only a rect whose cells all hold
    // one index gets to the merge: 4, 4 asks item 4, but 4, -1 is refused.
    if (v < 0 || v >= GetNumItems())
        return 0;
    const unsigned n = m_items[v].CanMerge(item);
    if (n > 0 && index)
        *index = v;
    return n;
}

bool IzvratRepository::AddItemAt(GeomRepositoryItem& item, int x, int y)
{
    bool appended = false;
    if (!PlaceOrMerge(item, x, y, appended))
        return false;
    // After a merge the receiving item's cells are already marked; only a new item, last in the
    // list, needs marking.
    if (appended)
        MarkItemCells(GetNumItems() - 1);
    OnChanged();
    return true;
}

void IzvratRepository::RemoveEmptyItems()
{
    bool erased = false;
    // Runs backwards so that erasing doesn't shift the indices still to be visited.
    for (int i = GetNumItems() - 1; i >= 0; --i)
        if (!m_items[i].IsValid())
        {
            // Must come before the erase, which takes away the rect.
            FillCells(CELL_FREE, AreaToGrid(m_items[i].GetRect()));
            EraseItem(i);
            erased = true;
        }
    // The items behind an erased one moved down.
    if (erased)
        for (int i = 0; i < GetNumItems(); ++i)
            MarkItemCells(i);
}

void IzvratRepository::Clear(bool keepLinks)
{
    GeomRepository::Clear(keepLinks);
    for (int& cell : m_cells)
        if (cell != CELL_BLOCKED)
            cell = CELL_FREE;
}

bool IzvratRepository::Validate() const
{
    if (!ValidateLinks() || m_cells.size() != size_t(m_gridWidth) * size_t(m_gridHeight))
        return false;
    std::vector<int> expected(m_cells.size(), int(CELL_FREE));
    for (int y = 0; y < m_gridHeight; ++y)
        for (int x = 0; x < m_gridWidth; ++x)
        {
            int ax = 0, ay = 0;
            GridToArea(x, y, ax, ay);
            const bool inArea = ax >= 0 && ay >= 0 && ax < m_width && ay < m_height;
            const int cell = m_cells[size_t(x + y * m_gridWidth)];
            if (!inArea && cell != CELL_BLOCKED)
                return false;
            // Blocked cells inside the area are accepted as they are; indices are replaced by free
            // and must be earned back from the items below.
            expected[size_t(x + y * m_gridWidth)] = cell == CELL_BLOCKED ? int(CELL_BLOCKED) : int(CELL_FREE);
        }
    for (int i = 0; i < GetNumItems(); ++i)
    {
        RepositoryRect rect = AreaToGrid(m_items[i].GetRect());
        if (!ClipToGrid(rect))
            continue;
        for (int y = rect.y; y < rect.y + rect.h; ++y)
            for (int x = rect.x; x < rect.x + rect.w; ++x)
            {
                int& cell = expected[size_t(x + y * m_gridWidth)];
                // A cell of two items, or an item over a blocked cell.
                if (cell != CELL_FREE)
                    return false;
                cell = i;
            }
    }
    // Catches stale marks, such as an index left where no item lies or one not renumbered after an
    // erase.
    for (size_t c = 0; c < m_cells.size(); ++c)
        if (m_cells[c] != expected[c])
            return false;
    return true;
}
