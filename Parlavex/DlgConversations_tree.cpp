// The reply tree built from the model: folders first, then the replies that
// stand at each folder's root with everything that follows them, a loop
// shown once as a leaf.
#include "DlgConversations.h"

#include "core/Log.h"
#include "core/clazz.h"

// ---------------------------------------------------------------------------
// Paths and lookups

CStr CDlgConversations::ItemPath(HTREEITEM item)
{
    return GetTreeItemPath(&m_TreePaths, TreeCtrlFolderTree::ToItem(item));
}

CStr CDlgConversations::ItemFolderPath(HTREEITEM item)
{
    return GetTreeItemFolderPath(&m_TreePaths, TreeCtrlFolderTree::ToItem(item));
}

HTREEITEM CDlgConversations::FindItemByPath(const CStr& path)
{
    return TreeCtrlFolderTree::ToHandle(FindTreeItemByPath(&m_TreePaths, path));
}

HTREEITEM CDlgConversations::FindItemForFolder(const Object* folder)
{
    return TreeCtrlFolderTree::ToHandle(FindTreeItemForFolder(&m_TreePaths, folder));
}

HTREEITEM CDlgConversations::RootFolderItem()
{
    return FindItemForFolder(m_Replies.GetFolderList()->GetRootFolder());
}

Object* CDlgConversations::FolderOfItem(HTREEITEM item)
{
    if (!item || item == TVI_ROOT)
        return nullptr;
    CStr path = ItemFolderPath(item);
    return path.empty() ? nullptr : m_Replies.GetFolderList()->FindFolder(path);
}

