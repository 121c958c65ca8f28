#include "ServerTestSupport.h"

#include "core/Kernel.h"
#include "support/TestSupport.h"

namespace test {

GameHost::GameHost()
{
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
