/*
 * Checks a game clock that keeps its time as one signed 64-bit count of milliseconds, packed from
 * year, month, day, hour and minute. Pack works out expected counts apart from the class, and the
 * cases hold the constructor, Set and Split against them or against written-out parts. Others move
 * the clock with Advance and look at the carry between fields, at refused amounts and at the
 * elapsed time, which is measured from a second count, the start. The last case takes both counts
 * through XML and back.
 */
#include "Server/GameTime.h"

#include "ServerTestSupport.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The packing written out from the calendar's rule.
int64_t Pack(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute)
{
    // Month has radix 13 and day radix 32, so 0 to 12 and 0 to 31 fit without touching the next
    // field. For 8:00 on 14.9.1211: 1211 * 13 + 9 = 15752, * 32 + 14 = 504078, * 24 + 8 =
    // 12097880, * 60 = 725872800, * 60000 = 43552368000000.
    return ((((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60000;
}

struct PartsCase
{
    int hour, minute, day, month, year;
    int64_t expected;
};

// Month is held to 1..12, day to 1..30, hour to 0..23 and minute to 0..59, while a negative year
// passes through. Day 31 becomes 30 although the packing has room for it.
TEST(GameTime, ConstructorClampsEveryPartButTheYear)
{
    const PartsCase cases[] = {
        {5, 30, 10, 2, 0, Pack(0, 2, 10, 5, 30)},
        {0, 0, 0, 0, 0, Pack(0, 1, 1, 0, 0)},
        {-3, -1, -7, -2, 3, Pack(3, 1, 1, 0, 0)},
        {24, 60, 31, 13, 7, Pack(7, 12, 30, 23, 59)},
        {23, 59, 30, 12, 1000, Pack(1000, 12, 30, 23, 59)},
        {1, 2, 3, 4, -2, Pack(-2, 4, 3, 1, 2)},
    };
    for (const PartsCase& c : cases)
        EXPECT_EQ(GameTime(c.hour, c.minute, c.day, c.month, c.year).GetTicks(), c.expected)
            << c.hour << ":" << c.minute << " " << c.day << "." << c.month << "." << c.year;
}

TEST(GameTime, SplitUndoesThePacking)
{
    const std::vector<int> samples[] = {
        {0, 0, 1, 1, 0},
        {5, 30, 10, 2, 0},
        {23, 59, 30, 12, 1},
        {12, 0, 15, 6, 2045},
    };
    for (const std::vector<int>& parts : samples)
    {
        GameTime t(Pack(parts[4], parts[3], parts[2], parts[0], parts[1]));
        EXPECT_EQ(t.Split(), parts);
    }
}

TEST(GameTime, AYearTooLargeForSixtyFourBitsIsHeldAtTheLargestThatFits)
{
    // A designer can type any year; the count must not wrap into the past.
    GameTime huge(0, 0, 1, 1, 2000000000);
    // One year is 13 * 32 * 24 * 60 * 60000 = 35942400000 ticks, so 200000000 years still fit
    // below INT64_MAX and 2000000000 do not.
    GameTime large(0, 0, 1, 1, 200000000);
    EXPECT_GT(huge.GetTicks(), large.GetTicks());
    EXPECT_LT(GameTime(0, 0, 1, 1, -2000000000).GetTicks(), 0);
    std::vector<int> parts = huge.Split();
    EXPECT_EQ(parts[3], 1);
    EXPECT_EQ(parts[2], 1);
    EXPECT_GT(parts[4], 200000000);
}

TEST(GameTime, SettingClampsAndStartsTheElapsedCount)
{
    struct Row
    {
        int hour, minute, day, month, year;
        std::vector<int> split;
    } rows[] = {
        {8, 0, 14, 9, 1211, {8, 0, 14, 9, 1211}},
        {25, 61, 0, 13, 1211, {23, 59, 1, 12, 1211}},
        {-4, 10, 31, 0, 7, {0, 10, 30, 1, 7}},
    };
    GameTime t(Pack(3, 3, 3, 3, 3) + 5000);
    for (const Row& row : rows)
    {
        // Moves the clock off its start, so that the zero elapsed time checked below has to come
        // from Set.
        t.Advance(100);
        int64_t set = t.Set(row.hour, row.minute, row.day, row.month, row.year);
        EXPECT_EQ(set, t.GetTicks());
        EXPECT_EQ(row.split, t.Split()) << row.hour << ":" << row.minute;
        EXPECT_EQ(0.0, t.GetElapsedSeconds());
    }
    EXPECT_EQ(43552368000000, GameTime(8, 0, 14, 9, 1211).GetTicks());
    t.SetTicks(77);
    EXPECT_EQ(77, t.GetStartTicks());
}

// -0.0009 s is -0.9 ms and adds 0, where rounding down would give -1.
TEST(GameTime, AdvanceTruncatesTowardZero)
{
    struct Row
    {
        float seconds;
        int64_t added;
    } rows[] = {{0.0005f, 0}, {1.5f, 1500}, {-1.0f, -1000}, {-0.0009f, 0}, {90.0f, 90000}};
    for (const Row& row : rows)
    {
        GameTime t(1000000);
        EXPECT_EQ(row.added, t.Advance(row.seconds)) << row.seconds;
        EXPECT_EQ(1000000 + row.added, t.GetTicks()) << row.seconds;
    }
}

TEST(GameTime, ATimeTheClockCannotHoldAddsNothing)
{
    const float rows[] = {INFINITY, -INFINITY, NAN, 1e30f, -1e30f};
    for (float seconds : rows)
    {
        test::KernelLog log;
        GameTime t(5);
        EXPECT_EQ(0, t.Advance(seconds)) << seconds;
        EXPECT_EQ(5, t.GetTicks());
        EXPECT_TRUE(log.Contains("Error: GameTime::Advance by ")) << seconds;
    }
    // One second is 1000 ticks and 10 are left; the advance is refused whole instead of stopping
    // at the limit.
    GameTime nearEnd(INT64_MAX - 10);
    EXPECT_EQ(0, nearEnd.Advance(1.0f));
    EXPECT_EQ(INT64_MAX - 10, nearEnd.GetTicks());
}

// The clock carries by the packing's radixes, not by the constructor's limits: day 31 is followed
// by day 0 of the next month, and month 12 by month 0 of the next year.
TEST(GameTime, TheClockCarriesAtTheFieldBoundaries)
{
    GameTime t(8, 0, 14, 9, 1211);
    t.Advance(25 * 3600.0f);
    EXPECT_EQ((std::vector<int>{9, 0, 15, 9, 1211}), t.Split());

    GameTime late(23, 30, 30, 5, 1211);
    late.Advance(86400.0f);
    EXPECT_EQ((std::vector<int>{23, 30, 31, 5, 1211}), late.Split());
    late.Advance(3600.0f);
    EXPECT_EQ((std::vector<int>{0, 30, 0, 6, 1211}), late.Split());

    GameTime yearEnd(Pack(4, 12, 31, 23, 59));
    yearEnd.Advance(60.0f);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 5}), yearEnd.Split());
}

TEST(GameTime, ElapsedGameAndRealSeconds)
{
    GameTime t(8, 0, 14, 9, 1211);
    t.Advance(90.0f);
    EXPECT_DOUBLE_EQ(90.0, t.GetElapsedSeconds());
    float saved = g_GlobalProperties.m_gameTimeMult;
    // At 60 game seconds per real second, 90 / 60 = 1.5. The multiplier is global, so it is put
    // back afterwards.
    g_GlobalProperties.m_gameTimeMult = 60.0f;
    EXPECT_DOUBLE_EQ(1.5, t.GetRealSecondsElapsed());
    g_GlobalProperties.m_gameTimeMult = saved;
}

TEST(GameTime, TwentyFourHourTime)
{
    GameTime t(10, 20, 3, 4, 5);
    t.Advance(12.345f);
    EXPECT_EQ((std::vector<int>{10, 20, 12}), t.Get24HourTime());
    EXPECT_EQ((std::vector<int>{0, 0, 0}), GameTime().Get24HourTime());
}

// Seconds and Seconds0 hold the raw millisecond counts of the current time and the start. An
// element with Seconds alone still sets the current time; the false result tells that the start
// kept its old value.
TEST(GameTime, XmlKeepsBothCountsAndTellsWhetherTheStartWasRead)
{
    ref_ptr<XmlDocument> doc = test::ParseXml(
        "<Clock Seconds=\"-43552368000123\" Seconds0=\"9000000000000\"/><Only Seconds=\"42\"/>"
        "<None Seconds=\"\"/>");
    GameTime t(7);
    EXPECT_TRUE(t.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "Clock").get()));
    EXPECT_EQ(-43552368000123, t.GetTicks());
    EXPECT_EQ(9000000000000, t.GetStartTicks());

    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "Saved"));
    ASSERT_TRUE(t.SaveToXml(doc.get(), saved.get()));
    EXPECT_STREQ("-43552368000123", saved->GetAttribute("Seconds"));
    EXPECT_STREQ("9000000000000", saved->GetAttribute("Seconds0"));
    GameTime back;
    EXPECT_TRUE(back.LoadFromXml(doc.get(), saved.get()));
    EXPECT_EQ(t.GetTicks(), back.GetTicks());
    EXPECT_EQ(t.GetStartTicks(), back.GetStartTicks());

    EXPECT_FALSE(back.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "Only").get()));
    EXPECT_EQ(42, back.GetTicks());
    EXPECT_EQ(9000000000000, back.GetStartTicks());
    EXPECT_FALSE(back.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "None").get()));
    EXPECT_EQ(42, back.GetTicks());
}

}  // namespace
