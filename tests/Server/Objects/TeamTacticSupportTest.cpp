// The team's fighting helpers: the ground-plane geometry of a line of
// fire, the side-step maps of the spacer, the enemy search and the choice
// of a tactic object.
#include "TeamTestSupport.h"
#include "VectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::TeamLevel;
using test::TeamTestVehicle;
using test::Tactics;

// S = (0, 0), E = (100, 0) in the ground plane, own radius 2.
LineOfFire AlongX()
{
    // The two heights differ on purpose: the expected results hold only if the line uses x and z
    // and ignores y.
    return LineOfFire(CVector(0, 7, 0), 2.0f, CVector(100, 3, 0));
}

// The side is 1 or -1 for a circle that blocks and 0 for one that does not. On this line along +x,
// positive z is side 1, and a centre exactly on the line also counts as 1.
struct BlockCase
{
    const char* what;
    float x, z, radius;
    bool blocked;
    int side;
};

TEST(LineOfFireTest, BlockingAndSideFollowTheFiveConditions)
{
    // The limits are not alike. A centre at (0, 2) is exactly the own radius of 2 from the shooter
    // and does not count as inside. A circle at (50, 2) with radius 2 just touches the segment and
    // does block. The circles around the ends are judged by distance: (-3, 0) with radius 4 holds
    // the shooter, and (103, 0) with radius 5 holds the enemy.
    const BlockCase cases[] = {
        {"centre inside the shooter's own radius", 1, 1, 0.5f, true, 1},
        {"centre at the own radius exactly, off the line", 0, 2, 0.1f, false, 0},
        {"shooter inside the circle, behind it", -3, 0, 4, true, 1},
        {"enemy inside the circle, beyond it", 103, 0, 5, true, 1},
        {"beside the segment, farther than its radius", 50, 3, 2, false, 0},
        {"beside the segment at its radius exactly", 50, 2, 2, true, 1},
        {"beside the segment on the other side", 50, -1.5f, 2, true, -1},
        {"on the line between", 50, 0, 1, true, 1},
        {"behind the shooter outside both radii", -5, 0.5f, 1, false, 0},
        {"beyond the enemy outside its radius", 110, 0.5f, 1, false, 0},
        {"at the enemy's position's edge", 100, 0, 0.5f, true, 1},
    };
    const LineOfFire line = AlongX();
    for (const BlockCase& c : cases)
    {
        const Circle2 circle(c.x, c.z, c.radius);
        EXPECT_EQ(c.blocked, line.IsBlockedBy(circle)) << c.what;
        EXPECT_EQ(c.side, line.SideOf(circle)) << c.what;
    }
}

TEST(LineOfFireTest, SideStepIsPerpendicularAndAsLongAsTheLine)
{
    // The line runs (3, 4) on the ground, length 5. Turned by a right angle it is (-4, 3), again
    // length 5. Only the sign of the argument counts: 3 gives that vector once, not three times,
    // -1 gives its opposite and 0 gives no step.
    const LineOfFire line(CVector(1, 0, 2), 1.0f, CVector(4, 0, 6));
    const CVector left = line.GetSideStep(3), right = line.GetSideStep(-1), none = line.GetSideStep(0);
    EXPECT_VECTOR_EQ(CVector(-4, 0, 3), left);
    EXPECT_VECTOR_EQ(CVector(4, 0, -3), right);
    EXPECT_VECTOR_EQ(CVector(0, 0, 0), none);
    // Counter-clockwise of the line for a positive sign.
    EXPECT_GT(CVector2::Cross(CVector2(3, 4), CVector2(left.x, left.z)), 0.0f);
}

TEST(LineOfFireTest, GroundPlaneHelpers)
{
    EXPECT_FLOAT_EQ(25.0f, CVector2(3, -4).LengthSquared());
    EXPECT_FLOAT_EQ(-2.0f, CVector2::Cross(CVector2(1, 2), CVector2(3, 4)));
    EXPECT_FLOAT_EQ(9.0f, DistanceSquaredToLine(CVector2(0, 0), CVector2(10, 0), CVector2(4, -3)));
    // Both points of the line coincide, so it has no direction. The result is then the squared
    // distance to that point: (3, 4) gives 25.
    EXPECT_FLOAT_EQ(25.0f, DistanceSquaredToLine(CVector2(1, 1), CVector2(1, 1), CVector2(4, 5)));
    const Circle2 circle(1, 1, 2);
    // The point (2, 2) has a squared distance of 2 against a squared radius of 4.
    EXPECT_TRUE(circle.Contains(CVector2(2, 2)));
    EXPECT_FALSE(circle.Contains(CVector2(3, 1)));  // on the rim
}

class TeamTacticTest : public ::testing::Test
{
protected:
    // The enemy is the first vehicle created, and the tests of the enemy search rely on its place
    // ahead of later ones.
    TeamTacticTest()
    {
        team = level.NewTeam();
        enemy = level.NewVehicle(nullptr, CVector(0, 0, 100), TeamLevel::kEnemy);
    }
    Team* team = nullptr;
    TeamTestVehicle* enemy = nullptr;
    TeamLevel level;
};

