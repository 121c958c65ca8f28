// The wanderers manager's object XML: every fatal fault of the loader
// stops it with its line and its assertion and leaves the manager inert,
// its element written back unchanged; a full save reads back to the same
// bytes, and a save whose writes fail keeps the previous file.
#include "WanderersXmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::WanderersLevel;

// Cases with no handler expression look for this text in the kernel log as a substring.
const char kCritical[] = "expression !\"Critical error, see log\"";

// A valid map element kept in pieces, so that a case can break one piece while the others stay
// correct and the fault under test is the only one planted.
struct MapParts
{
    // The leading space belongs to the attribute, so clearing the string removes the attribute
    // whole and leaves the element well formed.
    std::string name = " Name=\"roads\"";
    // A is the only waypoint marked as a transition. The vagabonds need at least one transition
    // and more than one waypoint, so edits to this string can trip either check.
    std::string points = "<Points><Point Name=\"A\" Coord=\"100 100\" Transition=\"true\"/>"
                         "<Point Name=\"B\" Coord=\"300 100\"/><Point Name=\"C\" Coord=\"300 400\"/></Points>";
    std::string paths = "<Paths><Path Begin=\"A\" End=\"B\"><Point Coord=\"150 90\"/></Path></Paths>";
    std::string caravans = "<Caravans><Caravan Prototype=\"caravanTeam\" Locations=\"A B C\"/></Caravans>";
    std::string vagabonds = "<Vagabonds Prototypes=\"vagabond bareVagabond\"/>";

    // Joins the pieces in a fixed order. A cleared piece leaves its child element out altogether,
    // which differs from an empty element such as "<Points/>".
    std::string Element() const
    {
        return "<Object Prototype=\"wanderersManager\"" + name + " TeamCount=\"2\" RebornTimeout=\"4.000\">" +
               points + paths + caravans + vagabonds + "</Object>\n";
    }
};

class WanderersManagerXmlTest : public ::testing::Test
{
protected:
    // The text as our printer writes a document of it.
    static std::string Printed(const std::string& element) { return test::Save(test::Parse(element).get()); }

    // Built anew for each test, but shared by all the cases of the table below, so each case has
    // to clear away its own objects.
    WanderersLevel level;
};

