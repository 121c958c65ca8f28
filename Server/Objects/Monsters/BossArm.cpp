#include "Server/Objects/Monsters/BossArm.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

MONSTER_RTCLASS(BossArm, VehiclePart, nullptr)

BossArm::BossArm(const BossArmPrototypeInfo* info)
    : VehiclePart(info), m_turningSpeed(info ? info->m_turningSpeed : 0.5f)
{
}

BossArm::~BossArm() {}

Object* BossArm::Clone()
{
    return monsters::RefuseClone();
}

BossArmPrototypeInfo* BossArm::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<BossArmPrototypeInfo>(this);
}

int BossArm::ProcessEvent(const GameEventRecord& event)
{
    const int answer = VehiclePart::ProcessEvent(event);
    if (event.m_eventId != GE_OBJECT_DIE)
        return answer;
    OnLoadExploded(event);
    return 1;
}

// ---- the cycle

void BossArm::SwitchAttackState(int state)
{
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    if (state == ATTACK_STATE_ATTACKING && (!info || info->m_attacks.empty()))
    {
        // Nothing to attack with: the arm goes on charging.
        if (!m_noAttackLogged)
            KLOG(LOG_LEVEL_ERROR, "Error: boss arm has no attack actions: " + Describe());
        m_noAttackLogged = true;
        if (m_attackState != ATTACK_STATE_CHARGING)
            SwitchAttackState(ATTACK_STATE_CHARGING);
        return;
    }
    m_attackState = state;
    m_curAttackAction = -1;
    switch (state)
    {
    case ATTACK_STATE_IDLE:
        // Still listened to: a load dropped here counts when it explodes.
        armcycle::DropLoad(m_loadId);
        break;
    case ATTACK_STATE_CHARGING:
        KLOG(LOG_LEVEL_INFO, "Boss is charging");
        SetAnimAction(armcycle::kChargingAction, false);
        m_curLoadExploded = false;
        break;
    case ATTACK_STATE_ATTACKING:
        KLOG(LOG_LEVEL_INFO, "Boss is attacking");
        m_curAttackAction = armcycle::DrawAttackIndex(int(info->m_attacks.size()));
        SetAnimAction(info->m_attacks[size_t(m_curAttackAction)].actionId, false);
        break;
    default:
        break;
    }
}

void BossArm::Update(float frameTime, int updateMode)
{
    VehiclePart::Update(frameTime, updateMode);
    PhysicObj* vehicle = armcycle::HostilePlayerVehicle(GetBelong());
    if (!vehicle)
        return;
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    const CVector toPlayer = vehicle->GetPosition() - GetPosition();
    if (m_attackState == ATTACK_STATE_CHARGING)
    {
        PhysicObj* owner = GetOwner();
        const CVector rest = owner ? RotateVector(owner->GetRotation(), m_restDirection) : m_restDirection;
        TurnTowards(rest, frameTime);
        if (m_loadId == -1 && !m_curLoadExploded && GetNodeItemValue() > info->m_frameToPickUpLoad)
            TryPickUpLoad();
        if (m_loadId != -1)
            UpdateHeldLoad(frameTime);
        if (GetCurrentAnimation() != armcycle::kChargingAction)
            SwitchAttackState(ATTACK_STATE_ATTACKING);
    }
    else if (m_attackState == ATTACK_STATE_ATTACKING)
    {
        TurnTowards(toPlayer, frameTime);
        if (m_loadId != -1)
            UpdateHeldLoad(frameTime);
        const bool attackKnown = m_curAttackAction >= 0 && size_t(m_curAttackAction) < info->m_attacks.size();
        if (m_loadId != -1 && attackKnown &&
            GetNodeItemValue() > info->m_attacks[size_t(m_curAttackAction)].frameToReleaseLoad)
            ThrowLoad(vehicle->GetPosition());
        if (GetCurrentAnimation() == armcycle::kChargingAction)
            SwitchAttackState(ATTACK_STATE_CHARGING);
    }
}

void BossArm::TurnTowards(const CVector& direction, float dt)
{
    CVector turned;
    if (armcycle::TurnTowards(GetModelDirection(), direction, m_turningSpeed * dt, turned))
        SetDirection(turned);
}

PhysicObj* BossArm::HeldLoad()
{
    return armcycle::FindLoad(m_loadId);
}

void BossArm::UpdateHeldLoad(float dt)
{
    PhysicObj* load = HeldLoad();
    if (!load)
        return;
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    const CMatrix m = armcycle::LoadPointMatrix(GetNode(), info ? info->m_loadPoint : -1);
    if (dt > 0.001f)
        m_curLoadVelocity = (MatrixTranslation(m) - load->GetPosition()) * (1.0f / dt);
    armcycle::PlaceLoad(load, m);
}

void BossArm::TryPickUpLoad()
{
    m_loadId = armcycle::PickUpLoad(m_loadProrotypeIds, GetBelong(), GetId());
}

void BossArm::ThrowLoad(const CVector& target)
{
    armcycle::ThrowLoad(m_loadId, GetId(), target);
}

void BossArm::OnLoadExploded(const GameEventRecord& event)
{
    armcycle::CountExplodedLoad(event, GetId(), Cycle());
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    if (info && m_numExplodedLoads >= info->m_criticalNumExplodedLoads)
    {
        m_numExplodedLoads = 0;
        SendEvent(GE_BOSS_CRITICAL_LOADS_EXPLODED, 0.0f, AIParam(), AIParam());
    }
}

// ---- state

bool BossArm::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::LoadFromXML(doc, element))
        return false;
    m_restDirection = GetDirection();
    m_restDirection.y = 0.0f;
    SetDirection(m_restDirection);
    return true;
}

bool BossArm::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeVector(element, "CurLoadVelocity", m_curLoadVelocity);
    armcycle::ParsePrototypeNames(element->GetAttribute("LoadPrototypes"), m_loadProrotypeIds);
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    const size_t attacks = info ? info->m_attacks.size() : 0;
    armcycle::ReadCycleKeys(element, Cycle(), attacks, *this);
    return true;
}

bool BossArm::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::SaveRuntimeToXML(doc, element))
        return false;
    armcycle::WriteCycleKeys(element, Cycle());
    WriteVectorAttribute(element, "CurLoadVelocity", m_curLoadVelocity);
    if (!m_loadProrotypeIds.empty())
        WriteStringAttribute(element, "LoadPrototypes", armcycle::JoinPrototypeNames(m_loadProrotypeIds));
    return true;
}
