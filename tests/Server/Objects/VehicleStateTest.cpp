// A vehicle's value, its AI record bound to the prototype's decision
// matrix and the AI functions, visibility, the node position and velocity,
// the periodic check, the weighted push, the burnt look of a part, the
// small accessors, lookups through compound parts and a full place when
// the physics is switched on.
#include "VehicleTestSupport.h"

#include "../Ai/AITestSupport.h"
#include "Server/Formations/Formation.h"
#include "Server/Map.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

// Loads the shared vehicles.xml and a small prototype file written into the test's own directory,
// then checks what vehicles answer once they stand in a level. The extra file supplies simple
// prices and durabilities for the value and a vehicle whose cabin sits inside a compound part for
// the lookups. A test calls Assembled first and then changes the state it is about, such as
// durability, rotation or team data. Some answers depend on whether the physics moves the vehicle,
// so those tests call SetUpdatingByODE before they read.
class VehicleStateTest : public test::VehicleLevelTest
{
protected:
    // vehicles.xml comes first because the podded vehicle uses truck_chassis and plain_part, which
    // the second file does not define. Load and refresh are two passes over the same file, and a
    // decision matrix may still be read only once over both.
    VehicleStateTest()
    {
        LoadVehicleFile("vehicles.xml");
        const std::string path = dir.file("state.xml");
        test::WriteFile(path,
                        "<Prototypes>"
                        "<Prototype Class=\"Chassis\" Name=\"priced_chassis\" ModelFile=\"chassis\" Mass=\"400\" "
                        "MaxHealth=\"100\" LoadPoints=\"NO_LP\" Durability=\"80\" Price=\"100\" />"
                        "<Prototype Class=\"Cabin\" Name=\"priced_cabin\" ModelFile=\"two\" Mass=\"50\" "
                        "Durability=\"30\" Price=\"200\" />"
                        "<Prototype Class=\"Basket\" Name=\"priced_basket\" ModelFile=\"two\" Mass=\"50\" "
                        "Durability=\"20\" Price=\"50\" />"
                        "<Prototype Class=\"TestCompoundPart\" Name=\"cabin_pod\" ModelFile=\"two\" Mass=\"20\">"
                        "<Part id=\"CABIN\" Prototype=\"priced_cabin\" />"
                        "<Part id=\"BASKET\" Prototype=\"plain_part\" /></Prototype>"
                        "<Prototype Class=\"Vehicle\" Name=\"priced\" DecisionMatrix=\"fixture.lua\">"
                        "<MainPartDescription id=\"CHASSIS\">"
                        "<PartDescription id=\"CABIN\" lpName=\"NO_LP\" />"
                        "<PartDescription id=\"BASKET\" lpName=\"NO_LP\" /></MainPartDescription>"
                        "<Parts><Part id=\"CHASSIS\" Prototype=\"priced_chassis\" />"
                        "<Part id=\"CABIN\" Prototype=\"priced_cabin\" />"
                        "<Part id=\"BASKET\" Prototype=\"priced_basket\" /></Parts></Prototype>"
                        "<Prototype Class=\"Vehicle\" Name=\"podded\" DecisionMatrix=\"missing.lua\">"
                        "<MainPartDescription id=\"CHASSIS\">"
                        "<PartDescription id=\"CABIN_SMALL_GUN\" lpName=\"NO_LP\" /></MainPartDescription>"
                        "<Parts><Part id=\"CHASSIS\" Prototype=\"truck_chassis\" />"
                        "<Part id=\"CABIN_SMALL_GUN\" Prototype=\"cabin_pod\" /></Parts></Prototype>"
                        "</Prototypes>");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // Made, taken through both post-load steps and put back at its place.
    Vehicle* Assembled(const char* prototype, const CVector& at = CVector(64, 2, 64))
    {
        Vehicle* vehicle = MakeVehicle(prototype, at);
        level->world.container->ProcessQueues();
        if (vehicle)
            vehicle->SetPositionImpl(at);
        return vehicle;
    }

    static float Distance(const CVector& a, const CVector& b) { return (a - b).Length(); }

    test::AIWorld ai;
};

// Armour damage lowers the value twice. Cabin and basket have their price scaled by their own
// durability, then the sum with the chassis price is scaled by the armour left out of 30 + 20 =
// 50. The chassis durability of 80 stays out of that divisor: with it, the second row would give
// 250 x 115 / 130, about 221, instead of 175.
TEST_F(VehicleStateTest, TheValueIsThePartsValueScaledByTheArmoursDurability)
{
    Vehicle* vehicle = Assembled("priced");
    ASSERT_TRUE(vehicle);
    Cabin* cabin = vehicle->GetOwnCabin();
    Basket* basket = vehicle->GetOwnBasket();
    ASSERT_TRUE(cabin && basket);
    struct Row
    {
        float cabin, basket;
        int value;
    } rows[] = {
        {30, 20, 350},  // whole: 100 + 200 + 50
        {15, 20, 175},  // cabin at half: (100 + 100 + 50) x 35 / 50
        {30, 10, 260},  // basket at half: (100 + 200 + 25) x 40 / 50
        {6, 4, 30},     // a fifth each: (100 + 40 + 10) x 10 / 50
        {0, 0, 0},      // no armour left
    };
    for (const Row& row : rows)
    {
        cabin->GetDurability().Value.value = row.cabin;
        basket->GetDurability().Value.value = row.basket;
        EXPECT_EQ(row.value, vehicle->GetSchwarz()) << row.cabin << " " << row.basket;
    }
}

// The matrix belongs to the manager and is reached through an index kept in the prototype, while
// the record with the current state belongs to the vehicle. If the state were kept in the shared
// matrix, the second vehicle would report Idle as well.
TEST_F(VehicleStateTest, EachVehicleRunsThePrototypesMatrixReadOnce)
{
    Vehicle* first = Assembled("priced");
    Vehicle* second = Assembled("priced", CVector(40, 2, 40));
    ASSERT_TRUE(first && second);
    const int index = ai.manager->FindMatrix(CStr("fixture.lua"));
    ASSERT_NE(AI_NONE, index);
    EXPECT_EQ(index, InfoOf<VehiclePrototypeInfo>("priced")->m_decisionMatrix);
    EXPECT_EQ(2, ai.ReadCount()) << "fixture.lua and missing.lua once each over both passes and all vehicles";
    ASSERT_TRUE(first->GetAI());
    EXPECT_EQ(ai.manager->GetMatrix(index), first->GetAI()->GetDecisionMatrix());
    EXPECT_EQ(first->GetAI()->GetDecisionMatrix(), second->GetAI()->GetDecisionMatrix());
    EXPECT_NE(first->GetAI(), second->GetAI()) << "each vehicle has a record of its own";

    first->GetAI()->AIAction(first);
    EXPECT_STREQ("Idle", first->GetAI()->GetCurrentState().name.c_str());
    EXPECT_STREQ("", second->GetAI()->GetCurrentState().name.c_str());

    // A file that does not load keeps its entry; its vehicles run nothing.
    const VehiclePrototypeInfo* podded = InfoOf<VehiclePrototypeInfo>("podded");
    ASSERT_TRUE(podded);
    EXPECT_EQ(ai.manager->FindMatrix(CStr("missing.lua")), podded->m_decisionMatrix);
    EXPECT_NE(-1, podded->m_decisionMatrix);
    Vehicle* pod = Assembled("podded", CVector(30, 2, 30));
    ASSERT_TRUE(pod);
    // The index is valid here but leads to no matrix, so code that uses a vehicle's matrix has to
    // test the pointer; an index other than -1 is not enough.
    EXPECT_EQ(nullptr, pod->GetAI()->GetDecisionMatrix());
    EXPECT_EQ(-1, InfoOf<VehiclePrototypeInfo>("plain_vehicle")->m_decisionMatrix) << "no key, no matrix";
}

// Functions are found by name and called by index with the vehicle as their object. The four
// VehicleAI functions return nothing, so an undefined result is the expected one.
TEST_F(VehicleStateTest, TheVehiclesAndThePhysicalObjectsAIFunctionsAreRegistered)
{
    Vehicle* truck = Assembled("truck", CVector(10, 3, 20));
    ASSERT_TRUE(truck);
    PhysicObj::RegisterPropertyNames();
    Vehicle::RegisterPropertyNames();
    const int count = ai.manager->GetFunctionCount();
    for (const char* name : {"VehicleAIOnDefend", "VehicleAIOnAttack", "VehicleAIOnMove", "VehicleAIOnDead"})
    {
        const int index = ai.manager->FindFunction(CStr(name));
        ASSERT_NE(AI_NONE, index) << name;
        EXPECT_EQ(AIPARAM_UNDEFINE, ai.manager->CallFunction(index, truck).GetType()) << name;
    }
    const int position = ai.manager->FindFunction(CStr("AIGetCurPos"));
    ASSERT_NE(AI_NONE, position);
    const AIParam at = ai.manager->CallFunction(position, truck);
    ASSERT_EQ(AIPARAM_VECTOR, at.GetType());
    EXPECT_LT(Distance(truck->GetPosition(), at.GetVector()), 1e-4f);
    // Registering again refreshes the entries.
    Vehicle::RegisterPropertyNames();
    PhysicObj::RegisterPropertyNames();
    EXPECT_EQ(count, ai.manager->GetFunctionCount());
}

// The rows form one sequence on the same vehicle, so their order matters: a call is judged against
// the hidden flag the previous one left. The cabin is checked too, since the updating flag has to
// be carried down to the parts.
TEST_F(VehicleStateTest, VisibilityActsOnlyWhenItChangesTheHiddenFlag)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    Cabin* cabin = truck->GetOwnCabin();
    auto updating = [](const Obj* object) { return (object->GetFlags() & OBJ_FLAG_UPDATING) != 0; };
    struct Row
    {
        bool visible;
        bool hidden;
        bool updating;
    } rows[] = {
        {true, false, true},    // shown already: nothing
        {false, true, false},   // hidden with its parts
        {false, true, false},   // hidden already: nothing
        {true, false, true},    // shown again
    };
    for (const Row& row : rows)
    {
        truck->SetVisibility(row.visible);
        EXPECT_EQ(row.hidden, truck->IsHidden()) << row.visible;
        EXPECT_EQ(row.updating, updating(truck)) << row.visible;
        EXPECT_EQ(row.updating, updating(cabin)) << row.visible;
    }
    // Showing a vehicle that is marked shown does not switch it back on.
    truck->DisableUpdating();
    // DisableUpdating cleared the updating flag but left the hidden flag alone, so a vehicle
    // stopped for another reason is not started by being shown.
    truck->SetVisibility(true);
    EXPECT_FALSE(updating(truck));
}

