// Vehicle parts against the ground, still geometry, pass-map walls, dummy
// objects and each other; and the plain surfaces of still objects and
// splinters.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Vehicle.h"

#include <cmath>
#include <utility>

namespace {

// Turns the contacts of vehicle parts into damage and sparkles, and gives still geometry and
// splinters their plain surfaces. The helpers lead from a colliding part to its owner, name and
// position, because the damage goes to the owner while the record names the part struck. Impact
// and damage are worked out from the first contact alone, whereas the surface settings go to each
// contact. A handler's return value says whether contacts remain to act on, and 0 drops them.
PhysicObj* OwnerOfPart(Object* object)
{
    PhysicBody* part = dynamic_cast<PhysicBody*>(object);
    return part ? part->GetOwner() : nullptr;
}

CStr PartNameOf(Object* object)
{
    VehiclePart* part = dynamic_cast<VehiclePart*>(object);
    return part ? part->GetPartName() : CStr();
}

CVector PartPosition(Object* object)
{
    PhysicBody* part = dynamic_cast<PhysicBody*>(object);
    return part ? part->GetPosition() : CVector(0, 0, 0);
}

// The ground's impact on the part's owner, which takes the damage; the
// impact speed, 0 without owner or contact.
float DamageOwnerOnGround(Object* part, dContact* contacts, int count)
{
    // A null second object stands for something without a body of its own, such as the ground. The
    // part name has to be set before Damage is called, since the owner receives only this record.
    PhysicObj* owner = OwnerOfPart(part);
    if (!owner || count <= 0)
        return 0.0f;
    VehicleImpact impact = ComputeVehicleImpact(owner, nullptr, contacts[0], PartPosition(part));
    impact.damage.m_partName = PartNameOf(part);
    owner->Damage(impact.damage);
    return impact.speed;
}

}  // namespace

// The same surface serves whichever objects meet, so neither is looked at. With a count of 0 the
// loop does nothing and the answer is still 1.
int CollideStaticSurface(Object*, Object*, dContact* contacts, int& count, bool)
{
    for (int i = 0; i < count; ++i)
        ApplyStaticContactSurface(contacts[i]);
    return 1;
}

int CollideParticleSplinter(Object* first, Object* second, dContact* contacts, int& count, bool swapped)
{
    return CollideStaticSurface(first, second, contacts, count, swapped);
}

// The breakable is told of the touch once per call, however many contacts there are. The surfaces
// are set even if the first object does not implement the interface.
int CollideBreakableWithStatic(Object* first, Object*, dContact* contacts, int& count, bool)
{
    if (IBreakableObject* breakable = dynamic_cast<IBreakableObject*>(first))
        breakable->OnStaticContact();
    for (int i = 0; i < count; ++i)
        ApplyBreakableOnStaticContactSurface(contacts[i]);
    return 1;
}

// Leaves the contacts exactly as they arrive and keeps them.
int CollideSplinterWithGround(Object*, Object*, dContact*, int&, bool)
{
    return 1;
}

// Only the vehicle is damaged here; the dummy merely enters the impact calculation. A missing
// dummy, vehicle or contact still answers 1, so the contacts stay while damage and sparkles are
// left out.
int CollideDummyWithVehiclePart(Object* first, Object* second, dContact* contacts, int& count, bool)
{
    DummyObject* dummy = dynamic_cast<DummyObject*>(first);
    Vehicle* vehicle = dynamic_cast<Vehicle*>(OwnerOfPart(second));
    if (!dummy || !vehicle || count <= 0)
        return 1;
    const DummyObjectPrototypeInfo* info = dummy->GetPrototypeInfo();
    // A dummy with its physics disabled is passed as null, so the impact is computed the way it is
    // against the ground. A dummy without prototype info counts as a moving object.
    PhysicObj* other = info && info->m_disablePhysics ? nullptr : dummy;
    VehicleImpact impact = ComputeVehicleImpact(vehicle, other, contacts[0], PartPosition(second));
    impact.damage.m_partName = PartNameOf(second);
    vehicle->Damage(impact.damage);
    SpawnImpactSparkles(impact.speed, contacts[0], "ET_PS_VEHICLESPARKLE", "ET_PS_VEHICLESPARKLE_SLOW");
    return 1;
}

