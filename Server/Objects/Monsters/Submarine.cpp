/*
 * Runs the submarine's sail to the port and the player's departure from there, driven by
 * m_motionState. StartMotionToPort with MOTION_SAILING starts the camera shots; Update then moves
 * the submarine until it reaches its target, waits for the platform's animation and sends the
 * player's vehicle along an exit path. The vehicle's arrival, or the end or skipping of the
 * cinematic, comes back as an event on which StartPassage begins the passage to the next map.
 * PostLoadStep1 has to run before the sail, since it derives the direction and the target from the
 * two positions.
 */
#include "Server/Objects/Monsters/Submarine.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ExternalPaths.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Vehicle.h"
#include "Server/ProcessManager.h"
#include "core/CameraProperties.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <cmath>

const char* const Submarine::kLoadPoint = "LP_PART01";

namespace {

// Seconds of each of the two shots.
const float kShotTime = 10.0f;
// The second shot looks down on the vehicle from this height.
const float kVehicleShotHeight = 25.0f;
// Without vehicle points of its own the exit path turns this far past the
// port.
const float kExitOvershoot = 30.0f;
const uint32_t kGuideColour = 0xFFFFFFFFu;
const uint32_t kLoadPointColour = 0xFF00FF00u;
const float kLoadPointCross = 2.0f;

Submarine* SubmarineSelf(IScriptContext& context)
{
    return monsters::ScriptReceiver<Submarine>(context);
}

bool ScriptInitPosition(IScriptContext& context)
{
    if (Submarine* self = SubmarineSelf(context))
        self->InitPosition();
    return true;
}

bool ScriptStartMotionToPort(IScriptContext& context)
{
    // Scripts can start only the sailing phase; the phase that sends the vehicle off is entered
    // from WaitForPlatform.
    if (Submarine* self = SubmarineSelf(context))
        self->StartMotionToPort(Submarine::MOTION_SAILING);
    return true;
}

// Asks the receiver to tell the sender of the event.
void PostSubscription(int receiverId, int senderId, int eventId)
{
    if (!g_ProcessManager)
        return;
    // The event being asked for travels as the first parameter of GE_SUBSCRIBE.
    AIParam id;
    id.SetId(eventId);
    g_ProcessManager->PostEvent(GE_SUBSCRIBE, receiverId, senderId, 0.0f, id, AIParam(), 1);
}

}  // namespace

const ScriptMethodBinding Submarine::s_scriptMethods[] = {
    ScriptMethodBinding("InitPosition", ScriptInitPosition, "void", "", ""),
    ScriptMethodBinding("StartMotionToPort", ScriptStartMotionToPort, "void", "", ""),
    ScriptMethodBinding(),
};

MONSTER_RTCLASS(Submarine, DummyObject, Submarine::s_scriptMethods)
MONSTER_PROPERTY_TABLE(Submarine, DummyObject)

void Submarine::RegisterPropertyNames()
{
    s_properties.RegisterProperty("PlacePosition", PropertyIds::PlacePosition, 0);
    s_properties.RegisterProperty("PortPosition", PropertyIds::PortPosition, 0);
}

Submarine::Submarine(const SubmarinePrototypeInfo* info) : DummyObject(info)
{
    RelinkToCells();
    EnableCollision(false);
}

Submarine::~Submarine() {}

Object* Submarine::Clone()
{
    return monsters::RefuseClone();
}

SubmarinePrototypeInfo* Submarine::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<SubmarinePrototypeInfo>(this);
}

bool Submarine::CanHaveChild(const rtClass*) const
{
    return false;
}

// ---- properties

bool Submarine::SetPropertyById(int id, const AIParam& value)
{
    if (id == PropertyIds::PlacePosition)
        m_placePosition = value.GetVector();
    else if (id == PropertyIds::PortPosition)
        m_portPosition = value.GetVector();
    else
        return DummyObject::SetPropertyById(id, value);
    return true;
}

bool Submarine::GetPropertyValueById(int id, AIParam& value)
{
    if (id == PropertyIds::PlacePosition)
        value.SetVector(m_placePosition);
    else if (id == PropertyIds::PortPosition)
        value.SetVector(m_portPosition);
    else
        return DummyObject::GetPropertyValueById(id, value);
    return true;
}

