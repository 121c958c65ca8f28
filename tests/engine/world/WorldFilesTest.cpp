/*
 * Loads and saves small world files and checks what the world builds from them: nodes, the last
 * node id, links into cells, static obstacles and pass map blockers. The fixture installs a
 * recording world host that writes into a shared journal, and the tests compare that journal line
 * by line, so the order of events matters as much as their presence. Obstacle boxes are read back
 * from the recording landscape instead. Level settings, client switches and grids have to be set
 * before the load that reads them.
 */
#include "WorldTestSupport.h"

#include "core/Client.h"
#include "scene/SceneCell.h"

#include <cmath>

namespace test {
namespace {

class WorldFilesTest : public WorldTest
{
protected:
    WorldFilesTest() : worldHost(&journal) { m_previous = SetWorldHost(&worldHost); }
    ~WorldFilesTest() override
    {
        // Done in the destructor body, while worldHost still exists, so the global host never
        // points at a destroyed member.
        SetWorldHost(m_previous);
        // The client outlives the fixture, so the switch that one test turns on is turned off for
        // the tests that follow.
        g_Kernel->GetClient()->ai_static_obstacles_enabled.SetFromString("false", true);
    }

    // The attributes go into the root tag as they are, so they must already be in the form
    // name="value"; an empty string leaves LastId out.
    std::string WorldFile(const std::string& attributes, const std::vector<std::string>& names)
    {
        std::string text = "<World name=\"root\" " + attributes + ">";
        for (const std::string& name : names)
            text += "<Node name=\"" + name + "\" class=\"PrefabTestNode\"/>";
        return Write("world.xml", text + "</World>");
    }
    // Lists only the direct children of the root, in sibling order; nested nodes do not appear.
    std::vector<std::string> RootNames()
    {
        std::vector<std::string> names;
        for (Object* o = world->GetSceneGraph()->GetRoot()->GetFirstChild(); o; o = o->GetNextSibling())
            names.push_back(o->GetName().c_str());
        return names;
    }

