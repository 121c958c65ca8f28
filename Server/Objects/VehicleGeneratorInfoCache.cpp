/*
 * Turns the loaded prototypes into price-sorted lists and picks from them what a budget can buy.
 * EnsureBuilt runs the three build steps once: each group gets three PriceLists, each gun type
 * one, all filled by FillPriceList, and the wares share one WareList. PriceList answers from a
 * search index, which FirstNotBelow rebuilds if an Add left it stale; WareList searches its sorted
 * vector directly. Random picks take one EngineRand draw unless the list is empty, so list order
 * and the number of draws both matter to a seeded run.
 */
#include "Server/Objects/VehicleGeneratorInfoCache.h"

#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "Server/ResourceManager.h"
#include "core/Random.h"

#include <algorithm>

namespace {

VehicleGeneratorInfoCache* s_cacheInstance = nullptr;

// Prices meet the float budget as floats.
bool PriceBelow(uint32_t price, float budget)
{
    // PriceList's index stores prices as floats too, so both kinds of list round alike: 16777217
    // is compared as 16777216.
    return float(price) < budget;
}

// The smallest i >= 1 that is the length or whose price is not below the
// budget: the cheapest entry always counts.
template <class Entry>
size_t AffordableCount(const std::vector<Entry>& entries, float budget)
{
    // Needs entries sorted by price. Prices 10, 20, 30 with budget 25 give index 2, so two entries
    // count; budget 5 gives 0, which the max raises to 1. An empty vector also yields 1, so the
    // caller must test for empty first.
    const auto found = std::partition_point(entries.begin(), entries.end(),
                                            [budget](const Entry& entry) { return PriceBelow(entry.price, budget); });
    return std::max<size_t>(1, size_t(found - entries.begin()));
}

void FillPriceList(PriceList& list, int resourceType)
{
    if (!G_PROTOTYPE_MANAGER || resourceType == -1)
        return;
    PrototypeManager::IdList ids;
    G_PROTOTYPE_MANAGER->GetPrototypeIdsOfResourceType(resourceType, ids);
    for (int id : ids)
    {
        const PrototypeInfo* info = G_PROTOTYPE_MANAGER->GetPrototypeInfo(id);
        if (!info)
            continue;
        PriceListEntry entry;
        entry.price = info->GetBasePrice();
        const VehiclePartPrototypeInfo* part = dynamic_cast<const VehiclePartPrototypeInfo*>(info);
        // A prototype that is not a vehicle part has no such flag and counts as usable.
        entry.usable = part ? part->m_canBeUsedInAutogenerating : true;
        entry.prototypeId = id;
        list.Add(entry);
    }
    list.Sort();
}

}  // namespace

// ---- price lists

void PriceList::Sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const PriceListEntry& a, const PriceListEntry& b) { return a.price < b.price; });
    // Sorting moves entries, so ranks and usable positions taken before it no longer hold.
    BuildIndex();
}

void PriceList::BuildIndex() const
{
    const size_t n = m_entries.size();
    m_tree.assign(n + 1, 0.0f);
    m_treeRank.assign(n + 1, 0);
    FillTree(0, 1);
    // Element c answers for the first c entries, hence n + 1 elements and -1 at c = 0. Usable
    // flags no, yes, no give -1, -1, 1, 1 and m_firstUsable 1.
    m_lastUsable.assign(n + 1, -1);
    m_firstUsable = -1;
    for (size_t i = 0; i < n; ++i)
    {
        m_lastUsable[i + 1] = m_entries[i].usable ? int(i) : m_lastUsable[i];
        if (m_firstUsable < 0 && m_entries[i].usable)
            m_firstUsable = int(i);
    }
    m_indexed = true;
}

