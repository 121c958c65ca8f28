// A chassis' prototype keys, properties, saved state and health guard.
#include "VehicleTestSupport.h"

#include "Base/VehicleKindStub.h"

#include "Server/Modifier.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/Kernel.h"
#include "core/Xml.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A vehicle as the chassis' guard asks about it.
class GuardedVehicle : public test::PhysicVehicleStub<test::TestPhysic>
{
public:
    explicit GuardedVehicle(const PhysicObjPrototypeInfo* info) : PhysicVehicleStub(info) {}
    // Left empty, so a call to put this vehicle on the ground has no effect on its position here.
    void SetGamePositionOnGround(const CVector&, bool) override {}
};

// Runs each test with a relationship table and an event recorder of its own. Both are hooked into
// state that outlives the fixture, so the destructor has to unhook them again.
class ChassisTest : public test::VehicleLevelTest
{
protected:
    ChassisTest()
    {
        LoadVehicleFile("parts.xml");
        const std::string path = dir.file("relationship.xml");
        // Belongs 1 and 2 are enemies and 2 and 3 are allies, each pair written in both
        // directions. Belong 4 appears in no entry, so its dealings with 2 fall back to the
        // neutral default.
        test::WriteFile(path, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\" DefaultTolerance=\"neutral\">"
                              "<set who=\"1\" forwhom=\"2\" tolerance=\"enemy\"/>"
                              "<set who=\"2\" forwhom=\"1\" tolerance=\"enemy\"/>"
                              "<set who=\"3\" forwhom=\"2\" tolerance=\"ally\"/>"
                              "<set who=\"2\" forwhom=\"3\" tolerance=\"ally\"/></relationship>");
        relationship.Load(path.c_str());
        relationship.Reload(path.c_str());
        // The global points at a member of this fixture, so it must be cleared before that member
        // is destroyed.
        g_Relationship = &relationship;
        // The receivers in place before are kept, because the destructor has to put them back.
        m_previousReceivers = level->world.events.SetReceivers(&events);
    }
    ~ChassisTest() override
    {
        // This body runs before the members are destroyed, so the world lets go of the recorder
        // while it still exists.
        level->world.events.SetReceivers(m_previousReceivers);
        g_Relationship = nullptr;
        // One test points the player at a driver living in this level; clearing it here keeps the
        // pointer from reaching the next test.
        g_Player = nullptr;
    }

    // A chassis on a vehicle of belong 2.
    Chassis* MountedChassis(GuardedVehicle*& vehicle)
    {
        const int id = level->prototypes.GetPrototypeId(CStr("plain"));
        vehicle = new GuardedVehicle(static_cast<PhysicObjPrototypeInfo*>(level->prototypes.GetPrototypeInfo(id)));
        level->world.container->AddObject(vehicle);
        vehicle->SetBelong(2);
        // The event needs a subscriber to be delivered to, so a fresh thing listens for attacks on
        // this vehicle.
        vehicle->Subscribe(GE_UNDER_ATTACK, level->Create<test::TestThing>("thing")->GetId());
        Chassis* chassis = CreatePart<Chassis>("sturdy_chassis");
        // The owner is how the chassis finds the vehicle to ask about god mode; a chassis without
        // one takes every loss in these tests.
        chassis->SetOwner(vehicle);
        chassis->SetBelong(2);
        return chassis;
    }
    test::TestThing* Sender(int belong)
    {
        test::TestThing* sender = level->Create<test::TestThing>("thing");
        sender->SetBelong(belong);
        return sender;
    }
    // Builds a subtraction from "hp" that carries its sender as an id. An id of -1 means that
    // nobody sent it.
    static Modifier HealthLoss(float amount, int senderId)
    {
        AIParam value;
        value.SetFloat(amount);
        Modifier modifier;
        modifier.Set(CStr("hp"), MO_SUB, value);
        modifier.m_SenderID = senderId;
        return modifier;
    }
    // Counts the attacks announced since the previous call: the record is emptied first, then the
    // update delivers what is still queued. Calling it therefore also uses those events up, which
    // lets a loop check one case at a time.
    int UnderAttackEvents()
    {
        events.events.clear();
        level->world.events.Update(0.0f, 1);
        int count = 0;
        for (const GameEventRecord& event : events.events)
            count += event.m_eventId == GE_UNDER_ATTACK ? 1 : 0;
        return count;
    }

    Relationship relationship;
    test::RecordedEvents events;

private:
    GameEventReceivers* m_previousReceivers = nullptr;
};

