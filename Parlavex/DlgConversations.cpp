// The reply page: construction, the command and notification table, start-up,
// the resize layout and the display of the selected reply.
#include "DlgConversations.h"

#include "DlgNewName.h"
#include "EditorApp.h"
#include "EditorResources.h"
#include "PageHelpers.h"
#include "core/Log.h"

namespace {

// The page's size at its last layout; one record for every page, as the
// pages of one program all start from the same template size.
CSize g_LayoutSize;
// False until the first size message, which only sets the starting size from which later changes
// are measured.
bool g_LayoutSizeKnown = false;

// The position in this table becomes the image index in m_Images, so the order must match the
// IMAGE_ constants used for tree items. The image list is created for these 12 entries.
const UINT kTreeIcons[] = {
    IDI_PLAYER, IDI_NPC, IDI_PLAYER_LOOP, IDI_NPC_LOOP, IDI_FOLDER, IDI_FOLDER_OPEN,
    IDI_PLAYER_DRAG, IDI_NPC_DRAG, IDI_PLAYER_LOOP_DRAG, IDI_NPC_LOOP_DRAG, IDI_FOLDER_DRAG, IDI_FOLDER_OPEN_DRAG,
};

}  // namespace

// ---------------------------------------------------------------------------
// Dialogs of the folder list

int ReplyFolderUi::AskName(const CStr& caption, const CStr& defaultName, CStr& entered)
{
    // On cancel the caller's string is left untouched; it is written only together with NAME_OK.
    DlgNewName dlg(m_owner);
    if (dlg.AskName(caption, defaultName) != IDOK)
        return NAME_CANCEL;
    entered = dlg.GetName();
    return NAME_OK;
}

void ReplyFolderUi::ShowMessage(const CStr& text, const CStr& caption, unsigned icon)
{
    // Without an owner window the application-wide box is used, and the caption is not shown
    // there.
    if (m_owner && m_owner->GetSafeHwnd())
        m_owner->MessageBox(text.c_str(), caption.c_str(), MB_OK | icon);
    else
        AfxMessageBox(text.c_str(), MB_OK | icon);
}

// ---------------------------------------------------------------------------
// Construction and tables

void RegisterDlgConversationsResources()
{
    RegisterReplyPageResources();
}

CDlgConversations::CDlgConversations() : CDlgConversations(theApp.m_RepliesManager) {}

CDlgConversations::CDlgConversations(PvRepliesManager& replies)
    : CDialog(IDD),
      m_Replies(replies),
      m_TreePaths(m_Tree),
      m_FolderUi(this)
{
    // The template, menus and icons must be registered before the page's window is created, as
    // creation looks them up.
    RegisterReplyPageResources();
    m_Clipboard.Invalidate();
}

CDlgConversations::~CDlgConversations()
{
    // The folder list keeps a pointer to m_FolderUi, which dies with this page. It is cleared only
    // when it is still this page's own, so another page that has installed its interface since
    // then keeps it.
    if (m_Replies.GetFolderList()->GetUi() == &m_FolderUi)
        m_Replies.GetFolderList()->SetUi(nullptr);
    delete m_DragImage;
}

