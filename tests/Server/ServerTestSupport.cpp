/*
 * Gives the game-logic tests a surrounding they control. GameHost installs itself as the server
 * host and its named models behind the client's item ids, and its destructor puts the earlier
 * hosts back in reverse order. ModelItems turns a model's index into an item id by adding
 * ITEM_ID_GAME_UNIT and subtracts it on the way back. The XML helpers pass through temporary
 * files, because documents are loaded and saved through RawFile.
 */
#include "ServerTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "file/RawFile.h"
#include "support/TestSupport.h"

namespace test {

int NamedModels::AddItem(const char*, const char* name)
{
    ResourceItem item;
    item.name = name;
    m_items.push_back(item);
    // Rebuilt after each addition, so that the name index covers the new item.
    RebuildNameIndex();
    return static_cast<int>(m_items.size()) - 1;
}

int ModelItems::GetItemId(const CStr& name)
{
    const int index = m_models->GetItemByName(name.c_str(), true);
    return index >= 0 ? index + ITEM_ID_GAME_UNIT : -1;
}

CStr ModelItems::GetItemName(int id)
{
    const int index = id - ITEM_ID_GAME_UNIT;
    // An id below the game units or from ITEM_ID_PREFAB on gives an empty name.
    return index >= 0 && id < ITEM_ID_PREFAB ? m_models->GetItemName(index) : CStr();
}

GameHost::GameHost()
{
    servers.animatedModels = &models;
    m_previous = SetServerHost(this);
    m_previousItems = g_Kernel->GetClient()->SetItemsHost(&m_items);
}

GameHost::~GameHost()
{
    g_Kernel->GetClient()->SetItemsHost(m_previousItems);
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
    // An empty node is made first; FirstChild then fills it.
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
