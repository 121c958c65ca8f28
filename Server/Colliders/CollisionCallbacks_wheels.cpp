// Wheels on whatever they roll on: the rolling friction surface, and on
// roads and the landscape the skid marks, the running ground effect and
// the soil's grip.
#include "Server/Colliders/CollisionCallbacks.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "core/Client.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "landscape/roads/RoadNode.h"
#include "wheelTraces/WheelTraceManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives wheel contacts their friction and, where the wheel skids, leaves marks and keeps a ground
// effect running. CollideWheelContact lays down the general surface and must run first, because
// the road and landscape handlers then overwrite its friction values. Both compare rim speed with
// travel speed to detect a skid. The effect node, its kind and its refresh flag live on the wheel,
// so they carry over from one collision call to the next.
const int16_t kRoadEffectKind = 1000;

// Null for a null wheel and for a wheel whose parent is not a vehicle; callers then leave out what
// needs the vehicle.
Vehicle* VehicleOfWheel(Wheel* wheel)
{
    return wheel ? dynamic_cast<Vehicle*>(wheel->GetParent()) : nullptr;
}

// Null until both the scene and its world exist. The manager belongs to the world, so the pointer
// is fetched anew for each mark.
WheelTraceManager* WheelTraces()
{
    DynamicScene* scene = DynamicScene::GetInstance();
    World* world = scene ? scene->GetWorld() : nullptr;
    return world ? &world->GetWheelTraceManager() : nullptr;
}

// How the wheel's rim and its travel differ this frame.
struct WheelSlip
{
    float rimSpeed = 0.0f;
    float speed = 0.0f;
    // The difference counts both ways, so a spinning wheel and a locked one both skid. With the
    // fallback limit of 5, a rim speed of 20 at a travel speed of 12 is a skid, and so is a rim
    // speed of 0 at 12; exactly 5 apart is not.
    bool IsSkidding() const
    {
        Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
        const float delta = client ? client->skidDeltaSpeed.GetFloat() : 5.0f;
        return std::fabs(rimSpeed - speed) > delta;
    }
};

WheelSlip SlipOf(Wheel* wheel)
{
    WheelSlip slip;
    // Radius times angular speed: a wheel of radius 0.5 turning at 40 radians a second has a rim
    // speed of 20.
    slip.rimSpeed = wheel->GetRadius() * wheel->GetAngularVelocityImpl().Length();
    slip.speed = wheel->GetLinearVelocity().Length();
    return slip;
}

// The first call for a wheel without a trace only allocates one; points are added from the next
// call on.
void AddSkidMark(Wheel* wheel, const dContact& contact, int texture)
{
    WheelTraceManager* traces = WheelTraces();
    if (!traces)
        return;
    if (!traces->HasTrace(wheel))
    {
        traces->AllocateTrace(wheel, texture);
        return;
    }
    // Lifted a little along the normal, so the mark does not sink into the
    // ground it lies on.
    const float lift = std::min(0.1f * wheel->GetRadius(), 0.1f);
    // A wheel of radius 0.5 lifts the mark by 0.05; from radius 1 upwards the lift stays at 0.1.
    const CVector point = ContactPosition(contact) + ContactNormal(contact) * lift;
    traces->AddTracePoint(point, wheel->GetRotation(), wheel->GetPrototypeValue(), wheel, texture, true);
}

// Spawns the effect only if the speed along the normal is above 2, whichever way it points. The
// normal is scaled to length 1 first, and a zero normal is left out to avoid dividing by zero.
// With an upward normal, a velocity of (10, -3, 0) gives 3 and spawns it.
void SpawnWheelHit(Wheel* wheel, const dContact& contact)
{
    CVector n = ContactNormal(contact);
    const float length = n.Length();
    if (length > 0 && std::fabs(DotProduct(n * (1.0f / length), wheel->GetLinearVelocity())) > 2)
        SpawnEffect(CStr("ET_PS_WHEEL_HIT"), ContactPosition(contact), Quaternion());
}

void SetFriction(dContact* contacts, int count, float mu, float mu2)
{
    for (int i = 0; i < count; ++i)
    {
        contacts[i].surface.mu = dReal(mu);
        contacts[i].surface.mu2 = dReal(mu2);
    }
}

}  // namespace

// Keeps one effect node per wheel. While the kind stays the same, the node is only moved, and a
// new name has no effect; a change of kind ends the node so that another can be made. The
// landscape passes the soil index as kind, roads 1000 and water 2000, so soil indices must stay
// clear of those two and fit into 16 bits.
void RenewWheelEffect(Wheel* wheel, int16_t kind, const CStr& name, const CVector& position,
                      const Quaternion* rotation)
{
    if (wheel->m_effectKind != kind && wheel->m_effectNode)
        EndEffectNode(wheel->m_effectNode);
    // Creation depends on the field being null, so after a change of kind it relies on
    // EndEffectNode having cleared it.
    if (!wheel->m_effectNode)
        wheel->m_effectNode = CreateSgNodeAt(name, position, rotation ? *rotation : Quaternion(), false);
    PlaceEffectNode(wheel->m_effectNode, position, rotation);
    wheel->m_effectKind = kind;
    wheel->m_effectRefreshed = true;
}

