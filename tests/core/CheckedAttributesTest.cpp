// The checked readers of outside values: what each accepts, clamps and
// refuses, and the warning line a bad value leaves.
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "support/CommaLocale.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// An element with the single attribute "a", or with no attribute when the value is null. A null
// row thus tests a missing key, which is a different case from empty text.
struct AttrElement
{
    explicit AttrElement(const char* value)
        : doc(g_Kernel->NewXmlDocument()), node(doc->CreateNode(XML_NODE_ELEMENT, "e"))
    {
        if (value)
            node->SetAttribute("a", value);
    }
    // Declared before the node because members are initialised in this order and the node is
    // created from the document.
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> node;
};

// Put into the outputs before each call, so finding it afterwards shows that a refused value wrote
// nothing. It lies outside [0, 10] and cannot be mistaken for a clamped result.
const float kKept = 99.0f;

TEST(CheckedAttributes, FiniteAndClampedFloats)
{
    // Clamping counts as success: "12" answers true with 10. It applies to finite numbers only, so
    // "1e30" becomes 10 while "-inf" is refused and not pulled up to 0. Blanks around the number
    // are accepted, other trailing characters are not.
    struct Row
    {
        const char* text;
        bool finiteAnswer;
        float finiteValue;
        bool clampedAnswer;
        float clampedValue;  // into [0, 10]
    } rows[] = {
        {"2.5", true, 2.5f, true, 2.5f},
        {" -3 ", true, -3.0f, true, 0.0f},
        {"12", true, 12.0f, true, 10.0f},
        {"1e30", true, 1e30f, true, 10.0f},
        {"nan", false, kKept, false, kKept},
        {"-inf", false, kKept, false, kKept},
        {"1e39", false, kKept, false, kKept},  // beyond float: infinite
        {"", false, kKept, false, kKept},
        {"abc", false, kKept, false, kKept},
        {"1.5x", false, kKept, false, kKept},
        {nullptr, false, kKept, false, kKept},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        float finite = kKept;
        float clamped = kKept;
        EXPECT_EQ(row.finiteAnswer, ReadFiniteFloat(finite, e.node.get(), "a", "Test")) << row.text;
        EXPECT_EQ(row.finiteValue, finite) << (row.text ? row.text : "(none)");
        EXPECT_EQ(row.clampedAnswer, ReadClampedFloat(clamped, e.node.get(), "a", 0.0f, 10.0f, "Test"));
        EXPECT_EQ(row.clampedValue, clamped) << (row.text ? row.text : "(none)");
    }
}

TEST(CheckedAttributes, FloatsReadWithAPointUnderACommaLocale)
{
    test::CommaLocale comma;
    AttrElement e("0.25");
    // Starts at 0, which is also what a parse stopping at the point would give. 0.25 has an exact
    // binary form, so plain equality is enough.
    float value = 0.0f;
    ASSERT_TRUE(ReadFiniteFloat(value, e.node.get(), "a", "Test"));
    EXPECT_EQ(0.25f, value);
}

TEST(CheckedAttributes, VectorsAreRefusedWholeWhenAnyPartIsBad)
{
    // An output is written only once all three parts have passed: "1 2" leaves 9 9 9 and not 1 2
    // 9.
    struct Row
    {
        const char* text;
        bool answer;
        CVector value;
    } rows[] = {
        {"1 2 3", true, CVector(1, 2, 3)},
        {"1 2", false, CVector(9, 9, 9)},
        {"1 nan 3", false, CVector(9, 9, 9)},
        {"1 2 inf", false, CVector(9, 9, 9)},
        {"", false, CVector(9, 9, 9)},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        CVector value(9, 9, 9);
        EXPECT_EQ(row.answer, ReadFiniteVector(value, e.node.get(), "a", "Test")) << row.text;
        EXPECT_EQ(row.value.x, value.x) << row.text;
        EXPECT_EQ(row.value.y, value.y) << row.text;
        EXPECT_EQ(row.value.z, value.z) << row.text;
    }
}

