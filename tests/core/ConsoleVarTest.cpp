/*
 * Pins down how a console variable turns text into a typed value and back. Text is the common
 * route: the typed setters are checked through the text they leave, and the stored 32 bits are
 * then read as an integer, float, boolean or colour. The tests also cover what protects a value,
 * such as the read-only flag and the force argument, and what happens to unusable text.
 * ParseColorString is tested on its own at the end.
 */
#include "core/ConsoleVar.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SetCase
{
    int type;
    const char* text;
    const char* expectText;
    // One field serves all types: a float is compared by its bit pattern, and -7 as its unsigned
    // wraparound.
    uint32_t expectBits;  // the 32-bit value as stored
};

uint32_t Bits(float f)
{
    uint32_t u;
    // Copies the representation; a plain conversion would turn 2.0f into the integer 2.
    memcpy(&u, &f, sizeof u);
    return u;
}

class SetFromText : public ::testing::TestWithParam<SetCase>
{
};

TEST_P(SetFromText, GivesTextAndValueByType)
{
    const SetCase& c = GetParam();
    ConsoleVar var("v", "", c.type, CVAR_NORMAL);
    var.SetFromString(c.text, false);
    EXPECT_EQ(std::string(var.GetText().c_str()), c.expectText);
    EXPECT_EQ(var.m_value, c.expectBits) << "value bits";
}

// Numbers are read from the start of the text, and the text is kept whole; with no number the
// value is 0 and the text becomes a quoted blank. Known boolean words keep their spelling, while
// other text is rewritten as "true" or "false": 7 gives true, -1 false. Colour text is red, green,
// blue, alpha, but alpha is stored in the top byte: "10 20" is filled up with 255 and gives
// 0xFF0A14FF.
INSTANTIATE_TEST_SUITE_P(
    Types, SetFromText,
    ::testing::Values(SetCase{CVAR_INT, "42", "42", 42u}, SetCase{CVAR_INT, "-7 and more", "-7 and more", uint32_t(-7)},
                      SetCase{CVAR_INT, "abc", "\" \"", 0u}, SetCase{CVAR_FLOAT, "2.f", "2.f", Bits(2.0f)},
                      SetCase{CVAR_FLOAT, "-2.5", "-2.5", Bits(-2.5f)},
                      SetCase{CVAR_FLOAT, "x1", "\" \"", Bits(0.0f)},
                      SetCase{CVAR_BOOL, "YeAh", "YeAh", 1u}, SetCase{CVAR_BOOL, "nope", "nope", 0u},
                      SetCase{CVAR_BOOL, "maybe", "false", 0u}, SetCase{CVAR_BOOL, "7", "true", 1u},
                      SetCase{CVAR_BOOL, "-1", "false", 0u}, SetCase{CVAR_BOOL, "TRUE", "TRUE", 1u},
                      SetCase{CVAR_COLOR, "255 0 0", "255 0 0 255", 0xFFFF0000u},
                      SetCase{CVAR_COLOR, "10 20", "10 20 255 255", 0xFF0A14FFu},
                      SetCase{CVAR_COLOR, "300 -5 7 128", "255 0 7 128", 0x80FF0007u},
                      SetCase{CVAR_COLOR, "", "255 255 255 255", 0xFFFFFFFFu},
                      SetCase{CVAR_STRING, "a  b", "a  b", 0u}));

TEST(ConsoleVar, ReadOnlyChangesOnlyWhenForced)
{
    ConsoleVar var("r_width", "1024", CVAR_INT, CVAR_READONLY);
    // Without force both setters must leave the number and the text alone, and they report nothing
    // here.
    var.SetFromString("640", false);
    var.SetInt(800, false);
    EXPECT_EQ(var.GetInt(), 1024);
    EXPECT_STREQ(var.GetText().c_str(), "1024");
    var.SetFromString("640", true);
    EXPECT_EQ(var.GetInt(), 640);
    EXPECT_STREQ(var.GetDefault(), "1024") << "the default is the first text and stays";
}

TEST(ConsoleVar, DefaultIsTheFirstTextEverSet)
{
    ConsoleVar var;
    // Until a first text is set there is no default, and the answer is null rather than an empty
    // string.
    EXPECT_EQ(var.GetDefault(), nullptr);
    var.Init("n", "12", CVAR_INT, CVAR_NORMAL);
    var.SetFromString("nothing numeric", false);
    EXPECT_EQ(var.GetInt(), 0);
    EXPECT_STREQ(var.GetText().c_str(), "\" \"");
    EXPECT_STREQ(var.GetDefault(), "12");
}

