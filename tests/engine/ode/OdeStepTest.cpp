/*
 * Steps small ODE worlds through OdeLayer and checks what a step does to velocities, damping,
 * orientation and callbacks. Some tests work out the expected state by hand, while others run a
 * second world beside the first: a stock ODE one compared within 1e-9, or a quick-stepped one
 * compared by hash. The last test gives the step callbacks that destroy bodies; they share the
 * list of bodies and the survivor through two globals, which must be set before each run.
 */
#include "OdeTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

const dReal kH = 0.01;
const dReal kInf = std::numeric_limits<dReal>::infinity();
const dReal kNaN = std::numeric_limits<dReal>::quiet_NaN();

// A bad component is replaced on its own: NaN, an infinity or a size above the limit becomes 0,
// but 0.1 for linear y. The limit keeps 1000 and rejects -1000.5.
struct SanitiseCase
{
    dReal linearIn[3];
    dReal angularIn[3];
    dReal linearOut[3];
    dReal angularOut[3];
};

class OdeStepSanitises : public ::testing::TestWithParam<SanitiseCase>
{
};

TEST_P(OdeStepSanitises, BeforeThePositionUpdate)
{
    const SanitiseCase& c = GetParam();
    test::LayerWorld w;
    dBodyID b = w.Body(0, 0, 0);
    dBodySetLinearVel(b, c.linearIn[0], c.linearIn[1], c.linearIn[2]);
    dBodySetAngularVel(b, c.angularIn[0], c.angularIn[1], c.angularIn[2]);
    OdeLayer::dWorldStep(w.world, kH);
    const dReal* lv = dBodyGetLinearVel(b);
    const dReal* av = dBodyGetAngularVel(b);
    const dReal* p = dBodyGetPosition(b);
    for (int i = 0; i < 3; ++i)
    {
        // Exact comparison is possible because LayerWorld has no gravity, so nothing but the
        // replacement changes the linear velocity.
        EXPECT_EQ(lv[i], c.linearOut[i]) << i;
        // The solver's gyroscopic term may touch the kept components.
        EXPECT_NEAR(av[i], c.angularOut[i], 1e-9) << i;
        // The body starts at the origin, so one step leaves it at velocity times step: a linear y
        // of 2000 must give 0.1 * 0.01 = 0.001 and not 20.
        EXPECT_EQ(p[i], c.linearOut[i] * kH) << i;
    }
    const dReal* q = dBodyGetQuaternion(b);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(q[i]));
}

INSTANTIATE_TEST_SUITE_P(
    Velocities, OdeStepSanitises,
    ::testing::Values(SanitiseCase{{kNaN, 2000, 5}, {0, 0, 0}, {0, 0.1, 5}, {0, 0, 0}},
                      SanitiseCase{{kInf, -kInf, 1000}, {0, 0, 0}, {0, 0.1, 1000}, {0, 0, 0}},
                      SanitiseCase{{-1000.5, 3, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 0}},
                      SanitiseCase{{0, 0, 0}, {0, kInf, 1}, {0, 0, 0}, {0, 0, 1}},
                      SanitiseCase{{1, kNaN, -2}, {kNaN, 1001, -2}, {1, 0.1, -2}, {0, 0, -2}}));

