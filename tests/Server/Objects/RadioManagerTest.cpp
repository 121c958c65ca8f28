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
    PLAYER = 1,
    NEUTRAL = 2,
    ENEMY = 3,
    ENEMY2 = 4,
};

typedef std::tuple<int, int, std::string> Phrase;  // kind, belong, key

class RadioManagerTest : public ::testing::Test
{
protected:
    RadioManagerTest() : player(level.MakePlayer())
    {
        player->SetBelong(PLAYER);
        radio = player->GetRadioManager();
        level.Relate(PLAYER, NEUTRAL, 2);
        level.Relate(PLAYER, ENEMY, 1);
        level.Relate(PLAYER, ENEMY2, 1);
        level.Relate(NEUTRAL, ENEMY, 1);
        level.Relate(ENEMY, ENEMY2, 3);
        level.Relate(NEUTRAL, ENEMY2, 2);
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
    std::vector<Phrase> Phrases() const
    {
        std::vector<Phrase> out;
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
        std::vector<Phrase> phrases;
    } cases[] = {
        {"a neutral dies, with an enemy and a neutral linked",
         [&] {
             test::TestCar* dead = Car(NEUTRAL);
             dead->health = 0.0005f;
             dead->linked = {Car(ENEMY), Car(NEUTRAL), dead};
             radio->ProcessEvent(Event(GE_OBJECT_DIE, dead->GetId()));
         },
         {Phrase(0, NEUTRAL, "neutral_self_died"), Phrase(0, ENEMY, "enemy_enemy_died"),
          Phrase(0, NEUTRAL, "neutral_neutral_died")}},
        {"an enemy dies without a chassis, an enemy of the player friendly to it linked",
         [&] {
             test::TestCar* dead = Car(ENEMY);
             dead->hasChassis = false;
             dead->linked = {Car(ENEMY2)};
             radio->ProcessEvent(Event(GE_OBJECT_DIE, dead->GetId()));
         },
         {Phrase(0, ENEMY, "enemy_self_died"), Phrase(0, ENEMY2, "enemy_neutral_died")}},
        {"a death with health above 0.001 says nothing",
         [&] {
             test::TestCar* alive = Car(NEUTRAL);
             alive->health = 0.002f;
             radio->ProcessEvent(Event(GE_OBJECT_DIE, alive->GetId()));
         },
         {}},
        {"a dead thing that is no vehicle says nothing",
         [&] { radio->ProcessEvent(Event(GE_OBJECT_DIE, level.Create("thing"))); }, {}},
        {"an enemy's part breaks, one hostile and one friendly vehicle linked",
         [&] {
             test::TestCar* broken = Car(ENEMY);
             broken->linked = {Car(NEUTRAL), Car(ENEMY2)};
             radio->ProcessEvent(Event(GE_PART_BROKEN, broken->GetId()));
         },
         {Phrase(2, ENEMY, "enemy_self_broken"), Phrase(2, ENEMY, "neutral_enemy_broken")}},
        {"the player attacks a neutral twice: one phrase",
         [&] {
             test::TestCar* hit = Car(NEUTRAL);
             hit->Subscribe(GE_UNDER_ATTACK, radio->GetId());
             const int me = player->GetId();
             radio->ProcessEvent(Event(GE_UNDER_ATTACK, hit->GetId(), me));
             level.Deliver();
             hit->SendEvent(GE_UNDER_ATTACK, 0.0f, AIParam(), AIParam());
             level.Deliver();
         },
         {Phrase(3, NEUTRAL, "neutral_player_hit_me")}},
        {"another attacker says nothing",
         [&] {
             test::TestCar* hit = Car(NEUTRAL);
             radio->ProcessEvent(Event(GE_UNDER_ATTACK, hit->GetId(), Car(ENEMY)->GetId()));
         },
         {}},
        {"the player attacking an enemy says nothing",
         [&] { radio->ProcessEvent(Event(GE_UNDER_ATTACK, Car(ENEMY)->GetId(), player->GetId())); }, {}},
        {"an enemy notices the player: two phrases",
         [&] { radio->ProcessEvent(Event(GE_NOTICE_SOMEONE, Car(ENEMY)->GetId(), player->GetId())); },
         {Phrase(1, PLAYER, "neutral_first_see_other"), Phrase(1, ENEMY, "enemy_first_see_other")}},
        {"a neutral notices the player: one phrase",
         [&] { radio->ProcessEvent(Event(GE_NOTICE_SOMEONE, Car(NEUTRAL)->GetId(), player->GetId())); },
         {Phrase(1, NEUTRAL, "neutral_first_see_other")}},
        {"an enemy noticing someone else says nothing",
         [&] { radio->ProcessEvent(Event(GE_NOTICE_SOMEONE, Car(ENEMY)->GetId(), Car(NEUTRAL)->GetId())); }, {}},
        {"a relation turned hostile towards the player",
         [&] { radio->ProcessEvent(Event(GE_RELATION_CHANGED, Car(NEUTRAL)->GetId(), PLAYER)); },
         {Phrase(4, NEUTRAL, "neutral_player_become_enemy")}},
        {"a relation change about another belong says nothing",
         [&] { radio->ProcessEvent(Event(GE_RELATION_CHANGED, Car(NEUTRAL)->GetId(), ENEMY)); }, {}},
        {"the vehicle change resets", [&] { radio->ProcessEvent(Event(GE_PLAYER_VEHICLE_CHANGED, player->GetId())); },
         {Phrase(0, -1, "")}},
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
    test::TestCar* enemy = Car(ENEMY);
    enemy->Subscribe(GE_UNDER_ATTACK, radio->GetId());
    enemy->Subscribe(GE_RELATION_CHANGED, radio->GetId());
    radio->ProcessEvent(Event(GE_UNDER_ATTACK, enemy->GetId(), Car(NEUTRAL)->GetId()));
    radio->ProcessEvent(Event(GE_RELATION_CHANGED, enemy->GetId(), ENEMY));  // not about the player: kept
    level.Deliver();
    enemy->PurgeEventRecipients();
    ASSERT_EQ(1u, enemy->GetEventRecipients().size());
    EXPECT_EQ(GE_RELATION_CHANGED, enemy->GetEventRecipients()[0].m_eventId);
    radio->ProcessEvent(Event(GE_RELATION_CHANGED, enemy->GetId(), PLAYER));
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
    EXPECT_EQ(std::vector<Phrase>{Phrase(0, -1, "")}, Phrases());
}

}  // namespace
