/*
 * Checks how quest states are written to XML and read back, using the miniature game of the shared
 * fixture. A test first defines its quests, then either plays on them and saves, or loads a
 * hand-written states file into a new state manager. The new manager matters because one manager
 * reads a file just once. After a load the tests look at the states, at the messages posted to the
 * fake host and at the kernel log. The last test swaps in the editor's quest manager, whose ids
 * are not contiguous.
 */
#include "PvQuestManager.h"
#include "QuestStateFixture.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

namespace {

using test::QuestStateTest;
using test::Texts;

// Adds a load and a save helper to the shared fixture. Call Quests() or set g_QuestManager before
// LoadFile(), because the records are matched against the quests known at that moment.
class QuestStateFileTest : public QuestStateTest
{
protected:
    // Fresh states for the quests, then the states of the file.
    bool LoadFile(const std::string& stateBody, const char* root = "quests")
    {
        std::string path = m_dir.file("states.xml");
        test::WriteFile(path, std::string("<?xml version=\"1.0\" ?>\n<") + root + ">\n" + stateBody + "</" + root +
                                  ">\n");
        // A manager that has already loaded would ignore the new file, so it is replaced. The
        // message list is cleared before the load, so what it holds afterwards was posted by the
        // load itself.
        QuestStateManager::DestroyGlobal();
        m_states = QuestStateManager::CreateGlobal();
        m_host.m_posted.clear();
        return m_states->LoadFromXml(path.c_str());
    }

    // Writes the current states under a "quests" root, the root name the loader accepts, and
    // returns the file's text so that two saves can be compared. The checks are EXPECTs because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    std::string Save()
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "quests"));
        doc->AppendChild(root.get());
        EXPECT_TRUE(m_states->SaveStates(doc.get(), root.get()));
        CStr error;
        std::string path = m_dir.file("saved.xml");
        EXPECT_EQ(1, WriteXmlFile(path.c_str(), doc.get(), error)) << error.c_str();
        return test::ReadFile(path);
    }

    // "b" depends on "a", so its can-be-given flag shows whether a status has spread; "c" stands
    // alone.
    const char* kQuests = "<quest Name=\"a\"/><quest Name=\"b\" PrecedingQuests=\"a\"/><quest Name=\"c\"/>\n";
};

TEST_F(QuestStateFileTest, SavedStatesLoadBack)
{
    Quests(kQuests);
    // Larger than 4294967295, so a take time cut to 32 bits would not survive the round trip.
    m_host.m_now = 5000000000LL;
    m_states->TakeQuest("a");
    m_states->CompleteQuest("a");
    m_states->FailQuest("c");
    std::string saved = Save();
    EXPECT_NE(std::string::npos, saved.find("TakeTime=\"5000000000\""));
    // "a" is the one quest that was taken, and a take time is written for it alone.
    EXPECT_EQ(1u, [&] {
        size_t n = 0;
        for (size_t at = saved.find("TakeTime"); at != std::string::npos; at = saved.find("TakeTime", at + 1))
            ++n;
        return n;
    }());

    // The saved text is a whole document with its own root, so it is written directly and not
    // through LoadFile(), which would wrap it in another one.
    test::WriteFile(m_dir.file("states.xml"), saved);
    QuestStateManager::DestroyGlobal();
    m_states = QuestStateManager::CreateGlobal();
    m_host.m_posted.clear();
    ASSERT_TRUE(m_states->LoadFromXml(m_dir.file("states.xml").c_str()));
    EXPECT_TRUE(S("a").m_bIsTaken);
    EXPECT_EQ(5000000000LL, S("a").m_takeTime);
    EXPECT_EQ(QUEST_COMPLETE, Status("a"));
    EXPECT_TRUE(S("b").m_bCanBeGiven);
    EXPECT_EQ(QUEST_FAILED, Status("c"));
    // Never-taken quests (time 0) first, then by take time.
    EXPECT_EQ(Texts({"status:c", "taken:a", "status:a"}), Posted());
    // Saving the loaded states gives the same text again, so nothing was lost or reordered on the
    // way.
    EXPECT_EQ(saved, Save());
}

TEST_F(QuestStateFileTest, LoadsOncePerManager)
{
    Quests(kQuests);
    ASSERT_TRUE(LoadFile("<quest Name=\"c\" IsTaken=\"yes\" CompleteStatus=\"failed\"/>\n"));
    std::string path = m_dir.file("states.xml");
    test::WriteFile(path, "<quests><quest Name=\"c\" CompleteStatus=\"complete\"/></quests>");
    // The second call reports success but reads nothing: "c" keeps the failed status of the first
    // file although the file now says complete.
    EXPECT_TRUE(m_states->LoadFromXml(path.c_str()));
    EXPECT_EQ(QUEST_FAILED, Status("c"));
}

