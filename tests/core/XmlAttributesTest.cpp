// The typed attribute readers and the list and number texts.
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One element whose attribute "a" holds the given text. A null value leaves the attribute out, so
// a missing attribute and an empty one can be told apart.
struct Element
{
    Element(const char* value)
        : doc(g_Kernel->NewXmlDocument()), node(doc->CreateNode(XML_NODE_ELEMENT, "e"))
    {
        if (value)
            node->SetAttribute("a", value);
    }
    // Declared before node because node's initializer calls CreateNode on it; members are built in
    // this order and released in reverse, node first.
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> node;
};

TEST(XmlAttributes, IntegersReadAsAtoiAndUnsignedRefuseNegatives)
{
    // Reading skips leading spaces and stops at the first character that does not belong, so "
    // -7x" gives -7 and "abc" gives 0 yet still succeeds. The unsigned reader refuses whatever
    // comes out negative as an int, which includes "4294967295", whose low 32 bits are all ones
    // and read as -1.
    struct Row
    {
        const char* text;
        bool intAnswer;
        int intValue;
        bool uintAnswer;
        unsigned uintValue;
    } rows[] = {
        {"12", true, 12, true, 12u},       {" -7x", true, -7, false, 99u},   {"abc", true, 0, true, 0u},
        {"", true, 0, true, 0u},           {"3.9", true, 3, true, 3u},       {nullptr, false, 99, false, 99u},
        // Beyond the int range the low 32 bits count, so a "%u" text of a
        // word reads back as its bits.
        {"4294967295", true, -1, false, 99u},
        {"2147483648", true, -2147483647 - 1, false, 99u},
    };
    for (const Row& row : rows)
    {
        Element e(row.text);
        // 99 occurs in no text, so finding it afterwards means that the reader left its output
        // alone.
        int i = 99;
        unsigned u = 99;
        EXPECT_EQ(row.intAnswer, ReadIntAttribute(i, e.node.get(), "a")) << (row.text ? row.text : "(none)");
        EXPECT_EQ(row.intValue, i) << (row.text ? row.text : "(none)");
        EXPECT_EQ(row.uintAnswer, ReadUIntAttribute(u, e.node.get(), "a")) << (row.text ? row.text : "(none)");
        EXPECT_EQ(row.uintValue, u) << (row.text ? row.text : "(none)");
    }
    int i = 5;
    EXPECT_FALSE(ReadIntAttribute(i, nullptr, "a"));
    EXPECT_EQ(5, i);
}

TEST(XmlAttributes, HexRefusesEmptyAndKeepsTheValueForNonsense)
{
    // Success does not promise a new value: "zz" answers true and keeps 0x1234, while an empty or
    // missing attribute answers false. A "0x" prefix is accepted.
    struct Row
    {
        const char* text;
        bool answer;
        uint32_t value;
    } rows[] = {{"ff00ff00", true, 0xff00ff00u}, {"1A", true, 0x1au},   {"0x10", true, 0x10u},
                {"", false, 0x1234u},            {"zz", true, 0x1234u}, {nullptr, false, 0x1234u}};
    for (const Row& row : rows)
    {
        Element e(row.text);
        uint32_t v = 0x1234u;
        EXPECT_EQ(row.answer, ReadHexAttribute(v, e.node.get(), "a")) << (row.text ? row.text : "(none)");
        EXPECT_EQ(row.value, v) << (row.text ? row.text : "(none)");
    }
}

