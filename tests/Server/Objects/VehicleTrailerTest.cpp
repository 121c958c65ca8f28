// The trailer slot: the universal joint by total mass, attaching twice,
// invalid trailers, detaching and the trailer's steering; the articulated
// vehicle's own trailer, its hinges, steering motor, alignment and the
// hinges' release.
#include "VehicleDamageTestSupport.h"

#include "Server/GeomRepository.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "ode/OdeLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each test builds a towing vehicle with Named or Semi, couples a trailer to it and reads the
// result back from the objects and from the ODE joint itself. Named serves the trailer slot, which
// AttachTrailer fills on request; Semi serves the articulated vehicle, which already has its own
// trailer when it is returned.
class VehicleTrailerTest : public test::VehicleDamageTest
{
protected:
    // The name has to be set before AttachTrailer is called, because the trailer's name is built
    // from it: "light" gives "light_Trailer". A null from Assembled is passed on unnamed.
    Vehicle* Named(const char* prototype, const char* name, const CVector& at = CVector(64, 2, 64))
    {
        Vehicle* vehicle = Assembled(prototype, at);
        if (vehicle)
            vehicle->SetName(CStr(name));
        return vehicle;
    }
    // Gives null when the created object is not an ArticulatedVehicle, so callers assert on the
    // result first. Every call uses the name "semi1", so a test that calls it in a loop removes
    // the previous pair before the next round.
    ArticulatedVehicle* Semi(const char* prototype = "semi")
    {
        // Named at its creation: the trailer is made in the post-load step
        // that creation runs.
        const int id =
            theObjects->CreateNewObject(level->prototypes.GetPrototypeId(CStr(prototype)), CStr("semi1"), -1, -1);
        ArticulatedVehicle* semi = dynamic_cast<ArticulatedVehicle*>(theObjects->GetEntityByObjId(id));
        level->world.container->ProcessQueues();
        if (semi)
            semi->SetPosition(CVector(64, 2, 64));
        return semi;
    }
    // The unsigned angle in radians between the forward axis and the horizontal plane. Turning
    // about the vertical, or rolling about the forward axis, leaves it at 0. A pitch of 0.3 gives
    // a forward y of about 0.296 in size and z of 0.955; the flattened axis is (0, 0, 1), the dot
    // product 0.955 and its arc cosine 0.3. Forward must not be vertical, as the flattened vector
    // would then have no length to divide by.
    static float AngleOff(const Quaternion& q)
    {
        const CVector forward = RotateVector(q, CVector(0, 0, 1));
        CVector flat(forward.x, 0, forward.z);
        flat = flat * (1.0f / flat.Length());
        // Rounding can lift the dot product of two unit vectors just over 1, where acos returns
        // NaN; the cap makes that an angle of 0.
        return std::acos(std::min(1.0f, DotProduct(forward, flat)));
    }
};

