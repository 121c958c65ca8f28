// Model and effect nodes made by name through a host that hands node
// creation to a game client, on a scene graph of the test's own, and the
// node relink counter.
#include "ModelSceneSupport.h"

#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "scene/SgGameUnitNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class NodeByNameTest : public test::ModelSceneTest
{
protected:
    NodeByNameTest()
    {
        AddModel("dummy");
        AddModel("tank");
    }
    ~NodeByNameTest() override
    {
        for (SgNode* node : made)
            scene->DeleteNode(node);
    }
    SgNode* Keep(SgNode* node)
    {
        if (node)
            made.push_back(node);
        return node;
    }
    template <class T>
    T Property(SgNode* node, int id)
    {
        T value{};
        EXPECT_TRUE(node->GetPropertyRaw(id, &value)) << id;
        return value;
    }

    std::vector<SgNode*> made;
    Object owner;
};

TEST_F(NodeByNameTest, ANamedNodeCarriesItsAnimationOwnerAndScale)
{
    SgNode* node = Keep(CreateSgNodeByName("Tank", 5, CVector(2, 3, 4), &owner, true));
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("SgGameUnitNode", node->GetClassName());
    EXPECT_EQ(1, Property<int32_t>(node, SGNODE_PROP_ITEM_ID));
    EXPECT_EQ(5, Property<int32_t>(node, 8704));
    EXPECT_EQ(reinterpret_cast<intptr_t>(&owner), Property<intptr_t>(node, SGNODE_PROP_OWNER));
    EXPECT_EQ(2.0f, node->GetScale().x);
    EXPECT_EQ(3.0f, node->GetScale().y);
    EXPECT_EQ(4.0f, node->GetScale().z);
    EXPECT_TRUE(node->m_changes & SGNODE_CHANGED_SCALE);
    EXPECT_FALSE(node->GetSaveFlag());
    EXPECT_TRUE(scene->m_updatingNodes.Contains(node));
    EXPECT_TRUE(scene->m_movedNodes.Contains(node));  // the scale told the scene

    SgNode* quiet = Keep(CreateSgNodeByName("dummy", 0, CVector(1, 1, 1), nullptr, false));
    ASSERT_NE(nullptr, quiet);
    EXPECT_EQ(0, Property<int32_t>(quiet, SGNODE_PROP_ITEM_ID));
    EXPECT_EQ(0, Property<intptr_t>(quiet, SGNODE_PROP_OWNER));
    EXPECT_FALSE(scene->m_updatingNodes.Contains(quiet));
    EXPECT_FALSE(quiet->GetSaveFlag());
}

TEST_F(NodeByNameTest, ANameNoServerHoldsMakesNoNode)
{
    test::KernelLog log;
    EXPECT_EQ(nullptr, CreateSgNodeByName("nothing", 0, CVector(1, 1, 1), nullptr, true));
    EXPECT_EQ(nullptr, CreateSgNodeAt("nothing", CVector(1, 2, 3), Quaternion(), true));
    EXPECT_TRUE(log.Contains("Cant find server item for name: 'nothing'"));
    EXPECT_EQ(0u, scene->m_updatingNodes.Size());
}

TEST_F(NodeByNameTest, ANodeAtAPlaceIsLinkedAndOnlyHandedOverWhenAsked)
{
    Quaternion turn(0, 0.6f, 0, 0.8f);
    SgNode* effect = Keep(CreateSgNodeAt("tank", CVector(300, 5, 200), turn, true));
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(300.0f, effect->GetPosition().x);
    EXPECT_EQ(200.0f, effect->GetPosition().z);
    EXPECT_EQ(0.6f, effect->GetRotation().y);
    EXPECT_EQ(0, Property<int32_t>(effect, 8704));
    EXPECT_TRUE(scene->IsNodeLinked(effect));
    EXPECT_TRUE(scene->m_updatingNodes.Contains(effect));
    EXPECT_TRUE(scene->m_selfRemovingNodes.Contains(effect));
    EXPECT_FALSE(effect->m_diesWithParent);

    SgNode* kept = Keep(CreateSgNodeAt("tank", CVector(10, 0, 10), Quaternion(), false));
    ASSERT_NE(nullptr, kept);
    EXPECT_TRUE(scene->IsNodeLinked(kept));
    EXPECT_FALSE(scene->m_selfRemovingNodes.Contains(kept));
    EXPECT_TRUE(kept->m_diesWithParent);
}

TEST_F(NodeByNameTest, TheRelinkCounterStartsAtZeroAndCounts)
{
    uint32_t index = host.statistics.FindOrAdd("node relinks in server");
    host.statistics.GetCounter(index)->value = 17;
    InitNodeRelinkStat();
    StatCounter* counter = host.statistics.Find("node relinks in server");
    ASSERT_NE(nullptr, counter);
    EXPECT_EQ(0u, counter->value);
    EXPECT_EQ(STAT_COUNTER_INT, counter->kind);
    CountNodeRelink();
    CountNodeRelink();
    EXPECT_EQ(2u, counter->value);
}

TEST(NodeRelinkStatTest, NothingWithoutAHost)
{
    ServerHost* previous = SetServerHost(nullptr);
    InitNodeRelinkStat();
    CountNodeRelink();
    EXPECT_EQ(nullptr, CreateSgNodeByName("tank", 0, CVector(1, 1, 1), nullptr, true));
    SetServerHost(previous);
}

}  // namespace
