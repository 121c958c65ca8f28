// Vehicle: the per-frame update, the neighbourhood scan and what the
// player's vehicle hears of it, and the switch between the physics world
// and the vehicle's own motion far from the player.
#include "Server/Objects/Vehicle.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/VehicleKinematics.h"
#include "Server/ProcessManager.h"
#include "Server/Roles/VehicleRole.h"
#include "Server/Server.h"
#include "Server/Statistic/StatisticManager.h"
#include "Server/components/RangeEx.h"
#include "core/GeomObject.h"
#include "core/GeomSphere.h"
#include "core/Random.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cmath>

namespace {

// Runs a vehicle's frame and decides how much of it takes place. Update can stop early, for
// instance for a dead vehicle or a tiny time step; otherwise it goes through health, role, scan
// and targets or movement before the physical steps. The scan refills m_seenGeoms on a random
// timer, and enemy events, player subscriptions and chest messages are drawn from that set.
// Distance to the player's vehicle picks ODE or VehicleKinematics, which also changes the scan
// rate and the velocity reported. An optional host is called just before the steps it can observe.
VehicleUpdateHost* g_vehicleUpdateHost = nullptr;

const int APPMSG_CHESTS_IN_REACH = 66567;
const int APPMSG_INVENTORY_PAGE = 66563;

Vehicle* LiveVehicleOf(const GeomUserData* record)
{
    // Null covers an owner that is gone, dead or not a vehicle, so callers need only test the
    // result. The record itself must not be null.
    Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner());
    return owner && owner->IsAlive() ? dynamic_cast<Vehicle*>(owner) : nullptr;
}

bool SpheresMeet(const CVector& a, float ra, const CVector& b, float rb)
{
    // Squares are compared to spare the root. Spheres that only touch do not meet: radii 2 and 3
    // fail at distance 5 and pass at 4.9, as 24.01 is below 25.
    return (a - b).LengthSq() < (ra + rb) * (ra + rb);
}

}  // namespace

void Vehicle::SetUpdateHost(VehicleUpdateHost* host)
{
    // One pointer serves all vehicles and is not owned here, so the host must outlive its use or
    // be replaced with null, which turns the calls off.
    g_vehicleUpdateHost = host;
}

void Vehicle::RunHostStep(VehicleUpdateStep step, float dt)
{
    if (g_vehicleUpdateHost)
        g_vehicleUpdateHost->RunStep(*this, step, dt);
}

