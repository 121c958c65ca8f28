// Vehicle: the gadgets on the cabin's numbered slots, one range of slot
// numbers per gadget resource type.
#include "Server/Objects/Vehicle.h"

#include "Server/GeomRepository.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Cabin.h"
#include "Server/ResourceManager.h"

#include <vector>

// Gives the slot number the gadget would take, or -1 if it is no gadget, the vehicle has no cabin
// of its own, or no slot suits it. Nothing is changed, so it also serves as a test.
int Vehicle::FindGadgetSlot(Obj* gadget) const
{
    IGadget* asGadget = dynamic_cast<IGadget*>(gadget);
    Cabin* cabin = GetOwnCabin();
    const CabinPrototypeInfo* cabinInfo = cabin ? cabin->GetPrototypeInfo() : nullptr;
    const PrototypeInfo* gadgetInfo = gadget ? gadget->GetPrototypeInfo() : nullptr;
    if (!asGadget || !cabinInfo || !gadgetInfo || !g_ResourceManager)
        return -1;
    const CabinPrototypeInfo::GadgetSlotRange* range = nullptr;
    // The first entry whose resource type covers the gadget decides the range. Later entries are
    // not tried, even when this range turns out to be full.
    for (const auto& entry : cabinInfo->m_gadgetSlots)
    {
        const int typeId = g_ResourceManager->GetResourceId(entry.first);
        if (typeId >= 0 && g_ResourceManager->IsKindOf(gadgetInfo->m_resourceType, typeId))
        {
            range = &entry.second;
            break;
        }
    }
    if (!range)
        return -1;
    // A slot the gadget itself fills counts as free for it.
    auto taken = [&](int slot) {
        auto found = m_gadgets.find(slot);
        return found != m_gadgets.end() && found->second != gadget;
    };
    const int wanted = asGadget->GetSlotNum();
    // A slot number of -1 lets the vehicle choose, and the lowest free slot wins. Both ends belong
    // to the range: with 3 to 5 and slot 3 taken, the answer is 4.
    if (wanted == -1)
    {
        for (int slot = range->first; slot <= range->last; ++slot)
            if (!taken(slot))
                return slot;
        return -1;
    }
    // A gadget that already names a slot gets that one or none; it is not moved to another.
    return wanted >= range->first && wanted <= range->last && !taken(wanted) ? wanted : -1;
}

// The slot is settled before anything is touched, so on false the gadget and the vehicle are as
// they were.
bool Vehicle::AddGadget(Obj* gadget)
{
    const int slot = FindGadgetSlot(gadget);
    if (slot == -1)
        return false;
    IGadget* asGadget = dynamic_cast<IGadget*>(gadget);
    asGadget->SetSlotNum(slot);
    AddChild(gadget);
    asGadget->ApplyTo(this, true);
    return true;
}

// Takes off gadgets that no longer fit their slots. A well-placed gadget gets its own slot number
// back from FindGadgetSlot; without a cabin the answer is -1 for each, so all of them come off.
void Vehicle::RevalidateGadgets()
{
    // Gathered first, so that RemoveChild does not run during the walk over m_gadgets.
    std::vector<Obj*> misplaced;
    for (const auto& entry : m_gadgets)
        if (FindGadgetSlot(entry.second) != entry.first)
            misplaced.push_back(entry.second);
    for (Obj* gadget : misplaced)
    {
        RemoveChild(gadget);
        if (m_repository)
        {
            GeomRepositoryItem item(gadget->GetId());
            m_repository->AddItem(item, 0);
        }
    }
}
