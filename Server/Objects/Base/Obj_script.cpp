// Obj: the script methods and the AI functions.
//
// Lua raises with longjmp: every stub reads its arguments first; texts
// become CStr only inside the Call* helpers, which return before anything
// is pushed, and a value result is built in a scratch value that outlives
// the push.
#include "Server/Objects/Base/Obj.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "script/ScriptContext.h"

#include <set>

namespace {

// Argument 0 is the object the script called the method on. The stubs test the result for null
// before use, and those that hand back a value push a fallback then: -1, 0, false, null or an
// empty AIParam. The static_cast checks nothing itself; it relies on the class name "Obj" passed
// to GetObject.
Obj* Self(IScriptContext& context)
{
    return static_cast<Obj*>(context.GetObject(0, "Obj"));
}

// The value a stub pushes; static so that no destructor is skipped.
AIParam& Scratch()
{
    // ScriptGetProperty and ScriptGetPropertyById share this one value. Both overwrite it just
    // before their push, so a reference to it must not be kept from one call to the next.
    static AIParam value;
    return value;
}

typedef void (Obj::*VoidOperation)();

// Turns an Obj method without arguments or result into a stub. The method is a template argument,
// so each instance is a plain function of the type the binding table takes, with no state to
// carry.
template <VoidOperation Operation>
bool ScriptVoid(IScriptContext& context)
{
    if (Obj* self = Self(context))
        (self->*Operation)();
    return true;
}

bool ScriptGetId(IScriptContext& context)
{
    Obj* self = Self(context);
    // -1 is the answer for a missing object, as in the belong and property id stubs.
    context.PushInt(self ? self->GetId() : -1);
    return true;
}

bool ScriptIsAlive(IScriptContext& context)
{
    Obj* self = Self(context);
    context.PushBool(self && self->IsAlive());
    return true;
}

bool ScriptGetChild(IScriptContext& context)
{
    Obj* self = Self(context);
    int index = context.GetInt(1);
    context.PushObject(self ? self->GetChild(index) : nullptr);
    return true;
}

bool ScriptAddChild(IScriptContext& context)
{
    Obj* self = Self(context);
    Obj* child = static_cast<Obj*>(context.GetObject(1, "Obj"));
    if (self)
        self->AddChild(child);
    return true;
}

void CallAddModifier(Obj* self, const char* name, const char* modification)
{
    // Both CStr temporaries are destroyed at the end of this statement, so no later jump out of
    // the stub can skip their destructors.
    self->AddModifier(CStr(name), CStr(modification));
}

bool ScriptAddModifier(IScriptContext& context)
{
    Obj* self = Self(context);
    const char* name = context.GetString(1);
    const char* modification = context.GetString(2);
    if (self)
        CallAddModifier(self, name, modification);
    return true;
}

void CallSend(Obj* self, Obj* receiver, const char* name, const char* modification)
{
    self->Send(receiver, CStr(name), CStr(modification));
}

// All three arguments are read before self is tested: an error raised by a bad argument then finds
// no CStr alive.
bool ScriptSend(IScriptContext& context)
{
    Obj* self = Self(context);
    Obj* receiver = static_cast<Obj*>(context.GetObject(1, "Obj"));
    const char* name = context.GetString(2);
    const char* modification = context.GetString(3);
    if (self)
        CallSend(self, receiver, name, modification);
    return true;
}

bool ScriptGetParent(IScriptContext& context)
{
    Obj* self = Self(context);
    context.PushObject(self ? self->GetParent() : nullptr);
    return true;
}

bool ScriptGetBelong(IScriptContext& context)
{
    Obj* self = Self(context);
    context.PushInt(self ? self->GetBelong() : -1);
    return true;
}

bool ScriptGetProperty(IScriptContext& context)
{
    Obj* self = Self(context);
    const char* name = context.GetString(1);
    // The temporary that GetProperty returns is gone at the end of this statement; just the static
    // value is still alive when the push may raise.
    Scratch() = self ? self->GetProperty(name) : AIParam();
    context.PushAIParam(Scratch());
    return true;
}

bool ScriptGetPropertyId(IScriptContext& context)
{
    Obj* self = Self(context);
    const char* name = context.GetString(1);
    context.PushInt(self ? self->GetPropertyId(name) : -1);
    return true;
}

bool ScriptGetPropertyById(IScriptContext& context)
{
    Obj* self = Self(context);
    int id = context.GetInt(1);
    Scratch() = self ? self->GetPropertyById(id) : AIParam();
    context.PushAIParam(Scratch());
    return true;
}

// Sets by name in two steps, name to id and id to value. A name without a property gives id -1,
// and the call then ends with nothing set and no error for the script.
bool ScriptSetProperty(IScriptContext& context)
{
    Obj* self = Self(context);
    const char* name = context.GetString(1);
    AIParam* value = context.GetAIParam(2);
    if (!self || !value)
        return true;
    int id = self->GetPropertyId(name);
    if (id != -1)
        self->SetPropertyById(id, *value);
    return true;
}

// Unlike ScriptSetProperty, the id goes on as the script gave it; what an unknown id does is up to
// SetPropertyById.
bool ScriptSetPropertyById(IScriptContext& context)
{
    Obj* self = Self(context);
    int id = context.GetInt(1);
    AIParam* value = context.GetAIParam(2);
    if (self && value)
        self->SetPropertyById(id, *value);
    return true;
}

bool CallApplyAffixByName(Obj* self, const char* name)
{
    return self->ApplyAffixByName(CStr(name));
}

// Registered as "void", it still hands the script its success flag.
bool ScriptApplyAffixByName(IScriptContext& context)
{
    Obj* self = Self(context);
    const char* name = context.GetString(1);
    // The && chain stops at the first failure, so a null name is never turned into a CStr. The
    // script gets false for a missing object, a missing name or an affix that was not applied.
    context.PushBool(self && name && CallApplyAffixByName(self, name));
    return true;
}

bool ScriptSetBelong(IScriptContext& context)
{
    Obj* self = Self(context);
    int belong = context.GetInt(1);
    if (self)
        self->SetBelong(belong);
    return true;
}

void CallSetName(Obj* self, const char* name)
{
    self->SetName(CStr(name));
}

bool ScriptSetName(IScriptContext& context)
{
    Obj* self = Self(context);
    const char* name = context.GetString(1);
    if (self)
        CallSetName(self, name);
    return true;
}

bool ScriptGetSchwarz(IScriptContext& context)
{
    Obj* self = Self(context);
    context.PushInt(self ? self->GetSchwarz() : 0);
    return true;
}

}  // namespace

