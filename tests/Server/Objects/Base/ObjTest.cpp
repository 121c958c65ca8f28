/*
 * Runs game objects through a miniature level that is built anew for each test: life and death,
 * event subscriptions, queued modifiers, parent links, cloning and the script interface. Nothing
 * advances by itself, so each test drives the level by hand: Deliver hands out due events, Update
 * applies an object's queued modifiers, and ProcessQueues takes removed objects out of the
 * container. Results are read back from the objects, from the journal of processed events and from
 * the messages the recording host kept. Ids start at 0 in a new container, and several expected
 * strings depend on that.
 */
#include "ObjTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Relationship.h"
#include "Server/RuntimeMode.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::TestThing;
using Texts = std::vector<std::string>;

class ObjTest : public ::testing::Test
{
protected:
    test::ObjectWorld world;
    // Bound to the container that world creates, so it has to stay declared after world: members
    // are initialised in declaration order.
    ObjContainer& objects = *world.container;

    // Wraps a number as a parameter of type id, the type that subscription events insist on for
    // their first parameter.
    AIParam Id(int id)
    {
        AIParam value;
        value.SetId(id);
        return value;
    }
    // Delivers what is due now.
    void Deliver() { world.events.Update(0.0f, 0); }
};

TEST_F(ObjTest, ANewObjectStartsAliveWithTheDefaults)
{
    // Also proves that the prototype text was loaded. The count includes "broken", which is a
    // valid prototype although it makes no object.
    ASSERT_EQ(7, world.prototypes.GetPrototypeCount());
    int id = world.Create("a");
    TestThing* a = world.Thing(id);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(17u, a->GetFlags());
    EXPECT_EQ(1000, a->GetBelong());
    EXPECT_EQ(-1, a->GetParentId());
    EXPECT_EQ(-1, a->GetLastDamageSource());
    EXPECT_TRUE(a->IsAlive());
    EXPECT_FALSE(a->IsDead());
    EXPECT_TRUE(a->IsUpdatedInCinematic());
    EXPECT_EQ(world.Prototype("thing"), a->GetPrototypeId());
    EXPECT_TRUE(a->GetUpdatingFlag());
    EXPECT_NE(-1, a->GetUpdatingId());
    // Both post-load steps run once even for an object that was created and not read from a file.
    EXPECT_EQ(1, a->m_step1);
    EXPECT_EQ(1, a->m_step2);
    EXPECT_STREQ("TestThing id = 0 prototype = 'thing' name = 'a'", a->Describe().c_str());

    // The prototype has IsUpdating set to false, so the object gets no updating id. The empty name
    // drops the name part from the description below.
    TestThing* still = world.Thing(world.Create("", -1, "still"));
    ASSERT_NE(nullptr, still);
    EXPECT_FALSE(still->GetUpdatingFlag());
    EXPECT_EQ(-1, still->GetUpdatingId());
    EXPECT_STREQ("TestThing id = 1 prototype = 'still'", still->Describe().c_str());
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjTest, RemovingADeadObjectAnnouncesNothingAgainButStillQueuesIt)
{
    int watcher = world.Create("watcher");
    int id = world.Create("victim");
    TestThing* victim = world.Thing(id);
    victim->Subscribe(GE_OBJECT_DIE, watcher);
    // Forgets whatever the creation of the two objects announced, so that the counts below concern
    // the death alone.
    world.host.messages.clear();

    victim->MarkDead();
    ASSERT_EQ(1u, world.host.messages.size());
    EXPECT_TRUE(world.host.messages[0].sent);
    EXPECT_EQ(APPMSG_OBJECT_DEAD, world.host.messages[0].type);
    EXPECT_EQ(id, world.host.messages[0].p1);
    Deliver();
    // The number before the colon is the receiver's id, here the watcher's, and 9 is the number of
    // GE_OBJECT_DIE.
    EXPECT_EQ((Texts{std::to_string(watcher) + ":9"}), TestThing::Journal());

    // The death was announced by MarkDead, so Remove adds neither a host message nor an event. It
    // only marks and queues the object: the container still counts 2 until ProcessQueues runs,
    // then 1.
    victim->Remove();
    Deliver();
    EXPECT_EQ(1, world.host.Count(APPMSG_OBJECT_DEAD));
    EXPECT_EQ(1u, TestThing::Journal().size());
    EXPECT_TRUE(victim->IsRemoved());
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(2, objects.size());
    objects.ProcessQueues();
    EXPECT_EQ(1, objects.size());
    EXPECT_EQ(nullptr, objects.GetEntityByObjId(id));
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjTest, AnObjectWithoutAnIdRemovesNothingElse)
{
    PrototypeInfo* info = world.prototypes.GetPrototypeInfo(world.Prototype("thing"));
    Obj* last = info->CreateObject();
    // Takes the highest slot, so a removal that confused a missing id with this slot would show as
    // a lost object below.
    last->SetId(ObjSlotTable::kSlots - 1);
    ASSERT_TRUE(objects.AddObjectWithId(last));
    // Never added to the container, so it has no slot there. Remove must mark it without
    // disturbing an object that has one.
    TestThing loose(info);
    loose.Remove();
    EXPECT_TRUE(loose.IsRemoved());
    objects.ProcessQueues();
    EXPECT_EQ(last, objects.GetEntityByObjId(ObjSlotTable::kSlots - 1));
    EXPECT_TRUE(objects.Validate());
}

