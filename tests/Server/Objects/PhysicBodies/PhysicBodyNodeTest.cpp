// A physic body's scene node: its life, placement and relinks, visibility,
// the animations it passes down the node tree, and the run-time state.
#include "BodyTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/VehicleGeometry.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::BodyOwner;
using test::PlainBody;

struct PropertyCall
{
    std::string node;
    int id;
    int32_t word;

    bool operator==(const PropertyCall& o) const { return node == o.node && id == o.id && word == o.word; }
};

std::vector<PropertyCall>& Calls()
{
    static std::vector<PropertyCall> calls;
    return calls;
}

// Notes every sequence property set on it (8704, 8708, 8709).
class RecordingNode : public SgAnimatedModelNode
{
public:
    explicit RecordingNode(const char* name) { SetName(CStr(name)); }
    bool SetPropertyRaw(int id, const void* value) override
    {
        if (value && (id == ANODE_PROP_ACTION || id == ANODE_PROP_SEQUENCE || id == ANODE_PROP_ACTION_ONLY))
            Calls().push_back({GetName().c_str(), id, *static_cast<const int32_t*>(value)});
        return SgAnimatedModelNode::SetPropertyRaw(id, value);
    }
};

class BodyNodeTest : public test::BodyLevelTest
{
protected:
    BodyNodeTest()
    {
        AddModel("dummy");
        AddModel("crate");
        records.push_back(test::BoxShape(CVector(1, 1, 1), CVector(0, 0.5f, 0)));
        records.push_back(test::BoxShape(CVector(1, 1, 1), CVector(0, 0.5f, 2)));
        body = new PlainBody;
        body->CreateGeoms(records);
        body->SetModelName("crate");
        owner = AddOwner(CVector(100, 5, 100), body);
        Calls().clear();
    }

    // A recording tree R(A(A1, A2), B(B1)) of the crate, given to the body.
    RecordingNode* GiveTree()
    {
        RecordingNode* root = new RecordingNode("R");
        int32_t item = crateItem;
        root->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        RecordingNode* a = new RecordingNode("A");
        RecordingNode* b = new RecordingNode("B");
        root->AddChild(a);
        root->AddChild(b);
        a->AddChild(new RecordingNode("A1"));
        a->AddChild(new RecordingNode("A2"));
        b->AddChild(new RecordingNode("B1"));
        body->SetNode(root);
        Calls().clear();
        return root;
    }
    // The body's node below a holder under the root, then hidden.
    SgNode* HideUnderHolder()
    {
        body->RebuildNode();
        SgNode* holder = new SgNode;
        scene->GetRoot()->AddChild(holder);
        holder->AddChild(body->GetNode());
        body->SetInvisible();
        return holder;
    }
    void Plays(int action)
    {
        sequence.actionId = action;
        state.m_static = false;
        state.m_sequence = &sequence;
        intptr_t word = reinterpret_cast<intptr_t>(&state);
        body->GetNode()->SetPropertyRaw(1, &word);
    }

    ModelGeomInfos records;
    PlainBody* body = nullptr;
    BodyOwner* owner = nullptr;
    const int crateItem = 1;
    ModelSequence sequence;
    AnimatedModelInstance state;
};

TEST_F(BodyNodeTest, ANodeThatMovedIsLinkedIntoItsNewCellsOnly)
{
    body->RebuildNode();
    SgAnimatedModelNode* node = body->GetNode();
    ASSERT_NE(nullptr, node);
    ASSERT_NE(nullptr, node->m_cellRect);
    EXPECT_EQ(0, node->m_cellRect->x0);
    node->SetPosition(CVector(300, 5, 300));
    DynamicScene::SyncObjectNodes(body);
    ASSERT_TRUE(scene->IsNodeLinked(node));
    EXPECT_EQ(2, node->m_cellRect->x0);
    EXPECT_EQ(2, node->m_cellRect->z0);
}

