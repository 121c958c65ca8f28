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
    void Add(const PriceListEntry& entry) { m_entries.push_back(entry); }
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
    std::vector<PriceListEntry> m_entries;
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
