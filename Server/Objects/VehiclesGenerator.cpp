/*
 * Turns a budget into a group of vehicles. Loading reads the count range, the candidate names and
 * the shares of the budget, and PostLoad must then turn the names into prototype ids, because
 * generation refuses to run while a description has no vehicle ids. GenerateVehicles builds one
 * whole group per description, equips its vehicles where the description has a share, keeps the
 * group whose summed worth is nearest the budget and removes the others. GenerateVehiclesAt does
 * the same and then puts the kept vehicles on the ground near the given points.
 */
#include "Server/Objects/VehiclesGenerator.h"

#include "Server/DataFile.h"
#include "Server/GeomRepository.h"
#include "Server/Objects/AffixGenerator.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjSlotTable.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/VehicleGeneratorInfoCache.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "Server/Objects/Ware.h"
#include "Server/ResourceManager.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/GeomSphere.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// The class tests as the assertions name them (undefined at the end: the
// build joins sources).
#define RT_CLASS_LOCAL(name) name::GetStaticClass()
#define IS_KIND_OF(object, name) (object)->IsKindOf(name::GetStaticClass())

namespace {

const char kGeneratorListDelimiters[] = "(), ;\t";

// Without the attribute the output list is left untouched.
void ReadNameList(XmlNode* element, const char* name, std::vector<CStr>& out)
{
    CStr list;
    if (XmlGetAttributeString(list, element, name))
        CStr::SplitByDelimiters(&list, out, kGeneratorListDelimiters);
}

Obj* ObjectById(int id)
{
    return theObjects && id != -1 ? theObjects->GetEntityByObjId(id) : nullptr;
}

// The vehicle of the id, or the assertion and null.
Vehicle* GeneratedVehicle(int id)
{
    // The assertion does not replace the null result, so callers still have to test it.
    Vehicle* vehicle = dynamic_cast<Vehicle*>(ObjectById(id));
    QEL_ASSERT(vehicle && IS_KIND_OF( vehicle, Vehicle ));
    return vehicle;
}

}  // namespace

bool VehiclesGeneratorPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    CStr desired;
    if (XmlGetAttributeString(desired, element, "DesiredCount"))
    {
        std::vector<CStr> parts;
        CStr::SplitByDelimiters(&desired, parts, "-");
        // The first number sets both bounds, so "4" means exactly 4 and "3-5" means 3 to 5. A
        // reversed "5-3" is warned about below and becomes 5 to 5.
        if (parts.size() > 0 && !parts[0].empty())
            m_desiredCountLow = m_desiredCountHigh = std::atoi(parts[0].c_str());
        if (parts.size() > 1 && !parts[1].empty())
            m_desiredCountHigh = std::atoi(parts[1].c_str());
        if (m_desiredCountHigh < m_desiredCountLow)
        {
            KLOG(LOG_LEVEL_WARNING,
                 "Warning: high desired count is less than low desired count in VehiclesGenerator '" + m_name + "'");
            m_desiredCountHigh = m_desiredCountLow;
        }
        QEL_ASSERT(m_desiredCountHigh <= MAX_VEHICLES_IN_TEAM);
    }
    ForEachChildElement(doc, element, "Description", [this](XmlNode* node) {
        VehiclesGeneratorDescription description;
        ReadFloatAttribute(description.partOfSchwartz, node, "PartOfSchwartz");
        // With a share of zero or less the group's vehicles stay as their prototypes made them and
        // EquipVehicle is not called for them.
        description.usePartOfSchwartz = description.partOfSchwartz > 0.0f;
        ReadNameList(node, "VehiclesPrototypes", description.vehiclePrototypeNames);
        ReadNameList(node, "WaresPrototypes", description.warePrototypeNames);
        XmlGetAttributeString(description.gunAffixGeneratorPrototypeName, node, "GunAffixGeneratorPrototype");
        m_descriptions.push_back(description);
    });
    // These four are fractions of one vehicle's budget. Each is applied on its own and nothing
    // scales them to a sum of 1.
    ReadFloatAttribute(m_partOfSchwartzForCabin, element, "partOfSchwartzForCabin");
    ReadFloatAttribute(m_partOfSchwartzForBasket, element, "partOfSchwartzForBasket");
    ReadFloatAttribute(m_partOfSchwartzForGuns, element, "partOfSchwartzForGuns");
    ReadFloatAttribute(m_partOfSchwartzForWares, element, "partOfSchwartzForWares");
    return true;
}

