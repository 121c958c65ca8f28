/*
 * Drives AIParam values from Lua and checks what scripts read back, how assignments choose a type,
 * how values compare and that collected values free their memory. Scripts run in the
 * ScriptServer's Lua state; where a script cannot build a value, C++ pushes one and names it as a
 * global. Results come back through Eval as numbers or EvalString as text, while RunError returns
 * the message of a script that must fail.
 */
#include "ScriptTestSupport.h"
#include "core/AIParam.h"
#include "script/ScriptTypes.h"

#include <gtest/gtest.h>

#include <string>

using test::Eval;
using test::EvalString;
using test::RunError;
using test::RunOk;

namespace {

class ScriptAIParam : public ::testing::Test
{
protected:
    void SetUp() override { RegisterScriptAIParam(ScriptServer::GetLuaState()); }
};

TEST_F(ScriptAIParam, ANewValueIsUndefined)
{
    // The constructor takes an argument without using it: the value reads as undefined all the
    // same.
    RunOk("p = AIParam('ignored')");
    EXPECT_EQ(Eval("p.internalTag"), 1000);
    EXPECT_EQ(Eval("p.AsInt"), -1);
    EXPECT_EQ(Eval("p.AsID"), -1);
    EXPECT_EQ(Eval("p.AsFloat"), 0);
    EXPECT_EQ(EvalString("p.AsString"), "");
    EXPECT_EQ(Eval("p.Unknown"), 0);
}

TEST_F(ScriptAIParam, AssignmentFollowsTheLuaTypeOfTheValue)
{
    // Each case makes a fresh p, assigns, then reads through another key. Lists drop entries that
    // are not numbers and cut fractions toward zero, so {3.7, -2.7, 'x', 4} becomes 3 -2 4. List
    // indices start at 0. Nil, booleans and unknown keys leave the old value alone, and assigning
    // another AIParam copies it.
    struct
    {
        const char* assignment;
        const char* read;
        const char* expected;
    } cases[] = {
        {"p.AsString = '12'", "p.AsInt .. ' ' .. p.AsFloat", "12 12"},
        {"p.AsInt = 7.9", "p.AsString", "7.900"},  // the key does not choose the type
        {"p.AsNumList = {3, 1, 2}", "p.AsString .. ' ' .. p.AsNumList[0] .. p.AsNumList[2]", "3 1 2 32"},
        {"p.AsNumList = {3.7, -2.7, 'x', 4}", "p.AsString", "3 -2 4"},
        {"p.AsNumList = {}", "p.AsString .. '|' .. tostring(p.AsNumList[0])", "|nil"},
        {"p.AsFloat = 1 p.AsNumList = {'a', 1}", "p.AsInt", "-1"},
        {"p.AsVector = CVector(1, 2, 3)", "p.AsString .. ' ' .. p.AsVector.y", "1.000 2.000 3.000 2"},
        {"p.AsFloat = 5 p.AsFloat = nil p.AsFloat = true", "p.AsFloat", "5"},
        {"p.AsFloat = 5 p.Other = 6", "p.AsFloat", "5"},
        {"q = AIParam() q.AsString = 'copy' p.AsID = q q.AsString = 'changed'", "p.AsString", "copy"},
    };
    for (auto& c : cases)
    {
        RunOk(std::string("p = AIParam() ") + c.assignment);
        EXPECT_EQ(EvalString(c.read), c.expected) << c.assignment;
    }
    const AIParam* p = nullptr;
    RunOk("p = AIParam() p.AsNumList = {}");
    lua_State* L = ScriptServer::GetLuaState();
    lua_getglobal(L, "p");
    // An empty list and an undefined value both read as empty text in a script, so the type is
    // checked from C++. The pointer is used before the pop, while the value is still on the stack.
    p = ToScriptAIParam(L, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType(), AIPARAM_ID_LIST);
    lua_pop(L, 1);
}

TEST_F(ScriptAIParam, RangesReadAsVectors)
{
    AIParam range;
    range.SetRange(AIParamRange{2, 5});
    lua_State* L = ScriptServer::GetLuaState();
    *NewScriptAIParam(L) = range;
    // Takes the new value off the Lua stack and gives it a name that scripts can use.
    lua_setglobal(L, "range");
    RunOk("r = range.AsRange");
    EXPECT_EQ(EvalString("r.x .. ' ' .. r.y .. ' ' .. r.z"), "2 5 0");
    // A range holds two bounds and no single number, so several reads are taken and each must lie
    // from 2 to 5.
    for (int i = 0; i < 20; ++i)
    {
        double f = Eval("range.AsFloat");
        EXPECT_GE(f, 2.0);
        EXPECT_LE(f, 5.0);
    }
}

TEST_F(ScriptAIParam, ComparisonsOfDifferentValuesGoThroughCompare)
{
    RunOk("one = AIParam() one.AsFloat = 1 two = AIParam() two.AsFloat = 2 "
          "t1 = AIParam() t1.AsString = 'same' t2 = AIParam() t2.AsString = 'same'");
    EXPECT_EQ(Eval("Compare(one, two)"), -1);
    EXPECT_EQ(Eval("Compare(two, one)"), 1);
    EXPECT_EQ(Eval("Compare(t1, t2)"), 0);
    EXPECT_EQ(Eval("one:Cmp(two)"), -1);
    // Each value has its own metamethods: == between two values is plain
    // identity, and < between two values is Lua's comparison error.
    EXPECT_EQ(EvalString("tostring(t1 == t2) .. tostring(t1 == t1)"), "falsetrue");
    EXPECT_NE(RunError("x = one < two").find("attempt to compare two userdata values"), std::string::npos);

    AIParam qa, qb;
    qa.SetQuaternion(Quaternion(0, 0, 0, 1));
    qb.SetQuaternion(Quaternion(1, 0, 0, 0));
    lua_State* L = ScriptServer::GetLuaState();
    *NewScriptAIParam(L) = qa;
    lua_setglobal(L, "qa");
    *NewScriptAIParam(L) = qb;
    lua_setglobal(L, "qb");
    // Different quaternions are neither less nor greater, which gets its own answer beside -1, 0
    // and 1.
    EXPECT_EQ(Eval("Compare(qa, qb)"), -2);
    // The second argument is a number, and the error quotes the tag check that failed.
    EXPECT_NE(RunError("x = Compare(one, 1)")
                  .find("ext_checkTag( L, 1, tag_luaAIParam ) && ext_checkTag( L, 2, tag_luaAIParam )"),
              std::string::npos);
    EXPECT_NE(RunError("x = one[{}]").find("string expected"), std::string::npos);
}

TEST_F(ScriptAIParam, CollectedValuesGiveTheirTextsBack)
{
    lua_State* L = ScriptServer::GetLuaState();
    // Garbage from earlier tests is cleared first, or its release would lower the later reading
    // and hide a leak.
    lua_gc(L, LUA_GCCOLLECT, 0);
    size_t before = g_Kernel->GetMemoryUsed();
    RunOk("for i = 1, 50 do local p = AIParam() p.AsString = string.rep('long text ', 20) end");
    // Lua runs a userdata's finalizer in one cycle and frees its block in a later one, so two full
    // collections are needed.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Fifty values held about 11 KB of texts in kernel memory; Lua's own
    // tables may keep a little of their grown size.
    EXPECT_LT(g_Kernel->GetMemoryUsed(), before + 2000);
}

}  // namespace
