#pragma once
// BasketPrototypeInfo: what the prototype files say about a basket, the
// part that shapes the vehicle's cargo grid: the grid's size and the named
// slots whose cells the basket's gun mounts take (blocked cells).
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

#include "Server/GeomRepositoryItem.h"

#include <map>

class BasketPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    struct CellPos
    {
        int x = 0;
        int y = 0;
    };
    typedef std::map<CStr, CellPos, std::less<CStr>, KernelAllocator<std::pair<const CStr, CellPos>>> SlotMap;

    ~BasketPrototypeInfo() override;
    // The part's keys, then "RepositoryDescription": its "Slot" children
    // (a name seen before keeps its first position) and "RepositorySize".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // The cells the named slot blocks: its position and the size of the
    // resource type its part type maps to, grown by one cell all round with
    // the border. An unknown slot is empty; one whose part type maps to no
    // resource is logged and empty.
    RepositoryRect GetSlotBounds(const CStr& slotName, bool withBorder) const;
    // The cells of the grid, centred in the largest basket grid of the
    // global properties, that no bordered slot takes; 0 when the grid does
    // not fit there.
    int GetFreeCellCount() const;

    const SlotMap& GetSlots() const { return m_slots; }
    int GetRepositoryWidth() const { return m_repositoryWidth; }
    int GetRepositoryHeight() const { return m_repositoryHeight; }

    SlotMap m_slots;
    int m_repositoryWidth = 10;
    int m_repositoryHeight = 10;
};
