// The insertion-ordered node set, both kinds: with an index, and with the
// members' places kept in a field of the node; and the scene graph's moved
// set through the nodes' own setters.
#include "SceneTestSupport.h"

#include "core/KernelAlloc.h"

#include <string>
#include <vector>

namespace {

using test::Names;

// Runs an insertion-ordered node set through inserting, erasing, clearing and walking, then
// watches it at work in the scene graph. The first group runs once for each way of finding a
// member, by index or by a place kept in the node, and expects the same results from both. The
// second group moves nodes through their setters, which enter them in the scene's moved set;
// Update passes them on in that order and leaves the set empty. Walked turns a set into names so
// that its order can be compared.
std::vector<std::string> Walked(const NodeSet& set)
{
    std::vector<std::string> names;
    for (SgNode* node : set)
        names.push_back(node->GetName().c_str());
    return names;
}

// Each case runs on a set with an index and on one with places in the node.
class NodeSetTest : public test::SceneTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter picks the kind: true keeps each member's place in the node's m_updatingPlace,
    // false leaves the nodes alone and uses an index.
    NodeSetTest()
        : set(GetParam() ? NodeSet(&SgNode::m_updatingPlace) : NodeSet())
    {
        for (const char* name : {"n0", "n1", "n2", "n3", "n4"})
            nodes.push_back(Add<SgNode>(name));
    }
    SgNode* N(int i) { return nodes[size_t(i)]; }

    NodeSet set;
    std::vector<SgNode*> nodes;
};

TEST_P(NodeSetTest, InsertKeepsFirstOrderAndEraseKeepsTheOthersPlaces)
{
    // The second 3 and the second 1 are already members and keep their first places, which gives
    // 3, 1, 0, 4.
    for (int i : {3, 1, 3, 0, 4, 1})
        set.Insert(N(i));
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_EQ(Walked(set), (std::vector<std::string>{"n3", "n1", "n0", "n4"}));
    EXPECT_TRUE(set.Erase(N(1)));
    EXPECT_FALSE(set.Erase(N(1)));
    EXPECT_FALSE(set.Erase(N(2)));
    EXPECT_FALSE(set.Contains(N(1)));
    EXPECT_TRUE(set.Contains(N(0)));
    EXPECT_EQ(set.Size(), 3u);
    EXPECT_EQ(Walked(set), (std::vector<std::string>{"n3", "n0", "n4"}));
    EXPECT_TRUE(set.Validate());
    // Back in after an erase: at the end.
    EXPECT_TRUE(set.Insert(N(1)));
    EXPECT_EQ(Names(set.Snapshot()), (std::vector<std::string>{"n3", "n0", "n4", "n1"}));
    EXPECT_TRUE(set.Erase(N(3)));
    // The first member has just gone, so Front must pass over the place it left and find n0.
    EXPECT_EQ(set.Front(), N(0));
    EXPECT_TRUE(set.Validate());
}

TEST_P(NodeSetTest, ManyErasuresKeepTheOrderWhileTheHolesCloseUp)
{
    for (SgNode* node : nodes)
        set.Insert(node);
    // Every round takes the first member out and puts it back at the end.
    std::vector<std::string> expected = Walked(set);
    // Each round opens a hole at the front and adds a member at the end, so places would grow
    // without bound if holes were never closed. Five members over 200 rounds turn 40 full circles
    // and end in the starting order.
    for (int round = 0; round < 200; ++round)
    {
        SgNode* first = set.Front();
        ASSERT_TRUE(set.Erase(first));
        ASSERT_TRUE(set.Insert(first));
        expected.push_back(expected.front());
        expected.erase(expected.begin());
        // Checking in each round makes a failure name the round that broke the set.
        ASSERT_TRUE(set.Validate()) << round;
    }
    EXPECT_EQ(Walked(set), expected);
    EXPECT_EQ(set.Size(), nodes.size());
}

TEST_P(NodeSetTest, ClearedOrEmptiedSetHoldsNoneOfItsFormerMembers)
{
    for (SgNode* node : nodes)
        set.Insert(node);
    set.Clear();
    EXPECT_TRUE(set.Empty());
    for (SgNode* node : nodes)
        EXPECT_FALSE(set.Contains(node));
    EXPECT_EQ(set.Front(), nullptr);
    // A former member's old place now holds another node.
    set.Insert(N(4));
    EXPECT_FALSE(set.Contains(N(0)));
    EXPECT_TRUE(set.Erase(N(4)));
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(Walked(set), (std::vector<std::string>{}));
    EXPECT_TRUE(set.Validate());
}

TEST_P(NodeSetTest, WalkSeesANodeInsertedDuringItAndSkipsOneErased)
{
    set.Insert(N(0));
    set.Insert(N(1));
    set.Insert(N(2));
    std::vector<std::string> walked;
    // A range-based for asks for end() once, before the loop. To reach n3, added during the first
    // step, the iterators themselves must notice that the set has grown.
    for (SgNode* node : set)
    {
        walked.push_back(node->GetName().c_str());
        if (node == N(0))
        {
            set.Erase(N(1));
            set.Insert(N(3));
        }
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"n0", "n2", "n3"}));
}

