/*
 * Feeds lines and key codes to a console and compares the printed lines, the edit line and the
 * variables with what is expected. A typed line is split into a name and arguments, looked up
 * among the commands first and the variables second. Further tests cover name completion, both for
 * console names and through a script function, and the commands that dump text or run command and
 * script files. Output() hands over what was printed since it was last asked, so the order of its
 * calls decides which lines a check sees.
 */
#include "console/ConsoleImp.h"

#include "ConsoleFixture.h"
#include "core/CmdArgs.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using test::ConsoleFixture;
using test::Lines;

struct LineCase
{
    // Becomes part of the test's name, so it must be unique and free of characters that googletest
    // does not accept there.
    const char* name;
    const char* line;
    // The complete output; an extra line fails the case as surely as a missing one.
    Lines output;
    const char* variable;  // checked afterwards, or null
    const char* text;
};

// Takes the console from the shared fixture and the case from the parameter, so each case starts
// with the variables at their defaults.
class CommandLines : public ConsoleFixture, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(CommandLines, PrintAndSet)
{
    const LineCase& c = GetParam();
    m_console->executeCommand(c.line);
    EXPECT_EQ(Output(), c.output);
    if (c.variable)
    {
        EXPECT_STREQ(m_console->FindVariable(c.variable)->GetText().c_str(), c.text);
    }
}