// An in-order walk of the tree's slots hands out the sorted entries.
size_t PriceList::FillTree(size_t listIndex, size_t slot) const
{
    if (slot >= m_tree.size())
        return listIndex;
    listIndex = FillTree(listIndex, 2 * slot);
    // The left subtree has taken its entries by now, so listIndex is this slot's place in sorted
    // order. Three entries go to slots 2, 1, 3 in turn, leaving the middle price at the root.
    m_tree[slot] = float(m_entries[listIndex].price);
    m_treeRank[slot] = uint32_t(listIndex);
    return FillTree(listIndex + 1, 2 * slot + 1);
}

size_t PriceList::FirstNotBelow(float budget) const
{
    if (!m_indexed)
        BuildIndex();
    // Down the tree, right past every price below the budget (a NaN budget
    // has none below it); the answer is the last slot left by a step to
    // the left: strip the trailing right steps and that one.
    const size_t n = m_entries.size();
    unsigned long long slot = 1;
    while (slot <= n)
        slot = 2 * slot + (m_tree[slot] < budget ? 1 : 0);
    // Prices 10, 20, 30 with budget 25: slot 1 (20) steps right to 3, slot 3 (30) steps left to 6,
    // and the shift by 1 returns to slot 3, rank 2.
    slot >>= __builtin_ctzll(~slot) + 1;
    // Slot 0 means the walk never stepped left: every price is below the budget, or the list is
    // empty.
    return slot == 0 ? n : m_treeRank[slot];
}

int PriceList::PickBestAffordable(float budget) const
{
    // FirstNotBelow has to run first, since LastUsableBefore and m_firstUsable read the index
    // without checking that it is current.
    int found = LastUsableBefore(FirstNotBelow(budget));
    if (found < 0)
        found = m_firstUsable;
    return found < 0 ? -1 : m_entries[size_t(found)].prototypeId;
}

int PriceList::PickRandomAffordable(float budget) const
{
    if (m_entries.empty())
        return -1;
    const size_t n = std::max<size_t>(1, FirstNotBelow(budget));
    const size_t j = size_t(EngineRand()) % n;
    // The + 1 lets the drawn entry itself count. An unusable draw falls to the nearest cheaper
    // usable entry, which therefore comes up more often.
    int found = LastUsableBefore(j + 1);
    if (found < 0)
    {
        // Nothing usable at or below the draw: the cheapest usable one
        // among the affordable.
        found = m_firstUsable;
        // Unlike PickBestAffordable, this never leaves the affordable part: flags no, yes with n =
        // 1 give -1, though the draw has been taken.
        if (found >= int(n))
            found = -1;
    }
    return found < 0 ? -1 : m_entries[size_t(found)].prototypeId;
}

void WareList::Sort()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const WarePriceEntry& a, const WarePriceEntry& b) { return a.price < b.price; });
}

int WareList::PickRandomAffordable(float budget) const
{
    if (m_entries.empty())
        return -1;
    // Without an index to rebuild, this relies on Sort having run after the last Add.
    const size_t n = AffordableCount(m_entries, budget);
    return m_entries[size_t(EngineRand()) % n].prototypeId;
}

// ---- the cache

void VehicleGeneratorInfoCache::EnsureBuilt()
{
    if (m_built)
        return;
    Build();
    BuildWares();
    BuildGuns();
    // Set even when a step returned early, so the first call must come once the managers and
    // prototypes are there. The flag also keeps BuildWares from appending every ware twice.
    m_built = true;
}

