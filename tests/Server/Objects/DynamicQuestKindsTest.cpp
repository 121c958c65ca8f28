// The five dynamic-quest kinds: their rewards, what completes and what
// forgets each, the convoy's distance watch and set-up failures, the peace
// price, the hunt season, a map passage over one quest of each kind, and
// the destroy quests' pool of target names.
#include "DynamicQuestTestSupport.h"

#include "Server/IntersectionManager.h"
#include "Server/PassageData.h"
#include "Server/Relationship.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using test::FullMessageHost;
using test::QuestCar;
using test::QuestPlace;
using test::QuestTown;

// Plays dynamic quests from offer through take to completion or forgetting and compares status,
// money, subscriptions and the events that reach the player. The fixture supplies a player with a
// car, a friendly town as the hirer and an enemy car as the usual target; derived fixtures add a
// caravan with its place, hunts of a chosen reward, and nodes of target names. Events wait in a
// queue until Frame delivers them, whereas Run calls a quest's Update directly with a fixed time
// step. Relations, the player's money and the name pool carry over from one case to the next, so
// loops and tests set them afresh before relying on them.
class DynamicQuestKindsTest : public ::testing::Test, public test::QuestLevel
{
protected:
    void SetUp() override
    {
        player = MakeDriver(1000, 500);
        town = MakeTown("Bree", kFriendBelong);
        // 3000 and 4000 are the short sides of a 3-4-5 triangle, which puts the car exactly 5000
        // from the origin.
        bandit = MakeCar("Bandit", kEnemyBelong, 300, CVector(3000, 0, 4000));
    }
    // Runs the quest's own update for the seconds in steps of dt.
    static void Run(Obj* quest, float seconds, float dt = 0.5f)
    {
        // Adding 0.5 rounds to the nearest whole number of frames; a bare cast would lose a frame
        // when the quotient falls just below a whole number. 19.5 seconds at 0.5 make 39 updates.
        for (int frames = int(seconds / dt + 0.5f); frames > 0; --frames)
            quest->Update(dt, 0);
    }
    // Takes the quest and settles the subscriptions and events.
    template <class T>
    T* Taken(T* quest)
    {
        quest->Take();
        Frame();
        return quest;
    }
    // The notice message serves several events, told apart by its first parameter, so the lost
    // convoys are filtered out by it.
    std::vector<FullMessageHost::Full> ConvoyLost() const
    {
        std::vector<FullMessageHost::Full> out;
        for (const FullMessageHost::Full& m : Messages(APPMSG_DYNAMIC_QUEST_NOTICE))
            if (m.p1 == DQ_NOTICE_CONVOY_LOST)
                out.push_back(m);
        return out;
    }

    Player* player = nullptr;
    QuestTown* town = nullptr;
    QuestCar* bandit = nullptr;
};

// ---- rewards

TEST_F(DynamicQuestKindsTest, EachKindPricesItsJobByItsFormula)
{
    // The player: 1000 money and a car worth 500 at the origin; the town
    // stands at the origin, the bandit 5000 away and worth 300.
    QuestCar* cheap = MakeCar("Cheap", kEnemyBelong, 10, CVector(5, 0, 0));
    // The cheap car, worth 10 and 5 away, falls below the minimum both times: 0.5 x 10 = 5 for the
    // destroy and 5 x 0.001 x 500 x 2 = 5 for the reach, each raised to 10. The hunt counts money
    // and car together: 0.1 x (1000 + 500) = 150.
    struct Case
    {
        const char* what;
        int kind;
        Obj* target;
        int expected;
    } cases[] = {
        {"destroy: 0.5 of the target's worth", DYNAMIC_QUEST_DESTROY, bandit, 150},
        {"destroy: at least MinReward", DYNAMIC_QUEST_DESTROY, cheap, 10},
        {"reach: 5000 x 0.001 x 500 x 2", DYNAMIC_QUEST_REACH, bandit, 5000},
        {"reach: at least MinReward", DYNAMIC_QUEST_REACH, cheap, 10},
        {"convoy: 5000 x 0.001 x 500 x 3", DYNAMIC_QUEST_CONVOY, bandit, 7500},
        {"peace: a quarter of 1000, negative", DYNAMIC_QUEST_PEACE, bandit, -250},
        {"hunt: 0.1 of money and car", DYNAMIC_QUEST_HUNT, bandit, 150},
    };
    for (const Case& c : cases)
    {
        DynamicQuest* quest = NewQuest<DynamicQuest>(c.kind, c.target, town);
        ASSERT_NE(nullptr, quest) << c.what;
        EXPECT_EQ(c.expected, quest->ComputeReward()) << c.what;
        // Peace is left out because its stored reward is not the price until the quest is taken.
        if (c.kind != DYNAMIC_QUEST_PEACE)
        {
            EXPECT_EQ(c.expected, quest->GetReward()) << c.what;
        }
    }
    // Without a player vehicle every kind asks nothing.
    player->SetVehicleByPrototype(-1, false);
    // The minimum does not apply here: the cheap target gives 0 as well, not 10.
    for (const Case& c : cases)
        EXPECT_EQ(0, NewQuest<DynamicQuest>(c.kind, c.target, town)->ComputeReward()) << c.what;
}

