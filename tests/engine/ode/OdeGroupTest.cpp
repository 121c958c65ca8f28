/*
 * Takes a set of jointed bodies out of a world as one unit, puts it back and checks what changed.
 * The fixture tests share a scene of seven bodies, six of which leave together and one of which
 * stays; the last test builds its own pair. Layer calls give the world's counts and each body's
 * state, while stock ODE calls show which joints the bodies still hold. Recorded notices show
 * whether a move disturbed anyone.
 */
#include "OdeTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const dReal kH = 0.01;

struct Placement
{
    dReal p[3], q[4];
};

// Copies the values out, because ODE returns pointers into the live body; a kept pointer would
// compare the body with itself after the steps.
Placement PlacementOf(dBodyID b)
{
    Placement out;
    for (int i = 0; i < 3; ++i)
        out.p[i] = dBodyGetPosition(b)[i];
    for (int i = 0; i < 4; ++i)
        out.q[i] = dBodyGetQuaternion(b)[i];
    return out;
}

void ExpectSame(const Placement& a, const Placement& b)
{
    // Exact equality, with no tolerance: a parked body must keep its very numbers, not just stay
    // close.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.p[i], b.p[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.q[i], b.q[i]);
}

class OdeGroup : public ::testing::Test
{
protected:
    // Order matters: the scene is built from the world, so the world is declared first.
    // Destruction runs in reverse, so the recorder outlives both.
    test::OdeRecorder rec;
    test::LayerWorld w;
    test::GroupScene s{w.world};
};

TEST_F(OdeGroup, TheWholeGroupLeavesOnce)
{
    ASSERT_EQ(OdeLayer::GetBodyCount(w.world), 7);
    ASSERT_EQ(OdeLayer::GetJointCount(w.world), 8);
    // Eight joints become one: six leave with the group, the free contact is destroyed and the
    // grouped contact stays behind.
    OdeLayer::dBodyRemoveGroupFromWorld(s.box);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 1);
    // The grouped contact stays; hinges, hitch and anchor are out; the free
    // contact is gone.
    EXPECT_EQ(OdeLayer::GetJointCount(w.world), 1);
    EXPECT_EQ(dBodyGetNumJoints(s.other), 1);
    EXPECT_EQ(dBodyGetJoint(s.other, 0), s.groupedContact);
    // Leaving the world detaches nothing: the trailer keeps two joints, and the anchor still names
    // it as first body.
    EXPECT_EQ(dBodyGetNumJoints(s.trailer), 2);
    EXPECT_EQ(dJointGetBody(s.anchor, 0), s.trailer);
    for (dBodyID b : s.Bodies())
    {
        EXPECT_EQ(OdeLayer::dBodyGetWorld(b), nullptr);
        EXPECT_TRUE(OdeLayer::dBodyIsEnabled(b));
    }
    EXPECT_EQ(OdeLayer::dBodyGetWorld(s.other), w.world);
    EXPECT_TRUE(rec.notices.empty());
    // Removing again, from any member, does nothing.
    OdeLayer::dBodyRemoveGroupFromWorld(s.wheels[2]);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 1);
    EXPECT_EQ(OdeLayer::GetJointCount(w.world), 1);
}

TEST_F(OdeGroup, ParkedBodiesDoNotMoveAndHaveNoContactBody)
{
    dGeomID g = dCreateBox(nullptr, 1, 1, 1);
    OdeLayer::dGeomSetBody(g, s.box);
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), s.box);
    dWorldSetGravity(w.world, 0, -9.81, 0);
    // 100 steps of 0.01 make one unit of time, so at speed 1 a body that was not held would drift
    // about one unit along x, and fall as well.
    for (dBodyID b : s.Bodies())
        dBodySetLinearVel(b, 1, 0, 0);
    dBodySetLinearVel(s.other, -1, 0, 0);
    OdeLayer::dBodyRemoveGroupFromWorld(s.box);
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), nullptr);
    std::vector<Placement> before;
    for (dBodyID b : s.Bodies())
        before.push_back(PlacementOf(b));
    const dReal otherX = dBodyGetPosition(s.other)[0];
    for (int step = 0; step < 100; ++step)
        OdeLayer::dWorldStep(w.world, kH);
    // The grouped contact puts wheel 0 into the free body's island; it is
    // put back where it was after every step.
    for (size_t i = 0; i < before.size(); ++i)
        ExpectSame(before[i], PlacementOf(s.Bodies()[i]));
    // Shows that the steps really moved something, so the unchanged placements above mean
    // something.
    EXPECT_NE(dBodyGetPosition(s.other)[0], otherX);
    EXPECT_TRUE(rec.notices.empty());
    OdeLayer::dBodyAddGroupToWorld(s.box, w.world);
    EXPECT_EQ(OdeLayer::dGeomGetContactBody(g), s.box);
    // The geom was created in no space, so no space destroys it and the test must.
    OdeLayer::dGeomDestroy(g);
}