int CollideVehiclePartLandscape(Object* first, Object*, dContact* contacts, int& count, bool)
{
    const float speed = DamageOwnerOnGround(first, contacts, count);
    DynamicScene* scene = DynamicScene::GetInstance();
    // A speed above 10 also proves that there is a contact, because DamageOwnerOnGround answers 0
    // without one; that is why contacts[0] can be read without testing the count.
    if (speed > 10 && scene)
    {
        const CVector at = ContactPosition(contacts[0]);
        SpawnEffect(scene->GetSparkleEffectName(GetSoilAtPoint(at).m_index), at, Quaternion());
    }
    return 1;
}

int CollideVehiclePartRoad(Object* first, Object*, dContact* contacts, int& count, bool swapped)
{
    // The normals are corrected first because the impact and the sparkles below both work from
    // contacts[0].
    CorrectRoadNormals(contacts, count, swapped);
    const float speed = DamageOwnerOnGround(first, contacts, count);
    if (count > 0)
        SpawnImpactSparkles(speed, contacts[0], "ET_PS_ROADSPARKLE", "ET_PS_ROADSPARKLE_SLOW");
    return 1;
}

int CollideVehiclePartStatics(Object* first, Object*, dContact* contacts, int& count, bool)
{
    const float speed = DamageOwnerOnGround(first, contacts, count);
    if (count > 0)
        SpawnImpactSparkles(speed, contacts[0], "ET_PS_STATICSSPARKLE", "ET_PS_STATICSSPARKLE_SLOW");
    return 1;
}

int CollideVehiclePartPassCell(Object* first, Object*, dContact* contacts, int& count, bool)
{
    Vehicle* vehicle = dynamic_cast<Vehicle*>(OwnerOfPart(first));
    // The pass map holds back only the player: every other vehicle drives
    // through its walls while he plays.
    if (!vehicle || (g_Player && DynamicScene::GetPlayerVehicle() != vehicle))
        return 0;
    for (int i = 0; i < count; ++i)
        ApplyPassCellContactSurface(contacts[i]);
    // Keeps only contacts with a nearly horizontal normal, that is, walls. A rejected contact is
    // swapped with the last one and the count shrinks, so i must stay put to test the one moved
    // in. With three contacts whose second has a vertical part of 0.7, the third moves to index 1
    // and is tested next, and the count becomes 2.
    for (int i = 0; i < count;)
    {
        if (std::fabs(float(contacts[i].geom.normal[1])) > 0.001f)
            std::swap(contacts[i], contacts[--count]);
        else
            ++i;
    }
    // The count is passed by reference, so the caller sees the shortened list; with no wall
    // contact left the answer is 0.
    return count;
}

int CollideVehicleParts(Object* first, Object* second, dContact* contacts, int& count, bool)
{
    Object* partA = first;
    Object* partB = second;
    PhysicObj* ownerA = OwnerOfPart(partA);
    PhysicObj* ownerB = OwnerOfPart(partB);
    if (!ownerA || !ownerB || count <= 0)
        return 1;
    Vehicle* a = dynamic_cast<Vehicle*>(ownerA);
    Vehicle* b = dynamic_cast<Vehicle*>(ownerB);
    if (!a && !b)
        return 1;
    // From here on a is always a vehicle. After an exchange b is null, so the second half below
    // runs only when both owners are vehicles.
    const bool exchanged = !a;
    if (exchanged)
    {
        std::swap(partA, partB);
        std::swap(a, b);
    }
    VehicleImpact impact = ComputeVehicleImpact(a, b, contacts[0], PartPosition(partA));
    DamageInfo& damage = impact.damage;
    // The contact still belongs to the pair in its original order, so the axis is turned round to
    // match the exchanged sides.
    if (exchanged)
        damage.m_hitAxis = -damage.m_hitAxis;
    damage.m_partName = PartNameOf(partA);
    if (b)
        damage.m_sourceId = damage.m_hitterId = b->GetId();
    a->Damage(damage);
    // The same record is used again for the other vehicle: the amount stays, while part name, axis
    // and ids must be changed to its own view before the second Damage call.
    if (b)
    {
        damage.m_partName = PartNameOf(partB);
        damage.m_hitAxis = -damage.m_hitAxis;
        damage.m_sourceId = damage.m_hitterId = a->GetId();
        b->Damage(damage);
    }
    SpawnImpactSparkles(impact.speed, contacts[0], "ET_PS_VEHICLESPARKLE", "ET_PS_VEHICLESPARKLE_SLOW");
    return 1;
}
