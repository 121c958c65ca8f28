// Level triggers: the triggers file through the server's loader, the event
// table, the timers, the subscriptions, the script and its errors, the
// script methods and the object XML.
#include "LogicLevelTestSupport.h"

#include "Server/Objects/Trigger.h"
#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test::KernelLog;

// The path is fixed at build time by the PV_TEST_DATA macro, so the tests do not depend on the
// working directory.
const std::string kTriggersFile = std::string(PV_TEST_DATA) + "/Server/triggers/triggers.xml";

// Each test gets its own level with three plain objects that the triggers file and the events
// refer to by name. They are made in the constructor, before LoadFile, because loading looks event
// objects up by name and logs an error for one it cannot find. Tests either load the file or build
// a single trigger with Define, then drive it by hand through the event queue, ProcessEvent and
// Update.
class TriggerTest : public ::testing::Test
{
protected:
    TriggerTest()
    {
        target = level.Create("thing", "target");
        zone = level.Create("thing", "zone");
        other = level.Create("thing", "other");
        // Lua fills the missing values of a multiple assignment with nil, so one nil clears every
        // name in the list. The scripts report through these globals, and a test that expects
        // "nil" must not meet a value left by an earlier run.
        level.Run("off_runs, timer_runs, frames_runs, cinema_cause, watched, fails_runs = nil\n"
                  "early_ran, bad_ran, spaced_ran, letters_ran = nil");
    }
    void LoadFile() { level.server->LoadTriggers(kTriggersFile.c_str()); }
    // The cast yields nullptr for an object of another class, so a caller that uses the result
    // unchecked must pass the name of a trigger.
    Trigger* Get(const char* name) const { return dynamic_cast<Trigger*>(level.Find(name)); }
    // A trigger made and defined from the text of one "trigger" element.
    Trigger* Define(const char* name, const std::string& element)
    {
        Trigger* trigger = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", name)));
        ref_ptr<XmlDocument> doc = test::Parse(element);
        ref_ptr<XmlNode> root = test::Cursor(doc.get());
        // Moves the cursor from the document onto the "trigger" element, which is where
        // LoadDefinition starts to read.
        doc->FirstChild(root.get(), "trigger");
        trigger->LoadDefinition(doc.get(), root.get());
        return trigger;
    }
    // The receiver is left at its default because these records go straight to ProcessEvent of one
    // trigger and never pass through the queue.
    GameEventRecord Event(int code, int sender, AIParam p1 = AIParam(), AIParam p2 = AIParam()) const
    {
        GameEventRecord event;
        event.m_eventId = code;
        event.m_senderId = sender;
        event.m_param1 = p1;
        event.m_param2 = p2;
        return event;
    }
    static AIParam Id(int id)
    {
        AIParam p;
        p.SetId(id);
        return p;
    }
    static AIParam Text(const char* text)
    {
        AIParam p;
        p.SetString(CStr(text));
        return p;
    }
    // Event frames of dt seconds each: the queue, then the trigger.
    void Frames(Trigger* trigger, int count, float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            // The queue goes first so that an event due in this frame puts the trigger in action
            // before its Update of the same frame runs the script. In the other order each run
            // would come one frame late and the run counts below would shift.
            level.events.Update(dt, 1);
            trigger->Update(dt, 0);
        }
    }
    // Copies the ids in the order they were noted, so a test can compare both content and order
    // with a plain vector.
    static std::vector<int> Ids(const Trigger* trigger)
    {
        return std::vector<int>(trigger->GetTriggeredObjects().begin(), trigger->GetTriggeredObjects().end());
    }
    // Looks for the recipient under the entry of this event code. Subscribing and unsubscribing
    // travel through the event queue, so a caller has to deliver the queue before the answer
    // reflects the latest change.
    static bool Subscribed(Obj* object, int code, int recipient)
    {
        for (const EventRecipientEntry& entry : object->GetEventRecipients())
            if (entry.m_eventId == code)
                for (int id : entry.m_recipients)
                    if (id == recipient)
                        return true;
        return false;
    }

    test::LogicLevel level;
    // -1 is the value for no object, the same one a trigger without a cause reports as its call
    // object id.
    int target = -1, zone = -1, other = -1;
};

