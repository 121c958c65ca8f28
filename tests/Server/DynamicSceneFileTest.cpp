// The dynamic scene file: a level's placement and a saved game read into
// the container, the player made sure of, the kernel's "g_Player" kept in
// step, the element sets of the two kinds of save, the round trip, the
// engine messages of the load and a failed write.
#include "SceneFileSupport.h"

#include "Server/DataFile.h"
#include "Server/GeomRepository.h"
#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using test::SceneLevel;
using test::TestPlayer;
using test::TestThing;

// PV_TEST_DATA is a string fixed when the tests are built, so the fixtures are found from
// whichever directory the tests run in.
std::string Fixture(const char* name)
{
    return std::string(PV_TEST_DATA) + "/Server/scene/" + name;
}

class SceneFileTest : public ::testing::Test
{
protected:
    bool Load(const char* fixture, int mode, const ObjectClassFilter& filter = ObjectClassFilter())
    {
        // The mode is set before the read: 0 stands for a level's placement, 1 for a saved game.
        // The container is not emptied here, so a second load comes on top of the first.
        theObjects->SetRuntimeMode(mode);
        return level.scene.LoadFromFile(Fixture(fixture).c_str(), filter);
    }
    // The file the scene writes in the mode, as text.
    std::string Saved(int mode, const char* name = "saved.xml")
    {
        // The mode stays changed after the save, so a test that mixes modes must set its own
        // again.
        theObjects->SetRuntimeMode(mode);
        // An EXPECT, because ASSERT macros cannot be used in a function that returns a value.
        // After a failed save the read still follows.
        EXPECT_TRUE(level.scene.SaveToFile(dir.file(name).c_str()));
        return test::ReadFile(dir.file(name));
    }
    // The element names of the saved root, in order.
    std::vector<std::string> SavedElements(int mode, std::string* lastId = nullptr)
    {
        // Always goes through saved.xml and overwrites it; a test that needs an earlier save must
        // give that one another name.
        Saved(mode);
        ref_ptr<XmlDocument> doc(ReadXmlFile(dir.file("saved.xml").c_str()));
        ref_ptr<XmlNode> root = FindRootElement(doc.get(), "DynamicScene");
        std::vector<std::string> names;
        ForEachChildElement(doc.get(), root.get(), nullptr, [&](XmlNode* e) { names.push_back(e->GetValue()); });
        // The accumulator is an attribute and not an element. Listing it first under an @ lets a
        // test check it together with the elements.
        if (root && root->GetAttribute("PhysicTimeAccumulator"))
            names.insert(names.begin(), "@PhysicTimeAccumulator");
        if (lastId)
            *lastId = root ? XmlAttributeText(root.get(), "LastId", "none") : "none";
        return names;
    }
    // Counts messages that were posted; those sent directly are left out.
    int Posted(int type) const
    {
        int n = 0;
        // The condition adds 1 or 0.
        for (const auto& m : level.host.messages)
            n += !m.sent && m.type == type;
        return n;
    }

    SceneLevel level;
    test::TempDir dir;
};

TEST_F(SceneFileTest, ALevelLoadsItsObjectsKeepsTheFirstPlayerAndSkipsTheUnknown)
{
    test::KernelLog log;
    test::AssertRecorder asserts;
    ASSERT_TRUE(Load("DynamicScene.xml", 0));
    // Removed objects can still be found until the queues run, so this must come before the checks
    // that some are gone.
    theObjects->ProcessQueues();
    Obj* depot = level.Find("depot");
    ASSERT_NE(nullptr, depot);
    EXPECT_FLOAT_EQ(2.5f, static_cast<TestThing*>(depot)->m_armor);
    ASSERT_NE(nullptr, level.Find("crate"));
    EXPECT_EQ(depot, level.Find("crate")->GetParent());
    EXPECT_NE(nullptr, level.Find("post"));
    EXPECT_TRUE(log.Contains("Error: unknown prototype in DynamicScene.xml: 'nowhere'"));
    EXPECT_TRUE(log.Contains("\t\t Scene loading begin"));
    EXPECT_TRUE(log.Contains("\t\t Scene loading end"));

    Obj* hero = level.Find("hero");
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(hero, g_Player);
    // The player is reachable in two ways, by the global pointer and by the kernel's name table,
    // and a load has to set both to the same object.
    EXPECT_EQ(hero, g_Kernel->FindObject(CStr("g_Player")));
    EXPECT_EQ(nullptr, level.Find("twin")) << "a second player is removed";

    // A jointed object has no place in a level's placement.
    EXPECT_TRUE(log.Contains("Critical error, see log"));
    EXPECT_TRUE(log.Contains("Error: invalid object in DynamicScene: rope1"));
    EXPECT_EQ(nullptr, level.Find("rope1"));

    // The last id is read from the file's LastId; a scene without that attribute leaves it at 0.
    EXPECT_EQ(17, g_Server->GetLastId());
    EXPECT_EQ(1, Posted(APPMSG_OBJECTS_LOADED));
    // The load began in an empty container, so the check for leftovers must not have fired.
    EXPECT_FALSE(asserts.Saw("theObjects->empty()"));
    // Each of the two post-load steps has to reach an object exactly once.
    EXPECT_EQ(1, static_cast<TestThing*>(depot)->m_step1);
    EXPECT_EQ(1, static_cast<TestThing*>(depot)->m_step2);
    EXPECT_TRUE(theObjects->Validate());
}

