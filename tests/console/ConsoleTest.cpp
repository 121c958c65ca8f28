/*
 * Drives a console through its public calls and checks its text ring, input line, history,
 * clipboard, messages and script access. Tables of prints and of key codes feed the Printing and
 * Keys suites; the other tests walk through longer sequences in which each step builds on the one
 * before. Output returns the lines added since its previous call, so where it is called decides
 * what a test sees. Expected line breaks follow from the fixture's 100 columns. The clipboard and
 * script server belong to the kernel and are shared between tests.
 */
#include "console/ConsoleImp.h"

#include "ConsoleFixture.h"
#include "core/Kernel.h"
#include "plugins/AppMessage.h"
#include "script/ScriptServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::ConsoleFixture;
using test::Lines;

struct PrintCase
{
    // Becomes part of the test's name, so it has to be unique in its table and made of letters and
    // digits.
    const char* name;
    // Each element is a PrintF call of its own, as several cases check what one call leaves behind
    // for the next.
    std::vector<std::string> prints;
    Lines lines;
};

class Printing : public ConsoleFixture, public ::testing::WithParamInterface<PrintCase>
{
};

TEST_P(Printing, FillsTheRing)
{
    for (const std::string& text : GetParam().prints)
        m_console->PrintF(text.c_str());
    // The line still being written counts as output. A line feed after text does not open the next
    // line yet: "de\n" gives one line, while "\n\n" gives two empty ones.
    EXPECT_EQ(Output(), GetParam().lines);
}

// 96 characters and a blank leave 3 of the 100 columns, too few for a word of ten letters, which
// moves to the next line as a whole.
const std::string k96(96, 'x');
// Longer than a line, so it has to be split: 100 + 50 on its own, or 97 + 53 after "ab ", since
// such a word does not move to a new line first.
const std::string k150(150, 'w');

