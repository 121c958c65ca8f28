#pragma once
// A scene node's XML form in tests: saved into a document of its own, read
// back as a world file's child, and its opening tag in a comparable form.
#include "../../core/XmlTestSupport.h"
#include "core/Serialization.h"
#include "core/ref_ptr.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <string>

namespace test {

// The node saved into the element "Node" of a new document, as text.
inline std::string SaveNode(SgNode* node)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    doc->AppendChild(element.get());
    EXPECT_TRUE(node->SaveToXmlNode(doc.get(), element.get()));
    return Save(doc.get());
}

// Reads the text's root element "Node" as a child of parent, as the world
// loader does; null when it fails.
inline SgNode* ReadChild(SgNode* parent, const std::string& text)
{
    ref_ptr<XmlDocument> doc = Parse(text);
    ref_ptr<XmlNode> cursor = Cursor(doc.get());
    if (!doc->FirstChild(cursor.get(), "Node"))
        return nullptr;
    Object* child = ChildNodeFromXmlNode(parent, doc.get(), cursor.get());
    return child && child->IsKindOf(SgNode::GetStaticClass()) ? static_cast<SgNode*>(child) : nullptr;
}

// The opening tag of the first element, white space runs made one space
// and the closing slash left off: "<Node name=\"a\" class=\"SgNode\"".
inline std::string NodeTag(const std::string& saved)
{
    size_t open = saved.find("<Node");
    size_t close = saved.find('>', open);
    std::string tag;
    for (char c : saved.substr(open, close - open))
    {
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space)
            tag += c;
        else if (!tag.empty() && tag.back() != ' ')
            tag += ' ';
    }
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '/'))
        tag.pop_back();
    return tag;
}

}  // namespace test
