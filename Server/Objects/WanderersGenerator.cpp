/*
 * Reads the vehicle records of wandering teams from a prototype's XML, turns their names into
 * prototype ids in a second pass, and builds vehicles from them on request. A request first picks
 * record indices, then creates one vehicle per index and refits it slot by slot with parts drawn
 * from the record's lists. PostLoad has to run before the first request, because building uses the
 * ids and not the names. Building leaves the records and the count range unchanged, so one
 * prototype can serve many requests.
 */
#include "Server/Objects/WanderersGenerator.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjSlotTable.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/GeomSphere.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// A row's position is also the index into a record's slots, for reading as well as for filling. It
// fixes the order of the part draws too, so moving a row changes what a seeded run produces.
const WandererSlotName kWandererSlots[kWandererSlotCount] = {
    {"Cabin", "CABIN"},
    {"Basket", "BASKET"},
    {"CabinSmallGun", "CABIN_SMALL_GUN"},
    {"CabinBigGun", "CABIN_BIG_GUN"},
    {"CabinSpecialWeapon", "CABIN_SPECIAL_WEAPON"},
    {"BasketSmallGun0", "BASKET_SMALL_GUN_0"},
    {"BasketSmallGun1", "BASKET_SMALL_GUN_1"},
    {"BasketBigGun0", "BASKET_BIG_GUN_0"},
    {"BasketBigGun1", "BASKET_BIG_GUN_1"},
    {"BasketSideGun", "BASKET_SIDE_GUN"},
};

namespace {

const char kWandererListDelimiters[] = "(), ;\t";

}  // namespace

bool WanderersGeneratorPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    CStr desired;
    if (XmlGetAttributeString(desired, element, "DesiredCount"))
    {
        std::vector<CStr> parts;
        CStr::SplitByDelimiters(&desired, parts, "-");
        if (parts.size() > 0 && !parts[0].empty())
            m_desiredCountLow = std::atoi(parts[0].c_str());
        if (parts.size() > 1 && !parts[1].empty())
            m_desiredCountHigh = std::atoi(parts[1].c_str());
        // "4-7" gives 4 to 7. "5" leaves the high end at -1, which is raised here to 5, and "7-4"
        // becomes 7 to 7. The draw in ChooseRecords relies on high never being below low.
        if (m_desiredCountHigh < m_desiredCountLow)
            m_desiredCountHigh = m_desiredCountLow;
    }
    ref_ptr<XmlNode> vehicles = FirstChildElement(doc, element, "Vehicles");
    // No "Vehicles" element is a valid load that leaves the record list empty.
    if (!vehicles)
        return true;
    ForEachChildElement(doc, vehicles.get(), "Vehicle", [this, doc](XmlNode* vehicle) {
        WandererVehicleRecord record;
        XmlGetAttributeString(record.prototypeName, vehicle, "Prototype");
        for (int i = 0; i < kWandererSlotCount; ++i)
        {
            ref_ptr<XmlNode> slot = FirstChildElement(doc, vehicle, kWandererSlots[i].element);
            // A slot without an element keeps its defaults, present with no names, which
            // ApplySlots takes as leaving the vehicle's own part in place.
            if (!slot)
                continue;
            XmlGetAttributeBool(record.slots[i].present, slot.get(), "Present");
            CStr list;
            if (XmlGetAttributeString(list, slot.get(), "Prototypes"))
                CStr::SplitByDelimiters(&list, record.slots[i].prototypeNames, kWandererListDelimiters);
        }
        m_records.push_back(record);
    });
    return true;
}

void WanderersGeneratorPrototypeInfo::PostLoad()
{
    for (WandererVehicleRecord& record : m_records)
    {
        record.prototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(record.prototypeName) : -1;
        if (record.prototypeId == -1)
        {
            KLOG(LOG_LEVEL_ERROR,
                 "Error: Unknown vehicle prototype '" + record.prototypeName + "' in wanderers generator");
            // The negated literal is false whenever this is reached, so the assertion fires each
            // time. If the hook returns, the loop goes on and reports the remaining names as well.
            QEL_ASSERT(!"Critical error, see log");
        }
        for (WandererPartSlot& slot : record.slots)
        {
            // Cleared first so that a repeated PostLoad does not append the ids a second time.
            slot.prototypeIds.clear();
            for (const CStr& name : slot.prototypeNames)
            {
                const int id = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
                if (id == -1)
                {
                    KLOG(LOG_LEVEL_ERROR, "Error: Unknown vehicle part prototype '" + name + "' in wanderers generator");
                    QEL_ASSERT(!"Critical error, see log");
                }
                // An unknown name is stored as -1, not skipped, to keep both lists parallel. If
                // that entry is drawn later, SetSlotPart reports it and the vehicle keeps its old
                // part.
                slot.prototypeIds.push_back(id);
            }
        }
    }
}

Obj* WanderersGeneratorPrototypeInfo::CreateObject()
{
    QEL_ASSERT(0);
    return nullptr;
}

