// GeomRepository: identity and handles, queries, placement (first fit and
// the index grid that answers overlaps), adding and taking, re-arranging.
#include "Server/GeomRepository.h"

#include "Server/IzvratRepository.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>

IMPLEMENT_RTCLASS(GeomRepository, Object, GeomRepository::s_scriptMethods)

namespace {

// The live repositories by handle slot. A handle is the slot (low 20 bits,
// plus one) and the slot's generation, so a stale handle finds nothing.
struct HandleSlot
{
    // Null while the slot is free; the generation outlives the repository and tells its successive
    // users apart.
    GeomRepository* repository = nullptr;
    int generation = 0;
};

const int kSlotBits = 20;
const int kSlotMask = (1 << kSlotBits) - 1;
// The 11 bits between the slot and the sign bit: 2048 values, of which 1 to 2047 are used, so a
// handle in use is positive.
const int kGenerationLimit = 1 << (31 - kSlotBits);

struct HandleTable
{
    std::vector<HandleSlot, KernelAllocator<HandleSlot>> slots;
    std::vector<int, KernelAllocator<int>> freeSlots;
};

HandleTable& Handles()
{
    // A local static is built on first use, so a repository constructed during static
    // initialisation already finds the table.
    static HandleTable table;
    return table;
}

// Prefers the slot freed last and otherwise grows the table. Answers 0, which FromHandle resolves
// to null, when the slots are used up.
int AcquireHandle(GeomRepository* repository)
{
    HandleTable& table = Handles();
    int slot;
    if (!table.freeSlots.empty())
    {
        slot = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        // The largest slot plus one must still fit the low 20 bits.
        if (int(table.slots.size()) >= kSlotMask)
            return 0;
        slot = int(table.slots.size());
        table.slots.push_back(HandleSlot());
    }
    HandleSlot& entry = table.slots[slot];
    entry.repository = repository;
    // Runs 1, 2, up to 2047 and then 1 again, skipping 0.
    entry.generation = entry.generation % (kGenerationLimit - 1) + 1;
    // Slot 0 in its first generation gives (1 << 20) | 1 = 1048577; its next user gets 2097153.
    return (entry.generation << kSlotBits) | (slot + 1);
}

void ReleaseHandle(int handle)
{
    const int slot = (handle & kSlotMask) - 1;
    HandleTable& table = Handles();
    if (handle == 0 || slot < 0 || slot >= int(table.slots.size()))
        return;
    // The generation stays, so the next AcquireHandle on this slot counts on from it and the old
    // handle stops matching.
    table.slots[slot].repository = nullptr;
    table.freeSlots.push_back(slot);
}

}  // namespace

// ---- identity

GeomRepository::GeomRepository()
{
    Register();
}

GeomRepository::GeomRepository(int width, int height) : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    Register();
}

// An object lies in one repository, whose item names it and which it
// names back: a copy takes the resource stacks only, each naming the copy.
void GeomRepository::TakeCopyableItems(const GeomRepository& source)
{
    m_items.clear();
    for (const GeomRepositoryItem& item : source.m_items)
    {
        if (item.IsObjectItem())
        {
            KLOGF(LOG_LEVEL_INFO,
                  "Warning: a copied repository takes no object items: object id = %d stays in its own repository",
                  item.GetObjectId());
            continue;
        }
        m_items.push_back(item);
        m_items.back().m_parentRepository = this;
    }
}

GeomRepository::GeomRepository(const GeomRepository& other)
    : Object(other), m_changed(other.m_changed), m_width(other.m_width), m_height(other.m_height),
      m_sortStyle(other.m_sortStyle)
{
    TakeCopyableItems(other);
    Register();
}

// Takes over the size and the stacks; the handle, the owner and the sort style remain this
// repository's own, so handles given out before still find it.
GeomRepository& GeomRepository::operator=(const GeomRepository& other)
{
    if (this != &other)
    {
        m_changed = true;
        m_width = other.m_width;
        m_height = other.m_height;
        TakeCopyableItems(other);
        m_indexGridValid = false;
    }
    return *this;
}