TEST_F(ObjTest, SubscriptionTables)
{
    int parent = world.Create("parent");
    int child = world.Create("child", parent);
    TestThing* c = world.Thing(child);
    ASSERT_EQ(parent, c->GetParentId());
    // The parent is refused as a subscriber. It receives its child's events anyway, so an entry
    // here would deliver them twice.
    c->Subscribe(GE_OBJECT_DIE, parent);
    EXPECT_TRUE(c->GetEventRecipients().empty());
    int a = world.Create("a");
    int b = world.Create("b");
    // The second identical subscription is dropped. The table keeps one entry per event, in order
    // of first use: GE_OBJECT_DIE with a and b, then GE_END_TTL with b.
    c->Subscribe(GE_OBJECT_DIE, a);
    c->Subscribe(GE_OBJECT_DIE, a);
    c->Subscribe(GE_OBJECT_DIE, b);
    c->Subscribe(GE_END_TTL, b);
    ASSERT_EQ(2u, c->GetEventRecipients().size());
    EXPECT_EQ((std::vector<int>{a, b}), std::vector<int>(c->GetEventRecipients()[0].m_recipients.begin(),
                                                         c->GetEventRecipients()[0].m_recipients.end()));
    // Takes b out of the list but leaves the emptied entry in place, so the table still has 2
    // entries.
    c->Unsubscribe(GE_END_TTL, b);
    ASSERT_EQ(2u, c->GetEventRecipients().size());
    EXPECT_TRUE(c->GetEventRecipients()[1].m_recipients.empty());
    // Gone objects and empty entries go only when purged.
    world.Thing(a)->Remove();
    objects.ProcessQueues();
    ASSERT_EQ(2u, c->GetEventRecipients()[0].m_recipients.size());
    // Drops the removed object a from the first entry and the empty GE_END_TTL entry as a whole,
    // which leaves GE_OBJECT_DIE with b.
    c->PurgeEventRecipients();
    ASSERT_EQ(1u, c->GetEventRecipients().size());
    EXPECT_EQ(GE_OBJECT_DIE, c->GetEventRecipients()[0].m_eventId);
    EXPECT_EQ(b, c->GetEventRecipients()[0].m_recipients[0]);
}

