// The animated models server's node services: instances and effect lists,
// the queries and parameters, the merge of attached effects and the
// per-frame update.
#include "AnimatedModelsTestSupport.h"

#include "models/AnimatedModelInstance.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ModelLinkRecord.h"

#include <gtest/gtest.h>

namespace {

// These are indices into the action table of an item, whose valid range is 0 to 31, and they must
// agree with the server's own numbering of the action names. BLOCK1 is not in the fixture's list
// and stands for an action without data.
const int STAND1 = 0;
const int MOVE1 = 2;
const int ATTACK1 = 4;
const int BLOCK1 = 10;

// Loads three items whose indices the tests use directly: "unit" at 0 carries the attached
// effects, "blob" at 1 is a composite model from the same file, and "still" at 2 has no sequences.
// Tests add nodes for these items, drive them through SetItemParam, QueryItem and UpdateItem, and
// look at the instance and effect list that the server hangs on each node.
class AnimatedModelsNodes : public test::AnimServerTest
{
protected:
    AnimatedModelsNodes()
    {
        EXPECT_TRUE(test::WriteDraftModel(Path("unit.sam")));
        EXPECT_TRUE(test::WriteDraftModel(Path("still.sam"), 2, false));
        // STAND1 and ATTACK1 both put fx100 on bone 3 and differ in their second effect. The merge
        // tests rely on this overlap: one effect is kept while the other is exchanged.
        std::string unit = "<model id=\"unit\" file=\"" + Path("unit.sam") + "\" trans=\"1\" useImpostors=\"1\">"
                           "<action name=\"STAND1\" skin=\"0\" cfg=\"0\">"
                           "<lp id=\"b3\" effect_id=\"fx100\" restartOnAnimationChange=\"1\"/>"
                           "<lp id=\"b5\" effect_id=\"fx200\"/></action>"
                           "<action name=\"ATTACK1\" startAttackFrame=\"2\">"
                           "<lp id=\"b7\" effect_id=\"fx300\" ImmediateRemove=\"0\"/>"
                           "<lp id=\"b3\" effect_id=\"fx100\"/></action>"
                           "<action name=\"MOVE1\"><lp id=\"b2\" effect_id=\"fx400\"/>"
                           "<lp id=\"b1\" effect_id=\"unresolved\"/></action>"
                           "</model>\n";
        std::string blob = "<model id=\"blob\" file=\"" + Path("unit.sam") + "\" composite=\"1\"/>\n";
        std::string still = "<model id=\"still\" file=\"" + Path("still.sam") + "\"/>\n";
        std::string list = WriteList("list.xml", unit + blob + still);
        Load({"unit", "blob", "still"}, list);
        // The ids have to be known before PostLoad, which resolves the effect names. "unresolved"
        // is left out so that its record is removed there.
        animHost.effectIds = {{"fx100", 100}, {"fx200", 200}, {"fx300", 300}, {"fx400", 400}};
        server->PostLoad();
    }

    // The server keeps its data for a node in two user slots as raw values: the instance in slot 0
    // and the effect list in slot 1. Either can be null, so tests check before they follow the
    // pointer.
    AnimatedModelInstance* InstanceOf(SgNode* node) { return reinterpret_cast<AnimatedModelInstance*>(node->m_userSlots[0]); }
    AttachedEffectList* ListOf(SgNode* node) { return reinterpret_cast<AttachedEffectList*>(node->m_userSlots[1]); }

    // Wraps the node, action and sequence list in the record that the server expects and addresses
    // it to the item the node currently has.
    bool Param(SgNode* node, int code, int32_t action, const SequenceList* list = nullptr)
    {
        SequenceParamRecord record{node, action, list};
        return server->SetItemParam(node->m_itemId, code, &record);
    }

    // "bone:name" of each attached effect, in list order.
    std::vector<std::string> Effects(SgNode* node)
    {
        std::vector<std::string> out;
        for (const AttachedEffectEntry& e : ListOf(node)->m_entries)
            out.push_back(std::to_string(e.bone) + ":" + e.node->GetName().c_str());
        return out;
    }

