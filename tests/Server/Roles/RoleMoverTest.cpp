// The movers' geometry from fixture positions and velocities: the flank
// point, the figure eight's two circles and its restart, the heading rule,
// the three phases, and missing or dead objects.
#include "RoleTestSupport.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::RoleLevel;
using test::RoleTestVehicle;

const float kPi = 3.14159265f;

::testing::AssertionResult Near(const CVector& expected, const CVector& actual, float tolerance = 2e-3f)
{
    // The length of the difference is compared, so the tolerance covers all three axes together.
    if ((expected - actual).Length() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

class RoleMoverTest : public ::testing::Test
{
protected:
    RoleMoverTest()
    {
        car = level.NewCar(nullptr, "car", CVector(10, 0, 0));
        target = level.NewCar(nullptr, "target", CVector(10, 0, 20), RoleLevel::kEnemy);
        // Raises the node above the position, so that a point taken from the wrong one of the two
        // is off by 1.5 in y.
        target->nodeHeight = 1.5f;
    }
    // Each call is one frame of dt for the mover and may advance its phase or timer, so the number
    // and order of calls matter in the tests below.
    CVector Point(RoleMover& mover, float dt = 0.1f)
    {
        // A mover that returns true without writing its point leaves these values, which no
        // expected point comes near.
        CVector out(-999, -999, -999);
        EXPECT_TRUE(mover.GetTargetPoint(out, dt));
        return out;
    }
    CVector Node() { return target->GetNodePosition(); }

    RoleLevel level;
    RoleTestVehicle* car = nullptr;
    RoleTestVehicle* target = nullptr;
};

TEST_F(RoleMoverTest, TheFlankPointIsThirtyDegreesOffTheLineAtItsDistance)
{
    // At distance 20 the offset is 20 x sin 30 = 10 sideways and 20 x cos 30 = 17.320508 back
    // along the line, so x is 10 - 10 = 0 or 10 + 10 = 20.
    struct Case
    {
        float side;
        CVector expected;
    } cases[] = {
        // From the target (10, 0, 20) the vehicle lies along -z; turned
        // 30 degrees about +y, -z goes towards -x for +1 and +x for -1.
        {1.0f, CVector(0.0f, 0.0f, 20.0f - 17.320508f)},
        {-1.0f, CVector(20.0f, 0.0f, 20.0f - 17.320508f)},
    };
    for (const Case& c : cases)
    {
        FlankMover mover(target->GetId(), car->GetId(), 20.0f);
        // Replaces the side that the constructor drew at random.
        mover.SetSide(c.side);
        const CVector point = Point(mover);
        EXPECT_TRUE(Near(c.expected, point)) << "side " << c.side;
        EXPECT_NEAR(20.0f, (point - target->GetPosition()).Length(), 1e-3f);
    }
    // Any distance: only the direction of the line counts.
    car->SetPosition(CVector(10, 0, 19));
    // The vehicle is now one metre from the target, yet the point lies the full 5 away: 2.5
    // sideways and 4.330127 back.
    FlankMover near(target->GetId(), car->GetId(), 5.0f);
    near.SetSide(1.0f);
    EXPECT_TRUE(Near(CVector(10 - 2.5f, 0, 20 - 4.330127f), Point(near)));
}

TEST_F(RoleMoverTest, TheMoversDrawTheirSideAndPeriodFromTheEngineGenerator)
{
    for (unsigned seed : {1u, 2u, 3u, 94u})
    {
        EngineSrand(seed);
        // Draws the number that the constructor will get, then the same seed is set again before
        // each mover is built. This holds only while a mover takes its side or period from its
        // first draw.
        const int first = EngineRand();
        EngineSrand(seed);
        FlankMover flank(target->GetId(), car->GetId(), 20.0f);
        EXPECT_EQ(first >= 16384 ? 1.0f : -1.0f, flank.GetSide()) << seed;
        EngineSrand(seed);
        FigureEightMover eight(target->GetId(), car->GetId(), 10.0f);
        EXPECT_EQ(first >= 16384 ? 1.0f : -1.0f, eight.GetSide()) << seed;
        EngineSrand(seed);
        ThreePhaseMover three(target->GetId(), car->GetId());
        // The draw is scaled to a period between 0 and 60; 16384, for example, gives about 30.
        EXPECT_FLOAT_EQ(float(first) / 32767.0f * 60.0f, three.GetPeriod()) << seed;
    }
}

TEST_F(RoleMoverTest, TheFigureEightRunsRoundTheTargetThenRoundThePointTwoRadiiAhead)
{
    target->velocity = CVector(0, 0, 10);  // heading +z
    // With heading +z, radius 10 and phase p, the rows up to pi follow (-side x 10 sin p, 0, 10
    // cos p) and those above 2 pi follow (-side x 10 sin p, 0, 20 - 10 cos p). Both give (0, 0,
    // 10) at 2 pi, so the point does not jump when the circle changes.
    struct Case
    {
        float side, phase;
        CVector offset;  // from the target's node position
    } cases[] = {
        {1, 0, CVector(0, 0, 10)},
        {1, kPi / 2, CVector(-10, 0, 0)},
        {-1, kPi / 2, CVector(10, 0, 0)},
        {1, kPi, CVector(0, 0, -10)},
        // Just above 2 pi: the forward circle, centred at (0, 0, 20).
        {1, 2 * kPi + 0.0001f, CVector(0, 0, 10)},
        {1, 2 * kPi + kPi / 2, CVector(-10, 0, 20)},
        {-1, 2 * kPi + kPi / 2, CVector(10, 0, 20)},
        {1, 3 * kPi, CVector(0, 0, 30)},
    };
    for (const Case& c : cases)
    {
        FigureEightMover mover(target->GetId(), car->GetId(), 10.0f);
        mover.SetSide(c.side);
        mover.SetPhase(c.phase);
        // The point belongs to the phase as set; the phase moves on only afterwards, as the next
        // check shows.
        EXPECT_TRUE(Near(Node() + c.offset, Point(mover, 0.5f))) << "side " << c.side << " phase " << c.phase;
        // 40 m/s x 0.5 s x 0.03
        EXPECT_NEAR(c.phase + 0.6f, mover.GetPhase(), 1e-4f);
    }
}

TEST_F(RoleMoverTest, TheFigureEightRestartsAfterFourPiOnceItsPointIsTaken)
{
    target->velocity = CVector(0, 0, 10);
    FigureEightMover mover(target->GetId(), car->GetId(), 10.0f);
    mover.SetSide(1);
    mover.SetPhase(4 * kPi + 0.01f);
    // cos(-4 pi - 0.01 - pi) + 2 ~ 1: the crossing point one radius ahead.
    EXPECT_TRUE(Near(Node() + CVector(-0.1f, 0, 10), Point(mover, 0.5f), 0.01f));
    // The phase starts again from 0 and then takes this frame's 0.6; the 0.01 beyond 4 pi is not
    // carried over, or it would be 0.61.
    EXPECT_NEAR(0.6f, mover.GetPhase(), 1e-5f);
    car->topSpeed = 0;
    Point(mover, 0.5f);
    EXPECT_NEAR(0.6f, mover.GetPhase(), 1e-6f) << "no speed, no progress";
}

TEST_F(RoleMoverTest, TheHeadingComesFromTheDirectionBelowFiveMetresASecond)
{
    // At 5 or more the velocity gives the heading, below that the direction does. Either is
    // flattened first: (0, 5, 2) becomes +z at full length, and a purely vertical one leaves no
    // heading, so the offset is zero.
    struct Case
    {
        const char* what;
        CVector velocity, direction, offset;
    } cases[] = {
        {"fast along +z", CVector(0, 0, 10), CVector(1, 0, 0), CVector(0, 0, 10)},
        {"exactly five along -x", CVector(-5, 0, 0), CVector(0, 0, 1), CVector(-10, 0, 0)},
        {"slow: its direction", CVector(0, 0, 4.9f), CVector(1, 0, 0), CVector(10, 0, 0)},
        {"slow, a direction with a slope", CVector(0, 0, 1), CVector(0, 5, 2), CVector(0, 0, 10)},
        {"slow, a vertical direction: the node itself", CVector(0, 0, 1), CVector(0, 1, 0), CVector(0, 0, 0)},
        {"fast and vertical", CVector(0, 8, 0), CVector(1, 0, 0), CVector(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        target->velocity = c.velocity;
        target->heading = c.direction;
        // A new mover starts at phase 0, where the point is one radius straight ahead, so the
        // offset shows the heading directly.
        FigureEightMover mover(target->GetId(), car->GetId(), 10.0f);
        mover.SetSide(1);
        EXPECT_TRUE(Near(Node() + c.offset, Point(mover))) << c.what;
    }
}

TEST_F(RoleMoverTest, ThreePhasesEachLastThePeriod)
{
    target->velocity = CVector(2, 0, 1);
    const CVector own = car->GetPosition();
    ThreePhaseMover mover(target->GetId(), car->GetId());
    mover.SetPeriod(1.0f);
    // Beside the vehicle, at a right angle to the target's course.
    const CVector beside = own + CVector(100, 0, -200);
    EXPECT_TRUE(Near(beside, Point(mover, 0.4f)));
    EXPECT_TRUE(Near(beside, Point(mover, 0.4f)));
    EXPECT_EQ(0, mover.GetPhaseNumber());
    EXPECT_TRUE(Near(beside, Point(mover, 0.4f))) << "the frame that ends the phase still takes its point";
    EXPECT_EQ(1, mover.GetPhaseNumber());
    // Three frames of 0.4 make 1.2, past the period of 1; the extra 0.2 is dropped and the next
    // phase begins at 0.
    EXPECT_FLOAT_EQ(0.0f, mover.GetTimer());
    // The offset is 40 times the target's velocity (2, 0, 1), added to the vehicle's own position;
    // in the last phase it is 30 times, added to the target's node.
    EXPECT_TRUE(Near(own + CVector(80, 0, 40), Point(mover, 0.4f)));
    Point(mover, 0.4f);
    Point(mover, 0.4f);
    EXPECT_EQ(2, mover.GetPhaseNumber());
    // Ahead of the target on its course.
    EXPECT_TRUE(Near(Node() + CVector(60, 0, 30), Point(mover, 0.3f)));
    // With the frame above this makes 4 x 0.3 = 1.2, which ends the last phase and wraps the
    // number from 2 to 0.
    for (int i = 0; i < 3; ++i)
        Point(mover, 0.3f);
    EXPECT_EQ(0, mover.GetPhaseNumber());
}

TEST_F(RoleMoverTest, APeriodOfZeroAdvancesAPhaseEveryFrameWithTime)
{
    target->velocity = CVector(2, 0, 1);
    ThreePhaseMover mover(target->GetId(), car->GetId());
    mover.SetPeriod(0.0f);
    const int expected[] = {1, 2, 0, 1};
    for (int phase : expected)
    {
        Point(mover, 0.1f);
        EXPECT_EQ(phase, mover.GetPhaseNumber());
    }
    // The timer has to exceed the period, not just reach it: 0.1 is more than 0 and advances the
    // phase, 0 is not.
    Point(mover, 0.0f);
    EXPECT_EQ(1, mover.GetPhaseNumber()) << "a frame without time leaves the timer at 0";
}

TEST_F(RoleMoverTest, AGoneOrDeadTargetHoldsTheVehicleAndAGoneVehicleMovesNothing)
{
    FlankMover flank(target->GetId(), car->GetId(), 20.0f);
    FigureEightMover eight(target->GetId(), car->GetId(), 10.0f);
    ThreePhaseMover three(target->GetId(), car->GetId());
    const CVector own = car->GetPosition();
    // A dead target that still exists is treated like a missing one: the point is the vehicle's
    // own position.
    target->MarkDead();
    EXPECT_TRUE(Near(own, Point(flank)));
    EXPECT_TRUE(Near(own, Point(eight)));
    EXPECT_FLOAT_EQ(0.0f, eight.GetPhase()) << "no progress while the target is dead";
    target->Remove();
    level.Settle();
    // The list type is written out because the three addresses have different types, from which
    // none could be deduced.
    for (RoleMover* mover : std::initializer_list<RoleMover*>{&flank, &eight, &three})
        EXPECT_TRUE(Near(own, Point(*mover)));
    EXPECT_FLOAT_EQ(0.0f, three.GetTimer());

    // A target that is not a physical object counts as gone.
    Team* team = level.NewTeam("plainTeam");
    FlankMover atTeam(team->GetId(), car->GetId(), 20.0f);
    EXPECT_TRUE(Near(own, Point(atTeam)));

    car->Remove();
    level.Settle();
    CVector untouched(1, 2, 3);
    for (RoleMover* mover : std::initializer_list<RoleMover*>{&flank, &eight, &three, &atTeam})
    {
        // Called directly because Point expects success; on false the caller's vector must stay as
        // it was.
        EXPECT_FALSE(mover->GetTargetPoint(untouched, 0.1f));
        EXPECT_TRUE(Near(CVector(1, 2, 3), untouched));
    }
}

}  // namespace
