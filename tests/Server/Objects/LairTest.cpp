// The lair: the spawn every two seconds into its defend and attack teams,
// the reserve's regrowth, its single death, its properties and failures,
// and the infection lair that never spawns.
#include "SettlementTestSupport.h"

#include "Server/Objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A lair that claims room for more vehicles than its teams take.
class RoomyLair : public Lair
{
public:
    explicit RoomyLair(const LairPrototypeInfo* info) : Lair(info) {}
    // The teams of the "lair" prototype take two vehicles together, so claiming ten keeps the
    // spawn going after both are full. SpawnFailuresAreLogged needs that to reach the mismatch
    // report.
    int GetMaxVehicles() override { return 10; }
};

class LairTest : public test::SettlementLevelTest
{
protected:
    Lair* NewLair(const char* prototype = "lair")
    {
        Lair* lair = Make<Lair>(prototype, "den", kEnemyBelong);
        if (lair)
            lair->SetPosition(CVector(200, 0, 200));
        return lair;
    }
    // A missing team gives -1, which no real count equals, so a check for 0 fails instead of
    // passing on a lair without that team.
    static int Count(Team* team) { return team ? team->GetVehicleCount() : -1; }
    static int Reserve(Lair* lair) { return lair->GetVehicleReserve().Value.value; }
};

TEST_F(LairTest, ANewLairMakesItsTeamsAndAreas)
{
    Lair* lair = NewLair();
    ASSERT_NE(lair, nullptr);
    ASSERT_NE(nullptr, lair->GetAttackTeam());
    ASSERT_NE(nullptr, lair->GetDefendTeam());
    EXPECT_EQ(std::string("den_AttackTeam"), lair->GetAttackTeam()->GetName().c_str());
    EXPECT_EQ(std::string("den_DefendTeam"), lair->GetDefendTeam()->GetName().c_str());
    EXPECT_EQ(kEnemyBelong, lair->GetDefendTeam()->GetBelong());
    ASSERT_EQ(3u, lair->GetLocations().size());
    EXPECT_EQ(LOCATION_DEFENCE, lair->GetLocations()[0]->GetKind());
    EXPECT_EQ(LOCATION_DEPLOYMENT, lair->GetLocations()[1]->GetKind());
    EXPECT_EQ(LOCATION_ATTACK, lair->GetLocations()[2]->GetKind());
    EXPECT_EQ(std::string("den_deploy"), lair->GetLocations()[1]->GetName().c_str());
    EXPECT_EQ(2, lair->GetMaxVehicles());
    // Two vehicles in the teams and five in the reserve make the full strength of 7. The next
    // check reads 5 because nothing has been spawned yet: 0 + 5.
    EXPECT_EQ(7, lair->GetMaxVehiclesWithReserve());
    EXPECT_EQ(5, lair->GetVehiclesWithReserve());
}

// Each spawn takes one vehicle from the reserve, and the defend team is served first. The checks
// stand at 1.9, 2.3, 4.0 and 4.6 s: the reserve goes from 5 to 4 with the defender and to 3 with
// the attacker.
TEST_F(LairTest, TheDefenderComesAfterTwoSecondsAndTheAttackerAfterFour)
{
    Lair* lair = NewLair();
    ASSERT_NE(lair, nullptr);
    Run(lair, 1.9f);
    EXPECT_EQ(0, Count(lair->GetDefendTeam()));
    Run(lair, 0.4f);
    EXPECT_EQ(1, Count(lair->GetDefendTeam()));
    EXPECT_EQ(0, Count(lair->GetAttackTeam()));
    EXPECT_EQ(4, Reserve(lair));
    Run(lair, 1.7f);  // 4.0 s
    EXPECT_EQ(0, Count(lair->GetAttackTeam()));
    Run(lair, 0.6f);
    EXPECT_EQ(1, Count(lair->GetAttackTeam()));
    EXPECT_EQ(1, Count(lair->GetDefendTeam()));
    EXPECT_EQ(3, Reserve(lair));
    Obj* defender = lair->GetDefendTeam()->GetVehicle(0);
    EXPECT_EQ(Id("truck"), defender->GetPrototypeId());
    EXPECT_EQ(kEnemyBelong, defender->GetBelong());
    // The first member of each team is sent to its area.
    const AIParam destination = lair->GetDefendTeam()->GetAI()->GetCommandParam(0);
    EXPECT_NEAR(lair->GetDefendPosition().x, destination.GetVector().x, 1e-3);
    EXPECT_NEAR(lair->GetDefendPosition().z, destination.GetVector().z, 1e-3);
    // Full: no more spawns.
    Run(lair, 10.0f);
    EXPECT_EQ(3, Reserve(lair));
}

