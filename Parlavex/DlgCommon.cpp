/*
 * Builds the tab window around two page dialogs, which it reaches only through pointers, so its
 * own pages and a caller's take the same path. Start-up creates both pages, measures them, grows
 * the window to fit and then places them; later size messages only repeat the placing. A tab
 * change arrives as two notifications, the first hiding the old page and the second showing the
 * new one.
 */
#include "DlgCommon.h"

#include "AboutDlg.h"
#include "resource.h"

#include "core/Kernel.h"
#include "core/Log.h"

#include <algorithm>

namespace {

// Tells whether the window has been created, since a page or the tab control is a valid object
// before it has a handle.
bool Exists(const CWnd& w)
{
    return w.GetSafeHwnd() != nullptr;
}

}  // namespace

CDlgCommon::CDlgCommon(CWnd* parent)
    : CDialog(IDD_DLGCOMMON, parent),
      m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : mfc::FindIcon(IDR_MAINFRAME)),
      m_replyPage(&m_RepliesPage),
      m_questPage(&m_QuestsPage),
      m_askReplyPage([this] { return m_RepliesPage.AskSaveChanges(); }),
      m_askQuestPage([this] { return m_QuestsPage.AskSaveChanges(); })
{
}

// The caller's pages are borrowed and must outlive the dialog. The dialog's own page members are
// still constructed here but stay without a window.
CDlgCommon::CDlgCommon(CDialog& replyPage, std::function<bool()> askReplyPage, CDialog& questPage,
                       std::function<bool()> askQuestPage)
    : CDialog(IDD_DLGCOMMON, nullptr),
      m_hIcon(mfc::FindIcon(IDR_MAINFRAME)),
      m_replyPage(&replyPage),
      m_questPage(&questPage),
      m_askReplyPage(std::move(askReplyPage)),
      m_askQuestPage(std::move(askQuestPage))
{
}

const mfc::MessageMap* CDlgCommon::GetMessageMap() const
{
    static const mfc::MessageMap map(CDialog::GetMessageMap(), {
        mfc::Notify(TCN_SELCHANGING, IDC_TAB_PAGES, &CDlgCommon::OnTcnSelchangingTab),
        mfc::Notify(TCN_SELCHANGE, IDC_TAB_PAGES, &CDlgCommon::OnTcnSelchangeTab),
    });
    return &map;
}

void CDlgCommon::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TAB_PAGES, m_Tab);
}

