/*
 * Checks how a modifier is read from text, applied to the kinds of property it can change, and
 * stored as XML. Small builders supply operands, and a modifier is made either by parsing text or
 * by setting its fields directly with a chosen operation. Many tests run a table of rows, some of
 * them indexing the expected results by operation number, so those tables depend on the numeric
 * order of the operations. An apply call changes its first argument in place and takes the base
 * value second. Refused input must leave the target as it was, and the log is read to see whether
 * a refusal was reported.
 */
#include "ServerTestSupport.h"

#include "Server/Modifier.h"
#include "core/Client.h"
#include "core/Random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::KernelLog;

// Writes the name straight into the field, so it keeps its letter case here; the text supplies
// only the operation and the operand.
Modifier Parsed(const char* name, const char* text)
{
    Modifier m;
    m.m_PropertyName = name;
    m.ParseModification(CStr(text));
    return m;
}

// Goes through Set, which lowers the name. The operation is a plain int so that tests can also
// pass numbers outside the known operations, such as 9.
Modifier With(const char* name, int operation, const AIParam& value)
{
    Modifier m;
    m.Set(CStr(name), operation, value);
    return m;
}

AIParam Id(int id)
{
    AIParam p;
    p.SetId(id);
    return p;
}
AIParam Float(float f)
{
    AIParam p;
    p.SetFloat(f);
    return p;
}
AIParam Text(const char* s)
{
    AIParam p;
    p.SetString(CStr(s));
    return p;
}
AIParam Vec(float x, float y, float z)
{
    AIParam p;
    p.SetVector(CVector(x, y, z));
    return p;
}
AIParam Range(float a, float b)
{
    AIParam p;
    p.SetRange(AIParamRange{a, b});
    return p;
}
// An id list is a different operand type from a single Id, even with one element; the prototype
// properties accept the list and ignore the single id.
AIParam Ids(std::initializer_list<int> ids)
{
    return AIParam(AIParam::IdList(ids));
}

// A sign is an operation only when a space or the end of the text follows it. So "-5" is the
// number -5 with the default add, while "+5" is not read as a number and becomes a string to set.
// Without a sign a single word means set; numbers, ranges, word lists and empty text mean add.
TEST(ModifierGrammar, SignsCountOnlyWhenTheyStandAlone)
{
    struct Row
    {
        const char* text;
        int operation;
        AIParamType type;
        const char* value;
    } rows[] = {
        {"+ 5", MO_ADD, AIPARAM_ID, "5"},
        {"* 0.5", MO_MULT, AIPARAM_FLOAT, "0.500"},
        {"5", MO_ADD, AIPARAM_ID, "5"},
        {"10 20", MO_ADD, AIPARAM_RANGE, "10.000 20.000 "},
        {"tank", MO_SET, AIPARAM_STRING, "tank"},
        {"^", MO_BACK, AIPARAM_UNDEFINE, ""},
        {"^ 3", MO_BACK, AIPARAM_ID, "3"},
        {"-5", MO_ADD, AIPARAM_ID, "-5"},
        {"+5", MO_SET, AIPARAM_STRING, "+5"},
        {"   = 7", MO_SET, AIPARAM_ID, "7"},
        {"- 1 2 3", MO_SUB, AIPARAM_VECTOR, "1.000 2.000 3.000"},
        {"/ x", MO_DIV, AIPARAM_STRING, "x"},
        {"", MO_ADD, AIPARAM_UNDEFINE, ""},
        {"a b c d", MO_ADD, AIPARAM_STRING_LIST, "a b c d"},
    };
    for (const Row& row : rows)
    {
        // Starts from a set operation and an id operand, so a row that expects MO_ADD or an
        // undefined value also proves that parsing overwrites what an earlier parse left behind.
        Modifier m = Parsed("hp", "= 0");
        m.ParseModification(CStr(row.text));
        EXPECT_EQ(row.operation, m.m_operation) << row.text;
        EXPECT_EQ(row.type, m.m_value.GetType()) << row.text;
        EXPECT_STREQ(row.value, m.m_value.ToString().c_str()) << row.text;
    }
}

