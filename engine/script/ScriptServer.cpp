// The script server: the Lua state's life, running chunks, error texts and
// the scripts list. Globals are in ScriptServer_globals.cpp, native calls in
// ScriptServer_functions.cpp, bindings in ScriptContext.cpp.
#include "script/ScriptServer.h"

#include "core/Log.h"
#include "script/ScriptInternal.h"
#include "script/ScriptTypes.h"
#include "script/Scriptlet.h"

extern "C" {
#include <lualib.h>
}

#include <cstdio>
#include <cstring>

using namespace script_detail;

namespace script_detail {

// The one interpreter record of the process, shared by the server's source files. It is null while
// no state is open, and init sets it back to null when it fails after creating the record.
ScriptState* g_state = nullptr;

}  // namespace script_detail

namespace {

// Constructed after the kernel and destroyed before it, so its texts go back
// to a live memory pool.
ScriptErrorInfo g_lastError;

// Lua's memory comes from the kernel's callbacks like every other engine
// allocation. Fresh blocks go through the allocate callback, growing and
// shrinking through the reallocate callback.
void* LuaAlloc(void*, void* ptr, size_t, size_t nsize)
{
    // Lua asks for a release by passing a new size of zero and expects null back. This test comes
    // first so that a release never reaches the two allocating callbacks.
    if (nsize == 0)
    {
        KFree(ptr);
        return nullptr;
    }
    // A null block with a size is a fresh allocation. A null answer from either callback is how
    // Lua learns that memory ran out, which it then raises as LUA_ERRMEM.
    if (!ptr)
        return g_Kernel->m_allocate(nsize, nullptr, 0);
    return g_Kernel->m_reallocate(ptr, nsize, nullptr, 0);
}

// Lua calls this for an error raised outside any protected call and ends the process once it
// returns, so the text goes to stderr as well as to the engine log. lua_tostring answers null for
// an error value that is neither string nor number, hence the replacement text.
int LuaPanic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    fprintf(stderr, "Lua: unprotected error: %s\n", message ? message : "(no message)");
    KLOGF(LOG_LEVEL_ERROR, "Lua: unprotected error: %s", message ? message : "(no message)");
    return 0;
}

// Steps 3 to 6 of init, inside one protected call: running out of memory
// there fails init instead of ending the process.
int InstallServerGlobals(lua_State* L)
{
    // These five are the libraries opened here; os, debug and package are not among them, so a
    // script that needs one of those cannot count on this step.
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base}, {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_IOLIBNAME, luaopen_io}, {LUA_TABLIBNAME, luaopen_table},
    };
    for (const luaL_Reg& lib : kLibraries)
    {
        // Lua 5.1 wants a library opener called as a Lua function with the library name as its
        // argument, not directly from C. The openers register their own tables, so no results are
        // kept.
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
    // The engine's own installers follow the libraries: where one sets a global that a library has
    // also set, the later value is the one that stays.
    InstallGlobals(L);
    RegisterScriptVectorTypes(L);
    InstallBindingMetatables(L);
    InstallToString(L);
    return 0;
}

}  // namespace

IMPLEMENT_RTCLASS(ScriptServer, Object, ScriptServer::s_scriptMethods)

ScriptServer::ScriptServer() {}

// done is skipped for a server that is not active, which includes one whose state was closed when
// another server ran init. DeleteScripts finds an empty list after done and then does nothing.
ScriptServer::~ScriptServer()
{
    if (m_active)
        done();
    DeleteScripts();
}

Object* ScriptServer::Clone()
{
    return new ScriptServer;
}

lua_State* ScriptServer::GetLuaState()
{
    return g_state ? g_state->L : nullptr;
}

ScriptServer* ScriptServer::GetActive()
{
    return g_state ? g_state->active : nullptr;
}

ScriptErrorInfo& ScriptServer::GetLastError()
{
    return g_lastError;
}

