/*
 * Carries quest changes from scripts, time limits and map passages through the related quests. A
 * changing operation finds the state by name, alters it through TryTakeQuest, CompleteLeafQuest or
 * Fail, and calls Recalc only if that succeeded. Recalc climbs from the quest towards its root,
 * deriving statuses, refreshing dependents through PropagateCanBeGiven and failing the rest of a
 * mutex group. Quest scripts run synchronously inside these steps and may call the operations
 * again, so a state is changed before its script runs.
 */
#include "Server/QuestStateManager.h"

#include "Server/PassageData.h"
#include "Server/Quest.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "script/ScriptServer.h"

#include <set>

QuestStateManager* g_QuestStateManager = nullptr;

namespace {

QuestHost* g_questHost = nullptr;

const char* const kRegisteredName = "g_QuestStateManager";

void LogInvalidName(const char* operation, const CStr& name)
{
    KLOG(LOG_LEVEL_ERROR, CStr("Error in ") + operation + "(): invalid quest name: '" + name + "'");
}

}  // namespace

QuestStateManager::QuestStateManager() {}

QuestStateManager::~QuestStateManager()
{
    DeleteStates();
    // Another manager may be the global one by now, so the pointer is cleared only when it is this
    // manager's own.
    if (g_QuestStateManager == this)
        g_QuestStateManager = nullptr;
}

Object* QuestStateManager::Clone()
{
    g_Kernel->OnAssert(CStr(__FILE__ ":") + CStr(__LINE__), CStr("Object cannot be cloned"));
    return nullptr;
}

void QuestStateManager::SetHost(QuestHost* host) { g_questHost = host; }
QuestHost* QuestStateManager::GetHost() { return g_questHost; }

QuestStateManager* QuestStateManager::CreateGlobal()
{
    Object* object = g_Kernel->New("QuestStateManager");
    QuestStateManager* manager = object && object->IsKindOf(GetStaticClass())
                                     ? static_cast<QuestStateManager*>(object)
                                     : nullptr;
    if (!manager)
    {
        if (object)
            object->Release();
        return nullptr;
    }
    // Creation is checked before the old manager is touched, so a failure above leaves the
    // existing global in place.
    manager->AddRef();
    DestroyGlobal();
    g_QuestStateManager = manager;
    // DestroyGlobal frees the name only when the old manager holds it; an unrelated object
    // registered under it is removed here.
    g_Kernel->UnregisterObject(kRegisteredName);
    g_Kernel->RegisterObject(manager, kRegisteredName);
    return manager;
}

void QuestStateManager::DestroyGlobal()
{
    QuestStateManager* manager = g_QuestStateManager;
    if (!manager)
        return;
    if (g_Kernel->FindObject(kRegisteredName) == manager)
        g_Kernel->UnregisterObject(kRegisteredName);
    g_QuestStateManager = nullptr;
    manager->Release();
}

void QuestStateManager::DeleteStates()
{
    for (QuestState* state : m_states)
        delete state;
    m_states.clear();
    m_stateCount = 0;
}

int64_t QuestStateManager::GetGameTimeMs() const
{
    return g_questHost ? g_questHost->GetGameTimeMs() : 0;
}

void QuestStateManager::PostQuestMessage(int type, int questId) const
{
    if (g_questHost)
        g_questHost->PostMessage(type, questId, 0, 0, 0);
}

QuestState* QuestStateManager::GetState(int questId) const
{
    // Link ids are passed in unchecked, including the -1 of a quest without a parent, so an id
    // outside the list gives null. An id inside it can give null too, where no quest has that id.
    if (questId < 0 || questId >= static_cast<int>(m_states.size()))
        return nullptr;
    return m_states[questId];
}

QuestState* QuestStateManager::FindQuestState(const CStr& name) const
{
    return g_QuestManager ? GetState(g_QuestManager->GetQuestIdByName(name)) : nullptr;
}

// ---- operations by name ----

void QuestStateManager::TakeQuest(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
        return LogInvalidName("TakeQuest", name);
    // Only a finished quest that was never taken is reported here. One that was taken goes on to
    // TryTakeQuest, which returns false without an error line.
    if (!state->IsOpen() && !state->m_bIsTaken)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: attempt to take a quest which is already finished: '") + name + "'");
        return;
    }
    if (TryTakeQuest(*state))
        Recalc(state->m_questId);
}

void QuestStateManager::CompleteQuest(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
        return LogInvalidName("CompleteQuest", name);
    if (CompleteLeafQuest(*state))
        Recalc(state->m_questId);
}

