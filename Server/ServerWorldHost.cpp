/*
 * Passes the landscape's questions on to the object container, the physics objects, the dynamic
 * scene and the game server; the one thing it keeps itself is the world it serves. Questions about
 * physics first narrow the object with a cast, and an object of another kind gets a neutral
 * answer: false, 0 or no action. The calls into the server and the debug drawing test for their
 * global first, so they may come before it exists.
 */
#include "Server/ServerWorldHost.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/LightObj.h"
#include "Server/Server.h"
#include "core/GeomRay.h"

namespace {

// A null object gives null here just as one of another kind does, because dynamic_cast passes null
// through; the callers need no test of their own.
PhysicObj* AsPhysicObj(Object* object)
{
    return dynamic_cast<PhysicObj*>(object);
}

}  // namespace

Object* ServerWorldHost::GetObjectById(int32_t id)
{
    return theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

bool ServerWorldHost::IsPhysicObj(Object* object)
{
    return AsPhysicObj(object) != nullptr;
}

uint32_t ServerWorldHost::GetPhysicFlags(Object* object)
{
    PhysicObj* physic = AsPhysicObj(object);
    return physic ? physic->GetPhysicFlags() : 0;
}

bool ServerWorldHost::IsUpdatingByODE(Object* object)
{
    PhysicObj* physic = AsPhysicObj(object);
    return physic && physic->IsUpdatingByODE();
}

void ServerWorldHost::OnCellActivated(Object* object)
{
    if (PhysicObj* physic = AsPhysicObj(object))
        physic->AddActiveCell();
}

void ServerWorldHost::OnCellDeactivated(Object* object)
{
    if (PhysicObj* physic = AsPhysicObj(object))
        physic->RemoveActiveCell();
}

dSpaceID ServerWorldHost::GetRootSpace()
{
    return GetRootCollisionSpace();
}

Object* ServerWorldHost::GetPlayerVehicle()
{
    return DynamicScene::GetPlayerVehicle();
}

int ServerWorldHost::GetRelationToPlayer(Object* owner)
{
    return g_Server ? g_Server->GetRelationToPlayer(owner) : 0;
}

bool ServerWorldHost::TraceRay(GeomRay* ray, RayHit& hit, int onlyMarkedObjects, int skipSmallGeoms,
                               int skipPlayerVehicle, int skipWater, void* filter, int skipShells, int useTownLayers)
{
    // The hit is written after the query has succeeded, so on false the caller's hit keeps its old
    // contents.
    dContactGeom contact;
    if (!ray || !DynamicScene::TraceRay(ray, contact, onlyMarkedObjects != 0, skipSmallGeoms != 0,
                                        skipPlayerVehicle != 0, skipWater != 0, static_cast<RayQueryFilter*>(filter),
                                        skipShells != 0, useTownLayers != 0))
        return false;
    const dReal* start = dGeomGetPosition(ray->GetGeom());
    hit.point = CVector(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2]));
    hit.normal = CVector(float(contact.normal[0]), float(contact.normal[1]), float(contact.normal[2]));
    // Worked out from the two points in float, not read from the contact: a start at (0, 0, 10)
    // and a contact at (0, 0, 4) give 6.
    hit.distance = (hit.point - CVector(float(start[0]), float(start[1]), float(start[2]))).Length();
    return true;
}

void ServerWorldHost::InitServer()
{
    // m_world is null until SetServedWorld, which therefore has to come before this call.
    if (g_Server)
        g_Server->Init(m_world);
}

void ServerWorldHost::UpdateServer(int frameTime)
{
    // Converted without scaling: 0 arrives as 0.0, under Update's 0.001 s limit.
    if (g_Server)
        g_Server->Update(float(frameTime));
}

void ServerWorldHost::RenderDynamicScene()
{
    if (DynamicScene* scene = DynamicScene::GetInstance())
        scene->DebugRender();
}

void ServerWorldHost::SwitchLightsByDayTime()
{
    LightObj::SwitchAllByDayTime();
}
