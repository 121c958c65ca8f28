/*
 * Implements one entry of a repository, which is either a single game object held by id or a stack
 * of resource units. Objects are looked up again by id at every use, so a valid object item may
 * still resolve to null, and callers have to allow for that. Placing an object item links the
 * object to the repository and stops its updating; detaching reverses both and empties the item.
 * Amounts move between stacks through merging and removal, which leave emptied items behind as
 * invalid entries. Loading and saving pick the object or the resource form and keep the cell
 * position with either.
 */
#include "Server/GeomRepositoryItem.h"

#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ResourceManager.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <climits>

GeomRepositoryItem::GeomRepositoryItem(int objId) : m_objId(objId)
{
    // An id that resolves to no object is still kept, but the resource type, and with it the
    // item's size, is then not taken from a prototype.
    if (Obj* object = GetObject())
        if (PrototypeInfo* info = object->GetPrototypeInfo())
            m_resourceType = info->m_resourceType;
}

void GeomRepositoryItem::InitResource(int type, int amount)
{
    // The reset comes first, so a refused amount leaves a cleared item and not the previous
    // contents.
    Reset();
    // Must precede the unsigned cast below: -1 would otherwise become a huge stack. Amounts above
    // kMaxStack are not cut here.
    if (amount <= 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: amount of resource is invalid: ") + CStr(amount));
        return;
    }
    m_kind = KIND_RESOURCE;
    m_resourceType = type;
    m_amount = unsigned(amount);
}

bool GeomRepositoryItem::IsValid() const
{
    // Only the id is tested, not whether the object still exists.
    if (m_kind == KIND_OBJECT)
        return m_objId != -1;
    return m_resourceType != -1 && m_amount != 0;
}

unsigned GeomRepositoryItem::GetAmount() const
{
    if (!IsValid())
        return 0;
    return m_kind == KIND_OBJECT ? 1u : m_amount;
}

bool GeomRepositoryItem::IsFull() const
{
    // An object item counts as full while it has an id, so nothing can be stacked onto it.
    if (m_kind == KIND_OBJECT)
        return m_objId != -1;
    return m_amount >= kMaxStack;
}

int GeomRepositoryItem::GetObjectId() const
{
    return m_kind == KIND_OBJECT && IsValid() ? m_objId : -1;
}

// Objects and stacks are both measured by resource type. Without a resource manager or a known
// type the size is 0 x 0, and negative sizes are raised to 0.
void GeomRepositoryItem::GetSize(int& w, int& h) const
{
    const ResourceType* type = g_ResourceManager ? g_ResourceManager->GetResourceType(m_resourceType) : nullptr;
    // A type without a size of its own or inherited has none.
    w = type ? std::max(type->m_geomSize[0], 0) : 0;
    h = type ? std::max(type->m_geomSize[1], 0) : 0;
}

RepositoryRect GeomRepositoryItem::GetRectAt(int x, int y) const
{
    RepositoryRect rect;
    rect.x = x;
    rect.y = y;
    GetSize(rect.w, rect.h);
    return rect;
}

RepositoryRect GeomRepositoryItem::GetRect() const
{
    return GetRectAt(m_posX, m_posY);
}

