/*
 * Checks the number and text conversions against the standard library: FormatInt and FormatUInt
 * must write what snprintf writes, and FormatFixed what std::to_chars writes in fixed notation.
 * StringToInt is held to a table of expected values instead. Short and null buffers are tested
 * apart, because there the formatters return the length actually written.
 */
#include "core/NumberText.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Leading blanks and one sign are accepted, and reading stops at the first character that is no
// digit, so "\t 3 4" gives 3. Text without a leading number gives 0, and values out of range clamp
// to the nearest int limit.
TEST(StringToInt, ReadsTheLeadingDecimalNumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // The smallest int is spelled -2147483647 - 1 because 2147483648 itself does not fit an int.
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
    // LLONG_MIN matters most: its magnitude does not fit a long long, so simply negating it would
    // overflow.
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
    // The result is 3, the characters kept, where snprintf would return 6 for the whole "-12345".
    EXPECT_EQ(3, FormatInt(small, sizeof small, -12345));
    EXPECT_STREQ("-12", small);
    char one[1] = {'x'};
    // A buffer of one byte has room for the terminator alone, hence length 0 and an empty string.
    EXPECT_EQ(0, FormatUInt(one, 1, 99));
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(0, FormatInt(one, 0, 5));
    EXPECT_EQ(0, FormatInt(nullptr, 8, 5));
}

// The general conversion's fixed notation, which every value must match.
std::string ReferenceFixed(double value, int decimals)
{
    // std::to_chars writes no terminator, so the string is built from the end pointer it returns.
    char text[400];
    auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

// For example, 2.5 with no decimals gives "2" and 1.5 also gives "2", 0.0625 with three gives
// "0.062", and -0.0001 with three gives "-0.000".
TEST(FormatFixed, WritesTheCorrectlyRoundedDigitsForEveryKindOfValue)
{
    // Ties of the exact binary value round to the even digit; values that
    // round to zero keep their sign; doubles that no float holds, large
    // values and many decimals take the general path.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.0625, 0.1875, 2.5, 0.5, 1.5, -2.5, 0.0005, -0.0001,
                             0.278, 1e-40, -1e-40, 999999.9375, 1e6, 123456789.0, 0.1, 1.0 / 3.0,
                             double(0.1f), double(-7.0005f), double(3.14159265f), 4294967296.0,
                             double(std::numeric_limits<float>::max()), std::numeric_limits<double>::denorm_min()};
    for (double v : values)
        for (int decimals : {0, 1, 2, 3, 4, 6, 9, 12})
        {
            char got[400];
            const std::string want = ReferenceFixed(v, decimals);
            EXPECT_EQ(int(want.size()), FormatFixed(got, sizeof got, v, decimals)) << v << " " << decimals;
            EXPECT_EQ(want, got) << decimals;
        }
    // Floats from every binade the saves meet, with random significands.
    EngineSrand(7);
    for (int i = 0; i < 20000; ++i)
    {
        // Two draws are joined and masked to 24 bits, as many as a float's significand holds, so
        // the conversion to float is exact. Dividing by 2^24 brings it below 1, and ldexp then
        // scales it by 2^-28 to 2^19.
        const int bits = (EngineRand() << 15) | EngineRand();
        const float f = std::ldexp(float(bits & 0xFFFFFF) / 16777216.0f, EngineRand() % 48 - 28) * (i % 2 ? -1.0f : 1.0f);
        const int decimals = i % 10;
        char got[400];
        FormatFixed(got, sizeof got, f, decimals);
        ASSERT_EQ(ReferenceFixed(f, decimals), got) << f << " " << decimals;
    }
}

TEST(FormatFixed, NonFiniteValuesAndShortBuffers)
{
    char text[16];
    FormatFixed(text, sizeof text, std::numeric_limits<double>::infinity(), 3);
    EXPECT_STREQ("inf", text);
    FormatFixed(text, sizeof text, -std::numeric_limits<double>::infinity(), 3);
    EXPECT_STREQ("-inf", text);
    FormatFixed(text, sizeof text, std::nan(""), 3);
    EXPECT_STREQ("nan", text);
    // Cut to size - 1 and terminated, as snprintf.
    char small[5];
    // The full text "-12.500" has seven characters; four fit, so the cut may leave a bare decimal
    // point at the end.
    EXPECT_EQ(4, FormatFixed(small, sizeof small, -12.5, 3));
    EXPECT_STREQ("-12.", small);
    EXPECT_EQ(0, FormatFixed(nullptr, 8, 1.0, 3));
}

}  // namespace