TEST_F(ObjTest, SubscribeEventsFillTheTable)
{
    int a = world.Create("a");
    int b = world.Create("b");
    // The event is addressed to a, names b as the subscriber and carries the wanted event's id in
    // its first parameter. The table of a changes when the event is processed.
    world.events.PostEvent(GE_SUBSCRIBE, a, b, 0.0f, Id(GE_END_TTL), AIParam(), 0);
    Deliver();
    ASSERT_EQ(1u, world.Thing(a)->GetEventRecipients().size());
    EXPECT_EQ(GE_END_TTL, world.Thing(a)->GetEventRecipients()[0].m_eventId);
    EXPECT_EQ(b, world.Thing(a)->GetEventRecipients()[0].m_recipients[0]);
    world.events.PostEvent(GE_UNSUBSCRIBE, a, b, 0.0f, Id(GE_END_TTL), AIParam(), 0);
    Deliver();
    EXPECT_TRUE(world.Thing(a)->GetEventRecipients()[0].m_recipients.empty());

    test::AssertRecorder asserts;
    AIParam notAnId;
    // 11 is also the number of GE_END_TTL, so the value would fit and only the parameter's type is
    // wrong. The handler checks the type and asserts.
    notAnId.SetFloat(11.0f);
    world.events.PostEvent(GE_SUBSCRIBE, a, b, 0.0f, notAnId, AIParam(), 0);
    Deliver();
    EXPECT_TRUE(asserts.Saw("evn.m_param1.GetType() == qel::AIPARAM_ID"));
}

TEST_F(ObjTest, AnEventReachesTheSubscribersInOrderThenTheParent)
{
    int parent = world.Create("parent");
    int sender = world.Create("sender", parent);
    int first = world.Create("first");
    int second = world.Create("second");
    TestThing* s = world.Thing(sender);
    // Subscribes in the reverse of creation order, so that delivery by subscription order can be
    // told from delivery by id.
    s->Subscribe(GE_END_TTL, second);
    s->Subscribe(GE_END_TTL, first);
    s->SendEvent(GE_END_TTL, 0.0f, AIParam(), AIParam());
    // An unrelated event goes to the parent only.
    s->SendEvent(GE_FREE, 0.0f, AIParam(), AIParam());
    Deliver();
    // With ids given out from 0 in creation order this reads 3:11, 2:11, 0:11, 0:15. The parent
    // never subscribed, yet it gets both events, and the first one only after the subscribers.
    EXPECT_EQ((Texts{std::to_string(second) + ":11", std::to_string(first) + ":11", std::to_string(parent) + ":11",
                     std::to_string(parent) + ":15"}),
              TestThing::Journal());
}

TEST_F(ObjTest, DamageQueuesHitPointsThatThePlainObjectIgnores)
{
    TestThing* a = world.Thing(world.Create("a"));
    DamageInfo damage;
    damage.m_sourceId = 77;
    damage.m_damage = 12.5f;
    // Damage takes nothing away at once. It notes the source and queues a subtraction from "hp",
    // which waits for the next Update.
    a->Damage(damage);
    EXPECT_EQ(77, a->GetLastDamageSource());
    ASSERT_EQ(1u, a->GetModifiers().size());
    const Modifier& hp = a->GetModifiers()[0];
    EXPECT_STREQ("hp", hp.m_PropertyName.c_str());
    EXPECT_EQ(MO_SUB, hp.m_operation);
    EXPECT_EQ(77, hp.m_SenderID);
    EXPECT_FLOAT_EQ(12.5f, hp.m_value.AsFloat());
    // The qualified call skips TestThing's override and shows the base answer: false, as the plain
    // object has no "hp" to change.
    EXPECT_FALSE(a->Obj::ApplyModifier(hp));
    // A modifier that nobody knows is still taken off the queue, so it is not tried again in later
    // updates.
    a->Update(0.1f, 0);
    EXPECT_TRUE(a->GetModifiers().empty());
    EXPECT_EQ(1000, a->GetBelong());
}