    // Reads the scene tree, whereas Effects reads the server's own list. The two differ once an
    // effect is left to run out or the node is removed from the server.
    std::vector<std::string> ChildNames(SgNode* node)
    {
        std::vector<std::string> out;
        for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
            out.push_back(child->GetName().c_str());
        return out;
    }
};

TEST_F(AnimatedModelsNodes, ANodeGetsAnInstanceAListAndAnUpdate)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    AnimatedModelInstance* instance = InstanceOf(node);
    ASSERT_TRUE(instance);
    EXPECT_EQ(Item(0)->m_models[0], instance->GetModel());
    // The model has sequences, so the instance is animated and the node is entered among those
    // updated each frame.
    EXPECT_FALSE(instance->IsStatic());
    ASSERT_TRUE(ListOf(node));
    EXPECT_TRUE(ListOf(node)->m_entries.empty());
    EXPECT_TRUE(scene->m_updatingNodes.Contains(node));
    EXPECT_TRUE(node->m_nearCulled);  // "trans" 1
    EXPECT_TRUE(node->m_upright);     // "useImpostors" 1

    // Taking another item frees the first instance and list.
    int32_t still = 2;
    // Item 2 has no sequences, so the node must leave the update set. Both flags taken from the
    // first item are cleared as well, since "still" has neither attribute.
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &still);
    EXPECT_NE(nullptr, InstanceOf(node));
    EXPECT_TRUE(InstanceOf(node)->IsStatic());
    EXPECT_FALSE(scene->m_updatingNodes.Contains(node));
    EXPECT_FALSE(node->m_nearCulled);
    EXPECT_FALSE(node->m_upright);

    // Removal frees the instance and the list and sets both slots to null, which later calls rely
    // on to recognise a node without data.
    server->OnNodeRemoved(node);
    EXPECT_EQ(nullptr, InstanceOf(node));
    EXPECT_EQ(nullptr, ListOf(node));
    ExpectValid();
}

TEST_F(AnimatedModelsNodes, ANodeWithoutItemGetsAnUnboundStaticInstanceOnly)
{
    // The node is added without ever getting an item id. It still receives an instance, so code
    // that reads slot 0 finds an object, though one without a model.
    SgAnimatedModelNode* node = Add<SgAnimatedModelNode>("none");
    AnimatedModelInstance* instance = InstanceOf(node);
    ASSERT_TRUE(instance);
    EXPECT_EQ(nullptr, instance->GetModel());
    EXPECT_TRUE(instance->IsStatic());
    EXPECT_EQ(nullptr, ListOf(node));
    EXPECT_FALSE(scene->m_updatingNodes.Contains(node));
    // Adding again (as a node that did not remove itself would) leaks nothing.
    server->OnNodeAdded(node);
    EXPECT_NE(nullptr, InstanceOf(node));
}

TEST_F(AnimatedModelsNodes, TheBoxOfACompositeModelFollowsTheInstance)
{
    SgAnimatedModelNode* plain = AddModelNode("plain", 0);
    SgAnimatedModelNode* blob = AddModelNode("blob", 1);
    // Both items come from the same file but have their own model objects, so changing this box
    // does not affect the blob.
    AnimatedModel* model = Item(0)->m_models[0];
    model->m_boxMin = CVector(-1, -2, -3);
    model->m_boxMax = CVector(1, 2, 3);
    // The instance gets a box unlike that of any model, so the answer shows which source was used.
    InstanceOf(blob)->m_boxMin = CVector(-10, 0, -10);
    InstanceOf(blob)->m_boxMax = CVector(10, 20, 10);
    NodeBox box{{0, 0, 0, 0, 0, 0}};
    NodeBoxQuery query{plain, &box};
    // An ordinary item answers with the box of its model. The six values are the minimum corner
    // followed by the maximum corner.
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_BOX, &query));
    EXPECT_EQ((std::vector<float>{-1, -2, -3, 1, 2, 3}), std::vector<float>(box.v, box.v + 6));
    query.node = blob;
    ASSERT_TRUE(server->QueryItem(1, AMODEL_QUERY_BOX, &query));
    EXPECT_EQ((std::vector<float>{-10, 0, -10, 10, 20, 10}), std::vector<float>(box.v, box.v + 6));

    // A node without instance gets no box of a composite model.
    server->OnNodeRemoved(blob);
    // Filled with 7 so that a write by the refused query would show.
    box = NodeBox{{7, 7, 7, 7, 7, 7}};
    EXPECT_FALSE(server->QueryItem(1, AMODEL_QUERY_BOX, &query));
    EXPECT_EQ(7.0f, box.v[0]);
}

