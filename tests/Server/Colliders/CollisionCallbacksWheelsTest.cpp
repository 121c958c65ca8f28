// Wheels on the ground: the rolling surface, oil, the soil's grip with the
// turbo, the rolling resistance, the skid marks and the running effects,
// and the marks drawn in the landscape's frame.
#include "CollidersTestSupport.h"

#include "core/Client.h"
#include "core/GeomObject.h"
#include "landscape/roads/RoadNode.h"
#include "plugins/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::ColliderTest;
using test::MakeContact;
using test::RecordingVehicle;

// The tests call the handlers directly on one wheel of a parked truck, with contacts built by
// hand, so no collision pass or physics step comes between the set-up and the checks. Tests that
// depend on the soil call UseSoilWorld first.
class WheelContactTest : public ColliderTest
{
protected:
    WheelContactTest()
    {
        truck = Rammer(CVector(40, 2, 10));
        wheel = FirstWheel(truck);
    }
    // The wheel rolling along +z at speed, its rim turning at rimSpeed.
    void Roll(float speed, float rimSpeed)
    {
        // The spin is the rim speed divided by the radius, so equal arguments give a wheel that
        // rolls without slipping: Roll(4, 4) has no slip, while Roll(12, 0) is a locked wheel
        // sliding at 12 m/s.
        wheel->SetLinearVelocity(CVector(0, 0, speed));
        wheel->SetAngularVelocityImpl(CVector(rimSpeed / wheel->GetRadius(), 0, 0));
    }
    // Two contacts 0.1 m apart with the normal straight up are built anew on each call, so nothing
    // an earlier handler wrote into them is read again. The handler takes the count by reference,
    // and the tests read count and contacts afterwards.
    int Touch(int (*handler)(Object*, Object*, dContact*, int&, bool), Object* ground = nullptr,
              const CVector& at = CVector(40, 0, 10))
    {
        contacts[0] = MakeContact(at, CVector(0, 1, 0));
        contacts[1] = MakeContact(at + CVector(0.1f, 0, 0), CVector(0, 1, 0));
        count = 2;
        return handler(wheel, ground, contacts, count, false);
    }
    CVector WheelForce() const
    {
        // ODE adds forces up in the body until a step clears them, so a test that wants one call's
        // share zeroes the force beforehand.
        const dReal* f = dBodyGetForce(wheel->GetBody());
        return CVector(float(f[0]), float(f[1]), float(f[2]));
    }

    RecordingVehicle* truck = nullptr;
    Wheel* wheel = nullptr;
    dContact contacts[2];
    int count = 0;
};

TEST_F(WheelContactTest, TheSurfaceRollsAlongTheWheelAndCountsOneHitPerCall)
{
    const int before = truck->GetWheelContactCount();
    EXPECT_EQ(1, Touch(&CollideWheelContact));
    // GetDirection is the axle here, so the rolling direction has to be perpendicular both to it
    // and to the upward normal. Its sign is left open.
    const CVector axle = wheel->GetDirection();
    for (const dContact& contact : contacts)
    {
        // The whole mode is compared, so an additional flag fails too. With dContactFDir1 set, mu
        // acts along fdir1, the rolling direction, and mu2 acts sideways.
        EXPECT_EQ(dContactApprox1 | dContactSoftERP | dContactSoftCFM | dContactMu2 | dContactFDir1,
                  contact.surface.mode);
        const CVector fdir(float(contact.fdir1[0]), float(contact.fdir1[1]), float(contact.fdir1[2]));
        EXPECT_NEAR(1.0f, fdir.Length(), 1e-5f);
        EXPECT_NEAR(0.0f, fdir.y, 1e-6f) << "perpendicular to the normal";
        EXPECT_NEAR(0.0f, DotProduct(fdir, axle), 1e-5f) << "along the rolling direction";
        EXPECT_FLOAT_EQ(1.0f, float(contact.surface.mu));
        EXPECT_FLOAT_EQ(1.5f, float(contact.surface.mu2));
        EXPECT_FLOAT_EQ(0.8f, float(contact.surface.soft_erp));
        // The softness is divided by the wheel's mass, so a heavier wheel gets a stiffer contact.
        EXPECT_NEAR(0.0001 / wheel->GetMass(), contact.surface.soft_cfm, 1e-9);
    }
    EXPECT_EQ(before + 1, truck->GetWheelContactCount()) << "once per call, not per contact";
}