TEST_F(ObjTest, ABelongModifierReachesTheChildrenAtTheNextUpdate)
{
    int parent = world.Create("parent");
    int child = world.Create("child", parent);
    int grandChild = world.Create("grandChild", child);
    TestThing* p = world.Thing(parent);
    // The text holds an operator and a value: "= 7" sets and "+ 3" adds. The property name matches
    // in any case, as "BELONG" here and "belong" below show.
    p->AddModifier(CStr("BELONG"), CStr("= 7"));
    EXPECT_EQ(1000, p->GetBelong());
    // Only the parent is updated. The new value travels down to child and grandchild as part of
    // the change, without an Update of their own.
    p->Update(0.1f, 0);
    EXPECT_EQ(7, p->GetBelong());
    EXPECT_EQ(7, world.Thing(child)->GetBelong());
    EXPECT_EQ(7, world.Thing(grandChild)->GetBelong());
    // Send queues on the receiver, naming the sender.
    world.Thing(child)->Send(p, CStr("belong"), CStr("+ 3"));
    ASSERT_EQ(1u, p->GetModifiers().size());
    EXPECT_EQ(child, p->GetModifiers()[0].m_SenderID);
    p->Update(0.1f, 0);
    // 7 + 3 = 10, again passed down two levels from the parent.
    EXPECT_EQ(10, world.Thing(grandChild)->GetBelong());
}

TEST_F(ObjTest, AModifierQueuedDuringTheUpdateAppliesInTheNextOne)
{
    TestThing* a = world.Thing(world.Create("a"));
    int applied = 0;
    // The hook runs inside ApplyModifier, while Update is still working through the queue, so the
    // modifier it adds arrives in the middle of that work.
    a->m_onModifier = [&applied](TestThing& self) {
        // Only the first call adds a modifier. Without the counter each applied modifier would
        // queue another and the queue would never be empty.
        if (++applied == 1)
            self.AddModifier(CStr("belong"), CStr("+ 1"));
    };
    a->AddModifier(CStr("belong"), CStr("= 5"));
    a->Update(0.1f, 0);
    // The first update applies "= 5" and leaves the new "+ 1" waiting; the second makes it 5 + 1 =
    // 6.
    EXPECT_EQ(5, a->GetBelong());
    ASSERT_EQ(1u, a->GetModifiers().size());
    a->Update(0.1f, 0);
    EXPECT_EQ(6, a->GetBelong());
    EXPECT_TRUE(a->GetModifiers().empty());
}

TEST_F(ObjTest, ValueFollowsTheBasePriceAndTheSourcesCoefficient)
{
    TestThing* free = world.Thing(world.Create("free"));
    TestThing* priced = world.Thing(world.Create("priced", -1, "priced"));
    Obj* trader = objects.GetEntityByObjId(world.Create("trader", -1, "trader"));
    // A base price of 0 still gives a value of 1.
    EXPECT_EQ(1, free->GetSchwarz());
    EXPECT_EQ(250, priced->GetSchwarz());
    // The trader's coefficient is 0.5, so 250 becomes 125.
    EXPECT_EQ(125, priced->GetSchwarzFor(trader));
    // An object that is no coefficient source gives 1.
    EXPECT_EQ(250, priced->GetSchwarzFor(free));
}

TEST_F(ObjTest, TheDisplayNameIsTheFullNameElseThePrototypesCapitalised)
{
    TestThing* crate = world.Thing(world.Create("crate7"));
    // With neither a full name nor a display name set, the prototype's own name "thing" is used,
    // with its first letter raised.
    EXPECT_STREQ("Thing", crate->GetDisplayName().c_str());
    world.prototypes.SetDisplayName(CStr("thing"), CStr("ящик"));
    // The first letter is raised for Cyrillic text too, not just for ASCII.
    EXPECT_STREQ("Ящик", crate->GetDisplayName().c_str());
    // The full name is stored under the object's name and wins over the prototype's display name.
    objects.SetFullName(CStr("crate7"), CStr("Старый ящик"));
    EXPECT_STREQ("Старый ящик", crate->GetDisplayName().c_str());
}

