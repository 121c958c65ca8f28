// Edits, rich edits, combo boxes, spins, tabs and buttons: their state and
// what the user can and cannot do to them.
#include "MfcTest.h"

using namespace mfctest;

namespace {

// Gives each test a fresh form, built only after the base fixture has set itself up.
class Controls : public FacadeTest
{
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        form = std::make_unique<Form>();
    }
    RecordingDialog& dlg() { return form->dlg; }
    // Reads what the control shows now. The id must belong to a control of the form, since the
    // result of GetDlgItem is dereferenced unchecked.
    CString TextOf(int id)
    {
        CString text;
        dlg().GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    std::unique_ptr<Form> form;
};

}  // namespace

TEST_F(Controls, EditSelectionAndReplacement)
{
    CEdit& edit = dlg().Item<CEdit>(kEdit);
    edit.SetWindowText("Привет мир");
    int s, e;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    // An end of -1 stands for the end of the text: "Привет мир" has 10 characters, so 7 to 10
    // selects "мир".
    edit.SetSel(7, -1);
    edit.GetSel(s, e);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(e, 10);
    edit.ReplaceSel("всем");
    EXPECT_EQ(TextOf(kEdit), "Привет всем");
    edit.SetSel(-1, 0);  // no selection, the caret stays
    edit.GetSel(s, e);
    EXPECT_EQ(s, e);
    edit.SetSel(9, 3);  // given backwards
    // The ends come back in order, the start in the low word and the end in the high word.
    EXPECT_EQ(edit.GetSel(), static_cast<DWORD>(MAKELONG(3, 9)));
    // Removes characters 3 up to but not including 9 of "Привет всем": "При" and "ем" remain.
    edit.Clear();
    EXPECT_EQ(TextOf(kEdit), "Прием");
}

TEST_F(Controls, TypingFollowsTheEditsStyle)
{
    // One row per typing rule. Each runs on a form of its own, so that styles and limits do not
    // carry over to the next row.
    struct Case
    {
        const char* name;
        int id;
        DWORD addStyle;
        // 0 sets no limit that matters here: the plain row types five characters with it and keeps
        // them all.
        int limit;
        const char* start;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"plain", kEdit, 0, 0, "", "Имя_1", "Имя_1"},
        {"digits only", kEdit, ES_NUMBER, 0, "", "a1b2", "12"},
        {"read-only", kEdit, ES_READONLY, 0, "знаю", "x", "знаю"},
        {"limited", kEdit, 0, 3, "", "abcdef", "abc"},
        {"backspace", kEdit, 0, 0, "abc", "\b\bz", "az"},
        {"a new line in a single-line edit goes to the dialog", kEdit, 0, 0, "", "a\nb", "ab"},
        {"backspace takes a whole line break", kMultiEdit, 0, 0, "", "a\n\bb", "ab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Form f;
        // The new line typed into the single-line edit acts as Enter and presses the default
        // button. The dialog must stay open to receive the "b" that follows.
        f.dlg.closeOnOk = false;
        CEdit& edit = f.dlg.Item<CEdit>(c.id);
        edit.ModifyStyle(0, c.addStyle);
        edit.LimitText(c.limit);
        edit.SetWindowText(c.start);
        edit.SetSel(-1, -1);
        // Setting the text leaves the caret at 0, so it is moved to the end by hand. The backspace
        // row depends on it: "abc" loses c, then b, and z makes "az".
        edit.SetSel(static_cast<int>(strlen(c.start)), static_cast<int>(strlen(c.start)));
        mfc::user::Type(edit, c.typed);
        CString text;
        edit.GetWindowText(text);
        EXPECT_EQ(text, c.result);
    }
    Form f;
    f.dlg.Item<CEdit>(kEdit).LimitText(2);
    mfc::user::Type(*f.dlg.GetDlgItem(kEdit), "abc");
    // The third character exceeds the limit of 2 and is refused, with EN_MAXTEXT as the last event
    // logged.
    EXPECT_EQ(f.dlg.Take().back(), "EN_MAXTEXT 1001");
}

TEST_F(Controls, DeleteAndArrowKeysEditAtTheCaret)
{
    CEdit& edit = dlg().Item<CEdit>(kEdit);
    edit.SetWindowText("abcd");
    // From caret 1, Delete takes the b and leaves "acd"; Right moves past the c, and X gives
    // "acXd". Home and End then place the two brackets.
    edit.SetSel(1, 1);
    mfc::user::PressKey(edit, VK_DELETE);
    mfc::user::PressKey(edit, VK_RIGHT);
    mfc::user::Type(edit, "X");
    mfc::user::PressKey(edit, VK_HOME);
    mfc::user::Type(edit, "<");
    mfc::user::PressKey(edit, VK_END);
    mfc::user::Type(edit, ">");
    EXPECT_EQ(TextOf(kEdit), "<acXd>");
}

