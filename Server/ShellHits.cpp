// A shell's contact turned into its hit: the weapon goes off, the target
// takes the damage record of the shot, the player's hits are counted, a
// rocket pushes what it hit, the shell goes, and the effect of what was
// hit is shown. The collision pass and the shell's continuous hit test both
// come here, the shell first; a shell never makes contact joints but the
// armed mine that lies on still ground.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"
#include "Server/Objects/Guns/Mine.h"
#include "Server/Objects/Guns/Rocket.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Assert.h"
#include "core/GeomObject.h"
#include "core/GeomRay.h"
#include "core/GeomTransform.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"

#include <cmath>

namespace {

const float kProbeLength = 100.0f;
const float kProbeBackOff = 50.0f;
const float kPushScale = 3.0f;
const float kPushLift = 0.5f;
const float kSpinMin = 3.0f;
const float kSpinMax = 6.0f;

// The ray that finds where a shell entered a body, outside every space;
// made on first use and destroyed with the other statics, before the
// kernel (the first static built) closes the physics library.
struct ProbeRay
{
    GeomRay* ray = nullptr;
    ~ProbeRay() { delete ray; }
};

GeomRay* SharedProbeRay()
{
    static ProbeRay shared;
    if (!shared.ray)
        shared.ray = CreateGeomRay(nullptr, nullptr, kProbeLength);
    return shared.ray;
}

// Where a shell that flew along its direction entered the body: the first
// of the body's geoms that a ray from well behind the shell meets; false
// when it meets none.
bool ProbeBody(const PhysicBody& body, const CVector& from, const CVector& direction, CVector& point, CVector& normal)
{
    GeomRay* ray = SharedProbeRay();
    if (!ray)
        return false;
    OdeLayer::dGeomSetPosition(ray->GetGeom(), from.x, from.y, from.z);
    ray->SetDirection(direction);
    for (GeomTransform* geom : body.GetGeoms())
    {
        if (!geom)
            continue;
        dContactGeom contact;
        if (dCollide(ray->GetGeom(), geom->GetGeom(), 1, &contact, sizeof(dContactGeom)) < 1)
            continue;
        point = CVector(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2]));
        normal = CVector(float(contact.normal[0]), float(contact.normal[1]), float(contact.normal[2]));
        return true;
    }
    return false;
}

// The weapon's own reaction at the contact.
void WeaponReaction(Shell* shell, const CVector& at)
{
    if (IRocket* rocket = dynamic_cast<IRocket*>(shell))
        rocket->Explode();
    else if (IMortarShell* mortar = dynamic_cast<IMortarShell*>(shell))
        mortar->Explode();
    else if (IBullet* bullet = dynamic_cast<IBullet*>(shell))
        bullet->SetTracerHit(at);
}

// A hit by a shell of the player's vehicle counts towards its hit ratio.
void CountPlayerHit(Obj* gun)
{
    int guard = 0;
    for (Obj* object = gun; object && guard < 64; object = object->GetParent(), ++guard)
        if (const Vehicle* vehicle = dynamic_cast<const Vehicle*>(object))
        {
            if (vehicle->IsPlayerVehicle())
                FeedRatioNumerator("HitRatio", 1);
            return;
        }
}

