/*
 * Drives the server's object container through a fixture that owns a test world, and checks ids,
 * names, updates, clocks, queues, parents and dynamic quests. Removing an object or changing
 * whether it is updated only marks the change; ProcessQueues carries it out, so the tests look at
 * the container both before and after that call. TestThing counters, callbacks and a shared
 * journal record what reached an object, while Validate checks the container's own consistency.
 * Node and physics changes wait in separate queues with their own flush calls.
 */
#include "ObjTestSupport.h"

#include "Server/Statistic/StatisticKinds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using test::TestQuest;
using test::TestThing;

// GoogleTest builds a new fixture for each test, so ids and serials start afresh and the first
// object created has id 0.
class ObjContainerTest : public ::testing::Test
{
protected:
    // Removes an object completely. The first Validate runs while the removal is still queued, the
    // second after the object has gone. The id must be live, since the lookup result is used
    // unchecked, and pointers to the object must not be used afterwards.
    void Remove(int id)
    {
        objects.GetEntityByObjId(id)->Remove();
        EXPECT_TRUE(objects.Validate());
        objects.ProcessQueues();
        EXPECT_TRUE(objects.Validate());
    }
    // Returns -1 when the statistic does not exist or is not a time statistic, which keeps a clock
    // that was never started apart from one that stands at 0.
    int64_t Milliseconds(const char* name)
    {
        Statistic* statistic = world.statistics.FindStatistic(CStr(name));
        ::TimeStatistic* kept = dynamic_cast<::TimeStatistic*>(statistic);
        return kept ? kept->m_milliseconds : -1;
    }
    // A missing statistic also gives false, so a false result means something only for a name
    // already known to exist.
    bool Global(const char* name)
    {
        Statistic* statistic = world.statistics.FindStatistic(CStr(name));
        return statistic && statistic->m_global;
    }

    test::ObjectWorld world;
    // Refers into world and must stay declared after it, because members are initialised in the
    // order of declaration.
    ObjContainer& objects = *world.container;
};

TEST_F(ObjContainerTest, IdsTakeTheFreedSlotWithTheNextSerial)
{
    EXPECT_EQ(theObjects, &objects);
    EXPECT_EQ(&objects, g_Kernel->FindObject(CStr("g_ObjContainer")));
    int first = world.Create("first");
    int second = world.Create("second");
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
    EXPECT_TRUE(objects.Validate());
    Remove(first);
    int third = world.Create("third");
    // An id is serial * 16384 + slot. The freed slot 0 comes back with serial 1, so the new id is
    // 1 * 16384 + 0.
    EXPECT_EQ(16384, third);
    // The old id points at the same slot as the third object, but its serial 0 no longer matches,
    // so a stale id cannot reach the newcomer.
    EXPECT_EQ(nullptr, objects.GetEntityByObjId(first));
    EXPECT_EQ(nullptr, objects.GetEntityByObjId(-1));
    EXPECT_EQ(nullptr, objects.GetEntityByObjId(GE_EVERY_OBJECT));
    // Slot 2 has not been used yet: the third object went into the freed slot 0 and did not extend
    // the table.
    EXPECT_EQ(nullptr, objects.GetEntityByObjId(2));
    EXPECT_EQ(third, objects.GetEntityByObjId(third)->GetId());
    // Both the additions were announced.
    EXPECT_EQ(3, world.host.Count(APPMSG_OBJECT_ADDED));
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjContainerTest, TheNameIndexFollowsTheLiveObject)
{
    int older = world.Create("x");
    int later = world.Create("x");
    // Two live objects may share a name; the lookup answers with the one created last.
    EXPECT_EQ(later, objects.GetIdByName(CStr("x")));
    // Removing the older one keeps the name of the live one.
    Remove(older);
    EXPECT_EQ(later, objects.GetIdByName(CStr("x")));
    EXPECT_EQ(later, objects.GetEntityByObjName(CStr("x"))->GetId());
    Remove(later);
    EXPECT_EQ(-1, objects.GetIdByName(CStr("x")));
    EXPECT_EQ(nullptr, objects.GetEntityByObjName(CStr("x")));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("")));
    EXPECT_EQ(nullptr, objects.GetEntityByObjName(CStr("")));
    // Byte order, case included.
    world.Create("Case");
    EXPECT_EQ(-1, objects.GetIdByName(CStr("case")));
}

