// Team tactics with roles: the prototype's role list and its log lines,
// the role list of a team, evaluation, application against the three
// kinds of target, clearing the roles, the targets' positions, and a team
// choosing among tactics with roles.
#include "RoleTestSupport.h"
#include "support/TestSupport.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::RoleLevel;
using test::RoleScores;
using test::RoleTestVehicle;
using test::TestRole;

// The fixture's tests share one level, one list of the team's cars and the global score table
// behind RoleScores(), which the stub roles answer from. A typical test fills that table, makes a
// tactic from a prototype in roles.xml, evaluates or applies it and then reads the roles off the
// cars. The raw pointers in cars go stale once the world is emptied.
class TeamTacticTest : public ::testing::Test
{
protected:
    // A team of n cars "v0".. spaced along x, and an enemy car.
    Team* MakeTeam(int n)
    {
        // The cars are appended, so cars[i] is "v" plus i only while the list was empty before the
        // call. A test that makes a second team has to clear the list first.
        Team* team = level.NewTeam("plainTeam");
        for (int i = 0; i < n; ++i)
            cars.push_back(level.NewCar(team, ("v" + std::to_string(i)).c_str(), CVector(float(i) * 10, 0, 0)));
        return team;
    }
    RoleTestVehicle* Enemy(const char* name = "enemy")
    {
        // The enemy has no team, so its side comes from the belong argument alone. Two enemies
        // made here stand on the same spot until one is moved.
        return level.NewCar(nullptr, name, CVector(0, 0, 100), RoleLevel::kEnemy);
    }
    int Id(const char* prototype) const { return level.PrototypeId(prototype); }
    std::vector<std::string> Names(const TeamTacticWithRoles::RoleList& ids) const
    {
        std::vector<std::string> names;
        for (int id : ids)
            names.push_back(level.prototypes.GetPrototypeName(id).c_str());
        return names;
    }
    // Null means either that the car has no role or that its role is not a TestRole.
    static TestRole* RoleOf(RoleTestVehicle* car) { return dynamic_cast<TestRole*>(car->GetRole()); }
    static std::string PrototypeOf(const Obj* object)
    {
        return object ? G_PROTOTYPE_MANAGER->GetPrototypeName(object->GetPrototypeId()).c_str() : "";
    }
    // Tests that have removed or replaced roles call Settle() before this count, so that it covers
    // only the roles that remain.
    int LiveRoles() const { return int(level.NamesOf("VehicleRole").size()); }

    test::KernelLog loadLog;  // from before the level loads its prototypes
    RoleLevel level;
    std::vector<RoleTestVehicle*> cars;
};

TEST_F(TeamTacticTest, ThePrototypeKeepsTheRolesThatResolveInDocumentOrder)
{
    auto* info = dynamic_cast<TeamTacticWithRolesPrototypeInfo*>(
        level.prototypes.FindPrototypeInfo(CStr("rolesMixed")));
    ASSERT_NE(nullptr, info);
    // The name list keeps the names that do not resolve as well: of four entries only roleA yields
    // an id.
    EXPECT_EQ(4u, info->m_roleNames.size());
    EXPECT_EQ((std::vector<std::string>{"roleA"}), Names(TeamTacticWithRoles::RoleList(info->m_roleIds)));

    // This repeat runs before the log is read, so the lines collected below cover the load and the
    // repeat together; the last expected line comes from here. Each line is cut at "Error" or
    // "Unknown", so that whatever the log puts in front does not matter.
    info->PostLoad();
    std::vector<std::string> lines;
    for (const std::string& line : loadLog.Since())
        if (line.find("role prototype") != std::string::npos || line.find("No prototype") != std::string::npos)
            lines.push_back(line.substr(line.find(line.find("Error") != std::string::npos ? "Error" : "Unknown")));
    // The manager's own line for an unknown name comes first; a "Role"
    // without "Prototype" has an empty name; "rock" is no role's prototype.
    // A second post-load step names each unknown role no more.
    EXPECT_EQ((std::vector<std::string>{"Error: No prototype 'noSuchRole' registered",
                                        "Unknown role prototype: noSuchRole", "Unknown role prototype: ",
                                        "Unknown role prototype: rock",
                                        "Error: No prototype 'alsoNoSuchRole' registered",
                                        "Unknown role prototype: alsoNoSuchRole",
                                        "Error: No prototype 'noSuchRole' registered"}),
              lines);
    EXPECT_EQ(1u, info->m_roleIds.size()) << "a second post-load step does not add the ids again";
}

