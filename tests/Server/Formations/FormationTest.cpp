// The formation: its prototype, the slot table, following a path, the
// speed and turn rules, the vehicle limit and the saved keys.
#include "../Ai/PathTestSupport.h"
#include "../DrawTestSupport.h"
#include "../PrototypeTestSupport.h"

#include "Server/Formations/Formation.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/DataSources.h"
#include "core/Xml.h"
#include "core/XmlTestSupport.h"
#include "core/ref_ptr.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The factory that the fixture gives to PrototypeManager: it turns a class name into a new info
// object. Only Formation is handled here; other names go on to the tests' common factory.
PrototypeInfo* CreateFormationInfo(const CStr& className)
{
    if (className == "Formation")
        return new FormationPrototypeInfo;
    return test::CreateTestInfo(className);
}

struct DeleteObject
{
    void operator()(Object* object) const { delete object; }
};
typedef std::unique_ptr<Formation, DeleteObject> FormationPtr;

// A stand-in for a team's vehicle: it drives straight at its slot at its
// cruising speed.
class FakeVehicle : public IFormationVehicle
{
public:
    FakeVehicle(int index, float speed, const CVector& position) : m_index(index), m_speed(speed), m_position(position) {}
    float GetCruisingSpeed() const override { return m_speed; }
    int GetIndexInTeam() const override { return m_index; }
    CVector GetPosition() const override { return m_position; }
    // Moves by at most speed x dt towards the slot for its index: at speed 15 and dt 0.1 that is
    // 1.5, a quarter of the way when 6 are left. Within one step it lands on the slot exactly,
    // which also keeps a distance of 0 away from the division.
    void DriveToSlot(Formation& formation, int count, float dt)
    {
        CVector slot, direction;
        formation.GetSlotPosition(m_index, count, slot, direction);
        const CVector d = slot - m_position;
        const float length = d.Length(), step = m_speed * dt;
        m_position = length <= step ? slot : m_position + d * (step / length);
    }
    void Place(const CVector& position) { m_position = position; }

private:
    int m_index;
    float m_speed;
    CVector m_position;
};

