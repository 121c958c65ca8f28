// Town: the player's vehicle driven into and out of the town along the
// entry and exit paths under a camera cinematic, and the town view of the
// game interface.
#include "Server/Objects/Town.h"

#include "Server/DynamicScene.h"
#include "Server/ExternalPaths.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Vehicle.h"
#include "Server/ProcessManager.h"
#include "core/CameraPathPoint.h"
#include "core/AIParam.h"
#include "core/CameraProperties.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <vector>

namespace {

const int32_t kEntryCinematicControl[5] = {2, 1, -1, 0, 0};
const int32_t kEntryDrivingControl[5] = {3, 1, -1, 1, 0};
const int kEntryCinematicMode = 3;
const float kEntryCinematicPlay = 7.0f;
const int kEntryTownViewCameraMode = 4;

// Null when there is no player, when the player object offers no IPlayer, or when it has no
// vehicle, so callers test the result or pass it to helpers that accept null.
Obj* EntryPlayerVehicle()
{
    IPlayer* player = dynamic_cast<IPlayer*>(g_Player);
    return player ? player->GetVehicle() : nullptr;
}

// The path is flat: the world z of a ground point goes into the y of the path point and no height
// is passed on.
ExternalPath EntryExternalPath(const CinematicPath& path)
{
    ExternalPath points;
    for (const CinematicPath::GroundPoint& point : path.GetVehiclePoints())
    {
        PathPoint p;
        p.x = point.x;
        p.y = point.z;
        points.push_back(p);
    }
    return points;
}

// The receiver is the object whose events are wanted and the sender is the town that wants them.
// Nothing is posted without a process manager.
void EntryPostSubscription(int subscription, int receiverId, int senderId, int eventId, float delay)
{
    if (!g_ProcessManager)
        return;
    AIParam event;
    event.SetId(eventId);
    g_ProcessManager->PostEvent(subscription, receiverId, senderId, delay, event, AIParam(), 1);
}

// A dynamic_cast of null gives null, so a missing vehicle is simply ignored.
void EntrySetGodMode(Obj* vehicle, bool on)
{
    if (IVehicle* kind = dynamic_cast<IVehicle*>(vehicle))
        kind->SetGodMode(on);
}

// Turned (when the direction is one), on the ground at the point, still.
void EntryPutVehicle(Obj* vehicle, const CVector& position, const CVector& direction)
{
    IVehicle* kind = dynamic_cast<IVehicle*>(vehicle);
    if (!kind)
        return;
    // The direction is a unit vector or close to zero; a near-zero one comes from a path whose
    // ends coincide, and the vehicle then keeps its heading.
    if (direction.Length() > 0.1f)
        kind->SetDirection(direction);
    kind->SetGamePositionOnGround(position, true);
    if (PhysicObj* body = dynamic_cast<PhysicObj*>(vehicle))
    {
        // Speed from before the move is cleared, otherwise the vehicle would carry it on from the
        // new place.
        body->SetLinearVelocity(CVector(0, 0, 0));
        body->SetAngularVelocityImpl(CVector(0, 0, 0));
    }
}

}  // namespace

void Town::SubscribeToPlayer(int eventId, bool subscribe, float delay)
{
    if (g_Player)
        EntryPostSubscription(subscribe ? GE_SUBSCRIBE : GE_UNSUBSCRIBE, g_Player->GetId(), GetId(), eventId, delay);
}

