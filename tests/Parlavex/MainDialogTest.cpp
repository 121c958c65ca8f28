// The main dialog on the facade alone: the tabs and the placing of the
// pages, switching, resizing, the system menu, and the close that both
// pages' save questions guard. The pages here are test pages that record
// the questions they were asked.
#include "DlgCommon.h"
#include "EditorApp.h"
#include "EditorResources.h"
#include "ModelTest.h"
#include "PageHelpers.h"
#include "PageLayoutCheck.h"
#include "resource.h"

#include "mfc/ScriptedResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mfc::rc;

enum : UINT
{
    kReplyTemplate = 960,  // visible child, as the reply page's
    kQuestTemplate = 961,  // hidden child, as the quest page's
    // No test here registers this id, so creating a page from it fails.
    kMissingTemplate = 969,
    // Both pages use this id. That works because GetDlgItem searches one dialog at a time.
    kPageEdit = 1500,
};

// Stands in for a real page and writes its name into a list it shares with the other page, so the
// list shows both who was asked and in which order. The list is held by reference and must outlive
// the page.
class RecordingPage : public CDialog
{
public:
    RecordingPage(UINT templateId, const char* name, std::vector<std::string>& asked)
        : CDialog(templateId), m_name(name), m_asked(asked)
    {
    }
    // Read at the moment of the question, so a test can change it between two runs of the same
    // dialog.
    bool answer = true;
    bool AskSaveChanges()
    {
        m_asked.push_back(m_name);
        return answer;
    }
    // The base versions of OnOK and OnCancel would call EndDialog, which merely hides a modeless
    // page. Empty overrides keep the page standing when Enter or Escape reaches it.
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::string m_name;
    std::vector<std::string>& m_asked;
};

// The argument visible is either WS_VISIBLE or 0 and is merged into the style, so the template
// alone decides whether the page starts out shown.
void RegisterPageTemplate(UINT id, DWORD visible)
{
    mfc::DialogTemplate page;
    page.id = id;
    page.cx = 300;
    page.cy = 200;
    page.style = DS_CONTROL | WS_CHILD | visible;
    page.controls = {EditText(kPageEdit, 10, 10, 100, 14)};
    mfc::RegisterDialog(page);
}

// Registers the resources, then builds the dialog over two recording pages without opening it. A
// test either calls Open for a modeless window or hands dlg() to RunAndAct, which runs it modally.
class MainDialog : public ::testing::Test
{
protected:
    MainDialog() : reply(kReplyTemplate, "reply", asked), quest(kQuestTemplate, "quest", asked) {}
    void SetUp() override
    {
        mfc::ClearResources();
        RegisterDlgCommonResources();
        RegisterPageTemplate(kReplyTemplate, WS_VISIBLE);
        RegisterPageTemplate(kQuestTemplate, 0);
        // The main dialog takes its icon when it is constructed.
        host.reset(new CDlgCommon(
            reply, [this] { return reply.AskSaveChanges(); }, quest, [this] { return quest.AskSaveChanges(); }));
    }
    void TearDown() override
    {
        // After a modal run the window is already gone, so there is only something to destroy when
        // the test opened the dialog modeless.
        if (dlg().GetSafeHwnd())
            dlg().DestroyWindow();
        // The dialog goes before the pages and the list that its save questions reach through this
        // fixture.
        host.reset();
    }
    CDlgCommon& dlg() { return *host; }

    // The dialog modeless and shown, for everything but the close.
    void Open()
    {
        // A failed assertion returns from Open only, so the calling test would carry on without a
        // window.
        ASSERT_TRUE(dlg().Create(IDD_DLGCOMMON));
        dlg().ShowWindow(SW_SHOW);
    }

