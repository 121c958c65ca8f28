/*
 * Looks quests up by name or id, then adds, deletes, renames or refiles them and mends the records
 * that refer to them. A quest is held in the m_quests list, the name index and m_byId, and its
 * links to preceding and sub-quests are kept both as names and as ids, so an edit has to touch
 * both forms. Names go through GetQuestIdByName to an id and through GetQuest to the object;
 * partners that resolve to nothing are skipped. Edits that change which names resolve end by
 * renewing the mutex id groups.
 */
#include "PvQuestManager.h"

#include "core/Log.h"
#include "core/clazz.h"

#include <algorithm>
#include <cstring>

namespace {

// Null for a null quest and for a quest of another type, so callers test the result.
PvQuest* Pv(Quest* quest)
{
    return dynamic_cast<PvQuest*>(quest);
}

bool HoldsSpace(const CStr& name)
{
    return strchr(name.c_str(), ' ') != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// PvQuest

namespace {
Quest* MakePvQuest()
{
    return new PvQuest;
}
}  // namespace

// Passes a factory, so the quests made through it are PvQuests; the folder code here skips other
// types.
bool PvQuest::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    return LoadElement(doc, node, &MakePvQuest);
}

// Takes the folder of the highest ancestor that can be found. With A over B over C, C steps to B,
// then to A, and takes A's folder. Without a resolved parent the folder stays as it was.
void PvQuest::ResolveLinks()
{
    Quest::ResolveLinks();
    QuestManager* manager = GetManager() ? GetManager() : g_QuestManager;
    if (!manager || !manager->GetQuest(GetParentId()))
        return;
    // Walk up by name: in post-order the ancestors are not linked yet.
    Quest* top = nullptr;
    const CStr* parentName = &GetParentName();
    // The quest count bounds the walk, so parent names that form a loop still end it.
    for (int steps = manager->GetQuestCount(); steps-- > 0 && !parentName->empty();)
    {
        Quest* parent = manager->GetQuest(manager->GetQuestIdByName(*parentName));
        if (!parent || parent == this)
            break;
        top = parent;
        parentName = &parent->GetParentName();
    }
    if (PvQuest* pvTop = Pv(top))
        m_folder = pvTop->GetFolder();
}

// ---------------------------------------------------------------------------
// QuestFolderList

bool QuestFolderList::HasItems(const CStr& path)
{
    Object* folder = FindFolder(path);
    return folder && !m_manager->GetQuestsInFolder(folder).empty();
}

// Deletes the top-level quests filed directly in the folder; their sub-quests go through
// DeleteQuest's recursion. Quests in child folders are not matched.
void QuestFolderList::DeleteItems(const CStr& path)
{
    Object* folder = FindFolder(path);
    if (!folder)
        return;
    // Names are copied first because each deletion frees quests, which would leave the pointers
    // from GetQuestsInFolder dangling.
    std::vector<CStr> names;
    for (PvQuest* quest : m_manager->GetQuestsInFolder(folder))
        if (quest->GetParentId() == -1)
            names.push_back(quest->GetName());
    for (const CStr& name : names)
        m_manager->DeleteQuest(name, true);
}

CStr QuestFolderList::GetPathForQuest(PvQuest* quest)
{
    if (!quest)
        return CStr();
    CStr folderPath = GetFolderPath(quest->GetFolder());
    CStr path = quest->GetName();
    // The path grows from the quest outwards: C under B under A gives A/B/C behind the folder
    // path. The seen set stops a parent chain that loops. A parent in another folder is only
    // logged; the path keeps the quest's own folder.
    std::set<Quest*> seen;
    for (Quest* parent = m_manager->GetQuest(quest->GetParentId()); parent && seen.insert(parent).second;
         parent = m_manager->GetQuest(parent->GetParentId()))
    {
        path = parent->GetName() + "/" + path;
        PvQuest* pvParent = Pv(parent);
        Object* parentFolder = pvParent ? pvParent->GetFolder() : nullptr;
        if (parentFolder != quest->GetFolder())
            KLOG(LOG_LEVEL_INFO, CStr("QuestFolderList::GetPathForQuest error - parent folder (") + folderPath +
                                     ") for quest " + quest->GetName() + " is not equal parent quest folder (" +
                                     GetFolderPath(parentFolder));
    }
    return folderPath + "/" + path;
}

// ---------------------------------------------------------------------------
// PvQuestManager: quests

PvQuestManager::PvQuestManager() : m_folders(new QuestFolderList(this)) {}

// Quests hold plain pointers to folders, so they go before the tree does.
PvQuestManager::~PvQuestManager()
{
    QuestManager::Clear();
    delete m_folders;
}

// Returns the new id, or -1 on refusal, in which case the quest is not stored and stays with the
// caller. Spaces are refused only outside a load, so loaded quests may have them in their names.
int PvQuestManager::AddQuest(Quest* quest)
{
    if (!quest)
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestManager::AddQuest error - null quest");
        return -1;
    }
    const CStr& name = quest->GetName();
    if (name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestManager::AddQuest error - empty quest name");
        return -1;
    }
    if (GetQuestIdByName(name) != -1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::AddQuest error - questn with name ") + name + " already exists");
        return -1;
    }
    if (!m_loading && HoldsSpace(name))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::AddQuest error - quest name \"") + name +
                                 "\" holds a space, which the lists of quest names cannot store");
        return -1;
    }
    // Taken after the last refusal, so a refused quest uses up no id.
    int id = m_nextId++;
    m_quests.push_back(quest);
    quest->m_id = id;
    quest->m_manager = this;
    IndexQuest(quest);
    m_byId[id] = quest;
    if (quest->GetParentId() != -1)
        if (Quest* parent = GetQuest(quest->GetParentId()))
            parent->AddSubQuest(name, id);
    if (!m_loading)
    {
        // Links that the quest brings, and names that now name it.
        for (int pid : IdList(quest->m_precedingIds))
            quest->LinkDependent(pid);
        // One link is made per mention: a quest that lists this name twice gets the id twice and
        // appears twice among the dependents. RenameQuest counts on the same rule.
        for (Quest* other : m_quests)
            for (const CStr& pre : other->m_precedingQuests)
                if (other != quest && pre == name)
                    other->m_precedingIds.push_back(id), quest->m_dependentIds.push_back(other->m_id);
        RebuildIdGroups();
    }
    return id;
}

