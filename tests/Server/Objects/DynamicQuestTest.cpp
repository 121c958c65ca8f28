// The dynamic quest's status machine (each change's effects on the player,
// the hirer town and the interface), its properties and its saved state,
// and the quest manager's creation on the real quest objects.
#include "DynamicQuestTestSupport.h"

#include "Server/Objects/PropertyIds.h"
#include "core/Xml.h"
#include "core/XmlTestSupport.h"
#include "core/XmlFile.h"
#include "Server/DataFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::FullMessageHost;

// Drives real quest objects in a small level and checks what they leave behind: money, messages,
// player events, log lines and the town's counters. A typical test makes a quest with NewConvoy,
// changes its status, runs Frame so that queued events are delivered, and then reads the
// recorders. DynamicQuestPropertiesTest builds on the same level but makes its quests straight
// from prototypes, to look at properties and XML without the manager's set-up. The last tests go
// through the manager itself and check what it fills in and announces.
class DynamicQuestStatusTest : public ::testing::Test, public test::QuestLevel
{
protected:
    void SetUp() override
    {
        player = MakeDriver(1000, 500);
        town = MakeTown("Bree", kFriendBelong);
        place = Get<test::QuestPlace>(Create("place", "crossroads"));
    }
    // A convoy (its take spawns a caravan, so each take shows) of reward
    // 300 in the status, set without effects.
    DynamicQuestConvoy* NewConvoy(int status)
    {
        DynamicQuestConvoy* quest = NewQuest<DynamicQuestConvoy>(DYNAMIC_QUEST_CONVOY, place, town);
        quest->SetReward(300);
        // Goes through the property and not SetStatus, so a convoy can start out as COMPLETE or
        // FAILED without being paid for or announced.
        quest->SetPropertyById(PropertyIds::status, test::QuestText(DynamicQuest::GetStatusName(status).c_str()));
        // Creation leaves events and messages of its own. The frame delivers them first and the
        // clearing then drops them, so a test counts just what it causes itself. A second call
        // also wipes what was recorded for an earlier quest.
        Frame();
        noted.delivered.clear();
        messages.all.clear();
        town->recounts = 0;
        town->spawnedTo.clear();
        return quest;
    }
    int Sent66547(int questId) const
    {
        // Counts messages marked as sent that carry both this quest's id and the town's id. The
        // announcement made during creation does not match, as it is not marked as sent and has -1
        // for the town.
        int n = 0;
        for (const FullMessageHost::Full& m : Messages(APPMSG_DYNAMIC_QUEST_CHANGED))
            n += m.sent && m.p1 == questId && m.p2 == town->GetId();
        return n;
    }

    Player* player = nullptr;
    test::QuestTown* town = nullptr;
    test::QuestPlace* place = nullptr;
};