// Names are resolved apart from loading because a named prototype can be looked up only once the
// manager knows it. The id lists are cleared first, so a repeated call rebuilds them instead of
// doubling them.
void VehiclesGeneratorPrototypeInfo::PostLoad()
{
    PrototypeManager* prototypes = G_PROTOTYPE_MANAGER;
    for (VehiclesGeneratorDescription& description : m_descriptions)
    {
        description.vehiclePrototypeIds.clear();
        for (const CStr& name : description.vehiclePrototypeNames)
        {
            const int prId = prototypes ? prototypes->GetPrototypeId(name) : -1;
            // The id goes in before it is checked, so an unknown name leaves -1 and the list stays
            // as long as the name list. That length is also the default group size.
            description.vehiclePrototypeIds.push_back(prId);
            const PrototypeInfo* prototypeInfo = prId == -1 ? nullptr : prototypes->GetPrototypeInfo(prId);
            if (!prototypeInfo)
            {
                KLOG(LOG_LEVEL_ERROR, "Error: Unknown vehicle prototype name '" + name + "' for vehicle generator");
                QEL_ASSERT(!"Critical error, see log");
                continue;
            }
            QEL_ASSERT(prototypeInfo->IsPrototypeOf( RT_CLASS_LOCAL( Vehicle ) ));
        }
        description.warePrototypeIds.clear();
        for (const CStr& name : description.warePrototypeNames)
        {
            const int prId = prototypes ? prototypes->GetPrototypeId(name) : -1;
            description.warePrototypeIds.push_back(prId);
            QEL_ASSERT(INVALID_ID != prId);
            if (const PrototypeInfo* prototypeInfo = prId == -1 ? nullptr : prototypes->GetPrototypeInfo(prId))
                QEL_ASSERT(prototypeInfo->IsPrototypeOf( RT_CLASS_LOCAL( Ware ) ));
        }
        // -1 stands for no affix generator, and AttachGeneratedPart then leaves the gun plain.
        description.gunAffixGeneratorPrototypeId = -1;
        if (!description.gunAffixGeneratorPrototypeName.empty())
        {
            const int prId = prototypes ? prototypes->GetPrototypeId(description.gunAffixGeneratorPrototypeName) : -1;
            QEL_ASSERT(INVALID_ID != prId);
            description.gunAffixGeneratorPrototypeId = prId;
        }
    }
}

// No object is made from this prototype; its generating methods are called on the prototype
// itself.
Obj* VehiclesGeneratorPrototypeInfo::CreateObject()
{
    QEL_ASSERT(0);
    return nullptr;
}

