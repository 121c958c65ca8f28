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
#include <functional>
#include <unordered_map>
#include <vector>

struct CStrBytesHash
{
    size_t operator()(const CStr& text) const;
};

class ItemRefIndex
{
public:
    typedef std::vector<int32_t, KernelAllocator<int32_t>> Positions;

    // refs must outlive the index and keep its size.
    explicit ItemRefIndex(ResourceServer::ItemRefs& refs);

    // The first reference of that id whose flag is still 0, or null.
    ResourceItemRef* FirstOpen(const CStr& id);
    // The positions of every reference of that id; null when none has it.
    const Positions* Find(const CStr& id) const;
    ResourceItemRef& At(int32_t position) { return m_refs[static_cast<size_t>(position)]; }

private:
    struct Entry
    {
        Positions positions;
        size_t firstOpen = 0;  // every position before it is done
    };
    typedef std::unordered_map<CStr, Entry, CStrBytesHash, std::equal_to<CStr>,
                               KernelAllocator<std::pair<const CStr, Entry>>>
        Map;

    ResourceServer::ItemRefs& m_refs;
    Map m_map;
};

// Keeps the items the references name, each taking the first open
// reference of its name (marked done and counted in matched), and drops the
// rest in one compacting pass: drop(item) frees a dropped item's payload.
// The ids after a dropped item move down by one.
template <class Items, class Drop>
void KeepNamedItems(Items& items, ResourceServer::ItemRefs& refs, int& matched, Drop drop)
{
    ItemRefIndex index(refs);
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
    void Clear() { m_map.clear(); }

private:
    static CStr Fold(const char* name);
    typedef std::unordered_map<CStr, int32_t, CStrBytesHash, std::equal_to<CStr>,
                               KernelAllocator<std::pair<const CStr, int32_t>>>
        Map;
    Map m_map;
};