void QuestStateManager::CompleteQuestIfTaken(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
        return LogInvalidName("CompleteQuest", name);
    if (state->m_bIsTaken && CompleteLeafQuest(*state))
        Recalc(state->m_questId);
}

void QuestStateManager::FailQuest(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
        return LogInvalidName("FailQuest", name);
    if (state->Fail(*this))
        Recalc(state->m_questId);
}

void QuestStateManager::FailQuestIfTaken(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
        return LogInvalidName("FailQuest", name);
    if (state->m_bIsTaken && state->Fail(*this))
        Recalc(state->m_questId);
}

bool QuestStateManager::IsQuestTaken(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
    {
        LogInvalidName("IsQuestTaken", name);
        return false;
    }
    return state->m_bIsTaken;
}

bool QuestStateManager::IsQuestComplete(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
    {
        LogInvalidName("IsQuestComplete", name);
        return false;
    }
    return state->m_completeStatus == QUEST_COMPLETE;
}

bool QuestStateManager::IsQuestFailed(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
    {
        LogInvalidName("IsQuestFailed", name);
        return false;
    }
    return state->m_completeStatus == QUEST_FAILED;
}

bool QuestStateManager::CanQuestBeQiven(const CStr& name)
{
    QuestState* state = FindQuestState(name);
    if (!state)
    {
        LogInvalidName("CanQuestBeQiven", name);
        return false;
    }
    // Taking or finishing a quest does not clear m_bCanBeGiven, so both are tested as well.
    return state->m_bCanBeGiven && !state->m_bIsTaken && state->IsOpen();
}

// ---- transitions ----

bool QuestStateManager::TryTakeQuest(QuestState& state)
{
    // A repeated take is refused silently, which keeps the first take time and so the running time
    // limit.
    if (state.m_bIsTaken)
        return false;
    Quest* quest = state.GetQuest();
    if (!state.m_bCanBeGiven)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: attempt to take a quest which cannot be given: '") +
                                  (quest ? quest->GetName() : CStr()) + "'");
        return false;
    }
    // A finished quest stays finished; taking it would announce a quest the
    // player can no longer do anything about.
    if (!state.IsOpen())
        return false;
    // Flag and time are set before DoTakeQuest runs the script, so a script that takes the same
    // quest again stops at the first test.
    state.m_bIsTaken = true;
    state.m_takeTime = GetGameTimeMs();
    DoTakeQuest(state.m_questId);
    return true;
}

void QuestStateManager::DoTakeQuest(int questId)
{
    Quest* quest = g_QuestManager ? g_QuestManager->GetQuest(questId) : nullptr;
    if (!quest)
        return;
    if (!quest->GetOnTake().empty())
        RunQuestScript(quest->GetOnTake(), CStr("TAKE_") + quest->GetName());
    PostQuestMessage(APPMSG_QUEST_TAKEN, questId);
    KLOG(LOG_LEVEL_INFO, CStr("Quest '") + quest->GetName() + "' is taken");
}

bool QuestStateManager::CompleteLeafQuest(QuestState& state)
{
    Quest* quest = state.GetQuest();
    if (!quest)
        return false;
    // A quest with sub-quests gets its completion from DeriveStatusFromSubQuests, so completing it
    // directly is refused. Failing it directly is allowed, since Fail has no such test.
    if (!quest->GetSubQuestIds().empty())
    {
        KLOG(LOG_LEVEL_ERROR,
             CStr("Error: the status COMPLETE is set directly for the non-leaf quest: '") + quest->GetName() + "'");
        return false;
    }
    return state.SetStatus(*this, QUEST_COMPLETE);
}

// Announces the status already stored in the state and changes none itself, so callers must write
// m_completeStatus first. The message is posted before the script runs, so messages caused by that
// script come after it.
void QuestStateManager::SetCompleteStatus(int questId)
{
    QuestState* state = GetState(questId);
    Quest* quest = state ? state->GetQuest() : nullptr;
    if (!quest)
        return;
    PostQuestMessage(APPMSG_QUEST_STATUS_CHANGED, questId);
    CStr script;
    switch (state->m_completeStatus)
    {
    case QUEST_COMPLETE:
        KLOG(LOG_LEVEL_INFO, CStr("Quest '") + quest->GetName() + "' is complete");
        script = quest->GetOnComplete();
        break;
    case QUEST_FAILED:
        KLOG(LOG_LEVEL_INFO, CStr("Quest '") + quest->GetName() + "' is failed");
        script = quest->GetOnFail();
        break;
    default:
        KLOG(LOG_LEVEL_INFO, CStr("Something wrong with quest '") + quest->GetName() + "'");
        break;
    }
    if (!script.empty())
        RunQuestScript(script, CStr("CHANGE_COMPLETE_STATUS_") + quest->GetName());
}

