// Town: the gate on the town's model, its timed states, and the player's
// vehicle at the entrance: the messages to the game interface and the horn.
#include "Server/Objects/Town.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Vehicle.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/AIParam.h"
#include "core/CMatrix.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "landscape/Landscape.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

namespace {

enum
{
    ENTRANCE_LET_IN = 6,
    ENTRANCE_SHUT = 5,
    ENTRANCE_ENEMY = 4,
};

Obj* GatePlayerVehicle()
{
    IPlayer* player = dynamic_cast<IPlayer*>(g_Player);
    return player ? player->GetVehicle() : nullptr;
}

// Friendly means a relation above 1. Without a relationship table nobody is friendly, so the
// player is reported as an enemy and the horn has no effect.
bool GateFriends(int a, int b)
{
    return g_Relationship && g_Relationship->GetRelation(a, b) > 1;
}

// Truncates towards zero: 1.5 seconds give 1500.
int GateMilliseconds(float seconds)
{
    return int(seconds * 1000.0f);
}

}  // namespace

// ---- set-up

void Town::PostLoadStep1()
{
    Settlement::PostLoadStep1();
    // SubscribeToPlayer does nothing while g_Player is null, so the player has to exist by the
    // time this step runs.
    for (int eventId : {int(GE_IN_CINEMATIC), int(GE_CINEMATIC_ENTER_FADE_IN), int(GE_PLAYER_VEHICLE_HORN)})
        SubscribeToPlayer(eventId, true, 0.0f);
}

void Town::PostLoadStep2()
{
    SimplePhysicObj::PostLoadStep2();
    const TownPrototypeInfo* info = GetPrototypeInfo();
    SgNode* townNode = m_physicBody ? m_physicBody->GetNode() : nullptr;
    if (!info || info->m_gateModelFile.empty() || !townNode)
        return;
    // Steps run again (after a load) keep the gate of the same town node;
    // a node made anew took the old gate with it.
    if (m_gate && m_gateParent == townNode)
    {
        RestoreGate();
        return;
    }
    // Cleared before the new node is made, so a failed creation leaves no pointer to a node that
    // is gone; the gate methods then return early.
    m_gate = nullptr;
    SgNode* gate = CreateSgNodeByName(info->m_gateModelFile, 0, CVector(1, 1, 1), this, true);
    if (!gate)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create gate '" + info->m_gateModelFile + "' for " + Describe());
        return;
    }
    townNode->AddChild(gate);
    m_gate = gate;
    m_gateParent = townNode;
    CMatrix bone = CMatrix::Identity();
    ServerHost* host = GetServerHost();
    const AnimatedModelsServer* models =
        host ? dynamic_cast<const AnimatedModelsServer*>(host->GetServers().animatedModels) : nullptr;
    // When the model has no such bone the gate keeps the position and rotation it was created
    // with.
    if (models && models->GetModelBoneMatrix(m_physicBody->GetModelName().c_str(), CStr("LP_GATE"), bone, false))
    {
        Quaternion rotation;
        rotation.FromMatrix(bone);
        m_gate->SetRotation(rotation);
        m_gate->SetPosition(MatrixTranslation(bone));
    }
    m_gate->SetName(townNode->GetName() + "Gate");
    m_gate->Update(0, 1);
    if (Landscape* land = LandscapeOf(ServerWorld()))
        land->LinkNodeToCollisionCells(m_gate);
    // Runs last, since it poses the node and sets its collision from m_gateState, which may have
    // come from a save.
    RestoreGate();
}

