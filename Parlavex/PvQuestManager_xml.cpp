// The editor's reader and writer of the quests file.
#include "ModelFile.h"
#include "PvQuestManager.h"
#include "Server/StringList.h"

#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"

#include <map>

// Loads one top-level quest element and files it in the folder. A failed LoadFromXml only sets
// m_loadErrors; the quest still goes on to AddQuest, which decides whether it is kept.
void PvQuestManager::LoadTopLevel(XmlDocument* doc, XmlNode* node, Object* folder)
{
    // Marks where this element's quests begin: with 10 quests loaded before, the closing loop
    // looks at index 10 and up. This relies on new quests being added at the end of m_quests.
    size_t before = m_quests.size();
    PvQuest* quest = new PvQuest;
    if (!quest)
    {
        m_loadErrors = true;
        return;
    }
    if (!quest->LoadFromXml(doc, node))
        m_loadErrors = true;
    quest->SetFolder(folder);
    if (AddQuest(quest) == -1)
    {
        // Refused (no name, or a name already loaded): its sub-quests stay as
        // top-level quests of this folder instead of hanging under the
        // quest that has the name.
        for (int subId : quest->GetSubQuestIds())
            if (Quest* orphan = GetQuest(subId))
                orphan->m_parentName = CStr();
        // The loop above reads the sub-quest ids out of the refused quest, so it can be deleted
        // only afterwards.
        delete quest;
        m_loadErrors = true;
    }
    // Files the quests this element added that have neither parent nor folder, such as the
    // sub-quests whose parent name was just cleared. Without a folder SaveToXmlFile would not
    // write them.
    for (size_t i = before; i < m_quests.size(); ++i)
        if (PvQuest* q = dynamic_cast<PvQuest*>(m_quests[i]))
            if (q->GetParentName().empty() && !q->GetFolder())
                q->SetFolder(folder);
}

// Replaces the loaded quests with those of the file. The answer is false as soon as anything went
// wrong, yet past the root check the quests that could be read stay loaded.
bool PvQuestManager::LoadFromXmlFile(const CStr& fileName)
{
    QuestManager::Clear();
    m_byId.clear();
    m_loadErrors = false;
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(fileName.c_str(), &error));
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("No file: ") + fileName + error);
        m_loadErrors = true;
        return false;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!FindRoot(doc.get(), root.get(), LOG_LEVEL_INFO))
    {
        m_loadErrors = true;
        return false;
    }
    // Set after the last early return, so no return leaves it true; it stays set through LinkAll
    // and LoadMutexes.
    m_loading = true;
    // Folder comments and quests are siblings, so the order of the nodes matters: a comment sets
    // the folder for the quests after it, up to the next folder comment.
    Object* current = nullptr;
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (root->FirstChild(node.get(), nullptr); !node->IsNull(); node->NextSibling(node.get(), nullptr))
    {
        if (node->IsType(XML_NODE_COMMENT))
        {
            CStr path = FolderList::CommentToPath(node->GetValue());
            if (path.empty())
                continue;
            current = m_folders->AddFolder(path);
            if (!current)
            {
                KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::LoadFromXmlFile error - cannot make the folder ") + path +
                                         "; its quests are filed in the root folder");
                m_loadErrors = true;
            }
        }
        else if (node->IsType(XML_NODE_ELEMENT) && CStr(node->GetValue()) == "quest")
        {
            // Reached before the first folder comment, or after AddFolder failed and left current
            // null.
            if (!current)
                current = m_folders->GetRootFolder();
            LoadTopLevel(doc.get(), node.get(), current);
        }
    }
    // Runs after the loop because only then has every quest element been read.
    LinkAll();
    LoadMutexes(doc.get(), root.get(), &m_nameGroups);
    m_loading = false;
    m_fileName = fileName;
    if (m_loadErrors)
        KLOG(LOG_LEVEL_INFO, CStr("QuestManager loaded with errors from file ") + fileName);
    else
        KLOG(LOG_LEVEL_INFO, CStr("QuestManager loaded successfully from file ") + fileName);
    return !m_loadErrors;
}

bool PvQuestManager::SaveFolderToXml(Object* folder, XmlDocument* doc, XmlNode* parent)
{
    if (!folder || !doc || !parent)
        return false;
    ref_ptr<XmlNode> comment(doc->CreateNode(XML_NODE_COMMENT, ""));
    if (!comment)
        return false;
    comment->SetValue(FolderList::GetFolderPath(folder).c_str());
    bool result = parent->AppendChild(comment.get());
    for (PvQuest* quest : GetQuestsInFolder(folder))
    {
        // Only quests without a parent are written as direct children here.
        if (quest->GetParentId() != -1)
            continue;
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "quest"));
        // result stands last, so an earlier failure does not keep the later quests from being
        // written.
        result = element && parent->AppendChild(element.get()) && quest->SaveToXml(doc, element.get()) && result;
    }
    return result;
}

bool PvQuestManager::SaveToXmlFile(const CStr& fileName)
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root;
    FileProxy* file = BeginModelSave(fileName, "quests", "PvQuestManager::SaveToXmlFile", "PvQuestManager", doc, root);
    if (!file)
        return false;

    // The quests are sorted into their folders once, not once per folder.
    std::map<const Object*, std::vector<PvQuest*>> topLevel;
    bool result = true;
    for (Quest* q : m_quests)
        if (PvQuest* pv = dynamic_cast<PvQuest*>(q))
            if (pv->GetParentId() == -1)
            {
                if (pv->GetFolder())
                    topLevel[pv->GetFolder()].push_back(pv);
                else
                {
                    KLOG(LOG_LEVEL_INFO, CStr("PvQuestManager::SaveToXmlFile error - quest ") + pv->GetName() +
                                             " is filed in no folder and is not written");
                    // Saving goes on without this quest, but the false result reaches
                    // EndModelSave.
                    result = false;
                }
            }
    result = WriteFolderedEntries(doc.get(), root.get(), m_folders->GetRootFolder(), topLevel, "quest",
                                  [&](PvQuest* entry, XmlNode* element) { return entry->SaveToXml(doc.get(), element); }) &&
             result;

    ref_ptr<XmlNode> exclusives(doc->CreateNode(XML_NODE_ELEMENT, "MutuallyExclusives"));
    result = exclusives && root->AppendChild(exclusives.get()) && result;
    for (const NameSet& group : m_nameGroups)
    {
        // A failed element creation has already made result false above, and there is nothing to
        // hang the groups on.
        if (!exclusives)
            break;
        ref_ptr<XmlNode> mutex(doc->CreateNode(XML_NODE_ELEMENT, "mutex"));
        result = mutex && exclusives->AppendChild(mutex.get()) &&
                 mutex->SetAttribute("quests", JoinStrings(NameList(group.begin(), group.end())).c_str()) && result;
    }

    return EndModelSave(file, doc.get(), result, fileName, "PvQuestManager::SaveToXmlFile", "PvQuestManager");
}