GeomRepository::~GeomRepository()
{
    ReleaseHandle(m_handle);
}

Object* GeomRepository::Clone()
{
    return new GeomRepository(*this);
}

void GeomRepository::Register()
{
    m_handle = AcquireHandle(this);
}

// Resolves a handle, or answers null. Between release and reuse the generation still matches but
// the pointer is null; after reuse the generation differs.
GeomRepository* GeomRepository::FromHandle(int handle)
{
    const int slot = (handle & kSlotMask) - 1;
    const HandleTable& table = Handles();
    if (handle <= 0 || slot < 0 || slot >= int(table.slots.size()))
        return nullptr;
    const HandleSlot& entry = table.slots[slot];
    return entry.generation == (handle >> kSlotBits) ? entry.repository : nullptr;
}

void RegisterRepositoryClasses()
{
    if (!g_Kernel)
        return;
    rtClass* records[] = {GeomRepository::GetStaticClass(), IzvratRepository::GetStaticClass()};
    // Classes the kernel already knows are skipped, so a repeated call registers nothing twice.
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}

// ---- queries

GeomRepositoryItem GeomRepository::GetItem(int index) const
{
    return index >= 0 && index < GetNumItems() ? m_items[index] : GeomRepositoryItem();
}

unsigned GeomRepository::GetItemAmount(int index) const
{
    return index >= 0 && index < GetNumItems() ? m_items[index].GetAmount() : 0u;
}

int GeomRepository::GetAmountOfItems(int prototypeId) const
{
    int sum = 0;
    for (const GeomRepositoryItem& item : m_items)
        if (item.GetObject() && item.GetPrototypeId() == prototypeId)
            sum += int(item.GetAmount());
    return sum;
}

int GeomRepository::GetAmountOfResource(int type) const
{
    int sum = 0;
    for (const GeomRepositoryItem& item : m_items)
        if (item.m_resourceType == type)
            sum += int(item.GetAmount());
    return sum;
}

int GeomRepository::FindObjectItem(int objId) const
{
    for (int i = 0; i < GetNumItems(); ++i)
        if (m_items[i].IsObjectItem() && m_items[i].GetObjectId() == objId && objId != -1)
            return i;
    return -1;
}

int GeomRepository::FindItemOfType(int type) const
{
    for (int i = 0; i < GetNumItems(); ++i)
        if (m_items[i].m_resourceType == type)
            return i;
    return -1;
}

int GeomRepository::FindItemAt(int x, int y) const
{
    for (int i = 0; i < GetNumItems(); ++i)
        if (m_items[i].GetRect().Contains(x, y))
            return i;
    return -1;
}

// The first item that can take at least part of the offered one; AddItem deals with what is left
// over.
int GeomRepository::FindMergeTarget(const GeomRepositoryItem& item) const
{
    if (!item.IsValid())
        return -1;
    for (int i = 0; i < GetNumItems(); ++i)
        if (m_items[i].CanMerge(item) != 0)
            return i;
    return -1;
}

bool GeomRepository::IsEmpty() const
{
    for (const GeomRepositoryItem& item : m_items)
        if (item.IsValid() && item.GetAmount() != 0)
            return false;
    return true;
}

// The row below the lowest bottom edge; gaps higher up do not count. An item at y = 1 with height
// 2 gives row 3. The -1 for a full height makes AddItem refuse.
int GeomRepository::GetFirstFreeRow() const
{
    int row = 0;
    for (const GeomRepositoryItem& item : m_items)
    {
        const RepositoryRect rect = item.GetRect();
        row = std::max(row, rect.y + rect.h);
    }
    return row < m_height ? row : -1;
}

void GeomRepository::SetOwner(Obj* owner)
{
    // The owner is kept by id and looked up anew on each GetOwner, so no pointer to it is held
    // here.
    m_ownerId = owner ? owner->GetId() : -1;
}

Obj* GeomRepository::GetOwner() const
{
    return theObjects ? theObjects->GetEntityByObjId(m_ownerId) : nullptr;
}

