/*
 * Reads the flying boss's tuning from XML and resolves the names in it to ids and model data.
 * LoadFromXML keeps the drone names as text, and PostLoad looks them up in the prototype manager,
 * so the names have to be read first. LoadFromModel reaches the body's and cabin's models through
 * their part prototypes, chains their animations and takes the drones' starting pose from a cabin
 * bone. The Boss03 objects made here read these values back through their prototype.
 */
#include "Server/Objects/Monsters/Boss03PrototypeInfo.h"

#include "Server/Objects/Base/ObjSlotTable.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/Boss03.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "core/Assert.h"
#include "core/CMatrix.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"

namespace {

const char kNameDelimiters[] = "(), ;\t";
// Degrees into radians, in single precision.
const float kDegree = 0.017453292f;

}  // namespace

Boss03PrototypeInfo::~Boss03PrototypeInfo() {}

bool Boss03PrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!AnimatedComplexPhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Without the attribute the list stays as it was; with it the old names are replaced, not
    // added to.
    if (const char* names = element->GetAttribute("DronePrototypes"))
    {
        m_dronePrototypeNames.clear();
        std::vector<CStr> tokens;
        const CStr text(names);
        CStr::SplitByDelimiters(&text, tokens, kNameDelimiters);
        // The splitter fills a vector with the standard allocator while the member uses
        // KernelAllocator, so the names are copied by range.
        m_dronePrototypeNames.assign(tokens.begin(), tokens.end());
    }
    ReadIntAttribute(m_maxDrones, element, "MaxDrones");
    ReadFloatAttribute(m_maxHealth, element, "MaxHealth");
    ReadFloatAttribute(m_maxHorizAngularVelocity, element, "MaxHorizAngularVelocity");
    ReadFloatAttribute(m_horizAngularAcceleration, element, "HorizAngularAcceleration");
    ReadFloatAttribute(m_maxVertAngularVelocity, element, "MaxVertAngularVelocity");
    ReadFloatAttribute(m_vertAngularAcceleration, element, "VertAngularAcceleration");
    ReadFloatAttribute(m_maxLinearVelocity, element, "MaxLinearVelocity");
    ReadFloatAttribute(m_linearAcceleration, element, "LinearAcceleration");
    ReadFloatAttribute(m_pathTrackTiltAngle, element, "PathTrackTiltAngle");
    // Runs whether or not the attribute was given; the default 0 stays 0, and 15 degrees become
    // about 0.262.
    m_pathTrackTiltAngle *= kDegree;
    ReadFloatAttribute(m_maxShootingTime, element, "MaxShootingTime");
    ReadFloatAttribute(m_defaultHover, element, "DefaultHover");
    ReadFloatAttribute(m_hoverForPlacingDrones, element, "HoverForPlacingDrones");
    // The wing path's time is its length over this speed.
    if (!(m_maxLinearVelocity > 0.0f))
        KLOG(LOG_LEVEL_WARNING, "Warning: Boss03 prototype '" + m_name +
                                    "' has no positive MaxLinearVelocity: its wing flight takes no time");
    return true;
}

void Boss03PrototypeInfo::PostLoad()
{
    AnimatedComplexPhysicObjPrototypeInfo::PostLoad();
    // Cleared first, so a repeated call does not list each drone twice and skew the random choice.
    m_dronePrototypeIds.clear();
    m_dronePrototypeIds.reserve(m_dronePrototypeNames.size());
    for (const CStr& name : m_dronePrototypeNames)
    {
        const int droneProototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : INVALID_ID;
        QEL_ASSERT(droneProototypeId != INVALID_ID && "Invalid drone prototype for Boss03");
        // A drone of no prototype could not be made.
        if (droneProototypeId != INVALID_ID)
            m_dronePrototypeIds.push_back(droneProototypeId);
    }
}

AnimatedModel* Boss03PrototypeInfo::PartModel(const char* partName, CStr* modelName) const
{
    // The way goes from part name to prototype id, to part prototype, to model file, to model; the
    // first missing link gives null.
    const auto part = m_partPrototypes.find(CStr(partName));
    if (part == m_partPrototypes.end() || !G_PROTOTYPE_MANAGER)
        return nullptr;
    const VehiclePartPrototypeInfo* info =
        dynamic_cast<const VehiclePartPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(part->second));
    if (!info)
        return nullptr;
    // Set before the model is looked up, so the name is known even when the model is not found.
    if (modelName)
        *modelName = info->m_modelFile;
    return armcycle::FindAnimatedModel(info->m_modelFile);
}

void Boss03PrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    AnimatedComplexPhysicObjPrototypeInfo::LoadFromModel(doc, element);
    if (AnimatedModel* body = PartModel(Boss03::kMainPart))
    {
        body->SetNextSequence(1, 1);
        body->SetNextSequence(4, 4);
    }
    CStr cabinModel;
    AnimatedModel* cabin = PartModel(Boss03::kCabinPart, &cabinModel);
    if (!cabin)
        return;
    // With nothing chained after them, actions 2 and 3 can end, which Boss03::UpdateDroneSpawning
    // waits for; a loop here would hold the drone cycle in that state.
    cabin->SetNextSequence(2, -1);
    cabin->SetNextSequence(3, -1);
    CMatrix bone;
    if (!cabin->GetBoneMatrixByName(Boss03::kDroneLoadPoint, false, bone))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: LoadPoint not found! Model = '") + cabinModel + "', lp = " +
                                  Boss03::kDroneLoadPoint);
        return;
    }
    // Both values are in the cabin model's space; Boss03::SpawnDrone turns them into world space
    // with the cabin's current pose.
    m_droneSpawnOffset = MatrixTranslation(bone);
    m_droneSpawnRotation.FromMatrix(bone);
}

Obj* Boss03PrototypeInfo::CreateObject()
{
    return new Boss03(this);
}