// The node lies 0.4 of the vehicle's height from the body position, along the vehicle's own up
// axis and not the world's. At a height of 2 that is 0.8 above the body when upright, 0.8 below it
// when upside down and 0.8 towards negative x when on its side.
TEST_F(VehicleStateTest, TheNodePositionSitsAboveTheMassCentreAlongTheVehiclesUp)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    const float height = truck->GetSize().y;
    ASSERT_GT(height, 0.1f);
    Quaternion upsideDown;
    upsideDown.FromAxisAngle(CVector(0, 0, 1), 3.14159265f);
    Quaternion onItsSide;
    onItsSide.FromAxisAngle(CVector(0, 0, 1), 1.57079633f);
    struct Row
    {
        Quaternion rotation;
        CVector up;
    } rows[] = {
        {Quaternion(), CVector(0, 1, 0)},
        {upsideDown, CVector(0, -1, 0)},
        {onItsSide, CVector(-1, 0, 0)},
    };
    for (const Row& row : rows)
    {
        truck->SetRotationImpl(row.rotation);
        const CVector expected = truck->GetBodyPosition() + row.up * (height * 0.4f);
        EXPECT_LT(Distance(expected, truck->GetNodePosition()), 1e-3f) << row.up.x << " " << row.up.y;
    }
}

