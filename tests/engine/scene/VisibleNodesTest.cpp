// Gathering the visible nodes into the class draw lists and the near list.
#include "VisibleTestSupport.h"

#include "scene/SgSoundSourceNode.h"

#include <algorithm>
#include <utility>

using test::BoxNode;
using test::OtherBoxNode;

namespace {

// A near filter of a fixed radius that records what it was asked and
// refuses the nodes named "refused".
class RecordingFilter : public NearFilter
{
public:
    bool Accept(SgNode* node, float d) override
    {
        // The question is noted before the verdict, so refused nodes show up in asked too. The
        // distance d arrives as a fraction of Radius(): a node 50 units from the camera is asked
        // about with 0.5.
        asked.emplace_back(node->GetName().c_str(), d);
        return node->GetName() != CStr("refused");
    }
    float Radius() override { return 100.0f; }

    std::vector<std::pair<std::string, float>> asked;
};

class GatherTest : public test::VisibleTest
{
protected:
    // A view pyramid of 90° by 90° from (640, 0, 0) along +z: its right
    // plane is x − 640 ≤ z, with the normal (0.7071, 0, −0.7071).
    ConvexVolume Pyramid(const CVector& origin = CVector(640, 0, 0))
    {
        ConvexVolume v;
        v.SetFrustum(origin, CMatrix::Identity(), 90 * kDeg, 90 * kDeg, 1.0f, 100000.0f);
        return v;
    }

    ::SgSoundSourceNode* Sound(const char* name, const CVector& p, SgNode* parent = nullptr)
    {
        // Placing and updating come before linking, since the cells are chosen by where the node
        // then is. Unlike Box, this links a sound into the cells even when it has a parent.
        auto* node = Add<::SgSoundSourceNode>(name, parent);
        node->SetPosition(p);
        scene->Update();
        scene->LinkNodeToCells(node);
        return node;
    }

