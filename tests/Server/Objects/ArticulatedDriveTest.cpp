// An articulated vehicle driven on flat ground: it steers by its hinge, comes
// off full lock again, and tows its trailer round a right angle along a
// path.
#include "VehicleDamageTestSupport.h"
#include "support/TestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const float kHingeStop = 0.7853982f;

// The loader of tests/data/vehicles/articulated.xml on a floor 128 m a side,
// stepped at 100 Hz: the front unit and its trailer both updated (as the
// container updates every object), the container's flush, collision, the
// step and the cells.
class ArticulatedDriveTest : public test::VehicleDamageTest
{
protected:
    ArticulatedDriveTest()
    {
        AddUnitModel("front_unit_chassis", 1.5f, CVector(0, 0.1f, -2.0f));
        AddUnitModel("rear_unit_chassis", -1.5f, CVector(0, 0.1f, 2.5f));
        const std::string path = test::VehicleData("articulated.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        level->AddStaticBox(CVector(128, 1, 128), CVector(64, -0.5f, 64), 0, 0);
        AIFrameTime::Set(0.01f, 0);
        // The scan intervals draw from the engine's generator: each test
        // starts it afresh, whatever ran before.
        EngineSrand(1);
    }
    // One wheel pair at axleZ and the hitch; the chassis box of the truck.
    void AddUnitModel(const char* name, float axleZ, const CVector& hitch)
    {
        AnimatedModel& model = AddModel(name);
        test::BuildGroupModel(model, {1}, {"root", "LP_WHL01L", "LP_WHL01R", "LP_TRAIL01"});
        model.m_bones[1].position = CVector(1, -0.2f, axleZ);
        model.m_bones[2].position = CVector(-1, -0.2f, axleZ);
        model.m_bones[3].position = hitch;
        model.m_collisionPrimitives.front().position = CVector(0, 0.2f, 0);
        model.m_collisionPrimitives.front().size = CVector(2, 0.4f, 3);
    }
    // The loader facing +z at the point, settled on its wheels for a second.
    ArticulatedVehicle* Loader(const CVector& at)
    {
        const int id =
            theObjects->CreateNewObject(level->prototypes.GetPrototypeId(CStr("loader")), CStr("rig"), -1, -1);
        rig = dynamic_cast<ArticulatedVehicle*>(theObjects->GetEntityByObjId(id));
        level->world.container->ProcessQueues();
        if (!rig || !rig->GetArticulatedTrailer())
            return nullptr;
        trailer = rig->GetArticulatedTrailer();
        rig->SetPositionImpl(at);
        for (Vehicle* vehicle : {static_cast<Vehicle*>(rig), trailer})
        {
            vehicle->SetUpdatingByODE(true);
            vehicle->LinkToCells();
            for (const WheelSlot& slot : vehicle->GetWheels())
                slot.m_wheel->LinkToCells();
        }
        for (int i = 0; i < 100; ++i)
            Frame();
        return rig;
    }
    void Frame()
    {
        rig->Update(0.01f, 0);
        trailer->Update(0.01f, 0);
        level->world.container->FlushPhysicStateChanges();
        dynamicScene.Collide(0.01f);
        dynamicScene.PhysicsStep(0.01f);
        level->land->UpdateCollisionCells();
    }
    float HingeAngle() const { return float(dJointGetHingeAngle(rig->GetHingeJoint())); }
    // How far the two hitch points have come apart.
    float HitchGap() const
    {
        const CVector hitch = rig->GetPosition() + RotateVector(rig->GetRotation(), rig->GetTractorAnchor());
        const CVector pin =
            trailer->GetPosition() + RotateVector(trailer->GetRotation(), rig->GetTrailerAnchorOffset());
        return (hitch - pin).Length();
    }
    static CVector Flat(const CVector& v)
    {
        const CVector flat(v.x, 0, v.z);
        return flat * (1.0f / flat.Length());
    }

    ArticulatedVehicle* rig = nullptr;
    Vehicle* trailer = nullptr;
};

TEST_F(ArticulatedDriveTest, TheHingeComesOffFullLockWhenTheSteeringTurnsBack)
{
    ASSERT_NE(Loader(CVector(64, 1.4f, 30)), nullptr);
    MakePlayers(rig);
    auto drive = [&](float steer, int frames) {
        for (int i = 0; i < frames; ++i)
        {
            rig->SetThrottle(0.5f, true);
            rig->SetSteer(steer);
            Frame();
        }
    };
    drive(0.0f, 100);
    // Steered past full lock, the hinge comes to rest on its stop and the
    // rig goes round.
    drive(-1.0f, 300);
    ASSERT_NEAR(kHingeStop, HingeAngle(), 0.02f);
    const CVector turning = Flat(rig->GetDirection());
    // Steered the other way, the motor takes it off the stop and past
    // straight.
    drive(1.0f, 300);
    EXPECT_LT(HingeAngle(), 0.0f);
    // Straight again, the rig keeps its heading.
    drive(0.0f, 150);
    EXPECT_NEAR(0.0f, HingeAngle(), 0.02f);
    const CVector before = Flat(rig->GetDirection());
    drive(0.0f, 50);
    EXPECT_GT(DotProduct(before, Flat(rig->GetDirection())), 0.999f) << "straight on";
    EXPECT_LT(DotProduct(turning, before), 0.999f) << "the rig did turn";
}

TEST_F(ArticulatedDriveTest, ItTowsItsTrailerRoundARightAngle)
{
    ASSERT_NE(Loader(CVector(30, 1.4f, 15)), nullptr);
    // North 45 m, then a right angle to the east.
    rig->SetCruisingSpeed(5.0f);
    ExternalPath path;
    for (const PathPoint& p : {PathPoint{30, 60}, PathPoint{90, 60}})
        path.push_back(p);
    rig->SetExternalPath(&path);
    uint64_t hash = 1469598103934665603ull;
    int frame = 0;
    float widest = 0.0f;
    float gap = 0.0f;
    for (; frame < 4000 && rig->GetMoveStatus() == 1; ++frame)
    {
        Frame();
        const float angle = HingeAngle();
        ASSERT_LE(std::fabs(angle), kHingeStop + 0.02f) << "frame " << frame;
        widest = std::max(widest, std::fabs(angle));
        gap = std::max(gap, HitchGap());
        // The trailer follows: its centre lies behind the front unit's.
        const CVector behind = rig->GetPosition() - trailer->GetPosition();
        ASSERT_GT(DotProduct(behind, rig->GetDirection()), 3.0f) << "frame " << frame;
        for (Vehicle* vehicle : {static_cast<Vehicle*>(rig), trailer})
            for (const CVector& p : {vehicle->GetPosition(), vehicle->GetDirection()})
                for (float v : {p.x, p.y, p.z})
                    test::HashValue(hash, int64_t(std::lround(v * 100)));
    }
    ASSERT_EQ(0, rig->GetMoveStatus()) << "after " << frame << " frames";
    EXPECT_GT(widest, 0.3f) << "it steered with the hinge";
    EXPECT_LT(gap, 0.05f) << "the hitch held";
    for (Vehicle* vehicle : {static_cast<Vehicle*>(rig), trailer})
        for (const WheelSlot& slot : vehicle->GetWheels())
            EXPECT_EQ(0.0f, slot.m_wheel->m_curAngle);
    // On the new heading, the trailer in line 4.5 m (hitch to both centres)
    // behind, at the path's height.
    const CVector east(1, 0, 0);
    EXPECT_GT(DotProduct(Flat(rig->GetDirection()), east), 0.99f);
    EXPECT_GT(DotProduct(Flat(trailer->GetDirection()), east), 0.99f);
    const CVector offset = rig->GetPosition() - trailer->GetPosition();
    EXPECT_NEAR(4.5f, offset.x, 0.2f);
    EXPECT_NEAR(0.0f, offset.z, 0.3f);
    EXPECT_NEAR(60.0f, rig->GetPosition().z, 1.0f);
    EXPECT_GT(rig->GetPosition().x, 80.0f);
    // A change to the drive, the hinge, the alignment or the step shows
    // here first.
    EXPECT_EQ(1966, frame);
    EXPECT_EQ(4789219345495772255u, hash);
}

}  // namespace