Quest* PvQuestManager::GetQuest(int id)
{
    if (id == -1)
        return nullptr;
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

PvQuest* PvQuestManager::FindQuestByName(const CStr& name)
{
    return Pv(GetQuest(GetQuestIdByName(name)));
}

std::vector<PvQuest*> PvQuestManager::GetQuestsInFolder(const Object* folder) const
{
    std::vector<PvQuest*> out;
    for (Quest* q : m_quests)
        if (PvQuest* pv = Pv(q))
            if (pv->GetFolder() == folder)
                out.push_back(pv);
    return out;
}

// Adds the names below the given quest, not the quest itself: A over B over C gives B and C for A.
// A name already in the set is not followed again, which ends loops; a sub-quest name without a
// quest is still added.
void PvQuestManager::CollectSubQuestNames(NameSet& names, const CStr& name)
{
    if (name.empty())
        return;
    Quest* quest = GetQuest(GetQuestIdByName(name));
    if (!quest)
        return;
    for (const CStr& sub : quest->GetSubQuestNames())
        if (names.insert(sub).second)
            CollectSubQuestNames(names, sub);
}

// Ids start again from 0, so an id kept from before this call may later name a different quest.
void PvQuestManager::Clear()
{
    QuestManager::Clear();
    m_byId.clear();
    m_nameGroups.clear();
    m_folders->Clear();
    m_fileName = CStr();
    m_nextId = 0;
    m_loadErrors = false;
}

// Works from the outside in: sub-quests first, then groups and links that mention the quest, then
// the list and indexes, and the object last. The name and id must still resolve while the links
// are undone.
bool PvQuestManager::DeleteQuest(const CStr& name, bool withSubQuests)
{
    if (name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestManager::DeleteQuest error - empty quest name");
        return false;
    }
    int id = GetQuestIdByName(name);
    if (id == -1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::DeleteQuest error - quest with name ") + name + " not found");
        return false;
    }
    Quest* quest = GetQuest(id);
    if (!quest)
        return false;
    if (!quest->GetSubQuestNames().empty() && !withSubQuests)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::DeleteQuest error - child quests exist in quest") + name);
        return false;
    }
    // Iterates over a copy, since each deleted sub-quest takes itself out of this quest's list.
    for (int subId : IdList(quest->GetSubQuestIds()))
        if (Quest* sub = GetQuest(subId))
            if (!DeleteQuest(CStr(sub->GetName()), withSubQuests))
                return false;
    // Sub-quest names without a quest behind them go with it.
    quest->m_subQuestNames.clear();

    // Each pass takes the name out of one group, so groups {A,B} and {A,C} become {B} and {C} when
    // A goes. The set is copied because SetMutex overwrites the one that group points to. A group
    // left empty keeps its place in the list.
    while (const NameSet* group = FindMutexGroup(name))
    {
        NameSet copy = *group;
        int index = FindMutexIndex(copy);
        copy.erase(name);
        SetMutex(index, copy);
    }
    if (Quest* parent = GetQuest(quest->GetParentId()))
        parent->RemoveSubQuest(name, id);
    for (int dependent : IdList(quest->GetDependentIds()))
        if (Quest* d = GetQuest(dependent))
            while (std::find(d->m_precedingQuests.begin(), d->m_precedingQuests.end(), name) !=
                   d->m_precedingQuests.end())
                d->RemovePrecedingQuest(name, id);
    for (const CStr& pre : NameList(quest->GetPrecedingQuests()))
        if (Quest* p = GetQuest(GetQuestIdByName(pre)))
            p->RemoveDependentQuest(name);

    auto it = std::find(m_quests.begin(), m_quests.end(), quest);
    if (it == m_quests.end())
        return false;
    m_quests.erase(it);
    UnindexQuest(quest, quest->GetName());
    m_byId.erase(id);
    quest->m_manager = nullptr;
    delete quest;
    return true;
}