TEST_F(ObjContainerTest, Renaming)
{
    int a = world.Create("a");
    int b = world.Create("b");
    // Renaming to the name it already has must not drop the index entry on the way.
    objects.RenameObject(a, CStr("a"));
    EXPECT_EQ(a, objects.GetIdByName(CStr("a")));
    objects.RenameObject(a, CStr("c"));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("a")));
    EXPECT_EQ(a, objects.GetIdByName(CStr("c")));
    EXPECT_STREQ("c", objects.GetEntityByObjId(a)->GetName().c_str());
    objects.RenameObject(a, CStr(""));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("c")));
    EXPECT_TRUE(objects.GetEntityByObjId(a)->GetName().empty());
    // The object's own SetName and its "Name" property go the same way.
    objects.GetEntityByObjId(b)->SetName(CStr("d"));
    EXPECT_EQ(b, objects.GetIdByName(CStr("d")));
    // The property path has to update the index as well: "e" must be found and "d" forgotten, just
    // as after a direct rename.
    AIParam name;
    name.SetString(CStr("e"));
    objects.GetEntityByObjId(b)->SetPropertyById(OBJ_PROPERTY_NAME, name);
    EXPECT_EQ(b, objects.GetIdByName(CStr("e")));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("d")));
    // Renaming a gone id does nothing.
    objects.RenameObject(12345, CStr("f"));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("f")));
    EXPECT_TRUE(objects.Validate());
}

// The container names what it creates over the default name, and every
// object takes its number, so the default names of objects made later
// are what they were; a prototype that makes nothing leaves no unnamed
// object behind it.
TEST_F(ObjContainerTest, CreatedObjectsTakeTheGivenNameAndLaterDefaultNamesStayInStep)
{
    // The count comes from a static function and depends on what was made before, so the expected
    // names are built relative to it. With first = 40 the two plain objects below are Object43 and
    // Object44.
    const int first = Object::NextObjectNumber();
    const int named = world.Create("given");
    const int unnamed = world.Create();
    EXPECT_EQ(-1, world.Create("nothing", -1, "broken"));
    // A plain engine object outside the container. Its default name shows how far the creations
    // above have moved the count.
    Object after;
    EXPECT_STREQ("given", objects.GetEntityByObjId(named)->GetName().c_str());
    EXPECT_STREQ("", objects.GetEntityByObjId(unnamed)->GetName().c_str());
    EXPECT_EQ(named, objects.GetIdByName(CStr("given")));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("")));
    EXPECT_EQ("Object" + std::to_string(first + 3), std::string(after.GetName().c_str()));
    Object next;
    EXPECT_EQ("Object" + std::to_string(first + 4), std::string(next.GetName().c_str()));
}

TEST_F(ObjContainerTest, SizeCountsQueuedRemovalsAndABroadcastReachesThem)
{
    int a = world.Create("a");
    int b = world.Create("b");
    // Without ProcessQueues the object is only marked: it still counts in size() and still
    // receives events.
    objects.GetEntityByObjId(b)->Remove();
    EXPECT_EQ(2, objects.size());
    // The journal is shared by the test objects, so it is emptied to leave just the entries of the
    // broadcast.
    TestThing::Journal().clear();
    world.events.PostEvent(GE_GAME_START, GE_EVERY_OBJECT, -1, 0.0f, AIParam(), AIParam(), 0);
    world.events.Update(0.0f, 0);
    // Entries start with the receiver's id and follow the order of creation; in this new world
    // they are "0:1" and "1:1".
    EXPECT_EQ((std::vector<std::string>{std::to_string(a) + ":1", std::to_string(b) + ":1"}), TestThing::Journal());
    objects.ProcessQueues();
    EXPECT_EQ(1, objects.size());
    // An event for the gone object is counted and reaches nobody.
    TestThing::Journal().clear();
    int delivered = world.events.GetNumProcessedEvents();
    world.events.PostEvent(GE_FREE, b, -1, 0.0f, AIParam(), AIParam(), 0);
    world.events.Update(0.0f, 0);
    EXPECT_TRUE(TestThing::Journal().empty());
    EXPECT_EQ(delivered + 1, world.events.GetNumProcessedEvents());
}