// Remembering which unknown roles were already named has to outlast the prototypes themselves,
// since Clear() drops those between loads.
TEST_F(TeamTacticTest, AnUnknownRoleIsNamedOnceThoughThePrototypesLoadAgain)
{
    // Every level loads the prototypes anew.
    for (int load = 0; load < 2; ++load)
    {
        level.prototypes.Clear();
        level.prototypes.LoadPrototypes(test::RoleData("roles.xml").c_str());
    }
    const std::vector<std::string> lines = loadLog.Since();
    // Counts the lines that end with the text, which tolerates any prefix the log writes and keeps
    // a longer name from matching a shorter one.
    const auto count = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
        });
    };
    for (const char* name : {"noSuchRole", "rock"})
        EXPECT_EQ(1, count(std::string("Unknown role prototype: ") + name)) << name;
    // Three loads have run by now: the one made by the level itself and the two in the loop above.
    EXPECT_EQ(3, count("Error: No prototype 'noSuchRole' registered")) << "the manager's own line is not held back";
}

TEST_F(TeamTacticTest, AListThatFitsTheTeamKeepsThePrototypesOrder)
{
    Team* team = MakeTeam(3);
    TeamTacticWithRoles* tactic = level.NewTactic("rolesABC");
    // The first number after seed 11 is noted and the seed set again. If MakeRoleList drew even
    // one number, the EngineRand() after it would return the second number of the sequence instead
    // of the noted one.
    EngineSrand(11);
    const int next = EngineRand();
    EngineSrand(11);
    EXPECT_EQ((std::vector<std::string>{"roleA", "roleB", "roleC"}), Names(tactic->MakeRoleList(team, 3)));
    EXPECT_EQ(next, EngineRand()) << "nothing is drawn";
    EXPECT_TRUE(tactic->MakeRoleList(team, 0).empty());
}

// Two roles cannot fill three slots, so the whole list is repeated until it is long enough, giving
// A B A B. That list is shuffled first and cut to three afterwards, which means that the dropped
// entry depends on the draws too.
TEST_F(TeamTacticTest, ALongerListIsShuffledByTheEngineGeneratorAndCut)
{
    Team* team = MakeTeam(3);
    TeamTacticWithRoles* tactic = level.NewTactic("rolesAB");
    for (unsigned seed : {1u, 5u, 94u, 1234u})
    {
        EngineSrand(seed);
        std::vector<std::string> expected{"roleA", "roleB", "roleA", "roleB"};
        // The expected order is rebuilt with one draw for each i from 1 to 3. The shift by 15
        // scales a draw below 32768 to an index from 0 to i: with i = 3 and a draw of 16384, 4 *
        // 16384 >> 15 is 2. Changing the number or order of the draws in MakeRoleList breaks this
        // match.
        for (size_t i = 1; i < expected.size(); ++i)
            std::swap(expected[i], expected[(size_t(i + 1) * size_t(EngineRand())) >> 15]);
        expected.resize(3);
        // The same seed again, so that MakeRoleList consumes the very numbers that the expected
        // shuffle used.
        EngineSrand(seed);
        EXPECT_EQ(expected, Names(tactic->MakeRoleList(team, 3))) << seed;
    }
}