TEST_F(DynamicQuestKindsTest, HugeWorthsClampToTheLargestRewardInsteadOfWrapping)
{
    // A worth above the int range reads as unsigned, so the product is
    // about 4.3e10 for the reach and 2.1e9 for the destroy.
    Obj* vehicle = player->GetVehicle();
    // Read as unsigned, -1 is 4294967295, the largest worth there can be.
    dynamic_cast<QuestCar*>(vehicle)->worth = -1;
    bandit->worth = -1;
    EXPECT_EQ(std::numeric_limits<int>::max(),
              NewQuest<DynamicQuest>(DYNAMIC_QUEST_REACH, bandit, town)->ComputeReward());
    EXPECT_EQ(std::numeric_limits<int>::max(),
              NewQuest<DynamicQuest>(DYNAMIC_QUEST_CONVOY, bandit, town)->ComputeReward());
    // 0.5 x 4294967295 = 2147483647.5, just over the largest int, so this is the edge at which
    // clamping begins.
    EXPECT_EQ(2147483647, NewQuest<DynamicQuest>(DYNAMIC_QUEST_DESTROY, bandit, town)->ComputeReward());
}

// ---- destroy

TEST_F(DynamicQuestKindsTest, DestroyForgetsATargetThatDiesBeforeTheTakeAndCompletesAfterIt)
{
    QuestCar* other = MakeCar("Other", kOtherEnemyBelong, 0, CVector(0, 0, 0));
    // The killer makes no difference to a taken quest; what counts is whether the death comes
    // before or after the take.
    struct Case
    {
        const char* what;
        bool taken;
        int killer;  // the last damage source
        int expected;
        int paid;
    } cases[] = {
        {"dies offered", false, player->GetVehicleId(), DQ_FORGOTTEN, 0},
        {"killed by the player", true, player->GetVehicleId(), DQ_COMPLETE, 150},
        {"killed by someone else", true, other->GetId(), DQ_COMPLETE, 150},
    };
    for (const Case& c : cases)
    {
        // Each case needs its own car, as the one before is dead. Its worth of 300 gives the
        // reward of 150.
        QuestCar* target = MakeCar("", kEnemyBelong, 300, CVector(0, 0, 0));
        DynamicQuestDestroy* quest = NewQuest<DynamicQuestDestroy>(DYNAMIC_QUEST_DESTROY, target, town);
        Frame();
        // The quest listens for the target's death from the offer on, not from the take; otherwise
        // the first case could not be forgotten through the event.
        EXPECT_EQ(std::vector<int>({GE_OBJECT_DIE}), Subscriptions(quest->GetId(), target->GetId())) << c.what;
        if (c.taken)
            Taken(quest);
        // Read after the take, so that the difference is the payment for the death alone.
        const int money = player->GetMoney();
        target->SetLastDamageSource(c.killer);
        target->MarkDead();
        Frame();
        EXPECT_EQ(c.expected, quest->GetStatus()) << c.what;
        // A forgotten quest is removed at once, a completed one is not.
        EXPECT_EQ(c.expected == DQ_FORGOTTEN, quest->IsRemoved()) << c.what;
        EXPECT_EQ(money + c.paid, player->GetMoney()) << c.what;
        // Unsubscribing goes through the queue too, so it shows one frame after the quest has
        // ended.
        Frame();
        EXPECT_EQ(std::vector<int>({GE_OBJECT_DIE}),
                  Subscriptions(quest->GetId(), target->GetId(), GE_UNSUBSCRIBE))
            << c.what;
    }
}

