// The jointed object's frame (bones after the members, the rest test, the
// timers) and its run-time state with the rebuild after a load.
#include "CompositeTestSupport.h"
#include "MatrixMatchers.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "core/GeomBox.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Matrices here keep the position in the fourth row, so a pure shift is the identity with m[3]
// filled in.
CMatrix Translation(const CVector& p)
{
    CMatrix m = CMatrix::Identity();
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

class JointedFrameTest : public ::testing::Test
{
protected:
    // The chain has bones at z 0 to 4 and parts on bones 1 and 3 alone, so bone 2 is a gap between
    // two carried bones and bone 4 a free end. Each part is 1 long and centred half way along its
    // bone, which is where the 0.5 in the expected positions comes from.
    JointedFrameTest()
    {
        test::ModelBuilder chain(level.AddModel("chain"));
        chain.Bone("b0", -1, CVector(0, 0, 0));
        for (int b = 1; b < 5; ++b)
            chain.Bone(("b" + std::to_string(b)).c_str(), b - 1, CVector(0, 0, 1));
        chain.Part(1, CVector(0, 0, 0.5f), CVector(0.2f, 0.2f, 1)).Part(3, CVector(0, 0, 0.5f), CVector(0.2f, 0.2f, 1));
        // Eleven parts on a skeleton of one root bone.
        test::ModelBuilder doll(level.AddModel("doll11"));
        doll.Bone("pelvis", -1, CVector(0, 1, 0));
        // The bones form a binary tree: bones 1 and 2 hang on the pelvis, 3 and 4 on bone 1, 5 and
        // 6 on bone 2, and so on up to 11 on bone 5. A parent's index is thus below that of its
        // child.
        for (int b = 1; b <= 11; ++b)
            doll.Bone(("bone" + std::to_string(b)).c_str(), b == 1 ? 0 : (b - 1) / 2, CVector(0.1f, 0.2f, 0));
        // Part p sits on bone p + 1, which leaves the pelvis without a part; it is represented by
        // its root member alone.
        for (int p = 0; p < 11; ++p)
            doll.Part(p + 1, CVector(0, 0.1f, 0), CVector(0.2f, 0.2f, 0.2f));
    }

    // Builds with a mass of 10 and no stretch, and on no existing node. The default place is well
    // inside the level, so small moves in a test stay on the ground.
    JointedObj* Build(const char* model, bool rope = false, const CVector& at = CVector(100, 0, 100))
    {
        JointedObj* object = level.Create<JointedObj>(rope ? "brokenRope" : "RagDoll");
        // The rope flag has to be set before CreateMembers, which builds the links between the
        // free bones for a rope.
        object->SetAsRope(rope);
        object->CreateMembers(model, at, Quaternion(), 10, nullptr, 1);
        return object;
    }
    // Every member lying still on the flat ground.
    void LayDown(JointedObj* object)
    {
        for (size_t i = 0; i < object->GetMemberCount(); ++i)
        {
            GeomObj* member = object->GetMember(i);
            // The members lie 1 apart at a height of 0.1, low enough to count as on the ground;
            // the rest test below refuses 0.5. Root members are left where they are.
            member->SetPosition(CVector(100 + float(i), 0.1f, 100));
            member->SetLinearVelocity(CVector(0, 0, 0));
            member->SetAngularVelocityImpl(CVector(0, 0, 0));
        }
    }
    // No main loop runs here, so the frame number is moved by hand. The bone stamps and the
    // visibility test of the dead timer both depend on it.
    void NextFrame() { g_Kernel->GetTimer()->m_frameCount += 1; }

    test::PiecesLevel level;
};

TEST_F(JointedFrameTest, BonesFollowTheMembersAroundTheCentre)
{
    JointedObj* chain = Build("chain");
    // The bone-1 piece lifted to (110, 5, 120) and turned a quarter about z.
    const Quaternion turn(0, 0, 0.70710678f, 0.70710678f);
    GeomObj* piece = chain->GetMember(0);
    piece->SetRotation(turn);
    piece->SetPosition(CVector(110, 5, 120));
    // The second piece keeps its rotation, so bone 3 has to come out unturned although the bone
    // above it in the chain is turned.
    chain->GetMember(1)->SetPosition(CVector(110, 5, 123));
    NextFrame();
    chain->Update(0.01f, 0);
    const CVector centre = chain->GetCentre();
    // Box: the turned piece spans x 109.9..110.1, the other 109.9..110.1;
    // z from 119.5 to 123.5.
    EXPECT_NEAR(110, centre.x, 1e-4);
    // The middle of the box on z is (119.5 + 123.5) / 2 = 121.5. The scene node is moved to the
    // same centre.
    EXPECT_NEAR(121.5f, centre.z, 1e-4);
    EXPECT_NEAR(centre.z, chain->GetNode()->GetPosition().z, 1e-4);
    // Bone 1: the part's centre lies 0.5 along the bone's z; the turn about
    // z leaves that axis alone. Bone 2 follows it one step further up z.
    CMatrix bone1;
    // Bone matrices are relative to the object's centre, hence the subtraction: bone 1 stands at z
    // 119.5 - 121.5 = -2.
    bone1.SetFromQuaternionAndPosition(turn, CVector(110, 5, 119.5f) - centre);
    const BoneState* bones = chain->GetInstance()->GetBoneStates();
    EXPECT_TRUE(test::MatricesNear(bone1, bones[1].matrix, 1e-4));
    // Bone 2 carries no part and so has no body to follow. It keeps its bind offset of 1 along z
    // from bone 1, giving 119.5 + 1 = 120.5.
    CMatrix bone2;
    bone2.SetFromQuaternionAndPosition(turn, CVector(110, 5, 120.5f) - centre);
    EXPECT_TRUE(test::MatricesNear(bone2, bones[2].matrix, 1e-4));
    // Bone 3 starts 0.5 before its part's centre at 123, so it stands at 122.5 with no turn.
    EXPECT_TRUE(test::MatricesNear(Translation(CVector(110, 5, 122.5f) - centre), bones[3].matrix, 1e-4));
    // The stamp carries the current frame number, which marks the matrix as posed in this frame.
    EXPECT_EQ(int(g_Kernel->GetTimer()->m_frameCount), bones[1].stamp);
}

TEST_F(JointedFrameTest, ARopesFreeBoneLiesOnTheSpline)
{
    JointedObj* rope = Build("chain", true);
    rope->GetMember(0)->SetPosition(CVector(100, 2, 100.5f));
    // The second piece is raised more than the first, so that the spline has a slope on y as well
    // as on z.
    rope->GetMember(1)->SetPosition(CVector(100, 4, 102.5f));
    NextFrame();
    rope->Update(0.01f, 0);
    const BoneState* bones = rope->GetInstance()->GetBoneStates();
    // The four control points are bones 0, 1, 3 and 4, the neighbours of the free bone 2. They are
    // read after Update, so they and bone 2 are in the same frame around the centre.
    const CVector p[4] = {{bones[0].matrix.m[3][0], bones[0].matrix.m[3][1], bones[0].matrix.m[3][2]},
                          {bones[1].matrix.m[3][0], bones[1].matrix.m[3][1], bones[1].matrix.m[3][2]},
                          {bones[3].matrix.m[3][0], bones[3].matrix.m[3][1], bones[3].matrix.m[3][2]},
                          {bones[4].matrix.m[3][0], bones[4].matrix.m[3][1], bones[4].matrix.m[3][2]}};
    // At t = 0.5 the uniform spline weighs the points -1/16, 9/16, 9/16, -1/16.
    for (int c = 0; c < 3; ++c)
    {
        // The weights -1, 9, 9, -1 add up to 16, so the result is a true average and does not
        // depend on where the centre lies.
        const float expected = (-(&p[0].x)[c] + 9 * (&p[1].x)[c] + 9 * (&p[2].x)[c] - (&p[3].x)[c]) / 16;
        EXPECT_NEAR(expected, bones[2].matrix.m[3][c], 1e-4) << c;
    }
    // A rope at rest is not stopped.
    LayDown(rope);
    rope->Update(0.01f, 0);
    EXPECT_TRUE(rope->IsEnabled());
}

TEST_F(JointedFrameTest, MembersAtRestOnTheGroundStopTheObject)
{
    JointedObj* doll = Build("chain");
    LayDown(doll);
    // One moving member is enough to keep the whole object running, even with the other at rest.
    doll->GetMember(1)->SetLinearVelocity(CVector(0.11f, 0, 0));
    doll->Update(0.01f, 0);
    EXPECT_TRUE(doll->IsEnabled());  // 0.0121 > 0.01 keeps it running
    // With the speed back at zero the height is the one thing left that can keep the object awake.
    doll->GetMember(1)->SetLinearVelocity(CVector(0, 0, 0));
    doll->GetMember(0)->SetPosition(CVector(100, 0.5f, 100));  // 0.5 above the ground
    doll->Update(0.01f, 0);
    EXPECT_TRUE(doll->IsEnabled());
    LayDown(doll);
    doll->Update(0.01f, 0);
    // Once speed and height both pass, a single Update stops the object; there is no waiting time
    // at rest.
    EXPECT_FALSE(doll->IsEnabled());
    for (size_t i = 0; i < doll->GetMemberCount(); ++i)
    {
        EXPECT_FALSE(doll->GetMember(i)->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
        EXPECT_FALSE(doll->GetMember(i)->IsCollisionEnabled());
    }
    // The root member was not laid down, yet it is stopped along with the others. Left running,
    // its body would go on pulling at the joints.
    EXPECT_FALSE(doll->GetRootMember(0)->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
}

TEST_F(JointedFrameTest, TheDisableTimerStopsTheMembersAgainAndAgain)
{
    JointedObj* doll = Build("chain");
    // At a speed of 3 the rest test cannot stop the object, so what stops it below is the timer.
    doll->GetMember(0)->SetLinearVelocity(CVector(3, 0, 0));
    // The timer is given in milliseconds and counted down in seconds: 2000 becomes 2.0, of which
    // 1.5 leaves 0.5, and the second step uses that up exactly.
    doll->StartDisableTimer(2000);
    doll->Update(1.5f, 0);
    EXPECT_TRUE(doll->IsEnabled());
    doll->Update(0.5f, 0);
    EXPECT_FALSE(doll->IsEnabled());
    EXPECT_FALSE(doll->GetMember(0)->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    // Switching the members on again does not reset the timer. It stays run out, so the next
    // Update stops them once more.
    doll->DisableMembers(false);
    EXPECT_TRUE(doll->GetMember(0)->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    doll->Update(0.01f, 0);
    EXPECT_FALSE(doll->IsEnabled());
}

TEST_F(JointedFrameTest, TheDeadTimerRemovesWithOrWithoutTheVisibilityTest)
{
    JointedObj* plain = Build("chain");
    // 500 ms are 0.5 s: the step of 0.3 leaves 0.2, and the next step of 0.2 ends it.
    plain->StartTimer(500, false);
    plain->DisableMembers(true);  // the timer runs while stopped too
    plain->Update(0.3f, 0);
    EXPECT_FALSE(plain->IsRemoved());
    plain->Update(0.2f, 0);
    EXPECT_TRUE(plain->IsRemoved());

    JointedObj* watched = Build("chain", false, CVector(200, 0, 200));
    watched->StartTimer(500, true);
    Timer* timer = g_Kernel->GetTimer();
    // The 0.5 s are over in the second pass (0.3 + 0.3), so from there on it is being seen that
    // keeps the object alive.
    for (int frame = 0; frame < 4; ++frame)
    {
        // The drawn mark is set before the frame number moves on, so at Update it is one frame
        // old, and that still counts as visible.
        watched->GetNode()->m_drawnFrame = int(timer->m_frameCount);
        NextFrame();
        watched->Update(0.3f, 0);
        EXPECT_FALSE(watched->IsRemoved()) << frame;
    }
    // This time nothing marks the node as drawn. The mark is now two frames old, and the timer
    // that ran out long ago takes effect at once.
    NextFrame();
    watched->Update(0.3f, 0);
    EXPECT_TRUE(watched->IsRemoved());
}

TEST_F(JointedFrameTest, AnObjectInARepositoryIsNotUpdated)
{
    JointedObj* doll = Build("chain");
    doll->StartTimer(100, false);
    int holder = 0;
    // The int merely lends its address as a non-null repository. Update may test the pointer for
    // null but must not follow it, as there is no repository behind it.
    doll->SetParentRepository(reinterpret_cast<GeomRepository*>(&holder));
    doll->Update(1.0f, 0);
    // A full second has passed against a timer of 0.1 s, yet the value is untouched: the timers
    // are held, not just the removal.
    EXPECT_FLOAT_EQ(0.1f, doll->GetDeadTimer());
    // Out of the repository the timer goes on from the 0.1 s it had left, so the next second
    // removes the object.
    doll->SetParentRepository(nullptr);
    doll->Update(1.0f, 0);
    EXPECT_TRUE(doll->IsRemoved());
}

TEST_F(JointedFrameTest, LostMembersRemoveTheObjectWithALogLine)
{
    JointedObj* doll = Build("chain");
    // The id is taken while the member still exists; after EndFrame the pointer must not be used.
    const int id = doll->GetMember(1)->GetId();
    doll->GetMember(1)->Remove();
    level.EndFrame();
    ASSERT_FALSE(level.Exists(id));
    test::KernelLog log;
    // The model has two parts but one member is left. Bones could no longer be matched to bodies,
    // so the object gives up instead of posing with a hole.
    doll->Update(0.01f, 0);
    EXPECT_TRUE(doll->IsRemoved());
    EXPECT_TRUE(log.Contains("members do not match the model's parts"));
    // One never built has no node: removed at its first update, silently.
    JointedObj* empty = level.Create<JointedObj>("RagDoll");
    empty->Update(0.01f, 0);
    EXPECT_TRUE(empty->IsRemoved());
}

TEST_F(JointedFrameTest, APieceBelowTheWorldIsStoppedAndLeftOutOfTheBox)
{
    JointedObj* chain = Build("chain");
    // A piece that has fallen this deep would stretch the box down to it and drag the node's
    // centre along, so it is switched off and skipped.
    chain->GetMember(0)->SetPosition(CVector(100, -1200, 100));
    chain->GetMember(1)->SetPosition(CVector(50, 3, 60));
    chain->Update(0.01f, 0);
    EXPECT_FALSE(chain->GetMember(0)->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    EXPECT_FALSE(chain->GetMember(0)->IsCollisionEnabled());
    // The centre is that of the second piece alone. With both pieces counted, y would be about
    // -598 and x 75.
    EXPECT_NEAR(3, chain->GetCentre().y, 1e-4);
    EXPECT_NEAR(50, chain->GetCentre().x, 1e-4);
}

// ---- run-time state

class JointedStateTest : public JointedFrameTest
{
protected:
    // Writes the object's state into a new element under doc and hands the element out, so that a
    // test can change or remove keys before it is loaded.
    ref_ptr<XmlNode> Save(JointedObj* object)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        doc->AppendChild(element.get());
        EXPECT_TRUE(object->SaveRuntimeToXML(doc.get(), element.get()));
        return element;
    }
    // Both calls are needed: the first reads the keys, the second rebuilds the members from the
    // model and puts the saved states on them. The copy is made from "RagDoll" even for a rope, so
    // the rope flag has to come from the file.
    JointedObj* Load(XmlNode* element)
    {
        JointedObj* copy = level.Create<JointedObj>("RagDoll");
        EXPECT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element));
        copy->PostLoadStep1();
        return copy;
    }
    // Gives a missing key a text of its own. A null pointer must not reach std::string, and an
    // absent key has to differ from an empty one.
    static std::string Text(XmlNode* element, const std::string& name)
    {
        const char* value = element->GetAttribute(name.c_str());
        return value ? value : "<missing>";
    }

    // One document serves Save and Load alike, since the elements are created by it and passed
    // back with it.
    ref_ptr<XmlDocument> doc{g_Kernel->NewXmlDocument()};
};

TEST_F(JointedStateTest, AnElevenPartRagdollSavesAndComesBackInPlace)
{
    JointedObj* doll = Build("doll11");
    // Eleven members take the index to two digits, so the key names are tried beyond Member_9.
    ASSERT_EQ(11u, doll->GetMemberCount());
    for (size_t i = 0; i < 11; ++i)
        doll->GetMember(i)->SetPosition(CVector(10 + float(i), 2, 30));
    doll->GetMember(4)->SetLinearVelocity(CVector(0, -1, 0));
    // The root member gets a place of its own, so a mix-up between the Member and EMember keys
    // would show in x.
    doll->GetRootMember(0)->SetPosition(CVector(9, 1, 30));
    doll->StartTimer(60000, true);
    ref_ptr<XmlNode> element = Save(doll);
    EXPECT_EQ("11", Text(element.get(), "Size"));
    EXPECT_EQ("1", Text(element.get(), "ESize"));
    EXPECT_EQ("1", Text(element.get(), "DeadTimeActive"));
    // The timers are saved in seconds with three decimals, although StartTimer takes milliseconds.
    EXPECT_EQ("60.000", Text(element.get(), "DeadTimer"));
    EXPECT_EQ("0", Text(element.get(), "DisableTimeActive"));
    // The time itself is written only while its timer is active; the flag is there in both cases.
    EXPECT_EQ("<missing>", Text(element.get(), "DisableTimer"));
    EXPECT_EQ("0", Text(element.get(), "AsRope"));
    EXPECT_EQ("1.000", Text(element.get(), "Strech"));
    // With no extra joints their count is left out, and a load has to take that as none.
    EXPECT_EQ("<missing>", Text(element.get(), "EJSize"));
    for (const char* suffix : {"_Pos", "_Rot", "_LinVel", "_Ang_vel"})
    {
        EXPECT_NE("<missing>", Text(element.get(), std::string("Member_0") + suffix));
        EXPECT_NE("<missing>", Text(element.get(), std::string("Member_10") + suffix));
        EXPECT_NE("<missing>", Text(element.get(), std::string("EMember_0") + suffix));
    }
    EXPECT_EQ("<missing>", Text(element.get(), "Member_11_Pos"));
    // The index saved with a root member is its bone, here the pelvis as bone 0. The states of the
    // ordinary members go by their order instead.
    EXPECT_EQ("0", Text(element.get(), "EMember_0_Idx"));
    EXPECT_EQ("14.000 2.000 30.000", Text(element.get(), "Member_4_Pos"));

    JointedObj* copy = Load(element.get());
    ASSERT_EQ(11u, copy->GetMemberCount());
    for (size_t i = 0; i < 11; ++i)
        EXPECT_NEAR(10 + float(i), copy->GetMember(i)->GetPosition().x, 1e-3) << i;
    EXPECT_NEAR(-1, copy->GetMember(4)->GetLinearVelocity().y, 1e-3);
    EXPECT_NEAR(9, copy->GetRootMember(0)->GetPosition().x, 1e-3);
    EXPECT_TRUE(copy->IsEnabled());
    EXPECT_FLOAT_EQ(60.0f, copy->GetDeadTimer());
    // After a load the object's space lies directly in the root space, unlike that of a freshly
    // built ragdoll, which sits in the secondary one.
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(copy->GetSpace())));
}

TEST_F(JointedStateTest, ExtraJointsComeBackAsStaticJointsAtTheirCurrentAnchors)
{
    JointedObj* rope = Build("chain", true);
    // An object id of -1 ties the bone to the world. The two anchors differ on z, so a swapped
    // order would be noticed.
    rope->AttachBoneToObject(-1, CVector(100, 0, 101), "b1");
    rope->AttachBoneToObject(-1, CVector(100, 0, 103), "b3");
    ref_ptr<XmlNode> element = Save(rope);
    EXPECT_EQ("2", Text(element.get(), "EJSize"));
    EXPECT_EQ("100.000 0.000 103.000", Text(element.get(), "EJoint_1_Pos"));
    EXPECT_EQ("b3", Text(element.get(), "EJoint_1_LpName"));
    EXPECT_EQ("1", Text(element.get(), "EJoint_0_Static"));
    EXPECT_EQ("1", Text(element.get(), "AsRope"));
    // A joint saved as tied to a breakable comes back tied to the world.
    element->SetAttribute("EJoint_0_Static", "0");
    JointedObj* copy = Load(element.get());
    ASSERT_EQ(2u, copy->GetExtraJoints().size());
    ASSERT_EQ(2u, copy->GetExtraJointInfos().size());
    EXPECT_TRUE(copy->IsRope());
    // In ODE a null body at one end of a joint stands for the static world.
    for (dJointID joint : copy->GetExtraJoints())
        EXPECT_EQ(nullptr, dJointGetBody(joint, 0));
    dVector3 anchor;
    dJointGetBallAnchor(copy->GetExtraJoints()[1], anchor);
    EXPECT_NEAR(103, anchor[2], 1e-4);
    // The flag keeps the value from the file even though the joint itself now hangs on the world,
    // so the flag and the joint's bodies can disagree after a load.
    EXPECT_FALSE(copy->GetExtraJointInfos()[0].isStatic);
    // No static record: the first joint is the one made again.
    const dJointID second = copy->GetExtraJoints()[1];
    copy->ReattachStaticJoint(-1);
    EXPECT_EQ(second, copy->GetExtraJoints()[1]);
}

TEST_F(JointedStateTest, CountsAndBoneIdsFromTheFileAreNotTrusted)
{
    JointedObj* doll = Build("chain");
    doll->GetMember(1)->SetPosition(CVector(1, 2, 3));
    ref_ptr<XmlNode> element = Save(doll);
    // The file holds two member states and one root-member state, so the counts are cut to 2 and
    // 1. Without the cut a damaged file could ask for a billion entries.
    element->SetAttribute("Size", "1000000000");
    element->SetAttribute("ESize", "77777777");
    element->SetAttribute("EJSize", "99999999");
    // The chain was saved without extra joints. These two keys make up exactly one entry, which is
    // what the third count is cut to.
    element->SetAttribute("EJoint_0_Pos", "1 2 3");
    element->SetAttribute("EJoint_0_LpName", "b1");
    test::KernelLog log;
    JointedObj* copy = Load(element.get());
    EXPECT_TRUE(log.Contains("\"Size\" 1000000000 cut to the 2 entries"));
    EXPECT_TRUE(log.Contains("\"ESize\" 77777777 cut to the 1 entries"));
    EXPECT_TRUE(log.Contains("\"EJSize\" 99999999 cut to the 1 entries"));
    ASSERT_EQ(2u, copy->GetMemberCount());
    EXPECT_NEAR(2, copy->GetMember(1)->GetPosition().y, 1e-3);
    EXPECT_EQ(1u, copy->GetExtraJoints().size());

    // A root-member state for a bone the model lacks is not applied.
    ref_ptr<XmlNode> odd = Save(doll);
    // One root-member state is there and so is one root member, so the counts agree; it is the
    // bone number that finds no match.
    odd->SetAttribute("EMember_0_Idx", "999");
    odd->SetAttribute("EMember_0_Pos", "5 5 5");
    test::AssertRecorder asserts;
    test::KernelLog log2;
    JointedObj* second = Load(odd.get());
    EXPECT_TRUE(log2.Contains("no root member of bone 999"));
    EXPECT_NE(5, second->GetRootMember(0)->GetPosition().x);
}

// A load that rebuilt nothing must not leave its root-member states for
// the next load to apply.
TEST_F(JointedStateTest, ASecondLoadTakesNoRootMemberStateOfTheFirst)
{
    JointedObj* doll = Build("chain");
    ref_ptr<XmlNode> element = Save(doll);
    ref_ptr<XmlNode> empty(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    // The element names no model, so the first load builds nothing, but it does read one
    // root-member state, for bone 999.
    for (const char* key : {"EMember_0_Pos", "EMember_0_Rot", "EMember_0_LinVel", "EMember_0_Ang_vel"})
        empty->SetAttribute(key, "5 5 5");
    empty->SetAttribute("ESize", "1");
    empty->SetAttribute("EMember_0_Idx", "999");
    JointedObj* copy = level.Create<JointedObj>("RagDoll");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), empty.get()));
    copy->PostLoadStep1();
    // The recorders start after the first load, so whatever they hold comes from the second.
    test::AssertRecorder asserts;
    test::KernelLog log;
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    copy->PostLoadStep1();
    // Had the old state stayed, there would be two states for the chain's single root member, and
    // one of them would still ask for bone 999.
    EXPECT_FALSE(asserts.Saw("m_edataForLoad.size() == m_ExtraMembers.size()"));
    EXPECT_FALSE(log.Contains("no root member of bone 999"));
    ASSERT_EQ(2u, copy->GetMemberCount());
}

