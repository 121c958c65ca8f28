/*
 * Counts vehicles in and out of the area through their stoppage calls. Each EnterStoppage needs
 * its matching LeaveStoppage, or the vehicle's counter stays raised.
 */
#include "Server/Objects/Guns/NailLocation.h"

#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(NailLocation, TemporaryLocation)

Obj* NailLocationPrototypeInfo::CreateObject()
{
    return new NailLocation(this);
}

NailLocation::NailLocation(const NailLocationPrototypeInfo* info) : TemporaryLocation(info) {}

NailLocation::~NailLocation() = default;

void NailLocation::OnObjectEnter(Obj* object)
{
    // The cast yields null for a null object as well as for other kinds.
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
        vehicle->EnterStoppage();
}

void NailLocation::OnObjectLeave(Obj* object)
{
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
        vehicle->LeaveStoppage();
}
