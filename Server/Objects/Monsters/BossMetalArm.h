#pragma once
// BossMetalArm: a boss of its own, a single animated arm standing in the
// ground. It notices the player's vehicle when it comes closer than 100,
// then runs the arms' attack cycle (charge, pick up a load, attack, throw
// it) with its own body and node until enough loads have exploded while it
// held them; then it dies and leaves a broken model behind. Its body is
// disabled (it neither falls nor is pushed) and it stands 3.5 below the
// ground wherever it is placed.
//
// Loads are game objects of the container, known by id only. Made only
// from its prototype; scripts may kill it ("Die").
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/Monsters/BossMetalArmPrototypeInfo.h"

class BossMetalArm : public SimplePhysicObj, public armcycle::CycleArm
{
    DECLARE_RTCLASS(BossMetalArm)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    explicit BossMetalArm(const BossMetalArmPrototypeInfo* info);
    ~BossMetalArm() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    // Obj's answer; a GE_OBJECT_DIE then goes to OnLoadExploded and
    // answers 1.
    int ProcessEvent(const GameEventRecord& event) override;
    BossMetalArmPrototypeInfo* GetPrototypeInfo() const override;
    // The simple object's update, then one step of the life and the cycle
    // while the arm is alive and the player's vehicle is its enemy.
    void Update(float frameTime, int updateMode) override;
    // It takes no children.
    bool CanHaveChild(const rtClass* childClass) const override;
    // The object's keys, then the rest direction: the current direction
    // made horizontal, which the arm is turned to face.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // A loaded "CurAttackAction" outside the attacks becomes -1 and an
    // unknown "AttackState" ATTACK_STATE_IDLE, each with a line.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // On the ground under the point, then 3.5 lower.
    void SetPositionImpl(const CVector& position) override;

    // SwitchAttackState (the cycle's): NOTICED here goes on to CHARGING at
    // once when the node has no animation.
    void TurnTowards(const CVector& direction, float dt) override;
    void UpdateHeldLoad(float dt) override;
    void OnLoadExploded(const GameEventRecord& event);
    // Explosion effect, removal and the broken model, which takes the
    // node over. Nothing once the arm is removed.
    void Die();

    // The frame of the node's animation; 0 without one.
    int GetCurrentFrame() const;
    float GetNumExplodedLoadsToDie() const;
    float GetNumLoadsLeftToDie() const;

    const CVector& GetRestDirection() const { return m_restDirection; }

private:
    const AttackActionList* CycleAttacks() const override;
    int CycleFrame() const override { return GetCurrentFrame(); }
    int CycleAnimation() const override;
    void PlayCycleAction(int action) override { SetNodeAction(action, false); }
    void TryPickUpLoad() override;
    void EnterOtherState(int state) override;

    float m_turningSpeed = 0.5f;
    CVector m_restDirection{0, 0, 0};  // a world direction
};
