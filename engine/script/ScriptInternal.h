#pragma once
// State and helpers shared by the script server's source files. Not for
// other subsystems: they reach scripts through ScriptServer and the binding
// interface.

#include "script/ScriptServer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <map>
#include <vector>

namespace script_detail {

// Everything that lives with one Lua state: made by init, destroyed by
// done, so nothing of it outlives the kernel's memory.
struct ScriptState
{
    KERNEL_ALLOCATED

    lua_State* L = nullptr;
    ScriptServer* active = nullptr;
    int methodMeta[2] = {0, 0};  // registry references, by binding kind
    int funcStackMeta = 0;       // metatable of FuncStacks held by Lua
    lua_CFunction previousToString = nullptr;
    // Objects and class records whose tables this state built: done()
    // forgets their references, an object's destructor cuts its table off.
    std::map<Object*, int, std::less<Object*>, KernelAllocator<std::pair<Object* const, int>>> objects;
    std::vector<rtClass*, KernelAllocator<rtClass*>> classes;
};

// The open state, null before init and after done.
extern ScriptState* g_state;

// Installs GET_GLOBAL_OBJECT, LOG, EXECUTE_SCRIPT, _ALERT and tostring.
void InstallGlobals(lua_State* L);
// Saves the library's tostring and replaces it with the engine's.
void InstallToString(lua_State* L);
// Creates the two method metatables and the FuncStack metatable.
void InstallBindingMetatables(lua_State* L);
// Forgets every class and object table reference of the closing state.
void ForgetScriptTables();

// The engine's tostring (script vectors and quaternions, else the
// library's), as a C function that no script can replace.
int ScriptToString(lua_State* L);
// LOG converting with ScriptToString instead of the global tostring: the
// LOG of restricted chunks (ScriptSandbox).
int SandboxLog(lua_State* L);

// Calls _ALERT with the error value on top of the stack (popped).
void CallAlert(lua_State* L);

// FuncStack slots to Lua values and back, shared by the global functions
// and the stack-style methods. PushOutArgs answers the number pushed.
int PushOutArgs(lua_State* L, FuncStack& stack);
// Appends an input slot for the value at index; false when the value has no
// slot kind (it is skipped).
bool AddInArgFromLua(lua_State* L, int index, FuncStack& stack, bool booleans);
// A FuncStack owned by Lua (a full user value whose __gc frees its texts),
// so a raised error leaks nothing.
FuncStack* NewLuaFuncStack(lua_State* L);
void InstallFuncStackMetatable(lua_State* L);

// luaL_error for a stated condition: "<what>: condition failed: <cond>".
int RaiseCondition(lua_State* L, const char* what, const char* condition);

}  // namespace script_detail
