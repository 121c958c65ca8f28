// The scene graph: construction and its shaders, the node sets, hand-over
// and deletion, per-frame updates, look-ups and the dump.
#include "SceneTestSupport.h"

#include "support/TestSupport.h"

#include <cmath>

namespace {

using test::BoxNode;
using test::Names;
using test::UpdatingNode;

// Follows scene nodes from creation to deletion and checks the sets that the scene keeps about
// them. Releasing a node or scheduling its deletion only records it; a later Update or
// DeleteScheduledNodes destroys it. A destroyed node has to leave every set and cell, or the next
// pass would touch freed memory. After a deletion the tests therefore search by name and do not
// use their old pointers. The clock stands at 1000 until SetTime moves it, and the construction
// tests build a second scene on the fixture's device to read its call log.
class SceneGraphTest : public test::SceneTest
{
};

// Global because the handler below is a plain function with no room for a context pointer. It
// keeps growing until a test clears it.
std::vector<std::string> g_appAsserts;

void RecordAppAssert(const CStr& location, const CStr& expression)
{
    g_appAsserts.push_back(std::string(location.c_str()) + " " + expression.c_str());
}

// The device calls of one construction, as the file and the call name.
std::vector<std::string> ConstructionCalls(const CallLog& log)
{
    // Keeps the order of the log and passes over every other call, so a test can compare the full
    // sequence without listing unrelated device work.
    std::vector<std::string> calls;
    for (const RecordedCall& call : log.Calls())
    {
        if (call.name == "LoadShader" || call.name == "LoadShaderProgram" || call.name == "CreateTexture")
            calls.push_back(call.name + " " + call.Text(0));
        else if (call.name == "ShaderEffect::PrepareEffect")
            calls.push_back("PrepareEffect " + std::to_string(call.Int(1)));
        else if (call.name == "SetTextureState")
            calls.push_back("SetTextureState " + std::to_string(call.Int(1)) + " " + std::to_string(int(call.Float(2))));
    }
    return calls;
}

TEST_F(SceneGraphTest, ConstructionLoadsShadersAndTexturesInOrder)
{
    // The fixture has a scene of its own, so the log is emptied to leave only the calls of the
    // second one.
    host.device.Log().Clear();
    SceneGraph second;
    // The order is part of the check. The shadow textures come after the projector, light and
    // sprite shaders and before the shadow shaders, and the contour shader is loaded last.
    const std::vector<std::string> expected = {
        "LoadShader data/shaders/roadProjector.fx", "PrepareEffect 1",
        "LoadShader data/shaders/lsProjector.fx", "PrepareEffect 1",
        "LoadShader data/shaders/objectProjector.fx", "PrepareEffect 1",
        "LoadShader data/shaders/treeProjector.fx", "PrepareEffect 1",
        "LoadShader data/shaders/lsLight.fx", "PrepareEffect 1",
        "LoadShader data/shaders/roadLight.fx", "PrepareEffect 1",
        "LoadShader data/shaders/objectlight.fx", "PrepareEffect 1",
        "LoadShader data/shaders/treeLight.fx", "PrepareEffect 1",
        "LoadShader data/shaders/roadSprite.fx", "PrepareEffect 1",
        "CreateTexture $TexShadow", "CreateTexture $DetTexShadow", "CreateTexture $TexBlurShadow",
        "SetTextureState 0 5",
        "LoadShader data/shaders/lsShadows.fx", "PrepareEffect 1",
        "LoadShader data/shaders/roadShadows.fx", "PrepareEffect 1",
        "LoadShader data/shaders/lsDetailedShadows.fx", "PrepareEffect 1",
        "LoadShader data/shaders/roadDetailedShadows.fx", "PrepareEffect 1",
        "LoadShader data/shaders/shadow.fx", "PrepareEffect 1",
        "LoadShader data/shaders/blurShadow.fx", "PrepareEffect 1",
        "LoadShaderProgram data/shaders/grassShadows.vs", "LoadShaderProgram data/shaders/grassShadows.ps",
        "LoadShader data/shaders/contour.fx", "PrepareEffect 1",
    };
    EXPECT_EQ(ConstructionCalls(host.device.Log()), expected);
    // Find returns the first match, which is $TexShadow; the other two textures are checked by
    // name only.
    const RecordedCall* texture = host.device.Log().Find("CreateTexture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Int(1), 512);
    EXPECT_EQ(texture->Int(3), 6);
    // The index counts from zero, so 1 is the second program loaded, the pixel shader.
    const RecordedCall* ps = host.device.Log().Find("LoadShaderProgram", 1);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->Text(1), "GrassPS");
    EXPECT_EQ(ps->Int(2), 3);
    EXPECT_TRUE(second.Validate());
}

TEST_F(SceneGraphTest, MissingContourShaderAssertsAndConstructionGoesOn)
{
    host.device.FailLoad("data/shaders/contour.fx");
    g_appAsserts.clear();
    // The kernel outlives this test, so its handler is saved here and put back after the inner
    // block.
    Kernel::AssertionHandler previous = g_Kernel->m_appAssertHandler;
    g_Kernel->m_appAssertHandler = RecordAppAssert;
    {
        // Lives in a block of its own so that it is also destroyed while the recorder is
        // installed. An assertion raised by the destructor, with the contour shader null, would
        // show up in the list compared at the end.
        SceneGraph second;
        EXPECT_EQ(second.m_contourShader, nullptr);
        EXPECT_NE(second.m_shadowShader, nullptr);
        EXPECT_TRUE(second.GetRoot()->m_isRoot);
        EXPECT_NE(second.GetNearFilter(), nullptr);
        EXPECT_TRUE(second.Validate());
    }
    g_Kernel->m_appAssertHandler = previous;
    EXPECT_EQ(g_appAsserts, std::vector<std::string>{"engine\\scene\\SceneGraph:154 m_contourShader"});
}

TEST_F(SceneGraphTest, DestructionReleasesEveryShaderAndTexture)
{
    host.device.Log().Clear();
    { SceneGraph second; }
    // The counts match what construction loads: 16 effects, 2 shader programs and 3 textures. A
    // resource added to the constructor has to raise the number here too.
    EXPECT_EQ(host.device.Log().Count("ShaderEffect::Release"), 16u);
    EXPECT_EQ(host.device.Log().Count("ShaderProgram::Release"), 2u);
    EXPECT_EQ(host.device.Log().Count("ReleaseTexture"), 3u);
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

TEST_F(SceneGraphTest, ReleasedNodeWithoutChildrenGoesAtTheNextUpdate)
{
    SgNode* node = Add<SgNode>("effect");
    SgNode* child = Add<SgNode>("part", node);
    // Releasing marks the node and its descendants as finishing but destroys nothing yet, so both
    // pointers can still be read until the next update.
    scene->ReleaseNode(node);
    EXPECT_FALSE(node->m_diesWithParent);
    EXPECT_FALSE(node->GetSaveFlag());
    EXPECT_TRUE(node->m_finishing);
    EXPECT_TRUE(child->m_finishing);
    ExpectValid();
    scene->Update();
    // Both pointers are dangling now, which is why the node is searched by name.
    EXPECT_EQ(scene->FindNodeByName("effect"), nullptr);
    EXPECT_TRUE(scene->m_selfRemovingNodes.Empty());
    ExpectValid();
}

TEST_F(SceneGraphTest, ReleasedNodeWaitsForAnUnfinishedDescendant)
{
    SgNode* node = Add<SgNode>("effect");
    SgNode* mid = Add<SgNode>("mid", node);
    BoxNode* particles = Add<BoxNode>("particles", mid);
    // Sits two levels below the released node, so the scene has to ask the whole subtree and not
    // only the direct children.
    particles->finished = false;
    scene->ReleaseNode(node);
    for (int frame = 0; frame < 3; ++frame)
    {
        scene->Update();
        EXPECT_EQ(scene->FindNodeByName("effect"), node);
        ExpectValid();
    }
    particles->finished = true;
    scene->Update();
    EXPECT_EQ(scene->FindNodeByName("effect"), nullptr);
    ExpectValid();
}

TEST_F(SceneGraphTest, UnreleasedNodeStaysAndLosesItsFinishingMark)
{
    SgNode* node = Add<SgNode>("kept");
    SgNode* child = Add<SgNode>("c", node);
    scene->ReleaseNode(node);
    // Takes back the release before any update has run. The finishing mark must leave the child as
    // well, and the update that follows must not delete the node.
    scene->UnreleaseNode(node);
    EXPECT_FALSE(node->m_finishing);
    EXPECT_FALSE(child->m_finishing);
    scene->Update();
    EXPECT_EQ(scene->FindNodeByName("kept"), node);
    ExpectValid();
}

TEST_F(SceneGraphTest, ScheduledDeletionWaitsForItsTime)
{
    SgNode* never = Add<SgNode>("never");
    SgNode* later = Add<SgNode>("later");
    SgNode* past = Add<SgNode>("past");
    // Released too, with a child still playing: only the schedule can
    // delete it in this update.
    Add<BoxNode>("playing", past)->finished = false;
    // A time of 0 means that no update deletes the node; it stays scheduled until it is cancelled
    // or DeleteScheduledNodes runs.
    scene->ScheduleNodeDeletion(never, 0);
    scene->ScheduleNodeDeletion(later, 5000);
    // 999 is already past at the clock's 1000, so the very next update deletes the node, together
    // with its unfinished child.
    scene->ScheduleNodeDeletion(past, 999);
    scene->ReleaseNode(past);
    ExpectValid();
    scene->Update();  // now 1000
    EXPECT_EQ(scene->FindNodeByName("never"), never);
    EXPECT_EQ(scene->FindNodeByName("later"), later);
    EXPECT_EQ(scene->FindNodeByName("past"), nullptr);
    EXPECT_EQ(scene->FindNodeByName("playing"), nullptr);
    EXPECT_TRUE(scene->m_selfRemovingNodes.Empty());
    EXPECT_EQ(Names(scene->m_scheduledNodes.Snapshot()), (std::vector<std::string>{"never", "later"}));
    ExpectValid();
    SetTime(5001);
    scene->Update();
    EXPECT_EQ(scene->FindNodeByName("later"), nullptr);
    // The entry with time 0 has outlasted an update at 5001 and leaves the set only through this
    // call.
    scene->CancelNodeDeletion(never);
    EXPECT_TRUE(scene->m_scheduledNodes.Empty());
    ExpectValid();
}

TEST_F(SceneGraphTest, DeleteScheduledNodesDestroysANestedPairOnce)
{
    SgNode* parent = Add<SgNode>("parent");
    SgNode* child = Add<SgNode>("child", parent);
    SgNode* other = Add<SgNode>("other");
    // The child comes first: destroying it leaves the parent scheduled.
    scene->ScheduleNodeDeletion(child, 0);
    scene->ScheduleNodeDeletion(other, 0);
    scene->ScheduleNodeDeletion(parent, 0);
    // Ignores the times: all three nodes were scheduled with 0, which Update would leave alone,
    // and all of them go.
    scene->DeleteScheduledNodes();
    EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0);
    EXPECT_TRUE(scene->m_scheduledNodes.Empty());
    ExpectValid();

    // The parent first: the child goes with it and is not destroyed again
    // (ASan reports a second destroy).
    parent = Add<SgNode>("parent");
    child = Add<SgNode>("child", parent);
    scene->ScheduleNodeDeletion(parent, 0);
    scene->ScheduleNodeDeletion(child, 0);
    // A released child normally outlives its parent by moving to the root. Here it is scheduled as
    // well, so it must still be gone after the pass, and from the self-removing set too.
    scene->ReleaseNode(child);
    scene->DeleteScheduledNodes();
    EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0);
    EXPECT_TRUE(scene->m_scheduledNodes.Empty());
    EXPECT_TRUE(scene->m_selfRemovingNodes.Empty());
    ExpectValid();
}