// Numbers given to the bool variable count as true when positive: 7 is true, -1 is false, and a
// recognised word keeps its spelling. Colour components are held to 0 to 255 and missing ones
// become 255, so "300 -5" ends as "255 0 255 255". The first character is dropped whatever it is,
// which is why "xt_int 9" works.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLines,
    ::testing::Values(
        LineCase{"ValueLine", "/t_int", {"\"t_int\" = \"5\" default: \"5\""}, "t_int", "5"},
        LineCase{"IntTakesTheFirstArgument", "/t_int 12 13", {"t_int changed to \"12\""}, "t_int", "12"},
        LineCase{"IntWithoutANumber", "/t_int abc", {"t_int changed to \"\" \"\""}, "t_int", "\" \""},
        LineCase{"TextJoinsItsArguments", "/t_text a    b", {"t_text changed to \"a b\""}, "t_text", "a b"},
        LineCase{"BoolKeepsAKnownWord", "/t_bool YEAH", {"t_bool changed to \"YEAH\""}, "t_bool", "YEAH"},
        LineCase{"BoolUnknownWordIsFalse", "/t_bool maybe", {"t_bool changed to \"false\""}, "t_bool", "false"},
        LineCase{"BoolFromNumber", "/t_bool 7", {"t_bool changed to \"true\""}, "t_bool", "true"},
        LineCase{"BoolFromNegative", "/t_bool -1", {"t_bool changed to \"false\""}, "t_bool", "false"},
        LineCase{"ColourFillsMissing", "/t_colour 10 20", {"t_colour changed to \"10 20 255 255\""}, "t_colour",
                 "10 20 255 255"},
        LineCase{"ColourClamps", "/t_colour 300 -5", {"t_colour changed to \"255 0 255 255\""}, "t_colour",
                 "255 0 255 255"},
        LineCase{"FloatKeepsItsText", "/t_float 2.f", {"t_float changed to \"2.f\""}, "t_float", "2.f"},
        LineCase{"ReadOnlyRefuses",
                 "/t_fixed 5",
                 {"t_fixed is a read-only variable", "\"t_fixed\" = \"1024\" default: \"1024\""},
                 "t_fixed",
                 "1024"},
        LineCase{"BackslashWorksLikeSlash", "\\t_int 3", {"t_int changed to \"3\""}, "t_int", "3"},
        LineCase{"AnyFirstCharacterIsDropped", "xt_int 9", {"t_int changed to \"9\""}, "t_int", "9"},
        LineCase{"NamesMatchCase", "/T_INT 9", {"No command or variable found"}, "t_int", "5"},
        LineCase{"UnknownName", "/nothing", {"No command or variable found"}, nullptr, nullptr},
        LineCase{"EmptyLine", "", {"No command or variable found"}, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleFixture, AnEmptyDefaultTakesTheFirstTypedValue)
{
    // The variable starts with an empty default, so this first value becomes the default as well,
    // as the second command shows.
    m_console->executeCommand("/t_text hello");
    m_console->executeCommand("/t_text");
    EXPECT_EQ(Output(), (Lines{"t_text changed to \"hello\"", "\"t_text\" = \"hello\" default: \"hello\""}));
}

// Gives a fixed answer and remembers what it was asked, so a test can check both the decision and
// the arguments passed.
class Validator : public ConsoleVarValidator
{
public:
    explicit Validator(bool accept) : m_accept(accept) {}
    bool Accept(ConsoleVar* var, CmdArgs& args) override
    {
        m_seen = var;
        // The name counts as a token too, so "/t_guarded 2" gives 2.
        m_tokens = args.GetTokenCount(' ');
        return m_accept;
    }
    bool m_accept;
    ConsoleVar* m_seen = nullptr;
    int m_tokens = 0;
};

TEST_F(ConsoleFixture, ValidatorDecidesTypedChanges)
{
    Validator refuse(false), accept(true);
    ConsoleVar guarded("t_guarded", "1", CVAR_INT, CVAR_NORMAL);
    ConsoleVar open("t_open", "1", CVAR_INT, CVAR_NORMAL);
    m_console->RegisterVariable(&guarded, &refuse);
    m_console->RegisterVariable(&open, &accept);
    m_console->executeCommand("/t_guarded 2");
    m_console->executeCommand("/t_open 2");
    // A refused change prints the variable's current state in place of the "changed to" line.
    EXPECT_EQ(Output(), (Lines{"\"t_guarded\" = \"1\" default: \"1\"", "t_open changed to \"2\""}));
    EXPECT_EQ(refuse.m_seen, &guarded);
    EXPECT_EQ(refuse.m_tokens, 2);
    // The variables are locals, so they must leave the console's list before this function
    // returns, or the list would hold dangling pointers.
    m_console->UnregisterVariable(&guarded);
    m_console->UnregisterVariable(&open);
    m_console->UnregisterVariable(&open);  // not listed any more: ignored
    EXPECT_EQ(m_console->FindVariable("t_open"), nullptr);
}

// Keeps the id and the text of each command it receives, in order of arrival.
class Recorder : public ConsoleCommandHandler
{
public:
    void Execute(int id, CmdArgs& args) override
    {
        ids.push_back(id);
        // The text holds the command name and the original spacing and quotes, without the leading
        // slash.
        texts.push_back(args.GetText());
    }
    std::vector<int> ids;
    std::vector<std::string> texts;
};

TEST_F(ConsoleFixture, CommandsComeBeforeVariablesAndKeepNameOrder)
{
    Recorder handler;
    m_console->RegisterCommand("zeta", 1, &handler);
    m_console->RegisterCommand("t_int", 2, &handler);  // hides the variable
    m_console->RegisterCommand("zeta", 3, &handler);   // after the first "zeta"
    m_console->executeCommand("/zeta  a \"b c\"");
    m_console->executeCommand("/t_int 9");
    // Id 3 is absent: of two commands with the same name, the one registered first answers.
    EXPECT_EQ(handler.ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(handler.texts[0], "zeta  a \"b c\"");
    // The command of the same name took the line, so the variable kept its 5.
    EXPECT_EQ(m_int.GetInt(), 5);
    m_console->executeCommand("/conCmdList");
    // The order is by character code, so "conCVarList" comes before "conClear": a capital V sorts
    // ahead of a small l. Both "zeta" entries are listed.
    EXPECT_EQ(Output(), (Lines{"conCVarList", "conClear", "conCmdList", "conDebug", "conDump", "conExec", "conScript",
                               "t_int", "zeta", "zeta"}));
}

TEST_F(ConsoleFixture, VariableListIsInNameOrder)
{
    m_console->executeCommand("/conCVarList");
    EXPECT_EQ(Output(), (Lines{"t_bool", "t_colour", "t_fixed", "t_float", "t_int", "t_text"}));
}

TEST_F(ConsoleFixture, OwnCommandsCheckTheirArguments)
{
    // Each line has too few, too many or unknown arguments. In the last one the quoted "a b" is
    // one argument and c is the surplus second.
    const char* lines[] = {"/conDump", "/conDebug", "/conDebug maybe", "/conExec a b", "/conScript",
                           "/conDump \"a b\" c"};
    for (const char* line : lines)
        m_console->executeCommand(line);
    EXPECT_EQ(Output(), (Lines{"Usage: /conDump <file_name>", "Usage: /conDebug on|off", "Usage: /conDebug on|off",
                               "Usage: /conExec <filename>", "Usage: /conScript <filename>",
                               "Usage: /conDump <file_name>"}));
}

TEST_F(ConsoleFixture, DebugSwitchIgnoresCase)
{
    m_console->executeCommand("/conDebug ON");
    EXPECT_TRUE(m_console->GetDebug());
    m_console->executeCommand("/conDebug Off");
    EXPECT_FALSE(m_console->GetDebug());
}

TEST_F(ConsoleFixture, ClearBlanksTheRing)
{
    m_console->PrintF("gone\n");
    // Remembered before clearing, because the check afterwards needs the place where "gone" was
    // written.
    int line = m_console->GetLastLine();
    m_console->executeCommand("/conClear");
    EXPECT_EQ(m_console->GetLineText(line), "");
    EXPECT_EQ(m_console->GetLastLine(), line) << "the counters stay";
}

// ---- completion

TEST_F(ConsoleFixture, CompletionListsCandidatesAfterTheirCommonPrefix)
{
    Type("/con");
    // Key code 3 asks for completion; with 0x8000 added it is the control variant used further
    // down.
    m_console->HandleKey(3);
    // The first line is the common prefix, followed by the candidates indented by four spaces. The
    // prefix was already typed in full, so the edit line does not grow.
    EXPECT_EQ(Output(), (Lines{"con", "    conCVarList", "    conClear", "    conCmdList", "    conDebug", "    conDump",
                               "    conExec", "    conScript"}));
    EXPECT_STREQ(m_console->GetEditLine(), "/con");
    EXPECT_EQ(m_console->GetCursor(), 4);
}

TEST_F(ConsoleFixture, CompletionOfOneCandidateEndsWithASpace)
{
    Type("\\conEx");
    m_console->HandleKey(3);
    EXPECT_EQ(Output(), Lines{});
    // The leading backslash is rewritten as a slash. The cursor lands behind the added space: 1 +
    // 7 + 1 = 9.
    EXPECT_STREQ(m_console->GetEditLine(), "/conExec ");
    EXPECT_EQ(m_console->GetCursor(), 9);
}

TEST_F(ConsoleFixture, CompletionKeepsTheArguments)
{
    Type("/t_f   x   y");
    m_console->HandleKey(0x8003);  // control + Tab on a command line completes names too
    EXPECT_EQ(Output(), (Lines{"t_f", "    t_fixed", "    t_float"}));
    // Even without a unique match the line is rebuilt, with the runs of spaces between arguments
    // reduced to one. The cursor stays behind the name, at 4.
    EXPECT_STREQ(m_console->GetEditLine(), "/t_f x y");
    EXPECT_EQ(m_console->GetCursor(), 4);
    // Key code 1 empties the edit line, so the next text starts afresh.
    m_console->HandleKey(1);
    Type("/t_te abc");
    m_console->HandleKey(3);
    EXPECT_STREQ(m_console->GetEditLine(), "/t_text abc ");
}

TEST_F(ConsoleFixture, CompletionOfNothingListsEverything)
{
    Type("/");
    m_console->HandleKey(3);
    Lines out = Output();
    // One line for the empty common prefix, seven built-in commands and six variables.
    ASSERT_EQ(out.size(), 1u + 7 + 6);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], "    conCVarList");
    EXPECT_EQ(out.back(), "    t_text");
    EXPECT_STREQ(m_console->GetEditLine(), "/");
}

