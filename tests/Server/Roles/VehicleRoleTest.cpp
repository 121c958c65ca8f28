// The role base: its targets and their run-time keys, the refusals of its
// class record, the target check and its end of the frame, firing, the
// best vehicle of a team and the prototype's firing-range factor.
#include "RoleTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::RoleLevel;
using test::RoleScores;
using test::RoleTestVehicle;
using test::TestRole;

// Holds a level with its prototypes, a document for the run-time nodes, and the objects of the
// last Engage, which are plain pointers that the level's world can remove.
class VehicleRoleTest : public ::testing::Test
{
protected:
    ref_ptr<XmlNode> Node(const char* name = "Runtime")
    {
        // Each call appends another element to the same document, so one test can hold a full and
        // a partial node side by side.
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, name));
        doc->AppendChild(node.get());
        return node;
    }
    // A team of one car at the origin and an enemy car 100 m ahead; the
    // car's role (of the prototype) aims at the enemy.
    TestRole* Engage(const char* prototype = "roleA")
    {
        team = level.NewTeam("plainTeam");
        car = level.NewCar(team, "car", CVector(0, 0, 0));
        enemy = level.NewCar(nullptr, "enemy", CVector(0, 0, 100), RoleLevel::kEnemy);
        tactic = level.NewTactic("rolesABC");
        team->SetTactic(tactic);
        TestRole* role = level.NewRole(prototype);
        // Aiming at a vehicle fills TargetObj as well as TargetVehicle, and the target check works
        // from TargetObj. The role is aimed before the car gets it, so the car never holds an
        // unaimed role.
        role->SetTargetVehicle(enemy);
        car->SetRole(role);
        return role;
    }

    RoleLevel level;
    ref_ptr<XmlDocument> doc{g_Kernel->NewXmlDocument()};
    Team* team = nullptr;
    RoleTestVehicle* car = nullptr;
    RoleTestVehicle* enemy = nullptr;
    TeamTacticWithRoles* tactic = nullptr;
};

TEST_F(VehicleRoleTest, ANewRoleHasNoTargetsAndSavesThemAsMinusOne)
{
    TestRole* role = level.NewRole("roleA");
    ASSERT_NE(nullptr, role);
    EXPECT_EQ(-1, role->GetTargetVehicleId());
    EXPECT_EQ(-1, role->GetTargetTeamId());
    EXPECT_EQ(-1, role->GetTargetObjId());
    ref_ptr<XmlNode> saved = Node();
    ASSERT_TRUE(role->SaveRuntimeToXML(doc.get(), saved.get()));
    for (const char* key : {"TargetVehicle", "TargetTeam", "TargetObj"})
        EXPECT_STREQ("-1", saved->GetAttribute(key)) << key;
}

TEST_F(VehicleRoleTest, TheTargetsGoThroughTheRunTimeNodeAndAMissingKeyKeepsItsField)
{
    TestRole* role = Engage();
    // Aiming at the team replaces TargetObj but leaves TargetVehicle, so the saved node has the
    // enemy's id once and the team's id twice.
    role->SetTargetTeam(team);
    ref_ptr<XmlNode> saved = Node();
    ASSERT_TRUE(role->SaveRuntimeToXML(doc.get(), saved.get()));
    EXPECT_EQ(std::to_string(enemy->GetId()), saved->GetAttribute("TargetVehicle"));
    EXPECT_EQ(std::to_string(team->GetId()), saved->GetAttribute("TargetTeam"));
    EXPECT_EQ(std::to_string(team->GetId()), saved->GetAttribute("TargetObj"));

    // The copy comes from another prototype, so the targets it shows can only have come from the
    // node.
    TestRole* copy = level.NewRole("roleB");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), saved.get()));
    EXPECT_EQ(enemy, copy->GetTargetVehicle());
    EXPECT_EQ(team, copy->GetTargetTeam());
    EXPECT_EQ(team, copy->GetTargetObj());

    ref_ptr<XmlNode> partial = Node("Partial");
    // A key that is present with -1 is a value and clears its field, unlike a key that is absent,
    // which leaves its field alone.
    partial->SetAttribute("TargetVehicle", "-1");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), partial.get()));
    EXPECT_EQ(-1, copy->GetTargetVehicleId());
    EXPECT_EQ(team->GetId(), copy->GetTargetTeamId()) << "no TargetTeam: kept";
    EXPECT_EQ(team->GetId(), copy->GetTargetObjId()) << "no TargetObj: kept";
    // A null node makes the load fail, and the targets read before it stay.
    EXPECT_FALSE(copy->LoadRuntimeFromXML(doc.get(), nullptr));
    EXPECT_EQ(team->GetId(), copy->GetTargetObjId());
}

