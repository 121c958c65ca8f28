/*
 * Loads, unloads and creates levels in a temporary folder, then checks the log lines, the calls
 * made on the world's neighbours and the state left behind. The fixture lays down a small working
 * level; a test changes levelKeys or the files, and Load writes the keys as a description, rescans
 * the data folder and passes the description to the world. The recording landscape and the
 * recording world host share one journal, so an expected list fixes the order of calls across
 * both. Files under data are found through a scan, so a change there needs a Rescan before the
 * world looks for them.
 */
#include "WorldTestSupport.h"

#include "core/CameraProperties.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "engine/level/LevelTestSupport.h"
#include "support/FileFixtures.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace test {
namespace {

// Time moves only when the clock is read: a read answers the current value and then adds 10. A
// span logged as 70 therefore had its end read seven reads after its start, so an extra clock read
// in the loader changes the expected times.
uint32_t g_clock = 0;
uint32_t StepClock()
{
    uint32_t now = g_clock;
    g_clock += 10;
    return now;
}

// A level in the test folder: its own world file, the common servers and
// prefab files under data/models of the working folder.
class WorldLoadTest : public WorldTest
{
protected:
    // The base constructor has already made the world and m_temp, so the body can install the host
    // and prepare the files. cwd takes m_temp's path, which lets the relative data names lead into
    // the test folder.
    WorldLoadTest() : worldHost(&journal), cwd(m_temp.path())
    {
        m_previous = SetWorldHost(&worldHost);
        // GetRootSpace hands this space to the world, which places its boundary planes in it.
        worldHost.space = dSimpleSpaceCreate(nullptr);
        // The smallest set of keys the tests rely on. The map keeps them sorted by name, so the
        // description lists them in that order and not in the order written here.
        levelKeys = {{"MINSAFEX", "10"}, {"MAXSAFEX", "500"}, {"MINSAFEY", "20"}, {"MAXSAFEY", "400"},
                     {"PATH", m_temp.file("level")}, {"ROADMAP", "map.xml"}};
        mkdir(m_temp.file("data").c_str(), 0755);
        mkdir(m_temp.file("data/models").c_str(), 0755);
        mkdir(m_temp.file("data/levels").c_str(), 0755);
        mkdir(m_temp.file("level").c_str(), 0755);
        Write("data/models/servers.xml", "<Servers/>");
        Write("data/models/commonservers.xml", "<Servers/>");
        // LastId comes back from GetLastNodeId after a load, and Rock is the node whose collision
        // link shows up in the journal.
        Write("level/world.xml", "<World name=\"root\" LastId=\"3\"><Node name=\"Rock\" class=\"PrefabTestNode\"/></World>");
        Write("level/prefabs.xml", PrefabList("level/trees.xml"));
        Write("level/trees.xml", "<Prefabs><Node name=\"Tree\" class=\"PrefabTestNode\"/></Prefabs>");
        Rescan();
        g_clock = 0;
        world->SetClock(StepClock);
    }
    // The data sources serve relative names from their scan of "data".
    static void Rescan()
    {
        // Forgetting comes before adding so that the new scan replaces the old one: a file deleted
        // since then must stop being found, and a file just written must start to be.
        DataSources* sources = g_Kernel->GetDataSources();
        sources->ForgetDirectory("data");
        sources->AddDirectory("data", "*.*", true);
    }
    ~WorldLoadTest() override
    {
        // The unload has to precede dSpaceDestroy, because the boundary planes live in that space
        // and the world must let go of them while it still exists. The base destructor deletes the
        // world only after this body has run.
        world->Unload();
        SetWorldHost(m_previous);
        dSpaceDestroy(worldHost.space);
        g_Kernel->GetDataSources()->ForgetDirectory("data");
    }
    std::string PrefabList(const std::string& file)
    {
        return "<PrefabFiles><Item file=\"" + m_temp.file(file) + "\"/></PrefabFiles>";
    }
    // The stage lines since the mark, from their dashes on.
    static std::vector<std::string> Stages(const KernelLog& log)
    {
        // Lines without the marker are skipped. The 24 added to its position is the marker's own
        // length, dashes and closing space, so only the stage text such as "World Loading" is
        // kept.
        std::vector<std::string> stages;
        for (const std::string& line : log.Since())
        {
            size_t at = line.find("----------------------- ");
            if (at != std::string::npos)
                stages.push_back(line.substr(at + 24));
        }
        return stages;
    }
    // Writes the level's description from levelKeys and loads it.
    bool Load(bool quiet = true)
    {
        // The description is rewritten on each call, so a test may change levelKeys between two
        // loads. The rescan follows the write because the data sources would not know a new file
        // otherwise.
        WriteLevel("data/levels/one.xml", {levelKeys.begin(), levelKeys.end()});
        Rescan();
        return world->Load("data\\levels\\one.xml", nullptr, quiet);
    }

