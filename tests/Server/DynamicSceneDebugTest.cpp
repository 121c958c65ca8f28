// The server's debug views: which switch draws what, as the calls the
// recording host and device receive, written here from what each view is
// to show; the cinematic's path; the world's frame reaching the views.
#include "DrawTestSupport.h"
#include "SceneFileSupport.h"

#include "Server/Map.h"
#include "Server/PlayerPassMap.h"
#include "Server/ServerWorldHost.h"
#include "core/Client.h"
#include "landscape/Landscape.h"
#include "scene/SceneClasses.h"
#include "scene/SceneTerrain.h"
#include "scene/SceneGraph.h"
#include "support/TestSupport.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::LineCall;
using test::SceneLevel;

// Writes the state calls into the same list as the drawing calls of its base, so a test can
// compare the order of both. It also supplies the camera and cursor that the mouse view asks for.
class DebugDevice : public test::DrawDevice
{
public:
    explicit DebugDevice(std::vector<std::string>& calls) : DrawDevice(calls), m_log(calls) {}
    void SetDeviceStateA(int set) override
    {
        m_log.push_back("state A " + std::to_string(set));
        DrawDevice::SetDeviceStateA(set);
    }
    void RestoreDeviceStateA() override
    {
        m_log.push_back("restore A");
        DrawDevice::RestoreDeviceStateA();
    }
    CVector GetCameraPosition() override { return camera; }
    bool GetCursorPoint(CVector* point) override
    {
        // Without a cursor the caller's point is left as it was.
        if (!hasCursor)
            return false;
        *point = cursor;
        return true;
    }

    CVector camera{0, 0, 0};
    CVector cursor{0, 0, 0};
    bool hasCursor = false;

private:
    std::vector<std::string>& m_log;
};

class DebugHost : public test::DrawHost
{
public:
    // Clearing withDevice makes the host answer null, which is how a test takes the device away.
    RenderDevice* GetRenderDevice() override { return withDevice ? &debugDevice : nullptr; }
    SceneWorld* GetWorld() override { return world; }
    bool IsCinematicPathShown() override { return cinematic; }
    void DrawCinematicPath() override { calls.push_back("cinematic path"); }

    // The call list comes from the base class and so is constructed before the device that keeps a
    // reference to it.
    DebugDevice debugDevice{calls};
    // Not owned: the fixture holds the world and sets this pointer when it builds one.
    SceneWorld* world = nullptr;
    bool cinematic = false;
};

// The point of the views: the x and the z line through it, 0.75 either side
// for the size 15 of the pass maps and the waypoints, 1.5 for the hit
// marker.
std::vector<std::string> Point(const CVector& p, uint32_t colour, float half = 0.75f)
{
    // The x line comes before the z line, and both lie at the height of the point. For (32, 29,
    // 32) they run from 31.25 to 32.75 in x and then in z.
    return {LineCall(CVector(p.x - half, p.y, p.z), CVector(p.x + half, p.y, p.z), colour),
            LineCall(CVector(p.x, p.y, p.z - half), CVector(p.x, p.y, p.z + half), colour)};
}

const char kSetUp0[] = "state A 0";
const char kRestore[] = "restore A";

// Puts the expected drawing between the calls that open and close a debug frame. With no parts
// three entries remain, the two that open it and the restore, which is what a view with nothing to
// show must produce.
std::vector<std::string> Framed(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> out{kSetUp0, "texture 0 -1 -1.000"};
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    out.push_back(kRestore);
    return out;
}

