#include "Server/ServerWorldHost.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Server.h"

namespace {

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