TEST_F(Controls, MultiLineTextCountsItsLines)
{
    CEdit& edit = dlg().Item<CEdit>(kMultiEdit);
    edit.SetWindowText("одна\r\nдве\r\nтри");
    EXPECT_EQ(edit.GetLineCount(), 3);
    EXPECT_EQ(dlg().Item<CEdit>(kEdit).GetLineCount(), 1);
}

TEST_F(Controls, RichEditReportsByItsEventMask)
{
    CRichEditCtrl& rich = dlg().Item<CRichEditCtrl>(kRich);
    // SetEventMask returns the previous mask. It starts as ENM_NONE, so EN_CHANGE has to be asked
    // for before typing can report it.
    EXPECT_EQ(rich.SetEventMask(rich.GetEventMask() | ENM_CHANGE), static_cast<DWORD>(ENM_NONE));
    // Take empties the event log, so the next comparison sees only what the typing caused.
    dlg().Take();
    mfc::user::Type(rich, "a\nb");
    // Typing first moves the focus from the edit to the rich edit, then reports one change per
    // key. The new line is a single change although it is stored as two characters, which makes
    // the length 4.
    EXPECT_EQ(dlg().Take(), (std::vector<std::string>{"EN_KILLFOCUS 1001", "EN_SETFOCUS 1003", "EN_CHANGE 1003",
                                                      "EN_CHANGE 1003", "EN_CHANGE 1003"}));
    EXPECT_EQ(TextOf(kRich), "a\r\nb");
    EXPECT_EQ(rich.GetTextLength(), 4);
    long s, e;
    rich.SetSel(0, -1);
    rich.GetSel(s, e);
    EXPECT_EQ(e, 4);
    rich.SetReadOnly(TRUE);
    mfc::user::Type(rich, "c");
    EXPECT_EQ(TextOf(kRich), "a\r\nb");
}

TEST_F(Controls, FocusNotificationsAndDisablingTheFocusedControl)
{
    CWnd& edit = *dlg().GetDlgItem(kEdit);
    CWnd& combo = *dlg().GetDlgItem(kCombo);
    mfc::user::Focus(combo);
    EXPECT_EQ(CWnd::GetFocus(), &combo);
    dlg().Take();
    // A disabled window cannot keep the focus.
    combo.EnableWindow(FALSE);
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    // The control still reports losing the focus, although it is the disabling that takes it away.
    EXPECT_EQ(dlg().Take(), (std::vector<std::string>{"CBN_KILLFOCUS 1004"}));
    // Nor can the user reach it.
    EXPECT_FALSE(mfc::user::Focus(combo));
    EXPECT_FALSE(mfc::user::Type(combo, "x"));
    EXPECT_TRUE(mfc::user::Focus(edit));
    EXPECT_EQ(dlg().Take(), (std::vector<std::string>{"EN_SETFOCUS 1001"}));
    EXPECT_TRUE(combo.EnableWindow(TRUE));  // it was disabled
    EXPECT_FALSE(combo.EnableWindow(TRUE));
}