// The two masses sit on either side of the limit: exactly 100 still gets the soft CFM of 0.001,
// while 100.5 gets 0.00001.
TEST_F(VehicleTrailerTest, TheJointIsSoftUpToATotalMassOf100AndStiffAbove)
{
    const struct
    {
        const char* prototype;
        float mass;
        float cfm;
    } cases[] = {{"light100", 100.0f, 0.001f}, {"light100_5", 100.5f, 0.00001f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        Vehicle* vehicle = Named(c.prototype, "light");
        // The mass picks the expected CFM, so a changed prototype stops the test here rather than
        // showing up as a wrong joint parameter.
        ASSERT_FLOAT_EQ(c.mass, vehicle->GetTotalMass());
        vehicle->AttachTrailer(CStr("wagon"));
        dJointID joint = vehicle->GetTrailerJoint();
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(dJointTypeUniversal, dJointGetType(joint));
        // A universal joint has two axes, and ODE addresses the second one's parameters by adding
        // dParamGroup to the first one's. The offsets 0 and dParamGroup therefore check both axes
        // with the same lines.
        for (int axis : {0, int(dParamGroup)})
        {
            EXPECT_NEAR(c.cfm, dJointGetUniversalParam(joint, dParamCFM + axis), 1e-7);
            EXPECT_NEAR(c.cfm, dJointGetUniversalParam(joint, dParamStopCFM + axis), 1e-7);
            // The stops are a quarter of pi, 45 degrees, to either side.
            EXPECT_NEAR(-0.7853982, dJointGetUniversalParam(joint, dParamLoStop + axis), 1e-6);
            EXPECT_NEAR(0.7853982, dJointGetUniversalParam(joint, dParamHiStop + axis), 1e-6);
            EXPECT_NEAR(0.9, dJointGetUniversalParam(joint, dParamStopERP + axis), 1e-6);
            EXPECT_NEAR(0.0, dJointGetUniversalParam(joint, dParamBounce + axis), 1e-9);
        }
        // The hitch: the basket's point (0, 0.1, -2) and the wagon's (0, 0.1, 2.5).
        Vehicle* trailer = vehicle->GetTrailer();
        ASSERT_NE(trailer, nullptr);
        EXPECT_TRUE(trailer->IsTrailer());
        EXPECT_EQ(vehicle->GetId(), trailer->GetParentId());
        EXPECT_EQ("light_Trailer", std::string(trailer->GetName().c_str()));
        // Both cases name their tower "light", so the first tower and its trailer are cleared
        // before the second pair is made.
        level->world.container->RemoveAllObjects(true);
    }
}

TEST_F(VehicleTrailerTest, ASecondTrailerIsRefusedBeforeAnythingIsMade)
{
    Vehicle* tractor = Named("tractor", "rig");
    tractor->AttachTrailer(CStr("wagon"));
    Vehicle* first = tractor->GetTrailer();
    ASSERT_NE(first, nullptr);
    test::KernelLog log;
    tractor->AttachTrailer(CStr("wagon"));
    EXPECT_TRUE(log.Contains("Warning: attaching trailer twice to "));
    // One live wagon shows that the refusal comes before a second is created, not after. The count
    // has to be taken here, since the loose vehicle made below is a wagon too.
    EXPECT_EQ(1, CountLive("wagon"));
    EXPECT_EQ(first, tractor->GetTrailer());
    // Joining an existing one is refused the same way.
    Vehicle* other = Named("wagon", "loose", CVector(20, 2, 20));
    tractor->JoinTrailer(other, true);
    EXPECT_EQ(first, tractor->GetTrailer());
    EXPECT_FALSE(other->IsTrailer());
}

TEST_F(VehicleTrailerTest, AnInvalidTrailerIsLoggedAndLeavesNothingBehind)
{
    Vehicle* tractor = Named("tractor", "rig");
    for (const char* prototype : {"thing", "no_such_prototype"})
    {
        SCOPED_TRACE(prototype);
        test::KernelLog log;
        tractor->AttachTrailer(CStr(prototype));
        EXPECT_TRUE(log.Contains("Error: attaching invalid trailer to "));
        EXPECT_FALSE(tractor->TrailerExists());
        EXPECT_EQ(nullptr, tractor->GetTrailerJoint());
        // An object may still be found under the trailer's name as long as it is marked removed:
        // the conditional then yields null and the check passes. Only a live "rig_Trailer" fails
        // it.
        EXPECT_EQ(nullptr, theObjects->GetEntityByObjName(CStr("rig_Trailer")) &&
                                   !theObjects->GetEntityByObjName(CStr("rig_Trailer"))->IsRemoved()
                               ? theObjects->GetEntityByObjName(CStr("rig_Trailer"))
                               : nullptr);
    }
}

TEST_F(VehicleTrailerTest, DetachingRemovesTheTrailerAndWithoutOneDoesNothing)
{
    Vehicle* tractor = Named("tractor", "rig");
    tractor->DetachTrailer();
    EXPECT_FALSE(tractor->TrailerExists());
    tractor->AttachTrailer(CStr("wagon"));
    Vehicle* trailer = tractor->GetTrailer();
    ASSERT_NE(trailer, nullptr);
    tractor->DetachTrailer();
    EXPECT_FALSE(tractor->TrailerExists());
    EXPECT_EQ(nullptr, tractor->GetTrailerJoint());
    // The pointer is read after the detach, which relies on the removed trailer staying allocated
    // for now; the queues are not processed in between.
    EXPECT_TRUE(trailer->IsRemoved());
    // A stale trailer id reads as none.
    tractor->AttachTrailer(CStr("wagon"));
    Vehicle* second = tractor->GetTrailer();
    ASSERT_NE(second, nullptr);
    // The trailer is removed directly, not through DetachTrailer, so the tractor is not told and
    // must find out when it is asked.
    second->Remove();
    EXPECT_FALSE(tractor->TrailerExists());
}

TEST_F(VehicleTrailerTest, TheTrailerSteersTowardsTheTowingVehiclesMassCentre)
{
    Vehicle* tractor = Named("tractor", "rig");
    tractor->AttachTrailer(CStr("wagon"));
    Vehicle* trailer = tractor->GetTrailer();
    ASSERT_NE(trailer, nullptr);
    Quaternion turn;
    turn.FromAxisAngle(CVector(0, 1, 0), 0.4f);
    // Multiplying on the left turns the trailer about the world's vertical axis, which puts the
    // tractor off its straight-ahead line.
    trailer->SetRotation(turn * trailer->GetRotation());
    tractor->SteerTrailer();
    const float angle = trailer->GetAngleToPoint(tractor->GetBodyPosition());
    // Without a clear angle the next check would also pass for a trailer that never steers, since
    // 0 equals -0.
    EXPECT_GT(std::fabs(angle), 0.1f);
    EXPECT_FLOAT_EQ(-angle, trailer->GetSteer());
}

// ---- the articulated vehicle

TEST_F(VehicleTrailerTest, ThePlayersTrailerNeverSwitchesItsMotionByDistance)
{
    // Another vehicle at the same distance is switched, the player's trailer
    // keeps whichever mode it is in: it must move as its tower does.
    Vehicle* tower = Named("light100", "light");
    tower->AttachTrailer(CStr("wagon"));
    Vehicle* trailer = tower->GetTrailer();
    ASSERT_NE(trailer, nullptr);
    Vehicle* other = Named("light100", "other", CVector(20, 2, 20));
    MakePlayers(tower);
    const float on = g_GlobalProperties.m_distToTurnOnPhysics;
    const float off = g_GlobalProperties.m_distToTurnOffPhysics;
    const struct
    {
        float distance;
        bool simulated;
    } cases[] = {{off + 50, true}, {on - 5, false}};
    // Beyond the turn-off distance a simulated vehicle should lose its physics, and within the
    // turn-on distance an unsimulated one should gain it. Each case starts both vehicles in the
    // mode that the distance would change, so the other vehicle ends flipped and the trailer as it
    // was.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        for (Vehicle* vehicle : {trailer, other})
        {
            vehicle->SetUpdatingByODE(c.simulated);
            vehicle->SetPositionImpl(tower->GetPosition() + CVector(c.distance, 0, 0));
            vehicle->UpdatePhysicsByDistance();
        }
        EXPECT_EQ(c.simulated, trailer->IsUpdatingByODE());
        EXPECT_EQ(!c.simulated, other->IsUpdatingByODE()) << "another vehicle is switched";
    }
    // g_Player is a global and outlives this test's vehicles, so it is cleared before they go.
    g_Player = nullptr;
}

