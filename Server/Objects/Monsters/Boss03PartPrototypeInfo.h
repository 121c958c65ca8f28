#pragma once
// Boss03PartPrototypeInfo: a part of the third boss, described as any
// vehicle part; its objects are Boss03Part.
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

class Boss03PartPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    ~Boss03PartPrototypeInfo() override;
    Obj* CreateObject() override;
};
