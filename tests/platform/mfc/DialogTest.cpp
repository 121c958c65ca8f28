// Dialogs: creation from templates, geometry in dialog units, binding of
// member controls, Escape and Enter, the modal run, frame sizes, the system
// menu and child pages in a tab control.
#include "MfcTest.h"

using namespace mfctest;
using Events = std::vector<std::string>;

namespace {

class Dialogs : public FacadeTest
{
};

// The control's rectangle in the client coordinates of the dialog, the same space that the
// template's units are scaled into.
CRect InDialog(CWnd& dlg, int id)
{
    CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    return r;
}

// A control subclass that records its own window messages.
class WatchedEdit : public CEdit
{
public:
    std::vector<std::string> seen;
    // The text is read at key up, when the character is already in, so typing "ab" logs "keyup a"
    // and then "keyup ab".
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override
    {
        CEdit::OnKeyUp(key, repeat, flags);
        CString text;
        GetWindowText(text);
        seen.push_back("keyup " + text.str());
    }
    // The other window is null when the focus comes from nowhere, which is logged as "none";
    // OnKillFocus does the same for the window that gets it.
    void OnSetFocus(CWnd* old) override
    {
        CEdit::OnSetFocus(old);
        seen.push_back(std::string("setfocus from ") + (old ? std::to_string(old->GetDlgCtrlID()) : "none"));
    }
    void OnKillFocus(CWnd* next) override
    {
        CEdit::OnKillFocus(next);
        seen.push_back(std::string("killfocus to ") + (next ? std::to_string(next->GetDlgCtrlID()) : "none"));
    }
};

// Binds member controls during data exchange, and notes whether the binding was there by the time
// the base OnInitDialog returned.
class BoundDialog : public RecordingDialog
{
public:
    WatchedEdit m_edit;
    CTreeCtrl m_tree;
    CComboBox m_wrongKind;
    bool initSawBinding = false;
    // Has to be set before Create, because the binding happens while the dialog is being created.
    bool bindWrongKind = false;

    void DoDataExchange(CDataExchange* dx) override
    {
        RecordingDialog::DoDataExchange(dx);
        DDX_Control(dx, kEdit, m_edit);
        DDX_Control(dx, kTree, m_tree);
        if (bindWrongKind)
            DDX_Control(dx, kCheck, m_wrongKind);
    }
    BOOL OnInitDialog() override
    {
        BOOL r = RecordingDialog::OnInitDialog();
        // Looks at both directions of the binding: the member has a window, and a lookup by id
        // returns the member itself.
        initSawBinding = m_tree.m_hWnd != nullptr && GetDlgItem(kTree) == &m_tree;
        return r;
    }
};

// The editor's main dialog keeps these rules: Escape does nothing, the close
// command asks OnOK, which ends the dialog when allowed.
class MainLikeDialog : public RecordingDialog
{
public:
    bool mayClose = true;
    explicit MainLikeDialog(UINT id) : RecordingDialog(id) { closeOnCancel = false; }
    void OnOK() override
    {
        // Counted before the permission is checked, so a refused close shows up too.
        ++okCount;
        if (mayClose)
            EndDialog(IDOK);
    }
    void OnSysCommand(UINT id, LPARAM lParam) override
    {
        // The system uses the low four bits of a system command for itself, so they are masked off
        // before comparing.
        if ((id & 0xFFF0) == SC_CLOSE)
            OnOK();
        else
            RecordingDialog::OnSysCommand(id, lParam);
    }
};

// Keeps its value in m_name across the modal run: it fills the edit when the dialog opens and is
// read back when OnOK accepts.
class NameDialog : public CDialog
{
public:
    explicit NameDialog(CWnd* parent = nullptr) : CDialog(kAskDialog, parent) {}
    CString m_name;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kAskEdit, m_name); }
};

}  // namespace

