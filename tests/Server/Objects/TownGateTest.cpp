// The town's gate and the player's entry: the gate's timed states and its
// restored pose, the entrance's messages and the horn, the drive in and out
// under the cinematic, and the town view.
#include "TownTestSupport.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Location.h"
#include "Server/ProcessManager.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "scene/SgAnimatedModelNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds the steps a town case needs to the shared level: loading runtime XML into an object,
// reading the gate's animation, putting the player's truck in the entrance and handing events
// straight to the town.
class TownGateTest : public test::TownLevelTest
{
protected:
    // A probability of 0 keeps random quests out of these cases. The setting is global, so the
    // destructor sets it to 1 for the tests that follow.
    TownGateTest() { g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 0.0f; }
    ~TownGateTest() override { g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f; }

    // Takes the text through a real file, which each call overwrites, and moves an empty cursor
    // node to the root Object element. Gives false when the file cannot be read or has no such
    // root.
    bool LoadRuntime(Obj* object, const std::string& text)
    {
        const std::string path = dir.file("load.xml");
        test::WriteFile(path, text);
        ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
        ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
        if (!root || !doc->FirstChild(root.get(), "Object"))
            return false;
        return object->LoadRuntimeFromXML(doc.get(), root.get());
    }
    // The action the gate node was last given.
    static int NodeAction(Town* town)
    {
        // Stays at -1 for a town without a gate node, which no gate animation in these cases uses.
        int32_t action = -1;
        if (town->GetGateNode())
            town->GetGateNode()->GetPropertyRaw(ANODE_PROP_ACTION, &action);
        return action;
    }
    // A real vehicle driven by the player, in the town's entrance.
    Vehicle* DriveInto(Town* town, bool inside = true)
    {
        Vehicle* truck = NewTruck(CVector(0, 0, 60), kPlayerBelong, "hero_truck");
        if (!truck)
            return nullptr;
        // The town's checks look at both the vehicle's own flag and the player's current vehicle,
        // so both are set. Cases then undo one of them to test it alone.
        truck->SetIsPlayerVehicle(true);
        player->vehicle = truck;
        Location* entrance = town->GetLocationOfKind(LOCATION_ENTRANCE);
        if (entrance && inside)
            LoadRuntime(entrance, "<Object><InsideId Id=\"" + std::to_string(truck->GetId()) + "\" /></Object>");
        return truck;
    }
    void WithEntryPath(Town* town)
    {
        // Both paths run from (10, 80) to (10, 120). Entry has one camera point, 10 above and 30
        // behind the town; exit has none, so both ways of choosing the camera are covered.
        CinematicPath::VehiclePoints points(2);
        points[0].x = 10, points[0].z = 80;
        points[1].x = 10, points[1].z = 120;
        town->SetPath(Town::PATH_ENTRY, points, CinematicPath::CameraPoints{town->GetPosition() + CVector(0, 10, -30)});
        town->SetPath(Town::PATH_EXIT, points, CinematicPath::CameraPoints{});
    }
    void Deliver(Town* town, int eventId, int sender, int param1 = -1)
    {
        // The event is processed within this call and not queued, so its effects can be checked on
        // the next line.
        town->ProcessEvent(Event(eventId, sender, param1));
    }
};

