// Vehicle: the controls it is driven by: brakes and speed limits, the
// steering step, seating and turning the wheels, the driving mode, the
// horn and the drowning check.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/DynamicScene.h"
#include "Server/ProcessManager.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Wheel.h"
#include "Server/components/RangeEx.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "landscape/Landscape.h"
#include "ode/OdeLayer.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"
#include "scene/SgSoundSourceNode.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/SoundsServer.h"

#include <algorithm>
#include <cmath>

namespace {

// 144 degrees: a target outside this angle is nearly straight behind.
const float kSteerStraightBack = 2.5132742f;
const float kFastForward = 8.333334f;  // 30 km/h
// The largest wheel angle is 45 degrees, and steering reaches it once the target is 30 degrees off
// the nose (kFrontSector).
const float kMaxWheelAngle = 0.7853982f;
const float kFrontSector = 0.5235988f;

void DeleteSceneNode(SgNode*& node)
{
    if (!node)
        return;
    SceneWorld* world = ServerWorld();
    // A node in a living scene must be removed through its graph; the direct delete is for when
    // there is no scene.
    if (SceneGraph* scene = world ? world->GetSceneGraph() : nullptr)
        scene->DeleteNode(node);
    else
    {
        delete node;
        node = nullptr;
    }
}

}  // namespace

// ---- brakes and speeds

void Vehicle::StopWithSelfBraking()
{
    SetThrottle(0.0f, false);
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    // UpdateBrakes treats a brake up to this coefficient as rolling out, so by itself this does
    // not show the braking lights.
    m_brake = info ? info->m_selfBrakingCoeff : 0.006f;
}

void Vehicle::SetCruisingSpeed(float speed)
{
    // Clamped against the maximum speed at the time of the call; a limit set later does not lower
    // the stored value here.
    m_cruisingSpeed = std::min(std::max(speed, 0.0f), GetMaxSpeed());
}

void Vehicle::LimitMaxSpeed(float limit)
{
    // The flag marks the value as set, so that a limit of 0 can be told from no limit.
    m_maxSpeedLimited = true;
    m_maxSpeedLimit = limit;
}

void Vehicle::SetForcedMaxTorque(float torque)
{
    m_forcedMaxTorqueSet = true;
    m_forcedMaxTorque = torque;
}

void Vehicle::SetDrivingMode(int mode)
{
    m_drivingMode = mode;
    // Mode 0 also silences the guns, which would otherwise keep the firing state last given to
    // them.
    if (mode == 0)
    {
        RunHostStep(VehicleUpdateStep::StopScriptFire, 0.0f);
        StopScriptFire();
    }
}

// ---- steering

