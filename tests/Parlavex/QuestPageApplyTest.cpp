// Applying quest edits: the validity checks with their messages, the rename
// with its effect on the other quests, the information and the mutex lists,
// and the silent apply when the selection moves.
#include "QuestPageTest.h"

namespace {

using test::QuestPage;

class QuestPageApply : public QuestPage
{
protected:
    void SetUp() override
    {
        QuestPage::SetUp();
        OpenSample();
    }
    bool Has(const NameList& list, const char* name)
    {
        return std::find(list.begin(), list.end(), CStr(name)) != list.end();
    }
};

TEST_F(QuestPageApply, RefusedEditsStoreNothingAndHoldTheSelection)
{
    const struct
    {
        const char* name;
        const char* error;
    } cases[] = {
        {"", "Пустое имя квеста"},
        {"caravan_bridge", "Квест с именем caravan_bridge уже существует"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_meet"));
        bool modifiedBefore = page->IsModifiedFlagSet();
        ASSERT_TRUE(Retype(1222, "TakeIt()"));
        ASSERT_TRUE(Retype(1221, c.name));
        user.AnswerMessageBox(IDOK);
        ASSERT_TRUE(Click(1304));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.error});
        EXPECT_EQ(LastCaption(), "Ошибка");
        EXPECT_TRUE(FindQuest("caravan_meet"));
        EXPECT_TRUE(FindQuest("caravan_meet")->GetOnTake().empty());
        EXPECT_EQ(page->IsModifiedFlagSet(), modifiedBefore);

        // The tree cannot leave the quest while its edits are refused.
        user.AnswerMessageBox(IDOK);
        EXPECT_FALSE(Select("Root/first_ride"));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.error});
        EXPECT_EQ(SelectedPath(), "Root/Сюжет/caravan_north/caravan_meet");
        EXPECT_EQ(Text(1221), c.name);

        // Undoing the name lets it go, and the other edit is stored.
        ASSERT_TRUE(Retype(1221, "caravan_meet"));
        ASSERT_TRUE(Select("Root/first_ride"));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(FindQuest("caravan_meet")->GetOnTake(), "TakeIt()");
        FindQuest("caravan_meet")->SetOnTake(CStr());
    }
}

TEST_F(QuestPageApply, UnknownPrecedingQuestsAreAskedAboutOnce)
{
    ASSERT_TRUE(Select("Root/first_ride"));
    for (const char* ghost : {"ghost1", "ghost2"})
    {
        user.AnswerMessageBox(IDYES);
        ASSERT_TRUE(Retype(1241, ghost));
        ASSERT_TRUE(Click(1268));
    }
    Boxes();
    ASSERT_TRUE(Retype(1224, "Failed()"));
    const char* question = "Предшествующие квест(ы) - ghost1 ghost2 - не существуют. Продолжить?";
    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1304));
    EXPECT_EQ(Boxes(), std::vector<std::string>{question});
    EXPECT_EQ(LastCaption(), "Предупреждение");
    EXPECT_TRUE(FindQuest("first_ride")->GetOnFail().empty());

    user.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Click(1304));
    EXPECT_EQ(Boxes(), std::vector<std::string>{question});
    EXPECT_EQ(FindQuest("first_ride")->GetOnFail(), "Failed()");
    EXPECT_EQ(FindQuest("first_ride")->GetPrecedingQuests(), (NameList{"ghost1", "ghost2"}));
    EXPECT_TRUE(page->IsModifiedFlagSet());
}

