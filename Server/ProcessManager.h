#pragma once
// ProcessManager: the game server's event queue and the table of the 75
// game event names through which scripts, triggers and saved games name
// events.
//
// Events are posted to one object id, to every object (-10) or with a
// delay in seconds and frames; Update delivers the due ones in posting
// order, and an event posted during a delivery that is due at once is
// delivered in the same walk. Delivery goes to the object container
// through GameEventReceivers; without one, due events are counted and
// dropped. Posting to -1 is ignored; an event for an object that has gone
// is skipped but counted. One manager (g_ProcessManager) per level.

#include "core/AIParam.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <list>
#include <vector>

class ProcessManager;
class XmlDocument;
class XmlNode;

enum eGameEvent
{
    GE_UNKNOWN = 0,
    GE_GAME_START = 1,
    GE_SUBSCRIBE,
    GE_UNSUBSCRIBE,
    GE_OBJECT_ENTERS_LOCATION,
    GE_OBJECT_LEAVES_LOCATION,
    GE_OBJECT_IN_LOCATION,
    GE_OBJECT_ACTIVATED,
    GE_OBJECT_DEACTIVATED,
    GE_OBJECT_DIE,
    GE_OBJECT_DIE_SENSE,
    GE_END_TTL,
    GE_END_ANIMATION,
    GE_TIME_PERIOD,
    GE_FRAMES_PASSED,
    GE_FREE,
    GE_ENEMY_LOST,
    GE_ENEMY_DESTROYED,
    GE_TUTORIAL_VEHICLE,
    GE_TUTORIAL_INVENTORY,
    GE_TUTORIAL_TOWN,
    GE_TUTORIAL_BAR,
    GE_TUTORIAL_WORKSHOP,
    GE_TUTORIAL_SHOP,
    GE_TUTORIAL_QUESTLOG,
    GE_TUTORIAL_MAP,
    GE_TUTORIAL_STATS,
    GE_TUTORIAL_HISTORY,
    GE_TUTORIAL_BOOKS,
    GE_TUTORIAL_ENCYCLOPAEDIA,
    GE_TUTORIAL_RELATIONS,
    GE_TUTORIAL_JOURNAL,
    GE_TUTORIAL_TAB_GOODS,
    GE_TUTORIAL_TAB_WEAPON,
    GE_TUTORIAL_CABINS,
    GE_TUTORIAL_CABIN_SELECT,
    GE_TUTORIAL_BASKETS,
    GE_TUTORIAL_BASKET_SELECT,
    GE_TUTORIAL_NEW_VEHICLE,
    GE_TUTORIAL_NEW_VEHICLE_SELECT,
    GE_TUTORIAL_SKIN,
    GE_TUTORIAL_REFUEL,
    GE_TUTORIAL_REPAIR,
    GE_TUTORIAL_RECHARGE,
    GE_PART_BROKEN,
    GE_RELATION_CHANGED,
    GE_NOTICE_SOMEONE,
    GE_UNDER_ATTACK,
    GE_TEAM_NEEDS_REINFORCEMENT,
    GE_LOST_GUARDS_NEED_DIRECTION,
    GE_NOTICE_ENEMY,
    GE_TARGET_REACHED,
    GE_TARGET_UNREACHED,
    GE_OBJECT_ENTERS_OBJECT,
    GE_OBJECT_LEAVES_OBJECT,
    GE_TALK_WITH_OBJECT,
    GE_SKIP_CINEMATIC,
    GE_END_CINEMATIC,
    GE_START_CINEMATIC_MSG,
    GE_START_CINEMATIC_FLY,
    GE_IN_CINEMATIC,
    GE_CINEMATIC_ENTER_FADE_IN,
    GE_CUSTOM_GUN_POINTED,
    GE_CUSTOM_GUN_DISPOINTED,
    GE_PLAYER_VEHICLE_HORN,
    GE_PLAYER_VEHICLE_CHANGED,
    GE_VEHICLE_WITHOUT_HEALTH,
    GE_BOSS_CRITICAL_LOADS_EXPLODED,
    GE_BOSS_ARM_ACTION_FINISHED,
    GE_BOSS04_STATION_DESTROYED,
    GE_LEAVE_TOWN,
    GE_TOWN_CONDITIONAL_CLOSING,
    GE_DYNAMIC_QUEST_TAKEN,
    GE_DYNAMIC_QUEST_COMPLETE,
    GE_DYNAMIC_QUEST_FORGOTTEN,
    GE_DYNAMIC_QUEST_FAILED,
    GE_EVENT_COUNT = GE_DYNAMIC_QUEST_FAILED,
};

// Receiver id of an event for every object.
const int GE_EVERY_OBJECT = -10;

