/*
 * Loads a tree of resource types and a table from vehicle part names to resource names, then
 * answers lookups by id, name and kind. Types must be loaded before parts, because each part's
 * resource name is checked against them. ReadType walks nested elements parent first and uses a
 * type's position in m_types as its id, so finding a type by id is plain indexing. The manager
 * owns the types; the name index merely points at them, and kind queries climb from parent id to
 * parent id.
 */
#include "Server/ResourceManager.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <climits>
#include <cstdlib>

ResourceManager* g_ResourceManager = nullptr;

namespace {

// "%d %d": true only when both numbers are read.
bool ScanSize(const char* text, int (&out)[2])
{
    // Each number is read from where the last one ended, with strtol skipping the blanks between.
    // "64 32" gives 64 and 32, "64x32" fails at the x, and text after the second number is
    // ignored.
    const char* p = text;
    for (int& side : out)
    {
        char* end = nullptr;
        long value = strtol(p, &end, 10);
        if (end == p)
            return false;
        // Limits the value before the cast: where long has 64 bits, 4294967360 would otherwise
        // wrap to 64.
        side = value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
        p = end;
    }
    return true;
}

// The file's root element of the name, or null (a file that cannot be
// read logged).
ref_ptr<XmlNode> OpenRoot(const char* path, const char* rootName, ref_ptr<XmlDocument>& doc)
{
    CStr reason;
    // Handed back through the parameter so that the caller holds the document for as long as it
    // walks the nodes.
    doc = ref_ptr<XmlDocument>(ReadGameDataFile(path, reason));
    if (!doc)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: No Resource file: ") + path + reason);
        return ref_ptr<XmlNode>();
    }
    return FindRootElement(doc.get(), rootName);
}

}  // namespace

// Starts with the type itself, so every type is of its own kind. The climb ends at a parent id
// that names no type, and it can't circle, since a parent is stored before its children and has
// the lower id.
bool ResourceType::IsKindOf(int ancestorId) const
{
    for (const ResourceType* type = this; type;)
    {
        if (type->m_id == ancestorId)
            return true;
        type = type->m_owner ? type->m_owner->GetResourceType(type->m_parentId) : nullptr;
    }
    return false;
}

ResourceManager::~ResourceManager()
{
    Clear();
}

// The name index must be emptied along with m_types, as its pointers lead to the types just
// deleted.
void ResourceManager::Clear()
{
    for (ResourceType* type : m_types)
        delete type;
    m_types.clear();
    m_nameIndex.clear();
    m_vehiclePartTypes.clear();
}

void ResourceManager::Load()
{
    LoadResourceTypes(g_GlobalProperties.m_resourceTypesPath.c_str());
    LoadVehiclePartTypes(g_GlobalProperties.m_vehiclePartTypesPath.c_str());
}

// Adds to the types already present. Without a Clear before it, a second load of the same file
// would find every name taken.
void ResourceManager::LoadResourceTypes(const char* path)
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root = OpenRoot(path, "ResourceTypes", doc);
    ForEachChildElement(doc.get(), root.get(), "Type", [&](XmlNode* type) { ReadType(doc.get(), type, nullptr); });
}

