// GeomRepository: the owner's mass, damage and parents, moving items
// between repositories and chests, and the operations by prototype.
#include "Server/GeomRepository.h"

#include "Server/Modifier.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/ResourceManager.h"
#include "Server/Utils.h"

namespace {

typedef std::vector<int, KernelAllocator<int>> IdList;

// Without the object container nothing is found, so callers have to test the result for null.
Obj* FindObject(int id)
{
    return theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

// A new object of the prototype, in no repository and without parent.
int CreateObjectOf(int prototypeId)
{
    return theObjects ? theObjects->CreateNewObject(prototypeId, CStr(), -1, OBJ_DEFAULT_BELONG) : -1;
}

}  // namespace

// ---- mass, damage, parents

float GeomRepository::GetTotalMass() const
{
    // A resource stack has no object, so both casts give null and it adds nothing to the mass.
    float mass = 0.0f;
    for (const GeomRepositoryItem& item : m_items)
    {
        Obj* object = item.GetObject();
        if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
            mass += physic->GetMass();
        else if (PhysicBody* body = dynamic_cast<PhysicBody*>(object))
            mass += body->GetMass();
    }
    return mass;
}

void GeomRepository::DamageItems(float value)
{
    // The id stays -1 without a resource manager; the loop tests the manager before using it, so
    // then no object is spared as goods.
    const int goods = g_ResourceManager ? g_ResourceManager->GetResourceId(CStr("GOODS")) : -1;
    AIParam operand;
    operand.SetFloat(value);
    for (const GeomRepositoryItem& item : m_items)
    {
        Obj* object = item.GetObject();
        if (!object || (g_ResourceManager && g_ResourceManager->IsKindOf(item.m_resourceType, goods)))
            continue;
        Modifier modifier;
        modifier.Set(CStr("dur"), MO_SUB, operand);
        object->QueueModifier(modifier);
    }
}

void GeomRepository::DetachItemsFromParents()
{
    // A parent may take the object out of this very repository.
    IdList ids;
    // Only ids are kept, and each object is looked up again just before its turn, because an
    // earlier SetParent may have changed m_items or removed an object.
    for (const GeomRepositoryItem& item : m_items)
        if (item.GetObjectId() != -1)
            ids.push_back(item.GetObjectId());
    for (int id : ids)
        if (Obj* object = FindObject(id))
            object->SetParent(-1, false);
}

// ---- moves

bool GeomRepository::MoveAllItemsFrom(GeomRepository* other, Obj* receiver)
{
    // A missing source or this repository itself is refused before anything is touched.
    if (!other || other == this)
        return false;
    IChest* chest = dynamic_cast<IChest*>(receiver);
    IdList failed;
    // Releasing takes no item out of the vector, so the indices hold.
    for (int i = 0; i < other->GetNumItems(); ++i)
    {
        // The copy keeps the object id, which the stored item may lose when the object is released
        // below.
        GeomRepositoryItem copy = other->m_items[i];
        Obj* object = copy.GetObject();
        if (!object)
            continue;
        // A chest lets go of the object through its own ReleaseChild; without one the stored item
        // unlinks it, and a count of 0 means the unlink was refused.
        const bool released = chest ? chest->ReleaseChild(object) : other->m_items[i].RemoveAmount(1) != 0;
        // An object the other still holds must not be listed here too.
        if (!released || object->GetParentRepository())
            continue;
        // The copy still carries the old repository and cell, so it is made unplaced before
        // AddItem looks for room.
        copy.m_parentRepository = nullptr;
        copy.m_posX = copy.m_posY = -1;
        if (!AddItem(copy, 0))
            failed.push_back(object->GetId());
    }
    // Emptied entries are dropped only now, since doing it inside the loop would shift the
    // indices.
    other->RemoveEmptyItems();
    for (int id : failed)
    {
        Obj* object = FindObject(id);
        if (!object)
            continue;
        // An object without room here goes back to where it came from: to the receiver as a child,
        // or into the other repository through a fresh item.
        if (receiver)
            receiver->AddChild(object);
        else
        {
            GeomRepositoryItem back(id);
            other->AddItem(back, 0);
        }
    }
    // Items skipped above do not count as failures. With three released objects and one refused,
    // two have moved and the result is false.
    return failed.empty();
}

// Moves objects and resource stacks alike. An item whose release is refused keeps its entry, and
// one the target refuses is put back.
void GeomRepository::MoveItemsTo(GeomRepository* target)
{
    if (!target || target == this)
        return;
    const int count = GetNumItems();
    for (int i = 0; i < count; ++i)
    {
        if (!m_items[i].IsValid())
            continue;
        GeomRepositoryItem copy = m_items[i];
        const int x = copy.m_posX, y = copy.m_posY;
        // GetAmount is 1 for an object and the units for a stack, so a stack of 5 gives up all 5.
        // A count of 0 means nothing was released, and the entry is left as it is.
        if (m_items[i].RemoveAmount(copy.GetAmount()) == 0)
            continue;
        copy.m_parentRepository = nullptr;
        copy.m_posX = copy.m_posY = -1;
        // What the target refuses goes back to the cells it left, which no
        // other item has taken meanwhile.
        if (!target->AddItem(copy, 0) && copy.GetAmount() != 0)
        {
            // SetPlace links an object to this repository again and stops its updating. The copy
            // then overwrites entry i, which still exists because empty entries are removed after
            // the loop.
            copy.SetPlace(this, x, y);
            m_items[i] = copy;
        }
    }
    RemoveEmptyItems();
    OnChanged();
}

bool GeomRepository::AttachChest(Obj* chest)
{
    IChest* kind = dynamic_cast<IChest*>(chest);
    if (!kind)
        return false;
    // The chest is also the receiver, so objects that find no room here return to it as children.
    // The chest is attached even when some did not fit.
    MoveAllItemsFrom(kind->GetRepository(), chest);
    m_chestIds.insert(chest->GetId());
    return true;
}

void GeomRepository::DropToChest(const CVector& point)
{
    // The loop runs over a copy, so a change to m_chestIds during TakeItemsFrom cannot disturb it.
    const IdSet chests = m_chestIds;
    for (int id : chests)
        if (IChest* chest = dynamic_cast<IChest*>(FindObject(id)))
            chest->TakeItemsFrom(this, true);
    // The attached chests have had their turn, so this looks at what is left. Resource stacks have
    // no object and do not by themselves call for a new chest.
    bool holdsObjects = false;
    for (const GeomRepositoryItem& item : m_items)
        holdsObjects = holdsObjects || item.GetObject();
    CVector place;
    if (holdsObjects && FindFreePlace(point, 0, 1.0f, place, false, nullptr))
    {
        Obj* made = FindObject(CreateObjectOf(PrototypeIdOf(CStr("someChest"))));
        if (PhysicObj* physic = dynamic_cast<PhysicObj*>(made))
            physic->SetPosition(place);
        // If the creation failed, made is null and both casts give null, so the items stay here.
        if (IChest* chest = dynamic_cast<IChest*>(made))
            chest->TakeItemsFrom(this, true);
    }
    m_chestIds.clear();
}

// ---- by prototype

bool GeomRepository::HasAmountOfItems(const CStr& prototypeName, int n) const
{
    return GetAmountOfItems(PrototypeIdOf(prototypeName)) >= n;
}

bool GeomRepository::RemoveItems(const CStr& prototypeName, int n)
{
    // The count is checked first, so a shortage removes nothing: with 2 held and 3 asked for, both
    // stay.
    if (!HasAmountOfItems(prototypeName, n))
        return false;
    return RemoveItemsOfPrototype(PrototypeIdOf(prototypeName), n) == n;
}

// The answer comes from a real trial: objects are created and added until one fails or n are in,
// then taken out again. It therefore changes the repository for a while and cannot be const.
bool GeomRepository::CanPlaceItemsOfPrototype(int prototypeId, int n)
{
    if (prototypeId == -1 || !theObjects)
        return false;
    IdList made;
    bool fitted = true;
    for (int k = 0; k < n && fitted; ++k)
    {
        const int id = CreateObjectOf(prototypeId);
        if (id == -1)
        {
            fitted = false;
            break;
        }
        made.push_back(id);
        GeomRepositoryItem item(id);
        fitted = AddItem(item, 0);
    }
    // The trial leaves nothing behind, the object that did not fit included.
    for (int id : made)
    {
        // The item goes before its object, so that no entry is left naming an object that has been
        // removed.
        RemoveObjectItem(id);
        if (Obj* object = FindObject(id))
            object->Remove();
    }
    return fitted;
}

bool GeomRepository::AddItemsOfPrototype(int prototypeId, int n)
{
    // The trial comes first, so a lack of room is noticed before anything is added for good: with
    // room for 2 of 3, none is added.
    if (!CanPlaceItemsOfPrototype(prototypeId, n))
        return false;
    for (int k = 0; k < n; ++k)
    {
        const int id = CreateObjectOf(prototypeId);
        GeomRepositoryItem item(id);
        if (id == -1 || !AddItem(item, 0))
        {
            // An object that found no place would live on nowhere.
            if (Obj* object = FindObject(id))
                object->Remove();
            return false;
        }
    }
    return true;
}

bool GeomRepository::AddItems(const CStr& prototypeName, int n)
{
    return AddItemsOfPrototype(PrototypeIdOf(prototypeName), n);
}

bool GeomRepository::CanPlaceItems(const CStr& prototypeName, int n)
{
    return CanPlaceItemsOfPrototype(PrototypeIdOf(prototypeName), n);
}