// ---- changes

void GeomRepository::OnChanged()
{
    // Emptied items go, and the order is restored, before the owner and the listeners are told, so
    // they meet the settled contents.
    RemoveEmptyItems();
    NotifyChanged();
}

void GeomRepository::NotifyChanged()
{
    m_changed = true;
    if (IComplexPhysicObj* owner = dynamic_cast<IComplexPhysicObj*>(GetOwner()))
        owner->ApplyMassShape();
    // The message carries the handle and not a pointer: a receiver that resolves it with
    // FromHandle gets null if the repository has gone by then.
    ServerPostMessage(APPMSG_REPOSITORY_CHANGED, m_handle);
}

void GeomRepository::AppendItem(const GeomRepositoryItem& item)
{
    m_items.push_back(item);
    // Appending leaves the earlier indexes as they are, so a valid grid can be extended instead of
    // rebuilt.
    MarkIndexGrid(GetNumItems() - 1);
}

void GeomRepository::EraseItem(int index)
{
    m_items.erase(m_items.begin() + index);
    // The items behind the erased one move down by one, while the grid still holds their old
    // indexes.
    m_indexGridValid = false;
}

void GeomRepository::RestoreArrangement(const ItemList& items)
{
    m_items = items;
    m_indexGridValid = false;
}

void GeomRepository::RemoveEmptyItems()
{
    // Backwards, so an erased item shifts just those already checked.
    for (int i = GetNumItems() - 1; i >= 0; --i)
        if (!m_items[i].IsValid())
            EraseItem(i);
    // Rearrange comes back here through Clear, but with no items left, and its placing runs with
    // sorting off; that ends the recursion.
    if (!m_items.empty() && m_sortStyle != SORT_NONE)
        Rearrange(m_sortStyle);
}

void GeomRepository::Clear(bool keepLinks)
{
    // Rearrange keeps the links because the same objects are about to be placed here again.
    for (GeomRepositoryItem& item : m_items)
        item.DetachObject(keepLinks);
    m_items.clear();
    m_chestIds.clear();
    m_indexGridValid = false;
    OnChanged();
}

// ---- placement

bool GeomRepository::UseIndexGrid()
{
    // Multiplied in 64 bits, since two large int sizes could overflow before the limit is tested.
    const long long cells = (long long)m_width * m_height;
    if (cells > kMaxIndexedCells)
        return false;
    if (!m_indexGridValid)
    {
        // Cell (x, y) is at x + y * width and holds an item index, or -1 when free. The grid is
        // built when first needed after a change that invalidated it.
        m_indexGrid.assign(size_t(cells), -1);
        m_indexRects.clear();
        m_rowFree.assign(size_t(m_height), m_width);
        // Both flags must be set before the loop, because MarkIndexGrid returns at once without
        // them.
        m_indexGridValid = true;
        m_indexGridExact = true;
        for (int i = 0; i < GetNumItems() && m_indexGridExact; ++i)
            MarkIndexGrid(i);
    }
    // An inexact grid stays marked valid, so it is not built again on each query; callers use the
    // visit until something invalidates it.
    return m_indexGridExact;
}

// Enters one item in the grid, its rectangle list and the free counts of its rows. Items must
// arrive in index order, because the rectangle's position in the list is the item's index.
void GeomRepository::MarkIndexGrid(int index)
{
    if (!m_indexGridValid || !m_indexGridExact)
        return;
    const RepositoryRect rect = m_items[index].GetRect();
    // Pushed even when empty, so that list and items stay aligned.
    m_indexRects.push_back(rect);
    if (rect.IsEmpty())
        return;
    RepositoryRect area;
    area.w = m_width;
    area.h = m_height;
    // This result guards the cell reads below: a rectangle outside the area would index beyond the
    // grid. The whole check precedes the first write, so a refused item leaves no partial marks.
    bool free = rect.IsInside(area);
    for (int y = rect.y; free && y < rect.y + rect.h; ++y)
        for (int x = rect.x; free && x < rect.x + rect.w; ++x)
            free = m_indexGrid[size_t(x + y * m_width)] == -1;
    // An item outside the area or over another leaves the grid to the
    // visit over all items.
    if (!free)
    {
        m_indexGridExact = false;
        return;
    }
    for (int y = rect.y; y < rect.y + rect.h; ++y)
    {
        for (int x = rect.x; x < rect.x + rect.w; ++x)
            m_indexGrid[size_t(x + y * m_width)] = index;
        // In a repository 10 wide, an item 3 wide leaves 7 free cells in each row it covers.
        // SkipRefusedCells relies on these counts.
        m_rowFree[size_t(y)] -= rect.w;
    }
}

