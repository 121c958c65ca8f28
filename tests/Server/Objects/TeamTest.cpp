// The team: membership with its formation, events turned into AI
// commands, the tactic choice with the vehicles' driving modes, freezing,
// removal, the script methods and the vehicles' side-step lookup.
#include "TeamTestSupport.h"
#include "VectorExpect.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ProcessManager.h"

#include <gtest/gtest.h>

namespace {

using test::TeamLevel;
using test::TeamTestVehicle;
using test::Tactics;

// Gives each test its own logic level and one team made from the "team" prototype, so a test
// starts with a team that has a formation and a matrix but no vehicles. The helpers below act on
// that team; objects made through the level belong to its container, which clears them when the
// level is destroyed.
class TeamTest : public ::testing::Test
{
protected:
    // The team is made in the body, after the level member is built, because creation needs the
    // container and prototypes the level sets up.
    TeamTest() { team = level.NewTeam(); }

    // The vehicle joins the team while it is being created, so it first gets the member speed
    // under the default maximum of 40. The new maximum is written before the cruising speed
    // because the setter clamps to it: Add(at, 12) ends with a cruising speed of 12.
    TeamTestVehicle* Add(const CVector& at, float maxSpeed = 40.0f)
    {
        TeamTestVehicle* vehicle = level.NewVehicle(team, at);
        vehicle->maxSpeed = maxSpeed;
        vehicle->SetCruisingSpeed(maxSpeed);
        return vehicle;
    }
    // Hands the event straight to ProcessEvent instead of queueing it, so its effects can be
    // checked on the next line. The parameter travels as an object id.
    void Deliver(int eventId, int senderId, int param)
    {
        GameEventRecord event;
        event.m_eventId = eventId;
        event.m_senderId = senderId;
        event.m_receiverId = team->GetId();
        event.m_param1.SetId(param);
        team->ProcessEvent(event);
    }
    // The AI's commands as "number:first value".
    std::vector<std::string> Commands() const
    {
        // A command without parameters keeps the colon and an empty value, so command 3 alone
        // reads "3:", while command 2 aimed at object 77 reads "2:77".
        std::vector<std::string> out;
        for (const AICommand& command : team->GetAI()->GetCommands())
            out.push_back(std::to_string(command.num) + ":" +
                          (command.params.empty() ? std::string() : command.params[0].ToString().c_str()));
        return out;
    }
    // Steps the fixture matrix into "Attack" (its signal S1 from Idle).
    void EnterAttack()
    {
        // The signal takes effect when AIAction steps the matrix, so both calls are needed before
        // the state can be checked.
        team->GetAI()->SetCommand(1);
        team->GetAI()->AIAction(team);
        // A signal the matrix does not have: the command stays harmless.
        team->GetAI()->SetCommand(5);
        // A failed ASSERT in a helper returns from the helper, not from the test that called it.
        ASSERT_EQ(CStr("Attack"), team->GetAI()->GetCurrentState().name);
    }

