/*
 * Keeps the world's prefabs: template nodes read from xml that are cloned on demand. A list file
 * names the prefab files, and each of their top-level Node elements becomes one entry, either a
 * single template or a group of variants. m_prefabs and m_prefabNames grow together, so one
 * position serves both, and m_prefabIndex maps a name to that position. The index isn't updated as
 * entries are added; RebuildPrefabIndex has to run before FindPrefab sees them. The world owns the
 * templates until ClearPrefabs deletes them.
 */
#include "world/World.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

namespace {

// The two failures are kept apart because callers treat them differently: a prefab file that can't
// be opened is skipped, while one that doesn't parse ends the whole read.
enum class OpenResult
{
    kCannotOpen,
    kParseError,
    kOk,
};

// Opens name through the data sources and parses it into a new document;
// the parser's error text in error when it does not parse.
OpenResult OpenXml(const CStr& name, ref_ptr<XmlDocument>& doc, CStr& error)
{
    XmlDocument* read = nullptr;
    CStr why;
    XmlFileResult result = LoadXmlFile(name.c_str(), read, &why);
    // Set before the result is examined, so doc may hold a document even when a parse error is
    // returned.
    doc = read;
    if (result == XML_FILE_NOT_OPENED)
        return OpenResult::kCannotOpen;
    // A parser may also report trouble in a document it did build.
    const char* text = doc ? doc->GetErrorText() : nullptr;
    if (result == XML_FILE_NOT_PARSED || (text && *text))
    {
        error = result == XML_FILE_NOT_PARSED ? why : CStr(text);
        // The text may end up in a message box, so it is never left empty.
        if (error.empty())
            error = "parse error";
        return OpenResult::kParseError;
    }
    return OpenResult::kOk;
}

// Takes the node and its subtree out of the scene graph's per-frame sets:
// a template is never updated or moved as part of the live scene.
void ForgetSubtree(SceneGraph& scene, Object* object)
{
    // A failed cast skips only this object; the recursion below still reaches its children.
    if (SgNode* node = dynamic_cast<SgNode*>(object))
        scene.ForgetNode(node);
    for (Object* child = object->GetFirstChild(); child; child = child->GetNextSibling())
        ForgetSubtree(scene, child);
}

}  // namespace

// Returns false when the list can't be opened or parsed, or when a file it names doesn't parse. A
// list without a PrefabFiles element adds nothing and still returns true.
bool World::CreatePrefabsFromFile(const CStr& listFile)
{
    ref_ptr<XmlDocument> list;
    CStr error;
    OpenResult opened = OpenXml(listFile, list, error);
    if (opened == OpenResult::kCannotOpen)
        return false;
    if (opened == OpenResult::kParseError)
    {
        KLOG(LOG_LEVEL_INFO, CStr("CreatePrefabsFromFile(): Can't parse: ") + error);
        return false;
    }

    std::vector<CStr, KernelAllocator<CStr>> files;
    ref_ptr<XmlNode> root(list->CreateNode(XML_NODE_NONE, nullptr));
    if (root && list->FirstChild(root.get(), "PrefabFiles"))
    {
        ref_ptr<XmlNode> item(list->CreateNode(XML_NODE_NONE, nullptr));
        for (bool found = item && root->FirstChild(item.get(), "Item"); found;
             found = item->NextSibling(item.get(), "Item"))
            files.push_back(XmlAttributeText(item.get(), "file"));
    }

    for (const CStr& name : files)
    {
        ref_ptr<XmlDocument> doc;
        opened = OpenXml(name, doc, error);
        if (opened == OpenResult::kCannotOpen)
            continue;
        if (opened == OpenResult::kParseError)
        {
            // The prefabs of the files read before must stay reachable by
            // name, so the index is brought up to date before giving up.
            RebuildPrefabIndex();
            if (ServerHost* host = GetServerHost())
                host->ShowMessageBox("error", error, 1, 0);
            return false;
        }
        ReadPrefabFile(doc.get());
    }
    RebuildPrefabIndex();
    return true;
}

