// The jointed object built from a model: members, root members, the joint
// partners, limits, axes and anchors, stretch, the rope's links and bits,
// removal, the push, and the ball joints to outside bodies.
#include "CompositeTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "core/GeomBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees. With w last, a quaternion of this on x and w turns by twice that
// angle, a quarter about x.
const float kHalfTurn = 0.70710678f;
const float kPi = 3.1415927f;

class JointedObjTest : public ::testing::Test
{
protected:
    // The order of the models matters: tests reach them by index, and the doll is number 1. The
    // three cover a gap between carried bones, a bone with two parts, and a part right on the root
    // bone.
    JointedObjTest()
    {
        // Five bones in a line up z (bind z 0 .. 4), parts on bones 1 and 3.
        test::ModelBuilder chain(level.AddModel("chain"));
        chain.Bone("b0", -1, CVector(0, 0, 0));
        for (int b = 1; b < 5; ++b)
            chain.Bone(("b" + std::to_string(b)).c_str(), b - 1, CVector(0, 0, 1));
        chain.Part(1, CVector(0, 0, 0.5f), CVector(0.2f, 0.2f, 1)).Part(3, CVector(0, 0, 0.5f), CVector(0.2f, 0.2f, 1));
        // A ragdoll: pelvis (root), spine with two parts, an arm turned a
        // quarter about x.
        test::ModelBuilder(level.AddModel("doll"))
            .Bone("pelvis", -1, CVector(0, 1, 0))
            .Bone("spine", 0, CVector(0, 0.5f, 0))
            .Bone("arm", 1, CVector(0.3f, 0.4f, 0), Quaternion(kHalfTurn, 0, 0, kHalfTurn))
            .Part(1, CVector(0, 0.2f, 0), CVector(0.4f, 0.4f, 0.2f))
            .Part(1, CVector(0, 0.5f, 0), CVector(0.4f, 0.2f, 0.2f))
            .Part(2, CVector(0, 0.25f, 0), CVector(0.1f, 0.5f, 0.1f))
            .Box(CVector(-1, 0, -1), CVector(1, 2, 1));
        // One part on the root bone.
        test::ModelBuilder(level.AddModel("stone"))
            .Bone("core", -1, CVector(0, 0, 0))
            .Part(0, CVector(0, 0, 0), CVector(1, 1, 1));
    }

    // Builds at mass 10 without a turn. The bone positions in the tests are therefore the bind
    // positions plus the given place.
    JointedObj* Build(const char* model, const CVector& at = CVector(100, 0, 100), float stretch = 1.0f,
                      bool rope = false, const char* prototype = "RagDoll")
    {
        JointedObj* object = level.Create<JointedObj>(prototype);
        // CreateMembers looks at this flag for the links and collision bits of a rope, so it
        // cannot be set afterwards.
        object->SetAsRope(rope);
        object->CreateMembers(model, at, Quaternion(), 10, nullptr, stretch);
        return object;
    }
    // A missing member gives a null body, so a failed lookup is not dereferenced.
    dBodyID Body(GeomObj* member) { return member ? member->GetBody() : nullptr; }

    test::PiecesLevel level;
};

TEST_F(JointedObjTest, PartsBecomeMembersAndRootBonesRootMembers)
{
    JointedObj* doll = Build("doll");
    ASSERT_FALSE(doll->IsRemoved());
    ASSERT_EQ(3u, doll->GetMemberCount());
    ASSERT_EQ(1u, doll->GetRootMemberIds().size());
    EXPECT_TRUE(doll->IsEnabled());
    GeomObj* root = doll->GetRootMember(0);
    ASSERT_NE(nullptr, root);
    // The root member's mass of 1 comes on top of the 10 that the parts share.
    EXPECT_NEAR(1.0, root->GetBoxMass().mass, 1e-6);
    // The root member is an anchor for the joints and has no part of the model to stand for, so it
    // must not bump into anything.
    EXPECT_FALSE(root->IsCollisionEnabled());
    EXPECT_NEAR(1.0f, root->GetPosition().y, 1e-5);  // the pelvis at (100, 1, 100)
    // The root member names no parent, while a part names the object it belongs to.
    EXPECT_EQ(-1, root->GetParentId());
    EXPECT_EQ(doll->GetId(), doll->GetMember(0)->GetParentId());
    // Volumes 0.032, 0.016 and 0.005 share the mass of 10.
    EXPECT_NEAR(10 * 0.032 / 0.053, doll->GetMember(0)->GetBoxMass().mass, 1e-4);
    // The second spine part: 0.5 above the spine, which is 1.5 up.
    EXPECT_NEAR(2.0f, doll->GetMember(1)->GetPosition().y, 1e-5);
    EXPECT_EQ(doll->GetSpace(), dGeomGetSpace(doll->GetMember(0)->GetBoxGeom()->GetGeom()));
    // The members share the object's space, and that space is nested in the secondary one.
    EXPECT_EQ(GetSecondaryCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(doll->GetSpace())));
    EXPECT_TRUE(level.scene->m_updatingNodes.Contains(doll->GetNode()));
    // The bodies pose the bones, so the instance must not overwrite the matrices with an animation
    // of its own.
    EXPECT_TRUE(doll->GetInstance()->IsPosedOutside());
}

