/*
 * Checks the helpers that read attributes, load and save XML files and keep options as sections
 * and keys, by running them on real files in a temporary directory. Reader tests seed each output
 * with a value the reader would not produce, so they see both the answer and whether a failure
 * left the output alone. Save tests share a fixture with one small document, and after each failed
 * save they look for the old bytes, the right message and no leftover file. The option tests
 * compare values read by key with the XML the options are stored in.
 */
#include "XmlTestSupport.h"

#include "core/DataSources.h"
#include "core/IniOptions.h"
#include "core/XmlFile.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using test::Cursor;
using test::Parse;
using test::Save;

// A null value leaves the attribute off altogether, while "" sets it to an empty text, so a table
// can test missing and empty as two different cases. The element is never linked into the
// document.
ref_ptr<XmlNode> Node(XmlDocument* doc, const char* attribute, const char* value)
{
    ref_ptr<XmlNode> e(doc->CreateNode(XML_NODE_ELEMENT, "e"));
    if (value)
        e->SetAttribute(attribute, value);
    return e;
}

// Matching ignores case, and a word outside the known ones, such as "maybe", gives no answer
// rather than false. Callers can thus tell a clear "no" from text that says nothing.
TEST(XmlAttributeReaders, Booleans)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    struct Row
    {
        const char* text;
        bool answer;
        bool value;
    } rows[] = {{"true", true, true},  {"YEAH", true, true},  {"Yep", true, true},   {"1", true, true},
                {"yes", true, true},   {"None", true, false}, {"FALSE", true, false}, {"0", true, false},
                {"nope", true, false}, {"no", true, false},   {"maybe", false, false}, {"", false, false},
                {nullptr, false, false}};
    for (const Row& row : rows)
    {
        ref_ptr<XmlNode> e = Node(doc.get(), "b", row.text);
        bool out = !row.value;  // the reader must set it when it answers true
        bool sentinel = out;
        EXPECT_EQ(row.answer, XmlGetAttributeBool(out, e.get(), "b")) << (row.text ? row.text : "(missing)");
        EXPECT_EQ(row.answer ? row.value : sentinel, out) << (row.text ? row.text : "(missing)");
    }
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is not a
// digit, so "12abc" gives 12. A number too large is clamped: twenty nines give INT64_MAX and still
// count as an answer. Text without a digit, such as "-", is a failure.
TEST(XmlAttributeReaders, Int64)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    struct Row
    {
        const char* text;
        bool answer;
        int64_t value;
    } rows[] = {
        {"42", true, 42},
        {"  -17", true, -17},
        {"+8", true, 8},
        {"12abc", true, 12},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"99999999999999999999", true, INT64_MAX},
        {"abc", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {nullptr, false, 0},
    };
    for (const Row& row : rows)
    {
        ref_ptr<XmlNode> e = Node(doc.get(), "n", row.text);
        // No row expects 777, so finding it afterwards proves that a failed read did not touch the
        // output.
        int64_t out = 777;
        EXPECT_EQ(row.answer, XmlGetAttributeInt64(out, e.get(), "n")) << (row.text ? row.text : "(missing)");
        EXPECT_EQ(row.answer ? row.value : 777, out) << (row.text ? row.text : "(missing)");
    }
    CStr s("kept");
    // This cursor has not been moved to a node yet, so there is no element to read from and the
    // string must keep its old text.
    ref_ptr<XmlNode> empty = Cursor(doc.get());
    EXPECT_FALSE(XmlGetAttributeString(s, empty.get(), "n"));
    EXPECT_EQ(CStr("kept"), s);
    ref_ptr<XmlNode> e = Node(doc.get(), "n", "value");
    EXPECT_TRUE(XmlGetAttributeString(s, e.get(), "n"));
    EXPECT_EQ(CStr("value"), s);
}

