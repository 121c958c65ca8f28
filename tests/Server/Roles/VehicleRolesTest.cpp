// The six roles that drive by a rule or a mover: their destinations from
// the fixture's positions and velocities, their scores, how each is aimed,
// the movers of the Cheater and the Meat, the Pendulum's run-time keys and
// the server's tables that make them.
#include "SevenRolesTestSupport.h"
#include "support/TestSupport.h"

#include "Server/Roles/VehicleRoleBarrier.h"
#include "Server/Roles/VehicleRoleCheater.h"
#include "Server/Roles/VehicleRoleCoward.h"
#include "Server/Roles/VehicleRoleMeat.h"
#include "Server/Roles/VehicleRoleOppressor.h"
#include "Server/Roles/VehicleRolePendulum.h"
#include "Server/Roles/VehicleRoleSniper.h"
#include "Server/Server.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::GunTestVehicle;
using test::RoleLevel;
using test::SevenRolesLevel;

// Compares axis by axis, so a failure shows which coordinate is off; the tolerance leaves room for
// float rounding in the sines and roots behind the points.
void ExpectNear(const CVector& expected, const CVector& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-3f) << what;
}

class VehicleRolesTest : public ::testing::Test
{
protected:
    // A team of one car at (500, 0, 500) and an enemy car at the given
    // offset from it; the role of the prototype aims at the enemy.
    template <class R>
    R* Engage(const char* prototype, const CVector& enemyOffset = CVector(0, 0, 100))
    {
        // Overwrites the fixture's pointers, so a test that engages in a loop removes the old
        // objects first and always works on the latest set.
        team = level.NewTeam("plainTeam");
        car = level.NewGunCar(team, "car", kCarAt);
        enemy = level.NewGunCar(nullptr, "enemy", kCarAt + enemyOffset, RoleLevel::kEnemy);
        team->SetTactic(level.NewTactic("rolesABC"));
        R* role = level.NewRoleOf<R>(prototype);
        // When no role of the asked type comes back, the car is left without one and the caller
        // gets null.
        if (role)
        {
            role->SetTargetVehicle(enemy);
            car->SetRole(role);
        }
        return role;
    }
    ref_ptr<XmlNode> Node(const char* name = "Runtime")
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, name));
        doc->AppendChild(node.get());
        return node;
    }

    // Away from the origin, so a rule that wrongly answers with a zero vector can't pass for one
    // that answers with the car's own place.
    const CVector kCarAt{500, 0, 500};
    SevenRolesLevel level;
    ref_ptr<XmlDocument> doc{g_Kernel->NewXmlDocument()};
    Team* team = nullptr;
    GunTestVehicle* car = nullptr;
    GunTestVehicle* enemy = nullptr;
};

TEST_F(VehicleRolesTest, TheServerMakesEveryRoleFromItsPrototypeAndRefusesTheClassRecords)
{
    const char* classes[] = {"VehicleRoleCheater",   "VehicleRoleCoward", "VehicleRolePendulum", "VehicleRoleBarrier",
                             "VehicleRoleOppressor", "VehicleRoleSniper", "VehicleRoleMeat"};
    const char* prototypes[] = {"cheater", "coward", "pendulum", "barrier", "oppressor", "sniper", "meat"};
    test::AssertRecorder asserts;
    for (int i = 0; i < 7; ++i)
    {
        // The server hands over a new info that the caller owns, hence the unique_ptr. This one is
        // made by class name alone and has read no prototype.
        std::unique_ptr<PrototypeInfo> info(Server::CreatePrototypeInfo(CStr(classes[i])));
        EXPECT_NE(nullptr, dynamic_cast<VehicleRolePrototypeInfo*>(info.get())) << classes[i];
        VehicleRole* role = level.Make<VehicleRole>(prototypes[i]);
        ASSERT_NE(nullptr, role) << prototypes[i];
        EXPECT_STREQ(classes[i], role->GetClass()->m_name);
        EXPECT_TRUE(role->IsKindOf("VehicleRole"));
        rtClass* record = g_Kernel->FindClass(CStr(classes[i]));
        // Compares pointers: the record the kernel finds by name has to be the very one the role
        // reports, not just one with an equal name.
        ASSERT_EQ(role->GetClass(), record) << classes[i];
        EXPECT_EQ(nullptr, record->CreateObject());
        EXPECT_EQ(nullptr, role->Clone());
    }
    // The recorder covers the whole loop, so these two lines show only that each assert was raised
    // at least once. The null results above are what is checked class by class.
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
}

