/*
 * Holds the refusals shared by the monster classes and the two halves of handling a hit on a
 * monster built of parts. DamagedPart finds the part by the name in the damage, and PassHitToPart
 * copies the damage into the part's own hit record. The second needs a part that is not null, so a
 * caller must test the first one's answer in between.
 */
#include "Server/Objects/Monsters/MonsterClass.h"

#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Assert.h"
#include "core/Log.h"

namespace monsters {

Object* RefuseDirectCreation()
{
    // The negated literal is always false, so every call reaches the assertion hook; the null
    // answer serves a caller that carries on after it.
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

Object* RefuseClone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehiclePart* DamagedPart(const ComplexPhysicObj* object, const DamageInfo& damage)
{
    if (damage.m_partName.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: vehicle part with empty name damaged");
        return nullptr;
    }
    VehiclePart* part = object->GetPartByName(damage.m_partName);
    if (!part)
        KLOG(LOG_LEVEL_ERROR, "Error: unknown vehicle part damaged: '" + damage.m_partName + "'");
    return part;
}

void PassHitToPart(VehiclePart* part, const DamageInfo& damage)
{
    PartHitInfo hit;
    hit.m_hitPoint = damage.m_hitPoint;
    hit.m_hitDirection = damage.m_hitDirection;
    hit.m_hitAxis = damage.m_hitAxis;
    hit.m_durabilityLoss = damage.m_damage;
    hit.m_decalId = damage.m_decalId;
    part->TakeDamage(hit);
}

}  // namespace monsters
