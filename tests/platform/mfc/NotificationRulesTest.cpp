// Which calls and user actions raise which notifications, in which order.
#include "MfcTest.h"

using namespace mfctest;
using Events = std::vector<std::string>;

namespace {

// One row of the table: a start state, the step being measured, and the full ordered list of
// events that step must raise.
struct Case
{
    const char* name;
    // May be nullptr, in which case the new form itself is the start state.
    std::function<void(RecordingDialog&)> prepare;  // its events are not counted
    std::function<void(RecordingDialog&)> act;
    Events expected;
};

// Returns the parent. The child is what makes it expandable, and in an empty tree the parent is
// also what GetRootItem finds afterwards.
HTREEITEM AddTreeItems(RecordingDialog& d)
{
    CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
    HTREEITEM a = tree.InsertItem("Папка");
    tree.InsertItem("Реплика", a);
    return a;
}

}  // namespace

class NotificationRules : public FacadeTest
{
};

// Whole lists are compared, so a missing, extra or reordered event fails the row, and an empty
// list demands silence.
TEST_F(NotificationRules, EachCallAndActionRaisesExactlyItsNotifications)
{
    // The first rows fix edit rules that differ by kind. Replacing the whole text is announced by
    // a single-line edit but not by a multi-line one, which does announce ReplaceSel. A rich edit
    // stays silent until its event mask asks for changes, and then sends EN_CHANGE without
    // EN_UPDATE. Typing "ab" gives two pairs of events, one for each character.
    const std::vector<Case> cases = {
        {"SetWindowText, single-line edit", nullptr,
         [](RecordingDialog& d) { d.GetDlgItem(kEdit)->SetWindowText("Текст"); },
         {"EN_UPDATE 1001", "EN_CHANGE 1001"}},
        {"SetWindowText, multi-line edit", nullptr,
         [](RecordingDialog& d) { d.GetDlgItem(kMultiEdit)->SetWindowText("a\r\nb"); },
         {}},
        {"ReplaceSel, multi-line edit", nullptr,
         [](RecordingDialog& d) { d.Item<CEdit>(kMultiEdit).ReplaceSel("x"); },
         {"EN_UPDATE 1002", "EN_CHANGE 1002"}},
        {"SetWindowText, rich edit without ENM_CHANGE", nullptr,
         [](RecordingDialog& d) { d.GetDlgItem(kRich)->SetWindowText("Текст"); },
         {}},
        {"SetWindowText, rich edit with ENM_CHANGE",
         [](RecordingDialog& d) { d.Item<CRichEditCtrl>(kRich).SetEventMask(ENM_CHANGE); },
         [](RecordingDialog& d) { d.GetDlgItem(kRich)->SetWindowText("Текст"); },
         {"EN_CHANGE 1003"}},
        {"SetSel, SetReadOnly, LimitText", nullptr,
         [](RecordingDialog& d) {
             // Selection, read-only state and length limit leave the text as it is, so no change
             // is announced.
             CEdit& e = d.Item<CEdit>(kEdit);
             e.SetSel(0, -1);
             e.SetReadOnly(TRUE);
             e.LimitText(5);
         },
         {}},
        {"user types into an edit",
         [](RecordingDialog& d) { mfc::user::Focus(*d.GetDlgItem(kEdit)); },
         [](RecordingDialog& d) { mfc::user::Type(*d.GetDlgItem(kEdit), "ab"); },
         {"EN_UPDATE 1001", "EN_CHANGE 1001", "EN_UPDATE 1001", "EN_CHANGE 1001"}},
        {"focus moves from an edit to a combo box",
         [](RecordingDialog& d) { mfc::user::Focus(*d.GetDlgItem(kEdit)); },
         [](RecordingDialog& d) { mfc::user::Focus(*d.GetDlgItem(kCombo)); },
         {"EN_KILLFOCUS 1001", "CBN_SETFOCUS 1004"}},
        {"combo-box calls",
         nullptr,
         [](RecordingDialog& d) {
             // A combo box reports what the user does, not what the program does. SetCurSel and
             // SetWindowText change what it shows without CBN_SELCHANGE or CBN_EDITCHANGE, so code
             // that depends on those must do its own update after such calls.
             CComboBox& c = d.Item<CComboBox>(kCombo);
             c.AddString("один");
             c.AddString("два");
             c.SetCurSel(1);
             c.SetWindowText("три");
             c.Clear();
             c.DeleteString(0);
             c.ResetContent();
         },
         {}},
        {"user picks a combo-box item",
         [](RecordingDialog& d) {
             // The focus is moved during preparation so that CBN_SETFOCUS is thrown away with the
             // other setup events.
             d.Item<CComboBox>(kCombo).AddString("один");
             mfc::user::Focus(*d.GetDlgItem(kCombo));
         },
         [](RecordingDialog& d) { mfc::user::PickComboItem(d.Item<CComboBox>(kCombo), 0); },
         {"CBN_SELCHANGE 1004"}},
        {"user types into a combo box",
         [](RecordingDialog& d) { mfc::user::Focus(*d.GetDlgItem(kCombo)); },
         [](RecordingDialog& d) { mfc::user::Type(*d.GetDlgItem(kCombo), "x"); },
         {"CBN_EDITUPDATE 1004", "CBN_EDITCHANGE 1004"}},
        {"SetCheck and CheckRadioButton", nullptr,
         [](RecordingDialog& d) {
             // Checking by call sends no BN_CLICKED, unlike the user's click in the next row.
             d.Item<CButton>(kCheck).SetCheck(BST_CHECKED);
             d.CheckRadioButton(kRadioA, kRadioB, kRadioB);
         },
         {}},
        {"user clicks a check box",
         [](RecordingDialog& d) { mfc::user::Focus(*d.GetDlgItem(kCheck)); },
         [](RecordingDialog& d) { mfc::user::Click(*d.GetDlgItem(kCheck)); },
         {"BN_CLICKED 1005"}},
        {"spin SetPos writes its buddy", nullptr,
         [](RecordingDialog& d) {
             // The spin itself sends nothing here. UDS_SETBUDDYINT makes it write "5" into kBuddy,
             // and the two events come from that edit. When the user steps the spin, UDN_DELTAPOS
             // comes before them, because it asks whether the step may happen.
             CSpinButtonCtrl& s = d.Item<CSpinButtonCtrl>(kSpin);
             s.SetRange32(0, 100);
             s.SetPos(5);
         },
         {"EN_UPDATE 1009", "EN_CHANGE 1009"}},
        {"user steps a spin",
         [](RecordingDialog& d) { d.Item<CSpinButtonCtrl>(kSpin).SetRange32(0, 100); },
         [](RecordingDialog& d) { mfc::user::StepSpin(d.Item<CSpinButtonCtrl>(kSpin), 1); },
         {"UDN_DELTAPOS 1010", "EN_UPDATE 1009", "EN_CHANGE 1009"}},
        {"tab calls",
         nullptr,
         [](RecordingDialog& d) {
             // None of these calls sends a TCN code, so a program that swaps pages on
             // TCN_SELCHANGE has to swap them itself after SetCurSel.
             CTabCtrl& t = d.Item<CTabCtrl>(kTab);
             t.InsertItem(0, "Диалоги");
             t.InsertItem(1, "Квесты");
             t.SetCurSel(1);
             t.DeleteItem(0);
         },
         {}},
        {"user picks a tab",
         [](RecordingDialog& d) {
             // The first tab inserted becomes the current one, so picking tab 1 in the step is a
             // real change.
             CTabCtrl& t = d.Item<CTabCtrl>(kTab);
             t.InsertItem(0, "Диалоги");
             t.InsertItem(1, "Квесты");
             mfc::user::Focus(t);
         },
         [](RecordingDialog& d) { mfc::user::PickTab(d.Item<CTabCtrl>(kTab), 1); },
         {"TCN_SELCHANGING 1011", "TCN_SELCHANGE 1011"}},
        {"tree InsertItem, SetItemText, SetItemData, SelectDropTarget", nullptr,
         [](RecordingDialog& d) {
             // SelectDropTarget only highlights the item. The selection does not move, so no
             // TVN_SELCHANGING follows.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             HTREEITEM a = tree.InsertItem("a");
             tree.SetItemText(a, "b");
             tree.SetItemData(a, 7);
             tree.SelectDropTarget(a);
         },
         {}},
        {"tree SelectItem", [](RecordingDialog& d) { AddTreeItems(d); },
         [](RecordingDialog& d) {
             // Unlike a tab or a combo box, a tree announces a selection made by the program too.
             // Nothing is selected beforehand, so this is a change.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             tree.SelectItem(tree.GetRootItem());
         },
         {"TVN_SELCHANGING 1012", "TVN_SELCHANGED 1012"}},
        {"tree Expand by the program, the first time", [](RecordingDialog& d) { AddTreeItems(d); },
         [](RecordingDialog& d) {
             // An item's first expansion by call is announced and sets TVIS_EXPANDEDONCE on it;
             // the next row shows what that bit does later.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             tree.Expand(tree.GetRootItem(), TVE_EXPAND);
         },
         {"TVN_ITEMEXPANDING 1012", "TVN_ITEMEXPANDED 1012"}},
        {"tree Expand by the program after the first time",
         [](RecordingDialog& d) {
             // Uses up the one announced expansion, so the item enters the step with
             // TVIS_EXPANDEDONCE set.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             HTREEITEM a = AddTreeItems(d);
             tree.Expand(a, TVE_EXPAND);
         },
         [](RecordingDialog& d) {
             // The item really closes and opens again, yet neither call is announced. A handler
             // that keeps folder pictures in step would miss both.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             tree.Expand(tree.GetRootItem(), TVE_COLLAPSE);
             tree.Expand(tree.GetRootItem(), TVE_EXPAND);
         },
         {}},
        {"user clicks an expand button",
         [](RecordingDialog& d) {
             // After this expansion further calls would be silent, so the events in the step can
             // come from nothing but the click.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             tree.Expand(AddTreeItems(d), TVE_EXPAND);
             mfc::user::Focus(tree);
         },
         [](RecordingDialog& d) {
             // The item is already open, so the click collapses it. The same two codes serve both
             // directions, and a handler must look at the action or state to tell them apart.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             mfc::user::ClickTreeButton(tree, tree.GetRootItem());
         },
         {"TVN_ITEMEXPANDING 1012", "TVN_ITEMEXPANDED 1012"}},
        {"a key in the tree comes before the tree's own handling",
         [](RecordingDialog& d) {
             // The first item is selected so that Down has somewhere to go. TVN_KEYDOWN arrives
             // while the old selection still stands.
             CTreeCtrl& tree = d.Item<CTreeCtrl>(kTree);
             tree.InsertItem("a");
             tree.InsertItem("b");
             tree.SelectItem(tree.GetRootItem());
             mfc::user::Focus(tree);
         },
         [](RecordingDialog& d) { mfc::user::KeyDown(*d.GetDlgItem(kTree), VK_DOWN); },
         {"TVN_KEYDOWN 1012", "TVN_SELCHANGING 1012", "TVN_SELCHANGED 1012"}},
    };
    // A new Form for each row keeps text, focus and selection from leaking into the next one.
    for (const Case& c : cases)
    {
        // All rows fail at the same EXPECT line, so the name is what identifies the row.
        SCOPED_TRACE(c.name);
        Form form;
        if (c.prepare)
            c.prepare(form.dlg);
        // Drops what the preparation raised, leaving the list to the step alone.
        form.dlg.Take();
        c.act(form.dlg);
        EXPECT_EQ(form.dlg.Take(), c.expected);
    }
}

