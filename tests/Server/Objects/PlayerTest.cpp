// The player: the alarm timeline, money with its statistics, quest items,
// the vehicle and the radio manager as children, and the object XML.
#include "PlayerTestSupport.h"

#include "Server/Objects/PropertyIds.h"
#include "Server/Statistic/StatisticKinds.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::KernelLog;

// Common ground for the player tests: one level and one player made in it, plus helpers that build
// events, set money quietly and read statistics and money messages back. Most tests clear
// level.messages just before the step they examine, because the host keeps every message until
// then.
class PlayerTest : public ::testing::Test
{
protected:
    PlayerTest() : player(level.MakePlayer()) {}

    // Only the event id and the sender are filled in; the rest stays as GameEventRecord constructs
    // it. The sender matters for events such as GE_OBJECT_DIE, where a test passes the vehicle's
    // id.
    GameEventRecord Event(int code, int sender = -1) const
    {
        GameEventRecord event;
        event.m_eventId = code;
        event.m_senderId = sender;
        return event;
    }
    // Looks in whatever g_StatisticManager points to at the moment, so the money test can swap in
    // a manager of its own. A missing statistic and one that is not an IntStatistic both give
    // -12345, which keeps "never made" apart from a real 0.
    int Statistic(const char* name) const
    {
        const IntStatistic* s = dynamic_cast<const IntStatistic*>(g_StatisticManager->FindStatistic(CStr(name)));
        return s ? s->m_value : -12345;
    }
    // Goes through the property route, which posts a money message of its own. The list is emptied
    // afterwards so that MoneyMessages() starts with the first change the test itself makes.
    void SetMoney(int money)
    {
        AIParam value;
        value.SetId(money);
        player->SetPropertyById(PropertyIds::Money, value);
        level.messages.all.clear();
    }
    // Each pair is (money after, money before), in the order posted: taking 50 from a purse of 30
    // gives (0, 30).
    std::vector<std::pair<int, int>> MoneyMessages() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& m : level.messages.Of(APPMSG_PLAYER_MONEY))
            out.emplace_back(m.p1, m.p2);
        return out;
    }

    // Must stay declared before player: members are initialised in declaration order, and the
    // constructor calls level.MakePlayer() to fill the pointer.
    test::PlayerLevel level;
    Player* player;
};

// Labels for the tables of the alarm test only. The loop there turns them into GE_NOTICE_ENEMY or
// GE_UNDER_ATTACK, and ALARM_CALM sends no event at all.
enum PlayerAlarmInput
{
    ALARM_CALM = 0,
    ALARM_NOTICE = 1,
    ALARM_ATTACK = 2,
};

// Plays frames of input against a new player and records in which frame Update posts which alarm
// level. Input collected before the first Update is dropped, while input that meets a step below
// 0.001 s waits for the next full one. After an attack, lower levels are held back for 7 s: with
// steps of 1 s and the attack in frame 1, frames 2 to 8 add up to 7, so the next level comes in
// frame 8. A second attack in frame 4 moves that to frame 11.
TEST_F(PlayerTest, TheAlarmTimelinePostsTheLevelsItShould)
{
    struct Frame
    {
        int input;
        float dt;
    };
    struct Case
    {
        const char* what;
        std::vector<Frame> frames;
        std::vector<std::pair<int, int>> posted;  // (frame, level)
    } cases[] = {
        {"an enemy noticed every frame gives one 1",
         {{ALARM_NOTICE, 0.1f}, {ALARM_NOTICE, 0.1f}, {ALARM_NOTICE, 0.1f}, {ALARM_NOTICE, 0.1f}},
         {{1, 1}}},
        {"an attack gives 2", {{ALARM_NOTICE, 0.1f}, {ALARM_NOTICE, 0.1f}, {ALARM_ATTACK, 0.1f}}, {{1, 1}, {2, 2}}},
        {"7 s of silence after the attacks, then the level of that frame",
         {{ALARM_CALM, 1}, {ALARM_ATTACK, 1}, {ALARM_NOTICE, 1}, {ALARM_NOTICE, 1}, {ALARM_NOTICE, 1}, {ALARM_NOTICE, 1}, {ALARM_NOTICE, 1}, {ALARM_NOTICE, 1},
          {ALARM_NOTICE, 1}, {ALARM_NOTICE, 1}},
         {{1, 2}, {8, 1}}},
        {"an attack during the hold posts 2 at once and the hold restarts",
         {{ALARM_CALM, 1}, {ALARM_ATTACK, 1}, {ALARM_CALM, 1}, {ALARM_CALM, 1}, {ALARM_ATTACK, 1}, {ALARM_CALM, 1}, {ALARM_CALM, 1}, {ALARM_CALM, 1}, {ALARM_CALM, 1},
          {ALARM_CALM, 1}, {ALARM_CALM, 1}, {ALARM_CALM, 1}, {ALARM_CALM, 1}},
         {{1, 2}, {4, 2}, {11, 0}}},
        {"a step below 0.001 s keeps what was collected",
         {{ALARM_CALM, 0.1f}, {ALARM_CALM, 0.1f}, {ALARM_ATTACK, 0.0005f}, {ALARM_CALM, 0.1f}},
         {{1, 0}, {3, 2}}},
        {"the first update posts nothing", {{ALARM_ATTACK, 0.1f}, {ALARM_CALM, 0.1f}}, {{1, 0}}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A player per case, under its own name, keeps the hold time and the collected input of
        // one case out of the next.
        Player* p = level.MakePlayer(("alarm" + std::to_string(n++)).c_str());
        std::vector<std::pair<int, int>> posted;
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            if (c.frames[f].input == ALARM_NOTICE)
                p->ProcessEvent(Event(GE_NOTICE_ENEMY));
            if (c.frames[f].input == ALARM_ATTACK)
                p->ProcessEvent(Event(GE_UNDER_ATTACK));
            // Cleared after the event and before Update, so only what Update posts counts as
            // belonging to this frame.
            level.messages.all.clear();
            p->Update(c.frames[f].dt, 0);
            for (const auto& m : level.messages.Of(APPMSG_PLAYER_ALARM))
                posted.emplace_back(int(f), m.p1);
        }
        EXPECT_EQ(c.posted, posted) << c.what;
    }
}