TEST_F(TownGateTest, AnOpenedGateOpensStaysOpenAndClosesOnItsTimer)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    ASSERT_TRUE(alpha->HasGate());
    // Compares the last four characters of the node's name, since whatever precedes "Gate" is not
    // fixed here. The name must have at least four.
    EXPECT_STREQ("Gate", alpha->GetGateNode()->GetName().c_str() +
                             (alpha->GetGateNode()->GetName().length() - 4));
    alpha->OpenGate();
    EXPECT_EQ(Town::GATE_OPENING_TO_CLOSE, alpha->GetGateState());
    EXPECT_EQ(Town::GATE_ANIM_OPENING, NodeAction(alpha));
    EXPECT_FLOAT_EQ(2.0f, alpha->GetGateTime());
    // Steps of 0.5 s: the 2 s opening ends at update 4, the 10 s open time takes 20 more and ends
    // at 24, and the 2 s closing ends at 28. The rows just before each change show that it does
    // not come early. A closed gate keeps the closing animation.
    struct Step
    {
        int update;
        int state;
        int animation;
    } steps[] = {{3, Town::GATE_OPENING_TO_CLOSE, Town::GATE_ANIM_OPENING},
                 {4, Town::GATE_OPEN_TO_CLOSE, Town::GATE_ANIM_OPEN},
                 {23, Town::GATE_OPEN_TO_CLOSE, Town::GATE_ANIM_OPEN},
                 {24, Town::GATE_CLOSING, Town::GATE_ANIM_CLOSING},
                 {27, Town::GATE_CLOSING, Town::GATE_ANIM_CLOSING},
                 {28, Town::GATE_CLOSED, Town::GATE_ANIM_CLOSING}};
    // Counts across the rows, so a row's update number is the total since the gate was opened.
    int done = 0;
    for (const Step& step : steps)
    {
        for (; done < step.update; ++done)
            alpha->Update(0.5f, 0);
        SCOPED_TRACE(step.update);
        EXPECT_EQ(step.state, alpha->GetGateState());
        EXPECT_EQ(step.animation, NodeAction(alpha));
    }
    EXPECT_FLOAT_EQ(0.0f, alpha->GetGateTime());
    // Closed and at rest: more time changes nothing.
    alpha->Update(0.5f, 0);
    EXPECT_EQ(Town::GATE_CLOSED, alpha->GetGateState());
}

TEST_F(TownGateTest, ALongUpdateEndsTheOpeningAtOnceAndAZeroStepMovesNothing)
{
    Town* alpha = NewTown();
    ASSERT_TRUE(alpha && alpha->HasGate());
    alpha->OpenGate();
    alpha->Update(0.0f, 0);
    EXPECT_FLOAT_EQ(2.0f, alpha->GetGateTime());
    // The step overshoots the 2 s opening by 1 s. The surplus is dropped: the open time starts at
    // its full 10 and not at 9.
    alpha->Update(3.0f, 0);
    EXPECT_EQ(Town::GATE_OPEN_TO_CLOSE, alpha->GetGateState());
    EXPECT_FLOAT_EQ(10.0f, alpha->GetGateTime());
}

TEST_F(TownGateTest, OpeningAndClosingOnlyFromTheirStates)
{
    Town* alpha = NewTown();
    ASSERT_TRUE(alpha && alpha->HasGate());
    // Closing a closed gate must not start a closing run, so state and time stay put.
    alpha->CloseGate();
    EXPECT_EQ(Town::GATE_CLOSED, alpha->GetGateState());
    EXPECT_FLOAT_EQ(0.0f, alpha->GetGateTime());
    alpha->OpenGate();
    alpha->Update(2.0f, 0);
    ASSERT_EQ(Town::GATE_OPEN_TO_CLOSE, alpha->GetGateState());
    alpha->Update(1.0f, 0);
    // A second opening must not wind the timer back: 10 less 1 leaves 9, not 10 again.
    alpha->OpenGate();
    EXPECT_EQ(Town::GATE_OPEN_TO_CLOSE, alpha->GetGateState());
    EXPECT_FLOAT_EQ(9.0f, alpha->GetGateTime());
    alpha->CloseGate();
    EXPECT_EQ(Town::GATE_CLOSING, alpha->GetGateState());
    EXPECT_FLOAT_EQ(2.0f, alpha->GetGateTime());
    // Leaves 0.5 s of the closing, so the 2 s found after reopening can be neither that remainder
    // nor the 1.5 s already run.
    alpha->Update(1.5f, 0);
    // Opened while closing: a fresh opening of the whole duration.
    alpha->OpenGate();
    EXPECT_EQ(Town::GATE_OPENING_TO_CLOSE, alpha->GetGateState());
    EXPECT_FLOAT_EQ(2.0f, alpha->GetGateTime());
    EXPECT_EQ(Town::GATE_ANIM_OPENING, NodeAction(alpha));
}

