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

    CStr m_trailerPrototypeName;
    int m_trailerPrototypeId = -1;
};
