// Mutex groups of the editor's quest manager, the text tables of the
// ConditionToGive pair, and the manager's consistency check.
#include "PvQuestManager.h"

#include "core/Log.h"
#include "core/clazz.h"

#include <algorithm>

namespace {

// The position in each table is the number the conversions use, so "any" is 1 and "taken" is 2;
// reordering changes what existing numbers mean. The bounds 2 and 3 are written out in the
// functions below and must follow the table sizes.
const char* const kOperators[] = {"all", "any"};
const char* const kTypes[] = {"complete", "failed", "taken"};

}  // namespace

MutexGroup PvQuestManager::IdsOf(const NameSet& names) const
{
    MutexGroup ids;
    for (const CStr& name : names)
    {
        int id = GetQuestIdByName(name);
        if (id != -1)
            ids.insert(id);
    }
    return ids;
}

// Because empty results are skipped, positions can differ from m_nameGroups: if the first of two
// groups resolves to nothing, the second has id group 0. Never use an index from one list in the
// other.
void PvQuestManager::RebuildIdGroups()
{
    m_mutexes.clear();
    for (const NameSet& group : m_nameGroups)
    {
        MutexGroup ids = IdsOf(group);
        if (!ids.empty())
            m_mutexes.push_back(ids);
    }
}

// Unknown names and quests already in another group are only logged; the group is stored
// regardless. The check runs before the new group is added, so it cannot match itself.
bool PvQuestManager::AddMutex(const NameSet& names)
{
    for (const CStr& name : names)
    {
        int id = GetQuestIdByName(name);
        if (id == -1)
        {
            KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::AddMutex warning - quest with name ") + name + " does not exist");
            continue;
        }
        if (FindMutexOfQuest(id))
            KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::AddMutex warning - duplicate entrance quest name ") + name +
                                     " in mutexes");
    }
    m_nameGroups.push_back(names);
    RebuildIdGroups();
    return true;
}

// Matches the whole set, not a subset, and removes the first of several equal groups.
bool PvQuestManager::DeleteMutex(const NameSet& names)
{
    auto it = std::find(m_nameGroups.begin(), m_nameGroups.end(), names);
    if (it == m_nameGroups.end())
        return false;
    m_nameGroups.erase(it);
    RebuildIdGroups();
    return true;
}

// The index counts name groups. An empty set is accepted and keeps its slot, so later indexes do
// not shift; the -1 of a failed FindMutexIndex is refused.
bool PvQuestManager::SetMutex(int index, const NameSet& names)
{
    if (index < 0 || index >= static_cast<int>(m_nameGroups.size()))
        return false;
    m_nameGroups[index] = names;
    RebuildIdGroups();
    return true;
}

// The result points into m_nameGroups, so copy the group before changing the list, as DeleteQuest
// does.
const NameSet* PvQuestManager::FindMutexGroup(const CStr& name) const
{
    if (name.empty())
        return nullptr;
    for (const NameSet& group : m_nameGroups)
        if (group.count(name))
            return &group;
    return nullptr;
}

int PvQuestManager::FindMutexIndex(const NameSet& names) const
{
    if (names.empty())
        return -1;
    for (size_t i = 0; i < m_nameGroups.size(); ++i)
        if (m_nameGroups[i] == names)
            return static_cast<int>(i);
    return -1;
}

// Unknown text is logged and gives 0, the same result as "all".
int PvQuestManager::Str2ConditionToGiveOperator(const CStr& text)
{
    for (int i = 0; i < 2; ++i)
        if (text == kOperators[i])
            return i;
    KLOG(LOG_LEVEL_INFO, "PvQuestManager::Str2ConditionToGiveOperator error - invalid operator name");
    return 0;
}

CStr PvQuestManager::ConditionToGiveOperator2Str(int value)
{
    if (value >= 0 && value < 2)
        return CStr(kOperators[value]);
    KLOG(LOG_LEVEL_INFO, "PvQuestManager::ConditionToGiveOperator2Str error - invalid operator");
    return CStr();
}

int PvQuestManager::Str2ConditionToGiveType(const CStr& text)
{
    for (int i = 0; i < 3; ++i)
        if (text == kTypes[i])
            return i;
    KLOG(LOG_LEVEL_INFO, "PvQuestManager::Str2ConditionToGiveType error - invalid type name");
    return 0;
}

// 2 gives "taken"; -1 or 3 is logged and gives an empty string.
CStr PvQuestManager::ConditionToGiveType2Str(int value)
{
    if (value >= 0 && value < 3)
        return CStr(kTypes[value]);
    KLOG(LOG_LEVEL_INFO, "PvQuestManager::ConditionToGiveType2Str error - invalid type");
    return CStr();
}

// Stops at the first problem; why may be null when only the answer matters.
bool PvQuestManager::Validate(CStr* why)
{
    if (!QuestManager::Validate(why))
        return false;
    auto fail = [why](const CStr& text) {
        if (why)
            *why = text;
        return false;
    };
    if (m_byId.size() != m_quests.size())
        return fail("id map does not match the quest list");
    std::set<CStr> names;
    for (Quest* q : m_quests)
    {
        if (!names.insert(q->GetName()).second)
            return fail(CStr("two quests named ") + q->GetName());
        // AddQuest hands out the counter and then raises it, so with a counter of 5 the ids lie
        // below 5. A higher id could be handed out a second time.
        if (q->GetId() >= m_nextId)
            return fail(CStr("id not below the counter: ") + q->GetName());
        PvQuest* pv = dynamic_cast<PvQuest*>(q);
        if (!pv)
            continue;
        // Goes from folder to path and back, which must end at the same object. No folder at all
        // is accepted.
        if (pv->GetFolder() && m_folders->FindFolder(FolderList::GetFolderPath(pv->GetFolder())) != pv->GetFolder())
            return fail(CStr("quest filed outside the folder tree: ") + q->GetName());
        PvQuest* parent = dynamic_cast<PvQuest*>(GetQuest(q->GetParentId()));
        if (parent && parent->GetFolder() != pv->GetFolder())
            return fail(CStr("sub-quest filed apart from its parent: ") + q->GetName());
        if (q->GetParentId() == -1 && !q->GetParentName().empty())
            return fail(CStr("parent name without a parent: ") + q->GetName());
    }
    // Repeats the steps of RebuildIdGroups, order and skipped groups included, so a change there
    // must be made here too.
    MutexGroupList expected;
    for (const NameSet& group : m_nameGroups)
    {
        MutexGroup ids = IdsOf(group);
        if (!ids.empty())
            expected.push_back(ids);
    }
    if (expected != m_mutexes)
        return fail("mutex id groups do not match the name groups");
    CStr folderWhy;
    if (!m_folders->Validate(&folderWhy))
        return fail(folderWhy);
    return true;
}
