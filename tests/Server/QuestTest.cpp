/*
 * Checks quests, the text forms of their conditions, and the manager that stores them. Small
 * helpers turn strings, name lists and id lists into std::string, so one comparison covers both
 * contents and order. Tests that need a process-wide manager open a GameScope first, fill its
 * manager by hand or from an XML file, then look quests up by id or name. Error paths are checked
 * through a KernelLog created before the call that should write the message.
 */
#include "Server/Quest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const CStr& s)
{
    return s.c_str();
}

std::string Join(const NameList& names)
{
    std::string s;
    for (const CStr& n : names)
        s += std::string(s.empty() ? "" : ",") + n.c_str();
    return s;
}

std::string Ids(const IdList& ids)
{
    std::string s;
    for (int id : ids)
        s += std::string(s.empty() ? "" : ",") + std::to_string(id);
    return s;
}

// The game's manager as the process's quest manager while it lives.
struct GameScope
{
    GameScope() : saved(g_QuestManager) { g_QuestManager = &manager; }
    // The destructor body runs before the members are destroyed, so the global pointer leaves
    // manager while it is still alive.
    ~GameScope() { g_QuestManager = saved; }
    QuestManager manager;
    QuestManager* saved;
};

TEST(QuestTexts, EnumerationsConvertByExactText)
{
    EXPECT_EQ(StrToSubQuestsCondition("xor"), 2);
    test::KernelLog log;
    // The match is case-sensitive: "AND" is not found, so the result is 0 and an error is logged.
    EXPECT_EQ(StrToSubQuestsCondition("AND"), 0);
    EXPECT_TRUE(log.Contains("Error: undefined quest type: AND"));
    EXPECT_EQ(S(SubQuestsConditionToStr(1)), "or");
    EXPECT_EQ(S(SubQuestsConditionToStr(5)), "");
    EXPECT_EQ(S(ConditionToGiveToStr({1, 2})), "any taken");
    // The two halves are looked up separately. Op 4 has no text, but the space and the type's text
    // still follow, hence the leading blank.
    EXPECT_EQ(S(ConditionToGiveToStr({4, 0})), " complete");
}