// Both failures return null and differ only in the message, which ends with the path exactly as
// the caller gave it. Success must leave the message untouched.
TEST(ReadXmlFile, ReportsItsTwoFailures)
{
    test::TempDir dir;
    test::WriteFile(dir.file("broken.xml"), "<a><b></a>");
    test::WriteFile(dir.file("good.xml"), "<a x='1'/>");
    CStr error("untouched");
    std::string none = dir.file("none.xml"), broken = dir.file("broken.xml"), good = dir.file("good.xml");
    EXPECT_EQ(nullptr, ReadXmlFile(none.c_str(), &error));
    EXPECT_EQ(CStr("ReadXmlFile: Cannot open file ") + none.c_str(), error);
    EXPECT_EQ(nullptr, ReadXmlFile("data\\not_listed.xml", &error));
    EXPECT_EQ(CStr("ReadXmlFile: Cannot open file data\\not_listed.xml"), error);
    EXPECT_EQ(nullptr, ReadXmlFile(broken.c_str(), &error));
    EXPECT_EQ(CStr("ReadXmlFile: Cannot parse file ") + broken.c_str(), error);
    error = "untouched";
    ref_ptr<XmlDocument> doc(ReadXmlFile(good.c_str(), &error));
    ASSERT_TRUE(doc);
    // The ref_ptr is the one counted holder. A higher count would mean that the reader had kept a
    // reference, and the document would outlive its users.
    EXPECT_EQ(1, doc->GetRefCount());
    EXPECT_EQ(CStr("untouched"), error);
}

TEST(LoadXmlFile, TellsAFileThatIsNotThereFromOneThatDoesNotParse)
{
    test::TempDir dir;
    test::WriteFile(dir.file("broken.xml"), "<a><b></a>");
    test::WriteFile(dir.file("good.xml"), "<a x='1'/>");
    std::string none = dir.file("none.xml"), broken = dir.file("broken.xml"), good = dir.file("good.xml");
    ref_ptr<XmlDocument> earlier = Parse("<s/>");
    // The variable earlier goes on owning the first document, so the raw pointer can be
    // overwritten without a leak.
    XmlDocument* doc = earlier.get();  // a failure must not leave it there
    CStr why("untouched");
    EXPECT_EQ(XML_FILE_NOT_OPENED, LoadXmlFile(none.c_str(), doc, &why));
    EXPECT_EQ(nullptr, doc);
    // The reason is written for a parse failure only; a file that could not be opened leaves it as
    // it was.
    EXPECT_EQ(CStr("untouched"), why);
    // A null path is answered like a file that is not there.
    EXPECT_EQ(XML_FILE_NOT_OPENED, LoadXmlFile(nullptr, doc, &why));
    EXPECT_EQ(XML_FILE_NOT_PARSED, LoadXmlFile(broken.c_str(), doc, &why));
    EXPECT_EQ(nullptr, doc);
    EXPECT_FALSE(why.empty()) << "the parser's own reason";
    // The reason is optional, and null may be passed for it.
    EXPECT_EQ(XML_FILE_READ, LoadXmlFile(good.c_str(), doc, nullptr));
    ASSERT_NE(nullptr, doc);
    ref_ptr<XmlDocument> held(doc);
    EXPECT_EQ(1, held->GetRefCount());
}

TEST(XmlAttributeText, GivesTheTextOrTheFallback)
{
    ref_ptr<XmlDocument> doc = Parse("<a x='1' e=''/>");
    // A node of kind XML_NODE_NONE starts out pointing at nothing; FirstChild then moves it onto
    // the element found.
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, ""));
    ASSERT_TRUE(doc->FirstChild(root.get(), "a"));
    EXPECT_STREQ("1", XmlAttributeText(root.get(), "x"));
    EXPECT_STREQ("", XmlAttributeText(root.get(), "e", "fallback")) << "present but empty is not missing";
    EXPECT_STREQ("", XmlAttributeText(root.get(), "y"));
    EXPECT_STREQ("fallback", XmlAttributeText(root.get(), "y", "fallback"));
    // A null node takes the same way out as a missing attribute, so callers need no check of their
    // own before asking.
    EXPECT_STREQ("fallback", XmlAttributeText(nullptr, "x", "fallback"));
}

// Entries counts whatever is in the directory, so a result of 1 means that the target is there and
// no temporary file stayed behind.
class WriteXml : public ::testing::Test
{
protected:
    void SetUp() override { doc = Parse("<config><v a='1'/></config>"); }
    size_t Entries()
    {
        auto it = std::filesystem::directory_iterator(dir.path());
        return static_cast<size_t>(std::distance(begin(it), end(it)));
    }
    test::TempDir dir;
    ref_ptr<XmlDocument> doc;
};