TEST_P(NodeSetTest, ACopiedNodeIsNotAMemberThroughItsOriginalsPlace)
{
    test::BoxNode* box = Add<test::BoxNode>("box");
    set.Insert(box);
    // The clone may carry the place value of its original. Contains and Erase must tell the two
    // apart, or erasing the clone would remove the box.
    SgNode* copy = static_cast<SgNode*>(box->Clone());
    EXPECT_FALSE(set.Contains(copy));
    EXPECT_FALSE(set.Erase(copy));
    EXPECT_TRUE(set.Contains(box));
    delete copy;
}

INSTANTIATE_TEST_SUITE_P(BothIndexes, NodeSetTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The result becomes part of the test's name, where GoogleTest allows
                             // no spaces.
                             return info.param ? "PlaceInNode" : "Index";
                         });

// Counts the kernel's allocations while it lives.
struct KernelAllocationCount
{
    KernelAllocationCount() : saved(g_Kernel->m_allocate)
    {
        s_count = 0;
        s_saved = saved;
        // Installed last: Count forwards to s_saved, which must be set before the first allocation
        // arrives.
        g_Kernel->m_allocate = &Count;
    }
    ~KernelAllocationCount() { g_Kernel->m_allocate = saved; }
    // The kernel holds a plain function pointer, so Count has no object and works on statics. Only
    // one counter may live at a time: a second would save Count itself as the allocator, and Count
    // would then call itself without end.
    static void* Count(size_t size, const char* file, int line)
    {
        ++s_count;
        return s_saved(size, file, line);
    }
    KernelAllocFn saved;
    static KernelAllocFn s_saved;
    static int s_count;
};
KernelAllocFn KernelAllocationCount::s_saved = nullptr;
int KernelAllocationCount::s_count = 0;

class MovedNodesTest : public test::SceneTest
{
};

TEST_F(MovedNodesTest, MovedNodesUpdateInTheOrderTheyFirstMovedAndTheSetEmpties)
{
    SgNode* a = Add<SgNode>("a");
    SgNode* b = Add<SgNode>("b");
    SgNode* c = Add<SgNode>("c");
    // Flushes whatever adding the nodes left pending, so that the set and the record below hold
    // only the moves made here.
    scene->Update();
    landscape->moved.clear();
    b->SetPosition(CVector(10, 0, 0));
    a->SetRotation(Quaternion(0, 1, 0, 0));
    // b moves a second time and keeps its first place, ahead of a.
    b->SetScale(CVector(2, 2, 2));
    c->SetPosition(CVector(0, 0, 5));
    EXPECT_EQ(Walked(scene->m_movedNodes), (std::vector<std::string>{"b", "a", "c"}));
    scene->Update();
    EXPECT_EQ(Names(NodeSet::Nodes(landscape->moved.begin(), landscape->moved.end())),
              (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(scene->m_movedNodes.Empty());
    EXPECT_FLOAT_EQ(b->m_worldPosition.x, 10.0f);
    ExpectValid();
}

TEST_F(MovedNodesTest, ANodeDestroyedAfterMovingLeavesTheSetBeforeTheUpdate)
{
    SgNode* kept = Add<SgNode>("kept");
    SgNode* doomed = Add<SgNode>("doomed");
    // The doomed node moves first, so it stands at the front of the set when it is deleted. If it
    // stayed there, Update would reach a destroyed node.
    doomed->SetPosition(CVector(1, 0, 0));
    kept->SetPosition(CVector(2, 0, 0));
    scene->DeleteNode(doomed);
    EXPECT_EQ(Walked(scene->m_movedNodes), (std::vector<std::string>{"kept"}));
    ExpectValid();
    landscape->moved.clear();
    scene->Update();
    EXPECT_EQ(landscape->moved, (std::vector<SgNode*>{kept}));
}

TEST_F(MovedNodesTest, AWarmFrameOfMovingAndUpdatingNodesMakesNoKernelAllocation)
{
    std::vector<SgNode*> nodes;
    for (int i = 0; i < 50; ++i)
    {
        test::UpdatingNode* node = Add<test::UpdatingNode>(("n" + std::to_string(i)).c_str());
        node->keepGoing = true;
        scene->AddUpdatingNode(node);
        nodes.push_back(node);
    }
    auto frame = [&](int f) {
        for (SgNode* node : nodes)
            node->SetPosition(CVector(float(f), 0, 0));
        scene->UpdateNodes();
        scene->Update();
    };
    // The first frame may allocate while the sets grow to their size; only the frames after it are
    // counted.
    frame(1);
    // Room is made beforehand so that the test nodes' own records need not grow during the counted
    // frames.
    for (auto* node : nodes)
        static_cast<test::UpdatingNode*>(node)->elapsed.reserve(8);
    int allocations = 0;
    {
        // The inner scope puts the kernel's allocator back before the checks run. The last counted
        // frame is 5, the position expected below.
        KernelAllocationCount count;
        for (int f = 2; f < 6; ++f)
            frame(f);
        allocations = KernelAllocationCount::s_count;
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_FLOAT_EQ(nodes.back()->m_worldPosition.x, 5.0f);
    ExpectValid();
}

}  // namespace