    TeamLevel level;
    Team* team = nullptr;
};

TEST_F(TeamTest, MembershipKeepsListFormationAndIndicesInStep)
{
    ASSERT_NE(nullptr, team->GetFormation());
    // The 20 comes from DistBetweenVehicles in the "team" prototype.
    EXPECT_FLOAT_EQ(20.0f, team->GetFormation()->GetDistBetweenVehicles());
    TeamTestVehicle* a = Add(CVector(0, 0, 0), 30);
    EXPECT_TRUE(team->Validate());
    TeamTestVehicle* b = Add(CVector(5, 0, 0), 12);
    EXPECT_TRUE(team->Validate());
    TeamTestVehicle* c = Add(CVector(10, 0, 0), 20);
    EXPECT_TRUE(team->Validate());
    EXPECT_EQ(3, team->GetVehicleCount());

    // The middle vehicle is removed so that a gap has to close: c moves from index 2 to 1, while a
    // keeps 0.
    ASSERT_TRUE(team->RemoveChild(b));
    EXPECT_TRUE(team->Validate());
    EXPECT_EQ(-1, b->indexInTeam);
    EXPECT_EQ(-1, b->GetParentId());
    EXPECT_EQ(0, a->indexInTeam);
    EXPECT_EQ(1, c->indexInTeam);
    EXPECT_EQ(c, team->GetVehicle(1));
    EXPECT_EQ(2u, team->GetFormation()->GetVehicles().size());
    // Removing a vehicle that has already left is refused.
    EXPECT_FALSE(team->RemoveChild(b));
}

TEST_F(TeamTest, FormationSpeedIsTheSlowestCruisingSpeed)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    TeamTestVehicle* b = Add(CVector(5, 0, 0));
    TeamTestVehicle* c = Add(CVector(10, 0, 0));
    // These speeds go straight into the fields, past the setter and without telling the team. The
    // formation's speed is therefore checked after a removal: without c the minimum of 20 and 8 is
    // 8, and without b it is 20.
    a->cruisingSpeed = 20;
    b->cruisingSpeed = 8;
    c->cruisingSpeed = 15;
    ASSERT_TRUE(team->RemoveChild(c));
    EXPECT_FLOAT_EQ(8.0f, team->GetFormation()->GetLinearVelocity());
    ASSERT_TRUE(team->RemoveChild(b));
    EXPECT_FLOAT_EQ(20.0f, team->GetFormation()->GetLinearVelocity());
    ASSERT_TRUE(team->RemoveChild(a));
    // With no members there is no slowest vehicle, and the answer is the fallback of 100.
    EXPECT_FLOAT_EQ(100.0f, team->GetMinCruisingSpeed());
}

TEST_F(TeamTest, JoiningVehiclesTakeTheMemberSpeedClampedToTheirMaximum)
{
    TeamTestVehicle* fast = level.NewVehicle(team, CVector(0, 0, 0));
    EXPECT_FLOAT_EQ(Team::kMemberCruisingSpeed, fast->cruisingSpeed);
    // Made outside the team so that its maximum can be lowered before it joins; a vehicle created
    // inside the team has already had its speed set.
    TeamTestVehicle* slow = level.NewVehicle(nullptr, CVector(0, 0, 0));
    slow->maxSpeed = 5;
    ASSERT_TRUE(team->AddChild(slow));
    EXPECT_FLOAT_EQ(5.0f, slow->cruisingSpeed);
    EXPECT_EQ(team->GetId(), slow->GetParentId());
    EXPECT_EQ(1, slow->indexInTeam);
    EXPECT_TRUE(team->Validate());
}

TEST_F(TeamTest, NonVehicleChildrenChangeNothing)
{
    Add(CVector(0, 0, 0));
    Obj* thing = theObjects->GetEntityByObjId(level.CreateIn("thing", -1, TeamLevel::kBelong));
    ASSERT_NE(nullptr, thing);
    EXPECT_FALSE(team->AddChild(thing));
    EXPECT_EQ(1, team->GetVehicleCount());
    EXPECT_EQ(1u, team->GetFormation()->GetVehicles().size());
    EXPECT_FALSE(team->RemoveChild(thing));
    EXPECT_TRUE(team->Validate());
}

TEST_F(TeamTest, AttackByAnEnemyAssignsATacticAndCommandsTheAttack)
{
    TeamTestVehicle* mine = Add(CVector(0, 0, 0));
    TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 50), TeamLevel::kEnemy);
    // Stands at the same point as the enemy, so the relationship alone separates the two attacks.
    TeamTestVehicle* neutral = level.NewVehicle(nullptr, CVector(0, 0, 50), TeamLevel::kNeutral);
    // Prototypes missing from the table rate -1, which leaves tacticA as the best choice.
    Tactics().ratings = {{"tacticA", 1.0f}};
    Deliver(GE_UNDER_ATTACK, neutral->GetId(), neutral->GetId());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(-1, team->GetTacticId());
    EXPECT_EQ(-1, mine->drivingMode);

    Deliver(GE_UNDER_ATTACK, enemy->GetId(), enemy->GetId());
    EXPECT_EQ((std::vector<std::string>{"2:" + std::to_string(enemy->GetId())}), Commands());
    ASSERT_NE(nullptr, team->GetTactic());
    EXPECT_EQ(level.prototypes.GetPrototypeId(CStr("tacticA")), team->GetTactic()->GetPrototypeId());
    EXPECT_EQ(1, mine->drivingMode);
}

