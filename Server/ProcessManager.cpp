/*
 * Queues game events and hands them to a GameEventReceivers object once they are due. Posting
 * appends a record to the pending list; Update ages the records, and DeliverWhere walks the list,
 * delivers a copy of each due one and moves the spent record to a spare list that later posts draw
 * from. DeliverObjectDieEvents uses the same walk without ageing. A receiver may post or call
 * Clear during a delivery, and the walk is built to survive both. Init also registers the names
 * that translate event ids to text and back, and the pending events can be saved to XML and loaded
 * again.
 */
#include "Server/ProcessManager.h"

#include "Server/DataFile.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <iterator>

ProcessManager* g_ProcessManager = nullptr;

namespace {

// An id in the range CheckEventNames goes through needs a row here, or Init raises an assertion.
// Rows are registered in this order, and the lookups return the first match.
const struct
{
    int id;
    const char* name;
} kEventNames[] = {
    {GE_GAME_START, "GE_GAME_START"},
    {GE_SUBSCRIBE, "GE_SUBSCRIBE"},
    {GE_UNSUBSCRIBE, "GE_UNSUBSCRIBE"},
    {GE_OBJECT_ENTERS_LOCATION, "GE_OBJECT_ENTERS_LOCATION"},
    {GE_OBJECT_LEAVES_LOCATION, "GE_OBJECT_LEAVES_LOCATION"},
    {GE_OBJECT_IN_LOCATION, "GE_OBJECT_IN_LOCATION"},
    {GE_OBJECT_ACTIVATED, "GE_OBJECT_ACTIVATED"},
    {GE_OBJECT_DEACTIVATED, "GE_OBJECT_DEACTIVATED"},
    {GE_OBJECT_DIE, "GE_OBJECT_DIE"},
    {GE_OBJECT_DIE_SENSE, "GE_OBJECT_DIE_SENSE"},
    {GE_END_TTL, "GE_END_TTL"},
    {GE_END_ANIMATION, "GE_END_ANIMATION"},
    {GE_TIME_PERIOD, "GE_TIME_PERIOD"},
    {GE_FRAMES_PASSED, "GE_FRAMES_PASSED"},
    {GE_FREE, "GE_FREE"},
    {GE_ENEMY_LOST, "GE_ENEMY_LOST"},
    {GE_ENEMY_DESTROYED, "GE_ENEMY_DESTROYED"},
    {GE_TUTORIAL_VEHICLE, "GE_TUTORIAL_VEHICLE"},
    {GE_TUTORIAL_INVENTORY, "GE_TUTORIAL_INVENTORY"},
    {GE_TUTORIAL_TOWN, "GE_TUTORIAL_TOWN"},
    {GE_TUTORIAL_BAR, "GE_TUTORIAL_BAR"},
    {GE_TUTORIAL_WORKSHOP, "GE_TUTORIAL_WORKSHOP"},
    {GE_TUTORIAL_SHOP, "GE_TUTORIAL_SHOP"},
    {GE_TUTORIAL_QUESTLOG, "GE_TUTORIAL_QUESTLOG"},
    {GE_TUTORIAL_MAP, "GE_TUTORIAL_MAP"},
    {GE_TUTORIAL_STATS, "GE_TUTORIAL_STATS"},
    {GE_TUTORIAL_HISTORY, "GE_TUTORIAL_HISTORY"},
    {GE_TUTORIAL_BOOKS, "GE_TUTORIAL_BOOKS"},
    {GE_TUTORIAL_ENCYCLOPAEDIA, "GE_TUTORIAL_ENCYCLOPAEDIA"},
    {GE_TUTORIAL_JOURNAL, "GE_TUTORIAL_JOURNAL"},
    {GE_TUTORIAL_RELATIONS, "GE_TUTORIAL_RELATIONS"},
    {GE_TUTORIAL_TAB_GOODS, "GE_TUTORIAL_TAB_GOODS"},
    {GE_TUTORIAL_TAB_WEAPON, "GE_TUTORIAL_TAB_WEAPON"},
    {GE_TUTORIAL_CABINS, "GE_TUTORIAL_CABINS"},
    {GE_TUTORIAL_CABIN_SELECT, "GE_TUTORIAL_CABIN_SELECT"},
    {GE_TUTORIAL_BASKETS, "GE_TUTORIAL_BASKETS"},
    {GE_TUTORIAL_BASKET_SELECT, "GE_TUTORIAL_BASKET_SELECT"},
    {GE_TUTORIAL_NEW_VEHICLE, "GE_TUTORIAL_NEW_VEHICLE"},
    {GE_TUTORIAL_NEW_VEHICLE_SELECT, "GE_TUTORIAL_NEW_VEHICLE_SELECT"},
    {GE_TUTORIAL_SKIN, "GE_TUTORIAL_SKIN"},
    {GE_TUTORIAL_REFUEL, "GE_TUTORIAL_REFUEL"},
    {GE_TUTORIAL_REPAIR, "GE_TUTORIAL_REPAIR"},
    {GE_TUTORIAL_RECHARGE, "GE_TUTORIAL_RECHARGE"},
    {GE_PART_BROKEN, "GE_PART_BROKEN"},
    {GE_RELATION_CHANGED, "GE_RELATION_CHANGED"},
    {GE_NOTICE_SOMEONE, "GE_NOTICE_SOMEONE"},
    {GE_UNDER_ATTACK, "GE_UNDER_ATTACK"},
    {GE_TEAM_NEEDS_REINFORCEMENT, "GE_TEAM_NEEDS_REINFORCEMENT"},
    {GE_LOST_GUARDS_NEED_DIRECTION, "GE_LOST_GUARDS_NEED_DIRECTION"},
    {GE_NOTICE_ENEMY, "GE_NOTICE_ENEMY"},
    {GE_TARGET_REACHED, "GE_TARGET_REACHED"},
    {GE_TARGET_UNREACHED, "GE_TARGET_UNREACHED"},
    {GE_OBJECT_ENTERS_OBJECT, "GE_OBJECT_ENTERS_OBJECT"},
    {GE_OBJECT_LEAVES_OBJECT, "GE_OBJECT_LEAVES_OBJECT"},
    {GE_TALK_WITH_OBJECT, "GE_TALK_WITH_OBJECT"},
    {GE_SKIP_CINEMATIC, "GE_SKIP_CINEMATIC"},
    {GE_END_CINEMATIC, "GE_END_CINEMATIC"},
    {GE_START_CINEMATIC_MSG, "GE_START_CINEMATIC_MSG"},
    {GE_START_CINEMATIC_FLY, "GE_START_CINEMATIC_FLY"},
    {GE_IN_CINEMATIC, "GE_IN_CINEMATIC"},
    {GE_CINEMATIC_ENTER_FADE_IN, "GE_CINEMATIC_ENTER_FADE_IN"},
    {GE_CUSTOM_GUN_POINTED, "GE_CUSTOM_GUN_POINTED"},
    {GE_CUSTOM_GUN_DISPOINTED, "GE_CUSTOM_GUN_DISPOINTED"},
    {GE_PLAYER_VEHICLE_HORN, "GE_PLAYER_VEHICLE_HORN"},
    {GE_PLAYER_VEHICLE_CHANGED, "GE_PLAYER_VEHICLE_CHANGED"},
    {GE_VEHICLE_WITHOUT_HEALTH, "GE_VEHICLE_WITHOUT_HEALTH"},
    {GE_BOSS_CRITICAL_LOADS_EXPLODED, "GE_BOSS_CRITICAL_LOADS_EXPLODED"},
    {GE_BOSS_ARM_ACTION_FINISHED, "GE_BOSS_ARM_ACTION_FINISHED"},
    {GE_BOSS04_STATION_DESTROYED, "GE_BOSS04_STATION_DESTROYED"},
    {GE_LEAVE_TOWN, "GE_LEAVE_TOWN"},
    {GE_TOWN_CONDITIONAL_CLOSING, "GE_TOWN_CONDITIONAL_CLOSING"},
    {GE_DYNAMIC_QUEST_TAKEN, "GE_DYNAMIC_QUEST_TAKEN"},
    {GE_DYNAMIC_QUEST_COMPLETE, "GE_DYNAMIC_QUEST_COMPLETE"},
    {GE_DYNAMIC_QUEST_FORGOTTEN, "GE_DYNAMIC_QUEST_FORGOTTEN"},
    {GE_DYNAMIC_QUEST_FAILED, "GE_DYNAMIC_QUEST_FAILED"},
};

// Counting a delay down in float steps can leave a tiny remainder, so an event is due just below
// this bound and not only at exactly zero.
const float kDueDelay = 0.00001f;

}  // namespace

