// Vehicle: the death (statistics, effect, chest, parts thrown, blown and
// burnt by the killing damage type, the player's hooks) and the wreck that
// goes on burning until it is out of sight.
#include "Server/Objects/Vehicle.h"

#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/IntersectionManager.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Wheel.h"
#include "Server/Server.h"
#include "Server/Statistic/StatisticKinds.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/Random.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <vector>

namespace {

const int APPMSG_PLAYER_DEAD = 66544;
const int kDeathSkin = 8;
const int kNodeAnimationProperty = 8704;

// r × n / 32768 of one engine draw: 0 .. n - 1.
int Draw(int n)
{
    // The product is taken in 64 bits so that a large n cannot overflow it before the division.
    return int(int64_t(EngineRand()) * n / 32768);
}

// Both ends can be reached: a draw of 0 gives 0 and a draw of 32767 gives exactly 1. Callers that
// need a value below 1 scale the result themselves.
float Fraction()
{
    return float(EngineRand()) / 32767.0f;
}

// A type outside the four effects counts as a blast.
int EffectIndex(int damageType)
{
    return damageType >= 0 && damageType < 4 ? damageType : DAMAGE_BLAST;
}

// The property is handed over by address, so the action is first put into a 32-bit word of its
// own.
void SetNodeAnimation(SgNode* node, int action)
{
    if (node)
    {
        const int32_t word = action;
        node->SetPropertyRaw(kNodeAnimationProperty, &word);
    }
}

void SetBodyAnimation(Wheel* wheel, int action)
{
    if (PhysicBody* body = wheel->GetPhysicBody())
        body->SetAnimation(action, true);
}

}  // namespace