TEST_F(Dialogs, CreationSizesTheWindowBeforeItsControlsExist)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    ASSERT_FALSE(dlg.sizes.empty());
    // The first size message arrives before the controls do, so a size handler has to cope with
    // their absence.
    EXPECT_EQ(dlg.controlsAtFirstSize, 0);
    // 300 × 200 dialog units at the default 6 × 13 base units.
    EXPECT_EQ(dlg.sizes.front(), (std::pair<UINT, CSize>(SIZE_RESTORED, CSize(450, 325))));
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 450, 325));
    CRect window;
    dlg.GetWindowRect(&window);
    // Sizing frame 4 on each side, title bar 19.
    EXPECT_EQ(window.Size(), CSize(458, 352));
    EXPECT_EQ(dlg.GetWindowTextLength(), static_cast<int>(strlen("Форма")));
}

TEST_F(Dialogs, ControlsArePlacedInDialogUnits)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    struct Case
    {
        int id;
        CRect expected;  // pixels in the dialog's client area
    };
    const Case cases[] = {
        // Each edge x * 6 / 4 and y * 13 / 8, rounded, as MapDialogRect.
        {kEdit, CRect(15, 16, 165, 39)},
        {kMultiEdit, CRect(15, 49, 165, 114)},
        // A drop-down combo box is as tall as its field.
        {kCombo, CRect(180, 16, 300, 37)},
        // The spin sits at the right end of its buddy, which gives way.
        {kBuddy, CRect(180, 138, 240, 161)},
        {kSpin, CRect(240, 138, 255, 161)},
        // y 180 and 14 high: the bottom edge 194 * 13 / 8 rounds to 315,
        // where rounding the height alone would give 316.
        {IDOK, CRect(270, 293, 345, 315)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InDialog(dlg, c.id), c.expected) << "control " << c.id;
    CRect du(10, 10, 110, 24);
    dlg.MapDialogRect(&du);
    // The same units as the edit's: 10 * 13 / 8 = 16.25 becomes 16, and 24 * 13 / 8 is exactly 39.
    EXPECT_EQ(du, CRect(15, 16, 165, 39));
}

TEST_F(Dialogs, FontMetricsOfTheDisplayScaleTheTemplate)
{
    // Base units of 8 x 16 double each dialog unit in both directions: the edit's 10, 10, 110, 24
    // become 20, 20, 220, 48.
    struct WideFont : mfc::Display
    {
        mfc::FontMetrics GetFontMetrics(const char*, int) const override { return {8, 16}; }
    } display;
    // The display is installed for the whole facade while the object is local to this test, so the
    // previous one must be put back before it ends.
    mfc::Display* previous = mfc::SetDisplay(&display);
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    EXPECT_EQ(InDialog(dlg, kEdit), CRect(20, 20, 220, 48));
    mfc::SetDisplay(previous);
}