TEST_F(JointedObjTest, EachPartIsJoinedToItsNearestCarriedAncestor)
{
    JointedObj* chain = Build("chain");
    // One joint per part, in the order of the parts; GetJointBones runs parallel to it.
    ASSERT_EQ(2u, chain->GetJoints().size());
    // Bone 1 has no carried ancestor: its root member; bone 3 skips the gap
    // at bone 2 to the part of bone 1.
    EXPECT_EQ(Body(chain->GetMember(0)), dJointGetBody(chain->GetJoints()[0], 0));
    EXPECT_EQ(Body(chain->GetRootMember(0)), dJointGetBody(chain->GetJoints()[0], 1));
    EXPECT_EQ(Body(chain->GetMember(1)), dJointGetBody(chain->GetJoints()[1], 0));
    EXPECT_EQ(Body(chain->GetMember(0)), dJointGetBody(chain->GetJoints()[1], 1));
    EXPECT_EQ(1, chain->GetJointBones()[0]);
    EXPECT_EQ(3, chain->GetJointBones()[1]);

    JointedObj* doll = Build("doll");
    // The arm goes to the later of the spine's two parts; both spine parts
    // to the pelvis' root member.
    EXPECT_EQ(Body(doll->GetMember(1)), dJointGetBody(doll->GetJoints()[2], 1));
    EXPECT_EQ(Body(doll->GetRootMember(0)), dJointGetBody(doll->GetJoints()[0], 1));
    EXPECT_EQ(Body(doll->GetRootMember(0)), dJointGetBody(doll->GetJoints()[1], 1));

    JointedObj* stone = Build("stone");
    ASSERT_EQ(1u, stone->GetJoints().size());
    // A part on the root bone has no bone above it, so it is joined to the root member made for
    // that same bone.
    EXPECT_EQ(Body(stone->GetRootMember(0)), dJointGetBody(stone->GetJoints()[0], 1));
    EXPECT_EQ(dJointTypeUniversal, dJointGetType(stone->GetJoints()[0]));
}

