// The radio manager: each handler's phrases, in order, for the belongs and
// relations around the player.
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Belongs: the player 1, a neutral 2, enemies 3 and 4.
enum
{
    BELONG_PLAYER = 1,
    BELONG_NEUTRAL = 2,
    BELONG_ENEMY = 3,
    BELONG_ENEMY2 = 4,
};

typedef std::tuple<int, int, std::string> RadioPhrase;  // kind, belong, key

class RadioManagerTest : public ::testing::Test
{
protected:
    RadioManagerTest() : player(level.MakePlayer())
    {
        player->SetBelong(BELONG_PLAYER);
        radio = player->GetRadioManager();
        level.Relate(BELONG_PLAYER, BELONG_NEUTRAL, 2);
        level.Relate(BELONG_PLAYER, BELONG_ENEMY, 1);
        level.Relate(BELONG_PLAYER, BELONG_ENEMY2, 1);
        level.Relate(BELONG_NEUTRAL, BELONG_ENEMY, 1);
        level.Relate(BELONG_ENEMY, BELONG_ENEMY2, 3);
        level.Relate(BELONG_NEUTRAL, BELONG_ENEMY2, 2);
    }
    test::TestCar* Car(int belong)
    {
        test::TestCar* car = level.Car(level.Create("car"));
        car->SetBelong(belong);
        return car;
    }
    GameEventRecord Event(int code, int sender, int param = -1) const
    {
        GameEventRecord event;
        event.m_eventId = code;
        event.m_senderId = sender;
        if (param != -1)
            event.m_param1.SetId(param);
        return event;
    }
    std::vector<RadioPhrase> Phrases() const
    {
        std::vector<RadioPhrase> out;
        for (const auto& m : level.messages.Of(APPMSG_RADIO_PHRASE))
            out.emplace_back(m.p2, m.p1, m.text);
        return out;
    }
    test::PlayerLevel level;
    Player* player;
    RadioManager* radio = nullptr;
};