// The table is built once, on first use, and is shared by all pages; entries not found here go on
// to the base dialog's map. The four editable reply fields share one change handler.
const mfc::MessageMap* CDlgConversations::GetMessageMap() const
{
    typedef CDlgConversations P;
    static const mfc::MessageMap map(CDialog::GetMessageMap(), {
        mfc::Notify(TVN_SELCHANGED, IDC_TREE, &P::OnTvnSelchangedTree),
        mfc::Notify(TVN_SELCHANGING, IDC_TREE, &P::OnTvnSelchangingTree),
        mfc::Notify(TVN_ITEMEXPANDED, IDC_TREE, &P::OnTvnItemexpandedTree),
        mfc::Notify(TVN_KEYDOWN, IDC_TREE, &P::OnTvnKeydownTree),
        mfc::Notify(TVN_BEGINDRAG, IDC_TREE, &P::OnTvnBegindragTree),
        mfc::Control(EN_CHANGE, IDC_TEXT, &P::OnEnChangeReplyField),
        mfc::Control(EN_CHANGE, IDC_CONDITION, &P::OnEnChangeReplyField),
        mfc::Control(EN_CHANGE, IDC_RESULT, &P::OnEnChangeReplyField),
        mfc::Control(EN_CHANGE, IDC_NAME, &P::OnEnChangeReplyField),
        mfc::Clicked(IDC_OPEN, &P::OnBnClickedOpen),
        mfc::Clicked(IDC_RELOAD, &P::OnBnClickedReload),
        mfc::Clicked(IDC_NEW_FILE, &P::OnBnClickedNewFile),
        mfc::Clicked(IDC_SAVE, &P::OnBnClickedSave),
        mfc::Clicked(IDC_SAVE_AS, &P::OnBnClickedSaveAs),
        mfc::Clicked(IDC_APPLY, &P::OnBnClickedApply),
        mfc::Clicked(IDC_OPTIONS, &P::OnBnClickedOptions),
        mfc::Clicked(IDC_EXIT, &P::OnBnClickedExit),
        mfc::Clicked(IDC_CHECK_RESULT, &P::OnBnClickedCheckResultSyntax),
        mfc::Clicked(IDC_CHECK_CONDITION, &P::OnBnClickedCheckConditionSyntax),
        mfc::Command(ID_ADD_CHILD_PLAYER, &P::OnAddChildPlayerReply),
        mfc::Command(ID_ADD_CHILD_NPC, &P::OnAddChildNpcReply),
        mfc::Command(ID_ADD_NEXT_PLAYER, &P::OnAddNextPlayerReply),
        mfc::Command(ID_ADD_NEXT_NPC, &P::OnAddNextNpcReply),
        mfc::Command(ID_ADD_FOLDER, &P::OnAddFolder),
        mfc::Command(ID_RENAME_FOLDER, &P::OnRenameFolder),
        mfc::Command(ID_DELETE, &P::OnDelete),
        mfc::Command(ID_COPY, &P::OnCopy),
        mfc::Command(ID_CUT, &P::OnCut),
        mfc::Command(ID_PASTE, &P::OnPaste),
        mfc::Command(ID_PASTE_AS_NEXT, &P::OnPasteAsNext),
    });
    return &map;
}

void CDlgConversations::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SAVE, m_SaveButton);
    DDX_Control(dx, IDC_SAVE_AS, m_SaveAsButton);
    DDX_Control(dx, IDC_TREE, m_Tree);
    DDX_Control(dx, IDC_TEXT, m_TextEdit);
    DDX_Control(dx, IDC_RESULT, m_ResultEdit);
    DDX_Control(dx, IDC_CONDITION, m_ConditionEdit);
    DDX_Control(dx, IDC_NAME, m_NameEdit);
    DDX_Control(dx, IDC_ROLE, m_RoleEdit);
    DDX_Control(dx, IDC_APPLY, m_ApplyButton);
    DDX_Control(dx, IDC_RELOAD, m_ReloadButton);
    DDX_Control(dx, IDC_FILE_NAME, m_FileNameEdit);
}

BOOL CDlgConversations::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the control members. Nothing below may use
    // a control before it.
    CDialog::OnInitDialog();
    // Dropping the old list first lets the page's window be created a second time on the same
    // object.
    m_Images.DeleteImageList();
    m_Images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 12, 0);
    for (UINT icon : kTreeIcons)
        m_Images.Add(mfc::FindIcon(icon));
    m_Tree.SetImageList(&m_Images, TVSIL_NORMAL);
    // A rich edit control sends EN_CHANGE only when its event mask asks for it; without this,
    // edits in these three fields would never reach OnEnChangeReplyField.
    for (CRichEditCtrl* edit : {&m_TextEdit, &m_ConditionEdit, &m_ResultEdit})
        edit->SetEventMask(edit->GetEventMask() | ENM_CHANGE);
    // The number is padded with zeros to six digits: 42 gives "Dlg_pl_000042".
    m_PlayerNameTemplate = "Dlg_pl_%06d";
    m_NpcNameTemplate = "Dlg_npc_%06d";
    m_Replies.GetFolderList()->SetUi(&m_FolderUi);
    ResetPage();
    return TRUE;
}