TEST_F(BodyNodeTest, TheRebuiltNodeShowsTheModelWhereTheModelIs)
{
    body->SetCfg(0);
    body->SetBelong(1007);
    body->RebuildNode();
    SgAnimatedModelNode* node = body->GetNode();
    ASSERT_NE(nullptr, node);
    const CVector origin = body->GetModelOrigin();
    EXPECT_NEAR(origin.x, node->GetPosition().x, 1e-4);
    EXPECT_NEAR(origin.y, node->GetPosition().y, 1e-4);
    intptr_t ownerWord = 0;
    node->GetPropertyRaw(SGNODE_PROP_OWNER, &ownerWord);
    EXPECT_EQ(reinterpret_cast<intptr_t>(static_cast<Object*>(body)), ownerWord);
    int32_t belong = 0;
    node->GetPropertyRaw(SGNODE_PROP_BELONG, &belong);
    EXPECT_EQ(1007, belong);
    EXPECT_TRUE(scene->IsNodeLinked(node));
    EXPECT_TRUE(scene->m_updatingNodes.Contains(node));
    Obj::NodeList nodes;
    body->CollectNodes(nodes);
    EXPECT_EQ((Obj::NodeList{node}), nodes);

    // No model name, no node.
    body->SetModelName(CStr());
    body->RebuildNode();
    EXPECT_EQ(nullptr, body->GetNode());
}

TEST_F(BodyNodeTest, AnActionOutsideTheRangeIsStoredButNotPassedOn)
{
    GiveTree();
    body->SetAnimAction(40, true);
    EXPECT_EQ(40, body->GetAnimAction());
    body->SetEffectAction(-2);
    EXPECT_EQ(-2, body->GetEffectAction());
    EXPECT_TRUE(Calls().empty());
    // The rebuilt node gets 40 again, and again does nothing with it.
    body->RebuildNode();
    ASSERT_NE(nullptr, body->GetNode());
    EXPECT_EQ(0, body->GetNode()->m_action);
    EXPECT_EQ(40, body->GetAnimAction());
}

TEST_F(BodyNodeTest, TheActionPlayingIsOnlyStoredUnlessForced)
{
    GiveTree();
    Plays(3);
    EXPECT_EQ(3, body->GetCurrentAnimation());
    body->SetAnimation(3, false);
    EXPECT_EQ(3, body->GetAnimAction());
    EXPECT_EQ(3, body->GetEffectAction());
    EXPECT_TRUE(Calls().empty());
    body->SetAnimAction(3, false);
    EXPECT_TRUE(Calls().empty());

    // A static state, or none, plays nothing.
    state.m_static = true;
    EXPECT_EQ(-1, body->GetCurrentAnimation());
}

TEST_F(BodyNodeTest, PropertiesReachEveryDescendantParentsFirstFromTheLastPushed)
{
    GiveTree();
    const char* order[] = {"R", "A", "B", "B1", "A1", "A2"};
    struct Case
    {
        int id;
        int32_t word;
    } cases[] = {{ANODE_PROP_ACTION, 5}, {ANODE_PROP_ACTION_ONLY, 6}, {ANODE_PROP_SEQUENCE, 7}};
    body->SetAnimation(5, true);
    body->SetAnimAction(6, false);
    body->SetEffectAction(7);
    std::vector<PropertyCall> expected;
    for (const Case& c : cases)
        for (const char* name : order)
            expected.push_back({name, c.id, c.word});
    EXPECT_EQ(expected, Calls());
    EXPECT_EQ(6, body->GetNode()->m_action);
}

TEST_F(BodyNodeTest, AStoppedAnimationLeavesTheUpdatingSetAndResumesAtTheFrameTime)
{
    body->RebuildNode();
    SgAnimatedModelNode* node = body->GetNode();
    ASSERT_TRUE(scene->m_updatingNodes.Contains(node));
    body->SetNodeInUpdateList(true);
    EXPECT_TRUE(body->IsAnimationStopped());
    EXPECT_FALSE(scene->m_updatingNodes.Contains(node));
    EXPECT_FALSE(node->m_registrations & SGNODE_REGISTERED_UPDATING);

    Timer* timer = g_Kernel->GetTimer();
    const uint32_t saved = timer->m_frameTime;
    timer->m_frameTime = 7340;
    body->SetNodeInUpdateList(false);
    timer->m_frameTime = saved;
    EXPECT_FALSE(body->IsAnimationStopped());
    EXPECT_TRUE(scene->m_updatingNodes.Contains(node));
    EXPECT_EQ(7340, node->m_lastUpdateTime);
}