TEST_F(Controls, ComboBoxListAndEditField)
{
    CComboBox& combo = dlg().Item<CComboBox>(kCombo);
    EXPECT_EQ(combo.AddString("true"), 0);
    EXPECT_EQ(combo.AddString("false"), 1);
    EXPECT_EQ(combo.InsertString(0, "Карта"), 0);
    // Inserting at 0 moved "true" to index 1 and "false" to index 2, so the data goes to those
    // places.
    combo.SetItemData(1, 1);
    combo.SetItemData(2, 0);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetItemData(1), 1u);
    // A bad index reports CB_ERR through the unsigned data type, hence the cast.
    EXPECT_EQ(combo.GetItemData(7), static_cast<DWORD_PTR>(CB_ERR));

    EXPECT_EQ(combo.FindStringExact(-1, "карта"), 0);  // without regard to case
    // The search begins after the given index, so from 0 it looks at 1 and 2 before it comes back
    // to 0. An index of -1 begins at the first item.
    EXPECT_EQ(combo.FindStringExact(0, "КАРТА"), 0);   // the search wraps round
    // The whole text must match; a prefix is not enough.
    EXPECT_EQ(combo.FindStringExact(-1, "Кар"), CB_ERR);

    EXPECT_EQ(combo.SetCurSel(2), 2);
    // An index past the last item is refused and leaves the selection where it was.
    EXPECT_EQ(combo.SetCurSel(3), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), 2);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "false");
    // The clear request deletes the selected edit text and keeps the list.
    combo.Clear();
    combo.GetWindowText(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetCount(), 3);
    // Deleting items moves the selection with them.
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.DeleteString(1);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    combo.GetLBText(0, text);
    EXPECT_EQ(text, "true");
    EXPECT_EQ(combo.GetLBText(5, text), CB_ERR);
    combo.SetWindowText("набранный");
    // Emptying the list also clears the text typed into the edit field.
    combo.ResetContent();
    combo.GetWindowText(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(Controls, ComboBoxArrowsPickItemsForTheUser)
{
    CComboBox& combo = dlg().Item<CComboBox>(kCombo);
    combo.AddString("and");
    combo.AddString("or");
    combo.AddString("xor");
    combo.SetCurSel(0);
    // Drops the events so far, so that the count covers the key presses alone.
    dlg().Take();
    mfc::user::PressKey(combo, VK_DOWN);
    mfc::user::PressKey(combo, VK_DOWN);
    mfc::user::PressKey(combo, VK_DOWN);  // already the last
    EXPECT_EQ(combo.GetCurSel(), 2);
    auto events = dlg().Take();
    // Three presses but two changes, 0 to 1 and 1 to 2. The press on the last item moves nothing
    // and must not notify.
    EXPECT_EQ(std::count(events.begin(), events.end(), "CBN_SELCHANGE 1004"), 2);
}

TEST_F(Controls, SpinRangePositionAndBuddyText)
{
    CSpinButtonCtrl& spin = dlg().Item<CSpinButtonCtrl>(kSpin);
    EXPECT_EQ(spin.GetBuddy(), dlg().GetDlgItem(kBuddy));  // the control before it
    int lower, upper;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 100);
    EXPECT_EQ(upper, 0);
    // With the default range the up arrow counts down.
    spin.SetPos(50);
    mfc::user::StepSpin(spin, 1);
    EXPECT_EQ(spin.GetPos(), 49);

    spin.SetRange32(0, 32767);
    // SetPos returns the old position, 49, while 40000 is cut to the upper limit 32767.
    EXPECT_EQ(spin.SetPos(40000), 49);
    EXPECT_EQ(TextOf(kBuddy), "32,767");  // clamped, thousands grouped
    // The style changes how the next position is written, so the buddy is set again before its
    // text is checked.
    spin.ModifyStyle(0, UDS_NOTHOUSANDS);
    spin.SetPos(1234);
    EXPECT_EQ(TextOf(kBuddy), "1234");
    // The position is read back from what the user typed into the buddy.
    dlg().GetDlgItem(kBuddy)->SetWindowText("77");
    EXPECT_EQ(spin.GetPos(), 77);
    BOOL error = FALSE;
    dlg().GetDlgItem(kBuddy)->SetWindowText("7x");
    // Text that is no number raises the error flag and yields the last valid position, 77.
    EXPECT_EQ(spin.GetPos32(&error), 77);
    EXPECT_TRUE(error);
    // The arrow keys in the buddy step the spin.
    dlg().GetDlgItem(kBuddy)->SetWindowText("10");
    // The step starts from the buddy's text, 10, and not from the position held before it.
    mfc::user::PressKey(*dlg().GetDlgItem(kBuddy), VK_UP);
    EXPECT_EQ(TextOf(kBuddy), "11");
    spin.SetPos(32767);
    mfc::user::StepSpin(spin, 1);
    EXPECT_EQ(spin.GetPos(), 32767);  // no wrap without UDS_WRAP
    spin.ModifyStyle(0, UDS_WRAP);
    mfc::user::StepSpin(spin, 1);
    // With UDS_WRAP a step up from the upper limit lands on the lower one.
    EXPECT_EQ(spin.GetPos(), 0);
}

