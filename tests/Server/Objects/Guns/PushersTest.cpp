// The turbo, location and mine pushers, the mine's timeline, its rest on
// the ground and its saved state.
#include "ShellsTestSupport.h"

#include "Server/Utils.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

namespace {

// Fires the three pushers from a truck and checks what each leaves behind: a turbo boost on the
// truck itself, an oil patch on the ground, or a mine at rest. Mines are then made directly and
// stepped through arming, explosion and falling, without a gun. The last test also saves a fallen
// mine and loads it into a new one.
class PushersTest : public test::ShellsLevelTest
{
protected:
    // The distance counts from the vehicle's position, not its rear, so callers add half its
    // length themselves.
    static CVector Behind(Vehicle* vehicle, float distance)
    {
        return vehicle->GetPosition() - vehicle->GetDirection() * distance;
    }
};

TEST_F(PushersTest, ATurboShotSetsTheTimeAndFactorAfreshEachTime)
{
    Vehicle* truck = nullptr;
    TurboAccelerationPusher* turbo = TruckGun<TurboAccelerationPusher>("turbo", &truck);
    ASSERT_TRUE(turbo);
    ASSERT_TRUE(turbo->SetFiring(true));
    EXPECT_FLOAT_EQ(3.0f, truck->GetTurboThrottleTime());
    EXPECT_FLOAT_EQ(2.0f, truck->GetTurboThrottleValue());
    // Different values are put in place first, so that the second shot must overwrite both. Adding
    // would give 4 s instead of 3, and keeping the larger factor would give 5 instead of 2.
    truck->SetTurboThrottle(1.0f, 5.0f);
    turbo->Update(0.5f, 0);
    ASSERT_TRUE(turbo->SetFiring(true));
    EXPECT_FLOAT_EQ(3.0f, truck->GetTurboThrottleTime()) << "restarted, not added";
    EXPECT_FLOAT_EQ(2.0f, truck->GetTurboThrottleValue());
    // A free turbo gun fires without effect.
    TurboAccelerationPusher* free = Make<TurboAccelerationPusher>("turbo");
    ASSERT_TRUE(free);
    free->SetStopAngles(-4, 4);
    EXPECT_TRUE(free->SetFiring(true));
}

TEST_F(PushersTest, TheLocationLandsBehindTheVehicleTurnedLikeIt)
{
    Vehicle* truck = nullptr;
    LocationPusher* pusher = TruckGun<LocationPusher>("oil_pusher", &truck);
    ASSERT_TRUE(pusher);
    ASSERT_TRUE(pusher->SetFiring(true));
    ASSERT_EQ(1u, All<EngineOilLocation>().size());
    EngineOilLocation* oil = All<EngineOilLocation>()[0];
    EXPECT_FLOAT_EQ(3.0f, oil->GetRadius());
    // Half the truck's length reaches its rear and the radius of 3 reaches the patch's centre from
    // its edge, so a gap of 4 remains between truck and patch.
    const float distance = truck->GetSize().z * 0.5f + 3.0f + 4.0f;
    // On the ground below that point.
    EXPECT_NEAR(Behind(truck, distance).x, oil->GetPosition().x, 1e-3f);
    EXPECT_NEAR(Behind(truck, distance).z, oil->GetPosition().z, 1e-3f);
    // A quaternion and its negative describe the same rotation, hence the absolute value of the
    // dot product.
    EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(truck->GetRotation(), oil->GetRotation())), 1e-5f);
    EXPECT_EQ(-1, oil->GetBelong()) << "nobody's";
    EXPECT_EQ(TL_WAITING, oil->GetState());
}

