/*
 * Implements the node classes and helpers that the object-tree tests share. The read and save
 * overrides call their base class first and stop when it fails, then handle their own attribute.
 * TreeClasses registers the classes with g_Kernel for as long as it lives, so it must exist before
 * a document naming them is read. Messages, Element and Shape turn log lines, XML elements and
 * trees into values that a test can compare.
 */
#include "ObjectTreeSupport.h"

#include "core/rtClass.h"

#include <cstdlib>

namespace test {

IMPLEMENT_RTCLASS(TreeNode, Object, nullptr)
IMPLEMENT_RTCLASS(ItemNode, TreeNode, nullptr)
IMPLEMENT_RTCLASS(LinkFailsNode, TreeNode, nullptr)

bool TreeNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    // Counted before the base class runs, so a failed read counts too.
    ++m_reads;
    if (!Object::ReadFromXmlNode(doc, node))
        return false;
    // A missing attribute leaves m_value alone, so a second read from another element overrides
    // just what that element states.
    if (const char* value = node->GetAttribute("value"))
        m_value = value;
    return true;
}

bool TreeNode::Link(XmlDocument*, XmlNode*)
{
    ++m_links;
    return true;
}

bool TreeNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Object::SaveToXmlNode(doc, node))
        return false;
    if (!m_value.empty())
        node->SetAttribute("value", m_value.c_str());
    return true;
}

bool TreeNode::AddChild(Object* child)
{
    // Refused attaches are counted as well.
    ++m_adds;
    return Object::AddChild(child);
}

bool ItemNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!TreeNode::ReadFromXmlNode(doc, node))
        return false;
    // Without the attribute the id keeps its former value, at first -1; atoi turns text that is
    // not a number into 0.
    if (const char* item = node->GetAttribute("item"))
        m_itemId = atoi(item);
    return true;
}

bool ItemNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!TreeNode::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("item", std::to_string(m_itemId).c_str());
    return true;
}

bool ItemNode::GetPropertyRaw(int id, void* value)
{
    if (id != 0x1108)
        return TreeNode::GetPropertyRaw(id, value);
    *static_cast<int*>(value) = m_itemId;
    return true;
}

TreeClasses::TreeClasses()
{
    g_Kernel->RegisterClass(&TreeNode::s_rtClass);
    g_Kernel->RegisterClass(&ItemNode::s_rtClass);
    g_Kernel->RegisterClass(&LinkFailsNode::s_rtClass);
}

TreeClasses::~TreeClasses()
{
    // Unregisters in the reverse order, derived classes before TreeNode.
    g_Kernel->UnregisterClass(&LinkFailsNode::s_rtClass);
    g_Kernel->UnregisterClass(&ItemNode::s_rtClass);
    g_Kernel->UnregisterClass(&TreeNode::s_rtClass);
}

std::vector<std::string> Messages(const KernelLog& log, const std::vector<std::string>& containing)
{
    std::vector<std::string> out;
    for (const std::string& line : log.Since())
    {
        // Tag, source, "[line]", "dd/mm hh:mm:ss ", message.
        size_t bracket = line.find(']');
        if (line.size() < 2 || bracket == std::string::npos || bracket + 16 > line.size())
            continue;
        // The time stamp with its trailing space is 15 characters, so the message starts 16 past
        // the bracket.
        std::string message = line.substr(bracket + 16);
        for (const std::string& text : containing)
            if (message.find(text) != std::string::npos)
            {
                out.push_back(line.substr(0, 2) + message);
                // A line that contains several of the texts is kept once.
                break;
            }
    }
    return out;
}

ref_ptr<XmlNode> Element(XmlDocument* doc, const char* name)
{
    // An empty node serves as the cursor that FirstChild points at the element found.
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!doc->FirstChild(cursor.get(), name))
        return ref_ptr<XmlNode>();
    return cursor;
}

ref_ptr<XmlNode> Element(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!parent->FirstChild(cursor.get(), name))
        return ref_ptr<XmlNode>();
    return cursor;
}

std::string Shape(const Object* object)
{
    std::string s = object->GetName().c_str();
    // A leaf is its bare name, so a root with children a and b gives "root(a,b)".
    if (!object->GetFirstChild())
        return s;
    s += "(";
    for (const Object* c = object->GetFirstChild(); c; c = c->GetNextSibling())
        s += (c == object->GetFirstChild() ? "" : ",") + Shape(c);
    return s + ")";
}

}  // namespace test
