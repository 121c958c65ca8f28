/*
 * Holds descriptive data for quests, with hints per map, and moves it between memory and an XML
 * file. PvQuestInfoManager owns its infos through raw pointers in a map keyed by quest name; an
 * info keeps its AuxLevelInfo entries by map name, the key matching the name inside the entry.
 * Loading and saving go down the same three levels, from manager to quest to map, and a quest or
 * map that cannot be read is logged and skipped while the rest still loads. LoadFromFile replaces
 * the whole content, while AddQuestInfo stores a copy of what it is given.
 */
#include "PvQuestInfo.h"

#include "ModelFile.h"
#include "PvQuestManager.h"

#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"

#include <cstdio>

using QuestInfo::AuxLevelInfo;

// ---------------------------------------------------------------------------
// AuxLevelInfo

void AuxLevelInfo::Reset()
{
    // The name and the vector keep their old values here: the callers set the name themselves, and
    // the vector counts only while m_hasCoordinate is true.
    m_hasCoordinate = false;
    m_targetObjName = CStr();
    m_kind = AUX_NONE;
}

void AuxLevelInfo::SetCoordinate(const CStr& name, const CVector& v)
{
    Reset();
    m_name = name;
    m_coordinate = v;
    m_hasCoordinate = true;
    m_kind = AUX_COORDINATE;
}

// Unlike the overload with a name, this changes an entry in place and keeps its map name. Null
// turns the entry into a map-only one.
void AuxLevelInfo::SetCoordinate(const CVector* v)
{
    m_hasCoordinate = v != nullptr;
    if (v)
        m_coordinate = *v;
    m_kind = v ? AUX_COORDINATE : AUX_MAP_ONLY;
}

void AuxLevelInfo::SetTargetObjName(const CStr& name, const CStr& target)
{
    Reset();
    m_name = name;
    m_targetObjName = target;
    m_kind = AUX_TARGET_OBJECT;
}

void AuxLevelInfo::SetTargetObjName(const CStr& target)
{
    m_targetObjName = target;
    // An empty target drops the entry to map-only, the same fallback that a null coordinate gets
    // above.
    m_kind = target.empty() ? AUX_MAP_ONLY : AUX_TARGET_OBJECT;
}

void AuxLevelInfo::SetMapOnly(const CStr& name)
{
    Reset();
    m_name = name;
    m_kind = AUX_MAP_ONLY;
}

bool AuxLevelInfo::operator==(const AuxLevelInfo& o) const
{
    if (m_name != o.m_name || m_kind != o.m_kind || m_targetObjName != o.m_targetObjName)
        return false;
    if (m_hasCoordinate != o.m_hasCoordinate)
        return false;
    // The vectors are compared only when both sides have one, since without the flag their numbers
    // may be leftovers. The comparison is exact, with no tolerance.
    return !m_hasCoordinate || (m_coordinate.x == o.m_coordinate.x && m_coordinate.y == o.m_coordinate.y &&
                                m_coordinate.z == o.m_coordinate.z);
}

bool AuxLevelInfo::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    Reset();
    if (!doc || !node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "QuestInfo::AuxLevelInfo::LoadFromXml error - null xmlFile or xmlNode");
        return false;
    }
    XmlGetAttributeString(m_name, node, "name");
    if (m_name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "QuestInfo::AuxLevelInfo::LoadFromXml error - empty map name");
        return false;
    }
    CStr coordinate, target;
    XmlGetAttributeString(coordinate, node, "coordinate");
    XmlGetAttributeString(target, node, "targetObjName");
    if (!coordinate.empty() && !target.empty())
        KLOG(LOG_LEVEL_INFO, CStr("QuestInfo::AuxLevelInfo::LoadFromXml warning - both coordinate and targetObjName "
                                  "were specified; coordinate would be ignored (map name: ") +
                                 m_name + ")");
    // The target wins over the coordinate: with targetObjName "Bar" and a coordinate both given,
    // the entry ends as AUX_TARGET_OBJECT and the coordinate is not parsed. The one-argument
    // setters are used because they keep the name read above.
    if (!target.empty())
        SetTargetObjName(target);
    else if (coordinate.empty())
        m_kind = AUX_MAP_ONLY;
    else
    {
        CVector v(0, 0, 0);
        StrToVector(v, coordinate);
        SetCoordinate(&v);
    }
    return true;
}