TEST_F(TeamTacticTest, OneRoleFillsEverySlotAndNoResolvableRoleGivesNone)
{
    Team* team = MakeTeam(5);
    TeamTacticWithRoles* one = level.NewTactic("rolesOne");
    for (int n : {1, 2, 5})
        EXPECT_EQ(std::vector<std::string>(size_t(n), "roleC"), Names(one->MakeRoleList(team, n)));

    // With vehicles in the team but no usable role, each of the three evaluations gives -1, which
    // ranks below a tactic that merely scores 0. Applying such a tactic must leave the cars
    // without roles.
    TeamTacticWithRoles* none = level.NewTactic("rolesNone");
    EXPECT_TRUE(none->MakeRoleList(team, 5).empty());
    RoleTestVehicle* enemy = Enemy();
    EXPECT_FLOAT_EQ(-1.0f, none->EvaluateAgainstVehicle(team, enemy));
    EXPECT_FLOAT_EQ(-1.0f, none->EvaluateAgainstTeam(team, level.NewTeam("plainTeam", RoleLevel::kEnemy)));
    EXPECT_FLOAT_EQ(-1.0f, none->EvaluateAgainstObject(team, enemy));
    none->ApplyAgainstVehicle(team, enemy);
    EXPECT_EQ(0, LiveRoles());
}

TEST_F(TeamTacticTest, ApplyingAgainstAVehicleGivesEachVehicleTheRoleOfItsSlot)
{
    Team* team = MakeTeam(3);
    RoleTestVehicle* enemy = Enemy();
    // Each role scores for a different car, and none for the car in its own list position. An
    // assignment that simply paired the lists by index would therefore fail. The best pairing is
    // worth 5 + 4 + 3 = 12.
    RoleScores().scores = {{"roleA", {{"v2", 5}}}, {"roleB", {{"v0", 4}}}, {"roleC", {{"v1", 3}}}};
    TeamTacticWithRoles* tactic = level.NewTactic("rolesABC");
    EXPECT_FLOAT_EQ(12.0f, tactic->EvaluateAgainstVehicle(team, enemy));
    // The evaluation has filled the call list already, so it is emptied to count the queries of
    // the application alone. Three roles asked about three vehicles make nine.
    RoleScores().calls.clear();
    tactic->ApplyAgainstVehicle(team, enemy);
    EXPECT_EQ(9u, RoleScores().calls.size());
    for (const std::string& call : RoleScores().calls)
        EXPECT_NE(std::string::npos, call.find(" score v")) << call;
    // Indexed by car: v0 gets roleB, v1 gets roleC and v2 gets roleA, following the scores above.
    const char* expected[] = {"roleB", "roleC", "roleA"};
    for (int v = 0; v < 3; ++v)
    {
        TestRole* role = RoleOf(cars[size_t(v)]);
        ASSERT_NE(nullptr, role) << v;
        EXPECT_EQ(std::string(expected[v]), PrototypeOf(role));
        EXPECT_EQ(std::string(""), role->GetName().c_str());
        EXPECT_EQ(enemy, role->GetTargetVehicle());
        EXPECT_EQ(enemy, role->GetTargetObj());
        EXPECT_EQ(-1, role->GetTargetTeamId());
    }
    // A second application replaces every role.
    TestRole* first = RoleOf(cars[0]);
    // The replaced role is examined before Settle(), while the pointer to it can still be read.
    // After settling, three live roles show that the old set did not pile up beside the new one.
    tactic->ApplyAgainstVehicle(team, enemy);
    EXPECT_TRUE(first->IsRemoved());
    EXPECT_NE(first, RoleOf(cars[0]));
    level.Settle();
    EXPECT_EQ(3, LiveRoles());
}

TEST_F(TeamTacticTest, ApplyingAgainstATeamAimsAtTheTeamAndTheVehicleTheRoleChooses)
{
    Team* team = MakeTeam(2);
    Team* targets = level.NewTeam("plainTeam", RoleLevel::kEnemy);
    level.NewCar(targets, "t0", CVector(0, 0, 100), RoleLevel::kEnemy);
    RoleTestVehicle* t1 = level.NewCar(targets, "t1", CVector(9, 0, 100), RoleLevel::kEnemy);
    // A key such as "v0>t1" rates t1 as a target for v0, while a plain "v0" rates the role for the
    // car. Only the plain scores enter the evaluation: chooser on v0 gives 1 and roleA on v1 gives
    // 2, hence 3, and the sixes only steer the choice to t1.
    RoleScores().scores = {{"chooser", {{"v0", 1}, {"v0>t1", 6}, {"v1>t1", 6}, {"v1", 0}}}, {"roleA", {{"v1", 2}}}};
    TeamTacticWithRoles* tactic = level.NewTactic("rolesChooser");
    EXPECT_FLOAT_EQ(3.0f, tactic->EvaluateAgainstTeam(team, targets));
    tactic->ApplyAgainstTeam(team, targets);
    TestRole* chooser = RoleOf(cars[0]);
    TestRole* plain = RoleOf(cars[1]);
    ASSERT_TRUE(chooser && plain);
    EXPECT_EQ(std::string("chooser"), PrototypeOf(chooser));
    EXPECT_EQ(t1, chooser->GetTargetVehicle());
    EXPECT_EQ(targets, chooser->GetTargetTeam());
    EXPECT_EQ(std::string("roleA"), PrototypeOf(plain));
    EXPECT_EQ(-1, plain->GetTargetVehicleId()) << "a role that chooses no vehicle";
    // The team is set as the target even where no single vehicle was chosen, so such a role can
    // still find its enemies.
    EXPECT_EQ(targets, plain->GetTargetTeam());
}

