// A vehicle put together from its prototype: wheels on the chassis' load
// points, their joints, the suspension nodes, moves, children, physics on
// and off and standing on flat ground.
#include "VehicleTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/Modifier.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/MatrixTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A gadget as the vehicle installs it.
class TestGadget : public test::TestThing, public IGadget
{
public:
    using TestThing::TestThing;
    int GetSlotNum() const override { return slot; }
    void SetSlotNum(int s) override { slot = s; }
    // Records only the direction of each call, so the size of the list tells how often the vehicle
    // applied or withdrew the gadget.
    void ApplyTo(Obj*, bool apply) override { applied.push_back(apply); }
    void ApplyToPart(Obj*, bool apply) override { partApplied.push_back(apply); }
    // The slot the tests expect as the key in the vehicle's gadget map and as the number in its
    // messages.
    int slot = 3;
    std::vector<bool> applied;
    std::vector<bool> partApplied;
};

class VehicleAssemblyTest : public test::VehicleLevelTest
{
protected:
    VehicleAssemblyTest() { LoadVehicleFile("vehicles.xml"); }
    static float Distance(const CVector& a, const CVector& b) { return (a - b).Length(); }
    // The body's node sits exactly where placing it again would put it.
    static void ExpectNodeWhereItsBodyPutsIt(PhysicBody* body, const std::string& what)
    {
        const CVector at = body->GetNode()->GetPosition();
        const Quaternion turn = body->GetNode()->GetRotation();
        // Places the node afresh from the body. The old position and rotation have to be read
        // before this call, since it overwrites them. The comparison is exact on purpose: the same
        // calculation on an unmoved body gives the same bits, so any difference means that the
        // node had been left behind.
        body->UpdateNodeTransform();
        const CVector again = body->GetNode()->GetPosition();
        const Quaternion turnAgain = body->GetNode()->GetRotation();
        EXPECT_TRUE(at.x == again.x && at.y == again.y && at.z == again.z) << what;
        EXPECT_TRUE(turn.x == turnAgain.x && turn.y == turnAgain.y && turn.z == turnAgain.z && turn.w == turnAgain.w)
            << what;
    }
    // The container takes charge of the gadget, so the test does not delete it. The class has no
    // prototype of its own and borrows the one of the plain test object.
    TestGadget* AddGadget()
    {
        const PrototypeInfo* info = level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing")));
        TestGadget* gadget = new TestGadget(info);
        level->world.container->AddObject(gadget);
        return gadget;
    }
};

TEST_F(VehicleAssemblyTest, LoadPointNamesCountPairsFromOne)
{
    const struct
    {
        int slot;
        const char* wheel;
        const char* suspension;
    } cases[] = {{0, "LP_WHL01L", "LP_SSP01L"}, {1, "LP_WHL01R", "LP_SSP01R"}, {2, "LP_WHL02L", "LP_SSP02L"},
                 {19, "LP_WHL010R", "LP_SSP010R"}};
    for (const auto& c : cases)
    {
        // The zero before the pair number is a fixed character, not padding. Slot 19 gives 19 / 2
        // + 1 = 10 on the right, hence "LP_WHL010R" with three digits.
        EXPECT_EQ(c.wheel, std::string(Vehicle::WheelLoadPointName(c.slot).c_str())) << c.slot;
        EXPECT_EQ(c.suspension, std::string(Vehicle::SuspensionLoadPointName(c.slot).c_str())) << c.slot;
    }
}

TEST_F(VehicleAssemblyTest, WheelsSitBelowTheirLoadPointsWithJointsAtTheirCentres)
{
    Vehicle* truck = MakeVehicle("truck", CVector(0, 0, 0));
    ASSERT_TRUE(truck);
    const Vehicle::WheelSlots& wheels = truck->GetWheels();
    ASSERT_EQ(4u, wheels.size());
    EXPECT_EQ(4, truck->GetNumDrivenWheels());
    const char* names[] = {"LP_WHL01L", "LP_WHL01R", "LP_WHL02L", "LP_WHL02R"};
    const dReal stops[] = {3.1415927, 3.1415927, 0, 3.1415927};
    for (size_t i = 0; i < 4; ++i)
    {
        const WheelSlot& slot = wheels[i];
        ASSERT_TRUE(slot.m_present && slot.m_wheel) << i;
        // The slot's position is in the vehicle's own frame and lies 0.1 below the load point. As
        // the new vehicle is not turned, adding its position is enough to get the wheel's place in
        // the world.
        const CVector expected = LoadPointPosition(names[i]) - CVector(0, 0.1f, 0);
        EXPECT_LT(Distance(expected, slot.m_position), 1e-4f) << names[i];
        EXPECT_LT(Distance(truck->GetPosition() + expected, slot.m_wheel->GetPosition()), 1e-3f) << names[i];
        dVector3 anchor;
        // The anchor comes back in world coordinates, so it can be compared directly with the
        // wheel's centre. If it lay elsewhere, the wheel would turn about a point off its middle.
        dJointGetHinge2Anchor(slot.m_wheel->GetJoint(), anchor);
        const CVector at = slot.m_wheel->GetPosition();
        EXPECT_NEAR(at.x, anchor[0], 1e-3) << names[i];
        EXPECT_NEAR(at.y, anchor[1], 1e-3) << names[i];
        EXPECT_NEAR(at.z, anchor[2], 1e-3) << names[i];
        EXPECT_NEAR(stops[i], dJointGetHinge2Param(slot.m_wheel->GetJoint(), dParamHiStop), 1e-6) << names[i];
        EXPECT_EQ(truck->GetId(), slot.m_wheel->GetParentId());
    }
    EXPECT_FLOAT_EQ(4.0f, truck->GetCameraHeight()) << "the prototype's height stands";
}

