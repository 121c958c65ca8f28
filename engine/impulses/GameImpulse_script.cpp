// The script methods of "GameImpulse", called on the object "IMPULSES".
//
// Lua raises with longjmp: every stub reads its arguments before it makes a
// CStr, and the CStr temporaries live only inside the Call* helpers, which
// return before the result is pushed.
#include "impulses/GameImpulse.h"

#include "script/ScriptContext.h"

namespace {

// Argument 0 is the object the method was called on, so the script's own arguments start at 1.
// Callers test the result for null before using it.
GameImpulse* ImpulsesOf(IScriptContext& context)
{
    return static_cast<GameImpulse*>(context.GetObject(0, "GameImpulse"));
}

// Tells the number of keys from the pointers that are set, looking at the last key first: with
// key2 set and key3 null the two-key method runs. A caller must therefore fill the keys from the
// front and leave the rest null.
int CallBind(GameImpulse* self, bool bind, const char* mode, const char* key1, const char* key2, const char* key3,
             const char* impulse)
{
    if (key3)
        return bind ? self->BindKey3(mode, key1, key2, key3, impulse) : self->UnbindKey3(mode, key1, key2, key3, impulse);
    if (key2)
        return bind ? self->BindKey2(mode, key1, key2, impulse) : self->UnbindKey2(mode, key1, key2, impulse);
    return bind ? self->BindKey1(mode, key1, impulse) : self->UnbindKey1(mode, key1, impulse);
}

// Shared body of the six binding stubs. The arguments are the mode, then keyCount keys, then the
// impulse: with two keys the mode is 1, the keys are 2 and 3 and the impulse is 4. Without an
// object the arguments are still read and the script gets 0.
bool ScriptChange(IScriptContext& context, bool bind, int keyCount)
{
    GameImpulse* self = ImpulsesOf(context);
    const char* mode = context.GetString(1);
    const char* keys[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < keyCount; ++k)
        keys[k] = context.GetString(2 + k);
    const char* impulse = context.GetString(2 + keyCount);
    int result = self ? CallBind(self, bind, mode, keys[0], keys[1], keys[2], impulse) : 0;
    context.PushInt(result);
    return true;
}

// The key count is fixed by the method's name, not by how many arguments the script passes.
bool ScriptBindKey3(IScriptContext& c) { return ScriptChange(c, true, 3); }
bool ScriptBindKey2(IScriptContext& c) { return ScriptChange(c, true, 2); }
bool ScriptBindKey1(IScriptContext& c) { return ScriptChange(c, true, 1); }
bool ScriptUnbindKey3(IScriptContext& c) { return ScriptChange(c, false, 3); }
bool ScriptUnbindKey2(IScriptContext& c) { return ScriptChange(c, false, 2); }
bool ScriptUnbindKey1(IScriptContext& c) { return ScriptChange(c, false, 1); }

bool ScriptUnbindAll(IScriptContext& context)
{
    if (GameImpulse* self = ImpulsesOf(context))
        self->UnbindAll();
    return true;
}

// Makes one stub for each load or save method named in the table. The methods are virtual, so the
// call through the member pointer still reaches a subclass's override.
template <int (GameImpulse::*Operation)()>
bool ScriptFileOperation(IScriptContext& context)
{
    GameImpulse* self = ImpulsesOf(context);
    int result = self ? (self->*Operation)() : 0;
    context.PushInt(result);
    return true;
}

// These signature texts list the arguments in the order in which ScriptChange reads them; a change
// of one needs the other.
#define ARGS3 "const CStr& strGameMode,\tconst CStr& strKey1,\tconst CStr& strKey2,\tconst CStr& strKey3,\tconst CStr& strImp"
#define ARGS2 "const CStr& strGameMode,\tconst CStr& strKey1,\tconst CStr& strKey2,\tconst CStr& strImp"
#define ARGS1 "const CStr& strGameMode,\tconst CStr& strKey1,\tconst CStr& strImp"

// The default-constructed entry closes the table, so new methods go before it. The sandbox has its
// own table in KeyBindingsFile.cpp, which leaves out the load and save methods: a key-bindings
// file can bind and unbind, but not start another load.
const ScriptMethodBinding s_gameImpulseMethods[] = {
    ScriptMethodBinding("BindKey3", ScriptBindKey3, "int", ARGS3, "Bind set of three keys to impulse"),
    ScriptMethodBinding("BindKey2", ScriptBindKey2, "int", ARGS2, "Bind set of two keys to impulse"),
    ScriptMethodBinding("BindKey1", ScriptBindKey1, "int", ARGS1, "Bind one key to impulse"),
    ScriptMethodBinding("UnbindKey3", ScriptUnbindKey3, "int", ARGS3, "Unbind set of three keys to impulse"),
    ScriptMethodBinding("UnbindKey2", ScriptUnbindKey2, "int", ARGS2, "Unbind set of two keys to impulse"),
    ScriptMethodBinding("UnbindKey1", ScriptUnbindKey1, "int", ARGS1, "Unbind one key to impulse"),
    ScriptMethodBinding("UnbindAll", ScriptUnbindAll, "void", "", "Unbind all keys"),
    ScriptMethodBinding("LoadFromDefaults", ScriptFileOperation<&GameImpulse::LoadFromDefaults>, "int", "",
                        "Load key bindings from default file"),
    ScriptMethodBinding("SaveToDefaults", ScriptFileOperation<&GameImpulse::SaveToDefaults>, "int", "",
                        "Save key bindings as defaults"),
    ScriptMethodBinding("LoadFromProfile", ScriptFileOperation<&GameImpulse::LoadFromProfile>, "int", "",
                        "Load key bindings from profile"),
    ScriptMethodBinding("SaveToProfile", ScriptFileOperation<&GameImpulse::SaveToProfile>, "int", "",
                        "Save key bindings to profile"),
    ScriptMethodBinding(),
};

}  // namespace

// The abstract form fits because OnImpulse and other methods are pure virtual here, so only a
// subclass can be created.
IMPLEMENT_ABSTRACT_RTCLASS(GameImpulse, Object, s_gameImpulseMethods)