// The purse stays within 0 and INT_MAX, and each AddMoney posts one message, even for 0.
// Statistics take the amount deposited, not the change in the purse: from INT_MAX - 10, a deposit
// of 100 adds only 10 to the money but 100 to both statistics. Withdrawals create no statistic,
// whereas an amount of 0 creates both with the value 0.
TEST_F(PlayerTest, MoneyIsBoundedBelowSaturatesAndCountsOnlyDeposits)
{
    struct Case
    {
        const char* what;
        int start;
        std::vector<int> amounts;
        int money;
        int gdp;  // -12345: never made
    } cases[] = {
        {"a withdrawal takes at most what there is", 30, {-50}, 0, -12345},
        {"0 still counts and posts", 30, {0}, 30, 0},
        {"a deposit", 10, {100}, 110, 100},
        {"the top saturates", INT_MAX - 10, {100}, INT_MAX, 100},
        {"the most negative amount empties the purse", 5, {INT_MIN}, 0, -12345},
        {"the statistics saturate too", 0, {INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases)
    {
        // An empty manager per case is what makes "never made" observable; with a shared one, the
        // deposits of earlier cases would remain in the sums.
        StatisticManager fresh;
        g_StatisticManager = &fresh;
        SetMoney(c.start);
        int before = c.start;
        std::vector<std::pair<int, int>> expected;
        for (int amount : c.amounts)
        {
            player->AddMoney(amount);
            // The message is compared with what GetMoney reports, so the two cannot drift apart;
            // the absolute result is checked separately against c.money.
            expected.emplace_back(player->GetMoney(), before);
            before = player->GetMoney();
        }
        EXPECT_EQ(c.money, player->GetMoney()) << c.what;
        EXPECT_EQ(expected, MoneyMessages()) << c.what;
        EXPECT_EQ(c.gdp, Statistic("GDP")) << c.what;
        EXPECT_EQ(c.gdp, Statistic("GDPr1m1")) << c.what;
        // The global has to point back at the level's manager before fresh goes out of scope at
        // the end of this pass. The checks above are EXPECT, not ASSERT, so a failing case still
        // gets here.
        g_StatisticManager = &level.statistics;
    }
    // The same withdrawal as in the first case, this time against literal numbers instead of
    // values read from the player.
    SetMoney(30);
    player->AddMoney(-50);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 30}}), MoneyMessages());
    SetMoney(7);
    AIParam negative;
    // Setting the property obeys the same lower bound as AddMoney: -5 is stored as 0, and the
    // message carries the stored value, not the requested one.
    negative.SetId(-5);
    player->SetPropertyById(PropertyIds::Money, negative);
    EXPECT_EQ(0, player->GetMoney());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 7}}), MoneyMessages());
}

