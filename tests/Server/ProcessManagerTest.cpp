/*
 * Drives the event queue of ProcessManager against receivers that only write down what reaches
 * them. Events are posted with a delay and a frame count, Update walks the pending list and hands
 * the due ones over, and the tests compare the journal, the pending count and the processed count.
 * Saving and loading are checked on the whole queue and on single records, along with their text
 * form. The last tests use the receivers' hook to call back into the manager during a walk, to
 * restart it, delete it or pump it again. That hook is a plain function pointer, so such tests
 * share state through globals that are reset at the end.
 */
#include "Objects/Base/ObjTestSupport.h"
#include "ServerTestSupport.h"

#include "Server/ProcessManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Objects 0..count-1 live; each delivery is recorded as "<object>:<event>".
class RecordingReceivers : public GameEventReceivers
{
public:
    // Only ids past the end are refused here. A negative one would be recorded, so a journal
    // without "-5:2" shows that the manager itself keeps such receivers away.
    bool DeliverTo(int objectId, const GameEventRecord& event) override
    {
        if (objectId >= count)
            return false;
        Receive(objectId, event);
        return true;
    }
    void DeliverToAll(const GameEventRecord& event) override
    {
        // A broadcast is recorded in id order, so event 9 sent to all appears as 0:9, 1:9, 2:9.
        for (int id = 0; id < count; ++id)
            Receive(id, event);
    }
    void Receive(int id, const GameEventRecord& event)
    {
        // The entry is written before the hook runs, so it stands ahead of anything the hook
        // causes to be delivered, and it is there even if the hook deletes the manager.
        journal.push_back(std::to_string(id) + ":" + std::to_string(event.m_eventId));
        if (onReceive)
            onReceive(id, event);
    }

    int count = 3;
    std::vector<std::string> journal;
    // Being a plain function pointer, this takes only lambdas that capture nothing; whatever they
    // need has to come from globals.
    void (*onReceive)(int, const GameEventRecord&) = nullptr;
};

class ProcessManagerTest : public ::testing::Test
{
protected:
    ProcessManagerTest()
    {
        events.Init();
        events.SetReceivers(&receivers);
    }
    // Shorthand for an event with sender -1 and two undefined parameters. Delay comes before
    // frames, in seconds and whole frames as Update later counts them down.
    void Post(int event, int receiver, float delay, int frames)
    {
        events.PostEvent(event, receiver, -1, delay, AIParam(), AIParam(), frames);
    }

    ProcessManager events;
    RecordingReceivers receivers;
};

TEST_F(ProcessManagerTest, NamesAndIds)
{
    EXPECT_EQ(GE_OBJECT_DIE, events.GetEventId(CStr("GE_OBJECT_DIE")));
    EXPECT_EQ(9, GE_OBJECT_DIE);
    // The lookup is case sensitive, and an unknown name gives GE_UNKNOWN where an unknown id gives
    // the text "Unknown".
    EXPECT_EQ(GE_UNKNOWN, events.GetEventId(CStr("ge_object_die")));
    EXPECT_STREQ("Unknown", events.GetEventName(76).c_str());
    EXPECT_STREQ("Unknown", events.GetEventName(GE_UNKNOWN).c_str());
    struct Row
    {
        int id;
        const char* name;
    } rows[] = {{1, "GE_GAME_START"},          {30, "GE_TUTORIAL_RELATIONS"},     {31, "GE_TUTORIAL_JOURNAL"},
                {45, "GE_RELATION_CHANGED"},   {69, "GE_BOSS04_STATION_DESTROYED"}, {75, "GE_DYNAMIC_QUEST_FAILED"}};
    for (const Row& row : rows)
    {
        EXPECT_STREQ(row.name, events.GetEventName(row.id).c_str());
        EXPECT_EQ(row.id, events.GetEventId(CStr(row.name)));
    }
    // The round trip also proves that the 75 names differ, since two ids sharing a name could not
    // both come back.
    for (int id = 1; id <= 75; ++id)
        EXPECT_EQ(id, events.GetEventId(events.GetEventName(id))) << id;

    test::AssertRecorder asserts;
    // A name that is already taken asserts and changes nothing, so 99 stays without a name.
    events.RegisterEventName(CStr("GE_FREE"), 99);
    EXPECT_TRUE(asserts.Saw("GetEventId( eventName ) == GE_UNKNOWN"));
    EXPECT_STREQ("Unknown", events.GetEventName(99).c_str());
}

