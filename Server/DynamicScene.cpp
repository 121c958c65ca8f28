// The physics world and its spaces, the scene object and its step.
#include "Server/DynamicScene.h"

#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "Server/Colliders/CollisionCallbackTable.h"
#include "Server/Colliders/CollisionPairs.h"
#include "Server/IntersectionManager.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Server.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/servers/StatGroup.h"

#include <cmath>
#include <cstring>

Obj* g_Player = nullptr;

void SetGlobalPlayer(Obj* player)
{
    // The registry holds no reference: a name left behind would hand a
    // script a freed object.
    if (g_Kernel)
        g_Kernel->UnregisterObject("g_Player");
    g_Player = player;
    if (player && g_Kernel)
        g_Kernel->RegisterObject(player, "g_Player");
}

IMPLEMENT_RTCLASS(DynamicScene, Object, nullptr)

namespace {

// The process-wide physics state behind the free functions below. A null world handle means that
// InitPhysicsWorld has not run or that DestroyPhysicsWorld has.
struct PhysicsWorld
{
    dSpaceID main = nullptr;
    dSpaceID secondary = nullptr;
    dSpaceID hashSub = nullptr;
    dSpaceID query = nullptr;
    dSpaceID debris = nullptr;
    dWorldID world = nullptr;
    dJointGroupID contacts = nullptr;
    int checks = 0;
    bool mainLocked = false;
    // The maker that was installed before InitPhysicsWorld put in its own; DestroyPhysicsWorld
    // puts it back.
    SensorSphereMaker previousMaker = nullptr;
};

PhysicsWorld g_physics;
DynamicScene* g_sceneInstance = nullptr;

dSpaceID MakeSpace(bool hash, dSpaceID parent)
{
    dSpaceID space = hash ? dHashSpaceCreate(parent) : dSimpleSpaceCreate(parent);
    // ODE spaces destroy their geoms by default. With cleanup off, destroying a space only
    // detaches what is in it, so geoms and sub-spaces stay with whoever holds their handles.
    dSpaceSetCleanup(space, 0);
    return space;
}

// Takes the handle by reference and nulls it, so a second call on the same handle does nothing.
void DestroySpace(dSpaceID& space)
{
    if (space)
        OdeLayer::dSpaceDestroy(space);
    space = nullptr;
}

// A float variable's value, any other type's integer as a float.
float VarValue(const ConsoleVar& var)
{
    return var.GetFloat();
}

// Gives CreateSphereGeom the exact signature SetSensorSphereMaker expects: a function returning
// QuerySphereGeom* does not convert to a pointer to one returning Geom*.
Geom* MakeSensorSphere(int kind, GeomUserData* proxy, float radius)
{
    return CreateSphereGeom(kind, proxy, radius);
}

}  // namespace

// ---- the physics world

void InitPhysicsWorld()
{
    PhysicsWorld& p = g_physics;
    // A second start would leak the first world and its spaces.
    if (p.world)
        DestroyPhysicsWorld();
    p.main = MakeSpace(true, nullptr);
    p.secondary = MakeSpace(true, nullptr);
    // Created with the main space as parent, as the debris space is, so the main space has to
    // exist first.
    p.hashSub = MakeSpace(true, p.main);
    p.query = MakeSpace(false, nullptr);
    p.debris = MakeSpace(false, p.main);
    p.world = OdeLayer::dWorldCreate();
    dWorldSetGravity(p.world, 0, -9.81, 0);
    // Without a kernel or client the world still works: the settings read from console variables
    // then keep ODE's own defaults.
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (client)
    {
        dWorldSetContactMaxCorrectingVel(p.world, VarValue(client->ai_physicstep_max_correcting_vel));
        dWorldSetContactSurfaceLayer(p.world, VarValue(client->ai_physicstep_surfacelayer));
        dWorldSetCFM(p.world, VarValue(client->ai_physicstep_cfm));
        dWorldSetERP(p.world, VarValue(client->ai_physicstep_erp));
        dWorldSetQuickStepW(p.world, VarValue(client->ai_physicstep_w));
    }
    // In ODE these are defaults that bodies copy when they are created. With the flag at 0, a new
    // body does not fall asleep by itself; the thresholds, 5 steps and zero time count only for a
    // body that has auto-disable switched on.
    OdeLayer::dWorldSetAutoDisableFlag(p.world, 0);
    OdeLayer::dWorldSetAutoDisableLinearThreshold(p.world, 0.1);
    OdeLayer::dWorldSetAutoDisableAngularThreshold(p.world, 0.1);
    OdeLayer::dWorldSetAutoDisableSteps(p.world, 5);
    OdeLayer::dWorldSetAutoDisableTime(p.world, 0);
    OdeLayer::dWorldSetDampingFlag(p.world, 1);
    if (client)
    {
        OdeLayer::dWorldSetDamping(p.world, VarValue(client->ai_physicstep_lineardamping),
                                   VarValue(client->ai_physicstep_angulardamping));
        dWorldSetQuickStepNumIterations(p.world, client->ai_physicstep_numiterations.GetInt());
    }
    // ODE ignores the size argument; the group grows as joints are added.
    p.contacts = dJointGroupCreate(0);
    p.checks = 0;
    p.mainLocked = false;
    p.previousMaker = GeomUserData::SetSensorSphereMaker(MakeSensorSphere);
}