TEST_F(JointedObjTest, LimitsAreClampedAndAxesFollowTheBone)
{
    AnimatedModel& doll = *level.models.models[1];
    // The limits are put into the model before Build, as the joints take them over when they are
    // made.
    JointLimit wide;
    wide.lower = CVector(-4, -4, -4);
    wide.upper = CVector(4, 4, 4);
    doll.m_rotationLimits[1] = wide;
    JointLimit narrow;
    narrow.lower = CVector(-0.001f, -0.001f, -0.001f);
    narrow.upper = CVector(0.001f, 0.001f, 0.001f);
    doll.m_rotationLimits[2] = narrow;
    JointedObj* object = Build("doll");
    struct Row
    {
        size_t joint;
        // The limit of ±4 is beyond half a turn and is cut to ±π. The limit of ±0.001 is too tight
        // and is opened to ±0.01.
        float lo, hi;
    } rows[] = {{0, -kPi, kPi}, {2, -0.01f, 0.01f}};
    for (const Row& row : rows)
    {
        dJointID j = object->GetJoints()[row.joint];
        EXPECT_FLOAT_EQ(row.lo, float(dJointGetUniversalParam(j, dParamLoStop))) << row.joint;
        // A universal joint has two axes, each with stops of its own, and the same clamp holds for
        // both.
        EXPECT_FLOAT_EQ(row.lo, float(dJointGetUniversalParam(j, dParamLoStop2))) << row.joint;
        EXPECT_FLOAT_EQ(row.hi, float(dJointGetUniversalParam(j, dParamHiStop))) << row.joint;
        EXPECT_FLOAT_EQ(row.hi, float(dJointGetUniversalParam(j, dParamHiStop2))) << row.joint;
        EXPECT_NEAR(0.9, dJointGetUniversalParam(j, dParamStopERP), 1e-9);
    }
    // The arm's y axis turned a quarter about x is world z, its z axis -y;
    // its anchor is the arm bone: (100.3, 1.9, 100).
    dJointID arm = object->GetJoints()[2];
    // This one buffer takes both axes and then the anchor, so each has to be checked before the
    // next call overwrites it.
    dVector3 axis;
    dJointGetUniversalAxis1(arm, axis);
    EXPECT_NEAR(0, axis[0], 1e-5);
    EXPECT_NEAR(0, axis[1], 1e-5);
    EXPECT_NEAR(1, axis[2], 1e-5);
    dJointGetUniversalAxis2(arm, axis);
    EXPECT_NEAR(-1, axis[1], 1e-5);
    dJointGetUniversalAnchor(arm, axis);
    EXPECT_NEAR(100.3, axis[0], 1e-4);
    EXPECT_NEAR(1.9, axis[1], 1e-4);
    EXPECT_NEAR(100, axis[2], 1e-4);

    // The chain's bones have no limits: ±π, and the open entries appear.
    JointedObj* chain = Build("chain");
    AnimatedModel& model = *chain->GetModel();
    EXPECT_FLOAT_EQ(-kPi, float(dJointGetUniversalParam(chain->GetJoints()[1], dParamLoStop)));
    EXPECT_FLOAT_EQ(kPi, float(dJointGetUniversalParam(chain->GetJoints()[1], dParamHiStop2)));
    // The missing limit was added to the model itself, not just to the joint. It is a full turn,
    // which the clamp then brings down to π for the stops.
    ASSERT_EQ(1u, model.m_rotationLimits.count(3));
    EXPECT_FLOAT_EQ(6.2831855f, model.m_rotationLimits[3].upper.y);
}

TEST_F(JointedObjTest, AStretchOnlyBeyondItsToleranceScalesTheBones)
{
    struct Row
    {
        // A stretch of 1.000005 is close enough to 1 to be taken as exactly 1. At 2 the second
        // bone moves from z 2 to 4.
        float stretch, expectedStretch, boneZ;
    } rows[] = {{1.000005f, 1.0f, 2.0f}, {2.0f, 2.0f, 4.0f}};
    for (const Row& row : rows)
    {
        JointedObj* chain = Build("chain", CVector(100, 0, 100), row.stretch);
        EXPECT_FLOAT_EQ(row.expectedStretch, chain->GetStretch()) << row.stretch;
        EXPECT_FLOAT_EQ(row.boneZ, chain->GetInstance()->GetBoneMatrix(2).m[3][2]) << row.stretch;
        // The part of bone 3 stands at the stretched bone: z 3 (or 6) + 0.5.
        EXPECT_NEAR(100 + row.boneZ * 1.5f + 0.5f, chain->GetMember(1)->GetPosition().z, 1e-4) << row.stretch;
    }
}

TEST_F(JointedObjTest, ARopeLinksItsFreeBonesAndKeepsItsPiecesApart)
{
    JointedObj* rope = Build("chain", CVector(100, 0, 100), 1.0f, true, "brokenRope");
    ASSERT_TRUE(rope->IsRope());
    // Bone 2 is the one bone with a carried bone on both sides. Bones 0 and 4 carry no part either
    // but get no link.
    ASSERT_EQ(1u, rope->GetRopeBones().size());
    const RopeBoneLink& link = rope->GetRopeBones().at(2);
    // The four bones are the control points of the spline: the carried pair 1 and 3 on the inside,
    // and the next bone outward at each end.
    EXPECT_EQ(0, link.bones[0]);
    EXPECT_EQ(1, link.bones[1]);
    EXPECT_EQ(3, link.bones[2]);
    EXPECT_EQ(4, link.bones[3]);
    EXPECT_FLOAT_EQ(0.5f, link.t);  // (z2 - z1) / (z3 - z1)
    for (GeomObj* piece : {rope->GetMember(0), rope->GetMember(1), rope->GetRootMember(0)})
    {
        // ODE tests a pair when one geom's category bits meet the other's collide bits. These two
        // masks have no bit in common, so pieces of a rope do not collide with one another.
        EXPECT_EQ(0xFF000000u, dGeomGetCategoryBits(piece->GetBoxGeom()->GetGeom()));
        EXPECT_EQ(0x00FF0000u, dGeomGetCollideBits(piece->GetBoxGeom()->GetGeom()));
    }
    // A rope's mass spreads over 1.5 × the longest side: 2/5 m (1.5)².
    EXPECT_NEAR(0.4 * 5 * 2.25, rope->GetMember(0)->GetBoxMass().I[0], 1e-3);
    EXPECT_TRUE(rope->GetMember(0)->IsCollisionEnabled());

    // A rope's piece on a root bone does not collide.
    JointedObj* stone = Build("stone", CVector(100, 0, 100), 1.0f, true, "brokenRope");
    EXPECT_FALSE(stone->GetMember(0)->IsCollisionEnabled());
    // A single bone has no neighbours to run a spline through.
    EXPECT_TRUE(stone->GetRopeBones().empty());
}

