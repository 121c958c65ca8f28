#pragma once
// ResourceManager: the tree of resource types (the kinds of things
// prototypes are: "GUN", "GOODS", ...), each with a name, a parent and an
// item size in repository cells, and the map of vehicle part type names to
// resource names.
//
// The server creates one manager (g_ResourceManager), loads it at start and
// destroys it at shutdown; ids are indices in reading order (the file's
// pre-order, so a parent's id is below its descendants') and stay stable
// for the manager's life. A missing file leaves the tables empty; lookups
// then answer -1, null or false. Names compare byte by byte.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <map>
#include <vector>

class ResourceManager;
class XmlDocument;
class XmlNode;

struct ResourceType
{
    KERNEL_ALLOCATED

    int m_id = -1;
    int m_parentId = -1;             // -1: a top-level type
    CStr m_name;
    int m_geomSize[2] = {-1, -1};    // cells, width and height; the parent's unless given
    // The widest side "geomsize" may give: far beyond any repository, and
    // small enough that no sum of a place and a side can overflow.
    static const int kMaxGeomSide = 1 << 16;
    const ResourceManager* m_owner = nullptr;

    // Whether this type is the ancestor or one of its descendants.
    bool IsKindOf(int ancestorId) const;
};

class ResourceManager
{
public:
    KERNEL_ALLOCATED
    typedef std::vector<int, KernelAllocator<int>> IdList;

    ResourceManager() = default;
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The two files the global properties name ("ResourceTypes",
    // "VehiclePartTypes").
    void Load();
    void LoadResourceTypes(const char* path);
    void LoadVehiclePartTypes(const char* path);

    int GetResourceId(const CStr& name) const;
    const ResourceType* GetResourceType(int id) const;
    // Empty for an id outside the table.
    CStr GetResourceName(int id) const;
    bool IsKindOf(int id, int ancestorId) const;
    // Every type of the ancestor's kind (itself included), in id order.
    void GetResourcesOfKind(int ancestorId, IdList& out) const;
    bool HasSubtypes(int id) const;
    // Empty when the part type is not mapped.
    CStr GetVehiclePartResourceName(const CStr& partName) const;
    int GetTypeCount() const { return static_cast<int>(m_types.size()); }

private:
    typedef std::map<CStr, ResourceType*, std::less<CStr>, KernelAllocator<std::pair<const CStr, ResourceType*>>>
        NameIndex;
    typedef std::map<CStr, CStr, std::less<CStr>, KernelAllocator<std::pair<const CStr, CStr>>> PartMap;

    void ReadType(XmlDocument* doc, XmlNode* element, const ResourceType* parent);
    void Clear();

    NameIndex m_nameIndex;
    std::vector<ResourceType*, KernelAllocator<ResourceType*>> m_types;
    PartMap m_vehiclePartTypes;
};

// Null while the server has none.
extern ResourceManager* g_ResourceManager;
