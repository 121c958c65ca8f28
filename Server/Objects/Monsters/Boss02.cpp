/*
 * The fight runs here as one counter, m_numState, which climbs through NextState and selects what
 * happens next. Update raises it when a vehicle comes near, and ProcessEvent raises it when the
 * arm reports back. For a stage number NextState starts a walk through MoveTo, Update moves the
 * boss along m_velocity, and arrival goes through SetMoveState, which hands the stage's loads to
 * the arm or steps on from the last stage. PlaceStages must have turned the stage list into world
 * positions before a walk uses it.
 */
#include "Server/Objects/Monsters/Boss02.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Monsters/Boss02Arm.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "script/ScriptContext.h"

#include <climits>
#include <cmath>

namespace {

// Closer than this an enemy player's vehicle wakes the boss.
const float kBoss02WakeDistance = 100.0f;
// A stage nearer than the root of this (horizontally) is reached.
const float kBoss02ReachedSquared = 0.1f;
// The platform's animation actions.
const int kBoss02StandingAction = 0;
const int kBoss02WalkingAction = 2;

bool ScriptBossNextState(IScriptContext& context)
{
    // Without a Boss02 receiver the call does nothing, yet it still returns true.
    if (Boss02* self = monsters::ScriptReceiver<Boss02>(context))
        self->NextState();
    return true;
}

}  // namespace

const char* const Boss02::kPlatformPart = "PLATFORM";
const char* const Boss02::kArmPart = "ARM";
const char* const Boss02::kContainerBone = "LP_LOAD01";
const char* const Boss02::kSecondLoadBone = "LP_LOAD02";

const ScriptMethodBinding Boss02::s_scriptMethods[] = {
    ScriptMethodBinding("NextState", ScriptBossNextState, "void", "", "Advances boss to its next state"),
    ScriptMethodBinding(),
};

MONSTER_RTCLASS(Boss02, ComplexPhysicObj, Boss02::s_scriptMethods)

Boss02::Boss02(const Boss02PrototypeInfo* info) : ComplexPhysicObj(info)
{
    // The boss needs a list of its own because PlaceStages rewrites the positions for this one
    // placement, while GetMaxHealth goes on reading the stage count from the prototype.
    if (info)
        m_states = info->m_states;
    // With its body off, the boss is moved by SetPosition in Update and not by physics.
    DisableBody();
}

Boss02::~Boss02()
{
    m_states.clear();
}

Object* Boss02::Clone()
{
    return monsters::RefuseClone();
}

Boss02PrototypeInfo* Boss02::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss02PrototypeInfo>(this);
}

// ---- parts and health

Boss02Arm* Boss02::GetArm() const
{
    return dynamic_cast<Boss02Arm*>(GetPartByName(CStr(kArmPart)));
}

Boss02Arm* Boss02::GetArmPart() const
{
    return dynamic_cast<Boss02Arm*>(GetPart(CStr(kArmPart)));
}

VehiclePart* Boss02::GetPlatform() const
{
    return GetPartByName(CStr(kPlatformPart));
}

float Boss02::GetMaxHealth() const
{
    const Boss02PrototypeInfo* info = GetPrototypeInfo();
    const Boss02Arm* arm = GetArmPart();
    const BossArmPrototypeInfo* armInfo = arm ? arm->GetPrototypeInfo() : nullptr;
    if (!info || !armInfo)
        return 0.0f;
    // Health is counted in exploded loads: a critical number of 5 and three stages give 15.
    return float(armInfo->m_criticalNumExplodedLoads) * float(info->m_states.size());
}

float Boss02::GetHealth() const
{
    const Boss02Arm* arm = GetArmPart();
    const BossArmPrototypeInfo* armInfo = arm ? arm->GetPrototypeInfo() : nullptr;
    if (!armInfo)
        return 0.0f;
    // Asleep and blocking the boss has lost nothing yet; dead it has
    // nothing left.
    const int stagesDone = m_numState < 0 ? 0 : m_numState;
    // With a critical number of 5, three stages, state 1 and 2 loads exploded, 15 - (5 + 2) leaves
    // 8. In state 3 the finished stages alone use up all 15, and the clamp below keeps later
    // states from going under 0.
    const float left = GetMaxHealth() - (float(armInfo->m_criticalNumExplodedLoads) * float(stagesDone) +
                                         float(arm->GetNumExplodedLoads()));
    return left > 0.0f ? left : 0.0f;
}

