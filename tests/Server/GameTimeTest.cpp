#include "Server/GameTime.h"

#include <gtest/gtest.h>

namespace {

// The packing written out from the calendar's rule.
int64_t Pack(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute)
{
    return ((((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60000;
}

struct PartsCase
{
    int hour, minute, day, month, year;
    int64_t expected;
};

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
    GameTime large(0, 0, 1, 1, 200000000);
    EXPECT_GT(huge.GetTicks(), large.GetTicks());
    EXPECT_LT(GameTime(0, 0, 1, 1, -2000000000).GetTicks(), 0);
    std::vector<int> parts = huge.Split();
    EXPECT_EQ(parts[3], 1);
    EXPECT_EQ(parts[2], 1);
    EXPECT_GT(parts[4], 200000000);
}

}  // namespace
