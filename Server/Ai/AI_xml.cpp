// AI: the saved form of the record, its commands and its state elements.
//
// Lists are children named "<prefix><n>" from 0 on; a reader stops at the
// first missing number. Message stacks are read but never written.
#include "Server/Ai/AI.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A new element of the name appended to the parent; null when it cannot be.
ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const CStr& name)
{
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name.c_str()));
    if (!child || !parent->AppendChild(child.get()))
        return ref_ptr<XmlNode>();
    return child;
}

// The first child element of the name; null when there is none.
ref_ptr<XmlNode> FindElement(XmlDocument* doc, XmlNode* parent, const CStr& name)
{
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!child || !parent->FirstChild(child.get(), name.c_str()) || !child->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return child;
}

bool SaveParams(XmlDocument* doc, XmlNode* element, const AIParamList& params)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        ref_ptr<XmlNode> child = AppendElement(doc, element, CStr("Param_") + CStr(int(i)));
        if (!child)
            return false;
        params[i].SaveToXml(child.get());
    }
    return true;
}

void LoadParams(XmlDocument* doc, XmlNode* element, AIParamList& params)
{
    for (int i = 0;; ++i)
    {
        ref_ptr<XmlNode> child = FindElement(doc, element, CStr("Param_") + CStr(i));
        if (!child)
            return;
        AIParam value;
        value.LoadFromXml(child.get());
        params.push_back(value);
    }
}

template <class List>
bool SaveList(XmlDocument* doc, XmlNode* element, const char* prefix, const List& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        ref_ptr<XmlNode> child = AppendElement(doc, element, CStr(prefix) + CStr(int(i)));
        if (!child || !list[i].SaveToXml(doc, child.get()))
            return false;
    }
    return true;
}

template <class List>
void LoadList(XmlDocument* doc, XmlNode* element, const char* prefix, List& list)
{
    for (int i = 0;; ++i)
    {
        ref_ptr<XmlNode> child = FindElement(doc, element, CStr(prefix) + CStr(i));
        if (!child)
            return;
        typename List::value_type item;
        item.LoadFromXml(doc, child.get());
        list.push_back(item);
    }
}

// Present and not 0.
bool ReadFlag(XmlNode* element, const char* name)
{
    const char* text = element->GetAttribute(name);
    return text && atoi(text) != 0;
}

bool IsUsable(XmlDocument* doc, XmlNode* element)
{
    return doc && element && !element->IsNull();
}

}  // namespace

// ---- elements

bool AIStateElement::SaveToXml(XmlDocument* doc, XmlNode* element) const
{
    if (!IsUsable(doc, element))
        return false;
    WriteIntAttribute(element, "StateNum", stateNum);
    return SaveParams(doc, element, params);
}

bool AIStateElement::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    if (!IsUsable(doc, element))
        return false;
    ReadIntAttribute(stateNum, element, "StateNum");
    LoadParams(doc, element, params);
    return true;
}

bool AICommand::SaveToXml(XmlDocument* doc, XmlNode* element) const
{
    if (!IsUsable(doc, element))
        return false;
    WriteIntAttribute(element, "Num", num);
    WriteIntAttribute(element, "Remove", remove ? 1 : 0);
    return SaveParams(doc, element, params);
}

bool AICommand::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    if (!IsUsable(doc, element))
        return false;
    ReadIntAttribute(num, element, "Num");
    if (element->GetAttribute("Remove"))
        remove = ReadFlag(element, "Remove");
    LoadParams(doc, element, params);
    return true;
}

// ---- the record

bool AI::SaveToXml(XmlDocument* doc, XmlNode* element) const
{
    if (!IsUsable(doc, element))
        return false;
    WriteIntAttribute(element, "StateStack2Changed", m_stateStack2Changed ? 1 : 0);
    WriteIntAttribute(element, "CommandProcessed", m_commandProcessed ? 1 : 0);
    WriteIntAttribute(element, "CommandStackOpen", m_commandStackOpen ? 1 : 0);
    if (m_numCurCommand != -1)
        WriteIntAttribute(element, "CurCommand", m_numCurCommand);
    return SaveList(doc, element, "Command_", m_Commands) && SaveList(doc, element, "Stack1Element_", m_stateStack1) &&
           SaveList(doc, element, "Stack2Element_", m_stateStack2);
}

bool AI::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    if (!IsUsable(doc, element))
        return false;
    m_stateStack2Changed = ReadFlag(element, "StateStack2Changed");
    m_commandProcessed = ReadFlag(element, "CommandProcessed");
    m_commandStackOpen = ReadFlag(element, "CommandStackOpen");
    ReadIntAttribute(m_numCurCommand, element, "CurCommand");
    LoadList(doc, element, "Command_", m_Commands);
    // Past the last command is where a record stands once it has run its
    // commands: at the end of its list, or at 1 once the next step has
    // emptied it. Both are kept, so a loaded game saves what it read; the
    // next step starts afresh from either.
    const size_t end = std::max<size_t>(m_Commands.size(), 1);
    if (m_numCurCommand < 0 || size_t(m_numCurCommand) > end)
        m_numCurCommand = 0;
    LoadList(doc, element, "Stack1Element_", m_stateStack1);
    LoadList(doc, element, "Stack2Element_", m_stateStack2);
    LoadList(doc, element, "Message1Element_", m_messages1);
    LoadList(doc, element, "Message2Element_", m_messages2);
    return true;
}