TEST_F(SceneGraphTest, NodeDestroyedWithItsParentLeavesEverySetAndCell)
{
    SgNode* parent = Add<SgNode>("parent");
    BoxNode* child = Add<BoxNode>("child", parent);
    UpdatingNode* grandchild = Add<UpdatingNode>("grandchild", child);
    child->SetPosition(CVector(300, 0, 300));  // in the moved set
    scene->Update();
    scene->LinkNodeToCells(child);
    // This call and the next two put nodes below the parent into the updating, outlined and
    // scheduled sets, so deleting the parent has to clean up after descendants and not only after
    // itself.
    scene->AddUpdatingNode(grandchild);
    scene->AddContouredNode(child, 1, 1);
    scene->ScheduleNodeDeletion(child, 50000);
    // The update above has dealt with the first move, so a second one is needed to have the child
    // waiting in the moved set when its parent is deleted.
    child->SetPosition(CVector(310, 0, 300));
    ExpectValid();
    // DeleteNode sets the pointer it is given to null. The copy shows that, while parent itself
    // keeps the old address and must not be used again.
    SgNode* doomed = parent;
    scene->DeleteNode(doomed);
    EXPECT_EQ(doomed, nullptr);
    for (const NodeSet* set : {&scene->m_updatingNodes, &scene->m_scheduledNodes, &scene->m_selfRemovingNodes,
                               &scene->m_outlinedNodes, &scene->m_movedNodes})
        EXPECT_TRUE(set->Empty());
    // The child was linked at (300, 300), and 300 / 128 is 2.3, hence cell (2, 2).
    EXPECT_TRUE(scene->GetCell(2, 2).lists[BoxNode::GetStaticClass()->m_classId].empty());
    // Every pass walks the sets; none may touch the destroyed nodes.
    scene->UpdateNodes();
    scene->Update();
    scene->DeleteScheduledNodes();
    ExpectValid();
}