TEST(OdeStep, DampsOnlyWithTheWorldsFlag)
{
    test::LayerWorld w;
    dBodyID plain = w.Body(0, 0, 0);
    // Set between the two creations, because a body takes the damping flag from its world when it
    // is made; plain therefore stays undamped.
    OdeLayer::dWorldSetDampingFlag(w.world, 1);
    OdeLayer::dWorldSetDamping(w.world, 0.1, 0.3);
    dBodyID damped = w.Body(10, 0, 0);
    for (dBodyID b : {plain, damped})
    {
        dBodySetLinearVel(b, 1, 2, 3);
        dBodySetAngularVel(b, 0.5, 0, 0);
    }
    // These products are built up step by step, like the body's own, as pow could round
    // differently and fail the exact comparisons.
    dReal expected[3] = {1, 2, 3};
    dReal spin = 0.5;
    for (int step = 0; step < 10; ++step)
    {
        const dReal x0 = dBodyGetPosition(damped)[0];
        OdeLayer::dWorldStep(w.world, kH);
        for (int i = 0; i < 3; ++i)
            expected[i] *= 1 - 0.1 * kH;
        spin *= 1 - 0.3 * kH;
        // The move uses the velocity already damped in this step: expected[0] is 0.999 after the
        // first, so x grows by 0.00999.
        EXPECT_EQ(dBodyGetPosition(damped)[0], x0 + expected[0] * kH);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dBodyGetLinearVel(damped)[i], expected[i]);
    EXPECT_EQ(dBodyGetAngularVel(damped)[0], spin);
    EXPECT_NEAR(dBodyGetLinearVel(damped)[0], std::pow(0.999, 10), 1e-12);
    EXPECT_EQ(dBodyGetLinearVel(plain)[0], 1);
    EXPECT_EQ(dBodyGetLinearVel(plain)[2], 3);
    EXPECT_EQ(dBodyGetAngularVel(plain)[0], 0.5);
}

struct RotationCase
{
    int finite;
    dReal axis[3];
};

class OdeStepTurns : public ::testing::TestWithParam<RotationCase>
{
};

// The layer re-advances the orientation itself; for sane velocities it
// must land where stock ODE does.
TEST_P(OdeStepTurns, AsStockOdeDoes)
{
    const RotationCase& c = GetParam();
    test::LayerWorld layer;
    dWorldID stock = dWorldCreate();
    dBodyID a = layer.Body(0, 0, 0);
    dBodyID b = dBodyCreate(stock);
    dQuaternion q0;
    dQFromAxisAndAngle(q0, 0.3, -0.5, 0.8, 0.7);
    for (dBodyID body : {a, b})
    {
        dMass m;
        // Unequal sides give three different moments of inertia, so the spin axis wanders and the
        // gyroscopic term is compared too.
        dMassSetBoxTotal(&m, 2, 1, 2, 3);
        dBodySetMass(body, &m);
        dBodySetQuaternion(body, q0);
        dBodySetAngularVel(body, 2.5, -1.25, 4);
        dBodySetLinearVel(body, 1, 2, 3);
        dBodySetFiniteRotationMode(body, c.finite);
        dBodySetFiniteRotationAxis(body, c.axis[0], c.axis[1], c.axis[2]);
    }
    dWorldSetGravity(stock, 0, 0, 0);
    for (int step = 0; step < 20; ++step)
    {
        OdeLayer::dWorldStep(layer.world, kH);
        dWorldStep(stock, kH);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(dBodyGetQuaternion(a)[i], dBodyGetQuaternion(b)[i], 1e-9) << i;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(dBodyGetPosition(a)[i], dBodyGetPosition(b)[i], 1e-9) << i;
        EXPECT_NEAR(dBodyGetAngularVel(a)[i], dBodyGetAngularVel(b)[i], 1e-9) << i;
    }
    dWorldDestroy(stock);
}

// Mode 0 is the infinitesimal update and mode 1 the finite one. A zero axis makes the whole
// rotation finite, while the unit axis (0.6, 0, 0.8) limits that to the spin about it.
INSTANTIATE_TEST_SUITE_P(Modes, OdeStepTurns,
                         ::testing::Values(RotationCase{0, {0, 0, 0}}, RotationCase{1, {0, 0, 0}},
                                           RotationCase{1, {0.6, 0, 0.8}}));

TEST(OdeStep, QuickStepIsTheStandardStepBitForBit)
{
    test::LayerWorld a;
    test::LayerWorld b;
    // Declared after the worlds, so that each scene's contact group is destroyed before its world.
    test::GroupScene sa(a.world);
    test::GroupScene sb(b.world);
    for (dWorldID w : {a.world, b.world})
        dWorldSetGravity(w, 0, -9.81, 0);
    for (test::GroupScene* s : {&sa, &sb})
    {
        // The wheel motor needs both values: with a force limit of zero it would not drive.
        dJointSetHinge2Param(s->hinges[0], dParamVel2, 3);
        dJointSetHinge2Param(s->hinges[0], dParamFMax2, 10);
    }
    for (int step = 0; step < 50; ++step)
    {
        OdeLayer::dWorldStep(a.world, kH);
        OdeLayer::dWorldQuickStep(b.world, kH);
    }
    const uint64_t ha = test::HashBodies(sa.Bodies());
    EXPECT_EQ(ha, test::HashBodies(sb.Bodies()));
    // The scene did move.
    EXPECT_LT(dBodyGetPosition(sa.box)[1], 1.0);
}

}  // namespace