// Each case changes one good map, loads it, and checks in turn the report, the inert state, the
// lack of any effect on the level and the text written back.
TEST_F(WanderersManagerXmlTest, EveryFatalFaultStopsTheLoadAndLeavesAnInertManagerThatLosesNothing)
{
    struct Case
    {
        const char* what;
        MapParts parts;
        std::vector<std::string> lines;  // each a part of one logged line
        const char* assertion;           // a handler's expression, else the critical error
    };
    std::vector<Case> cases;
    // Every case starts from fresh default parts. The change is a plain function pointer, so the
    // lambdas passed in must capture nothing.
    auto add = [&cases](const char* what, std::vector<std::string> lines, const char* assertion,
                        void (*change)(MapParts&)) {
        Case c{what, MapParts(), lines, assertion};
        change(c.parts);
        cases.push_back(c);
    };
    add("empty name", {"Error: name of WanderersManager id = ", " is empty"}, nullptr,
        [](MapParts& p) { p.name.clear(); });
    // No log line is expected here: the case is recognised by the handler's expression alone.
    add("empty waypoint name", {}, "!wayPointName.empty()",
        [](MapParts& p) { p.points = "<Points><Point Coord=\"1 2\"/></Points>"; });
    // Replaces the three characters of the quoted C, quotes included, so the waypoints become A,
    // B, B.
    add("duplicate waypoint", {"Error: duplicate waypoint name: 'B' for WanderersManager id = "}, nullptr,
        [](MapParts& p) { p.points.replace(p.points.find("\"C\""), 3, "\"B\""); });
    add("no waypoints", {"Error: no waypoints for WanderersManager id = "}, nullptr,
        [](MapParts& p) { p.points = "<Points/>"; });
    add("empty path", {"Error: precise path has no points in WanderersManager id = "}, nullptr,
        [](MapParts& p) { p.paths = "<Paths><Path Begin=\"A\" End=\"B\"/></Paths>"; });
    add("duplicate path", {"Error: duplicate path from 'A' to 'B' for WanderersManager id = "}, nullptr,
        [](MapParts& p) {
            p.paths = "<Paths><Path Begin=\"A\" End=\"B\"><Point Coord=\"1 1\"/></Path>"
                      "<Path Begin=\"A\" End=\"B\"><Point Coord=\"2 2\"/></Path></Paths>";
        });
    add("one-location route", {"Error: not enough points for caravan in WanderersManager id = "}, nullptr,
        [](MapParts& p) { p.caravans = "<Caravans><Caravan Prototype=\"caravanTeam\" Locations=\"(A)\"/></Caravans>"; });
    // Z names no waypoint, which is fatal in a route. The end of a path may name an unknown
    // waypoint, as the next test shows.
    add("unknown waypoint in a route", {}, "index != -1",
        [](MapParts& p) { p.caravans = "<Caravans><Caravan Prototype=\"caravanTeam\" Locations=\"A Z C\"/></Caravans>"; });
    add("bad prototype", {"Error: invalid vagabond prototype: 'nobody' in WanderersManager id = "}, nullptr,
        [](MapParts& p) { p.vagabonds = "<Vagabonds Prototypes=\"vagabond;nobody\"/>"; });
    // The 18 characters are the attribute with its leading space: 1 + 10 for the name + 1 for the
    // equals sign + 6 for the quoted value.
    add("vagabonds without transitions", {" has vagabonds but no transitions"}, nullptr, [](MapParts& p) {
        p.points.replace(p.points.find(" Transition=\"true\""), 18, "");
    });
    // Paths and caravans go too, because they name B and C, which no longer exist, and would bring
    // in faults of their own.
    add("vagabonds on one waypoint", {" has vagabonds but not enough waypoints"}, nullptr, [](MapParts& p) {
        p.points = "<Points><Point Name=\"A\" Coord=\"100 100\" Transition=\"yes\"/></Points>";
        p.paths.clear();
        p.caravans.clear();
    });
    // Covers both ways of having none: an empty element for the caravans and a missing one for the
    // vagabonds.
    add("neither caravans nor vagabonds", {" has no caravans and no vagabonds"}, nullptr, [](MapParts& p) {
        p.caravans = "<Caravans/>";
        p.vagabonds.clear();
    });

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string element = c.parts.Element();
        // Both recorders must exist before the load they are asked about, and they last for one
        // case, so an earlier case's output cannot satisfy a later one.
        test::KernelLog log;
        test::AssertRecorder asserts;
        WanderersManager* manager = test::LoadWandererObject<WanderersManager>(element);
        // Even a fatal fault must yield an object, since the inert manager is what carries the
        // element to the next save.
        ASSERT_NE(nullptr, manager);
        EXPECT_TRUE(manager->IsInert());
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.Contains(line)) << line;
        if (c.assertion)
            EXPECT_TRUE(asserts.Saw(c.assertion));
        else
            EXPECT_TRUE(log.Contains(kCritical));

        // Inert: no locations, no spawns, no events of its own handled.
        level.Deliver();
        EXPECT_TRUE(level.NamesOf("Location").empty());
        // Ten updates of 1.0 add up to 10, more than twice the RebornTimeout of 4.000, so a
        // working manager would have had time to spawn.
        for (int frame = 0; frame < 10; ++frame)
            manager->Update(1.0f, 0);
        EXPECT_EQ(0, manager->GetTeamCount());
        EXPECT_TRUE(level.NamesOf("Team").empty());
        // The sender is the manager's own id, which is no team, so an event handler that still ran
        // would have an unknown team to report.
        test::KernelLog quiet;
        GameEventRecord event;
        event.m_eventId = GE_TARGET_REACHED;
        event.m_senderId = manager->GetId();
        manager->ProcessEvent(event);
        EXPECT_FALSE(quiet.Contains("unknown team reached target"));

        // Saved twice because writing must not use up or alter the kept element. The comparison is
        // with the printed form, as the printer's layout may differ from the literal.
        EXPECT_EQ(Printed(element), test::SavedObjectText(manager));
        EXPECT_EQ(Printed(element), test::SavedObjectText(manager));
        // Removes the manager before the next case, whose checks for locations and teams look at
        // the whole level.
        manager->Remove();
        level.Settle();
    }
}

TEST_F(WanderersManagerXmlTest, AGoodMapWritesWhatItReadAndNoWanderersWithoutTeams)
{
    MapParts parts;
    // A path whose end names no waypoint is kept under its names.
    parts.paths = "<Paths><Path Begin=\"A\" End=\"B\"><Point Coord=\"150 90\"/></Path>"
                  "<Path Begin=\"C\" End=\"Nowhere\"><Point Coord=\"7 8\"/></Path></Paths>";
    WanderersManager* manager = test::LoadWandererObject<WanderersManager>(parts.Element());
    ASSERT_NE(nullptr, manager);
    ASSERT_FALSE(manager->IsInert());
    // Paths are keyed by the waypoint indices of their ends: C is the third point, so index 2, and
    // the unknown Nowhere becomes -1.
    EXPECT_EQ(1u, manager->GetPrecisePaths().count(std::make_pair(2, -1)));
    const std::string saved = test::SavedObjectText(manager);
    // In the order read, the paths by their waypoint indices.
    const std::string expected = Printed(
        "<Object Name=\"roads\" Prototype=\"wanderersManager\" TeamCount=\"2\" RebornTimeout=\"4.000\">"
        "<Points><Point Name=\"A\" Coord=\"100.000 100.000\" Transition=\"true\"/>"
        "<Point Name=\"B\" Coord=\"300.000 100.000\" Transition=\"false\"/>"
        "<Point Name=\"C\" Coord=\"300.000 400.000\" Transition=\"false\"/></Points>"
        "<Paths><Path Begin=\"A\" End=\"B\"><Point Coord=\"150.000 90.000\"/></Path>"
        "<Path Begin=\"C\" End=\"Nowhere\"><Point Coord=\"7.000 8.000\"/></Path></Paths>"
        "<Caravans><Caravan Prototype=\"caravanTeam\" Locations=\"A B C\"/></Caravans>"
        "<Vagabonds Prototypes=\"vagabond bareVagabond\"/></Object>");
    EXPECT_EQ(expected, saved);
    // The search is case-sensitive, so the prototype name wanderersManager, with its small w, does
    // not match.
    EXPECT_EQ(std::string::npos, saved.find("Wanderers"));
    EXPECT_EQ(std::string::npos, saved.find("LocationId"));
}