// The order of the steps is the contract: later steps read what earlier
// ones wrote this frame, so the whole sequence stays in one place even
// though that makes it long.
void Vehicle::Update(float frameTime, int updateMode)
{
    const float dt = frameTime;
    if (GetParentRepository() || !(GetFlags() & OBJ_FLAG_UPDATING))
        return;
    StatTimer timer(GetServerTimer(SERVER_TIMER_VEHICLES));
    ComplexPhysicObj::Update(frameTime, updateMode);
    // Until the second post-load step is done, only the base update above runs.
    if (m_postLoadStep2Pending)
        return;
    m_moveDirectionValid = false;
    RunHostStep(VehicleUpdateStep::Recollection, dt);
    UpdateRecollection();
    // Stands before the time step test, so a dead vehicle's death update runs however short the
    // frame is.
    if (IsDead())
    {
        RunHostStep(VehicleUpdateStep::Death, dt);
        UpdateDeath(dt);
        return;
    }
    if (dt < 0.0001f)
        return;
    RunHostStep(VehicleUpdateStep::PhysicsByDistance, dt);
    UpdatePhysicsByDistance();
    if (RangeEx* health = GetHealthRange())
        if (health->Value.value <= health->Min.value)
        {
            // Health at or below its minimum ends the frame through Die. In immortal mode the
            // event is sent instead, again on each such frame, and the update goes on.
            if (!m_immortalMode)
            {
                RunHostStep(VehicleUpdateStep::Die, dt);
                Die();
                return;
            }
            AIParam self;
            self.SetId(GetId());
            SendEvent(GE_VEHICLE_WITHOUT_HEALTH, 0.0f, self, AIParam());
        }
    if (m_customControlEnabled && m_customControlWeapons != 0)
    {
        RunHostStep(VehicleUpdateStep::CustomGuns, dt);
        UpdateCustomGuns(dt);
    }
    if (m_isPlayerVehicle)
    {
        RunHostStep(VehicleUpdateStep::PlayerFuelAndDistance, dt);
        UpdatePlayerFuelAndDistance(dt);
    }
    // A trailer has no role, scan, targets or movement of its own here, but still goes through the
    // shared steps from water death onwards.
    if (m_isTrailer)
        SetThrottle(0.0f, false);
    else
    {
        // The role is held back on an external path unless the vehicle may be distracted from it.
        if (m_roleId != -1 && (!m_isMovingAlongExternalPath || m_canBeDistractedFromMoving))
        {
            RunHostStep(VehicleUpdateStep::Role, dt);
            if (VehicleRole* role = dynamic_cast<VehicleRole*>(GetRole()))
                role->Update(dt, this);
        }
        m_scanTimer -= dt;
        if (m_scanTimer <= 0.0f)
        {
            // The random wait keeps vehicles from all scanning on the same frame. A fraction of
            // 0.5 gives 0.05 under ODE and 0.35 otherwise.
            const float fraction = float(EngineRand()) / 32767.0f;
            m_scanTimer = IsUpdatingByODE() ? fraction * 0.1f : 0.2f + fraction * 0.3f;
            RunHostStep(VehicleUpdateStep::Scan, dt);
            ScanNeighbourhood();
        }
        // On an external path or under custom control the player's vehicle takes the other branch
        // and is moved like the rest.
        if (m_isPlayerVehicle && !m_isMovingAlongExternalPath && !m_customControlEnabled)
        {
            RunHostStep(VehicleUpdateStep::SelectTarget, dt);
            SelectTargetUnderCursor(dt);
            RunHostStep(VehicleUpdateStep::NoticeEnemies, dt);
            NoticeEnemiesAround();
            RunHostStep(VehicleUpdateStep::TargetLock, dt);
            UpdateTargetLock(dt);
        }
        else
        {
            // Clears last frame's controls before UpdateMovement sets new ones; under custom
            // control the values already given must survive.
            if (!m_customControlEnabled)
            {
                SetThrottle(0.0f, true);
                m_steer = 0.0f;
            }
            RunHostStep(VehicleUpdateStep::Movement, dt);
            UpdateMovement(dt);
            if (m_drivingMode == 0)
                for (GeomUserData* record : m_seenGeoms)
                {
                    Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner());
                    // Compares the exact class, so an owner of a class derived from Vehicle is
                    // passed over. The event repeats each frame while the enemy stays in the seen
                    // set.
                    if (owner && owner->GetClass() == Vehicle::GetStaticClass() && owner->IsEnemyOf(this))
                    {
                        AIParam id;
                        id.SetId(owner->GetId());
                        SendEvent(GE_NOTICE_ENEMY, 0.0f, id, AIParam());
                    }
                }
        }
    }
    RunHostStep(VehicleUpdateStep::WaterDeath, dt);
    CheckWaterDeath(dt);
    RunHostStep(VehicleUpdateStep::PressingForce, dt);
    ApplyPressingForceAndDrift();
    RunHostStep(VehicleUpdateStep::Brakes, dt);
    UpdateBrakes(true);
    RunHostStep(VehicleUpdateStep::Engine, dt);
    UpdateEngine(dt);
    RunHostStep(VehicleUpdateStep::WheelSteering, dt);
    UpdateWheelSteering(dt);
    RunHostStep(VehicleUpdateStep::Suspension, dt);
    UpdateSuspensionNodes();
    RunHostStep(VehicleUpdateStep::SteerTrailer, dt);
    SteerTrailer();
    if (!m_isPlayerVehicle)
    {
        RunHostStep(VehicleUpdateStep::Headlights, dt);
        SceneWorld* world = ServerWorld();
        SetHeadlightState(world && world->GetDayPhase() == 3);
    }
    // Comes last so that no earlier step of this frame can leave the stopped vehicle with a
    // velocity.
    if (m_stoppageMode != 0)
    {
        RunHostStep(VehicleUpdateStep::Stoppage, dt);
        ComplexPhysicObj::SetLinearVelocity(CVector(0, 0, 0));
        SetAngularVelocityImpl(CVector(0, 0, 0));
    }
}