TEST_F(OdeGroup, AddedBackTheCountsReturnAndTheBodiesStep)
{
    OdeLayer::dBodyDisable(s.wheels[3]);
    // Drops whatever disabling the wheel recorded, so the empty check below covers only the
    // removal and the return.
    rec.Clear();
    OdeLayer::dBodyRemoveGroupFromWorld(s.trailer);
    // Out through the trailer, back through a wheel: any member stands for the whole group.
    OdeLayer::dBodyAddGroupToWorld(s.wheels[1], w.world);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 7);
    EXPECT_EQ(OdeLayer::GetJointCount(w.world), 7);  // the free contact is gone
    for (dBodyID b : s.Bodies())
        EXPECT_EQ(OdeLayer::dBodyGetWorld(b), w.world);
    // Each body's own enabled state is back, with no notice.
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(s.wheels[3]));
    EXPECT_FALSE(dBodyIsEnabled(s.wheels[3]));
    EXPECT_TRUE(dBodyIsEnabled(s.box));
    EXPECT_TRUE(rec.notices.empty());
    // Adding a group that is already in leaves both counts at 7.
    OdeLayer::dBodyAddGroupToWorld(s.box, w.world);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 7);
    EXPECT_EQ(OdeLayer::GetJointCount(w.world), 7);
    dBodySetLinearVel(s.box, 0, 1, 0);
    const dReal y = dBodyGetPosition(s.box)[1];
    OdeLayer::dWorldStep(w.world, kH);
    EXPECT_GT(dBodyGetPosition(s.box)[1], y);
    // The island woke the disabled wheel.
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(s.wheels[3]));
    EXPECT_EQ(rec.Notices(s.wheels[3]), 1);
}

TEST_F(OdeGroup, GoesBackOnlyToItsOwnWorld)
{
    test::LayerWorld elsewhere;
    test::AssertRecorder asserts;
    OdeLayer::dBodyRemoveGroupFromWorld(s.box);
    OdeLayer::dBodyAddGroupToWorld(s.box, elsewhere.world);
    // Stops here unless exactly one assert came, since the next line reads element 0. Only the
    // start of the text is compared because the body's address varies.
    ASSERT_EQ(asserts.expressions().size(), 1u);
    EXPECT_NE(asserts.expressions()[0].find("dBodyAddGroupToWorld: body 0x"), std::string::npos);
    EXPECT_EQ(OdeLayer::dBodyGetWorld(s.box), nullptr);
    EXPECT_EQ(OdeLayer::GetBodyCount(elsewhere.world), 0);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 1);
}

TEST(OdeGroupPair, TwoJointsBetweenTwoBodiesMoveOnce)
{
    test::LayerWorld w;
    dBodyID a = w.Body(0, 0, 0);
    dBodyID b = w.Body(1, 0, 0);
    dBodyID c = w.Body(5, 0, 0);
    dJointID joints[2] = {dJointCreateBall(w.world, nullptr), dJointCreateHinge(w.world, nullptr)};
    for (dJointID j : joints)
        dJointAttach(j, a, b);
    // Both joints are reachable from either body, which makes four visits for two joints. The
    // count must still go from 2 to 0 and back to 2, while the unattached third body stays in
    // throughout.
    OdeLayer::dBodyRemoveGroupFromWorld(b);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 1);
    EXPECT_EQ(OdeLayer::GetJointCount(w.world), 0);
    OdeLayer::dBodyAddGroupToWorld(a, w.world);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 3);
    EXPECT_EQ(OdeLayer::GetJointCount(w.world), 2);
    EXPECT_EQ(OdeLayer::dBodyGetWorld(c), w.world);
    // A destroyed body leaves the count.
    OdeLayer::dBodyDestroy(c);
    EXPECT_EQ(OdeLayer::GetBodyCount(w.world), 2);
}

}  // namespace