class DebugViewTest : public ::testing::Test
{
protected:
    DebugViewTest() : client(g_Kernel->GetClient())
    {
        // As the game's start-up: the landscape is the scene's terrain.
        SetSceneTerrainClass(Landscape::GetStaticClass());
        RegisterSceneClasses();
    }
    // The switches belong to the kernel's client and not to the fixture, so each goes back to 0
    // and the divider to 1; a view left on could draw in a later test.
    ~DebugViewTest() override
    {
        for (ConsoleVar* var : Switches())
            var->SetInt(0, true);
        client->lsViewDistanceDivider.SetFloat(1.0f, true);
    }
    // The destructor turns off just what is listed here, so the switch of a new view has to be
    // added.
    std::vector<ConsoleVar*> Switches() const
    {
        return {&client->ai_waypoint_debug,     &client->ai_physicobject_debug, &client->ai_team_debug,
                &client->ai_location_debug,     &client->ai_infection_debug,    &client->ai_compositeobj_debug,
                &client->ai_passmap_debug,      &client->ai_playerpassmap_debug, &client->ai_obstacles_debug,
                &client->ai_mouse_debug};
    }
    // A real world of land size 2 (cells of 128 m) as the host's world,
    // the ring table built around the camera, only cell (0, 0) in view.
    void MakeWorld()
    {
        Landscape* land = new Landscape;
        ASSERT_TRUE(land->PrepareGrids(2));
        world.reset(new World(land));
        host.world = world.get();
        SceneGraph* scene = world->GetSceneGraph();
        scene->BuildRingTable();
        // The mask is cleared before the cell is marked; in the other order the mark would be lost
        // and no cell would be in view.
        scene->ClearVisibleMask();
        // Two corners, (0, 0, 0) and (128, 0, 128), which cover exactly one cell of 128 m.
        const float box[6] = {0, 0, 0, 128, 0, 128};
        scene->MarkCellRect(box, scene->GetVisibleBit(), 0);
    }
    std::vector<std::string> Render()
    {
        // Emptied first, so the answer holds the calls of one frame and not those of earlier ones.
        host.calls.clear();
        level.scene.DebugRender();
        return host.calls;
    }

    SceneLevel level;
    DebugHost host;
    Client* client;
    // Null until a test needs a world. Being declared after the host, it is destroyed before it.
    std::unique_ptr<World> world;
    test::TempDir dir;
};

TEST_F(DebugViewTest, WithEveryViewOffTheDeviceIsNotTouchedUnlessTheCinematicShowsItsPath)
{
    level.Create("rope1", "rope");
    level.Create("ruin1", "ruin");
    client->ai_team_debug.SetInt(-1, true);  // on only above 0
    // Not even the state calls may appear: with no view on, the frame is not opened at all.
    EXPECT_TRUE(Render().empty());
    host.cinematic = true;
    EXPECT_EQ(Framed({{"cinematic path"}}), Render());
    // The cinematic is still on, so the missing device alone accounts for the empty list.
    host.withDevice = false;
    EXPECT_TRUE(Render().empty()) << "nothing without a device";
}

TEST_F(DebugViewTest, EachObjectViewCallsTheDebugViewOfItsKindsOnly)
{
    // The casts rely on the prototypes "rope" and "ruin" making a TestJointed and a TestComposite.
    auto* rope = static_cast<test::TestJointed*>(theObjects->GetEntityByObjId(level.Create("rope1", "rope")));
    auto* ruin = static_cast<test::TestComposite*>(theObjects->GetEntityByObjId(level.Create("ruin1", "ruin")));
    struct Row
    {
        ConsoleVar* var;
        // The last three views must call neither object, since a rope and a ruin are not of their
        // kinds.
        int rope, ruin;
    } rows[] = {
        {&client->ai_physicobject_debug, 1, 0}, {&client->ai_compositeobj_debug, 0, 1},
        {&client->ai_team_debug, 0, 0},         {&client->ai_location_debug, 0, 0},
        {&client->ai_infection_debug, 0, 0},
    };
    for (const Row& row : rows)
    {
        // The counters run on over frames, so they start at 0 for every row.
        rope->m_views = ruin->m_views = 0;
        row.var->SetInt(1, true);
        // The test objects count the call and draw nothing, so the frame stays empty even when a
        // view reached one.
        EXPECT_EQ(Framed({}), Render());
        // Switched off before the next row, so that one view at a time is on.
        row.var->SetInt(0, true);
        EXPECT_EQ(row.rope, rope->m_views);
        EXPECT_EQ(row.ruin, ruin->m_views);
    }
}