TEST_F(ObjContainerTest, ChangesMadeDuringTheUpdateWaitForTheQueues)
{
    int actor = world.Create("actor");
    int victim = world.Create("victim");
    int leaving = world.Create("leaving");
    int joining = world.Create("joining");
    // The object has to be off the updated list before the test starts, and the ProcessQueues
    // below is what takes it off.
    world.Thing(joining)->DisableUpdating();
    objects.ProcessQueues();
    ASSERT_EQ(-1, world.Thing(joining)->GetUpdatingId());
    EXPECT_TRUE(objects.Validate());

    // Runs in the middle of the container's update loop, where changing the list at once would
    // disturb the iteration. It asks for one removal, one leave and one join.
    world.Thing(actor)->m_onUpdate = [&](TestThing&) {
        if (Obj* v = objects.GetEntityByObjId(victim))
            v->Remove();
        if (Obj* l = objects.GetEntityByObjId(leaving))
            l->DisableUpdating();
        objects.GetEntityByObjId(joining)->EnableUpdating();
    };
    objects.Update(0.1f, 0, false);
    // The victim and the leaving object were both asked to go by the actor and still get this
    // frame's update. The joining one gets none until the queues are processed.
    EXPECT_EQ(1, world.Thing(victim)->m_updates);
    EXPECT_EQ(1, world.Thing(leaving)->m_updates);
    EXPECT_EQ(0, world.Thing(joining)->m_updates);
    // The list still holds actor, victim and leaving. The joining object is not in it yet.
    EXPECT_EQ(3, objects.GetUpdatingObjects().GetCount());
    // The object's own flag changes at once; only its place in the updated list waits for
    // ProcessQueues.
    EXPECT_FALSE(world.Thing(leaving)->GetFlags() & OBJ_FLAG_UPDATING);
    EXPECT_TRUE(objects.Validate());

    objects.ProcessQueues();
    EXPECT_EQ(nullptr, objects.GetEntityByObjId(victim));
    EXPECT_EQ(-1, world.Thing(leaving)->GetUpdatingId());
    EXPECT_FALSE(world.Thing(leaving)->GetUpdatingFlag());
    EXPECT_NE(-1, world.Thing(joining)->GetUpdatingId());
    EXPECT_TRUE(world.Thing(joining)->GetUpdatingFlag());
    EXPECT_TRUE(objects.Validate());
    // The callback captures local ids and would ask for the same changes again, so it is taken off
    // before the second frame.
    world.Thing(actor)->m_onUpdate = nullptr;
    objects.Update(0.1f, 0, false);
    EXPECT_EQ(1, world.Thing(leaving)->m_updates);
    EXPECT_EQ(1, world.Thing(joining)->m_updates);
    EXPECT_EQ(2, world.Thing(actor)->m_updates);
}