TEST_F(BodyNodeTest, ANodeOfAnotherKindIsNotKept)
{
    SgNode* plain = new SgNode;
    test::AssertRecorder asserts;
    body->SetNode(plain);
    EXPECT_TRUE(asserts.Saw("IS_KIND_OF( m_Node, SgAnimatedModelNode )"));
    EXPECT_EQ(nullptr, body->GetNode());
    EXPECT_TRUE(body->GetModelName().empty());
    // Handed back to the scene graph, which deletes it.
    EXPECT_TRUE(scene->m_selfRemovingNodes.Contains(plain));
    scene->DeleteNode(plain);

    // A model node is kept, owned, and names the model.
    RecordingNode* root = GiveTree();
    EXPECT_EQ(root, body->GetNode());
    EXPECT_STREQ("crate", body->GetModelName().c_str());
    body->SetNode(nullptr);
    EXPECT_TRUE(body->GetModelName().empty());
}

TEST_F(BodyNodeTest, HiddenTwiceAndShownTheNodeReturnsToItsFirstParentOnce)
{
    SgNode* holder = HideUnderHolder();
    SgAnimatedModelNode* node = body->GetNode();
    EXPECT_FALSE(scene->IsNodeLinked(node));
    EXPECT_EQ(nullptr, node->GetParent());
    EXPECT_EQ(0, holder->GetChildCount());
    for (GeomTransform* geom : body->GetGeoms())
    {
        EXPECT_FALSE(geom->IsEnabled());
        EXPECT_TRUE(OdeLayer::dGeomIsStaticInContacts(geom->GetGeom()));
    }
    EXPECT_FALSE(body->GetFlags() & OBJ_FLAG_UPDATING);

    body->SetInvisible();
    intptr_t saved = 0;
    node->GetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &saved);
    EXPECT_EQ(reinterpret_cast<intptr_t>(holder), saved);

    body->SetVisible();
    EXPECT_EQ(holder, node->GetParent());
    EXPECT_EQ(1, holder->GetChildCount());
    node->GetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &saved);
    EXPECT_EQ(0, saved);
    EXPECT_TRUE(scene->IsNodeLinked(node));
    EXPECT_TRUE(body->GetGeom(0)->IsEnabled());
    EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_UPDATING);
    // The body deletes its node: the holder is only its parent.
    holder->UnlinkChild(node);
}

// A part hidden in an inventory outlives the node it was taken from.
TEST_F(BodyNodeTest, ShownAfterItsFormerParentWentTheNodeIsLinkedWithoutIt)
{
    SgNode* holder = HideUnderHolder();
    SgAnimatedModelNode* node = body->GetNode();
    scene->DeleteNode(holder);

    intptr_t saved = -1;
    node->GetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &saved);
    EXPECT_EQ(0, saved);
    body->SetVisible();
    EXPECT_EQ(nullptr, node->GetParent());
    EXPECT_TRUE(scene->IsNodeLinked(node));
    EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_UPDATING);
}

TEST_F(BodyNodeTest, AfterLoadingAHiddenObjectHasItsNodeBuiltAndHidden)
{
    body->SetFlags(body->GetFlags() & ~uint32_t(OBJ_FLAG_UPDATING));
    body->PostLoadStep2();
    ASSERT_NE(nullptr, body->GetNode());
    EXPECT_FALSE(scene->IsNodeLinked(body->GetNode()));
    EXPECT_FALSE(body->GetGeom(0)->IsEnabled());
}

TEST_F(BodyNodeTest, SeveralMovesInAFrameRelinkTheNodeOnce)
{
    body->RebuildNode();
    const uint32_t before = NodeRelinks();
    for (int i = 0; i < 3; ++i)
        owner->SetPosition(CVector(100.0f + 40 * i, 5, 100));
    EXPECT_TRUE(body->IsNodeDirty());
    level->world.container->FlushNodeUpdates();
    EXPECT_EQ(before + 1, NodeRelinks());
    EXPECT_FALSE(body->IsNodeDirty());
    const CVector origin = body->GetModelOrigin();
    EXPECT_NEAR(origin.x, body->GetNode()->GetPosition().x, 1e-3);

    // An unlinked node stays dirty and is not counted.
    scene->UnlinkNodeFromCells(body->GetNode());
    body->UpdateNodeTransform();
    level->world.container->FlushNodeUpdates();
    EXPECT_EQ(before + 1, NodeRelinks());
    EXPECT_TRUE(body->IsNodeDirty());
}

