// The quest tree's commands: new quests by key and menu, the menu's greyed
// items, new, renamed and deleted folders, deleted quests, and drag and drop
// of quests and folders.
#include "QuestPageTest.h"

#include "mfc/WinUser.h"

namespace {

using test::QuestPage;

// The helpers play one whole user action each, and the tests then check the tree, the model and
// the page's flags. An ASSERT inside a helper leaves just that helper, not the test that called
// it, so a failed Menu or Drag is followed by the test's next lines.
class QuestPageCommands : public QuestPage
{
protected:
    // Right-clicks the item and answers the menu with a command (0: none).
    void Menu(const std::string& path, UINT command)
    {
        ASSERT_TRUE(Select(path)) << path;
        // GetItemRect fails for an item in a closed branch, so the item is selected first. TRUE
        // limits the rectangle to the item's text, which makes its centre a point on the label.
        CRect r;
        ASSERT_TRUE(Tree().GetItemRect(ItemAt(path), &r, TRUE));
        // The answer is queued before the click because the menu opens and waits inside
        // RightClick. Command 0 still shows the menu, so LastMenu can read it afterwards.
        if (command)
            user.ChooseMenuItem(command);
        else
            user.DismissMenu();
        ASSERT_TRUE(mfc::user::RightClick(Tree(), r.CenterPoint()));
    }
    // The enabled state of each command of the last menu shown.
    std::vector<std::pair<UINT, bool>> LastMenu()
    {
        // Separators are skipped, so the result holds the commands in menu order. It stays empty
        // when no menu has been shown yet.
        std::vector<std::pair<UINT, bool>> out;
        if (!user.menus().empty())
            for (const auto& item : user.menus().back().items)
                if (!item.separator)
                    out.emplace_back(item.id, item.enabled);
        return out;
    }
    bool PressInTree(UINT key) { return mfc::user::PressKey(Tree(), key); }
    static int CursorCount()
    {
        // ShowCursor returns the count after its change, and the count can't be read without
        // changing it. With a count of 0 the first call returns 1, 1 - 1 gives 0, and the second
        // call puts the count back to 0.
        int count = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);
        return count;
    }

    // Drags the item at one path onto the item at another with the mouse.
    void Drag(const std::string& from, const std::string& to)
    {
        HTREEITEM source = ItemAt(from);
        ASSERT_TRUE(source) << from;
        ASSERT_TRUE(Select(to)) << to;  // opens the target's ancestors
        // The source is selected again after the target, so a drag starts with its source
        // selected. The refused drops in DragAndDrop rely on this when they expect the selection
        // to be the source still.
        ASSERT_TRUE(Select(from)) << from;
        HTREEITEM target = ItemAt(to);
        CRect r;
        // This works because selecting the target has opened its branch; an item in a closed
        // branch has no rectangle.
        ASSERT_TRUE(Tree().GetItemRect(target, &r, TRUE));
        // Taken before the drag as the base for two checks: one lower while dragging, and equal
        // again after the drop. A hide without its matching show would leave the count off by one.
        int cursor = CursorCount();
        ASSERT_TRUE(mfc::user::BeginTreeDrag(Tree(), source));
        EXPECT_TRUE(page->IsDragging());
        EXPECT_EQ(CursorCount(), cursor - 1);  // hidden while dragging
        EXPECT_TRUE(mfc::GetDragImageState().dragging);
        ASSERT_TRUE(mfc::user::MouseMove(Tree(), r.CenterPoint()));
        // The target is highlighted even where the drop will be refused, as the refused rows of
        // DragAndDrop pass through here too. The refusal comes at the button release.
        EXPECT_EQ(Tree().GetDropHilightItem(), target);
        ASSERT_TRUE(mfc::user::LButtonUp(Tree(), r.CenterPoint()));
        // From here on the traces of the drag must be gone whether the drop was accepted or
        // refused: the page's flag, the highlight, the mouse capture, the drag image and the
        // hidden cursor.
        EXPECT_FALSE(page->IsDragging());
        EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_FALSE(mfc::GetDragImageState().dragging);
        EXPECT_EQ(CursorCount(), cursor);
    }
};

