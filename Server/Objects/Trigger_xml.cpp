// Trigger: the object XML (the variables and the state keys) and the
// runtime XML. The subscriptions and the script come from the definition
// and are not saved.
#include "Server/Objects/Trigger.h"

#include "Server/DataFile.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <climits>
#include <cstdint>

namespace {

// The position in this table is the number kept in m_state: loading stores the index of the
// matching name and saving looks the name up by that index. Reordering or adding a name therefore
// changes both directions, and the bound 3 in each method must follow the table's length.
const char* const kTriggerStateNames[] = {"TS_EVENTWAIT", "TS_ACTION", "TS_OFF"};

// Each space-separated object id, in order, into an emptied list; -1 and
// a word that is no object id (past 32 bits, negative, not a number) are
// left out.
void ParseTriggeredIds(const char* text, Trigger::IdList& out)
{
    // Emptied even when the text turns out to hold no valid id. For example, "5 -1 x 7" leaves the
    // list as 5, 7.
    out.clear();
    const char* p = text;
    while (p && *p)
    {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        // Only trailing spaces were left, so there is no word to parse.
        if (end == p)
            break;
        int64_t value = -1;
        // The range is tested on the 64-bit value before the cast: 2147483648 parses but would not
        // fit an int, so it is dropped instead of wrapping.
        if (ParseWholeInt64(CStr(p, int(end - p)).c_str(), value) && value >= 0 && value <= INT_MAX)
            out.push_back(int(value));
        p = end;
    }
}

}  // namespace

bool Trigger::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    ForEachChildElement(doc, element, "Variable", [this](XmlNode* variable) {
        const CStr name(XmlAttributeText(variable, "name"));
        if (name.empty())
            return;
        AIParam value;
        value.LoadFromXml(variable);
        // A repeated name overwrites the earlier value, so the last element wins. Variables
        // already in the map under other names stay.
        m_vars[name] = value;
    });
    if (const char* state = element->GetAttribute("State"))
    {
        // Cleared before the search, so an unknown name leaves m_state as it was with the flag
        // false. "TS_ACTION" gives state 1 and the flag true; without the attribute neither field
        // is touched.
        m_stateLoaded = false;
        for (int i = 0; i < 3; ++i)
            if (CStr(state) == kTriggerStateNames[i])
            {
                m_state = i;
                m_stateLoaded = true;
            }
    }
    ReadIntInRange(m_count, element, "Count", INT_MIN, INT_MAX, "Trigger");
    ReadFiniteFloat(m_period, element, "Pause", "Trigger");
    XmlGetAttributeString(m_flyPath, element, "FlyPath");
    ReadIntInRange(m_idForCinema, element, "IdForCinema", INT_MIN, INT_MAX, "Trigger");
    ReadUIntAttribute(m_framesToPass, element, "FramesToPass");
    // A missing attribute keeps the present list, while one that is there replaces it, even with
    // nothing.
    if (const char* ids = element->GetAttribute("ObjectIDs"))
        ParseTriggeredIds(ids, m_objectIds);
    ReadIntInRange(m_callEventId, element, "CallEventId", INT_MIN, INT_MAX, "Trigger");
    XmlGetAttributeString(m_callObjName, element, "CallObjName");
    ReadObjectId(m_callObjId, element, "CallObjId", "Trigger");
    return true;
}

bool Trigger::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    for (const auto& entry : m_vars)
    {
        // A variable whose node cannot be made or attached is skipped, and the rest are still
        // saved.
        ref_ptr<XmlNode> variable(doc->CreateNode(XML_NODE_ELEMENT, "Variable"));
        if (!variable || !element->AppendChild(variable.get()))
            continue;
        variable->SetAttribute("name", entry.first.c_str());
        entry.second.SaveToXml(variable.get());
    }
    // Keeps the table index within 0 to 2; a state outside it is written as TS_EVENTWAIT.
    const int state = m_state >= 0 && m_state < 3 ? m_state : TS_EVENTWAIT;
    WriteStringAttribute(element, "State", CStr(kTriggerStateNames[state]));
    WriteIntAttribute(element, "Count", m_count);
    WriteFloatAttribute(element, "Pause", m_period);
    WriteStringAttribute(element, "FlyPath", m_flyPath);
    WriteIntAttribute(element, "IdForCinema", m_idForCinema);
    // Written as unsigned text, since a count above 2147483647 does not fit a signed int.
    WriteStringAttribute(element, "FramesToPass", CStrFromUInt(m_framesToPass));
    if (!m_objectIds.empty())
        WriteStringAttribute(element, "ObjectIDs", JoinInts(m_objectIds));
    WriteIntAttribute(element, "CallEventId", m_callEventId);
    WriteStringAttribute(element, "CallObjName", m_callObjName);
    WriteIntAttribute(element, "CallObjId", m_callObjId);
    return true;
}

bool Trigger::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_canUpdate, element, "CanUpdate");
    return true;
}

bool Trigger::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "CanUpdate", m_canUpdate);
    return true;
}