// A host that never flushes (or flushes rarely) must not see the queue grow
// with every move: the body's one entry waits for the flush, which then
// places the node where the last move left it.
TEST_F(BodyNodeTest, MovesBetweenFlushesQueueTheBodyOnce)
{
    body->RebuildNode();
    ObjContainer& objects = *level->world.container;
    objects.FlushNodeUpdates();
    const uint32_t before = NodeRelinks();
    for (int i = 0; i < 500; ++i)
        owner->SetPosition(CVector(100.0f + 0.1f * float(i), 5, 100));
    EXPECT_EQ(1u, objects.GetQueuedNodeUpdateCount());
    objects.FlushNodeUpdates();
    EXPECT_EQ(0u, objects.GetQueuedNodeUpdateCount());
    EXPECT_EQ(before + 1, NodeRelinks());
    const CVector origin = body->GetModelOrigin();
    EXPECT_NEAR(origin.x, body->GetNode()->GetPosition().x, 1e-3);

    // After the flush the next move queues it again.
    owner->SetPosition(CVector(150, 5, 100));
    EXPECT_EQ(1u, objects.GetQueuedNodeUpdateCount());
    objects.FlushNodeUpdates();
    EXPECT_EQ(before + 2, NodeRelinks());
}

TEST_F(BodyNodeTest, EnabledGeomsAreDrawnOnlyForANodeSeenThisFrame)
{
    body->RebuildNode();
    dGeomDisable(body->GetGeom(1)->GetGeom());
    Timer* timer = g_Kernel->GetTimer();
    body->GetNode()->m_drawnFrame = int32_t(timer->m_frameCount) - 1;
    host.device.Log().Clear();
    body->SyncNode();
    EXPECT_EQ(0u, host.device.Log().Count("PushWorldMatrix"));
    body->GetNode()->m_drawnFrame = int32_t(timer->m_frameCount);
    body->SyncNode();
    EXPECT_EQ(1u, host.device.Log().Count("PushWorldMatrix"));
    EXPECT_EQ(1u, host.device.Log().Count("PopWorldMatrix"));
}

TEST_F(BodyNodeTest, PassingToAnotherMapLogsVisibilityAndDropsTheNode)
{
    body->RebuildNode();
    {
        test::KernelLog log;
        body->SetPassed();
        EXPECT_TRUE(log.Contains("Object is  visible in SetPassed..."));
        EXPECT_EQ(nullptr, body->GetNode());
        EXPECT_TRUE(body->IsPassing());
    }
    body->SetFlags(body->GetFlags() & ~uint32_t(OBJ_FLAG_UPDATING));
    test::KernelLog log;
    body->SetPassed();
    EXPECT_TRUE(log.Contains("Object is NOT visible in SetPassed..."));
}

TEST_F(BodyNodeTest, AReloadedModelBringsItsNodeAndItsShapes)
{
    AnimatedModel& barrel = AddModel("barrel");
    CollisionPrimitive sphere;
    sphere.kind = 1;
    sphere.size = CVector(0.8f, 0, 0);
    sphere.position = CVector(0, 0.8f, 0);
    barrel.m_collisionPrimitives = {sphere};
    body->ReloadModel("barrel");
    ASSERT_NE(nullptr, body->GetNode());
    EXPECT_EQ(2, body->GetNode()->m_itemId);
    EXPECT_EQ(&barrel, body->GetModel());
    ASSERT_EQ(1, body->GetGeomCount());
    ASSERT_NE(nullptr, body->GetGeom(0)->GetInner());
    EXPECT_EQ(dSphereClass, body->GetGeom(0)->GetInner()->GetClass());
    // The new geoms ride on the owner's body.
    EXPECT_EQ(owner->GetBody(), dGeomGetBody(body->GetGeom(0)->GetGeom()));
    PhysicBody::InnerGeomList inner;
    body->CollectInnerGeoms(inner);
    EXPECT_EQ((PhysicBody::InnerGeomList{body->GetGeom(0)->GetInner()}), inner);

    // Rebuilt from the node's item, whatever the model name says.
    body->SetModelName("crate");
    body->RebuildGeomInfos();
    EXPECT_EQ(dSphereClass, body->GetGeom(0)->GetInner()->GetClass());
}

