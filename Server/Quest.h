#pragma once
// Quest definitions of the game and their one manager.
//
// A Quest is the static definition of one quest: its name, its place in the
// tree of quests, the conditions that decide it, its scripts, time limit and
// levels. The QuestManager owns every Quest of the process (there is exactly
// one, reached through g_QuestManager), numbers them and keeps the groups of
// mutually exclusive quests as sets of ids.
//
// Names are the persistent links (the quests file stores names); the id
// lists are derived from them by ResolveLinks after a load and kept up by the
// editing operations. A quest that belongs to a manager keeps the manager's
// name index and the preceding quests' dependent lists current when its name
// or its preceding quests change. Nothing here raises errors: unknown texts
// and names are logged and replaced by defaults, lookups answer -1 or null.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class XmlDocument;
class XmlNode;
class QuestManager;

// How the sub-quests' outcomes decide the quest's outcome.
enum SubQuestsConditionKind
{
    SUBQUESTS_AND = 0,
    SUBQUESTS_OR = 1,
    SUBQUESTS_XOR = 2,
};

struct ConditionToGive
{
    int op = 0;    // 0 "all", 1 "any"
    int type = 0;  // 0 "complete", 1 "failed", 2 "taken"
    bool operator==(const ConditionToGive& o) const { return op == o.op && type == o.type; }
};

int StrToSubQuestsCondition(const CStr& text);
CStr SubQuestsConditionToStr(int value);
void ParseConditionToGive(const char* text, ConditionToGive& out);
CStr ConditionToGiveToStr(const ConditionToGive& value);

// Names handed into and out of quests (the page's controls, the files, the
// tests): values of the caller's.
typedef std::vector<CStr> NameList;
// What quests and their manager keep lives in the kernel's memory, as every
// engine container does, so the kernel's memory figures count it.
typedef std::vector<int, KernelAllocator<int>> IdList;
typedef std::vector<CStr, KernelAllocator<CStr>> QuestNameList;
// A mutex group: the ids of quests of which only one can succeed; the
// editor keeps the names too, as the quests file stores them.
typedef std::set<int, std::less<int>, KernelAllocator<int>> MutexGroup;
typedef std::set<CStr, std::less<CStr>, KernelAllocator<CStr>> MutexNameGroup;
typedef std::vector<MutexNameGroup, KernelAllocator<MutexNameGroup>> MutexNameGroupList;

class Quest
{
public:
    KERNEL_ALLOCATED

    Quest();
    virtual ~Quest();
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;

    // Reads one "quest" element and, recursively, its nested quests, which
    // are added to g_QuestManager before this quest (post-order).
    virtual bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    // Derives the id lists from the names; called once per quest after a
    // whole file was read. Appends, never clears.
    virtual void ResolveLinks();

    // Writes this quest into the element and its sub-quests into nested
    // elements; false when the document or element is missing or a sub-quest
    // id names no quest (the file still gets everything else).
    bool SaveToXml(XmlDocument* doc, XmlNode* node);

    // Editing; see each operation's contract in the quest model notes.
    bool AddSubQuest(const CStr& name, int id);
    bool RemoveSubQuest(const CStr& name, int id);
    void SetSubQuests(const NameList& names);
    bool AddPrecedingQuest(const CStr& name, int id);
    bool RemovePrecedingQuest(const CStr& name, int id);
    void SetPrecedingQuests(const NameList& names);
    bool AddLevel(const CStr& name);
    void SetLevels(const NameList& names);
    bool RemoveDependentQuest(const CStr& name);
    void SetParent(const CStr& name, int id);
    void SetName(const CStr& name);
    void SetOnComplete(const CStr& text) { m_onComplete = text; }
    void SetOnFail(const CStr& text) { m_onFail = text; }
    void SetOnTake(const CStr& text) { m_onTake = text; }
    void SetOnCanBeGiven(const CStr& text) { m_onCanBeGiven = text; }
    void SetAutomatic(bool on) { m_automatic = on; }
    void SetSubQuestsCondition(int value) { m_subQuestsCondition = value; }
    void SetCheckAll(bool on) { m_checkAll = on; }
    void SetConditionToGive(const ConditionToGive& value) { m_conditionToGive = value; }
    void SetTimeForComplete(int64_t value) { m_timeForComplete = value; }

    bool operator==(const Quest& other) const;
    bool operator!=(const Quest& other) const { return !(*this == other); }

