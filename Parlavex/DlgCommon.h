#pragma once
// CDlgCommon: the editor's only top-level window, a resizable modal dialog
// holding one tab control with the two pages: tab 0 "Диалоги" the reply page
// (CDlgConversations), tab 1 "Квесты" the quest page (CDlgQuests).
//
// It creates and places the pages, switches between them by hiding and
// showing (the pages keep their state), carries the About box in the system
// menu, and closes only when the reply page's and then the quest page's save
// question agree (OnOK; the close command and the pages' Exit buttons go
// there too). Escape never closes it. Page creation failures are logged and
// the dialog runs with what it has.
//
// How a page plugs in. The main dialog needs three things of a page class:
//   - it derives from CDialog and its constructor names its template
//     (CDlgConversations: 102, a visible child dialog of 510 x 318 dialog
//     units; CDlgQuests: IDD_DLGQUESTS 145, a hidden borderless child of
//     539 x 389), so GetTemplateId() answers it;
//   - bool AskSaveChanges(): true when the page's data may be dropped (it
//     asks the user about unsaved changes);
//   - its files define Register<Class>Resources() (EditorResources.h), which
//     registers its template, menus and icons.
// The main dialog creates the page with Create(GetTemplateId(), &tab), moves
// it to the tab's client rectangle inset by 5 left, 25 top, 10 right and 30
// bottom (the page lays out its own controls on WM_SIZE), and shows or hides
// it. The page's Exit button calls theApp.CloseMainDialog() (EditorApp.h),
// and its OnOK and OnCancel are empty so Enter and Escape stay in the page.
//
// Tests host pages of their own through the second constructor, each with
// the question to ask it.
#include "DlgConversations.h"
#include "DlgQuests.h"

#include "mfc/mfc.h"

#include <functional>

class CDlgCommon : public CDialog
{
public:
    // The editor's own pages.
    explicit CDlgCommon(CWnd* parent = nullptr);
    // Pages owned by the caller; each question is asked as AskSaveChanges.
    CDlgCommon(CDialog& replyPage, std::function<bool()> askReplyPage, CDialog& questPage,
               std::function<bool()> askQuestPage);

    enum
    {
        kReplyTab = 0,
        kQuestTab = 1,
    };
    // Insets of the pages inside the tab control's client rectangle, pixels.
    static constexpr int kPageInsetLeft = 5;
    static constexpr int kPageInsetTop = 25;
    static constexpr int kPageInsetRight = 10;
    static constexpr int kPageInsetBottom = 30;
    // The smallest window size the frame allows, pixels, at the least: a
    // window too small for the pages' templates at the dialog font grows to
    // hold them (MinimumWindowSize).
    static constexpr int kMinTrackWidth = 770;
    static constexpr int kMinTrackHeight = 725;
    // The smallest window whose pages are at least their templates' size, so
    // that no control of either page is cut off or covers another; never
    // below kMinTrackWidth x kMinTrackHeight. Known once the pages exist;
    // until then the fixed minimum.
    CSize MinimumWindowSize() const;

    BOOL OnInitDialog() override;
    // Closes with IDOK when both pages' save questions agree.
    void OnOK() override;
    // Escape never closes the editor.
    void OnCancel() override {}

    CTabCtrl& GetTab() { return m_Tab; }
    CDialog& GetReplyPage() { return *m_replyPage; }
    CDialog& GetQuestPage() { return *m_questPage; }

    void DoDataExchange(CDataExchange* dx) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;

protected:
    const mfc::MessageMap* GetMessageMap() const override;

private:
    bool InitPages();
    void PlacePages();
    // Grows the window to MinimumWindowSize, keeping its centre.
    void GrowToMinimumSize();
    CDialog* PageOfTab(int index);
    void OnTcnSelchangingTab(NMHDR* hdr, LRESULT* result);
    void OnTcnSelchangeTab(NMHDR* hdr, LRESULT* result);

    CTabCtrl m_Tab;
    CDlgQuests m_QuestsPage;
    CDlgConversations m_RepliesPage;
    HICON m_hIcon;
    // The larger of the two pages' template sizes, pixels; empty before the
    // pages are created.
    CSize m_pagesSize;

    CDialog* m_replyPage;
    CDialog* m_questPage;
    std::function<bool()> m_askReplyPage;
    std::function<bool()> m_askQuestPage;
};
