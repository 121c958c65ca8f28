// The passage record: the travellers handed to the next level's container,
// the player's vehicle and the escort placed at the target location, the
// dump, and what the record owns.
#include "Objects/Base/PhysicTestSupport.h"
#include "PassageTestSupport.h"
#include "Server/IntersectionManager.h"
#include "Server/Map.h"
#include "Server/PassageData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

namespace {

using namespace test;

// A traveller that counts its deletions.
class PassCargo : public TestThing
{
public:
    PassCargo() : TestThing(nullptr) {}
    ~PassCargo() override { ++Deleted(); }
    // The count is a function-local static, so it outlives each test and is shared by all of them.
    // The fixture below sets it back to 0 before it makes any cargo.
    static int& Deleted()
    {
        static int count = 0;
        return count;
    }
};

// Compares within 1e-5 for each axis, since headings come out of float arithmetic and need not
// match bit for bit. The text in what tells which table row failed.
void ExpectNear(const CVector& expected, const CVector& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5) << what;
}

// ---- handing the travellers over

class PassageMoveTest : public ::testing::Test
{
protected:
    // Marks the car and one cargo as travellers and leaves the other cargo unmarked. The player is
    // not marked here, yet the tests expect it among the travellers once the passage starts.
    PassageMoveTest()
    {
        PassCargo::Deleted() = 0;
        player = AddDrivingPlayer(&car);
        cargo = AddPassObject<PassCargo>("cargo");
        staying = AddPassObject<PassCargo>("staying");
        car->SetPassed();
        cargo->SetPassed();
    }
    // The record is global, so a test that leaves one behind would hand it to the next. This body
    // runs before the members are destroyed, so the record goes while world still exists.
    ~PassageMoveTest() override { SetPassageData(nullptr); }

    // The passage carried out, the old level's objects dropped.
    void PassAndUnload()
    {
        // The order matters: the passage must collect its travellers before the container is
        // emptied. Clearing g_Player and the message list afterwards means that whatever a test
        // later finds in them was put there by MoveObjects.
        world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), 0, true);
        world.container->RemoveAllObjects(false);
        SetGlobalPlayer(nullptr);
        world.host.messages.clear();
    }

    ObjectWorld world;
    PassVehicle* car = nullptr;
    PassPlayer* player = nullptr;
    PassCargo* cargo = nullptr;
    PassCargo* staying = nullptr;
};

TEST_F(PassageMoveTest, TheTravellersComeBackUnderTheirIdsAndThePlayerIsThePlayerAgain)
{
    // The ids are noted before the passage, so the checks below prove that both the same objects
    // and their old ids come back.
    const int ids[] = {player->GetId(), car->GetId(), cargo->GetId()};
    PassAndUnload();
    EXPECT_EQ(1, PassCargo::Deleted());  // the one that stayed
    ASSERT_TRUE(world.container->empty());
    EXPECT_EQ(nullptr, g_Kernel->FindObject(CStr("g_Player")));

    g_PassageData->MoveObjects();
    EXPECT_EQ(player, world.container->GetEntityByObjId(ids[0]));
    EXPECT_EQ(car, world.container->GetEntityByObjId(ids[1]));
    EXPECT_EQ(cargo, world.container->GetEntityByObjId(ids[2]));
    EXPECT_EQ(cargo, world.container->GetEntityByObjName(CStr("cargo")));
    EXPECT_EQ(3, world.container->size());
    EXPECT_TRUE(world.container->Validate());
    EXPECT_EQ(player, g_Player);
    EXPECT_EQ(static_cast<Object*>(player), g_Kernel->FindObject(CStr("g_Player")));
    // Adds one for each message that was both marked as sent and of the loaded type, so a second
    // notice would fail the test as much as a missing one.
    int sent = 0;
    for (const RecordingGameHost::Message& m : world.host.messages)
        sent += m.sent && m.type == APPMSG_OBJECTS_LOADED;
    EXPECT_EQ(1, sent);
    // The record goes; the new container owns them now.
    SetPassageData(nullptr);
    // Still only the cargo that stayed: dropping the record after the move must not delete what
    // the container has taken over.
    EXPECT_EQ(1, PassCargo::Deleted());
    EXPECT_EQ(cargo, world.container->GetEntityByObjId(ids[2]));
}

