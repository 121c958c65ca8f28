#pragma once
// BossMetalArmLoadPrototypeInfo: the explosive load an arm throws: its
// health, the effect of its explosion and the blast wave it leaves.
#include "Server/Objects/DummyObject.h"

class BossMetalArmLoadPrototypeInfo : public DummyObjectPrototypeInfo
{
public:
    // Loads are updated every frame unless the prototype file says
    // otherwise.
    BossMetalArmLoadPrototypeInfo() { m_isUpdating = true; }
    ~BossMetalArmLoadPrototypeInfo() override;
    // The dummy object's keys (their failure returned as is), then
    // "BlastWavePrototype", "ExplosionEffect" and "MaxHealth".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The blast wave's prototype id (-1 for an empty or unknown name).
    void PostLoad() override;
    Obj* CreateObject() override;

    int m_blastWavePrototypeId = -1;
    CStr m_explosionEffect;      // "ExplosionEffect"
    float m_maxHealth = 1.0f;    // "MaxHealth"
    CStr m_blastWavePrototype;   // "BlastWavePrototype"
};