TEST(CheckedAttributes, RotationsAreRefusedWholeWhenAnyPartIsBad)
{
    // All four parts are nonzero, so a refused row that had written its leading zeros would show.
    const Quaternion kept(0.5f, 0.5f, 0.5f, 0.5f);
    struct Row
    {
        const char* text;
        bool answer;
        Quaternion value;
    } rows[] = {
        {"0 0.7071 0 0.7071", true, Quaternion(0, 0.7071f, 0, 0.7071f)},
        {"0 0 1", false, kept},
        {"0 0 0 nan", false, kept},
        {"inf 0 0 1", false, kept},
        {"", false, kept},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        Quaternion value = kept;
        EXPECT_EQ(row.answer, ReadFiniteQuaternion(value, e.node.get(), "a", "Test")) << row.text;
        EXPECT_EQ(row.value.x, value.x) << row.text;
        EXPECT_EQ(row.value.y, value.y) << row.text;
        EXPECT_EQ(row.value.z, value.z) << row.text;
        EXPECT_EQ(row.value.w, value.w) << row.text;
    }
}

TEST(CheckedAttributes, FloatListsAndRotationsAreRefusedWholeWhenAnyPartIsBad)
{
    // The same text goes to a reader of two floats and to the rotation reader. The first ignores
    // what follows its two numbers, so "1 2 3 -nan" is a good pair and a bad rotation. Four zeros
    // make a pair but no rotation. "1 2 3 4" is accepted without being scaled to unit length,
    // since x reads back as 1.
    struct Row
    {
        const char* text;
        bool pair, rotation;
    } rows[] = {
        {"1 2", true, false},        {"1 2 3 4", true, true},     {"1", false, false},
        {"1 nan", false, false},     {"inf 2", false, false},     {"0 0 0 0", true, false},
        {"0 0 0 1", true, true},     {"1 2 3 -nan", true, false}, {"", false, false},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        float pair[2] = {9, 9};
        // Made before both readers, so a warning from either one is found in it.
        test::KernelLog log;
        EXPECT_EQ(row.pair, ReadFiniteFloats(pair, 2, e.node.get(), "a", "Test")) << row.text;
        // The text is converted only for accepted rows; std::stof would throw on the empty one.
        EXPECT_EQ(row.pair ? std::stof(row.text) : 9.0f, pair[0]) << row.text;
        Quaternion q(9, 9, 9, 9);
        EXPECT_EQ(row.rotation, ReadFiniteQuaternion(q, e.node.get(), "a", "Test")) << row.text;
        EXPECT_EQ(row.rotation ? std::stof(row.text) : 9.0f, q.x) << row.text;
        // A warning is due as soon as one of the two readers refuses. Only "1 2 3 4" and "0 0 0 1"
        // satisfy both and must leave none.
        EXPECT_EQ(!row.pair || !row.rotation, log.Contains(std::string("Warning: Test: key 'a' value '") + row.text))
            << row.text;
    }
}

TEST(CheckedAttributes, IntegersInRangeAndClamped)
{
    // Outside [0, 7], so an untouched output differs from each result that can be accepted or
    // clamped.
    const int kKeptInt = 77;
    // 4294967296 is 2^32 and would become 0, a value in range, if cut to 32 bits before the check;
    // the readers must refuse it or clamp it to 7. A number that does not fit 64 bits is refused
    // even by the clamping reader. "3.5" is refused too, not shortened to 3.
    struct Row
    {
        const char* text;
        bool rangeAnswer;
        int rangeValue;  // within [0, 7]
        bool clampAnswer;
        int clampValue;  // into [0, 7]
    } rows[] = {
        {"3", true, 3, true, 3},
        {" +7 ", true, 7, true, 7},
        {"0", true, 0, true, 0},
        {"8", false, kKeptInt, true, 7},
        {"-1", false, kKeptInt, true, 0},
        {"99999999999999999999", false, kKeptInt, false, kKeptInt},  // past 64 bits
        {"4294967296", false, kKeptInt, true, 7},
        {"3.5", false, kKeptInt, false, kKeptInt},
        {"", false, kKeptInt, false, kKeptInt},
        {"-", false, kKeptInt, false, kKeptInt},
        {"x3", false, kKeptInt, false, kKeptInt},
        {nullptr, false, kKeptInt, false, kKeptInt},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        int ranged = kKeptInt;
        int clamped = kKeptInt;
        const char* shown = row.text ? row.text : "(none)";
        EXPECT_EQ(row.rangeAnswer, ReadIntInRange(ranged, e.node.get(), "a", 0, 7, "Test")) << shown;
        EXPECT_EQ(row.rangeValue, ranged) << shown;
        EXPECT_EQ(row.clampAnswer, ReadClampedInt(clamped, e.node.get(), "a", 0, 7, "Test")) << shown;
        EXPECT_EQ(row.clampValue, clamped) << shown;
    }
}

