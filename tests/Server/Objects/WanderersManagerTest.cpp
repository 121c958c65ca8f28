// The wanderers manager on a fixture map: four waypoints A (a transition),
// B, C and D, a stored path from A to B, the caravan route "A B C", one
// vagabond prototype and two saved team states. Its load, the waypoint
// locations, the reborn timeline, the legs, a caravan's and a vagabond's
// journeys, the waiting list and the spawn gate.
#include "WanderersXmlTestSupport.h"
#include "GeneratorTestSupport.h"
#include "VectorExpect.h"
#include "support/TestSupport.h"

#include "Server/Objects/ObjectHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::WandererCar;
using test::WanderersLevel;

// A destination no leg has: an order left in place shows no new one came.
const CVector kMarker(-7, -7, -7);

// Waypoints are numbered in this order, A = 0 to D = 3, and the tests use those numbers. The
// second coordinate is the world's z. One test inserts an attribute by searching for B's Coord
// text, so its spelling matters.
const char kPoints[] = "  <Points>\n"
                       "    <Point Name=\"A\" Coord=\"100 100\" Transition=\"true\"/>\n"
                       "    <Point Name=\"B\" Coord=\"300 100\"/>\n"
                       "    <Point Name=\"C\" Coord=\"300 400\"/>\n"
                       "    <Point Name=\"D\" Coord=\"600 600\"/>\n"
                       "  </Points>\n";
// The path's ends lie half a unit from A and B: near enough that no extra end points are added,
// yet distinct, so a test can tell a path point from the waypoint itself.
const char kPath[] = "  <Paths>\n"
                     "    <Path Begin=\"A\" End=\"B\"><Point Coord=\"100.5 100\"/><Point Coord=\"200 150\"/>"
                     "<Point Coord=\"299.5 100\"/></Path>\n"
                     "  </Paths>\n";
// The route becomes the waypoint indices 0, 1, 2. D is on no route, and only the leg from A to B
// has a stored path.
const char kCaravans[] = "  <Caravans><Caravan Prototype=\"caravanTeam\" Locations=\"A B C\"/></Caravans>\n";
const char kVagabonds[] = "  <Vagabonds Prototypes=\"vagabond\"/>\n";
// A waiting vagabond and a caravan, of these team ids.
std::string States(int vagabond, int caravan)
{
    // The vagabond's leg runs from 3 to 2, D to C, which has no stored path; the caravan's runs
    // from 1 to 0, against the stored one. A CaravanInfoIndex of -1 marks a team without a route,
    // 0 the first caravan.
    const std::string v = std::to_string(vagabond);
    const std::string c = std::to_string(caravan);
    return "  <Wanderers WaitingVagabonds=\"" + v + "\">\n"
           "    <TeamState TeamId=\"" + v + "\" WayPointIndex=\"1\" PrecisePathIndex=\"2\" CaravanInfoIndex=\"-1\" "
           "PrecisePathBegin=\"3\" PrecisePathEnd=\"2\" Timeout=\"42.500\"/>\n"
           "    <TeamState TeamId=\"" + c + "\" WayPointIndex=\"2\" PrecisePathIndex=\"1\" CaravanInfoIndex=\"0\" "
           "PrecisePathBegin=\"1\" PrecisePathEnd=\"0\" Timeout=\"0.000\"/>\n"
           "  </Wanderers>\n";
}

// The object's name, roads, is also the prefix of the locations the manager makes, so the expected
// location names depend on it.
std::string Manager(const std::string& body, const char* attributes = "TeamCount=\"3\" RebornTimeout=\"10\"")
{
    return std::string("<Object Prototype=\"wanderersManager\" Name=\"roads\" ") + attributes + ">\n" + body +
           "</Object>\n";
}

std::vector<CVector2> Points(std::initializer_list<CVector2> points)
{
    return std::vector<CVector2>(points);
}