TEST_F(PassageMoveTest, AnIdClashDeletesThatTravellerAfterItsLineAndTheOthersMove)
{
    const int cargoId = cargo->GetId();
    PassAndUnload();
    // The intruder takes the cargo's id before the move, so the cargo cannot be registered under
    // it. Being a PassCargo too, it would show in the deletion count if the wrong one of the two
    // were deleted.
    PassCargo* intruder = new PassCargo;
    intruder->SetId(cargoId);
    ASSERT_TRUE(world.container->AddObjectWithId(intruder));
    AssertRecorder asserts;
    KernelLog log;
    g_PassageData->MoveObjects();
    EXPECT_TRUE(log.Contains("Error: Object 'cargo' could not pass to new map"));
    EXPECT_TRUE(asserts.Saw("!\"Error in passing to another map, see log\""));
    // This condition fails because the intruder is already in the container when the move begins.
    EXPECT_TRUE(asserts.Saw("theObjects->empty()"));
    // One for the cargo that stayed in the old level and one for the cargo that clashed.
    EXPECT_EQ(2, PassCargo::Deleted());
    EXPECT_EQ(intruder, world.container->GetEntityByObjId(cargoId));
    EXPECT_EQ(player, world.container->GetEntityByObjName(CStr("hero")));
    EXPECT_EQ(car, world.container->GetEntityByObjName(CStr("car")));
    EXPECT_EQ(player, g_Player);
    // The deleted traveller must also leave the record's list, or the list would keep a dangling
    // pointer that a later placement or clean-up could follow.
    EXPECT_EQ((std::vector<Obj*>{player, car}), g_PassageData->m_passedObjects);
}

TEST_F(PassageMoveTest, ARecordThatGoesWhileItHoldsTheTravellersDeletesThem)
{
    struct Case
    {
        const char* how;
        bool replace;
    } cases[] = {{"a second start", true}, {"shut-down", false}};
    for (const Case& c : cases)
    {
        // The first round ends with its travellers deleted, so the second one needs a new player,
        // car and cargo. Only the cargo is a PassCargo and enters the count.
        if (!player)
        {
            player = AddDrivingPlayer(&car);
            cargo = AddPassObject<PassCargo>("cargo");
            cargo->SetPassed();
        }
        PassAndUnload();
        // Reset after the unload, which in the first round also deletes the cargo that stayed. The
        // 1 expected below is then the travelling cargo alone.
        PassCargo::Deleted() = 0;
        if (c.replace)
            world.container->StartMapPassage(CStr("elsewhere"), CStr("a"), 0, false);
        else
            SetPassageData(nullptr);
        EXPECT_EQ(1, PassCargo::Deleted()) << c.how;
        // The objects behind these pointers are gone. The null player is also what makes the next
        // round build new ones.
        player = nullptr;
        car = nullptr;
        cargo = nullptr;
        SetPassageData(nullptr);
    }
}

TEST_F(PassageMoveTest, ARecordStillInTheOldLevelLeavesTheContainersObjectsAlone)
{
    world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), 0, true);
    AssertRecorder asserts;
    // No unload came between: nothing is registered twice or deleted.
    g_PassageData->MoveObjects();
    SetPassageData(nullptr);
    EXPECT_TRUE(asserts.expressions().empty());
    // Counts both cargoes: neither the traveller nor the one that stays may be deleted while the
    // container still holds them.
    EXPECT_EQ(0, PassCargo::Deleted());
    EXPECT_EQ(cargo, world.container->GetEntityByObjName(CStr("cargo")));
    EXPECT_TRUE(world.container->Validate());
}

TEST_F(PassageMoveTest, TheDumpListsEveryTravellerWithItsFullAddress)
{
    world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), 0, true);
    KernelLog log;
    g_PassageData->DumpPassedObjects();
    std::vector<std::string> expected = {
        "************************** Passed objects, begin **************************"};
    // The expected order is player, car, cargo, the order in which the fixture registered them.
    for (const Obj* object : {static_cast<const Obj*>(player), static_cast<const Obj*>(car),
                              static_cast<const Obj*>(cargo)})
    {
        std::ostringstream address;
        // Two hex digits for each byte, padded with zeros and without a prefix, so a 64-bit
        // address takes 16 digits.
        address << std::hex << std::setw(int(sizeof(void*) * 2)) << std::setfill('0')
                << reinterpret_cast<uintptr_t>(object);
        expected.push_back(std::string(object->Describe().c_str()) + ", address: " + address.str());
    }
    expected.push_back("************************** Passed objects, end **************************");
    std::vector<std::string> lines = log.Since();
    size_t at = 0;
    // Each text is matched against the end of a log line, so a line may carry something in front.
    // The search position never moves back, which makes the order count, and the size check after
    // the loop rules out extra lines.
    for (const std::string& text : expected)
    {
        while (at < lines.size() && !(lines[at].size() >= text.size() &&
                                      lines[at].compare(lines[at].size() - text.size(), text.size(), text) == 0))
            ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << text;
    }
    EXPECT_EQ(expected.size(), lines.size());
}