TEST_F(DynamicQuestKindsTest, DestroyIsForgottenInTheFrameAfterItsReasonGoes)
{
    struct Case
    {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the level, hirer and
        // target are passed in as arguments.
        void (*change)(test::QuestLevel&, QuestTown*, QuestCar*);
    } cases[] = {
        {"still enemies", [](test::QuestLevel&, QuestTown*, QuestCar*) {}},
        {"no longer enemies",
         [](test::QuestLevel& level, QuestTown* hirer, QuestCar* target) {
             // 2 is the tolerance of neutral sides, 1 that of enemies, as the peace test also has
             // it.
             level.Relate(hirer->GetBelong(), target->GetBelong(), 2);
         }},
        {"hirer dead", [](test::QuestLevel&, QuestTown* hirer, QuestCar*) { hirer->MarkDead(); }},
        {"target gone", [](test::QuestLevel&, QuestTown*, QuestCar* target) { target->Remove(); }},
    };
    for (const Case& c : cases)
    {
        QuestTown* hirer = MakeTown("", kFriendBelong);
        QuestCar* target = MakeCar("", kEnemyBelong, 300, CVector(0, 0, 0));
        DynamicQuestDestroy* quest = NewQuest<DynamicQuestDestroy>(DYNAMIC_QUEST_DESTROY, target, hirer);
        // A first update without any change has to leave the offer standing, so that a later
        // forgetting can be put down to the change.
        quest->Update(0.1f, 0);
        ASSERT_EQ(DQ_NOT_TAKEN, quest->GetStatus()) << c.what;
        c.change(*this, hirer, target);
        // Lets a removal take hold before the quest looks for its hirer and target again.
        theObjects->ProcessQueues();
        quest->Update(0.1f, 0);
        // The expectation hangs on the row's text, so renaming the first row changes what the test
        // demands.
        const bool forgotten = std::string(c.what) != "still enemies";
        EXPECT_EQ(forgotten ? DQ_FORGOTTEN : DQ_NOT_TAKEN, quest->GetStatus()) << c.what;
        // The second row makes the sides neutral. Without setting them back, the quests of the
        // later rows would be forgotten in their first update.
        Relate(kFriendBelong, kEnemyBelong, 1);
    }
}

// ---- reach

TEST_F(DynamicQuestKindsTest, ReachCompletesOnlyWhenThePlayersVehicleEntersAfterTheTake)
{
    QuestTown* target = MakeTown("Rivendell", kFriendBelong);
    QuestCar* caravan = MakeCar("", kFriendBelong, 0, CVector(0, 0, 0));
    DynamicQuestReach* quest = NewQuest<DynamicQuestReach>(DYNAMIC_QUEST_REACH, target, town);
    Frame();
    EXPECT_EQ(std::vector<int>({GE_OBJECT_ENTERS_LOCATION}), Subscriptions(quest->GetId(), target->GetId()));
    const int playerVehicle = player->GetVehicleId();
    // The place sends the event itself, with the entering vehicle as the first parameter; Frame
    // then delivers it to the subscribed quest.
    auto enter = [&](int vehicleId) {
        target->SendEvent(GE_OBJECT_ENTERS_LOCATION, 0.0f, test::QuestId(vehicleId), test::QuestId(1));
        Frame();
    };
    // The quest is subscribed while it is still an offer, so the player's entry does reach it here
    // and has to be ignored.
    enter(playerVehicle);
    EXPECT_EQ(DQ_NOT_TAKEN, quest->GetStatus());
    Taken(quest);
    // Once the quest runs, the status no longer shields it: now the vehicle's id has to be
    // compared with the player's.
    enter(caravan->GetId());
    EXPECT_EQ(DQ_PROCESSING, quest->GetStatus());
    const int money = player->GetMoney();
    enter(playerVehicle);
    EXPECT_EQ(DQ_COMPLETE, quest->GetStatus());
    EXPECT_EQ(money + quest->GetReward(), player->GetMoney());
    // The unsubscription asked for on completion is processed in the following frame.
    Frame();
    EXPECT_EQ(std::vector<int>({GE_OBJECT_ENTERS_LOCATION}),
              Subscriptions(quest->GetId(), target->GetId(), GE_UNSUBSCRIBE));
}

TEST_F(DynamicQuestKindsTest, ReachForgetsAGoneOrRuinedTarget)
{
    for (bool ruin : {true, false})
    {
        QuestTown* target = MakeTown("", kFriendBelong);
        DynamicQuestReach* quest = Taken(NewQuest<DynamicQuestReach>(DYNAMIC_QUEST_REACH, target, town));
        quest->Update(0.1f, 0);
        ASSERT_EQ(DQ_PROCESSING, quest->GetStatus());
        // A ruined town still exists and can be found by its id, so its state has to be asked for;
        // a removed one is simply no longer found.
        if (ruin)
            target->ruined = true;
        else
            target->Remove();
        theObjects->ProcessQueues();
        quest->Update(0.1f, 0);
        EXPECT_EQ(DQ_FORGOTTEN, quest->GetStatus()) << ruin;
        // The comma runs Frame before the events are read, or the forgetting would still lie in
        // the queue. The brackets keep the macro from taking the comma as an argument separator.
        EXPECT_EQ(std::vector<int>({GE_DYNAMIC_QUEST_TAKEN, GE_DYNAMIC_QUEST_FORGOTTEN}),
                  (Frame(), PlayerEventsFrom(quest->GetId())))
            << ruin;
    }
}

