/*
 * Keeps a list of prototype names and tops up a repository with random picks from it. LoadFromXML
 * collects the names, PostLoad turns them into ids and Fill draws from them. PostLoad has to run
 * before Fill, since an unresolved id of -1 ends the fill at its first draw.
 */
#include "Server/Objects/RepositoryObjectsGenerator.h"

#include "Server/DataFile.h"
#include "Server/GeomRepository.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/ObjectHelpers.h"
#include "core/Log.h"
#include "core/XmlFile.h"

bool RepositoryObjectsGeneratorPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    ForEachChildElement(doc, element, "Object", [this](XmlNode* object) {
        Entry entry;
        XmlGetAttributeString(entry.prototypeName, object, "PrototypeName");
        if (entry.prototypeName.empty())
        {
            KLOG(LOG_LEVEL_ERROR,
                 "Error: empty prototype name for object in RepositoryObjectsGenerator '" + m_name + "'");
            return;
        }
        // Duplicates are kept, so a name listed twice holds two of the indices Fill can draw.
        m_entries.push_back(entry);
    });
    return true;
}

void RepositoryObjectsGeneratorPrototypeInfo::PostLoad()
{
    for (Entry& entry : m_entries)
    {
        entry.prototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(entry.prototypeName) : -1;
        if (entry.prototypeId == -1)
            KLOG(LOG_LEVEL_ERROR, "Error: Unknown Object prototype: '" + entry.prototypeName + "'");
    }
}

void RepositoryObjectsGeneratorPrototypeInfo::Fill(unsigned targetItemCount, GeomRepository* repository) const
{
    // An empty list must leave here, or the draw below would be asked for a number out of 0.
    if (m_entries.empty() || !repository)
        return;
    for (;;)
    {
        // With 3 items, a target of 5 and adds that each raise the count by one, three draws are
        // made: two add, the third finds the target met.
        const int k = RandomIntDiv(int(m_entries.size()));
        if (unsigned(repository->GetNumItems()) >= targetItemCount)
            return;
        const int id = m_entries[size_t(k)].prototypeId;
        if (id == -1 || !repository->AddItemsOfPrototype(id, 1))
            return;
    }
}