TEST_F(QuestStateFileTest, MissingFileLeavesNoStates)
{
    Quests(kQuests);
    // The manager is replaced by hand here because LoadFile() would create the file that has to be
    // absent.
    QuestStateManager::DestroyGlobal();
    m_states = QuestStateManager::CreateGlobal();
    test::KernelLog log;
    EXPECT_FALSE(m_states->LoadFromXml(m_dir.file("absent.xml").c_str()));
    EXPECT_TRUE(log.Contains("No file: "));
    EXPECT_EQ(0, m_states->GetStateCount());
    // The quest manager knows "a", but there is no state for it, and the name is reported as
    // invalid.
    m_states->TakeQuest("a");
    EXPECT_TRUE(log.Contains("Error in TakeQuest(): invalid quest name: 'a'"));
}

TEST_F(QuestStateFileTest, OtherRootGivesFreshStates)
{
    Quests(kQuests);
    // A root with another name is no failure: the load returns true, the record for "a" is ignored
    // and each quest starts from its default state.
    ASSERT_TRUE(LoadFile("<quest Name=\"a\" CompleteStatus=\"complete\"/>\n", "states"));
    EXPECT_EQ(3, m_states->GetStateCount());
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("a"));
    EXPECT_TRUE(S("a").m_bCanBeGiven);
    EXPECT_FALSE(S("b").m_bCanBeGiven);
}

TEST_F(QuestStateFileTest, BadRecordsAreReportedAndSkipped)
{
    Quests(kQuests);
    test::KernelLog log;
    ASSERT_TRUE(LoadFile("<quest Name=\"c\" IsTaken=\"1\" TakeTime=\"42\" CompleteStatus=\"failed\"/>\n"
                         "<!-- a comment is no record -->\n"
                         "<quest Name=\"a\" IsTaken=\"nope\" TakeTime=\"99\" CompleteStatus=\"complete\"/>\n"
                         "<quest Name=\"ghost\" CompleteStatus=\"complete\"/>\n"
                         "<quest Name=\"c\" CompleteStatus=\"complete\"/>\n"
                         "<quest Name=\"b\" CanBeGiven=\"maybe\"/>\n"));
    EXPECT_TRUE(log.Contains("Error loading quest info: the quest 'ghost' does not exist."));
    // The position counts the quest records and leaves out the comment: "c", "a", then "ghost" as
    // the third.
    EXPECT_TRUE(log.Contains("Error: couldn't load quest info from XML file. The quest is 3th in the file"));
    EXPECT_TRUE(log.Contains("Error in quest info file: the record for the quest id=" + std::to_string(Id("c")) +
                             " occurs more than once"));
    // Comes from the record for "b", the one without a CompleteStatus; its status becomes not
    // complete.
    EXPECT_TRUE(log.Contains("Error: undefined quest complete status: "));
    // The first record of a quest wins, so the later "complete" for "c" changes nothing.
    EXPECT_EQ(QUEST_FAILED, Status("c"));
    EXPECT_EQ(42, S("c").m_takeTime);
    // "nope" is false: the take time is not read.
    EXPECT_FALSE(S("a").m_bIsTaken);
    EXPECT_EQ(0, S("a").m_takeTime);
    EXPECT_EQ(QUEST_COMPLETE, Status("a"));
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("b"));
    // The propagation after loading makes b givable from a's loaded status.
    EXPECT_TRUE(S("b").m_bCanBeGiven);
}

TEST_F(QuestStateFileTest, XorParentWithTwoCompleteSubQuestsStillCompletes)
{
    Quests("<quest Name=\"P\" SubQuestsCondition=\"xor\"><quest Name=\"x\"/><quest Name=\"y\"/><quest Name=\"z\"/>"
           "</quest>\n");
    // Play would not lead here: completing "x" would complete the xor parent and fail "y". A file
    // can still hold both, and the parent has to cope with it.
    ASSERT_TRUE(LoadFile("<quest Name=\"x\" CompleteStatus=\"complete\"/><quest Name=\"y\" CompleteStatus=\"complete\"/>\n"));
    // Started after the load, so errors written while loading are not counted.
    test::KernelLog log;
    m_states->CompleteQuest("z");
    EXPECT_EQ(QUEST_COMPLETE, Status("P"));
    size_t errors = 0;
    for (const std::string& line : log.Since())
        errors += line.find("Two subquests are complete for XOR quest 'P'") != std::string::npos;
    // Three sub-quests are complete by now, which is two more than an xor allows.
    EXPECT_EQ(2u, errors);
}

