/*
 * Implements the root object: automatic names, copying, reference counting, a tree of parent and
 * sibling links, and the methods scripts can call on it. Linking a child takes no reference. A
 * count of zero or less means that only the tree holds the child, so a dying or emptied parent
 * deletes it, while a child with references is merely unlinked. AddChild and RemoveChild check
 * their arguments and then rely on LinkChild and UnlinkChild, which do not.
 */
#include "core/clazz.h"

#include "core/Assert.h"
#include "script/ScriptContext.h"

namespace {

int g_objectNumber = 0;

}  // namespace

Object* Object::CreateInstance()
{
    return new Object;
}

// The root record holds id 0 from the start; the kernel registers it first.
rtClass Object::s_rtClass = {"Object", sizeof(Object), &Object::CreateInstance, nullptr, 0, Object::s_scriptMethods, 0};

namespace {

bool ScriptGetName(IScriptContext& context)
{
    // Argument 0 is the object the method is called on. When GetObject gives null, nothing is
    // pushed, yet the call still returns true; the other script methods do the same.
    if (Object* self = context.GetObject(0, "Object"))
        context.PushString(self->GetName().c_str());
    return true;
}

bool ScriptGetRefCount(IScriptContext& context)
{
    if (Object* self = context.GetObject(0, "Object"))
        context.PushInt(self->GetRefCount());
    return true;
}

bool ScriptGetClassName(IScriptContext& context)
{
    if (Object* self = context.GetObject(0, "Object"))
        context.PushString(self->GetClassName());
    return true;
}

bool ScriptIsKindOf(IScriptContext& context)
{
    if (Object* self = context.GetObject(0, "Object"))
        context.PushBool(self->IsKindOf(context.GetString(1)));
    return true;
}

}  // namespace

const ScriptMethodBinding Object::s_scriptMethods[] = {
    {"GetName", ScriptGetName, "const char*", "", ""},
    {"GetRefCount", ScriptGetRefCount, "int", "", "return the number of references held against this instance"},
    {"GetClassName", ScriptGetClassName, "void", "", "get object's class name"},
    {"IsKindOf", ScriptIsKindOf, "bool", "const char*", "finds out if objects is of given class"},
    {},
};

int Object::NextObjectNumber()
{
    if (g_objectNumber < 0)
        g_objectNumber = 0;
    return g_objectNumber++;
}