// Settles one overlap. The very same rectangle is a merge, answered with the amount the held item
// can take and its index; a partial overlap refuses with 0. With decided false the caller goes on
// to the next item.
unsigned GeomRepository::DecideOverlap(const GeomRepositoryItem& item, const RepositoryRect& rect, int other,
                                       const RepositoryRect& heldRect, int* index, bool& decided) const
{
    const GeomRepositoryItem& held = m_items[other];
    decided = true;
    if (heldRect == rect)
    {
        const unsigned n = held.CanMerge(item);
        if (n > 0 && index)
            *index = other;
        return n;
    }
    // The offered item itself, being placed again, is passed over.
    if (held == item)
        decided = false;
    return 0;
}

unsigned GeomRepository::CanPlaceByVisit(const GeomRepositoryItem& item, const RepositoryRect& rect, int* index) const
{
    for (int i = 0; i < GetNumItems(); ++i)
    {
        const RepositoryRect heldRect = m_items[i].GetRect();
        if (!heldRect.Intersects(rect))
            continue;
        bool decided = false;
        const unsigned n = DecideOverlap(item, rect, i, heldRect, index, decided);
        if (decided)
            return n;
    }
    // Nothing in the way has decided, so the place takes the full amount.
    return item.GetAmount();
}

unsigned GeomRepository::CanPlaceByGrid(const GeomRepositoryItem& item, const RepositoryRect& rect, int* index)
{
    // The items under the rectangle in index order: the same ones, in the
    // same order, that the visit over all items meets.
    int found[16];
    // Up to 16 different items are gathered. The caller must have checked that the rectangle lies
    // inside the area, since the cells are read without a test.
    int count = 0;
    bool overflow = false;
    for (int y = rect.y; y < rect.y + rect.h && !overflow; ++y)
        for (int x = rect.x; x < rect.x + rect.w; ++x)
        {
            const int held = m_indexGrid[size_t(x + y * m_width)];
            if (held == -1 || std::find(found, found + count, held) != found + count)
                continue;
            if (count == 16)
            {
                overflow = true;
                // Leaves the inner loop; the flag in the outer condition ends the outer one. The
                // visit then answers for rectangles over more than 16 items.
                break;
            }
            found[count++] = held;
        }
    if (overflow)
        return CanPlaceByVisit(item, rect, index);
    // Cells are met by position, but the first deciding item settles the answer, so the indexes
    // are sorted to agree with the visit.
    std::sort(found, found + count);
    for (int k = 0; k < count; ++k)
    {
        bool decided = false;
        const unsigned n = DecideOverlap(item, rect, found[k], m_indexRects[size_t(found[k])], index, decided);
        if (decided)
            return n;
    }
    return item.GetAmount();
}

// Answers how much of the item the place takes. An index of -1 with a positive answer means a free
// place; another index names the stack to merge into.
unsigned GeomRepository::CanPlaceAt(const GeomRepositoryItem& item, int x, int y, int* index)
{
    if (index)
        *index = -1;
    const RepositoryRect rect = item.GetRectAt(x, y);
    RepositoryRect area;
    area.w = m_width;
    area.h = m_height;
    // Must come before the grid is used, which is read without bounds checks. An item without size
    // is refused here.
    if (rect.IsEmpty() || !rect.IsInside(area))
        return 0;
    return UseIndexGrid() ? CanPlaceByGrid(item, rect, index) : CanPlaceByVisit(item, rect, index);
}

