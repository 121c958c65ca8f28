/*
 * Runs the charge-and-attack cycle of a boss arm and looks after the load it picks up, carries and
 * throws. CycleArm::StepCycle drives it frame by frame and changes state when the playing
 * animation changes, so the model must first have been linked by LinkCycleAnimations. The load is
 * held by id, with -1 for an empty hand, and FindLoad looks it up afresh at each use. A load's
 * death comes back through CountExplodedLoad, which updates the arm's own members through
 * CycleRefs. The remaining functions read prototype data, turn directions, place the load and save
 * or restore the cycle.
 */
#include "Server/Objects/Monsters/ArmCycle.h"

#include "Server/DataFile.h"
#include "Server/Relationship.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "Server/Objects/Base/Obj.h"
#include "core/AIParam.h"
#include "core/CheckedAttributes.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace armcycle {

namespace {

// Added under every square root of a length, so a zero vector stays zero.
// |c × t|² below this: the directions are parallel or opposite.
const float kParallelCross = 0.001f;

}  // namespace

void ReadAttackActions(XmlDocument* doc, XmlNode* element, AttackActionList& attacks)
{
    ref_ptr<XmlNode> list = FirstChildElement(doc, element, "AttackActions");
    if (!list)
        return;
    attacks.clear();
    ForEachChildElement(doc, list.get(), "Attack", [&](XmlNode* child) {
        AttackAction attack;
        ReadIntAttribute(attack.frameToReleaseLoad, child, "FrameToReleaseLoad");
        // An attack without "Action" is still added and keeps action id 0, so the attack indices
        // match the order of the elements.
        if (const char* action = child->GetAttribute("Action"))
            attack.actionId = GetAnimationIdByName(action);
        attacks.push_back(attack);
    });
}

// A missing host, models server, item or model gives null in the same way, and LinkCycleAnimations
// accepts that null.
AnimatedModel* FindAnimatedModel(const CStr& modelName)
{
    ServerHost* host = GetServerHost();
    ResourceServer* models = host ? host->GetServers().animatedModels : nullptr;
    if (!models)
        return nullptr;
    const int item = models->GetItemByName(modelName.c_str(), true);
    AnimatedModel* model = nullptr;
    if (item == -1 || !models->QueryItem(item, AMODEL_QUERY_MODEL, &model))
        return nullptr;
    return model;
}

int LinkCycleAnimations(AnimatedModel* model, const AttackActionList& attacks, const char* loadPointName)
{
    if (!model)
        return -1;
    for (const AttackAction& attack : attacks)
        model->SetNextSequence(attack.actionId, kChargingAction);
    const int bone = loadPointName ? model->GetBoneIdByName(loadPointName) : -1;
    // Charging gets no successor. Once it has played out, the reported animation is no longer
    // kChargingAction, which is what StepCycle waits for to begin an attack.
    model->SetNextSequence(kChargingAction, -1);
    return bone;
}

// A purely vertical vector has no horizontal part left, so TurnTowards finds no cross product for
// it and answers false.
CVector Flattened(const CVector& v)
{
    return CVector(v.x, 0.0f, v.z).GetNormalized();
}

CVector UnitTowards(const CVector& from, const CVector& to)
{
    const CVector d = to - from;
    return d.GetNormalized();
}

// Both directions lie in the ground plane, so their cross product is vertical and the turn is a
// pure yaw. From (0, 0, 1) towards (1, 0, 0) the axis is (0, 1, 0) and the angle 90 degrees; with
// maxAngle 0.1 the result moves 0.1 radian that way. The result is flattened too: any pitch in the
// current direction is lost.
bool TurnTowards(const CVector& current, const CVector& target, float maxAngle, CVector& turned)
{
    const CVector t = Flattened(target);
    const CVector c = Flattened(current);
    const CVector a = CrossProduct(c, t);
    const float cross = DotProduct(a, a);
    // Near-parallel vectors give a cross product too short to yield a dependable axis, so the
    // caller keeps its direction. Exactly opposite vectors end here as well, since no side to turn
    // to is preferred.
    if (cross < kParallelCross)
        return false;
    const CVector axis = a.GetNormalized();
    const float cosine = DotProduct(c, t);
    // acos answers NaN outside -1 to 1, and the clamp keeps rounding in the dot product from
    // reaching that.
    float angle = std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
    if (angle > maxAngle)
        angle = maxAngle;
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    turned = RotateVector(q, c);
    return true;
}