    RecordingWorldHost worldHost;
    WorldHost* m_previous = nullptr;
};

// The three values are the LastId attribute, the number of nodes and the largest number read from
// a node name. Eight nodes without digits beat LastId 5 and give 8, while Node12 beats both 5 and
// the count of 1. Digits split by letters are joined, so A1B2 counts as 12.
TEST_F(WorldFilesTest, TheLastNodeIdIsTheLargestOfThreeValues)
{
    struct Case
    {
        const char* attributes;
        std::vector<std::string> names;
        int expected;
    } cases[] = {
        {"LastId=\"50\"", {"Node3", "Tank12", "Rock"}, 50},
        {"LastId=\"5\"", {"a", "b", "c", "d", "e", "f", "g", "h"}, 8},
        {"LastId=\"5\"", {"Node12"}, 12},
        {"", {"A1B2"}, 12},
        {"", {"Rock"}, 1},
    };
    for (const Case& c : cases)
    {
        // Without this the nodes of the previous case would stay under the root and upset the
        // comparison of names.
        world->GetSceneGraph()->Clear();
        ASSERT_TRUE(world->LoadWorld(WorldFile(c.attributes, c.names).c_str())) << c.attributes;
        // The message reads the first name, so each case needs at least one node.
        EXPECT_EQ(c.expected, world->GetLastNodeId()) << c.attributes << " " << c.names[0];
        EXPECT_EQ(c.names, RootNames());
    }
}

TEST_F(WorldFilesTest, TopLevelNodesAreLinkedIntoTheCells)
{
    ASSERT_TRUE(world->LoadWorld(WorldFile("", {"one", "two"}).c_str()));
    // One line for each top-level node, in file order.
    std::vector<std::string> expected = {"collision link one", "collision link two"};
    EXPECT_EQ(expected, journal);
    SgNode* one = dynamic_cast<SgNode*>(world->GetSceneGraph()->GetRoot()->GetFirstChild());
    ASSERT_NE(nullptr, one);
    EXPECT_TRUE(world->GetSceneGraph()->IsNodeLinked(one));
}

TEST_F(WorldFilesTest, AMissingOrBrokenWorldFileAnswersFalse)
{
    {
        KernelLog log;
        EXPECT_FALSE(world->LoadWorld(m_temp.file("none.xml").c_str()));
        EXPECT_TRUE(log.Contains("LoadWorld: "));
    }
    KernelLog log;
    EXPECT_FALSE(world->LoadWorld(Write("bad.xml", "<World><Node").c_str()));
    EXPECT_TRUE(log.Contains("LoadWorld: "));
    // Neither failed load left a node under the root.
    EXPECT_TRUE(RootNames().empty());
}

TEST_F(WorldFilesTest, SavedNodesAndLastIdLoadBack)
{
    ASSERT_TRUE(world->LoadWorld(WorldFile("", {"Tank7", "Rock"}).c_str()));
    // 40 is above both the node count of 2 and the 7 in Tank7, so after loading it can only have
    // come from the saved LastId.
    world->SetLastNodeId(40);
    std::string saved = m_temp.file("saved.xml");
    ASSERT_TRUE(world->SaveWorld(saved.c_str()));

    World other(new RecordingLandscape(nullptr));
    // The host has to name the world being loaded. Only EXPECT checks follow until it is set back,
    // so a failure cannot return early and leave it pointing at a local object.
    host.world = &other;
    EXPECT_TRUE(other.LoadWorld(saved.c_str()));
    EXPECT_EQ(40, other.GetLastNodeId());
    std::vector<std::string> names;
    for (Object* o = other.GetSceneGraph()->GetRoot()->GetFirstChild(); o; o = o->GetNextSibling())
    {
        names.push_back(o->GetName().c_str());
        EXPECT_STREQ("PrefabTestNode", o->GetClassName());
    }
    EXPECT_EQ((std::vector<std::string>{"Tank7", "Rock"}), names);
    // The nodes of the second world are removed while the host still names that world.
    other.GetSceneGraph()->Clear();
    host.world = world.get();
}

TEST_F(WorldFilesTest, StaticObstacleBoxes)
{
    // Turned a quarter about y: the box's x and z extents swap in the world.
    std::string file = Write("boxes.xml", "<Boxes>"
                                          "<Box min=\"-1 -2 -3\" max=\"1 2 3\" origin=\"10 0 20\" "
                                          "rotation=\"0 0.7071068 0 0.7071068\"/>"
                                          "<Box min=\"0 0 0\" max=\"2 2 2\" origin=\"0 5 0\"/>"
                                          "</Boxes>");
    world->LoadStaticObstacles(file.c_str());
    ASSERT_EQ(2u, landscape->boxes.size());
    AABB first = landscape->boxes[0].GetAABB();
    // The box's z half side of 3 now lies along x, giving 10 - 3 = 7 and 10 + 3 = 13. Its x half
    // side of 1 lies along z, giving 19 and 21. Y is the turning axis and keeps -2 to 2.
    EXPECT_NEAR(7.0f, first.min.x, 1e-4);
    EXPECT_NEAR(13.0f, first.max.x, 1e-4);
    EXPECT_NEAR(-2.0f, first.min.y, 1e-4);
    EXPECT_NEAR(2.0f, first.max.y, 1e-4);
    EXPECT_NEAR(19.0f, first.min.z, 1e-4);
    EXPECT_NEAR(21.0f, first.max.z, 1e-4);
    // A box without a rotation attribute is only moved: y from 0 to 2 plus the origin's 5 gives 5
    // to 7.
    AABB second = landscape->boxes[1].GetAABB();
    EXPECT_NEAR(5.0f, second.min.y, 1e-4);
    EXPECT_NEAR(7.0f, second.max.y, 1e-4);
}

TEST_F(WorldFilesTest, EachObstacleBoxOfTheFileIsLinkedIntoTheCellsUnderIt)
{
    // Half sides 10 at (200, 0, 60): cell (1, 0); half sides 40 at
    // (128, 0, 128): its sphere reaches the four cells of a land of size 2.
    std::string file = Write("boxes.xml", "<Boxes>"
                                          "<Box min=\"-10 -1 -10\" max=\"10 1 10\" origin=\"200 0 60\"/>"
                                          "<Box min=\"-40 -1 -40\" max=\"40 1 40\" origin=\"128 0 128\"/>"
                                          "</Boxes>");
    ASSERT_TRUE(landscape->PrepareGrids(2));
    ASSERT_TRUE(landscape->InitCollision());
    // Grids, collision cells and this flag must be ready before the load, because the boxes are
    // linked while the file is read.
    landscape->linkObstacles = true;
    world->LoadStaticObstacles(file.c_str());
    // Cell (1, 0) holds both boxes, so row 0, column 1 has 2; the other three cells hold only the
    // large one.
    const size_t held[2][2] = {{1, 2}, {1, 1}};  // [row][col]
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 2; ++x)
        {
            CollisionCell* cell = landscape->GetCollisionCell(x, z);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->m_obstacles->size(), held[z][x]) << x << "," << z;
            for (GeomUserData* proxy : *cell->m_obstacles)
            {
                // The boxes share the scene graph's one static obstacle owner; none has a node of
                // its own.
                EXPECT_EQ(proxy->m_owner, world->GetSceneGraph()->GetStaticObstacleOwner());
                EXPECT_EQ(proxy->m_ownerKind, GEOM_OWNER_STATIC_OBSTACLES);
            }
        }
    landscape->DestroyCollisionGrid();
}