bool GeomRepository::PlaceOrMerge(GeomRepositoryItem& item, int x, int y, bool& appended)
{
    appended = false;
    if (!item.IsValid())
        return false;
    int index = -1;
    if (CanPlaceAt(item, x, y, &index) < 1)
        return false;
    if (index != -1)
        m_items[index].Merge(item);
    else
    {
        // A copy goes into the list, naming this repository and its place; the offered item is
        // then reset, so the same contents are not held twice.
        GeomRepositoryItem copy = item;
        copy.SetPlace(this, x, y);
        AppendItem(copy);
        item.Reset();
        appended = true;
    }
    return true;
}

// True means that something was placed, not that nothing is left: a merge can leave a remainder in
// the item, which is why PlaceFirstFit also looks at the amount.
bool GeomRepository::AddItemAt(GeomRepositoryItem& item, int x, int y)
{
    bool appended = false;
    if (!PlaceOrMerge(item, x, y, appended))
        return false;
    if (m_sortStyle != SORT_NONE)
        Rearrange(m_sortStyle);
    OnChanged();
    return true;
}

// Tries places row by row from startRow, left to right, and works on a copy, so the caller's item
// is not reset when it is placed. The column moves on inside the loop body, because
// SkipRefusedCells can jump several cells.
bool GeomRepository::PlaceFirstFit(GeomRepositoryItem& item, int startRow)
{
    GeomRepositoryItem working = item;
    int w = 0, h = 0;
    working.GetSize(w, h);
    for (int y = startRow; y <= m_height - h; ++y)
        for (int x = 0; x <= m_width - w;)
        {
            const int next = SkipRefusedCells(working, RepositoryRect{x, y, w, h});
            if (next != x)
                x = next;
            else if (AddItemAt(working, x, y) && working.GetAmount() == 0)
                return true;
            else
                ++x;
        }
    return false;
}

// Answers the candidate's own column when the place deserves a full test, else the next column
// worth trying. A jump goes past the item covering the top left cell, so the callers' loops move
// forward.
int GeomRepository::SkipRefusedCells(const GeomRepositoryItem& item, const RepositoryRect& candidate)
{
    // An item without size reaches past the last cell, and fits nowhere.
    if (candidate.IsEmpty() || !UseIndexGrid())
        return candidate.x;
    // Only an item held here may lie over its own cells.
    const bool own = item.m_parentRepository == this;
    // Tested once per row, at column 0. If one of the rows has fewer free cells than the width,
    // say 2 for a width of 3, the answer m_width ends that row. No merge is lost by this: AddItem
    // tries the stacks first, and CanAddItem looks here for free places only.
    if (!own && candidate.x == 0)
        for (int y = candidate.y; y < candidate.y + candidate.h; ++y)
            if (m_rowFree[size_t(y)] < candidate.w)
                return m_width;
    // Looks at the top left cell alone; the remaining cells are left to CanPlaceAt.
    const int held = m_indexGrid[size_t(candidate.x + candidate.y * m_width)];
    if (held == -1)
        return candidate.x;
    // The item under the cell decides for every cell of its row part: a
    // rectangle there that is not its own overlaps it.
    const RepositoryRect& rect = m_indexRects[size_t(held)];
    // Over an item at x = 2 with width 3, the next try is x = 5. An identical rectangle is still
    // tried, since it may merge.
    return rect == candidate || (own && m_items[held] == item) ? candidate.x : rect.x + rect.w;
}

// Fills stacks first and looks for a free place when no stack takes more. False can come after
// part of the item has been merged; the item then holds what is left.
bool GeomRepository::AddItem(GeomRepositoryItem& item, int startRow)
{
    // Catches the -1 that GetFirstFreeRow gives when no row is left.
    if (startRow < 0)
        return false;
    const int target = FindMergeTarget(item);
    if (target == -1)
        return PlaceFirstFit(item, startRow);
    if (m_items[target].Merge(item) != 0)
        OnChanged();
    if (item.GetAmount() != 0)
        return AddItem(item, 0);
    return true;
}

