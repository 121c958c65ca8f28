// A vehicle's prototype, its part lookups and state accessors, the mode
// counters, the health and fuel modifiers, its children and properties.
#include "VehicleTestSupport.h"

#include "Server/Modifier.h"
#include "Server/Objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds vehicles from the prototypes in vehicles.xml and checks how a vehicle answers through its
// parts. Health and fuel live in the chassis and control in the cabin, so the vehicle's getters,
// properties and modifiers reach into those parts and need an answer when one is absent. Most
// tests compare truck, which has the main parts, with chassisless, which has no chassis or cabin.
// Tables of cases run through the same calls, and the modifier table makes a new vehicle for each
// row so that changes do not add up.
class VehicleTest : public test::VehicleLevelTest
{
protected:
    VehicleTest() { LoadVehicleFile("vehicles.xml"); }
    // Builds a modifier that carries a float amount; the property name is passed on as written, so
    // capitals reach ApplyModifier unchanged.
    static Modifier Change(const char* property, int operation, float amount)
    {
        AIParam value;
        value.SetFloat(amount);
        Modifier modifier;
        modifier.Set(CStr(property), operation, value);
        return modifier;
    }
};

// plain_vehicle pins the defaults and truck the values read from its keys. For prototype and
// matrix ids, -1 stands for none.
TEST_F(VehicleTest, ThePrototypeKeysLoadWithTheirDefaults)
{
    const VehiclePrototypeInfo* plain = InfoOf<VehiclePrototypeInfo>("plain_vehicle");
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(1.0f, plain->m_diffRatio);
    EXPECT_FLOAT_EQ(1.0f, plain->m_maxEngineRpm);
    EXPECT_FLOAT_EQ(0.006f, plain->m_selfBrakingCoeff);
    EXPECT_FLOAT_EQ(1.0f, plain->m_takingRadius);
    EXPECT_EQ(200, plain->GetPriority());
    EXPECT_FLOAT_EQ(-1.0f, plain->m_cameraHeight);
    EXPECT_FLOAT_EQ(25.0f, plain->m_cameraMaxDist);
    for (const CStr& effect : plain->m_destroyEffects)
        EXPECT_EQ("ET_PS_VEH_EXP", std::string(effect.c_str()));
    EXPECT_TRUE(plain->m_wheels.empty());
    EXPECT_EQ(-1, plain->m_blastWavePrototypeId);
    EXPECT_EQ(-1, plain->m_decisionMatrix);
    EXPECT_FLOAT_EQ(0.0f, plain->m_additionalWheelsHover);
    EXPECT_FALSE(plain->m_visibleInEncyclopedia);

    const VehiclePrototypeInfo* truck = InfoOf<VehiclePrototypeInfo>("truck");
    ASSERT_TRUE(truck);
    EXPECT_FLOAT_EQ(3.5f, truck->m_diffRatio);
    EXPECT_FLOAT_EQ(4000.0f, truck->m_maxEngineRpm);
    EXPECT_FLOAT_EQ(1500.0f, truck->m_lowGearShiftLimit);
    EXPECT_FLOAT_EQ(3500.0f, truck->m_highGearShiftLimit);
    EXPECT_FLOAT_EQ(2.0f, truck->m_steeringSpeed);
    EXPECT_EQ("truck_matrix", std::string(truck->m_decisionMatrixName.c_str()));
    EXPECT_FLOAT_EQ(6.0f, truck->m_takingRadius);
    EXPECT_EQ(150, truck->GetPriority());
    EXPECT_EQ("horn", std::string(truck->m_hornSound.c_str()));
    // Effects are replaced one entry at a time: entry 1 has the truck's own effect, while entry 2
    // keeps the default that plain_vehicle shows throughout.
    EXPECT_EQ("ET_PS_BIG_EXP", std::string(truck->m_destroyEffects[1].c_str()));
    EXPECT_EQ("ET_PS_VEH_EXP", std::string(truck->m_destroyEffects[2].c_str()));
    EXPECT_FLOAT_EQ(0.1f, truck->m_additionalWheelsHover);
    EXPECT_FLOAT_EQ(0.5f, truck->m_driftCoeff);
    EXPECT_FLOAT_EQ(2.0f, truck->m_pressingForce);
}

