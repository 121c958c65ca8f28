/*
 * Switches a vehicle's oil mode on entry to the area and back on leaving it, with the prototype
 * class creating the location.
 */
#include "Server/Objects/Guns/EngineOilLocation.h"

#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(EngineOilLocation, TemporaryLocation)

Obj* EngineOilLocationPrototypeInfo::CreateObject()
{
    return new EngineOilLocation(this);
}

EngineOilLocation::EngineOilLocation(const EngineOilLocationPrototypeInfo* info) : TemporaryLocation(info) {}

EngineOilLocation::~EngineOilLocation() = default;

// Has to stay paired with OnObjectLeave, using the same Vehicle test, or the vehicle's oil counter
// would not return to its earlier value.
void EngineOilLocation::OnObjectEnter(Obj* object)
{
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
        vehicle->EnterOilMode();
}

void EngineOilLocation::OnObjectLeave(Obj* object)
{
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
        vehicle->LeaveOilMode();
}