::testing::AssertionResult SamePoints(const std::vector<CVector2>& want, const std::vector<CVector2>& got)
{
    // The text is built before any check so that both failures can print the points received.
    // Comparing floats exactly is fine here, as the expected values are short binary fractions
    // taken over unchanged from the XML.
    std::string text;
    for (const CVector2& p : got)
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    // Checking the sizes first keeps the loop below inside both vectors.
    if (want.size() != got.size())
        return ::testing::AssertionFailure() << "got " << text;
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i].x != got[i].x || want[i].y != got[i].y)
            return ::testing::AssertionFailure() << "got " << text;
    return ::testing::AssertionSuccess();
}

// Each test loads a manager from XML text and then drives it by hand: Update passes time, events
// report arrivals and drives, and Deliver hands queued events over. Until Deliver runs, the
// manager has not heard of a team's death or arrival. The level, the manager pointer and the two
// saved team ids are shared by the helpers.
class WanderersManagerTest : public ::testing::Test
{
protected:
    WanderersManager* LoadManager(const std::string& body, const char* attributes = "TeamCount=\"3\" RebornTimeout=\"10\"")
    {
        // The pointer is overwritten by every load. A test that loads twice removes the first
        // manager and settles the level before it does so.
        manager = test::LoadWandererObject<WanderersManager>(Manager(body, attributes));
        level.Deliver();
        return manager;
    }
    // The map with the saved states of two teams that are there, as a full
    // save loads them.
    WanderersManager* LoadFixture()
    {
        // The teams have to exist before the manager loads, because their ids are written into the
        // saved states and a state whose id names no team is dropped.
        vagabondId = level.Make<Team>("vagabond")->GetId();
        caravanId = level.Make<Team>("caravanTeam")->GetId();
        return LoadManager(std::string(kPoints) + kPath + kCaravans + kVagabonds + States(vagabondId, caravanId));
    }
    // The map without saved states.
    WanderersManager* LoadMap(const char* attributes = "TeamCount=\"3\" RebornTimeout=\"10\"")
    {
        return LoadManager(std::string(kPoints) + kPath + kCaravans + kVagabonds, attributes);
    }
    Location* LocationOf(int waypoint) const
    {
        // Works only for a waypoint that has a location; one loaded in runtime mode 2 keeps the
        // location id -1.
        return level.Get<Location>(manager->GetWaypoints()[size_t(waypoint)].locationId);
    }
    // The newest team of the manager.
    Team* NewestTeam() const
    {
        const WanderersManager::StateMap& states = manager->GetWandererStates();
        // The states are ordered by team id, so the last entry is the newest team as long as ids
        // keep rising. With no states there is no team to return.
        return states.empty() ? nullptr : level.Get<Team>(states.rbegin()->first);
    }
    // The team's vehicle entering the waypoint's location, as the location
    // reports it; the manager's own report is delivered a frame later.
    void Arrive(Team* team, int waypoint)
    {
        AIParam entering;
        // The first vehicle stands for the whole team, so one entrance is enough for an arrival.
        entering.SetId(team->GetVehicle(0)->GetId());
        LocationOf(waypoint)->SendEvent(GE_OBJECT_ENTERS_LOCATION, 0.0f, entering, AIParam());
        // The first delivery hands the location its event, the second hands the manager the report
        // that follows from it. With one, the test would look at the state too early.
        level.Deliver();
        level.Deliver();
    }
    // The team's own report of the end of a drive.
    void Reached(Team* team)
    {
        // Every report ends the drive to one path point, so a leg of three points, begun at its
        // second, takes two reports.
        team->SendEvent(GE_TARGET_REACHED, 0.0f, AIParam(), AIParam());
        level.Deliver();
    }

    WanderersLevel level;
    WanderersManager* manager = nullptr;
    int vagabondId = -1;
    int caravanId = -1;
};

// ---- load and the waypoint locations

