#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

TEST(StringToInt, ReadsTheLeadingDecimalNumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"42", 42},           {"  -17", -17},   {"+8", 8},         {"12abc", 12},   {"\t 3 4", 3},
        {"", 0},              {"abc", 0},       {"-", 0},          {" ", 0},        {"007", 7},
        {"99999999999", 2147483647},            {"-99999999999", -2147483647 - 1},  {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, StringToInt(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(0, StringToInt(nullptr));
}

TEST(FormatInt, WritesWhatPrintfWritesAndCutsToTheBuffer)
{
    const long long values[] = {0, 7, -7, 42, 100000, -2147483647 - 1, 2147483647, LLONG_MIN, LLONG_MAX, -1000000007LL};
    for (long long v : values)
    {
        char want[32], got[32];
        snprintf(want, sizeof want, "%lld", v);
        EXPECT_EQ(int(std::string(want).size()), FormatInt(got, sizeof got, v)) << want;
        EXPECT_STREQ(want, got);
    }
    const unsigned long long uvalues[] = {0, 1, 4294967295ull, ULLONG_MAX, 1u << 31};
    for (unsigned long long v : uvalues)
    {
        char want[32], got[32];
        snprintf(want, sizeof want, "%llu", v);
        EXPECT_EQ(int(std::string(want).size()), FormatUInt(got, sizeof got, v)) << want;
        EXPECT_STREQ(want, got);
    }
    // As snprintf: the text is cut to size - 1 and terminated; size 0 and a
    // null buffer write nothing.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(3, FormatInt(small, sizeof small, -12345));
    EXPECT_STREQ("-12", small);
    char one[1] = {'x'};
    EXPECT_EQ(0, FormatUInt(one, 1, 99));
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(0, FormatInt(one, 0, 5));
    EXPECT_EQ(0, FormatInt(nullptr, 8, 5));
}

}  // namespace
