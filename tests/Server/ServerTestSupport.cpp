#include "ServerTestSupport.h"

#include "core/Kernel.h"
#include "file/RawFile.h"
#include "support/TestSupport.h"

namespace test {

int NamedModels::AddItem(const char*, const char* name)
{
    ResourceItem item;
    item.name = name;
    m_items.push_back(item);
    RebuildNameIndex();
    return static_cast<int>(m_items.size()) - 1;
}

GameHost::GameHost()
{
    servers.animatedModels = &models;
    m_previous = SetServerHost(this);
}

GameHost::~GameHost()
{
    SetServerHost(m_previous);
}

ref_ptr<XmlDocument> ParseXml(const std::string& text)
{
    TempDir dir;
    WriteFile(dir.file("in.xml"), text);
    RawFile file;
    file.Open(dir.file("in.xml").c_str(), FILE_MODE_READ);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    doc->LoadFromFile(&file);
    file.Close();
    return doc;
}

ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    doc->FirstChild(node.get(), name);
    return node;
}

std::string SaveXml(XmlDocument* doc)
{
    TempDir dir;
    RawFile file;
    file.Open(dir.file("out.xml").c_str(), FILE_MODE_WRITE);
    doc->SaveToFile(&file);
    file.Close();
    return ReadFile(dir.file("out.xml"));
}

}  // namespace test
