// The game server: the scene saved as level data and the watch over the
// player's vehicle.
#include "Server/Server.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/PlayerPassMap.h"
#include "Server/ProcessManager.h"
#include "core/AIParam.h"
#include "scene/servers/ServerHost.h"

#include <vector>

namespace {

// What only a running game makes; a level's placement never holds it.
const char* const kTransientClasses[] = {
    "ParticleSplinter", "VehicleSplinter",    "CompositeObj", "JointedObj",   "Shell",
    "Thunderbolt",      "EngineOilLocation", "SmokeScreenLocation", "InfectionTeam",
};

bool IsTransient(const Obj* object)
{
    // IsKindOf also matches derived classes, so a subclass of a listed class is dropped from the
    // save too.
    for (const char* name : kTransientClasses)
        if (object->IsKindOf(name))
            return true;
    return false;
}

bool IsUsableVehicle(const Obj* vehicle)
{
    // A vehicle held in a repository counts as unusable, just like a null, removed or dead one.
    return vehicle && !vehicle->IsRemoved() && !vehicle->IsDead() && !vehicle->GetParentRepository();
}

}  // namespace

// Changes the running world: transient objects are removed and runtime mode is left at 0, even
// when the write then fails and false is returned.
bool Server::SaveDynamicScene(const char* fileName)
{
    if (!m_objects)
        return false;
    m_objects->SetRuntimeMode(0);
    std::vector<Obj*> transient;
    const ObjSlotTable& table = m_objects->GetAllObjects();
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        if (Obj* object = table.GetRecord(slot).m_object)
            if (IsTransient(object))
                transient.push_back(object);
    // Removal waits until the walk is over, so the slot links being followed cannot change
    // underneath it.
    for (Obj* object : transient)
        object->Remove();
    CheckPlayerVehicle();
    DynamicScene* scene = m_dynamicScene ? m_dynamicScene : DynamicScene::GetInstance();
    return scene && scene->SaveToFile(fileName);
}

// Update reaches this through DeliverEvents three times a frame, so the message and event repeat
// on each call while the vehicle stays unusable.
void Server::CheckPlayerVehicle()
{
    if (g_Player)
    {
        const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player);
        if (!IsUsableVehicle(player ? player->GetVehicle() : nullptr))
        {
            ServerSendMessage(APPMSG_OBJECTS_LOADED);
            g_Player->SendEvent(GE_PLAYER_VEHICLE_CHANGED, 0.0f, AIParam(), AIParam());
        }
    }
    if (m_objects)
        m_objects->ProcessQueues();
}

// Takes ownership: the map is deleted on replacement or by ReleaseLevelData.
void Server::SetPlayerPassMap(PlayerPassMap* map)
{
    // Without this test, setting the same map again would delete it and keep a dangling pointer.
    if (map == m_playerPassMap)
        return;
    delete m_playerPassMap;
    m_playerPassMap = map;
}
