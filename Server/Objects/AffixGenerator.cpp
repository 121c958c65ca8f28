/*
 * Keeps a list of affix names and turns it into random modifications of an object. Loading and
 * copying fill the list; each application resolves the names to ids for the object's resource
 * type, then draws from those ids until the wanted number is reached or none remain.
 */
#include "Server/Objects/AffixGenerator.h"

#include "Server/Affix.h"
#include "Server/DataFile.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/ObjectHelpers.h"
#include "core/Random.h"
#include "core/XmlFile.h"

#include <iterator>
#include <set>

bool AffixGeneratorPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Appends, so names copied in earlier by CopyFrom stay in front of these.
    ForEachChildElement(doc, element, "Affix", [this](XmlNode* affix) {
        CStr name;
        XmlGetAttributeString(name, affix, "AffixName");
        m_affixNames.push_back(name);
    });
    return true;
}

bool AffixGeneratorPrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    const AffixGeneratorPrototypeInfo* source = dynamic_cast<const AffixGeneratorPrototypeInfo*>(&other);
    if (!source)
        return false;
    CopyBase(other);
    m_affixNames = source->m_affixNames;
    return true;
}

void AffixGeneratorPrototypeInfo::ApplyRandomAffixes(Obj* object, unsigned maximum) const
{
    const PrototypeInfo* info = object ? object->GetPrototypeInfo() : nullptr;
    if (!info || !info->m_applyAffixes)
        return;
    // Drawn before the candidates are known.
    const unsigned count = maximum > 0 ? unsigned((int64_t(EngineRand()) * maximum) / 32768) : 0u;
    const AffixManager* affixes = AffixManager::GetInstance();
    if (!affixes)
        return;
    // A set, so a name listed twice gets no better odds.
    std::set<int> candidates;
    for (const CStr& name : m_affixNames)
    {
        const int id = affixes->GetAffixIdNoCase(name, info->m_resourceType);
        if (id != -1)
            candidates.insert(id);
    }
    unsigned applied = 0;
    // Each pass erases at least the chosen id, so the loop ends even if every affix is refused;
    // refusals do not count as applied. With candidates 4, 7 and 9, where 4 and 7 share a group,
    // applying 4 leaves only 9, so a count of 3 gives at most two affixes.
    while (applied < count && !candidates.empty())
    {
        auto chosen = candidates.begin();
        std::advance(chosen, RandomIntDiv(int(candidates.size())));
        const int id = *chosen;
        const Affix* affix = affixes->GetAffix(id);
        if (affix && object->ApplyAffix(affix))
        {
            // One affix of each group.
            if (affix->m_group)
                for (int sibling : affix->m_group->m_affixIds)
                    candidates.erase(sibling);
            candidates.erase(id);
            ++applied;
        }
        else
            candidates.erase(id);
    }
}