// Statistics, effect, blast wave and chest come first, while the vehicle is still whole; then the
// damage type decides what comes off. An energy death goes on afterwards in UpdateDeath, which
// takes the wreck apart step by step.
void Vehicle::Die()
{
    const bool player = IsThePlayers();
    if (player)
        FeedIntStatistic("DeathCounter", 1);
    if (Obj* playerVehicle = DynamicScene::GetPlayerVehicle())
        if (playerVehicle->GetId() == GetLastDamageSource())
        {
            NotifyHuntQuestsOfKill(GetBelong());
            FeedIntStatistic("VehiclesKilled", 1);
        }
    const int type = EffectIndex(m_lastDamageType);
    // The effects are the prototype's, read where they are used rather than
    // copied into every vehicle made.
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    CStr effect = info ? info->m_destroyEffects[type] : CStr();
    // Draw gives 0, 1 or 2. Zero keeps the plain effect name and the others append their number,
    // so each of the three variants is about equally likely.
    const int variant = Draw(3);
    if (variant > 0)
        effect += CStr(variant);
    // The prototype's name is tested rather than the built one, because an empty name with a
    // variant number appended would no longer be empty.
    if (info && !info->m_destroyEffects[type].empty())
        CreateSgNodeAt(effect, GetPosition(), GetRotation(), true);
    CreateDeathBlastWave();
    StopScriptFire();
    // The chest must be filled before the parts are thrown: it takes guns out of their slots, and
    // a gun already blown up or thrown off could not be found there.
    DropChest();
    SetSkin(kDeathSkin);
    // UpdateDeath reads this type every frame to know whether the wreck keeps losing parts.
    m_deathDamage = type;
    if (m_engineSoundNode)
        EndEffectNode(m_engineSoundNode);
    m_engineSoundNode = nullptr;
    // Outside the physics simulation there are no bodies to throw about, so the vehicle goes at
    // once and leaves no wreck.
    if (!IsUpdatingByODE())
        Remove();
    else
        switch (type)
        {
        case DAMAGE_PIERCING:
        {
            // The push is upward and measured in the vehicle's own weight: a coefficient of 3
            // gives three times the weight, whatever the mass.
            AddForce(CVector(0, GetMass() * g_GlobalProperties.m_throwCoeff * 9.81f, 0));
            VehiclePart* last = GetLastDamagedPart();
            // The loop goes by name and looks each part up when its turn comes, so a slot that is
            // empty by then is skipped.
            for (const CStr& name : GetPartNames())
            {
                VehiclePart* part = GetPart(name);
                if (!part)
                    continue;
                // Just the part that took the last hit comes off, thrown or blown up with even
                // chance. The chassis is excepted because the rest of the wreck stays in the world
                // here.
                if (part == last && !dynamic_cast<Chassis*>(part))
                {
                    if (Draw(2) == 1)
                        ThrowOffPart(part, g_GlobalProperties.m_flowVpVelocity);
                    else
                        BlowUpPart(part);
                }
                else
                    PlayPartDeathActions(part);
            }
            for (int i = 0; i < int(m_wheels.size()); ++i)
            {
                Wheel* wheel = m_wheels[size_t(i)].m_present ? m_wheels[size_t(i)].m_wheel : nullptr;
                if (!wheel)
                    continue;
                // The suspension node is animated before the wheel is dealt with, since
                // BlowOffWheel empties the slot.
                SetNodeAnimation(wheel->m_suspensionNode, Draw(2) == 1 ? 8 : 9);
                if (Draw(2) == 1)
                    BlowOffWheel(i, g_GlobalProperties.m_flowWheelVelocity);
                else
                    SetBodyAnimation(wheel, Draw(2) == 1 ? 8 : 9);
            }
            DropUnattachableParts(g_GlobalProperties.m_flowWheelVelocity);
            break;
        }
        // Here the whole vehicle comes apart: the part hit last blows up, the others are thrown,
        // and no wreck remains. Damage types out of range end up here too, through EffectIndex.
        case DAMAGE_BLAST:
        {
            VehiclePart* last = GetLastDamagedPart();
            for (const CStr& name : GetPartNames())
                if (VehiclePart* part = GetPart(name))
                {
                    if (part == last)
                        BlowUpPart(part);
                    else
                        ThrowOffPart(part, g_GlobalProperties.m_flowVpVelocity);
                }
            for (int i = 0; i < int(m_wheels.size()); ++i)
                if (m_wheels[size_t(i)].m_present && m_wheels[size_t(i)].m_wheel)
                    BlowOffWheel(i, g_GlobalProperties.m_flowWheelVelocity);
            // Removal has to come last, because BlowOffWheel returns without doing anything once
            // the vehicle is marked as removed.
            Remove();
            break;
        }
        case DAMAGE_ENERGY:
        {
            // Nothing comes off at this moment. The parts and wheels play their death animations,
            // and UpdateDeath blows them up later.
            AddForce(CVector(0, GetMass() * g_GlobalProperties.m_throwCoeff * 9.81f, 0));
            ForEachPart([](VehiclePart* part) { PlayPartDeathActions(part); });
            for (WheelSlot& slot : m_wheels)
                if (slot.m_present && slot.m_wheel)
                {
                    SetNodeAnimation(slot.m_wheel->m_suspensionNode, Draw(2) == 1 ? 8 : 9);
                    SetBodyAnimation(slot.m_wheel, Draw(2) == 1 ? 8 : 9);
                }
            break;
        }
        default:
            break;
        }
    MarkDead();
    // The flag was read on entry, before the vehicle lost its parts or was removed. The rest
    // concerns the player's screen and script.
    if (!player)
        return;
    if (ServerHost* host = GetServerHost())
    {
        for (const char* name : {"DamageStatic", "DamageBlast", "DamageIntegrated", "DamageEnergy"})
            host->RemovePostEffect(CStr(name));
        host->SetPostEffect(CStr("Dead"), 0);
    }
    ScriptServer* scripts = g_Kernel ? g_Kernel->GetScriptServer() : nullptr;
    FuncStack stack;
    stack.AddInArg().SetVector(GetPosition());
    // A missing script server is treated as a failed call, so both cases end in the same log line;
    // the text then comes from the static lookup, which needs no server.
    const int status = scripts ? scripts->CallFunction("PlayerDead", stack, 0) : SCRIPT_ERROR_NOT_INITIALIZED;
    if (status != SCRIPT_ERROR_SUCCESS)
        KLOG(LOG_LEVEL_ERROR, scripts ? scripts->FormatError(status) : CStr(ScriptServer::GetStatusText(status)));
    ServerSendMessage(APPMSG_PLAYER_DEAD, 1);
}