    const rtClass* BoxClass() { return BoxNode::GetStaticClass(); }
};

TEST_F(GatherTest, NodeLyingInFourCellsIsListedOnce)
{
    // Cells are 128 units wide, so 640 is the border between cells 4 and 5. The box spans 630 to
    // 650 on x and z and so lies in two cells per axis, four in all.
    BoxNode* a = Box<BoxNode>("a", CVector(640, 0, 640), 10);
    ASSERT_TRUE(a->m_cellRect);
    EXPECT_EQ(4, a->m_cellRect->x0);
    EXPECT_EQ(5, a->m_cellRect->x1);
    EXPECT_EQ(4, a->m_cellRect->z0);
    EXPECT_EQ(5, a->m_cellRect->z1);

    MarkAllVisible();
    scene->GatherVisibleNodes(false, everything, true);
    EXPECT_EQ(std::vector<std::string>{"a"}, ClassList(BoxClass()));
    EXPECT_EQ(kFrame, a->m_drawnFrame);
    EXPECT_EQ(kFrame, a->m_testedFrame);
    // Being collected is a state within one gather: the flag is down again afterwards, while the
    // two frame stamps stay.
    EXPECT_FALSE(a->m_collected);
    EXPECT_TRUE(scene->IsCellVisited(4, 4));
    EXPECT_TRUE(scene->IsCellVisited(5, 5));
}

TEST_F(GatherTest, CoarseTestWithTwiceTheRadiusMarksNodesJustOutside)
{
    // Half size 10: radius √300 = 17.32; the distance out of the right
    // plane is 0.7071 × (x − 640 − z).
    float r = std::sqrt(300.0f);
    // 1240 − 640 − 640 = −40, so the centre is 28.3 inside the plane, more than the radius, and
    // the node passes both tests.
    BoxNode* in = Box<BoxNode>("in", CVector(1240, 0, 640), 10);
    // 1.5 radii, or 25.98, out of the plane: within the coarse limit of 34.64, so the node is
    // stamped as tested, but past the exact limit of 17.32, so it is not drawn.
    BoxNode* near = Box<BoxNode>("near", CVector(1280 + 1.5f * r / 0.70710678f, 0, 640), 10);
    // 3 radii, or 51.96, exceeds even the coarse limit, and the node gets no stamp at all.
    BoxNode* far = Box<BoxNode>("far", CVector(1280 + 3.0f * r / 0.70710678f, 0, 640), 10);

    MarkAllVisible();
    ConvexVolume view = Pyramid();
    scene->GatherVisibleNodes(false, view, false);
    EXPECT_EQ(std::vector<std::string>{"in"}, ClassList(BoxClass()));
    EXPECT_EQ(kFrame, in->m_testedFrame);
    EXPECT_EQ(kFrame, near->m_testedFrame);
    EXPECT_EQ(0, near->m_drawnFrame);
    EXPECT_EQ(0, far->m_testedFrame);
}

TEST_F(GatherTest, SoundSourcesAreKeptByTheirAudibleRangeNotByTheVolume)
{
    // The camera is at (650, 0, 650); the volume lies far ahead of it.
    ConvexVolume ahead = Pyramid(CVector(640, 0, 5000));
    // Distances are taken from the camera, not from the volume's origin. 749 is kept and 751
    // refused, which brackets a default range of 750.
    Sound("within", CVector(650 + 749, 0, 650));
    auto* beyond = Sound("beyond", CVector(650, 0, 650 + 751));
    SgNode* speaker = Add<SgNode>("speaker");
    // The range is set on the parent and holds for the sounds below it: 990 now passes and 1010
    // does not.
    int32_t range = 1000;
    speaker->SetPropertyRaw(SGNODE_PROP_AUDIBLE_DISTANCE, &range);
    Sound("far within", CVector(650 + 990, 0, 650), speaker);
    Sound("far beyond", CVector(650, 0, 650 + 1010), speaker);
    // An ordinary node 50 units in front of the camera still has to meet the volume, which starts
    // near z 5000, so it is left out.
    Box<BoxNode>("box", CVector(650, 0, 700), 1);

    MarkAllVisible();
    scene->GatherVisibleNodes(false, ahead, true);
    EXPECT_EQ((std::vector<std::string>{"within", "far within"}), ClassList(::SgSoundSourceNode::GetStaticClass()));
    EXPECT_TRUE(ClassList(BoxClass()).empty());
    EXPECT_EQ(0, beyond->m_drawnFrame);
}

TEST_F(GatherTest, NearNodesGoToTheNearListThroughTheFilter)
{
    auto* filter = new RecordingFilter;
    scene->SetNearFilter(filter);
    BoxNode* near = Box<BoxNode>("near", CVector(650, 0, 700), 1);
    // The flag is what offers a node to the filter. The next node, 60 units away and within the
    // radius, lacks it and goes straight to its class list.
    near->m_nearCulled = true;
    Box<BoxNode>("plain", CVector(650, 0, 710), 1);
    // 110 units from the camera is beyond the radius of 100, so the filter is not asked and the
    // node falls back to its class list.
    Box<BoxNode>("outside", CVector(650, 0, 760), 1)->m_nearCulled = true;
    // At 20 units the filter is asked with 20 / 100 = 0.2. Its refusal also sends the node to the
    // class list, so the node is still drawn.
    Box<BoxNode>("refused", CVector(670, 0, 650), 1)->m_nearCulled = true;

    MarkAllVisible();
    scene->GatherVisibleNodes(false, everything, true);
    EXPECT_EQ(std::vector<std::string>{"near"}, NearList());
    EXPECT_EQ((std::vector<std::string>{"plain", "outside", "refused"}), ClassList(BoxClass()));
    ASSERT_EQ(2u, filter->asked.size());
    EXPECT_EQ("near", filter->asked[0].first);
    EXPECT_NEAR(0.5f, filter->asked[0].second, 1e-4f);
    EXPECT_EQ("refused", filter->asked[1].first);
    EXPECT_NEAR(0.2f, filter->asked[1].second, 1e-4f);
    EXPECT_EQ(kFrame, near->m_drawPass);
    EXPECT_EQ(kFrame, near->m_drawnFrame);
    EXPECT_FALSE(near->m_collected);

    // Without the near test every node goes to its class list.
    filter->asked.clear();
    scene->GatherVisibleNodes(false, everything, false);
    EXPECT_TRUE(NearList().empty());
    EXPECT_EQ((std::vector<std::string>{"near", "plain", "outside", "refused"}), ClassList(BoxClass()));
    EXPECT_TRUE(filter->asked.empty());
}

TEST_F(GatherTest, NodesBeyondTheFiveHundredthNearOneGoToTheirClassList)
{
    scene->SetNearFilter(new RecordingFilter);
    std::vector<BoxNode*> nodes;
    for (int i = 0; i < 501; ++i)
    {
        // All nodes sit 50 units from the camera with the flag raised, so nothing but the length
        // of the near list separates n499 from n500.
        nodes.push_back(Box<BoxNode>(("n" + std::to_string(i)).c_str(), CVector(650, 0, 700), 1));
        nodes.back()->m_nearCulled = true;
    }
    MarkAllVisible();
    scene->GatherVisibleNodes(false, everything, true);
    EXPECT_EQ(500, scene->m_nearCount);
    EXPECT_EQ(std::vector<std::string>{"n500"}, ClassList(BoxClass()));
    // The 501st node keeps a draw pass of −1 because it never entered the near list.
    EXPECT_EQ(-1, nodes[500]->m_drawPass);
    for (BoxNode* node : nodes)
        EXPECT_FALSE(node->m_collected);
}

TEST_F(GatherTest, FullClassListRefusesNodesAndTheirDescendantsBy4355)
{
    std::vector<BoxNode*> fill;
    // 1999 nodes are as many as one class list takes, so the parent made next is the first to be
    // refused.
    for (int i = 0; i < 1999; ++i)
        fill.push_back(Box<BoxNode>(("f" + std::to_string(i)).c_str(), CVector(650, 0, 650), 1));
    BoxNode* parent = Box<BoxNode>("parent", CVector(650, 0, 650), 1);
    // Box does not link a node that has a parent, so the gather reaches the kid by way of its
    // parent. The kid's own class list is empty, so a full list cannot be what keeps it out.
    OtherBoxNode* kid = Box<OtherBoxNode>("kid", CVector(5, 0, 5), 1, parent);
    ASSERT_LT(OtherBoxNode::GetStaticClass()->m_classId, SCENE_CELL_CLASS_LISTS);

    MarkAllVisible();
    scene->GatherVisibleNodes(false, everything, false);
    EXPECT_EQ(1999, scene->m_drawCounts[BoxClass()->m_classId]);
    EXPECT_EQ("f1998", ClassList(BoxClass()).back());
    EXPECT_TRUE(ClassList(OtherBoxNode::GetStaticClass()).empty());
    // The stamp of 0 shows that the walk stopped at the refused parent and did not even test the
    // kid.
    EXPECT_EQ(0, kid->m_testedFrame);

    // With this property on the parent the walk goes on below it, although the parent itself is
    // still refused.
    int32_t descend = 1;
    parent->SetPropertyRaw(SGNODE_PROP_DESCEND_REFUSED, &descend);
    scene->GatherVisibleNodes(false, everything, false);
    EXPECT_EQ(1999, scene->m_drawCounts[BoxClass()->m_classId]);
    EXPECT_EQ(std::vector<std::string>{"kid"}, ClassList(OtherBoxNode::GetStaticClass()));
    for (SgNode* node : {static_cast<SgNode*>(fill.front()), static_cast<SgNode*>(fill.back()),
                         static_cast<SgNode*>(parent), static_cast<SgNode*>(kid)})
        EXPECT_FALSE(node->m_collected) << node->GetName().c_str();
}

TEST_F(GatherTest, ResetOnlyBuildsTheRingsAndClearsTheMask)
{
    Box<BoxNode>("a", CVector(650, 0, 650), 1);
    MarkAllVisible();
    scene->GatherVisibleNodes(false, everything, false);
    ASSERT_EQ(1, scene->m_drawCounts[BoxClass()->m_classId]);
    // A count that no gather produced: if the reset-only call touched the near list, the 3 would
    // be gone.
    scene->m_nearCount = 3;

    SetCamera(CVector(400, 0, 1200));  // cell (3, 9)
    // With the first argument true the call ends before collecting, so the draw lists keep the
    // earlier result in spite of the near test being asked for.
    scene->GatherVisibleNodes(true, everything, true);
    EXPECT_EQ(1, scene->m_drawCounts[BoxClass()->m_classId]);
    EXPECT_EQ(3, scene->m_nearCount);
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z)
            ASSERT_EQ(0, scene->GetVisibleMask(x, z)) << x << " " << z;
    int x = -1, z = -1, visible = -1, ring = -1;
    // Ring 0 starts at the camera's own cell: 400 / 128 = 3.1 and 1200 / 128 = 9.4. Finding (3, 9)
    // there shows that the rings were rebuilt around the new eye.
    ASSERT_TRUE(scene->BeginVisibleCells(0, 1));
    ASSERT_TRUE(scene->NextVisibleCell(x, z, visible, ring));
    EXPECT_EQ(3, x);
    EXPECT_EQ(9, z);
    EXPECT_EQ(0, visible);
    // No nodes stand behind the count of 3, so it goes back to zero before the fixture is taken
    // down.
    scene->m_nearCount = 0;
}

}  // namespace

