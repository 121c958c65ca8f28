/*
 * Runs a free-standing arm that waits for the player, notices them and then throws loads until
 * enough have exploded to kill it. Update handles the idle and noticed states itself and leaves
 * the later ones to the shared cycle, which calls back here to turn, pick up and carry. Exploded
 * loads arrive as death events and are counted; the last one, or a script, calls Die, which
 * removes the arm and leaves a broken model in its place. The prototype supplies the attacks, the
 * loads and the limit, so only the cycle's own state is saved.
 */
#include "Server/Objects/Monsters/BossMetalArm.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"
#include "script/ScriptContext.h"

namespace {

// Closer than this the arm notices the player's vehicle.
const float kNoticeDistance = 100.0f;
// The arm's mass centre stands this far below the ground.
const float kDepthBelowGround = 3.5f;
// Frames before the end of the noticing animation at which charging starts.
const int kNoticeFramesLeft = 10;

// A receiver that is not a metal arm is passed over, and the call still reports success.
bool ScriptMetalArmDie(IScriptContext& context)
{
    if (BossMetalArm* self = monsters::ScriptReceiver<BossMetalArm>(context))
        self->Die();
    return true;
}

}  // namespace

const ScriptMethodBinding BossMetalArm::s_scriptMethods[] = {
    ScriptMethodBinding("Die", ScriptMetalArmDie, "void", "", ""),
    ScriptMethodBinding(),
};

MONSTER_RTCLASS(BossMetalArm, SimplePhysicObj, BossMetalArm::s_scriptMethods)

BossMetalArm::BossMetalArm(const BossMetalArmPrototypeInfo* info)
    : SimplePhysicObj(info), CycleArm(static_cast<Obj&>(*this)), m_turningSpeed(info ? info->m_turningSpeed : 0.5f)
{
    DisableBody();
}

BossMetalArm::~BossMetalArm() {}

Object* BossMetalArm::Clone()
{
    return monsters::RefuseClone();
}

BossMetalArmPrototypeInfo* BossMetalArm::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<BossMetalArmPrototypeInfo>(this);
}

bool BossMetalArm::CanHaveChild(const rtClass*) const
{
    return false;
}

int BossMetalArm::ProcessEvent(const GameEventRecord& event)
{
    // As with the other arm, the base class handles the event first and a death then answers 1
    // whatever the base said.
    const int answer = SimplePhysicObj::ProcessEvent(event);
    if (event.m_eventId != GE_OBJECT_DIE)
        return answer;
    OnLoadExploded(event);
    return 1;
}

int BossMetalArm::GetCurrentFrame() const
{
    return m_physicBody ? m_physicBody->GetNodeItemValue() : 0;
}

float BossMetalArm::GetNumExplodedLoadsToDie() const
{
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    return info ? float(info->m_numExplodedLoadsToDie) : 0.0f;
}

// With 5 loads needed and 2 exploded the answer is 3; without a prototype it is 0.
float BossMetalArm::GetNumLoadsLeftToDie() const
{
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    return info ? float(info->m_numExplodedLoadsToDie - m_numExplodedLoads) : 0.0f;
}

// ---- the life and the cycle

const AttackActionList* BossMetalArm::CycleAttacks() const
{
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    return info ? &info->m_attacks : nullptr;
}

int BossMetalArm::CycleAnimation() const
{
    return m_physicBody ? m_physicBody->GetCurrentAnimation() : -1;
}

void BossMetalArm::EnterOtherState(int state)
{
    if (state != ATTACK_STATE_NOTICED)
        return;
    KLOG(LOG_LEVEL_INFO, "Boss noticed player");
    // Without an animated node there is no noticing animation to wait for, so the state moves
    // straight on to charging from inside the switch to noticed.
    if (!GetNodeInterface(m_physicBody ? m_physicBody->GetNode() : nullptr))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: BossMetalArm has no animation");
        SwitchAttackState(ATTACK_STATE_CHARGING);
    }
}

