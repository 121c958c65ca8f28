#pragma once
// QuestStateManager: the game's quest-state machine.
//
// Holds one QuestState per quest definition of g_QuestManager, found by the
// quest's id (the game's ids are list positions; the editor's have gaps
// after deletions) and moves them on: scripts take, complete and fail
// quests by name; time limits are tested from the per-frame update; a
// passage to another map fails the quests that do not belong there. Every
// change is carried through the quest's relatives: a parent follows its
// sub-quests, sub-quests fail with their parent, a completed quest fails the
// rest of its mutex group, and the can-be-given flags follow the preceding
// quests. The quests' scripts run through the kernel's script server; the
// application learns of every taken and every finished quest through the
// messages of QuestState.h.
//
// The game server creates the manager by class name ("QuestStateManager"),
// keeps it as g_QuestStateManager and registers it as the named object
// "g_QuestStateManager" (CreateGlobal). The states are read from the level's
// quest-state file once per manager (LoadFromXml). The game server's clock
// and the application's message ring are reached through QuestHost; without
// a host the game time is 0 and nothing is posted.
//
// Errors (unknown names, takes of quests that cannot be given, direct
// completion of a parent, failing scripts) are logged at level 24 and change
// nothing; other lines are written at level 18. Nothing is thrown. Scripts
// run by a transition may call the operations by name again; they then run
// inside that transition.

#include "Server/QuestState.h"
#include "core/clazz.h"

#include <cstdint>
#include <deque>
#include <vector>

// Quest ids waiting for a propagation, in kernel memory.
typedef std::deque<int, KernelAllocator<int>> QuestIdQueue;

struct PassageData;

// The parts of the game server and the application the quest states use.
class QuestHost
{
public:
    // The object container's game clock, milliseconds.
    virtual int64_t GetGameTimeMs() = 0;
    // An engine message with four integer parameters, an empty text and an
    // empty value.
    virtual void PostMessage(int type, int p1, int p2, int p3, int p4) = 0;

protected:
    ~QuestHost() {}
};

class QuestStateManager : public Object
{
public:
    static rtClass s_rtClass;
    static rtClass* GetStaticClass() { return &s_rtClass; }
    rtClass* GetClass() const override { return &s_rtClass; }

    QuestStateManager();
    ~QuestStateManager() override;
    // Not supported: asserts and answers null.
    Object* Clone() override;

    // The process's host (the game server installs it); null allowed.
    static void SetHost(QuestHost* host);
    static QuestHost* GetHost();
    // Creates the manager by class name, makes it g_QuestStateManager and
    // registers it as "g_QuestStateManager" in place of any object of that
    // name. The manager holds one reference for the global.
    static QuestStateManager* CreateGlobal();
    // Unregisters and releases the global manager.
    static void DestroyGlobal();

    // ---- operations by name (the script methods) ----
    void TakeQuest(const CStr& name);
    void CompleteQuest(const CStr& name);
    void CompleteQuestIfTaken(const CStr& name);
    void FailQuest(const CStr& name);
    void FailQuestIfTaken(const CStr& name);
    bool IsQuestTaken(const CStr& name);
    bool IsQuestComplete(const CStr& name);
    bool IsQuestFailed(const CStr& name);
    bool CanQuestBeQiven(const CStr& name);

    // ---- the machine ----
    QuestState* GetState(int questId) const;
    QuestState* FindQuestState(const CStr& name) const;
    // The number of states: one per quest definition.
    int GetStateCount() const { return m_stateCount; }
    // Once per frame; the time limits are tested every 101st call.
    void Update(float frameTime);
    void OnPassage(const PassageData& passage);
    void Recalc(int questId);
    void PropagateCanBeGiven(const QuestIdQueue& queue);
    bool TryTakeQuest(QuestState& state);
    void DoTakeQuest(int questId);
    bool CompleteLeafQuest(QuestState& state);
    void SetCompleteStatus(int questId);
    void OnCanBeGiven(int questId);
    void DeriveStatusFromSubQuests(QuestState& state);
    void RunQuestScript(const CStr& script, const CStr& chunkName);

    int64_t GetGameTimeMs() const;
    void PostQuestMessage(int type, int questId) const;

    // ---- the quest-state file ----
    bool LoadFromXml(const CStr& fileName);
    void LoadStates(XmlDocument* doc, XmlNode* root);
    bool SaveStates(XmlDocument* doc, XmlNode* parent);

private:
    void DeleteStates();

    // Indexed by quest id; null where no quest has the id.
    std::vector<QuestState*, KernelAllocator<QuestState*>> m_states;
    int m_stateCount = 0;
    uint32_t m_updateCounter = 0;
};

extern QuestStateManager* g_QuestStateManager;