CMatrix LoadPointMatrix(SgAnimatedModelNode* node, int bone)
{
    if (!node)
        return CMatrix::Identity();
    const AnimatedModelInstance* instance = GetNodeInterface(node);
    const CMatrix local = instance ? instance->GetBoneMatrix(bone) : CMatrix::Identity();
    // The bone's matrix is relative to the model, so it is applied first and the node's world
    // matrix second; swapping the factors would misplace the load.
    return local * composite::GetNodeWorldMatrix(node);
}

void PlaceLoad(PhysicObj* load, const CMatrix& m)
{
    if (!load)
        return;
    load->SetPosition(MatrixTranslation(m));
    Quaternion rotation;
    rotation.FromMatrix(m);
    load->SetRotation(rotation);
}

PhysicObj* HostilePlayerVehicle(int belong)
{
    PhysicObj* vehicle = dynamic_cast<PhysicObj*>(DynamicScene::GetPlayerVehicle());
    if (!vehicle || !g_Relationship ||
        g_Relationship->GetRelation(belong, vehicle->GetBelong()) >= Relationship::LEVEL_NEUTRAL)
        return nullptr;
    return vehicle;
}

int DrawAttackIndex(int count)
{
    // Scales a draw of 0 to 32767 down to 0 to count - 1. With 3 attacks a draw of 20000 gives
    // 60000 >> 15 = 1, and the highest gives 98301 >> 15 = 2. The product is taken in 64 bits so
    // that a large count cannot overflow.
    return int((int64_t(count) * EngineRand()) >> 15);
}

// The receiver is the load to be listened to and the sender is the arm that listens.
void PostDeathSubscription(int eventId, int receiverId, int senderId)
{
    if (!g_ProcessManager)
        return;
    AIParam death;
    death.SetId(GE_OBJECT_DIE);
    g_ProcessManager->PostEvent(eventId, receiverId, senderId, 0.0f, death, AIParam(), 1);
}

void ParsePrototypeNames(const char* text, PrototypeIdList& ids)
{
    ids.clear();
    if (!text)
        return;
    std::vector<CStr> names;
    const CStr source(text);
    CStr::SplitByDelimiters(&source, names, " ");
    // An unknown name keeps its place as -1, so it still takes part in the draw of PickUpLoad.
    for (const CStr& name : names)
        ids.push_back(PrototypeIdOf(name));
}

CStr JoinPrototypeNames(const PrototypeIdList& ids)
{
    CStr text;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // The space goes only between names, so ParsePrototypeNames can split the text again.
        if (i)
            text += " ";
        text += G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(ids[i]) : CStr("Unknown");
    }
    return text;
}

}  // namespace armcycle

