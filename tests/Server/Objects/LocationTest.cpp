/*
 * Checks how a location notices objects and what it tells the rest of the game: events for
 * entering, staying and leaving, passages to another map, messages to the application, and its
 * saved run-time state. A test places a TestLocation in a LocationLevel, usually lists in scripted
 * what the next look finds, advances with Step and compares the events from Received, which hands
 * out those since its last call. The hooks list is checked beside the events because some objects
 * get a hook and no event. PassageLocationTest adds a gate and a car for the passage cases.
 */
#include "LocationTestSupport.h"

#include "../DrawTestSupport.h"
#include "Server/Objects/Monsters/Boss02.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test::LocationLevel;
using test::TestLocation;
using test::VehicleDouble;
typedef std::vector<std::string> Lines;

AIParam LocationFloat(float value)
{
    AIParam param;
    param.SetFloat(value);
    return param;
}

AIParam LocationInt(int value)
{
    AIParam param;
    param.SetId(value);
    return param;
}

AIParam LocationText(const char* text)
{
    AIParam param;
    param.SetString(CStr(text));
    return param;
}

// Builds the text that TestLocation records for a hook, the word and the object's id, as in "enter
// 12".
std::string Hook(const char* what, const Obj* object)
{
    return std::string(what) + " " + std::to_string(object->GetId());
}

// A class named below "Npc", as the characters of a settlement are.
rtClass* NpcBaseRecord()
{
    static rtClass record = {"Npc", 0, nullptr, nullptr, -1, nullptr, 0};
    return &record;
}

// A minimal character: no prototype info, and a class record whose base is the "Npc" record above.
// That base is what lets a location accept it as a child and list it among its characters.
class NpcDouble : public Obj
{
public:
    NpcDouble() : Obj(nullptr) {}
    static rtClass* Record()
    {
        static rtClass record = {"TestNpc", sizeof(NpcDouble), nullptr, &NpcBaseRecord, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return Record(); }
};

class LocationTest : public ::testing::Test
{
protected:
    NpcDouble* AddNpc(Location* location)
    {
        NpcDouble* npc = new NpcDouble;
        world.level.world.container->AddObject(npc);
        EXPECT_TRUE(location->AddChild(npc));
        return npc;
    }
    int Messages(int type) const { return world.level.host.Count(type); }