TEST_F(VehicleRolesTest, TheCowardsInfoShortensTheReachToAThirdUnlessItsPrototypeSaysOtherwise)
{
    std::unique_ptr<PrototypeInfo> info(Server::CreatePrototypeInfo(CStr("VehicleRoleCoward")));
    // This info has read no prototype, so 0.3 is what the class itself starts with. The next lines
    // show that it survives loading, that a prototype can replace it with 0.8, and that the
    // Cheater has 1.
    EXPECT_FLOAT_EQ(0.3f, dynamic_cast<VehicleRolePrototypeInfo*>(info.get())->m_firingRangeCoeff);
    EXPECT_FLOAT_EQ(0.3f, level.Make<VehicleRole>("coward")->GetPrototypeInfo()->m_firingRangeCoeff);
    EXPECT_FLOAT_EQ(0.8f, level.Make<VehicleRole>("braveCoward")->GetPrototypeInfo()->m_firingRangeCoeff);
    EXPECT_FLOAT_EQ(1.0f, level.Make<VehicleRole>("cheater")->GetPrototypeInfo()->m_firingRangeCoeff);
}

struct FleeCase
{
    const char* what;
    float range;        // the enemy car's firing range; < 0: a plain object
    float distance;     // along +z from the car
    bool flees;
};

TEST_F(VehicleRolesTest, TheCowardFleesStraightAwayInsideOneAndAHalfTimesTheTargetsReach)
{
    // With a range of 200 the limit is 200 x 1.5 = 300, so 250 and 299 flee and 350 does not. A
    // plain object has no range of its own; fleeing at 140 but not at 160 puts its limit between
    // the two.
    const FleeCase cases[] = {
        {"range 200 at 250", 200, 250, true},
        {"range 200 at 350", 200, 350, false},
        {"range 200 at 299", 200, 299, true},
        {"plain object at 140", -1, 140, true},
        {"plain object at 160", -1, 160, false},
    };
    for (const FleeCase& c : cases)
    {
        Engage<VehicleRoleCoward>("coward", CVector(0, 0, c.distance));
        VehicleRoleCoward* role = dynamic_cast<VehicleRoleCoward*>(car->GetRole());
        Obj* target = enemy;
        // For a plain object the role is aimed anew at a rock at the same distance. It is made an
        // enemy, because Update would otherwise take the target for lost and end the frame without
        // a move.
        if (c.range < 0)
        {
            target = level.Make<Obj>("rock", "rock");
            dynamic_cast<PhysicObj*>(target)->SetPosition(kCarAt + CVector(0, 0, c.distance));
            target->SetBelong(RoleLevel::kEnemy);
            role->SetTargetObj(target);
        }
        enemy->firingRange = c.range;
        const CVector s = car->GetPosition();
        const CVector t = GetObjectMassCenter(target);
        // s x 2 - t mirrors the target through the car: with the car at z 500 and the target at
        // 750 the flee point is z 250, as far behind the car as the danger is in front. Outside
        // the limit the answer is the car's own place.
        ExpectNear(c.flees ? s * 2.0f - t : s, role->GetFleePoint(car), c.what);
        // The rule was asked directly above; now the same point has to arrive at the vehicle as
        // its move order.
        role->Update(0.1f, car);
        ExpectNear(c.flees ? s * 2.0f - t : s, car->movePoint, c.what);
        theObjects->RemoveAllObjects(true);
    }
}

TEST_F(VehicleRolesTest, TheCowardWeighsAStaticGunByItsOwnReach)
{
    auto* role = Engage<VehicleRoleCoward>("coward");
    test::TestTower* tower = level.Make<test::TestTower>("tower", "tower");
    tower->SetPosition(kCarAt + CVector(0, 0, 250));
    // 200 x 1.5 = 300 reaches past the 250 between them, so the car flees to the mirrored point;
    // 160 x 1.5 = 240 falls short and it stays.
    tower->range = 200;
    role->SetTargetObj(tower);
    ExpectNear(kCarAt + CVector(0, 0, -250), role->GetFleePoint(car), "inside 300");
    tower->range = 160;
    ExpectNear(kCarAt, role->GetFleePoint(car), "outside 240");
}