// What Insert makes depends on the selected item: on a folder a top-level quest, on a quest a
// sub-quest of it.
TEST_F(QuestPageCommands, InsertMakesQuestsAndSubQuests)
{
    ASSERT_TRUE(Select("Root"));
    ASSERT_TRUE(PressInTree(VK_INSERT));
    EXPECT_EQ(SelectedPath(), "Root/quest0");
    PvQuest* first = FindQuest("quest0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetFolder(), Quests().GetFolderList()->GetRootFolder());
    // -1 is the parent id of a quest that has no parent quest.
    EXPECT_EQ(first->GetParentId(), -1);
    EXPECT_EQ(Text(1221), "quest0");
    EXPECT_TRUE(page->IsModifiedFlagSet());

    // Nothing is selected in between: the new quest0 took the selection, so this second Insert
    // lands below it.
    ASSERT_TRUE(PressInTree(VK_INSERT));
    EXPECT_EQ(SelectedPath(), "Root/quest0/quest1");
    EXPECT_EQ(FindQuest("quest1")->GetParentName(), "quest0");
    EXPECT_EQ(FindQuest("quest0")->GetSubQuestNames(), NameList{"quest1"});

    // The menu command does the same.
    Menu("Root/quest0", 32809);
    // Menu selected quest0 again, so quest2 becomes a sibling of quest1 and not its child.
    EXPECT_EQ(SelectedPath(), "Root/quest0/quest2");
    ExpectModelValid();
    EXPECT_TRUE(Boxes().empty());
}

// The id and the number in the name are separate. If the next id is 12 and "quest12" is taken, the
// new quest gets id 12 and the name "quest13".
TEST_F(QuestPageCommands, ANewQuestTakesTheFirstFreeNameFromTheNextId)
{
    OpenSample();
    ASSERT_TRUE(Select("Root/Мастерская"));
    // Read before anything is created, since creating a quest uses the id up.
    int next = Quests().GetNextId();
    // A quest already named after the next id pushes the new one on.
    ASSERT_TRUE(Select("Root/first_ride"));
    ASSERT_TRUE(Retype(1221, ("quest" + std::to_string(next)).c_str()));
    // The new quest goes where the selection is, so the folder is selected again. By now the typed
    // name must belong to first_ride, or the name made from the next id would still be free.
    ASSERT_TRUE(Select("Root/Мастерская"));
    ASSERT_TRUE(PressInTree(VK_INSERT));
    std::string expected = "quest" + std::to_string(next + 1);
    EXPECT_EQ(SelectedPath(), "Root/Мастерская/" + expected);
    PvQuest* made = FindQuest(expected.c_str());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetId(), next);
    EXPECT_EQ(made->GetFolder(), Quests().GetFolderList()->FindFolder("Root/Мастерская"));
    // Created on a sub-quest: a sub-quest of it, in its folder.
    ASSERT_TRUE(Select("Root/Сюжет/caravan_north/caravan_bridge"));
    ASSERT_TRUE(PressInTree(VK_INSERT));
    // With a first id of 12, the next id is now 13, but "quest13" was given to the quest made
    // above, so this one becomes "quest14". It is placed after the sub-quests already there.
    EXPECT_EQ(Children("Root/Сюжет/caravan_north/caravan_bridge").back(), "quest" + std::to_string(next + 1 + 1));
    ExpectModelValid();
}

