#pragma once
// NailLocation: a temporary location, a carpet of nails: a vehicle inside is
// stopped. Each vehicle entering raises its stoppage counter by one and
// leaving lowers it, so overlapping areas add up; other objects are ignored.
#include "Server/Objects/TemporaryLocation.h"

class NailLocationPrototypeInfo : public TemporaryLocationPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class NailLocation : public TemporaryLocation
{
    DECLARE_RTCLASS(NailLocation)
public:
    explicit NailLocation(const NailLocationPrototypeInfo* info);
    ~NailLocation() override;

    void OnObjectEnter(Obj* object) override;
    void OnObjectLeave(Obj* object) override;
};