// An entry holds the script's name for the method, the stub, the return type, the parameters and a
// help text. The stubs read arguments by position from 1, so the parameter text and the stub's Get
// calls have to change together. The script name may differ from the stub's, as with
// SetNameFromScript. The empty entry closes the table; new methods go above it.
const ScriptMethodBinding Obj::s_scriptMethods[] = {
    ScriptMethodBinding("GetId", ScriptGetId, "int", "", ""),
    ScriptMethodBinding("Remove", ScriptVoid<&Obj::Remove>, "virtual void", "", ""),
    ScriptMethodBinding("IsAlive", ScriptIsAlive, "bool", "", "check for flags group which mean that object is alive"),
    ScriptMethodBinding("GetChild", ScriptGetChild, "virtual Obj*", "int Num", ""),
    ScriptMethodBinding("AddChild", ScriptAddChild, "virtual void", "Obj* pObj", ""),
    ScriptMethodBinding("AddModifier", ScriptAddModifier, "void", "const char* PropertyName, const char* modification",
                        ""),
    ScriptMethodBinding("Send", ScriptSend, "void",
                        "Obj* pReceiverObj, const char* PropertyName, const char* modification", ""),
    ScriptMethodBinding("GetParent", ScriptGetParent, "virtual Obj*", "", "return pointer to Parent or NULL"),
    ScriptMethodBinding("GetBelong", ScriptGetBelong, "int", "", "return belong of Object"),
    ScriptMethodBinding("StackOpen", ScriptVoid<&Obj::StackOpen>, "virtual void", "",
                        "Open queue of command for object"),
    ScriptMethodBinding("StackClose", ScriptVoid<&Obj::StackClose>, "virtual void", "",
                        "Close queue of command for object"),
    ScriptMethodBinding("StackLoop", ScriptVoid<&Obj::StackLoop>, "virtual void", "", "Place a loop command to queue"),
    ScriptMethodBinding("GetProperty", ScriptGetProperty, "AIParam", "const char* Name", ""),
    ScriptMethodBinding("GetPropertyId", ScriptGetPropertyId, "int", "const char* Name", ""),
    ScriptMethodBinding("GetPropertyById", ScriptGetPropertyById, "AIParam", "int Index", ""),
    ScriptMethodBinding("SetProperty", ScriptSetProperty, "void", "const char* Name, AIParam value", ""),
    ScriptMethodBinding("SetPropertyById", ScriptSetPropertyById, "void", "int Index, AIParam value", ""),
    ScriptMethodBinding("ApplyAffixByName", ScriptApplyAffixByName, "void", "const char* Name",
                        "applies an Affix to the object"),
    ScriptMethodBinding("SetBelong", ScriptSetBelong, "void", "int newBelong", ""),
    ScriptMethodBinding("SetNameFromScript", ScriptSetName, "void", "string newName", ""),
    ScriptMethodBinding("GetSchwarz", ScriptGetSchwarz, "int", "", "returns schwarz of the object"),
    ScriptMethodBinding(),
};

// ---- the AI functions

AIParam Obj::AIGetCmdParam(const Obj* object, int index)
{
    AI* ai = object ? object->GetAI() : nullptr;
    // No object, no AI or no host all give an empty AIParam, so a caller cannot tell these cases
    // apart.
    return ai && GetAIHost() ? GetAIHost()->GetCommandParam(ai, index) : AIParam();
}

AIParam Obj::AIGetStateParam(const Obj* object, int state, int index)
{
    AI* ai = object ? object->GetAI() : nullptr;
    return ai && GetAIHost() ? GetAIHost()->GetStateParam(ai, state, index) : AIParam();
}

// A null object gives an empty value, while an object without a parent gives a value holding the
// id -1.
AIParam Obj::AIGetParentID(const Obj* object)
{
    AIParam value;
    if (object)
        value.SetId(object->m_parentId);
    return value;
}

// Climbs the parent ids to the top object. With 5 under 3 and 3 under 1, the answer for 5 is 1; an
// object without a parent is its own owner.
AIParam Obj::AIGetOwnerID(const Obj* object)
{
    AIParam value;
    if (!object)
        return value;
    // Parent ids may form a loop or end at an object that has gone: the
    // walk stops at the last live ancestor it has not met before.
    std::set<int> visited;
    const Obj* owner = object;
    visited.insert(owner->m_id);
    // If 5 and 3 name each other as parent, the walk from 5 reaches 3, finds 5 already visited and
    // answers 3.
    while (owner->m_parentId != -1 && !visited.count(owner->m_parentId))
    {
        // The parent is looked up by id at each step instead of through a stored pointer, so one
        // that has gone shows up as null and the walk ends at the object below it.
        const Obj* parent = theObjects ? theObjects->GetEntityByObjId(owner->m_parentId) : nullptr;
        if (!parent)
            break;
        visited.insert(parent->m_id);
        owner = parent;
    }
    value.SetId(owner->m_id);
    return value;
}
