/*
 * Pins down how an AIParam takes its type from a text, prints itself, converts, compares, sorts
 * and uses memory. Text and Ids build values for the tables of cases, and most results are read
 * back through ToString, so the exact spacing and the three decimals are part of what is checked.
 * Later tests cover the rules that containers and saved games rely on: independent copies, a
 * usable sort order, memory counted by the kernel and text that ignores the process locale. The
 * memory test needs g_Kernel to exist before it runs.
 */
#include "core/AIParam.h"
#include "core/KernelAlloc.h"

#include "core/Random.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

AIParam Text(const char* t)
{
    AIParam p;
    p.FromText(t);
    return p;
}

AIParam Ids(AIParam::IdList ids) { return AIParam(ids); }

// One input with the type deduced from it and the text printed back. Checking both catches a value
// that is typed correctly but loses an element.
struct FromTextCase
{
    const char* text;
    AIParamType type;
    const char* asText;  // ToString of the result
};

class AIParamFromText : public ::testing::TestWithParam<FromTextCase> {};

TEST_P(AIParamFromText, TypeAndText)
{
    AIParam p = Text(GetParam().text);
    EXPECT_EQ(p.GetType(), GetParam().type) << GetParam().text;
    EXPECT_EQ(std::string(p.ToString().c_str()), GetParam().asText);
}

// The number of tokens and their kind choose the type: one whole number is an id, two numbers a
// range, three a vector, four an id list. "7 x" starts with a number and becomes an id list in
// which x reads as 0, while "a b" becomes a list of strings. Separators alone, as in " ; ", leave
// the value undefined, just as an empty text does.
INSTANTIATE_TEST_SUITE_P(
    Texts, AIParamFromText,
    ::testing::Values(FromTextCase{"12", AIPARAM_ID, "12"}, FromTextCase{"-3.5", AIPARAM_FLOAT, "-3.500"},
                      FromTextCase{".5", AIPARAM_STRING, ".5"}, FromTextCase{"1 2", AIPARAM_RANGE, "1.000 2.000 "},
                      FromTextCase{"1, 2, 3", AIPARAM_VECTOR, "1.000 2.000 3.000"},
                      FromTextCase{"1 2 3 4", AIPARAM_ID_LIST, "1 2 3 4"},
                      FromTextCase{"a b", AIPARAM_STRING_LIST, "a b"},
                      FromTextCase{"7 x", AIPARAM_ID_LIST, "7 0"}, FromTextCase{"", AIPARAM_UNDEFINE, ""},
                      FromTextCase{" ; ", AIPARAM_UNDEFINE, ""}, FromTextCase{"Бандит", AIPARAM_STRING, "Бандит"}));

// Floats are cut to three decimals, so 0.12345 prints as 0.123. A range ends with a space that the
// other forms do not have, and the comparisons are exact so that it stays. An undefined value and
// an empty list both print as an empty text.
TEST(AIParam, TextForms)
{
    AIParam v, q, f, r;
    v.SetVector(CVector(1, 2.5f, -3));
    q.SetQuaternion(Quaternion(0, 0, 0, 1));
    f.SetFloat(0.12345f);
    r.SetRange(AIParamRange{1, 2});
    EXPECT_STREQ(v.ToString().c_str(), "1.000 2.500 -3.000");
    EXPECT_STREQ(q.ToString().c_str(), "0.000 0.000 0.000 1.000");
    EXPECT_STREQ(f.ToString().c_str(), "0.123");
    EXPECT_STREQ(r.ToString().c_str(), "1.000 2.000 ");
    EXPECT_STREQ(AIParam().ToString().c_str(), "");
    EXPECT_STREQ(Ids({}).ToString().c_str(), "");
    AIParam names;
    names.SetStringList({CStr("x"), CStr("y")});
    EXPECT_STREQ(names.ToString().c_str(), "x y");
}

