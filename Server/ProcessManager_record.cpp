// The saved form of one pending game event.
#include "Server/ProcessManager.h"

#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

namespace {

// Indexed in step with the params arrays in SaveToXml and LoadFromXml, so entry 0 must stay the
// element of m_param1 and entry 1 that of m_param2.
const char* const kParamNames[2] = {"Param1", "Param2"};

}  // namespace

bool GameEventRecord::SaveToXml(XmlDocument* doc, XmlNode* node, const ProcessManager* names) const
{
    if (!doc || !node || node->IsNull())
        return false;
    if (!names)
        names = g_ProcessManager;
    // The numeric id is not written: a saved event survives renumbering of the enum, but not a
    // changed name in the table.
    node->SetAttribute("EventID", (names ? names->GetEventName(m_eventId) : CStr("Unknown")).c_str());
    node->SetAttribute("RecipientObjID", CStr(m_receiverId).c_str());
    node->SetAttribute("SenderObjID", CStr(m_senderId).c_str());
    node->SetAttribute("TimeOut", CStrFromFloat(m_delay).c_str());
    node->SetAttribute("TimeStamp", CStrFromFloat(m_timeStamp).c_str());
    node->SetAttribute("DebugNum", CStr(m_debugNum).c_str());
    const AIParam* params[2] = {&m_param1, &m_param2};
    for (int i = 0; i < 2; ++i)
    {
        // An undefined parameter leaves no element at all, which LoadFromXml reads back as
        // undefined.
        if (params[i]->GetType() == AIPARAM_UNDEFINE)
            continue;
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, kParamNames[i]));
        if (!child || !node->AppendChild(child.get()))
            return false;
        params[i]->SaveToXml(child.get());
    }
    return true;
}

bool GameEventRecord::LoadFromXml(XmlDocument* doc, XmlNode* node, const ProcessManager* names)
{
    if (!doc || !node || node->IsNull())
        return false;
    if (!names)
        names = g_ProcessManager;
    // A missing name reads as the empty one: no event.
    CStr name;
    XmlGetAttributeString(name, node, "EventID");
    // Without a table every name reads as GE_UNKNOWN, and the load still succeeds.
    m_eventId = names ? names->GetEventId(name) : GE_UNKNOWN;
    // The reads from here to "DebugNum" keep the old value when a key is absent, and m_frames is
    // not touched, so a reused record needs a reset first if defaults are expected.
    ReadIntAttribute(m_receiverId, node, "RecipientObjID");
    ReadIntAttribute(m_senderId, node, "SenderObjID");
    ReadFloatAttribute(m_delay, node, "TimeOut");
    ReadFloatAttribute(m_timeStamp, node, "TimeStamp");
    ReadIntAttribute(m_debugNum, node, "DebugNum");
    AIParam* params[2] = {&m_param1, &m_param2};
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (int i = 0; i < 2; ++i)
    {
        // Cleared before the lookup, so a reused record does not keep an old parameter when its
        // element is missing.
        params[i]->Clear();
        if (child && node->FirstChild(child.get(), kParamNames[i]) && child->IsType(XML_NODE_ELEMENT))
            params[i]->LoadFromXml(child.get());
    }
    return true;
}

namespace {

// Without a container every id is described as "object deleted".
CStr DescribeEventObject(int id)
{
    Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
    return object ? CStr(object->GetClassName()) + " " + object->GetName() : CStr("object deleted");
}

}  // namespace

// With neither table nor container, number 7, sender 3 and receiver -10 give "event 7 <Unknown>
// From:3 ( object deleted )  To:-10 ( object deleted )", followed by the time stamp and the delay.
CStr GameEventRecord::ToString(const ProcessManager* names) const
{
    if (!names)
        names = g_ProcessManager;
    CStr eventName = names ? names->GetEventName(m_eventId) : CStr("Unknown");
    CStr text = CStr("event ") + CStr(m_debugNum) + " <" + eventName + "> From:" + CStr(m_senderId) + " ( " +
                DescribeEventObject(m_senderId) + " ) " + " To:" + CStr(m_receiverId) + " ( " +
                DescribeEventObject(m_receiverId) + " ) " + " time:" + CStrFromFloat(m_timeStamp) +
                " timeout = " + CStrFromFloat(m_delay);
    if (m_param1.GetType() != AIPARAM_UNDEFINE)
        text += CStr(" Param1=") + m_param1.ToString();
    if (m_param2.GetType() != AIPARAM_UNDEFINE)
        text += CStr(" Param2=") + m_param2.ToString();
    return text;
}