// The assembly moves each body many times and has its nodes and cells told
// once, after the last move: every node must still sit where its body puts
// it and every object be in the cells of where it ends, and a later move
// of the vehicle must still reach them all.
TEST_F(VehicleAssemblyTest, NodesAndCellsFollowTheBodiesOnceMadeAndOnEveryLaterMove)
{
    Vehicle* truck = level->Create<Vehicle>("truck");
    ASSERT_TRUE(truck);
    ASSERT_EQ(4u, truck->GetWheels().size());
    // Checks every body of the vehicle at one moment. Wheels are objects of their own and are
    // looked up in the cells by their own id, while the parts are looked up by the vehicle's id.
    auto expectPlaced = [&](const char* when, int cell) {
        std::vector<std::pair<PhysicBody*, Obj*>> bodies;
        for (const WheelSlot& slot : truck->GetWheels())
            bodies.emplace_back(slot.m_wheel->GetPhysicBody(), slot.m_wheel);
        for (const auto& entry : truck->GetParts())
            bodies.emplace_back(entry.second, truck);
        for (const auto& entry : bodies)
        {
            PhysicBody* body = entry.first;
            const std::string what = std::string(when) + " " + entry.second->Describe().c_str();
            ASSERT_TRUE(body && body->GetNode()) << what;
            ExpectNodeWhereItsBodyPutsIt(body, what);
            // Looks at both cells each time, so the object must be in the expected one and must
            // also be gone from the other. A move that adds to the new cell without leaving the
            // old one fails here.
            for (int other : {0, 2})
                EXPECT_EQ(other == cell, level->Cell(other, other)->m_objectIds.count(entry.second->GetId()) == 1)
                    << what << " cell " << other;
        }
    };
    const char* names[] = {"LP_WHL01L", "LP_WHL01R", "LP_WHL02L", "LP_WHL02R"};
    for (size_t i = 0; i < 4; ++i)
    {
        const Wheel* wheel = truck->GetWheels()[i].m_wheel;
        EXPECT_LT(Distance(LoadPointPosition(names[i]) - CVector(0, 0.1f, 0), wheel->GetPosition()), 1e-4f) << i;
        EXPECT_LT(Distance(wheel->GetPosition(), wheel->GetPhysicBody()->GetNode()->GetPosition()), 1e-3f) << i;
    }
    expectPlaced("made", 0);

    Quaternion quarter;
    quarter.FromAxisAngle(CVector(0, 1, 0), 1.5707964f);
    // Rotation and position are set by separate calls, and each has to carry the wheels. The cells
    // are checked after both, when the vehicle has left cell 0 for cell 2.
    truck->SetRotation(quarter);
    truck->SetPosition(CVector(300, 0, 300));
    expectPlaced("moved", 2);
    for (size_t i = 0; i < 4; ++i)
    {
        const Wheel* wheel = truck->GetWheels()[i].m_wheel;
        // Turns the slot's local position first and then adds the vehicle's place. The other order
        // would swing the 300 units of offset about the origin as well.
        const CVector expected = CVector(300, 0, 300) + RotateVector(quarter, truck->GetWheels()[i].m_position);
        EXPECT_LT(Distance(expected, wheel->GetPosition()), 1e-3f) << i;
        EXPECT_LT(Distance(expected, wheel->GetPhysicBody()->GetNode()->GetPosition()), 1e-3f) << i;
    }
}

