/*
 * Checks the XML document wrapper from parsing through navigation and editing to saving. Most
 * tests parse a string or build a tree from nodes, move reusable cursor nodes over it, and compare
 * the saved text or the values read back. Nodes and attribute cursors are wrappers that point into
 * the tree, so several tests change the tree through one wrapper and read it through another.
 * Failure tests save over an existing file and expect the save to be refused, the close to report
 * it and the old bytes to remain.
 */
#include "XmlTestSupport.h"

#include "core/KernelAlloc.h"
#include "core/XmlTiny.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using test::Cursor;
using test::Parse;
using test::Save;

// The new element is held by the returned ref_ptr and is not part of the tree until it is appended
// somewhere.
ref_ptr<XmlNode> Element(XmlDocument* doc, const char* tag)
{
    return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, tag));
}

// Reads an expected output from the test data directory named by PV_TEST_DATA, as raw text to be
// compared byte for byte.
std::string Golden(const char* name)
{
    return test::ReadFile(std::string(PV_TEST_DATA) + "/xml/" + name);
}

// The tree has one example of each case the layout treats in its own way: a comment, an empty
// attribute, quotes in a value, an element with text, nested elements and a comment behind the
// root.
TEST(XmlDocument, ADocumentBuiltInCodeSavesInTheEngineLayout)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root = Element(doc.get(), "DialogsResource");
    ASSERT_TRUE(doc->AppendChild(root.get()));
    ref_ptr<XmlNode> folder(doc->CreateNode(XML_NODE_COMMENT, "ignored"));
    // Creating a comment drops the text passed in, so a comment always needs a SetValue call
    // afterwards. The other tests pass null here for that reason.
    EXPECT_STREQ("", folder->GetValue());
    folder->SetValue("Root/Folder");
    root->AppendChild(folder.get());
    ref_ptr<XmlNode> r1 = Element(doc.get(), "Reply");
    r1->SetAttribute("Name", "r1");
    r1->SetAttribute("Text", "say \"hi\"");
    r1->SetAttribute("Empty", "");
    root->AppendChild(r1.get());
    ref_ptr<XmlNode> r2 = Element(doc.get(), "Reply");
    r2->SetAttribute("Name", "r2");
    ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_TEXT, "a & b <c> Привет"));
    r2->AppendChild(text.get());
    root->AppendChild(r2.get());
    ref_ptr<XmlNode> list = Element(doc.get(), "List");
    ref_ptr<XmlNode> item = Element(doc.get(), "Item");
    item->SetAttribute("v", "1");
    list->AppendChild(item.get());
    root->AppendChild(list.get());
    ref_ptr<XmlNode> trailing(doc->CreateNode(XML_NODE_COMMENT, nullptr));
    trailing->SetValue("behind the root");
    doc->AppendChild(trailing.get());
    bool ok = false;
    EXPECT_EQ(Golden("layout.xml"), Save(doc.get(), &ok));
    EXPECT_TRUE(ok);
}

TEST(XmlDocument, AnExistingDeclarationIsKept)
{
    ref_ptr<XmlDocument> doc = Parse("<?xml version=\"1.1\" encoding=\"utf-8\"?><a/>");
    EXPECT_EQ("<?xml version=\"1.1\" encoding=\"utf-8\" ?>\n<a />\n", Save(doc.get()));
    // GetDeclaration hands out copies that the caller frees with KFree. A part the declaration
    // does not have stays null, as standalone does here, so there is nothing to free for it.
    char *version = nullptr, *encoding = nullptr, *standalone = nullptr;
    doc->GetDeclaration(&version, &encoding, &standalone);
    EXPECT_STREQ("1.1", version);
    EXPECT_STREQ("utf-8", encoding);
    EXPECT_EQ(nullptr, standalone);
    KFree(version);
    KFree(encoding);
    // Null means "leave this part as it is": the version stays 1.1 while the encoding is replaced
    // and standalone is added.
    doc->SetDeclaration(nullptr, "windows-1251", "no");
    EXPECT_EQ("<?xml version=\"1.1\" encoding=\"windows-1251\" standalone=\"no\" ?>\n<a />\n", Save(doc.get()));
}

TEST(XmlDocument, ADeclarationBehindTheRootDoesNotCount)
{
    ref_ptr<XmlDocument> doc = Parse("<!--c--><a/><?xml version=\"2.0\"?>");
    // The late declaration is neither honoured nor written again; a default one is put in front
    // instead. The leading comment follows it on the same line, and the root starts a new one.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?><!--c-->\n<a />\n",
              Save(doc.get()));
}