TEST_F(VehicleRolesTest, APendulumWithEqualAxesCirclesItsTargetAtThatRadius)
{
    auto* role = Engage<VehicleRolePendulum>("pendulum");
    // The angle grows with the vehicle's top speed, so the test fixes it to get a known step.
    car->topSpeed = 30;
    const CVector t = enemy->GetPosition();
    // phi = 0: beside the target, B x (-dz, dx) = (0, 0, 30) for (1, 0).
    ExpectNear(t + CVector(0, 0, 30), role->GetSwingPoint(car, 0.5f), "the start");
    // 30 m/s x 0.5 s / sqrt(1800) x 0.3 per step.
    const float stepAngle = 30.0f * 0.5f / std::sqrt(1800.0f) * 0.3f;
    EXPECT_NEAR(stepAngle, role->GetAngle(), 1e-5f);
    for (int i = 0; i < 20; ++i)
    {
        // The angle is read before the call, because GetSwingPoint answers for the current angle
        // and only then moves it on. Some twenty steps of 0.106 stay near 2.2 radians, far from
        // the reset at three turns.
        const float phi = role->GetAngle();
        const CVector p = role->GetSwingPoint(car, 0.5f);
        EXPECT_NEAR(30.0f, (p - t).Length(), 1e-3f) << i;
        EXPECT_NEAR(30.0f * std::sin(phi), p.x - t.x, 1e-3f) << i;
        EXPECT_NEAR(30.0f * std::cos(phi), p.z - t.z, 1e-3f) << i;
        EXPECT_FLOAT_EQ(t.y, p.y);
    }
}

TEST_F(VehicleRolesTest, APendulumStepAcrossThreeTurnsResetsTheAngleAndDrawsASeededDirection)
{
    auto* role = Engage<VehicleRolePendulum>("ellipse");
    car->topSpeed = 30;
    // Three turns are 6 x pi, about 18.850. The step here is 30 x 1 / sqrt(1700) x 0.3, about
    // 0.218, so a single call carries 18.84 across the limit.
    role->SetAngle(18.84f);
    // Draws the two numbers in advance and seeds again, so the role gets the same pair. This holds
    // only while it draws x before z and nothing else draws in between.
    EngineSrand(7);
    // Shifts a draw from 0 to 32767 so that it is centred on zero. A whole number less 16383.5 is
    // never zero, so the length below can't be zero either.
    const float x = float(EngineRand()) - 16383.5f;
    const float z = float(EngineRand()) - 16383.5f;
    const float length = std::sqrt(x * x + z * z);
    EngineSrand(7);
    const CVector t = enemy->GetPosition();
    const CVector p = role->GetSwingPoint(car, 1.0f);
    // The point still comes from the old angle and direction (1, 0).
    ExpectNear(t + CVector(40 * std::sin(18.84f), 0, 10 * std::cos(18.84f)), p, "before the reset");
    // An exact comparison, since the angle is set to zero and not wound back by three turns.
    EXPECT_EQ(0.0f, role->GetAngle());
    EXPECT_NEAR(x / length, role->GetDirectionX(), 1e-5f);
    EXPECT_NEAR(z / length, role->GetDirectionZ(), 1e-5f);
    // phi 0 with the new direction: B across it.
    ExpectNear(t + CVector(-10 * z / length, 0, 10 * x / length), role->GetSwingPoint(car, 0.0f), "after");
}

TEST_F(VehicleRolesTest, APendulumWithoutAxesWarnsOnLoadAndHoldsItsStartWithFiniteNumbers)
{
    // The log has to be listening before the prototype is loaded, because the warning comes from
    // loading and not from the first swing.
    test::KernelLog log;
    level.AddPrototypes("<Prototype Class=\"VehicleRolePendulum\" Name=\"flat\" A=\"0\" />\n");
    EXPECT_TRUE(log.Contains("WARNING! VehicleRolePendulumPrototypeInfo: A and B are both 0 in flat"));
    // The step divides by the root of A x A + B x B, which is 0 here. The angle has to stay at 0
    // instead of becoming infinite or NaN, and both axes being 0 puts the point on the target.
    auto* role = Engage<VehicleRolePendulum>("stillPendulum");
    for (int i = 0; i < 5; ++i)
    {
        role->Update(0.5f, car);
        EXPECT_TRUE(std::isfinite(car->movePoint.x) && std::isfinite(car->movePoint.z));
        ExpectNear(enemy->GetPosition(), car->movePoint, "A = B = 0: the target itself");
        EXPECT_EQ(0.0f, role->GetAngle());
    }
}