TEST_F(Dialogs, MissingTemplatesAndUnknownClassesFailTheCreation)
{
    mfc::ScriptedResponder user;
    RecordingDialog missing(12345);
    // A failed creation returns -1 without entering the modal loop, so the responder has no
    // unscripted dialog to count as a fault.
    EXPECT_EQ(missing.DoModal(), -1);
    RecordingDialog broken(kBrokenDialog);
    EXPECT_EQ(broken.DoModal(), -1);
    // No partly built window is left behind when one control's class is unknown.
    EXPECT_EQ(broken.m_hWnd, nullptr);
    RecordingDialog page(kPageDialog);
    EXPECT_FALSE(page.Create(kPageDialog, nullptr));  // a child page needs a parent
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(Dialogs, DataExchangeBindsMembersBeforeOnInitDialogEnds)
{
    BoundDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    EXPECT_TRUE(dlg.initSawBinding);
    // The lookup returns the bound member and not a wrapper made by the framework.
    EXPECT_EQ(dlg.GetDlgItem(kEdit), &dlg.m_edit);
    // The framework's own wrapper and the member see the same window.
    HTREEITEM item = dlg.m_tree.InsertItem("a");
    EXPECT_EQ(dlg.Item<CTreeCtrl>(kTree).GetItemText(item), "a");
}

TEST_F(Dialogs, AMemberOfTheWrongClassIsNotBound)
{
    MisuseRecorder misuse;
    BoundDialog dlg;
    dlg.bindWrongKind = true;
    // The dialog is still created; the mismatch costs one misuse report and leaves only that
    // member unbound.
    ASSERT_TRUE(dlg.Create(kFormDialog));
    EXPECT_EQ(dlg.m_wrongKind.m_hWnd, nullptr);
    EXPECT_EQ(misuse.reports().size(), 1u);
    dlg.m_wrongKind.AddString("x");  // detached: misuse, no crash
    EXPECT_EQ(misuse.reports().size(), 2u);
}

TEST_F(Dialogs, ABoundSubclassGetsItsOwnMessages)
{
    BoundDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDialog));
    dlg.ShowWindow(SW_SHOW);
    // The first tab stop, the edit, has the focus after creation.
    EXPECT_EQ(CWnd::GetFocus(), &dlg.m_edit);
    // Forgets the focus change from the creation, so the list below holds the typing and the move
    // to the tree.
    dlg.m_edit.seen.clear();
    mfc::user::Type(dlg.m_edit, "ab");
    mfc::user::Focus(dlg.m_tree);
    EXPECT_EQ(dlg.m_edit.seen, (std::vector<std::string>{"keyup a", "keyup ab", "killfocus to 1012"}));
    mfc::user::Focus(dlg.m_edit);
    EXPECT_EQ(dlg.m_edit.seen.back(), "setfocus from 1012");
}

