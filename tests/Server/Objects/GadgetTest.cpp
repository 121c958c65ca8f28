// Gadgets: reading the modification entries, the arithmetic of putting a
// change on and taking it off, and which parts of a vehicle a gadget
// reaches.
#include "Guns/GunTestSupport.h"
#include "support/TestSupport.h"

#include "Server/Objects/Chassis.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::TestLauncher;

// Checks how gadget entries are parsed into a target, a property and a value, how a change is put
// on and taken off again, and which parts of a vehicle it reaches. The fixture loads the gun
// prototypes and then the gadget prototypes into a level, and its helpers build a truck with
// chosen guns and read or write properties by id. Parsing and arithmetic are tested on single
// modifications applied to one object, reach on whole gadgets applied to a truck. The tests
// compare values before, during and after a change, since applying with false has to restore what
// applying with true altered.
std::string GadgetData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/gadgets/" + name;
}

class GadgetTest : public test::GunLevelTest
{
protected:
    GadgetTest()
    {
        // The fixture is built anew for each test, so the class is registered only when the kernel
        // does not know it yet.
        if (!g_Kernel->FindClass(CStr("Gadget")))
            g_Kernel->RegisterClass(Gadget::GetStaticClass());
        Gadget::RegisterPropertyNames();
        LoadGunFile("guns.xml");
        const std::string path = GadgetData("gadgets.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // Gadgets come from their prototypes here, because neither the class record nor Clone gives
    // one (see the last test).
    Gadget* MakeGadget(const char* prototype) { return level->Create<Gadget>(prototype); }
    // Reads the current value as a float, which suits the damages, ranges and maxima tested here.
    // The integer ChargeSize is read directly with AsInt instead.
    static float Value(Obj* object, int id) { return object->GetPropertyById(id).AsFloat(); }
    static void Set(Obj* object, int id, float value)
    {
        AIParam param;
        param.SetFloat(value);
        object->SetPropertyById(id, param);
    }
    // The gadget truck with the named guns in its slots.
    Vehicle* Truck(const std::vector<std::pair<const char*, const char*>>& guns)
    {
        // A vehicle that could not be made is passed on as null, so callers assert on the result
        // before they use it.
        Vehicle* truck = MakeVehicle("gadget_truck");
        if (!truck)
            return nullptr;
        for (const auto& slot : guns)
            truck->SetNewPart(CStr(slot.first), CStr(slot.second));
        // The container's queues are run once after all slots are filled, so the tests start from
        // a truck with no queued work left over from its parts.
        level->world.container->ProcessQueues();
        return truck;
    }
    // Null when the truck has no such part or the part is of another class.
    Chassis* ChassisOf(Vehicle* truck) { return dynamic_cast<Chassis*>(truck->GetPart(CStr("CHASSIS"))); }
};

// ---- parsing

struct ParseCase
{
    // One row: the entry's text and every field that parsing it must leave behind. The fields hold
    // for faulty entries too, as parsing goes on after a failed assertion.
    const char* entry;
    // 0 is the vehicle itself, 1 the parts of a resource type, 2 the guns of a firing type.
    int kind;
    const char* resource;  // the resource type's name, or null for -1
    // Stays 0 when the entry does not choose by firing type. An unknown name such as Flamer still
    // gives kind 2, with 13 here.
    int firingType;
    const char* property;
    // 0 is a percentage kept as a fraction, so 15 becomes 0.15. 1 is a flat amount after +=, kept
    // as the text that was read, so 30 stays "30".
    int operation;
    float floatValue;       // operation 0
    const char* textValue;  // operation 1
    const char* assertion;  // expected assertion, or null
    bool warning;           // the unknown firing type line
};

// Three tokens make a percentage and four an addition. Brackets and commas only separate, so
// "(Rocket, Damage, 20)" has three tokens as well. With five tokens the count is reported but the
// first three are still used; with two nothing is stored; and "-=" is reported and then read as an
// addition of 30.
TEST_F(GadgetTest, ParsesEntriesIntoTargetPropertyAndValue)
{
    const ParseCase cases[] = {
        {"VEHICLE DriftCoeff += 30", 0, nullptr, 0, "DriftCoeff", 1, 0, "30", nullptr, false},
        {"LIGHT_GUN FiringRange 15", 1, "LIGHT_GUN", 0, "FiringRange", 0, 0.15f, nullptr, nullptr, false},
        {"(Rocket, Damage, 20)", 2, nullptr, 5, "Damage", 0, 0.2f, nullptr, nullptr, false},
        {"Cannon Damage 20 extra words", 2, nullptr, 1, "Damage", 0, 0.2f, nullptr,
         "tokens.size() == 3 || tokens.size() == 4", false},
        {"VEHICLE DriftCoeff -= 30", 0, nullptr, 0, "DriftCoeff", 1, 0, "30", "tokens[ 2 ] == PLUS", false},
        {"Flamer Damage 20", 2, nullptr, 13, "Damage", 0, 0.2f, nullptr, nullptr, true},
        {"VEHICLE DriftCoeff", 0, nullptr, 0, "", 0, 0, nullptr, "tokens.size() == 3 || tokens.size() == 4", false},
    };
    GadgetPrototypeInfo* owner = InfoOf<GadgetPrototypeInfo>("cannon_damage");
    ASSERT_NE(owner, nullptr);
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // The recorder and the log live for one row only, so an assertion or warning from an
        // earlier entry cannot satisfy or spoil a later one.
        test::AssertRecorder asserts;
        test::KernelLog log;
        GadgetModification modification;
        modification.Parse(CStr(c.entry), owner);
        EXPECT_EQ(modification.m_targetKind, c.kind);
        // -1 stands for no resource type. A named one is looked up by name, so the table does not
        // depend on the order in which the types were loaded.
        EXPECT_EQ(modification.m_resourceType, c.resource ? types.GetResourceId(CStr(c.resource)) : -1);
        EXPECT_EQ(modification.m_firingType, c.firingType);
        EXPECT_STREQ(modification.m_property.c_str(), c.property);
        EXPECT_EQ(modification.m_operation, c.operation);
        // An empty property marks an entry that was given up, and its value must then have no type
        // at all.
        if (c.property[0] == 0)
            EXPECT_EQ(modification.m_value.GetType(), AIPARAM_UNDEFINE);
        else if (c.operation == 0)
        {
            EXPECT_EQ(modification.m_value.GetType(), AIPARAM_FLOAT);
            EXPECT_FLOAT_EQ(modification.m_value.AsFloat(), c.floatValue);
        }
        else
        {
            EXPECT_EQ(modification.m_value.GetType(), AIPARAM_STRING);
            EXPECT_STREQ(modification.m_value.ToString().c_str(), c.textValue);
        }
        if (c.assertion)
            EXPECT_TRUE(asserts.Saw(c.assertion));
        else
            EXPECT_TRUE(asserts.expressions().empty());
        // Compared with the flag rather than just expected, so the row fails as well when a known
        // firing type or another target draws the warning.
        EXPECT_EQ(log.Contains("Warning: Unknown firing type: 'Flamer' for GadgetPrototypeInfo name = 'cannon_damage'"),
                  c.warning);
    }
}

// Covers the keys of loaded prototypes and then a prototype built in memory, whose list holds one
// entry that is too short and one good one.
TEST_F(GadgetTest, PrototypeKeysAndShortEntriesAddNothing)
{
    GadgetPrototypeInfo* cannon = InfoOf<GadgetPrototypeInfo>("cannon_damage");
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->GetBasePrice(), 250u);
    EXPECT_STREQ(cannon->m_modelFile.c_str(), "box");
    EXPECT_EQ(cannon->m_skinNum, 2);
    EXPECT_FALSE(cannon->m_isUpdating);
    ASSERT_EQ(cannon->m_modifications.size(), 1u);
    GadgetPrototypeInfo* negative = InfoOf<GadgetPrototypeInfo>("negative_price");
    ASSERT_NE(negative, nullptr);
    // A negative price in the file is read as 0, not wrapped round to a huge unsigned number.
    EXPECT_EQ(negative->GetBasePrice(), 0u);
    EXPECT_TRUE(negative->m_isUpdating);
    EXPECT_TRUE(negative->m_modifications.empty());