// Clear has to come before InitEventNames: names still registered would each be refused as
// duplicates. Clear by itself leaves the two counters as they are.
void ProcessManager::Init()
{
    Clear();
    m_numProcessedEvents = 0;
    m_eventDebugNum = 0;
    InitEventNames();
}

void ProcessManager::Clear()
{
    // The walk under way stands on a record of the list emptied below. Its flag lives on the stack
    // of DeliverWhere, so it can still be read there when the manager itself is gone.
    if (m_walk)
        m_walk->stopped = true;
    m_walk = nullptr;
    m_pending.clear();
    m_spare.clear();
    // Until InitEventNames runs again, GetEventId answers GE_UNKNOWN and GetEventName answers
    // "Unknown".
    m_names.clear();
}

void ProcessManager::InitEventNames()
{
    // GE_TUTORIAL_JOURNAL comes before GE_TUTORIAL_RELATIONS, as the game
    // has always registered them.
    for (const auto& entry : kEventNames)
        RegisterEventName(CStr(entry.name), entry.id);
    CheckEventNames();
}

// Only the name is tested for a duplicate. Two names under one id are both kept, and GetEventName
// gives the one registered first.
void ProcessManager::RegisterEventName(const CStr& name, int id)
{
    if (GetEventId(name) != GE_UNKNOWN)
    {
        AssertFailed("GetEventId( eventName ) == GE_UNKNOWN", __FILE__, __LINE__);
        return;
    }
    m_names.push_back(EventName{id, name});
}