// The contact joints go before the world they act in. Each handle is nulled as it goes, so a
// repeated call, or one before any start, does nothing.
void DestroyPhysicsWorld()
{
    PhysicsWorld& p = g_physics;
    if (p.contacts)
        dJointGroupDestroy(p.contacts);
    p.contacts = nullptr;
    if (p.world)
    {
        OdeLayer::dWorldDestroy(p.world);
        // Restored only when there was a world, because only InitPhysicsWorld saves a previous
        // maker. Without this condition a second call would install the null left by the first.
        GeomUserData::SetSensorSphereMaker(p.previousMaker);
    }
    p.world = nullptr;
    DestroySpace(p.hashSub);
    DestroySpace(p.main);
    DestroySpace(p.secondary);
    DestroySpace(p.query);
    // Still a valid handle although its parent, the main space, is already gone: with cleanup off
    // the parent only let go of it.
    DestroySpace(p.debris);
    p.previousMaker = nullptr;
}

void EmptyContactGroup()
{
    if (g_physics.contacts)
        dJointGroupEmpty(g_physics.contacts);
}

dSpaceID GetRootCollisionSpace() { return g_physics.main; }
dSpaceID GetSecondaryCollisionSpace() { return g_physics.secondary; }
dSpaceID GetQueryCollisionSpace() { return g_physics.query; }
dSpaceID GetDebrisCollisionSpace() { return g_physics.debris; }
dSpaceID GetHashSubSpace() { return g_physics.hashSub; }
dWorldID GetPhysicsWorld() { return g_physics.world; }
dJointGroupID GetContactGroup() { return g_physics.contacts; }
int GetCollisionCheckCount() { return g_physics.checks; }
bool IsMainSpaceLocked() { return g_physics.mainLocked; }

namespace physics_world_detail {

// These two return references, unlike the getters above, so that the collision pass can write the
// counter and the lock.
int& CheckCount() { return g_physics.checks; }
bool& MainLocked() { return g_physics.mainLocked; }

// Below 0.0001 s, and anything that is not a number, is too short a step.
bool IsStepTime(float dt)
{
    // The finite test is needed for positive infinity, which would pass the comparison. A step of
    // exactly 0.0001f is accepted, 0.00005 is not.
    return std::isfinite(dt) && dt >= 0.0001f;
}

}  // namespace physics_world_detail

using physics_world_detail::IsStepTime;

// ---- query spheres

QuerySphereGeom* CreateSphereGeom(int kind, GeomUserData* owner, float radius)
{
    QuerySphereGeom* geom = MakeGeomWrapper<QuerySphereGeom>(
        [&] {
            // Radii of 0.1 or less, negative ones, infinities and NaN all become 0.1, so ODE gets
            // a positive finite radius. For example 0.05 gives 0.1 and 3 stays 3.
            const float r = std::isfinite(radius) && radius > 0.1f ? radius : 0.1f;
            return dCreateSphere(g_physics.query, r);
        },
        nullptr);
    if (!geom)
        return nullptr;
    geom->m_owner = owner;
    if (owner)
        OdeLayer::dGeomSetProxyData(geom->GetGeom(), owner);
    // ODE tests a pair when the category bits of one meet the collide bits of the other. Kind 0
    // gets category 1 and collide 0, other kinds the reverse, so a kind 0 sphere pairs with one of
    // another kind, while two of kind 0, or two of other kinds, do not pair.
    dGeomSetCategoryBits(geom->GetGeom(), kind != 0 ? 0 : 1);
    dGeomSetCollideBits(geom->GetGeom(), kind != 0 ? 1 : 0);
    return geom;
}

