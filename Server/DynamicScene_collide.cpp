// The collision pass: the main space collided with the near callback, which
// maps each geom to the object it collides as, asks the collision-pair
// table, lets the library make the contacts and turns the kept ones into
// contact joints.
#include "Server/DynamicScene.h"

#include "Server/Colliders/CollisionCallbackTable.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "ode/OdeLayer.h"
#include "scene/servers/StatGroup.h"

#include <algorithm>
#include <cmath>

namespace physics_world_detail {
int& CheckCount();
bool& MainLocked();
bool IsStepTime(float dt);
}  // namespace physics_world_detail

using physics_world_detail::CheckCount;
using physics_world_detail::IsStepTime;
using physics_world_detail::MainLocked;

void DynamicScene::Collide(float dt)
{
    if (!IsStepTime(dt) || !GetRootCollisionSpace())
        return;
    CheckCount() = 0;
    {
        StatTimer timer(m_collideTimer);
        MainLocked() = true;
        dSpaceCollide(GetRootCollisionSpace(), nullptr, &DynamicScene::NearCallback);
        MainLocked() = false;
    }
    if (theObjects)
        theObjects->FlushPhysicStateChanges();
}

namespace {

const int kMaxContacts = 32;

// The classes the pass tests by name, resolved once per scene from the
// classes the pair table took (null while a class is not registered).
struct PassClasses
{
    const rtClass* shell = nullptr;
    const rtClass* bullet = nullptr;
    const rtClass* vehiclePart = nullptr;
    const rtClass* physicBody = nullptr;
};

PassClasses g_passClasses;

// What one geom collides as: its object, or for a physics body its owner,
// except that a vehicle part collides as itself.
struct Collider
{
    Object* object = nullptr;  // the geom's own object or body
    Object* owner = nullptr;   // a body's owning object
    Object* as = nullptr;      // what the pair table sees
};

Collider ColliderOf(dGeomID geom)
{
    Collider c;
    c.object = OdeLayer::dGeomGetObject(geom);
    c.as = c.object;
    // The class test first: a cross cast that fails is dear, and most geoms
    // are no bodies.
    const bool isBody = c.object && g_passClasses.physicBody && c.object->GetClass()->IsDerivedFrom(g_passClasses.physicBody);
    if (const IPhysicBody* body = isBody ? dynamic_cast<const IPhysicBody*>(c.object) : nullptr)
    {
        c.owner = body->GetOwnerObj();
        const bool part = g_passClasses.vehiclePart && c.object->GetClass()->IsDerivedFrom(g_passClasses.vehiclePart);
        if (c.owner && !part)
            c.as = c.owner;
    }
    return c;
}

bool IsShell(const Object* object)
{
    return object && g_passClasses.shell && object->GetClass()->IsDerivedFrom(g_passClasses.shell);
}

// Whether the geom's body steps in the world (true without a body); the
// layer answers null for a body taken out of its world.
bool StepsIn(dWorldID world, dGeomID geom, dBodyID contactBody)
{
    dBodyID body = contactBody ? contactBody : dGeomGetBody(geom);
    return !body || OdeLayer::dBodyGetWorld(body) == world;
}

// The bullet of the pair (the owner of a geom's body, or the geom's object,
// of class exactly Bullet) and the start of its ray; false without one.
bool FindBulletOrigin(dGeomID geom, const Collider& c, dVector3 origin)
{
    const Object* candidate = c.owner ? c.owner : c.object;
    if (!candidate || !g_passClasses.bullet || candidate->GetClass() != g_passClasses.bullet)
        return false;
    dBodyID body = dGeomGetBody(geom);
    dGeomID ray = body ? dBodyGetFirstGeom(body) : geom;
    const dReal* p = dGeomGetPosition(ray ? ray : geom);
    for (int i = 0; i < 3; ++i)
        origin[i] = p[i];
    return true;
}

// Only the contact nearest the bullet's ray start stays; on equal
// distances the earlier one.
int KeepNearestContact(dContact* contacts, int n, const dVector3 origin)
{
    int best = 0;
    dReal bestDistance = 1.0e30;
    for (int i = 0; i < n; ++i)
    {
        const dReal* p = contacts[i].geom.pos;
        const dReal dx = p[0] - origin[0], dy = p[1] - origin[1], dz = p[2] - origin[2];
        const dReal d = dx * dx + dy * dy + dz * dz;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    if (best != 0)
        contacts[0] = contacts[best];
    return 1;
}

}  // namespace

void DynamicScene::ResolvePassClasses()
{
    const CollisionCallbackTable& table = CollisionCallbackTable::Instance();
    g_passClasses.shell = table.FindClass("Shell");
    g_passClasses.bullet = table.FindClass("Bullet");
    g_passClasses.vehiclePart = table.FindClass("VehiclePart");
    g_passClasses.physicBody = table.FindClass("PhysicBody");
}

void DynamicScene::NearCallback(void* data, dGeomID g1, dGeomID g2)
{
    ++CheckCount();
    if (!dGeomIsEnabled(g1) || !dGeomIsEnabled(g2))
        return;
    if (dGeomIsSpace(g1) || dGeomIsSpace(g2))
    {
        if (g1 != g2)
            dSpaceCollide2(g1, g2, data, &DynamicScene::NearCallback);
        return;
    }
    const CollisionCallbackTable& table = CollisionCallbackTable::Instance();
    const Collider a = ColliderOf(g1);
    const Collider b = ColliderOf(g2);
    if (!table.CanCollide(a.as, b.as))
        return;
    // Bodies taken out of the world meet only shells.
    dBodyID body1 = OdeLayer::dGeomGetContactBody(g1);
    dBodyID body2 = OdeLayer::dGeomGetContactBody(g2);
    if (!IsShell(a.as) && !IsShell(b.as))
    {
        dWorldID world = GetPhysicsWorld();
        if (!StepsIn(world, g1, body1) || !StepsIn(world, g2, body2))
            return;
    }
    dContact contacts[kMaxContacts];
    int n = dCollide(g1, g2, kMaxContacts, &contacts[0].geom, sizeof(dContact));
    if (n <= 0)
        return;
    dVector3 origin;
    if (FindBulletOrigin(g1, a, origin) || FindBulletOrigin(g2, b, origin))
        n = KeepNearestContact(contacts, n, origin);
    for (int i = 0; i < n; ++i)
        ApplyDefaultContactSurface(contacts[i]);
    int count = n;
    if (!table.Dispatch(a.as, b.as, contacts, count))
        return;
    count = std::max(0, std::min(count, n));
    for (int i = 0; i < count; ++i)
    {
        dJointID joint = OdeLayer::dJointCreateContact(GetPhysicsWorld(), GetContactGroup(), &contacts[i]);
        dJointAttach(joint, body1, body2);
    }
}
