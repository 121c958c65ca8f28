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

class BossArm : public VehiclePart, public armcycle::CycleArm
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

    // SwitchAttackState (the cycle's): IDLE here lets a held load fall
    // (collision mode "explode").
    // Turns the part about the vertical towards the direction, at most by
    // the turning speed times dt.
    void TurnTowards(const CVector& direction, float dt) override;
    // Moves the held load to the load point and measures its velocity
    // (above dt 0.001); a load that is gone is forgotten.
    void UpdateHeldLoad(float dt) override;
    void SetLoadPrototypes(const PrototypeIdList& ids) { m_loadProrotypeIds = ids; }
    // A load's death: counted, and the held load forgotten when it was the
    // one that died.
    void OnLoadExploded(const GameEventRecord& event);

    float GetTurningSpeed() const { return m_turningSpeed; }
    const CVector& GetRestDirection() const { return m_restDirection; }
    const PrototypeIdList& GetLoadPrototypes() const { return m_loadProrotypeIds; }
    const CVector& GetCurLoadVelocity() const { return m_curLoadVelocity; }

protected:
    const AttackActionList* CycleAttacks() const override;
    int CycleFrame() const override { return GetNodeItemValue(); }
    int CycleAnimation() const override { return GetCurrentAnimation(); }
    void PlayCycleAction(int action) override { SetAnimAction(action, false); }
    // Picks up a load of the arm's own list.
    void TryPickUpLoad() override;
    void EnterOtherState(int state) override;

    float m_turningSpeed = 0.5f;
    CVector m_restDirection{0, 0, 1};  // in the frame of the owning vehicle
    PrototypeIdList m_loadProrotypeIds;
    CVector m_curLoadVelocity{0, 0, 0};
};