TEST_F(VehicleRolesTest, ThePendulumsDirectionAndAngleRoundTripAtThreeDecimals)
{
    auto* role = Engage<VehicleRolePendulum>("pendulum");
    role->SetDirection(0.6f, -0.8f);
    // More digits than are written: 1.23456 is saved as 1.235, and the copy has 1.235 from then
    // on. A save and load therefore may shift the swing by up to half a thousandth.
    role->SetAngle(1.23456f);
    ref_ptr<XmlNode> saved = Node();
    ASSERT_TRUE(role->SaveRuntimeToXML(doc.get(), saved.get()));
    EXPECT_STREQ("0.600 -0.800", saved->GetAttribute("Direction"));
    EXPECT_STREQ("1.235", saved->GetAttribute("Angle"));
    auto* copy = level.NewRoleOf<VehicleRolePendulum>("pendulum");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), saved.get()));
    EXPECT_FLOAT_EQ(0.6f, copy->GetDirectionX());
    EXPECT_FLOAT_EQ(-0.8f, copy->GetDirectionZ());
    EXPECT_FLOAT_EQ(1.235f, copy->GetAngle());
    // The targets of the role base travel in the same node, so the Pendulum's own keys have to
    // come in addition to them.
    EXPECT_EQ(enemy->GetId(), copy->GetTargetObjId());

    // Missing keys keep the fields, the direction as it would be written.
    copy->SetDirection(0.12345f, 0.99235f);
    ref_ptr<XmlNode> empty = Node("Empty");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), empty.get()));
    EXPECT_FLOAT_EQ(0.123f, copy->GetDirectionX());
    EXPECT_FLOAT_EQ(0.992f, copy->GetDirectionZ());
    EXPECT_FLOAT_EQ(1.235f, copy->GetAngle());
}

// A direction or angle that is no finite number would aim the swing at a
// NaN place: the key is refused with its line and the field stays.
TEST_F(VehicleRolesTest, PendulumKeysThatAreNoFiniteNumbersKeepTheirField)
{
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {
        {"Direction", "nan 1"}, {"Direction", "1 inf"}, {"Direction", "1"},
        {"Angle", "nan"},       {"Angle", "-inf"},
    };
    for (const Row& row : rows)
    {
        auto* copy = level.NewRoleOf<VehicleRolePendulum>("pendulum");
        // These values occur in none of the rows, so half a direction taken over, such as the good
        // 1 of "1 inf", would show in the checks below.
        copy->SetDirection(0.6f, -0.8f);
        copy->SetAngle(1.5f);
        ref_ptr<XmlNode> element = Node();
        element->SetAttribute(row.key, row.value);
        // Made anew for each row, so a line logged for an earlier row can't satisfy this one.
        test::KernelLog log;
        // A refused key does not fail the load; it still answers true and only logs the line.
        ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: VehicleRolePendulum: key '") + row.key + "' value '" +
                                 row.value + "'"))
            << row.key << "=" << row.value;
        EXPECT_FLOAT_EQ(0.6f, copy->GetDirectionX()) << row.key << "=" << row.value;
        EXPECT_FLOAT_EQ(-0.8f, copy->GetDirectionZ()) << row.key << "=" << row.value;
        EXPECT_FLOAT_EQ(1.5f, copy->GetAngle()) << row.key << "=" << row.value;
    }
}

// Shared by the Barrier and the Oppressor. Only the Barrier's answer depends on where the car is,
// so the Oppressor's cases leave carOffset empty.
struct HeadingCase
{
    const char* what;
    CVector velocity, direction;
    CVector carOffset;  // from the target
    CVector expectedOffset;
};