TEST_F(TeamTacticTest, ApplyingAgainstAnotherObjectAimsOnlyAtIt)
{
    Team* team = MakeTeam(1);
    Obj* rock = level.Make("rock", "rock");
    RoleScores().scores = {{"roleC", {{"v0>rock", 2.5f}}}};
    TeamTacticWithRoles* tactic = level.NewTactic("rolesOne");
    EXPECT_FLOAT_EQ(2.5f, tactic->EvaluateAgainstObject(team, rock));
    // The last call is read before the tactic is applied, since applying may ask for scores again.
    // It shows that a target which is no vehicle goes through the object query of the role.
    EXPECT_EQ(std::string("roleC object v0 rock"), RoleScores().calls.back());
    tactic->ApplyAgainstObject(team, rock);
    TestRole* role = RoleOf(cars[0]);
    ASSERT_NE(nullptr, role);
    EXPECT_EQ(rock, role->GetTargetObj());
    EXPECT_EQ(-1, role->GetTargetVehicleId());
    EXPECT_EQ(-1, role->GetTargetTeamId());
}

TEST_F(TeamTacticTest, ARoleThatCannotBeMadeIsLoggedAndItsVehicleKeepsItsRole)
{
    Team* team = MakeTeam(2);
    RoleTestVehicle* enemy = Enemy();
    // The scores send brokenRole to v1, the car that already holds a role, while v0 receives a
    // role that can be made. One failure must not stop the other slot from being filled.
    RoleScores().scores = {{"roleA", {{"v0", 5}}}, {"brokenRole", {{"v1", 5}}}};
    TestRole* kept = level.NewRole("roleC");
    cars[1]->SetRole(kept);
    TeamTacticWithRoles* tactic = level.NewTactic("rolesBroken");
    test::KernelLog log;
    tactic->ApplyAgainstVehicle(team, enemy);
    EXPECT_TRUE(log.Contains("Error: no role of prototype 'brokenRole' could be made for RoleTestVehicle"));
    EXPECT_EQ(std::string("roleA"), PrototypeOf(RoleOf(cars[0])));
    // The old role may be removed only once its successor exists; otherwise v1 would end up with
    // no role at all.
    EXPECT_EQ(kept, RoleOf(cars[1]));
    EXPECT_FALSE(kept->IsRemoved());
}

// An empty team rates 0 even with "rolesNone", which rates -1 as soon as there are vehicles. The
// check for vehicles therefore has to come before the check for roles.
TEST_F(TeamTacticTest, ATeamWithoutVehiclesEvaluatesToZeroAndGetsNothing)
{
    Team* team = MakeTeam(0);
    RoleTestVehicle* enemy = Enemy();
    for (const char* prototype : {"rolesABC", "rolesOne", "rolesNone"})
    {
        TeamTacticWithRoles* tactic = level.NewTactic(prototype);
        EXPECT_FLOAT_EQ(0.0f, tactic->EvaluateAgainstVehicle(team, enemy)) << prototype;
        // The team serves as its own target here, which does no harm because no role is ever asked
        // about anything.
        EXPECT_FLOAT_EQ(0.0f, tactic->EvaluateAgainstTeam(team, team)) << prototype;
        EXPECT_FLOAT_EQ(0.0f, tactic->EvaluateAgainstObject(team, enemy)) << prototype;
        tactic->ApplyAgainstVehicle(team, enemy);
        tactic->ApplyAgainstTeam(team, team);
        tactic->ApplyAgainstObject(team, enemy);
    }
    EXPECT_EQ(0, LiveRoles());
    EXPECT_TRUE(RoleScores().calls.empty());
}