// The getter chooses its source by the physics switch. The same setter call is made in both
// states, yet with the physics off the result is zero.
TEST_F(VehicleStateTest, TheVelocityIsTheBodysOnlyWhileThePhysicsMovesIt)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    truck->SetUpdatingByODE(true);
    truck->SetLinearVelocity(CVector(3, 0, 4));
    EXPECT_LT(Distance(CVector(3, 0, 4), truck->GetLinearVelocity()), 1e-4f);
    truck->SetUpdatingByODE(false);
    truck->SetLinearVelocity(CVector(3, 0, 4));
    EXPECT_LT(truck->GetLinearVelocity().Length(), 1e-6f) << "no kinematics motion yet";
}

// The draws must stay inside the range and also come within one percent of both ends: with the
// physics off, one below 0.203 and one above 0.497.
TEST_F(VehicleStateTest, TheCheckIntervalIsShorterWhileSimulated)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    struct Row
    {
        bool simulated;
        float low, high;
    } rows[] = {{true, 0.0f, 0.1f}, {false, 0.2f, 0.5f}};
    for (const Row& row : rows)
    {
        truck->SetUpdatingByODE(row.simulated);
        // A fixed seed makes the 2000 draws repeatable. With even draws, the chance that none
        // falls in a given one percent is 0.99 to the power of 2000, about two in a billion.
        EngineSrand(7);
        float lowest = 10, highest = -10;
        for (int i = 0; i < 2000; ++i)
        {
            const float interval = truck->GetRandomCheckInterval();
            lowest = std::min(lowest, interval);
            highest = std::max(highest, interval);
        }
        EXPECT_GE(lowest, row.low - 1e-6f) << row.simulated;
        EXPECT_LE(highest, row.high + 1e-5f) << row.simulated;
        EXPECT_LT(lowest, row.low + (row.high - row.low) * 0.01f) << "the range is covered";
        EXPECT_GT(highest, row.high - (row.high - row.low) * 0.01f) << "the range is covered";
    }
}