// Text at document level can only come from a CDATA section, and only a
// CDATA section writes it so that the file reads again.
TEST(XmlDocument, DocumentLevelTextSavesSoThatTheFileReadsAgain)
{
    // The cases put the section before a declaration, before the root without one, and behind a
    // declaration with markup characters inside. The last is an empty section, which has no text
    // that could hold its place.
    const char* files[] = {
        "<![CDATA[a]]><?xml version=\"1.0\"?><r/>",
        "<![CDATA[a]]><r/>",
        "<?xml version=\"1.0\"?><![CDATA[<b> & c]]><!--x--><r/>",
        "<![CDATA[]]><r/>",
    };
    for (const char* file : files)
    {
        bool ok = false;
        ref_ptr<XmlDocument> doc = Parse(file, &ok);
        ASSERT_TRUE(ok) << file;
        const std::string first = Save(doc.get());
        ref_ptr<XmlDocument> again = Parse(first, &ok);
        EXPECT_TRUE(ok) << file << "\n" << first;
        // Comparing the second save with the first shows that nothing is added or lost on each
        // round, such as another declaration.
        EXPECT_EQ(first, Save(again.get())) << file;
        ref_ptr<XmlNode> r = Cursor(again.get());
        EXPECT_TRUE(again->FirstChild(r.get(), "r")) << first;
    }
    // A text made in code may hold what ends a CDATA section.
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // A CDATA section ends at the first "]]>", so this text cannot go into a single section
    // unchanged.
    ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_TEXT, "x]]>y"));
    doc->AppendChild(text.get());
    doc->AppendChild(Element(doc.get(), "r").get());
    const std::string first = Save(doc.get());
    bool ok = false;
    ref_ptr<XmlDocument> again = Parse(first, &ok);
    ASSERT_TRUE(ok) << first;
    std::string read;
    ref_ptr<XmlNode> node = Cursor(again.get());
    // The text may come back as more than one node, so the pieces are joined before comparing. The
    // cursor is both the starting point and the result of NextSibling, which moves it along in
    // place.
    for (bool more = again->FirstChild(node.get(), nullptr); more; more = node->NextSibling(node.get(), nullptr))
        if (node->IsType(XML_NODE_TEXT))
            read += node->GetValue();
    EXPECT_EQ("x]]>y", read) << first;
}

TEST(XmlDocument, TextsAndValuesReadBackAsTheyWereSaved)
{
    // The samples cover markup characters, text that already looks like an entity, outer blanks,
    // tabs, line breaks and bytes that are not valid UTF-8. "&amp;" must come back as those five
    // characters, so its ampersand has to be escaped when it is written.
    const char* samples[] = {
        "<", ">", "&", "a & b & c", "\"", "'", "both \" and ' quotes", "&#x41; stays literal", "&amp;",
        "]]>", "Привет, мир", "\xff\x80\x98", "  leading and trailing  ", "tab\there", "line\nbreak",
    };
    for (const char* s : samples)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root = Element(doc.get(), "r");
        root->SetAttribute("v", s);
        ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_TEXT, s));
        // The same sample goes into an attribute and into a text node, since the two places have
        // different characters to escape.
        root->AppendChild(text.get());
        doc->AppendChild(root.get());
        std::string first = Save(doc.get());
        bool ok = false;
        ref_ptr<XmlDocument> again = Parse(first, &ok);
        ASSERT_TRUE(ok) << s << "\n" << first;
        ref_ptr<XmlNode> r = Cursor(again.get());
        ASSERT_TRUE(again->FirstChild(r.get(), "r")) << s;
        EXPECT_STREQ(s, r->GetAttribute("v")) << first;
        ref_ptr<XmlNode> t = Cursor(again.get());
        ASSERT_TRUE(r->FirstChild(t.get(), nullptr)) << s;
        EXPECT_TRUE(t->IsType(XML_NODE_TEXT));
        EXPECT_STREQ(s, t->GetValue()) << first;
        EXPECT_EQ(first, Save(again.get())) << s;  // stable from the second save on
    }
}