int CollideWheelContact(Object* first, Object*, dContact* contacts, int& count, bool)
{
    Wheel* wheel = dynamic_cast<Wheel*>(first);
    if (!wheel)
        return 1;
    const CVector axle = wheel->GetDirection();
    const float mass = wheel->GetMass();
    for (int i = 0; i < count; ++i)
    {
        dContact& contact = contacts[i];
        // ODE reads mu2 and fdir1 only when these flags are set. They are added to the mode, so
        // flags already there survive.
        contact.surface.mode |= dContactMu2 | dContactFDir1;
        // Friction direction 1 runs along the rolling direction.
        const CVector along = CrossProduct(ContactNormal(contact), axle);
        // The small term keeps the root above zero when normal and axle are parallel and the cross
        // product vanishes.
        const float length = std::sqrt(DotProduct(along, along) + 0.00000011920929f);
        contact.fdir1[0] = dReal(along.x / length);
        contact.fdir1[1] = dReal(along.y / length);
        contact.fdir1[2] = dReal(along.z / length);
        contact.surface.mu = dReal(1.0f);
        // The second friction direction lies across the rolling direction, so the wheel grips half
        // as much again sideways as it does along its path.
        contact.surface.mu2 = dReal(1.5f);
        contact.surface.soft_erp = dReal(0.8f);
        // The softness falls as the mass grows: a mass of 50 gives 0.000002. A mass of zero takes
        // the undivided value instead of dividing by it.
        contact.surface.soft_cfm = dReal(mass > 0 ? 0.0001f / mass : 0.0001f);
    }
    // Counted once per call, not once per contact.
    if (Vehicle* vehicle = VehicleOfWheel(wheel))
        vehicle->AddWheelContact();
    return 1;
}

int CollideWheelRoad(Object* first, Object* second, dContact* contacts, int& count, bool swapped)
{
    CollideWheelContact(first, second, contacts, count, swapped);
    Wheel* wheel = dynamic_cast<Wheel*>(first);
    if (!wheel)
        return 1;
    const WheelSlip slip = SlipOf(wheel);
    CorrectRoadNormals(contacts, count, swapped);
    Vehicle* vehicle = VehicleOfWheel(wheel);
    if (!vehicle || count <= 0)
        return 1;
    if (slip.IsSkidding())
    {
        GeomObjectRoad* road = dynamic_cast<GeomObjectRoad*>(second);
        // A texture of -1 means that the other object is no road or has no road node.
        const int texture = road && road->m_roadNode ? road->m_roadNode->GetWheelTraceIndex() : -1;
        AddSkidMark(wheel, contacts[0], texture);
        DynamicScene* scene = DynamicScene::GetInstance();
        const CStr name = scene ? scene->GetRoadSmokeEffectName(wheel->m_effectTypeId, vehicle->IsBrakingHard())
                                : CStr();
        RenewWheelEffect(wheel, kRoadEffectKind, name, ContactPosition(contacts[0]), nullptr);
        SpawnWheelHit(wheel, contacts[0]);
    }
    // Applied last and to all contacts, skidding or not, so that it replaces the friction set by
    // CollideWheelContact.
    if (vehicle->IsOnOilMode())
        SetFriction(contacts, count, 0, 0);
    return 1;
}

int CollideWheelLandscape(Object* first, Object* second, dContact* contacts, int& count, bool swapped)
{
    CollideWheelContact(first, second, contacts, count, swapped);
    Wheel* wheel = dynamic_cast<Wheel*>(first);
    if (!wheel || count <= 0)
        return 1;
    const WheelSlip slip = SlipOf(wheel);
    Vehicle* vehicle = VehicleOfWheel(wheel);
    // The soil under the first contact decides for the whole wheel, even if other contacts lie on
    // different soil.
    const SoilType& soil = GetSoilAtPoint(ContactPosition(contacts[0]));
    if (vehicle && slip.IsSkidding())
    {
        AddSkidMark(wheel, contacts[0], soil.m_index);
        DynamicScene* scene = DynamicScene::GetInstance();
        const CStr name =
            scene ? scene->GetWheelSplashEffectName(wheel->m_effectTypeId, soil.m_splashIndex, vehicle->IsBrakingHard())
                  : CStr();
        RenewWheelEffect(wheel, int16_t(soil.m_index), name, ContactPosition(contacts[0]), nullptr);
        SpawnWheelHit(wheel, contacts[0]);
    }
    if (vehicle && vehicle->IsOnOilMode())
        SetFriction(contacts, count, 0, 0);
    else
    {
        float f = 1.0f;
        if (vehicle && vehicle->GetTurboThrottleTime() > 0.00001f)
        {
            // A turbo value above 1 is squared, while a lower one is taken as it is: 1.5 becomes
            // 2.25 and 0.8 stays 0.8. On soil with friction 0.8, the value 1.5 thus gives 1.8
            // along the wheel and 2.7 across it.
            f = vehicle->GetTurboThrottleValue();
            if (f > 1)
                f *= f;
        }
        SetFriction(contacts, count, soil.m_friction * f, soil.m_friction * f * 1.5f);
    }
    const float radius = wheel->GetRadius();
    // The soil's drag works against the travel, on oil as well, and a smaller wheel is held back
    // more. Resistance 0.2, mass 50 and radius 0.5 give a factor of 20, so a speed of 10 meets a
    // force of 200.
    if (radius > 0)
        wheel->AddForce(wheel->GetLinearVelocity() * (-soil.m_resistance * wheel->GetMass() / radius));
    return 1;
}
