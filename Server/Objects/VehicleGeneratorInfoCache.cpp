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
    return float(price) < budget;
}

// The smallest i >= 1 that is the length or whose price is not below the
// budget: the cheapest entry always counts.
template <class Entry>
size_t AffordableCount(const std::vector<Entry>& entries, float budget)
{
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
}

size_t PriceList::FirstNotBelow(float budget) const
{
    const auto found = std::partition_point(m_entries.begin(), m_entries.end(),
                                            [budget](const PriceListEntry& e) { return PriceBelow(e.price, budget); });
    return size_t(found - m_entries.begin());
}

int PriceList::PickBestAffordable(float budget) const
{
    for (size_t i = FirstNotBelow(budget); i > 0; --i)
        if (m_entries[i - 1].usable)
            return m_entries[i - 1].prototypeId;
    for (const PriceListEntry& entry : m_entries)
        if (entry.usable)
            return entry.prototypeId;
    return -1;
}

int PriceList::PickRandomAffordable(float budget) const
{
    if (m_entries.empty())
        return -1;
    const size_t n = AffordableCount(m_entries, budget);
    const size_t j = size_t(EngineRand()) % n;
    for (size_t i = j + 1; i > 0; --i)
        if (m_entries[i - 1].usable)
            return m_entries[i - 1].prototypeId;
    for (size_t i = 0; i < n; ++i)
        if (m_entries[i].usable)
            return m_entries[i].prototypeId;
    return -1;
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
        m_guns[name] = list;
    }
}

const VehicleGeneratorInfo* VehicleGeneratorInfoCache::FindGroup(const CStr& name) const
{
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
    s_cacheInstance = nullptr;
}

void VehicleGeneratorInfoCache::FillInstance()
{
    if (s_cacheInstance)
        s_cacheInstance->EnsureBuilt();
}
