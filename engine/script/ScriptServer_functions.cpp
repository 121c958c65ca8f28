// Native code calling Lua (CallFunction) and Lua calling native globals
// (RegisterGlobalFunction, GlobalFunctionCall), and the FuncStack marshalling
// they share with the stack-style methods.
#include "core/Log.h"
#include "script/ScriptInternal.h"
#include "script/ScriptTypes.h"

#include <new>

namespace script_detail {

namespace {

int FuncStackGc(lua_State* L)
{
    // Lua frees the block itself but knows nothing of C++ destructors. The destructor is therefore
    // called by hand, and delete must not be used on memory that Lua owns.
    static_cast<FuncStack*>(lua_touserdata(L, 1))->~FuncStack();
    return 0;
}

// Appends an output slot for a Lua result (CallFunction). Values without a
// slot kind are skipped; so is a full user value too small to hold a vector.
void AddOutArgFromLua(lua_State* L, int index, FuncStack& stack)
{
    // Booleans have no case here and are skipped, while nil becomes a false slot. A skipped value
    // leaves no gap: the results 1, true, 3 arrive as two slots, 3 and then 1.
    switch (lua_type(L, index))
    {
    case LUA_TNIL: stack.AddOutArg().SetBool(false); break;
    case LUA_TNUMBER: stack.AddOutArg().SetFloat(float(lua_tonumber(L, index))); break;
    case LUA_TSTRING: stack.AddOutArg().SetString(lua_tostring(L, index)); break;
    case LUA_TTABLE:
    {
        // An object's table holds its Object pointer as light user data at index 0. Any other
        // table yields a null object slot. The read pushes a value, so index must be absolute, as
        // CallFunction passes it.
        lua_rawgeti(L, index, 0);
        Object* object = static_cast<Object*>(lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr);
        lua_pop(L, 1);
        stack.AddOutArg().SetObject(object);
        break;
    }
    case LUA_TUSERDATA:
        // The test is by size and not by tag: with 4-byte floats a block of 12 bytes or more is
        // read as a vector from its first three floats.
        if (lua_objlen(L, index) >= 3 * sizeof(float))
        {
            const float* f = static_cast<const float*>(lua_touserdata(L, index));
            stack.AddOutArg().SetVector(CVector(f[0], f[1], f[2]));
        }
        break;
    default: break;
    }
}

int GlobalFunctionCall(lua_State* L)
{
    // This runs as a __call metamethod, so slot 1 is the called user value, whose block holds the
    // native function pointer, and the script's arguments begin at slot 2.
    NativeGlobalFunction function = *static_cast<NativeGlobalFunction*>(lua_touserdata(L, 1));
    // Taken before NewLuaFuncStack pushes its own user value, which would otherwise be read as one
    // more argument.
    int top = lua_gettop(L);
    // The stack lives in a Lua user value because luaL_error may leave this function by a jump
    // that runs no destructors; the collector then destroys it through __gc.
    FuncStack* stack = NewLuaFuncStack(L);
    for (int i = 2; i <= top; ++i)
        AddInArgFromLua(L, i, *stack, true);
    if (stack->Overflowed())
        return luaL_error(L, "global function called with more than %d arguments", FuncStack::kMaxArgs);
    bool deliver = function(*stack);
    if (stack->Overflowed())
    {
        stack->ReleaseStrings();
        return luaL_error(L, "global function returned more than %d results", FuncStack::kMaxArgs);
    }
    int pushed = deliver ? PushOutArgs(L, *stack) : 0;
    // Only after PushOutArgs, which still reads the string slots. Releasing here, and before the
    // error above, spares the strings from waiting for the collector.
    stack->ReleaseStrings();
    return pushed;
}

struct RegisterRequest
{
    NativeGlobalFunction function;
    const char* name;
};

int RegisterInLua(lua_State* L)
{
    RegisterRequest* r = static_cast<RegisterRequest*>(lua_touserdata(L, 1));
    // The global becomes a callable user value with its own metatable, so type(name) in a script
    // answers "userdata" and not "function".
    NativeGlobalFunction* slot = static_cast<NativeGlobalFunction*>(lua_newuserdata(L, sizeof(NativeGlobalFunction)));
    *slot = r->function;
    lua_newtable(L);
    lua_pushcfunction(L, GlobalFunctionCall);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    lua_setglobal(L, r->name);
    return 0;
}

}  // namespace

FuncStack* NewLuaFuncStack(lua_State* L)
{
    void* memory = lua_newuserdata(L, sizeof(FuncStack));
    // Constructed before the metatable is attached, so __gc can never run the destructor on raw
    // memory. The user value stays on top of the Lua stack, and the caller must leave it there for
    // as long as it uses the pointer.
    FuncStack* stack = new (memory) FuncStack;
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_state->funcStackMeta);
    lua_setmetatable(L, -2);
    return stack;
}

