/*
 * Moves one quest's state on: whether it can be given, whether its time has run out, whether a map
 * change ends it. These tests read the definition through GetQuest and do nothing when there is
 * none. A status change stores m_completeStatus first and then calls the manager's
 * SetCompleteStatus, which picks the script from the stored value. CheckTimeOut and CheckLevel
 * follow a failure with Recalc, which carries it to the related quests; Fail and SetStatus leave
 * that call to their caller.
 */
#include "Server/QuestState.h"

#include "Server/PassageData.h"
#include "Server/Quest.h"
#include "Server/QuestStateManager.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"

QuestCompleteStatus StrToQuestStatus(const CStr& text)
{
    if (text == "not_complete")
        return QUEST_NOT_COMPLETE;
    if (text == "complete")
        return QUEST_COMPLETE;
    if (text == "failed")
        return QUEST_FAILED;
    KLOG(LOG_LEVEL_ERROR, CStr("Error: undefined quest complete status: ") + text);
    return QUEST_NOT_COMPLETE;
}

CStr QuestStatusToStr(int status)
{
    switch (status)
    {
    case QUEST_NOT_COMPLETE:
        return "not_complete";
    case QUEST_COMPLETE:
        return "complete";
    case QUEST_FAILED:
        return "failed";
    default:
        KLOG(LOG_LEVEL_ERROR, "Error: undefined quest complete status: ");
        return "not_complete";
    }
}

QuestState::QuestState(int questId) : m_questId(questId) {}

Quest* QuestState::GetQuest() const
{
    return g_QuestManager ? g_QuestManager->GetQuest(m_questId) : nullptr;
}

void QuestState::UpdateCanBeGiven(QuestStateManager& manager)
{
    Quest* quest = GetQuest();
    if (!quest)
        return;
    bool before = m_bCanBeGiven;
    const IdList& preceding = quest->GetPrecedingIds();
    if (preceding.empty())
        m_bCanBeGiven = true;
    else
    {
        const ConditionToGive& condition = quest->GetConditionToGive();
        int matching = 0;
        for (int id : preceding)
        {
            // A preceding id without a state adds no match but still counts in preceding.size().
            // With op 0 and ids 3 and 7, where 3 matches and 7 has no state, 1 is compared with 2
            // and the quest cannot be given.
            QuestState* other = manager.GetState(id);
            if (!other)
                continue;
            bool match = (condition.type == 0 && other->m_completeStatus == QUEST_COMPLETE) ||
                         (condition.type == 1 && other->m_completeStatus == QUEST_FAILED) ||
                         (condition.type == 2 && other->m_bIsTaken);
            matching += match ? 1 : 0;
        }
        if (condition.op == 0)
            m_bCanBeGiven = matching == static_cast<int>(preceding.size());
        else if (condition.op == 1)
            m_bCanBeGiven = matching > 0;
    }
    // Only a change from false to true gets past this test, so evaluating an unchanged quest again
    // does not repeat its script.
    if (m_bCanBeGiven && !before)
    {
        manager.OnCanBeGiven(m_questId);
        if (quest->IsAutomatic())
            manager.TryTakeQuest(*this);
    }
}

void QuestState::CheckTimeOut(QuestStateManager& manager, int64_t now)
{
    Quest* quest = GetQuest();
    if (!quest || !m_bIsTaken || quest->GetTimeForComplete() <= 0)
        return;
    // The limit itself is still in time: taken at 1000 with a limit of 5000, the quest survives
    // 6000 and fails at 6001.
    if (now - m_takeTime > quest->GetTimeForComplete() && IsOpen())
    {
        // A time-out is a failure like any other: the parents, the mutex
        // group and the dependents follow.
        m_completeStatus = QUEST_FAILED;
        manager.SetCompleteStatus(m_questId);
        manager.Recalc(m_questId);
    }
}

void QuestState::CheckLevel(QuestStateManager& manager, const PassageData& passage)
{
    Quest* quest = GetQuest();
    if (!quest || !m_bIsTaken || quest->GetLevels().empty())
        return;
    for (const CStr& level : quest->GetLevels())
        if (level == passage.m_targetMap)
            return;
    // The state itself, not a lookup by name: names need not be unique.
    if (Fail(manager))
        manager.Recalc(m_questId);
}

int64_t QuestState::GetTakeTime() const
{
    if (!m_bIsTaken)
        g_Kernel->OnAssert(CStr(__FILE__ ":") + CStr(__LINE__), CStr("m_bIsTaken"));
    return m_takeTime;
}

bool QuestState::Fail(QuestStateManager& manager)
{
    return SetStatus(manager, QUEST_FAILED);
}

bool QuestState::SetStatus(QuestStateManager& manager, QuestCompleteStatus status)
{
    // The first final status wins. False tells the caller that nothing changed and no Recalc is
    // due.
    if (!IsOpen())
        return false;
    m_completeStatus = status;
    manager.SetCompleteStatus(m_questId);
    return true;
}

void QuestState::PostLoadedMessages(QuestStateManager& manager) const
{
    // Only the messages are posted; the quest's take and status scripts are not run for a loaded
    // state.
    if (m_bIsTaken)
        manager.PostQuestMessage(APPMSG_QUEST_TAKEN, m_questId);
    if (!IsOpen())
        manager.PostQuestMessage(APPMSG_QUEST_STATUS_CHANGED, m_questId);
}