bool GeomRepository::AddItemUnsorted(GeomRepositoryItem& item, int startRow)
{
    // With the style in place, OnChanged would rearrange after this one item; called from within a
    // rearrangement, that would start another before the first is finished.
    const int style = m_sortStyle;
    m_sortStyle = SORT_NONE;
    const bool added = AddItem(item, startRow);
    m_sortStyle = style;
    return added;
}

// Asks without placing anything. For 10 units and stacks that can take 3 and 4, merged is 7 and
// the remaining 3 need a free place.
bool GeomRepository::CanAddItem(const GeomRepositoryItem& item)
{
    if (!item.IsValid())
        return false;
    const unsigned amount = item.GetAmount();
    unsigned merged = 0;
    for (const GeomRepositoryItem& held : m_items)
    {
        merged += held.CanMerge(item);
        if (merged >= amount)
            return true;
    }
    // What the stacks cannot take needs a free place: a stack counted above
    // is full by then and takes nothing more.
    GeomRepositoryItem rest = item;
    if (!rest.IsObjectItem())
        rest.m_amount = amount - merged;
    int w = 0, h = 0;
    rest.GetSize(w, h);
    for (int y = 0; y <= m_height - h; ++y)
        for (int x = 0; x <= m_width - w;)
        {
            const int next = SkipRefusedCells(rest, RepositoryRect{x, y, w, h});
            int index = -1;
            // An index other than -1 is a stack whose room was already counted above, so just a
            // free place counts here.
            if (next != x)
                x = next;
            else if (CanPlaceAt(rest, x, y, &index) >= rest.GetAmount() && index == -1)
                return true;
            else
                ++x;
        }
    return false;
}

// ---- taking

unsigned GeomRepository::RemoveAmountAt(int index, unsigned n)
{
    if (n == 0 || index < 0 || index >= GetNumItems())
        return 0;
    // An emptied item stays in the list and nobody is told, so indexes hold across several calls;
    // OnChanged does the clearing afterwards.
    return m_items[index].RemoveAmount(n);
}

unsigned GeomRepository::TakeAmountAt(int index, unsigned n)
{
    const unsigned taken = RemoveAmountAt(index, n);
    OnChanged();
    return taken;
}

bool GeomRepository::RemoveObjectItem(int objId)
{
    const int index = FindObjectItem(objId);
    if (index == -1)
        return false;
    m_items[index].RemoveAmount(1);
    OnChanged();
    return true;
}

unsigned GeomRepository::RemoveResource(int type, unsigned n)
{
    unsigned taken = 0;
    // Takes from the stacks in list order: 5 wanted from stacks of 3 and 4 takes 3 and then 2.
    // OnChanged waits until after the loop, because it may erase or reorder the items being
    // walked.
    for (int i = 0; i < GetNumItems() && taken < n; ++i)
        if (m_items[i].m_resourceType == type)
            taken += m_items[i].RemoveAmount(n - taken);
    if (taken)
        OnChanged();
    return taken;
}

int GeomRepository::RemoveItemsOfPrototype(int prototypeId, int n)
{
    if (prototypeId == -1)
        return 0;
    int count = 0;
    // Takes one from each matching item, so a larger stack gives one unit per call, up to n in
    // total.
    for (int i = 0; i < GetNumItems() && count < n; ++i)
        if (m_items[i].GetPrototypeId() == prototypeId)
            count += int(m_items[i].RemoveAmount(1));
    if (count)
        OnChanged();
    return count;
}

GeomRepositoryItem GeomRepository::ReplaceItem(int index, const GeomRepositoryItem& item)
{
    if (index < 0 || index >= GetNumItems())
        return GeomRepositoryItem();
    GeomRepositoryItem previous = m_items[index];
    // The new item goes in as it is, with the place and repository it names; neither is checked
    // here. Its rectangle may differ, so the grid is dropped.
    m_items[index] = item;
    m_indexGridValid = false;
    OnChanged();
    return previous;
}

// ---- layout