// Gives each test a prototype manager filled from the test data and installs it in place of the
// global one. The factory and the global manager are process-wide, so the old values are kept and
// put back.
class FormationTest : public ::testing::Test
{
protected:
    FormationTest() : m_dir(PV_TEST_DATA)
    {
        // The kernel outlives the fixture, so only classes it does not know yet are registered.
        for (rtClass* record : {Obj::GetStaticClass(), ObjContainer::GetStaticClass(), Formation::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        test::RegisterTestPrototypeClasses();
        Obj::RegisterPropertyNames();
        // The factory must be in place before LoadPrototypes, which needs it to create the infos.
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateFormationInfo);
        g_Kernel->GetDataSources()->AddDirectory("prototypes", "*.*", true);
        m_previousManager = G_PROTOTYPE_MANAGER;
        G_PROTOTYPE_MANAGER = &manager;
        manager.LoadPrototypes("prototypes/Formations.xml");
    }
    ~FormationTest() override
    {
        // The destructor's body runs before the members are destroyed, so the global lets go of
        // the manager while it still exists.
        G_PROTOTYPE_MANAGER = m_previousManager;
        g_Kernel->GetDataSources()->ForgetDirectory("prototypes");
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }
    FormationPrototypeInfo* Info(const char* name) const
    {
        return dynamic_cast<FormationPrototypeInfo*>(manager.FindPrototypeInfo(CStr(name)));
    }
    FormationPtr Make(const char* name)
    {
        FormationPrototypeInfo* info = Info(name);
        // EXPECT, because gtest's ASSERT macros return without a value and do not fit a function
        // that returns a pointer; a missing prototype gives null.
        EXPECT_NE(nullptr, info) << name;
        return FormationPtr(info ? static_cast<Formation*>(info->CreateObject()) : nullptr);
    }
    static void ExpectNear(const CVector& expected, const CVector& got, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(expected.x, got.x, tolerance);
        EXPECT_NEAR(expected.y, got.y, tolerance);
        EXPECT_NEAR(expected.z, got.z, tolerance);
    }

    test::WorkingDir m_dir;
    PrototypeManager manager;

private:
    PrototypeManager::InfoFactory m_previousFactory;
    PrototypeManager* m_previousManager;
};

TEST_F(FormationTest, ThePrototypeReadsItsKeysAndItsPolyline)
{
    const FormationPrototypeInfo* line = Info("line3");
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(40.0f, line->m_linearVelocity);
    EXPECT_EQ(2.0f, line->m_angularVelocity);
    EXPECT_FALSE(line->m_isUpdating);
    EXPECT_EQ(1, line->m_originIndex);
    EXPECT_FLOAT_EQ(2.0f, line->m_polylineLength);
    EXPECT_FLOAT_EQ(1.0f, line->m_originDistance);
    EXPECT_TRUE(Info("column")->m_isUpdating);

    // A point without "Coord" repeats the one before; the last (0, 0) is
    // the origin.
    const FormationPrototypeInfo* repeat = Info("repeat");
    ASSERT_EQ(5u, repeat->m_polyline.size());
    const float expected[5][2] = {{3, 4}, {3, 4}, {0, 0}, {0, 0}, {0, -2}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i][0], repeat->m_polyline[size_t(i)].x) << i;
        EXPECT_EQ(expected[i][1], repeat->m_polyline[size_t(i)].y) << i;
    }
    EXPECT_EQ(3, repeat->m_originIndex);
    // The legs are 0 + 5 + 0 + 2 = 7, with 5 from (3, 4) to (0, 0). The origin distance is the
    // part before index 3, 0 + 5 + 0 = 5. Repeated points add legs of length 0, which a walk along
    // the line has to pass over.
    EXPECT_FLOAT_EQ(7.0f, repeat->m_polylineLength);
    EXPECT_FLOAT_EQ(5.0f, repeat->m_originDistance);

    const FormationPrototypeInfo* bare = Info("bare");
    EXPECT_EQ(100.0f, bare->m_linearVelocity);
    EXPECT_EQ(0.5f, bare->m_angularVelocity);
    EXPECT_EQ(5, bare->m_maxVehicles);
    EXPECT_EQ(0.0f, bare->m_polylineLength);

    FormationPtr formation = Make("line3");
    EXPECT_EQ(40.0f, formation->GetLinearVelocity());
    EXPECT_EQ(2.0f, formation->GetAngularVelocity());
    EXPECT_EQ(30.0f, formation->GetDistBetweenVehicles());
    EXPECT_EQ(5, formation->GetMaxVehicles());
    EXPECT_FALSE(formation->GetUpdatingFlag());
    EXPECT_EQ(Info("line3"), formation->GetPrototypeInfo());

    // Cloning and direct creation both raise an assert and answer null. The recorder catches the
    // text of the assert, which is the failed expression with its quotes.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, formation->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_EQ(nullptr, Formation::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    EXPECT_TRUE(Formation::GetStaticClass()->IsDerivedFrom(Obj::GetStaticClass()));
}

// Slots lie one unit apart along the prototype's polyline, centred on the origin's distance from
// its start. For repeat with four vehicles the first is at 5 - 1.5 = 3.5, on the leg from (3, 4)
// to (0, 0); 1.5 of its 5 are left there, so the slot is 0.3 x (3, 4) = (0.9, 1.2). The true
// spacing comes in later, in GetSlotPosition.
TEST_F(FormationTest, SlotTables)
{
    struct Case
    {
        const char* prototype;
        int count;
        std::vector<FormationPoint> slots;
    };
    const Case cases[] = {
        {"line3", 1, {{0, 0}}},
        {"line3", 2, {{-0.5f, 0}, {0.5f, 0}}},
        {"line3", 3, {{-1, 0}, {0, 0}, {1, 0}}},
        // The origin at the first point: the centre is pushed in to 1.
        {"column", 3, {{0, 0}, {0, 1}, {0, 2}}},
        {"column", 1, {{0, 0}}},
        // Centred on the origin at 5 of 7: distances 3.5 to 6.5.
        {"repeat", 4, {{0.9f, 1.2f}, {0.3f, 0.4f}, {0, -0.5f}, {0, -1.5f}}},
        // More vehicles than the line is long: the centre goes back to
        // half the length and the first slot lies before the line's start.
        {"line3", 4, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}},
        {"bare", 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.prototype) + " " + std::to_string(c.count));
        FormationPtr formation = Make(c.prototype);
        formation->ComputeSlots(c.count);
        const FormationPointList& slots = formation->GetSlots();
        ASSERT_EQ(c.slots.size(), slots.size());
        for (size_t i = 0; i < slots.size(); ++i)
        {
            EXPECT_NEAR(c.slots[i].x, slots[i].x, 1e-5f) << i;
            EXPECT_NEAR(c.slots[i].y, slots[i].y, 1e-5f) << i;
        }
    }
}

