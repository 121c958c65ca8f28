/*
 * Takes a kind and two object ids through one path: both ends are looked up, the quest is created
 * from its prototype, filled in, priced, set up, logged and announced. The by-name entry only
 * turns names into ids first, so an unknown name arrives as -1 and ends in the same logged
 * failure. A null world ends there too.
 */
#include "Server/DynamicQuestManager.h"

#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"

const char* const DynamicQuestKindNames[DYNAMIC_QUEST_KIND_COUNT] = {"Destroy", "Reach", "Convoy", "Peace", "Hunt"};

DynamicQuestObject* DynamicQuestManager::CreateDynamicQuest(int kind, int targetId, int hirerId)
{
    QEL_ASSERT(kind >= 0 && kind < DYNAMIC_QUEST_KIND_COUNT);
    DynamicQuestGameObject* target = m_world ? m_world->FindObject(targetId) : nullptr;
    DynamicQuestGameObject* hirer = m_world ? m_world->FindObject(hirerId) : nullptr;
    DynamicQuestObject* quest = nullptr;
    // The range is tested as well as asserted, so a bad kind reaches the failure branch instead of
    // indexing past the names.
    if (target && hirer && kind >= 0 && kind < DYNAMIC_QUEST_KIND_COUNT)
    {
        int prototype = m_world->GetPrototypeIdByName(CStr("dynamicQuest") + DynamicQuestKindNames[kind]);
        // A failed creation gives -1, which FindDynamicQuest answers with null. Kind 3 asks for
        // "dynamicQuestPeace".
        quest = m_world->FindDynamicQuest(m_world->CreateNewObject(prototype, CStr(), -1, -1));
    }
    if (!quest)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create dynamic quest");
        return nullptr;
    }
    quest->SetHirerId(hirer->GetId());
    quest->SetTargetId(target->GetId());
    quest->SetHirerName(hirer->GetName());
    quest->SetTargetName(target->GetName());
    if (kind == DYNAMIC_QUEST_PEACE)
    {
        // Peace is made with the target's side, not with the target.
        quest->SetTargetId(target->GetBelong());
        // A target of side 1005 gives "Belong_1005".
        quest->SetTargetName(CStr("Belong_") + CStr(target->GetBelong()));
    }
    // Priced only now, once the peace case has replaced the target.
    quest->SetReward(quest->ComputeReward());
    quest->SetUp();

    KLOG(LOG_LEVEL_INFO, quest->Describe() + " created");
    KLOG(LOG_LEVEL_INFO, CStr("targetName = '") + quest->GetTargetName() + "', hirerName = '" + quest->GetHirerName() +
                             "', reward = " + CStr(quest->GetReward()));
    m_world->PostMessage(APPMSG_DYNAMIC_QUEST_CREATED, quest->GetId(), hirer->GetId(), 0, 0);
    if (kind == DYNAMIC_QUEST_PEACE)
        m_world->PostMessage(APPMSG_DYNAMIC_QUEST_PEACE, 3, 0, 0, 0);
    return quest;
}

DynamicQuestObject* DynamicQuestManager::CreateDynamicQuestByNames(int kind, const CStr& targetName,
                                                                   const CStr& hirerName)
{
    int targetId = m_world ? m_world->GetIdByName(targetName) : -1;
    int hirerId = m_world ? m_world->GetIdByName(hirerName) : -1;
    return CreateDynamicQuest(kind, targetId, hirerId);
}