TEST_F(ObjTest, TheTimeOutCountsDownByTheAIFrameTime)
{
    TestThing* a = world.Thing(world.Create("a"));
    // 0.25 and 0.5 are exact in binary, so rounding cannot shift the number of ticks.
    AIFrameTime::Set(0.25f, 0);
    a->SetTimeOut(0.5f);
    a->SetFlags(a->GetFlags() | OBJ_FLAG_TIME_OUT);
    // 0.5 falls to 0.25 and then to 0, and neither tick reports the end. The third one does, and
    // it also makes the time-out inactive.
    EXPECT_FALSE(a->TickTimeOut());
    EXPECT_FALSE(a->TickTimeOut());
    EXPECT_TRUE(a->IsTimeOutActive());
    EXPECT_TRUE(a->TickTimeOut());
    EXPECT_FALSE(a->IsTimeOutActive());
    // The frame time is shared by the whole program, so it is put back to 0 for the tests that
    // follow.
    AIFrameTime::Set(0.0f, 0);
}

TEST_F(ObjTest, CloneThroughXmlCopiesStateAndChildrenAndRestoresTheMode)
{
    int original = world.Create("orig");
    TestThing* o = world.Thing(original);
    o->m_armor = 4.5f;
    o->SetBelong(1005);
    int child = world.Create("kid", original);
    world.Thing(child)->m_label = "inner";
    // A mode set before the clone, so the checks below can tell that cloning puts it back.
    objects.SetRuntimeMode(1);

    Obj* copy = o->CloneThroughXml();
    ASSERT_NE(nullptr, copy);
    TestThing* c = dynamic_cast<TestThing*>(copy);
    EXPECT_STREQ("Clone_orig", c->GetName().c_str());
    EXPECT_EQ(o->GetPrototypeId(), c->GetPrototypeId());
    EXPECT_FLOAT_EQ(4.5f, c->m_armor);
    EXPECT_EQ(1005, c->GetBelong());
    // The copy stands on its own as a root, while its children are copied with it under new ids.
    EXPECT_EQ(-1, c->GetParentId());
    ASSERT_EQ(1u, c->GetChildren().size());
    TestThing* copiedChild = dynamic_cast<TestThing*>(c->GetChildren().begin()->second);
    EXPECT_NE(child, copiedChild->GetId());
    EXPECT_STREQ("inner", copiedChild->m_label.c_str());
    // The copied child went through the post-load step exactly once.
    EXPECT_EQ(1, copiedChild->m_step1);
    EXPECT_EQ(1, objects.GetRuntimeMode());
    // The container and the free function must agree on the mode.
    EXPECT_EQ(1, GetObjectsRuntimeMode());
    EXPECT_EQ(original, objects.GetIdByName(CStr("orig")));
    EXPECT_TRUE(objects.Validate());

    // Makes every prototype info return null, so the clone fails halfway. The mode has to be
    // restored on this path as well.
    test::ThingInfo::FailCreation() = true;
    EXPECT_EQ(nullptr, o->CloneThroughXml());
    EXPECT_EQ(1, objects.GetRuntimeMode());
}

