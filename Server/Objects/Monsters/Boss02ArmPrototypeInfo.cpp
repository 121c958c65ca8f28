/*
 * Adds the block and die settings of this arm to those of the base arm prototype. The keys are
 * read first, because the later steps depend on them: PostLoad turns the container's name into an
 * id, and LoadFromModel uses the two action ids to set what follows each animation.
 */
#include "Server/Objects/Monsters/Boss02ArmPrototypeInfo.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/Boss02Arm.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"

Boss02ArmPrototypeInfo::~Boss02ArmPrototypeInfo() {}

bool Boss02ArmPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!BossArmPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadIntAttribute(m_frameToPickUpContainerForBlock, element, "FrameToPickUpContainerForBlock");
    ReadIntAttribute(m_frameToReleaseContainerForBlock, element, "FrameToReleaseContainerForBlock");
    ReadIntAttribute(m_frameToPickUpContainerForDie, element, "FrameToPickUpContainerForDie");
    ReadIntAttribute(m_frameToReleaseContainerForDie, element, "FrameToReleaseContainerForDie");
    const char* block = element->GetAttribute("ActionForBlock");
    // An absent key comes back as null, so the lookup gets an empty name instead of a null
    // pointer.
    m_actionForBlock = GetAnimationIdByName(block ? block : "");
    const char* die = element->GetAttribute("ActionForDie");
    m_actionForDie = GetAnimationIdByName(die ? die : "");
    XmlGetAttributeString(m_containerPrototype, element, "ContainerPrototype");
    return true;
}

void Boss02ArmPrototypeInfo::PostLoad()
{
    BossArmPrototypeInfo::PostLoad();
    // Without a prototype manager the id is -1, the same as before this step.
    m_containerPrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_containerPrototype) : -1;
}

void Boss02ArmPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    BossArmPrototypeInfo::LoadFromModel(doc, element);
    AnimatedModel* model = armcycle::FindAnimatedModel(m_modelFile);
    if (!model)
        return;
    // A successor of -1 lets the action end, while the resting action loops by naming itself as
    // its successor.
    model->SetNextSequence(m_actionForBlock, -1);
    model->SetNextSequence(m_actionForDie, -1);
    model->SetNextSequence(Boss02Arm::kRestingAction, Boss02Arm::kRestingAction);
}

Obj* Boss02ArmPrototypeInfo::CreateObject()
{
    return new Boss02Arm(this);
}