// Strength counts the vehicles in the teams together with the reserve: 2 + 3 = 5 after the first
// spawns, against a full 7. Thirty seconds add one to the reserve, so 4 is due at 30 s and 5 at 60
// s.
TEST_F(LairTest, TheReserveRegrowsEveryThirtySecondsWhileBelowStrength)
{
    Lair* lair = NewLair();
    ASSERT_NE(lair, nullptr);
    Run(lair, 5.0f);
    ASSERT_EQ(3, Reserve(lair));
    // The timer has run since the start: the lair was below strength.
    Run(lair, 24.5f);  // 29.5 s
    EXPECT_EQ(3, Reserve(lair));
    Run(lair, 1.0f);
    EXPECT_EQ(4, Reserve(lair));
    Run(lair, 29.0f);  // 59.5 s
    EXPECT_EQ(4, Reserve(lair));
    Run(lair, 1.0f);
    EXPECT_EQ(5, Reserve(lair));
    // At strength the timer stands.
    const float standing = lair->GetRegenerationTimer().Value.value;
    EXPECT_FLOAT_EQ(30.0f, standing);
    Run(lair, 40.0f);
    EXPECT_FLOAT_EQ(standing, lair->GetRegenerationTimer().Value.value);
    EXPECT_EQ(5, Reserve(lair));

    // A lost vehicle puts it below strength: a new attacker, then the
    // reserve back to 5 after thirty seconds.
    lair->GetAttackTeam()->GetVehicle(0)->Remove();
    Settle();
    ASSERT_EQ(0, Count(lair->GetAttackTeam()));
    Run(lair, 2.5f);
    EXPECT_EQ(1, Count(lair->GetAttackTeam()));
    EXPECT_EQ(4, Reserve(lair));
    // One attacker, one defender and 4 in reserve make 6, below the full 7, so the timer has left
    // its standing 30 and counts down. With the 28 s that follow, 30.5 s have passed since the
    // loss, enough for one regrowth.
    EXPECT_LT(lair->GetRegenerationTimer().Value.value, standing);
    Run(lair, 28.0f);
    EXPECT_EQ(5, Reserve(lair));
}

TEST_F(LairTest, AFullLairWithAFullReserveNeverRunsItsTimer)
{
    Lair* lair = NewLair();
    ASSERT_NE(lair, nullptr);
    Run(lair, 5.0f);
    lair->GetVehicleReserve().Value.Set(5);
    lair->GetVehicleReserve().Value.Set(5);
    // The lair was below strength for the first five seconds, so the timer is held part-way
    // through its period. The 40 s that follow are longer than a whole period, so a timer that
    // still ran would show.
    const float standing = lair->GetRegenerationTimer().Value.value;
    Run(lair, 40.0f);
    EXPECT_FLOAT_EQ(standing, lair->GetRegenerationTimer().Value.value);
    EXPECT_EQ(5, Reserve(lair));
}

