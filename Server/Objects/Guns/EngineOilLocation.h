#pragma once
// EngineOilLocation: a temporary location, an oil slick: a vehicle inside is
// on oil, its wheels without friction. Each vehicle entering raises its oil
// counter by one and leaving lowers it, so overlapping areas add up; other
// objects are ignored.
#include "Server/Objects/TemporaryLocation.h"

class EngineOilLocationPrototypeInfo : public TemporaryLocationPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class EngineOilLocation : public TemporaryLocation
{
    DECLARE_RTCLASS(EngineOilLocation)
public:
    explicit EngineOilLocation(const EngineOilLocationPrototypeInfo* info);
    ~EngineOilLocation() override;

    void OnObjectEnter(Obj* object) override;
    void OnObjectLeave(Obj* object) override;
};
