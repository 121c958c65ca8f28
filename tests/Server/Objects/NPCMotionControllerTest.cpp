// The NPC motion controller: the points of each style in the player's
// frame, circling, the player's heading from velocity or facing, idling
// with a role or without a player vehicle, the seeded new state, binding
// and its subscriptions, removal on the vehicle's death, the passage to
// another map, the runtime keys and the debug cross.
#include "RecollectionTestSupport.h"

#include "Server/Formations/Formation.h"
#include "Server/Objects/Team.h"
#include "Server/Roles/VehicleRoleCoward.h"

#include "core/XmlTestSupport.h"
#include "script/ScriptContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

namespace {

using test::Numbers3;
using test::RememberingVehicle;

// The player's vehicle: a physical object whose velocity, facing and node
// the test sets; its mass centre is its position.
class PlayerCar : public PhysicObj
{
public:
    using PhysicObj::PhysicObj;
    CVector GetLinearVelocity() const override { return velocity; }
    CVector GetDirection() override { return facing; }
    // The node stands 1 m above the position, so a target at height 3 for a car at height 2 shows
    // that the controller measures from the node and not from the mass centre.
    CVector GetNodePosition() override { return GetPosition() + CVector(0, 1, 0); }
    // By default the car stands still and faces +z, so without a velocity the heading comes from
    // the facing.
    CVector velocity{0, 0, 0};
    CVector facing{0, 0, 1};
};

// A test places the player's car with NewPlayerCar, binds a truck to a controller with Styled,
// calls Update and reads the destination the truck was given. Style, distance and times go in
// through the runtime keys, which lets a test fix a state that would otherwise be drawn at random.
// Binding and death travel as events and need Deliver before they can be seen.
class NPCMotionControllerTest : public test::RecollectionLevelTest
{
protected:
    NPCMotionControllerTest()
    {
        // An escort may drive in a team of its own.
        for (rtClass* record : {Team::GetStaticClass(), Formation::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        const std::string teams = std::string(PV_TEST_DATA) + "/teams/vehicle_team.xml";
        level->prototypes.LoadPrototypes(teams.c_str());
    }
    PlayerCar* NewPlayerCar(const CVector& at, const CVector& velocity)
    {
        const int id = level->prototypes.GetPrototypeId(CStr("plain"));
        // The cast is not checked, so the prototype "plain" has to be one of a physical object.
        PlayerCar* car = new PlayerCar(static_cast<PhysicObjPrototypeInfo*>(level->prototypes.GetPrototypeInfo(id)));
        level->world.container->AddObject(car);
        car->SetPosition(at);
        car->velocity = velocity;
        // Makes this car the player's vehicle in place of an earlier one, so a test can call the
        // method again for each case.
        Drive(car);
        return car;
    }
    NPCMotionController* NewController()
    {
        // Made through the container from its prototype, since the class refuses to be created
        // directly.
        return dynamic_cast<NPCMotionController*>(level->world.container->GetEntityByObjId(Create("npcController")));
    }
    // Reads the attributes as a saved object would give them. It returns nothing because
    // ASSERT_TRUE needs a void function; a failure here ends this helper and not the test that
    // called it. The text goes into the XML unescaped, so it must not hold quotes or angle
    // brackets of its own.
    static void LoadRuntime(Obj* object, const std::string& attributes)
    {
        ref_ptr<XmlDocument> doc = test::Parse("<Object " + attributes + " />");
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(element.get(), "Object"));
        ASSERT_TRUE(object->LoadRuntimeFromXML(doc.get(), element.get()));
    }
    // The object's runtime keys as XML text, so two controllers can be compared whole.
    static std::string Saved(Obj* object)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        EXPECT_TRUE(object->SaveRuntimeToXML(doc.get(), element.get()));
        return test::Save(doc.get());
    }
    // A controller of the truck in the style with D 20, the state lasting
    // long and elapsed seconds of it gone.
    NPCMotionController* Styled(Vehicle* truck, int style, float elapsed)
    {
        NPCMotionController* controller = NewController();
        // The vehicle is bound before the keys are read. The text holds no VehicleUnderControl
        // key, and a missing key leaves the value alone, so the binding stays.
        controller->setVehicleUnderControl(truck);
        // With 1000 s for the state no new one is drawn during a test. The period cannot be set
        // this way and keeps its default of 5, which the expected sines rely on.
        LoadRuntime(controller, "Style=\"" + std::to_string(style) +
                                    "\" CharacteristicDist=\"20\" TimeForState=\"1000\" ElapsedStateTime=\"" +
                                    std::to_string(elapsed) + "\"");
        return controller;
    }
    int Deliver()
    {
        // A step of no time still hands out the queued events, so no state time passes.
        level->world.events.Update(0.0f, 1);
        return 0;
    }
    static bool Subscribed(Obj* object, int eventId, int recipient)
    {
        // An object keeps one list of recipients per event, so both the event and the recipient
        // have to match in the same entry.
        for (const EventRecipientEntry& entry : object->GetEventRecipients())
            if (entry.m_eventId == eventId &&
                std::find(entry.m_recipients.begin(), entry.m_recipients.end(), recipient) != entry.m_recipients.end())
                return true;
        return false;
    }
};

TEST_F(NPCMotionControllerTest, EachStyleSendsTheVehicleToItsPointInThePlayersFrame)
{
    // Heading +z: forward is +z, lateral +x. The node stands 1 above the
    // mass centre; T is 5, so s = sin(2.5 / 5).
    NewPlayerCar(CVector(100, 2, 200), CVector(0, 0, 10));
    RememberingVehicle* truck = Truck(CVector(64, 2, 64));
    // About 0.479, so the swing of 20 * s is about 9.59 m.
    const float s = std::sin(0.5f);
    struct Case
    {
        int style;
        float elapsed;
        CVector expected;
    };
    // Styles 2 and 3 keep 20 m to the left and right and swing along the heading; 4 and 5 keep 20
    // m ahead and behind and swing sideways. Style 7 swings a third as far, about 3.2 m, and style
    // 6 not at all. Style 0 goes to the player's node. Style 1 circles and has tests of its own.
    const std::vector<Case> cases{
        {0, 2.5f, CVector(100, 3, 200)},
        {2, 2.5f, CVector(80, 3, 200 + 20 * s)},
        {2, 0.0f, CVector(80, 3, 200)},
        {3, 2.5f, CVector(120, 3, 200 + 20 * s)},
        {4, 2.5f, CVector(100 + 20 * s, 3, 220)},
        {5, 2.5f, CVector(100 + 20 * s, 3, 180)},
        {6, 2.5f, CVector(100, 3, 220)},
        {7, 2.5f, CVector(100 + 20 * s / 3, 3, 220)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        NPCMotionController* controller = Styled(truck, c.style, c.elapsed);
        // A step of 0 leaves the elapsed time as loaded, so the sine is the one worked out above.
        controller->Update(0.0f, 0);
        EXPECT_EQ(Numbers3(c.expected), Numbers3(truck->GetDestination()));
        // The truck's move status is 2 once it has been given an order and 0 before that.
        EXPECT_EQ(2, truck->GetMoveStatus());
        EXPECT_EQ(Numbers3(c.expected), Numbers3(controller->GetTargetPoint()));
        // The next case binds a new controller to the same truck, so this one is removed first.
        controller->Remove();
    }
}

TEST_F(NPCMotionControllerTest, AlongPlusXForwardIsXAndLateralIsMinusZ)
{
    NewPlayerCar(CVector(100, 2, 200), CVector(10, 0, 0));
    RememberingVehicle* truck = Truck();
    // Style 3 goes 20 m to the lateral side. With the heading along +x that side is -z, so z is
    // 200 - 20 = 180. No time has passed, so there is no swing along x.
    Styled(truck, 3, 0.0f)->Update(0.0f, 0);
    EXPECT_EQ(Numbers3(CVector(100, 3, 180)), Numbers3(truck->GetDestination()));
}

TEST_F(NPCMotionControllerTest, CirclingTurnsThirtyDegreesPerUpdateAtRadiusD)
{
    NewPlayerCar(CVector(100, 2, 200), CVector(0, 0, 10));
    // 5 m straight ahead of the player: angle 90 degrees from lateral.
    RememberingVehicle* truck = Truck(CVector(100, 2, 205));
    // The truck is 5 m away, yet the first target is already at 20 m: the present offset gives the
    // direction and D alone gives the distance.
    NPCMotionController* controller = Styled(truck, 1, 0.0f);
    for (int turn = 1; turn <= 4; ++turn)
    {
        SCOPED_TRACE(turn);
        controller->Update(0.0f, 0);
        // The first update goes to 90 + 30 = 120 degrees: x is 100 - 10 = 90 and z about 200 +
        // 17.32 = 217.32.
        const float angle = (90.0f + 30.0f * float(turn)) * 3.14159265f / 180.0f;
        const CVector expected(100 + 20 * std::cos(angle), 3, 200 + 20 * std::sin(angle));
        EXPECT_EQ(Numbers3(expected), Numbers3(truck->GetDestination()));
        // The next angle is worked out from where the truck is, so it is put on its target before
        // the following turn. Its height stays at 2, as the turn is made in the plane.
        truck->SetPosition(CVector(truck->GetDestination().x, 2, truck->GetDestination().z));
    }
}

TEST_F(NPCMotionControllerTest, CirclingOnThePlayersSpotStartsOnTheLateralSide)
{
    NewPlayerCar(CVector(100, 2, 200), CVector(0, 0, 10));
    RememberingVehicle* truck = Truck(CVector(100, 2, 200));
    // A zero offset has no direction to turn, so the target is the lateral side itself, 20 m along
    // +x, with no 30 degrees added.
    Styled(truck, 1, 0.0f)->Update(0.0f, 0);
    EXPECT_EQ(Numbers3(CVector(120, 3, 200)), Numbers3(truck->GetDestination()));
}

TEST_F(NPCMotionControllerTest, CirclingCloserThanTheNormaliseCanTurnStartsOnTheLateralSide)
{
    // An offset whose squared length is at most 1e-5 has no direction to
    // turn; it must never collapse the target onto the player's own spot.
    NewPlayerCar(CVector(100, 2, 200), CVector(0, 0, 10));
    const float turned = 30.0f * 3.14159265f / 180.0f;
    struct Case
    {
        float lateral;
        CVector expected;
    };
    // The border lies at an offset of about 0.00316 m, whose square is 1e-5. 0.003 squares to 9e-6
    // and falls back to the lateral side; 0.0035 is past the border and is turned to about
    // (117.32, 3, 210). Near 100 a float moves in steps of about 7.6e-6, so even the first case is
    // a real offset and not zero.
    const std::vector<Case> cases{
        {0.000005f, CVector(120, 3, 200)},
        {0.002f, CVector(120, 3, 200)},
        {0.003f, CVector(120, 3, 200)},
        // Squared length 1.21e-5: a direction of its own, turned 30 degrees.
        {0.0035f, CVector(100 + 20 * std::cos(turned), 3, 200 + 20 * std::sin(turned))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lateral);
        // A new truck for each case, so its position comes straight from the case and not from an
        // earlier order.
        RememberingVehicle* truck = Truck(CVector(100 + c.lateral, 2, 200));
        NPCMotionController* controller = Styled(truck, 1, 0.0f);
        controller->Update(0.0f, 0);
        EXPECT_EQ(Numbers3(c.expected), Numbers3(truck->GetDestination()));
        controller->Remove();
    }
}

TEST_F(NPCMotionControllerTest, TheHeadingComesFromVelocityFacingOrFallsBackToPlusX)
{
    struct Case
    {
        const char* what;
        CVector velocity;
        CVector facing;
        CVector expected;  // style 6, D 20
    };
    // From 5 m/s on the velocity gives the heading; below that the facing does. The last case is
    // fast but has no horizontal part: it falls to (1, 0) and does not turn to the facing, which
    // would have given (100, 3, 220).
    const std::vector<Case> cases{
        {"fast along x", CVector(6, 0, 0), CVector(0, 0, 1), CVector(120, 3, 200)},
        {"slower than 5: facing +z", CVector(4.9f, 0, 0), CVector(0, 0, 1), CVector(100, 3, 220)},
        {"still, facing -z", CVector(0, 0, 0), CVector(0, 0, -1), CVector(100, 3, 180)},
        {"facing straight up: (1, 0)", CVector(0, 0, 0), CVector(0, 1, 0), CVector(120, 3, 200)},
        {"fast but straight up: (1, 0)", CVector(0, 8, 0), CVector(0, 0, 1), CVector(120, 3, 200)},
    };
    RememberingVehicle* truck = Truck();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerCar* car = NewPlayerCar(CVector(100, 2, 200), c.velocity);
        car->facing = c.facing;
        NPCMotionController* controller = Styled(truck, 6, 0.0f);
        controller->Update(0.0f, 0);
        EXPECT_EQ(Numbers3(c.expected), Numbers3(truck->GetDestination()));
        controller->Remove();
        // The car goes as well, since the next case puts its own in the same spot.
        car->Remove();
    }
}

TEST_F(NPCMotionControllerTest, AVehicleWithARoleGetsNoOrderAndNoStateTime)
{
    NewPlayerCar(CVector(100, 2, 200), CVector(0, 0, 10));
    RememberingVehicle* truck = Truck();
    // One second is already on the clock, so a state time that wrongly ran on would read 1.5
    // below.
    NPCMotionController* controller = Styled(truck, 6, 1.0f);
    // The class must be known to the kernel before the prototype that names it is loaded and made.
    if (!g_Kernel->FindClass(CStr("VehicleRoleCoward")))
        g_Kernel->RegisterClass(VehicleRoleCoward::GetStaticClass());
    test::LoadPrototypeText(level->prototypes, "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<Prototypes>\n"
                                               "<Prototype Class=\"VehicleRoleCoward\" Name=\"coward\" />\n"
                                               "</Prototypes>\n");
    const int role = Create("coward");
    truck->SetRoleId(role);
    controller->Update(0.5f, 0);
    // While the role stands, the controller leaves both the truck and its own clock alone, so the
    // state goes on later from where it was.
    EXPECT_EQ(0, truck->GetMoveStatus());
    EXPECT_FLOAT_EQ(1.0f, controller->GetElapsedStateTime());
    // A role that is gone is no role.
    level->world.container->GetEntityByObjId(role)->Remove();
    // The removal is finished here, so the truck still holds the role's id but no object answers
    // to it.
    level->world.container->ProcessQueues();
    controller->Update(0.5f, 0);
    EXPECT_EQ(2, truck->GetMoveStatus());
    EXPECT_FLOAT_EQ(1.5f, controller->GetElapsedStateTime());
}

TEST_F(NPCMotionControllerTest, WithoutAPlayerVehicleNoOrderIsGivenButStatesAdvance)
{
    RememberingVehicle* truck = Truck();
    NPCMotionController* controller = Styled(truck, 6, 1.0f);
    // No car has been made yet, so there is nobody to follow; the clock still runs from 1 to 1.5
    // s.
    controller->Update(0.5f, 0);
    EXPECT_EQ(0, truck->GetMoveStatus());
    EXPECT_FLOAT_EQ(1.5f, controller->GetElapsedStateTime());
    // The same with the player's vehicle explicitly set to none.
    Drive(nullptr);
    controller->Update(0.5f, 0);
    EXPECT_EQ(0, truck->GetMoveStatus());
    EXPECT_FLOAT_EQ(2.0f, controller->GetElapsedStateTime());
}

TEST_F(NPCMotionControllerTest, ANewStateDrawsTimeStyleDistanceAndPeriodInThatOrder)
{
    RememberingVehicle* truck = Truck();
    NPCMotionController* controller = NewController();
    controller->setVehicleUnderControl(truck);
    // The test draws the numbers first in the order it expects, then seeds again with the same
    // value so the controller draws the same ones. An extra draw or a changed order in the
    // controller would shift all that follow.
    EngineSrand(11);
    const float r1 = float(EngineRand()) / 32767.0f;
    // The low three bits give a style from 0 to 7.
    const int style = EngineRand() & 7;
    const float r2 = float(EngineRand()) / 32767.0f;
    const float r3 = float(EngineRand()) / 32767.0f;
    EngineSrand(11);
    // A fresh controller's state lasts 0 s: its first update draws.
    controller->Update(0.04f, 0);
    // With r from 0 to 1 the time runs from 1 to 100 s, the distance from 10 to 50 m and the
    // period from 2 to 10 s, both ends included.
    EXPECT_FLOAT_EQ(1 + 99 * r1, controller->GetTimeForState());
    EXPECT_EQ(style, controller->GetStyle());
    EXPECT_FLOAT_EQ(10 + 40 * r2, controller->GetCharacteristicDist());
    EXPECT_FLOAT_EQ(2 + 8 * r3, controller->GetPeriod());
    // The new state starts at 0; the 0.04 s of the update that drew it are not counted.
    EXPECT_EQ(0.0f, controller->GetElapsedStateTime());

    std::vector<int> styles(8, 0);
    for (int i = 0; i < 400; ++i)
    {
        // A state time of 0 is over at once, so each update of the loop draws a new state.
        LoadRuntime(controller, "TimeForState=\"0\"");
        controller->Update(0.04f, 0);
        ASSERT_GE(controller->GetTimeForState(), 1.0f);
        ASSERT_LE(controller->GetTimeForState(), 100.0f);
        ASSERT_GE(controller->GetCharacteristicDist(), 10.0f);
        ASSERT_LE(controller->GetCharacteristicDist(), 50.0f);
        ASSERT_GE(controller->GetPeriod(), 2.0f);
        ASSERT_LE(controller->GetPeriod(), 10.0f);
        // The bounds check of at() would throw for a style outside the eight, instead of writing
        // past the counters.
        ++styles.at(size_t(controller->GetStyle()));
    }
    // 400 draws make about 50 per style, and the fixed seed makes the result the same on each run.
    for (int count : styles)
        EXPECT_GT(count, 0) << "every style is drawn";
}

TEST_F(NPCMotionControllerTest, BindingANullVehicleAssertsAndKeepsTheBinding)
{
    RememberingVehicle* truck = Truck();
    NPCMotionController* controller = NewController();
    controller->setVehicleUnderControl(truck);
    test::AssertRecorder asserts;
    // The null is refused before anything is changed, so the truck stays bound and the controller
    // keeps its object.
    controller->setVehicleUnderControl(nullptr);
    EXPECT_TRUE(asserts.Saw("vehicle"));
    EXPECT_EQ(truck, controller->getVehicleUnderControl());
    EXPECT_EQ(truck, controller->GetControlledObject());
}

TEST_F(NPCMotionControllerTest, RebindingUnsubscribesTheOldVehicleAndSubscribesAndTellsTheNew)
{
    RememberingVehicle* first = Truck(CVector(40, 2, 40));
    RememberingVehicle* second = Truck(CVector(80, 2, 80));
    NPCMotionController* controller = NewController();
    controller->setVehicleUnderControl(first);
    // Both the subscription and the vehicle's news of its controller are looked at after delivery.
    Deliver();
    EXPECT_TRUE(Subscribed(first, GE_OBJECT_DIE, controller->GetId()));
    EXPECT_EQ(controller->GetId(), first->GetNpcMotionControllerId());
    controller->setVehicleUnderControl(second);
    Deliver();
    // The old vehicle's death must not remove a controller that now drives another one, so its
    // subscription has to go with the binding.
    EXPECT_FALSE(Subscribed(first, GE_OBJECT_DIE, controller->GetId()));
    EXPECT_TRUE(Subscribed(second, GE_OBJECT_DIE, controller->GetId()));
    EXPECT_EQ(controller->GetId(), second->GetNpcMotionControllerId());
    EXPECT_EQ(second, controller->getVehicleUnderControl());
}

TEST_F(NPCMotionControllerTest, TheVehiclesDeathRemovesTheController)
{
    RememberingVehicle* truck = Truck();
    RememberingVehicle* other = Truck(CVector(80, 2, 80));
    NPCMotionController* controller = NewController();
    controller->setVehicleUnderControl(truck);
    Deliver();
    // Another vehicle's death is not the controller's business.
    controller->Subscribe(GE_OBJECT_DIE, controller->GetId());
    other->Subscribe(GE_OBJECT_DIE, controller->GetId());
    other->MarkDead();
    Deliver();
    EXPECT_FALSE(controller->IsRemoved());
    // Now its own vehicle dies, and the same event removes the controller.
    truck->MarkDead();
    Deliver();
    EXPECT_TRUE(controller->IsRemoved());
}

TEST_F(NPCMotionControllerTest, APassageTakesTheVehiclesTeamElseTheVehicle)
{
    RememberingVehicle* truck = Truck();
    NPCMotionController* controller = NewController();
    // With no vehicle bound the controller does not mark even itself.
    controller->SetPassed();
    EXPECT_FALSE(controller->IsPassing()) << "nothing to take along";

    // A truck without a team passes by itself, together with the controller.
    controller->setVehicleUnderControl(truck);
    controller->SetPassed();
    EXPECT_TRUE(controller->IsPassing());
    EXPECT_TRUE(truck->IsPassing());

    // A vehicle of a team: the team passes, and takes its formation and
    // every vehicle along, the one under control and the other.
    RememberingVehicle* member = Truck(CVector(80, 2, 80));
    RememberingVehicle* other = Truck(CVector(90, 2, 80));
    Team* team = level->Create<Team>("carTeam");
    ASSERT_TRUE(team && member && other);
    ASSERT_TRUE(team->AddChild(member));
    ASSERT_TRUE(team->AddChild(other));
    // The formation is looked at before the passage, as it is one of the objects that must pass
    // along with the team.
    ASSERT_NE(nullptr, team->GetFormation());
    NPCMotionController* escort = NewController();
    escort->setVehicleUnderControl(member);
    // The mark goes from the controller to the team of its vehicle and from there to the formation
    // and both trucks, so the truck the controller does not drive is taken too.
    escort->SetPassed();
    EXPECT_TRUE(escort->IsPassing());
    for (Obj* object : {static_cast<Obj*>(team), static_cast<Obj*>(team->GetFormation()),
                        static_cast<Obj*>(member), static_cast<Obj*>(other)})
        EXPECT_TRUE(object->IsPassing()) << object->Describe().c_str();
    // Passing leaves the team whole: both trucks are still its members.
    EXPECT_EQ(2, team->GetVehicleCount());
}

TEST_F(NPCMotionControllerTest, RuntimeKeysRoundTripAndThePeriodIsNotSaved)
{
    RememberingVehicle* truck = Truck();
    NPCMotionController* controller = NewController();
    const std::string id = std::to_string(truck->GetId());
    // The vehicle is bound by its id from the text, without a call to setVehicleUnderControl.
    LoadRuntime(controller, "VehicleUnderControl=\"" + id +
                                "\" Style=\"5\" ElapsedStateTime=\"1.25\" TimeForState=\"40.5\" CharacteristicDist=\"33\"");
    EXPECT_EQ(truck, controller->getVehicleUnderControl());
    const std::string saved = Saved(controller);
    ref_ptr<XmlDocument> written = test::Parse(saved);
    ref_ptr<XmlNode> object = test::Cursor(written.get());
    ASSERT_TRUE(written->FirstChild(object.get(), "Object"));
    // Times and distances are written with three decimals, so 1.25 comes back as "1.250"; the id
    // and the style are plain whole numbers.
    const std::vector<std::pair<const char*, std::string>> keys{{"VehicleUnderControl", id},
                                                                {"Style", "5"},
                                                                {"ElapsedStateTime", "1.250"},
                                                                {"TimeForState", "40.500"},
                                                                {"CharacteristicDist", "33.000"}};
    for (const auto& key : keys)
    {
        // A missing attribute gives null, which is turned into a text so the comparison fails with
        // a message.
        const char* value = object->GetAttribute(key.first);
        EXPECT_EQ(key.second, value ? value : "<none>") << key.first;
    }
    EXPECT_EQ(std::string::npos, saved.find("Period"));

    // Missing keys leave the values; a copy saves the same.
    NPCMotionController* copy = NewController();
    // Just the style is given, so the distance of 10 and the period of 5 are a new controller's
    // own values.
    LoadRuntime(copy, "Style=\"3\"");
    EXPECT_EQ(3, copy->GetStyle());
    EXPECT_FLOAT_EQ(10.0f, copy->GetCharacteristicDist());
    EXPECT_FLOAT_EQ(5.0f, copy->GetPeriod());
    ref_ptr<XmlDocument> doc = test::Parse(saved);
    ref_ptr<XmlNode> element = test::Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(element.get(), "Object"));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    // The copy had another style before, so equal texts mean that each saved key was read back
    // over it.
    EXPECT_EQ(saved, Saved(copy));
}

