/*
 * Checks what resource servers share, through the small ListServer kind: parsing references,
 * finding items by name, loading from and saving to XML, numbered parameters and the initialised
 * flag. An item's id is its position in the list. Names are found in two ways, chosen by
 * GetItemByName's second argument: true asks an index that reflects the last RebuildNameIndex,
 * false scans the items as they are now. Much of the work here pins down where the two differ, and
 * that remembered lookups never give an outdated or foreign answer.
 */
#include "ServerTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cstring>

using test::ListServer;

namespace {

// One reference with its expected parse. The path offset is the position just after the colon, or
// -1 on failure; protocol 0 stands both for a failure and for a prefix that is not known.
struct ProtocolCase
{
    const char* reference;
    bool ok;
    int protocol;
    int pathOffset;
};

TEST(ResourceServer, ParseProtocolKnowsFileAndNewAndNeedsAColon)
{
    // An unknown prefix as in "a:b" still succeeds with protocol 0, while a lone ":" fails.
    // "newfile:" contains both words and must count as new; its offset 8 equals its length, so an
    // empty path is accepted.
    const ProtocolCase cases[] = {
        {"file:x", true, 1, 5}, {"new:x", true, 2, 4}, {"a:b", true, 0, 2},
        {"x", false, 0, -1},    {"ab", false, 0, -1},  {":", false, 0, -1},
        {"abc", false, 0, -1},  {"newfile:", true, 2, 8},
    };
    for (const ProtocolCase& c : cases)
    {
        ListServer server;
        // Starting at 99 shows that a failed parse still writes 0 to the protocol.
        int protocol = 99, offset = -1;
        EXPECT_EQ(c.ok, server.ParseProtocol(c.reference, protocol, offset)) << c.reference;
        EXPECT_EQ(c.protocol, protocol) << c.reference;
        EXPECT_EQ(c.pathOffset, offset) << c.reference;
        EXPECT_EQ(c.ok ? "" : "No protocol found", std::string(server.GetLastError().c_str())) << c.reference;
    }
}

// In code page 1251 these Cyrillic capitals lie 0x20 below their small letters, so C4 CE CC and E4
// EE EC are the same word. The index treats them as equal; the scan needs the exact bytes for
// them. A null name answers -1 either way.
TEST(ResourceServer, NamesAreFoundWithoutRegardToCase)
{
    ListServer server;
    server.Append("Lamp");
    server.Append("\xC4\xCE\xCC");  // upper-case Cyrillic in 1251
    server.RebuildNameIndex();
    EXPECT_EQ(-1, server.GetItemByName(nullptr, true));
    EXPECT_EQ(-1, server.GetItemByName(nullptr, false));
    for (const char* variant : {"Lamp", "lamp", "LAMP", "lAmP"})
    {
        EXPECT_EQ(0, server.GetItemByName(variant, true)) << variant;
        EXPECT_EQ(0, server.GetItemByName(variant, false)) << variant;
    }
    EXPECT_EQ(1, server.GetItemByName("\xE4\xEE\xEC", true));
    EXPECT_EQ(-1, server.GetItemByName("\xE4\xEE\xEC", false));  // the scan folds ASCII only
    EXPECT_EQ(1, server.GetItemByName("\xC4\xCE\xCC", false));
    EXPECT_EQ(-1, server.GetItemByName("Lamps", true));
}

// A 255-character name fills a 256-byte buffer together with its terminator, and 256 is the first
// length that does not fit. Both sides of that limit must give the same kind of answer.
TEST(ResourceServer, TheIndexFindsNamesOfAnyLength)
{
    // Lengths around the lookup's fixed buffer of 256 bytes.
    ListServer server;
    std::vector<std::string> names;
    for (size_t length : {size_t(1), size_t(254), size_t(255), size_t(256), size_t(257), size_t(1000)})
    {
        std::string name(length, 'N');
        // Putting the one letter that needs 1251 folding at the very end catches a lookup that
        // cuts long names short or folds just their beginning.
        name.back() = '\xC4';  // an upper-case Cyrillic letter ends it
        names.push_back(name);
        server.Append(name.c_str());
    }
    server.RebuildNameIndex();
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string lower(names[i].size(), 'n');
        lower.back() = '\xE4';
        EXPECT_EQ(static_cast<int>(i), server.GetItemByName(names[i].c_str(), true)) << names[i].size();
        EXPECT_EQ(static_cast<int>(i), server.GetItemByName(lower.c_str(), true)) << names[i].size();
        // One character more must miss. For the 255-character name this makes 256, which would
        // wrongly match if the name were cut to fit the buffer.
        EXPECT_EQ(-1, server.GetItemByName((lower + "x").c_str(), true)) << names[i].size();
    }
}

