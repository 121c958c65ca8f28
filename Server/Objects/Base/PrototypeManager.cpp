/*
 * Builds the table of prototypes by walking XML files and their nested folders, and answers
 * lookups by id, name and resource kind. Loading and refreshing share one walk, and the pass
 * decides whether an element creates an info or updates one already in the table. The factory must
 * be installed before loading, and a parent must come earlier in the walk than its children. The
 * table owns its infos, and the name index points into them, so the two must change together.
 */
#include "Server/Objects/Base/PrototypeManager.h"

#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/ResourceManager.h"
#include "core/Assert.h"
#include "core/DataSources.h"
#include "core/Log.h"
#include "core/Stackwalker.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <algorithm>
#include <utility>

PrototypeManager* G_PROTOTYPE_MANAGER = nullptr;

namespace {

// Shared by all managers and kept outside them, so Clear or a new manager does not lose it. While
// it is null, LoadPrototype rejects each element as having an invalid class.
PrototypeManager::InfoFactory g_infoFactory = nullptr;

}  // namespace

PrototypeManager::InfoFactory PrototypeManager::SetInfoFactory(InfoFactory factory)
{
    InfoFactory previous = g_infoFactory;
    g_infoFactory = factory;
    return previous;
}

PrototypeManager::~PrototypeManager()
{
    Clear();
}

void PrototypeManager::Clear()
{
    m_displayNames.clear();
    m_locForms.clear();
    // Emptied before the infos are deleted, because its keys are pointers into their m_name texts.
    m_prototypeIds.clear();
    for (PrototypeInfo* info : m_prototypes)
        delete info;
    m_prototypes.clear();
}

void PrototypeManager::LogOnce(int level, const CStr& line)
{
    // The insert reports whether the line was new, so one lookup both tests and records it; lines
    // that differ in any character count as different.
    if (m_loggedOnce.insert(line).second)
        KLOG(level, line);
}

void PrototypeManager::LoadPrototypes(const char* fileName)
{
    IncludePath including;
    LoadPrototypeFile(CStr(fileName), PASS_LOAD, including);
    // Runs only after the entire tree is read, so a PostLoad may look up prototypes that come
    // later in the files than its own.
    for (PrototypeInfo* info : m_prototypes)
        info->PostLoad();
}

void PrototypeManager::RefreshPrototypes(const char* fileName)
{
    IncludePath including;
    LoadPrototypeFile(CStr(fileName), PASS_REFRESH, including);
}

// The include path holds only the files now being read, outermost first, each in its KeyForm. It
// is a stack, not a list of everything seen, so two sibling folders may name the same file without
// tripping the cycle test.
void PrototypeManager::LoadPrototypeFile(const CStr& fileName, Pass pass, IncludePath& including)
{
    // A file on its own include path would be read again without end.
    CStr key = DataSources::KeyForm(fileName.c_str());
    if (std::find(including.begin(), including.end(), key) != including.end())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: prototype file includes itself: ") + fileName);
        return;
    }
    // The path does not yet contain this file: the 32nd nested file finds 31 entries and is read,
    // the 33rd finds 32 and is refused. Folders written inline add no entry.
    if (int(including.size()) >= kMaxIncludeDepth)
    {
        KLOGF(LOG_LEVEL_ERROR, "Error: prototype files nested deeper than %d: %s", kMaxIncludeDepth, fileName.c_str());
        return;
    }
    XmlDocument* loaded = nullptr;
    CStr parserError;
    XmlFileResult result = LoadXmlFile(fileName.c_str(), loaded, &parserError);
    // Wrapped before the result is examined, so the early returns below need no release of their
    // own.
    ref_ptr<XmlDocument> doc(loaded);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: cannot open ") + fileName);
        return;
    }
    if (result != XML_FILE_READ)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: cannot parse ") + fileName + " ( " + parserError + " ) ");
        return;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!root || !doc->FirstChild(root.get(), "Prototypes") || !root->IsType(XML_NODE_ELEMENT))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Tag <Prototypes> not found in file: ") + fileName);
        return;
    }
    // Pushed only once the file has proved readable, and popped after the walk; each return above
    // leaves the path as it was.
    including.push_back(key);
    WalkPrototypeFolder(doc.get(), root.get(), ExtractFilePath(fileName), pass, including);
    including.pop_back();
}

void PrototypeManager::WalkPrototypeFolder(XmlDocument* doc, XmlNode* element, const CStr& folder, Pass pass,
                                           IncludePath& including)
{
    // One node serves as the cursor, and FirstChild and NextSibling move it in place. Each
    // recursive call makes its own, so a nested walk does not disturb the position here.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = child && element->FirstChild(child.get(), nullptr); more;
         more = child->NextSibling(child.get(), nullptr))
    {
        if (!child->IsType(XML_NODE_ELEMENT))
            continue;
        if (CompareText(child->GetValue(), "Folder") == 0)
        {
            const char* file = XmlAttributeText(child.get(), "File");
            // File names are relative to the file that includes them: from "a/b/main.xml", File
            // "c.xml" opens "a/b/c.xml". An inline folder keeps the folder of its file.
            if (*file)
                LoadPrototypeFile(folder + "/" + file, pass, including);
            else
                WalkPrototypeFolder(doc, child.get(), folder, pass, including);
        }
        else if (pass == PASS_LOAD)
            LoadPrototype(doc, child.get());
        else
            RefreshPrototype(doc, child.get());
    }
}

