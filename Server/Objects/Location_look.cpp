// Location: the update with its spread looks, the enter, leave and
// in-location reports, and the passage of the player's vehicle.
#include "Server/Objects/Location.h"

#include "Server/DynamicScene.h"
#include "Server/ProcessManager.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/GeomObject.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

AIParam LocationIdParam(int id)
{
    AIParam value;
    value.SetId(id);
    return value;
}

// Null when there is no player or the player has no vehicle. The callers' comparison then simply
// fails, because the owner compared with it is an object a look has just found.
Obj* PlayerVehicle()
{
    IPlayer* player = dynamic_cast<IPlayer*>(g_Player);
    return player ? player->GetVehicle() : nullptr;
}

bool HasNaN(const CVector& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// The live owners of the records, once each, in object-id order.
void LiveOwnersById(const GeomUserDataSet& records, Location::ObjList& out)
{
    out.clear();
    for (GeomUserData* record : records)
        if (Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner()))
            if (owner->IsAlive())
                out.push_back(owner);
    // Several records can share one owner, and std::unique drops only equal neighbours, so the
    // sort must come first: owners 7, 3, 7 become 3, 7, 7 and then 3, 7. The id order also keeps
    // the order of events from depending on the order of the record set.
    std::sort(out.begin(), out.end(), [](const Obj* a, const Obj* b) { return a->GetId() < b->GetId(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace

void Location::Update(float frameTime, int updateMode)
{
    SimplePhysicObj::Update(frameTime, updateMode);
    // The base update has run by now. For an inactive location or a frame under a millisecond
    // nothing more happens: no frame is counted, no timer here advances and no look is made.
    if (frameTime < 0.001f || !m_active)
        return;
    ++m_framesPassed;
    m_lookTimer.Update(frameTime);
    ObjList found;
    if (m_lookTimer.Value.value == m_lookTimer.Min.value || m_framesPassed <= 2)
    {
        // A draw of 16384 gives about 0.3 + 0.4 * 0.5 = 0.5 s; the extremes 0 and 32767 give 0.3
        // and 0.7 s.
        m_lookTimer.Value.Set(0.3f + 0.4f * float(EngineRand()) / 32767.0f);
        Look(found);
    }
    if (TickTimeOut())
    {
        SendInLocationEvents(found);
        m_flags |= OBJ_FLAG_TIME_OUT;
        m_timeOut = m_lookingTimeOut;
    }
}

void Location::SendInLocationEvents(const ObjList& found)
{
    // Life and relevance are asked again, since the events and hooks of the look may have changed
    // either after the owner was collected.
    for (Obj* owner : found)
        if (owner->IsAlive() && IsRelevantObject(owner))
            SendEvent(GE_OBJECT_IN_LOCATION, 0.0f, LocationIdParam(owner->GetId()), AIParam());
}

void Location::CollectIntersected(GeomUserDataSet& result)
{
    IntersectionManager::CollectIntersected(result, m_lookGeom, m_relevantClasses, false);
}

void Location::Look(ObjList& found)
{
    GeomUserDataSet collected;
    CollectIntersected(collected);
    LiveOwnersById(collected, found);
    for (Obj* owner : found)
    {
        // Erasing does two jobs: a successful erase means the object was inside already and needs
        // no enter event, and the ids that survive the loop are those that left. With {3, 7}
        // inside and 7, 9 found, 7 is erased, 9 enters and 3 remains as gone.
        if (m_insideIds.erase(owner->GetId()))
            continue;
        if (IsRelevantObject(owner))
            EnterObject(owner);
    }
    // What is left was inside at the previous look and is gone now.
    for (int id : IdSet(m_insideIds))
    {
        // Only the id was kept since the previous look, so the object may no longer exist. A
        // vanished or dead one gets neither the event nor the hook.
        Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
        if (!object || !object->IsAlive())
            continue;
        if (IsRelevantObject(object))
            SendEvent(GE_OBJECT_LEAVES_LOCATION, 0.0f, LocationIdParam(id), LocationIdParam(m_kind));
        // Unlike the event, the hook does not depend on relevance. An override must therefore cope
        // with an object that was irrelevant on arrival and never had OnObjectEnter.
        OnObjectLeave(object);
    }
    // The set was used up by the erasing above, so it is rebuilt from everything found, irrelevant
    // objects included.
    m_insideIds.clear();
    for (Obj* owner : found)
        m_insideIds.insert(owner->GetId());
}

void Location::EnterObject(Obj* owner)
{
    PhysicObj* physical = dynamic_cast<PhysicObj*>(owner);
    // A NaN position would spoil every distance worked out from it, so such an object is logged
    // and triggers no event, hook, message or passage.
    if (physical && HasNaN(physical->GetPosition()))
    {
        KLOG(LOG_LEVEL_ERROR,
             "Error: " + owner->Describe() + " is in hyperspace when intersecting with " + Describe());
        return;
    }
    SendEvent(GE_OBJECT_ENTERS_LOCATION, 0.0f, LocationIdParam(owner->GetId()), LocationIdParam(m_kind));
    OnObjectEnter(owner);
    Obj* playerVehicle = PlayerVehicle();
    if (!m_npcs.empty() && owner == playerVehicle)
        ServerPostMessage(APPMSG_PLAYER_AT_NPCS, m_id, m_npcs.front()->GetId(), 0, 0, CStr(), AIParam());
    // The passage comes last, after subscribers and the derived hook have heard of the arrival.
    if (m_kind == LOCATION_PASSAGE && owner == playerVehicle && m_passageActive)
        StartPassage(owner);
}

void Location::StartPassage(Obj* owner)
{
    const CStr map = GetPassageMap();
    const CStr target = GetPassageTarget();
    if (map.empty() || target.empty())
    {
        KLOG(LOG_LEVEL_ERROR,
             "Error: invalid pasageAddress: '" + m_passageAddress + "' for location '" + GetName() + "'");
        return;
    }
    if (!owner->IsKindOf(Vehicle::GetStaticClass()))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: seen obj is not a vehicle. Name = '" + owner->GetName() + "'");
        return;
    }
    // Position and distance serve the log line alone. An owner that is not physical is logged at
    // the origin and the passage still goes on.
    const PhysicObj* physical = dynamic_cast<const PhysicObj*>(owner);
    const CVector vehiclePosition = physical ? physical->GetPosition() : CVector(0, 0, 0);
    const CVector position = GetPosition();
    const float distance = (vehiclePosition - position).Length();
    KLOG(LOG_LEVEL_INFO, owner->Describe() + " pos = " + CStr(vehiclePosition) + " in location '" + GetName() +
                             "' pos = " + CStr(position) + " distance = " + CStrFromFloat(distance) +
                             " caused passage to map '" + map + "' to location '" + target + "'");
    if (g_StatisticManager)
        g_StatisticManager->TouchMapStatistics(ServerLevelName());
    if (theObjects)
        theObjects->StartMapPassage(map, target, -1, false);
}
