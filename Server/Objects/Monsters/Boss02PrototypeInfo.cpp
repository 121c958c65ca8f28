/*
 * Prepares the data a walking boss is made from: its stages, its speed and the container with its
 * place on the platform. Names are read from XML first and become ids in PostLoad. LoadFromModel
 * then goes from the part map to the platform's prototype, and from there to the model whose bone
 * gives the container's place.
 */
#include "Server/Objects/Monsters/Boss02PrototypeInfo.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/Boss02.h"
#include "Server/Objects/PhysicBodies/PhysicBodyPrototypeInfo.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/CMatrix.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"

Boss02PrototypeInfo::~Boss02PrototypeInfo() {}

bool Boss02PrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    m_states.clear();
    // The result can be ignored: without a "States" child the list stays empty and the record
    // added below becomes the only stage. Two "State" elements give three stages.
    boss02::ReadStates(doc, element, m_states);
    // The last stage: back where the boss was placed.
    m_states.push_back(Boss02StateRecord());
    ReadFiniteFloat(m_speed, element, "Speed", "Boss02 prototype");
    // A speed of 0 or less is only logged; the value stays and loading goes on.
    if (!(m_speed > 0.0f))
        KLOG(LOG_LEVEL_INFO, "Warning: Boss02 prototype: key 'Speed' value '" + CStrFromFloat(m_speed) +
                                 "' is not a positive speed; the boss counts every stage as reached");
    XmlGetAttributeString(m_containerPrototype, element, "ContainerPrototype");
    return true;
}

void Boss02PrototypeInfo::PostLoad()
{
    ComplexPhysicObjPrototypeInfo::PostLoad();
    // ReadStates has already looked these names up once. Doing it again replaces the ids, so a
    // name that gave -1 during reading gets a second chance.
    for (Boss02StateRecord& record : m_states)
        record.ResolvePrototypeIds();
    m_containerPrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_containerPrototype) : -1;
}

void Boss02PrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    ComplexPhysicObjPrototypeInfo::LoadFromModel(doc, element);
    PartPrototypeMap::const_iterator toPartPrototypeId = m_partPrototypes.find(CStr(Boss02::kPlatformPart));
    if (toPartPrototypeId == m_partPrototypes.end())
    {
        // The map's name in the assertion is the one designers know it by.
        AssertFailed("toPartPrototypeId != m_partPrototypeIds.end()", __FILE__, __LINE__);
        return;
    }
    if (!G_PROTOTYPE_MANAGER)
        return;
    const PhysicBodyPrototypeInfo* platform =
        dynamic_cast<const PhysicBodyPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(toPartPrototypeId->second));
    AnimatedModel* model = platform ? armcycle::FindAnimatedModel(platform->m_modelFile) : nullptr;
    if (!model)
        return;
    CMatrix loadPoint;
    if (model->GetBoneMatrixByName(Boss02::kContainerBone, false, loadPoint))
    {
        // Offset and rotation are set together; without the bone both keep their defaults.
        m_containerLoadPointOffset = MatrixTranslation(loadPoint);
        m_containerLoadPointRotation.FromMatrix(loadPoint);
    }
    else
        KLOG(LOG_LEVEL_ERROR, CStr("Error: LoadPoint not found: ") + Boss02::kContainerBone + " for model '" +
                                  platform->m_modelFile + "'");
    // This matrix is not kept; the lookup serves only to log a missing bone.
    CMatrix second;
    if (!model->GetBoneMatrixByName(Boss02::kSecondLoadBone, false, second))
        KLOG(LOG_LEVEL_ERROR, CStr("Error: LoadPoint not found: ") + Boss02::kSecondLoadBone + " for model '" +
                                  platform->m_modelFile + "'");
}

Obj* Boss02PrototypeInfo::CreateObject()
{
    return new Boss02(this);
}
