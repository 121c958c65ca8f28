/*
 * Turns a shot into a plasma bunch: LaunchShell() supplies the shell, and Fire() then gives it the
 * carrier's speed, the gun's fire direction, a dead timer and the carrier's space.
 */
#include "Server/Objects/Guns/PlasmaBunchLauncher.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Guns/PlasmaBunch.h"
#include "Server/Objects/Guns/ShellClassRecord.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(PlasmaBunchLauncher, Gun)

namespace {

const int kPlasmaDeadTimeMs = 100000;

}  // namespace

PlasmaBunchLauncherPrototypeInfo::PlasmaBunchLauncherPrototypeInfo()
{
    m_damageType = DAMAGE_ENERGY;
    m_withShellsPoolLimit = true;
}

Obj* PlasmaBunchLauncherPrototypeInfo::CreateObject()
{
    return new PlasmaBunchLauncher(this);
}

PlasmaBunchLauncher::PlasmaBunchLauncher(const PlasmaBunchLauncherPrototypeInfo* info) : Gun(info) {}

PlasmaBunchLauncher::~PlasmaBunchLauncher() = default;

void PlasmaBunchLauncher::Fire()
{
    PhysicObj* owner = GetOwner();
    if (!owner)
    {
        // A shot without an owner is still counted, though no shell is launched.
        CountShotStatistics();
        return;
    }
    PlasmaBunch* bunch = dynamic_cast<PlasmaBunch*>(LaunchShell());
    if (!bunch)
        return;
    // Only the length of the velocity is taken, so a carrier reversing at 10 m/s still sends the
    // bunch along the fire direction at 10.
    bunch->SetSpeed(owner->GetLinearVelocity().Length());
    bunch->SetDirection(GetFireDirection());
    bunch->SetDeadTimer(kPlasmaDeadTimeMs, false);
    if (owner->GetSpace())
        bunch->SetSpace(owner->GetSpace());
}
