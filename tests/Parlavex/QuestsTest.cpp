/*
 * Checks the quest model without any window: reading and writing its XML file, and the operations
 * that change quests, folders and mutex groups. Make builds small models, Dump and Join turn a
 * model into text so that two can be compared in one step, and ExpectValid runs the manager's own
 * consistency check after a change. The file tests save, load into a second manager and save
 * again, then compare the bytes. The operation tests look at what a change does to names and ids
 * that other quests hold.
 */
#include "ModelTest.h"

#include "core/clazz.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Puts a comma before each name but the first, so c1 and c2 give "c1,c2" and an empty list gives
// an empty string. The order of the list is kept, and the tests rely on it.
std::string Join(const NameList& names)
{
    std::string s;
    for (const CStr& n : names)
        s += std::string(s.empty() ? "" : ",") + n.c_str();
    return s;
}

// A failure does not stop the test. The text in after says which step left the model inconsistent,
// and why holds the manager's reason.
void ExpectValid(PvQuestManager& m, const std::string& after)
{
    CStr why;
    EXPECT_TRUE(m.Validate(&why)) << after << ": " << why.c_str();
}

// Quests and groups by name: "name(folder)<parent>{subs}[preceding]" and
// the mutex name groups, to compare whole models.
std::string Dump(PvQuestManager& m)
{
    std::string s;
    for (Quest* q : m.GetQuests())
    {
        PvQuest* pv = dynamic_cast<PvQuest*>(q);
        // After the brackets come A for automatic and C for check all, the sub-quest condition as
        // a number, the giving condition, the time, the levels and the four scripts.
        // "early(Root)<>{}[]A0any taken-1/map_a,map_b,map_c/" is an automatic quest with condition
        // 0, "any taken", time -1, three levels and no scripts.
        s += std::string(q->GetName().c_str()) + "(" + FolderList::GetFolderPath(pv->GetFolder()).c_str() + ")<" +
             q->GetParentName().c_str() + ">{" + Join(q->GetSubQuestNames()) + "}[" + Join(q->GetPrecedingQuests()) +
             "]" + (q->IsAutomatic() ? "A" : "") + (q->GetCheckAll() ? "C" : "") +
             std::to_string(q->GetSubQuestsCondition()) + ConditionToGiveToStr(q->GetConditionToGive()).c_str() +
             std::to_string(q->GetTimeForComplete()) + "/" + Join(q->GetLevels()) + "/" + q->GetOnComplete().c_str() +
             q->GetOnFail().c_str() + q->GetOnTake().c_str() + q->GetOnCanBeGiven().c_str() + "\n";
    }
    // Taken from the name groups and not the id groups, so names without a quest show up in the
    // comparison too.
    for (const NameSet& g : m.GetMutexNameGroups())
        s += "mutex " + Join(NameList(g.begin(), g.end())) + "\n";
    return s;
}

// Creates a quest and hands it to the manager. If the manager refuses it, the quest is still the
// caller's, so it is deleted here and null is returned. A given parent must already exist, since
// its id is read without a check.
PvQuest* Make(PvQuestManager& m, const char* name, const char* parent = nullptr, Object* folder = nullptr)
{
    PvQuest* q = new PvQuest;
    q->SetName(name);
    q->SetFolder(folder ? folder : m.GetFolderList()->GetRootFolder());
    if (parent)
    {
        Quest* p = m.FindQuestByName(parent);
        q->SetParent(parent, p->GetId());
        // A sub-quest lives in the folder of its parent, so this overrides any folder passed in.
        q->SetFolder(dynamic_cast<PvQuest*>(p)->GetFolder());
    }
    if (m.AddQuest(q) == -1)
    {
        delete q;
        return nullptr;
    }
    return q;
}