TEST(CheckedAttributes, ObjectIdsNeverWrapNorReadEmptyTextAsZero)
{
    // Ids run from -1 to INT_MAX. Cut to 32 bits, 2147483648 would turn negative and 4294967296
    // would turn into 0, which is a valid id. Text without digits must keep the 5 for the same
    // reason: a 0 would look like a real id.
    struct Row
    {
        const char* text;
        bool answer;
        int value;
    } rows[] = {
        {"0", true, 0},
        {"-1", true, -1},
        {"16385", true, 16385},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 5},
        {"4294967296", false, 5},
        {"-2", false, 5},
        {"-10", false, 5},
        {"", false, 5},
        {" ", false, 5},
        {"12abc", false, 5},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        int id = 5;
        EXPECT_EQ(row.answer, ReadObjectId(id, e.node.get(), "a", "Test")) << row.text;
        EXPECT_EQ(row.value, id) << row.text;
    }
}

TEST(CheckedAttributes, SixtyFourBitWholeNumbers)
{
    // Both limits are accepted and one step beyond either is refused. A trailing blank does no
    // harm, but a second number does. For "1 2" the answer is what shows the refusal, because the
    // starting value is 1 as well.
    struct Row
    {
        const char* text;
        bool answer;
        int64_t value;
    } rows[] = {
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 1},
        {"-9223372036854775809", false, 1},
        {"12 ", true, 12},
        {"1 2", false, 1},
        {"", false, 1},
    };
    for (const Row& row : rows)
    {
        AttrElement e(row.text);
        int64_t value = 1;
        EXPECT_EQ(row.answer, ReadInt64Checked(value, e.node.get(), "a", "Test")) << row.text;
        EXPECT_EQ(row.value, value) << row.text;
    }
}

TEST(CheckedAttributes, ABadValueLeavesOneWarningNamingOwnerKeyAndValue)
{
    AttrElement e("nan");
    test::KernelLog log;
    float value = 1.0f;
    EXPECT_FALSE(ReadFiniteFloat(value, e.node.get(), "a", "VehiclePart"));
    EXPECT_TRUE(log.Contains("Warning: VehiclePart: key 'a' value 'nan'"));

    // A clamped value still answers true, so the warning is the only sign of the change to the
    // caller's data. It also names the allowed range.
    AttrElement clamp("12");
    test::KernelLog clampLog;
    int gear = 0;
    EXPECT_TRUE(ReadClampedInt(gear, clamp.node.get(), "a", 0, 7, "Vehicle"));
    EXPECT_TRUE(clampLog.Contains("Warning: Vehicle: key 'a' value '12' is outside [0, 7], clamped"));

    AttrElement good("3");
    // Made after the two warnings above: its empty result shows that a log reports only lines
    // written since its own construction.
    test::KernelLog quiet;
    EXPECT_TRUE(ReadIntInRange(gear, good.node.get(), "a", 0, 7, "Vehicle"));
    EXPECT_TRUE(quiet.Since().empty());
}

}  // namespace
