// The tree's commands: the context menu and its enabling rules, the keys,
// adding replies and folders, deleting folders and reply occurrences.
//
// The rules follow the dialogue: an NPC reply is followed by PLAYER replies
// (the player's options), a PLAYER reply by one NPC reply (the answer), and
// only NPC replies stand at a folder's root.
#include "DlgConversations.h"

#include "core/Log.h"
#include "core/clazz.h"

#include <map>
#include <set>
#include <string>
#include <utility>

// ---------------------------------------------------------------------------
// Enabling rules

bool CDlgConversations::IsCommandEnabled(UINT command)
{
    // Both the menu's greying and the keys ask here, so the two cannot disagree. Folder and reply
    // exclude each other: for a folder item, or with nothing selected, ReplyOf gives null.
    HTREEITEM item = m_Tree.GetSelectedItem();
    const bool folder = IsFolderItem(item);
    PvReply* reply = ReplyOf(item);
    // A looped item is a leaf that repeats a reply, so whatever would add below it or beside it,
    // copy it or cut it is off. Deleting stays possible, because that only cuts the link that
    // closes the loop.
    const bool openReply = reply && !IsLoopedItem(item);
    const bool clip = m_Clipboard.IsValid();
    switch (command)
    {
    // The selected reply's role does not matter here: AddPlayerReply and AddNpcReply put a reply
    // of the other role in between, or go down to the first child, when the roles would not
    // alternate.
    case ID_ADD_CHILD_PLAYER:
    case ID_ADD_CHILD_NPC:
        return item && (folder || openReply);
    // A next reply becomes a sibling under the same parent, so it must have the selected reply's
    // role; the two cases below differ only in that.
    case ID_ADD_NEXT_PLAYER:
        return openReply && reply->GetRole() != NPC;
    case ID_ADD_NEXT_NPC:
        return openReply && reply->GetRole() != PLAYER;
    case ID_COPY:
    case ID_CUT:
        return openReply;
    // A folder takes any valid clipboard. On a reply, an NPC clipboard also needs the item to have
    // no children: a PLAYER reply that already has its answer would otherwise get a second one.
    case ID_PASTE:
        return clip && item &&
               (folder || (openReply && (m_Clipboard.GetRole() != NPC || !m_Tree.GetChildItem(item))));
    // Pasting beside a PLAYER reply adds one more option. Pasting an NPC reply beside another NPC
    // reply is allowed just at a folder's root, because below a PLAYER reply it would be a second
    // answer.
    case ID_PASTE_AS_NEXT:
        return clip && openReply &&
               ((reply->GetRole() == PLAYER && m_Clipboard.GetRole() != NPC) ||
                (reply->GetRole() == NPC && m_Clipboard.GetRole() == NPC && IsFolderItem(m_Tree.GetParentItem(item))));
    case ID_DELETE:
        return item && (!folder || m_Tree.GetItemText(item) != "Root");
    case ID_ADD_FOLDER:
        return folder;
    case ID_RENAME_FOLDER:
        return folder && !FolderList::IsRootName(ItemFolderPath(item));
    default:
        return false;
    }
}

void CDlgConversations::OnContextMenu(CWnd*, CPoint point)
{
    // The point comes in screen coordinates, as does the window rectangle, so they are compared
    // without conversion. A click elsewhere on the page opens no menu.
    CRect treeRect;
    m_Tree.GetWindowRect(&treeRect);
    if (!treeRect.PtInRect(point))
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_REPLY_TREE_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    const UINT commands[] = {
        ID_ADD_CHILD_PLAYER, ID_ADD_CHILD_NPC, ID_ADD_NEXT_PLAYER, ID_ADD_NEXT_NPC, ID_COPY, ID_CUT,
        ID_PASTE, ID_PASTE_AS_NEXT, ID_DELETE, ID_ADD_FOLDER, ID_RENAME_FOLDER,
    };
    // The states are worked out for the current selection each time the menu opens. The page owns
    // the popup, so the chosen command reaches it as an ordinary menu command.
    for (UINT command : commands)
        popup->EnableMenuItem(command, MF_BYCOMMAND | (IsCommandEnabled(command) ? MF_ENABLED : MF_GRAYED));
    popup->TrackPopupMenu(TPM_LEFTBUTTON, point.x, point.y, this);
    menu.DestroyMenu();
}

