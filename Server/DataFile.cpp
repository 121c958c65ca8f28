#include "Server/DataFile.h"

#include "core/Log.h"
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

ref_ptr<XmlNode> FirstChildElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> cursor(doc && parent ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    for (bool more = cursor && parent->FirstChild(cursor.get(), name); more;
         more = cursor->NextSibling(cursor.get(), name))
        if (cursor->IsType(XML_NODE_ELEMENT))
            return cursor;
    return ref_ptr<XmlNode>();
}

ref_ptr<XmlDocument> ReadServerFileOrLog(const CStr& path, const char* open, const char* close)
{
    XmlDocument* loaded = nullptr;
    CStr parserError;
    const XmlFileResult result = LoadXmlFile(path.c_str(), loaded, &parserError);
    ref_ptr<XmlDocument> doc(loaded);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: cannot open " + path);
        return ref_ptr<XmlDocument>();
    }
    if (result != XML_FILE_READ || !doc)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: cannot parse " + path + open + parserError + close);
        return ref_ptr<XmlDocument>();
    }
    return doc;
}

ref_ptr<XmlDocument> ReadXmlFileOrLog(const char* path, const char* prefix, int level)
{
    XmlDocument* loaded = nullptr;
    CStr parserError;
    const XmlFileResult result = LoadXmlFile(path, loaded, &parserError);
    ref_ptr<XmlDocument> doc(loaded);
    if (result == XML_FILE_READ)
        return doc;
    KLOG(level, CStr(prefix) + (path ? path : "") + parserError);
    return ref_ptr<XmlDocument>();
}