TEST(XmlAttributes, FloatsPairsAndVectorsInTheCLocale)
{
    {
        // Under a comma-decimal locale the texts still read and write a point.
        test::CommaLocale comma;
        // A reader that followed the locale would stop at the point and give 2.
        Element e("2.5");
        float f = 0;
        EXPECT_TRUE(ReadFloatAttribute(f, e.node.get(), "a"));
        EXPECT_FLOAT_EQ(2.5f, f);
        EXPECT_EQ("1.500", std::string(CStrFromFloat(1.5f).c_str()));
        EXPECT_EQ("-0.250", std::string(CStrFromFloat(-0.25f).c_str()));
    }
    {
        Element e("1.5 -2");
        float p[2] = {9, 9};
        EXPECT_TRUE(XmlGetAttributeFloat2(p, e.node.get(), "a"));
        EXPECT_FLOAT_EQ(1.5f, p[0]);
        EXPECT_FLOAT_EQ(-2.0f, p[1]);
    }
    {
        Element e("7");
        float p[2] = {9, 9};
        EXPECT_TRUE(XmlGetAttributeFloat2(p, e.node.get(), "a"));
        EXPECT_FLOAT_EQ(7.0f, p[0]);
        // A missing second number is set to 0; the 9 does not survive.
        EXPECT_FLOAT_EQ(0.0f, p[1]);
    }
    {
        Element e(nullptr);
        float p[2] = {9, 9};
        float f = 4;
        CVector v(1, 2, 3);
        // With no attribute the readers answer false and touch none of their outputs, so a
        // caller's defaults stay in force.
        EXPECT_FALSE(XmlGetAttributeFloat2(p, e.node.get(), "a"));
        EXPECT_FALSE(ReadFloatAttribute(f, e.node.get(), "a"));
        EXPECT_FALSE(XmlGetAttributeVector(e.node.get(), "a", v));
        EXPECT_FLOAT_EQ(9.0f, p[1]);
        EXPECT_FLOAT_EQ(4.0f, f);
        EXPECT_FLOAT_EQ(3.0f, v.z);
    }
    {
        Element e("1 2.5 -3");
        CVector v;
        EXPECT_TRUE(XmlGetAttributeVector(e.node.get(), "a", v));
        EXPECT_FLOAT_EQ(1.0f, v.x);
        EXPECT_FLOAT_EQ(2.5f, v.y);
        EXPECT_FLOAT_EQ(-3.0f, v.z);
    }
}

// The exact text reads back to the very float it was made of, in the
// shortest form that does, with a decimal point under a comma-decimal
// locale too.
TEST(XmlAttributes, ExactFloatTextReadsBackTheSameFloat)
{
    test::CommaLocale comma;
    // The shortest form can still need many digits: "3.59" would read back as a neighbouring
    // float, so 3.5900002 keeps all eight. Small values may take an exponent, as 1e-07 does.
    const struct
    {
        float value;
        const char* text;
    } rows[] = {
        {2.5f, "2.5"},          {0.0f, "0"},           {-0.25f, "-0.25"}, {2.39f, "2.39"},
        {3.5900002f, "3.5900002"}, {0.01999998f, "0.01999998"}, {0.0195f, "0.0195"}, {1234567.9f, "1234567.9"},
        {1.0e-7f, "1e-07"},     {16777216.0f, "16777216"},
    };
    for (const auto& row : rows)
    {
        const std::string text = CStrFromFloatExact(row.value).c_str();
        EXPECT_EQ(row.text, text) << row.text;
        Element e(text.c_str());
        // No row holds -1, so a reader that wrote nothing would be noticed.
        float back = -1.0f;
        EXPECT_TRUE(ReadFloatAttribute(back, e.node.get(), "a"));
        // Plain equality is meant here: EXPECT_FLOAT_EQ would let a neighbouring float pass.
        EXPECT_EQ(row.value, back) << row.text;
    }
}

TEST(XmlAttributes, QuaternionsReadFourComponentsAndAnEmptyTextIsTheIdentity)
{
    // One quaternion serves all three blocks, so each starts from the values the one before it
    // left.
    Quaternion q(9, 9, 9, 9);
    {
        Element e(nullptr);
        EXPECT_FALSE(XmlGetAttributeQuaternion(e.node.get(), "a", q));
        EXPECT_FLOAT_EQ(9.0f, q.w);
    }
    {
        Element e("0.5 -0.5 0.25 -1");
        EXPECT_TRUE(XmlGetAttributeQuaternion(e.node.get(), "a", q));
        EXPECT_FLOAT_EQ(0.5f, q.x);
        EXPECT_FLOAT_EQ(-0.5f, q.y);
        EXPECT_FLOAT_EQ(0.25f, q.z);
        EXPECT_FLOAT_EQ(-1.0f, q.w);
    }
    {
        // Present but empty differs from missing: it succeeds and writes 0, 0, 0, 1 over the
        // previous block's numbers.
        Element e("");
        EXPECT_TRUE(XmlGetAttributeQuaternion(e.node.get(), "a", q));
        EXPECT_FLOAT_EQ(0.0f, q.x);
        EXPECT_FLOAT_EQ(1.0f, q.w);
    }
}

TEST(XmlAttributes, UnsignedText)
{
    // All 32 bits are set, so a signed conversion would print -1.
    EXPECT_EQ("4294967295", std::string(CStrFromUInt(0xFFFFFFFFu).c_str()));
    EXPECT_EQ("0", std::string(CStrFromUInt(0).c_str()));
}