void CDlgConversations::OnDestroy()
{
    // A drag still under way is ended while the tree and the page still have their windows.
    if (m_DragItem)
        EndDrag();
    if (m_Replies.GetFolderList()->GetUi() == &m_FolderUi)
        m_Replies.GetFolderList()->SetUi(nullptr);
    CDialog::OnDestroy();
}

// Brings the page to the state of no file loaded: flags and buttons off, fields empty, replies
// dropped, tree filled anew.
void CDlgConversations::ResetPage()
{
    m_Edited = false;
    m_ApplyButton.EnableWindow(FALSE);
    m_Modified = false;
    m_SaveButton.EnableWindow(FALSE);
    // Deleting items can raise selection notifications. With the flag off, OnTvnSelchangedTree
    // does not look up replies for items that are going away.
    m_TreeEventsEnabled = false;
    m_Tree.DeleteAllItems();
    m_TreeEventsEnabled = true;
    m_ReloadButton.EnableWindow(FALSE);
    m_FileNameEdit.SetWindowText("");
    ClearReplyEdits();
    // The tree is emptied before the replies are, because its items carry plain pointers to them.
    m_Replies.Clear();
    RefillTree();
}

// ---------------------------------------------------------------------------
// Layout

void CDlgConversations::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // The first size becomes the record itself, so dx and dy are 0 and the controls stay where the
    // template put them.
    if (!g_LayoutSizeKnown)
    {
        g_LayoutSize = CSize(cx, cy);
        g_LayoutSizeKnown = true;
    }
    // Minimising leaves the record alone, so the restore is measured from the last real layout and
    // not from a collapsed one.
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    // Controls are shifted by the difference from the last layout, not placed absolutely. Going
    // from 800 x 600 to 860 x 640 gives dx 60 and dy 40: the tree grows by both, while the text
    // field moves down 40 and widens by 60.
    const int dx = cx - g_LayoutSize.cx;
    const int dy = cy - g_LayoutSize.cy;
    // Relies on the identifiers from IDC_RESULT to IDC_CHECK_CONDITION being one run. A control
    // given a number inside it moves sideways with the rest.
    for (int id = IDC_RESULT; id <= IDC_CHECK_CONDITION; ++id)
        LayoutChildControls(GetDlgItem(id), LAYOUT_MOVE_X, dx, dy);
    LayoutChildControls(GetDlgItem(IDC_TEXT), LAYOUT_MOVE_Y | LAYOUT_GROW_X, dx, dy);
    LayoutChildControls(GetDlgItem(IDC_TEXT_LABEL), LAYOUT_MOVE_Y, dx, dy);
    LayoutChildControls(GetDlgItem(IDC_TREE), LAYOUT_GROW_X | LAYOUT_GROW_Y, dx, dy);
    LayoutChildControls(GetDlgItem(IDC_FILE_GROUP), LAYOUT_GROW_X, dx, dy);
    // Must follow the moves, as the next size message takes its difference from here.
    g_LayoutSize = CSize(cx, cy);
}

// ---------------------------------------------------------------------------
// The selected reply

void CDlgConversations::ShowReply(const PvReply* reply, bool editable)
{
    if (!reply)
        return;
    m_TextEdit.SetWindowText(reply->GetText().c_str());
    m_ConditionEdit.SetWindowText(reply->GetScriptCondition().c_str());
    m_ResultEdit.SetWindowText(reply->GetScriptResult().c_str());
    m_NameEdit.SetWindowText(reply->GetName().c_str());
    m_RoleEdit.SetWindowText(reply->GetRoleName().c_str());
    for (CWnd* field : {static_cast<CWnd*>(&m_TextEdit), static_cast<CWnd*>(&m_ConditionEdit),
                        static_cast<CWnd*>(&m_ResultEdit), static_cast<CWnd*>(&m_NameEdit)})
        field->EnableWindow(editable ? TRUE : FALSE);
    m_RoleEdit.EnableWindow(FALSE);
}

