/*
 * Puts the engine's XML interface over TinyXML: wrappers and cursors point into a TinyXML tree,
 * and the walking and editing calls of nodes and documents meet in the same helpers in xmltree. A
 * wrapper either owns a node that is in no tree or merely points at one. Some edits replace a
 * subtree by a copy, so live wrappers and attribute cursors are kept in process-wide lists and
 * moved to the copy before the old nodes are freed. These lists and the destroy count are plain
 * shared data across documents, so one thread at a time may work with them.
 */
#include "core/XmlTiny.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "file/FileObject.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// Reference counting

int RefCounted::Release()
{
    // The count is kept in a local because the object, and its member with it, is gone when the
    // value is returned. Releasing an object whose count is still 0 gives -1 and deletes it too.
    int count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

int RefCounted::AddRef()
{
    return ++m_refCount;
}

int RefCounted::Notify(int)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Live wrappers: when a subtree is replaced by its copy, the wrappers and
// attribute cursors that pointed into it move along.

namespace {

// Counts the moments an attribute or a node may have been destroyed, so a
// wrapper's remembered attribute is trusted only while it is unchanged.
uint64_t g_destroyEpoch = 1;

// Must be called whenever attributes or nodes may be freed. A new attribute can get the address of
// a freed one, so comparing pointers alone would not show that a remembered attribute is stale.
void NoteDestroyed()
{
    ++g_destroyEpoch;
}

// A function-local static exists from its first use, so a wrapper built during static
// initialisation finds the list ready.
std::vector<TinyXmlNode*, KernelAllocator<TinyXmlNode*>>& LiveNodes()
{
    static std::vector<TinyXmlNode*, KernelAllocator<TinyXmlNode*>> nodes;
    return nodes;
}

std::vector<TinyXmlAttribute*, KernelAllocator<TinyXmlAttribute*>>& LiveAttributes()
{
    static std::vector<TinyXmlAttribute*, KernelAllocator<TinyXmlAttribute*>> attrs;
    return attrs;
}

template <class V, class T>
void Forget(V& list, T* item)
{
    // Searches from the back, where the newest entries are, and fills the gap with the last entry
    // instead of shifting the rest. The order of the list is therefore not kept, and nothing here
    // relies on it.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == item)
        {
            list[i] = list.back();
            list.pop_back();
            return;
        }
}

// Moves the wrappers and cursors inside the original subtree to the matching places in its copy.
// Both trees must still be alive and have the same shape, because they are walked side by side and
// paired by position. Callers therefore run it after the copy is made and before the original is
// deleted.
void Repoint(TiXmlNode* original, TiXmlNode* copy)
{
    typedef std::unordered_map<const void*, void*, std::hash<const void*>, std::equal_to<const void*>,
                               KernelAllocator<std::pair<const void* const, void*>>>
        PointerMap;
    PointerMap nodes, attrs;
    // An explicit stack replaces recursion, so a deep subtree costs heap and not call stack.
    std::vector<std::pair<TiXmlNode*, TiXmlNode*>, KernelAllocator<std::pair<TiXmlNode*, TiXmlNode*>>> todo;
    todo.emplace_back(original, copy);
    while (!todo.empty())
    {
        auto pair = todo.back();
        todo.pop_back();
        nodes[pair.first] = pair.second;
        TiXmlElement* a = pair.first->ToElement();
        TiXmlElement* b = pair.second->ToElement();
        if (a && b)
            for (TiXmlAttribute *x = a->FirstAttribute(), *y = b->FirstAttribute(); x && y; x = x->Next(), y = y->Next())
                attrs[x] = y;
        for (TiXmlNode *x = pair.first->FirstChild(), *y = pair.second->FirstChild(); x && y;
             x = x->NextSibling(), y = y->NextSibling())
            todo.emplace_back(x, y);
    }
    // Wrappers whose node is not in the map point outside the subtree and stay as they are.
    // Ownership flags are not touched here; the caller sets the one that changes.
    for (TinyXmlNode* w : LiveNodes())
    {
        auto it = nodes.find(w->m_node);
        if (it != nodes.end())
            w->m_node = static_cast<TiXmlNode*>(it->second);
    }
    for (TinyXmlAttribute* c : LiveAttributes())
    {
        auto it = attrs.find(c->m_attr);
        if (it != attrs.end())
            c->m_attr = static_cast<TiXmlAttribute*>(it->second);
    }
}

TinyXmlNode* AsNode(XmlNode* node)
{
    return static_cast<TinyXmlNode*>(node);
}

// A node can be linked when its wrapper owns it, it is in no tree, and it is
// not an ancestor of the place it would go.
bool Linkable(TiXmlNode* parent, TinyXmlNode* n)
{
    // Owning a node without a parent means that this wrapper alone is responsible for it, so the
    // tree can take it over without a second owner.
    if (!n || !n->m_node || !n->m_owns || n->m_node->Parent() || n->m_node == parent)
        return false;
    // Climbs from the target place to the top. If an owned A contains B, appending A to B meets B,
    // then A, and is refused; linking it would close the tree into a loop.
    for (TiXmlNode* up = parent; up; up = up->Parent())
        if (up == n->m_node)
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tree operations

namespace xmltree {

// Last step of every walk: puts the cursor on the result. A null result empties the cursor and
// answers false, so a loop over siblings ends with a cursor that points nowhere. Callers work out
// the result first, so a wrapper may serve as its own cursor.
bool Navigate(TiXmlNode* result, XmlNode* cursor)
{
    TinyXmlNode* c = AsNode(cursor);
    if (!c)
        return false;
    QEL_ASSERT(!c->m_owns);
    if (c->m_owns)
        return false;  // the owned node would be lost
    c->m_node = result;
    return result != nullptr;
}

TiXmlNode* First(TiXmlNode* parent, const char* name)
{
    return name ? parent->FirstChild(name) : parent->FirstChild();
}

TiXmlNode* Last(TiXmlNode* parent, const char* name)
{
    return name ? parent->LastChild(name) : parent->LastChild();
}

// Links the node itself, without a copy, so other wrappers into the subtree stay right and no
// Repoint is needed.
bool Append(TiXmlNode* parent, XmlNode* node)
{
    TinyXmlNode* n = AsNode(node);
    if (!parent || !Linkable(parent, n))
        return false;
    if (!parent->LinkEndChild(n->m_node))
        return false;
    // The tree frees the node from now on; a wrapper that still owned it would delete it a second
    // time.
    n->m_owns = false;
    return true;
}

bool Insert(TiXmlNode* parent, XmlNode* reference, XmlNode* node, bool after)
{
    TinyXmlNode* n = AsNode(node);
    TinyXmlNode* ref = AsNode(reference);
    // The reference must be a direct child of this parent; a deeper descendant is refused.
    if (!parent || !Linkable(parent, n) || !ref || !ref->m_node || ref->m_node->Parent() != parent)
        return false;
    // Behind the last child, inserting is the same as appending, which saves the copy and the
    // repointing.
    if (after && ref->m_node == parent->LastChild())
        return Append(parent, node);
    TiXmlNode* original = n->m_node;
    // TinyXML's insert calls link a clone of the node they are given, so the original stays
    // outside the tree and has to be deleted here.
    TiXmlNode* copy = after ? parent->InsertAfterChild(ref->m_node, *original)
                            : parent->InsertBeforeChild(ref->m_node, *original);
    if (!copy)
        return false;
    // Also moves the caller's own wrapper, so after this line n points at the linked copy and only
    // its ownership is left to clear.
    Repoint(original, copy);
    n->m_owns = false;
    NoteDestroyed();
    delete original;
    return true;
}

bool Remove(TiXmlNode* parent, XmlNode* child)
{
    TinyXmlNode* c = AsNode(child);
    if (!parent || !c || !c->m_node || c->m_node->Parent() != parent)
        return false;
    TiXmlNode* original = c->m_node;
    // TinyXML's RemoveChild deletes the node it takes out. The clone is what survives, so that the
    // caller can go on using the subtree or link it elsewhere.
    TiXmlNode* copy = original->Clone();
    if (!copy)
        return false;
    Repoint(original, copy);
    NoteDestroyed();
    parent->RemoveChild(original);
    // Repoint has already put this wrapper on the clone, which has no parent. The wrapper must own
    // it until it is linked again, or it would leak.
    c->m_owns = true;
    return true;
}

}  // namespace xmltree

// ---------------------------------------------------------------------------
// Attribute cursors

TinyXmlAttribute::TinyXmlAttribute()
{
    LiveAttributes().push_back(this);
}

TinyXmlAttribute::~TinyXmlAttribute()
{
    Forget(LiveAttributes(), this);
}

const char* TinyXmlAttribute::GetName()
{
    return m_attr ? m_attr->Name() : nullptr;
}

const char* TinyXmlAttribute::GetValue()
{
    return m_attr ? m_attr->Value() : nullptr;
}

bool TinyXmlAttribute::Next(XmlAttribute* cursor)
{
    TinyXmlAttribute* c = static_cast<TinyXmlAttribute*>(cursor);
    if (!c)
        return false;
    // Read before the cursor is written, so an attribute cursor can advance itself. Past the last
    // attribute the cursor is emptied.
    TiXmlAttribute* next = m_attr ? m_attr->Next() : nullptr;
    c->m_attr = next;
    return next != nullptr;
}

// ---------------------------------------------------------------------------
// Node wrappers

TinyXmlNode::TinyXmlNode(TiXmlNode* node, bool owns) : m_node(node), m_owns(owns)
{
    LiveNodes().push_back(this);
}

TinyXmlNode::~TinyXmlNode()
{
    Forget(LiveNodes(), this);
    // An owned subtree goes with its wrapper, so other wrappers and cursors into it must not be
    // used afterwards.
    if (m_owns)
    {
        NoteDestroyed();
        delete m_node;
    }
}

bool TinyXmlNode::IsType(int kind)
{
    // Kinds are TinyXML's node types plus one: TinyXML numbers an element 1, so kind 2 matches it.
    // Kind 0 and an empty wrapper match nothing.
    return m_node && kind >= 1 && kind <= 6 && m_node->Type() + 1 == kind;
}

bool TinyXmlNode::HasContent()
{
    if (!m_node)
        return false;
    if (m_node->FirstChild())
        return true;
    TiXmlElement* e = m_node->ToElement();
    return e && e->FirstAttribute();
}

bool TinyXmlNode::GetParent(XmlNode* cursor)
{
    // For a top-level node the parent is the TinyXML document itself, so the walk up succeeds once
    // more there before it ends.
    return xmltree::Navigate(m_node ? m_node->Parent() : nullptr, cursor);
}

bool TinyXmlNode::NextSibling(XmlNode* cursor, const char* name)
{
    TiXmlNode* n = !m_node ? nullptr : name ? m_node->NextSibling(name) : m_node->NextSibling();
    return xmltree::Navigate(n, cursor);
}

bool TinyXmlNode::PreviousSibling(XmlNode* cursor, const char* name)
{
    TiXmlNode* n = !m_node ? nullptr : name ? m_node->PreviousSibling(name) : m_node->PreviousSibling();
    return xmltree::Navigate(n, cursor);
}

bool TinyXmlNode::FirstChild(XmlNode* cursor, const char* name)
{
    return xmltree::Navigate(m_node ? xmltree::First(m_node, name) : nullptr, cursor);
}

bool TinyXmlNode::LastChild(XmlNode* cursor, const char* name)
{
    return xmltree::Navigate(m_node ? xmltree::Last(m_node, name) : nullptr, cursor);
}

bool TinyXmlNode::AppendChild(XmlNode* node)
{
    return xmltree::Append(m_node, node);
}

bool TinyXmlNode::InsertBefore(XmlNode* reference, XmlNode* node)
{
    return xmltree::Insert(m_node, reference, node, false);
}

bool TinyXmlNode::InsertAfter(XmlNode* reference, XmlNode* node)
{
    return xmltree::Insert(m_node, reference, node, true);
}

bool TinyXmlNode::RemoveChild(XmlNode* child)
{
    return xmltree::Remove(m_node, child);
}

const char* TinyXmlNode::GetValue()
{
    if (!m_node)
        return nullptr;
    // TinyXML keeps a declaration's data in separate fields, which GetDeclaration reads, so its
    // value is given as an empty text.
    return m_node->ToDeclaration() ? "" : m_node->Value();
}

void TinyXmlNode::SetValue(const char* value)
{
    if (m_node)
        m_node->SetValue(value ? value : "");
}

// Names are distinct within an element (the parser refuses a repeated one,
// and SetAttribute replaces), so the search may start anywhere and go round.
TiXmlAttribute* TinyXmlNode::FindAttribute(TiXmlElement* element, const char* name)
{
    // The remembered attribute may be followed only if it belongs to this element and nothing has
    // been destroyed since. The epoch is compared before m_found is dereferenced.
    const bool hinted = m_found && m_foundIn == element && m_foundEpoch == g_destroyEpoch;
    TiXmlAttribute* start = hinted ? m_found->Next() : nullptr;
    TiXmlAttribute* found = nullptr;
    // Starts just behind the last hit, so reading attributes in document order needs about one
    // comparison each. With a, b, c, d and b found last, the order is c, d, then a, b in the
    // second loop.
    for (TiXmlAttribute* a = start; a && !found; a = a->Next())
        if (a->Name()[0] == name[0] && strcmp(a->Name(), name) == 0)
            found = a;
    // Covers the part before the start. Without a usable hint, or when the last hit was the final
    // attribute, start is null and this loop runs over the whole list.
    for (TiXmlAttribute* a = element->FirstAttribute(); a != start && !found; a = a->Next())
        if (a->Name()[0] == name[0] && strcmp(a->Name(), name) == 0)
            found = a;
    if (found)
    {
        m_found = found;
        m_foundIn = element;
        m_foundEpoch = g_destroyEpoch;
    }
    return found;
}

// The text belongs to the attribute, so it must not be used after that attribute is changed or
// removed. GetAttributeCopy gives a text that outlives it.
const char* TinyXmlNode::GetAttribute(const char* name)
{
    TiXmlElement* e = m_node && name ? m_node->ToElement() : nullptr;
    TiXmlAttribute* a = e ? FindAttribute(e, name) : nullptr;
    return a ? a->Value() : nullptr;
}

bool TinyXmlNode::GetAttributeCopy(const char* name, char*& buffer, int& length)
{
    const char* value = GetAttribute(name);
    size_t n = value ? strlen(value) : 0;
    // A missing attribute still yields an allocated empty text, with length 0 and the answer
    // false, so the caller has a buffer to free in that case too. The buffer is null only when the
    // allocation fails.
    buffer = static_cast<char*>(KAlloc(n + 1));
    length = 0;
    if (!buffer)
        return false;
    memcpy(buffer, value ? value : "", n + 1);
    length = static_cast<int>(n);
    return value != nullptr;
}

bool TinyXmlNode::SetAttribute(const char* name, const char* value)
{
    TiXmlElement* e = m_node && name ? m_node->ToElement() : nullptr;
    if (!e)
        return false;
    // TinyXML finds the attribute or makes it; it answers nothing, and a
    // failed allocation throws, so looking the name up again to confirm
    // would only walk the list a second time.
    e->SetAttribute(name, value ? value : "");
    return true;
}

bool TinyXmlNode::RemoveAttribute(const char* name)
{
    TiXmlElement* e = m_node && name ? m_node->ToElement() : nullptr;
    if (!e)
        return false;
    // A cursor on the attribute that goes would point at freed memory.
    for (TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        if (strcmp(a->Name(), name) == 0)
            for (TinyXmlAttribute* c : LiveAttributes())
                if (c->m_attr == a)
                    c->m_attr = nullptr;
    NoteDestroyed();
    e->RemoveAttribute(name);
    // True means that the node is an element, not that the attribute was there.
    return true;
}

XmlAttribute* TinyXmlNode::NewAttributeCursor()
{
    return new TinyXmlAttribute();
}

bool TinyXmlNode::FirstAttribute(XmlAttribute* cursor)
{
    TinyXmlAttribute* c = static_cast<TinyXmlAttribute*>(cursor);
    if (!c)
        return false;
    TiXmlElement* e = m_node ? m_node->ToElement() : nullptr;
    c->m_attr = e ? e->FirstAttribute() : nullptr;
    return c->m_attr != nullptr;
}

// ---------------------------------------------------------------------------
// Documents

XmlDocument* CreateXmlDocument()
{
    return new TinyXmlDocument();
}

TinyXmlDocument::TinyXmlDocument()
{
    // Text content keeps its white space as written.
    TiXmlBase::SetCondenseWhiteSpace(false);
}

TinyXmlDocument::~TinyXmlDocument()
{
    // The tree is freed with m_doc after this body, so attributes remembered from it must stop
    // counting.
    NoteDestroyed();
}

bool TinyXmlDocument::Parse(const char* text)
{
    static const int kMaxDepth = 1000;
    // Checked before m_doc is touched, so a refused text leaves the present tree alone. A depth of
    // 1000 is still parsed, 1001 is not.
    if (XmlNestingDepth(text) > kMaxDepth)
    {
        // TinyXML parses and frees recursively; a deeper tree could exhaust
        // the stack.
        m_readError = StrFormat("XmlDocument: elements nest deeper than %d levels", kMaxDepth);
        KLOG(LOG_LEVEL_INFO, m_readError);
        return false;
    }
    // A parse that fails drops what it had made.
    NoteDestroyed();
    // The legacy encoding makes TinyXML take the bytes as single-byte characters whatever the
    // declaration says, as the windows-1251 of EnsureDeclaration needs.
    m_doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    return !m_doc.Error();
}

bool TinyXmlDocument::LoadFromFile(FileObject* file)
{
    // An old message must go first: while one is set, GetErrorText reports it and SaveToFile
    // answers false.
    m_readError = CStr();
    if (!file)
    {
        m_readError = "XmlDocument::LoadFromFile error - no file";
        return false;
    }
    uint32_t size = file->GetSize();
    char* text = static_cast<char*>(KAlloc(size_t(size) + 1));
    if (!text)
    {
        m_readError = "XmlDocument::LoadFromFile error - out of memory";
        KLOG(LOG_LEVEL_INFO, m_readError);
        return false;
    }
    uint32_t got = file->Read(text, size);
    text[got] = 0;
    if (got != size)
    {
        // Parsing the part that came could pass for a whole document.
        m_readError = StrFormat("XmlDocument::LoadFromFile error - read %u of %u bytes", got, size);
        KLOG(LOG_LEVEL_INFO, m_readError);
        KFree(text);
        return false;
    }
    bool ok = Parse(text);
    // TinyXML keeps its own copies of names and values, so the buffer can go right after the
    // parse.
    KFree(text);
    return ok;
}

bool TinyXmlDocument::SaveToFile(FileObject* file)
{
    if (!file)
        return false;
    // Saving can change the tree: a document without a declaration gets the standard one and keeps
    // it.
    EnsureDeclaration();
    bool printed = PrintXmlDocument(m_doc, file);
    return printed && !m_doc.Error() && m_readError.empty();
}

const char* TinyXmlDocument::GetErrorText()
{
    // A reading error comes before TinyXML's own, because the parser may not have run at all. Null
    // means no error.
    if (!m_readError.empty())
        return m_readError.c_str();
    return m_doc.Error() ? m_doc.ErrorDesc() : nullptr;
}

XmlNode* TinyXmlDocument::CreateNode(int kind, const char* text)
{
    TiXmlNode* node = nullptr;
    switch (kind)
    {
    // An empty wrapper that owns nothing is what the walking calls accept as a cursor; Navigate
    // refuses a wrapper that owns its node.
    case XML_NODE_NONE: return new TinyXmlNode(nullptr, false);
    case XML_NODE_ELEMENT: node = new TiXmlElement(text ? text : ""); break;
    // The text is not used for comments and unknown nodes; SetValue can fill them afterwards.
    case XML_NODE_COMMENT: node = new TiXmlComment(); break;
    case XML_NODE_UNKNOWN: node = new TiXmlUnknown(); break;
    case XML_NODE_TEXT: node = new TiXmlText(text ? text : ""); break;
    default: return nullptr;
    }
    TinyXmlNode* wrapper = new TinyXmlNode(node, true);
    if (!wrapper)
        delete node;
    return wrapper;
}

bool TinyXmlDocument::FirstChild(XmlNode* cursor, const char* name)
{
    return xmltree::Navigate(xmltree::First(&m_doc, name), cursor);
}

bool TinyXmlDocument::LastChild(XmlNode* cursor, const char* name)
{
    return xmltree::Navigate(xmltree::Last(&m_doc, name), cursor);
}

bool TinyXmlDocument::AppendChild(XmlNode* node)
{
    return xmltree::Append(&m_doc, node);
}

bool TinyXmlDocument::InsertBefore(XmlNode* reference, XmlNode* node)
{
    return xmltree::Insert(&m_doc, reference, node, false);
}

bool TinyXmlDocument::InsertAfter(XmlNode* reference, XmlNode* node)
{
    return xmltree::Insert(&m_doc, reference, node, true);
}

bool TinyXmlDocument::RemoveChild(XmlNode* node)
{
    return xmltree::Remove(&m_doc, node);
}

TiXmlDeclaration* TinyXmlDocument::EnsureDeclaration()
{
    // Only a declaration in front of the root counts: nothing behind the root
    // is saved, so one there would leave the file without any.
    for (TiXmlNode* n = m_doc.FirstChild(); n && !n->ToElement(); n = n->NextSibling())
        if (TiXmlDeclaration* d = n->ToDeclaration())
            return d;
    TiXmlDeclaration standard("1.0", "windows-1251", "yes");
    if (TiXmlNode* first = m_doc.FirstChild())
    {
        // InsertBeforeChild links a clone, so passing the local object is fine, and the linked
        // node is the one to return.
        TiXmlNode* linked = m_doc.InsertBeforeChild(first, standard);
        return linked ? linked->ToDeclaration() : nullptr;
    }
    // LinkEndChild takes over the very node it is given, so this one has to come from the heap.
    TiXmlNode* linked = m_doc.LinkEndChild(new TiXmlDeclaration(standard));
    return linked ? linked->ToDeclaration() : nullptr;
}

// Each field that is not empty is returned in its own KAlloc buffer, which the caller must free.
// An output whose field is empty or cannot be allocated is left as it was, so callers should set
// theirs to null first. A null output is skipped.
void TinyXmlDocument::GetDeclaration(char** version, char** encoding, char** standalone)
{
    TiXmlDeclaration* d = EnsureDeclaration();
    if (!d)
        return;
    auto copy = [](char** out, const char* field) {
        if (!out || !field || !*field)
            return;
        size_t n = strlen(field);
        if (char* text = static_cast<char*>(KAlloc(n + 1)))
        {
            memcpy(text, field, n + 1);
            *out = text;
        }
    };
    copy(version, d->Version());
    copy(encoding, d->Encoding());
    copy(standalone, d->Standalone());
}

void TinyXmlDocument::SetDeclaration(const char* version, const char* encoding, const char* standalone)
{
    TiXmlDeclaration* d = EnsureDeclaration();
    if (!d)
        return;
    // A null argument keeps the present field. The new declaration is built completely from the
    // old one before the assignment, which replaces the contents while the node keeps its place in
    // the tree.
    TiXmlDeclaration updated(version ? version : d->Version(), encoding ? encoding : d->Encoding(),
                             standalone ? standalone : d->Standalone());
    *d = updated;
}
