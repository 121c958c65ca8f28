// The reply tree built from the model: folders first, then the replies that
// stand at each folder's root with everything that follows them, a loop
// shown once as a leaf.
#include "DlgConversations.h"

#include "core/Log.h"
#include "core/clazz.h"

#include <algorithm>
#include <cstring>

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

// Goes by path text, so it can find an item again after the tree was rebuilt and the old handles
// died.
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

// Goes from item to path to model folder. A null item, TVI_ROOT or an item with an empty folder
// path answers null.
Object* CDlgConversations::FolderOfItem(HTREEITEM item)
{
    if (!item || item == TVI_ROOT)
        return nullptr;
    CStr path = ItemFolderPath(item);
    return path.empty() ? nullptr : m_Replies.GetFolderList()->FindFolder(path);
}

// Compares the pointer with the folders reached from the root and never dereferences it, so a
// pointer kept from before a folder was deleted can be asked about.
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
    // Climbs from the item itself up to the nearest folder item. Names are compared, not pointers,
    // so two replies with one name count as the same reply.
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
    // Starts at the parent, because the item would otherwise match its own name and every reply
    // would look looped.
    return reply && IsLoopedAt(reply, m_Tree.GetParentItem(item));
}

// ---------------------------------------------------------------------------
// Occurrences

