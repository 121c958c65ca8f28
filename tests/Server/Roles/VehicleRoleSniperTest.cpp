// The Sniper on an analytic height field: the search for high ground and
// its sample order, the state machine on the game clock, the line-of-fire
// rule, firing at the nearest target and its run-time keys.
#include "SevenRolesTestSupport.h"

#include "Server/Roles/VehicleRoleSniper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::GunTestVehicle;
using test::RoleLevel;
using test::SevenRolesLevel;

// Engage() sets up a duel with one sniper car and one enemy, and the tests then drive the role by
// hand: they set the ground height and the car's gun fields, advance the game clock and call
// Update(). Nothing moves by itself, so the position and velocity of the car stay as a test leaves
// them.
class VehicleRoleSniperTest : public ::testing::Test
{
protected:
    // By default the enemy stands 100 away along z, at the centre of the window that the peak
    // search covers. The role is aimed at the enemy directly and given to the car without applying
    // a tactic.
    VehicleRoleSniper* Engage(const CVector& carAt = CVector(500, 0, 400),
                              const CVector& enemyAt = CVector(500, 0, 500))
    {
        team = level.NewTeam("plainTeam");
        car = level.NewGunCar(team, "car", carAt);
        enemy = level.NewGunCar(nullptr, "enemy", enemyAt, RoleLevel::kEnemy);
        team->SetTactic(level.NewTactic("rolesABC"));
        VehicleRoleSniper* role = level.NewRoleOf<VehicleRoleSniper>("sniper");
        role->SetTargetVehicle(enemy);
        car->SetRole(role);
        return role;
    }
    // Moves the game clock only. The role notices the elapsed time at its next Update(), whatever
    // time step that call is given.
    void Advance(float seconds) { theObjects->GetGameTime().Advance(seconds); }

    SevenRolesLevel level;
    Team* team = nullptr;
    GunTestVehicle* car = nullptr;
    GunTestVehicle* enemy = nullptr;
};

TEST_F(VehicleRoleSniperTest, AFiringRangeOf15SearchesOnePassOfStep2AndReturnsItsBestSample)
{
    VehicleRoleSniper* role = Engage();
    // The search radius is two thirds of the firing range, so 15 gives 10 and the window runs from
    // 490 to 510 on both axes.
    car->firingRange = 15;  // R = 10, step 2 around (500, 500)
    // One peak at (504, 496); the heights fall off with the distance.
    level.ground.height = [](float x, float z) { return 50.0f - std::fabs(x - 504) - std::fabs(z - 496); };
    const CVector peak = role->FindPeak(car);
    EXPECT_NEAR(504.0f, peak.x, 1e-3f);
    EXPECT_NEAR(496.0f, peak.z, 1e-3f);
    EXPECT_NEAR(50.0f, peak.y, 1e-3f);
    // 11 x 11 samples in x-outer, z-inner order, then the peak's own ray.
    ASSERT_EQ(122u, level.ground.rays.size());
    for (int i = 0; i < 121; ++i)
    {
        // Dividing by 11 gives the x step and the remainder gives the z step. Sample 80, for
        // example, is 7 * 11 + 3, which is the peak at (504, 496). The order matters because it
        // decides between equal heights.
        EXPECT_NEAR(490.0f + 2.0f * float(i / 11), level.ground.rays[i].x, 1e-3f) << i;
        EXPECT_NEAR(490.0f + 2.0f * float(i % 11), level.ground.rays[i].z, 1e-3f) << i;
    }
}

TEST_F(VehicleRoleSniperTest, EqualHeightsKeepTheFirstSampleAndTheDeniedOrBlindOnesAreSkipped)
{
    VehicleRoleSniper* role = Engage();
    // A plateau of 20 where x >= 496, a tower of 90 at (500, 500).
    level.ground.height = [](float x, float z) {
        if (std::fabs(x - 500) < 0.5f && std::fabs(z - 500) < 0.5f)
            return 90.0f;
        // The edge at 495.5 lies between the samples at 494 and 496, so rounding cannot move a
        // sample across it.
        return x >= 495.5f ? 20.0f : 10.0f;
    };
    // The y of a CVector2 is the world's z here, both in the window corners and in the result.
    CVector2 best = role->SearchPeak(car, CVector2(490, 490), CVector2(510, 510), 2.0f);
    EXPECT_NEAR(500.0f, best.x, 1e-3f) << "the tower";
    EXPECT_NEAR(500.0f, best.y, 1e-3f);

    // No line of fire from the tower: the first plateau sample wins.
    car->lineOfFire = [](const CVector& from, const CVector&) { return from.y > 50 ? 0.0f : 3.0f; };
    best = role->SearchPeak(car, CVector2(490, 490), CVector2(510, 510), 2.0f);
    EXPECT_NEAR(496.0f, best.x, 1e-3f);
    EXPECT_NEAR(490.0f, best.y, 1e-3f);
    EXPECT_EQ(enemy->GetId(), car->lastIgnored.front()) << "the targets are ignored first";
    EXPECT_NE(car->lastIgnored.end(), std::find(car->lastIgnored.begin(), car->lastIgnored.end(), car->GetId()))
        << "then the own team's vehicles";
}

