// The global script functions the server installs: GET_GLOBAL_OBJECT, LOG,
// EXECUTE_SCRIPT, _ALERT and tostring.
//
// Lua raises with longjmp, so no function here keeps a CStr alive across a
// call that can raise: texts are built on the Lua stack, and the engine side
// (log, registry, error record) is reached from small helpers that return
// before anything is raised.
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "script/ScriptInternal.h"
#include "script/ScriptTypes.h"

#include <cstdio>
#include <cstring>

namespace script_detail {

namespace {

// The first stack level that runs Lua code (a function or the main chunk).
bool FindScriptCallLevel(lua_State* L, lua_Debug& ar)
{
    for (int level = 1; lua_getstack(L, level, &ar); ++level)
    {
        lua_getinfo(L, "Sln", &ar);
        if (ar.what && (strcmp(ar.what, "Lua") == 0 || strcmp(ar.what, "main") == 0))
            return true;
    }
    return false;
}

Object* FindGlobalObject(const char* name)
{
    Object* object = g_Kernel->FindObject(CStr(name));
    if (!object)
        KLOG(LOG_LEVEL_WARNING, CStr("Script side: cound not find global ") + name);
    return object;
}

int GetGlobalObject(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    Object* object = FindGlobalObject(name);
    PushScriptObject(L, object);
    return 1;
}

void WriteScriptLog(const char* text, int line)
{
    ScriptServer* server = g_state ? g_state->active : nullptr;
    if (!server || !g_Kernel->m_Log)
        return;
    CStr file = ExtractFileName(server->GetCurrentChunk());
    g_Kernel->m_Log->WriteAt(file.c_str(), line, CStr(text), LOG_LEVEL_INFO);
}

// LOG's work: convert is the tostring to use, null for the global one.
int WriteLogLine(lua_State* L, lua_CFunction convert)
{
    int n = lua_gettop(L);
    if (!lua_checkstack(L, 2 * n + 4))
        return luaL_error(L, "ScriptSystem::_logMethod(): too many arguments");
    if (convert)
        lua_pushcfunction(L, convert);
    else
        lua_getglobal(L, "tostring");
    int pieces = 0;
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "ScriptSystem::_logMethod(): `tostring' must return a string to `print'");
        ++pieces;
        if (i < n)
        {
            lua_pushliteral(L, "\t");
            ++pieces;
        }
    }
    if (pieces == 0)
        lua_pushliteral(L, "");
    else
        lua_concat(L, pieces);
    lua_Debug ar;
    if (FindScriptCallLevel(L, ar))
        WriteScriptLog(lua_tostring(L, -1), ar.currentline);
    return 0;
}

int LogMethod(lua_State* L)
{
    return WriteLogLine(L, nullptr);
}

int ExecuteScript(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TSTRING);
    if (ScriptServer* server = g_state->active)
        server->executeScriptFile(lua_tostring(L, 1));
    return 0;
}

void FillErrorRecord(lua_State* L, const char* message)
{
    ScriptErrorInfo& e = ScriptServer::GetLastError();
    e.m_message = message;
    lua_Debug ar;
    if (FindScriptCallLevel(L, ar))
    {
        e.m_line = ar.currentline;
        e.m_lineDefined = ar.linedefined;
        e.m_what = ar.what;
        e.m_name = ar.name;
        e.m_nameWhat = ar.namewhat;
    }
    else
    {
        e.m_line = e.m_lineDefined = 0;
        e.m_what = e.m_name = e.m_nameWhat = CStr();
    }
}

int Alert(lua_State* L)
{
    const char* message = luaL_checkstring(L, 1);
    FillErrorRecord(L, message);
    lua_pushvalue(L, 1);
    return 1;
}

}  // namespace

int ScriptToString(lua_State* L)
{
    char text[128];
    if (const float* v = ToScriptVector(L, 1))
    {
        snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", v[0], v[1], v[2]);
        lua_pushstring(L, text);
        return 1;
    }
    if (const float* q = ToScriptQuaternion(L, 1))
    {
        snprintf(text, sizeof text, "(%.3f, %.3f, %.3f, %.3f)", q[0], q[1], q[2], q[3]);
        lua_pushstring(L, text);
        return 1;
    }
    lua_CFunction previous = g_state ? g_state->previousToString : nullptr;
    if (!previous)
        return luaL_error(L, "tostring: the library function is missing");
    return previous(L);
}

int SandboxLog(lua_State* L)
{
    return WriteLogLine(L, ScriptToString);
}

void InstallGlobals(lua_State* L)
{
    lua_register(L, "GET_GLOBAL_OBJECT", GetGlobalObject);
    lua_register(L, "LOG", LogMethod);
    lua_register(L, "EXECUTE_SCRIPT", ExecuteScript);
    lua_register(L, "_ALERT", Alert);
}

void InstallToString(lua_State* L)
{
    lua_getglobal(L, "tostring");
    g_state->previousToString = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    lua_register(L, "tostring", ScriptToString);
}

void CallAlert(lua_State* L)
{
    // _ALERT takes a text; an error raised with another value is described.
    if (!lua_isstring(L, -1))
    {
        const char* type = luaL_typename(L, -1);
        lua_pop(L, 1);
        lua_pushfstring(L, "(error object is a %s value)", type);
    }
    lua_getglobal(L, "_ALERT");
    if (lua_isfunction(L, -1))
    {
        lua_insert(L, -2);
        // A failing replacement of _ALERT must not take the process down.
        if (lua_pcall(L, 1, 0, 0) != 0)
            lua_pop(L, 1);
    }
    else
    {
        fprintf(stderr, "%s\n", lua_tostring(L, -2));
        lua_pop(L, 2);
    }
}

}  // namespace script_detail
