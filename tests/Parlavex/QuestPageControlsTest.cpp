// The quest page's parameter and information controls: the list buttons of
// the preceding quests, levels and maps, the map positions, the radios and
// the optional-information check box.
#include "QuestPageTest.h"

namespace {

using test::QuestPage;

// Each test starts from the sample tree and works the controls by their ids. Changes reach the
// model in two ways: additions to the lists and the map commands are stored at once, while a
// removed preceding quest is stored when the quest is left.
class QuestPageControls : public QuestPage
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as OpenSample works on the page it prepares.
        QuestPage::SetUp();
        OpenSample();
    }
};

// An empty name or one already listed is refused, while a name that belongs to no quest is left to
// the user.
TEST_F(QuestPageControls, AddingAPrecedingQuest)
{
    // The rows share one list. "ghost" answered with No must stay out, or the next row would be
    // refused as a duplicate. The list holds 1 name through the first three rows, then 2, then 3.
    const struct
    {
        const char* typed;
        int answer;  // to the question about a name of no quest; 0: none asked
        const char* box;
        bool added;
    } cases[] = {
        {"", 0, "Нельзя добавить пустое имя квеста", false},
        {"first_ride", 0, "Квест с таким именем уже есть\nв списке предшествующих квестов", false},
        {"ghost", IDNO, "Квеста с таким именем не существует.\nВсе равно добавить его в список предшествующих квестов?",
         false},
        {"ghost", IDYES, "Квеста с таким именем не существует.\nВсе равно добавить его в список предшествующих квестов?",
         true},
        {"caravan_arrive", 0, nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
        size_t before = ComboItems(1241).size();
        // The list box and the model must agree before each row, so that one number serves as the
        // base for both checks below.
        ASSERT_EQ(FindQuest("caravan_north")->GetPrecedingQuests().size(), before);
        if (c.box)
            user.AnswerMessageBox(c.answer ? c.answer : IDOK);
        ASSERT_TRUE(Retype(1241, c.typed));
        ASSERT_TRUE(Click(1268));
        std::vector<std::string> boxes = Boxes();
        if (c.box)
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        else
            EXPECT_TRUE(boxes.empty());
        // Both sides grow in the same step: the addition does not wait for the quest to be left.
        EXPECT_EQ(ComboItems(1241).size(), before + (c.added ? 1 : 0));
        EXPECT_EQ(FindQuest("caravan_north")->GetPrecedingQuests().size(), before + (c.added ? 1 : 0));
    }
    // Both names went into the model at once, with the link of the one that
    // names a quest.
    PvQuest* north = FindQuest("caravan_north");
    EXPECT_EQ(north->GetPrecedingQuests(), (NameList{"first_ride", "ghost", "caravan_arrive"}));
    const IdList& dependents = FindQuest("caravan_arrive")->GetDependentIds();
    // The link runs both ways: caravan_arrive now holds the id of caravan_north among its
    // dependents. "ghost" has no quest that could hold such a link.
    EXPECT_NE(std::find(dependents.begin(), dependents.end(), north->GetId()), dependents.end());
    ExpectModelValid();
    // A change of the model: the page asks before it drops it.
    EXPECT_TRUE(page->IsModifiedFlagSet());
    // The addition is already in the model, so the quest's own fields have nothing left to store.
    // Only the flag for the whole tree is set.
    EXPECT_FALSE(page->IsQuestModified());
    user.AnswerMessageBox(IDCANCEL);
    // Cancel returns false, which tells the caller not to go on and drop the changes.
    EXPECT_FALSE(page->AskSaveChanges());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Дерево квестов было изменено. Сохранить изменения?"});
}

// Removal differs from adding: the list changes at once, the model when another item is selected.
TEST_F(QuestPageControls, RemovingAPrecedingQuestIsStoredWhenTheQuestIsLeft)
{
    ASSERT_TRUE(Select("Root/Сюжет/vultures_deal"));
    ASSERT_TRUE(Pick(1241, "bridge_bribe"));
    user.AnswerMessageBox(IDNO);
    ASSERT_TRUE(Click(1269));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Удалить имя квеста bridge_bribe из списка предшествующих?"});
    EXPECT_EQ(LastCaption(), "Удаление имени предшествующего квеста");
    // Answering No leaves the list as it was, with the item still selected for the second click.
    EXPECT_EQ(ComboItems(1241), std::vector<std::string>{"bridge_bribe"});

    user.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Click(1269));
    EXPECT_TRUE(ComboItems(1241).empty());
    EXPECT_EQ(Combo(1241).GetCurSel(), -1);
    // The model still has the name although the list is empty. That difference is what
    // IsQuestModified reports on the next line.
    EXPECT_EQ(FindQuest("vultures_deal")->GetPrecedingQuests(), NameList{"bridge_bribe"});
    EXPECT_TRUE(page->IsQuestModified());

    // Leaving the quest applies its edited fields to the model.
    ASSERT_TRUE(Select("Root/first_ride"));
    // Takes away the boxes recorded so far, so that the last check of this test sees just what the
    // final click on "-" brings up.
    Boxes();
    EXPECT_TRUE(FindQuest("vultures_deal")->GetPrecedingQuests().empty());
    // The link back from bridge_bribe must go as well, or it would still count vultures_deal as a
    // dependent.
    EXPECT_TRUE(FindQuest("bridge_bribe")->GetDependentIds().empty());
    ExpectModelValid();

    // Without a selected list item "-" does nothing.
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
    // The quest has preceding quests, but none is picked in the list, so there is nothing to ask
    // about.
    ASSERT_TRUE(Click(1269));
    EXPECT_TRUE(Boxes().empty());
}