// With no reserve and an empty defend team the lair passes through STATE_DYING, where it still
// exists, to STATE_DEAD, where it is removed and takes its attack team and areas along. The death
// event must come once although several updates run meanwhile.
TEST_F(LairTest, ASpentLairWithoutDefendersDiesOnce)
{
    Lair* lair = NewLair();
    ASSERT_NE(lair, nullptr);
    Team* attack = lair->GetAttackTeam();
    Location* area = lair->GetLocations()[0];
    test::TestThing* probe = level->Create<test::TestThing>("thing");
    lair->Subscribe(GE_OBJECT_DIE, probe->GetId());
    lair->GetVehicleReserve().Value.Set(0);
    test::RecordedEvents events;
    GameEventReceivers* previous = level->world.events.SetReceivers(&events);
    Run(lair, 0.1f);
    EXPECT_EQ(Lair::STATE_DYING, lair->GetState());
    EXPECT_FALSE(lair->IsRemoved());
    Run(lair, 0.3f);
    EXPECT_EQ(Lair::STATE_DEAD, lair->GetState());
    EXPECT_TRUE(lair->IsRemoved());
    EXPECT_TRUE(attack->IsRemoved());
    EXPECT_TRUE(area->IsRemoved());
    // Delivers the events still queued while the recorder is in place; the previous receivers go
    // back before the recorder leaves scope.
    level->world.events.Update(0.0f, 1);
    level->world.events.SetReceivers(previous);
    int deaths = 0;
    for (const GameEventRecord& event : events.events)
        if (event.m_eventId == GE_OBJECT_DIE && event.m_senderId == lair->GetId())
            ++deaths;
    EXPECT_EQ(1, deaths);
}

// An empty reserve ends the first lair within 0.2 s. The second has 3 in reserve and lives on
// without defenders; its first spawn goes straight to the attack team.
TEST_F(LairTest, WithoutADefendTeamTheReserveAloneDecides)
{
    Lair* spent = NewLair();
    ASSERT_NE(spent, nullptr);
    spent->SetPart(CStr(Lair::kDefendTeam), nullptr);
    spent->GetVehicleReserve().Value.Set(0);
    Run(spent, 0.2f);
    EXPECT_TRUE(spent->IsRemoved());

    Lair* raiding = NewLair();
    ASSERT_NE(raiding, nullptr);
    Team* defenders = raiding->GetDefendTeam();
    raiding->SetPart(CStr(Lair::kDefendTeam), nullptr);
    // The team is detached, not destroyed: it has no parent but still exists.
    EXPECT_EQ(-1, defenders->GetParentId());
    EXPECT_FALSE(defenders->IsRemoved());
    EXPECT_EQ(1, raiding->GetMaxVehicles());
    raiding->GetVehicleReserve().Value.Set(3);
    Run(raiding, 2.5f);
    EXPECT_FALSE(raiding->IsRemoved());
    EXPECT_EQ(1, Count(raiding->GetAttackTeam()));
    EXPECT_EQ(2, Reserve(raiding));
}

// A limit of 7 raises the assertion while the prototype loads, but the value is kept and not cut
// down. MaxAttackers is not given, stays at 1 and raises nothing.
TEST_F(LairTest, PrototypeLimitsAboveFiveAreReportedAndUsed)
{
    {
        test::AssertRecorder asserts;
        AddPrototypes("<Prototype Class=\"Lair\" Name=\"lairOfEight\" Vehicles=\"truck\" MaxDefenders=\"7\" />\n");
        EXPECT_TRUE(asserts.Saw("m_maxDefenders <= MAX_VEHICLES_IN_TEAM"));
        EXPECT_FALSE(asserts.Saw("m_maxAttackers <= MAX_VEHICLES_IN_TEAM"));
    }
    Lair* lair = NewLair("lairOfEight");
    ASSERT_NE(lair, nullptr);
    EXPECT_EQ(7, lair->GetMaxDefenders());
    EXPECT_EQ(1, lair->GetMaxAttackers());
    EXPECT_EQ(7, lair->GetPropertyById(PropertyIds::MaxDefenders).AsInt());
    EXPECT_EQ(0, lair->GetDefaultPropertyById(PropertyIds::MaxDefenders).AsInt());
    EXPECT_EQ(PropertyIds::MaxDefenders, lair->GetPropertyId("maxdefenders"));
    EXPECT_EQ(PropertyIds::MaxAttackers, lair->GetPropertyId("MaxAttackers"));
    EXPECT_EQ(PropertyIds::Mass, lair->GetPropertyId("Mass"));
    AIParam four;
    four.SetString(CStr("4"));
    lair->SetPropertyById(PropertyIds::MaxAttackers, four);
    EXPECT_EQ(4, lair->GetMaxAttackers());
    EXPECT_EQ(11, lair->GetMaxVehicles());
}