    std::map<std::string, std::string> levelKeys;
    RecordingWorldHost worldHost;
    WorldHost* m_previous = nullptr;
    WorkingDir cwd;
};

TEST_F(WorldLoadTest, TheStagesInOrderWithTheirTimes)
{
    KernelLog log;
    ASSERT_TRUE(Load());
    // With 10 per clock read, 70 for the nodes is seven reads and 150 for the world is fifteen.
    // The four stages before the total add up to 100; the rest comes from reads outside them. The
    // roads report after the total.
    std::vector<std::string> expected = {"World Loading",          "Landscape loaded in: 10", "Servers loaded in: 10",
                                         "Nodes loaded in: 70",    "Prefabs loaded in: 10",   "World loaded in: 150",
                                         "Roads loaded in: 10"};
    EXPECT_EQ(expected, Stages(log));
    EXPECT_TRUE(log.Contains("%%%% read/parse xml: 10"));
    EXPECT_TRUE(log.Contains("%%%% link nodes: 10"));
    EXPECT_STREQ("data\\levels\\one.xml", g_Kernel->GetClient()->levFileName.GetText().c_str());
    EXPECT_EQ(3, world->GetLastNodeId());
    // FindPrefab answers an index, so 0 is the first prefab and not a failure; a name that is not
    // there gives -1.
    EXPECT_EQ(0, world->FindPrefab("Tree"));
}

TEST_F(WorldLoadTest, TheNeighboursInOrder)
{
    // The host has no marked cells here, so its LoadPlayerPassMap answers false, and the journal
    // shows the map freed right after the attempt. Rock is linked last, once the collision grid
    // has been made.
    ASSERT_TRUE(Load());
    // The player's pass map is the level's default one, under its folder.
    std::vector<std::string> expected = {"server init",
                                         "landscape load",
                                         "collision grid",
                                         "pass map " + m_temp.file("level") + "\\player_passmap.bin",
                                         "pass map freed",
                                         "collision link Rock"};
    EXPECT_EQ(expected, journal);
}

TEST_F(WorldLoadTest, RoadsAreReadUnderTheLevelFolder)
{
    std::string folder = m_temp.file("level");
    struct Case
    {
        const char* roadset;       // the level's "ROADSET", "" when it names none
        bool roadsetExists;
        bool nodesExist;
        std::string roadsetFile;   // the file the roadsets are read from
    } cases[] = {
        {"", false, false, "Roads.xml"},
        {"", true, true, "Roads.xml"},
        {"mine.xml", false, true, "mine.xml"},
        {"mine.xml", true, false, "mine.xml"},
    };
    for (const Case& c : cases)
    {
        // All three files go first, so a case sees just what it writes itself and nothing from the
        // case before.
        std::remove(m_temp.file("level/Roads.xml").c_str());
        std::remove(m_temp.file("level/mine.xml").c_str());
        std::remove(m_temp.file("level/map.xml").c_str());
        levelKeys["ROADSET"] = c.roadset;
        if (c.roadsetExists)
            Write("level/" + c.roadsetFile, "<Roads/>");
        if (c.nodesExist)
            Write("level/map.xml", "<Roads/>");
        KernelLog log;
        ASSERT_TRUE(Load()) << c.roadset;
        EXPECT_NE(nullptr, world->GetRoadManager().GetRoot());
        // The expectation is negated: the error must appear exactly when the file is absent. The
        // path is the level folder, a backslash and the file name, with Roads.xml standing in when
        // the level names no roadset.
        EXPECT_EQ(!c.roadsetExists, log.Contains("Can't read roadset file: " + folder + "\\" + c.roadsetFile))
            << c.roadset;
        EXPECT_EQ(!c.nodesExist, log.Contains("Error: RoadManager can't read the file: " + folder + "\\map.xml"))
            << c.roadset;
        EXPECT_FALSE(log.Contains("m_roadRoot"));
        EXPECT_TRUE(log.Contains("Roads loaded in: "));
        // Without this the next round would load over an existing road root and log the m_roadRoot
        // assertion checked above.
        world->Unload();
    }
}

TEST_F(WorldLoadTest, TheRoadsLieOnTheWorldsLandscape)
{
    // No level is loaded here: the world's landscape and road manager refer to each other from
    // construction on.
    EXPECT_EQ(world->GetLandscape(), world->GetRoadManager().GetLandscape());
    EXPECT_EQ(&world->GetRoadManager(), world->GetLandscape()->GetRoadManager());
}

TEST_F(WorldLoadTest, ALevelDescriptionThatFails)
{
    KernelLog log;
    // A missing description ends the load before any neighbour is called, which is why the journal
    // stays empty.
    EXPECT_FALSE(world->Load("data\\levels\\none.xml", nullptr, true));
    EXPECT_TRUE(log.Contains("Level file data\\levels\\none.xml not found"));
    EXPECT_TRUE(journal.empty());
}

TEST_F(WorldLoadTest, ALandscapeThatFails)
{
    // Makes RecordingLandscape::Load answer false. The load then stops before its first timed
    // stage is reported, leaving the opening line alone.
    landscape->loads = false;
    KernelLog log;
    EXPECT_FALSE(Load());
    EXPECT_EQ(std::vector<std::string>{"World Loading"}, Stages(log));
}

TEST_F(WorldLoadTest, TheServersResult)
{
    struct Case
    {
        const char* ownServers;   // written under level/ when "ok", missing when "bad", none when ""
        bool commonExists;        // data/models/servers.xml
        const char* ownCommon;
        bool commonCommonExists;  // data/models/commonservers.xml
        bool loads;
    } cases[] = {
        {"ok", false, "", false, true},
        {"bad", true, "", false, true},
        {"bad", false, "", true, true},   // the common servers file alone
        {"bad", false, "ok", false, false},  // the level's own common file does not count
        {"", false, "", false, false},
        {"", true, "ok", false, true},
    };
    for (const Case& c : cases)
    {
        // Unloading before clearing keeps the teardown's own record out of this case, and the
        // clearing drops the previous round's "collision grid", which would otherwise satisfy the
        // check below. It also tidies up after rows whose load failed.
        world->Unload();
        journal.clear();
        std::remove(m_temp.file("data/models/servers.xml").c_str());
        std::remove(m_temp.file("data/models/commonservers.xml").c_str());
        if (c.commonExists)
            Write("data/models/servers.xml", "<Servers/>");
        if (c.commonCommonExists)
            Write("data/models/commonservers.xml", "<Servers/>");
        levelKeys.erase("SERVERS");
        levelKeys.erase("STATICSERVERS");
        // For "bad" the key names level/servers_bad.xml, which is never written; for an empty
        // string the key stays out of the description altogether.
        if (*c.ownServers)
            levelKeys["SERVERS"] = m_temp.file(std::string("level/servers_") + c.ownServers + ".xml");
        if (*c.ownCommon)
            levelKeys["STATICSERVERS"] = m_temp.file("level/servers_ok.xml");
        Write("level/servers_ok.xml", "<Servers/>");
        Rescan();
        KernelLog log;
        EXPECT_EQ(c.loads, Load()) << c.ownServers << " " << c.commonExists << " " << c.ownCommon << " "
                                   << c.commonCommonExists;
        // The collision grid is built either way.
        EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), "collision grid"));
        // The stage line is logged only when the servers loaded, so its presence must match the
        // result of the load.
        EXPECT_EQ(c.loads, log.Contains("Servers loaded in: "));
    }
}