// Returns the worth of the part that went on, or 0 when the slot was not changed, so the gun loop
// can subtract the result directly. A prototype id of -1 means nothing was picked and keeps the
// present part.
unsigned AttachGeneratedPart(Vehicle* vehicle, const CStr& slot, int partPrototypeId, int affixGeneratorId)
{
    if (partPrototypeId == -1 || !vehicle)
        return 0;
    // The old part has to be looked up before SetPart, since afterwards the slot name leads to the
    // new one.
    VehiclePart* old = vehicle->GetPartByName(slot);
    const int id = theObjects ? theObjects->CreateNewObject(partPrototypeId, CStr(), -1, -1) : -1;
    VehiclePart* part = dynamic_cast<VehiclePart*>(ObjectById(id));
    if (!part)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: created a NULL part by prototype id " + CStr(partPrototypeId));
        const PrototypeInfo* info = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(partPrototypeId) : nullptr;
        if (info)
            KLOG(LOG_LEVEL_INFO, "Prototype name = '" + info->m_name + "'");
        else
            KLOG(LOG_LEVEL_INFO, "Prototype is NULL");
        QEL_ASSERT(!"Critical error, see log");
        // A made object that is no part would live on nowhere.
        if (Obj* made = ObjectById(id))
            made->Remove();
        return 0;
    }
    // Affixes go on before the worth is read at the end, so the returned sum is that of the
    // finished part.
    if (affixGeneratorId != -1 && G_PROTOTYPE_MANAGER)
        if (const AffixGeneratorPrototypeInfo* affixes =
                dynamic_cast<const AffixGeneratorPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(affixGeneratorId)))
            affixes->ApplyRandomAffixes(part, 2);
    vehicle->SetPart(slot, part, false);
    // A vehicle that refused the part still holds the old one.
    if (vehicle->GetPartByName(slot) != part)
    {
        part->Remove();
        return 0;
    }
    // Only now is it certain that the slot holds the new part, so a refusal above never costs the
    // vehicle its old one.
    if (old)
        old->Remove();
    return unsigned(part->GetSchwarzFor(nullptr));
}