TEST_F(ObjTest, TheOwnerWalkEndsAtALoopOrAGoneAncestor)
{
    int top = world.Create("top");
    int middle = world.Create("middle", top);
    int leaf = world.Create("leaf", middle);
    // The owner is the topmost ancestor, reached by following parent ids from leaf over middle to
    // top; the parent is one step up.
    EXPECT_EQ(top, Obj::AIGetOwnerID(world.Thing(leaf)).GetId());
    EXPECT_EQ(middle, Obj::AIGetParentID(world.Thing(leaf)).GetId());
    EXPECT_EQ(AIPARAM_ID, Obj::AIGetParentID(world.Thing(leaf)).GetType());
    // Without an AI the command and state parameters are undefined.
    EXPECT_EQ(AIPARAM_UNDEFINE, Obj::AIGetCmdParam(world.Thing(leaf), 0).GetType());
    EXPECT_EQ(AIPARAM_UNDEFINE, Obj::AIGetStateParam(world.Thing(leaf), 2, 1).GetType());

    // top -> leaf closes a loop.
    world.Thing(top)->SetParent(leaf, false);
    // From leaf the walk passes middle and top, and the next step would be leaf again. It stops
    // there and answers top instead of running forever.
    EXPECT_EQ(top, Obj::AIGetOwnerID(world.Thing(leaf)).GetId());

    // Opens the loop again before top is removed. The walk then ends at middle, the last ancestor
    // that still exists.
    world.Thing(top)->SetParent(-1, false);
    world.Thing(top)->Remove();
    objects.ProcessQueues();
    EXPECT_EQ(middle, Obj::AIGetOwnerID(world.Thing(leaf)).GetId());
}

TEST_F(ObjTest, RefusedRootOperationsAssert)
{
    TestThing* a = world.Thing(world.Create("a"));
    test::AssertRecorder asserts;
    // Through this pointer the call reaches the root class's AddChild, which asserts but still
    // returns true.
    Object* asObject = a;
    EXPECT_TRUE(asObject->AddChild(static_cast<Object*>(nullptr)));
    EXPECT_EQ(nullptr, a->GetChild(0));
    int value = 0;
    EXPECT_TRUE(a->SetPropertyRaw(1, &value));
    // One assertion from each of the three calls, in order; "0" is the text of the asserted
    // expression.
    EXPECT_EQ((std::vector<std::string>{"0", "0", "0"}), asserts.expressions());
    test::KernelLog log;
    // The game object's own AddChild, in contrast, returns false and writes a warning that names
    // the would-be parent.
    EXPECT_FALSE(a->AddChild(static_cast<Obj*>(nullptr)));
    EXPECT_TRUE(log.Contains("Warning: null object is added to TestThing id = 0"));
}

// The script methods of both classes, as a level script calls them.
TEST_F(ObjTest, ScriptsReachObjectsThroughTheContainer)
{
    int a = world.Create("alpha");
    world.Create("beta", a);
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_NE(nullptr, scripts);
    // ExecuteString gives 0 on success. The result goes into the global objResult because a
    // chunk's locals are gone once it ends.
    ASSERT_EQ(0, scripts->ExecuteString(
                     "local c = GET_GLOBAL_OBJECT('g_ObjContainer')\n"
                     "local a = c:GetEntityByObjName('alpha')\n"
                     "local b = c:GetEntityByObjName('beta')\n"
                     "a:SetBelong(1007)\n"
                     "b:SetProperty('armor', 3.5)\n"
                     "a:SetNameFromScript('gamma')\n"
                     "a:AddModifier('Belong', '+ 2')\n"
                     "objResult = tostring(c:size()) .. ',' .. tostring(b:GetBelong()) .. ',' .. "
                     "tostring(b:GetParent():GetId()) .. ',' .. tostring(a:GetPropertyId('BELONG')) .. ',' .. "
                     "tostring(c:GetPrototypeId('priced')) .. ',' .. tostring(a:GetSchwarz()) .. ',' .. "
                     "tostring(c:GetEntityByObjId(999) == nil) .. ',' .. tostring(a:IsAlive())\n",
                     "test"));
    // Fetches the container anew, as the local c of the first chunk no longer exists.
    ASSERT_EQ(0, scripts->ExecuteString("c = GET_GLOBAL_OBJECT('g_ObjContainer') c:PauseGameTime() "
                                        "c:SetGameTime(10, 30, 2, 3, 1212) c:AllowSave(false)",
                                        "test"));
    FuncStack stack;
    // CallFunction can only reach a named function, so this one hands out the global's text.
    ASSERT_EQ(0, scripts->ExecuteString("function objText() return objResult end", "test"));
    ASSERT_EQ(0, scripts->CallFunction("objText", stack, 1));
    // In order: 2 objects; beta's belong 1007, set on its parent; parent id 0; property id 0,
    // found in any case; prototype id 1, as "priced" is second in the list; value 1 without a
    // price; nothing under id 999; and IsAlive, which scripts see as 1 and not as true.
    EXPECT_STREQ("2,1007,0,0,1,1,true,1", stack.NextOutArg().GetString());
    EXPECT_FLOAT_EQ(3.5f, world.Thing(world.container->GetIdByName(CStr("beta")))->m_armor);
    EXPECT_EQ(a, objects.GetIdByName(CStr("gamma")));
    // "+ 2" is still queued because no Update has run, which is why beta's belong reads 1007
    // above.
    EXPECT_EQ(1, int(world.Thing(a)->GetModifiers().size()));
    EXPECT_TRUE(objects.IsPaused());
    EXPECT_FALSE(objects.IsSaveAllowed());
    EXPECT_EQ((std::vector<int>{10, 30, 2, 3, 1212}), objects.GetGameTimeParts());
}