// The deposit comes first because it is what makes both statistics, and the lookups after it are
// dereferenced directly.
TEST_F(PlayerTest, TheGlobalStatisticIsMarkedGlobalAndTheLevelsOneIsNot)
{
    player->AddMoney(5);
    EXPECT_TRUE(level.statistics.FindStatistic(CStr("GDP"))->m_global);
    EXPECT_FALSE(level.statistics.FindStatistic(CStr("GDPr1m1"))->m_global);
}

// Duplicates are allowed and removal takes the first match: key, map, key becomes map, key. Names
// are compared with case. Each successful addition posts one message, while a refused call returns
// 0, logs its reason, posts nothing and leaves the list as it was.
TEST_F(PlayerTest, QuestItemsAreKeptByNameInOrder)
{
    KernelLog log;
    EXPECT_EQ(1, player->AddQuestItem(CStr("key")));
    EXPECT_EQ(1, player->AddQuestItem(CStr("map")));  // a kind of quest item
    EXPECT_EQ(1, player->AddQuestItem(CStr("key")));
    EXPECT_EQ(3u, level.messages.Of(APPMSG_PLAYER_QUEST_ITEMS).size());
    EXPECT_EQ(1, player->RemoveQuestItem(CStr("key")));
    ASSERT_EQ(2u, player->GetQuestItems().size());
    EXPECT_STREQ("map", player->GetQuestItems()[0].c_str());
    EXPECT_STREQ("key", player->GetQuestItems()[1].c_str());
    EXPECT_TRUE(player->IsQuestItemPresent(CStr("key")));
    EXPECT_FALSE(player->IsQuestItemPresent(CStr("KEY")));

    // From here on every call is refused, so the list must still be empty at the end of the test.
    level.messages.all.clear();
    EXPECT_EQ(0, player->AddQuestItem(CStr("helmet")));
    EXPECT_TRUE(log.Contains("Player::AddQuestItem error - invalid resource for quest item with prototype helmet: ARMOR"));
    EXPECT_EQ(0, player->AddQuestItem(CStr("nothing")));
    EXPECT_TRUE(log.Contains("Player::AddQuestItem error - cannot find prototype for prototype nothing"));
    EXPECT_EQ(0, player->RemoveQuestItem(CStr("helmet")));
    EXPECT_TRUE(log.Contains("Player::RemoveQuestItem error - quest item with prototype helmet does not exist"));
    EXPECT_EQ(2u, player->GetQuestItems().size());
    EXPECT_TRUE(level.messages.Of(APPMSG_PLAYER_QUEST_ITEMS).empty());
}

// The number in a generated name counts only the vehicles that had no name, so the third vehicle
// gets _1, not _2. Replacing a vehicle with false as the second argument detaches the old one but
// leaves it in the level, which is why the first car can still be looked up at the end.
TEST_F(PlayerTest, UnnamedVehiclesAreNamedInTurnAndANamedOneKeepsItsName)
{
    const int first = level.Create("car");
    const int named = level.Create("car", "Rover");
    const int second = level.Create("car");
    player->SetVehicle(first, false);
    EXPECT_EQ("PlayerVehicle_" + std::to_string(player->GetId()) + "_0", level.Car(first)->GetName().c_str());
    player->SetVehicle(named, false);
    EXPECT_STREQ("Rover", level.Car(named)->GetName().c_str());
    player->SetVehicle(second, false);
    EXPECT_EQ("PlayerVehicle_" + std::to_string(player->GetId()) + "_1", level.Car(second)->GetName().c_str());
    EXPECT_EQ(2, player->GetNumVehicleWithoutName());
    EXPECT_EQ(second, player->GetVehicleId());
    EXPECT_EQ(player->GetId(), level.Car(second)->GetParentId());
    EXPECT_EQ(-1, level.Car(first)->GetParentId());
    EXPECT_FALSE(level.Car(first)->playerVehicle);
}