// A full save of a level with a caravan and a waiting vagabond, saved, the
// container emptied, loaded back and saved again gives the same bytes; a
// save whose writes fail keeps the previous file as it was.
TEST_F(WanderersManagerXmlTest, AFullSaveReadsBackToTheSameBytesAndAFailedSaveKeepsTheOldFile)
{
    DynamicScene scene;
    theObjects->SetRuntimeMode(1);
    std::string element = MapParts().Element();
    // With room for three teams, the two spawned below leave one place free while the reborn time
    // is running.
    element.replace(element.find("TeamCount=\"2\""), 13, "TeamCount=\"3\"");
    WanderersManager* manager = test::LoadWandererObject<WanderersManager>(element);
    ASSERT_NE(nullptr, manager);
    level.Deliver();
    manager->SpawnCaravan(0);
    manager->SpawnVagabond(0);
    level.Deliver();
    ASSERT_EQ(2, manager->GetTeamCount());
    // The states are ordered by team id and the vagabond was spawned last, so the highest key is
    // its own and the lowest is the caravan's.
    const int vagabondId = manager->GetWandererStates().rbegin()->first;
    WanderersManager::WandererState* state = manager->FindState(vagabondId);
    AIParam entering;
    entering.SetId(level.Get<Team>(vagabondId)->GetVehicle(0)->GetId());
    // Reports the vagabond's vehicle as entering the location at the end of its current leg, in
    // place of driving it there.
    level.Get<Location>(manager->GetWaypoints()[size_t(state->legEnd)].locationId)
        ->SendEvent(GE_OBJECT_ENTERS_LOCATION, 0.0f, entering, AIParam());
    level.Deliver();
    level.Deliver();
    ASSERT_EQ(WanderersManager::IdList{vagabondId}, manager->GetWaitingTeams());
    // Moves the reborn time to a value other than zero, which the saved text must show as 1.500.
    manager->Update(1.5f, 0);
    level.Deliver();
    level.Settle();
    // The counters of the events delivered so far are not part of a load.
    level.events.Init();

    // Ids are copied out now because the round trip empties the container, after which the manager
    // and state pointers must not be used.
    const int caravanId = manager->GetWandererStates().begin()->first;
    const int firstLocationId = manager->GetWaypoints()[0].locationId;
    const test::SceneRoundTrip trip = test::RoundTripScene(scene, level.events);
    ASSERT_TRUE(trip.saved && trip.loaded && trip.savedAgain);
    const std::string& saved = trip.first;
    const size_t caravanState = saved.find("TeamId=\"" + std::to_string(caravanId) + "\"");
    const size_t vagabondState = saved.find("TeamId=\"" + std::to_string(vagabondId) + "\"");
    EXPECT_NE(std::string::npos, caravanState);
    EXPECT_LT(caravanState, vagabondState);
    EXPECT_NE(std::string::npos, saved.find("WaitingVagabonds=\"" + std::to_string(vagabondId) + "\""));
    EXPECT_NE(std::string::npos, saved.find("TimeBeforeReborn=\"1.500\""));
    EXPECT_NE(std::string::npos, saved.find("LocationId=\"" + std::to_string(firstLocationId) + "\""));
    EXPECT_EQ(trip.first, trip.second);
    // These two checks show that the write fault really struck. Without them, an unchanged file
    // would prove nothing about a failed save.
    EXPECT_TRUE(trip.faultReported);
    EXPECT_LT(0, trip.faultHits);
    EXPECT_EQ(trip.first, trip.afterFault);
    // What was read back is the manager with its two teams and the
    // locations it had, none made again.
    WanderersManager* loaded = dynamic_cast<WanderersManager*>(level.Find("roads"));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(2, loaded->GetTeamCount());
    EXPECT_EQ(3, int(level.NamesOf("Location").size()));
    theObjects->SetRuntimeMode(0);
}

}  // namespace