TEST(ConsoleVar, EmptyTextKeepsANumberButEmptiesItsText)
{
    ConsoleVar i("i", "5", CVAR_INT, CVAR_NORMAL);
    // Empty text differs from text without a number: "abc" would set 0, but this leaves the 5 in
    // place, so afterwards text and value disagree.
    i.SetFromString("", false);
    EXPECT_EQ(i.GetInt(), 5);
    EXPECT_STREQ(i.GetText().c_str(), "");
    ConsoleVar f("f", "1.5", CVAR_FLOAT, CVAR_NORMAL);
    f.SetFromString("   ", false);
    EXPECT_FLOAT_EQ(f.GetFloat(), 1.5f);
}

TEST(ConsoleVar, TypedSettersGoThroughText)
{
    ConsoleVar f("f", "0", CVAR_FLOAT, CVAR_NORMAL);
    f.SetFloat(0.126f, false);
    EXPECT_STREQ(f.GetText().c_str(), "0.13") << "two decimals";
    // The value is the one read back from the rounded text, so it is 0.13 and not the 0.126 passed
    // in.
    EXPECT_FLOAT_EQ(f.GetFloat(), 0.13f);
    ConsoleVar b("b", "no", CVAR_BOOL, CVAR_NORMAL);
    b.SetBool(true, false);
    EXPECT_STREQ(b.GetText().c_str(), "true");
    EXPECT_TRUE(b.GetBool());
    ConsoleVar i("i", "0", CVAR_INT, CVAR_READONLY);
    i.SetInt(-3, true);
    EXPECT_EQ(i.GetInt(), -3);
}

TEST(ConsoleVar, ReadersConvertAcrossTypes)
{
    ConsoleVar i("i", "-1", CVAR_INT, CVAR_NORMAL);
    EXPECT_FLOAT_EQ(i.GetFloat(), -1.0f);
    EXPECT_FALSE(i.GetBool()) << "an integer reads true only above 0";
    i.SetInt(3, false);
    EXPECT_TRUE(i.GetBool());
    ConsoleVar c("c", "1 2 3 4", CVAR_COLOR, CVAR_NORMAL);
    // Red 1, green 2 and blue 3 fill the lower bytes in that order, with alpha 4 on top.
    EXPECT_EQ(c.GetColor(), 0x04010203u);
}

TEST(ConsoleVar, BooleanSetChangesOnlyTheLowestByte)
{
    ConsoleVar b("b", "yes", CVAR_BOOL, CVAR_NORMAL);
    // Plants a bit pattern in the upper bytes; setting true must write 01 into the low byte and
    // keep the 0x12 above it.
    b.m_value = 0x1200;
    b.SetFromString("true", false);
    EXPECT_EQ(b.m_value, 0x1201u);
    EXPECT_TRUE(b.GetBool());
}

TEST(ConsoleVar, UnknownTypeBecomesString)
{
    ConsoleVar var("x", "hello", 9, CVAR_NORMAL);
    EXPECT_EQ(var.GetType(), CVAR_STRING);
    EXPECT_STREQ(var.GetText().c_str(), "hello");
}

TEST(ConsoleVar, SettingFromItsOwnTextIsSafe)
{
    ConsoleVar var("s", "some longer text than the inline buffer", CVAR_STRING, CVAR_NORMAL);
    // The argument may point into the very text being replaced, so the setter has to finish
    // reading it before it overwrites or frees that storage.
    var.SetFromString(var.GetText().c_str(), false);
    EXPECT_STREQ(var.GetText().c_str(), "some longer text than the inline buffer");
}

TEST(ConsoleVar, NumbersUseAPointUnderACommaLocale)
{
    test::CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << locale.why();
    ConsoleVar f("f", "2.5", CVAR_FLOAT, CVAR_NORMAL);
    // Reading and formatting are checked separately, since either one could pick up the comma.
    EXPECT_FLOAT_EQ(f.GetFloat(), 2.5f);
    f.SetFloat(0.75f, false);
    EXPECT_STREQ(f.GetText().c_str(), "0.75");
    EXPECT_FLOAT_EQ(f.GetFloat(), 0.75f);
}

struct ColorCase
{
    const char* text;
    uint32_t fallback;
    uint32_t expect;
};

TEST(ParseColorString, FillsMissingComponentsFromTheDefaultAndClamps)
{
    // Components that are absent come from the fallback: "1" replaces just the red byte, 0x22, and
    // gives 0x11013344. Values are clamped to 0..255, alpha included. Reading stops at the first
    // thing that is not a number, so in "12 x 5" the 5 is not used.
    const ColorCase cases[] = {
        {nullptr, 0x11223344u, 0x11223344u},
        {"", 0x11223344u, 0x11223344u},
        {"1", 0x11223344u, 0x11013344u},
        {"1 2 3", 0x11223344u, 0x11010203u},
        {"1 2 3 4", 0x11223344u, 0x04010203u},
        {"256 -1 0 999", 0u, 0xFFFF0000u},
        {"12 x 5", 0xFFFFFFFFu, 0xFF0CFFFFu},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(ParseColorString(c.text, c.fallback), c.expect) << (c.text ? c.text : "(null)");
}

}  // namespace
