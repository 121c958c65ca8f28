/*
 * Launches a mine through the gun's LaunchShell, then overrides its place, direction and velocity.
 * A launch that yields no Mine ends the shot there.
 */
#include "Server/Objects/Guns/MinePusher.h"

#include "Server/Objects/Guns/Mine.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(MinePusher, Gun)

namespace {

const float kMineGap = 1.0f;

}  // namespace

Obj* MinePusherPrototypeInfo::CreateObject()
{
    return new MinePusher(this);
}

MinePusher::MinePusher(const MinePusherPrototypeInfo* info) : Gun(info) {}

MinePusher::~MinePusher() = default;

void MinePusher::Fire()
{
    Mine* mine = dynamic_cast<Mine*>(LaunchShell());
    if (!mine)
        return;
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(GetOwnerObj()))
        mine->SetPosition(vehicle->GetPosition() -
                          vehicle->GetDirection() * (vehicle->GetSize().z * 0.5f + kMineGap));
    mine->SetDirection(GetFireDirection());
    // Copies the direction just set, so it must follow SetDirection. With a 6 m vehicle the mine
    // lies 3 + 1 = 4 m behind its centre.
    mine->SetInitialDirection(mine->GetDirection());
    mine->SetVelocity(CVector(0, 0, 0));
}