TEST_F(TeamTest, NoticedEnemiesAreCommandedOnlyOutsideTheAttackState)
{
    Add(CVector(0, 0, 0));
    // Clears the mark, so that finding it set later can be put down to the event.
    team->Update(0.1f, 0);
    EXPECT_FALSE(team->IsBehaviourDirty());
    Deliver(GE_NOTICE_ENEMY, -1, 77);
    EXPECT_EQ((std::vector<std::string>{"2:77"}), Commands());
    EXPECT_TRUE(team->IsBehaviourDirty());

    EnterAttack();
    // Entering the state may leave a signal among the commands, so the count is compared instead
    // of expecting an empty list.
    const size_t before = team->GetAI()->GetCommands().size();
    team->Update(0.1f, 0);
    EXPECT_FALSE(team->IsBehaviourDirty());
    Deliver(GE_NOTICE_ENEMY, -1, 78);
    EXPECT_EQ(before, team->GetAI()->GetCommands().size());
    EXPECT_TRUE(team->IsBehaviourDirty());
}

TEST_F(TeamTest, DeathOfAVehicleAndThePlayersVehicleChangeMarkTheBehaviour)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    Add(CVector(5, 0, 0));
    team->Update(0.1f, 0);
    Deliver(GE_OBJECT_DIE, a->GetId(), -1);
    EXPECT_EQ(1, team->GetVehicleCount());
    EXPECT_TRUE(team->IsBehaviourDirty());
    EXPECT_TRUE(team->Validate());
    // The death has set the mark; it must be cleared before the next event can be seen to set it
    // again.
    team->Update(0.1f, 0);
    EXPECT_FALSE(team->IsBehaviourDirty());
    Deliver(GE_PLAYER_VEHICLE_CHANGED, -1, -1);
    EXPECT_TRUE(team->IsBehaviourDirty());
    Deliver(GE_OBJECT_DIE, 4000, -1);  // a stale sender
    EXPECT_EQ(1, team->GetVehicleCount());
}

// One row of the tactic choice: the team's settings and target, then the driving mode and tactic
// expected from them.
struct ChooseCase
{
    const char* what;
    bool shouldAssign;
    const char* tacticName;
    bool staleTarget;
    int drivingMode;          // of the vehicles afterwards
    const char* tacticProto;  // of the team's tactic afterwards; null for none
};

TEST_F(TeamTest, ChooseTacticSetsTheTacticAndTheDrivingModes)
{
    // Driving mode -1 means the choice left the vehicles alone, as with tactics off. A target that
    // no longer exists gives 0. With a live target the mode is 1 even when the named tactic is
    // unknown and none gets set.
    const ChooseCase cases[] = {
        {"tactics off", false, "", false, -1, nullptr},
        {"stale target", true, "", true, 0, nullptr},
        {"named", true, "tacticB", false, 1, "tacticB"},
        {"named but unknown", true, "noSuchTactic", false, 1, nullptr},
        {"best", true, "", false, 1, "tacticA"},
    };
    for (const ChooseCase& c : cases)
    {
        // A new team and vehicle for each row, so no tactic or driving mode carries over from the
        // row before.
        Team* squad = level.NewTeam();
        TeamTestVehicle* vehicle = level.NewVehicle(squad, CVector(0, 0, 0));
        TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 30), TeamLevel::kEnemy);
        // With no name given, tacticA wins by 3 to 1; the "named" row expects tacticB, so a name
        // outweighs the better rating.
        Tactics().ratings = {{"tacticA", 3.0f}, {"tacticB", 1.0f}};
        squad->SetTacticShouldBeAssigned(c.shouldAssign);
        squad->SetTacticPrototype(CStr(c.tacticName));
        squad->ChooseTactic(c.staleTarget ? 5555 : enemy->GetId());
        EXPECT_EQ(c.drivingMode, vehicle->drivingMode) << c.what;
        Obj* tactic = squad->GetTactic();
        if (c.tacticProto)
        {
            ASSERT_NE(nullptr, tactic) << c.what;
            EXPECT_EQ(level.prototypes.GetPrototypeId(CStr(c.tacticProto)), tactic->GetPrototypeId()) << c.what;
        }
        else
            EXPECT_EQ(nullptr, tactic) << c.what;
        squad->Remove();
        enemy->Remove();
        // Carries out the removals queued above before the next row creates its objects.
        level.Settle();
    }
}