// The number forms are built in one buffer: the widest values of every
// kind must come out whole, as "%.3f" and "%d" write them.
TEST(AIParam, TextFormsOfTheWidestValues)
{
    // The largest finite float has 39 digits before the point; with the sign, the point and three
    // decimals that makes 44 characters, which fits the 64-byte buffer.
    const float big = 3.4028235e38f;
    char one[64];
    snprintf(one, sizeof one, "%.3f", double(-big));
    const std::string wide = one;
    AIParam q, r, v, id, low;
    q.SetQuaternion(Quaternion(-big, -big, -big, -big));
    // The longest number form: four times 44 characters and three spaces, 179 in all.
    EXPECT_EQ(q.ToString().c_str(), wide + " " + wide + " " + wide + " " + wide);
    r.SetRange(AIParamRange{-big, -big});
    EXPECT_EQ(r.ToString().c_str(), wide + " " + wide + " ");
    // Values around zero test the sign and the rounding: -0.0 and -1e-7 keep their minus as
    // "-0.000", and 0.0005f rounds up to "0.001".
    v.SetVector(CVector(-0.0f, 0.0005f, -1e-7f));
    char small[64];
    snprintf(small, sizeof small, "%.3f %.3f %.3f", -0.0, double(0.0005f), double(-1e-7f));
    EXPECT_STREQ(v.ToString().c_str(), small);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not be an int expression.
    id.SetId(-2147483647 - 1);
    EXPECT_STREQ(id.ToString().c_str(), "-2147483648");
    low.SetId(0);
    EXPECT_STREQ(low.ToString().c_str(), "0");
}

TEST(AIParam, Getters)
{
    AIParam r;
    r.SetRange(AIParamRange{1, 2});
    CVector v = r.GetVector();
    // Read as a vector, a range puts its bounds in x and z and leaves y at 0. Read as a 2D vector,
    // it gives the same two bounds.
    EXPECT_EQ((std::vector<float>{v.x, v.y, v.z}), (std::vector<float>{1, 0, 2}));
    EXPECT_FLOAT_EQ(r.GetVector2D().first, 1);
    EXPECT_FLOAT_EQ(r.GetVector2D().second, 2);
    // An undefined value reads as -1, so it differs from an id of 0.
    EXPECT_EQ(AIParam().AsInt(), -1);
    AIParam f;
    f.SetFloat(-2.7f);
    EXPECT_EQ(f.AsInt(), -2) << "truncated toward zero";
    AIParam s;
    s.SetString("42abc");
    // A string is read up to the end of its leading number, so "42abc" gives 42.
    EXPECT_EQ(s.AsInt(), 42);
    EXPECT_FLOAT_EQ(s.AsFloat(), 42);
    s.SetString("0.5 0.5");
    Quaternion q = s.GetQuaternion();
    // Components absent from the text come from the identity rotation: z stays 0 and w stays 1.
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.z, q.w}), (std::vector<float>{0.5f, 0.5f, 0, 1}));
    s.SetString("3 (4, 5)");
    // Brackets and commas separate tokens just as spaces do, so "3 (4, 5)" splits into three for
    // both kinds of list.
    EXPECT_EQ(s.GetIdList(), (AIParam::IdList{3, 4, 5}));
    EXPECT_EQ(s.GetStringList().size(), 3u);
    AIParam id;
    id.SetId(9);
    // A single id is not promoted to a list of one, though it does supply the x of a vector.
    EXPECT_TRUE(id.GetIdList().empty());
    EXPECT_FLOAT_EQ(id.GetVector().x, 9);
}

TEST(AIParam, RangeRandomStaysWithinItsBounds)
{
    // A fixed seed makes the draws repeatable, so a failure can be reproduced.
    EngineSrand(1);
    AIParam same;
    same.SetRange(AIParamRange{5, 5});
    EXPECT_FLOAT_EQ(same.AsFloat(), 5);
    AIParam reversed;
    // Reading a range as a float draws a number between its bounds. Bounds given in the wrong
    // order must still yield values from 1 to 2.
    reversed.SetRange(AIParamRange{2, 1});
    for (int i = 0; i < 200; ++i)
    {
        float x = reversed.AsFloat();
        ASSERT_GE(x, 1.0f);
        ASSERT_LE(x, 2.0f);
    }
}