TEST_F(AnimatedModelsNodes, ActionQueries)
{
    ActionTimeQuery time;
    time.action = STAND1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ACTION_LENGTH, &time));
    EXPECT_FLOAT_EQ(0.01f, time.seconds);  // (2 - 1) × 10 ms
    time.action = ATTACK1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ACTION_LENGTH, &time));
    EXPECT_FLOAT_EQ(0.04f, time.seconds);  // (3 - 1) × 20 ms
    // An action without a sequence is no error: the query succeeds and the length is 0.
    time.action = BLOCK1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ACTION_LENGTH, &time));
    EXPECT_EQ(0.0f, time.seconds);

    time.action = ATTACK1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ATTACK_START, &time));
    EXPECT_FLOAT_EQ(0.04f, time.seconds);  // 20 ms × frame 2
    time.action = STAND1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ATTACK_START, &time));
    // STAND1 has no start frame, and that is reported as -1 seconds, not as a frame time
    // multiplied by -1.
    EXPECT_EQ(-1.0f, time.seconds);

    ActionFlagsQuery flags;
    flags.action = STAND1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ACTION_FLAGS, &flags));
    EXPECT_EQ((std::vector<int>{1, 0, 1, 1}), std::vector<int>(flags.flags, flags.flags + 4));
    // Without a sequence only the second flag is set, and the query still succeeds. The model
    // without any sequences gives the same answer below for ATTACK1, an action that "unit" does
    // have.
    flags.action = BLOCK1;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_ACTION_FLAGS, &flags));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 0}), std::vector<int>(flags.flags, flags.flags + 4));
    flags.action = ATTACK1;
    ASSERT_TRUE(server->QueryItem(2, AMODEL_QUERY_ACTION_FLAGS, &flags));  // a model without sequences
    EXPECT_EQ((std::vector<int>{0, 1, 0, 0}), std::vector<int>(flags.flags, flags.flags + 4));

    // The same integer passes the action in and takes the answer out.
    int32_t looped = STAND1;
    EXPECT_TRUE(server->QueryItem(0, AMODEL_QUERY_SOUND_LOOPED, &looped));
    EXPECT_EQ(0, looped);
    AnimatedModel* model = nullptr;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_MODEL, &model));
    EXPECT_EQ(Item(0)->m_models[0], model);
    EXPECT_TRUE(server->QueryItem(0, AMODEL_QUERY_ANY, &looped));
    // An item id of -1 and an unknown query code are both refused, and the caller learns it from
    // the return value.
    EXPECT_FALSE(server->QueryItem(-1, AMODEL_QUERY_MODEL, &model));
    EXPECT_FALSE(server->QueryItem(0, 0x3002, &looped));
}

TEST_F(AnimatedModelsNodes, ActionsOutsideTheTableAreRefused)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    // 32 is the first index past the table, and the others lie further out on either side.
    for (int32_t action : {-1, 32, 1000})
    {
        ActionFlagsQuery flags;
        flags.action = action;
        EXPECT_FALSE(server->QueryItem(0, AMODEL_QUERY_ACTION_FLAGS, &flags)) << action;
        ActionTimeQuery time;
        time.action = action;
        // The 5 must survive both refused queries, which shows that a failing query leaves its
        // output alone.
        time.seconds = 5;
        EXPECT_FALSE(server->QueryItem(0, AMODEL_QUERY_ACTION_LENGTH, &time)) << action;
        EXPECT_FALSE(server->QueryItem(0, AMODEL_QUERY_ATTACK_START, &time)) << action;
        EXPECT_EQ(5.0f, time.seconds);
        int32_t looped = action;
        EXPECT_FALSE(server->QueryItem(0, AMODEL_QUERY_SOUND_LOOPED, &looped)) << action;
        for (int code : {AMODEL_PARAM_ACTION, AMODEL_PARAM_ACTION_EFFECTS, AMODEL_PARAM_SET_ACTION})
            EXPECT_FALSE(Param(node, code, action)) << code << " " << action;
    }
    // Bad entries in a list are skipped one by one and do not refuse the whole call. Only ATTACK1
    // takes effect; the action 0 passed beside the list is not used, or fx200 would be attached
    // too.
    SequenceList list = {-3, ATTACK1, 99};
    EXPECT_TRUE(Param(node, AMODEL_PARAM_ACTION_LIST, 0, &list));
    EXPECT_EQ((std::vector<std::string>{"3:fx100", "7:fx300"}), Effects(node));
}

