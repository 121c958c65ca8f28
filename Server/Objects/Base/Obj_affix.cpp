// Obj: affixes (applying them, the random ones of a new object, their words
// in the display name) and their run-time elements "Prefix" and "Suffix".
#include "Server/Objects/Base/Obj.h"

#include "Server/Affix.h"
#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ResourceManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlFile.h"
#include "ui/Wnd.h"
#include "ui/WndStation.h"
#include "win32/CodePage.h"

namespace {

// The text with its first letter upper- or lower-cased; the 1251 tables
// serve every keyboard-layout locale.
CStr WithFirstLetter(const CStr& text, bool upper)
{
    if (text.empty())
        return text;
    char first = text[0];
    if (upper)
        CharUpperBuffA(&first, 1);
    else
        CharLowerBuffA(&first, 1);
    return CStr(first) + text.substr(1);
}

// The UI's text of a form; empty without a window station.
CStr FormText(const Affix& affix, int form)
{
    WndStation* station = GetWndStation();
    return station ? station->GetString(affix.GetFormKey(form)) : CStr();
}

// Without prototype info the answer is -1, which the affix lookups then receive as the resource
// type.
int ResourceTypeOf(const Obj& object)
{
    PrototypeInfo* info = object.GetPrototypeInfo();
    return info ? info->m_resourceType : -1;
}

}  // namespace

bool Obj::ApplyAffix(const Affix* affix)
{
    // Only prototype info that switches affixes off refuses; an object with no info at all is let
    // through.
    PrototypeInfo* info = GetPrototypeInfo();
    if ((info && !info->m_applyAffixes) || !affix)
        return false;
    // Checked before Apply, so an affix that fits neither list cannot change the object and then
    // go unrecorded.
    const int type = affix->GetType();
    if (type != Affix::TYPE_PREFIX && type != Affix::TYPE_SUFFIX)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: invalid affix type: " + CStr(type));
        return false;
    }
    // The id is recorded only after the affix took effect, so a refused one shows up neither in
    // the display name nor in a save.
    if (!affix->Apply(this))
        return false;
    (type == Affix::TYPE_PREFIX ? m_prefixes : m_suffixes).push_back(affix->m_id);
    return true;
}

bool Obj::ApplyAffixByName(const CStr& name)
{
    AffixManager* affixes = AffixManager::GetInstance();
    if (name.empty() || !affixes)
        return false;
    // The object's resource type is part of the search, and -1 means that no affix was found for
    // the pair.
    const int id = affixes->GetAffixIdNoCase(name, ResourceTypeOf(*this));
    return id != -1 && ApplyAffix(affixes->GetAffix(id));
}

void Obj::ApplyRandomAffixes(int count)
{
    PrototypeInfo* info = GetPrototypeInfo();
    if (info && !info->m_applyAffixes)
        return;
    AffixManager* affixes = AffixManager::GetInstance();
    AffixManager::IdList candidates;
    if (affixes)
        affixes->GetGroupsForResource(ResourceTypeOf(*this), candidates);
    // Each round uses up one candidate group, whether or not an affix came of it. A count of 5
    // with 3 candidates therefore ends after three rounds.
    for (int i = 0; i < count && !candidates.empty(); ++i)
    {
        // Scales a 15-bit random number to an index: with 3 candidates a draw of 20000 gives 60000
        // >> 15 = 1, and the highest draw, 32767, gives 2. The product is taken in 64 bits so that
        // it cannot overflow. The manager used below is not null, since the list is filled only
        // when there is one.
        const size_t index = size_t((int64_t(candidates.size()) * EngineRand()) >> 15);
        const AffixGroup* group = affixes->GetGroup(candidates[index]);
        if (group)
            ApplyAffix(affixes->GetAffix(group->PickRandomAffix()));
        candidates.erase(candidates.begin() + ptrdiff_t(index));
    }
    // Called even when no affix was applied, but not for a prototype that switches affixes off.
    OnAffixesApplied();
}