TEST_F(SceneFileTest, ASceneWithoutAPlayerGetsPlayer1OfThePlayerPrototype)
{
    // One object and no player, so the player found below can only have been made by the load.
    const char text[] = "<DynamicScene><Object Prototype=\"thing\" Name=\"a\"/></DynamicScene>";
    test::WriteFile(dir.file("noplayer.xml"), text);
    theObjects->SetRuntimeMode(0);
    ASSERT_TRUE(level.scene.LoadFromFile(dir.file("noplayer.xml").c_str(), ObjectClassFilter()));
    Obj* player = level.Find("Player1");
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(player, g_Player);
    EXPECT_NE(nullptr, dynamic_cast<TestPlayer*>(player));
    EXPECT_EQ(1100, player->GetBelong());
    EXPECT_EQ(player, g_Kernel->FindObject(CStr("g_Player")));
    EXPECT_EQ(0, g_Server->GetLastId()) << "no LastId";
}

TEST_F(SceneFileTest, AClassFilterLoadsOnlyThatClassIntoAPopulatedWorld)
{
    test::AssertRecorder asserts;
    test::KernelLog log;
    // Made before the load, to show that a filtered load leaves alone what is already there.
    const int keeper = level.Create("keeper");
    ASSERT_TRUE(Load("DynamicScene.xml", 0, ObjectClassFilter{TestPlayer::GetStaticClass()}));
    theObjects->ProcessQueues();
    EXPECT_FALSE(asserts.Saw("theObjects->empty()"));
    EXPECT_FALSE(asserts.Saw("!\"Critical error, see log\"")) << "the rope is not loaded at all";
    EXPECT_EQ(nullptr, level.Find("depot"));
    EXPECT_EQ(nullptr, level.Find("post"));
    // The twin passes the class filter but is still removed, as the second player.
    EXPECT_EQ(nullptr, level.Find("twin"));
    ASSERT_NE(nullptr, level.Find("hero"));
    EXPECT_EQ(level.Find("hero"), g_Player);
    // The keeper and the hero; everything else in the file was filtered out or removed.
    EXPECT_EQ(2, theObjects->size());
    EXPECT_NE(nullptr, theObjects->GetEntityByObjId(keeper));

    // Without a filter a populated world is reported.
    Load("DynamicScene.xml", 0);
    // Only the report matters in this second load, so its answer is not checked.
    EXPECT_TRUE(asserts.Saw("theObjects->empty()"));
}

TEST_F(SceneFileTest, LevelAndFullSavesWriteTheirElementSets)
{
    ASSERT_TRUE(Load("DynamicSceneSaved.xml", 1));
    theObjects->ProcessQueues();
    std::string lastId;
    // The order counts as well as the names: the run-time parts stand around the objects, with the
    // process manager last.
    EXPECT_EQ((std::vector<std::string>{"@PhysicTimeAccumulator", "relationship", "TargetNamesForDestroy",
                                        "ObjContainerRuntime", "Object", "Object", "Object", "Object",
                                        "ProcessManager"}),
              SavedElements(1, &lastId));
    EXPECT_EQ("40", lastId);
    // 0.125 is exact in binary, so its text comes back without rounding.
    EXPECT_NE(std::string::npos, Saved(1).find("PhysicTimeAccumulator=\"0.125\""));
    // The dead ghost is saved in both; the level save has no run-time part.
    EXPECT_EQ((std::vector<std::string>{"TargetNamesForDestroy", "Object", "Object", "Object", "Object"}),
              SavedElements(0, &lastId));
    EXPECT_EQ("40", lastId);
    // A level save carries no ids, so its objects get theirs when the level is loaded.
    EXPECT_EQ(std::string::npos, Saved(0).find("ObjectId"));
}