    // Loaded on its own from a document made here, so the faulty entry does not have to stand in
    // the shared fixture file.
    GadgetPrototypeInfo info;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Prototype"));
    element->SetAttribute("Class", "Gadget");
    element->SetAttribute("Name", "short");
    // The semicolon parts the entries. "VEHICLE DriftCoeff" has two tokens and is dropped, "Cannon
    // Damage 5" has three and stays.
    element->SetAttribute("Modifications", "VEHICLE DriftCoeff; Cannon Damage 5");
    test::AssertRecorder asserts;
    // A short entry does not fail the load: the prototype is accepted with the entries that are
    // left.
    ASSERT_TRUE(info.LoadFromXML(doc.get(), element.get()));
    EXPECT_TRUE(asserts.Saw("tokens.size() == 3 || tokens.size() == 4"));
    ASSERT_EQ(info.m_modifications.size(), 1u);
    EXPECT_STREQ(info.m_modifications[0].m_property.c_str(), "Damage");
}

// ---- arithmetic

TEST_F(GadgetTest, PercentageIsTakenOfTheDefaultAndRestores)
{
    Vehicle* truck = Truck({});
    ASSERT_NE(truck, nullptr);
    Chassis* chassis = ChassisOf(truck);
    ASSERT_NE(chassis, nullptr);
    GadgetModification modification;
    modification.Parse(CStr("VEHICLE MaxFuel 10"), nullptr);
    Set(chassis, PropertyIds::MaxFuel, 120);  // default 100
    ASSERT_TRUE(modification.ApplyTo(chassis, true));
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::MaxFuel), 130);
    ASSERT_TRUE(modification.ApplyTo(chassis, false));
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::MaxFuel), 120);
}