TEST_F(VehicleRoleTest, AStaleTargetIdResolvesToNone)
{
    TestRole* role = Engage();
    EXPECT_EQ(enemy, role->GetTargetObj());
    const int id = enemy->GetId();
    // The role keeps ids, not pointers. Once the removal is settled the id is still there as a
    // number, but looking it up gives null rather than a dead object.
    enemy->Remove();
    level.Settle();
    EXPECT_EQ(id, role->GetTargetObjId());
    EXPECT_EQ(nullptr, role->GetTargetObj());
    EXPECT_EQ(nullptr, role->GetTargetVehicle());
}

TEST_F(VehicleRoleTest, TheClassRecordAndCloningAreRefused)
{
    TestRole* role = level.NewRole("roleA");
    // The recorder has to exist before the refused calls, as it notes the asserts they raise. The
    // strings it is asked for are the asserted expressions as text, with the exclamation mark and
    // quotes.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, VehicleRole::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_EQ(nullptr, role->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_TRUE(role->IsKindOf("VehicleRole"));
}

TEST_F(VehicleRoleTest, ALiveEnemyTargetDrivesAndFires)
{
    TestRole* role = Engage();
    // Set to something other than 0, so the last check shows that a frame with a good target
    // leaves the driving mode alone, where a stop would have reset it.
    car->drivingMode = 1;
    role->Update(0.1f, car);
    EXPECT_EQ(2, car->moveStatus) << "a role without a mover holds its vehicle where it is";
    EXPECT_FLOAT_EQ(0.0f, (car->movePoint - car->GetPosition()).Length());
    ASSERT_EQ(1u, car->bursts.size());
    EXPECT_TRUE(car->bursts[0].on);
    EXPECT_FLOAT_EQ(0.1f, car->bursts[0].dt);
    EXPECT_EQ(enemy->GetId(), car->bursts[0].targetId);
    EXPECT_EQ(tactic, team->GetTactic());
    EXPECT_EQ(1, car->drivingMode);
}

struct LostTarget
{
    const char* what;
    // A plain function pointer, which is enough because the lambdas below capture nothing; what
    // they spoil comes in as arguments.
    void (*spoil)(RoleTestVehicle* enemy, TestRole* role, Team* team);
};

TEST_F(VehicleRoleTest, ALostTargetStopsTheVehicleClearsTheTacticAndEndsTheFrame)
{
    // Three cases spoil the enemy itself and two change what the role aims at. The team in the
    // last case is a valid object that resolves, but it has no body to drive at.
    const LostTarget cases[] = {
        {"dead", [](RoleTestVehicle* e, TestRole*, Team*) { e->MarkDead(); }},
        {"removed", [](RoleTestVehicle* e, TestRole*, Team*) { e->Remove(); }},
        {"no longer an enemy", [](RoleTestVehicle* e, TestRole*, Team*) { e->SetBelong(RoleLevel::kNeutral); }},
        {"no target", [](RoleTestVehicle*, TestRole* r, Team*) { r->SetTargetObj(nullptr); }},
        {"not a physical object", [](RoleTestVehicle*, TestRole* r, Team* t) { r->SetTargetObj(t); }},
    };
    for (const LostTarget& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestRole* role = Engage();
        // None of these starting values is what a stop leaves behind, so the zeros below show that
        // the stop took place, and the 7 that no move followed it.
        car->moveStatus = 2;
        car->drivingMode = 1;
        car->movePoint = CVector(7, 7, 7);
        c.spoil(enemy, role, team);
        role->Update(0.1f, car);
        EXPECT_EQ(0, car->moveStatus);
        EXPECT_EQ(0, car->drivingMode);
        EXPECT_FLOAT_EQ(7.0f, car->movePoint.x) << "no move in that frame";
        // One failed check sets off a chain: the vehicle stops, the team drops its tactic, and the
        // team's reset takes the role from the car and orders it to hold fire. That order is the
        // one entry in bursts.
        EXPECT_EQ(nullptr, team->GetTactic());
        EXPECT_TRUE(tactic->IsRemoved());
        EXPECT_EQ(nullptr, car->GetRole()) << "the team's reset took the role";
        EXPECT_TRUE(role->IsRemoved());
        ASSERT_EQ(1u, car->bursts.size()) << "only the reset's hold, no fire";
        EXPECT_FALSE(car->bursts[0].on);
        // Engage builds a new team, car and enemy for each case, so the old ones go first. Until
        // the next Engage the fixture's pointers refer to removed objects and must not be used.
        theObjects->RemoveAllObjects(true);
    }
}