// ---- convoy

class ConvoyTest : public DynamicQuestKindsTest
{
protected:
    // The base set-up goes first, since TakenConvoy hires from the town and player it makes.
    void SetUp() override
    {
        DynamicQuestKindsTest::SetUp();
        place = Get<QuestPlace>(Create("place", "crossroads"));
    }
    // A taken convoy whose caravan holds one car at the position.
    DynamicQuestConvoy* TakenConvoy(const CVector& carAt)
    {
        // Taking the quest makes the town spawn the caravan, so its id can be read only
        // afterwards.
        DynamicQuestConvoy* quest = Taken(NewQuest<DynamicQuestConvoy>(DYNAMIC_QUEST_CONVOY, place, town));
        caravan = Get<Team>(quest->GetCaravanId());
        // When no caravan was spawned, the car is left as it was, so tests assert the caravan
        // before they touch the car.
        if (caravan)
        {
            car = MakeCar("", kFriendBelong, 0, carAt);
            caravan->AddChild(car);
        }
        // Drops the messages of the take, so that ConvoyLost counts only what the test itself
        // brings about.
        messages.all.clear();
        return quest;
    }

    QuestPlace* place = nullptr;
    Team* caravan = nullptr;
    QuestCar* car = nullptr;
};

TEST_F(ConvoyTest, TakingItSendsACaravanToThePlaceAndWatchesIt)
{
    DynamicQuestConvoy* quest = TakenConvoy(CVector(10, 0, 0));
    ASSERT_NE(nullptr, caravan);
    EXPECT_EQ(std::vector<int>({place->GetId()}), town->spawnedTo);
    // The two ways a convoy can end by event: arrival completes it, death forgets it.
    EXPECT_EQ(std::vector<int>({GE_TARGET_REACHED, GE_OBJECT_DIE}),
              Subscriptions(quest->GetId(), caravan->GetId()));
}

TEST_F(ConvoyTest, APlayerTooFarForTheCriticalTimeLosesTheConvoy)
{
    // The player's car stands at the origin, so 150 is beyond the allowed 100 from the first
    // update on.
    DynamicQuestConvoy* quest = TakenConvoy(CVector(150, 0, 0));
    ASSERT_NE(nullptr, caravan);
    // 39 updates of 0.5 stop half a second short of the critical 20.
    Run(quest, 19.5f);
    EXPECT_EQ(DQ_PROCESSING, quest->GetStatus());
    EXPECT_FLOAT_EQ(19.5f, quest->GetTimePlayerIsTooFar());
    // Back within 100: the count starts again.
    car->position = CVector(90, 0, 0);
    // One update within range is enough to clear the whole count; it does not run down gradually.
    Run(quest, 0.5f);
    EXPECT_FLOAT_EQ(0.0f, quest->GetTimePlayerIsTooFar());
    car->position = CVector(150, 0, 0);
    Run(quest, 19.5f);
    EXPECT_EQ(DQ_PROCESSING, quest->GetStatus());
    EXPECT_TRUE(ConvoyLost().empty());
    // The last half second makes 19.5 + 0.5 = 20, and reaching the limit already counts as too
    // long.
    Run(quest, 0.5f);
    EXPECT_EQ(DQ_FORGOTTEN, quest->GetStatus());
    EXPECT_TRUE(quest->IsRemoved());
    ASSERT_EQ(1u, ConvoyLost().size());
    EXPECT_FALSE(ConvoyLost()[0].sent);
    // The quest lets go of its caravan when it ends, whether it was forgotten, as here, or
    // completed.
    EXPECT_EQ(-1, quest->GetCaravanId());
}

