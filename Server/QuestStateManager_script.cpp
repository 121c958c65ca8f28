// The class record of "QuestStateManager" and its script methods.
//
// Lua raises with longjmp: each stub reads its arguments first; the CStr of
// the quest name lives only inside the Call* helpers, which return before
// the result is pushed.
#include "Server/QuestStateManager.h"

#include "script/ScriptContext.h"

namespace {

// One signature for the operations that change a quest and one for those that answer a question
// let two stub templates serve all the script methods. An operation with other parameters needs a
// stub of its own.
typedef void (QuestStateManager::*ChangeOperation)(const CStr&);
typedef bool (QuestStateManager::*QueryOperation)(const CStr&);

void CallChange(QuestStateManager* manager, ChangeOperation operation, const char* name)
{
    (manager->*operation)(CStr(name));
}

bool CallQuery(QuestStateManager* manager, QueryOperation operation, const char* name)
{
    return (manager->*operation)(CStr(name));
}

// The operation is a template argument, so each script method gets its own plain function of the
// form a binding accepts, with no member pointer to store.
template <ChangeOperation Operation>
bool ScriptChange(IScriptContext& context)
{
    Object* object = context.GetObject(0, "QuestStateManager");
    const char* name = context.GetString(1);
    // Without a manager object the change is skipped, and the stub still returns true.
    if (object)
        CallChange(static_cast<QuestStateManager*>(object), Operation, name);
    return true;
}

template <QueryOperation Operation>
bool ScriptQuery(IScriptContext& context)
{
    Object* object = context.GetObject(0, "QuestStateManager");
    const char* name = context.GetString(1);
    // Without a manager object the operation is not called and false is pushed, the same answer an
    // unknown quest name gives. One value is therefore pushed either way.
    bool result = object && CallQuery(static_cast<QuestStateManager*>(object), Operation, name);
    context.PushBool(result);
    return true;
}

// The strings are the names scripts call, so they must stay as they are even if a member is
// renamed: "CanQuestBeGiven" is bound to CanQuestBeQiven. The default-constructed entry closes the
// table and must stay last.
const ScriptMethodBinding s_questStateMethods[] = {
    ScriptMethodBinding("TakeQuest", ScriptChange<&QuestStateManager::TakeQuest>, "void", "string questName", ""),
    ScriptMethodBinding("CompleteQuest", ScriptChange<&QuestStateManager::CompleteQuest>, "void",
                        "string questName", ""),
    ScriptMethodBinding("CompleteQuestIfTaken", ScriptChange<&QuestStateManager::CompleteQuestIfTaken>, "void",
                        "string questName", ""),
    ScriptMethodBinding("FailQuest", ScriptChange<&QuestStateManager::FailQuest>, "void", "string questName", ""),
    ScriptMethodBinding("FailQuestIfTaken", ScriptChange<&QuestStateManager::FailQuestIfTaken>, "void",
                        "string questName", ""),
    ScriptMethodBinding("IsQuestTaken", ScriptQuery<&QuestStateManager::IsQuestTaken>, "bool", "string questName",
                        ""),
    ScriptMethodBinding("IsQuestComplete", ScriptQuery<&QuestStateManager::IsQuestComplete>, "bool",
                        "string questName", ""),
    ScriptMethodBinding("IsQuestFailed", ScriptQuery<&QuestStateManager::IsQuestFailed>, "bool",
                        "string questName", ""),
    ScriptMethodBinding("CanQuestBeGiven", ScriptQuery<&QuestStateManager::CanQuestBeQiven>, "bool",
                        "string questName", ""),
    ScriptMethodBinding(),
};

}  // namespace

// Ties the method table to the class record that GetStaticClass returns, with Object as the base
// class.
IMPLEMENT_RTCLASS(QuestStateManager, Object, s_questStateMethods)
