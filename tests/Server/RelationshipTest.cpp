/*
 * Checks a symmetric table of tolerances between pairs of integer ids, where each float tolerance
 * is also read as the nearest whole level from 1 to 4. Most tests load a table from XML text,
 * change or query it, and compare both orders of a pair. Round trips go through Saved, which
 * writes the table under a chosen runtime mode and parses the text again, so a second Relationship
 * can load it. The fixture tests at the end use real files, where Load fills the current
 * tolerances and Reload a separate set of file tolerances.
 */
#include "ServerTestSupport.h"

#include "Server/Relationship.h"
#include "Server/RuntimeMode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using test::KernelLog;

// The mode source is a plain function without arguments, so the value it reports has to live
// outside the RuntimeMode object.
int g_mode = 0;
int Mode()
{
    return g_mode;
}

// Runs in the given runtime mode while it lives.
class RuntimeMode
{
public:
    // Use one scope at a time: the source is put back at the end, but g_mode is shared and keeps
    // its last value.
    explicit RuntimeMode(int mode) : m_previous(SetObjectsRuntimeModeSource(Mode)) { g_mode = mode; }
    ~RuntimeMode() { SetObjectsRuntimeModeSource(m_previous); }

private:
    ObjectsRuntimeModeSource m_previous;
};

// Returns void because ASSERT_TRUE can only be used in such functions. A failure here ends this
// helper, not the calling test.
void LoadText(Relationship& r, const std::string& text)
{
    ref_ptr<XmlDocument> doc = test::Parse(text);
    ASSERT_TRUE(r.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "relationship").get()));
}

// The element saved in a mode, as a document of its own.
ref_ptr<XmlDocument> Saved(const Relationship& r, int mode)
{
    // Must stay alive across SaveToXml, since the mode decides which format is written.
    RuntimeMode runtime(mode);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "relationship"));
    doc->AppendChild(element.get());
    r.SaveToXml(doc.get(), element.get());
    // Going through text makes the tests see what a file would hold, including number formatting,
    // rather than the nodes in memory.
    return test::Parse(test::Save(doc.get()));
}

// The first child element of a name of a node's first child element of
// another name: the saved "set" or inner "Belong".
ref_ptr<XmlNode> Child(XmlDocument* doc, XmlNode* parent, const char* name)
{
    // FirstChild delivers its result through a node passed in, so child starts as a node that only
    // serves to receive it.
    ref_ptr<XmlNode> child = test::FirstElement(doc, "none");
    EXPECT_TRUE(parent->FirstChild(child.get(), name)) << name;
    return child;
}

TEST(Relationship, TheNearestLevelWinsAndTiesKeepTheDefaultThenTheEarlierLevel)
{
    Relationship r;
    LoadText(r, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"2\"/>");
    struct Row
    {
        float tolerance;
        int level;
    } rows[] = {{1.5f, 1}, {1.6f, 2}, {0, 1}, {3, 3}, {2.5f, 2}, {3.5f, 3}, {10, 4}, {-5, 1}};
    for (const Row& row : rows)
    {
        r.SetTolerance(1, 2, row.tolerance);
        EXPECT_EQ(row.level, r.GetRelation(1, 2)) << row.tolerance;
        EXPECT_EQ(row.level, r.GetRelation(2, 1)) << row.tolerance;
    }
    Relationship neutral;
    LoadText(neutral, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"2\" DefaultTolerance=\"neutral\"/>");
    neutral.SetTolerance(1, 2, 1.5f);
    // The same 1.5 now gives 2, because the default level is neutral and wins the tie.
    EXPECT_EQ(2, neutral.GetRelation(1, 2));
    EXPECT_TRUE(neutral.IsRelation(1, 2, {3, 2}));
    EXPECT_FALSE(neutral.IsRelation(1, 2, {1}));
}