TEST_F(WorldLoadTest, PrefabsFallBackToTheCommonFile)
{
    // The level's own list is removed, leaving the one in data/models, which names the same trees
    // file. Finding Tree at index 0 shows that the fallback was read.
    std::remove(m_temp.file("level/prefabs.xml").c_str());
    Write("data/models/prefabs.xml", PrefabList("level/trees.xml"));
    Rescan();
    {
        KernelLog log;
        ASSERT_TRUE(Load());
        EXPECT_FALSE(log.Contains("Could not find prefabs.xml"));
        EXPECT_EQ(0, world->FindPrefab("Tree"));
    }
    // The unload drops the Tree of the first load, so the -1 below can only come from the second
    // one. With neither list present the load still succeeds, with a log line and no prefabs.
    world->Unload();
    std::remove(m_temp.file("data/models/prefabs.xml").c_str());
    Rescan();
    KernelLog log;
    ASSERT_TRUE(Load());
    EXPECT_TRUE(log.Contains("Could not find prefabs.xml"));
    EXPECT_EQ(-1, world->FindPrefab("Tree"));
}

TEST_F(WorldLoadTest, AMissingWorldFileFailsTheLoad)
{
    std::remove(m_temp.file("level/world.xml").c_str());
    KernelLog log;
    // A failed load is not rolled back: the prefab is still there afterwards, so the caller has to
    // unload. Here the fixture's destructor does it.
    EXPECT_FALSE(Load());
    EXPECT_TRUE(log.Contains("LoadWorld: "));
    EXPECT_FALSE(log.Contains("Nodes loaded in: "));
    // What loaded before stays for the caller.
    EXPECT_EQ(0, world->FindPrefab("Tree"));
}

