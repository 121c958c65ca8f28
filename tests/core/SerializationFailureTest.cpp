// Object trees that cannot be read, or only in part, and extern references
// into other files: the exact log lines, their levels, and what stays in the
// tree.
#include "ObjectTreeSupport.h"
#include "XmlTestSupport.h"

#include "core/Serialization.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using test::TreeNode;

// Messages keeps a line that contains any of these, so log output from elsewhere does not disturb
// the exact comparisons.
const std::vector<std::string> kLoaderTexts = {"ChildNodeFrom", "ReadFromXmlNode", "Kernel::New"};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // pattern is not replaced again. The pattern must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Gives each test a fresh root, a temporary folder and the registered node classes. Members are
// destroyed in reverse order, so m_root and the children it owns go while their classes are still
// registered.
class ObjectTreeFailure : public ::testing::Test
{
protected:
    ObjectTreeFailure() { m_root.SetName("root"); }

    // Writes the files into the temporary folder; "@" in a text stands for
    // the folder.
    void Files(const std::map<std::string, std::string>& files)
    {
        // The contents are expanded as well as the names, so one file can refer to another by its
        // full path.
        for (const auto& f : files)
            test::WriteFile(m_dir.file(f.first), Dir(f.second));
    }
    std::string Dir(const std::string& text) const { return Replace(text, "@", m_dir.path()); }

    // Reads the children of a root element into m_root.
    bool Read(const std::string& children)
    {
        ref_ptr<XmlDocument> doc = test::Parse("<Node name='root'>" + Dir(children) + "</Node>");
        ref_ptr<XmlNode> element = test::Element(doc.get(), "Node");
        // Children are added to whatever m_root already holds, so a test that reads twice must
        // empty it or expect both sets.
        return m_root.ReadFromXmlNode(doc.get(), element.get());
    }

    test::TreeClasses m_classes;
    test::TempDir m_dir;
    TreeNode m_root;
};

// The name is stored before it is checked against the siblings, so the failed read leaves a
// renamed to "b" and stops before its children.
TEST_F(ObjectTreeFailure, ReadNameClashingWithASiblingFailsAndKeepsTheName)
{
    TreeNode* a = new TreeNode;
    a->SetName("a");
    TreeNode* b = new TreeNode;
    b->SetName("b");
    m_root.AddChild(b);
    m_root.AddChild(a);  // the first child named b is then another one
    // Created after the setup, so the log holds just what the read below writes.
    test::KernelLog log;
    ref_ptr<XmlDocument> doc = test::Parse("<Node name='b'><Node name='c' class='TreeNode'/></Node>");
    EXPECT_FALSE(a->ReadFromXmlNode(doc.get(), test::Element(doc.get(), "Node").get()));
    EXPECT_STREQ(a->GetName().c_str(), "b");
    EXPECT_EQ(test::Shape(&m_root), "root(b,b)");  // no child was read
    EXPECT_EQ(test::Messages(log, kLoaderTexts),
              std::vector<std::string>{"I ReadFromXmlNode: name = b conflicts with another child"});
    // Its own name is no clash.
    ref_ptr<XmlDocument> same = test::Parse("<Node name='b'/>");
    // Looking up "b" in the parent finds this very node first, which is not a clash.
    EXPECT_TRUE(b->ReadFromXmlNode(same.get(), test::Element(same.get(), "Node").get()));
}

TEST_F(ObjectTreeFailure, DuplicateChildNameCreatesNothing)
{
    TreeNode* x = new TreeNode;
    x->SetName("x");
    m_root.AddChild(new TreeNode);  // position 0
    m_root.AddChild(x);             // position 1
    ref_ptr<XmlDocument> doc = test::Parse("<Node name='x' class='TreeNode'/>");
    test::KernelLog log;
    // Asking for the number uses one up. If before is 10, the next call gives 11 when nothing was
    // constructed in between, and 12 if one object had been.
    int before = Object::NextObjectNumber();
    EXPECT_EQ(ChildNodeFromXmlNode(&m_root, doc.get(), test::Element(doc.get(), "Node").get()), nullptr);
    EXPECT_EQ(Object::NextObjectNumber(), before + 1);  // no object was constructed
    EXPECT_EQ(m_root.GetChildCount(), 2);
    EXPECT_EQ(test::Messages(log, kLoaderTexts),
              std::vector<std::string>{
                  "E ChildNodeFromXmlNode: node w/ same name already exists as a child: 'x', address = 1"});
}

TEST_F(ObjectTreeFailure, UnregisteredClassFailsTheParentAndKeepsTheSiblingsBefore)
{
    test::KernelLog log;
    // Reading stops at the first child that fails: a is already complete and stays, b is never
    // created and c is not reached.
    EXPECT_FALSE(Read("<Node name='a' class='TreeNode'><Node name='a1' class='TreeNode'/></Node>"
                      "<Node name='b' class='Nope'/><Node name='c' class='TreeNode'/>"));
    EXPECT_EQ(test::Shape(&m_root), "root(a(a1))");
    EXPECT_TRUE(m_root.Validate());
    EXPECT_EQ(test::Messages(log, kLoaderTexts),
              (std::vector<std::string>{"I Kernel::New -- class Nope is not registered ",
                                        "E ChildNodeFromXmlNode: Cannot load node: name = b"}));
}

