/*
 * Owns the quests in a list where a quest's position is its id, and keeps a name index beside it
 * for lookups. AddQuest numbers and indexes a quest, and later renames reach the index through
 * OnQuestRenamed. LinkAll turns names into ids and has to run after all quests are added, since a
 * name can refer to a quest later in the list. Validate then checks that the list, the index, the
 * links and the mutex groups agree.
 */
#include "Quest.h"

#include "core/Log.h"

#include <algorithm>

QuestManager::QuestManager() {}

QuestManager::~QuestManager()
{
    Clear();
}

// A quest may be added only once, because Clear deletes every list entry.
int QuestManager::AddQuest(Quest* quest)
{
    if (!quest)
        return -1;
    m_quests.push_back(quest);
    quest->m_id = static_cast<int>(m_quests.size()) - 1;
    quest->m_manager = this;
    // Indexing reads the quest's id and name, so it has to follow the numbering.
    IndexQuest(quest);
    return quest->m_id;
}

Quest* QuestManager::GetQuest(int id)
{
    if (id < 0 || id >= static_cast<int>(m_quests.size()))
        return nullptr;
    return m_quests[id];
}

int QuestManager::GetQuestIdByName(const CStr& name) const
{
    auto it = m_nameIndex.find(name);
    // The lists are ascending, so the front is the lowest id, the earliest quest of that name.
    return it == m_nameIndex.end() || it->second.empty() ? -1 : it->second.front();
}

const MutexGroup* QuestManager::FindMutexOfQuest(int id) const
{
    for (const MutexGroup& group : m_mutexes)
        if (group.count(id))
            return &group;
    return nullptr;
}

void QuestManager::Clear()
{
    for (Quest* quest : m_quests)
    {
        // Detached first, so a rename during destruction cannot reach this index.
        quest->m_manager = nullptr;
        delete quest;
    }
    m_quests.clear();
    m_mutexes.clear();
    m_nameIndex.clear();
}

void QuestManager::IndexQuest(Quest* quest)
{
    IdList& ids = m_nameIndex[quest->m_name];
    // Inserting at the lower bound keeps the list ascending: quest 5 joining {2, 7} gives {2, 5,
    // 7}, and lookups still answer 2.
    ids.insert(std::lower_bound(ids.begin(), ids.end(), quest->m_id), quest->m_id);
}

// The name is passed in because the quest already carries its new one when this runs. Emptied
// lists are dropped, so unused names do not pile up in the index.
void QuestManager::UnindexQuest(Quest* quest, const CStr& name)
{
    auto it = m_nameIndex.find(name);
    if (it == m_nameIndex.end())
        return;
    IdList& ids = it->second;
    auto pos = std::lower_bound(ids.begin(), ids.end(), quest->m_id);
    if (pos != ids.end() && *pos == quest->m_id)
        ids.erase(pos);
    if (ids.empty())
        m_nameIndex.erase(it);
}

void QuestManager::OnQuestRenamed(Quest* quest, const CStr& oldName)
{
    UnindexQuest(quest, oldName);
    IndexQuest(quest);
}

// Two passes are needed because ResolveLinks also writes into other quests' dependent lists. If
// quest 0 has quest 1 as a preceding quest, clearing quest 1 after resolving quest 0 would lose
// that entry.
void QuestManager::LinkAll()
{
    for (Quest* quest : m_quests)
        quest->ClearIdLinks();
    for (Quest* quest : m_quests)
        quest->ResolveLinks();
}

namespace {

bool Fail(CStr* why, const CStr& text)
{
    if (why)
        *why = text;
    return false;
}

int Count(const IdList& list, int id)
{
    return static_cast<int>(std::count(list.begin(), list.end(), id));
}

}  // namespace

// Changes nothing and stops at the first broken rule; why is left untouched on success.
bool QuestManager::Validate(CStr* why)
{
    // The name index holds exactly the quests, each under its own name.
    size_t indexed = 0;
    for (auto& entry : m_nameIndex)
    {
        indexed += entry.second.size();
        if (!std::is_sorted(entry.second.begin(), entry.second.end()))
            return Fail(why, CStr("name index out of order for ") + entry.first);
        for (int id : entry.second)
        {
            Quest* q = GetQuest(id);
            if (!q || q->GetName() != entry.first)
                return Fail(why, CStr("name index stale for ") + entry.first);
        }
    }
    // With two quests named A and one named B the lists hold 2 + 1 = 3 ids, which must equal the
    // quest count.
    if (indexed != m_quests.size())
        return Fail(why, "name index does not cover every quest");

    int lastId = -1;
    for (Quest* q : m_quests)
    {
        const CStr& name = q->GetName();
        if (q->m_manager != this || GetQuest(q->GetId()) != q)
            return Fail(why, CStr("quest not reachable by its id: ") + name);
        if (q->GetId() <= lastId)
            return Fail(why, CStr("ids do not grow in list order at ") + name);
        lastId = q->GetId();

        // Parent and sub-quests point at each other, by name and by id.
        if (q->GetParentId() != -1)
        {
            Quest* parent = GetQuest(q->GetParentId());
            if (!parent || parent->GetName() != q->GetParentName())
                return Fail(why, CStr("parent link broken: ") + name);
            if (!Count(parent->GetSubQuestIds(), q->GetId()))
                return Fail(why, CStr("parent does not list its sub-quest: ") + name);
        }
        const IdList& subIds = q->GetSubQuestIds();
        // Equal sizes also make it valid to index the names with i below. An unresolved -1 passes
        // here but fails in the loop, where GetQuest answers null.
        if (subIds.size() != q->m_subQuestNames.size())
            return Fail(why, CStr("sub-quest names and ids differ: ") + name);
        for (size_t i = 0; i < subIds.size(); ++i)
        {
            Quest* sub = GetQuest(subIds[i]);
            if (!sub || sub->GetName() != q->m_subQuestNames[i] || sub->GetParentId() != q->GetId())
                return Fail(why, CStr("sub-quest link broken: ") + name);
        }

        // Every preceding id names a listed preceding quest and records this
        // quest as often among its dependents as this quest names it.
        for (int pid : q->GetPrecedingIds())
        {
            Quest* pre = GetQuest(pid);
            if (!pre || std::find(q->m_precedingQuests.begin(), q->m_precedingQuests.end(), pre->GetName()) ==
                            q->m_precedingQuests.end())
                return Fail(why, CStr("preceding id without its name: ") + name);
            // Counts are compared, not mere presence: a quest named twice as preceding must hold
            // this id twice.
            if (Count(pre->GetDependentIds(), q->GetId()) != Count(q->GetPrecedingIds(), pid))
                return Fail(why, CStr("dependent list out of step: ") + pre->GetName() + " / " + name);
        }
        for (int did : q->GetDependentIds())
        {
            Quest* dep = GetQuest(did);
            // The reverse direction catches dependents left behind after a preceding link was
            // removed.
            if (!dep || !Count(dep->GetPrecedingIds(), q->GetId()))
                return Fail(why, CStr("dependent without preceding link: ") + name);
        }
    }
    // Only unknown ids are rejected; a quest in two groups passes, and FindMutexOfQuest answers
    // the first.
    for (const MutexGroup& group : m_mutexes)
        for (int id : group)
            if (!GetQuest(id))
                return Fail(why, CStr("mutex group holds unknown id ") + CStr(id));
    return true;
}