TEST(Relationship, IncToleranceClampsAndSetToleranceDoesNot)
{
    Relationship r;
    LoadText(r, "<relationship MinPlayerID=\"1000\" MaxPlayerID=\"1009\"/>");
    r.SetTolerance(1001, 1002, 2);
    // 2 - 5 would be -3 and is held at 0. The next step, 0 + 5, is held at 3, so the increment
    // stops at ally and does not reach own.
    r.IncTolerance(1001, 1002, -5);
    EXPECT_FLOAT_EQ(0.0f, r.GetTolerance(1002, 1001));
    r.IncTolerance(1002, 1001, 5);
    EXPECT_FLOAT_EQ(3.0f, r.GetTolerance(1001, 1002));
    // A direct set is stored as given: 7 stays 7, and its nearest level is 4.
    r.SetTolerance(1001, 1002, 7);
    EXPECT_FLOAT_EQ(7.0f, r.GetTolerance(1002, 1001));
    EXPECT_EQ(4, r.GetRelation(1001, 1002));

    // Equal and out-of-range ids: reads give own and the default, writes
    // change nothing.
    r.SetTolerance(999, 1005, 3);
    // Each of these two calls pairs a valid id with one just outside the range: 999 is below 1000
    // and 1010 is above 1009.
    r.IncTolerance(1005, 1010, 1);
    r.SetTolerance(1005, 1005, 1);
    EXPECT_EQ(4, r.GetRelation(1005, 1005));
    EXPECT_FLOAT_EQ(4.0f, r.GetTolerance(1005, 1005));
    EXPECT_EQ(1, r.GetRelation(999, 1005));
    EXPECT_FLOAT_EQ(1.0f, r.GetTolerance(1005, 1010));
}

TEST(Relationship, FormatZeroSetsEveryPairOfTheTwoLists)
{
    Relationship r;
    // Every id in "who" is paired with every id in "forwhom": 1001-1002, 1001-1003, 1002-1002 and
    // 1002-1003. The pair of 1002 with itself is ignored and stays own. Id 2000 is outside the
    // range.
    LoadText(r, "<relationship MinPlayerID=\"1000\" MaxPlayerID=\"1009\" FormatType=\"0\">"
                "<set who=\"1001, 1002 \" forwhom=\"1002;1003\" tolerance=\"ally\"/>"
                "<set who=\"1004\" forwhom=\"1005 2000\" tolerance=\"nobody\"/></relationship>");
    EXPECT_EQ(3, r.GetRelation(1001, 1002));
    EXPECT_EQ(3, r.GetRelation(1003, 1001));
    EXPECT_EQ(3, r.GetRelation(1002, 1003));
    EXPECT_EQ(4, r.GetRelation(1002, 1002));
    EXPECT_EQ(1, r.GetRelation(1001, 1004));
    EXPECT_EQ(1, r.GetRelation(1004, 1005));  // an unlisted level name is the default
    EXPECT_EQ(1, r.GetRelation(1000, 1002));  // the trailing separator names no belong 0 or 1000
}