BOOL CDlgCommon::OnInitDialog()
{
    CDialog::OnInitDialog();

    CString aboutText;
    aboutText.LoadString(IDS_ABOUTBOX);
    CMenu* sysMenu = GetSystemMenu(FALSE);
    // The About entry is added only when its text could be loaded, so the menu never gets a blank
    // line.
    if (sysMenu && !aboutText.IsEmpty())
    {
        sysMenu->AppendMenu(MF_SEPARATOR);
        sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    if (InitPages())
        return TRUE;
    KLOG(LOG_LEVEL_INFO, "CDlgCommon::OnInitDialog error - fail to init pages");
    return FALSE;
}

// Stops at the first page that cannot be created: the window is then neither grown nor laid out
// here, and a failed reply page means the quest page is not tried.
bool CDlgCommon::InitPages()
{
    m_Tab.InsertItem(kReplyTab, "Диалоги");
    m_Tab.InsertItem(kQuestTab, "Квесты");

    if (!m_replyPage->Create(m_replyPage->GetTemplateId(), &m_Tab))
    {
        KLOG(LOG_LEVEL_INFO, "CDlgCommon::InitPages error - canot create CDlgConversations dialog");
        return false;
    }
    if (!m_questPage->Create(m_questPage->GetTemplateId(), &m_Tab))
    {
        KLOG(LOG_LEVEL_INFO, "CDlgCommon::InitPages error - canot create CDlgQuests dialog");
        return false;
    }
    // A page is created at its template's size in the dialog font; the
    // window must leave each page at least that much room.
    for (CDialog* page : {m_replyPage, m_questPage})
    {
        CRect rect;
        page->GetWindowRect(&rect);
        m_pagesSize.cx = std::max(m_pagesSize.cx, rect.Width());
        m_pagesSize.cy = std::max(m_pagesSize.cy, rect.Height());
    }
    // The pages must be measured before this point, because PlacePages resizes them and their
    // template size could no longer be read from the window.
    GrowToMinimumSize();
    // The reply page's template is visible and the quest page's hidden, so
    // only the first tab's page shows.
    PlacePages();
    // Selecting a tab from code sends no selection notifications, so the first page is shown by
    // hand.
    m_Tab.SetCurSel(kReplyTab);
    m_replyPage->ShowWindow(SW_SHOW);
    return true;
}

// Fits the tab control into the client area, then both pages into the tab control. A tab client
// area of 760 x 690 gives pages from (5, 25) to (750, 660), which is 745 x 635.
void CDlgCommon::PlacePages()
{
    CRect rect;
    GetClientRect(&rect);
    m_Tab.AdjustRect(FALSE, &rect);
    m_Tab.MoveWindow(&rect, TRUE);

    CRect pages;
    m_Tab.GetClientRect(&pages);
    pages.left += kPageInsetLeft;
    pages.top += kPageInsetTop;
    pages.right -= kPageInsetRight;
    pages.bottom -= kPageInsetBottom;
    // A page that could not be created has no window to move.
    if (Exists(*m_replyPage))
        m_replyPage->MoveWindow(&pages, TRUE);
    if (Exists(*m_questPage))
        m_questPage->MoveWindow(&pages, TRUE);
}

// Works outwards from the larger page size. Pages of 800 x 600 need a tab client area of 815 x 655
// (5 + 10 across, 25 + 30 down), to which the tab's own border and the window frame are added.
CSize CDlgCommon::MinimumWindowSize() const
{
    CSize least(kMinTrackWidth, kMinTrackHeight);
    if (!GetSafeHwnd() || !Exists(m_Tab) || m_pagesSize.cx <= 0)
        return least;
    // The reverse of PlacePages: the tab's client rectangle around the page
    // with its insets, the client rectangle around the tab's display area,
    // the frame around the client.
    CRect client(0, 0, m_pagesSize.cx + kPageInsetLeft + kPageInsetRight,
                 m_pagesSize.cy + kPageInsetTop + kPageInsetBottom);
    m_Tab.AdjustRect(TRUE, &client);
    CRect window;
    CRect inside;
    GetWindowRect(&window);
    GetClientRect(&inside);
    // Window size less client size is the thickness of the frame and caption, whatever the current
    // size.
    int width = client.Width() + window.Width() - inside.Width();
    int height = client.Height() + window.Height() - inside.Height();
    return CSize(std::max<int>(least.cx, width), std::max<int>(least.cy, height));
}

void CDlgCommon::GrowToMinimumSize()
{
    CSize least = MinimumWindowSize();
    CRect window;
    GetWindowRect(&window);
    int width = std::max<int>(window.Width(), least.cx);
    int height = std::max<int>(window.Height(), least.cy);
    if (width == window.Width() && height == window.Height())
        return;
    // Half of the growth goes to each side: a window at left 100 growing from 700 to 770 moves to
    // 65. The position is then held at 0 or more, so the caption stays reachable at the top left.
    int x = window.left - (width - window.Width()) / 2;
    int y = window.top - (height - window.Height()) / 2;
    SetWindowPos(nullptr, std::max(0, x), std::max(0, y), width, height, SWP_NOZORDER);
}

// Null for an index that is no known tab, such as -1 for no selection, and for a page without a
// window.
CDialog* CDlgCommon::PageOfTab(int index)
{
    CDialog* page = index == kReplyTab ? m_replyPage : index == kQuestTab ? m_questPage : nullptr;
    return page && Exists(*page) ? page : nullptr;
}

void CDlgCommon::OnTcnSelchangingTab(NMHDR*, LRESULT* result)
{
    // The old tab is still the current one during this notification. The result 0 permits the
    // change.
    if (CDialog* page = PageOfTab(m_Tab.GetCurSel()))
        page->ShowWindow(SW_HIDE);
    *result = 0;
}

void CDlgCommon::OnTcnSelchangeTab(NMHDR*, LRESULT* result)
{
    // By now the current selection is the new tab.
    if (CDialog* page = PageOfTab(m_Tab.GetCurSel()))
        page->ShowWindow(SW_SHOW);
    *result = 0;
}

void CDlgCommon::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Size messages can come before the tab control is attached, and a minimised window has no
    // useful area to lay out.
    if (Exists(m_Tab) && (type == SIZE_RESTORED || type == SIZE_MAXIMIZED))
        PlacePages();
}

void CDlgCommon::OnPaint()
{
    if (!IsIconic())
    {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int iconWidth = GetSystemMetrics(SM_CXICON);
    int iconHeight = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // The added 1 rounds an odd gap up: 37 pixels around a 32 pixel icon give an offset of 3.
    int x = (rect.Width() - iconWidth + 1) / 2;
    int y = (rect.Height() - iconHeight + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CDlgCommon::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CDlgCommon::OnSysCommand(UINT id, LPARAM lParam)
{
    // The system uses the low four bits of a system command itself, so they are masked off before
    // comparing. Closing is sent to OnOK because OnCancel does nothing here.
    if ((id & 0xFFF0) == IDM_ABOUTBOX)
    {
        CAboutDlg about;
        about.DoModal();
    }
    else if ((id & 0xFFF0) == SC_CLOSE)
        OnOK();
    else
        CDialog::OnSysCommand(id, lParam);
}

void CDlgCommon::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    // Replaces the base's minimum. Before the pages are measured this is the fixed minimum, so an
    // early message gets a usable answer too.
    CSize least = MinimumWindowSize();
    info->ptMinTrackSize.x = least.cx;
    info->ptMinTrackSize.y = least.cy;
}

void CDlgCommon::OnOK()
{
    // The quest page is asked only when the reply page agreed.
    if (m_askReplyPage() && m_askQuestPage())
        CDialog::OnOK();
}
