// Player: the properties, the quest items of the object XML and the
// runtime keys.
#include "Server/Objects/Player.h"

#include "Server/DataFile.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <cstdlib>

// Each id registered here needs a case in the three switches below, because the id is the only
// link between a name and its member. An id without a case falls through to Obj.
void Player::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Money", PropertyIds::Money, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("ModelName", PropertyIds::ModelName, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("skin", PropertyIds::skin, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("cfg", PropertyIds::cfg, PROPERTY_SAVE_IF_CHANGED);
}

// Returns true for the four ids held here without checking the value's range. Any other id gets
// Obj's answer, so the default branch must stay.
bool Player::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Money: m_money.Value.Set(value.AsInt()); return true;
    case PropertyIds::ModelName: m_modelName = value.ToString(); return true;
    case PropertyIds::skin: m_skin = value.AsInt(); return true;
    case PropertyIds::cfg: m_cfg = value.AsInt(); return true;
    default: return Obj::SetPropertyById(id, value);
    }
}

bool Player::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Money: value.SetId(m_money.Value.value); return true;
    case PropertyIds::ModelName: value.SetString(m_modelName); return true;
    // skin and cfg go out as unsigned decimal text: 3 gives "3", while a negative number wraps, so
    // -1 gives "4294967295" with a 32-bit int.
    case PropertyIds::skin: value.SetString(CStrFromUInt(unsigned(m_skin))); return true;
    case PropertyIds::cfg: value.SetString(CStrFromUInt(unsigned(m_cfg))); return true;
    default: return Obj::GetPropertyValueById(id, value);
    }
}

// Without a prototype the model name is empty and the two numbers are "0"; the default for Money
// is 0 either way.
bool Player::GetDefaultPropertyValueById(int id, AIParam& value)
{
    const PlayerPrototypeInfo* info = GetPrototypeInfo();
    switch (id)
    {
    case PropertyIds::Money: value.SetId(0); return true;
    case PropertyIds::ModelName: value.SetString(info ? info->m_modelFile : CStr()); return true;
    // Uses the same text form as GetPropertyValueById, so equal numbers give equal strings when a
    // value is set against its default.
    case PropertyIds::skin: value.SetString(CStrFromUInt(info ? unsigned(info->m_skinNum) : 0u)); return true;
    case PropertyIds::cfg: value.SetString(CStrFromUInt(info ? unsigned(info->m_cfgNum) : 0u)); return true;
    default: return Obj::GetDefaultPropertyValueById(id, value);
    }
}

bool Player::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    // Cleared even when the element has no QuestItems child, so a reload replaces the list instead
    // of adding to it.
    m_questItems.clear();
    ref_ptr<XmlNode> items = FirstChildElement(doc, element, "QuestItems");
    const char* names = items ? items->GetAttribute("PrototypeNames") : nullptr;
    // Only spaces separate names. "key  map " yields "key" and "map"; the last pass then skips the
    // trailing space, finds end equal to p and breaks. A null attribute ends the loop at once.
    for (const char* p = names; p && *p;)
    {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        if (end == p)
            break;
        const CStr name(p, int(end - p));
        // A refused name is logged and the rest are still tried; the load as a whole succeeds.
        if (!AddQuestItem(name))
            KLOG(LOG_LEVEL_ERROR, "Player::LoadFromXML error - fail to add quest item for prototype " + name);
        p = end;
    }
    return true;
}

bool Player::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    // An empty list writes no element, which LoadFromXML reads back as an empty list.
    if (m_questItems.empty())
        return true;
    CStr names;
    // Joined by single spaces, the separator the load splits at, so a prototype name must not
    // contain one.
    for (size_t i = 0; i < m_questItems.size(); ++i)
        names += (i ? CStr(" ") : CStr()) + m_questItems[i];
    ref_ptr<XmlNode> items(doc->CreateNode(XML_NODE_ELEMENT, "QuestItems"));
    if (items && element->AppendChild(items.get()))
        items->SetAttribute("PrototypeNames", names.c_str());
    return true;
}

bool Player::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_huntQuestIsTaken, element, "HuntQuestIsTaken");
    // A missing attribute leaves the counter as it was; text that doesn't start with a number
    // gives 0 through atoi.
    if (const char* count = element->GetAttribute("NumVehicleWithoutName"))
        m_numVehicleWithoutName = std::atoi(count);
    return true;
}

bool Player::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "HuntQuestIsTaken", m_huntQuestIsTaken);
    WriteIntAttribute(element, "NumVehicleWithoutName", m_numVehicleWithoutName);
    return true;
}
