// Ropes: the stretched model, the node search by position and by load
// point, the posts' set-up and its failures, breaking with and without the
// tie to the breaker, and the posts' XML.
#include "StreetObjectsTestSupport.h"

#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "scene/SgAnimatedModelNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::StreetObjectsTest;

// Gives ropes two posts and checks what they get tied to, how the model is stretched between them
// and when the rope goes. All tests share one made-up pole model, placed either as a bare node of
// the landscape or found by name as a breakable holder. Posts come from tie positions in the XML
// or are written straight into GetPosts(); PostLoadStep2 then resolves them, scales the rope and
// enters its id with the holders, or removes the rope. Checks on tied nodes or connected ropes
// therefore need that call first, while StretchModel and FindTiedNode are tried on a rope that has
// no posts yet.
class RopeObjTest : public StreetObjectsTest
{
protected:
    RopeObjTest()
    {
        // The root goes in first because both load points name bone 0 as their parent. They differ
        // only in height, 5 and 5.5, so the y of a tie position decides which of the two is meant.
        AnimatedModel& pole = AddModel("pole");
        pole.m_boxMax = CVector(0.2f, 6, 0.2f);
        AddBone(pole, "root", -1, CVector(0, 0, 0));
        AddBone(pole, "LP_PART01", 0, CVector(0, 5, 0));
        AddBone(pole, "LP_PART02", 0, CVector(0, 5.5f, 0));
    }
    // The name is fixed, and the expected log lines contain it. Tests that make several ropes get
    // the same name for each, so they tell them apart by pointer or id.
    RopeObj* MakeRope(const char* prototype = "rope") { return level->Create<RopeObj>(prototype, "cable1"); }
    // A node of the landscape: a child of the scene's root, in its cells.
    SgNode* Node(const char* model, const CVector& at)
    {
        SgNode* node = CreateSgNodeAt(CStr(model), at, Quaternion(), false);
        if (!node)
            return nullptr;
        GetSceneGraph()->GetRoot()->AddChild(node);
        // The transforms are brought up to date under the new parent before the relinking, which
        // needs the node's final place to choose its cells.
        node->UpdateXForms(false, true);
        GetSceneGraph()->RelinkNode(node, true);
        return node;
    }
    // With no holder given, the post has an empty object name, which is how the tests describe an
    // end that no server object holds.
    static RopePost PostAt(const CVector& tie, const char* holder = "")
    {
        RopePost post;
        post.m_postTiePos = tie;
        post.m_serverObjName = CStr(holder);
        return post;
    }
    // Only the rotation is applied, not the scale, so the axis keeps its unit length and its dot
    // product with a unit direction is a plain cosine.
    static CVector AxisZ(SgNode* node) { return RotateVector(node->GetRotation(), CVector(0, 0, 1)); }
};

TEST_F(RopeObjTest, TheModelIsStretchedFromTheFirstPointAlongTheRope)
{
    RopeObj* rope = MakeRope();
    ASSERT_NE(rope, nullptr);
    SgAnimatedModelNode* node = rope->GetPhysicBody()->GetNode();
    ASSERT_NE(node, nullptr);
    struct Row
    {
        CVector from, to;
    } rows[] = {
        {CVector(60, 5, 60), CVector(66, 5, 68)},   // 10 m on the level
        {CVector(60, 5, 60), CVector(60, 11, 68)},  // rising
        {CVector(64, 2, 64), CVector(64, 10, 64)},  // vertical
    };
    // One rope is stretched again for each row, so a scale that built up instead of being replaced
    // would show. The rows measure 10, 10 and 8 m, and with a model 4 m long the z scales must be
    // 2.5, 2.5 and 2.
    for (const Row& row : rows)
    {
        SCOPED_TRACE((row.to - row.from).Length());
        rope->StretchModel(row.from, row.to);
        const float length = (row.to - row.from).Length();
        EXPECT_NEAR((node->GetPosition() - row.from).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR(rope->GetLengthScale(), length / 4.0f, 1e-4f);
        EXPECT_NEAR((node->GetScale() - CVector(1, 1, length / 4.0f)).Length(), 0.0f, 1e-4f);
        const Quaternion q = node->GetRotation();
        // The vertical row is the delicate one: a rope going straight up has no horizontal
        // heading, and a rotation worked out from one could end in a division by zero.
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-3f);
        const CVector along = (row.to - row.from) * (1.0f / length);
        // The absolute value accepts a model whose z points from either end to the other.
        EXPECT_NEAR(std::fabs(DotProduct(AxisZ(node), along)), 1.0f, 1e-3f) << "the model's z runs along the rope";
    }
}

