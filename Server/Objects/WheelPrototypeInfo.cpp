/*
 * Reads a wheel's settings from its prototype element on top of the base class's keys, and makes
 * Wheel objects, handing each this prototype as its source of settings.
 */
#include "Server/Objects/WheelPrototypeInfo.h"

#include "Server/Objects/Wheel.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

bool WheelPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Set after the base class has read its keys, so the sphere replaces any kind they chose.
    SetCollisionKind(SIMPLE_COLLISION_SPHERE);
    ReadFloatAttribute(m_suspensionRange, element, "SuspensionRange");
    XmlGetAttributeString(m_suspensionModelFile, element, (CStr("Suspension") + "ModelFile").c_str());
    ReadFloatAttribute(m_suspensionCFM, element, "SuspensionCFM");
    ReadFloatAttribute(m_suspensionERP, element, "SuspensionERP");
    ReadFloatAttribute(m_mU, element, "mU");
    XmlGetAttributeString(m_effectType, element, "EffectType");
    XmlGetAttributeString(m_blowEffect, element, "BlowEffect");
    return true;
}

Obj* WheelPrototypeInfo::CreateObject()
{
    return new Wheel(this);
}