// A change to MaxHealth has to move Health along with it, and taking it off has to bring both
// back. The two operations carry Health in different ways.
TEST_F(GadgetTest, MaximumCarriesItsCurrentValue)
{
    Vehicle* truck = Truck({});
    ASSERT_NE(truck, nullptr);
    Chassis* chassis = ChassisOf(truck);
    ASSERT_NE(chassis, nullptr);
    // Half of the maximum, so that a shift by the amount and a scaling by the ratio give different
    // results.
    Set(chassis, PropertyIds::Health, 250);  // of 500

    GadgetModification addition;
    addition.Parse(CStr("VEHICLE MaxHealth += 100"), nullptr);
    ASSERT_TRUE(addition.ApplyTo(chassis, true));
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::MaxHealth), 600);
    // An addition moves both by the same 100: 500 to 600 and 250 to 350.
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::Health), 350);
    ASSERT_TRUE(addition.ApplyTo(chassis, false));
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::MaxHealth), 500);
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::Health), 250);

    GadgetModification percentage;
    percentage.Parse(CStr("VEHICLE MaxHealth 10"), nullptr);
    ASSERT_TRUE(percentage.ApplyTo(chassis, true));
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::MaxHealth), 550);
    // A percentage keeps the ratio: the maximum grows from 500 to 550 and half of it is 275.
    // Adding the full 50 would give 300.
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::Health), 275);
    ASSERT_TRUE(percentage.ApplyTo(chassis, false));
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::MaxHealth), 500);
    EXPECT_FLOAT_EQ(Value(chassis, PropertyIds::Health), 250);
}

// A change that cannot be made returns false and logs why, and it must leave the property as it
// was.
TEST_F(GadgetTest, UnknownAndNonFloatPropertiesLogAndChangeNothing)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    ASSERT_NE(gun, nullptr);
    // ChargeSize is an integer property, so the addition is refused even though the gun has it.
    const int charge = gun->GetPropertyById(PropertyIds::ChargeSize).AsInt();
    test::KernelLog log;
    GadgetModification nonFloat;
    nonFloat.Parse(CStr("Cannon ChargeSize += 2"), nullptr);
    EXPECT_FALSE(nonFloat.ApplyTo(gun, true));
    EXPECT_EQ(gun->GetPropertyById(PropertyIds::ChargeSize).AsInt(), charge);
    EXPECT_TRUE(log.Contains("Error: attempt to apply gadget to non-float property 'ChargeSize' of "));
    GadgetModification unknown;
    unknown.Parse(CStr("Cannon NoSuchProperty += 2"), nullptr);
    EXPECT_FALSE(unknown.ApplyTo(gun, true));
    EXPECT_TRUE(log.Contains("Error: attempt to apply gadget for property 'NoSuchProperty' of "));
    // A null object is refused by the same return value.
    EXPECT_FALSE(unknown.ApplyTo(nullptr, true));
}

