// Affixes: the Affixes file, the tables and the lookups.
#include "Server/Affix.h"

#include "Server/DataFile.h"
#include "Server/Objects/StrLessNoCase.h"
#include "Server/ResourceManager.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Random.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "ui/Wnd.h"
#include "ui/WndStation.h"

#include <cstdio>
#include <utility>

namespace {

// Not an owning pointer: SetInstance swaps it without deleting anything, and a manager that is
// destroyed while global clears it.
AffixManager* g_affixManager = nullptr;

// Prefixes are checked in this many forms; a value beyond it is a broken
// setting, not a language.
const int kMaxForms = 64;

// Without a kernel or client two forms are assumed. The setting is clamped to 0..kMaxForms, so -3
// gives 0 and 100 gives 64.
int PrefixFormCount()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    int forms = client ? client->loc_formsQuantity.GetInt() : 2;
    return forms < 0 ? 0 : forms > kMaxForms ? kMaxForms : forms;
}

}  // namespace

// ---- the manager

AffixManager::~AffixManager()
{
    // The manager owns both lists; groups refer to their affixes by id only, so neither loop
    // deletes an object twice.
    for (AffixGroup* group : m_groups)
        delete group;
    for (Affix* affix : m_affixes)
        delete affix;
    if (g_affixManager == this)
        g_affixManager = nullptr;
}

AffixManager* AffixManager::GetInstance()
{
    return g_affixManager;
}

AffixManager* AffixManager::SetInstance(AffixManager* manager)
{
    AffixManager* previous = g_affixManager;
    g_affixManager = manager;
    return previous;
}

// On a miss, or without a window station, out is emptied, so a caller never keeps an older text.
bool AffixManager::LookupText(CStr& out, const CStr& key)
{
    WndStation* station = GetWndStation();
    if (station && station->LookupString(out, key))
        return true;
    out = CStr();
    return false;
}

// Fails on an unreadable file, a missing root or the first unknown resource name. Whatever was
// loaded before the failure stays in the tables.
bool AffixManager::Load(const char* path)
{
    CStr reason;
    ref_ptr<XmlDocument> doc(ReadGameDataFile(path, reason));
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("No file: ") + path + reason);
        return false;
    }
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "Affixes");
    if (!root)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error loading affixes: no element Affixes in ") + path);
        return false;
    }
    bool ok = true;
    ForEachChildElement(doc.get(), root.get(), "ForResource", [&](XmlNode* element) {
        // The walk over the elements is not cut short; after a failure the flag turns the
        // remaining visits into no-ops.
        if (ok)
            ok = LoadResource(doc.get(), element);
    });
    return ok;
}

bool AffixManager::LoadResource(XmlDocument* doc, XmlNode* element)
{
    const CStr name(XmlAttributeText(element, "Name"));
    const int type = g_ResourceManager ? g_ResourceManager->GetResourceId(name) : -1;
    if (type == -1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error loading affixes: invalid resource name: '" + name + "'");
        return false;
    }
    // Prefixes go first, so within one resource element their group and affix ids are lower than
    // those of the suffixes.
    LoadGroups(doc, element, type, false);
    LoadGroups(doc, element, type, true);
    return true;
}

void AffixManager::LoadGroups(XmlDocument* doc, XmlNode* parent, int resourceType, bool suffix)
{
    // Only the first Prefixes or Suffixes element of a resource is read; later ones of the same
    // name are skipped.
    bool first = true;
    ForEachChildElement(doc, parent, suffix ? "Suffixes" : "Prefixes", [&](XmlNode* list) {
        if (!first)
            return;
        first = false;
        ForEachChildElement(doc, list, "AffixGroup", [&](XmlNode* element) {
            AffixGroup* group = new AffixGroup(this, suffix);
            // The id is the group's future index in m_groups, which GetGroup relies on. Loading
            // the group adds affixes but no groups, so the index still holds at the push_back.
            group->m_id = int(m_groups.size());
            group->m_resourceType = resourceType;
            group->LoadFromXML(doc, element);
            m_groups.push_back(group);
        });
    });
}

void AffixManager::AddAffix(Affix* affix)
{
    if (!affix)
        return;
    if (GetAffixId(affix->m_name, affix->GetResourceType()) != -1)
    {
        CStr resource = g_ResourceManager ? g_ResourceManager->GetResourceName(affix->GetResourceType()) : CStr();
        KLOG(LOG_LEVEL_ERROR, "Error: affix '" + affix->m_name + "' already exists for resource " + resource);
        AssertFailed("0", __FILE__, __LINE__);
    }
    // As with groups, the id is the index in m_affixes, so entries must not be removed or
    // reordered.
    affix->m_id = int(m_affixes.size());
    m_affixes.push_back(affix);
}

const Affix* AffixManager::GetAffix(int id) const
{
    // The cast turns a negative id such as -1 into a huge number, so one comparison rejects both
    // ends of the range.
    return unsigned(id) < m_affixes.size() ? m_affixes[size_t(id)] : nullptr;
}

const AffixGroup* AffixManager::GetGroup(int id) const
{
    return unsigned(id) < m_groups.size() ? m_groups[size_t(id)] : nullptr;
}