// Follows one vehicle through attaching and detaching. The interface message is there as soon as
// SetVehicle returns, whereas the subscribers' event and the radio manager's own subscriptions to
// the vehicle are checked only after Deliver has run.
TEST_F(PlayerTest, AttachingAndDetachingTellTheInterfaceTheSubscribersAndTheRadio)
{
    ASSERT_NE(nullptr, player->GetRadioManager());
    const int radio = player->GetRadioManagerId();
    const int watcher = level.Create("thing", "watcher");
    player->Subscribe(GE_PLAYER_VEHICLE_CHANGED, watcher);
    level.Deliver();  // the radio manager's own subscription to the player
    ASSERT_EQ(1u, player->GetEventRecipients().size());
    // The two recipients are the watcher and the radio manager, both under the same event.
    EXPECT_EQ(2u, player->GetEventRecipients()[0].m_recipients.size());
    const int car = level.Create("car");
    level.messages.all.clear();
    test::TestThing::Journal().clear();
    player->SetVehicle(car, false);
    ASSERT_EQ(1u, level.messages.Of(APPMSG_PLAYER_VEHICLE_CHANGED).size());
    EXPECT_TRUE(level.messages.Of(APPMSG_PLAYER_VEHICLE_CHANGED)[0].sent);
    level.Deliver();
    // The journal writes an entry as "receiver id:event id"; exactly one such entry means the
    // watcher was told once.
    const std::string changed = std::to_string(watcher) + ":" + std::to_string(GE_PLAYER_VEHICLE_CHANGED);
    EXPECT_EQ(1, std::count(test::TestThing::Journal().begin(), test::TestThing::Journal().end(), changed));
    // The radio manager listens to the vehicle's death, then its broken parts.
    const Obj::EventRecipientTable& table = level.Car(car)->GetEventRecipients();
    ASSERT_EQ(2u, table.size());
    EXPECT_EQ(GE_OBJECT_DIE, table[0].m_eventId);
    EXPECT_EQ(GE_PART_BROKEN, table[1].m_eventId);
    EXPECT_EQ(std::vector<int>{radio}, std::vector<int>(table[1].m_recipients.begin(), table[1].m_recipients.end()));
    test::TestCar* vehicle = level.Car(car);
    EXPECT_TRUE(vehicle->playerVehicle);
    EXPECT_EQ(0, vehicle->moveStatus);
    EXPECT_EQ(0, vehicle->drivingMode);

    level.messages.all.clear();
    // Switched on by hand so that the detaching below has something to switch off.
    vehicle->horn = true;
    // The watcher is a subscriber, not a child, so the call must return false and leave the
    // interface undisturbed.
    EXPECT_FALSE(player->RemoveChild(level.Find("watcher")));
    EXPECT_TRUE(level.messages.all.empty());
    EXPECT_TRUE(player->RemoveChild(vehicle));
    EXPECT_EQ(1u, level.messages.Of(APPMSG_PLAYER_VEHICLE_CHANGED).size());
    EXPECT_FALSE(vehicle->horn);
    EXPECT_FALSE(vehicle->playerVehicle);
    EXPECT_EQ(-1, player->GetVehicleId());
    EXPECT_EQ(-1, vehicle->GetParentId());
    EXPECT_EQ(nullptr, player->GetVehicle());
}

// With true as the second argument the old vehicle is removed from the level once its belong and
// god mode have gone to the new one; god mode is also taken off the old vehicle.
TEST_F(PlayerTest, SetVehicleCarriesBelongAndGodModeAndTheSameIdChangesNothing)
{
    const int oldCar = level.Create("car");
    const int newCar = level.Create("car");
    player->SetVehicle(oldCar, false);
    level.Car(oldCar)->SetBelong(3);
    level.Car(oldCar)->godMode = true;
    player->SetVehicle(newCar, true);
    EXPECT_EQ(3, level.Car(newCar)->GetBelong());
    EXPECT_TRUE(level.Car(newCar)->godMode);
    EXPECT_FALSE(level.Car(oldCar)->godMode);
    EXPECT_TRUE(level.Car(oldCar)->IsRemoved());

    level.messages.all.clear();
    // Passing true with the current id is the risky combination: without the early way out for an
    // equal id, the player would remove the very vehicle it keeps.
    player->SetVehicle(newCar, true);
    EXPECT_EQ(newCar, player->GetVehicleId());
    EXPECT_EQ(level.Car(newCar), player->GetVehicle());
    EXPECT_FALSE(level.Car(newCar)->IsRemoved());
    EXPECT_TRUE(level.messages.all.empty());

    // A dead vehicle leaves the player through its death event.
    player->ProcessEvent(Event(GE_OBJECT_DIE, newCar));
    EXPECT_EQ(-1, player->GetVehicleId());
    // Health is read from the vehicle, so it falls to 0 as soon as the player has none.
    EXPECT_FLOAT_EQ(0.0f, player->GetHealth());
}

// Without a vehicle the readings are 0 and items are refused, since the player has no store of its
// own. Fuel also reads 0 when the vehicle is there but lacks its chassis.
TEST_F(PlayerTest, ReadingsComeFromTheVehicle)
{
    EXPECT_FLOAT_EQ(0.0f, player->GetMaxFuel());
    EXPECT_FALSE(player->AddItemsToRepository(CStr("key"), 1));
    const int car = level.Create("car");
    player->SetVehicle(car, false);
    EXPECT_FLOAT_EQ(100.0f, player->GetHealth());
    EXPECT_FLOAT_EQ(80.0f, player->GetMaxFuel());
    EXPECT_TRUE(player->AddItemsToRepository(CStr("key"), 1));
    level.Car(car)->hasChassis = false;
    EXPECT_FLOAT_EQ(0.0f, player->GetFuel());
}