// The two numberings overlap without agreeing, so a Lua status must not be returned as it is. In
// Lua 5.1 LUA_ERRRUN is 2, which here would read as SCRIPT_ERROR_FILE; it has to become 3.
// LUA_ERRERR, a failure inside a message handler, has no case and ends as SCRIPT_ERROR_UNKNOWN.
int MapLuaStatus(int luaStatus)
{
    switch (luaStatus)
    {
    case 0: return SCRIPT_ERROR_SUCCESS;
    case LUA_ERRRUN: return SCRIPT_ERROR_RUNTIME;
    case LUA_ERRSYNTAX: return SCRIPT_ERROR_SYNTAX;
    case LUA_ERRMEM: return SCRIPT_ERROR_MEMORY;
    case LUA_ERRFILE: return SCRIPT_ERROR_FILE;
    default: return SCRIPT_ERROR_UNKNOWN;
    }
}

int ScriptServer::init()
{
    // One state per process: a second init, of this server or another one,
    // closes the state that is open first.
    if (g_state && g_state->active)
        g_state->active->done();
    lua_State* L = lua_newstate(LuaAlloc, nullptr);
    if (!L)
        return SCRIPT_ERROR_UNKNOWN;
    // Made before anything is installed, because installing code such as InstallFuncStackMetatable
    // stores its registry reference in g_state.
    g_state = new ScriptState;
    if (!g_state)
    {
        lua_close(L);
        return SCRIPT_ERROR_UNKNOWN;
    }
    g_state->L = L;
    lua_atpanic(L, LuaPanic);
    int status = lua_cpcall(L, InstallServerGlobals, nullptr);
    if (status != 0)
    {
        // The message is a string owned by the Lua state, so it has to be logged before lua_close
        // frees it.
        KLOGF(LOG_LEVEL_ERROR, "ScriptServer::init error - %s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_close(L);
        delete g_state;
        g_state = nullptr;
        return SCRIPT_ERROR_UNKNOWN;
    }
    // Set last, after everything that can fail. A failed init therefore leaves this server
    // inactive and g_state null, and init may be called again.
    g_state->active = this;
    m_active = true;
    return SCRIPT_ERROR_SUCCESS;
}

void ScriptServer::DeleteScripts()
{
    for (auto& entry : m_scripts)
        delete entry.second;
    // Both done and the destructor come through here, so the deleted pointers must not stay in the
    // map for the second pass.
    m_scripts.clear();
}

int ScriptServer::done()
{
    DeleteScripts();
    // Only the server that owns the open state may close it. For any other server done just
    // empties its own list and clears its flag, so calling it twice does no harm.
    if (m_active && g_state && g_state->active == this)
    {
        // Must come before lua_close: the cached references are meaningful only in this state and
        // would name nothing valid in the next one.
        ForgetScriptTables();
        lua_close(g_state->L);
        delete g_state;
        g_state = nullptr;
    }
    m_active = false;
    return SCRIPT_ERROR_SUCCESS;
}

int ScriptServer::ExecuteString(const char* text, const char* chunkName)
{
    if (!text)
        text = "";
    return ExecuteBuffer(text, static_cast<int>(strlen(text)), chunkName);
}

void ScriptServer::SetCurrentChunk(const char* chunkName)
{
    // For example "Data/Keys.LUA" is kept as "data\keys.lua". A null name clears the current one
    // here, whereas ExecuteBuffer does not call this for null and so keeps the previous name.
    m_currentChunk = chunkName ? chunkName : "";
    PathToBackslashesLower(m_currentChunk);
    g_lastError.m_chunk = m_currentChunk;
}

int ScriptServer::ExecuteBuffer(const char* buffer, int size, const char* chunkName)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    if (chunkName)
        SetCurrentChunk(chunkName);
    lua_State* L = g_state->L;
    int top = lua_gettop(L);
    // The length is passed on, so the buffer needs no terminating zero. A null buffer or a size of
    // zero or less becomes an empty chunk, which compiles and succeeds. On success the compiled
    // function is left on the stack for lua_pcall; on failure the message is there instead, and a
    // failing lua_pcall leaves its message in the same place, so one CallAlert serves both.
    int status = luaL_loadbuffer(L, buffer ? buffer : "", buffer && size > 0 ? size_t(size) : 0, m_currentChunk.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0)
        CallAlert(L);
    // Nobody reads what a chunk returns.
    lua_settop(L, top);
    return MapLuaStatus(status);
}

int ScriptServer::CompileString(const char* text, const char* chunkName)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    if (!text)
        text = "";
    lua_State* L = g_state->L;
    int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, text, strlen(text), chunkName ? chunkName : "");
    if (status != 0)
    {
        // Written only on failure, so a text that compiles leaves the last-error record untouched.
        g_lastError.m_chunk = chunkName ? chunkName : "";
        CallAlert(L);
    }
    lua_settop(L, top);
    return MapLuaStatus(status);
}