TEST_F(TeamTacticTest, ResettingRemovesEachRoleOnceAndStopsTheirFire)
{
    Team* team = MakeTeam(3);
    // The middle car stays without a role on purpose, to show that the reset skips it and goes on
    // to the car behind it.
    TestRole* first = level.NewRole("roleA");
    TestRole* third = level.NewRole("roleB");
    cars[0]->SetRole(first);
    cars[2]->SetRole(third);
    TeamTacticWithRoles::ResetVehicleOrders(team);
    EXPECT_TRUE(first->IsRemoved());
    EXPECT_TRUE(third->IsRemoved());
    for (size_t v : {size_t(0), size_t(2)})
    {
        EXPECT_EQ(nullptr, cars[v]->GetRole());
        // The cease-fire is a single burst order with the fire off, target -1 and a time step of
        // 0.
        ASSERT_EQ(1u, cars[v]->bursts.size());
        EXPECT_FALSE(cars[v]->bursts[0].on);
        EXPECT_EQ(-1, cars[v]->bursts[0].targetId);
        EXPECT_FLOAT_EQ(0.0f, cars[v]->bursts[0].dt);
    }
    EXPECT_TRUE(cars[1]->bursts.empty()) << "a vehicle without a role is left alone";
    TeamTacticWithRoles::ResetVehicleOrders(team);
    // The bound is an upper one: after the second reset v0 and v2 still have their one burst and
    // v1 has none.
    for (RoleTestVehicle* car : cars)
        EXPECT_GE(1u, car->bursts.size()) << "nothing is left to reset";
    level.Settle();
    EXPECT_EQ(0, LiveRoles());
    // A null team must be accepted; returning without a crash is the whole check.
    TeamTacticWithRoles::ResetVehicleOrders(nullptr);
}

TEST_F(TeamTacticTest, TheTargetPositionsSkipVehiclesWithoutARoleAndGoneTargets)
{
    Team* team = MakeTeam(4);
    RoleTestVehicle* enemy = Enemy();
    RoleTestVehicle* other = Enemy("other");
    other->SetPosition(CVector(-30, 0, 70));
    RoleTestVehicle* gone = Enemy("gone");
    // By car: v0 aims at enemy, v1 has no role, v2 aims at a vehicle that is about to be removed
    // and v3 aims at other. Two positions should remain.
    RoleTestVehicle* targets[] = {enemy, nullptr, gone, other};
    for (int v = 0; v < 4; ++v)
        if (targets[v])
        {
            TestRole* role = level.NewRole("roleA");
            role->SetTargetObj(targets[v]);
            cars[size_t(v)]->SetRole(role);
        }
    // The target goes after the role was aimed at it, so the role is left with a target that no
    // longer resolves.
    gone->Remove();
    level.Settle();
    // The list starts with a stale entry to prove that the call replaces the contents instead of
    // appending. The results follow the order of the cars: enemy at z 100 first, then other at
    // (-30, 70).
    TeamTacticWithRoles::PositionList positions{CVector(1, 1, 1)};
    TeamTacticWithRoles::GetRoleTargetPositions(team, positions);
    ASSERT_EQ(2u, positions.size());
    EXPECT_FLOAT_EQ(100.0f, positions[0].z);
    EXPECT_FLOAT_EQ(-30.0f, positions[1].x);
    EXPECT_FLOAT_EQ(70.0f, positions[1].z);
    // A null team empties the list as well, so a caller never goes on with positions from an
    // earlier call.
    TeamTacticWithRoles::GetRoleTargetPositions(nullptr, positions);
    EXPECT_TRUE(positions.empty());
}