TEST_F(QuestPageCommands, TheMenuGreysWhatCannotBeDone)
{
    OpenSample();
    // "Root" can be neither renamed nor deleted. A quest takes sub-quests but no folders, and the
    // rename command is for folders, so both are grey on it.
    const struct
    {
        const char* path;
        bool addQuest, addFolder, renameFolder, remove;
    } cases[] = {
        {"Root", true, true, false, false},
        {"Root/Сюжет", true, true, true, true},
        {"Root/Сюжет/caravan_north", true, false, false, true},
    };
    for (const auto& c : cases)
    {
        // Dismissing the menu leaves the tree as it was, so the rows don't affect each other.
        Menu(c.path, 0);
        // Comparing whole lists checks the order of the commands as well as their states.
        EXPECT_EQ(LastMenu(), (std::vector<std::pair<UINT, bool>>{
                                  {32809, c.addQuest}, {32799, c.addFolder}, {32801, c.renameFolder}, {32778, c.remove}}))
            << c.path;
    }
    // Six items are the four commands and two separators. The separators sit at 1 and 4, which is
    // why the texts are read at 0, 2, 3 and 5.
    ASSERT_EQ(user.menus().back().items.size(), 6u);
    EXPECT_EQ(user.menus().back().items[0].text, "Добавить квест");
    EXPECT_EQ(user.menus().back().items[2].text, "Добавить папку");
    EXPECT_EQ(user.menus().back().items[3].text, "Переименовать папку");
    EXPECT_EQ(user.menus().back().items[5].text, "Удалить");

    // Asked for from the keyboard, or outside the tree: no menu.
    size_t shown = user.menus().size();
    ASSERT_TRUE(mfc::user::ContextMenuKey(Tree()));
    // (-1, -1) is the position Windows passes when the context menu is asked for from the
    // keyboard. The window given here is the page itself, not the tree.
    page->OnContextMenu(page.get(), CPoint(-1, -1));
    EXPECT_EQ(user.menus().size(), shown);
}

