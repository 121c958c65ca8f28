/*
 * Keeps the editor's replies in one ordered list, with two name indexes that must change along
 * with it. m_byName leads from a name to its replies, and m_parentsOf from a name to the replies
 * whose following lists mention it; links are therefore names, resolved by FindReply when needed.
 * Adding goes through Own and removing through Disown, which update the indexes and mark the
 * cached list positions as stale, while renaming patches the indexes itself. Validate rebuilds
 * both indexes from the list to compare them.
 */
#include "PvRepliesManager.h"

#include "core/Log.h"
#include "core/clazz.h"

#include <algorithm>
#include <cstring>

bool ReplyFolderList::HasItems(const CStr& path)
{
    Object* folder = FindFolder(path);
    return folder && !m_manager->GetRepliesInFolder(folder).empty();
}

void ReplyFolderList::DeleteItems(const CStr& path)
{
    Object* folder = FindFolder(path);
    if (!folder)
        return;
    for (PvReply* reply : m_manager->GetRepliesInFolder(folder))
        m_manager->RemoveReplyByName(reply->GetName(), true);
}

PvRepliesManager::PvRepliesManager() : m_folders(new ReplyFolderList(this)) {}

PvRepliesManager::~PvRepliesManager()
{
    Clear();
    delete m_folders;
}

void PvRepliesManager::Clear()
{
    for (PvReply* reply : m_replies)
    {
        reply->m_manager = nullptr;
        delete reply;
    }
    m_replies.clear();
    m_byName.clear();
    m_parentsOf.clear();
    m_positions.clear();
    m_positionsDirty = true;
    m_folders->Clear();
    m_fileName = CStr();
}

bool PvRepliesManager::IsStorableName(const CStr& name)
{
    return !name.empty() && !strchr(name.c_str(), ' ');
}

// ---------------------------------------------------------------------------
// Indexes

void PvRepliesManager::IndexNext(PvReply* parent, const CStr& name)
{
    // A new entry starts at 0, so a list "a b a" leaves this parent with a count of 2 under a and
    // 1 under b.
    ++m_parentsOf[name][parent];
}

void PvRepliesManager::UnindexNext(PvReply* parent, const CStr& name)
{
    auto it = m_parentsOf.find(name);
    if (it == m_parentsOf.end())
        return;
    auto p = it->second.find(parent);
    // The parent leaves only when its last mention is gone. Empty entries are erased too, since
    // Validate compares the whole index with a rebuilt one, in which no empty entries occur.
    if (p != it->second.end() && --p->second <= 0)
        it->second.erase(p);
    if (it->second.empty())
        m_parentsOf.erase(it);
}

void PvRepliesManager::IndexNames(PvReply* reply)
{
    m_byName[reply->m_name].push_back(reply);
    for (const CStr& n : reply->m_nextReplies)
        IndexNext(reply, n);
}

void PvRepliesManager::UnindexNames(PvReply* reply)
{
    auto it = m_byName.find(reply->m_name);
    if (it != m_byName.end())
    {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), reply), v.end());
        if (v.empty())
            m_byName.erase(it);
    }
    for (const CStr& n : reply->m_nextReplies)
        UnindexNext(reply, n);
}

// The list insertion is the caller's work; m_name and m_nextReplies must be set before, as they
// are indexed here as they stand.
void PvRepliesManager::Own(PvReply* reply)
{
    reply->m_manager = this;
    IndexNames(reply);
    m_positionsDirty = true;
}

// Must run while m_name and m_nextReplies still hold what was indexed, or stale entries stay
// behind. The reply is not deleted here and its own following list is kept.
void PvRepliesManager::Disown(PvReply* reply)
{
    UnindexNames(reply);
    reply->m_manager = nullptr;
    m_positionsDirty = true;
}

// Gives the place of a reply in m_replies. The first call after a change renumbers the whole list,
// later calls only look up. The reply must be in the list: operator[] would otherwise add it with
// position 0.
size_t PvRepliesManager::Position(PvReply* reply)
{
    if (m_positionsDirty)
    {
        m_positions.clear();
        size_t i = 0;
        for (PvReply* r : m_replies)
            m_positions[r] = i++;
        m_positionsDirty = false;
    }
    return m_positions[reply];
}

std::vector<PvReply*> PvRepliesManager::ParentReplies(const CStr& name)
{
    std::vector<PvReply*> parents;
    auto it = m_parentsOf.find(name);
    if (it == m_parentsOf.end())
        return parents;
    // The inner map is ordered by address, so the parents are sorted by list position for a
    // repeatable order. The result is a copy, which lets RenameReply and RemoveReplyByName change
    // m_parentsOf while they walk it.
    for (auto& entry : it->second)
        parents.push_back(entry.first);
    if (parents.size() > 1)
        std::sort(parents.begin(), parents.end(),
                  [this](PvReply* a, PvReply* b) { return Position(a) < Position(b); });
    return parents;
}