// Appends the file's prefabs to those already held and leaves the index to the caller. A document
// without a Prefabs element adds nothing.
void World::ReadPrefabFile(XmlDocument* doc)
{
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!root || !doc->FirstChild(root.get(), "Prefabs"))
        return;
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool found = element && root->FirstChild(element.get(), "Node"); found;
         found = element->NextSibling(element.get(), "Node"))
    {
        // Stays false if the attribute is absent, so a plain Node element is a single prefab.
        bool multi = false;
        XmlGetAttributeBool(multi, element.get(), "multi");
        if (!multi)
        {
            if (SgNode* node = CreatePrefabNode(doc, element.get()))
            {
                PrefabEntry entry;
                entry.single = true;
                entry.templateNode = node;
                // Entry and name are pushed as a pair, and a node that failed to load pushes
                // neither; otherwise every later name would point at the wrong entry.
                m_prefabs.push_back(entry);
                m_prefabNames.push_back(node->GetName());
            }
            continue;
        }
        CStr multiName = XmlAttributeText(element.get(), "name");
        PrefabEntry entry;
        entry.single = false;
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
        for (bool more = child && element->FirstChild(child.get(), "Node"); more;
             more = child->NextSibling(child.get(), "Node"))
        {
            if (SgNode* variant = CreatePrefabNode(doc, child.get()))
                entry.variants.push_back(variant);
        }
        // A variant's name should contain the group's name: in a group Fire, Fire_small passes and
        // Smoke is reported. The mismatch is only logged and the variant stays usable.
        for (SgNode* variant : entry.variants)
            if (variant->GetName().find(multiName.c_str()) < 0)
                KLOG(LOG_LEVEL_INFO,
                     CStr("Warning: multieffect child names doesn't match for parent name. For effect ") + multiName);
        // An empty group is reported but still stored, name included; CreatePrefabInstance returns
        // null for it.
        if (entry.variants.empty() && g_Kernel)
            g_Kernel->OnAssert(CStr(__FILE__), CStr("!effData.effects.empty()"));
        m_prefabs.push_back(entry);
        m_prefabNames.push_back(multiName);
    }
}

SgNode* World::CreatePrefabNode(XmlDocument* doc, XmlNode* element)
{
    CStr name = XmlAttributeText(element, "name");
    CStr className = XmlAttributeText(element, "class");
    Object* object = g_Kernel ? g_Kernel->New(className) : nullptr;
    SgNode* node = dynamic_cast<SgNode*>(object);
    // The chain stops at the first failure, so nothing is read into a null node and Link runs only
    // after a successful read.
    bool ok = node && node->ReadFromXmlNode(doc, element) && node->Link(doc, element);
    if (!ok)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Couldn't load prefab '") + name +
                                  ". Check if you have child nodes with duplicate names.");
        // Deletes through object, not node: an object of a class that isn't an SgNode leaves node
        // null but must be freed as well. Deleting null does nothing.
        delete object;
        return nullptr;
    }
    ForgetSubtree(m_scene, node);
    return node;
}

void World::RebuildPrefabIndex()
{
    m_prefabIndex.clear();
    // With duplicate names the last one wins: Fire, Tree, Fire maps Fire to 2. The earlier entry
    // can still be reached by position.
    for (size_t i = 0; i < m_prefabNames.size(); ++i)
        m_prefabIndex[m_prefabNames[i]] = static_cast<int>(i);
}

int World::FindPrefab(const CStr& name) const
{
    auto found = m_prefabIndex.find(name);
    return found == m_prefabIndex.end() ? -1 : found->second;
}

// Takes a position such as FindPrefab returns; its -1 for an unknown name fails the range check
// and gives null. A single prefab clones its template, a group clones one variant picked at
// random.
SgNode* World::CreatePrefabInstance(int position)
{
    if (position < 0 || position >= static_cast<int>(m_prefabNames.size()) ||
        position >= static_cast<int>(m_prefabs.size()))
        return nullptr;
    const PrefabEntry& entry = m_prefabs[static_cast<size_t>(position)];
    SgNode* source = nullptr;
    if (entry.single)
        source = entry.templateNode;
    else if (!entry.variants.empty())
    {
        int n = static_cast<int>(entry.variants.size());
        int r = EngineRand();
        // Scales r from 0..ENGINE_RAND_MAX down to 0..n-1. Dividing by one more than the maximum
        // keeps even the largest r below n: with 3 variants the lowest third of the range gives 0
        // and the highest gives 2.
        source = entry.variants[static_cast<size_t>(r * n / (ENGINE_RAND_MAX + 1))];
    }
    if (!source)
        return nullptr;
    return dynamic_cast<SgNode*>(source->Clone());
}

// Frees every template and empties the three containers together, so no name or position outlives
// its entry. Pointers to entries or templates obtained earlier are invalid afterwards.
void World::ClearPrefabs()
{
    for (PrefabEntry& entry : m_prefabs)
    {
        delete entry.templateNode;
        entry.templateNode = nullptr;
        for (SgNode*& variant : entry.variants)
        {
            delete variant;
            variant = nullptr;
        }
    }
    m_prefabs.clear();
    m_prefabNames.clear();
    m_prefabIndex.clear();
}

CStr World::GetPrefabName(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_prefabNames.size()))
        return CStr();
    return m_prefabNames[static_cast<size_t>(position)];
}

// The pointer leads into the vector itself, so it holds only until prefabs are added or cleared.
const PrefabEntry* World::GetPrefabEntry(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_prefabs.size()))
        return nullptr;
    return &m_prefabs[static_cast<size_t>(position)];
}
