// DynamicQuestConvoy: the kind and its prototype info.
#include "Server/Objects/DynamicQuestConvoy.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/DynamicQuestReach.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/Team.h"
#include "Server/ProcessManager.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "scene/servers/ServerHost.h"

namespace {

// Runs an escort job from the take until its caravan arrives, dies or is left behind. OnTake
// resolves hirer and target, has the hirer town send the caravan and keeps its id; after that
// ProcessEvent listens to the caravan while Update watches the player's distance from it. The
// stored id ties these steps together: -1 means there is no caravan to follow, and arrival, death
// and straying all reset it to that. Creation through the class descriptor asserts, so a quest
// comes from the prototype info's CreateObject.
Object* CreateConvoyQuestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ConvoyQuestBase()
{
    return DynamicQuest::GetStaticClass();
}

}  // namespace

rtClass DynamicQuestConvoy::s_rtClass = {"DynamicQuestConvoy", sizeof(DynamicQuestConvoy), &CreateConvoyQuestDirectly,
                                         &ConvoyQuestBase, -1, nullptr, 0};

bool DynamicQuestConvoyPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuestPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_playerSchwarzPart, element, "PlayerSchwarzPart");
    ReadFloatAttribute(m_criticalDistFromPlayer, element, "CriticalDistFromPlayer");
    ReadFloatAttribute(m_criticalTime, element, "CriticalTime");
    return true;
}

Obj* DynamicQuestConvoyPrototypeInfo::CreateObject()
{
    return new DynamicQuestConvoy(this);
}

DynamicQuestConvoy::DynamicQuestConvoy(const DynamicQuestConvoyPrototypeInfo* info) : DynamicQuest(info) {}

DynamicQuestConvoyPrototypeInfo* DynamicQuestConvoy::GetPrototypeInfo() const
{
    // Gives null when the stored prototype is of another kind, so Update and ComputeReward test
    // the result before using it.
    return dynamic_cast<DynamicQuestConvoyPrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool DynamicQuestConvoy::IsValidTarget(Obj* target) const
{
    // A cast of a null pointer gives null, so a target that was not found counts as invalid and
    // callers may pass a lookup result untested.
    return dynamic_cast<ILocation*>(target) || dynamic_cast<ITown*>(target);
}

int DynamicQuestConvoy::ProcessEvent(const GameEventRecord& event)
{
    const int handled = DynamicQuest::ProcessEvent(event);
    // Without the -1 test, an event whose sender id is -1 would match a quest that has no caravan.
    if (m_caravanId == -1 || event.m_senderId != m_caravanId)
        return handled;
    switch (event.m_eventId)
    {
    case GE_TARGET_REACHED:
        // The target is looked up again on arrival because it may have gone since the take.
        if (IsValidTarget(theObjects ? theObjects->GetEntityByObjId(m_targetId) : nullptr))
            SetStatus(DQ_COMPLETE);
        UnsubscribeFromCaravan();
        return 1;
    case GE_OBJECT_DIE:
        // Has to come before SetStatus, which overwrites the status that tells whether the escort
        // was still running.
        if (m_status == DQ_PROCESSING)
            ServerPostMessage(APPMSG_DYNAMIC_QUEST_NOTICE, DQ_NOTICE_CONVOY_LOST, 0, 0, 0);
        SetStatus(DQ_FORGOTTEN);
        UnsubscribeFromCaravan();
        return 1;
    default: return handled;
    }
}

void DynamicQuestConvoy::Update(float frameTime, int updateMode)
{
    DynamicQuest::Update(frameTime, updateMode);
    const DynamicQuestConvoyPrototypeInfo* info = GetPrototypeInfo();
    Team* caravan = dynamic_cast<Team*>(theObjects ? theObjects->GetEntityByObjId(m_caravanId) : nullptr);
    Obj* vehicle = GetPlayerVehicle();
    // With the caravan or the player's vehicle missing, the too-far clock neither runs nor resets.
    if (!info || !caravan || !vehicle)
        return;
    if (caravan->GetDistToPhysicObj(vehicle) <= info->m_criticalDistFromPlayer)
    {
        // Only unbroken absence counts: one update back within range starts the clock again from
        // zero.
        m_tooFarTime = 0.0f;
        return;
    }
    // With the defaults of 100 units and 20 seconds, 40 updates in a row of 0.5 s beyond 100 units
    // reach 20 and lose the convoy.
    m_tooFarTime += frameTime;
    if (m_tooFarTime >= info->m_criticalTime)
        LoseConvoy();
}

void DynamicQuestConvoy::LoseConvoy()
{
    SetStatus(DQ_FORGOTTEN);
    UnsubscribeFromCaravan();
    ServerPostMessage(APPMSG_DYNAMIC_QUEST_NOTICE, DQ_NOTICE_CONVOY_LOST, 0, 0, 0);
}

void DynamicQuestConvoy::OnTake()
{
    DynamicQuest::OnTake();
    Obj* hirer = theObjects ? theObjects->GetEntityByObjId(m_hirerId) : nullptr;
    if (!hirer)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: NULL town in OnTake for " + Describe());
        return;
    }
    // A hirer was found above, so theObjects cannot be null here.
    Obj* target = theObjects->GetEntityByObjId(m_targetId);
    if (!IsValidTarget(target))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: invalid target for " + Describe());
        if (target)
            KLOG(LOG_LEVEL_ERROR, "Target: " + target->Describe());
        else
            KLOG(LOG_LEVEL_INFO, "Target is NULL");
        return;
    }
    Obj* location = target;
    // A town is no destination in itself; its caravan location is, and a town may have none, hence
    // the null test below.
    if (ITown* town = dynamic_cast<ITown*>(target))
        location = town->GetLocationOfKind(LOCATION_CARAVAN);
    if (!location)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: targetLocation is NULL for " + Describe());
        return;
    }
    // Only a town can send a caravan. Any other hirer leaves the pointer null and ends in the
    // logged failure below.
    ITown* hirerTown = dynamic_cast<ITown*>(hirer);
    Obj* caravan = hirerTown ? hirerTown->SpawnCaravanToLocation(location) : nullptr;
    if (!caravan)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: caravan was not spawned for " + Describe());
        return;
    }
    SubscribeToCaravan(caravan->GetId());
}

