// PhysicUnit: the walk along the paths, the guide lines, the death and the
// run-time state.
#include "Server/Objects/PhysicUnit.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/AIParam.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

// Flat distance below which two points count as the same place.
const float kWalkSameSpot = 0.001f;
// Compared with the squared length of a normalised axis, which is 1 when the axis exists, so a
// smaller value means there was none.
const float kWalkParallelAxis = 0.999f;
// Keeps the cosine inside the domain of acos: rounding can push the dot product of two unit
// vectors slightly past 1, and acos would then return NaN.
const float kWalkCosineLimit = 0.999999f;
const int kRagDollLife = 60000;
const float kGuideHeight = 5.0f;
const float kGuideLength = 10.0f;
const uint32_t kGuideRed = 0xffff0000u;
const uint32_t kGuideGreen = 0xff00ff00u;
const uint32_t kGuideBlue = 0xff0000ffu;
const int kAnimationStand = 0;
const int kAnimationWalk = 2;

// Height is left out because waypoints have y 0 while the unit stands at ground height; a full
// distance would never find them in the same spot on high ground.
float FlatDistance(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

int UnitFrame()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? int(timer->m_frameCount) : 0;
}

}  // namespace

// ---- walking

void PhysicUnit::Update(float frameTime, int updateMode)
{
    // The base update runs even for a unit too far away to walk; only the walk steps below are
    // skipped.
    SimplePhysicObj::Update(frameTime, updateMode);
    UpdateProximity();
    if (!m_mustWalk)
        return;
    switch (m_walkState)
    {
    case UNIT_STANDING: UpdateStanding(frameTime); break;
    case UNIT_TURNING: UpdateTurning(frameTime); break;
    case UNIT_WALKING: UpdateWalking(frameTime); break;
    default: break;
    }
}

void PhysicUnit::UpdateProximity()
{
    PhysicObj* vehicle = dynamic_cast<PhysicObj*>(DynamicScene::GetPlayerVehicle());
    if (!vehicle)
    {
        m_mustWalk = true;
        return;
    }
    // Between the two distances the flag keeps its value, so a vehicle at the border does not
    // switch the unit on and off. With 50 and 60, a unit walking at 45 still walks at 55, stops
    // beyond 60 and starts again below 50.
    const float d = (vehicle->GetPosition() - GetPosition()).Length();
    if (d < g_GlobalProperties.m_distToTurnOnPhysics)
        m_mustWalk = true;
    else if (d > g_GlobalProperties.m_distToTurnOffPhysics)
        m_mustWalk = false;
}

void PhysicUnit::UpdateStanding(float dt)
{
    // Without a current path (none was set, or it was refused) the unit
    // stands where it is.
    if (m_paths.empty() || !m_curPath || m_curPath->empty())
        return;
    // The timer has a rate of -1 and starts at its minimum of 0, so a new unit sets off on its
    // first update that has a path.
    m_standTimer.Update(dt);
    if (m_standTimer.Value.value > m_standTimer.Min.value)
        return;
    m_walkProgress.SetValueToMin();
    m_prevWayPoint = GetPosition();
    // A unit already on waypoint 0 heads for waypoint 1 instead of walking a leg without length.
    if (m_curWayPointNum == 0 && FlatDistance(m_prevWayPoint, m_curPath->front()) < kWalkSameSpot)
        m_curWayPointNum = 1;
    // Done after the skip above because ChangePath sets the index back to 0: the first target on a
    // new path is its first waypoint.
    if (m_mustChangePath && m_paths.size() > 1)
        ChangePath();
    // Catches a path of one point, where the skip above has moved the index to 1.
    if (m_curWayPointNum >= m_curPath->size())
        m_curWayPointNum = 0;
    StartLeg();
}

// Draws until the name differs from the current one. The map must hold at least two paths, which
// UpdateStanding checks; with a single current path the loop would not end.
void PhysicUnit::ChangePath()
{
    std::vector<const CStr*> names;
    for (const auto& entry : m_paths)
        names.push_back(&entry.first);
    const CStr* drawn = nullptr;
    do
        drawn = names[size_t(RandomInt(unsigned(names.size())))];
    while (*drawn == m_curPathName);
    m_curPathName = *drawn;
    // The key is already in the map, so this only finds the entry and the drawn pointer stays
    // valid.
    m_curPath = &m_paths[*drawn];
    m_curWayPointNum = 0;
    m_mustChangePath = false;
}

// Needs a current path with at least one point, so callers check that first. It may reset the
// index, and the reference it returns points into the path itself.
const CVector& PhysicUnit::CurrentWaypoint()
{
    if (m_curWayPointNum >= m_curPath->size())
        m_curWayPointNum = 0;
    return (*m_curPath)[m_curWayPointNum];
}