TEST_F(BodyNodeTest, NodeFlagsReachTheNodeOnlyWhileThePhysicsMovesTheOwner)
{
    body->RebuildNode();
    const SequenceList list = {3, 5};
    body->SetNodeFlags(list);
    EXPECT_EQ(list, body->GetNode()->m_sequences);
    owner->SetUpdatingByODE(false);
    body->SetNodeFlags(list);
    EXPECT_TRUE(body->GetNode()->m_sequences.empty());
}

TEST_F(BodyNodeTest, TheNextAnimationIsSetOnTheSharedModelOfTheNode)
{
    // Three sequences for the actions 2, 5 and 7 of a model two bodies
    // show: what one body sets, the other's node plays too.
    AnimatedModel& model = AddModel("dancer");
    model.m_sequences.resize(3);
    for (int16_t& entry : model.m_actionTable)
        entry = -1;
    model.m_actionTable[2] = 0;
    model.m_actionTable[5] = 1;
    model.m_actionTable[7] = 2;
    body->SetModelName(CStr("dancer"));
    body->RebuildNode();
    ASSERT_NE(nullptr, body->GetNode());
    PlainBody* other = new PlainBody;
    other->CreateGeoms(records);
    other->SetModelName(CStr("dancer"));
    AddOwner(CVector(110, 5, 100), other);
    other->RebuildNode();
    ASSERT_EQ(&model, other->GetNode()->GetModel());
    const struct
    {
        int action, next;
        int16_t after[3];  // every sequence's follower afterwards
    } cases[] = {
        {2, 5, {1, -1, -1}},  {7, 2, {1, -1, 0}},  {2, -1, {-1, -1, 0}},
        {7, 32, {-1, -1, 0}}, {32, 5, {-1, -1, 0}}, {-1, 5, {-1, -1, 0}},
        {5, 7, {-1, 2, 0}},   {5, 9, {-1, -1, 0}},  // action 9 has no sequence to follow with
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.action << " -> " << c.next);
        body->SetNextAnimation(c.action, c.next);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.after[i], model.m_sequences[size_t(i)].nextSequence) << "sequence " << i;
    }
    other->SetNextAnimation(5, 2);
    EXPECT_EQ(0, model.m_sequences[1].nextSequence) << "the other body's node shares the model";
}

TEST_F(BodyNodeTest, OrientingABodyAlongADirectionTurnsItsNode)
{
    OrientNodeAlong(body, CVector(0.48f, 0.6f, 0.64f));  // no node yet: nothing
    body->RebuildNode();
    ASSERT_NE(nullptr, body->GetNode());
    OrientNodeAlong(body, CVector(0.48f, 0.6f, 0.64f));
    const Quaternion& q = body->GetNode()->GetRotation();
    EXPECT_NEAR(q.w, 0.9f, 1e-6f);
    EXPECT_NEAR(q.x, -0.3f, 1e-6f);
    EXPECT_NEAR(q.y, 0.3f, 1e-6f);
    EXPECT_NEAR(q.z, 0.1f, 1e-6f);
}

TEST_F(BodyNodeTest, WithoutANodeTheSettersOnlyStore)
{
    struct Case
    {
        bool node;
        int setAnswer, skin;
    } cases[] = {{false, 0, -1}, {true, 1, 0}};  // the crate has one skin at most
    for (const Case& c : cases)
    {
        if (c.node)
            body->RebuildNode();
        EXPECT_EQ(c.setAnswer, body->SetNodeIntProperty(3));
        EXPECT_EQ(c.skin, body->GetNodeIntProperty());
        body->SetCfg(6);
        EXPECT_EQ(6, body->GetCfg());
        EXPECT_EQ(-1, body->GetCurrentAnimation());
        EXPECT_EQ(0, body->GetNodeItemValue());
    }
}

// ---- run-time state

class BodyStateTest : public BodyNodeTest
{
protected:
    BodyStateTest() : doc(g_Kernel->NewXmlDocument()) {}