TEST_F(TeamTest, AdjustBehaviourFollowsTheAttackState)
{
    Add(CVector(0, 0, 0));
    TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 30), TeamLevel::kEnemy);
    Tactics().ratings = {{"tacticA", 3.0f}};
    EnterAttack();
    // EnterAttack gives the state no target, and AdjustBehaviour takes no argument, so the enemy's
    // id is placed in the state's first parameter. The lambda is there because SetId fills an
    // existing AIParam.
    team->GetAI()->SetState1Param(0, [&] {
        AIParam id;
        id.SetId(enemy->GetId());
        return id;
    }());
    team->AdjustBehaviour();
    ASSERT_NE(nullptr, team->GetTactic());
    team->GetAI()->SetCommand(0);  // "go": back to Idle
    team->GetAI()->AIAction(team);
    ASSERT_NE(CStr("Attack"), team->GetAI()->GetCurrentState().name);
    team->AdjustBehaviour();
    EXPECT_EQ(nullptr, team->GetTactic());
    EXPECT_EQ(-1, team->GetTacticId());
}

TEST_F(TeamTest, RemoveWhenChildrenDeadBothWays)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    // Kept as an id so the formation can still be looked up after the team has removed itself.
    const int formationId = team->GetFormation()->GetId();
    level.Settle();
    ASSERT_TRUE(team->RemoveChild(a));
    // The empty team goes at its next update, not inside RemoveChild. The queues are not processed
    // before the checks, so the removed formation can still be found by id.
    team->Update(0.1f, 0);
    EXPECT_TRUE(team->IsRemoved());
    EXPECT_TRUE(theObjects->GetEntityByObjId(formationId)->IsRemoved());

    // This prototype turns removal off: the emptied team stays alive but leaves the updating list,
    // shown by an updating id of -1.
    Team* keeper = level.NewTeam("plainTeam");
    ASSERT_NE(nullptr, keeper);
    TeamTestVehicle* b = level.NewVehicle(keeper, CVector(0, 0, 0));
    level.Settle();
    EXPECT_NE(-1, keeper->GetUpdatingId());
    ASSERT_TRUE(keeper->RemoveChild(b));
    level.Settle();
    keeper->Update(0.1f, 0);
    EXPECT_FALSE(keeper->IsRemoved());
    EXPECT_EQ(-1, keeper->GetUpdatingId());
}

// A team passes to another map whole: the formation, every vehicle and the
// tactic go with it, the passage's order replaces what it was doing, and it
// decides afresh on the next map. What only stood near it stays.
TEST_F(TeamTest, APassageTakesTheFormationEveryVehicleAndTheTactic)
{
    TeamTestVehicle* first = Add(CVector(0, 0, 0));
    TeamTestVehicle* second = Add(CVector(5, 0, 0));
    TeamTestVehicle* enemy = level.NewVehicle(nullptr, CVector(0, 0, 50), TeamLevel::kEnemy);
    // Gives the team an order of its own, so the single "3:" expected later shows that the passage
    // replaced it.
    team->SetDestination(CVector(100, 0, 100));
    level.Settle();
    theObjects->Update(0.1f, 0, false);
    // Outside the attack state the step would drop the tactic again: it
    // comes after.
    Tactics().ratings = {{"tacticA", 1.0f}};
    team->ChooseTactic(enemy->GetId());
    Obj* tactic = team->GetTactic();
    ASSERT_NE(nullptr, tactic);
    ASSERT_FALSE(team->IsBehaviourDirty());

    team->SetPassed();

    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (Obj* object : {static_cast<Obj*>(team), static_cast<Obj*>(team->GetFormation()),
                        static_cast<Obj*>(first), static_cast<Obj*>(second), tactic})
        EXPECT_TRUE(object->IsPassing()) << object->Describe().c_str();
    EXPECT_FALSE(enemy->IsPassing());
    EXPECT_EQ(std::vector<std::string>{"3:"}, Commands());
    EXPECT_TRUE(team->IsBehaviourDirty());
    EXPECT_EQ(tactic, team->GetTactic());
    EXPECT_TRUE(team->Validate());
}