void PhysicUnit::ComputeWalkRate()
{
    if (!m_curPath || m_curPath->empty())
        return;
    const float length = FlatDistance(m_prevWayPoint, CurrentWaypoint());
    // Progress runs from 0 to 1 over a leg, so the rate is speed divided by length: 2 metres per
    // second over 10 metres gives 0.2, or five seconds. A leg without length gets rate 1 instead
    // of a division by zero and ends after one second.
    m_walkProgress.Rate.Set(length > kWalkSameSpot ? m_walkSpeed / length : 1.0f);
}

// m_prevWayPoint and the waypoint index must already describe the new leg, since the rate is taken
// from them. The walk animation starts here and so plays during the turn too.
void PhysicUnit::StartLeg()
{
    ComputeWalkRate();
    m_walkState = UNIT_TURNING;
    if (m_physicBody)
        m_physicBody->SetAnimation(kAnimationWalk, true);
}

CVector PhysicUnit::TurnTarget()
{
    CVector target = (CurrentWaypoint() - m_prevWayPoint).GetNormalized();
    // Replacing y and normalising again removes the height difference. With a flat direction, an
    // offset of (3, -12, 4) ends as (0.6, 0, 0.8).
    target.y = GetDirection().y;
    return target.GetNormalized();
}

void PhysicUnit::UpdateTurning(float dt)
{
    if (!m_curPath || m_curPath->empty())
        return;
    // A leg without length gives nothing to turn to: the angle would stay a
    // right angle, and the unit would spin in place for good.
    if (FlatDistance(m_prevWayPoint, CurrentWaypoint()) < kWalkSameSpot)
    {
        m_walkState = UNIT_WALKING;
        return;
    }
    const CVector direction = GetDirection();
    const CVector target = TurnTarget();
    // The order of the operands gives the axis its sign, so the unit turns the shorter way round.
    CVector axis = CrossProduct(direction, target).GetNormalized();
    // Parallel directions have no cross product to turn about. The vertical axis stands in, which
    // is what an about-turn needs when the target lies straight behind.
    if (axis.LengthSq() < kWalkParallelAxis)
        axis = CVector(0, 1, 0);
    const float cosine = std::max(-kWalkCosineLimit, std::min(kWalkCosineLimit, DotProduct(direction, target)));
    const float angle = std::acos(cosine);
    const float step = m_turnSpeed * dt;
    float turn = step;
    // The last step is cut to the angle left, so the unit does not swing past the target. With 0.1
    // radians left and a step of 0.157 it turns 0.1, and walking starts on the next update.
    if (step >= angle)
    {
        turn = angle;
        m_walkState = UNIT_WALKING;
    }
    // A quaternion holds half the angle: a quarter turn about the vertical axis gives about 0.707
    // for both y and w.
    const float s = std::sin(turn * 0.5f);
    const Quaternion rotation(axis.x * s, axis.y * s, axis.z * s, std::cos(turn * 0.5f));
    SetDirection(RotateVector(rotation, direction));
}

void PhysicUnit::UpdateWalking(float dt)
{
    if (!m_curPath || m_curPath->empty())
        return;
    m_walkProgress.Update(dt);
    const CVector waypoint = CurrentWaypoint();
    // The position is worked out from the fixed start of the leg, not added to the last one, so
    // rounding does not build up. From x 0 to x 10, progress 0.25 gives x 2.5.
    SetPosition(m_prevWayPoint + (waypoint - m_prevWayPoint) * m_walkProgress.Value.value);
    if (m_walkProgress.Value.value < m_walkProgress.Max.value)
        return;
    // A rest is possible only at waypoint 0. With three points the first round goes 0, 1, 2;
    // leaving 2 sets m_mustChangePath, and the unit rests when it is back at 0.
    if (m_curWayPointNum == 0)
    {
        // A path of one point has no lap to finish, so reaching it counts as the end of one.
        m_mustChangePath = m_mustChangePath || m_curPath->size() < 2;
        if (m_mustChangePath)
        {
            m_walkState = UNIT_STANDING;
            const AIParamRange rest = {0.0f, m_maxStandTime};
            // The index stays 0 and m_mustChangePath stays set through the rest; UpdateStanding
            // uses both to choose the next leg.
            m_standTimer.Value.Set(rest.GetRandom());
            if (m_physicBody)
                m_physicBody->SetAnimation(kAnimationStand, true);
            return;
        }
    }
    if (++m_curWayPointNum >= m_curPath->size())
    {
        m_curWayPointNum = 0;
        m_mustChangePath = true;
    }
    // Progress and start point are reset before StartLeg, which measures the new leg from
    // m_prevWayPoint.
    m_walkProgress.SetValueToMin();
    m_prevWayPoint = GetPosition();
    StartLeg();
}

// ---- guide lines

