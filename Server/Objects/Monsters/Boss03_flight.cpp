// Boss03: turning about its own side axis and the world's vertical, the
// scripted flight to a point, the wing flight along its path, the drone
// cycle with the placing of one drone, and the script methods.
#include "Server/Objects/Monsters/Boss03.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Random.h"
#include "script/ScriptContext.h"

#include <algorithm>
#include <cmath>

namespace {

// The speed of a drone as it drops out of the cabin.
const CVector kDroneDropVelocity(0, -2, 0);
// The shooting time is the prototype's longest one times a factor drawn
// from this range.
const float kShootingFactorMin = 0.7f;
// With a longest time of 10 seconds the boss shoots for 7 to 10.
const float kShootingFactorMax = 1.0f;
// An index among count entries from the engine generator.
int DrawIndex(int count)
{
    // A draw from 0 to 32767 is scaled to 0 to count - 1: for count 3, 16384 gives 49152 >> 15 = 1
    // and 32767 gives 2. The count must be positive, since 0 would still answer index 0.
    return (count * EngineRand()) >> 15;
}

float DrawBetween(float a, float b)
{
    // The constant is 1/32767, so a draw of 0 gives a and a draw of 32767 gives b.
    return a + float(EngineRand()) * 3.0518509e-05f * (b - a);
}

bool ScriptStartPlacingDrone(IScriptContext& context)
{
    Boss03* self = monsters::ScriptReceiver<Boss03>(context);
    // A missing receiver answers false, just as a refused placing does.
    context.PushBool(self && self->StartPlacingDrone());
    return true;
}

bool ScriptStartMoving(IScriptContext& context)
{
    Boss03* self = monsters::ScriptReceiver<Boss03>(context);
    const CVector target = context.GetVector(1);
    const CVector finalDirection = context.GetVector(2);
    if (self)
        self->MoveTo(target, finalDirection);
    return true;
}

}  // namespace

// The default-built entry closes the table, so new methods go above it.
const ScriptMethodBinding Boss03::s_scriptMethods[] = {
    ScriptMethodBinding("StartPlacingDrone", ScriptStartPlacingDrone, "void", "", ""),
    ScriptMethodBinding("StartMoving", ScriptStartMoving, "void", "", ""),
    ScriptMethodBinding(),
};

// ---- turning

bool Boss03::TurnPitchTowards(float dt, float targetPitch)
{
    // Without a prototype there are no turning rates, and the turn is reported as finished.
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return true;
    const CVector d = GetDirection();
    const float length = d.Length();
    // Rounding can push the ratio slightly past 1, where asin gives no number, hence the clamp. A
    // direction of zero length counts as level.
    const float sine = length > 0.0f ? std::max(-1.0f, std::min(1.0f, d.y / length)) : 0.0f;
    const float current = std::asin(sine);
    float pitch = current;
    float speed = 0.0f;
    // m_pitchSpeed carries the turning rate from one call to the next, so the acceleration builds
    // on it; the helper answers the new angle and the new rate.
    const bool reached = TurnAngleTowards(pitch, speed, dt, targetPitch, current, m_pitchSpeed,
                                          info->m_vertAngularAcceleration, info->m_maxVertAngularVelocity);
    m_pitchSpeed = speed;
    // A quaternion holds half the angle: a step of 0.2 radians uses the sine and cosine of 0.1.
    const float half = 0.5f * (pitch - current);
    // About the boss's own side axis (-1, 0, 0): the turn stands on the right.
    Quaternion turned = GetRotation() * Quaternion(-std::sin(half), 0.0f, 0.0f, std::cos(half));
    // Products of quaternions drift from unit length by rounding, and this one is fed back on the
    // next call.
    turned.Normalize();
    SetRotation(turned);
    return reached;
}

bool Boss03::TurnYawTowards(float dt, const CVector& direction)
{
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return true;
    const CVector d = GetDirection();
    const float heading = std::atan2(d.x, d.z);
    // The target turned about the vertical by minus the heading: its own
    // heading is then the signed angle left to turn.
    const float c = std::cos(heading), s = std::sin(heading);
    // Facing +x, the heading is 90 degrees, so c = 0 and s = 1. A target along +x gives (0, 1) and
    // angle 0; a target along +z gives (-1, 0) and angle -90 degrees.
    const float x = direction.x * c - direction.z * s;
    const float z = direction.x * s + direction.z * c;
    // The angle lies between -pi and pi, so the boss turns the shorter way round.
    const float angle = std::atan2(x, z);
    float delta = 0.0f;
    float speed = 0.0f;
    const bool reached = TurnAngleTowards(delta, speed, dt, angle, 0.0f, m_yawSpeed,
                                          info->m_horizAngularAcceleration, info->m_maxHorizAngularVelocity);
    m_yawSpeed = speed;
    const float half = 0.5f * delta;
    // About the world's vertical: the turn stands on the left.
    Quaternion turned = Quaternion(0.0f, std::sin(half), 0.0f, std::cos(half)) * GetRotation();
    turned.Normalize();
    SetRotation(turned);
    return reached;
}

