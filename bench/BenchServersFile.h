#pragma once
// A servers file read before the timing starts: the document and its
// Servers/<section> element, the two a server's LoadFromXml takes.
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <string>

namespace bench {

struct ServersSection
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> element;
};

inline ServersSection ReadServersSection(const std::string& path, const char* section)
{
    ServersSection s;
    s.doc = ReadXmlFile(path.c_str());
    s.element = s.doc->CreateNode(XML_NODE_NONE, nullptr);
    s.doc->FirstChild(s.element.get(), "Servers");
    s.element->FirstChild(s.element.get(), section);
    return s;
}

}  // namespace bench
