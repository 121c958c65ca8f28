/*
 * Converts a modifier between its fields, a script's short text and the attributes of an XML
 * element. Parsing, saving and loading share two tables indexed by operation number, so kSigns,
 * kOperationNames and the ModifierOperation values must keep one order. Operations are not checked
 * when stored; a number outside the table is saved under the name of MO_ADD. Loading does not
 * lower-case the property name itself, but copying the modifier does.
 */
#include "Server/Modifier.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <cstring>

namespace {

// Indexed by operation: the text signs and the saved names.
const char kSigns[] = "=^+-*/";
const char* const kOperationNames[] = {"MO_SET", "MO_BACK", "MO_ADD", "MO_SUB", "MO_MULT", "MO_DIV"};
const int kOperationCount = 6;

// The saved ids are unsigned 32-bit texts; any decimal reads modulo 2^32.
void ReadId32(int& out, XmlNode* node, const char* name)
{
    int64_t value = 0;
    // An id of -1 is saved as 4294967295 and comes back as -1 through the 32-bit cast. If the
    // attribute cannot be read, out keeps its value.
    if (XmlGetAttributeInt64(value, node, name))
        out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace

// A new field must be added to this list by hand. The class has no move constructor, so moving a
// modifier also runs this copy.
Modifier::Modifier(const Modifier& other)
    : m_TimeOut(other.m_TimeOut),
      m_operation(other.m_operation),
      m_MagicPrototypeId(other.m_MagicPrototypeId),
      m_PropertyName(other.m_PropertyName),
      m_SenderID(other.m_SenderID),
      m_value(other.m_value)
{
    m_PropertyName.MakeLower();
}

void Modifier::Set(const CStr& propertyName, int operation, const AIParam& value)
{
    m_PropertyName = propertyName;
    m_PropertyName.MakeLower();
    m_operation = operation;
    m_value = value;
}

void Modifier::ParseModification(const CStr& text)
{
    const char* s = text.c_str() ? text.c_str() : "";
    while (*s == ' ')
        ++s;
    // A sign counts only when it stands alone: "+5" is the value "+5".
    const char* sign = nullptr;
    // The test of *s matters for empty text: strchr also finds the terminating zero, which would
    // yield operation 6.
    if (*s && (s[1] == ' ' || s[1] == 0))
        sign = strchr(kSigns, *s);
    const char* valueText = s;
    if (sign)
    {
        // "- 5" finds the sign at index 3, MO_SUB, and leaves "5" as the operand; "-5" has no lone
        // sign and adds -5.
        m_operation = static_cast<int>(sign - kSigns);
        valueText = s + 1;
        if (*valueText == ' ')
            ++valueText;
    }
    else
        m_operation = MO_ADD;
    m_value.FromText(CStr(valueText));
    if (!sign && m_value.GetType() == AIPARAM_STRING)
        m_operation = MO_SET;
}

const char* Modifier::OperationName(int operation)
{
    return operation >= 0 && operation < kOperationCount ? kOperationNames[operation] : kOperationNames[MO_ADD];
}

bool Modifier::SaveToXML(XmlDocument*, XmlNode* node) const
{
    if (!node || node->IsNull())
        return false;
    bool ok = node->SetAttribute("TimeOut", CStrFromFloat(m_TimeOut).c_str());
    // The call stands before "&& ok" so that the remaining attributes are still written after one
    // fails.
    ok = node->SetAttribute("PropertyName", m_PropertyName.c_str()) && ok;
    ok = node->SetAttribute("SenderID", CStrFromUInt(static_cast<unsigned>(m_SenderID)).c_str()) && ok;
    ok = node->SetAttribute("MagicPrototypeId", CStrFromUInt(static_cast<unsigned>(m_MagicPrototypeId)).c_str()) && ok;
    ok = node->SetAttribute("Operation", OperationName(m_operation)) && ok;
    return m_value.SaveToXml(node) && ok;
}

bool Modifier::LoadFromXML(XmlDocument*, XmlNode* node)
{
    if (!node || node->IsNull())
        return false;
    ReadFloatAttribute(m_TimeOut, node, "TimeOut");
    XmlGetAttributeString(m_PropertyName, node, "PropertyName");
    ReadId32(m_SenderID, node, "SenderID");
    ReadId32(m_MagicPrototypeId, node, "MagicPrototypeId");
    CStr operation(XmlAttributeText(node, "Operation"));
    operation.MakeLower();
    // A missing or unknown name leaves MO_ADD; case does not matter, as both sides are
    // lower-cased.
    m_operation = MO_ADD;
    for (int i = 0; i < kOperationCount; ++i)
    {
        CStr name(kOperationNames[i]);
        name.MakeLower();
        if (operation == name)
            m_operation = i;
    }
    // Only the operand decides the result; trouble with the other attributes is not reported.
    return m_value.LoadFromXml(node);
}

CStr Modifier::Incorrect() const
{
    return CStr("Incorrect Modifier ") + m_PropertyName;
}

CStr Modifier::IncorrectOperation() const
{
    return CStr("Incorrect operation of Modifier ") + m_PropertyName;
}
