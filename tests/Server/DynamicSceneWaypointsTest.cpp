// The level's waypoints: the file read into ways, written back unchanged,
// and the nearest node of a way.
#include "Server/DynamicScene.h"

#include "core/Kernel.h"
#include "scene/SceneClasses.h"
#include "scene/SgNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

std::string WaysFixture()
{
    return std::string(PV_TEST_DATA) + "/Server/scene/ways.xml";
}

class WaypointsTest : public ::testing::Test
{
protected:
    // Way files name the class of their nodes, such as SgNode, so the scene classes must be
    // registered before a file is loaded.
    WaypointsTest() { RegisterSceneClasses(); }

    // Turns the null answer into "none", so that a table row can name a miss as it names a node.
    std::string Nearest(const char* way, const CVector& point) const
    {
        SgNode* node = scene.FindNearestWaypointNode(CStr(way), point);
        return node ? node->GetName().c_str() : "none";
    }

    DynamicScene scene;
    test::TempDir dir;
};

TEST_F(WaypointsTest, TheFileGivesWaysOfTheRootsDirectChildren)
{
    ASSERT_TRUE(scene.LoadWaypoints(WaysFixture().c_str()));
    ASSERT_EQ(4u, scene.GetWays().size());
    const DynamicScene::Way* north = scene.FindWay(CStr("north"));
    ASSERT_NE(nullptr, north);
    // FindWay answers a pointer into the list of GetWays, so comparing addresses tells which of
    // several ways with one name was found.
    EXPECT_EQ(&scene.GetWays()[0], north) << "the first way of a name";
    // Only direct children count here: the grandchild n2a is not among the three, but the
    // nearest-node search still reaches it.
    ASSERT_EQ(3u, north->m_nodes.size());
    EXPECT_STREQ("n1", north->m_nodes[0]->GetName().c_str());
    EXPECT_STREQ("n2", north->m_nodes[1]->GetName().c_str());
    EXPECT_STREQ("n3", north->m_nodes[2]->GetName().c_str());
    EXPECT_TRUE(scene.FindWay(CStr("empty"))->m_nodes.empty());
    EXPECT_EQ(nullptr, scene.FindWay(CStr("North"))) << "names match byte for byte";
}

// The search covers whole subtrees in world coordinates. For a tie to go to the earlier node, a
// later one may replace it only when it is strictly nearer.
TEST_F(WaypointsTest, TheNearestNodeIsFoundDepthFirstAndTheEarlierWinsATie)
{
    ASSERT_TRUE(scene.LoadWaypoints(WaysFixture().c_str()));
    struct Row
    {
        const char* way;
        CVector point;
        const char* nearest;
    } rows[] = {
        {"north", CVector(10, 0, 0), "n1"},     // n3 stands on the same spot
        {"north", CVector(9, 0, 1), "n1"},
        {"north", CVector(0, 0, 9), "n2"},
        {"north", CVector(0, 1, 19), "n2a"},   // a grandchild, at its world place
        {"north", CVector(5, 0, 5), "n1"},     // n1 and n2 tie: n1 comes first
        {"east", CVector(0, 0, 0), "e1"},      // the root's offset is applied
        {"east", CVector(104, 0, 0), "e1"},
        {"empty", CVector(0, 0, 0), "none"},
        {"nowhere", CVector(0, 0, 0), "none"},
        {"north", CVector(200000, 0, 0), "none"},  // farther than any node is looked for
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.nearest, Nearest(row.way, row.point)) << row.way << " " << row.point.x;
}

TEST_F(WaypointsTest, SavedWaypointsLoadBackToTheSameFile)
{
    ASSERT_TRUE(scene.LoadWaypoints(WaysFixture().c_str()));
    ASSERT_TRUE(scene.SaveWaypoints(dir.file("first.xml").c_str()));
    DynamicScene again;
    ASSERT_TRUE(again.LoadWaypoints(dir.file("first.xml").c_str()));
    ASSERT_TRUE(again.SaveWaypoints(dir.file("second.xml").c_str()));
    const std::string first = test::ReadFile(dir.file("first.xml"));
    // The first save is compared with the second and not with the fixture, whose layout need not
    // be the writer's.
    EXPECT_EQ(first, test::ReadFile(dir.file("second.xml")));
    // The grandchild must be written too, not just the nodes in the way's own list.
    EXPECT_NE(std::string::npos, first.find("name=\"n2a\"")) << first;
    EXPECT_EQ(4u, again.GetWays().size());
    EXPECT_EQ("n2a", std::string(again.FindNearestWaypointNode(CStr("north"), CVector(0, 0, 20))->GetName().c_str()));
}

TEST_F(WaypointsTest, LoadingAppendsAndFailuresAreLogged)
{
    test::KernelLog log;
    EXPECT_FALSE(scene.LoadWaypoints(dir.file("missing.xml").c_str()));
    EXPECT_TRUE(log.Contains("No Waypoint file: " + dir.file("missing.xml")));
    EXPECT_TRUE(scene.GetWays().empty());

    ASSERT_TRUE(scene.LoadWaypoints(WaysFixture().c_str()));
    ASSERT_TRUE(scene.LoadWaypoints(WaysFixture().c_str()));
    // Loading the four ways twice gives 4 + 4 = 8: neither the old ways nor equal names are
    // dropped.
    EXPECT_EQ(8u, scene.GetWays().size());

    // Two siblings of one name: that way's tree does not read and is left
    // out; the others stay.
    test::WriteFile(dir.file("clash.xml"),
                    "<Ways><Node name=\"a\"><Node name=\"x\" class=\"SgNode\"/><Node name=\"x\" class=\"SgNode\"/>"
                    "</Node><Node name=\"b\"><Node name=\"y\" class=\"SgNode\"/></Node></Ways>");
    DynamicScene other;
    ASSERT_TRUE(other.LoadWaypoints(dir.file("clash.xml").c_str()));
    // One of two ways is left, and the load still answered true: a broken way is no failure of the
    // file.
    ASSERT_EQ(1u, other.GetWays().size());
    EXPECT_NE(nullptr, other.FindWay(CStr("b")));

    // A failed write keeps the old file.
    test::WriteFile(dir.file("old.xml"), "keep");
    ASSERT_EQ(0, chmod(dir.file("old.xml").c_str(), 0444));
    // The read-only mode makes the save fail. The old text must survive, so a save may not empty
    // the file before it knows that it can write.
    EXPECT_FALSE(other.SaveWaypoints(dir.file("old.xml").c_str()));
    EXPECT_EQ("keep", test::ReadFile(dir.file("old.xml")));
    chmod(dir.file("old.xml").c_str(), 0644);
}

}  // namespace
