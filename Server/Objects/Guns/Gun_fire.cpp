// Gun: the trigger, the shot at its fixed interval, the charge and its
// recharge from the pool, the barrel's shot animation, recoil and the
// player's shot statistics.
#include "Server/Objects/Guns/Gun.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/GeomTransform.h"
#include "core/MatrixTransform.h"
#include "ode/OdeLayer.h"

#include <cmath>

namespace {

// Shots per minute to the seconds between two shots.
float GunShotInterval(float firingRate)
{
    // For example 300 shots per minute gives 0.2 seconds.
    return 60.0f / firingRate;
}

// Rounds to the nearest whole number first: 0.5 still counts as durability left, 0.49 does not.
bool GunRoundsAboveZero(float value)
{
    return std::floor(value + 0.5f) > 0.0f;
}

}  // namespace

// Shots come from this call while Update only runs the timers, so a held trigger means calling it
// repeatedly. The result is true only when a shot left during this very call; a gun still waiting
// out its interval stays firing but returns false.
bool Gun::SetFiring(bool on)
{
    if (on && !CanFire())
        on = false;
    m_isFiring = on;
    return on ? Shoot() : false;
}

bool Gun::CanFire()
{
    // Both tests are needed: with a limited, empty pool StartRecharge leaves the state at 0 with
    // no shells held.
    if (m_chargeState != 0 || m_shellsInCurrentCharge == 0)
        return false;
    const GunPrototypeInfo* info = GetPrototypeInfo();
    if (!(info && info->m_ignoreStopAnglesWhenFire) && !IsWithinStopAngles())
        return false;
    return HasDurability();
}

bool Gun::HasDurability() const
{
    // Inside a compound gun the compound's durability decides, and the gun's own value is not
    // looked at.
    if (const CompoundGun* compound = dynamic_cast<const CompoundGun*>(GetCompoundPart()))
        return compound->HasDurability();
    return GunRoundsAboveZero(m_durability.Value.value);
}

// Relies on CanFire having refused an empty charge, since the shell count is lowered here without
// a check.
bool Gun::Shoot()
{
    if (m_timeSinceLastShot < GunShotInterval(m_firingRate))
        return false;
    --m_shellsInCurrentCharge;
    if (m_shellsInCurrentCharge == 0)
        StartRecharge();
    Fire();
    m_timeSinceLastShot = 0.0f;
    m_wasShot = true;
    m_justShot = true;
    // Moves on only after Fire, because LaunchShell places the shell by the current number. Three
    // fire points are used in the order 0, 1, 2, 0.
    ++m_curBarrelNum;
    if (int(m_curBarrelNum) >= GetNumFirePoints())
        m_curBarrelNum = 0;
    ApplyRecoil();
    return true;
}

void Gun::StartRecharge()
{
    // Without charging the charge is refilled at once and the pool is not touched.
    if (!IsWithCharging())
    {
        m_shellsInCurrentCharge = m_chargeSize;
        return;
    }
    if (!IsWithShellsPoolLimit() || m_shellsInPool > 0)
    {
        m_chargeState = 1;
        m_currentReChargingTime = 0.0f;
        Vehicle* vehicle = dynamic_cast<Vehicle*>(FindCarrierVehicle());
        if (vehicle && vehicle->IsPlayerVehicle())
            vehicle->PlayRechargeSound();
        return;
    }
    m_chargeState = 0;
}

// With a charge size of 20, 5 shells held and a limited pool of 8, 15 are missing but 8 are
// loaded.
uint32_t Gun::GetShellsToLoad() const
{
    // A charge size lowered below the shells held loads nothing.
    uint32_t missing = m_chargeSize > m_shellsInCurrentCharge ? m_chargeSize - m_shellsInCurrentCharge : 0u;
    if (IsWithShellsPoolLimit() && m_shellsInPool < missing)
        missing = m_shellsInPool;
    return missing;
}

// Depends on how many shells will be loaded: 1.0 second plus 0.1 for each of 8 shells makes 1.8.
float Gun::GetRechargeTime() const
{
    return m_rechargingTime + m_reChargingTimePerShell * float(GetShellsToLoad());
}

// Tops up a partly used charge. A call during a recharge is ignored, so it cannot reset the timer.
void Gun::Reload()
{
    if (GetShellsToLoad() > 0 && m_chargeState != 1)
        StartRecharge();
}

void Gun::Update(float frameTime, int updateMode)
{
    VehiclePart::Update(frameTime, updateMode);
    const float dt = frameTime;
    // Steps under a millisecond are left out entirely, so neither timer advances on them.
    if (dt < 0.001f)
        return;
    m_timeSinceLastShot += dt;
    UpdateBarrelAnimation();
    if (m_chargeState != 1)
        return;
    m_currentReChargingTime += dt;
    if (m_currentReChargingTime <= GetRechargeTime())
        return;
    if (IsWithShellsPoolLimit())
    {
        if (m_shellsInPool > 0)
        {
            // Taken once before either count changes, because GetShellsToLoad is computed from
            // both.
            const uint32_t n = GetShellsToLoad();
            m_shellsInPool -= n;
            m_shellsInCurrentCharge += n;
        }
    }
    else
        m_shellsInCurrentCharge = m_chargeSize;
    m_chargeState = 0;
}

