// The reply tree built from the model: folders first, then the replies that
// stand at each folder's root with everything that follows them, a loop
// shown once as a leaf.
#include "DlgConversations.h"

#include "core/Log.h"
#include "core/clazz.h"

#include <algorithm>
#include <unordered_set>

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
        for (const auto& folder : m_Fill->folders)
            if (folder.first == folderItem)
            {
                auto facts = m_Fill->facts.find(reply);
                return facts != m_Fill->facts.end() && facts->second.lastShown >= folder.second;
            }
    std::vector<HTREEITEM> found;
    for (HTREEITEM c = m_Tree.GetChildItem(folderItem); c && found.empty(); c = m_Tree.GetNextSiblingItem(c))
        CollectOccurrences(const_cast<PvReply*>(reply), c, found);
    return !found.empty();
}

void CDlgConversations::NoteShown(const PvReply* reply)
{
    if (m_Fill)
        m_Fill->facts[reply].lastShown = ++m_Fill->clock;
}

// ---------------------------------------------------------------------------
// Building

namespace {

std::string_view NameKey(const CStr& name)
{
    return std::string_view(name.c_str(), static_cast<size_t>(name.length()));
}

}  // namespace

void CDlgConversations::BuildFillState(FillState& fill)
{
    const PvRepliesManager::ReplyList& all = m_Replies.GetReplies();
    fill.byName.reserve(all.size());
    fill.facts.reserve(all.size());
    for (PvReply* reply : all)
    {
        fill.byName.emplace(NameKey(reply->GetName()), reply);
        fill.facts[reply];
        fill.byFolder[reply->GetFolder()].push_back(reply);
    }
    for (PvReply* reply : all)
    {
        ReplyFacts& facts = fill.facts.find(reply)->second;
        facts.named = fill.byName.find(NameKey(reply->GetName()))->second;
        for (const CStr& name : reply->GetNextReplies())
        {
            auto child = fill.byName.find(NameKey(name));
            if (child == fill.byName.end())
                continue;
            facts.following.push_back(child->second);
            fill.facts.find(child->second)->second.parentFolders.push_back(facts.named->GetFolder());
        }
    }
}

PvReply* CDlgConversations::ResolveName(const CStr& name)
{
    if (!m_Fill)
        return m_Replies.FindReply(name);
    auto found = m_Fill->byName.find(NameKey(name));
    return found == m_Fill->byName.end() ? nullptr : found->second;
}

bool CDlgConversations::FillReachesItself(PvReply* reply)
{
    const PvReply* target = m_Fill->facts.find(reply)->second.named;
    std::unordered_set<const PvReply*> searched;
    std::vector<PvReply*> stack(1, reply);
    while (!stack.empty())
    {
        PvReply* r = stack.back();
        stack.pop_back();
        if (!searched.insert(r).second)
            continue;
        for (PvReply* next : m_Fill->facts.find(r)->second.following)
        {
            if (next == target)
                return true;
            stack.push_back(next);
        }
    }
    return false;
}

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
    BuildFillState(fill);
    m_Fill = &fill;
    AddFolderToTree(m_Replies.GetFolderList()->GetRootFolder());
    m_Fill = nullptr;

    HTREEITEM again = selectedPath.empty() ? nullptr : FindItemByPath(selectedPath);
    if (!again && !parentPath.empty())
        again = FindItemByPath(parentPath);
    if (again)
        m_Tree.SelectItem(again);
    ShowFolderStates(TVI_ROOT);
    m_Tree.Invalidate();
    m_TreeEventsEnabled = true;
}

void CDlgConversations::ShowFolderStates(HTREEITEM parent)
{
    for (HTREEITEM item = m_Tree.GetChildItem(parent); item; item = m_Tree.GetNextSiblingItem(item))
    {
        if (!IsFolderItem(item))
            continue;
        int image = m_Tree.GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDPARTIAL) ? IMAGE_FOLDER_OPEN : IMAGE_FOLDER;
        m_Tree.SetItemImage(item, image, image);
        ShowFolderStates(item);
    }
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
        m_Fill->folders.push_back({item, m_Fill->clock + 1});
    for (Object* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
        AddFolderToTree(child);
    if (m_Fill)
    {
        // A copy: the replies' folders stay as they are during a fill.
        const std::vector<PvReply*> inFolder = m_Fill->byFolder[folder];
        for (PvReply* reply : inFolder)
            AddReplyToTree(reply, item);
        m_Fill->folders.pop_back();
    }
    else
        for (PvReply* reply : m_Replies.GetRepliesInFolder(folder))
            AddReplyToTree(reply, item);
    return item;
}

