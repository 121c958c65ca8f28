#pragma once
// Object: the root of every registered engine and game class.
//
// Every object has a reference count (starting at 0), a name, a place in a
// tree of a parent and ordered children, XML reading and writing, properties
// by integer id and its run-time class record. Tree links are plain: adding
// or removing a child takes or drops no reference. A child whose count is 0
// belongs to the tree and is deleted with it; a child with a positive count
// is held elsewhere and is only unlinked. Destroying an object unlinks it
// from its parent and lets go of its children the same way, so no link ever
// points at a destroyed object.
//
// Objects live in kernel memory (class-level operator new); a failed
// allocation yields null.

#include "core/KernelAlloc.h"
#include "core/rtClass.h"
#include "core/stringqel.h"

#include <set>
#include <type_traits>

class XmlDocument;
class XmlNode;

// The base part: the reference count and the virtual destructor.
class ObjectBase
{
public:
    virtual ~ObjectBase() {}

protected:
    int m_refCount = 0;
};

class Object : public ObjectBase
{
public:
    KERNEL_ALLOCATED

    static rtClass s_rtClass;
    static rtClass* GetStaticClass() { return &s_rtClass; }
    static Object* CreateInstance();

    Object();
    // Name and flags of the source, no links; the source's children are
    // cloned and added in order.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    ~Object() override;

    virtual Object* Clone();
    // Takes the name from "name" (empty when missing) and creates the
    // children from the element's "Node" elements in order
    // (ChildNodeFromXmlNode, core/Serialization.h). False when the name is
    // already another sibling's (the name stays set) or a child fails; the
    // children read before it stay attached. Overrides call this first.
    virtual bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node);
    // The second pass, after the object was read and attached; true here.
    virtual bool Link(XmlDocument* doc, XmlNode* node);
    // Writes "name" and "class" into the element and appends one "Node"
    // element per child in order, leaving out children whose save flag is
    // clear or that report item id -1 (property 0x1108). An unnamed object
    // first takes the name Node<n> from the default-name counter. True.
    virtual bool SaveToXmlNode(XmlDocument* doc, XmlNode* node);
    virtual bool SetPropertyRaw(int id, const void* value);
    virtual bool GetPropertyRaw(int id, void* value);
    virtual bool GetPropertyIds(std::set<int>& ids);
    virtual bool AddChild(Object* child);
    virtual bool RemoveChild(Object* child);
    virtual int ReservedQuery1() { return 0; }
    virtual int ReservedQuery2() { return 0; }
    virtual int ReservedQuery3() { return 0; }
    virtual rtClass* GetClass() const { return &s_rtClass; }
    virtual const char* GetClassName() const { return GetClass()->m_name; }

    int AddRef() { return ++m_refCount; }
    // Destroys the object when the count drops to 0 or below.
    int Release();
    int GetRefCount() const { return m_refCount; }

    const CStr& GetName() const { return m_name; }
    void SetName(const CStr& name) { m_name = name; }

    Object* GetParent() const { return m_parent; }
    Object* GetFirstChild() const { return m_firstChild; }
    Object* GetLastChild() const { return m_lastChild; }
    Object* GetNextSibling() const { return m_nextSibling; }
    Object* GetPrevSibling() const { return m_prevSibling; }
    int GetChildCount() const { return m_childCount; }

    Object* FindChild(const CStr& name) const;
    bool HasChild(const Object* child) const;
    bool IsDescendantOf(const Object* other) const;
    // The linking steps of AddChild and RemoveChild without their checks
    // and flags; both answer the new child count.
    int LinkChild(Object* child);
    int UnlinkChild(Object* child);
    // Unlinks every child; deletes those whose count is 0 or less.
    bool RemoveAllChildren();

    bool IsKindOf(const rtClass* record) const { return GetClass()->IsDerivedFrom(record); }
    bool IsKindOf(const char* className) const { return GetClass()->IsDerivedFromName(className); }

    bool GetSaveFlag() const { return m_save; }
    void SetSaveFlag(bool save) { m_save = save; }
    bool GetChangedFlag() const { return m_changed; }
    void SetChangedFlag(bool changed) { m_changed = changed; }

    // The script server's registry reference to this object's script table,
    // 0 until a script first sees the object.
    int m_scriptRef = 0;
    // Builds the script table on first use; 0 while no Lua state is open.
    int GetScriptRef();

    // "GetName", "GetRefCount", "GetClassName", "IsKindOf".
    static const ScriptMethodBinding s_scriptMethods[];

    // The process-wide counter behind default names; answers the current
    // value (negative taken as 0) and increments it.
    static int NextObjectNumber();

    // Checks the tree's links below this object; false on the first broken
    // one (child count, sibling links, parent pointers).
    bool Validate() const;

protected:
    CStr m_name;
    bool m_save = true;
    bool m_changed = false;
    Object* m_parent = nullptr;
    Object* m_firstChild = nullptr;
    Object* m_lastChild = nullptr;
    Object* m_nextSibling = nullptr;
    Object* m_prevSibling = nullptr;
    int m_childCount = 0;
};

// The object as a T, or null when it is null or of another class: the class
// record answers what a dynamic_cast to a registered class would, without
// the cast's walk of the type information. T is a class registered with
// its record (every class derived from Object is), const or not.
template <class T, class From>
T* KindCast(From* object)
{
    return object && object->IsKindOf(std::remove_const_t<T>::GetStaticClass()) ? static_cast<T*>(object) : nullptr;
}
