// Cost of the script bindings against the bare Lua C API:
//  1. a bound C++ method called from Lua (obj:Add(i)) through the object
//     table, the method value and the call context, against a table whose
//     __index holds a plain C function;
//  2. a global Lua function called from C++ through CallFunction and a
//     FuncStack, against lua_getglobal + lua_pcall.
#include "core/Kernel.h"
#include "core/clazz.h"
#include "script/ScriptServer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class Counter : public Object
{
    DECLARE_RTCLASS(Counter)
public:
    static const ScriptMethodBinding s_methods[];
    int m_total = 0;
};

bool CounterAdd(IScriptContext& context)
{
    Counter* self = static_cast<Counter*>(context.GetObject(0, "Counter"));
    if (!self)
        return false;
    self->m_total += context.GetInt(1);
    context.PushInt(self->m_total);
    return true;
}

const ScriptMethodBinding Counter::s_methods[] = {
    {"Add", CounterAdd, "int", "int n", "adds n and answers the total"},
    {},
};

IMPLEMENT_RTCLASS(Counter, Object, Counter::s_methods)

// The bare form: the object pointer at index 0 of a plain table, the method
// a C function found through __index.
int BareAdd(lua_State* L)
{
    lua_rawgeti(L, 1, 0);
    Counter* self = static_cast<Counter*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    self->m_total += int(luaL_checkinteger(L, 2));
    lua_pushinteger(L, self->m_total);
    return 1;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeChunk(ScriptServer* server, const char* text)
{
    auto start = std::chrono::steady_clock::now();
    int status = server->ExecuteString(text, "bench");
    double s = Seconds(start);
    if (status != 0)
    {
        fprintf(stderr, "bench chunk failed: %s\n", server->FormatError(status).c_str());
        exit(1);
    }
    return s;
}

void Report(const char* what, double ours, double bare, int calls)
{
    printf("%-34s ours %7.1f ns/call   bare %7.1f ns/call   ratio %.2f\n", what, ours * 1e9 / calls,
           bare * 1e9 / calls, ours / bare);
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? atoi(argv[1]) : 2000000;
    ScriptServer* server = g_Kernel->GetScriptServer();
    lua_State* L = ScriptServer::GetLuaState();

    Counter counter;
    PushScriptObject(L, &counter);
    lua_setglobal(L, "obj");

    lua_newtable(L);
    lua_pushlightuserdata(L, &counter);
    lua_rawseti(L, -2, 0);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, BareAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "bare");

    char loop[256];
    snprintf(loop, sizeof loop, "local o = obj local s = 0 for i = 1, %d do s = o:Add(1) end", calls);
    char bareLoop[256];
    snprintf(bareLoop, sizeof bareLoop, "local o = bare local s = 0 for i = 1, %d do s = o:Add(1) end", calls);
    TimeChunk(server, loop);  // warm up both paths
    TimeChunk(server, bareLoop);
    double ours = TimeChunk(server, loop);
    double bare = TimeChunk(server, bareLoop);
    Report("bound method called from Lua", ours, bare, calls);

    server->ExecuteString("function twice(n) return n + n end", "bench");
    double sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
    {
        FuncStack stack;
        stack.AddInArg().SetInt(i);
        server->CallFunction("twice", stack, 1);
        sum += stack.NextOutArg().GetFloat();
    }
    ours = Seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
    {
        lua_getglobal(L, "twice");
        lua_pushnumber(L, i);
        lua_pcall(L, 1, 1, 0);
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    bare = Seconds(start);
    Report("Lua function called from C++", ours, bare, calls);
    printf("(checksum %.0f, total %d)\n", sum, counter.m_total);
    return 0;
}
