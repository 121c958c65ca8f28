// The steps the contact handlers share: the vehicle impact, the soil under
// a contact, the road's normals, the sparkles, and the binding of every
// handler to its id.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/AIFrameTime.h"
#include "Server/Colliders/BulletColliders.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/clazz.h"
#include "core/rtClass.h"
#include "landscape/Landscape.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "world/World.h"

#include <cmath>

namespace {

// Added under the root of a normal's length, as the game always did, so
// that a zero normal stays finite.
const float kNormalEpsilon = 0.00000011920929f;

// ODE adds the spin's share to the linear velocity, so the corner of a turning vehicle counts with
// its own speed and not with that of its centre. The point is in world coordinates. No object, or
// one without a body, counts as standing still.
CVector PointVelocity(PhysicObj* object, const CVector& point)
{
    dBodyID body = object ? object->GetBody() : nullptr;
    if (!body)
        return CVector(0, 0, 0);
    dVector3 v;
    dBodyGetPointVel(body, point.x, point.y, point.z, v);
    return CVector(float(v[0]), float(v[1]), float(v[2]));
}

// The member pointer picks the console variable; the fallback stands in while there is no kernel
// or no client.
float ClientFloat(ConsoleVar Client::*variable, float fallback)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? (client->*variable).GetFloat() : fallback;
}

}  // namespace

CVector ContactPosition(const dContact& contact)
{
    const dReal* p = contact.geom.pos;
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

CVector ContactNormal(const dContact& contact)
{
    const dReal* n = contact.geom.normal;
    return CVector(float(n[0]), float(n[1]), float(n[2]));
}

// Dividing by the frame time makes shorter frames weigh more: with the fallback values a frame of
// 0.05 gives 0.05 / 0.05 × 0.01 = 0.01, one of 0.025 gives 0.02.
float GetImpactDamageScale()
{
    const float frameTime = AIFrameTime::GetFrameTime();
    // Keeps the division below from a zero divisor; such a frame's impacts carry no damage.
    if (frameTime <= 0)
        return 0.0f;
    return ClientFloat(&Client::ai_min_frame_time, 0.05f) / frameTime * ClientFloat(&Client::ai_clash_coeff, 0.01f);
}

VehicleImpact ComputeVehicleImpact(PhysicObj* vehicle, PhysicObj* other, const dContact& contact,
                                   const CVector& partPosition)
{
    VehicleImpact impact;
    const CVector p = ContactPosition(contact);
    const CVector vrel = PointVelocity(vehicle, p) - PointVelocity(other, p);
    CVector n = ContactNormal(contact);
    n = n * (1.0f / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z + kNormalEpsilon));
    // Turns the normal to agree with the way from the part to the contact. With the part 2 above
    // the contact, an upward normal gives a product of -2 and is flipped to point down.
    if (DotProduct(p - partPosition, n) < 0)
        n = -n;
    // A body that blew up would carry its non-numbers into the damage.
    if (!p.IsFinite() || !n.IsFinite() || !vrel.IsFinite())
        return impact;
    // Filled only past the finite check, so the early return hands back the defaults: speed 0 and
    // the normal up.
    impact.normal = n;
    impact.speed = std::fabs(DotProduct(n, vrel));
    impact.energyTerm = ApproachSpeedExcess(vrel, n);
    impact.scale = GetImpactDamageScale();
    const float m1 = vehicle ? vehicle->GetMass() : 0.0f;
    const float m2 = other ? other->GetMass() : 0.0f;
    // Two bodies meet with their reduced mass: 1000 against 3000 gives 3000000 / 4000 = 750.
    // Without a second object the vehicle's whole mass counts, as against something that cannot
    // give way. A second object of mass 0 gives 0, not the whole mass.
    const float masses = other ? (m1 + m2 > 0 ? m1 * m2 / (m1 + m2) : 0.0f) : m1;
    DamageInfo& damage = impact.damage;
    damage.m_hitPoint = p;
    damage.m_hitDirection = n;
    damage.m_hitAxis = n;
    damage.m_damage = masses * impact.scale * impact.energyTerm;
    damage.m_damageType = DAMAGE_BLAST;
    DynamicScene* scene = DynamicScene::GetInstance();
    damage.m_decalId = impact.energyTerm > 10 && scene ? scene->GetClashEffectIndex() : -1;
    return impact;
}

void CorrectRoadNormals(dContact* contacts, int count, bool swapped)
{
    for (int i = 0; i < count; ++i)
    {
        dReal* n = contacts[i].geom.normal;
        // For a unit normal both limits together mean |ny| of about 0.99 or more, so just the
        // nearly flat contacts are turned; the others keep the direction ODE gave them.
        if (std::fabs(n[0]) >= 0.1 || std::fabs(n[2]) >= 0.1)
            continue;
        // ODE points the normal from g2 to g1: the registered object owns
        // g1 unless swapped, and is pushed up by a normal pointing up.
        const bool reverse = swapped ? n[1] >= 0 : n[1] < 0;
        // Unswapped, (0, -1, 0) becomes (0, 1, 0); swapped, (0, 1, 0) becomes (0, -1, 0).
        if (reverse)
            for (int k = 0; k < 3; ++k)
                n[k] = -n[k];
    }
}

