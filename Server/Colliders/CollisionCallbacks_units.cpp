// Walking units run over, shot or blown up: each dies as a rag doll, its
// killer credited; and the still objects' shell hits, which only end a
// bullet's tracer.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/Wheel.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/SgAnimatedModelNode.h"

#include <algorithm>
#include <cstdint>

namespace {

// The effect actions of a unit's body node.
const int32_t kRunOverAction = 9;
// Serves both shells and blast waves.
const int32_t kShotAction = 8;

// Carries no damage, just the two ids, so that the unit's Damage learns who is responsible; the
// death itself is KillUnit's work. A unit that is not an Obj gets no credit record.
void CreditKill(Object* unit, int sourceId, int hitterId)
{
    DamageInfo damage;
    damage.m_sourceId = sourceId;
    damage.m_hitterId = hitterId;
    damage.m_damage = 0.0f;
    damage.m_damageType = DAMAGE_BLAST;
    if (Obj* obj = dynamic_cast<Obj*>(unit))
        obj->Damage(damage);
}

// The state changes even when the object has no body or node to play the action on.
void KillUnit(Object* object, IPhysicUnit* unit, int32_t action)
{
    SimplePhysicObj* simple = dynamic_cast<SimplePhysicObj*>(object);
    PhysicBody* body = simple ? simple->GetPhysicBody() : nullptr;
    // The address is that of the parameter, so it is good only during this call.
    if (SgAnimatedModelNode* node = body ? body->GetNode() : nullptr)
        node->SetPropertyRaw(ANODE_PROP_SEQUENCE, &action);
    unit->SetState(1);
}

void EndTracer(Object* shell, const dContact* contacts, int count)
{
    // The count is checked because contact 0 is read.
    if (IBullet* bullet = dynamic_cast<IBullet*>(shell))
        if (count > 0)
            bullet->SetTracerHit(ContactPosition(contacts[0]));
}

}  // namespace

int CollideUnitWithVehicle(Object* first, Object* second, dContact*, int&, bool)
{
    IPhysicUnit* unit = dynamic_cast<IPhysicUnit*>(first);
    if (!unit)
        return 0;
    Obj* attacker = nullptr;
    if (Wheel* wheel = dynamic_cast<Wheel*>(second))
        attacker = wheel->GetParent();
    else if (PhysicBody* part = dynamic_cast<PhysicBody*>(second))
        attacker = part->GetOwner();
    // -1 stands for no attacker: the unit then dies without a credit. Otherwise the vehicle is
    // both source and hitter.
    const int attackerId = attacker ? attacker->GetId() : -1;
    if (attackerId != -1)
        CreditKill(first, attackerId, attackerId);
    KillUnit(first, unit, kRunOverAction);
    return 0;
}

int CollideUnitWithShell(Object* first, Object* second, dContact* contacts, int& count, bool)
{
    IPhysicUnit* unit = dynamic_cast<IPhysicUnit*>(first);
    Shell* shell = dynamic_cast<Shell*>(second);
    if (!unit || !shell)
        return 0;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // Flag, centre and force are set before KillUnit, so the unit already holds them when its
    // state changes. The blast wave handler keeps the same order.
    unit->SetHitByBlast(true);
    unit->SetBlastCenter(shell->GetPosition());
    unit->SetBlastForce(client ? client->ai_ragdoll_shell_coeff.GetFloat() : 12.0f);
    // The emitter is the source and the shell the hitter. If the emitter is gone nobody is
    // credited, but the unit still dies.
    if (Obj* emitter = shell->GetEmittingObject())
        CreditKill(first, emitter->GetId(), shell->GetId());
    KillUnit(first, unit, kShotAction);
    EndTracer(shell, contacts, count);
    return 0;
}

int CollideUnitWithBlastWave(Object* first, Object* second, dContact*, int&, bool)
{
    IPhysicUnit* unit = dynamic_cast<IPhysicUnit*>(first);
    IBlastWave* wave = dynamic_cast<IBlastWave*>(second);
    PhysicObj* waveBody = dynamic_cast<PhysicObj*>(second);
    if (!unit || !wave || !waveBody)
        return 0;
    unit->SetHitByBlast(true);
    unit->SetBlastCenter(waveBody->GetPosition());
    // Capped at 20: an intensity of 35 pushes with 20, one of 8 with 8.
    unit->SetBlastForce(std::min(20.0f, wave->GetForceIntensity()));
    // The wave knows its source by id alone, and the lookup may find nothing; only a source that
    // is a gun leads to a credit.
    Obj* source = theObjects ? theObjects->GetEntityByObjId(wave->GetDamageSource()) : nullptr;
    if (Gun* gun = dynamic_cast<Gun*>(source))
    {
        PhysicObj* owner = gun->GetOwner();
        // A gun without owner still makes a record, with source -1 and the wave as hitter, whereas
        // CollideUnitWithVehicle makes none for -1.
        CreditKill(first, owner ? owner->GetId() : -1, waveBody->GetId());
    }
    KillUnit(first, unit, kShotAction);
    return 0;
}

// The still object is left as it is, and the answer 0 makes no joint.
int CollideGeomObjWithShell(Object*, Object* second, dContact* contacts, int& count, bool)
{
    EndTracer(second, contacts, count);
    return 0;
}
