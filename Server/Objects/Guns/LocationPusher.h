#pragma once
// LocationPusher: a gun that drops a temporary location (oil, nails, smoke)
// of its shell prototype behind its vehicle: half the vehicle's length plus
// the location's radius plus 4 m behind its position, turned like it; at the
// gun without a vehicle. The location belongs to nobody.
#include "Server/Objects/Guns/Gun.h"

class LocationPusherPrototypeInfo : public GunPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class LocationPusher : public Gun
{
    DECLARE_RTCLASS(LocationPusher)
public:
    explicit LocationPusher(const LocationPusherPrototypeInfo* info);
    ~LocationPusher() override;
    void Fire() override;
};
