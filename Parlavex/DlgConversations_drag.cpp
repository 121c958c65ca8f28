// Drag and drop in the reply tree: a plain drop moves, a drop with Ctrl held
// copies. Copies of replies are shallow: a copy keeps its source's
// following replies and so leads into the same continuation.
//
// A drag lasts from TVN_BEGINDRAG to the button's release or to the loss of
// the mouse capture, whichever comes first; EndDrag puts the cursor, the
// capture and the drop highlight back in every case.
#include "DlgConversations.h"

#include "DlgNewName.h"
#include "core/clazz.h"

#include <algorithm>

namespace {

// Tells whether the parent's list holds the name; parent must not be null. The moves use it to
// check that the link shown in the tree still exists in the model before cutting it, and the
// copies to avoid listing a name twice.
bool Follows(const PvReply* parent, const CStr& name)
{
    const std::vector<CStr>& next = parent->GetNextReplies();
    return std::find(next.begin(), next.end(), name) != next.end();
}

CStr Quoted(const CStr& text)
{
    return CStr("\"") + text + "\"";
}

}  // namespace

// ---------------------------------------------------------------------------
// The drag itself

void CDlgConversations::OnTvnBegindragTree(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    const NMTREEVIEW* nm = reinterpret_cast<const NMTREEVIEW*>(hdr);
    HTREEITEM item = nm->itemNew.hItem;
    // The root folder cannot be dragged, since it has no parent to be taken from.
    if (!item || FolderList::IsRootName(ItemPath(item)))
        return;
    if (m_DragItem)
        EndDrag();
    m_DragItem = item;
    // With the capture the page gets the mouse moves and the button's release even outside its
    // window, so the drag always learns how it ends.
    SetCapture();
    delete m_DragImage;
    m_DragImage = nullptr;
    BeginDragImage(item, nm->ptDrag);
    if (!m_CursorHidden)
    {
        // ShowCursor changes a counter, and the cursor is hidden only below zero: from 0 one call
        // is enough, from 1 it takes two. The flag keeps a second drag start from counting down
        // again.
        while (ShowCursor(FALSE) >= 0)
        {
        }
        m_CursorHidden = true;
    }
}

CPoint CDlgConversations::ToDragImagePoint(CPoint pageClient)
{
    // The drag image functions measure from the window's corner, not the client area's. With the
    // window at (200, 200), a client point that lies at (210, 240) on the screen becomes (10, 40).
    CRect window;
    GetWindowRect(&window);
    ClientToScreen(&pageClient);
    return CPoint(pageClient.x - window.left, pageClient.y - window.top);
}

void CDlgConversations::BeginDragImage(HTREEITEM item, CPoint treePoint)
{
    m_DragImage = m_Tree.CreateDragImage(item);
    // Without a picture the drag still works; only the image that follows the mouse is missing.
    if (!m_DragImage)
        return;
    // The drag variants of the item's pictures join the list for a moment's
    // second image; the drag itself shows the first picture.
    int image = 0, selected = 0;
    m_Tree.GetItemImage(item, image, selected);
    // The item wears the drag picture just long enough for a second image to be made, for example
    // 4 + 6 = 10 for a closed folder. The old indices are put back before the drag is shown.
    m_Tree.SetItemImage(item, image + IMAGE_DRAG_OFFSET, selected + IMAGE_DRAG_OFFSET);
    if (CImageList* variant = m_Tree.CreateDragImage(item))
    {
        if (HICON icon = variant->ExtractIcon(0))
        {
            m_DragImage->Add(icon);
            DestroyIcon(icon);
        }
        delete variant;
    }
    m_Tree.SetItemImage(item, image, selected);
    m_DragImage->BeginDrag(0, CPoint(0, 0));
    // The notification gives the point in the tree's client coordinates, so it goes through the
    // screen into the page's before the conversion for the image.
    m_Tree.ClientToScreen(&treePoint);
    ScreenToClient(&treePoint);
    CImageList::DragEnter(this, ToDragImagePoint(treePoint));
}

void CDlgConversations::OnMouseMove(UINT flags, CPoint point)
{
    if (m_DragItem)
    {
        HTREEITEM item = TreeCtrlFolderTree::ToHandle(HitTestTreeAt(&m_TreePaths, point.x, point.y));
        if (item)
        {
            // The image is hidden while the highlight moves, because the tree's repainting under
            // it would leave traces. Over empty space the last highlighted item stays marked.
            CImageList::DragShowNolock(FALSE);
            m_Tree.SelectDropTarget(item);
            CImageList::DragShowNolock(TRUE);
        }
        if (m_DragImage)
            CImageList::DragMove(ToDragImagePoint(point));
    }
    CDialog::OnMouseMove(flags, point);
}

