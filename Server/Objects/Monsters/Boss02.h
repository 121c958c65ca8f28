#pragma once
// Boss02: the walking second boss, a complex object whose body is never
// simulated. It stands on its part "PLATFORM", carries the arm "ARM" (a
// Boss02Arm) and owns one container, a BossMetalArmLoad child that sits on
// the platform.
//
// Its life is its list of stages. Asleep until an enemy player's vehicle
// comes within 100, it then has its arm set the container down as a block
// and walks from stage to stage; at each but the last it stands and its arm
// attacks with the stage's loads, until enough of them have exploded in the
// arm (GE_BOSS_CRITICAL_LOADS_EXPLODED). The last stage is its own starting
// place: there the arm throws the container, and when that is done
// (GE_BOSS_ARM_ACTION_FINISHED) the boss is dead. The script method
// "NextState" advances the same life by hand.
//
// The stages are world positions in a placed boss; a prototype's are
// relative to the placement and are turned once the boss stands where it
// was put (at the post-load step of a loaded boss, at the first update of
// one made at run time). The arm and the container are known by name and
// id and looked up on every use.
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Monsters/Boss02PrototypeInfo.h"

class Boss02Arm;
class VehiclePart;

class Boss02 : public ComplexPhysicObj
{
    DECLARE_RTCLASS(Boss02)
public:
    static const char* const kPlatformPart;    // "PLATFORM"
    static const char* const kArmPart;         // "ARM"
    static const char* const kContainerBone;   // "LP_LOAD01"
    static const char* const kSecondLoadBone;  // "LP_LOAD02"
    static const ScriptMethodBinding s_scriptMethods[];

    // The life states below 0 and from the stage count on.
    enum
    {
        STATE_ASLEEP = -2,
        STATE_BLOCKING = -1,
    };
    enum
    {
        MOVE_STANDING = 0,
        MOVE_WALKING = 1,
    };

    explicit Boss02(const Boss02PrototypeInfo* info);
    ~Boss02() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    // Obj's answer; the arm's 67 and 68 advance the life (answer 1).
    int ProcessEvent(const GameEventRecord& event) override;
    Boss02PrototypeInfo* GetPrototypeInfo() const override;
    // The physical update, then toward an enemy player's vehicle only: the
    // wake-up within 100, or a step of the walk.
    void Update(float frameTime, int updateMode) override;
    // The container: kept with its body off while the boss lives.
    bool AddChild(Obj* child) override;
    // Only the loads.
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;
    // The parts, then the container.
    void OnCreated() override;
    // The complex object's keys; saved "States" replace the prototype's;
    // then a container when the boss lives and has none.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // "NumState", "MoveState" (one other than 0 or 1 becomes 0, with a
    // line) and "Velocity", after the complex object's.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // A loaded boss's stages to world positions; the container on the
    // platform unless a saved game put it back itself.
    void PostLoadStep1() override;
    // A dead boss read from a level stays dead: arm in its end pose, no
    // container.
    void PostLoadStep2() override;
    // Always on the ground under the point.
    void SetPositionImpl(const CVector& position) override;

    // One step of the life, whatever the boss is doing.
    void NextState();
    // Walks to the stage position; one within sqrt(0.1) counts as reached.
    void MoveTo(const CVector& target);
    // The velocity of a walk to the target at the prototype's speed; false
    // when the target is reached (or not finite) or the speed is not finite
    // and positive, which counts as reached.
    bool WalkVelocity(const CVector& target, CVector& velocity) const;
    // 0 stands (then attacks at a stage, or goes on at the last), 1 walks.
    void SetMoveState(int state);
    // The container to the platform's load point.
    void PlaceContainer();

    // "ARM" among all parts and sub-parts; the second form the part map
    // only. Null without the part.
    Boss02Arm* GetArm() const;
    Boss02Arm* GetArmPart() const;
    VehiclePart* GetPlatform() const;
    // The arm's critical count times the prototype's stages; 0 without
    // prototype or arm.
    float GetMaxHealth() const;
    // What is left of it: the loads still to explode, from full while the
    // boss has not reached its first stage down to 0.
    float GetHealth() const;

    int GetNumState() const { return m_numState; }
    int GetMoveState() const { return m_moveState; }
    const CVector& GetVelocity() const { return m_velocity; }
    int GetContainerId() const { return m_containerId; }
    const Boss02StateList& GetStates() const { return m_states; }
    bool AreStagesPlaced() const { return m_stagesPlaced; }

private:
    int StageCount() const { return int(m_states.size()); }
    bool IsStage(int index) const { return index >= 0 && index < StageCount(); }
    // The prototype's relative stages turned by the placement, once.
    void PlaceStages();
    // Standing still without the stand's follow-up.
    void StopWalking();
    void PlayPlatform(int action);

    Boss02StateList m_states;
    int m_numState = STATE_ASLEEP;   // "NumState"
    int m_moveState = MOVE_STANDING; // "MoveState"
    CVector m_velocity{0, 0, 0};     // "Velocity"
    int m_containerId = -1;
    // The stages are world positions.
    bool m_stagesPlaced = false;
    // Read from a level or a save: placed by its post-load step.
    bool m_loaded = false;
};
