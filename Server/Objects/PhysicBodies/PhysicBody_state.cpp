// PhysicBody: the run-time state in a saved game, the steps after loading,
// passage to another map and the debug dump.
#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomTransform.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/SgAnimatedModelNode.h"

bool PhysicBody::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    // Zero and false values are left out of the element, so a missing attribute stands for the
    // default.
    if (m_animAction != 0)
        WriteIntAttribute(element, "AnimAction", m_animAction);
    if (m_effectAction != 0)
        WriteIntAttribute(element, "EffectAction", m_effectAction);
    WriteStringAttribute(element, "ModelName", m_modelName);
    if (m_cfg != 0)
        WriteIntAttribute(element, "Cfg", m_cfg);
    if (m_animationStopped)
        WriteBoolAttribute(element, "AnimationIsStopped", true);
    // The time is taken from the live node, not from m_animTime, which holds the loaded value; a
    // body without a node gives 0 and writes nothing.
    const int time = GetNodeAnimTime(m_node);
    if (time > 0)
        WriteIntAttribute(element, "CurAnimTime", time);
    return true;
}

bool PhysicBody::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // The variable is preset with the member's present value before each read, and the result goes
    // through the setter instead of straight into the member.
    int value = m_animAction;
    ReadIntAttribute(value, element, "AnimAction");
    SetAnimAction(value, true);
    value = m_effectAction;
    ReadIntAttribute(value, element, "EffectAction");
    SetEffectAction(value);
    XmlGetAttributeString(m_modelName, element, "ModelName");
    value = m_cfg;
    ReadIntAttribute(value, element, "Cfg");
    SetCfg(value);
    XmlGetAttributeBool(m_animationStopped, element, "AnimationIsStopped");
    // The time is just kept here; PostLoadStep2 applies it once the node has been rebuilt.
    ReadIntAttribute(m_animTime, element, "CurAnimTime");
    return true;
}

void PhysicBody::PostLoadStep2()
{
    // The rebuild has to come first, because the animation time is set on the node it leaves in
    // m_node. SetNodeAnimTime moves forward only, so a node already at or past the saved time
    // stays as it is.
    RebuildNode();
    if (m_animTime > 0)
        SetNodeAnimTime(m_node, m_animTime);
    if (!(GetFlags() & OBJ_FLAG_UPDATING))
        DisableUpdating();
}

void PhysicBody::SetPassed()
{
    // Read before the base class call, so the log shows the state from before the passage.
    const bool visible = (GetFlags() & OBJ_FLAG_UPDATING) != 0;
    KLOG(LOG_LEVEL_INFO, CStr("Object is ") + (visible ? "" : "NOT") + " visible in SetPassed...");
    Obj::SetPassed();
    DeleteCurrentNode();
}

void PhysicBody::DumpToXml(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return;
    element->SetAttribute("Name", GetName().c_str());
    WriteIntAttribute(element, "Id", GetId());
    // Position and rotation are those of the first geom; a body without geoms dumps the zero point
    // and a default quaternion.
    const CVector p = GetPosition();
    element->SetAttribute("Position", StrFormat("%.3f %.3f %.3f", p.x, p.y, p.z).c_str());
    const Quaternion q = GetRotation();
    element->SetAttribute("Rotation", StrFormat("%.4f %.4f %.4f %.4f", q.x, q.y, q.z, q.w).c_str());
    WriteStringAttribute(element, "ModelName", m_modelName);
    WriteIntAttribute(element, "Owner", GetOwnerId());
    for (GeomTransform* geom : m_geoms)
    {
        // A geom whose element cannot be created is skipped and the remaining ones are still
        // written.
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "Geom"));
        if (!child)
            continue;
        element->AppendChild(child.get());
        geom->SaveToXml(doc, child.get());
    }
}
