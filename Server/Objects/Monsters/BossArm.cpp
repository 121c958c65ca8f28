/*
 * Connects a vehicle part to the shared load-throwing cycle. Update supplies the cycle with a rest
 * direction, the way to the player and the frame time; the cycle calls back through the overrides
 * here to turn the arm, pick up a load and carry it. Death events of loads come in through
 * ProcessEvent, raise the shared counter and may end in an event for the boss. The held load is
 * kept as an id and looked up again on each use.
 */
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
    : VehiclePart(info), CycleArm(static_cast<Obj&>(*this)), m_turningSpeed(info ? info->m_turningSpeed : 0.5f)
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
    // The base class sees every event first, but its answer to a death is replaced by 1.
    const int answer = VehiclePart::ProcessEvent(event);
    if (event.m_eventId != GE_OBJECT_DIE)
        return answer;
    OnLoadExploded(event);
    return 1;
}

// ---- the cycle

const AttackActionList* BossArm::CycleAttacks() const
{
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    return info ? &info->m_attacks : nullptr;
}

void BossArm::EnterOtherState(int state)
{
    // Still listened to: a load dropped here counts when it explodes.
    if (state == ATTACK_STATE_IDLE)
        armcycle::DropLoad(m_loadId, *this);
}

void BossArm::Update(float frameTime, int updateMode)
{
    VehiclePart::Update(frameTime, updateMode);
    PhysicObj* vehicle = armcycle::HostilePlayerVehicle(GetBelong());
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    if (!vehicle || !info)
        return;
    PhysicObj* owner = GetOwner();
    // The rest direction is stored relative to the owner, so it is turned into the world each
    // frame and follows the boss as it rotates. With the owner a quarter turn round, a rest of (0,
    // 0, 1) points along the x axis. An arm without an owner uses it as a world direction.
    const CVector rest = owner ? RotateVector(owner->GetRotation(), m_restDirection) : m_restDirection;
    StepCycle(rest, vehicle->GetPosition() - GetPosition(), vehicle->GetPosition(), info->m_frameToPickUpLoad,
              frameTime);
}

void BossArm::TurnTowards(const CVector& direction, float dt)
{
    CVector turned;
    // The step limit is an angle: 0.5 radians per second over 0.1 s allows 0.05 radians. The
    // result is used only when the helper reports a turn.
    if (armcycle::TurnTowards(GetModelDirection(), direction, m_turningSpeed * dt, turned))
        SetDirection(turned);
}

void BossArm::UpdateHeldLoad(float dt)
{
    PhysicObj* load = HeldLoad();
    if (!load)
        return;
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    const CMatrix m = armcycle::LoadPointMatrix(GetNode(), info ? info->m_loadPoint : -1);
    // Measured before the load is placed, because afterwards the distance would be zero. A move of
    // 0.2 in 0.05 s gives a speed of 4. On a very short frame the last velocity is kept, as
    // dividing by almost nothing would give a huge one.
    if (dt > 0.001f)
        m_curLoadVelocity = (MatrixTranslation(m) - load->GetPosition()) * (1.0f / dt);
    armcycle::PlaceLoad(load, m);
}

void BossArm::TryPickUpLoad()
{
    m_loadId = armcycle::PickUpLoad(m_loadProrotypeIds, GetBelong(), GetId());
}

void BossArm::OnLoadExploded(const GameEventRecord& event)
{
    armcycle::CountExplodedLoad(event, GetId(), Cycle());
    const BossArmPrototypeInfo* info = GetPrototypeInfo();
    if (info && m_numExplodedLoads >= info->m_criticalNumExplodedLoads)
    {
        // Cleared before the event, so each announcement needs a full new set: with a critical
        // number of 3, the third and the sixth counted explosion raise it.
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
    // The arm turns about the vertical only, so the rest direction must have no tilt for it to be
    // reachable.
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
    // This is the bound for the saved attack index; without a prototype it is 0, so no index is
    // accepted.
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
    // The list is given to the arm at run time and cannot be recovered from its prototype, so it
    // is saved here, as names.
    if (!m_loadProrotypeIds.empty())
        WriteStringAttribute(element, "LoadPrototypes", armcycle::JoinPrototypeNames(m_loadProrotypeIds));
    return true;
}
