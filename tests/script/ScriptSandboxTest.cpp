// Restricted chunks: the environment they see, their objects, the limits
// that stop them, and what they leave behind in the server's state.
#include "ScriptTestSupport.h"
#include "script/ScriptSandbox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test::Number;
using test::RunOk;
using test::Server;

namespace {

// The native side of the script object REC. The callbacks get it back as their untyped self
// pointer.
struct Recorder
{
    std::vector<std::string> calls;
};

int Note(void* self, const char* const* args)
{
    // Reads two arguments without checking, which holds because the row in kMethods demands two
    // and the count is checked before the call.
    static_cast<Recorder*>(self)->calls.push_back(std::string(args[0]) + "+" + args[1]);
    return 7;
}

int Clear(void* self, const char* const*)
{
    static_cast<Recorder*>(self)->calls.clear();
    // The script never sees this 0: the row says that Clear has no result, so REC:Clear() gives
    // nil.
    return 0;
}

// Each row holds the name, the number of text arguments required, whether the returned int reaches
// the script, and the callback.
const ScriptSandboxMethod kMethods[] = {
    {"Note", 2, true, Note},
    {"Clear", 0, false, Clear},
};

class Sandbox : public ::testing::Test
{
protected:
    // There is no closing empty row here, so the count 2 has to follow the size of kMethods.
    void SetUp() override { box.AddObject("REC", &recorder, kMethods, 2); }
    int Run(const std::string& text)
    {
        return box.Run(text.c_str(), text.size(), "Data/Scripts/Box.lua", result);
    }

    Recorder recorder;
    ScriptSandbox box;
    ScriptSandboxResult result;
};

TEST_F(Sandbox, ObjectsCarryTheirMethodsOnly)
{
    // The third argument of Note is dropped. Clear then wipes "a+b", which leaves "c+d" as the
    // only entry.
    ASSERT_EQ(Run("local r = REC:Note('a', 'b', 'ignored')\n"
                  "assert(r == 7 and REC:Clear() == nil)\n"
                  "REC:Note('c', 'd')\n"
                  "assert(GET_GLOBAL_OBJECT('REC') == REC and GET_GLOBAL_OBJECT('console') == nil)\n"
                  "assert(getmetatable(REC) == false and REC.AddRef == nil)\n"),
              0)
        << result.m_message.c_str();
    EXPECT_EQ(recorder.calls, std::vector<std::string>({"c+d"}));
    EXPECT_EQ(Server()->GetCurrentChunk(), "data\\scripts\\box.lua");
}

TEST_F(Sandbox, ArgumentsAreCheckedBeforeTheCallback)
{
    EXPECT_EQ(Run("REC:Note('a')"), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(result.m_message, "bad argument #2 to 'Note' (string expected, got no value)");
    EXPECT_EQ(result.m_line, 1);
    EXPECT_EQ(Run("\nREC.Note('a', 'b')"), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(result.m_line, 2);
    // This find answers -1 when nothing matches, not npos.
    EXPECT_NE(result.m_message.find("calling 'Note' on bad self"), -1);
    EXPECT_TRUE(recorder.calls.empty());
    // The error record holds the same.
    EXPECT_EQ(ScriptServer::GetLastError().m_line, 2);
    EXPECT_EQ(ScriptServer::GetLastError().m_chunk, "data\\scripts\\box.lua");
}

TEST_F(Sandbox, ALowerInstructionLimitStopsSooner)
{
    // Returns the former limit. The setting is not tied to one box, so it is put back at the end
    // for the tests that follow.
    long saved = ScriptSandbox::SetInstructionLimit(20000);
    EXPECT_EQ(Run("for i = 1, 100 do end REC:Note('x', 'y')"), 0);
    EXPECT_EQ(Run("for i = 1, 100000 do end REC:Note('never', 'run')"), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(result.m_message, "script stopped after more than 20000 instructions (an endless loop?)");
    // Errors caught by the chunk's own pcall do not keep it going.
    EXPECT_EQ(Run("local n = 0 while true do pcall(error, 'x') n = n + 1 end"), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(recorder.calls, std::vector<std::string>({"x+y"}));
    ScriptSandbox::SetInstructionLimit(saved);
}

TEST_F(Sandbox, TheServerStateIsAsBefore)
{
    lua_State* L = ScriptServer::GetLuaState();
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &ud);
    int top = lua_gettop(L);
    // One chunk is stopped by the limit and one never compiles; both ways out must restore
    // allocator, hook and stack.
    EXPECT_EQ(Run("while true do end"), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(Run("x = "), SCRIPT_ERROR_SYNTAX);
    void* after = nullptr;
    EXPECT_EQ(lua_getallocf(L, &after), alloc);
    EXPECT_EQ(after, ud);
    EXPECT_EQ(lua_gethook(L), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
    // The server runs unrestricted chunks as before, loops included.
    RunOk("local n = 0 for i = 1, 20000000 do n = n + 1 end sandbox_count = n");
    EXPECT_EQ(Number("sandbox_count"), 20000000);
}

TEST(SandboxWithoutServer, AnswersNotInitialised)
{
    Server()->done();
    ScriptSandbox box;
    ScriptSandboxResult result;
    // The 5 is the length of "x = 1".
    EXPECT_EQ(box.Run("x = 1", 5, "c", result), SCRIPT_ERROR_NOT_INITIALIZED);
    ASSERT_EQ(Server()->init(), 0);
    // The same box, created while no state existed, works once the server has one.
    EXPECT_EQ(box.Run("x = 1", 5, "c", result), 0);
}

}  // namespace
