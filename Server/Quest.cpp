/*
 * Converts quest conditions to and from text and implements the editing and linking of a single
 * quest. Links are held twice, as names and as ids: the editing calls change both, while
 * ResolveLinks rebuilds the ids from the names through the manager. Preceding links are also
 * mirrored in the other quest's dependent list, so a quest needs its id from AddQuest before those
 * links can be recorded. Sub-quest edits change only this quest's side; the child's parent is set
 * separately with SetParent.
 */
#include "Quest.h"

#include "core/Log.h"

#include <algorithm>
#include <cstring>

QuestManager* g_QuestManager = nullptr;

namespace {

// The position in each of these tables is the stored value, so reordering entries changes what
// existing numbers mean.
const char* const kSubQuestsConditions[] = {"and", "or", "xor"};
const char* const kGiveOperators[] = {"all", "any"};
const char* const kGiveTypes[] = {"complete", "failed", "taken"};

// Erases one occurrence only. Dependent lists rely on this, since they hold an id once per link
// and removing one link must leave the others.
template <class T, class A>
bool RemoveFirst(std::vector<T, A>& list, const T& value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

template <class T, class A>
bool Contains(const std::vector<T, A>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The match is exact, case included; any other text, the empty one too, is logged and becomes 0,
// "and".
int StrToSubQuestsCondition(const CStr& text)
{
    for (int i = 0; i < 3; ++i)
        if (text == kSubQuestsConditions[i])
            return i;
    KLOG(LOG_LEVEL_ERROR, CStr("Error: undefined quest type: ") + text);
    return 0;
}

CStr SubQuestsConditionToStr(int value)
{
    if (value >= 0 && value < 3)
        return CStr(kSubQuestsConditions[value]);
    KLOG(LOG_LEVEL_ERROR, CStr("Error: undefined quest type: ") + CStr(value));
    return CStr();
}

// Searches for the words anywhere in the text, each half on its own. "any failed" gives op 1 and
// type 1; "failed" alone logs an error for the missing operator and keeps op 0 with type 1. Null
// or empty text means "all complete" and logs nothing.
void ParseConditionToGive(const char* text, ConditionToGive& out)
{
    out.op = 0;
    out.type = 0;
    if (!text || !*text)
        return;
    if (strstr(text, "all"))
        out.op = 0;
    else if (strstr(text, "any"))
        out.op = 1;
    else
        KLOG(LOG_LEVEL_ERROR, CStr("Error loading quests: incorrect condition: ") + text);
    if (strstr(text, "complete"))
        out.type = 0;
    else if (strstr(text, "failed"))
        out.type = 1;
    else if (strstr(text, "taken"))
        out.type = 2;
    else
        KLOG(LOG_LEVEL_ERROR, CStr("Error loading quests: incorrect condition: ") + text);
}

// Op 1 with type 2 gives "any taken", which ParseConditionToGive reads back to the same values. An
// out-of-range half becomes empty, but the space stays.
CStr ConditionToGiveToStr(const ConditionToGive& value)
{
    CStr op = value.op >= 0 && value.op < 2 ? CStr(kGiveOperators[value.op]) : CStr();
    CStr type = value.type >= 0 && value.type < 3 ? CStr(kGiveTypes[value.type]) : CStr();
    return op + " " + type;
}

// ---------------------------------------------------------------------------
// Quest

Quest::Quest() {}

Quest::~Quest() {}

// The owning manager wins; the global one serves quests that have not been added yet.
QuestManager* Quest::Lookup() const
{
    return m_manager ? m_manager : g_QuestManager;
}

bool Quest::AddSubQuest(const CStr& name, int id)
{
    if (name.empty() || Contains(m_subQuestNames, name))
        return false;
    m_subQuestNames.push_back(name);
    // An id of -1 means the quest is not known yet: only the name is kept, for ResolveLinks to
    // look up later.
    if (id != -1)
        m_subQuestIds.push_back(id);
    return true;
}

// Name and id are removed independently, so the caller must pass a matching pair. Absent entries
// are no error; only an empty name answers false.
bool Quest::RemoveSubQuest(const CStr& name, int id)
{
    if (name.empty())
        return false;
    RemoveFirst(m_subQuestNames, name);
    RemoveFirst(m_subQuestIds, id);
    return true;
}

// Unlike AddSubQuest, this keeps duplicates. A name without a quest gets no id, so for A, B, C
// with B unknown there are three names but two ids, and positions no longer correspond.
void Quest::SetSubQuests(const NameList& names)
{
    m_subQuestNames.assign(names.begin(), names.end());
    m_subQuestIds.clear();
    QuestManager* manager = Lookup();
    for (const CStr& name : names)
    {
        int id = manager ? manager->GetQuestIdByName(name) : -1;
        if (id != -1)
            m_subQuestIds.push_back(id);
    }
}

void Quest::LinkDependent(int precedingId)
{
    QuestManager* manager = Lookup();
    // A quest without an id is skipped, as it would otherwise be recorded as -1 in the other
    // quest's list.
    Quest* target = manager && m_id != -1 ? manager->GetQuest(precedingId) : nullptr;
    if (target)
        target->m_dependentIds.push_back(m_id);
}

void Quest::UnlinkDependent(int precedingId)
{
    QuestManager* manager = Lookup();
    Quest* target = manager && m_id != -1 ? manager->GetQuest(precedingId) : nullptr;
    if (target)
        RemoveFirst(target->m_dependentIds, m_id);
}

// A preceding quest names this quest among its dependents from the moment it
// is added, so renaming or deleting it later reaches this quest too.
bool Quest::AddPrecedingQuest(const CStr& name, int id)
{
    if (name.empty() || Contains(m_precedingQuests, name))
        return false;
    m_precedingQuests.push_back(name);
    if (id != -1)
    {
        m_precedingIds.push_back(id);
        LinkDependent(id);
    }
    return true;
}

bool Quest::RemovePrecedingQuest(const CStr& name, int id)
{
    RemoveFirst(m_precedingQuests, name);
    // Unlinks only if the id was really listed; otherwise the other quest could lose an entry that
    // belongs to a link still in place.
    if (RemoveFirst(m_precedingIds, id))
        UnlinkDependent(id);
    return true;
}

void Quest::SetPrecedingQuests(const NameList& names)
{
    // The old ids are the only record of which quests list this one, so they must be unlinked
    // before the list is cleared.
    for (int id : IdList(m_precedingIds))
        UnlinkDependent(id);
    m_precedingQuests.assign(names.begin(), names.end());
    m_precedingIds.clear();
    QuestManager* manager = Lookup();
    for (const CStr& name : names)
    {
        int id = manager ? manager->GetQuestIdByName(name) : -1;
        if (id != -1)
        {
            m_precedingIds.push_back(id);
            LinkDependent(id);
        }
    }
}

bool Quest::AddLevel(const CStr& name)
{
    // Only an empty name answers false; a level already listed answers true and is not added
    // twice.
    if (name.empty())
        return false;
    if (!Contains(m_levels, name))
        m_levels.push_back(name);
    return true;
}

void Quest::SetLevels(const NameList& names)
{
    m_levels.assign(names.begin(), names.end());
}

bool Quest::RemoveDependentQuest(const CStr& name)
{
    QuestManager* manager = Lookup();
    int id = manager ? manager->GetQuestIdByName(name) : -1;
    if (id != -1)
        RemoveFirst(m_dependentIds, id);
    return true;
}

void Quest::SetParent(const CStr& name, int id)
{
    // A quest cannot become its own parent; such a call leaves the old parent in place.
    if (name == m_name)
        return;
    m_parentName = name;
    m_parentId = id;
}

void Quest::SetName(const CStr& name)
{
    // The index is still keyed by the old name, so a copy must be taken before the assignment for
    // OnQuestRenamed to find the entry.
    CStr old = m_name;
    m_name = name;
    if (m_manager)
        m_manager->OnQuestRenamed(this, old);
}

void Quest::ClearIdLinks()
{
    m_parentId = -1;
    m_subQuestIds.clear();
    m_dependentIds.clear();
    m_precedingIds.clear();
}

void Quest::ResolveLinks()
{
    QuestManager* manager = Lookup();
    if (!manager)
        return;
    m_parentId = manager->GetQuestIdByName(m_parentName);
    // An unknown sub-quest is stored as -1, which keeps ids and names at the same positions; an
    // unknown preceding quest below is logged and left out.
    for (const CStr& name : m_subQuestNames)
        m_subQuestIds.push_back(manager->GetQuestIdByName(name));
    for (const CStr& name : m_precedingQuests)
    {
        int id = manager->GetQuestIdByName(name);
        if (id == -1)
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error: quest '") + name + "' does not exist");
            continue;
        }
        m_precedingIds.push_back(id);
        if (Quest* target = manager->GetQuest(id))
            target->m_dependentIds.push_back(m_id);
    }
}

// Ids and list order count too, so two identical definitions at different positions in a manager
// are unequal. Only m_manager is left out.
bool Quest::operator==(const Quest& o) const
{
    return m_id == o.m_id && m_parentId == o.m_parentId && m_automatic == o.m_automatic &&
           m_subQuestIds == o.m_subQuestIds && m_subQuestsCondition == o.m_subQuestsCondition &&
           m_checkAll == o.m_checkAll && m_dependentIds == o.m_dependentIds &&
           m_precedingIds == o.m_precedingIds && m_conditionToGive == o.m_conditionToGive &&
           m_name == o.m_name && m_parentName == o.m_parentName && m_subQuestNames == o.m_subQuestNames &&
           m_precedingQuests == o.m_precedingQuests && m_onComplete == o.m_onComplete &&
           m_onFail == o.m_onFail && m_onTake == o.m_onTake && m_onCanBeGiven == o.m_onCanBeGiven &&
           m_timeForComplete == o.m_timeForComplete && m_levels == o.m_levels;
}
