/*
 * Pins down how SplitString cuts a text into names at spaces and how JoinStrings puts names
 * together with one space between them. Tables cover each function alone, then both run in
 * sequence. The list comes back unchanged there because its names are neither empty nor contain a
 * space.
 */
#include "Server/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Plain(const std::vector<CStr>& names)
{
    std::vector<std::string> out;
    for (const CStr& n : names)
        out.push_back(n.c_str());
    return out;
}

TEST(NameLists, Split)
{
    struct Row
    {
        const char* text;
        // Leading and inner runs of spaces vanish, but a trailing run of whatever length adds one
        // empty name. Tabs and line breaks do not separate.
        std::vector<std::string> names;
    } rows[] = {
        {"", {}},
        {"a b", {"a", "b"}},
        {"  a   b", {"a", "b"}},
        {"a b ", {"a", "b", ""}},
        {"a b   ", {"a", "b", ""}},
        {"   ", {""}},
        {"a\tb", {"a\tb"}},
        {"одна две", {"одна", "две"}},
        {"a\nb c", {"a\nb", "c"}},
    };
    for (const Row& row : rows)
    {
        // The old content has to disappear: the list is replaced, not extended.
        std::vector<CStr> out{CStr("left over")};
        SplitString(out, CStr(row.text));
        EXPECT_EQ(row.names, Plain(out)) << '\'' << row.text << '\'';
    }
    std::vector<CStr> out{CStr("left over")};
    SplitString(out, CStr());
    EXPECT_TRUE(out.empty());
}

TEST(NameLists, Join)
{
    // An empty name still gets its separator, hence two spaces in "a  b".
    struct Row
    {
        std::vector<CStr> names;
        const char* text;
    } rows[] = {
        {{}, ""},
        {{CStr("a")}, "a"},
        {{CStr("a"), CStr("b"), CStr("c")}, "a b c"},
        {{CStr("a"), CStr(), CStr("b")}, "a  b"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(row.text, JoinStrings(row.names).c_str());
}

TEST(NameLists, SplitAfterJoinGivesTheListBack)
{
    const std::vector<CStr> lists[] = {
        {CStr("quest_1")},
        {CStr("a"), CStr("b"), CStr("a")},
        {CStr("x\ty"), CStr("Вопрос"), CStr("z")},
    };
    for (const std::vector<CStr>& names : lists)
    {
        std::vector<CStr> back;
        SplitString(back, JoinStrings(names));
        EXPECT_EQ(Plain(names), Plain(back));
    }
}

}  // namespace