    // Gives a window's rectangle in its parent's client coordinates. The tab control can thus be
    // compared with the dialog's client area, and a page with the tab control's.
    CRect InParent(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        w.GetParent()->ScreenToClient(&r);
        return r;
    }
    // Where the pages belong: the tab control fills the display area of the
    // dialog's client rectangle and the pages its client area less the insets.
    void ExpectPagesPlaced()
    {
        CRect client;
        dlg().GetClientRect(&client);
        // With FALSE, AdjustRect turns a window rectangle into the display area that remains
        // beneath the tabs.
        dlg().GetTab().AdjustRect(FALSE, &client);
        EXPECT_EQ(InParent(dlg().GetTab()), client);
        CRect tabClient;
        dlg().GetTab().GetClientRect(&tabClient);
        // The insets are 5 left, 25 top, 10 right and 30 bottom. A tab client area of 700 by 600
        // gives (5, 25, 690, 570), a page of 685 by 545. Both pages get the same rectangle, and
        // visibility alone decides which is seen.
        CRect expected(tabClient.left + 5, tabClient.top + 25, tabClient.right - 10, tabClient.bottom - 30);
        EXPECT_EQ(InParent(reply), expected);
        EXPECT_EQ(InParent(quest), expected);
    }
    // Measures the whole window with its frame, the same measure that the minimum tracking size
    // uses.
    CSize WindowSize()
    {
        CRect r;
        dlg().GetWindowRect(&r);
        return r.Size();
    }

    // Declared before the pages because they keep a reference to it: members are built in this
    // order and destroyed in reverse.
    std::vector<std::string> asked;
    RecordingPage reply;
    RecordingPage quest;
    // Held by pointer so that construction can wait until SetUp has registered the resources.
    std::unique_ptr<CDlgCommon> host;
};

TEST_F(MainDialog, OpensWithTwoTabsAndTheReplyPageShown)
{
    Open();
    EXPECT_STREQ(GetWindowTextCStr(&dlg()).c_str(), "Редактор диалогов и квестов");
    CTabCtrl& tab = dlg().GetTab();
    ASSERT_EQ(tab.GetItemCount(), 2);
    const char* texts[] = {"Диалоги", "Квесты"};
    for (int i = 0; i < 2; ++i)
    {
        char buffer[64] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = sizeof(buffer);
        ASSERT_TRUE(tab.GetItem(i, &item));
        EXPECT_STREQ(buffer, texts[i]);
    }
    EXPECT_EQ(tab.GetCurSel(), 0);
    // The pages are children of the tab control, not of the dialog, so their positions are
    // relative to the tab control.
    EXPECT_EQ(reply.GetParent(), &tab);
    EXPECT_EQ(quest.GetParent(), &tab);
    EXPECT_TRUE(reply.IsWindowVisible());
    EXPECT_FALSE(quest.IsWindowVisible());
    // The template is smaller than the frame allows; it opens at the minimum.
    EXPECT_GE(WindowSize().cx, 770);
    EXPECT_EQ(WindowSize().cy, 725);
    EXPECT_NE(dlg().GetIcon(TRUE), nullptr);
    // One icon handle serves as both the large and the small icon.
    EXPECT_EQ(dlg().GetIcon(TRUE), dlg().GetIcon(FALSE));
    ExpectPagesPlaced();
}

TEST_F(MainDialog, TabsSwitchByHidingAndShowingThePages)
{
    Open();
    CTabCtrl& tab = dlg().GetTab();
    // The text marks this particular window: a page that was destroyed and rebuilt on switching
    // would lose it.
    reply.GetDlgItem(kPageEdit)->SetWindowText("реплика");
    ASSERT_TRUE(mfc::user::PickTab(tab, 1));
    EXPECT_FALSE(reply.IsWindowVisible());
    EXPECT_TRUE(quest.IsWindowVisible());
    ASSERT_TRUE(mfc::user::PickTab(tab, 0));
    EXPECT_TRUE(reply.IsWindowVisible());
    EXPECT_FALSE(quest.IsWindowVisible());
    // Switching keeps each page's state.
    EXPECT_STREQ(GetWindowTextCStr(reply.GetDlgItem(kPageEdit)).c_str(), "реплика");
    ASSERT_TRUE(mfc::user::PickTab(tab, 1));
    // Picking the tab already chosen changes nothing.
    EXPECT_FALSE(mfc::user::PickTab(tab, 1));
    EXPECT_TRUE(quest.IsWindowVisible());
    EXPECT_FALSE(reply.IsWindowVisible());
}