bool AuxLevelInfo::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    if (!doc || !node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "QuestInfo::AuxLevelInfo::SaveToXml error - null xmlFile or xmlNode");
        return false;
    }
    bool ok = node->SetAttribute("name", m_name.c_str());
    // The kind picks the attribute, so at most one of the two is written. A map-only entry carries
    // just its name, which loads back as map-only.
    if (m_kind == AUX_COORDINATE && m_hasCoordinate)
        ok &= node->SetAttribute("coordinate", VectorToStr(m_coordinate).c_str());
    else if (m_kind == AUX_TARGET_OBJECT)
        ok &= node->SetAttribute("targetObjName", m_targetObjName.c_str());
    return ok;
}

// ---------------------------------------------------------------------------
// PvQuestInfo

PvQuestInfo& PvQuestInfo::operator=(const PvQuestInfo& o)
{
    m_questName = o.m_questName;
    m_briefDiz = o.m_briefDiz;
    m_fullDiz = o.m_fullDiz;
    m_literaryDiz = o.m_literaryDiz;
    m_smallImage = o.m_smallImage;
    m_largeImage = o.m_largeImage;
    m_hirerName = o.m_hirerName;
    m_maps = o.m_maps;
    m_isMainQuest = o.m_isMainQuest;
    m_enabled = o.m_enabled;
    return *this;
}

bool PvQuestInfo::operator==(const PvQuestInfo& o) const
{
    // m_enabled is left out although assignment copies it, so two infos that differ only in being
    // enabled compare equal.
    return m_questName == o.m_questName && m_briefDiz == o.m_briefDiz && m_fullDiz == o.m_fullDiz &&
           m_literaryDiz == o.m_literaryDiz && m_smallImage == o.m_smallImage && m_largeImage == o.m_largeImage &&
           m_hirerName == o.m_hirerName && m_maps == o.m_maps && m_isMainQuest == o.m_isMainQuest;
}

std::vector<CStr> PvQuestInfo::GetMapNames() const
{
    std::vector<CStr> names;
    for (auto& entry : m_maps)
        names.push_back(entry.first);
    return names;
}

// AUX_NONE is the answer for a map that is not listed; one added without details answers
// AUX_MAP_ONLY.
AuxInfoKind PvQuestInfo::GetMapInfoKind(const CStr& map) const
{
    auto it = m_maps.find(map);
    return it == m_maps.end() ? AUX_NONE : it->second.GetKind();
}

const CVector* PvQuestInfo::GetMapCoordinate(const CStr& map) const
{
    auto it = m_maps.find(map);
    return it == m_maps.end() ? nullptr : it->second.GetCoordinate();
}

CStr PvQuestInfo::GetMapTargetObjName(const CStr& map) const
{
    auto it = m_maps.find(map);
    return it == m_maps.end() ? CStr() : it->second.GetTargetObjName();
}

void PvQuestInfo::AddMapWithCoordinate(const CStr& map, const CVector* v)
{
    // HasMap must be asked before the subscript below, which creates a missing entry. A map
    // already listed keeps its details; SetMapCoordinate and SetMapTargetObjName are there to
    // change them.
    if (map.empty() || HasMap(map))
        return;
    AuxLevelInfo& entry = m_maps[map];
    if (v)
        entry.SetCoordinate(map, *v);
    else
        entry.SetMapOnly(map);
}

void PvQuestInfo::AddMapWithTarget(const CStr& map, const CStr& target)
{
    if (map.empty() || HasMap(map))
        return;
    AuxLevelInfo& entry = m_maps[map];
    if (!target.empty())
        entry.SetTargetObjName(map, target);
    else
        entry.SetMapOnly(map);
}

void PvQuestInfo::AddMap(const CStr& map)
{
    if (map.empty() || HasMap(map))
        return;
    m_maps[map].SetMapOnly(map);
}

// Works only on a listed map; find is used instead of the subscript so that an unknown name does
// not add an entry.
void PvQuestInfo::SetMapCoordinate(const CStr& map, const CVector* v)
{
    auto it = m_maps.find(map);
    if (it != m_maps.end())
        it->second.SetCoordinate(v);
}

void PvQuestInfo::SetMapTargetObjName(const CStr& map, const CStr& target)
{
    auto it = m_maps.find(map);
    if (it != m_maps.end())
        it->second.SetTargetObjName(target);
}

bool PvQuestInfo::RemoveMap(const CStr& map)
{
    return m_maps.erase(map) != 0;
}