TEST(FloatLists, JoinAndParse)
{
    // Joining writes three decimals with single spaces between the numbers and none after the
    // last, so the result does not pick up an extra 0 when parsed.
    EXPECT_EQ("1.000 2.500 -0.100", std::string(JoinFloats(std::vector<float>{1.0f, 2.5f, -0.1f}).c_str()));
    EXPECT_EQ("", std::string(JoinFloats(std::vector<float>{}).c_str()));

    // Trailing separators read as one more 0 ("1 2 " once gave only 1, 2;
    // the layouts' four edges are written without a trailing space, so they
    // read as before).
    struct Row
    {
        const char* text;
        std::vector<float> numbers;
    } rows[] = {
        {"1.5 -2 3", {1.5f, -2.0f, 3.0f}},
        {"0.5,0.25", {0.5f, 0.25f}},
        {"1-2", {1.0f}},
        {"1 2 ", {1.0f, 2.0f, 0.0f}},
        {"1e3", {1000.0f, 3.0f}},
        {"", {}},
        {"x; 4", {4.0f}},
        {"-", {0.0f}},
        {"abc", {0.0f}},
    };
    for (const Row& row : rows)
    {
        // The 42 shows that the parser replaces the list instead of adding to it; below, an empty
        // text clears it as well.
        std::vector<float> out{42.0f};
        ParseFloatList(CStr(row.text), out);
        EXPECT_EQ(row.numbers, out) << row.text;
    }
    std::vector<float> out{42.0f};
    ParseFloatList(CStr(), out);
    EXPECT_TRUE(out.empty());
}

TEST(IntLists, JoinAndParse)
{
    EXPECT_EQ("3 -4", std::string(JoinInts(std::vector<int>{3, -4}).c_str()));
    EXPECT_EQ("", std::string(JoinInts(std::vector<int>{}).c_str()));
    EXPECT_EQ("7", std::string(JoinInts(std::vector<int>{7}).c_str()));

    // The minus is a separator here, so "-5" gives 5 and a joined list with negative numbers does
    // not come back unchanged. A point separates too, which makes "1.5" two numbers. Numbers that
    // are too large stop at 2147483647, whereas ReadIntAttribute keeps the low 32 bits.
    struct Row
    {
        const char* text;
        std::vector<int> numbers;
    } rows[] = {
        {"1 2 3", {1, 2, 3}},
        {"-5", {5}},
        {"1.5", {1, 5}},
        {"7,8;9", {7, 8, 9}},
        {"1 2 ", {1, 2, 0}},
        {"abc", {0}},
        {"", {}},
        {"12abc34", {12, 34}},
        {"99999999999", {2147483647}},
    };
    for (const Row& row : rows)
    {
        std::vector<int> out{42};
        ParseIntList(CStr(row.text), out);
        EXPECT_EQ(row.numbers, out) << row.text;
    }
    // Joined then parsed, a list of non-negative numbers comes back.
    std::vector<int> values{0, 15, 2000000000}, back;
    ParseIntList(JoinInts(values), back);
    EXPECT_EQ(values, back);
}

TEST(XmlAttributes, WritersGiveTheirTextsInTheCLocaleAndReadBack)
{
    test::CommaLocale comma;
    // Stops the case if the locale could not be set, since decimal points would then prove nothing
    // about the writers.
    ASSERT_TRUE(comma.active()) << comma.why();
    Element e(nullptr);
    XmlNode* node = e.node.get();
    EXPECT_TRUE(WriteBoolAttribute(node, "on", true));
    EXPECT_TRUE(WriteBoolAttribute(node, "off", false));
    EXPECT_TRUE(WriteIntAttribute(node, "i", -42));
    EXPECT_TRUE(WriteFloatAttribute(node, "f", 2.0f / 3.0f));
    EXPECT_TRUE(WriteVectorAttribute(node, "v", CVector(1.5f, -0.25f, 1000.25f)));
    // The bytes above 0x7F are spelled as escapes, and the writer must pass them through
    // unchanged.
    EXPECT_TRUE(WriteStringAttribute(node, "s", CStr("Town \xCC\xEE\xF1\xEA\xE2\xE0")));
    const struct
    {
        const char* name;
        const char* text;
    } rows[] = {{"on", "1"},         {"off", "0"},
                {"i", "-42"},        {"f", "0.667"},
                {"v", "1.500 -0.250 1000.250"},
                {"s", "Town \xCC\xEE\xF1\xEA\xE2\xE0"}};
    for (const auto& row : rows)
        EXPECT_STREQ(row.text, node->GetAttribute(row.name)) << row.name;

    int i = 0;
    float f = 0;
    CVector v(0, 0, 0);
    EXPECT_TRUE(ReadIntAttribute(i, node, "i"));
    EXPECT_TRUE(ReadFloatAttribute(f, node, "f"));
    EXPECT_TRUE(XmlGetAttributeVector(node, "v", v));
    EXPECT_EQ(-42, i);
    // Writing keeps three decimals, so 2/3 comes back as 0.667; CStrFromFloatExact is the form
    // that loses nothing.
    EXPECT_FLOAT_EQ(0.667f, f);
    EXPECT_FLOAT_EQ(-0.25f, v.y);
    // A null node is refused with false, as in the readers.
    EXPECT_FALSE(WriteIntAttribute(nullptr, "i", 1));
}