namespace {

// The bodies the first callback to run destroys, all but its own, which
// it keeps as the survivor.
std::vector<dBodyID> g_doomed;
dBodyID g_survivor = nullptr;

void DestroyTheOthers(dBodyID self)
{
    if (g_doomed.empty())
        return;
    g_survivor = self;
    std::vector<dBodyID> doomed;
    // Emptying the global before the first destruction makes this a one-time act: a callback that
    // comes later finds no list and returns.
    doomed.swap(g_doomed);
    for (dBodyID b : doomed)
        if (b != self)
            OdeLayer::dBodyDestroy(b);
}

void DestroyOnMove(dGeomID geom)
{
    DestroyTheOthers(dGeomGetBody(geom));
}

void DestroyOnNotice(dBodyID body)
{
    DestroyTheOthers(body);
}

}  // namespace

// A step's callbacks may destroy bodies the step has still to tell of
// their moves or to examine for idling: the step goes on with the bodies
// that are left, each told once, and reads nothing of the destroyed ones
// (the sanitised build shows such a read).
TEST(OdeStep, ACallbackMayDestroyBodiesTheStepHasStillToVisit)
{
    test::LayerWorld w;
    std::vector<dBodyID> bodies;
    std::vector<dGeomID> geoms;
    for (int i = 0; i < 4; ++i)
    {
        dBodyID b = w.Body(10.0 * i, 0, 0);
        dBodySetLinearVel(b, 1, 0, 0);
        dGeomID g = dCreateSphere(nullptr, 1);
        OdeLayer::dGeomSetBody(g, b);
        OdeLayer::dGeomSetMovedCallback(g, DestroyOnMove);
        bodies.push_back(b);
        geoms.push_back(g);
    }
    g_doomed = bodies;
    g_survivor = nullptr;
    OdeLayer::dWorldStep(w.world, kH);
    int left = 0;
    // A destroyed body leaves its geom without one, so the geoms tell which bodies are left
    // without touching a dead handle.
    for (size_t i = 0; i < bodies.size(); ++i)
        if (dGeomGetBody(geoms[i]))
        {
            ++left;
            EXPECT_EQ(bodies[i], g_survivor);
            EXPECT_NEAR(dBodyGetPosition(bodies[i])[0], 10.0 * double(i) + kH, 1e-12);
        }
    EXPECT_EQ(left, 1);
    // The world steps on with the survivor.
    OdeLayer::dWorldStep(w.world, kH);
    // The geoms were made in no space, so the test must free them itself.
    for (dGeomID g : geoms)
        dGeomDestroy(g);

    // The idle pass: the first body to idle out destroys the others from
    // its notice, while the pass is still to examine them.
    test::LayerWorld idle;
    // Set before the bodies are made, as they take these settings from the world on creation.
    OdeLayer::dWorldSetAutoDisableFlag(idle.world, 1);
    OdeLayer::dWorldSetAutoDisableSteps(idle.world, 1);
    OdeLayer::dWorldSetAutoDisableTime(idle.world, 0);
    std::vector<dBodyID> sleepers;
    for (int i = 0; i < 4; ++i)
    {
        dBodyID b = idle.Body(10.0 * i, 0, 0);
        // Replaces the recorder's callback that LayerWorld::Body installed.
        OdeLayer::dBodySetEnabledCallback(b, DestroyOnNotice);
        sleepers.push_back(b);
    }
    g_doomed = sleepers;
    g_survivor = nullptr;
    for (int step = 0; step < 3; ++step)
        OdeLayer::dWorldStep(idle.world, kH);
    // An empty list shows that a notice did arrive and took it.
    EXPECT_TRUE(g_doomed.empty());
    ASSERT_NE(g_survivor, nullptr);
    EXPECT_FALSE(OdeLayer::dBodyIsEnabled(g_survivor));
}