TEST_F(JointedObjTest, CarriedNeighboursAtOneHeightGiveTZero)
{
    test::ModelBuilder flat(level.AddModel("flat"));
    // The line runs along x, so the z of the carried bones 1 and 3 is the same. The share (z2 -
    // z1) / (z3 - z1) would divide by zero, and 0 is used in its place.
    flat.Bone("a", -1, CVector(0, 0, 0)).Bone("b", 0, CVector(1, 0, 0)).Bone("c", 1, CVector(1, 0, 0));
    flat.Bone("d", 2, CVector(1, 0, 0)).Part(1, CVector(0, 0, 0), CVector(0.2f, 0.2f, 0.2f));
    flat.Part(3, CVector(0, 0, 0), CVector(0.2f, 0.2f, 0.2f));
    JointedObj* rope = Build("flat", CVector(100, 0, 100), 1.0f, true, "brokenRope");
    ASSERT_EQ(1u, rope->GetRopeBones().count(2));
    EXPECT_EQ(0.0f, rope->GetRopeBones().at(2).t);
}

TEST_F(JointedObjTest, TheBoneAncestry)
{
    JointedObj* chain = Build("chain");
    // The parents are followed upward from the second bone: 4, 3, 2, 1, 0 meets bone 0.
    EXPECT_TRUE(chain->IsBoneAncestor(0, 4));
    EXPECT_TRUE(chain->IsBoneAncestor(3, 4));
    EXPECT_FALSE(chain->IsBoneAncestor(4, 3));
    // A bone does not count as its own ancestor, and -1, the parent of a root, has none at all.
    EXPECT_FALSE(chain->IsBoneAncestor(2, 2));
    EXPECT_FALSE(chain->IsBoneAncestor(0, -1));
}

TEST_F(JointedObjTest, BuildingIsRefusedWithoutPartsOrOnADrivenNode)
{
    test::ModelBuilder(level.AddModel("bare")).Bone("root", -1, CVector(0, 0, 0));
    JointedObj* bare = Build("bare");
    // There is nothing to give a body to, so the object marks itself for removal instead of
    // staying on as an empty shell.
    EXPECT_TRUE(bare->IsRemoved());
    EXPECT_EQ(0u, bare->GetMemberCount());
    JointedObj* first = Build("doll");
    JointedObj* second = level.Create<JointedObj>("RagDoll");
    // The node handed in is already posed by the first doll. Two objects writing the same bones
    // would fight each other, so the second withdraws and the first stays untouched.
    second->CreateMembers("doll", CVector(0, 0, 0), Quaternion(), 10, first->GetNode(), 1);
    EXPECT_TRUE(second->IsRemoved());
    EXPECT_EQ(nullptr, second->GetNode());
    EXPECT_FALSE(first->IsRemoved());
}

