// What touches water: vehicles and wheels are held back and splash, the
// rest splashes or, a particle splinter, goes. Nothing floats: no handler
// here makes a contact joint.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"

namespace {

const int16_t kWaterEffectKind = 2000;
const char kWaterSplash[] = "ET_PS_WATERSPLASH";

}  // namespace

int CollideVehiclePartWater(Object* first, Object*, dContact* contacts, int& count, bool)
{
    VehiclePart* part = dynamic_cast<VehiclePart*>(first);
    Vehicle* vehicle = part ? dynamic_cast<Vehicle*>(part->GetOwner()) : nullptr;
    if (!vehicle)
        return 0;
    const CVector velocity = vehicle->GetLinearVelocity();
    const CVector size = vehicle->GetSize();
    vehicle->AddForce(velocity * -(size.x * size.y));
    if (velocity.Length() < 1 || count <= 0)
        return 0;
    const CVector at = ContactPosition(contacts[0]);
    const Quaternion rotation = vehicle->GetRotation();
    if (!part->GetSplashNode())
        part->SetSplashNode(CreateSgNodeAt(CStr(kWaterSplash), at, rotation, false));
    PlaceEffectNode(part->GetSplashNode(), at, &rotation);
    part->SetInWater();
    return 0;
}

int CollideWheelWater(Object* first, Object* second, dContact* contacts, int& count, bool swapped)
{
    CollideWheelContact(first, second, contacts, count, swapped);
    Wheel* wheel = dynamic_cast<Wheel*>(first);
    if (!wheel)
        return 0;
    const CVector velocity = wheel->GetLinearVelocity();
    if (velocity.Length() < 1 || count <= 0)
        return 0;
    // Along the velocity, as the game always pushed its wheels in water;
    // the vehicle's own drag in water holds the whole back.
    const float radius = wheel->GetRadius();
    wheel->AddForce(velocity * (radius * radius));
    const Quaternion rotation = wheel->GetRotation();
    RenewWheelEffect(wheel, kWaterEffectKind, CStr(kWaterSplash), ContactPosition(contacts[0]), &rotation);
    return 0;
}

int CollideSplashIntoWater(Object* first, Object*, dContact* contacts, int& count, bool)
{
    PhysicObj* object = dynamic_cast<PhysicObj*>(first);
    if (object && count > 0 && object->GetLinearVelocity().Length() >= 1)
        SpawnEffect(CStr("ET_PS_SPLINTER_WATERSPLASH"), ContactPosition(contacts[0]), Quaternion());
    return 0;
}

int CollideParticleSplinterWater(Object* first, Object*, dContact*, int&, bool)
{
    Obj* splinter = dynamic_cast<Obj*>(first);
    if (splinter && IsOfClassNamed(splinter, "ParticleSplinter") && !splinter->IsRemoved())
        splinter->Remove();
    return 0;
}