// ---- reach

TEST_F(GadgetTest, FiringTypeReachesMatchingGunsAndCompoundMembers)
{
    // twin: gun_timeline (Cannon, Damage 10) and gun_endless (Cannon, 15).
    Vehicle* truck = Truck({{"GUN_FRONT", "gun_timeline"}, {"GUN_BACK", "gun_machinegun"}, {"TWIN", "twin"}});
    ASSERT_NE(truck, nullptr);
    Gun* cannon = PartOf<Gun>(truck, "GUN_FRONT");
    Gun* machineGun = PartOf<Gun>(truck, "GUN_BACK");
    CompoundGun* twin = PartOf<CompoundGun>(truck, "TWIN");
    ASSERT_TRUE(cannon && machineGun && twin);
    ASSERT_EQ(twin->GetGuns().size(), 2u);
    // Read from the gun and not written as a number, since the test only needs it to stay the
    // same.
    const float machineDamage = Value(machineGun, PropertyIds::Damage);
    Gadget* gadget = MakeGadget("cannon_damage");
    ASSERT_NE(gadget, nullptr);
    IGadget* slot = gadget;

    slot->ApplyTo(truck, true);
    EXPECT_FLOAT_EQ(Value(cannon, PropertyIds::Damage), 12);
    // The members of a compound gun are reached one by one, each with a fifth of its own damage:
    // 10 becomes 12 and 15 becomes 18.
    EXPECT_FLOAT_EQ(Value(twin->GetGuns()[0], PropertyIds::Damage), 12);
    EXPECT_FLOAT_EQ(Value(twin->GetGuns()[1], PropertyIds::Damage), 18);
    EXPECT_FLOAT_EQ(Value(machineGun, PropertyIds::Damage), machineDamage);

    // Taking the gadget off walks the same guns, so each member returns to its own value and not
    // to a common one.
    slot->ApplyTo(truck, false);
    EXPECT_FLOAT_EQ(Value(cannon, PropertyIds::Damage), 10);
    EXPECT_FLOAT_EQ(Value(twin->GetGuns()[0], PropertyIds::Damage), 10);
    EXPECT_FLOAT_EQ(Value(twin->GetGuns()[1], PropertyIds::Damage), 15);
}

TEST_F(GadgetTest, ResourceTypeReachesPartsOfItsKind)
{
    // gun_timeline is a LIGHT_GUN (FiringRange 50); gun_machinegun has no type.
    Vehicle* truck = Truck({{"GUN_FRONT", "gun_timeline"}, {"GUN_BACK", "gun_machinegun"}});
    ASSERT_NE(truck, nullptr);
    Gun* typed = PartOf<Gun>(truck, "GUN_FRONT");
    Gun* untyped = PartOf<Gun>(truck, "GUN_BACK");
    ASSERT_TRUE(typed && untyped);
    // The gun without a resource type has to keep its range, so the value is noted before the
    // gadget is applied.
    const float untypedRange = Value(untyped, PropertyIds::FiringRange);
    Gadget* gadget = MakeGadget("light_gun_range");
    ASSERT_NE(gadget, nullptr);
    gadget->ApplyTo(truck, true);
    EXPECT_FLOAT_EQ(Value(typed, PropertyIds::FiringRange), 55);
    EXPECT_FLOAT_EQ(Value(untyped, PropertyIds::FiringRange), untypedRange);
    // A part that leaves its slot loses the change; its successor gets it.
    IGadget* slot = gadget;
    // Only the one part is given, not the truck: its range falls from 55 back to 50.
    slot->ApplyToPart(typed, false);
    EXPECT_FLOAT_EQ(Value(typed, PropertyIds::FiringRange), 50);
}