TEST_F(ConvoyTest, TheCaravansArrivalCompletesAndItsDeathForgets)
{
    DynamicQuestConvoy* arriving = TakenConvoy(CVector(10, 0, 0));
    ASSERT_NE(nullptr, caravan);
    const int money = player->GetMoney();
    // The event comes from the caravan, the object the quest has subscribed to; its parameters are
    // not needed.
    caravan->SendEvent(GE_TARGET_REACHED, 0.0f, AIParam(), AIParam());
    Frame();
    EXPECT_EQ(DQ_COMPLETE, arriving->GetStatus());
    EXPECT_EQ(money + arriving->GetReward(), player->GetMoney());
    EXPECT_EQ(-1, arriving->GetCaravanId());
    // The loss notice belongs to failure alone; an arrival must not raise it.
    EXPECT_TRUE(ConvoyLost().empty());

    // A second convoy, as the first is finished. TakenConvoy points caravan and car at the new
    // ones.
    DynamicQuestConvoy* dying = TakenConvoy(CVector(10, 0, 0));
    ASSERT_NE(nullptr, caravan);
    caravan->MarkDead();
    Frame();
    EXPECT_EQ(DQ_FORGOTTEN, dying->GetStatus());
    ASSERT_EQ(1u, ConvoyLost().size());
    EXPECT_EQ(0, ConvoyLost()[0].p2);
}

TEST_F(ConvoyTest, EachFailedTakeIsLoggedAndLeavesTheQuestRunningWithoutACaravan)
{
    QuestTown* withLocation = MakeTown("Dale", kFriendBelong);
    withLocation->caravanLocationId = place->GetId();
    QuestTown* withoutLocation = MakeTown("Esgaroth", kFriendBelong);
    // The rows fail one step further along each time: the hirer, the target's class, its
    // existence, the town's caravan place, and at last the spawning.
    struct Case
    {
        const char* what;
        Obj* target;
        int hirerId;
        bool canSpawn;
        std::vector<std::string> lines;
        int spawnedTo;  // the location the town was asked for, -1 none
    } cases[] = {
        {"no hirer", place, -1, true, {"Error: NULL town in OnTake for "}, -1},
        {"a car as target", bandit, town->GetId(), true, {"Error: invalid target for ", "Target: "}, -1},
        {"no target", nullptr, town->GetId(), true, {"Error: invalid target for ", "Target is NULL"}, -1},
        {"a town without caravan place", withoutLocation, town->GetId(), true, {"Error: targetLocation is NULL for "},
         -1},
        {"nothing spawned", withLocation, town->GetId(), false, {"Error: caravan was not spawned for "},
         place->GetId()},
    };
    for (const Case& c : cases)
    {
        // The quest is made with a good place and town and spoilt afterwards, so that the failure
        // arises in the take and not in the making.
        DynamicQuestConvoy* quest = NewQuest<DynamicQuestConvoy>(DYNAMIC_QUEST_CONVOY, place, town);
        quest->SetTargetId(c.target ? c.target->GetId() : -1);
        quest->SetHirerId(c.hirerId);
        town->canSpawn = c.canSpawn;
        town->spawnedTo.clear();
        // The log has to exist before Take, as it is to catch the lines written during the call.
        test::KernelLog log;
        quest->Take();
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.Contains(line)) << c.what << ": " << line;
        // A failed take still counts as taken: the errors are logged, but the status moves on to
        // running.
        EXPECT_EQ(DQ_PROCESSING, quest->GetStatus()) << c.what;
        EXPECT_EQ(-1, quest->GetCaravanId()) << c.what;
        // Only the last row gets as far as asking the town; the earlier failures stop before any
        // spawning.
        EXPECT_EQ(c.spawnedTo == -1 ? std::vector<int>() : std::vector<int>({c.spawnedTo}), town->spawnedTo)
            << c.what;
    }
    // A town with its caravan place sends the caravan there.
    town->canSpawn = true;
    // The last row left its request in the list and spawning switched off, and both would spoil
    // the good case.
    town->spawnedTo.clear();
    DynamicQuestConvoy* quest = Taken(NewQuest<DynamicQuestConvoy>(DYNAMIC_QUEST_CONVOY, withLocation, town));
    EXPECT_EQ(std::vector<int>({place->GetId()}), town->spawnedTo);
    EXPECT_NE(-1, quest->GetCaravanId());
}

// ---- peace