// Wheels name their prototype in the data and get its id only after loading, so a wheel may be
// defined later than the vehicle that uses it. A name that is never found leaves -1, which users
// of the id have to expect. The copy replaces the priority, 90 instead of 150, and inherits the
// rest checked here.
TEST_F(VehicleTest, WheelEntriesReadTheirSteeringAndResolveTheirNamesAfterLoading)
{
    const VehiclePrototypeInfo* truck = InfoOf<VehiclePrototypeInfo>("truck");
    const int wheel = level->prototypes.GetPrototypeId(CStr("truck_wheel"));
    ASSERT_NE(-1, wheel);
    const int steering[] = {1, 1, 0, -1};  // "Correct" is not "correct"
    ASSERT_EQ(4u, truck->m_wheels.size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(steering[i], truck->m_wheels[i].m_steering) << i;
        EXPECT_EQ(wheel, truck->m_wheels[i].m_prototypeId) << i;
    }
    EXPECT_EQ(wheel, truck->m_blastWavePrototypeId);
    const VehiclePrototypeInfo* three = InfoOf<VehiclePrototypeInfo>("three_wheeler");
    EXPECT_EQ(-1, three->m_wheels[1].m_prototypeId) << "an unknown wheel stays unresolved";

    const VehiclePrototypeInfo* copy = InfoOf<VehiclePrototypeInfo>("truck_copy");
    ASSERT_TRUE(copy);
    EXPECT_EQ(4u, copy->m_wheels.size()) << "an inherited prototype keeps its parent's wheels";
    EXPECT_EQ(90, copy->GetPriority());
    EXPECT_FLOAT_EQ(3.5f, copy->m_diffRatio);
    EXPECT_TRUE(copy->FindDescription(CStr("BASKET")));
}

// An inherited vehicle takes its parent's wheels, so a list of its own is refused rather than
// merged. The prototype is not kept: looking it up afterwards gives null.
TEST_F(VehicleTest, AnInheritedPrototypeWithWheelsOfItsOwnIsAFatalDataError)
{
    const std::string path = dir.file("inherited.xml");
    test::WriteFile(path, "<Prototypes><Prototype Class=\"Vehicle\" Name=\"truck_mk2\" ParentPrototype=\"truck\">"
                          "<Wheels><Wheel Prototype=\"truck_wheel\" /></Wheels></Prototype></Prototypes>");
    test::AssertRecorder asserts;
    test::KernelLog log;
    level->prototypes.LoadPrototypes(path.c_str());
    EXPECT_TRUE(log.Contains("Error: wheels info is present for inherited vehicle 'truck_mk2'"));
    EXPECT_TRUE(log.Contains("Critical error, see log"));
    EXPECT_EQ(nullptr, InfoOf<VehiclePrototypeInfo>("truck_mk2"));
}