TEST_F(Dialogs, EscapeAndEnterReachTheNearestDialog)
{
    // One row per key and focused control, with the number of OnOK and OnCancel calls expected
    // from it.
    struct Case
    {
        const char* name;
        int focus;
        UINT key;
        // Optional setup run before the key; an empty function is skipped.
        std::function<void(RecordingDialog&)> prepare;
        int oks, cancels;
    };
    const std::vector<Case> cases = {
        {"Escape", kEdit, VK_ESCAPE, nullptr, 0, 1},
        {"Enter in a single-line edit presses the default button", kEdit, VK_RETURN, nullptr, 1, 0},
        {"Enter on a push button presses it", IDCANCEL, VK_RETURN, nullptr, 0, 1},
        {"Enter with a disabled default button does nothing", kEdit, VK_RETURN,
         [](RecordingDialog& d) { d.GetDlgItem(IDOK)->EnableWindow(FALSE); }, 0, 0},
        {"Enter in a multi-line edit that wants it", kMultiEdit, VK_RETURN, nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Form form;
        // The dialog must outlive the key press, so both handlers count without closing.
        form.dlg.closeOnOk = form.dlg.closeOnCancel = false;
        if (c.prepare)
            c.prepare(form.dlg);
        mfc::user::PressKey(*form.dlg.GetDlgItem(c.focus), c.key);
        EXPECT_EQ(form.dlg.okCount, c.oks);
        EXPECT_EQ(form.dlg.cancelCount, c.cancels);
    }
    Form form;
    // The count of 0 for Enter in a multi-line edit could also mean a lost key; this shows that it
    // became a line break.
    mfc::user::Type(*form.dlg.GetDlgItem(kMultiEdit), "a\nb");
    CString text;
    form.dlg.GetDlgItem(kMultiEdit)->GetWindowText(text);
    EXPECT_EQ(text, "a\r\nb");
}

TEST_F(Dialogs, EscapeInAPageGoesToThePageNotToItsHost)
{
    RecordingDialog host(kHostDialog);
    ASSERT_TRUE(host.Create(kHostDialog));
    host.ShowWindow(SW_SHOW);
    host.closeOnCancel = false;
    RecordingDialog page(kPageDialog);
    page.closeOnCancel = false;
    // The page's parent is the tab control inside the host, so the search for a dialog starts two
    // levels below the host and has to stop at the page.
    ASSERT_TRUE(page.Create(kPageDialog, host.GetDlgItem(kHostTab)));
    mfc::user::PressKey(*page.GetDlgItem(kPageEdit), VK_ESCAPE);
    EXPECT_EQ(page.cancelCount, 1);
    EXPECT_EQ(host.cancelCount, 0);
    // EndDialog on a page only hides it.
    page.EndDialog(IDCANCEL);
    EXPECT_TRUE(IsWindow(page.m_hWnd));
    EXPECT_FALSE(page.IsWindowVisible());
}

TEST_F(Dialogs, AModalDialogRunsItsScriptAndKeepsItsValues)
{
    RecordingDialog owner;
    ASSERT_TRUE(owner.Create(kFormDialog));
    owner.ShowWindow(SW_SHOW);
    mfc::ScriptedResponder user;
    bool ownerDisabled = false;
    // Runs while DoModal is on the stack, the only time the owner can be seen disabled. The result
    // is kept in a variable and checked after the run.
    user.OnModal(kAskDialog, [&](CDialog& dlg) {
        ownerDisabled = !owner.IsWindowEnabled();
        // While it runs the owner takes no input.
        EXPECT_FALSE(mfc::user::Click(*owner.GetDlgItem(IDOK)));
        EXPECT_TRUE(mfc::user::Type(*dlg.GetDlgItem(kAskEdit), "Новое имя"));
        EXPECT_TRUE(mfc::user::Click(*dlg.GetDlgItem(IDOK)));
    });
    NameDialog ask(&owner);
    // The old name fills the edit at opening. The typed text replaces it rather than being added,
    // as the final value shows.
    ask.m_name = "старое";
    EXPECT_EQ(ask.DoModal(), IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(ask.m_name, "Новое имя");
    EXPECT_EQ(ask.m_hWnd, nullptr);  // the window is gone, the values stay
    EXPECT_EQ(user.modalDialogs(), (std::vector<UINT>{kAskDialog}));
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(Dialogs, EnterCancelsWhereCancelIsTheDefaultButton)
{
    mfc::ScriptedResponder user;
    user.OnModal(kAskDialog, [](CDialog& dlg) {
        mfc::user::Type(*dlg.GetDlgItem(kAskEdit), "имя");
        // Enter presses the default button, which in this template is Cancel, so the text typed
        // before it is dropped.
        mfc::user::PressKey(*dlg.GetDlgItem(kAskEdit), VK_RETURN);
    });
    NameDialog ask;
    EXPECT_EQ(ask.DoModal(), IDCANCEL);
    EXPECT_EQ(ask.m_name, "");  // OnOK did not run
}

TEST_F(Dialogs, EscapeNeverClosesADialogThatIgnoresIt)
{
    mfc::ScriptedResponder user;
    MainLikeDialog main(kFormDialog);
    // Every step runs within a single modal session, so the loop flag can be checked after each
    // one.
    user.OnModal(kFormDialog, [&](CDialog& dlg) {
        mfc::user::PressKey(*dlg.GetDlgItem(kEdit), VK_ESCAPE);
        mfc::user::PressKey(*dlg.GetDlgItem(kTree), VK_ESCAPE);
        // Both presses reached OnCancel, yet neither ended the loop.
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        EXPECT_EQ(main.cancelCount, 2);
        // The close command asks OnOK; refused, the dialog stays.
        main.mayClose = false;
        mfc::user::SysCommand(dlg, SC_CLOSE);
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        main.mayClose = true;
        mfc::user::SysCommand(dlg, SC_CLOSE);
        EXPECT_FALSE(dlg.IsModalLoopRunning());
    });
    EXPECT_EQ(main.DoModal(), IDOK);
    // One call was refused and one accepted; the Escape presses added none.
    EXPECT_EQ(main.okCount, 2);
    EXPECT_TRUE(user.faults().empty());
}

TEST_F(Dialogs, TheCloseCommandOfAPlainDialogCancelsIt)
{
    mfc::ScriptedResponder user;
    user.OnModal(kAskDialog, [](CDialog& dlg) { mfc::user::SysCommand(dlg, SC_CLOSE); });
    NameDialog ask;
    EXPECT_EQ(ask.DoModal(), IDCANCEL);
}

TEST_F(Dialogs, AScriptThatLeavesTheDialogOpenIsAFault)
{
    mfc::ScriptedResponder user;
    // The responder has to cancel a dialog its script leaves open, or DoModal would not return. It
    // records the case as a fault, so a test cannot pass by accident.
    user.OnModal(kAskDialog, [](CDialog&) {});
    NameDialog ask;
    EXPECT_EQ(ask.DoModal(), IDCANCEL);
    ASSERT_EQ(user.faults().size(), 1u);
    // And a modal dialog nobody scripted is one too.
    NameDialog again;
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(user.faults().size(), 2u);
}

TEST_F(Dialogs, TheFrameKeepsToTheMinimumTrackingSize)
{
    Form form;
    RecordingDialog& dlg = form.dlg;
    dlg.minTrack = CSize(500, 400);
    // Leaves out the sizes reported during creation, so exactly one entry is expected from the
    // drag.
    dlg.sizes.clear();
    EXPECT_TRUE(mfc::user::ResizeWindow(dlg, 300, 300));
    CRect window;
    dlg.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(500, 400));
    ASSERT_EQ(dlg.sizes.size(), 1u);
    // The request for 300 x 300 is raised to 500 x 400. Its client area is 500 - 8 = 492 by 400 -
    // 8 - 19 = 373, and only this final size is reported.
    EXPECT_EQ(dlg.sizes[0], (std::pair<UINT, CSize>(SIZE_RESTORED, CSize(492, 373))));
    EXPECT_TRUE(mfc::user::ResizeWindow(dlg, 800, 600));
    dlg.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(800, 600));
    // A minimum larger than the screen still holds, whichever way the user
    // drags.
    const CSize screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    dlg.minTrack = CSize(screen.cx + 100, screen.cy + 80);
    // One request lies below the minimum and one above it and the screen; both end at the minimum.
    for (CSize asked : {CSize(300, 300), CSize(screen.cx + 400, screen.cy + 400)})
    {
        EXPECT_TRUE(mfc::user::ResizeWindow(dlg, asked.cx, asked.cy));
        dlg.GetWindowRect(&window);
        EXPECT_EQ(window.Size(), dlg.minTrack) << asked.cx;
    }
    // A frame without WS_THICKFRAME cannot be dragged.
    RecordingDialog fixed(kAskDialog);
    ASSERT_TRUE(fixed.Create(kAskDialog));
    fixed.ShowWindow(SW_SHOW);
    EXPECT_FALSE(mfc::user::ResizeWindow(fixed, 800, 600));
}

TEST_F(Dialogs, AResizableDialogOpensWithinItsTrackingLimits)
{
    // The template's 450 x 325 client is smaller than the dialog allows.
    RecordingDialog dlg(kFormDialog);
    // Set before Create, since the limit is asked for while the window is being made.
    dlg.minTrack = CSize(700, 600);
    ASSERT_TRUE(dlg.Create(kFormDialog));
    CRect window;
    dlg.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(700, 600));
    ASSERT_FALSE(dlg.sizes.empty());
    // The first size reported is already the raised one: 700 - 8 = 692 and 600 - 27 = 573.
    EXPECT_EQ(dlg.sizes[0], (std::pair<UINT, CSize>(SIZE_RESTORED, CSize(692, 573))));
    // A top-level dialog without owner is centred at its final size.
    mfc::Metrics m = mfc::CurrentMetrics();
    EXPECT_EQ(window.left, (m.screenWidth - 700) / 2);
    EXPECT_EQ(window.top, (m.screenHeight - 600) / 2);
    dlg.DestroyWindow();
}