namespace {

// Carries the input and one answer through lua_cpcall, which passes a single pointer and drops
// whatever the called function returns. It lives on the caller's stack, which is enough because
// the call ends before the caller does.
struct GlobalCompile
{
    const char* text;
    const char* name;
    int loadStatus;
};

// Inside a protected call: storing the global may run out of memory or
// meet a metamethod of the globals table, neither of which may unwind
// through the caller.
int CompileAndStoreGlobal(lua_State* L)
{
    GlobalCompile* request = static_cast<GlobalCompile*>(lua_touserdata(L, 1));
    request->loadStatus = luaL_loadbuffer(L, request->text, strlen(request->text), request->name);
    if (request->loadStatus != 0)
    {
        g_lastError.m_chunk = request->name;
        CallAlert(L);
        // A text that does not compile is reported through loadStatus and not raised, so
        // lua_cpcall itself still answers 0 and CallAlert is not run a second time by the caller.
        return 0;
    }
    lua_setglobal(L, request->name);
    return 0;
}

}  // namespace

int ScriptServer::CompileToGlobal(const char* text, const char* name)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    GlobalCompile request = {text ? text : "", name ? name : "", 0};
    lua_State* L = g_state->L;
    int top = lua_gettop(L);
    int status = lua_cpcall(L, CompileAndStoreGlobal, &request);
    if (status != 0)
    {
        g_lastError.m_chunk = request.name;
        CallAlert(L);
    }
    lua_settop(L, top);
    // At most one of the two is set. A syntax error gives loadStatus LUA_ERRSYNTAX with status 0
    // and answers 4; running out of memory while storing the global gives loadStatus 0 with status
    // LUA_ERRMEM and answers 5.
    return MapLuaStatus(request.loadStatus != 0 ? request.loadStatus : status);
}

const char* ScriptServer::GetStatusText(int status)
{
    // Indexed directly by eScriptError, 0 to 8, so a new status needs its text at the same
    // position.
    static const char* const kTexts[] = {
        "success",
        "ScriptServer::init() was not called or that call had been failed",
        "file not found or could not be read",
        "run-time script error",
        "syntax error during pre-compilation",
        "memory allocation error",
        "unknown error",
        "no such function",
        "function is already registered",
    };
    if (status < 0 || status >= int(sizeof kTexts / sizeof kTexts[0]))
        return "unknown script status";
    return kTexts[status];
}

CStr ScriptServer::FormatError(int status) const
{
    if (status == SCRIPT_ERROR_SUCCESS)
        return CStr();
    const ScriptErrorInfo& e = g_lastError;
    return CStr("(") + e.m_chunk + "/" + e.m_name + " @ " + CStr(e.m_line) + "): " + GetStatusText(status) + "\n" +
           e.m_message;
}

int ScriptServer::addScript(const char* fileName)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    CStr key(fileName);
    PathToBackslashesLower(key);
    // A file already in the list counts as success and is not read again; reloadScript is the way
    // to refresh it.
    if (m_scripts.count(key))
        return SCRIPT_ERROR_SUCCESS;
    Scriptlet* scriptlet = new Scriptlet;
    if (!scriptlet)
        return SCRIPT_ERROR_MEMORY;
    // The file is opened under the name as given, while the list uses the normalised key. The
    // scriptlet enters the list only after it has loaded, so a failed load leaves no entry behind.
    int status = scriptlet->Load(fileName);
    if (status != SCRIPT_ERROR_SUCCESS)
    {
        delete scriptlet;
        return status;
    }
    m_scripts[key] = scriptlet;
    return SCRIPT_ERROR_SUCCESS;
}

int ScriptServer::executeScriptFile(const char* fileName)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    CStr key(fileName);
    PathToBackslashesLower(key);
    m_currentChunk = key;
    g_lastError.m_chunk = key;
    auto it = m_scripts.find(key);
    // A listed script runs from its loaded scriptlet without a new Load. Any other file is loaded
    // into a temporary one that is dropped afterwards and never joins the list.
    if (it != m_scripts.end())
        return it->second->Execute(key.c_str());
    Scriptlet temporary;
    int status = temporary.Load(fileName);
    if (status != SCRIPT_ERROR_SUCCESS)
        return status;
    status = temporary.Execute(key.c_str());
    if (status != SCRIPT_ERROR_SUCCESS)
        KLOG(LOG_LEVEL_ERROR, FormatError(status));
    return status;
}