TEST_F(DynamicQuestStatusTest, EachChangeHasItsEffectsAndFinishedQuestsNeverChange)
{
    // Each row starts a fresh convoy in one status and asks for another. For example, NOT_TAKEN to
    // COMPLETE pays 300 and gives a notice but runs no take, while PROCESSING to FORGOTTEN pays
    // nothing, posts its event and removes the quest. The same step from NOT_TAKEN removes it
    // without an event. Rows that start from a finished status, or ask for the current one, expect
    // no effect at all.
    struct Case
    {
        int from, to;
        // Differs from the requested status when the quest was already finished: FAILED to
        // COMPLETE stays FAILED.
        int expectedStatus;
        int takes;         // OnTake runs (a caravan is asked for)
        int paid;          // money the player gains
        std::vector<int> events;
        bool notice;       // 66564 (2, quest id)
        bool removed;
        bool changed;      // the town recounts and 66547 goes out
    } cases[] = {
        {DQ_NOT_TAKEN, DQ_PROCESSING, DQ_PROCESSING, 1, 0, {GE_DYNAMIC_QUEST_TAKEN}, false, false, true},
        {DQ_NOT_TAKEN, DQ_COMPLETE, DQ_COMPLETE, 0, 300, {GE_DYNAMIC_QUEST_COMPLETE}, true, false, true},
        {DQ_PROCESSING, DQ_COMPLETE, DQ_COMPLETE, 0, 300, {GE_DYNAMIC_QUEST_COMPLETE}, true, false, true},
        {DQ_NOT_TAKEN, DQ_FORGOTTEN, DQ_FORGOTTEN, 0, 0, {}, false, true, true},
        {DQ_PROCESSING, DQ_FORGOTTEN, DQ_FORGOTTEN, 0, 0, {GE_DYNAMIC_QUEST_FORGOTTEN}, false, true, true},
        {DQ_PROCESSING, DQ_FAILED, DQ_FAILED, 0, 0, {GE_DYNAMIC_QUEST_FAILED}, false, false, true},
        {DQ_NOT_TAKEN, DQ_FAILED, DQ_FAILED, 0, 0, {}, false, false, true},
        {DQ_PROCESSING, DQ_PROCESSING, DQ_PROCESSING, 0, 0, {}, false, false, false},
        {DQ_FAILED, DQ_COMPLETE, DQ_FAILED, 0, 0, {}, false, false, false},
        {DQ_COMPLETE, DQ_FORGOTTEN, DQ_COMPLETE, 0, 0, {}, false, false, false},
        {DQ_FORGOTTEN, DQ_PROCESSING, DQ_FORGOTTEN, 0, 0, {}, false, false, false},
        {DQ_COMPLETE, DQ_COMPLETE, DQ_COMPLETE, 0, 0, {}, false, false, false},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::string(DynamicQuest::GetStatusName(c.from).c_str()) + " -> " +
                                 DynamicQuest::GetStatusName(c.to).c_str();
        DynamicQuestConvoy* quest = NewConvoy(c.from);
        // Read again for each row, because the rewards of earlier rows stay with the same player.
        const int money = player->GetMoney();
        // Started after NewConvoy, so the lines logged by creation are left out. The check for an
        // empty log on refused changes depends on this.
        test::KernelLog log;
        quest->SetStatus(c.to);
        Frame();
        EXPECT_EQ(c.expectedStatus, quest->GetStatus()) << what;
        EXPECT_EQ(size_t(c.takes), town->spawnedTo.size()) << what;
        EXPECT_EQ(money + c.paid, player->GetMoney()) << what;
        EXPECT_EQ(c.events, PlayerEventsFrom(quest->GetId())) << what;
        const std::vector<FullMessageHost::Full> notices = Messages(APPMSG_DYNAMIC_QUEST_NOTICE);
        // Stops the test on a wrong count, since the lines below index the first notice.
        ASSERT_EQ(c.notice ? 1u : 0u, notices.size()) << what;
        if (c.notice)
        {
            EXPECT_FALSE(notices[0].sent) << what;
            EXPECT_EQ(DQ_NOTICE_COMPLETE, notices[0].p1) << what;
            EXPECT_EQ(quest->GetId(), notices[0].p2) << what;
        }
        EXPECT_EQ(c.removed, quest->IsRemoved()) << what;
        const std::string removal = "Dynamic quest id " + std::to_string(quest->GetId()) + " removed";
        // Compares both ways: the removal line must be there for a forgotten quest and missing for
        // the others.
        EXPECT_EQ(c.removed, log.Contains(removal)) << what;
        EXPECT_EQ(c.changed ? 1 : 0, town->recounts) << what;
        EXPECT_EQ(c.changed ? 1 : 0, Sent66547(quest->GetId())) << what;
        if (c.changed)
        {
            EXPECT_TRUE(log.Contains("Dynamic quest id " + std::to_string(quest->GetId()) + " status changed to " +
                                     DynamicQuest::GetStatusName(c.to).c_str()))
                << what;
        }
        else
        {
            // A refused change must be silent: not even a line that reports the attempt is
            // allowed.
            EXPECT_TRUE(log.Since().empty()) << what;
        }
    }
}

TEST_F(DynamicQuestStatusTest, TakingTwiceRunsTheTakeOnceAndStampsTheGameTime)
{
    DynamicQuestConvoy* quest = NewConvoy(DQ_NOT_TAKEN);
    // The clock moves between the two takes, so a second take that stamped the time again would
    // show as 9000 instead of 7000.
    theObjects->GetGameTime().SetTicks(7000);
    quest->Take();
    theObjects->GetGameTime().SetTicks(9000);
    quest->Take();
    Frame();
    EXPECT_EQ(7000, quest->GetTakeGameTime().GetTicks());
    EXPECT_EQ(1u, town->spawnedTo.size());
    EXPECT_EQ(std::vector<int>({GE_DYNAMIC_QUEST_TAKEN}), PlayerEventsFrom(quest->GetId()));
}

