#pragma once
// The game logic's data files (relationships, resource types, prototypes)
// and its element walks: files opened and parsed through the data sources,
// with the reason of a failure as the text the callers append to their
// error lines.
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "core/stringqel.h"

// A new document (count 0), or null with reason ": cannot open" or
// ": cannot parse: " + the parser's text.
XmlDocument* ReadGameDataFile(const char* path, CStr& reason);

// The parsed file (count 1, held by the answer), or null after logging
// prefix, the path and the reader's error text at the level.
ref_ptr<XmlDocument> ReadXmlFileOrLog(const char* path, const char* prefix, int level);

// The parsed file, or null after one line at level 24: "Error: cannot open
// " + path, or "Error: cannot parse " + path + open + the parser's text +
// close (each reader has its own brackets).
ref_ptr<XmlDocument> ReadServerFileOrLog(const CStr& path, const char* open, const char* close);

// The document's first child of the name when it is an element; null
// otherwise.
ref_ptr<XmlNode> FindRootElement(XmlDocument* doc, const char* name);

// The first element child of the name, as a cursor of its own; null when
// there is none (or no document or parent).
ref_ptr<XmlNode> FirstChildElement(XmlDocument* doc, XmlNode* parent, const char* name);

// Calls f(XmlNode*) for each element child of parent of the name (every
// element child for null), in document order.
template <class F>
void ForEachChildElement(XmlDocument* doc, XmlNode* parent, const char* name, F f)
{
    if (!doc || !parent)
        return;
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = child && parent->FirstChild(child.get(), name); more; more = child->NextSibling(child.get(), name))
        if (child->IsType(XML_NODE_ELEMENT))
            f(child.get());
}

// Copies the attributes and the whole tree of children (elements, texts,
// comments; nothing else) of one element into another, which may belong to
// another document. Walks without recursion, so any depth the parser gave
// is copied. False when a node could not be made or linked (the copy is
// then partial).
bool CopyXmlContent(XmlDocument* fromDoc, XmlNode* from, XmlDocument* toDoc, XmlNode* to);