    // A new "Object" element holding the body's run-time state.
    ref_ptr<XmlNode> Save(PhysicBody& source)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        EXPECT_TRUE(source.SaveRuntimeToXML(doc.get(), element.get()));
        return element;
    }
    static std::vector<std::string> Attributes(XmlNode* element)
    {
        std::vector<std::string> out;
        ref_ptr<XmlAttribute> a(element->NewAttributeCursor());
        for (bool more = element->FirstAttribute(a.get()); more; more = a->Next(a.get()))
            out.push_back(std::string(a->GetName()) + "=" + a->GetValue());
        return out;
    }

    ref_ptr<XmlDocument> doc;
};

TEST_F(BodyStateTest, DefaultsWriteOnlyTheModelName)
{
    ref_ptr<XmlNode> element = Save(*body);
    EXPECT_EQ((std::vector<std::string>{"ModelName=crate"}), Attributes(element.get()));
}

TEST_F(BodyStateTest, EachValueIsWrittenAndRestoredThroughItsSetter)
{
    body->RebuildNode();
    body->SetAnimAction(4, true);
    body->SetEffectAction(9);
    body->SetCfg(2);
    body->SetNodeInUpdateList(true);
    sequence.ticksPerFrame = 40;
    state.m_frame = 3;
    Plays(4);
    ref_ptr<XmlNode> element = Save(*body);
    EXPECT_STREQ("4", element->GetAttribute("AnimAction"));
    EXPECT_STREQ("9", element->GetAttribute("EffectAction"));
    EXPECT_STREQ("2", element->GetAttribute("Cfg"));
    EXPECT_STREQ("1", element->GetAttribute("AnimationIsStopped"));
    EXPECT_STREQ("120", element->GetAttribute("CurAnimTime"));

    PlainBody loaded;
    RecordingNode* root = new RecordingNode("R");
    loaded.SetNode(root);
    Calls().clear();
    ASSERT_TRUE(loaded.LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(4, loaded.GetAnimAction());
    EXPECT_EQ(9, loaded.GetEffectAction());
    EXPECT_EQ(2, loaded.GetCfg());
    EXPECT_TRUE(loaded.IsAnimationStopped());
    EXPECT_EQ(120, loaded.GetAnimationTime());
    EXPECT_STREQ("crate", loaded.GetModelName().c_str());
    // Through the setters: the node heard the actions (forced).
    EXPECT_EQ((std::vector<PropertyCall>{{"R", ANODE_PROP_ACTION_ONLY, 4}, {"R", ANODE_PROP_SEQUENCE, 9}}),
              Calls());

    // Saved again it reads the same: the loaded node is put at the stored
    // time, as the step after loading does.
    intptr_t word = reinterpret_cast<intptr_t>(&state);
    root->SetPropertyRaw(1, &word);
    ref_ptr<XmlNode> again = Save(loaded);
    EXPECT_EQ(Attributes(element.get()), Attributes(again.get()));
}

TEST_F(BodyStateTest, AbsentKeysLeaveTheValuesAsTheyAre)
{
    body->SetAnimAction(3, true);
    body->SetCfg(5);
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    ASSERT_TRUE(body->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(3, body->GetAnimAction());
    EXPECT_EQ(5, body->GetCfg());
    EXPECT_STREQ("crate", body->GetModelName().c_str());
}

TEST_F(BodyStateTest, TheDumpNamesTheBodyItsOwnerAndEachGeom)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "PhysicBody"));
    body->DumpBodyPhysicInfo(doc.get(), element.get());
    EXPECT_STREQ("crate", element->GetAttribute("ModelName"));
    EXPECT_EQ(std::to_string(owner->GetId()), element->GetAttribute("Owner"));
    EXPECT_STREQ("-1", element->GetAttribute("Id"));
    const CVector p = body->GetPosition();
    EXPECT_EQ(std::string(StrFormat("%.3f %.3f %.3f", p.x, p.y, p.z).c_str()), element->GetAttribute("Position"));
    int geoms = 0;
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = element->FirstChild(child.get(), "Geom"); more; more = child->NextSibling(child.get(), "Geom"))
        geoms += child->GetAttribute("Position") != nullptr;
    EXPECT_EQ(2, geoms);
}

}  // namespace