TEST_F(JointedObjTest, WithoutAMemberPrototypeNothingIsBuiltAndTheObjectGoes)
{
    // Both objects are created while the full set of prototypes is still in place.
    JointedObj* doll = level.Create<JointedObj>("RagDoll");
    CompositeObj* ruin = level.Create<CompositeObj>("composite");
    // Prototypes without "Member" while the two build.
    PrototypeManager bare;
    // The global is put back before the checks. The bare manager is a local, so the pointer must
    // not be left on it when the test ends.
    PrototypeManager* kept = G_PROTOTYPE_MANAGER;
    G_PROTOTYPE_MANAGER = &bare;
    test::KernelLog log;
    // The two objects are already counted here, so an equal size afterwards means that no
    // half-built member was left behind.
    const int before = level.Container().size();
    doll->CreateMembers("doll", CVector(100, 0, 100), Quaternion(), 10, nullptr, 1);
    ruin->Init("stone", 10, nullptr);
    G_PROTOTYPE_MANAGER = kept;
    EXPECT_TRUE(doll->IsRemoved());
    EXPECT_EQ(0u, doll->GetMemberCount());
    EXPECT_TRUE(doll->GetRootMemberIds().empty());
    EXPECT_TRUE(ruin->IsRemoved());
    EXPECT_EQ(0u, ruin->GetMemberCount());
    EXPECT_EQ(before, level.Container().size());
    EXPECT_TRUE(log.Contains("no \"Member\" prototype"));
    doll->Update(0.01f, 0);  // removed: nothing more happens
}

TEST_F(JointedObjTest, RemoveTakesEveryMemberAndRootMemberAlong)
{
    JointedObj* doll = Build("doll");
    // The ids are collected beforehand, since the objects can no longer be asked once the frame
    // has ended.
    std::vector<int> ids = {doll->GetId(), doll->GetMember(0)->GetId(), doll->GetMember(1)->GetId(),
                            doll->GetMember(2)->GetId(), doll->GetRootMember(0)->GetId()};
    const int before = OdeLayer::GetJointCount(GetPhysicsWorld());
    doll->Remove();
    level.EndFrame();
    for (int id : ids)
        EXPECT_FALSE(level.Exists(id)) << id;
    // The three joints, one per part, go as well. A joint left over would hold on to bodies that
    // no longer exist.
    EXPECT_EQ(before - 3, OdeLayer::GetJointCount(GetPhysicsWorld()));
}

TEST_F(JointedObjTest, PushFromGoesUpwardAndIsZeroAtTheCentre)
{
    // The push is turned into a force by dividing by the frame time, so the test fixes it: 10 /
    // 0.1 = 100.
    AIFrameTime::Set(0.1f, 0);
    JointedObj* doll = Build("doll");
    const CVector centre = doll->GetCentre();
    doll->PushFrom(centre + CVector(0, 5, 0), 10);
    // The members get the same force whatever their mass, here about 6.04, 3.02 and 0.94.
    for (size_t i = 0; i < doll->GetMemberCount(); ++i)
        EXPECT_NEAR(10 / 0.1, dBodyGetForce(doll->GetMember(i)->GetBody())[1], 1e-2) << i;
    EXPECT_GT(dBodyGetForce(doll->GetRootMember(0)->GetBody())[1], 0);

    JointedObj* other = Build("doll", CVector(200, 0, 200));
    // Pushing from the centre itself leaves a direction of length zero. Normalising that would
    // give NaN, which would spread through the bodies, so the force has to be zero.
    other->PushFrom(other->GetCentre(), 10);
    const dReal* force = dBodyGetForce(other->GetMember(0)->GetBody());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(std::isfinite(force[k]));
        EXPECT_NEAR(0, force[k], 1e-3);
    }
}

TEST_F(JointedObjTest, BonesTieToTheStaticWorldOrToNoOneUnknown)
{
    JointedObj* doll = Build("doll");
    doll->AttachBoneToObject(-1, CVector(100, 3, 100), "arm");
    ASSERT_EQ(1u, doll->GetExtraJoints().size());
    dJointID ball = doll->GetExtraJoints()[0];
    EXPECT_EQ(dJointTypeBall, dJointGetType(ball));
    EXPECT_EQ(nullptr, dJointGetBody(ball, 0));
    // The arm's part is the third, so its body is member 2; the world is on the other side of the
    // ball joint.
    EXPECT_EQ(doll->GetMember(2)->GetBody(), dJointGetBody(ball, 1));
    dVector3 anchor;
    dJointGetBallAnchor(ball, anchor);
    EXPECT_NEAR(3, anchor[1], 1e-5);
    ASSERT_EQ(1u, doll->GetExtraJointInfos().size());
    EXPECT_TRUE(doll->GetExtraJointInfos()[0].isStatic);
    EXPECT_EQ(CStr("arm"), doll->GetExtraJointInfos()[0].boneName);
    // An object of another class ties to the world as well.
    PhysicObj* post = level.Create<PhysicObj>("physic");
    // The id is valid, but a plain PhysicObj is not something a bone can be tied to, so the record
    // says static just as with -1.
    doll->AttachBoneToObject(post->GetId(), CVector(100, 2, 100), "spine");
    ASSERT_EQ(2u, doll->GetExtraJoints().size());
    EXPECT_EQ(nullptr, dJointGetBody(doll->GetExtraJoints()[1], 0));
    EXPECT_TRUE(doll->GetExtraJointInfos()[1].isStatic);
    // The spine's first part carries it.
    EXPECT_EQ(doll->GetMember(0)->GetBody(), dJointGetBody(doll->GetExtraJoints()[1], 1));
    // An unknown bone name is passed over, and neither a joint nor a record is added.
    doll->AttachBoneToObject(-1, CVector(0, 0, 0), "tail");
    doll->AttachBoneToObject(-1, CVector(0, 0, 0), "pelvis");  // no part carries it
    EXPECT_EQ(2u, doll->GetExtraJoints().size());
}

