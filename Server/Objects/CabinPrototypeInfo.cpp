/*
 * Reads a cabin's prototype from XML, creates cabins from it and answers how many gadget cells a
 * resource may use. The slot runs are laid out once while loading, one after another from 0, and
 * GetSlotCount() later matches resources against them through the resource manager.
 */
#include "Server/Objects/CabinPrototypeInfo.h"

#include "Server/DataFile.h"
#include "Server/Objects/Cabin.h"
#include "Server/ResourceManager.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>

bool CabinPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePartPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_maxPower, element, "MaxPower");
    ReadFloatAttribute(m_maxTorque, element, "MaxTorque");
    // In km/h, like the attribute: 90 becomes 25 m/s, and 1 matches the member's own default.
    float speedKmh = 1.0f;
    ReadFloatAttribute(speedKmh, element, "MaxSpeed");
    m_maxSpeed = speedKmh * kKmhToMs;
    ReadFloatAttribute(m_fuelConsumption, element, "FuelConsumption");
    ReadGadgetSlots(doc, element);
    ReadFloatAttribute(m_control, element, "Control");
    m_control = std::min(100.0f, std::max(0.0f, m_control));
    XmlGetAttributeString(m_engineHighSound, element, "EngineHighSound");
    XmlGetAttributeString(m_engineLowSound, element, "EngineLowSound");
    return true;
}

// Amounts of 3, none and 0 give the runs 0..2, 3..5 and the empty 6..5, and the next run starts at
// 6 again.
void CabinPrototypeInfo::ReadGadgetSlots(XmlDocument* doc, XmlNode* element)
{
    ref_ptr<XmlNode> description = FirstChildElement(doc, element, "GadgetDescription");
    if (!description)
        return;
    // A slot without "MaxAmount" takes the count of the slot before it; the
    // first one has nothing before it and counts 0.
    int amount = 0;
    int lastIndex = -1;
    ForEachChildElement(doc, description.get(), "Slot", [&](XmlNode* slot) {
        CStr type;
        XmlGetAttributeString(type, slot, "ResourceType");
        ReadIntAttribute(amount, slot, "MaxAmount");
        // The first entry for a type wins. A repeated one takes no cells, but its amount has
        // already been read and carries over to a following slot without one.
        if (m_gadgetSlots.count(type))
            return;
        GadgetSlotRange range;
        range.first = lastIndex + 1;
        range.last = range.first + amount - 1;
        // The maximum keeps a negative amount from moving the next run back over cells already
        // given out.
        lastIndex = std::max(lastIndex, range.last);
        m_gadgetSlots[type] = range;
    });
}

Obj* CabinPrototypeInfo::CreateObject()
{
    return new Cabin(this);
}

int CabinPrototypeInfo::GetSlotCount(const CStr& resourceName) const
{
    if (!g_ResourceManager)
        return 0;
    const int id = g_ResourceManager->GetResourceId(resourceName);
    for (const auto& slot : m_gadgetSlots)
    {
        const int typeId = g_ResourceManager->GetResourceId(slot.first);
        // Kinds count, not just equal names, and unknown resources match nothing. A run of 3..5
        // gives 3.
        if (id >= 0 && typeId >= 0 && g_ResourceManager->IsKindOf(id, typeId))
            return slot.second.last - slot.second.first + 1;
    }
    return 0;
}