// A slot's x goes to the right of the direction and its y along it, both times the distance
// between vehicles, and the result is added to the formation's position.
TEST_F(FormationTest, SlotPositionsTurnWithTheDirection)
{
    FormationPtr formation = Make("line3");
    formation->SetDistBetweenVehicles(10.0f);
    formation->SetPosition(CVector(5.0f, 3.0f, 7.0f));
    // SetPosition drops the height: the formation is kept on the y = 0 plane.
    EXPECT_EQ(0.0f, formation->GetPosition().y);
    CVector position, direction;
    formation->GetSlotPosition(0, 3, position, direction);
    ExpectNear(CVector(-5.0f, 0.0f, 7.0f), position);
    ExpectNear(CVector(0.0f, 0.0f, 1.0f), direction);
    formation->GetSlotPosition(2, 3, position, direction);
    ExpectNear(CVector(15.0f, 0.0f, 7.0f), position);

    // Facing +x the slot line runs along z.
    formation->SetDirection(CVector(1.0f, 0.0f, 0.0f));
    formation->GetSlotPosition(0, 3, position, direction);
    // Slot 0 of three is (-1, 0). Turned to +x it moves to z = 7 + 1 x 10 = 17, while slot 2 lands
    // at 7 - 10 = -3.
    ExpectNear(CVector(5.0f, 0.0f, 17.0f), position);
    ExpectNear(CVector(1.0f, 0.0f, 0.0f), direction);
    formation->GetSlotPosition(2, 3, position, direction);
    ExpectNear(CVector(5.0f, 0.0f, -3.0f), position);

    // The column's slots lie ahead along the direction.
    FormationPtr column = Make("column");
    column->SetDistBetweenVehicles(10.0f);
    column->SetDirection(CVector(1.0f, 0.0f, 0.0f));
    column->GetSlotPosition(2, 3, position, direction);
    ExpectNear(CVector(20.0f, 0.0f, 0.0f), position);
}

