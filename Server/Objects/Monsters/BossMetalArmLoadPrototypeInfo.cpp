/*
 * Reads the description of a load and creates loads from it. LoadFromXML keeps only the name of
 * the blast wave; PostLoad turns it into the id that an exploding load spawns its wave from, so it
 * must run before any load explodes.
 */
#include "Server/Objects/Monsters/BossMetalArmLoadPrototypeInfo.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

BossMetalArmLoadPrototypeInfo::~BossMetalArmLoadPrototypeInfo() {}

bool BossMetalArmLoadPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DummyObjectPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_blastWavePrototype, element, "BlastWavePrototype");
    XmlGetAttributeString(m_explosionEffect, element, "ExplosionEffect");
    ReadFloatAttribute(m_maxHealth, element, "MaxHealth");
    return true;
}

void BossMetalArmLoadPrototypeInfo::PostLoad()
{
    DummyObjectPrototypeInfo::PostLoad();
    // Without a prototype manager the id is -1.
    m_blastWavePrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_blastWavePrototype) : -1;
}

Obj* BossMetalArmLoadPrototypeInfo::CreateObject()
{
    return new BossMetalArmLoad(this);
}