// The second step moves every wheel to its slot, and that move alone places
// the wheel's node: a vehicle that stands turned away from the origin when
// its steps run (its wheels carried there by the first) has each wheel on
// its slot and each wheel's node where its body puts it.
TEST_F(VehicleAssemblyTest, TheSecondStepsMoveOfAWheelPlacesItsNodeOnItsSlot)
{
    ObjContainer* container = level->world.container;
    // Creates the vehicle without running its post-load steps, so the test can place it first and
    // run them itself.
    Vehicle* truck = dynamic_cast<Vehicle*>(container->GetEntityByObjId(
        container->CreateObjectWithBelong(level->prototypes.GetPrototypeId(CStr("truck")), CStr(), -1, 0)));
    ASSERT_TRUE(truck);
    ASSERT_TRUE(truck->GetWheels().empty()) << "the wheels come with the first step";
    Quaternion turn;
    turn.FromAxisAngle(CVector(0, 1, 0), 0.7f);
    truck->SetRotation(turn);
    // The place and the turn are both away from zero, so a wheel or node left in the vehicle's
    // local frame or at the origin cannot pass by chance.
    truck->SetPosition(CVector(40.25f, 1.5f, 70.75f));
    // The first step makes the wheels and the second moves them to their slots, so the order is
    // fixed.
    truck->RunPostLoadStep1();
    truck->RunPostLoadStep2();
    ASSERT_EQ(4u, truck->GetWheels().size());
    for (size_t i = 0; i < 4; ++i)
    {
        const WheelSlot& slot = truck->GetWheels()[i];
        ASSERT_TRUE(slot.m_wheel) << i;
        PhysicBody* body = slot.m_wheel->GetPhysicBody();
        ASSERT_TRUE(body && body->GetNode()) << i;
        // Builds the vehicle's world frame independently of the vehicle's own methods, so the
        // expected point does not rest on the code under test.
        CMatrix frame;
        frame.SetFromQuaternionAndPosition(truck->GetRotation(), truck->GetPosition());
        const CVector expected = TransformPoint(slot.m_position, frame);
        EXPECT_LT(Distance(expected, slot.m_wheel->GetPosition()), 1e-4f) << i;
        ExpectNodeWhereItsBodyPutsIt(body, "wheel " + std::to_string(i));
        EXPECT_LT(Distance(expected, body->GetNode()->GetPosition()), 1e-3f) << i;
    }
}

TEST_F(VehicleAssemblyTest, AMissingLoadPointOrWheelPrototypeIsLoggedAndSkipped)
{
    test::KernelLog log;
    Vehicle* three = MakeVehicle("three_wheeler");
    ASSERT_TRUE(three);
    // A wheel that cannot be made still takes up its slot. The slots therefore keep the order of
    // the prototype, and slot 2 is not shifted into the gap.
    ASSERT_EQ(3u, three->GetWheels().size());
    EXPECT_TRUE(three->GetWheels()[0].m_present);
    EXPECT_FALSE(three->GetWheels()[1].m_present);
    EXPECT_EQ(nullptr, three->GetWheels()[1].m_wheel);
    EXPECT_TRUE(three->GetWheels()[2].m_present);
    // The empty slot is not counted as a driven wheel.
    EXPECT_EQ(2, three->GetNumDrivenWheels());
    EXPECT_TRUE(log.Contains("Error: LoadPoint not found: LP_WHL02L for model 'short_chassis'"));
    EXPECT_NEAR(-0.45f, three->GetWheels()[0].m_position.y, 1e-4f) << "the load point lowered by the hover";
    EXPECT_NEAR(-0.25f, three->GetWheels()[2].m_position.y, 1e-4f) << "the wheel's own place lowered by the hover";
}

TEST_F(VehicleAssemblyTest, AWheelWhosePrototypeMakesNoWheelIsRemovedAndItsSlotStaysEmpty)
{
    // The middle wheel's prototype makes a part, not a wheel: it must not
    // be taken for one, nor stay in the container.
    test::LoadPrototypeText(level->prototypes,
                            "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<Prototypes>\n"
                            "<Prototype Class=\"Vehicle\" Name=\"odd_wheeler\">\n"
                            "  <MainPartDescription id=\"CHASSIS\" />\n"
                            "  <Parts><Part id=\"CHASSIS\" Prototype=\"short_chassis\" /></Parts>\n"
                            "  <Wheels><Wheel Prototype=\"truck_wheel\" /><Wheel Prototype=\"plain_part\" />"
                            "<Wheel Prototype=\"truck_wheel\" /></Wheels>\n"
                            "</Prototype>\n</Prototypes>\n",
                            true);
    ObjContainer& container = *level->world.container;
    // How many objects each vehicle adds to the container. Both end with two usable wheels, so
    // "three_wheeler" serves as the measure for the other.
    int made[2] = {0, 0};
    const char* prototypes[2] = {"three_wheeler", "odd_wheeler"};
    for (int i = 0; i < 2; ++i)
    {
        const int before = container.size();
        Vehicle* vehicle = MakeVehicle(prototypes[i]);
        ASSERT_TRUE(vehicle) << prototypes[i];
        // Removal is only queued until now, so without this call the rejected part could still be
        // counted.
        container.ProcessQueues();
        made[i] = container.size() - before;
        ASSERT_EQ(3u, vehicle->GetWheels().size()) << prototypes[i];
        EXPECT_FALSE(vehicle->GetWheels()[1].m_present) << prototypes[i];
        EXPECT_EQ(nullptr, vehicle->GetWheels()[1].m_wheel) << prototypes[i];
        // The wheels on either side of the gap must be complete and belong to the vehicle, so the
        // failure in the middle does not stop the loop over the slots.
        for (size_t w : {size_t(0), size_t(2)})
        {
            Wheel* wheel = vehicle->GetWheels()[w].m_wheel;
            ASSERT_TRUE(wheel) << prototypes[i] << " " << w;
            EXPECT_EQ(vehicle->GetId(), wheel->GetParentId()) << prototypes[i] << " " << w;
        }
        EXPECT_EQ(2, vehicle->GetNumDrivenWheels()) << prototypes[i];
    }
    // If the rejected part stayed in the container, the second count would be one higher.
    EXPECT_EQ(made[0], made[1]) << "the part made for a wheel is gone";
}

