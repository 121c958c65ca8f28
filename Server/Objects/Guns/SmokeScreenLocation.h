#pragma once
// SmokeScreenLocation: a temporary location, a smoke screen: a vehicle
// inside that is not the player's neither steers nor fires under custom
// control. Each vehicle entering raises its smoke-screen counter by one and
// leaving lowers it, so overlapping areas add up; other objects are ignored.
#include "Server/Objects/TemporaryLocation.h"

class SmokeScreenLocationPrototypeInfo : public TemporaryLocationPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class SmokeScreenLocation : public TemporaryLocation
{
    DECLARE_RTCLASS(SmokeScreenLocation)
public:
    explicit SmokeScreenLocation(const SmokeScreenLocationPrototypeInfo* info);
    ~SmokeScreenLocation() override;

    void OnObjectEnter(Obj* object) override;
    void OnObjectLeave(Obj* object) override;
};