// The push is given in units of the vehicle's weight. The linear part is multiplied by the weight
// and 0.8333333, the turning part by the weight and 4: a turn of 0.5 about y ends as a torque of
// twice the weight.
TEST_F(VehicleStateTest, APushIsScaledByTheVehiclesWeight)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    truck->SetUpdatingByODE(true);
    truck->SetRotationImpl(Quaternion());
    const float weight = truck->GetTotalMass() * 9.81f;
    ASSERT_GT(weight, 100.0f);
    truck->ApplyWeightScaledPush(CVector(1, 0, -2), CVector(0, 0.5f, 0));
    // ODE adds up forces and torques in the body and clears them after a step, so they are read
    // before the world is stepped.
    const dReal* force = dBodyGetForce(truck->GetBody());
    const dReal* torque = dBodyGetTorque(truck->GetBody());
    EXPECT_NEAR(weight * 0.8333333f, force[0], weight * 1e-5f);
    EXPECT_NEAR(0.0f, force[1], 1e-3f);
    EXPECT_NEAR(-2 * weight * 0.8333333f, force[2], weight * 1e-5f);
    EXPECT_NEAR(0.0f, torque[0], 1e-3f);
    EXPECT_NEAR(weight * 2.0f, torque[1], weight * 1e-5f);
    EXPECT_NEAR(0.0f, torque[2], 1e-3f);
}

// Over 40 rounds both effects 8 and 9 have to turn up and no other; with an even choice, missing
// one of them is practically impossible. The animation set by force before the call must still be
// 8 after it.
TEST_F(VehicleStateTest, APartsDeathActionsAreAnEvenChoiceOfEffectsAndTheForcedAnimations)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    Cabin* cabin = truck->GetOwnCabin();
    std::set<int> effects;
    EngineSrand(3);
    for (int i = 0; i < 40; ++i)
    {
        cabin->SetAnimAction(8, true);
        Vehicle::PlayPartDeathActions(cabin);
        effects.insert(cabin->GetEffectAction());
        EXPECT_EQ(8, cabin->GetAnimAction());
    }
    EXPECT_EQ((std::set<int>{8, 9}), effects);
    Vehicle::PlayPartDeathActions(nullptr);
}

// The radius is 0.35 of the length of the size vector: a size of 2 by 1 by 2 has length 3 and
// gives 1.05.
TEST_F(VehicleStateTest, TheObsoleteRadiusAssertsAndStillAnswers)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    test::AssertRecorder asserts;
    EXPECT_FLOAT_EQ(truck->GetSize().Length() * 0.35f, truck->GetRadius());
    EXPECT_TRUE(asserts.Saw("obsolete"));
}

TEST_F(VehicleStateTest, TheTeamTurboAndControllerValuesAreKept)
{
    Vehicle* truck = Assembled("truck", CVector(20, 2, 30));
    ASSERT_TRUE(truck);
    EXPECT_EQ(-1, truck->GetIndexInTeam());
    EXPECT_EQ(-1, truck->GetNpcMotionControllerId());
    EXPECT_FLOAT_EQ(0.0f, truck->GetTurboThrottleTime());
    EXPECT_FLOAT_EQ(1.0f, truck->GetTurboThrottleValue());
    truck->SetIndexInTeam(3);
    truck->SetNpcMotionControllerId(41);
    truck->SetTurboThrottle(2.5f, 1.75f);
    EXPECT_EQ(41, truck->GetNpcMotionControllerId());
    EXPECT_FLOAT_EQ(2.5f, truck->GetTurboThrottleTime());
    EXPECT_FLOAT_EQ(1.75f, truck->GetTurboThrottleValue());
    // The formation reaches the vehicle through its interface.
    Obj* object = truck;
    IFormationVehicle* member = dynamic_cast<IFormationVehicle*>(object);
    ASSERT_TRUE(member);
    EXPECT_EQ(3, member->GetIndexInTeam());
    EXPECT_FLOAT_EQ(truck->GetMaxSpeed(), member->GetCruisingSpeed()) << "cruising at top speed after step 1";
    EXPECT_LT(Distance(CVector(20, 2, 30), member->GetPosition()), 1e-4f);
}