// Append does not touch the index, so a new item can be found by scan at once but by index only
// after a rebuild. Code that adds items must rebuild before it relies on indexed lookups.
TEST(ResourceServer, TheIndexKnowsOnlyWhatTheLastRebuildSaw)
{
    ListServer server;
    server.Append("first");
    server.RebuildNameIndex();
    server.Append("later");
    EXPECT_EQ(-1, server.GetItemByName("later", true));
    EXPECT_EQ(1, server.GetItemByName("later", false));
    server.RebuildNameIndex();
    EXPECT_EQ(1, server.GetItemByName("LATER", true));
}

// A rebuild lets the later of two equal names replace the earlier, giving 1, whereas the scan
// stops at its first match, giving 0.
TEST(ResourceServer, ALaterItemOfTheSameNameWinsTheIndexButNotTheScan)
{
    ListServer server;
    server.Append("Box");
    server.Append("box");
    server.RebuildNameIndex();
    EXPECT_EQ(1, server.GetItemByName("BOX", true));
    EXPECT_EQ(0, server.GetItemByName("BOX", false));
}

// A kind that reloads its items in another order, or drops them and keeps
// its index cleared, as the kinds' releases and reloads do.
class ReloadingServer : public ListServer
{
public:
    // Changes the ids but leaves the index as it was, so indexed answers are outdated until
    // RebuildNameIndex is called.
    void Reverse() { std::reverse(m_items.begin(), m_items.end()); }
    // Clears items and index together, so that no name can lead to an id that no longer exists.
    void DropAll()
    {
        m_items.clear();
        m_nameIndex.clear();
    }
};

TEST(ResourceServer, ANameFoundBeforeAnswersWhatTheCurrentIndexHolds)
{
    // Each step looks both spellings up twice: the second answer of a name
    // comes from what the first found.
    struct Step
    {
        const char* what;
        void (*change)(ReloadingServer&);
        int lamp;  // the answer for "Lamp" and "LAMP" after the change
    };
    // The steps run on one server and build on each other, so their order matters. Reversing Lamp,
    // Box, Chair moves the lamp from 0 to 2. Reversing again puts it back at 0, yet the answer
    // stays 2 until the rebuild: a remembered result must agree with the index, not with the list.
    const Step steps[] = {
        {"first index", [](ReloadingServer&) {}, 0},
        {"reloaded in another order", [](ReloadingServer& s) { s.Reverse(); s.RebuildNameIndex(); }, 2},
        {"reordered, index not yet rebuilt", [](ReloadingServer& s) { s.Reverse(); }, 2},
        {"rebuilt", [](ReloadingServer& s) { s.RebuildNameIndex(); }, 0},
        {"dropped, index cleared", [](ReloadingServer& s) { s.DropAll(); }, -1},
        {"reloaded without the lamp",
         [](ReloadingServer& s) { s.Append("Box"); s.Append("Chair"); s.RebuildNameIndex(); }, -1},
        {"the lamp added again", [](ReloadingServer& s) { s.Append("lamp"); s.RebuildNameIndex(); }, 2},
    };
    ReloadingServer server;
    server.Append("Lamp");
    server.Append("Box");
    server.Append("Chair");
    server.RebuildNameIndex();
    for (const Step& step : steps)
    {
        step.change(server);
        for (int pass = 0; pass < 2; ++pass)
            for (const char* spelling : {"Lamp", "LAMP"})
                EXPECT_EQ(step.lamp, server.GetItemByName(spelling, true)) << step.what << ", " << spelling;
    }
}

