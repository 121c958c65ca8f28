#pragma once
// A small class registry for the script export dump: a root without a base,
// a class whose table holds only its terminator, and a derived class with a
// context method, a stack method and one of a kind that is neither.

#include "core/rtClass.h"
#include "core/Kernel.h"
#include "script/ScriptContext.h"
#include "script/ScriptServer.h"

namespace test {

inline bool ExportNop(IScriptContext&) { return true; }
inline bool ExportNopStack(Object*, FuncStack&) { return true; }

inline ScriptMethodBinding g_fxRootMethods[] = {
    ScriptMethodBinding("GetName", ExportNop, "const char*", "", ""),
    ScriptMethodBinding(),
};
inline ScriptMethodBinding g_fxEmptyMethods[] = {ScriptMethodBinding()};
inline ScriptMethodBinding g_fxDerivedMethods[] = {
    ScriptMethodBinding("Move", ExportNop, "void", "const CVector& to", "moves the object"),
    ScriptMethodBinding("Sum", ExportNopStack, "", "int a, int b", ""),
    ScriptMethodBinding("Odd", ExportNop, "int", "", "unknown kind"),
    ScriptMethodBinding(),
};

inline rtClass g_fxRoot = {"FxRoot", 0, nullptr, nullptr, -1, g_fxRootMethods, 0};
inline rtClass* FxRootClass() { return &g_fxRoot; }
inline rtClass g_fxEmpty = {"FxEmpty", 0, nullptr, FxRootClass, -1, g_fxEmptyMethods, 0};
inline rtClass g_fxDerived = {"FxDerived", 0, nullptr, FxRootClass, -1, g_fxDerivedMethods, 0};

// The third method gets a kind the dump does not know.
inline void PrepareExportFixtures() { g_fxDerivedMethods[2].m_kind = 7; }

inline bool ExportNopNative(FuncStack&) { return true; }

// Two global functions of the kernel's script server, registered once per
// process: "FxNative" with all three texts, "FxBare" with none.
inline bool EnsureExportNatives()
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    if (!server)
        return false;
    if (!server->GetGlobalFunctions().count(CStr("FxNative")))
    {
        server->RegisterGlobalFunction(ExportNopNative, "FxNative", "int", "int a", "adds one");
        server->RegisterGlobalFunction(ExportNopNative, "FxBare", "", "", "");
    }
    return server->GetGlobalFunctions().count(CStr("FxNative")) && server->GetGlobalFunctions().count(CStr("FxBare"));
}

}  // namespace test
