// Vehicle parts against roads, pass-map walls, still ground, dummies and
// each other: the road normals, the walls' horizontal pushes, the impact
// damage with its decal and sparkles, and the ram between two vehicles.
#include "CollidersTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using test::ColliderTest;
using test::MakeContact;
using test::RecordingVehicle;

TEST(CollisionCallbacksBinding, EveryHandlerIsBoundButTheBosses)
{
    CollisionHandlerSet handlers;
    BindCollisionCallbacks(handlers);
    // Bound by hand before the loop, which expects a handler for this id as well.
    handlers.Bind(COLLIDE_BLAST_WAVE, &BlastWave::CollideBlastWave);
    for (int id = 0; id < COLLISION_HANDLER_COUNT; ++id)
    {
        const CollisionHandlerId handler = CollisionHandlerId(id);
        const bool elsewhere =
            handler == COLLIDE_BOSS_METAL_ARM_LOAD || handler == COLLIDE_BOSS03_PART_WITH_VEHICLE_PART;
        // The comparison works both ways: an id left empty fails, and so does a handler bound to
        // one of the two boss ids.
        EXPECT_EQ(!elsewhere, handlers.Get(handler) != nullptr) << CollisionHandlerSet::GetName(handler);
    }
    // The loop proves only that something is bound. These three checks show that ids lead to their
    // own functions and are not mixed up.
    EXPECT_EQ(&CollideWheelLandscape, handlers.Get(COLLIDE_WHEEL_LANDSCAPE));
    EXPECT_EQ(&CollideShellWithWater, handlers.Get(COLLIDE_SHELL_WITH_WATER));
    EXPECT_EQ(&CollideShellWithObject, handlers.Get(COLLIDE_SHELL_WITH_OBJECT));
}

// A normal is turned when both |nx| and |nz| are below 0.1 and ny has the wrong sign for the order
// of the objects: negative when they are not swapped, zero or positive when they are. The limit is
// tested on each component and not on the length: 0.09 with 0.09 is about 0.127 long and is still
// turned, while 0.1 alone is not.
TEST(RoadNormals, OnlyUprightNormalsAreTurnedToPushTheRegisteredObjectUp)
{
    struct Row
    {
        float ny;
        bool swapped;
        float nx, nz;
        bool reversed;
    } rows[] = {
        {-1, false, 0, 0, true},      {1, false, 0, 0, false},     {1, true, 0, 0, true},
        {0, true, 0, 0, true},        {-1, true, 0, 0, false},     {-1, false, 0.1f, 0, false},
        {-1, false, 0, 0.2f, false},  {-1, false, 0.09f, 0.09f, true}, {-1, false, -0.1f, 0, false},
    };
    for (const Row& row : rows)
    {
        dContact contact = MakeContact(CVector(0, 0, 0), CVector(row.nx, row.ny, row.nz));
        CorrectRoadNormals(&contact, 1, row.swapped);
        // The whole normal changes sign, not just its height: the row (0.09, -1, 0.09) has to come
        // out with ny 1 and nx -0.09.
        const float sign = row.reversed ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(float(contact.geom.normal[1]), sign * row.ny)
            << "ny " << row.ny << " swapped " << row.swapped << " nx " << row.nx << " nz " << row.nz;
        EXPECT_FLOAT_EQ(float(contact.geom.normal[0]), sign * row.nx);
    }
}

// Vehicles start from Rammer with a given velocity, a contact is built by hand and one handler is
// called directly, with no physics step between. The damage is then compared with ExpectedDamage,
// which works the rule out apart from the handlers.
class VehicleContactTest : public ColliderTest
{
protected:
    // The global player outlives a single test, so one set by Drive is cleared here; otherwise the
    // next test would start with a player and its pass-map walls would behave differently.
    ~VehicleContactTest() override { SetGlobalPlayer(nullptr); }
    void Drive(Obj* vehicle)
    {
        const PrototypeInfo* info = level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing")));
        test::VehicleTestDriver* driver = new test::VehicleTestDriver(info);
        level->world.container->AddObject(driver);
        driver->vehicle = vehicle;
        // Done last, when the driver already has its vehicle, so the handlers never meet a player
        // without one.
        SetGlobalPlayer(driver);
    }
    // The damage a ram of relative speed s along the normal does, by the
    // rule written out: the masses' reduced mass (or the vehicle's alone),
    // the frame's scale and the energy over 40 km/h.
    static float ExpectedDamage(float s, float m1, float m2, float frameTime)
    {
        const float over = s - 40 * 0.2777778f;
        // The sign is tested before squaring. At 5 m/s the excess is -6.11, and its square of 37.3
        // would count as a hard impact.
        const float energy = over > 0 ? over * over : 0;
        // An m2 of 0 stands for still ground or an object without physics, and the vehicle's mass
        // counts in full. Otherwise the reduced mass is used, which is smaller than either mass.
        const float mass = m2 > 0 ? m1 * m2 / (m1 + m2) : m1;
        // The frame factor falls as the frame grows: 0.025 at 0.02 s, 0.01 at 0.05 s. At 16 m/s
        // and 0.02 s the excess is 4.889, its square 23.9, and the damage about 0.6 times the
        // mass.
        return mass * (0.05f / frameTime * 0.01f) * energy;
    }
};