TEST_F(SceneFileTest, ASavedGameLoadsBackToTheSameFile)
{
    ASSERT_TRUE(Load("DynamicSceneSaved.xml", 1));
    theObjects->ProcessQueues();
    Obj* depot = level.Find("depot");
    ASSERT_NE(nullptr, depot);
    // The id comes from the file. 16384 is 1 << 14, slot 0 with serial 1.
    EXPECT_EQ(16384, depot->GetId());
    ASSERT_EQ(1u, depot->GetEventRecipients().size());
    EXPECT_EQ(1u, depot->GetModifiers().size());
    EXPECT_EQ(level.Find("hero"), g_Player);
    EXPECT_NE(nullptr, level.Find("rope1")) << "a saved game keeps its jointed objects";
    // Saved under a name of its own, because this file is loaded again below and then compared
    // with the second save.
    const std::string first = Saved(1, "first.xml");

    // The container must be empty before the reload: an object whose saved id is already taken
    // would not be loaded.
    level.Clear();
    theObjects->SetRuntimeMode(1);
    ASSERT_TRUE(level.scene.LoadFromFile(dir.file("first.xml").c_str(), ObjectClassFilter()));
    theObjects->ProcessQueues();
    // Comparing the whole text catches a value that is lost, changed or moved on the way through
    // the load. It holds only if the ids come back unchanged, as they are part of the text.
    EXPECT_EQ(first, Saved(1, "second.xml"));
    EXPECT_NE(std::string::npos, first.find("Objects=\"16386\""));
}

TEST_F(SceneFileTest, RemovedAndDeadObjectsAreAnnouncedAndStaleRecipientsPurged)
{
    // An object of the world listens to one that is gone.
    const int listener = level.Create("listener");
    const int gone = level.Create("gone");
    theObjects->GetEntityByObjId(gone)->Subscribe(GE_OBJECT_DIE, listener);
    // Puts the id of gone among the listener's recipients; this is the entry that turns stale.
    theObjects->GetEntityByObjId(listener)->Subscribe(GE_OBJECT_DIE, gone);
    theObjects->GetEntityByObjId(gone)->Remove();
    theObjects->ProcessQueues();
    // The removal alone leaves the stale entry in place, so its absence later must be the work of
    // the load.
    ASSERT_EQ(1u, theObjects->GetEntityByObjId(listener)->GetEventRecipients().size());

    const char text[] = "<DynamicScene>"
                        "<Object Prototype=\"thing\" Name=\"ghost\" Flags=\"25\"/>"
                        "<Object Prototype=\"fragile\" Name=\"glass\"/>"
                        "<Object Prototype=\"thing\" Name=\"fine\"/>"
                        "</DynamicScene>";
    test::WriteFile(dir.file("dead.xml"), text);
    theObjects->SetRuntimeMode(0);
    // Drops the messages from the removal of gone, which would otherwise be counted among the
    // announced deaths.
    level.host.messages.clear();
    // The class filter lets the load run in a world that already holds the listener.
    ASSERT_TRUE(level.scene.LoadFromFile(dir.file("dead.xml").c_str(), ObjectClassFilter{TestThing::GetStaticClass()}));
    const auto& recipients = theObjects->GetEntityByObjId(listener)->GetEventRecipients();
    // Purging may drop the whole entry or only empty its list of recipients; both are accepted.
    EXPECT_TRUE(recipients.empty() || recipients[0].m_recipients.empty());
    // The ghost was saved dead: one message. The glass removes itself in
    // its first post-load step, which marks it dead too: the removal's own
    // message, then one for each mark.
    const int ghost = level.Find("ghost")->GetId();
    // The queues have not run since the load, so the removed glass can still be found and asked
    // for its id.
    const int glass = level.Find("glass")->GetId();
    std::vector<int> announced;
    for (const auto& m : level.host.messages)
        if (m.type == APPMSG_OBJECT_DEAD)
        {
            // Deaths are sent at once, whereas the notice that the objects are loaded is posted.
            EXPECT_TRUE(m.sent);
            announced.push_back(m.p1);
        }
    EXPECT_EQ((std::vector<int>{ghost, glass, glass, glass}), announced);
    EXPECT_EQ(1, Posted(APPMSG_OBJECTS_LOADED));
    EXPECT_EQ(1, static_cast<TestThing*>(level.Find("fine"))->m_step2);
    EXPECT_EQ(0, static_cast<TestThing*>(level.Find("glass"))->m_step2) << "a removed object takes no second step";
}