TEST_F(ProcessManagerTest, TheDueRule)
{
    // An event is due when both its delay and its frames are used up. The delay has a small
    // tolerance: 0.5 less 0.499995 leaves 0.000005 and counts as over, while 0.5 less 0.4999
    // leaves 0.0001 and does not. Negative values are due at once. In the last row the time is
    // over, but one of the two frames is left.
    struct Row
    {
        float delay;
        int frames;
        float timeStep;
        int frameStep;
        bool delivered;
    } rows[] = {
        {0, 0, 0, 0, true},          {0, 1, 0, 0, false},        {0, 1, 0, 1, true},
        {0.5f, 0, 0.4f, 0, false},   {0.5f, 0, 0.7f, 0, true},   {0.5f, 0, 0.499995f, 0, true},
        {0.5f, 0, 0.4999f, 0, false}, {-3, -2, 0, 0, true},      {0.5f, 2, 1.0f, 1, false},
    };
    for (const Row& row : rows)
    {
        receivers.journal.clear();
        // A new manager for each row keeps an undelivered event of one row from reaching the next.
        ProcessManager fresh;
        fresh.Init();
        fresh.SetReceivers(&receivers);
        fresh.PostEvent(GE_FREE, 1, -1, row.delay, AIParam(), AIParam(), row.frames);
        fresh.Update(row.timeStep, row.frameStep);
        EXPECT_EQ(row.delivered, receivers.journal.size() == 1u)
            << row.delay << " " << row.frames << " by " << row.timeStep << " " << row.frameStep;
        EXPECT_EQ(row.delivered ? 0u : 1u, fresh.GetPendingCount());
    }
}

TEST_F(ProcessManagerTest, DeliveryFollowsPostingOrderAndCountsTheGone)
{
    Post(GE_END_TTL, 2, 0, 0);
    Post(GE_FREE, 0, 1.0f, 0);  // not due
    Post(GE_TIME_PERIOD, 7, 0, 0);  // no such object
    Post(GE_GAME_START, -1, 0, 0);  // dropped at once
    Post(GE_SUBSCRIBE, -5, 0, 0);   // nobody
    Post(GE_OBJECT_DIE, GE_EVERY_OBJECT, 0, 0);
    // Six were posted, and the one to receiver -1 was never queued. The one to -5 is queued all
    // the same and falls away only during the walk.
    EXPECT_EQ(5u, events.GetPendingCount());
    test::KernelLog log;
    events.Update(0, 0);
    EXPECT_EQ((std::vector<std::string>{"2:11", "0:9", "1:9", "2:9"}), receivers.journal);
    EXPECT_TRUE(log.Contains("Broadcast event!"));
    // The processed count covers every due record taken off the list, whether or not someone
    // received it: the ones to 2, to 7 and to -5 and the broadcast, which counts once for its
    // three receivers.
    EXPECT_EQ(4, events.GetNumProcessedEvents());
    EXPECT_EQ(1u, events.GetPendingCount());
    // Numbers are given only to events that enter the queue, so the dropped one used none up.
    EXPECT_EQ(5, events.GetEventDebugNum());
}

// The manager that the hook posts to or pumps; a test sets it to its own manager and clears it
// before ending.
ProcessManager* g_posting = nullptr;

TEST_F(ProcessManagerTest, AnEventPostedDuringADeliveryArrivesInTheSameWalk)
{
    g_posting = &events;
    receivers.onReceive = [](int id, const GameEventRecord& event) {
        if (event.m_eventId == GE_SUBSCRIBE)
            g_posting->PostEvent(GE_UNSUBSCRIBE, id, -1, 0, AIParam(), AIParam(), 0);
    };
    Post(GE_SUBSCRIBE, 0, 0, 0);
    Post(GE_FREE, 1, 0, 0);
    Post(GE_FREE, 2, 0, 1);  // waits: frames left
    events.Update(0, 0);
    // The hook's event joins the end of the list while the walk is under way. Object 1 therefore
    // gets its 15 first, the event still waiting for a frame is passed over, and the new 3 then
    // reaches object 0.
    EXPECT_EQ((std::vector<std::string>{"0:2", "1:15", "0:3"}), receivers.journal);
    EXPECT_EQ(1u, events.GetPendingCount());
    g_posting = nullptr;
}