TEST_F(AnimatedModelsNodes, TheMergeKeepsSharedEffectsRemovesAndCreatesTheOthers)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, STAND1));
    EXPECT_EQ((std::vector<std::string>{"3:fx100", "5:fx200"}), Effects(node));
    EXPECT_EQ((std::vector<std::string>{"fx100", "fx200"}), ChildNames(node));
    SgNode* kept = ListOf(node)->m_entries[0].node;
    // Each effect node has a child part. Restarts and finishes are counted on both, because the
    // server sends them to the descendants and not to the effect node itself.
    test::EffectNode* keptPart = static_cast<test::EffectNode*>(kept->GetFirstChild());
    EXPECT_FALSE(kept->GetSaveFlag());
    // An effect with immediate removal dies with the model node. One that may run out does not, as
    // fx300 shows further down.
    EXPECT_TRUE(kept->m_diesWithParent);
    // At the bones' bind pose: bone i at (i, 0, 0).
    EXPECT_EQ(3.0f, kept->GetPosition().x);
    EXPECT_EQ(5.0f, ListOf(node)->m_entries[1].node->GetPosition().x);

    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, ATTACK1));
    EXPECT_EQ((std::vector<std::string>{"3:fx100", "7:fx300"}), Effects(node));
    EXPECT_EQ(kept, ListOf(node)->m_entries[0].node);
    // The old record asked for a restart: the descendants restart.
    EXPECT_EQ(1, keptPart->restarts);
    EXPECT_EQ(0, static_cast<test::EffectNode*>(kept)->restarts);
    // fx200 is not wanted by ATTACK1 and is removed immediately, so it is destroyed together with
    // its child.
    EXPECT_EQ((std::vector<std::string>{"fx200", "fx200.part"}), test::EffectNode::s_destroyed);
    // The id 100 appears once, which proves that the effect on bone 3 was reused and not created
    // again.
    EXPECT_EQ((std::vector<int>{100, 200, 300}), animHost.created);
    SgNode* finishing = ListOf(node)->m_entries[1].node;
    EXPECT_FALSE(finishing->m_diesWithParent);
    EXPECT_EQ(7.0f, finishing->GetPosition().x);

    // Back to STAND1: bone 3 is kept without restart (ATTACK1's record does
    // not ask), bone 7's effect is not immediate and runs out.
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, STAND1));
    EXPECT_EQ(1, keptPart->restarts);
    EXPECT_EQ((std::vector<std::string>{"3:fx100", "5:fx200"}), Effects(node));
    test::EffectNode* part = static_cast<test::EffectNode*>(finishing->GetFirstChild());
    EXPECT_EQ(1, part->finishes);
    EXPECT_EQ(0, static_cast<test::EffectNode*>(finishing)->finishes);
    // The effect has left the server's list, but its node lives on in the scene's set of nodes
    // that remove themselves. The list of destroyed nodes below is therefore unchanged.
    EXPECT_TRUE(scene->m_selfRemovingNodes.Contains(finishing));
    EXPECT_EQ((std::vector<std::string>{"fx200", "fx200.part"}), test::EffectNode::s_destroyed);
    ExpectValid();
}

TEST_F(AnimatedModelsNodes, SkinAndCfgOfTheActionAreApplied)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    // The start value 5 differs from the 0 that STAND1 gives for skin and cfg, so the zero below
    // must have come from the action.
    node->m_skinState.skinNumber = 5;
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, STAND1));
    EXPECT_EQ(0, node->m_skin);
    EXPECT_EQ(0u, node->m_skinState.skinNumber);
}

TEST_F(AnimatedModelsNodes, ExcludedBonesGetNoEffectAndUnresolvedEffectsNoNode)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    // Bone 5 is the one that carries fx200 in STAND1, so only fx100 is left to attach.
    BoneIndexSet excluded = {5};
    node->SetPropertyRaw(ANODE_PROP_USER_OBJECT, &excluded);
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, STAND1));
    EXPECT_EQ((std::vector<std::string>{"3:fx100"}), Effects(node));
    // The call merges the effects of both actions. fx100 was attached earlier yet comes second, so
    // the resulting order is not the order of creation.
    SequenceList list = {MOVE1, STAND1};
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_LIST, 0, &list));
    EXPECT_EQ((std::vector<std::string>{"2:fx400", "3:fx100"}), Effects(node));
    // fx100 was kept from the first call, and the excluded and unresolved effects never reach the
    // host. Just two creations remain.
    EXPECT_EQ((std::vector<int>{100, 400}), animHost.created);
}

TEST_F(AnimatedModelsNodes, Code2200AttachesAndPlays)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    // Unlike AMODEL_PARAM_ACTION_EFFECTS, which is used above for the effects, this code also
    // starts the sequence of the action on the instance.
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION, ATTACK1));
    EXPECT_EQ((std::vector<std::string>{"3:fx100", "7:fx300"}), Effects(node));
    ASSERT_TRUE(InstanceOf(node)->m_sequence);
    EXPECT_EQ(3, InstanceOf(node)->m_sequence->frameCount);
    // The sequence has 20 ms per frame, so a freshly started one has a whole frame left.
    EXPECT_EQ(20, InstanceOf(node)->m_timeLeft);
}