bool PvQuestManager::RenameQuest(Quest* quest, const CStr& newName)
{
    if (!quest || newName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestManager::RenameQuest error - null quest or empty new name");
        return false;
    }
    Quest* holder = GetQuest(GetQuestIdByName(newName));
    if (holder && holder != quest)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::RenameQuest error - quest with name ") + newName + " already exists");
        return false;
    }
    // Tested before the space check, so a loaded quest whose name has a space can be given its
    // present name again without a refusal.
    if (newName == quest->GetName())
        return true;
    if (HoldsSpace(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::RenameQuest error - quest name \"") + newName +
                                 "\" holds a space, which the lists of quest names cannot store");
        return false;
    }
    // A copy, because SetName below replaces the name while the groups still have to be searched
    // for the old one.
    const CStr oldName = quest->GetName();
    const int id = quest->GetId();
    if (Quest* parent = GetQuest(quest->GetParentId()))
    {
        parent->RemoveSubQuest(oldName, id);
        parent->AddSubQuest(newName, id);
    }
    for (int subId : quest->GetSubQuestIds())
        if (Quest* sub = GetQuest(subId))
            sub->SetParent(newName, id);
    // Dependents can repeat, one per mention; 7, 3, 7 becomes 3, 7, so each is relinked once. One
    // that listed the old name twice has both removed before the new name is added.
    IdList dependents = quest->GetDependentIds();
    std::sort(dependents.begin(), dependents.end());
    dependents.erase(std::unique(dependents.begin(), dependents.end()), dependents.end());
    for (int dependent : dependents)
        if (Quest* d = GetQuest(dependent))
        {
            while (std::find(d->m_precedingQuests.begin(), d->m_precedingQuests.end(), oldName) !=
                   d->m_precedingQuests.end())
                d->RemovePrecedingQuest(oldName, id);
            d->AddPrecedingQuest(newName, id);
        }
    // The new name is set before the groups are rebuilt, so their ids hold
    // the renamed quest.
    quest->SetName(newName);
    for (NameSet& group : m_nameGroups)
        if (group.erase(oldName))
            group.insert(newName);
    // Quests that named the new name before any quest had it link to it now.
    for (Quest* other : m_quests)
    {
        if (other == quest)
            continue;
        // Only the shortfall is added: two mentions and one existing link give one more link, so
        // dependents relinked above are not linked twice.
        int named = static_cast<int>(std::count(other->m_precedingQuests.begin(), other->m_precedingQuests.end(), newName));
        int linked = static_cast<int>(std::count(other->m_precedingIds.begin(), other->m_precedingIds.end(), id));
        for (; linked < named; ++linked)
        {
            other->m_precedingIds.push_back(id);
            quest->m_dependentIds.push_back(other->GetId());
        }
    }
    RebuildIdGroups();
    return true;
}

// Keeps a sub-quest in its parent's folder, as Validate demands. Moving one elsewhere detaches it
// and makes it top-level, while its own descendants move along and stay attached.
void PvQuestManager::SetQuestFolder(PvQuest* quest, Object* folder)
{
    if (!quest || quest->GetFolder() == folder)
        return;
    if (PvQuest* parent = Pv(GetQuest(quest->GetParentId())))
        if (parent->GetFolder() != folder)
        {
            quest->SetParent(CStr(), -1);
            parent->RemoveSubQuest(quest->GetName(), quest->GetId());
        }
    quest->SetFolder(folder);
    NameSet descendants;
    CollectSubQuestNames(descendants, quest->GetName());
    for (const CStr& name : descendants)
        if (PvQuest* d = FindQuestByName(name))
            d->SetFolder(folder);
}