TEST_F(RadioManagerTest, EachHandlerSaysItsPhrasesInOrder)
{
    ASSERT_NE(nullptr, radio);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<RadioPhrase> phrases;
    } cases[] = {
        {"a neutral dies, with an enemy and a neutral linked",
         [&] {
             test::TestCar* dead = Car(BELONG_NEUTRAL);
             dead->health = 0.0005f;
             dead->linked = {Car(BELONG_ENEMY), Car(BELONG_NEUTRAL), dead};
             radio->ProcessEvent(Event(GE_OBJECT_DIE, dead->GetId()));
         },
         {RadioPhrase(0, BELONG_NEUTRAL, "neutral_self_died"), RadioPhrase(0, BELONG_ENEMY, "enemy_enemy_died"),
          RadioPhrase(0, BELONG_NEUTRAL, "neutral_neutral_died")}},
        {"an enemy dies without a chassis, an enemy of the player friendly to it linked",
         [&] {
             test::TestCar* dead = Car(BELONG_ENEMY);
             dead->hasChassis = false;
             dead->linked = {Car(BELONG_ENEMY2)};
             radio->ProcessEvent(Event(GE_OBJECT_DIE, dead->GetId()));
         },
         {RadioPhrase(0, BELONG_ENEMY, "enemy_self_died"), RadioPhrase(0, BELONG_ENEMY2, "enemy_neutral_died")}},
        {"a death with health above 0.001 says nothing",
         [&] {
             test::TestCar* alive = Car(BELONG_NEUTRAL);
             alive->health = 0.002f;
             radio->ProcessEvent(Event(GE_OBJECT_DIE, alive->GetId()));
         },
         {}},
        {"a dead thing that is no vehicle says nothing",
         [&] { radio->ProcessEvent(Event(GE_OBJECT_DIE, level.Create("thing"))); }, {}},
        {"an enemy's part breaks, one hostile and one friendly vehicle linked",
         [&] {
             test::TestCar* broken = Car(BELONG_ENEMY);
             broken->linked = {Car(BELONG_NEUTRAL), Car(BELONG_ENEMY2)};
             radio->ProcessEvent(Event(GE_PART_BROKEN, broken->GetId()));
         },
         {RadioPhrase(2, BELONG_ENEMY, "enemy_self_broken"), RadioPhrase(2, BELONG_ENEMY, "neutral_enemy_broken")}},
        {"the player attacks a neutral twice: one phrase",
         [&] {
             test::TestCar* hit = Car(BELONG_NEUTRAL);
             hit->Subscribe(GE_UNDER_ATTACK, radio->GetId());
             const int me = player->GetId();
             radio->ProcessEvent(Event(GE_UNDER_ATTACK, hit->GetId(), me));
             level.Deliver();
             hit->SendEvent(GE_UNDER_ATTACK, 0.0f, AIParam(), AIParam());
             level.Deliver();
         },
         {RadioPhrase(3, BELONG_NEUTRAL, "neutral_player_hit_me")}},
        {"another attacker says nothing",
         [&] {
             test::TestCar* hit = Car(BELONG_NEUTRAL);
             radio->ProcessEvent(Event(GE_UNDER_ATTACK, hit->GetId(), Car(BELONG_ENEMY)->GetId()));
         },
         {}},
        {"the player attacking an enemy says nothing",
         [&] { radio->ProcessEvent(Event(GE_UNDER_ATTACK, Car(BELONG_ENEMY)->GetId(), player->GetId())); }, {}},
        {"an enemy notices the player: two phrases",
         [&] { radio->ProcessEvent(Event(GE_NOTICE_SOMEONE, Car(BELONG_ENEMY)->GetId(), player->GetId())); },
         {RadioPhrase(1, BELONG_PLAYER, "neutral_first_see_other"), RadioPhrase(1, BELONG_ENEMY, "enemy_first_see_other")}},
        {"a neutral notices the player: one phrase",
         [&] { radio->ProcessEvent(Event(GE_NOTICE_SOMEONE, Car(BELONG_NEUTRAL)->GetId(), player->GetId())); },
         {RadioPhrase(1, BELONG_NEUTRAL, "neutral_first_see_other")}},
        {"an enemy noticing someone else says nothing",
         [&] { radio->ProcessEvent(Event(GE_NOTICE_SOMEONE, Car(BELONG_ENEMY)->GetId(), Car(BELONG_NEUTRAL)->GetId())); }, {}},
        {"a relation turned hostile towards the player",
         [&] { radio->ProcessEvent(Event(GE_RELATION_CHANGED, Car(BELONG_NEUTRAL)->GetId(), BELONG_PLAYER)); },
         {RadioPhrase(4, BELONG_NEUTRAL, "neutral_player_become_enemy")}},
        {"a relation change about another belong says nothing",
         [&] { radio->ProcessEvent(Event(GE_RELATION_CHANGED, Car(BELONG_NEUTRAL)->GetId(), BELONG_ENEMY)); }, {}},
        {"the vehicle change resets", [&] { radio->ProcessEvent(Event(GE_PLAYER_VEHICLE_CHANGED, player->GetId())); },
         {RadioPhrase(0, -1, "")}},
    };
    for (const Case& c : cases)
    {
        level.messages.all.clear();
        c.act();
        EXPECT_EQ(c.phrases, Phrases()) << c.what;
    }
}

TEST_F(RadioManagerTest, AttacksAndRelationChangesUnsubscribeTheRadioFromTheSender)
{
    test::TestCar* enemy = Car(BELONG_ENEMY);
    enemy->Subscribe(GE_UNDER_ATTACK, radio->GetId());
    enemy->Subscribe(GE_RELATION_CHANGED, radio->GetId());
    radio->ProcessEvent(Event(GE_UNDER_ATTACK, enemy->GetId(), Car(BELONG_NEUTRAL)->GetId()));
    radio->ProcessEvent(Event(GE_RELATION_CHANGED, enemy->GetId(), BELONG_ENEMY));  // not about the player: kept
    level.Deliver();
    enemy->PurgeEventRecipients();
    ASSERT_EQ(1u, enemy->GetEventRecipients().size());
    EXPECT_EQ(GE_RELATION_CHANGED, enemy->GetEventRecipients()[0].m_eventId);
    radio->ProcessEvent(Event(GE_RELATION_CHANGED, enemy->GetId(), BELONG_PLAYER));
    level.Deliver();
    enemy->PurgeEventRecipients();
    EXPECT_TRUE(enemy->GetEventRecipients().empty());
}

TEST_F(RadioManagerTest, TheVehicleChangeReachesTheRadioThroughThePlayersEvent)
{
    level.Deliver();  // the radio's subscription to the player
    level.messages.all.clear();
    player->SetVehicle(level.Create("car"), false);
    level.Deliver();
    EXPECT_EQ(std::vector<RadioPhrase>{RadioPhrase(0, -1, "")}, Phrases());
}

}  // namespace