TEST_F(TriggerTest, TheFileDefinesEachTriggerAndActivatesThoseWithAScript)
{
    // Made before the load so that Since covers the lines the load writes.
    KernelLog log;
    LoadFile();
    struct Case
    {
        const char* name;
        // The state depends on whether there is a script, not on whether it compiles: "badsyntax"
        // and "early" fail to compile and still wait for events, while "noscript" stays off. "off"
        // has a compiled script and stays off all the same.
        int state;
        bool compiled;
        // Counts the entries of the event table, including one whose object is missing. The
        // watcher's 3 hold two for GE_OBJECT_DIE, one of them on the absent ghost, and one for
        // GE_OBJECT_ENTERS_LOCATION.
        size_t events;
    } cases[] = {
        {"off", TS_OFF, true, 1},          {"timer", TS_EVENTWAIT, true, 1},    {"frames", TS_EVENTWAIT, true, 1},
        {"cinema", TS_EVENTWAIT, true, 2}, {"watcher", TS_EVENTWAIT, true, 3},  {"noscript", TS_OFF, false, 1},
        {"badsyntax", TS_EVENTWAIT, false, 0}, {"fails", TS_EVENTWAIT, true, 1}, {"early", TS_EVENTWAIT, false, 0},
        {"a b", TS_EVENTWAIT, true, 1},    {"Тревога", TS_EVENTWAIT, true, 1},
    };
    for (const Case& c : cases)
    {
        Trigger* trigger = Get(c.name);
        ASSERT_NE(nullptr, trigger) << c.name;
        EXPECT_EQ(c.state, trigger->GetTriggerState()) << c.name;
        EXPECT_EQ(c.compiled, trigger->IsScriptCompiled()) << c.name;
        EXPECT_EQ(c.events, trigger->GetEvents().size()) << c.name;
    }
    // The function name is "trigger" followed by the trigger's name with its bytes unchanged. The
    // same name identifies the script in Lua's error messages.
    EXPECT_EQ("triggerТревога", std::string(Get("Тревога")->GetFunctionName().c_str()));
    EXPECT_FLOAT_EQ(2.0f, Get("timer")->GetPeriod());
    EXPECT_EQ(3u, Get("frames")->GetFramesToPass());
    // A trigger with a period in seconds keeps the default of one frame.
    EXPECT_EQ(1u, Get("timer")->GetFramesToPass());
    // The missing object, the only one: the banner, then the line naming it.
    const std::vector<std::string> lines = log.Since();
    std::vector<size_t> banners, missing;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find("***************** TRIGGER ERROR *******************") != std::string::npos)
            banners.push_back(i);
        if (lines[i].find("Error: object ghost not found. Trigger watcher can't subscribe for GE_OBJECT_DIE") !=
            std::string::npos)
            missing.push_back(i);
    }
    ASSERT_EQ(1u, banners.size());
    ASSERT_EQ(1u, missing.size());
    // The banner and the line it announces must be neighbours, with nothing logged between them.
    EXPECT_EQ(banners[0] + 1, missing[0]);
    // Syntax errors name the trigger's function and keep the body's lines
    // from 2.
    EXPECT_TRUE(log.Contains("[string \"triggerbadsyntax\"]:3:"));
    EXPECT_TRUE(log.Contains("[string \"triggerearly\"]:2:"));
    // Loading ran no body, not even one that closes the function early.
    for (const char* global : {"early_ran", "bad_ran", "timer_runs", "off_runs"})
        EXPECT_EQ("nil", level.Global(global)) << global;
}