bool Submarine::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id == PropertyIds::PlacePosition || id == PropertyIds::PortPosition)
    {
        value.SetVector(CVector(0, 0, 0));
        return true;
    }
    return DummyObject::GetDefaultPropertyValueById(id, value);
}

// ---- the sequence

Vehicle* Submarine::PlayerVehicle()
{
    return dynamic_cast<Vehicle*>(DynamicScene::GetPlayerVehicle());
}

CVector Submarine::LoadPointPosition() const
{
    const SubmarinePrototypeInfo* info = GetPrototypeInfo();
    // The offset belongs to the model, so it is rotated into the world before it is added. Without
    // any rotation, position (10, 0, 0) and offset (0, 2, 5) give (10, 2, 5).
    return GetPosition() + RotateVector(GetRotation(), info ? info->m_loadPointOffset : CVector(0, 0, 0));
}

void Submarine::InitPosition()
{
    SetPosition(m_placePosition);
    const CVector d = m_direction;
    // The height is dropped and the rest brought back to length 1, so a port higher or lower than
    // the start does not tilt the submarine. A direction of (0.48, 0.6, 0.64) becomes (0.6, 0,
    // 0.8).
    SetDirection(CVector(d.x, 0.0f, d.z).GetNormalized());
    SetNodeAction(0, true);
    m_motionState = MOTION_IDLE;
}

void Submarine::PostLoadStep1()
{
    DummyObject::PostLoadStep1();
    // Must be set before InitPosition, which turns the submarine by it.
    m_direction = (m_portPosition - m_placePosition).GetNormalized();
    InitPosition();
    const SubmarinePrototypeInfo* info = GetPrototypeInfo();
    // The sail has to bring the load point, not the submarine's origin, to the port, so the
    // rotated offset is subtracted. With the port at (100, 0, 0) and a rotated offset of (5, 0, 0)
    // the target is (95, 0, 0). This needs the rotation InitPosition has just set, and it holds
    // because MoveToPort changes only the position.
    m_targetPosition = m_portPosition - RotateVector(GetRotation(), info ? info->m_loadPointOffset : CVector(0, 0, 0));
}

std::vector<CameraPathPoint, KernelAllocator<CameraPathPoint>> Submarine::BuildCinematicPath(
    const CVector& origin) const
{
    std::vector<CameraPathPoint, KernelAllocator<CameraPathPoint>> keys;
    // Camera points are offsets from the origin passed in, here the port: point (0, 10, -20) with
    // the port at (100, 0, 50) gives (100, 10, 30).
    for (const CVector& point : m_entryPath.GetCameraPoints())
        keys.push_back(CameraPathPoint(point + origin, Quaternion(), 1.0f, 1.0f));
    if (keys.empty())
    {
        // The first shot holds the camera where it is.
        ServerHost* host = GetServerHost();
        const CameraProperties* camera = host ? host->GetCameraRecord() : nullptr;
        // One key is enough to keep the path from being empty; without a host or a camera record
        // it lies at the world's origin.
        keys.push_back(CameraPathPoint(camera ? camera->WorldOrigin : CVector(0, 0, 0), Quaternion(), 1.0f, 1.0f));
    }
    return keys;
}

