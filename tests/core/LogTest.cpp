/*
 * Compares what Log writes with exact expected text: banners, prefixes, masking, block markers and
 * hex rows. The LogTest fixture pins the clock, opens a log in a temporary directory and reads the
 * file back through Lines(), which lets the expected strings contain a fixed time. The trace
 * guards take no log argument, so their test watches the kernel's log instead.
 */
#include "core/Log.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 14 December 2005, 03:19:05, a Wednesday.
void PinnedClock(struct tm* t)
{
    *t = {};
    // tm_year counts from 1900 and tm_mon from 0, so 105 and 11 give December 2005; tm_wday counts
    // from Sunday, so 3 is Wednesday.
    t->tm_year = 105;
    t->tm_mon = 11;
    t->tm_mday = 14;
    t->tm_hour = 3;
    t->tm_min = 19;
    t->tm_sec = 5;
    t->tm_wday = 3;
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock has to be pinned before Open, because the opening banner already contains the
        // time.
        Log::SetClock(PinnedClock);
        path = dir.file("Game.log");
        ASSERT_TRUE(log.Open(path.c_str(), true));
    }
    // The clock is shared by all logs, so it must not stay pinned for later tests.
    void TearDown() override { Log::SetClock(nullptr); }

    // The lines after the opening banner.
    std::vector<std::string> Lines()
    {
        // The file is read while the log is still open, so written lines must reach it at once. At
        // least the banner must be there, or begin() + 1 would pass the end.
        std::vector<std::string> all = test::SplitLines(test::ReadFile(path));
        return std::vector<std::string>(all.begin() + 1, all.end());
    }

    // Members are destroyed in reverse order, so the log goes before the directory that holds its
    // file.
    test::TempDir dir;
    std::string path;
    Log log;
};

// The text and its two spaces take 40 characters, leaving 46 dashes on each side of 132; the
// closing text is two shorter and gets 47.
const std::string kOpening = "---------------------------------------------- Log begins on Wed Dec 14 03:19:05 2005 "
                             "----------------------------------------------";
const std::string kClosing = "----------------------------------------------- Log ends on Wed Dec 14 03:19:05 2005 "
                             "-----------------------------------------------";

TEST_F(LogTest, BannersAreExactly132Characters)
{
    log.Close();
    EXPECT_EQ(kOpening.size(), 132u);
    EXPECT_EQ(kClosing.size(), 132u);
    EXPECT_EQ(test::ReadFile(path), kOpening + "\n" + kClosing + "\n\n\n\n\n");
}

TEST_F(LogTest, OpeningTwiceWritesOneBanner)
{
    EXPECT_TRUE(log.Open(path.c_str(), true));
    EXPECT_EQ(test::ReadFile(path), kOpening + "\n");
}

TEST_F(LogTest, OpenFailsWhereTheFileCannotBeCreated)
{
    Log other;
    EXPECT_FALSE(other.Open((dir.path() + "/missing/dir/x.log").c_str(), true));
    EXPECT_FALSE(other.IsOn());
}

struct PrefixCase
{
    const char* source;
    int line;
    int level;
    const char* expected;  // the whole line for the message "msg"
};

TEST_F(LogTest, LinePrefixLayout)
{
    // The bare file name is right-aligned to 20 characters and a longer one is kept whole; line
    // numbers are padded to four digits but may grow to five. The letter depends on the whole
    // level, not on single bits: 2 gives '<', 16 gives 'D', 18 gives 'I', and 3 gives a blank.
    const PrefixCase cases[] = {
        {"engine\\core\\Loader.cpp", 7, 18, "I           Loader.cpp[0007]14/12 03:19:05 msg"},
        {"/work/src/Loader.cpp", 7, 18, "I           Loader.cpp[0007]14/12 03:19:05 msg"},
        {"Plain.cpp", 12345, 24, "E            Plain.cpp[12345]14/12 03:19:05 msg"},
        {"AVeryLongSourceFileName.cpp", 1, 20, "W AVeryLongSourceFileName.cpp[0001]14/12 03:19:05 msg"},
        {"a.cpp", 2, 1, ">                a.cpp[0002]14/12 03:19:05 msg"},
        {"a.cpp", 2, 2, "<                a.cpp[0002]14/12 03:19:05 msg"},
        {"a.cpp", 2, 4, "F                a.cpp[0002]14/12 03:19:05 msg"},
        {"a.cpp", 2, 16, "D                a.cpp[0002]14/12 03:19:05 msg"},
        {"a.cpp", 2, 32, "!                a.cpp[0002]14/12 03:19:05 msg"},
        {"a.cpp", 2, -1, "A                a.cpp[0002]14/12 03:19:05 msg"},
        {"a.cpp", 2, 3, "                 a.cpp[0002]14/12 03:19:05 msg"},
    };
    for (const PrefixCase& c : cases)
        log.WriteAt(c.source, c.line, "msg", c.level);
    std::vector<std::string> lines = Lines();
    // Stops on a count mismatch, since the loop below indexes cases by line.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].expected) << "case " << i;
}

TEST_F(LogTest, SetFileAndLineFieldThenWrite)
{
    // Write takes no position, so it uses the line and file stored beforehand.
    log.m_line = 9;
    log.SetFile("x\\y\\Z.cpp");
    log.Write("hello", 18);
    EXPECT_EQ(Lines(), std::vector<std::string>{"I                Z.cpp[0009]14/12 03:19:05 hello"});
}

