// Restricted chunks: a fresh environment, an instruction-count hook and a
// memory cap around one protected run in the script server's state.
//
// Lua raises with longjmp: nothing that runs inside the protected part keeps
// a C++ object with a destructor alive across a Lua call. The run's state is
// plain data (RunState); texts are turned into CStr only after the protected
// call returned.
#include "script/ScriptSandbox.h"

#include "core/Log.h"
#include "script/ScriptInternal.h"

extern "C" {
#include <lualib.h>
}

#include <cstdio>
#include <cstring>

using namespace script_detail;

namespace {

long g_instructionLimit = ScriptSandbox::kDefaultInstructionLimit;
size_t g_memoryLimit = ScriptSandbox::kDefaultMemoryLimit;

// Instructions between two calls of the count hook while the chunk runs.
const int kHookStep = 1000;

const char* const kBaseFunctions[] = {
    "assert", "error", "ipairs", "next", "pairs", "pcall", "rawequal", "rawget",
    "rawset", "select", "setmetatable", "tonumber", "type", "unpack", nullptr,
};
const char* const kStringFunctions[] = {
    "byte", "char", "find", "format", "gmatch", "gsub", "len", "lower", "match", "rep", "reverse", "sub", "upper", nullptr,
};
const char* const kTableFunctions[] = {
    "concat", "foreach", "foreachi", "getn", "insert", "maxn", "remove", "sort", nullptr,
};
const char* const kMathExcluded[] = {"randomseed", nullptr};

struct RunState
{
    const ScriptSandbox::SandboxObject* objects;
    int objectCount;
    const char* text;
    size_t size;
    const char* source;  // "=" + the chunk name: Lua's messages name the chunk as it is

    long executed;
    bool stopped;
    int errorLine;  // current line of the Lua level an error came from
    int status;
    char message[1024];

    lua_Alloc baseAlloc;
    void* baseUd;
    long long grown;  // Lua bytes taken since the run began (frees count back)

    RunState* previous;
};

RunState* g_run = nullptr;

bool IsListed(const char* const* names, const char* name)
{
    for (; *names; ++names)
        if (strcmp(*names, name) == 0)
            return true;
    return false;
}

void* SandboxAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    RunState* run = static_cast<RunState*>(ud);
    size_t old = ptr ? osize : 0;
    if (nsize > old && run->grown + static_cast<long long>(nsize - old) > static_cast<long long>(g_memoryLimit))
        return nullptr;
    void* block = run->baseAlloc(run->baseUd, ptr, osize, nsize);
    if (block || nsize == 0)
        run->grown += static_cast<long long>(nsize) - static_cast<long long>(old);
    return block;
}

void CountHook(lua_State* L, lua_Debug*)
{
    RunState* run = g_run;
    if (!run)
        return;
    if (!run->stopped)
    {
        run->executed += kHookStep;
        if (run->executed <= g_instructionLimit)
            return;
        // From here on every instruction raises: a pcall of the chunk's own
        // catches one error, and the next instruction outside it raises again.
        run->stopped = true;
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    }
    lua_pushfstring(L, "script stopped after more than %d instructions (an endless loop?)",
                    static_cast<int>(g_instructionLimit));
    lua_error(L);
}

// The error handler of the run: notes the line of the first Lua level and
// leaves the message as it is.
int ErrorHandler(lua_State* L)
{
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level)
    {
        lua_getinfo(L, "Sl", &ar);
        if (ar.what && (strcmp(ar.what, "Lua") == 0 || strcmp(ar.what, "main") == 0))
        {
            if (g_run)
                g_run->errorLine = ar.currentline;
            break;
        }
    }
    return 1;
}

void CopyMessage(lua_State* L, RunState& run)
{
    if (lua_isstring(L, -1))
        snprintf(run.message, sizeof run.message, "%s", lua_tostring(L, -1));
    else
        snprintf(run.message, sizeof run.message, "(error object is a %s value)", luaL_typename(L, -1));
}