TEST_F(PushersTest, TheMineIsLaidBehindAlongTheFireDirectionWithoutVelocity)
{
    Vehicle* truck = nullptr;
    MinePusher* pusher = TruckGun<MinePusher>("mine_pusher", &truck);
    ASSERT_TRUE(pusher);
    // The truck moves so that a mine inheriting its speed would show up in the zero velocity check
    // below.
    truck->SetLinearVelocity(CVector(0, 0, 10));
    ASSERT_TRUE(pusher->SetFiring(true));
    ASSERT_EQ(1u, All<Mine>().size());
    Mine* mine = All<Mine>()[0];
    EXPECT_VECTOR_NEAR(Behind(truck, truck->GetSize().z * 0.5f + 1.0f), mine->GetPosition(), 1e-3f);
    EXPECT_VECTOR_NEAR(pusher->GetFireDirection(), mine->GetDirection(), 1e-3f);
    EXPECT_VECTOR_NEAR(mine->GetDirection(), mine->GetInitialDirection(), 1e-6f);
    EXPECT_FLOAT_EQ(0.0f, mine->GetInitVelValue());
    EXPECT_EQ(pusher->GetId(), mine->GetGunObjId());
    EXPECT_EQ(1, mine->GetBelong());
    EXPECT_FALSE(mine->IsDeadTimerActive());
    EXPECT_EQ(MINE_NOT_ARMED, mine->GetMineState());
}

TEST_F(PushersTest, AMineArmsAfterItsActivationTimeAndExplodesItsTtlLater)
{
    struct Row
    {
        const char* prototype;
        int armedAt, goneAt;  // updates of 0.5 s
    } rows[] = {{"mine", 5, 16}, {"quick_mine", 1, 0}};
    for (const Row& row : rows)
    {
        Mine* mine = Make<Mine>(row.prototype, CVector(64, 1, 64));
        ASSERT_TRUE(mine);
        int armedAt = 0, goneAt = 0;
        for (int i = 1; i <= 20 && !goneAt; ++i)
        {
            mine->Update(0.5f, 0);
            // Only the first armed update is recorded, as the state is looked at again after each
            // step.
            if (!armedAt && mine->GetMineState() == MINE_ARMED)
                armedAt = i;
            if (mine->IsRemoved())
                goneAt = i;
        }
        EXPECT_EQ(row.armedAt, armedAt) << row.prototype;
        EXPECT_EQ(row.goneAt, goneAt) << row.prototype;
    }
    // The timed-out mine left its wave; the one of 100 s still waits.
    EXPECT_EQ(1u, All<BlastWave>().size());
}

TEST_F(PushersTest, AMineFallsAndRestsItsSizeAboveTheGround)
{
    level->AddStaticBox(CVector(40, 1, 40), CVector(64, -0.5f, 64), 0, 0);
    Mine* mine = Make<Mine>("mine", CVector(64, 1, 64));
    ASSERT_TRUE(mine);
    // The height is asked from the level, so the check holds for whatever surface lies under the
    // mine.
    const float ground = GetPointOnGround2D(64, 64, true).y;
    // These 2.2 s are enough both to land from a height of 1 and to become armed, which the last
    // check relies on.
    for (int i = 0; i < 110; ++i)
        mine->Update(0.02f, 0);
    EXPECT_NEAR(ground + 0.2f, mine->GetPosition().y, 1e-4f);
    // A fall of under a metre gives only about 4 m/s, so a value beyond 15 shows that the speed
    // goes on growing while the mine rests.
    EXPECT_LT(mine->GetVerticalSpeed(), -15.0f) << "the fall speed is kept";

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Mine"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(mine->SaveRuntimeToXML(doc.get(), element.get()));
    // The new mine starts unarmed, so the state, its time and the fall speed compared below must
    // come from the saved element.
    Mine* loaded = Make<Mine>("mine");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(mine->GetMineState(), loaded->GetMineState());
    EXPECT_NEAR(mine->GetStateTime(), loaded->GetStateTime(), 1e-3f);
    EXPECT_NEAR(mine->GetVerticalSpeed(), loaded->GetVerticalSpeed(), 1e-3f);
    EXPECT_EQ(MINE_ARMED, loaded->GetMineState());
}

}  // namespace
