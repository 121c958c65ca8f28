// Vehicle: how far its guns reach, turning and firing them at a point or
// an object, the AI's fire-at-target step, the gun total, and for the
// player's vehicle the target under the cursor and the homing lock.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Wheel.h"
#include "Server/IntersectionManager.h"
#include "core/GeomObject.h"
#include "Server/Relationship.h"
#include "Server/Roles/VehicleRole.h"
#include "Server/ResourceManager.h"
#include "core/MatrixTransform.h"
#include "plugins/RenderDevice.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Gives null for a negative id, an id that finds nothing and an object that is no longer alive, so
// callers need a single test.
Obj* CombatLiveObject(int id)
{
    Obj* object = id >= 0 && theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
    return object && object->IsAlive() ? object : nullptr;
}

// The game object a picked thing stands for: a node's owner, a body's
// owner object.
Obj* CombatPickedObject(Object* picked)
{
    // The node goes first because its owner may itself be a physics body, which the next step then
    // resolves to the game object.
    if (SgNode* node = dynamic_cast<SgNode*>(picked))
    {
        intptr_t owner = 0;
        if (!node->GetPropertyRaw(SGNODE_PROP_OWNER, &owner) || !owner)
            return nullptr;
        // The property holds a raw pointer, so whoever sets it must store an Object*; another base
        // pointer would break the casts below.
        picked = reinterpret_cast<Object*>(owner);
    }
    if (PhysicBody* body = dynamic_cast<PhysicBody*>(picked))
        if (Obj* owner = body->GetOwnerObj())
            return owner;
    return dynamic_cast<Obj*>(picked);
}

}  // namespace

// The longest range among the guns counts, so some guns may still be out of reach at this
// distance. With guns of 60 and 100, a role coefficient of 0.5 and a multiplier of 1.2, the result
// is 100 * 0.5 * 1.2 = 60.
float Vehicle::ComputeMaxFiringRange(const ComplexPhysicObj* object)
{
    if (!object)
        return 0.0f;
    float range = 0.0f;
    for (const auto& entry : object->GetParts())
    {
        // A compound gun without sub-guns has nothing to fire and adds no range.
        if (const CompoundGun* compound = dynamic_cast<const CompoundGun*>(entry.second))
            range = std::max(range, compound->GetSubGunCount() > 0 ? compound->GetFiringRange() : 0.0f);
        else if (const Gun* gun = dynamic_cast<const Gun*>(entry.second))
            range = std::max(range, gun->GetFiringRange());
    }
    if (const Vehicle* vehicle = dynamic_cast<const Vehicle*>(object))
    {
        // A role that keeps its distance (the coward's) fights from nearer.
        if (const VehicleRole* role = dynamic_cast<const VehicleRole*>(vehicle->GetRole()))
            if (const VehicleRolePrototypeInfo* info = role->GetPrototypeInfo())
                range *= info->m_firingRangeCoeff;
        range *= g_GlobalProperties.m_vehicleAIFiringRangeMult;
    }
    return range;
}

// Turns the guns without firing them. Parts whose resource type is exactly SPECIAL_WEAPON are left
// as they are, unlike in AimObjectWeapons, which has no such filter.
void Vehicle::TurnWeaponsTowards(const CVector& point, float dt)
{
    const int gunType = g_ResourceManager ? g_ResourceManager->GetResourceId(CStr("GUN")) : -1;
    const int specialType = g_ResourceManager ? g_ResourceManager->GetResourceId(CStr("SPECIAL_WEAPON")) : -1;
    for (const auto& entry : m_parts)
    {
        VehiclePart* part = entry.second;
        const VehiclePartPrototypeInfo* info = part ? part->GetPrototypeInfo() : nullptr;
        const int type = info ? info->m_resourceType : -1;
        // The order of the tests matters: without a resource manager gunType is -1, and the chain
        // ends before the manager is used.
        if (type == -1 || type == specialType || gunType == -1 || !g_ResourceManager->IsKindOf(type, gunType))
            continue;
        if (Gun* gun = dynamic_cast<Gun*>(part))
            gun->TurnToPoint(point, dt);
        else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(part))
            compound->TurnToPoint(point, dt);
    }
}