TEST_F(VehicleRolesTest, TheBarrierStandsTenAheadInTheTargetsPathUntilItIsAheadOfIt)
{
    // A fast target's path is its velocity, a slow one's its facing: 6 counts as driving and 4
    // does not. Facing straight up leaves nothing on the ground, and +x is used instead. Ahead is
    // measured along the path only, so (1.5, 30) is 1.5 ahead and sends the car to the target
    // itself, while exactly 1 is not yet enough.
    const HeadingCase cases[] = {
        {"still, facing +x", CVector(0, 0, 0), CVector(1, 0, 0), CVector(-50, 0, 0), CVector(10, 0, 0)},
        {"the car 1.5 ahead", CVector(0, 0, 0), CVector(1, 0, 0), CVector(1.5f, 0, 30), CVector(0, 0, 0)},
        {"the car exactly 1 ahead", CVector(0, 0, 0), CVector(1, 0, 0), CVector(1, 0, 0), CVector(10, 0, 0)},
        {"moving -z at 6 facing +x", CVector(0, 0, -6), CVector(1, 0, 0), CVector(-50, 0, 0), CVector(0, 0, -10)},
        {"slow, facing +z", CVector(4, 0, 0), CVector(0, 0, 1), CVector(-50, 0, 0), CVector(0, 0, 10)},
        {"facing straight up", CVector(0, 0, 0), CVector(0, 1, 0), CVector(-50, 0, 0), CVector(10, 0, 0)},
    };
    for (const HeadingCase& c : cases)
    {
        auto* role = Engage<VehicleRoleBarrier>("barrier");
        enemy->velocity = c.velocity;
        enemy->heading = c.direction;
        // Placed from the enemy's position after both cars exist, as Engage knows only one fixed
        // offset. It has to come before Update, which decides by where the car is.
        car->SetPosition(enemy->GetPosition() + c.carOffset);
        role->Update(0.1f, car);
        ExpectNear(enemy->GetPosition() + c.expectedOffset, car->movePoint, c.what);
        theObjects->RemoveAllObjects(true);
    }
}

TEST_F(VehicleRolesTest, TheOppressorKeepsItsShiftInTheTargetsFrame)
{
    // The shift is 20 along the heading and 5 along (-dz, dx). Heading +z turns that into (-5,
    // 20), heading +x into (20, 5) and driving -x into (-20, -5). The third case faces +z but
    // moves at 8, so the motion wins; the last has no heading on the ground and falls back to +x.
    const HeadingCase cases[] = {
        {"heading +z", CVector(0, 0, 0), CVector(0, 0, 1), CVector(), CVector(-5, 0, 20)},
        {"heading +x", CVector(0, 0, 0), CVector(1, 0, 0), CVector(), CVector(20, 0, 5)},
        {"driving -x", CVector(-8, 0, 0), CVector(0, 0, 1), CVector(), CVector(-20, 0, -5)},
        {"facing down", CVector(0, 0, 0), CVector(0, -1, 0), CVector(), CVector(20, 0, 5)},
    };
    for (const HeadingCase& c : cases)
    {
        auto* role = Engage<VehicleRoleOppressor>("oppressor");
        enemy->velocity = c.velocity;
        enemy->heading = c.direction;
        ExpectNear(enemy->GetPosition() + c.expectedOffset, role->GetEscortPoint(car), c.what);
        theObjects->RemoveAllObjects(true);
    }
    auto* plain = Engage<VehicleRoleOppressor>("plainOppressor");
    ExpectNear(enemy->GetPosition(), plain->GetEscortPoint(car), "no OppressionShift: (0, 0)");
}

TEST_F(VehicleRolesTest, AMissingTargetGivesTheVehiclesOwnPositionForEveryRule)
{
    auto* coward = Engage<VehicleRoleCoward>("coward");
    // These four are never aimed, so their target is -1; the Coward has a target that is removed
    // further down. Both kinds of missing target have to end in the same answer.
    auto* pendulum = level.NewRoleOf<VehicleRolePendulum>("pendulum");
    auto* barrier = level.NewRoleOf<VehicleRoleBarrier>("barrier");
    auto* oppressor = level.NewRoleOf<VehicleRoleOppressor>("oppressor");
    auto* sniper = level.NewRoleOf<VehicleRoleSniper>("sniper");
    // Moved after Engage, so the answer has to be where the car is now and not where it was made.
    car->SetPosition(CVector(321, 4, 123));
    ExpectNear(car->GetPosition(), pendulum->GetSwingPoint(car, 1.0f), "pendulum");
    ExpectNear(car->GetPosition(), barrier->GetBlockPoint(car), "barrier");
    ExpectNear(car->GetPosition(), oppressor->GetEscortPoint(car), "oppressor");
    ExpectNear(car->GetPosition(), sniper->FindPeak(car), "sniper");
    enemy->Remove();
    // Without settling, the enemy's id could still lead to the object and the Coward would have a
    // target to weigh.
    level.Settle();
    ExpectNear(car->GetPosition(), coward->GetFleePoint(car), "coward");
}

