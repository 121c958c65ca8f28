// The cell grid: linking, the shadow-caster sets, unlinking, relinking, the
// visibility mask and the ring walk around the camera.
#include "SceneTestSupport.h"

#include "models/AnimatedModel.h"
#include "scene/ConvexVolume.h"
#include "scene/SgGameUnitNode.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::BoxNode;

// Places box nodes on the scene's grid, links them and reads back which cells hold them, then
// drives the visible mask, the statistics and the ring walk by cell coordinates. A cell is 128
// units wide, and the fixture's level is 16 cells a side unless a test lowers world.landSize.
// Linking works from bounds that only a scene update refreshes, so a node must be moved, then
// updated, then linked. CellsOf and CasterCellsOf scan the whole grid and not just the expected
// cells, so a stray entry fails a test as surely as a lacking one.
class SceneCells : public test::SceneTest
{
protected:
    // The update after SetPosition brings the world bounds up to date; linking straight after the
    // move would use the old ones. Linking is left to the caller.
    BoxNode* Placed(const char* name, const CVector& position)
    {
        BoxNode* node = Add<BoxNode>(name);
        node->SetPosition(position);
        scene->Update();
        return node;
    }
    // The cells (x, z) whose BoxNode list holds the node.
    std::vector<std::pair<int, int>> CellsOf(SgNode* node)
    {
        // Scans x in the outer loop and z in the inner one, so expected values must be written
        // sorted by x, then z. A node entered twice in one cell's list appears twice in the
        // result, which makes duplicates visible.
        std::vector<std::pair<int, int>> cells;
        // Each cell keeps one list per class, indexed by class id. Only the BoxNode list is
        // searched, so a node of another class would give an empty result even when it is linked.
        int list = BoxNode::GetStaticClass()->m_classId;
        for (int x = 0; x < SCENE_GRID_SIZE; ++x)
            for (int z = 0; z < SCENE_GRID_SIZE; ++z)
                for (SgNode* n : scene->GetCell(x, z).lists[list])
                    if (n == node)
                        cells.emplace_back(x, z);
        return cells;
    }
    // Same order as CellsOf, x before z, but it asks a set for membership, so a cell appears at
    // most once.
    std::vector<std::pair<int, int>> CasterCellsOf(SgNode* node)
    {
        std::vector<std::pair<int, int>> cells;
        for (int x = 0; x < SCENE_GRID_SIZE; ++x)
            for (int z = 0; z < SCENE_GRID_SIZE; ++z)
                if (scene->GetCell(x, z).shadowCasters.Contains(node))
                    cells.emplace_back(x, z);
        return cells;
    }
    typedef std::vector<std::pair<int, int>> Cells;
};

TEST_F(SceneCells, NodeAcrossACellBoundaryIsInBothLists)
{
    // x = 128 is where column 1 begins. The box reaches one unit to each side, from 127 to 129,
    // and so touches columns 0 and 1, while z = 64 is the middle of row 0.
    BoxNode* node = Placed("edge", CVector(128, 0, 64));
    scene->LinkNodeToCells(node);
    EXPECT_EQ(CellsOf(node), (Cells{{0, 0}, {1, 0}}));
    ASSERT_TRUE(scene->IsNodeLinked(node));
    // The rectangle is inclusive at both ends: columns 0 to 1 means two cells, not one.
    EXPECT_EQ(node->m_cellRect->x0, 0);
    EXPECT_EQ(node->m_cellRect->x1, 1);
    ExpectValid();
}

