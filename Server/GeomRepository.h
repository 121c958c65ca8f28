#pragma once
// GeomRepository: the grid inventory of vehicles, baskets, the player,
// chests and workshops. Items (GeomRepositoryItem) lie in a W x H area
// without overlapping, each a rectangle of its resource type's size; free
// places are found first fit (rows from the top, cells from the left),
// resource units stack up to five, and a sort style can re-arrange all.
//
// Lifetimes: the repository never owns the objects it holds. A held object
// stays in the container, names the repository (Obj::SetParentRepository)
// and does not update; the repository links and unlinks, nothing more. A
// repository is named across frames and in message words by its handle
// (GetHandle), which stops resolving once the repository is gone.
//
// Errors: placement failures are results (0, false, -1). Nothing held is
// lost by a failed re-arrangement or resize: the previous arrangement comes
// back. Loading logs the items it has to move or cannot place; saving logs
// and drops an item whose object has vanished.
//
// Sections: GeomRepository.cpp (items, placement, re-arranging),
// GeomRepository_moves.cpp (chests, prototypes, mass, damage),
// GeomRepository_xml.cpp (saving, loading, the script methods).
#include "Server/GeomRepositoryItem.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/clazz.h"

#include <set>
#include <vector>

struct ScriptMethodBinding;

// The engine message posted after every change; its first word is the
// repository's handle.
const int APPMSG_REPOSITORY_CHANGED = 66537;

class GeomRepository : public Object
{
    DECLARE_RTCLASS(GeomRepository)
public:
    typedef std::vector<GeomRepositoryItem, KernelAllocator<GeomRepositoryItem>> ItemList;
    typedef std::set<int, std::less<int>, KernelAllocator<int>> IdSet;

    enum SortStyle
    {
        SORT_NONE = 0,
        SORT_BY_TYPE = 1,
    };

    static const ScriptMethodBinding s_scriptMethods[];

    GeomRepository();
    // Empty, of that size, sort style 0.
    GeomRepository(int width, int height);
    // Changed flag, size, resource items and sort style of the source; no
    // owner, no chests. Object items stay the source's alone (one line
    // each): an object lies in one repository.
    GeomRepository(const GeomRepository& other);
    // Sets the changed flag, takes size and resource items (object items
    // as above); owner, chests and sort style stay.
    GeomRepository& operator=(const GeomRepository& other);
    ~GeomRepository() override;
    Object* Clone() override;

    // ---- handles: 0 is none; a handle of a destroyed repository resolves
    // to null, also after its slot was reused
    int GetHandle() const { return m_handle; }
    static GeomRepository* FromHandle(int handle);

    // ---- the virtual layout operations
    // Re-places the items for the new size; false (size and items as they
    // were) when they do not fit.
    virtual bool SetSize(int width, int height);
    // Drops invalid items and empty stacks, then re-arranges by sort style.
    virtual void RemoveEmptyItems();
    // Units of the item that fit at the cell; index is the stack it would
    // merge into, else -1.
    virtual unsigned CanPlaceAt(const GeomRepositoryItem& item, int x, int y, int* index);
    // Places or merges the item at the cell (the item gives up what was
    // taken).
    virtual bool AddItemAt(GeomRepositoryItem& item, int x, int y);
    // Forgets every item (their objects unlinked unless keepLinks) and
    // every chest.
    virtual void Clear(bool keepLinks);

    // ---- queries
    int GetNumItems() const { return int(m_items.size()); }
    GeomRepositoryItem GetItem(int index) const;
    const ItemList& GetItems() const { return m_items; }
    unsigned GetItemAmount(int index) const;
    int GetAmountOfItems(int prototypeId) const;
    int GetAmountOfResource(int type) const;
    int FindObjectItem(int objId) const;
    int FindItemOfType(int type) const;
    int FindItemAt(int x, int y) const;
    int FindMergeTarget(const GeomRepositoryItem& item) const;
    bool IsEmpty() const;
    // The row below every item, -1 when that is no row of the area.
    int GetFirstFreeRow() const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetSortStyle() const { return m_sortStyle; }
    bool IsChanged() const { return m_changed; }
    const IdSet& GetChestIds() const { return m_chestIds; }

    void SetOwner(Obj* owner);
    Obj* GetOwner() const;
    int GetOwnerId() const { return m_ownerId; }

    // ---- adding and taking
    // First fit from the start row, after merging into a stack that can
    // take units. False (the item unchanged) when no place is found.
    bool AddItem(GeomRepositoryItem& item, int startRow);
    bool AddItemUnsorted(GeomRepositoryItem& item, int startRow);
    // Whether AddItem would take the whole amount; changes nothing.
    bool CanAddItem(const GeomRepositoryItem& item);
    unsigned RemoveAmountAt(int index, unsigned n);
    unsigned TakeAmountAt(int index, unsigned n);
    bool RemoveObjectItem(int objId);
    unsigned RemoveResource(int type, unsigned n);
    int RemoveItemsOfPrototype(int prototypeId, int n);
    GeomRepositoryItem ReplaceItem(int index, const GeomRepositoryItem& item);
    bool SetSortStyle(int style, bool rearrange);
    // Places every item again by the style; false (the previous
    // arrangement kept) when one finds no place or the style is unknown.
    bool Rearrange(int style);