namespace {

// "Object" and the number, as CStr("Object") + CStr(number) spells it,
// made in one buffer: every object takes one, and short-lived ones (a
// frame's bullets) by the thousand.
CStr NumberedObjectName(int number)
{
    char text[24] = "Object";
    int length = 6;
    unsigned magnitude = unsigned(number);
    if (number < 0)
    {
        text[length++] = '-';
        // Negating as unsigned also works for INT_MIN, whose magnitude does not fit in an int.
        magnitude = 0u - magnitude;
    }
    char digits[12];
    int count = 0;
    // Digits come out lowest first and are copied backwards afterwards: 205 is stored as 5, 0, 2.
    // The body runs at least once, so 0 still yields a digit.
    do
    {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (count)
        text[length++] = digits[--count];
    return CStr(text, length);
}

}  // namespace

Object::Object() : m_name(NumberedObjectName(NextObjectNumber())) {}

// The copy keeps the original's name instead of drawing a new number, and takes over no parent or
// sibling links. Children are cloned deeply and in order; one whose Clone returns null is left
// out.
Object::Object(const Object& other)
    : ObjectBase(), m_name(other.m_name), m_save(other.m_save), m_changed(other.m_changed)
{
    for (Object* c = other.m_firstChild; c; c = c->m_nextSibling)
        if (Object* copy = c->Clone())
            Object::AddChild(copy);
}

Object::~Object()
{
    // A script may keep this object's table: cut it off first.
    if (m_scriptRef)
        ScriptForgetObject(this);
    if (m_parent)
        m_parent->UnlinkChild(this);
    // Each child is unlinked before it may be deleted, so its own destructor finds no parent and
    // does not reach back into this object.
    while (Object* c = m_firstChild)
    {
        UnlinkChild(c);
        if (c->m_refCount <= 0)
            delete c;
    }
}

// ReadFromXmlNode and SaveToXmlNode live with the tree loaders in
// Serialization.cpp.

Object* Object::Clone()
{
    return new Object(*this);
}

bool Object::Link(XmlDocument*, XmlNode*)
{
    return true;
}

bool Object::SetPropertyRaw(int, const void*)
{
    return false;
}

bool Object::GetPropertyRaw(int, void*)
{
    return false;
}

bool Object::GetPropertyIds(std::set<int>&)
{
    return true;
}

int Object::Release()
{
    // The count is kept in a local because the object may be gone by the return. A child still
    // linked in a tree is deleted as well; its destructor unlinks it from the parent.
    int count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

bool Object::AddChild(Object* child)
{
    QEL_ASSERT(child);
    if (!child)
        return false;
    // A child that is this object or one of its ancestors would close a loop.
    QEL_ASSERT(child != this && !IsDescendantOf(child));
    // IsDescendantOf does not count an object as its own descendant, hence the separate test for
    // this.
    if (child == this || IsDescendantOf(child))
        return false;
    // A child still in another tree would leave that tree pointing at it.
    if (child->m_parent)
        child->m_parent->RemoveChild(child);
    LinkChild(child);
    for (Object* a = m_parent; a && !a->m_changed; a = a->m_parent)
        a->m_changed = true;
    return true;
}

bool Object::RemoveChild(Object* child)
{
    QEL_ASSERT(child);
    if (!child || child->m_parent != this)
        return false;
    // The child is not deleted, even at count zero: the caller now has to keep or free it.
    UnlinkChild(child);
    return true;
}

int Object::LinkChild(Object* child)
{
    child->m_prevSibling = m_lastChild;
    if (!m_firstChild)
        m_firstChild = child;
    else
        m_lastChild->m_nextSibling = child;
    m_lastChild = child;
    child->m_nextSibling = nullptr;
    child->m_parent = this;
    return ++m_childCount;
}

int Object::UnlinkChild(Object* child)
{
    // The only child is tested first, because each later case reads a neighbour that a lone child
    // does not have. The child must belong to this object.
    if (child == m_firstChild && child == m_lastChild)
        m_firstChild = m_lastChild = nullptr;
    else if (child == m_firstChild)
    {
        child->m_nextSibling->m_prevSibling = nullptr;
        m_firstChild = child->m_nextSibling;
    }
    else if (child == m_lastChild)
    {
        child->m_prevSibling->m_nextSibling = nullptr;
        m_lastChild = child->m_prevSibling;
    }
    else
    {
        child->m_nextSibling->m_prevSibling = child->m_prevSibling;
        child->m_prevSibling->m_nextSibling = child->m_nextSibling;
    }
    child->m_parent = child->m_nextSibling = child->m_prevSibling = nullptr;
    return --m_childCount;
}

bool Object::RemoveAllChildren()
{
    while (Object* c = m_firstChild)
    {
        // An override of RemoveChild must not delete the child, as c is read again after the call.
        RemoveChild(c);
        if (c->m_parent == this)
            UnlinkChild(c);  // an override that refused must not loop forever
        if (c->m_refCount <= 0)
            delete c;
    }
    return true;
}

Object* Object::FindChild(const CStr& name) const
{
    for (Object* c = m_firstChild; c; c = c->m_nextSibling)
        if (c->m_name == name)
            return c;
    return nullptr;
}

bool Object::HasChild(const Object* child) const
{
    QEL_ASSERT(child);
    return child && child->m_parent == this;
}

bool Object::IsDescendantOf(const Object* other) const
{
    QEL_ASSERT(other);
    for (const Object* a = m_parent; a; a = a->m_parent)
        if (a == other)
            return true;
    return false;
}

bool Object::Validate() const
{
    int count = 0;
    const Object* prev = nullptr;
    for (const Object* c = m_firstChild; c; c = c->m_nextSibling)
    {
        // Comparing with prev also stops a ring of siblings: the node where the ring closes would
        // need two different previous siblings.
        if (c->m_parent != this || c->m_prevSibling != prev || !c->Validate())
            return false;
        prev = c;
        ++count;
    }
    return prev == m_lastChild && count == m_childCount;
}
