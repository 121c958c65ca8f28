#pragma once
// ArticulatedVehiclePrototypeInfo: a vehicle prototype that names the
// prototype of the trailer its vehicles make and tow on a powered hinge.
#include "Server/Objects/VehiclePrototypeInfo.h"

class ArticulatedVehiclePrototypeInfo : public VehiclePrototypeInfo
{
public:
    // The vehicle's keys, then "TrailerPrototype".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The vehicle's step, then the trailer's name as a prototype id (-1
    // for an empty or unknown name).
    void PostLoad() override;
    Obj* CreateObject() override;
    // The vehicle's fields and the trailer's name.
    bool CopyFrom(const PrototypeInfo& other) override;
    // Whether following "TrailerPrototype" from this prototype ends: false
    // when the chain comes back to a prototype already on it (a prototype
    // that names itself, or two that name each other), which would make
    // trailers until the object table is full.
    bool TrailerChainEnds() const;

    CStr m_trailerPrototypeName;
    int m_trailerPrototypeId = -1;
};