TEST_F(TeamTacticTest, ATeamTakesTheStrictlyBestTacticWithRolesAndTheFirstOfEquals)
{
    struct Case
    {
        const char* what;
        // The score per car of roleA and of roleB. With two cars, 1 and 2 make fightA worth 2 and
        // both fightB and fightB2 worth 4, so the earlier of the two wins.
        float a, b;
        const char* chosen;
    } cases[] = {
        {"fightB best, fightB2 equal to it", 1, 2, "fightB"},
        {"fightA best", 3, 2, "fightA"},
        {"all equal", 2, 2, "fightA"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The last round ended by removing every object, so the pointers kept from it must not be
        // used again.
        cars.clear();
        Team* team = MakeTeam(2);
        RoleTestVehicle* enemy = Enemy();
        RoleScores().scores = {{"roleA", {{"v0", c.a}, {"v1", c.a}}}, {"roleB", {{"v0", c.b}, {"v1", c.b}}}};
        team->ChooseTactic(enemy->GetId());
        Obj* tactic = team->GetTactic();
        ASSERT_NE(nullptr, tactic);
        EXPECT_EQ(std::string(c.chosen), PrototypeOf(tactic));
        // The chosen tactic is named "Tactic" followed by the id of its prototype.
        EXPECT_EQ("Tactic" + std::to_string(Id(c.chosen)), tactic->GetName().c_str());
        const std::string role = std::string(c.chosen) == "fightA" ? "roleA" : "roleB";
        for (RoleTestVehicle* car : cars)
        {
            EXPECT_EQ(role, PrototypeOf(car->GetRole()));
            EXPECT_EQ(1, car->drivingMode);
            ASSERT_NE(nullptr, RoleOf(car));
            EXPECT_EQ(enemy, RoleOf(car)->GetTargetObj());
        }
        level.Settle();
        EXPECT_EQ(std::vector<std::string>{tactic->GetName().c_str()}, level.NamesOf("TeamTactic"))
            << "the candidates made for their rating are gone";
        // The vehicles drive by their roles until the target stops being
        // an enemy: the first role to see it clears every role.
        enemy->SetBelong(RoleLevel::kNeutral);
        // One update of a single role is enough: it clears the tactic of the team and with it the
        // roles of both cars, including the car whose role was not updated.
        RoleOf(cars[0])->Update(0.1f, cars[0]);
        EXPECT_EQ(nullptr, team->GetTactic());
        for (RoleTestVehicle* car : cars)
            EXPECT_EQ(nullptr, car->GetRole());
        // Empties the world so that names such as "v0" and "enemy" are free for the next case.
        theObjects->RemoveAllObjects(true);
    }
}

TEST_F(TeamTacticTest, TheClassRecordsRefuseCreationAndCloning)
{
    TeamTacticWithRoles* tactic = level.NewTactic("rolesABC");
    // The recorder has to be in place before the calls below, since each refusal is reported
    // through an assertion as well as a null result.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, TeamTactic::GetStaticClass()->CreateObject());
    EXPECT_EQ(nullptr, TeamTacticWithRoles::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_EQ(nullptr, tactic->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_TRUE(tactic->IsKindOf("TeamTactic"));

    // Without a prototype info an assertion is raised, yet the tactic must still answer with an
    // empty role list instead of reading through the null pointer.
    TeamTacticWithRoles bare(nullptr);
    EXPECT_TRUE(bare.GetRolePrototypeIds().empty());
    EXPECT_TRUE(asserts.Saw("prototypeInfo"));
}

TEST_F(TeamTacticTest, TheServerMakesTheInfoOfTacticsWithRolesAndNoneForTheAbstractClasses)
{
    // The caller owns the info that is returned, hence the unique_ptr. The two abstract classes
    // below yield null, so there is nothing to release for them.
    std::unique_ptr<PrototypeInfo> info(Server::CreatePrototypeInfo(CStr("TeamTacticWithRoles")));
    EXPECT_NE(nullptr, dynamic_cast<TeamTacticWithRolesPrototypeInfo*>(info.get()));
    EXPECT_EQ(nullptr, Server::CreatePrototypeInfo(CStr("VehicleRole")));
    EXPECT_EQ(nullptr, Server::CreatePrototypeInfo(CStr("TeamTactic")));
    EXPECT_NE(nullptr, g_Kernel->FindClass(CStr("TeamTacticWithRoles")));
}

}  // namespace