bool PvQuestInfo::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "Error loading a PvQuestInfo - invalid node or file");
        return false;
    }
    XmlGetAttributeString(m_questName, node, "questName");
    if (m_questName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "Error loading a PvQuestInfo - empty quest name");
        return false;
    }
    CStr brief, full, literary;
    XmlGetAttributeString(brief, node, "briefDiz");
    XmlGetAttributeString(full, node, "fullDiz");
    XmlGetAttributeString(literary, node, "literaryDiz");
    m_briefDiz = brief;
    m_fullDiz = full;
    m_literaryDiz = literary;
    XmlGetAttributeString(m_smallImage, node, "smallImage");
    XmlGetAttributeString(m_largeImage, node, "largeImage");
    XmlGetAttributeString(m_hirerName, node, "hirerName");

    // One node object serves as the cursor: FirstChild and NextSibling refill it until it is null.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (node->FirstChild(child.get(), "Map"); !child->IsNull(); child->NextSibling(child.get(), "Map"))
    {
        if (!child->IsType(XML_NODE_ELEMENT))
            continue;
        // Each Map is read into a local entry first, so a failed one leaves m_maps untouched. Bad
        // or repeated maps are only logged; the quest itself still loads and the answer is true.
        AuxLevelInfo entry;
        if (!entry.LoadFromXml(doc, child.get()))
        {
            KLOG(LOG_LEVEL_INFO,
                 CStr("QuestInfo::LoadFromXml warning - errors while loading level coordinate info (questName: ") +
                     m_questName + ")");
            continue;
        }
        if (HasMap(entry.GetName()))
        {
            KLOG(LOG_LEVEL_INFO, CStr("QuestInfo::LoadFromXml warning - coordinate info for map ") + entry.GetName() +
                                     " were specified multiple times. All infos except the first would be ignored.");
            continue;
        }
        m_maps[entry.GetName()] = entry;
    }
    XmlGetAttributeBool(m_isMainQuest, node, "isMainQuest");
    return true;
}

bool PvQuestInfo::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    if (!doc || !node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestInfo::SaveToXml error - null xmlFile or xmlNode");
        return false;
    }
    bool ok = node->SetAttribute("questName", m_questName.c_str());
    // The table refers to the members instead of copying them. Empty texts get no attribute at
    // all, while questName and isMainQuest are written whatever they hold.
    const struct
    {
        const char* name;
        const CStr& text;
    } texts[] = {{"briefDiz", m_briefDiz},     {"fullDiz", m_fullDiz},       {"literaryDiz", m_literaryDiz},
                 {"smallImage", m_smallImage}, {"largeImage", m_largeImage}, {"hirerName", m_hirerName}};
    for (const auto& t : texts)
        if (!t.text.empty())
            ok &= node->SetAttribute(t.name, t.text.c_str());
    for (auto& entry : m_maps)
    {
        ref_ptr<XmlNode> map(doc->CreateNode(XML_NODE_ELEMENT, "Map"));
        if (map && node->AppendChild(map.get()))
            entry.second.SaveToXml(doc, map.get());
        else
            ok = false;
    }
    ok &= node->SetAttribute("isMainQuest", m_isMainQuest ? "1" : "0");
    return ok;
}

// ---------------------------------------------------------------------------
// PvQuestInfoManager

void PvQuestInfoManager::Clear()
{
    // The map's raw pointers own the infos, so they are deleted before clear drops them. Pointers
    // handed out by FindQuestInfo are dead after this.
    for (auto& entry : m_infos)
        delete entry.second;
    m_infos.clear();
    m_fileName = CStr();
}

bool PvQuestInfoManager::AddQuestInfo(const PvQuestInfo& info, const CStr& questName)
{
    if (questName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestInfoManager::AddQuestInfo error - empty questName");
        return false;
    }
    // The copy is made before the old info is deleted, so info may refer to the very entry being
    // replaced. questName then overrides the copy's own name to keep it equal to the map key: an
    // info named "A" added under "B" is stored with the name "B".
    PvQuestInfo* copy = new PvQuestInfo(info);
    if (!copy)
        return false;
    copy->m_questName = questName;
    auto it = m_infos.find(questName);
    if (it != m_infos.end())
    {
        delete it->second;
        it->second = copy;
    }
    else
        m_infos[questName] = copy;
    return true;
}

bool PvQuestInfoManager::RemoveQuestInfo(const CStr& questName)
{
    auto it = m_infos.find(questName);
    if (it == m_infos.end())
        return false;
    // Erasing by iterator keeps this working when questName refers to the name inside the info
    // just deleted.
    delete it->second;
    m_infos.erase(it);
    return true;
}

PvQuestInfo* PvQuestInfoManager::FindQuestInfo(const CStr& questName)
{
    auto it = m_infos.find(questName);
    return it == m_infos.end() ? nullptr : it->second;
}

// Goes from the id to a name through g_QuestManager, since infos are keyed by name alone. Null
// when there is no manager, no such quest or no info under its name.
PvQuestInfo* PvQuestInfoManager::FindQuestInfoByQuestId(int questId)
{
    Quest* quest = g_QuestManager ? g_QuestManager->GetQuest(questId) : nullptr;
    return quest ? FindQuestInfo(quest->GetName()) : nullptr;
}