// The truck's numbers come from its parts. Without a chassis the same getters answer zero and the
// fuel range is null, so callers may ask for values freely but have to test a range pointer. Zero
// health also counts as exhausted.
TEST_F(VehicleTest, PartLookupsAnswerOnlyPartsOfTheirClass)
{
    Vehicle* truck = MakeVehicle("truck");
    ASSERT_TRUE(truck);
    EXPECT_TRUE(truck->GetChassis());
    EXPECT_EQ(truck->GetChassis(), truck->GetOwnChassis());
    EXPECT_TRUE(truck->GetCabin());
    EXPECT_TRUE(truck->GetBasket());
    EXPECT_FLOAT_EQ(100.0f, truck->GetHealth());
    EXPECT_FLOAT_EQ(100.0f, truck->GetMaxHealth());
    EXPECT_FLOAT_EQ(50.0f, truck->GetFuel());
    EXPECT_FLOAT_EQ(50.0f, truck->GetMaxFuel());
    // The range is the chassis's own object and not a copy, so a write through this pointer
    // changes the chassis.
    EXPECT_EQ(&truck->GetChassis()->GetHealth(), truck->GetHealthRange());
    EXPECT_FALSE(truck->IsHealthExhausted());
    EXPECT_FLOAT_EQ(50.0f, truck->GetArmourDurability());
    EXPECT_FLOAT_EQ(50.0f, truck->GetArmourMaxDurability());
    EXPECT_FLOAT_EQ(10.0f, truck->GetArmourDurCoeff(2));
    EXPECT_FLOAT_EQ(20.0f, truck->GetMaxSpeed());
    EXPECT_FLOAT_EQ(900.0f, truck->GetMaxTorque());

    Vehicle* chassisless = MakeVehicle("chassisless");
    ASSERT_TRUE(chassisless);
    EXPECT_EQ(nullptr, chassisless->GetChassis());
    EXPECT_EQ(nullptr, chassisless->GetCabin());
    EXPECT_FLOAT_EQ(0.0f, chassisless->GetHealth());
    EXPECT_FLOAT_EQ(0.0f, chassisless->GetFuel());
    EXPECT_EQ(nullptr, chassisless->GetFuelRange());
    EXPECT_TRUE(chassisless->IsHealthExhausted());
    EXPECT_TRUE(chassisless->IsWithoutHealth());
    EXPECT_FLOAT_EQ(1.0f, chassisless->GetControlFactor()) << "no cabin counts as control 50";
    EXPECT_FLOAT_EQ(0.0f, chassisless->GetMaxTorque());
    EXPECT_FLOAT_EQ(0.0f, chassisless->GetArmourDurability());
}

// The asserted condition holds for a null part, for another slot or for a part of the right class,
// so a plain part in a main slot breaks it. The refused part is never attached, which is why one
// part serves the three rounds, and the old chassis and cabin stay in place.
TEST_F(VehicleTest, APartOfTheWrongClassInAMainSlotIsRefused)
{
    Vehicle* truck = MakeVehicle("truck");
    VehiclePart* plain = CreatePart("plain_part");
    Chassis* chassis = truck->GetChassis();
    const struct
    {
        const char* slot;
        const char* kind;
    } cases[] = {{"CHASSIS", "Chassis"}, {"CABIN", "Cabin"}, {"BASKET", "Basket"}};
    for (const auto& c : cases)
    {
        test::AssertRecorder asserts;
        truck->SetPart(CStr(c.slot), plain, false);
        EXPECT_TRUE(asserts.Saw(std::string("!vehiclePart || partName != ") + c.slot +
                                " || IS_KIND_OF( vehiclePart, " + c.kind + " )"))
            << c.slot;
    }
    EXPECT_EQ(chassis, truck->GetChassis());
    EXPECT_TRUE(truck->GetCabin());
}

// Entries are counted, so overlapping causes of one mode do not end it early. The count runs 2, 1,
// 0, and the extra leave keeps it at 0. If it fell to -1, the next enter would only bring it back
// to 0 and the mode would stay off.
TEST_F(VehicleTest, ModeCountersStopAtZero)
{
    Vehicle* truck = MakeVehicle("truck");
    struct Mode
    {
        void (Vehicle::*enter)();
        void (Vehicle::*leave)();
        bool (Vehicle::*is)() const;
    };
    const Mode modes[] = {{&Vehicle::EnterStoppage, &Vehicle::LeaveStoppage, &Vehicle::IsInStoppageMode},
                          {&Vehicle::EnterOilMode, &Vehicle::LeaveOilMode, &Vehicle::IsOnOilMode},
                          {&Vehicle::EnterSmokeScreen, &Vehicle::LeaveSmokeScreen, &Vehicle::IsInSmokeScreenMode}};
    for (const Mode& mode : modes)
    {
        (truck->*mode.enter)();
        (truck->*mode.enter)();
        (truck->*mode.leave)();
        EXPECT_TRUE((truck->*mode.is)()) << "one entry left";
        (truck->*mode.leave)();
        (truck->*mode.leave)();
        EXPECT_FALSE((truck->*mode.is)()) << "an unmatched leave ends the mode";
        (truck->*mode.enter)();
        EXPECT_TRUE((truck->*mode.is)()) << "and the next entry counts again";
        (truck->*mode.leave)();
    }
}