Obj* GeomRepositoryItem::GetObject() const
{
    const int id = GetObjectId();
    return id != -1 && theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

int GeomRepositoryItem::GetPrototypeId() const
{
    Obj* object = GetObject();
    return object ? object->GetPrototypeId() : -1;
}

unsigned GeomRepositoryItem::CanMerge(const GeomRepositoryItem& other) const
{
    // The IsFull test also protects the unsigned subtraction below: for a stack already above
    // kMaxStack it would wrap to a huge number.
    if (*this == other || IsFull() || m_kind == KIND_OBJECT || other.m_kind == KIND_OBJECT ||
        m_resourceType != other.m_resourceType)
        return 0;
    return std::min(kMaxStack - m_amount, other.GetAmount());
}

// Moves as many units as CanMerge allows, so the sum of both stacks stays the same. With a limit
// of five, a stack of 3 merging one of 4 takes min(5 - 3, 4) = 2, leaving 5 here and 2 in the
// other.
unsigned GeomRepositoryItem::Merge(GeomRepositoryItem& other)
{
    const unsigned n = CanMerge(other);
    m_amount += n;
    other.m_amount -= n;
    return n;
}

// Returns what was really taken, which can be less than asked: 4 from a stack of 3 gives 3. An
// object item gives 1 for any non-zero n, or 0 if the detach is refused. The emptied item is not
// erased here.
unsigned GeomRepositoryItem::RemoveAmount(unsigned n)
{
    if (m_kind == KIND_OBJECT)
        return n != 0 && DetachObject(false) ? 1u : 0u;
    const unsigned taken = std::min(n, m_amount);
    m_amount -= taken;
    return taken;
}

// Records the place without testing bounds or overlap; that has to be settled before the call.
void GeomRepositoryItem::SetPlace(GeomRepository* repository, int x, int y)
{
    m_parentRepository = repository;
    m_posX = x;
    m_posY = y;
    if (Obj* object = GetObject())
    {
        object->SetParentRepository(repository);
        object->DisableUpdating();
    }
}

// Empties an object item, and unless keepLink is set also unlinks the object and lets it update
// again. An object that no longer exists counts as detached, so its stale id is cleared too. On
// false the item is unchanged.
bool GeomRepositoryItem::DetachObject(bool keepLink)
{
    if (m_kind != KIND_OBJECT)
        return false;
    Obj* object = GetObject();
    if (object && !keepLink)
    {
        if (object->GetParentRepository() != m_parentRepository)
        {
            // Another repository's item would lose its object.
            AssertFailed("pObj->GetParentRepository() == m_parentRepository", __FILE__, __LINE__);
            return false;
        }
        object->SetParentRepository(nullptr);
        object->EnableUpdating();
    }
    m_objId = -1;
    return true;
}

void GeomRepositoryItem::DestroyObject(bool keepLink)
{
    // The pointer has to be fetched before the detach, which clears the id that GetObject needs. A
    // refused detach leaves the object alive.
    Obj* object = GetObject();
    if (DetachObject(keepLink) && object)
        object->Remove();
}

CStr GeomRepositoryItem::GetDescription() const
{
    if (!IsValid())
        return CStr("INVALID ITEM");
    if (m_kind == KIND_OBJECT)
    {
        Obj* object = GetObject();
        return object ? object->Describe() : CStr("Empty");
    }
    return CStr("resource ") + (g_ResourceManager ? g_ResourceManager->GetResourceName(m_resourceType) : CStr());
}

CStr GeomRepositoryItem::GetTypeName() const
{
    if (!IsValid())
        return CStr();
    if (m_kind == KIND_OBJECT)
    {
        Obj* object = GetObject();
        return object && G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(object->GetPrototypeId())
                                             : CStr();
    }
    return g_ResourceManager ? g_ResourceManager->GetResourceName(m_resourceType) : CStr();
}

bool GeomRepositoryItem::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    Reset();
    if (!doc || !element)
        return false;
    // A stack's element names no prototype; handing it to the object loader
    // would only log an unknown prototype.
    const int id = element->GetAttribute("Prototype") ? DynamicScene::LoadObjectFromXml(doc, element, ObjectClassFilter()) : -1;
    // This assignment replaces the whole item, position included, which is why the position is
    // read only after both branches.
    if (id != -1)
        *this = GeomRepositoryItem(id);
    else
    {
        const CStr typeName(XmlAttributeText(element, "ResourceType"));
        if (typeName.empty())
        {
            AssertFailed("!strResourceType.empty()", __FILE__, __LINE__);
            KLOG(LOG_LEVEL_ERROR, "Error: invalid repository item in save file");
            return false;
        }
        // Starts at an amount InitResource refuses, so an element that supplies none yields an
        // invalid item and a false result.
        int amount = -1;
        ReadIntInRange(amount, element, "Amount", INT_MIN, INT_MAX, "GeomRepositoryItem");
        InitResource(g_ResourceManager ? g_ResourceManager->GetResourceId(typeName) : -1, amount);
    }
    // -1 is no place; any other negative lies outside every repository.
    ReadIntInRange(m_posX, element, "PosX", -1, INT_MAX, "GeomRepositoryItem");
    ReadIntInRange(m_posY, element, "PosY", -1, INT_MAX, "GeomRepositoryItem");
    return IsValid();
}

bool GeomRepositoryItem::SaveToXml(XmlDocument* doc, XmlNode* element) const
{
    if (!doc || !element)
        return false;
    Obj* object = m_kind == KIND_OBJECT ? GetObject() : nullptr;
    // Tested before the first attribute is written, so a vanished object leaves the element
    // untouched.
    if (m_kind == KIND_OBJECT && !object)
        return false;
    WriteIntAttribute(element, "PosX", m_posX);
    WriteIntAttribute(element, "PosY", m_posY);
    if (object)
        return object->SaveToXML(doc, element);
    WriteStringAttribute(element, "ResourceType",
                         g_ResourceManager ? g_ResourceManager->GetResourceName(m_resourceType) : CStr());
    WriteIntAttribute(element, "Amount", int(m_amount));
    return true;
}

// Place and repository count as well as content, so two stacks of 3 of the same type in different
// cells are not equal. For objects the id decides and the resource type is ignored.
bool GeomRepositoryItem::operator==(const GeomRepositoryItem& other) const
{
    if (m_kind != other.m_kind || m_parentRepository != other.m_parentRepository || m_posX != other.m_posX ||
        m_posY != other.m_posY)
        return false;
    if (m_kind == KIND_OBJECT)
        return m_objId == other.m_objId;
    return m_resourceType == other.m_resourceType && m_amount == other.m_amount;
}