TEST_F(WanderersManagerTest, TheFixtureLoadsWithItsLegsRebuiltAndALocationAtEveryWaypoint)
{
    ASSERT_NE(nullptr, LoadFixture());
    EXPECT_FALSE(manager->IsInert());
    EXPECT_EQ(3, manager->GetConfiguredTeamCount());
    EXPECT_FLOAT_EQ(10.0f, manager->GetRebornTimeout());
    ASSERT_EQ(4u, manager->GetWaypoints().size());
    EXPECT_EQ(2, manager->GetWaypointIndex(CStr("C")));
    EXPECT_EQ(-1, manager->GetWaypointIndex(CStr("E")));
    EXPECT_EQ(WanderersManager::IdList{0}, manager->GetTransitions());
    EXPECT_EQ(1u, manager->GetPrecisePaths().count(std::make_pair(0, 1)));
    ASSERT_EQ(1u, manager->GetCaravans().size());
    EXPECT_EQ((WanderersManager::IdList{0, 1, 2}), manager->GetCaravans()[0].route);
    EXPECT_EQ(WanderersManager::IdList{level.prototypes.GetPrototypeId(CStr("vagabond"))},
              manager->GetVagabondPrototypeIds());
    EXPECT_EQ(WanderersManager::IdList{vagabondId}, manager->GetWaitingTeams());
    ASSERT_EQ(2, manager->GetTeamCount());
    // The XML stores only the begin and end of a leg. Its points are built again during the load,
    // which is what the legPoints checks are about.
    const WanderersManager::WandererState& nine = manager->GetWandererStates().at(vagabondId);
    EXPECT_EQ(2, nine.pathPoint);
    EXPECT_FLOAT_EQ(42.5f, nine.timeout);
    EXPECT_TRUE(SamePoints(Points({{600, 600}, {300, 400}}), nine.legPoints));
    // The leg from B back to A runs the stored path backwards.
    const WanderersManager::WandererState& five = manager->GetWandererStates().at(caravanId);
    EXPECT_EQ(0, five.caravanIndex);
    EXPECT_TRUE(SamePoints(Points({{299.5f, 100}, {200, 150}, {100.5f, 100}}), five.legPoints));

    // Location names count from 1 while waypoint indices start at 0.
    const char* names[] = {"roads_Location_1", "roads_Location_2", "roads_Location_3", "roads_Location_4"};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        Location* location = LocationOf(i);
        ASSERT_NE(nullptr, location);
        EXPECT_STREQ(names[i], location->GetName().c_str());
        EXPECT_FLOAT_EQ(30.0f, location->GetRadius());
        const CVector2& at = manager->GetWaypoints()[size_t(i)].position;
        // A waypoint is a flat pair: its y becomes the location's z.
        EXPECT_FLOAT_EQ(at.x, location->GetPosition().x);
        EXPECT_FLOAT_EQ(at.y, location->GetPosition().z);
        bool subscribed = false;
        // Exactly one recipient is required, so a manager that subscribed twice would fail here as
        // well.
        for (const EventRecipientEntry& entry : location->GetEventRecipients())
            subscribed |= entry.m_eventId == GE_OBJECT_ENTERS_LOCATION && entry.m_recipients.size() == 1 &&
                          entry.m_recipients[0] == manager->GetId();
        EXPECT_TRUE(subscribed);
    }
}