TEST_F(QuestPageApply, AQuestWithoutAnIdIsRefusedInTheLog)
{
    test::KernelLog log;
    QuestEdit edit;
    edit.name = "nobody";
    EXPECT_FALSE(page->CheckQuestValid(edit));
    EXPECT_TRUE(log.Contains("CDlgQuests::CheckQuestValid error - invalid quest id"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuestPageApply, RenameReachesDependentsParentMutexesAndInformation)
{
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_bridge"));
    ASSERT_TRUE(Retype(1221, "bridge_crossing"));
    ASSERT_TRUE(Click(1304));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(FindQuest("caravan_bridge"));
    PvQuest* renamed = FindQuest("bridge_crossing");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(Has(FindQuest("caravan_north")->GetSubQuestNames(), "bridge_crossing"));
    EXPECT_EQ(FindQuest("caravan_arrive")->GetPrecedingQuests(), NameList{"bridge_crossing"});
    EXPECT_EQ(FindQuest("bridge_fight")->GetParentName(), "bridge_crossing");
    EXPECT_EQ(SelectedPath(), "Root/Сюжет/caravan_north/bridge_crossing");
    // The information moved with the name.
    EXPECT_FALSE(infos.FindQuestInfo("caravan_bridge"));
    ASSERT_TRUE(infos.FindQuestInfo("bridge_crossing"));
    EXPECT_EQ(infos.FindQuestInfo("bridge_crossing")->GetQuestName(), "bridge_crossing");
    EXPECT_TRUE(infos.FindQuestInfo("bridge_crossing")->HasMap("old_highway"));
    ExpectModelValid();

    // A mutex member: the list is shown again in set order.
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/bridge_crossing/bridge_fight"));
    ASSERT_TRUE(Retype(1221, "bridge_assault"));
    ASSERT_TRUE(Click(1304));
    EXPECT_EQ(ComboItems(1311), (std::vector<std::string>{"bridge_assault bridge_bribe", "oil_hub_contract vultures_deal"}));
    EXPECT_TRUE(Quests().FindMutexGroup("bridge_assault"));
    EXPECT_FALSE(Quests().FindMutexGroup("bridge_fight"));

    // Without information a rename makes none; its own name is no rename.
    ASSERT_TRUE(Select("Root/first_ride"));
    ASSERT_TRUE(Retype(1221, "first_drive"));
    ASSERT_TRUE(Click(1304));
    EXPECT_FALSE(infos.FindQuestInfo("first_drive"));
    EXPECT_FALSE(infos.FindQuestInfo("first_ride"));
    EXPECT_EQ(FindQuest("oil_hub_contract")->GetName(), "oil_hub_contract");
    ASSERT_TRUE(Select("Root/Сюжет/oil_hub_contract"));
    ASSERT_TRUE(Click(1304));
    EXPECT_TRUE(Boxes().empty());
    ExpectModelValid();
}

// The rename stores the other edits in the same apply, so a save right after
// writes them.
TEST_F(QuestPageApply, RenameAndEditsGoInTogether)
{
    ASSERT_TRUE(Select("Root/Мастерская/carburetor"));
    ASSERT_TRUE(Retype(1221, "carb_hunt"));
    ASSERT_TRUE(Retype(1222, "LOG('ищем карбюратор')"));
    ASSERT_TRUE(Pick(1235, "true"));
    ASSERT_TRUE(Retype(1227, "Полное описание"));
    ASSERT_TRUE(Click(1304));
    PvQuest* quest = FindQuest("carb_hunt");
    ASSERT_TRUE(quest);
    EXPECT_EQ(quest->GetOnTake(), "LOG('ищем карбюратор')");
    EXPECT_TRUE(quest->IsAutomatic());
    EXPECT_EQ(infos.FindQuestInfo("carb_hunt")->GetFullDiz(), "Полное описание");
    EXPECT_FALSE(page->IsQuestModified());
    EXPECT_FALSE(page->IsQuestInfoModified());
    EXPECT_EQ(FindQuest("turbo_upgrade")->GetPrecedingQuests(), NameList{"carb_hunt"});

    test::TempDir dir;
    user.ChooseFile(dir.file("q.xml").c_str());
    user.ChooseFile(dir.file("i.xml").c_str());
    ASSERT_TRUE(Click(1003));
    test::QuestScope reread;
    ASSERT_TRUE(reread.manager.LoadFromXmlFile(dir.file("q.xml").c_str()));
    PvQuest* saved = reread.manager.FindQuestByName("carb_hunt");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetOnTake(), "LOG('ищем карбюратор')");
    EXPECT_TRUE(saved->IsAutomatic());
    PvQuestInfoManager rereadInfos;
    ASSERT_TRUE(rereadInfos.LoadFromFile(dir.file("i.xml").c_str()));
    ASSERT_TRUE(rereadInfos.FindQuestInfo("carb_hunt"));
    EXPECT_EQ(rereadInfos.FindQuestInfo("carb_hunt")->GetFullDiz(), "Полное описание");
}

TEST_F(QuestPageApply, LeavingAQuestStoresItsEditsSilently)
{
    ASSERT_TRUE(Select("Root/Сюжет/vultures_deal"));
    ASSERT_TRUE(Retype(1224, "LOG('обида')"));
    ASSERT_TRUE(Pick(1237, "all"));
    ASSERT_TRUE(Retype(1286, "2 10 5 30"));
    ASSERT_TRUE(Retype(1266, "Клык"));
    ASSERT_TRUE(Select("Root/Сюжет/oil_hub_contract"));
    EXPECT_TRUE(Boxes().empty());
    PvQuest* quest = FindQuest("vultures_deal");
    EXPECT_EQ(quest->GetOnFail(), "LOG('обида')");
    EXPECT_EQ(quest->GetConditionToGive().op, 0);
    EXPECT_EQ(quest->GetTimeForComplete(), ParseTimeForComplete("2 10 5 30"));
    EXPECT_EQ(infos.FindQuestInfo("vultures_deal")->GetHirerName(), "Клык");
    EXPECT_TRUE(page->IsModifiedFlagSet());

    ASSERT_TRUE(Select("Root/Сюжет/vultures_deal"));
    EXPECT_EQ(Text(1286), "2 10 5 30");
    EXPECT_EQ(Text(1237), "all");
}

// A name the quest lists cannot store (they are space-separated) is refused
// by the model; the page says so and keeps the edits pending.
TEST_F(QuestPageApply, ANameWithASpaceIsRefused)
{
    ASSERT_TRUE(Select("Root/first_ride"));
    ASSERT_TRUE(Retype(1221, "first ride"));
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Click(1304));
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("first ride"), std::string::npos);
    EXPECT_TRUE(FindQuest("first_ride"));
    EXPECT_FALSE(page->IsModifiedFlagSet());
    EXPECT_TRUE(page->IsQuestModified());
}

}  // namespace

