#include "ScriptText.h"

#include "core/Kernel.h"
#include "script/ScriptServer.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace {

std::string S(const CStr& s)
{
    return s.c_str();
}

// Runs a chunk in a fresh Lua state and answers the global r as text, or
// "error: ..." when the chunk does not compile or run.
std::string RunLua(const std::string& chunk)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string out;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "t") || lua_pcall(L, 0, 0, 0))
        out = std::string("error: ") + lua_tostring(L, -1);
    else
    {
        lua_getglobal(L, "r");
        const char* r = lua_tostring(L, -1);
        out = r ? r : "nil";
    }
    lua_close(L);
    return out;
}

bool Compiles(const std::string& chunk)
{
    lua_State* L = luaL_newstate();
    bool ok = luaL_loadbuffer(L, chunk.data(), chunk.size(), "t") == 0;
    lua_close(L);
    return ok;
}

TEST(ScriptText, StoredFormsOfExistingFilesComeBackUnchanged)
{
    struct Case
    {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"AddPlayerMoney(50)", "AddPlayerMoney(50)"},
        {"GetPlayerMoney() >= 150", "GetPlayerMoney() >= 150"},
        {"local qm = GET_GLOBAL_OBJECT('g'); qm:TakeQuest('c'); LOG('взят')",
         "local qm = GET_GLOBAL_OBJECT(\"g\");\r\nqm:TakeQuest(\"c\");\r\nLOG(\"взят\")"},
        {"a = 1;", "a = 1;"},
        {"a = 1; ", "a = 1; "},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(S(ScriptTextToShown(c.stored)), c.shown) << c.stored;
        EXPECT_EQ(S(ScriptTextToStored(c.shown)), c.stored) << c.stored;
    }
}

TEST(ScriptText, BreakingFollowsTheSemicolonRule)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a(); b(); c()", "a();\r\nb();\r\nc()"},
        {"a();b()", "a();\r\nb()"},
        {"a();  b()", "a();\r\n b()"},
        {"a();", "a();"},
        {"a(); ", "a(); "},
        {"LOG('x; y'); z()", "LOG('x; y');\r\nz()"},
        {"a() --[[; b]] c()", "a() --[[; b]] c()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(BreakScriptLines(c.in)), c.out) << c.in;
    EXPECT_EQ(S(JoinLinesForXml("one\r\n\r\ntwo -- not code")), "one  two -- not code");
}

// Most scripts are already on one line without comments; the few
// characters that still call for a conversion must each get it.
TEST(ScriptText, OneLineTextsConvertOnlyWhereTheyMust)
{
    struct Case
    {
        const char* in;
        const char* out;
    } joins[] = {
        {"a = x - -1", "a = x - -1"},
        {"LOG('a -- b')", "LOG('a -- b')"},
        {"a = 1 -- c", "a = 1 --[=[ c]=]"},
        {"a = 1\nb = 2", "a = 1 b = 2"},
        {"a = 1\rb = 2", "a = 1 b = 2"},
        {"", ""},
    };
    for (const Case& c : joins)
        EXPECT_EQ(S(JoinScriptLines(c.in)), c.out) << c.in;
    EXPECT_EQ(S(FixScriptTextOnSave("LOG('x') .. y")), "LOG('x') .. y");
    EXPECT_EQ(S(FixScriptTextOnSave("LOG('x') .. \"y\"")), "LOG('x') .. 'y'");
    EXPECT_EQ(S(JoinLinesForXml("one\rtwo\nthree")), "one\rtwo\nthree");
    EXPECT_EQ(S(JoinLinesForXml("one\r\ntwo")), "one two");
    EXPECT_EQ(S(ScriptTextToStored("IsQuestTaken(\"q1\") and x > 1")), "IsQuestTaken('q1') and x > 1");
    EXPECT_EQ(S(FixScriptTextOnLoad("LOG(\"x\") .. y")), "LOG(\"x\") .. y");
    EXPECT_EQ(S(BreakScriptLines("a() b()")), "a() b()");
    EXPECT_EQ(S(ScriptTextToShown("IsQuestTaken('q1') and x > 1")), "IsQuestTaken(\"q1\") and x > 1");
}

