#pragma once
// Per-load lookups of the reconciling servers (music and sounds), so that a
// load stays linear in items + references instead of scanning the items and
// the references once per list entry.
//
// ItemRefIndex maps a reference id, byte for byte with case, to the
// positions of the references of that id in file order. ItemNameIndex maps
// an item name folded over ASCII case, as GetItemByName's scan compares, to
// the lowest id of that name. Both live only for the span of one load.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "scene/servers/ResourceServer.h"

#include <cstdint>
#include <vector>

struct CStrBytesHash
{
    size_t operator()(const CStr& text) const;
};

// Both indexes are open-addressed tables over flat arrays: building one
// costs a few allocations for the whole load, and a look-up none, where a
// map of strings took a key copy and a node per entry and a look-up by a
// folded name a copy of its own (at tens of thousands of references that
// was most of a load beyond the parse).
class ItemRefIndex
{
public:
    // The positions of the references of one id, in file order.
    struct Positions
    {
        const int32_t* first = nullptr;
        const int32_t* last = nullptr;
        const int32_t* begin() const { return first; }
        const int32_t* end() const { return last; }
        size_t size() const { return static_cast<size_t>(last - first); }
    };

    // refs must outlive the index and keep its size and ids.
    explicit ItemRefIndex(ResourceServer::ItemRefs& refs);

    // The first reference of that id whose flag is still 0, or null.
    ResourceItemRef* FirstOpen(const char* id);
    ResourceItemRef* FirstOpen(const CStr& id) { return FirstOpen(id.c_str()); }
    // The positions of every reference of that id; null when none has it.
    const Positions* Find(const char* id) const;
    const Positions* Find(const CStr& id) const { return Find(id.c_str()); }
    ResourceItemRef& At(int32_t position) { return m_refs[static_cast<size_t>(position)]; }

private:
    struct Group
    {
        Positions positions;
        size_t firstOpen = 0;  // every position before it is done
    };
    // The group of the id, -1 when no reference has it.
    int32_t Lookup(const char* id, uint64_t hash) const;

    ResourceServer::ItemRefs& m_refs;
    std::vector<int32_t, KernelAllocator<int32_t>> m_slots;  // group + 1, 0 empty; a power of two
    std::vector<uint64_t, KernelAllocator<uint64_t>> m_slotHashes;
    std::vector<Group, KernelAllocator<Group>> m_groups;
    std::vector<int32_t, KernelAllocator<int32_t>> m_positions;  // grouped by id
};

// Keeps the items the references name, each taking the first open
// reference of its name (marked done and counted in matched), and drops the
// rest in one compacting pass: drop(item) frees a dropped item's payload.
// The ids after a dropped item move down by one.
// index is over refs; the load keeps it for reading the file next.
template <class Items, class Drop>
void KeepNamedItems(Items& items, ItemRefIndex& index, ResourceServer::ItemRefs& refs, int& matched, Drop drop)
{
    const int n = static_cast<int>(refs.size());
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        ResourceItemRef* ref = matched < n ? index.FirstOpen(items[i].name) : nullptr;
        if (!ref)
        {
            drop(items[i]);
            continue;
        }
        ++matched;
        ref->flag = 1;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    items.resize(kept);
}

template <class Items, class Drop>
void KeepNamedItems(Items& items, ResourceServer::ItemRefs& refs, int& matched, Drop drop)
{
    ItemRefIndex index(refs);
    KeepNamedItems(items, index, refs, matched, drop);
}

// After KeepNamedItems: whether references are left to open and they name
// files. With none left the load is complete (100 % progress reported);
// another protocol is logged and nothing is opened.
bool ShouldOpenRemainingRefs(ResourceServer& server, const ResourceServer::ItemRefs& refs, int remaining);

class ItemNameIndex
{
public:
    // Keeps the first id of each folded name.
    void Add(const CStr& name, int id);
    // -1 for null or an unknown name.
    int Find(const char* name) const;
    void Clear();

private:
    struct Slot
    {
        uint64_t hash = 0;
        uint32_t text = 0;  // offset of the folded name in m_texts
        int32_t id = -1;    // -1: empty
    };
    void Grow();
    // The slot holding the folded name, or the empty slot where it goes.
    size_t Probe(const char* name, uint64_t hash) const;

    std::vector<Slot, KernelAllocator<Slot>> m_slots;  // a power of two, at most half full
    std::vector<char, KernelAllocator<char>> m_texts;  // folded names, each ended by a zero
    size_t m_count = 0;
};