TEST_F(VehicleRoleSniperTest, AWindowWhollyAboveTheDeniedHeightGivesItsCentreAtGroundHeight)
{
    VehicleRoleSniper* role = Engage();
    // The height of 40 matters later: when the role gives up on its peak, it denies all ground
    // above the car's own height less 1, which is 39. The velocity of zero makes the car count as
    // stuck.
    car->SetPosition(CVector(500, 40, 400));
    car->velocity = CVector(0, 0, 0);
    // The ground is above 60 everywhere in the window, so once the denied height is 39 no sample
    // can qualify. At the centre, x = 500, it is 60.5.
    level.ground.height = [](float x, float) { return 60.0f + x * 0.001f; };
    role->Update(0.1f, car);  // a peak at 10000 allowed: the highest sample
    ASSERT_EQ(VehicleRoleSniper::DRIVE_TO_PEAK, role->GetSniperState());
    // Just over the 300 seconds that a car may stand still on its way before the peak is given up.
    Advance(301);
    role->Update(0.1f, car);
    EXPECT_FLOAT_EQ(39.0f, role->GetDeniedHeight()) << "stuck at height 40";
    EXPECT_EQ(VehicleRoleSniper::CHOOSE_PEAK, role->GetSniperState());
    // Giving up and choosing anew take two updates: the one before only returned to CHOOSE_PEAK,
    // and this one searches again.
    role->Update(0.1f, car);
    // R = 100 x 2/3 around the enemy at (500, 500): nothing below 39.
    EXPECT_NEAR(500.0f, role->GetPeak().x, 1e-2f);
    EXPECT_NEAR(500.0f, role->GetPeak().z, 1e-2f);
    EXPECT_NEAR(60.5f, role->GetPeak().y, 1e-3f);
    EXPECT_EQ(VehicleRoleSniper::DRIVE_TO_PEAK, role->GetSniperState());
    // The clock has not moved since the peak was given up, so the new change carries the same
    // time.
    EXPECT_FLOAT_EQ(301.0f, role->GetLastChange());
}

TEST_F(VehicleRoleSniperTest, TheStatesFollowTheClockTheArrivalAndTheLineOfFire)
{
    VehicleRoleSniper* role = Engage();
    level.ground.height = [](float, float) { return 5.0f; };
    EXPECT_EQ(VehicleRoleSniper::CHOOSE_PEAK, role->GetSniperState());
    // Starting the clock at 10 shows that the role stores the game time of the change and not a
    // time counted from zero.
    Advance(10);
    role->Update(0.1f, car);
    EXPECT_EQ(VehicleRoleSniper::DRIVE_TO_PEAK, role->GetSniperState());
    EXPECT_FLOAT_EQ(10.0f, role->GetLastChange());
    EXPECT_EQ(2, car->moveStatus);
    const CVector peak = role->GetPeak();
    EXPECT_FLOAT_EQ(peak.x, car->movePoint.x);

    // Still but not yet five minutes: it waits.
    Advance(300);
    role->Update(0.1f, car);
    EXPECT_EQ(VehicleRoleSniper::DRIVE_TO_PEAK, role->GetSniperState());
    // Moving after five minutes: not stuck.
    Advance(5);
    car->velocity = CVector(0.2f, 0, 0);
    role->Update(0.1f, car);
    EXPECT_EQ(VehicleRoleSniper::DRIVE_TO_PEAK, role->GetSniperState());
    EXPECT_FLOAT_EQ(10000.0f, role->GetDeniedHeight());

    // Within 2 of the peak: it holds while the guns add up to 3.
    car->SetPosition(peak + CVector(1.5f, 0, 0));
    role->Update(0.1f, car);
    EXPECT_EQ(VehicleRoleSniper::HOLD_PEAK, role->GetSniperState());
    role->Update(0.1f, car);
    EXPECT_EQ(VehicleRoleSniper::HOLD_PEAK, role->GetSniperState());
    // The default sum of 3 just meets the limit, and 2.9 falls just below it, so the peak is given
    // up at the next update.
    car->lineOfFireValue = 2.9f;
    role->Update(0.1f, car);
    EXPECT_EQ(VehicleRoleSniper::CHOOSE_PEAK, role->GetSniperState()) << "the line of fire is lost";
    // Every update fires at the target.
    ASSERT_FALSE(car->bursts.empty());
    EXPECT_TRUE(car->bursts.back().on);
    EXPECT_EQ(enemy->GetId(), car->bursts.back().targetId);
}