// Starts the visit. With an entry path m_entrySteps is set to 2, one step for the vehicle reaching
// the end of the path and one for the end of the cinematic, and each handler takes one off. The
// handlers may run in either order: the cinematic's end sees 2 or 1, both above zero, and shows
// the town view.
void Town::EnterTown(Obj* vehicle)
{
    // A visit with steps still to go is not restarted, which also keeps m_savedCameraMode from
    // being overwritten halfway through.
    if (m_entrySteps > 0 || !vehicle)
        return;
    OpenGate();
    ServerHost* host = GetServerHost();
    m_savedCameraMode = host ? host->GetCameraMode() : 0;
    if (IVehicle* kind = dynamic_cast<IVehicle*>(vehicle))
        kind->SetHorn(false);
    if (m_entryPath.GetVehiclePoints().empty())
    {
        // With no path there is nothing to wait for, so the view is shown at once. The single step
        // stays until LeaveTown resets it, and EnterTown does nothing in the meantime.
        m_entrySteps = 1;
        ShowTownView();
        return;
    }
    // Deferred: the vehicle is moved by OnInCinematic, not here.
    PlaceVehicleAtPathStart(vehicle, m_entryPath, true);
    EntrySetGodMode(vehicle, true);
    if (Vehicle* real = dynamic_cast<Vehicle*>(vehicle))
    {
        const ExternalPath path = EntryExternalPath(m_entryPath);
        // The id is kept so that OnPlayerVehicleReachedPath can tell this path from others; the
        // exit path later reuses the same field.
        m_entryPathId = real->SetExternalPath(&path);
    }
    EntryPostSubscription(GE_SUBSCRIBE, vehicle->GetId(), GetId(), GE_TARGET_REACHED, 0.0f);
    m_entrySteps = 2;
    CinematicPath::CameraPoints camera;
    for (const CVector& point : m_entryPath.GetCameraPoints())
        camera.push_back(point + GetPosition());
    StartEntryCinematic(vehicle, camera);
}

// Mirrors EnterTown along the exit path, but places the vehicle immediately. Without an exit path
// the saved camera mode is put back right away.
void Town::LeaveTown(Obj* vehicle)
{
    if (!vehicle)
        return;
    ServerHost* host = GetServerHost();
    if (!m_exitPath.GetVehiclePoints().empty())
    {
        PlaceVehicleAtPathStart(vehicle, m_exitPath, false);
        if (Vehicle* real = dynamic_cast<Vehicle*>(vehicle))
        {
            const ExternalPath path = EntryExternalPath(m_exitPath);
            m_entryPathId = real->SetExternalPath(&path);
        }
        EntryPostSubscription(GE_SUBSCRIBE, vehicle->GetId(), GetId(), GE_TARGET_REACHED, 0.0f);
        CinematicPath::CameraPoints camera;
        for (const CVector& point : m_exitPath.GetCameraPoints())
            camera.push_back(point + GetPosition());
        StartEntryCinematic(vehicle, camera);
        if (host)
            host->RequestFade(host->GetCinematicFadePeriod());
    }
    else if (host)
        host->SetCameraMode(m_savedCameraMode);
    // Zero marks the way out for both handlers: reaching the path's end then closes the gate, and
    // the cinematic's end restores the saved camera mode instead of showing the town view.
    m_entrySteps = 0;
}

// The heading runs from the first point to the last, ignoring those between. From (10, 20) to (13,
// 24) the length is 5 and the direction (0.6, 0, 0.8).
void Town::PlaceVehicleAtPathStart(Obj* vehicle, const CinematicPath& path, bool defer)
{
    const CinematicPath::VehiclePoints& points = path.GetVehiclePoints();
    if (points.empty())
        return;
    const CVector start(points.front().x, 0.0f, points.front().z);
    const float dx = points.back().x - points.front().x;
    const float dz = points.back().z - points.front().z;
    // The small term keeps the division defined when both ends coincide; the direction is then
    // zero and EntryPutVehicle leaves the heading alone.
    const float length = std::sqrt(dx * dx + dz * dz + 1.1920929e-7f);
    const CVector direction(dx / length, 0.0f, dz / length);
    if (defer)
    {
        m_pendingPosition = start;
        m_pendingDirection = direction;
        m_pendingVehicleId = vehicle ? vehicle->GetId() : -1;
        m_placementPending = true;
        return;
    }
    EntryPutVehicle(vehicle, start, direction);
}

