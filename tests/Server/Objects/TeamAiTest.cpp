// The team's native AI functions, called through the AI manager by name as
// a decision matrix calls them.
#include "../Ai/PathTestSupport.h"
#include "TeamTestSupport.h"
#include "VectorExpect.h"

#include "Server/Server.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using test::TeamLevel;
using test::TeamTestVehicle;
using test::Tactics;

// The order matters: the registration test expects entry i at the index of entry 0 plus i, so a
// name added or moved here must match the order in which Team registers its functions.
const char* const kTeamFunctionNames[16] = {
    "TeamAIGetCurPos",        "TeamAIGetCurAngle",      "TeamAIOnAttack",          "TeamAIOnStartAttack",
    "TeamAIOnAttackOrder",    "TeamAIOnDefend",         "TeamAIOnEnemyDestroyed",  "TeamAIOnIdle",
    "TeamAIOnMove",           "TeamAIOnStartSearch",    "TeamAIOnPathFind",        "TeamAIOnMoveAlongPath",
    "TeamAIOnStartDefend",    "TeamAIOnTargetReached",  "TeamAIOnTargetUnreachable", "TeamAIOnMoveFinished",
};

class TeamAiTest : public ::testing::Test
{
protected:
    TeamAiTest() { team = level.NewTeam(); }

    // Looks the function up by name on every call. An unknown name is recorded as a failure but
    // does not stop the call, which then goes on with AI_NONE as its index. A null owner means the
    // fixture's team, so this helper cannot call a function without an owner.
    AIParam Call(const char* name, Team* owner = nullptr)
    {
        const int index = g_AIManager->FindFunction(CStr(name));
        EXPECT_NE(AI_NONE, index) << name;
        return g_AIManager->CallFunction(index, owner ? owner : team);
    }
    // Drops the type of the result; a test that cares whether an ID or a float came back uses Call
    // and checks GetType.
    int Signal(const char* name, Team* owner = nullptr) { return Call(name, owner).AsInt(); }
    TeamTestVehicle* Add(const CVector& at) { return level.NewVehicle(team, at); }

    TeamLevel level;
    Team* team = nullptr;
};

TEST_F(TeamAiTest, SixteenFunctionsAreRegisteredInOrder)
{
    // The first index is looked up and not taken to be 0, because other functions may be
    // registered ahead of the team's.
    const int first = g_AIManager->FindFunction(CStr(kTeamFunctionNames[0]));
    ASSERT_NE(AI_NONE, first);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first + i, g_AIManager->FindFunction(CStr(kTeamFunctionNames[i]))) << kTeamFunctionNames[i];
    // A second registration keeps every index.
    Team::RegisterPropertyNames();
    EXPECT_EQ(first + 15, g_AIManager->FindFunction(CStr(kTeamFunctionNames[15])));
    // The count shows two things: the repeated registration added no entries, and nothing is
    // registered behind the team's sixteen.
    EXPECT_EQ(first + 16, g_AIManager->GetFunctionCount());
}

TEST_F(TeamAiTest, ResultsOfATeamWithoutVehicles)
{
    const struct
    {
        const char* name;
        int signal;
    } cases[] = {
        {"TeamAIOnAttack", 0},      {"TeamAIOnAttackOrder", 1},   {"TeamAIOnDefend", 0},
        {"TeamAIOnEnemyDestroyed", 0}, {"TeamAIOnIdle", 0},       {"TeamAIOnMove", 0},
        {"TeamAIOnStartSearch", 2}, {"TeamAIOnPathFind", 3},      {"TeamAIOnMoveAlongPath", 1},
        {"TeamAIOnStartDefend", 1}, {"TeamAIOnTargetReached", 1}, {"TeamAIOnTargetUnreachable", 1},
        {"TeamAIOnMoveFinished", 0}, {"TeamAIOnStartAttack", 1},
    };
    // The calls share one team and run in table order, so TeamAIOnPathFind comes after a
    // TeamAIOnStartSearch that had no vehicle to start from. The null path checked at the end
    // shows that this start left no search behind. The two functions missing from the table return
    // a vector and a float and are checked after the loop.
    for (const auto& c : cases)
    {
        const AIParam result = Call(c.name);
        EXPECT_EQ(AIPARAM_ID, result.GetType()) << c.name;
        EXPECT_EQ(c.signal, result.AsInt()) << c.name;
    }
    EXPECT_VECTOR_EQ(CVector(0, 0, 0), Call("TeamAIGetCurPos").GetVector());
    EXPECT_FLOAT_EQ(0.0f, Call("TeamAIGetCurAngle").AsFloat());
    EXPECT_EQ(nullptr, team->GetPath());
}