TEST_F(TeamTest, FreezingSwitchesTheVehiclesOnceEachWay)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    TeamTestVehicle* b = Add(CVector(5, 0, 0));
    team->SetFrozen(true);
    // The repeated call must not reach the vehicles again: one recorded switch is expected, not
    // two.
    team->SetFrozen(true);
    EXPECT_TRUE(team->IsFrozen());
    EXPECT_EQ(std::vector<bool>{false}, a->updatingSwitches);
    team->SetFrozen(false);
    team->SetFrozen(false);
    EXPECT_EQ((std::vector<bool>{false, true}), b->updatingSwitches);
}

TEST_F(TeamTest, AFrozenTeamDoesNotStepItsMatrix)
{
    Add(CVector(0, 0, 0));
    team->SetFrozen(true);
    // Drops native calls recorded during setup, so what is left could come only from the frozen
    // update. The same step after thawing does make calls, which shows that the matrix has
    // something to run.
    test::Natives().calls.clear();
    team->Update(1.0f, 0);
    EXPECT_TRUE(test::Natives().calls.empty());
    team->SetFrozen(false);
    team->Update(1.0f, 0);
    EXPECT_FALSE(test::Natives().calls.empty());
}

TEST_F(TeamTest, HoldFireReachesEveryVehicle)
{
    TeamTestVehicle* a = Add(CVector(0, 0, 0));
    TeamTestVehicle* b = Add(CVector(5, 0, 0));
    team->HoldFire(1500);
    EXPECT_EQ(std::vector<int>{1500}, a->burstHolds);
    EXPECT_EQ(std::vector<int>{1500}, b->burstHolds);
}

TEST_F(TeamTest, GeometryHelpers)
{
    // No vehicles yet: the distance falls back to 1e10 and the centre to the origin.
    EXPECT_FLOAT_EQ(1e10f, team->GetDistToPhysicObj(team));
    EXPECT_VECTOR_EQ(CVector(0, 0, 0), team->GetCenter());
    Add(CVector(0, 0, 0));
    Add(CVector(10, 0, 20));
    EXPECT_VECTOR_EQ(CVector(5, 0, 10), team->GetCenter());
    TeamTestVehicle* other = level.NewVehicle(nullptr, CVector(10, 0, 26), TeamLevel::kEnemy);
    // Measured to the nearest vehicle: from (10, 0, 20) to (10, 0, 26) is 6, whereas from the
    // team's centre it would be about 16.8.
    EXPECT_FLOAT_EQ(6.0f, team->GetDistToPhysicObj(other));
    EXPECT_FLOAT_EQ(1e10f, team->GetDistToPhysicObj(nullptr));
    EXPECT_VECTOR_EQ(CVector(0, 0, 0), team->GetTargetsCenter());
    EXPECT_FALSE(team->IsFarFromTargets());
}