// ---------------------------------------------------------------------------
// Lookups

PvReply* PvRepliesManager::FindReply(const CStr& name)
{
    auto it = m_byName.find(name);
    if (it == m_byName.end() || it->second.empty())
        return nullptr;
    // Among duplicates the one earliest in the list wins, whatever the order inside the index
    // vector.
    PvReply* first = it->second.front();
    for (PvReply* r : it->second)
        if (Position(r) < Position(first))
            first = r;
    return first;
}

PvRepliesManager::ReplyList::iterator PvRepliesManager::FindReplyNode(const CStr& name)
{
    PvReply* reply = name.empty() ? nullptr : FindReply(name);
    if (!reply)
        return m_replies.end();
    return std::find(m_replies.begin(), m_replies.end(), reply);
}

std::vector<CStr> PvRepliesManager::GetParents(const CStr& name)
{
    std::vector<CStr> names;
    if (name.empty())
        return names;
    for (PvReply* p : ParentReplies(name))
        names.push_back(p->m_name);
    return names;
}

std::vector<CStr> PvRepliesManager::GetParents(const PvReply* reply)
{
    return reply ? GetParents(reply->m_name) : std::vector<CStr>();
}

std::vector<PvReply*> PvRepliesManager::GetRepliesInFolder(const Object* folder) const
{
    std::vector<PvReply*> out;
    for (PvReply* r : m_replies)
        if (r->m_folder == folder)
            out.push_back(r);
    return out;
}

// Searches the following lists from reply for the name, depth first with an explicit stack. A
// mention is enough: no reply needs to bear the name. The start reply's own name counts only if
// some list reached from it mentions it.
bool PvRepliesManager::IsReachable(const CStr& name, PvReply* reply)
{
    if (name.empty() || !reply)
        return false;
    std::set<PvReply*> searched;
    std::vector<PvReply*> stack(1, reply);
    while (!stack.empty())
    {
        PvReply* r = stack.back();
        stack.pop_back();
        if (!searched.insert(r).second)
            continue;
        const std::vector<CStr>& next = r->m_nextReplies;
        if (std::find(next.begin(), next.end(), name) != next.end())
            return true;
        // Pushed in reverse, so the first following reply is popped first. A reply may be pushed
        // twice before it is searched; the insert check above drops the second.
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            if (PvReply* n = FindReply(*it))
                if (!searched.count(n))
                    stack.push_back(n);
    }
    return false;
}

bool PvRepliesManager::HasParentInSameFolder(PvReply* reply)
{
    if (!reply)
        return false;
    for (PvReply* p : ParentReplies(reply->m_name))
        if (p->m_folder == reply->m_folder)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Edits

bool PvRepliesManager::AddReply(PvReply* reply, const CStr& newName, const CStr& parentName)
{
    if (!reply)
    {
        KLOG(LOG_LEVEL_INFO, "PvRepliesManager::AddReply error - null reply param");
        return false;
    }
    if (reply->m_manager == this)
        return RenameReply(reply, newName);
    if (newName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvRepliesManager::AddReply error - empty new name");
        return false;
    }
    if (!IsStorableName(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::AddReply error - reply name \"") + newName +
                                 "\" holds a space, which a list of next replies cannot store");
        return false;
    }
    if (FindReply(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::AddReply error - reply with name ") + newName + " already exists");
        return false;
    }
    // Without a parent the reply goes to the front of the list; with one, directly before that
    // parent. The parent is looked up before anything changes, so a refusal leaves reply and list
    // as they were.
    ReplyList::iterator where = m_replies.begin();
    PvReply* parent = nullptr;
    if (!parentName.empty())
    {
        where = FindReplyNode(parentName);
        if (where == m_replies.end())
        {
            KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::AddReply error - parent with name \"") + parentName +
                                     "\" not found");
            return false;
        }
        parent = *where;
    }
    reply->m_name = newName;
    m_replies.insert(where, reply);
    Own(reply);
    if (parent)
        parent->AddNextReply(newName);
    return true;
}