// The gadget changes the vehicle and also names parts that this truck lacks. The missing parts
// must not stop the change to the vehicle, and the machine gun must stay untouched.
TEST_F(GadgetTest, VehicleWithoutMatchingPartsChangesOnlyItself)
{
    Vehicle* truck = Truck({{"GUN_BACK", "gun_machinegun"}});
    ASSERT_NE(truck, nullptr);
    Gun* machineGun = PartOf<Gun>(truck, "GUN_BACK");
    ASSERT_NE(machineGun, nullptr);
    const float drift = Value(truck, PropertyIds::DriftCoeff);
    const float damage = Value(machineGun, PropertyIds::Damage);
    const float range = Value(machineGun, PropertyIds::FiringRange);
    Gadget* gadget = MakeGadget("mixed");
    ASSERT_NE(gadget, nullptr);
    gadget->ApplyTo(truck, true);
    EXPECT_FLOAT_EQ(Value(truck, PropertyIds::DriftCoeff), drift + 0.5f);
    EXPECT_FLOAT_EQ(Value(machineGun, PropertyIds::Damage), damage);
    EXPECT_FLOAT_EQ(Value(machineGun, PropertyIds::FiringRange), range);
    gadget->ApplyTo(truck, false);
    EXPECT_FLOAT_EQ(Value(truck, PropertyIds::DriftCoeff), drift);
}

// The vehicle's own changes come first, and the first failure ends the work: the later drift
// change is not made and the cannon keeps its damage of 10.
TEST_F(GadgetTest, FailingVehicleChangeStopsBeforeTheRestAndTheParts)
{
    Vehicle* truck = Truck({{"GUN_FRONT", "gun_timeline"}});
    ASSERT_NE(truck, nullptr);
    Gun* cannon = PartOf<Gun>(truck, "GUN_FRONT");
    ASSERT_NE(cannon, nullptr);
    const float drift = Value(truck, PropertyIds::DriftCoeff);
    GadgetPrototypeInfo* info = InfoOf<GadgetPrototypeInfo>("broken_first");
    ASSERT_NE(info, nullptr);
    test::KernelLog log;
    EXPECT_FALSE(info->ApplyToVehicle(truck, true));
    EXPECT_TRUE(log.Contains("Error: could not apply gadget 'broken_first' to "));
    EXPECT_FLOAT_EQ(Value(truck, PropertyIds::DriftCoeff), drift);
    EXPECT_FLOAT_EQ(Value(cannon, PropertyIds::Damage), 10);
    // Null vehicles and null parts are answered with false.
    EXPECT_FALSE(info->ApplyToVehicle(nullptr, true));
    EXPECT_FALSE(info->ApplyToPart(nullptr, true));
}

// The slot number starts at -1 and is set through the property table as an id. The second half
// checks that the other two ways to make a gadget give null and raise an assertion.
TEST_F(GadgetTest, SlotNumberIsAnIdPropertyAndMadeOnlyByPrototype)
{
    Gadget* gadget = MakeGadget("cannon_damage");
    ASSERT_NE(gadget, nullptr);
    IGadget* slot = gadget;
    EXPECT_EQ(slot->GetSlotNum(), -1);
    EXPECT_EQ(gadget->GetPropertyId("SlotNum"), PropertyIds::SlotNum);
    AIParam three;
    three.SetId(3);
    gadget->SetPropertyById(PropertyIds::SlotNum, three);
    EXPECT_EQ(slot->GetSlotNum(), 3);
    const AIParam current = gadget->GetPropertyById(PropertyIds::SlotNum);
    EXPECT_EQ(current.GetType(), AIPARAM_ID);
    EXPECT_EQ(current.AsInt(), 3);
    // The default remains -1 although the current value is 3 by now.
    const AIParam fallback = gadget->GetDefaultPropertyById(PropertyIds::SlotNum);
    EXPECT_EQ(fallback.GetType(), AIPARAM_ID);
    EXPECT_EQ(fallback.AsInt(), -1);

    test::AssertRecorder asserts;
    EXPECT_EQ(gadget->Clone(), nullptr);
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    // The class record does have a creation function, but calling it only asserts and returns
    // null.
    EXPECT_EQ(Gadget::GetStaticClass()->m_fnCreateObject(), nullptr);
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
}

}  // namespace
