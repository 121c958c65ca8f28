/*
 * Tests the script server as native code uses it: running and compiling text, the status codes and
 * the error record, calls from C++ into Lua and from Lua into registered C++ functions, and the
 * globals that the server installs. The tests share one server and one Lua state, so globals set
 * by one can still be there for the next. Most failures are checked twice, by the returned status
 * and by the last error record, which has to be read before another run replaces it. Tests that
 * close the server open it again before they end.
 */
#include "ScriptTestSupport.h"
#include "core/Log.h"
#include "core/clazz.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test::Eval;
using test::EvalString;
using test::Number;
using test::RunText;
using test::RunError;
using test::RunOk;
using test::Server;

namespace {

// Returns a reference to the server's record, not a copy. A test that needs a message beyond the
// next failing run has to copy it first.
const ScriptErrorInfo& LastError()
{
    return ScriptServer::GetLastError();
}

TEST(ScriptServer, KernelCreatesTheServerAndRegistersIt)
{
    ASSERT_NE(Server(), nullptr);
    EXPECT_TRUE(Server()->IsActive());
    EXPECT_EQ(g_Kernel->FindObject("script server"), Server());
    EXPECT_EQ(g_Kernel->FindClass("ScriptServer"), ScriptServer::GetStaticClass());
    EXPECT_EQ(Server()->GetRefCount(), 1);
    EXPECT_NE(ScriptServer::GetLuaState(), nullptr);
}

TEST(ScriptServer, TextThatCompilesRunsAndKeepsItsEffects)
{
    EXPECT_EQ(RunText("answer = 40 + 2"), SCRIPT_ERROR_SUCCESS);
    EXPECT_EQ(Number("answer"), 42);
    // Success formats to an empty text, so a caller can print the result without testing the
    // status.
    EXPECT_EQ(Server()->FormatError(SCRIPT_ERROR_SUCCESS), "");
}

TEST(ScriptServer, SyntaxErrorAnswers4WithLuasMessageInTheRecord)
{
    EXPECT_EQ(Server()->ExecuteString("x =", "c"), SCRIPT_ERROR_SYNTAX);
    std::string message = LastError().m_message.c_str();
    EXPECT_NE(message.find("[string \"c\"]:1:"), std::string::npos) << message;
    EXPECT_NE(message.find("near"), std::string::npos) << message;
    // The record is filled after the chunk has unwound: no Lua level is left.
    EXPECT_EQ(LastError().m_line, 0);
    EXPECT_EQ(LastError().m_name, "");
    // The format is chunk, slash, function name, line, status text, then Lua's message. With no
    // function and no line left, the head becomes "(c/ @ 0)".
    EXPECT_EQ(Server()->FormatError(SCRIPT_ERROR_SYNTAX),
              CStr("(c/ @ 0): syntax error during pre-compilation\n") + message.c_str());
}

TEST(ScriptServer, RunTimeErrorAnswers3)
{
    std::string message = RunError("local t = nil\nerror('boom')");
    EXPECT_NE(message.find("boom"), std::string::npos) << message;
    // The error call stands on the second line of the text, so Lua's position prefix has to say 2.
    EXPECT_NE(message.find(":2:"), std::string::npos) << message;
    // An error value that is not a text still reaches the record.
    EXPECT_EQ(RunError("error({})"), "(error object is a table value)");
}

TEST(ScriptServer, OutOfMemoryAnswers5)
{
    // Declared outside the block so that the status can be checked once allocations work again;
    // they fail only while the guard object lives.
    int status;
    {
        test::FailKernelAllocations fail;
        status = RunText("local t = {} for i = 1, 100 do t[i] = {i} end");
    }
    EXPECT_EQ(status, SCRIPT_ERROR_MEMORY);
    // The state survives and runs the next text.
    EXPECT_EQ(Eval("1 + 1"), 2);
}

TEST(ScriptServer, AlertFillsTheRecordFromTheCallingLevel)
{
    RunOk("\n\n_ALERT('reported')");
    EXPECT_EQ(LastError().m_message, "reported");
    EXPECT_EQ(LastError().m_line, 3);
    EXPECT_EQ(LastError().m_what, "main");
    EXPECT_EQ(RunError("_ALERT(nil)").find("string expected") != std::string::npos, true);
}

TEST(ScriptServer, ChunkNamesAreNormalisedAndANullNameKeepsThePreviousOne)
{
    RunOk("x = 1");
    // The name is turned to lower case and its slashes to backslashes, both for the current chunk
    // and for the record.
    EXPECT_EQ(Server()->ExecuteString("x = 2", "Data/Scripts/A.lua"), 0);
    EXPECT_EQ(Server()->GetCurrentChunk(), "data\\scripts\\a.lua");
    EXPECT_EQ(LastError().m_chunk, "data\\scripts\\a.lua");
    // With a null name the error must still be placed in a.lua, the name left over from the run
    // before.
    EXPECT_EQ(Server()->ExecuteString("error('x')", nullptr), SCRIPT_ERROR_RUNTIME);
    EXPECT_NE(std::string(LastError().m_message.c_str()).find("data\\scripts\\a.lua"), std::string::npos);
}

TEST(ScriptServer, CompileStringChecksSyntaxWithoutRunningAnything)
{
    // Sets a known current chunk, so that the end of the test can show that CompileString did not
    // change it.
    EXPECT_EQ(Server()->ExecuteString("x = 2", "kept.lua"), 0);
    const int top = lua_gettop(ScriptServer::GetLuaState());
    struct Case
    {
        const char* text;
        int status;
    };
    // The second and third texts would fail if they ran, so success proves that they were only
    // compiled. An empty text is a valid chunk.
    const Case cases[] = {
        {"compiled_only = 1", SCRIPT_ERROR_SUCCESS},
        {"compiled_only = 2; error('would fail')", SCRIPT_ERROR_SUCCESS},
        {"compiled_only = 3; NoSuchObject:Call()", SCRIPT_ERROR_SUCCESS},
        {"compiled_only =", SCRIPT_ERROR_SYNTAX},
        {"", SCRIPT_ERROR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Server()->CompileString(c.text, "Check Name"), c.status) << c.text;
        lua_State* L = ScriptServer::GetLuaState();
        lua_getglobal(L, "compiled_only");
        // None of the texts may have assigned the global, not even those that compile.
        EXPECT_TRUE(lua_isnil(L, -1)) << c.text;
        lua_pop(L, 1);
    }
    // The failed compile left Lua's message, under the name as given.
    std::string message = LastError().m_message.c_str();
    // The last case compiles without error after the failing one, so this also shows that a
    // success does not wipe the message.
    EXPECT_NE(message.find("[string \"Check Name\"]:1:"), std::string::npos) << message;
    EXPECT_EQ(Server()->GetCurrentChunk(), "kept.lua");
    EXPECT_EQ(lua_gettop(ScriptServer::GetLuaState()), top);
}

TEST(ScriptServer, CompileToGlobalStoresTheFunctionWithoutRunningIt)
{
    lua_State* L = ScriptServer::GetLuaState();
    const int top = lua_gettop(L);
    // Names that are no Lua identifier work: the name is no part of the source.
    const char* const names[] = {"plain", "a b", "x(y)", "\xC0\xE1\xE2 \xE3"};
    for (const char* name : names)
    {
        // The call at the end of the previous round set this to 1, so it has to be cleared before
        // the next name is tried.
        RunOk("ran_at_compile = nil");
        // The text ends in "return ...", so the stored function passes its arguments through: the
        // 7 given below has to come back.
        ASSERT_EQ(Server()->CompileToGlobal("ran_at_compile = 1\nreturn ...", name), SCRIPT_ERROR_SUCCESS) << name;
        EXPECT_EQ(test::Type("ran_at_compile"), LUA_TNIL) << name;
        FuncStack stack;
        stack.AddInArg().SetInt(7);
        ASSERT_EQ(Server()->CallFunction(name, stack, 1), SCRIPT_ERROR_SUCCESS) << name;
        ASSERT_EQ(stack.GetNumOutArgs(), 1) << name;
        EXPECT_FLOAT_EQ(stack.NextOutArg().GetFloat(), 7.0f) << name;
        // Only now, after the call, has the body run.
        EXPECT_EQ(Number("ran_at_compile"), 1) << name;
        EXPECT_EQ(lua_gettop(L), top) << name;
    }
}

TEST(ScriptServer, AFailedCompileToGlobalKeepsTheOldGlobalAndTheStack)
{
    ASSERT_EQ(Server()->CompileToGlobal("return 'old'", "kept"), SCRIPT_ERROR_SUCCESS);
    lua_State* L = ScriptServer::GetLuaState();
    // A marker value. If the failing compile popped too much or left something behind, either the
    // height or this 5 would be wrong.
    lua_pushinteger(L, 5);  // something of the caller's on the stack
    const int top = lua_gettop(L);
    EXPECT_EQ(Server()->CompileToGlobal("local x = 1\nend\nbroken = 1", "kept"), SCRIPT_ERROR_SYNTAX);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_pop(L, 1);
    const std::string message = LastError().m_message.c_str();
    EXPECT_NE(message.find("[string \"kept\"]:2:"), std::string::npos) << message;
    EXPECT_EQ(LastError().m_chunk, "kept");
    EXPECT_NE(std::string(Server()->FormatError(SCRIPT_ERROR_SYNTAX).c_str()).find(message), std::string::npos);
    FuncStack stack;
    // The function stored by the first compile still answers under the name.
    ASSERT_EQ(Server()->CallFunction("kept", stack, 1), SCRIPT_ERROR_SUCCESS);
    EXPECT_STREQ(stack.NextOutArg().GetString(), "old");
    EXPECT_EQ(test::Type("broken"), LUA_TNIL);
}

TEST(ScriptServer, ARunTimeErrorOfCallFunctionFillsTheLastErrorRecord)
{
    RunOk("function fails_here()\n  error('inside the call')\nend");
    // Plants an older message in the record, so that a failed call which left the record alone
    // would be noticed.
    RunError("error('an older error')");
    FuncStack stack;
    EXPECT_EQ(Server()->CallFunction("fails_here", stack, 0), SCRIPT_ERROR_RUNTIME);
    const std::string text = Server()->FormatError(SCRIPT_ERROR_RUNTIME).c_str();
    EXPECT_NE(text.find("inside the call"), std::string::npos) << text;
    EXPECT_EQ(text.find("an older error"), std::string::npos) << text;
}

TEST(ScriptServer, AFailedCallRecordsTheLineAndFunctionWhereTheErrorWasRaised)
{
    // The record is filled where the error is raised, before the stack
    // unwinds: the line and function are the script's, not the caller's.
    RunOk("function inner_fails()\n  local x = 1\n  error('deep down')\nend\n"
          "function outer_calls()\n  inner_fails()\nend");
    FuncStack stack;
    EXPECT_EQ(Server()->CallFunction("outer_calls", stack, 0), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(3, LastError().m_line);
    EXPECT_STREQ("inner_fails", LastError().m_name.c_str());
    const std::string text = Server()->FormatError(SCRIPT_ERROR_RUNTIME).c_str();
    // Position 0 means that the text begins with this head. The called global stands in the
    // chunk's place, followed by the function that raised the error.
    EXPECT_EQ(0u, text.find("(outer_calls/inner_fails @ 3): run-time script error\n")) << text;
    EXPECT_NE(text.find("deep down"), std::string::npos) << text;
}

TEST(ScriptServer, AFaultOfTheLanguageInACallRecordsItsLine)
{
    // Not an error() call: the interpreter itself raises.
    RunOk("function arith_fails()\n  return nil + 1\nend");
    FuncStack stack;
    EXPECT_EQ(Server()->CallFunction("arith_fails", stack, 0), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(2, LastError().m_line);
    const std::string text = Server()->FormatError(SCRIPT_ERROR_RUNTIME).c_str();
    EXPECT_NE(text.find("@ 2)"), std::string::npos) << text;
    EXPECT_NE(text.find("arithmetic"), std::string::npos) << text;
}

TEST(ScriptServer, StatusTextsCoverEveryStatus)
{
    // The position in the array is the status value, so the order of the texts has to follow the
    // codes from 0 to 8.
    const char* expected[] = {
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
    for (int status = 0; status <= 8; ++status)
        EXPECT_STREQ(ScriptServer::GetStatusText(status), expected[status]) << status;
    // The first value past the known codes gets a text of its own and not a null pointer.
    EXPECT_STREQ(ScriptServer::GetStatusText(9), "unknown script status");
}

// A native global that returns false, which means that it delivers no results.
bool Nothing(FuncStack&)
{
    return false;
}

// Closes the state and tries the operations one by one; each has to refuse with the same status.
TEST(ScriptServer, WithoutAStateEveryOperationAnswers1)
{
    ASSERT_EQ(Server()->done(), 0);
    EXPECT_FALSE(Server()->IsActive());
    EXPECT_EQ(ScriptServer::GetLuaState(), nullptr);
    FuncStack stack;
    EXPECT_EQ(Server()->ExecuteString("x = 1", "c"), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->CompileString("x = 1", "c"), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->CompileToGlobal("x = 1", "c"), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->CallFunction("print", stack, 0), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->RegisterGlobalFunction(Nothing, "Never", "", "", ""), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->addScript("a.lua"), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->executeScriptFile("a.lua"), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->reloadScript("a.lua"), SCRIPT_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Server()->reloadAllScripts(), SCRIPT_ERROR_NOT_INITIALIZED);
    // A refused registration must not leave its name in the list either.
    EXPECT_EQ(Server()->GetGlobalFunctions().count("Never"), 0u);

    // A later init opens a fresh state.
    ASSERT_EQ(Server()->init(), 0);
    RunOk("fresh = 1");
    EXPECT_EQ(Number("fresh"), 1);
}

TEST(ScriptServer, InitWithoutMemoryAnswers6AndStaysInactive)
{
    ASSERT_EQ(Server()->done(), 0);
    int status;
    {
        test::FailKernelAllocations fail;
        status = Server()->init();
    }
    // Running out of memory while opening the state is reported as the unknown error, not as the
    // memory error that a running script gives.
    EXPECT_EQ(status, SCRIPT_ERROR_UNKNOWN);
    EXPECT_FALSE(Server()->IsActive());
    EXPECT_EQ(RunText("x = 1"), SCRIPT_ERROR_NOT_INITIALIZED);
    // The same server object recovers once allocations work again, which the later tests need.
    ASSERT_EQ(Server()->init(), 0);
}

TEST(ScriptServer, OnlyTheNamedLibrariesAreOpen)
{
    EXPECT_EQ(EvalString("type(string.format) .. type(math.sqrt) .. type(io.write) .. type(table.insert)"),
              "functionfunctionfunctionfunction");
    // These three must be absent from the state, so their type reads "nil".
    EXPECT_EQ(EvalString("type(os) .. type(debug) .. type(package)"), "nilnilnil");
}

// ---- native code calling Lua ---------------------------------------------

TEST(ScriptServer, CallFunctionPassesEveryKindOfArgument)
{
    // The extra parentheses around select keep only its first value, so type sees argument i
    // alone. The table seen skips f, which puts e.y at 5, the name at 6 and h.w at 7.
    RunOk("function kinds(...)\n"
          "  local out = ''\n"
          "  for i = 1, select('#', ...) do out = out .. type((select(i, ...))) .. ' ' end\n"
          "  local a, b, c, d, e, f, g, h = ...\n"
          "  seen = { a, b, c, d, e.y, g:GetName(), h.w }\n"
          "  return out\n"
          "end");
    Object object;
    object.SetName("passed");
    FuncStack stack;
    // Arguments are added in the order in which Lua receives them, so the first one becomes a.
    stack.AddInArg().SetInt(3);
    stack.AddInArg().SetFloat(2.5f);
    stack.AddInArg().SetBool(true);
    stack.AddInArg().SetString("text");
    stack.AddInArg().SetVector(CVector(1, 2, 3));
    stack.AddInArg().SetBool(false);
    stack.AddInArg().SetObject(&object);
    stack.AddInArg().SetQuaternion(Quaternion(0, 0, 0, 1));
    ASSERT_EQ(Server()->CallFunction("kinds", stack, 1), 0);
    ASSERT_EQ(stack.GetNumOutArgs(), 1);
    // Booleans do not arrive as Lua booleans: true is the number 1 and false is nil. Vectors and
    // quaternions are userdata, while an object is a table.
    EXPECT_STREQ(stack.NextOutArg().GetString(), "number number number string userdata nil table userdata ");
    EXPECT_EQ(Eval("seen[1] + seen[2] + seen[3]"), 3 + 2.5 + 1);
    EXPECT_EQ(EvalString("seen[4] .. seen[6]"), "textpassed");
    // e.y is 2 and h.w is 1.
    EXPECT_EQ(Eval("seen[5] + seen[7]"), 3);
}

// Shows the reversed order with three results of different kinds, so that a mix-up cannot go
// unnoticed.
TEST(ScriptServer, CallFunctionTakesResultsFromTheTopSoTheLastLandsFirst)
{
    RunOk("function three() return 1, 'a', nil end");
    FuncStack stack;
    ASSERT_EQ(Server()->CallFunction("three", stack, 3), 0);
    ASSERT_EQ(stack.GetNumOutArgs(), 3);
    FuncArg& first = stack.NextOutArg();
    // The nil that was returned last comes out first, as a slot of kind bool holding false.
    EXPECT_EQ(first.GetType(), ARGTYPE_BOOL);
    EXPECT_FALSE(first.GetBool());
    EXPECT_STREQ(stack.NextOutArg().GetString(), "a");
    EXPECT_FLOAT_EQ(stack.NextOutArg().GetFloat(), 1.0f);
}

TEST(ScriptServer, CallFunctionResultKinds)
{
    Object object;
    RunOk("function results(o) return CVector(1, 2, 3), o, true, print end");
    FuncStack stack;
    stack.AddInArg().SetObject(&object);
    // A count of -1 takes whatever the function returns.
    ASSERT_EQ(Server()->CallFunction("results", stack, -1), 0);
    // Booleans and functions give no slot.
    ASSERT_EQ(stack.GetNumOutArgs(), 2);
    // Four values are returned but two give slots. Read from the top, print and true are passed
    // over, then comes the object and after it the vector.
    EXPECT_EQ(stack.NextOutArg().GetObject(), &object);
    CVector v = stack.NextOutArg().GetVector();
    EXPECT_EQ(v.z, 3.0f);
}

TEST(ScriptServer, CallFunctionOfAnAbsentGlobalAnswers7AndLeavesTheStack)
{
    lua_State* L = ScriptServer::GetLuaState();
    // The argument added below must not stay on the Lua stack when no function is found to take
    // it.
    int top = lua_gettop(L);
    FuncStack stack;
    stack.AddInArg().SetInt(1);
    EXPECT_EQ(Server()->CallFunction("no_such_function_here", stack, 1), SCRIPT_ERROR_NO_FUNCTION);
    // The record names the missing function, so a log of the error shows what was asked for.
    EXPECT_EQ(LastError().m_chunk, "no_such_function_here");
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(stack.GetNumOutArgs(), 0);
}

TEST(ScriptServer, CallFunctionFailures)
{
    RunOk("function fails() error('inside') end");
    FuncStack failing;
    EXPECT_EQ(Server()->CallFunction("fails", failing, 0), SCRIPT_ERROR_RUNTIME);

    RunOk("function takes(x) return x end");
    FuncStack empty;
    // The argument has been added but never given a value, so it cannot be turned into a Lua value
    // and the call is refused.
    empty.AddInArg();  // a slot of no kind
    EXPECT_EQ(Server()->CallFunction("takes", empty, 1), SCRIPT_ERROR_UNKNOWN);
}

TEST(ScriptServer, MoreThan16ResultsStopAt16AndReportAScriptError)
{
    // Returns 1 to 20, four values more than a FuncStack can hold.
    RunOk("function many() local t = {} for i = 1, 20 do t[i] = i end return unpack(t) end");
    lua_State* L = ScriptServer::GetLuaState();
    int top = lua_gettop(L);
    FuncStack stack;
    EXPECT_EQ(Server()->CallFunction("many", stack, -1), SCRIPT_ERROR_RUNTIME);
    EXPECT_EQ(stack.GetNumOutArgs(), FuncStack::kMaxArgs);
    // Results are taken from the top, so the sixteen kept are 20 down to 5 and the first one read
    // is 20.
    EXPECT_FLOAT_EQ(stack.NextOutArg().GetFloat(), 20.0f);
    EXPECT_NE(std::string(LastError().m_message.c_str()).find("more than 16"), std::string::npos);
    // The four values that found no slot have to leave the Lua stack too.
    EXPECT_EQ(lua_gettop(L), top);
}

// ---- Lua calling native globals ---------------------------------------------

std::vector<int> g_seenKinds;
// The text of the latest string argument, followed by the names of the objects after it.
std::string g_seenText;

// Records what arrives and answers with six results of mixed kinds, so a single call covers both
// directions.
bool Describe(FuncStack& stack)
{
    g_seenKinds.clear();
    g_seenText.clear();
    for (int i = 0; i < stack.GetNumInArgs(); ++i)
    {
        // Here the arguments come in call order, unlike in the methods of stack style, which read
        // the last one first.
        FuncArg& a = stack.NextInArg();
        g_seenKinds.push_back(a.GetType());
        if (a.GetType() == ARGTYPE_STRING)
            g_seenText = a.GetString();
        // An object slot can hold null, so the pointer is tested before the name is read.
        if (a.GetType() == ARGTYPE_OBJECT && a.GetObject())
            g_seenText += a.GetObject()->GetName().c_str();
    }
    stack.AddOutArg().SetInt(5);
    stack.AddOutArg().SetString("back");
    stack.AddOutArg().SetBool(false);
    stack.AddOutArg().SetVector(CVector(7, 8, 9));
    stack.AddOutArg().SetQuaternion(Quaternion(0, 0, 1, 0));
    stack.AddOutArg().SetBool(true);
    return true;
}

bool TooManyResults(FuncStack& stack)
{
    // Seventeen results, one above the limit of sixteen.
    for (int i = 0; i < 17; ++i)
        stack.AddOutArg().SetString("leaks nothing");
    return true;
}

bool CallsBack(FuncStack& stack)
{
    // Calling Lua from inside a native global: the results of the inner
    // call must not eat the caller's values below it.
    FuncStack inner;
    // Asks for all results of a function that has none. Only values above the inner call's own
    // base may count; otherwise 'kept' and 'below' would be taken for its results.
    int status = Server()->CallFunction("returns_nothing", inner, -1);
    stack.AddOutArg().SetInt(status);
    stack.AddOutArg().SetInt(inner.GetNumOutArgs());
    return true;
}

TEST(ScriptServer, RegisteredGlobalsReceiveTypedArgumentsAndDeliverResults)
{
    ASSERT_EQ(Server()->RegisterGlobalFunction(Describe, "Describe", "int", "...", "describes its arguments"), 0);
    // at() throws if the name is missing, so a registration that was not listed fails the test
    // here.
    const ScriptGlobalFunctionInfo& info = Server()->GetGlobalFunctions().at("Describe");
    EXPECT_EQ(info.m_resultType, "int");
    EXPECT_EQ(info.m_arguments, "...");
    EXPECT_EQ(info.m_help, "describes its arguments");

    Object object;
    object.SetName("obj");
    lua_State* L = ScriptServer::GetLuaState();
    PushScriptObject(L, &object);
    lua_setglobal(L, "obj");
    // Nine arguments give eight kinds because the function print gets no slot. In a native global
    // nil, true and false all arrive as bool.
    RunOk("a, b, c, d, e, f = Describe(nil, true, false, 2.5, 'text', CVector(1, 2, 3), Quaternion(), obj, print)");
    std::vector<int> expected = {ARGTYPE_BOOL,   ARGTYPE_BOOL,   ARGTYPE_BOOL,       ARGTYPE_FLOAT,
                                 ARGTYPE_STRING, ARGTYPE_VECTOR, ARGTYPE_QUATERNION, ARGTYPE_OBJECT};
    EXPECT_EQ(g_seenKinds, expected);
    // "text" is set first and "obj" is added behind it, which also confirms the order of reading.
    EXPECT_EQ(g_seenText, "textobj");
    // The parts are 5, "back", nil for false, 9 from the vector's z, 1 from the quaternion's z and
    // 1 for true.
    EXPECT_EQ(EvalString("a .. b .. type(c) .. d.z .. e.z .. f"), "5backnil911");
}

TEST(ScriptServer, RegisteringTwiceAnswers8AndANullFunction6)
{
    EXPECT_EQ(Server()->RegisterGlobalFunction(Nothing, "Twice", "", "", ""), 0);
    // The name decides, not the function: even the same function is refused the second time.
    EXPECT_EQ(Server()->RegisterGlobalFunction(Nothing, "Twice", "", "", ""), SCRIPT_ERROR_ALREADY_REGISTERED);
    EXPECT_EQ(Server()->RegisterGlobalFunction(nullptr, "NullFunction", "", "", ""), SCRIPT_ERROR_UNKNOWN);
    EXPECT_EQ(Eval("select('#', Twice(1, 2))"), 0);  // false delivers no values
}

TEST(ScriptServer, MoreThan16ArgumentsOrResultsOfAGlobalAreAScriptError)
{
    Server()->RegisterGlobalFunction(Describe, "Describe17", "", "", "");
    // Emptied first, so that it can show whether the refused call got as far as Describe.
    g_seenKinds.clear();
    // Seventeen arguments with a text as the last. The error has to come before the native
    // function runs, as the empty list below confirms.
    std::string message = RunError("Describe17(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,'x')");
    EXPECT_NE(message.find("more than 16 arguments"), std::string::npos) << message;
    EXPECT_TRUE(g_seenKinds.empty());
    // Sixteen still arrive whole.
    RunOk("Describe17(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)");
    EXPECT_EQ(g_seenKinds.size(), 16u);

    Server()->RegisterGlobalFunction(TooManyResults, "TooManyResults", "", "", "");
    message = RunError("TooManyResults()");
    EXPECT_NE(message.find("more than 16 results"), std::string::npos) << message;
}

TEST(ScriptServer, CallFunctionInsideANativeGlobalKeepsTheCallersValues)
{
    RunOk("function returns_nothing() end");
    Server()->RegisterGlobalFunction(CallsBack, "CallsBack", "", "", "");
    RunOk("status, count = CallsBack('kept', 'below')");
    // A status of 0 and a count of 0 mean that the inner call succeeded and took nothing from the
    // values of the outer one.
    EXPECT_EQ(Number("status"), 0);
    EXPECT_EQ(Number("count"), 0);
}

// ---- installed globals ------------------------------------------------------

TEST(ScriptServer, GetGlobalObjectFindsNamedObjects)
{
    EXPECT_EQ(EvalString("GET_GLOBAL_OBJECT('script server'):GetClassName()"), "ScriptServer");
    test::KernelLog log;
    // An unknown name is no script error: the script gets nil and the log gets a line.
    EXPECT_EQ(EvalString("tostring(GET_GLOBAL_OBJECT('nobody here'))"), "nil");
    EXPECT_TRUE(log.Contains("Script side: cound not find global nobody here"));
}

TEST(ScriptServer, LogJoinsItsArgumentsAtTheScriptsLine)
{
    test::KernelLog log;
    ASSERT_EQ(Server()->ExecuteString("\nLOG('a', 1, CVector(1, 2, 3), nil)", "Data\\Scripts\\Quest.lua"), 0);
    std::vector<std::string> lines = log.Since();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("quest.lua[0002]"), std::string::npos) << lines[0];
    // The arguments are joined by tabs, and the nil at the end is still written.
    EXPECT_NE(lines[0].find("a\t1\t(1.000, 2.000, 3.000)\tnil"), std::string::npos) << lines[0];

    // LOG uses whatever the global tostring is at that moment, so replacing it by one that returns
    // a table provokes the error. pcall lets the text go on and put the real one back; the state
    // is shared with later tests.
    RunOk("local saved = tostring\n"
          "tostring = function() return {} end\n"
          "ok, msg = pcall(LOG, 1)\n"
          "tostring = saved");
    EXPECT_EQ(test::Type("ok"), LUA_TBOOLEAN);
    EXPECT_NE(test::String("msg").find("`tostring' must return a string to `print'"), std::string::npos);
}

TEST(ScriptServer, ToStringKnowsVectorsAndQuaternions)
{
    // Each component is written with three decimals.
    EXPECT_EQ(EvalString("tostring(CVector(1, 2, 3))"), "(1.000, 2.000, 3.000)");
    EXPECT_EQ(EvalString("tostring(Quaternion(0.5, 0, 0, 1))"), "(0.500, 0.000, 0.000, 1.000)");
    EXPECT_EQ(EvalString("tostring(12) .. tostring(nil)"), "12nil");
}

TEST(ScriptServer, DumpStackWritesEveryValueRaw)
{
    lua_State* L = ScriptServer::GetLuaState();
    int top = lua_gettop(L);
    // The expected numbers count from the bottom of the stack, so the test insists on starting
    // from an empty one.
    ASSERT_EQ(top, 0);
    lua_pushnumber(L, 5);
    lua_pushstring(L, "hi");
    lua_pushnil(L);
    lua_newtable(L);
    // Created after the pushes and right before the dump, so that it holds the lines of the dump
    // alone.
    test::KernelLog log;
    Server()->dumpStack();
    // Clears the four values before any check, so a failed assertion cannot leave them behind for
    // later tests.
    lua_settop(L, top);
    std::vector<std::string> lines = log.Since();
    // One line for each value, numbered from 1 at the bottom: the number 5 comes first and the
    // table last.
    ASSERT_EQ(lines.size(), size_t(top + 4));
    EXPECT_EQ(lines[top + 0], std::string(" ") + std::to_string(top + 1) + ": number (5.000000)");
    EXPECT_EQ(lines[top + 1], std::string(" ") + std::to_string(top + 2) + ": string (\"hi\")");
    EXPECT_EQ(lines[top + 2], std::string(" ") + std::to_string(top + 3) + ": nil ");
    EXPECT_EQ(lines[top + 3], std::string(" ") + std::to_string(top + 4) + ": table (table)");
}

}  // namespace