// A member's saved pose that is no finite number would put NaN into the
// physics world: each key is refused with its line, the member keeps the
// rest of its state.
TEST_F(JointedStateTest, MemberKeysThatAreNoFiniteNumbersAreRefused)
{
    struct Row
    {
        const char* key;
        // The rotation "0 0 0 0" is made of finite numbers but has no length. It stands for no
        // rotation, and normalising it would divide by zero.
        const char* value;
    } rows[] = {{"Member_1_Pos", "nan 2 3"},    {"Member_1_Rot", "0 0 0 0"}, {"Member_1_Rot", "0 inf 0 1"},
                {"Member_1_LinVel", "1 1 inf"}, {"Member_1_Ang_vel", "nan nan nan"}};
    JointedObj* doll = Build("chain");
    doll->GetMember(1)->SetPosition(CVector(1, 2, 3));
    for (const Row& row : rows)
    {
        // The doll is saved afresh for each row, so just one key is spoilt at a time.
        ref_ptr<XmlNode> element = Save(doll);
        element->SetAttribute(row.key, row.value);
        test::KernelLog log;
        JointedObj* copy = Load(element.get());
        EXPECT_TRUE(log.Contains(std::string("Warning: MemberState: key '") + row.key + "' value '" + row.value + "'"))
            << row.key;
        ASSERT_EQ(2u, copy->GetMemberCount());
        // The values are read back from the rebuilt member, so a NaN that had slipped into its
        // body would be found here.
        const CVector p = copy->GetMember(1)->GetPosition();
        const Quaternion q = copy->GetMember(1)->GetRotation();
        const CVector v = copy->GetMember(1)->GetLinearVelocity();
        for (float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z})
            EXPECT_TRUE(std::isfinite(value)) << row.key;
    }
}