INSTANTIATE_TEST_SUITE_P(
    Cases, Printing,
    ::testing::Values(PrintCase{"TwoPrintsShareALine", {"ab", "cd"}, {"abcd"}},
                      PrintCase{"LineFeedEndsALine", {"ab\n", "cd"}, {"ab", "cd"}},
                      PrintCase{"CarriageReturnRewrites", {"12345\r67"}, {"67"}},
                      PrintCase{"CarriageReturnLastsIntoTheNextPrint", {"abc\r", "de\n"}, {"de"}},
                      PrintCase{"LeadingTabIsFourSpaces", {"\tx"}, {"    x"}},
                      PrintCase{"TabRunsAreOneGap", {"a\t\tb"}, {"a    b"}},
                      PrintCase{"TrailingTabVanishes", {"a\t", "b"}, {"ab"}},
                      PrintCase{"WordDoesNotSplit", {k96 + " abcdefghij"}, {k96, "abcdefghij"}},
                      PrintCase{"LongWordBreaksAtTheEnd", {k150}, {std::string(100, 'w'), std::string(50, 'w')}},
                      PrintCase{"LongWordFillsTheLineFirst", {"ab " + k150}, {"ab " + std::string(97, 'w'), std::string(53, 'w')}},
                      PrintCase{"EmptyLines", {"\n\n"}, {"", ""}}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST(ConsoleState, NothingWorksBeforeInit)
{
    // Created without Init, which the fixture would have called. Printing and scrolling leave the
    // counters at 0, and the calls with a result return false.
    ConsoleImp* console = static_cast<ConsoleImp*>(ConsoleImp::Create());
    console->AddRef();
    console->PrintF("lost");
    console->ScrollUp(3);
    EXPECT_EQ(console->GetLastLine(), 0);
    EXPECT_EQ(console->GetViewLine(), 0);
    EXPECT_FALSE(console->Toggle(true));
    EXPECT_FALSE(console->ToggleOpen());
    EXPECT_FALSE(console->IsOpen());
    EXPECT_FALSE(console->DumpToFile("/tmp/never-written.txt"));
    console->Release();
}

TEST_F(ConsoleFixture, OpensClosesAndKeepsItsShareInBounds)
{
    EXPECT_EQ(m_console->GetState(), 3);
    EXPECT_FALSE(m_console->IsOpen());
    EXPECT_TRUE(m_console->ToggleOpen());
    EXPECT_TRUE(m_console->IsOpen());
    EXPECT_TRUE(m_console->Toggle(false));
    EXPECT_FALSE(m_console->IsOpen());
    // Pairs of the share asked for and the share kept: values are held between 0.2 and 1.
    const float cases[][2] = {{0.05f, 0.2f}, {3.0f, 1.0f}, {0.7f, 0.7f}};
    for (const auto& c : cases)
    {
        m_console->SetScreenSize(c[0]);
        EXPECT_FLOAT_EQ(m_console->GetScreenShare(), c[1]);
    }
}

TEST_F(ConsoleFixture, NarrowScreenFallsBackToThirtyEightColumns)
{
    m_console->PrintF("kept?\n");
    m_console->Resize(29, 600);
    // 29 / 10 - 2 leaves no columns, so the fallback of 38 applies, and 65536 / 38 gives 1724
    // whole lines.
    EXPECT_EQ(m_console->GetColumns(), 38);
    EXPECT_EQ(m_console->GetLines(), 1724);
    EXPECT_EQ(m_console->GetLineText(m_console->GetLastLine()), "");
}

TEST_F(ConsoleFixture, ResizeKeepsTheNewestLinesCut)
{
    m_console->PrintF("first\n");
    m_console->PrintF(std::string(80, 'a').c_str());
    m_console->PrintF("\n");
    int column = m_console->GetColumn();
    m_console->Resize(1020, 600);  // same width: nothing changes
    EXPECT_EQ(std::string(m_console->GetLineText(m_console->GetLastLine()).c_str()), std::string(80, 'a'));
    // 520 / 10 - 2 = 50. The line of 80 letters is cut to 50, not wrapped, so "first" stays
    // directly above it.
    m_console->Resize(520, 300);  // 50 columns
    EXPECT_EQ(m_console->GetColumns(), 50);
    // Read again because a change of width renumbers the lines: the newest gets the last number of
    // the new ring, 65536 / 50 - 1 = 1309.
    int last = m_console->GetLastLine();
    EXPECT_EQ(last, 65536 / 50 - 1);
    EXPECT_EQ(m_console->GetViewLine(), last);
    EXPECT_EQ(std::string(m_console->GetLineText(last).c_str()), std::string(50, 'a'));
    EXPECT_EQ(m_console->GetLineText(last - 1), "first");
    EXPECT_EQ(m_console->GetColumn(), column);
}

TEST_F(ConsoleFixture, RingForgetsTheOldestLine)
{
    m_console->Resize(29, 600);  // 38 columns, 1724 lines
    // The number L0 will get. Numbers keep growing while the ring holds 1724 lines, so the 1725th
    // print, L1724, takes the place of L0, and asking for the old number gives an empty text.
    int first = m_console->GetLastLine() + 1;
    for (int i = 0; i < 1725; ++i)
        m_console->PrintF(CStr("L") + CStr(i) + "\n");
    EXPECT_EQ(m_console->GetLineText(first), "") << "overwritten";
    EXPECT_EQ(m_console->GetLineText(first + 1), "L1");
    EXPECT_EQ(m_console->GetLineText(m_console->GetLastLine()), "L1724");
}

TEST_F(ConsoleFixture, ScrollingBackStopsFollowingTheOutput)
{
    for (int i = 0; i < 10; ++i)
        m_console->PrintF("line\n");
    int last = m_console->GetLastLine();
    m_console->ScrollUp(4);
    EXPECT_EQ(m_console->GetViewLine(), last - 4);
    m_console->PrintF("more\n");
    EXPECT_EQ(m_console->GetViewLine(), last - 4) << "the view stays where the user put it";
    // Stops at the newest line however large the step, and from there the view follows the output
    // again, as the next print shows.
    m_console->ScrollDown(100);
    EXPECT_EQ(m_console->GetViewLine(), m_console->GetLastLine());
    m_console->PrintF("again\n");
    EXPECT_EQ(m_console->GetViewLine(), m_console->GetLastLine());
}

struct KeyCase
{
    const char* name;
    // The low byte is a character or a key code: 1 Escape, 2 Backspace, 3 Tab, 4 Enter, 22 Insert,
    // 23 Home, 24 End, 25 Left, 26 Right, 27 Up, 28 Down, 31 Delete. The bits 0x1000 and 0x2000
    // mean shift, 0x4000 and 0x8000 control, of which 0x8000 is the right one.
    std::vector<uint16_t> keys;
    const char* line;
    int cursor;
};

class Keys : public ConsoleFixture, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(Keys, EditTheInputLine)
{
    for (uint16_t key : GetParam().keys)
        m_console->HandleKey(key);
    EXPECT_STREQ(m_console->GetEditLine(), GetParam().line);
    EXPECT_EQ(m_console->GetCursor(), GetParam().cursor);
    // The console keeps the length apart from the text, so an edit has to update both.
    EXPECT_EQ(m_console->GetLength(), static_cast<int>(strlen(GetParam().line)));
}

// Word moves stop behind a separator, and '.' and '(' count as such besides the blank. In "ab cd"
// word left goes from 5 to 3; in "a.b" it goes from 3 to 2 and then to 0; in "ab(c" word right
// goes from 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Keys,
    ::testing::Values(KeyCase{"Typing", {'a', 'b', 'c'}, "abc", 3},
                      KeyCase{"Backspace", {'a', 'b', 2}, "a", 1},
                      KeyCase{"BackspaceAtStartDoesNothing", {'a', 23, 2}, "a", 0},
                      KeyCase{"DeleteAtCursor", {'a', 'b', 25, 31}, "a", 1},
                      KeyCase{"InsertInTheMiddle", {'a', 'c', 25, 'b'}, "abc", 2},
                      KeyCase{"HomeAndEnd", {'a', 'b', 23, 'x', 24, 'y'}, "xaby", 4},
                      KeyCase{"EscapeClears", {'a', 'b', 1}, "", 0},
                      KeyCase{"ShiftIsDropped", {0x1041, 0x2042}, "AB", 2},
                      KeyCase{"ControlLettersAreIgnored", {0x4041, 0x8078, 0x0800 | 'q'}, "", 0},
                      KeyCase{"RightStopsAtTheEnd", {'a', 26, 26}, "a", 1},
                      KeyCase{"WordLeft", {'a', 'b', ' ', 'c', 'd', 0x8019}, "ab cd", 3},
                      KeyCase{"WordLeftOtherControl", {'a', '.', 'b', 0x4019, 0x4019}, "a.b", 0},
                      KeyCase{"WordRight", {'a', 'b', '(', 'c', 23, 0x801A}, "ab(c", 3},
                      KeyCase{"WordRightOnlyRightControl", {'a', ' ', 'b', 23, 0x401A}, "a b", 0},
                      KeyCase{"ControlTabOnEmptyLineDoesNothing", {0x8003}, "", 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleFixture, LineHoldsAtMost255Characters)
{
    Type(std::string(300, 'z'));
    // The last 45 characters are dropped and the line stays as it was.
    EXPECT_EQ(m_console->GetLength(), 255);
    EXPECT_EQ(std::string(m_console->GetEditLine()), std::string(255, 'z'));
}

TEST_F(ConsoleFixture, EnterEchoesAndKeepsTheLineInTheHistory)
{
    Enter("/t_int");
    Enter("");
    EXPECT_EQ(Output(), (Lines{"/t_int", "\"t_int\" = \"5\" default: \"5\"", ""}));
    // The empty line takes a history slot as well: slots 0 and 1 are used, so editing goes on in
    // slot 2.
    EXPECT_EQ(m_console->GetEditSlot(), 2);
    EXPECT_STREQ(m_console->GetHistoryLine(0), "/t_int");
    EXPECT_STREQ(m_console->GetEditLine(), "");
}

TEST_F(ConsoleFixture, HistoryRecallsAndReturns)
{
    Enter("/one");
    Enter("");  // empty lines are skipped when recalling
    Enter("/two");
    // The three entries fill slots 0 to 2, so the draft is in slot 3. Recalling copies an entry
    // into that slot, and the draft is lost.
    Type("draft");
    m_console->HandleKey(27);
    EXPECT_STREQ(m_console->GetEditLine(), "/two");
    EXPECT_EQ(m_console->GetCursor(), 4);
    m_console->HandleKey(27);
    EXPECT_STREQ(m_console->GetEditLine(), "/one");
    m_console->HandleKey(27);  // past the oldest: the slot after the edit slot, empty
    EXPECT_STREQ(m_console->GetEditLine(), "");
    m_console->HandleKey(28);
    EXPECT_STREQ(m_console->GetEditLine(), "/one");
    m_console->HandleKey(28);
    EXPECT_STREQ(m_console->GetEditLine(), "/two");
    // Slot 3 still holds the "/two" copied by the step before, which is why the text stays.
    m_console->HandleKey(28);  // back at the edit slot: text kept, cursor home
    EXPECT_STREQ(m_console->GetEditLine(), "/two");
    EXPECT_EQ(m_console->GetCursor(), 0);
    int browse = m_console->GetBrowseSlot();
    m_console->HandleKey(28);  // nothing more
    EXPECT_EQ(m_console->GetBrowseSlot(), browse);
    EXPECT_STREQ(m_console->GetEditLine(), "/two");
}

TEST_F(ConsoleFixture, UpWithAnEmptyHistoryRecallsAnEmptyLine)
{
    Type("abc");
    m_console->HandleKey(27);
    EXPECT_STREQ(m_console->GetEditLine(), "");
    // Browsing starts at edit slot 0 and, with nothing to recall, ends at the slot after it, which
    // is empty and replaces "abc".
    EXPECT_EQ(m_console->GetBrowseSlot(), 1);
}

TEST_F(ConsoleFixture, ThirtyTwoEntriesOverwriteTheOldest)
{
    // "/h0" to "/h31" fill the 32 slots and "/h32" goes into slot 0 again. Editing then moves to
    // slot 1 and empties it, so "/h1" is gone too and "/h2" is the oldest entry left.
    for (int i = 0; i < 33; ++i)
        Enter("/h" + std::to_string(i));
    EXPECT_EQ(m_console->GetEditSlot(), 33 % 32);
    EXPECT_STREQ(m_console->GetHistoryLine(0), "/h32");
    EXPECT_STREQ(m_console->GetHistoryLine(1), "") << "the new edit slot";
    EXPECT_STREQ(m_console->GetHistoryLine(2), "/h2");
}

TEST_F(ConsoleFixture, CopyAndPasteThroughTheClipboard)
{
    ASSERT_TRUE(g_Kernel->SetClipboardText("first line\nsecond line"));
    Type("<");
    m_console->HandleKey(0x4000 | 'v');
    // A paste ends after the first line feed, which it keeps: "<", ten characters and the line
    // feed put the cursor at 12.
    EXPECT_STREQ(m_console->GetEditLine(), "<first line\n");
    EXPECT_EQ(m_console->GetCursor(), 12);
    m_console->HandleKey(0x8000 | 'c');
    EXPECT_EQ(std::string(g_Kernel->GetClipboardText().c_str()), "<first line\n");

    m_console->HandleKey(1);
    Type(std::string(250, 'p'));
    ASSERT_TRUE(g_Kernel->SetClipboardText("0123456789"));
    m_console->HandleKey(0x1000 | 22);  // shift + Insert
    EXPECT_EQ(m_console->GetLength(), 255) << "a paste is cut to the line's room";
    // 250 characters leave room for 5 of the 10 on the clipboard.
    EXPECT_EQ(std::string(m_console->GetEditLine()).substr(250), "01234");
    // Emptied first, so that the 255 characters read below can only come from the copy.
    ASSERT_TRUE(g_Kernel->SetClipboardText(""));
    m_console->HandleKey(0x8000 | 22);  // control + Insert copies
    EXPECT_EQ(g_Kernel->GetClipboardText().length(), 255);
}

TEST_F(ConsoleFixture, InputLineEntersWhatWasEditedFirst)
{
    Type("/t_bool");
    // Characters outside 32-127 are not typed.
    EXPECT_EQ(m_console->InputLine("/t_int \x1b" "7\xC0"), 1);
    EXPECT_EQ(Output(), (Lines{"/t_bool", "\"t_bool\" = \"yes\" default: \"yes\"", "/t_int 7", "t_int changed to \"7\""}));
    EXPECT_EQ(m_int.GetInt(), 7);
}

TEST_F(ConsoleFixture, MessagesReachTheConsole)
{
    AppMessage m;
    m.m_type = AM_FOCUS_GAINED;
    EXPECT_EQ(m_console->HandleMessage(m), 1);
    EXPECT_TRUE(m_console->IsOpen());
    AppMessage::MakeKey(m, AM_KEY_DOWN, 'q', 16, 0.0);
    EXPECT_EQ(m_console->HandleMessage(m), 1);
    // A key going up is taken, hence the 1, but types nothing: the line stays "q".
    AppMessage::MakeKey(m, AM_KEY_UP, 'z', 44, 0.0);
    EXPECT_EQ(m_console->HandleMessage(m), 1);
    EXPECT_STREQ(m_console->GetEditLine(), "q");
    for (int i = 0; i < 5; ++i)
        m_console->PrintF("x\n");
    // A positive wheel step goes back that many lines and a negative one forward: 3 up and 2 down
    // leave the view 1 line above the newest.
    AppMessage::MakeMouse(m, AM_WHEEL, 0, 0, 3, 0, 0.0);
    EXPECT_EQ(m_console->HandleMessage(m), 1);
    EXPECT_EQ(m_console->GetViewLine(), m_console->GetLastLine() - 3);
    AppMessage::MakeMouse(m, AM_WHEEL, 0, 0, -2, 0, 0.0);
    m_console->HandleMessage(m);
    EXPECT_EQ(m_console->GetViewLine(), m_console->GetLastLine() - 1);
    AppMessage::MakeMouse(m, AM_MOUSE_MOVE, 5, 5, 0, 0, 0.0);
    EXPECT_EQ(m_console->HandleMessage(m), 0);
    // The message still carries the mouse data of the last step.
    m.Clear();
    m.m_type = AM_FOCUS_LOST;
    EXPECT_EQ(m_console->HandleMessage(m), 1);
    EXPECT_FALSE(m_console->IsOpen());
}

TEST_F(ConsoleFixture, OtherLinesRunAsScript)
{
    // Without a leading slash the line is run as script. It prints only its echo, and the value is
    // checked through the shared script server, where globals outlast the line.
    Enter("console_test_value = 6 * 7");
    EXPECT_EQ(Output(), (Lines{"console_test_value = 6 * 7"}));
    ScriptServer* server = g_Kernel->GetScriptServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->ExecuteString("assert(console_test_value == 42)", "check"), 0);

    Enter("x = ");
    Lines out = Output();
    // At least three, because a long error text may wrap onto further lines. For the same reason
    // only the beginning of the third is compared.
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], "x =");
    EXPECT_EQ(out[1], "(console_string @ 0): syntax error during pre-compilation");
    EXPECT_EQ(out[2].rfind("[string \"console_string\"]:1:", 0), 0u) << out[2];
}