// Where the hook stores what it receives; pointing it at another vector redirects the recording
// without a new hook.
std::vector<GameEventRecord>* g_delivered = nullptr;

TEST_F(ProcessManagerTest, AnEventPostedAfterADeliveryCarriesOnlyItsOwnFields)
{
    std::vector<GameEventRecord> delivered;
    g_delivered = &delivered;
    // The record is copied, so the checks do not depend on what the manager does with its own
    // storage after the delivery.
    receivers.onReceive = [](int, const GameEventRecord& event) { g_delivered->push_back(event); };
    AIParam text, id;
    text.SetString(CStr("left behind"));
    id.SetId(42);
    // Both parameters of these two events are filled so that anything left over from them would
    // show up in the events posted later.
    events.PostEvent(GE_END_TTL, 1, 2, 0.0f, text, id, 0);
    events.PostEvent(GE_FREE, 2, 0, 0.0f, id, text, 0);
    events.Update(0, 0);
    ASSERT_EQ(2u, delivered.size());
    // Posted after two deliveries, by value and as a record.
    events.PostEvent(GE_GAME_START, 0, -1, 0.0f, AIParam(), AIParam(), 0);
    GameEventRecord copy;
    copy.m_eventId = GE_SUBSCRIBE;
    copy.m_receiverId = 2;
    copy.m_param2 = text;
    // Update is called with a frame step of 0 below, so the record must have no frames left to be
    // due.
    copy.m_frames = 0;
    events.PostEventCopy(copy);
    events.PostEvent(GE_FREE, 1, 5, 3.0f, AIParam(), AIParam(), 1);  // stays pending
    events.Update(0, 0);
    ASSERT_EQ(4u, delivered.size());
    // The references are taken after the walk, when the vector has stopped growing; a push_back
    // could otherwise move the records.
    const GameEventRecord& plain = delivered[2];
    EXPECT_EQ(GE_GAME_START, plain.m_eventId);
    EXPECT_EQ(0, plain.m_receiverId);
    EXPECT_EQ(-1, plain.m_senderId);
    EXPECT_EQ(AIPARAM_UNDEFINE, plain.m_param1.GetType());
    EXPECT_EQ(AIPARAM_UNDEFINE, plain.m_param2.GetType());
    // The first two events took 1 and 2, and numbering goes on across updates.
    EXPECT_EQ(3, plain.m_debugNum);
    const GameEventRecord& copied = delivered[3];
    EXPECT_EQ(GE_SUBSCRIBE, copied.m_eventId);
    EXPECT_EQ(-1, copied.m_senderId);
    EXPECT_EQ(AIPARAM_UNDEFINE, copied.m_param1.GetType());
    EXPECT_EQ(AIPARAM_STRING, copied.m_param2.GetType());
    // The manager stamps its own number on a record posted as a copy.
    EXPECT_EQ(4, copied.m_debugNum);
    // The one left pending is saved with its own values.
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Events"));
    ASSERT_TRUE(events.SaveToXml(doc.get(), node.get()));
    ProcessManager loaded;
    loaded.Init();
    ASSERT_TRUE(loaded.LoadFromXml(doc.get(), node.get()));
    ASSERT_EQ(1u, loaded.GetPendingCount());
    std::vector<GameEventRecord> reloaded;
    // From here the shared hook fills the new vector, and delivered keeps its four records.
    g_delivered = &reloaded;
    RecordingReceivers more;
    more.onReceive = receivers.onReceive;
    loaded.SetReceivers(&more);
    // The step covers the delay of 3 and also the one frame a loaded event has to wait.
    loaded.Update(3.0f, 1);
    ASSERT_EQ(1u, reloaded.size());
    EXPECT_EQ(GE_FREE, reloaded[0].m_eventId);
    EXPECT_EQ(5, reloaded[0].m_senderId);
    EXPECT_EQ(AIPARAM_UNDEFINE, reloaded[0].m_param1.GetType());
    EXPECT_EQ(AIPARAM_UNDEFINE, reloaded[0].m_param2.GetType());
    g_delivered = nullptr;
}