TEST_F(SceneGraphTest, ReleasedChildOutlivesItsParentAtItsWorldPlace)
{
    SgNode* parent = Add<SgNode>("parent");
    parent->SetPosition(CVector(200, 0, 100));
    float s = std::sqrt(0.5f);
    // A quarter turn about the y axis. It takes the child's offset (10, 0, 0) to (0, 0, -10), so
    // the child stands at z = 100 - 10 = 90 in the world.
    parent->SetRotation(Quaternion(0, s, 0, s));
    BoxNode* child = Add<BoxNode>("child", parent);
    BoxNode* grandchild = Add<BoxNode>("grandchild", child);
    child->SetPosition(CVector(10, 0, 0));
    scene->Update();
    scene->GetRoot()->UpdateXForms(false, true);
    CVector world = child->m_worldPosition;
    EXPECT_NEAR(world.x, 200.0f, 1e-4f);
    EXPECT_NEAR(world.z, 90.0f, 1e-4f);
    scene->ReleaseNode(child);
    // Set to unfinished so that the child is not removed by the first update after the hand-over,
    // and its new place can be checked.
    grandchild->finished = false;
    ExpectValid();

    SgNode* doomed = parent;
    scene->DeleteNode(doomed);
    ASSERT_EQ(scene->FindNodeByName("child"), child);
    EXPECT_EQ(child->GetParent(), scene->GetRoot());
    // By now the grandchild has been told to finish exactly once and the released child itself not
    // at all.
    EXPECT_EQ(grandchild->finishes, 1);
    EXPECT_EQ(child->finishes, 0);
    // After the hand-over the child has to be in these sets and in the grid: the first set gets it
    // deleted later, the others keep it updated and findable by cell until then.
    EXPECT_TRUE(scene->m_selfRemovingNodes.Contains(child));
    EXPECT_TRUE(scene->m_updatingNodes.Contains(child));
    EXPECT_TRUE(scene->IsNodeLinked(child));
    ExpectValid();
    scene->Update();
    // The root has neither the parent's offset nor its turn, so both must have gone into the
    // child's own transform; otherwise it would jump to (10, 0, 0) in this update.
    EXPECT_NEAR(child->m_worldPosition.x, world.x, 1e-4f);
    EXPECT_NEAR(child->m_worldPosition.z, world.z, 1e-4f);
    EXPECT_NEAR(child->m_worldRotation.y, s, 1e-4f);
    ExpectValid();
    // The unfinished grandchild was all that kept the child alive, so the next update removes
    // both.
    grandchild->finished = true;
    scene->Update();
    EXPECT_EQ(scene->FindNodeByName("child"), nullptr);
    ExpectValid();
}

