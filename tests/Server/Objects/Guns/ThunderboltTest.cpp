// The thunderbolt's lightning tree, its damage over its life, its points
// and lines, and the launcher's targets.
#include "ShellsTestSupport.h"

#include "../../DrawTestSupport.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class ThunderboltTest : public test::ShellsLevelTest
{
protected:
    // A fixed seed, so the random points and counts are the same in each run.
    ThunderboltTest() { EngineSrand(11); }

    static ThunderboltTarget Point(const CVector& at)
    {
        // Only the position is set. The object id keeps its default, so the target is a fixed spot
        // with no object behind it.
        ThunderboltTarget target;
        target.position = at;
        return target;
    }
    // A bolt whose source is a fixed point.
    Thunderbolt* Bolt(const char* prototype = "bolt") { return Make<Thunderbolt>(prototype); }
};

TEST_F(ThunderboltTest, TheTreeBranchesHalfwayToTheMeanAndEndsOnePerTarget)
{
    Thunderbolt* bolt = Bolt();
    ASSERT_TRUE(bolt);
    const ThunderboltTarget origin = Point(CVector(0, 0, 0));
    // One target: one segment, int(length / average) steps.
    Thunderbolt::SegmentList one = bolt->BuildSegments(origin, {Point(CVector(0, 0, 10.5f))});
    ASSERT_EQ(1u, one.size());
    // The quotient is cut and not rounded: a length of 10.5 gives 10 steps.
    EXPECT_EQ(10u, one[0].subdivisions);
    // Two far apart on either side: the trunk to half the mean, then one each.
    Thunderbolt::SegmentList two =
        bolt->BuildSegments(origin, {Point(CVector(-10, 0, 20)), Point(CVector(10, 0, 20))});
    // The mean of the two targets is (0, 0, 20), so the trunk ends halfway there, at z = 10, and
    // both branches start from that point.
    ASSERT_EQ(3u, two.size());
    EXPECT_VECTOR_NEAR(CVector(0, 0, 10), two[0].to.position, 1e-4f);
    EXPECT_VECTOR_NEAR(CVector(0, 0, 10), two[1].from.position, 1e-4f);
    // The two ends may come in either order. Their sum less one target must give the other, so the
    // check holds both ways.
    EXPECT_VECTOR_NEAR(CVector(-10, 0, 20), two[1].to.position + two[2].to.position - CVector(10, 0, 20), 1e-4f);
    // Two at one spot: a chain of trunks halving the offset, then one each.
    Thunderbolt::SegmentList same = bolt->BuildSegments(origin, {Point(CVector(0, 0, 8)), Point(CVector(0, 0, 8))});
    // Offsets 8, 4, 2, 1 (not above 1): three trunks, then the two ends.
    ASSERT_EQ(5u, same.size());
    // The trunks end at z = 4, 6 and 7, where the remaining offset of 1 stops the halving. Each
    // piece must start where the one before it ended, or the bolt would show gaps.
    for (int i = 0; i < 3; ++i)
        EXPECT_VECTOR_NEAR(same[size_t(i)].to.position, same[size_t(i) + 1].from.position, 1e-4f) << i;
    EXPECT_VECTOR_NEAR(CVector(0, 0, 7), same[3].from.position, 1e-4f);
    EXPECT_VECTOR_NEAR(CVector(0, 0, 8), same[3].to.position, 1e-4f);
    EXPECT_VECTOR_NEAR(CVector(0, 0, 8), same[4].to.position, 1e-4f);
    EXPECT_EQ(1u, same[3].subdivisions);
    // Without targets there is no mean to head for, so the tree is empty.
    EXPECT_TRUE(bolt->BuildSegments(origin, {}).empty());
}

TEST_F(ThunderboltTest, AShortSegmentIsAStraightLineAndLongOnesZigZag)
{
    Thunderbolt* bolt = Bolt();
    Thunderbolt::SegmentList segments = bolt->BuildSegments(Point(CVector(0, 0, 0)), {Point(CVector(0, 0, 0.5f))});
    ASSERT_EQ(1u, segments.size());
    const ParticlePoints& line = segments[0].BuildPoints();
    // A length of 0.5 gives no whole step, which leaves just the two ends.
    ASSERT_EQ(2, line.count);
    EXPECT_VECTOR_EQ(CVector(0, 0, 0.5f), line.points[1]);
    Thunderbolt::SegmentList longer = bolt->BuildSegments(Point(CVector(0, 0, 0)), {Point(CVector(0, 0, 4))});
    const ParticlePoints& zigzag = longer[0].BuildPoints();
    // Four steps give six points. Points 1 to 4 scatter around z = 0, 1, 2 and 3, each coordinate
    // off by at most 1, hence the limit of sqrt(3).
    ASSERT_EQ(6, zigzag.count);
    for (int i = 1; i < 5; ++i)
    {
        const CVector straight(0, 0, float(i - 1));
        EXPECT_LE((zigzag.points[i] - straight).Length(), std::sqrt(3.0f) + 1e-4f) << i;
    }
    // The bolt's lines are the points' consecutive pairs.
    bolt->StrikePoints({CVector(0, 0, 0.5f)});
    test::DrawHost draw;
    bolt->SyncNode();
    // Two points form one pair, so a single line is drawn.
    ASSERT_EQ(1u, draw.calls.size());
    EXPECT_EQ(test::LineCall(bolt->GetSegments()[0].from.position, CVector(0, 0, 0.5f), 0xFFFEEE00), draw.calls[0]);
}