// Set and the copy constructor lower the property name, but assignment keeps it as it is. Code
// that compares names must know which way a modifier was copied.
TEST(ModifierFields, DefaultsAndWhichCopiesLowerTheName)
{
    Modifier fresh;
    EXPECT_EQ(MO_ADD, fresh.m_operation);
    EXPECT_EQ(-1, fresh.m_SenderID);
    EXPECT_EQ(-1, fresh.m_MagicPrototypeId);
    EXPECT_FLOAT_EQ(0.0f, fresh.m_TimeOut);
    EXPECT_EQ(AIPARAM_UNDEFINE, fresh.m_value.GetType());

    // The Cyrillic capital must be lowered along with the Latin ones, so lowering cannot be
    // limited to ASCII.
    Modifier set = With("Прочность HP", MO_SUB, Id(4));
    EXPECT_STREQ("прочность hp", set.m_PropertyName.c_str());
    EXPECT_EQ(MO_SUB, set.m_operation);

    Modifier raw;
    // Assigned directly because Set would lower the name and hide the difference between the two
    // kinds of copy below.
    raw.m_PropertyName = "MaxHP";
    raw.m_SenderID = 77;
    raw.m_value = Float(2);
    Modifier assigned;
    assigned = raw;
    EXPECT_STREQ("MaxHP", assigned.m_PropertyName.c_str());
    Modifier copied(raw);
    EXPECT_STREQ("maxhp", copied.m_PropertyName.c_str());
    EXPECT_EQ(77, copied.m_SenderID);
    EXPECT_TRUE(copied.m_value == raw.m_value);
}

struct FloatRow
{
    AIParam value;
    // The columns stand in the order set, back, add, sub, mult, div, because the test uses the
    // operation number as the index.
    float results[6];  // by operation, from target 120 over base 100
};

// Mult and div do not scale the target; they add or subtract the base times the operand. With
// target 120, base 100 and operand 0.5, mult gives 120 + 50 = 170 and div gives 120 - 50 = 70.
// Back ignores the operand's value and returns the base. The range 3..3 leaves its random draw
// only one possible result.
TEST(ModifierApply, FloatByOperandKindAndOperation)
{
    const FloatRow rows[] = {
        {Id(5), {5, 100, 125, 115, 620, -380}},
        {Float(0.5f), {0.5f, 100, 120.5f, 119.5f, 170, 70}},
        {Text("2"), {2, 100, 122, 118, 320, -80}},
        {Range(3, 3), {3, 100, 123, 117, 420, -180}},
    };
    for (const FloatRow& row : rows)
        for (int op = MO_SET; op <= MO_DIV; ++op)
        {
            // Reset for each operation, since the call changes it in place and the expected
            // numbers all start from 120.
            float f = 120;
            With("hp", op, row.value).ApplyToFloat(f, 100);
            EXPECT_FLOAT_EQ(row.results[op], f) << row.value.ToString().c_str() << " op " << op;
        }
}

// The modifier keeps the range itself and draws on each application, so applying one modifier
// twice may change a property by different amounts.
TEST(ModifierApply, ARangeOperandDrawsAFreshNumberEachTime)
{
    // A fixed seed makes the two draws repeatable; otherwise the check that they differ would
    // depend on chance.
    EngineSrand(7);
    // Text without a sign means add, so from a target of 0 each result is the drawn number itself.
    Modifier m = Parsed("hp", "10 20");
    float first = 0, second = 0;
    m.ApplyToFloat(first, 0);
    m.ApplyToFloat(second, 0);
    EXPECT_GE(first, 10.0f);
    EXPECT_LE(first, 20.0f);
    EXPECT_GE(second, 10.0f);
    EXPECT_LE(second, 20.0f);
    EXPECT_NE(first, second);
}

