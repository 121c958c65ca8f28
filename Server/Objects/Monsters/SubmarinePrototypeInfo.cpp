/*
 * Reads the submarine's tuning values from XML and prepares its animated model, then makes
 * submarines from them. The two speeds are in m/s once LoadFromXML has run. LoadFromModel uses the
 * platform frame rate that LoadFromXML reads, so it has to come second, and it fills in the load
 * point offset.
 */
#include "Server/Objects/Monsters/SubmarinePrototypeInfo.h"

#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/Monsters/Submarine.h"
#include "core/CMatrix.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/XmlAttributes.h"
#include "models/AnimatedModel.h"

namespace {

// km/h into m/s, in single precision.
const float kKmh = 0.2777778f;

}  // namespace

SubmarinePrototypeInfo::~SubmarinePrototypeInfo() {}

bool SubmarinePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DummyObjectPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_maxLinearVelocity, element, "MaxLinearVelocity");
    m_maxLinearVelocity *= kKmh;
    ReadFloatAttribute(m_linearAcceleration, element, "LinearAcceleration");
    ReadIntAttribute(m_platformOpenFps, element, "PlatformOpenFps");
    ReadFloatAttribute(m_vehicleMaxSpeed, element, "VehicleMaxSpeed");
    // The factor applies to the default too, so 72 km/h becomes 20 m/s when the key is absent.
    m_vehicleMaxSpeed *= kKmh;
    return true;
}

void SubmarinePrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    DummyObjectPrototypeInfo::LoadFromModel(doc, element);
    AnimatedModel* model = armcycle::FindAnimatedModel(m_modelFile);
    // Without an animated model the load point stays at the origin, with no message here.
    if (!model)
        return;
    model->SetNextSequence(0, -1);
    model->SetNextSequence(1, -1);
    model->SetActionFrameRate(1, m_platformOpenFps);
    CMatrix bone;
    if (!model->GetBoneMatrixByName(Submarine::kLoadPoint, false, bone))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: LoadPoint not found: ") + Submarine::kLoadPoint + " for " + m_modelFile);
        return;
    }
    m_loadPointOffset = MatrixTranslation(bone);
}

Obj* SubmarinePrototypeInfo::CreateObject()
{
    return new Submarine(this);
}