int DynamicQuestConvoy::ComputeReward()
{
    const DynamicQuestConvoyPrototypeInfo* info = GetPrototypeInfo();
    // Uses the reach quest's travel formula with this kind's own share, so a change to
    // TravelReward changes both kinds.
    return info ? DynamicQuestReach::TravelReward(*this, HirerToTargetDistance(), info->m_playerSchwarzPart) : 0;
}

void DynamicQuestConvoy::SubscribeToCaravan(int caravanId)
{
    if (caravanId == -1)
        return;
    SubscribeTo(caravanId, GE_TARGET_REACHED);
    SubscribeTo(caravanId, GE_OBJECT_DIE);
    // Stored for ProcessEvent, Update and the later unsubscribing, which all find the caravan by
    // this id.
    m_caravanId = caravanId;
}

void DynamicQuestConvoy::UnsubscribeFromCaravan()
{
    if (m_caravanId == -1)
        return;
    UnsubscribeFrom(m_caravanId, GE_TARGET_REACHED);
    UnsubscribeFrom(m_caravanId, GE_OBJECT_DIE);
    // Cleared last, since both calls above need the id; a second call then returns at once.
    m_caravanId = -1;
}

bool DynamicQuestConvoy::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuest::LoadRuntimeFromXML(doc, element))
        return false;
    ReadIntAttribute(m_caravanId, element, "CaravanId");
    // Restoring the clock keeps a reload from granting the player a fresh allowance of time away
    // from the caravan.
    ReadFloatAttribute(m_tooFarTime, element, "TimePlayerIsTooFar");
    return true;
}

bool DynamicQuestConvoy::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!DynamicQuest::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "CaravanId", m_caravanId);
    WriteFloatAttribute(element, "TimePlayerIsTooFar", m_tooFarTime);
    return true;
}
