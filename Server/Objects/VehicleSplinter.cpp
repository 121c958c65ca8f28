/*
 * Creates splinters from their prototype and adapts a raw placement array to the optional list
 * InitFromNode takes.
 */
#include "Server/Objects/VehicleSplinter.h"

#include "Server/Objects/Guns/ShellClassRecord.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(VehicleSplinter, DummyObject)

Obj* VehicleSplinterPrototypeInfo::CreateObject()
{
    return new VehicleSplinter(this);
}

VehicleSplinter::VehicleSplinter(const VehicleSplinterPrototypeInfo* info) : DummyObject(info) {}

VehicleSplinter::~VehicleSplinter() = default;

void VehicleSplinter::TakeOverNode(SgNode* node, const ModelGeomInfo* placements, int count)
{
    // Without placements a null list is passed on, not an empty one.
    if (!placements || count <= 0)
    {
        InitFromNode(node, nullptr);
        return;
    }
    const ModelGeomInfos list(placements, placements + count);
    InitFromNode(node, &list);
}