TEST(XmlDocument, OlderFilesStillRead)
{
    bool ok = false;
    // The input uses forms a parser has to accept whatever the printer writes: single quotes
    // around a value with double quotes in it, the five named entities and a character given by
    // its hexadecimal number, where 41 is "A".
    ref_ptr<XmlDocument> doc = Parse(
        "<r a='say \"x\"' b=\"&amp;&lt;&gt;&quot;&apos;\" c=\"&#x41;\"><!--Root/A&amp;B-->x &amp; y</r>", &ok);
    ASSERT_TRUE(ok);
    ref_ptr<XmlNode> r = Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(r.get(), "r"));
    EXPECT_STREQ("say \"x\"", r->GetAttribute("a"));
    EXPECT_STREQ("&<>\"'", r->GetAttribute("b"));
    EXPECT_STREQ("A", r->GetAttribute("c"));
    ref_ptr<XmlNode> c = Cursor(doc.get());
    r->FirstChild(c.get(), nullptr);
    EXPECT_TRUE(c->IsType(XML_NODE_COMMENT));
    EXPECT_STREQ("Root/A&amp;B", c->GetValue());  // comments hold no entities
    // The same cursor is source and target: it steps from the comment to the text node behind it,
    // where entities are decoded.
    c->NextSibling(c.get(), nullptr);
    EXPECT_STREQ("x & y", c->GetValue());
}

TEST(XmlDocument, ACommentXmlCannotHoldFailsTheSaveAndKeepsTheOldFile)
{
    // XML forbids "--" inside a comment and a "-" right before its end, because the closing mark
    // would then be misread. The three values hit the first rule, the second, and both at once.
    for (const char* bad : {"a--b", "ends with -", "--"})
    {
        test::TempDir dir;
        std::string target = dir.file("replies.xml");
        test::WriteFile(target, "old file");
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root = Element(doc.get(), "DialogsResource");
        ref_ptr<XmlNode> folder(doc->CreateNode(XML_NODE_COMMENT, nullptr));
        folder->SetValue(bad);
        root->AppendChild(folder.get());
        doc->AppendChild(root.get());
        test::KernelLog log;
        RawFile f;
        ASSERT_EQ(0, f.Open(target.c_str(), FILE_MODE_WRITE));
        EXPECT_FALSE(doc->SaveToFile(&f)) << bad;
        // Closing has to report the failed save too, since a successful close would be the point
        // where the new content takes the place of the old.
        EXPECT_NE(0, f.Close());
        EXPECT_EQ("old file", test::ReadFile(target)) << bad;
        EXPECT_TRUE(log.Contains("XmlDocument::SaveToFile error")) << bad;
    }
}

// The print checks every node it reaches: a node that cannot be written is
// found wherever it sits (deep, last, behind siblings and their subtrees),
// and a clean tree of the same shape saves.
TEST(XmlDocument, AnUnwritableNodeIsFoundAnywhereInTheTree)
{
    // The %s marks where the node goes: deep inside, last behind nested siblings, first before
    // them, or in the middle of a mixed element. A walk that stops early or skips a level on its
    // way back would miss at least one of these places.
    const char* shapes[] = {
        "<a><b><c><d>%s</d></c></b></a>",
        "<a><b/><c><d/><e/></c><f><g><h/></g>%s</f></a>",
        "<a><b><c/></b><b><c/></b>%s</a>",
        "<a>%s<b><c><d/></c></b><e/></a>",
        "<a><b x='1'><c/>t<d>%s</d></b><e/><f/></a>",
    };
    for (const char* shape : shapes)
        for (const char* node : {"<!--bad--comment-->", "<!--bad-->", "<!DOCTYPE x>"})
        {
            char text[256];
            // The shape serves as the format string, so each one must hold exactly one %s and no
            // other percent sign, and the result must fit into 256 bytes.
            snprintf(text, sizeof text, shape, node);
            ref_ptr<XmlDocument> doc = Parse(text);
            ASSERT_TRUE(doc) << text;
            // The parser takes a comment with "--" inside, which XML cannot
            // write back; the other two are written as they were read.
            const bool bad = std::string(node) == "<!--bad--comment-->";
            bool ok = !bad;
            test::KernelLog log;
            std::string saved = Save(doc.get(), &ok);
            EXPECT_EQ(!bad, ok) << text;
            EXPECT_EQ(bad, log.Contains("cannot write the node")) << text;
            if (!bad)
            {
                // The first six characters are enough to find the node again: "<!--ba" for the
                // comment and "<!DOCT" for the document type.
                EXPECT_NE(std::string::npos, saved.find(std::string(node).substr(0, 6))) << saved;
            }
        }
}

