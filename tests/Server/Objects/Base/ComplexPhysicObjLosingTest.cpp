// A complex object losing parts (splinters, blown parts, parts that can no
// longer be attached), its outline, the point its guns aim at, and the
// animated kind whose parts follow moving load points.
#include "ComplexTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Random.h"
#include "ode/OdeLayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::TestComplex;
using test::TestGunPart;
using test::TestSplinter;

class ComplexLosingTest : public test::ComplexLevelTest
{
protected:
    // Searches from the newest node back, so of several nodes with the same model the last one
    // made is returned; null if there is none.
    SgNode* LastNodeOfModel(const AnimatedModel* model) const
    {
        for (auto n = messages.created.rbegin(); n != messages.created.rend(); ++n)
            if (composite::GetNodeModel(*n) == model)
                return *n;
        return nullptr;
    }
    static float Angle(const CVector& a, const CVector& b)
    {
        const float c = DotProduct(a, b) / std::sqrt(a.LengthSq() * b.LengthSq());
        // Rounding can push the cosine of nearly parallel vectors just past 1, where acos gives
        // NaN, hence the clamp. Neither vector may be zero.
        return std::acos(std::max(-1.0f, std::min(1.0f, c)));
    }
};

TEST_F(ComplexLosingTest, BreakingOffChangesNothingForARemovedObjectOrAForeignPart)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    VehiclePart* gun = tank->GetPart(CStr("GUN"));
    VehiclePart* loose = Part("gun_part");
    // The loose part carries the name of a mounted one, so a lookup by name alone would break off
    // the wrong gun.
    loose->SetPartName(CStr("GUN"));
    tank->BreakOffPart(loose, 10);
    tank->BreakOffPart(nullptr, 10);
    EXPECT_EQ(gun, tank->GetPart(CStr("GUN")));
    EXPECT_FALSE(loose->IsRemoved());
    // The flag is set by hand rather than by a real removal, so that it can be cleared again and
    // the tank inspected.
    tank->SetFlags(tank->GetFlags() | OBJ_FLAG_REMOVED);
    tank->BreakOffPart(gun, 10);
    tank->BlowPart(gun);
    tank->SetFlags(tank->GetFlags() & ~uint32_t(OBJ_FLAG_REMOVED));
    EXPECT_EQ(gun, tank->GetPart(CStr("GUN")));
    EXPECT_FALSE(gun->IsRemoved());
    EXPECT_TRUE(Splinters().empty());
}