// Scripts as a designer types them: every one must mean the same after a
// save, after the reload that shows it again, and after a second save.
TEST(ScriptText, ConversionsKeepWhatAScriptMeans)
{
    const char* shown[] = {
        "r = \"it's\"",
        "r = 'say \"hi\"'",
        "r = \"a;b\" .. \"c\"",
        "r = 'x' -- set r\r\nr = r .. 'y'",
        "r = 1 -- ends ]]\r\nr = r + 1",
        "r = [[line one\r\nline two]]",
        "r = [==[ a ]] b ]==]",
        "r = \"esc \\\" and \\\\\"",
        "r = \"two\\\r\nlines\"",
        "local t = {}; t[ [[k]] ] = 'v'; r = t.k",
        "r = 'a' --[[ c1\r\n c2 ]] .. 'b'",
    };
    for (const char* s : shown)
    {
        std::string want = RunLua(s);
        ASSERT_EQ(want.find("error"), std::string::npos) << s << ": " << want;
        std::string stored = S(ScriptTextToStored(s));
        EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos) << "one line: " << stored;
        EXPECT_EQ(RunLua(stored), want) << "stored: " << stored;
        std::string reshown = S(ScriptTextToShown(stored.c_str()));
        EXPECT_EQ(RunLua(reshown), want) << "shown again: " << reshown;
        EXPECT_EQ(S(ScriptTextToStored(reshown.c_str())), stored) << "a second save stores the same";
    }
}

// The stored form is made in one reading of the shown text; it must be the
// requoting followed by the joining, step by step, for any text: scripts,
// texts that are not Lua, and generated ones over the characters that the
// two steps look at.
TEST(ScriptText, StoredFormIsTheRequotingThenTheJoining)
{
    std::vector<std::string> texts = {
        "IsQuestTaken(\"q1\") and x > 1",
        "AddPlayerMoney(-1);\r\nLOG(\"paid 5\")",
        "r = \"it's\" -- note \"q\"\r\nr = r .. \"\\\"\"",
        "r = \"two\\\r\nlines\" .. 'x'",
        "r = [[a \"b\"\r\nc]] .. \"d\"",
        "r = \"\xc0\xe1\xe2\" --[==[ \"k\" ]==] .. \"\"",
        "LOG(\"open",
        "LOG(\"open\r\n",
        "a = 'x\r\n",
        "\"\"",
        "",
        "--",
        "x = 1 --[[ \"",
    };
    // Every text of up to five characters over the alphabet is too many;
    // a fixed generator walks a broad sample of longer ones.
    const char alphabet[] = {'"', '\'', '\\', '\r', '\n', '-', '[', ']', '=', ';', 'a', ' '};
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        std::string t;
        for (int n = 1 + (seed >> 16) % 12; n > 0; --n)
        {
            seed = seed * 1103515245u + 12345u;
            t += alphabet[(seed >> 16) % sizeof alphabet];
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts)
    {
        const CStr shown(t.c_str());
        EXPECT_EQ(S(ScriptTextToStored(shown)), S(JoinScriptLines(FixScriptTextOnSave(shown)))) << t;
    }
}

TEST(ScriptText, QuotesInStringsAreEscapedAcrossTheSwap)
{
    EXPECT_EQ(S(FixScriptTextOnSave("LOG(\"it's\")")), "LOG('it\\'s')");
    EXPECT_EQ(S(FixScriptTextOnLoad("LOG('say \"hi\"')")), "LOG(\"say \\\"hi\\\"\")");
    EXPECT_EQ(S(FixScriptTextOnSave("LOG(\"say \\\"hi\\\"\")")), "LOG('say \"hi\"')");
    // Not Lua (an unfinished string): the characters are swapped as they stand.
    EXPECT_EQ(S(FixScriptTextOnSave("LOG(\"open")), "LOG('open");
    EXPECT_EQ(S(FixScriptTextOnLoad("LOG('open")), "LOG(\"open");
}

TEST(ScriptText, ConditionCheckScriptWrapsTheCondition)
{
    EXPECT_EQ(S(MakeConditionCheckScript("")), "");
    EXPECT_EQ(S(MakeConditionCheckScript("x > 1")),
              "if (x > 1) then RepliesManager:SetConditionValue( 1 ) else RepliesManager:SetConditionValue( 0 ) end");
    std::string wrapped = S(MakeConditionCheckScript("x > 1 -- comment"));
    EXPECT_TRUE(Compiles(wrapped))
        << "a trailing comment must not swallow the wrapper: " << wrapped;
}

TEST(ScriptText, ErrorMessageComesFromTheScriptServer)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    ASSERT_TRUE(server);
    int status = server->ExecuteString("x =", "check");
    EXPECT_EQ(status, 4);
    EXPECT_NE(S(GetScriptErrorMessage(status)).find("check"), std::string::npos) << S(GetScriptErrorMessage(status));
    EXPECT_EQ(S(GetScriptErrorMessage(0)), "");
}

}  // namespace