// Cabin, basket, guns and wares each have their own part of the budget, and what one leaves over
// does not pass to the next. The basket goes on before the repository is fetched for the wares. An
// unknown group or gun resource ends the equipping there, and what was already attached stays.
void VehiclesGeneratorPrototypeInfo::EquipVehicle(Vehicle* vehicle, float budget,
                                                  const VehiclesGeneratorDescription* description) const
{
    VehicleGeneratorInfoCache* cache = VehicleGeneratorInfoCache::GetInstance();
    if (!vehicle || !cache)
        return;
    cache->EnsureBuilt();

    // The group: the last prototype up the ParentPrototype chain.
    const PrototypeInfo* top = vehicle->GetPrototypeInfo();
    CStr group = top ? top->m_name : CStr();
    // A chain without repeats cannot have more links than there are prototypes, so this bound ends
    // a chain that loops back on itself.
    const int steps = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeCount() : 0;
    for (int i = 0; top && !top->m_parentPrototype.empty() && i < steps; ++i)
    {
        const PrototypeInfo* parent = G_PROTOTYPE_MANAGER->FindPrototypeInfo(top->m_parentPrototype);
        // The name is taken before the parent is known to exist: a parent that is not found still
        // names the group, and the null then ends the loop.
        group = top->m_parentPrototype;
        top = parent;
    }

    float shares[4] = {m_partOfSchwartzForCabin, m_partOfSchwartzForBasket, m_partOfSchwartzForGuns,
                       m_partOfSchwartzForWares};
    // The constant is 1/32767, so a draw of 0 gives a factor of 0.8 and one of 32767 gives 1.2. A
    // share of 0.5 of a budget of 1000 thus comes to between 400 and 600. Each share has its own
    // draw.
    for (float& share : shares)
        share *= float(EngineRand()) * 3.0518509e-05f * 0.4f + 0.8f;

    WareList wares;
    // Keeps the priced wares that the description names. The break stops a ware named twice from
    // being added twice, and without a description the list stays empty.
    if (description)
        for (const WarePriceEntry& entry : cache->GetWares().entries())
            for (int id : description->warePrototypeIds)
                if (id == entry.prototypeId)
                {
                    wares.Add(entry);
                    break;
                }

    const VehicleGeneratorInfo* info = cache->FindGroup(group);
    if (!info)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: invalid group name: '" + group + "' for " + vehicle->Describe());
        return;
    }
    const int basket = info->baskets.PickBestAffordable(shares[1] * budget);
    const int cabin = info->cabins.PickBestAffordable(shares[0] * budget);
    AttachGeneratedPart(vehicle, CStr("CABIN"), cabin, -1);
    AttachGeneratedPart(vehicle, CStr("BASKET"), basket, -1);

    float guns = shares[2] * budget;
    if (guns > 0)
    {
        // A copy, because each slot drawn is erased from it. No slot is tried twice, and the loop
        // ends even when nothing is bought.
        std::vector<CStr> slots = info->gunSlots;
        const ComplexPhysicObjPrototypeInfo* shape = vehicle->GetPrototypeInfo();
        const int affixes = description ? description->gunAffixGeneratorPrototypeId : -1;
        while (guns > 0 && !slots.empty())
        {
            // Slots are visited in random order, so a small budget does not always arm the same
            // ones.
            const size_t k = size_t(EngineRand()) % slots.size();
            const CStr slot = slots[k];
            slots.erase(slots.begin() + std::ptrdiff_t(k));
            if (!vehicle->CanPartBeAttached(slot))
                continue;
            const ComplexPhysicObjPartDescription* part = shape ? shape->FindDescription(slot) : nullptr;
            const CStr resource =
                g_ResourceManager && part ? g_ResourceManager->GetResourceName(part->GetResourceType()) : CStr();
            const PriceList* list = cache->FindGuns(resource);
            // A missing list ends the whole equipping, wares included, while an empty one below
            // only skips this slot.
            if (!list)
            {
                KLOG(LOG_LEVEL_ERROR, "Error: invalid resource name for gun: '" + slot + "' for " +
                                          vehicle->Describe() + ": '" + resource + "'");
                return;
            }
            if (list->empty())
                continue;
            const int gun = list->PickRandomAffordable(guns);
            // Affixes can lift the worth above what the pick was allowed: with 300 left, a gun
            // that ends up worth 350 leaves -50 and ends the loop. A gun that was not attached
            // costs 0.
            guns -= float(AttachGeneratedPart(vehicle, slot, gun, affixes));
        }
    }

    GeomRepository* repository = vehicle->GetRepository();
    float worth = shares[3] * budget;
    // Written as a negation so that a worth that is not a number also returns here.
    if (!repository || !(worth > 0.1f))
        return;
    // Buys one item per round, drawing the ware anew each time. It ends when no ware is found, the
    // repository has no room for the drawn one, or the price is not below what is left; a price
    // equal to the rest is not paid.
    do
    {
        const int id = wares.PickRandomAffordable(worth);
        const PrototypeInfo* ware = G_PROTOTYPE_MANAGER && id != -1 ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(id) : nullptr;
        if (!ware || !repository->CanPlaceItemsOfPrototype(id, 1))
            return;
        const float price = float(ware->GetBasePrice());
        if (!(worth > price))
            return;
        repository->AddItemsOfPrototype(id, 1);
        worth -= price;
    } while (worth > 0.1f);
}