TEST_F(QuestStateFileTest, StatusTextsConvertBothWays)
{
    for (int status : {0, 1, 2})
        EXPECT_EQ(status, StrToQuestStatus(QuestStatusToStr(status)));
    test::KernelLog log;
    // The texts are case-sensitive. An unknown text is logged and read as not complete, and a
    // number outside 0 to 2 is written as "not_complete".
    EXPECT_EQ(QUEST_NOT_COMPLETE, StrToQuestStatus("Complete"));
    EXPECT_TRUE(log.Contains("Error: undefined quest complete status: Complete"));
    EXPECT_STREQ("not_complete", QuestStatusToStr(7).c_str());
}

// The editor's manager numbers quests from a counter, so its ids have gaps
// after a deletion: states are found by the quest's id, not its position.
TEST_F(QuestStateFileTest, IdsWithGapsAreLookedUpById)
{
    PvQuestManager editor;
    for (const char* name : {"a", "b", "c", "d"})
    {
        PvQuest* quest = new PvQuest;
        quest->SetName(name);
        quest->SetFolder(editor.GetFolderList()->GetRootFolder());
        ASSERT_NE(-1, editor.AddQuest(quest));
    }
    // The ids were 0 to 3, so 0, 2 and 3 remain. "d" now has position 2 but id 3, which tells a
    // lookup by position from one by id.
    ASSERT_TRUE(editor.DeleteQuest("b", false));
    ASSERT_EQ(3, editor.GetQuestCount());
    ASSERT_EQ(3, editor.GetQuestIdByName("d"));
    g_QuestManager = &editor;

    test::KernelLog log;
    ASSERT_TRUE(LoadFile("<quest Name=\"d\" IsTaken=\"1\" TakeTime=\"7\" CompleteStatus=\"complete\"/>\n"
                         "<quest Name=\"c\" CanBeGiven=\"1\" CompleteStatus=\"failed\"/>\n"
                         "<quest Name=\"d\" CompleteStatus=\"failed\"/>\n"));
    EXPECT_EQ(3, m_states->GetStateCount());
    // Id 1 belonged to the deleted "b" and has no state, although it is below the count of 3.
    EXPECT_EQ(nullptr, m_states->GetState(1));
    ASSERT_NE(nullptr, m_states->GetState(3));
    EXPECT_EQ(3, m_states->FindQuestState("d")->m_questId);
    EXPECT_TRUE(m_states->IsQuestTaken("d"));
    EXPECT_TRUE(m_states->IsQuestComplete("d"));
    EXPECT_EQ(7, m_states->FindQuestState("d")->m_takeTime);
    EXPECT_TRUE(m_states->IsQuestFailed("c"));
    EXPECT_TRUE(log.Contains("Error in quest info file: the record for the quest id=3 occurs more than once"));
    // Never taken (time 0) first: c, then d.
    ASSERT_EQ(3u, m_host.m_posted.size());
    EXPECT_EQ(APPMSG_QUEST_STATUS_CHANGED, m_host.m_posted[0].type);
    EXPECT_EQ(2, m_host.m_posted[0].questId);
    EXPECT_EQ(APPMSG_QUEST_TAKEN, m_host.m_posted[1].type);
    EXPECT_EQ(3, m_host.m_posted[1].questId);
    // The second message for "d" is its status change: a quest that was taken and finished is
    // announced as taken first.
    EXPECT_EQ(3, m_host.m_posted[2].questId);

    // The machine runs on the states by id, and they save in id order.
    m_states->TakeQuest("a");
    m_states->FailQuest("a");
    EXPECT_TRUE(m_states->IsQuestFailed("a"));
    std::string saved = Save();
    // The names are searched with their quotes, so a single letter inside another word does not
    // match.
    size_t a = saved.find("\"a\""), c = saved.find("\"c\""), d = saved.find("\"d\"");
    // Checking "d" is enough: npos is the largest size_t, so the two comparisons below would fail
    // if "a" or "c" had not been found.
    ASSERT_NE(std::string::npos, d);
    EXPECT_LT(a, c);
    EXPECT_LT(c, d);
    EXPECT_EQ(std::string::npos, saved.find("\"b\""));

    // The state manager goes first, while the local editor it was working with still exists; then
    // the global returns to the fixture's own quests.
    QuestStateManager::DestroyGlobal();
    g_QuestManager = &m_quests;
}

}  // namespace
