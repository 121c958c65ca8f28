/*
 * Presents several mounted guns as one weapon. The forwarding methods start from GetGuns, which
 * builds a fresh list of the live sub-guns from the part map at each call, so no gun pointer is
 * kept here between calls. Yes-or-no questions about firing need one agreeing gun, aiming needs
 * them all, and damages are added up. Single values go through FirstGun and fall back to a neutral
 * value when the list is empty.
 */
#include "Server/Objects/Guns/CompoundGun.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Guns/Gun.h"
#include "core/Assert.h"

#include <cmath>

namespace {

// Refuses creation by class alone, because the constructor needs a prototype;
// CompoundGunPrototypeInfo::CreateObject makes the instances.
Object* CreateCompoundGunDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* CompoundGunBase()
{
    return CompoundVehiclePart::GetStaticClass();
}

}  // namespace

rtClass CompoundGun::s_rtClass = {"CompoundGun", sizeof(CompoundGun), &CreateCompoundGunDirectly, &CompoundGunBase,
                                  -1, nullptr, 0};

CompoundGun::CompoundGun(const CompoundGunPrototypeInfo* info) : CompoundVehiclePart(info) {}

CompoundGun::~CompoundGun() = default;

Object* CompoundGun::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Null without a prototype manager, and also when the id's prototype is of another kind, since the
// cast is checked.
CompoundGunPrototypeInfo* CompoundGun::GetPrototypeInfo() const
{
    if (!G_PROTOTYPE_MANAGER)
        return nullptr;
    return dynamic_cast<CompoundGunPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(GetPrototypeId()));
}

CompoundGun::GunList CompoundGun::GetGuns() const
{
    GunList guns;
    for (const auto& entry : GetParts())
    {
        // The id is looked up and its object compared with the stored pointer, so an id that now
        // names another object fails too. This has to come before the cast below, which reads the
        // object itself. Without a container the stored pointer is taken as it is.
        const SubPart& sub = entry.second;
        // A sub-part the container no longer holds is gone.
        if (!sub.Part || (theObjects && theObjects->GetEntityByObjId(sub.Id) != sub.Part))
            continue;
        if (Gun* gun = dynamic_cast<Gun*>(sub.Part))
            guns.push_back(gun);
    }
    return guns;
}

Gun* CompoundGun::FirstGun() const
{
    const GunList guns = GetGuns();
    return guns.empty() ? nullptr : guns.front();
}

// The index counts live guns, not mounting places: when the first of three is gone, index 0 gives
// the former second and index 2 gives null.
Obj* CompoundGun::GetSubGun(int index) const
{
    const GunList guns = GetGuns();
    return index >= 0 && size_t(index) < guns.size() ? guns[size_t(index)] : nullptr;
}

bool CompoundGun::CanFire()
{
    for (Gun* gun : GetGuns())
        if (gun->CanFire())
            return true;
    return false;
}

// The call stands left of the ||, so a gun is asked even after an earlier one has shot; the other
// way round, the first shot would keep the trigger from the remaining guns.
bool CompoundGun::SetFiring(bool on)
{
    bool shot = false;
    for (Gun* gun : GetGuns())
        shot = gun->SetFiring(on) || shot;
    return shot;
}

void CompoundGun::TurnToPoint(const CVector& point, float dt)
{
    for (Gun* gun : GetGuns())
        gun->TurnToPoint(point, dt);
}

bool CompoundGun::IsAimedAt(const CVector& point)
{
    for (Gun* gun : GetGuns())
        if (!gun->IsAimedAt(point))
            return false;
    return true;
}

bool CompoundGun::CanShootAt(const CVector& point, const IdList& ignoredIds)
{
    for (Gun* gun : GetGuns())
        if (gun->CanShootAt(point, ignoredIds))
            return true;
    return false;
}

bool CompoundGun::IsTargetInLineOfFire(int targetId)
{
    for (Gun* gun : GetGuns())
        if (gun->IsTargetInLineOfFire(targetId))
            return true;
    return false;
}

float CompoundGun::GetDamage()
{
    float sum = 0.0f;
    for (Gun* gun : GetGuns())
        sum += gun->GetDamage();
    return sum;
}