TEST_F(NPCMotionControllerTest, ASavedTimeThatIsNotANumberKeepsTheValueAndIsLogged)
{
    NPCMotionController* controller = NewController();
    test::KernelLog log;
    // Each key is judged by itself: the good 7 between the two bad values is still taken, and the
    // bad ones leave 0 and 10 as they were.
    LoadRuntime(controller, "ElapsedStateTime=\"nan\" TimeForState=\"7\" CharacteristicDist=\"-inf\"");
    EXPECT_EQ(0.0f, controller->GetElapsedStateTime());
    EXPECT_FLOAT_EQ(7.0f, controller->GetTimeForState());
    EXPECT_FLOAT_EQ(10.0f, controller->GetCharacteristicDist());
    EXPECT_TRUE(log.Contains("Warning: NPCMotionController: key 'ElapsedStateTime' value 'nan'"));
    EXPECT_TRUE(log.Contains("Warning: NPCMotionController: key 'CharacteristicDist' value '-inf'"));
}

// A saved controlled id is driven only when it names a vehicle: another
// object, a wrapped or empty id, is no vehicle under control; a style
// outside the eight is refused and the style kept.
TEST_F(NPCMotionControllerTest, ASavedVehicleIdDrivesOnlyAVehicleAndAStyleIsOneOfTheEight)
{
    RememberingVehicle* truck = Truck();
    const int thing = Create("thing");
    const std::string truckId = std::to_string(truck->GetId());
    const struct
    {
        std::string attributes;
        Obj* controlled;
        int style;
    } rows[] = {
        {"VehicleUnderControl=\"" + truckId + "\" Style=\"7\"", truck, 7},
        {"VehicleUnderControl=\"" + std::to_string(thing) + "\" Style=\"8\"", nullptr, 0},
        {"VehicleUnderControl=\"" + std::to_string(int64_t(truck->GetId()) + 4294967296ll) + "\" Style=\"-1\"",
         nullptr, 0},
        {"VehicleUnderControl=\"\" Style=\"2x\"", nullptr, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.attributes);
        // A new controller for each row, so a refused value shows as no vehicle and style 0 and
        // not as a leftover from the row before.
        NPCMotionController* controller = NewController();
        LoadRuntime(controller, row.attributes);
        EXPECT_EQ(row.controlled, controller->getVehicleUnderControl());
        EXPECT_EQ(row.style, controller->GetStyle());
    }

    // The controller itself named as its vehicle is not driven.
    NPCMotionController* self = NewController();
    // The id names a real object, but not a vehicle. Were it accepted, passing would lead the
    // controller back to itself.
    LoadRuntime(self, "VehicleUnderControl=\"" + std::to_string(self->GetId()) + "\"");
    EXPECT_EQ(nullptr, self->getVehicleUnderControl());
    self->SetPassed();
    EXPECT_FALSE(self->IsPassing());
}