TEST_F(DynamicQuestKindsTest, PeaceTakesItsPriceAndMakesTheSidesNeutral)
{
    // The price is a quarter of the money but at least 100: 1000 / 4 = 250, while 200 / 4 = 50 is
    // raised to 100.
    struct Case
    {
        int money, price;
    } cases[] = {{1000, 250}, {200, 100}};
    for (const Case& c : cases)
    {
        // Money can only be shifted, not set, so the difference to the wanted sum is added.
        player->AddMoney(c.money - player->GetMoney());
        // The previous case ended in neutrality, so the sides are made enemies again.
        Relate(kPlayerBelong, kEnemyBelong, 1);
        DynamicQuestPeace* quest = NewQuest<DynamicQuestPeace>(DYNAMIC_QUEST_PEACE, bandit, town);
        // The same 25 for both sums of money: the offer does not follow the player's purse, and
        // Take replaces it with the negative price.
        EXPECT_EQ(25, quest->GetReward()) << c.money;
        // Clears what was delivered before, so that the list below holds the events of this take.
        noted.delivered.clear();
        quest->Take();
        Frame();
        EXPECT_EQ(c.money - c.price, player->GetMoney()) << c.money;
        EXPECT_EQ(-c.price, quest->GetReward()) << c.money;
        EXPECT_EQ(DQ_COMPLETE, quest->GetStatus()) << c.money;
        EXPECT_FLOAT_EQ(2.0f, g_Relationship->GetTolerance(kPlayerBelong, kEnemyBelong)) << c.money;
        // Completion comes before the taking, because peace is made inside Take and the quest is
        // already complete when the take is announced.
        EXPECT_EQ(std::vector<int>({GE_DYNAMIC_QUEST_COMPLETE, GE_DYNAMIC_QUEST_TAKEN}),
                  PlayerEventsFrom(quest->GetId()))
            << c.money;
    }
}

// ---- hunt

class HuntTest : public DynamicQuestKindsTest
{
protected:
    // The reward is set before the take and replaces the computed one, so that the payouts are
    // round numbers.
    DynamicQuestHunt* TakenHunt(int reward)
    {
        DynamicQuestHunt* hunt = NewQuest<DynamicQuestHunt>(DYNAMIC_QUEST_HUNT, bandit, town);
        hunt->SetReward(reward);
        return Taken(hunt);
    }
};