void CDlgConversations::CollectOccurrences(PvReply* reply, HTREEITEM start, std::vector<HTREEITEM>& items)
{
    // Appends to items without clearing it, in display order, start included. Items match by reply
    // pointer here, so a duplicate with the same name is not collected.
    if (!reply)
        return;
    // An explicit stack: shared continuations can make the tree deep.
    std::vector<HTREEITEM> stack;
    if (!start || start == TVI_ROOT)
    {
        std::vector<HTREEITEM> top;
        for (HTREEITEM i = m_Tree.GetRootItem(); i; i = m_Tree.GetNextSiblingItem(i))
            top.push_back(i);
        // Pushed in reverse so that the first is popped first: top items A, B go on as B, A, and A
        // with all its descendants is visited before B.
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

// During a fill this is answered from clock stamps instead of a tree walk. Folders fill depth
// first, so whatever is inserted while a folder is on the open list lands below it. A folder
// opened at clock 7 stores 8: a reply stamped 8 or later stands below it, one last stamped 7 does
// not.
bool CDlgConversations::OccursBelowFolderItem(const PvReply* reply, HTREEITEM folderItem, uint32_t index)
{
    if (m_Fill)
        for (const auto& folder : m_Fill->folders)
            if (folder.first == folderItem)
                return m_Fill->replies[index].lastShown >= folder.second;
    // Outside a fill, or for a folder not on the open list, the tree is searched child by child,
    // stopping after the first child that holds the reply.
    std::vector<HTREEITEM> found;
    for (HTREEITEM c = m_Tree.GetChildItem(folderItem); c && found.empty(); c = m_Tree.GetNextSiblingItem(c))
        CollectOccurrences(const_cast<PvReply*>(reply), c, found);
    return !found.empty();
}

// ---------------------------------------------------------------------------
// Building

namespace {

// FNV-1a over a NUL-terminated name, measuring it on the way: one pass over
// bytes that are read here for the first time in the fill.
size_t HashName(const char* name, size_t& length)
{
    uint64_t hash = 14695981039346656037ull;
    const char* c = name;
    // The cast keeps bytes above 127 from being sign-extended into the hash where char is signed.
    for (; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    length = static_cast<size_t>(c - name);
    return static_cast<size_t>(hash);
}

}  // namespace

// Linear probing over slots that hold index + 1, with 0 for an empty slot. BuildFillState must
// have run: it makes the slot count a power of two, which the mask needs, and leaves at least half
// the slots empty, which ends the loop for an unknown name.
uint32_t CDlgConversations::FillState::Find(const char* name, size_t length, size_t hash) const
{
    const size_t mask = nameSlots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        const uint32_t entry = nameSlots[slot];
        if (!entry)
            return kNoFillReply;
        const FillReply& r = replies[entry - 1];
        if (r.nameHash == hash && r.nameLength == length && std::memcmp(r.name, name, length) == 0)
            return entry - 1;
    }
}

uint32_t CDlgConversations::FillState::Find(const CStr& name) const
{
    size_t length = 0;
    const size_t hash = HashName(name.c_str(), length);
    return Find(name.c_str(), length, hash);
}

// Flattens the model into index-linked records so that the fill needs no name lookups in the
// model. The records keep bare pointers to the replies' names and texts, so the model must not
// change until the fill is over.
void CDlgConversations::BuildFillState(FillState& fill)
{
    const PvRepliesManager::ReplyList& all = m_Replies.GetReplies();
    fill.replies.resize(all.size());
    size_t slots = 16;
    // Doubles up to at least two slots per reply: 20 replies need 40, so 16 grows to 32 and then
    // 64.
    while (slots < 2 * all.size())
        slots *= 2;
    fill.nameSlots.assign(slots, 0);
    const size_t mask = slots - 1;
    // One pass over the model: each reply's fields, and its name indexed
    // unless an earlier reply holds it already.
    uint32_t index = 0;
    size_t names = 0;
    for (PvReply* reply : all)
    {
        FillReply& r = fill.replies[index];
        r.reply = reply;
        names += reply->GetNextReplies().size();
        r.name = reply->GetName().c_str();
        r.nameHash = HashName(r.name, r.nameLength);
        r.text = reply->GetText().c_str();
        r.folder = reply->GetFolder();
        r.role = reply->GetRole();
        r.valid = r.nameLength > 0 && r.role != ROLE_INVALID;
        // A reply stands for itself unless an earlier one has its name. If replies 2 and 5 share a
        // name, the slot holds 3 and replies[5].named becomes 2.
        r.named = index;
        for (size_t slot = r.nameHash & mask;; slot = (slot + 1) & mask)
        {
            uint32_t& entry = fill.nameSlots[slot];
            if (!entry)
            {
                entry = index + 1;
                break;
            }
            const FillReply& held = fill.replies[entry - 1];
            if (held.nameHash == r.nameHash && held.nameLength == r.nameLength &&
                std::memcmp(held.name, r.name, r.nameLength) == 0)
            {
                r.named = entry - 1;
                break;
            }
        }
        // Indexes are added in model order, which becomes the order in which a folder's replies
        // are tried at its root.
        fill.byFolder[r.folder].push_back(index);
        ++index;
    }
    // The following lists resolved, then the parents' folders gathered per
    // reply named, counted first so that each lands in one flat array.
    std::vector<uint32_t> parentCounts(fill.replies.size() + 1, 0);
    fill.following.reserve(names);
    for (FillReply& r : fill.replies)
    {
        r.firstNext = static_cast<uint32_t>(fill.following.size());
        for (const CStr& name : r.reply->GetNextReplies())
        {
            const uint32_t child = fill.Find(name);
            // A following name that no reply has is dropped here, so names is only an upper bound
            // for the reserve. Find answers the first holder of a name, so later duplicates get no
            // parents of their own.
            if (child == kNoFillReply)
                continue;
            fill.following.push_back(child);
            ++parentCounts[child];
        }
        r.nextCount = static_cast<uint32_t>(fill.following.size()) - r.firstNext;
    }
    // Running sums turn the counts into start offsets: counts 2, 0, 3 give firstParent 0, 2, 2 and
    // a total of 5. parentCounts is then reused as the write position of each reply's range.
    uint32_t start = 0;
    for (size_t i = 0; i < fill.replies.size(); ++i)
    {
        fill.replies[i].firstParent = start;
        start += parentCounts[i];
        parentCounts[i] = fill.replies[i].firstParent;
    }
    fill.parentFolders.resize(start);
    for (const FillReply& r : fill.replies)
        for (uint32_t k = 0; k < r.nextCount; ++k)
        {
            FillReply& child = fill.replies[fill.following[r.firstNext + k]];
            // The folder comes from the first reply with the parent's name, matching the other
            // branch of BelongsAtFolderRoot, which finds parents by name. A parent that lists a
            // child twice is entered twice, which does not alter the verdict there.
            fill.parentFolders[parentCounts[fill.following[r.firstNext + k]]++] = fill.replies[r.named].folder;
            ++child.parentCount;
        }
}

PvReply* CDlgConversations::ResolveName(const CStr& name)
{
    if (!m_Fill)
        return m_Replies.FindReply(name);
    const uint32_t found = m_Fill->Find(name);
    return found == kNoFillReply ? nullptr : m_Fill->replies[found].reply;
}

// Needs a running fill. The starting record is not compared, only the replies that follow, so true
// means a path of at least one step back to the name. Following entries are first holders, hence
// the comparison with named and not with index. For A to B to A, the match comes while B's list is
// read.
bool CDlgConversations::FillReachesItself(uint32_t index)
{
    FillState& fill = *m_Fill;
    const uint32_t target = fill.replies[index].named;
    // Each search stamps the records it met, so none needs clearing.
    const uint32_t search = ++fill.searches;
    std::vector<uint32_t> stack(1, index);
    while (!stack.empty())
    {
        FillReply& r = fill.replies[stack.back()];
        stack.pop_back();
        if (r.searched == search)
            continue;
        r.searched = search;
        for (uint32_t k = 0; k < r.nextCount; ++k)
        {
            const uint32_t next = fill.following[r.firstNext + k];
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
    // Paths are taken before DeleteAllItems, since the handles mean nothing afterwards. The
    // parent's path is the fallback when the selected item does not come back at its old place.
    CStr selectedPath = selected ? ItemPath(selected) : CStr();
    HTREEITEM parent = selected ? m_Tree.GetParentItem(selected) : nullptr;
    CStr parentPath = parent ? ItemPath(parent) : CStr();

    m_Tree.DeleteAllItems();
    ClearReplyEdits();
    FillState fill;
    BuildFillState(fill);
    // While m_Fill is set, the building methods work on the records by index. It points at a
    // local, so it must be null again before this method returns.
    m_Fill = &fill;
    AddFolderToTree(m_Replies.GetFolderList()->GetRootFolder());
    m_Fill = nullptr;

    HTREEITEM again = selectedPath.empty() ? nullptr : FindItemByPath(selectedPath);
    if (!again && !parentPath.empty())
        again = FindItemByPath(parentPath);
    if (again)
        m_Tree.SelectItem(again);
    // Runs after SelectItem, which expands collapsed ancestors of the selected item and so changes
    // which folders count as open.
    ShowFolderStates(TVI_ROOT);
    m_Tree.Invalidate();
    m_TreeEventsEnabled = true;
}

// Descends through folder items only. Reply items are skipped with everything below them, so the
// recursion goes no deeper than the folders nest.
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

// Adds the folder, then its subfolders, then its replies. The parent folder must already have an
// item; a folder without a parent is taken only under a root name. Failures are logged and
// answered with null.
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
    // Ends on the last folder among the children, so folders stay ahead of replies: with F1, F2,
    // R1 present, a new folder goes after F2. Without any folder it goes first.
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
    // Stores the first clock value an item below this folder can get. The entry stays until the
    // folder's own replies are done, so subfolders stack on top of it.
    if (m_Fill)
        m_Fill->folders.push_back({item, m_Fill->clock + 1});
    // Subfolders must come before the folder's replies: OccursBelowFolderItem also counts what
    // they show when a reply is judged for this folder's root.
    for (Object* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
        AddFolderToTree(child);
    if (m_Fill)
    {
        if (auto inFolder = m_Fill->byFolder.find(folder); inFolder != m_Fill->byFolder.end())
            for (uint32_t index : inFolder->second)
                AddReplyItems(m_Fill->replies[index].reply, item, index);
        m_Fill->folders.pop_back();
    }
    else
        for (PvReply* reply : m_Replies.GetRepliesInFolder(folder))
            AddReplyToTree(reply, item);
    return item;
}

// Decides by the folders of the reply's parents. With no parent in its own folder it belongs at
// the root; with parents both inside and outside it does not. With all of them inside, it is
// placed only if it lies on a cycle and is not yet shown below the folder. Take A and B in one
// folder, following each other: A is placed, the walk shows B under it, and B is then refused.
bool CDlgConversations::BelongsAtFolderRoot(PvReply* reply, HTREEITEM folderItem, uint32_t index)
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
        const FillReply& named = m_Fill->replies[m_Fill->replies[index].named];
        for (uint32_t k = 0; k < named.parentCount; ++k)
            judge(m_Fill->parentFolders[named.firstParent + k]);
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
    if (own && OccursBelowFolderItem(reply, own, index))
        return false;
    return m_Fill ? FillReachesItself(index) : m_Replies.IsReachable(reply->GetName(), reply);
}

// The index is read only during a fill. Items are appended with TVI_LAST, so callers must insert
// siblings in display order.
HTREEITEM CDlgConversations::InsertReplyItem(PvReply* reply, HTREEITEM parent, bool looped, uint32_t index)
{
    FillReply* record = m_Fill ? &m_Fill->replies[index] : nullptr;
    int image;
    if ((record ? record->role : reply->GetRole()) == PLAYER)
        image = looped ? IMAGE_PLAYER_LOOP : IMAGE_PLAYER;
    else
        image = looped ? IMAGE_NPC_LOOP : IMAGE_NPC;
    // The item's data is the reply's address, so the item must not outlive the reply.
    HTREEITEM item = m_Tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                       record ? record->text : reply->GetText().c_str(), image, image, 0, 0,
                                       reinterpret_cast<LPARAM>(reply), parent, TVI_LAST);
    // Loop leaves are stamped too, so they count as occurrences for OccursBelowFolderItem.
    if (item && record)
        record->lastShown = ++m_Fill->clock;
    return item;
}

// Only for use outside a fill, since kNoFillReply is no index into the records.
HTREEITEM CDlgConversations::AddReplyToTree(PvReply* reply, HTREEITEM parent)
{
    return AddReplyItems(reply, parent, kNoFillReply);
}

// Shows the reply and everything that follows it, and answers its first item, or null if it is
// invalid or not wanted at this folder's root. The root rule applies only when the parent is a
// folder item. A reply reached along two branches is expanded in both; only a return to an
// ancestor stops the walk.
HTREEITEM CDlgConversations::AddReplyItems(PvReply* reply, HTREEITEM parent, uint32_t index)
{
    if (!reply || !parent || !(m_Fill ? m_Fill->replies[index].valid : reply->IsValid()))
        return nullptr;
    if (IsFolderItem(parent) && !BelongsAtFolderRoot(reply, parent, index))
        return nullptr;
    const bool looped = IsLoopedAt(reply, parent);
    HTREEITEM first = InsertReplyItem(reply, parent, looped, index);
    if (!first || looped)
        return first;

    // Depth first in the order of the following lists, with a stack of our
    // own: a dialogue can be far deeper than the thread's stack allows.
    // Whether a reply comes back to an ancestor is asked of the chain of
    // replies this walk has shown (each known by the reply its name finds,
    // so equal names are equal) and of the ancestors the first item has in
    // the tree already, collected once. During a fill every step goes
    // through the fill's records by index, never through a lookup.
    FillState* fill = m_Fill;
    std::vector<const PvReply*> above;
    for (HTREEITEM i = parent; i && !IsFolderItem(i); i = m_Tree.GetParentItem(i))
        if (PvReply* shown = ReplyOf(i))
            above.push_back(ResolveName(shown->GetName()));
    auto named = [&](PvReply* r, uint32_t at) -> const PvReply* {
        return fill ? fill->replies[fill->replies[at].named].reply : m_Replies.FindReply(r->GetName());
    };
    // A fill lends its own vectors, so their capacity is reused from one reply to the next instead
    // of being allocated for each.
    std::vector<WalkLink> ownChain;
    std::vector<WalkStep> ownSteps;
    std::vector<WalkLink>& chain = fill ? fill->chain : ownChain;
    std::vector<WalkStep>& stack = fill ? fill->steps : ownSteps;
    chain.clear();
    stack.clear();
    // Link 0 is the first item, and -1 ends the climb. The chain only grows during a walk, so link
    // indexes stay valid while vectors reallocate.
    chain.push_back({named(reply, index), -1});
    auto pushFollowing = [&](PvReply* r, uint32_t at, HTREEITEM item, int link) {
        if (fill)
        {
            const FillReply& record = fill->replies[at];
            // Pushed last to first so that the first following reply is popped, and therefore
            // inserted, first. The test decrements after comparing, which lets the unsigned
            // counter end at 0.
            for (uint32_t k = record.nextCount; k-- > 0;)
            {
                const uint32_t next = fill->following[record.firstNext + k];
                if (fill->replies[next].valid)
                    stack.push_back({fill->replies[next].reply, next, item, link});
            }
            return;
        }
        const std::vector<CStr>& next = r->GetNextReplies();
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (PvReply* child = m_Replies.FindReply(*it))
                if (child->IsValid())
                    stack.push_back({child, kNoFillReply, item, link});
    };
    // Climbs by the up indexes, so only true ancestors are compared. If A is followed by B and C,
    // the chain is A(-1), B(0), C(0), and a check below C visits C and A but not B.
    auto comesBack = [&](const PvReply* target, int link) {
        for (int i = link; i >= 0; i = chain[i].up)
            if (chain[i].reply == target)
                return true;
        return std::find(above.begin(), above.end(), target) != above.end();
    };
    pushFollowing(reply, index, first, 0);
    while (!stack.empty())
    {
        // A copy, since the pop and the pushes below would invalidate a reference into the stack.
        const WalkStep p = stack.back();
        stack.pop_back();
        const PvReply* asNamed = named(p.reply, p.index);
        const bool back = comesBack(asNamed, p.link);
        HTREEITEM item = InsertReplyItem(p.reply, p.parent, back, p.index);
        // A loop leaf gets no children. A failed insertion drops only that branch, and the walk
        // goes on with the remaining steps.
        if (!item || back)
            continue;
        chain.push_back({asNamed, p.link});
        pushFollowing(p.reply, p.index, item, static_cast<int>(chain.size()) - 1);
    }
    return first;
}
