// A cabin's prototype keys, gadget slots and properties.
#include "VehicleTestSupport.h"

#include "Server/Objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace {

// The constructor loads the parts file, so each test starts with the cabin prototypes in place.
// Some tests read the prototype info directly, and others create a cabin from it and go through
// its getters and its property table. The difference matters: a property's default comes from the
// prototype, while its current value belongs to the cabin and may differ from the start.
class CabinTest : public test::VehicleLevelTest
{
protected:
    CabinTest() { LoadVehicleFile("parts.xml"); }
    // The flag chooses between the prototype's default and the cabin's current value. An unknown
    // id fails the expectation but does not stop the test.
    static float Property(Obj* object, int id, bool defaultValue = false)
    {
        AIParam value;
        const bool known = defaultValue ? object->GetDefaultPropertyValueById(id, value)
                                        : object->GetPropertyValueById(id, value);
        EXPECT_TRUE(known) << id;
        return value.AsFloat();
    }
};

TEST_F(CabinTest, KeysLoadWithTheirDefaultsTheSpeedInMetresPerSecondAndTheControlClamped)
{
    const CabinPrototypeInfo* plain = InfoOf<CabinPrototypeInfo>("plain_cabin");
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(1.0f, plain->m_maxPower);
    EXPECT_FLOAT_EQ(1.0f, plain->m_maxTorque);
    // 0.2777778 is 1 / 3.6, the factor from km/h to m/s, so the default is 1 km/h after
    // conversion.
    EXPECT_FLOAT_EQ(0.2777778f, plain->m_maxSpeed) << "the default is in km/h too";
    EXPECT_FLOAT_EQ(1.0f, plain->m_fuelConsumption);
    EXPECT_FLOAT_EQ(50.0f, plain->m_control);
    EXPECT_TRUE(plain->m_engineHighSound.empty());
    EXPECT_TRUE(plain->m_gadgetSlots.empty());

    const CabinPrototypeInfo* fast = InfoOf<CabinPrototypeInfo>("fast_cabin");
    ASSERT_TRUE(fast);
    EXPECT_FLOAT_EQ(300.0f, fast->m_maxPower);
    EXPECT_FLOAT_EQ(1200.0f, fast->m_maxTorque);
    // The fast cabin's speed is 90 km/h: 90 * 0.2777778 is about 25 m/s. The factor is rounded,
    // hence the tolerance.
    EXPECT_NEAR(25.0f, fast->m_maxSpeed, 1e-5f);
    EXPECT_FLOAT_EQ(2.5f, fast->m_fuelConsumption);
    // The control is held between 0 and 100, and a missing key gives 50.
    EXPECT_FLOAT_EQ(0.0f, fast->m_control) << "-5 is clamped";
    EXPECT_EQ("engine_high", std::string(fast->m_engineHighSound.c_str()));
    EXPECT_EQ("engine_low", std::string(fast->m_engineLowSound.c_str()));
    EXPECT_FLOAT_EQ(100.0f, InfoOf<CabinPrototypeInfo>("handy_cabin")->m_control) << "250 is clamped";
}

TEST_F(CabinTest, GadgetSlotsTakeConsecutiveRunsAndARepeatedTypeKeepsItsFirstRun)
{
    const CabinPrototypeInfo::GadgetSlots& slots = InfoOf<CabinPrototypeInfo>("fast_cabin")->m_gadgetSlots;
    ASSERT_EQ(2u, slots.size());
    // Both ends of a range are inclusive: 0 to 2 is three armour slots, and the engine slots go on
    // from 3 to 4. A repeated type must not replace the range already stored.
    EXPECT_EQ(0, slots.at(CStr("ARMOR_GADGET")).first);
    EXPECT_EQ(2, slots.at(CStr("ARMOR_GADGET")).last);
    EXPECT_EQ(3, slots.at(CStr("ENGINE_GADGET")).first);
    EXPECT_EQ(4, slots.at(CStr("ENGINE_GADGET")).last);
}