TEST(ModifierApply, FloatRefusals)
{
    {
        KernelLog log;
        float f = 3;
        With("hp", MO_SET, Vec(1, 2, 3)).ApplyToFloat(f, 0);
        EXPECT_FLOAT_EQ(3.0f, f);
        EXPECT_TRUE(log.Contains("Incorrect Modifier hp. Couldn't apply CVector to float property"));
    }
    {
        KernelLog log;
        float f = 3;
        // 9 lies past MO_DIV, the last operation. The operand is a valid one, so only the
        // operation can cause the refusal.
        With("hp", 9, Id(1)).ApplyToFloat(f, 0);
        EXPECT_FLOAT_EQ(3.0f, f);
        EXPECT_TRUE(log.Contains("Incorrect operation of Modifier hp"));
    }
    {
        // "^" alone has no operand: nothing changes, and that is no error.
        KernelLog log;
        float f = 3;
        Parsed("hp", "^").ApplyToFloat(f, 100);
        EXPECT_FLOAT_EQ(3.0f, f);
        // Any usable operand lets back run, and its value does not matter: the result is the base
        // 100, not 1.
        Parsed("hp", "^ 1").ApplyToFloat(f, 100);
        EXPECT_FLOAT_EQ(100.0f, f);
        EXPECT_TRUE(log.Since().empty());
    }
}

// Vector operands work with set, back, add and sub; numbers and ranges work only with mult and
// div, which again go by the base. Mult by 0.5 gives 1 + 10 x 0.5 = 6 for x, and div by 1 gives 1
// - 10 = -9. Even back is refused with a number, although it would not need the value. An id list
// changes nothing and logs nothing.
TEST(ModifierApply, VectorByOperandKindAndOperation)
{
    const CVector start(1, 2, 3), base(10, 20, 30);
    const char* const byVector = "Incorrect operation of Modifier pos. Couldn't CVector mult or div by CVector";
    const char* const byFloat = "Incorrect operation of Modifier pos. Couldn't CVector set,add or sub by float";
    const char* const byRandom = "Incorrect operation of Modifier pos. Couldn't CVector set,add or sub by random float";
    struct Row
    {
        AIParam value;
        int operation;
        CVector result;
        const char* message;  // null: none
    } rows[] = {
        {Vec(1, 1, 1), MO_SET, CVector(1, 1, 1), nullptr},
        {Vec(1, 1, 1), MO_BACK, base, nullptr},
        {Vec(1, 1, 1), MO_ADD, CVector(2, 3, 4), nullptr},
        {Vec(1, 1, 1), MO_SUB, CVector(0, 1, 2), nullptr},
        {Vec(1, 1, 1), MO_MULT, start, byVector},
        {Vec(1, 1, 1), MO_DIV, start, byVector},
        {Text("4 5 6"), MO_SET, CVector(4, 5, 6), nullptr},
        {Float(0.5f), MO_MULT, CVector(6, 12, 18), nullptr},
        {Id(1), MO_DIV, CVector(-9, -18, -27), nullptr},
        {Float(0.5f), MO_SET, start, byFloat},
        {Id(2), MO_BACK, start, byFloat},
        {Range(2, 2), MO_MULT, CVector(21, 42, 63), nullptr},
        {Range(2, 2), MO_ADD, start, byRandom},
        {Ids({1, 2}), MO_SET, start, nullptr},
    };
    for (const Row& row : rows)
    {
        // A new log for each row keeps the message of one refused row out of the next row's check
        // for silence.
        KernelLog log;
        CVector v = start;
        With("pos", row.operation, row.value).ApplyToVector(v, base);
        EXPECT_FLOAT_EQ(row.result.x, v.x) << row.value.ToString().c_str() << " op " << row.operation;
        EXPECT_FLOAT_EQ(row.result.y, v.y);
        EXPECT_FLOAT_EQ(row.result.z, v.z);
        if (row.message)
            EXPECT_TRUE(log.Contains(row.message)) << row.message;
        else
            EXPECT_TRUE(log.Since().empty()) << row.value.ToString().c_str() << " op " << row.operation;
    }
}

