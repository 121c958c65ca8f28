/*
 * Launches the gun's shell through LaunchShell, then places the resulting location behind the
 * owning vehicle or at the gun. The effect is shown last, once the location has its final place.
 */
#include "Server/Objects/Guns/LocationPusher.h"

#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/TemporaryLocation.h"
#include "Server/Objects/Vehicle.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(LocationPusher, Gun)

namespace {

const float kLocationGap = 4.0f;

}  // namespace

Obj* LocationPusherPrototypeInfo::CreateObject()
{
    return new LocationPusher(this);
}

LocationPusher::LocationPusher(const LocationPusherPrototypeInfo* info) : Gun(info) {}

LocationPusher::~LocationPusher() = default;

void LocationPusher::Fire()
{
    Location* location = dynamic_cast<Location*>(LaunchShell());
    if (!location)
        return;
    // The area is nobody's: it hinders friend and foe alike.
    location->SetBelong(-1);
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(GetOwnerObj()))
    {
        // For a vehicle 6 m long and a radius of 5 m this is 3 + 5 + 4 = 12 m, so the area's near
        // edge stays 4 m behind the rear.
        const float distance = vehicle->GetSize().z * 0.5f + location->GetRadius() + kLocationGap;
        location->SetPosition(vehicle->GetPosition() - vehicle->GetDirection() * distance);
        location->SetRotation(vehicle->GetRotation());
    }
    else
        location->SetPosition(GetPosition());
    if (TemporaryLocation* temporary = dynamic_cast<TemporaryLocation*>(location))
        temporary->ShowEffect();
}
