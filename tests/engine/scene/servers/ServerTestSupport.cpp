/*
 * Implements a list-like test server and helpers that turn text into an XML document and back. The
 * server notes its calls and the references it was given, so a test can check what the loading
 * code asked for and in which order. The XML helpers go through files in a temporary directory.
 */
#include "ServerTestSupport.h"

#include "file/RawFile.h"
#include "support/TestSupport.h"

namespace test {

int ListServer::AddItem(const char* fileRef, const char* name)
{
    int existing = GetItemByName(name, false);
    // A known name gives its old position and leaves the item as it was, even when the file
    // reference differs.
    if (existing != -1)
        return existing;
    int protocol = 0, offset = 0;
    if (!ParseProtocol(fileRef, protocol, offset) || protocol != 1)
        return -1;
    m_items.push_back(ResourceItem(nullptr, CStr(fileRef + offset), CStr(fileRef + offset), CStr(name ? name : "")));
    return GetItemCount() - 1;
}

bool ListServer::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    // Recorded before failLoad is looked at, so a refused load still shows in the calls.
    Record("LoadFromXml");
    if (failLoad)
        return false;
    return ResourceServer::LoadFromXml(doc, element);
}

void ListServer::LoadItemRefs(ItemRefs& refs)
{
    int n = static_cast<int>(refs.size());
    for (int i = 0; i < n; ++i)
    {
        // Reported before the item is added, so 100 is never reached: four references give 0, 25,
        // 50 and 75. With none the loop does not run and nothing is divided by zero.
        if (m_progress)
            m_progress(i * 100 / n, m_progressUser);
        seenRefs.push_back(refs[static_cast<size_t>(i)]);
        AddItem(refs[static_cast<size_t>(i)].fileRef.c_str(), refs[static_cast<size_t>(i)].id.c_str());
    }
}

void ListServer::Record(const std::string& call)
{
    calls.push_back(call);
    if (journal)
        journal->push_back(tag + call);
}

void ListServer::Append(const char* name, const char* savedFile)
{
    m_items.push_back(ResourceItem(nullptr, CStr(savedFile), CStr(savedFile), CStr(name)));
}

ref_ptr<XmlDocument> ParseXml(const std::string& text)
{
    TempDir dir;
    WriteFile(dir.file("in.xml"), text);
    RawFile f;
    f.Open(dir.file("in.xml").c_str(), FILE_MODE_READ);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    doc->LoadFromFile(&f);
    return doc;
}

std::string SaveXml(XmlDocument* doc)
{
    TempDir dir;
    {
        RawFile f;
        f.Open(dir.file("out.xml").c_str(), FILE_MODE_WRITE);
        doc->SaveToFile(&f);
        // Closed before ReadFile opens the same path, so that the whole text is there to be read.
        f.Close();
    }
    return ReadFile(dir.file("out.xml"));
}

std::string DataFile(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/servers/" + name;
}

}  // namespace test