TEST(AIParam, ConvertTo)
{
    // The source type is deduced from the text first, so each row tests a pair of types. "1.75"
    // becomes a float and then truncates to id 1; "1 2 3" becomes a vector whose x and z give the
    // range 1 to 3. An id list does not carry over to a string list, and "abc" falls back to the
    // identity rotation.
    struct Case
    {
        const char* from;
        // An int rather than the enum, so that a row can pass 99: an unknown type leaves the value
        // as it was, while AIPARAM_UNDEFINE clears it.
        int to;
        const char* text;
    } cases[] = {
        {"12", AIPARAM_FLOAT, "12.000"},       {"1.75", AIPARAM_ID, "1"},
        {"1 2 3", AIPARAM_STRING, "1.000 2.000 3.000"}, {"1 2 3", AIPARAM_RANGE, "1.000 3.000 "},
        {"4 5 6 7", AIPARAM_STRING_LIST, ""},  {"abc", AIPARAM_QUATERNION, "0.000 0.000 0.000 1.000"},
        {"12", 99, "12"},                       {"12", AIPARAM_UNDEFINE, ""},
    };
    for (const Case& c : cases)
    {
        AIParam p = Text(c.from);
        p.ConvertTo(c.to);
        EXPECT_STREQ(p.ToString().c_str(), c.text) << c.from << " to " << c.to;
    }
    AIParam s;
    s.SetString("1.000 2.000 ");
    s.ConvertTo(AIPARAM_RANGE);
    EXPECT_FLOAT_EQ(s.GetRange().first, 1);
    EXPECT_FLOAT_EQ(s.GetRange().second, 2) << "a range's own text keeps both bounds";
}

TEST(AIParam, DeepCopies)
{
    // One copy is constructed and the other assigned over an id, so the assignment also has to
    // replace a value of a different type.
    AIParam a;
    a.SetStringList({CStr("one"), CStr("two")});
    AIParam b(a);
    AIParam c;
    c.SetId(3);
    c = a;
    a.SetString("changed");
    EXPECT_EQ(b.GetType(), AIPARAM_STRING_LIST);
    EXPECT_STREQ(b.ToString().c_str(), "one two");
    EXPECT_STREQ(c.ToString().c_str(), "one two");
    // Equal texts alone would not reveal a shared list; the pointers must differ too, or changing
    // one copy would change the other.
    EXPECT_NE(b.GetNameList(), c.GetNameList());
    // Self-assignment must not release the list before it has been copied.
    c = c;
    EXPECT_STREQ(c.ToString().c_str(), "one two");
    // The argument comes from the very value being overwritten, so its text has to outlive the
    // replacement of the old contents.
    a.SetString(*a.GetStr());
    EXPECT_STREQ(a.ToString().c_str(), "changed") << "setting a value from its own text";
}