TEST_F(MainDialog, TheFrameKeepsTheMinimumSizeAndThePagesTheirInsets)
{
    Open();
    MINMAXINFO limits = mfc::user::TrackingLimits(dlg());
    EXPECT_EQ(limits.ptMinTrackSize.x, 770);
    EXPECT_EQ(limits.ptMinTrackSize.y, 725);

    // Both sides are below the limits, so the frame is held at 770 by 725. The second resize is
    // above both limits and is taken as asked.
    ASSERT_TRUE(mfc::user::ResizeWindow(dlg(), 500, 400));
    EXPECT_EQ(WindowSize(), CSize(770, 725));
    ExpectPagesPlaced();

    ASSERT_TRUE(mfc::user::ResizeWindow(dlg(), 1100, 900));
    EXPECT_EQ(WindowSize(), CSize(1100, 900));
    ExpectPagesPlaced();
}

TEST_F(MainDialog, MinimisingLeavesThePagesAndRestoringPlacesThem)
{
    Open();
    // Larger than the minimum, so the rectangle remembered next differs from the one at opening
    // and a return to the opening layout would be noticed.
    ASSERT_TRUE(mfc::user::ResizeWindow(dlg(), 1000, 800));
    CRect before = InParent(reply);
    ASSERT_TRUE(mfc::user::SysCommand(dlg(), SC_MINIMIZE));
    EXPECT_TRUE(dlg().IsIconic());
    // A size message while minimised does not move the pages.
    dlg().SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(100, 20));
    EXPECT_EQ(InParent(reply), before);
    EXPECT_EQ(InParent(quest), before);

    ASSERT_TRUE(mfc::user::SysCommand(dlg(), SC_RESTORE));
    EXPECT_FALSE(dlg().IsIconic());
    ExpectPagesPlaced();
    EXPECT_EQ(InParent(reply), before);

    ASSERT_TRUE(mfc::user::SysCommand(dlg(), SC_MAXIMIZE));
    EXPECT_TRUE(dlg().IsZoomed());
    ExpectPagesPlaced();
    // Compared with the width at 1000, which shows that maximising really placed the pages anew.
    EXPECT_GT(InParent(reply).Width(), before.Width());
}