// A key missing from the prototype gets its default, 1 for both maxima and an empty sound name. A
// new chassis starts with its values at the prototype's maxima, here 100 health and 80 fuel.
TEST_F(ChassisTest, KeysLoadWithTheirDefaultsAndANewChassisIsFull)
{
    const ChassisPrototypeInfo* plain = InfoOf<ChassisPrototypeInfo>("plain_chassis");
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(1.0f, plain->m_maxHealth);
    EXPECT_FLOAT_EQ(1.0f, plain->m_maxFuel);
    EXPECT_TRUE(plain->m_brakingSound.empty());
    const ChassisPrototypeInfo* sturdy = InfoOf<ChassisPrototypeInfo>("sturdy_chassis");
    EXPECT_EQ("clunk", std::string(sturdy->m_gearShiftSound.c_str()));
    EXPECT_EQ("hiss", std::string(sturdy->m_pneumoSound.c_str()));
    EXPECT_EQ("brakes", std::string(sturdy->m_brakingSound.c_str()));
    Chassis* chassis = CreatePart<Chassis>("sturdy_chassis");
    ASSERT_TRUE(chassis);
    EXPECT_FLOAT_EQ(100.0f, chassis->GetHealth().Value.value);
    EXPECT_FLOAT_EQ(100.0f, chassis->GetHealth().Max.value);
    EXPECT_FLOAT_EQ(0.0f, chassis->GetHealth().Rate.value);
    EXPECT_FLOAT_EQ(80.0f, chassis->GetFuel().Value.value);
    EXPECT_FLOAT_EQ(-1.0f, chassis->GetFuel().Rate.value) << "fuel burns by itself";
}

// A property write goes straight to the range: god mode does not stop it, and neither 130 over a
// maximum of 100 nor -4 below zero is clamped. Writing a maximum does lower a value that lies
// above it.
TEST_F(ChassisTest, HealthAndFuelPropertiesBypassTheGuardAndMaximaPullTheValuesDown)
{
    GuardedVehicle* vehicle = nullptr;
    Chassis* chassis = MountedChassis(vehicle);
    vehicle->godMode = true;
    const struct
    {
        // The rows run in order on one chassis and build on each other. Health is left at 130 by
        // the first row, so the maximum of 60 in the second pulls it down to 60. Fuel is left at
        // -4 by the third, and a maximum of 300 does not raise it.
        int id;
        const char* name;
        float written;
        float value;  // the range's value afterwards
        float max;
    } cases[] = {{PropertyIds::Health, "Health", 130.0f, 130.0f, 100.0f},
                 {PropertyIds::MaxHealth, "MaxHealth", 60.0f, 60.0f, 60.0f},
                 {PropertyIds::Fuel, "Fuel", -4.0f, -4.0f, 80.0f},
                 {PropertyIds::MaxFuel, "MaxFuel", 300.0f, -4.0f, 300.0f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.id, chassis->GetPropertyTable()->GetPropertyId(c.name)) << c.name;
        AIParam value;
        value.SetFloat(c.written);
        EXPECT_TRUE(chassis->SetPropertyById(c.id, value)) << c.name;
        // Value and maximum of one quantity share a range, so two property ids lead to each of the
        // two ranges.
        RangeEx& range = c.id == PropertyIds::Health || c.id == PropertyIds::MaxHealth ? chassis->GetHealth()
                                                                                        : chassis->GetFuel();
        EXPECT_FLOAT_EQ(c.value, range.Value.value) << c.name;
        EXPECT_FLOAT_EQ(c.max, range.Max.value) << c.name;
        AIParam read;
        EXPECT_TRUE(chassis->GetPropertyValueById(c.id, read));
        EXPECT_FLOAT_EQ(c.written, read.AsFloat()) << c.name;
        EXPECT_TRUE(chassis->GetDefaultPropertyValueById(c.id, read));
        // The defaults come from the prototype, so they stay 100 and 80 even after this chassis
        // has been given other maxima.
        EXPECT_FLOAT_EQ(c.id == PropertyIds::Health || c.id == PropertyIds::MaxHealth ? 100.0f : 80.0f,
                        read.AsFloat())
            << c.name;
    }
}

// The same loss of 30 is tried three times: refused under god mode, taken once it is off (100 - 30
// = 70), and taken by a second chassis that has no owner.
TEST_F(ChassisTest, GodModeRefusesAHealthModifierButNotAnotherVehiclesOne)
{
    GuardedVehicle* vehicle = nullptr;
    Chassis* chassis = MountedChassis(vehicle);
    const Modifier loss = HealthLoss(30.0f, -1);
    vehicle->godMode = true;
    chassis->GetHealth().Value.ApplyModifier(&loss, 100.0f);
    EXPECT_FLOAT_EQ(100.0f, chassis->GetHealth().Value.value);
    vehicle->godMode = false;
    chassis->GetHealth().Value.ApplyModifier(&loss, 100.0f);
    EXPECT_FLOAT_EQ(70.0f, chassis->GetHealth().Value.value);
    Chassis* loose = CreatePart<Chassis>("sturdy_chassis");
    loose->GetHealth().Value.ApplyModifier(&loss, 100.0f);
    EXPECT_FLOAT_EQ(70.0f, loose->GetHealth().Value.value) << "a chassis on no vehicle is not guarded";
}