// Fires or stops the object's guns. Single guns are checked one by one against the point, while
// compound guns get their targets and the switch directly.
void Vehicle::FireObjectWeapons(ComplexPhysicObj* object, bool enable, const CVector& point, Obj* target)
{
    if (!object)
        return;
    Vehicle* vehicle = dynamic_cast<Vehicle*>(object);
    // Clearing the flag instead of returning lets the loops below run, so guns that were already
    // firing are stopped when the smoke screen begins.
    if (vehicle && vehicle->m_inSmokeScreenMode > 0 && !vehicle->m_isPlayerVehicle)
        enable = false;
    const int ownTarget = vehicle ? vehicle->m_targetId : -1;
    const int lockedTarget = vehicle ? vehicle->m_lockedTargetId : -1;
    // Without an explicit target the guns get the vehicle's selected one, or -1 if the object is
    // not a vehicle.
    const int targetId = target ? target->GetId() : ownTarget;
    for (const auto& entry : object->GetParts())
    {
        Gun* gun = dynamic_cast<Gun*>(entry.second);
        if (!gun)
            continue;
        if (enable)
        {
            // The target and its wheels, which have ids of their own, must not count as obstacles,
            // or the thing aimed at would block the shot.
            Gun::IdList ignored;
            if (target)
            {
                ignored.push_back(target->GetId());
                if (const Vehicle* aimed = dynamic_cast<const Vehicle*>(target))
                    for (const WheelSlot& slot : aimed->GetWheels())
                        if (slot.m_wheel)
                            ignored.push_back(slot.m_wheel->GetId());
            }
            if (!gun->CanShootAt(point, ignored) || !gun->IsAimedAt(point))
            {
                // A gun that is blocked or not yet turned far enough is switched off, not just
                // skipped, or it would go on firing from an earlier call.
                gun->SetFiring(false);
                continue;
            }
        }
        gun->SetTargetId(targetId);
        gun->SetFiring(enable);
    }
    for (const auto& entry : object->GetParts())
        if (CompoundGun* compound = dynamic_cast<CompoundGun*>(entry.second))
        {
            // An explicit target fills both ids. Otherwise the selected and the locked target are
            // passed separately, which keeps the lock from UpdateTargetLock apart from the object
            // under the cursor.
            if (target)
                compound->SetTargetIds(target->GetId(), target->GetId());
            else
                compound->SetTargetIds(ownTarget, lockedTarget);
            compound->SetFiring(enable);
        }
}

// True means the target is in range and the guns were told to turn, not that they already point at
// it. The aim is zero when there is no live target, but holds the computed point when the target
// is too far.
bool Vehicle::AimObjectWeapons(ComplexPhysicObj* object, Obj* target, float dt, CVector& aim)
{
    aim = CVector(0, 0, 0);
    if (!object || !target || !target->IsAlive())
        return false;
    aim = object->GetAimPoint(target, dt);
    // Written as a negated comparison, so a distance equal to the range, or one that is not a
    // number, is refused as well.
    if (!((object->GetPosition() - aim).Length() < ComputeMaxFiringRange(object)))
        return false;
    for (const auto& entry : object->GetParts())
    {
        if (Gun* gun = dynamic_cast<Gun*>(entry.second))
            gun->TurnToPoint(aim, dt);
        else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(entry.second))
            compound->TurnToPoint(aim, dt);
    }
    return true;
}

void Vehicle::FireFromWeaponCustom(bool enable, const CVector& point, Obj* target)
{
    FireObjectWeapons(this, enable, point, target);
}

void Vehicle::StopScriptFire()
{
    // The point plays no part here, since the aim check runs only when firing is enabled.
    FireFromWeaponCustom(false, CVector(0, 0, 0), nullptr);
}

void Vehicle::FireFromWeaponCustom2(bool enable, int objectId)
{
    Obj* object = objectId >= 0 && theObjects ? theObjects->GetEntityByObjId(objectId) : nullptr;
    // An id that finds no object changes nothing, even when the call was meant to switch the guns
    // off.
    if (!object)
        return;
    FireFromWeaponCustom(enable, GetObjectPosition(object), object);
}