void PhysicUnit::SyncNode()
{
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // A node not drawn in the current frame is not synchronised, and its guide lines are left out
    // too. A unit without a node goes on to the base class.
    if (node && node->m_drawnFrame != UnitFrame())
        return;
    SimplePhysicObj::SyncNode();
    ServerHost* host = GetServerHost();
    // TurnTarget and CurrentWaypoint below need a path with points.
    if (!host || !m_curPath || m_curPath->empty())
        return;
    const CVector base = GetPosition() + CVector(0, kGuideHeight, 0);
    if (m_walkState == UNIT_TURNING)
    {
        host->DrawLine(base, base + TurnTarget() * kGuideLength, kGuideRed);
        host->DrawLine(base, base + GetDirection() * kGuideLength, kGuideGreen);
    }
    else if (m_walkState == UNIT_WALKING)
    {
        CVector waypoint = CurrentWaypoint();
        // Raised to the height of the unit's end, so the line runs level.
        waypoint.y = base.y;
        host->DrawLine(base, waypoint, kGuideBlue);
    }
}

// ---- death

void PhysicUnit::SetState(int state)
{
    // Setting the same state again does nothing, so a second kill neither counts in the statistic
    // nor makes another rag doll.
    if (state == m_state)
        return;
    m_state = state;
    if (state != 1)
        return;
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // Without a node there is nothing to hand to a rag doll: the state stays 1, but the unit is
    // neither counted nor removed here.
    if (!node)
        return;
    Obj* vehicle = DynamicScene::GetPlayerVehicle();
    if (vehicle && vehicle->GetId() == GetLastDamageSource())
        FeedIntStatistic("PeoplesKilled", 1);
    RequestDisableWithCollision();
    DieAsRagDoll();
}

// Expects a body with a node, as SetState has checked. Each lookup passes -1 or null on when it
// fails, so a missing prototype or object only means no rag doll; the unit is removed all the
// same.
void PhysicUnit::DieAsRagDoll()
{
    SgAnimatedModelNode* node = m_physicBody->GetNode();
    const int prototype = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("RagDoll")) : -1;
    const int id = theObjects && prototype >= 0 ? theObjects->CreateNewObject(prototype, CStr(), -1, -1) : -1;
    JointedObj* ragDoll = id >= 0 ? dynamic_cast<JointedObj*>(theObjects->GetEntityByObjId(id)) : nullptr;
    if (ragDoll)
    {
        // Copied into locals before the node is handed over: the order in which call arguments are
        // evaluated is not fixed, so reading them inside the call could come after HandOverNode.
        const CStr model = m_physicBody->GetModelName();
        const CVector position = node->GetPosition();
        const Quaternion rotation = node->GetRotation();
        const float mass = GetMass();
        ragDoll->CreateMembers(model, position, rotation, mass, m_physicBody->HandOverNode(), 1.0f);
        theObjects->MarkPhysicStateChanged(ragDoll);
        // The push comes after CreateMembers, once the rag doll has been given its parts.
        if (m_hitByBlast)
            ragDoll->PushFrom(m_blastCenter, m_blastForce);
        ragDoll->StartTimer(kRagDollLife, true);
    }
    Remove();
}

// ---- run-time state

bool PhysicUnit::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "State", m_state);
    WriteStringAttribute(element, "CurWayPointNum", CStrFromUInt(m_curWayPointNum));
    WriteStringAttribute(element, "CurPathName", m_curPathName);
    WriteIntAttribute(element, "WalkState", m_walkState);
    // Only the progress of the leg is saved, not its rate; loading computes the rate again.
    WriteFloatAttribute(element, "StandTtl", m_standTimer.Value.value);
    WriteFloatAttribute(element, "WalkTtl", m_walkProgress.Value.value);
    WriteBoolAttribute(element, "MustWalk", m_mustWalk);
    WriteBoolAttribute(element, "MustChangePath", m_mustChangePath);
    WriteVectorAttribute(element, "PrevWayPoint", m_prevWayPoint);
    return true;
}

bool PhysicUnit::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    CStr name;
    XmlGetAttributeString(name, element, "CurPathName");
    // Has to come before the index is read, because choosing a path sets the index to 0. It also
    // ensures that m_curPath is not null below.
    if (!SetWalkPathByName(name))
        return false;
    // Written straight into the field, not through SetState, so loading a saved 1 does not run the
    // death again.
    ReadIntAttribute(m_state, element, "State");
    int index = 0;
    if (ReadIntAttribute(index, element, "CurWayPointNum") && index >= 0)
        m_curWayPointNum = uint32_t(index);
    // An index the path does not reach would be read at once.
    if (m_curWayPointNum >= m_curPath->size())
        m_curWayPointNum = 0;
    ReadIntAttribute(m_walkState, element, "WalkState");
    XmlGetAttributeVector(element, "PrevWayPoint", m_prevWayPoint);
    XmlGetAttributeBool(m_mustChangePath, element, "MustChangePath");
    XmlGetAttributeBool(m_mustWalk, element, "MustWalk");
    float value = 0.0f;
    ReadFloatAttribute(value, element, "StandTtl");
    m_standTimer.Value.Set(value);
    // Needs the path, the index and m_prevWayPoint, so it follows their loading.
    ComputeWalkRate();
    value = 0.0f;
    ReadFloatAttribute(value, element, "WalkTtl");
    m_walkProgress.Value.Set(value);
    return true;
}
