#pragma once
// Opening the editor's files through the kernel's data sources.
#include "FolderList.h"
#include "core/Xml.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"

#include <map>
#include <vector>

class FileProxy;
class XmlDocument;

// A file object open for reading or writing, or null; the caller closes and
// deletes it (or hands it to FinishWrite).
FileProxy* OpenModelFile(const CStr& name, int mode);
// Reads and parses an open file and closes it; null with the parser's
// description in error.
XmlDocument* ParseModelFile(FileProxy* file, CStr& error);
// Prints the document into a file opened for writing, closes and deletes
// the file. The target is replaced only when every write and the close
// succeeded; false leaves the old file as it was.
bool FinishWrite(FileProxy* file, XmlDocument* doc);
// Gives up a file opened for writing, closes and deletes it; the target
// keeps its old content.
void AbandonWrite(FileProxy* file);
// The opening of a saver: fileName opened for writing and a new document
// with its root element. Null, logged in the saver's words (method names the
// saver, owner its class), when any of them cannot be had.
FileProxy* BeginModelSave(const CStr& fileName, const char* rootName, const char* method, const char* owner,
                          ref_ptr<XmlDocument>& doc, ref_ptr<XmlNode>& root);
// The close of a saver: logs how the document was built, prints it into the
// file and replaces the target only when that worked. Answers result, or
// false when the file could not be written (it keeps its old content).
bool EndModelSave(FileProxy* file, XmlDocument* doc, bool result, const CStr& fileName, const char* method,
                  const char* owner);
// A new document holding one root element of the given name; false when
// either cannot be made.
bool NewModelDocument(const char* rootName, ref_ptr<XmlDocument>& doc, ref_ptr<XmlNode>& root);

// Writes the folder tree below parent as the editor's files keep it: each
// folder as a comment holding its path, followed by the entries filed in
// it; the root folder first, then every folder's children before their own
// children. save(entry, element) fills one entry's element. False when any
// node could not be made or saved (the rest is still written).
template <class Entry, class Save>
bool WriteFolderedEntries(XmlDocument* doc, XmlNode* parent, Object* rootFolder,
                          std::map<const Object*, std::vector<Entry*>>& byFolder, const char* elementName, Save save)
{
    auto writeFolder = [&](Object* folder) {
        ref_ptr<XmlNode> comment(doc->CreateNode(XML_NODE_COMMENT, ""));
        if (!comment)
            return false;
        comment->SetValue(FolderList::GetFolderPath(folder).c_str());
        bool ok = parent->AppendChild(comment.get());
        for (Entry* entry : byFolder[folder])
        {
            ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, elementName));
            ok = element && parent->AppendChild(element.get()) && save(entry, element.get()) && ok;
        }
        return ok;
    };
    bool result = writeFolder(rootFolder);
    std::vector<Object*> stack(1, rootFolder);
    while (!stack.empty())
    {
        Object* folder = stack.back();
        stack.pop_back();
        for (Object* child = folder->GetFirstChild(); child; child = child->GetNextSibling())
        {
            result = writeFolder(child) && result;
            if (child->GetFirstChild())
                stack.push_back(child);
        }
    }
    return result;
}