// ---- the scene object

DynamicScene::DynamicScene()
{
    // The game server's timers when there is a server; a scene of its own
    // (tools, tests) takes groups of the host's.
    m_stepTimer = g_Server ? g_Server->GetTimer(SERVER_TIMER_PHYSIC_STEP) : FindOrAddServerGroup("AI physic step");
    m_collideTimer = g_Server ? g_Server->GetTimer(SERVER_TIMER_COLLISIONS) : FindOrAddServerGroup("AI collisions");
    BuildPairTable();
}

void DynamicScene::BuildPairTable()
{
    CollisionCallbackTable& table = CollisionCallbackTable::Instance();
    table.Init();
    RegisterCollisionPairs(table);
    // Has to follow the registration, since it looks its classes up in the table just built.
    ResolvePassClasses();
}

DynamicScene::~DynamicScene()
{
    ClearWaypoints();
    CollisionCallbackTable::Instance().Shutdown();
    // Cleared only when this scene is the current one, so deleting an old scene after a new one
    // was set leaves the new one in place.
    if (g_sceneInstance == this)
        g_sceneInstance = nullptr;
}

Object* DynamicScene::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

// Only stores the pointer: the scene set before is not deleted, and null leaves no current scene.
void DynamicScene::SetInstance(DynamicScene* scene)
{
    g_sceneInstance = scene;
}

DynamicScene* DynamicScene::GetInstance()
{
    return g_sceneInstance;
}

void DynamicScene::PhysicsStep(float dt)
{
    if (!IsStepTime(dt) || !g_physics.world)
        return;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // Without a client the quick step is used, as for a setting of 0.
    const int stepper = client ? client->ai_physicstep.GetInt() : 0;
    {
        // The enclosing braces end the timer before the contacts are emptied, so only the stepper
        // is measured.
        StatTimer timer(m_stepTimer);
        switch (stepper)
        {
        case 0: OdeLayer::dWorldQuickStep(g_physics.world, dt); break;
        case 1: OdeLayer::dWorldStep(g_physics.world, dt); break;
        case 2:
        {
            // Static, so the warning appears once per process and not on every frame.
            static bool logged = false;
            if (!logged)
            {
                KLOG(LOG_LEVEL_INFO, "Warning: ai_physicstep 2 asks for the fast iterative stepper, which the "
                                     "physics library lacks; the full step is used");
                logged = true;
            }
            OdeLayer::dWorldStep(g_physics.world, dt);
            break;
        }
        // The bodies stand still for any other value, yet the contacts are still emptied below.
        default: break;
        }
    }
    // Contact joints hold for one step. Left in the group, they would act again next step beside
    // the ones the next pass makes.
    dJointGroupEmpty(g_physics.contacts);
}

void DynamicScene::StepAndCollide(float dt)
{
    AssertFailed("obsolete", __FILE__, __LINE__);
    // The reverse of the per-frame order: the contacts made here are used by the step in the same
    // call.
    Collide(dt);
    PhysicsStep(dt);
}

void DynamicScene::RemoveAllObjects()
{
    if (theObjects)
        theObjects->RemoveAllObjects(true);
}

// ---- the player

Obj* DynamicScene::GetPlayerVehicle()
{
    // A dynamic_cast of null gives null, so a missing player needs no test of its own.
    const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player);
    return player ? player->GetVehicle() : nullptr;
}

Obj* DynamicScene::GetVehicleOfObject(Obj* object)
{
    if (!object)
        return nullptr;
    // Compared by class name, so an object of a class derived from Vehicle or Wheel under another
    // name gets null.
    const char* name = object->GetClass()->m_name;
    if (std::strcmp(name, "Vehicle") == 0)
        return object;
    if (std::strcmp(name, "Wheel") == 0)
    {
        const IPhysicBody* wheel = dynamic_cast<const IPhysicBody*>(object);
        return wheel ? wheel->GetOwnerObj() : nullptr;
    }
    return nullptr;
}

// ---- class registration

void RegisterPhysicObjectClasses()
{
    if (!g_Kernel)
        return;
    rtClass* records[] = {PhysicObj::GetStaticClass(), GeomObj::GetStaticClass(), DynamicScene::GetStaticClass(),
                          SimplePhysicObj::GetStaticClass(), Shell::GetStaticClass()};
    // Classes the kernel already knows by name are skipped, so this loop can run more than once.
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    PhysicBody::RegisterClasses();
}