void WanderersGeneratorPrototypeInfo::ChooseRecords(int count, IdList& records) const
{
    records.clear();
    // Without a configured range the caller's count is ignored as well, and no random number is
    // drawn.
    if (m_desiredCountLow == -1)
    {
        for (size_t i = 0; i < m_records.size(); ++i)
            records.push_back(int(i));
        return;
    }
    if (m_records.empty())
    {
        // The draw below would divide by the number of records.
        KLOG(LOG_LEVEL_ERROR, "Error: no vehicle records to choose from in wanderers generator '" + m_name + "'");
        return;
    }
    // For a range of 4 to 7 the modulo is by 4, which gives 0 to 3 on top of the low end.
    if (count == -1)
        // In 64 bits: the widest range of two ints does not fit one.
        count = int(m_desiredCountLow + EngineRand() % (int64_t(m_desiredCountHigh) - m_desiredCountLow + 1));
    // Records are drawn with replacement, so one record can come up several times and another not
    // at all. A count of zero or less chooses none.
    for (int i = 0; i < count; ++i)
        records.push_back(EngineRand() % int(m_records.size()));
}

void WanderersGeneratorPrototypeInfo::CreateWanderers(IdList& ids, int count) const
{
    ids.clear();
    IdList chosen;
    ChooseRecords(count, chosen);
    for (int index : chosen)
    {
        const WandererVehicleRecord& record = m_records[size_t(index)];
        const int id = theObjects ? theObjects->CreateNewObject(record.prototypeId, CStr("Wanderer"), -1, -1) : -1;
        // Stored before the object is looked at, so the list has one entry per chosen record even
        // when a creation failed. Callers must look up each id before using it, as
        // CreateWanderersAt does.
        ids.push_back(id);
        if (Vehicle* vehicle = dynamic_cast<Vehicle*>(theObjects ? theObjects->GetEntityByObjId(id) : nullptr))
            ApplySlots(vehicle, record);
    }
}

void WanderersGeneratorPrototypeInfo::CreateWanderersAt(IdList& ids, const CVector& position, int count) const
{
    CreateWanderers(ids, count);
    for (int id : ids)
    {
        PhysicObj* vehicle = dynamic_cast<PhysicObj*>(theObjects ? theObjects->GetEntityByObjId(id) : nullptr);
        if (!vehicle)
            continue;
        // The requested point is the fallback: the vehicle stays there when no free place is
        // found.
        vehicle->SetPosition(position);
        const float radius = vehicle->GetCellGeom() ? vehicle->GetCellGeom()->GetRadius() : 0.0f;
        CVector place;
        if (FindFreePlace(position, 0, radius, place, false, nullptr))
            vehicle->SetPosition(place);
    }
}

void WanderersGeneratorPrototypeInfo::ApplySlots(Vehicle* vehicle, const WandererVehicleRecord& record) const
{
    for (int i = 0; i < kWandererSlotCount; ++i)
    {
        const WandererPartSlot& slot = record.slots[i];
        const CStr partSlot(kWandererSlots[i].partSlot);
        if (!slot.present)
        {
            if (VehiclePart* part = vehicle->GetPartByName(partSlot))
            {
                vehicle->SetPart(partSlot, nullptr, false);
                part->Remove();
            }
            continue;
        }
        // An empty list keeps the part the vehicle came with and uses up no random number.
        if (slot.prototypeIds.empty())
            continue;
        // One draw per filled slot; a prototype listed twice is twice as likely to be chosen.
        const int k = RandomIntDiv(int(slot.prototypeIds.size()));
        SetSlotPart(vehicle, partSlot, slot.prototypeIds[size_t(k)]);
    }
}

void WanderersGeneratorPrototypeInfo::SetSlotPart(Vehicle* vehicle, const CStr& slot, int partPrototypeId) const
{
    QEL_ASSERT(partPrototypeId != INVALID_ID);
    // Fetched before the new part goes in, since afterwards the slot name leads to the new part.
    VehiclePart* old = vehicle->GetPartByName(slot);
    const int id = partPrototypeId == -1 || !theObjects ? -1 : theObjects->CreateNewObject(partPrototypeId, CStr(), -1, -1);
    // Null when the id is -1, when nothing was created, or when the created object is not a
    // vehicle part; all three end in the report below.
    VehiclePart* part = dynamic_cast<VehiclePart*>(theObjects && id != -1 ? theObjects->GetEntityByObjId(id) : nullptr);
    if (!part)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: created a NULL part by prototype id " + CStr(partPrototypeId));
        const PrototypeInfo* info =
            G_PROTOTYPE_MANAGER && partPrototypeId != -1 ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(partPrototypeId) : nullptr;
        if (info)
            KLOG(LOG_LEVEL_INFO, "Prototype name = '" + info->m_name + "'");
        else
            KLOG(LOG_LEVEL_INFO, "Prototype is NULL");
        QEL_ASSERT(0);
        // A made object that is no part would live on nowhere.
        if (Obj* made = theObjects && id != -1 ? theObjects->GetEntityByObjId(id) : nullptr)
            made->Remove();
        return;
    }
    vehicle->SetPart(slot, part, false);
    // A vehicle that refused the part (a slot of another kind) still holds
    // the old one, which must not be removed from under it.
    if (vehicle->GetPartByName(slot) != part)
    {
        part->Remove();
        return;
    }
    if (old)
        old->Remove();
}
