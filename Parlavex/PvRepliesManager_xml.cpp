// The replies file: one "Reply" element, and the whole file.
#include "ModelFile.h"
#include "PvRepliesManager.h"
#include "ScriptText.h"
#include "Server/StringList.h"

#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"

#include <map>

// Fills the reply from its element and stops with false at an empty name or an invalid role, by
// which time earlier fields may be set; the loader below deletes such a reply. It writes the name
// and following list without touching the manager's indexes, so it has to run before Own.
bool PvReply::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, "PvReply: error loading - invalid xml file");
        return false;
    }
    if (!node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "PvReply: error loading - invalid node");
        return false;
    }
    XmlGetAttributeString(m_name, node, "name");
    if (m_name.empty())
    {
        KLOG(LOG_LEVEL_INFO, "PvReply: error loading - empty name");
        return false;
    }
    XmlGetAttributeString(m_text, node, "text");
    CStr role;
    XmlGetAttributeString(role, node, "role");
    m_role = StringToRole(role);
    if (m_role == ROLE_INVALID)
    {
        KLOG(LOG_LEVEL_INFO, "PvReply: error loading - invalid role");
        return false;
    }
    CStr script;
    if (XmlGetAttributeString(script, node, "scriptCondition"))
        m_scriptCondition = ScriptTextToShown(script);
    // Emptied so that the condition's text cannot carry over into the result.
    script = CStr();
    if (XmlGetAttributeString(script, node, "scriptResult"))
        m_scriptResult = ScriptTextToShown(script);
    CStr next;
    XmlGetAttributeString(next, node, "nextReplies");
    SplitString(m_nextReplies, next);
    return true;
}

// Past the two checks, name and role are written in every case, the other attributes only when
// they hold something. ok &= evaluates its right side even after a failure, so one refused
// attribute does not hold back the rest.
bool PvReply::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, "PvReply: error saving - invalid xml file");
        return false;
    }
    if (!node || node->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, "PvReply: error saving - invalid node");
        return false;
    }
    bool ok = node->SetAttribute("name", m_name.c_str());
    if (!m_text.empty())
        ok &= node->SetAttribute("text", JoinLinesForXml(m_text).c_str());
    ok &= node->SetAttribute("role", RoleToString(m_role).c_str());
    // The stored form is tested for emptiness, not the shown text, as it is what the file would
    // get.
    CStr condition = ScriptTextToStored(m_scriptCondition);
    if (!condition.empty())
        ok &= node->SetAttribute("scriptCondition", condition.c_str());
    CStr result = ScriptTextToStored(m_scriptResult);
    if (!result.empty())
        ok &= node->SetAttribute("scriptResult", result.c_str());
    if (!m_nextReplies.empty())
        ok &= node->SetAttribute("nextReplies", JoinStrings(m_nextReplies).c_str());
    return ok;
}