TEST_F(DebugViewTest, TheWaypointViewMarksEveryNodeOfEveryWayAtItsWorldPlace)
{
    // Origins add up along the tree: a1 lies at 100 + 5 = 105 in x, and a2 adds 1 in z to that.
    // The outer nodes a and b are the ways themselves and get no mark of their own.
    test::WriteFile(dir.file("ways.xml"),
                    "<Ways><Node name=\"a\" org=\"100 0 0\"><Node name=\"a1\" class=\"SgNode\" org=\"5 0 0\">"
                    "<Node name=\"a2\" class=\"SgNode\" org=\"0 0 1\"/></Node></Node>"
                    "<Node name=\"b\"><Node name=\"b1\" class=\"SgNode\" org=\"0 2 0\"/></Node></Ways>");
    ASSERT_TRUE(level.scene.LoadWaypoints(dir.file("ways.xml").c_str()));
    client->ai_waypoint_debug.SetInt(1, true);
    EXPECT_EQ(Framed({Point(CVector(105, 0, 0), 0xFFFFFFFF), Point(CVector(105, 0, 1), 0xFFFFFFFF),
                      Point(CVector(0, 2, 0), 0xFFFFFFFF)}),
              Render());
}

TEST_F(DebugViewTest, ThePassMapMarksEachSquareOfTheCellsInViewByItsValue)
{
    MakeWorld();
    // Squares of 64 m: four in cell (0, 0), the others out of view.
    Map map;
    // 256 m in squares of 64 m make a map of 4 by 4, the extent of a level of two cells a side.
    map.Create(64, 64, 256, 256);
    // Each value in view has its own colour in the expected list: 128 white, 160 green, 255 blue
    // and 7 grey.
    map.SetCell(0, 0, 128);
    map.SetCell(1, 0, 160);
    map.SetCell(0, 1, 255);
    map.SetCell(1, 1, 7);
    // This square starts at x = 128, just past cell (0, 0). It has the same value as the first
    // one, so only its place can keep it out of the drawing.
    map.SetCell(2, 0, 128);
    map.SetInstance();
    client->ai_passmap_debug.SetInt(1, true);
    // Centres 5 m above the ground x / 4 + z / 2, rows of increasing z.
    EXPECT_EQ(Framed({Point(CVector(32, 29, 32), 0xFFFFFFFF), Point(CVector(96, 45, 32), 0xFF00FF00),
                      Point(CVector(32, 61, 96), 0xFF0000FF), Point(CVector(96, 77, 96), 0xFF808080)}),
              Render());
}

TEST_F(DebugViewTest, ThePlayerPassMapMarksPassableSquaresGreenAndOthersRed)
{
    MakeWorld();
    PlayerPassMap* map = new PlayerPassMap;
    // 16 squares of 16 m a side cover the 256 m of the level.
    map->Create(16, true);
    // Fills just the 8 by 8 squares of the cell in view and blocks one of them, the second in x in
    // the first row.
    for (unsigned i = 0; i < 8; ++i)
        for (unsigned j = 0; j < 8; ++j)
            map->SetPassable(i, j, i != 1 || j != 0);
    g_Server->SetPlayerPassMap(map);
    client->ai_playerpassmap_debug.SetInt(1, true);
    const std::vector<std::string> calls = Render();
    // 64 squares of 16 m in cell (0, 0): two lines each, in the frame.
    ASSERT_EQ(2u + 128u + 1u, calls.size());
    // The height is 5 above the ground x / 4 + z / 2: at (8, 8) that is 5 + 2 + 4 = 11.
    const std::vector<std::string> first = Point(CVector(8, 5 + 2 + 4, 8), 0xFF00FF00);
    const std::vector<std::string> blocked = Point(CVector(24, 5 + 6 + 4, 8), 0xFFFF0000);
    const std::vector<std::string> last = Point(CVector(120, 5 + 30 + 60, 120), 0xFF00FF00);
    EXPECT_EQ(first, std::vector<std::string>(calls.begin() + 2, calls.begin() + 4));
    // The blocked square follows the first directly, which shows that x runs faster than z in the
    // drawing order.
    EXPECT_EQ(blocked, std::vector<std::string>(calls.begin() + 4, calls.begin() + 6));
    // The last entry is the restore call, so the lines of the last square are the two before it.
    EXPECT_EQ(last, std::vector<std::string>(calls.end() - 3, calls.end() - 1));
}