// ---- the life

void Boss02::NextState()
{
    // Stopping at INT_MAX avoids signed overflow, which would be undefined; a counter held there
    // still counts as dead.
    if (m_numState < INT_MAX)
        ++m_numState;
    const int count = StageCount();
    // Only a stage starts a walk: anything else ends one, so no frame
    // walks on towards a stage that is no longer the boss's.
    if (!IsStage(m_numState) && m_moveState != MOVE_STANDING)
        StopWalking();
    Boss02Arm* arm = GetArm();
    if (m_numState == STATE_BLOCKING)
    {
        // Without an arm nothing is started here, and the state holds until NextState is called
        // again.
        if (arm)
            arm->TakeContainerForBlock(m_containerId);
    }
    else if (m_numState == count)
    {
        if (arm)
            arm->StartDying();
    }
    else if (m_numState > count)
        MarkDead();
    else if (m_numState >= 0)
        MoveTo(m_states[size_t(m_numState)].relPos);
}

// Height is ignored, so the velocity is purely horizontal: from (0, 0, 0) to (3, 5, 4) at speed 10
// it is (6, 0, 8). The velocity argument is left untouched when the answer is false, so callers
// must deal with the old value themselves.
bool Boss02::WalkVelocity(const CVector& target, CVector& velocity) const
{
    const CVector p = GetPosition();
    const CVector towards(target.x - p.x, 0.0f, target.z - p.z);
    if (!towards.IsFinite() || towards.x * towards.x + towards.z * towards.z <= kBoss02ReachedSquared)
        return false;
    const Boss02PrototypeInfo* info = GetPrototypeInfo();
    const float speed = info ? info->m_speed : 1.0f;
    // A speed that never arrives counts as arrived (its prototype was
    // warned of at load), so the fight goes on.
    if (!(std::isfinite(speed) && speed > 0.0f))
        return false;
    velocity = towards.GetNormalized() * speed;
    return true;
}

// m_numState must already name the stage being walked to, because the follow-up on arrival reads
// the counter and not the target. If the last stage is already reached, SetMoveState calls
// NextState again from inside this call, and the boss is dying by the time it returns.
void Boss02::MoveTo(const CVector& target)
{
    if (!WalkVelocity(target, m_velocity))
    {
        // Already there: the walk would end before it began.
        SetMoveState(MOVE_STANDING);
        return;
    }
    SetMoveState(MOVE_WALKING);
}

void Boss02::SetMoveState(int state)
{
    m_moveState = state;
    Boss02Arm* arm = GetArm();
    switch (state)
    {
    case MOVE_WALKING:
        if (arm)
        {
            // The order matters: StopAttacking ends by clearing the arm's action and setting it
            // idle, so calling it second would cancel the move just started.
            arm->StopAttacking();
            arm->StartAction(ARM_ACTION_MOVE);
        }
        PlayPlatform(kBoss02WalkingAction);
        break;
    case MOVE_STANDING:
    {
        m_velocity = CVector(0, 0, 0);
        PlayPlatform(kBoss02StandingAction);
        const int count = StageCount();
        if (m_numState < 0)
            break;
        // Together with the check for negative states this keeps the index inside m_states. Of
        // three stages, 0 and 1 attack and 2 steps on at once; a state of 3 or more matches
        // neither branch and merely stands.
        if (m_numState < count - 1)
        {
            if (arm)
                arm->StartAttackStage(m_states[size_t(m_numState)].loadPrototypeIds);
        }
        else if (m_numState == count - 1)
            NextState();
        break;
    }
    default:
        QEL_ASSERT(0);
        break;
    }
}

void Boss02::StopWalking()
{
    m_moveState = MOVE_STANDING;
    m_velocity = CVector(0, 0, 0);
    PlayPlatform(kBoss02StandingAction);
}

void Boss02::PlayPlatform(int action)
{
    if (VehiclePart* platform = GetPlatform())
        platform->SetAnimAction(action, true);
}

void Boss02::PlaceStages()
{
    // A second pass would add the placement again. For an unturned boss at (100, 0, 50), a
    // relative (10, 0, 0) becomes (110, 0, 50) once and must stay so.
    if (m_stagesPlaced)
        return;
    m_stagesPlaced = true;
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    for (Boss02StateRecord& record : m_states)
        record.relPos = position + RotateVector(rotation, record.relPos);
}

