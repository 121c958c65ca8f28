/*
 * Runs the text of a key-bindings file against a binding object and supplies the pieces from which
 * such a file is written. For a run, a fresh sandbox gets one object whose methods pass their
 * texts on to the target. The header and the formatted lines use the same object name and methods,
 * so what is saved can be run again.
 */
#include "impulses/KeyBindingsFile.h"

#include "impulses/GameImpulse.h"
#include "script/ScriptSandbox.h"

namespace {

// The binding methods of the stand-in for "IMPULSES": each takes its texts,
// calls the binding object and answers its result, as the script methods of
// "GameImpulse" do.
IGameImpulse& Target(void* self)
{
    // The pointer must have been stored as an IGameImpulse*, as RunKeyBindingsScript does.
    // GameImpulse has two bases, so a void* made from another of its types could point to the
    // wrong part.
    return *static_cast<IGameImpulse*>(self);
}

int BindKey1(void* self, const char* const* a) { return Target(self).BindKey1(a[0], a[1], a[2]); }
int BindKey2(void* self, const char* const* a) { return Target(self).BindKey2(a[0], a[1], a[2], a[3]); }
int BindKey3(void* self, const char* const* a) { return Target(self).BindKey3(a[0], a[1], a[2], a[3], a[4]); }
int UnbindKey1(void* self, const char* const* a) { return Target(self).UnbindKey1(a[0], a[1], a[2]); }
int UnbindKey2(void* self, const char* const* a) { return Target(self).UnbindKey2(a[0], a[1], a[2], a[3]); }
int UnbindKey3(void* self, const char* const* a)
{
    return Target(self).UnbindKey3(a[0], a[1], a[2], a[3], a[4]);
}
int UnbindAll(void* self, const char* const*)
{
    Target(self).UnbindAll();
    return 0;
}

// The number is how many texts the function reads from its array: BindKey2 has 4, for a[0] to
// a[3].
const ScriptSandboxMethod s_bindingMethods[] = {
    {"BindKey1", 3, true, BindKey1},     {"BindKey2", 4, true, BindKey2},     {"BindKey3", 5, true, BindKey3},
    {"UnbindKey1", 3, true, UnbindKey1}, {"UnbindKey2", 4, true, UnbindKey2}, {"UnbindKey3", 5, true, UnbindKey3},
    {"UnbindAll", 0, false, UnbindAll},
};

}  // namespace

int RunKeyBindingsScript(IGameImpulse& target, const char* text, size_t size, const char* chunkName,
                         ScriptSandboxResult& result)
{
    ScriptSandbox sandbox;
    sandbox.AddObject(GameImpulse::kScriptObjectName, &target, s_bindingMethods,
                      static_cast<int>(sizeof s_bindingMethods / sizeof s_bindingMethods[0]));
    return sandbox.Run(text, size, chunkName, result);
}

// Mode "Race", keys "A" and "B" and impulse "Fire" give IMPULSES:BindKey2("Race","A","B","Fire").
// The key count becomes part of the method name, so it must be 1 to 3. The caller adds the line
// break.
CStr FormatBindingLine(const CStr& mode, const std::vector<CStr>& keys, const CStr& impulse)
{
    CStr line = StrFormat("IMPULSES:BindKey%d(\"", static_cast<int>(keys.size()));
    line += mode;
    line += "\",";
    for (const CStr& key : keys)
    {
        line += "\"";
        line += key;
        line += "\",";
    }
    line += "\"";
    line += impulse;
    line += "\")";
    return line;
}

// The UnbindAll call makes a file replace the bindings rather than add to them, so it must come
// before the binding lines.
const char* GetKeyBindingsHeader()
{
    return "IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\n\nIMPULSES:UnbindAll()\n\n";
}
