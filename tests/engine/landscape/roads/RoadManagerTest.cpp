// The road manager: roadset and road-node files, edge tables, the graph
// rules, the clamps and the covered cells.
#include "RoadTestSupport.h"

#include "core/Client.h"
#include "core/DataSources.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "support/FileFixtures.h"

#include <algorithm>

namespace test {
namespace {

// The loader test's road models as GAM files.
class RoadFiles : public RoadTest
{
protected:
    // Takes over the model: it is written to the temporary folder and then deleted, so the caller
    // keeps nothing but the path. A failed save is reported with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::string SaveModel(const char* name, AnimatedModel* model)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(model->SaveGAM(path.c_str()));
        model->Clear();
        delete model;
        return path;
    }
    // Turns loading from GAM files on for the length of a scope. The destructor also runs when an
    // ASSERT leaves the test early; it sets the switch to false and does not bring back an earlier
    // value.
    struct GamSwitch
    {
        GamSwitch() { g_Kernel->GetClient()->loadFromGAM.SetBool(true, true); }
        ~GamSwitch() { g_Kernel->GetClient()->loadFromGAM.SetBool(false, true); }
    };
    TempDir dir;
};

TEST_F(RoadFiles, RoadsetFileLoadsTheItemsOfKnownTypesAndLogsAMissingModel)
{
    std::string straight = SaveModel("straight.gam", MakeStripModel({-2, 0, 2}));
    std::string junction = SaveModel("junction.gam", MakeStripModel({-4, 4}, -6, 6));
    std::string end = SaveModel("end.gam", MakeStripModel({-3, 3}, -1, 1));
    std::string missing = dir.file("none.gam");
    std::string file = dir.file("Roads.xml");
    // The first set mixes three good items with one of type 7, which is no road type, and one
    // whose file does not exist. Neither of those two may stop the rest from loading.
    WriteFile(file, "<Roads>\n"
                    " <Set name=\"asphalt\" scale=\"1 2 3\" WheelTrace=\"data\\fx\\tyre.tga\">\n"
                    "  <Item model=\"" + straight + "\" type=\"0\"/>\n"
                    "  <Item model=\"" + junction + "\" type=\"1\"/>\n"
                    "  <Item model=\"" + end + "\" type=\"3\"/>\n"
                    "  <Item model=\"" + straight + "\" type=\"7\"/>\n"
                    "  <Item model=\"" + missing + "\" type=\"0\"/>\n"
                    " </Set>\n"
                    " <Set name=\"empty\"/>\n"
                    "</Roads>\n");
    GamSwitch gam;
    // The answer is true in spite of the missing model: a bad item costs that item alone.
    ASSERT_TRUE(manager->LoadFromXml(file.c_str()));
    ASSERT_EQ(manager->GetRoadsetCount(), 2);
    Roadset* set = manager->GetRoadset(0);
    EXPECT_EQ(std::string(set->m_name.c_str()), "asphalt");
    // Two items name type 0, but the one with the missing file leaves no empty entry behind.
    EXPECT_EQ(set->m_models[0].size(), 1u);
    EXPECT_EQ(set->m_models[1].size(), 1u);
    EXPECT_EQ(set->m_models[2].size(), 0u);
    EXPECT_EQ(set->m_models[3].size(), 1u);
    EXPECT_EQ(set->m_scale.y, 2.0f);
    EXPECT_EQ(std::string(set->m_wheelTraceName.c_str()), "data\\fx\\tyre.tga");
    EXPECT_TRUE(log.Contains("RoadManager error( model not loaded ): " + missing));
    // The extents come from each type's first model.
    EXPECT_EQ(set->m_minX[0], -2.0f);
    EXPECT_EQ(set->m_maxX[0], 2.0f);
    // The strip's default z rows are -5 and 5, hence 10. The junction was made with -6 and 6 and
    // gives 12, the end with -1 and 1 and gives 2; the junction's width 8 comes from x -4 to 4.
    EXPECT_EQ(set->m_length[0], 10.0f);
    EXPECT_EQ(set->m_width[1], 8.0f);
    EXPECT_EQ(set->m_length[1], 12.0f);
    EXPECT_EQ(set->m_length[3], 2.0f);
    // A set without items is kept, with the default skid texture.
    Roadset* empty = manager->GetRoadset(1);
    EXPECT_EQ(std::string(empty->m_name.c_str()), "empty");
    EXPECT_EQ(std::string(empty->m_wheelTraceName.c_str()), "data\\fx\\protector.tga");
    EXPECT_EQ(manager->FindRoadset("empty"), 1);
    // Names are compared with regard to case, and -1 stands for no match.
    EXPECT_EQ(manager->FindRoadset("Empty"), -1);
}

TEST_F(RoadFiles, AnUnreadableRoadsetFileKeepsTheLoadedSetsAndSaysWhichFallbackExists)
{
    // A set that is already there shows that a failed load does not empty the list.
    AddRoadset("kept", {});
    // The fallback's path, data/Roads.xml, is relative. Working inside the temporary folder makes
    // sure that no such file exists at first and lets the test create one later.
    WorkingDir cwd(dir.path());
    std::string missing = dir.file("nothere.xml");
    EXPECT_FALSE(manager->LoadFromXml(missing.c_str()));
    std::vector<std::string> lines = Log();
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Can't read roadset file: " + missing));
    EXPECT_TRUE(has("Can't read roadset file: data/Roads.xml"));
    // This message belongs to the other case, in which the fallback file can be found.
    EXPECT_FALSE(has("Can't read RoadConfig file: "));

    mkdir(dir.file("data").c_str(), 0755);
    WriteFile(dir.file("data/Roads.xml"), "<Roads><Set name=\"fallback\"/></Roads>");
    DataSources* sources = g_Kernel->GetDataSources();
    // The file is made known to the data sources as well as written to disk. ForgetFile below
    // undoes it, so that later tests do not find the entry.
    sources->AddFile("data/Roads.xml");
    // A second recorder sees just the messages of the second attempt, so those of the first cannot
    // satisfy or spoil the checks.
    KernelLog second;
    // Still false: finding the fallback changes the messages and not the result.
    EXPECT_FALSE(manager->LoadFromXml(missing.c_str()));
    sources->ForgetFile("data/Roads.xml");
    EXPECT_TRUE(second.Contains("Can't read roadset file: " + missing));
    EXPECT_TRUE(second.Contains("Can't read RoadConfig file: " + missing));
    EXPECT_FALSE(second.Contains("Can't read roadset file: data/Roads.xml"));
    // Nothing is taken from the fallback file.
    ASSERT_EQ(manager->GetRoadsetCount(), 1);
    EXPECT_EQ(std::string(manager->GetRoadset(0)->m_name.c_str()), "kept");
}

// ---- edge tables

TEST_F(RoadTest, EdgeListsAreSortedAlongTheirEdgeAndRepeatsGoToTheCoincidentLists)
{
    // Outline x -2 ... 2, z -5 ... 5. Vertex numbers in the comments.
    std::vector<RoadVertex> v = {
        {2, 0, 5},      // 0 front, x 2
        {-2, 0, 5},     // 1 front, x -2
        {0, 0, 5},      // 2 front, x 0
        {0, 0, 5.005f}, // 3 front repeat of 2 (within 0.01)
        {0, 0, 5.05f},  // 4 front: 0.05 from 2 is beyond the front's 0.01
        {1, 0, -5},     // 5 back, x 1
        {-1, 0, -5},    // 6 back, x -1
        {1, 0.05f, -5}, // 7 back repeat of 5 (within 0.1)
        {-2, 0, 3},     // 8 side at smallest x, z 3
        {-2, 0, -1},    // 9 side at smallest x, z -1
        {2, 0, 0},      // 10 side at largest x
        {2, 0, 0},      // 11 repeat of 10
        {0, 0, 0},      // 12 on no edge
    };
    AnimatedModel* model = MakeRoadModel(v, {0, 1, 2});
    Roadset* set = AddRoadset("edges", {{0, model}});
    ASSERT_EQ(set->m_edges[0].size(), 1u);
    const RoadEdgeLists& e = set->m_edges[0][0];
    // Laid out like m_edges, by type and then by model, so the same pair of subscripts gives a
    // model's edges and their repeats.
    const RoadEdgeLists& c = set->m_coincident[0][0];
    using L = std::vector<int32_t>;
    // Front list, ordered by x: -2, 0, 0, 2. Vertices 0, 1 and 2 count as front although vertex 4
    // reaches 0.05 further in z, and vertices 2 and 4, which share x 0, keep their vertex order.
    EXPECT_EQ(L(e.lists[0].begin(), e.lists[0].end()), (L{1, 2, 4, 0}));
    EXPECT_EQ(L(e.lists[1].begin(), e.lists[1].end()), (L{6, 5}));
    // Side lists are ordered by z, so 9 at z -1 comes before 8 at z 3. Vertex 1 also lies at x -2,
    // but as a corner it belongs to the front list and is not repeated here.
    EXPECT_EQ(L(e.lists[2].begin(), e.lists[2].end()), (L{9, 8}));
    EXPECT_EQ(L(e.lists[3].begin(), e.lists[3].end()), (L{10}));
    EXPECT_EQ(L(c.lists[0].begin(), c.lists[0].end()), (L{3}));
    // Vertices 5 and 7 differ by 0.05 in height. That is a repeat on the back edge, while the same
    // distance kept vertex 4 apart on the front edge.
    EXPECT_EQ(L(c.lists[1].begin(), c.lists[1].end()), (L{7}));
    EXPECT_TRUE(c.lists[2].empty());
    EXPECT_EQ(L(c.lists[3].begin(), c.lists[3].end()), (L{11}));
    // The extent is taken from the furthest vertex, number 4, and not from the row at z 5 where
    // most of the front lies.
    EXPECT_EQ(set->m_maxZ[0], 5.05f);
}

// ---- the graph

class RoadGraph : public RoadTest
{
protected:
    // Three models for straight pieces give the clamping test a highest model number of 2. The
    // widths differ from type to type, so that an offset read from a node tells which type's
    // extents it came from.
    RoadGraph()
    {
        AddRoadset("asphalt", {{0, MakeStripModel({-2, 2})},
                               {0, MakeStripModel({-2, 2})},
                               {0, MakeStripModel({-2, 2})},
                               {1, MakeStripModel({-4, 4})},
                               {2, MakeStripModel({-6, 6})},
                               {3, MakeStripModel({-3, 3})}});
    }
};

// The names given to AddNode fill the link slots in the order forward, backward, FwdX, BackX, and
// an empty string leaves a slot free. A node's type follows from which slots lead to a node, with
// twins as the exception.
TEST_F(RoadGraph, TypesFollowTheResolvedLinks)
{
    struct Expect
    {
        const char* name;
        int type;
        bool reversed;
    };
    // A pair: a -> b, b without a forward link.
    AddNode("a", CVector(0, 0, 0), {"b"});
    AddNode("b", CVector(0, 0, 10), {"", "a"});
    // A chain c1 -> c2 -> c3, c3 without a forward link.
    AddNode("c1", CVector(100, 0, 0), {"c2"});
    // Has links both ways, yet its forward neighbour c3 has no forward link, so the road stops
    // there. The node becomes an end, and a reversed one.
    AddNode("c2", CVector(100, 0, 10), {"c3", "c1"});
    AddNode("c3", CVector(100, 0, 20), {"", "c2"});
    // Junctions: forward neighbours that lead on.
    AddNode("j4", CVector(200, 0, 0), {"f4", "s1", "s2", "s3"});
    // No node called "far" is added in this test, and j4 and j3 are still expected to be
    // junctions.
    AddNode("f4", CVector(200, 0, 30), {"far"});
    AddNode("j3", CVector(300, 0, 0), {"f3", "s1", "s2"});
    AddNode("f3", CVector(300, 0, 30), {"far"});
    AddNode("s1", CVector(400, 0, 0));
    AddNode("s2", CVector(400, 0, 40));
    AddNode("s3", CVector(400, 0, 80));
    // Twins 0.5 apart in x and z, whatever their links.
    AddNode("t1", CVector(500, 0, 0), {"t2", "a", "b"});
    // Its link names match no node, so its link pointers stay null; being t1's twin is enough to
    // make it straight.
    AddNode("t2", CVector(500.5f, 0, 0.5f), {"x", "y"});
    AddNode("lone", CVector(600, 0, 600));
    // A name that matches no node does not count.
    AddNode("dangling", CVector(700, 0, 0), {"nobody", "lone"});
    manager->BuildGraph();
    const Expect expected[] = {{"a", ROAD_END, false},       {"b", ROAD_END, false},
                               {"c1", ROAD_END, false},      {"c2", ROAD_END, true},
                               {"c3", ROAD_END, false},      {"j4", ROAD_JUNCTION4, false},
                               {"j3", ROAD_JUNCTION3, false}, {"t1", ROAD_STRAIGHT, false},
                               {"t2", ROAD_STRAIGHT, false}, {"lone", ROAD_END, false},
                               {"dangling", ROAD_END, false}};
    for (const Expect& e : expected)
    {
        RoadNode* node = nullptr;
        for (Object* child = manager->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->GetName() == e.name)
                node = static_cast<RoadNode*>(child);
        // Also guards the searches further down, which walk the siblings without a null check and
        // rely on t1 and j3 being there.
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ(node->m_type, e.type) << e.name;
        EXPECT_EQ(node->m_reversed, e.reversed) << e.name;
        EXPECT_EQ(node->m_manager, manager.get()) << e.name;
    }
    RoadNode* t1 = static_cast<RoadNode*>(manager->GetRoot()->GetFirstChild());
    while (t1->GetName() != "t1")
        t1 = static_cast<RoadNode*>(t1->GetNextSibling());
    // Children keep the order in which they were added, and t2 was added right after t1.
    RoadNode* t2 = static_cast<RoadNode*>(t1->GetNextSibling());
    EXPECT_EQ(t1->m_twin, t2);
    EXPECT_EQ(t2->m_twin, t1);
    EXPECT_EQ(t1->m_links[ROAD_FWD_Z], t2);
    EXPECT_EQ(t2->m_links[ROAD_FWD_Z], nullptr);
    // The junction's offsets are its type's extents.
    RoadNode* j3 = static_cast<RoadNode*>(manager->GetRoot()->GetFirstChild());
    while (j3->GetName() != "j3")
        j3 = static_cast<RoadNode*>(j3->GetNextSibling());
    // Type 1's model runs from x -4 to 4. The other types would give 2, 6 or 3.
    EXPECT_EQ(j3->m_leftOffset, -4.0f);
    EXPECT_EQ(j3->m_rightOffset, 4.0f);
    EXPECT_TRUE(manager->Validate());
}

// A junction's side roads may be attached in either sense. The sign of a cross product of the line
// between the side neighbours and the direction to s tells on which side of that line s lies, and
// only a value below 0 turns the model.
TEST_F(RoadGraph, AJunctionOfThreeIsReversedWhenItsSideRoadsTurnTheOtherWay)
{
    // s = f (q has a backward link); c, d the side neighbours:
    // (d.z - c.z)(s.x - c.x) - (s.z - c.z)(d.x - c.x) < 0 reverses.
    AddNode("q", CVector(0, 0, 0), {"f", "b", "c", ""});
    AddNode("f", CVector(0, 0, 10), {"on"});
    AddNode("b", CVector(0, 0, -10));
    AddNode("c", CVector(-10, 0, 0));
    // With the backward slot empty, the node itself takes the part of s in the formula, which lets
    // the test steer the sign by moving r.
    AddNode("r", CVector(50, 0, 0), {"rf", "", "rc", "rd"});
    AddNode("rf", CVector(50, 0, 10), {"on"});
    AddNode("rc", CVector(40, 0, 0));
    AddNode("rd", CVector(60, 0, 0));
    AddNode("w", CVector(90, 0, 0), {"wf", "", "wd", "wc"});
    AddNode("wf", CVector(90, 0, 10), {"on"});
    AddNode("wd", CVector(100, 0, 0));
    AddNode("wc", CVector(80, 0, 0));
    manager->BuildGraph();
    auto find = [&](const char* name) {
        for (Object* child = manager->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->GetName() == name)
                return static_cast<RoadNode*>(child);
        // The cast gives both return statements the same type, which the lambda needs for its
        // return type to be deduced.
        return static_cast<RoadNode*>(nullptr);
    };
    // q: no BackXLink neighbour, never reversed.
    EXPECT_EQ(find("q")->m_type, ROAD_JUNCTION3);
    EXPECT_FALSE(find("q")->m_reversed);
    // r: s = r (no backward link), c (40,0,0), d (60,0,0):
    // (0)(10) - (0)(20) = 0, not below 0.
    EXPECT_EQ(find("r")->m_type, ROAD_JUNCTION3);
    EXPECT_FALSE(find("r")->m_reversed);
    // w: s = w, c (100,0,0) is FwdX, d (80,0,0): still on one line: 0.
    EXPECT_FALSE(find("w")->m_reversed);
    // Move r's own position off the line: s = r (50,0,5):
    // (0)(10) - (5)(20) = -100 < 0.
    find("r")->m_org = CVector(50, 0, 5);
    // The side test is worked out anew from the current positions, so a moved node needs another
    // BuildGraph before its flag is right.
    manager->BuildGraph();
    EXPECT_TRUE(find("r")->m_reversed);
    // And to the other side: (0)(10) - (-5)(20) = 100.
    find("r")->m_org = CVector(50, 0, -5);
    manager->BuildGraph();
    // A repeated build has to clear the flag too, and not just set it.
    EXPECT_FALSE(find("r")->m_reversed);
}

TEST_F(RoadGraph, ModelAndSkinNumbersAreClampedToTheRoadset)
{
    // Three straight models; each model has one material set.
    RoadNode* a = AddNode("a", CVector(0, 0, 0), {"b", "z"});
    AddNode("b", CVector(0, 0, 10), {"c", "a"});
    AddNode("c", CVector(0, 0, 20), {"d", "b"});
    AddNode("z", CVector(0, 0, -10), {"a"});
    // Both numbers lie beyond what the roadset offers, as they might after a roadset has lost
    // models.
    a->m_modelNum = 7;
    a->m_skinNumber = 5;
    manager->BuildGraph();
    ASSERT_EQ(a->m_type, ROAD_STRAIGHT);
    // Model numbers count from 0, so with three models the highest is 2.
    EXPECT_EQ(a->m_modelNum, 2);
    // The skin number's upper bound is the number of material sets itself and not one less: one
    // set allows 1, two sets allow 2.
    EXPECT_EQ(a->m_skinNumber, 1);

    // Two material sets: skin 5 becomes 2 (drawn with the first set).
    Roadset* two = AddRoadset("two", {{0, MakeRoadModel({{-1, 0, -5}, {1, 0, 5}}, {0, 1, 0}, 2)}});
    (void)two;
    a->m_roadsetName = "two";
    // The index is set along with the name, so that the node is moved to the new roadset before
    // the graph is built again.
    a->m_roadsetIndex = manager->FindRoadset("two");
    a->m_skinNumber = 5;
    manager->BuildGraph();
    // The 2 left by the first build is clamped again, because the new set has a single straight
    // model.
    EXPECT_EQ(a->m_modelNum, 0);
    EXPECT_EQ(a->m_skinNumber, 2);
}

TEST_F(RoadGraph, NodesWithoutARoadsetOrAModelOfTheirTypeAreLeftWithALine)
{
    RoadNode* unknown = AddNode("unknown", CVector(0, 0, 0), {"u2"}, "nosuchset");
    AddNode("u2", CVector(0, 0, 10), {"u3", "unknown"}, "nosuchset");
    Roadset* bare = AddRoadset("bare", {});
    (void)bare;
    // With a forward link and no backward one the node becomes an end, type 3, for which this set
    // has no model.
    RoadNode* typeless = AddNode("typeless", CVector(50, 0, 0), {"t2"}, "bare");
    AddNode("t2", CVector(50, 0, 10), {"", "typeless"}, "bare");
    unknown->m_modelNum = 3;
    manager->BuildAll();
    EXPECT_EQ(unknown->m_roadsetIndex, -1);
    // Without a roadset there is nothing to clamp against, so the number 3 is left as it was.
    EXPECT_EQ(unknown->m_modelNum, 3);
    EXPECT_EQ(unknown->m_geom, nullptr);
    EXPECT_EQ(typeless->m_geom, nullptr);
    EXPECT_TRUE(log.Contains("road node unknown names no loaded roadset \"nosuchset\""));
    EXPECT_TRUE(log.Contains("roadset bare has no model of type 3 for road node typeless"));
    EXPECT_TRUE(manager->Validate());
}

// ---- covered cells

TEST_F(RoadTest, APieceCoversTheCellsUnderItsBoxClampedToTheLevel)
{
    RoadNode* node = AddNode("n", CVector(200, 0, 5));
    // A piece made by hand, without vertices, is enough here: the covered cells are worked out
    // from the node's box alone.
    node->m_geom = new GeomObjectRoad;
    node->m_geom->m_roadNode = node;
    node->m_boxMin = CVector(100, 0, 0);
    // In world units of 128 to a cell, x 300 falls into column 2. This land ends with column 1, so
    // the rectangle is cut off there.
    node->m_boxMax = CVector(300, 0, 10);
    manager->BuildCoveredCells();
    // First column and row, then last column and row, both ends included.
    const int32_t expected[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(node->m_geom->m_cellRect[i], expected[i]) << i;
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 2; ++row)
        {
            bool in = row == 0;
            const RoadVector<RoadNode*>* nodes = manager->GetCoveredCell(col, row);
            ASSERT_NE(nodes, nullptr);
            // Exactly one entry in a covered cell; a repeated entry would fail as much as a
            // missing one.
            EXPECT_EQ(std::count(nodes->begin(), nodes->end(), node), in ? 1 : 0) << col << " " << row;
            EXPECT_EQ(land->GetCollisionCell(col, row)->m_geoms.count(node->m_geom), in ? 1u : 0u);
        }
    // A cell outside the land answers null and not an empty list, so callers have to check.
    EXPECT_EQ(manager->GetCoveredCell(2, 0), nullptr);
    // Has to take the mesh out of its collision cells as well as clear the node's pointer, or the
    // cells would keep a pointer to a mesh that is gone.
    manager->ReleaseGeoms();
    EXPECT_EQ(node->m_geom, nullptr);
    EXPECT_EQ(land->GetCollisionCell(0, 0)->m_geoms.size(), 0u);
    EXPECT_EQ(land->GetCollisionCell(1, 0)->m_geoms.size(), 0u);
}

// ---- the road-node file

class RoadNodeFile : public RoadGraph
{
protected:
    TempDir dir;
};

TEST_F(RoadNodeFile, SavedNodesLoadBackWithEqualFields)
{
    // The coordinates are exact in binary, so they can pass through text and be compared for
    // equality. The empty names between used ones check that a link comes back in its own slot.
    RoadNode* a = AddNode("a", CVector(10.25f, 0, 20.5f), {"b", "", "side", ""});
    AddNode("b", CVector(10.25f, 0, 40), {"", "a"});
    RoadNode* side = AddNode("side", CVector(-20, 3.5f, 30), {"a"});
    side->m_asCliff = true;
    a->m_modelNum = 2;
    a->m_skinNumber = 1;
    manager->BuildAll();
    std::string path = dir.file("roads.xml");
    ASSERT_TRUE(manager->SaveRoadNodes(path.c_str()));

    RoadManager loaded;
    loaded.SetLandscape(land);
    loaded.Init();
    // An empty roadset with the right name is enough: loading nodes needs it to resolve the name
    // to index 0, not for its models.
    loaded.AddRoadset(new Roadset);
    loaded.GetRoadset(0)->m_name = "asphalt";
    ASSERT_TRUE(loaded.LoadRoadNodes(path.c_str()));
    Object* x = manager->GetRoot()->GetFirstChild();
    Object* y = loaded.GetRoot()->GetFirstChild();
    int count = 0;
    // Both lists are walked side by side, so the order of the nodes has to survive as well. The
    // loop stops at the shorter list, and the null checks after it catch a difference in length.
    for (; x && y; x = x->GetNextSibling(), y = y->GetNextSibling(), ++count)
    {
        RoadNode* p = static_cast<RoadNode*>(x);
        RoadNode* q = static_cast<RoadNode*>(y);
        EXPECT_EQ(p->GetName(), q->GetName());
        EXPECT_EQ(p->m_roadsetName, q->m_roadsetName);
        EXPECT_EQ(q->m_roadsetIndex, 0);
        EXPECT_EQ(p->m_org.x, q->m_org.x);
        EXPECT_EQ(p->m_org.y, q->m_org.y);
        EXPECT_EQ(p->m_org.z, q->m_org.z);
        EXPECT_EQ(p->m_modelNum, q->m_modelNum);
        EXPECT_EQ(p->m_skinNumber, q->m_skinNumber);
        EXPECT_EQ(p->m_asCliff, q->m_asCliff);
        // Names are compared because link pointers lead to nodes of their own manager and would
        // differ.
        for (int k = 0; k < ROAD_LINK_COUNT; ++k)
            EXPECT_EQ(p->m_linkNames[k], q->m_linkNames[k]);
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(y, nullptr);
}

TEST_F(RoadNodeFile, AFailedSaveAnswersFalseAndKeepsTheOldFile)
{
    AddNode("a", CVector(0, 0, 0));
    std::string path = dir.file("roads.xml");
    WriteFile(path, "old content");
    {
        // Makes writes below the temporary folder fail with a full disk. The inner scope ends the
        // fault before the file is read back.
        FileFault fault(FILECALL_WRITE, dir.path(), ERROR_DISK_FULL);
        EXPECT_FALSE(manager->SaveRoadNodes(path.c_str()));
    }
    EXPECT_TRUE(log.Contains("Write roads level: could not save servers into file " + path));
    // A save that fails part way must not have truncated or replaced the file that was there.
    EXPECT_EQ(ReadFile(path), "old content");
    // A second way to fail: the folder does not exist, so the file cannot even be created.
    EXPECT_FALSE(manager->SaveRoadNodes(dir.file("no/such/folder/roads.xml").c_str()));
}

TEST_F(RoadNodeFile, LevelDataBuildsOnlyRoadNodesAndSurvivesBadNodes)
{
    // The first entry in the file must name a class the kernel can find, so that it is turned down
    // for not being a road node and not for being unknown. The check avoids registering the class
    // twice.
    if (!g_Kernel->FindClass("Landscape"))
        g_Kernel->RegisterClass(Landscape::GetStaticClass());
    std::string path = dir.file("level.xml");
    // After the two entries of the wrong class, a and b name each other as forward and as FwdX
    // neighbour, which closes a cycle, and lost names a roadset that is not loaded.
    WriteFile(path, "<Roads>\n"
                    " <RoadNode class=\"Landscape\" name=\"land\" roadset=\"asphalt\" org=\"0 0 0\"/>\n"
                    " <RoadNode class=\"NoSuchClass\" name=\"ghost\"/>\n"
                    " <RoadNode class=\"RoadNode\" name=\"a\" roadset=\"asphalt\" org=\"0 0 0\" FwdZLink=\"b\" "
                    "FwdXLink=\"b\"/>\n"
                    " <RoadNode class=\"RoadNode\" name=\"b\" roadset=\"asphalt\" org=\"0 0 10\" FwdZLink=\"a\" "
                    "FwdXLink=\"a\"/>\n"
                    " <RoadNode class=\"RoadNode\" name=\"lost\" roadset=\"gravel\" org=\"50 0 0\" FwdZLink=\"a\"/>\n"
                    "</Roads>\n");
    ASSERT_TRUE(manager->LoadRoadNodes(path.c_str()));
    std::vector<std::string> names;
    for (Object* child = manager->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
    {
        EXPECT_TRUE(child->IsKindOf("RoadNode"));
        names.push_back(child->GetName().c_str());
    }
    // The node with the unknown roadset is kept, as are the two in the cycle. Bad links or names
    // cost a log line, a wrong class costs the node.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "lost"}));
    EXPECT_TRUE(log.Contains("link cycle"));
    EXPECT_TRUE(log.Contains("road node lost names no loaded roadset \"gravel\""));
    EXPECT_TRUE(manager->Validate());
}

TEST_F(RoadNodeFile, UnreadableNodeFilesAreRefusedWithTheirMessages)
{
    std::string missing = dir.file("none.xml");
    EXPECT_FALSE(manager->LoadRoadNodes(missing.c_str()));
    EXPECT_TRUE(log.Contains("Error: RoadManager can't read the file: " + missing));
    std::string broken = dir.file("broken.xml");
    // The inner tag is not closed, so the parser fails before any node can be built.
    WriteFile(broken, "<Roads><RoadNode name=\"a\"</Roads>");
    EXPECT_FALSE(manager->LoadRoadNodes(broken.c_str()));
    // The text is matched up to the bracket, because what follows depends on the parser.
    EXPECT_TRUE(log.Contains("Error: RoadManager: error in parsing: " + broken + " ("));
    std::string rootless = dir.file("rootless.xml");
    // Well-formed XML with a proper node in it, but under another root name, so nothing below the
    // root may be read.
    WriteFile(rootless, "<Other><RoadNode class=\"RoadNode\" name=\"a\"/></Other>");
    EXPECT_FALSE(manager->LoadRoadNodes(rootless.c_str()));
    EXPECT_TRUE(log.Contains("Error: RoadManager can't find Root node in " + rootless));
    // Checked once after the three failures: none of them may leave a node behind.
    EXPECT_EQ(manager->GetRoot()->GetChildCount(), 0);

    // This manager has had neither SetLandscape nor Init, so it has no root to hang nodes on.
    RoadManager uninitialised;
    AssertRecorder asserts;
    EXPECT_FALSE(uninitialised.LoadRoadNodes(rootless.c_str()));
}

}  // namespace
}  // namespace test

namespace test {
namespace {

TEST_F(RoadTest, ASecondInitIsAssertedAndLeavesNoPieceInTheCells)
{
    AddRoadset("asphalt", {{3, MakeStripModel({-2, 2})}});
    AddNode("a", CVector(10, 0, 10), {"b"});
    AddNode("b", CVector(10, 0, 30), {"", "a"});
    manager->BuildAll();
    // Makes sure that the piece is in the cell beforehand; otherwise the check after the second
    // Init would prove nothing.
    ASSERT_EQ(land->GetCollisionCell(0, 0)->m_geoms.count(static_cast<RoadNode*>(manager->GetRoot()->GetFirstChild())->m_geom), 1u);
    manager->Init();
    // The log carries the text of the failed condition. Both must appear, which shows that the
    // call goes on after the first assertion.
    EXPECT_TRUE(log.Contains("m_roadRoot == NULL"));
    EXPECT_TRUE(log.Contains("m_coveredCells == NULL"));
    EXPECT_EQ(manager->GetRoot()->GetChildCount(), 0);
    // Covered cells are not there again until the next build, so even a cell inside the land
    // answers null.
    EXPECT_EQ(manager->GetCoveredCell(0, 0), nullptr);
    // The land outlives the nodes removed by Init, so a road mesh left in this cell would point at
    // a node that no longer exists.
    for (GeomObject* geom : land->GetCollisionCell(0, 0)->m_geoms)
        EXPECT_NE(geom->GetClass(), GeomObjectRoad::GetStaticClass());
    // With no build since the second Init the answer is false, as for a manager that has not been
    // built at all.
    EXPECT_FALSE(manager->DrawRoads(nullptr, 0, 0, nullptr, false));
}

}  // namespace
}  // namespace test
