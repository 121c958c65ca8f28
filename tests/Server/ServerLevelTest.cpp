// The game server's level start: Init with a real world, the level load's
// progress lines and its steps, and the triggers and model names readers.
#include "LevelTestSupport.h"

#include "Server/Ai/AIManager.h"
#include "Server/DynamicScene.h"
#include "Server/Map.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Objects/Team.h"
#include "Server/ProcessManager.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "level/Level.h"
#include "scene/SgNode.h"
#include "script/ScriptServer.h"
#include "support/FakeClock.h"

#include <algorithm>
#include <cstring>

namespace {

using test::KernelLog;
using test::ServerLevelTest;
using test::TestThing;
using test::TestTrigger;
using Lines = std::vector<std::string>;

using test::ProgressLines;

// ---- Init

TEST_F(ServerLevelTest, InitRunsTheServerScriptAndMakesTheLevelsObjects)
{
    test::FakeClock clock;
    // Timer times are in milliseconds and the server keeps seconds: 2500 ms on the clock must show
    // up below as a last time above 2.5, so a last time left at zero cannot pass.
    clock.Advance(2500);
    UseLevel("test", {{"PASSMAP", "grid.raw"}});
    // Cinematic mode is switched on first so that the check after Init shows that Init switches it
    // off, not that it was never on.
    server->BeginCinematic();
    Init();

    EXPECT_EQ("1", ScriptGlobal("ServerScriptRan"));
    // Lua writes a function value as text that begins with "function", so a find result of 0 means
    // that InitPlayer is defined and callable. A missing global would read as "nil".
    EXPECT_EQ(0u, ScriptGlobal("InitPlayer").find("function"));
    EXPECT_EQ(world.get(), server->GetWorld());
    EXPECT_EQ(world->GetLevel(), server->GetLevelInfo());
    // The server, its dynamic scene and the fixture must all hold the same world after Init.
    EXPECT_EQ(world.get(), server->GetDynamicScene()->GetWorld());
    EXPECT_FALSE(server->IsCinematicUpdate());
    // The expected value is built with the same conversion from milliseconds to float seconds, so
    // the comparison only has to allow for rounding.
    EXPECT_FLOAT_EQ(float(g_Kernel->GetTimer()->GetTime()) * 0.001f, server->GetLastTime());
    EXPECT_GT(server->GetLastTime(), 2.5f);
    ASSERT_NE(nullptr, server->GetExternalPaths());
    ASSERT_NE(nullptr, server->GetPlayerPassMap());

    ASSERT_NE(nullptr, g_ProcessManager);
    // Each id whose name is not "Unknown" adds one. The scan starts at -1 and runs to 999, so a
    // name entered outside the expected ids also changes the total.
    int names = 0;
    for (int id = -1; id < 1000; ++id)
        names += g_ProcessManager->GetEventName(id) != "Unknown";
    EXPECT_EQ(75, names);
    // Going from id to name and back must give the same id, which fails if two events share a name
    // and the lookup finds the other one.
    EXPECT_EQ(GE_GAME_START, g_ProcessManager->GetEventId(g_ProcessManager->GetEventName(GE_GAME_START)));

    // The AI manager knows the empty "void" entry first, the objects' eleven
    // AI functions, the physical objects' one, the vehicles' four and the
    // teams' sixteen native ones.
    ASSERT_NE(nullptr, g_AIManager);
    // The first lookup shows that "void" is a known name at index 0, the second that the entry
    // holds no matrix. A null matrix alone would not tell a known empty entry from an unknown
    // name.
    EXPECT_EQ(0, g_AIManager->FindMatrix(CStr("void")));
    EXPECT_EQ(nullptr, g_AIManager->GetMatrix(g_AIManager->FindMatrix(CStr("void"))));
    for (const char* name : {"AIGetCmdParam1", "AIGetCmdParam3", "AIGetState2Param1", "AIGetState1Param3",
                             "AIGetParentID", "AIGetOwnerID", "AIGetCurPos", "VehicleAIOnDefend",
                             "VehicleAIOnAttack", "VehicleAIOnMove", "VehicleAIOnDead", "TeamAIGetCurPos",
                             "TeamAIOnMoveFinished"})
        EXPECT_NE(AI_NONE, g_AIManager->FindFunction(CStr(name))) << name;
    // The first 16 are the 11 object functions, the 1 physical object function and the 4 vehicle
    // functions; the second 16 are the teams' own. A function added to any of these groups changes
    // this sum.
    EXPECT_EQ(16 + 16, g_AIManager->GetFunctionCount());
}

// The script server keeps each global function's result type, arguments and help as plain text.
// The texts are compared literally, so a reworded help line in the registration must be changed
// here too.
TEST_F(ServerLevelTest, TheThreeGlobalFunctionsAreRegisteredWithTheirTexts)
{
    UseLevel("test");
    Init();
    const ScriptServer::GlobalFunctionMap& functions = g_Kernel->GetScriptServer()->GetGlobalFunctions();
    struct Expected
    {
        const char *name, *result, *arguments, *help;
    } expected[] = {
        {"AddToCinematic", "void", "Object, [bool WithChildren]", "adds object to update list for cinematic state."},
        {"EndCinematic", "void", "void", "Revert Server to normal update mode"},
        {"CreateObjectByClassName", "Object*", "const char* className", "Creates Object"},
    };
    for (const Expected& e : expected)
    {
        auto found = functions.find(CStr(e.name));
        // This has to be an ASSERT, because the lines after it dereference the iterator and must
        // not run with end().
        ASSERT_NE(functions.end(), found) << e.name;
        EXPECT_STREQ(e.result, found->second.m_resultType.c_str());
        EXPECT_STREQ(e.arguments, found->second.m_arguments.c_str());
        EXPECT_STREQ(e.help, found->second.m_help.c_str());
    }
}

// Recorders bound in place of five classes' registrations.
Lines& Registrations()
{
    // One list serves all the recorders and lives as long as the process, so a test that reads it
    // has to clear it first.
    static Lines lines;
    return lines;
}
// A registration is a plain function pointer without arguments and cannot carry a name with it.
// The template argument gives each recorder its own function, and N picks the name it writes.
template <int N>
void Record()
{
    static const char* const names[] = {"Obj", "Team", "VehiclePart", "Ware", "Submarine"};
    Registrations().push_back(names[N]);
}

// Five recorders stand in for real registrations while Init runs, and each call adds a name to the
// shared list. The result is the order in which the level start calls those five entries, repeats
// included.
TEST_F(ServerLevelTest, ThePropertyNameRegistrationsRunInTheirFixedOrder)
{
    // The order must match the names array in Record, since recorder i is bound to names[i] and
    // writes entry i of its own array.
    const char* names[] = {"Obj", "Team", "VehiclePart", "Ware", "Submarine"};
    PropertyRegistration recorders[] = {&Record<0>, &Record<1>, &Record<2>, &Record<3>, &Record<4>};
    PropertyRegistration previous[5];
    for (int i = 0; i < 5; ++i)
        previous[i] = BindPropertyRegistration(names[i], recorders[i]);
    Registrations().clear();
    UseLevel("test");
    Init();
    // The bindings are not part of the fixture and would outlast this test. Without this loop
    // later level starts would record names instead of registering properties.
    for (int i = 0; i < 5; ++i)
        BindPropertyRegistration(names[i], previous[i]);
    // These 19 calls are the entries of the 51-entry table below that carry one of the five names,
    // in table order. The run of seven "Obj" after the last "Team", for example, is the table's
    // run of seven between "Gun" and "Boss03".
    const Lines expected = {"Obj",  "Team", "Team", "Team", "VehiclePart", "VehiclePart", "VehiclePart",
                            "Ware", "Team", "Obj",  "Obj",  "Obj",         "Obj",         "Obj",
                            "Obj",  "Obj",  "VehiclePart", "Submarine", "Obj"};
    EXPECT_EQ(expected, Registrations());
    // The value saved from the first binding shows that "Obj" had its real registration before the
    // recorder took its place.
    EXPECT_EQ(&Obj::RegisterPropertyNames, previous[0]);
    // A name that is not in the table gives null.
    EXPECT_EQ(nullptr, BindPropertyRegistration("NoSuchClass", &Record<0>));
}

// The whole registration table, written out from the level start's list.
TEST_F(ServerLevelTest, ThePropertyRegistrationTableIsTheLevelStartsListWithEveryNamingClassBound)
{
    // Repeated names are part of the expected list: a class registers again at each place where
    // its name stands, so duplicates must not be merged and the order must stay.
    const char* const expected[] = {
        "Obj", "Trigger", "DynamicQuest", "PhysicObj", "SimplePhysicObj", "PhysicBody", "Player", "PhysicUnit",
        "Vehicle", "Chassis", "Team", "Team", "Team", "Npc", "Location", "SgNodeObj", "LightObj", "Gadget",
        "VehiclePart", "Cabin", "VehiclePart", "Gun", "BulletLauncher", "VehiclePart", "Ware", "SimplePhysicObj",
        "Barricade", "Settlement", "Town", "Lair", "InfectionZone", "Team", "Settlement", "SimplePhysicObj",
        "DummyObject", "Gun", "Obj", "Obj", "Obj", "Obj", "Obj", "Obj", "Obj", "Boss03", "Boss04", "VehiclePart",
        "Boss04Station", "Boss04StationPart", "Boss04Drone", "Submarine", "Obj",
    };
    const int n = int(sizeof expected / sizeof expected[0]);
    int count = 0;
    const PropertyRegistrationEntry* table = GetPropertyRegistrationTable(count);
    // The loops below index the table up to the count, so a different length has to stop the test
    // here.
    ASSERT_EQ(n, count);
    for (int i = 0; i < n; ++i)
        EXPECT_STREQ(expected[i], table[i].name) << i;
    // Every class that enters names has its registration bound.
    const struct
    {
        const char* name;
        PropertyRegistration registration;
    } naming[] = {{"Obj", &Obj::RegisterPropertyNames}, {"Team", &Team::RegisterPropertyNames},
                  {"VehiclePart", &VehiclePart::RegisterPropertyNames}, {"Gun", &Gun::RegisterPropertyNames}};
    // A name can stand at several places, as "Team" does at 10, 11, 12 and 31. The inner loop does
    // not stop at the first match, because each of those entries must have the function bound.
    for (const auto& c : naming)
        for (int i = 0; i < count; ++i)
        {
            if (std::strcmp(table[i].name, c.name) == 0)
            {
                EXPECT_EQ(c.registration, table[i].registerNames) << c.name << " at " << i;
            }
        }
}

// The gun's health name is registered at the level start outside the
// fixed list.
TEST_F(ServerLevelTest, TheStaticGunsHealthNameIsRegisteredAtTheLevelStart)
{
    // The property table is static and may still hold the name from an earlier level start.
    // Emptied here, it can only get the name back through this Init.
    StaticAutoGun::s_properties.Clear();
    UseLevel("test");
    Init();
    EXPECT_EQ(PropertyIds::Health, StaticAutoGun::s_properties.GetPropertyId("Health"));
}

// Three ways to the same grid: a file named by the level, no key at all, and a cell size of 0,
// which counts as no size given. All three must end with 8 x 8 cells of 16 units.
TEST_F(ServerLevelTest, ThePassGridComesFromTheLevelsFileOrTheDefaultName)
{
    struct Case
    {
        const char* level;
        std::vector<std::pair<std::string, std::string>> keys;
    } cases[] = {
        {"test", {{"PASSMAP", "grid.raw"}}},
        {"bare", {}},
        {"bare", {{"PASSMAPCELLSIZE", "0"}}},
    };
    for (const Case& c : cases)
    {
        // Each pass starts from an unloaded level, so the map checked below cannot be the one from
        // the pass before.
        server->UnloadLevel();
        UseLevel(c.level, c.keys);
        Init();
        Map* map = server->GetMap();
        ASSERT_NE(nullptr, map) << c.level;
        EXPECT_EQ(map, Map::GetInstance());
        // Width and height are asserted, not just expected, because the loops below read all 8 x 8
        // cells.
        ASSERT_EQ(8, map->GetWidth()) << c.level;
        ASSERT_EQ(8, map->GetHeight());
        EXPECT_FLOAT_EQ(16.0f, map->GetCellSizeX());
        // The pattern moves on by one value per cell and per row. Cell (3, 2) gives (3 + 2) % 4 =
        // 1 and so 128. Swapped rows and columns would not show, but a wrong row length or offset
        // would.
        const uint8_t values[] = {0, 128, 160, 255};
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(values[(x + z) % 4], map->GetCell(x, z)) << c.level << " " << x << "," << z;
    }
}

// The 8 cells of 16 units in the test above span 128 units; with a cell of 32 units the same span
// needs 128 / 32 = 4 cells.
TEST_F(ServerLevelTest, ALevelCellSizeMakesAGridOfThatCell)
{
    UseLevel("bare", {{"PASSMAPCELLSIZE", "32"}});
    Init();
    ASSERT_NE(nullptr, server->GetMap());
    EXPECT_EQ(4, server->GetMap()->GetWidth());
    // A 4 x 4 grid takes the file's first 16 bytes.
    EXPECT_EQ(128, server->GetMap()->GetCell(1, 0));
    // The grid reads the file's bytes in sequence, 4 to a row. Cell (0, 1) is therefore byte 4,
    // which is 0; in a grid 8 cells wide the same cell is byte 8, which is 128.
    EXPECT_EQ(0, server->GetMap()->GetCell(0, 1));
}

// The test calls neither UseLevel nor Init. The level file is written out and only the world is
// told to load it, so what the server holds afterwards came through the world's own call.
TEST_F(ServerLevelTest, TheWorldsLoadReachesInitAfterTheLevelDescription)
{
    const std::string level = WriteLevel("level.ini", {{"PATH", Root() + "/levels/test"},
                                                       {"LEVELSIZE", "1"},
                                                       {"PASSMAP", "grid.raw"}});
    world->Load(CStr(level.c_str()), nullptr, true);
    EXPECT_EQ(world->GetLevel(), server->GetLevelInfo());
    EXPECT_EQ(world.get(), server->GetWorld());
    ASSERT_NE(nullptr, server->GetMap());
    // Cell (3, 0) has the pattern value (3 + 0) % 4 = 3, which is 255, so the grid was read and
    // not just allocated.
    EXPECT_EQ(255, server->GetMap()->GetCell(3, 0));
    EXPECT_EQ("1", ScriptGlobal("ServerScriptRan"));
}

// ---- the level load

const Lines& kFullSequence = test::LevelLoadSequence(false);
// The argument is the load's keepManagers flag: the shorter name above stands for a load with
// false, this one for true.
const Lines& kKeepManagersSequence = test::LevelLoadSequence(true);

TEST_F(ServerLevelTest, TheLoadsProgressLinesFollowTheFixedOrder)
{
    struct Case
    {
        bool keepManagers;
        int runtimeMode;
        const Lines* expected;
    } cases[] = {
        {false, 0, &kFullSequence},
        {false, 1, &kFullSequence},
        {true, 0, &kKeepManagersSequence},
        {true, 1, &kKeepManagersSequence},
    };
    // The expected lines depend on keepManagers alone. Each value runs with run-time modes 0 and
    // 1, and both must give the same sequence.
    for (const Case& c : cases)
    {
        server->UnloadLevel();
        // A second load of the same prototypes would be a data error.
        G_PROTOTYPE_MANAGER->Clear();
        // A saved game's run-time state is no level's placement: that load
        // runs on the level without a scene file.
        UseLevel(c.runtimeMode == 1 ? "bare" : "test");
        Init();
        // The log is opened after Init, so that only lines written by the load itself are
        // compared.
        KernelLog log;
        server->LoadServer(nullptr, nullptr, c.keepManagers, c.runtimeMode);
        EXPECT_EQ(*c.expected, ProgressLines(log)) << c.keepManagers << " " << c.runtimeMode;
        EXPECT_TRUE(server->IsLoaded());
    }
}

// The scene lives for the process; the ways of one level are gone with it,
// so the next level's way of the same name is the one found.
TEST_F(ServerLevelTest, TheNextLevelsWaysAreFoundNotThePreviousLevels)
{
    // Both way files have a way named "road", with differently named nodes. The node name
    // therefore tells which level's way was found; the way's name could not.
    UseLevel("test", {{"WAYPOINTS", "ways_first.xml"}});
    InitAndLoad();
    DynamicScene* scene = server->GetDynamicScene();
    ASSERT_NE(nullptr, scene);
    ASSERT_NE(nullptr, scene->FindWay(CStr("road")));
    EXPECT_STREQ("first1", scene->FindWay(CStr("road"))->m_nodes.at(0)->GetName().c_str());

    server->UnloadLevel();
    // The ways must be gone after the unload itself, before a next level is read.
    EXPECT_TRUE(scene->GetWays().empty());
    UseLevel("test", {{"WAYPOINTS", "ways_second.xml"}});
    Init();
    server->LoadServer(nullptr, nullptr, true, 0);
    // The way is looked up anew, since a pointer from before the unload would refer to a way that
    // no longer exists.
    const DynamicScene::Way* road = scene->FindWay(CStr("road"));
    ASSERT_NE(nullptr, road);
    ASSERT_EQ(1u, road->m_nodes.size());
    EXPECT_STREQ("second1", road->m_nodes[0]->GetName().c_str());
    // This name is checked because the second level has no way that could replace it, so only a
    // proper clearing removes it.
    EXPECT_EQ(nullptr, scene->FindWay(CStr("firstOnly")));
    EXPECT_EQ(1u, scene->GetWays().size());
}

// A server that goes while its level is loaded frees what the level start
// made, as the unload would have.
TEST_F(ServerLevelTest, AServerDestroyedWithItsLevelLoadedFreesWhatTheLevelHeld)
{
    UseLevel("test", {{"PASSMAP", "grid.raw"}, {"WAYPOINTS", "ways_first.xml"}});
    InitAndLoad();
    // The objects are checked before the shutdown as well, so that the null results afterwards
    // mean they were released and not that they were never made.
    ASSERT_NE(nullptr, g_ProcessManager);
    ASSERT_NE(nullptr, Map::GetInstance());
    ASSERT_NE(nullptr, server->GetExternalPaths());
    // Shutdown comes before the server is deleted, and g_Server is cleared by hand because
    // deleting through the owning pointer leaves the global pointing at the old address.
    server->Shutdown();
    server.reset();
    g_Server = nullptr;
    EXPECT_EQ(nullptr, g_ProcessManager);
    EXPECT_EQ(nullptr, Map::GetInstance());
    // The fixture's teardown unloads and shuts down a server of its own.
    server.reset(new Server);
    g_Server = server.get();
    // The teardown shuts its server down, so the replacement needs its managers too.
    server->CreateManagers();
}

TEST_F(ServerLevelTest, GameStartAndTheWarmUpUpdatesOnlyForLevelData)
{
    // Mode 0 sends the game start event and runs three updates, mode 2 sends the event without
    // updates, and mode 1 does neither.
    struct Case
    {
        int runtimeMode;
        bool gameStart;
        int updates;
    } cases[] = {{0, true, 3}, {1, false, 0}, {2, true, 0}};
    for (const Case& c : cases)
    {
        server->UnloadLevel();
        // No scene file: the player made here stays the player.
        UseLevel("bare");
        Init();
        // The player and the listener are made before the load, so their prototype has to exist
        // already. The lookup guards against reading the same file twice when an earlier pass has
        // left the prototypes in place.
        if (GetPrototypeIdByName(CStr("thing")) < 0)
            G_PROTOTYPE_MANAGER->LoadPrototypes("data\\gamedata\\prototypes.xml");
        // The cast relies on the "thing" prototype making a TestThing; it is needed to read the
        // update counter below.
        TestThing* player = static_cast<TestThing*>(CreateThing("hero"));
        Obj* listener = CreateThing("listener");
        ASSERT_NE(nullptr, player);
        ASSERT_NE(nullptr, listener);
        // The player sends the event to those who listen to it.
        player->Subscribe(GE_GAME_START, listener->GetId());
        SetGlobalPlayer(player);
        // The journal is shared by all test things and carries over between passes, so earlier
        // entries would spoil the count below.
        TestThing::Journal().clear();
        // No case passes 7, so finding it again after the load shows that the load put the former
        // mode back, not that its own mode or zero was left behind.
        theObjects->SetRuntimeMode(7);
        server->LoadServer(nullptr, nullptr, true, c.runtimeMode);
        // The journal writes a received event as object id, colon, event id. Building the text
        // from the listener's id means that an event received by some other object does not count.
        const std::string start = std::to_string(listener->GetId()) + ":" + std::to_string(GE_GAME_START);
        const bool started = std::count(TestThing::Journal().begin(), TestThing::Journal().end(), start) == 1;
        EXPECT_EQ(c.gameStart, started) << c.runtimeMode;
        EXPECT_EQ(c.updates, player->m_updates) << c.runtimeMode;
        EXPECT_EQ(7, theObjects->GetRuntimeMode()) << c.runtimeMode;
    }
}

TEST_F(ServerLevelTest, AFailingInitPlayerIsLoggedAndTheLoadGoesOn)
{
    UseLevel("test");
    Init();
    // The flag is set after Init, because Init runs the server script, and before the load, which
    // calls InitPlayer.
    RunScript("FailInitPlayer = true");
    KernelLog log;
    server->LoadServer(nullptr, nullptr, false, 0);
    // One call: the failed function is not tried again.
    EXPECT_EQ("1", ScriptGlobal("InitPlayerCalls"));
    // The script server's text names the function and the line of the
    // script that raised; Lua's own message follows on the next line.
    const std::vector<std::string> lines = log.Since();
    // The list's size stands for "not found" and also ends the loop at the first match.
    size_t at = lines.size();
    for (size_t i = 0; i < lines.size() && at == lines.size(); ++i)
        if (lines[i].compare(0, 2, "E ") == 0 && lines[i].find("Server_load.cpp") != std::string::npos &&
            lines[i].find("(InitPlayer/ @ 8): run-time script error") != std::string::npos)
            at = i;
    // One comparison covers two failures. With 10 lines, no match leaves at = 10, and a match on
    // the last line gives at = 9; neither leaves a following line to read.
    ASSERT_LT(at + 1, lines.size());
    EXPECT_NE(std::string::npos, lines[at + 1].find("server.lua\"]:8: InitPlayer failed on purpose")) << lines[at + 1];
    // The last progress line is the same as in an undisturbed load, so the error did not cut the
    // load short.
    EXPECT_EQ("AI: Finished Loading Server", ProgressLines(log).back());
    EXPECT_TRUE(server->IsLoaded());
}

TEST_F(ServerLevelTest, TheLoadReadsTheLevelsTriggersAndTheModelNames)
{
    UseLevel("test");
    InitAndLoad();
    // Both trigger files, the cinematic one second.
    EXPECT_NE(nullptr, theObjects->GetEntityByObjName(CStr("gate")));
    // The journal must not be empty before back() is called on it.
    ASSERT_FALSE(TestTrigger::Journal().empty());
    EXPECT_EQ("activate intro", TestTrigger::Journal().back());
    EXPECT_STREQ("New trigger", GetResolvedName(CStr("trigger")).c_str());
}

TEST_F(ServerLevelTest, AnUnreadableSceneFileIsLoggedAndTheLevelStillLoads)
{
    UseLevel("test");
    Init();
    KernelLog log;
    // The missing file is an extra to the level's own scene file, so its failure costs one error
    // line while the whole load sequence still runs.
    server->LoadDynamicSceneFile("levels/test/no_such_scene.xml", false);
    EXPECT_TRUE(log.Contains("Error: cannot open DynamicScene file: levels/test/no_such_scene.xml"));
    EXPECT_EQ(kFullSequence, ProgressLines(log));
    EXPECT_TRUE(server->IsLoaded());
    // The level's own scene.
    EXPECT_NE(nullptr, theObjects->GetEntityByObjName(CStr("depot")));
    EXPECT_NE(nullptr, theObjects->GetEntityByObjName(CStr("Player1")));
}

// ---- the readers

class ServerReadersTest : public ServerLevelTest
{
protected:
    // These tests call the readers directly and never run the level load, so the prototypes that
    // the readers look up have to be loaded here.
    ServerReadersTest()
    {
        UseLevel("test");
        Init();
        G_PROTOTYPE_MANAGER->LoadPrototypes("data\\gamedata\\prototypes.xml");
    }
    // The path is returned by value. Calling c_str() on it inside a call's argument is fine, as
    // the string lives until that call has returned; the pointer must not be kept.
    std::string Level(const char* name) { return Root() + "/levels/test/" + name; }
};

TEST_F(ServerReadersTest, TriggersAreCreatedRefreshedAndStartedByTheirElements)
{
    // An object that is no trigger takes a name used in the file, to reach the reader's "is not a
    // trigger" branch.
    Obj* crate = CreateThing("crate1");
    ASSERT_NE(nullptr, crate);
    KernelLog log;
    server->LoadTriggers(Level("triggers.xml").c_str());
    // The second "gate" element loads its new script into the existing trigger and starts it
    // again. "sleeper" and "mute" are loaded but not activated, and "mute" has an empty script
    // name.
    const Lines expected = {"load gate GateScript", "activate gate",        "load sleeper SleeperScript",
                            "load mute ",           "load gate GateAgain", "activate gate"};
    EXPECT_EQ(expected, TestTrigger::Journal());
    EXPECT_TRUE(log.Contains("Error: empty trigger name"));
    EXPECT_TRUE(log.Contains("Attempting to load trigger gate, but a trigger with this name already exists!"));
    EXPECT_TRUE(log.Contains("Error: object crate1 is not a trigger"));
    // crate1, gate, sleeper and mute; the one "gate" refreshed.
    EXPECT_EQ(4, theObjects->size());
    TestTrigger* sleeper = dynamic_cast<TestTrigger*>(theObjects->GetEntityByObjName(CStr("sleeper")));
    ASSERT_NE(nullptr, sleeper);
    EXPECT_EQ(ITrigger::kStateOff, sleeper->GetTriggerState());
    // The name still leads to the same object, so the reader neither replaced nor removed the
    // crate.
    EXPECT_EQ(crate, theObjects->GetEntityByObjName(CStr("crate1")));
}

TEST_F(ServerReadersTest, ASavedGamesTriggersAreRefreshedWithoutTheLine)
{
    // The first read happens in mode 0 and before the log is opened; it creates the trigger that
    // the second read then finds.
    server->LoadTriggers(Level("cinemaTriggers.xml").c_str());
    theObjects->SetRuntimeMode(1);
    KernelLog log;
    server->LoadTriggers(Level("cinemaTriggers.xml").c_str());
    theObjects->SetRuntimeMode(0);
    EXPECT_FALSE(log.Contains("Attempting to load trigger"));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ((Lines{"load intro IntroScript", "activate intro", "load intro IntroScript", "activate intro"}),
              TestTrigger::Journal());
    EXPECT_EQ(1, theObjects->size());
}

TEST_F(ServerReadersTest, WithoutATriggerPrototypeTheFileIsSkippedWithOneLine)
{
    // This undoes the prototype load of the fixture's constructor.
    G_PROTOTYPE_MANAGER->Clear();
    KernelLog log;
    server->LoadTriggers(Level("triggers.xml").c_str());
    int lines = 0;
    // The lines are counted, not just searched, because the file holds several triggers and the
    // message must come once per file, not once per trigger.
    for (const std::string& line : log.Since())
        lines += line.find("no \"trigger\" prototype") != std::string::npos;
    EXPECT_EQ(1, lines);
    EXPECT_TRUE(TestTrigger::Journal().empty());
    EXPECT_EQ(0, theObjects->size());
}

TEST_F(ServerReadersTest, FilesThatCannotBeReadGiveTheirLines)
{
    struct Case
    {
        bool triggers;
        std::string file;
        // Only the beginning and end of a message are fixed; the parser's own error text stands
        // between them. The two readers differ in their spacing, "(" and ")" for triggers but "( "
        // and " ) " for model names.
        std::string start, end;
    } cases[] = {
        {true, Level("none.xml"), "Error: cannot open " + Level("none.xml"), ""},
        {true, Level("broken_triggers.xml"), "Error: cannot parse " + Level("broken_triggers.xml") + " (", ")"},
        {false, "data\\if\\none.xml", "Error: cannot open data\\if\\none.xml", ""},
        {false, "data\\if\\bad\\broken.xml", "Error: cannot parse data\\if\\bad\\broken.xml ( ", " ) "},
        {false, "data\\if\\bad\\no_models.xml", "Error: Tag <models> not found in file: data\\if\\bad\\no_models.xml",
         ""},
    };
    for (const Case& c : cases)
    {
        KernelLog log;
        if (c.triggers)
            server->LoadTriggers(c.file.c_str());
        else
            Server::LoadModelNames(c.file.c_str());
        Lines messages = test::ServerMessages(log);
        // Exactly one message is required, which also makes reading messages[0] valid.
        ASSERT_EQ(1u, messages.size()) << c.file;
        const std::string& line = messages[0];
        EXPECT_EQ(0u, line.find(c.start)) << line;
        // A line shorter than both parts together could match the beginning and the end with the
        // same characters.
        EXPECT_GE(line.size(), c.start.size() + c.end.size()) << line;
        EXPECT_EQ(c.end, line.substr(line.size() - c.end.size())) << line;
        EXPECT_TRUE(test::HasErrorLine(log));
    }
    EXPECT_EQ(0, theObjects->size());
}

TEST_F(ServerReadersTest, ModelNamesReplaceEarlierItemsAndNegativeFormsReadAsZero)
{
    const int thing = GetPrototypeIdByName(CStr("thing"));
    const int trigger = GetPrototypeIdByName(CStr("trigger"));
    // A form other than zero is set first, so that the 0 read below must come from the file's
    // negative form and not from an untouched default.
    G_PROTOTYPE_MANAGER->SetLocForm(CStr("thing"), 5);
    Server::LoadModelNames("data\\if\\diz\\model_names.xml");
    EXPECT_EQ(0, G_PROTOTYPE_MANAGER->GetLocForm(thing));
    EXPECT_STREQ("A thing", G_PROTOTYPE_MANAGER->GetDisplayName(thing).c_str());
    // A form that is not negative is taken over as it stands.
    EXPECT_EQ(2, G_PROTOTYPE_MANAGER->GetLocForm(trigger));
    EXPECT_STREQ("New trigger", G_PROTOTYPE_MANAGER->GetDisplayName(trigger).c_str());
}

}  // namespace
