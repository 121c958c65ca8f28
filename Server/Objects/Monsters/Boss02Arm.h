#pragma once
// Boss02Arm: the arm "ARM" of the walking second boss. Everything a boss
// arm does stays; the boss also orders custom actions that run while the
// arm's attack cycle rests in ATTACK_STATE_NOTICED: following the boss's
// heading while it walks, lifting the boss's container and setting it down
// as a block, and at the boss's end lifting the container and throwing it.
// A finished block or throw is told to the boss with
// GE_BOSS_ARM_ACTION_FINISHED.
//
// The container is a game object known by id only. Made only from its
// prototype.
#include "Server/Objects/Monsters/Boss02ArmPrototypeInfo.h"
#include "Server/Objects/Monsters/BossArm.h"

// The custom actions.
enum Boss02ArmAction
{
    ARM_ACTION_NONE = 0,
    ARM_ACTION_MOVE = 1,
    ARM_ACTION_BLOCK = 2,
    ARM_ACTION_DIE = 3,
};

class Boss02Arm : public BossArm
{
    DECLARE_RTCLASS(Boss02Arm)
public:
    // The arm's resting loop, played from its start.
    static constexpr int kRestingAction = 5;

    explicit Boss02Arm(const Boss02ArmPrototypeInfo* info);
    ~Boss02Arm() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss02ArmPrototypeInfo* GetPrototypeInfo() const override;
    // The arm's update; then, while its cycle rests, the custom action.
    void Update(float frameTime, int updateMode) override;
    // The arm's keys, then "CustomState" and "ContainerId".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Any action but NONE parks the attack cycle in ATTACK_STATE_NOTICED and
    // plays the action's animation.
    void StartAction(int action);
    void TakeContainerForBlock(int containerId);
    // The attack cycle with these loads.
    void StartAttackStage(const PrototypeIdList& loads);
    // No loads, no action, the cycle idle (a held load falls).
    void StopAttacking();
    void StartDying();
    // The dying action ended at once: the arm in the die action's last
    // frame, no container, no action.
    void FinishDying();

    int GetCustomState() const { return m_customState; }
    int GetContainerId() const { return m_containerId; }

private:
    // (0, 0, 1) turned by the owner's rotation.
    CVector BossHeading() const;
    void UpdateBlock(const Boss02ArmPrototypeInfo& info, float dt);
    void UpdateDie(const Boss02ArmPrototypeInfo& info, float dt);
    // The container set down or thrown: no longer listened to, the action
    // over, the boss told.
    void FinishAction();

    int m_customState = ARM_ACTION_NONE;  // "CustomState"
    int m_containerId = -1;               // "ContainerId"
};
