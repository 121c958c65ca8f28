// Context menus from menu resources, and the dispatch of commands and
// notifications through message tables.
#include "MfcTest.h"

using namespace mfctest;

namespace {

// Checks how a context menu is loaded, shown and tracked, and how a command reaches its handler
// through chained message tables. A simulated right click on the tree leads to OnContextMenu,
// which loads the registered menu, greys one item and tracks the pop-up; the scripted choice then
// comes back as a command and is looked up in the page's table. The fixture registers the menu
// before a test loads it and keeps the page whose log the tests read. The last test leaves menus
// aside and sets a derived table against its base.
const UINT kMenu = 500;
const UINT kAddQuest = 32809, kAddFolder = 32799, kRenameFolder = 32801, kDelete = 32778;

// The unnamed outer pop-up is the single entry of the bar, so LoadMenu yields the bar and
// GetSubMenu(0) the real menu. Separators take positions too: 0 is the first item, 3 the renaming,
// 5 the deletion, and the tests rely on these.
void RegisterTreeMenu()
{
    using namespace mfc::rc;
    mfc::RegisterMenu({kMenu,
                       {Popup("", {MenuItem("Добавить квест", kAddQuest), Separator(),
                                   MenuItem("Добавить папку", kAddFolder),
                                   MenuItem("Переименовать папку", kRenameFolder), Separator(),
                                   MenuItem("Удалить", kDelete)})}});
}

// A page with a tree and a context menu over it, as the editor's pages have.
class TreePage : public RecordingDialog
{
public:
    std::vector<std::string> log;
    UINT trackFlags = TPM_LEFTALIGN | TPM_LEFTBUTTON;
    BOOL tracked = FALSE;

    // Logs before any check, so a test can tell a handler that left early from one that was never
    // called.
    void OnContextMenu(CWnd* window, CPoint point) override
    {
        log.push_back(std::string("context from ") + (window ? std::to_string(window->GetDlgCtrlID()) : "none"));
        CRect treeRect;
        GetDlgItem(kTree)->GetWindowRect(&treeRect);
        // Both sides are screen coordinates. A point outside the tree, as the context-menu key
        // gives, ends here before a menu is loaded.
        if (!treeRect.PtInRect(point))
            return;
        CMenu menu;
        if (!menu.LoadMenu(kMenu))
            return;
        // The pop-up belongs to menu and goes with its DestroyMenu, so it must not be used after
        // that.
        CMenu* popup = menu.GetSubMenu(0);
        popup->EnableMenuItem(kRenameFolder, MF_BYCOMMAND | MF_GRAYED);
        // Returns after the menu has closed. With TPM_RETURNCMD the result is the chosen id, which
        // is why tracked can be compared with a command number.
        tracked = popup->TrackPopupMenu(trackFlags, point.x, point.y, this);
        log.push_back("tracked");
        menu.DestroyMenu();
    }

protected:
    void OnAddQuest() { log.push_back("add quest"); }
    void OnAddFolder() { log.push_back("add folder"); }
    void OnRenameFolder() { log.push_back("rename folder"); }

    const mfc::MessageMap* GetMessageMap() const override
    {
        // Built on the first call and shared by the instances of the class; an id without an entry
        // here is looked up in the base table next.
        static const mfc::MessageMap map(RecordingDialog::GetMessageMap(),
                                         {
                                             mfc::Command(kAddQuest, &TreePage::OnAddQuest),
                                             mfc::Command(kAddFolder, &TreePage::OnAddFolder),
                                             mfc::Command(kRenameFolder, &TreePage::OnRenameFolder),
                                         });
        return &map;
    }
};

class Menus : public FacadeTest
{
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        RegisterTreeMenu();
        ASSERT_TRUE(page.Create(kFormDialog));
        page.ShowWindow(SW_SHOW);
        tree = &page.Item<CTreeCtrl>(kTree);
    }
    TreePage page;
    CTreeCtrl* tree = nullptr;
};

}  // namespace