// Upvalues: the object record, the method record, the object's table.
int CallMethod(lua_State* L)
{
    const auto* object = static_cast<const ScriptSandbox::SandboxObject*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto* method = static_cast<const ScriptSandboxMethod*>(lua_touserdata(L, lua_upvalueindex(2)));
    if (!lua_rawequal(L, 1, lua_upvalueindex(3)))
        return luaL_error(L, "calling '%s' on bad self (use ':' to call the methods of %s)", method->m_name,
                          object->m_name.c_str());
    const char* args[ScriptSandboxMethod::kMaxArgs] = {};
    int count = method->m_stringArgs < ScriptSandboxMethod::kMaxArgs ? method->m_stringArgs
                                                                      : ScriptSandboxMethod::kMaxArgs;
    for (int i = 0; i < count; ++i)
    {
        if (lua_type(L, i + 2) != LUA_TSTRING)
            luaL_typerror(L, i + 2, lua_typename(L, LUA_TSTRING));
        args[i] = lua_tostring(L, i + 2);
    }
    int answer = method->m_call(object->m_self, args);
    if (!method->m_hasResult)
        return 0;
    lua_pushnumber(L, answer);
    return 1;
}

void LogOutOfReach(const char* name)
{
    KLOG(LOG_LEVEL_WARNING, CStr("Script side: global object '") + name + "' is out of reach of this script");
}

// Upvalue: the table of the run's objects by name.
int GetSandboxObject(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), name);
    if (lua_isnil(L, -1))
        LogOutOfReach(name);
    return 1;
}

// getmetatable for the chunk's own tables: a string's metatable (the real
// string library) and the objects' metatables stay hidden.
int SafeGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1))
    {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}

// Copies the C functions (and, with numbers, the numbers) of the global
// library table into a new table of the environment: listed names only, or
// every name but the excluded ones.
void CopyLibrary(lua_State* L, int env, const char* library, const char* const* listed, const char* const* excluded,
                 bool numbers)
{
    lua_getfield(L, LUA_GLOBALSINDEX, library);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    int source = lua_gettop(L);
    lua_newtable(L);
    int copy = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, source))
    {
        bool take = lua_type(L, -2) == LUA_TSTRING && (lua_iscfunction(L, -1) || (numbers && lua_type(L, -1) == LUA_TNUMBER));
        if (take)
        {
            const char* name = lua_tostring(L, -2);
            take = listed ? IsListed(listed, name) : !IsListed(excluded, name);
        }
        if (take)
        {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, copy);
        }
        else
            lua_pop(L, 1);
    }
    lua_setfield(L, env, library);
    lua_pop(L, 1);
}

void BuildEnvironment(lua_State* L, RunState& run, int env)
{
    for (const char* const* name = kBaseFunctions; *name; ++name)
    {
        lua_getfield(L, LUA_GLOBALSINDEX, *name);
        if (lua_iscfunction(L, -1))
            lua_setfield(L, env, *name);
        else
            lua_pop(L, 1);
    }
    lua_pushliteral(L, LUA_VERSION);
    lua_setfield(L, env, "_VERSION");
    lua_pushcfunction(L, ScriptToString);
    lua_setfield(L, env, "tostring");
    lua_pushcfunction(L, SafeGetMetatable);
    lua_setfield(L, env, "getmetatable");
    lua_pushcfunction(L, SandboxLog);
    lua_setfield(L, env, "LOG");
    lua_pushvalue(L, env);
    lua_setfield(L, env, "_G");
    CopyLibrary(L, env, LUA_STRLIBNAME, kStringFunctions, nullptr, false);
    CopyLibrary(L, env, LUA_TABLIBNAME, kTableFunctions, nullptr, false);
    CopyLibrary(L, env, LUA_MATHLIBNAME, nullptr, kMathExcluded, true);

    lua_newtable(L);
    int objects = lua_gettop(L);
    for (int i = 0; i < run.objectCount; ++i)
    {
        const ScriptSandbox::SandboxObject& object = run.objects[i];
        lua_newtable(L);
        int table = lua_gettop(L);
        for (int m = 0; m < object.m_count; ++m)
        {
            lua_pushlightuserdata(L, const_cast<ScriptSandbox::SandboxObject*>(&object));
            lua_pushlightuserdata(L, const_cast<ScriptSandboxMethod*>(&object.m_methods[m]));
            lua_pushvalue(L, table);
            lua_pushcclosure(L, CallMethod, 3);
            lua_setfield(L, table, object.m_methods[m].m_name);
        }
        lua_newtable(L);
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_setmetatable(L, table);
        lua_pushvalue(L, table);
        lua_setfield(L, objects, object.m_name.c_str());
        lua_setfield(L, env, object.m_name.c_str());
    }
    lua_pushcclosure(L, GetSandboxObject, 1);
    lua_setfield(L, env, "GET_GLOBAL_OBJECT");
}

