/*
 * Saves a param as two attributes of an XML node, type name and text, and loads it back by storing
 * the text as a string and letting ConvertTo parse it.
 */
#include "core/AIParam.h"

#include "core/Xml.h"

#include <cstring>

bool AIParam::SaveToXml(XmlNode* node) const
{
    if (!node || node->IsNull())
        return false;
    bool ok = node->SetAttribute("GAIParam_Type", TypeName(m_type));
    if (m_type != AIPARAM_UNDEFINE)
        ok = node->SetAttribute("GAIParam_Value", ToString().c_str()) && ok;
    return ok;
}

bool AIParam::LoadFromXml(XmlNode* node)
{
    Clear();
    if (!node || node->IsNull())
        return false;
    const char* value = node->GetAttribute("GAIParam_Value");
    SetString(CStr(value ? value : ""));
    const char* name = node->GetAttribute("GAIParam_Type");
    int type = AIPARAM_UNDEFINE;
    for (int t = AIPARAM_UNDEFINE; name && t <= AIPARAM_RANGE; ++t)
        if (strcmp(name, TypeName(t)) == 0)
        {
            type = t;
            break;
        }
    // A missing or unknown type name leaves type undefined, so this clears the text again and the
    // load still returns true.
    ConvertTo(type);
    return true;
}