// The level list follows the preceding quests: an empty or repeated name is refused, an addition
// is stored at once, a removal is asked about first.
TEST_F(QuestPageControls, AddingAndRemovingLevels)
{
    ASSERT_TRUE(Select("Root/Мастерская/carburetor"));
    const struct
    {
        const char* typed;
        const char* box;
    } refused[] = {
        {"", "Нельзя добавить пустое имя карты"},
        {"dry_lake", "Карта с таким именем уже есть\nв списке"},
    };
    for (const auto& r : refused)
    {
        ASSERT_TRUE(Retype(1282, r.typed));
        // Queued before the click, since the error box opens while the button's command runs.
        user.AnswerMessageBox(IDOK);
        ASSERT_TRUE(Click(1283));
        EXPECT_EQ(Boxes(), std::vector<std::string>{r.box});
        EXPECT_EQ(LastCaption(), "Ошибка");
    }
    // Refused names must not mark the page as changed.
    EXPECT_FALSE(page->IsModifiedFlagSet());

    ASSERT_TRUE(Retype(1282, "oil_hub"));
    ASSERT_TRUE(Click(1283));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ComboItems(1282), (std::vector<std::string>{"south_fort", "dry_lake", "oil_hub"}));
    // The new level is in the quest before anything was applied.
    EXPECT_EQ(FindQuest("carburetor")->GetLevels(), (NameList{"south_fort", "dry_lake", "oil_hub"}));
    EXPECT_TRUE(page->IsModifiedFlagSet());

    ASSERT_TRUE(Pick(1282, "south_fort"));
    user.AnswerMessageBox(IDYES);
    ASSERT_TRUE(Click(1284));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Удалить название карты south_fort из списка?"});
    EXPECT_EQ(LastCaption(), "Удаление названия карты");
    EXPECT_EQ(ComboItems(1282), (std::vector<std::string>{"dry_lake", "oil_hub"}));
    // This button applies the edited fields without leaving the quest, which brings the removal
    // into the model.
    ASSERT_TRUE(Click(1304));
    EXPECT_EQ(FindQuest("carburetor")->GetLevels(), (NameList{"dry_lake", "oil_hub"}));
}

