#pragma once
// The attack cycle that the boss arms share: the attack records read from a
// prototype, the model step that links the animations into the cycle, the
// turn towards a direction, the matrix of the bone that carries a load and
// the subscription to a load's death.
//
// The cycle runs on the animation alone: after every attack animation the
// model goes on with the charging action 1, and action 1 holds its last
// frame and is then reported as finished, so charging ends when action 1
// has played out and an attack ends when it hands over to action 1.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

class AnimatedModel;
class PhysicObj;
class SgAnimatedModelNode;
class XmlDocument;
class XmlNode;

// One attack of an arm: its animation action and the frame after which the
// load leaves the arm.
struct AttackAction
{
    int32_t frameToReleaseLoad = 0;  // "FrameToReleaseLoad"
    int32_t actionId = 0;            // "Action", an animation name
};

typedef std::vector<AttackAction, KernelAllocator<AttackAction>> AttackActionList;
typedef std::vector<int, KernelAllocator<int>> PrototypeIdList;

// The attack states of an arm.
enum AttackState
{
    ATTACK_STATE_IDLE = 0,
    ATTACK_STATE_NOTICED = 1,
    ATTACK_STATE_CHARGING = 2,
    ATTACK_STATE_ATTACKING = 3,
};

// How a load meets what it touches.
enum LoadCollisionMode
{
    LOAD_COLLISION_NONE = 0,     // no contact with anything
    LOAD_COLLISION_NORMAL = 1,   // contacts as any body
    LOAD_COLLISION_EXPLODE = 2,  // explodes on its first contact
};

namespace armcycle {

// The animation action every arm charges with.
const int kChargingAction = 1;
// The speed a load is thrown with, m/s.
const float kThrowSpeed = 50.0f;

// The "Attack" children of the element's "AttackActions" child, each into a
// zeroed record, in document order; the list is emptied first. Without an
// "AttackActions" child the list is kept.
void ReadAttackActions(XmlDocument* doc, XmlNode* element, AttackActionList& attacks);

// The animated model of the models server's item of the name; null when the
// server does not hold it.
AnimatedModel* FindAnimatedModel(const CStr& modelName);
// Links the model's animations into the cycle: every attack hands over to
// the charging action, which holds its last frame; answers the bone id of
// the load point (-1 without the bone or without the model).
int LinkCycleAnimations(AnimatedModel* model, const AttackActionList& attacks, const char* loadPointName);

// v with its height set to 0, then normalised (CVector::GetNormalized).
CVector Flattened(const CVector& v);
// The unit vector from one point to another (the length taken with the
// same small term added, so equal points give the zero vector).
CVector UnitTowards(const CVector& from, const CVector& to);
// The current forward direction turned about the vertical towards the
// target direction by at most maxAngle (both flattened first). False, and
// nothing written, when the two are within about 1.8 degrees of parallel
// or opposite.
bool TurnTowards(const CVector& current, const CVector& target, float maxAngle, CVector& turned);

// The matrix of the bone in the node's animation instance (the model's root
// matrix for bone -1, the identity without instance) times the node's world
// matrix; the identity without node.
CMatrix LoadPointMatrix(SgAnimatedModelNode* node, int bone);
// The load to the matrix's translation and rotation.
void PlaceLoad(PhysicObj* load, const CMatrix& m);

// The number of attacks times the engine generator's draw, >> 15.
int DrawAttackIndex(int count);

// The player's vehicle when it is a physical object that the belong is
// hostile to; null otherwise (no player, no relationships, neutral or
// allied), which freezes an arm's cycle.
PhysicObj* HostilePlayerVehicle(int belong);

// Posts the event (GE_SUBSCRIBE or GE_UNSUBSCRIBE) to the receiver with
// GE_OBJECT_DIE as its first parameter: delay 0, one frame.
void PostDeathSubscription(int eventId, int receiverId, int senderId);

// The names split at spaces, each turned into a prototype id (an unknown
// name gives -1 and the prototype manager's line); and back, an invalid id
// written "Unknown".
void ParsePrototypeNames(const char* text, PrototypeIdList& ids);
CStr JoinPrototypeNames(const PrototypeIdList& ids);

}  // namespace armcycle

class BossMetalArmLoad;
class Obj;
struct GameEventRecord;

