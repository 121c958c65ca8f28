// Object trees written to and read from XML: layout, order, left-out
// children, default names and the text forms.
#include "ObjectTreeSupport.h"
#include "XmlTestSupport.h"

#include "core/Serialization.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

using test::ItemNode;
using test::TreeNode;

// gtest builds a fresh fixture for each test, so m_classes is constructed before the test body and
// destroyed after it. The text-form tests further down handle no trees and run without it.
class ObjectTree : public ::testing::Test
{
protected:
    test::TreeClasses m_classes;
};

// Saves object as the document's root element "Node".
std::string SaveTree(Object* object)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // The element is attached to the document before the object fills it, so what the object
    // writes already belongs to the document that gets saved.
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    doc->AppendChild(element.get());
    // EXPECT, because the ASSERT macros return without a value and cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(object->SaveToXmlNode(doc.get(), element.get()));
    return test::Save(doc.get());
}

bool ReadTree(Object* object, const std::string& text)
{
    ref_ptr<XmlDocument> doc = test::Parse(text);
    ref_ptr<XmlNode> element = test::Element(doc.get(), "Node");
    // A text without a Node element answers false before the object is touched.
    return element.get() && object->ReadFromXmlNode(doc.get(), element.get());
}

template <class T>
T* Add(Object* parent, const char* name)
{
    // No test deletes the child it gets back. The returned pointer is used while the parent, a
    // local of the test, is still alive.
    T* child = new T;
    child->SetName(name);
    parent->AddChild(child);
    return child;
}

TEST_F(ObjectTree, ThreeLevelsSaveAsWrittenAndReadBackToTheSameBytes)
{
    TreeNode root;
    root.SetName("root");
    root.m_value = "r";
    TreeNode* a = Add<TreeNode>(&root, "a");
    a->m_value = "1";
    Add<TreeNode>(a, "a1");
    ItemNode* a2 = Add<ItemNode>(a, "a2");
    a2->m_itemId = 5;
    Add<TreeNode>(a2, "deep");
    Add<TreeNode>(&root, "skipped")->SetSaveFlag(false);
    Add<ItemNode>(&root, "noItem");  // reports -1
    Add<Object>(&root, "b");

    std::string first = SaveTree(&root);
    // The comparison is byte for byte, so a change in indentation, attribute order or number
    // format shows up here.
    EXPECT_EQ(first, test::ReadFile(PV_TEST_DATA "/objtree/tree.xml"));

    TreeNode copy;
    ASSERT_TRUE(ReadTree(&copy, first));
    // Shape puts children in parentheses, in order. Neither "skipped" nor "noItem" appears, so
    // both were left out of the text.
    EXPECT_EQ(test::Shape(&copy), "root(a(a1,a2(deep)),b)");
    EXPECT_TRUE(copy.Validate());
    // This is an ASSERT because the cast below is valid only for a TreeNode.
    ASSERT_TRUE(copy.GetFirstChild()->IsKindOf("TreeNode"));
    EXPECT_STREQ(static_cast<TreeNode*>(copy.GetFirstChild())->m_value.c_str(), "1");
    EXPECT_EQ(SaveTree(&copy), first);
}

TEST_F(ObjectTree, EachNewChildIsReadAttachedAndLinkedOnce)
{
    TreeNode root;
    ASSERT_TRUE(ReadTree(&root, "<Node name='r' class='TreeNode'><Node name='x' class='TreeNode'>"
                                "<Node name='y' class='TreeNode'/></Node></Node>"));
    auto* x = static_cast<TreeNode*>(root.GetFirstChild());
    auto* y = static_cast<TreeNode*>(x->GetFirstChild());
    // Each parent counts its own direct child: root counts x, and x counts y.
    EXPECT_EQ(root.m_adds, 1);
    EXPECT_EQ(x->m_adds, 1);
    for (TreeNode* n : {x, y})
    {
        EXPECT_EQ(n->m_reads, 1) << n->GetName().c_str();
        EXPECT_EQ(n->m_links, 1) << n->GetName().c_str();
    }
    // The root was read, not created: nobody links it but its owner.
    EXPECT_EQ(root.m_links, 0);
}

