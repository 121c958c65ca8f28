/*
 * Checks the path helpers and the two qsort-style comparison functions against tables of inputs
 * and expected results.
 */
#include "core/PathFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(PathFunctions, SlashesLower)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Data\\Models\\Car.GAM", "data/models/car.gam"},
        {"", ""},
        {"Данные\\Карта.XML", "данные/карта.xml"},
        {"already/fine", "already/fine"},
    };
    for (const Case& c : cases)
    {
        CStr p(c.in);
        PathToSlashesLower(p);
        EXPECT_STREQ(p.c_str(), c.out);
    }
}

// A name without any slash comes back with its case unchanged, while a path with a slash gives a
// lower-case name. A path that ends in a slash gives an empty name.
TEST(PathFunctions, ExtractFileName)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Data\\Scripts\\Server.lua", "server.lua"},
        {"Server.lua", "Server.lua"},
        {"data/", ""},
        {"", ""},
        {"/Server.LUA", "server.lua"},  // the only "/" is the first character
        {"\\Server.lua", "server.lua"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ExtractFileName(c.in).c_str(), c.out) << c.in;
}

TEST(PathFunctions, QsortComparisons)
{
    int ints[] = {3, 1, 2, -5};
    // The negative value checks that the comparison is signed.
    qsort(ints, 4, sizeof(int), CompareInts);
    EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{-5, 1, 2, 3}));
    std::vector<CStr> texts{CStr("b"), CStr(), CStr("a"), CStr("\xC0"), CStr("B")};
    // A CStr cannot be moved byte-wise (qsort would), so the comparison is
    // driven through std::sort here.
    std::sort(texts.begin(), texts.end(), [](const CStr& a, const CStr& b) { return CompareCStrs(&a, &b) < 0; });
    std::vector<std::string> got;
    for (const CStr& t : texts)
        got.push_back(t.c_str());
    // The order is by unsigned byte value: "B" is 66, "a" is 97 and "\xC0" is 192. Compared as
    // signed characters, "\xC0" would come before the letters.
    EXPECT_EQ(got, (std::vector<std::string>{"", "B", "a", "b", "\xC0"}));
}

}  // namespace