TEST_F(DebugViewTest, TheCellsInViewReachAsFarAsTheViewDistanceDividerSays)
{
    // A level of 8 cells; the only cell in view is (6, 0), six rings out.
    Landscape* land = new Landscape;
    ASSERT_TRUE(land->PrepareGrids(8));
    world.reset(new World(land));
    host.world = world.get();
    SceneGraph* scene = world->GetSceneGraph();
    scene->BuildRingTable();
    scene->ClearVisibleMask();
    // The cell (6, 0) spans 6 * 128 = 768 to 896 in x.
    const float box[6] = {768, 0, 0, 896, 0, 128};
    scene->MarkCellRect(box, scene->GetVisibleBit(), 0);
    PlayerPassMap* map = new PlayerPassMap;
    // 64 squares of 16 m make 1024 m, the width of 8 cells.
    map->Create(64, true);
    g_Server->SetPlayerPassMap(map);
    client->ai_playerpassmap_debug.SetInt(1, true);
    struct Row
    {
        float divider;
        size_t lines;
    } rows[] = {{1.0f, 128}, {0.0f, 0}, {0.3f, 0}, {0.4f, 128}, {-5.0f, 0}, {9.0f, 128}};
    for (const Row& row : rows)
    {
        client->lsViewDistanceDivider.SetFloat(row.divider, true);
        // Three entries belong to the frame. The cell itself gives 64 squares of two lines, 128,
        // or nothing when it is out of reach.
        EXPECT_EQ(row.lines + 3, Render().size()) << row.divider;
    }
}

TEST_F(DebugViewTest, TheMouseTraceMarksWhereTheRayFromTheCameraMeetsTheGround)
{
    MakeWorld();
    client->ai_mouse_debug.SetInt(1, true);
    EXPECT_EQ(Framed({}), Render()) << "no cursor";
    host.debugDevice.hasCursor = true;
    host.debugDevice.camera = CVector(100, 50, 100);
    // A point in the world on the ray, not a place on the screen: from the camera it lies 10 down
    // and 10 along z.
    host.debugDevice.cursor = CVector(100, 40, 110);
    // Down 50 and across 50: the flat ground of height 0 at (100, 0, 150).
    EXPECT_EQ(Framed({Point(CVector(100, 0, 150), 0xFFFFFF00, 1.5f)}), Render());
}

TEST_F(DebugViewTest, TheWorldsFrameReachesTheViewsThroughTheServersWorldHost)
{
    MakeWorld();
    ServerWorldHost worldHost;
    // The old host is kept, because the world host is global and has to be put back before
    // worldHost goes out of scope.
    WorldHost* previous = SetWorldHost(&worldHost);
    host.cinematic = true;
    host.calls.clear();
    world->Render();
    EXPECT_TRUE(std::find(host.calls.begin(), host.calls.end(), "cinematic path") == host.calls.end())
        << "no scene";
    DynamicScene::SetInstance(&level.scene);
    host.calls.clear();
    world->Render();
    // Both globals are restored before the assertions below, since a failed ASSERT leaves the test
    // at once.
    DynamicScene::SetInstance(nullptr);
    SetWorldHost(previous);
    const std::vector<std::string> tail = Framed({{"cinematic path"}});
    // Guards the step back from the end in the next line, which would leave the list if it were
    // shorter than the tail.
    ASSERT_GE(host.calls.size(), tail.size());
    // Only the end is compared, because the world's own rendering may record calls ahead of the
    // debug views.
    EXPECT_EQ(tail, std::vector<std::string>(host.calls.end() - long(tail.size()), host.calls.end()));
}

}  // namespace