TEST_F(LogTest, MaskFiltersByCommonBits)
{
    // A line is written when mask and level share a bit: 16 & 18 is 16 and passes, 2 & 24 is 0 and
    // is dropped. Level 0 has no bits, so even mask -1 drops it.
    struct Case
    {
        int mask, level;
        bool written;
    } cases[] = {{-1, 4, true}, {16, 4, false}, {16, 18, true}, {2, 18, true}, {2, 24, false}, {-1, 0, false}};
    int expected = 0;
    for (const Case& c : cases)
    {
        log.SetMask(c.mask);
        log.WriteAt("t.cpp", 1, "m", c.level);
        expected += c.written;
        EXPECT_EQ(static_cast<int>(Lines().size()), expected) << "mask " << c.mask << " level " << c.level;
    }
}

TEST_F(LogTest, BlocksIndentAndMarkTheirEnds)
{
    log.WriteAt("b.cpp", 1, "", 18);  // set the position once
    log.WriteEnterBlock("one", 4);
    log.WriteEnterBlock("two", 4);
    log.WriteEnterBlock("three", 4);
    log.WriteExitBlock("three", 4);
    log.WriteExitBlock("two", 4);
    log.WriteExitBlock("one", 4);
    // An exit without a matching enter still prints its marker, but the depth stays at 0 instead
    // of going negative.
    log.WriteExitBlock("extra", 4);
    EXPECT_EQ(log.GetIndentation(), 0);
    const std::string p = "F                b.cpp[0001]14/12 03:19:05 ";
    // Entering prints at the current depth and then deepens, while leaving steps back first, so
    // both markers of a block share a column. Each enclosing level puts four characters in front.
    std::vector<std::string> expected = {
        "I                b.cpp[0001]14/12 03:19:05 ",
        p + " +- one",
        p + " |   +- two",
        p + " |   |   +- three",
        p + " |   |   +- three",
        p + " |   +- two",
        p + " +- one",
        p + " +- extra",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(LogTest, BoxDrawingMarkers)
{
    log.SetBoxDrawing(true);
    log.WriteAt("b.cpp", 1, "", 18);
    log.WriteEnterBlock("in", 4);
    log.WriteEnterBlock("deeper", 4);
    log.WriteExitBlock("deeper", 4);
    log.WriteExitBlock("in", 4);
    const std::string p = "F                b.cpp[0001]14/12 03:19:05 ";
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    // In code page 437 these bytes are a top-left corner, a vertical bar and a bottom-left corner,
    // so enter and exit markers differ here.
    EXPECT_EQ(lines[1], p + " \xDA in");
    EXPECT_EQ(lines[2], p + " \xB3   \xDA deeper");
    EXPECT_EQ(lines[3], p + " \xB3   \xC0 deeper");
    EXPECT_EQ(lines[4], p + " \xC0 in");
}

TEST_F(LogTest, HexDumpRows)
{
    unsigned char bytes[25];
    for (int i = 0; i < 25; ++i)
        bytes[i] = static_cast<unsigned char>('A' + i);
    // These three bytes probe the edges of the text column: 0x7F is copied as it is, while 0x80
    // and 0x1F turn into dots.
    bytes[1] = 0x7F;
    bytes[2] = 0x80;
    bytes[3] = 0x1F;
    log.WriteAt("h.cpp", 3, "", 18);
    // Rows hold 20 bytes, so 25 make one full row and one with 5 bytes, 15 "--" fillers and 15
    // dots.
    log.WriteHex(bytes, 25, 18);
    // A null pointer writes no row despite the length of 5, hence three lines in all.
    log.WriteHex(nullptr, 5, 18);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string p = "I                h.cpp[0003]14/12 03:19:05 ";
    EXPECT_EQ(lines[1], p +
                            "41 7F 80 1F 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 "
                            "A\x7F..EFGHIJKLMNOPQRST");
    EXPECT_EQ(lines[2], p +
                            "55 56 57 58 59 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- "
                            "UVWXY...............");
}

TEST_F(LogTest, RawTextAndWritesAfterClose)
{
    log.WriteRaw("raw");
    log.Close();
    log.Write("late", 18);
    log.WriteRaw("late");
    // WriteRaw adds neither prefix nor newline, so the closing banner follows "raw" directly, and
    // both late writes are dropped.
    EXPECT_EQ(test::ReadFile(path), kOpening + "\nraw" + kClosing + "\n\n\n\n\n");
}

TEST(LogTrace, FunctionAndBlockTraceWriteTheirPairs)
{
    test::KernelLog log;
    {
        // The scope's end destroys the guards in reverse order, which puts the block's exit line
        // before the function's, and does so before the log is read.
        FunctionTrace f("Load");
        BlockTrace b("Parse");
    }
    std::vector<std::string> lines = log.Since();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find(" +- Enter function: Load"), std::string::npos);
    EXPECT_NE(lines[1].find(" |   +- Enter block: Parse"), std::string::npos);
    EXPECT_NE(lines[2].find(" |   +- Exit block: Parse"), std::string::npos);
    EXPECT_NE(lines[3].find(" +- Exit function: Load"), std::string::npos);
}

}  // namespace