    LocationLevel world;
};

TEST_F(LocationTest, AVehicleDrivenThroughEntersOnceReportsAtTimeOutsAndLeavesOnce)
{
    TestLocation* spot = world.Spot("field");
    ASSERT_NE(nullptr, spot);
    spot->useScript = true;
    spot->SetPropertyById(PropertyIds::LookingTimeOut, LocationFloat(2.5f));
    VehicleDouble* car = world.Car();
    ASSERT_NE(nullptr, car);
    const int id = car->GetId(), loc = spot->GetId();

    // Updates of 1 s: every update looks; the report comes at the first
    // update and then every 2.5 s.
    const std::vector<std::vector<Obj*>> found = {{}, {car}, {car}, {car}, {car}, {}, {}};
    // A time-out that runs out in one update takes effect in the next. Restarted in update 1,
    // before the car is there, it falls from 2.5 through 1.5 and 0.5 to below zero in updates 2 to
    // 4, so the report comes in update 5 and not in update 4.
    const std::vector<Lines> expected = {
        {},
        {LocationLevel::Event(GE_OBJECT_ENTERS_LOCATION, loc, id, 0)},
        {},
        {},
        {LocationLevel::Event(GE_OBJECT_IN_LOCATION, loc, id)},
        {LocationLevel::Event(GE_OBJECT_LEAVES_LOCATION, loc, id, 0)},
        {},
    };
    for (size_t i = 0; i < found.size(); ++i)
    {
        spot->scripted = found[i];
        world.Step(spot, 1.0f);
        EXPECT_EQ(expected[i], world.Received()) << "update " << i + 1;
        EXPECT_EQ(!found[i].empty(), spot->IsInside(id)) << "update " << i + 1;
    }
    // Steps of 1 s are longer than the longest wait between looks, 0.7 s, so each of the seven
    // updates looks.
    EXPECT_EQ(7, spot->looks);
    EXPECT_EQ(7, spot->GetFramesPassed());
    EXPECT_EQ((Lines{Hook("enter", car), Hook("leave", car)}), spot->hooks);
}

TEST_F(LocationTest, TheInLocationReportCoversOnlyALookOfTheSameUpdate)
{
    TestLocation* spot = world.Spot("field");
    VehicleDouble* car = world.Car();
    spot->useScript = true;
    spot->scripted = {car};
    const int id = car->GetId(), loc = spot->GetId();
    const std::string report = LocationLevel::Event(GE_OBJECT_IN_LOCATION, loc, id);

    world.Step(spot, 1.0f);  // looks; the first time-out reports
    EXPECT_EQ((Lines{LocationLevel::Event(GE_OBJECT_ENTERS_LOCATION, loc, id, 0), report}), world.Received());
    world.Step(spot, 1.0f);  // looks; the time-out runs
    EXPECT_EQ(Lines{}, world.Received());
    world.Step(spot, 1.0f);  // looks and reports
    EXPECT_EQ(Lines{report}, world.Received());
    EXPECT_EQ(3, spot->looks);

    // Short updates do not look; a time-out that runs out meanwhile reports
    // nothing.
    world.Step(spot, 0.1f, 5.0f);
    // The first short update runs the time-out down; this second one would report if a look in the
    // same update were not required.
    world.Step(spot, 0.1f, 5.0f);
    EXPECT_EQ(3, spot->looks);
    EXPECT_EQ(Lines{}, world.Received());
    EXPECT_TRUE(spot->IsInside(id));
}

// Being inside and being relevant are separate: the stranger is tracked as inside, yet gets
// neither events nor the enter hook. The leave hook does not ask for relevance, so it still comes.
TEST_F(LocationTest, AnObjectThatIsNotRelevantIsInsideAndGetsOnlyTheLeaveHook)
{
    TestLocation* spot = world.Spot("field");
    spot->useScript = true;
    VehicleDouble* stranger = world.Car();
    stranger->SetBelong(1001);  // an enemy of belong 1000: not among {own}

    spot->scripted = {stranger};
    world.Step(spot, 1.0f);
    EXPECT_TRUE(spot->IsInside(stranger->GetId()));
    spot->scripted = {};
    world.Step(spot, 1.0f);
    EXPECT_FALSE(spot->IsInside(stranger->GetId()));
    EXPECT_EQ(Lines{}, world.Received());
    EXPECT_EQ(Lines{Hook("leave", stranger)}, spot->hooks);
}

TEST_F(LocationTest, AnObjectInHyperspaceIsLoggedAndGetsNoEnter)
{
    TestLocation* spot = world.Spot("field");
    spot->useScript = true;
    VehicleDouble* lost = world.Car();
    // The NaN coordinate is what counts as hyperspace here. It stops the enter event and the enter
    // hook, but not the tracking.
    lost->SetBodyPosition(CVector(NAN, 0, 64));
    test::KernelLog log;
    spot->scripted = {lost};
    world.Step(spot, 1.0f);
    const std::string line = std::string("Error: ") + lost->Describe().c_str() +
                             " is in hyperspace when intersecting with " + spot->Describe().c_str();
    EXPECT_TRUE(log.Contains(line)) << line;
    // Still a relevant object of this look: the first time-out reports it.
    EXPECT_EQ(Lines{LocationLevel::Event(GE_OBJECT_IN_LOCATION, spot->GetId(), lost->GetId())}, world.Received());
    EXPECT_TRUE(spot->hooks.empty());
    EXPECT_TRUE(spot->IsInside(lost->GetId()));
    lost->SetBodyPosition(CVector(64, 0, 64));
}

TEST_F(LocationTest, TheSensingSphereFindsOnlyTheExactRelevantClasses)
{
    TestLocation* spot = world.Spot("field");
    VehicleDouble* car = world.Car(CVector(66, 0, 64));
    VehicleDouble* trailer = world.Car(CVector(62, 0, 64));
    // At 2 units from the centre the trailer is well within the radius of 10, so its derived class
    // record alone keeps it out. The third vehicle has the right class and is out of range.
    trailer->record = test::DerivedVehicleClass();
    VehicleDouble* far = world.Car(CVector(200, 0, 200));
    // No script is used here: the location does its own search, so the vehicles have to be linked
    // to the cells first.
    for (VehicleDouble* v : {car, trailer, far})
        v->LinkToCells();
    world.Step(spot, 1.0f);
    EXPECT_TRUE(spot->IsInside(car->GetId()));
    EXPECT_FALSE(spot->IsInside(trailer->GetId()));
    EXPECT_FALSE(spot->IsInside(far->GetId()));
    EXPECT_EQ((Lines{LocationLevel::Event(GE_OBJECT_ENTERS_LOCATION, spot->GetId(), car->GetId(), 0),
                     LocationLevel::Event(GE_OBJECT_IN_LOCATION, spot->GetId(), car->GetId())}),
              world.Received());
}

// A belong of -1 accepts objects of any belong; otherwise the relation between the two belongs
// must be among the location's levels. The class check applies in either case, as the two derived
// rows show: one fails under -1, the other under open relations with the same belong.
TEST_F(LocationTest, RelevanceByExactClassBelongAndRelation)
{
    struct Row
    {
        int locationBelong;
        bool openAllRelations;  // SetKind(3)
        int objectBelong;
        bool derivedClass;
        bool relevant;
    } rows[] = {
        {-1, false, 1001, false, true},   {-1, false, 1000, true, false},  {1000, false, 1000, false, true},
        {1000, false, 1001, false, false}, {1000, true, 1001, false, true}, {1000, true, 1000, true, false},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        TestLocation* spot = world.Spot("");
        spot->SetBelong(row.locationBelong);
        if (row.openAllRelations)
            spot->SetKind(LOCATION_DEPLOYMENT);
        VehicleDouble* car = world.Car();
        car->SetBelong(row.objectBelong);
        if (row.derivedClass)
            car->record = test::DerivedVehicleClass();
        EXPECT_EQ(row.relevant, spot->IsRelevantObject(car)) << "row " << n;
        ++n;
    }
    EXPECT_FALSE(world.Spot("")->IsRelevantObject(nullptr));
}

// A name can match more than one word, and the order of the tests decides: "a_enter_b_defend" is
// an entrance. The name also goes before the address, so "gate_defend" is a defence area in spite
// of its passage address. A passage, like a plain location, keeps to the own relation, while the
// kinds taken from a name open all four.
TEST_F(LocationTest, TheKindComesFromTheNameFirstMatchFirst)
{
    const std::set<int> own = {Relationship::LEVEL_OWN};
    const std::set<int> every = {1, 2, 3, 4};
    struct Row
    {
        const char* name;
        const char* passage;
        int kind;
        bool everyRelation;
    } rows[] = {
        {"town_enter", "", LOCATION_ENTRANCE, true},       {"town_defend", "", LOCATION_DEFENCE, true},
        {"a_enter_b_defend", "", LOCATION_ENTRANCE, true}, {"town_attack", "", LOCATION_ATTACK, true},
        {"town_deploy", "", LOCATION_DEPLOYMENT, true},    {"town_caravan", "", LOCATION_CARAVAN, true},
        {"meadow", "", LOCATION_PLAIN, false},             {"gate", "(r2m1, arrival)", LOCATION_PASSAGE, false},
        {"gate_defend", "(r2m1, arrival)", LOCATION_DEFENCE, true},
    };
    for (const Row& row : rows)
    {
        TestLocation* spot = world.Spot(row.name);
        spot->SetPropertyById(PropertyIds::PassageAddress, LocationText(row.passage));
        // The kind is worked out in PostLoadStep1, so it is reset and the step is run now that the
        // address is set.
        spot->SetKind(LOCATION_PLAIN);
        spot->PostLoadStep1();
        EXPECT_EQ(row.kind, spot->GetKind()) << row.name;
        const std::set<int> levels(spot->GetRelationLevels().begin(), spot->GetRelationLevels().end());
        EXPECT_EQ(row.everyRelation ? every : own, levels) << row.name;
    }
}

// Brackets, commas, semicolons and spaces separate the words. One word or three are logged and
// refused, while an empty text is accepted as no passage.
TEST_F(LocationTest, APassageAddressNeedsExactlyTwoWords)
{
    struct Row
    {
        const char* text;
        const char* map;
        const char* target;
        bool logged;
    } rows[] = {
        {"single", "", "", true},
        {"(r2m1, arrival)", "r2m1", "arrival", false},
        {"r2m1;arrival", "r2m1", "arrival", false},
        {"a b c", "", "", true},
        {"", "", "", false},
    };
    // One location serves all rows, so "a b c" also shows that a refused address clears the map
    // and target left by the row before it.
    TestLocation* spot = world.Spot("gate");
    for (const Row& row : rows)
    {
        test::KernelLog log;
        spot->SetPropertyById(PropertyIds::PassageAddress, LocationText(row.text));
        const std::string line = std::string("Error: Invalid passage address '") + row.text + "' for location 'gate'";
        EXPECT_EQ(row.logged, log.Contains(line)) << row.text;
        EXPECT_STREQ(row.logged ? "" : row.text, spot->GetPassageAddress().c_str());
        EXPECT_STREQ(row.map, spot->GetPassageMap().c_str()) << row.text;
        EXPECT_STREQ(row.target, spot->GetPassageTarget().c_str()) << row.text;
    }
}

class PassageLocationTest : public LocationTest
{
protected:
    // The address has to be set before PostLoadStep1, which makes the location a passage on
    // finding it. The car stands 3 units from the gate, 67 - 64 along z, and this is the distance
    // the log line must show.
    PassageLocationTest()
    {
        gate = world.Spot("gate");
        gate->SetPropertyById(PropertyIds::PassageAddress, LocationText("(r2m1, arrival)"));
        gate->PostLoadStep1();
        gate->useScript = true;
        car = world.Car(CVector(64, 0, 67), "playerCar");
    }
    TestLocation* gate = nullptr;
    VehicleDouble* car = nullptr;
};

TEST_F(PassageLocationTest, ThePlayersVehicleStartsThePassageAfterItsLogLine)
{
    world.Player(car);
    g_StatisticManager->GetStatistic(CStr("GDPr1m1"), "IntStatistic");
    test::KernelLog log;
    gate->scripted = {car};
    world.Step(gate, 1.0f);
    // The enter event of a passage carries its kind as the last value, where the plain locations
    // in the tests above send 0.
    EXPECT_EQ((Lines{LocationLevel::Event(GE_OBJECT_ENTERS_LOCATION, gate->GetId(), car->GetId(), LOCATION_PASSAGE),
                     LocationLevel::Event(GE_OBJECT_IN_LOCATION, gate->GetId(), car->GetId())}),
              world.Received());
    ASSERT_NE(nullptr, g_PassageData);
    EXPECT_STREQ("r2m1", g_PassageData->m_targetMap.c_str());
    EXPECT_STREQ("arrival", g_PassageData->m_targetLocation.c_str());
    EXPECT_EQ(-1, g_PassageData->m_arrivalAngle);
    EXPECT_NE(0u, g_PassageData->m_startTime);  // pending, not done at once
    const std::string line = std::string(car->Describe().c_str()) +
                             " pos = 64.000 0.000 67.000 in location 'gate' pos = 64.000 0.000 64.000 distance = "
                             "3.000 caused passage to map 'r2m1' to location 'arrival'";
    EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(1, g_StatisticManager->TouchMapStatistics(CStr("r1m1")));
}

TEST_F(PassageLocationTest, NoPassageWhenInactiveForOtherVehiclesOrForANonVehicle)
{
    // Another vehicle than the player's.
    VehicleDouble* other = world.Car();
    world.Player(other);
    gate->scripted = {car};
    world.Step(gate, 1.0f);
    EXPECT_EQ(nullptr, g_PassageData);

    // The player's, with the passage switched off.
    world.Player(car);
    gate->SetPropertyById(PropertyIds::PassageActive, LocationInt(0));
    // An empty look in between makes the car leave, so the next look is a new entering and really
    // tests the switched-off passage.
    gate->scripted = {};
    world.Step(gate, 1.0f);
    gate->scripted = {car};
    world.Step(gate, 1.0f);
    EXPECT_EQ(nullptr, g_PassageData);

    // A relevant class that is no vehicle: the walking second boss, whose
    // record a server start-up earlier in the process may have entered.
    rtClass* boss = Boss02::GetStaticClass();
    // The record is entered only while the spot is made, and taken out again only if this test put
    // it in. The monster still counts as relevant afterwards, so the location picks up its classes
    // when it is made and not at each look.
    const bool entered = g_Kernel->FindClass(CStr("Boss02")) == boss;
    if (!entered)
        g_Kernel->RegisterClass(boss);
    TestLocation* lair = world.Spot("lair");
    if (!entered)
        g_Kernel->UnregisterClass(boss);
    lair->SetPropertyById(PropertyIds::PassageAddress, LocationText("(r2m1, arrival)"));
    lair->PostLoadStep1();
    lair->useScript = true;
    VehicleDouble* monster = world.Car(CVector(64, 0, 64), "boss");
    monster->record = boss;
    // The monster is the player's, so its class is the one thing left to stop the passage.
    world.Player(monster);
    test::KernelLog log;
    lair->scripted = {monster};
    world.Step(lair, 1.0f);
    EXPECT_TRUE(log.Contains("Error: seen obj is not a vehicle. Name = 'boss'"));
    EXPECT_EQ(nullptr, g_PassageData);
    monster->record = Vehicle::GetStaticClass();
}

TEST_F(PassageLocationTest, ActiveOfAPassageLocationPostsItsChangeOnce)
{
    // The location is active from the start, so setting 1 is no change and posts nothing. The step
    // from 1 to 0 posts, and the repeated 0 does not.
    gate->SetPropertyById(PropertyIds::Active, LocationInt(1));
    EXPECT_EQ(0, Messages(APPMSG_PASSAGE_ACTIVE_CHANGED));
    gate->SetPropertyById(PropertyIds::Active, LocationInt(0));
    EXPECT_EQ(1, Messages(APPMSG_PASSAGE_ACTIVE_CHANGED));
    EXPECT_EQ(gate->GetId(), world.level.host.messages.back().p1);
    gate->SetPropertyById(PropertyIds::Active, LocationInt(0));
    EXPECT_EQ(1, Messages(APPMSG_PASSAGE_ACTIVE_CHANGED));

    // An inactive location does nothing; a plain one posts no change.
    world.Step(gate, 1.0f);
    EXPECT_EQ(0, gate->GetFramesPassed());
    TestLocation* meadow = world.Spot("meadow");
    meadow->SetPropertyById(PropertyIds::Active, LocationInt(0));
    EXPECT_EQ(1, Messages(APPMSG_PASSAGE_ACTIVE_CHANGED));
}

TEST_F(LocationTest, ThePlayersVehicleAmongCharactersPostsTheirMessage)
{
    TestLocation* bar = world.Spot("bar");
    bar->useScript = true;
    NpcDouble* npc = AddNpc(bar);
    EXPECT_EQ(bar->GetId(), npc->GetParentId());
    ASSERT_EQ(1u, bar->GetNpcs().size());
    VehicleDouble* stranger = world.Car();
    VehicleDouble* car = world.Car();
    world.Player(car);
    // A stranger among the characters posts nothing; the message needs the player's own vehicle,
    // which enters at the second look.
    bar->scripted = {stranger};
    world.Step(bar, 1.0f);
    EXPECT_EQ(0, Messages(APPMSG_PLAYER_AT_NPCS));
    bar->scripted = {stranger, car};
    world.Step(bar, 1.0f);
    ASSERT_EQ(1, Messages(APPMSG_PLAYER_AT_NPCS));
    EXPECT_EQ(bar->GetId(), world.level.host.messages.back().p1);
    EXPECT_FALSE(bar->CanHaveChild(VehicleDouble::GetStaticClass()));
}

TEST_F(LocationTest, ShortStepsChangeNothingAndTheGameStartMakesTheNextUpdateLook)
{
    TestLocation* spot = world.Spot("field");
    spot->useScript = true;
    // A step of 0.0005 s is too short to count: the frame count, the looks and the timer stay as
    // they were.
    world.Step(spot, 0.0005f);
    EXPECT_EQ(0, spot->GetFramesPassed());
    EXPECT_EQ(0, spot->looks);
    EXPECT_FLOAT_EQ(0.0f, spot->GetLookTimer().Value.value);

    world.Step(spot, 1.0f);
    world.Step(spot, 1.0f);
    world.Step(spot, 1.0f);
    EXPECT_EQ(3, spot->looks);
    const float wait = spot->GetLookTimer().Value.value;
    // The wait to the next look lies between 0.3 and 0.7 s, so a step of 0.1 s does not reach its
    // end, while the 1 s steps above did.
    EXPECT_GE(wait, 0.3f);
    EXPECT_LE(wait, 0.7f);
    world.Step(spot, 0.0005f);
    EXPECT_FLOAT_EQ(wait, spot->GetLookTimer().Value.value);
    world.Step(spot, 0.1f);
    EXPECT_EQ(3, spot->looks);

    GameEventRecord start;
    start.m_eventId = GE_GAME_START;
    // The event is handed over directly, and the next update looks although at least 0.2 s of the
    // wait were left.
    EXPECT_EQ(1, spot->ProcessEvent(start));
    world.Step(spot, 0.1f);
    EXPECT_EQ(4, spot->looks);
}

TEST_F(LocationTest, PostLoadSubscribesToThePlayersGameStart)
{
    // The player has to exist before the location is made, because loading subscribes to the
    // player's event.
    world.Player(nullptr);
    TestLocation* spot = world.Spot("field");
    world.level.world.events.Update(0.01f, 1);  // the subscription waits one frame
    world.level.world.events.Update(0.01f, 1);
    spot->scripted = {};
    spot->useScript = true;
    // Three long steps and a short one leave the location waiting for its next look, so the extra
    // look counted at the end comes from the event and not from the timer.
    world.Step(spot, 1.0f);
    world.Step(spot, 1.0f);
    world.Step(spot, 1.0f);
    world.Step(spot, 0.1f);
    const int looks = spot->looks;
    g_Player->SendEvent(GE_GAME_START, 0.0f, AIParam(), AIParam());
    world.level.world.events.Update(0.01f, 1);
    world.Step(spot, 0.1f);
    EXPECT_EQ(looks + 1, spot->looks);
}

// On removal the car gets its leave hook but no leave event, unlike a car that drives out.
TEST_F(LocationTest, RemoveTakesTheCharactersAlongAndGivesOnlyTheLeaveHook)
{
    TestLocation* spot = world.Spot("bar");
    spot->useScript = true;
    NpcDouble* npc = AddNpc(spot);
    VehicleDouble* car = world.Car();
    spot->scripted = {car};
    world.Step(spot, 1.0f);
    world.Received();
    spot->Remove();
    world.level.world.events.Update(0.01f, 1);
    EXPECT_TRUE(npc->IsRemoved());
    EXPECT_EQ((Lines{Hook("enter", car), Hook("leave", car)}), spot->hooks);
    EXPECT_EQ(Lines{}, world.Received());
}

TEST_F(LocationTest, TheRunTimeStateRoundTrips)
{
    TestLocation* spot = world.Spot("field");
    spot->useScript = true;
    VehicleDouble* a = world.Car();
    VehicleDouble* b = world.Car();
    spot->scripted = {b, a};
    world.Step(spot, 1.0f);
    world.Step(spot, 1.0f);

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(spot->SaveRuntimeToXML(doc.get(), element.get()));
    const std::string text = test::Save(doc.get());
    EXPECT_NE(std::string::npos, text.find("FramesPassed=\"2\"")) << text;
    for (const Obj* inside : {a, b})
    {
        const std::string id = "Id=\"" + std::to_string(inside->GetId()) + "\"";
        EXPECT_NE(std::string::npos, text.find(id)) << text;
    }

    // The copy has an id and a name of its own. The run-time text must hold neither, since the two
    // texts are compared whole at the end.
    TestLocation* copy = world.level.Create<TestLocation>("spot", "copy");
    ASSERT_NE(nullptr, copy);
    ref_ptr<XmlDocument> parsed = test::Parse(text);
    ref_ptr<XmlNode> loaded = test::Cursor(parsed.get());
    ASSERT_TRUE(parsed->FirstChild(loaded.get(), "Object"));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(parsed.get(), loaded.get()));
    EXPECT_EQ(2, copy->GetFramesPassed());
    EXPECT_EQ(spot->GetInsideIds(), copy->GetInsideIds());