// Both map buttons write straight to the quest's information record, so info can be checked right
// after each click.
TEST_F(QuestPageControls, TheMapListChangesTheInformationAtOnce)
{
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
    PvQuestInfo* info = infos.FindQuestInfo("caravan_north");
    EXPECT_FALSE(Enabled(1273));
    const struct
    {
        const char* typed;
        const char* box;
    } refused[] = {{"", "Пустое имя карты"}, {"oil_hub", "Карта уже существует в списке"}};
    for (const auto& r : refused)
    {
        ASSERT_TRUE(Retype(1256, r.typed));
        // The button follows the text: off for "", on for "oil_hub".
        EXPECT_EQ(Enabled(1273), *r.typed != 0);
        user.AnswerMessageBox(IDOK);
        // The handler is called directly because the button is off for an empty name and a click
        // could not reach it. The handler makes its own check and reports the error.
        page->OnBnClickedAddMap();
        EXPECT_EQ(Boxes(), std::vector<std::string>{r.box});
    }
    // Neither refused name was added to the three maps the record started with.
    EXPECT_EQ(info->GetMapNames().size(), 3u);
    EXPECT_FALSE(page->IsModifiedFlagSet());

    ASSERT_TRUE(Retype(1256, "dry_lake"));
    ASSERT_TRUE(Click(1273));
    // A new map starts with neither a coordinate nor a target object.
    EXPECT_EQ(info->GetMapInfoKind("dry_lake"), AUX_MAP_ONLY);
    EXPECT_EQ(ComboItems(1256).back(), "dry_lake");
    EXPECT_TRUE(page->IsModifiedFlagSet());

    ASSERT_TRUE(Pick(1256, "old_highway"));
    ASSERT_TRUE(Click(1274));
    // Unlike the lists of preceding quests and levels, a map is removed without a question.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(info->HasMap("old_highway"));
    EXPECT_EQ(ComboItems(1256), (std::vector<std::string>{"oil_hub", "south_fort", "dry_lake"}));
    EXPECT_EQ(Combo(1256).GetCurSel(), -1);
    // Removal leaves no map picked, so the remove button goes off with it.
    EXPECT_FALSE(Enabled(1274));

    // A quest without information has no map list to change.
    ASSERT_TRUE(Select("Root/first_ride"));
    // Called directly again: without a record the handler must return quietly, with no box and
    // without making a record.
    page->OnBnClickedAddMap();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(infos.FindQuestInfo("first_ride"));
}

TEST_F(QuestPageControls, SettingAMapPosition)
{
    // The rows work on the same map in turn, so a row with an empty text clears the coordinate or
    // target set by the row before it. Extra spaces between the numbers don't matter: "  4   5 6 "
    // is stored as 4, 5, 6.
    const struct
    {
        int radio;
        const char* text;
        const char* warning;
        AuxInfoKind kind;
        const char* shown;  // the coordinate or target shown when the map is picked again
    } cases[] = {
        {1277, "1 2", "Неполный список координат.", AUX_MAP_ONLY, ""},
        {1277, "1 2 3", nullptr, AUX_COORDINATE, "1.000 2.000 3.000"},
        {1277, "  4   5 6 ", nullptr, AUX_COORDINATE, "4.000 5.000 6.000"},
        {1277, "", nullptr, AUX_MAP_ONLY, ""},
        {1278, "gate_2", nullptr, AUX_TARGET_OBJECT, "gate_2"},
        {1278, "", nullptr, AUX_MAP_ONLY, ""},
    };
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
    PvQuestInfo* info = infos.FindQuestInfo("caravan_north");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Pick(1256, "south_fort"));
        ASSERT_TRUE(Click(c.radio));
        // Radio 1277 goes with the coordinate's edit 1257 and button 1276, radio 1278 with the
        // target's edit 1280 and button 1279. Choosing one turns the other's edit off.
        int edit = c.radio == 1277 ? 1257 : 1280;
        int set = c.radio == 1277 ? 1276 : 1279;
        EXPECT_TRUE(Enabled(edit));
        EXPECT_TRUE(Enabled(set));
        EXPECT_FALSE(Enabled(c.radio == 1277 ? 1280 : 1257));
        ASSERT_TRUE(Retype(edit, c.text));
        if (c.warning)
            user.AnswerMessageBox(IDOK);
        ASSERT_TRUE(Click(set));
        std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(boxes, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        EXPECT_EQ(info->GetMapInfoKind("south_fort"), c.kind);
        // Picking another map and coming back fills the edit from the record. The text compared is
        // therefore the stored value: "1 2 3" comes back as "1.000 2.000 3.000", and the refused
        // "1 2" as an empty text.
        ASSERT_TRUE(Pick(1256, "oil_hub"));
        ASSERT_TRUE(Pick(1256, "south_fort"));
        EXPECT_EQ(Text(edit), c.shown);
    }
    EXPECT_TRUE(page->IsModifiedFlagSet());
    // The buttons stored the positions directly, so the information block has no edits waiting to
    // be applied.
    EXPECT_FALSE(page->IsQuestInfoModified());
}