// Stores one type and then its nested ones, each of which gets this type as parent; top-level
// types come with a null parent.
void ResourceManager::ReadType(XmlDocument* doc, XmlNode* element, const ResourceType* parent)
{
    ResourceType* type = new ResourceType;
    if (!type)
        return;
    type->m_owner = this;
    if (parent)
    {
        type->m_parentId = parent->m_id;
        // The parent's size is the starting value, so a type without a usable "geomsize" of its
        // own inherits it.
        type->m_geomSize[0] = parent->m_geomSize[0];
        type->m_geomSize[1] = parent->m_geomSize[1];
    }
    XmlGetAttributeString(type->m_name, element, "Name");
    const char* size = XmlAttributeText(element, "geomsize");
    int read[2];
    if (*size && ScanSize(size, read))
    {
        // A negative side would give the type's items inverted rectangles.
        if (read[0] < 0 || read[1] < 0)
            KLOG(LOG_LEVEL_INFO, CStr("Warning: negative geomsize '") + size + "' of resource type " + type->m_name +
                                     " ignored");
        else if (read[0] > ResourceType::kMaxGeomSide || read[1] > ResourceType::kMaxGeomSide)
            KLOG(LOG_LEVEL_INFO, CStr("Warning: geomsize '") + size + "' of resource type " + type->m_name +
                                     " is larger than " + CStr(ResourceType::kMaxGeomSide) + ", ignored");
        else
        {
            type->m_geomSize[0] = read[0];
            type->m_geomSize[1] = read[1];
        }
    }
    // Tested before an id is given out, so a refused type leaves no gap in the ids. Returning here
    // also skips all types nested in it.
    if (m_nameIndex.count(type->m_name))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: duplicate resource name");
        delete type;
        return;
    }
    // The id is the index the type is about to take, so this must come before the push_back.
    type->m_id = static_cast<int>(m_types.size());
    m_types.push_back(type);
    m_nameIndex[type->m_name] = type;
    // Comes last because the children copy this type's id and size. The pointer stays good while
    // m_types grows, as the vector holds pointers and not the types.
    ForEachChildElement(doc, element, "Type", [&](XmlNode* child) { ReadType(doc, child, type); });
}

void ResourceManager::LoadVehiclePartTypes(const char* path)
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root = OpenRoot(path, "VehiclePartTypes", doc);
    ForEachChildElement(doc.get(), root.get(), "VehiclePart", [this](XmlNode* part) {
        CStr partName(XmlAttributeText(part, "PartName"));
        CStr resourceName(XmlAttributeText(part, "ResourceName"));
        // Only a warning: the part is entered even if its resource name is unknown.
        if (GetResourceId(resourceName) == -1)
            KLOG(LOG_LEVEL_INFO, CStr("ResourceManager: warning - invalid resource name ") + resourceName +
                                     " is match to vehicle part type " + partName);
        m_vehiclePartTypes.insert(std::make_pair(partName, resourceName));
    });
}

int ResourceManager::GetResourceId(const CStr& name) const
{
    NameIndex::const_iterator found = m_nameIndex.find(name);
    return found == m_nameIndex.end() ? -1 : found->second->m_id;
}

const ResourceType* ResourceManager::GetResourceType(int id) const
{
    // Accepts any id. The -1 that GetResourceId returns for an unknown name gives null here, so
    // GetResourceName turns it into an empty string.
    return id >= 0 && id < GetTypeCount() ? m_types[static_cast<size_t>(id)] : nullptr;
}

CStr ResourceManager::GetResourceName(int id) const
{
    const ResourceType* type = GetResourceType(id);
    return type ? type->m_name : CStr();
}

bool ResourceManager::IsKindOf(int id, int ancestorId) const
{
    const ResourceType* type = GetResourceType(id);
    return type && type->IsKindOf(ancestorId);
}

// The result is in ascending id order and includes the ancestor itself; an id that no type has
// gives an empty list.
void ResourceManager::GetResourcesOfKind(int ancestorId, IdList& out) const
{
    out.clear();
    for (const ResourceType* type : m_types)
        if (type->IsKindOf(ancestorId))
            out.push_back(type->m_id);
}

bool ResourceManager::HasSubtypes(int id) const
{
    if (!GetResourceType(id))
        return false;
    // Looking at direct parents is enough, since a type with deeper descendants also has a direct
    // child.
    for (const ResourceType* type : m_types)
        if (type->m_parentId == id)
            return true;
    return false;
}

// Returns the name as the file gave it, which may belong to no loaded type, so check the id looked
// up from it.
CStr ResourceManager::GetVehiclePartResourceName(const CStr& partName) const
{
    PartMap::const_iterator found = m_vehiclePartTypes.find(partName);
    return found == m_vehiclePartTypes.end() ? CStr() : found->second;
}