struct SpacingCase
{
    const char* what;
    std::vector<CVector> positions;
    std::vector<CVector> steps;
};

// A step is as long as the vehicle's own line to the enemy and leads away from the blocking mate.
// In the row, the first vehicle has two mates ahead yet steps 100, not 200, since their sides add
// up to a sign only. The second has one mate ahead and steps 90, its own distance. The third has a
// clear line and gets zero. In the pair 1.5 apart, each mate lies inside the other's own radius of
// 2, so they step in opposite directions.
TEST_F(TeamTacticTest, SpacerMapsFollowTheMatesInEachLine)
{
    // Worked out by hand from the lines to the enemy at (0, 0, 100) with
    // radius 2 for every vehicle.
    const SpacingCase cases[] = {
        {"one vehicle", {CVector(0, 0, 0)}, {CVector(0, 0, 0)}},
        {"two side by side, apart", {CVector(0, 0, 0), CVector(5, 0, 0)}, {CVector(0, 0, 0), CVector(0, 0, 0)}},
        {"two side by side, within a radius",
         {CVector(0, 0, 0), CVector(1.5f, 0, 0)},
         {CVector(-100, 0, 0), CVector(100, 0, 1.5f)}},
        {"three in a row",
         {CVector(0, 0, 0), CVector(0, 0, 10), CVector(0, 0, 20)},
         {CVector(100, 0, 0), CVector(90, 0, 0), CVector(0, 0, 0)}},
    };
    for (const SpacingCase& c : cases)
    {
        Team* squad = level.NewTeam();
        std::vector<int> ids;
        for (const CVector& at : c.positions)
        {
            TeamTestVehicle* vehicle = level.NewVehicle(squad, at);
            vehicle->intersectionRadius = 2.0f;
            ids.push_back(vehicle->GetId());
        }
        level.Settle();
        ASSERT_NE(nullptr, squad->GetSpacer());
        squad->GetSideStepMap()[enemy->GetId()] = CVector(9, 9, 9);  // stale: must go
        squad->GetSpacer()->Update(squad->GetSideStepMap());
        // Equal sizes prove that the stale entry under the enemy's id is gone, which the lookups
        // by vehicle id below would not notice.
        ASSERT_EQ(ids.size(), squad->GetSideStepMap().size()) << c.what;
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_VECTOR_EQ(c.steps[i], squad->GetSideStepMap().at(ids[i])) << c.what << ", vehicle " << i;
        squad->Remove();
        level.Settle();
    }
}

TEST_F(TeamTacticTest, ASideStepLeadsAwayFromTheMateThatBlocksTheLine)
{
    // Stepping towards the blocker would need the longer move and risk
    // driving into it; each of the two must open the gap between them.
    const struct
    {
        CVector self, mate;
    } cases[] = {
        {CVector(0, 0, 0), CVector(1.5f, 0, 0)},
        {CVector(0, 0, 0), CVector(-1.5f, 0, 30)},
        {CVector(-20, 0, 0), CVector(-11, 0, 40)},
    };
    // In the third case the line from (-20, 0) to (0, 100) passes x = -12 at z = 40, and the mate
    // at x = -11 lies about 0.98 beside it, within the radius of 2. The step is (-100, 20) and the
    // way to the mate (9, 40), so their product is -900 + 800 = -100: negative, hence leading
    // away.
    for (const auto& c : cases)
    {
        Team* squad = level.NewTeam();
        TeamTestVehicle* self = level.NewVehicle(squad, c.self);
        TeamTestVehicle* mate = level.NewVehicle(squad, c.mate);
        self->intersectionRadius = mate->intersectionRadius = 2.0f;
        level.Settle();
        squad->GetSpacer()->Update(squad->GetSideStepMap());
        const CVector step = squad->GetSideStepMap().at(self->GetId());
        const CVector towardsMate = c.mate - c.self;
        EXPECT_GT(step.Length(), 0.0f) << c.mate.x;
        EXPECT_LT(step.x * towardsMate.x + step.z * towardsMate.z, 0.0f) << c.mate.x;
        squad->Remove();
        level.Settle();
    }
}

// An entry says that the vehicle has an enemy, not that it must move: the hostile vehicle's line
// is clear and its step is zero, while the neutral one has no entry at all.
TEST_F(TeamTacticTest, OnlyVehiclesWithAnEnemyGetAnEntry)
{
    TeamTestVehicle* calm = level.NewVehicle(team, CVector(0, 0, 0), TeamLevel::kNeutral);
    TeamTestVehicle* hostile = level.NewVehicle(team, CVector(10, 0, 0), TeamLevel::kBelong);
    level.Settle();
    team->GetSpacer()->Update(team->GetSideStepMap());
    ASSERT_EQ(1u, team->GetSideStepMap().size());
    EXPECT_VECTOR_EQ(CVector(0, 0, 0), team->GetSideStepMap().at(hostile->GetId()));
    EXPECT_EQ(nullptr, FindFirstEnemyOfVehicle(calm));
    EXPECT_EQ(enemy, FindFirstEnemyOfVehicle(hostile));
}

