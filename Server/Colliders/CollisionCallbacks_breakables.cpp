// A vehicle part, a wheel or a shell against a breakable object: the shell
// goes off, the vehicle takes the ram's damage, and the breakable breaks
// or is destroyed when the hit's energy exceeds its critical energy.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Wheel.h"

#include <cmath>

namespace {

const float kHitEffectEnergy = 1000.0f;

// What the hitting shell does on its own at the contact. A shell whose gun
// prototype is unknown (lost in a load) sets off no blast wave.
void SetOffShell(Shell* shell, const CVector& at)
{
    IMortarShell* mortar = dynamic_cast<IMortarShell*>(shell);
    if (IRocket* rocket = dynamic_cast<IRocket*>(shell))
        rocket->Explode();
    if (mortar)
        mortar->Explode();
    else if (const GunPrototypeInfo* gun = dynamic_cast<const GunPrototypeInfo*>(shell->GetGunPrototypeInfo()))
        gun->CreateBlastWave(at, shell->GetGunObjId());
    if (IBullet* bullet = dynamic_cast<IBullet*>(shell))
        bullet->SetTracerHit(at);
}

// The breakable's own blast wave; when it is made, the breakable keeps
// where it came from and its push, for the pieces it breaks into.
void SetOffBreakableBlast(IBreakableObject* breakable)
{
    Obj* made = breakable->CreateBlastWave();
    IBlastWave* wave = dynamic_cast<IBlastWave*>(made);
    PhysicObj* body = dynamic_cast<PhysicObj*>(made);
    if (!wave || !body)
        return;
    breakable->SetHitByBlast(true);
    breakable->SetBlastCenter(body->GetPosition());
    // The wave's force at its own centre is its full intensity.
    breakable->SetBlastForce(wave->GetForceIntensity());
}

struct BreakOutcome
{
    int state = 0;
    int result = 1;
    CStr effect;
};

// The ram of a vehicle part: the vehicle takes the damage of the middle
// contact, oriented from the part.
void DamageRammingVehicle(VehiclePart* part, PhysicObj* vehicle, PhysicObj* breakableBody,
                          IBreakableObject* breakable, float energy, float speed, float energyTerm,
                          dContact* contacts, int count)
{
    const dContact& middle = contacts[count / 2];
    const CVector p = ContactPosition(middle);
    CVector n = ContactNormal(middle);
    n = n * (1.0f / std::sqrt(DotProduct(n, n) + 0.00000011920929f));
    if (DotProduct(p - part->GetPosition(), n) < 0)
        n = -n;
    const float scale = GetImpactDamageScale();
    const float mv = vehicle->GetMass();
    const float mb = breakableBody ? breakableBody->GetMass() : 0.0f;
    DamageInfo damage;
    if ((energy > breakable->GetCriticalHitEnergy() || breakable->GetState() != 0) && mb + mv > 0)
    {
        damage.m_damage = scale * mb * mv * energyTerm / (mb + mv);
        if (breakable->IsDestroyable())
            damage.m_damage *= 0.5f;
    }
    else
        damage.m_damage = scale * mv * energyTerm;
    damage.m_damageType = DAMAGE_BLAST;
    damage.m_partName = part->GetPartName();
    damage.m_hitPoint = p;
    damage.m_hitDirection = n;
    damage.m_hitAxis = n;
    DynamicScene* scene = DynamicScene::GetInstance();
    damage.m_decalId = speed > 10 && scene ? scene->GetClashEffectIndex() : -1;
    vehicle->Damage(damage);
}

// A vehicle part or a wheel: false without a vehicle.
bool RamBreakable(Object* hitter, IBreakableObject* breakable, dContact* contacts, int count, BreakOutcome& out)
{
    VehiclePart* part = dynamic_cast<VehiclePart*>(hitter);
    Wheel* wheel = part ? nullptr : dynamic_cast<Wheel*>(hitter);
    PhysicObj* vehicle = part ? part->GetOwner() : wheel ? dynamic_cast<PhysicObj*>(wheel->GetParent()) : nullptr;
    if (!vehicle)
        return false;
    CVector n = ContactNormal(contacts[0]);
    const float length = n.Length();
    n = length > 0 ? n * (1.0f / length) : CVector(0, 1, 0);
    const CVector velocity = vehicle->GetLinearVelocity();
    const float speed = std::fabs(DotProduct(n, velocity));
    const float energyTerm = ApproachSpeedExcess(velocity, n);
    const float energy = vehicle->GetMass() * speed * speed;
    if (part)
        DamageRammingVehicle(part, vehicle, dynamic_cast<PhysicObj*>(breakable), breakable, energy, speed, energyTerm,
                             contacts, count);
    out.result = 1;
    if (energy > breakable->GetCriticalHitEnergy())
    {
        if (breakable->IsDestroyable() && breakable->HasBlastWave())
        {
            out.state = 2;
            out.result = 0;
            SetOffBreakableBlast(breakable);
        }
        else
        {
            out.state = 1;
            out.result = breakable->IsDestroyable() ? 0 : 1;
        }
    }
    DynamicScene* scene = DynamicScene::GetInstance();
    if (energy > kHitEffectEnergy && scene)
        out.effect = scene->GetVehicleHitEffectName(breakable->GetEffectType());
    return true;
}

void ShellIntoBreakable(Shell* shell, IBreakableObject* breakable, BreakOutcome& out)
{
    PhysicObj* emitter = dynamic_cast<PhysicObj*>(shell->GetEmittingObject());
    if (emitter && emitter->IsUpdatingByODE())
    {
        breakable->CreateBlastWave();
        const GunPrototypeInfo* gun = dynamic_cast<const GunPrototypeInfo*>(shell->GetGunPrototypeInfo());
        DynamicScene* scene = DynamicScene::GetInstance();
        if (gun && scene)
            out.effect = scene->GetHitEffectName(breakable->GetEffectType(), gun->m_explosionTypeIndex);
    }
    shell->Remove();
    out.result = 0;
}

}  // namespace

int CollideWithBreakable(Object* first, Object* second, dContact* contacts, int& count, bool)
{
    if (count <= 0)
        return 0;
    const CVector at = ContactPosition(contacts[0]);
    Shell* shell = dynamic_cast<Shell*>(first);
    if (shell)
        SetOffShell(shell, at);
    IBreakableObject* breakable = dynamic_cast<IBreakableObject*>(second);
    Obj* breakableObj = dynamic_cast<Obj*>(second);
    if (!breakable || !breakableObj || !breakableObj->IsAlive())
        return 0;
    BreakOutcome outcome;
    outcome.state = breakable->GetState();
    if (shell)
        ShellIntoBreakable(shell, breakable, outcome);
    else if (!RamBreakable(first, breakable, contacts, count, outcome))
        return 1;
    breakable->SetState(outcome.state);
    if (!outcome.effect.empty())
    {
        PhysicObj* body = dynamic_cast<PhysicObj*>(second);
        SpawnEffect(outcome.effect, at, body ? body->GetRotation() : Quaternion());
    }
    return outcome.result;
}