// The factor is 1.5 - control / 100 with the control held between 0 and 100: 80 gives 0.7, 150
// counts as 100 and gives 0.5, and -20 counts as 0 and gives 1.5.
TEST_F(VehicleTest, TheControlFactorFollowsTheCabinsControl)
{
    Vehicle* truck = MakeVehicle("truck");
    const struct
    {
        float control;
        float factor;
    } cases[] = {{50, 1.0f}, {0, 1.5f}, {100, 0.5f}, {150, 0.5f}, {-20, 1.5f}, {80, 0.7f}};
    for (const auto& c : cases)
    {
        AIParam value;
        value.SetFloat(c.control);
        truck->GetCabin()->SetPropertyById(PropertyIds::Control, value);
        EXPECT_NEAR(c.factor, truck->GetControlFactor(), 1e-6f) << c.control;
    }
}

// Each row starts with health 95 of 100 and fuel 50 of 50. MO_DIV takes a share of the maximum and
// not of the value: 95 - 0.5 x 100 = 45. MO_MULT adds a share: 100 + 0.1 x 100 = 110 for the
// maximum, while the health stays at 95. Lowering the fuel maximum by 30 leaves 20 and pulls the
// value down from 50.
TEST_F(VehicleTest, ModifiersReachTheChassisHealthAndFuel)
{
    const struct
    {
        const char* property;
        int operation;
        float amount;
        float health, maxHealth, fuel, maxFuel;
    } cases[] = {
        {"hp", MO_ADD, 10, 100, 100, 50, 50},      // from 95: clamped at the maximum
        {"HP", MO_SUB, 20, 75, 100, 50, 50},       // capitals reach the same property
        {"hp", MO_DIV, 0.5f, 45, 100, 50, 50},     // half the maximum away
        {"maxhp", MO_MULT, 0.1f, 95, 110, 50, 50}, // a tenth of itself more
        {"fuel", MO_SET, 0, 95, 100, 0, 50},
        {"fuel", MO_BACK, 0, 95, 100, 50, 50},     // "^" fills the tank
        {"maxfuel", MO_SUB, 30, 95, 100, 20, 20},  // the value follows the maximum down
    };
    for (const auto& c : cases)
    {
        Vehicle* truck = MakeVehicle("truck");
        AIParam start;
        start.SetFloat(95);
        truck->GetChassis()->SetPropertyById(PropertyIds::Health, start);
        // The tank starts full, so without lowering the fuel to 3 first the row could not show
        // that MO_BACK does anything.
        if (c.operation == MO_BACK)
        {
            start.SetFloat(3);
            truck->GetChassis()->SetPropertyById(PropertyIds::Fuel, start);
        }
        EXPECT_TRUE(truck->ApplyModifier(Change(c.property, c.operation, c.amount))) << c.property;
        EXPECT_NEAR(c.health, truck->GetHealth(), 1e-4f) << c.property << " " << c.operation;
        EXPECT_NEAR(c.maxHealth, truck->GetMaxHealth(), 1e-4f) << c.property << " " << c.operation;
        EXPECT_NEAR(c.fuel, truck->GetFuel(), 1e-4f) << c.property << " " << c.operation;
        EXPECT_NEAR(c.maxFuel, truck->GetMaxFuel(), 1e-4f) << c.property << " " << c.operation;
    }
    // False means that the vehicle does not know the property; the next test shows that a known
    // one without its chassis still returns true.
    EXPECT_FALSE(MakeVehicle("truck")->ApplyModifier(Change("armour", MO_ADD, 1)));
}