TEST_F(ThunderboltTest, EachLiveTargetTakesTheDamageOverTheFlyTimeAndFixedPointsNone)
{
    test::DamageSink* a = Make<test::DamageSink>("sink", CVector(64, 2, 80));
    test::DamageSink* b = Make<test::DamageSink>("sink", CVector(74, 2, 80));
    ASSERT_TRUE(a && b);
    Thunderbolt* bolt = Bolt();
    bolt->StrikeTargets({a->GetId(), b->GetId()});
    // The limit of 30 steps only keeps the test from running on if the bolt never ends.
    for (int i = 0; i < 30 && !bolt->IsRemoved(); ++i)
        bolt->Update(0.15f, 0);
    EXPECT_TRUE(bolt->IsRemoved());
    // Each target takes the full 100; it is not shared between them. The frames' shares must add
    // up to just that, so the last one may not overshoot.
    EXPECT_NEAR(100.0f, a->total, 1e-3f);
    EXPECT_NEAR(100.0f, b->total, 1e-3f);
    EXPECT_EQ(DAMAGE_ENERGY, a->last.m_damageType);
    EXPECT_EQ(bolt->GetId(), a->last.m_hitterId);
    EXPECT_EQ(bolt->GetPrototypeId(), a->last.m_weaponPrototypeId);
    EXPECT_VECTOR_EQ(CVector(1, 0, 0), a->last.m_hitAxis);
    // Into the air: nothing to damage.
    Thunderbolt* air = Bolt();
    // The point is exactly where the first sink stands. Its total stays at 100, since damage goes
    // by object id and not by place.
    air->StrikePoints({CVector(64, 2, 80)});
    air->Update(0.5f, 0);
    EXPECT_NEAR(100.0f, a->total, 1e-3f);
}

TEST_F(ThunderboltTest, ADischargeOfNoDurationDealsTheWholeDamageOnce)
{
    test::DamageSink* a = Make<test::DamageSink>("sink", CVector(64, 2, 80));
    Thunderbolt* bolt = Bolt("instant_bolt");
    ASSERT_TRUE(bolt);
    bolt->StrikeTargets({a->GetId()});
    // With no duration there is no time to spread the damage over, so the first update deals all
    // of it and the second must add nothing.
    bolt->Update(0.02f, 0);
    bolt->Update(0.02f, 0);
    EXPECT_EQ(1, a->hits);
    EXPECT_FLOAT_EQ(100.0f, a->total);
    EXPECT_TRUE(bolt->IsRemoved());
    // Its average segment length of 0 became 0.01.
    EXPECT_FLOAT_EQ(0.01f, bolt->GetPrototypeInfo()->m_averageSegmentLength);
}

TEST_F(ThunderboltTest, TheLauncherStrikesTheEnemiesInRangeOrThrowsRandomPoints)
{
    Vehicle* truck = nullptr;
    ThunderboltLauncher* gun = TruckGun<ThunderboltLauncher>("gun_bolt", &truck);
    ASSERT_TRUE(gun);
    Vehicle* near = Enemy(CVector(64, 2, 100));
    // This enemy is 136 m from the gun and the other 36 m; only the nearer one is in range.
    Enemy(CVector(64, 2, 200));
    ASSERT_TRUE(gun->SetFiring(true));
    ASSERT_EQ(1u, All<Thunderbolt>().size());
    Thunderbolt* bolt = All<Thunderbolt>()[0];
    EXPECT_EQ(gun->GetId(), bolt->GetGun());
    ASSERT_EQ(1u, bolt->GetTargets().size());
    EXPECT_EQ(near->GetId(), bolt->GetTargets()[0].objectId);
    ASSERT_EQ(1u, bolt->GetSegments().size());
    EXPECT_VECTOR_NEAR(GetObjectPosition(near), bolt->GetSegments()[0].to.position, 1e-4f);

    // The enemies are still in the level, but with a range of 0 none can be reached, so the gun
    // falls back on random points.
    ThunderboltLauncher* blind = TruckGun<ThunderboltLauncher>("gun_bolt_nodist");
    ASSERT_TRUE(blind);
    EXPECT_FLOAT_EQ(0.0f, blind->GetPrototypeInfo()->m_actionDist);
    ASSERT_TRUE(blind->SetFiring(true));
    // The first gun's bolt is still in the container, so the last in slot order is taken as the
    // new one.
    Thunderbolt* air = All<Thunderbolt>().back();
    ASSERT_GE(air->GetTargets().size(), 1u);
    // The number of points is random, so only its bounds of 1 and 10 are checked.
    ASSERT_LE(air->GetTargets().size(), 10u);
    for (const ThunderboltTarget& target : air->GetTargets())
    {
        EXPECT_EQ(-1, target.objectId);
        EXPECT_VECTOR_NEAR(blind->GetPosition(), target.position, 1e-4f) << "ActionDist 0 keeps them at the gun";
    }
}

}  // namespace