void InstallFuncStackMetatable(lua_State* L)
{
    lua_newtable(L);
    lua_pushcfunction(L, FuncStackGc);
    lua_setfield(L, -2, "__gc");
    // One metatable serves every FuncStack of the state. The reference belongs to this state's
    // registry, so g_state must already exist and each new state needs its own call.
    g_state->funcStackMeta = luaL_ref(L, LUA_REGISTRYINDEX);
}

bool AddInArgFromLua(lua_State* L, int index, FuncStack& stack, bool booleans)
{
    switch (lua_type(L, index))
    {
    case LUA_TNIL: stack.AddInArg().SetBool(false); return true;
    case LUA_TBOOLEAN:
        // The caller decides whether booleans count as arguments. As with every false answer here,
        // no slot has been added.
        if (!booleans)
            return false;
        stack.AddInArg().SetBool(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER: stack.AddInArg().SetFloat(float(lua_tonumber(L, index))); return true;
    case LUA_TSTRING: stack.AddInArg().SetString(lua_tostring(L, index)); return true;
    case LUA_TUSERDATA:
    case LUA_TTABLE:
    {
        int tag = ext_getTag(L, index);
        if (tag == tag_luaVector)
        {
            const float* v = ToScriptVector(L, index);
            stack.AddInArg().SetVector(CVector(v[0], v[1], v[2]));
            return true;
        }
        if (tag == tag_luaQuaternion)
        {
            const float* q = ToScriptQuaternion(L, index);
            stack.AddInArg().SetQuaternion(Quaternion(q[0], q[1], q[2], q[3]));
            return true;
        }
        if (tag == tag_luaObject && lua_istable(L, index))
        {
            stack.AddInArg().SetObject(ToScriptObject(L, index));
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// Pushes one typed argument; false for a kind a script cannot hold.
bool PushFuncArg(lua_State* L, FuncArg& a)
{
    switch (a.GetType())
    {
    case ARGTYPE_INT:
    case ARGTYPE_FLOAT: lua_pushnumber(L, a.GetFloat()); return true;
    case ARGTYPE_BOOL:
        // False has to become nil and not 0, because Lua treats 0 as true and a script's "if"
        // would take the wrong branch.
        if (a.GetBool())
            lua_pushnumber(L, 1);
        else
            lua_pushnil(L);
        return true;
    // A null string is pushed as an empty one; lua_pushstring would turn null into nil and change
    // the type the script sees.
    case ARGTYPE_STRING: lua_pushstring(L, a.GetString() ? a.GetString() : ""); return true;
    case ARGTYPE_VECTOR: PushScriptVector(L, a.GetVector()); return true;
    case ARGTYPE_OBJECT: PushScriptObject(L, a.GetObject()); return true;
    case ARGTYPE_QUATERNION: PushScriptQuaternion(L, a.GetQuaternion()); return true;
    default: return false;
    }
}

int PushOutArgs(lua_State* L, FuncStack& stack)
{
    int n = stack.GetNumOutArgs();
    // Room for all results and two temporaries. It raises a Lua error when the stack cannot grow,
    // so this function belongs inside a protected call.
    luaL_checkstack(L, n + 2, "too many results");
    // A kind that cannot be pushed becomes nil, so later results keep their positions and the
    // returned count matches what is on the stack.
    for (int i = 0; i < n; ++i)
        if (!PushFuncArg(L, stack.NextOutArg()))
            lua_pushnil(L);
    return n;
}

namespace {

// The message handler of CallFunction. It runs where the error was raised,
// before the stack unwinds, so _ALERT's record names the script line and
// function that failed rather than whatever called CallFunction.
int ReportCallError(lua_State* L)
{
    // CallAlert gets a copy, so the original message in slot 1 is still there to be handed back to
    // lua_pcall.
    lua_pushvalue(L, 1);
    CallAlert(L);
    lua_settop(L, 1);
    return 1;
}

}  // namespace

}  // namespace script_detail

using namespace script_detail;

int ScriptServer::CallFunction(const char* functionName, FuncStack& stack, int resultCount)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    // Calls repeat the same name: copy it only when it changes.
    if (GetLastError().m_chunk != functionName)
        GetLastError().m_chunk = functionName;
    lua_State* L = g_state->L;
    int base = lua_gettop(L);
    int nargs = stack.GetNumInArgs();
    // Space for the arguments, the function, the message handler and one spare slot.
    if (!functionName || !lua_checkstack(L, nargs + 3))
        return SCRIPT_ERROR_UNKNOWN;
    lua_getglobal(L, functionName);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        return SCRIPT_ERROR_NO_FUNCTION;
    }
    lua_pushcfunction(L, ReportCallError);
    lua_insert(L, -2);
    // The handler must sit below the function. With base 4 the function is pushed at 5, the
    // handler is inserted under it, and they end at 6 and 5; the arguments follow from 7.
    const int handler = lua_gettop(L) - 1;
    for (int i = 0; i < nargs; ++i)
        if (!PushFuncArg(L, stack.NextInArg()))
        {
            lua_settop(L, base);
            return SCRIPT_ERROR_UNKNOWN;
        }
    // A fixed resultCount makes Lua cut extra results or pad missing ones with nil, and each
    // padded nil arrives as a false slot.
    int status = lua_pcall(L, nargs, resultCount < 0 ? LUA_MULTRET : resultCount, handler);
    if (status != 0)
    {
        // A run-time error has reached _ALERT through the handler; an
        // allocation failure or a failing handler never calls it.
        if (status != LUA_ERRRUN)
            CallAlert(L);
        lua_settop(L, base);
        return MapLuaStatus(status);
    }
    // Results are taken from the top, down to where the call began: values
    // below belong to whoever called us.
    int wanted = resultCount < 0 ? 100 : resultCount;
    // Function and arguments are gone by now, so the results start just above the handler. With
    // the handler at 5 and three results top is 8, the 100 is cut to 3, and slots 8, 7 and 6 are
    // taken in that order.
    int top = lua_gettop(L);
    if (wanted > top - handler)
        wanted = top - handler;
    bool overflow = false;
    for (int taken = 0; taken < wanted; ++taken)
    {
        // Tested before adding, so the slots already filled stay intact. Since the last result is
        // taken first, it is the function's earliest results that are left out.
        if (stack.OutFull())
        {
            overflow = true;
            break;
        }
        AddOutArgFromLua(L, top - taken, stack);
    }
    lua_settop(L, base);
    if (overflow)
    {
        // Lua saw no error in this case, so _ALERT has not run and the message is written into the
        // record here.
        GetLastError().m_message = StrFormat("%s returned more than %d values", functionName, FuncStack::kMaxArgs);
        KLOG(LOG_LEVEL_ERROR, CStr("ScriptServer::CallFunction error - ") + GetLastError().m_message);
        return SCRIPT_ERROR_RUNTIME;
    }
    return SCRIPT_ERROR_SUCCESS;
}

int ScriptServer::RegisterGlobalFunction(NativeGlobalFunction function, const char* name, const char* resultText,
                                         const char* argumentText, const char* helpText)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    if (!function || !name)
        return SCRIPT_ERROR_UNKNOWN;
    CStr key(name);
    // The first registration of a name stands; a second one changes neither the Lua global nor the
    // recorded texts.
    if (m_globalFunctions.count(key))
        return SCRIPT_ERROR_ALREADY_REGISTERED;
    RegisterRequest request = {function, name};
    // Creating the user value and its metatable can run out of memory, so it runs in a protected
    // call, which leaves its error message on the stack to be popped.
    int status = lua_cpcall(g_state->L, RegisterInLua, &request);
    if (status != 0)
    {
        lua_pop(g_state->L, 1);
        return MapLuaStatus(status);
    }
    // Recorded only once Lua has the global, so a name whose registration failed can be tried
    // again. The texts are descriptive: calls go through the Lua global and never look here.
    ScriptGlobalFunctionInfo& info = m_globalFunctions[key];
    info.m_resultType = resultText;
    info.m_arguments = argumentText;
    info.m_help = helpText;
    return SCRIPT_ERROR_SUCCESS;
}