// The writers format into their own buffers: at the ends of the ranges
// they must still give the texts of the C library's "%d" and "%.3f".
TEST(XmlAttributes, WritersAtTheEndsOfTheRangesGiveThePrintfTexts)
{
    Element e(nullptr);
    XmlNode* node = e.node.get();
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. It has no
    // positive counterpart either, so a writer that simply negates it would overflow.
    const int ints[] = {0, -1, 2147483647, -2147483647 - 1, 1000000};
    for (int v : ints)
    {
        char want[32];
        snprintf(want, sizeof want, "%d", v);
        ASSERT_TRUE(WriteIntAttribute(node, "i", v));
        EXPECT_STREQ(want, node->GetAttribute("i"));
    }
    // Negative zero must keep its sign as "-0.000". 0.0005f is stored slightly above its decimal
    // value and so rounds up to 0.001. The largest float prints 39 digits before the point.
    const float floats[] = {0.0f, -0.0f, 0.0005f, -0.0015f, 123456.789f, 3.4028235e38f, -3.4028235e38f, 1e-30f};
    for (float v : floats)
    {
        char want[64];
        snprintf(want, sizeof want, "%.3f", double(v));
        ASSERT_TRUE(WriteFloatAttribute(node, "f", v));
        EXPECT_STREQ(want, node->GetAttribute("f")) << want;
        // Three of the longest numbers take 43 characters each; with two signs, two spaces and the
        // terminator that makes 134 bytes.
        char vector[200];
        snprintf(vector, sizeof vector, "%.3f %.3f %.3f", double(v), double(-v), double(v));
        // The middle component has the opposite sign, so each row tries both signs of its value.
        ASSERT_TRUE(WriteVectorAttribute(node, "v", CVector(v, -v, v)));
        EXPECT_STREQ(vector, node->GetAttribute("v"));
    }
    EXPECT_STREQ("4294967295", CStrFromUInt(4294967295u).c_str());
    EXPECT_STREQ("0", CStrFromUInt(0).c_str());
}

TEST(XmlAttributes, FixedListsGiveThePrintfTexts)
{
    Element e(nullptr);
    XmlNode* node = e.node.get();
    // 0.0625 is exact in binary, so three decimals meet a true tie between 0.062 and 0.063.
    // 0.99995 carries into the whole part and gives 1.000 there, and -1e-9 keeps its minus sign
    // even when all its digits round to zero.
    const double values[8] = {0.0625, -0.0, 2.5, 1.0005, -123.45678, 1e300, -1e-9, 0.99995};
    for (int decimals = 0; decimals <= 9; ++decimals)
        for (int count = 0; count <= 8; ++count)
        {
            std::string want;
            for (int i = 0; i < count; ++i)
            {
                // 1e300 has 301 digits before the point; a point and nine decimals bring it to 311
                // characters.
                char one[400];
                snprintf(one, sizeof one, "%.*f", decimals, values[i]);
                // The space goes before each number but the first. A count of 0 therefore expects
                // an empty text, and the write still succeeds.
                want += (i ? " " : "") + std::string(one);
            }
            ASSERT_TRUE(WriteFixedAttribute(node, "v", values, count, decimals));
            EXPECT_EQ(want, node->GetAttribute("v")) << count << " numbers, " << decimals << " decimals";
        }
    // Counts run from 0 to 8 and decimals from 0 to 9; each of these calls breaks one condition,
    // the last two with a null list and a null node.
    EXPECT_FALSE(WriteFixedAttribute(node, "w", values, 9, 3));
    EXPECT_FALSE(WriteFixedAttribute(node, "w", values, 3, 10));
    EXPECT_FALSE(WriteFixedAttribute(node, "w", values, -1, 3));
    EXPECT_FALSE(WriteFixedAttribute(node, "w", nullptr, 3, 3));
    EXPECT_FALSE(WriteFixedAttribute(nullptr, "w", values, 3, 3));
    // No accepted call uses the name "w", so its absence shows that the refused calls wrote
    // nothing to the node.
    EXPECT_EQ(nullptr, node->GetAttribute("w"));
}

}  // namespace