// A range operand is not drawn from here; its ends act on the matching ends of the target. Mult by
// (1, 2) from (1, 2) over base (10, 20) gives 1 + 10 x 1 = 11 and 2 + 20 x 2 = 42. A single number
// acts on both ends alike.
TEST(ModifierApply, RangeByOperandKindAndOperation)
{
    const AIParamRange base{10, 20};
    struct Row
    {
        AIParam value;
        float results[6][2];  // by operation, from (1, 2)
    } rows[] = {
        {Id(3), {{3, 3}, {10, 20}, {4, 5}, {-2, -1}, {31, 62}, {-29, -58}}},
        {Range(1, 2), {{1, 2}, {10, 20}, {2, 4}, {0, 0}, {11, 42}, {-9, -38}}},
        // A text is read as a vector; the pair is its x and z.
        {Text("4 0 6"), {{4, 6}, {10, 20}, {5, 8}, {-3, -4}, {41, 122}, {-39, -118}}},
    };
    for (const Row& row : rows)
        for (int op = MO_SET; op <= MO_DIV; ++op)
        {
            AIParamRange r{1, 2};
            With("spread", op, row.value).ApplyToRange(r, base);
            EXPECT_FLOAT_EQ(row.results[op][0], r.first) << row.value.ToString().c_str() << " op " << op;
            EXPECT_FLOAT_EQ(row.results[op][1], r.second) << row.value.ToString().c_str() << " op " << op;
        }

    // A real vector operand is refused, although a text that reads as a vector is accepted above.
    // Both refused calls share one target, so the checks on r cover the two together.
    KernelLog log;
    AIParamRange r{1, 2};
    With("spread", MO_SET, Vec(1, 2, 3)).ApplyToRange(r, base);
    With("spread", 6, Id(1)).ApplyToRange(r, base);
    EXPECT_FLOAT_EQ(1.0f, r.first);
    EXPECT_FLOAT_EQ(2.0f, r.second);
    EXPECT_TRUE(log.Contains("Incorrect Modifier spread. Couldn't apply CVector to Range property"));
    EXPECT_TRUE(log.Contains("Incorrect operation of Modifier spread"));
}

// The three refusals every index-like property shares.
void ExpectNumericOperandsRefused(void (*apply)(const Modifier&))
{
    // The messages name the property "model" because the loop below gives each modifier that name,
    // whichever apply function is being tested.
    struct Row
    {
        AIParam value;
        const char* message;
    } rows[] = {
        {Vec(1, 2, 3), "Incorrect Modifier model. Couldn't apply CVector to Index property"},
        {Float(1.5f), "Incorrect Modifier model. Couldn't apply float to Index property"},
        {Range(1, 2), "Incorrect Modifier model. Couldn't apply Range to Index property"},
    };
    for (const Row& row : rows)
    {
        KernelLog log;
        // MO_SET is an operation these properties do support, so the refusal can come only from
        // the kind of operand. The callback owns its target and checks that it did not change.
        apply(With("model", MO_SET, row.value));
        EXPECT_TRUE(log.Contains(row.message)) << row.message;
    }
}

TEST(ModifierApply, ModelIndexThroughTheClientsItemIds)
{
    test::GameHost host;
    host.models.AddItem("file:a", "tank");
    host.models.AddItem("file:b", "truck");
    // Item ids follow the order of adding from ITEM_ID_GAME_UNIT, so the second model gets the
    // first id plus one. Swapping the two AddItem calls would break this.
    const int truck = ITEM_ID_GAME_UNIT + 1;

    int index = 5;
    With("model", MO_SET, Text("truck")).ApplyToModelIndex(index, 9);
    EXPECT_EQ(truck, index);
    With("model", MO_BACK, Text("tank")).ApplyToModelIndex(index, 9);
    EXPECT_EQ(truck, index);  // only the model it names goes back
    With("model", MO_BACK, Text("truck")).ApplyToModelIndex(index, 9);
    EXPECT_EQ(9, index);

    {
        KernelLog log;
        index = 5;
        // "tank" is a known model, so this call fails on its operation alone; the next has a valid
        // operation and fails on its name.
        With("model", MO_ADD, Text("tank")).ApplyToModelIndex(index, 9);
        With("model", MO_SET, Text("ghost")).ApplyToModelIndex(index, 9);
        EXPECT_EQ(5, index);
        EXPECT_TRUE(log.Contains("Incorrect operation of Modifier model"));
        EXPECT_TRUE(log.Contains("Incorrect Modifier model. Couldn't find engine model <ghost>"));
    }
    ExpectNumericOperandsRefused([](const Modifier& m) {
        int i = 5;
        m.ApplyToModelIndex(i, 9);
        EXPECT_EQ(5, i);
    });
}