TEST_F(JointedStateTest, MismatchedCountsApplyNothingBeyondTheMembers)
{
    JointedObj* doll = Build("chain");
    doll->GetMember(0)->SetPosition(CVector(7, 8, 9));
    ref_ptr<XmlNode> element = Save(doll);
    // The third member's keys are added along with the count. The entries are therefore really
    // there, nothing is cut, and the mismatch shows only against the two members built from the
    // model.
    element->SetAttribute("Size", "3");
    for (const char* key : {"Member_2_Pos", "Member_2_Rot", "Member_2_LinVel", "Member_2_Ang_vel"})
        element->SetAttribute(key, "0 0 0");
    element->SetAttribute("ESize", "2");
    element->SetAttribute("EMember_1_Pos", "1 1 1");
    element->SetAttribute("EMember_1_Idx", "3");
    test::AssertRecorder asserts;
    JointedObj* copy = Load(element.get());
    EXPECT_TRUE(asserts.Saw("m_dataForLoad.size() == m_Members.size()"));
    EXPECT_TRUE(asserts.Saw("m_edataForLoad.size() == m_ExtraMembers.size()"));
    ASSERT_EQ(2u, copy->GetMemberCount());
    // A wrong count does not throw away the states that do have a member: the first one still gets
    // its place.
    EXPECT_NEAR(8, copy->GetMember(0)->GetPosition().y, 1e-3);
}