TEST_F(ComplexLosingTest, GunBreaksOffAsTwoFlyingSplinters)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetPosition(CVector(20, 3, 20));
    tank->SetBelong(1234);
    // The outline is switched on first so that breaking off has something to switch off.
    tank->ShowContour();
    TestGunPart* gun = dynamic_cast<TestGunPart*>(tank->GetPart(CStr("GUN")));
    ASSERT_TRUE(gun && gun->GetNode() && gun->barrel);
    // Nodes and origin are read before the break, since the gun gives up its node and is removed
    // by it.
    SgNode* gunNode = gun->GetNode();
    SgNode* barrel = gun->barrel;
    const CVector origin = gun->GetModelOrigin();
    const float force = 10;
    // Speed, direction and spin are drawn at random; the seed makes the run repeatable, while the
    // checks below accept the whole allowed range.
    EngineSrand(5);
    tank->BreakOffPart(gun, force);
    EXPECT_FALSE(tank->IsContourShown());
    EXPECT_EQ(nullptr, tank->GetPart(CStr("GUN")));
    EXPECT_TRUE(gun->IsRemoved());
    EXPECT_EQ(nullptr, gun->GetNode());
    EXPECT_EQ(nullptr, barrel->GetParent());

    const std::vector<TestSplinter*> splinters = Splinters();
    ASSERT_EQ(2u, splinters.size());
    // The part's own node goes to the first splinter and the barrel to the second. The nodes are
    // handed over, not made anew.
    EXPECT_EQ(gunNode, splinters[0]->takenNode);
    EXPECT_EQ(barrel, splinters[1]->takenNode);
    // Points from the body to the gun and is the axis of the cone in which the splinters may fly.
    const CVector away = origin - tank->GetBodyPosition();
    for (TestSplinter* splinter : splinters)
    {
        EXPECT_EQ(1234, splinter->GetBelong());
        // Each splinter is given one placement for each geometry of the gun.
        EXPECT_EQ(int(gun->GetGeomInfos().size()), splinter->placements);
        EXPECT_NEAR(5.0f, splinter->GetPhysicBody()->GetMass(), 1e-4);
        EXPECT_EQ(8, splinter->GetSkin());
        const int action = splinter->GetPhysicBody()->GetAnimAction();
        EXPECT_TRUE(action == 8 || action == 9) << action;
        EXPECT_NEAR(origin.x, splinter->GetPosition().x, 1e-3);
        EXPECT_NEAR(origin.z, splinter->GetPosition().z, 1e-3);
        const CVector velocity = splinter->GetLinearVelocity();
        // The speed lies between half and one and a half times the force: 5 to 15 for a force of
        // 10.
        EXPECT_GE(velocity.Length(), 0.5f * force - 1e-3f);
        EXPECT_LE(velocity.Length(), 1.5f * force + 1e-3f);
        // The flight may stray from the axis by at most one radian.
        EXPECT_LE(Angle(velocity, away), 1.0f + 1e-3f);
        const float spin = splinter->GetAngularVelocityImpl().Length();
        EXPECT_GE(spin, 2.0f - 1e-3f);
        EXPECT_LE(spin, 6.0f + 1e-3f);
        // The spin axis stands across the flight.
        EXPECT_NEAR(0.0f, DotProduct(splinter->GetAngularVelocityImpl(), velocity), 1e-2);
        dBodyID body = splinter->GetBody();
        // With these settings ODE puts a splinter to sleep once both its speeds have stayed under
        // 0.1 for five steps, so debris at rest stops costing simulation time.
        EXPECT_TRUE(OdeLayer::dBodyGetAutoDisableFlag(body));
        EXPECT_NEAR(0.1, OdeLayer::dBodyGetAutoDisableLinearThreshold(body), 1e-6);
        EXPECT_NEAR(0.1, OdeLayer::dBodyGetAutoDisableAngularThreshold(body), 1e-6);
        EXPECT_EQ(5, OdeLayer::dBodyGetAutoDisableSteps(body));
        EXPECT_TRUE(splinter->IsDeadTimerActive());
        // The timer is already running with its full 60 seconds when the splinter appears.
        EXPECT_NEAR(60.0f, splinter->GetDeadTimer(), 1e-3);
    }
    level->world.container->ProcessQueues();
    EXPECT_TRUE(level->world.container->Validate());
}

TEST_F(ComplexLosingTest, PartWithoutBarrelMakesOneSplinter)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    VehiclePart* turret = tank->GetPart(CStr("TURRET"));
    // Breaking off takes only the part named. What is mounted on it is dealt with by a separate
    // call, tested further down.
    tank->BreakOffPart(turret, 4);
    EXPECT_EQ(1u, Splinters().size());
    EXPECT_EQ(nullptr, tank->GetPart(CStr("TURRET")));
    // The gun on it stays attached until the unattachable parts are dropped.
    EXPECT_TRUE(tank->GetPart(CStr("GUN")));
}