void CDlgConversations::OnTvnKeydownTree(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    const NMTVKEYDOWN* key = reinterpret_cast<const NMTVKEYDOWN*>(hdr);
    HTREEITEM item = m_Tree.GetSelectedItem();
    PvReply* reply = ReplyOf(item);
    const bool folder = IsFolderItem(item);
    switch (key->wVKey)
    {
    // Insert adds the role that may follow: a PLAYER reply under an NPC reply, an NPC reply under
    // a PLAYER reply or in a folder. The enabling rule is asked as well, which is what keeps
    // looped items out.
    case VK_INSERT:
        if (reply && reply->GetRole() == NPC && IsCommandEnabled(ID_ADD_CHILD_PLAYER))
            AddPlayerReply(MODE_CHILD, nullptr);
        else if (((reply && reply->GetRole() == PLAYER) || folder) && IsCommandEnabled(ID_ADD_CHILD_NPC))
            AddNpcReply(MODE_CHILD, nullptr);
        break;
    case VK_DELETE:
        if (!IsCommandEnabled(ID_DELETE))
            break;
        if (reply)
            DeleteSelectedReply();
        else if (folder)
            DeleteFolder();
        break;
    // The numeric pad's plus adds a sibling, so here the new reply takes the selected reply's own
    // role, the opposite of Insert.
    case VK_ADD:
        if (reply && reply->GetRole() == PLAYER && IsCommandEnabled(ID_ADD_NEXT_PLAYER))
            AddPlayerReply(MODE_NEXT, nullptr);
        else if (reply && reply->GetRole() == NPC && IsCommandEnabled(ID_ADD_NEXT_NPC))
            AddNpcReply(MODE_NEXT, nullptr);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Menu commands

void CDlgConversations::OnAddChildPlayerReply() { AddPlayerReply(MODE_CHILD, nullptr); }
void CDlgConversations::OnAddChildNpcReply() { AddNpcReply(MODE_CHILD, nullptr); }
void CDlgConversations::OnAddNextPlayerReply() { AddPlayerReply(MODE_NEXT, nullptr); }
void CDlgConversations::OnAddNextNpcReply() { AddNpcReply(MODE_NEXT, nullptr); }

void CDlgConversations::OnDelete()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (IsFolderItem(item))
        DeleteFolder();
    else if (ReplyOf(item))
        DeleteSelectedReply();
}

void CDlgConversations::OnAddFolder()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!item)
        return;
    const CStr path = ItemFolderPath(item);
    if (path.empty())
        return;
    ReplyFolderList* folders = m_Replies.GetFolderList();
    CStr name = folders->AskNewFolderName(CStr(), path);
    if (name.empty())
        return;
    // The model is asked again after the dialog: the parent must exist and must not yet hold a
    // child of that name. Only a folder the model has accepted gets a tree item, and only then is
    // the file marked as changed.
    Object* parent = folders->FindFolder(path);
    if (!parent || parent->FindChild(name))
        return;
    if (Object* folder = folders->AddFolder(name, parent))
    {
        AddFolderToTree(folder);
        SetModified(true);
    }
}

void CDlgConversations::OnRenameFolder()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!IsFolderItem(item))
        return;
    HTREEITEM parentItem = m_Tree.GetParentItem(item);
    // The root folder's item has no parent item, so its parent path stays empty and the rename
    // stops here. Otherwise the path tells the dialog among which siblings the new name must fit.
    const CStr parentPath = parentItem ? ItemFolderPath(parentItem) : CStr();
    if (parentPath.empty())
        return;
    ReplyFolderList* folders = m_Replies.GetFolderList();
    Object* folder = folders->FindFolder(ItemFolderPath(item));
    if (!folder)
        return;
    const CStr current = folder->GetName();
    CStr name = folders->AskNewFolderName(current, parentPath);
    if (name.empty() || name == current)
        return;
    // The model goes first: if it refuses, the item keeps its old text and the file is not marked
    // as changed.
    if (!folders->RenameFolder(folder, name))
        return;
    m_Tree.SetItemText(item, name.c_str());
    SetModified(true);
}

// ---------------------------------------------------------------------------
// Adding replies

