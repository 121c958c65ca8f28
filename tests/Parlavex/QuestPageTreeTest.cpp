// The quest page's window, tree and selection: the empty page, the sample
// files shown quest by quest and read back unchanged, the rebuild that keeps
// the selection, resizing, and the keys the page ignores.
#include "QuestPageTest.h"

namespace {

using test::QuestPage;

// The right-hand column's text controls and list combos.
const int kTextControls[] = {1221, 1222, 1223, 1224, 1225, 1226, 1227, 1228, 1286, 1257, 1280, 1261, 1263, 1266};
const int kListCombos[] = {1241, 1256, 1282};
// The controls expected to be disabled while no quest is selected. The text controls and list
// combos above are repeated here beside the value fields and the information box 1270, so a
// control added to either list belongs in this one too.
const int kColumnControls[] = {1221, 1222, 1223, 1224, 1225, 1286, 1235, 1237, 1239, 1241, 1243, 1245, 1282,
                               1226, 1227, 1228, 1261, 1263, 1266, 1256, 1259, 1257, 1280, 1270};

class QuestPageTree : public QuestPage
{
protected:
    // Uses EXPECT checks throughout, so one wrong control does not hide the ones after it, and the
    // printed id tells which one failed.
    void ExpectEmptyPage()
    {
        // The empty path stands for the level above the root, so Root is its only child. The item
        // is there even when the model holds no quests.
        EXPECT_EQ(Children(""), std::vector<std::string>{"Root"});
        EXPECT_TRUE(Children("Root").empty());
        for (int id : kTextControls)
            EXPECT_EQ(Text(id), "") << id;
        for (int id : kListCombos)
            EXPECT_EQ(Combo(id).GetCount(), 0) << id;
        for (int id : kColumnControls)
            EXPECT_FALSE(Enabled(id)) << id;
        // 1001 and 1305 are disabled here and enabled once the sample is open. 1307 and 1308 are
        // empty here and hold the paths of the two files after that.
        EXPECT_FALSE(Enabled(1001));
        EXPECT_FALSE(Enabled(1305));
        EXPECT_EQ(Text(1307), "");
        EXPECT_EQ(Text(1308), "");
        EXPECT_EQ(Combo(1311).GetCount(), 0);
    }
};

TEST_F(QuestPageTree, StartsAndRestartsEmpty)
{
    ExpectEmptyPage();

    OpenSample();
    // A quest is selected first so that the column is filled and enabled. Without it the click
    // would have little to clear and the second check would prove less.
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));
    ASSERT_TRUE(Click(1212));  // "Новый файл": nothing changed, nothing asked
    EXPECT_TRUE(Boxes().empty());
    ExpectEmptyPage();
    // The model has to be emptied along with the controls, or a later refresh of the tree would
    // bring the old quests back.
    EXPECT_EQ(Quests().GetQuestCount(), 0);
    EXPECT_TRUE(infos.GetInfos().empty());
}

