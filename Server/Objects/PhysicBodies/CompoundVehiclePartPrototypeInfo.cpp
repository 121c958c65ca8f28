/*
 * Reads the named sub-parts of a compound prototype from XML and resolves their prototype names to
 * ids. This takes two steps: LoadFromXML stores the names with id -1, and PostLoad looks the ids
 * up, so a description may name a prototype that is loaded after it.
 */
#include "Server/Objects/PhysicBodies/CompoundVehiclePartPrototypeInfo.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Log.h"
#include "core/XmlFile.h"

namespace {

// Letters of any code page byte above ASCII pass, as the XML reader takes
// them.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

// The name later serves as an XML element name when a compound part is saved, hence the limits:
// "gun-2" passes, "2gun" and an empty name fail.
bool CompoundVehiclePartPrototypeInfo::IsValidPartName(const CStr& name)
{
    const char* text = name.c_str();
    if (!text[0] || !IsNameStart(static_cast<unsigned char>(text[0])))
        return false;
    for (const char* c = text + 1; *c; ++c)
        if (!IsNameChar(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

bool CompoundVehiclePartPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePartPrototypeInfo::LoadFromXML(doc, element))
        return false;
    m_partsDescription.clear();
    if (!element)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Warning: Parts description is missing for prototype '") + m_name + "'");
        return true;
    }
    int index = 0;
    ForEachChildElement(doc, element, "Part", [&](XmlNode* part) {
        // Counted before the name check, so a rejected entry still uses up its number: with the
        // second of three refused, the others get 0 and 2.
        const int position = index++;
        CStr name;
        XmlGetAttributeString(name, part, "id");
        if (!IsValidPartName(name))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error: invalid part name '") + name + "' in prototype '" + m_name + "'");
            return;
        }
        // A repeated id reuses the entry, and the last one's prototype and index win.
        SubPartDescription& description = m_partsDescription[name];
        description.PrototypeId = -1;
        description.PrototypeName = CStr();
        XmlGetAttributeString(description.PrototypeName, part, "Prototype");
        description.Index = position;
    });
    return true;
}

void CompoundVehiclePartPrototypeInfo::PostLoad()
{
    for (auto& entry : m_partsDescription)
        entry.second.PrototypeId =
            G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(entry.second.PrototypeName) : -1;
}