// What cannot be written is found while the tree is printed: a bad node
// met after the printer has already written a buffer or more still fails
// the save, keeps the old file and writes nothing after itself.
TEST(XmlDocument, AnUnwritableNodeBehindManyWrittenBytesKeepsTheOldFile)
{
    // With 0 elements the bad comment is met before a buffer has been filled. With 5,000, each
    // carrying a text of 52 characters, at least 260,000 bytes come before it.
    for (int elements : {0, 5000})  // 5,000 elements print well past one buffer
    {
        test::TempDir dir;
        std::string target = dir.file("big.xml");
        test::WriteFile(target, "old file");
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root = Element(doc.get(), "DialogsResource");
        doc->AppendChild(root.get());
        for (int i = 0; i < elements; ++i)
        {
            ref_ptr<XmlNode> reply = Element(doc.get(), "Reply");
            reply->SetAttribute("text", "a line long enough to fill the printer's buffer soon");
            root->AppendChild(reply.get());
        }
        ref_ptr<XmlNode> comment(doc->CreateNode(XML_NODE_COMMENT, nullptr));
        comment->SetValue("a--b");
        root->AppendChild(comment.get());
        test::KernelLog log;
        RawFile f;
        ASSERT_EQ(0, f.Open(target.c_str(), FILE_MODE_WRITE));
        EXPECT_FALSE(doc->SaveToFile(&f)) << elements;
        EXPECT_NE(0, f.Close());
        EXPECT_EQ("old file", test::ReadFile(target)) << elements;
        EXPECT_TRUE(log.Contains("cannot write the node \"a--b\"")) << elements;
        // The log must blame the node and not the file, so the two reasons for a failed save stay
        // apart.
        EXPECT_FALSE(log.Contains("a write failed")) << elements;
    }
}

TEST(XmlDocument, AFailedWriteFailsTheSaveAndKeepsTheOldFile)
{
    test::TempDir dir;
    std::string target = dir.file("t.xml");
    test::WriteFile(target, "old");
    ref_ptr<XmlDocument> doc = Parse("<a><b/></a>");
    RawFile f;
    ASSERT_EQ(0, f.Open(target.c_str(), FILE_MODE_WRITE));
    {
        // The write is cut to 10 bytes without an error code, so only the short count tells that
        // something went wrong. The block ends the fault before Close, which must still remember
        // the failure.
        test::FileFault fault(FILECALL_WRITE, "~pv", 0, 10);
        EXPECT_FALSE(doc->SaveToFile(&f));
    }
    EXPECT_NE(0, f.Close());
    EXPECT_EQ("old", test::ReadFile(target));
}

// A name is compared with the value of a node, whatever its kind. The comment holds the text
// "Reply" and is therefore found along with the two elements, so code that wants elements must
// check the kind as well.
TEST(XmlDocument, NavigationByNameMatchesAnyKind)
{
    ref_ptr<XmlDocument> doc = Parse("<root><!--Reply--><Other/><Reply n='1'/>text<Reply n='2'/></root>");
    ref_ptr<XmlNode> root = Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(root.get(), "root"));
    ref_ptr<XmlNode> c = Cursor(doc.get());
    std::vector<std::string> seen;
    // A step that finds nothing leaves the cursor null, and this ends the loop.
    for (root->FirstChild(c.get(), "Reply"); !c->IsNull(); c->NextSibling(c.get(), "Reply"))
        seen.push_back(c->IsType(XML_NODE_COMMENT) ? "comment" : c->GetAttribute("n"));
    EXPECT_EQ((std::vector<std::string>{"comment", "1", "2"}), seen);
    EXPECT_TRUE(root->LastChild(c.get(), nullptr));
    EXPECT_STREQ("2", c->GetAttribute("n"));
    EXPECT_TRUE(c->PreviousSibling(c.get(), nullptr));
    EXPECT_TRUE(c->IsType(XML_NODE_TEXT));
    EXPECT_FALSE(c->IsType(XML_NODE_ELEMENT));
    EXPECT_TRUE(root->GetParent(c.get()));
    EXPECT_TRUE(c->IsType(XML_NODE_DOCUMENT));
    // The document has no parent. The call answers false and also clears the cursor, which then is
    // of no kind and has no content.
    EXPECT_FALSE(c->GetParent(c.get()));
    EXPECT_TRUE(c->IsNull());
    EXPECT_FALSE(c->IsType(XML_NODE_ELEMENT));
    EXPECT_FALSE(c->HasContent());
}