bool CDlgConversations::AddPlayerReply(int mode, PvReply* pasted)
{
    // A null pasted means that a blank reply is to be created; an invalid one is turned away
    // before anything has changed.
    if (pasted && !pasted->IsValid())
        return false;
    HTREEITEM item = m_Tree.GetSelectedItem();
    PvReply* reply = nullptr;
    if (item && !IsFolderItem(item))
    {
        reply = ReplyOf(item);
        if (!reply)
            return false;
    }
    if (reply)
    {
        // The sibling is added under the selected item's parent. An NPC reply is refused, since
        // its parent is a folder or a PLAYER reply and neither takes a PLAYER reply as a child.
        if (mode == MODE_NEXT)
        {
            if (reply->GetRole() == NPC)
                return false;
            return InsertReply(PLAYER, m_Tree.GetParentItem(item), pasted);
        }
        if (reply->GetRole() == NPC)
            return InsertReply(PLAYER, item, pasted);
        // A PLAYER reply that has its answer passes the new reply on to that answer. With PLAYER p
        // answered by NPC n, adding at p makes the new reply a child of n, next to n's other
        // options.
        if (HTREEITEM first = m_Tree.GetChildItem(item))
        {
            PvReply* child = ReplyOf(first);
            if (!child || child->GetRole() != NPC)
                return false;
            return InsertReply(PLAYER, first, pasted);
        }
    }
    // No reply selected, or a PLAYER reply without an answer: the answer
    // comes first, the new PLAYER reply goes under it.
    HTREEITEM npc = CreateReply(NPC, item);
    if (!npc)
        return false;
    return InsertReply(PLAYER, npc, pasted);
}

// Works out one target item and leaves the rest to InsertReply. As a child, the reply goes
// straight under a folder or a PLAYER reply; below an NPC reply it goes under the first PLAYER
// child, and a "..." PLAYER reply is made when there is none.
bool CDlgConversations::AddNpcReply(int mode, PvReply* pasted)
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    PvReply* reply = nullptr;
    if (item && !IsFolderItem(item))
    {
        reply = ReplyOf(item);
        if (!reply)
            return false;
    }
    HTREEITEM target = nullptr;
    if (mode == MODE_CHILD)
    {
        if (reply && reply->GetRole() == NPC)
        {
            target = m_Tree.GetChildItem(item);
            if (!target)
            {
                PvReply* player = new PvReply;
                player->SetRole(PLAYER);
                player->SetText("...");
                player->SetFolder(FolderOfItem(item));
                target = AddReplyUnder(player, DefaultNameForNewReply(PLAYER), item);
                // AddReplyUnder hands the reply to the model only when it succeeds. On null the
                // reply still belongs to this method and has to be deleted here.
                if (!target)
                {
                    delete player;
                    return false;
                }
            }
        }
        else
            target = item ? item : RootFolderItem();
    }
    else
    {
        if (reply && reply->GetRole() == PLAYER)
            return false;
        // With a folder or nothing selected there is no sibling to stand beside, so the reply goes
        // to the root folder, even when another folder is selected.
        target = reply ? m_Tree.GetParentItem(item) : RootFolderItem();
    }
    return InsertReply(NPC, target, pasted);
}

// Builds a blank reply with a default name and the text "...", then lets AddReplyUnder enter it in
// the model and the tree. Returns the new item, or null with the reply deleted again.
HTREEITEM CDlgConversations::CreateReply(int role, HTREEITEM item)
{
    if (role != PLAYER && role != NPC)
        return nullptr;
    const CStr name = DefaultNameForNewReply(role);
    PvReply* reply = new PvReply;
    reply->SetRole(static_cast<ReplyRole>(role));
    reply->SetText("...");
    Object* folder = FolderOfItem(item);
    // Without a folder item to go by the reply is filed at the root; a
    // reply without a folder would not be written to the file.
    reply->SetFolder(folder ? folder : m_Replies.GetFolderList()->GetRootFolder());
    HTREEITEM added = AddReplyUnder(reply, name, item);
    if (!added)
        delete reply;
    return added;
}

// The role counts only for a blank reply; a pasted one brings its own. TVI_ROOT is a marker and
// not a real item, so it has no reply or folder to read and is refused.
bool CDlgConversations::InsertReply(int role, HTREEITEM item, PvReply* pasted)
{
    if ((role != PLAYER && role != NPC) || item == TVI_ROOT)
        return false;
    if (!pasted)
        return CreateReply(role, item) != nullptr;
    return InsertPastedReply(item, pasted);
}

void CDlgConversations::RemoveMissingNextReplies(PvReply* reply)
{
    if (!reply)
        return;
    // Drops the following names the model does not know and keeps the order of the rest: of a, b,
    // c with b unknown, a and c remain. The list is written back only when its length has changed,
    // here from 3 to 2.
    std::vector<CStr> kept;
    for (const CStr& name : reply->GetNextReplies())
        if (m_Replies.FindReply(name))
            kept.push_back(name);
    if (kept.size() != reply->GetNextReplies().size())
        reply->SetNextReplies(kept);
}

