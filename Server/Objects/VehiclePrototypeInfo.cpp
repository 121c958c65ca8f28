/*
 * Reads a vehicle prototype's driving values, camera settings, effects and wheel list from XML, on
 * top of what its base class reads. Wheels and the blast wave are kept by name while loading;
 * PostLoad then looks up their prototype ids, so it must run after LoadFromXML and before those
 * ids are used. The decision matrix is the exception, being loaded and indexed as soon as its name
 * is read. CopyFrom carries the same state over from another vehicle prototype, and CreateObject
 * makes a Vehicle from this one.
 */
#include "Server/Objects/VehiclePrototypeInfo.h"

#include "Server/Ai/AIManager.h"
#include "Server/DataFile.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Vehicle.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>

namespace {

// The order is that of m_destroyEffects: LoadFromXML pairs key i with effect i.
const char* const kDestroyEffectKeys[4] = {"DestroyEffectPiercing", "DestroyEffectBlast", "DestroyEffectEnergy",
                                           "DestroyEffectWater"};

// Returns 1 for "correct", -1 for "inverse" and 0 for a missing attribute or any other text, so a
// misspelt value reads as an unsteered wheel without an error.
int SteeringOf(XmlNode* wheel)
{
    CStr text;
    if (!XmlGetAttributeString(text, wheel, "steering"))
        return 0;
    if (text == "correct")
        return 1;
    if (text == "inverse")
        return -1;
    return 0;
}

// The manager's index of the named matrix, read the first time a prototype
// names it; none without a manager or a name. A file that fails to load
// keeps its (empty) entry, so the vehicles bound to it run no AI.
int LoadDecisionMatrix(const CStr& name)
{
    if (!g_AIManager || name.empty())
        return -1;
    g_AIManager->LoadMatrix(name);
    const int index = g_AIManager->FindMatrix(name);
    // Turns the manager's own value for a missing matrix into the -1 that this function also
    // returns without a manager or a name.
    return index == AI_NONE ? -1 : index;
}

}  // namespace

VehiclePrototypeInfo::VehiclePrototypeInfo()
{
    m_visibleInEncyclopedia = false;
    // All four damage kinds start with the same effect; LoadFromXML reads an override for each
    // separately.
    for (CStr& effect : m_destroyEffects)
        effect = CStr("ET_PS_VEH_EXP");
}

VehiclePrototypeInfo::~VehiclePrototypeInfo() = default;

bool VehiclePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_diffRatio, element, "DiffRatio");
    ReadFloatAttribute(m_maxEngineRpm, element, "MaxEngineRpm");
    ReadFloatAttribute(m_lowGearShiftLimit, element, "LowGearShiftLimit");
    ReadFloatAttribute(m_highGearShiftLimit, element, "HighGearShiftLimit");
    ReadFloatAttribute(m_selfBrakingCoeff, element, "SelfBrakingCoeff");
    ReadFloatAttribute(m_steeringSpeed, element, "SteeringSpeed");
    if (XmlGetAttributeString(m_decisionMatrixName, element, "DecisionMatrix"))
        m_decisionMatrix = LoadDecisionMatrix(m_decisionMatrixName);
    ReadFloatAttribute(m_takingRadius, element, "TakingRadius");
    int priority = m_priority;
    // The value goes through an int and is then cut to 8 bits, so it has to lie within 0 to 255:
    // 300 would be stored as 44.
    if (ReadIntAttribute(priority, element, "Priority"))
        m_priority = uint8_t(priority);
    XmlGetAttributeString(m_hornSound, element, "HornSound");
    ReadFloatAttribute(m_cameraHeight, element, "CameraHeight");
    ReadFloatAttribute(m_cameraMaxDist, element, "CameraMaxDist");
    for (int i = 0; i < 4; ++i)
        XmlGetAttributeString(m_destroyEffects[i], element, kDestroyEffectKeys[i]);
    // A refused wheel list fails the whole load, and the attributes below are then not read.
    if (!ReadWheels(doc, element))
        return false;
    XmlGetAttributeString(m_blastWaveName, element, "BlastWave");
    ReadFloatAttribute(m_additionalWheelsHover, element, "AdditionalWheelsHover");
    ReadFloatAttribute(m_driftCoeff, element, "DriftCoeff");
    ReadFloatAttribute(m_pressingForce, element, "PressingForce");
    return true;
}