// AdjustSpeed limits the formation by its vehicles. A vehicle in its slot allows twice its
// cruising speed, which here equals its top speed; one far behind allows only once that speed.
// With a top speed of 20, the 100 set first drops to 40 and then to 20.
TEST_F(VehicleStateTest, AFormationPacesItselfByItsVehiclesCruisingSpeedAndSlots)
{
    Vehicle* truck = Assembled("truck", CVector(20, 2, 30));
    ASSERT_TRUE(truck);
    truck->SetIndexInTeam(0);
    struct DeleteFormation
    {
        void operator()(Formation* formation) const { delete formation; }
    };
    std::unique_ptr<Formation, DeleteFormation> formation(new Formation(nullptr));
    ASSERT_TRUE(formation->AddVehicle(truck));
    formation->SetPosition(truck->GetPosition());
    CVector slot, direction;
    formation->GetSlotPosition(0, 1, slot, direction);
    truck->SetPositionImpl(CVector(slot.x, 2, slot.z));
    formation->SetLinearVelocity(100.0f);
    formation->AdjustSpeed(0.1f, CVector(0, 0, 1));
    EXPECT_FLOAT_EQ(2.0f * truck->GetMaxSpeed(), formation->GetLinearVelocity()) << "twice its cruising speed";
    // 31 behind its slot the vehicle lags: the formation slows down.
    truck->SetPositionImpl(CVector(slot.x, 2, slot.z - 31.0f));
    formation->AdjustSpeed(0.1f, CVector(0, 0, 1));
    EXPECT_FLOAT_EQ(truck->GetMaxSpeed(), formation->GetLinearVelocity());
    formation->RemoveVehicle(truck);
    EXPECT_TRUE(formation->GetVehicles().empty());
}

// The pod fills the slot CABIN_SMALL_GUN and holds parts named CABIN and BASKET. GetCabin finds
// the inner cabin by its name, while GetOwnCabin looks only at the vehicle's direct parts. The
// inner BASKET is a plain part, so GetBasket returns null because the class does not fit.
TEST_F(VehicleStateTest, LookupsByNameReachIntoCompoundPartsAndTheOwnMapDoesNot)
{
    Vehicle* pod = Assembled("podded");
    ASSERT_TRUE(pod);
    CompoundVehiclePart* compound = dynamic_cast<CompoundVehiclePart*>(pod->GetPart(CStr("CABIN_SMALL_GUN")));
    ASSERT_TRUE(compound);
    Cabin* inner = dynamic_cast<Cabin*>(compound->GetParts().at(CStr("CABIN")).Part);
    ASSERT_TRUE(inner);
    // Addresses are compared as const void*, so both pointers of a row have to come from the same
    // class type; pointers to different bases of one object may differ.
    struct Row
    {
        const char* what;
        const void* found;
        const void* expected;
    } rows[] = {
        {"cabin by name", pod->GetCabin(), inner},
        {"own cabin", pod->GetOwnCabin(), nullptr},
        {"basket by name, wrong class", pod->GetBasket(), nullptr},
        {"own basket", pod->GetOwnBasket(), nullptr},
        {"chassis by name", pod->GetChassis(), pod->GetOwnChassis()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, row.found) << row.what;
    ASSERT_TRUE(pod->GetOwnChassis());
    // The state accessors read the own map: the pod's cabin counts for none.
    EXPECT_FLOAT_EQ(50.0f, pod->GetControl());
    EXPECT_FLOAT_EQ(1.0f, pod->GetControlFactor());
    EXPECT_FLOAT_EQ(0.0f, pod->GetArmourMaxDurability());
    EXPECT_FLOAT_EQ(100.0f, pod->GetHealth());
}

// A failed search does not stop the switch: the failure is logged, the physics starts all the same
// and the vehicle stays at 64, 64.
TEST_F(VehicleStateTest, NoFreePlaceWhenThePhysicsComesOnIsLogged)
{
    Vehicle* truck = Assembled("truck");
    ASSERT_TRUE(truck);
    truck->SetUpdatingByODE(false);
    // The map is filled only after the vehicle has been assembled, so that the search fails at the
    // switch under test and not earlier.
    Map blocked;
    blocked.Create(16, 16, 128, 128);
    blocked.Fill(255);
    blocked.SetInstance();
    test::KernelLog log;
    truck->SetUpdatingByODE(true);
    EXPECT_TRUE(log.Contains("Error: couldn't find valid position for "));
    EXPECT_TRUE(log.Contains(" when enabling physics"));
    EXPECT_TRUE(truck->IsUpdatingByODE()) << "the physics comes on where the vehicle is";
    EXPECT_NEAR(64.0f, truck->GetPosition().x, 1e-3f);
    EXPECT_NEAR(64.0f, truck->GetPosition().z, 1e-3f);
}

}  // namespace