// The steps depend on their order: class name, inheritance, id, the element's own keys, name
// index, table. An info that fails on the way is deleted before it enters the table.
void PrototypeManager::LoadPrototype(XmlDocument* doc, XmlNode* element)
{
    CStr className(XmlAttributeText(element, "Class"));
    PrototypeInfo* info = g_infoFactory ? g_infoFactory(className) : nullptr;
    if (!info)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Invalid class name : <") + className + ">");
        return;
    }
    // Set before InheritFrom, which compares it with the parent's class name.
    info->m_className = std::move(className);
    const char* parentName = XmlAttributeText(element, "ParentPrototype");
    if (*parentName)
    {
        PrototypeInfo* parent = FindByName(parentName);
        if (!parent)
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error: parent prototype '") + parentName + "' is not loaded");
            QEL_ASSERT(!"Error occured, see log");
            // The hook lets the game go on: the info is dropped, no id used.
            delete info;
            return;
        }
        info->InheritFrom(*parent);
    }
    // Assigned after InheritFrom, which may have copied the parent's id. The count is the index
    // push_back will use below: with 7 infos in the table the new one gets 7, and if it is dropped
    // the next one gets 7 again, so ids have no gaps.
    info->m_prototypeId = GetPrototypeCount();
    if (!info->LoadFromXML(doc, element))
    {
        KLOG(LOG_LEVEL_ERROR,
             CStr("Error: prototype '") + info->m_name + "' of class " + info->m_className + " was not loaded");
        delete info;
        return;
    }
    // Comes after LoadFromXML, because the key points at the final name text. A refused insert
    // stores nothing, so deleting the info leaves no dangling key. A child without a "Name" of its
    // own still carries its parent's and ends up here as a duplicate.
    if (!m_prototypeIds.insert(std::make_pair(info->m_name.c_str(), info->m_prototypeId)).second)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: duplicate prototype in game objects: '") + info->m_name + "'");
        QEL_CRITICAL_ERROR();
        // The first prototype of the name stays.
        delete info;
        return;
    }
    m_prototypes.push_back(info);
}

void PrototypeManager::RefreshPrototype(XmlDocument* doc, XmlNode* element)
{
    CStr name(XmlAttributeText(element, "Name"));
    // Finds the info by name and never creates one, so ids and table order stay as the load pass
    // left them.
    if (PrototypeInfo* info = FindPrototypeInfo(name))
        info->LoadFromModel(doc, element);
    else
        KLOG(LOG_LEVEL_ERROR, CStr("Error: prototype '") + name + "' is not loaded");
}

int PrototypeIdOf(const CStr& name)
{
    return G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
}

int PrototypeManager::GetPrototypeId(const CStr& name) const
{
    if (name.empty())
        return -1;
    auto found = m_prototypeIds.find(name.c_str());
    if (found != m_prototypeIds.end())
        return found->second;
    KLOG(LOG_LEVEL_ERROR, CStr("Error: No prototype '") + name + "' registered");
    return -1;
}

CStr PrototypeManager::GetPrototypeName(int id) const
{
    PrototypeInfo* info = GetPrototypeInfo(id);
    return info ? info->m_name : CStr("Unknown");
}

PrototypeInfo* PrototypeManager::GetPrototypeInfo(int id) const
{
    // The sign is tested before the conversion to size_t, so the -1 of a failed GetPrototypeId
    // gives null here.
    return id >= 0 && id < GetPrototypeCount() ? m_prototypes[size_t(id)] : nullptr;
}

PrototypeInfo* PrototypeManager::FindPrototypeInfo(const CStr& name) const
{
    return FindByName(name.c_str());
}

PrototypeInfo* PrototypeManager::FindByName(const char* name) const
{
    // Names in the table are unique (a duplicate is never entered), so the
    // index answers the first info of the name.
    auto found = m_prototypeIds.find(name ? name : "");
    return found == m_prototypeIds.end() ? nullptr : GetPrototypeInfo(found->second);
}

// The previous content of out is dropped first; without a resource manager the list comes back
// empty.
void PrototypeManager::GetPrototypeIdsOfResourceType(int resourceType, IdList& out) const
{
    out.clear();
    for (const PrototypeInfo* info : m_prototypes)
        if (g_ResourceManager && g_ResourceManager->IsKindOf(info->m_resourceType, resourceType))
            out.push_back(info->m_prototypeId);
}

CStr PrototypeManager::ResolveName(const CStr& name) const
{
    NameMap<CStr>::const_iterator found = m_displayNames.find(name);
    // A display name set to empty counts as not set, so the prototype's own name is shown instead.
    return found != m_displayNames.end() && !found->second.empty() ? found->second : name;
}

CStr PrototypeManager::GetDisplayName(int id) const
{
    // An id outside the table becomes "Unknown" first and is then resolved like any other name.
    return ResolveName(GetPrototypeName(id));
}

int PrototypeManager::GetLocForm(int id) const
{
    NameMap<int>::const_iterator found = m_locForms.find(GetPrototypeName(id));
    return found == m_locForms.end() ? 0 : found->second;
}