TEST_F(ComplexLosingTest, BlownPartLeavesItsEffectWhereItStood)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetPosition(CVector(20, 3, 20));
    tank->ShowContour();
    VehiclePart* turret = tank->GetPart(CStr("TURRET"));
    // Read while the part still stands; it is the reference for the effect's place.
    const CVector origin = turret->GetModelOrigin();
    // Emptied so that the search below can only find a node made by the blow itself.
    messages.created.clear();
    tank->BlowPart(turret);
    EXPECT_FALSE(tank->IsContourShown());
    EXPECT_TRUE(turret->IsRemoved());
    EXPECT_EQ(nullptr, tank->GetPart(CStr("TURRET")));
    SgNode* effect = LastNodeOfModel(blowModel);
    ASSERT_TRUE(effect);
    EXPECT_NEAR(origin.x, effect->GetPosition().x, 1e-3);
    EXPECT_NEAR(origin.y, effect->GetPosition().y, 1e-3);
    EXPECT_NEAR(origin.z, effect->GetPosition().z, 1e-3);
    // Unlike breaking off, blowing a part up makes no splinters.
    EXPECT_TRUE(Splinters().empty());
}

TEST_F(ComplexLosingTest, UnattachablePartsDropInMapOrder)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    // Both nodes are noted while the parts are mounted, to recognise afterwards which splinter
    // came from which part.
    SgNode* gunNode = tank->GetPart(CStr("GUN"))->GetNode();
    SgNode* turretNode = tank->GetPart(CStr("TURRET"))->GetNode();
    // A hull without the turret's load point: the rule walks up to the
    // root, so the gun (first in map order) and the turret both go.
    tank->SetPart(CStr("HULL"), Part("bare_turret"), false);
    tank->DropUnattachableParts(5);
    EXPECT_TRUE(tank->GetPart(CStr("HULL")));
    EXPECT_EQ(nullptr, tank->GetPart(CStr("TURRET")));
    EXPECT_EQ(nullptr, tank->GetPart(CStr("GUN")));
    const std::vector<TestSplinter*> splinters = Splinters();
    // The gun and its barrel, then the turret.
    ASSERT_EQ(3u, splinters.size());
    // Index 0 is the gun, 1 its barrel and 2 the turret, so the order of the nodes shows the order
    // of the drop.
    EXPECT_EQ(gunNode, splinters[0]->takenNode);
    EXPECT_EQ(turretNode, splinters[2]->takenNode);
    // A second call finds nothing more to drop: still three splinters, and the hull is the one
    // part left.
    tank->DropUnattachableParts(5);
    EXPECT_EQ(3u, Splinters().size());
    EXPECT_EQ(1u, tank->GetParts().size());
}

TEST_F(ComplexLosingTest, OutlineCoversPartsBarrelsAndSubGuns)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    CompoundVehiclePart* twin = Part<CompoundVehiclePart>("twin_gun");
    ASSERT_TRUE(twin);
    // The compound gun holds guns of its own, which are not in the tank's part list, so the
    // outline has to descend one level to reach them.
    tank->SetPart(CStr("GUN2"), twin, false);
    std::vector<SgNode*> nodes;
    for (const auto& entry : tank->GetParts())
        nodes.push_back(entry.second->GetNode());
    nodes.push_back(dynamic_cast<TestGunPart*>(tank->GetPart(CStr("GUN")))->barrel);
    for (const auto& sub : twin->GetParts())
    {
        TestGunPart* gun = dynamic_cast<TestGunPart*>(sub.second.Part);
        ASSERT_TRUE(gun);
        nodes.push_back(gun->GetNode());
        nodes.push_back(gun->barrel);
    }
    // Four parts, the first gun's barrel, and a node and a barrel for each of the two sub-guns: 4
    // + 1 + 4 = 9.
    ASSERT_EQ(9u, nodes.size());
    tank->ShowContour();
    EXPECT_TRUE(tank->IsContourShown());
    for (SgNode* node : nodes)
    {
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->m_outlined);
        EXPECT_EQ(0xFFFF0000u, node->m_outlineColour);
        EXPECT_NEAR(0.005f, node->m_outlineWidth, 1e-6);
    }
    tank->HideContour();
    EXPECT_FALSE(tank->IsContourShown());
    // Hiding must reach the same nine nodes, barrels and sub-guns included, or some would stay
    // outlined.
    for (SgNode* node : nodes)
        EXPECT_FALSE(node->m_outlined);
}