TEST_F(QuestPageTree, FoldersComeFirstAndSubQuestsStandUnderTheirParents)
{
    OpenSample();
    // first_ride lies directly in Root and still comes after both folders. The lists are compared
    // in order, and Сюжет before Мастерская shows that folders are not sorted by alphabet.
    EXPECT_EQ(Children("Root"), (std::vector<std::string>{"Сюжет", "Мастерская", "first_ride"}));
    EXPECT_EQ(Children("Root/Сюжет"), (std::vector<std::string>{"caravan_north", "oil_hub_contract", "vultures_deal"}));
    EXPECT_EQ(Children("Root/Сюжет/caravan_north"),
              (std::vector<std::string>{"caravan_meet", "caravan_bridge", "caravan_arrive"}));
    EXPECT_EQ(Children("Root/Сюжет/caravan_north/caravan_bridge"),
              (std::vector<std::string>{"bridge_fight", "bridge_bribe"}));
    EXPECT_EQ(Children("Root/Мастерская"), (std::vector<std::string>{"carburetor", "turbo_upgrade"}));

    // Folder items carry the folder mark and image 1, quest items their id
    // and image 0.
    HTREEITEM folder = ItemAt("Root/Сюжет");
    HTREEITEM quest = ItemAt("Root/Сюжет/caravan_north/caravan_bridge");
    // Item data is an unsigned, pointer-sized value. The cast through intptr_t makes it signed
    // before it is widened, so a negative mark would still compare equal.
    EXPECT_EQ(static_cast<long long>(static_cast<intptr_t>(Tree().GetItemData(folder))), FOLDER_ITEM_DATA);
    EXPECT_EQ(static_cast<int>(Tree().GetItemData(quest)), FindQuest("caravan_bridge")->GetId());
    // GetItemImage writes both numbers through references, so selected has to be passed although
    // only the normal image is checked.
    int image = -1, selected = -1;
    Tree().GetItemImage(folder, image, selected);
    EXPECT_EQ(image, 1);
    Tree().GetItemImage(quest, image, selected);
    EXPECT_EQ(image, 0);

    EXPECT_EQ(Text(1307), SampleCopy("quests.xml"));
    EXPECT_EQ(Text(1308), SampleCopy("questinfo.xml"));
    EXPECT_TRUE(Enabled(1001));
    EXPECT_TRUE(Enabled(1305));
    // One line per mutex group, its names joined by spaces and in alphabetical order, so
    // bridge_bribe stands before bridge_fight although the tree shows them the other way round.
    EXPECT_EQ(ComboItems(1311), (std::vector<std::string>{"bridge_bribe bridge_fight", "oil_hub_contract vultures_deal"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuestPageTree, ShowsTheSampleQuestAndItsInformation)
{
    OpenSample();
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north"));

    EXPECT_EQ(Text(1221), "caravan_north");
    EXPECT_EQ(Text(1235), "false");
    EXPECT_EQ(Text(1237), "all");
    EXPECT_EQ(Text(1239), "complete");
    EXPECT_EQ(ComboItems(1241), std::vector<std::string>{"first_ride"});
    EXPECT_EQ(Text(1243), "and");
    EXPECT_EQ(Text(1245), "true");
    EXPECT_EQ(Text(1222), "GET_GLOBAL_OBJECT('g_QuestStateManager'):TakeQuest('caravan_meet')");
    EXPECT_EQ(Text(1223), "AddPlayerMoney(500); LOG('Караван Семёна дошёл до Нефтяного узла')");
    EXPECT_EQ(Text(1224), "LOG('Караван Семёна потерян')");
    EXPECT_EQ(Text(1225), "OnCaravanNorthAvailable");
    EXPECT_EQ(Text(1286), "0 3 0 0");  // three days
    // The level list starts with south_fort, while the map combo 1256 holds the same three names
    // in alphabetical order. The two expected lists must not be merged.
    EXPECT_EQ(ComboItems(1282), (std::vector<std::string>{"south_fort", "old_highway", "oil_hub"}));

    // The box is ticked when the quest has an information entry, and the controls checked after it
    // show that entry.
    EXPECT_TRUE(Checked(1270));
    EXPECT_TRUE(Enabled(1270));
    EXPECT_EQ(Text(1226), "Довести караван Семёна до Нефтяного узла.");
    EXPECT_EQ(Text(1261), "caravan_small");
    EXPECT_EQ(Text(1263), "caravan_large");
    EXPECT_EQ(Text(1266), "Бармен Михалыч");
    EXPECT_EQ(Text(1259), "true");
    EXPECT_EQ(ComboItems(1256), (std::vector<std::string>{"oil_hub", "old_highway", "south_fort"}));
    // No map is picked after a quest is shown, so the position fields say nothing until the test
    // picks an entry.
    EXPECT_EQ(Combo(1256).GetCurSel(), -1);
    for (int id : {1221, 1222, 1235, 1241, 1282, 1226, 1256, 1259})
        EXPECT_TRUE(Enabled(id)) << id;

    // The map positions show by the entry's kind.
    ASSERT_TRUE(Pick(1256, "south_fort"));
    // south_fort has coordinates: 1277 is set, and only its field 1257 is filled and enabled. The
    // named position goes with 1278 and 1280.
    EXPECT_TRUE(Checked(1277));
    EXPECT_FALSE(Checked(1278));
    EXPECT_EQ(Text(1257), "212.000 18.750 640.125");
    EXPECT_EQ(Text(1280), "");
    EXPECT_TRUE(Enabled(1257));
    EXPECT_FALSE(Enabled(1280));
    // Going from south_fort to oil_hub must also clear 1257, or the coordinates of the first map
    // would stay on show beside the second one.
    ASSERT_TRUE(Pick(1256, "oil_hub"));
    EXPECT_TRUE(Checked(1278));
    EXPECT_EQ(Text(1280), "oil_hub_gate");
    EXPECT_EQ(Text(1257), "");
    // old_highway has neither kind of position, so both radios are clear and both fields disabled.
    // This also checks that the choice made for oil_hub does not linger.
    ASSERT_TRUE(Pick(1256, "old_highway"));
    EXPECT_FALSE(Checked(1277));
    EXPECT_FALSE(Checked(1278));
    EXPECT_FALSE(Enabled(1257));
    EXPECT_FALSE(Enabled(1280));

    // A quest without information: the box is clear and the block disabled.
    ASSERT_TRUE(Select("Root/first_ride"));
    EXPECT_EQ(Text(1221), "first_ride");
    EXPECT_FALSE(Checked(1270));
    EXPECT_TRUE(Enabled(1270));
    EXPECT_FALSE(Enabled(1226));
    EXPECT_EQ(Text(1226), "");
    EXPECT_EQ(Combo(1256).GetCount(), 0);
    EXPECT_TRUE(Boxes().empty());

    // A folder empties and disables the column.
    ASSERT_TRUE(Select("Root/Мастерская"));
    EXPECT_EQ(Text(1221), "");
    EXPECT_FALSE(Enabled(1221));
    EXPECT_FALSE(Enabled(1270));
}

// Every quest of the sample shows its model values; reading them back finds
// nothing changed, so visiting every quest and saving writes the same bytes.
TEST_F(QuestPageTree, EverySampleQuestReadsBackUnchanged)
{
    OpenSample();
    // The loop runs over a copy of the list, so the page work done by each selection cannot
    // invalidate the iteration.
    for (Quest* q : std::vector<Quest*>(Quests().GetQuests()))
    {
        auto* quest = static_cast<PvQuest*>(q);
        // The path names the folder, then any parent quests, then the quest itself, as in
        // Root/Сюжет/caravan_north/caravan_bridge. It has to match the tree item by item, or
        // Select fails.
        CStr path = Quests().GetFolderList()->GetPathForQuest(quest);
        ASSERT_TRUE(Select(path.c_str())) << path.c_str();
        EXPECT_EQ(Text(1221), quest->GetName().c_str());
        EXPECT_EQ(Text(1235), quest->IsAutomatic() ? "true" : "false");
        EXPECT_EQ(Text(1245), quest->GetCheckAll() ? "true" : "false");
        EXPECT_EQ(Text(1243), SubQuestsConditionToStr(quest->GetSubQuestsCondition()).c_str());
        EXPECT_EQ(Text(1222), quest->GetOnTake().c_str());
        EXPECT_EQ(Text(1223), quest->GetOnComplete().c_str());
        EXPECT_EQ(Text(1224), quest->GetOnFail().c_str());
        EXPECT_EQ(Text(1225), quest->GetOnCanBeGiven().c_str());
        // For the lists only the lengths are compared here. Their contents and order are checked
        // for caravan_north in the test above.
        EXPECT_EQ(ComboItems(1241).size(), quest->GetPrecedingQuests().size());
        EXPECT_EQ(ComboItems(1282).size(), quest->GetLevels().size());
        PvQuestInfo* info = infos.FindQuestInfo(quest->GetName());
        EXPECT_EQ(Checked(1270), info != nullptr) << path.c_str();
        if (info)
        {
            EXPECT_EQ(Text(1227), info->GetFullDiz().c_str());
            EXPECT_EQ(Text(1228), info->GetLiteraryDiz().c_str());
            EXPECT_EQ(ComboItems(1256).size(), info->GetMapNames().size());
        }
        EXPECT_FALSE(page->IsQuestModified()) << path.c_str();
        EXPECT_FALSE(page->IsQuestInfoModified()) << path.c_str();
    }
    // Selecting Root leaves the last quest of the loop, so that one also goes through a change of
    // selection before the whole page is checked.
    ASSERT_TRUE(Select("Root"));
    EXPECT_FALSE(page->IsPageModified());

    test::TempDir dir;
    // Both file choices are set up before the click, the quests file first and the information
    // file second. Swapping them would put each content under the other name.
    user.ChooseFile(dir.file("quests.xml").c_str());
    user.ChooseFile(dir.file("questinfo.xml").c_str());
    ASSERT_TRUE(Click(1003));
    // Whole files are compared, so a change of spacing or attribute order fails as well as a
    // change of value.
    EXPECT_EQ(test::ReadFile(dir.file("quests.xml")), test::ReadFile(test::SampleData("quests.xml")));
    EXPECT_EQ(test::ReadFile(dir.file("questinfo.xml")), test::ReadFile(test::SampleData("questinfo.xml")));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuestPageTree, RefreshKeepsTheSelectionByPath)
{
    OpenSample();
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_bridge"));
    page->RefreshTree();
    EXPECT_EQ(SelectedPath(), "Root/Сюжет/caravan_north/caravan_bridge");
    EXPECT_EQ(Text(1221), "caravan_bridge");
    EXPECT_TRUE(Enabled(1270));

    // The item is gone: its former parent is selected.
    ASSERT_TRUE(Quests().DeleteQuest("caravan_bridge", true));
    page->RefreshTree();
    EXPECT_EQ(SelectedPath(), "Root/Сюжет/caravan_north");
    EXPECT_EQ(Text(1221), "caravan_north");

    // Neither the item nor its parent survives: nothing is selected.
    ASSERT_TRUE(Select("Root/Сюжет/oil_hub_contract"));
    Object* plot = Quests().GetFolderList()->FindFolder("Root/Сюжет");
    // The rename changes the path of the selected quest and of its parent folder at once, so
    // neither old path is found. The search does not climb on to Root, which still exists.
    ASSERT_TRUE(Quests().GetFolderList()->RenameFolder(plot, "Сюжет2"));
    page->RefreshTree();
    EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
    EXPECT_EQ(Text(1221), "");
    EXPECT_FALSE(Enabled(1270));
    // The quest itself is not lost. It stands under the renamed folder and is merely no longer
    // selected.
    EXPECT_TRUE(ItemAt("Root/Сюжет2/oil_hub_contract"));
    ExpectModelValid();
}

TEST_F(QuestPageTree, WideningMovesTheColumnAndStretchesTheTree)
{
    // Turns a control's screen rectangle into page coordinates, so the numbers before and after
    // can be compared wherever the page stands on the screen.
    auto rectOf = [&](int id) {
        CRect r;
        Item(id).GetWindowRect(&r);
        page->ScreenToClient(&r);
        return r;
    };
    // Expected change of each control when the page grows by 100 across and 40 down. The tree
    // {1219, 0, 0, 100, 40} stays in place and takes up all the growth, while 1221 only moves 100
    // to the right.
    const struct
    {
        int id;
        int dLeft, dTop, dWidth, dHeight;
    } cases[] = {
        // The right-hand column with its labels, buttons, radios and the Exit button.
        {1221, 100, 0, 0, 0}, {1230, 100, 0, 0, 0}, {1268, 100, 0, 0, 0}, {1270, 100, 0, 0, 0},
        {1275, 100, 0, 0, 0}, {1276, 100, 0, 0, 0}, {1277, 100, 0, 0, 0}, {1286, 100, 0, 0, 0},
        {1304, 100, 0, 0, 0}, {1308, 100, 0, 0, 0},
        {1219, 0, 0, 100, 40},  // the tree
        {1300, 0, 40, 100, 0},  // the preview
        {1311, 0, 40, 100, 0},  // the mutex combo
        {1302, 0, 40, 0, 0},    {1310, 0, 40, 0, 0},
        {1200, 0, 0, 100, 0},   {1307, 0, 0, 100, 0},
        {1312, 100, 40, 0, 0},  {1313, 100, 40, 0, 0},
        {1305, 0, 0, 0, 0},     {1000, 0, 0, 0, 0},
    };
    // Filled in the order of cases, so before[i] belongs to cases[i]. It has to be taken before
    // the page is resized.
    std::vector<CRect> before;
    for (const auto& c : cases)
        before.push_back(rectOf(c.id));
    CRect pageRect;
    page->GetClientRect(&pageRect);

    // The client size is used as the new window size. The growth is exactly 100 by 40 only while
    // the page has no border, where the two sizes are the same.
    page->MoveWindow(0, 0, pageRect.Width() + 100, pageRect.Height() + 40);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        CRect now = rectOf(cases[i].id);
        EXPECT_EQ(now.left, before[i].left + cases[i].dLeft) << cases[i].id;
        EXPECT_EQ(now.top, before[i].top + cases[i].dTop) << cases[i].id;
        EXPECT_EQ(now.Width(), before[i].Width() + cases[i].dWidth) << cases[i].id;
        EXPECT_EQ(now.Height(), before[i].Height() + cases[i].dHeight) << cases[i].id;
    }

    // A minimised page moves nothing; the next restore measures from the
    // last placed size.
    CRect column = rectOf(1221);
    // The message carries a size of 0 by 0. If the page laid itself out for that, the column would
    // be pulled left by the whole page width.
    page->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(rectOf(1221).left, column.left);
    page->MoveWindow(0, 0, pageRect.Width() + 100, pageRect.Height() + 40);
    EXPECT_EQ(rectOf(1221).left, column.left);
}

TEST_F(QuestPageTree, EnterBreaksTheLineAndEscapeDoesNothing)
{
    OpenSample();
    ASSERT_TRUE(Select("Root/first_ride"));
    CEdit& onTake = static_cast<CEdit&>(Item(1222));
    // The typed newline must reach the edit control as a line break, which it stores as \r\n, and
    // must not press a default button of the page.
    ASSERT_TRUE(mfc::user::Type(onTake, "a\nb"));
    EXPECT_EQ(Text(1222), "a\r\nb");
    // In a dialog Escape normally means cancel and closes the window. The page has to stay visible
    // with its text untouched.
    ASSERT_TRUE(mfc::user::PressKey(onTake, VK_ESCAPE));
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(Text(1222), "a\r\nb");
}

TEST_F(QuestPageTree, ReadmeFillsThePreview)
{
    EXPECT_FALSE(Item(1303).IsWindowVisible());
    // The handler is called directly, and no quest file has been opened, so the preview must fill
    // without one.
    page->OnBnClickedReadme();
    EXPECT_TRUE(Enabled(1300));
    // Only one sentence is searched for, so the rest of the text may change without breaking the
    // test.
    EXPECT_NE(Text(1300).find("Каждый элемент mutex имеет атрибут quests, в котором через пробел перечислены имена "
                              "взаимоисключающих квестов."),
              std::string::npos);
}

}  // namespace
