// The mutually exclusive quest lists: adding a typed group with its
// warnings, removing the selected one, the buttons' states and the rebuild's
// warning about names of no quest.
#include "QuestPageTest.h"

namespace {

using test::QuestPage;

const char kUnknownQuestion[] = "Квеста(ов) с именами - ghost phantom - не существует.\nВсе равно добавить их в список?";
// Only bridge_fight is named, because the sample already holds it in a group with bridge_bribe;
// first_ride is in none.
const char kGroupedQuestion[] =
    "Квест(ы) с именами - bridge_fight - уже существуют в другом списке взаимоисключающих квестов.\nВсе равно "
    "добавить их в список?";

class QuestPageMutex : public QuestPage
{
protected:
    // The base class has to build the page before the sample can be opened. Each test then starts
    // with the sample's two groups.
    void SetUp() override
    {
        QuestPage::SetUp();
        OpenSample();
    }
    // Copies the model's groups into plain strings. The groups keep their order, but the names
    // within one come in set order, so a typed first_ride carburetor reads as carburetor,
    // first_ride.
    std::vector<std::vector<std::string>> Groups()
    {
        std::vector<std::vector<std::string>> out;
        for (const NameSet& group : Quests().GetMutexNameGroups())
        {
            out.emplace_back();
            for (const CStr& name : group)
                out.back().push_back(name.c_str());
        }
        return out;
    }
};

TEST_F(QuestPageMutex, AddingATypedGroup)
{
    // The cases run on one page and build on each other, so each accepted group is still there for
    // the next case.
    const struct
    {
        const char* typed;
        std::vector<int> answers;
        // The warnings in the order they appear: unknown names come before names already grouped
        // elsewhere.
        std::vector<const char*> boxes;
        std::vector<std::string> added;  // empty: nothing added
    } cases[] = {
        {"   ", {IDOK}, {"Не указаны имена взаимоисключающих квестов"}, {}},
        {"ghost  phantom", {IDNO}, {kUnknownQuestion}, {}},
        {"first_ride bridge_fight", {IDNO}, {kGroupedQuestion}, {}},
        {"first_ride   carburetor", {}, {}, {"carburetor", "first_ride"}},
        {"turbo_upgrade turbo_upgrade", {}, {}, {"turbo_upgrade"}},
        {"ghost phantom bridge_fight", {IDYES, IDYES}, {kUnknownQuestion, kGroupedQuestion},
         {"bridge_fight", "ghost", "phantom"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The state before the case is recorded because earlier cases may have added groups and
        // set the modified flag.
        size_t groups = Groups().size();
        size_t items = ComboItems(1311).size();
        bool modified = page->IsModifiedFlagSet();
        for (int answer : c.answers)
            user.AnswerMessageBox(answer);
        ASSERT_TRUE(Retype(1311, c.typed));
        ASSERT_TRUE(Click(1312));
        std::vector<std::string> expected(c.boxes.begin(), c.boxes.end());
        EXPECT_EQ(Boxes(), expected);
        // A refused group must leave the model, the list and the modified flag exactly as they
        // were.
        if (c.added.empty())
        {
            EXPECT_EQ(Groups().size(), groups);
            EXPECT_EQ(ComboItems(1311).size(), items);
            EXPECT_EQ(page->IsModifiedFlagSet(), modified);
            continue;
        }
        // A repeated name collapses in the set, so turbo_upgrade typed twice is a group of one.
        EXPECT_EQ(Groups().back(), c.added);
        // The list shows the typed text until it is rebuilt.
        EXPECT_EQ(ComboItems(1311).back(), c.typed);
        EXPECT_TRUE(page->IsModifiedFlagSet());
    }

    // The rebuild shows each group once in set order, and names the names
    // of no quest.
    user.AnswerMessageBox(IDOK);
    // The group with ghost and phantom was accepted on purpose, so the rebuild brings up one
    // warning and needs one answer.
    page->CheckMutexes();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"В списке взаимоисключающих квестов обнаружены имена несуществующих "
                                                "квестов:\nghost phantom"});
    EXPECT_EQ(LastCaption(), "Предупреждение");
    EXPECT_EQ(ComboItems(1311), (std::vector<std::string>{"bridge_bribe bridge_fight", "oil_hub_contract vultures_deal",
                                                          "carburetor first_ride", "turbo_upgrade",
                                                          "bridge_fight ghost phantom"}));
}

TEST_F(QuestPageMutex, RemovingTheSelectedGroup)
{
    // A group typed in another order than its set order is still found.
    ASSERT_TRUE(Retype(1311, "vultures_deal  first_ride"));
    // vultures_deal is already in a loaded group, so adding it to a second one has to be
    // confirmed.
    user.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Click(1312));
    Boxes();
    ASSERT_EQ(Groups().size(), 3u);