// The chest is made first and filled afterwards from the repository and the guns. It is removed
// again if nothing went into it, so a wreck without loot leaves no empty chest.
void Vehicle::DropChest()
{
    if (!g_GlobalProperties.m_vehiclesDropChests || !theObjects || !G_PROTOTYPE_MANAGER)
        return;
    const int prototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("vanishingChest"));
    const int id = prototypeId == -1 ? -1 : theObjects->CreateNewObject(prototypeId, CStr(), -1, -1);
    Obj* chestObject = id == -1 ? nullptr : theObjects->GetEntityByObjId(id);
    // The object must be both a chest and a physical body. One that fails either test is removed
    // here, or it would stay in the world with no use.
    IChest* chest = dynamic_cast<IChest*>(chestObject);
    PhysicObj* body = dynamic_cast<PhysicObj*>(chestObject);
    if (!chest || !body)
    {
        if (chestObject)
            chestObject->Remove();
        KLOG(LOG_LEVEL_ERROR, "Error: no chest for the dead " + Describe());
        return;
    }
    const CVector direction = GetDirection();
    // The chest goes behind the vehicle, clear of its hull: a size of 5 along z puts it 5 * 0.6 +
    // 1 = 4 units back from the centre.
    CVector place = GetPosition() - direction * (m_size.z * 0.6f + 1.0f);
    if (SimplePhysicObj* simple = dynamic_cast<SimplePhysicObj*>(body))
        if (const SimplePhysicObjPrototypeInfo* info = simple->GetPrototypeInfo())
            place.y += info->m_size.y;
    body->SetPosition(place);
    // The factor is 5 / 32767, so the speed lies between 2 and 7.
    const float speed = 2.0f + float(EngineRand()) * 0.00015259255f;
    CMatrix turn;
    Quaternion quarter;
    // A quarter turn about the vertical axis makes the chest slide off sideways to the vehicle's
    // heading instead of along it.
    quarter.FromAxisAngle(CVector(0, 1, 0), 1.5707964f);
    turn.SetFromQuaternionAndPosition(quarter, CVector(0, 0, 0));
    body->SetLinearVelocity(TransformDirection(direction, turn) * speed);
    body->SetAutoDisable(true, 0.1f, 0.1f, 5);
    bool received = false;
    if (m_repository)
    {
        Statistic* killed = g_StatisticManager ? g_StatisticManager->FindStatistic(CStr("VehiclesKilled") +
                                                                                   ServerLevelName())
                                               : nullptr;
        const IntStatistic* kills = dynamic_cast<const IntStatistic*>(killed);
        const float worldSize = g_Server ? g_Server->GetWorldSize() : 0.0f;
        // While the level's kill count is missing or zero, and the world has a size, the chance is
        // cut to a fifth: a probability of 0.5 becomes 0.1.
        const float factor = (!kills || kills->m_value == 0) && worldSize > 0.0f ? 0.2f : 1.0f;
        // The ids are copied first because RemoveObjectItem changes the list that would otherwise
        // be walked.
        std::vector<int> objectIds;
        for (const GeomRepositoryItem& item : m_repository->GetItems())
            objectIds.push_back(item.m_objId);
        for (int objectId : objectIds)
        {
            // The draw is scaled to stay at or below 0.99, so with a factor of 1 a probability of
            // 1 always drops the article, and a probability of 0 never does.
            const bool drop =
                g_GlobalProperties.m_probabilityToDropArticlesFromDeadVehicles * factor > Fraction() * 0.99f;
            Obj* object = objectId != -1 ? theObjects->GetEntityByObjId(objectId) : nullptr;
            if (!drop || !object)
                continue;
            // The article leaves the repository before the chest takes it; otherwise the clean-up
            // loop below would remove it together with the goods left behind.
            m_repository->RemoveObjectItem(objectId);
            if (chestObject->AddChild(object))
                received = true;
        }
        // What stays with the wreck goes with it: an object left without its
        // repository would turn up in the world at the next save.
        for (const GeomRepositoryItem& item : m_repository->GetItems())
            if (Obj* object = item.m_objId != -1 ? theObjects->GetEntityByObjId(item.m_objId) : nullptr)
                object->Remove();
        m_repository->Clear(false);
    }
    // Names are gathered first, because emptying a slot through SetPart must not happen while
    // m_parts is being walked.
    std::vector<CStr> guns;
    for (const auto& entry : m_parts)
    {
        const bool pick = g_GlobalProperties.m_probabilityToDropGunsFromDeadVehicles > Fraction() * 0.99f;
        VehiclePart* part = entry.second;
        if (!pick || !part || !(part->IsKindOf("Gun") || part->IsKindOf("CompoundGun")))
            continue;
        // Guns whose prototype is hidden in the encyclopedia are left on the wreck.
        const PrototypeInfo* info = part->GetPrototypeInfo();
        if (info && info->m_visibleInEncyclopedia)
            guns.push_back(entry.first);
    }
    for (const CStr& name : guns)
    {
        VehiclePart* part = GetPart(name);
        if (!part)
            continue;
        // The slot is emptied before the chest takes the gun, so that the gun does not have two
        // owners. The part is still used below, so this call must not destroy it.
        SetPart(name, nullptr, false);
        chestObject->AddChild(part);
        received = true;
        Range& durability = part->GetDurability();
        // A gun from a wreck comes worn, at 20% to 50% of its maximum: between 40 and 100 when the
        // maximum is 200.
        durability.Value.Set((Fraction() * 0.3f + 0.2f) * durability.Max.value);
    }
    if (!received)
        chestObject->Remove();
}