TEST_F(VehicleContactTest, APartOnTheRoadWithItsNormalDownIsPushedUp)
{
    RecordingVehicle* truck = Rammer();
    // The two contacts go in together to show that each is judged by itself: the first is turned,
    // the second keeps its normal, and the joint is made for both.
    dContact contacts[2] = {MakeContact(CVector(64, 0, 64), CVector(0, -1, 0)),
                            MakeContact(CVector(64, 0, 65), CVector(0.5f, -0.8f, 0))};
    int count = 2;
    EXPECT_EQ(1, CollideVehiclePartRoad(Chassis(truck), nullptr, contacts, count, false));
    EXPECT_EQ(1.0, contacts[0].geom.normal[1]);
    EXPECT_FLOAT_EQ(-0.8f, float(contacts[1].geom.normal[1])) << "|nx| >= 0.1 is left alone";
}

TEST_F(VehicleContactTest, APassCellWallKeepsOnlyItsHorizontalPushes)
{
    RecordingVehicle* truck = Rammer();
    // The heights 0, 0.0005 and -0.001 are kept; 0.5, -1 and 0.002 are dropped. The sign does not
    // matter, and the limit lies between 0.001 and 0.002.
    const float ny[] = {0, 0.5f, 0.0005f, -1, -0.001f, 0.002f};
    dContact contacts[6];
    for (int i = 0; i < 6; ++i)
        contacts[i] = MakeContact(CVector(64, 1, 64 + float(i)), CVector(1, ny[i], 0));
    int count = 6;
    EXPECT_NE(0, CollideVehiclePartPassCell(Chassis(truck), nullptr, contacts, count, false));
    // The count is passed by reference and the handler lowers it from 6 to 3. The contacts kept
    // have to stand at the front of the array, since a caller reads only the first count entries.
    ASSERT_EQ(3, count);
    // A multiset, so the test does not depend on the order in which the handler leaves the
    // contacts it keeps.
    std::multiset<float> kept;
    for (int i = 0; i < count; ++i)
    {
        kept.insert(float(contacts[i].geom.normal[1]));
        EXPECT_FLOAT_EQ(float(contacts[i].surface.mu), g_GlobalProperties.m_playerPassMapUnpassableMu);
        EXPECT_FLOAT_EQ(float(contacts[i].surface.soft_cfm), g_GlobalProperties.m_playerPassMapUnpassableCfm);
    }
    EXPECT_EQ(kept, (std::multiset<float>{0.0f, 0.0005f, -0.001f}));

    // Both normals are too steep, one up and one down, so the count falls to zero and the result
    // has to be 0 and not an empty set of joints.
    dContact steep[2] = {MakeContact(CVector(64, 1, 64), CVector(0, 1, 0)),
                         MakeContact(CVector(64, 1, 64), CVector(0.5f, -0.5f, 0))};
    count = 2;
    EXPECT_EQ(0, CollideVehiclePartPassCell(Chassis(truck), nullptr, steep, count, false)) << "none left: no joint";
}

TEST_F(VehicleContactTest, AnAIVehiclePassesTheWallWhileAPlayerExists)
{
    RecordingVehicle* player = Rammer(CVector(40, 2, 40));
    RecordingVehicle* other = Rammer();
    Drive(player);
    // The normal is purely horizontal, so the filter by height would keep this contact. Both calls
    // get the same contact, and the different results come from whose part it is.
    dContact contact = MakeContact(CVector(64, 1, 64), CVector(1, 0, 0));
    int count = 1;
    EXPECT_EQ(0, CollideVehiclePartPassCell(Chassis(other), nullptr, &contact, count, false));
    EXPECT_NE(0, CollideVehiclePartPassCell(Chassis(player), nullptr, &contact, count, false));
}