// The frame counts each call of Update under the object's own class: a
// removed object stops counting, one leaving the updated list too, and a
// cinematic frame counts only the objects it updates.
TEST_F(ObjContainerTest, TheFrameCountsUpdatesPerClass)
{
    world.Create("first");
    const int second = world.Create("second");
    const int quest = world.Create("quest", -1, "dynamicQuestDestroy");
    world.Create("still", -1, "still");
    world.Thing(quest)->SetFlags(OBJ_FLAG_UPDATING);  // left out of cinematics
    // Looks a class up by its record pointer and gives (0, 0) for a class without one. The pair is
    // the number of updates, then the number of frames in which the class was updated.
    auto counted = [&](const rtClass* record) {
        for (const ObjContainer::ClassUpdates& counts : objects.GetClassUpdateCounts())
            if (counts.record == record)
                return std::make_pair(counts.updates, counts.frames);
        return std::make_pair(int64_t(0), 0);
    };
    objects.Update(0.1f, 0, false);
    // The two updates are those of "first" and "second"; the "still" object is in the container
    // but adds nothing.
    EXPECT_EQ(std::make_pair(int64_t(2), 1), counted(TestThing::GetStaticClass()));
    EXPECT_EQ(std::make_pair(int64_t(1), 1), counted(TestQuest::GetStaticClass()));

    Remove(second);
    // A cinematic frame with one thing left: things go from 2 to 3 updates and from 1 to 2 frames.
    // The quest is skipped, so even its frame count stays at 1.
    objects.Update(0.1f, 0, true);
    EXPECT_EQ(std::make_pair(int64_t(3), 2), counted(TestThing::GetStaticClass()));
    EXPECT_EQ(std::make_pair(int64_t(1), 1), counted(TestQuest::GetStaticClass()));

    world.Thing(quest)->DisableUpdating();
    objects.ProcessQueues();
    objects.Update(0.1f, 0, false);
    // One more update of "first" gives 4 in 3 frames, while the quest, now off the list, keeps its
    // old counts.
    EXPECT_EQ(std::make_pair(int64_t(4), 3), counted(TestThing::GetStaticClass()));
    EXPECT_EQ(std::make_pair(int64_t(1), 1), counted(TestQuest::GetStaticClass()));
    // The container's own frame count includes the cinematic frame, unlike the quest's.
    EXPECT_EQ(3, objects.GetUpdateFrames());
    // Only the classes that were updated hold a record.
    int classes = 0;
    // The table can contain entries whose record is null, so those are left out when the classes
    // are counted.
    for (const ObjContainer::ClassUpdates& counts : objects.GetClassUpdateCounts())
        classes += counts.record != nullptr;
    EXPECT_EQ(2, classes);
}

TEST_F(ObjContainerTest, CinematicAndPausedClocks)
{
    int always = world.Create("always");
    int normal = world.Create("normal");
    // Setting the updating flag alone drops the initial flag that lets an object run in
    // cinematics; "always" keeps its initial flags.
    world.Thing(normal)->SetFlags(OBJ_FLAG_UPDATING);
    const int64_t start = objects.GetGameTimeMs();
    EXPECT_EQ((std::vector<int>{8, 0, 14, 9, 1211}), objects.GetGameTimeParts());
    // A value other than zero makes it visible that Update resets this counter at the frame.
    world.host.counters.GetCounter(world.host.counters.FindOrAdd(CStr("node relinks in server")))->value = 9;

    objects.Update(0.5f, 0, true);
    EXPECT_EQ(1, world.Thing(always)->m_updates);
    EXPECT_EQ(0, world.Thing(normal)->m_updates);
    // A cinematic frame leaves game time where it was while real time runs on: 0.5 s adds 500 ms.
    EXPECT_EQ(start, objects.GetGameTimeMs());
    EXPECT_EQ(500, Milliseconds("RealTime"));
    EXPECT_EQ(500, Milliseconds("RealTimer1m1"));
    // The game clock's statistic does not exist until game time first advances, hence -1 and not
    // 0.
    EXPECT_EQ(-1, Milliseconds("GameTime"));
    EXPECT_EQ(0u, world.host.counters.Find(CStr("node relinks in server"))->value);
    EXPECT_NE(nullptr, world.host.counters.Find(CStr("relinks to collision cells")));

    objects.Update(0.5f, 0, false);
    EXPECT_EQ(1, world.Thing(normal)->m_updates);
    // 60 game seconds per real one.
    EXPECT_EQ(start + 30000, objects.GetGameTimeMs());
    // 0.5 s * 60 = 30 s, or 30000 ms. The cinematic frame before it added nothing.
    EXPECT_EQ(30000, Milliseconds("GameTime"));
    EXPECT_EQ(30000, Milliseconds("GameTimer1m1"));
    EXPECT_TRUE(Global("GameTime"));
    EXPECT_FALSE(Global("GameTimer1m1"));
    EXPECT_TRUE(Global("RealTime"));
    EXPECT_FALSE(Global("RealTimer1m1"));

    // Pausing stops the game clock, not the updates: "normal" gets its second one. Real time
    // reaches 500 + 500 + 250 = 1250 ms.
    objects.SetPaused(true);
    objects.Update(0.25f, 0, false);
    EXPECT_EQ(2, world.Thing(normal)->m_updates);
    EXPECT_EQ(start + 30000, objects.GetGameTimeMs());
    EXPECT_EQ(1250, Milliseconds("RealTime"));
}