void Vehicle::UpdatePlayerFuelAndDistance(float dt)
{
    if (GetOwnCabin())
        if (RangeEx* fuel = GetFuelRange())
        {
            const CabinPrototypeInfo* info = GetOwnCabin()->GetPrototypeInfo();
            const float consumption = info ? info->m_fuelConsumption : 0.0f;
            // The absolute value makes negative revolutions count too. Mass 2000, rpm 3000,
            // consumption 1 and dt 0.02 pass about 0.12 to the fuel range.
            fuel->Update(GetMass() * std::fabs(m_engineRpm) * consumption * dt * 9.9999997e-07f);
        }
    FeedFloatStatistic("PathElapsed", GetLinearVelocity().Length() * dt);
    UpdateChestNotifications();
}

// ---- the neighbourhood

void Vehicle::ScanNeighbourhood()
{
    const bool player = m_isPlayerVehicle;
    if (player)
    {
        // The old set must be copied before the collection below refills m_seenGeoms; comparing
        // the two shows who came into reach and who left.
        m_prevSeenGeoms.Clear();
        for (GeomUserData* record : m_seenGeoms)
            m_prevSeenGeoms.Insert(record);
        m_pastTakingPos = m_takingGeom ? CVector(float(dGeomGetPosition(m_takingGeom->GetGeom())[0]),
                                                 float(dGeomGetPosition(m_takingGeom->GetGeom())[1]),
                                                 float(dGeomGetPosition(m_takingGeom->GetGeom())[2]))
                                       : GetPosition();
        m_prevChestsInReach = m_chestsInReach;
        m_chestsInReach = 0;
        m_inventoryMessagePending = true;
    }
    // Without an intersection record the seen set stays as it was, so the comparison finds no
    // arrivals or departures.
    if (GeomUserData* own = GetIntersection())
        IntersectionManager::CollectIntersected(m_seenGeoms, own->m_sphere, m_scanClassFilter, false);
    if (!player)
        return;
    for (GeomUserData* record : m_seenGeoms)
    {
        Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner());
        if (!owner || !owner->IsAlive() || owner == this)
            continue;
        if (Vehicle* vehicle = dynamic_cast<Vehicle*>(owner))
        {
            // Only newcomers are subscribed, otherwise each scan would repeat the notice and the
            // subscriptions.
            if (!m_prevSeenGeoms.Contains(record))
                vehicle->SubscribePlayer(GetId());
        }
        else if (owner->IsKindOf("Chest") && m_takingGeom &&
                 SpheresMeet(record->GetPosition(), record->GetRadius(), m_pastTakingPos, m_takingGeom->GetRadius()))
            ++m_chestsInReach;
    }
    for (GeomUserData* record : m_prevSeenGeoms)
        if (!m_seenGeoms.Contains(record))
            if (Vehicle* vehicle = LiveVehicleOf(record))
                if (vehicle != this)
                    vehicle->UnsubscribePlayer(GetId());
}

void Vehicle::SubscribePlayer(int playerVehicleId)
{
    // The player's vehicle is only tested for existence; the events go to the id passed in.
    Obj* player = DynamicScene::GetPlayerVehicle();
    if (!player || !g_ProcessManager)
        return;
    AIParam id;
    id.SetId(playerVehicleId);
    SendEvent(GE_NOTICE_SOMEONE, 0.0f, id, AIParam());
    for (int event : {GE_OBJECT_DIE, GE_PART_BROKEN})
        Subscribe(event, playerVehicleId);
}