TEST_F(RopeObjTest, AHoldingNodeIsFoundOnlyInThePointsOwnCell)
{
    RopeObj* rope = MakeRope();
    SgNode* nearEdge = Node("pole", CVector(127.9f, 0, 64));
    SgNode* atOrigin = Node("pole", CVector(0.05f, 0, 64));
    ASSERT_TRUE(nearEdge && atOrigin);
    // Both poles stand in the first 128 m cell, so the search also has to tell them apart within
    // it. The point at 128.05 is just 0.15 m from the pole at 127.9 but lies in the next cell, so
    // it finds nothing. The last row is 1 m past 64 cells of 128 m, at x = 8193.
    struct Row
    {
        CVector point;
        SgNode* found;
    } rows[] = {
        {CVector(127.8f, 0, 64.1f), nearEdge},
        {CVector(128.05f, 0, 64), nullptr},  // across the 128 m edge
        {CVector(0.1f, 3, 64), atOrigin},
        {CVector(-0.1f, 0, 64), nullptr},   // outside the grid
        {CVector(0.05f, 0, -0.2f), nullptr},
        {CVector(64 * 128.0f + 1, 0, 64), nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.point.x);
        EXPECT_EQ(rope->FindTiedNode(row.point, ROPE_FIND_BY_NODE_POSITION), row.found);
    }
    // This point is exactly the pole's LP_PART01, 5 m above its foot. The next one is in the same
    // cell but 6 m away along z, so it is the distance to the load point that rules it out.
    EXPECT_EQ(rope->FindTiedNode(CVector(127.9f, 5, 64), ROPE_FIND_BY_LOAD_POINTS), nearEdge);
    EXPECT_EQ(rope->FindTiedNode(CVector(127.9f, 5, 70), ROPE_FIND_BY_LOAD_POINTS), nullptr);
}

TEST_F(RopeObjTest, TiePositionsFindTheLoadPointsOfTheTwoPoles)
{
    RopeObj* rope = MakeRope();
    SgNode* first = Node("pole", CVector(60, 0, 60));
    SgNode* second = Node("pole", CVector(70, 0, 60));
    ASSERT_TRUE(first && second);
    first->SetName(CStr("poleA"));
    second->SetName(CStr("poleB"));
    // Only the tie positions are given. Their heights match LP_PART01 on the first pole and
    // LP_PART02 on the second, which is enough to find both node and load point.
    ref_ptr<XmlNode> element = Parsed("<Object Tie1Pos=\"60 5 60\" Tie2Pos=\"70 5.5 60\" />");
    ASSERT_TRUE(rope->LoadFromXML(xml.get(), element.get()));
    ASSERT_EQ(rope->GetTiePositions().size(), 2u);
    // No posts were set by hand, so the two read below are made from the tie positions.
    rope->PostLoadStep2();
    ASSERT_EQ(rope->GetPosts().size(), 2u);
    const RopePost& a = rope->GetPosts()[0];
    const RopePost& b = rope->GetPosts()[1];
    EXPECT_EQ(a.m_tiedNode, first);
    EXPECT_EQ(b.m_tiedNode, second);
    EXPECT_EQ(std::string(a.m_lpName.c_str()), "LP_PART01");
    EXPECT_EQ(std::string(b.m_lpName.c_str()), "LP_PART02");
    EXPECT_NEAR((a.m_postTiePos - CVector(60, 5, 60)).Length(), 0.0f, 1e-4f);
    // The tied object's position is the foot of the pole, not the tie 5.5 m up.
    EXPECT_NEAR((rope->GetTiedObjectPositions()[1] - CVector(70, 0, 60)).Length(), 0.0f, 1e-3f);
    // Both poles are bare scene nodes, and -1 stands for an end without a breakable object.
    EXPECT_EQ(rope->GetTiedBreakables(), (std::vector<int>{-1, -1}));
    // The pole hangs directly under the scene's root, and the root itself is not part of the path.
    ASSERT_EQ(a.m_nodesNameHierarchy.size(), 1u);
    EXPECT_EQ(std::string(a.m_nodesNameHierarchy[0].c_str()), "poleA");
    EXPECT_FALSE(rope->IsRemoved()) << "the name paths find the poles again";
    // The half metre of rise counts: the length is the root of 100.25, about 10.012, so the scale
    // is about 2.503 and not 2.5.
    EXPECT_NEAR(rope->GetLengthScale(), (CVector(70, 5.5f, 60) - CVector(60, 5, 60)).Length() / 4.0f, 1e-4f);
}