TEST_F(DynamicQuestStatusTest, TheTownRecountsItsOpenQuests)
{
    DynamicQuestConvoy* quest = NewConvoy(DQ_NOT_TAKEN);
    quest->Take();
    // The flag stays set while the town has an open quest, and a quest in progress counts as open.
    // Completing the town's single quest clears it.
    EXPECT_TRUE(town->questsGenerated);
    quest->SetStatus(DQ_COMPLETE);
    EXPECT_FALSE(town->questsGenerated);
    // Another open quest of the town keeps the flag.
    DynamicQuestConvoy* second = NewConvoy(DQ_NOT_TAKEN);
    // Forgetting the third quest makes the town recount while the second is still not taken, so
    // the flag must hold. Failing the second then leaves no open quest and the flag drops.
    DynamicQuestConvoy* third = NewConvoy(DQ_NOT_TAKEN);
    third->SetStatus(DQ_FORGOTTEN);
    EXPECT_TRUE(town->questsGenerated);
    second->SetStatus(DQ_FAILED);
    EXPECT_FALSE(town->questsGenerated);
}

TEST_F(DynamicQuestStatusTest, ANegativeRewardTakesAtMostWhatThePlayerHas)
{
    // Brings the player to exactly 200 whatever the starting sum was. A reward of -500 would then
    // give -300, and the payment must stop at 0.
    player->AddMoney(200 - player->GetMoney());
    DynamicQuestConvoy* quest = NewConvoy(DQ_PROCESSING);
    quest->SetReward(-500);
    quest->SetStatus(DQ_COMPLETE);
    EXPECT_EQ(0, player->GetMoney());
}

TEST_F(DynamicQuestStatusTest, WithoutAPlayerStatusesChangeButNothingIsPostedOrPaid)
{
    DynamicQuestConvoy* taken = NewConvoy(DQ_NOT_TAKEN);
    DynamicQuestConvoy* done = NewConvoy(DQ_PROCESSING);
    DynamicQuestConvoy* dropped = NewConvoy(DQ_PROCESSING);
    // Cleared after the quests exist, so creation still runs with a player. The player object
    // itself lives on, which lets the test compare its money at the end.
    SetGlobalPlayer(nullptr);
    const int money = player->GetMoney();
    taken->Take();
    done->SetStatus(DQ_COMPLETE);
    dropped->SetStatus(DQ_FORGOTTEN);
    Frame();
    EXPECT_EQ(DQ_PROCESSING, taken->GetStatus());
    EXPECT_EQ(DQ_COMPLETE, done->GetStatus());
    EXPECT_TRUE(dropped->IsRemoved());
    EXPECT_EQ(money, player->GetMoney());
    EXPECT_TRUE(Messages(APPMSG_DYNAMIC_QUEST_NOTICE).empty());
    // Looks at events from any source, not just these three quests: one with an id in the range
    // from TAKEN to FAILED fails the test.
    for (const GameEventRecord& event : noted.delivered)
        EXPECT_FALSE(event.m_eventId >= GE_DYNAMIC_QUEST_TAKEN && event.m_eventId <= GE_DYNAMIC_QUEST_FAILED)
            << event.m_eventId;
}

TEST_F(DynamicQuestStatusTest, TheScriptMethodsTakeAndReadTheReward)
{
    DynamicQuestConvoy* quest = NewConvoy(DQ_NOT_TAKEN);
    const std::string id = std::to_string(quest->GetId());
    // The script finds the quest by its id, stores the reward in a global and then takes the
    // quest. The global is read back as text, hence "300" below.
    EXPECT_EQ(0, test::LogicLevel::Run("local q = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjId(" + id +
                                       ")\npv_test_reward = q:GetReward(); q:Take()"));
    EXPECT_EQ("300", test::LogicLevel::Global("pv_test_reward"));
    EXPECT_EQ(DQ_PROCESSING, quest->GetStatus());
}

// ---- properties and saved state

class DynamicQuestPropertiesTest : public DynamicQuestStatusTest
{
protected:
    // A quest of the kind's prototype made without the manager: no names,
    // no ids.
    DynamicQuest* Bare(const char* prototype)
    {
        return Get<DynamicQuest>(Create(prototype));
    }
    ref_ptr<XmlNode> Element(XmlDocument* doc)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        // The element is attached before it is returned, so what a quest writes into it ends up in
        // the document that the test later loads from.
        doc->AppendChild(element.get());
        return element;
    }
};