TEST(AIParam, Equality)
{
    struct Case
    {
        AIParam a, b;
        bool equal;
    };
    // The pairs sit on both sides of the tolerance: a difference of 0.00005 in a quaternion or
    // 0.00009 in a vector still counts as equal, one of 0.001 in a range does not.
    AIParam f1, i1, s1, q1, q2, r1, r2, v1, v2;
    f1.SetFloat(1);
    i1.SetId(1);
    s1.SetString("1");
    q1.SetQuaternion(Quaternion(0, 0, 0, 1));
    q2.SetQuaternion(Quaternion(0, 0, 0.00005f, 1));
    r1.SetRange(AIParamRange{1, 2});
    r2.SetRange(AIParamRange{1, 2.001f});
    v1.SetVector(CVector(1, 2, 3));
    v2.SetVector(CVector(1, 2, 3.00009f));
    AIParam names1, names2;
    names1.SetStringList({CStr("b"), CStr(""), CStr("a")});
    names2.SetStringList({CStr("a"), CStr("b"), CStr("")});
    // Lists compare without regard to order but with regard to repeats, so {1, 2} differs from {1,
    // 2, 2}. Across types, the string "1" equals id 1 while the float 1 does not.
    const Case cases[] = {
        {Ids({1, 2, 3}), Ids({3, 1, 2}), true},
        {Ids({1, 2}), Ids({1, 2, 2}), false},
        {s1, i1, true},
        {f1, i1, false},
        {q1, q2, true},
        {r1, r2, false},
        {v1, v2, true},
        {names1, names2, true},
        {AIParam(), AIParam(), true},
        {AIParam(), s1, false},
        {Ids({}), Ids({}), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
}

// Id lists order by size first and then by their sorted contents: {5} comes before {1, 1}, and {1,
// 2} ties with {2, 1}. Vectors order by length, 1 before 3 here, although the x components alone
// would say the opposite.
TEST(AIParam, OrderIsAStrictWeakOrder)
{
    AIParam shortV, longV, s1, s2, undefined;
    shortV.SetVector(CVector(1, 0, 0));
    longV.SetVector(CVector(0, 3, 0));
    s1.SetString("abc");
    s2.SetString("abd");
    struct Case
    {
        AIParam a, b;
        bool less, greater;
    } cases[] = {
        {Ids({}), Ids({}), false, false},
        {Ids({1, 2}), Ids({2, 1}), false, false},
        {Ids({1, 2}), Ids({1, 3}), true, false},
        {Ids({5}), Ids({1, 1}), true, false},
        {Ids({9, 9}), Ids({1}), false, true},
        {shortV, longV, true, false},
        {s1, s2, true, false},
        {undefined, s1, true, false},
        {s1, undefined, false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.a < c.b, c.less) << "case " << i;
        EXPECT_EQ(c.a > c.b, c.greater) << "case " << i;
        EXPECT_FALSE(c.a < c.b && c.b < c.a) << "asymmetry, case " << i;
        // A tie must mean equality only within one type, so pairs of different types are left out
        // of this check.
        if (!c.less && !c.greater && c.a.GetType() == c.b.GetType())
        {
            EXPECT_TRUE(c.a == c.b) << "equivalent values are equal, case " << i;
        }
    }
    // Sorting lists must be well defined: irreflexive and transitive.
    std::vector<AIParam> lists = {Ids({3}), Ids({1, 2}), Ids({}), Ids({0, 5}), Ids({4})};
    // std::sort has undefined behaviour if the comparison is not a strict weak order.
    std::sort(lists.begin(), lists.end(), [](const AIParam& a, const AIParam& b) { return a < b; });
    std::vector<std::string> order;
    for (const AIParam& p : lists)
        order.push_back(p.ToString().c_str());
    // Shorter lists come first, then smaller contents: the empty one, 3, 4, {0, 5}, {1, 2}.
    EXPECT_EQ(order, (std::vector<std::string>{"", "3", "4", "0 5", "1 2"}));
}

}  // namespace

namespace {

// The value and its lists live in the kernel's memory, so the kernel's
// figures count them.
TEST(AIParam, ListsLiveInKernelMemory)
{
    // Both source lists are built before the first reading, so their own memory cannot be mistaken
    // for the value's.
    AIParam::IdList ids(1000, 7);
    AIParam::NameList names(100, CStr("a name longer than a small text"));
    size_t before = g_Kernel->GetMemoryUsed();
    AIParam* value = new AIParam;
    ASSERT_NE(value, nullptr);
    value->SetIdList(ids);
    EXPECT_GE(g_Kernel->GetMemoryUsed(), before + 1000 * sizeof(int));
    value->SetStringList(names);
    // A lower bound that counts the CStr objects alone, not the characters of their long texts.
    EXPECT_GE(g_Kernel->GetMemoryUsed(), before + 100 * sizeof(CStr));
    delete value;
    // The figure must match exactly: a list left behind by the switch from ids to names would show
    // up here.
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

// Object properties are saved as this text ("Pos", "Rot" and every float
// property): a game saved under a comma-decimal locale must read back on any
// machine, so the text has a point whatever the process locale says.
TEST(AIParam, TextHasADecimalPointUnderACommaLocale)
{
    // Must stay in scope through all the conversions below, for both writing and reading.
    test::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    AIParam value;
    value.SetFloat(1.5f);
    EXPECT_EQ(std::string("1.500"), value.ToString().c_str());
    value.SetVector(CVector(1.25f, -2.5f, 3.0f));
    EXPECT_EQ(std::string("1.250 -2.500 3.000"), value.ToString().c_str());
    value.SetQuaternion(Quaternion(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(std::string("0.500 0.250 0.125 1.000"), value.ToString().c_str());
    value.SetRange(AIParamRange{0.5f, 2.5f});
    EXPECT_EQ(std::string("0.500 2.500 "), value.ToString().c_str());

    // The reading direction matters as well: a parser that follows the locale would stop at the
    // point and read "1.500" as 1.
    EXPECT_FLOAT_EQ(1.5f, Text("1.500").AsFloat());
    const CVector v = Text("1.250 -2.500 3.000").GetVector();
    EXPECT_FLOAT_EQ(1.25f, v.x);
    EXPECT_FLOAT_EQ(-2.5f, v.y);
    EXPECT_FLOAT_EQ(3.0f, v.z);
    AIParam text;
    text.SetString("2.75");
    EXPECT_FLOAT_EQ(2.75f, text.AsFloat());
}

}  // namespace