TEST_F(TownGateTest, TheRestoredGateShowsThePoseOfItsState)
{
    struct Row
    {
        int state;
        float time;
        int animation;
        // In a moving state the pose is the animation's end less the time left: opening gives 1.5
        // - 0.5 = 1.0 and 1.5 - 1.0 = 0.5, closing gives 2.0 - 0.5 = 1.5. In a resting state the
        // pose is the end itself, 1.5 open and 2.0 closed, whatever the time says; row 3 has 4 s
        // left and still shows 1.5.
        float pose;
    } rows[] = {{0, 0.0f, 14, 2.0f}, {1, 0.5f, 15, 1.0f}, {2, 1.0f, 15, 0.5f},
                {3, 4.0f, 15, 1.5f}, {4, 0.0f, 15, 1.5f}, {5, 0.5f, 14, 1.5f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.state);
        // Each row gets a town with its own name and place, 60 apart, so no gate carries over from
        // the row before.
        Town* alpha = NewTown("town", ("T" + std::to_string(row.state)).c_str(), CVector(60.0f * row.state, 0, 300));
        ASSERT_TRUE(alpha && alpha->HasGate());
        ASSERT_TRUE(LoadRuntime(alpha, "<Object GateState=\"" + std::to_string(row.state) + "\" GateTime=\"" +
                                           std::to_string(row.time) + "\" />"));
        // Loading brings in state and time; this call then puts the matching animation and pose on
        // the node.
        alpha->RestoreGate();
        EXPECT_EQ(row.animation, alpha->GetGateAnimation());
        EXPECT_EQ(row.animation, NodeAction(alpha));
        EXPECT_NEAR(row.pose, alpha->GetGatePoseTime(), 1e-4);
    }
}

TEST_F(TownGateTest, ALoadedClosingGateFinishesHalfASecondLater)
{
    Town* alpha = Make<Town>("town", "Alpha", kPlayerBelong);
    ASSERT_NE(nullptr, alpha);
    ASSERT_TRUE(LoadRuntime(alpha, "<Object GateState=\"5\" GateTime=\"0.5\" />"));
    // The set-up after a load, on the gate the town already has.
    SgNode* gate = alpha->GetGateNode();
    // The step must reuse the existing gate node. A second node would leave the first standing in
    // the scene.
    alpha->PostLoadStep2();
    EXPECT_EQ(gate, alpha->GetGateNode());
    ASSERT_TRUE(alpha->HasGate());
    EXPECT_EQ(Town::GATE_ANIM_CLOSING, NodeAction(alpha));
    EXPECT_NEAR(1.5f, alpha->GetGatePoseTime(), 1e-4);
    // Two steps of 0.25 s use up the 0.5 s left. After the first the gate is still closing, which
    // shows that the loaded time is counted down and not skipped.
    alpha->Update(0.25f, 0);
    EXPECT_EQ(Town::GATE_CLOSING, alpha->GetGateState());
    alpha->Update(0.25f, 0);
    EXPECT_EQ(Town::GATE_CLOSED, alpha->GetGateState());
}

TEST_F(TownGateTest, TheEntranceTellsTheGameInterfaceWhoArrived)
{
    struct Row
    {
        const char* what;
        int townBelong;
        bool openToPlayer;
        bool ruined;
        // An enemy town answers differently even with its gate open to the player, and a ruined
        // one sends neither message although it is friendly and open.
        std::vector<std::string> messages;  // with "@" for the town's id
    } rows[] = {{"friend, open", kNeutralBelong, true, false, {"66563:6:0", "66568:@:1"}},
                {"friend, shut", kNeutralBelong, false, false, {"66563:5:0"}},
                {"enemy", kEnemyBelong, true, false, {"66563:4:0"}},
                {"ruined", kNeutralBelong, true, true, {}}};
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Town* alpha = NewTown("town", ("E" + std::to_string(n)).c_str(), CVector(80.0f * n, 0, 300), row.townBelong);
        ++n;
        ASSERT_NE(nullptr, alpha);
        Vehicle* truck = DriveInto(alpha);
        ASSERT_NE(nullptr, truck);
        alpha->SetOpenGateToPlayer(row.openToPlayer);
        if (row.ruined)
            alpha->SetRuined(true);
        // Creating the town and the truck may already have sent messages, so the list is emptied
        // just before the event.
        town.messages.clear();
        EXPECT_EQ(1, alpha->ProcessEvent(Event(GE_OBJECT_ENTERS_LOCATION, -1, truck->GetId(), LOCATION_ENTRANCE)));
        std::vector<std::string> expected;
        // The line is copied, not referenced, because the town's id is known only now and replaces
        // the "@" in it.
        for (std::string line : row.messages)
        {
            const size_t at = line.find('@');
            if (at != std::string::npos)
                line.replace(at, 1, std::to_string(alpha->GetId()));
            expected.push_back(line);
        }
        // The filter keeps the two message numbers under test; anything else the town sends is
        // ignored.
        EXPECT_EQ(expected, town.Messages({66563, 66568}));
    }
}