bool VehiclePrototypeInfo::ReadWheels(XmlDocument* doc, XmlNode* element)
{
    // The element is optional: without it m_wheels keeps what it held, and the load goes on.
    ref_ptr<XmlNode> wheels = FirstChildElement(doc, element, "Wheels");
    if (!wheels)
        return true;
    CStr parent;
    // A prototype that names a parent may not list wheels of its own. An empty parent name counts
    // as no parent.
    if (XmlGetAttributeString(parent, element, "ParentPrototype") && !parent.empty())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: wheels info is present for inherited vehicle '") + m_name + "'");
        QEL_CRITICAL_ERROR();
        return false;
    }
    // Reading again replaces the list instead of adding to it.
    m_wheels.clear();
    ForEachChildElement(doc, wheels.get(), "Wheel", [&](XmlNode* wheel) {
        WheelPrototypeEntry entry;
        XmlGetAttributeString(entry.m_prototypeName, wheel, "Prototype");
        // Only name and steering are known at this point; m_prototypeId is filled in by PostLoad.
        entry.m_steering = SteeringOf(wheel);
        m_wheels.push_back(entry);
    });
    return true;
}

void VehiclePrototypeInfo::PostLoad()
{
    ComplexPhysicObjPrototypeInfo::PostLoad();
    // The loop takes entries by reference, so the ids land in m_wheels itself.
    for (WheelPrototypeEntry& wheel : m_wheels)
        wheel.m_prototypeId = PrototypeIdOf(wheel.m_prototypeName);
    m_blastWavePrototypeId = PrototypeIdOf(m_blastWaveName);
}

Obj* VehiclePrototypeInfo::CreateObject()
{
    return new Vehicle(this);
}

// Copies field by field, so a field added to this class needs a line here too, or copies will
// silently keep their old value.
bool VehiclePrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    const VehiclePrototypeInfo* source = dynamic_cast<const VehiclePrototypeInfo*>(&other);
    // Another kind of prototype shares only the common base with this one, so just that part is
    // copied and the vehicle fields stay as they are.
    if (!source)
        return PrototypeInfo::CopyFrom(other);
    // Besides saving work, this keeps std::copy below from running with its source as its
    // destination, which the standard does not allow.
    if (source == this)
        return true;
    // One assignment covers the base classes' fields; the lines below add only what this class
    // holds.
    ComplexPhysicObjPrototypeInfo::operator=(*source);
    m_diffRatio = source->m_diffRatio;
    m_maxEngineRpm = source->m_maxEngineRpm;
    m_lowGearShiftLimit = source->m_lowGearShiftLimit;
    m_highGearShiftLimit = source->m_highGearShiftLimit;
    m_selfBrakingCoeff = source->m_selfBrakingCoeff;
    m_steeringSpeed = source->m_steeringSpeed;
    m_decisionMatrixName = source->m_decisionMatrixName;
    m_decisionMatrix = source->m_decisionMatrix;
    m_takingRadius = source->m_takingRadius;
    m_priority = source->m_priority;
    m_hornSound = source->m_hornSound;
    m_cameraHeight = source->m_cameraHeight;
    m_cameraMaxDist = source->m_cameraMaxDist;
    std::copy(source->m_destroyEffects, source->m_destroyEffects + 4, m_destroyEffects);
    m_wheels = source->m_wheels;
    m_blastWaveName = source->m_blastWaveName;
    // Ids travel along with their names, so a copy taken after the source's PostLoad already has
    // them resolved.
    m_blastWavePrototypeId = source->m_blastWavePrototypeId;
    m_additionalWheelsHover = source->m_additionalWheelsHover;
    m_driftCoeff = source->m_driftCoeff;
    m_pressingForce = source->m_pressingForce;
    return true;
}
