// PhysicObj: the run-time state in a saved game (velocities, auto-disable,
// skin) and the debug dump of the body.
#include "Server/Objects/Base/PhysicObj.h"

#include "core/CheckedAttributes.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <climits>
#include <cstdlib>

namespace {

const float kRestingSpeedSq = 0.01f;

void SetText(XmlNode* node, const char* name, const CStr& text)
{
    node->SetAttribute(name, text.c_str());
}

}  // namespace

// Writes only what departs from the quiet state: velocities above the resting limit, auto-disable
// settings when the flag is on, and a skin other than 0. LoadRuntimeFromXML must therefore give a
// meaning to each missing attribute, and the attribute names in the two methods must stay the
// same.
bool PhysicObj::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    const CVector linear = GetLinearVelocity();
    if (linear.LengthSq() > kRestingSpeedSq)
        WriteVectorAttribute(element, "LinearVelocity", linear);
    const CVector angular = GetAngularVelocityImpl();
    if (angular.LengthSq() > kRestingSpeedSq)
        WriteVectorAttribute(element, "AngularVelocity", angular);
    // The thresholds and the step count go out only together with the flag, since the loader looks
    // at them only after it has read IsAutoDisabling as true.
    if (OdeLayer::dBodyGetAutoDisableFlag(m_body))
    {
        element->SetAttribute("IsAutoDisabling", "1");
        WriteFloatAttribute(element, "AutoDisableLinearThreshold",
                            float(OdeLayer::dBodyGetAutoDisableLinearThreshold(m_body)));
        WriteFloatAttribute(element, "AutoDisableAngularThreshold",
                            float(OdeLayer::dBodyGetAutoDisableAngularThreshold(m_body)));
        WriteIntAttribute(element, "AutoDisableSteps", OdeLayer::dBodyGetAutoDisableSteps(m_body));
    }
    if (m_skin != 0)
        WriteIntAttribute(element, "SkinNumber", m_skin);
    return true;
}

// Restores in the saver's order after the base class has read its part; if the base fails, nothing
// of the physical state is touched.
bool PhysicObj::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    const char* owner = "PhysicObj";
    // Filled with the current velocity first, because the saver omits a slow one; the setter below
    // then runs with either the saved or the present value.
    CVector linear = GetLinearVelocity();
    ReadFiniteVector(linear, element, "LinearVelocity", owner);
    SetLinearVelocity(linear);
    CVector angular = GetAngularVelocityImpl();
    ReadFiniteVector(angular, element, "AngularVelocity", owner);
    SetAngularVelocityImpl(angular);
    bool autoDisabling = false;
    XmlGetAttributeBool(autoDisabling, element, "IsAutoDisabling");
    if (autoDisabling)
    {
        // These values stand in for settings the element does not give: 0.1 for both thresholds
        // and 5 steps.
        float linearThreshold = 0.1f, angularThreshold = 0.1f;
        int steps = 5;
        ReadFiniteFloat(linearThreshold, element, "AutoDisableLinearThreshold", owner);
        ReadFiniteFloat(angularThreshold, element, "AutoDisableAngularThreshold", owner);
        ReadIntInRange(steps, element, "AutoDisableSteps", 0, INT_MAX, owner);
        SetAutoDisable(true, linearThreshold, angularThreshold, steps);
    }
    else
        SetAutoDisable(false, 0, 0, 0);
    ReadIntInRange(m_skin, element, "SkinNumber", 0, INT_MAX, owner);
    return true;
}

// Describes the object in growing detail and stops early where there is no more to tell: the
// identity and space for an object without a body, then the body's motion, and the auto-disable
// figures only for an enabled body that has the feature on.
void PhysicObj::DumpPhysicInfo(XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node)
        return;
    SetText(node, "ClassName", CStr(GetClassName()));
    WriteIntAttribute(node, "Id", GetId());
    if (PhysicObjPrototypeInfo* info = GetPrototypeInfo())
        SetText(node, "Prototype", info->m_name);
    SetText(node, "Name", GetName());
    WriteIntAttribute(node, "IsSpaceOwner", m_isSpaceOwner ? 1 : 0);
    // The whole pointer: a 32-bit form would cut 64-bit handles.
    SetText(node, "Space", StrFormat("%p", static_cast<void*>(m_space)));
    // In ODE a space is itself a geom, which is what makes the cast valid; without a space the
    // value is 0.
    WriteIntAttribute(node, "SpaceEnabled", m_space ? dGeomIsEnabled(reinterpret_cast<dGeomID>(m_space)) : 0);
    if (!m_body)
        return;
    // The reference is held until the method returns, so the raw pointer b taken from it below
    // stays valid for all the writes.
    ref_ptr<XmlNode> body(doc->CreateNode(XML_NODE_ELEMENT, "Body"));
    if (!body || !node->AppendChild(body.get()))
        return;
    XmlNode* b = body.get();
    WriteFloatAttribute(b, "Mass", GetMass());
    WriteVectorAttribute(b, "Pos", GetPosition());
    const Quaternion r = GetRotation();
    SetText(b, "Rot", StrFormat("%.4f %.4f %.4f %.4f", r.x, r.y, r.z, r.w));
    const CVector linear = GetLinearVelocity();
    const CVector angular = GetAngularVelocityImpl();
    WriteVectorAttribute(b, "LinearVelocity", linear);
    WriteVectorAttribute(b, "AngularVelocity", angular);
    WriteFloatAttribute(b, "LinearVelocityLengthSq", linear.LengthSq());
    WriteFloatAttribute(b, "AngularVelocityLengthSq", angular.LengthSq());
    WriteIntAttribute(b, "Flags", int(m_physicFlags));
    const bool autoDisabling = OdeLayer::dBodyGetAutoDisableFlag(m_body) != 0;
    const bool enabled = OdeLayer::dBodyIsEnabled(m_body) != 0;
    WriteIntAttribute(b, "AutoDisabling", autoDisabling ? 1 : 0);
    WriteIntAttribute(b, "BodyEnabled", enabled ? 1 : 0);
    if (!autoDisabling || !enabled)
        return;
    const float linearThreshold = float(OdeLayer::dBodyGetAutoDisableLinearThreshold(m_body));
    const float angularThreshold = float(OdeLayer::dBodyGetAutoDisableAngularThreshold(m_body));
    // Squared so that they compare directly with LinearVelocityLengthSq and
    // AngularVelocityLengthSq above: a threshold of 0.1 is dumped as 0.01. The saved game holds
    // the same settings unsquared.
    WriteFloatAttribute(b, "AutoDisableLinearThreshold", linearThreshold * linearThreshold);
    WriteFloatAttribute(b, "AutoDisableAngularThreshold", angularThreshold * angularThreshold);
    WriteFloatAttribute(b, "AutoDisableIdleTime", float(OdeLayer::dBodyGetAutoDisableTime(m_body)));
    WriteIntAttribute(b, "AutoDisableIdleSteps", OdeLayer::dBodyGetAutoDisableSteps(m_body));
    // The idle counters left are the physics layer's own and not read out.
}