TEST_F(TownGateTest, LeavingTheEntranceTellsOnlyOfThePlayersVehicle)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kNeutralBelong);
    Vehicle* truck = DriveInto(alpha);
    // The second truck has the same owner but is not the player's current vehicle, so belonging to
    // the player's side is not enough to be reported.
    Vehicle* other = NewTruck(CVector(30, 0, 60), kPlayerBelong);
    ASSERT_TRUE(alpha && truck && other);
    town.messages.clear();
    alpha->ProcessEvent(Event(GE_OBJECT_LEAVES_LOCATION, -1, other->GetId(), LOCATION_ENTRANCE));
    alpha->ProcessEvent(Event(GE_OBJECT_LEAVES_LOCATION, -1, truck->GetId(), LOCATION_ENTRANCE));
    // One entry is expected from two events. It ends in 0, where the arrival message ends in 1.
    EXPECT_EQ((std::vector<std::string>{"66568:" + std::to_string(alpha->GetId()) + ":0"}), town.Messages({66568}));
}

TEST_F(TownGateTest, TheHornLetsThePlayerInOnlyWhenEveryConditionHolds)
{
    // The first row meets every condition and each later row breaks exactly one, so a refusal can
    // be traced to that condition.
    struct Row
    {
        const char* what;
        bool inside, playerFlag, open, enemy;
        bool enters;
    } rows[] = {{"all hold", true, true, true, false, true},
                {"outside the entrance", false, true, true, false, false},
                {"not marked the player's", true, false, true, false, false},
                {"gate shut to the player", true, true, false, false, false},
                {"enemies", true, true, true, true, false}};
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Town* alpha = NewTown("town", ("H" + std::to_string(n)).c_str(), CVector(80.0f * n, 0, 300),
                              row.enemy ? kEnemyBelong : kNeutralBelong);
        ++n;
        ASSERT_NE(nullptr, alpha);
        Vehicle* truck = DriveInto(alpha, row.inside);
        ASSERT_NE(nullptr, truck);
        // Overrides the mark that DriveInto has just set, while the truck remains the player's
        // current vehicle.
        truck->SetIsPlayerVehicle(row.playerFlag);
        alpha->SetOpenGateToPlayer(row.open);
        town.calls.clear();
        // The event counts as handled even when entry is refused, so the return value cannot tell
        // the rows apart; the entry steps and the cinematic calls do.
        EXPECT_EQ(1, alpha->ProcessEvent(Event(GE_PLAYER_VEHICLE_HORN, player->GetId())));
        EXPECT_EQ(row.enters, alpha->GetEntrySteps() > 0);
        EXPECT_EQ(row.enters, !town.calls.empty());
    }
    // Without a player vehicle nothing happens.
    Town* last = NewTown("town", "Last", CVector(0, 0, 900), kNeutralBelong);
    DriveInto(last);
    // Cleared after DriveInto, which sets it. The truck is still in the entrance, so the missing
    // player vehicle is what stops the entry.
    player->vehicle = nullptr;
    last->ProcessEvent(Event(GE_PLAYER_VEHICLE_HORN, player->GetId()));
    EXPECT_EQ(0, last->GetEntrySteps());
}