TEST_F(SceneGraphTest, UpdateNodesPassesOneHundredFirstThenTheElapsedTime)
{
    UpdatingNode* a = Add<UpdatingNode>("a");
    UpdatingNode* late = Add<UpdatingNode>("late");
    a->keepGoing = true;
    late->keepGoing = true;
    // The calls before 1500 skip this node, so its first update comes at 1600.
    late->m_updateFrom = 1500;
    scene->AddUpdatingNode(a);
    scene->AddUpdatingNode(late);
    scene->UpdateNodes();  // 1000
    SetTime(1600);
    scene->UpdateNodes();
    SetTime(1640);
    scene->UpdateNodes();
    // The first update has no earlier time to measure from and passes 100. After that it is the
    // difference: 1600 - 1000 = 600, then 1640 - 1600 = 40.
    EXPECT_EQ(a->elapsed, (std::vector<int>{100, 600, 40}));
    // The first call it takes part in passes 100 again, not the 600 since the scene's last pass,
    // so the time is kept per node.
    EXPECT_EQ(late->elapsed, (std::vector<int>{100, 40}));
    ExpectValid();
}

TEST_F(SceneGraphTest, SetsKeepFirstInsertionOrder)
{
    std::vector<SgNode*> nodes;
    for (const char* name : {"n0", "n1", "n2", "n3"})
        nodes.push_back(Add<SgNode>(name));
    // Nodes 0 and 2 are added twice. The second insertion must neither duplicate them nor move
    // them to the end, which gives n2, n0, n3, n1.
    for (int i : {2, 0, 3, 0, 1, 2})
        scene->AddUpdatingNode(nodes[static_cast<size_t>(i)]);
    EXPECT_EQ(Names(scene->m_updatingNodes.Snapshot()), (std::vector<std::string>{"n2", "n0", "n3", "n1"}));
    scene->AddContouredNode(nodes[1], 0xFF00FF00, 0.25f);
    EXPECT_TRUE(nodes[1]->m_outlined);
    EXPECT_EQ(nodes[1]->m_outlineColour, 0xFF00FF00u);
    scene->RemoveContouredNode(nodes[1]);
    EXPECT_FALSE(nodes[1]->m_outlined);
    // A null node is ignored and must not end up in the set as an entry.
    scene->AddContouredNode(nullptr, 0, 0);
    EXPECT_TRUE(scene->m_outlinedNodes.Empty());
    ExpectValid();
}

