#pragma once
// The XML object model every file of the engine and the editor goes through.
//
// The kernel hands out reference-counted documents (Kernel::NewXmlDocument);
// a document makes node wrappers (CreateNode), which serve both as handles
// of real nodes and as movable cursors, and attribute cursors. Text bytes
// pass through unchanged (code page 1251); the declaration's encoding is a
// label only.
//
// Lifetimes: every object starts with count 0; AddRef increments, Release
// decrements and destroys at 0 or below, so one Release frees an object no
// one AddRef-ed (hold them in ref_ptr). A wrapper made by CreateNode owns its
// node until the node is linked into a tree, and owns it again after
// RemoveChild; destroying a wrapper destroys its node only while it owns it.
// Wrappers and cursors that point into a document must not outlive it.
// Texts answered by the getters point into the document and stay valid
// until the node changes or the document goes.
//
// Errors: parse errors set the document's error flag (GetErrorText tells);
// everything else answers false or null. Saving refuses a document it cannot
// write so that it reads back the same (a comment holding "--" or ending in
// "-") and answers false; it also answers false when a write failed. In both
// cases the file object is told to drop what it got (FileObject::Discard).
#include "core/KernelAlloc.h"

class FileObject;

class RefCounted
{
public:
    KERNEL_ALLOCATED

    RefCounted() {}
    virtual ~RefCounted() {}
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    virtual int Release();
    virtual int AddRef();
    // Would forward value to the owner; nothing here has one, so 0.
    virtual int Notify(int value);

    int GetRefCount() const { return m_refCount; }

protected:
    int m_refCount = 0;
    void* m_owner = nullptr;
};

enum XmlNodeKind
{
    XML_NODE_NONE = 0,  // an empty cursor (CreateNode only)
    XML_NODE_DOCUMENT = 1,
    XML_NODE_ELEMENT = 2,
    XML_NODE_COMMENT = 3,
    XML_NODE_UNKNOWN = 4,
    XML_NODE_TEXT = 5,
    XML_NODE_DECLARATION = 6,
};

class XmlAttribute : public RefCounted
{
public:
    virtual const char* GetName() = 0;
    virtual const char* GetValue() = 0;
    // Puts the following attribute into cursor; false (cursor empty) after
    // the last one.
    virtual bool Next(XmlAttribute* cursor) = 0;
    virtual bool IsNull() = 0;
};

// Navigation writes its result into the cursor given first (which may be the
// wrapper asked) and answers whether it found something; a name selects the
// nodes whose value equals it byte for byte, whatever their kind.
class XmlNode : public RefCounted
{
public:
    virtual bool IsType(int kind) = 0;
    virtual bool IsNull() = 0;
    // At least one child, or an element with at least one attribute.
    virtual bool HasContent() = 0;
    virtual bool GetParent(XmlNode* cursor) = 0;
    virtual bool NextSibling(XmlNode* cursor, const char* name) = 0;
    virtual bool PreviousSibling(XmlNode* cursor, const char* name) = 0;
    virtual bool FirstChild(XmlNode* cursor, const char* name) = 0;
    virtual bool LastChild(XmlNode* cursor, const char* name) = 0;
    // Links a node that is in no tree (fresh or removed); reference nodes
    // are children of this node.
    virtual bool AppendChild(XmlNode* node) = 0;
    virtual bool InsertBefore(XmlNode* reference, XmlNode* node) = 0;
    virtual bool InsertAfter(XmlNode* reference, XmlNode* node) = 0;
    // Detaches a child and hands it to the wrapper passed in; false when it
    // is not a child of this node.
    virtual bool RemoveChild(XmlNode* child) = 0;
    virtual const char* GetValue() = 0;
    virtual void SetValue(const char* value) = 0;
    // Null when this is no element or has no such attribute.
    virtual const char* GetAttribute(const char* name) = 0;
    // A kernel-allocated copy of the value (empty when missing) and its
    // length; the caller frees the buffer with KFree. False when missing.
    virtual bool GetAttributeCopy(const char* name, char*& buffer, int& length) = 0;
    virtual bool SetAttribute(const char* name, const char* value) = 0;
    virtual bool RemoveAttribute(const char* name) = 0;
    virtual XmlAttribute* NewAttributeCursor() = 0;
    virtual bool FirstAttribute(XmlAttribute* cursor) = 0;
};

class XmlDocument : public RefCounted
{
public:
    // Reads the open file whole and parses it; true when there was no error.
    virtual bool LoadFromFile(FileObject* file) = 0;
    // Adds the default declaration when there is none, then prints the
    // declaration, the nodes before the root and the root element.
    virtual bool SaveToFile(FileObject* file) = 0;
    virtual const char* GetErrorText() = 0;
    // Kinds 0 (empty cursor), 2 element (text = tag name), 3 comment and
    // 4 unknown (both empty; text unused), 5 text; others answer null.
    virtual XmlNode* CreateNode(int kind, const char* text) = 0;
    virtual bool FirstChild(XmlNode* cursor, const char* name) = 0;
    virtual bool LastChild(XmlNode* cursor, const char* name) = 0;
    virtual bool AppendChild(XmlNode* node) = 0;
    virtual bool InsertBefore(XmlNode* reference, XmlNode* node) = 0;
    virtual bool InsertAfter(XmlNode* reference, XmlNode* node) = 0;
    virtual bool RemoveChild(XmlNode* node) = 0;
    // Kernel-allocated copies of the non-empty fields (the caller frees
    // them); null out-parameters and empty fields are left untouched.
    virtual void GetDeclaration(char** version, char** encoding, char** standalone) = 0;
    // Null texts leave their field unchanged.
    virtual void SetDeclaration(const char* version, const char* encoding, const char* standalone) = 0;
};

// The document the kernel's NewXmlDocument answers (count 0), null when out
// of memory.
XmlDocument* CreateXmlDocument();