TEST_F(VehicleRoleSniperTest, OfTwoEquallyNearTargetsTheFirstIsFiredAtAndDeadOnesAreSkipped)
{
    VehicleRoleSniper* role = Engage(CVector(500, 0, 500), CVector(500, 0, 560));
    Team* enemies = level.NewTeam("plainTeam", RoleLevel::kEnemy);
    // East and west are both 60 away from the car, so only their order in the team decides. The
    // enemy made by Engage() is 60 away too, but it is in no team and drops out of the targets
    // below.
    GunTestVehicle* east = level.NewGunCar(enemies, "east", CVector(560, 0, 500), RoleLevel::kEnemy);
    GunTestVehicle* west = level.NewGunCar(enemies, "west", CVector(440, 0, 500), RoleLevel::kEnemy);
    // Engage() aimed the role at one vehicle, and a target object that resolves hides the target
    // team. It has to be cleared before the team can supply the targets.
    role->SetTargetObj(nullptr);
    role->SetTargetTeam(enemies);
    const VehicleRoleSniper::IdList ids = role->GetTargetIds();
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(east->GetId(), ids[0]);
    EXPECT_EQ(west->GetId(), ids[1]);
    role->Fire(car, 0.2f);
    EXPECT_EQ(east->GetId(), car->bursts.back().targetId);
    // A dead vehicle still exists and can still be in the team, so Fire() itself has to pass over
    // it.
    east->MarkDead();
    role->Fire(car, 0.2f);
    EXPECT_EQ(west->GetId(), car->bursts.back().targetId);
    west->MarkDead();
    role->Fire(car, 0.2f);
    EXPECT_FALSE(car->bursts.back().on) << "no live target: hold fire";
    EXPECT_EQ(-1, car->bursts.back().targetId);

    // TargetObj alone when it resolves.
    role->SetTargetObj(enemy);
    // The target team is still set, but it no longer contributes any ids.
    EXPECT_EQ(VehicleRoleSniper::IdList{enemy->GetId()}, role->GetTargetIds());
}

TEST_F(VehicleRoleSniperTest, ASniperAimedAtATeamByItsTacticStopsAndClearsTheTacticAtOnce)
{
    Team* own = level.NewTeam("plainTeam");
    GunTestVehicle* sniperCar = level.NewGunCar(own, "car", CVector(500, 0, 400));
    Team* enemies = level.NewTeam("plainTeam", RoleLevel::kEnemy);
    level.NewGunCar(enemies, "enemy", CVector(500, 0, 500), RoleLevel::kEnemy);
    TeamTacticWithRoles* tactic = level.NewTactic("snipers");
    own->SetTactic(tactic);
    tactic->ApplyAgainstTeam(own, enemies);
    auto* role = dynamic_cast<VehicleRoleSniper*>(sniperCar->GetRole());
    ASSERT_NE(nullptr, role);
    EXPECT_EQ(enemies, role->GetTargetTeam());
    EXPECT_EQ(nullptr, role->GetTargetObj()) << "the sniper chooses no vehicle of a team";
    // Set by hand so that the 0 expected after the update proves that the role switched the
    // driving mode off.
    sniperCar->drivingMode = 1;
    role->Update(0.1f, sniperCar);
    EXPECT_EQ(0, sniperCar->moveStatus);
    EXPECT_EQ(0, sniperCar->drivingMode);
    EXPECT_EQ(nullptr, own->GetTactic());
}