// ---- placing the player's vehicle and the escort

class PassagePlaceTest : public ::testing::Test
{
protected:
    PassagePlaceTest()
    {
        IntersectionManager::RegisterCounters();
        player = AddDrivingPlayer(&car);
        location = AddPassObject<PassLocation>("arrival");
        location->position = target;
        car->position = CVector(5, 0, 5);
        // A unit vector (0.36 + 0.64 = 1) that no angle or exit in the tables produces, so an
        // unchanged heading can be told from a computed one.
        car->direction = CVector(0.6f, 0, -0.8f);
        passage.m_targetLocation = CStr("arrival");
        // Only the player is listed; the car is reached through the player's vehicle id. The
        // record is filled by hand and is not the global one.
        passage.m_passedObjects = {player};
    }
    // Clears the global pointer before the members, and the objects with them, are torn down.
    ~PassagePlaceTest() override { SetGlobalPlayer(nullptr); }

    // Declared before passage, so it is destroyed after it, and the record goes while the level
    // still stands.
    test::PhysicsLevel level;
    PassageData passage;
    PassVehicle* car = nullptr;
    PassPlayer* player = nullptr;
    PassLocation* location = nullptr;
    const CVector target{200, 0, 200};
};

TEST_F(PassagePlaceTest, TheArrivalAngleOrTheExitLocationTurnsTheVehicle)
{
    PassLocation* exit = AddPassObject<PassLocation>("exit");
    ASSERT_NE(nullptr, exit);
    // Angle a gives the heading (cos a, 0, -sin a), so 90 faces -z. An angle of 0 is a real one
    // and wins over the exit; -1 leaves the choice to the exit. From (197, 0, 196) to (200, 0,
    // 200) is (3, 0, 4), of length 5, hence (0.6, 0, 0.8).
    struct Case
    {
        int angle;
        ILocation* exit;
        CVector exitAt;
        CVector expected;
    } cases[] = {
        {90, nullptr, {}, {0, 0, -1}},
        {0, exit, {0, 0, 0}, {1, 0, 0}},
        {180, nullptr, {}, {-1, 0, 0}},
        {270, nullptr, {}, {0, 0, 1}},
        // From the exit toward the location.
        {-1, exit, {197, 0, 196}, {0.6f, 0, 0.8f}},
        {-1, exit, {200, 0, 210}, {0, 0, -1}},
        // No exit, or the location itself: the heading stays.
        {-1, nullptr, {}, {0.6f, 0, -0.8f}},
        {-1, location, {}, {0.6f, 0, -0.8f}},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.angle) + (c.exit ? " with exit" : "");
        // The previous row turned the car and added to its lists, so each row starts again from
        // the same heading and empty records.
        car->direction = CVector(0.6f, 0, -0.8f);
        car->groundings.clear();
        car->customSpeeds.clear();
        exit->position = c.exitAt;
        location->exit = c.exit;
        passage.m_arrivalAngle = c.angle;
        KernelLog log;
        passage.PlacePlayerVehicle();
        ExpectNear(c.expected, car->direction, what);
        ASSERT_EQ(1u, car->groundings.size()) << what;
        ExpectNear(target, car->groundings[0], what);
        EXPECT_TRUE(car->groundFlags.back());
        EXPECT_EQ(std::vector<float>{0.0f}, car->customSpeeds) << what;
        EXPECT_TRUE(log.Contains("New position is set to passed vehicle: 200.000 0.000 200.000")) << what;
    }
}

TEST_F(PassagePlaceTest, AnInvalidLocationNameLeavesTheVehicleWhereItWas)
{
    // A registered object that is no ILocation: finding something under the name is not enough to
    // make it a valid target.
    AddPassObject<TestThing>("signpost");
    for (const char* name : {"nowhere", "signpost", ""})
    {
        passage.m_targetLocation = CStr(name);
        KernelLog log;
        passage.PlacePlayerVehicle();
        EXPECT_TRUE(log.Contains(std::string("Error: invalid location name '") + name + "' in passage data")) << name;
        ExpectNear(CVector(5, 0, 5), car->position, name);
        ExpectNear(CVector(0.6f, 0, -0.8f), car->direction, name);
        EXPECT_TRUE(car->groundings.empty()) << name;
        EXPECT_TRUE(car->customSpeeds.empty()) << name;
    }
}

