/*
 * Checks the case-blind ordering of names twice: directly on pairs of strings through
 * CStrLessNoCase, and through a std::map that takes StrLessNoCase as its comparator.
 */
#include "Server/Objects/StrLessNoCase.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct OrderCase {
    const char* a;
    const char* b;
    bool less;
};

TEST(StrLessNoCase, FoldsOnlyLatinLettersAndPutsEmptyNamesFirst)
{
    const OrderCase cases[] = {
        {"abc", "ABD", true},   {"ABC", "abc", false}, {"abc", "ABC", false},
        {"", "x", true},        {"x", "", false},      {"", "", false},
        {"a", "ab", true},      {"ab", "A", false},    {"Z", "a", false},
        // '_' (0x5F) lies between 'Z' and 'a': folding first puts "a" below it.
        {"A", "_", false},      {"_", "a", true},
        // 1251 letters keep their bytes and compare unsigned, above ASCII.
        {"z", "\xC0", true},    {"\xE0", "\xC0", false}, {"\xC0", "\xE0", true},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(c.less, CStrLessNoCase(CStr(c.a), CStr(c.b))) << '"' << c.a << "\" < \"" << c.b << '"';
}

TEST(StrLessNoCase, MapFindsANameSpeltInAnotherCase)
{
    std::map<CStr, int, StrLessNoCase> ids;
    ids[CStr("MaxDefenders")] = 7;
    ids[CStr("")] = 1;
    // operator[] inserts a zero when it finds no equal key, so a comparator that told the two
    // spellings apart would give 0 here and a size of 3 below.
    EXPECT_EQ(7, ids[CStr("maxdefenders")]);
    EXPECT_EQ(2u, ids.size());
    EXPECT_NE(ids.end(), ids.find("MAXDEFENDERS"));
    EXPECT_EQ(CStr(""), ids.begin()->first);
}

} // namespace