// Reads the nodes in file order: a folder comment sets current, and the Reply elements after it
// are filed there. A false answer leaves the manager without replies, since Clear runs before the
// file is opened.
bool PvRepliesManager::LoadFromXmlFile(const CStr& fileName)
{
    Clear();
    m_loadErrors = false;
    FileProxy* file = OpenModelFile(fileName, FILE_MODE_READ);
    if (!file)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Can't open file ") + fileName + " for read.");
        m_loadErrors = true;
        return false;
    }
    CStr error;
    ref_ptr<XmlDocument> doc(ParseModelFile(file, error));
    // Deleted before the result is checked, so that a failed parse releases the file as well.
    delete file;
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: cannot parse ") + fileName + " (" + error + ") ");
        m_loadErrors = true;
        return false;
    }
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    // The lookup goes by name alone, so matching nodes that are not elements are stepped over; a
    // null node ends the search.
    for (doc->FirstChild(root.get(), "DialogsResource"); !root->IsNull() && !root->IsType(XML_NODE_ELEMENT);
         root->NextSibling(root.get(), "DialogsResource"))
    {
    }
    if (root->IsNull())
    {
        KLOG(LOG_LEVEL_INFO, CStr("RepliesManager: root node \"DialogsResource\" not found in file ") + fileName);
        m_loadErrors = true;
        return false;
    }

    Object* current = nullptr;
    int skipped = 0;
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (root->FirstChild(node.get(), nullptr); !node->IsNull(); node->NextSibling(node.get(), nullptr))
    {
        if (node->IsType(XML_NODE_COMMENT))
        {
            CStr path = FolderList::CommentToPath(node->GetValue());
            if (path.empty())
                continue;
            // A null result makes the next Reply element fall back to the root folder, and still
            // counts as skipped.
            current = m_folders->AddFolder(path);
            if (!current)
            {
                KLOG(LOG_LEVEL_INFO, CStr("RepliesManager: cannot make the folder ") + path +
                                         "; its replies are filed in the root folder");
                ++skipped;
            }
        }
        else if (node->IsType(XML_NODE_ELEMENT) && CStr(node->GetValue()) == "Reply")
        {
            PvReply* reply = new PvReply;
            if (!reply || !reply->LoadFromXml(doc.get(), node.get()))
            {
                delete reply;
                ++skipped;
                continue;
            }
            if (!current)
                current = m_folders->GetRootFolder();
            reply->m_folder = current;
            m_replies.push_back(reply);
            // Names are taken without AddReply's checks, so duplicates and names with spaces get
            // in. The following list is indexed by name alone, so it may mention replies that come
            // later in the file or not at all.
            Own(reply);
        }
    }
    m_fileName = fileName;
    // Counts unmade folders as well as refused replies: one of the first and two of the second
    // give 3. Elements of other names are passed over uncounted.
    m_loadErrors = skipped > 0;
    if (m_loadErrors)
        KLOG(LOG_LEVEL_INFO, CStr("Replies were loaded with errors from file ") + fileName + " (" + CStr(skipped) +
                                 " elements skipped; saving over the file drops them)");
    else
        KLOG(LOG_LEVEL_INFO, CStr("Replies were loaded successfully from file ") + fileName);
    // Duplicates only raise a warning: m_loadErrors stays as it was.
    for (auto& entry : m_byName)
        if (entry.second.size() > 1)
            KLOG(LOG_LEVEL_INFO, CStr("RepliesManager: warning - ") + CStr(static_cast<int>(entry.second.size())) +
                                     " replies are named " + entry.first + "; references find the first");
    return true;
}

// Writes one folder as a path comment followed by its replies, the layout LoadFromXmlFile reads
// back. Subfolders are not included.
bool PvRepliesManager::SaveFolderToXml(Object* folder, XmlDocument* doc, XmlNode* root)
{
    if (!folder || !doc || !root)
        return false;
    ref_ptr<XmlNode> comment(doc->CreateNode(XML_NODE_COMMENT, ""));
    if (!comment)
        return false;
    comment->SetValue(FolderList::GetFolderPath(folder).c_str());
    bool result = root->AppendChild(comment.get());
    for (PvReply* reply : GetRepliesInFolder(folder))
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Reply"));
        // After a failed reply the rest are still written, as result is tested last.
        result = element && root->AppendChild(element.get()) && reply->SaveToXml(doc, element.get()) && result;
    }
    return result;
}

bool PvRepliesManager::SaveToXml(const CStr& fileName)
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root;
    FileProxy* file = BeginModelSave(fileName, "DialogsResource", "PvRepliesManager::SaveToXml", "PvRepliesManager", doc, root);
    if (!file)
        return false;

    // The replies are sorted into their folders once, not once per folder.
    std::map<const Object*, std::vector<PvReply*>> byFolder;
    bool result = true;
    for (PvReply* reply : m_replies)
    {
        if (reply->m_folder)
            byFolder[reply->m_folder].push_back(reply);
        else
        {
            KLOG(LOG_LEVEL_INFO, CStr("PvRepliesManager::SaveToXml error - reply ") + reply->m_name +
                                     " is filed in no folder and is not written");
            result = false;
        }
    }
    // The call stands before result in the && so that the entries are written even when a reply
    // without a folder has already made it false.
    result = WriteFolderedEntries(doc.get(), root.get(), m_folders->GetRootFolder(), byFolder, "Reply",
                                  [&](PvReply* entry, XmlNode* element) { return entry->SaveToXml(doc.get(), element); }) &&
             result;
    return EndModelSave(file, doc.get(), result, fileName, "PvRepliesManager::SaveToXml", "PvRepliesManager");
}