struct GameEventRecord
{
    int m_eventId = -1;
    int m_receiverId = -1;  // -10: every object
    int m_senderId = -1;    // -1: none
    float m_delay = 0.0f;   // seconds left ("TimeOut")
    int m_frames = 1;       // delivery steps left; not saved
    float m_timeStamp = 0.0f;  // kernel seconds when posted ("TimeStamp")
    int m_debugNum = 0;        // running number given at posting ("DebugNum")
    AIParam m_param1;
    AIParam m_param2;

    // "EventID" as the event's name in the names' table (g_ProcessManager
    // unless given; "Unknown" without one), "RecipientObjID",
    // "SenderObjID", "TimeOut", "TimeStamp" ("%.3f"), "DebugNum", and
    // children "Param1" and "Param2" for defined parameters. Reading: a
    // missing or unknown "EventID" is 0, a missing "Param1" or "Param2"
    // undefined; other absent keys keep their values. The frame delay is
    // not saved.
    bool SaveToXml(XmlDocument* doc, XmlNode* node, const ProcessManager* names = nullptr) const;
    bool LoadFromXml(XmlDocument* doc, XmlNode* node, const ProcessManager* names = nullptr);
    // One line for debugging: number, name, sender and receiver with their
    // descriptions (class and name; "object deleted" for an id that is not
    // live in the container), time stamp, delay and defined parameters.
    CStr ToString(const ProcessManager* names = nullptr) const;
};

// The objects events are delivered to: the object container.
class GameEventReceivers
{
public:
    virtual ~GameEventReceivers() {}
    // The live object of the id processes the event; false (nothing done)
    // for a stale or free id.
    virtual bool DeliverTo(int objectId, const GameEventRecord& event) = 0;
    // Every object of the container's list, in list order (objects queued
    // for removal included).
    virtual void DeliverToAll(const GameEventRecord& event) = 0;
};

class ProcessManager
{
public:
    KERNEL_ALLOCATED

    ProcessManager() = default;
    ~ProcessManager() { Clear(); }
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    // Empties the names and the queue, zeroes the counters and registers
    // the 75 names.
    void Init();
    void Clear();
    void InitEventNames();
    // Asserts "GetEventId( eventName ) == GE_UNKNOWN" for a name already
    // registered, and does not register it again.
    void RegisterEventName(const CStr& name, int id);
    void CheckEventNames() const;
    // Byte-wise, case included; GE_UNKNOWN when none.
    int GetEventId(const CStr& name) const;
    // "Unknown" when none.
    CStr GetEventName(int id) const;

    void PostEvent(int eventId, int receiverId, int senderId, float delay, const AIParam& param1,
                   const AIParam& param2, int frames);
    void PostEventCopy(const GameEventRecord& event);
    // Counts every event down by the steps, then delivers the due ones
    // (delay below 1e-5 s and no frames left) in posting order.
    void Update(float timeStep, int frameStep, int unused = 0);
    // Every pending GE_OBJECT_DIE at once, uncounted.
    void DeliverObjectDieEvents();

    bool SaveToXml(XmlDocument* doc, XmlNode* node) const;
    // Appends the saved events (frames 1) to what is pending.
    bool LoadFromXml(XmlDocument* doc, XmlNode* node);

    // The delivery target; answers the previous one.
    GameEventReceivers* SetReceivers(GameEventReceivers* receivers);
    size_t GetPendingCount() const { return m_pending.size(); }
    int GetNumProcessedEvents() const { return m_numProcessedEvents; }
    int GetEventDebugNum() const { return m_eventDebugNum; }

private:
    struct EventName
    {
        int id;
        CStr name;
    };
    typedef std::list<GameEventRecord, KernelAllocator<GameEventRecord>> EventList;

    void Deliver(const GameEventRecord& event);
    // A record at the end of the pending list: a spare one when there is
    // one (its old contents still in it), else a new default record.
    GameEventRecord& AppendRecord();
    // Time stamp and debug number of a record just appended.
    void Stamp(GameEventRecord& posted);
    // Unlinks the pending record into the spares; answers the next one.
    EventList::iterator Retire(EventList::iterator it);
    // Delivers and retires, in list order, every pending record `due`
    // accepts, counting them when `counted`.
    void DeliverWhere(bool (*due)(const GameEventRecord&), bool counted);

    std::vector<EventName, KernelAllocator<EventName>> m_names;
    EventList m_pending;
    // Records already delivered, kept for the next posts: timers re-post
    // every frame, and a record taken from here costs no allocation.
    EventList m_spare;
    int m_numProcessedEvents = 0;
    int m_eventDebugNum = 0;
    GameEventReceivers* m_receivers = nullptr;
    // The delivery under way, if any. Clear (which the destructor runs)
    // stops it: a receiver that ends the level from inside a delivery
    // frees the list the walk stands in, and may free the manager itself.
    struct Walk
    {
        bool stopped = false;
    };
    Walk* m_walk = nullptr;
};

// Null while the server has none.
extern ProcessManager* g_ProcessManager;