TEST_F(VehicleRolesTest, EveryRoleStopsAtALostTargetAndItsUpdateEnds)
{
    for (const char* prototype : {"cheater", "coward", "pendulum", "barrier", "oppressor", "sniper", "meat"})
    {
        auto* role = Engage<VehicleRole>(prototype);
        enemy->MarkDead();
        // Marks the destination with a point no rule would give, so any move order after the
        // failed check would show.
        car->movePoint = CVector(1, 2, 3);
        car->drivingMode = 1;
        role->Update(0.1f, car);
        EXPECT_EQ(0, car->moveStatus) << prototype;
        EXPECT_EQ(0, car->drivingMode) << prototype;
        ExpectNear(CVector(1, 2, 3), car->movePoint, prototype);
        // The list need not be empty, since the team's reset orders the guns to hold. Only an
        // order to fire counts as a failure.
        for (const auto& burst : car->bursts)
            EXPECT_FALSE(burst.on) << prototype << ": no firing after the stop";
        EXPECT_EQ(nullptr, team->GetTactic()) << prototype;
        theObjects->RemoveAllObjects(true);
    }
}

struct ScoreCase
{
    const char* prototype;
    float score, team, object;  // speed 40, guns 10, a team of three
};

TEST_F(VehicleRolesTest, EachPrototypeScoresByItsOwnRule)
{
    // With speed 40 and guns 10, the 50 equals their sum and the Barrier's 4 their quotient. The
    // Sniper's 10 is the gun value, and its 30 for the team is that value once for each of the
    // three enemies.
    const ScoreCase cases[] = {
        {"cheater", 50, 50, 50}, {"oppressor", 50, 50, 50}, {"meat", 50, 50, 50}, {"coward", 0, 0, 0},
        {"pendulum", 2, 2, 2},   {"barrier", 4, 4, 0},      {"sniper", 10, 30, 10},
    };
    Team* enemies = level.NewTeam("plainTeam", RoleLevel::kEnemy);
    GunTestVehicle* first = level.NewGunCar(enemies, "first", CVector(10, 0, 10), RoleLevel::kEnemy);
    level.NewGunCar(enemies, "second", CVector(20, 0, 10), RoleLevel::kEnemy);
    level.NewGunCar(enemies, "third", CVector(30, 0, 10), RoleLevel::kEnemy);
    GunTestVehicle* scored = level.NewGunCar(nullptr, "scored", CVector(0, 0, 0));
    scored->topSpeed = 40;
    scored->gunValue = 10;
    for (const ScoreCase& c : cases)
    {
        VehicleRole* role = level.Make<VehicleRole>(c.prototype);
        EXPECT_FLOAT_EQ(c.score, role->Score(scored, first)) << c.prototype;
        // The same score with no target at all. It follows that the three enemies always tie,
        // which is why the choice below has to fall on the first.
        EXPECT_FLOAT_EQ(c.score, role->Score(scored, nullptr)) << c.prototype << ": the target does not count";
        // Starts as null, so a role that leaves the argument alone can be told from one that
        // chooses.
        Obj* chosen = nullptr;
        EXPECT_FLOAT_EQ(c.team, role->ChooseTargetInTeam(scored, enemies, chosen)) << c.prototype;
        // The Coward's 0 never beats the starting zero, so it chooses nobody. The Pendulum and the
        // Sniper score above zero and still leave the argument untouched.
        const bool chooses = c.score > 0 && std::string(c.prototype) != "pendulum" &&
                             std::string(c.prototype) != "sniper";
        EXPECT_EQ(chooses ? first : nullptr, chosen) << c.prototype << ": the first of equal scores";
        EXPECT_FLOAT_EQ(c.object, role->ScoreForObject(scored, first)) << c.prototype;
        // Without a vehicle to score the answer is 0 for each of them, even for the Pendulum,
        // whose score for a vehicle is 2.
        EXPECT_FLOAT_EQ(0.0f, role->Score(nullptr, first)) << c.prototype << ": no vehicle";
    }
    VehicleRole* sniper = level.Make<VehicleRole>("sniper");
    Obj* chosen = nullptr;
    // A vehicle is handed in where a team is expected; the Sniper has to find no members in it
    // instead of treating it as a team.
    EXPECT_FLOAT_EQ(0.0f, sniper->ChooseTargetInTeam(scored, first, chosen)) << "no team: no vehicles";
}