TEST_F(JointedStateTest, WhatTheFileLeavesOutKeepsItsDefault)
{
    struct Row
    {
        const char* name;
        const char* value;
    };
    // A negative count rebuilds nothing; a dead timer that is off is not
    // read; a missing bone id is bone 0.
    ref_ptr<XmlNode> negative(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    // Member_0_Pos is present, so it is the negative count that keeps the members from being
    // built. The timer's 5 is ignored because its flag is 0.
    for (const Row& row : {Row{"ModelName", "chain"}, Row{"Size", "-3"}, Row{"Member_0_Pos", "1 2 3"},
                           Row{"DeadTimeActive", "0"}, Row{"DeadTimer", "5"}})
        negative->SetAttribute(row.name, row.value);
    JointedObj* none = Load(negative.get());
    EXPECT_EQ(0u, none->GetMemberCount());
    EXPECT_EQ(nullptr, none->GetNode());
    EXPECT_FLOAT_EQ(0.0f, none->GetDeadTimer());
    // With no mass or stretch in the element the object keeps its defaults of 10 and 1.
    EXPECT_FLOAT_EQ(10.0f, none->GetMass());
    EXPECT_FLOAT_EQ(1.0f, none->GetStretch());

    ref_ptr<XmlNode> odd(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    odd->SetAttribute("Mass", "nan");
    // This value is finite, so a test for NaN alone would let it through; the stretch also has to
    // lie in a usable range.
    odd->SetAttribute("Strech", "-1e30");
    test::KernelLog log;
    JointedObj* unusable = Load(odd.get());
    EXPECT_FLOAT_EQ(10.0f, unusable->GetMass());
    EXPECT_FLOAT_EQ(1.0f, unusable->GetStretch());
    EXPECT_TRUE(log.Contains("\"Strech\" -1e+30 is no usable value"));

    JointedObj* doll = Build("chain");
    // The chain's one root member belongs to bone 0, so taking a missing index as 0 finds it and x
    // becomes 4.
    doll->GetRootMember(0)->SetPosition(CVector(4, 4, 4));
    ref_ptr<XmlNode> element = Save(doll);
    element->RemoveAttribute("EMember_0_Idx");
    JointedObj* copy = Load(element.get());
    EXPECT_NEAR(4, copy->GetRootMember(0)->GetPosition().x, 1e-3);
}

}  // namespace