TEST_F(ObjTest, ContainerScriptMethodsForTimeSavingAndCreation)
{
    Relationship relations;
    // The 1003 passed to CreateNewObject below lies between these two bounds.
    relations.m_MinID = 1000;
    relations.m_MaxID = 1010;
    g_Relationship = &relations;
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_EQ(0, scripts->ExecuteString(
                     "local c = GET_GLOBAL_OBJECT('g_ObjContainer')\n"
                     "c:SetGameTime(7, 45, 3, 4, 1215)\n"
                     "local t = c:GetGameTime()\n"
                     "local h = c:Get24HourTime()\n"
                     "local id = c:CreateNewObject(c:GetPrototypeId('priced'), 'made', -1, 1003)\n"
                     "c:PauseGameTime() c:UnpauseGameTime()\n"
                     "c:AllowSave(true)\n"
                     "objResult = t.AsString .. '|' .. h.AsString .. '|' .. tostring(id) .. '|' .. "
                     "tostring(c:GetEntityByObjId(id):GetBelong()) .. '|' .. tostring(c:IsSaveAllowed()) .. '|' .. "
                     "tostring(c:GetEntityByObjId(id):GetSchwarz())\n"
                     "function objText() return objResult end",
                     "test"));
    FuncStack stack;
    ASSERT_EQ(0, scripts->CallFunction("objText", stack, 1));
    // The game time's five parts; the 24-hour form, 7 45 with a closing 0; the first free id, 0;
    // the requested belong 1003; saving allowed, seen as 1; and the price 250.
    EXPECT_STREQ("7 45 3 4 1215|7 45 0|0|1003|1|250", stack.NextOutArg().GetString());
    EXPECT_FALSE(objects.IsPaused());
    g_Relationship = nullptr;
}

TEST_F(ObjTest, MessagesWithoutAHostGoNowhere)
{
    // Returns the host that was installed, which is kept so that it can be put back below.
    ServerHost* host = SetServerHost(nullptr);
    // With no host a sent message answers 0 and a posted one is dropped; creating and removing an
    // object must work all the same.
    EXPECT_EQ(0, ServerSendMessage(APPMSG_OBJECT_DEAD, 3));
    ServerPostMessage(APPMSG_OBJECT_ADDED, 3);
    TestThing* a = world.Thing(world.Create("quiet"));
    ASSERT_NE(nullptr, a);
    a->Remove();
    EXPECT_TRUE(a->IsDead());
    SetServerHost(host);
    // Still empty, so nothing was stored up and handed over when the host came back.
    EXPECT_TRUE(world.host.messages.empty());
}

}  // namespace
