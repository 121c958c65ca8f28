// ObjContainer: the class record, the global and the script methods.
//
// Lua raises with longjmp: every stub reads its arguments first; texts
// become CStr only inside the Call* helpers, and value results are built in
// a scratch value that outlives the push.
#include "Server/Objects/Base/ObjContainer.h"

#include "Server/Objects/Base/Obj.h"
#include "Server/Relationship.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "script/ScriptContext.h"

namespace {

// Registering, finding and unregistering all use this one constant, so DestroyGlobal looks for the
// very name that CreateGlobal registered.
const char kRegisteredName[] = "g_ObjContainer";

// Argument 0 is the object the script calls the method on; the script's own arguments start at 1.
// The static_cast checks nothing, so it relies on GetObject answering only for the named class.
// Callers must handle null.
ObjContainer* Self(IScriptContext& context)
{
    return static_cast<ObjContainer*>(context.GetObject(0, "ObjContainer"));
}

// One value shared by the stubs that answer lists. Being static, it needs no destructor call when
// a push raises, whereas a local would be jumped over and leak. It keeps its last content, so a
// stub must fill or clear it before each push.
AIParam& Scratch()
{
    static AIParam value;
    return value;
}

// The temporary CStr is destroyed before this returns, so none is alive when the stub pushes the
// result and Lua may raise.
int CallCreate(ObjContainer* self, int prototypeId, const char* name, int parentId, int belong)
{
    return self->CreateNewObject(prototypeId, CStr(name), parentId, belong);
}

bool ScriptCreateNewObject(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    int prototypeId = context.GetInt(1);
    const char* name = context.GetString(2);
    int parentId = context.GetInt(3);
    int belong = context.GetInt(4);
    // Without a container the script gets -1, the same answer as for a failed creation, so one
    // test covers both.
    context.PushInt(self ? CallCreate(self, prototypeId, name, parentId, belong) : -1);
    return true;
}

bool ScriptGetEntityByObjId(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    int id = context.GetInt(1);
    // A stale or negative id pushes a null object, just as a missing container does.
    context.PushObject(self ? self->GetEntityByObjId(id) : nullptr);
    return true;
}

bool ScriptSize(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    context.PushInt(self ? self->size() : 0);
    return true;
}

Obj* CallFindByName(ObjContainer* self, const char* name)
{
    return self->GetEntityByObjName(CStr(name));
}

bool ScriptGetEntityByObjName(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    const char* name = context.GetString(1);
    context.PushObject(self ? CallFindByName(self, name) : nullptr);
    return true;
}

int CallPrototypeId(ObjContainer* self, const char* name)
{
    return self->GetPrototypeIdByName(CStr(name));
}

bool ScriptGetPrototypeId(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    const char* name = context.GetString(1);
    context.PushInt(self ? CallPrototypeId(self, name) : -1);
    return true;
}

// The three tolerance stubs work on g_Relationship and never fetch the container. Without a
// relationship table, setting and increasing do nothing and reading answers 0.
bool ScriptSetTolerance(IScriptContext& context)
{
    int a = context.GetInt(1);
    int b = context.GetInt(2);
    float tolerance = context.GetFloat(3);
    if (g_Relationship)
        g_Relationship->SetTolerance(a, b, tolerance);
    return true;
}

bool ScriptGetTolerance(IScriptContext& context)
{
    int a = context.GetInt(1);
    int b = context.GetInt(2);
    context.PushFloat(g_Relationship ? g_Relationship->GetTolerance(a, b) : 0.0f);
    return true;
}

bool ScriptIncTolerance(IScriptContext& context)
{
    int a = context.GetInt(1);
    int b = context.GetInt(2);
    float delta = context.GetFloat(3);
    if (g_Relationship)
        g_Relationship->IncTolerance(a, b, delta);
    return true;
}

// All five values are read before the clock is touched, so an argument that raises leaves the game
// time unchanged.
bool ScriptSetGameTime(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    int hour = context.GetInt(1);
    int minute = context.GetInt(2);
    int day = context.GetInt(3);
    int month = context.GetInt(4);
    int year = context.GetInt(5);
    if (self)
        self->GetGameTime().Set(hour, minute, day, month, year);
    return true;
}

// The list is built and copied here, in a helper, so that it is gone before the stub pushes
// Scratch().
void FillIdList(const std::vector<int>& parts)
{
    AIParam::IdList ids(parts.begin(), parts.end());
    Scratch().SetIdList(ids);
}

bool ScriptGetGameTime(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    // Without a container the scratch value is cleared; otherwise the script would receive the
    // list left by an earlier call.
    if (self)
        FillIdList(self->GetGameTimeParts());
    else
        Scratch().Clear();
    context.PushAIParam(Scratch());
    return true;
}

bool ScriptGet24HourTime(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    if (self)
        FillIdList(self->GetGameTime().Get24HourTime());
    else
        Scratch().Clear();
    context.PushAIParam(Scratch());
    return true;
}

// One body serves both PauseGameTime and UnpauseGameTime. It sets a flag and counts nothing: two
// pauses are undone by a single unpause.
template <bool Paused>
bool ScriptPause(IScriptContext& context)
{
    if (ObjContainer* self = Self(context))
        self->SetPaused(Paused);
    return true;
}

bool ScriptGetHeight(IScriptContext& context)
{
    float x = context.GetFloat(1);
    float z = context.GetFloat(2);
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // Without a client the answer is 0, which a script cannot tell from ground at height 0.
    context.PushFloat(client ? client->GetGroundHeight(x, z) : 0.0f);
    return true;
}

bool ScriptMessageBox(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    int command = context.GetInt(1);
    int textId = context.GetInt(2);
    // The player argument is read and not used.
    context.GetObject(3, "Obj");
    if (self)
        self->PostMessageBox(command, textId);
    return true;
}

bool ScriptDump(IScriptContext& context)
{
    if (ObjContainer* self = Self(context))
        self->Dump();
    return true;
}

bool ScriptDumpPhysicInfo(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    const char* fileName = context.GetString(1);
    // A null name stops here, before a CStr is made from it; any other name still has to pass the
    // working folder test in DumpPhysicInfo.
    if (self && fileName)
        self->DumpPhysicInfo(fileName);
    return true;
}

// The last call wins, as the calls do not nest. The container only stores the flag: its SaveToXML
// does not consult it.
bool ScriptAllowSave(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    bool allow = context.GetBool(1);
    if (self)
        self->AllowSave(allow);
    return true;
}

bool ScriptIsSaveAllowed(IScriptContext& context)
{
    ObjContainer* self = Self(context);
    context.PushBool(self && self->IsSaveAllowed());
    return true;
}

}  // namespace

