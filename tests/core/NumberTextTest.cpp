#include "core/NumberText.h"

#include <gtest/gtest.h>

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

}  // namespace
