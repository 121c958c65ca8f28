#pragma once
// The editor's replies: the owner of every PvReply of the replies file, the
// rules on names and following replies, the reply folders and the file.
//
// Replies admitted by AddReply (or read by a load) belong to the manager
// until they are removed or the manager is cleared. Names of admitted and
// renamed replies are unique and never hold a space (following-reply lists
// are space-separated); a loaded file may still hold duplicates, which load
// unchanged. The manager keeps an index from each name to the replies whose
// following lists name it, so renaming or removing a reply costs time in
// proportion to its parents.
//
// Refusals are logged at level 18 and answered with false; a refusal
// changes nothing. A load that had to skip elements of the file answers true
// but reports it through LoadedWithErrors(), so that the editor can warn
// before a save writes the file without them. Saving writes a temporary file
// beside the target and renames it over the target only when everything was
// written; a failed save leaves the old file.

#include "FolderList.h"
#include "PvReply.h"

#include <list>
#include <map>
#include <set>
#include <unordered_map>

class PvRepliesManager;

// The folder tree of replies; its items are the replies of one manager.
class ReplyFolderList : public FolderList
{
public:
    explicit ReplyFolderList(PvRepliesManager* manager) : m_manager(manager) {}
    bool HasItems(const CStr& path) override;
    void DeleteItems(const CStr& path) override;

private:
    PvRepliesManager* m_manager;
};

class PvRepliesManager
{
public:
    // The replies and the indexes over them live in the kernel's memory.
    typedef std::list<PvReply*, KernelAllocator<PvReply*>> ReplyList;
    typedef std::vector<PvReply*, KernelAllocator<PvReply*>> ReplyVector;
    typedef std::map<PvReply*, int, std::less<PvReply*>, KernelAllocator<std::pair<PvReply* const, int>>> ParentCounts;
    typedef std::map<CStr, ReplyVector, std::less<CStr>, KernelAllocator<std::pair<const CStr, ReplyVector>>> NameIndex;
    typedef std::map<CStr, ParentCounts, std::less<CStr>, KernelAllocator<std::pair<const CStr, ParentCounts>>>
        ParentIndex;

    PvRepliesManager();
    ~PvRepliesManager();
    PvRepliesManager(const PvRepliesManager&) = delete;
    PvRepliesManager& operator=(const PvRepliesManager&) = delete;

    void Clear();
    bool LoadFromXmlFile(const CStr& fileName);
    bool SaveToXml(const CStr& fileName);
    bool SaveFolderToXml(Object* folder, XmlDocument* doc, XmlNode* root);
    // Whether the last load skipped anything of its file.
    bool LoadedWithErrors() const { return m_loadErrors; }

    bool AddReply(PvReply* reply, const CStr& newName, const CStr& parentName);
    bool RenameReply(PvReply* reply, const CStr& newName);
    bool RemoveReplyByName(const CStr& name, bool deleteReply);
    PvReply* FindReply(const CStr& name);
    ReplyList::iterator FindReplyNode(const CStr& name);
    std::vector<CStr> GetParents(const CStr& name);
    std::vector<CStr> GetParents(const PvReply* reply);
    std::vector<PvReply*> GetRepliesInFolder(const Object* folder) const;
    bool IsReachable(const CStr& name, PvReply* reply);
    void MoveToFolder(PvReply* reply, PvReply* parent, Object* folder);
    bool HasParentInSameFolder(PvReply* reply);

    const ReplyList& GetReplies() const { return m_replies; }
    ReplyList::iterator RepliesEnd() { return m_replies.end(); }
    int GetReplyCount() const { return static_cast<int>(m_replies.size()); }
    const CStr& GetFileName() const { return m_fileName; }
    ReplyFolderList* GetFolderList() const { return m_folders; }

    // Whether a name can be given to a reply: not empty and without a space.
    static bool IsStorableName(const CStr& name);

    // Checks the reply list against the name and parent indexes and the
    // folders against the folder tree.
    bool Validate(CStr* why = nullptr) const;

private:
    friend class PvReply;

    void Own(PvReply* reply);
    void Disown(PvReply* reply);
    void IndexNext(PvReply* parent, const CStr& name);
    void UnindexNext(PvReply* parent, const CStr& name);
    void IndexNames(PvReply* reply);
    void UnindexNames(PvReply* reply);
    // The replies whose following lists name the name, in list order.
    std::vector<PvReply*> ParentReplies(const CStr& name);
    size_t Position(PvReply* reply);
    void MoveRecursive(PvReply* reply, PvReply* parent, Object* folder, std::set<PvReply*>& active);

    ReplyList m_replies;
    CStr m_fileName;
    ReplyFolderList* m_folders;
    bool m_loadErrors = false;

    // name -> the replies of that name (more than one only after loading a
    // file with duplicates).
    NameIndex m_byName;
    // name -> the replies whose following lists hold it, with the count.
    ParentIndex m_parentsOf;
    // List positions, rebuilt on demand after the list changed.
    std::unordered_map<PvReply*, size_t, std::hash<PvReply*>, std::equal_to<PvReply*>,
                       KernelAllocator<std::pair<PvReply* const, size_t>>>
        m_positions;
    bool m_positionsDirty = true;
};