TEST_F(ProcessManagerTest, DyingEventsGoAtOnceUncounted)
{
    Post(GE_OBJECT_DIE, 1, 5.0f, 3);
    Post(GE_FREE, 1, 0, 0);
    Post(GE_OBJECT_DIE, 0, 0, 9);
    // Delay and frames are ignored here, so waits of 5 seconds and of 9 frames make no difference.
    // Only GE_OBJECT_DIE events go, in posting order. The GE_FREE event stays pending although it
    // is due, and the processed count does not move.
    events.DeliverObjectDieEvents();
    EXPECT_EQ((std::vector<std::string>{"1:9", "0:9"}), receivers.journal);
    EXPECT_EQ(0, events.GetNumProcessedEvents());
    EXPECT_EQ(1u, events.GetPendingCount());
}

TEST_F(ProcessManagerTest, SavedEventsComeBackWithOneFrameLeft)
{
    AIParam target;
    target.SetVector(CVector(1, 2, 3));
    AIParam none;
    events.PostEvent(GE_RELATION_CHANGED, 2, 7, 0.25f, target, none, 0);
    events.PostEvent(GE_FREE, GE_EVERY_OBJECT, -1, 0, none, none, 0);
    events.Update(0, 0);  // the broadcast goes; the delayed one stays
    receivers.journal.clear();

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Events"));
    doc->AppendChild(node.get());
    ASSERT_TRUE(events.SaveToXml(doc.get(), node.get()));
    // The broadcast counts once and both posts took a number, so the counters saved with the queue
    // are 1 and 2.
    EXPECT_STREQ("1", node->GetAttribute("NumProcessedEvents"));
    EXPECT_STREQ("2", node->GetAttribute("EventDebugNum"));
    ref_ptr<XmlDocument> again = test::Parse(test::Save(doc.get()));
    ref_ptr<XmlNode> read = test::FirstElement(again.get(), "Events");
    // No element is called "none": saved serves only as the node that FirstChild then points at
    // the Event child.
    ref_ptr<XmlNode> saved = test::FirstElement(again.get(), "none");
    ASSERT_TRUE(read->FirstChild(saved.get(), "Event"));
    EXPECT_STREQ("GE_RELATION_CHANGED", saved->GetAttribute("EventID"));
    EXPECT_STREQ("0.250", saved->GetAttribute("TimeOut"));
    // The frame count is not written, which is why a loaded event starts with one frame whatever
    // it had before.
    EXPECT_EQ(nullptr, saved->GetAttribute("Frames"));

    ProcessManager loaded;
    loaded.Init();
    loaded.SetReceivers(&receivers);
    ASSERT_TRUE(loaded.LoadFromXml(again.get(), read.get()));
    EXPECT_EQ(1, loaded.GetNumProcessedEvents());
    EXPECT_EQ(2, loaded.GetEventDebugNum());
    ASSERT_EQ(1u, loaded.GetPendingCount());
    // The 0.25 of delay is used up in this step and stays used up, so the next step needs to bring
    // only the frame.
    loaded.Update(1.0f, 0);  // the delay is over, but one frame is left
    EXPECT_TRUE(receivers.journal.empty());
    loaded.Update(0, 1);
    EXPECT_EQ((std::vector<std::string>{"2:45"}), receivers.journal);

    GameEventRecord back;
    back.LoadFromXml(again.get(), saved.get(), &loaded);
    EXPECT_EQ(7, back.m_senderId);
    EXPECT_EQ(1, back.m_frames);
    // The number given at posting is saved with the record and is not handed out anew on loading.
    EXPECT_EQ(1, back.m_debugNum);
    EXPECT_TRUE(back.m_param1 == target);
    EXPECT_EQ(AIPARAM_UNDEFINE, back.m_param2.GetType());
    GameEventRecord unnamed;
    ref_ptr<XmlDocument> odd = test::Parse("<Event EventID=\"GE_NOTHING\"/>");
    unnamed.LoadFromXml(odd.get(), test::FirstElement(odd.get(), "Event").get(), &loaded);
    // A name that is not registered loads as GE_UNKNOWN, and a missing receiver loads as -1.
    EXPECT_EQ(GE_UNKNOWN, unnamed.m_eventId);
    EXPECT_EQ(-1, unnamed.m_receiverId);
}