// The steps build on each other: the folder made first is renamed, then deleted, and at last its
// parent goes with the quests in it. folderUi answers in place of the name dialog.
TEST_F(QuestPageCommands, FoldersAreAddedRenamedAndDeleted)
{
    OpenSample();
    // The answer has to be queued before the command, which asks for the name while it runs.
    folderUi.answers.push_back({FolderUi::NAME_OK, "Бар"});
    Menu("Root/Сюжет", 32799);
    // Each question is recorded as caption, bar, suggested name. A new folder is offered "...", a
    // renamed one its current name, as "Бар" further down.
    EXPECT_EQ(folderUi.asked, std::vector<std::string>{"Создание папки|..."});
    // A new folder goes in front of what its parent already holds.
    EXPECT_EQ(Children("Root/Сюжет").front(), "Бар");
    EXPECT_TRUE(Quests().GetFolderList()->FindFolder("Root/Сюжет/Бар"));
    // Unlike a new quest, a new folder does not take the selection; its parent keeps it.
    EXPECT_EQ(SelectedPath(), "Root/Сюжет");
    EXPECT_TRUE(page->IsModifiedFlagSet());

    folderUi.answers.push_back({FolderUi::NAME_OK, "Таверна"});
    Menu("Root/Сюжет/Бар", 32801);
    EXPECT_EQ(folderUi.asked.back(), "Переименование папки|Бар");
    EXPECT_EQ(Tree().GetItemText(ItemAt("Root/Сюжет/Таверна")), "Таверна");
    EXPECT_TRUE(Quests().GetFolderList()->FindFolder("Root/Сюжет/Таверна"));

    // A cancelled name dialog changes nothing.
    Menu("Root/Сюжет/Таверна", 32801);
    // No answer was queued for this rename, and the scripted dialog takes that as a cancel.
    EXPECT_TRUE(ItemAt("Root/Сюжет/Таверна"));

    // Empty folder: the short question.
    user.AnswerMessageBox(IDOK);
    Menu("Root/Сюжет/Таверна", 32778);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Папка будет удалена. Продолжить?"});
    EXPECT_EQ(LastCaption(), "Удаление");
    // The second button, Cancel, is the default, so a hasty Enter deletes nothing. The mask leaves
    // out the bits for the icon and the set of buttons.
    EXPECT_EQ(user.messageBoxes().back().type & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
    EXPECT_FALSE(Quests().GetFolderList()->FindFolder("Root/Сюжет/Таверна"));

    // A folder of quests: the long question; Cancel keeps it, OK removes the
    // quests and their names from the mutex lists.
    user.AnswerMessageBox(IDCANCEL);
    Menu("Root/Сюжет", 32778);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Папка будет удалена со всеми вложенными папками и квестами. Продолжить?"});
    EXPECT_TRUE(FindQuest("vultures_deal"));
    user.AnswerMessageBox(IDOK);
    Menu("Root/Сюжет", 32778);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Папка будет удалена со всеми вложенными папками и квестами. Продолжить?"});
    EXPECT_FALSE(FindQuest("vultures_deal"));
    EXPECT_FALSE(FindQuest("bridge_fight"));
    // Only quests outside the deleted folder are left, so the quests at each depth below it went
    // too.
    EXPECT_EQ(Quests().GetQuestCount(), 3);
    EXPECT_EQ(Children("Root"), (std::vector<std::string>{"Мастерская", "first_ride"}));
    // The selected folder no longer exists, so the selection moves up to its parent.
    EXPECT_EQ(SelectedPath(), "Root");
    EXPECT_FALSE(Quests().FindMutexGroup("vultures_deal"));
    // A mutex group whose quests are deleted must not stay behind as an entry in the list.
    EXPECT_EQ(Combo(1311).GetCount(), 0);
    ExpectModelValid();
}

// The page's own folder dialogs: the editor's name dialog, asked again after
// an empty name, and message boxes on the page.
TEST_F(QuestPageCommands, FolderNamesComeFromTheNameDialog)
{
    ASSERT_TRUE(pageFolderUi);
    // This puts the page's own dialogs in place of the scripted folderUi. Without it dialog 141
    // would not open and the handlers queued below would not run.
    Quests().GetFolderList()->SetUi(pageFolderUi);
    std::vector<std::string> captions;
    // Queues a handler for one opening of the dialog. The handler runs later, inside Menu, so it
    // copies the name pointer and refers only to captions, which outlives it.
    auto answer = [&](const char* name) {
        user.OnModal(141, [&captions, name](CDialog& dlg) {
            captions.push_back(GetWindowTextCStr(&dlg).c_str());
            CEdit& edit = static_cast<CEdit&>(*dlg.GetDlgItem(1205));
            mfc::user::Focus(edit);
            // The edit may open with a suggested name. Typing "" alone would leave that text in
            // place, so it is selected and deleted first.
            edit.SetSel(0, -1);
            mfc::user::PressKey(edit, VK_DELETE);
            mfc::user::Type(edit, name);
            mfc::user::Click(*dlg.GetDlgItem(IDOK));
        });
    };
    // One Menu call uses up three queued answers in this order: the empty name, the OK to the
    // error box, and the good name in the dialog's second opening.
    answer("");
    user.AnswerMessageBox(IDOK);
    answer("Гараж");
    Menu("Root", 32799);
    // The caption appears twice because the dialog was opened twice for a single command.
    EXPECT_EQ(captions, (std::vector<std::string>{"Создание папки", "Создание папки"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Ошибка создания папки - пустое имя"});
    EXPECT_EQ(LastCaption(), "Ошибка");
    EXPECT_EQ(Children("Root"), std::vector<std::string>{"Гараж"});

    // Cancel keeps the old name.
    user.OnModal(141, [](CDialog& dlg) { mfc::user::Click(*dlg.GetDlgItem(IDCANCEL)); });
    Menu("Root/Гараж", 32801);
    EXPECT_EQ(Children("Root"), std::vector<std::string>{"Гараж"});
    // The folder list keeps the pointer it is given, so the scripted dialogs are put back before
    // the test ends.
    Quests().GetFolderList()->SetUi(&folderUi);
}

// Delete asks first, with a longer question when the quest has sub-quests. The rows share one
// tree: the cancelled first row must leave caravan_bridge in place for the second.
TEST_F(QuestPageCommands, QuestsAreDeletedWithTheirSubQuests)
{
    OpenSample();
    const struct
    {
        const char* path;
        const char* question;
        int answer;
        // The names that must be gone; their number is also the expected drop in the quest count.
        // Deleting caravan_bridge takes its two sub-quests along, so the count falls by 3.
        std::vector<const char*> gone;
    } cases[] = {
        {"Root/Сюжет/caravan_north/caravan_bridge", "Квест будет удален вместе со всеми подквестами. Продолжить?",
         IDCANCEL, {}},
        {"Root/Сюжет/caravan_north/caravan_bridge", "Квест будет удален вместе со всеми подквестами. Продолжить?",
         IDOK, {"caravan_bridge", "bridge_fight", "bridge_bribe"}},
        {"Root/Мастерская/carburetor", "Квест будет удален. Продолжить?", IDOK, {"carburetor"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        int before = Quests().GetQuestCount();
        ASSERT_TRUE(Select(c.path));
        user.AnswerMessageBox(c.answer);
        ASSERT_TRUE(PressInTree(VK_DELETE));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.question});
        EXPECT_EQ(LastCaption(), "Удаление квеста");
        EXPECT_EQ(Quests().GetQuestCount(), before - static_cast<int>(c.gone.size()));
        for (const char* name : c.gone)
            EXPECT_FALSE(FindQuest(name)) << name;
        ExpectModelValid();
    }
    // The last row deleted carburetor, and the selection moved up to the folder that held it.
    EXPECT_EQ(SelectedPath(), "Root/Мастерская");
    EXPECT_FALSE(Quests().FindMutexGroup("bridge_fight"));
    // The group with bridge_fight is gone, while the group without a deleted quest stays as it
    // was.
    EXPECT_EQ(ComboItems(1311), std::vector<std::string>{"oil_hub_contract vultures_deal"});
    // A deleted quest must not be left behind as a name in another quest's list of preceding
    // quests.
    EXPECT_TRUE(FindQuest("turbo_upgrade")->GetPrecedingQuests().empty());

    // Delete on "Root" does nothing.
    ASSERT_TRUE(Select("Root"));
    ASSERT_TRUE(PressInTree(VK_DELETE));
    // No answer was queued here, because no question may come up.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(QuestPageCommands, DragAndDrop)
{
    OpenSample();
    folderUi.answers.push_back({FolderUi::NAME_OK, "Сюжет"});
    Menu("Root/Мастерская", 32799);  // Root/Мастерская/Сюжет, a name its parent's sibling has
    folderUi.answers.push_back({FolderUi::NAME_OK, "Склад"});
    // A second level below "Мастерская", so that a folder can be dropped on a folder deep inside
    // itself.
    Menu("Root/Мастерская/Сюжет", 32799);
    ASSERT_TRUE(ItemAt("Root/Мастерская/Сюжет/Склад"));

    // The refused drops come first: onto the folder or parent quest that already holds the item,
    // into the item's own branch, and onto "Root", which already has a folder named "Сюжет". The
    // accepted ones change the tree for the rows after them: "Склад" goes to "Root/Сюжет" and the
    // last row fetches it from there.
    const struct
    {
        const char* from;
        const char* to;
        // A moved quest leaves its new folder selected, even when dropped on a quest: first_ride
        // on carburetor selects "Root/Мастерская". A moved folder is itself selected. Dropped on a
        // quest, it goes into that quest's folder.
        const char* selected;  // after the drop; null: refused, nothing changes
        // For caravan_bridge this names one of its sub-quests, which shows that they moved with
        // it.
        const char* shownAt;   // where the dragged item is afterwards
    } cases[] = {
        {"Root/Мастерская/carburetor", "Root/Мастерская", nullptr, "Root/Мастерская/carburetor"},
        {"Root/Мастерская", "Root/Мастерская/Сюжет/Склад", nullptr, "Root/Мастерская"},
        {"Root/Мастерская/Сюжет", "Root", nullptr, "Root/Мастерская/Сюжет"},
        {"Root/Сюжет/caravan_north", "Root/Сюжет/caravan_north/caravan_bridge/bridge_fight", nullptr,
         "Root/Сюжет/caravan_north"},
        {"Root/Сюжет/caravan_north/caravan_meet", "Root/Сюжет/caravan_north", nullptr,
         "Root/Сюжет/caravan_north/caravan_meet"},
        {"Root/Сюжет/caravan_north/caravan_bridge", "Root/Мастерская", "Root/Мастерская",
         "Root/Мастерская/caravan_bridge/bridge_bribe"},
        {"Root/first_ride", "Root/Мастерская/carburetor", "Root/Мастерская", "Root/Мастерская/carburetor/first_ride"},
        {"Root/Мастерская/Сюжет/Склад", "Root/Сюжет/oil_hub_contract", "Root/Сюжет/Склад", "Root/Сюжет/Склад"},
        {"Root/Сюжет/Склад", "Root/Мастерская", "Root/Мастерская/Склад", "Root/Мастерская/Склад"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // Adding the two folders has already set the flag, so a refused drop is compared with the
        // value before it and not with false.
        bool modifiedBefore = page->IsModifiedFlagSet();
        Drag(c.from, c.to);
        if (c.selected)
        {
            EXPECT_EQ(SelectedPath(), c.selected);
            EXPECT_TRUE(page->IsModifiedFlagSet());
        }
        else
        {
            EXPECT_EQ(SelectedPath(), c.from);
            EXPECT_EQ(page->IsModifiedFlagSet(), modifiedBefore);
        }
        EXPECT_TRUE(ItemAt(c.shownAt)) << c.shownAt;
        ExpectModelValid();
        EXPECT_TRUE(Boxes().empty());
    }
    // The moved sub-quest is a top-level quest of its new folder now, its
    // own sub-quests with it.
    PvQuest* bridge = FindQuest("caravan_bridge");
    Object* workshop = Quests().GetFolderList()->FindFolder("Root/Мастерская");
    EXPECT_EQ(bridge->GetParentId(), -1);
    EXPECT_EQ(bridge->GetFolder(), workshop);
    // bridge_fight was not dragged itself, yet its folder must follow that of its parent quest.
    EXPECT_EQ(FindQuest("bridge_fight")->GetFolder(), workshop);
    // The old parent loses the moved name and keeps the others in their order.
    EXPECT_EQ(FindQuest("caravan_north")->GetSubQuestNames(), (NameList{"caravan_meet", "caravan_arrive"}));
    // A drop on a quest sets two things: the parent quest and, from it, the folder.
    EXPECT_EQ(FindQuest("first_ride")->GetParentName(), "carburetor");
    EXPECT_EQ(FindQuest("first_ride")->GetFolder(), workshop);

    // "Root" cannot be dragged.
    EXPECT_TRUE(mfc::user::BeginTreeDrag(Tree(), ItemAt("Root")));
    // The gesture itself goes through; the refusal shows in the page, which starts no drag.
    EXPECT_FALSE(page->IsDragging());
    // A plain click on the page leaves the cursor as it is.
    int count = CursorCount();
    // No drag is under way here. If the release showed the cursor regardless, the count would rise
    // by one with each click.
    ASSERT_TRUE(mfc::user::LButtonUp(*page, CPoint(600, 5)));
    EXPECT_EQ(CursorCount(), count);
}

}  // namespace