TEST_F(ObjContainerTest, RemovingAllObjectsStartsTheSerialsAgain)
{
    int a = world.Create("a");
    Remove(a);
    int b = world.Create("b");
    // Confirms that slot 0 has moved on to serial 1; otherwise the id 0 expected after the removal
    // would prove nothing about a restart.
    ASSERT_EQ(16384, b);
    int passing = world.Create("passing");
    // This pointer stays usable across the removal below only because an object marked as passed
    // is not deleted by RemoveAllObjects(false).
    Obj* kept = objects.GetEntityByObjId(passing);
    kept->SetPassed();
    world.host.messages.clear();

    objects.RemoveAllObjects(false);
    EXPECT_EQ(0, objects.size());
    EXPECT_EQ(1, world.host.Count(APPMSG_ALL_OBJECTS_REMOVED));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("b")));
    EXPECT_TRUE(objects.Validate());
    // Slot 0 is back at serial 0; without the restart the id would be 32768.
    EXPECT_EQ(0, world.Create("again"));
    // The object passing to another map was kept; it comes back with its id.
    EXPECT_FALSE(kept->IsRemoved());
    EXPECT_TRUE(objects.AddObjectWithId(kept));
    EXPECT_EQ(kept, objects.GetEntityByObjId(passing));
    EXPECT_TRUE(objects.Validate());
    // With true, passed objects go as well, so kept must not be used after this.
    objects.RemoveAllObjects(true);
    EXPECT_TRUE(objects.empty());
    EXPECT_EQ(0, world.Create("once more"));
}

TEST_F(ObjContainerTest, AnObjectThatCannotBeRegisteredIsDeleted)
{
    test::KernelLog log;
    int taken = world.Create("taken");
    // Asks for an id that is in use. The new object is refused and its name must not stay in the
    // index.
    EXPECT_EQ(-1, objects.CreateObject(world.Prototype("thing"), CStr("dup"), -1, taken));
    EXPECT_TRUE(log.Contains("Error: Could not add object with own objId: TestThing id = 0 prototype = 'thing' name = 'dup'"));
    EXPECT_EQ(1, objects.size());
    EXPECT_EQ(-1, objects.GetIdByName(CStr("dup")));
    // The prototype ids just below and just above the valid range, then a valid prototype that
    // makes no object: all give -1 and leave the container unchanged.
    EXPECT_EQ(-1, objects.CreateObject(-1, CStr(), -1, -1));
    EXPECT_EQ(-1, objects.CreateObject(world.prototypes.GetPrototypeCount(), CStr(), -1, -1));
    EXPECT_EQ(-1, objects.CreateObject(world.Prototype("broken"), CStr(), -1, -1));
    EXPECT_TRUE(objects.Validate());

    // Fill the table.
    for (int i = 1; i < ObjSlotTable::kSlots; ++i)
        ASSERT_NE(-1, world.Create()) << i;
    // "taken" and the 16383 objects of the loop fill the table exactly.
    EXPECT_EQ(ObjSlotTable::kSlots, objects.size());
    EXPECT_EQ(-1, world.Create("one too many"));
    // The message shows id = -1 because the object was refused before it was given an id.
    EXPECT_TRUE(log.Contains("Error: maximum objects count exceeded: 16384 when attempting to add TestThing id = -1 "
                             "prototype = 'thing' name = 'one too many' to ObjContainer"));
    EXPECT_EQ(-1, objects.GetIdByName(CStr("one too many")));
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjContainerTest, QueuedNodeAndPhysicsUpdatesReachLiveObjects)
{
    int a = world.Create("a");
    int b = world.Create("b");
    // Plain queueing does not merge entries: a is queued twice and gets two updates. The entry of
    // b finds no object after the removal and is skipped.
    objects.QueueNodeUpdate(a);
    objects.QueueNodeUpdate(b);
    objects.QueueNodeUpdate(a);
    objects.MarkPhysicStateChanged(world.Thing(b));
    Remove(b);
    objects.FlushNodeUpdates();
    EXPECT_EQ(2, world.Thing(a)->m_nodeUpdates);
    // The first flush emptied the queue, so a second one adds nothing.
    objects.FlushNodeUpdates();
    EXPECT_EQ(2, world.Thing(a)->m_nodeUpdates);
    // Only the mark on a is left to flush; the earlier mark on b left the queue together with b.
    objects.MarkPhysicStateChanged(world.Thing(a));
    objects.FlushPhysicStateChanges();
    EXPECT_EQ(1, world.Thing(a)->m_flushes);
}