// The part name of a hit on an object built of parts; false (after the
// assertion hook) when the hit part is not one of the target's own, which
// would damage a part the target does not own. No part at all (a wheel of
// a vehicle without chassis) is the empty name, which the target drops.
bool FindHitPartName(ComplexPhysicObj* target, Object* other, CStr& name)
{
    if (!other)
        return true;
    VehiclePart* part = dynamic_cast<VehiclePart*>(other);
    if (!part || part->GetOwner() != target)
    {
        AssertFailed("hitPhysicObj == v", __FILE__, __LINE__);
        return false;
    }
    name = part->GetPartName();
    if (!target->GetPartByName(name))
    {
        AssertFailed("v->GetPartByName( partName )", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void DealDamage(Shell* shell, const GunPrototypeInfo& gunInfo, Obj* gun, PhysicObj* target, Object* other,
                bool bodyHit, const dContact& contact)
{
    DamageInfo damage;
    if (ComplexPhysicObj* complex = dynamic_cast<ComplexPhysicObj*>(target))
        if (!FindHitPartName(complex, other, damage.m_partName))
            return;
    CountPlayerHit(gun);
    damage.m_sourceId = shell->GetEmittedObjId();
    damage.m_hitterId = shell->GetId();
    damage.m_weaponPrototypeId = shell->GetGunPrototypeId();
    Gun* liveGun = dynamic_cast<Gun*>(gun);
    damage.m_damage = liveGun ? liveGun->GetDamage() : gunInfo.m_damage;
    damage.m_damageType = gunInfo.m_damageType;
    const CVector direction = shell->GetDirection().GetNormalized();
    damage.m_hitDirection = direction;
    damage.m_decalId = gunInfo.m_decalIndex;
    damage.m_hitPoint = ContactPosition(contact);
    damage.m_hitAxis = ContactNormal(contact);
    // A contact of a moving shell's box lies anywhere in the overlap: a ray
    // along its flight finds where it went in.
    const PhysicBody* body = bodyHit ? dynamic_cast<const PhysicBody*>(other) : nullptr;
    if (body && !dynamic_cast<IBullet*>(shell))
        ProbeBody(*body, shell->GetPosition() - direction * kProbeBackOff, direction, damage.m_hitPoint,
                  damage.m_hitAxis);
    target->Damage(damage);
}

void PushTarget(Rocket* rocket, PhysicObj* target)
{
    const CVector d = rocket->GetDirection();
    const float shellMass = rocket->GetMass();
    const CVector force =
        CVector(d.x, d.y + kPushLift, d.z) * (shellMass * rocket->GetPushCoeff() * target->GetMass() * kPushScale);
    target->RequestEnableIfAsleep();
    if (dBodyID body = target->GetBody())
        dBodyAddForce(body, force.x, force.y, force.z);
    const CVector n = force.GetNormalized();
    const float spin = RandomFloat(kSpinMin, kSpinMax);
    target->SetAngularVelocityImpl(CVector(n.z, 0.0f, -n.x) * (spin * shellMass));
}

bool MovedByPhysics(const Obj* object)
{
    const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object);
    return !object || (physic && physic->IsUpdatingByODE());
}

// The blast of the gun's explosion kind on the part, where the part was
// last hit, as a child of its node that the scene lets finish.
void ShowPartEffect(VehiclePart* part, const CStr& name)
{
    SgNode* parent = part->GetNode();
    if (!parent)
        return;
    SgNode* effect = CreateSgNodeByName(name, 0, CVector(1, 1, 1), nullptr, true);
    if (!effect)
        return;
    parent->AddChild(effect);
    effect->SetPosition(part->GetLastHitPoint());
    effect->UpdateXForms(false, true);
    if (SceneGraph* scene = GetSceneGraph())
        scene->ReleaseNode(effect);
}

void ShowHitEffect(Object* other, int explosionKind, const dContact& contact)
{
    DynamicScene* scene = DynamicScene::GetInstance();
    if (!scene)
        return;
    const CVector at = ContactPosition(contact);
    // A body that blew up hands on contacts without a place: neither its
    // soil square nor the scene's cells can take them.
    if (!at.IsFinite())
        return;
    if (VehiclePart* part = dynamic_cast<VehiclePart*>(other))
    {
        ShowPartEffect(part, scene->GetVehicleExplosionEffectName(explosionKind));
        return;
    }
    CStr name;
    if (dynamic_cast<GeomObjectLandscape*>(other))
        name = scene->GetSoilExplosionEffectName(explosionKind, GetSoilAtPoint(at).m_splashIndex);
    else if (dynamic_cast<GeomObjectRoad*>(other))
        name = scene->GetRoadExplosionEffectName(explosionKind);
    else if (dynamic_cast<GeomObjectStatics*>(other))
        name = scene->GetStaticsExplosionEffectName(explosionKind);
    else if (dynamic_cast<SimplePhysicObj*>(other))
        name = scene->GetVehicleExplosionEffectName(explosionKind);
    SpawnEffect(name, at, Quaternion());
}

}  // namespace

int CollideShellWithObject(Object* first, Object* second, dContact* contacts, int& count, bool)
{
    if (count <= 0 || !contacts)
        return 0;
    contacts[0].geom.depth = 0;
    Shell* shell = dynamic_cast<Shell*>(first);
    if (!shell || !shell->IsAlive())
        return 0;
    const GunPrototypeInfo* gunInfo = dynamic_cast<const GunPrototypeInfo*>(shell->GetGunPrototypeInfo());
    if (!gunInfo)
        return 0;
    Obj* gun = shell->GetGun();
    Obj* carrier = shell->GetEmittingObject();
    if (const Mine* mine = dynamic_cast<const Mine*>(shell))
    {
        if (mine->GetMineState() == MINE_NOT_ARMED)
            return 0;
        if (dynamic_cast<GeomObject*>(second))
            return 1;
    }

    // The target, and what of it was hit.
    Object* other = second;
    PhysicObj* target = nullptr;
    const PhysicBody* body = dynamic_cast<const PhysicBody*>(other);
    if (body)
        target = body->GetOwner();
    else if ((target = dynamic_cast<PhysicObj*>(other)))
        if (Wheel* wheel = dynamic_cast<Wheel*>(target))
        {
            wheel->Break();
            if (Vehicle* vehicle = dynamic_cast<Vehicle*>(wheel->GetParent()))
            {
                target = vehicle;
                other = vehicle->GetChassis();
            }
        }
    // A shell passes through a body of nobody and its carrier's own parts
    // untouched: it neither goes off nor leaves its blast behind on the way
    // out of its own vehicle.
    if (body && (!target || target == carrier))
        return 0;

    const CVector at = ContactPosition(contacts[0]);
    WeaponReaction(shell, at);
    gunInfo->CreateBlastWave(at, shell->GetGunObjId());
    if (target && target != carrier && target->GetBelong() != shell->GetBelong())
        DealDamage(shell, *gunInfo, gun, target, other, body != nullptr, contacts[0]);
    shell->Remove();
    if (Rocket* rocket = dynamic_cast<Rocket*>(shell))
        if (target)
            PushTarget(rocket, target);

    if (!other || !MovedByPhysics(target) || !MovedByPhysics(carrier))
        return 0;
    ShowHitEffect(other, gunInfo->m_explosionTypeIndex, contacts[0]);
    return 0;
}
