#pragma once
// CompoundGunPrototypeInfo: the compound part's prototype that makes a
// compound gun, and answers the firing type its first sub-gun's prototype
// gives it (13 when it has none or that is no gun's).
#include "Server/Objects/PhysicBodies/CompoundVehiclePartPrototypeInfo.h"

class CompoundGunPrototypeInfo : public CompoundVehiclePartPrototypeInfo
{
public:
    Obj* CreateObject() override;
    int GetFiringType() const;
};