TEST_F(TeamAiTest, CurrentPositionAndAngleAreTheFirstVehicles)
{
    // The second vehicle stands far off, so an average of the positions or the last vehicle's
    // position would not pass for the first one's.
    TeamTestVehicle* first = Add(CVector(4, 1, 9));
    Add(CVector(50, 0, 50));
    EXPECT_VECTOR_EQ(CVector(4, 1, 9), Call("TeamAIGetCurPos").GetVector());
    // The angle is measured in the ground plane from +x towards +z: (1, 0, 0) gives 0 and (0, 0,
    // 1) gives a quarter turn, pi / 2.
    first->direction = CVector(1, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, Call("TeamAIGetCurAngle").AsFloat());
    first->direction = CVector(0, 0, 1);
    const AIParam quarter = Call("TeamAIGetCurAngle");
    EXPECT_EQ(AIPARAM_FLOAT, quarter.GetType());
    EXPECT_NEAR(std::acos(-1.0f) / 2, quarter.AsFloat(), 1e-6);
}

TEST_F(TeamAiTest, StartSearchBeginsAtTheMiddleVehicle)
{
    // With four vehicles the middle is index 1, the lower of the two candidates. Its position (10,
    // 7, 20) reaches the formation as (10, 0, 20), with the height dropped.
    Add(CVector(0, 5, 0));
    Add(CVector(10, 7, 20));
    Add(CVector(30, 0, 30));
    Add(CVector(40, 0, 40));
    EXPECT_EQ(1, Signal("TeamAIOnStartSearch"));
    EXPECT_VECTOR_EQ(CVector(10, 0, 20), team->GetFormation()->GetPosition());
    ASSERT_NE(nullptr, team->GetPath());
    // Without a level map the search ends at once, reaching nothing.
    EXPECT_EQ(3, Signal("TeamAIOnPathFind"));
}

TEST_F(TeamAiTest, PathSearchesShareSixStepsAFrame)
{
    test::FakeClock clock;
    Map map;
    test::BuildGrid(map, {"........", "..####..", "........", "........"}, 10.0f);
    std::vector<Team*> teams;
    // Seven teams are one more than the six steps that a frame allows, so exactly one search must
    // be left waiting.
    for (int i = 0; i < 7; ++i)
    {
        Team* squad = level.NewTeam();
        level.NewVehicle(squad, CVector(5, 0, 5));
        SearchPath* path = new SearchPath;
        path->StartSearch(&map, test::CellCentre(map, 0, 0), test::CellCentre(map, 3, 3), 0.0f, 250);
        squad->SetPath(path);
        ASSERT_TRUE(path->IsSearching());
        teams.push_back(squad);
    }
    // The counter is returned by reference and shared by the teams. Setting it to 0 stands for the
    // start of a frame; without that, steps counted earlier would eat into the six.
    GetPathSearchesThisFrame() = 0;
    // The signal is 0 both for the six teams whose search took a step and for the seventh that got
    // none, so the counter and IsSearching have to tell them apart.
    for (Team* squad : teams)
        EXPECT_EQ(0, Signal("TeamAIOnPathFind", squad));
    EXPECT_EQ(6, GetPathSearchesThisFrame());
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(teams[size_t(i)]->GetPath()->IsSearching()) << i;
    EXPECT_TRUE(teams[6]->GetPath()->IsSearching());
    // The found path goes to the formation.
    EXPECT_EQ(1, Signal("TeamAIOnPathFind", teams[0]));
    EXPECT_TRUE(teams[0]->GetFormation()->HasPath());
    // A new frame frees the budget, and the team that was left out gets its step.
    GetPathSearchesThisFrame() = 0;
    EXPECT_EQ(0, Signal("TeamAIOnPathFind", teams[6]));
    EXPECT_FALSE(teams[6]->GetPath()->IsSearching());
    // The searches were started on the local map, while the teams live in the fixture's level and
    // outlast it, so the paths are dropped before the map goes.
    for (Team* squad : teams)
        squad->SetPath(nullptr);
}