CStr Obj::GetDisplayName() const
{
    if (theObjects)
    {
        // A full name the container has for this object's name wins, and no affix words are added
        // to it.
        CStr fullName = theObjects->GetFullName(m_name);
        if (!fullName.empty())
            return fullName;
    }
    AffixManager* affixes = AffixManager::GetInstance();
    // The prototype's form selects the text of the prefixes, while the suffixes below use form 0.
    const int form = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetLocForm(m_prototypeId) : 0;
    CStr text;
    for (size_t i = 0; i < m_prefixes.size(); ++i)
    {
        const Affix* affix = affixes ? affixes->GetAffix(m_prefixes[i]) : nullptr;
        CStr word = affix ? FormText(*affix, form) : CStr();
        if (!word.empty())
            text += WithFirstLetter(word, i == 0) + " ";
    }
    // The prototype's name keeps a capital even after prefixes: "rusty" and "old" before "truck",
    // with the suffix "Of steel", give "Rusty old Truck of steel". Prefixes and suffixes without
    // text add no space either.
    text += WithFirstLetter(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetDisplayName(m_prototypeId) : CStr(), true);
    for (int id : m_suffixes)
    {
        const Affix* affix = affixes ? affixes->GetAffix(id) : nullptr;
        CStr word = affix ? FormText(*affix, 0) : CStr();
        if (!word.empty())
            text += " " + WithFirstLetter(word, false);
    }
    return text;
}

// ---- the run-time elements

void Obj::SaveAffixes(XmlDocument* doc, XmlNode* element) const
{
    AffixManager* affixes = AffixManager::GetInstance();
    if (!affixes)
        return;
    // Pass 0 writes the prefixes and pass 1 the suffixes, each in list order, which is also the
    // order LoadAffixes restores.
    for (int kind = 0; kind < 2; ++kind)
        for (int id : kind == 0 ? m_prefixes : m_suffixes)
        {
            // An id the manager no longer knows is left out of the save. A child exists only where
            // the affix does, so the lines after the test may use the affix freely.
            const Affix* affix = affixes->GetAffix(id);
            ref_ptr<XmlNode> child(affix ? doc->CreateNode(XML_NODE_ELEMENT, kind == 0 ? "Prefix" : "Suffix")
                                         : nullptr);
            if (!child)
                continue;
            CStr resource = g_ResourceManager ? g_ResourceManager->GetResourceName(affix->GetResourceType()) : CStr();
            // The name and the resource name are stored in place of the numeric id; LoadAffixes
            // needs both to find the id again.
            child->SetAttribute("name", affix->m_name.c_str());
            child->SetAttribute("targetResource", resource.c_str());
            element->AppendChild(child.get());
        }
}

void Obj::LoadAffixes(XmlDocument* doc, XmlNode* element)
{
    AffixManager* affixes = AffixManager::GetInstance();
    for (int kind = 0; kind < 2; ++kind)
    {
        auto& list = kind == 0 ? m_prefixes : m_suffixes;
        // Loading replaces what the object had, such as random affixes from its creation, so a
        // list ends up empty when the element has no entries of its kind.
        list.clear();
        ForEachChildElement(doc, element, kind == 0 ? "Prefix" : "Suffix", [&](XmlNode* child) {
            const CStr name(XmlAttributeText(child, "name"));
            const CStr target(XmlAttributeText(child, "targetResource"));
            const int type = g_ResourceManager ? g_ResourceManager->GetResourceId(target) : -1;
            // The resource type comes from the saved text and not from the object's present
            // prototype. An entry that cannot be resolved is logged and dropped, and the others
            // still load.
            const int id = affixes ? affixes->GetAffixId(name, type) : -1;
            if (id != -1)
            {
                // Saved values already hold the affix: kept without applying.
                list.push_back(id);
                return;
            }
            KLOG(LOG_LEVEL_ERROR, CStr("Error: trying to apply invalid ") + (kind == 0 ? "prefix" : "suffix") +
                                      ": name = '" + name + "', resource = '" + target + "' to " + Describe());
        });
    }
}
