#pragma once
// ResourceServer: the base of the ten named resource servers of the scene.
//
// A server owns the resources of one kind, each an item with a unique name
// addressed elsewhere by its id, the item's index in the server (-1 none).
// Nodes keep the id of their item and reach the item only through their
// server. The virtual operations stand in the order of the servers' table of
// virtual functions; the operations the kinds must supply are pure.
//
// Every entry that takes an id checks 0 <= id < count: a bad id answers
// false (or an empty name) and changes nothing, so a stale id held by a node
// after a reconciling server dropped items never reaches past the end.

#include "core/CMatrix.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <map>
#include <vector>

class SgNode;
class XmlDocument;
class XmlNode;

// The pass record the scene graph and the projectors server hand to
// RenderNodes by value.
struct NodePassParams
{
    int kind = 0;  // 0 the ordinary pass, 2 one projector's pass
    CMatrix matrix = CMatrix::Identity();
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};  // a projector's normalised direction, negated
    bool flags[3] = {false, false, true};

    NodePassParams() {}
    explicit NodePassParams(int passKind) : kind(passKind) {}
};

// One item record: what the node code reads of it.
// One item record. The payload is the kind's descriptor (an integer payload
// is stored as intptr_t); the kind owns and frees it, destroying the record
// does not. An empty savedFile means the save writes no "file" attribute.
struct ResourceItem
{
    void* payload = nullptr;
    CStr name;
    CStr sourcePath;
    CStr savedFile;
    int32_t params[7] = {0, 0, 0, 0, 0, 0, 0};
    uint32_t reserved[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    ResourceItem() {}
    ResourceItem(void* itemPayload, const CStr& path, const CStr& saved, const CStr& itemName)
        : payload(itemPayload), name(itemName), sourcePath(path), savedFile(saved)
    {
    }
};

// A reference read from a servers file: fileRef is "file:" and the "file"
// attribute; flag is set by the servers that match references to items.
struct ResourceItemRef
{
    CStr id;
    CStr fileRef;
    CStr params;
    int32_t flag = 0;
};

// Called while a server loads its references; user is the server's
// m_progressUser. Both are valid only while the data server's load runs.
typedef void (*ProgressCallback)(int percent, void* user);

class ResourceServer
{
public:
    KERNEL_ALLOCATED

    typedef std::vector<ResourceItemRef, KernelAllocator<ResourceItemRef>> ItemRefs;

    ResourceServer() {}
    ResourceServer(const ResourceServer&) = delete;
    ResourceServer& operator=(const ResourceServer&) = delete;

    virtual ~ResourceServer() {}
    // Sets the initialised flag; true.
    virtual bool Init();
    // Clears the initialised flag; true. Kinds also free their items.
    virtual bool Release();
    // The id of the new item, of an existing item of that name, or -1.
    virtual int AddItem(const char* fileRef, const char* name) = 0;
    // Codes 0-6 copy that generic parameter (32 bits) of item id into out;
    // any other code, or a bad id, answers false and leaves out untouched.
    virtual bool QueryItem(int id, int code, void* out);
    // Codes 0-6 store the 32-bit value into that parameter; otherwise false.
    virtual bool SetItemParam(int id, int code, const void* value);
    virtual bool Notify(int value) = 0;
    // Ids -2 and -3 begin and end a pass of this server, -4 asks it to
    // precache after a load.
    virtual void RenderItem(int id, void* params) = 0;
    virtual int RenderNodes(SgNode** /*nodes*/, int /*count*/, NodePassParams /*pass*/) { return 0; }
    virtual void RenderNodeList(SgNode** /*nodes*/, int /*count*/) {}
    virtual int RenderShadows(SgNode** /*nodes*/, int /*count*/) { return 0; }
    virtual int BuildImpostors() { return 0; }
    virtual void UpdateItem(int /*id*/, void* /*params*/) {}
    virtual void OnNodeAdded(SgNode* /*node*/) {}
    virtual void OnNodeRemoved(SgNode* /*node*/) {}
    virtual void ReservedHook() {}
    virtual void ReservedHook2() {}
    // Attribute "id" = the name, "file" = savedFile when not empty; false
    // for a bad id or a null element.
    virtual bool SaveItemToXml(int id, XmlDocument* doc, XmlNode* element);
    // Reads every "Item" child into references, hands them to LoadItemRefs,
    // rebuilds the name index and drops the references; true.
    virtual bool LoadFromXml(XmlDocument* doc, XmlNode* serverElement);
    virtual bool SaveServerFile(const char* fileName) = 0;
    virtual void PostLoad() {}
    virtual bool WriteReport(const char* /*fileName*/) { return true; }
    virtual void LoadItemRefs(ItemRefs& refs) = 0;