class AttackOrderTest : public TeamAiTest
{
protected:
    // The enemy is created without a team, 100 units along z; the tests below choose near or far
    // by where they put the team's own vehicle.
    AttackOrderTest()
    {
        enemy = level.NewVehicle(nullptr, CVector(0, 0, 100), TeamLevel::kEnemy);
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test would run on
    // without a tactic.
    void GiveTactic()
    {
        AssignNamedTacticAgainstVehicle(team, enemy, CStr("tacticA"));
        ASSERT_TRUE(team->IsTacticAlive());
    }
    TeamTestVehicle* enemy = nullptr;
};

// Signal 1 reports the order as finished. The empty side-step map shows that the spacing was not
// run on the way out.
TEST_F(AttackOrderTest, AllVehiclesInModeZeroEndTheOrder)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    a->drivingMode = 0;
    level.Settle();
    team->Update(0.1f, 0);
    EXPECT_EQ(1, Signal("TeamAIOnAttackOrder"));
    EXPECT_TRUE(team->GetSideStepMap().empty());
    EXPECT_FALSE(team->IsBehaviourDirty());
}

TEST_F(AttackOrderTest, WithoutATacticTheSpacingRunsAndTheBehaviourIsDue)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    a->drivingMode = 1;
    level.Settle();
    team->Update(0.1f, 0);
    EXPECT_EQ(0, Signal("TeamAIOnAttackOrder"));
    EXPECT_TRUE(team->IsBehaviourDirty());
    // The key is what counts here, not the step: a vehicle with a clear line of fire also gets an
    // entry, holding a zero vector.
    EXPECT_EQ(1u, team->GetSideStepMap().count(a->GetId()));
}

TEST_F(AttackOrderTest, FarFromTheTargetsTheTeamRegroupsUnlessAnNpcDrives)
{
    TeamTestVehicle* a = Add(CVector(1000, 0, 0));
    a->drivingMode = 1;
    level.Settle();
    GiveTactic();
    ASSERT_TRUE(team->IsFarFromTargets());
    // The NPC case has to come first. The regroup request stays set once it is made, and nothing
    // in this test clears it, so the other order could not show that an NPC driver holds it back.
    a->npcControllerId = 12;
    EXPECT_EQ(0, Signal("TeamAIOnAttackOrder"));
    EXPECT_FALSE(team->IsRegroupRequested());
    a->npcControllerId = -1;
    EXPECT_EQ(0, Signal("TeamAIOnAttackOrder"));
    EXPECT_TRUE(team->IsRegroupRequested());
    // Neither call reached the spacing: a team far from its targets leaves the side-step map
    // alone, whether or not it asks to regroup.
    EXPECT_TRUE(team->GetSideStepMap().empty());
}

TEST_F(AttackOrderTest, NearTheTargetsTheSpacingRuns)
{
    TeamTestVehicle* a = Add(CVector(10, 0, 0));
    a->drivingMode = 1;
    level.Settle();
    GiveTactic();
    EXPECT_EQ(0, Signal("TeamAIOnAttackOrder"));
    EXPECT_FALSE(team->IsRegroupRequested());
    EXPECT_EQ(1u, team->GetSideStepMap().count(a->GetId()));
}

TEST_F(AttackOrderTest, MoveDropsTheTacticAndTheDrivingModes)
{
    TeamTestVehicle* a = Add(CVector(10, 0, 0));
    a->drivingMode = 1;
    GiveTactic();
    EXPECT_EQ(0, Signal("TeamAIOnMove"));
    EXPECT_FALSE(team->IsTacticAlive());
    EXPECT_EQ(0, a->drivingMode);
}

// The signal is 1 while both vehicles have move status 0, and no new move is given then. As soon
// as one has another status the signal is 0 and both are sent to their slots, including the one
// whose own status was still 0.
TEST_F(TeamAiTest, MoveAlongPathSendsEveryVehicleToItsSlot)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    TeamTestVehicle* b = Add(CVector(10, 0, 0));
    a->moveStatus = 0;
    b->moveStatus = 0;
    EXPECT_EQ(1, Signal("TeamAIOnMoveAlongPath"));
    EXPECT_EQ(0, a->moveStatus);
    b->moveStatus = 1;
    // The height of 9 is there to be dropped: the test flattens the slot before comparing, so the
    // move points must lie at y = 0.
    team->GetFormation()->SetPosition(CVector(100, 9, 50));
    EXPECT_EQ(0, Signal("TeamAIOnMoveAlongPath"));
    for (int i = 0; i < 2; ++i)
    {
        TeamTestVehicle* vehicle = dynamic_cast<TeamTestVehicle*>(team->GetVehicle(i));
        CVector slot, direction;
        team->GetFormation()->GetSlotPosition(i, 2, slot, direction);
        slot.y = 0;
        EXPECT_VECTOR_EQ(slot, vehicle->movePoint) << i;
        EXPECT_EQ(2, vehicle->moveStatus) << i;
    }
    // Without this check, a formation that gave both vehicles the same slot would pass the loop
    // above.
    EXPECT_FALSE(test::VectorsEqual("a", "b", a->movePoint, b->movePoint));
}

}  // namespace