// Saves a player, loads the result into a second one and saves that; the two texts must match to
// the letter. Then it checks how the list of quest item names is read when it has extra spaces or
// a name that is not a quest item.
TEST_F(PlayerTest, SaveLoadSaveIsIdenticalAndTwoSpacesStillSeparateTwoNames)
{
    player->AddQuestItem(CStr("key"));
    player->AddQuestItem(CStr("map"));
    SetMoney(250);
    player->SetVehicle(level.Create("car"), false);
    player->ProcessEvent(Event(GE_UNDER_ATTACK));
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // The runtime element is nested in the object's element but returned beside it, because
    // LoadFromXML and LoadRuntimeFromXML are each given their own element.
    auto save = [&](Player* p) {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        p->ResetSavedFlag();
        p->SaveToXML(doc.get(), element.get());
        ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        p->SaveRuntimeToXML(doc.get(), runtime.get());
        element->AppendChild(runtime.get());
        return std::make_pair(element, runtime);
    };
    auto first = save(player);
    doc->AppendChild(first.first.get());
    const std::string one = test::Save(doc.get());
    EXPECT_NE(std::string::npos, one.find("PrototypeNames=\"key map\"")) << one;
    // The one unnamed car used up suffix 0, so the counter stands at 1. It has to survive loading,
    // or the next unnamed vehicle would get a name already handed out.
    EXPECT_NE(std::string::npos, one.find("NumVehicleWithoutName=\"1\"")) << one;

    Player* loaded = level.MakePlayer("loaded");
    ASSERT_TRUE(loaded->LoadFromXML(doc.get(), first.first.get()));
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), first.second.get()));
    // The first element leaves the document before the second goes in, so both texts are of a
    // document with a single object.
    doc->RemoveChild(first.first.get());
    auto second = save(loaded);
    doc->AppendChild(second.first.get());
    EXPECT_EQ(one, test::Save(doc.get()));

    ref_ptr<XmlDocument> spaced = test::Parse("<Object><QuestItems PrototypeNames=\"key  map \" /></Object>");
    ref_ptr<XmlNode> element = test::Cursor(spaced.get());
    spaced->FirstChild(element.get(), "Object");
    KernelLog log;
    ASSERT_TRUE(loaded->LoadFromXML(spaced.get(), element.get()));
    // The doubled and the trailing space yield no empty names. The count also shows that loading
    // replaces the list: the player already held key and map, and appending would give 4.
    EXPECT_EQ(2u, loaded->GetQuestItems().size());
    ref_ptr<XmlDocument> bad = test::Parse("<Object><QuestItems PrototypeNames=\"helmet key\" /></Object>");
    ref_ptr<XmlNode> badElement = test::Cursor(bad.get());
    bad->FirstChild(badElement.get(), "Object");
    // One bad name does not fail the load: helmet is logged and skipped, and key after it is still
    // added.
    ASSERT_TRUE(loaded->LoadFromXML(bad.get(), badElement.get()));
    EXPECT_EQ(1u, loaded->GetQuestItems().size());
    EXPECT_TRUE(log.Contains("Player::LoadFromXML error - fail to add quest item for prototype helmet"));
}

// The model and the skin come from the ModelFile and SkinNum attributes of the "player" prototype
// in PlayerLevel. Looking up "Money" by name relies on RegisterPropertyNames, which the level's
// constructor calls.
TEST_F(PlayerTest, ThePrototypeKeysAndThePropertiesReadBack)
{
    AIParam value;
    EXPECT_EQ(PropertyIds::Money, player->GetPropertyId("Money"));
    ASSERT_TRUE(player->GetPropertyValueById(PropertyIds::ModelName, value));
    EXPECT_STREQ("hero", value.ToString().c_str());
    ASSERT_TRUE(player->GetPropertyValueById(PropertyIds::skin, value));
    EXPECT_STREQ("2", value.ToString().c_str());
    ASSERT_TRUE(player->GetDefaultPropertyValueById(PropertyIds::cfg, value));
    EXPECT_STREQ("0", value.ToString().c_str());  // a negative CfgNum is ignored
    EXPECT_STREQ("saves\\__tmp__save\\", player->GetSaveFolder().c_str());
}

}  // namespace