TEST_F(RopeObjTest, AMissingPoleIsLoggedAndTheRopeGoes)
{
    RopeObj* rope = MakeRope();
    Node("pole", CVector(60, 0, 60));
    ref_ptr<XmlNode> element = Parsed("<Object Tie1Pos=\"60 5 60\" Tie2Pos=\"90 5 60\" TiedObj1Pos=\"60 0 60\""
                                      " TiedObj2Pos=\"90 0 60\" />");
    ASSERT_TRUE(rope->LoadFromXML(xml.get(), element.get()));
    test::KernelLog log;
    rope->PostLoadStep2();
    // The position logged is TiedObj2Pos, with y 0, and not the tie position at y 5.
    EXPECT_TRUE(log.Contains("Error! Couldn't find tied object for RopeObj with name cable1 at pos 90.000 0.000 60.000"));
    EXPECT_TRUE(log.Contains("Rope cable1 has wrong post tie pose(s)"));
    EXPECT_TRUE(rope->IsRemoved());
}

TEST_F(RopeObjTest, PostsThatCannotBeResolvedRemoveTheRopeWithTheirLine)
{
    BreakableObject* left = MakeStreet<BreakableObject>("post", CVector(60, 0, 60));
    BreakableObject* right = MakeStreet<BreakableObject>("post", CVector(70, 0, 60));
    left->SetName(CStr("leftPost"));
    right->SetName(CStr("rightPost"));
    // Each of the first four rows spoils one thing: a tie position next to the origin although its
    // holder exists, a holder's name nobody has, no name at all, and a prototype whose model can't
    // be had. The last row is sound and must be set up.
    struct Row
    {
        const char* prototype;
        RopePost first, second;
        const char* line;  // null: set up
    } rows[] = {
        {"rope", PostAt(CVector(60, 5, 60), "leftPost"), PostAt(CVector(0.05f, 0, 0), "rightPost"),
         "has wrong post tie pose(s)"},
        {"rope", PostAt(CVector(60, 5, 60), "leftPost"), PostAt(CVector(70, 5, 60), "nobody"), "has wrong post names"},
        {"rope", PostAt(CVector(60, 5, 60), "leftPost"), PostAt(CVector(70, 5, 60)), "has wrong post names"},
        {"blindRope", PostAt(CVector(60, 5, 60), "leftPost"), PostAt(CVector(70, 5, 60), "rightPost"),
         "couldn't get the model"},
        {"rope", PostAt(CVector(60, 5, 60), "leftPost"), PostAt(CVector(70, 5, 60), "rightPost"), nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line ? row.line : "set up");
        RopeObj* rope = MakeRope(row.prototype);
        rope->GetPosts() = {row.first, row.second};
        // The recorder is made anew for each row because two rows expect the same text, and the
        // line of one must not satisfy the other.
        test::KernelLog log;
        rope->PostLoadStep2();
        EXPECT_EQ(rope->IsRemoved(), row.line != nullptr);
        if (row.line)
            EXPECT_TRUE(log.Contains(std::string("Rope cable1 ") + row.line));
        else
        {
            // The rope is looked up by its id, as the same two holders serve all the rows.
            EXPECT_EQ(left->GetConnectedRopes().count(rope->GetId()), 1u);
            EXPECT_EQ(right->GetConnectedRopes().count(rope->GetId()), 1u);
            EXPECT_NEAR(rope->GetLengthScale(), 10.0f / 4.0f, 1e-4f);
            EXPECT_EQ(rope->GetPosts()[0].m_tiedNode, left->GetPhysicBody()->GetNode());
        }
    }
}

TEST_F(RopeObjTest, BreakingConnectsTheBrokenRopeToTheOtherBreakableOnly)
{
    BreakableObject* breaker = MakeStreet<BreakableObject>("post", CVector(60, 0, 60));
    BreakableObject* other = MakeStreet<BreakableObject>("post", CVector(70, 0, 60));
    breaker->SetName(CStr("breaker"));
    other->SetName(CStr("other"));
    for (bool keepTie : {true, false})
    {
        SCOPED_TRACE(keepTie);
        RopeObj* rope = MakeRope();
        rope->GetPosts() = {PostAt(CVector(60, 5, 60), "breaker"), PostAt(CVector(70, 5, 60), "other")};
        rope->PostLoadStep2();
        ASSERT_FALSE(rope->IsRemoved());
        // The count already includes the whole rope, and in the second pass also the broken rope
        // left from the first, so only the growth by one is checked.
        const size_t before = other->GetConnectedRopes().size();
        rope->Break(breaker->GetId(), keepTie);
        EXPECT_TRUE(rope->IsRemoved());
        ASSERT_EQ(other->GetConnectedRopes().size(), before + 1) << "the broken rope joins the other holder";
        // This takes the last id in the set's order, so it relies on the broken rope, made last,
        // having the greatest id.
        const int brokenId = *other->GetConnectedRopes().rbegin();
        EXPECT_NE(brokenId, rope->GetId());
        EXPECT_NE(dynamic_cast<JointedObj*>(level->world.container->GetEntityByObjId(brokenId)), nullptr);
        EXPECT_EQ(breaker->GetConnectedRopes().count(brokenId), 0u);
        // Break leaves the whole rope's id with the other holder, as the count above shows, so the
        // ids are taken out by hand before the next pass.
        other->DisconnectRope(rope->GetId());
        breaker->DisconnectRope(rope->GetId());
    }
}