TEST_F(DynamicQuestPropertiesTest, TheStatusPropertySetsTheFieldWithoutEffects)
{
    DynamicQuestConvoy* quest = NewConvoy(DQ_NOT_TAKEN);
    const int money = player->GetMoney();
    quest->SetPropertyById(PropertyIds::status, test::QuestText("COMPLETE"));
    Frame();
    EXPECT_EQ(DQ_COMPLETE, quest->GetStatus());
    EXPECT_EQ(money, player->GetMoney());
    EXPECT_TRUE(messages.all.empty());
    EXPECT_TRUE(PlayerEventsFrom(quest->GetId()).empty());

    DynamicQuestConvoy* other = NewConvoy(DQ_NOT_TAKEN);
    test::KernelLog log;
    // Status names are matched with their case, so "complete" is unknown. The error is logged and
    // the field falls back to FORGOTTEN, yet the quest is not removed, because setting the
    // property runs none of the effects of a status change.
    other->SetPropertyById(PropertyIds::status, test::QuestText("complete"));
    EXPECT_TRUE(log.Contains("Error: undefined dynamic quest status: complete"));
    EXPECT_EQ(DQ_FORGOTTEN, other->GetStatus());
    EXPECT_FALSE(other->IsRemoved());
}

TEST_F(DynamicQuestPropertiesTest, DefaultsWriteNothingAndSetValuesReadBack)
{
    DynamicQuest* quest = Bare("dynamicQuestHunt");
    ASSERT_NE(nullptr, quest);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element = Element(doc.get());
    ASSERT_TRUE(quest->SaveToXML(doc.get(), element.get()));
    // A value equal to its default must leave its attribute out altogether; an empty attribute
    // would fail here as well.
    for (const char* name : {"targetName", "hirerName", "status", "reward", "Belong", "PrototypeId"})
        EXPECT_EQ(nullptr, element->GetAttribute(name)) << name;
    AIParam value;
    ASSERT_TRUE(quest->GetDefaultPropertyValueById(PropertyIds::status, value));
    EXPECT_EQ(std::string("NOT_TAKEN"), value.ToString().c_str());

    quest->SetPropertyById(quest->GetPropertyId("targetName"), test::QuestText("Bandit"));
    quest->SetPropertyById(quest->GetPropertyId("hirerName"), test::QuestText("Bree"));
    quest->SetPropertyById(quest->GetPropertyId("status"), test::QuestText("PROCESSING"));
    quest->SetPropertyById(quest->GetPropertyId("reward"), test::QuestText("250"));
    // This quest has already been through one SaveToXML, so its saved flag is reset before it is
    // written a second time.
    quest->ResetSavedFlag();
    ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> written = Element(saved.get());
    ASSERT_TRUE(quest->SaveToXML(saved.get(), written.get()));
    EXPECT_STREQ("Bandit", written->GetAttribute("targetName"));
    EXPECT_STREQ("Bree", written->GetAttribute("hirerName"));
    EXPECT_STREQ("PROCESSING", written->GetAttribute("status"));
    EXPECT_STREQ("250", written->GetAttribute("reward"));

    // A new quest starts from the defaults, so the values checked below can have come from nowhere
    // but the XML.
    DynamicQuest* copy = Bare("dynamicQuestHunt");
    ASSERT_TRUE(copy->LoadFromXML(saved.get(), written.get()));
    EXPECT_EQ(std::string("Bandit"), copy->GetTargetName().c_str());
    EXPECT_EQ(std::string("Bree"), copy->GetHirerName().c_str());
    EXPECT_EQ(DQ_PROCESSING, copy->GetStatus());
    EXPECT_EQ(250, copy->GetReward());
}