int ScriptServer::reloadScript(const char* fileName)
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    // Keys are normalised and the name is not: only a name already in key
    // form finds its entry.
    auto it = m_scripts.find(CStr(fileName));
    if (it == m_scripts.end())
        return SCRIPT_ERROR_UNKNOWN;
    return it->second->Load(fileName);
}

int ScriptServer::reloadAllScripts()
{
    if (!m_active)
        return SCRIPT_ERROR_NOT_INITIALIZED;
    int result = SCRIPT_ERROR_SUCCESS;
    for (auto& entry : m_scripts)
    {
        int status = entry.second->Load(entry.first.c_str());
        // One failure does not stop the rest, and the last failure wins: statuses 0, 2, 4 in key
        // order answer 4, and 4, 0, 0 also answer 4.
        if (status != SCRIPT_ERROR_SUCCESS)
            result = status;
    }
    return result;
}

void ScriptServer::dumpStack()
{
    if (!m_active || !g_Kernel->m_Log)
        return;
    lua_State* L = g_state->L;
    int top = lua_gettop(L);
    for (int i = 1; i <= top; ++i)
    {
        CStr line = StrFormat("%2d: %s ", i, luaL_typename(L, i));
        // Switching on the real type keeps lua_tostring away from numbers, which it would turn
        // into strings in place on the stack being inspected. A number 2.5 in slot 1 prints as "
        // 1: number (2.500000)"; nil, booleans and functions show their type name alone.
        switch (lua_type(L, i))
        {
        case LUA_TLIGHTUSERDATA: line += "(light user data)"; break;
        case LUA_TNUMBER: line += StrFormat("(%f)", lua_tonumber(L, i)); break;
        case LUA_TSTRING: line += CStr("(\"") + lua_tostring(L, i) + "\")"; break;
        case LUA_TTABLE: line += "(table)"; break;
        case LUA_TUSERDATA: line += "(user data)"; break;
        default: break;
        }
        line += "\n";
        g_Kernel->m_Log->WriteRaw(line);
    }
}

namespace {

// Argument 0 is the object the method was called on, so the script's own arguments start at 1.
// When this answers null, the methods below push no result and still answer true.
ScriptServer* ServerOf(IScriptContext& context)
{
    return static_cast<ScriptServer*>(context.GetObject(0, "ScriptServer"));
}

bool ScriptAddScript(IScriptContext& context)
{
    if (ScriptServer* server = ServerOf(context))
        context.PushInt(server->addScript(context.GetString(1)));
    return true;
}

bool ScriptExecuteScriptFile(IScriptContext& context)
{
    if (ScriptServer* server = ServerOf(context))
        context.PushInt(server->executeScriptFile(context.GetString(1)));
    return true;
}

bool ScriptReloadScript(IScriptContext& context)
{
    if (ScriptServer* server = ServerOf(context))
        context.PushInt(server->reloadScript(context.GetString(1)));
    return true;
}

bool ScriptReloadAllScripts(IScriptContext& context)
{
    if (ScriptServer* server = ServerOf(context))
        context.PushInt(server->reloadAllScripts());
    return true;
}

bool ScriptDumpStack(IScriptContext& context)
{
    if (ScriptServer* server = ServerOf(context))
        server->dumpStack();
    return true;
}

}  // namespace

// The table is handed to IMPLEMENT_RTCLASS without a count, so the empty entry has to stay last
// and new methods go before it.
const ScriptMethodBinding ScriptServer::s_scriptMethods[] = {
    {"addScript", ScriptAddScript, "eScriptError[int]", "const char* fileName", "load script"},
    {"executeScriptFile", ScriptExecuteScriptFile, "eScriptError[int]", "const char* fileName", "load and run script"},
    {"reloadScript", ScriptReloadScript, "eScriptError[int]", "const char* fileName", ""},
    {"reloadAllScripts", ScriptReloadAllScripts, "eScriptError[int]", "", ""},
    {"dumpStack", ScriptDumpStack, "void", "", "log current script stack contents"},
    {},
};
