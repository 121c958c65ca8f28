#pragma once
// Small registered classes and helpers for the object-tree tests: a node
// that carries one attribute and counts its reads, links and attaches, a
// node that reports an item id, and a node whose link fails.
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/clazz.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace test {

class TreeNode : public Object
{
    DECLARE_RTCLASS(TreeNode)
public:
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool Link(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool AddChild(Object* child) override;

    CStr m_value;  // "value"; written when not empty
    int m_reads = 0;
    int m_links = 0;
    int m_adds = 0;
};

class ItemNode : public TreeNode
{
    DECLARE_RTCLASS(ItemNode)
public:
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool GetPropertyRaw(int id, void* value) override;

    int m_itemId = -1;  // "item"; answered as property 0x1108
};

class LinkFailsNode : public TreeNode
{
    DECLARE_RTCLASS(LinkFailsNode)
public:
    bool Link(XmlDocument*, XmlNode*) override { return false; }
};

// Registers the test classes while it lives.
class TreeClasses
{
public:
    TreeClasses();
    ~TreeClasses();
};

// The engine's log lines since the mark as level tag + message ("I text",
// "E text"), keeping only lines that contain one of the texts.
std::vector<std::string> Messages(const KernelLog& log, const std::vector<std::string>& containing);

// The first child element of the document, or of the element, with that
// name; null when there is none.
ref_ptr<XmlNode> Element(XmlDocument* doc, const char* name);
ref_ptr<XmlNode> Element(XmlDocument* doc, XmlNode* parent, const char* name);

// The tree as text, "name(child,child(grandchild))", to compare shapes.
std::string Shape(const Object* object);

}  // namespace test
