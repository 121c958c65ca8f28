#pragma once
// VehicleGeneratorInfoCache: what the vehicles generator buys from, built
// once from the loaded prototypes: per vehicle group (an abstract vehicle
// prototype) the cabins, chassis and baskets that fit it, sorted by price,
// and the names of its gun slots; per gun resource type its guns, sorted by
// price; and the wares (the goods types with exactly one prototype).
//
// Lists are sorted stably by price, so equal prices keep prototype-id order
// and a seeded generation repeats. Prices are compared with the float
// budget as the generator always has: the price converted to float.
//
// The server owns one instance: made with its managers, filled after the
// level's objects are loaded (or on the first equipping), destroyed at
// shutdown.

#include "core/stringqel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct PriceListEntry
{
    uint32_t price = 0;
    bool usable = true;  // the part prototype's CanBeUsedInAutogenerating
    int prototypeId = -1;
};

class PriceList
{
public:
    void Add(const PriceListEntry& entry)
    {
        m_entries.push_back(entry);
        m_indexed = false;
    }
    // Sorts the list and makes its search index.
    void Sort();
    // The dearest usable entry below the budget; else the cheapest usable
    // one at all; -1 without a usable entry. Takes no draw.
    int PickBestAffordable(float budget) const;
    // One draw among the entries below the budget (the cheapest always
    // counts), walking down to a usable one; -1, without a draw, when
    // empty.
    int PickRandomAffordable(float budget) const;
    // The index of the first price not below the budget (binary search).
    size_t FirstNotBelow(float budget) const;

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const std::vector<PriceListEntry>& entries() const { return m_entries; }

private:
    // The picks run once per part of every generated vehicle: they search an
    // index instead of the list. Made by Sort, or by the first search after
    // an Add.
    void BuildIndex() const;
    size_t FillTree(size_t listIndex, size_t slot) const;
    // The last usable entry among the first count, -1 when none is.
    int LastUsableBefore(size_t count) const { return m_lastUsable[count]; }

    std::vector<PriceListEntry> m_entries;
    // The prices as floats in a binary search tree laid out level by level
    // (slot 1 the root, 2k and 2k + 1 the children of k), so a search reads
    // the few memory lines near the top again and again; each slot's place
    // in the list; and per count the last usable entry before it.
    mutable std::vector<float> m_tree;
    mutable std::vector<uint32_t> m_treeRank;
    mutable std::vector<int> m_lastUsable;
    mutable int m_firstUsable = -1;  // the cheapest usable entry, -1 none
    mutable bool m_indexed = false;
};

struct WarePriceEntry
{
    uint32_t price = 0;
    int prototypeId = -1;
};

class WareList
{
public:
    void Add(const WarePriceEntry& entry) { m_entries.push_back(entry); }
    void Sort();
    // One draw among the wares below the budget (the cheapest always
    // counts); -1, without a draw, when empty.
    int PickRandomAffordable(float budget) const;

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const std::vector<WarePriceEntry>& entries() const { return m_entries; }

private:
    std::vector<WarePriceEntry> m_entries;
};

struct VehicleGeneratorInfo
{
    CStr groupName;
    PriceList cabins;
    PriceList chassis;
    PriceList baskets;
    std::vector<CStr> gunSlots;  // in the group's part order
};

class VehicleGeneratorInfoCache
{
public:
    typedef std::map<CStr, VehicleGeneratorInfo> GroupMap;
    typedef std::map<CStr, PriceList> GunMap;

    // Builds the groups, the wares and the guns, once.
    void EnsureBuilt();
    void Build();
    void BuildWares();
    void BuildGuns();

    bool IsBuilt() const { return m_built; }
    const VehicleGeneratorInfo* FindGroup(const CStr& name) const;
    const PriceList* FindGuns(const CStr& resourceName) const;
    const WareList& GetWares() const { return m_wares; }
    const GroupMap& GetGroups() const { return m_groups; }

    // The server's instance; null outside a running server.
    static VehicleGeneratorInfoCache* GetInstance();
    static void CreateInstance();
    static void DestroyInstance();
    // The level load's step: the instance built when there is one.
    static void FillInstance();

private:
    bool m_built = false;
    GroupMap m_groups;
    WareList m_wares;
    GunMap m_guns;
};