// The relation runs one way: a group also serves resource types that are a kind of its own type,
// but not the reverse. Without a resource manager only equal types match.
bool AffixManager::Serves(int groupType, int resourceType) const
{
    if (groupType == resourceType)
        return true;
    return g_ResourceManager && g_ResourceManager->IsKindOf(resourceType, groupType);
}

template <class Equal>
int AffixManager::FindAffix(const CStr& name, int resourceType, Equal equal) const
{
    // -1 is the id of an unknown resource and matches nothing.
    if (resourceType == -1)
        return -1;
    // Scans in id order, so the affix loaded first wins when several match.
    for (const Affix* affix : m_affixes)
        if (equal(affix->m_name, name) && Serves(affix->GetResourceType(), resourceType))
            return affix->m_id;
    return -1;
}

int AffixManager::GetAffixId(const CStr& name, int resourceType) const
{
    return FindAffix(name, resourceType, [](const CStr& a, const CStr& b) { return a == b; });
}

int AffixManager::GetAffixIdNoCase(const CStr& name, int resourceType) const
{
    return FindAffix(name, resourceType,
                     [](const CStr& a, const CStr& b) { return CompareNoCase(a.c_str(), b.c_str()) == 0; });
}

void AffixManager::GetGroupsForResource(int resourceType, IdList& out) const
{
    // Cleared before the type check, so an unknown resource yields an empty list rather than the
    // caller's old ids.
    out.clear();
    if (resourceType == -1)
        return;
    for (const AffixGroup* group : m_groups)
        if (Serves(group->m_resourceType, resourceType))
            out.push_back(group->m_id);
}

// ---- groups and affixes

bool AffixGroup::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    m_name = CStr(XmlAttributeText(element, "Name"));
    ReadIntAttribute(m_order, element, "order");
    ForEachChildElement(doc, element, "Affix", [&](XmlNode* child) {
        Affix* affix = new Affix(this);
        // The order matters: AddAffix checks the name that LoadFromXML reads, and it assigns the
        // m_id stored in the next step. From then on the manager owns the affix.
        affix->LoadFromXML(doc, child);
        m_manager->AddAffix(affix);
        m_affixIds.push_back(affix->m_id);
    });
    return true;
}

int AffixGroup::PickRandomAffix() const
{
    if (m_affixIds.empty())
        return -1;
    const int64_t count = int64_t(m_affixIds.size());
    // Scales a draw from 0..ENGINE_RAND_MAX to an index. Dividing by one more than the maximum
    // keeps the result below count: with 4 affixes the highest draw gives 3. The 64-bit count
    // keeps the product from overflowing.
    return m_affixIds[size_t(count * EngineRand() / (ENGINE_RAND_MAX + 1))];
}

// Form 0 of an affix named "sharp" has the key "sharp_localizedform_0".
CStr Affix::GetFormKey(int form) const
{
    return m_name + "_localizedform_" + CStr(form);
}

bool Affix::LoadFromXML(XmlDocument*, XmlNode* element)
{
    m_name = CStr(XmlAttributeText(element, "Name"));
    // A suffix has a single form, number 0. The texts looked up here are not kept; a missing one
    // is logged and loading goes on.
    const int forms = GetType() == TYPE_SUFFIX ? 1 : PrefixFormCount();
    for (int i = 0; i < forms; ++i)
    {
        CStr text;
        if (!AffixManager::LookupText(text, GetFormKey(i)))
            KLOG(LOG_LEVEL_ERROR, "Error: missing localized form " + CStr(i) + " for affix " + m_name);
    }
    std::vector<CStr> texts;
    const CStr all(XmlAttributeText(element, "modifications"));
    CStr::SplitByDelimiters(&all, texts, ";");
    for (const CStr& text : texts)
    {
        AffixModification modification;
        if (modification.Parse(text))
            m_modifications.push_back(modification);
    }
    return true;
}

// Stops at the first modification that fails; those applied before it are not undone. An affix
// without modifications succeeds.
bool Affix::Apply(Obj* object) const
{
    for (const AffixModification& modification : m_modifications)
        if (!modification.Apply(*this, object))
            return false;
    return true;
}

// Reads a property name and up to two percentages, stored as fractions in ascending order.
// "Damage(20,10)" gives the bounds 20 and 10, which are swapped and become 0.1 and 0.2. A missing
// or non-numeric bound counts as 0, so "Damage(15)" covers 0 to 0.15.
bool AffixModification::Parse(const CStr& text)
{
    std::vector<CStr> parts;
    CStr::SplitByDelimiters(&text, parts, "(), ;\t");
    if (parts.empty())
        return false;
    m_propertyName = parts[0];
    float bounds[2] = {0.0f, 0.0f};
    for (size_t i = 1; i < parts.size() && i < 3; ++i)
        if (sscanf(parts[i].c_str(), "%f", &bounds[i - 1]) != 1)
            bounds[i - 1] = 0.0f;
    // Also needed for a single positive number, where the absent second bound is 0 and would
    // otherwise end up as the maximum.
    if (bounds[1] < bounds[0])
        std::swap(bounds[0], bounds[1]);
    m_min = bounds[0] * 0.01f;
    m_max = bounds[1] * 0.01f;
    return true;
}
