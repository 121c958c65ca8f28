/*
 * Loads XML files, finds elements in them and copies content between documents. The loaders differ
 * in how they report failure: one hands the reason back to its caller, the others write to the log
 * and answer null. Searches and copying work with cursor nodes, which a document creates empty and
 * which the child and sibling calls then move along the tree.
 */
#include "Server/DataFile.h"

#include "core/Log.h"
#include "core/XmlFile.h"

#include <vector>

// The reason starts with a colon so that a caller can append it to the file's name; on success it
// is left untouched. The document comes back as a plain pointer, so the caller has to take hold of
// it, as the loaders below do with a ref_ptr.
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

// Only the first child of that name is examined: if it is not an element, the answer is null. A
// null document is covered by the test of root, which runs before doc is used.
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
    // Unlike FindRootElement, this goes on past nodes of the same name that are not elements. The
    // cursor itself is returned, standing on the match.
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
    // Taken into the ref_ptr before the result is tested, so that a document delivered along with
    // an error is released on the early returns.
    ref_ptr<XmlDocument> doc(loaded);
    if (result == XML_FILE_NOT_OPENED)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: cannot open " + path);
        return ref_ptr<XmlDocument>();
    }
    if (result != XML_FILE_READ || !doc)
    {
        // The two texts enclose the parser's message: with " (" and ")" the line ends in the
        // message in brackets.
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
    // Both kinds of failure share this line, and the caller chooses its wording through the prefix
    // and its level.
    KLOG(level, CStr(prefix) + (path ? path : "") + parserError);
    return ref_ptr<XmlDocument>();
}

namespace {

bool CopyXmlAttributes(XmlNode* from, XmlNode* to)
{
    ref_ptr<XmlAttribute> attribute(from->NewAttributeCursor());
    bool copied = true;
    // The call stands before the && so that an attribute that fails does not stop the rest from
    // being copied.
    for (bool more = attribute && from->FirstAttribute(attribute.get()); more; more = attribute->Next(attribute.get()))
        copied = to->SetAttribute(attribute->GetName(), attribute->GetValue()) && copied;
    return copied;
}

// One level of the copy: the cursor walks the source's children, the
// copies go under the target.
struct XmlCopyLevel
{
    ref_ptr<XmlNode> cursor;
    ref_ptr<XmlNode> made;       // holds the target while the level lives
    // Not owned here: on the first level it is the caller's node, on deeper ones the node held by
    // made.
    XmlNode* target = nullptr;
    bool more = false;
};

}  // namespace

// Adds the source's attributes and children to the target and leaves the children already there.
// Levels are kept in a vector instead of recursive calls, so deep nesting does not use up the call
// stack. A failed attribute or append makes the answer false, but the copying goes on, so the
// target may be partly filled.
bool CopyXmlContent(XmlDocument* fromDoc, XmlNode* from, XmlDocument* toDoc, XmlNode* to)
{
    if (!fromDoc || !from || !toDoc || !to)
        return false;
    bool copied = CopyXmlAttributes(from, to);
    std::vector<XmlCopyLevel> levels(1);
    levels[0].cursor = ref_ptr<XmlNode>(fromDoc->CreateNode(XML_NODE_NONE, nullptr));
    levels[0].target = to;
    levels[0].more = levels[0].cursor && from->FirstChild(levels[0].cursor.get(), nullptr);
    while (!levels.empty())
    {
        // A level without further children is dropped, and the one below resumes at its next
        // sibling. For an element holding b and then a text, b gets an empty level that is dropped
        // at once, and then the text is copied.
        if (!levels.back().more)
        {
            levels.pop_back();
            continue;
        }
        // This shares the cursor and is no copy of it, so whatever is needed from the current node
        // must be read before the cursor moves on.
        ref_ptr<XmlNode> node = levels.back().cursor;
        XmlNode* target = levels.back().target;
        ref_ptr<XmlNode> made;
        XmlCopyLevel inner;
        if (node->IsType(XML_NODE_ELEMENT))
        {
            made = ref_ptr<XmlNode>(toDoc->CreateNode(XML_NODE_ELEMENT, node->GetValue()));
            if (made)
            {
                copied = CopyXmlAttributes(node.get(), made.get()) && copied;
                inner.cursor = ref_ptr<XmlNode>(fromDoc->CreateNode(XML_NODE_NONE, nullptr));
                inner.made = made;
                inner.target = made.get();
                inner.more = inner.cursor && node->FirstChild(inner.cursor.get(), nullptr);
            }
        }
        else if (node->IsType(XML_NODE_TEXT))
            made = ref_ptr<XmlNode>(toDoc->CreateNode(XML_NODE_TEXT, node->GetValue()));
        else if (node->IsType(XML_NODE_COMMENT))
        {
            made = ref_ptr<XmlNode>(toDoc->CreateNode(XML_NODE_COMMENT, nullptr));
            if (made)
                made->SetValue(node->GetValue());
        }
        // The copy is attached before its own children are made, so this relies on AppendChild
        // linking this very node.
        if (made && !target->AppendChild(made.get()))
            copied = false;
        // The cursor moves on before the next level is entered.
        levels.back().more = node->NextSibling(node.get(), nullptr);
        // Pushed last, because from then on levels.back() is the inner level and no longer the one
        // whose cursor has just moved.
        if (inner.cursor)
            levels.push_back(inner);
    }
    return copied;
}