TEST_F(Menus, ARightClickOnTheTreeOpensTheMenuAndTheChoiceRunsAfterTheHandler)
{
    mfc::ScriptedResponder user;
    user.ChooseMenuItem(kAddQuest);
    // Discards what creating and showing the page recorded, so the later Take holds the click
    // alone.
    page.Take();
    ASSERT_TRUE(mfc::user::RightClick(*tree, CPoint(10, 10)));
    // "tracked" comes before "add quest": the command is handled after TrackPopupMenu has
    // returned, not inside it.
    EXPECT_EQ(page.log, (std::vector<std::string>{"context from 1012", "tracked", "add quest"}));
    EXPECT_EQ(page.Take(), (std::vector<std::string>{"NM_RCLICK 1012", "COMMAND 32809"}));
    ASSERT_EQ(user.menus().size(), 1u);
    const mfc::MenuShown& shown = user.menus()[0];
    CPoint expected(10, 10);
    tree->ClientToScreen(&expected);
    EXPECT_EQ(shown.point, expected);
    EXPECT_EQ(shown.owner, page.m_hWnd);
    ASSERT_EQ(shown.items.size(), 6u);
    EXPECT_EQ(shown.items[0].text, "Добавить квест");
    EXPECT_TRUE(shown.items[1].separator);
    EXPECT_FALSE(shown.items[3].enabled);  // greyed by the handler
    EXPECT_TRUE(shown.items[5].enabled);
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(Menus, AGreyedItemCannotBeChosen)
{
    mfc::ScriptedResponder user;
    user.ChooseMenuItem(kRenameFolder);
    mfc::user::RightClick(*tree, CPoint(10, 10));
    EXPECT_EQ(page.log, (std::vector<std::string>{"context from 1012", "tracked"}));
    // The queued choice cannot be carried out, so it is reported as a fault and no command is
    // sent.
    EXPECT_EQ(user.faults().size(), 1u);
}

TEST_F(Menus, TheContextMenuKeyGivesNoPointInsideTheTree)
{
    mfc::ScriptedResponder user;
    mfc::user::ContextMenuKey(*tree);
    EXPECT_EQ(page.log, (std::vector<std::string>{"context from 1012"}));
    EXPECT_TRUE(user.menus().empty());
}

TEST_F(Menus, ReturnCmdAnswersTheChoiceWithoutSendingIt)
{
    mfc::ScriptedResponder user;
    user.ChooseMenuItem(kAddFolder);
    page.trackFlags |= TPM_RETURNCMD;
    mfc::user::RightClick(*tree, CPoint(10, 10));
    // The id 32799 comes back as the return value, and the log lacks "add folder" because no
    // command was sent.
    EXPECT_EQ(page.tracked, static_cast<BOOL>(kAddFolder));
    EXPECT_EQ(page.log, (std::vector<std::string>{"context from 1012", "tracked"}));
}

TEST_F(Menus, MenuItemsByCommandAndByPosition)
{
    CMenu menu;
    EXPECT_FALSE(menu.LoadMenu(999));
    ASSERT_TRUE(menu.LoadMenu(kMenu));
    EXPECT_FALSE(menu.LoadMenu(kMenu));  // it holds a menu already
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(-1));  // a pop-up
    EXPECT_EQ(popup->GetMenuItemCount(), 6);
    // A separator has id 0, unlike a pop-up, which gives -1.
    EXPECT_EQ(popup->GetMenuItemID(1), 0u);
    EXPECT_EQ(popup->GetMenuItemID(5), kDelete);

    // EnableMenuItem answers the state before the change, so the next call, by position 5, sees
    // the grey set here by command.
    EXPECT_EQ(popup->EnableMenuItem(kDelete, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(popup->EnableMenuItem(5, MF_BYPOSITION | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(popup->GetMenuState(kDelete, MF_BYCOMMAND), 0u);
    EXPECT_EQ(popup->EnableMenuItem(12345, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
    // By command the search reaches into pop-ups.
    EXPECT_EQ(menu.EnableMenuItem(kAddQuest, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    // Greyed through the bar, seen through the pop-up: both reach the same item.
    EXPECT_EQ(popup->GetMenuState(0, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
    CString text;
    popup->GetMenuString(kAddFolder, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Добавить папку");
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
}

namespace {

class BaseTable : public RecordingDialog
{
public:
    std::vector<std::string> ran;

protected:
    void OnBaseOk() { ran.push_back("base ok"); }
    void OnBaseCheck() { ran.push_back("base check"); }
    const mfc::MessageMap* GetMessageMap() const override
    {
        static const mfc::MessageMap map(RecordingDialog::GetMessageMap(),
                                         {
                                             mfc::Clicked(kCheck, &BaseTable::OnBaseCheck),
                                             mfc::Clicked(IDCANCEL, &BaseTable::OnBaseOk),
                                         });
        return &map;
    }
};

// Has its own kCheck entry, which wins over the one in BaseTable, and none for IDCANCEL, which the
// lookup therefore finds in the base.
class DerivedTable : public BaseTable
{
protected:
    void OnCheck() { ran.push_back("derived check"); }
    void OnEditChange() { ran.push_back("edit change"); }
    // A TRUE result refuses the switch of tabs, so PickTab returns false.
    void OnTabChanging(NMHDR* hdr, LRESULT* result)
    {
        ran.push_back("tab changing " + std::to_string(hdr->idFrom));
        *result = TRUE;
    }
    const mfc::MessageMap* GetMessageMap() const override
    {
        static const mfc::MessageMap map(BaseTable::GetMessageMap(),
                                         {
                                             mfc::Clicked(kCheck, &DerivedTable::OnCheck),
                                             mfc::Control(EN_CHANGE, kEdit, &DerivedTable::OnEditChange),
                                             mfc::Notify(TCN_SELCHANGING, kTab, &DerivedTable::OnTabChanging),
                                         });
        return &map;
    }
};

}  // namespace

TEST_F(Menus, TablesDispatchByCodeAndIdAndTheMostDerivedEntryWins)
{
    DerivedTable dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    dlg.ShowWindow(SW_SHOW);
    dlg.closeOnCancel = false;
    CTabCtrl& tab = dlg.Item<CTabCtrl>(kTab);
    tab.InsertItem(0, "a");
    tab.InsertItem(1, "b");
    // Drops anything the setup may have logged, so the comparison below covers just the actions
    // that follow.
    dlg.ran.clear();

    mfc::user::Click(*dlg.GetDlgItem(kCheck));
    dlg.GetDlgItem(kEdit)->SetWindowText("x");     // EN_UPDATE has no entry, EN_CHANGE has
    dlg.GetDlgItem(kMultiEdit)->SetWindowText("x"); // another control, nothing
    mfc::user::Click(*dlg.GetDlgItem(IDCANCEL));
    EXPECT_FALSE(mfc::user::PickTab(tab, 1));       // the handler refused
    EXPECT_EQ(dlg.ran, (std::vector<std::string>{"derived check", "edit change", "base ok", "tab changing 1011"}));
    // The base table's IDCANCEL entry hid CDialog's OnCancel.
    EXPECT_EQ(dlg.cancelCount, 0);
}
