#pragma once
// BossArm: the animated arm of a boss machine, a vehicle part. It turns
// towards the player's vehicle, picks up explosive loads with its model,
// carries them on a bone and throws them at the player; loads that explode
// while it holds them are counted, and when enough have exploded it raises
// GE_BOSS_CRITICAL_LOADS_EXPLODED for its boss. The boss that owns the arm
// starts the cycle (SwitchAttackState), hands it its load prototypes and
// reads its counters; the arm's update runs the cycle every frame while the
// player's vehicle exists and is its enemy.
//
// The loads are game objects of the container, known to the arm only by
// id; a stale id counts as no load. Made only from its prototype.
#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/Monsters/BossArmPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"

class PhysicObj;

class BossArm : public VehiclePart
{
    DECLARE_RTCLASS(BossArm)
public:
    explicit BossArm(const BossArmPrototypeInfo* info);
    ~BossArm() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    // Obj's answer; a GE_OBJECT_DIE then goes to OnLoadExploded and
    // answers 1.
    int ProcessEvent(const GameEventRecord& event) override;
    BossArmPrototypeInfo* GetPrototypeInfo() const override;
    // The part's update, then one step of the cycle.
    void Update(float frameTime, int updateMode) override;
    // Obj's keys, then the rest direction: the current direction made
    // horizontal, which the part is turned to face.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The part's keys first. A loaded "CurAttackAction" outside the attacks
    // becomes -1 and an unknown "AttackState" ATTACK_STATE_IDLE, each with
    // a line.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Enters the state: IDLE lets a held load fall (collision mode
    // "explode"); CHARGING plays the charging action; ATTACKING draws an
    // attack and plays it. An arm without attacks stays charging.
    void SwitchAttackState(int state);
    // Turns the part about the vertical towards the direction, at most by
    // the turning speed times dt.
    void TurnTowards(const CVector& direction, float dt);
    // Moves the held load to the load point and measures its velocity
    // (above dt 0.001); a load that is gone is forgotten.
    void UpdateHeldLoad(float dt);
    void SetLoadPrototypes(const PrototypeIdList& ids) { m_loadProrotypeIds = ids; }
    // A load's death: counted, and the held load forgotten when it was the
    // one that died.
    void OnLoadExploded(const GameEventRecord& event);

    int GetNumExplodedLoads() const { return m_numExplodedLoads; }
    int GetLoadId() const { return m_loadId; }
    int GetAttackState() const { return m_attackState; }
    int GetCurAttackAction() const { return m_curAttackAction; }
    bool IsCurLoadExploded() const { return m_curLoadExploded; }
    float GetTurningSpeed() const { return m_turningSpeed; }
    const CVector& GetRestDirection() const { return m_restDirection; }
    const PrototypeIdList& GetLoadPrototypes() const { return m_loadProrotypeIds; }
    const CVector& GetCurLoadVelocity() const { return m_curLoadVelocity; }

protected:
    // The held load's object; null (and the id forgotten) when it is gone.
    PhysicObj* HeldLoad();
    // Picks up a load when none is held and the pick-up frame is passed.
    void TryPickUpLoad();
    // Lets the held load go towards the target with collision mode
    // "explode" and stops listening to its death.
    void ThrowLoad(const CVector& target);
    armcycle::CycleRefs Cycle()
    {
        return {m_loadId, m_attackState, m_curAttackAction, m_numExplodedLoads, m_curLoadExploded};
    }

    int m_loadId = -1;
    float m_turningSpeed = 0.5f;
    int m_attackState = ATTACK_STATE_IDLE;
    CVector m_restDirection{0, 0, 1};  // in the frame of the owning vehicle
    int m_curAttackAction = -1;
    int m_numExplodedLoads = 0;
    bool m_curLoadExploded = false;
    PrototypeIdList m_loadProrotypeIds;
    CVector m_curLoadVelocity{0, 0, 0};
    bool m_noAttackLogged = false;
};