TEST(XmlDocument, CreateNodeByKind)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // Kind 0 makes an empty wrapper to be used as a cursor. Kinds 1, 6 and 7 are refused with
    // null, and kinds 3 and 4 are made but ignore the text passed in.
    struct Row
    {
        int kind;
        bool made;
        const char* value;
    } rows[] = {{0, true, nullptr}, {1, false, nullptr}, {2, true, "tag"}, {3, true, ""},
                {4, true, ""},      {5, true, "tag"},    {6, false, nullptr}, {7, false, nullptr}};
    for (const Row& row : rows)
    {
        ref_ptr<XmlNode> n(doc->CreateNode(row.kind, "tag"));
        EXPECT_EQ(row.made, n.get() != nullptr) << row.kind;
        if (!n)
            continue;
        EXPECT_EQ(row.kind == 0, n->IsNull()) << row.kind;
        // An empty wrapper denies even its own kind 0, so IsNull is the question to ask about it.
        EXPECT_EQ(row.kind != 0, n->IsType(row.kind)) << row.kind;
        if (row.value)
        {
            EXPECT_STREQ(row.value, n->GetValue()) << row.kind;
        }
    }
}

// Objects start with a count of 0, so a single Release takes it to -1 and must destroy the object,
// just as reaching 0 does after an AddRef. The memory total at the end shows that both objects are
// gone.
TEST(XmlDocument, OneReleaseDestroysAnObjectNobodyHeld)
{
    size_t before = g_Kernel->GetMemoryUsed();
    XmlDocument* doc = g_Kernel->NewXmlDocument();
    XmlNode* node = doc->CreateNode(XML_NODE_ELEMENT, "e");
    EXPECT_EQ(0, node->GetRefCount());
    EXPECT_EQ(-1, node->Release());  // the decremented count
    EXPECT_EQ(1, doc->AddRef());
    EXPECT_EQ(0, doc->Release());
    EXPECT_EQ(before, g_Kernel->GetMemoryUsed());
}

TEST(XmlDocument, ContentAndAttributes)
{
    ref_ptr<XmlDocument> doc = Parse("<e a='1' b='2'/>");
    ref_ptr<XmlNode> e = Cursor(doc.get());
    doc->FirstChild(e.get(), "e");
    EXPECT_TRUE(e->HasContent());
    ref_ptr<XmlNode> comment(doc->CreateNode(XML_NODE_COMMENT, nullptr));
    // A wrapper that points at a real node still has no content while that node has neither text,
    // attributes nor children.
    EXPECT_FALSE(comment->HasContent());
    EXPECT_FALSE(comment->SetAttribute("x", "1"));
    EXPECT_FALSE(comment->RemoveAttribute("x"));
    EXPECT_EQ(nullptr, comment->GetAttribute("x"));
    ref_ptr<XmlAttribute> a(e->NewAttributeCursor());
    std::string names;
    // The attribute cursor is moved in place, like the node cursors, and is null once the last
    // attribute has been passed.
    for (bool more = e->FirstAttribute(a.get()); more; more = a->Next(a.get()))
        names += std::string(a->GetName()) + "=" + a->GetValue() + ";";
    EXPECT_EQ("a=1;b=2;", names);
    EXPECT_TRUE(a->IsNull());
    char* copy = nullptr;
    int length = -1;
    EXPECT_TRUE(e->GetAttributeCopy("b", copy, length));
    EXPECT_STREQ("2", copy);
    EXPECT_EQ(1, length);
    KFree(copy);
    // A missing attribute still yields a buffer, holding "" with length 0, next to the answer
    // false. The caller has to free it in both cases.
    EXPECT_FALSE(e->GetAttributeCopy("zz", copy, length));
    EXPECT_STREQ("", copy);
    EXPECT_EQ(0, length);
    KFree(copy);
    e->FirstAttribute(a.get());
    EXPECT_TRUE(e->RemoveAttribute("a"));
    EXPECT_TRUE(a->IsNull());  // the cursor does not dangle
    // Removing what is not there counts as success, because the element ends up as asked. On a
    // comment the same call fails, since a comment cannot have attributes.
    EXPECT_TRUE(e->RemoveAttribute("missing"));
    EXPECT_EQ(nullptr, e->GetAttribute("a"));
}