TEST_F(ProcessManagerTest, ARecordWritesItsTimesWithThreeDecimalsAndOnlyDefinedParameters)
{
    GameEventRecord record;
    record.m_eventId = GE_TARGET_REACHED;
    record.m_receiverId = 4;
    record.m_delay = 0.25f;
    record.m_timeStamp = 12.3456f;
    record.m_debugNum = 9;
    record.m_frames = 5;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Event"));
    doc->AppendChild(node.get());
    ASSERT_TRUE(record.SaveToXml(doc.get(), node.get(), &events));
    std::string text = test::Save(doc.get());
    ref_ptr<XmlDocument> again = test::Parse(text);
    ref_ptr<XmlNode> saved = test::FirstElement(again.get(), "Event");
    EXPECT_STREQ("GE_TARGET_REACHED", saved->GetAttribute("EventID"));
    EXPECT_STREQ("0.250", saved->GetAttribute("TimeOut"));
    EXPECT_STREQ("12.346", saved->GetAttribute("TimeStamp"));
    EXPECT_STREQ("-1", saved->GetAttribute("SenderObjID"));
    // An undefined parameter leaves no attribute or element at all, so the word must not occur
    // anywhere in the text.
    EXPECT_EQ(std::string::npos, text.find("Param"));

    // Read into a used record: what the element does not hold is reset.
    GameEventRecord used;
    // These old values must not survive the load, because the element has nothing to overwrite
    // them with.
    used.m_param1.SetId(3);
    used.m_param2.SetFloat(1.0f);
    used.m_frames = 7;
    ASSERT_TRUE(used.LoadFromXml(again.get(), saved.get(), &events));
    EXPECT_EQ(GE_TARGET_REACHED, used.m_eventId);
    EXPECT_EQ(4, used.m_receiverId);
    EXPECT_EQ(9, used.m_debugNum);
    EXPECT_FLOAT_EQ(0.25f, used.m_delay);
    EXPECT_EQ(AIPARAM_UNDEFINE, used.m_param1.GetType());
    EXPECT_EQ(AIPARAM_UNDEFINE, used.m_param2.GetType());

    // No "EventID" at all reads as no event.
    ref_ptr<XmlDocument> bare = test::Parse("<Event RecipientObjID=\"2\"/>");
    GameEventRecord unnamed;
    unnamed.LoadFromXml(bare.get(), test::FirstElement(bare.get(), "Event").get(), &events);
    EXPECT_EQ(GE_UNKNOWN, unnamed.m_eventId);
    EXPECT_EQ(2, unnamed.m_receiverId);
}

TEST_F(ProcessManagerTest, TheTextFormNamesLiveObjectsAndMarksGoneOnes)
{
    test::ObjectWorld world;
    int crate = world.Create("crate");
    GameEventRecord record;
    record.m_eventId = GE_OBJECT_DIE;
    record.m_senderId = crate;
    record.m_receiverId = 99;
    record.m_timeStamp = 12.3456f;
    record.m_delay = 0.25f;
    record.m_debugNum = 3;
    record.m_param2.SetId(7);
    // The crate has id 0 and is shown with its class and name, while 99 belongs to no object and
    // is shown as deleted. Param1 is undefined and is left out entirely. The time 12.3456 is
    // rounded to 12.346.
    EXPECT_STREQ("event 3 <GE_OBJECT_DIE> From:0 ( TestThing crate )  To:99 ( object deleted )  time:12.346 "
                 "timeout = 0.250 Param2=7",
                 record.ToString(&world.events).c_str());
    world.Thing(crate)->Remove();
    // The queues are run before the text is asked for again; from then on id 0 is reported as
    // deleted.
    world.container->ProcessQueues();
    record.m_param1.SetFloat(1.5f);
    // The second call passes no manager and still gets the event's name. A float parameter is
    // printed with three decimals and an id as it is.
    EXPECT_STREQ("event 3 <GE_OBJECT_DIE> From:0 ( object deleted )  To:99 ( object deleted )  time:12.346 "
                 "timeout = 0.250 Param1=1.500 Param2=7",
                 record.ToString().c_str());
}

// What a receiver does to the manager that delivers to it.
enum class Ending
{
    kReinitialise,  // the level restarted in place
    kDestroy,       // the level unloaded: the manager cleared and deleted
};
struct EndingLevel
{
    ProcessManager* manager = nullptr;
    Ending ending = Ending::kReinitialise;
};
// Tells the hook which manager to end and how. After a destroy its manager is null, which the test
// reads as proof that the handler ran.
EndingLevel g_ending;