void CDlgConversations::SetReplyFolderFromItem(PvReply* reply, HTREEITEM item)
{
    if (!reply || !item || item == TVI_ROOT)
        return;
    Object* folder = FolderOfItem(item);
    if (folder)
    {
        // A folder item decides the folder outright. A reply item only supplies one to a reply
        // that has none, so linking a reply under another folder's reply does not move it there.
        if (reply->GetFolder() == folder || (!IsFolderItem(item) && reply->GetFolder()))
            return;
        reply->SetFolder(folder);
    }
    else if (!reply->GetFolder())
        reply->SetFolder(m_Replies.GetFolderList()->GetRootFolder());
}

HTREEITEM CDlgConversations::AddReplyUnder(PvReply* reply, const CStr& name, HTREEITEM item)
{
    if (!reply || (reply->GetRole() != PLAYER && reply->GetRole() != NPC) || item == TVI_ROOT)
        return nullptr;
    PvReply* parent = ReplyOf(item);
    // The reply is made ready before the model sees it: unknown following names go and its folder
    // is set. The model is then asked before the tree, so a refusal leaves no item behind.
    RemoveMissingNextReplies(reply);
    SetReplyFolderFromItem(reply, item);
    if (!m_Replies.AddReply(reply, name, parent ? parent->GetName() : CStr()))
        return nullptr;
    // The other places that show the parent, taken before the new item's
    // sub-tree can add more of them (those would be loops, shown as leaves).
    std::vector<HTREEITEM> others;
    if (parent)
        CollectOccurrences(parent, nullptr, others);
    HTREEITEM added = AddReplyToTree(reply, item ? item : RootFolderItem());
    if (!added)
    {
        // The tree could not show the reply, so it is taken out of the model again and the two
        // stay in step. The caller then still owns it and deletes it.
        m_Replies.RemoveReplyByName(reply->GetName(), false);
        return nullptr;
    }
    // The parent may be shown in several places, and each open one needs the new child too. With
    // the parent shown three times, once as a looped leaf, the reply appears twice: under item and
    // under the other open place.
    for (HTREEITEM other : others)
        if (other != item && !IsLoopedItem(other))
            AddReplyToTree(reply, other);
    m_Tree.SelectItem(added);
    m_Tree.Invalidate();
    SetModified(true);
    return added;
}

// Counterpart of AddReplyUnder without the call that adds the reply to the model: it only sets the
// folder, adds the items and enters the name in the parent's list. Under a folder there is no list
// to change.
HTREEITEM CDlgConversations::LinkReplyUnder(PvReply* reply, HTREEITEM item)
{
    if (!reply || !reply->IsValid() || item == TVI_ROOT)
        return nullptr;
    SetReplyFolderFromItem(reply, item);
    PvReply* parent = ReplyOf(item);
    std::vector<HTREEITEM> others;
    if (parent)
        CollectOccurrences(parent, nullptr, others);
    HTREEITEM added = AddReplyToTree(reply, item ? item : RootFolderItem());
    if (!added)
        return nullptr;
    if (parent)
    {
        // The name is linked only once the first item exists, so a failure above leaves the
        // parent's list as it was.
        parent->AddNextReply(reply->GetName());
        for (HTREEITEM other : others)
            if (other != item && !IsLoopedItem(other))
                AddReplyToTree(reply, other);
    }
    m_Tree.SelectItem(added);
    m_Tree.Invalidate();
    SetModified(true);
    return added;
}

// ---------------------------------------------------------------------------
// Deleting

void CDlgConversations::DeleteSelectedReply()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    PvReply* reply = ReplyOf(item);
    if (!reply)
        return;
    HTREEITEM parentItem = m_Tree.GetParentItem(item);
    PvReply* parent = ReplyOf(parentItem);
    // An empty parent name means that the reply stands at a folder's root. The looped test needs
    // the parent item, because the same reply can be an open item in one place and a looped leaf
    // in another.
    DeleteOccurrence(reply, parent ? parent->GetName() : CStr(), true, IsLoopedAt(reply, parentItem));
}