// A folder comment applies to the quests after it until the next one. Root/Town has no quests and
// is kept only by its comment, directly before the one for Root/Side, where B belongs. Sub-quests
// are nested elements, and a blank line separates siblings.
const char kWorkedExample[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
    "<quests><!--Root-->\n"
    "\t<quest\n\t\tName=\"A\"\n\t\tAutomatic=\"0\"\n\t\tSubQuestsCondition=\"and\"\n\t\tCheckAll=\"0\"\n"
    "\t\tConditionToGive=\"all complete\">\n"
    "\t\t<quest\n\t\t\tName=\"A1\"\n\t\t\tAutomatic=\"0\"\n\t\t\tSubQuestsCondition=\"and\"\n\t\t\tCheckAll=\"0\"\n"
    "\t\t\tConditionToGive=\"all complete\">\n"
    "\t\t\t<quest\n\t\t\t\tName=\"A1x\"\n\t\t\t\tAutomatic=\"0\"\n\t\t\t\tSubQuestsCondition=\"and\"\n"
    "\t\t\t\tCheckAll=\"0\"\n\t\t\t\tConditionToGive=\"all complete\" />\n"
    "\t\t</quest>\n\n"
    "\t\t<quest\n\t\t\tName=\"A2\"\n\t\t\tAutomatic=\"0\"\n\t\t\tSubQuestsCondition=\"and\"\n\t\t\tCheckAll=\"0\"\n"
    "\t\t\tConditionToGive=\"all complete\" />\n"
    "\t</quest>\n"
    "<!--Root/Town--><!--Root/Side-->\n"
    "\t<quest\n\t\tName=\"B\"\n\t\tAutomatic=\"0\"\n\t\tSubQuestsCondition=\"and\"\n\t\tCheckAll=\"0\"\n"
    "\t\tConditionToGive=\"all complete\"\n\t\tPrecedingQuests=\"A\" />\n\n"
    "\t<MutuallyExclusives>\n\t\t<mutex\n\t\t\tquests=\"A2 B\" />\n\t</MutuallyExclusives>\n"
    "</quests>\n";

TEST(QuestsFile, TheWorkedExampleReadsAndWritesAsTheFormatSays)
{
    test::QuestScope scope;
    PvQuestManager& m = scope.manager;
    m.GetFolderList()->AddFolder(CStr("Root/Town"));
    Object* side = m.GetFolderList()->AddFolder(CStr("Root/Side"));
    Make(m, "A");
    Make(m, "A1", "A");
    Make(m, "A1x", "A1");
    Make(m, "A2", "A");
    PvQuest* b = Make(m, "B", nullptr, side);
    // The link is given by name and by id. The file stores only the name, as PrecedingQuests="A".
    b->AddPrecedingQuest("A", m.GetQuestIdByName("A"));
    // The names go in as B, A2 and are written as "A2 B", because a group is kept sorted and not
    // in the order given.
    m.AddMutex({"B", "A2"});
    ExpectValid(m, "built");

    test::TempDir dir;
    std::string path = dir.file("example.xml");
    ASSERT_TRUE(m.SaveToXmlFile(path.c_str()));
    EXPECT_EQ(test::ReadFile(path), kWorkedExample);

    // A separate scope gives the second load a fresh manager, so nothing from the built model can
    // help it pass.
    test::QuestScope reread;
    ASSERT_TRUE(reread.manager.LoadFromXmlFile(path.c_str()));
    EXPECT_FALSE(reread.manager.LoadedWithErrors());
    ExpectValid(reread.manager, "reread");
    std::string again = dir.file("again.xml");
    ASSERT_TRUE(reread.manager.SaveToXmlFile(again.c_str()));
    EXPECT_EQ(test::ReadFile(again), kWorkedExample);
}

TEST(QuestsFile, EditorReaderDiffersFromTheGameWhereTheFormatSays)
{
    test::QuestScope scope;
    PvQuestManager& m = scope.manager;
    test::KernelLog log;
    // False here does not mean an empty model. The faulty quest is skipped and the rest is loaded,
    // which the dump below relies on.
    EXPECT_FALSE(m.LoadFromXmlFile(test::ModelData("quests_nested.xml").c_str()))
        << "the second 'early' was left out";
    EXPECT_TRUE(m.LoadedWithErrors());
    EXPECT_TRUE(log.Contains("questn with name early already exists"));
    EXPECT_TRUE(log.Contains("QuestManager loaded with errors from file"));
    // Loading adds sub-quests before their parent: main_1a, main_1 and main_2 all stand before
    // main. The name ghost stays among the preceding quests of main although no such quest exists.
    EXPECT_EQ(Dump(m),
              "early(Root)<>{}[]A0any taken-1/map_a,map_b,map_c/\n"
              "main_1a(Root/Сюжет)<main_1>{}[]0all complete-1//\n"
              "main_1(Root/Сюжет)<main>{main_1a}[]0all complete-1//\n"
              "main_2(Root/Сюжет)<main>{}[main_1]0all complete-1//\n"
              "main(Root/Сюжет)<>{main_1,main_2}[early,ghost]C2all complete86400000//LOG('готово')\n"
              "side(Root/Побочные)<>{}[]0all complete-1//Fail()Take()Can()\n"
              "dup_child(Root/Побочные)<>{}[]0all complete-1//\n"
              "mutex ghost,main_1a,side\nmutex early,side\nmutex nobody\n")
        << "the refused quest's child stays, as a top-level quest of its folder";
    // There are three name groups but two id groups, because nobody matches no quest. An index
    // into one list therefore need not fit the other.
    ASSERT_EQ(m.GetMutexGroups().size(), 2u) << "a group of unknown names has no id group";
    ExpectValid(m, "loaded");

    test::TempDir dir;
    std::string first = dir.file("first.xml"), second = dir.file("second.xml");
    ASSERT_TRUE(m.SaveToXmlFile(first.c_str()));
    test::QuestScope reread;
    // This load succeeds, unlike the first, because the refused quest was never in the model and
    // so was not written.
    ASSERT_TRUE(reread.manager.LoadFromXmlFile(first.c_str()));
    EXPECT_EQ(Dump(reread.manager), Dump(m));
    ASSERT_TRUE(reread.manager.SaveToXmlFile(second.c_str()));
    // The second file is compared with the first saved one, not with the source, which still holds
    // the duplicate quest.
    EXPECT_EQ(test::ReadFile(second), test::ReadFile(first));
}

TEST(QuestsFile, AFailedSaveKeepsTheOldFile)
{
    test::QuestScope scope;
    Make(scope.manager, "q");
    test::TempDir dir;
    std::string path = dir.file("q.xml");
    test::WriteFile(path, "old");
    EXPECT_FALSE(scope.manager.SaveToXmlFile(""));
    EXPECT_FALSE(scope.manager.SaveToXmlFile((dir.path() + "/missing/q.xml").c_str()));
    {
        // Makes the move fail for files in the temporary directory, inside this block only. The
        // save depends on that move to put the new content in place, so the old file must survive
        // the failure.
        test::FileFault fault(FILECALL_MOVE, dir.path(), 5);
        EXPECT_FALSE(scope.manager.SaveToXmlFile(path.c_str()));
    }
    EXPECT_EQ(test::ReadFile(path), "old");
}

// Every structural operation, each followed by the full consistency check
// and by the expected names in the lists that refer to quests.
TEST(QuestManagerOps, EveryChangeKeepsTheCrossReferences)
{
    test::QuestScope scope;
    PvQuestManager& m = scope.manager;
    Object* side = m.GetFolderList()->AddFolder(CStr("Root/Side"));
    // Quests are looked up by name each time, since a pointer kept across the steps would dangle
    // after a delete.
    auto quest = [&](const char* n) { return m.FindQuestByName(n); };
    // The steps share one model and build on each other, so their order matters. Seven quests
    // exist before "fresh": p, c1, c2, d, e, later and ghost. Two are deleted by then, yet "fresh"
    // gets id 7, because ids count on from the last one given.
    struct Step
    {
        const char* what;
        // Returns true when the operation behaved as expected, so steps that expect a refusal
        // negate the result.
        std::function<bool()> run;
        std::function<void()> check;
    } steps[] = {
        {"build", [&] { return Make(m, "p") && Make(m, "c1", "p") && Make(m, "c2", "p") && Make(m, "d") && Make(m, "e"); },
         [&] { EXPECT_EQ(Join(quest("p")->GetSubQuestNames()), "c1,c2"); }},
        {"preceding after the load", [&] { return quest("d")->AddPrecedingQuest("c1", quest("c1")->GetId()); },
         [&] { EXPECT_EQ(quest("c1")->GetDependentIds().size(), 1u); }},
        {"preceding list replaced", [&] { quest("e")->SetPrecedingQuests({"c1", "later"}); return true; },
         [&] { EXPECT_EQ(quest("c1")->GetDependentIds().size(), 2u); }},
        {"mutex", [&] { return m.AddMutex({"c1", "e", "ghost"}); },
         [&] { EXPECT_EQ(m.GetMutexGroups()[0].size(), 2u); }},
        {"rename a named quest", [&] { return m.RenameQuest(quest("c1"), "c1new"); },
         [&] {
             // A renamed quest moves to the end of the lists that name it: "c1,c2" becomes
             // "c2,c1new", and "c1,later" becomes "later,c1new". Code that depends on list
             // positions has to allow for this.
             EXPECT_EQ(Join(quest("p")->GetSubQuestNames()), "c2,c1new");
             EXPECT_EQ(Join(quest("d")->GetPrecedingQuests()), "c1new");
             EXPECT_EQ(Join(quest("e")->GetPrecedingQuests()), "later,c1new");
             EXPECT_TRUE(m.FindMutexGroup("c1new"));
             EXPECT_EQ(m.GetMutexGroups()[0].count(quest("c1new")->GetId()), 1u) << "ids rebuilt from the new name";
         }},
        {"a new quest takes a name already referred to", [&] { return Make(m, "later"); },
         [&] { EXPECT_EQ(quest("later")->GetDependentIds().size(), 1u); }},
        {"a new quest takes a mutex name", [&] { return Make(m, "ghost"); },
         [&] { EXPECT_EQ(m.GetMutexGroups()[0].size(), 3u); }},
        {"rename refused", [&] { return !m.RenameQuest(quest("d"), "e") && !m.RenameQuest(quest("d"), "a b"); },
         [&] { EXPECT_TRUE(quest("d")); }},
        {"move a sub-quest out", [&] { m.SetQuestFolder(quest("c2"), side); return true; },
         [&] {
             // A parent id of -1 means no parent. Moving a sub-quest to a folder cuts it off from
             // its parent, while moving a parent takes its sub-quests along.
             EXPECT_EQ(quest("c2")->GetParentId(), -1);
             EXPECT_EQ(Join(quest("p")->GetSubQuestNames()), "c1new");
         }},
        {"move a parent with its tree", [&] { m.SetQuestFolder(quest("p"), side); return true; },
         [&] { EXPECT_EQ(quest("c1new")->GetFolder(), side); }},
        {"delete needs the flag", [&] { return !m.DeleteQuest("p", false); }, [&] { EXPECT_TRUE(quest("c1new")); }},
        {"delete a tree", [&] { return m.DeleteQuest("p", true); },
         [&] {
             // c1new goes with its parent, and its name is dropped from the preceding lists and
             // the mutex group. c2 survives, because it was moved out earlier.
             EXPECT_FALSE(quest("c1new"));
             EXPECT_EQ(Join(quest("d")->GetPrecedingQuests()), "");
             EXPECT_EQ(Join(quest("e")->GetPrecedingQuests()), "later");
             EXPECT_EQ(Join(NameList(m.GetMutexNameGroups()[0].begin(), m.GetMutexNameGroups()[0].end())), "e,ghost");
         }},
        {"ids are not reused", [&] { return Make(m, "fresh") && quest("fresh")->GetId() == 7; }, [] {}},
        {"mutex set and delete", [&] { return m.SetMutex(0, {"d"}) && m.DeleteMutex({"d"}) && !m.DeleteMutex({"d"}); },
         [&] { EXPECT_TRUE(m.GetMutexGroups().empty()); }},
        {"delete a folder with its quests", [&] { return m.GetFolderList()->DeleteFolder("Root/Side", true); },
         [&] { EXPECT_FALSE(quest("c2")); }},
    };
    for (Step& s : steps)
    {
        EXPECT_TRUE(s.run()) << s.what;
        s.check();
        ExpectValid(m, s.what);
    }
}

TEST(QuestManagerOps, RefusalsAndLookups)
{
    test::QuestScope scope;
    PvQuestManager& m = scope.manager;
    test::KernelLog log;
    EXPECT_EQ(m.AddQuest(nullptr), -1);
    PvQuest unnamed;
    // The quest lives on the stack, so a refused quest must not be kept or deleted by the manager.
    EXPECT_EQ(m.AddQuest(&unnamed), -1);
    ASSERT_TRUE(Make(m, "a"));
    EXPECT_FALSE(Make(m, "a"));
    EXPECT_TRUE(log.Contains("PvQuestManager::AddQuest error - questn with name a already exists"));
    EXPECT_FALSE(m.DeleteQuest("", true));
    EXPECT_FALSE(m.DeleteQuest("none", true));
    // Renaming a quest to its own name succeeds. The check for a name already in use must not
    // count the quest itself.
    EXPECT_TRUE(m.RenameQuest(m.FindQuestByName("a"), "a"));
    EXPECT_FALSE(m.RenameQuest(nullptr, "x"));
    EXPECT_EQ(m.FindMutexIndex({}), -1);
    // Adds a group with no names, so the next lookup could match it. An empty search must still
    // answer -1.
    m.AddMutex({});
    EXPECT_EQ(m.FindMutexIndex({}), -1) << "even with an empty group";
    EXPECT_EQ(m.FindMutexGroup(""), nullptr);
    EXPECT_FALSE(m.SetMutex(5, {"a"}));
    EXPECT_EQ(PvQuestManager::Str2ConditionToGiveType("failed"), 1);
    // The names are case-sensitive. "ALL" is not recognised, is reported in the log and falls back
    // to 0, so a result of 0 alone does not prove that the text was valid.
    EXPECT_EQ(PvQuestManager::Str2ConditionToGiveOperator("ALL"), 0);
    EXPECT_TRUE(log.Contains("invalid operator name"));
    EXPECT_EQ(std::string(PvQuestManager::ConditionToGiveType2Str(2).c_str()), "taken");
    ExpectValid(m, "refusals");
}

TEST(QuestManagerOps, PathForQuestReportsParentsInOtherFolders)
{
    test::QuestScope scope;
    PvQuestManager& m = scope.manager;
    Object* other = m.GetFolderList()->AddFolder(CStr("Root/Other"));
    Make(m, "p");
    PvQuest* c = Make(m, "c", "p");
    EXPECT_EQ(std::string(m.GetFolderList()->GetPathForQuest(c).c_str()), "Root/p/c");
    // Sets only the field of the quest. Unlike SetQuestFolder on the manager, it does not cut the
    // link to p, which leaves parent and child in different folders.
    c->SetFolder(other);
    test::KernelLog log;
    // The path starts from the quest's own folder and still lists the parent, giving
    // Root/Other/p/c although p lies in Root. The mismatch is only reported in the log.
    EXPECT_EQ(std::string(m.GetFolderList()->GetPathForQuest(c).c_str()), "Root/Other/p/c");
    EXPECT_TRUE(log.Contains("parent folder (Root/Other) for quest c is not equal parent quest folder (Root"));
}

}  // namespace