TEST_F(Dialogs, MinimiseRestoreAndMaximiseReportTheirSizes)
{
    RecordingDialog host(kHostDialog);
    ASSERT_TRUE(host.Create(kHostDialog));
    host.ShowWindow(SW_SHOW);
    RecordingDialog page(kPageDialog);
    ASSERT_TRUE(page.Create(kPageDialog, host.GetDlgItem(kHostTab)));
    // Both logs are emptied after the setup, so they hold only what the system commands cause.
    host.sizes.clear();
    page.sizes.clear();

    mfc::user::SysCommand(host, SC_MINIMIZE);
    EXPECT_TRUE(host.IsIconic());
    EXPECT_FALSE(mfc::user::Click(*page.GetDlgItem(kPageButton)));  // nothing to click
    mfc::user::SysCommand(host, SC_RESTORE);
    EXPECT_FALSE(host.IsIconic());
    mfc::user::SysCommand(host, SC_MAXIMIZE);
    EXPECT_TRUE(host.IsZoomed());
    mfc::user::SysCommand(host, SC_RESTORE);
    mfc::Metrics m;
    // A minimised window reports an empty client area, and a maximised one the whole screen less
    // the title bar, without a sizing frame. Restoring returns to the same size both times.
    EXPECT_EQ(host.sizes, (std::vector<std::pair<UINT, CSize>>{
                              {SIZE_MINIMIZED, CSize(0, 0)},
                              {SIZE_RESTORED, CSize(300, 195)},
                              {SIZE_MAXIMIZED, CSize(m.screenWidth, m.screenHeight - m.captionHeight)},
                              {SIZE_RESTORED, CSize(300, 195)},
                          }));
    // The host's changes do not resize the page; it would have to be moved by its host.
    EXPECT_TRUE(page.sizes.empty());
}