    // ---- the owner's mass, damage, parents (GeomRepository_moves.cpp)
    float GetTotalMass() const;
    // A durability modifier for every object that is no kind of "GOODS".
    void DamageItems(float value);
    void DetachItemsFromParents();

    // ---- moving between repositories and chests
    // The other's objects move here; receiver is the chest that holds other
    // (null: none). What does not fit goes back. True when all moved.
    bool MoveAllItemsFrom(GeomRepository* other, Obj* receiver);
    // Every item that target takes leaves; the rest stays here.
    void MoveItemsTo(GeomRepository* target);
    // The chest's objects move here and the chest watches the repository.
    bool AttachChest(Obj* chest);
    // The held objects go back to the watching chests, the rest into a new
    // "someChest" near the point.
    void DropToChest(const CVector& point);

    // ---- by prototype
    bool HasAmountOfItems(const CStr& prototypeName, int n) const;
    bool RemoveItems(const CStr& prototypeName, int n);
    // A trial with new objects that are removed again.
    bool CanPlaceItemsOfPrototype(int prototypeId, int n);
    bool AddItemsOfPrototype(int prototypeId, int n);
    bool AddItems(const CStr& prototypeName, int n);
    bool CanPlaceItems(const CStr& prototypeName, int n);

    // ---- XML (GeomRepository_xml.cpp): "Item" children of node
    bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    bool SaveToXml(XmlDocument* doc, XmlNode* node);

    // No overlap, every item inside the area and at its place, every held
    // object naming this repository; for tests after every change.
    virtual bool Validate() const;

protected:
    // Runs RemoveEmptyItems, then NotifyChanged.
    void OnChanged();
    // The flag, the owner's mass and the engine message.
    void NotifyChanged();
    // The items of a snapshot come back as they were; the grid repository
    // rebuilds its cells.
    virtual void RestoreArrangement(const ItemList& items);
    // The first-fit scan of AddItem over the rows from the start row.
    bool PlaceFirstFit(GeomRepositoryItem& item, int startRow);
    // The first cell from the candidate's on in its row where CanPlaceAt
    // might take the item (candidate: its rectangle there), the width when
    // none can; the candidate's own cell when that one might. For an item
    // that no held stack would merge (the scans of AddItem and CanAddItem
    // look for free places only). A class that answers CanPlaceAt its own
    // way answers this its own way too.
    virtual int SkipRefusedCells(const GeomRepositoryItem& item, const RepositoryRect& candidate);
    void AppendItem(const GeomRepositoryItem& item);
    // The validity and CanPlaceAt tests, then the merge into the stack there
    // or a placed copy appended (appended tells which); false when refused.
    bool PlaceOrMerge(GeomRepositoryItem& item, int x, int y, bool& appended);
    void EraseItem(int index);
    // Style 0 or 1 over the copies of a cleared repository.
    bool PlaceAgain(ItemList& copies, int style);
    // Every item is placed here and every object it holds names this
    // repository.
    bool ValidateLinks() const;

    bool m_changed = false;
    int m_width = 1, m_height = 1;
    int m_sortStyle = SORT_NONE;
    int m_ownerId = -1;
    ItemList m_items;
    IdSet m_chestIds;

private:
    void Register();
    // The source's items without its object items (each of those logged),
    // in place of this repository's own.
    void TakeCopyableItems(const GeomRepository& source);
    // The index grid: per cell of the area the lowest index of an item
    // that covers it, -1 free. Rebuilt on demand after an erase; kept only
    // for areas up to kMaxIndexedCells and while no two items overlap.
    bool UseIndexGrid();
    void MarkIndexGrid(int index);
    unsigned CanPlaceByGrid(const GeomRepositoryItem& item, const RepositoryRect& rect, int* index);
    unsigned CanPlaceByVisit(const GeomRepositoryItem& item, const RepositoryRect& rect, int* index) const;
    unsigned DecideOverlap(const GeomRepositoryItem& item, const RepositoryRect& rect, int other, const RepositoryRect& heldRect,
                           int* index, bool& decided) const;

    static const int kMaxIndexedCells = 1 << 16;
    std::vector<int, KernelAllocator<int>> m_indexGrid;
    // The rectangles of the items the grid has marked, by index, and the
    // free cells of each row.
    std::vector<RepositoryRect, KernelAllocator<RepositoryRect>> m_indexRects;
    std::vector<int, KernelAllocator<int>> m_rowFree;
    bool m_indexGridValid = false;
    bool m_indexGridExact = false;
    int m_handle = 0;
};

// Registers GeomRepository and IzvratRepository with the kernel, those not
// yet registered.
void RegisterRepositoryClasses();