void ProcessManager::CheckEventNames() const
{
    for (int id = GE_GAME_START; id <= GE_EVENT_COUNT; ++id)
        if (GetEventName(id) == "Unknown")
            AssertFailed("GetEventName( ( eGameEvent )eventId ) != STR_UNKNOWN", __FILE__, __LINE__);
}

int ProcessManager::GetEventId(const CStr& name) const
{
    for (const EventName& entry : m_names)
        if (entry.name == name)
            return entry.id;
    return GE_UNKNOWN;
}

CStr ProcessManager::GetEventName(int id) const
{
    for (const EventName& entry : m_names)
        if (entry.id == id)
            return entry.name;
    return CStr("Unknown");
}

// A splice moves the list node without copying the record or invalidating iterators, so a post
// made during a walk does not disturb the walk's place.
GameEventRecord& ProcessManager::AppendRecord()
{
    if (m_spare.empty())
        m_pending.emplace_back();
    else
        m_pending.splice(m_pending.end(), m_spare, m_spare.begin());
    return m_pending.back();
}

// The counter goes up before it is used, so the first event after Init gets number 1. The timer's
// reading is scaled by 0.001 (2500 gives 2.5); without a kernel or timer the stamp is 0.
void ProcessManager::Stamp(GameEventRecord& posted)
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    posted.m_timeStamp = timer ? float(timer->GetTime()) * 0.001f : 0.0f;
    posted.m_debugNum = ++m_eventDebugNum;
}

ProcessManager::EventList::iterator ProcessManager::Retire(EventList::iterator it)
{
    // Taken before the splice: afterwards the node belongs to m_spare, and its successor would be
    // found in that list.
    EventList::iterator next = std::next(it);
    m_spare.splice(m_spare.begin(), m_pending, it);
    return next;
}

void ProcessManager::PostEvent(int eventId, int receiverId, int senderId, float delay, const AIParam& param1,
                               const AIParam& param2, int frames)
{
    // Dropped before it takes a record or a number.
    if (receiverId == -1)
        return;
    // Filled in place, every field: a spare record still holds its last
    // event.
    GameEventRecord& posted = AppendRecord();
    posted.m_eventId = eventId;
    posted.m_receiverId = receiverId;
    posted.m_senderId = senderId;
    posted.m_delay = delay;
    posted.m_frames = frames;
    posted.m_param1 = param1;
    posted.m_param2 = param2;
    Stamp(posted);
}

void ProcessManager::PostEventCopy(const GameEventRecord& event)
{
    if (event.m_receiverId == -1)
        return;
    GameEventRecord& posted = AppendRecord();
    posted = event;
    // Must follow the assignment, which would otherwise put the source's time and number back. The
    // delay and frames stay those of the source.
    Stamp(posted);
}

// An event for any other negative receiver, or one that comes due while no receivers are set,
// reaches nobody, yet the walk still retires it.
void ProcessManager::Deliver(const GameEventRecord& event)
{
    if (event.m_receiverId == GE_EVERY_OBJECT)
    {
        KLOG(LOG_LEVEL_INFO, "Broadcast event!");
        if (m_receivers)
            m_receivers->DeliverToAll(event);
    }
    else if (event.m_receiverId >= 0 && m_receivers)
        m_receivers->DeliverTo(event.m_receiverId, event);
}