TEST_F(SceneFileTest, AFailedWriteKeepsTheOldFileAndAnswersFalse)
{
    ASSERT_TRUE(Load("DynamicScene.xml", 0));
    test::WriteFile(dir.file("old.xml"), "keep");
    // Makes the write fail by permission. This needs a user other than root, for whom a read-only
    // file can still be written.
    ASSERT_EQ(0, chmod(dir.file("old.xml").c_str(), 0444));
    test::KernelLog log;
    EXPECT_FALSE(level.scene.SaveToFile(dir.file("old.xml").c_str()));
    // A failed save must not have emptied the old file first.
    EXPECT_EQ("keep", test::ReadFile(dir.file("old.xml")));
    EXPECT_TRUE(log.Contains("Error: cannot save DynamicScene file"));
    // Makes the file writable again, so that nothing read-only is left in the temporary directory.
    chmod(dir.file("old.xml").c_str(), 0644);
}

TEST_F(SceneFileTest, FilesThatCannotBeReadAreLoggedAndAnswerFalse)
{
    struct Row
    {
        const char* name;
        const char* text;  // null: no file
        const char* line;
    } rows[] = {
        {"missing.xml", nullptr, "Error: No DynamicScene file: "},
        {"broken.xml", "<DynamicScene><Object", "Error: No DynamicScene file: "},
        {"other.xml", "<Scene/>", "no \"DynamicScene\" element"},
    };
    for (const Row& row : rows)
    {
        if (row.text)
            test::WriteFile(dir.file(row.name), row.text);
        // Created for every row, since the first two expect the same text and a shared log would
        // let one answer for the other.
        test::KernelLog log;
        EXPECT_FALSE(level.scene.LoadFromFile(dir.file(row.name).c_str(), ObjectClassFilter())) << row.name;
        EXPECT_TRUE(log.Contains(row.line)) << row.name;
        // Nothing may be created on failure, not even the player that a readable scene without one
        // would get.
        EXPECT_TRUE(theObjects->empty()) << row.name;
    }
}

TEST_F(SceneFileTest, ATakenObjectIdLoadsNothingAndTheLoadGoesOn)
{
    // The first two objects claim the same id. The third takes 16384 + 6, slot 6 of the same
    // serial, so the slots before it are skipped and the container must stay valid with that gap.
    const char text[] = "<DynamicScene>"
                        "<Object Prototype=\"thing\" ObjectId=\"16384\" Name=\"first\"/>"
                        "<Object Prototype=\"thing\" ObjectId=\"16384\" Name=\"clash\"/>"
                        "<Object Prototype=\"thing\" ObjectId=\"16390\" Name=\"after\"/>"
                        "</DynamicScene>";
    test::WriteFile(dir.file("clash.xml"), text);
    test::AssertRecorder asserts;
    theObjects->SetRuntimeMode(1);
    ASSERT_TRUE(level.scene.LoadFromFile(dir.file("clash.xml").c_str(), ObjectClassFilter()));
    EXPECT_EQ(16384, level.Find("first")->GetId());
    // The first object keeps the id and the second is dropped, not given another one.
    EXPECT_EQ(nullptr, level.Find("clash"));
    ASSERT_NE(nullptr, level.Find("after"));
    EXPECT_EQ(16390, level.Find("after")->GetId());
    EXPECT_TRUE(theObjects->Validate());
}