TEST_F(Controls, TabItemsAndSelection)
{
    CTabCtrl& tab = dlg().Item<CTabCtrl>(kTab);
    EXPECT_EQ(tab.GetCurSel(), -1);
    tab.InsertItem(0, "Квесты");
    EXPECT_EQ(tab.GetCurSel(), 0);  // the first tab is selected
    tab.InsertItem(0, "Диалоги");
    EXPECT_EQ(tab.GetCurSel(), 1);  // it moved with its tab
    char text[16];
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // The caller owns the buffer and states its size, which has to leave room for the terminating
    // zero.
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(tab.GetItem(0, &item));
    EXPECT_STREQ(text, "Диалоги");
    // SetCurSel returns the tab that was selected before, not the new one.
    EXPECT_EQ(tab.SetCurSel(0), 1);
    tab.DeleteItem(0);
    // Deleting the selected tab leaves none selected although another tab remains.
    EXPECT_EQ(tab.GetCurSel(), -1);
    EXPECT_EQ(tab.GetItemCount(), 1);
    // The arrow keys move through the tabs as the user's picks.
    tab.InsertItem(1, "Третья");
    tab.SetCurSel(0);
    mfc::user::PressKey(tab, VK_RIGHT);
    EXPECT_EQ(tab.GetCurSel(), 1);
    CRect r(0, 0, 200, 100);
    // FALSE turns a window rectangle into its display area and TRUE does the reverse, so the pair
    // must give back the rectangle it started with.
    tab.AdjustRect(FALSE, &r);
    tab.AdjustRect(TRUE, &r);
    EXPECT_EQ(r, CRect(0, 0, 200, 100));
}

TEST_F(Controls, DisabledHiddenAndGroupBoxButtonsTakeNoClicks)
{
    using namespace mfc::rc;
    // A template made for this test: the three ids stand for three reasons to refuse a click,
    // being a group box, hidden and disabled.
    mfc::DialogTemplate t;
    t.id = 950;
    t.cx = 100;
    t.cy = 60;
    t.style = WS_POPUP | WS_VISIBLE;
    t.controls = {
        GroupBox("Варианты", 1, 2, 2, 90, 50),
        PushButton("Скрытая", 2, 5, 10, 40, 14).Remove(WS_VISIBLE),
        PushButton("Выключенная", 3, 5, 30, 40, 14, WS_DISABLED),
    };
    mfc::RegisterDialog(t);
    RecordingDialog d(950);
    ASSERT_TRUE(d.Create(950));
    // Clears the events of the creation, so that an empty log at the end proves the clicks sent
    // nothing.
    d.Take();
    for (int id : {1, 2, 3})
        EXPECT_FALSE(mfc::user::Click(*d.GetDlgItem(id))) << id;
    EXPECT_TRUE(d.Take().empty());
}

TEST_F(Controls, CallsOnAControlWithoutAWindowAreMisuse)
{
    struct WithMember : RecordingDialog
    {
        CEdit m_edit;
        void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kEdit, m_edit); }
    };
    MisuseRecorder misuse;
    // Has never had a window. The call must return its error value and add one report; the counts
    // below are cumulative.
    CComboBox detached;
    EXPECT_EQ(detached.GetCount(), CB_ERR);
    EXPECT_EQ(misuse.reports().size(), 1u);
    // A member outlives its dialog's window.
    WithMember d;
    ASSERT_TRUE(d.Create(kFormDialog));
    // Destroying the window sets the member's handle to null, but the C++ object lives on and can
    // still be called by mistake.
    d.DestroyWindow();
    EXPECT_EQ(d.m_edit.m_hWnd, nullptr);
    d.m_edit.SetSel(0, 1);
    EXPECT_EQ(misuse.reports().size(), 2u);
}

// A display widget that edits its own text sends its keys through the
// facade: the control only marks that the key reached it and leaves the
// text and selection to the widget.
TEST_F(Controls, KeysOfASelfEditingWidgetReachTheControlButEditNothing)
{
    for (int id : {kEdit, kCombo, kCheck})
    {
        SCOPED_TRACE(id);
        CWnd& control = *dlg().GetDlgItem(id);
        control.SetWindowText("ab");
        ASSERT_TRUE(mfc::user::Focus(control));
        // TRUE says only that the key reached the control. That the text stays "ab" is checked
        // separately, after both kinds of key and the release.
        EXPECT_TRUE(mfc::user::WidgetKeyDown(control, VK_BACK));
        EXPECT_TRUE(mfc::user::WidgetChar(control, 'x'));
        EXPECT_TRUE(mfc::user::WidgetChar(control, ' '));
        EXPECT_TRUE(mfc::user::WidgetKeyUp(control, VK_BACK));
        EXPECT_EQ(TextOf(id), "ab");
    }
    EXPECT_EQ(dlg().Item<CButton>(kCheck).GetCheck(), BST_UNCHECKED);  // space clicked nothing
    // Outside a widget's own handling the same keys edit as typed.
    mfc::user::Type(*dlg().GetDlgItem(kEdit), "x");
    // Asks only whether the x arrived, whatever the caret position.
    EXPECT_GE(TextOf(kEdit).Find('x'), 0);
}