void Boss03::FacePlayer(float dt)
{
    Obj* vehicle = DynamicScene::GetPlayerVehicle();
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!vehicle || !info)
        return;
    const CVector v = GetObjectPosition(vehicle) - GetPosition();
    // Only x and z count for the yaw; the height in v is used for the pitch below. Turning about
    // the vertical leaves the pitch unchanged, so the two turns do not disturb each other.
    TurnYawTowards(dt, v);
    const float tilt = info->m_pathTrackTiltAngle;
    const float pitch = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    // The nose follows the player only within the tilt angle: with a tilt of 0.26, a player 45
    // degrees below asks for -0.785 and gets -0.26.
    TurnPitchTowards(dt, std::max(-tilt, std::min(tilt, pitch)));
}

// ---- the scripted flight

void Boss03::MoveTo(const CVector& target, const CVector& finalDirection)
{
    // Only the goal is stored here; UpdateMove does the flying over later calls. A call during a
    // flight replaces its goal and starts again from the levelling step.
    m_moveTarget = target;
    m_moveFinalDirection = finalDirection;
    m_moveState = 1;
}

void Boss03::UpdateMove(float dt)
{
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    // Each turn starts from rest: a rate left over from the finished step would otherwise carry
    // into the next turn about the same axis.
    auto next = [this](int state) {
        m_pitchSpeed = 0.0f;
        m_yawSpeed = 0.0f;
        m_moveState = state;
    };
    // The flight runs as 1 level the nose, 2 turn to the target, 3 tilt the nose, 4 fly, 5 level
    // again, 6 turn to the final direction, then 0, which callers read as arrived.
    switch (m_moveState)
    {
    case 0:
        break;
    case 1:
        if (TurnPitchTowards(dt, 0.0f))
            next(2);
        break;
    case 2:
        if (TurnYawTowards(dt, m_moveTarget - GetPosition()))
            next(3);
        break;
    case 3:
        // Pitch is the arcsine of the direction's height, so the minus sign puts the nose down.
        if (TurnPitchTowards(dt, -info->m_pathTrackTiltAngle))
            next(4);
        break;
    case 4:
    {
        // The angle helper serves for distance here: it goes from 0 towards the length left, with
        // the linear acceleration and speed limit. Direction and distance are taken anew on each
        // call, so errors do not add up.
        const CVector d = m_moveTarget - GetPosition();
        const CVector u = d.GetNormalized();
        float travelled = 0.0f;
        float speed = 0.0f;
        // Only the part of the velocity along the course is the starting speed; motion across it
        // is dropped when the velocity is rebuilt below.
        const bool reached = TurnAngleTowards(travelled, speed, dt, d.Length(), 0.0f, DotProduct(m_velocity, u),
                                              info->m_linearAcceleration, info->m_maxLinearVelocity);
        m_velocity = u * speed;
        SetPosition(GetPosition() + u * travelled);
        if (reached)
        {
            // Cleared here because next resets the turning rates only; what remained would be the
            // starting speed of the next flight.
            m_velocity = CVector(0, 0, 0);
            m_moveState = 5;
        }
        break;
    }
    case 5:
        if (TurnPitchTowards(dt, 0.0f))
            next(6);
        break;
    case 6:
        if (TurnYawTowards(dt, m_moveFinalDirection))
            next(0);
        break;
    default:
        QEL_ASSERT(0);
        break;
    }
}

// ---- the wing flight

void Boss03::StartFlyingWithWings()
{
    CinematicFlyPaths* paths = CinematicMover::GetFlyPaths();
    if (!paths)
    {
        // With no path held, FlyAlongPath keeps the boss in place and only turns it to the player.
        m_currentFlyPath.reset();
        KLOG(LOG_LEVEL_ERROR, "Error: no camera paths for the wing flight of " + Describe());
        return;
    }
    // A name the paths lack gives an empty path: the boss then hovers, and
    // the name is not read for again at every lap.
    CinematicFlyPath* copy = paths->CopyPathOnce(m_pathNameForFlyingWithWings, Describe());
    if (!copy)
        copy = paths->NewPath();
    m_currentFlyPath.reset(copy);
    // Time belongs to the path just set, so both change together.
    m_currentFlyTime = 0.0f;
    if (!copy)
        return;
    // The lap starts from where the boss is now, so a new path does not make it jump.
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    // Without a speed the lap takes no time (logged with the prototype).
    copy->StartAtSpeed(GetPosition(), GetRotation(), info ? info->m_maxLinearVelocity : 0.0f);
}