// Empties the fields and also disables them, so nothing can be typed while no reply is selected.
void CDlgConversations::ClearReplyEdits()
{
    for (CWnd* field : {static_cast<CWnd*>(&m_TextEdit), static_cast<CWnd*>(&m_ResultEdit),
                        static_cast<CWnd*>(&m_ConditionEdit), static_cast<CWnd*>(&m_NameEdit),
                        static_cast<CWnd*>(&m_RoleEdit)})
    {
        field->SetWindowText("");
        field->EnableWindow(FALSE);
    }
}

void CDlgConversations::OnTvnSelchangedTree(NMHDR* hdr, LRESULT* result)
{
    const NMTREEVIEW* nm = reinterpret_cast<const NMTREEVIEW*>(hdr);
    HTREEITEM item = nm->itemNew.hItem;
    // No new item means that nothing is selected any more; the fields are cleared even while tree
    // events are off.
    if (!item)
        ClearReplyEdits();
    else if (m_TreeEventsEnabled)
    {
        // A reply that loops at this place in the tree is shown but not editable here. A folder
        // has no reply and clears the fields.
        if (PvReply* reply = ReplyOf(item))
            ShowReply(reply, !IsLoopedAt(reply, m_Tree.GetParentItem(item)));
        else
            ClearReplyEdits();
    }
    // Reset after the fields are filled, so a change notification raised by the filling cannot
    // leave the new selection marked as edited.
    m_Edited = false;
    m_ApplyButton.EnableWindow(FALSE);
    *result = 0;
}

void CDlgConversations::OnTvnItemexpandedTree(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    const NMTREEVIEW* nm = reinterpret_cast<const NMTREEVIEW*>(hdr);
    HTREEITEM item = nm->itemNew.hItem;
    if (!m_TreeEventsEnabled || !item || !IsFolderItem(item))
        return;
    // The notification comes after the change, so the state read here is the new one: any expanded
    // bit means the open folder icon.
    UINT state = m_Tree.GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDPARTIAL);
    int image = state ? IMAGE_FOLDER_OPEN : IMAGE_FOLDER;
    // The same image serves the normal and the selected state, or the icon would change on
    // selection.
    m_Tree.SetItemImage(item, image, image);
}

// ---------------------------------------------------------------------------
// Shared helpers

PvReply* CDlgConversations::ReplyOf(HTREEITEM item)
{
    // TVI_ROOT is a special handle and not a real item, so it has no data to read.
    if (!item || item == TVI_ROOT)
        return nullptr;
    // The item data is either the folder marker or a reply pointer. The marker must be ruled out
    // before the cast, or it would be used as an address.
    LONG_PTR data = static_cast<LONG_PTR>(m_Tree.GetItemData(item));
    if (data == FOLDER_ITEM_DATA || data == 0)
        return nullptr;
    return reinterpret_cast<PvReply*>(data);
}

// The counterpart of ReplyOf: true just for items whose data is the marker, false for no item and
// for the root.
bool CDlgConversations::IsFolderItem(HTREEITEM item)
{
    return item && item != TVI_ROOT && static_cast<LONG_PTR>(m_Tree.GetItemData(item)) == FOLDER_ITEM_DATA;
}

void CDlgConversations::OnBnClickedExit()
{
    // The page is only a child window, so closing goes through the application to the main dialog.
    theApp.CloseMainDialog();
}

// The box belongs to this page, and the return value is the identifier of the button pressed.
int CDlgConversations::Ask(const CStr& text, const char* caption, UINT type)
{
    return MessageBox(text.c_str(), caption, type);
}
