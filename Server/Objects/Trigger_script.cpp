// Trigger: the script methods. Lua raises with longjmp: every stub reads
// its arguments first, texts become CStr only inside helpers that return
// before anything is pushed, and pushed texts and values live in statics.
#include "Server/Objects/Trigger.h"

#include "Server/ProcessManager.h"
#include "script/ScriptContext.h"

namespace {

// Lets Lua scripts work on a trigger: each stub finds the trigger in argument 0, reads its own
// arguments from 1 on, calls the matching Trigger method and pushes the result, if it has one. A
// stub without a trigger does nothing or pushes a neutral value such as 0, -1 or "Unknown", and it
// still returns true, so the script goes on. The table at the end ties the Lua names to the stubs,
// and the class record in Trigger.cpp points to it. The two scratch values are shared by the
// stubs, so each must be filled and pushed within one call.
Trigger* TriggerSelf(IScriptContext& context)
{
    return static_cast<Trigger*>(context.GetObject(0, "Trigger"));
}

// What a stub pushes; static so that no destructor is skipped.
AIParam& TriggerScratch()
{
    static AIParam value;
    return value;
}

CStr& TriggerScratchText()
{
    static CStr text;
    return text;
}

// Pointers to members let one helper do the null checks and the text conversion for several
// methods of the same signature.
typedef void (Trigger::*NameOperation)(const CStr&);
typedef void (Trigger::*TwoNameOperation)(const CStr&, const CStr&);

void TriggerCallWithName(Trigger* self, NameOperation operation, const char* name)
{
    // The temporary CStr is destroyed at the end of this statement, so none is alive when control
    // returns to the stub. A null name makes the call do nothing.
    if (self && name)
        (self->*operation)(CStr(name));
}

void TriggerCallWithNames(Trigger* self, TwoNameOperation operation, const char* first, const char* second)
{
    if (self && first && second)
        (self->*operation)(CStr(first), CStr(second));
}

bool ScriptAddEvent(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const char* eventName = context.GetString(1);
    const char* objName = context.GetString(2);
    // For the period event the second text is the time in seconds, not an object's name.
    TriggerCallWithNames(self, &Trigger::AddEvent, eventName, objName);
    return true;
}

bool ScriptDelEvent(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const char* eventName = context.GetString(1);
    TriggerCallWithName(self, &Trigger::DelEvent, eventName);
    return true;
}

bool ScriptDelEventObj(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const char* eventName = context.GetString(1);
    const char* objName = context.GetString(2);
    TriggerCallWithNames(self, &Trigger::DelEventObj, eventName, objName);
    return true;
}

bool ScriptGetTriggeredObjectAmount(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // Counts entries, not distinct objects: an id that was added twice counts as two.
    context.PushInt(self ? self->GetTriggeredObjectAmount() : 0);
    return true;
}

bool ScriptGetTriggeredObjectID(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const int index = context.GetInt(1);
    // Indexes start at 0, unlike the usual Lua tables, so a script loops from 0 to the amount
    // minus 1; any other index gives -1.
    context.PushInt(self ? self->GetTriggeredObjectID(index) : -1);
    return true;
}

bool ScriptAddTriggeredObjectID(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const int id = context.GetInt(1);
    if (self)
        self->AddTriggeredObjectID(id);
    return true;
}

bool ScriptGetCount(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // The count is the script's own tally: firing does not change it, and Activate sets it back to
    // 0.
    context.PushInt(self ? self->GetCount() : 0);
    return true;
}

bool ScriptIncCount(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // Pushes the value after the increment, so the first call after an activation gives 1.
    context.PushInt(self ? self->IncCount() : 0);
    return true;
}

bool ScriptIsActivated(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // Both waiting and about to run count as activated. The answer is a number, and Lua takes 0 as
    // true, so scripts have to compare it with 1.
    context.PushInt(self && self->GetTriggerState() != TS_OFF ? 1 : 0);
    return true;
}

bool ScriptActivate(IScriptContext& context)
{
    if (Trigger* self = TriggerSelf(context))
        self->Activate();
    return true;
}

bool ScriptDeactivate(IScriptContext& context)
{
    if (Trigger* self = TriggerSelf(context))
        self->Deactivate();
    return true;
}

bool ScriptGetCallEvent(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // This is the event that fired the trigger; others that arrive before the script starts add
    // their ids but do not replace it.
    TriggerScratchText() = self && g_ProcessManager ? g_ProcessManager->GetEventName(self->GetCallEventId())
                                                    : CStr("Unknown");
    context.PushString(TriggerScratchText().c_str());
    return true;
}

bool ScriptGetCallObjName(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // The name was noted when the event fired, so it is still there if the object has since gone;
    // a sender that could not be found then reads "Unknown".
    TriggerScratchText() = self ? self->GetCallObjName() : CStr();
    context.PushString(TriggerScratchText().c_str());
    return true;
}

bool ScriptGetCallObjId(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    // Here -1 means either no trigger or a sender that no longer existed when the event was noted.
    context.PushInt(self ? self->GetCallObjId() : -1);
    return true;
}

void TriggerCopyVar(Trigger* self, const char* name)
{
    // Reading a name that was never set also inserts it, so the variable map grows by an undefined
    // entry.
    TriggerScratch() = self && name ? self->Var(CStr(name)) : AIParam();
}

bool ScriptVar(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const char* name = context.GetString(1);
    TriggerCopyVar(self, name);
    // The script gets a copy of the variable; to change the stored one it has to call SetVar.
    context.PushAIParam(TriggerScratch());
    return true;
}

void TriggerStoreVar(Trigger* self, const char* name, const AIParam* value)
{
    // The whole value is copied over the old one, its type included, so a variable may change from
    // a number to a text.
    if (self && name && value)
        self->SetVar(CStr(name), *value);
}

bool ScriptSetVar(IScriptContext& context)
{
    Trigger* self = TriggerSelf(context);
    const char* name = context.GetString(1);
    const AIParam* value = context.GetAIParam(2);
    TriggerStoreVar(self, name, value);
    return true;
}

}  // namespace