// Serves both phases: MOTION_SAILING starts the shots and the sail, any other value sends the
// vehicle off. Without a player's vehicle it does nothing and the state stays as it was.
void Submarine::StartMotionToPort(int phase)
{
    Vehicle* vehicle = PlayerVehicle();
    if (!vehicle)
        return;
    ServerHost* host = GetServerHost();
    if (phase == MOTION_SAILING)
    {
        const auto keys = BuildCinematicPath(m_portPosition);
        // Without a host only the camera work is skipped; the brake, the subscriptions and the
        // change of state below still happen, so the sail does not depend on the cinematic.
        if (host)
        {
            host->CinematicLoadDefaults();
            host->CinematicSetMode(1);
            const int32_t hook[5] = {2, 1, -1, 0, 0};
            host->SetControlMode(hook);
            host->CinematicSetLookTo(true);
            host->CinematicSetAimToID(GetId());
            host->CinematicSetWaitWhenStop(true);
            host->CinematicSetPathData(keys.data(), keys.size());
            host->CinematicPlay(kShotTime);
            // The second shot has a single key straight above the vehicle, taken from where the
            // vehicle is now: a vehicle at (40, 3, 60) puts the camera at (40, 28, 60). It aims at
            // the vehicle, the first shot at the submarine.
            const CameraPathPoint above(vehicle->GetPosition() + CVector(0, kVehicleShotHeight, 0), Quaternion(),
                                        1.0f, 1.0f);
            host->CinematicSetMode(2);
            host->CinematicSetLookTo(true);
            host->CinematicSetAimToID(vehicle->GetId());
            host->CinematicSetWaitWhenStop(true);
            host->CinematicSetPathData(&above, 1);
            host->CinematicPlay(kShotTime);
            host->CinematicTryStart();
        }
        vehicle->EngageHandBrake();
        const int playerId = g_Player ? g_Player->GetId() : -1;
        // The player object is asked to report both events. Either one ends in StartPassage, so
        // skipping the cinematic leads to the next map just as watching it to the end does.
        PostSubscription(playerId, GetId(), GE_SKIP_CINEMATIC);
        PostSubscription(playerId, GetId(), GE_END_CINEMATIC);
        m_motionState = MOTION_SAILING;
        return;
    }
    if (host)
        host->CinematicTryStart();
    ExternalPath exit;
    // Path points are flat: the world's z goes into y and the height is dropped, so (12, 5, 30)
    // becomes x 12, y 30.
    auto add = [&exit](float x, float z) {
        PathPoint point;
        point.x = x;
        point.y = z;
        exit.push_back(point);
    };
    // The vehicle points are used as they stand, while the camera points have the port's position
    // added. Both branches end the path at the port.
    if (!m_entryPath.GetVehiclePoints().empty())
    {
        for (const CinematicPath::GroundPoint& point : m_entryPath.GetVehiclePoints())
            add(point.x, point.z);
        add(m_portPosition.x, m_portPosition.z);
    }
    else
    {
        const CVector from = vehicle->GetPosition();
        // The vehicle first drives beyond the port and then comes back to it. With the port at
        // (100, 0, 0) and direction (1, 0, 0) it goes from its own place to x 130 and returns to x
        // 100.
        const CVector past = m_portPosition + m_direction * kExitOvershoot;
        add(from.x, from.z);
        add(past.x, past.z);
        add(m_portPosition.x, m_portPosition.z);
    }
    vehicle->SetExternalPath(&exit);
    const SubmarinePrototypeInfo* info = GetPrototypeInfo();
    // The limit lasts until StartPassage lifts it.
    vehicle->LimitMaxSpeed(info ? info->m_vehicleMaxSpeed : 20.0f);
    // The vehicle's arrival at the end of this path is what StartPassage later accepts, after
    // comparing the sender with the player's vehicle.
    PostSubscription(vehicle->GetId(), GetId(), GE_TARGET_REACHED);
    m_motionState = MOTION_VEHICLE_SENT;
}

void Submarine::MoveToPort(float dt)
{
    const SubmarinePrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    const CVector d = m_targetPosition - GetPosition();
    const CVector u = d.GetNormalized();
    float step = 0.0f;
    float speed = 0.0f;
    // The helper is named for angles but works here on a length: it gets the distance left, the
    // speed along the line to the target and the two limits, and gives back this frame's step, the
    // new speed and whether the target is reached. Only the part of the velocity along that line
    // counts, so a velocity of (3, 0, 4) towards (0, 0, 1) enters as 4.
    const bool reached = TurnAngleTowards(step, speed, dt, d.Length(), 0.0f, DotProduct(m_velocity, u),
                                          info->m_linearAcceleration, info->m_maxLinearVelocity);
    m_velocity = u * speed;
    SetPosition(GetPosition() + u * step);
    if (!reached)
        return;
    m_velocity = CVector(0, 0, 0);
    // Without a vehicle to send off the arrival is repeated next frame.
    if (!PlayerVehicle())
        return;
    // WaitForPlatform waits for this action to finish. Update looks at one state per call, so the
    // first check comes in a later update, when the action has already been set.
    SetNodeAction(1, true);
    m_motionState = MOTION_OPENING_PLATFORM;
}