TEST_F(WheelContactTest, OilTakesAllFrictionOnRoadAndLandscape)
{
    UseSoilWorld();
    truck->EnterOilMode();
    GeomObjectRoad road;
    EXPECT_EQ(1, Touch(&CollideWheelRoad, &road));
    EXPECT_EQ(2, count) << "the contacts stay";
    EXPECT_EQ(0.0, contacts[1].surface.mu);
    EXPECT_EQ(0.0, contacts[1].surface.mu2);
    // Touch rebuilds the contacts, so these zeros come from the landscape handler and are not left
    // over from the road.
    EXPECT_EQ(1, Touch(&CollideWheelLandscape));
    EXPECT_EQ(0.0, contacts[0].surface.mu);
    EXPECT_EQ(0.0, contacts[0].surface.mu2);
}

TEST_F(WheelContactTest, TheLandscapeGripsBySoilAndTurboSquaredAboveOne)
{
    UseSoilWorld();
    struct Row
    {
        // A turbo time of 0 or 0.00001 counts as no turbo and leaves factor 1. With time left, a
        // value up to 1 is used as it is and a larger one is squared: 0.5 gives 0.5, and 2 gives
        // 4, so mu is 0.5 * 4 = 2 and mu2 is 3.
        float turboTime, turboValue, factor;
    } rows[] = {{0, 3, 1}, {0.00001f, 3, 1}, {1, 0.5f, 0.5f}, {1, 1, 1}, {1, 2, 4}};
    for (const Row& row : rows)
    {
        truck->SetTurboThrottle(row.turboTime, row.turboValue);
        EXPECT_EQ(1, Touch(&CollideWheelLandscape));
        EXPECT_FLOAT_EQ(0.5f * row.factor, float(contacts[0].surface.mu)) << "mud, turbo " << row.turboValue;
        EXPECT_FLOAT_EQ(0.5f * row.factor * 1.5f, float(contacts[1].surface.mu2));
    }
}

TEST_F(WheelContactTest, RollingResistanceHoldsTheWheelBack)
{
    UseSoilWorld();
    Roll(4, 4);
    // Any force already gathered in the body would be added to the one measured below.
    dBodySetForce(wheel->GetBody(), 0, 0, 0);
    Touch(&CollideWheelLandscape, nullptr, CVector(10, 0, 10));
    // The force is speed times resistance times mass over radius, against the travel. It is the
    // total for the call and is not doubled for the two contacts.
    const float expected = -4 * 0.25f * wheel->GetMass() / wheel->GetRadius();
    EXPECT_NEAR(expected, WheelForce().z, 1e-3f) << "sand's resistance 0.25";
}

TEST_F(WheelContactTest, ASkidMarkIsLeftOnlyWhenRimAndTravelDiffer)
{
    UseSoilWorld();
    const float delta = g_Kernel->GetClient()->skidDeltaSpeed.GetFloat();
    // The slip is 10 - (10 - delta) = delta, right on the limit, and the comparison is strict. The
    // second Roll goes 0.5 beyond it.
    Roll(10, 10 - delta);
    Touch(&CollideWheelLandscape);
    EXPECT_FALSE(Traces().HasTrace(wheel)) << "exactly skidDeltaSpeed is no skid";
    EXPECT_EQ(nullptr, wheel->m_effectNode);
    Roll(10, 10 - delta - 0.5f);
    Touch(&CollideWheelLandscape);
    ASSERT_TRUE(Traces().HasTrace(wheel)) << "the first skid allocates";
    const int trace = Traces().FindTrace(wheel);
    // The first skid sets up the trace without a point, so the two calls below bring it to 2 and
    // not 3.
    EXPECT_EQ(0, Traces().GetTrace(trace).pointCount);
    EXPECT_EQ(GetSoilAtPoint(CVector(40, 0, 10)).m_index, Traces().GetTrace(trace).textureIndex);
    Touch(&CollideWheelLandscape);
    Touch(&CollideWheelLandscape, nullptr, CVector(40, 0, 11));
    EXPECT_EQ(2, Traces().GetTrace(trace).pointCount) << "later ones add";
    EXPECT_TRUE(wheel->m_effectRefreshed);
    // Three skidding calls on the same soil start the splash once.
    EXPECT_EQ(1, effects->Count("ET_PS_BIGMudSPLASH"));
}

