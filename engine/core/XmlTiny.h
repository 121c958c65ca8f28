#pragma once
// The XML object model over TinyXML: internal to the XML layer.
//
// TinyXML offers no way to unlink a node without destroying it, and its
// positional inserts copy. Linking before or after a child and removing a
// child therefore work on a copy; every live wrapper and attribute cursor
// that pointed into the original subtree is moved to the copy, so callers
// never see the difference.
#include "core/Xml.h"

#include <cstdint>
#include <tinyxml.h>

class TinyXmlNode;
class TinyXmlAttribute;

// Every live wrapper and cursor, so that a copied subtree can take them over.
struct XmlLiveLink
{
    XmlLiveLink* prev = nullptr;
    XmlLiveLink* next = nullptr;
};

class TinyXmlAttribute : public XmlAttribute
{
public:
    TinyXmlAttribute();
    ~TinyXmlAttribute() override;

    const char* GetName() override;
    const char* GetValue() override;
    bool Next(XmlAttribute* cursor) override;
    bool IsNull() override { return m_attr == nullptr; }

    TiXmlAttribute* m_attr = nullptr;
    XmlLiveLink m_live;
};

class TinyXmlNode : public XmlNode
{
public:
    TinyXmlNode(TiXmlNode* node, bool owns);
    ~TinyXmlNode() override;

    bool IsType(int kind) override;
    bool IsNull() override { return m_node == nullptr; }
    bool HasContent() override;
    bool GetParent(XmlNode* cursor) override;
    bool NextSibling(XmlNode* cursor, const char* name) override;
    bool PreviousSibling(XmlNode* cursor, const char* name) override;
    bool FirstChild(XmlNode* cursor, const char* name) override;
    bool LastChild(XmlNode* cursor, const char* name) override;
    bool AppendChild(XmlNode* node) override;
    bool InsertBefore(XmlNode* reference, XmlNode* node) override;
    bool InsertAfter(XmlNode* reference, XmlNode* node) override;
    bool RemoveChild(XmlNode* child) override;
    const char* GetValue() override;
    void SetValue(const char* value) override;
    const char* GetAttribute(const char* name) override;
    bool GetAttributeCopy(const char* name, char*& buffer, int& length) override;
    bool SetAttribute(const char* name, const char* value) override;
    bool RemoveAttribute(const char* name) override;
    XmlAttribute* NewAttributeCursor() override;
    bool FirstAttribute(XmlAttribute* cursor) override;

    TiXmlNode* m_node;
    bool m_owns;
    XmlLiveLink m_live;

private:
    TiXmlAttribute* FindAttribute(TiXmlElement* element, const char* name);

    // The attribute the last look-up by name found, in the element it was
    // found in. Readers ask for an element's attributes mostly in the order
    // they were written, so the next look-up starts behind it; it counts only
    // while no attribute or node anywhere has gone since.
    TiXmlAttribute* m_found = nullptr;
    const TiXmlNode* m_foundIn = nullptr;
    uint64_t m_foundEpoch = 0;
};

// The tree operations shared by nodes and the document (parent is the
// TinyXML node that is asked).
namespace xmltree {
bool Navigate(TiXmlNode* result, XmlNode* cursor);
bool Append(TiXmlNode* parent, XmlNode* node);
bool Insert(TiXmlNode* parent, XmlNode* reference, XmlNode* node, bool after);
bool Remove(TiXmlNode* parent, XmlNode* child);
TiXmlNode* First(TiXmlNode* parent, const char* name);
TiXmlNode* Last(TiXmlNode* parent, const char* name);
}  // namespace xmltree

class TinyXmlDocument : public XmlDocument
{
public:
    TinyXmlDocument();
    ~TinyXmlDocument() override;

    bool LoadFromFile(FileObject* file) override;
    bool SaveToFile(FileObject* file) override;
    const char* GetErrorText() override;
    XmlNode* CreateNode(int kind, const char* text) override;
    bool FirstChild(XmlNode* cursor, const char* name) override;
    bool LastChild(XmlNode* cursor, const char* name) override;
    bool AppendChild(XmlNode* node) override;
    bool InsertBefore(XmlNode* reference, XmlNode* node) override;
    bool InsertAfter(XmlNode* reference, XmlNode* node) override;
    bool RemoveChild(XmlNode* node) override;
    void GetDeclaration(char** version, char** encoding, char** standalone) override;
    void SetDeclaration(const char* version, const char* encoding, const char* standalone) override;

    // Parses a zero-terminated text (appending to the document).
    bool Parse(const char* text);
    TiXmlDocument& Tree() { return m_doc; }

private:
    TiXmlDeclaration* EnsureDeclaration();

    TiXmlDocument m_doc;
    CStr m_readError;  // a failure before the parser ran
};

// Prints the document in the engine's layout into the file; false when the
// document cannot be written faithfully or a write failed.
bool PrintXmlDocument(TiXmlDocument& doc, FileObject* file);
// Deepest nesting of elements in a text, found without parsing it.
int XmlNestingDepth(const char* text);