void Gun::UpdateBarrelAnimation()
{
    if (!GetNode())
        return;
    const int current = GetCurrentAnimation();
    if (ControlsBarrelAnimation())
    {
        const int wanted = IsBarrelAnimationOn() ? 2 : 0;
        if (wanted != current)
            SetAnimation(wanted, true);
        return;
    }
    const bool rapid = m_firingRate > 299.9f;
    if (m_isFiring)
    {
        // Shoot raises this flag and it is lowered here, so each shot is answered once, however
        // many updates follow.
        if (!m_justShot)
            return;
        m_justShot = false;
        // Going through 0 makes a slow gun's sequence 2 start afresh for each shot; a rapid gun
        // already in 2 is left running.
        if (!rapid)
            SetAnimation(0, true);
        if (!(rapid && GetCurrentAnimation() == 2))
            SetAnimation(2, true);
        return;
    }
    // After the trigger is released, idle waits for one full shot interval, leaving the last
    // shot's animation that long to play.
    if (m_wasShot && m_timeSinceLastShot >= GunShotInterval(m_firingRate))
    {
        m_wasShot = false;
        SetAnimation(0, true);
    }
}

void Gun::StopFiringAnimation()
{
    if (GetNode() && GetCurrentAnimation() > 0)
    {
        SetAnimation(0, true);
        m_isFiring = false;
    }
}

void Gun::ApplyRecoil()
{
    PhysicObj* owner = GetOwner();
    if (!(m_recoilForce > 0.0f) || !owner)
        return;
    // Back along the barrel: the fire point's rotation axis would push a
    // barrel that points ahead sideways.
    const CVector direction = GetFireDirection();
    const float length = std::sqrt(direction.LengthSq() + 1.1920929e-7f);
    CVector force = direction * (-m_recoilForce / length);
    // Adds a downward push of 0.3 of the recoil: a level shot with recoil 100 gives 100 backwards
    // and 30 down.
    force.y -= 0.3f * m_recoilForce;
    dBodyID body = owner->GetBody();
    if (!body || m_geoms.empty())
        return;
    CVector at = GetPosition();
    // The force acts at the first geom's inner offset, turned with the gun, so it can also twist
    // the carrier.
    if (Geom* inner = m_geoms.front()->GetInner())
    {
        const dReal* local = dGeomGetPosition(inner->GetGeom());
        at = at + RotateVector(GetRotation(), CVector(float(local[0]), float(local[1]), float(local[2])));
    }
    at = at - owner->GetMassCenterOffset();
    dBodyAddForceAtPos(body, force.x, force.y, force.z, at.x, at.y, at.z);
}

// Returns the nearest vehicle up the parent chain, with the walk capped at 64 steps.
Obj* Gun::FindCarrierVehicle() const
{
    int guard = 0;
    for (Obj* parent = GetParent(); parent && guard < 64; parent = parent->GetParent(), ++guard)
        if (dynamic_cast<Vehicle*>(parent))
            return parent;
    return nullptr;
}

void Gun::CountShotStatistics()
{
    const Vehicle* vehicle = dynamic_cast<const Vehicle*>(FindCarrierVehicle());
    if (!vehicle || !vehicle->IsPlayerVehicle())
        return;
    const GunPrototypeInfo* info = GetPrototypeInfo();
    FeedIntStatistic("ShellsEmitted", 1);
    FeedFavoriteString("FavoriteGun", info ? info->m_name : CStr());
    FeedRatioDenominator("HitRatio", 1);
}

Obj* Gun::LaunchShell(bool countShot)
{
    // Counted before anything is created, so the shot enters the statistics even when no shell can
    // be made.
    if (countShot)
        CountShotStatistics();
    if (!theObjects || m_shellPrototypeId == -1)
        return nullptr;
    const int id = theObjects->CreateNewObject(m_shellPrototypeId, CStr(), -1, -1);
    Obj* made = theObjects->GetEntityByObjId(id);
    if (!made)
        return nullptr;
    if (Shell* shell = dynamic_cast<Shell*>(made))
        shell->SetGun(GetId());
    if (Obj* owner = GetOwner())
        made->SetBelong(owner->GetBelong());
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(made))
    {
        const CMatrix point = GetFirePointMatrix(m_curBarrelNum);
        Quaternion rotation;
        rotation.FromMatrix(point);
        physic->SetPosition(MatrixTranslation(point));
        physic->SetRotation(rotation);
    }
    return made;
}