// A miss must not be remembered as final. The same spelling is asked before the item exists, after
// it is added but not indexed, and after the rebuild; only the last may succeed, and it must do so
// repeatedly.
TEST(ResourceServer, ANameThatFailedIsFoundOnceTheIndexHoldsIt)
{
    ListServer server;
    server.Append("first");
    server.RebuildNameIndex();
    EXPECT_EQ(-1, server.GetItemByName("Later", true));
    server.Append("later");
    EXPECT_EQ(-1, server.GetItemByName("Later", true));
    server.RebuildNameIndex();
    EXPECT_EQ(1, server.GetItemByName("Later", true));
    EXPECT_EQ(1, server.GetItemByName("Later", true));
}

// The name "pole" is item 0 in one server and 1 in the other. Alternating the lookups would expose
// a remembered result that is not tied to its server, and the second pass asks again once results
// have been remembered.
TEST(ResourceServer, ServersHoldingTheSameNameAnswerEachTheirOwn)
{
    ListServer models, lights;
    models.Append("pole");
    lights.Append("lamp");
    lights.Append("pole");
    models.RebuildNameIndex();
    lights.RebuildNameIndex();
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(0, models.GetItemByName("pole", true));
        EXPECT_EQ(1, lights.GetItemByName("pole", true));
        EXPECT_EQ(-1, models.GetItemByName("lamp", true));
    }
}

TEST(ResourceServer, ManyNamesSharingTheMemoEachFindTheirOwnItem)
{
    // Far more names than the memo has slots: names meeting in a slot
    // replace each other there and must never answer for one another.
    ListServer server;
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i)
    {
        names.push_back("item" + std::to_string(i));
        server.Append(names.back().c_str());
    }
    server.RebuildNameIndex();
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 2000; ++i)
        {
            // Passes 0 and 2 step by 7, which shares no factor with 2000, so each item is visited
            // exactly once: i = 286 gives 2002 % 2000 = 2. Pass 1 runs backwards, so names that
            // share a slot meet in a different order.
            const int at = pass == 1 ? 1999 - i : (i * 7) % 2000;
            ASSERT_EQ(at, server.GetItemByName(names[size_t(at)].c_str(), true)) << pass;
        }
}

// Only Item elements are read, and a missing attribute becomes an empty string rather than an
// error. Four references are seen but three items remain, because the second "A" is a duplicate.
TEST(ResourceServer, LoadFromXmlReadsEveryItemAndDropsItsReferences)
{
    ref_ptr<XmlDocument> doc = test::ParseXml("<Lights>"
                                              "<Item id='a' file='x/a.xml' params='1 2'/>"
                                              "<Other id='skipped' file='s'/>"
                                              "<Item file='x/noid.xml'/>"
                                              "<Item id='nofile'/>"
                                              "<Item id='A' file='x/again.xml'/>"
                                              "</Lights>");
    // The blank node serves as a cursor: FirstChild moves it onto the Lights element, which
    // LoadFromXml then reads from.
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "Lights"));
    ListServer server;
    EXPECT_TRUE(server.LoadFromXml(doc.get(), root.get()));

    ASSERT_EQ(4u, server.seenRefs.size());
    const char* ids[] = {"a", "", "nofile", "A"};
    // The loader puts "file:" before each path, even an empty one, while the stored item source
    // further down has no such prefix.
    const char* files[] = {"file:x/a.xml", "file:x/noid.xml", "file:", "file:x/again.xml"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(ids[i], server.seenRefs[i].id.c_str());
        EXPECT_STREQ(files[i], server.seenRefs[i].fileRef.c_str());
        EXPECT_EQ(0, server.seenRefs[i].flag);
    }
    EXPECT_STREQ("1 2", server.seenRefs[0].params.c_str());
    EXPECT_STREQ("", server.seenRefs[1].params.c_str());

    // "A" meets "a" in the scan and is not added again; the index is current.
    ASSERT_EQ(3, server.GetItemCount());
    EXPECT_STREQ("x/a.xml", server.GetItemSource(0).c_str());
    EXPECT_EQ(2, server.GetItemByName("NOFILE", true));
    EXPECT_EQ(1, server.GetItemByName("", true));
}

// The user pointer is the server itself, handed over in SetProgress, so the percentages end up in
// the object that is loading.
void RecordPercent(int percent, void* user)
{
    static_cast<ListServer*>(user)->percents.push_back(percent);
}