void Boss03::FlyAlongPath(float dt)
{
    if (!m_currentFlyPath)
    {
        AssertFailed("m_currentFlyPath", __FILE__, __LINE__);
        FacePlayer(dt);
        return;
    }
    // A lap of no time (no speed, no path) holds the boss where it is: the
    // path would answer its end.
    if (m_currentFlyPath->GetTotalTime() > 0.0f)
    {
        CVector position = GetPosition();
        Quaternion rotation = GetRotation();
        // Only the position is taken from the path; the evaluated rotation is left unused because
        // FacePlayer decides where the boss looks.
        m_currentFlyPath->Evaluate(m_currentFlyTime, position, rotation);
        SetPosition(position);
    }
    m_currentFlyTime += dt;
    // At the end the next lap starts at time 0, and any time past the end is dropped.
    if (m_currentFlyTime >= m_currentFlyPath->GetTotalTime())
        StartFlyingWithWings();
    FacePlayer(dt);
}

// ---- the drone cycle

int Boss03::DroneCount() const
{
    // No team counts as no drones, so callers that need the team check for it themselves.
    return m_droneTeam ? m_droneTeam->GetVehicleCount() : 0;
}

void Boss03::StartFlightToPlace(const PointList& places)
{
    // The body's node stays off the update list during the flight; entering DRONE_START_PLACING
    // puts it back.
    if (VehiclePart* body = Part(kMainPart))
        body->SetNodeInUpdateList(false);
    // No flight is started, so m_moveState keeps its value; if it is 0, the cycle treats the boss
    // as arrived on its next update.
    if (places.empty())
        return;
    const CVector& place = places[size_t(DrawIndex(int(places.size())))];
    // The final direction is the course itself, so little is left to turn on arrival.
    MoveTo(place, (place - GetPosition()).GetNormalized());
}

// Does the entry work of a state and stores the state last. That order matters: the checks under
// DRONE_START_PLACING must still see the state being left.
void Boss03::SetDroneSpawningState(int state)
{
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    switch (state)
    {
    case DRONE_DECIDING:
        break;
    case DRONE_FLYING_TO_SPAWN:
        StartFlightToPlace(m_dronePlaces);
        break;
    case DRONE_START_PLACING:
        if (VehiclePart* body = Part(kMainPart))
            body->SetNodeInUpdateList(true);
        QEL_ASSERT(m_liveStatus == LIVE_PLACING_DRONES);
        QEL_ASSERT(m_droneSpawningStatus == DRONE_FLYING_TO_SPAWN);
        if (VehiclePart* cabin = Part(kCabinPart))
            cabin->SetAnimAction(2, true);
        break;
    case DRONE_PLACING_NOW:
        SpawnDrone();
        // The wait runs even if SpawnDrone made nothing, so the cycle keeps its pace and cannot
        // stall here.
        m_placingTimer = kPlacingTime;
        break;
    case DRONE_END_PLACING:
        if (VehiclePart* cabin = Part(kCabinPart))
            cabin->SetAnimAction(3, true);
        break;
    case DRONE_FLYING_TO_SHOOT:
        StartFlightToPlace(m_shootPlaces);
        break;
    case DRONE_SHOOTING:
        m_shootingTimer = (info ? info->m_maxShootingTime : 0.0f) * DrawBetween(kShootingFactorMin, kShootingFactorMax);
        break;
    default:
        QEL_ASSERT(0);
        // An unknown state would stall the cycle for good.
        return;
    }
    m_droneSpawningStatus = state;
}