TEST_F(HuntTest, TheSeasonsEndPaysTheRewardOncePerKill)
{
    // The net gain is kills times reward: 1000 + 3 x 100 = 1300 and 1000 + 1 x 100 = 1100, while
    // no kills leave the money as it was. The empty purse shows that taking back never leads below
    // 0.
    struct Case
    {
        int kills, reward, money, expected;
    } cases[] = {
        {3, 100, 1000, 1300},
        {1, 100, 1000, 1100},
        {0, 100, 1000, 1000},
        // Without kills the paid reward goes back, as far as it is there.
        {0, 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        player->AddMoney(c.money - player->GetMoney());
        DynamicQuestHunt* hunt = TakenHunt(c.reward);
        for (int i = 0; i < c.kills; ++i)
            hunt->OnPlayerKill(kEnemyBelong);
        // The season lasts 60 seconds; 119 updates of 0.5 leave exactly one to go.
        Run(hunt, 59.5f);
        EXPECT_EQ(DQ_PROCESSING, hunt->GetStatus()) << c.kills;
        EXPECT_FLOAT_EQ(0.5f, hunt->GetTimeLeft());
        Run(hunt, 0.5f);
        EXPECT_EQ(DQ_COMPLETE, hunt->GetStatus()) << c.kills;
        EXPECT_EQ(c.expected, player->GetMoney()) << c.kills << " kills, " << c.money << " money";
        // The season is over: nothing more is paid.
        hunt->EndSeason();
        Run(hunt, 10.0f);
        EXPECT_EQ(c.expected, player->GetMoney()) << c.kills;
    }
}

TEST_F(HuntTest, OnlyKillsOfTheHirersEnemiesWhileItRunsCount)
{
    // This hunt stays an offer throughout, as the counterpart to the running one.
    DynamicQuestHunt* offered = NewQuest<DynamicQuestHunt>(DYNAMIC_QUEST_HUNT, bandit, town);
    offered->OnPlayerKill(kEnemyBelong);
    EXPECT_EQ(0, offered->GetKillCount());
    EXPECT_FLOAT_EQ(0.0f, offered->GetTimePassed());
    DynamicQuestHunt* hunt = TakenHunt(100);
    hunt->OnPlayerKill(kEnemyBelong);
    hunt->OnPlayerKill(kOtherEnemyBelong);  // the player's enemy, not the town's
    hunt->OnPlayerKill(kFriendBelong);
    EXPECT_EQ(1, hunt->GetKillCount());
    // The vehicles' death handling tells every hunt through the container.
    NotifyHuntQuestsOfKill(kEnemyBelong);
    EXPECT_EQ(2, hunt->GetKillCount());
    EXPECT_EQ(0, offered->GetKillCount());
}

TEST_F(HuntTest, LeavingTheMapPaysTheKillsOnceOrForgetsAnOfferedHunt)
{
    DynamicQuestHunt* hunt = TakenHunt(50);
    hunt->OnPlayerKill(kEnemyBelong);
    hunt->OnPlayerKill(kEnemyBelong);
    const int money = player->GetMoney();
    hunt->OnLeaveMap();
    EXPECT_EQ(DQ_COMPLETE, hunt->GetStatus());
    EXPECT_EQ(money + 100, player->GetMoney());
    // The hunt is complete after the first call, which guards against a second payment.
    hunt->OnLeaveMap();
    EXPECT_EQ(money + 100, player->GetMoney());
    // On leaving the map the stored reward becomes the total, 2 x 50 = 100, and the second call
    // must not multiply it again.
    EXPECT_EQ(100, hunt->GetReward());

    // A hunt never taken has earned nothing, so it is dropped instead of completed.
    DynamicQuestHunt* offered = NewQuest<DynamicQuestHunt>(DYNAMIC_QUEST_HUNT, bandit, town);
    offered->OnLeaveMap();
    EXPECT_EQ(DQ_FORGOTTEN, offered->GetStatus());
    EXPECT_TRUE(offered->IsRemoved());
}

TEST_F(HuntTest, HugePayoutsSaturateThePlayersMoney)
{
    // Starts at zero, so that the largest int can come from the payout alone.
    player->AddMoney(-player->GetMoney());
    // 2000000000 fits an int, whose limit is 2147483647, but two kills already go past it.
    DynamicQuestHunt* hunt = TakenHunt(2000000000);
    for (int i = 0; i < 3; ++i)
        hunt->OnPlayerKill(kEnemyBelong);
    // Ends the season by hand, without playing its 60 seconds.
    hunt->EndSeason();
    EXPECT_EQ(std::numeric_limits<int>::max(), player->GetMoney());

    // 3 kills x 2e9 left the map: the reward clamps instead of wrapping.
    player->AddMoney(-player->GetMoney());
    DynamicQuestHunt* leaving = TakenHunt(2000000000);
    for (int i = 0; i < 3; ++i)
        leaving->OnPlayerKill(kEnemyBelong);
    leaving->OnLeaveMap();
    EXPECT_EQ(std::numeric_limits<int>::max(), leaving->GetReward());
    EXPECT_EQ(std::numeric_limits<int>::max(), player->GetMoney());
}

TEST_F(HuntTest, TheTownLeavesOutHuntsWhileThePlayerHasTakenOne)
{
    DynamicQuestHunt* hunt = NewQuest<DynamicQuestHunt>(DYNAMIC_QUEST_HUNT, bandit, town);
    // While it is still on offer, the hunt is in the town's list; this shows that the empty list
    // below comes from the take.
    EXPECT_EQ(std::vector<int>({hunt->GetId()}), town->GetDynamicQuestIds());
    Taken(hunt);
    EXPECT_TRUE(player->IsHuntQuestTaken());
    EXPECT_TRUE(town->GetDynamicQuestIds().empty());
}

// ---- the map passage

TEST_F(ConvoyTest, AMapPassageEndsEachKindItsOwnWay)
{
    QuestTown* target = MakeTown("Rivendell", kFriendBelong);
    DynamicQuest* destroy = Taken(NewQuest<DynamicQuest>(DYNAMIC_QUEST_DESTROY, bandit, town));
    DynamicQuest* reach = Taken(NewQuest<DynamicQuest>(DYNAMIC_QUEST_REACH, target, town));
    DynamicQuest* convoy = TakenConvoy(CVector(10, 0, 0));
    // Stays an offer on purpose: taking it would complete it on the spot and leave nothing for the
    // passage to judge.
    DynamicQuest* peace = NewQuest<DynamicQuest>(DYNAMIC_QUEST_PEACE, bandit, town);
    DynamicQuestHunt* hunt = NewQuest<DynamicQuestHunt>(DYNAMIC_QUEST_HUNT, bandit, town);
    // Set before the take; with the two kills below the hunt pays 2 x 40 = 80.
    hunt->SetReward(40);
    Taken(hunt);
    hunt->OnPlayerKill(kEnemyBelong);
    hunt->OnPlayerKill(kEnemyBelong);
    // Read after every take, so that the passage alone accounts for the difference.
    const int money = player->GetMoney();
    PassageData passage(CStr("r2m1"));
    // Collecting the objects that pass over is what ends the quests; no Frame or Update is needed
    // in between.
    passage.CollectPassingObjects();
    EXPECT_EQ(DQ_FORGOTTEN, destroy->GetStatus());
    EXPECT_EQ(DQ_FORGOTTEN, reach->GetStatus());
    EXPECT_EQ(DQ_FORGOTTEN, convoy->GetStatus());
    // Of the five kinds peace alone is left untouched, neither forgotten nor removed.
    EXPECT_EQ(DQ_NOT_TAKEN, peace->GetStatus());
    EXPECT_FALSE(peace->IsRemoved());
    EXPECT_EQ(DQ_COMPLETE, hunt->GetStatus());
    EXPECT_EQ(money + 80, player->GetMoney());
}

// ---- the destroy quests' target names

class DestroyNamesTest : public DynamicQuestKindsTest
{
protected:
    // With null for the names the node gets no attribute at all, which is not the same as an empty
    // one. The node hangs in the given document, and the returned reference holds it as well.
    ref_ptr<XmlNode> NamesNode(XmlDocument* doc, const char* names)
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "TargetNamesForDestroy"));
        doc->AppendChild(node.get());
        if (names)
            node->SetAttribute("Names", names);
        return node;
    }
};

