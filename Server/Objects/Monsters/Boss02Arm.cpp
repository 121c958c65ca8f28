/*
 * The arm carries out its boss's orders by pairing an attack state with a custom action,
 * m_customState. StartAction picks the animation, and Update then watches its progress to take
 * hold of the container and let it go, either as a block or as a throw. FinishAction empties the
 * hand and sends the event that moves the boss on. The container id given for the block is kept
 * for the throw, so the block order has to come first unless a save supplies the id.
 */
#include "Server/Objects/Monsters/Boss02Arm.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"

namespace {

// The custom actions' lines name the arm's own source.
const char kBoss02ArmSource[] = "Server\\Objects\\Monsters\\Boss02Arm";

void LogBoss02Arm(int line, const char* text)
{
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteAt(kBoss02ArmSource, line, CStr(text), LOG_LEVEL_INFO);
}

BossMetalArmLoad* Container(int id)
{
    return theObjects ? dynamic_cast<BossMetalArmLoad*>(theObjects->GetEntityByObjId(id)) : nullptr;
}

}  // namespace

MONSTER_RTCLASS(Boss02Arm, BossArm, nullptr)

Boss02Arm::Boss02Arm(const Boss02ArmPrototypeInfo* info) : BossArm(info)
{
    SetAnimAction(kRestingAction, true);
}

Boss02Arm::~Boss02Arm() {}

Object* Boss02Arm::Clone()
{
    return monsters::RefuseClone();
}

Boss02ArmPrototypeInfo* Boss02Arm::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss02ArmPrototypeInfo>(this);
}

// ---- the boss's orders

void Boss02Arm::StartAction(int action)
{
    m_customState = action;
    // Clearing the action leaves both the animation and the attack state alone, so callers that
    // want another attack state must set it afterwards.
    if (action == ARM_ACTION_NONE)
        return;
    // Update carries out custom actions in this attack state alone, so without the switch the
    // block or throw would not progress.
    SwitchAttackState(ATTACK_STATE_NOTICED);
    const Boss02ArmPrototypeInfo* info = GetPrototypeInfo();
    switch (action)
    {
    case ARM_ACTION_MOVE:
        LogBoss02Arm(__LINE__, "Boss begins moving");
        SetAnimAction(kRestingAction, false);
        break;
    case ARM_ACTION_BLOCK:
        LogBoss02Arm(__LINE__, "Boss begins moving container for block");
        SetAnimAction(info ? info->m_actionForBlock : 0, false);
        break;
    case ARM_ACTION_DIE:
        LogBoss02Arm(__LINE__, "Boss begins dying");
        SetAnimAction(info ? info->m_actionForDie : 0, false);
        break;
    default:
        break;
    }
}

void Boss02Arm::TakeContainerForBlock(int containerId)
{
    m_containerId = containerId;
    StartAction(ARM_ACTION_BLOCK);
}

void Boss02Arm::StartAttackStage(const PrototypeIdList& loads)
{
    // The loads are in place before the switch to attacking, so the attack does not begin with the
    // previous stage's list.
    SetLoadPrototypes(loads);
    StartAction(ARM_ACTION_NONE);
    SwitchAttackState(ATTACK_STATE_ATTACKING);
}

void Boss02Arm::StopAttacking()
{
    SetLoadPrototypes(PrototypeIdList());
    StartAction(ARM_ACTION_NONE);
    SwitchAttackState(ATTACK_STATE_IDLE);
}

void Boss02Arm::StartDying()
{
    StartAction(ARM_ACTION_DIE);
}

void Boss02Arm::FinishDying()
{
    // Starting the action first selects the dying animation, whose length is then used to jump to
    // its end: 40 frames of 160 ticks give 6400. Clearing the action last leaves that pose and
    // keeps UpdateDie from picking up a container.
    StartAction(ARM_ACTION_DIE);
    SgAnimatedModelNode* node = GetNode();
    const AnimatedModelInstance* instance = GetNodeInterface(node);
    if (instance && instance->m_sequence)
        SetNodeAnimTime(node, instance->m_sequence->frameCount * instance->m_sequence->ticksPerFrame);
    m_containerId = -1;
    StartAction(ARM_ACTION_NONE);
}