TEST_F(SceneGraphTest, ClearDetachesAHeldChildAndDestroysTheRest)
{
    SgNode* held = Add<SgNode>("held");
    // The extra reference decides the node's fate in Clear: it is detached and stays valid, while
    // nodes held only by the scene are destroyed.
    held->AddRef();
    BoxNode* linked = Add<BoxNode>("linked");
    linked->SetPosition(CVector(64, 0, 64));
    scene->Update();
    scene->LinkNodeToCells(linked);
    SgNode* released = Add<SgNode>("released", linked);
    scene->ReleaseNode(released);  // would move to the root outside Clear
    scene->AddUpdatingNode(held);
    ExpectValid();
    scene->Clear();
    EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0);
    // Readable after Clear only because of the reference taken above. The parent must be null,
    // since the node no longer belongs to the tree.
    EXPECT_EQ(held->GetParent(), nullptr);
    EXPECT_TRUE(scene->m_updatingNodes.Empty());
    EXPECT_TRUE(scene->m_selfRemovingNodes.Empty());
    EXPECT_TRUE(scene->GetCell(0, 0).lists[BoxNode::GetStaticClass()->m_classId].empty());
    ExpectValid();
    // Gives back the test's own reference; without it the detached node would leak.
    held->Release();
}

TEST_F(SceneGraphTest, PathsFindNodesAgainOnlyWhenReversed)
{
    SgNode* a = Add<SgNode>("a");
    SgNode* b = Add<SgNode>("b", a);
    SgNode* c = Add<SgNode>("c", b);
    Add<SgNode>("c");  // a root child of the same name, found first by name
    NodePath path;
    // The path starts at the node and climbs, giving c, b, a. The root is left out.
    scene->GetNodePath(c, path);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0], "c");
    EXPECT_EQ(path[2], "a");
    // The look-up descends from the top, so it needs the topmost name first. The path as
    // GetNodePath returns it would begin at the root child c, which has no child b, and so finds
    // nothing.
    NodePath reversed(path.rbegin(), path.rend());
    EXPECT_EQ(scene->FindNodeByPath(reversed), c);
    EXPECT_EQ(scene->FindNodeByPath(path), nullptr);
    // A path of one name reads the same both ways, so a child of the root can be found without
    // reversing.
    NodePath single;
    scene->GetNodePath(a, single);
    EXPECT_EQ(scene->FindNodeByPath(single), a);
    // Both nodes named c match. The nested one is returned because the whole subtree of a is
    // searched before the root's second child.
    EXPECT_EQ(scene->FindNodeByName("c"), c);  // depth first, parents first
    EXPECT_EQ(scene->FindNodeByName("root"), scene->GetRoot());
    EXPECT_EQ(scene->FindNodeByName("none"), nullptr);
}