TEST_F(ProcessManagerTest, AReceiverThatEndsTheLevelEndsTheWalk)
{
    // The list being walked goes, and with an unload the manager with it;
    // what the handler posts after a restart belongs to the new level.
    for (Ending ending : {Ending::kReinitialise, Ending::kDestroy})
        for (bool dying : {false, true})
        {
            SCOPED_TRACE(testing::Message() << int(ending) << " " << dying);
            receivers.journal.clear();
            // The manager is on the heap because the handler may delete it in the middle of its
            // own call.
            auto* manager = new ProcessManager;
            manager->Init();
            manager->SetReceivers(&receivers);
            g_ending = {manager, ending};
            receivers.onReceive = [](int id, const GameEventRecord&) {
                if (id != 0)
                    return;
                if (g_ending.ending == Ending::kDestroy)
                {
                    // Update or DeliverObjectDieEvents is still on the stack here. Once the
                    // handler returns, it has to leave without touching any member of the manager.
                    delete g_ending.manager;
                    g_ending.manager = nullptr;
                    return;
                }
                // Init discards the list being walked, so the event posted next goes into the new
                // list.
                g_ending.manager->Init();
                g_ending.manager->PostEvent(GE_FREE, 2, -1, 0, AIParam(), AIParam(), 0);
            };
            const int event = dying ? GE_OBJECT_DIE : GE_FREE;
            manager->PostEvent(event, 0, -1, 0, AIParam(), AIParam(), 0);
            manager->PostEvent(event, 1, -1, 0, AIParam(), AIParam(), 0);
            if (dying)
                manager->DeliverObjectDieEvents();
            else
                manager->Update(0, 0);
            // Object 1 is not reached, as its event went with the old list. The event posted after
            // the restart does not arrive in this walk either, unlike one posted during an
            // ordinary delivery.
            EXPECT_EQ((std::vector<std::string>{"0:" + std::to_string(event)}), receivers.journal);
            receivers.onReceive = nullptr;
            if (ending == Ending::kDestroy)
            {
                EXPECT_EQ(nullptr, g_ending.manager);
                // The handler has already deleted the manager, so nothing is left to check or
                // free.
                continue;
            }
            EXPECT_EQ(1u, manager->GetPendingCount());
            // The delivery that was under way is not added to the count of the restarted manager.
            EXPECT_EQ(0, manager->GetNumProcessedEvents());
            manager->Update(0, 0);
            // The receivers were not set again after the restart, so Init must leave them in
            // place.
            EXPECT_EQ("2:" + std::to_string(GE_FREE), receivers.journal.back());
            EXPECT_EQ(0u, manager->GetPendingCount());
            delete manager;
        }
    // The global would otherwise keep the address of a deleted manager.
    g_ending = {};
}

TEST_F(ProcessManagerTest, AReceiverThatPumpsTheEventsAgainChangesNothing)
{
    // The walk under way delivers every due record once, in order, the
    // pump from inside its first delivery notwithstanding.
    g_posting = &events;
    receivers.onReceive = [](int id, const GameEventRecord&) {
        if (id == 0)
        {
            // Both inner calls have to do nothing while the outer walk runs. If they delivered,
            // objects 1 and 2 would be served from inside the first delivery, and the die event
            // would go by the uncounted way.
            g_posting->Update(0, 0);
            g_posting->DeliverObjectDieEvents();
        }
    };
    Post(GE_FREE, 0, 0, 0);
    Post(GE_OBJECT_DIE, 1, 0, 0);
    Post(GE_FREE, 2, 0, 0);
    events.Update(0, 0);
    // The die event keeps its place between the other two, so the inner call did not bring it
    // forward.
    EXPECT_EQ((std::vector<std::string>{"0:15", "1:" + std::to_string(GE_OBJECT_DIE), "2:15"}), receivers.journal);
    EXPECT_EQ(0u, events.GetPendingCount());
    // Three events are counted once each; a die event taken by the inner call would have left 2.
    EXPECT_EQ(3, events.GetNumProcessedEvents());
    g_posting = nullptr;
}

}  // namespace