// Belongs below zero are written with their sign and must come back as the
// same pair, not as the pair of their magnitudes.
TEST(Relationship, NegativeBelongsKeepTheirSignThroughFormatZero)
{
    Relationship r;
    LoadText(r, "<relationship MinPlayerID=\"-4\" MaxPlayerID=\"4\" FormatType=\"1\">"
                "<Belong id=\"-3\"><Belong id=\"2\" tolerance=\"3\"/><Belong id=\"-2\" tolerance=\"4\"/></Belong>"
                "</relationship>");
    ASSERT_EQ(3, r.GetRelation(-3, 2));
    ref_ptr<XmlDocument> groups = Saved(r, 0);
    ref_ptr<XmlNode> element = test::FirstElement(groups.get(), "relationship");
    Relationship back;
    ASSERT_TRUE(back.LoadFromXml(groups.get(), element.get()));
    struct Row
    {
        // The first four rows read the stored pairs in both orders. The others must stay at the
        // default; {3, 2}, for example, would become 3 if -3 lost its sign.
        int a, b, level;
    } rows[] = {{-3, 2, 3}, {2, -3, 3}, {-3, -2, 4}, {-2, -3, 4}, {3, 2, 1}, {3, -2, 1}, {-1, 2, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(row.level, back.GetRelation(row.a, row.b)) << row.a << " " << row.b;
}

// The lists of a "set": a minus sign directly before digits belongs to the
// number; any other character only separates.
TEST(Relationship, FormatZeroListsReadSignedBelongs)
{
    struct Row
    {
        const char* who;
        // Level 3 means the id was read from the list, 1 that it was not. "1-2" yields -2 because
        // the sign touches the digit, "- 2" yields 2 because a space parts them, and the oversized
        // number sets nothing for id 1.
        int a, b, level;
    } rows[] = {
        {"-2", -2, 0, 3},  {"-2", 2, 0, 1},    {"1,-2", -2, 0, 3}, {"1,-2", 1, 0, 3},
        {"1-2", -2, 0, 3}, {"- 2", 2, 0, 3},   {"- 2", -2, 0, 1},  {"x-1;", -1, 0, 3},
        {"--1", -1, 0, 3}, {"99999999999", 1, 0, 1},
    };
    for (const Row& row : rows)
    {
        Relationship r;
        // The range covers both signs, so a misread sign lands on another valid id and shows up as
        // a wrong level.
        LoadText(r, std::string("<relationship MinPlayerID=\"-4\" MaxPlayerID=\"4\" FormatType=\"0\">") +
                        "<set who=\"" + row.who + "\" forwhom=\"0\" tolerance=\"ally\"/></relationship>");
        EXPECT_EQ(row.level, r.GetRelation(row.a, row.b)) << row.who << ": " << row.a;
    }
}

TEST(Relationship, BothFormatsReadAndWriteBackInBothModes)
{
    // Both files describe the same pairs, 1-2 neutral and 1-3 ally. The first adds entries that
    // must be skipped: an id outside the range and elements without an id. The second has no
    // FormatType and is read as format 0.
    const char* const files[] = {
        "<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\" FormatType=\"1\">"
        "<Belong id=\"1\"><Belong id=\"2\" tolerance=\"2.4\"/><Belong id=\"3\" tolerance=\"3\"/>"
        "<Belong id=\"-1\" tolerance=\"3\"/><Belong tolerance=\"3\"/></Belong>"
        "<Belong><Belong id=\"4\" tolerance=\"3\"/></Belong></relationship>",
        "<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\">"
        "<set who=\"2\" forwhom=\"1\" tolerance=\"neutral\"/><set who=\"3\" forwhom=\"1\" tolerance=\"ally\"/>"
        "</relationship>",
    };
    for (const char* file : files)
    {
        Relationship r;
        LoadText(r, file);
        EXPECT_EQ(2, r.GetRelation(1, 2)) << file;
        EXPECT_EQ(3, r.GetRelation(3, 1)) << file;
        // Id 4 appears only under an outer element without an id, so it must not be tied to the
        // previous outer id, 1.
        EXPECT_EQ(1, r.GetRelation(1, 4)) << file;

        ref_ptr<XmlDocument> groups = Saved(r, 0);
        ref_ptr<XmlNode> element = test::FirstElement(groups.get(), "relationship");
        EXPECT_STREQ("0", element->GetAttribute("FormatType"));
        EXPECT_STREQ("enemy", element->GetAttribute("DefaultTolerance"));
        ref_ptr<XmlNode> set = Child(groups.get(), element.get(), "set");
        EXPECT_STREQ("1", set->GetAttribute("forwhom"));
        EXPECT_STREQ("2", set->GetAttribute("who"));
        EXPECT_STREQ("neutral", set->GetAttribute("tolerance"));
        Relationship fromGroups;
        // No RuntimeMode is active here: loading chooses the format from the element's FormatType,
        // not from the mode.
        ASSERT_TRUE(fromGroups.LoadFromXml(groups.get(), element.get()));
        // Format 0 stores level names, so the 2.4 of the first file comes back as 2.
        EXPECT_FLOAT_EQ(2.0f, fromGroups.GetTolerance(1, 2));  // whole levels
        EXPECT_FLOAT_EQ(3.0f, fromGroups.GetTolerance(1, 3));

        ref_ptr<XmlDocument> pairs = Saved(r, 1);
        element = test::FirstElement(pairs.get(), "relationship");
        EXPECT_STREQ("1", element->GetAttribute("FormatType"));
        Relationship fromPairs;
        ASSERT_TRUE(fromPairs.LoadFromXml(pairs.get(), element.get()));
        // Format 1 stores the number itself, so 2.4 survives here. The pair is read in the
        // opposite order to check symmetry as well.
        EXPECT_FLOAT_EQ(r.GetTolerance(1, 2), fromPairs.GetTolerance(2, 1));
        EXPECT_FLOAT_EQ(3.0f, fromPairs.GetTolerance(1, 3));
        EXPECT_FLOAT_EQ(1.0f, fromPairs.GetTolerance(1, 4));
    }
}

TEST(Relationship, AFractionalToleranceIsALevelInModeZeroAndThreeDecimalsInModeOne)
{
    Relationship r;
    LoadText(r, "<relationship MinPlayerID=\"5\" MaxPlayerID=\"6\"/>");
    r.SetTolerance(5, 6, 2.4f);

    ref_ptr<XmlDocument> groups = Saved(r, 0);
    ref_ptr<XmlNode> set = Child(groups.get(), test::FirstElement(groups.get(), "relationship").get(), "set");
    // One element stands for both orders of the pair, with the lower id in "forwhom" and the
    // higher in "who".
    EXPECT_STREQ("5", set->GetAttribute("forwhom"));
    EXPECT_STREQ("6", set->GetAttribute("who"));
    EXPECT_STREQ("neutral", set->GetAttribute("tolerance"));

    ref_ptr<XmlDocument> pairs = Saved(r, 1);
    ref_ptr<XmlNode> outer = Child(pairs.get(), test::FirstElement(pairs.get(), "relationship").get(), "Belong");
    EXPECT_STREQ("5", outer->GetAttribute("id"));
    ref_ptr<XmlNode> inner = Child(pairs.get(), outer.get(), "Belong");
    EXPECT_STREQ("6", inner->GetAttribute("id"));
    EXPECT_STREQ("2.400", inner->GetAttribute("tolerance"));
}

TEST(Relationship, AnUnlistedDefaultKeepsEnemy)
{
    Relationship r;
    LoadText(r, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"2\" DefaultTolerance=\"hostile\"/>");
    EXPECT_EQ(1, r.GetDefaultLevel());
    ref_ptr<XmlDocument> saved = Saved(r, 0);
    // Saving writes the name of the level in use, so the unlisted word "hostile" is not carried
    // over.
    EXPECT_STREQ("enemy", test::FirstElement(saved.get(), "relationship")->GetAttribute("DefaultTolerance"));
    EXPECT_STREQ("own", r.GetLevelName(4).c_str());
    EXPECT_STREQ("enemy", r.GetLevelName(9).c_str());
}

TEST(Relationship, WideRangesAreCutToThe1002Cap)
{
    struct Row
    {
        const char* element;
        // At most 1002 ids are kept, counted from the minimum: 0 to 1001 in the first row. The
        // second range is wider than an int can count. The third holds 2147483647 - 2147482700 + 1
        // = 948 ids and is not cut, but it ends at INT_MAX, where stepping an int past the last id
        // would overflow.
        int min, max;
    } rows[] = {
        {"<relationship MinPlayerID=\"0\" MaxPlayerID=\"5000\"/>", 0, 1001},
        {"<relationship MinPlayerID=\"-2147483648\" MaxPlayerID=\"2147483647\"/>", INT_MIN, INT_MIN + 1001},
        {"<relationship MinPlayerID=\"2147482700\" MaxPlayerID=\"2147483647\"/>", 2147482700, INT_MAX},
    };
    for (const Row& row : rows)
    {
        Relationship r;
        LoadText(r, row.element);
        EXPECT_EQ(row.min, r.m_MinID) << row.element;
        EXPECT_EQ(row.max, r.m_MaxID) << row.element;
        // The lowest and highest ids form the outermost pair, the first to go wrong if the table
        // is sized or indexed one short.
        r.SetTolerance(row.max, row.min, 3);
        EXPECT_EQ(3, r.GetRelation(row.min, row.max)) << row.element;
        ref_ptr<XmlDocument> saved = Saved(r, 1);
        Relationship back;
        ASSERT_TRUE(back.LoadFromXml(saved.get(), test::FirstElement(saved.get(), "relationship").get()));
        EXPECT_EQ(3, back.GetRelation(row.max, row.min)) << row.element;
    }
}

TEST(Relationship, AnUnknownFormatLeavesTheDefaultEverywhere)
{
    // Has to exist before the load, so that the assertion raised there is recorded for the check
    // below.
    test::AssertRecorder asserts;
    Relationship r;
    LoadText(r, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"3\" FormatType=\"2\">"
                "<set who=\"1\" forwhom=\"2\" tolerance=\"ally\"/></relationship>");
    EXPECT_TRUE(asserts.Saw("!\"Invalid format type for relationship\""));
    EXPECT_EQ(1, r.GetRelation(1, 2));
}

class RelationshipFileTest : public ::testing::Test
{
protected:
    // Returns the full path, ready for Load or Reload. The framework builds a new fixture for each
    // test, so each gets its own directory object.
    std::string Write(const char* name, const std::string& text)
    {
        test::WriteFile(dir.file(name), text);
        return dir.file(name);
    }
    test::TempDir dir;
};

TEST_F(RelationshipFileTest, ReloadKeepsTheCurrentTolerancesBesideTheFilesOnes)
{
    std::string path = Write("relationship.xml", "<relationship MinPlayerID=\"1\" MaxPlayerID=\"3\">"
                                                 "<set who=\"2\" forwhom=\"1\" tolerance=\"ally\"/></relationship>");
    Relationship r;
    EXPECT_FLOAT_EQ(1.0f, r.GetFileTolerance(1, 2));  // none before Reload
    KernelLog log;
    r.Load(path.c_str());
    EXPECT_TRUE(log.Contains("\t\t File readed"));
    // Reload fills the file tolerances only. The change that follows takes the current value from
    // 3 to 0.5 while the file value stays 3.
    r.Reload(path.c_str());
    r.IncTolerance(1, 2, -2.5f);
    EXPECT_FLOAT_EQ(0.5f, r.GetTolerance(1, 2));
    EXPECT_FLOAT_EQ(3.0f, r.GetFileTolerance(2, 1));
    EXPECT_EQ(3, r.GetFileRelation(1, 2));
    EXPECT_EQ(1, r.GetRelation(1, 2));

    // A file of another range gives no file tolerances and leaves the
    // current ones alone.
    std::string other = Write("other.xml", "<relationship MinPlayerID=\"1\" MaxPlayerID=\"9\">"
                                           "<set who=\"2\" forwhom=\"1\" tolerance=\"own\"/></relationship>");
    KernelLog mismatch;
    // The ranges differ, so the file is refused. The file tolerances of the earlier Reload go too:
    // pair 1-2 falls from 3 back to the default 1.
    r.Reload(other.c_str());
    EXPECT_TRUE(mismatch.Contains("Error: relationship file " + other + " covers belongs 1..9, not 1..3"));
    EXPECT_EQ(3, r.m_MaxID);
    EXPECT_FLOAT_EQ(1.0f, r.GetFileTolerance(1, 2));
    EXPECT_EQ(1, r.GetFileRelation(1, 2));
    EXPECT_FLOAT_EQ(0.5f, r.GetTolerance(1, 2));
    EXPECT_FLOAT_EQ(1.0f, r.GetFileTolerance(3, 9));
}

TEST_F(RelationshipFileTest, MissingFilesAreReportedAndChangeNothing)
{
    std::string path = Write("relationship.xml", "<relationship MinPlayerID=\"1\" MaxPlayerID=\"3\">"
                                                 "<set who=\"2\" forwhom=\"1\" tolerance=\"ally\"/></relationship>");
    Relationship r;
    r.Load(path.c_str());
    r.Reload(path.c_str());
    std::string absent = dir.file("absent.xml");
    // This file opens but its tag is never closed, so it reaches the parse error, while the absent
    // one stops at opening.
    std::string broken = Write("broken.xml", "<relationship");
    KernelLog log;
    // A failed Load leaves both sets as they were; the failed Reload further down keeps the
    // current tolerances but empties the file ones.
    r.Load(absent.c_str());
    r.Load(broken.c_str());
    EXPECT_TRUE(log.Contains("Error: No Relationship file: " + absent + ": cannot open"));
    EXPECT_TRUE(log.Contains("Error: No Relationship file: " + broken + ": cannot parse: "));
    EXPECT_EQ(3, r.GetRelation(1, 2));
    EXPECT_EQ(3, r.GetFileRelation(1, 2));
    r.Reload(absent.c_str());
    EXPECT_EQ(3, r.GetRelation(1, 2));
    EXPECT_EQ(1, r.GetFileRelation(1, 2));  // the file tolerances are dropped
}

}  // namespace