TEST_F(DynamicQuestPropertiesTest, RuntimeStateOfEveryKindRoundTrips)
{
    const char* prototypes[] = {"dynamicQuestDestroy", "dynamicQuestReach", "dynamicQuestConvoy", "dynamicQuestPeace",
                                "dynamicQuestHunt"};
    for (const char* prototype : prototypes)
    {
        DynamicQuest* quest = Bare(prototype);
        ASSERT_NE(nullptr, quest) << prototype;
        quest->SetHirerId(town->GetId());
        // Gives the quest a target other than the one in the XML. Reading 77 afterwards shows that
        // the load replaces an id that was already set.
        quest->SetTargetId(place->GetId());
        // The same element serves all five kinds. It carries the convoy's and the hunt's own
        // attributes too, so the other kinds must load it without trouble and must not write those
        // attributes back.
        ref_ptr<XmlDocument> doc = test::Parse(std::string("<Object HirerObjId=\"") + std::to_string(town->GetId()) +
                                               "\" TargetObjId=\"77\" CaravanId=\"4242\" TimePlayerIsTooFar=\"3.500\" "
                                               "TimePassed=\"12.250\" FragsAtStart=\"3\">"
                                               "<TakeGameTime Seconds=\"90000\" Seconds0=\"1000\"/></Object>");
        ref_ptr<XmlNode> root = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(root.get(), "Object"));
        ASSERT_TRUE(quest->LoadRuntimeFromXML(doc.get(), root.get())) << prototype;
        EXPECT_EQ(town->GetId(), quest->GetHirerId()) << prototype;
        EXPECT_EQ(77, quest->GetTargetId()) << prototype;
        // Seconds becomes the tick count unchanged. Seconds0 is checked further down, through what
        // the quest writes out.
        EXPECT_EQ(90000, quest->GetTakeGameTime().GetTicks()) << prototype;
        if (DynamicQuestConvoy* convoy = dynamic_cast<DynamicQuestConvoy*>(quest))
        {
            EXPECT_EQ(4242, convoy->GetCaravanId());
            EXPECT_FLOAT_EQ(3.5f, convoy->GetTimePlayerIsTooFar());
        }
        if (DynamicQuestHunt* hunt = dynamic_cast<DynamicQuestHunt*>(quest))
        {
            // The hunt's kill count is what the FragsAtStart attribute holds, despite its name.
            EXPECT_EQ(3, hunt->GetKillCount());
            EXPECT_FLOAT_EQ(12.25f, hunt->GetTimePassed());
        }
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element = Element(out.get());
        ASSERT_TRUE(quest->SaveRuntimeToXML(out.get(), element.get()));
        EXPECT_EQ(std::to_string(town->GetId()), XmlAttributeText(element.get(), "HirerObjId")) << prototype;
        EXPECT_STREQ("77", XmlAttributeText(element.get(), "TargetObjId")) << prototype;
        ref_ptr<XmlNode> time = FirstChildElement(out.get(), element.get(), "TakeGameTime");
        ASSERT_TRUE(time) << prototype;
        EXPECT_STREQ("90000", XmlAttributeText(time.get(), "Seconds")) << prototype;
        EXPECT_STREQ("1000", XmlAttributeText(time.get(), "Seconds0")) << prototype;
        const bool convoy = dynamic_cast<DynamicQuestConvoy*>(quest) != nullptr;
        const bool hunt = dynamic_cast<DynamicQuestHunt*>(quest) != nullptr;
        // XmlAttributeText gives an empty string for a missing attribute, which is how the kinds
        // without this state show that they wrote nothing. Times are written with three decimals,
        // so 3.5 must come back as "3.500".
        EXPECT_STREQ(convoy ? "4242" : "", XmlAttributeText(element.get(), "CaravanId")) << prototype;
        EXPECT_STREQ(convoy ? "3.500" : "", XmlAttributeText(element.get(), "TimePlayerIsTooFar")) << prototype;
        EXPECT_STREQ(hunt ? "12.250" : "", XmlAttributeText(element.get(), "TimePassed")) << prototype;
        EXPECT_STREQ(hunt ? "3" : "", XmlAttributeText(element.get(), "FragsAtStart")) << prototype;
    }
}