void CDlgConversations::EndDrag()
{
    // Each part checks its own state, so a second call does no harm. That happens on a refused
    // drop: Refuse ends the drag, and OnLButtonUp calls here again.
    if (m_DragImage)
    {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        delete m_DragImage;
        m_DragImage = nullptr;
    }
    if (m_Tree.GetSafeHwnd())
    {
        m_Tree.SelectDropTarget(nullptr);
        m_Tree.Invalidate();
    }
    m_DragItem = nullptr;
    if (m_CursorHidden)
    {
        // Undoes the hiding by counting up until the cursor shows again, that is until the counter
        // is no longer negative.
        while (ShowCursor(TRUE) < 0)
        {
        }
        m_CursorHidden = false;
    }
    // Cleared first: losing the capture comes back here as WM_CAPTURECHANGED.
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
}

void CDlgConversations::OnCaptureChanged(CWnd* wnd)
{
    // The release in OnLButtonUp also arrives here; m_Dropping keeps it from ending the drag
    // before the drop is done. The page gaining the capture itself is no reason to stop either.
    if (m_DragItem && !m_Dropping && wnd != this)
        EndDrag();
    CDialog::OnCaptureChanged(wnd);
}

void CDlgConversations::OnLButtonUp(UINT flags, CPoint point)
{
    // Kept in a local, because EndDrag clears m_DragItem and may run in the middle of the drop,
    // before a message or a name dialog.
    HTREEITEM dragged = m_DragItem;
    m_Dropping = true;
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    m_Dropping = false;
    if (dragged)
    {
        HTREEITEM target = TreeCtrlFolderTree::ToHandle(HitTestTreeAt(&m_TreePaths, point.x, point.y));
        // The path is both the result and the place to select afterwards; an empty one means that
        // nothing is to be refilled or marked as changed.
        CStr path = target ? DropOnto(dragged, target, (flags & MK_CONTROL) != 0) : CStr();
        // Whatever the drop did, the drag is over.
        EndDrag();
        if (!path.empty())
        {
            RefillTree();
            // The refill replaces the items, so handles taken before it are of no use and the
            // dropped item is looked up again by its path.
            if (HTREEITEM item = FindItemByPath(path))
                m_Tree.SelectItem(item);
            SetModified(true);
        }
    }
    CDialog::OnLButtonUp(flags, point);
}

CStr CDlgConversations::DropOnto(HTREEITEM dragged, HTREEITEM target, bool copy)
{
    if (IsFolderItem(dragged))
    {
        Object* folder = FolderOfItem(dragged);
        Object* to = nullptr;
        if (IsFolderItem(target))
            to = FolderOfItem(target);
        else if (PvReply* reply = ReplyOf(target))
            to = reply->GetFolder();
        if (!to)
            return CStr();
        return copy ? CopyFolder(folder, to) : MoveFolder(folder, to);
    }
    if (IsFolderItem(target))
    {
        Object* to = FolderOfItem(target);
        if (!to)
            return CStr();
        return copy ? CopyReplyToFolder(dragged, to) : MoveReplyToFolder(dragged, to);
    }
    return copy ? CopyReplyUnderReply(dragged, target) : MoveReplyUnderReply(dragged, target);
}