TEST_F(TriggerTest, TheCinematicEventsWaitForTheirIdAndPath)
{
    LoadFile();
    Trigger* cinema = Get("cinema");
    struct Case
    {
        int code;
        AIParam param;
        int state;
    } cases[] = {
        {GE_START_CINEMATIC_MSG, Id(6), TS_EVENTWAIT},
        {GE_START_CINEMATIC_MSG, Id(7), TS_ACTION},
        {GE_START_CINEMATIC_FLY, Text("outro"), TS_EVENTWAIT},
        {GE_START_CINEMATIC_FLY, Text("intro"), TS_ACTION},
    };
    for (const Case& c : cases)
    {
        // An accepted event leaves the trigger in TS_ACTION, where a later one could not show
        // whether its parameter matched. Putting it back to waiting makes each row independent of
        // the one before.
        cinema->SetState(TS_EVENTWAIT);
        cinema->ProcessEvent(Event(c.code, other, c.param));
        EXPECT_EQ(c.state, cinema->GetTriggerState()) << c.code << " " << c.param.ToString().c_str();
        // Cinematic events note no object, whether they match or not.
        EXPECT_TRUE(Ids(cinema).empty());
    }
    // The last row already left the trigger in TS_ACTION, and a busy trigger keeps its cause. The
    // script therefore reports the cause set in that row, which has the same code as this event.
    cinema->ProcessEvent(Event(GE_START_CINEMATIC_FLY, other, Text("intro")));
    cinema->Update(0.1f, 0);
    EXPECT_EQ("GE_START_CINEMATIC_FLY", level.Global("cinema_cause"));
}

