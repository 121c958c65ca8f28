/*
 * Reads a chassis' maxima and sound names from XML and makes Chassis objects. The two maxima serve
 * a new chassis both as upper bounds and as starting values, so it begins with full health and
 * fuel.
 */
#include "Server/Objects/ChassisPrototypeInfo.h"

#include "Server/Objects/Chassis.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

bool ChassisPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePartPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_maxHealth, element, "MaxHealth");
    ReadFloatAttribute(m_maxFuel, element, "MaxFuel");
    XmlGetAttributeString(m_brakingSound, element, "BrakingSound");
    XmlGetAttributeString(m_pneumoSound, element, "PneumoSound");
    XmlGetAttributeString(m_gearShiftSound, element, "GearShiftSound");
    return true;
}

Obj* ChassisPrototypeInfo::CreateObject()
{
    return new Chassis(this);
}