float CompoundGun::GetDamageAt(const CVector& point, const IdList& ignoredIds)
{
    float sum = 0.0f;
    for (Gun* gun : GetGuns())
        sum += gun->GetDamageAt(point, ignoredIds);
    return sum;
}

float CompoundGun::GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds)
{
    float sum = 0.0f;
    for (Gun* gun : GetGuns())
        sum += gun->GetDamageFrom(from, point, ignoredIds);
    return sum;
}

// The qualified call skips a launcher's override of GetDamage and adds the plain damage value
// stored in each gun, unlike GetDamage above.
float CompoundGun::GetDamageSum()
{
    float sum = 0.0f;
    for (Gun* gun : GetGuns())
        sum += gun->Gun::GetDamage();
    return sum;
}

void CompoundGun::Reload()
{
    for (Gun* gun : GetGuns())
        gun->Reload();
}

// Each gun cuts the count to its own charge size: 50 given to guns with sizes 30 and 60 loads 30
// and 50, and the getter then reports the first gun's 30.
void CompoundGun::SetShellsInCurrentCharge(uint32_t shells)
{
    for (Gun* gun : GetGuns())
        gun->SetShellsInCurrentCharge(shells);
}

// The count is not divided: two guns given 100 hold 100 each.
void CompoundGun::SetShellsInPool(uint32_t shells)
{
    for (Gun* gun : GetGuns())
        gun->SetShellsInPool(shells);
}

void CompoundGun::SetTargetIds(int gunTargetId, int rocketTargetId)
{
    for (Gun* gun : GetGuns())
        gun->SetTargetId(gun->IsKindOf("RocketLauncher") ? rocketTargetId : gunTargetId);
}

// Rounds half up, so a remainder of 0.4 counts as none and 0.5 as 1.
bool CompoundGun::HasDurability() const
{
    return std::floor(GetDurability() + 0.5f) > 0.0f;
}

int CompoundGun::GetDamageType() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetDamageType() : 0;
}

float CompoundGun::GetFiringRate() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetFiringRate() : 0.0f;
}

float CompoundGun::GetFiringRange() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetFiringRange() : 0.0f;
}

float CompoundGun::GetRechargeTime() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetRechargeTime() : 0.0f;
}

int CompoundGun::GetChargeSize() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetChargeSize() : 0;
}

uint32_t CompoundGun::GetShellsInCurrentCharge() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetShellsInCurrentCharge() : 0u;
}

uint32_t CompoundGun::GetShellsInPool() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetShellsInPool() : 0u;
}

int CompoundGun::GetShellsPoolSize() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetShellsPoolSize() : 0;
}

bool CompoundGun::IsWithCharging() const
{
    const Gun* gun = FirstGun();
    return gun && gun->IsWithCharging();
}

bool CompoundGun::IsWithShellsPoolLimit() const
{
    const Gun* gun = FirstGun();
    return gun && gun->IsWithShellsPoolLimit();
}

// Falls back to -1 instead of 0 when there is no gun.
int CompoundGun::GetShellPrototypeId() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetShellPrototypeId() : -1;
}

int CompoundGun::GetChargeState() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetChargeState() : 0;
}

float CompoundGun::GetCurrentReChargingTime() const
{
    const Gun* gun = FirstGun();
    return gun ? gun->GetCurrentReChargingTime() : 0.0f;
}

// Shells add value only if the first gun's prototype has both charging and a pool limit and its
// shell prototype exists. With coefficient 0.5, base price 3 and 5 pooled plus 2 loaded shells,
// 10.5 is cut to 10 and added to the part's own value.
int CompoundGun::GetSchwarzFor(const Obj* coefficientSource)
{
    int value = CompoundVehiclePart::GetSchwarzFor(coefficientSource);
    const Gun* gun = FirstGun();
    const GunPrototypeInfo* info = gun ? gun->GetPrototypeInfo() : nullptr;
    const PrototypeInfo* shell =
        info && G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(info->m_bulletPrototypeId) : nullptr;
    if (info && info->m_withCharging && info->m_withShellsPoolLimit && shell)
        value += int(GetSchwarzCoefficient(this, coefficientSource) * float(shell->GetBasePrice()) *
                     float(gun->GetShellsInPool() + gun->GetShellsInCurrentCharge()));
    return value;
}