// Saved states whose team id names no team (gone, or renumbered by a
// level-data save) or an object that is no team would count against the
// team count for ever: they go at post-load, with their waiting ids, and
// the map spawns again.
TEST_F(WanderersManagerTest, StatesOfTeamsThatAreNotThereGoAtPostLoadAndTheMapSpawnsAgain)
{
    Obj* thing = level.Make<Obj>("thing");
    ASSERT_NE(nullptr, thing);
    const int vagabond = level.Make<Team>("vagabond")->GetId();
    // An id far above the ones just handed out, so no object has it. The three states thus cover a
    // missing object, an object that is no team, and a real team.
    const int missing = thing->GetId() + 100;
    const std::string states = "  <Wanderers WaitingVagabonds=\"" + std::to_string(missing) + "," +
                               std::to_string(thing->GetId()) + "," + std::to_string(vagabond) + "\">\n" +
                               "    <TeamState TeamId=\"" + std::to_string(missing) + "\" Timeout=\"5\"/>\n" +
                               "    <TeamState TeamId=\"" + std::to_string(thing->GetId()) + "\" Timeout=\"5\"/>\n" +
                               "    <TeamState TeamId=\"" + std::to_string(vagabond) + "\" Timeout=\"5\"/>\n" +
                               "  </Wanderers>\n";
    test::KernelLog log;
    // With room for two teams, three kept states would fill the map for good. Once the two stale
    // ones are gone, one place is free.
    LoadManager(std::string(kPoints) + kPath + kCaravans + kVagabonds + states,
                "TeamCount=\"2\" RebornTimeout=\"1\"");
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(1, manager->GetTeamCount());
    EXPECT_EQ(1u, manager->GetWandererStates().count(vagabond));
    EXPECT_EQ(WanderersManager::IdList{vagabond}, manager->GetWaitingTeams());
    EXPECT_TRUE(log.Contains("Warning: WanderersManager: key 'TeamId' value '" + std::to_string(missing) + "'"));
    // The timer stands at 0.6 and then 1.2 after two frames, past the timeout of 1, and the third
    // frame spawns.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->Update(0.6f, 0);
        level.Deliver();
    }
    EXPECT_EQ(2, manager->GetTeamCount()) << "a team is born again";
}

TEST_F(WanderersManagerTest, NoLocationIsMadeInLoadModeTwoOrWhereOneExists)
{
    // The mode belongs to the global object container, so it is set back right after the load;
    // otherwise the second load in this test would make no locations either.
    theObjects->SetRuntimeMode(2);
    LoadMap();
    theObjects->SetRuntimeMode(0);
    for (const WanderersManager::Waypoint& waypoint : manager->GetWaypoints())
        EXPECT_EQ(-1, waypoint.locationId);
    EXPECT_EQ(nullptr, level.Find("roads_Location_1"));
    // The old manager has to be gone before another one of the same name is loaded.
    manager->Remove();
    level.Settle();

    Location* existing = level.Make<Location>("genericLocation", "kept");
    ASSERT_NE(nullptr, existing);
    std::string points = kPoints;
    // Replacing zero characters inserts the LocationId in front of B's Coord and leaves the rest
    // of the text as it was.
    points.replace(points.find("Coord=\"300 100\""), 0, "LocationId=\"" + std::to_string(existing->GetId()) + "\" ");
    LoadManager(points + kCaravans);
    EXPECT_EQ(existing->GetId(), manager->GetWaypoints()[1].locationId);
    EXPECT_STREQ("roads_Location_1", LocationOf(0)->GetName().c_str());
    // Only locations that are really made use up a number. B brings its own, so C gets 2 and D
    // gets 3, one less than in the full fixture.
    EXPECT_STREQ("roads_Location_2", LocationOf(2)->GetName().c_str());
    EXPECT_STREQ("roads_Location_3", LocationOf(3)->GetName().c_str());
}

// ---- the reborn timer