TEST_F(VehicleAssemblyTest, AVehicleWithoutChassisHasNoWheelsAndNoHealth)
{
    test::KernelLog log;
    Vehicle* chassisless = MakeVehicle("chassisless");
    ASSERT_TRUE(chassisless);
    EXPECT_TRUE(chassisless->GetWheels().empty());
    // Health comes out as 0 when there is no chassis, rather than as an undefined value.
    EXPECT_FLOAT_EQ(0.0f, chassisless->GetHealth());
    EXPECT_TRUE(log.Contains("Error: the vehicle with prototype 'chassisless' haven't CHASSIS part"));
}

TEST_F(VehicleAssemblyTest, MovesAndTurnsCarryEveryWheel)
{
    Vehicle* truck = MakeVehicle("truck", CVector(0, 0, 0));
    // Taken while the vehicle is unturned, so these world differences are also the wheels' local
    // positions. LocalToWorld below relies on that.
    std::vector<CVector> offsets;
    for (const WheelSlot& slot : truck->GetWheels())
        offsets.push_back(slot.m_wheel->GetPosition() - truck->GetPosition());
    truck->SetPositionImpl(CVector(40, 3, 50));
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_LT(Distance(CVector(40, 3, 50) + offsets[i], truck->GetWheels()[i].m_wheel->GetPosition()), 1e-3f);
    // The components are x, y, z, w. With sin 45° in y and cos 45° in w this is a turn of 90°
    // about the y axis.
    truck->SetRotationImpl(Quaternion(0, 0.70710677f, 0, 0.70710677f));
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        // A quarter about y takes (x, y, z) to (z, y, -x).
        const CVector turned(offsets[i].z, offsets[i].y, -offsets[i].x);
        EXPECT_LT(Distance(CVector(40, 3, 50) + turned, truck->GetWheels()[i].m_wheel->GetPosition()), 1e-3f) << i;
        // The second check goes through the vehicle's own transform, so the hand calculation and
        // LocalToWorld must agree on the direction of the turn.
        EXPECT_LT(Distance(truck->LocalToWorld(offsets[i]), truck->GetWheels()[i].m_wheel->GetPosition()), 1e-3f)
            << i;
    }
}

// A vehicle made at the origin and put there again, as the post-load steps
// do, leaves every wheel exactly as it was; the first move away from it
// still takes them along.
TEST_F(VehicleAssemblyTest, AMoveFromTheOriginToItLeavesTheWheelsAndATurnCarriesThem)
{
    Vehicle* truck = level->Create<Vehicle>("truck");
    ASSERT_TRUE(truck);
    ASSERT_EQ(0.0f, truck->GetPosition().x);
    struct Place
    {
        CVector position;
        Quaternion rotation;
    };
    std::vector<Place> before;
    for (const WheelSlot& slot : truck->GetWheels())
        before.push_back({slot.m_wheel->GetPosition(), slot.m_wheel->GetRotation()});
    ASSERT_EQ(4u, before.size());
    // Neither call changes anything, as the vehicle is already at the origin and unturned.
    truck->SetPositionImpl(CVector(0, 0, 0));
    truck->SetRotationImpl(Quaternion());
    for (size_t i = 0; i < before.size(); ++i)
    {
        const Wheel* wheel = truck->GetWheels()[i].m_wheel;
        // Exact equality, since wheels that are not moved keep every bit. Placing them again
        // through a rotation could leave rounding differences that a tolerance would hide.
        EXPECT_EQ(before[i].position.x, wheel->GetPosition().x) << i;
        EXPECT_EQ(before[i].position.y, wheel->GetPosition().y) << i;
        EXPECT_EQ(before[i].position.z, wheel->GetPosition().z) << i;
        EXPECT_EQ(before[i].rotation.y, wheel->GetRotation().y) << i;
        EXPECT_EQ(before[i].rotation.w, wheel->GetRotation().w) << i;
    }
    // A half turn about y takes (x, y, z) to (-x, y, -z).
    truck->SetRotationImpl(Quaternion(0, 1, 0, 0));
    for (size_t i = 0; i < before.size(); ++i)
    {
        const CVector turned(-before[i].position.x, before[i].position.y, -before[i].position.z);
        EXPECT_LT(Distance(turned, truck->GetWheels()[i].m_wheel->GetPosition()), 1e-3f) << i;
    }
}

TEST_F(VehicleAssemblyTest, RemovingTheVehicleRemovesItsWheelsAndGadgets)
{
    Vehicle* truck = MakeVehicle("truck");
    // The ids are kept because the objects must not be reached through their pointers once they
    // are removed.
    std::vector<int> ids;
    for (const WheelSlot& slot : truck->GetWheels())
        ids.push_back(slot.m_wheel->GetId());
    TestGadget* gadget = AddGadget();
    truck->AddChild(gadget);
    ids.push_back(gadget->GetId());
    truck->Remove();
    // Remove only marks the objects, and the lookup by id finds nothing after the queues have been
    // processed.
    level->world.container->ProcessQueues();
    for (int id : ids)
        EXPECT_EQ(nullptr, level->world.container->GetEntityByObjId(id)) << id;
}

