#pragma once
// QuestState: the run-time state of one quest of the game.
//
// One state per quest definition of g_QuestManager, owned by the
// QuestStateManager and indexed by quest id. The complete status leaves
// QUEST_NOT_COMPLETE once, for complete or failed, and never goes back; the
// taken flag only turns on; the can-be-given flag follows the quest's
// preceding quests. Every transition runs through the manager, which carries
// it on to the related quests (QuestStateManager.h).

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>

class Quest;
class QuestStateManager;
class XmlDocument;
class XmlNode;
struct PassageData;

enum QuestCompleteStatus
{
    QUEST_NOT_COMPLETE = 0,
    QUEST_COMPLETE = 1,
    QUEST_FAILED = 2,
};

// Engine messages posted to the application, first parameter the quest id.
enum
{
    APPMSG_QUEST_TAKEN = 66538,           // 0x103EA
    APPMSG_QUEST_STATUS_CHANGED = 66539,  // 0x103EB
};

// "not_complete", "complete", "failed"; any other text is logged and read as
// not complete.
QuestCompleteStatus StrToQuestStatus(const CStr& text);
CStr QuestStatusToStr(int status);

class QuestState
{
public:
    KERNEL_ALLOCATED

    explicit QuestState(int questId = -1);

    bool IsOpen() const { return m_completeStatus == QUEST_NOT_COMPLETE; }
    // The definition through g_QuestManager; null when the id names none.
    Quest* GetQuest() const;

    // Recomputes m_bCanBeGiven from the preceding quests; a change to true
    // runs the manager's OnCanBeGiven and takes an Automatic quest.
    void UpdateCanBeGiven(QuestStateManager& manager);
    // Fails a taken open quest whose time limit has passed.
    void CheckTimeOut(QuestStateManager& manager, int64_t now);
    // Fails a taken quest whose Levels do not hold the target map.
    void CheckLevel(QuestStateManager& manager, const PassageData& passage);
    // The take time; asking an untaken quest is misuse (asserted).
    int64_t GetTakeTime() const;
    // An open quest becomes failed and is announced; false when not open.
    bool Fail(QuestStateManager& manager);
    bool SetStatus(QuestStateManager& manager, QuestCompleteStatus status);

    // One "quest" element of the quest-state file.
    bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    bool SaveToXml(XmlDocument* doc, XmlNode* node);
    // The engine messages of a state just loaded.
    void PostLoadedMessages(QuestStateManager& manager) const;

    int m_questId;
    QuestCompleteStatus m_completeStatus = QUEST_NOT_COMPLETE;
    bool m_bIsTaken = false;
    bool m_bCanBeGiven = false;
    int64_t m_takeTime = 0;  // game milliseconds
};