// Polls the current state and makes at most one change per call. The full round is deciding,
// flying to a drone place, opening, placing, closing, flying to a shooting place, shooting, and
// deciding again. One round places at most one drone.
void Boss03::UpdateDroneSpawning(float dt)
{
    VehiclePart* cabin = Part(kCabinPart);
    switch (m_droneSpawningStatus)
    {
    case DRONE_DECIDING:
    {
        if (!m_droneTeam)
        {
            AssertFailed("m_droneTeam", __FILE__, __LINE__);
            return;
        }
        const Boss03PrototypeInfo* info = GetPrototypeInfo();
        const int maxDrones = info ? info->m_maxDrones : 0;
        // With a limit of 3, two living drones send the boss to place another, while three send it
        // straight to shoot. Without a prototype the limit is 0 and it goes to shoot.
        SetDroneSpawningState(DroneCount() < maxDrones ? DRONE_FLYING_TO_SPAWN : DRONE_FLYING_TO_SHOOT);
        break;
    }
    case DRONE_FLYING_TO_SPAWN:
        UpdateMove(dt);
        if (m_moveState == 0)
            SetDroneSpawningState(DRONE_START_PLACING);
        break;
    case DRONE_START_PLACING:
        // Waits until action 2, started on entering this state, is no longer the current one. A
        // lost cabin ends the wait at once.
        if (cabin && cabin->GetCurrentAnimation() == 2)
            break;
        SetDroneSpawningState(DRONE_PLACING_NOW);
        break;
    case DRONE_PLACING_NOW:
        m_placingTimer -= dt;
        if (m_placingTimer < 0.0f)
            SetDroneSpawningState(DRONE_END_PLACING);
        break;
    case DRONE_END_PLACING:
        // The same wait for action 3, again skipped without a cabin.
        if (cabin && cabin->GetCurrentAnimation() == 3)
            break;
        SetDroneSpawningState(DRONE_FLYING_TO_SHOOT);
        break;
    case DRONE_FLYING_TO_SHOOT:
        UpdateMove(dt);
        if (m_moveState == 0)
            SetDroneSpawningState(DRONE_SHOOTING);
        break;
    case DRONE_SHOOTING:
    {
        // The time runs only while there is someone to shoot at.
        Obj* vehicle = DynamicScene::GetPlayerVehicle();
        if (!vehicle)
            break;
        const CVector to = GetObjectPosition(vehicle) - GetPosition();
        TurnYawTowards(dt, CVector(to.x, 0.0f, to.z));
        m_shootingTimer -= dt;
        if (m_shootingTimer < 0.0f)
            SetDroneSpawningState(DRONE_DECIDING);
        break;
    }
    default:
        break;
    }
}

void Boss03::SpawnDrone()
{
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_dronePrototypeIds.empty())
        return;
    if (!m_droneTeam)
    {
        AssertFailed("m_droneTeam", __FILE__, __LINE__);
        return;
    }
    VehiclePart* cabin = Part(kCabinPart);
    // The limit is checked again because the count was last compared before the flight, and drones
    // may have joined the team since.
    if (DroneCount() >= info->m_maxDrones || !cabin || !theObjects)
        return;
    const int prototype = info->m_dronePrototypeIds[size_t(DrawIndex(int(info->m_dronePrototypeIds.size())))];
    // The drone gets the boss's belong, and CollideBoss03Part makes no contact within one belong,
    // so it can start inside the cabin without striking it.
    const int id = theObjects->CreateNewObject(prototype, CStr(), -1, GetBelong());
    PhysicObj* drone = dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(id));
    if (!drone)
        return;
    const CVector origin = cabin->GetModelOrigin();
    const Quaternion r = cabin->GetModelWorldRotation();
    // The offset is in the cabin's space, so it is turned with the cabin before being added to its
    // origin.
    drone->SetPosition(origin + RotateVector(r, info->m_droneSpawnOffset));
    drone->SetRotation(r * info->m_droneSpawnRotation);
    // Flattening the direction lets the drone start level even when the boss or cabin is tilted.
    CVector level = drone->GetDirection();
    level.y = 0.0f;
    drone->SetDirection(level.GetNormalized());
    drone->SetLinearVelocity(kDroneDropVelocity);
    m_droneTeam->AddChild(drone);
}

// Cuts the flight to a drone place short and begins placing where the boss is. The answer is
// false, with nothing changed, when the team is full or the boss is in another state.
bool Boss03::StartPlacingDrone()
{
    if (!m_droneTeam)
    {
        AssertFailed("m_droneTeam", __FILE__, __LINE__);
        return false;
    }
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!info || DroneCount() >= info->m_maxDrones)
        return false;
    // Placing can only follow a flight to a drone place.
    if (m_liveStatus != LIVE_PLACING_DRONES || m_droneSpawningStatus != DRONE_FLYING_TO_SPAWN)
        return false;
    SetDroneSpawningState(DRONE_START_PLACING);
    return true;
}

// ---- firing

void Boss03::FireAtTarget(float dt, Obj* target)
{
    CVector aim(0, 0, 0);
    const bool firing = Vehicle::AimObjectWeapons(this, target, dt, aim);
    // Called on every pass, with firing false when the aiming does not allow a shot, so the
    // weapons are told that too.
    Vehicle::FireObjectWeapons(this, firing, aim, target);
}