void Vehicle::UnsubscribePlayer(int playerVehicleId)
{
    Obj* player = DynamicScene::GetPlayerVehicle();
    if (!player || !g_ProcessManager)
        return;
    // Must name the same events as SubscribePlayer, or a subscription would be left behind.
    for (int event : {GE_OBJECT_DIE, GE_PART_BROKEN})
        Unsubscribe(event, playerVehicleId);
}

void Vehicle::UnsubscribeLinkedFromPlayer()
{
    // The list is filled first, so the walk over m_seenGeoms is finished before subscriptions
    // change.
    std::vector<Obj*> linked;
    CollectLinkedVehicles(linked);
    // The cast needs no test because CollectLinkedVehicles puts in only vehicles.
    for (Obj* vehicle : linked)
        dynamic_cast<Vehicle*>(vehicle)->UnsubscribePlayer(GetId());
}

void Vehicle::CollectLinkedVehicles(std::vector<Obj*>& out) const
{
    out.clear();
    for (GeomUserData* record : m_seenGeoms)
        if (Vehicle* vehicle = LiveVehicleOf(record))
            if (vehicle != this)
                out.push_back(vehicle);
}

void Vehicle::UpdateChestNotifications()
{
    // This runs per frame but the counts change per scan; the flag stops one change from being
    // posted again until the next scan.
    if (!m_inventoryMessagePending)
        return;
    // Only crossing zero counts: going from 0 to 2 chests posts, 2 to 1 is silent, 1 to 0 posts
    // the end.
    if (m_chestsInReach > 0 && m_prevChestsInReach == 0)
    {
        ServerPostMessage(APPMSG_CHESTS_IN_REACH, 1);
        ServerPostMessage(APPMSG_INVENTORY_PAGE, 9);
        m_inventoryMessagePending = false;
    }
    else if (m_chestsInReach == 0 && m_prevChestsInReach > 0)
    {
        ServerPostMessage(APPMSG_CHESTS_IN_REACH, 0);
        m_inventoryMessagePending = false;
    }
}

// ---- the physics world or the own motion

void Vehicle::UpdatePhysicsByDistance()
{
    PhysicObj* player = dynamic_cast<PhysicObj*>(DynamicScene::GetPlayerVehicle());
    if (!player || player == this || m_isPlayerVehicle)
        return;
    const Vehicle* tower = dynamic_cast<const Vehicle*>(player);
    // The player's own trailer is never switched by distance.
    if (tower && tower->m_trailerId != -1 && tower->m_trailerId == GetId())
        return;
    const float d = (player->GetBodyPosition() - GetBodyPosition()).Length();
    // Between the two distances the present mode is kept, which prevents flicker at the border.
    // With 100 for on and 120 for off, a vehicle at 110 stays as it is.
    if (d < g_GlobalProperties.m_distToTurnOnPhysics && !IsUpdatingByODE())
        SetUpdatingByODE(true);
    else if (d > g_GlobalProperties.m_distToTurnOffPhysics && IsUpdatingByODE())
        SetUpdatingByODE(false);
}

void Vehicle::MoveWithoutPhysics(float dt)
{
    if (IsDead() || IsRemoved() || GetParentRepository() || !m_kinematics)
        return;
    m_kinematics->Turn(dt);
}

CVector Vehicle::GetLinearVelocity() const
{
    // Out of ODE the speed comes from the kinematics, so callers need not know which mode is
    // active.
    if (!IsUpdatingByODE() && m_kinematics)
        return m_kinematics->GetVelocity();
    return ComplexPhysicObj::GetLinearVelocity();
}

void Vehicle::CreateKinematics()
{
    // Replaces any earlier object, which the vehicle owns; deleting null does nothing.
    delete m_kinematics;
    m_kinematics = new VehicleKinematics(this);
}