// Due events arrive in list order, not by their delay. If one with delay 0.3 was posted before one
// with 0.1 and a single step of 0.5 makes both due, the first posted is still delivered first.
void ProcessManager::DeliverWhere(bool (*due)(const GameEventRecord&), bool counted)
{
    // One walk at a time: a receiver that pumps the events again from
    // inside a delivery would retire the record the walk under way stands
    // on. That walk reaches every record after its place, those the pump
    // would have delivered among them.
    if (m_walk)
        return;
    Walk walk;
    m_walk = &walk;
    // Records appended during a delivery join the walk at its end, so an
    // event posted by a receiver and due at once arrives in this walk.
    for (EventList::iterator it = m_pending.begin(); it != m_pending.end();)
    {
        if (!due(*it))
        {
            ++it;
            continue;
        }
        // A copy: the receiver may post, which must not move what it reads.
        GameEventRecord event = *it;
        Deliver(event);
        // Cleared under the walk (the level ended): the manager may be gone
        // too, so nothing of it is touched; what the receiver posted since
        // waits for the next update.
        if (walk.stopped)
            return;
        // An event whose delivery stopped the walk has left by the return above and is not
        // counted.
        if (counted)
            ++m_numProcessedEvents;
        // Retired only after the delivery. Moved to m_spare earlier, the record could be taken by
        // a post from the receiver, and the iterator would then stand on the new event.
        it = Retire(it);
    }
    // Without this reset m_walk would point at a dead stack object and block every later walk. The
    // return for a stopped walk needs none, since Clear has already set it to null.
    m_walk = nullptr;
}

// Both counts must run out. With delay 0.5 and frames 3, updates of 0.25 and 1 frame spend the
// delay after two calls, but the event goes out in the third. Ageing ends before the first
// delivery, so an event posted by a receiver in this update loses none of its delay or frames yet.
void ProcessManager::Update(float timeStep, int frameStep, int)
{
    if (m_pending.empty())
        return;
    for (GameEventRecord& event : m_pending)
    {
        event.m_delay -= timeStep;
        event.m_frames -= frameStep;
    }
    DeliverWhere([](const GameEventRecord& event) { return event.m_delay < kDueDelay && event.m_frames <= 0; }, true);
}

// Delivers these events however much delay or how many frames they have left, and leaves the
// others in place. They do not enter m_numProcessedEvents. Called from inside a delivery, it does
// nothing.
void ProcessManager::DeliverObjectDieEvents()
{
    DeliverWhere([](const GameEventRecord& event) { return event.m_eventId == GE_OBJECT_DIE; }, false);
}

// The previous receivers are returned so that a caller can put them back; neither object is
// deleted here.
GameEventReceivers* ProcessManager::SetReceivers(GameEventReceivers* receivers)
{
    GameEventReceivers* previous = m_receivers;
    m_receivers = receivers;
    return previous;
}

// Spare records are spent and are not written. If an event's node cannot be made or attached, the
// attributes and events written so far stay in the node.
bool ProcessManager::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    if (!doc || !node || node->IsNull())
        return false;
    node->SetAttribute("NumProcessedEvents", CStr(m_numProcessedEvents).c_str());
    node->SetAttribute("EventDebugNum", CStr(m_eventDebugNum).c_str());
    for (const GameEventRecord& event : m_pending)
    {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "Event"));
        if (!child || !node->AppendChild(child.get()))
            return false;
        event.SaveToXml(doc, child.get(), this);
    }
    return true;
}

// Nothing is cleared here: the loaded events go behind those already pending.
bool ProcessManager::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node || node->IsNull())
        return false;
    ReadIntAttribute(m_numProcessedEvents, node, "NumProcessedEvents");
    // Later posts count on from the loaded value: after 41, the next event gets 42.
    ReadIntAttribute(m_eventDebugNum, node, "EventDebugNum");
    ForEachChildElement(doc, node, "Event", [this, doc](XmlNode* child) {
        GameEventRecord event;
        event.LoadFromXml(doc, child, this);
        // Pushed directly and not through PostEventCopy, whose Stamp would give the event a new
        // time and number and advance the counter just loaded.
        m_pending.push_back(event);
    });
    return true;
}
