#pragma once
// WheelPrototypeInfo: what the prototype files say about a wheel: a simple
// physical object that always collides as a sphere, with its suspension
// model and joint softness, its friction and the family of its ground
// effects.
#include "Server/Objects/Base/SimplePhysicObj.h"

class WheelPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // SimplePhysicObj's keys, the sphere kind, then "SuspensionRange",
    // "SuspensionModelFile", "SuspensionCFM", "SuspensionERP", "mU",
    // "EffectType" and "BlowEffect".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    CStr m_suspensionModelFile;
    float m_suspensionRange = 0.5f;
    float m_suspensionCFM = 0.1f;
    float m_suspensionERP = 0.8f;
    float m_mU = 1.0f;
    CStr m_effectType = CStr("BIG");
    CStr m_blowEffect = CStr("ET_PS_HARD_BLOW");
};