TEST_F(ConsoleFixture, ScriptsReachTheConsoleMethods)
{
    // Makes the console reachable from scripts by name. The name is removed at the end, so the
    // shared kernel does not keep it after the test.
    g_Kernel->RegisterObject(m_console, "test console");
    ScriptServer* server = g_Kernel->GetScriptServer();
    // The variables typed and opened are globals, so the check below can read them from another
    // chunk, while c is local and has to be looked up again. "\\n" reaches the script as \n, which
    // makes the line feed there. executeCommand prints only the reply; InputLine also echoes its
    // line.
    int status = server->ExecuteString("local c = GET_GLOBAL_OBJECT('test console') "
                                       "c:PrintF('from script\\n') "
                                       "typed = c:InputLine('/t_int 11') "
                                       "opened = c:Toggle(true) "
                                       "c:SetScreenSize(0.05) "
                                       "c:executeCommand('/t_bool no')",
                                       "console_methods");
    EXPECT_EQ(status, 0) << ScriptServer::GetLastError().m_message.c_str();
    // InputLine enters the (empty) edited line before its own.
    EXPECT_EQ(Output(), (Lines{"from script", "", "/t_int 11", "t_int changed to \"11\"", "t_bool changed to \"no\""}));
    EXPECT_EQ(server->ExecuteString("assert(typed == 1 and opened == 1)", "check"), 0);
    EXPECT_TRUE(m_console->IsOpen());
    EXPECT_FLOAT_EQ(m_console->GetScreenShare(), 0.2f);
    int line = m_console->GetLastLine();
    EXPECT_EQ(server->ExecuteString("GET_GLOBAL_OBJECT('test console'):Clear()", "console_methods"), 0);
    EXPECT_EQ(m_console->GetLineText(line), "");
    g_Kernel->UnregisterObject("test console");
}