// Called with the frame time in seconds. It first decides whether the wreck may vanish, then blows
// off pieces after an energy death, and at last keeps the remaining wheels and suspension moving.
void Vehicle::UpdateDeath(float dt)
{
    m_timeAfterDeath += dt;
    m_timeAfterLastBlow += dt;
    if (m_timeAfterDeath > 60.0f)
    {
        // After a minute the wreck waits until its first part was not drawn in the last frame, so
        // it does not vanish before the player's eyes. A wreck without parts has nothing to check
        // and goes at once.
        VehiclePart* first = m_parts.empty() ? nullptr : m_parts.begin()->second;
        if (!first || !composite::WasDrawnLastFrame(first->GetNode()))
        {
            Remove();
            return;
        }
    }
    const GlobalProperties& g = g_GlobalProperties;
    // With a delta of 1.5 the first pieces go after 3 seconds, and later rounds wait 1.5 seconds
    // from the last blow. With 4 wheel slots and 6 part entries the rounds go on while no more
    // than 6 pieces have blown.
    if (m_deathDamage == DAMAGE_ENERGY && m_timeAfterDeath >= 2.0f * g.m_energyBlowDeltaTime &&
        m_timeAfterLastBlow >= g.m_energyBlowDeltaTime &&
        float(m_numBlownParts) <= float(m_wheels.size() + m_parts.size()) * 0.6f)
    {
        const int partCount = int(m_parts.size());
        for (const CStr& name : GetPartNames())
        {
            VehiclePart* part = GetPart(name);
            if (!part || dynamic_cast<Chassis*>(part))
                continue;
            // The chance is about one in partCount times the setting, so a larger setting makes a
            // blow rarer: 10 parts and a setting of 2 give one in 20. The delay is not tested
            // again inside the loop, so several parts can go in one round.
            if (int(int64_t(EngineRand()) * (partCount * g.m_energyVpBlowProbability) / 32768) == 0)
            {
                BlowUpPart(part);
                ++m_numBlownParts;
                m_timeAfterLastBlow = 0.0f;
            }
        }
        // The wheels are counted before the loop, so that the chance stays the same for each of
        // them while some are being removed: 4 wheels and a setting of 2 give one in 8.
        int present = 0;
        for (const WheelSlot& slot : m_wheels)
            present += slot.m_present && slot.m_wheel ? 1 : 0;
        for (int i = 0; i < int(m_wheels.size()); ++i)
        {
            if (!m_wheels[size_t(i)].m_present || !m_wheels[size_t(i)].m_wheel)
                continue;
            if (int64_t(EngineRand()) * (present * g.m_energyWheelBlowProbability) < 32768)
            {
                RemoveWheel(i);
                ++m_numBlownParts;
                m_timeAfterLastBlow = 0.0f;
            }
        }
        DropUnattachableParts(g.m_flowWheelVelocity);
    }
    if (IsRemoved())
        return;
    // The throttle is set to zero before UpdateEngine runs, because the drive is worked out from
    // it. The wreck still goes through the wheel updates, so it can roll on.
    SetThrottle(0.0f, true);
    UpdateBrakes(false);
    UpdateEngine(dt);
    UpdateWheelSteering(dt);
    UpdateSuspensionNodes();
}