// One step of fire at a target: it leads the aim, turns the guns, then tries to fire. The guns may
// need several calls to come round, and until then the aim check holds back the single guns.
void Vehicle::FireAtTarget(bool fire, float dt, Obj* target)
{
    CVector aim(0, 0, 0);
    bool firing = false;
    if (fire && target && target->IsAlive())
    {
        aim = GetAimPoint(target, dt);
        if ((GetPosition() - aim).Length() < ComputeMaxFiringRange(this))
        {
            TurnWeaponsTowards(aim, dt);
            firing = true;
        }
    }
    // Also reached with firing false, so losing the target or leaving the range stops the guns.
    FireFromWeaponCustom(firing, aim, target);
}

float Vehicle::GetTotalGunValue()
{
    float total = 0.0f;
    for (const auto& entry : m_parts)
    {
        // The qualified call takes the base Gun's damage even if the gun's class overrides
        // GetDamage.
        if (Gun* gun = dynamic_cast<Gun*>(entry.second))
            total += gun->Gun::GetDamage();
        else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(entry.second))
            total += compound->GetDamageSum();
    }
    return total;
}

float Vehicle::GetLineOfFireValue(const CVector& point, const IdList& ignoredIds)
{
    return GetLineOfFireValueFrom(GetPosition(), point, ignoredIds);
}

// Counts the guns that would have a clear shot if the vehicle stood at the given position with its
// present rotation. Two clear single guns and one clear sub-gun give 3.0.
float Vehicle::GetLineOfFireValueFrom(const CVector& position, const CVector& point, const IdList& ignoredIds)
{
    Gun::IdList ignored(ignoredIds.begin(), ignoredIds.end());
    // The vehicle must not block its own guns, so its id joins a copy of the caller's list.
    ignored.push_back(GetId());
    // Moves the guns' present fire positions by the same offset; it is zero when asked through
    // GetLineOfFireValue.
    const CVector shift = position - GetPosition();
    float sum = 0.0f;
    auto count = [&](Gun* gun) {
        if (gun && gun->CanShootFrom(gun->GetFirePosition() + shift, point, ignored))
            sum += 1.0f;
    };
    for (const auto& entry : m_parts)
    {
        if (Gun* gun = dynamic_cast<Gun*>(entry.second))
            count(gun);
        else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(entry.second))
            for (int i = 0; i < compound->GetSubGunCount(); ++i)
                count(dynamic_cast<Gun*>(compound->GetSubGun(i)));
    }
    return sum;
}

// Mode 1 gives the stored point, mode 2 the position of a living object. Otherwise the result is
// the origin, which callers cannot tell from a real target there.
CVector Vehicle::GetCustomControlWeaponsAimPoint() const
{
    if (m_customControlWeapons == 1)
        return m_customControlWeaponsTarget;
    if (m_customControlWeapons == 2)
        if (Obj* object = CombatLiveObject(m_customControlWeaponsTargetObj))
            return GetObjectPosition(object);
    return CVector(0, 0, 0);
}

void Vehicle::SelectTargetUnderCursor(float dt)
{
    ServerHost* host = GetServerHost();
    // Returning before the reset keeps the former target while picking is not allowed.
    if (!host || !host->IsPickingAllowed())
        return;
    m_targetId = -1;
    CVector point(0, 0, 0);
    Object* picked = nullptr;
    bool hasPoint = false;
    Obj* object = nullptr;
    if (host->PickUnderCursor(&point, &picked))
    {
        hasPoint = true;
        object = CombatPickedObject(picked);
    }
    int id = object ? object->GetId() : -1;
    // A hit on a wheel stands for what carries it, so the vehicle becomes the target and not its
    // wheel.
    if (object && object->IsKindOf("Wheel"))
    {
        object = object->GetParent();
        id = object ? object->GetId() : -1;
    }
    // The player's own vehicle under the cursor drops the point too, or the guns would turn
    // towards their own body.
    if (id != -1 && id == GetId())
    {
        object = nullptr;
        id = -1;
        hasPoint = false;
    }
    // With nothing picked the guns aim along the camera's view. The point lies a million units
    // out, so leaving out the camera's position hardly changes the direction.
    if (!hasPoint)
    {
        point = CVector(0, 0, 0);
        if (RenderDevice* device = ServerRenderDevice())
        {
            float a = 0, b = 0, c = 0;
            device->GetCameraMatrix().GetEulerAngles(a, b, c);
            CMatrix rotation;
            MatrixFromEulerAngles(rotation, a, b, c);
            point = TransformDirection(CVector(0, 0, 1), rotation) * 1000000.0f;
        }
    }
    m_targetId = id;
    // Other objects cannot become the target, yet the guns still turn to the point that was hit on
    // them.
    if (!object || !(object->IsKindOf("Vehicle") || object->IsKindOf("StaticAutoGun")))
        m_targetId = -1;
    TurnWeaponsTowards(point, dt);
}