// The hook reads the controls from inside the notification, so seen holds their state on arrival
// and not after the call returned.
TEST_F(NotificationRules, StateIsAlreadyChangedWhenTheNotificationArrives)
{
    Form form;
    RecordingDialog& d = form.dlg;
    std::vector<std::string> seen;
    d.onCommand = [&](UINT id, UINT code) {
        if (code == EN_CHANGE && id == kEdit)
        {
            CString text;
            d.GetDlgItem(kEdit)->GetWindowText(text);
            seen.push_back("edit=" + text.str());
        }
        if (code == BN_CLICKED && id == kCheck)
            seen.push_back("check=" + std::to_string(d.IsDlgButtonChecked(kCheck)));
        // The digits stand for A, B and C in that order.
        if (code == BN_CLICKED && id == kRadioB)
            seen.push_back("radios=" + std::to_string(d.IsDlgButtonChecked(kRadioA)) +
                           std::to_string(d.IsDlgButtonChecked(kRadioB)) +
                           std::to_string(d.IsDlgButtonChecked(kRadioC)));
        if (code == CBN_SELCHANGE)
        {
            CString text;
            d.GetDlgItem(kCombo)->GetWindowText(text);
            seen.push_back("combo=" + std::to_string(d.Item<CComboBox>(kCombo).GetCurSel()) + " " + text.str());
        }
    };
    d.GetDlgItem(kEdit)->SetWindowText("Привет");
    mfc::user::Click(*d.GetDlgItem(kCheck));
    // A is checked and C (another group) too; clicking B clears A only.
    d.CheckRadioButton(kRadioA, kRadioC, kRadioA);
    // Must come after CheckRadioButton, whose range A to C has just cleared C. SetCheck touches
    // only its own button, so A stays checked too, and the click on B then gives "011".
    d.Item<CButton>(kRadioC).SetCheck(BST_CHECKED);
    mfc::user::Click(*d.GetDlgItem(kRadioB));
    d.Item<CComboBox>(kCombo).AddString("один");
    d.Item<CComboBox>(kCombo).AddString("два");
    mfc::user::PickComboItem(d.Item<CComboBox>(kCombo), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"edit=Привет", "check=1", "radios=011", "combo=1 два"}));
}