    int GetId() const { return m_id; }
    int GetParentId() const { return m_parentId; }
    bool IsAutomatic() const { return m_automatic; }
    const IdList& GetSubQuestIds() const { return m_subQuestIds; }
    int GetSubQuestsCondition() const { return m_subQuestsCondition; }
    bool GetCheckAll() const { return m_checkAll; }
    const IdList& GetDependentIds() const { return m_dependentIds; }
    const IdList& GetPrecedingIds() const { return m_precedingIds; }
    const ConditionToGive& GetConditionToGive() const { return m_conditionToGive; }
    const CStr& GetName() const { return m_name; }
    const CStr& GetParentName() const { return m_parentName; }
    // The name lists are handed out as copies of the caller's.
    NameList GetSubQuestNames() const { return NameList(m_subQuestNames.begin(), m_subQuestNames.end()); }
    NameList GetPrecedingQuests() const { return NameList(m_precedingQuests.begin(), m_precedingQuests.end()); }
    const CStr& GetOnComplete() const { return m_onComplete; }
    const CStr& GetOnFail() const { return m_onFail; }
    const CStr& GetOnTake() const { return m_onTake; }
    const CStr& GetOnCanBeGiven() const { return m_onCanBeGiven; }
    int64_t GetTimeForComplete() const { return m_timeForComplete; }
    NameList GetLevels() const { return NameList(m_levels.begin(), m_levels.end()); }
    // The manager that owns the quest; null before AddQuest.
    QuestManager* GetManager() const { return m_manager; }

protected:
    typedef Quest* (*QuestFactory)();
    // The shared reader; make creates the objects for the nested quests.
    bool LoadElement(XmlDocument* doc, XmlNode* node, QuestFactory make);
    // Empties the id lists before linking.
    void ClearIdLinks();

private:
    friend class QuestManager;
    friend class PvQuestManager;

    // The manager that answers name and id lookups for this quest.
    QuestManager* Lookup() const;
    // Keeps the dependent list of the quest with that id in step with this
    // quest's preceding ids.
    void LinkDependent(int precedingId);
    void UnlinkDependent(int precedingId);

    int m_id = -1;
    int m_parentId = -1;
    bool m_automatic = false;
    IdList m_subQuestIds;
    int m_subQuestsCondition = SUBQUESTS_AND;
    bool m_checkAll = false;
    IdList m_dependentIds;
    IdList m_precedingIds;
    ConditionToGive m_conditionToGive;
    CStr m_name;
    CStr m_parentName;
    QuestNameList m_subQuestNames;
    QuestNameList m_precedingQuests;
    CStr m_onComplete;
    CStr m_onFail;
    CStr m_onTake;
    CStr m_onCanBeGiven;
    int64_t m_timeForComplete = -1;
    QuestNameList m_levels;

    QuestManager* m_manager = nullptr;
};

class QuestManager
{
public:
    KERNEL_ALLOCATED

    QuestManager();
    virtual ~QuestManager();
    QuestManager(const QuestManager&) = delete;
    QuestManager& operator=(const QuestManager&) = delete;

    // The game's reader: clears, reads every top-level quest, links, reads
    // the mutex groups (ids only). False for a missing or broken file or a
    // missing root "quests".
    virtual bool LoadFromXmlFile(const CStr& fileName);
    // Takes ownership; the id is the quest's position.
    virtual int AddQuest(Quest* quest);
    virtual Quest* GetQuest(int id);

    // Id of the first quest in list order with that name; -1 when none.
    int GetQuestIdByName(const CStr& name) const;
    // The first mutex group holding the id; null when none.
    const MutexGroup* FindMutexOfQuest(int id) const;
    void Clear();

    int GetQuestCount() const { return static_cast<int>(m_quests.size()); }
    Quest* GetQuestAt(int index) const { return m_quests[index]; }
    typedef std::vector<Quest*, KernelAllocator<Quest*>> QuestList;
    typedef std::vector<MutexGroup, KernelAllocator<MutexGroup>> MutexGroupList;
    // The quests in list order, as a copy of the caller's.
    std::vector<Quest*> GetQuests() const { return std::vector<Quest*>(m_quests.begin(), m_quests.end()); }
    const MutexGroupList& GetMutexGroups() const { return m_mutexes; }

    // Checks the manager's cross-references: ids, the name index, parent and
    // sub-quest links, preceding and dependent links, and the mutex id
    // groups. Answers false and puts the first broken rule into why.
    virtual bool Validate(CStr* why = nullptr);

protected:
    friend class Quest;

    // Finds the root "quests" of a parsed file, logging at the given level.
    static bool FindRoot(XmlDocument* doc, XmlNode* root, int level);
    // Reads "MutuallyExclusives"; nameGroups is null for the game.
    void LoadMutexes(XmlDocument* doc, XmlNode* root, MutexNameGroupList* nameGroups);
    void LinkAll();
    // Keeps the name index current.
    void IndexQuest(Quest* quest);
    void UnindexQuest(Quest* quest, const CStr& name);
    void OnQuestRenamed(Quest* quest, const CStr& oldName);

    QuestList m_quests;
    MutexGroupList m_mutexes;

private:
    // name -> ids of the quests with that name, ascending (ids grow in list
    // order in both managers, so the first is the first in list order).
    std::map<CStr, IdList, std::less<CStr>, KernelAllocator<std::pair<const CStr, IdList>>> m_nameIndex;
};

extern QuestManager* g_QuestManager;