TEST_F(WorldLoadTest, TheBoundaryPlanes)
{
    ASSERT_TRUE(Load());
    struct Case
    {
        int slot;
        dReal a, b, c, d;
    } cases[] = {
        {0, 1, 0, 0, 10},
        {1, -1, 0, 0, -500},
        {3, 0, 0, 1, 20},
        {4, 0, 0, -1, -400},
    };
    for (const Case& c : cases)
    {
        dGeomID plane = world->GetBoundaryPlane(c.slot);
        ASSERT_NE(nullptr, plane) << c.slot;
        EXPECT_EQ(worldHost.space, dGeomGetSpace(plane));
        dVector4 params;
        dGeomPlaneGetParams(plane, params);
        EXPECT_FLOAT_EQ(c.a, params[0]) << c.slot;
        EXPECT_FLOAT_EQ(c.b, params[1]) << c.slot;
        EXPECT_FLOAT_EQ(c.c, params[2]) << c.slot;
        EXPECT_FLOAT_EQ(c.d, params[3]) << c.slot;
    }
    // The slots between the pairs, for the vertical axis, stay empty.
    EXPECT_EQ(nullptr, world->GetBoundaryPlane(2));
    EXPECT_EQ(nullptr, world->GetBoundaryPlane(5));

    // A second load moves the planes it already has.
    dGeomID first = world->GetBoundaryPlane(0);
    // There is no unload before this second load on purpose: the geom must keep its id while its
    // distance goes from 10 to 15.
    levelKeys["MINSAFEX"] = "15";
    ASSERT_TRUE(Load());
    EXPECT_EQ(first, world->GetBoundaryPlane(0));
    dVector4 params;
    dGeomPlaneGetParams(first, params);
    EXPECT_FLOAT_EQ(15, params[3]);
}