// The class record receives this table without a length, and the empty binding at the end closes
// it, so new methods go before that entry. The type and parameter texts are descriptions only;
// what a stub really reads is set by its Get calls.
const ScriptMethodBinding ObjContainer::s_scriptMethods[] = {
    ScriptMethodBinding("CreateNewObject", ScriptCreateNewObject, "int",
                        "int prototypeId, const char* name, int parentID, int belongID",
                        "creates Object with all children and return objId of created Object"),
    ScriptMethodBinding("GetEntityByObjId", ScriptGetEntityByObjId, "virtual Obj*", "uint objId", ""),
    ScriptMethodBinding("size", ScriptSize, "int", "", "returns number of objects in container"),
    ScriptMethodBinding("GetEntityByObjName", ScriptGetEntityByObjName, "Obj*", "const CStr& Name", ""),
    ScriptMethodBinding("GetPrototypeId", ScriptGetPrototypeId, "int", "const CStr& prototypeName", ""),
    ScriptMethodBinding("MessageBox", ScriptMessageBox, "void", "int command, int textId, Obj* pPlayer", ""),
    ScriptMethodBinding("SetTolerance", ScriptSetTolerance, "void", "int PlayerID1, int PlayerID2, float Tolerance",
                        ""),
    ScriptMethodBinding("GetTolerance", ScriptGetTolerance, "float", "int PlayerID1, int PlayerID2", ""),
    ScriptMethodBinding("IncTolerance", ScriptIncTolerance, "void",
                        "int PlayerID1, int PlayerID2, float IncTolerance", ""),
    ScriptMethodBinding("SetGameTime", ScriptSetGameTime, "void", "int hour, int minute, int day, int month, int year",
                        "Sets game time"),
    ScriptMethodBinding("GetGameTime", ScriptGetGameTime, "AIParam", "",
                        "returns list of five numbers, [hour, minute, Day, Month, Year]"),
    ScriptMethodBinding("Get24HourTime", ScriptGet24HourTime, "AIParam", "",
                        "returns list of three numbers, [hour, minute, second]"),
    ScriptMethodBinding("PauseGameTime", ScriptPause<true>, "void", "", "pause game time"),
    ScriptMethodBinding("UnpauseGameTime", ScriptPause<false>, "void", "", "resume game time"),
    ScriptMethodBinding("GetHeight", ScriptGetHeight, "float", "float x, float z", "Get height at point"),
    ScriptMethodBinding("Dump", ScriptDump, "void", "", "Dumps all objects descriptions to log"),
    ScriptMethodBinding("DumpPhysicInfo", ScriptDumpPhysicInfo, "void", "string fileName",
                        "Dumps physic properties of objects to file"),
    ScriptMethodBinding("AllowSave", ScriptAllowSave, "void", "bool allow", "Allows or disallows game saving"),
    ScriptMethodBinding("IsSaveAllowed", ScriptIsSaveAllowed, "bool", "", "Returns true if game save is allowed"),
    ScriptMethodBinding(),
};

IMPLEMENT_RTCLASS(ObjContainer, Object, ObjContainer::s_scriptMethods)

ObjContainer* ObjContainer::CreateGlobal()
{
    if (!g_Kernel)
        return nullptr;
    // The new container is made before the old one is given up, so a failure here leaves the
    // current global in place.
    Object* object = g_Kernel->New("ObjContainer");
    ObjContainer* container = KindCast<ObjContainer>(object);
    if (!container)
    {
        if (object)
            object->Release();
        return nullptr;
    }
    // This is the global's own reference, which DestroyGlobal releases.
    container->AddRef();
    // Has to come before SetTheObjects: DestroyGlobal works on theObjects and would otherwise
    // release the container just made.
    DestroyGlobal();
    SetTheObjects(container);
    // DestroyGlobal frees the name only if it belonged to the old container, so a different object
    // registered under it is removed here.
    g_Kernel->UnregisterObject(kRegisteredName);
    g_Kernel->RegisterObject(container, kRegisteredName);
    return container;
}

void ObjContainer::DestroyGlobal()
{
    ObjContainer* container = theObjects;
    if (!container)
        return;
    // The name is left alone when it has since been given to another object.
    if (g_Kernel && g_Kernel->FindObject(kRegisteredName) == container)
        g_Kernel->UnregisterObject(kRegisteredName);
    // The pointer is cleared before the release. If this was the last reference, the destructor
    // removes every object, and code run by that finds theObjects null instead of a container
    // being torn down.
    SetTheObjects(nullptr);
    container->Release();
}