TEST_F(SceneGraphTest, DumpWritesOneLinePerNodeThroughASafeWrite)
{
    SgNode* a = Add<SgNode>("a");
    a->SetPosition(CVector(1, 2, 3));
    Add<SgNode>("b", a);
    test::TempDir dir;
    std::string file = dir.file("dump.txt");
    scene->DumpToFile(file.c_str());
    // Parents come before their children, and positions are relative to the parent: b shows zeros
    // although a stands at (1, 2, 3).
    EXPECT_EQ(test::ReadFile(file), "root pos(0.000 0.000 0.000) rot(0.0000 0.0000 0.0000 1.0000) \n"
                                    "a pos(1.000 2.000 3.000) rot(0.0000 0.0000 0.0000 1.0000) \n"
                                    "b pos(0.000 0.000 0.000) rot(0.0000 0.0000 0.0000 1.0000) \n");
    // The directory does not exist, so the file cannot be opened, and the dump reports this by
    // returning 0.
    EXPECT_EQ(scene->DumpToFile((dir.file("missing") + "/dump.txt").c_str()), 0);
}

TEST_F(SceneGraphTest, NearFilterIsReplacedOnlyByAnotherFilter)
{
    NearFilter* original = scene->GetNearFilter();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->Radius(), 30.0f);
    EXPECT_TRUE(original->Accept(scene->GetRoot(), 0.5f));
    // Null is ignored and the present filter stays, so the scene has a filter at all times and its
    // users need no null check.
    scene->SetNearFilter(nullptr);
    EXPECT_EQ(scene->GetNearFilter(), original);
    // Its radius of 5 differs from the default 30, so the last check can tell which filter is
    // installed.
    struct Refuse : NearFilter
    {
        bool Accept(SgNode*, float) override { return false; }
        float Radius() override { return 5; }
    };
    scene->SetNearFilter(new Refuse);
    EXPECT_EQ(scene->GetNearFilter()->Radius(), 5.0f);
}

}  // namespace