// The protected part: builds the environment, compiles the chunk and runs
// it under the hook. Argument 1: the RunState.
int RunProtected(lua_State* L)
{
    RunState* run = static_cast<RunState*>(lua_touserdata(L, 1));
    lua_newtable(L);
    int env = lua_gettop(L);
    BuildEnvironment(L, *run, env);
    int status = luaL_loadbuffer(L, run->text ? run->text : "", run->text ? run->size : 0, run->source);
    if (status == 0)
    {
        lua_pushvalue(L, env);
        lua_setfenv(L, -2);
        lua_pushcfunction(L, ErrorHandler);
        lua_insert(L, -2);
        int handler = lua_gettop(L) - 1;
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);
        status = lua_pcall(L, 0, 0, handler);
        lua_sethook(L, nullptr, 0, 0);
    }
    run->status = status;
    if (status != 0)
        CopyMessage(L, *run);
    return 0;
}

// Lua's position prefix "<chunk>:<line>: " of a message: the line, or 0 when
// the message has none, and where the text after it begins.
int SplitPosition(const char* message, const CStr& chunk, const char*& text)
{
    text = message;
    // Lua names a chunk "=name" by the name cut to LUA_IDSIZE - 1 bytes.
    size_t n = strlen(chunk.c_str());
    if (n > LUA_IDSIZE - 1)
        n = LUA_IDSIZE - 1;
    if (strncmp(message, chunk.c_str(), n) != 0 || message[n] != ':')
        return 0;
    const char* p = message + n + 1;
    int line = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        line = line * 10 + (*p++ - '0');
    if (p == digits || p[0] != ':' || p[1] != ' ')
        return 0;
    text = p + 2;
    return line;
}

}  // namespace

long ScriptSandbox::SetInstructionLimit(long instructions)
{
    long previous = g_instructionLimit;
    g_instructionLimit = instructions > 0 ? instructions : kDefaultInstructionLimit;
    return previous;
}

size_t ScriptSandbox::SetMemoryLimit(size_t bytes)
{
    size_t previous = g_memoryLimit;
    g_memoryLimit = bytes > 0 ? bytes : kDefaultMemoryLimit;
    return previous;
}

void ScriptSandbox::AddObject(const char* name, void* self, const ScriptSandboxMethod* methods, int count)
{
    if (!name || !*name)
        return;
    m_objects.push_back(SandboxObject{CStr(name), self, methods, methods ? count : 0});
}

int ScriptSandbox::Run(const char* text, size_t size, const char* chunkName, ScriptSandboxResult& result)
{
    result = ScriptSandboxResult();
    ScriptServer* server = ScriptServer::GetActive();
    lua_State* L = ScriptServer::GetLuaState();
    if (!server || !L)
    {
        result.m_status = SCRIPT_ERROR_NOT_INITIALIZED;
        result.m_message = ScriptServer::GetStatusText(result.m_status);
        return result.m_status;
    }
    server->SetCurrentChunk(chunkName);
    const CStr chunk = server->GetCurrentChunk();
    const CStr source = CStr("=") + chunk;

    RunState run = {};
    run.objects = m_objects.data();
    run.objectCount = static_cast<int>(m_objects.size());
    run.text = text;
    run.size = size;
    run.source = source.c_str();

    lua_Hook savedHook = lua_gethook(L);
    int savedMask = lua_gethookmask(L);
    int savedCount = lua_gethookcount(L);
    run.baseAlloc = lua_getallocf(L, &run.baseUd);
    lua_setallocf(L, SandboxAlloc, &run);
    run.previous = g_run;
    g_run = &run;

    int top = lua_gettop(L);
    int status = lua_cpcall(L, RunProtected, &run);
    if (status != 0)
    {
        // Out of memory while the environment was built.
        run.status = status;
        CopyMessage(L, run);
    }
    lua_settop(L, top);

    g_run = run.previous;
    lua_setallocf(L, run.baseAlloc, run.baseUd);
    lua_sethook(L, savedHook, savedMask, savedCount);

    result.m_status = MapLuaStatus(run.status);
    if (result.m_status == SCRIPT_ERROR_SUCCESS)
        return result.m_status;
    const char* message = nullptr;
    int line = SplitPosition(run.message, chunk, message);
    result.m_line = line ? line : run.errorLine;
    result.m_message = message;

    ScriptErrorInfo& error = ScriptServer::GetLastError();
    error.m_message = result.m_message;
    error.m_line = result.m_line;
    error.m_lineDefined = 0;
    error.m_what = error.m_name = error.m_nameWhat = CStr();
    return result.m_status;
}
