// The quest tree's structural commands: the context menu, the Insert and
// Delete keys, and drag and drop of quests and folders. Each changes the
// model first and then rebuilds the tree from it, except the new and the
// renamed folder, which touch the tree directly.
#include "DlgQuests.h"

#include "DlgNewName.h"

#include "core/clazz.h"

namespace {

// These ids must match the commands in the popup that OnContextMenu loads, because the greying
// there looks entries up by command. An id the menu doesn't contain would leave its entry enabled.
const UINT kAddQuest = 32809;
const UINT kAddFolder = 32799;
const UINT kRenameFolder = 32801;
const UINT kDelete = 32778;

}  // namespace

// ---------------------------------------------------------------------------
// The folder list's dialogs

int CDlgQuests::FolderDialogs::AskName(const CStr& caption, const CStr& defaultName, CStr& entered)
{
    DlgNewName dlg(&m_page);
    if (dlg.AskName(caption, defaultName) != IDOK)
        return NAME_CANCEL;
    // The caller's string is written only after OK, so a cancelled dialog leaves it as it was.
    entered = dlg.GetName();
    return NAME_OK;
}

void CDlgQuests::FolderDialogs::ShowMessage(const CStr& text, const CStr& caption, unsigned icon)
{
    m_page.Ask(text.c_str(), caption.c_str(), MB_OK | icon);
}

// ---------------------------------------------------------------------------
// Menu and keys

void CDlgQuests::OnContextMenu(CWnd*, CPoint point)
{
    // Both the rectangle and the point are in screen coordinates. The keyboard's menu key sends
    // (-1, -1), which fails this test unless the tree happens to cover that spot.
    CRect rect;
    m_tree.GetWindowRect(&rect);
    if (!rect.PtInRect(point))
        return;
    CMenu menu;
    if (!menu.LoadMenu(149))
        return;
    // TrackPopupMenu needs a popup, while the loaded resource is a menu bar, so its first submenu
    // is used.
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected)
        popup->EnableMenuItem(kAddQuest, MF_BYCOMMAND | MF_GRAYED);
    // OnAddFolder itself only asks for a folder path. Greying the entry here is what keeps the
    // menu command to folder items.
    if (!IsFolderTreeItem(m_tree, selected))
        popup->EnableMenuItem(kAddFolder, MF_BYCOMMAND | MF_GRAYED);
    if (!CanRenameFolder())
        popup->EnableMenuItem(kRenameFolder, MF_BYCOMMAND | MF_GRAYED);
    if (!CanDelete())
        popup->EnableMenuItem(kDelete, MF_BYCOMMAND | MF_GRAYED);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, point.x, point.y, this);
    menu.DestroyMenu();
}

// With a quest selected the new one becomes its subquest. With a folder selected it is created at
// the top level of that folder.
void CDlgQuests::OnAddQuest()
{
    CreateQuest(true);
}

// This doesn't test CanDelete itself. The menu greys the entry and the key handler checks first,
// so a new caller has to do the same.
void CDlgQuests::OnDelete()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    if (IsFolderTreeItem(m_tree, item))
        DeleteFolder();
    else
        DeleteQuest();
}

void CDlgQuests::OnTvnKeydownTree(NMHDR* hdr, LRESULT* result)
{
    auto* key = reinterpret_cast<NMTVKEYDOWN*>(hdr);
    if (key->wVKey == VK_INSERT)
    {
        if (m_tree.GetSelectedItem())
            CreateQuest(true);
    }
    else if (key->wVKey == VK_DELETE && CanDelete())
        OnDelete();
    *result = 0;
}

// ---------------------------------------------------------------------------
// Quests

void CDlgQuests::CreateQuest(bool asSubQuest)
{
    HTREEITEM item = m_tree.GetSelectedItem();
    PvQuestManager* quests = Quests();
    if (!item || !quests)
        return;
    // The quest belongs to this method until AddQuest accepts it, which is why the failure branch
    // below deletes it.
    auto* quest = new PvQuest;
    CStr name;
    // The search starts at the next id and moves past names already taken: with next id 7 and an
    // existing "quest7", the new quest is called "quest8". The number in the name therefore
    // needn't equal the quest's id.
    for (int n = quests->GetNextId();; ++n)
    {
        name = CStr("quest") + CStr(n);
        if (quests->GetQuestIdByName(name) == -1)
            break;
    }
    quest->SetName(name);
    quest->SetFolder(Folders()->FindFolder(ItemFolderPath(item)));
    // The parent is set before AddQuest, so the manager receives the quest with its link already
    // in place.
    if (asSubQuest && !IsFolderTreeItem(m_tree, item))
        if (PvQuest* parent = QuestOfItem(item))
            quest->SetParent(parent->GetName(), parent->GetId());
    if (quests->AddQuest(quest) == -1)
    {
        delete quest;
        return;
    }
    RefreshTree();
    // RefreshTree rebuilds the items, so the handle read at the start can't be used here. The new
    // item is found through its quest.
    if (HTREEITEM created = FindTreeItemByQuestId(quest, TVI_ROOT))
        m_tree.SelectItem(created);
    m_modified = true;
}