TEST_F(NPCMotionControllerTest, DebugDrawingIsABlueCrossAtTheTarget)
{
    NewPlayerCar(CVector(100, 2, 200), CVector(0, 0, 10));
    RememberingVehicle* truck = Truck();
    NPCMotionController* controller = Styled(truck, 6, 0.0f);
    controller->Update(0.0f, 0);
    // Drops what was drawn before, so the list holds just the drawing of the next call.
    drawing.draws.clear();
    controller->SyncNode();
    // Style 6 sends the truck 20 m ahead of the player, so the cross stands at (100, 3, 220) with
    // a size of 1; the colour FF0000FF is opaque blue with alpha in front.
    EXPECT_EQ(std::vector<std::string>{"cross 100.000 3.000 220.000 1.000 FF0000FF"}, drawing.draws);
}

TEST_F(NPCMotionControllerTest, TheControllerIsMadeOnlyFromItsPrototypeAndScriptsBindIt)
{
    test::AssertRecorder asserts;
    // The record's own function is called, the way a creation by class name would go; it asserts
    // and gives null.
    EXPECT_EQ(nullptr, NPCMotionController::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    NPCMotionController* controller = NewController();
    EXPECT_EQ(nullptr, controller->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    // The bindings are checked by index, so their order in the table counts here as well as their
    // texts.
    const ScriptMethodBinding* methods = NPCMotionController::GetStaticClass()->m_scriptMethods;
    ASSERT_NE(nullptr, methods);
    EXPECT_STREQ("getVehicleUnderControl", methods[0].m_name);
    EXPECT_STREQ("Obj*", methods[0].m_resultType);
    EXPECT_STREQ("void", methods[0].m_arguments);
    EXPECT_STREQ("Get vehicle under control", methods[0].m_help);
    EXPECT_STREQ("setVehicleUnderControl", methods[1].m_name);
    EXPECT_STREQ("void", methods[1].m_resultType);
    EXPECT_STREQ("Obj* vehicle", methods[1].m_arguments);
    EXPECT_STREQ("Set vehicle under control", methods[1].m_help);
}

}  // namespace