// A ticket holds back a second entry only while its first still waits in
// this container's queue: a flush or the removal of every object empties
// the queue, and another id is another entry.
TEST_F(ObjContainerTest, ATicketQueuesOnceUntilTheQueueIsEmptied)
{
    const int a = world.Create("a");
    const int b = world.Create("b");
    NodeUpdateTicket ticket;
    // Three requests with the same ticket and id give one entry.
    for (int i = 0; i < 3; ++i)
        objects.QueueNodeUpdateOnce(a, ticket);
    EXPECT_EQ(1u, objects.GetQueuedNodeUpdateCount());
    objects.FlushNodeUpdates();
    EXPECT_EQ(1, world.Thing(a)->m_nodeUpdates);

    // The flush made the ticket usable again. Then a and b take one entry each, and the repeated b
    // is held back, which makes 2.
    objects.QueueNodeUpdateOnce(a, ticket);
    objects.QueueNodeUpdateOnce(b, ticket);
    objects.QueueNodeUpdateOnce(b, ticket);
    EXPECT_EQ(2u, objects.GetQueuedNodeUpdateCount());
    objects.FlushNodeUpdates();
    EXPECT_EQ(2, world.Thing(a)->m_nodeUpdates);
    EXPECT_EQ(1, world.Thing(b)->m_nodeUpdates);

    // The ticket of a queue that was emptied with the objects is stale,
    // also for a new object that took the id again (the serials restart).
    objects.QueueNodeUpdateOnce(b, ticket);
    objects.RemoveAllObjects(true);
    EXPECT_EQ(0u, objects.GetQueuedNodeUpdateCount());
    world.Create("c");
    const int d = world.Create("d");
    // The new object must have b's old id, or the next step would not test a stale ticket.
    ASSERT_EQ(b, d);
    objects.QueueNodeUpdateOnce(d, ticket);
    // A ticket that compared ids alone would hold this entry back, and d would miss its update.
    EXPECT_EQ(1u, objects.GetQueuedNodeUpdateCount());
    objects.FlushNodeUpdates();
    EXPECT_EQ(1, world.Thing(d)->m_nodeUpdates);
}

// Removed objects leave the physics-state queue whatever else is queued;
// the others' changes flush once per mark, in marking order. The objects
// are named by letter; a removed one is deleted, so a flush reaching it
// would read freed memory.
TEST_F(ObjContainerTest, RemovalTakesOnlyTheRemovedObjectsQueuedChanges)
{
    struct Row
    {
        const char* marks;
        const char* removed;
        const char* flushed;
    };
    // For example, "abcadb" without b leaves "acad": both marks of b go, both marks of a stay, and
    // the order is kept.
    const Row rows[] = {
        {"abcadb", "", "abcadb"},
        {"abcadb", "b", "acad"},
        {"ac", "d", "ac"},
        {"aab", "ab", ""},
        {"dcba", "ca", "db"},
        {"", "abcd", ""},
    };
    for (const Row& row : rows)
    {
        std::map<char, int> ids;
        std::string flushed;
        for (char name : std::string("abcd"))
        {
            ids[name] = world.Create(std::string(1, name).c_str());
            // The callback writes to this row's local string, so the objects must be gone before
            // the row ends; the RemoveAllObjects at the bottom of the loop sees to that.
            world.Thing(ids[name])->m_onFlush = [&flushed, name](TestThing&) { flushed += name; };
        }
        for (const char* m = row.marks; *m; ++m)
            objects.MarkPhysicStateChanged(world.Thing(ids[*m]));
        for (const char* r = row.removed; *r; ++r)
            objects.GetEntityByObjId(ids[*r])->Remove();
        // Deletes the removed objects before the flush, which is the case under test.
        objects.ProcessQueues();
        objects.FlushPhysicStateChanges();
        EXPECT_EQ(row.flushed, flushed) << row.marks << " less " << row.removed;
        // Flushed once: the queue is empty and marks afresh.
        flushed.clear();
        objects.FlushPhysicStateChanges();
        EXPECT_EQ("", flushed);
        objects.RemoveAllObjects(true);
    }
}