    ref_ptr<XmlDocument> again(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> second(again->CreateNode(XML_NODE_ELEMENT, "Object"));
    again->AppendChild(second.get());
    ASSERT_TRUE(copy->SaveRuntimeToXML(again.get(), second.get()));
    EXPECT_EQ(text, test::Save(again.get()));
}

TEST_F(LocationTest, TheDebugMarksAreTheRadiusCircleAndTheName)
{
    test::DrawHost draw;
    TestLocation* spot = world.Spot("field");
    spot->SetPosition(CVector(40, 99, 20));  // onto the ground: 40 / 4 + 20 / 2
    spot->SyncNode();
    ASSERT_EQ(83u, draw.calls.size());
    EXPECT_EQ("texture 0 -1 -1.000", draw.calls[0]);
    // The circle starts at x = 40 + 10 and goes on in steps of 9 degrees: 10 * cos 9 = 9.877 and
    // 10 * sin 9 = 1.564. Its points stand 0.5 above the ground, as in 50 / 4 + 20 / 2 + 0.5 = 23.
    // The last line ends at the first point and closes the circle.
    EXPECT_EQ("line 50.000 23.000 20.000  49.877 23.751 21.564 FFFFFFFF", draw.calls[1]);
    EXPECT_EQ("line 49.877 22.187 18.436  50.000 23.000 20.000 FFFFFFFF", draw.calls[79]);
    EXPECT_EQ("project 40.000 2.000 20.000", draw.calls[80]);
    EXPECT_EQ("font Tahoma 12.000 0 1251", draw.calls[81]);
    EXPECT_EQ("text 80.000 60.000 FFFFFFFF field 0 -1", draw.calls[82]);
}

TEST_F(LocationTest, TheExitLocationIsALocationOrNothing)
{
    TestLocation* spot = world.Spot("gate");
    TestLocation* exit = world.Spot("gate_exit");
    world.Car(CVector(64, 0, 64), "truck");
    EXPECT_EQ(nullptr, spot->GetExitLocation());
    spot->SetPropertyById(PropertyIds::ExitLocation, LocationText("gate_exit"));
    EXPECT_EQ(static_cast<ILocation*>(exit), spot->GetExitLocation());
    spot->SetPropertyById(PropertyIds::ExitLocation, LocationText("nowhere"));
    EXPECT_EQ(nullptr, spot->GetExitLocation());

    test::AssertRecorder asserts;
    // The name is found this time, but it belongs to the vehicle made above. The result is null as
    // for an unknown name, and an assertion is raised as well.
    spot->SetPropertyById(PropertyIds::ExitLocation, LocationText("truck"));
    EXPECT_EQ(nullptr, spot->GetExitLocation());
    EXPECT_TRUE(asserts.Saw("!\"pObj->IsKindOf( RT_CLASS_LOCAL( Location ) )\""));
}

TEST_F(LocationTest, PropertiesAndTheirDefaults)
{
    TestLocation* spot = world.Spot("field");
    EXPECT_FLOAT_EQ(10.0f, spot->GetPropertyById(PropertyIds::Radius).AsFloat());
    EXPECT_FLOAT_EQ(10.0f, spot->GetDefaultPropertyById(PropertyIds::Radius).AsFloat());
    // A radius below 0.1 is raised to 0.1. The sensing sphere follows the property, as the 25 set
    // next shows.
    spot->SetPropertyById(PropertyIds::Radius, LocationFloat(0.01f));
    EXPECT_FLOAT_EQ(0.1f, spot->GetRadius());
    spot->SetPropertyById(PropertyIds::Radius, LocationFloat(25.0f));
    EXPECT_FLOAT_EQ(25.0f, spot->GetLookGeom()->GetRadius());
    EXPECT_EQ(AIPARAM_ID, spot->GetPropertyById(PropertyIds::Active).GetType());
    EXPECT_EQ(1, spot->GetDefaultPropertyById(PropertyIds::PassageActive).AsInt());
    EXPECT_FLOAT_EQ(1.0f, spot->GetDefaultPropertyById(PropertyIds::LookingTimeOut).AsFloat());
    EXPECT_EQ(0u, spot->GetPhysicFlags() & (PHYSICOBJ_BODY_ENABLED | PHYSICOBJ_COLLISION_ON));
}

}  // namespace