// Moves empty a cell's class list and fill it again: the gather finds what
// the cells hold after every move, in class order, and nothing that left.
TEST_F(GatherTest, CellsEmptiedAndRefilledByMovesAreGatheredAsTheyNowAre)
{
    BoxNode* a = Box<BoxNode>("a", CVector(640, 0, 640), 10);
    BoxNode* c = Box<BoxNode>("c", CVector(645, 0, 645), 10);
    OtherBoxNode* b = Box<OtherBoxNode>("b", CVector(650, 0, 650), 10);
    MarkAllVisible();
    using Lists = std::pair<std::vector<std::string>, std::vector<std::string>>;
    // The first class can hold two nodes whose order depends on the walk over the cells, so its
    // names are sorted; the second class has one node at most.
    const auto gather = [&] {
        scene->GatherVisibleNodes(false, everything, true);
        Lists lists(ClassList(BoxClass()), ClassList(OtherBoxNode::GetStaticClass()));
        std::sort(lists.first.begin(), lists.first.end());
        return lists;
    };
    EXPECT_EQ(Lists({"a", "c"}, {"b"}), gather());

    // A list that an unlink leaves with nodes in it stays walked.
    scene->UnlinkNodeFromCells(a);
    EXPECT_EQ(Lists({"c"}, {"b"}), gather());
    scene->UnlinkNodeFromCells(b);
    scene->UnlinkNodeFromCells(c);
    EXPECT_EQ(Lists({}, {}), gather());

    // Back into the same cells, and a into cells of its own.
    scene->LinkNodeToCells(b);
    // 310 to 330 lies within cell 2 on both axes (256 to 384). The node c stays unlinked and is
    // therefore missing from the result.
    a->SetPosition(CVector(320, 0, 320));
    scene->Update();
    scene->LinkNodeToCells(a);
    EXPECT_EQ(Lists({"a"}, {"b"}), gather());
    EXPECT_TRUE(scene->IsCellVisited(2, 2));
}