void BossMetalArm::Update(float frameTime, int updateMode)
{
    SimplePhysicObj::Update(frameTime, updateMode);
    // Die removes the arm, and nothing of the cycle may run after that: a removed arm must not
    // pick up another load.
    if (IsDead() || IsRemoved() || GetParentRepository())
        return;
    PhysicObj* vehicle = armcycle::HostilePlayerVehicle(GetBelong());
    if (!vehicle)
        return;
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !m_physicBody)
        return;
    const CVector toPlayer = vehicle->GetPosition() - GetPosition();
    // The distance is taken in all three axes, from the arm's sunken position. At 99 the player is
    // noticed, at exactly 100 not yet. No branch here leads back to idle when the player drives
    // away.
    if (m_attackState == ATTACK_STATE_IDLE)
    {
        if (toPlayer.Length() < kNoticeDistance)
            SwitchAttackState(ATTACK_STATE_NOTICED);
    }
    else if (m_attackState == ATTACK_STATE_NOTICED)
    {
        // The arm has no owner to follow, so its rest direction is already one of the world and is
        // used as it stands.
        TurnTowards(m_restDirection, frameTime);
        const AnimatedModelInstance* instance = GetNodeInterface(m_physicBody->GetNode());
        // With 60 frames charging starts at frame 51, the first above 50. Without a sequence the
        // count is 0 and the limit -10, so even frame 0 passes and the arm cannot get stuck in
        // this state.
        const int frames = instance && instance->m_sequence ? instance->m_sequence->frameCount : 0;
        if (GetCurrentFrame() > frames - kNoticeFramesLeft)
            SwitchAttackState(ATTACK_STATE_CHARGING);
    }
    else
        StepCycle(m_restDirection, toPlayer, vehicle->GetPosition(), info->m_frameToPickUpLoad, frameTime);
}

void BossMetalArm::TurnTowards(const CVector& direction, float dt)
{
    CVector turned;
    // The angle allowed grows with the frame time, so the arm turns at the same rate whatever the
    // frame rate.
    if (armcycle::TurnTowards(GetDirection(), direction, m_turningSpeed * dt, turned))
        SetDirection(turned);
}

// The frame time is not needed, because this arm only places the load and measures no velocity.
void BossMetalArm::UpdateHeldLoad(float)
{
    PhysicObj* load = HeldLoad();
    if (!load)
        return;
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    armcycle::PlaceLoad(load, armcycle::LoadPointMatrix(m_physicBody ? m_physicBody->GetNode() : nullptr,
                                                        info ? info->m_loadPoint : -1));
}

void BossMetalArm::TryPickUpLoad()
{
    // The loads come from the prototype, not from a list set at run time. Without a prototype the
    // held id is left as it was.
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    if (info)
        m_loadId = armcycle::PickUpLoad(info->m_loadProrotypeIds, GetBelong(), GetId());
}

void BossMetalArm::OnLoadExploded(const GameEventRecord& event)
{
    // Counted before the comparison, so with a limit of 3 the third explosion itself kills the
    // arm. The counter is not cleared as it is in BossArm, since the arm does not outlive the
    // limit.
    armcycle::CountExplodedLoad(event, GetId(), Cycle());
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    if (info && m_numExplodedLoads >= info->m_numExplodedLoadsToDie)
        Die();
}

void BossMetalArm::Die()
{
    // The last load and a script may both ask; the node is handed over once.
    if (IsRemoved())
        return;
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    // Only the effect needs the prototype at this point; an arm without one is still removed.
    if (info)
        CreateSgNodeAt(info->m_explosionEffect, GetPosition(), Quaternion(), true);
    // Comes before the early return below, so the arm goes even when no broken model can be made.
    // The lines after it still use the body and rely on the object outliving this call.
    Remove();
    // Checked before the node is given away: without this prototype there would be nothing to
    // receive it, so it stays with the body.
    const bool canBreak = G_PROTOTYPE_MANAGER && G_PROTOTYPE_MANAGER->FindPrototypeInfo(CStr("BrokenModel"));
    if (!info || !m_physicBody || !canBreak)
        return;
    // The broken model takes over the arm's own scene node, so the body no longer holds it from
    // here on.
    CreateBrokenModelObject(this, info->m_modelFile, m_physicBody->HandOverNode());
}

// ---- placement and state

void BossMetalArm::SetPositionImpl(const CVector& position)
{
    // Whatever height is asked for, the arm is set relative to the ground: where the ground is at
    // 12 it stands at 8.5.
    CVector ground = GetPointOnGround(position, true);
    ground.y -= kDepthBelowGround;
    SimplePhysicObj::SetPositionImpl(ground);
}

bool BossMetalArm::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadFromXML(doc, element))
        return false;
    // The tilt is removed from the loaded direction and the arm turned to match, so it starts out
    // at rest. Both the noticed state and the cycle use this direction later.
    m_restDirection = GetDirection();
    m_restDirection.y = 0.0f;
    SetDirection(m_restDirection);
    return true;
}

bool BossMetalArm::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    const BossMetalArmPrototypeInfo* info = GetPrototypeInfo();
    // The number of attacks limits the saved attack index; with no prototype it is 0 and every
    // index is out of range.
    armcycle::ReadCycleKeys(element, Cycle(), info ? info->m_attacks.size() : 0, *this);
    return true;
}

bool BossMetalArm::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    armcycle::WriteCycleKeys(element, Cycle());
    return true;
}
