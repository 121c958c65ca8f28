/*
 * Reads a boss arm's settings in two steps: the XML step fills the numbers and the attacks, then
 * the model step ties those attacks to the animations of the model and finds the load bone. The
 * arms it creates read these values through their prototype pointer.
 */
#include "Server/Objects/Monsters/BossArmPrototypeInfo.h"

#include "Server/Objects/Monsters/BossArm.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

BossArmPrototypeInfo::~BossArmPrototypeInfo() {}

bool BossArmPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePartPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_turningSpeed, element, "TurningSpeed");
    ReadIntAttribute(m_frameToPickUpLoad, element, "FrameToPickUpLoad");
    armcycle::ReadAttackActions(doc, element, m_attacks);
    ReadIntAttribute(m_criticalNumExplodedLoads, element, "CriticalNumExplodedLoads");
    return true;
}

void BossArmPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    VehiclePartPrototypeInfo::LoadFromModel(doc, element);
    AnimatedModel* model = armcycle::FindAnimatedModel(m_modelFile);
    if (!model)
        return;
    // Works on the attacks already read by LoadFromXML; run before it, there would be none to
    // link.
    m_loadPoint = armcycle::LinkCycleAnimations(model, m_attacks, element->GetAttribute("LoadPointForLoad"));
}

Obj* BossArmPrototypeInfo::CreateObject()
{
    return new BossArm(this);
}