TEST_F(WanderersManagerTest, TeamsAreBornOneTimeoutApartUpToTheCountAndAfterADeathAFullTimeoutLater)
{
    LoadMap();
    std::vector<int> counts;
    std::vector<float> timers;
    for (int frame = 0; frame < 18; ++frame)
    {
        manager->Update(2.5f, 0);
        // Delivered after each frame, so the counts are read with no event left waiting.
        level.Deliver();
        counts.push_back(manager->GetTeamCount());
        timers.push_back(manager->GetRebornTimer());
    }
    // 2.5 s frames: the timer reaches 10 after four, the fifth spawns.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3}), counts);
    // Reaching the timeout does not spawn at once: the frame that brings the timer to 10 ends with
    // no new team, and the next one spawns and sets it to 0. Births therefore fall on indices 4, 9
    // and 14, five frames apart.
    EXPECT_FLOAT_EQ(10.0f, timers[3]);
    EXPECT_FLOAT_EQ(0.0f, timers[4]);
    EXPECT_FLOAT_EQ(0.0f, timers[15]);
    EXPECT_FLOAT_EQ(0.0f, timers[17]);

    // The manager learns of the death only through the delivery below. The timer stood at 0 while
    // the map was full, so the replacement needs the whole wait again: four frames to reach 10,
    // and the fifth spawns.
    NewestTeam()->Remove();
    level.Deliver();
    EXPECT_EQ(2, manager->GetTeamCount());
    counts.clear();
    for (int frame = 0; frame < 5; ++frame)
    {
        manager->Update(2.5f, 0);
        level.Deliver();
        counts.push_back(manager->GetTeamCount());
    }
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2, 3}), counts);
}

TEST_F(WanderersManagerTest, WhileTheTeamCountIsFullTheRebornTimerStaysAtZero)
{
    // One team of one: after its birth a frame of any length leaves the
    // timer at 0, so no second team comes however long the wait.
    LoadMap("TeamCount=\"1\" RebornTimeout=\"10\"");
    // Four frames fill the timer and the fifth brings the single team allowed.
    for (int frame = 0; frame < 5; ++frame)
    {
        manager->Update(2.5f, 0);
        level.Deliver();
    }
    ASSERT_EQ(1, manager->GetTeamCount());
    // The 25 s frame is longer than two timeouts, and the tiny one after it would show any time
    // carried over from the long ones.
    for (float dt : {2.5f, 10.0f, 25.0f, 0.001f})
    {
        manager->Update(dt, 0);
        level.Deliver();
        // Compared exactly, because the timer must not move at all while the count is full.
        EXPECT_EQ(0.0f, manager->GetRebornTimer()) << dt;
        EXPECT_EQ(1, manager->GetTeamCount()) << dt;
    }
}

// ---- legs