TEST_F(VehicleAssemblyTest, AGadgetChildIsAnnouncedAndWithdrawnOnLeaving)
{
    Vehicle* truck = MakeVehicle("truck");
    TestGadget* gadget = AddGadget();
    // Building the vehicle sends messages of its own, which would spoil the counts below.
    messages.messages.clear();
    messages.sent.clear();
    truck->AddChild(gadget);
    ASSERT_EQ(1u, truck->GetGadgets().count(3));
    EXPECT_EQ(truck->GetId(), gadget->GetParentId());
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ(APPMSG_VEHICLE_GADGET_CHANGED, messages.messages[0].type);
    EXPECT_EQ(truck->GetId(), messages.messages[0].p1);
    EXPECT_EQ(3, messages.messages[0].others) << "the slot number";
    EXPECT_TRUE(messages.sent.empty()) << "posted, not sent";
    messages.sent.clear();
    EXPECT_TRUE(truck->RemoveChild(gadget));
    EXPECT_TRUE(truck->GetGadgets().empty());
    ASSERT_EQ(1u, messages.sent.size()) << "sent at once";
    EXPECT_EQ(APPMSG_VEHICLE_GADGET_CHANGED, messages.sent[0].type);
    EXPECT_EQ(3, messages.sent[0].others);
    // Adding the child does not call ApplyTo. The single entry is the withdrawal made by
    // RemoveChild, hence the false.
    ASSERT_EQ(1u, gadget->applied.size());
    EXPECT_FALSE(gadget->applied[0]);
    EXPECT_EQ(-1, gadget->GetParentId());
    // A second removal finds no such child and answers false, so a repeated call has no further
    // effect on the gadget.
    EXPECT_FALSE(truck->RemoveChild(gadget)) << "no longer its child";
}

TEST_F(VehicleAssemblyTest, TakingOffAllGunsOfAVehicleWithoutGunsAnswersNone)
{
    Vehicle* truck = MakeVehicle("truck");
    EXPECT_TRUE(truck->TakeOffAllGuns().empty());
    EXPECT_TRUE(truck->GetCabin()) << "other parts stay";
    EXPECT_FLOAT_EQ(0.0f, truck->GetDamageAt(CVector(0, 0, 0), Vehicle::IdList()));
}

}  // namespace