TEST_F(PassagePlaceTest, TheFreePlaceHonoursThePrototypesPassGridPriority)
{
    Map grid;
    grid.Create(16, 16, 512, 512);
    grid.SetInstance();
    // The cells are 512 / 16 = 32 m wide, so this one spans 192 to 224 on both axes. A step of 16
    // m along x to 216 is still inside it, while 32 m to 232 reaches the next cell.
    grid.SetValueAt(target.x, target.z, 50);
    car->intersectionRadius = 16;
    struct Case
    {
        int priority;
        bool blockEverything;
        CVector expected;
    } cases[] = {
        // Below the cell's value: the 16 m ring is blocked, the 32 m one free.
        {10, false, {232, 0, 200}},
        // Values at the threshold do not block.
        {50, false, {200, 0, 200}},
        // Nothing free: the location's own position.
        {10, true, {200, 0, 200}},
    };
    for (const Case& c : cases)
    {
        // Starts at 16 and steps by 32, so it hits the centre of each of the 16 by 16 cells. The
        // values stay in the grid, which is why this row has to come last.
        if (c.blockEverything)
            for (float z = 16; z < 512; z += 32)
                for (float x = 16; x < 512; x += 32)
                    grid.SetValueAt(x, z, 200);
        car->passGridPriority = c.priority;
        car->groundings.clear();
        passage.m_arrivalAngle = 90;
        passage.PlacePlayerVehicle();
        ASSERT_EQ(1u, car->groundings.size());
        ExpectNear(c.expected, car->groundings[0], std::to_string(c.priority));
    }
}

TEST_F(PassagePlaceTest, TheEscortGoesNearThePlayerOrTenMetresBehind)
{
    PassVehicle* escortCar = AddPassObject<PassVehicle>("escortCar");
    PassController* controller = AddPassObject<PassController>("escort");
    ASSERT_TRUE(escortCar && controller);
    controller->controlled = escortCar->GetId();
    // The escort's car is not in the list itself; it is found through the controller, which looks
    // it up in the container by id.
    passage.m_passedObjects = {player, controller};
    passage.m_arrivalAngle = 90;
    // Something at the arrival spot; the player's vehicle, without a
    // sphere, falls back onto it.
    PhysicObj* blocker = level.Create("physic");
    blocker->SetPosition(target);
    blocker->LinkToCells();
    // The fallback lies 10 m against the player's heading: (200, 0, 200) - 10 * (0, 0, -1) = (200,
    // 0, 210).
    struct Case
    {
        float radius;
        CVector expected;
    } cases[] = {
        // The 3 m ring is within the blocker's reach, the 6 m ring free.
        {3, {206, 0, 200}},
        // Every ring up to 100 m is within reach: behind the player, who
        // faces (0, 0, -1).
        {60, {200, 0, 210}},
    };
    for (const Case& c : cases)
    {
        escortCar->intersectionRadius = c.radius;
        escortCar->groundings.clear();
        car->groundings.clear();
        passage.PlacePlayerVehicle();
        ASSERT_EQ(1u, car->groundings.size());
        ExpectNear(target, car->groundings[0], "player");
        ASSERT_EQ(1u, escortCar->groundings.size()) << c.radius;
        ExpectNear(c.expected, escortCar->groundings[0], std::to_string(c.radius));
        EXPECT_TRUE(escortCar->groundFlags.back());
    }
}

TEST_F(PassagePlaceTest, WithoutAControllerOnlyThePlayersVehicleMoves)
{
    PassVehicle* other = AddPassObject<PassVehicle>("other");
    PassController* idle = AddPassObject<PassController>("idle");
    ASSERT_TRUE(other && idle);
    // In the first row a second vehicle travels but nothing controls it, so it is no escort. In
    // the second the controller keeps its default id of -1 and controls nothing.
    struct Case
    {
        const char* what;
        std::vector<Obj*> passed;
    } cases[] = {
        {"no controller", {player, other}},
        {"a controller of nothing", {player, idle}},
    };
    for (const Case& c : cases)
    {
        passage.m_passedObjects = c.passed;
        car->groundings.clear();
        passage.PlacePlayerVehicle();
        EXPECT_EQ(1u, car->groundings.size()) << c.what;
        EXPECT_TRUE(other->groundings.empty()) << c.what;
    }
    // A player without a vehicle: nothing at all.
    player->vehicleId = -1;
    // The bad location name serves as a probe: looking it up would log an error, so the silence
    // shows that a player without a vehicle ends the placement before the location is looked up.
    KernelLog log;
    passage.m_targetLocation = CStr("nowhere");
    passage.PlacePlayerVehicle();
    EXPECT_FALSE(log.Contains("invalid location name"));
}

}  // namespace