void VehiclesGeneratorPrototypeInfo::GenerateVehicles(unsigned budget, IdList& ids) const
{
    ids.clear();
    // Every draw below divides by a number of vehicle prototypes.
    bool chooseable = !m_descriptions.empty();
    // One description without ids is enough to refuse the whole run, since every description gets
    // its own draws.
    for (const VehiclesGeneratorDescription& description : m_descriptions)
        chooseable = chooseable && !description.vehiclePrototypeIds.empty();
    if (!chooseable)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no vehicle prototypes to generate from in VehiclesGenerator '" + m_name + "'");
        return;
    }
    int count = int(m_descriptions.front().vehiclePrototypeIds.size());
    // A low bound of -1 means no count was set, and the size of the first description's list
    // stands. For 2 to 5 the draw modulo 4 gives 0 to 3, so 2 to 5 vehicles.
    if (m_desiredCountLow != -1)
        // In 64 bits: the widest range of two ints does not fit one.
        count = int(m_desiredCountLow + EngineRand() % (int64_t(m_desiredCountHigh) - m_desiredCountLow + 1));
    if (count < 0)
        count = 0;

    // All prototypes are drawn before the first vehicle is made, so the draws spent on equipping
    // do not come between them.
    std::vector<std::vector<int>> choices(m_descriptions.size());
    for (size_t d = 0; d < m_descriptions.size(); ++d)
        for (int place = 0; place < count; ++place)
            choices[d].push_back(EngineRand() % int(m_descriptions[d].vehiclePrototypeIds.size()));

    std::vector<IdList> made(m_descriptions.size());
    // Starts at the largest 32-bit unsigned value, as a sum far from usual budgets. The kept index
    // starts past the end, meaning no group yet. Doubles hold these sums exactly, and their
    // differences cannot wrap below zero.
    double best = 4294967295.0;
    size_t kept = m_descriptions.size();
    for (size_t d = 0; d < m_descriptions.size(); ++d)
    {
        const VehiclesGeneratorDescription& description = m_descriptions[d];
        unsigned sum = 0;
        for (int choice : choices[d])
        {
            const int prototype = description.vehiclePrototypeIds[size_t(choice)];
            const int id = theObjects ? theObjects->CreateNewObject(prototype, CStr(), -1, -1) : -1;
            Vehicle* vehicle = GeneratedVehicle(id);
            if (!vehicle)
            {
                // Something made that is no vehicle would live on nowhere.
                if (Obj* other = ObjectById(id))
                    other->Remove();
                continue;
            }
            // Every vehicle gets the description's full share; it is not divided by the number of
            // vehicles. With a budget of 0 none is equipped.
            if (description.usePartOfSchwartz && budget != 0)
                EquipVehicle(vehicle, float(budget) * description.partOfSchwartz, &description);
            sum += unsigned(vehicle->GetSchwarz());
            made[d].push_back(id);
        }
        // With a budget of 1000, sums of 700 and 1200 miss by 300 and 200, so the second group is
        // kept. On a tie the earlier one stays.
        if (std::fabs(best - double(budget)) > std::fabs(double(sum) - double(budget)))
        {
            best = double(sum);
            kept = d;
        }
    }
    // Every group consists of real objects by now, so those not kept must be removed or they would
    // stay in the world.
    for (size_t d = 0; d < made.size(); ++d)
    {
        if (d == kept)
        {
            ids = made[d];
            continue;
        }
        for (int id : made[d])
            if (Vehicle* vehicle = GeneratedVehicle(id))
                vehicle->Remove();
    }
}

void VehiclesGeneratorPrototypeInfo::GenerateVehiclesAt(const std::vector<CVector>& points, unsigned budget,
                                                        IdList& ids) const
{
    GenerateVehicles(budget, ids);
    const size_t n = ids.size();
    bool split = false;
    // The chance to split is a quarter per vehicle: 0.75 for three, and practically certain from
    // four on. Groups of one or two stay together and spend no draw.
    if (n > 2)
        split = float(n) * 0.25f > float(EngineRand()) * (1.0f / 32767.0f);
    const size_t half = n / 2;
    // Without points the vehicles still exist and their ids are returned; they are just not moved.
    if (points.empty())
        return;
    for (size_t k = 0; k < n; ++k)
    {
        Vehicle* vehicle = dynamic_cast<Vehicle*>(ObjectById(ids[k]));
        if (!vehicle)
            continue;
        // In a split group the vehicles past the half index go to the last point: of five, indices
        // 0 to 2 take the first point and 3 and 4 the last. Points in between are not used.
        const CVector& point = split && k > half ? points.back() : points.front();
        const float radius = vehicle->GetCellGeom() ? vehicle->GetCellGeom()->GetRadius() : 0.0f;
        CVector place;
        // When no free place is found the vehicle is put on the point itself, even if something
        // stands there.
        if (!FindFreePlace(point, 0, radius, place, false, nullptr))
            place = point;
        vehicle->SetGamePositionOnGround(place, true);
    }
}

#undef IS_KIND_OF
#undef RT_CLASS_LOCAL