TEST_F(ConsoleFixture, CompletionStaysInsideTheLine)
{
    // The completed name is longer than the typed one and a space is added:
    // the rebuilt line would pass 255 characters.
    std::string line = "/conE " + std::string(249, 'x');
    // 6 characters of "/conE " and 249 of x. Completed, the name and its space take 9, which makes
    // 258 even before the closing space.
    ASSERT_EQ(line.size(), 255u);
    Type(line);
    m_console->HandleKey(3);
    std::string edited = m_console->GetEditLine();
    EXPECT_EQ(edited.size(), 255u);
    EXPECT_EQ(edited.substr(0, 10), "/conExec x");
    EXPECT_EQ(m_console->GetLength(), 255);
    EXPECT_LE(m_console->GetCursor(), 255);
}

// Completion of script names asks a global script function for the best match. These tests install
// their own version of it.
class ScriptNameCompletion : public ConsoleFixture
{
protected:
    // A failed ASSERT leaves this helper but not the calling test, which then continues without
    // its function.
    void Define(const char* body)
    {
        ScriptServer* server = g_Kernel->GetScriptServer();
        ASSERT_NE(server, nullptr);
        ASSERT_EQ(server->ExecuteString(body, "completion_setup"), 0);
    }
    // The script server belongs to the kernel and outlives the test, so the function has to be
    // removed. Otherwise the test for a missing function would find it. This runs before the
    // fixture's own cleanup.
    void TearDown() override
    {
        Define("_GET_MOST_APPROPRIATE_GLOBAL_NAME = nil");
        ConsoleFixture::TearDown();
    }
};