TEST_F(VehicleRolesTest, EachRoleIsAimedByItsOwnTable)
{
    Team* enemies = level.NewTeam("plainTeam", RoleLevel::kEnemy);
    GunTestVehicle* member = level.NewGunCar(enemies, "member", CVector(10, 0, 10), RoleLevel::kEnemy);
    GunTestVehicle* other = level.NewGunCar(nullptr, "other", CVector(10, 0, 10), RoleLevel::kEnemy);
    struct Row
    {
        const char* prototype;
        bool teamBecomesObj;  // SetTargetTeam sets TargetObj too
    };
    const Row rows[] = {{"cheater", true},  {"meat", true},    {"coward", true}, {"pendulum", true},
                        {"oppressor", true}, {"sniper", false}};
    for (const Row& row : rows)
    {
        VehicleRole* role = level.Make<VehicleRole>(row.prototype);
        role->SetTargetVehicle(member);
        EXPECT_EQ(member, role->GetTargetVehicle()) << row.prototype;
        EXPECT_EQ(member, role->GetTargetObj()) << row.prototype;
        // Puts a different object into TargetObj before the team is set. Afterwards TargetObj is
        // either the team or still this one, which tells the two kinds of role apart.
        role->SetTargetObj(other);
        EXPECT_EQ(member, role->GetTargetVehicle()) << row.prototype << ": SetTargetObj is the base";
        role->SetTargetTeam(enemies);
        EXPECT_EQ(enemies, role->GetTargetTeam()) << row.prototype;
        EXPECT_EQ(row.teamBecomesObj ? static_cast<Obj*>(enemies) : other, role->GetTargetObj()) << row.prototype;
    }
    // The Barrier is tested alone because for it a team is not a target to keep but a list to pick
    // a vehicle from.
    auto* barrier = level.NewRoleOf<VehicleRoleBarrier>("barrier");
    barrier->SetTargetVehicle(member);
    EXPECT_EQ(member, barrier->GetTargetObj());
    // No vehicle holds this role, so each member scores 0 and none is picked. That empty pick
    // still overwrites the TargetVehicle set before, while TargetObj stays.
    barrier->SetTargetTeam(enemies);
    EXPECT_EQ(-1, barrier->GetTargetVehicleId()) << "scored for no vehicle: none";
    EXPECT_EQ(-1, barrier->GetTargetTeamId()) << "no team is kept";
    EXPECT_EQ(member, barrier->GetTargetObj()) << "TargetObj left alone";
}

TEST_F(VehicleRolesTest, ACheaterRetargetedTwiceInAFrameMakesOneMoverForTheLastTarget)
{
    auto* role = Engage<VehicleRoleCheater>("cheater");
    GunTestVehicle* second = level.NewGunCar(nullptr, "second", kCarAt + CVector(50, 0, 0), RoleLevel::kEnemy);
    // The second aiming before any update, as Engage already did the first. Aiming only marks a
    // mover as pending: the mover needs the vehicle, which the role is given first in Update.
    role->SetTargetVehicle(second);
    EXPECT_EQ(nullptr, role->GetMover());
    EXPECT_TRUE(role->IsMoverPending());
    role->Update(0.1f, car);
    ASSERT_NE(nullptr, dynamic_cast<ThreePhaseMover*>(role->GetMover()));
    EXPECT_EQ(second->GetId(), role->GetMover()->GetTargetId());
    EXPECT_EQ(car->GetId(), role->GetMover()->GetVehicleId());
    EXPECT_FALSE(role->IsMoverPending());
    // Kept to compare pointers after a second update, since a mover rebuilt for the same target
    // would look alike by its ids.
    RoleMover* made = role->GetMover();
    role->Update(0.1f, car);
    EXPECT_EQ(made, role->GetMover()) << "kept until the next retargeting";
    EXPECT_EQ(2, car->moveStatus);
    ASSERT_FALSE(car->bursts.empty());
    EXPECT_EQ(second->GetId(), car->bursts.back().targetId);
}

TEST_F(VehicleRolesTest, ACheaterOrMeatAimedAtAnObjectWithoutABodyHoldsItsVehicle)
{
    for (const char* prototype : {"cheater", "meat"})
    {
        auto* role = Engage<VehicleRole>(prototype);
        // The team belongs to the enemy, so what sets it apart from a usual target is only that it
        // has no place to drive to.
        Team* enemies = level.NewTeam("plainTeam", RoleLevel::kEnemy);
        role->SetTargetTeam(enemies);
        car->SetPosition(CVector(300, 1, 200));
        role->Update(0.1f, car);
        // A hold, which is status 2 with the car's own position as destination, and not the stop
        // with status 0 that a lost target brings.
        EXPECT_EQ(2, car->moveStatus) << prototype;
        ExpectNear(CVector(300, 1, 200), car->movePoint, prototype);
        // GetMover is reached through the concrete class, and the first letter of the prototype
        // tells which of the two casts applies.
        RoleMover* mover = prototype[0] == 'c' ? dynamic_cast<VehicleRoleCheater*>(role)->GetMover()
                                               : dynamic_cast<VehicleRoleMeat*>(role)->GetMover();
        EXPECT_EQ(nullptr, mover) << prototype;
        theObjects->RemoveAllObjects(true);
    }
}