TEST_F(VehicleContactTest, StillGroundDamagesOnlyAboveFortyKilometresAnHourAlongTheNormal)
{
    struct Row
    {
        float speed;     // m/s into the ground (along -y)
        float frameTime;
        // The limit is 11.1111 m/s, so 11.111 is still just under it and does nothing. At 12 m/s
        // the damage is about 0.02 times the mass, too little for a decal; at 16 m/s about 0.6
        // times. The last row has a longer frame, so its factor is 0.01 and not 0.025.
        bool decal;
    } rows[] = {{11.0f, 0.02f, false}, {11.111f, 0.02f, false}, {12.0f, 0.02f, false},
                {16.0f, 0.02f, true},  {20.0f, 0.05f, true}};
    for (const Row& row : rows)
    {
        // Set before the handler runs, because the damage is scaled by the current frame time.
        AIFrameTime::Set(row.frameTime, 0);
        RecordingVehicle* truck = Rammer(CVector(64, 2, 64), CVector(0, -row.speed, 0));
        VehiclePart* chassis = Chassis(truck);
        // The contact lies half a unit straight below the part, so the axis from the part to the
        // contact is exactly (0, -1, 0), as checked further down.
        dContact contact = MakeContact(chassis->GetPosition() - CVector(0, 0.5f, 0), CVector(0, 1, 0));
        int count = 1;
        EXPECT_EQ(1, CollideVehiclePartStatics(chassis, nullptr, &contact, count, false));
        // One record is made in every row, also in those where the damage is zero.
        ASSERT_EQ(1u, truck->damages.size());
        const DamageInfo& damage = truck->damages[0];
        const float expected = ExpectedDamage(row.speed, truck->GetMass(), 0, row.frameTime);
        // The tolerance grows with the damage, and the added 1 leaves 0.001 for the rows that
        // expect zero.
        EXPECT_NEAR(expected, damage.m_damage, 1e-3f * (1 + expected)) << "speed " << row.speed;
        EXPECT_EQ(DAMAGE_BLAST, damage.m_damageType);
        EXPECT_EQ(std::string("CHASSIS"), damage.m_partName.c_str());
        EXPECT_FLOAT_EQ(-1.0f, damage.m_hitAxis.y) << "from the part towards the contact";
        EXPECT_EQ(row.decal ? dynamicScene.GetClashEffectIndex() : -1, damage.m_decalId) << "speed " << row.speed;
        // The next row puts its truck at the same place, so this one is removed and the queues are
        // run before the loop goes on.
        truck->Remove();
        level->world.container->ProcessQueues();
    }
}

TEST_F(VehicleContactTest, SparklesAreFastAboveTenSlowAboveOneAndNoneAtOne)
{
    struct Row
    {
        float speed;
        // Both limits are strict: exactly 10 is still slow and exactly 1 gives nothing. A speed
        // gives one kind or the other, never both.
        int fast, slow;
    } rows[] = {{10.5f, 1, 0}, {10.0f, 0, 1}, {5.0f, 0, 1}, {1.0f, 0, 0}, {0.5f, 0, 0}};
    for (const Row& row : rows)
    {
        // The recorder adds up over calls, so it is emptied to let each row count its own effects.
        effects->names.clear();
        dContact contact = MakeContact(CVector(0, 0, 0), CVector(0, 1, 0));
        SpawnImpactSparkles(row.speed, contact, "ET_PS_STATICSSPARKLE", "ET_PS_STATICSSPARKLE_SLOW");
        EXPECT_EQ(row.fast, effects->Count("ET_PS_STATICSSPARKLE")) << row.speed;
        EXPECT_EQ(row.slow, effects->Count("ET_PS_STATICSSPARKLE_SLOW")) << row.speed;
    }
}

