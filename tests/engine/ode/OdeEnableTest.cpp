#include "OdeTestSupport.h"

#include <gtest/gtest.h>

namespace {

const dReal kH = 0.01;

// A world whose bodies idle out after the given steps (no idle time).
struct IdleWorld : test::LayerWorld
{
    explicit IdleWorld(int steps)
    {
        OdeLayer::dWorldSetAutoDisableFlag(world, 1);
        SetSteps(steps);
        OdeLayer::dWorldSetAutoDisableTime(world, 0);
    }
    void SetSteps(int steps) { OdeLayer::dWorldSetAutoDisableSteps(world, steps); }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            OdeLayer::dWorldStep(world, kH);
    }
};

TEST(OdeEnable, EnablingAnEnabledBodyKeepsItsCountersAndCallsNothing)
{
    test::OdeRecorder rec;
    IdleWorld w(3);
    dBodyID b = w.Body(0, 0, 0);
    w.Step(2);
    OdeLayer::dBodyEnable(b);
    EXPECT_EQ(rec.Notices(b), 0);
    w.Step();
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(b));
    // Four idle steps in all: the counters ran on through the enable.
    w.Step();
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(b));
    EXPECT_FALSE(dBodyIsEnabled(b));
    EXPECT_EQ(rec.Notices(b), 1);
}

TEST(OdeEnable, OnlyRealChangesNotify)
{
    test::OdeRecorder rec;
    IdleWorld w(3);
    dBodyID b = w.Body(0, 0, 0);
    OdeLayer::dBodyDisable(b);
    OdeLayer::dBodyDisable(b);
    EXPECT_EQ(rec.Notices(b), 1);
    EXPECT_FALSE(dBodyIsEnabled(b));
    OdeLayer::dBodyEnable(b);
    EXPECT_EQ(rec.Notices(b), 2);
    EXPECT_TRUE(dBodyIsEnabled(b));
    // Enabling a disabled body restarts its counters: four steps again.
    w.Step(3);
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(b));
    w.Step();
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(b));
    EXPECT_EQ(rec.Notices(b), 3);
}

TEST(OdeEnable, AMovingBodyStaysAwake)
{
    test::OdeRecorder rec;
    IdleWorld w(0);
    dBodyID b = w.Body(0, 0, 0);
    dBodySetLinearVel(b, 0.5, 0, 0);
    w.Step(20);
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(b));
    OdeLayer::dBodySetAutoDisableFlag(b, 0);
    dBodySetLinearVel(b, 0, 0, 0);
    w.Step(20);
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(b));
    EXPECT_EQ(rec.Notices(b), 0);
}

TEST(OdeEnable, NeighboursInTheListIdleOutInTheSameStep)
{
    test::OdeRecorder rec;
    IdleWorld w(1);
    // Made first, so last in the list: still counted in the first step.
    dBodyID last = w.Body(0, 0, 0);
    w.SetSteps(0);
    dBodyID bodies[4];
    for (int i = 0; i < 4; ++i)
        bodies[i] = w.Body(2.0 * (i + 1), 0, 0);
    w.Step();
    for (dBodyID b : bodies)
    {
        EXPECT_FALSE(OdeLayer::dBodyIsEnabled(b));
        EXPECT_EQ(rec.Notices(b), 1);
    }
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(last));
    w.Step();
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(last));
    EXPECT_EQ(rec.Notices(last), 1);
}

TEST(OdeEnable, AnIslandWakesItsDisabledBodyAfterSteppingIt)
{
    test::OdeRecorder rec;
    test::LayerWorld w;
    dBodyID awake = w.Body(0, 0, 0);
    dBodyID asleep = w.Body(1, 0, 0);
    dJointID j = dJointCreateBall(w.world, nullptr);
    dJointAttach(j, awake, asleep);
    dJointSetBallAnchor(j, 0.5, 0, 0);
    OdeLayer::dBodyDisable(asleep);
    rec.Clear();
    dBodySetLinearVel(awake, 1, 0, 0);
    OdeLayer::dWorldStep(w.world, kH);
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(asleep));
    EXPECT_EQ(rec.Notices(asleep), 1);
    EXPECT_EQ(rec.Notices(awake), 0);
    // It was stepped in the island: the joint pulled it along.
    EXPECT_GT(dBodyGetPosition(asleep)[0], 1.0);
    // Without the joint a disabled body stays put and asleep.
    dJointDestroy(j);
    OdeLayer::dBodyDisable(asleep);
    dBodySetLinearVel(asleep, 1, 0, 0);
    const dReal x = dBodyGetPosition(asleep)[0];
    OdeLayer::dWorldStep(w.world, kH);
    EXPECT_EQ(dBodyGetPosition(asleep)[0], x);
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(asleep));
}

}  // namespace