TEST_F(VehicleRolesTest, ASeededMeatMakesBothMoverKindsWithSizesInsideTheirRanges)
{
    auto* role = Engage<VehicleRoleMeat>("meat");
    // The sizes are multiples of this length: a flank keeps 2 to 5 times 5, so 10 to 25, and a
    // figure eight has a radius of 5 to 10 times 5, so 25 to 50.
    car->size = CVector(3, 0, 4);  // |size| 5
    int flanks = 0, eights = 0;
    // A fixed seed gives the same forty draws on each run, so the demand that both kinds occur
    // can't fail by chance.
    EngineSrand(11);
    for (int i = 0; i < 40; ++i)
    {
        // Aimed again on each pass, though at the same enemy, because a mover is kept until the
        // next aiming and nothing would be drawn otherwise.
        role->SetTargetVehicle(enemy);
        role->Update(0.1f, car);
        if (auto* flank = dynamic_cast<FlankMover*>(role->GetMover()))
        {
            ++flanks;
            EXPECT_GE(flank->GetDistance(), 10.0f);
            EXPECT_LE(flank->GetDistance(), 25.0f);
        }
        else if (auto* eight = dynamic_cast<FigureEightMover*>(role->GetMover()))
        {
            ++eights;
            EXPECT_GE(eight->GetRadius(), 25.0f);
            EXPECT_LE(eight->GetRadius(), 50.0f);
        }
        else
            ADD_FAILURE() << "no mover at " << i;
    }
    EXPECT_GT(flanks, 0);
    EXPECT_GT(eights, 0);

    // The draw itself: rand % 2 picks the kind, the next rand its size.
    EngineSrand(5);
    const int kind = EngineRand() % 2;
    const int size = EngineRand();
    EngineSrand(5);
    role->SetTargetVehicle(enemy);
    // Called directly and not through Update, so the first two numbers after the seed are the ones
    // the mover is made from.
    role->CreateMover(car);
    if (kind == 1)
    {
        ASSERT_NE(nullptr, dynamic_cast<FlankMover*>(role->GetMover()));
        // The draw is spread over the range: 0 gives 2 x 5 = 10 and 32767 gives (3 + 2) x 5 = 25.
        // For the figure eight the same ends give 25 and 50.
        EXPECT_NEAR((size * 3.0f / 32767.0f + 2.0f) * 5.0f, dynamic_cast<FlankMover*>(role->GetMover())->GetDistance(),
                    1e-3f);
    }
    else
    {
        ASSERT_NE(nullptr, dynamic_cast<FigureEightMover*>(role->GetMover()));
        EXPECT_NEAR((size * 5.0f / 32767.0f + 5.0f) * 5.0f,
                    dynamic_cast<FigureEightMover*>(role->GetMover())->GetRadius(), 1e-3f);
    }
}

}  // namespace

namespace {

TEST(SevenRolesScenarioTest, ACheaterACowardAndASniperAgainstADrivingEnemyReplayTheSameHash)
{
    uint64_t hashes[2] = {0, 0};
    // Each pass builds its own level and destroys it at the end, so the second run can match only
    // if nothing left over from the first affects it.
    for (uint64_t& hash : hashes)
    {
        test::SevenRolesLevel level;
        const test::SevenRolesScenarioResult result = test::RunSevenRolesScenario(level, 600);
        // These checks come before the hash because a run in which nobody flees or chooses again
        // could replay perfectly and prove little.
        EXPECT_GT(result.sniperChoices, 1) << "the sniper chose again as the enemy drove off";
        EXPECT_GT(result.fleeingFrames, 0) << "the coward fled";
        EXPECT_EQ("VehicleRoleCheater VehicleRoleCoward VehicleRoleSniper ", result.roles)
            << "the fastest cheats, the weakest flees, the best gunner snipes; all to the end";
        hash = result.hash;
    }
    // Differing hashes mean that the run depends on something besides its inputs. If only the
    // fixed number below fails, the run still repeats itself but the behaviour has changed, and
    // the number may be replaced only when that change is intended.
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(0xf36a4c85fd160b55ull, hashes[0]);
}

}  // namespace
