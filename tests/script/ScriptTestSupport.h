#pragma once
// Helpers for the script tests: the kernel's script server, running a text,
// and reading globals back through the raw Lua API.

#include "core/Kernel.h"
#include "script/ScriptServer.h"

extern "C" {
#include <lua.h>
}

#include <gtest/gtest.h>

#include <string>

namespace test {

inline ScriptServer* Server()
{
    return g_Kernel->GetScriptServer();
}

inline int RunText(const std::string& text)
{
    return Server()->ExecuteString(text.c_str(), "test");
}

// Runs the text and fails the test with the error record when it does not
// run cleanly.
inline void RunOk(const std::string& text)
{
    int status = RunText(text);
    ASSERT_EQ(status, 0) << text << "\n" << Server()->FormatError(status).c_str();
}

inline double Number(const char* global)
{
    lua_State* L = ScriptServer::GetLuaState();
    lua_getglobal(L, global);
    double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
}

inline std::string String(const char* global)
{
    lua_State* L = ScriptServer::GetLuaState();
    lua_getglobal(L, global);
    const char* s = lua_tostring(L, -1);
    std::string text = s ? s : "<not a string>";
    lua_pop(L, 1);
    return text;
}

inline int Type(const char* global)
{
    lua_State* L = ScriptServer::GetLuaState();
    lua_getglobal(L, global);
    int type = lua_type(L, -1);
    lua_pop(L, 1);
    return type;
}

// Evaluates a Lua expression into the global r and answers it as a number.
inline double Eval(const std::string& expression)
{
    int status = RunText("r = " + expression);
    EXPECT_EQ(status, 0) << expression << "\n" << Server()->FormatError(status).c_str();
    return Number("r");
}

inline std::string EvalString(const std::string& expression)
{
    int status = RunText("r = " + expression);
    EXPECT_EQ(status, 0) << expression << "\n" << Server()->FormatError(status).c_str();
    return String("r");
}

// Runs the text, expects a run-time error and answers Lua's message.
inline std::string RunError(const std::string& text)
{
    int status = RunText(text);
    EXPECT_EQ(status, 3) << text;
    return ScriptServer::GetLastError().m_message.c_str();
}

// While it lives, fresh allocations through the kernel's allocate callback
// fail (blocks that already exist may still grow and shrink).
class FailKernelAllocations
{
public:
    FailKernelAllocations() : m_saved(g_Kernel->m_allocate) { g_Kernel->m_allocate = Fail; }
    ~FailKernelAllocations() { g_Kernel->m_allocate = m_saved; }

private:
    static void* Fail(size_t, const char*, int) { return nullptr; }
    KernelAllocFn m_saved;
};

}  // namespace test