// A saved id that is no object id (empty, past 32 bits, not a number) is
// refused with its line: the object gets a new id rather than a wrapped one
// that may be another object's.
TEST_F(SceneFileTest, ASavedObjectIdThatIsNoIdGivesTheObjectANewOne)
{
    // 4294967296 is 2 to the 32nd: cut to 32 bits it would become 0, the id the object "zero"
    // really has. The last id uses the same number, and the accumulator a value that parses as a
    // float but is no number.
    const char text[] = "<DynamicScene PhysicTimeAccumulator=\"nan\" LastId=\"4294967296\">"
                        "<Object Prototype=\"thing\" ObjectId=\"0\" Name=\"zero\"/>"
                        "<Object Prototype=\"thing\" ObjectId=\"4294967296\" Name=\"wrapped\"/>"
                        "<Object Prototype=\"thing\" ObjectId=\"\" Name=\"empty\"/>"
                        "<Object Prototype=\"thing\" ObjectId=\"0x10\" Name=\"word\"/>"
                        "</DynamicScene>";
    test::WriteFile(dir.file("ids.xml"), text);
    theObjects->SetRuntimeMode(1);
    test::KernelLog log;
    ASSERT_TRUE(level.scene.LoadFromFile(dir.file("ids.xml").c_str(), ObjectClassFilter()));
    theObjects->SetRuntimeMode(0);
    ASSERT_NE(nullptr, level.Find("zero"));
    // 0 is a proper id, slot 0 with serial 0, and must not be confused with a refused one.
    EXPECT_EQ(0, level.Find("zero")->GetId());
    for (const char* name : {"wrapped", "empty", "word"})
    {
        ASSERT_NE(nullptr, level.Find(name)) << name;
        // Getting 0 would mean that the value had been wrapped or read as 0 instead of being
        // refused.
        EXPECT_NE(0, level.Find(name)->GetId()) << name;
    }
    // Every refused value is named in its own warning, quoted as it stood in the file.
    for (const char* value : {"4294967296", "", "0x10"})
        EXPECT_TRUE(log.Contains(std::string("Warning: DynamicScene: key 'ObjectId' value '") + value + "'")) << value;
    EXPECT_TRUE(theObjects->Validate());
    // The scene's own keys: no NaN accumulator, no wrapped last id.
    EXPECT_EQ(0.0f, level.scene.m_physicTime);
    EXPECT_TRUE(log.Contains("Warning: DynamicScene: key 'PhysicTimeAccumulator' value 'nan'"));
    EXPECT_EQ(0, g_Server->GetLastId());
    EXPECT_TRUE(log.Contains("Warning: DynamicScene: key 'LastId' value '4294967296'"));
}

TEST_F(SceneFileTest, ThePlayersNameGoesWithThePlayer)
{
    ASSERT_TRUE(Load("DynamicScene.xml", 0));
    ASSERT_NE(nullptr, g_Kernel->FindObject(CStr("g_Player")));
    g_Player->Remove();
    // The removal takes effect when the queues run; only then are the pointer and the name
    // checked.
    theObjects->ProcessQueues();
    EXPECT_EQ(nullptr, g_Player);
    EXPECT_EQ(nullptr, g_Kernel->FindObject(CStr("g_Player")));

    // Loaded again to have a player for the second way of losing one, unloading the level.
    ASSERT_TRUE(Load("DynamicScene.xml", 0));
    ASSERT_NE(nullptr, g_Kernel->FindObject(CStr("g_Player")));
    // The unload frees the level's event queue.
    g_ProcessManager = new ProcessManager;
    g_Server->UnloadLevel();
    EXPECT_EQ(nullptr, g_Kernel->FindObject(CStr("g_Player")));
    // The unload has freed the queue made above, so the pointer goes back to the fixture's own.
    // That one is a member of level and must not be handed to the unload, which would free it.
    g_ProcessManager = &level.events;
}

}  // namespace

namespace {

using test::SceneLevel;
using test::TestPlayer;

class PlayerVehicleTest : public ::testing::Test
{
protected:
    // The listener subscribes to the player's vehicle event, so every notification leaves one
    // event pending in the level's queue, which the test can count.
    PlayerVehicleTest()
    {
        player = static_cast<TestPlayer*>(theObjects->GetEntityByObjId(level.Create("me", "player")));
        listener = level.Create("listener");
        player->Subscribe(GE_PLAYER_VEHICLE_CHANGED, listener);
    }