// ---- aim

TEST_F(ComplexLosingTest, AimPointIsKeptForTheSameVehicleUntilTheTimeOut)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetPosition(CVector(10, 0, 10));
    test::TestAimVehicle* first = level->Create<test::TestAimVehicle>("aim_vehicle");
    test::TestAimVehicle* second = level->Create<test::TestAimVehicle>("aim_vehicle");
    ASSERT_TRUE(first && second);
    // The second vehicle's point lies elsewhere, so an aim point kept from the first would fail
    // the distance check at the end.
    second->pathPoint = CVector(-40, 2, 7);
    EXPECT_NEAR(0.5f, g_GlobalProperties.m_timeOutForReAimGuns, 1e-6);

    const CVector aimed = tank->GetAimPoint(first, 0.1f);
    EXPECT_EQ(first->GetId(), tank->GetAimTargetId());
    // The call that picks the point starts the full 0.5; its own time step is not taken off.
    EXPECT_NEAR(0.5f, tank->GetReAimTimeLeft(), 1e-6);
    EXPECT_NEAR(g_GlobalProperties.GetDifficultyLevel().m_enemyShootingDelay, first->lastDelay, 1e-6);
    // The error grows with distance and relative speed, within the size.
    const float distance = (first->pathPoint - tank->GetNodePosition()).Length();
    // The error is 0.2 at no distance and approaches 1.2 far away; at 30 m the root is 1 and the
    // error about 0.83. It scales the target's height for y and a fixed 4 for x and z.
    const float error = 1.2f - std::exp(-std::sqrt(0.033333335f * distance));
    EXPECT_LE(std::fabs(aimed.y - first->pathPoint.y), error * first->size.y + 1e-3f);
    EXPECT_LE(std::fabs(aimed.x - first->pathPoint.x), error * 4.0f + 1e-3f);
    EXPECT_LE(std::fabs(aimed.z - first->pathPoint.z), error * 4.0f + 1e-3f);

    // Four calls of 0.1 use up 0.4 of the 0.5, so the point must still be the kept one. The
    // comparison is exact because nothing may be computed anew.
    for (int i = 0; i < 4; ++i)
    {
        const CVector again = tank->GetAimPoint(first, 0.1f);
        EXPECT_EQ(aimed.x, again.x);
        EXPECT_EQ(aimed.y, again.y);
        EXPECT_EQ(aimed.z, again.z);
    }
    // Used up: aimed anew.
    tank->GetAimPoint(first, 0.2f);
    EXPECT_NEAR(0.5f, tank->GetReAimTimeLeft(), 1e-6);

    // A change of target does not wait for the timer: the point is picked at once and the full 0.5
    // starts again.
    const CVector other = tank->GetAimPoint(second, 0.01f);
    EXPECT_EQ(second->GetId(), tank->GetAimTargetId());
    EXPECT_NEAR(0.5f, tank->GetReAimTimeLeft(), 1e-6);
    EXPECT_LT((other - second->pathPoint).Length(), 10.0f);
}