namespace {

// A vehicle whose cabin sits on a load point of the chassis and whose
// basket names one the chassis model lacks: each placement of the parts
// logs the missing one once.
class VehiclePartPlacementTest : public VehicleAssemblyTest
{
protected:
    VehiclePartPlacementTest()
    {
        const std::string path = test::VehicleData("placed_parts.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // Uses the log as a counter: the basket's load point is missing, so each placement of the
    // parts adds one such line. It works only while the basket is attached.
    static int MissingLoadPointLines(const test::KernelLog& log)
    {
        const std::vector<std::string> lines = log.Since();
        return int(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Error: LoadPoint not found! Model = 'chassis', lp = LP_NONE") != std::string::npos;
        }));
    }
    // Filters by the vehicle's id, so posts about other objects do not count.
    int PartsChangedPosts(int id) const
    {
        return int(std::count_if(messages.messages.begin(), messages.messages.end(), [id](const auto& m) {
            return m.type == APPMSG_COMPLEX_PARTS_CHANGED && m.p1 == id;
        }));
    }
    // Asks the physics body itself, so the result shows whether the mass was really handed to the
    // simulation.
    static float BodyMass(const Vehicle& vehicle)
    {
        dMass mass;
        dBodyGetMass(vehicle.GetBody(), &mass);
        return float(mass.mass);
    }
    // A snapshot of everything a placement decides. The parts are listed in the order of the
    // vehicle's part map, so two snapshots of the same set can be compared index by index.
    struct Placement
    {
        CVector position, massOffset;
        std::vector<CVector> parts;
    };
    static Placement PlacementOf(const Vehicle& vehicle)
    {
        Placement p{vehicle.GetPosition(), vehicle.GetMassCenterOffset(), {}};
        for (const auto& entry : vehicle.GetParts())
            p.parts.push_back(entry.second->GetModelOrigin());
        return p;
    }
};

TEST_F(VehiclePartPlacementTest, CreationPlacesThePartsOnceAsAFullPlacementWould)
{
    test::KernelLog log;
    Vehicle* truck = MakeVehicle("placed_truck", CVector(0, 0, 0));
    ASSERT_TRUE(truck);
    ASSERT_EQ(3u, truck->GetParts().size());
    EXPECT_EQ(1, MissingLoadPointLines(log)) << "the parts are placed once, after all are attached";
    EXPECT_EQ(3, PartsChangedPosts(truck->GetId())) << "one post per part attached";
    EXPECT_FLOAT_EQ(500.0f, BodyMass(*truck));
    const Placement made = PlacementOf(*truck);
    VehiclePart* chassis = truck->GetPart(CStr("CHASSIS"));
    VehiclePart* cabin = truck->GetPart(CStr("CABIN"));
    ASSERT_TRUE(chassis && cabin);
    // The vehicle is not turned, so the difference of two world origins equals the local load
    // point on the chassis.
    EXPECT_LT(Distance(cabin->GetModelOrigin() - chassis->GetModelOrigin(), LoadPointPosition("LP_SSP01L")), 1e-4f);
    EXPECT_LT(Distance(CVector(0, -0.3f, 0), made.massOffset), 1e-5f);

    // Repeats the full placement on a vehicle that is already placed. Nothing may move, which also
    // shows that the shift by the mass centre is not added a second time.
    truck->RebuildParts(false);
    const Placement again = PlacementOf(*truck);
    EXPECT_LT(Distance(made.position, again.position), 1e-5f);
    EXPECT_LT(Distance(made.massOffset, again.massOffset), 1e-6f);
    ASSERT_EQ(made.parts.size(), again.parts.size());
    for (size_t i = 0; i < made.parts.size(); ++i)
        EXPECT_LT(Distance(made.parts[i], again.parts[i]), 1e-5f) << i;
}

TEST_F(VehiclePartPlacementTest, ASetPartAfterCreationPlacesThePartsAgain)
{
    Vehicle* truck = MakeVehicle("placed_truck", CVector(0, 0, 0));
    ASSERT_TRUE(truck);
    const CVector cabinAt = truck->GetPart(CStr("CABIN"))->GetModelOrigin();

    Cabin* cabin = dynamic_cast<Cabin*>(level->world.container->GetEntityByObjId(level->world.container->CreateNewObject(
        level->prototypes.GetPrototypeId(CStr("truck_cabin")), CStr(), -1, -1)));
    ASSERT_TRUE(cabin);
    // Starts the new cabin far from the vehicle, so it can only end on the load point if SetPart
    // placed it there.
    cabin->SetPosition(CVector(30, 0, 30));
    {
        test::KernelLog log;
        truck->SetPart(CStr("CABIN"), cabin, false);
        // At least one line is enough here: the test asks that a placement took place, not how
        // many.
        EXPECT_LE(1, MissingLoadPointLines(log)) << "the parts were placed again";
    }
    EXPECT_LT(Distance(cabinAt, cabin->GetModelOrigin()), 1e-4f) << "the new cabin is on the old one's load point";

    test::KernelLog log;
    const int posts = PartsChangedPosts(truck->GetId());
    // A null part empties the slot. With the basket gone its missing load point is no longer
    // looked up, and the mass falls from 500 to 450.
    truck->SetPart(CStr("BASKET"), nullptr, false);
    EXPECT_EQ(0, MissingLoadPointLines(log)) << "the part on the missing load point is gone";
    EXPECT_FLOAT_EQ(450.0f, BodyMass(*truck));
    EXPECT_EQ(posts + 1, PartsChangedPosts(truck->GetId()));
}

class VehicleLifeTest : public VehicleAssemblyTest
{
protected:
    // Swaps in a recorder for the receivers, so delivered events are logged here instead of
    // reaching their objects. The old receivers are kept for the destructor.
    VehicleLifeTest() { m_previousReceivers = level->world.events.SetReceivers(&log); }
    ~VehicleLifeTest() override
    {
        // The level must not keep pointing to the recorder, which is a member and goes away after
        // this body. The two globals are reset so that the next test does not see objects of this
        // one.
        level->world.events.SetReceivers(m_previousReceivers);
        g_Player = nullptr;
        g_Relationship = nullptr;
    }
    void Deliver()
    {
        // Clears first, so each test sees only the events of the latest delivery and can count
        // them without subtracting earlier ones.
        log.events.clear();
        level->world.events.Update(0.0f, 1);
    }
    test::RecordedEvents log;

private:
    GameEventReceivers* m_previousReceivers = nullptr;
};

TEST_F(VehicleLifeTest, APartHitThatChangesItsLookTellsTheVehiclesSubscribers)
{
    Vehicle* truck = MakeVehicle("truck");
    truck->Subscribe(GE_PART_BROKEN, level->Create<test::TestThing>("thing")->GetId());
    Cabin* cabin = truck->GetCabin();
    // Brings the node up to date before its world matrix is read, because the hit below is built
    // from that matrix.
    cabin->UpdateNodeTransform();
    const CMatrix world = composite::GetNodeWorldMatrix(cabin->GetNode());
    PartHitInfo hit;
    // The hit is described in the cabin's own frame and turned into world coordinates, so it
    // strikes the same spot wherever the vehicle stands. The point takes the full transform, the
    // two directions only the rotation part.
    hit.m_hitPoint = TransformPoint(CVector(0, 0.5f, 0), world);
    hit.m_hitDirection = TransformDirection(CVector(0, -3, 0), world);
    hit.m_hitAxis = TransformDirection(CVector(0, 1, 0), world);
    hit.m_durabilityLoss = 1.0f;  // 15 of 16 left: the same look
    cabin->TakeDamage(hit);
    Deliver();
    EXPECT_EQ(0, log.Count(GE_PART_BROKEN));
    // Takes the 15 left down to 6 of 16, which is enough to change the look. One event is expected
    // for the change.
    hit.m_durabilityLoss = 9.0f;
    cabin->TakeDamage(hit);
    Deliver();
    EXPECT_EQ(1, log.Count(GE_PART_BROKEN));
}

TEST_F(VehicleLifeTest, ARepairOfAPartRepairsEveryWheel)
{
    Vehicle* truck = MakeVehicle("truck");
    for (const WheelSlot& slot : truck->GetWheels())
        slot.m_wheel->Break();
    AIParam value;
    value.SetFloat(10);
    // Sets the cabin to 10, below its full 16, so that adding 5 is a real gain. The wheels are not
    // touched by this modifier directly: the vehicle repairs them because one of its parts was
    // repaired.
    truck->GetCabin()->SetPropertyById(PropertyIds::Durability, value);
    value.SetFloat(5);
    Modifier repair;
    repair.Set(CStr("dur"), MO_ADD, value);
    truck->GetCabin()->ApplyModifier(repair);
    for (const WheelSlot& slot : truck->GetWheels())
        EXPECT_FALSE(slot.m_wheel->m_broken);
}

TEST_F(VehicleLifeTest, AVehicleOtherThanThePlayersSubscribesThePlayersVehicle)
{
    Vehicle* players = MakeVehicle("plain_vehicle");
    test::VehicleTestDriver* driver = new test::VehicleTestDriver(level->prototypes.GetPrototypeInfo(
        level->prototypes.GetPrototypeId(CStr("thing"))));
    level->world.container->AddObject(driver);
    driver->vehicle = players;
    g_Player = driver;
    // Delivers and thereby discards what the first vehicle and the driver caused, so the log after
    // the next delivery belongs to the truck.
    Deliver();
    Vehicle* other = MakeVehicle("truck");
    Deliver();
    std::vector<int> subscribed;
    // In a subscription event the receiver is the object to be watched, the sender is the one that
    // wants to hear, and the first parameter is the event code. So the player's vehicle subscribes
    // to three events of the new one, in this order.
    for (const GameEventRecord& event : log.events)
        if (event.m_eventId == GE_SUBSCRIBE && event.m_receiverId == other->GetId())
        {
            EXPECT_EQ(players->GetId(), event.m_senderId);
            subscribed.push_back(event.m_param1.AsInt());
        }
    EXPECT_EQ((std::vector<int>{GE_NOTICE_SOMEONE, GE_UNDER_ATTACK, GE_RELATION_CHANGED}), subscribed);

    messages.messages.clear();
    // The message carries the prototype id of the new part and is the last one posted, after those
    // about the parts themselves.
    players->SetPart(CStr("CABIN"), CreatePart<Cabin>("truck_cabin"), false);
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(APPMSG_PLAYER_VEHICLE_PART_SET, messages.messages.back().type);
    EXPECT_EQ(level->prototypes.GetPrototypeId(CStr("truck_cabin")), messages.messages.back().p1);
}

TEST_F(VehicleLifeTest, EnemiesAreAliveOutOfRepositoriesHostileAndStrictlyNear)
{
    const std::string path = dir.file("relationship.xml");
    // Sides 1 and 2 are enemies in both directions. Side 3 has no entry and gets the default,
    // neutral, which the second row relies on.
    test::WriteFile(path, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"3\" DefaultTolerance=\"neutral\">"
                          "<set who=\"1\" forwhom=\"2\" tolerance=\"enemy\"/>"
                          "<set who=\"2\" forwhom=\"1\" tolerance=\"enemy\"/></relationship>");
    Relationship relationship;
    relationship.Load(path.c_str());
    relationship.Reload(path.c_str());
    g_Relationship = &relationship;
    Vehicle* source = MakeVehicle("plain_vehicle", CVector(60, 2, 60));
    source->SetBelong(1);
    const struct
    {
        const char* what;
        int belong;
        float distance;
        bool dead;
        bool inRepository;
        bool found;
    } cases[] = {{"near enemy", 2, 5, false, false, true},    {"neutral", 3, 5, false, false, false},
                 {"dead", 2, 5, true, false, false},          {"in a repository", 2, 5, false, true, false},
                 {"at the radius", 2, 10, false, false, false}, {"just inside", 2, 9.99f, false, false, true}};
    GeomRepository holder;
    for (const auto& c : cases)
    {
        Vehicle* other = MakeVehicle("plain_vehicle", CVector(60 + c.distance, 2, 60));
        level->world.container->ProcessQueues();
        // Both vehicles are placed again so that their distance is exactly the one in the row,
        // whatever their creation did to the position. The two rows around the radius need this:
        // 10 must be left out and 9.99 found.
        other->SetPositionImpl(CVector(60 + c.distance, 2, 60));
        source->SetPositionImpl(CVector(60, 2, 60));
        other->SetBelong(c.belong);
        if (c.dead)
            other->SetFlags(other->GetFlags() | OBJ_FLAG_DEAD);
        if (c.inRepository)
            other->SetParentRepository(&holder);
        Vehicle::IdList ids;
        Vehicle::CollectEnemiesInRadius(source, 10.0f, ids);
        EXPECT_EQ(c.found, std::find(ids.begin(), ids.end(), other->GetId()) != ids.end()) << c.what;
        // The repository is a local of this test and the vehicles live on in the level, so the
        // link is cut here. Marking the vehicle dead keeps it out of the searches of later rows.
        other->SetParentRepository(nullptr);
        other->SetFlags(other->GetFlags() | OBJ_FLAG_DEAD);
    }
    const Vehicle::IdList all = Vehicle::GetAllVehicleIds();
    // The source and one vehicle for each of the six rows. Dead vehicles are still listed, unlike
    // in the search for enemies.
    EXPECT_EQ(7u, all.size());
}

TEST_F(VehicleLifeTest, DamageAtAPointSumsTheGunsOfThePartMap)
{
    Vehicle* truck = MakeVehicle("truck");
    EXPECT_FLOAT_EQ(0.0f, truck->GetDamageAt(CVector(0, 0, 0), Vehicle::IdList()));
    ASSERT_TRUE(truck->SetNewPart(CStr("CABIN_SMALL_GUN"), CStr("test_gun")));
    test::TestDamageGun* gun = dynamic_cast<test::TestDamageGun*>(truck->GetPart(CStr("CABIN_SMALL_GUN")));
    ASSERT_TRUE(gun);
    Vehicle::IdList ignored{41};
    EXPECT_FLOAT_EQ(12.5f, truck->GetDamageAt(CVector(0, 0, 0), ignored));
    // The vehicle passes on the caller's ignored ids and adds its own at the end, so its guns do
    // not count the vehicle itself as an obstacle.
    EXPECT_EQ((Vehicle::IdList{41, truck->GetId()}), gun->lastIgnored);
    EXPECT_FLOAT_EQ(25.0f, truck->GetDamageFrom(CVector(1, 0, 0), CVector(0, 0, 0), ignored));
}

TEST_F(VehicleLifeTest, PhysicsOffAndOnTakesTheWheelsAlongAndAFullPlaceIsLogged)
{
    Vehicle* truck = MakeVehicle("truck", CVector(64, 2, 64));
    level->world.container->ProcessQueues();
    truck->SetPositionImpl(CVector(64, 2, 64));
    truck->SetUpdatingByODE(false);
    EXPECT_FALSE(truck->IsUpdatingByODE());
    for (const WheelSlot& slot : truck->GetWheels())
        EXPECT_FALSE(slot.m_wheel->IsUpdatingByODE());
    // Moves one wheel off while physics is off, so switching it on again has something to put
    // right. Without this the check of the places would pass even if nothing were moved back.
    truck->GetWheels()[0].m_wheel->SetPositionImpl(CVector(10, 10, 10));
    test::KernelLog log;
    truck->SetUpdatingByODE(true);
    EXPECT_TRUE(truck->IsUpdatingByODE());
    for (const WheelSlot& slot : truck->GetWheels())
    {
        EXPECT_TRUE(slot.m_wheel->IsUpdatingByODE());
        // The expected place comes from the vehicle's current transform, so it holds even if
        // switching physics on shifts the vehicle.
        EXPECT_LT(Distance(truck->LocalToWorld(slot.m_position), slot.m_wheel->GetPosition()), 1e-3f)
            << "back on its load point";
    }
    EXPECT_FALSE(log.Contains("Error: couldn't find valid position for ")) << "the level is free around it";
}

}  // namespace