TEST_F(MainDialog, MinimisedItPaintsItsIconCentred)
{
    Open();
    ASSERT_TRUE(mfc::user::SysCommand(dlg(), SC_MINIMIZE));
    ASSERT_TRUE(mfc::user::Paint(dlg()));
    const std::vector<mfc::PaintOp>& ops = mfc::GetPaintRecord(dlg().GetSafeHwnd());
    // Fatal on a mismatch, since the lines below index both entries.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, mfc::PaintOp::kEraseIconBackground);
    EXPECT_EQ(ops[1].kind, mfc::PaintOp::kDrawIcon);
    EXPECT_EQ(ops[1].icon, dlg().GetIcon(TRUE));
    CRect client;
    dlg().GetClientRect(&client);
    // The added 1 rounds an odd gap up. With a 32 pixel icon, a client width of 36 gives (36 - 32
    // + 1) / 2 = 2, and a width of 37 gives 3.
    EXPECT_EQ(ops[1].x, (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2);
    EXPECT_EQ(ops[1].y, (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2);
    EXPECT_EQ(dlg().SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg().GetIcon(TRUE)));

    ASSERT_TRUE(mfc::user::SysCommand(dlg(), SC_RESTORE));
    ASSERT_TRUE(mfc::user::Paint(dlg()));
    // Once restored the dialog draws no icon, and the two operations from the minimised paint must
    // be gone from the record as well.
    EXPECT_TRUE(mfc::GetPaintRecord(dlg().GetSafeHwnd()).empty());
}

TEST_F(MainDialog, TheAboutItemStandsBelowASeparatorAndOpensTheAboutBox)
{
    mfc::ScriptedResponder user;
    Open();
    CMenu* menu = dlg().GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 2);
    // A separator reports the id 0. The two added entries are looked up from the end because the
    // number of standard items before them is not fixed here.
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u);
    EXPECT_TRUE(menu->GetMenuState(n - 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(menu->GetMenuItemID(n - 1), static_cast<UINT>(IDM_ABOUTBOX));
    CString text;
    menu->GetMenuString(n - 1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&About Parlavex...");

    // The command is compared without its low four bits.
    for (UINT command : {static_cast<UINT>(IDM_ABOUTBOX), static_cast<UINT>(IDM_ABOUTBOX) | 0x3})
    {
        bool ran = false;
        // Registered anew for each command, with its own ran flag, so that the second pass cannot
        // succeed on the first pass's box.
        user.OnModal(IDD_ABOUTBOX, [&](CDialog& about) {
            ran = true;
            mfc::user::Click(*about.GetDlgItem(IDOK));
        });
        ASSERT_TRUE(mfc::user::SysCommand(dlg(), command));
        EXPECT_TRUE(ran);
    }
    EXPECT_EQ(user.modalDialogs(), (std::vector<UINT>{IDD_ABOUTBOX, IDD_ABOUTBOX}));
    EXPECT_TRUE(asked.empty());
    // The streamed part is evaluated only when the expectation fails, that is when the list has an
    // entry, so indexing it is in range.
    EXPECT_TRUE(user.faults().empty()) << user.faults()[0];
}

TEST_F(MainDialog, WithoutTheAboutTextTheSystemMenuStaysAsItIs)
{
    // SetUp has already constructed the dialog, so this takes effect only because the text is read
    // later, when Open creates the window.
    mfc::RegisterString(IDS_ABOUTBOX, "");
    Open();
    CMenu* menu = dlg().GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        EXPECT_NE(menu->GetMenuItemID(i), static_cast<UINT>(IDM_ABOUTBOX));
    // GetMenuState answers -1 for an item that does not exist, cast here because its return type
    // is unsigned.
    EXPECT_EQ(menu->GetMenuState(IDM_ABOUTBOX, MF_BYCOMMAND), static_cast<UINT>(-1));
}

// ---- closing ----------------------------------------------------------------

struct CloseCase
{
    // One combination of the two pages' answers, with the questions expected and the outcome.
    bool replyAgrees;
    bool questAgrees;
    std::vector<std::string> asked;
    bool closes;
};

// All four combinations. Rows two and three differ only in the quest page's answer and expect the
// same result, because after a refusal by the reply page the quest page is not asked at all. The
// dialog closes only when both agree.
const CloseCase kCloseCases[] = {
    {true, true, {"reply", "quest"}, true},
    {false, true, {"reply"}, false},
    {false, false, {"reply"}, false},
    {true, false, {"reply", "quest"}, false},
};

// Runs the dialog modally; `act` plays the user once inside the loop.
// Answers whether the dialog closed (with IDOK) during the act.
template <class Act>
bool RunAndAct(CDlgCommon& dlg, Act act, std::string& faults)
{
    mfc::ScriptedResponder user;
    bool closed = false;
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        act(static_cast<CDlgCommon&>(d));
        // Closing ends the modal loop from inside the act, so a loop still running means that the
        // close was refused or not attempted.
        closed = !d.IsModalLoopRunning();
        // Without this a dialog that stayed open would keep DoModal from returning. Callers see
        // false, and IDCANCEL marks the end as forced.
        if (!closed)
            d.EndDialog(IDCANCEL);
    });
    INT_PTR result = dlg.DoModal();
    for (const std::string& f : user.faults())
        faults += f + "\n";
    // IDOK can come only from the dialog's own close, as the forced end uses IDCANCEL.
    EXPECT_EQ(result, closed ? IDOK : IDCANCEL);
    return closed;
}

TEST_F(MainDialog, TheCloseCommandAsksTheReplyPageFirstAndTheQuestPageOnlyAfterItAgreed)
{
    // The same dialog object serves all four rows, since each DoModal creates and destroys its own
    // window.
    for (const CloseCase& c : kCloseCases)
    {
        // The pages append to this list on every run, so it has to start empty for each row.
        asked.clear();
        reply.answer = c.replyAgrees;
        quest.answer = c.questAgrees;
        std::string faults;
        bool closed = RunAndAct(
            dlg(), [](CDlgCommon& d) { mfc::user::SysCommand(d, SC_CLOSE); }, faults);
        // On failure the two answers are printed as digits, for example 10 when the reply page
        // agreed and the quest page refused.
        EXPECT_EQ(closed, c.closes) << c.replyAgrees << c.questAgrees;
        EXPECT_EQ(asked, c.asked) << c.replyAgrees << c.questAgrees;
        EXPECT_EQ(faults, "");
    }
}

