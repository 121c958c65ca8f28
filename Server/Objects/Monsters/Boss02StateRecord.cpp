/*
 * Converts stage records between XML and memory and looks up their load prototypes. Names and ids
 * are parallel lists: the names are what is saved, and the ids are rebuilt from them, so a change
 * to the names needs a new call of ResolvePrototypeIds.
 */
#include "Server/Objects/Monsters/Boss02StateRecord.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/StringList.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

// The space is a delimiter because saving joins the names with it: "a;b" is read as two names,
// saved as "a b" and read back as the same two.
const char kBoss02StageNameDelimiters[] = "(), ;\t";

}  // namespace

void Boss02StateRecord::LoadFromXML(XmlNode* element)
{
    loadPrototypes.clear();
    if (const char* names = element->GetAttribute("LoadPrototypes"))
    {
        std::vector<CStr> tokens;
        const CStr text(names);
        CStr::SplitByDelimiters(&text, tokens, kBoss02StageNameDelimiters);
        loadPrototypes.assign(tokens.begin(), tokens.end());
    }
    XmlGetAttributeVector(element, "RelPos", relPos);
}

void Boss02StateRecord::SaveToXML(XmlNode* element) const
{
    WriteStringAttribute(element, "LoadPrototypes", JoinStrings(loadPrototypes));
    WriteVectorAttribute(element, "RelPos", relPos);
}

void Boss02StateRecord::ResolvePrototypeIds()
{
    loadPrototypeIds.clear();
    // Unknown names keep their slot, so the id at an index belongs to the name at that index.
    for (const CStr& name : loadPrototypes)
        loadPrototypeIds.push_back(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1);
}

namespace boss02 {

bool ReadStates(XmlDocument* doc, XmlNode* element, Boss02StateList& states)
{
    ref_ptr<XmlNode> list = FirstChildElement(doc, element, "States");
    if (!list)
        return false;
    // Cleared only once the "States" child is found, so a failed read leaves the caller's stages
    // alone.
    states.clear();
    ForEachChildElement(doc, list.get(), "State", [&](XmlNode* child) {
        Boss02StateRecord record;
        record.LoadFromXML(child);
        record.ResolvePrototypeIds();
        states.push_back(record);
    });
    return true;
}

void WriteStates(XmlDocument* doc, XmlNode* element, const Boss02StateList& states)
{
    ref_ptr<XmlNode> list(doc->CreateNode(XML_NODE_ELEMENT, "States"));
    if (!list || !element->AppendChild(list.get()))
        return;
    for (const Boss02StateRecord& record : states)
    {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "State"));
        if (child && list->AppendChild(child.get()))
            record.SaveToXML(child.get());
    }
}

}  // namespace boss02