// A wrapper starts its next look-up by name behind the attribute it found
// last; whatever the order of the look-ups and whatever changed in between,
// each answers what the element holds.
TEST(XmlDocument, LookUpsByNameAnswerTheElementInAnyOrderAndAfterChanges)
{
    ref_ptr<XmlDocument> doc = Parse("<r><e a='1' b='2' c='3' d='4'/><f b='9'/></r>");
    ref_ptr<XmlNode> r = Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(r.get(), "r"));
    ref_ptr<XmlNode> e = Cursor(doc.get());
    ASSERT_TRUE(r->FirstChild(e.get(), "e"));
    // The steps go forward, jump back to the start, run backwards, repeat a name and ask for names
    // that do not exist. A search that only went on from the last find would miss "a" after "d".
    const struct
    {
        const char* name;
        const char* value;  // null: missing
    } orders[] = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"a", "1"}, {"d", "4"}, {"c", "3"},
                  {"zz", nullptr}, {"b", "2"}, {"b", "2"}, {"a", "1"}, {"", nullptr}};
    for (const auto& step : orders)
    {
        const char* got = e->GetAttribute(step.name);
        if (step.value)
            EXPECT_STREQ(step.value, got) << step.name;
        else
            EXPECT_EQ(nullptr, got) << step.name;
    }
    // Another wrapper removes the attribute this one found last; the next
    // look-up must not start from it.
    ref_ptr<XmlNode> other = Cursor(doc.get());
    ASSERT_TRUE(r->FirstChild(other.get(), "e"));
    // This look-up makes "c" the attribute found last, which is the one the other wrapper then
    // removes.
    EXPECT_STREQ("3", e->GetAttribute("c"));
    EXPECT_TRUE(other->RemoveAttribute("c"));
    EXPECT_STREQ("4", e->GetAttribute("d"));
    EXPECT_EQ(nullptr, e->GetAttribute("c"));
    EXPECT_STREQ("1", e->GetAttribute("a"));
    // Added and changed attributes are found, as is a sibling's of the same
    // name once the cursor moves on.
    EXPECT_TRUE(other->SetAttribute("c", "5"));
    EXPECT_TRUE(other->SetAttribute("b", "6"));
    EXPECT_STREQ("5", e->GetAttribute("c"));
    EXPECT_STREQ("6", e->GetAttribute("b"));
    // The cursor now stands on another element. A remembered position in the first one would give
    // "6" for "b" where "9" is right, or find an "a" that this element lacks.
    ASSERT_TRUE(e->NextSibling(e.get(), "f"));
    EXPECT_STREQ("9", e->GetAttribute("b"));
    EXPECT_EQ(nullptr, e->GetAttribute("a"));
    // The element moves into a copy (a removal and an insert): the wrapper
    // follows it and finds its attributes there.
    ASSERT_TRUE(r->FirstChild(e.get(), "e"));
    EXPECT_STREQ("4", e->GetAttribute("d"));
    ref_ptr<XmlNode> f = Cursor(doc.get());
    ASSERT_TRUE(r->FirstChild(f.get(), "f"));
    ref_ptr<XmlNode> moved = Cursor(doc.get());
    ASSERT_TRUE(r->FirstChild(moved.get(), "e"));
    // The wrapper e is not the one that does the removal, yet it must go on reading the element
    // while it is out of the tree and after it is linked again.
    ASSERT_TRUE(r->RemoveChild(moved.get()));
    EXPECT_STREQ("4", e->GetAttribute("d"));
    EXPECT_STREQ("1", e->GetAttribute("a"));
    ASSERT_TRUE(r->InsertAfter(f.get(), moved.get()));
    // The value 5 and not 3 shows that the copy was made from the element as changed above.
    EXPECT_STREQ("5", e->GetAttribute("c"));
    EXPECT_STREQ("4", e->GetAttribute("d"));
    EXPECT_EQ(nullptr, e->GetAttribute("zz"));
}