void Boss02::PlaceContainer()
{
    PhysicObj* container = theObjects ? dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(m_containerId)) : nullptr;
    if (!container)
        return;
    const Boss02PrototypeInfo* info = GetPrototypeInfo();
    const CVector offset = info ? info->m_containerLoadPointOffset : CVector(0, 0, 0);
    const Quaternion turn = info ? info->m_containerLoadPointRotation : Quaternion();
    const Quaternion rotation = GetRotation();
    container->SetPosition(GetPosition() + RotateVector(rotation, offset));
    // The prototype's turn is applied first and the boss's rotation on top, so the container keeps
    // the same pose relative to the boss whichever way it faces.
    container->SetRotation(rotation * turn);
}

// ---- the update and the events

void Boss02::Update(float frameTime, int updateMode)
{
    ComplexPhysicObj::Update(frameTime, updateMode);
    if (!m_stagesPlaced)
    {
        // Made at run time: placed by now, and its container with it.
        PlaceStages();
        // Past the sleeping state the arm may already have moved the container, so it is left
        // where it is.
        if (m_numState == STATE_ASLEEP)
            PlaceContainer();
    }
    // Without such a vehicle the whole life pauses here: a walk stops advancing but keeps its
    // state and velocity, and resumes once a vehicle is found.
    PhysicObj* vehicle = armcycle::HostilePlayerVehicle(GetBelong());
    if (!vehicle)
        return;
    if (m_numState == STATE_ASLEEP)
    {
        if ((vehicle->GetPosition() - GetPosition()).Length() < kBoss02WakeDistance)
            NextState();
        return;
    }
    switch (m_moveState)
    {
    case MOVE_STANDING:
        break;
    case MOVE_WALKING:
    {
        if (!IsStage(m_numState))
        {
            StopWalking();
            break;
        }
        const CVector& t = m_states[size_t(m_numState)].relPos;
        const CVector before = GetPosition();
        // A velocity from a save is checked against the stage it walks to:
        // one that is not finite or leads away would walk for ever.
        const bool heads = m_velocity.IsFinite() &&
                           m_velocity.x * (t.x - before.x) + m_velocity.z * (t.z - before.z) > 0.0f;
        // A zero velocity gives a product of 0 and so does not count as heading for the stage; it
        // is worked out anew here. If that fails the stage counts as reached, and standing starts
        // its follow-up.
        if (!heads && !WalkVelocity(t, m_velocity))
        {
            SetMoveState(MOVE_STANDING);
            break;
        }
        SetPosition(before + m_velocity * frameTime);
        // The test below compares the horizontal offsets from the stage before and after the step.
        // With the stage at x = 10, a step from 5 to 7 gives 15 and the walk goes on; one from 9
        // to 11 gives -1 and ends it. The boss stays at 11 and is not pulled back.
        const CVector after = GetPosition();
        // Reached or passed: the stage lies no longer ahead.
        if ((after.x - t.x) * (before.x - t.x) + (after.z - t.z) * (before.z - t.z) <= 0.0f)
            SetMoveState(MOVE_STANDING);
        break;
    }
    default:
        QEL_ASSERT(0);
        break;
    }
}

int Boss02::ProcessEvent(const GameEventRecord& event)
{
    const int answer = ComplexPhysicObj::ProcessEvent(event);
    if (event.m_eventId != GE_BOSS_CRITICAL_LOADS_EXPLODED && event.m_eventId != GE_BOSS_ARM_ACTION_FINISHED)
        return answer;
    // Both events can share this call because NextState tells from the counter alone what follows,
    // be it a walk after the block or death after the throw.
    NextState();
    return 1;
}

// ---- the container

bool Boss02::CanHaveChild(const rtClass* childClass) const
{
    return childClass && childClass->IsDerivedFrom(BossMetalArmLoad::GetStaticClass());
}

bool Boss02::AddChild(Obj* child)
{
    if (!ComplexPhysicObj::AddChild(child))
        return false;
    if (m_containerId != INVALID_ID)
    {
        // The first container stays the boss's; the second is a plain child.
        QEL_ASSERT(m_containerId == INVALID_ID);
        return true;
    }
    if (IsAlive())
        if (PhysicObj* body = dynamic_cast<PhysicObj*>(child))
            body->DisableBody();
    m_containerId = child->GetId();
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return true;
}