TEST(QuestTexts, ConditionToGiveIsReadBySubstring)
{
    struct Case
    {
        const char* text;
        // Errors count the halves that were not recognised: "failed complete" lacks only the op
        // (1), "nothing" lacks both (2), and empty text is accepted silently. With both type words
        // present, "complete" wins.
        int op, type, errors;
    } cases[] = {
        {"", 0, 0, 0},         {"all complete", 0, 0, 0}, {"complete all", 0, 0, 0}, {"anyone failed", 1, 1, 0},
        {"any taken", 1, 2, 0}, {"failed complete", 0, 0, 1}, {"nothing", 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        test::KernelLog log;
        // Both fields start at 5, a value no case expects, so a zero in the result proves that the
        // parser wrote it.
        ConditionToGive g{5, 5};
        ParseConditionToGive(c.text, g);
        EXPECT_EQ(g.op, c.op) << c.text;
        EXPECT_EQ(g.type, c.type) << c.text;
        int errors = 0;
        for (const std::string& line : log.Since())
            errors += line.find("incorrect condition") != std::string::npos;
        EXPECT_EQ(errors, c.errors) << c.text;
    }
    ConditionToGive g;
    ParseConditionToGive(nullptr, g);
    EXPECT_EQ(g.op + g.type, 0);
}

TEST(Quest, ListEditsKeepTheirDuplicateRules)
{
    GameScope scope;
    Quest q;
    q.SetName("self");
    EXPECT_TRUE(q.AddSubQuest("a", 3));
    EXPECT_FALSE(q.AddSubQuest("a", 4));
    // An id of -1 means the name is stored alone: the names become "a,b" while the ids stay "3".
    EXPECT_TRUE(q.AddSubQuest("b", -1));
    EXPECT_FALSE(q.AddSubQuest("", 5));
    EXPECT_EQ(Join(q.GetSubQuestNames()), "a,b");
    EXPECT_EQ(Ids(q.GetSubQuestIds()), "3");
    EXPECT_TRUE(q.RemoveSubQuest("a", 3));
    EXPECT_EQ(Join(q.GetSubQuestNames()), "b");
    EXPECT_EQ(Ids(q.GetSubQuestIds()), "");
    EXPECT_TRUE(q.AddLevel("m"));
    // Unlike AddSubQuest, a repeated level reports success, yet the list still holds it once.
    EXPECT_TRUE(q.AddLevel("m"));
    EXPECT_FALSE(q.AddLevel(""));
    EXPECT_EQ(Join(q.GetLevels()), "m");
    q.SetParent("self", 9);
    EXPECT_EQ(q.GetParentId(), -1) << "a quest is not its own parent";
    q.SetParent("p", 9);
    EXPECT_EQ(q.GetParentId(), 9);
}

TEST(QuestManager, IdsAreListPositionsAndNamesFindTheFirst)
{
    GameScope scope;
    QuestManager& m = scope.manager;
    for (const char* name : {"a", "b", "a"})
    {
        // The manager takes ownership of the quest, so the test does not delete it. The ids follow
        // the adding order: 0, 1, 2.
        Quest* q = new Quest;
        q->SetName(name);
        m.AddQuest(q);
    }
    EXPECT_EQ(m.GetQuestIdByName("a"), 0);
    EXPECT_EQ(m.GetQuestIdByName("b"), 1);
    EXPECT_EQ(m.GetQuestIdByName("c"), -1);
    EXPECT_EQ(m.GetQuest(-1), nullptr);
    EXPECT_EQ(m.GetQuest(3), nullptr);
    EXPECT_EQ(S(m.GetQuest(2)->GetName()), "a");
    m.GetQuest(0)->SetName("renamed");
    // With quest 0 renamed, the first quest still called "a" is the one at position 2.
    EXPECT_EQ(m.GetQuestIdByName("a"), 2) << "the name index follows a rename";
    EXPECT_EQ(m.GetQuestIdByName("renamed"), 0);
}

TEST(QuestManager, GameReaderLinksNamesAndKeepsDuplicates)
{
    GameScope scope;
    QuestManager& m = scope.manager;
    test::KernelLog log;
    ASSERT_TRUE(m.LoadFromXmlFile(std::string(PV_TEST_DATA "/model/quests_nested.xml").c_str()));
    // Post-order: every sub-quest tree before its parent.
    std::string order;
    for (Quest* q : m.GetQuests())
        order += std::string(order.empty() ? "" : " ") + q->GetName().c_str();
    // Positions in this list are the ids used below: early 0, main_1a 1, main_1 2, main_2 3, main
    // 4, side 5, dup_child 6, second early 7.
    EXPECT_EQ(order, "early main_1a main_1 main_2 main side dup_child early");
    Quest* main = m.GetQuest(m.GetQuestIdByName("main"));
    ASSERT_TRUE(main);
    EXPECT_EQ(Ids(main->GetSubQuestIds()), "2,3");
    EXPECT_EQ(Ids(main->GetPrecedingIds()), "0") << "ghost names no quest";
    EXPECT_TRUE(log.Contains("Error: quest 'ghost' does not exist"));
    // The reverse link: main (4) names early (0) as preceding, so early lists main as dependent.
    EXPECT_EQ(Ids(m.GetQuest(0)->GetDependentIds()), "4");
    EXPECT_EQ(main->GetSubQuestsCondition(), 2);
    EXPECT_TRUE(main->GetCheckAll());
    EXPECT_EQ(main->GetTimeForComplete(), 86400000);
    Quest* early = m.GetQuest(0);
    EXPECT_TRUE(early->IsAutomatic());
    EXPECT_EQ(Join(early->GetLevels()), "map_a,map_b,map_c");
    EXPECT_EQ(S(ConditionToGiveToStr(early->GetConditionToGive())), "any taken");
    EXPECT_EQ(m.GetQuest(6)->GetParentId(), 0) << "the duplicate's child links to the first 'early'";
    EXPECT_TRUE(log.Contains("has children but there is no quest condition"));
    // Mutex groups: ids only, unknown names dropped, repeated names warned.
    ASSERT_EQ(m.GetMutexGroups().size(), 2u);
    // The groups are main_1a with side, and early with side. Side being in both causes the warning
    // checked below.
    EXPECT_EQ(m.GetMutexGroups()[0], (MutexGroup{1, 5}));
    EXPECT_EQ(m.GetMutexGroups()[1], (MutexGroup{0, 5}));
    EXPECT_TRUE(log.Contains("quest name side exists in multiple mutexes"));
    EXPECT_TRUE(log.Contains("invalid quest name 'nobody' in mutex"));
}

TEST(QuestManager, GameReaderRefusesMissingOrRootlessFiles)
{
    GameScope scope;
    test::TempDir dir;
    test::KernelLog log;
    EXPECT_FALSE(scope.manager.LoadFromXmlFile((dir.path() + "/none.xml").c_str()));
    EXPECT_TRUE(log.Contains("No file: "));
    std::string path = dir.file("rootless.xml");
    test::WriteFile(path, "<!--quests--><other />");
    // This file parses, but its only element is "other"; the word "quests" inside the comment must
    // not count as the root.
    EXPECT_FALSE(scope.manager.LoadFromXmlFile(path.c_str()));
    EXPECT_TRUE(log.Contains("cannot find root node \"quests\""));
}

}  // namespace

namespace {

// What a quest and its manager keep lives in the kernel's memory, so the
// kernel's figures count it (empty names take no text buffer of their own:
// what grows is the list).
TEST(QuestMemory, ListsAreCountedByTheKernel)
{
    Quest* quest = new Quest;
    ASSERT_NE(quest, nullptr);
    NameList names(1000, CStr());
    // Measured after names is built, so its own storage is not mistaken for the quest's copy.
    size_t before = g_Kernel->GetMemoryUsed();
    quest->SetLevels(names);
    EXPECT_GE(g_Kernel->GetMemoryUsed(), before + 1000 * sizeof(CStr));
    QuestManager manager;
    // Measured again once the manager exists, so only the growth caused by AddQuest is compared.
    before = g_Kernel->GetMemoryUsed();
    EXPECT_EQ(0, manager.AddQuest(quest));  // the manager owns it now
    EXPECT_GT(g_Kernel->GetMemoryUsed(), before) << "the quest list and the name index";
    manager.Clear();
}

}  // namespace