void Town::UpdateNodeInScene()
{
    SgNode* townNode = m_physicBody ? m_physicBody->GetNode() : nullptr;
    SceneWorld* world = ServerWorld();
    SceneGraph* scene = world ? world->GetSceneGraph() : nullptr;
    // Read before the base call, which may change the link; the gate is only relinked when the
    // town's node was already in the scene.
    const bool wasInScene = townNode && scene && scene->IsNodeLinked(townNode);
    Settlement::UpdateNodeInScene();
    if (!wasInScene || !m_gate)
        return;
    if (Landscape* land = LandscapeOf(ServerWorld()))
        land->LinkNodeToCollisionCells(m_gate);
    EnableGateGeoms(m_gateState != GATE_OPEN_TO_CLOSE);
}

// ---- the gate

void Town::SetGateAnimation(int animation, float seconds)
{
    if (!m_gate)
        return;
    m_gateAnimation = animation;
    m_gatePoseTime = seconds;
    NodeActionRecord action = {animation, false};
    m_gate->SetPropertyRaw(ANODE_PROP_ACTION, &action);
    if (seconds >= 0.0f)
        SetNodeAnimTime(m_gate, GateMilliseconds(seconds));
}

void Town::EnableGateGeoms(bool enable)
{
    if (!m_gate)
        return;
    if (Landscape* land = LandscapeOf(ServerWorld()))
        land->SetNodeGeomsEnabled(m_gate, enable);
}

// Poses the gate to match its state and remaining time without changing either, so it can be run
// repeatedly.
void Town::RestoreGate()
{
    const TownPrototypeInfo* info = GetPrototypeInfo();
    if (!m_gate || !info)
        return;
    const float closing = info->m_gateCloseDuration;
    const float open = info->m_gateOpenDuration;
    const float left = m_gateTimer.Value.value;
    switch (m_gateState)
    {
    case GATE_CLOSED:
        // A closed gate is shown as the last moment of the closing animation.
        SetGateAnimation(GATE_ANIM_CLOSING, closing);
        break;
    case GATE_OPEN_TO_CLOSE:
    case GATE_OPEN:
        SetGateAnimation(GATE_ANIM_OPEN, open);
        break;
    case GATE_CLOSING:
        // Elapsed time is the duration minus what is left: with 2 seconds in all and 0.5 left, the
        // animation resumes at 1.5.
        SetGateAnimation(GATE_ANIM_CLOSING, closing - left);
        break;
    case GATE_OPENING_TO_CLOSE:
    case GATE_OPENING_TO_STAY:
        SetGateAnimation(GATE_ANIM_OPEN, open - left);
        break;
    default:
        break;
    }
    EnableGateGeoms(m_gateState != GATE_OPEN_TO_CLOSE);
}

// Works from the closed or closing state only. A gate already opening or open is left alone, so
// repeated calls do not restart its timer.
void Town::OpenGate()
{
    const TownPrototypeInfo* info = GetPrototypeInfo();
    if (!m_gate || !info || (m_gateState != GATE_CLOSED && m_gateState != GATE_CLOSING))
        return;
    m_gateState = GATE_OPENING_TO_CLOSE;
    m_gateTimer.Value.Set(info->m_gateCloseDuration);
    SetGateAnimation(GATE_ANIM_OPENING, -1.0f);
    EnableGateGeoms(true);
}

void Town::CloseGate()
{
    const TownPrototypeInfo* info = GetPrototypeInfo();
    // The range test relies on the order of GateState: values 1 to 4 cover the opening and open
    // states, while closed and closing gates are left as they are.
    if (!m_gate || !info || m_gateState < GATE_OPENING_TO_CLOSE || m_gateState > GATE_OPEN)
        return;
    m_gateState = GATE_CLOSING;
    m_gateTimer.Value.Set(info->m_gateCloseDuration);
    SetGateAnimation(GATE_ANIM_CLOSING, -1.0f);
    EnableGateGeoms(true);
}

// Counts the current state down and advances at most one state per call. A timer at its minimum
// counts as stopped, which is how a closed gate rests.
void Town::UpdateGate(float frameTime)
{
    if (!m_gate || !(m_gateTimer.Value.value > m_gateTimer.Min.value))
        return;
    m_gateTimer.Value.Set(m_gateTimer.Value.value - frameTime);
    // The equality test depends on Set holding the value at the minimum when a frame overshoots
    // it.
    if (m_gateTimer.Value.value == m_gateTimer.Min.value)
        AdvanceGate();
}