TEST_F(RopeObjTest, ARopeWithoutABrokenModelNeverBreaks)
{
    RopeObj* rope = MakeRope("wholeRope");
    rope->GetPosts() = {PostAt(CVector(60, 5, 60)), PostAt(CVector(70, 5, 60))};
    // The rope is broken without a breaker, hence -1, and without PostLoadStep2, so its posts
    // carry positions only.
    rope->Break(-1, false);
    EXPECT_FALSE(rope->IsRemoved());
    // Not even a loose broken piece may have been made.
    EXPECT_TRUE(LiveObjects<JointedObj>().empty());
}

TEST_F(RopeObjTest, ABreakingHolderBreaksTheRope)
{
    BreakableObject* holder = MakeStreet<BreakableObject>("post", CVector(60, 0, 60));
    holder->SetName(CStr("holder"));
    RopeObj* rope = MakeRope();
    rope->GetPosts() = {PostAt(CVector(60, 5, 60), "holder"), PostAt(CVector(70, 5, 60), "holder")};
    rope->PostLoadStep2();
    ASSERT_EQ(holder->GetConnectedRopes().count(rope->GetId()), 1u);
    // Enabling the holder is what breaks it here. The test never calls Break on the rope, so the
    // removal has to come through the holder, and it must be done by the time the call returns.
    holder->SetEnabled();
    EXPECT_TRUE(rope->IsRemoved());
}

TEST_F(RopeObjTest, ThePostsComeBackFromTheRopesXml)
{
    RopeObj* rope = MakeRope();
    // The two posts cover both ways of naming an end: the first by a server object, the second by
    // a path of node names.
    RopePost first = PostAt(CVector(1.5f, 2, 3), "holder");
    first.m_lpName = CStr("LP_PART01");
    RopePost second = PostAt(CVector(4, 5, 6.25f));
    second.m_nodesNameHierarchy = {CStr("town"), CStr("poles"), CStr("pole7")};
    second.m_lpName = CStr("LP_PART02");
    rope->GetPosts() = {first, second};
    // The fixture's document is replaced before saving, and the same one is passed again when the
    // copy reads the element.
    xml = test::Parse("<?xml version=\"1.0\" ?>\n<Root />");
    ref_ptr<XmlNode> saved(xml->CreateNode(XML_NODE_ELEMENT, "Object"));
    ASSERT_TRUE(rope->SaveToXML(xml.get(), saved.get()));
    const std::string text = test::Save(xml.get());

    RopeObj* copy = MakeRope();
    ASSERT_TRUE(copy->LoadFromXML(xml.get(), saved.get()));
    ASSERT_EQ(copy->GetPosts().size(), 2u);
    EXPECT_EQ(std::string(copy->GetPosts()[0].m_serverObjName.c_str()), "holder");
    EXPECT_EQ(std::string(copy->GetPosts()[0].m_lpName.c_str()), "LP_PART01");
    EXPECT_NEAR((copy->GetPosts()[0].m_postTiePos - CVector(1.5f, 2, 3)).Length(), 0.0f, 1e-4f);
    ASSERT_EQ(copy->GetPosts()[1].m_nodesNameHierarchy.size(), 3u);
    EXPECT_EQ(std::string(copy->GetPosts()[1].m_nodesNameHierarchy[2].c_str()), "pole7");
    EXPECT_NEAR((copy->GetPosts()[1].m_postTiePos - CVector(4, 5, 6.25f)).Length(), 0.0f, 1e-4f);
    // Posts are saved as posts, so reading them fills no tie positions.
    EXPECT_TRUE(copy->GetTiePositions().empty());
    ASSERT_EQ(copy->GetTiedObjectPositions().size(), 2u);
    // PostLoadStep2 has not run on the copy, so the entry exists but is still zero.
    EXPECT_FLOAT_EQ(copy->GetTiedObjectPositions()[0].LengthSq(), 0.0f);

    // A single tie key is no error: the load succeeds and the lone position is dropped.
    ref_ptr<XmlNode> half = Parsed("<Object Tie1Pos=\"1 2 3\" />");
    RopeObj* third = MakeRope();
    ASSERT_TRUE(third->LoadFromXML(xml.get(), half.get()));
    EXPECT_TRUE(third->GetTiePositions().empty()) << "both keys or none";
}

}  // namespace