TEST_F(VehicleRoleSniperTest, TheRunTimeKeysRoundTripAndAFreshRoleWritesItsStartValues)
{
    VehicleRoleSniper* role = Engage();
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> fresh(doc->CreateNode(XML_NODE_ELEMENT, "Fresh"));
    // Saved before the first Update(), so these are the values that a role starts with.
    ASSERT_TRUE(role->SaveRuntimeToXML(doc.get(), fresh.get()));
    EXPECT_STREQ("0", fresh->GetAttribute("SniperState"));
    EXPECT_STREQ("0.000 0.000 0.000", fresh->GetAttribute("Peak"));
    EXPECT_STREQ("10000.000", fresh->GetAttribute("DeniedHeight"));
    EXPECT_STREQ("0.000", fresh->GetAttribute("LastChange"));

    level.ground.height = [](float x, float z) { return x * 0.01f + z * 0.02f; };
    // The odd clock value makes LastChange recognisable after the round trip.
    Advance(42.5f);
    role->Update(0.1f, car);
    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "Saved"));
    ASSERT_TRUE(role->SaveRuntimeToXML(doc.get(), saved.get()));
    VehicleRoleSniper* copy = level.NewRoleOf<VehicleRoleSniper>("sniper");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), saved.get()));
    EXPECT_EQ(role->GetSniperState(), copy->GetSniperState());
    // Coordinates are written with three decimals, so a value read back may be off by half of the
    // last digit, 0.0005.
    EXPECT_NEAR(role->GetPeak().x, copy->GetPeak().x, 5e-4f);
    EXPECT_NEAR(role->GetPeak().y, copy->GetPeak().y, 5e-4f);
    EXPECT_NEAR(role->GetPeak().z, copy->GetPeak().z, 5e-4f);
    EXPECT_FLOAT_EQ(42.5f, copy->GetLastChange());
    EXPECT_FLOAT_EQ(10000.0f, copy->GetDeniedHeight());
    EXPECT_EQ(enemy->GetId(), copy->GetTargetObjId());

    // A missing key keeps its field.
    ref_ptr<XmlNode> partial(doc->CreateNode(XML_NODE_ELEMENT, "Partial"));
    // Only one key is present. The state and the time loaded before must survive, not fall back to
    // their start values.
    partial->SetAttribute("DeniedHeight", "12.5");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), partial.get()));
    EXPECT_FLOAT_EQ(12.5f, copy->GetDeniedHeight());
    EXPECT_EQ(role->GetSniperState(), copy->GetSniperState());
    EXPECT_FLOAT_EQ(42.5f, copy->GetLastChange());
}

// Saved keys that are no finite number, or a state the role does not
// have, are refused with their line; the field keeps its value.
TEST_F(VehicleRoleSniperTest, RunTimeKeysOutOfTheirRuleKeepTheirField)
{
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {
        {"SniperState", "3"},      {"SniperState", "-1"},     {"SniperState", "4294967296"},
        {"Peak", "1 nan 3"},       {"Peak", "inf 0 0"},       {"DeniedHeight", "nan"},
        {"DeniedHeight", "-inf"}, {"LastChange", "nan"},     {"LastChange", "1e999"},
    };
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    for (const Row& row : rows)
    {
        // A new role for each row, so that the start values are what a refused key must leave
        // behind.
        VehicleRoleSniper* copy = level.NewRoleOf<VehicleRoleSniper>("sniper");
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        element->SetAttribute(row.key, row.value);
        test::KernelLog log;
        // A refused key does not make the load fail. The warning is the telling check, since a
        // wrongly accepted 4294967296 could leave the same state 0.
        ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: VehicleRoleSniper: key '") + row.key + "' value '" + row.value +
                                 "'"))
            << row.key << "=" << row.value;
        EXPECT_EQ(int(VehicleRoleSniper::CHOOSE_PEAK), copy->GetSniperState()) << row.key;
        // In "1 nan 3" the first number is fine, yet x must stay 0: the vector is refused as a
        // whole.
        EXPECT_EQ(0.0f, copy->GetPeak().x) << row.key;
        EXPECT_EQ(0.0f, copy->GetPeak().y) << row.key;
        EXPECT_EQ(10000.0f, copy->GetDeniedHeight()) << row.key;
        EXPECT_EQ(0.0f, copy->GetLastChange()) << row.key;
    }
}

}  // namespace