TEST_F(Dialogs, SystemMenuItemsAddedByTheDialogReachOnSysCommand)
{
    Form form;
    RecordingDialog& dlg = form.dlg;
    CMenu* system = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(system, nullptr);
    // Counted before anything is added, as the mark to compare with after the additions and after
    // the reset.
    int standard = system->GetMenuItemCount();
    EXPECT_EQ(system->GetMenuItemID(standard - 1), static_cast<UINT>(SC_CLOSE));
    system->AppendMenu(MF_SEPARATOR);
    // 16 has its low four bits clear, so the id survives the masking done for system commands.
    system->AppendMenu(MF_STRING, 16, "&About Parlavex...");
    EXPECT_EQ(system->GetMenuItemCount(), standard + 2);
    // Asking again returns the same menu with its additions, not a new copy.
    EXPECT_EQ(dlg.GetSystemMenu(FALSE), system);

    mfc::user::SysCommand(dlg, 16);
    EXPECT_EQ(dlg.sysCommands, (std::vector<UINT>{16}));
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    // The default handling of the close command cancels a dialog.
    dlg.closeOnCancel = false;
    mfc::user::SysCommand(dlg, SC_CLOSE);
    EXPECT_EQ(dlg.cancelCount, 1);
    // TRUE throws the additions away and returns null; the next call with FALSE gives the standard
    // menu again.
    EXPECT_EQ(dlg.GetSystemMenu(TRUE), nullptr);
    EXPECT_EQ(dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), standard);
}