TEST_F(ScriptNameCompletion, ReplacesTheWordAtTheCursor)
{
    Define("function _GET_MOST_APPROPRIATE_GLOBAL_NAME(w) if w == 'pri' then return 'print' end return w end");
    Type("a(pri)");
    // Code 25 moves the cursor one place left, from 6 behind the bracket to 4.
    m_console->HandleKey(25);
    m_console->HandleKey(25);  // cursor on the 'i'
    m_console->HandleKey(0x8003);
    EXPECT_STREQ(m_console->GetEditLine(), "a(print)");
    // The whole word was replaced, although the cursor stood inside it. The cursor moves behind
    // the new word: 2 + 5 = 7.
    EXPECT_EQ(m_console->GetCursor(), 7);

    m_console->HandleKey(1);
    Type("x = pri");
    m_console->HandleKey(0x8003);
    EXPECT_STREQ(m_console->GetEditLine(), "x = print");
    EXPECT_EQ(m_console->GetCursor(), 9);

    m_console->HandleKey(1);
    Type("zzz");  // the same name back: nothing changes
    m_console->HandleKey(0x8003);
    EXPECT_STREQ(m_console->GetEditLine(), "zzz");
    EXPECT_EQ(m_console->GetCursor(), 3);
}

TEST_F(ScriptNameCompletion, LongAnswersAreCutToTheLine)
{
    // 300 characters are more than the edit line holds, so the answer keeps its first 255.
    Define("function _GET_MOST_APPROPRIATE_GLOBAL_NAME(w) return string.rep('n', 300) end");
    Type("ab");
    m_console->HandleKey(0x8003);
    EXPECT_EQ(std::string(m_console->GetEditLine()), std::string(255, 'n'));
    EXPECT_EQ(m_console->GetLength(), 255);
    EXPECT_EQ(m_console->GetCursor(), 255);
}

TEST_F(ConsoleFixture, ScriptNameCompletionWithoutTheFunctionChangesNothing)
{
    Type("pri");
    m_console->HandleKey(0x8003);
    EXPECT_STREQ(m_console->GetEditLine(), "pri");
    EXPECT_EQ(Output(), Lines{});
}

// ---- dump and command files

TEST_F(ConsoleFixture, DumpWritesTheRingFromItsFirstWrittenLine)
{
    test::TempDir dir;
    // The space after the hex escape ends it. Byte 0xE9 without its high bit is 0x69, the letter
    // i, hence "cafi" below.
    m_console->PrintF("caf\xE9 \n\nlast  \n");
    std::string path = dir.file("dump.txt");
    m_console->executeCommand(CStr("/conDump ") + path.c_str());
    EXPECT_EQ(Output().back(), "Dumped console text to file " + path);
    // The high bit cleared, trailing spaces gone, the blank line kept; the
    // two command output lines are not in the dump, which was written first.
    EXPECT_EQ(test::ReadFile(path), "cafi\n\nlast\n");
}

TEST_F(ConsoleFixture, DumpOfAWideConsoleKeepsWholeLines)
{
    m_console->Resize(20000, 600);  // 1998 columns
    // 1500 characters fit in one row of 1998, so the dump must show them unbroken.
    std::string wide(1500, 'k');
    m_console->PrintF((wide + "\n").c_str());
    test::TempDir dir;
    ASSERT_TRUE(m_console->DumpToFile(dir.file("wide.txt").c_str()));
    EXPECT_EQ(test::ReadFile(dir.file("wide.txt")), wide + "\n");
}