TEST_F(MainDialog, ThePagesExitButtonsCloseThroughTheSameQuestions)
{
    for (const CloseCase& c : kCloseCases)
    {
        asked.clear();
        reply.answer = c.replyAgrees;
        quest.answer = c.questAgrees;
        std::string faults;
        bool closed = RunAndAct(
            dlg(),
            [](CDlgCommon& d) {
                // CloseMainDialog takes no argument, so the dialog is made known through the
                // global application object. The pointer is cleared afterwards so that it does not
                // outlive the dialog.
                theApp.m_pMainWnd = &d;
                theApp.CloseMainDialog();
                theApp.m_pMainWnd = nullptr;
            },
            faults);
        EXPECT_EQ(closed, c.closes) << c.replyAgrees << c.questAgrees;
        EXPECT_EQ(asked, c.asked) << c.replyAgrees << c.questAgrees;
        EXPECT_EQ(faults, "");
    }
}

TEST_F(MainDialog, EscapeNeverClosesTheEditor)
{
    std::string faults;
    bool closed = RunAndAct(
        dlg(),
        [this](CDlgCommon& d) {
            // Escape is tried from three places: an edit on each page, where the page's own
            // OnCancel comes into play, and the tab control, which belongs to the main dialog
            // itself.
            EXPECT_TRUE(mfc::user::PressKey(*reply.GetDlgItem(kPageEdit), VK_ESCAPE));
            EXPECT_TRUE(mfc::user::PressKey(d.GetTab(), VK_ESCAPE));
            // The quest page is hidden at first and has to be shown before its edit can be given a
            // key.
            mfc::user::PickTab(d.GetTab(), 1);
            EXPECT_TRUE(mfc::user::PressKey(*quest.GetDlgItem(kPageEdit), VK_ESCAPE));
            // Sends the cancel command straight to the main dialog, bypassing the keyboard route.
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        },
        faults);
    EXPECT_FALSE(closed);
    // Escape must not even raise the save questions, let alone close.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(faults, "");
}

TEST_F(MainDialog, OtherSystemCommandsKeepTheirDefault)
{
    std::string faults;
    bool closed = RunAndAct(
        dlg(),
        [](CDlgCommon& d) {
            EXPECT_TRUE(mfc::user::SysCommand(d, SC_MAXIMIZE));
            EXPECT_TRUE(d.IsZoomed());
            EXPECT_TRUE(mfc::user::SysCommand(d, SC_RESTORE));
            EXPECT_FALSE(d.IsZoomed());
        },
        faults);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(faults, "");
}

// ---- page creation failures -------------------------------------------------

TEST(MainDialogPages, AReplyPageThatCannotBeCreatedIsLoggedAndTheDialogStaysOpen)
{
    // These tests do without the fixture because it registers both page templates, while here one
    // must be absent.
    mfc::ClearResources();
    RegisterDlgCommonResources();
    RegisterPageTemplate(kQuestTemplate, 0);
    // Has to exist before Create so that it catches what is logged during initialisation.
    test::KernelLog log;
    std::vector<std::string> asked;
    RecordingPage reply(kMissingTemplate, "reply", asked);
    RecordingPage quest(kQuestTemplate, "quest", asked);
    CDlgCommon dlg(
        reply, [&] { return reply.AskSaveChanges(); }, quest, [&] { return quest.AskSaveChanges(); });
    ASSERT_TRUE(dlg.Create(IDD_DLGCOMMON));
    // The text must match the logged message letter for letter, "canot" included.
    EXPECT_TRUE(log.Contains("CDlgCommon::InitPages error - canot create CDlgConversations dialog"));
    EXPECT_TRUE(log.Contains("CDlgCommon::OnInitDialog error - fail to init pages"));
    EXPECT_EQ(reply.GetSafeHwnd(), nullptr);
    // The quest template is registered, yet no window exists: after the reply page fails, the
    // quest page is not created.
    EXPECT_EQ(quest.GetSafeHwnd(), nullptr);
    // Switching and resizing go on without the missing pages.
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(mfc::user::PickTab(dlg.GetTab(), 1));
    EXPECT_TRUE(mfc::user::ResizeWindow(dlg, 900, 800));
    dlg.DestroyWindow();
}