// A flush that marks an object again queues it for the same pass; an
// object queued twice and removed is not flushed; nor is anything once all
// objects are removed with changes queued.
TEST_F(ObjContainerTest, ChangesMarkedByAFlushAndRemovedLaterNeverReachTheDeleted)
{
    std::string flushed;
    int a = world.Create("a");
    int b = world.Create("b");
    // Limits the extra mark to the first flush. Later flushes of a happen after b has been
    // deleted, when there is no b left to mark.
    bool markB = true;
    world.Thing(a)->m_onFlush = [&](TestThing&) {
        flushed += 'a';
        if (markB)
            objects.MarkPhysicStateChanged(world.Thing(b));
        markB = false;
    };
    world.Thing(b)->m_onFlush = [&](TestThing&) { flushed += 'b'; };
    objects.MarkPhysicStateChanged(world.Thing(a));
    objects.FlushPhysicStateChanges();
    EXPECT_EQ("ab", flushed);
    // The number of queue entries held per object must return to 0 once they are flushed, as it
    // tells how many are still waiting.
    EXPECT_EQ(0, world.Thing(a)->GetPhysicQueueEntries());
    EXPECT_EQ(0, world.Thing(b)->GetPhysicQueueEntries());

    flushed.clear();
    objects.MarkPhysicStateChanged(world.Thing(b));
    objects.MarkPhysicStateChanged(world.Thing(a));
    objects.MarkPhysicStateChanged(world.Thing(b));
    // Marks are not merged, so removing b has to take out both entries around that of a.
    EXPECT_EQ(2, world.Thing(b)->GetPhysicQueueEntries());
    Remove(b);
    objects.FlushPhysicStateChanges();
    EXPECT_EQ("a", flushed);

    flushed.clear();
    objects.MarkPhysicStateChanged(world.Thing(a));
    objects.RemoveAllObjects(true);
    objects.FlushPhysicStateChanges();
    EXPECT_EQ("", flushed);
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjContainerTest, ChildrenLeaveTheirParentWhenRemoved)
{
    int parent = world.Create("parent");
    int child = world.Create("child", parent);
    // Creating with a parent id links both sides: the parent lists the child's id and the child
    // points back.
    ASSERT_EQ(1u, world.Thing(parent)->GetChildren().count(child));
    EXPECT_EQ(parent, objects.GetEntityByObjId(child)->GetParent()->GetId());
    Remove(child);
    EXPECT_TRUE(world.Thing(parent)->GetChildren().empty());
    // A removed parent leaves its children without one.
    int orphan = world.Create("orphan", parent);
    Remove(parent);
    // The orphan itself survives; removing a plain parent does not remove its children.
    EXPECT_EQ(nullptr, world.Thing(orphan)->GetParent());
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjContainerTest, TheDynamicQuestManagerCreatesItsQuestInTheContainer)
{
    int target = world.Create("target");
    int hirer = world.Create("hirer");
    world.Thing(hirer)->SetBelong(1010);
    DynamicQuestManager manager(&objects);
    DynamicQuestObject* quest = manager.CreateDynamicQuest(DYNAMIC_QUEST_DESTROY, target, hirer);
    ASSERT_NE(nullptr, quest);
    EXPECT_EQ(quest, objects.FindDynamicQuest(quest->GetId()));
    // The id is live but belongs to an ordinary object, so the quest lookup gives null where
    // FindObject finds it.
    EXPECT_EQ(nullptr, objects.FindDynamicQuest(target));
    EXPECT_EQ(target, objects.FindObject(target)->GetId());
    EXPECT_EQ(1, world.host.Count(APPMSG_DYNAMIC_QUEST_CREATED));
    EXPECT_FALSE(world.host.messages.back().sent);
    // Target, hirer and the quest itself, which is an object in the container like the others.
    EXPECT_EQ(3, objects.size());
}

}  // namespace