TEST_F(ConsoleFixture, DumpToAnUnwritablePlaceFails)
{
    m_console->executeCommand("/conDump /nonexistent-dir/x/dump.txt");
    EXPECT_EQ(Output(), (Lines{"Failed write file /nonexistent-dir/x/dump.txt"}));
}

TEST_F(ConsoleFixture, DumpNameMayBeQuoted)
{
    test::TempDir dir;
    // The space in the file name is the point: unquoted it would split into two arguments.
    std::string path = dir.file("my dump.txt");
    m_console->PrintF("quoted\n");
    m_console->executeCommand(CStr("/conDump \"") + path.c_str() + "\"");
    EXPECT_EQ(Output().back(), "Dumped console text to file " + path);
    EXPECT_EQ(test::ReadFile(path), "quoted\n");
}

// A quoted token is one argument, spaces and all; "" is an empty token.
// Every command and variable of the console follows that rule.
TEST_F(ConsoleFixture, QuotedArgumentsAreOneArgumentEach)
{
    test::TempDir dir;
    std::string dump = dir.file("my dump.txt"), cmds = dir.file("my commands.cfg"), script = dir.file("my script.lua");
    test::WriteFile(cmds, "/t_int 7\n");
    test::WriteFile(script, "quoted_script_ran = 1\n");
    m_console->PrintF("kept\n");
    // Discards the line just printed, so the first row compares its own output alone.
    Output();
    struct Row
    {
        std::string line;
        Lines output;  // what the console prints
        // May be empty when the output says enough; the loop tests it before calling.
        std::function<void()> check;
    };
    // The rows share one console and their order matters. The "on" row switches debugging on, and
    // the "on off" row then checks that a refused argument leaves it on. Quoted "12 13" is stored
    // whole and reads as the number 12, while the colour variable splits the joined text "10 20
    // 30" again and fills in 255. In the last row the quotes make "t_int 5" a single name, which
    // nothing matches.
    const Row rows[] = {
        {"/conDump \"" + dump + "\"", {"Dumped console text to file " + dump},
         [&] { EXPECT_EQ(test::ReadFile(dump), "kept\n"); }},
        {"/conDump \"" + dump + "\" again", {"Usage: /conDump <file_name>"}, nullptr},
        {"/conDump \"\"", {"Usage: /conDump <file_name>"}, nullptr},
        {"/conExec \"" + cmds + "\"", {"/t_int 7", "t_int changed to \"7\""}, [&] { EXPECT_EQ(m_int.GetInt(), 7); }},
        {"/conExec \"\"", {"Usage: /conExec <filename>"}, nullptr},
        {"/conScript \"" + script + "\"", {},
         [&] { EXPECT_EQ(g_Kernel->GetScriptServer()->ExecuteString("assert(quoted_script_ran == 1)", "check"), 0); }},
        {"/conScript \"" + script + "\" x", {"Usage: /conScript <filename>"}, nullptr},
        {"/conScript \"\"", {"Usage: /conScript <filename>"}, nullptr},
        {"/conDebug \"on\"", {}, [&] { EXPECT_TRUE(m_console->GetDebug()); }},
        {"/conDebug \"on off\"", {"Usage: /conDebug on|off"}, [&] { EXPECT_TRUE(m_console->GetDebug()); }},
        {"/t_text \"a  b\"   c", {"t_text changed to \"a  b c\""}, nullptr},
        {"/t_text \"\"", {"t_text changed to \"\""}, [&] { EXPECT_STREQ(m_text.GetText().c_str(), ""); }},
        {"/t_int \"12 13\" 14", {"t_int changed to \"12 13\""}, [&] { EXPECT_EQ(m_int.GetInt(), 12); }},
        {"/\"t_int\" 4", {"t_int changed to \"4\""}, [&] { EXPECT_EQ(m_int.GetInt(), 4); }},
        {"/t_colour \"10 20\" 30", {"t_colour changed to \"10 20 30 255\""}, nullptr},
        {"/\"t_int 5\"", {"No command or variable found"}, nullptr},
    };
    for (const Row& row : rows)
    {
        m_console->executeCommand(row.line.c_str());
        // Reading the output here also empties it for the next row, so this has to happen once per
        // row.
        EXPECT_EQ(Output(), row.output) << row.line;
        if (row.check)
            row.check();
    }
}

