#include "ServerTestSupport.h"

#include "core/Kernel.h"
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

ref_ptr<XmlNode> FirstElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_NONE, nullptr));
    doc->FirstChild(node.get(), name);
    return node;
}

}  // namespace test