void VehicleGeneratorInfoCache::Build()
{
    if (!G_PROTOTYPE_MANAGER || !g_ResourceManager)
        return;
    const int vehicleType = g_ResourceManager->GetResourceId(CStr("VEHICLE"));
    const int gunType = g_ResourceManager->GetResourceId(CStr("GUN"));
    if (vehicleType == -1)
        return;
    PrototypeManager::IdList ids;
    G_PROTOTYPE_MANAGER->GetPrototypeIdsOfResourceType(vehicleType, ids);
    for (int id : ids)
    {
        const ComplexPhysicObjPrototypeInfo* group =
            dynamic_cast<const ComplexPhysicObjPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(id));
        // Among abstract prototypes sharing a name, the first one listed makes the group.
        if (!group || !group->m_abstract || m_groups.count(group->m_name))
            continue;
        VehicleGeneratorInfo info;
        info.groupName = group->m_name;
        PriceList* lists[] = {&info.baskets, &info.chassis, &info.cabins};
        const char* kinds[] = {"BASKET", "CHASSIS", "CABIN"};
        for (int k = 0; k < 3; ++k)
            if (const ComplexPhysicObjPartDescription* description = group->FindDescription(CStr(kinds[k])))
                FillPriceList(*lists[k], description->GetResourceType());
        for (const CStr& part : group->m_allPartNames)
        {
            const ComplexPhysicObjPartDescription* description = group->FindDescription(part);
            if (description && description->GetResourceType() != -1 && gunType != -1 &&
                g_ResourceManager->IsKindOf(description->GetResourceType(), gunType))
                info.gunSlots.push_back(part);
        }
        m_groups[group->m_name] = info;
    }
}

void VehicleGeneratorInfoCache::BuildWares()
{
    if (!G_PROTOTYPE_MANAGER || !g_ResourceManager)
        return;
    const int goods = g_ResourceManager->GetResourceId(CStr("GOODS"));
    if (goods == -1)
        return;
    ResourceManager::IdList types;
    g_ResourceManager->GetResourcesOfKind(goods, types);
    for (int type : types)
    {
        if (g_ResourceManager->HasSubtypes(type))
            continue;
        PrototypeManager::IdList ids;
        G_PROTOTYPE_MANAGER->GetPrototypeIdsOfResourceType(type, ids);
        // A type with no prototype or with several is left out, so each ware stands for one goods
        // type.
        if (ids.size() != 1)
            continue;
        const PrototypeInfo* info = G_PROTOTYPE_MANAGER->GetPrototypeInfo(ids[0]);
        WarePriceEntry entry;
        entry.price = info ? info->GetBasePrice() : 0u;
        entry.prototypeId = ids[0];
        m_wares.Add(entry);
    }
    m_wares.Sort();
}

void VehicleGeneratorInfoCache::BuildGuns()
{
    if (!G_PROTOTYPE_MANAGER || !g_ResourceManager)
        return;
    const int gun = g_ResourceManager->GetResourceId(CStr("GUN"));
    if (gun == -1)
        return;
    ResourceManager::IdList types;
    g_ResourceManager->GetResourcesOfKind(gun, types);
    for (int type : types)
    {
        const CStr name = g_ResourceManager->GetResourceName(type);
        if (m_guns.count(name))
            continue;
        PriceList list;
        FillPriceList(list, type);
        // A gun type without prototypes still gets an empty list, so FindGuns returns null only
        // for a name that was not entered here.
        m_guns[name] = list;
    }
}

const VehicleGeneratorInfo* VehicleGeneratorInfoCache::FindGroup(const CStr& name) const
{
    // The result points into the map, whose nodes stay put on insertion; it is good until the
    // cache is destroyed.
    const auto found = m_groups.find(name);
    return found == m_groups.end() ? nullptr : &found->second;
}

const PriceList* VehicleGeneratorInfoCache::FindGuns(const CStr& resourceName) const
{
    const auto found = m_guns.find(resourceName);
    return found == m_guns.end() ? nullptr : &found->second;
}

VehicleGeneratorInfoCache* VehicleGeneratorInfoCache::GetInstance()
{
    return s_cacheInstance;
}

void VehicleGeneratorInfoCache::CreateInstance()
{
    if (!s_cacheInstance)
        s_cacheInstance = new VehicleGeneratorInfoCache;
}

void VehicleGeneratorInfoCache::DestroyInstance()
{
    delete s_cacheInstance;
    // Clearing the pointer lets CreateInstance make a new cache and turns FillInstance into a
    // no-op until then.
    s_cacheInstance = nullptr;
}

void VehicleGeneratorInfoCache::FillInstance()
{
    if (s_cacheInstance)
        s_cacheInstance->EnsureBuilt();
}