    // The item still has the two spaces as typed, since the list has not been rebuilt.
    ASSERT_TRUE(Pick(1311, "vultures_deal  first_ride"));
    EXPECT_TRUE(Enabled(1313));
    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1313));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Удалить список взаимоисключающих квестов:\nvultures_deal  first_ride ?"});
    EXPECT_EQ(LastCaption(), "Удаление мутекса");
    EXPECT_EQ(Groups().size(), 3u);

    user.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Click(1313));
    Boxes();
    // Only the selected group goes. The loaded group that also holds vultures_deal stays.
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::string>>{{"bridge_bribe", "bridge_fight"},
                                                               {"oil_hub_contract", "vultures_deal"}}));
    EXPECT_EQ(ComboItems(1311), (std::vector<std::string>{"bridge_bribe bridge_fight", "oil_hub_contract vultures_deal"}));
    // Removal leaves nothing selected, and without a selection there is nothing to remove next.
    EXPECT_EQ(Combo(1311).GetCurSel(), -1);
    EXPECT_FALSE(Enabled(1313));

    // The loaded group, removed by its list text; the file keeps the rest.
    ASSERT_TRUE(Pick(1311, "bridge_bribe bridge_fight"));
    user.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Click(1313));
    Boxes();
    // This was the only group with bridge_fight, so the lookup finds none.
    EXPECT_FALSE(Quests().FindMutexGroup("bridge_fight"));
    test::TempDir dir;
    user.ChooseFile(dir.file("q.xml").c_str());
    // The groups are stored in the quests file, so the information prompt can be cancelled.
    user.CancelFileDialog();
    ASSERT_TRUE(Click(1003));
    test::QuestScope reread;
    ASSERT_TRUE(reread.manager.LoadFromXmlFile(dir.file("q.xml").c_str()));
    ASSERT_EQ(reread.manager.GetMutexNameGroups().size(), 1u);
    EXPECT_TRUE(reread.manager.FindMutexGroup("vultures_deal"));
}

TEST_F(QuestPageMutex, TheButtonsFollowTheTextAndTheSelection)
{
    EXPECT_FALSE(Enabled(1312));
    EXPECT_FALSE(Enabled(1313));
    ASSERT_TRUE(Retype(1311, "a"));
    EXPECT_TRUE(Enabled(1312));
    // Typed text can be added as a group, but it selects no item, so there is nothing to remove.
    EXPECT_FALSE(Enabled(1313));
    ASSERT_TRUE(Retype(1311, ""));
    EXPECT_FALSE(Enabled(1312));
    ASSERT_TRUE(Pick(1311, "oil_hub_contract vultures_deal"));
    EXPECT_TRUE(Enabled(1313));
    // Picking an item also puts its text into the field, which keeps the add button enabled.
    EXPECT_TRUE(Enabled(1312));
}

// A group whose quests are gone: the list keeps the names of a group that
// the file holds and the rebuild after a load names them.
TEST_F(QuestPageMutex, GroupsOfMissingQuestsAreNamedAtTheRebuild)
{
    test::TempDir dir;
    // Only alive exists as a quest: the first group has one missing name, and the second has no
    // existing quest at all.
    test::WriteFile(dir.file("q.xml"),
                    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
                    "<quests><!--Root-->\n\t<quest\n\t\tName=\"alive\" />\n"
                    "\t<MutuallyExclusives>\n\t\t<mutex\n\t\t\tquests=\"alive gone\" />\n"
                    "\t\t<mutex\n\t\t\tquests=\"lost\" />\n\t</MutuallyExclusives>\n</quests>\n");
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Open(dir.file("q.xml"), ""));
    // The missing names of both groups are gathered into a single box, and alive is not among
    // them.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"В списке взаимоисключающих квестов обнаружены имена несуществующих "
                                                "квестов:\ngone lost"});
    EXPECT_EQ(ComboItems(1311), (std::vector<std::string>{"alive gone", "lost"}));
}

}  // namespace