TEST_F(NotificationRules, RefusalsKeepTheOldState)
{
    Form form;
    RecordingDialog& d = form.dlg;
    CTabCtrl& tab = d.Item<CTabCtrl>(kTab);
    tab.InsertItem(0, "Диалоги");
    tab.InsertItem(1, "Квесты");
    CSpinButtonCtrl& spin = d.Item<CSpinButtonCtrl>(kSpin);
    spin.SetRange32(0, 10);
    spin.SetPos(3);
    // A non-zero answer to either of these asking notifications forbids the change.
    d.results[TCN_SELCHANGING] = TRUE;
    d.results[UDN_DELTAPOS] = TRUE;
    // Drops the buddy edit's events from SetPos, which would otherwise come first in the final
    // list.
    d.Take();

    EXPECT_FALSE(mfc::user::PickTab(tab, 1));
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_FALSE(mfc::user::StepSpin(spin, 1));
    EXPECT_EQ(spin.GetPos(), 3);
    CString buddy;
    d.GetDlgItem(kBuddy)->GetWindowText(buddy);
    EXPECT_EQ(buddy, "3");
    // kEdit held the focus since creation and loses it to the tab even though the pick is refused.
    // No TCN_SELCHANGE follows, and no EN_CHANGE 1009, because the buddy was not rewritten.
    EXPECT_EQ(d.Take(), (Events{"EN_KILLFOCUS 1001", "TCN_SELCHANGING 1011", "UDN_DELTAPOS 1010"}));
}

TEST_F(NotificationRules, UserTypingIntoAComboClearsItsListSelection)
{
    Form form;
    CComboBox& combo = form.dlg.Item<CComboBox>(kCombo);
    combo.AddString("один");
    combo.SetCurSel(0);
    mfc::user::Focus(combo);
    // Puts a bare caret at the end of the text. With text selected, the typed character would
    // replace it instead of giving "один!".
    combo.SetEditSel(-1, -1);
    mfc::user::Type(combo, "!");
    // CB_ERR means no list item is chosen, although the text began as one. After typing, the text
    // has to be read from the edit part and not through GetCurSel.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "один!");
}