bool GeomRepository::SetSortStyle(int style, bool rearrange)
{
    const bool changed = style != m_sortStyle;
    // The style is kept even when the rearrangement fails and the old places come back.
    m_sortStyle = style;
    if (rearrange && changed && style != SORT_NONE)
        return Rearrange(style);
    return true;
}

bool GeomRepository::PlaceAgain(ItemList& copies, int style)
{
    // A copy that still named its old place would pass over, as its own,
    // whatever item is placed there again, and the two would overlap.
    for (GeomRepositoryItem& copy : copies)
    {
        copy.m_parentRepository = nullptr;
        copy.m_posX = copy.m_posY = -1;
    }
    bool placed = true;
    if (style == SORT_NONE)
    {
        // Sorting is switched off so that the additions do not rearrange the list while it is
        // being refilled.
        const int held = m_sortStyle;
        m_sortStyle = SORT_NONE;
        // AddItem stands before placed, so the remaining copies are still offered after one has
        // failed.
        for (GeomRepositoryItem& copy : copies)
            placed = AddItem(copy, 0) && placed;
        m_sortStyle = held;
        return placed;
    }
    if (style != SORT_BY_TYPE)
        return false;
    // A stable sort keeps items of one type in their former order.
    std::stable_sort(copies.begin(), copies.end(), [](const GeomRepositoryItem& a, const GeomRepositoryItem& b) {
        return a.m_resourceType < b.m_resourceType;
    });
    // Each type starts on the first row below everything placed so far.
    int type = -1, startRow = 0;
    for (GeomRepositoryItem& copy : copies)
    {
        if (copy.m_resourceType != type)
        {
            // With the earlier types reaching down to row 2, the next one starts at row 3. If no
            // row is left, the -1 makes the addition fail and Rearrange puts the old arrangement
            // back.
            startRow = GetFirstFreeRow();
            type = copy.m_resourceType;
        }
        placed = AddItemUnsorted(copy, startRow) && placed;
    }
    return placed;
}

// Empties the repository and places its items again in the given style, or leaves the former
// arrangement in force and answers false.
bool GeomRepository::Rearrange(int style)
{
    if (m_items.empty())
        return true;
    // Two copies are needed: placing changes and resets the one, the other stays whole for the way
    // back.
    const ItemList before = m_items;
    ItemList copies = m_items;
    Clear(true);
    if (PlaceAgain(copies, style))
        return true;
    // The objects of items that found no place still name this repository:
    // the previous arrangement comes back whole.
    RestoreArrangement(before);
    // OnChanged would rearrange again, fail again and so recurse without end; this just tells the
    // owner and the listeners.
    NotifyChanged();
    return false;
}

bool GeomRepository::SetSize(int width, int height)
{
    const ItemList before = m_items;
    const int oldWidth = m_width, oldHeight = m_height;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Cells are addressed by the width, so a grid of the old size cannot be used.
    m_indexGridValid = false;
    if (Rearrange(m_sortStyle))
        return true;
    // Rearrange has already restored the items and given notice, but at the new size. Size and
    // items go back together, and a second notice reports the final state.
    m_width = oldWidth;
    m_height = oldHeight;
    RestoreArrangement(before);
    NotifyChanged();
    return false;
}

// Checks both directions: the item names this repository, and so does its object when it has one.
bool GeomRepository::ValidateLinks() const
{
    for (const GeomRepositoryItem& item : m_items)
    {
        if (item.m_parentRepository != this)
            return false;
        if (Obj* object = item.GetObject())
            if (object->GetParentRepository() != this)
                return false;
    }
    return true;
}

bool GeomRepository::Validate() const
{
    RepositoryRect area;
    area.w = m_width;
    area.h = m_height;
    for (int i = 0; i < GetNumItems(); ++i)
    {
        const RepositoryRect rect = m_items[i].GetRect();
        if (!rect.IsInside(area))
            return false;
        // Comparing with the earlier items alone covers each pair once.
        for (int j = 0; j < i; ++j)
            if (m_items[j].GetRect().Intersects(rect))
                return false;
    }
    return ValidateLinks();
}