void PlaceEffectNode(SgNode* node, const CVector& position, const Quaternion* rotation)
{
    if (!node)
        return;
    node->SetPosition(position);
    if (rotation)
        node->SetRotation(*rotation);
    // Linking follows the move, since the cells are those of the new position.
    if (SceneGraph* scene = GetSceneGraph())
        scene->LinkNodeToCells(node);
}

void SpawnEffect(const CStr& name, const CVector& position, const Quaternion& rotation)
{
    if (!name.empty())
        CreateSgNodeAt(name, position, rotation, true);
}

void SpawnImpactSparkles(float speed, const dContact& contact, const char* fast, const char* slow)
{
    // Both limits are strict: exactly 10 takes the slow effect, exactly 1 none. An impact
    // ComputeVehicleImpact gave up on has speed 0 and shows nothing.
    if (speed > 10)
        SpawnEffect(CStr(fast), ContactPosition(contact), Quaternion());
    else if (speed > 1)
        SpawnEffect(CStr(slow), ContactPosition(contact), Quaternion());
}

const SoilType& GetSoilAtPoint(const CVector& point)
{
    DynamicScene* scene = DynamicScene::GetInstance();
    World* world = scene ? scene->GetWorld() : nullptr;
    Landscape* land = world ? world->GetLandscape() : nullptr;
    // A null anywhere in the chain ends as grid 0, so the one test below covers scene, world and
    // landscape and keeps 0 out of the division.
    const int grid = land ? land->GetCellGridSize() : 0;
    if (!scene || grid <= 0 || !std::isfinite(point.x) || !std::isfinite(point.z))
        return DynamicScene::GetDefaultSoilType();
    // The side of one square: a land size of 16 on a grid of 512 gives 16 × 128 / 512 = 4. A point
    // at x = 10 then gives 10 / 4 + 0.5 = 3; the added half centres square i on i × size.
    const float size = float(world->GetLandSize()) * 128.0f / float(grid);
    const float x = point.x / size + 0.5f;
    const float z = point.z / size + 0.5f;
    // Far outside the grid the conversion itself would overflow.
    if (std::fabs(x) > 1e6f || std::fabs(z) > 1e6f)
        return DynamicScene::GetDefaultSoilType();
    // The indices are not held to the grid here: a point past its edge but within the limit above
    // is passed on with the index it has.
    return scene->GetSoilTypeAtCell(int(x), int(z));
}

bool IsOfClassNamed(const Object* object, const char* name)
{
    const rtClass* record = object ? object->GetClass() : nullptr;
    return record && record->IsDerivedFromName(name);
}

void BindCollisionCallbacks(CollisionHandlerSet& handlers)
{
    // A new handler needs its row here besides its declaration in the header, or this function
    // leaves its id unbound.
    const struct
    {
        CollisionHandlerId id;
        CollisionHandler handler;
    } bindings[] = {
        {COLLIDE_DUMMY_WITH_VEHICLE_PART, &CollideDummyWithVehiclePart},
        {COLLIDE_PARTICLE_SPLINTER, &CollideParticleSplinter},
        {COLLIDE_WITH_BREAKABLE, &CollideWithBreakable},
        {COLLIDE_VEHICLE_PARTS, &CollideVehicleParts},
        {COLLIDE_VEHICLE_PART_LANDSCAPE, &CollideVehiclePartLandscape},
        {COLLIDE_VEHICLE_PART_STATICS, &CollideVehiclePartStatics},
        {COLLIDE_VEHICLE_PART_ROAD, &CollideVehiclePartRoad},
        {COLLIDE_VEHICLE_PART_WATER, &CollideVehiclePartWater},
        {COLLIDE_WHEEL_CONTACT, &CollideWheelContact},
        {COLLIDE_WHEEL_ROAD, &CollideWheelRoad},
        {COLLIDE_WHEEL_LANDSCAPE, &CollideWheelLandscape},
        {COLLIDE_WHEEL_WATER, &CollideWheelWater},
        {COLLIDE_SHELL_WITH_OBJECT, &CollideShellWithObject},
        {COLLIDE_SHELL_WITH_WATER, &CollideShellWithWater},
        {COLLIDE_BREAKABLE_WITH_STATIC, &CollideBreakableWithStatic},
        {COLLIDE_SPLASH_INTO_WATER, &CollideSplashIntoWater},
        {COLLIDE_SPLINTER_WITH_GROUND, &CollideSplinterWithGround},
        {COLLIDE_PARTICLE_SPLINTER_WATER, &CollideParticleSplinterWater},
        {COLLIDE_UNIT_WITH_VEHICLE, &CollideUnitWithVehicle},
        {COLLIDE_UNIT_WITH_SHELL, &CollideUnitWithShell},
        {COLLIDE_UNIT_WITH_BLAST_WAVE, &CollideUnitWithBlastWave},
        {COLLIDE_STATIC_SURFACE, &CollideStaticSurface},
        {COLLIDE_GEOM_OBJ_WITH_SHELL, &CollideGeomObjWithShell},
        {COLLIDE_VEHICLE_PART_PASS_CELL, &CollideVehiclePartPassCell},
    };
    for (const auto& binding : bindings)
        handlers.Bind(binding.id, binding.handler);
}

void BindCollisionCallbacks()
{
    BindCollisionCallbacks(CollisionHandlerSet::Instance());
}