TEST_F(ConsoleFixture, CompletionKeepsQuotedArgumentsQuoted)
{
    Type("/conDu \"my file.txt\"  x");
    m_console->HandleKey(3);
    // The gap between the arguments shrinks to one space, but the space inside the quotes survives
    // because the argument is quoted again.
    EXPECT_STREQ(m_console->GetEditLine(), "/conDump \"my file.txt\" x ");
    m_console->HandleKey(1);
    Type("/conE \"\"");
    m_console->HandleKey(3);
    // An empty argument is written back as a pair of quotes; without them it would vanish from the
    // line.
    EXPECT_STREQ(m_console->GetEditLine(), "/conExec \"\" ");
}

TEST_F(ConsoleFixture, CommandFileRunsItsLinesAsTyped)
{
    test::TempDir dir;
    std::string path = dir.file("commands.cfg");
    // Covers a comment, leading blanks, a line of blanks alone and a leading tab. The comment
    // leaves no trace. The others are echoed without their leading blanks, so the blank line
    // appears as an empty one and is not reported as an unknown command.
    test::WriteFile(path, "# a comment\n   /conDebug on\n \t\n\t/t_int 8\n");
    m_console->executeCommand(CStr("/conExec ") + path.c_str());
    EXPECT_TRUE(m_console->GetDebug());
    EXPECT_EQ(m_int.GetInt(), 8);
    EXPECT_EQ(Output(), (Lines{"/conDebug on", "", "/t_int 8", "t_int changed to \"8\""}));
    // Lines from the file enter the history like typed ones, with the latest in the slot before
    // the one being edited.
    EXPECT_STREQ(m_console->GetHistoryLine(m_console->GetEditSlot() - 1), "/t_int 8");
}

TEST_F(ConsoleFixture, MissingCommandFileIsReported)
{
    m_console->executeCommand("/conExec /nonexistent-dir/none.cfg");
    EXPECT_EQ(Output(), (Lines{"Could not run file /nonexistent-dir/none.cfg"}));
}

TEST_F(ConsoleFixture, CommandFileThatRunsItselfStops)
{
    test::TempDir dir;
    std::string path = dir.file("self.cfg");
    // Each level sets the variable once and then opens the file again, so the "/t_int 1" echoes
    // count the levels that ran.
    test::WriteFile(path, "/t_int 1\n/conExec " + path + "\n");
    m_console->executeCommand(CStr("/conExec ") + path.c_str());
    Lines out = Output();
    int stops = 0, runs = 0;
    for (const std::string& line : out)
    {
        if (line.find("not run: command files nested deeper than 16") != std::string::npos)
            ++stops;
        if (line == "/t_int 1")
            ++runs;
    }
    // One message is enough: the refused level runs no lines, and the levels above it have nothing
    // left after their "/conExec" line.
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(runs, ConsoleImp::kMaxExecDepth);
    // The console is still usable afterwards.
    m_console->executeCommand("/t_int 2");
    EXPECT_EQ(m_int.GetInt(), 2);
}

TEST_F(ConsoleFixture, ScriptFilesRunThroughTheScriptServer)
{
    test::TempDir dir;
    std::string good = dir.file("good.lua"), bad = dir.file("bad.lua");
    test::WriteFile(good, "console_script_ran = 1\n");
    test::WriteFile(bad, "this is not lua\n");
    m_console->executeCommand(CStr("/conScript ") + good.c_str());
    EXPECT_EQ(Output(), Lines{});
    // The script server returns 0 for success, so this proves that the file ran and left its
    // global behind.
    EXPECT_EQ(g_Kernel->GetScriptServer()->ExecuteString("assert(console_script_ran == 1)", "check"), 0);
    m_console->executeCommand(CStr("/conScript ") + bad.c_str());
    Lines out = Output();
    // A failing script prints its reason first and at least one more line; the check depends on
    // the reason alone.
    ASSERT_GE(out.size(), 2u);
    EXPECT_NE(out[0].find("): syntax error during pre-compilation"), std::string::npos) << out[0];
    m_console->executeCommand("/conScript /nonexistent-dir/none.lua");
    out = Output();
    ASSERT_GE(out.size(), 1u);
    EXPECT_NE(out[0].find("): file not found or could not be read"), std::string::npos) << out[0];
}

}  // namespace