TEST_F(Dialogs, PagesLiveInsideATabControlAndSwitchByShowing)
{
    RecordingDialog host(kHostDialog);
    ASSERT_TRUE(host.Create(kHostDialog));
    host.ShowWindow(SW_SHOW);
    CTabCtrl& tab = host.Item<CTabCtrl>(kHostTab);
    tab.InsertItem(0, "Диалоги");
    tab.InsertItem(1, "Квесты");
    RecordingDialog first(kPageDialog), second(kPageDialog);
    ASSERT_TRUE(first.Create(kPageDialog, &tab));
    ASSERT_TRUE(second.Create(kPageDialog, &tab));
    second.ShowWindow(SW_HIDE);

    CRect area;
    tab.GetClientRect(&area);
    tab.AdjustRect(FALSE, &area);
    mfc::Metrics m;
    // The display area begins below the strip of tabs and a margin.
    EXPECT_EQ(area.top, m.tabStripHeight + m.tabMargin);
    area.DeflateRect(5, 25, 10, 30);
    // A child is placed in its parent's client coordinates, here the tab's, which is why the
    // result is converted back through the tab before comparing.
    first.MoveWindow(&area);
    second.MoveWindow(&area);
    CRect placed;
    second.GetWindowRect(&placed);
    tab.ScreenToClient(&placed);
    EXPECT_EQ(placed, area);

    // A page that is hidden while it holds the focus hands it to its parent.
    mfc::user::Focus(*first.GetDlgItem(kPageEdit));
    first.ShowWindow(SW_HIDE);
    second.ShowWindow(SW_SHOW);
    EXPECT_EQ(CWnd::GetFocus(), &tab);
    // Both pages fill the same rectangle; only the visible one takes the click.
    EXPECT_FALSE(mfc::user::Click(*first.GetDlgItem(kPageButton)));
    EXPECT_TRUE(mfc::user::Click(*second.GetDlgItem(kPageButton)));
    EXPECT_EQ(second.Take().back(), "BN_CLICKED 1102");
}

TEST_F(Dialogs, DestroyingADialogDetachesItsControlsAndMembers)
{
    // Held by pointer so that destroying the window and destroying the object are two separate
    // steps.
    auto dlg = std::make_unique<BoundDialog>();
    ASSERT_TRUE(dlg->Create(kFormDialog));
    // Saved now because the member's own handle is null once the window is gone.
    HWND edit = dlg->m_edit.m_hWnd;
    // No member is bound to the combo box, so its wrapper belongs to the framework; the dialog
    // holds both kinds when it is destroyed.
    CWnd* own = dlg->GetDlgItem(kCombo);
    ASSERT_TRUE(IsWindow(edit));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(dlg->DestroyWindow());
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(dlg->m_edit.m_hWnd, nullptr);
    EXPECT_EQ(dlg->m_hWnd, nullptr);
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
    // The destructor must cope with a window that is already gone.
    dlg.reset();
}

namespace {

// A modal dialog opens centred on the top-level window of its owner, even
// when the owner given is a control inside it, and stays on the screen.
TEST_F(Dialogs, AModalDialogOpensCentredOnItsOwner)
{
    mfc::ScriptedResponder user;
    RecordingDialog owner;
    ASSERT_TRUE(owner.Create(kFormDialog));
    owner.ShowWindow(SW_SHOW);
    // The last place puts most of the owner off the screen. At 458 x 352 its centre is (-71, -24),
    // so the dialog has to be held at (0, 0).
    const struct
    {
        int x, y;
    } places[] = {{200, 150}, {0, 0}, {-300, -200}};
    for (const auto& at : places)
    {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        CRect ownerRect;
        owner.GetWindowRect(&ownerRect);
        owner.MoveWindow(at.x, at.y, ownerRect.Width(), ownerRect.Height());
        // Read again after the move, since the expected position is worked out from where the
        // owner really is.
        owner.GetWindowRect(&ownerRect);
        CRect shown;
        user.OnModal(kAskDialog, [&](CDialog& dlg) {
            // Taken inside the script, because the window no longer exists after DoModal returns.
            dlg.GetWindowRect(&shown);
            dlg.EndDialog(IDCANCEL);
        });
        CDialog ask(kAskDialog, owner.GetDlgItem(kEdit));
        EXPECT_EQ(ask.DoModal(), IDCANCEL);
        // Still empty if the script did not run, which would make the comparison below
        // meaningless.
        ASSERT_FALSE(shown.IsRectEmpty());
        CPoint expected = ownerRect.CenterPoint();
        expected.x = std::max<int>(0, expected.x - shown.Width() / 2);
        expected.y = std::max<int>(0, expected.y - shown.Height() / 2);
        EXPECT_EQ(shown.TopLeft(), expected);
    }
    owner.DestroyWindow();
    EXPECT_TRUE(user.faults().empty());
}

}  // namespace