    // -1 for null or an unknown name. useIndex true looks the name up in
    // the index (lower-cased through the 1251 tables, so Cyrillic names meet
    // there too; current as of the last RebuildNameIndex); false scans the
    // items for the first name equal without regard to ASCII case.
    int GetItemByName(const char* name, bool useIndex) const;
    // An empty name for a bad id.
    const CStr& GetItemName(int id) const;
    // An empty text for a bad id.
    CStr GetItemSource(int id) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    bool IsInitialised() const { return m_initialised; }
    const CStr& GetLastError() const { return m_lastError; }

    // Protocol 2 for "new", 1 for "file", 0 otherwise; pathOffset is the
    // position after the first colon. False (last error "No protocol
    // found") for a text of two characters or less, or one without colon.
    bool ParseProtocol(const char* reference, int& protocol, int& pathOffset);
    void SetLastError(const CStr& text) { m_lastError = text; }
    // Maps every item's lower-cased name to its id; a later item replaces
    // an earlier one of the same lower-cased name.
    void RebuildNameIndex();
    // One "Item" element per item in id order, appended to serverElement;
    // stops with false at the first item that cannot be written.
    bool SaveItems(XmlDocument* doc, XmlNode* serverElement);

    // Set by the data server for the span of one load.
    void SetProgress(ProgressCallback callback, void* user)
    {
        m_progress = callback;
        m_progressUser = user;
    }
    ProgressCallback GetProgress() const { return m_progress; }
    void* GetProgressUser() const { return m_progressUser; }

protected:
    bool IsValidId(int id) const { return id >= 0 && id < GetItemCount(); }

    // Byte-wise order; a lookup can take a plain text, so finding a name
    // makes no copy of it.
    struct NameOrder
    {
        typedef void is_transparent;
        bool operator()(const CStr& a, const CStr& b) const { return CompareText(a.c_str(), b.c_str()) < 0; }
        bool operator()(const CStr& a, const char* b) const { return CompareText(a.c_str(), b) < 0; }
        bool operator()(const char* a, const CStr& b) const { return CompareText(a, b.c_str()) < 0; }
    };
    typedef std::map<CStr, int32_t, NameOrder, KernelAllocator<std::pair<const CStr, int32_t>>> NameIndex;

    // The index's answers for names as they were spelled, found again
    // without the lower-casing and the walk down the index: a level makes
    // every object's nodes and bodies from the same few names. Direct-mapped
    // by the spelling's hash; only names the index found are kept, and a
    // rebuild of the index forgets them all. The index is filled by
    // RebuildNameIndex alone (a kind may clear it, which leaves it empty and
    // the memo unread), so what the memo holds is always the index's answer.
    struct NameMemoEntry
    {
        uint32_t hash = 0;
        int32_t id = -1;
        CStr name;
    };
    typedef std::vector<NameMemoEntry, KernelAllocator<NameMemoEntry>> NameMemo;
    int FindInIndex(const char* name) const;

    void* m_progressUser = nullptr;
    ProgressCallback m_progress = nullptr;
    std::vector<ResourceItem, KernelAllocator<ResourceItem>> m_items;
    NameIndex m_nameIndex;
    mutable NameMemo m_nameMemo;
    ItemRefs m_pendingRefs;
    CStr m_lastError;
    bool m_initialised = false;
};

// The path behind "file:" in fileRef; false, with "<prefix>protocol is not
// supported <n>" logged at level (18 unless told), for any other protocol.
bool FileRefPath(ResourceServer& server, const char* fileRef, CStr& path, int level = 18, const char* prefix = "");

// The name with its ASCII letters lower-cased: two names GetItemByName's
// scan takes for equal have equal keys, so a set of keys stands in for the
// scan where a load would otherwise repeat it for every item.
CStr AsciiFoldedName(const char* name);

// For reference i of n in order: the progress callback (when set) with
// i * 100 / n, then AddItem (fileRef, id); an item that is refused is
// logged as failure + fileRef + " id = " + id and the load goes on.
void AddItemsFromRefs(ResourceServer& server, ResourceServer::ItemRefs& refs, const char* failure);
