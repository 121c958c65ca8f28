// The container's side of the passage to another map: the start with its
// fade, and the collection of the travelling objects when the fade is over.
#include "Server/Objects/Base/ObjContainer.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/PassageData.h"
#include "Server/QuestStateManager.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "landscape/WorldHost.h"
#include "scene/servers/ServerHost.h"

namespace {

uint32_t PassageClockMs()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

float PassageFadeSeconds()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->fadingTimeBeforeNextMap.GetFloat() : 2.0f;
}

void SetPlayerVehicleGodMode(bool on)
{
    const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player);
    if (IVehicle* vehicle = dynamic_cast<IVehicle*>(player ? player->GetVehicle() : nullptr))
        vehicle->SetGodMode(on);
}

}  // namespace

std::vector<int> ObjContainer::GetAllObjectIds() const
{
    std::vector<int> ids;
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
        if (const Obj* object = m_allObjects.GetRecord(slot).m_object)
            ids.push_back(object->GetId());
    return ids;
}

void ObjContainer::StartMapPassage(const CStr& map, const CStr& location, int arrivalAngle, bool immediate)
{
    // Refused before anything is marked: the player plays on where he is.
    WorldHost* host = GetWorldHost();
    if (host && !host->HasLevelOfMap(map))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no level of the map '" + map + "': the passage to location '" + location +
                                  "' is refused");
        return;
    }
    PassageData* passage = new PassageData(map);
    passage->m_targetLocation = location;
    passage->m_arrivalAngle = arrivalAngle;
    // 0 means "nothing pending": a clock that reads 0 still starts one.
    const uint32_t now = PassageClockMs();
    passage->m_startTime = now ? now : 1;
    SetPassageData(passage);
    if (immediate)
    {
        DoMapPassage();
        return;
    }
    SetPlayerVehicleGodMode(true);
    ServerPostMessage(APPMSG_MAP_PASSAGE_STARTED);
}

void ObjContainer::DoMapPassage()
{
    PassageData* passage = g_PassageData;
    if (!passage || passage->m_startTime == 0)
        return;
    SetPlayerVehicleGodMode(false);
    passage->CollectPassingObjects();
    if (g_QuestStateManager)
        g_QuestStateManager->OnPassage(*passage);
    passage->m_startTime = 0;
    ServerPostMessage(APPMSG_MAP_PASSAGE_DONE);
}

void ObjContainer::UpdateMapPassage()
{
    const PassageData* passage = g_PassageData;
    if (!passage || passage->m_startTime == 0)
        return;
    // Unsigned difference: right across a wrap of the clock.
    const uint32_t elapsedMs = PassageClockMs() - passage->m_startTime;
    if (double(elapsedMs) >= double(PassageFadeSeconds()) * 1000.0)
        DoMapPassage();
}