// The guard against deep trees counts only real tags: a ">" or "<" inside
// either kind of quotes, comments, CDATA sections and declarations leave the
// depth alone, an empty-element tag does not open one, and an unclosed tag or
// quote ends the count.
TEST(XmlDocument, NestingDepthCountsOnlyTheTagsThatOpen)
{
    const struct
    {
        const char* text;
        int depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 0},
        {"<a><b><c/></b></a>", 2},
        {"<a x='>'><b y=\"<c>\"/></a>", 1},
        {"<a x=\"it's > 2\" y='say \"<\"'><b></b></a>", 2},
        {"<?xml version=\"1.0\"?><!-- <x><y> --><a><![CDATA[<b><c>]]></a>", 1},
        {"<!DOCTYPE a><a></a><b><c></c></b>", 2},
        {"<a><b x='unclosed >", 1},
        {"<a><b", 1},
        {"</a></b><c>", 1},
    };
    // The result is the greatest depth reached, not the depth at the end. A closing tag with
    // nothing open does not take the count below zero: "</a></b><c>" still gives 1.
    for (const auto& c : cases)
        EXPECT_EQ(c.depth, XmlNestingDepth(c.text)) << c.text;
    std::string deep;
    for (int i = 0; i < 1001; ++i)
        deep += "<e v='>'>";
    EXPECT_EQ(1001, XmlNestingDepth(deep.c_str()));
    bool ok = true;
    Parse(deep, &ok);
    EXPECT_FALSE(ok);
}

TEST(XmlDocument, InsertsLinkWhereAskedAndWrappersFollowTheirNodes)
{
    ref_ptr<XmlDocument> doc = Parse("<r><a/><b/></r>");
    ref_ptr<XmlNode> r = Cursor(doc.get()), a = Cursor(doc.get()), b = Cursor(doc.get());
    doc->FirstChild(r.get(), "r");
    r->FirstChild(a.get(), "a");
    r->FirstChild(b.get(), "b");
    ref_ptr<XmlNode> last = Element(doc.get(), "last");
    ref_ptr<XmlNode> first = Element(doc.get(), "first");
    ref_ptr<XmlNode> mid = Element(doc.get(), "mid");
    ref_ptr<XmlNode> inner = Element(doc.get(), "inner");
    // The child is added while mid is still outside the tree, so linking mid has to bring a whole
    // subtree along with the wrappers that point into it.
    mid->AppendChild(inner.get());
    ref_ptr<XmlAttribute> attr(inner->NewAttributeCursor());
    inner->SetAttribute("k", "v");
    inner->FirstAttribute(attr.get());
    EXPECT_TRUE(r->InsertAfter(b.get(), last.get()));
    EXPECT_TRUE(r->InsertBefore(a.get(), first.get()));
    EXPECT_TRUE(r->InsertAfter(a.get(), mid.get()));
    EXPECT_FALSE(r->InsertAfter(a.get(), mid.get()));  // already linked
    // Wrappers of the linked nodes and of their children reach the tree.
    inner->SetValue("inner2");
    mid->SetAttribute("m", "1");
    // The attribute cursor was set before mid was linked and must still reach the attribute, even
    // though its element has since been renamed.
    EXPECT_STREQ("v", attr->GetValue());
    ref_ptr<XmlNode> c = Cursor(doc.get());
    EXPECT_TRUE(r->LastChild(c.get(), nullptr));
    EXPECT_STREQ("last", c->GetValue());
    std::string order;
    for (r->FirstChild(c.get(), nullptr); !c->IsNull(); c->NextSibling(c.get(), nullptr))
        order += std::string(c->GetValue()) + " ";
    EXPECT_EQ("first a mid b last ", order);
    std::string saved = Save(doc.get());
    // Both changes made through the old wrappers, the attribute m and the name inner2, show up in
    // the saved text, so those wrappers do not point at a stale copy.
    EXPECT_NE(std::string::npos, saved.find("<mid\n\t\tm=\"1\">\n\t\t<inner2\n\t\t\tk=\"v\" />"));
}