TEST_F(ObjectTree, OnlyElementsNamedNodeBecomeChildren)
{
    TreeNode root;
    // The decoys carry class='TreeNode' too, so the element's name alone decides. Text and a
    // comment spelling Node make no child, and the lower-case element shows that case matters.
    ASSERT_TRUE(ReadTree(&root, "<Node name='r'><Other name='o' class='TreeNode'/>Node<!--Node-->"
                                "<Node name='n' class='TreeNode'/><node name='lower' class='TreeNode'/></Node>"));
    EXPECT_EQ(test::Shape(&root), "r(n)");
}

TEST_F(ObjectTree, MissingNameReadsAsEmpty)
{
    TreeNode root;
    // The earlier name shows that reading replaces it and does not keep it when the attribute is
    // missing.
    root.SetName("before");
    ASSERT_TRUE(ReadTree(&root, "<Node class='TreeNode'/>"));
    EXPECT_STREQ(root.GetName().c_str(), "");
}

TEST_F(ObjectTree, UnnamedObjectsTakeConsecutiveDefaultNamesFromTheSharedCounter)
{
    test::KernelLog log;
    TreeNode first, second;
    // Clearing the name makes SaveTree supply a default one.
    first.SetName("");
    second.SetName("");
    // The counter is read after both nodes exist, so constructing them cannot shift the numbers.
    // If the call returns 41, the names are Node42 and Node43, and the plain Object below gets
    // Object44 on construction.
    int n = Object::NextObjectNumber() + 1;  // the number the next name takes
    SaveTree(&first);
    SaveTree(&second);
    EXPECT_EQ(std::string(first.GetName().c_str()), "Node" + std::to_string(n));
    EXPECT_EQ(std::string(second.GetName().c_str()), "Node" + std::to_string(n + 1));
    Object next;
    EXPECT_EQ(std::string(next.GetName().c_str()), "Object" + std::to_string(n + 2));
    // Exactly two warnings: the Object that got its default name in its constructor adds none.
    EXPECT_EQ(test::Messages(log, {"node have no name"}),
              (std::vector<std::string>{"I Warning: node have no name, added default",
                                        "I Warning: node have no name, added default"}));
}

TEST_F(ObjectTree, AnUnnamedChildIsNamedWhenItsParentIsWritten)
{
    TreeNode root;
    root.SetName("root");
    TreeNode* child = Add<TreeNode>(&root, "");
    std::string text = SaveTree(&root);
    // With an empty name the search below would look for name="" and prove nothing about a
    // default.
    ASSERT_FALSE(child->GetName().empty());
    EXPECT_NE(text.find(std::string("name=\"") + child->GetName().c_str() + "\""), std::string::npos);
}

TEST_F(ObjectTree, ADefaultNameASiblingAlreadyHasIsSkipped)
{
    TreeNode root;
    root.SetName("root");
    TreeNode* named = Add<TreeNode>(&root, "");
    TreeNode* unnamed = Add<TreeNode>(&root, "");
    int n = Object::NextObjectNumber() + 1;  // the next default name's number
    // The sibling occupies the very name the counter would give next. With n = 42 it is called
    // Node42, so the unnamed child must become Node43.
    named->SetName(("Node" + std::to_string(n)).c_str());
    std::string text = SaveTree(&root);
    EXPECT_EQ(std::string(unnamed->GetName().c_str()), "Node" + std::to_string(n + 1));
    TreeNode copy;
    EXPECT_TRUE(ReadTree(&copy, text));
    EXPECT_EQ(copy.GetChildCount(), 2);
}

// ---------------------------------------------------------------------------
// Text forms

