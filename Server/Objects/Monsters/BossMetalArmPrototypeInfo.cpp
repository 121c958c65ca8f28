/*
 * Prepares the arm's description in steps that build on each other. LoadFromXML reads the attacks
 * and the names of the loads, PostLoad turns those names into checked ids, and LoadFromModel links
 * the attacks to the model's animations, so it needs the attacks already read. The collision kind
 * set while reading decides which body CreatePhysicBody makes.
 */
#include "Server/Objects/Monsters/BossMetalArmPrototypeInfo.h"

#include "Server/Objects/Base/ObjSlotTable.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/BossMetalArm.h"
#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

// A list may be written "(LoadA, LoadB)" or "LoadA;LoadB". A name therefore cannot contain a space
// or a bracket.
const char kLoadNameDelimiters[] = "(), ;\t";

}  // namespace

BossMetalArmPrototypeInfo::~BossMetalArmPrototypeInfo() {}

bool BossMetalArmPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_explosionEffect, element, "ExplosionEffect");
    ReadFloatAttribute(m_turningSpeed, element, "TurningSpeed");
    ReadIntAttribute(m_frameToPickUpLoad, element, "FrameToPickUpLoad");
    armcycle::ReadAttackActions(doc, element, m_attacks);
    QEL_ASSERT(!m_attacks.empty());
    if (const char* names = element->GetAttribute("LoadPrototypes"))
    {
        // Cleared only when the attribute is present, so an element without it keeps the names
        // already held.
        m_loadPrototypeNames.clear();
        std::vector<CStr> tokens;
        const CStr text(names);
        CStr::SplitByDelimiters(&text, tokens, kLoadNameDelimiters);
        m_loadPrototypeNames.assign(tokens.begin(), tokens.end());
    }
    ReadIntAttribute(m_numExplodedLoadsToDie, element, "NumExplodedLoadsToDie");
    // Comes after the base has read its keys, so it replaces whatever kind they left and sends
    // CreatePhysicBody to the unit box.
    SetCollisionKind(SIMPLE_COLLISION_NONE);
    return true;
}

void BossMetalArmPrototypeInfo::PostLoad()
{
    SimplePhysicObjPrototypeInfo::PostLoad();
    // Emptied first, so that a repeated call does not list the ids twice.
    m_loadProrotypeIds.clear();
    for (const CStr& name : m_loadPrototypeNames)
    {
        m_loadProrotypeIds.push_back(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1);
        // Each id is appended first and taken off again if it fails a check, so the list ends up
        // with usable ids only. A missing manager also gives -1 and leaves through this branch,
        // which is why the lines below can use the manager without testing it.
        if (m_loadProrotypeIds.back() == -1)
        {
            QEL_ASSERT(m_loadProrotypeIds.back() != INVALID_ID);
            m_loadProrotypeIds.pop_back();
            continue;
        }
        const PrototypeInfo* load = G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_loadProrotypeIds.back());
        if (load && !(load->m_className == "BossMetalArmLoad"))
            QEL_ASSERT(G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_loadProrotypeIds.back())->m_className ==
                       "BossMetalArmLoad");
        // A foreign prototype's objects have no collision mode to set.
        if (!load || !(load->m_className == "BossMetalArmLoad"))
            m_loadProrotypeIds.pop_back();
    }
    QEL_ASSERT(!m_loadProrotypeIds.empty());
}

void BossMetalArmPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    SimplePhysicObjPrototypeInfo::LoadFromModel(doc, element);
    AnimatedModel* model = armcycle::FindAnimatedModel(m_modelFile);
    // Without an animated model the attacks stay unlinked and the load point keeps its value, -1
    // by default.
    if (!model)
        return;
    m_loadPoint = armcycle::LinkCycleAnimations(model, m_attacks, element->GetAttribute("LoadPointForLoad"));
}

PhysicBody* BossMetalArmPrototypeInfo::CreatePhysicBody() const
{
    if (m_collisionKind != SIMPLE_COLLISION_NONE)
        return SimplePhysicObjPrototypeInfo::CreatePhysicBody();
    ModelGeomInfo unit;
    unit.m_kind = MODEL_GEOM_BOX;
    unit.m_sizes = CVector(1, 1, 1);
    PhysicBody* body = new BoxyBody(ModelGeomInfos(1, unit), m_mass);
    body->SetModelName(m_modelFile);
    body->AttachGeomsToOwner();
    body->DisableGeoms();
    return body;
}

Obj* BossMetalArmPrototypeInfo::CreateObject()
{
    return new BossMetalArm(this);
}