TEST_F(TownGateTest, EnteringStartsTheCinematicAndEitherOrderOfItsTwoEndsShowsTheTown)
{
    // The end of the drive and the end of the cinematic may come in either order. Both must lead
    // to the same final state, with the town view shown once and not at the first end.
    for (bool pathFirst : {false, true})
    {
        SCOPED_TRACE(pathFirst ? "path end first" : "cinematic end first");
        Town* alpha = NewTown("town", pathFirst ? "PathFirst" : "CinematicFirst",
                              CVector(pathFirst ? 300.0f : 0.0f, 0, 100), kNeutralBelong);
        ASSERT_NE(nullptr, alpha);
        WithEntryPath(alpha);
        Vehicle* truck = DriveInto(alpha);
        ASSERT_NE(nullptr, truck);
        truck->SetHorn(true);
        town.calls.clear();
        town.messages.clear();
        // Differs from the 4 expected at the end, so the switch to the town view's camera can be
        // seen.
        town.cameraMode = 5;

        alpha->EnterTown(truck);
        EXPECT_EQ(Town::GATE_OPENING_TO_CLOSE, alpha->GetGateState());
        // The count stands for the two ends still awaited, the path's and the cinematic's. Each
        // takes one off, and the town is shown at 0.
        EXPECT_EQ(2, alpha->GetEntrySteps());
        EXPECT_TRUE(truck->IsGodMode());
        // The truck is not moved yet: the placement waits for the event that says the cinematic
        // has begun.
        EXPECT_TRUE(alpha->IsPlacementPending());
        EXPECT_NE(-1, alpha->GetEntryPathId());
        // One key at the entry path's camera point, 30 behind and 10 above
        // the town.
        const CVector eyePoint = alpha->GetPosition() + CVector(0, 10, -30);
        // The expected text uses whole numbers, so the coordinates are cut to int. A town at z 100
        // gives 100 - 30 = 70.
        const std::string key = "path 1 (" + std::to_string(int(eyePoint.x)) + " " + std::to_string(int(eyePoint.y)) +
                                " " + std::to_string(int(eyePoint.z)) + ")";
        const std::vector<std::string> cinematic = {"defaults", "mode 3", "control 2 1 -1 0 0", key, "look 1",
                                                    "aim " + std::to_string(truck->GetId()), "wait 1", "play 7",
                                                    "start"};
        // The whole list is compared, so order matters and an extra or repeated camera call fails
        // the case.
        EXPECT_EQ(cinematic, town.calls);
        ASSERT_EQ(1u, alpha->GetCinematicKeys().size());
        EXPECT_NEAR(alpha->GetPosition().z - 30.0f, alpha->GetCinematicKeys()[0].position.z, 1e-3);
        // A second horn while entering changes nothing.
        alpha->EnterTown(truck);
        EXPECT_EQ(2, alpha->GetEntrySteps());

        // The cinematic begins: the truck is put at the path's start.
        Deliver(alpha, GE_IN_CINEMATIC, player->GetId());
        EXPECT_FALSE(alpha->IsPlacementPending());
        EXPECT_NEAR(10.0f, truck->GetPosition().x, 0.5f);
        EXPECT_NEAR(80.0f, truck->GetPosition().z, 0.5f);

        town.calls.clear();
        if (pathFirst)
        {
            Deliver(alpha, GE_TARGET_REACHED, truck->GetId(), alpha->GetEntryPathId());
            EXPECT_EQ(1, alpha->GetEntrySteps());
            // God mode protects the truck for the drive, so the path's end lifts it while the
            // cinematic is still running.
            EXPECT_FALSE(truck->IsGodMode());
            Deliver(alpha, GE_END_CINEMATIC, player->GetId());
        }
        else
        {
            Deliver(alpha, GE_END_CINEMATIC, player->GetId());
            EXPECT_EQ(1, alpha->GetEntrySteps());
            Deliver(alpha, GE_TARGET_REACHED, truck->GetId(), alpha->GetEntryPathId());
        }
        EXPECT_EQ(0, alpha->GetEntrySteps());
        // Neither end closed the gate: it closes by itself.
        EXPECT_EQ(Town::GATE_OPENING_TO_CLOSE, alpha->GetGateState());
        // One message after both ends shows that the first end did not open the view early and the
        // second did not repeat it.
        EXPECT_EQ(1, town.Count(APPMSG_TOWN_VIEW));
        EXPECT_EQ(4, town.cameraMode);
        EXPECT_NE(town.calls.end(), std::find(town.calls.begin(), town.calls.end(), "control 3 1 -1 1 0"));
        const CVector eye = town.camera.WorldOrigin;
        EXPECT_NEAR(alpha->GetPosition().x + 5.0f, eye.x, 1e-3);
        EXPECT_NEAR(alpha->GetPosition().y + 20.0f, eye.y, 1e-3);
        // A path event of another path is not ours.
        Deliver(alpha, GE_TARGET_REACHED, truck->GetId(), alpha->GetEntryPathId() + 7);
        EXPECT_EQ(0, alpha->GetEntrySteps());
        // Done: a new horn starts a new entry.
        alpha->ProcessEvent(Event(GE_PLAYER_VEHICLE_HORN, player->GetId()));
        EXPECT_EQ(2, alpha->GetEntrySteps());
    }
}