namespace armcycle {

// What both arms keep of their cycle, in their own members.
struct CycleRefs
{
    int& loadId;
    int& attackState;
    int& curAttackAction;
    int& numExplodedLoads;
    bool& curLoadExploded;
};

// The held load's object; null, and the id forgotten, when it is gone or
// when the id names anything but a live arm load other than the arm (an id
// from a save or a script; that case logs a line naming both).
BossMetalArmLoad* FindLoad(int& loadId, const Obj& arm);
// A load of a prototype drawn from the list, of the arm's belong: listened
// to and its body disabled; -1 when the prototype makes none, or makes an
// object that is no arm load (removed again, with a line). An empty list is
// a fatal data error ("!m_loadProrotypeIds.empty()").
int PickUpLoad(const PrototypeIdList& ids, int belong, int armId);
// The load's body on, its velocity the unit direction to the target times
// kThrowSpeed, its collision mode "explode"; the arm stops listening to it
// and forgets it.
void ThrowLoad(int& loadId, const Obj& arm, const CVector& target);
// Lets a load fall: its body on and its collision mode "explode"; the arm
// still listens to it.
void DropLoad(int& loadId, const Obj& arm);
// A load's death reached the arm: no longer listened to, counted, and the
// held load forgotten (the charging phase's load spent) only when it was
// the one that died.
void CountExplodedLoad(const GameEventRecord& event, int armId, CycleRefs cycle);

// The run-time keys both arms share: "LoadId", "AttackState",
// "CurAttackAction", "NumExplodedLoads" and "CurLoadExploded"; a missing
// key keeps the member. A loaded state is put right: an attack state
// outside 0 .. 3 becomes ATTACK_STATE_IDLE and an attack index outside the
// attacks -1, each with a line naming the object; a "LoadId" that is no
// object id is refused and a negative count clamped at 0 (the checked
// readers' lines). What the load id names is checked where it is used.
void ReadCycleKeys(XmlNode* element, CycleRefs cycle, size_t attackCount, const Obj& object);
void WriteCycleKeys(XmlNode* element, const CycleRefs& cycle);

// The charge-and-attack cycle both arms run, written once: the states,
// the step of the two states they share, and the members those keep. Each
// arm answers how it reads and plays its animation, turns, carries and picks
// up a load, and what its other states do.
class CycleArm
{
public:
    virtual ~CycleArm() = default;

    // Enters the state: CHARGING plays the charging action; ATTACKING draws
    // an attack and plays it (an arm without attacks stays charging, with
    // one line); any other state goes to EnterOtherState.
    void SwitchAttackState(int state);

    int GetLoadId() const { return m_loadId; }
    int GetAttackState() const { return m_attackState; }
    int GetCurAttackAction() const { return m_curAttackAction; }
    int GetNumExplodedLoads() const { return m_numExplodedLoads; }
    bool IsCurLoadExploded() const { return m_curLoadExploded; }

protected:
    explicit CycleArm(Obj& self) : m_self(self) {}

    // The prototype's attacks; null without a prototype.
    virtual const AttackActionList* CycleAttacks() const = 0;
    // The frame of the current animation, and the animation itself.
    virtual int CycleFrame() const = 0;
    virtual int CycleAnimation() const = 0;
    virtual void PlayCycleAction(int action) = 0;
    virtual void TurnTowards(const CVector& direction, float dt) = 0;
    virtual void UpdateHeldLoad(float dt) = 0;
    virtual void TryPickUpLoad() = 0;
    virtual void EnterOtherState(int state) { (void)state; }

    // One frame of the charging or attacking state: turns to the rest
    // direction while charging (picking up a load after the pick-up frame)
    // and to the player while attacking (throwing the load at the target
    // after the attack's release frame); each hands over to the other when
    // its animation does. Other states are left to the arm.
    void StepCycle(const CVector& restDirection, const CVector& toPlayer, const CVector& target,
                   int frameToPickUpLoad, float dt);
    void ThrowLoad(const CVector& target) { armcycle::ThrowLoad(m_loadId, m_self, target); }
    BossMetalArmLoad* HeldLoad() { return FindLoad(m_loadId, m_self); }
    CycleRefs Cycle() { return {m_loadId, m_attackState, m_curAttackAction, m_numExplodedLoads, m_curLoadExploded}; }

    int m_loadId = -1;
    int m_attackState = ATTACK_STATE_IDLE;
    int m_curAttackAction = -1;
    int m_numExplodedLoads = 0;
    bool m_curLoadExploded = false;

private:
    Obj& m_self;
    bool m_noAttackLogged = false;
};

}  // namespace armcycle