// The announcement depends on the tolerance between the sender's belong and the victim's belong 2.
// Enemy and neutral are low enough to raise the event, ally is not.
TEST_F(ChassisTest, AnAttackBySomeoneOfLowToleranceIsAnnounced)
{
    GuardedVehicle* vehicle = nullptr;
    Chassis* chassis = MountedChassis(vehicle);
    const struct
    {
        int belong;
        int events;
    } cases[] = {{1, 1}, {4, 1}, {3, 0}};  // enemy, neutral (2.0), ally
    for (const auto& c : cases)
    {
        const Modifier loss = HealthLoss(1.0f, Sender(c.belong)->GetId());
        chassis->GetHealth().Value.ApplyModifier(&loss, 100.0f);
        EXPECT_EQ(c.events, UnderAttackEvents()) << c.belong;
    }
    // With no sender there is no belong to compare, so the loss raises no event.
    const Modifier anonymous = HealthLoss(1.0f, -1);
    chassis->GetHealth().Value.ApplyModifier(&anonymous, 100.0f);
    EXPECT_EQ(0, UnderAttackEvents());
    vehicle->godMode = true;
    // Belong 1 is an enemy, so this loss would be announced anyway; the point is that god mode
    // does not silence the event.
    const Modifier refused = HealthLoss(1.0f, Sender(1)->GetId());
    chassis->GetHealth().Value.ApplyModifier(&refused, 100.0f);
    EXPECT_EQ(1, UnderAttackEvents()) << "announced even when god mode refuses the loss";
}

TEST_F(ChassisTest, ThePlayersAttackLowersTheVictimsTolerance)
{
    GuardedVehicle* victim = nullptr;
    Chassis* chassis = MountedChassis(victim);
    GuardedVehicle* players = nullptr;
    // Wanted for its vehicle alone, so the chassis returned is not kept. The helper gives the
    // vehicle belong 2, which the next line changes to 4.
    MountedChassis(players);
    players->SetBelong(4);
    const PrototypeInfo* info = level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing")));
    test::VehicleTestDriver* driver = new test::VehicleTestDriver(info);
    level->world.container->AddObject(driver);
    // The attack is sent by the vehicle, not the driver, so this link is what makes it the
    // player's attack.
    driver->vehicle = players;
    g_Player = driver;
    const float before = relationship.GetTolerance(2, 4);
    const Modifier loss = HealthLoss(25.0f, players->GetId());
    chassis->GetHealth().Value.ApplyModifier(&loss, 100.0f);
    // The drop grows with the share of health lost: 25 of 100 is 0.25, and times 4 that lowers the
    // tolerance by 1.
    EXPECT_NEAR(before - 0.25f * 4.0f, relationship.GetTolerance(2, 4), 1e-5f);
    const Modifier sameParty = HealthLoss(25.0f, players->GetId());
    // The modifier holds just the sender's id, so a belong changed after it was built still counts
    // when it is applied.
    players->SetBelong(2);
    chassis->GetHealth().Value.ApplyModifier(&sameParty, 100.0f);
    EXPECT_NEAR(before - 1.0f, relationship.GetTolerance(2, 4), 1e-5f) << "no change for the own party";
}

// Saving writes three decimals. Loading, unlike a property write, clamps to the maximum.
TEST_F(ChassisTest, HealthAndFuelAreSavedWithThreeDecimalsAndReadBackClamped)
{
    Chassis* chassis = CreatePart<Chassis>("sturdy_chassis");
    AIParam value;
    value.SetFloat(37.5f);
    chassis->SetPropertyById(PropertyIds::Health, value);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Chassis"));
    ASSERT_TRUE(chassis->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ("37.500", element->GetAttribute("Health"));
    EXPECT_STREQ("80.000", element->GetAttribute("Fuel"));

    Chassis* loaded = CreatePart<Chassis>("sturdy_chassis");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(37.5f, loaded->GetHealth().Value.value);
    // Above the maximum of 100, so the load succeeds and leaves 100, where writing 130 as a
    // property was kept as it was.
    element->SetAttribute("Health", "250");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(100.0f, loaded->GetHealth().Value.value) << "read through the value's setter";
    // A text that is no number keeps the value.
    for (const char* text : {"nan", "-inf", "lots"})
    {
        SCOPED_TRACE(text);
        // Some number parsers accept "nan" and "-inf", so these two are tried beside plain text.
        // Neither may get into a range, and the load as a whole still succeeds.
        element->SetAttribute("Health", text);
        element->SetAttribute("Fuel", text);
        ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_FLOAT_EQ(100.0f, loaded->GetHealth().Value.value);
        EXPECT_FLOAT_EQ(80.0f, loaded->GetFuel().Value.value);
    }
}

}  // namespace