// The percentage is the number of references already done out of the total, in whole numbers: 0/3,
// 1/3 and 2/3 give 0, 33 and 66. As the call comes before each load, a progress display must not
// wait for 100.
TEST(ResourceServer, TheProgressCallbackSeesEachReferenceBeforeItLoadsAndNever100)
{
    ref_ptr<XmlDocument> doc =
        test::ParseXml("<S><Item id='a' file='a'/><Item id='b' file='b'/><Item id='c' file='c'/></S>");
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(doc->FirstChild(root.get(), "S"));
    ListServer server;
    server.SetProgress(RecordPercent, &server);
    server.LoadFromXml(doc.get(), root.get());
    EXPECT_EQ((std::vector<int>{0, 33, 66}), server.percents);
}

// "Solo" has no file and so tests the case where that attribute is left out. The result is
// compared with a stored file as text, so a change in attribute order or layout fails as well.
TEST(ResourceServer, SaveItemsWritesIdAndOnlyANonEmptyFile)
{
    ListServer server;
    server.Append("lamp", "lights/lamp.xml");
    server.Append("Solo");
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "Lights"));
    doc->AppendChild(root.get());
    EXPECT_TRUE(server.SaveItems(doc.get(), root.get()));
    EXPECT_EQ(test::ReadFile(test::DataFile("save_items.xml")), test::SaveXml(doc.get()));
}

// All seven values are written before any is read, so two codes sharing storage would show up as a
// wrong number. Codes 7 and -1 lie just outside the range and are refused, with the output left as
// it was.
TEST(ResourceServer, GenericParametersAnswerCodesZeroToSix)
{
    ListServer server;
    server.Append("a");
    for (int32_t code = 0; code < 7; ++code)
    {
        int32_t value = 100 + code;
        EXPECT_TRUE(server.SetItemParam(0, code, &value));
    }
    for (int32_t code = 0; code < 7; ++code)
    {
        int32_t out = 0;
        EXPECT_TRUE(server.QueryItem(0, code, &out));
        EXPECT_EQ(100 + code, out);
    }
    int32_t out = 12345;
    EXPECT_FALSE(server.QueryItem(0, 7, &out));
    EXPECT_EQ(12345, out);
    int32_t value = 1;
    EXPECT_FALSE(server.SetItemParam(0, 7, &value));
    EXPECT_FALSE(server.QueryItem(0, -1, &out));
}

// Id 1 is one past the only item and -1 is the usual "not found" answer, so a failed lookup can be
// passed straight on. Outputs and the XML element must stay as they were.
TEST(ResourceServer, ABadIdAnswersFalseOrEmptyAndChangesNothing)
{
    ListServer server;
    server.Append("a", "a.xml");
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Item"));
    for (int id : {-1, 1, 1000, -1000})
    {
        int32_t out = 7, value = 9;
        EXPECT_FALSE(server.QueryItem(id, 0, &out)) << id;
        EXPECT_EQ(7, out);
        EXPECT_FALSE(server.SetItemParam(id, 0, &value)) << id;
        EXPECT_TRUE(server.GetItemName(id).empty()) << id;
        EXPECT_TRUE(server.GetItemSource(id).empty()) << id;
        EXPECT_FALSE(server.SaveItemToXml(id, doc.get(), element.get())) << id;
        EXPECT_EQ(nullptr, element->GetAttribute("id")) << id;
    }
    // Parameter 0 of the real item still has its initial 0, so none of the refused writes of 9
    // landed there.
    int32_t out = 1;
    EXPECT_TRUE(server.QueryItem(0, 0, &out));
    EXPECT_EQ(0, out);
}

// The flag follows Init and Release in both directions. The report call answers true even on a
// released server.
TEST(ResourceServer, InitAndReleaseSetAndClearTheFlag)
{
    ListServer server;
    EXPECT_FALSE(server.IsInitialised());
    EXPECT_TRUE(server.Init());
    EXPECT_TRUE(server.IsInitialised());
    EXPECT_TRUE(server.Release());
    EXPECT_FALSE(server.IsInitialised());
    EXPECT_EQ(nullptr, server.GetProgress());
    EXPECT_TRUE(server.WriteReport("unused"));
}

}  // namespace