TEST_F(VehicleRoleTest, SelectBestInTeamTakesTheStrictlyBestPositiveScoreAndTheFirstOfEquals)
{
    Team* targets = level.NewTeam("plainTeam", RoleLevel::kEnemy);
    level.NewCar(targets, "t0", CVector(0, 0, 0), RoleLevel::kEnemy);
    level.NewCar(targets, "t1", CVector(5, 0, 0), RoleLevel::kEnemy);
    level.NewCar(targets, "t2", CVector(9, 0, 0), RoleLevel::kEnemy);
    auto* info = dynamic_cast<VehicleRolePrototypeInfo*>(level.prototypes.FindPrototypeInfo(CStr("roleA")));
    ASSERT_NE(nullptr, info);
    struct Case
    {
        const char* what;
        float t0, t1, t2;
        // An empty name stands for no vehicle chosen.
        const char* best;
    } cases[] = {
        {"all zero", 0, 0, 0, ""},
        {"all negative", -1, -3, -0.5f, ""},
        {"one positive", 0, 2, -1, "t1"},
        {"equal positives", 4, 1, 4, "t0"},
        {"a later strictly better", 1, 1, 1.5f, "t2"},
    };
    for (const Case& c : cases)
    {
        // No scoring vehicle is passed, so the keys have nothing before the '>'. With 4, 1, 4 the
        // first car beats the starting zero and the third only equals it, so t0 stays; with 1, 1,
        // 1.5 the third is strictly better and wins.
        RoleScores().scores["roleA"] = {{">t0", c.t0}, {">t1", c.t1}, {">t2", c.t2}};
        EXPECT_EQ(std::string(c.best), test::NameOf(info->SelectBestInTeam(nullptr, targets))) << c.what;
    }
    // The scores of the last case are still set, so the role has to give the same t2 as its
    // prototype.
    TestRole* role = level.NewRole("roleA");
    EXPECT_EQ(std::string("t2"), test::NameOf(role->SelectBestInTeam(nullptr, targets)));
    EXPECT_EQ(nullptr, info->SelectBestInTeam(nullptr, level.NewTeam("plainTeam"))) << "no vehicle";
    EXPECT_EQ(nullptr, info->SelectBestInTeam(nullptr, nullptr));
}

TEST_F(VehicleRoleTest, TheRoleForwardsItsScoresToItsPrototype)
{
    TestRole* role = level.NewRole("roleB");
    RoleTestVehicle* scorer = level.NewCar(nullptr, "scorer", CVector(0, 0, 0));
    // The target is null in the calls below, so the key is the scorer's name alone. All three
    // calls find the same 2.5, and only the list of calls tells them apart.
    RoleScores().scores["roleB"] = {{"scorer", 2.5f}};
    Obj* chosen = nullptr;
    EXPECT_FLOAT_EQ(2.5f, role->Score(scorer, nullptr));
    EXPECT_FLOAT_EQ(2.5f, role->ChooseTargetInTeam(scorer, nullptr, chosen));
    EXPECT_FLOAT_EQ(2.5f, role->ScoreForObject(scorer, nullptr));
    // The whole list is compared, so a score forwarded twice, in another order or to another
    // prototype fails too.
    EXPECT_EQ((std::vector<std::string>{"roleB score scorer ", "roleB team scorer ", "roleB object scorer "}),
              RoleScores().calls);
}

TEST_F(VehicleRoleTest, TheFiringRangeFactorIsReadFromThePrototype)
{
    // Reads the factor straight from the loaded prototype, without making a role.
    auto factor = [this](const char* name) {
        return dynamic_cast<VehicleRolePrototypeInfo*>(level.prototypes.FindPrototypeInfo(CStr(name)))
            ->m_firingRangeCoeff;
    };
    EXPECT_FLOAT_EQ(1.0f, factor("roleA"));
    EXPECT_FLOAT_EQ(0.3f, factor("roleB"));
}

}  // namespace