void QuestStateManager::OnCanBeGiven(int questId)
{
    Quest* quest = g_QuestManager ? g_QuestManager->GetQuest(questId) : nullptr;
    if (!quest)
        return;
    if (!quest->GetOnCanBeGiven().empty())
        RunQuestScript(quest->GetOnCanBeGiven(), CStr("CAN_BE_GIVEN_") + quest->GetName());
    KLOG(LOG_LEVEL_INFO, CStr("Quest '") + quest->GetName() + "' can be given now");
}

void QuestStateManager::RunQuestScript(const CStr& script, const CStr& chunkName)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    if (!server)
        return;
    int status;
    // Text holding one of these characters is run as a chunk, so "Reward()" is executed, while
    // "Reward" is looked up as a function and called with an empty stack.
    if (script.find_first_of(" :.;,(){}[]") >= 0)
        status = server->ExecuteString(script.c_str(), chunkName.c_str());
    else
    {
        // A bare word names a global function.
        FuncStack stack;
        status = server->CallFunction(script.c_str(), stack, 0);
    }
    if (status != SCRIPT_ERROR_SUCCESS)
        KLOG(LOG_LEVEL_ERROR, server->FormatError(status));
}

// ---- derivation and propagation ----

void QuestStateManager::DeriveStatusFromSubQuests(QuestState& state)
{
    if (!state.IsOpen())
        return;
    Quest* quest = state.GetQuest();
    if (!quest)
        return;
    QuestCompleteStatus status = QUEST_NOT_COMPLETE;
    if (QuestState* parent = GetState(quest->GetParentId()))
    {
        Quest* parentQuest = parent->GetQuest();
        // An XOR parent that is complete has no use for its other sub-quests, so those still open
        // fail just as they do under a failed parent.
        if (parent->m_completeStatus == QUEST_FAILED ||
            (parent->m_completeStatus == QUEST_COMPLETE && parentQuest &&
             parentQuest->GetSubQuestsCondition() == SUBQUESTS_XOR))
            status = QUEST_FAILED;
    }
    if (status == QUEST_NOT_COMPLETE && !quest->GetSubQuestIds().empty())
    {
        int count = 0, complete = 0, failed = 0;
        for (int id : quest->GetSubQuestIds())
        {
            QuestState* sub = GetState(id);
            if (!sub)
                continue;  // a link to no quest takes no part
            ++count;
            if (sub->m_completeStatus == QUEST_COMPLETE)
            {
                if (++complete > 1 && quest->GetSubQuestsCondition() == SUBQUESTS_XOR)
                    KLOG(LOG_LEVEL_ERROR,
                         CStr("Error in quest runtime: Two subquests are complete for XOR quest '") +
                             quest->GetName() + "'");
            }
            else if (sub->m_completeStatus == QUEST_FAILED)
                ++failed;
        }
        // With three sub-quests, one complete and one failed, 1 + 1 < 3 means one is still open.
        // GetCheckAll then keeps an AND or OR quest undecided until the last one finishes; XOR
        // does not wait.
        bool anyOpen = complete + failed < count;
        bool waitAll = quest->GetCheckAll() && anyOpen;
        // If no linked sub-quest has a state, complete and count are both 0 and would compare as
        // all complete, so the conditions are skipped.
        if (count > 0)
            switch (quest->GetSubQuestsCondition())
            {
            case SUBQUESTS_AND:
                // Two complete and one failed out of three fail an AND quest, while the same
                // counts complete an OR quest below. Without the wait, a single failure decides
                // AND at once.
                if (!waitAll)
                    status = complete == count ? QUEST_COMPLETE : failed > 0 ? QUEST_FAILED : QUEST_NOT_COMPLETE;
                break;
            case SUBQUESTS_OR:
                if (!waitAll)
                    status = failed == count ? QUEST_FAILED : complete > 0 ? QUEST_COMPLETE : QUEST_NOT_COMPLETE;
                break;
            case SUBQUESTS_XOR:
                // The first completion decides XOR even while others are open; Recalc then fails
                // the open ones.
                status = failed == count ? QUEST_FAILED : complete > 0 ? QUEST_COMPLETE : QUEST_NOT_COMPLETE;
                break;
            default:
                break;
            }
    }
    if (status != QUEST_NOT_COMPLETE)
    {
        state.m_completeStatus = status;
        SetCompleteStatus(state.m_questId);
    }
}