TEST_F(ObjectTreeFailure, AChildFailingDeepInsideDestroysItsPartlyReadAncestors)
{
    test::KernelLog log;
    // The failure travels upwards. The element named bad fails a1, which fails a, and each level
    // logs its own line, so the innermost name comes first. The child named ok was read correctly
    // but goes with its parent a1.
    EXPECT_FALSE(Read("<Node name='a' class='TreeNode'><Node name='a1' class='TreeNode'>"
                      "<Node name='ok' class='TreeNode'/><Node name='bad' class='Nope'/></Node></Node>"));
    // a1 and a were destroyed with the children read into them (ASan checks
    // that nothing points at them).
    EXPECT_EQ(test::Shape(&m_root), "root");
    EXPECT_EQ(test::Messages(log, {"Cannot load node"}),
              (std::vector<std::string>{"E ChildNodeFromXmlNode: Cannot load node: name = bad",
                                        "E ChildNodeFromXmlNode: Cannot load node: name = a1",
                                        "E ChildNodeFromXmlNode: Cannot load node: name = a"}));
}

TEST_F(ObjectTreeFailure, AFailedLinkLeavesTheChildAttached)
{
    test::KernelLog log;
    // Link runs after the child is attached, so its failure leaves l in the tree. It still fails
    // the root's read, so the element named after is not reached.
    EXPECT_FALSE(Read("<Node name='l' class='LinkFailsNode'/><Node name='after' class='TreeNode'/>"));
    EXPECT_EQ(test::Shape(&m_root), "root(l)");
    EXPECT_EQ(test::Messages(log, kLoaderTexts),
              std::vector<std::string>{"E ChildNodeFromXmlNode: Cannot load node: name = l"});
}

// One reference that must fail. Paths in the files, the children and the expected lines may use
// "@" for the temporary folder.
struct ExternCase
{
    const char* label;
    std::map<std::string, std::string> files;
    const char* children;  // of the root element
    std::vector<std::string> lines;
};

TEST_F(ObjectTreeFailure, ExternReferencesThatCannotBeFollowed)
{
    const std::string prefabs = "<Prefabs><Node name='Tree' class='TreeNode'/></Prefabs>";
    // The reference is split at its first colon, so a drive letter is taken for the file name "c".
    // In the cycle cases the line names the reference that returns to a node still being followed:
    // A leads to B, and B's reference to A is refused. File names that differ in case count as the
    // same file there, while node names must match exactly.
    const ExternCase cases[] = {
        {"no colon", {}, "<Node name='e' extern='nocolon.xml'/>",
         {"I ChildNodeFromXmlFile: invalid 'extern' format :nocolon.xml"}},
        {"drive letter", {}, "<Node name='e' extern='c:\\data\\p.xml:Tree'/>",
         {"I ChildNodeFromXmlFile: ReadXmlFile: Cannot open file c"}},
        {"missing file", {}, "<Node name='e' extern='@/none.xml:Tree'/>",
         {"I ChildNodeFromXmlFile: ReadXmlFile: Cannot open file @/none.xml"}},
        {"unparsable file", {{"bad.xml", "<Prefabs><Node"}}, "<Node name='e' extern='@/bad.xml:Tree'/>",
         {"I ChildNodeFromXmlFile: ReadXmlFile: Cannot parse file @/bad.xml"}},
        {"no Prefabs", {{"p.xml", "<Items><Node name='Tree' class='TreeNode'/></Items>"}},
         "<Node name='e' extern='@/p.xml:Tree'/>",
         {"I ChildNodeFromXmlFile: Prefabs node should be root node in @/p.xml:Tree"}},
        {"node missing", {{"p.xml", prefabs}}, "<Node name='e' extern='@/p.xml:Bush'/>",
         {"I ChildNodeFromXmlFile: cannot find Bush in @/p.xml"}},
        {"node name is exact", {{"p.xml", prefabs}}, "<Node name='e' extern='@/p.xml:tree'/>",
         {"I ChildNodeFromXmlFile: cannot find tree in @/p.xml"}},
        {"two-file cycle",
         {{"a.xml", "<Prefabs><Node name='A' extern='@/b.xml:B'/></Prefabs>"},
          {"b.xml", "<Prefabs><Node name='B' extern='@/a.xml:A'/></Prefabs>"}},
         "<Node name='e' extern='@/a.xml:A'/>", {"I ChildNodeFromXmlFile: extern reference cycle: @/a.xml:A"}},
        {"cycle through the file's name in another case",
         {{"a.xml", "<Prefabs><Node name='A' extern='@/A.XML:A'/></Prefabs>"}},
         "<Node name='e' extern='@/a.xml:A'/>", {"I ChildNodeFromXmlFile: extern reference cycle: @/A.XML:A"}},
        {"self-reference", {{"s.xml", "<Prefabs><Node name='S' extern='@/s.xml:S'/></Prefabs>"}},
         "<Node name='e' extern='@/s.xml:S'/>", {"I ChildNodeFromXmlFile: extern reference cycle: @/s.xml:S"}},
    };
    for (const ExternCase& c : cases)
    {
        Files(c.files);
        // A new log for each case leaves out the lines of the cases before it.
        test::KernelLog log;
        EXPECT_FALSE(Read(c.children)) << c.label;
        // A failed reference attaches nothing, so the next case starts with an empty root again.
        EXPECT_EQ(m_root.GetChildCount(), 0) << c.label;
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
            expected.push_back(Dir(line));
        EXPECT_EQ(test::Messages(log, kLoaderTexts), expected) << c.label;
    }
}

