// Fifty boxes dropped on a plane through the layer: the whole loop of
// collision, contacts, stepping, sleeping and waking.
#include "OdeTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const dReal kH = 0.01;

struct BoxScene
{
    test::LayerWorld w;
    dSpaceID space = dHashSpaceCreate(nullptr);
    dJointGroupID contacts = dJointGroupCreate(0);
    std::vector<dBodyID> bodies;

    BoxScene()
    {
        dWorldSetGravity(w.world, 0, -9.81, 0);
        OdeLayer::dWorldSetAutoDisableFlag(w.world, 1);
        dCreatePlane(space, 0, 1, 0, 0);
        // Rows of ten, 3 apart, at heights from 1 to 4, so the unit boxes start clear of one
        // another. Box 23 starts at x 9, y 2, z 6.
        for (int i = 0; i < 50; ++i)
            bodies.push_back(Drop(dReal(i % 10) * 3, 1 + dReal(i % 7) * 0.5, dReal(i / 10) * 3));
    }
    ~BoxScene()
    {
        dJointGroupDestroy(contacts);
        OdeLayer::dSpaceDestroy(space);
    }
    dBodyID Drop(dReal x, dReal y, dReal z)
    {
        dBodyID b = w.Body(x, y, z);
        dQuaternion q;
        dQFromAxisAndAngle(q, 1, 0, 1, 0.02 * x);
        OdeLayer::dBodySetQuaternion(b, q);
        OdeLayer::dGeomSetBody(dCreateBox(space, 1, 1, 1), b);
        return b;
    }
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        BoxScene* s = static_cast<BoxScene*>(data);
        dContact c[4];
        // The stride is the size of dContact because the contact geoms written here are embedded
        // in those larger records.
        const int n = dCollide(a, b, 4, &c[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i)
        {
            c[i].surface.mode = dContactSoftCFM | dContactApprox1;
            c[i].surface.mu = 0.8;
            c[i].surface.soft_cfm = 1e-4;
            dJointID j = OdeLayer::dJointCreateContact(s->w.world, s->contacts, &c[i]);
            // The plane has no body, so its side is null and the joint holds the box against the
            // fixed world.
            dJointAttach(j, OdeLayer::dGeomGetContactBody(a), OdeLayer::dGeomGetContactBody(b));
        }
    }
    void Step()
    {
        // Contacts must exist before the step that uses them and are emptied after it, or stale
        // joints would pile up.
        dSpaceCollide(space, this, Near);
        OdeLayer::dWorldStep(w.world, kH);
        dJointGroupEmpty(contacts);
    }
};

TEST(OdeBoxes, FallSleepWithOneNoticeAndWakeWithOneWhenHit)
{
    test::OdeRecorder rec;
    BoxScene s;
    for (int step = 0; step < 1000; ++step)
        s.Step();
    for (dBodyID b : s.bodies)
    {
        const dReal* p = dBodyGetPosition(b);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(std::isfinite(p[i]));
        EXPECT_FALSE(OdeLayer::dBodyIsEnabled(b));
        // One notice over the 10 simulated seconds means the box went to sleep and was not woken
        // again. Its centre then rests half a side above the plane.
        EXPECT_EQ(rec.Notices(b), 1);
        EXPECT_NEAR(p[1], 0.5, 0.05);
    }
    // Pinned: the layer's step must stay deterministic.
    EXPECT_EQ(test::HashBodies(s.bodies), 0x139a9179ed9aedc2ull);
    // A box dropped onto the first one wakes it, once.
    dBodyID hammer = s.Drop(0, 3, 0);
    dBodySetLinearVel(hammer, 0, -5, 0);
    rec.Clear();
    // Stops at the first notice, so box 0 is looked at right after waking, before it could fall
    // asleep again. Box 1 starts 3 units away and must stay asleep without a notice.
    for (int step = 0; step < 200 && !rec.Notices(s.bodies[0]); ++step)
        s.Step();
    EXPECT_TRUE(OdeLayer::dBodyIsEnabled(s.bodies[0]));
    EXPECT_EQ(rec.Notices(s.bodies[0]), 1);
    EXPECT_EQ(rec.Notices(s.bodies[1]), 0);
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(s.bodies[1]));
}

}  // namespace
