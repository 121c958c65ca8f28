// The vehicle's line-of-fire sums: each gun whose line to the point is
// free and within its range counts 1, a compound gun's sub-guns each, from
// where the vehicle stands or as if it stood elsewhere.
#include "GunTestSupport.h"

#include <gtest/gtest.h>

namespace {

class VehicleLineOfFireTest : public test::GunLevelTest
{
protected:
    VehicleLineOfFireTest() { LoadGunFile("guns.xml"); }
};

TEST_F(VehicleLineOfFireTest, EachGunInRangeCountsOneFromWhereTheVehicleIsTakenToStand)
{
    // Ranges 80 (front) and 50 (back); the twin's two sub-guns.
    Vehicle* truck = GunTruck({{"GUN_FRONT", "gun_endless"}, {"GUN_BACK", "gun_timeline"}});
    ASSERT_TRUE(truck);
    const CVector at = truck->GetPosition();
    const Vehicle::IdList none;
    EXPECT_FLOAT_EQ(2.0f, truck->GetLineOfFireValue(at + CVector(0, 0, 30), none));
    EXPECT_FLOAT_EQ(1.0f, truck->GetLineOfFireValue(at + CVector(0, 0, 65), none));
    EXPECT_FLOAT_EQ(0.0f, truck->GetLineOfFireValue(at + CVector(0, 0, 95), none));
    EXPECT_FLOAT_EQ(1.0f, truck->GetLineOfFireValueFrom(at + CVector(0, 0, 30), at + CVector(0, 0, 95), none));
    EXPECT_FLOAT_EQ(2.0f, truck->GetLineOfFireValueFrom(at + CVector(0, 0, 80), at + CVector(0, 0, 95), none));
    EXPECT_FLOAT_EQ(2.0f, truck->GetLineOfFireValueFrom(at, at + CVector(0, 0, 30), none))
        << "from its own place: the same as where it stands";
    EXPECT_FLOAT_EQ(0.0f, (truck->GetPosition() - at).Length()) << "asking moves nothing";

    Vehicle* twin = GunTruck({{"TWIN", "twin"}});
    ASSERT_TRUE(twin);
    EXPECT_FLOAT_EQ(2.0f, twin->GetLineOfFireValue(twin->GetPosition() + CVector(0, 0, 10), none))
        << "both sub-guns";
}

}  // namespace