TEST_F(TownGateTest, LeavingDrivesOutUnderAFadeAndGivesTheCameraBack)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kNeutralBelong);
    ASSERT_NE(nullptr, alpha);
    WithEntryPath(alpha);
    Vehicle* truck = DriveInto(alpha);
    // This is the mode that leaving must bring back, so it is set before EnterTown switches the
    // camera.
    town.cameraMode = 2;
    alpha->EnterTown(truck);
    // 2.5 s outlasts the 2 s opening, so the gate is open before the truck leaves.
    alpha->Update(2.5f, 0);
    ASSERT_EQ(Town::GATE_OPEN_TO_CLOSE, alpha->GetGateState());
    town.calls.clear();

    alpha->LeaveTown(truck);
    // Leaving drops the two ends that the unfinished entry was still waiting for, so the events of
    // the drive out cannot complete an entry.
    EXPECT_EQ(0, alpha->GetEntrySteps());
    EXPECT_NE(town.calls.end(), std::find(town.calls.begin(), town.calls.end(), "fade 750"));
    EXPECT_NEAR(10.0f, truck->GetPosition().x, 0.5f);
    // No camera points: one key at the camera.
    ASSERT_EQ(1u, alpha->GetCinematicKeys().size());
    // The exit path's end closes the gate; the cinematic's end gives the
    // camera back.
    Deliver(alpha, GE_TARGET_REACHED, truck->GetId(), alpha->GetEntryPathId());
    EXPECT_EQ(Town::GATE_CLOSING, alpha->GetGateState());
    Deliver(alpha, GE_END_CINEMATIC, player->GetId());
    EXPECT_EQ(2, town.cameraMode);

    // A town without an exit path gives the camera back at once.
    Town* beta = NewTown("openTown", "Beta", CVector(300, 0, 100), kNeutralBelong);
    // 3 differs from the 2 used for the first town, so a remembered mode left over from there
    // would be noticed. Beta has no paths, so both switches happen inside the calls, with no
    // events to wait for.
    town.cameraMode = 3;
    beta->EnterTown(truck);
    EXPECT_EQ(4, town.cameraMode);
    beta->LeaveTown(truck);
    EXPECT_EQ(3, town.cameraMode);
    EXPECT_EQ(0, beta->GetEntrySteps());
}

TEST_F(TownGateTest, ATownWithoutAGateStillEnters)
{
    Town* open = NewTown("openTown", "Open", CVector(0, 0, 100), kNeutralBelong);
    ASSERT_NE(nullptr, open);
    EXPECT_FALSE(open->HasGate());
    // The paths are set even though there is no gate, so that the drive and its cinematic can run
    // in full.
    WithEntryPath(open);
    Vehicle* truck = DriveInto(open);
    ASSERT_NE(nullptr, truck);
    town.calls.clear();
    open->ProcessEvent(Event(GE_PLAYER_VEHICLE_HORN, player->GetId()));
    EXPECT_EQ(2, open->GetEntrySteps());
    EXPECT_TRUE(truck->IsGodMode());
    EXPECT_EQ(9u, town.calls.size()) << "the same cinematic as through a gate";
    // The entry ran without touching the gate state, which stays closed for want of a gate. The
    // opening and the update below must leave it so too.
    EXPECT_EQ(Town::GATE_CLOSED, open->GetGateState());
    EXPECT_EQ(-1, open->GetGateAnimation());
    open->OpenGate();
    open->Update(0.5f, 0);
    EXPECT_EQ(Town::GATE_CLOSED, open->GetGateState());
}

}  // namespace