// Expects camera points in world space; the callers have already added the town's position.
void Town::StartEntryCinematic(Obj* vehicle, const CinematicPath::CameraPoints& cameraPoints)
{
    SubscribeToPlayer(GE_SKIP_CINEMATIC, true, 0.0f);
    SubscribeToPlayer(GE_END_CINEMATIC, true, 0.0f);
    ServerHost* host = GetServerHost();
    m_cinematicKeys.clear();
    if (cameraPoints.empty())
    {
        // Without camera points a single key at the camera's present position is used, so the
        // camera has somewhere to stand while it aims at the vehicle.
        ResizeCinematicKeys(m_cinematicKeys, 1);
        CameraProperties* camera = host ? host->GetCameraRecord() : nullptr;
        if (camera)
            m_cinematicKeys.front().position = camera->WorldOrigin;
    }
    else
        for (const CVector& point : cameraPoints)
        {
            CinematicKey key;
            key.position = point;
            m_cinematicKeys.push_back(key);
        }
    // The keys are built before this test, so GetCinematicKeys reflects the request even without a
    // host.
    if (!host)
        return;
    // Defaults come first so that they cannot replace the settings made below.
    host->CinematicLoadDefaults();
    host->CinematicSetMode(kEntryCinematicMode);
    host->SetControlMode(kEntryCinematicControl);
    std::vector<CameraPathPoint> points;
    points.reserve(m_cinematicKeys.size());
    for (const CinematicKey& key : m_cinematicKeys)
        points.emplace_back(key.position, key.rotation, key.zoom, key.speed);
    host->CinematicSetPathData(points.data(), points.size());
    host->CinematicSetLookTo(true);
    host->CinematicSetAimToID(vehicle ? vehicle->GetId() : -1);
    host->CinematicSetWaitWhenStop(true);
    host->CinematicPlay(kEntryCinematicPlay);
    host->CinematicTryStart();
}

void Town::ShowTownView()
{
    ServerPostMessage(APPMSG_TOWN_VIEW, GetId());
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    if (CameraProperties* camera = host->GetCameraRecord())
    {
        // The offset is added in world axes: a town at (100, 0, 200) with the initial offset (5,
        // 20, 5) puts the camera at (105, 20, 205).
        camera->WorldOrigin = GetPosition() + m_pointOfView;
        if (Obj* vehicle = EntryPlayerVehicle())
            if (IVehicle* kind = dynamic_cast<IVehicle*>(vehicle))
                CameraLookAt(*camera, kind->GetPosition());
    }
    host->SetCameraMode(kEntryTownViewCameraMode);
}

// ---- events of the entry

void Town::OnPlayerVehicleReachedPath(const GameEventRecord& event)
{
    if (event.m_param1.AsInt() != m_entryPathId)
        return;
    // Below one step means the vehicle is leaving, so the gate can shut behind it; on the way in
    // the count is still 1 or 2 here.
    if (m_entrySteps < 1)
        CloseGate();
    --m_entrySteps;
    Obj* vehicle = EntryPlayerVehicle();
    EntrySetGodMode(vehicle, false);
    if (vehicle)
        EntryPostSubscription(GE_UNSUBSCRIBE, vehicle->GetId(), GetId(), GE_TARGET_REACHED, 0.0f);
    if (ServerHost* host = GetServerHost())
        host->SetControlMode(kEntryDrivingControl);
}

void Town::OnCinematicEnded()
{
    // Dropped before the vehicle is put at the end of its path; a placement still pending would
    // otherwise pull it back to the start later.
    m_placementPending = false;
    Obj* vehicle = EntryPlayerVehicle();
    if (Vehicle* real = dynamic_cast<Vehicle*>(vehicle))
        real->PlaceToEndOfPath();
    EntrySetGodMode(vehicle, false);
    SubscribeToPlayer(GE_SKIP_CINEMATIC, false, 0.0f);
    SubscribeToPlayer(GE_END_CINEMATIC, false, 0.0f);
    if (m_entrySteps <= 0)
    {
        if (ServerHost* host = GetServerHost())
            host->SetCameraMode(m_savedCameraMode);
    }
    else
        ShowTownView();
    // The count may fall below zero on the way out; EnterTown only refuses values above zero, so a
    // new visit can still begin.
    --m_entrySteps;
}

void Town::OnInCinematic()
{
    // The vehicle is looked up by id because it may have been removed since EnterTown stored it.
    Obj* vehicle = theObjects ? theObjects->GetEntityByObjId(m_pendingVehicleId) : nullptr;
    if (!m_placementPending || !vehicle)
        return;
    EntryPutVehicle(vehicle, m_pendingPosition, m_pendingDirection);
    m_placementPending = false;
}