// The trucks meet head on at 10 m/s each, so the speed along the normal is 20, the value given to
// ExpectedDamage. The reduced mass is the same seen from either side, so both take equal damage,
// and each record names the other vehicle as source and hitter.
TEST_F(VehicleContactTest, TwoVehiclesRammingDamageEachOtherWithTheOthersId)
{
    RecordingVehicle* a = Rammer(CVector(64, 2, 64), CVector(0, 0, 10));
    RecordingVehicle* b = Rammer(CVector(64, 2, 70), CVector(0, 0, -10));
    VehiclePart* partA = Chassis(a);
    VehiclePart* partB = Chassis(b);
    dContact contact = MakeContact(CVector(64, 2, 67), CVector(0, 0, -1));
    int count = 1;
    EXPECT_EQ(1, CollideVehicleParts(partA, partB, &contact, count, false));
    ASSERT_EQ(1u, a->damages.size());
    ASSERT_EQ(1u, b->damages.size());
    const float expected = ExpectedDamage(20, a->GetMass(), b->GetMass(), 0.02f);
    EXPECT_NEAR(expected, a->damages[0].m_damage, 1e-3f * expected);
    EXPECT_FLOAT_EQ(a->damages[0].m_damage, b->damages[0].m_damage);
    EXPECT_EQ(b->GetId(), a->damages[0].m_sourceId);
    EXPECT_EQ(b->GetId(), a->damages[0].m_hitterId);
    EXPECT_EQ(a->GetId(), b->damages[0].m_sourceId);
    EXPECT_EQ(a->GetId(), b->damages[0].m_hitterId);
    // The axis runs from the part to the contact at z 67: forwards for a, which stands at z 64,
    // and backwards for b at z 70.
    EXPECT_FLOAT_EQ(1.0f, a->damages[0].m_hitAxis.z) << "a is hit on its front";
    EXPECT_FLOAT_EQ(-1.0f, b->damages[0].m_hitAxis.z);
    EXPECT_EQ(1, effects->Count("ET_PS_VEHICLESPARKLE")) << "20 m/s";
}

// The loose part belongs to an owner that is no vehicle and comes first, so the truck is the
// second object. The handler has to find the vehicle on that side and still damage it, with -1 as
// the source.
TEST_F(VehicleContactTest, APartOfAnotherObjectMeetsTheVehicleAsTheSecondSide)
{
    RecordingVehicle* truck = Rammer(CVector(64, 2, 64), CVector(0, 0, 20));
    VehiclePart* loose = new VehiclePart(InfoOf<VehiclePartPrototypeInfo>("plain_part"));
    test::BodyOwner* owner = AddOwner(CVector(64, 2, 68), loose);
    ASSERT_TRUE(owner);
    dContact contact = MakeContact(CVector(64, 2, 66), CVector(0, 0, 1));
    int count = 1;
    EXPECT_EQ(1, CollideVehicleParts(loose, Chassis(truck), &contact, count, false));
    ASSERT_EQ(1u, truck->damages.size());
    EXPECT_EQ(-1, truck->damages[0].m_sourceId) << "no vehicle to credit";
    EXPECT_GT(truck->damages[0].m_damage, 0.0f);
    EXPECT_FLOAT_EQ(-1.0f, truck->damages[0].m_hitAxis.z) << "the exchange reverses the axis";
}

TEST_F(VehicleContactTest, ADummyWithoutPhysicsHitsAsStillGround)
{
    RecordingVehicle* truck = Rammer(CVector(64, 2, 64), CVector(0, 0, 20));
    DummyObject* dummy = Make<DummyObject>("dummy", CVector(64, 2, 67));
    DummyObject* ghost = Make<DummyObject>("ghost", CVector(64, 2, 67));
    // The order fixes the records: index 0 belongs to the dummy with physics, index 1 to the
    // ghost.
    for (DummyObject* other : {dummy, ghost})
    {
        dContact contact = MakeContact(CVector(64, 2, 66), CVector(0, 0, 1));
        int count = 1;
        EXPECT_EQ(1, CollideDummyWithVehiclePart(other, Chassis(truck), &contact, count, false));
    }
    ASSERT_EQ(2u, truck->damages.size());
    EXPECT_NEAR(ExpectedDamage(20, truck->GetMass(), dummy->GetMass(), 0.02f), truck->damages[0].m_damage, 0.05f);
    // Without a mass of its own the ghost counts as still ground and the truck's full mass is
    // used. The reduced mass with the dummy is always smaller, which is why the ghost has to do
    // more damage.
    EXPECT_NEAR(ExpectedDamage(20, truck->GetMass(), 0, 0.02f), truck->damages[1].m_damage, 0.5f);
    EXPECT_GT(truck->damages[1].m_damage, truck->damages[0].m_damage);
}

