#pragma once
// The editor's quests: PvQuest (a Quest filed in an editor folder) and
// PvQuestManager, which keeps every cross-reference between quests
// consistent while the quests page adds, deletes, renames and moves quests
// and edits mutex groups, and reads and writes the quests file.
//
// The manager is the process's g_QuestManager while the editor runs. It owns
// its quests from AddQuest until DeleteQuest or Clear. Names are unique; ids
// come from a counter and are not reused until Clear. Mutex groups are kept
// by name (what the file stores) and, for the names that name a quest, by id.
//
// Refusals are logged at level 18 and answered with false, -1 or null;
// nothing is changed by a refused call, except that a recursive deletion
// stopped by a failing sub-quest keeps what it had deleted. A load that left
// out parts of its file answers false and LoadedWithErrors() tells it; the
// quests that did load stay. Saving writes a temporary file beside the
// target and renames it over the target only when everything was written.

#include "FolderList.h"
#include "Server/Quest.h"

#include <map>
#include <set>
#include <vector>

class PvQuest : public Quest
{
public:
    bool LoadFromXml(XmlDocument* doc, XmlNode* node) override;
    // Links by name, then files the quest in its top-level ancestor's
    // folder.
    void ResolveLinks() override;

    Object* GetFolder() const { return m_folder; }
    void SetFolder(Object* folder) { m_folder = folder; }

private:
    Object* m_folder = nullptr;
};

class PvQuestManager;

// The folder tree of quests; its items are the quests of one manager.
class QuestFolderList : public FolderList
{
public:
    explicit QuestFolderList(PvQuestManager* manager) : m_manager(manager) {}
    bool HasItems(const CStr& path) override;
    void DeleteItems(const CStr& path) override;
    CStr GetPathForQuest(PvQuest* quest);

private:
    PvQuestManager* m_manager;
};

// A mutex group by name, as the quests file stores it.
typedef MutexNameGroup NameSet;

class PvQuestManager : public QuestManager
{
public:
    PvQuestManager();
    ~PvQuestManager() override;

    bool LoadFromXmlFile(const CStr& fileName) override;
    int AddQuest(Quest* quest) override;
    Quest* GetQuest(int id) override;

    bool SaveToXmlFile(const CStr& fileName);
    bool SaveFolderToXml(Object* folder, XmlDocument* doc, XmlNode* parent);
    bool LoadedWithErrors() const { return m_loadErrors; }

    PvQuest* FindQuestByName(const CStr& name);
    std::vector<PvQuest*> GetQuestsInFolder(const Object* folder) const;
    void CollectSubQuestNames(NameSet& names, const CStr& name);
    bool DeleteQuest(const CStr& name, bool withSubQuests);
    bool RenameQuest(Quest* quest, const CStr& newName);
    void SetQuestFolder(PvQuest* quest, Object* folder);
    void Clear();

    bool AddMutex(const NameSet& names);
    bool DeleteMutex(const NameSet& names);
    bool SetMutex(int index, const NameSet& names);
    const NameSet* FindMutexGroup(const CStr& name) const;
    int FindMutexIndex(const NameSet& names) const;
    typedef MutexNameGroupList NameGroupList;
    const NameGroupList& GetMutexNameGroups() const { return m_nameGroups; }

    static int Str2ConditionToGiveOperator(const CStr& text);
    static CStr ConditionToGiveOperator2Str(int value);
    static int Str2ConditionToGiveType(const CStr& text);
    static CStr ConditionToGiveType2Str(int value);

    QuestFolderList* GetFolderList() const { return m_folders; }
    const CStr& GetFileName() const { return m_fileName; }
    // The file this data now stands for: a load sets it, and so does the
    // page after a save under another name.
    void SetFileName(const CStr& name) { m_fileName = name; }
    // The id the next added quest gets.
    int GetNextId() const { return m_nextId; }

    // The base checks plus unique names, folders of sub-quests, folders in
    // the tree and id groups that match the name groups.
    bool Validate(CStr* why = nullptr) override;

private:
    // The ids of the names that name a quest.
    MutexGroup IdsOf(const NameSet& names) const;
    // The id groups are the name groups resolved, in name-group order; a
    // group none of whose names names a quest has no id group.
    void RebuildIdGroups();
    void LoadTopLevel(XmlDocument* doc, XmlNode* node, Object* folder);

    QuestFolderList* m_folders;
    CStr m_fileName;
    NameGroupList m_nameGroups;
    int m_nextId = 0;

    std::map<int, Quest*, std::less<int>, KernelAllocator<std::pair<const int, Quest*>>> m_byId;
    bool m_loading = false;
    bool m_loadErrors = false;
};