void Submarine::WaitForPlatform()
{
    // An animation of -1 means that none is playing, so the platform has finished opening. Without
    // a body there is nothing to wait for and the sequence goes on at once.
    if (m_physicBody && m_physicBody->GetCurrentAnimation() != -1)
        return;
    // With a player's vehicle present this also moves the state on to MOTION_VEHICLE_SENT, so
    // Update does not come back here.
    StartMotionToPort(MOTION_VEHICLE_SENT);
    AIParam self;
    self.SetId(GetId());
    SendEvent(GE_TARGET_REACHED, 0.0f, self, AIParam());
}

void Submarine::Update(float frameTime, int updateMode)
{
    DummyObject::Update(frameTime, updateMode);
    // The base is updated even when no time has passed, but the sequence does not advance.
    if (frameTime <= 0.0f)
        return;
    if (m_motionState == MOTION_SAILING)
        MoveToPort(frameTime);
    else if (m_motionState == MOTION_OPENING_PLATFORM)
        WaitForPlatform();
}

// ---- events

int Submarine::ProcessEvent(const GameEventRecord& event)
{
    // The base sees every event first; its answer is returned only for events not handled here.
    const int answer = DummyObject::ProcessEvent(event);
    switch (event.m_eventId)
    {
    case GE_TARGET_REACHED:
        // Other objects can report a reached target too, so the sender must be the player's
        // vehicle. The cinematic events were asked of the player object, whose id is not the
        // vehicle's, so they go without that check.
        StartPassage(event, true);
        return 1;
    case GE_SKIP_CINEMATIC:
    case GE_END_CINEMATIC:
        StartPassage(event, false);
        return 1;
    default:
        return answer;
    }
}

void Submarine::StartPassage(const GameEventRecord& event, bool checkSender)
{
    // Both the map and the location are needed. A submarine lacking either one still sails and
    // sends the vehicle off, but starts no passage.
    if (m_nextMap.empty() || m_nextMapLocation.empty())
        return;
    Vehicle* vehicle = PlayerVehicle();
    if (!vehicle || (checkSender && event.m_senderId != vehicle->GetId()))
        return;
    vehicle->UnlimitMaxSpeed();
    if (theObjects)
        theObjects->StartMapPassage(m_nextMap, m_nextMapLocation, m_nextMapAngle, false);
}

// ---- drawing and saving

void Submarine::SyncNode()
{
    DummyObject::SyncNode();
    m_entryPath.DrawDebug();
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    // The first line shows the way the submarine sails; the second spans the gap between its
    // target and the port, which is the rotated load point offset.
    host->DrawLine(m_placePosition, m_targetPosition, kGuideColour);
    host->DrawLine(m_targetPosition, m_portPosition, kGuideColour);
    host->DrawCross(LoadPointPosition(), kLoadPointCross, kLoadPointColour);
}

bool Submarine::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DummyObject::LoadFromXML(doc, element))
        return false;
    // The path is optional: without it the camera holds its place and the vehicle gets the
    // computed exit path.
    if (ref_ptr<XmlNode> path = FirstChildElement(doc, element, "EntryPath"))
        m_entryPath.LoadFromXml(Describe(), doc, path.get());
    XmlGetAttributeString(m_nextMap, element, "NextMap");
    XmlGetAttributeString(m_nextMapLocation, element, "NextMapLocation");
    ReadIntAttribute(m_nextMapAngle, element, "NextMapAngle");
    return true;
}

bool Submarine::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!DummyObject::SaveToXML(doc, element))
        return false;
    ref_ptr<XmlNode> path(doc->CreateNode(XML_NODE_ELEMENT, "EntryPath"));
    if (path && element->AppendChild(path.get()))
        m_entryPath.SaveToXml(doc, path.get());
    WriteStringAttribute(element, "NextMap", m_nextMap);
    WriteStringAttribute(element, "NextMapLocation", m_nextMapLocation);
    // An angle of -1 counts as not set and is left out, so reading the file back finds no
    // attribute for it.
    if (m_nextMapAngle != -1)
        WriteIntAttribute(element, "NextMapAngle", m_nextMapAngle);
    return true;
}