void Vehicle::NoticeEnemiesAround()
{
    for (GeomUserData* record : m_seenGeoms)
    {
        Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner());
        if (!owner || owner == this || !owner->IsAlive() || owner->GetParentRepository())
            continue;
        const char* name = owner->GetClass()->m_name;
        // The class names are compared exactly, so classes derived from these two do not match,
        // unlike with IsKindOf.
        if (std::strcmp(name, "Vehicle") != 0 && std::strcmp(name, "StaticAutoGun") != 0)
            continue;
        // A relation of 1 or lower counts as hostile. The event goes out once per matching record,
        // with default parameters that do not tell which object was seen.
        if (g_Relationship && g_Relationship->GetRelation(owner->GetBelong(), GetBelong()) <= 1)
            SendEvent(GE_NOTICE_ENEMY, 0.0f, AIParam(), AIParam());
    }
}

// Turns the selected target into a homing lock once it has stayed selected long enough. Call it
// after SelectTargetUnderCursor, whose m_targetId it reads. An older lock stays while a new
// candidate is being timed.
void Vehicle::UpdateTargetLock(float dt)
{
    if (!m_hasHomingLauncher)
    {
        m_lockCandidateId = -1;
        m_lockedTargetId = -1;
        m_lockTimer = 0.0f;
        return;
    }
    const int t = m_targetId;
    const float timeout = g_GlobalProperties.m_lockTimeout;
    if (t != -1 && t != m_lockedTargetId)
    {
        if (t != m_lockCandidateId)
        {
            // A change of candidate starts the time anew, so moments spent on different targets do
            // not add up.
            m_lockCandidateId = t;
            m_lockTimer = 0.0f;
        }
        // The lock comes on the call after the timer has filled: with a timeout of 1.0 and dt of
        // 0.25, four calls fill it and the fifth locks.
        if (m_lockTimer < timeout)
            m_lockTimer += dt;
        else
        {
            m_lockedTargetId = t;
            m_lockCandidateId = -1;
            m_lockTimer = 0.0f;
        }
    }
    else
    {
        // Looking away or back at the locked target drops the candidate but not the lock; that is
        // decided by the screen distance below.
        m_lockCandidateId = -1;
        m_lockTimer = 0.0f;
    }
    if (m_lockedTargetId == -1)
        return;
    Obj* locked = CombatLiveObject(m_lockedTargetId);
    PhysicObj* physic = dynamic_cast<PhysicObj*>(locked);
    RenderDevice* device = ServerRenderDevice();
    ServerHost* host = GetServerHost();
    // A target that died or vanished loses the lock here, before its position is needed.
    if (!physic || !device || !host)
    {
        m_lockedTargetId = -1;
        return;
    }
    const CVector screen = device->ProjectToScreen(physic->GetPosition());
    float tx = screen.x, ty = screen.y;
    device->ScreenToVirtual(&tx, &ty);
    int mx = 0, my = 0;
    host->GetCursorPosition(mx, my);
    float cx = float(mx), cy = float(my);
    device->ScreenToVirtual(&cx, &cy);
    // Both points were brought to virtual screen units first, so the region does not depend on the
    // resolution. Leaving it on one axis is enough: with a region of 100 by 80, offsets of 90 and
    // 85 drop the lock.
    if (std::fabs(tx - cx) > g_GlobalProperties.m_unlockRegion[0] ||
        std::fabs(ty - cy) > g_GlobalProperties.m_unlockRegion[1])
        m_lockedTargetId = -1;
}