namespace {

const int64_t kMinute = 60000;
const int64_t kDay = 24 * 60 * kMinute;
const int64_t kMonth = 32 * kDay;

class QuestPageTimeLimit : public QuestPageApply
{
protected:
    int64_t StoredLimit(const char* name) { return FindQuest(name)->GetTimeForComplete(); }
};

// The limit typed into the field is the duration stored, whatever calendar
// range its numbers leave; the quest shown again shows what it stores.
TEST_F(QuestPageTimeLimit, ATypedLimitIsStoredAsTyped)
{
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
    EXPECT_EQ(Text(1286), "0 3 0 0");
    const struct
    {
        const char* typed;
        int64_t stored;
        const char* shown;
    } cases[] = {
        {"0 5 0 0", 5 * kDay, "0 5 0 0"},
        {"0 0 0 0", 0, "0 0 0 0"},
        {"0 0 0 45", 45 * kMinute, "0 0 0 45"},
        {"0 0 7 0", 7 * 60 * kMinute, "0 0 7 0"},
        {"1 0 0 0", kMonth, "1 0 0 0"},
        {"13 31 24 60", 13 * kMonth + 32 * kDay + 60 * kMinute, "14 0 1 0"},
        {"0 40 0 0", 40 * kDay, "1 8 0 0"},
        {"500 0 0 0", 500 * kMonth, "500 0 0 0"},
        {"", -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
        ASSERT_TRUE(Retype(1286, c.typed));
        ASSERT_TRUE(Click(1304));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(StoredLimit("caravan_north"), c.stored);
        ASSERT_TRUE(Select("Root/first_ride"));
        ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
        EXPECT_EQ(Text(1286), c.shown);
        // Leaving the quest untouched stores nothing new.
        ASSERT_TRUE(Select("Root/first_ride"));
        EXPECT_EQ(StoredLimit("caravan_north"), c.stored);
    }
}

// A stored value shown on one quest and typed as shown into another gives the
// other the same value, a year or more included.
TEST_F(QuestPageTimeLimit, TheShownTextOfAStoredLimitParsesBackToIt)
{
    const int64_t stored[] = {0, kMinute, 3 * kDay, 36 * 60 * kMinute, 12 * kMonth + 30 * kDay,
                              13 * kMonth,  // one year of the calendar packing
                              5 * 13 * kMonth + 2 * kMonth + 10 * kDay + 330 * kMinute};
    for (int64_t ticks : stored)
    {
        SCOPED_TRACE(ticks);
        FindQuest("caravan_north")->SetTimeForComplete(ticks);
        ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
        std::string shown = Text(1286);
        ASSERT_TRUE(Select("Root/first_ride"));
        EXPECT_EQ(StoredLimit("caravan_north"), ticks);
        ASSERT_TRUE(Retype(1286, shown.c_str()));
        ASSERT_TRUE(Click(1304));
        EXPECT_EQ(StoredLimit("first_ride"), ticks) << shown;
    }
}

// A stored limit with milliseconds below a minute is shown rounded down and
// kept as it is while the field is not edited.
TEST_F(QuestPageTimeLimit, AnUneditedLimitKeepsItsMilliseconds)
{
    FindQuest("caravan_north")->SetTimeForComplete(3 * kDay + 1234);
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
    EXPECT_EQ(Text(1286), "0 3 0 0");
    EXPECT_FALSE(page->IsQuestModified());
    ASSERT_TRUE(Select("Root/first_ride"));
    EXPECT_EQ(StoredLimit("caravan_north"), 3 * kDay + 1234);
}

}  // namespace