TEST_F(DynamicQuestPropertiesTest, TheQuestsAreMadeOnlyThroughTheirPrototypes)
{
    // Must exist before the loop, as direct creation raises an assert that the test wants to see
    // recorded, in addition to the null result.
    test::AssertRecorder asserts;
    for (const char* name : {"DynamicQuest", "DynamicQuestDestroy", "DynamicQuestReach", "DynamicQuestConvoy",
                             "DynamicQuestPeace", "DynamicQuestHunt", "Npc", "Bar"})
    {
        rtClass* record = g_Kernel->FindClass(CStr(name));
        ASSERT_NE(nullptr, record) << name;
        EXPECT_EQ(nullptr, record->m_fnCreateObject()) << name;
    }
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    DynamicQuest* quest = Bare("dynamicQuestReach");
    // Cloning is refused in the same way as direct creation: a null result together with an assert
    // of its own.
    EXPECT_EQ(nullptr, quest->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_FALSE(quest->CanHaveChild(Npc::GetStaticClass()));
}

// ---- the manager on the real quests

TEST_F(DynamicQuestStatusTest, TheManagerMakesEachKindFromItsPrototype)
{
    // One car serves as the target for all five kinds, which brings out how the peace quest treats
    // its target differently.
    test::QuestCar* bandit = MakeCar("Bandit", kEnemyBelong, 100, CVector(0, 0, 0));
    const struct
    {
        int kind;
        rtClass* record;
    } kinds[] = {
        {DYNAMIC_QUEST_DESTROY, DynamicQuestDestroy::GetStaticClass()},
        {DYNAMIC_QUEST_REACH, DynamicQuestReach::GetStaticClass()},
        {DYNAMIC_QUEST_CONVOY, DynamicQuestConvoy::GetStaticClass()},
        {DYNAMIC_QUEST_PEACE, DynamicQuestPeace::GetStaticClass()},
        {DYNAMIC_QUEST_HUNT, DynamicQuestHunt::GetStaticClass()},
    };
    for (const auto& k : kinds)
    {
        // Dropped on each round, so the counts of one message below belong to a single quest.
        messages.all.clear();
        test::KernelLog log;
        DynamicQuest* quest = NewQuest<DynamicQuest>(k.kind, bandit, town);
        ASSERT_NE(nullptr, quest) << k.kind;
        // Compares the class records themselves, so a quest made as a plain base class would fail.
        EXPECT_EQ(k.record, quest->GetClass()) << k.kind;
        EXPECT_EQ(k.kind, quest->GetKind());
        EXPECT_EQ(town->GetId(), quest->GetHirerId());
        EXPECT_EQ(std::string("Bree"), quest->GetHirerName().c_str());
        if (k.kind == DYNAMIC_QUEST_PEACE)
        {
            // A peace quest is made with a side and not with the object it was given: the bandit
            // turns into its belong, whose name is built from the number, as in "Belong_2". The
            // other kinds keep the car's own id and name.
            EXPECT_EQ(kEnemyBelong, quest->GetTargetId());
            EXPECT_EQ(std::string("Belong_2"), quest->GetTargetName().c_str());
        }
        else
        {
            EXPECT_EQ(bandit->GetId(), quest->GetTargetId());
            EXPECT_EQ(std::string("Bandit"), quest->GetTargetName().c_str());
        }
        EXPECT_TRUE(log.Contains(std::string(quest->Describe().c_str()) + " created")) << k.kind;
        // The log shows the reward after the set-up: a peace shows its share.
        const std::string reward = k.kind == DYNAMIC_QUEST_PEACE ? "25" : std::to_string(quest->ComputeReward());
        EXPECT_TRUE(log.Contains(std::string("', hirerName = 'Bree', reward = ") + reward)) << k.kind;
        const std::vector<FullMessageHost::Full> created = Messages(APPMSG_DYNAMIC_QUEST_CREATED);
        ASSERT_EQ(1u, created.size()) << k.kind;
        EXPECT_EQ(quest->GetId(), created[0].p1);
        EXPECT_EQ(town->GetId(), created[0].p2);
        // The post-load step announced the quest while its ids were -1.
        const std::vector<FullMessageHost::Full> changed = Messages(APPMSG_DYNAMIC_QUEST_CHANGED);
        ASSERT_EQ(1u, changed.size()) << k.kind;
        EXPECT_FALSE(changed[0].sent);
        EXPECT_EQ(-1, changed[0].p2);
        // The peace quest alone raises a notice while it is being created; the others stay quiet
        // until they are completed.
        EXPECT_EQ(k.kind == DYNAMIC_QUEST_PEACE ? 1u : 0u, Messages(APPMSG_DYNAMIC_QUEST_NOTICE).size());
    }
}

TEST_F(DynamicQuestStatusTest, TheManagerRefusesMissingTargetsAndHirers)
{
    test::KernelLog log;
    // The first call has no target, the second names a hirer that does not exist. Both must return
    // null, whether the lookup goes by id or by name.
    EXPECT_EQ(nullptr, DynamicQuestManager(theObjects).CreateDynamicQuest(DYNAMIC_QUEST_REACH, -1, town->GetId()));
    EXPECT_EQ(nullptr, DynamicQuestManager(theObjects).CreateDynamicQuestByNames(DYNAMIC_QUEST_HUNT, "Bree", "nobody"));
    EXPECT_TRUE(log.Contains("Error: couldn't create dynamic quest"));
    EXPECT_TRUE(Messages(APPMSG_DYNAMIC_QUEST_CREATED).empty());
    // Walks over what is left in the container, so a quest that was made and then given up halfway
    // would be found here.
    for (int id : theObjects->GetAllObjectIds())
        EXPECT_EQ(nullptr, Get<DynamicQuest>(id));
}

}  // namespace
