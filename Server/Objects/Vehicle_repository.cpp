// Vehicle: the basket repository shaped after the basket, the drop
// repository and the cargo operations.
#include "Server/Objects/Vehicle.h"

#include "Server/GeomRepository.h"
#include "Server/GeomRepositoryItem.h"
#include "Server/IzvratRepository.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Wheel.h"
#include "core/Kernel.h"

// Returns 0 when the basket has no prototype info or the repository cannot be created. Having no
// basket is a success: the repository is then emptied and released.
int Vehicle::UpdateRepository()
{
    // Every vehicle made asks once, so the names are made once for all of them.
    static const CStr kBasket("BASKET");
    static const CStr kGridRepository("IzvratRepository");
    Basket* basket = dynamic_cast<Basket*>(GetPartByName(kBasket));
    if (basket)
    {
        const BasketPrototypeInfo* info = basket->GetPrototypeInfo();
        if (!info)
            return 0;
        // An existing repository is kept and only resized, so a change of basket does not replace
        // the object.
        if (!m_repository)
        {
            rtClass* record = g_Kernel ? g_Kernel->FindClass(kGridRepository) : nullptr;
            m_repository = ref_ptr<GeomRepository>(
                record ? dynamic_cast<GeomRepository*>(g_Kernel->CreateObject(record)) : nullptr);
            if (!m_repository)
                return 0;
            m_repository->SetOwner(this);
        }
        // The size is set before any cell is blocked, because the blocked rectangles belong to the
        // grid of the new basket.
        m_repository->SetSize(info->m_repositoryWidth, info->m_repositoryHeight);
        if (IzvratRepository* grid = dynamic_cast<IzvratRepository*>(m_repository.get()))
            for (const auto& slot : info->m_slots)
            {
                const RepositoryRect r = info->GetSlotBounds(slot.first, true);
                // A slot whose bounds are zero in both directions takes up no cells and is passed
                // over.
                if (r.w != 0 || r.h != 0)
                    grid->BlockCells(r);
            }
        return 1;
    }
    if (m_repository)
    {
        // The items must move before the reference is released, or they would go with the
        // repository. Without a drop repository nothing is moved.
        if (m_dropRepository)
            m_repository->MoveItemsTo(m_dropRepository.get());
        m_repository = ref_ptr<GeomRepository>();
    }
    return 1;
}

// The cargo space is tried first, then the drop repository, whose contents go straight into a
// chest at the vehicle. False means that neither took the items.
bool Vehicle::AddItemsToRepository(const CStr& prototypeName, int amount)
{
    if (m_repository && m_repository->AddItems(prototypeName, amount))
        return true;
    if (m_dropRepository && m_dropRepository->AddItems(prototypeName, amount))
    {
        m_dropRepository->DropToChest(GetPosition());
        return true;
    }
    return false;
}

bool Vehicle::AddItemToRepository(GeomRepositoryItem& item, bool dropToGround)
{
    if (m_repository && m_repository->AddItem(item, 0))
        return true;
    if (!m_dropRepository)
        return false;
    const bool added = m_dropRepository->AddItem(item, 0);
    // The chest is dropped even when the item was refused, so whatever the drop repository already
    // holds goes out too. Without dropToGround an accepted item stays in that repository.
    if (dropToGround)
        m_dropRepository->DropToChest(GetPosition());
    return added;
}

bool Vehicle::AddObjectToRepository(Obj* object)
{
    if (!object)
        return false;
    GeomRepositoryItem item(object->GetId());
    return AddItemToRepository(item, true);
}

bool Vehicle::RemoveItemsFromRepository(const CStr& prototypeName, int amount)
{
    // Only the cargo space is searched; items waiting in the drop repository are not touched.
    return m_repository && m_repository->RemoveItems(prototypeName, amount);
}

bool Vehicle::HasAmountOfItemsInRepository(const CStr& prototypeName, int amount) const
{
    if (!m_repository)
        return false;
    // Without a prototype manager the id is -1, and the repository is still asked with it.
    const int id = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(prototypeName) : -1;
    return m_repository->GetAmountOfItems(id) >= amount;
}

bool Vehicle::CanPlaceItemsToRepository(const CStr& prototypeName, int amount) const
{
    if (!m_repository)
        return false;
    const int id = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(prototypeName) : -1;
    return m_repository->CanPlaceItemsOfPrototype(id, amount);
}

void Vehicle::DamageRepositoryItems(float amount)
{
    // The damage is shared out by the number of items: 60 over 3 items passes on 20. The count
    // test also prevents a division by zero.
    if (m_repository && m_repository->GetNumItems() > 0)
        m_repository->DamageItems(amount / float(m_repository->GetNumItems()));
}

float Vehicle::GetTotalMass()
{
    return ComplexPhysicObj::GetTotalMass() + (m_repository ? m_repository->GetTotalMass() : 0.0f);
}

void Vehicle::ResetSavedFlag()
{
    ComplexPhysicObj::ResetSavedFlag();
    // Cargo is held by object id, so each object has to be looked up. Items with id -1 and objects
    // that are gone are skipped.
    if (m_repository)
        for (const GeomRepositoryItem& item : m_repository->GetItems())
            if (Obj* object = theObjects && item.m_objId != -1 ? theObjects->GetEntityByObjId(item.m_objId) : nullptr)
                object->ResetSavedFlag();
    // The wheels and the trailer are written inside the vehicle's element.
    for (WheelSlot& slot : m_wheels)
        if (slot.m_wheel)
            slot.m_wheel->ResetSavedFlag();
    // The trailer is a vehicle as well, so this call also covers its cargo, its wheels and a
    // trailer of its own.
    if (Vehicle* trailer = GetTrailer())
        trailer->ResetSavedFlag();
}
