#pragma once
// ChassisPrototypeInfo: what the prototype files say about a chassis, the
// part that carries the vehicle's health and fuel and its gear, pneumatic
// and brake sounds.
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

class ChassisPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    // The part's keys, then "MaxHealth", "MaxFuel" and the three sounds.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_maxHealth = 1.0f;
    float m_maxFuel = 1.0f;
    CStr m_brakingSound;
    CStr m_pneumoSound;
    CStr m_gearShiftSound;
};