TEST_F(LairTest, SpawnFailuresAreLogged)
{
    Lair* bare = NewLair("lairWithoutVehicles");
    ASSERT_NE(bare, nullptr);
    {
        test::KernelLog log;
        Run(bare, 2.5f);
        EXPECT_TRUE(log.Contains("Error: couldn't create vehicle for " + std::string(bare->Describe().c_str()) + ": no room"));
        EXPECT_EQ(5, Reserve(bare));
    }
    PrototypeInfo* info = level->prototypes.FindPrototypeInfo(CStr("lair"));
    // The subclass borrows the prototype of "lair" and is put into the level by hand: prototype
    // id, container, OnCreated, then position.
    RoomyLair* roomy = new RoomyLair(dynamic_cast<LairPrototypeInfo*>(info));
    roomy->SetPrototypeId(Id("lair"));
    level->world.container->AddObject(roomy);
    roomy->OnCreated();
    roomy->SetPosition(CVector(300, 0, 300));
    Run(roomy, 4.5f);
    ASSERT_EQ(1, Count(roomy->GetDefendTeam()));
    ASSERT_EQ(1, Count(roomy->GetAttackTeam()));
    test::KernelLog log;
    // The clock reaches 6.6 s, past the third spawn at about 6 s. Both teams are full by then
    // while GetMaxVehicles still claims room, so the spawn finds no team for a vehicle.
    Run(roomy, 2.1f);
    EXPECT_TRUE(log.Contains("Error: vehicles counting mismatch"));
    // The third spawn is charged to the reserve too: 5 less 3 leaves 2.
    EXPECT_EQ(2, Reserve(roomy));
}

TEST_F(LairTest, AnInfectionLairIsMadeWithoutAnAssertion)
{
    // Every zone level makes some; a body kind its prototype never set
    // would report the missing body at each of them.
    test::AssertRecorder asserts;
    InfectionLair* lair = Make<InfectionLair>("infectionLair", "nest", kEnemyBelong);
    ASSERT_NE(lair, nullptr);
    EXPECT_EQ(std::vector<std::string>{}, asserts.expressions());
    EXPECT_EQ(SIMPLE_COLLISION_BOX, lair->GetPrototypeInfo()->m_collisionKind);
}

TEST_F(LairTest, AnInfectionLairNeverSpawns)
{
    InfectionLair* lair = Make<InfectionLair>("infectionLair", "nest", kEnemyBelong);
    ASSERT_NE(lair, nullptr);
    // The lair is handed a team, so the missing spawns cannot come from having no team to fill.
    lair->SetPart(CStr(Lair::kDefendTeam), Make<Team>("settlementTeam"));
    Run(lair, 10.0f);
    EXPECT_EQ(0, lair->GetNumVehicles());
    EXPECT_EQ(5, lair->GetVehicleReserve().Value.value);
    EXPECT_TRUE(lair->GetLocations().empty());
    // Looks through the whole level, since a truck spawned outside the lair's teams would escape
    // the vehicle count.
    for (int id : level->world.container->GetAllObjectIds())
        EXPECT_NE(Id("truck"), Find(id)->GetPrototypeId());
}

}  // namespace