// Text is read as an id list and only its first entry counts, so "7 8" sets 7. Back restores the
// base only if that first id is the current index: 8 leaves 7 alone, 7 brings back 2.
TEST(ModifierApply, PrototypeIndexTakesTheFirstId)
{
    int index = 0;
    With("proto", MO_SET, Text("7 8")).ApplyToPrototypeIndex(index, 2);
    EXPECT_EQ(7, index);
    With("proto", MO_BACK, Ids({8})).ApplyToPrototypeIndex(index, 2);
    EXPECT_EQ(7, index);
    With("proto", MO_BACK, Ids({7})).ApplyToPrototypeIndex(index, 2);
    EXPECT_EQ(2, index);
    With("proto", MO_SET, Id(4)).ApplyToPrototypeIndex(index, 2);
    EXPECT_EQ(2, index);  // a single id is no id list

    KernelLog log;
    // A negative id and a list of words are both reported as not found, and the index stays at 2.
    With("proto", MO_SET, Text("-1")).ApplyToPrototypeIndex(index, 2);
    AIParam names;
    names.SetStringList({CStr("a")});
    With("proto", MO_SET, names).ApplyToPrototypeIndex(index, 2);
    With("proto", MO_MULT, Ids({3})).ApplyToPrototypeIndex(index, 2);
    EXPECT_EQ(2, index);
    EXPECT_TRUE(log.Contains("Incorrect Modifier proto. Couldn't find <-1>"));
    EXPECT_TRUE(log.Contains("Incorrect Modifier proto. Couldn't find <a>"));
    EXPECT_TRUE(log.Contains("Incorrect operation of Modifier proto"));
    ExpectNumericOperandsRefused([](const Modifier& m) {
        int i = 5;
        m.ApplyToPrototypeIndex(i, 9);
        EXPECT_EQ(5, i);
    });
}

// Add skips ids already in the list and -1, so "4 -1 4 5" on {3} gives {3, 4, 5}. Sub removes each
// copy of a listed id. Back removes listed ids too, but passes over -1, so a -1 already in the
// list stays. Set replaces the list, and a single id operand does nothing.
TEST(ModifierApply, PrototypeIdListAddsOnceAndRemovesEveryCopy)
{
    struct Row
    {
        int operation;
        AIParam value;
        AIParam::IdList start, result;
    } rows[] = {
        {MO_ADD, Text("3 3"), {3}, {3}},
        {MO_ADD, Text("4 -1 4 5"), {3}, {3, 4, 5}},
        {MO_SUB, Ids({3}), {3, 1, 3}, {1}},
        {MO_BACK, Text("1 -1"), {3, 1, -1}, {3, -1}},
        {MO_SET, Text("5 6"), {3}, {5, 6}},
        {MO_MULT, Ids({9}), {3}, {3}},
        {MO_ADD, Id(9), {3}, {3}},
    };
    for (const Row& row : rows)
    {
        AIParam::IdList list = row.start;
        With("list", row.operation, row.value).ApplyToPrototypeIdVector(list);
        EXPECT_EQ(row.result, list) << row.value.ToString().c_str() << " op " << row.operation;
    }
    KernelLog log;
    AIParam::IdList list{1};
    With("list", MO_DIV, Ids({1})).ApplyToPrototypeIdVector(list);
    EXPECT_TRUE(log.Contains("Incorrect operation of Modifier list. No mult or div for PrototypeIdVector"));
    ExpectNumericOperandsRefused([](const Modifier& m) {
        AIParam::IdList l{1};
        m.ApplyToPrototypeIdVector(l);
        EXPECT_EQ(AIParam::IdList{1}, l);
    });
}

