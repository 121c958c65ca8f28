// Server: the cinematic flags and the three global script functions the
// level start registers.
#include "Server/Server.h"

#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/rtClass.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <set>

namespace {

// Lua sees the results of a call that fits; -1 answers nothing.
bool ScriptAddToCinematic(FuncStack& stack)
{
    return AddToCinematic(stack) >= 0;
}

bool ScriptEndCinematic(FuncStack& stack)
{
    return EndCinematic(stack) >= 0;
}

bool ScriptCreateObjectByClassName(FuncStack& stack)
{
    return CreateObjectByClassName(stack) >= 0;
}

// The children come from the object's own child table: the indexed child
// query is refused (an assertion) by every object that has no indexed
// children. A child met twice ends its branch.
void MarkCinematic(Obj* object, bool withChildren, std::set<Obj*>& visited)
{
    if (!object || !visited.insert(object).second)
        return;
    object->SetFlags(object->GetFlags() | OBJ_FLAG_CINEMATIC);
    if (!withChildren)
        return;
    for (const auto& child : object->GetChildren())
        MarkCinematic(child.second, true, visited);
}

// The object an argument names: an id (a float truncated), a name or the
// object itself; null for any other kind or nothing found.
Obj* ObjectOfArgument(const FuncArg& arg, bool& knownKind)
{
    knownKind = true;
    switch (arg.GetType())
    {
    case ARGTYPE_INT: return theObjects ? theObjects->GetEntityByObjId(arg.GetInt()) : nullptr;
    case ARGTYPE_FLOAT: return theObjects ? theObjects->GetEntityByObjId(int(arg.GetFloat())) : nullptr;
    case ARGTYPE_STRING: return theObjects ? theObjects->GetEntityByObjName(CStr(arg.GetString())) : nullptr;
    case ARGTYPE_OBJECT: return dynamic_cast<Obj*>(arg.GetObject());
    default: knownKind = false; return nullptr;
    }
}

bool WithChildrenOfArgument(const FuncArg& arg)
{
    switch (arg.GetType())
    {
    case ARGTYPE_INT: return arg.GetInt() != 0;
    case ARGTYPE_FLOAT: return arg.GetFloat() > 0.0f;
    case ARGTYPE_BOOL: return arg.GetBool();
    default: return true;
    }
}

}  // namespace

void SetCinematicFlag(Obj* object, bool withChildren)
{
    std::set<Obj*> visited;
    MarkCinematic(object, withChildren, visited);
}

void SetCinematicFlagById(int objectId, bool withChildren)
{
    if (theObjects && objectId >= 0)
        SetCinematicFlag(theObjects->GetEntityByObjId(objectId), withChildren);
}

void ClearCinematicFlags()
{
    if (!theObjects)
        return;
    const ObjSlotTable& objects = theObjects->GetAllObjects();
    for (int slot = objects.GetHead(); slot >= 0; slot = objects.GetRecord(slot).m_next)
        if (Obj* object = objects.GetRecord(slot).m_object)
            object->SetFlags(object->GetFlags() & ~uint32_t(OBJ_FLAG_CINEMATIC));
}

int AddToCinematic(FuncStack& stack)
{
    const int count = stack.GetNumInArgs();
    if (count < 1 || count > 2)
        return -1;
    bool knownKind = false;
    Obj* object = ObjectOfArgument(stack.NextInArg(), knownKind);
    if (!knownKind)
        return 1;
    const bool withChildren = count == 2 ? WithChildrenOfArgument(stack.NextInArg()) : true;
    if (object)
        SetCinematicFlag(object, withChildren);
    return 1;
}

int EndCinematic(FuncStack& /*stack*/)
{
    if (g_Server)
        g_Server->EndCinematic();
    return 1;
}

// Game objects are made only from their prototypes: their classes refuse
// a bare creation with an assertion that ends the program, so they are
// refused here first.
int CreateObjectByClassName(FuncStack& stack)
{
    if (stack.GetNumInArgs() != 1)
        return -1;
    const FuncArg& arg = stack.NextInArg();
    if (arg.GetType() != ARGTYPE_STRING)
        return -1;
    const CStr className(arg.GetString());
    Object* object = nullptr;
    rtClass* record = g_Kernel ? g_Kernel->FindClass(className) : nullptr;
    if (record && record->IsDerivedFrom(Obj::GetStaticClass()))
        KLOG(LOG_LEVEL_ERROR, "Error: CreateObjectByClassName: " + className +
                                  " is a game object class; game objects are created from prototypes");
    else if (g_Kernel)
        object = g_Kernel->New(className);
    stack.AddOutArg().SetObject(object);
    return object ? 1 : 0;
}

void RegisterServerScriptFunctions()
{
    ScriptServer* scripts = g_Kernel ? g_Kernel->GetScriptServer() : nullptr;
    if (!scripts)
        return;
    scripts->RegisterGlobalFunction(ScriptAddToCinematic, "AddToCinematic", "void", "Object, [bool WithChildren]",
                                    "adds object to update list for cinematic state.");
    scripts->RegisterGlobalFunction(ScriptEndCinematic, "EndCinematic", "void", "void",
                                    "Revert Server to normal update mode");
    scripts->RegisterGlobalFunction(ScriptCreateObjectByClassName, "CreateObjectByClassName", "Object*",
                                    "const char* className", "Creates Object");
}