// ---- the update

CVector Boss02Arm::BossHeading() const
{
    const PhysicObj* owner = GetOwner();
    // The boss's forward direction is its local z axis; an arm without an owner falls back to the
    // world's.
    return owner ? RotateVector(owner->GetRotation(), CVector(0, 0, 1)) : CVector(0, 0, 1);
}

void Boss02Arm::Update(float frameTime, int updateMode)
{
    // The base update runs first, and the attack state is read after it, so a change made there
    // already counts in this frame.
    BossArm::Update(frameTime, updateMode);
    if (m_attackState != ATTACK_STATE_NOTICED)
        return;
    const Boss02ArmPrototypeInfo* info = GetPrototypeInfo();
    if (!info || m_customState < ARM_ACTION_MOVE || m_customState > ARM_ACTION_DIE)
        return;
    TurnTowards(BossHeading(), frameTime);
    if (m_customState == ARM_ACTION_BLOCK)
        UpdateBlock(*info, frameTime);
    else if (m_customState == ARM_ACTION_DIE)
        UpdateDie(*info, frameTime);
}

void Boss02Arm::UpdateBlock(const Boss02ArmPrototypeInfo& info, float dt)
{
    // A load id of -1 means an empty hand. With pick-up at 10 and release at 40, a value of 10
    // does nothing, 11 takes the container and 41 lets it go; a jump straight to 45 does both in
    // one call. A container that cannot be found is looked for again on the next update.
    if (m_loadId == -1 && GetNodeItemValue() > info.m_frameToPickUpContainerForBlock)
        if (BossMetalArmLoad* container = Container(m_containerId))
        {
            m_loadId = m_containerId;
            container->SetCollisionMode(LOAD_COLLISION_NORMAL);
            container->DisableBody();
        }
    if (m_loadId == -1)
        return;
    UpdateHeldLoad(dt);
    // The id is tested again because the hand may have been emptied while the load was being
    // moved.
    if (m_loadId == -1)
        return;
    // Set down where the arm left it, its body still off: the block.
    if (GetNodeItemValue() > info.m_frameToReleaseContainerForBlock)
        FinishAction();
}

void Boss02Arm::UpdateDie(const Boss02ArmPrototypeInfo& info, float dt)
{
    if (m_loadId == -1 && GetNodeItemValue() > info.m_frameToPickUpContainerForDie)
        if (BossMetalArmLoad* container = Container(m_containerId))
        {
            m_loadId = m_containerId;
            container->DisableBody();
        }
    if (m_loadId == -1)
        return;
    UpdateHeldLoad(dt);
    if (m_loadId == -1 || GetNodeItemValue() <= info.m_frameToReleaseContainerForDie)
        return;
    if (BossMetalArmLoad* container = Container(m_loadId))
    {
        // The body was off while the arm held the container; it is switched on before the velocity
        // is set, so that physics carries the throw onward.
        container->EnableBody();
        container->SetCollisionMode(LOAD_COLLISION_NORMAL);
        container->SetLinearVelocity(m_curLoadVelocity);
    }
    FinishAction();
}

void Boss02Arm::FinishAction()
{
    // The unsubscription needs the load's id, so it comes before the id is cleared. The event goes
    // last, so that whatever it sets off finds the hand empty and no action running.
    armcycle::PostDeathSubscription(GE_UNSUBSCRIBE, m_loadId, GetId());
    m_loadId = -1;
    StartAction(ARM_ACTION_NONE);
    SendEvent(GE_BOSS_ARM_ACTION_FINISHED, 0.0f, AIParam(), AIParam());
}

// ---- state

bool Boss02Arm::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!BossArm::LoadRuntimeFromXML(doc, element))
        return false;
    // Both values are needed to resume a block or a throw from a save: the action tells Update
    // which one to continue, and the id tells it what to pick up.
    ReadIntAttribute(m_customState, element, "CustomState");
    ReadIntAttribute(m_containerId, element, "ContainerId");
    return true;
}

bool Boss02Arm::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!BossArm::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "CustomState", m_customState);
    WriteIntAttribute(element, "ContainerId", m_containerId);
    return true;
}
