#include "Server/DataFile.h"

#include "core/XmlFile.h"

XmlDocument* ReadGameDataFile(const char* path, CStr& reason)
{
    XmlDocument* doc = nullptr;
    CStr parserError;
    switch (LoadXmlFile(path, doc, &parserError))
    {
    case XML_FILE_READ: return doc;
    case XML_FILE_NOT_OPENED: reason = ": cannot open"; return nullptr;
    default: reason = CStr(": cannot parse: ") + parserError; return nullptr;
    }
}

ref_ptr<XmlNode> FindRootElement(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!root || !doc->FirstChild(root.get(), name) || !root->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return root;
}
