#include "Server/Objects/Monsters/ArmCycle.h"

#include "Server/DataFile.h"
#include "Server/Relationship.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "Server/Objects/Base/Obj.h"
#include "core/AIParam.h"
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
        if (const char* action = child->GetAttribute("Action"))
            attack.actionId = GetAnimationIdByName(action);
        attacks.push_back(attack);
    });
}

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
    model->SetNextSequence(kChargingAction, -1);
    return bone;
}

CVector Flattened(const CVector& v)
{
    return CVector(v.x, 0.0f, v.z).GetNormalized();
}

CVector UnitTowards(const CVector& from, const CVector& to)
{
    const CVector d = to - from;
    return d.GetNormalized();
}

bool TurnTowards(const CVector& current, const CVector& target, float maxAngle, CVector& turned)
{
    const CVector t = Flattened(target);
    const CVector c = Flattened(current);
    const CVector a = CrossProduct(c, t);
    const float cross = DotProduct(a, a);
    if (cross < kParallelCross)
        return false;
    const CVector axis = a.GetNormalized();
    const float cosine = DotProduct(c, t);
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
    return int((int64_t(count) * EngineRand()) >> 15);
}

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
    for (const CStr& name : names)
        ids.push_back(G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1);
}

CStr JoinPrototypeNames(const PrototypeIdList& ids)
{
    CStr text;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (i)
            text += " ";
        text += G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(ids[i]) : CStr("Unknown");
    }
    return text;
}

}  // namespace armcycle

namespace armcycle {

PhysicObj* FindLoad(int& loadId)
{
    if (loadId == -1)
        return nullptr;
    PhysicObj* load = theObjects ? dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(loadId)) : nullptr;
    if (!load)
        loadId = -1;
    return load;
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
    PostDeathSubscription(GE_SUBSCRIBE, loadId, armId);
    if (PhysicObj* load = dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(loadId)))
        load->DisableBody();
    return loadId;
}

void ThrowLoad(int& loadId, int armId, const CVector& target)
{
    if (PhysicObj* load = FindLoad(loadId))
    {
        load->EnableBody();
        load->SetLinearVelocity(UnitTowards(load->GetPosition(), target) * kThrowSpeed);
        if (BossMetalArmLoad* armLoad = dynamic_cast<BossMetalArmLoad*>(load))
            armLoad->SetCollisionMode(LOAD_COLLISION_EXPLODE);
    }
    PostDeathSubscription(GE_UNSUBSCRIBE, loadId, armId);
    loadId = -1;
}

void DropLoad(int& loadId)
{
    if (PhysicObj* load = FindLoad(loadId))
    {
        load->EnableBody();
        if (BossMetalArmLoad* armLoad = dynamic_cast<BossMetalArmLoad*>(load))
            armLoad->SetCollisionMode(LOAD_COLLISION_EXPLODE);
    }
    loadId = -1;
}

void CountExplodedLoad(const GameEventRecord& event, int armId, CycleRefs cycle)
{
    PostDeathSubscription(GE_UNSUBSCRIBE, event.m_senderId, armId);
    ++cycle.numExplodedLoads;
    // A load dropped earlier counts but leaves the one held now alone.
    if (cycle.loadId != -1 && event.m_senderId == cycle.loadId)
    {
        cycle.loadId = -1;
        cycle.curLoadExploded = true;
    }
}

void ReadCycleKeys(XmlNode* element, CycleRefs cycle, size_t attackCount, const Obj& object)
{
    ReadIntAttribute(cycle.loadId, element, "LoadId");
    ReadIntAttribute(cycle.attackState, element, "AttackState");
    ReadIntAttribute(cycle.curAttackAction, element, "CurAttackAction");
    ReadIntAttribute(cycle.numExplodedLoads, element, "NumExplodedLoads");
    XmlGetAttributeBool(cycle.curLoadExploded, element, "CurLoadExploded");
    if (cycle.attackState < ATTACK_STATE_IDLE || cycle.attackState > ATTACK_STATE_ATTACKING)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown AttackState " + CStr(cycle.attackState) + " of " + object.Describe());
        cycle.attackState = ATTACK_STATE_IDLE;
    }
    const int action = cycle.curAttackAction;
    if (action != -1 && (action < 0 || size_t(action) >= attackCount))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: CurAttackAction " + CStr(action) + " outside the attacks of " + object.Describe());
        cycle.curAttackAction = -1;
    }
}

void WriteCycleKeys(XmlNode* element, const CycleRefs& cycle)
{
    WriteIntAttribute(element, "LoadId", cycle.loadId);
    WriteIntAttribute(element, "AttackState", cycle.attackState);
    WriteIntAttribute(element, "CurAttackAction", cycle.curAttackAction);
    WriteIntAttribute(element, "NumExplodedLoads", cycle.numExplodedLoads);
    WriteBoolAttribute(element, "CurLoadExploded", cycle.curLoadExploded);
}

}  // namespace armcycle