TEST_F(DestroyNamesTest, ThePoolReadsAndWritesItsNamesNode)
{
    IDestroyQuestNames& pool = DynamicQuestDestroy::TargetNames();
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // The double space and the one at the end must not produce empty names; the saved text below
    // has single spaces and none at the end.
    pool.LoadTargetNames(doc.get(), NamesNode(doc.get(), "Grim  Snaga Lurtz ").get());
    EXPECT_TRUE(pool.HasTargetNames());
    // A second document, so that the names found in it can only have been written by the pool.
    ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved = NamesNode(out.get(), nullptr);
    pool.SaveTargetNames(out.get(), saved.get());
    EXPECT_STREQ("Grim Snaga Lurtz", saved->GetAttribute("Names"));
    // A node without names empties the pool.
    pool.LoadTargetNames(doc.get(), NamesNode(doc.get(), nullptr).get());
    EXPECT_FALSE(pool.HasTargetNames());
}

TEST_F(DestroyNamesTest, TakingDrawsANameOutOfThePool)
{
    IDestroyQuestNames& pool = DynamicQuestDestroy::TargetNames();
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    pool.LoadTargetNames(doc.get(), NamesNode(doc.get(), "Grim Snaga Lurtz").get());
    // The draws after seed 1: 41, 18467, 6334, 26500, 19169.
    EngineSrand(1);
    // Uses up the 41, which would pick index 0 (41 x 3 >> 15 = 0); the next draw gives an index
    // above 0 and so shows the scaling.
    EngineRand();
    EXPECT_EQ(std::string("Snaga"), pool.TakeTargetName().c_str());  // 18467 x 3 >> 15 = 1
    EXPECT_EQ(std::string("Grim"), pool.TakeTargetName().c_str());   // 6334 x 2 >> 15 = 0
    EXPECT_TRUE(pool.HasTargetNames());
    // The last name still costs a draw, 26500, although there is nothing left to choose. That is
    // why the next line sees 19169.
    EXPECT_EQ(std::string("Lurtz"), pool.TakeTargetName().c_str());
    EXPECT_FALSE(pool.HasTargetNames());
    // An empty pool does not fail: it builds a name from a fixed word and the raw draw.
    EXPECT_EQ(std::string("DynamicQuestDestroyTarget19169"), pool.TakeTargetName().c_str());
}

TEST_F(DestroyNamesTest, TheSceneFileCarriesThePool)
{
    test::TempDir folder;
    // The scene reaches the pool through this registration, so it has to come before saving and
    // loading.
    DynamicScene::SetDestroyQuestNames(&DynamicQuestDestroy::TargetNames());
    DynamicQuestDestroy::GetTargetNames().assign({CStr("Grim"), CStr("Snaga")});
    DynamicScene scene;
    ASSERT_TRUE(scene.SaveToFile(folder.file("game.xml").c_str()));
    EXPECT_NE(std::string::npos, test::ReadText(folder.file("game.xml")).find("Names=\"Grim Snaga\""));
    // Empties the pool, and the level with it, so that the names checked below can have come only
    // from the file.
    DynamicQuestDestroy::GetTargetNames().clear();
    theObjects->RemoveAllObjects(true);
    // Starts the events afresh, now that the objects they referred to are gone.
    events.Init();
    ASSERT_TRUE(scene.LoadFromFile(folder.file("game.xml").c_str(), ObjectClassFilter()));
    EXPECT_EQ(2u, DynamicQuestDestroy::GetTargetNames().size());
    // The order of the names survives as well, which matters because a draw picks by index.
    EXPECT_EQ(std::string("Snaga"), DynamicQuestDestroy::GetTargetNames()[1].c_str());
}

}  // namespace