namespace armcycle {

// Besides looking up, this clears the caller's id when it no longer names a usable load, so later
// tests against -1 see an empty hand. The arm itself is ruled out, or a bad id could make it carry
// itself.
BossMetalArmLoad* FindLoad(int& loadId, const Obj& arm)
{
    if (loadId == -1)
        return nullptr;
    BossMetalArmLoad* load = ObjectOfClass<BossMetalArmLoad>(loadId);
    if (load && load != &arm)
        return load;
    // A gone load is the ordinary end of one; an id that names anything else
    // came from a save or a script, and carrying that object would drag it
    // into the arm's hand.
    if (Obj* other = ObjectOfClass<Obj>(loadId))
        KLOG(LOG_LEVEL_INFO, "Warning: " + arm.Describe() + ": key 'LoadId' value '" + CStr(loadId) + "' names " +
                                 other->Describe() + ", not a load; the arm holds none");
    loadId = -1;
    return nullptr;
}

int PickUpLoad(const PrototypeIdList& ids, int belong, int armId)
{
    if (ids.empty())
    {
        AssertFailed("!m_loadProrotypeIds.empty()", __FILE__, __LINE__);
        return -1;
    }
    if (!theObjects)
        return -1;
    const int prototype = ids[size_t(RandomInt(unsigned(ids.size())))];
    const int loadId = theObjects->CreateNewObject(prototype, CStr(), -1, belong);
    if (loadId == -1)
        return -1;
    BossMetalArmLoad* load = ObjectOfClass<BossMetalArmLoad>(loadId);
    if (!load)
    {
        // The arm could never find it again, so it would stay in the world.
        Obj* made = theObjects->GetEntityByObjId(loadId);
        KLOG(LOG_LEVEL_ERROR, "Error: load prototype " + CStr(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(prototype) : CStr(prototype)) +
                                  " makes no arm load: " + (made ? made->Describe() : CStr(loadId)));
        if (made)
            made->Remove();
        return -1;
    }
    // Done only after the class check, so the arm listens to nothing but real loads. The death
    // then reaches CountExplodedLoad.
    PostDeathSubscription(GE_SUBSCRIBE, loadId, armId);
    // While held, the load is moved by the arm and not by physics; ThrowLoad and DropLoad switch
    // the body on again.
    load->DisableBody();
    return loadId;
}

void ThrowLoad(int& loadId, const Obj& arm, const CVector& target)
{
    if (BossMetalArmLoad* load = FindLoad(loadId, arm))
    {
        load->EnableBody();
        // The speed does not depend on the distance: a target 10 m ahead along z gives about (0,
        // 0, 50). A target at the load's own position gives no velocity, and the load just falls.
        load->SetLinearVelocity(UnitTowards(load->GetPosition(), target) * kThrowSpeed);
        load->SetCollisionMode(LOAD_COLLISION_EXPLODE);
        // Ends the listening, so a thrown load is not meant to add to numExplodedLoads, whereas a
        // dropped one still does.
        PostDeathSubscription(GE_UNSUBSCRIBE, load->GetId(), arm.GetId());
    }
    loadId = -1;
}

void DropLoad(int& loadId, const Obj& arm)
{
    if (BossMetalArmLoad* load = FindLoad(loadId, arm))
    {
        load->EnableBody();
        load->SetCollisionMode(LOAD_COLLISION_EXPLODE);
    }
    loadId = -1;
}

// The cycle is passed by value, but its members are references, so the writes here reach the arm.
void CountExplodedLoad(const GameEventRecord& event, int armId, CycleRefs cycle)
{
    PostDeathSubscription(GE_UNSUBSCRIBE, event.m_senderId, armId);
    ++cycle.numExplodedLoads;
    // A load dropped earlier counts but leaves the one held now alone.
    if (cycle.loadId != -1 && event.m_senderId == cycle.loadId)
    {
        cycle.loadId = -1;
        // Keeps StepCycle from fetching a replacement in this charging phase; SwitchAttackState
        // clears it when the next one starts. If load 9 was dropped earlier and 12 is held, the
        // death of 9 only raises the count.
        cycle.curLoadExploded = true;
    }
}

void ReadCycleKeys(XmlNode* element, CycleRefs cycle, size_t attackCount, const Obj& object)
{
    const CStr owner = object.Describe();
    ReadObjectId(cycle.loadId, element, "LoadId", owner.c_str());
    ReadIntAttribute(cycle.attackState, element, "AttackState");
    ReadIntAttribute(cycle.curAttackAction, element, "CurAttackAction");
    ReadClampedInt(cycle.numExplodedLoads, element, "NumExplodedLoads", 0, INT_MAX, owner.c_str());
    XmlGetAttributeBool(cycle.curLoadExploded, element, "CurLoadExploded");
    // The checks follow the reading because a saved value may not fit the enum or the prototype's
    // present attacks.
    if (cycle.attackState < ATTACK_STATE_IDLE || cycle.attackState > ATTACK_STATE_ATTACKING)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown AttackState " + CStr(cycle.attackState) + " of " + object.Describe());
        cycle.attackState = ATTACK_STATE_IDLE;
    }
    const int action = cycle.curAttackAction;
    // With 3 attacks, -1 to 2 pass and 3 becomes -1. An attacking arm left with -1 throws nothing
    // but still returns to charging when its animation does.
    if (action != -1 && (action < 0 || size_t(action) >= attackCount))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: CurAttackAction " + CStr(action) + " outside the attacks of " + object.Describe());
        cycle.curAttackAction = -1;
    }
}