// The sender is left at -1, which is written as the unsigned 4294967295 and must become -1 again
// on loading. Operations are stored by name and read without regard to case.
TEST(ModifierXml, SavedGameRoundTripKeepsMinusOneAndReadsLowerCaseOperations)
{
    Modifier m = With("hp", MO_SUB, Float(2.5f));
    m.m_TimeOut = 1.5f;
    m.m_MagicPrototypeId = 12;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Modifier"));
    ASSERT_TRUE(m.SaveToXML(doc.get(), element.get()));
    EXPECT_STREQ("4294967295", element->GetAttribute("SenderID"));
    EXPECT_STREQ("12", element->GetAttribute("MagicPrototypeId"));
    EXPECT_STREQ("MO_SUB", element->GetAttribute("Operation"));
    EXPECT_STREQ("1.500", element->GetAttribute("TimeOut"));
    // Changed by hand after saving, so that loading has to cope with a lower-case operation and
    // has an upper-case name to keep.
    element->SetAttribute("Operation", "mo_sub");
    element->SetAttribute("PropertyName", "HP");
    doc->AppendChild(element.get());

    // Goes through text and a second parse, so the values must survive being written out and not
    // just stay in the same document.
    ref_ptr<XmlDocument> again = test::ParseXml(test::SaveXml(doc.get()));
    ref_ptr<XmlNode> read = test::FirstElement(again.get(), "Modifier");
    Modifier loaded;
    ASSERT_TRUE(loaded.LoadFromXML(again.get(), read.get()));
    EXPECT_EQ(-1, loaded.m_SenderID);
    EXPECT_EQ(12, loaded.m_MagicPrototypeId);
    EXPECT_EQ(MO_SUB, loaded.m_operation);
    EXPECT_FLOAT_EQ(1.5f, loaded.m_TimeOut);
    EXPECT_STREQ("HP", loaded.m_PropertyName.c_str());  // as written
    EXPECT_EQ(AIPARAM_FLOAT, loaded.m_value.GetType());
    EXPECT_FLOAT_EQ(2.5f, loaded.m_value.AsFloat());
}

// A sender beyond 32 bits wraps: 4294967301 is 2^32 + 5 and loads as 5. An unknown operation name
// and a missing one both load as MO_ADD.
TEST(ModifierXml, UnknownOperationsReadAsAddAndUnknownNumbersWriteAsAdd)
{
    ref_ptr<XmlDocument> doc = test::ParseXml(
        "<M Operation=\"MO_POW\" SenderID=\"-1\" /><N /><O Operation=\"Mo_Back\" SenderID=\"4294967301\" />");
    struct Row
    {
        const char* element;
        int operation;
        int sender;
    } rows[] = {{"M", MO_ADD, -1}, {"N", MO_ADD, -1}, {"O", MO_BACK, 5}};
    for (const Row& row : rows)
    {
        Modifier m;
        // Set beforehand so that the element without an Operation shows loading writes MO_ADD and
        // does not keep the old value.
        m.m_operation = MO_SET;
        ASSERT_TRUE(m.LoadFromXML(doc.get(), test::FirstElement(doc.get(), row.element).get()));
        EXPECT_EQ(row.operation, m.m_operation) << row.element;
        EXPECT_EQ(row.sender, m.m_SenderID) << row.element;
    }
    // An operation number outside the known ones is also written as MO_ADD, so saving never yields
    // a name that loading cannot read.
    EXPECT_STREQ("MO_ADD", Modifier::OperationName(7));
    EXPECT_STREQ("MO_DIV", Modifier::OperationName(MO_DIV));
}

}  // namespace