bool Boss02::RemoveChild(Obj* child)
{
    const bool removed = ComplexPhysicObj::RemoveChild(child);
    if (!child)
        return false;
    if (child->GetId() != m_containerId)
    {
        QEL_ASSERT(m_containerId != INVALID_ID);
        return removed;
    }
    // Clearing the id lets a later AddChild take a new container, and PlaceContainer no longer
    // moves the one that left.
    m_containerId = INVALID_ID;
    if (child->GetParentId() == GetId())
        child->SetParent(-1, false);
    return true;
}

void Boss02::OnCreated()
{
    CreateParts();
    const Boss02PrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    const int id = theObjects->CreateNewObject(info->m_containerPrototypeId, CStr(), -1, -1);
    if (Obj* container = theObjects->GetEntityByObjId(id))
        AddChild(container);
}

// ---- loading and saving

bool Boss02::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadFromXML(doc, element))
        return false;
    m_loaded = true;
    // A saved list holds world positions and its final record already.
    if (boss02::ReadStates(doc, element, m_states))
        m_stagesPlaced = true;
    const Boss02PrototypeInfo* info = GetPrototypeInfo();
    // An id already held means the container exists, and making another would leave the boss with
    // a second child that it does not track.
    if (m_containerId == INVALID_ID && IsAlive() && info && theObjects)
    {
        const int id = theObjects->CreateObjectWithBelong(info->m_containerPrototypeId, CStr(), -1, -1);
        if (Obj* container = theObjects->GetEntityByObjId(id))
            AddChild(container);
    }
    return true;
}

bool Boss02::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveToXML(doc, element))
        return false;
    if (!m_states.empty())
        boss02::WriteStates(doc, element, m_states);
    return true;
}

bool Boss02::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    // The number is taken as read, without a range check; code that indexes m_states with it must
    // test the range first, as IsStage does.
    ReadIntAttribute(m_numState, element, "NumState");
    ReadIntAttribute(m_moveState, element, "MoveState");
    if (m_moveState != MOVE_STANDING && m_moveState != MOVE_WALKING)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown MoveState " + CStr(m_moveState) + " of " + Describe() + "; it stands");
        m_moveState = MOVE_STANDING;
    }
    ReadFiniteVector(m_velocity, element, "Velocity", Describe().c_str());
    return true;
}

bool Boss02::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "NumState", m_numState);
    WriteIntAttribute(element, "MoveState", m_moveState);
    WriteVectorAttribute(element, "Velocity", m_velocity);
    return true;
}

// This runs after the runtime values are read, since it needs the state and the move state. If no
// velocity can be worked out, the boss stays in the walking state with a zero one, and the next
// walking update then treats the stage as reached.
void Boss02::PostLoadStep1()
{
    ComplexPhysicObj::PostLoadStep1();
    // A boss made at run time is placed only after this step: its first
    // update turns its stages.
    if (m_loaded)
        PlaceStages();
    // A walk comes back heading for its stage at the prototype's speed,
    // whatever the save held.
    if (m_moveState == MOVE_WALKING && IsStage(m_numState))
        if (!WalkVelocity(m_states[size_t(m_numState)].relPos, m_velocity))
            m_velocity = CVector(0, 0, 0);
    // A saved game puts the container back where it was.
    if (!IsFullSaveMode() && m_containerId != INVALID_ID)
        PlaceContainer();
}

void Boss02::PostLoadStep2()
{
    ComplexPhysicObj::PostLoadStep2();
    if (IsAlive() || IsFullSaveMode())
        return;
    if (Boss02Arm* arm = GetArm())
        arm->FinishDying();
    // One past the dying state, the same number NextState gives a dead boss: 4 for three stages.
    // FinishDying sends no event, so the counter has to be set here.
    m_numState = StageCount() + 1;
    if (Obj* container = theObjects ? theObjects->GetEntityByObjId(m_containerId) : nullptr)
        container->Remove();
}

void Boss02::SetPositionImpl(const CVector& position)
{
    // Walk velocities have no vertical part, so it is this step that makes the boss follow the
    // terrain.
    ComplexPhysicObj::SetPositionImpl(GetPointOnGround(position, true));
}