bool CDlgConversations::DeleteOccurrence(PvReply* reply, const CStr& parentName, bool ask, bool looped)
{
    if (!reply || !reply->IsValid())
        return false;
    // Deleting a looped leaf only cuts one link and nothing below it, so no question is asked.
    // Otherwise Cancel is the default button, and a refusal returns true: false is kept for an
    // invalid reply or a first step that fails.
    if (!looped && ask)
    {
        const char* text = reply->GetNextReplies().empty() ? "Реплика будет удалена. Продолжить?"
                                                            : "Все дочерние реплики будут удалены. Продолжить?";
        if (Ask(text, "Удаление", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
            return true;
    }
    // Depth first through what follows, with a stack of our own (a
    // dialogue can be deeper than the thread's stack). A reply is visited
    // once per parent it is cut from: with loops in the data the same step
    // would otherwise come round again. Whether another folder uses a reply
    // is judged by the folder the reply had when the delete began: a reply
    // that stays moves to that other folder, and the walk may come back to
    // it through a loop or a shared continuation.
    struct Step
    {
        // Steps hold names, not pointers, because a reply waiting on the stack can be deleted by
        // an earlier step. It is looked up when its turn comes and skipped if it is gone.
        CStr name;
        CStr parentName;
        bool looped;
    };
    std::vector<Step> steps;
    std::set<std::pair<std::string, std::string>> done;
    std::map<const PvReply*, Object*> startFolder;
    bool first = true;
    steps.push_back({reply->GetName(), parentName, looped});
    while (!steps.empty())
    {
        Step step = steps.back();
        steps.pop_back();
        PvReply* r = first ? reply : m_Replies.FindReply(step.name);
        // The key is the pair of reply and parent: a reply shared by two parents may come up once
        // for each, while a loop that returns to the same pair ends here.
        if (!r || !done.insert({step.name.c_str(), step.parentName.c_str()}).second)
            continue;
        bool keptGoing = true;
        CStr shownName;
        std::vector<CStr> next;
        // emplace keeps the first value, so a second visit still gets the folder from the first
        // one, even if the reply has moved since.
        Object* folder = startFolder.emplace(r, r->GetFolder()).first->second;
        // The call may delete r, so r must not be used after it. A failure of the first step ends
        // the whole delete; later on only that branch is given up.
        if (!DeleteOneOccurrence(r, folder, step.parentName, step.looped, shownName, next, keptGoing))
        {
            if (first)
                return false;
            continue;
        }
        first = false;
        if (!keptGoing)
            continue;
        // Pushed in reverse so that the replies are popped in list order: for a, b the stack gets
        // b, then a, and a is handled first.
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            steps.push_back({*it, shownName, false});
    }
    // Refilled once, after the walk, since items may still point to replies that were deleted on
    // the way.
    RefillTree();
    SetModified(true);
    return true;
}

// Decides between removing the reply and cutting one link. A reply in folder F, cut from P and
// also following Q, leaves the model if Q is in F too; if Q is in G, it moves to G and only P
// loses it. A looped occurrence is only ever cut.
bool CDlgConversations::DeleteOneOccurrence(PvReply* reply, Object* startFolder, const CStr& parentName, bool looped,
                                            CStr& shownName, std::vector<CStr>& next, bool& goOn)
{
    // Both are copied first, because removing the reply below destroys what they are read from.
    next = reply->GetNextReplies();
    const CStr name = reply->GetName();
    const std::vector<CStr> parents = m_Replies.GetParents(reply);
    bool otherFolderParent = false;
    PvReply* lastOther = nullptr;
    for (const CStr& p : parents)
    {
        if (p == parentName)
            continue;
        PvReply* parent = m_Replies.FindReply(p);
        if (!parent)
            continue;
        lastOther = parent;
        if (parent->GetFolder() != startFolder)
            otherFolderParent = true;
    }
    if (!looped && !otherFolderParent)
    {
        if (!m_Replies.RemoveReplyByName(name, true))
            return false;
        // The reply is gone: what follows it is cut from no parent.
        shownName = CStr();
        goOn = true;
        return true;
    }
    // The reply moves to the folder of the last other parent found, or keeps its own when there is
    // none. Going through the folder's item makes SetReplyFolderFromItem set the folder even
    // though the reply already has one.
    Object* folder = lastOther ? lastOther->GetFolder() : reply->GetFolder();
    SetReplyFolderFromItem(reply, FindItemForFolder(folder));
    // An empty parent name means the occurrence stood at a folder's root, so there is no link to
    // cut.
    if (!parentName.empty())
    {
        PvReply* parent = m_Replies.FindReply(parentName);
        if (!parent)
            return false;
        parent->RemoveNextReply(name);
    }
    shownName = name;
    // A looped leaf shows nothing below it, so the walk does not go past it.
    goOn = !looped;
    return true;
}

void CDlgConversations::DeleteFolder()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!IsFolderItem(item))
        return;
    const char* text = m_Tree.GetChildItem(item) ? "Папка будет удалена со всеми вложенными папками и репликами. Продолжить?"
                                                 : "Папка будет удалена. Продолжить?";
    if (Ask(text, "Удаление", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    // The model deletes first; the refill must follow at once, because the items below the folder
    // still point to its replies.
    m_Replies.GetFolderList()->DeleteFolder(ItemFolderPath(item), true);
    RefillTree();
    SetModified(true);
}