TEST(XmlDocument, RemovedNodesBelongToTheirWrapperUntilLinkedAgain)
{
    ref_ptr<XmlDocument> doc = Parse("<r><a x='1'><deep/></a><b/></r>");
    ref_ptr<XmlNode> r = Cursor(doc.get()), a = Cursor(doc.get()), b = Cursor(doc.get()), deep = Cursor(doc.get());
    doc->FirstChild(r.get(), "r");
    r->FirstChild(a.get(), "a");
    r->FirstChild(b.get(), "b");
    // This wrapper points at a child of the node about to be removed and must follow it out of the
    // tree and into its new place.
    a->FirstChild(deep.get(), nullptr);
    EXPECT_FALSE(b->RemoveChild(a.get()));  // not its child
    EXPECT_TRUE(r->RemoveChild(a.get()));
    EXPECT_STREQ("deep", deep->GetValue());
    EXPECT_STREQ("1", a->GetAttribute("x"));
    // Linking a node below itself would cut it off from the tree in a circle, so the call is
    // refused and the node stays free to be linked elsewhere.
    EXPECT_FALSE(deep->AppendChild(a.get()));  // into its own subtree
    EXPECT_TRUE(b->AppendChild(a.get()));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<r>\n\t<b>\n\t\t<a\n\t\t\tx=\"1\">"
              "\n\t\t\t<deep />\n\t\t</a>\n\t</b>\n</r>\n",
              Save(doc.get()));
    // A removed node nobody links again goes with its wrapper.
    ref_ptr<XmlNode> top = Cursor(doc.get());
    doc->FirstChild(top.get(), "r");
    EXPECT_TRUE(doc->RemoveChild(top.get()));
    // Dropping the last wrapper of the removed root gives up the root with it, while r still
    // exists and then looks for an "r" in vain.
    top.reset();
    EXPECT_FALSE(doc->FirstChild(r.get(), "r"));
}

// Opens the given number of elements and closes none. The quoted "/>" would make each look like an
// empty tag to a scanner that ignores quotes, and the depth would then come out as 0.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<n a='/>'>";
    return s;
}

TEST(XmlDocument, LoadFailuresSetTheErrorText)
{
    struct Row
    {
        const char* what;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"broken", "<a><b></a>"},
        {"too deep", Nested(1500)},
    };
    for (const Row& row : rows)
    {
        bool ok = true;
        ref_ptr<XmlDocument> doc = Parse(row.text, &ok);
        EXPECT_FALSE(ok) << row.what;
        // Besides answering false, a failed load leaves a text that is neither null nor empty.
        // After a good load it is null, so callers can show it without further checks.
        ASSERT_NE(nullptr, doc->GetErrorText()) << row.what;
        EXPECT_STRNE("", doc->GetErrorText()) << row.what;
    }
    bool ok = false;
    ref_ptr<XmlDocument> fine = Parse("<a>  kept  white  space </a>", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(nullptr, fine->GetErrorText());
    ref_ptr<XmlNode> a = Cursor(fine.get()), t = Cursor(fine.get());
    fine->FirstChild(a.get(), "a");
    a->FirstChild(t.get(), nullptr);
    // Blanks at both ends and doubled blanks inside are part of the text and are not trimmed or
    // merged.
    EXPECT_STREQ("  kept  white  space ", t->GetValue());
}

TEST(XmlDocument, AShortReadIsALoadFailure)
{
    test::TempDir dir;
    // The first four bytes, "<a/>", are a complete document and the rest is blanks. A read cut to
    // 4 bytes would thus parse without trouble, so only comparing the count with the file size
    // reveals the loss.
    test::WriteFile(dir.file("a.xml"), "<a/>                                  ");
    RawFile f;
    ASSERT_EQ(0, f.Open(dir.file("a.xml").c_str(), FILE_MODE_READ));
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    test::FileFault fault(FILECALL_READ, "a.xml", 0, 4);
    EXPECT_FALSE(doc->LoadFromFile(&f));
    EXPECT_NE(nullptr, doc->GetErrorText());
}

TEST(XmlDocument, RunningOutOfMemoryAnswersNullOrFalse)
{
    test::TempDir dir;
    test::WriteFile(dir.file("a.xml"), "<a b='c'/>");
    {
        // Each guard has its own block, so allocation works again as soon as the block ends. Both
        // creations under this one must answer null.
        test::FailAllocation fail(1);
        EXPECT_EQ(nullptr, g_Kernel->NewXmlDocument());
        EXPECT_EQ(nullptr, g_Kernel->CreateOptions());
    }
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    {
        test::FailAllocation fail(1);
        EXPECT_EQ(nullptr, doc->CreateNode(XML_NODE_ELEMENT, "x"));
    }
    RawFile f;
    ASSERT_EQ(0, f.Open(dir.file("a.xml").c_str(), FILE_MODE_READ));
    {
        test::FailAllocation fail(1);
        EXPECT_FALSE(doc->LoadFromFile(&f));
    }
    // The failed load may have moved the file position, so the file is rewound before the next
    // try. The same document must then load, which shows that the failure left it usable.
    f.Seek(0, 0);
    EXPECT_TRUE(doc->LoadFromFile(&f));
}

}  // namespace