TEST_F(SceneCells, PositionsOutsideTheLevelClampToItsBorder)
{
    // The largest finite float does not fit an int even after division by the cell size, and
    // converting such a value is undefined in C++. The clamp therefore has to happen before the
    // conversion.
    const float huge = std::numeric_limits<float>::max();
    struct Case
    {
        CVector position;
        Cells cells;
    };
    // Each axis clamps by itself. For x = 5000 the plain result would be column 39, which is
    // lowered to 15, the land size minus one, while z = 64 keeps its row 0. The last case clamps
    // both axes at once, in opposite directions.
    const Case cases[] = {
        {{-500, 0, 64}, {{0, 0}}},
        {{64, 0, -1e9f}, {{0, 0}}},
        {{5000, 0, 64}, {{15, 0}}},  // land size 16
        {{64, 0, 1e30f}, {{0, 15}}},
        {{huge, 0, -huge}, {{15, 0}}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        std::string name = "n" + std::to_string(n++);
        // Nodes of earlier cases stay linked, so every later validity check covers a grid that
        // already holds them.
        BoxNode* node = Placed(name.c_str(), c.position);
        scene->LinkNodeToCells(node);
        EXPECT_EQ(CellsOf(node), c.cells) << name;
        ExpectValid();
    }
}

TEST_F(SceneCells, CastersReachOneAndThreeTenthsTheirHeightFurther)
{
    // Casting needs two things together: parameter 0 of the node's item must be set, and so must
    // the node's own castShadow flag. The end of the test turns each off in turn while the other
    // stays on.
    int item = server.AddItem("file:m", "model");
    server.SetParam(item, 0, 1);
    BoxNode* node = Add<BoxNode>("caster");
    node->m_itemId = item;
    node->castShadow = true;
    node->boxHeight = 10;
    // x 141: the box starts at 140, 13 units of growth reach cell 0 (12
    // would not); z 250: grown 236 … 264 covers rows 1 and 2.
    node->SetPosition(CVector(141, 0, 250));
    scene->Update();
    scene->LinkNodeToCells(node);
    // The ordinary list uses the box without the shadow growth: x 140 to 142 and z 249 to 251 lie
    // wholly in cell (1, 1).
    EXPECT_EQ(CellsOf(node), (Cells{{1, 1}}));
    EXPECT_EQ(CasterCellsOf(node), (Cells{{0, 1}, {0, 2}, {1, 1}, {1, 2}}));
    // A key holds z in the upper 16 bits and x in the lower, so 2u << 16 | 0 is cell (0, 2). The
    // keys follow the order in which the cells are walked, x first, then z.
    EXPECT_EQ(node->m_cellRect->casterKeys,
              (std::vector<uint32_t, KernelAllocator<uint32_t>>{1u << 16 | 0, 2u << 16 | 0, 1u << 16 | 1, 2u << 16 | 1}));
    ExpectValid();
    scene->UnlinkNodeFromCells(node);
    EXPECT_TRUE(CasterCellsOf(node).empty());
    ExpectValid();

    // Without the flag, or with an item that does not cast, no caster sets.
    node->castShadow = false;
    scene->LinkNodeToCells(node);
    EXPECT_TRUE(CasterCellsOf(node).empty());
    scene->UnlinkNodeFromCells(node);
    node->castShadow = true;
    // The same item allowed casting at the first link. Expecting no caster cells now means that
    // linking must ask for the parameter again and not keep an earlier answer.
    server.SetParam(item, 0, 0);
    scene->LinkNodeToCells(node);
    EXPECT_TRUE(CasterCellsOf(node).empty());
    ExpectValid();
}

TEST_F(SceneCells, UnlinkWarnsAboutAMissingEntryAndGoesOn)
{
    BoxNode* node = Placed("lost", CVector(128, 0, 64));
    // The child is never linked by itself. It is here to show that unlinking its parent reports it
    // to the landscape as well.
    Add<BoxNode>("inner", node);
    scene->LinkNodeToCells(node);
    // Empties the list of cell (0, 0) behind the scene's back while the node's rectangle still
    // names it. The entry in cell (1, 0) stays, so the unlinking has one cell that fails and one
    // that works.
    scene->GetCell(0, 0).lists[BoxNode::GetStaticClass()->m_classId].clear();
    test::KernelLog log;
    scene->UnlinkNodeFromCells(node);
    EXPECT_TRUE(log.Contains("Warning, object not found: lost"));
    EXPECT_TRUE(CellsOf(node).empty());
    EXPECT_EQ(node->m_cellRect, nullptr);
    // The landscape hears of each cell in turn, parent before child, including the cell whose
    // entry was gone. The mark "last" comes only with the final cell of the rectangle, here (1,
    // 0), so a failed look-up must not cut the walk short.
    EXPECT_EQ(landscape->unlinks,
              (std::vector<std::string>{"lost 0 0", "inner 0 0", "lost 1 0 last", "inner 1 0 last"}));
    ExpectValid();
}

// A cell's list keeps the linking order whatever leaves it: the oldest
// first (as a level's teardown unlinks), the newest, one inside, and nodes
// linked after others left.
TEST_F(SceneCells, UnlinkingInAnyOrderKeepsTheOthersInLinkingOrder)
{
    std::vector<BoxNode*> nodes;
    for (int i = 0; i < 8; ++i)
    {
        // The positions run from x = 20 to x = 90, so all eight nodes share cell (0, 0) and no
        // other cell holds them.
        nodes.push_back(Placed(("n" + std::to_string(i)).c_str(), CVector(20.0f + 10.0f * float(i), 0, 64)));
        scene->LinkNodeToCells(nodes.back());
    }
    // A reference, not a copy: each step below compares the live list.
    const SceneNodeList& list = scene->GetCell(0, 0).lists[BoxNode::GetStaticClass()->m_classId];
    struct Step
    {
        const char* unlink;  // null: link the next new node
        std::vector<std::string> after;
    };
    int made = 0;
    // The rows cover the front, the back and the middle of the list, with new nodes linked in
    // between. The second to last row empties the list and the last one links into it again, so
    // any bookkeeping of positions has to survive reaching zero.
    const Step steps[] = {
        {"n0", {"n1", "n2", "n3", "n4", "n5", "n6", "n7"}},
        {"n1", {"n2", "n3", "n4", "n5", "n6", "n7"}},
        {"n7", {"n2", "n3", "n4", "n5", "n6"}},
        {nullptr, {"n2", "n3", "n4", "n5", "n6", "m0"}},
        {"n4", {"n2", "n3", "n5", "n6", "m0"}},
        {"n2", {"n3", "n5", "n6", "m0"}},
        {nullptr, {"n3", "n5", "n6", "m0", "m1"}},
        {"n6", {"n3", "n5", "m0", "m1"}},
        {"n3", {"n5", "m0", "m1"}},
        {"n5", {"m0", "m1"}},
        {"m0", {"m1"}},
        {"m1", {}},
        {nullptr, {"m2"}},
    };
    for (const Step& step : steps)
    {
        if (step.unlink)
        {
            // Nodes already unlinked stay in the vector, but names are unique and no name is
            // unlinked twice, so exactly one node matches.
            for (BoxNode* node : nodes)
                if (node->GetName() == CStr(step.unlink))
                    scene->UnlinkNodeFromCells(node);
        }
        else
        {
            nodes.push_back(Placed(("m" + std::to_string(made++)).c_str(), CVector(100, 0, 64)));
            scene->LinkNodeToCells(nodes.back());
        }
        EXPECT_EQ(step.after, test::Names(list)) << (step.unlink ? step.unlink : "linked");
        ExpectValid();
    }
}

TEST_F(SceneCells, RelinkOnlyWhenTheRectangleChanged)
{
    BoxNode* node = Placed("mover", CVector(64, 0, 64));
    scene->LinkNodeToCells(node);
    // Kept to be compared after the first RelinkNode call: the same pointer means that the record
    // was left in place.
    CellRect* record = node->m_cellRect;
    // From (64, 64) to (70, 60) the box stays inside cell (0, 0), so there is nothing to relink
    // and the call returns false.
    node->SetPosition(CVector(70, 0, 60));
    scene->Update();
    EXPECT_FALSE(scene->RelinkNode(node, false));
    EXPECT_EQ(node->m_cellRect, record);
    // 300 / 128 is 2.3, so the node now belongs to column 2 and its old entry in column 0 must go.
    node->SetPosition(CVector(300, 0, 60));
    scene->Update();
    EXPECT_TRUE(scene->RelinkNode(node, false));
    EXPECT_EQ(CellsOf(node), (Cells{{2, 0}}));
    // With true as second argument the node is relinked although its rectangle is the same. The
    // cell list checked next must still hold it once, so the old entry has to leave before the new
    // one is added.
    EXPECT_TRUE(scene->RelinkNode(node, true));
    EXPECT_EQ(CellsOf(node), (Cells{{2, 0}}));
    ExpectValid();
}

TEST_F(SceneCells, ScalingALinkedNodeRelinksItFromItsCurrentBounds)
{
    // With a reach of one unit the node ends at 121, inside column 0. Scaled by 8 it reaches 128,
    // the first coordinate of column 1.
    BoxNode* node = Placed("grower", CVector(120, 0, 64));
    scene->LinkNodeToCells(node);
    EXPECT_EQ(CellsOf(node), (Cells{{0, 0}}));
    // The relink reads the sphere of the last transform pass: the new
    // scale reaches the cells once the pass has run.
    node->SetScale(CVector(8, 8, 8));
    EXPECT_EQ(CellsOf(node), (Cells{{0, 0}}));
    scene->Update();
    // The value is the same as before. The call matters because it relinks the node, this time
    // from the bounds that the update has just refreshed.
    node->SetScale(CVector(8, 8, 8));
    EXPECT_EQ(CellsOf(node), (Cells{{0, 0}, {1, 0}}));
    ExpectValid();
}

TEST_F(SceneCells, InvalidateCellRectUpdatesTheNodesOfTheClampedCells)
{
    // The ground height that a node standing on the ground takes when its cell is invalidated. It
    // differs from the -1 written before each case, so a node's y tells whether it was updated.
    landscape->height = 7;
    BoxNode* inside = Placed("inside", CVector(64, 0, 64));
    // z = 600 is row 4, which none of the rectangles below reaches.
    BoxNode* outside = Placed("outside", CVector(64, 0, 600));
    inside->m_onGround = outside->m_onGround = true;
    scene->LinkNodeToCells(inside);
    scene->LinkNodeToCells(outside);
    struct Case
    {
        int x0, z0, x1, z1;
        bool insideMoves;
    };
    // A rectangle that lies wholly outside, or whose ends are swapped, is dropped; only one that
    // overlaps the land is clamped. The first row tells the two apart: raising its x1 from -1 to 0
    // would take in cell (0, 0) and move the inside node.
    const Case cases[] = {
        {-5, -5, -1, 3, false},  // x1 negative
        {0, 16, 3, 20, false},   // z0 at the land size
        {16, 0, 20, 3, false},   // x0 at the land size
        {0, 3, 3, 2, false},     // z0 > z1
        {-5, -5, 0, 0, true},    // clamped to cell (0, 0)
    };
    for (const Case& c : cases)
    {
        // Set again for each case, so that a height of 7 from an earlier case cannot pass for a
        // new update.
        inside->m_worldPosition.y = -1;
        outside->m_worldPosition.y = -1;
        scene->InvalidateCellRect(c.x0, c.z0, c.x1, c.z1);
        EXPECT_EQ(inside->m_worldPosition.y, c.insideMoves ? 7.0f : -1.0f) << c.x0 << " " << c.z0;
        EXPECT_EQ(outside->m_worldPosition.y, -1.0f);
    }
    ExpectValid();
}

TEST_F(SceneCells, StatisticsCountNodesModelsAndTheSkinMeshesOfModelsAndTheirDescendants)
{
    ModelMesh meshes[4];
    // A triangle takes three indices, so the meshes count 10, 3, 2 and 1 triangles, 16 in all.
    const int indexCounts[4] = {30, 9, 6, 3};
    for (int i = 0; i < 4; ++i)
        meshes[i].m_drawIndexCount = indexCounts[i];
    // Cell (1, 2): a model with two skin meshes and a model child with one,
    // a game unit with one, and a box.
    const CVector centre(192, 0, 320);
    auto* model = Add<SgAnimatedModelNode>("model");
    model->m_skinState.meshes = {&meshes[0], &meshes[1]};
    // Only the parent model is linked. The child's mesh is counted through it, but the child does
    // not raise the node or model count, which is why the cell shows 3 nodes and 2 models but 4
    // parts.
    auto* child = Add<SgAnimatedModelNode>("child", model);
    child->m_skinState.meshes = {&meshes[2]};
    Add<BoxNode>("child box", model);
    auto* unit = Add<SgGameUnitNode>("unit");
    unit->m_skinState.meshes = {&meshes[3]};
    for (SgNode* node : {static_cast<SgNode*>(model), static_cast<SgNode*>(unit)})
        node->SetPosition(centre);
    BoxNode* box = Placed("box", centre);
    BoxNode* alone = Placed("alone", CVector(5 * 128 + 64, 0, 5 * 128 + 64));
    scene->Update();
    for (SgNode* node : {static_cast<SgNode*>(model), static_cast<SgNode*>(unit), static_cast<SgNode*>(box),
                         static_cast<SgNode*>(alone)})
        scene->LinkNodeToCells(node);
    scene->GatherVisibleNodes(true, ConvexVolume(), false);  // clears the visited flags

    std::vector<CellStatisticsRecord, KernelAllocator<CellStatisticsRecord>> records;
    scene->CellStatistics(records);
    ASSERT_EQ(records.size(), 16u * 16u);
    // Records are stored by x * land size + z, so cell (1, 2) is entry 18. Cells without nodes
    // have a record too.
    const CellStatisticsRecord& full = records[1 * 16 + 2];
    EXPECT_EQ(full.triangles, 10 + 3 + 2 + 1);
    EXPECT_EQ(full.nodes, 3);
    EXPECT_EQ(full.models, 2);
    EXPECT_EQ(full.parts, 4);
    const CellStatisticsRecord& one = records[5 * 16 + 5];
    EXPECT_EQ(one.nodes, 1);
    EXPECT_EQ(one.models, 0);
    EXPECT_EQ(one.parts, 0);
    EXPECT_EQ(one.triangles, 0);
    // The sum over the whole level equals the four linked nodes, so none was counted in a second
    // cell.
    int listed = 0;
    for (const CellStatisticsRecord& r : records)
        listed += r.nodes;
    EXPECT_EQ(listed, 4);
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            ASSERT_TRUE(scene->IsCellVisited(x, z)) << x << " " << z;
    // The meshes end with the test body, before the nodes.
    for (SgNode* node : {static_cast<SgNode*>(model), static_cast<SgNode*>(unit)})
        static_cast<SgAnimatedModelNode*>(node)->m_skinState.meshes.clear();
    // The loop above names only the two linked nodes; the child model points into the same local
    // array and must be cleared on its own.
    child->m_skinState.meshes.clear();
}

TEST_F(SceneCells, MarkCellRectOfOneCellTouchesOnlyThatCell)
{
    // The six numbers are the minimum corner, then the maximum corner. The upper edge is
    // exclusive: 128 is the start of cell 1, yet only cell (0, 0) is marked.
    const float box[6] = {0, 0, 0, 128, 10, 128};
    scene->MarkCellRect(box, 1, 0xFF);
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            EXPECT_EQ(scene->GetVisibleMask(x, z), x == 0 && z == 0 ? 1 : 0) << x << " " << z;
    // Columns 0 to 39 are cut to 0 to 15, and z up to 256 gives rows 0 and 1. Bits are added to
    // what a cell holds, so (0, 0) goes from 1 to 3.
    const float wide[6] = {0, 0, 0, 5000, 0, 256};
    scene->MarkCellRect(wide, 2, 0xFF);
    EXPECT_EQ(scene->GetVisibleMask(0, 0), 3);
    EXPECT_EQ(scene->GetVisibleMask(15, 1), 2);
    EXPECT_EQ(scene->GetVisibleMask(16, 1), 0);  // lowered to the land size
    EXPECT_EQ(scene->GetVisibleMask(0, 2), 0);
}

// A narrow view straight down from 1000 units over (x, z).
ConvexVolume LookDown(float x, float z, float halfWidth)
{
    // The view matrix turns world -y into the viewing direction, so the volume points straight
    // down. The position is passed to SetFrustum separately and must not be put into the matrix as
    // well.
    CMatrix view = CMatrix::Identity();
    view.m[1][1] = 0;
    view.m[1][2] = -1;
    view.m[2][1] = 1;
    view.m[2][2] = 0;
    // The full angle is twice the half angle, whose tangent is half width over height. With
    // halfWidth 4 the view covers 4 units to each side at y = 0, 1000 units below the camera.
    float fov = 2 * std::atan(halfWidth / 1000.0f);
    ConvexVolume volume;
    volume.SetFrustum(CVector(x, 1000, z), view, fov, fov, 1, 2000);
    return volume;
}

TEST_F(SceneCells, VisibilityMarksOnlyTheCellsUnderTheViewAndKeepsOtherBits)
{
    world.landSize = 2;
    // Gives all four cells both bits, 3, so the marking below has one bit to clear and one to
    // leave alone.
    for (int x = 0; x < 2; ++x)
        for (int z = 0; z < 2; ++z)
        {
            const float cell[6] = {x * 128.0f, 0, z * 128.0f, x * 128.0f + 128, 0, z * 128.0f + 128};
            scene->MarkCellRect(cell, 3, 0xFF);
        }
    // Covers x 56 to 64 and z 60 to 68 on the ground, well inside cell (0, 0).
    ConvexVolume volume = LookDown(60, 64, 4);
    // Rewrites bit 1 in every cell of the level and does not merely add it: the three cells out of
    // view drop from 3 to 2.
    scene->MarkVisibleCells(volume, 1);
    EXPECT_EQ(scene->GetVisibleMask(0, 0), 3);
    EXPECT_EQ(scene->GetVisibleMask(1, 0), 2);
    EXPECT_EQ(scene->GetVisibleMask(0, 1), 2);
    EXPECT_EQ(scene->GetVisibleMask(1, 1), 2);
    EXPECT_EQ(volume.GetActiveMask(), 0xFFFFFFFFu);  // restored
}

TEST_F(SceneCells, OneCellLevelPartlyInViewIsMarkedWithoutSplitting)
{
    world.landSize = 1;
    // The view covers 18 to 22 on both axes, a small part of the only cell. The cell is neither
    // wholly inside nor outside the volume, and there is no smaller cell to descend to, yet it has
    // to be marked.
    ConvexVolume volume = LookDown(20, 20, 2);
    scene->MarkVisibleCells(volume, 1);
    EXPECT_EQ(scene->GetVisibleMask(0, 0), 1);
}

TEST_F(SceneCells, RingsWalkFromTheCameraCellOutwardByXThenZ)
{
    world.landSize = 3;
    // No ring table exists yet, so the walk refuses to start and returns false.
    EXPECT_FALSE(scene->BeginVisibleCells(0, 4));
    CMatrix view = CMatrix::Identity();
    view.m[3][0] = -130;  // camera at (130, 0, 10): cell (1, 0)
    view.m[3][2] = -10;
    host.device.SetViewMatrix(view);
    std::vector<CellStatisticsRecord, KernelAllocator<CellStatisticsRecord>> records;
    scene->CellStatistics(records);  // marks every cell visited
    ASSERT_TRUE(scene->IsCellVisited(2, 2));
    scene->BuildRingTable();
    EXPECT_FALSE(scene->IsCellVisited(2, 2));
    const float cell[6] = {0, 0, 128, 128, 0, 256};
    scene->MarkCellRect(cell, 1, 0xFF);  // (0, 1) visible
    // The limit of 101 lies far beyond the outermost ring of a level with three cells a side, so
    // it does not cut this walk short.
    ASSERT_TRUE(scene->BeginVisibleCells(0, 101));
    // Each entry reads xz, visible mask, ring. A cell's ring is its distance from the camera cell,
    // rounded down: from (1, 0), cell (0, 1) is 1.41 away and in ring 1, and (0, 2) is 2.24 away
    // and in ring 2.
    std::vector<std::string> walk;
    int x, z, visible, ring;
    while (scene->NextVisibleCell(x, z, visible, ring))
        walk.push_back(std::to_string(x) + std::to_string(z) + " " + std::to_string(visible) + " " +
                       std::to_string(ring));
    // The ring reported is the one current before the step: the first cell
    // of a ring still reports the ring before it.
    EXPECT_EQ(walk, (std::vector<std::string>{"10 0 0", "00 0 0", "01 1 1", "11 0 1", "20 0 1", "21 0 1",
                                              "02 0 1", "12 0 2", "22 0 2"}));
}

TEST_F(SceneCells, RingLimitStopsBeforeThatRing)
{
    scene->BuildRingTable();  // camera at the origin, land size 16
    // The limit is exclusive, so rings 0 to 3 are walked. Cell (2, 3) at distance 3.6 still
    // belongs, (3, 3) at 4.2 does not.
    ASSERT_TRUE(scene->BeginVisibleCells(0, 4));
    int x, z, visible, ring, count = 0, expected = 0;
    while (scene->NextVisibleCell(x, z, visible, ring))
    {
        EXPECT_LT(std::floor(std::sqrt(double(x * x + z * z))), 4.0) << x << " " << z;
        ++count;
    }
    // Counts the same cells by brute force, so a walk that ends too early fails as well as one
    // that runs too far.
    for (int cx = 0; cx < 16; ++cx)
        for (int cz = 0; cz < 16; ++cz)
            expected += std::floor(std::sqrt(double(cx * cx + cz * cz))) < 4.0;
    EXPECT_EQ(count, expected);
}

}  // namespace