TEST_F(ObjectTreeFailure, ReferringElementOverridesTheExternNode)
{
    // The node named Other comes first to show that the target is found by its name and not by its
    // position.
    Files({{"p.xml", "<Prefabs><Node name='Other' class='TreeNode'/>"
                     "<Node name='Tree' class='TreeNode' value='7'><Node name='leaf' class='TreeNode'/></Node>"
                     "</Prefabs>"}});
    test::KernelLog log;
    // Asserted, because the cast below needs the child to exist.
    ASSERT_TRUE(Read("<Node name='oak' extern='@/p.xml:Tree' value='9'><Node name='acorn' class='TreeNode'/></Node>"));
    // The extern node's leaf comes first, then the acorn from the referring element, whose name
    // and value also replace those of the extern node.
    EXPECT_EQ(test::Shape(&m_root), "root(oak(leaf,acorn))");
    auto* oak = static_cast<TreeNode*>(m_root.GetFirstChild());
    EXPECT_STREQ(oak->m_value.c_str(), "9");
    // Read once from the extern node and once from the referring element, and linked both times,
    // yet attached to the root just once.
    EXPECT_EQ(oak->m_reads, 2);
    EXPECT_EQ(oak->m_links, 2);
    EXPECT_EQ(m_root.m_adds, 1);
    EXPECT_TRUE(test::Messages(log, kLoaderTexts).empty());
}

TEST_F(ObjectTreeFailure, AFailedSecondReadKeepsTheExternNodeAttached)
{
    Files({{"p.xml", "<Prefabs><Node name='Tree' class='TreeNode'/><Node name='Bush' class='TreeNode'/></Prefabs>"}});
    TreeNode* bush = new TreeNode;
    bush->SetName("Bush");
    m_root.AddChild(bush);
    test::KernelLog log;
    // The first read, from the file, succeeds and attaches the node. The second, from the
    // referring element, renames it to x and then fails on y, and it does not undo the attachment.
    EXPECT_FALSE(Read("<Node name='x' extern='@/p.xml:Tree'><Node name='y' class='Nope'/></Node>"));
    EXPECT_EQ(test::Shape(&m_root), "root(Bush,x)");
    EXPECT_EQ(test::Messages(log, kLoaderTexts),
              (std::vector<std::string>{"I Kernel::New -- class Nope is not registered ",
                                        "E ChildNodeFromXmlNode: Cannot load node: name = y",
                                        "E ChildNodeFromXmlNode: Cannot load node: name = x"}));
}

TEST_F(ObjectTreeFailure, ExternChainsStopBeyondSixteenLevels)
{
    // N0 refers to N1 and so on; the last one is a real node.
    auto chain = [&](int links) {
        std::string s = "<Prefabs>";
        for (int i = 0; i < links; ++i)
            s += "<Node name='N" + std::to_string(i) + "' extern='@/chain.xml:N" + std::to_string(i + 1) + "'/>";
        s += "<Node name='N" + std::to_string(links) + "' class='TreeNode'/></Prefabs>";
        Files({{"chain.xml", s}});
    };
    // The element e refers to N0, and N0 to N14 each refer to the next node, which makes 1 + 15 =
    // 16 references ending at the real node N15.
    chain(15);  // sixteen references in a row
    ASSERT_TRUE(Read("<Node name='e' extern='@/chain.xml:N0'/>"));
    EXPECT_EQ(test::Shape(&m_root), "root(e)");
    // Removes e, so the second read starts from an empty root and cannot fail on a duplicate name.
    m_root.RemoveAllChildren();

    // One link more makes seventeen references. The last, to N16, is refused with the cycle
    // message although the chain has no loop.
    chain(16);
    test::KernelLog log;
    EXPECT_FALSE(Read("<Node name='e' extern='@/chain.xml:N0'/>"));
    EXPECT_EQ(m_root.GetChildCount(), 0);
    EXPECT_EQ(test::Messages(log, kLoaderTexts),
              std::vector<std::string>{Dir("I ChildNodeFromXmlFile: extern reference cycle: @/chain.xml:N16")});
}

}  // namespace