namespace {

// Made from a prototype whose trailers close a cycle, a tractor tows no
// trailer and says why; a chain that ends makes every trailer of it.
TEST_F(ArticulatedDriveTest, TrailerPrototypesThatCloseACycleMakeNoEndlessChain)
{
    const std::string path = test::VehicleData("trailer_cycles.xml");
    level->prototypes.LoadPrototypes(path.c_str());
    level->prototypes.RefreshPrototypes(path.c_str());
    struct Row
    {
        const char* prototype;
        int trailers;  // in the chain behind the tractor
    } rows[] = {{"selfTow", 0}, {"pingTow", 0}, {"pongTow", 0}, {"roadTrain", 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.prototype);
        const int before = theObjects->size();
        test::KernelLog log;
        const int id =
            theObjects->CreateNewObject(level->prototypes.GetPrototypeId(CStr(row.prototype)), CStr(), -1, -1);
        auto* tractor = dynamic_cast<ArticulatedVehicle*>(theObjects->GetEntityByObjId(id));
        ASSERT_NE(nullptr, tractor);
        level->world.container->ProcessQueues();
        int trailers = 0;
        for (Vehicle* at = tractor; auto* towing = dynamic_cast<ArticulatedVehicle*>(at);)
        {
            at = towing->GetArticulatedTrailer();
            if (!at)
                break;
            ++trailers;
            ASSERT_LE(trailers, 2);
        }
        EXPECT_EQ(row.trailers, trailers);
        EXPECT_EQ(row.trailers == 0, log.Contains("close a cycle: it tows no trailer"));
        // Each vehicle is a handful of objects (body, parts, wheels).
        EXPECT_LT(theObjects->size() - before, 8 * (row.trailers + 1));
    }
}

}  // namespace
