/*
 * Flies a drone along a timed path, turns it to the player's vehicle, fires its weapons and ends
 * it once its gun part is worn down. Update drives all of this each frame and depends on
 * m_currentFlyPath and m_currentFlyTime, which LoadFlyPath replaces together at a new name, a
 * missing path or the end of a lap. Damage only queues a loss on a part; the death follows in a
 * later durability check by Update. Saving writes the name, time and path, so that a restored
 * drone goes on in mid-lap.
 */
#include "Server/Objects/Monsters/Boss04Drone.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Modifier.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Vehicle.h"
#include "core/AIParam.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <cmath>

MONSTER_RTCLASS(Boss04Drone, ComplexPhysicObj, nullptr)

namespace {

const char kGunPart[] = "MAIN";
// Added under the square root of the direction's length.

}  // namespace

Boss04DronePrototypeInfo::~Boss04DronePrototypeInfo() {}

bool Boss04DronePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_maxLinearVelocity, element, "MaxLinearVelocity");
    // Written as a negated comparison so that a NaN speed is warned about too. The prototype still
    // loads.
    if (!(m_maxLinearVelocity > 0.0f))
        KLOG(LOG_LEVEL_WARNING, "Warning: boss04 drone prototype '" + m_name +
                                    "' has no positive MaxLinearVelocity: its drones stay where they are");
    return true;
}

Obj* Boss04DronePrototypeInfo::CreateObject()
{
    return new Boss04Drone(this);
}

Boss04Drone::Boss04Drone(const Boss04DronePrototypeInfo* info) : ComplexPhysicObj(info) {}

Boss04Drone::~Boss04Drone() {}

Object* Boss04Drone::Clone()
{
    return monsters::RefuseClone();
}

Boss04DronePrototypeInfo* Boss04Drone::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss04DronePrototypeInfo>(this);
}

bool Boss04Drone::CanHaveChild(const rtClass*) const
{
    return false;
}

// Without prototype info the speed is 0, which gives a path of no time, and Update then holds the
// drone in place.
float Boss04Drone::Speed() const
{
    const Boss04DronePrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_maxLinearVelocity : 0.0f;
}

float Boss04Drone::GetFullTime() const
{
    return m_currentFlyPath ? m_currentFlyPath->GetTotalTime() : 0.0f;
}

float Boss04Drone::GetFullLength() const
{
    return m_currentFlyPath ? m_currentFlyPath->GetLength() : 0.0f;
}

// ---- the flight

void Boss04Drone::SetFlyPath(const CStr& name)
{
    m_flyPathName = name;
    LoadFlyPath();
}

// The old path and time go first, so an early return leaves no path and a time of 0, and Update
// tries again next frame. The new path is owned by m_currentFlyPath.
void Boss04Drone::LoadFlyPath()
{
    m_currentFlyPath.reset();
    CinematicFlyPaths* paths = CinematicMover::GetFlyPaths();
    CinematicFlyPath* path = paths ? paths->CopyPathOnce(m_flyPathName, Describe()) : nullptr;
    // Without the path the drone stays on the one point it starts at.
    if (!path && paths)
        path = paths->NewPath();
    m_currentFlyTime = 0.0f;
    if (!path)
        return;
    path->StartAtSpeed(GetPosition(), GetRotation(), Speed());
    m_currentFlyPath.reset(path);
}