TEST_F(ComplexLosingTest, NoTargetResetsTheCacheAndOtherObjectsGiveTheirPosition)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    test::TestAimVehicle* vehicle = level->Create<test::TestAimVehicle>("aim_vehicle");
    PhysicObj* crate = level->Create<PhysicObj>("crate");
    ASSERT_TRUE(vehicle && crate);
    crate->SetPosition(CVector(33, 1, 44));
    tank->GetAimPoint(vehicle, 0.1f);
    // The crate is no vehicle, so its plain position comes back without an error added.
    const CVector atCrate = tank->GetAimPoint(crate, 0.1f);
    EXPECT_NEAR(33.0f, atCrate.x, 1e-4);
    EXPECT_NEAR(44.0f, atCrate.z, 1e-4);
    // Aiming at the crate leaves the kept target alone: it is still the vehicle.
    EXPECT_EQ(vehicle->GetId(), tank->GetAimTargetId());

    // A null target gives the zero vector and clears both the kept id and the kept point.
    const CVector none = tank->GetAimPoint(nullptr, 0.1f);
    EXPECT_EQ(0.0f, none.LengthSq());
    EXPECT_EQ(-1, tank->GetAimTargetId());
    EXPECT_EQ(0.0f, tank->GetCachedAimPoint().LengthSq());
    // The marker shows whether the vehicle is asked for its point again. It is the same vehicle
    // with time left, so only the reset just made can cause that.
    vehicle->lastDelay = -1;
    tank->GetAimPoint(vehicle, 0.1f);
    EXPECT_GE(vehicle->lastDelay, 0.0f);
    EXPECT_NEAR(0.5f, tank->GetReAimTimeLeft(), 1e-6);
}

// ---- animated

TEST_F(ComplexLosingTest, AnimatedPartsFollowTheirLoadPointsAndGunsKeepTurning)
{
    AnimatedComplexPhysicObj* walker = level->Create<AnimatedComplexPhysicObj>("walker");
    ASSERT_TRUE(walker);
    VehiclePart* hull = walker->GetPart(CStr("HULL"));
    VehiclePart* turret = walker->GetPart(CStr("TURRET"));
    TestGunPart* gun = dynamic_cast<TestGunPart*>(walker->GetPart(CStr("GUN")));
    ASSERT_TRUE(hull && turret && gun && hull->GetNode());
    // A model without sequences has no posed instance: the bind pose.
    walker->Update(0.01f, 0);
    walker->Update(0.01f, 0);
    // The turret's height before any pose is given, to compare with the moved load point below.
    EXPECT_NEAR(2.0f, test::PlaceInObject(walker, turret).y, 1e-4);

    // The instance the models server would keep on the node, posed here.
    AnimatedModelInstance instance;
    instance.Init(hullModel);
    // The pose has to be taken over before the bone matrices are written by hand.
    ASSERT_TRUE(instance.TakeOutsidePose());
    intptr_t word = reinterpret_cast<intptr_t>(&instance);
    // The node now holds the address of a local object. It must be cleared before this test
    // returns, which the last lines do.
    hull->GetNode()->SetPropertyRaw(1, &word);
    // Moves the turret's load point to height 5 and 1 forward, with no turn.
    instance.GetBoneStates()[1].matrix.SetFromQuaternionAndPosition(Quaternion(), CVector(0, 5, 1));
    // Turned before the update, so that the update has a rotation it could wrongly overwrite while
    // it moves the parts.
    gun->SetGeomsRotation(test::TurnAboutY(-0.7f));
    walker->Update(0.01f, 0);
    EXPECT_NEAR(5.0f, test::PlaceInObject(walker, turret).y, 1e-4);
    EXPECT_NEAR(1.0f, test::PlaceInObject(walker, turret).z, 1e-4);
    EXPECT_NEAR(5.0f, test::PlaceInObject(walker, gun).y, 1e-4);
    // The gun follows through the turret: the turret's 1 plus the gun's 1.5 ahead of it.
    EXPECT_NEAR(2.5f, test::PlaceInObject(walker, gun).z, 1e-4);
    // Compares where the gun points, not its rotation values: the turn of -0.7 must have survived
    // being moved along.
    const CVector forward = RotateVector(gun->GetModelRotation(), CVector(0, 0, 1));
    const CVector expected = RotateVector(test::TurnAboutY(-0.7f), CVector(0, 0, 1));
    EXPECT_NEAR(expected.x, forward.x, 1e-4);
    EXPECT_NEAR(expected.z, forward.z, 1e-4);
    // Takes the instance off the node while it still exists; the node would otherwise keep a
    // dangling address when the level is torn down.
    word = 0;
    hull->GetNode()->SetPropertyRaw(1, &word);
}

}  // namespace