// Moves to the next state once the timer has run out. Each new timed state gets its full duration,
// so time overshot in the last frame is not carried over.
void Town::AdvanceGate()
{
    const TownPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    switch (m_gateState)
    {
    case GATE_OPENING_TO_CLOSE:
    case GATE_OPENING_TO_STAY:
        // The state being left decides whether the gate will later shut by itself or stay open.
        m_gateState = m_gateState == GATE_OPENING_TO_CLOSE ? GATE_OPEN_TO_CLOSE : GATE_OPEN;
        SetGateAnimation(GATE_ANIM_OPEN, -1.0f);
        m_gateTimer.Value.Set(info->m_stayOpenTime);
        EnableGateGeoms(false);
        break;
    case GATE_OPEN_TO_CLOSE:
        m_gateState = GATE_CLOSING;
        SetGateAnimation(GATE_ANIM_CLOSING, -1.0f);
        m_gateTimer.Value.Set(info->m_gateCloseDuration);
        EnableGateGeoms(true);
        break;
    case GATE_CLOSING:
        // The timer is not set again, so UpdateGate stays idle until OpenGate starts it.
        m_gateState = GATE_CLOSED;
        break;
    // GATE_OPEN ends up here when its timer runs out and does not change; CloseGate is what takes
    // it further.
    default:
        break;
    }
}

// ---- the player at the entrance

void Town::OnEntranceEntered(Obj* vehicle)
{
    AIParam id;
    id.SetId(vehicle->GetId());
    // Sent for every vehicle that comes in; the messages below concern the player's vehicle alone,
    // and not at a ruined town.
    SendEvent(GE_OBJECT_ENTERS_LOCATION, 0.0f, id, AIParam());
    if (vehicle != GatePlayerVehicle() || m_ruined)
        return;
    // Relations are tested before the gate setting, so an unfriendly player gets code 4 even when
    // the gate is also kept shut, and code 5 is left for friends.
    if (!GateFriends(GetBelong(), vehicle->GetBelong()))
        ServerPostMessage(APPMSG_TOWN_ENTRANCE, ENTRANCE_ENEMY);
    else if (!m_openGateToPlayer)
        ServerPostMessage(APPMSG_TOWN_ENTRANCE, ENTRANCE_SHUT);
    else
    {
        ServerPostMessage(APPMSG_TOWN_ENTRANCE, ENTRANCE_LET_IN);
        ServerPostMessage(APPMSG_TOWN_AT_GATE, GetId(), 1);
    }
}

// Posted whether or not the vehicle had been let in, so the interface may be told it is gone
// without having been told it was there.
void Town::OnEntranceLeft(Obj* vehicle)
{
    if (vehicle == GatePlayerVehicle())
        ServerPostMessage(APPMSG_TOWN_AT_GATE, GetId(), 0);
}

// The horn is the player's request to be let in. It counts only inside the entrance location, with
// the gate allowed to open for the player and friendly relations; otherwise it is silently
// ignored.
void Town::OnHorn()
{
    const Location* entrance = GetLocationOfKind(LOCATION_ENTRANCE);
    Obj* vehicle = GatePlayerVehicle();
    if (!entrance || !vehicle || !entrance->IsInside(vehicle->GetId()))
        return;
    const Vehicle* real = dynamic_cast<const Vehicle*>(vehicle);
    if (!real || !real->IsPlayerVehicle() || !m_openGateToPlayer || !GateFriends(vehicle->GetBelong(), GetBelong()))
        return;
    // EnterTown opens the gate itself and ignores the call while a visit still has steps to go, so
    // repeated horns are harmless.
    EnterTown(vehicle);
}