TEST_F(AnimatedModelsNodes, UpdateMovesEffectsToTheirBonesAndSkipsTheClockOfWheels)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION, ATTACK1));
    SgNode* effect = ListOf(node)->m_entries[1].node;
    // Moved far from its bone so that the update has something to correct. Bone 7 rests at (7, 0,
    // 0).
    effect->SetPosition(CVector(50, 50, 50));
    NodeUpdateRecord record{node, 5};
    server->UpdateItem(0, &record);
    // Five of the 20 ms are used up, which leaves 15 before the next frame.
    EXPECT_EQ(15, InstanceOf(node)->m_timeLeft);
    EXPECT_FLOAT_EQ(7.0f, effect->GetPosition().x);
    EXPECT_FLOAT_EQ(0.0f, effect->GetPosition().y);

    int32_t wheel = 1;
    // For a wheel the clock stands still: the time left stays 15 after another update of 5 ms. The
    // effects are still placed on their bones.
    node->SetPropertyRaw(ANODE_PROP_WHEEL, &wheel);
    effect->SetPosition(CVector(50, 50, 50));
    server->UpdateItem(0, &record);
    EXPECT_EQ(15, InstanceOf(node)->m_timeLeft);
    EXPECT_FLOAT_EQ(7.0f, effect->GetPosition().x);
}

TEST_F(AnimatedModelsNodes, ANodeWithoutInstanceIsRefused)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    server->OnNodeRemoved(node);
    NodeUpdateRecord record{node, 5};
    // The update has to return without touching the empty slot.
    server->UpdateItem(0, &record);
    EXPECT_FALSE(Param(node, AMODEL_PARAM_SET_ACTION, STAND1));
    ModelLinkRecord link;
    link.modelNode = node;
    EXPECT_FALSE(server->QueryItem(0, AMODEL_QUERY_MESH_LINK, &link));
    // The refused query leaves the record's pointers null, so there is nothing for the caller to
    // free.
    EXPECT_EQ(nullptr, link.linkKey);
    // Effects need the list the node no longer has.
    EXPECT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, STAND1));
    EXPECT_TRUE(animHost.created.empty());
}

TEST_F(AnimatedModelsNodes, MeshLinksAreFilledAndFreed)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    ModelLinkRecord link;
    // The 3 passed in is replaced, and the record comes back with 1.
    link.mesh = 3;
    link.modelNode = node;
    ASSERT_TRUE(server->QueryItem(0, AMODEL_QUERY_MESH_LINK, &link));
    EXPECT_EQ(1, link.mesh);
    ASSERT_TRUE(link.linkKey && link.word1 && link.word2 && link.word3 && link.word4 && link.scratch);
    EXPECT_EQ(3, link.word1[0]);  // the triangle's vertices
    EXPECT_EQ(1, link.word3[0]);
    EXPECT_EQ(1u, link.listA.size());
    EXPECT_EQ(1u, link.listB.size());
    // The scratch buffer is released by the caller. The pointer is cleared so that it does not
    // dangle in the record handed to the next call, which frees the other five arrays.
    KFree(link.scratch);
    link.scratch = nullptr;
    ASSERT_TRUE(server->SetItemParam(0, AMODEL_PARAM_FREE_MESH_LINK, &link));
    EXPECT_EQ(nullptr, link.linkKey);
    EXPECT_EQ(nullptr, link.word1);
    EXPECT_EQ(nullptr, link.word2);
    EXPECT_EQ(nullptr, link.word3);
    EXPECT_EQ(nullptr, link.word4);
    // Freeing nulls the pointers, so a second call finds nothing to free and succeeds as well.
    EXPECT_TRUE(server->SetItemParam(0, AMODEL_PARAM_FREE_MESH_LINK, &link));
}

TEST_F(AnimatedModelsNodes, RemovingANodeLeavesItsEffectsInTheScene)
{
    SgAnimatedModelNode* node = AddModelNode("unit", 0);
    ASSERT_TRUE(Param(node, AMODEL_PARAM_ACTION_EFFECTS, STAND1));
    server->OnNodeRemoved(node);
    // Removal drops the server's list but not the effect nodes it pointed to. They stay children
    // of the node, so their lifetime is then up to the scene.
    EXPECT_EQ((std::vector<std::string>{"fx100", "fx200"}), ChildNames(node));
    EXPECT_FALSE(scene->m_updatingNodes.Contains(node));
}

}  // namespace