TEST(TextForms, Vectors)
{
    // Reading stops at the first thing that is not a number, and the components not reached stay
    // 0: "1 x 3" gives 1, 0, 0. A fourth number is ignored.
    struct Case
    {
        const char* text;
        float x, y, z;
    } cases[] = {
        {nullptr, 0, 0, 0}, {"", 0, 0, 0},          {"1", 1, 0, 0},     {"1 2", 1, 2, 0},
        {"1.5 -2 3.25", 1.5f, -2, 3.25f},           {"  4\t5\n6", 4, 5, 6}, {"junk", 0, 0, 0},
        {"1 x 3", 1, 0, 0}, {"7 8 9 10", 7, 8, 9}, {"1e2 .5 -0", 100, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        CVector v = StrToVector(c.text);
        EXPECT_FLOAT_EQ(v.x, c.x) << (c.text ? c.text : "null");
        EXPECT_FLOAT_EQ(v.y, c.y) << (c.text ? c.text : "null");
        EXPECT_FLOAT_EQ(v.z, c.z) << (c.text ? c.text : "null");
    }
}

TEST(TextForms, Quaternions)
{
    // Missing components come from the identity, so "1 2" gives 1, 2, 0, 1. Four written zeros are
    // kept as they are.
    struct Case
    {
        const char* text;
        float x, y, z, w;
    } cases[] = {
        {nullptr, 0, 0, 0, 1}, {"", 0, 0, 0, 1},  {"0.5 0.5 0.5 0.5", 0.5f, 0.5f, 0.5f, 0.5f},
        {"1 2", 1, 2, 0, 1},   {"1 2 3", 1, 2, 3, 1}, {"x", 0, 0, 0, 1}, {"0 0 0 0", 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Quaternion q = StrToQuaternion(c.text);
        const char* label = c.text ? c.text : "null";
        EXPECT_FLOAT_EQ(q.x, c.x) << label;
        EXPECT_FLOAT_EQ(q.y, c.y) << label;
        EXPECT_FLOAT_EQ(q.z, c.z) << label;
        EXPECT_FLOAT_EQ(q.w, c.w) << label;
    }
}

TEST(TextForms, IntFlags)
{
    // The leading integer decides: "1x" is true, "x1" has none and is false. A number too large
    // for an int still counts as true.
    struct Case
    {
        const char* text;
        bool value;
    } cases[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"1", true},  {"-1", true},
        {" 2", true},     {"00", false}, {"x1", false}, {"1x", true}, {"99999999999999999999", true},
        {"-0", false},    {"+3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToIntFlag(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(TextForms, WrittenWithThreeAndFourDecimals)
{
    CStr out;
    VectorToStr(out, CVector(1, -2.5f, 1.0f / 3));
    EXPECT_STREQ(out.c_str(), "1.000 -2.500 0.333");
    // Rounding at the third decimal: 0.0004 becomes 0.000 and -0.0006 becomes -0.001. Large values
    // get no exponent.
    VectorToStr(out, CVector(0.0004f, 1234567.f, -0.0006f));
    EXPECT_STREQ(out.c_str(), "0.000 1234567.000 -0.001");
    QuaternionToStr(out, Quaternion());
    EXPECT_STREQ(out.c_str(), "0.0000 0.0000 0.0000 1.0000");
    QuaternionToStr(out, Quaternion(0.70710678f, 0, -0.70710678f, 0.12345f));
    EXPECT_STREQ(out.c_str(), "0.7071 0.0000 -0.7071 0.1235");
}

TEST(TextForms, CommaLocaleChangesNothing)
{
    test::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale";
    CStr out;
    VectorToStr(out, CVector(1.5f, 2, 3));
    EXPECT_STREQ(out.c_str(), "1.500 2.000 3.000");
    // A reader that followed the locale would stop at the point in "1.500" and give 1, 0, 0.
    CVector v = StrToVector(out.c_str());
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 3);
    QuaternionToStr(out, Quaternion(0.25f, 0, 0, 1));
    EXPECT_FLOAT_EQ(StrToQuaternion(out.c_str()).x, 0.25f);
}

}  // namespace