TEST_F(FormationTest, AnIndexWithoutASlotStandsOnTheFormationPoint)
{
    const struct
    {
        const char* prototype;
        int index, count;
    } cases[] = {{"line3", 3, 3}, {"line3", -1, 3}, {"bare", 1, 3}, {"line3", 7, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        FormationPtr formation = Make(c.prototype);
        formation->SetPosition(CVector(4.0f, 0.0f, -2.0f));
        formation->SetDirection(CVector(0.0f, 0.0f, -1.0f));
        // Filled with 9 so that outputs left unwritten would fail the check: the call has to set
        // both even without a slot.
        CVector position(9, 9, 9), direction(9, 9, 9);
        formation->GetSlotPosition(c.index, c.count, position, direction);
        ExpectNear(CVector(4.0f, 0.0f, -2.0f), position);
        ExpectNear(CVector(0.0f, 0.0f, -1.0f), direction);
    }
}

// The formation moves speed x dt = 4 per update and stops at a path point when it gets there: from
// 8 it goes to 10, not on to 12, and the rest of the step is lost. The index names the point it is
// heading for, so 3 means that the last of three is reached; the path itself goes in the update
// after that.
TEST_F(FormationTest, UpdateFollowsThePathAndDropsItAfterTheLastPoint)
{
    const SearchPath::Point points[] = {{0, 0}, {10, 0}, {10, 10}};
    SearchPath path(points, 3);
    FormationPtr formation = Make("line3");
    formation->SetLinearVelocity(4.0f);
    formation->SetPath(&path, true);
    // A restarted path heads for point 1, as point 0 is where the way begins.
    EXPECT_EQ(1, formation->GetCurPathPoint());
    const struct
    {
        int point;
        CVector position;
    } frames[] = {
        {1, {4, 0, 0}},  {1, {8, 0, 0}},  {2, {10, 0, 0}}, {2, {10, 0, 4}},
        {2, {10, 0, 8}}, {3, {10, 0, 10}},
    };
    for (const auto& f : frames)
    {
        formation->Update(1.0f, 0);
        EXPECT_EQ(f.point, formation->GetCurPathPoint());
        ExpectNear(f.position, formation->GetPosition(), 1e-3f);
        EXPECT_TRUE(formation->HasPath());
    }
    formation->Update(1.0f, 0);
    EXPECT_FALSE(formation->HasPath());
    EXPECT_EQ(-1, formation->GetCurPathPoint());
    formation->Update(1.0f, 0);
    ExpectNear(CVector(10, 0, 10), formation->GetPosition(), 1e-3f);
}

TEST_F(FormationTest, PathsOfOnePointOrStillSearchingAreDropped)
{
    FormationPtr formation = Make("line3");
    const SearchPath::Point one[] = {{5, 5}};
    SearchPath single(one, 1);
    formation->SetPath(&single, true);
    // With one point there is nothing to head for: the index is -1 at once, but the path stays set
    // until the next update.
    EXPECT_EQ(-1, formation->GetCurPathPoint());
    EXPECT_TRUE(formation->HasPath());
    formation->Update(0.1f, 0);
    EXPECT_FALSE(formation->HasPath());

    Map map;
    test::BuildGrid(map, std::vector<std::string>(8, std::string(8, '.')), 1.0f);
    SearchPath pending;
    pending.StartSearch(&map, SearchPath::Point{0.5f, 0.5f}, SearchPath::Point{6.5f, 6.5f}, 0.0f, 250);
    // Makes sure the search is not done yet, or the drop below would prove nothing.
    ASSERT_TRUE(pending.IsSearching());
    formation->SetPath(&pending, true);
    formation->Update(0.1f, 0);
    EXPECT_FALSE(formation->HasPath());
    ExpectNear(CVector(0, 0, 0), formation->GetPosition());

    formation->SetPath(nullptr, true);
    EXPECT_FALSE(formation->HasPath());
    EXPECT_EQ(-1, formation->GetCurPathPoint());
}

TEST_F(FormationTest, APointReachedExactlyCountsAsPassed)
{
    // The first target is where the formation stands: it must go on to the
    // next point instead of standing there with a zero direction.
    const SearchPath::Point points[] = {{0, 0}, {0, 0}, {0, 6}};
    SearchPath path(points, 3);
    FormationPtr formation = Make("line3");
    formation->SetLinearVelocity(2.0f);
    formation->SetPath(&path, true);
    // This update only passes the point at distance 0 and does not move; the next one covers 2 x 1
    // towards (0, 6).
    formation->Update(1.0f, 0);
    EXPECT_EQ(2, formation->GetCurPathPoint());
    formation->Update(1.0f, 0);
    ExpectNear(CVector(0, 0, 2), formation->GetPosition(), 1e-3f);
}

TEST_F(FormationTest, RestartGoesBackToPointOneOtherwiseTheIndexStays)
{
    const SearchPath::Point points[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    SearchPath path(points, 4);
    // The index is loaded before a path is set and waits for SetPath. With false as the second
    // argument it is kept, so the formation goes on from the point it was saved with.
    ref_ptr<XmlDocument> doc = test::Parse("<Object NumPathPoint=\"3\" Pos=\"1 5 2\" />");
    ref_ptr<XmlNode> element = test::Cursor(doc.get());
    doc->FirstChild(element.get(), "Object");
    FormationPtr formation = Make("line3");
    ASSERT_TRUE(formation->LoadFromXML(doc.get(), element.get()));
    EXPECT_EQ(3, formation->GetCurPathPoint());
    // The loaded height stays until the first move.
    EXPECT_EQ(5.0f, formation->GetPosition().y);
    formation->SetPath(&path, false);
    EXPECT_EQ(3, formation->GetCurPathPoint());
    formation->Update(0.1f, 0);
    EXPECT_EQ(0.0f, formation->GetPosition().y);
    formation->SetPath(&path, true);
    EXPECT_EQ(1, formation->GetCurPathPoint());
}

TEST_F(FormationTest, SpeedHalvesOnLagAndGrowsUpToTwiceTheSlowest)
{
    FormationPtr formation = Make("line3");
    const CVector ahead(0.0f, 0.0f, 1.0f);
    formation->SetLinearVelocity(10.0f);
    formation->AdjustSpeed(0.1f, ahead);
    EXPECT_EQ(10.0f, formation->GetLinearVelocity()) << "no vehicles, no change";

    FakeVehicle slow(0, 20.0f, CVector(0, 0, 0)), fast(1, 50.0f, CVector(0, 0, 0));
    ASSERT_TRUE(formation->AddVehicle(&slow));
    ASSERT_TRUE(formation->AddVehicle(&fast));
    // Both on their slots: x 1.2 per step up to 2 x 20.
    CVector slot, direction;
    formation->GetSlotPosition(0, 2, slot, direction);
    slow.Place(slot);
    formation->GetSlotPosition(1, 2, slot, direction);
    fast.Place(slot);
    const float growth[] = {12.0f, 14.4f, 17.28f, 20.736f, 24.8832f, 29.85984f, 35.831808f, 40.0f, 40.0f};
    // 35.831808 x 1.2 would be about 43.0 and is held at 40, twice the slower vehicle's 20.
    for (float expected : growth)
    {
        formation->AdjustSpeed(0.1f, ahead);
        EXPECT_FLOAT_EQ(expected, formation->GetLinearVelocity());
    }
    // The slow one 31 behind its slot (more than min(3 x 30, 30)): halved,
    // never below 1.
    formation->GetSlotPosition(0, 2, slot, direction);
    slow.Place(slot - CVector(0.0f, 0.0f, 31.0f));
    const float halves[] = {20.0f, 10.0f, 5.0f, 2.5f, 1.25f, 1.0f, 1.0f};
    // From 1.25 the half would be 0.625, so the speed is raised to 1 and stays there.
    for (float expected : halves)
    {
        formation->AdjustSpeed(0.1f, ahead);
        EXPECT_FLOAT_EQ(expected, formation->GetLinearVelocity());
    }
    // Just 29 behind, or far behind against the movement: no lag.
    slow.Place(slot - CVector(0.0f, 0.0f, 29.0f));
    formation->AdjustSpeed(0.1f, ahead);
    EXPECT_FLOAT_EQ(1.2f, formation->GetLinearVelocity());
    // The vehicle is 500 ahead of its slot. The lag is taken along the direction of movement, not
    // as a plain distance, so the speed still grows: 1.2 x 1.2 = 1.44.
    slow.Place(slot + CVector(0.0f, 0.0f, 500.0f));
    formation->AdjustSpeed(0.1f, ahead);
    EXPECT_FLOAT_EQ(1.44f, formation->GetLinearVelocity());
}

TEST_F(FormationTest, ASpeedBeyondAMillionIsLoggedAndReset)
{
    FormationPtr formation = Make("line3");
    FakeVehicle rocket(0, 5000000.0f, CVector(0, 0, 0));
    ASSERT_TRUE(formation->AddVehicle(&rocket));
    // One growth gives 900000 x 1.2 = 1080000. The cap of 2 x 5000000 does not hold it, so it
    // passes the million and is set to 1000, not to the million.
    formation->SetLinearVelocity(900000.0f);
    test::KernelLog log;
    formation->AdjustSpeed(0.1f, CVector(0, 0, 1));
    EXPECT_EQ(1000.0f, formation->GetLinearVelocity());
    EXPECT_TRUE(log.Contains("Error: linear velocity of formation is too high"));
}

TEST_F(FormationTest, TheDirectionTurnsAtItsPaceAndJumpsWhenOpposite)
{
    struct Case
    {
        const char* name;
        CVector from, target;
        float angularVelocity;
        CVector expected;
    };
    // One second at 0.5 radians per second turns by 0.5, so from +z towards +x the result is (sin
    // 0.5, 0, cos 0.5), about (0.479, 0, 0.878).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const Case cases[] = {
        {"a right turn", {0, 0, 1}, {1, 0, 0}, 0.5f, {s, 0, c}},
        {"a left turn", {0, 0, 1}, {-1, 0, 0}, 0.5f, {-s, 0, c}},
        {"past the target", {0, 0, 1}, {1, 0, 0}, 10.0f, {1, 0, 0}},
        {"opposite", {0, 0, 1}, {0, 0, -1}, 0.5f, {0, 0, -1}},
        {"a tiny target", {0, 0, 1}, {0.05f, 0, 0}, 0.5f, {1, 0, 0}},
        {"already there", {1, 0, 0}, {1, 0, 0}, 0.5f, {1, 0, 0}},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        FormationPtr formation = Make("line3");
        formation->SetDirection(t.from);
        formation->SetAngularVelocity(t.angularVelocity);
        // A pace of 10 would overshoot the quarter turn of about 1.57 and has to end on the
        // target. An opposite target gives no side to turn to, so it is taken at once; so is a
        // short one such as 0.05, brought to unit length.
        formation->TurnDirection(1.0f, t.target);
        ExpectNear(t.expected, formation->GetDirection(), 1e-3f);
    }
}

TEST_F(FormationTest, ASixthVehicleIsRefusedWithItsLine)
{
    FormationPtr formation = Make("line3");
    std::vector<FakeVehicle> vehicles;
    // The vector is filled completely before addresses are taken: the formation keeps plain
    // pointers, and a later growth would move the vehicles away from under them.
    for (int i = 0; i < 6; ++i)
        vehicles.emplace_back(i, 10.0f, CVector(0, 0, 0));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(formation->AddVehicle(&vehicles[size_t(i)]));
    test::KernelLog log;
    EXPECT_FALSE(formation->AddVehicle(&vehicles[5]));
    EXPECT_EQ(5u, formation->GetVehicles().size());
    EXPECT_TRUE(log.Contains("Error: maximum vehicles count exceeded: 5 for " + std::string(formation->Describe().c_str())));
    EXPECT_FALSE(formation->AddVehicle(nullptr));
    formation->RemoveVehicle(&vehicles[2]);
    // Removing a vehicle that is no longer in the list changes nothing: 5 becomes 4, not 3.
    formation->RemoveVehicle(&vehicles[2]);
    EXPECT_EQ(4u, formation->GetVehicles().size());
    EXPECT_TRUE(formation->AddVehicle(&vehicles[5]));
    EXPECT_EQ(&vehicles[5], formation->GetVehicles().back());
}

TEST_F(FormationTest, TheKeysAreSavedAndLoadedBack)
{
    ObjContainer* container = ObjContainer::CreateGlobal();
    ASSERT_NE(nullptr, container);
    Formation* saved = static_cast<Formation*>(Info("line3")->CreateObject());
    ASSERT_NE(-1, container->AddObject(saved));
    saved->SetDistBetweenVehicles(12.5f);
    saved->SetPosition(CVector(1.25f, 0.0f, -3.5f));
    saved->SetDirection(CVector(0.6f, 0.0f, 0.8f));
    saved->SetLinearVelocity(33.0f);
    saved->SetAngularVelocity(1.5f);
    const SearchPath::Point points[] = {{0, 0}, {1, 0}, {2, 0}};
    SearchPath path(points, 3);
    saved->SetPath(&path, true);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    ASSERT_TRUE(saved->SaveToXML(doc.get(), element.get()));
    // Numbers are written with three decimals. The values above fit into that, so the loaded ones
    // can be compared with them directly.
    EXPECT_STREQ("12.500", element->GetAttribute("DistBetweenVehicles"));
    EXPECT_STREQ("1.250 0.000 -3.500", element->GetAttribute("Pos"));
    EXPECT_STREQ("0.600 0.000 0.800", element->GetAttribute("Direction"));
    EXPECT_STREQ("33.000", element->GetAttribute("LinearVelocity"));
    EXPECT_STREQ("1.500", element->GetAttribute("AngularVelocity"));
    EXPECT_STREQ("1", element->GetAttribute("NumPathPoint"));

    FormationPtr loaded = Make("line3");
    ASSERT_TRUE(loaded->LoadFromXML(doc.get(), element.get()));
    EXPECT_EQ(12.5f, loaded->GetDistBetweenVehicles());
    ExpectNear(CVector(1.25f, 0.0f, -3.5f), loaded->GetPosition());
    ExpectNear(CVector(0.6f, 0.0f, 0.8f), loaded->GetDirection());
    EXPECT_EQ(33.0f, loaded->GetLinearVelocity());
    EXPECT_EQ(1.5f, loaded->GetAngularVelocity());
    // Only the point index is saved, not the path; SetPath with false can later go on from it.
    EXPECT_EQ(1, loaded->GetCurPathPoint());
    EXPECT_FALSE(loaded->HasPath()) << "the team gives the path again";
    ObjContainer::DestroyGlobal();
}

// A value that is no finite number would send the team to a NaN place: the
// key is refused with its line and the prototype's value stays.
TEST_F(FormationTest, KeysThatAreNoFiniteNumberKeepTheirDefault)
{
    // Besides nan and inf the rows hold a position with two numbers instead of three, a negative
    // index, and 4294967297, which is 2^32 + 1 and would turn into the plausible index 1 if cut to
    // 32 bits.
    struct Row
    {
        const char* key;
        const char* value;
    } rows[] = {
        {"DistBetweenVehicles", "nan"}, {"DistBetweenVehicles", "inf"}, {"Pos", "1 nan 2"},
        {"Pos", "1 2"},                 {"Direction", "inf 0 1"},      {"LinearVelocity", "nan"},
        {"AngularVelocity", "-inf"},    {"NumPathPoint", "4294967297"},  {"NumPathPoint", "-7"},
    };
    // A formation that loads nothing gives the expected values, so the test does not repeat the
    // prototype's numbers.
    FormationPtr fresh = Make("line3");
    for (const Row& row : rows)
    {
        ref_ptr<XmlDocument> doc = test::Parse(std::string("<Object ") + row.key + "=\"" + row.value + "\" />");
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        doc->FirstChild(element.get(), "Object");
        FormationPtr formation = Make("line3");
        test::KernelLog log;
        ASSERT_TRUE(formation->LoadFromXML(doc.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: Formation: key '") + row.key + "' value '" + row.value + "'"))
            << row.key << "=" << row.value;
        // Six values are compared for each row, as a bad key must leave its neighbours alone too.
        EXPECT_EQ(fresh->GetDistBetweenVehicles(), formation->GetDistBetweenVehicles()) << row.key;
        ExpectNear(fresh->GetPosition(), formation->GetPosition());
        ExpectNear(fresh->GetDirection(), formation->GetDirection());
        EXPECT_EQ(fresh->GetLinearVelocity(), formation->GetLinearVelocity()) << row.key;
        EXPECT_EQ(fresh->GetAngularVelocity(), formation->GetAngularVelocity()) << row.key;
        EXPECT_EQ(fresh->GetCurPathPoint(), formation->GetCurPathPoint()) << row.key;
    }
}

TEST_F(FormationTest, TheSceneStepDrawsACircleAtEverySlot)
{
    test::DrawHost host;
    FormationPtr formation = Make("line3");
    formation->SetDistBetweenVehicles(10.0f);
    formation->SetPosition(CVector(20.0f, 0.0f, 40.0f));
    formation->SyncNode();
    EXPECT_TRUE(host.calls.empty()) << "no slot asked for yet";
    // SyncNode draws the table that ComputeSlots filled last. Two slots at -0.5 and 0.5 times 10
    // around x = 20 give the circles at 15 and 25.
    formation->ComputeSlots(2);
    formation->SyncNode();
    // Radius 3, colour FF00FFFF: 40 ground segments raised 0.5 through the
    // points at angles k x 0.15707964 around each slot (the host's ground
    // lies at x / 4 + z / 2), each line after the device's untextured
    // set-up.
    std::vector<std::string> expected;
    for (float cx : {15.0f, 25.0f})
        for (int k = 0; k < 40; ++k)
        {
            // 40 x 0.15707964 is a full circle of about 6.2831856 radians. The angle is computed
            // as k times the step and not summed up, because the calls are compared as text and a
            // different rounding could show.
            const float a0 = float(k) * 0.15707964f, a1 = float(k + 1) * 0.15707964f;
            const float x0 = cx + 3.0f * std::cos(a0), z0 = 40.0f + 3.0f * std::sin(a0);
            const float x1 = cx + 3.0f * std::cos(a1), z1 = 40.0f + 3.0f * std::sin(a1);
            expected.push_back("texture 0 -1 -1.000");
            expected.push_back(test::LineCall(CVector(x0, x0 / 4 + z0 / 2 + 0.5f, z0),
                                              CVector(x1, x1 / 4 + z1 / 2 + 0.5f, z1), 0xFF00FFFF));
        }
    EXPECT_EQ(expected, host.calls);
}

TEST_F(FormationTest, ThreeVehiclesFollowAFoundPathToItsEnd)
{
    Map map;
    std::vector<std::string> rows(24, std::string(24, '.'));
    // The wall fills column 12 in rows 0 to 17 and leaves rows 18 to 23 open. Start and goal lie
    // on either side of it near the low rows, so the path has to go round through the gap.
    for (int z = 0; z < 18; ++z)
        rows[size_t(z)][12] = '#';
    test::BuildGrid(map, rows, 10.0f);
    const SearchPath::Point start{30.0f, 30.0f}, goal{210.0f, 40.0f};
    SearchPath path;
    path.StartSearch(&map, start, goal, 10.0f, 250);
    while (path.IsSearching())
        path.SearchStep(2);
    ASSERT_EQ(SearchPath::RESULT_REACHED, path.GetResult());
    // Fewer than three points would be a straight line through the wall.
    ASSERT_GE(path.GetNumPoints(), 3u);

    FormationPtr formation = Make("line3");
    formation->SetDistBetweenVehicles(8.0f);
    formation->SetPosition(CVector(start.x, 0.0f, start.z));
    std::vector<FakeVehicle> vehicles;
    // The speeds are 15, 16 and 17: the slowest sets the cap of 2 x 15 that is checked in each
    // frame.
    for (int i = 0; i < 3; ++i)
        vehicles.emplace_back(i, 15.0f + float(i), CVector(start.x, 0.0f, start.z));
    for (FakeVehicle& v : vehicles)
        ASSERT_TRUE(formation->AddVehicle(&v));
    formation->SetPath(&path, true);
    const float dt = 0.1f;
    int frames = 0;
    float maxLag = 0.0f;
    // The path goes away once the last point is passed, which ends the loop; the frame limit stops
    // a formation that does not arrive.
    for (; formation->HasPath() && frames < 20000; ++frames)
    {
        // The formation moves first and the vehicles then drive to the new slots, so the lag is
        // measured after both.
        formation->Update(dt, 0);
        for (FakeVehicle& v : vehicles)
        {
            v.DriveToSlot(*formation, 3, dt);
            CVector slot, direction;
            formation->GetSlotPosition(v.GetIndexInTeam(), 3, slot, direction);
            maxLag = std::max(maxLag, (slot - v.GetPosition()).Length());
        }
        EXPECT_LE(formation->GetLinearVelocity(), 2.0f * 15.0f);
    }
    EXPECT_FALSE(formation->HasPath());
    EXPECT_LT(frames, 20000);
    float x = 0, z = 0;
    path.GetPoint(path.GetNumPoints() - 1, x, z);
    ExpectNear(CVector(x, 0.0f, z), formation->GetPosition(), 1e-3f);
    // The speed rule keeps the team together on the way.
    EXPECT_LT(maxLag, 60.0f);
    // The formation no longer moves. 200 steps of 0.1 at the slowest speed of 15 cover 300, more
    // than the lag limit of 60, so each vehicle ends exactly on its slot.
    for (int i = 0; i < 200; ++i)
        for (FakeVehicle& v : vehicles)
            v.DriveToSlot(*formation, 3, dt);
    for (FakeVehicle& v : vehicles)
    {
        CVector slot, direction;
        formation->GetSlotPosition(v.GetIndexInTeam(), 3, slot, direction);
        ExpectNear(slot, v.GetPosition(), 1e-3f);
    }
}

}  // namespace