namespace {

class VehicleGroundTest : public test::VehicleGroundTest
{
};

TEST_F(VehicleGroundTest, AVehicleRestsOnFlatGroundOnItsWheels)
{
    Vehicle* truck = DropTruck();
    // Lets the drop die down first. The steps are 0.01 s long, as 500 of them make the 5 s named
    // below, so this is 2 s.
    Run(truck, 200);
    const CVector settled = truck->GetPosition();
    Run(truck, 500);
    // Compares the whole position, so sliding and turning away count as well as sinking.
    EXPECT_LT((settled - truck->GetPosition()).Length(), 0.01f) << "less than 1 cm in 5 s";
    // On its chassis box it would stand at about 0; on its wheels (0.7
    // below the body's centre) higher up.
    EXPECT_GT(truck->GetPosition().y, 0.4f);
    for (const WheelSlot& slot : truck->GetWheels())
        EXPECT_NEAR(0.4f, slot.m_wheel->GetPosition().y, 0.05f) << "each wheel touches the floor";
}

TEST_F(VehicleGroundTest, TheStateAfterThreeHundredStepsIsPinned)
{
    Vehicle* truck = DropTruck();
    // A change to the assembly, the joints or the step shows here first.
    EXPECT_EQ(5399627500002742174u, Run(truck, 300));
}

}  // namespace