TEST_F(VehicleTrailerTest, AnArticulatedVehicleMakesItsNamedTrailerAndNoWheelSteers)
{
    ArticulatedVehicle* semi = Semi();
    ASSERT_NE(semi, nullptr);
    Vehicle* trailer = semi->GetArticulatedTrailer();
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ("semi1_Trailer", std::string(trailer->GetName().c_str()));
    EXPECT_TRUE(trailer->IsTrailer());
    EXPECT_EQ(semi->GetId(), trailer->GetParentId());
    EXPECT_FALSE(semi->TrailerExists()) << "the trailer slot is apart from the own trailer";
    // The cast gives both list entries the type Vehicle*; with two different pointer types the
    // loop's list would not compile.
    for (Vehicle* vehicle : {static_cast<Vehicle*>(semi), trailer})
        for (const WheelSlot& slot : vehicle->GetWheels())
            EXPECT_EQ(0, slot.m_wheel->m_steering);
    ASSERT_NE(semi->GetHingeJoint(), nullptr);
    ASSERT_NE(semi->GetUpperHingeJoint(), nullptr);
    // The tow hitch (0, 0.1, -2) and the wagon's (0, 0.1, 2.5), each less
    // its mass-centre offset, meet.
    const CVector hitch = semi->GetPosition() + RotateVector(semi->GetRotation(), semi->GetTractorAnchor());
    // Both anchors are in their own body's frame, so each is rotated by that body before its
    // position is added.
    const CVector pin = trailer->GetPosition() + RotateVector(trailer->GetRotation(), semi->GetTrailerAnchorOffset());
    EXPECT_NEAR(0.0f, (hitch - pin).Length(), 1e-3);
}