TEST_F(WorldLoadTest, UnloadOrder)
{
    ASSERT_TRUE(Load());
    // Only the address matters, as the key under which the trace is allocated and looked up.
    int wheel = 0;
    world->GetWheelTraceManager().AllocateTrace(&wheel, 0);
    ASSERT_NE(-1, world->GetWheelTraceManager().FindTrace(&wheel));
    ASSERT_NE(nullptr, world->GetRoadManager().GetRoot());
    // Drops the records of the load, so the comparison below covers the teardown alone.
    journal.clear();
    world->Unload();
    std::vector<std::string> expected = {"landscape unload"};
    EXPECT_EQ(expected, journal);
    EXPECT_EQ(-1, world->GetWheelTraceManager().FindTrace(&wheel));
    EXPECT_EQ(nullptr, world->GetRoadManager().GetRoot());
    EXPECT_EQ(-1, world->FindPrefab("Tree"));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(nullptr, world->GetBoundaryPlane(slot));
    EXPECT_EQ(0, world->GetSceneGraph()->GetRoot()->GetChildCount());
    // Clearing the slots would not be enough: the planes must also have left the ODE space.
    EXPECT_EQ(0, dSpaceGetNumGeoms(worldHost.space));
    // A level loads again after its teardown, without the road manager's
    // assertion of a root made twice.
    KernelLog log;
    EXPECT_TRUE(Load());
    EXPECT_FALSE(log.Contains("m_roadRoot"));
}

}  // namespace
}  // namespace test