bool CDlgConversations::IsLiveFolder(const Object* folder) const
{
    if (!folder)
        return false;
    std::vector<const Object*> stack(1, m_Replies.GetFolderList()->GetRootFolder());
    while (!stack.empty())
    {
        const Object* f = stack.back();
        stack.pop_back();
        if (f == folder)
            return true;
        for (const Object* c = f->GetFirstChild(); c; c = c->GetNextSibling())
            stack.push_back(c);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Loops

bool CDlgConversations::IsLoopedAt(const PvReply* reply, HTREEITEM item)
{
    if (!reply || !item || item == TVI_ROOT)
        return false;
    for (HTREEITEM i = item; i && !IsFolderItem(i); i = m_Tree.GetParentItem(i))
        if (PvReply* shown = ReplyOf(i))
            if (shown->GetName() == reply->GetName())
                return true;
    return false;
}

bool CDlgConversations::IsLoopedItem(HTREEITEM item)
{
    PvReply* reply = ReplyOf(item);
    return reply && IsLoopedAt(reply, m_Tree.GetParentItem(item));
}

// ---------------------------------------------------------------------------
// Occurrences

void CDlgConversations::CollectOccurrences(PvReply* reply, HTREEITEM start, std::vector<HTREEITEM>& items)
{
    if (!reply)
        return;
    // An explicit stack: shared continuations can make the tree deep.
    std::vector<HTREEITEM> stack;
    if (!start || start == TVI_ROOT)
    {
        std::vector<HTREEITEM> top;
        for (HTREEITEM i = m_Tree.GetRootItem(); i; i = m_Tree.GetNextSiblingItem(i))
            top.push_back(i);
        stack.assign(top.rbegin(), top.rend());
    }
    else
        stack.push_back(start);
    while (!stack.empty())
    {
        HTREEITEM item = stack.back();
        stack.pop_back();
        if (ReplyOf(item) == reply)
            items.push_back(item);
        std::vector<HTREEITEM> children;
        for (HTREEITEM c = m_Tree.GetChildItem(item); c; c = m_Tree.GetNextSiblingItem(c))
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

bool CDlgConversations::OccursBelowFolderItem(const PvReply* reply, HTREEITEM folderItem)
{
    if (m_Fill)
        for (size_t i = 0; i < m_Fill->folderItems.size(); ++i)
            if (m_Fill->folderItems[i] == folderItem)
                return m_Fill->shownBelow[i].count(reply) != 0;
    std::vector<HTREEITEM> found;
    for (HTREEITEM c = m_Tree.GetChildItem(folderItem); c && found.empty(); c = m_Tree.GetNextSiblingItem(c))
        CollectOccurrences(const_cast<PvReply*>(reply), c, found);
    return !found.empty();
}

void CDlgConversations::NoteShown(const PvReply* reply)
{
    if (m_Fill)
        for (auto& shown : m_Fill->shownBelow)
            shown.insert(reply);
}

// ---------------------------------------------------------------------------
// Building

void CDlgConversations::RefillTree()
{
    m_TreeEventsEnabled = false;
    HTREEITEM selected = m_Tree.GetSelectedItem();
    CStr selectedPath = selected ? ItemPath(selected) : CStr();
    HTREEITEM parent = selected ? m_Tree.GetParentItem(selected) : nullptr;
    CStr parentPath = parent ? ItemPath(parent) : CStr();

    m_Tree.DeleteAllItems();
    ClearReplyEdits();
    FillState fill;
    m_Fill = &fill;
    AddFolderToTree(m_Replies.GetFolderList()->GetRootFolder());
    m_Fill = nullptr;

    HTREEITEM again = selectedPath.empty() ? nullptr : FindItemByPath(selectedPath);
    if (!again && !parentPath.empty())
        again = FindItemByPath(parentPath);
    if (again)
        m_Tree.SelectItem(again);
    m_Tree.Invalidate();
    m_TreeEventsEnabled = true;
}

HTREEITEM CDlgConversations::AddFolderToTree(Object* folder)
{
    if (!folder)
    {
        KLOG(LOG_LEVEL_INFO, "CDlgConversations::AddFolderToTree error - cannot add null folder");
        return nullptr;
    }
    HTREEITEM parent = nullptr;
    if (Object* parentFolder = folder->GetParent())
        parent = FindItemForFolder(parentFolder);
    else if (FolderList::IsRootName(folder->GetName()))
        parent = TVI_ROOT;
    if (!parent)
    {
        KLOG(LOG_LEVEL_INFO, CStr("CDlgConversations::AddFolderToTree error - cannot add folder ") +
                                 folder->GetName() + " - null parent");
        return nullptr;
    }
    HTREEITEM after = TVI_FIRST;
    for (HTREEITEM c = m_Tree.GetChildItem(parent); c; c = m_Tree.GetNextSiblingItem(c))
        if (IsFolderItem(c))
            after = c;
    HTREEITEM item = m_Tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                       folder->GetName().c_str(), IMAGE_FOLDER, IMAGE_FOLDER, 0, 0,
                                       static_cast<LPARAM>(FOLDER_ITEM_DATA), parent, after);
    if (!item)
    {
        KLOG(LOG_LEVEL_INFO, CStr("CDlgConversations::AddFolderToTree error - cannot add folder ") +
                                 folder->GetName() + " to tree");
        return nullptr;
    }
    if (m_Fill)
    {
        m_Fill->folderItems.push_back(item);
        m_Fill->shownBelow.emplace_back();
    }
    for (Object* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
        AddFolderToTree(child);
    for (PvReply* reply : m_Replies.GetRepliesInFolder(folder))
        AddReplyToTree(reply, item);
    if (m_Fill)
    {
        // What was shown below this folder is below its parents as well,
        // which took it in as it was added.
        m_Fill->folderItems.pop_back();
        m_Fill->shownBelow.pop_back();
    }
    return item;
}

bool CDlgConversations::BelongsAtFolderRoot(PvReply* reply, HTREEITEM folderItem)
{
    bool anyInOwnFolder = false;
    bool allInOwnFolder = true;
    for (const CStr& name : m_Replies.GetParents(reply))
    {
        PvReply* parent = m_Replies.FindReply(name);
        if (!parent)
            continue;
        if (parent->GetFolder() == reply->GetFolder())
            anyInOwnFolder = true;
        else
            allInOwnFolder = false;
    }
    if (!anyInOwnFolder)
        return true;
    if (!allInOwnFolder)
        return false;
    // The item of the reply's own folder: during a fill the folder being
    // filled, which is the one the reply was found in.
    HTREEITEM own = m_Fill ? folderItem : FindItemForFolder(reply->GetFolder());
    if (own && OccursBelowFolderItem(reply, own))
        return false;
    return m_Replies.IsReachable(reply->GetName(), reply);
}

HTREEITEM CDlgConversations::InsertReplyItem(PvReply* reply, HTREEITEM parent, bool& looped)
{
    looped = IsLoopedAt(reply, parent);
    int image;
    if (reply->GetRole() == PLAYER)
        image = looped ? IMAGE_PLAYER_LOOP : IMAGE_PLAYER;
    else
        image = looped ? IMAGE_NPC_LOOP : IMAGE_NPC;
    HTREEITEM item = m_Tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                       reply->GetText().c_str(), image, image, 0, 0, reinterpret_cast<LPARAM>(reply),
                                       parent, TVI_LAST);
    if (item)
        NoteShown(reply);
    return item;
}

HTREEITEM CDlgConversations::AddReplyToTree(PvReply* reply, HTREEITEM parent)
{
    if (!reply || !reply->IsValid() || !parent)
        return nullptr;
    if (IsFolderItem(parent) && !BelongsAtFolderRoot(reply, parent))
        return nullptr;
    bool looped = false;
    HTREEITEM first = InsertReplyItem(reply, parent, looped);
    if (!first || looped)
        return first;
    // Depth first in the order of the following lists, with a stack of our
    // own: a dialogue can be far deeper than the thread's stack allows.
    struct Pending
    {
        PvReply* reply;
        HTREEITEM parent;
    };
    std::vector<Pending> stack;
    auto pushFollowing = [&](PvReply* r, HTREEITEM item) {
        const std::vector<CStr>& next = r->GetNextReplies();
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (PvReply* child = m_Replies.FindReply(*it))
                if (child->IsValid())
                    stack.push_back({child, item});
    };
    pushFollowing(reply, first);
    while (!stack.empty())
    {
        Pending p = stack.back();
        stack.pop_back();
        HTREEITEM item = InsertReplyItem(p.reply, p.parent, looped);
        if (item && !looped)
            pushFollowing(p.reply, item);
    }
    return first;
}