TEST_F(WanderersManagerTest, LegsFollowTheStoredPathEitherWayOrDriveStraightAddingFarEnds)
{
    struct Case
    {
        const char* what;
        const char* paths;
        int begin, end;
        std::vector<CVector2> points;
    };
    // The same path with its ends 1.5 units away from A and B. That is too far to count as being
    // there, so the waypoints themselves are put in front and behind, making five points out of
    // three.
    const std::string farEnds = "  <Paths><Path Begin=\"A\" End=\"B\"><Point Coord=\"101.5 100\"/>"
                                "<Point Coord=\"200 150\"/><Point Coord=\"301.5 100\"/></Path></Paths>\n";
    const Case cases[] = {
        {"stored", kPath, 0, 1, Points({{100.5f, 100}, {200, 150}, {299.5f, 100}})},
        {"reversed", kPath, 1, 0, Points({{299.5f, 100}, {200, 150}, {100.5f, 100}})},
        {"neither: straight", kPath, 2, 3, Points({{300, 400}, {600, 600}})},
        {"ends 1.5 units away are added", farEnds.c_str(), 0, 1,
         Points({{100, 100}, {101.5f, 100}, {200, 150}, {301.5f, 100}, {300, 100}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadManager(std::string(kPoints) + c.paths + kCaravans);
        ASSERT_NE(nullptr, manager);
        WanderersManager::WandererState state;
        // An arbitrary mark: BuildLeg replaces the leg but leaves the progress along it alone, so
        // whoever starts a new leg has to set pathPoint.
        state.pathPoint = 7;
        manager->BuildLeg(state, c.begin, c.end);
        EXPECT_TRUE(SamePoints(c.points, state.legPoints));
        EXPECT_EQ(c.begin, state.legBegin);
        EXPECT_EQ(c.end, state.legEnd);
        EXPECT_EQ(7, state.pathPoint);
        // The cases have different paths, so each needs its own manager, and the old one must be
        // gone before the next load.
        manager->Remove();
        level.Settle();
    }
}

// ---- a caravan's journey

TEST_F(WanderersManagerTest, ACaravanSpawnsAtAHeadsForBThenCAndWaitsOnArrivingAtC)
{
    LoadMap();
    test::KernelLog log;
    // Spawning directly by the caravan's index skips the reborn timer, so no frames have to pass
    // first.
    manager->SpawnCaravan(0);
    CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(NewestTeam());
    ASSERT_NE(nullptr, caravan);
    EXPECT_TRUE(log.Contains("Spawning caravan: " + std::string(manager->Describe().c_str()) + " spawns " +
                             caravan->Describe().c_str()));
    EXPECT_EQ(manager->GetId(), caravan->GetParentId());
    EXPECT_EQ(manager->GetBelong(), caravan->GetBelong());
    ASSERT_EQ(4, caravan->GetVehicleCount());
    // The vehicles are put down at waypoint A itself, not at the path's first point, which lies at
    // 100.5.
    for (Obj* vehicle : caravan->GetVehicles())
        EXPECT_VECTOR_EQ(CVector(100, 0, 100), dynamic_cast<WandererCar*>(vehicle)->groundedAt);
    // Along the stored path: its second point first.
    EXPECT_VECTOR_EQ(CVector(200, 0, 150), WanderersLevel::Destination(caravan));
    Reached(caravan);
    EXPECT_VECTOR_EQ(CVector(299.5f, 0, 100), WanderersLevel::Destination(caravan));
    // The whole leg driven: the caravan waits for its arrival at B.
    Reached(caravan);
    EXPECT_VECTOR_EQ(CVector(299.5f, 0, 100), WanderersLevel::Destination(caravan));
    // An entrance into another waypoint's location is no arrival.
    Arrive(caravan, 2);
    // Still 1: the caravan is heading for the second entry of its route, and only an entrance at
    // the end of the current leg advances it.
    EXPECT_EQ(1, manager->GetWandererStates().at(caravan->GetId()).routeStep);

    // Arriving at B starts the leg from 1 to 2. It has no stored path, so it is just the two
    // waypoints, and the first order goes straight to C.
    Arrive(caravan, 1);
    const WanderersManager::WandererState& state = manager->GetWandererStates().at(caravan->GetId());
    EXPECT_EQ(2, state.routeStep);
    EXPECT_EQ(1, state.legBegin);
    EXPECT_EQ(2, state.legEnd);
    EXPECT_VECTOR_EQ(CVector(300, 0, 400), WanderersLevel::Destination(caravan));
    Reached(caravan);
    // Driving to the last point is not yet an arrival. The caravan begins to wait only when the
    // location at C reports it.
    EXPECT_FALSE(caravan->IsWaitingForPlayerToMoveout());
    Arrive(caravan, 2);
    EXPECT_TRUE(caravan->IsWaitingForPlayerToMoveout());

    // Its death frees the state.
    caravan->Remove();
    // The state outlives the Remove call and goes once the manager has been told.
    level.Deliver();
    EXPECT_EQ(0, manager->GetTeamCount());
}

TEST_F(WanderersManagerTest, GuardsThatLostTheirTradersAreSentToTheLegsEndOnceMore)
{
    LoadMap();
    manager->SpawnCaravan(0);
    CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(NewestTeam());
    ASSERT_NE(nullptr, caravan);
    // The marker overwrites the current order, so a new one from the manager would show up as a
    // different destination.
    caravan->SetDestination(kMarker);
    caravan->SendEvent(GE_LOST_GUARDS_NEED_DIRECTION, 0.0f, AIParam(), AIParam());
    level.Deliver();
    // Still mid-leg: nothing.
    EXPECT_VECTOR_EQ(kMarker, WanderersLevel::Destination(caravan));
    // Two reports finish the leg: the first moves on from the second point to the third, the
    // second finds nothing further to drive to.
    Reached(caravan);
    Reached(caravan);
    caravan->SetDestination(kMarker);
    caravan->SendEvent(GE_LOST_GUARDS_NEED_DIRECTION, 0.0f, AIParam(), AIParam());
    level.Deliver();
    // Asking for directions sends the guards to the last point again without moving the progress,
    // which stays at index 2 of three points.
    EXPECT_EQ(2, manager->GetWandererStates().at(caravan->GetId()).pathPoint);
    EXPECT_VECTOR_EQ(CVector(299.5f, 0, 100), WanderersLevel::Destination(caravan));

    test::KernelLog log;
    Obj* stranger = level.Make("thing");
    // The event is passed in directly with a sender that is no team of the manager. Both kinds
    // still return 1, and the mistake shows only in the log.
    GameEventRecord event;
    event.m_senderId = stranger->GetId();
    for (int id : {GE_LOST_GUARDS_NEED_DIRECTION, GE_TARGET_REACHED})
    {
        event.m_eventId = id;
        EXPECT_EQ(1, manager->ProcessEvent(event));
    }
    EXPECT_TRUE(log.Contains("Error: unknown guard needs direction in " + std::string(manager->Describe().c_str())));
    EXPECT_TRUE(log.Contains("Error: unknown team reached target in " + std::string(manager->Describe().c_str())));
}

// ---- vagabonds

TEST_F(WanderersManagerTest, AVagabondEntersAtATransitionPausesElsewhereAndLeavesAtATransition)
{
    // One team: the frames below spawn no other.
    LoadMap("TeamCount=\"1\"");
    const unsigned seed = 4;
    const std::vector<int> draws = test::Draws(seed, 32);
    EngineSrand(seed);
    manager->SpawnVagabond(0);
    VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(NewestTeam());
    ASSERT_NE(nullptr, vagabond);
    WanderersManager::WandererState* state = manager->FindState(vagabond->GetId());
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0, state->legBegin);
    // The leg must lead away from the entry point. A is the only transition, so the first arrival
    // is sure to be a pause and not a departure.
    EXPECT_NE(0, state->legEnd);
    EXPECT_VECTOR_EQ(CVector(100, 0, 100), dynamic_cast<WandererCar*>(vagabond->GetVehicle(0))->groundedAt);

    // Elsewhere: a pause of 30 to 120 s, then on to another waypoint. The
    // draws from here on are the seed's after those the spawn took.
    const int end = state->legEnd;
    // Finding the position costs one draw itself, so the generator is now one number too far
    // along.
    const int before = test::DrawsTaken(seed, EngineRand());
    ASSERT_GE(before, 2);
    const std::vector<int> rest(draws.begin() + before, draws.end());
    // Reseeding and throwing away the numbers the spawn used brings the generator back to where
    // the spawn left it, in step with rest[0].
    EngineSrand(seed);
    for (int i = 0; i < before; ++i)
        EngineRand();
    Reached(vagabond);
    Arrive(vagabond, end);
    int k = 0;
    // The next waypoint is a draw modulo the four waypoints, repeated while it names the place the
    // team is at. At waypoint 2 a draw of 6 is rejected, since 6 % 4 = 2, and a following 7 gives
    // 3.
    int next = rest[size_t(k++)] % 4;
    while (next == end)
        next = rest[size_t(k++)] % 4;
    // The pause is drawn after the waypoint, so rejected draws also shift the number it is made
    // from.
    const float pause = RandomFloatFrom(30.0f, 120.0f, rest[size_t(k)]);
    EXPECT_EQ(end, state->legBegin);
    EXPECT_EQ(next, state->legEnd);
    EXPECT_FLOAT_EQ(pause, state->timeout);
    EXPECT_EQ(WanderersManager::IdList{vagabond->GetId()}, manager->GetWaitingTeams());

    vagabond->SetDestination(kMarker);
    // One second of the pause is left, so the team must get no order yet. The next frame of 1.5 s
    // ends it.
    manager->Update(pause - 1.0f, 0);
    EXPECT_VECTOR_EQ(kMarker, WanderersLevel::Destination(vagabond));
    manager->Update(1.5f, 0);
    EXPECT_TRUE(manager->GetWaitingTeams().empty());
    // Point 0 is where the team already stands, so a new leg is driven from index 1, as after a
    // spawn.
    EXPECT_EQ(1, state->pathPoint);
    const CVector2& point = state->legPoints[1];
    EXPECT_VECTOR_EQ(CVector(point.x, 0, point.y), WanderersLevel::Destination(vagabond));

    // Heading for the transition A, it leaves the map there.
    manager->BuildLeg(*state, next, 0);
    Arrive(vagabond, 0);
    EXPECT_TRUE(vagabond->IsRemoved());
    // The team is marked as removed on arrival, but the manager drops its state only with this
    // delivery.
    level.Deliver();
    EXPECT_EQ(0, manager->GetTeamCount());
}

TEST_F(WanderersManagerTest, TwoPausesEndingInOneFrameLeaveOneFrameApart)
{
    LoadMap();
    manager->SpawnVagabond(0);
    VagabondTeam* first = dynamic_cast<VagabondTeam*>(NewestTeam());
    manager->SpawnVagabond(0);
    VagabondTeam* second = dynamic_cast<VagabondTeam*>(NewestTeam());
    ASSERT_TRUE(first && second && first != second);
    for (VagabondTeam* vagabond : {first, second})
    {
        Arrive(vagabond, manager->FindState(vagabond->GetId())->legEnd);
        // The random pauses are cut to 0.05 s, so a single frame of 0.1 s is enough to end both.
        manager->FindState(vagabond->GetId())->timeout = 0.05f;
    }
    ASSERT_EQ((WanderersManager::IdList{first->GetId(), second->GetId()}), manager->GetWaitingTeams());
    manager->Update(0.1f, 0);
    EXPECT_EQ(WanderersManager::IdList{second->GetId()}, manager->GetWaitingTeams());
    // The second team's time was not even counted down: the frame that releases one waiting team
    // leaves those behind it untouched. This keeps two teams from setting off together.
    EXPECT_FLOAT_EQ(0.05f, manager->FindState(second->GetId())->timeout);
    manager->Update(0.1f, 0);
    EXPECT_TRUE(manager->GetWaitingTeams().empty());
}

TEST_F(WanderersManagerTest, ASpawnBlockedStartCellAbandonsTheSpawnSilently)
{
    LoadMap();
    // Both spawns start at A, which is the first stop of the route and the only transition, so one
    // blocked cell stops a caravan and a vagabond alike.
    level.gameHost.world.scene->SetCellSpawnBlocked(0, 0, true);
    test::KernelLog log;
    test::AssertRecorder asserts;
    manager->SpawnCaravan(0);
    manager->SpawnVagabond(0);
    EXPECT_EQ(0, manager->GetTeamCount());
    EXPECT_TRUE(level.NamesOf("Team").empty());
    // Even the usual line about a spawning caravan is missing, so the check comes before anything
    // is created or logged.
    EXPECT_TRUE(log.Since().empty());
    EXPECT_TRUE(asserts.expressions().empty());
    // The timer was reset all the same: the next try is a timeout later.
    for (int frame = 0; frame < 5; ++frame)
        manager->Update(2.5f, 0);
    // The fifth frame did try to spawn: the timer had reached 10, and it is back at 0 without a
    // team.
    EXPECT_EQ(0, manager->GetTeamCount());
    EXPECT_FLOAT_EQ(0.0f, manager->GetRebornTimer());

    // Without a world no cell is blocked.
    level.gameHost.hasWorld = false;
    // The cell is still marked as blocked, but with no world to ask, the spawn goes ahead.
    manager->SpawnCaravan(0);
    EXPECT_EQ(1, manager->GetTeamCount());
}

}  // namespace