void CDlgQuests::DeleteQuest()
{
    PvQuest* quest = GetSelectedQuest();
    if (!quest)
        return;
    const char* question = quest->GetSubQuestNames().empty()
                               ? "Квест будет удален. Продолжить?"
                               : "Квест будет удален вместе со всеми подквестами. Продолжить?";
    // Cancel is the default button, so pressing Enter by reflex deletes nothing.
    if (Ask(question, "Удаление квеста", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    // The name is passed as a copy and so doesn't depend on the quest object surviving the call.
    // The quest pointer must not be used after this.
    if (!Quests()->DeleteQuest(CStr(quest->GetName()), true))
        return;
    RefreshTree();
    CheckMutexes();
    m_modified = true;
}

// ---------------------------------------------------------------------------
// Folders

void CDlgQuests::OnAddFolder()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    QuestFolderList* folders = Folders();
    CStr path = ItemFolderPath(item);
    if (!item || !folders || path.empty())
        return;
    CStr name = folders->AskNewFolderName(CStr(), path);
    // An empty name means that no usable name came back from the dialog, and nothing has been
    // changed yet.
    if (name.empty())
        return;
    if (Object* folder = folders->AddFolder(name, folders->FindFolder(path)))
    {
        AddFolderToTree(folder);
        m_modified = true;
    }
}

void CDlgQuests::OnRenameFolder()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    QuestFolderList* folders = Folders();
    if (!folders || !IsFolderTreeItem(m_tree, item))
        return;
    // The root has no parent, so it can't be renamed.
    HTREEITEM parent = m_tree.GetParentItem(item);
    CStr parentPath = ItemFolderPath(parent);
    if (!parent || parentPath.empty())
        return;
    CStr current(m_tree.GetItemText(item).GetString());
    CStr name = folders->AskNewFolderName(current, parentPath);
    if (name.empty() || name == current)
        return;
    // The model is renamed first and the item's text follows only on success. A refused name
    // leaves both showing the old one.
    if (!folders->RenameFolder(folders->FindFolder(ItemFolderPath(item)), name))
        return;
    m_tree.SetItemText(item, name.c_str());
    m_modified = true;
}

