#pragma once
// ResourceServer: the base of the ten named resource servers of the scene.
//
// A server owns the resources of one kind, each an item with a unique name
// addressed elsewhere by its id, the item's index in the server (-1 none).
// Nodes keep the id of their item and reach the item only through their
// server. The virtual operations stand in the order of the servers' table of
// virtual functions; where the base has a behaviour, this declaration
// answers as an empty server does (false, 0, nothing). The operations the
// kinds must supply are pure.
//
// Item names are looked up without regard to case; ids are dense and valid
// ids are the caller's business (no range checks outside GetItemName).

#include "core/CMatrix.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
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
struct ResourceItem
{
    void* payload = nullptr;  // the kind's descriptor; owned by the kind
    CStr name;
    CStr sourcePath;
    CStr savedFile;
    int32_t params[7] = {0, 0, 0, 0, 0, 0, 0};
};

struct ResourceItemRef
{
    CStr id;
    CStr fileRef;
    CStr params;
    int32_t flag = 0;
};

typedef void (*ProgressCallback)(int percent, void* user);

class ResourceServer
{
public:
    KERNEL_ALLOCATED

    ResourceServer() {}
    ResourceServer(const ResourceServer&) = delete;
    ResourceServer& operator=(const ResourceServer&) = delete;

    virtual ~ResourceServer() {}
    virtual bool Init() { return false; }
    virtual bool Release() { return false; }
    virtual int AddItem(const char* fileRef, const char* name) = 0;
    virtual bool QueryItem(int /*id*/, int /*code*/, void* /*out*/) { return false; }
    virtual bool SetItemParam(int /*id*/, int /*code*/, const void* /*value*/) { return false; }
    virtual bool Notify(int value) = 0;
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
    virtual bool SaveItemToXml(int /*id*/, XmlDocument* /*doc*/, XmlNode* /*element*/) { return false; }
    virtual bool LoadFromXml(XmlDocument* /*doc*/, XmlNode* /*serverElement*/) { return false; }
    virtual bool SaveServerFile(const char* fileName) = 0;
    virtual void PostLoad() {}
    virtual bool WriteReport(const char* /*fileName*/) { return false; }
    virtual void LoadItemRefs(std::vector<ResourceItemRef, KernelAllocator<ResourceItemRef>>& refs) = 0;

    // The id of the first item whose name equals name without regard to
    // case; -1 for null or an unknown name. The name index that useIndex
    // selects comes with the servers' base; both answer the same here.
    int GetItemByName(const char* name, bool useIndex) const
    {
        (void)useIndex;
        if (!name)
            return -1;
        CStr wanted(name);
        wanted.MakeLower();
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            CStr itemName = m_items[i].name;
            itemName.MakeLower();
            if (itemName == wanted)
                return static_cast<int>(i);
        }
        return -1;
    }
    const CStr& GetItemName(int id) const { return m_items[static_cast<size_t>(id)].name; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

protected:
    std::vector<ResourceItem, KernelAllocator<ResourceItem>> m_items;
};