// A session typed as key messages, the way the application hands them on.
TEST_F(ConsoleFixture, KeyMessageSession)
{
    AppMessage m;
    // Sends the key down and up again, as an application would. Only the message for the key going
    // down types something.
    auto press = [&](int key) {
        AppMessage::MakeKey(m, AM_KEY_DOWN, key, 0, 0.0);
        EXPECT_EQ(m_console->HandleMessage(m), 1);
        AppMessage::MakeKey(m, AM_KEY_UP, key, 0, 0.0);
        m_console->HandleMessage(m);
    };
    auto type = [&](const std::string& text) {
        for (unsigned char c : text)
            press(c);
    };
    m.m_type = AM_FOCUS_GAINED;
    m_console->HandleMessage(m);

    type("/t_i");
    // Completes "/t_i" to "/t_int" with a blank after it, so the digits typed next already form
    // the value.
    press(3);  // Tab: one candidate
    type("77");
    press(4);
    type("/conD");
    // With two candidates the typed part and both names are printed and the input stays "/conD",
    // so typing "ebug" completes it.
    press(3);  // two candidates
    type("ebug");
    press(4);
    type("/conDebug ON");
    press(4);
    // Recalls a copy of "/conDebug ON". Word left stops in front of "ON", two deletes remove it
    // and "off" takes its place; the older entry keeps its text, as the history check shows.
    press(27);  // Up: the last line again
    press(0x8000 | 25);  // word left, onto "ON"
    press(31);
    press(31);
    type("off");
    press(4);
    type("/nope");
    press(4);

    EXPECT_EQ(Output(), (Lines{"/t_int 77", "t_int changed to \"77\"", "conD", "    conDebug", "    conDump",
                               "/conDebug", "Usage: /conDebug on|off", "/conDebug ON", "/conDebug off", "/nope",
                               "No command or variable found"}));
    EXPECT_EQ(m_int.GetInt(), 77);
    EXPECT_FALSE(m_console->GetDebug());
    // Five entered lines and the empty slot 5, where editing goes on.
    const char* expectHistory[] = {"/t_int 77", "/conDebug", "/conDebug ON", "/conDebug off", "/nope", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(m_console->GetHistoryLine(i), expectHistory[i]) << i;
    EXPECT_EQ(m_console->GetEditSlot(), 5);
}

}  // namespace