TEST_F(TeamTest, ScriptGetVehicleAnswersNilOutsideTheList)
{
    Add(CVector(0, 0, 0));
    Add(CVector(5, 0, 0));
    const std::string id = std::to_string(team->GetId());
    // Indices start at 0, so with two vehicles 1 is the last valid one and 2 is just past the end.
    // tostring is needed because Lua cannot concatenate nil.
    ASSERT_EQ(0, TeamLevel::Run("local t = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjId(" + id + ")\n"
                                "teamResult = tostring(t:GetNumVehicles()) .. ' ' .. tostring(t:GetVehicle(-1)) .. "
                                "' ' .. tostring(t:GetVehicle(2)) .. ' ' .. tostring(t:GetVehicle(1) ~= nil)"));
    EXPECT_EQ("2 nil nil true", TeamLevel::Global("teamResult"));
}

TEST_F(TeamTest, PropertiesReadAndWriteById)
{
    AIParam value;
    // The "team" prototype does not set this property, so the 1 is the class default.
    ASSERT_TRUE(team->GetPropertyValueById(PropertyIds::RemoveWhenChildrenDead, value));
    EXPECT_EQ(1, value.AsInt());
    AIParam off;
    off.SetId(0);
    team->SetPropertyById(PropertyIds::RemoveWhenChildrenDead, off);
    team->SetPropertyById(PropertyIds::TeamTacticShouldBeAssigned, off);
    AIParam name;
    name.SetString(CStr("tacticB"));
    team->SetPropertyById(PropertyIds::TeamTacticPrototype, name);
    EXPECT_FALSE(team->GetRemoveWhenChildrenDead());
    EXPECT_FALSE(team->GetTacticShouldBeAssigned());
    EXPECT_EQ(CStr("tacticB"), team->GetTacticPrototype());
    // The default still reads 1 although this team's own value was just set to 0.
    ASSERT_TRUE(team->GetDefaultPropertyValueById(PropertyIds::TeamTacticShouldBeAssigned, value));
    EXPECT_EQ(1, value.AsInt());
    EXPECT_EQ(PropertyIds::TeamTacticPrototype, team->GetPropertyId("TeamTacticPrototype"));
}

}  // namespace

namespace {

TEST(TeamScenarioTest, AnAttackedTeamTakesItsTacticAndKeepsItsSpacing)
{
    test::TeamLevel level;
    // Sixty frames of 0.1 s make six seconds. tacticB is expected because the scenario rates it 2
    // against 1 for tacticA.
    const test::TeamScenarioResult result = test::RunTeamAttackScenario(level, 60);
    EXPECT_EQ("Attack", result.state);
    EXPECT_EQ("Tactic" + std::to_string(level.prototypes.GetPrototypeId(CStr("tacticB"))), result.tactic);
    EXPECT_EQ(3u, result.sideSteps);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), result.drivingModes);
    // Pins the whole run frame by frame, not just its end. The hash takes in prototype and object
    // ids as well as side steps rounded to the millimetre, so reordering prototypes or creating
    // extra objects first can change it as surely as a change in team behaviour.
    EXPECT_EQ(17818902938226295563u, result.hash);
}

}  // namespace

namespace {

// Builds its own level instead of using the fixture, whose constructor makes a team before a test
// could set a player.
TEST(TeamPostLoadTest, ATeamSubscribesToThePlayersVehicleChanges)
{
    test::TeamLevel level;
    Obj* player = theObjects->GetEntityByObjId(level.Create("thing", "player"));
    ASSERT_NE(nullptr, player);
    SetGlobalPlayer(player);
    Team* team = level.NewTeam();
    // The subscription and the spacer are checked after this delivery, not straight after
    // creation.
    level.Deliver();
    bool subscribed = false;
    for (const EventRecipientEntry& entry : player->GetEventRecipients())
        for (int recipient : entry.m_recipients)
            subscribed = subscribed || (entry.m_eventId == GE_PLAYER_VEHICLE_CHANGED && recipient == team->GetId());
    EXPECT_TRUE(subscribed);
    ASSERT_NE(nullptr, team->GetSpacer());
    EXPECT_EQ(team->GetId(), team->GetSpacer()->GetTeamId());
    // The level destroys the player when it goes out of scope, so the global pointer is cleared
    // first and cannot dangle into later tests.
    SetGlobalPlayer(nullptr);
}

}  // namespace