bool CDlgConversations::BelongsAtFolderRoot(PvReply* reply, HTREEITEM folderItem)
{
    bool anyInOwnFolder = false;
    bool allInOwnFolder = true;
    auto judge = [&](const Object* parentFolder) {
        if (parentFolder == reply->GetFolder())
            anyInOwnFolder = true;
        else
            allInOwnFolder = false;
    };
    if (m_Fill)
    {
        // Parents are found through the reply's name, so a duplicate name
        // shares the first one's parents, as the model's lookups do.
        const ReplyFacts& named = m_Fill->facts.find(m_Fill->facts.find(reply)->second.named)->second;
        for (const Object* folder : named.parentFolders)
            judge(folder);
    }
    else
        for (const CStr& name : m_Replies.GetParents(reply))
            if (PvReply* parent = m_Replies.FindReply(name))
                judge(parent->GetFolder());
    if (!anyInOwnFolder)
        return true;
    if (!allInOwnFolder)
        return false;
    // The item of the reply's own folder: during a fill the folder being
    // filled, which is the one the reply was found in.
    HTREEITEM own = m_Fill ? folderItem : FindItemForFolder(reply->GetFolder());
    if (own && OccursBelowFolderItem(reply, own))
        return false;
    return m_Fill ? FillReachesItself(reply) : m_Replies.IsReachable(reply->GetName(), reply);
}

HTREEITEM CDlgConversations::InsertReplyItem(PvReply* reply, HTREEITEM parent, bool looped)
{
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
    const bool looped = IsLoopedAt(reply, parent);
    HTREEITEM first = InsertReplyItem(reply, parent, looped);
    if (!first || looped)
        return first;

    // Depth first in the order of the following lists, with a stack of our
    // own: a dialogue can be far deeper than the thread's stack allows.
    // Whether a reply comes back to an ancestor is asked of the chain of
    // replies this walk has shown (each known by the reply its name finds,
    // so equal names are equal) and of the ancestors the first item has in
    // the tree already, collected once.
    std::vector<const PvReply*> above;
    for (HTREEITEM i = parent; i && !IsFolderItem(i); i = m_Tree.GetParentItem(i))
        if (PvReply* shown = ReplyOf(i))
            above.push_back(ResolveName(shown->GetName()));
    struct Link
    {
        const PvReply* reply;
        int up;  // index of the parent's link, -1 for the first item
    };
    auto named = [&](PvReply* r) -> const PvReply* {
        return m_Fill ? m_Fill->facts.find(r)->second.named : m_Replies.FindReply(r->GetName());
    };
    std::vector<Link> chain;
    chain.push_back({named(reply), -1});
    struct Pending
    {
        PvReply* reply;
        HTREEITEM parent;
        int link;  // the parent's link
    };
    std::vector<Pending> stack;
    auto pushFollowing = [&](PvReply* r, HTREEITEM item, int link) {
        if (m_Fill)
        {
            const std::vector<PvReply*>& next = m_Fill->facts.find(r)->second.following;
            for (auto it = next.rbegin(); it != next.rend(); ++it)
                if ((*it)->IsValid())
                    stack.push_back({*it, item, link});
            return;
        }
        const std::vector<CStr>& next = r->GetNextReplies();
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (PvReply* child = m_Replies.FindReply(*it))
                if (child->IsValid())
                    stack.push_back({child, item, link});
    };
    auto comesBack = [&](const PvReply* target, int link) {
        for (int i = link; i >= 0; i = chain[i].up)
            if (chain[i].reply == target)
                return true;
        return std::find(above.begin(), above.end(), target) != above.end();
    };
    pushFollowing(reply, first, 0);
    while (!stack.empty())
    {
        Pending p = stack.back();
        stack.pop_back();
        const PvReply* asNamed = named(p.reply);
        const bool back = comesBack(asNamed, p.link);
        HTREEITEM item = InsertReplyItem(p.reply, p.parent, back);
        if (!item || back)
            continue;
        chain.push_back({asNamed, p.link});
        pushFollowing(p.reply, item, static_cast<int>(chain.size()) - 1);
    }
    return first;
}