TEST_F(VehicleTrailerTest, TheArticulatedHingesAreSoftUpTo100AndStiffAbove)
{
    const struct
    {
        const char* prototype;
        float cfm, bounce, stopCfm, stopErp;
        bool upperSet;
    } cases[] = {{"semi100", 0.1f, 0.01f, 0.1f, 0.2f, false}, {"semi100_5", 0.00001f, 0.0f, 0.00001f, 0.9f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        ArticulatedVehicle* semi = Semi(c.prototype);
        ASSERT_NE(semi, nullptr);
        dJointID hinge = semi->GetHingeJoint();
        ASSERT_NE(hinge, nullptr);
        EXPECT_NEAR(c.cfm, dJointGetHingeParam(hinge, dParamCFM), 1e-7);
        EXPECT_NEAR(c.bounce, dJointGetHingeParam(hinge, dParamBounce), 1e-7);
        EXPECT_NEAR(c.stopCfm, dJointGetHingeParam(hinge, dParamStopCFM), 1e-7);
        EXPECT_NEAR(c.stopErp, dJointGetHingeParam(hinge, dParamStopERP), 1e-6);
        EXPECT_NEAR(-0.7853982, dJointGetHingeParam(hinge, dParamLoStop), 1e-6);
        dJointID upper = semi->GetUpperHingeJoint();
        ASSERT_NE(upper, nullptr);
        // Below the limit only the first hinge takes the soft stop ERP of 0.2, and the upper one
        // must differ from it. Above the limit both hinges have 0.9.
        if (c.upperSet)
            EXPECT_NEAR(c.stopErp, dJointGetHingeParam(upper, dParamStopERP), 1e-6);
        else
            EXPECT_NE(0.2f, float(dJointGetHingeParam(upper, dParamStopERP)));
        dVector3 anchor, upperAnchor;
        dJointGetHingeAnchor(hinge, anchor);
        dJointGetHingeAnchor(upper, upperAnchor);
        // Index 1 is the height: the upper hinge's anchor lies 5 above the lower one's.
        EXPECT_NEAR(5.0, upperAnchor[1] - anchor[1], 1e-4);
        level->world.container->RemoveAllObjects(true);
    }
}

// The error is minus the steer less the hinge angle, held within 0.1 either way. With the hinge at
// 0, a steer of 0.05 gives an error of -0.05, a velocity of -0.25 and a force limit of 5000. A
// steer of 0.5 is clamped to -0.1, giving -0.5 and 10000.
TEST_F(VehicleTrailerTest, TheHingeMotorDrivesAtFiveTimesTheErrorClampedToATenth)
{
    ArticulatedVehicle* semi = Semi();
    ASSERT_NE(semi, nullptr);
    const struct
    {
        float steer;
        float velocity;
    } cases[] = {{0.0f, 0.0f}, {0.05f, -0.25f}, {-0.05f, 0.25f}, {0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steer);
        semi->SetSteer(c.steer);
        // This call turns the steer into motor parameters. No physics step runs in the loop, so
        // the hinge angle stays near 0 and the fixed velocities in the table hold.
        semi->UpdateWheelSteering(0.0f);
        const float angle = float(dJointGetHingeAngle(semi->GetHingeJoint()));
        const float error = std::max(-0.1f, std::min(0.1f, -semi->GetSteer() - angle));
        EXPECT_NEAR(c.velocity, dJointGetHingeParam(semi->GetHingeJoint(), dParamVel), 1e-3);
        EXPECT_NEAR(5.0f * error, dJointGetHingeParam(semi->GetHingeJoint(), dParamVel), 1e-5);
        EXPECT_NEAR(100000.0f * std::fabs(error), dJointGetHingeParam(semi->GetHingeJoint(), dParamFMax), 1e-1);
    }
}

TEST_F(VehicleTrailerTest, TheTrailerIsPulledBackAMetreAndTurnedBackAFewHundredthsARadianAnUpdate)
{
    ArticulatedVehicle* semi = Semi();
    ASSERT_NE(semi, nullptr);
    Vehicle* trailer = semi->GetArticulatedTrailer();
    // The distance in the world between the tractor's hitch and the trailer's pin, worked out
    // afresh from both bodies at each call.
    auto hitchError = [&]() {
        const CVector hitch = semi->GetPosition() + RotateVector(semi->GetRotation(), semi->GetTractorAnchor());
        return (hitch - (trailer->GetPosition() +
                         RotateVector(trailer->GetRotation(), semi->GetTrailerAnchorOffset())))
            .Length();
    };
    trailer->SetPosition(trailer->GetPosition() + CVector(3, 0, 0));
    ASSERT_NEAR(3.0f, hitchError(), 1e-3);
    // Each call closes at most 1 of the gap, so 3 becomes 2, 1 and then 0.
    for (float left : {2.0f, 1.0f, 0.0f})
    {
        semi->AlignTrailer();
        EXPECT_NEAR(left, hitchError(), 1e-3);
    }
    Quaternion pitch;
    pitch.FromAxisAngle(CVector(1, 0, 0), 0.3f);
    // Multiplying on the right pitches the trailer about its own sideways axis, so AngleOff reads
    // the full 0.3 whatever its heading.
    trailer->SetRotation(trailer->GetRotation() * pitch);
    ASSERT_NEAR(0.3f, AngleOff(trailer->GetRotation()), 1e-3);
    // Each call takes 0.05 off the pitch: 0.3 becomes 0.25, 0.2 and 0.15.
    for (float left : {0.25f, 0.2f, 0.15f})
    {
        semi->AlignTrailer();
        EXPECT_NEAR(left, AngleOff(trailer->GetRotation()), 2e-3);
    }
}

// The count is compared with the one taken before the first vehicle, so a joint left behind in any
// of the three rounds shows up.
TEST_F(VehicleTrailerTest, BothHingesGoWithTheArticulatedVehicle)
{
    const int before = OdeLayer::GetJointCount(GetPhysicsWorld());
    for (int round = 0; round < 3; ++round)
    {
        ArticulatedVehicle* semi = Semi();
        ASSERT_NE(semi, nullptr);
        Vehicle* trailer = semi->GetArticulatedTrailer();
        ASSERT_NE(trailer, nullptr);
        EXPECT_LT(before, OdeLayer::GetJointCount(GetPhysicsWorld()));
        semi->Remove();
        trailer->Remove();
        // The joints are counted only once the queues have handled both removals.
        level->world.container->ProcessQueues();
        EXPECT_EQ(before, OdeLayer::GetJointCount(GetPhysicsWorld()));
    }
}

// Whatever the tractor carries or tows goes to the next map with it: the
// trailer and its cargo, the recollection, what waits in its drop
// repository; the horn is off and nothing of the old map is near it.
TEST_F(VehicleTrailerTest, PassingTakesTheTrailerItsCargoTheRecollectionAndTheDropItems)
{
    Vehicle* tractor = Named("tractor", "rig");
    tractor->AttachTrailer(CStr("cargo_wagon"));
    Vehicle* trailer = tractor->GetTrailer();
    ASSERT_NE(trailer, nullptr);
    ASSERT_NE(trailer->GetRepository(), nullptr);
    ASSERT_TRUE(trailer->AddItemsToRepository(CStr("scrap"), 2));
    ASSERT_TRUE(tractor->GetDropRepository()->AddItems(CStr("scrap"), 1));
    tractor->SetIsPlayerVehicle(true);
    tractor->UpdateRecollection();
    Obj* recollection = dynamic_cast<Obj*>(tractor->GetRecollection());
    ASSERT_NE(recollection, nullptr);
    tractor->SetHorn(true);
    Named("truck", "neighbour", CVector(66, 2, 64));
    level->world.container->ProcessQueues();
    // One update runs with the neighbour 2 units away and the horn on, so that SetPassed is not
    // called on an idle, lonely tractor.
    tractor->Update(0.02f, 0);

    tractor->SetPassed();

    EXPECT_TRUE(tractor->IsPassing());
    EXPECT_TRUE(trailer->IsPassing());
    EXPECT_TRUE(recollection->IsPassing());
    std::vector<Obj*> cargo;
    // The repositories hold object ids, so each one is resolved to its object before its passing
    // mark can be read.
    for (GeomRepository* repository : {trailer->GetRepository(), tractor->GetDropRepository()})
        for (const GeomRepositoryItem& item : repository->GetItems())
            cargo.push_back(theObjects->GetEntityByObjId(item.m_objId));
    // The exact count also keeps the loop below from passing on an empty list.
    ASSERT_EQ(3u, cargo.size()) << "two in the trailer, one waiting to drop";
    for (Obj* item : cargo)
    {
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsPassing()) << item->Describe().c_str();
    }
    EXPECT_FALSE(tractor->IsHornOn());
    EXPECT_TRUE(tractor->GetSeenGeoms().empty());
    // The tractor still tows the same trailer.
    EXPECT_EQ(trailer, tractor->GetTrailer());
    // What stays behind does not pass.
    EXPECT_FALSE(theObjects->GetEntityByObjName(CStr("neighbour"))->IsPassing());
}

}  // namespace