bool PvQuestInfoManager::LoadFromFile(const CStr& fileName)
{
    Clear();
    // Set first so that each early return below leaves the load marked as failed. It is cleared
    // once the root element is found, and set again by a bad or repeated quest.
    m_loadErrors = true;
    FileProxy* file = OpenModelFile(fileName, FILE_MODE_READ);
    if (!file)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestInfoManager::LoadFromFile error - can't open file ") + fileName + " for read.");
        return false;
    }
    CStr error;
    ref_ptr<XmlDocument> doc(ParseModelFile(file, error));
    // ParseModelFile has closed the file but not deleted it, so that happens here, before the
    // result is looked at, for success and failure alike.
    delete file;
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestInfoManager::LoadFromFile error - cannot parse ") + fileName + " (" + error +
                                 ") ");
        return false;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    // Moves past nodes of this name that are not elements; the body is empty because the loop
    // header does the work.
    for (doc->FirstChild(root.get(), "QuestInfoResource"); !root->IsNull() && !root->IsType(XML_NODE_ELEMENT);
         root->NextSibling(root.get(), "QuestInfoResource"))
    {
    }
    if (root->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestInfoManager::LoadFromFile error - cannot find root node \"QuestInfoResource\"");
        return false;
    }
    m_loadErrors = false;
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (root->FirstChild(node.get(), "QuestInfo"); !node->IsNull(); node->NextSibling(node.get(), "QuestInfo"))
    {
        if (!node->IsType(XML_NODE_ELEMENT))
            continue;
        PvQuestInfo* info = new PvQuestInfo;
        if (!info || !info->LoadFromXml(doc.get(), node.get()))
        {
            delete info;
            m_loadErrors = true;
            continue;
        }
        if (m_infos.count(info->m_questName))
        {
            // The first info of a name stays; a later one is a second copy
            // that the next save would drop, so the load is not clean.
            KLOG(LOG_LEVEL_INFO, CStr("PvQuestInfoManager::LoadFromFile warning - quest info for ") +
                                     info->m_questName + " was given more than once; the first is kept");
            delete info;
            m_loadErrors = true;
            continue;
        }
        // The map takes ownership here; the branches above that skip a quest delete its info
        // themselves.
        m_infos[info->m_questName] = info;
    }
    // Set even when some quests were skipped, because the good ones stay loaded although the
    // answer is false. Three QuestInfo elements with different names, one of them empty, give two
    // infos and false.
    m_fileName = fileName;
    if (m_loadErrors)
        KLOG(LOG_LEVEL_INFO, CStr("Quest infos were loaded with errors from file ") + fileName);
    else
        KLOG(LOG_LEVEL_INFO, CStr("Quest infos were loaded successfully from file ") + fileName);
    return !m_loadErrors;
}

bool PvQuestInfoManager::SaveToXml(const CStr& fileName)
{
    if (fileName.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvQuestInfoManager::SaveToXml error - empty file name");
        return false;
    }
    FileProxy* file = OpenModelFile(fileName, FILE_MODE_WRITE);
    if (!file)
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestInfoManager::SaveToXml error - can't open file ") + fileName + " for write.");
        return false;
    }
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root;
    bool result = NewModelDocument("QuestInfoResource", doc, root);
    if (result)
        for (auto& entry : m_infos)
        {
            // Disabled infos stay in memory but are left out of the file, so a later load from it
            // does not bring them back.
            if (!entry.second->IsEnabled())
                continue;
            ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "QuestInfo"));
            // result stands last so that an earlier failure does not short-circuit the work for
            // this quest. If the first of three fails, the other two are still written and result
            // stays false.
            result = element && root->AppendChild(element.get()) && entry.second->SaveToXml(doc.get(), element.get()) &&
                     result;
        }
    if (result)
        KLOG(LOG_LEVEL_INFO, CStr("Quest infos were saved successfully to file ") + fileName);
    else
        KLOG(LOG_LEVEL_INFO, CStr("Quest infos were saved with errors to file ") + fileName);
    // Without a document there is nothing to print, so the target keeps its old content. A
    // document in which some quests failed still goes on to FinishWrite.
    if (!doc)
    {
        AbandonWrite(file);
        return false;
    }
    if (!FinishWrite(file, doc.get()))
    {
        KLOG(LOG_LEVEL_INFO, CStr("PvQuestInfoManager::SaveToXml error - cannot write file ") + fileName +
                                 "; it keeps its old content");
        return false;
    }
    // The first completed write gives its name to a list that has none; saving under another name
    // later leaves m_fileName as it was.
    if (m_fileName.empty())
        m_fileName = fileName;
    return result;
}