namespace {

TEST_F(SceneCells, SpawnBlockedCellsAreSetOneByOneAndNeverOutsideTheGrid)
{
    EXPECT_FALSE(scene->IsCellSpawnBlocked(3, 4));
    scene->SetCellSpawnBlocked(3, 4, true);
    EXPECT_TRUE(scene->IsCellSpawnBlocked(3, 4));
    // The swapped pair and the next cell in z catch an index built with x and z exchanged or off
    // by one.
    EXPECT_FALSE(scene->IsCellSpawnBlocked(4, 3));
    EXPECT_FALSE(scene->IsCellSpawnBlocked(3, 5));
    // Besides testing the reset, this leaves the grid without a blocked cell, which the scan at
    // the end of the test relies on.
    scene->SetCellSpawnBlocked(3, 4, false);
    EXPECT_FALSE(scene->IsCellSpawnBlocked(3, 4));

    // One step past each of the four edges. Setting such a cell must do nothing, and asking for it
    // must answer false.
    const int outside[][2] = {{-1, 0}, {0, -1}, {SCENE_GRID_SIZE, 0}, {0, SCENE_GRID_SIZE}};
    for (const auto& cell : outside)
    {
        scene->SetCellSpawnBlocked(cell[0], cell[1], true);
        EXPECT_FALSE(scene->IsCellSpawnBlocked(cell[0], cell[1])) << cell[0] << "," << cell[1];
    }
    // Nor does a coordinate past the edge wrap onto a cell of the next row.
    for (int x = 0; x < SCENE_GRID_SIZE; ++x)
        for (int z = 0; z < SCENE_GRID_SIZE; ++z)
            ASSERT_FALSE(scene->IsCellSpawnBlocked(x, z)) << x << "," << z;
}

}  // namespace