// The default-made entry closes the table, so new methods go before it. The type and parameter
// texts only describe a method; the stub itself decides what is read and pushed, so both need
// changing together.
const ScriptMethodBinding Trigger::s_scriptMethods[] = {
    ScriptMethodBinding("AddEvent", ScriptAddEvent, "void", "string eventName, string objName", ""),
    ScriptMethodBinding("DelEvent", ScriptDelEvent, "void", "string eventName", ""),
    ScriptMethodBinding("DelEventObj", ScriptDelEventObj, "void", "string eventName, string objName", ""),
    ScriptMethodBinding("GetTriggeredObjectAmount", ScriptGetTriggeredObjectAmount, "int", "", ""),
    ScriptMethodBinding("GetTriggeredObjectID", ScriptGetTriggeredObjectID, "int", "int Num", ""),
    ScriptMethodBinding("AddTriggeredObjectID", ScriptAddTriggeredObjectID, "void", "int objId", ""),
    ScriptMethodBinding("GetCount", ScriptGetCount, "int", "", ""),
    ScriptMethodBinding("IncCount", ScriptIncCount, "int", "", ""),
    ScriptMethodBinding("IsActivated", ScriptIsActivated, "int", "", ""),
    ScriptMethodBinding("Activate", ScriptActivate, "void", "", ""),
    ScriptMethodBinding("Deactivate", ScriptDeactivate, "void", "", ""),
    ScriptMethodBinding("GetCallEvent", ScriptGetCallEvent, "string", "", "Returns name of current event"),
    ScriptMethodBinding("GetCallObjName", ScriptGetCallObjName, "string", "",
                        "Returns name of object which caused event"),
    ScriptMethodBinding("GetCallObjId", ScriptGetCallObjId, "int", "", "Returns id of object which caused event"),
    ScriptMethodBinding("Var", ScriptVar, "AIParam", "const char* VarName", ""),
    ScriptMethodBinding("SetVar", ScriptSetVar, "void", "const char* VarName, AIParam rValue", ""),
    ScriptMethodBinding(),
};
