#pragma once
// ScriptServer: the engine's single owner of the Lua interpreter.
//
// One process-wide Lua state, opened by init and closed by done. The server
// runs script texts and files, calls global Lua functions with a FuncStack,
// registers native global functions, keeps the list of loaded script files
// (scriptlets) and records the last script error.
//
// Lifetimes: the kernel creates the server, takes one reference, calls init
// and registers it as the named object "script server"; at shut-down it
// calls done and releases it. Between done and a later init the state does
// not exist and every operation that needs it answers
// SCRIPT_ERROR_NOT_INITIALIZED. Class and object tables live with the state;
// done forgets every cached reference to them.
//
// Errors: every operation answers an eScriptError. Syntax and run-time
// errors of a chunk go to the global _ALERT, which fills the last-error
// record (GetLastError); FormatError turns record and status into one text.
// Nothing is thrown.

#include "core/clazz.h"
#include "core/stringqel.h"
#include "script/ScriptContext.h"
#include "script/funcStack.h"

#include <map>

struct lua_State;
class Scriptlet;

enum eScriptError
{
    SCRIPT_ERROR_SUCCESS = 0,
    SCRIPT_ERROR_NOT_INITIALIZED = 1,
    SCRIPT_ERROR_FILE = 2,
    SCRIPT_ERROR_RUNTIME = 3,
    SCRIPT_ERROR_SYNTAX = 4,
    SCRIPT_ERROR_MEMORY = 5,
    SCRIPT_ERROR_UNKNOWN = 6,
    SCRIPT_ERROR_NO_FUNCTION = 7,
    SCRIPT_ERROR_ALREADY_REGISTERED = 8,
};

// The last script error, process-wide.
struct ScriptErrorInfo
{
    CStr m_message;
    CStr m_chunk;
    int m_line = 0;         // current line of the reporting Lua function
    int m_lineDefined = 0;  // line where that function is defined
    CStr m_what;
    CStr m_name;  // function name
    CStr m_nameWhat;
};

struct ScriptGlobalFunctionInfo
{
    CStr m_resultType;
    CStr m_arguments;
    CStr m_help;
};

// A native global function: reads its arguments from the stack's input
// slots, appends results as output slots and answers true to deliver them.
typedef bool (*NativeGlobalFunction)(FuncStack& stack);

class ScriptServer : public Object
{
    DECLARE_RTCLASS(ScriptServer)

public:
    KERNEL_ALLOCATED

    typedef std::map<CStr, Scriptlet*, std::less<CStr>, KernelAllocator<std::pair<const CStr, Scriptlet*>>> ScriptMap;
    typedef std::map<CStr, ScriptGlobalFunctionInfo, std::less<CStr>,
                     KernelAllocator<std::pair<const CStr, ScriptGlobalFunctionInfo>>>
        GlobalFunctionMap;

    ScriptServer();
    ~ScriptServer() override;
    // A fresh, uninitialised server; nothing is copied.
    Object* Clone() override;

    // Opens the state and installs the globals; 6 when no state can be made.
    int init();
    // Deletes the scriptlets and closes the state; answers 0.
    int done();
    bool IsActive() const { return m_active; }

    // Loads the text as one chunk and runs it when it compiles. chunkName
    // (normalised: '/' to '\', lower case) names the chunk; null keeps the
    // previous name.
    int ExecuteString(const char* text, const char* chunkName);
    int ExecuteBuffer(const char* buffer, int size, const char* chunkName);
    // Compiles the text as one chunk named chunkName (taken as it is) and
    // discards it: nothing of the text runs. A text that does not compile
    // answers SCRIPT_ERROR_SYNTAX with Lua's message in the last-error
    // record; the current chunk name stays as it was.
    int CompileString(const char* text, const char* chunkName);
    // Compiles the text as one chunk named name (taken as it is), without
    // running it, and stores the compiled function as the global of the
    // same name; any name works, being no part of the source. A text that
    // does not compile answers SCRIPT_ERROR_SYNTAX with Lua's message in the
    // last-error record and leaves the global as it was; the Lua stack is
    // left as it was either way.
    int CompileToGlobal(const char* text, const char* name);
    // Calls the global function with the stack's input slots and appends up
    // to resultCount results (-1: all) as output slots, the last result
    // first. More than 16 results keep the first 16 taken and answer 3.
    int CallFunction(const char* functionName, FuncStack& stack, int resultCount);
    int RegisterGlobalFunction(NativeGlobalFunction function, const char* name, const char* resultText,
                               const char* argumentText, const char* helpText);

    CStr FormatError(int status) const;
    static const char* GetStatusText(int status);
    static ScriptErrorInfo& GetLastError();

    // The scripts list (see the class's script methods).
    int addScript(const char* fileName);
    int executeScriptFile(const char* fileName);
    int reloadScript(const char* fileName);
    int reloadAllScripts();
    void dumpStack();

    const GlobalFunctionMap& GetGlobalFunctions() const { return m_globalFunctions; }
    const ScriptMap& GetScripts() const { return m_scripts; }
    const CStr& GetCurrentChunk() const { return m_currentChunk; }
    // Names the chunk that runs next, as ExecuteBuffer does: normalised, and
    // also the chunk of the last-error record. Used by ScriptSandbox.
    void SetCurrentChunk(const char* chunkName);

    // addScript, executeScriptFile, reloadScript, reloadAllScripts, dumpStack.
    static const ScriptMethodBinding s_scriptMethods[];

    static lua_State* GetLuaState();
    // The server that init made active, null when none.
    static ScriptServer* GetActive();

private:
    void DeleteScripts();

    ScriptMap m_scripts;
    GlobalFunctionMap m_globalFunctions;
    CStr m_currentChunk;
    bool m_active = false;
};

// Lua's status of a load or protected call, by meaning.
int MapLuaStatus(int luaStatus);