TEST_F(CabinTest, ASlotWithoutAnAmountCountsNoneFirstAndThePreviousCountLater)
{
    const CabinPrototypeInfo::GadgetSlots& slots = InfoOf<CabinPrototypeInfo>("handy_cabin")->m_gadgetSlots;
    ASSERT_EQ(3u, slots.size());
    const CabinPrototypeInfo::GadgetSlotRange armour = slots.at(CStr("ARMOR_GADGET"));
    // An empty range has its last slot one below its first, so last - first + 1 gives 0. It uses
    // up no slot numbers, so the engine range still starts at 0.
    EXPECT_EQ(0, armour.last - armour.first + 1) << "the first slot has no count before it";
    const CabinPrototypeInfo::GadgetSlotRange engine = slots.at(CStr("ENGINE_GADGET"));
    EXPECT_EQ(0, engine.first);
    EXPECT_EQ(3, engine.last);
    const CabinPrototypeInfo::GadgetSlotRange any = slots.at(CStr("GADGET"));
    EXPECT_EQ(4, any.first);
    // The engine slots before it number 3 - 0 + 1 = 4. This slot gives no amount and takes over
    // that 4, so it runs from 4 to 7.
    EXPECT_EQ(7, any.last) << "the count of the slot before";
}

TEST_F(CabinTest, SlotCountsFollowTheResourceKinds)
{
    const CabinPrototypeInfo* fast = InfoOf<CabinPrototypeInfo>("fast_cabin");
    const struct
    {
        const char* resource;
        // A resource counts the slots of its own type or of a kind above it: TURBO finds the two
        // engine slots. It does not work downwards, so the general GADGET finds none, and an
        // unknown name gives 0 and no error.
        int count;
    } cases[] = {{"ENGINE_GADGET", 2}, {"TURBO", 2}, {"ARMOR_GADGET", 3}, {"GADGET", 0}, {"SMALL_GUN", 0},
                 {"NO_SUCH_TYPE", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.count, fast->GetSlotCount(CStr(c.resource))) << c.resource;
}

TEST_F(CabinTest, ANewCabinStartsAtControlFiftyWhileItsDefaultIsThePrototypes)
{
    Cabin* cabin = CreatePart<Cabin>("fast_cabin");
    ASSERT_TRUE(cabin);
    // The prototype's control is -5 clamped to 0, yet the new cabin starts at 50. Code that wants
    // the prototype's value has to ask for the default.
    EXPECT_FLOAT_EQ(50.0f, cabin->GetControl());
    EXPECT_FLOAT_EQ(50.0f, Property(cabin, PropertyIds::Control));
    EXPECT_FLOAT_EQ(0.0f, Property(cabin, PropertyIds::Control, true));
    EXPECT_FLOAT_EQ(300.0f, cabin->GetMaxPower());
    EXPECT_FLOAT_EQ(60.0f, cabin->GetDurability().Value.value) << "the part's keys come first";
}

TEST_F(CabinTest, PropertiesWriteAndReadTheirValuesAndOthersReachThePart)
{
    Cabin* cabin = CreatePart<Cabin>("fast_cabin");
    ASSERT_TRUE(cabin);
    const struct
    {
        const char* name;
        int id;
        float defaultValue;
    } cases[] = {{"MaxTorque", PropertyIds::MaxTorque, 1200.0f},
                 {"MaxSpeed", PropertyIds::MaxSpeed, 90.0f * 0.2777778f},
                 {"FuelConsumption", PropertyIds::FuelConsumption, 2.5f},
                 {"Control", PropertyIds::Control, 0.0f},
                 {"Durability", PropertyIds::Durability, 60.0f}};
    // The written value grows by 3 for each property: 7, 10, 13, 16, 19. As the values differ, a
    // write that lands in the wrong property shows up in the getters below.
    float written = 7.0f;
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.id, cabin->GetPropertyTable()->GetPropertyId(c.name)) << c.name;
        // The default is checked before the write, against the prototype's figure and not the
        // cabin's current one.
        EXPECT_NEAR(c.defaultValue, Property(cabin, c.id, true), 1e-4f) << c.name;
        AIParam value;
        value.SetFloat(written);
        EXPECT_TRUE(cabin->SetPropertyById(c.id, value)) << c.name;
        EXPECT_FLOAT_EQ(written, Property(cabin, c.id)) << c.name;
        written += 3.0f;
    }
    EXPECT_FLOAT_EQ(7.0f, cabin->GetMaxTorque());
    EXPECT_FLOAT_EQ(10.0f, cabin->GetMaxSpeed());
    EXPECT_FLOAT_EQ(13.0f, cabin->GetFuelConsumption());
    EXPECT_FLOAT_EQ(16.0f, cabin->GetControl());
}

TEST_F(CabinTest, ACabinCannotBeClonedNorMadeByItsClass)
{
    Cabin* cabin = CreatePart<Cabin>("plain_cabin");
    ASSERT_TRUE(cabin);
    // The recorder has to exist before the calls, since both are expected to raise an assert as
    // well as return null.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, cabin->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    // The class's creation function is called directly, without a prototype, and that way must be
    // refused.
    EXPECT_EQ(nullptr, Cabin::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
}

}  // namespace
