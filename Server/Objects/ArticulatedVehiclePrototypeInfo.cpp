/*
 * Carries the trailer's prototype from XML to the vehicles made here. The name is read first and
 * becomes an id only in PostLoad; TrailerChainEnds follows these ids, so it tells something only
 * after PostLoad has run for the prototypes on the chain.
 */
#include "Server/Objects/ArticulatedVehiclePrototypeInfo.h"

#include "Server/Objects/ArticulatedVehicle.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <vector>

bool ArticulatedVehiclePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_trailerPrototypeName, element, "TrailerPrototype");
    return true;
}

void ArticulatedVehiclePrototypeInfo::PostLoad()
{
    VehiclePrototypeInfo::PostLoad();
    m_trailerPrototypeId = G_PROTOTYPE_MANAGER && !m_trailerPrototypeName.empty()
                               ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_trailerPrototypeName)
                               : -1;
}

Obj* ArticulatedVehiclePrototypeInfo::CreateObject()
{
    return new ArticulatedVehicle(this);
}

// A prototype that inherits from an articulated one tows the same trailer
// unless it names its own.
bool ArticulatedVehiclePrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    // When the source passes the vehicle's copy but is not articulated, the trailer fields stay as
    // they were and the result is still true.
    if (!VehiclePrototypeInfo::CopyFrom(other))
        return false;
    if (const ArticulatedVehiclePrototypeInfo* source = dynamic_cast<const ArticulatedVehiclePrototypeInfo*>(&other))
        if (source != this)
        {
            m_trailerPrototypeName = source->m_trailerPrototypeName;
            m_trailerPrototypeId = source->m_trailerPrototypeId;
        }
    return true;
}

// If A tows B and B tows A, the chain grows from A to A, B, then meets A again and the answer is
// false. An unknown id or a trailer that tows nothing itself ends the walk with true.
bool ArticulatedVehiclePrototypeInfo::TrailerChainEnds() const
{
    std::vector<const ArticulatedVehiclePrototypeInfo*> chain(1, this);
    for (int next = m_trailerPrototypeId; next != -1 && G_PROTOTYPE_MANAGER;)
    {
        const auto* towing =
            dynamic_cast<const ArticulatedVehiclePrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(next));
        if (!towing)
            return true;
        if (std::find(chain.begin(), chain.end(), towing) != chain.end())
            return false;
        chain.push_back(towing);
        next = towing->m_trailerPrototypeId;
    }
    return true;
}