void QuestStateManager::PropagateCanBeGiven(const QuestIdQueue& queue)
{
    // A quest's dependents are queued after the quests the propagation
    // starts from and after any evaluation that changed the quest. Flags,
    // takes and statuses only move forward, so a cycle of preceding quests
    // ends; without cycles the results are those of queueing every time.
    struct Entry
    {
        int m_id;
        bool m_start;
    };
    std::deque<Entry, KernelAllocator<Entry>> work;
    for (int id : queue)
        work.push_back({id, true});
    while (!work.empty())
    {
        Entry entry = work.front();
        work.pop_front();
        QuestState* state = GetState(entry.m_id);
        Quest* quest = state ? state->GetQuest() : nullptr;
        if (!quest)
            continue;
        // UpdateCanBeGiven may also take an automatic quest, and the scripts run on the way may
        // finish it, so all three values are compared afterwards.
        bool canBeGiven = state->m_bCanBeGiven, taken = state->m_bIsTaken;
        QuestCompleteStatus status = state->m_completeStatus;
        state->UpdateCanBeGiven(*this);
        bool changed = canBeGiven != state->m_bCanBeGiven || taken != state->m_bIsTaken ||
                       status != state->m_completeStatus;
        // A starting quest changed before this call, so its dependents are queued even if
        // evaluating it changes nothing. If 4 has just completed, 5 depends on 4 and 6 on 5, then
        // 4 queues 5 in any case, but 5 queues 6 only if it changed itself.
        if (entry.m_start || changed)
            for (int dependent : quest->GetDependentIds())
                work.push_back({dependent, false});
    }
}

// Call this after a quest's taken flag or status has changed. Each turn settles the quest's own
// status, then its dependents, its sub-quests and its mutex group, and only then moves to the
// parent, whose status is derived from what was settled below.
void QuestStateManager::Recalc(int questId)
{
    KLOG(LOG_LEVEL_INFO, "\tRecalc begin...");
    // Parent links come from nested elements and form a tree; the walk
    // still stops at a quest it has seen, so broken links cannot loop.
    std::set<int, std::less<int>, KernelAllocator<int>> walked;
    for (int current = questId; current != -1 && walked.insert(current).second;)
    {
        QuestState* state = GetState(current);
        Quest* quest = state ? state->GetQuest() : nullptr;
        if (!quest)
            break;
        DeriveStatusFromSubQuests(*state);
        PropagateCanBeGiven(QuestIdQueue(1, current));
        // This must follow the derivation above, because the sub-quests read this quest's new
        // status. XOR is included without a failure, since a completed XOR quest also fails its
        // open sub-quests.
        if (quest->GetSubQuestsCondition() == SUBQUESTS_XOR || state->m_completeStatus == QUEST_FAILED)
            for (int sub : quest->GetSubQuestIds())
                if (QuestState* subState = GetState(sub))
                    DeriveStatusFromSubQuests(*subState);
        if (state->m_completeStatus == QUEST_COMPLETE && g_QuestManager)
            if (const MutexGroup* group = g_QuestManager->FindMutexOfQuest(current))
            {
                // A copy: the recalculations below may run scripts.
                MutexGroup others = *group;
                for (int other : others)
                {
                    QuestState* otherState = GetState(other);
                    // Tested on every turn, because the Recalc of an earlier member or a script
                    // may have finished this one meanwhile.
                    if (other == current || !otherState || !otherState->IsOpen())
                        continue;
                    otherState->m_completeStatus = QUEST_FAILED;
                    SetCompleteStatus(other);
                    // The nested call has its own set of walked quests. The recursion still ends,
                    // because each such call follows the closing of an open quest and a closed one
                    // does not open again.
                    Recalc(other);
                }
            }
        current = quest->GetParentId();
    }
    KLOG(LOG_LEVEL_INFO, "\tRecalc end...");
}

// ---- time and maps ----

void QuestStateManager::Update(float)
{
    // The counter is tested before it is raised, so the first check falls on call 102, when it
    // reads 101. It leaves that call at 1, and the next check comes on call 203.
    if (m_updateCounter > 100)
    {
        int64_t now = GetGameTimeMs();
        // The time is read once, so the whole round is judged by the same moment. States are
        // reached by index and read again each turn, as CheckTimeOut may run scripts.
        for (size_t i = 0; i < m_states.size(); ++i)
            if (m_states[i])
                m_states[i]->CheckTimeOut(*this, now);
        m_updateCounter = 0;
    }
    ++m_updateCounter;
}

void QuestStateManager::OnPassage(const PassageData& passage)
{
    // Failing one quest may finish others further on in the list; SetStatus refuses those, so they
    // are not announced twice.
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i])
            m_states[i]->CheckLevel(*this, passage);
}
