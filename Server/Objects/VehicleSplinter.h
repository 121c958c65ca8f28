#pragma once
// VehicleSplinter: the piece a vehicle loses, a dummy object of its own
// class so that the collision table treats it apart (plain contacts with
// landscape and roads, none with particle splinters). It takes over the
// lost part's node and builds its geoms from the part's placements.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/DummyObject.h"

class VehicleSplinterPrototypeInfo : public DummyObjectPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class VehicleSplinter : public DummyObject, public IVehicleSplinter
{
    DECLARE_RTCLASS(VehicleSplinter)
public:
    explicit VehicleSplinter(const VehicleSplinterPrototypeInfo* info);
    ~VehicleSplinter() override;

    // ---- IVehicleSplinter
    void TakeOverNode(SgNode* node, const ModelGeomInfo* placements, int count) override;
};