TEST_F(TriggerTest, EventsNoteTheirObjectsAndTheFirstCause)
{
    struct Delivery
    {
        int code;
        int sender;
        AIParam p1, p2;
    };
    // Lies far above the ids of the objects made here, so the lookup of the sender fails while the
    // id itself can still be noted.
    const int stale = other + 16384;  // a serial that names no object
    struct Case
    {
        const char* what;
        int startState;
        std::vector<Delivery> events;
        // The expected ids in the order of noting. In the location row the events bring other,
        // other and target, and the repeat is dropped, giving {other, target}. Codes without the
        // duplicate check keep both values, as in {5, 5}.
        std::vector<int> ids;
        int state;
        // These three describe the event that put the trigger in action. An empty name, -1 and 0
        // mean that no event has done so, which is the case for a trigger that was off or already
        // in action from the start.
        const char* callName;
        int callId;
        int callEvent;
    } cases[] = {
        {"a death twice is noted once", TS_EVENTWAIT,
         {{GE_OBJECT_DIE, target, {}, {}}, {GE_OBJECT_DIE, target, {}, {}}}, {target}, TS_ACTION, "target", target,
         GE_OBJECT_DIE},
        {"location events note the first parameter once", TS_EVENTWAIT,
         {{GE_OBJECT_ENTERS_LOCATION, zone, Id(other), {}},
          {GE_OBJECT_IN_LOCATION, zone, Id(other), {}},
          {GE_OBJECT_LEAVES_LOCATION, zone, Id(target), {}}},
         {other, target}, TS_ACTION, "zone", zone, GE_OBJECT_ENTERS_LOCATION},
        {"a busy trigger notes the object but keeps its cause", TS_EVENTWAIT,
         {{GE_TARGET_REACHED, other, {}, {}}, {GE_OBJECT_DIE_SENSE, target, {}, {}}}, {other, target}, TS_ACTION,
         "other", other, GE_TARGET_REACHED},
        {"other codes note both parameters without a check", TS_EVENTWAIT,
         {{GE_NOTICE_ENEMY, other, Id(5), Id(5)}}, {5, 5}, TS_ACTION, "other", other, GE_NOTICE_ENEMY},
        {"undefined parameters note nothing and still fire", TS_EVENTWAIT, {{GE_UNDER_ATTACK, other, {}, {}}}, {},
         TS_ACTION, "other", other, GE_UNDER_ATTACK},
        {"a gone sender is Unknown", TS_EVENTWAIT, {{GE_OBJECT_DIE, stale, {}, {}}}, {stale}, TS_ACTION, "Unknown", -1,
         GE_OBJECT_DIE},
        {"a trigger switched off only notes", TS_OFF, {{GE_OBJECT_DIE, target, {}, {}}}, {target}, TS_OFF, "", -1, 0},
        {"in action only notes", TS_ACTION, {{GE_OBJECT_DIE, target, {}, {}}}, {target}, TS_ACTION, "", -1, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A new name and a new trigger for each row keep the noted ids and the cause of one row
        // out of the next.
        const std::string name = "t" + std::to_string(n++);
        Trigger* trigger = Define(name.c_str(), "<trigger><script>x = 1</script></trigger>");
        trigger->SetState(c.startState);
        // ProcessEvent answers 1 in every row, even where the trigger is off or busy and only
        // notes the object.
        for (const Delivery& d : c.events)
            EXPECT_EQ(1, trigger->ProcessEvent(Event(d.code, d.sender, d.p1, d.p2))) << c.what;
        // Read before any Update, because running the script empties the list.
        EXPECT_EQ(c.ids, Ids(trigger)) << c.what;
        EXPECT_EQ(c.state, trigger->GetTriggerState()) << c.what;
        EXPECT_STREQ(c.callName, trigger->GetCallObjName().c_str()) << c.what;
        EXPECT_EQ(c.callId, trigger->GetCallObjId()) << c.what;
        EXPECT_EQ(c.callEvent, trigger->GetCallEventId()) << c.what;
    }
}

TEST_F(TriggerTest, TheScriptSeesOneObjectAndTheFirstSenderAndTheListEmptiesAfterTheRun)
{
    LoadFile();
    level.Deliver();  // the subscriptions
    Trigger* watcher = Get("watcher");
    ASSERT_TRUE(Subscribed(level.Find("target"), GE_OBJECT_DIE, watcher->GetId()));
    // Sent twice through the queue: the second death finds the trigger busy and its sender already
    // noted, so the script still counts a single object.
    level.Find("target")->SendEvent(GE_OBJECT_DIE, 0.0f, AIParam(), AIParam());
    level.Find("target")->SendEvent(GE_OBJECT_DIE, 0.0f, AIParam(), AIParam());
    level.Deliver();
    watcher->Update(0.0005f, 0);  // no update above 0.001 s yet: the script waits
    EXPECT_EQ("nil", level.Global("watched"));
    watcher->Update(0.1f, 0);
    EXPECT_EQ("1 target", level.Global("watched"));
    // After the run the list is empty and the state is back to waiting, so the next event starts
    // with a clean list and can set a new cause.
    EXPECT_TRUE(Ids(watcher).empty());
    EXPECT_EQ(TS_EVENTWAIT, watcher->GetTriggerState());
}

TEST_F(TriggerTest, TheTimerFiresEveryPeriodWhileEachFiringIsConsumedAndRestartsOnActivate)
{
    LoadFile();
    Trigger* timer = Get("timer");
    // With a period of 2 s the timer fires at 2, 4 and 6 s, which gives 3 runs. Frames updates the
    // trigger after each delivery, so every firing finds it waiting and the timer goes on.
    Frames(timer, 12, 0.5f);  // 6 s
    EXPECT_EQ("3", level.Global("timer_runs"));
    timer->Deactivate();
    // These 4 s cover two whole periods, and the count must not move while the trigger is off.
    Frames(timer, 8, 0.5f);
    EXPECT_EQ("3", level.Global("timer_runs"));
    timer->Activate();
    // Four frames of 0.5 s make exactly one period counted from Activate, hence one more run.
    Frames(timer, 4, 0.5f);
    EXPECT_EQ("4", level.Global("timer_runs"));
}

TEST_F(TriggerTest, ATimerThatFindsTheTriggerBusyStopsUntilTheNextActivate)
{
    Trigger* timer = Define("alone", "<trigger><event eventid=\"GE_TIME_PERIOD\" timeout=\"2\" />"
                                     "<script>x = 1</script></trigger>");
    timer->Activate();
    // Stands for a script that has not run yet: a firing in this state is not taken up by the
    // trigger.
    timer->SetState(TS_ACTION);
    timer->Deactivate();  // the armed timer stays queued
    timer->SetState(TS_ACTION);
    // Five steps of 1 s pass the 2 s period more than twice, so a timer that queued itself again
    // would still be pending afterwards.
    for (int i = 0; i < 5; ++i)
        level.events.Update(1.0f, 1);  // not updated: every firing finds it busy
    EXPECT_EQ(0u, level.events.GetPendingCount());
    timer->Activate();
    // Exactly one timer is queued, so activating again neither leaves the trigger without one nor
    // doubles it.
    EXPECT_EQ(1u, level.events.GetPendingCount());
}

TEST_F(TriggerTest, TheFramesTimerFiresEveryNFrames)
{
    LoadFile();
    Trigger* frames = Get("frames");
    // Firing on every third frame gives 9 / 3 = 3 runs. The count goes by frames, not by the 0.9 s
    // that pass.
    Frames(frames, 9, 0.1f);
    EXPECT_EQ("3", level.Global("frames_runs"));
}

TEST_F(TriggerTest, DelEventKeepsTheSubscriptionsAndDelEventObjAndDeactivateDropThem)
{
    LoadFile();
    level.Deliver();
    Trigger* watcher = Get("watcher");
    Obj* targetObj = level.Find("target");
    Obj* zoneObj = level.Find("zone");
    // Removes both GE_OBJECT_DIE entries, the one on target and the one on the missing ghost, so
    // one of three is left. The unknown name in the next call changes nothing.
    watcher->DelEvent(CStr("GE_OBJECT_DIE"));
    watcher->DelEvent(CStr("GE_NOT_AN_EVENT"));
    ASSERT_EQ(1u, watcher->GetEvents().size());
    level.Deliver();
    // The event table and the subscriptions are separate: DelEvent edits only the table, so target
    // goes on sending its death here.
    EXPECT_TRUE(Subscribed(targetObj, GE_OBJECT_DIE, watcher->GetId()));
    // Events that still arrive keep firing it.
    targetObj->SendEvent(GE_OBJECT_DIE, 0.0f, AIParam(), AIParam());
    level.Deliver();
    // The table is not consulted when an event arrives. Whatever is delivered to a waiting trigger
    // can put it in action, except where the code has its own condition, as the cinematic ones do.
    EXPECT_EQ(TS_ACTION, watcher->GetTriggerState());

    // The table no longer has this entry, yet the call still unsubscribes: it works from the event
    // and object names it is given.
    watcher->DelEventObj(CStr("GE_OBJECT_DIE"), CStr("target"));
    level.Deliver();
    EXPECT_FALSE(Subscribed(targetObj, GE_OBJECT_DIE, watcher->GetId()));
    EXPECT_TRUE(Subscribed(zoneObj, GE_OBJECT_ENTERS_LOCATION, watcher->GetId()));
    // Deactivate drops the subscription still listed in the table and switches the trigger off.
    // The unsubscribing takes effect with the next delivery.
    watcher->Deactivate();
    level.Deliver();
    EXPECT_FALSE(Subscribed(zoneObj, GE_OBJECT_ENTERS_LOCATION, watcher->GetId()));
    EXPECT_EQ(TS_OFF, watcher->GetTriggerState());
}

TEST_F(TriggerTest, ActivateSubscribesATriggerLoadedOffAndTellsItsSubscribers)
{
    LoadFile();
    level.Deliver();
    Trigger* off = Get("off");
    // The event is in the table from loading, but a trigger loaded off has not subscribed to its
    // object yet.
    EXPECT_FALSE(Subscribed(level.Find("target"), GE_OBJECT_DIE, off->GetId()));
    off->Subscribe(GE_OBJECT_ACTIVATED, other);
    // Raises the count to 1 so that the later 0 proves that Activate resets it.
    off->IncCount();
    // The journal is shared by the test objects, so it is cleared to leave only what arrives after
    // this point. Each entry reads "receiver id:event code".
    test::TestThing::Journal().clear();
    off->Activate();
    level.Deliver();
    EXPECT_EQ(0, off->GetCount());
    EXPECT_TRUE(Subscribed(level.Find("target"), GE_OBJECT_DIE, off->GetId()));
    const std::string activated = std::to_string(other) + ":" + std::to_string(GE_OBJECT_ACTIVATED);
    EXPECT_NE(std::find(test::TestThing::Journal().begin(), test::TestThing::Journal().end(), activated),
              test::TestThing::Journal().end());
}

TEST_F(TriggerTest, ARunTimeErrorIsLoggedAndTheScriptNeverRunsAgain)
{
    LoadFile();
    Trigger* fails = Get("fails");
    KernelLog log;
    // Handed over directly, so the test does not depend on the subscription having been delivered.
    fails->ProcessEvent(Event(GE_OBJECT_DIE, target));
    fails->Update(0.1f, 0);
    EXPECT_TRUE(log.Contains("***************** TRIGGER ERROR *******************"));
    EXPECT_TRUE(log.Contains("fails on purpose"));
    EXPECT_TRUE(log.Contains("[string \"triggerfails\"]:3:"));
    // A run-time error marks the script as not compiled, which keeps it from running again, but
    // the trigger itself returns to waiting.
    EXPECT_FALSE(fails->IsScriptCompiled());
    EXPECT_EQ(TS_EVENTWAIT, fails->GetTriggerState());
    fails->ProcessEvent(Event(GE_OBJECT_DIE, target));
    // The trigger still reacts to events. Only the script is skipped, so the counter stays at 1
    // after the second update.
    EXPECT_EQ(TS_ACTION, fails->GetTriggerState());
    fails->Update(0.1f, 0);
    EXPECT_EQ("1", level.Global("fails_runs"));
}

TEST_F(TriggerTest, TriggersOfAnyNameRunTheirScript)
{
    LoadFile();
    // A name with a space cannot form a Lua identifier, so these scripts must be reachable without
    // spelling their function's name in Lua source.
    for (const char* name : {"a b", "Тревога"})
    {
        Get(name)->ProcessEvent(Event(GE_OBJECT_DIE, zone));
        Get(name)->Update(0.1f, 0);
    }
    EXPECT_EQ("zone", level.Global("spaced_ran"));
    EXPECT_EQ("zone", level.Global("letters_ran"));
}

TEST_F(TriggerTest, TheScriptMethodsWorkFromLua)
{
    // Results go into globals because the list of noted objects is emptied after the run and could
    // not be read from the trigger afterwards. The script reads IsActivated on both sides of its
    // own Deactivate call, which does not cut the run short.
    Trigger* trigger = Define("methods", "<trigger><script>"
                                         "trigger:SetVar('n', 5)\n"
                                         "trigger:Var('missing')\n"
                                         "m_n = tostring(trigger:Var('n'))\n"
                                         "m_inc = trigger:IncCount() + trigger:IncCount()\n"
                                         "m_count = trigger:GetCount()\n"
                                         "trigger:AddTriggeredObjectID(9)\n"
                                         "m_amount = trigger:GetTriggeredObjectAmount()\n"
                                         "m_ids = trigger:GetTriggeredObjectID(0) .. ' ' .. trigger:GetTriggeredObjectID(1)"
                                         " .. ' ' .. trigger:GetTriggeredObjectID(-1)\n"
                                         "m_id = trigger:GetCallObjId()\n"
                                         "m_active = trigger:IsActivated()\n"
                                         "trigger:AddEvent('GE_TIME_PERIOD', '3.5')\n"
                                         "trigger:AddEvent('GE_NOT_AN_EVENT', 'x')\n"
                                         "trigger:AddEvent('GE_OBJECT_DIE', 'other')\n"
                                         "trigger:DelEventObj('GE_TIME_PERIOD', 'anything')\n"
                                         "trigger:Deactivate()\n"
                                         "m_off = trigger:IsActivated()\n"
                                         "</script></trigger>");
    ASSERT_TRUE(trigger->IsScriptCompiled());
    trigger->ProcessEvent(Event(GE_OBJECT_DIE, other));
    trigger->Update(0.1f, 0);
    // Reading an unknown variable creates it with an undefined value, so it is present in the map.
    EXPECT_EQ(AIPARAM_UNDEFINE, trigger->GetVars().at(CStr("missing")).GetType());
    EXPECT_FLOAT_EQ(5.0f, trigger->GetVars().at(CStr("n")).AsFloat());
    // IncCount answers the new count, so the sum is 1 + 2 = 3 while the count itself ends at 2.
    EXPECT_EQ("3", level.Global("m_inc"));
    EXPECT_EQ("2", level.Global("m_count"));
    EXPECT_EQ("2", level.Global("m_amount"));
    // The delivered event noted other and the script added 9, so indexes 0 and 1 give those two.
    // An index out of range answers -1.
    EXPECT_EQ(std::to_string(other) + " 9 -1", level.Global("m_ids"));
    EXPECT_EQ(std::to_string(other), level.Global("m_id"));
    EXPECT_EQ("1", level.Global("m_active"));
    EXPECT_EQ("0", level.Global("m_off"));
    // The period set by adding the timer event stays after the event is deleted again.
    EXPECT_FLOAT_EQ(3.5f, trigger->GetPeriod());
    // Of the three AddEvent calls the unknown name adds nothing, and DelEventObj removes the timer
    // whatever object name it gets, so only the GE_OBJECT_DIE entry is left.
    ASSERT_EQ(1u, trigger->GetEvents().size());
    EXPECT_EQ(GE_OBJECT_DIE, trigger->GetEvents()[0].m_eventId);
}

TEST_F(TriggerTest, SaveLoadSaveKeepsTheVariablesAndTheStateKeys)
{
    Trigger* first = Define("saved", "<trigger><script>x = 1</script></trigger>");
    AIParam value;
    value.SetFloat(2.5f);
    first->SetVar(CStr("f"), value);
    value.SetString(CStr("text"));
    first->SetVar(CStr("s"), value);
    first->Var(CStr("undefined"));
    first->IncCount();
    // Notes ids 3 and 5 and puts the trigger in action, so the save below has a list, a cause and
    // a state other than waiting to carry.
    first->ProcessEvent(Event(GE_NOTICE_ENEMY, other, Id(3), Id(5)));
    first->AddEvent(CStr("GE_TIME_PERIOD"), CStr("4"));

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // Saves a trigger into two separate elements, as LoadFromXML and LoadRuntimeFromXML each take
    // their own. Neither is attached to the document yet.
    auto save = [&](Trigger* trigger) {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        trigger->SaveToXML(doc.get(), element.get());
        ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        trigger->SaveRuntimeToXML(doc.get(), runtime.get());
        return std::make_pair(element, runtime);
    };
    auto saved = save(first);
    EXPECT_STREQ("TS_ACTION", saved.first->GetAttribute("State"));
    EXPECT_STREQ("3 5", saved.first->GetAttribute("ObjectIDs"));
    EXPECT_STREQ("4.000", saved.first->GetAttribute("Pause"));
    // An attribute that is not written reads as nullptr.
    EXPECT_EQ(nullptr, saved.first->GetAttribute("Belong"));

    Trigger* second = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", "loaded")));
    ASSERT_TRUE(second->LoadFromXML(doc.get(), saved.first.get()));
    ASSERT_TRUE(second->LoadRuntimeFromXML(doc.get(), saved.second.get()));
    auto again = save(second);
    // Only nodes attached to the document reach the saved text. The first element is taken out
    // again before the second goes in, so each text holds one trigger and the two can be compared
    // whole.
    doc->AppendChild(saved.first.get());
    const std::string one = test::Save(doc.get());
    doc->RemoveChild(saved.first.get());
    doc->AppendChild(again.first.get());
    const std::string two = test::Save(doc.get());
    EXPECT_EQ(one, two);
    EXPECT_NE(std::string::npos, one.find("name=\"undefined\""));
    EXPECT_EQ(TS_ACTION, second->GetTriggerState());
    EXPECT_EQ(1, second->GetCount());
    EXPECT_EQ(GE_NOTICE_ENEMY, second->GetCallEventId());
    EXPECT_STREQ("other", second->GetCallObjName().c_str());
    EXPECT_FLOAT_EQ(2.5f, second->GetVars().at(CStr("f")).AsFloat());
    EXPECT_STREQ("text", second->GetVars().at(CStr("s")).ToString().c_str());
}

TEST_F(TriggerTest, SavedIdsSkipMinusOneAndASavedStateOutranksActiveZero)
{
    Trigger* trigger = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", "state")));
    ref_ptr<XmlDocument> doc = test::Parse("<Object State=\"TS_EVENTWAIT\" ObjectIDs=\"3 -1 5\" "
                                           "FramesToPass=\"-4\" CanUpdate=\"1\" />");
    ref_ptr<XmlNode> element = test::Cursor(doc.get());
    doc->FirstChild(element.get(), "Object");
    ASSERT_TRUE(trigger->LoadFromXML(doc.get(), element.get()));
    EXPECT_EQ((std::vector<int>{3, 5}), Ids(trigger));
    // A negative frame count is raised to 0, which matters because the field is unsigned.
    EXPECT_EQ(0u, trigger->GetFramesToPass());
    ref_ptr<XmlDocument> definition = test::Parse("<trigger active=\"0\"><script>x = 1</script></trigger>");
    ref_ptr<XmlNode> root = test::Cursor(definition.get());
    definition->FirstChild(root.get(), "trigger");
    // The order matters: the saved state is loaded first, and the definition's active="0" would
    // otherwise switch the trigger off.
    trigger->LoadDefinition(definition.get(), root.get());
    EXPECT_EQ(TS_EVENTWAIT, trigger->GetTriggerState());

    // A state text of no kind leaves the state and counts as not loaded.
    Trigger* unknown = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", "unknown")));
    ref_ptr<XmlDocument> bad = test::Parse("<Object State=\"TS_SLEEPING\" />");
    ref_ptr<XmlNode> badElement = test::Cursor(bad.get());
    bad->FirstChild(badElement.get(), "Object");
    unknown->LoadFromXML(bad.get(), badElement.get());
    EXPECT_EQ(TS_EVENTWAIT, unknown->GetTriggerState());
    // The same definition now does switch the trigger off, because the unknown state text did not
    // count as a loaded one.
    unknown->LoadDefinition(definition.get(), root.get());
    EXPECT_EQ(TS_OFF, unknown->GetTriggerState());
}

// A saved key out of its rule is refused with its line and the field keeps
// its value; an id of the list that is no object id is left out.
TEST_F(TriggerTest, SavedKeysOutOfTheirRuleAreRefused)
{
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {
        {"Pause", "nan"},          {"Pause", "inf"},    {"CallObjId", "4294967296"}, {"CallObjId", ""},
        {"Count", "99999999999"}, {"Count", "2x"},     {"IdForCinema", "nan"},
    };
    // Never loaded, so it supplies the default values that a refused key must leave in place.
    Trigger* fresh = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", "fresh")));
    for (const Row& row : rows)
    {
        Trigger* trigger = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger")));
        ref_ptr<XmlDocument> doc = test::Parse(std::string("<Object ") + row.key + "=\"" + row.value + "\" />");
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        doc->FirstChild(element.get(), "Object");
        test::KernelLog log;
        // A refused key does not fail the load: it still answers true and the rest of the element
        // counts.
        ASSERT_TRUE(trigger->LoadFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: Trigger: key '") + row.key + "' value '" + row.value + "'"))
            << row.key << "=" << row.value;
        EXPECT_EQ(fresh->GetPeriod(), trigger->GetPeriod()) << row.key;
        EXPECT_EQ(fresh->GetCallObjId(), trigger->GetCallObjId()) << row.key;
        EXPECT_EQ(fresh->GetCount(), trigger->GetCount()) << row.key;
    }
    Trigger* listed = dynamic_cast<Trigger*>(theObjects->GetEntityByObjId(level.Create("trigger", "listed")));
    // 4294967296 is 2^32 and 2147483648 is 2^31, both beyond a signed 32-bit id. "x" is no number
    // and -2 is negative, so only 3 and 5 are kept.
    ref_ptr<XmlDocument> doc = test::Parse("<Object ObjectIDs=\"3 4294967296 x -2 2147483648 5\" />");
    ref_ptr<XmlNode> element = test::Cursor(doc.get());
    doc->FirstChild(element.get(), "Object");
    ASSERT_TRUE(listed->LoadFromXML(doc.get(), element.get()));
    EXPECT_EQ((std::vector<int>{3, 5}), Ids(listed));
}

}  // namespace
