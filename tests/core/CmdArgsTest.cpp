/*
 * Checks how a line of command text is split into tokens, counted, read as numbers and copied out.
 * The tests build a CmdArgs from text and name the separator again on each query, so splitting is
 * a matter of the call and not of the object. Reads outside the tokens must answer an empty string
 * or zero, which lets callers skip a count check.
 */
#include "core/CmdArgs.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TokenCase
{
    const char* text;
    std::vector<std::string> tokens;  // every token, in order
};

TEST(CmdArgs, CountsAndSplitsWithOneQuotingRule)
{
    // Runs of separators and those at the ends make no tokens, yet text without any token still
    // counts as one empty token. A quote groups words when it starts a token; inside one, as in
    // the last row, it is an ordinary character. An unclosed quote runs to the end of the text.
    const TokenCase cases[] = {
        {"", {""}},
        {"   ", {""}},
        {"one", {"one"}},
        {" a  b ", {"a", "b"}},
        {"say \"a b\" c", {"say", "a b", "c"}},
        {"cmd \"x y\"", {"cmd", "x y"}},
        {"conDump \"my file.txt\"", {"conDump", "my file.txt"}},
        {"a \"b c", {"a", "b c"}},
        {"\"\" next", {"", "next"}},
        {"in\"side quote", {"in\"side", "quote"}},
    };
    for (const TokenCase& c : cases)
    {
        CmdArgs args(c.text);
        int expectCount = c.tokens.size() == 1 && c.tokens[0].empty() ? 1 : static_cast<int>(c.tokens.size());
        EXPECT_EQ(args.GetTokenCount(' '), expectCount) << c.text;
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(std::string(args.GetToken(static_cast<int>(i), ' ')), c.tokens[i]) << c.text << " #" << i;
        EXPECT_STREQ(args.GetToken(static_cast<int>(c.tokens.size()), ' '), "") << "beyond the last";
    }
}

TEST(CmdArgs, MissingTokensReadAsZero)
{
    CmdArgs args("");
    EXPECT_EQ(args.GetTokenInt(0, ' '), 0);
    EXPECT_EQ(args.GetTokenFloat(3, ' '), 0.0f);
    EXPECT_STREQ(args.GetToken(-1, ' '), "");
}

TEST(CmdArgs, NumbersFromTokens)
{
    CmdArgs args("r_videomode 800 600.5 x");
    EXPECT_EQ(args.GetTokenInt(1, ' '), 800);
    EXPECT_FLOAT_EQ(args.GetTokenFloat(2, ' '), 600.5f);
    // The token "x" exists but holds no number, and it reads as 0 just like a missing one.
    EXPECT_EQ(args.GetTokenInt(3, ' '), 0);
}

TEST(CmdArgs, FloatTokensUseAPointUnderACommaLocale)
{
    test::CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << locale.why();
    CmdArgs args("set 0.25");
    // A parser that followed the locale would stop at the point and give 0.
    EXPECT_FLOAT_EQ(args.GetTokenFloat(1, ' '), 0.25f);
}

TEST(CmdArgs, ReassignKeepsTheBufferAndRecounts)
{
    CmdArgs args("a fairly long command line with seven");
    EXPECT_EQ(args.GetTokenCount(' '), 7);
    args = "x y";
    EXPECT_EQ(args.GetTokenCount(' '), 2);
    EXPECT_STREQ(args.GetToken(1, ' '), "y");
    CmdArgs copy(args);
    EXPECT_STREQ(copy.GetText(), "x y");
    // Self-assignment must not lose the text while replacing it.
    copy = copy;
    EXPECT_STREQ(copy.GetText(), "x y");
}

TEST(CmdArgs, CountFollowsTheSeparatorAskedFor)
{
    CmdArgs args("a,b c");
    EXPECT_EQ(args.GetTokenCount(' '), 2);
    EXPECT_EQ(args.GetTokenCount(','), 2);
    // Both separators give a count of 2, so this token is what shows that the split really
    // changed: a space gives "a,b" and "c", a comma "a" and "b c".
    EXPECT_STREQ(args.GetToken(1, ','), "b c");
}

TEST(CmdArgs, TokensAreCutToTheirDestination)
{
    std::string longToken(2000, 'q');
    CmdArgs args(("x " + longToken).c_str());
    EXPECT_EQ(std::string(args.GetToken(1, ' ')), std::string(1023, 'q'));
    char small[4];
    // Four bytes hold three characters and the terminator.
    EXPECT_STREQ(args.GetTokenInto(1, small, sizeof small, ' '), "qqq");
    EXPECT_STREQ(args.GetTokenInto(0, small, sizeof small, ' '), "x");
}

}  // namespace