TEST_F(TeamTacticTest, FirstEnemyIsTheFirstLiveHostileOfTheList)
{
    TeamTestVehicle* shooter = level.NewVehicle(team, CVector(0, 0, 0));
    // This enemy stands 5 units from the shooter and the first one 100, so a search for the
    // nearest would pick the wrong one; place in the list decides.
    TeamTestVehicle* second = level.NewVehicle(nullptr, CVector(0, 0, 5), TeamLevel::kEnemy);
    level.Settle();
    EXPECT_EQ(enemy, FindFirstEnemyOfVehicle(shooter));
    // No Settle follows, so the search itself must pass over a vehicle that is marked dead but may
    // still be in the list.
    enemy->MarkDead();
    EXPECT_EQ(second, FindFirstEnemyOfVehicle(shooter));
    EXPECT_EQ(nullptr, FindFirstEnemyOfVehicle(team));  // no vehicle
    EXPECT_EQ(nullptr, FindFirstEnemyOfVehicle(nullptr));
    EXPECT_TRUE(GetStaticAutoGunIds().empty());
}

TEST_F(TeamTacticTest, EqualBestRatingsTakeTheLowerPrototypeAndLeaveOnlyIt)
{
    level.NewVehicle(team, CVector(0, 0, 0));
    // tacticX has the highest rating but is never asked, as the call list below shows: a rating
    // counts only for the team's own candidates. tacticA and tacticB tie at 0.5, and the later one
    // does not displace the earlier.
    Tactics().ratings = {{"tacticA", 0.5f}, {"tacticB", 0.5f}, {"tacticC", 0.25f}, {"tacticX", 9.0f}};
    AssignBestTacticAgainstVehicle(team, enemy);
    const int a = level.prototypes.GetPrototypeId(CStr("tacticA"));
    const std::string target = std::to_string(enemy->GetId());
    // The order of the calls is part of the check: all three candidates are rated before the
    // winner is applied, and the losers are never applied.
    EXPECT_EQ((std::vector<std::string>{"tacticA rate vehicle " + target, "tacticB rate vehicle " + target,
                                        "tacticC rate vehicle " + target, "tacticA apply vehicle " + target}),
              Tactics().calls);
    // The objects of the losing candidates are counted after settling; the one that remains is
    // named "Tactic" plus its prototype id.
    level.Settle();
    EXPECT_EQ((std::vector<std::string>{"Tactic" + std::to_string(a)}), level.NamesOf("TestTactic"));
    ASSERT_NE(nullptr, team->GetTactic());
    EXPECT_EQ(a, team->GetTactic()->GetPrototypeId());
}

TEST_F(TeamTacticTest, NoCandidateAboveMinusOneKeepsTheCurrentTactic)
{
    Tactics().ratings = {{"tacticB", 2.0f}};
    AssignBestTacticAgainstTeam(team, enemy);
    level.Settle();
    const int kept = team->GetTacticId();
    ASSERT_NE(-1, kept);
    // A rating has to be above -1 to win, so three ratings of exactly -1 leave no winner and the
    // current tactic stays.
    Tactics().ratings = {{"tacticA", -1.0f}, {"tacticB", -1.0f}, {"tacticC", -1.0f}};
    // Clearing drops the first round's calls, so the count of 3 below means three ratings and no
    // apply.
    Tactics().calls.clear();
    AssignBestTacticAgainstTeam(team, enemy);
    level.Settle();
    EXPECT_EQ(kept, team->GetTacticId());
    EXPECT_EQ(3u, Tactics().calls.size());
    EXPECT_EQ(1u, level.NamesOf("TestTactic").size());
}

TEST_F(TeamTacticTest, NamedTacticsReplaceTheCurrentOneAndUnknownNamesKeepIt)
{
    AssignNamedTacticAgainstObject(team, enemy, CStr("tacticB"));
    level.Settle();
    const int b = level.prototypes.GetPrototypeId(CStr("tacticB"));
    ASSERT_NE(nullptr, team->GetTactic());
    EXPECT_EQ(b, team->GetTactic()->GetPrototypeId());
    EXPECT_EQ("Tactic" + std::to_string(b), std::string(team->GetTactic()->GetName().c_str()));
    // A tactic given by name is applied without being rated, so the list holds a single call.
    EXPECT_EQ((std::vector<std::string>{"tacticB apply object " + std::to_string(enemy->GetId())}), Tactics().calls);
    // This is the id of the tactic object, not of its prototype, so replacing it with a new object
    // of the same prototype would also be noticed.
    const int kept = team->GetTacticId();
    AssignNamedTacticAgainstVehicle(team, enemy, CStr("noSuchTactic"));
    level.Settle();
    EXPECT_EQ(kept, team->GetTacticId());
    AssignNamedTacticAgainstTeam(team, enemy, CStr("tacticA"));
    level.Settle();
    // The list holds tacticA's object alone, so the replaced tacticB object was removed and not
    // just detached from the team.
    EXPECT_EQ((std::vector<std::string>{"Tactic" + std::to_string(level.prototypes.GetPrototypeId(CStr("tacticA")))}),
              level.NamesOf("TestTactic"));
}

}  // namespace