    SceneLevel level;
    TestPlayer* player = nullptr;
    int listener = -1;
};

// Takes the player through each state a vehicle can be in and checks two things per state: whether
// the player is told, and that the object queues ran either way.
TEST_F(PlayerVehicleTest, OnlyAPlayerWithoutAUsableVehicleIsToldAndTheQueuesRunEveryTime)
{
    enum Vehicle
    {
        PRESENT,
        DEAD,
        REMOVED,
        MISSING,
        NO_PLAYER,
        IN_REPOSITORY,
    };
    struct Row
    {
        Vehicle vehicle;
        bool told;
    } rows[] = {{PRESENT, false},   {DEAD, true},         {REMOVED, true},
                {MISSING, true},    {NO_PLAYER, false},   {IN_REPOSITORY, true}};
    // Declared outside the loop, so it outlives each row that stores a vehicle in it.
    GeomRepository repository(4, 4);
    for (const Row& row : rows)
    {
        // Every row gets a new vehicle, because the ones before may be dead or removed. In the
        // MISSING row it exists, but the player does not refer to it.
        const int vehicle = level.Create("");
        player->m_vehicleId = row.vehicle == MISSING ? -1 : vehicle;
        if (row.vehicle == DEAD)
            theObjects->GetEntityByObjId(vehicle)->MarkDead();
        if (row.vehicle == REMOVED)
            theObjects->GetEntityByObjId(vehicle)->Remove();
        // A vehicle stored in a repository (a trunk, a shop) cannot be driven.
        if (row.vehicle == IN_REPOSITORY)
            theObjects->GetEntityByObjId(vehicle)->SetParentRepository(&repository);
        // In the NO_PLAYER row the player object and its vehicle are still there; only the global
        // pointer is null, and that alone must keep the check quiet.
        SetGlobalPlayer(row.vehicle == NO_PLAYER ? nullptr : player);
        // Waiting for the queues: an object removed before the check.
        const int doomed = level.Create("");
        theObjects->GetEntityByObjId(doomed)->Remove();
        // Cleared after the vehicle and the doomed object have been dealt with, so that only
        // messages from the check itself are counted.
        level.host.messages.clear();
        // Measured just before the check, since events of earlier rows are still waiting in the
        // queue.
        const size_t pending = level.events.GetPendingCount();

        g_Server->CheckPlayerVehicle();
        EXPECT_EQ(row.told ? 1 : 0, level.host.Count(APPMSG_OBJECTS_LOADED)) << row.vehicle;
        if (row.told)
        {
            EXPECT_TRUE(level.host.messages[0].sent) << row.vehicle;
        }
        // One more event when the player is told, the one for the listener, and none otherwise.
        EXPECT_EQ(pending + (row.told ? 1 : 0), level.events.GetPendingCount()) << row.vehicle;
        // The doomed object was only marked for removal, so its absence shows that the check ran
        // the queues, also in rows where nobody was told.
        EXPECT_EQ(nullptr, theObjects->GetEntityByObjId(doomed)) << row.vehicle;
        // Taken out again because the repository is local to this test, while the vehicle stays in
        // the container and would keep a pointer to it.
        if (row.vehicle == IN_REPOSITORY)
            theObjects->GetEntityByObjId(vehicle)->SetParentRepository(nullptr);
    }
}

TEST_F(SceneFileTest, SavingTheSceneAsALevelDropsTheRunningGamesPiecesFirst)
{
    ASSERT_TRUE(Load("DynamicSceneSaved.xml", 1));
    // A composite object next to the rope from the file, so both kinds that a level may not hold
    // are present.
    level.Create("ruin1", "ruin");
    ASSERT_NE(nullptr, level.Find("rope1"));
    // With no scene instance set there is nothing to write, and the call answers false.
    EXPECT_FALSE(g_Server->SaveDynamicScene(dir.file("level.xml").c_str())) << "no scene";

    DynamicScene::SetInstance(&level.scene);
    const bool saved = g_Server->SaveDynamicScene(dir.file("level.xml").c_str());
    // Reset before the assertion, so that a failed one does not leave the global pointing at a
    // scene that is about to be destroyed.
    DynamicScene::SetInstance(nullptr);
    ASSERT_TRUE(saved);
    // The save itself switches the container from saved game to level mode.
    EXPECT_EQ(0, theObjects->GetRuntimeMode());
    // The pieces are gone from the world as well and not just left out of the file, so the running
    // game cannot simply go on after such a save.
    EXPECT_EQ(nullptr, level.Find("rope1"));
    EXPECT_EQ(nullptr, level.Find("ruin1"));
    const std::string text = test::ReadFile(dir.file("level.xml"));
    EXPECT_EQ(std::string::npos, text.find("rope")) << text;
    EXPECT_EQ(std::string::npos, text.find("ruin")) << text;
    EXPECT_EQ(std::string::npos, text.find("ObjectId")) << text;
    EXPECT_NE(std::string::npos, text.find("Name=\"depot\"")) << text;

    // What the level save wrote loads as a level.
    level.Clear();
    test::KernelLog log;
    theObjects->SetRuntimeMode(0);
    ASSERT_TRUE(level.scene.LoadFromFile(dir.file("level.xml").c_str(), ObjectClassFilter()));
    EXPECT_NE(nullptr, level.Find("depot"));
    EXPECT_EQ(level.Find("hero"), g_Player);
    // A jointed object in a level would bring this line into the log, so its absence confirms that
    // the rope was not written.
    EXPECT_FALSE(log.Contains("Critical error, see log"));
}

}  // namespace