TEST_F(WheelContactTest, OnARoadTheMarkTakesTheRoadsetsTexture)
{
    UseSoilWorld();
    soilWorld->GetRoadManager().AddRoadset(new Roadset);
    soilWorld->GetRoadManager().GetRoadset(0)->m_wheelTraceName = "data\\fx\\asphalt.tga";
    // The textures are registered after the roadset is in the manager, since the index checked
    // below depends on the roadset's texture being known.
    dynamicScene.RegisterWheelTraceTextures();
    RoadNode node;
    node.m_manager = &soilWorld->GetRoadManager();
    node.m_roadsetIndex = 0;
    GeomObjectRoad road;
    road.m_roadNode = &node;
    ASSERT_EQ(2, node.GetWheelTraceIndex()) << "after the two tile kinds";
    Roll(12, 0);
    Touch(&CollideWheelRoad, &road);
    ASSERT_TRUE(Traces().HasTrace(wheel));
    EXPECT_EQ(2, Traces().GetTrace(Traces().FindTrace(wheel)).textureIndex);
    // A road uses the fixed kind 1000, where the landscape uses the index of the soil.
    EXPECT_EQ(1000, wheel->m_effectKind);
    EXPECT_NE(nullptr, wheel->m_effectNode);
    EXPECT_EQ(1, effects->Count("ET_PS_BIGROADSMOKE"));
    Touch(&CollideWheelRoad, &road);
    EXPECT_EQ(1, effects->Count("ET_PS_BIGROADSMOKE")) << "the running node is kept";
}

TEST_F(WheelContactTest, ASoilChangeReplacesTheEffectAndAFrameWithoutRefreshEndsIt)
{
    UseSoilWorld();
    Roll(12, 0);
    Touch(&CollideWheelLandscape, nullptr, CVector(40, 0, 10));
    SgNode* mud = wheel->m_effectNode;
    ASSERT_NE(nullptr, mud);
    Touch(&CollideWheelLandscape, nullptr, CVector(40, 0, 10));
    EXPECT_EQ(mud, wheel->m_effectNode) << "the same soil keeps its node";
    Touch(&CollideWheelLandscape, nullptr, CVector(10, 0, 10));
    EXPECT_EQ(GetSoilAtPoint(CVector(10, 0, 10)).m_index, wheel->m_effectKind);
    EXPECT_EQ(1, effects->Count("ET_PS_BIGSandSPLASH")) << "sand replaced mud";
    ASSERT_NE(nullptr, wheel->m_effectNode);
    // The first Update still finds the effect renewed by the last Touch. With no Touch in between,
    // the second one drops it.
    wheel->Update(0.02f, 0);
    EXPECT_NE(nullptr, wheel->m_effectNode) << "refreshed this frame";
    wheel->Update(0.02f, 0);
    EXPECT_EQ(nullptr, wheel->m_effectNode) << "no handler renewed it";
}

TEST_F(WheelContactTest, AHardHitAlongTheNormalShowsTheWheelHit)
{
    UseSoilWorld();
    // The contact normal is (0, 1, 0), so the 3 m/s downwards is the speed along it and the 12 m/s
    // forwards does not count.
    wheel->SetLinearVelocity(CVector(0, -3, 12));
    wheel->SetAngularVelocityImpl(CVector(0, 0, 0));
    Touch(&CollideWheelLandscape);
    EXPECT_EQ(1, effects->Count("ET_PS_WHEEL_HIT"));
    wheel->SetLinearVelocity(CVector(0, -2, 12));
    Touch(&CollideWheelLandscape);
    EXPECT_EQ(1, effects->Count("ET_PS_WHEEL_HIT")) << "2 m/s along the normal is not above 2";
}

TEST_F(WheelContactTest, TheLandscapesFrameDrawsTheMarksOnlyWhileSwitchedOn)
{
    UseSoilWorld();
    Roll(12, 0);
    // Three calls at z = 10, 11 and 12 leave two points, as the first one just allocates the
    // trace.
    for (float z = 10; z < 13; z += 1)
        Touch(&CollideWheelLandscape, nullptr, CVector(40, 0, z));
    ASSERT_EQ(2, Traces().GetTrace(Traces().FindTrace(wheel)).pointCount);
    RecordingRenderDevice& device = colliderHost.device;
    ConsoleVar& flag = g_Kernel->GetClient()->g_drawWheelTraces;
    ConsoleVar& roads = g_Kernel->GetClient()->g_drawRoads;
    const bool saved = flag.GetBool(), savedRoads = roads.GetBool();
    // Roads are switched off so that the one extra DrawIndexed can come from the marks alone. Both
    // flags belong to the client and outlive the test, so they are put back at the end.
    roads.SetFromString("no", true);
    colliderHost.world_ = soilWorld.get();
    flag.SetFromString("yes", true);
    const size_t drawn = device.Log().Count("DrawIndexed");
    soilWorld->GetLandscape()->DrawRoadsAndTraces();
    EXPECT_EQ(drawn + 1, device.Log().Count("DrawIndexed"));
    flag.SetFromString("no", true);
    soilWorld->GetLandscape()->DrawRoadsAndTraces();
    EXPECT_EQ(drawn + 1, device.Log().Count("DrawIndexed"));
    flag.SetFromString(saved ? "yes" : "no", true);
    roads.SetFromString(savedRoads ? "yes" : "no", true);
    colliderHost.world_ = nullptr;
}

}  // namespace