TEST_F(WriteXml, WritesANewTargetAndReplacesAnOldOneLeavingNoTemporaryFile)
{
    std::string target = dir.file("config.xml");
    CStr error("untouched");
    EXPECT_EQ(1, WriteXmlFile(target.c_str(), doc.get(), error));
    // The second call meets the file made by the first and so takes the path that replaces an
    // existing target.
    EXPECT_EQ(1, WriteXmlFile(target.c_str(), doc.get(), error));
    EXPECT_EQ(CStr("untouched"), error);
    EXPECT_EQ(Save(doc.get()), test::ReadFile(target));
    EXPECT_EQ(1u, Entries());
}

TEST_F(WriteXml, AReadOnlyTargetIsKept)
{
    std::string target = dir.file("ro.xml");
    test::WriteFile(target, "old");
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    CStr error;
    EXPECT_EQ(0, WriteXmlFile(target.c_str(), doc.get(), error));
    EXPECT_EQ(CStr("WriteXmlFile: Could not delete original file ") + target.c_str(), error);
    EXPECT_EQ("old", test::ReadFile(target));
    EXPECT_EQ(1u, Entries());
    // A read-only file can refuse to be deleted, so the attribute is cleared before the directory
    // goes away.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Each row breaks one step of the save, in the order the steps run: naming the temporary file,
// opening it, writing, closing and renaming. The write row gives no error code but a short count
// of 7, so the save has to compare lengths to notice it.
TEST_F(WriteXml, FailuresKeepTheOldFileAndSayWhy)
{
    std::string target = dir.file("t.xml");
    struct Row
    {
        FileCall call;
        const char* path;
        DWORD error;
        DWORD shorten;
        const char* reason;
    } rows[] = {
        {FILECALL_OPEN, "/tem", ERROR_ACCESS_DENIED, 0xFFFFFFFFu, "WriteXmlFile: Cannot create temp file name"},
        {FILECALL_OPEN, "~pv", ERROR_ACCESS_DENIED, 0xFFFFFFFFu, "WriteXmlFile: Cannot save config because cannot open temp file "},
        {FILECALL_WRITE, "~pv", 0, 7, "WriteXmlFile: Error occured while saving config in "},
        {FILECALL_CLOSE, "~pv", ERROR_WRITE_FAULT, 0xFFFFFFFFu, "WriteXmlFile: Error occured while saving config in "},
        {FILECALL_MOVE, "t.xml", ERROR_ACCESS_DENIED, 0xFFFFFFFFu, "WriteXmlFile: Cannot rename temp file "},
    };
    for (const Row& row : rows)
    {
        // Writing the old content anew for each row keeps one row's result from hiding the failure
        // of the next.
        test::WriteFile(target, "old");
        CStr error;
        {
            // The fault ends with this block, so reading the target back below is not disturbed by
            // it.
            test::FileFault fault(row.call, row.path, row.error, row.shorten);
            EXPECT_EQ(0, WriteXmlFile(target.c_str(), doc.get(), error)) << row.reason;
            // Without a hit the row would prove nothing, for instance if the path no longer
            // matched the file being used.
            EXPECT_GT(fault.Hits(), 0) << row.reason;
        }
        // A position of 0 means that the message starts with the reason; what follows it is not
        // compared.
        EXPECT_EQ(0, std::string(error.c_str()).find(row.reason)) << error.c_str();
        EXPECT_EQ("old", test::ReadFile(target)) << row.reason;
        EXPECT_EQ(1u, Entries()) << row.reason;
    }
}

TEST_F(WriteXml, ADocumentThatCannotBeWrittenKeepsTheOldFile)
{
    std::string target = dir.file("t.xml");
    test::WriteFile(target, "old");
    ref_ptr<XmlNode> root = Cursor(doc.get());
    doc->FirstChild(root.get(), "config");
    ref_ptr<XmlNode> c(doc->CreateNode(XML_NODE_COMMENT, nullptr));
    // XML allows no "--" inside a comment, so the printer has to give up on this node.
    c->SetValue("a--b");
    root->AppendChild(c.get());
    CStr error;
    EXPECT_EQ(0, WriteXmlFile(target.c_str(), doc.get(), error));
    EXPECT_EQ(0, std::string(error.c_str()).find("WriteXmlFile: Error occured while saving config in "));
    EXPECT_EQ("old", test::ReadFile(target));
}

// A section or key is made when it is first set and kept in that order. CURRENTDAYTIME is set
// after CURSOR exists, yet still lands in LEVEL. Setting PATH twice replaces its text and adds no
// second key.
TEST(IniOptions, SectionsAndKeys)
{
    ref_ptr<IniOptions> ini(g_Kernel->CreateOptions());
    ASSERT_TRUE(ini);
    EXPECT_STREQ("", ini->GetString(CStr("LEVEL"), CStr("PATH")));
    EXPECT_EQ(0, ini->GetInt(CStr("LEVEL"), CStr("PATH")));
    ini->SetString(CStr("LEVEL"), CStr("PATH"), CStr("data\\maps\\r1"));
    ini->SetString(CStr("LEVEL"), CStr("PATH"), CStr("data\\maps\\r2"));
    ini->SetInt(CStr("CURSOR"), CStr("SIZE_X"), 32);
    ini->SetFloat(CStr("LEVEL"), CStr("CURRENTDAYTIME"), 0.5f);
    ini->SetString(CStr("CURSOR"), CStr("FACE"), CStr("ff"));
    EXPECT_STREQ("data\\maps\\r2", ini->GetString(CStr("LEVEL"), CStr("PATH")));
    EXPECT_EQ(32, ini->GetInt(CStr("CURSOR"), CStr("SIZE_X")));
    EXPECT_STREQ("0.500", ini->GetString(CStr("LEVEL"), CStr("CURRENTDAYTIME")));
    // The float is stored as the text "0.500", and reading that as an integer stops at the point,
    // which gives 0.
    EXPECT_EQ(0, ini->GetInt(CStr("LEVEL"), CStr("CURRENTDAYTIME")));
    EXPECT_FLOAT_EQ(0.5f, ini->GetFloat(CStr("LEVEL"), CStr("CURRENTDAYTIME")));
    // The same stored text can be read in several ways: "ff" taken as hexadecimal is 255.
    EXPECT_EQ(255u, ini->GetHex(CStr("CURSOR"), CStr("FACE")));
    EXPECT_STREQ("", ini->GetString(CStr("level"), CStr("PATH")));  // names match case and all
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Ini>"
              "\n\t<Section\n\t\tname=\"LEVEL\">"
              "\n\t\t<Key\n\t\t\tname=\"PATH\">data\\maps\\r2</Key>\n"
              "\n\t\t<Key\n\t\t\tname=\"CURRENTDAYTIME\">0.500</Key>\n\t</Section>\n"
              "\n\t<Section\n\t\tname=\"CURSOR\">"
              "\n\t\t<Key\n\t\t\tname=\"SIZE_X\">32</Key>\n"
              "\n\t\t<Key\n\t\t\tname=\"FACE\">ff</Key>\n\t</Section>\n</Ini>\n",
              Save(ini->GetDocument()));
}

TEST(IniOptions, AKeyWithoutTextTakesTheValue)
{
    ref_ptr<IniOptions> ini(g_Kernel->CreateOptions());
    test::TempDir dir;
    // The key element exists but has no text node, so setting a value has to create one and not
    // just change it.
    test::WriteFile(dir.file("o.xml"), "<Ini><Section name='S'><Key name='K'/></Section></Ini>");
    RawFile f;
    ASSERT_EQ(0, f.Open(dir.file("o.xml").c_str(), FILE_MODE_READ));
    ASSERT_TRUE(ini->LoadFromFile(&f));
    EXPECT_STREQ("", ini->GetString(CStr("S"), CStr("K")));
    ini->SetString(CStr("S"), CStr("K"), CStr("v"));
    EXPECT_STREQ("v", ini->GetString(CStr("S"), CStr("K")));
    std::string saved = Save(ini->GetDocument());
    // The empty form must be gone and the filled form present, which shows that the existing key
    // was used.
    EXPECT_EQ(std::string::npos, saved.find("<Key\n\t\t\tname=\"K\" />"));
    EXPECT_NE(std::string::npos, saved.find("<Key\n\t\t\tname=\"K\">v</Key>"));
}

}  // namespace