bool PvRepliesManager::RenameReply(PvReply* reply, const CStr& newName)
{
    if (!reply)
    {
        KLOG(LOG_LEVEL_INFO, "PvRepliesManager::RenameReply error - null reply param");
        return false;
    }
    if (newName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvRepliesManager::RenameReply error - empty new name");
        return false;
    }
    if (reply->m_manager != this)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::RenameReply error - reply ") + reply->m_name + " not found");
        return false;
    }
    // Tested before the name rule, so a loaded name with a space can be kept as it is.
    if (newName == reply->m_name)
        return true;
    if (!IsStorableName(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::RenameReply error - reply name \"") + newName +
                                 "\" holds a space, which a list of next replies cannot store");
        return false;
    }
    if (FindReply(newName))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::RenameReply error - reply with name ") + newName +
                                 " already exists");
        return false;
    }
    const CStr oldName = reply->m_name;
    // A duplicate of the old name (from a loaded file) keeps the references.
    bool oldNameStays = m_byName[oldName].size() > 1;
    if (!oldNameStays)
        for (PvReply* parent : ParentReplies(oldName))
        {
            // A list read from a file may name it more than once.
            for (CStr& n : parent->m_nextReplies)
                if (n == oldName)
                {
                    n = newName;
                    // The count moves one mention at a time: for a list "hi bye hi" with hi
                    // renamed to yo, hi goes from 2 to 1 and is then erased, while yo goes to 1
                    // and 2.
                    UnindexNext(parent, oldName);
                    IndexNext(parent, newName);
                }
        }
    // Only the reply's name entry moves. Its own following list needs no new indexing, because
    // m_parentsOf holds parents by pointer.
    auto& same = m_byName[oldName];
    same.erase(std::remove(same.begin(), same.end(), reply), same.end());
    if (same.empty())
        m_byName.erase(oldName);
    reply->m_name = newName;
    m_byName[newName].push_back(reply);
    return true;
}

// Takes the first reply of the name out of the list and the indexes. With deleteReply false the
// detached reply is left to the caller.
bool PvRepliesManager::RemoveReplyByName(const CStr& name, bool deleteReply)
{
    ReplyList::iterator node = FindReplyNode(name);
    if (node == m_replies.end())
    {
        KLOG(LOG_LEVEL_INFO, CStr("RemoveReplyByName error - реплика с именем \"") + name + "\" не найдена");
        return false;
    }
    PvReply* reply = *node;
    // Every mention leaves its parents, unless a duplicate keeps the name.
    if (m_byName[name].size() == 1)
        for (PvReply* parent : ParentReplies(name))
            while (std::find(parent->m_nextReplies.begin(), parent->m_nextReplies.end(), name) !=
                   parent->m_nextReplies.end())
                parent->RemoveNextReply(name);
    m_replies.erase(node);
    Disown(reply);
    if (deleteReply)
        delete reply;
    return true;
}

void PvRepliesManager::MoveToFolder(PvReply* reply, PvReply* parent, Object* folder)
{
    std::set<PvReply*> active;
    MoveRecursive(reply, parent, folder, active);
}

// A reply moves with its parent only if both share a folder and no other parent holds it there.
// Say A leads to B and C, both lead to D, and A moves from folder X to Y: D stays while B is
// visited, as C is still in X; B then moves, and D follows when C is visited.
void PvRepliesManager::MoveRecursive(PvReply* reply, PvReply* parent, Object* folder, std::set<PvReply*>& active)
{
    if (!reply || reply->m_folder == folder || active.count(reply))
        return;
    if (parent)
    {
        if (reply->m_folder != parent->m_folder)
            return;
        for (PvReply* other : ParentReplies(reply->m_name))
            if (other != parent && other->m_folder == reply->m_folder)
                return;
    }
    // Marks the replies on the current path, so a loop such as A to B to A ends instead of
    // recursing forever.
    active.insert(reply);
    std::vector<CStr> next = reply->m_nextReplies;
    for (const CStr& name : next)
        MoveRecursive(FindReply(name), reply, folder, active);
    active.erase(reply);
    // Set last: the children compare their folder with this reply's old one, and would all stay
    // behind if it changed first.
    reply->m_folder = folder;
}

// ---------------------------------------------------------------------------

bool PvRepliesManager::Validate(CStr* why) const
{
    auto fail = [why](const CStr& text) {
        if (why)
            *why = text;
        return false;
    };
    NameIndex names;
    ParentIndex parents;
    std::set<PvReply*, std::less<PvReply*>, KernelAllocator<PvReply*>> seen;
    for (PvReply* r : m_replies)
    {
        if (!seen.insert(r).second)
            return fail(CStr("reply listed twice: ") + r->m_name);
        if (r->m_manager != this)
            return fail(CStr("reply not owned: ") + r->m_name);
        names[r->m_name].push_back(r);
        for (const CStr& n : r->m_nextReplies)
            ++parents[n][r];
        if (r->m_folder && m_folders->FindFolder(FolderList::GetFolderPath(r->m_folder)) != r->m_folder)
            return fail(CStr("reply filed in a folder outside the tree: ") + r->m_name);
    }
    for (auto& entry : names)
    {
        auto it = m_byName.find(entry.first);
        if (it == m_byName.end())
            return fail(CStr("name index misses ") + entry.first);
        ReplyVector a = entry.second, b = it->second;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b)
            return fail(CStr("name index stale for ") + entry.first);
    }
    // Each rebuilt name was found above, so equal sizes mean equal name sets; 3 rebuilt against 4
    // kept shows a leftover name.
    if (names.size() != m_byName.size())
        return fail("name index holds names of no reply");
    if (parents != m_parentsOf)
        return fail("parent index out of step with the following lists");
    CStr folderWhy;
    if (!m_folders->Validate(&folderWhy))
        return fail(folderWhy);
    return true;
}
