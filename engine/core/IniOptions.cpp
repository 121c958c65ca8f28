/*
 * Reads and writes named values held as text in an XML tree of sections and keys. Getters and
 * setters share one lookup, Find, which moves caller-supplied node cursors down the tree; how far
 * it got shows in the cursors' types. The numeric getters parse what GetString answers, and the
 * numeric setters format their value and hand it to SetString, which creates whatever levels are
 * still absent. Without a document, reads give empty or zero values and writes do nothing.
 */
#include "core/IniOptions.h"

#include "core/ref_ptr.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The first element child of parent named tag whose "name" is name.
bool FindNamed(XmlNode* parent, XmlNode* cursor, const char* tag, const CStr& name)
{
    if (!parent || parent->IsNull() || !cursor)
        return false;
    // The cursor is the result as well as the loop variable: it stays on the match, or ends null
    // when no child matches.
    for (parent->FirstChild(cursor, tag); !cursor->IsNull(); cursor->NextSibling(cursor, tag))
    {
        const char* value = cursor->GetAttribute("name");
        if (cursor->IsType(XML_NODE_ELEMENT) && value && name == value)
            return true;
    }
    return false;
}

}  // namespace

IniOptions::IniOptions() : m_document(g_Kernel->NewXmlDocument())
{
    // Holds one reference for the lifetime of this object; the destructor gives it back.
    if (m_document)
        m_document->AddRef();
}

IniOptions::~IniOptions()
{
    if (m_document)
        m_document->Release();
}

bool IniOptions::LoadFromFile(FileObject* file)
{
    return m_document && m_document->LoadFromFile(file);
}

bool IniOptions::SaveToFile(FileObject* file)
{
    return m_document && m_document->SaveToFile(file);
}

const char* IniOptions::GetErrorText()
{
    return m_document ? m_document->GetErrorText() : "IniOptions: no document";
}

// Works from the outside in and stops at the first level not found. Cursors of deeper levels are
// then left untouched, so callers pass fresh empty nodes and test their types afterwards.
void IniOptions::Find(const CStr& section, const CStr& key, XmlNode* sectionOut, XmlNode* keyOut, XmlNode* textOut)
{
    ref_ptr<XmlNode> root(m_document ? m_document->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!root || !m_document->FirstChild(root.get(), "Ini"))
        return;
    if (!FindNamed(root.get(), sectionOut, "Section", section))
        return;
    if (!FindNamed(sectionOut, keyOut, "Key", key))
        return;
    if (!textOut)
        return;
    // Passes over children of other kinds, such as a comment placed before the value, and stops at
    // the first text node.
    for (keyOut->FirstChild(textOut, nullptr); !textOut->IsNull(); textOut->NextSibling(textOut, nullptr))
        if (textOut->IsType(XML_NODE_TEXT))
            return;
}

const char* IniOptions::GetString(const CStr& section, const CStr& key)
{
    if (!m_document)
        return "";
    ref_ptr<XmlNode> s(m_document->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> k(m_document->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> t(m_document->CreateNode(XML_NODE_NONE, nullptr));
    if (!s || !k || !t)
        return "";
    Find(section, key, s.get(), k.get(), t.get());
    // The cursor is a text node only if section, key and text were all found, so this one test
    // covers every way the lookup can fail.
    return t->IsType(XML_NODE_TEXT) ? t->GetValue() : "";
}

int IniOptions::GetInt(const CStr& section, const CStr& key)
{
    // Parsing stops at the first character that is no digit: "12px" gives 12, and "abc" gives 0.
    return atoi(GetString(section, key));
}

unsigned IniOptions::GetHex(const CStr& section, const CStr& key)
{
    unsigned value = 0;
    // Accepts digits with or without the prefix: "1F" and "0x1F" both give 31.
    if (sscanf(GetString(section, key), "%x", &value) != 1)
        return 0;
    return value;
}

float IniOptions::GetFloat(const CStr& section, const CStr& key)
{
    float value = 0;
    if (sscanf(GetString(section, key), "%f", &value) != 1)
        return 0;
    return value;
}

void IniOptions::SetString(const CStr& section, const CStr& key, const CStr& value)
{
    if (!m_document)
        return;
    XmlDocument* doc = m_document;
    ref_ptr<XmlNode> s(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> k(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> t(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!s || !k || !t || !root)
        return;
    // The cases below go from the deepest level found to the shallowest: replace the text, add
    // text to the key, or build the absent elements.
    Find(section, key, s.get(), k.get(), t.get());
    if (t->IsType(XML_NODE_TEXT))
    {
        t->SetValue(value.c_str());
        return;
    }
    if (k->IsType(XML_NODE_ELEMENT))
    {
        // A key without text takes the value itself: a second key of the
        // same name would never be found.
        ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_TEXT, value.c_str()));
        if (text)
            k->AppendChild(text.get());
        return;
    }
    // Find keeps its root cursor to itself, so the root is looked up again here and created if the
    // document has none.
    if (!doc->FirstChild(root.get(), "Ini"))
    {
        ref_ptr<XmlNode> made(doc->CreateNode(XML_NODE_ELEMENT, "Ini"));
        if (!made || !doc->AppendChild(made.get()))
            return;
        // Moves the cursor onto the new root element, which the section is appended to below.
        doc->FirstChild(root.get(), "Ini");
    }
    ref_ptr<XmlNode> sectionNode;
    if (s->IsType(XML_NODE_ELEMENT))
        sectionNode = s;
    else
    {
        ref_ptr<XmlNode> made(doc->CreateNode(XML_NODE_ELEMENT, "Section"));
        if (!made)
            return;
        made->SetAttribute("name", section.c_str());
        if (!root->AppendChild(made.get()))
            return;
        sectionNode = made;
    }
    ref_ptr<XmlNode> keyNode(doc->CreateNode(XML_NODE_ELEMENT, "Key"));
    ref_ptr<XmlNode> text(doc->CreateNode(XML_NODE_TEXT, value.c_str()));
    if (!keyNode || !text)
        return;
    // The key gets its name and text before it joins the section.
    keyNode->SetAttribute("name", key.c_str());
    keyNode->AppendChild(text.get());
    sectionNode->AppendChild(keyNode.get());
}

void IniOptions::SetInt(const CStr& section, const CStr& key, int value)
{
    SetString(section, key, StrFormat("%d", value));
}

void IniOptions::SetFloat(const CStr& section, const CStr& key, float value)
{
    // Three decimals are kept: 0.12345 is stored as "0.123", and 0.0004 becomes "0.000" and reads
    // back as 0.
    SetString(section, key, StrFormat("%.3f", double(value)));
}