void Vehicle::Steer(const CVector& move)
{
    // Returning early leaves the former steer, throttle and steering state as they are.
    if (m_inSmokeScreenMode != 0 && !m_isPlayerVehicle)
        return;
    const CVector v = GetLinearVelocity();
    const CVector d = GetDirection();
    float g = GetAngleToPoint(GetPosition() + move);
    const float h = std::fabs(g);
    // When driving forward above 30 km/h, a target within 144 degrees is reached by steering
    // forward, whatever the state was, so the vehicle does not go into reverse at speed.
    if (h < kSteerStraightBack && DotProduct(d, v) > 0.0f && v.Length() > kFastForward)
        m_steerState = 3;
    else
        switch (m_steerState)
        {
        case 0:
            m_steerState = h < 1.5707964f ? 3 : 1;
            break;
        case 1:
            if (h < 0.9424779f)
                m_steerState = 2;
            break;
        case 2:
            // State 2 leaves t and k at zero, so the wheels straighten and the throttle is
            // released until the vehicle is slow enough to go forward.
            if (v.LengthSq() < 1.0f && std::fabs(m_steer) < 0.1f)
                m_steerState = 3;
            break;
        default:
            if (h > 1.8849558f)
                m_steerState = 1;
            break;
        }
    const float sigma = g < 0.0f ? -1.0f : 1.0f;
    float t = 0.0f;
    float k = 0.0f;
    if (m_steerState == 3)
    {
        if (h > kFrontSector)
            g = sigma * kFrontSector;
        // Scales the clamped angle to -1..1, as 1.9098593 is 1 / kFrontSector.
        t = g * 1.9098593f;
        // Sharper turns get less throttle: for a move of length 1 the factor is 1 straight ahead
        // and (4 - 2.7) / 4 = 0.325 at full lock. A short move counts twice, here and in the
        // SetThrottle call.
        k = move.Length() * (4.0f - std::fabs(t) * 2.7f) * 0.25f;
    }
    else if (m_steerState == 1)
    {
        // Full lock the opposite way with the throttle reversed, so the nose swings towards the
        // target while backing up.
        t = -sigma;
        k = -1.0f;
    }
    // The small margin lets a full lock through that rounding has pushed just over 1. Beyond it
    // the former steer and throttle stay.
    if (std::fabs(t) >= 1.000001f)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: steer of ") + Describe() + "is invalid: " + StrFormat("%f", double(t)));
        AssertFailed("0", __FILE__, __LINE__);
        return;
    }
    // After being stuck both steer and throttle change sign, so the vehicle backs out.
    const float u = m_wasStuck ? -1.0f : 1.0f;
    m_steer = -(kMaxWheelAngle * t) * u;
    SetThrottle(std::min(move.Length(), 1.0f) * u * k, true);
}