TEST_F(WorldFilesTest, BrokenAndMissingObstacleFiles)
{
    {
        KernelLog log;
        std::string bad = Write("bad.xml", "<Boxes><Box");
        world->LoadStaticObstacles(bad.c_str());
        EXPECT_TRUE(log.Contains("Error!!!! Bad static obstacles file: " + bad));
    }
    KernelLog log;
    world->LoadStaticObstacles(m_temp.file("none.xml").c_str());
    // A missing obstacles file is silent, while a broken one is logged with its path.
    EXPECT_TRUE(log.Since().empty());
    EXPECT_TRUE(landscape->boxes.empty());
}

TEST_F(WorldFilesTest, PassableNodesAndObstaclesWhenStaticObstaclesAreOn)
{
    g_Kernel->GetClient()->ai_static_obstacles_enabled.SetFromString("true", true);
    Write("boxes.xml", "<Boxes><Box min=\"0 0 0\" max=\"1 1 1\" origin=\"0 0 0\"/></Boxes>");
    // The level names its obstacles file under its own key.
    LevelOf().SetText("PATH", m_temp.path().c_str());
    LevelOf().SetText("STATICOBSTACLES", "boxes.xml");
    // Only the animated-model kinds answer the passable property.
    std::string file = Write("world.xml", "<World name=\"root\">"
                                          "<Node name=\"plain\" class=\"PrefabTestNode\">"
                                          "<Node name=\"unit\" class=\"SgAnimatedModelNode\"/></Node>"
                                          "</World>");
    ASSERT_TRUE(world->LoadWorld(file.c_str()));
    // The passable check reaches nested nodes, so unit is reported although it sits below plain.
    // Cell linking covers only the top level, so unit gets no link line.
    std::vector<std::string> expected = {"obstacle unit", "collision link plain"};
    EXPECT_EQ(expected, journal);
    EXPECT_EQ(1u, landscape->boxes.size());
}

TEST_F(WorldFilesTest, PassMapBlockersOnlyForUnmarkedCells)
{
    ASSERT_TRUE(landscape->PrepareGrids(1));  // 4 collision cells a side: 8 pass cells
    LevelOf().SetText("PATH", "lev");
    LevelOf().SetText("PLAYERPASSMAP", "pass.map");
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            worldHost.marked.insert({i, j});
    // Of the 64 cells only (2, 3) and (7, 0) stay unmarked, so exactly these two are blocked, in
    // order of the first index.
    worldHost.marked.erase({2, 3});
    worldHost.marked.erase({7, 0});
    ASSERT_TRUE(world->LoadWorld(WorldFile("", {}).c_str()));
    std::vector<std::string> expected = {"pass map lev\\pass.map", "pass cell 2 3", "pass cell 7 0",
                                         "pass map freed"};
    EXPECT_EQ(expected, journal);

    // A pass map without data blocks nothing.
    journal.clear();
    // An empty set means a map without data here, not 64 unmarked cells, so no blocker appears;
    // the map is still freed.
    worldHost.marked.clear();
    ASSERT_TRUE(world->LoadWorld(WorldFile("", {}).c_str()));
    expected = {"pass map lev\\pass.map", "pass map freed"};
    EXPECT_EQ(expected, journal);
}

TEST_F(WorldFilesTest, RefreshingASquareMarksTheNodesOfItsCells)
{
    ASSERT_TRUE(landscape->PrepareGrids(4));
    ASSERT_EQ(4, world->GetLandSize());
    CountingNode* node = new CountingNode;
    node->SetName("far");
    node->SetPosition(CVector(300, 0, 300));  // cell (2, 2)
    world->GetSceneGraph()->GetRoot()->AddChild(node);
    node->UpdateXForms(false, true);
    world->GetSceneGraph()->LinkNodeToCells(node);
    ASSERT_TRUE(world->GetSceneGraph()->IsNodeLinked(node));

    // Recording starts only now, so the transform update made during setup leaves no line in the
    // journal.
    CountingNode::s_journal = &journal;
    CountingNode::s_recordXForms = true;
    // The square reaches 50 to each side of 200, from 150 to 250, and misses the node at 300. With
    // 100 it runs from 100 to 300 and takes in the node's cell.
    world->RefreshNodesInSquare(200, 200, 50);  // cells 1 ... 1
    EXPECT_TRUE(journal.empty());
    world->RefreshNodesInSquare(200, 200, 100);  // cells 0 ... 2
    CountingNode::s_recordXForms = false;
    // The journal pointer is static and must not outlive this fixture's journal.
    CountingNode::s_journal = nullptr;
    EXPECT_EQ((std::vector<std::string>{"xforms far"}), journal);
}

}  // namespace
}  // namespace test
