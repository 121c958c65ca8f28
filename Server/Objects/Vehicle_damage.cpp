// Vehicle: a hit filtered by friendship, scaled by the armour and the
// difficulty, and queued as durability loss on the part and health loss on
// the vehicle; the part shows the hit at once.
#include "Server/Objects/Vehicle.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Relationship.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/servers/ServerHost.h"

namespace {

const int APPMSG_PLAYER_VEHICLE_DAMAGED = 66561;  // (source id, weapon prototype id, damage type, damage)

// An id of -1 stands for no object. A missing object and a dead one both come back as null, so the
// callers need one test for either.
Obj* LiveObject(int id)
{
    Obj* object = theObjects && id != -1 ? theObjects->GetEntityByObjId(id) : nullptr;
    return object && object->IsAlive() ? object : nullptr;
}

float RammingCoeff()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // GetFloat converts an integer variable's value.
    return client ? client->ai_enemies_ramming_damage_coeff.GetFloat() : 1.0f;
}

}  // namespace

VehiclePart* Vehicle::GetLastDamagedPart() const
{
    Obj* part = theObjects && m_lastDamagedPartId != -1 ? theObjects->GetEntityByObjId(m_lastDamagedPartId) : nullptr;
    return dynamic_cast<VehiclePart*>(part);
}

void Vehicle::TakeDamage(const DamageInfo& info)
{
    // Tiny hits stop here before any lookup. The same limit is tested again after scaling, because
    // armour or difficulty can bring a larger hit below it.
    if (m_godMode || info.m_damage < 0.01f)
        return;
    // A tolerance of 3 or more between the two sides cancels the hit unless it is forced. A source
    // that is dead or gone has no side to compare, so its hit still lands.
    if (!info.m_forced)
        if (Obj* source = LiveObject(info.m_sourceId))
            if (g_Relationship && g_Relationship->GetTolerance(source->GetBelong(), GetBelong()) >= 3.0f)
                return;
    const float armour = GetArmourDurability();
    const float armourMax = GetArmourMaxDurability();
    const float coeff = GetArmourDurCoeff(info.m_damageType);
    // With armour 100 of 100 and a coefficient of 30 this is ((100 + 100) * 0.05 + 30) * 0.01 =
    // 0.4, so 60% of the damage passes. Once the armour is used up, the coefficient for the damage
    // type stops helping as well.
    const float reduction = armour > 0.0001f ? ((armourMax + armour) * 0.05f + coeff) * 0.01f : 0.0f;
    float difficulty = 1.0f;
    if (Obj* hitter = LiveObject(info.m_hitterId))
    {
        Obj* player = DynamicScene::GetPlayerVehicle();
        // The test is on the object that struck, not on the source behind it. The ramming
        // coefficient therefore applies when the player's vehicle itself is the hitter, while a
        // shell hitting another vehicle keeps the factor 1.
        if (player == this)
        {
            if (hitter->IsKindOf("Shell") || hitter->IsKindOf("Thunderbolt") || hitter->IsKindOf("BlastWave"))
                difficulty = g_GlobalProperties.GetDifficultyLevel().m_enemyWeaponCoeff;
        }
        else if (hitter == player)
            difficulty = RammingCoeff();
    }
    const float damage = (1.0f - reduction) * difficulty * info.m_damage;
    if (damage < 0.01f)
        return;
    // Die compares this id with the player's vehicle to decide whether the kill is the player's.
    SetLastDamageSource(info.m_sourceId);
    if (info.m_partName.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: vehicle part with empty name damaged");
        return;
    }
    VehiclePart* part = GetPartByName(info.m_partName);
    if (!part)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown vehicle part damaged: '" + info.m_partName + "'");
        return;
    }
    // Die chooses the effect and the fate of the parts from these two values. The part is kept by
    // id, so GetLastDamagedPart looks it up afresh instead of holding a pointer to a part that may
    // have gone.
    m_lastDamageType = info.m_damageType;
    m_lastDamagedPartId = part->GetId();
    // The coefficient is counted a second time here: with 30 and a damage of 40 the part loses 70
    // * 40 * 0.0005 = 1.4 durability, while the vehicle loses the full 40 health.
    const float durabilityLoss = (100.0f - coeff) * damage * 0.0005f;
    Modifier dur;
    AIParam loss;
    loss.SetFloat(durabilityLoss);
    dur.Set(CStr("dur"), MO_SUB, loss);
    part->QueueModifier(dur);
    Modifier hp;
    AIParam amount;
    amount.SetFloat(damage);
    hp.Set(CStr("hp"), MO_SUB, amount);
    hp.m_SenderID = info.m_sourceId;
    QueueModifier(hp);
    // A hit on the basket also wears the goods inside it, by the same loss as the basket itself.
    if (part == GetPartByName(CStr("BASKET")) && dynamic_cast<Basket*>(part))
        DamageRepositoryItems(durabilityLoss);
    if (IsUpdatingByODE() && info.m_damageType != DAMAGE_WATER)
    {
        PartHitInfo hit;
        hit.m_hitPoint = info.m_hitPoint;
        hit.m_hitDirection = info.m_hitDirection;
        hit.m_hitAxis = info.m_hitAxis;
        hit.m_durabilityLoss = durabilityLoss;
        hit.m_decalId = info.m_decalId;
        part->TakeDamage(hit);
    }
    // The message carries whole numbers, so the fraction is cut off: a damage of 0.8 is reported
    // as 0.
    if (m_isPlayerVehicle)
        ServerPostMessage(APPMSG_PLAYER_VEHICLE_DAMAGED, info.m_sourceId, info.m_weaponPrototypeId, info.m_damageType,
                          int(damage));
}