TEST_F(JointedObjTest, ReattachingReplacesTheLastStaticJoint)
{
    JointedObj* doll = Build("doll");
    doll->ReattachStaticJoint(-1);  // nothing to replace
    EXPECT_TRUE(doll->GetExtraJoints().empty());
    doll->AttachBoneToObject(-1, CVector(100, 3, 100), "arm");
    doll->AttachBoneToObject(-1, CVector(100, 4, 100), "spine");
    const dJointID first = doll->GetExtraJoints()[0];
    // The last static joint is destroyed and made again with the same bone and anchor, so its
    // handle has to be fetched anew below.
    doll->ReattachStaticJoint(-1);
    ASSERT_EQ(2u, doll->GetExtraJoints().size());
    EXPECT_EQ(first, doll->GetExtraJoints()[0]);
    dJointID second = doll->GetExtraJoints()[1];
    dVector3 anchor;
    dJointGetBallAnchor(second, anchor);
    // The new joint keeps its anchor at y 4, so reattaching does not shift the bone.
    EXPECT_NEAR(4, anchor[1], 1e-5);
    EXPECT_EQ(doll->GetMember(0)->GetBody(), dJointGetBody(second, 1));
    EXPECT_EQ(2, dBodyGetNumJoints(doll->GetMember(2)->GetBody()));  // its universal joint and one ball
}

TEST_F(JointedObjTest, TheDeadTimerStartsOnTheUpdatingList)
{
    JointedObj* doll = Build("doll");
    // Milliseconds go in and seconds are kept: 1500 becomes 1.5.
    doll->StartTimer(1500, false);
    EXPECT_FLOAT_EQ(1.5f, doll->GetDeadTimer());
    doll->StartDisableTimer(2000);
    EXPECT_FLOAT_EQ(2.0f, doll->GetDisableTimer());
    // Joining the updating list is queued, so the queues have to run before the list is read.
    level.Container().ProcessQueues();
    bool listed = false;
    const ObjSlotTable& updating = level.Container().GetUpdatingObjects();
    // The list is linked through slot numbers, and a negative number ends it.
    for (int slot = updating.GetHead(); slot >= 0; slot = updating.GetRecord(slot).m_next)
        listed |= updating.GetRecord(slot).m_object == doll;
    EXPECT_TRUE(listed);
}

TEST_F(JointedObjTest, TheDebugHookDrawsTheJoints)
{
    JointedObj* doll = Build("doll");
    // Lines drawn by earlier calls are dropped, so the count covers this SyncNode alone.
    level.host.lines.clear();
    doll->SyncNode();
    // Per joint: a line from each body to the anchor, then the two axes.
    ASSERT_EQ(12u, level.host.lines.size());
    dVector3 anchor;
    dJointGetUniversalAnchor(doll->GetJoints()[2], anchor);
    const test::PiecesHost::Box& axis = level.host.lines[10];
    EXPECT_NEAR(anchor[1], axis.min.y, 1e-5);
    // The axis is drawn 1 long from the anchor, so its far end lies 1 further along z.
    EXPECT_NEAR(anchor[2] + 1, axis.max.z, 1e-5);  // the arm's first axis is world z
    EXPECT_EQ(0xFF000000u, axis.colour);
}

}  // namespace