namespace test {
namespace {

int CountCalls(const RecordingRenderDevice& device, const std::string& name, int64_t firstArg)
{
    // The name is compared first, so the first argument is read as a number only from calls of the
    // wanted kind.
    int n = 0;
    for (const RecordedCall& call : device.Log().Calls())
        if (call.name == name && call.Int(0) == firstArg)
            ++n;
    return n;
}

bool MadeResource(const RecordingRenderDevice& device, const std::string& name)
{
    // Looks through every text argument of the CreateResource calls, so the match does not depend
    // on the position of the name.
    for (const RecordedCall& call : device.Log().Calls())
        for (const RecordedArg& arg : call.args)
            if (call.name == "CreateResource" && arg.kind == RecordedArg::TEXT && arg.text == name)
                return true;
    return false;
}

}  // namespace

TEST_F(WorldLoadTest, CreateNewSetsUpAnEmptyLevel)
{
    // The weather reaches the device through the world, as the game client
    // sets it up.
    WeatherHost* previousWeatherHost = GetWeatherHost();
    // The host is a global pointer, so it is put back right after CreateNew; otherwise it would
    // still point to this world once the fixture has deleted it.
    SetWeatherHost(world.get());
    Write("data/models/Roads.xml", "<Roads/>");
    Rescan();
    KernelLog log;
    CameraProperties camera;
    world->CreateNew(&camera, 32, 5.0f);
    SetWeatherHost(previousWeatherHost);
    EXPECT_FALSE(log.Contains("Can't read roadset file"));
    // Unlike a load, a new level calls neither the landscape's Load nor its collision grid nor the
    // pass map. The 5 is the height passed to CreateNew, cut to an integer by the recording.
    std::vector<std::string> expected = {"server init", "blank 5"};
    EXPECT_EQ(expected, journal);
    // The level's defaults and start camera come first.
    EXPECT_EQ(32, LevelOf().GetLevelSize());
    EXPECT_FLOAT_EQ(4056, LevelOf().GetNumber("MAXSAFEX"));
    EXPECT_FLOAT_EQ(354.97f, camera.WorldOrigin.z);
    EXPECT_TRUE(MadeResource(host.device, "Sky"));
    EXPECT_NE(nullptr, world->GetRoadManager().GetRoot());
    // A new level has no nodes and no boundary planes yet.
    EXPECT_EQ(0, world->GetSceneGraph()->GetRoot()->GetChildCount());
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(nullptr, world->GetBoundaryPlane(slot));
}

TEST_F(WorldLoadTest, ANewLevelReadsTheCommonRoadsFile)
{
    KernelLog log;
    // CreateNew is given no camera here, and no roads file was written. The logged path shows that
    // a new level looks in data/models and not under a level folder.
    world->CreateNew(nullptr, 8, 0.0f);
    EXPECT_TRUE(log.Contains("Can't read roadset file: data/models/Roads.xml"));
}

TEST_F(WorldLoadTest, UnloadReleasesTheFirstRendererResourceOnly)
{
    EXPECT_EQ(-1, world->GetRenderResourceId(0));
    EXPECT_EQ(-1, world->GetRenderResourceId(1));
    int first = host.device.CreateTexture("first", 4, 4, 0);
    int second = host.device.CreateTexture("second", 4, 4, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Both slots hold real textures, yet the unload releases slot 0 alone and sets it back to -1.
    // That reset is what keeps the second unload from releasing it again, while slot 1 keeps its
    // id throughout.
    world->SetRenderResourceId(0, first);
    world->SetRenderResourceId(1, second);
    ASSERT_TRUE(Load());
    world->Unload();
    EXPECT_EQ(1, CountCalls(host.device, "ReleaseTexture", first));
    EXPECT_EQ(0, CountCalls(host.device, "ReleaseTexture", second));
    EXPECT_EQ(-1, world->GetRenderResourceId(0));
    EXPECT_EQ(second, world->GetRenderResourceId(1));
    // Nothing is released twice.
    world->Unload();
    EXPECT_EQ(1, CountCalls(host.device, "ReleaseTexture", first));
}

}  // namespace test

namespace test {
namespace {

TEST_F(WorldLoadTest, TheLevelsKeysReachTheLandscapeTheWeatherTheObstaclesAndTheCamera)
{
    Client* client = g_Kernel->GetClient();
    // The setting belongs to the client and outlives the test, so its text is saved here and
    // restored before the ASSERT on the result, which would leave the function early.
    CStr obstaclesBefore = client->ai_static_obstacles_enabled.GetText();
    client->ai_static_obstacles_enabled.SetFromString("true", true);
    Write("level/static_obstacles.xml", "<Boxes><Box min=\"0 0 0\" max=\"1 1 1\" origin=\"0 0 0\"/></Boxes>");
    Write("level/WeatherDetail.xml", "<NoWeatherHere/>");
    Write("data/Weather.xml", "<Weather/>");
    // Written by hand because WriteLevel makes only a LEVEL section, and this test needs a CAMERA
    // section as well.
    std::string description = "<?xml version=\"1.0\" ?>\n<Ini><Section name=\"LEVEL\">"
                              "<Key name=\"PATH\">" + m_temp.file("level") + "</Key>"
                              "<Key name=\"REFLECTIONTINT\">10 20 30</Key>"
                              "<Key name=\"WATERLEVEL\">2</Key></Section>"
                              "<Section name=\"CAMERA\"><Key name=\"X\">1.5</Key><Key name=\"Y\">2.5</Key>"
                              "<Key name=\"Z\">3.5</Key><Key name=\"A\">10</Key><Key name=\"B\">20</Key>"
                              "<Key name=\"G\">30</Key></Section></Ini>\n";
    Write("data/levels/keys.xml", description);
    Rescan();
    WeatherHost* previousWeatherHost = SetWeatherHost(world.get());
    CameraProperties camera;
    KernelLog log;
    bool loaded = world->Load("data\\levels\\keys.xml", &camera, true);
    SetWeatherHost(previousWeatherHost);
    client->ai_static_obstacles_enabled.SetFromString(obstaclesBefore.c_str(), true);
    ASSERT_TRUE(loaded);

    // The weather joined its file to the folder and its closing separator.
    EXPECT_TRUE(log.Contains("Error: WeatherManager can't find Root node in " + m_temp.file("level") +
                             "\\WeatherDetail.xml"));
    EXPECT_EQ(1u, landscape->boxes.size());
    EXPECT_FLOAT_EQ(1.5f, camera.WorldOrigin.x);
    EXPECT_FLOAT_EQ(3.5f, camera.WorldOrigin.z);
    EXPECT_FLOAT_EQ(10, camera.RotYaw);
    EXPECT_FLOAT_EQ(30, camera.RotRoll);

    // The landscape's host is the world, answering from the level.
    LandscapeHost* level = landscape->GetHost();
    // World also serves as SceneWorld and WeatherHost, so the cast picks the base that GetHost
    // answers with.
    ASSERT_EQ(static_cast<LandscapeHost*>(world.get()), level);
    // The description has no CAMERAMAP, so this is the level's default. The tint does come from
    // the file: 10, 20 and 30 are 0A, 14 and 1E, below a full alpha of FF.
    EXPECT_STREQ("cameraMap.raw", level->GetLevelText("CAMERAMAP").c_str());
    EXPECT_EQ(0xFF0A141Eu, level->GetLevelColor("REFLECTIONTINT"));
    EXPECT_FLOAT_EQ(2, level->GetLevelFloat("WATERLEVEL"));
    level->SetWaterLevel(4.25f);
    EXPECT_FLOAT_EQ(4.25f, LevelOf().GetNumber("WATERLEVEL"));
}

TEST_F(WorldLoadTest, ARealLandscapeReadsTheLevelsRasterFilesThroughTheWorld)
{
    levelKeys["LEVELSIZE"] = "1";
    levelKeys["HIGHMAP"] = "heights.bin";
    WriteLevel("data/levels/real.xml", {levelKeys.begin(), levelKeys.end()});
    Rescan();
    // This world makes its own landscape in place of the recording one, so the raster files are
    // really looked for.
    World real;
    KernelLog log;
    // No raster file is there: the load stops at the height field.
    EXPECT_FALSE(real.Load("data\\levels\\real.xml", nullptr, true));
    std::string folder = m_temp.file("level");
    // Both messages appear, so a missing colour map does not end the load by itself. Its name is a
    // default, while heights.bin comes from HIGHMAP.
    EXPECT_TRUE(log.Contains("Cannot read colormap: " + folder + "\\colormap.raw"));
    EXPECT_TRUE(log.Contains("Cannot read heightfield: " + folder + "\\heights.bin"));
    real.Unload();
}

TEST_F(WorldLoadTest, TheLandSizeIsTheDescriptionsBeforeTheLandscapeLoads)
{
    // The game server sizes its grids at its start, which comes before the
    // landscape's load.
    World fresh;
    EXPECT_EQ(0, fresh.GetLandSize());
    WriteLevel("data/levels/three.xml", {{"LEVELSIZE", "3"}, {"PATH", m_temp.file("level")}});
    Rescan();
    // Only the description is read, so the landscape still reports 0 while the world already
    // answers 3.
    ASSERT_TRUE(fresh.GetLevel()->LoadDescription("data\\levels\\three.xml", nullptr, true));
    EXPECT_EQ(0, fresh.GetLandscape()->GetLevelSize());
    EXPECT_EQ(3, fresh.GetLandSize());
}

TEST_F(WorldLoadTest, ALevelsWeatherMakesTheImpostorsStale)
{
    SceneWorld* scene = world.get();
    // Without a weather the pictures stay as they are.
    ASSERT_TRUE(Load());
    EXPECT_EQ(nullptr, world->GetWeatherManager().GetCurrentWeather());
    EXPECT_TRUE(scene->AreImpostorsValid());
    world->Unload();

    World::RegisterWeatherClasses();
    // The common file gives the item Plain its class, and the level's file refers to it by the
    // same name. Both must exist before Load for a current weather to result.
    Write("data/Weather.xml", "<Weather><WeatherItem class=\"Weather\" name=\"Plain\"/></Weather>");
    Write("level/WeatherDetail.xml", "<Weather><WeatherItem name=\"Plain\"/></Weather>");
    ASSERT_TRUE(Load());
    ASSERT_NE(nullptr, world->GetWeatherManager().GetCurrentWeather());
    EXPECT_FALSE(scene->AreImpostorsValid());
}

TEST_F(WorldLoadTest, ANewLevelOfSizeFourHasABlankLandscapeOfThatSizeAndSavesAsTheGoldenFile)
{
    World fresh;
    CameraProperties camera;
    fresh.CreateNew(&camera, 4, 0.0f);
    EXPECT_EQ(4, fresh.GetLandSize());
    EXPECT_EQ(4, fresh.GetLandscape()->GetLevelSize());
    std::string saved = m_temp.file("new_level.xml");
    ASSERT_TRUE(fresh.GetLevel()->SaveDescription(saved.c_str(), &camera));
    std::vector<std::string> golden = DescriptionEntries(LevelData("new_level_4.xml"));
    // Without this check two unreadable files would give two empty lists and compare as equal. The
    // comparison works on entries and not on the raw text of the files.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, DescriptionEntries(saved));
    fresh.Unload();
}

}  // namespace
}  // namespace test