TEST(MainDialogPages, AQuestPageThatCannotBeCreatedLeavesTheReplyPageUnplaced)
{
    mfc::ClearResources();
    RegisterDlgCommonResources();
    RegisterPageTemplate(kReplyTemplate, WS_VISIBLE);
    test::KernelLog log;
    std::vector<std::string> asked;
    RecordingPage reply(kReplyTemplate, "reply", asked);
    RecordingPage quest(kMissingTemplate, "quest", asked);
    CDlgCommon dlg(
        reply, [&] { return reply.AskSaveChanges(); }, quest, [&] { return quest.AskSaveChanges(); });
    ASSERT_TRUE(dlg.Create(IDD_DLGCOMMON));
    EXPECT_TRUE(log.Contains("CDlgCommon::InitPages error - canot create CDlgQuests dialog"));
    EXPECT_TRUE(log.Contains("CDlgCommon::OnInitDialog error - fail to init pages"));
    // The reply page is created first, so it exists by the time the quest page fails.
    ASSERT_NE(reply.GetSafeHwnd(), nullptr);
    EXPECT_EQ(quest.GetSafeHwnd(), nullptr);
    // Still where its template put it: nothing placed it inside the tab.
    CRect r;
    // The position is converted to the tab control's coordinates. A placed page would stand at the
    // insets, (5, 25) from the client corner, while the template leaves it at (0, 0).
    reply.GetWindowRect(&r);
    dlg.GetTab().ScreenToClient(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    dlg.DestroyWindow();
}

}  // namespace

namespace {

// The editor's own window with both pages: at the size it opens with and at
// the smallest size the frame allows, each page has room for its template.
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mfc::ClearResources();
        RegisterEditorResources();
    }
    // The faults of both pages as the user sees them, each page shown by its tab.
    std::vector<std::string> Faults(CDlgCommon& main)
    {
        std::vector<std::string> out;
        // Only a shown page can be judged, so each is picked first. The result of PickTab is
        // ignored because it is false when the tab is already current, as the reply tab is at
        // opening.
        for (int tab : {CDlgCommon::kReplyTab, CDlgCommon::kQuestTab})
        {
            mfc::user::PickTab(main.GetTab(), tab);
            CDialog& page = tab == CDlgCommon::kReplyTab ? main.GetReplyPage() : main.GetQuestPage();
            EXPECT_TRUE(page.IsWindowVisible());
            for (const std::string& fault : test::LayoutFaults(main, page))
                out.push_back(std::string(tab == CDlgCommon::kReplyTab ? "reply page: " : "quest page: ") + fault);
        }
        return out;
    }
    CSize WindowSize(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r.Size();
    }
    test::QuestScope scope;
    mfc::ScriptedResponder user;
};

TEST_F(EditorWindow, BothPagesFitAtTheOpeningAndAtTheSmallestSize)
{
    // Built without arguments, the dialog brings its own pages, unlike the recording ones above.
    CDlgCommon dlg;
    theApp.m_pMainWnd = &dlg;
    user.OnModal(IDD_DLGCOMMON, [&](CDialog& d) {
        auto& main = static_cast<CDlgCommon&>(d);
        CSize opened = WindowSize(main);
        EXPECT_GE(opened.cx, CDlgCommon::kMinTrackWidth);
        EXPECT_GE(opened.cy, CDlgCommon::kMinTrackHeight);
        EXPECT_EQ(Faults(main), std::vector<std::string>{}) << "opened at " << opened.cx << "x" << opened.cy;

        MINMAXINFO limits = mfc::user::TrackingLimits(main);
        EXPECT_GE(limits.ptMinTrackSize.x, CDlgCommon::kMinTrackWidth);
        EXPECT_GE(limits.ptMinTrackSize.y, CDlgCommon::kMinTrackHeight);
        // Far below the limits on purpose: the frame then stops at its smallest size, which is
        // compared with the limits it reported rather than with the constants.
        ASSERT_TRUE(mfc::user::ResizeWindow(main, 300, 200));
        CSize least = WindowSize(main);
        EXPECT_EQ(least, CSize(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y));
        EXPECT_EQ(Faults(main), std::vector<std::string>{}) << "smallest " << least.cx << "x" << least.cy;

        // Larger again, and back: still sound.
        ASSERT_TRUE(mfc::user::ResizeWindow(main, least.cx + 300, least.cy + 200));
        EXPECT_EQ(Faults(main), std::vector<std::string>{});
        ASSERT_TRUE(mfc::user::ResizeWindow(main, 300, 200));
        EXPECT_EQ(Faults(main), std::vector<std::string>{});
        mfc::user::SysCommand(main, SC_CLOSE);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    theApp.m_pMainWnd = nullptr;
    for (const std::string& fault : user.faults())
        ADD_FAILURE() << fault;
}

}  // namespace