// A known property counts as handled even when there is no chassis to change, so the result alone
// does not tell that nothing happened. The log names the property and the vehicle instead.
TEST_F(VehicleTest, ModifiersOnAVehicleWithoutChassisAreTakenAndLogged)
{
    Vehicle* chassisless = MakeVehicle("chassisless");
    for (const char* property : {"hp", "maxhp", "fuel", "maxfuel"})
    {
        test::KernelLog log;
        EXPECT_TRUE(chassisless->ApplyModifier(Change(property, MO_ADD, 5))) << property;
        EXPECT_TRUE(log.Contains(std::string("modifier '") + property + "'")) << property;
        EXPECT_TRUE(log.Contains(chassisless->Describe().c_str())) << property;
    }
    EXPECT_FLOAT_EQ(0.0f, chassisless->GetHealth());
}

// Writing changes only the vehicle's current value. After 7.5 is set, the default is still 0.5 for
// the drift and 0 for the radius. GetDriftCoeff at the end shows that the property and the getter
// share one value.
TEST_F(VehicleTest, DriftAndAntiMissilePropertiesWriteAndRead)
{
    Vehicle* truck = MakeVehicle("truck");
    const struct
    {
        const char* name;
        int id;
        float defaultValue;
    } cases[] = {{"DriftCoeff", PropertyIds::DriftCoeff, 0.5f},
                 {"GadgetAntiMissileRadius", PropertyIds::GadgetAntiMissileRadius, 0.0f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.id, truck->GetPropertyTable()->GetPropertyId(c.name));
        AIParam value;
        EXPECT_TRUE(truck->GetPropertyValueById(c.id, value));
        EXPECT_FLOAT_EQ(c.defaultValue, value.AsFloat()) << c.name;
        value.SetFloat(7.5f);
        EXPECT_TRUE(truck->SetPropertyById(c.id, value));
        AIParam read;
        truck->GetPropertyValueById(c.id, read);
        EXPECT_FLOAT_EQ(7.5f, read.AsFloat()) << c.name;
        truck->GetDefaultPropertyValueById(c.id, read);
        EXPECT_FLOAT_EQ(c.defaultValue, read.AsFloat()) << c.name;
    }
    EXPECT_FLOAT_EQ(7.5f, truck->GetDriftCoeff());
}

// The vehicle looks along positive z, and the angle grows towards positive x: (1, 0, 1) gives a
// quarter of pi, its mirror image the negative. A point 0.005 away gives angle 0 and counts as
// inside the sector. Straight behind, the expected angle is about 0.0014 short of pi, and the
// tolerance of 1e-4 would not accept pi itself.
TEST_F(VehicleTest, AngleToPointAndTheFrontSector)
{
    Vehicle* truck = MakeVehicle("truck", CVector(0, 0, 0));
    truck->SetPosition(CVector(0, 0, 0));
    level->world.container->ProcessQueues();
    const struct
    {
        CVector point;
        float angle;
        bool outside;
    } cases[] = {{CVector(1, 0, 1), 0.7853982f, true},
                 {CVector(-1, 0, 1), -0.7853982f, true},
                 {CVector(0.1f, 0, 1), 0.0996687f, false},
                 {CVector(0.005f, 0, 0), 0.0f, false},
                 {CVector(0, 0, -5), 3.1401691f, true}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.angle, truck->GetAngleToPoint(c.point), 1e-4f) << c.point.x << " " << c.point.z;
        EXPECT_EQ(c.outside, truck->IsPointOutsideFrontSector(c.point)) << c.point.x << " " << c.point.z;
    }
}

TEST_F(VehicleTest, ThrottleBeyondItsLimitIsRefusedAndBrakingHardFollowsTheSelfBraking)
{
    Vehicle* truck = MakeVehicle("truck");
    truck->SetThrottle(1.1f, true);
    EXPECT_FLOAT_EQ(1.1f, truck->GetThrottle());
    test::KernelLog log;
    truck->SetThrottle(-1.1000001f, true);
    EXPECT_FLOAT_EQ(1.1f, truck->GetThrottle());
    EXPECT_TRUE(log.Contains("Error: throttle too large for "));
    EXPECT_FALSE(truck->IsBrakingHard());
}

}  // namespace