TEST_F(VehicleContactTest, ALandscapeImpactAboveTenSparklesByTheSoilUnderIt)
{
    UseSoilWorld();
    RecordingVehicle* truck = Rammer(CVector(40, 2, 10), CVector(0, -12, 0));
    dContact contact = MakeContact(CVector(40, 0, 10), CVector(0, 1, 0));
    int count = 1;
    EXPECT_EQ(1, CollideVehiclePartLandscape(Chassis(truck), nullptr, &contact, count, false));
    EXPECT_EQ(1, effects->Count("ET_PS_MudSPARKLE")) << "square (1, 0) is mud";
    // 5 m/s lies between the limits of 1 and 10, where a still object would give a slow sparkle.
    // Here the effect count stays at 1, while the second impact still adds its damage record.
    truck->SetLinearVelocity(CVector(0, -5, 0));
    EXPECT_EQ(1, CollideVehiclePartLandscape(Chassis(truck), nullptr, &contact, count, false));
    EXPECT_EQ(1, effects->Count("ET_PS_MudSPARKLE")) << "no slow sparkle on the landscape";
    EXPECT_EQ(2u, truck->damages.size());
}

TEST_F(VehicleContactTest, ANonFiniteContactTakesTheDefaultSoilAndDoesNoDamage)
{
    UseSoilWorld();
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The addresses are compared, so the default soil object itself has to come back and not one
    // with equal values. NaN and both infinities are tried, since none of them can be turned into
    // a square's index.
    for (const CVector& point : {CVector(nan, 0, 0), CVector(0, 0, inf), CVector(-inf, 0, nan)})
        EXPECT_EQ(&DynamicScene::GetDefaultSoilType(), &GetSoilAtPoint(point));
    // A finite point in the same world gives mud, so the default soil above is not due to a
    // missing soil map.
    EXPECT_EQ(0.5f, GetSoilAtPoint(CVector(40, 0, 10)).m_friction) << "mud";
    EXPECT_EQ(&DynamicScene::GetDefaultSoilType(), &GetSoilAtPoint(CVector(-80, 0, 10))) << "outside";
    // At 20 m/s a finite contact would do about 2 times the mass in damage, so the zero expected
    // below comes from the NaN in the point and not from a slow impact.
    RecordingVehicle* truck = Rammer(CVector(40, 2, 10), CVector(0, -20, 0));
    dContact contact = MakeContact(CVector(nan, 0, 10), CVector(0, 1, 0));
    int count = 1;
    EXPECT_EQ(1, CollideVehiclePartLandscape(Chassis(truck), nullptr, &contact, count, false));
    ASSERT_EQ(1u, truck->damages.size());
    EXPECT_EQ(0.0f, truck->damages[0].m_damage);
}

TEST_F(VehicleContactTest, PlainSurfacesTakeTheirPresets)
{
    dContact contacts[2] = {MakeContact(CVector(0, 0, 0), CVector(0, 1, 0)),
                            MakeContact(CVector(1, 0, 0), CVector(0, 1, 0))};
    int count = 2;
    EXPECT_EQ(1, CollideStaticSurface(nullptr, nullptr, contacts, count, false));
    // The second contact is checked, because a preset written to the first alone would leave the
    // others with their old values.
    EXPECT_FLOAT_EQ(1.0f, float(contacts[1].surface.mu));
    EXPECT_FLOAT_EQ(0.1f, float(contacts[1].surface.soft_erp));
    BreakableObject* post = Make<BreakableObject>("post");
    EXPECT_EQ(1, CollideBreakableWithStatic(post, nullptr, contacts, count, false));
    // The mode is compared as a whole, so an extra flag fails too. ODE reads values such as
    // soft_erp and bounce only when their flag is set, so a preset without its flag would have no
    // effect.
    EXPECT_EQ(dContactApprox1 | dContactSoftERP | dContactSoftCFM | dContactBounce, contacts[0].surface.mode);
    EXPECT_FLOAT_EQ(0.9f, float(contacts[0].surface.soft_erp));
    EXPECT_EQ(1, CollideSplinterWithGround(nullptr, nullptr, contacts, count, false));
}

}  // namespace