// An edited coordinate is not stored by leaving the quest: ">>" stores it.
// An incomplete one is reported every time the block is read back.
TEST_F(QuestPageControls, AnEditedCoordinateNeedsItsButton)
{
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_bridge"));
    ASSERT_TRUE(Pick(1256, "old_highway"));
    ASSERT_TRUE(Retype(1257, "7 8 9"));
    // A complete coordinate that was not stored is dropped without a message when the quest is
    // left.
    ASSERT_TRUE(Select("Root/first_ride"));
    EXPECT_TRUE(Boxes().empty());
    const CVector* stored = infos.FindQuestInfo("caravan_bridge")->GetMapCoordinate("old_highway");
    ASSERT_TRUE(stored);
    // The old x is still there, not the typed 7.
    EXPECT_FLOAT_EQ(stored->x, 1520.0f);

    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_bridge"));
    ASSERT_TRUE(Pick(1256, "old_highway"));
    // Two numbers where three are needed, which brings up the warning when the block is read.
    ASSERT_TRUE(Retype(1257, "7 8"));
    // The changed text gives the block something to apply, so the test can show that a bad
    // coordinate doesn't hold up the other fields.
    ASSERT_TRUE(Retype(1226, "Новый текст"));
    // Leaving reads the block back twice (the check and the apply).
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Select("Root/first_ride"));
    std::vector<std::string> boxes = Boxes();
    // With two answers queued, exactly two boxes must have come up.
    ASSERT_EQ(boxes.size(), 2u);
    for (const std::string& box : boxes)
        EXPECT_EQ(box, "Неполный список координат. Координаты будут проигнорированы.");
    EXPECT_EQ(infos.FindQuestInfo("caravan_bridge")->GetBriefDiz(), "Новый текст");
    // The incomplete text neither replaced nor cleared the coordinate stored before.
    EXPECT_EQ(infos.FindQuestInfo("caravan_bridge")->GetMapInfoKind("old_highway"), AUX_COORDINATE);

    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_bridge"));
    ASSERT_TRUE(Pick(1256, "old_highway"));
    ASSERT_TRUE(Retype(1257, "7 8 9"));
    ASSERT_TRUE(Click(1276));
    // The pointer is fetched again and not reused, as the record was written to since it was first
    // read.
    stored = infos.FindQuestInfo("caravan_bridge")->GetMapCoordinate("old_highway");
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->z, 9.0f);
}

TEST_F(QuestPageControls, TheOptionalInformationBox)
{
    // Stored but disabled information: the box is clear and the block off.
    infos.FindQuestInfo("carburetor")->SetEnabled(false);
    // Selecting the quest fills the controls, so the record was disabled before this step.
    ASSERT_TRUE(Select("Root/Мастерская/carburetor"));
    EXPECT_FALSE(Checked(1270));
    EXPECT_FALSE(Enabled(1226));
    // The text of a disabled record is still shown, just not open to editing.
    EXPECT_EQ(Text(1226), "Найти карбюратор для Гайки.");
    // Filling the controls from the record must not count as an edit by the user.
    EXPECT_FALSE(page->IsPageModified());

    ASSERT_TRUE(Click(1270));
    EXPECT_TRUE(Checked(1270));
    EXPECT_TRUE(Enabled(1226));
    EXPECT_TRUE(Enabled(1256));
    // The check box writes to the record at once, without the quest being left or applied.
    EXPECT_TRUE(infos.FindQuestInfo("carburetor")->IsEnabled());
    EXPECT_TRUE(page->IsModifiedFlagSet());

    ASSERT_TRUE(Click(1270));
    // Clearing the box keeps the record and only disables it, so its text is not lost.
    EXPECT_FALSE(infos.FindQuestInfo("carburetor")->IsEnabled());
    EXPECT_FALSE(Enabled(1226));

    // No information yet: checking the box makes a record for the quest.
    ASSERT_TRUE(Select("Root/first_ride"));
    ASSERT_TRUE(Click(1270));
    PvQuestInfo* made = infos.FindQuestInfo("first_ride");
    // The new record is enabled and blank. It has to exist before the text is typed, since the
    // text is stored in it.
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsEnabled());
    EXPECT_TRUE(made->GetBriefDiz().empty());
    ASSERT_TRUE(Retype(1226, "Первый выезд"));
    ASSERT_TRUE(Click(1304));
    // The record is looked up by name again after the apply, so the check holds even if applying
    // replaced it.
    EXPECT_EQ(infos.FindQuestInfo("first_ride")->GetBriefDiz(), "Первый выезд");
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
