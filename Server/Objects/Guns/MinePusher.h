#pragma once
// MinePusher: a gun that lays a mine of its shell prototype half the
// vehicle's length plus 1 m behind its vehicle (at the fire point without
// one), turned along the fire direction, inheriting no velocity.
#include "Server/Objects/Guns/Gun.h"

class MinePusherPrototypeInfo : public GunPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class MinePusher : public Gun
{
    DECLARE_RTCLASS(MinePusher)
public:
    explicit MinePusher(const MinePusherPrototypeInfo* info);
    ~MinePusher() override;
    void Fire() override;
};