void CDlgConversations::Refuse(const char* text)
{
    // The drag ends before the box opens, so that the user has the cursor back and the capture
    // does not hold on to the mouse.
    EndDrag();
    MessageBox(text, "Неподдерживаемая операция", MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------------------
// Folders

CStr CDlgConversations::MoveFolder(Object* folder, Object* target)
{
    // A folder cannot go into itself or into one of its own subfolders, which would cut the branch
    // off in a ring. The root has no parent and stays where it is.
    if (!folder || !target || folder == target || target->IsDescendantOf(folder) || !folder->GetParent())
        return CStr();
    if (target->FindChild(folder->GetName()))
    {
        Refuse((CStr("В папке ") + FolderList::GetFolderPath(target) + "\nуже существует дочерняя папка с именем\n" +
                folder->GetName())
                   .c_str());
        return CStr();
    }
    target->AddChild(folder);
    // Taken after the move, so the path names the new place.
    return FolderList::GetFolderPath(folder);
}

CStr CDlgConversations::CopyFolder(Object* folder, Object* target)
{
    if (!folder || !target || folder == target || target->IsDescendantOf(folder) || !folder->GetParent())
        return CStr();
    if (target->FindChild(folder->GetName()))
    {
        Refuse((CStr("В папке ") + FolderList::GetFolderPath(target) + "\nуже существует дочерняя папка с именем\n" +
                folder->GetName())
                   .c_str());
        return CStr();
    }
    // Only the replies that start a dialogue in this folder are copied. Their copies keep the
    // following names and lead into the same continuations, so the replies below need no copy.
    std::vector<PvReply*> roots;
    for (PvReply* reply : m_Replies.GetRepliesInFolder(folder))
        if (reply->IsValid() && !m_Replies.HasParentInSameFolder(reply))
            roots.push_back(reply);
    // Each root reply will open a name dialog, which needs the visible cursor and the free mouse.
    if (!roots.empty())
        EndDrag();
    Object* copy = m_Replies.GetFolderList()->AddFolder(folder->GetName(), target);
    if (!copy)
        return CStr();
    for (PvReply* root : roots)
    {
        CStr name;
        // Cancelling stops the remaining copies but keeps what is done: cancelled at the second of
        // three, the new folder holds one reply. The path is still returned, so the tree is
        // refilled.
        if (!AskNewReplyName(root->GetRole(), nullptr, name))
            break;
        PvReply* reply = new PvReply(*root);
        reply->SetFolder(copy);
        if (!m_Replies.AddReply(reply, name, CStr()))
            delete reply;
    }
    return FolderList::GetFolderPath(copy);
}

// ---------------------------------------------------------------------------
// Replies onto folders

CStr CDlgConversations::MoveReplyToFolder(HTREEITEM item, Object* target)
{
    PvReply* reply = ReplyOf(item);
    if (!reply || !target)
        return CStr();
    if (reply->GetRole() != NPC)
    {
        Refuse("Только реплики с ролью NPC могут находится в корне папки");
        return CStr();
    }
    if (IsLoopedItem(item))
    {
        Refuse("Зацикленные реплики нельзя переносить");
        return CStr();
    }
    if (PvReply* parent = ReplyOf(m_Tree.GetParentItem(item)))
    {
        // If the parent's list does not hold the reply, tree and model disagree, and the move
        // stops before changing anything.
        if (!Follows(parent, reply->GetName()))
            return CStr();
        parent->RemoveNextReply(reply->GetName());
    }
    m_Replies.MoveToFolder(reply, nullptr, target);
    // The last part of the path is the reply's text, not its name, because that is what its items
    // show.
    return FolderList::GetFolderPath(target) + "/" + reply->GetText();
}

CStr CDlgConversations::CopyReplyToFolder(HTREEITEM item, Object* target)
{
    PvReply* reply = ReplyOf(item);
    if (!reply || !target)
        return CStr();
    if (reply->GetRole() != NPC)
    {
        Refuse("Только реплики с ролью NPC могут находится в корне папки");
        return CStr();
    }
    if (IsLoopedItem(item))
    {
        Refuse("Зацикленные реплики нельзя копировать");
        return CStr();
    }
    EndDrag();
    CStr name;
    if (!AskNewReplyName(reply->GetRole(), nullptr, name))
        return CStr();
    PvReply* copy = new PvReply(*reply);
    copy->SetFolder(target);
    if (!m_Replies.AddReply(copy, name, CStr()))
        delete copy;
    return FolderList::GetFolderPath(target) + "/" + reply->GetText();
}

// ---------------------------------------------------------------------------
// Replies onto replies

CStr CDlgConversations::MoveReplyUnderReply(HTREEITEM item, HTREEITEM target)
{
    PvReply* a = ReplyOf(item);
    PvReply* b = ReplyOf(target);
    if (item == target || !a || !b)
        return CStr();
    // Refuses a move that would close a loop: with a leading to x and x to b, putting a under b
    // gives a, x, b, a. Since a move also cuts the old parent's link, the loop could lose its way
    // in; a copy keeps that link.
    if (m_Replies.IsReachable(b->GetName(), a))
    {
        Refuse((CStr("Реплика ") + Quoted(a->GetName()) + " является родительской по отношению к реплике " +
                Quoted(b->GetName()) + ".\nЧтобы создать зацикленность, используйте копирование")
                   .c_str());
        return CStr();
    }
    HTREEITEM aParent = m_Tree.GetParentItem(item);
    HTREEITEM bParent = m_Tree.GetParentItem(target);
    if (!aParent || !bParent)
        return CStr();
    if (IsLoopedAt(a, aParent) || IsLoopedAt(b, bParent))
    {
        Refuse("Зацикленные реплики нельзя переносить");
        return CStr();
    }
    // Replies alternate between the roles, so parent and child can never have the same one.
    if (a->GetRole() == b->GetRole())
    {
        Refuse("У родительской и дочерней реплик должны быть разные роли");
        return CStr();
    }
    PvReply* oldParent = nullptr;
    if (!IsFolderItem(aParent))
    {
        oldParent = ReplyOf(aParent);
        if (!oldParent)
            return CStr();
    }
    if (Follows(b, a->GetName()))
    {
        Refuse((CStr("Реплика с именем ") + Quoted(a->GetName()) + " уже является дочерней для реплики " +
                Quoted(b->GetName()))
                   .c_str());
        return CStr();
    }
    if (oldParent)
    {
        if (!Follows(oldParent, a->GetName()))
            return CStr();
        // The folder changes while the old parent still lists the reply, and that parent is handed
        // over with it; the old link is cut only afterwards. From a folder's root there is no
        // link, so null is passed.
        m_Replies.MoveToFolder(a, oldParent, b->GetFolder());
        oldParent->RemoveNextReply(a->GetName());
    }
    else
        m_Replies.MoveToFolder(a, nullptr, b->GetFolder());
    b->AddNextReply(a->GetName());
    return ItemPath(target) + "/" + a->GetText();
}

CStr CDlgConversations::CopyReplyUnderReply(HTREEITEM item, HTREEITEM target)
{
    PvReply* a = ReplyOf(item);
    PvReply* b = ReplyOf(target);
    if (item == target || !a || !b)
        return CStr();
    HTREEITEM aParent = m_Tree.GetParentItem(item);
    HTREEITEM bParent = m_Tree.GetParentItem(target);
    if (!aParent || !bParent)
        return CStr();
    if (IsLoopedAt(a, aParent) || IsLoopedAt(b, bParent))
    {
        Refuse("Зацикленные реплики нельзя копировать");
        return CStr();
    }
    if (a->GetRole() == b->GetRole())
    {
        Refuse("У родительской и дочерней реплик должны быть разные роли");
        return CStr();
    }
    if (!IsFolderItem(aParent) && !ReplyOf(aParent))
        return CStr();
    const CStr path = ItemPath(target) + "/" + a->GetText();
    // Normally a copy is just a second link: the same reply then follows both parents, and loops
    // are allowed. Only when b already lists a is a separate reply made, under a new name but with
    // the same text, so the path fits both cases.
    if (!Follows(b, a->GetName()))
    {
        b->AddNextReply(a->GetName());
        return path;
    }
    EndDrag();
    CStr name;
    if (!AskNewReplyName(a->GetRole(), b, name))
        return CStr();
    PvReply* copy = new PvReply(*a);
    // The link to b is added only once the model has taken the copy, so a refusal leaves b's list
    // unchanged and the copy is deleted.
    if (m_Replies.AddReply(copy, name, CStr()))
        b->AddNextReply(copy->GetName());
    else
        delete copy;
    return path;
}

// Asks until the name is usable or the user cancels, which returns false with an empty name. Only
// empty names and names already following the parent are caught here; for whatever else AddReply
// refuses, the callers delete their copy. A null parent skips the second check.
bool CDlgConversations::AskNewReplyName(int role, PvReply* parent, CStr& name)
{
    name = CStr();
    // Worked out once, so each new round offers the same default name and not the rejected entry.
    const CStr preset = DefaultNameForNewReply(role);
    for (;;)
    {
        DlgNewName dlg(this);
        if (dlg.AskName("Создание новой реплики", preset) != IDOK)
            return false;
        const CStr entered = dlg.GetName();
        if (entered.empty())
        {
            MessageBox("Нельзя создать реплику с пустым именем", "Ошибка", MB_OK | MB_ICONERROR);
            continue;
        }
        if (parent && Follows(parent, entered))
        {
            MessageBox((CStr("Реплика с именем ") + Quoted(entered) + " уже является дочерней для реплики " +
                        Quoted(parent->GetName()))
                           .c_str(),
                       "Ошибка", MB_OK | MB_ICONERROR);
            continue;
        }
        name = entered;
        return true;
    }
}