// Puts the wheel's body where its slot and m_curAngle say: it levels the axle, turns it to the
// steering angle, then moves it to the slot's x and z.
void Vehicle::SeatWheel(WheelSlot& slot)
{
    Wheel* wheel = slot.m_wheel;
    if (!wheel)
        return;
    const CVector P = GetPosition();
    const Quaternion Q = GetRotation();
    const Quaternion Qi = Q.GetInversed();
    // The turn and the placement below move the wheel's body three times
    // (the rotation keeps the wheel's origin, then the seat sets it); its
    // node and cells follow once, to where the seat leaves it.
    OdeLayer::BodyMoveHold hold(wheel->GetBody());
    // A wheel's direction is its axle (Wheel::GetDirection), the axis it
    // rolls about; seating keeps the roll about it.
    const Quaternion restInverse = wheel->m_restRotation.GetInversed();
    auto axleInVehicle = [&](const Quaternion& rotation) {
        return RotateVector(Qi, RotateVector(rotation * restInverse, CVector(-1, 0, 0)));
    };
    const Quaternion Qw = wheel->GetRotation();
    const CVector local = axleInVehicle(Qw);
    const float flat = std::sqrt(local.x * local.x + local.z * local.z);
    const float angle = std::atan2(local.y, flat);
    // The small term keeps the division from failing when the axle stands straight along the up
    // axis.
    const float norm = std::sqrt(local.x * local.x + local.z * local.z + 1.1920929e-7f);
    const CVector axis(local.z / norm, 0.0f, -local.x / norm);
    const float s = std::sin(angle * 0.5f);
    const Quaternion level(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    // The correction is built in the vehicle's frame, so it is wrapped in Q and its inverse before
    // it acts on the world rotation.
    const Quaternion levelled = Q * level * Qi * Qw;
    // The yaw about the vehicle's up axis goes into the same placement: one
    // move of the wheel's geoms and node instead of two.
    const CVector seated = axleInVehicle(levelled);
    // What is still missing to the wanted angle: an axle measured at 0.1 with m_curAngle 0.3 is
    // turned by 0.2. The axle at rest points along -x and so measures 0.
    const float yaw = wheel->m_curAngle - std::atan2(-seated.z, -seated.x);
    // The sign is turned because the angle measured above grows against a positive rotation about
    // the y axis.
    const Quaternion turn(0.0f, std::sin(-yaw * 0.5f), 0.0f, std::cos(-yaw * 0.5f));
    wheel->SetRotation(Q * turn * Qi * levelled);
    const CVector up = RotateVector(Q, CVector(0, 1, 0));
    // The height along the vehicle's up axis is kept, or seating would wipe out the suspension's
    // travel.
    const float height = DotProduct(wheel->GetPosition() - P, up);
    wheel->SetPosition(P + RotateVector(Q, CVector(slot.m_position.x, height, slot.m_position.z)));
}

// Turns the object in place, with the same sign of angle as in SeatWheel; its position stays.
void Vehicle::RotateAboutUpAxis(PhysicObj* object, float angle)
{
    if (!object)
        return;
    const Quaternion Q = GetRotation();
    const Quaternion R(0.0f, std::sin(-angle * 0.5f), 0.0f, std::cos(-angle * 0.5f));
    object->SetRotation(Q * R * Q.GetInversed() * object->GetRotation());
}

// ---- horn and water

void Vehicle::SetHorn(bool on)
{
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    // The sound starts only on the change from off to on, so repeated calls do not stack nodes.
    // Without a sound the horn still counts as on.
    if (!m_horn && on && info && !info->m_hornSound.empty())
    {
        SgNode* node = CreateSgNodeByName(info->m_hornSound, 0, CVector(1, 1, 1), nullptr, false);
        if (dynamic_cast<SgSoundSourceNode*>(node))
        {
            m_hornSoundNode = node;
            int32_t looped = 1;
            node->SetPropertyRaw(SOUND_PROP_LOOPED, &looped);
            Chassis* chassis = GetOwnChassis();
            if (chassis && chassis->GetNode())
                chassis->GetNode()->AddChild(node);
        }
        else
            DeleteSceneNode(node);
    }
    if (m_horn && !on)
    {
        // The destructor turns the horn off also when the player is gone.
        if (g_Player)
            g_Player->SendEvent(GE_PLAYER_VEHICLE_HORN, 0.0f, AIParam(), AIParam());
        if (m_hornSoundNode)
        {
            if (Object* parent = m_hornSoundNode->GetParent())
                if (SgNode* parentNode = dynamic_cast<SgNode*>(parent))
                    parentNode->RemoveChild(m_hornSoundNode);
            // Unlinked from its parent first, so the chassis' node does not keep a pointer to a
            // deleted child.
            DeleteSceneNode(m_hornSoundNode);
        }
        m_hornSoundNode = nullptr;
    }
    m_horn = on;
}

void Vehicle::CheckWaterDeath(float dt)
{
    const CVector p = GetPosition();
    SceneWorld* world = ServerWorld();
    const Landscape* land = world ? dynamic_cast<const Landscape*>(world->GetLandscape()) : nullptr;
    if (!land)
        return;
    // World units become landscape cells of 32 units: x = 100 gives 3.125, cell 3.
    const float water = land->GetWaterLevel(int(p.x * 0.03125f), int(p.z * 0.03125f));
    // The water has to stand higher than the vehicle's position by m_size.y, so wading does no
    // harm.
    if (water <= p.y + m_size.y)
        return;
    // These modes suppress only the splash; the damage below is still passed to Damage.
    if (!m_godMode && !m_immortalMode)
        CreateSgNodeAt(CStr("ET_PS_VEH_WATERDEATH"), CVector(p.x, water, p.z), Quaternion(), true);
    // The damage is a share of the chassis' health: without a chassis
    // there is nothing to take it from.
    if (!GetOwnChassis())
        return;
    DamageInfo damage;
    // A fifth of the maximum health per second, so about five seconds under water use it up: with
    // 1000 health and dt 0.05 one call asks for 10.
    damage.m_damage = GetMaxHealth() * dt * 0.2f;
    damage.m_damageType = 3;
    damage.m_partName = "CHASSIS";
    Damage(damage);
}