void Boss04Drone::Update(float frameTime, int)
{
    // A drone held in a repository neither flies nor fires, and cannot die here.
    if (IsDead() || IsRemoved() || GetParentRepository())
        return;
    if (!m_currentFlyPath)
    {
        // A drone read without a path starts one where it stands.
        LoadFlyPath();
        if (!m_currentFlyPath)
            return;
    }
    VehiclePart* gun = GetPartByName(CStr(kGunPart));
    if (!gun)
    {
        if (!m_noGunLogged)
            KLOG(LOG_LEVEL_ERROR, "Error: boss04 drone without part MAIN: " + Describe());
        m_noGunLogged = true;
        return;
    }
    const Range& durability = gun->GetDurability();
    // The minimum itself counts as dead: with a minimum of 0, a value of 0 ends the drone. The
    // return keeps it from flying or firing in the frame of its removal.
    if (durability.Value.value <= durability.Min.value)
    {
        SetSkin(monsters::DEAD_VISUAL_STATE);
        BreakOffPart(gun, 0.0f);
        Remove();
        return;
    }
    // A path of no time (an unknown name, a speed of 0) would answer its
    // last point at once: the drone holds its place instead, and does not
    // ask for the path again every frame.
    if (m_currentFlyPath->GetTotalTime() > 0.0f)
    {
        CVector position = GetPosition();
        Quaternion rotation = GetRotation();
        // The path's rotation is computed but not applied, since FacePlayer sets the heading.
        m_currentFlyPath->Evaluate(m_currentFlyTime, position, rotation);
        SetPosition(position);
        // Time advances after the move, so the position must be set before LoadFlyPath starts a
        // lap from it. With a total of 4.0 s, a time of 3.98 and a frame of 0.05, the drone is
        // placed at 3.98, reaches 4.03 and starts again at 0; the extra 0.03 is dropped.
        m_currentFlyTime += frameTime;
        if (m_currentFlyTime >= m_currentFlyPath->GetTotalTime())
            LoadFlyPath();
    }
    FacePlayer();
    FireAtTarget(true, frameTime, DynamicScene::GetPlayerVehicle());
}

// The direction keeps its vertical part, so the drone also pitches towards the vehicle. Without a
// vehicle the last heading stays.
void Boss04Drone::FacePlayer()
{
    const PhysicObj* vehicle = dynamic_cast<const PhysicObj*>(DynamicScene::GetPlayerVehicle());
    if (!vehicle)
        return;
    const CVector d = vehicle->GetPosition() - GetPosition();
    SetDirection(d.GetNormalized());
}

void Boss04Drone::FireAtTarget(bool fire, float dt, Obj* target)
{
    CVector aim(0, 0, 0);
    const bool firing = fire && Vehicle::AimObjectWeapons(this, target, dt, aim);
    // Called even when nothing is to be fired, with false and a null target, so that weapons
    // already firing are told to stop.
    Vehicle::FireObjectWeapons(this, firing, aim, firing ? target : nullptr);
}

// ---- damage

void Boss04Drone::Damage(const DamageInfo& damage)
{
    // The source is recorded even when the hit names no part that can be found.
    SetLastDamageSource(damage.m_sourceId);
    VehiclePart* part = monsters::DamagedPart(this, damage);
    if (!part)
        return;
    AIParam amount;
    amount.SetFloat(damage.m_damage);
    Modifier loss;
    // A hit of 30 becomes a subtraction of 30 from "dur", applied when the part works through its
    // modifiers and not here.
    loss.Set(CStr("dur"), MO_SUB, amount);
    loss.m_SenderID = damage.m_sourceId;
    part->QueueModifier(loss);
    // Water damage lowers durability but is not passed on to the part as a hit.
    if (IsUpdatingByODE() && damage.m_damageType != DAMAGE_WATER)
        monsters::PassHitToPart(part, damage);
}

// ---- state

bool Boss04Drone::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    const CStr who = Describe();
    CinematicMover::ReadFlightKeys(element, who, m_flyPathName, m_currentFlyTime);
    bool found = false;
    // A saved lap that cannot be read leaves the drone on the path it has.
    CinematicFlyPath* path = CinematicMover::ReadSavedPath(doc, element, who, m_flyPathName, found);
    if (!path)
        return true;
    // The lap goes on at the drone's own speed, as it would have unsaved.
    path->TimeBySpeed(Speed());
    m_currentFlyPath.reset(path);
    return true;
}

bool Boss04Drone::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    CinematicMover::WriteFlightKeys(element, m_flyPathName, m_currentFlyTime);
    return CinematicMover::WriteSavedPath(doc, element, m_currentFlyPath.get());
}
