/*
 * Tells vehicles when they enter or leave the smoke area. The two callbacks have to stay paired,
 * since each entry is balanced by one exit on the vehicle; an object that is not a Vehicle fails
 * the cast and is passed over.
 */
#include "Server/Objects/Guns/SmokeScreenLocation.h"

#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(SmokeScreenLocation, TemporaryLocation)

Obj* SmokeScreenLocationPrototypeInfo::CreateObject()
{
    return new SmokeScreenLocation(this);
}

SmokeScreenLocation::SmokeScreenLocation(const SmokeScreenLocationPrototypeInfo* info) : TemporaryLocation(info) {}

SmokeScreenLocation::~SmokeScreenLocation() = default;

void SmokeScreenLocation::OnObjectEnter(Obj* object)
{
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
        vehicle->EnterSmokeScreen();
}

void SmokeScreenLocation::OnObjectLeave(Obj* object)
{
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
        vehicle->LeaveSmokeScreen();
}