// The names must match those in ReadCycleKeys, which keeps the current value for a missing key.
void WriteCycleKeys(XmlNode* element, const CycleRefs& cycle)
{
    WriteIntAttribute(element, "LoadId", cycle.loadId);
    WriteIntAttribute(element, "AttackState", cycle.attackState);
    WriteIntAttribute(element, "CurAttackAction", cycle.curAttackAction);
    WriteIntAttribute(element, "NumExplodedLoads", cycle.numExplodedLoads);
    WriteBoolAttribute(element, "CurLoadExploded", cycle.curLoadExploded);
}

void CycleArm::SwitchAttackState(int state)
{
    const AttackActionList* attacks = CycleAttacks();
    if (state == ATTACK_STATE_ATTACKING && (!attacks || attacks->empty()))
    {
        // Nothing to attack with: the arm goes on charging.
        if (!m_noAttackLogged)
            KLOG(LOG_LEVEL_ERROR, "Error: boss arm has no attack actions: " + m_self.Describe());
        m_noAttackLogged = true;
        // The recursion goes one level deep, since CHARGING never enters this branch. An arm
        // already charging is left alone, so its action is not restarted each time StepCycle asks
        // for an attack.
        if (m_attackState != ATTACK_STATE_CHARGING)
            SwitchAttackState(ATTACK_STATE_CHARGING);
        return;
    }
    m_attackState = state;
    // Cleared for every state, so an index from the previous attack cannot outlive it.
    m_curAttackAction = -1;
    switch (state)
    {
    case ATTACK_STATE_CHARGING:
        KLOG(LOG_LEVEL_INFO, "Boss is charging");
        PlayCycleAction(kChargingAction);
        // A new charging phase may pick up a load again.
        m_curLoadExploded = false;
        break;
    case ATTACK_STATE_ATTACKING:
        KLOG(LOG_LEVEL_INFO, "Boss is attacking");
        m_curAttackAction = DrawAttackIndex(int(attacks->size()));
        PlayCycleAction((*attacks)[size_t(m_curAttackAction)].actionId);
        break;
    default:
        EnterOtherState(state);
        break;
    }
}

void CycleArm::StepCycle(const CVector& restDirection, const CVector& toPlayer, const CVector& target,
                         int frameToPickUpLoad, float dt)
{
    if (m_attackState == ATTACK_STATE_CHARGING)
    {
        TurnTowards(restDirection, dt);
        // The comparison is strict: with a pick-up frame of 10 the first try comes at frame 11.
        // While the hand stays empty the try is repeated on each later step.
        if (m_loadId == -1 && !m_curLoadExploded && CycleFrame() > frameToPickUpLoad)
            TryPickUpLoad();
        // Tested again because TryPickUpLoad may just have filled the hand; the new load is then
        // placed in the same frame.
        if (m_loadId != -1)
            UpdateHeldLoad(dt);
        if (CycleAnimation() != kChargingAction)
            SwitchAttackState(ATTACK_STATE_ATTACKING);
    }
    else if (m_attackState == ATTACK_STATE_ATTACKING)
    {
        TurnTowards(toPlayer, dt);
        // The load is carried along before the release test, so a throw starts from where the hand
        // is now.
        if (m_loadId != -1)
            UpdateHeldLoad(dt);
        const AttackActionList* attacks = CycleAttacks();
        // Guards the indexing below against a missing prototype and an index of -1 or one past the
        // list, as a restored state can have.
        const bool attackKnown = attacks && m_curAttackAction >= 0 && size_t(m_curAttackAction) < attacks->size();
        // A release frame of 20 throws at the first step that sees frame 21 or later. The throw
        // sets m_loadId to -1, so it happens once per attack.
        if (m_loadId != -1 && attackKnown && CycleFrame() > (*attacks)[size_t(m_curAttackAction)].frameToReleaseLoad)
            ThrowLoad(target);
        // Dead by now when the throw's explosion was the last.
        if (!m_self.IsRemoved() && CycleAnimation() == kChargingAction)
            SwitchAttackState(ATTACK_STATE_CHARGING);
    }
}

}  // namespace armcycle