void CDlgQuests::DeleteFolder()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    QuestFolderList* folders = Folders();
    if (!folders || !IsFolderTreeItem(m_tree, item))
        return;
    // The wording depends on the tree item having children, which may be folders or quests.
    const char* question = m_tree.ItemHasChildren(item)
                               ? "Папка будет удалена со всеми вложенными папками и квестами. Продолжить?"
                               : "Папка будет удалена. Продолжить?";
    if (Ask(question, "Удаление", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    if (!folders->DeleteFolder(ItemFolderPath(item), true))
        return;
    RefreshTree();
    CheckMutexes();
    m_modified = true;
}

// ---------------------------------------------------------------------------
// Moves

CStr CDlgQuests::MoveFolder(Object* folder, Object* target)
{
    // Returns the folder's new path, or an empty string when the move is refused. DropOn relies on
    // that to decide whether to rebuild the tree.
    QuestFolderList* folders = Folders();
    // The root can't move, and a folder can't go into itself or its own descendant, since that
    // would cut the branch off in a loop.
    if (!folders || !folder || !target || folder == target || !folder->GetParent() ||
        target->IsDescendantOf(folder))
        return CStr();
    // Sibling folders must have distinct names, as they are found by path. This also refuses a
    // drop on the folder's present parent, which already holds that name.
    if (folders->HasChildFolder(folder->GetName(), FolderList::GetFolderPath(target)))
        return CStr();
    target->AddChild(folder);
    // The path is read after the move so that it describes the new position.
    return FolderList::GetFolderPath(folder);
}

CStr CDlgQuests::MoveQuestToFolder(PvQuest* quest, Object* folder)
{
    PvQuestManager* quests = Quests();
    if (!quests || !quest || !folder)
        return CStr();
    // A top-level quest dropped on its own folder stays where it is.
    if (quest->GetParentId() == -1 && quest->GetFolder() == folder)
        return CStr();
    // A subquest dropped on any folder, even its own, becomes a top-level quest. The link is kept
    // on both sides, so the parent's list and the quest's own parent reference are both cleared.
    if (quest->GetParentId() != -1)
    {
        if (Quest* parent = quests->GetQuest(quest->GetParentId()))
            parent->RemoveSubQuest(quest->GetName(), quest->GetId());
        quest->SetParent(CStr(), -1);
    }
    quests->SetQuestFolder(quest, folder);
    return FolderList::GetFolderPath(quest->GetFolder());
}

CStr CDlgQuests::MoveQuestUnderQuest(PvQuest* quest, PvQuest* target)
{
    PvQuestManager* quests = Quests();
    // A quest that is already a direct child of the target stays put, so its place among its
    // siblings doesn't change.
    if (!quests || !quest || !target || quest == target || target->GetId() == quest->GetParentId())
        return CStr();
    NameSet descendants;
    // This prevents loops: if A holds B and B holds C, dropping A on C is refused because C is
    // among A's descendants.
    quests->CollectSubQuestNames(descendants, quest->GetName());
    if (descendants.count(target->GetName()))
        return CStr();
    // The old parent must drop the quest before SetParent overwrites the id by which that parent
    // is found.
    if (Quest* parent = quests->GetQuest(quest->GetParentId()))
        parent->RemoveSubQuest(quest->GetName(), quest->GetId());
    quest->SetParent(target->GetName(), target->GetId());
    target->AddSubQuest(quest->GetName(), quest->GetId());
    // A subquest takes on the folder of its new parent.
    quests->SetQuestFolder(quest, target->GetFolder());
    return FolderList::GetFolderPath(quest->GetFolder());
}

// ---------------------------------------------------------------------------
// Drag and drop

void CDlgQuests::OnTvnBegindragTree(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    auto* info = reinterpret_cast<NMTREEVIEW*>(hdr);
    HTREEITEM item = info->itemNew.hItem;
    if (!item || item == m_tree.GetRootItem())
        return;
    m_dragItem = item;
    // With the capture, mouse moves and the button release reach the page even while the pointer
    // is over the tree, a window of its own.
    SetCapture();
    delete m_dragImage;
    // CreateDragImage hands over a list that the caller must delete. It may return null, and the
    // drag then goes on without a picture.
    m_dragImage = m_tree.CreateDragImage(item);
    // The drag image moves over the page, in the page's coordinates.
    CPoint point(info->ptDrag.x, info->ptDrag.y);
    m_tree.ClientToScreen(&point);
    ScreenToClient(&point);
    if (m_dragImage)
    {
        m_dragImage->BeginDrag(0, CPoint(0, 0));
        CImageList::DragEnter(this, point);
    }
    // ShowCursor keeps a counter, so this call must be matched by exactly one ShowCursor(TRUE),
    // made in EndDrag.
    ShowCursor(FALSE);
}

void CDlgQuests::OnMouseMove(UINT flags, CPoint point)
{
    if (m_dragItem)
    {
        HTREEITEM target = reinterpret_cast<HTREEITEM>(
            static_cast<intptr_t>(HitTestTreeAt(&m_treeView, point.x, point.y)));
        // The image is hidden while the highlight is redrawn; otherwise the repaint would leave
        // traces of it on the tree.
        CImageList::DragShowNolock(FALSE);
        m_tree.SelectDropTarget(target);
        CImageList::DragShowNolock(TRUE);
        CImageList::DragMove(point);
    }
    CDialog::OnMouseMove(flags, point);
}

void CDlgQuests::OnLButtonUp(UINT flags, CPoint point)
{
    ReleaseCapture();
    if (m_dragItem)
    {
        HTREEITEM target = reinterpret_cast<HTREEITEM>(
            static_cast<intptr_t>(HitTestTreeAt(&m_treeView, point.x, point.y)));
        // EndDrag clears m_dragItem, so the handle is copied first. It stays valid because the
        // tree isn't rebuilt until DropOn.
        HTREEITEM dragged = m_dragItem;
        // The tree is rebuilt by a successful drop: the drag ends first.
        EndDrag();
        if (target)
            DropOn(dragged, target);
    }
    CDialog::OnLButtonUp(flags, point);
}

void CDlgQuests::DropOn(HTREEITEM dragged, HTREEITEM target)
{
    QuestFolderList* folders = Folders();
    if (!folders)
        return;
    // A folder dropped on a quest goes into that quest's folder. A quest dropped on a folder moves
    // there, and one dropped on another quest becomes its subquest.
    bool targetIsFolder = IsFolderTreeItem(m_tree, target);
    PvQuest* targetQuest = targetIsFolder ? nullptr : QuestOfItem(target);
    Object* targetFolder = targetIsFolder ? folders->FindFolder(ItemFolderPath(target))
                                          : (targetQuest ? targetQuest->GetFolder() : nullptr);
    CStr path;
    if (IsFolderTreeItem(m_tree, dragged))
        path = MoveFolder(folders->FindFolder(ItemFolderPath(dragged)), targetFolder);
    else if (targetIsFolder)
        path = MoveQuestToFolder(QuestOfItem(dragged), targetFolder);
    else
        path = MoveQuestUnderQuest(QuestOfItem(dragged), targetQuest);
    if (path.empty())
        return;
    RefreshTree();
    // The path names a folder even when a quest was moved, so after such a drop the quest's folder
    // is selected.
    if (HTREEITEM item = ItemAtPath(path))
        m_tree.SelectItem(item);
    m_modified = true;
}

void CDlgQuests::EndDrag()
{
    // Remembered now because m_dragItem is cleared before the cursor is restored.
    bool dragging = m_dragItem != nullptr;
    if (m_dragImage)
    {
        m_tree.SelectDropTarget(nullptr);
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        delete m_dragImage;
        m_dragImage = nullptr;
        m_tree.Invalidate();
    }
    m_dragItem = nullptr;
    // Only a drag hid the cursor; showing it for a plain click would leave
    // it visible through the next drag.
    if (dragging)
        ShowCursor(TRUE);
    ReleaseCapture();
}
