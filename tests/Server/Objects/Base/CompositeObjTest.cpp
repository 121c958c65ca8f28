// The composite object: a model broken into member boxes, their masses,
// places and collision bits, activation, the bones posed from the members,
// settling, the fixed joints between touching pieces and the run-time
// state.
#include "CompositeTestSupport.h"
#include "MatrixMatchers.h"
#include "engine/models/ModelRenderFixture.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "core/GeomBox.h"
#include "core/Random.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/SceneGraph.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// A quaternion holds the sine and cosine of half its angle, so Quaternion(0, kHalfTurn, 0,
// kHalfTurn), in x, y, z, w order, turns by 90 degrees about y, not by 180.
const float kHalfTurn = 0.70710678f;  // sin and cos of 45 degrees

// Gives each test its own level with two models registered by name. A model has to be added before
// Make is called with its name, and the composites belong to the level's container, so tests hold
// plain pointers and never delete them.
class CompositeObjTest : public ::testing::Test
{
protected:
    // The part volumes are 1, 3 and 4. With the mass of 10 that Make passes, the members weigh 10
    // * 1/8 = 1.25, 10 * 3/8 = 3.75 and 10 * 4/8 = 5.
    CompositeObjTest()
    {
        // Three parts on two bones: the base (volume 1) on the root, two on
        // the top bone, which stands 2 up and is turned a quarter about y.
        test::ModelBuilder(level.AddModel("ruin"))
            .Bone("root", -1, CVector(0, 0, 0))
            .Bone("top", 0, CVector(0, 2, 0), Quaternion(0, kHalfTurn, 0, kHalfTurn))
            .Part(0, CVector(0, 0.5f, 0), CVector(1, 1, 1))
            .Part(1, CVector(0, 0, 0.5f), CVector(1, 1, 3))
            .Part(1, CVector(1, 0, 0), CVector(2, 1, 2))
            .Box(CVector(-2, 0, -2), CVector(2, 4, 2));
        // A bone but no part: the model exists and gives its node an instance, yet there is
        // nothing to make a member from.
        test::ModelBuilder(level.AddModel("bare")).Bone("root", -1, CVector(0, 0, 0));
    }

    // A composite of the model on a node at the place.
    CompositeObj* Make(const char* model, const CVector& at, const Quaternion& turn = Quaternion())
    {
        // Init can refuse and mark the composite removed, and the pointer still comes back
        // non-null. Tests therefore check the member count or IsRemoved before they touch a
        // member.
        CompositeObj* composite = level.Create<CompositeObj>("composite");
        SgNode* node = CreateSgNodeAt(model, at, turn, false);
        composite->Init(model, 10, node);
        return composite;
    }

    test::PiecesLevel level;
};

// A member's share is the total mass times its part's volume over the sum of volumes. In the first
// row the volumes are 1 and 3, so 10 splits into 2.5 and 7.5. In the last row both volumes are 0,
// where that division has no meaning, and the mass is halved instead.
TEST_F(CompositeObjTest, MembersShareTheMassByPartVolume)
{
    struct Row
    {
        CVector sizeA, sizeB;
        float massA, massB;
    } rows[] = {
        {CVector(1, 1, 1), CVector(1, 1, 3), 2.5f, 7.5f},
        {CVector(2, 1, 1), CVector(1, 1, 2), 5.0f, 5.0f},
        // Parts without volume share the mass equally.
        {CVector(0, 1, 1), CVector(1, 0, 1), 5.0f, 5.0f},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        // Every row needs a model name of its own, because all the models stay in the same level
        // and are found by name.
        const std::string name = "pair" + std::to_string(n++);
        test::ModelBuilder(level.AddModel(name.c_str()))
            .Bone("root", -1, CVector(0, 0, 0))
            .Part(0, CVector(0, 0, 0), row.sizeA)
            .Part(0, CVector(0, 3, 0), row.sizeB);
        CompositeObj* composite = Make(name.c_str(), CVector(50, 0, 50));
        ASSERT_EQ(2u, composite->GetMemberCount()) << name;
        EXPECT_NEAR(row.massA, composite->GetMember(0)->GetBoxMass().mass, 1e-5) << name;
        EXPECT_NEAR(row.massB, composite->GetMember(1)->GetBoxMass().mass, 1e-5) << name;
        EXPECT_FALSE(composite->IsRemoved());
    }
}

// Traced for part 1: the bone's turn takes (0, 0, 0.5) to (0.5, 0, 0) and its place lifts that to
// (0.5, 2, 0). The node's turn then makes it (0, 2, -0.5), and adding (100, 0, 200) gives (100, 2,
// 199.5).
TEST_F(CompositeObjTest, MembersStandWhereThePartsStandInTheNodePose)
{
    // The node and the top bone are each a quarter turn about y, which takes
    // x to -z and z to x.
    CompositeObj* composite = Make("ruin", CVector(100, 0, 200), Quaternion(0, kHalfTurn, 0, kHalfTurn));
    ASSERT_EQ(3u, composite->GetMemberCount());
    EXPECT_TRUE(composite->IsEnabled());
    const CVector expected[] = {
        CVector(100, 0.5f, 200),  // (0, 0.5, 0) on the root
        CVector(100, 2, 199.5f),  // (0, 0, 0.5) on top: (0.5, 2, 0) in the model
        CVector(99, 2, 200),      // (1, 0, 0) on top: (0, 2, -1) in the model
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const CVector p = composite->GetMember(i)->GetPosition();
        EXPECT_NEAR(expected[i].x, p.x, 1e-4) << i;
        EXPECT_NEAR(expected[i].y, p.y, 1e-4) << i;
        EXPECT_NEAR(expected[i].z, p.z, 1e-4) << i;
        EXPECT_EQ(composite->GetId(), composite->GetMember(i)->GetParentId());
    }
    // The top parts carry both turns: half a turn about y.
    const Quaternion r = composite->GetMember(1)->GetRotation();
    // q and -q are the same rotation, so the sign of y is free and just its size is compared.
    EXPECT_NEAR(1.0f, std::fabs(r.y), 1e-4);
    EXPECT_NEAR(0.0f, r.w, 1e-4);
    // The translation sits in the fourth row of a matrix, so m[3][0] is the x of the node's place.
    EXPECT_NEAR(100, composite->GetInitialNodeMatrix().m[3][0], 1e-4);
    // Before the first Update the position is still the node's. The centre of the members' box
    // would be x = 99.25, as the pieces span 98 to 100.5.
    EXPECT_NEAR(100, composite->GetCompositePosition().x, 1e-4);
    // The composite itself stays unturned; the node's turn has gone into the members' poses.
    EXPECT_EQ(1.0f, composite->GetCompositeRotation().w);
    // The node left the scene's updating set: the pieces pose it now.
    EXPECT_FALSE(level.scene->m_updatingNodes.Contains(composite->GetNode()));
    EXPECT_TRUE(composite->GetInstance()->IsPosedOutside());
}

// Init's two refusals. Removal is queued, so a refused composite can still be read until EndFrame
// and must not be touched after it.
TEST_F(CompositeObjTest, AModelWithoutPartsOrAnInstanceAlreadyDrivenRemovesTheComposite)
{
    CompositeObj* bare = Make("bare", CVector(10, 0, 10));
    EXPECT_TRUE(bare->IsRemoved());
    EXPECT_EQ(0u, bare->GetMemberCount());

    CompositeObj* owner = Make("ruin", CVector(10, 0, 10));
    ASSERT_FALSE(owner->IsRemoved());
    // A second composite told to drive the same node refuses and leaves
    // the node to its owner.
    CompositeObj* intruder = level.Create<CompositeObj>("composite");
    intruder->Init("ruin", 10, owner->GetNode());
    EXPECT_TRUE(intruder->IsRemoved());
    EXPECT_EQ(0u, intruder->GetMemberCount());
    // The refusing composite must not keep the node pointer, or its own cleanup could reach a node
    // that belongs to the owner.
    EXPECT_EQ(nullptr, intruder->GetNode());
    // This destroys the refused composites. The checks after it show that their cleanup left the
    // owner's members and its hold on the instance alone.
    level.EndFrame();
    EXPECT_EQ(3u, owner->GetMemberCount());
    EXPECT_TRUE(owner->GetInstance()->IsPosedOutside());
}

// Geom pairs the main space's pass reports (spaces opened).
std::set<std::pair<dGeomID, dGeomID>> CollidingPairs()
{
    // Each pair is stored with the smaller pointer first, so a lookup has to order its key with
    // std::minmax as well.
    std::set<std::pair<dGeomID, dGeomID>> pairs;
    // ODE takes a plain function pointer as callback. A static member of a local struct gives one,
    // and the set travels through the data pointer.
    struct Pass
    {
        static void Near(void* data, dGeomID a, dGeomID b)
        {
            // ODE hands over a nested space as a geom. dSpaceCollide2 goes down into it and calls
            // Near again with what it holds, until both sides are plain geoms.
            if (dGeomIsSpace(a) || dGeomIsSpace(b))
            {
                dSpaceCollide2(a, b, data, &Near);
                return;
            }
            dContactGeom contact;
            // One contact is enough to know that two geoms touch. The category and collide bits
            // are not tested by dCollide: the space's pass applies them before it calls Near, so a
            // pair they rule out never arrives here. std::minmax returns references, so its result
            // has to be used within the same expression.
            if (dCollide(a, b, 1, &contact, sizeof contact) > 0)
                static_cast<std::set<std::pair<dGeomID, dGeomID>>*>(data)->insert(std::minmax(a, b));
        }
    };
    // Geoms in the secondary space are not visited by this pass.
    dSpaceCollide(GetRootCollisionSpace(), &pairs, &Pass::Near);
    return pairs;
}

// The pairs one of whose geoms is one of these (the level's own geoms, such
// as the ground probe of earlier tests, are not looked at).
size_t CountPairsWith(const std::set<std::pair<dGeomID, dGeomID>>& pairs, dGeomID a, dGeomID b)
{
    // A pair that holds both a and b counts once, since the four tests are joined by ||.
    size_t n = 0;
    for (const auto& pair : pairs)
        n += pair.first == a || pair.second == a || pair.first == b || pair.second == b;
    return n;
}

// Two geoms are paired when the category bits of one meet the collide bits of the other. Members
// have category 3 and collide with 0xFFFC, and 3 & 0xFFFC is 0, so two members never pair. The
// ground box keeps ODE's default of all bits set and pairs with both.
TEST_F(CompositeObjTest, MembersMeetTheWorldButNeverEachOtherOnceActive)
{
    // The two boxes overlap by half their width in x, so a member pair would be reported if the
    // bits did not rule it out.
    test::ModelBuilder(level.AddModel("heap"))
        .Bone("root", -1, CVector(0, 0, 0))
        .Part(0, CVector(0, 0.5f, 0), CVector(1, 1, 1))
        .Part(0, CVector(0.5f, 0.5f, 0), CVector(1, 1, 1));
    CompositeObj* composite = Make("heap", CVector(64, 0, 64));
    ASSERT_EQ(2u, composite->GetMemberCount());
    GeomObj* a = composite->GetMember(0);
    GeomObj* b = composite->GetMember(1);
    EXPECT_EQ(GetSecondaryCollisionSpace(), a->GetBoxGeom()->GetSpace());
    EXPECT_EQ(3u, dGeomGetCategoryBits(a->GetBoxGeom()->GetGeom()));
    EXPECT_EQ(0xFFFCu, dGeomGetCollideBits(b->GetBoxGeom()->GetGeom()));
    // The box spans y -0.3 to 0.7 and the members start at y = 0, so both reach into it.
    dGeomID ground = dCreateBox(GetRootCollisionSpace(), 10, 1, 10);
    OdeLayer::dGeomSetPosition(ground, 64, 0.2, 64);
    // Still in the secondary space, which is never collided.
    EXPECT_EQ(0u, CountPairsWith(CollidingPairs(), a->GetBoxGeom()->GetGeom(), b->GetBoxGeom()->GetGeom()));

    // Activation takes two steps: the change is marked first, and the flush then moves the
    // members' geoms from the secondary space to the root space.
    level.Container().MarkPhysicStateChanged(composite);
    level.Container().FlushPhysicStateChanges();
    EXPECT_EQ(GetRootCollisionSpace(), a->GetBoxGeom()->GetSpace());
    EXPECT_EQ(GetRootCollisionSpace(), b->GetBoxGeom()->GetSpace());
    const auto pairs = CollidingPairs();
    EXPECT_EQ(1u, pairs.count(std::minmax(a->GetBoxGeom()->GetGeom(), ground)));
    EXPECT_EQ(1u, pairs.count(std::minmax(b->GetBoxGeom()->GetGeom(), ground)));
    EXPECT_EQ(0u, pairs.count(std::minmax(a->GetBoxGeom()->GetGeom(), b->GetBoxGeom()->GetGeom())));
    // Exactly the two ground pairs: a member touching something else, or the other member, would
    // raise the count.
    EXPECT_EQ(2u, CountPairsWith(pairs, a->GetBoxGeom()->GetGeom(), b->GetBoxGeom()->GetGeom()));
    // The test made this geom directly in the root space, outside the level's container, so it has
    // to destroy it itself.
    OdeLayer::dGeomDestroy(ground);
}

// Matrices work on row vectors, so a product reads from left to right: the local pose first, then
// its parent's.
CMatrix Pose(const Quaternion& q, const CVector& p)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(q, p);
    return m;
}

TEST_F(CompositeObjTest, BonesFollowTheMembers)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 200));
    ASSERT_EQ(3u, composite->GetMemberCount());
    // The base piece moved up by 5; the first top piece turned a quarter
    // about y at (110, 3, 210). Bone = inverse part matrix × member matrix.
    composite->GetMember(0)->SetPosition(CVector(100, 5.5f, 200));
    const Quaternion quarter(0, kHalfTurn, 0, kHalfTurn);
    composite->GetMember(1)->SetRotation(quarter);
    composite->GetMember(1)->SetPosition(CVector(110, 3, 210));
    // The frame is moved on before Update because the bones are stamped with the frame in which
    // they were posed; the last check reads that stamp.
    g_Kernel->GetTimer()->m_frameCount += 1;
    composite->Update(0.01f, 0);
    const BoneState* bones = composite->GetInstance()->GetBoneStates();
    // Bones are posed in the node's frame: the node's matrix takes them to
    // the world.
    const CMatrix node = Pose(Quaternion(), composite->GetNode()->GetPosition());
    // Root: the base part sits 0.5 above its bone.
    EXPECT_TRUE(test::MatricesNear(Pose(Quaternion(), CVector(100, 5, 200)), bones[0].matrix * node, 1e-4));
    // Top: part (0, 0, 0.5) turned a quarter lies at (0.5, 0, 0) from the
    // bone, so the bone stands at (109.5, 3, 210) with the member's turn.
    // (The last part, also on top, was written after it and wins.)
    const CMatrix lastPart = Pose(Quaternion(), CVector(1, 0, 0)).Invert() *
                             Pose(composite->GetMember(2)->GetRotation(), composite->GetMember(2)->GetPosition());
    // Two members sit on this bone and the later one decides. The test did not move member 2 from
    // (100, 2, 199), so the bone stays at (100, 2, 200), although member 1 went to (110, 3, 210).
    EXPECT_TRUE(test::MatricesNear(lastPart, bones[1].matrix * node, 1e-4));
    EXPECT_EQ(int(g_Kernel->GetTimer()->m_frameCount), bones[0].stamp);
}

// The root is worked out from its member: (21, 4, 30) less the part's (0, 1, 0) gives (21, 3, 30).
// The bone without a member is then built from the root with its rest offset and turn, giving (21,
// 6, 30).
TEST_F(CompositeObjTest, ABoneNoMemberCarriesFollowsItsParent)
{
    test::ModelBuilder(level.AddModel("mast"))
        .Bone("root", -1, CVector(0, 0, 0))
        .Bone("flag", 0, CVector(0, 3, 0), Quaternion(0, kHalfTurn, 0, kHalfTurn))
        .Part(0, CVector(0, 1, 0), CVector(1, 2, 1));
    CompositeObj* composite = Make("mast", CVector(20, 0, 30));
    GeomObj* pole = composite->GetMember(0);
    pole->SetPosition(CVector(21, 4, 30));
    g_Kernel->GetTimer()->m_frameCount += 1;
    composite->Update(0.01f, 0);
    const BoneState* bones = composite->GetInstance()->GetBoneStates();
    // The node has to be read after Update, which moves it to the centre of the members' box.
    const CMatrix node = Pose(Quaternion(), composite->GetNode()->GetPosition());
    EXPECT_TRUE(test::MatricesNear(Pose(Quaternion(), CVector(21, 3, 30)), bones[0].matrix * node, 1e-4));
    EXPECT_TRUE(test::MatricesNear(Pose(Quaternion(0, kHalfTurn, 0, kHalfTurn), CVector(21, 6, 30)),
                                   bones[1].matrix * node, 1e-4));
    // The node stands at the centre of the members' box, unturned.
    EXPECT_NEAR(21, composite->GetNode()->GetPosition().x, 1e-4);
    EXPECT_NEAR(4, composite->GetNode()->GetPosition().y, 1e-4);
    // The instance's box is relative to the node: the part is 2 high, so it reaches from -1 to 1
    // around y = 4.
    EXPECT_NEAR(-1, composite->GetInstance()->m_boxMin.y, 1e-4);
    EXPECT_NEAR(1, composite->GetInstance()->m_boxMax.y, 1e-4);
}

TEST_F(CompositeObjTest, EachPieceIsDrawnWhereItsMemberStands)
{
    // One mesh on each bone, drawn through the recording device under the
    // node's matrix as the models server draws it: the world matrix a mesh
    // is drawn with is its part's inverse matrix times its member's pose,
    // whatever the node's position.
    RecordingRenderDevice device;
    // The render device is shared by all animated models, and the recording one lives on this
    // test's stack, so the previous device is kept and put back at the end.
    RenderDevice* previous = AnimatedModel::GetRenderDevice();
    AnimatedModel::SetRenderDevice(&device);
    AnimatedModel& model = level.AddModel("drawn_ruin");
    test::ModelBuilder(model)
        .Bone("root", -1, CVector(0, 0, 0))
        .Bone("top", 0, CVector(0, 2, 0), Quaternion(0, kHalfTurn, 0, kHalfTurn))
        .Part(0, CVector(0, 0.5f, 0), CVector(1, 1, 1))
        .Part(1, CVector(1, 0, 0), CVector(2, 1, 2))
        .Box(CVector(-2, 0, -2), CVector(2, 4, 2));
    test::BuildMeshes(model, device, {{MESH_BONE_ATTACHED, 0, 0}, {MESH_BONE_ATTACHED, 1, 0}});
    test::BuildSets(model, 1, 1);
    CompositeObj* composite = Make("drawn_ruin", CVector(100, 0, 200));
    ASSERT_EQ(2u, composite->GetMemberCount());
    composite->GetMember(0)->SetPosition(CVector(100, 5.5f, 200));
    composite->GetMember(1)->SetRotation(Quaternion(0, kHalfTurn, 0, kHalfTurn));
    composite->GetMember(1)->SetPosition(CVector(110, 3, 210));
    g_Kernel->GetTimer()->m_frameCount += 1;
    composite->Update(0.01f, 0);
    const CMatrix nodeMatrix = Pose(composite->GetNode()->GetRotation(), composite->GetNode()->GetPosition());
    // At the origin the node's matrix would be close to identity, and leaving it out or applying
    // it twice would go unnoticed.
    ASSERT_GT(composite->GetNode()->GetPosition().Length(), 10.0f) << "the node stands away from the origin";
    // Drops the calls logged while the model was built, so the searches below find those of this
    // one Render.
    device.Log().Clear();
    model.Render(nodeMatrix, composite->GetInstance(), 0, false);
    const CVector partCentres[] = {CVector(0, 0.5f, 0), CVector(1, 0, 0)};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The node's matrix is set as the world matrix, then each mesh multiplies its bone's
        // matrix in. Mesh i hangs on bone i, which carries member i alone, so the i-th multiply
        // belongs to that member.
        const RecordedCall* world = device.Log().Find("SetWorldMatrix");
        const RecordedCall* bone = device.Log().Find("MultiplyWorldMatrix", i);
        ASSERT_TRUE(world && bone);
        GeomObj* member = composite->GetMember(i);
        const CMatrix expected = Pose(Quaternion(), partCentres[i]).Invert() *
                                 Pose(member->GetRotation(), member->GetPosition());
        EXPECT_TRUE(test::MatricesNear(expected, bone->Matrix(0) * world->Matrix(0), 1e-4));
    }
    AnimatedModel::SetRenderDevice(previous);
}

// No physics step has run, so the first two pieces have no speed. The one near the ground loses
// both its body and its collision. The one higher up has its body switched off but keeps its
// collision, so other things can still hit it.
TEST_F(CompositeObjTest, RestingPiecesFreezeOnTheGroundAndSleepOnEachOther)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    ASSERT_EQ(3u, composite->GetMemberCount());
    GeomObj* onGround = composite->GetMember(0);
    GeomObj* onPiece = composite->GetMember(1);
    GeomObj* falling = composite->GetMember(2);
    onGround->SetPosition(CVector(100, 0.15f, 100));
    onPiece->SetPosition(CVector(102, 1.0f, 100));
    falling->SetPosition(CVector(104, 3.0f, 100));
    // This small downward speed is already enough to keep the piece awake.
    falling->SetLinearVelocity(CVector(0, -0.11f, 0));
    composite->Update(0.01f, 0);
    EXPECT_FALSE(onGround->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    EXPECT_FALSE(onGround->IsCollisionEnabled());
    EXPECT_FALSE(onPiece->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    EXPECT_TRUE(onPiece->IsCollisionEnabled());
    EXPECT_TRUE(falling->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
}

TEST_F(CompositeObjTest, APieceLeavingTheMapIsFrozenAndLeftOutOfTheBox)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    GeomObj* lost = composite->GetMember(2);
    lost->SetPosition(CVector(100, -1500, 100));
    lost->SetLinearVelocity(CVector(0, -30, 0));
    // The speed keeps these two from being put to rest by the same Update, so the check on the
    // base's body below shows that just the lost piece was frozen.
    composite->GetMember(0)->SetLinearVelocity(CVector(5, 0, 0));
    composite->GetMember(1)->SetLinearVelocity(CVector(5, 0, 0));
    composite->Update(0.01f, 0);
    EXPECT_FALSE(lost->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    EXPECT_FALSE(lost->IsCollisionEnabled());
    // The box holds the base (y 0 .. 1) and the top piece (y 1.5 .. 2.5).
    EXPECT_NEAR(1.25f, composite->GetCompositePosition().y, 1e-3);
    EXPECT_TRUE(composite->GetMember(0)->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    // Beyond the world's side (512 m) is off the map too.
    composite->GetMember(0)->SetPosition(CVector(512, 1, 100));
    composite->Update(0.01f, 0);
    EXPECT_FALSE(composite->GetMember(0)->IsCollisionEnabled());
}

// SetDeadTimer takes milliseconds and GetDeadTimer gives seconds, so 500 reads back as 0.5. The
// first Update leaves 0.2 s and the second uses it up.
TEST_F(CompositeObjTest, TheDeadTimerRemovesTheCompositeAndItsPieces)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    composite->SetDeadTimer(500, false);
    EXPECT_NEAR(0.5f, composite->GetDeadTimer(), 1e-6);
    composite->Update(0.3f, 0);
    EXPECT_FALSE(composite->IsRemoved());
    composite->Update(0.2f, 0);
    EXPECT_TRUE(composite->IsRemoved());
    // Removed members read as null at once, before EndFrame, so code that walks the members of a
    // removed composite has to expect null.
    for (size_t i = 0; i < composite->GetMemberCount(); ++i)
        EXPECT_EQ(nullptr, composite->GetMember(i));  // removed with it
    // The id is copied now because EndFrame destroys the object and the pointer is dead
    // afterwards.
    const int id = composite->GetId();
    level.EndFrame();
    EXPECT_FALSE(level.Exists(id));
}

// The 0.1 s run out in the first Update of 0.2 s, but the node was drawn one frame earlier, so
// removal is put off. After the loop the frame moves on without a draw, the last one is two frames
// back, and the next Update removes the composite.
TEST_F(CompositeObjTest, WithTheVisibilityTestRemovalWaitsWhileDrawn)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    composite->SetDeadTimer(100, true);
    Timer* timer = g_Kernel->GetTimer();
    for (int frame = 0; frame < 3; ++frame)
    {
        composite->GetNode()->m_drawnFrame = int(timer->m_frameCount);
        timer->m_frameCount += 1;
        composite->Update(0.2f, 0);
        EXPECT_FALSE(composite->IsRemoved()) << frame;
    }
    timer->m_frameCount += 1;
    composite->Update(0.2f, 0);
    EXPECT_TRUE(composite->IsRemoved());
}

// Losing one piece of three is enough: the next Update notices it and gives up the whole
// composite.
TEST_F(CompositeObjTest, LostPiecesRemoveTheCompositeWithALogLine)
{
    test::KernelLog log;
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    composite->GetMember(1)->Remove();
    composite->Update(0.01f, 0);
    EXPECT_TRUE(composite->IsRemoved());
    EXPECT_TRUE(log.Contains("pieces lost"));
}

// The pieces lie at y 0.5 and 2, below the centre at y = 10, so a purely outward push would drive
// them down. The test requires an upward force all the same.
TEST_F(CompositeObjTest, TheExplosionPushesEveryPieceOutwardAndUp)
{
    AIFrameTime::Set(0.1f, 0);
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    const CVector centre(100, 10, 90);  // above the pieces and to the −z side
    // A fixed seed makes the random part of the explosion the same on every run.
    EngineSrand(1);
    composite->ApplyExplosion(centre, 20);
    for (size_t i = 0; i < composite->GetMemberCount(); ++i)
    {
        GeomObj* member = composite->GetMember(i);
        // ODE gathers forces on a body until the next step and then clears them, so they have to
        // be read before the world is stepped.
        const dReal* force = dBodyGetForce(member->GetBody());
        EXPECT_GT(force[1], 0) << i;  // upward, though the centre is above
        EXPECT_GT(force[2], 0) << i;  // away from the centre
        const CVector spin = member->GetAngularVelocityImpl();
        EXPECT_GE(spin.x, 0);
        EXPECT_GE(spin.y, 0);
        EXPECT_GE(spin.z, 0);
        // The spin's length is the strength over the mass: for 1.25, 3.75 and 5 that is 16, 5.33
        // and 4, so lighter pieces spin faster.
        EXPECT_NEAR(20 / member->GetMass(), std::sqrt(spin.LengthSq()), 1e-3) << i;
    }
}

TEST_F(CompositeObjTest, TouchingPiecesGetOneFixedJointEachAndNoneOutlivesTheComposite)
{
    // Parts 0 and 1 touch (bone 1 stands 2 up, part 0 reaches y = 1, part 1
    // starts at 1.5 ... 2.5: the 1.1 probe misses); put them together.
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    GeomObj* a = composite->GetMember(0);
    GeomObj* b = composite->GetMember(1);
    GeomObj* c = composite->GetMember(2);
    // The base now spans y 0 to 1 and the second piece y 1 to 2, so their faces meet. The third
    // piece starts out overlapping the second and is moved 40 m away, or it would be joined as
    // well.
    a->SetPosition(CVector(100, 0.5f, 100));
    b->SetPosition(CVector(100, 1.5f, 100));
    c->SetPosition(CVector(140, 0.5f, 100));
    composite->JoinTouchingMembers();
    ASSERT_EQ(1u, composite->GetJoints().size());
    EXPECT_EQ(1, dBodyGetNumJoints(a->GetBody()));
    // A second call must not join the same pair again; the joint and pair counts stay at one.
    composite->JoinTouchingMembers();
    EXPECT_EQ(1u, composite->GetJoints().size());
    EXPECT_EQ(1u, composite->GetJointPairs().size());
    EXPECT_EQ(1, dBodyGetNumJoints(a->GetBody()));
    EXPECT_EQ(1, dBodyGetNumJoints(b->GetBody()));
    EXPECT_EQ(0, dBodyGetNumJoints(c->GetBody()));
    // The world may hold joints of other objects, so the check is on the difference, not on zero.
    const int before = OdeLayer::GetJointCount(GetPhysicsWorld());
    const int id = composite->GetId();
    composite->Remove();
    level.EndFrame();
    ASSERT_FALSE(level.Exists(id));
    EXPECT_EQ(before - 1, OdeLayer::GetJointCount(GetPhysicsWorld()));
}

// The joint has to go with the composite even when the joined bodies live on, or the pieces would
// stay fixed together with nobody owning the joint.
TEST_F(CompositeObjTest, TheDestructorLeavesNoJointOnAMember)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    GeomObj* a = composite->GetMember(0);
    GeomObj* b = composite->GetMember(1);
    a->SetPosition(CVector(100, 0.5f, 100));
    b->SetPosition(CVector(100, 1.5f, 100));
    composite->JoinTouchingMembers();
    // Just a's joints are counted here: the third piece was left in place and overlaps b, so b may
    // have more than one.
    ASSERT_EQ(1, dBodyGetNumJoints(a->GetBody()));
    // The composite alone goes; its pieces stay.
    const int aId = a->GetId();
    // Setting the flag and queueing the removal by hand goes round Remove, which would take the
    // members along.
    composite->SetFlags(composite->GetFlags() | OBJ_FLAG_REMOVED);
    level.Container().QueueRemoval(composite->GetId());
    level.EndFrame();
    // The member is looked up again by id, so a piece that was destroyed after all shows up as
    // null and not as a dead pointer.
    GeomObj* kept = dynamic_cast<GeomObj*>(level.Container().GetEntityByObjId(aId));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(0, dBodyGetNumJoints(kept->GetBody()));
}

// ---- run-time state

class CompositeStateTest : public CompositeObjTest
{
protected:
    // Each call writes into a fresh element, so states saved in one test do not mix.
    ref_ptr<XmlNode> Save(CompositeObj* composite)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        doc->AppendChild(element.get());
        EXPECT_TRUE(composite->SaveRuntimeToXML(doc.get(), element.get()));
        return element;
    }
    // Follows the loading order: create, read the element, then PostLoadStep1. Tests look at the
    // members after both load steps have run.
    CompositeObj* Load(XmlNode* element)
    {
        CompositeObj* copy = level.Create<CompositeObj>("composite");
        EXPECT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element));
        copy->PostLoadStep1();
        return copy;
    }
    // Turns an absent attribute into a visible text. A null pointer must not reach std::string,
    // and an empty value stays distinct from a missing one.
    std::string Text(XmlNode* element, const char* name)
    {
        const char* value = element->GetAttribute(name);
        return value ? value : "<missing>";
    }

    ref_ptr<XmlDocument> doc{g_Kernel->NewXmlDocument()};
};

// Each member gets a different kind of state changed, so a mixed-up index or field shows. Values
// pass through text with three decimals, or four for the node's rotation, which is why the copy is
// compared with a tolerance.
TEST_F(CompositeStateTest, SavedPiecesComeBackWithTheirStates)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 200), Quaternion(0, kHalfTurn, 0, kHalfTurn));
    composite->SetDeadTimer(2500, true);
    composite->GetMember(0)->SetPosition(CVector(101, 2, 203));
    composite->GetMember(1)->SetLinearVelocity(CVector(1, 2, 3));
    composite->GetMember(2)->SetAngularVelocityImpl(CVector(0.5f, 0, -0.5f));
    composite->GetMember(2)->SetRotation(Quaternion(0, 0, kHalfTurn, kHalfTurn));
    ref_ptr<XmlNode> element = Save(composite);
    EXPECT_EQ("1", Text(element.get(), "DeadTimeActive"));
    // The timer is saved in seconds, although it was set as 2500 milliseconds.
    EXPECT_EQ("2.500", Text(element.get(), "DeadTimer"));
    EXPECT_EQ("1", Text(element.get(), "TestVisibility"));
    EXPECT_EQ("1", Text(element.get(), "Enabled"));
    EXPECT_EQ("ruin", Text(element.get(), "ModelName"));
    EXPECT_EQ("10.000", Text(element.get(), "Mass"));
    EXPECT_EQ("3", Text(element.get(), "Size"));
    // The initial pose is saved, not the current one: moving member 0 leaves it as it was.
    EXPECT_EQ("100.000 0.000 200.000", Text(element.get(), "InitialNodePos"));
    EXPECT_EQ("0.0000 0.7071 0.0000 0.7071", Text(element.get(), "InitialNodeRot"));
    for (const char* key : {"Member_0_Pos", "Member_1_Rot", "Member_2_LinVel", "Member_2_Ang_vel"})
        EXPECT_NE("<missing>", Text(element.get(), key)) << key;
    EXPECT_EQ("101.000 2.000 203.000", Text(element.get(), "Member_0_Pos"));
    EXPECT_EQ("1.000 2.000 3.000", Text(element.get(), "Member_1_LinVel"));
    EXPECT_EQ("<missing>", Text(element.get(), "Member_3_Pos"));

    CompositeObj* copy = Load(element.get());
    ASSERT_EQ(3u, copy->GetMemberCount());
    EXPECT_NEAR(101, copy->GetMember(0)->GetPosition().x, 1e-3);
    EXPECT_NEAR(203, copy->GetMember(0)->GetPosition().z, 1e-3);
    EXPECT_NEAR(3, copy->GetMember(1)->GetLinearVelocity().z, 1e-3);
    EXPECT_NEAR(-0.5f, copy->GetMember(2)->GetAngularVelocityImpl().z, 1e-3);
    EXPECT_NEAR(kHalfTurn, copy->GetMember(2)->GetRotation().z, 1e-3);
    EXPECT_NEAR(2.5f, copy->GetDeadTimer(), 1e-6);
    EXPECT_TRUE(copy->IsDeadTimeActive());
    EXPECT_TRUE(test::MatricesNear(composite->GetInitialNodeMatrix(), copy->GetInitialNodeMatrix(), 1e-4));
    // Rebuilt pieces are active at once.
    EXPECT_EQ(GetRootCollisionSpace(), copy->GetMember(0)->GetBoxGeom()->GetSpace());
}

// The count comes from the file and is not taken on trust: it is held against the member entries
// really present, so a huge number cannot drive the loading.
TEST_F(CompositeStateTest, ASavedCountBeyondTheEntriesIsCutAndLogged)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 200));
    composite->GetMember(1)->SetPosition(CVector(7, 8, 9));
    ref_ptr<XmlNode> element = Save(composite);
    element->SetAttribute("Size", "2000000000");
    // Made after the save, so the line found below comes from loading.
    test::KernelLog log;
    CompositeObj* copy = Load(element.get());
    EXPECT_TRUE(log.Contains("\"Size\" 2000000000 cut to the 3 entries"));
    ASSERT_EQ(3u, copy->GetMemberCount());
    EXPECT_NEAR(8, copy->GetMember(1)->GetPosition().y, 1e-3);
}

TEST_F(CompositeStateTest, AMismatchAppliesStatesOnlyToMembersThatExist)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 200));
    composite->GetMember(0)->SetPosition(CVector(1, 2, 3));
    ref_ptr<XmlNode> element = Save(composite);
    // A fourth saved piece the model no longer has.
    element->SetAttribute("Size", "4");
    for (const char* key : {"Member_3_Pos", "Member_3_Rot", "Member_3_LinVel", "Member_3_Ang_vel"})
        element->SetAttribute(key, "0 0 0");
    // The mismatch raises an assertion on purpose. The recorder has to exist before Load to catch
    // it.
    test::AssertRecorder asserts;
    CompositeObj* copy = Load(element.get());
    EXPECT_TRUE(asserts.Saw("m_dataForLoad.size() == m_Members.size()"));
    ASSERT_EQ(3u, copy->GetMemberCount());
    EXPECT_NEAR(2, copy->GetMember(0)->GetPosition().y, 1e-3);
}

TEST_F(CompositeStateTest, NegativeOrMissingCountsRebuildNothing)
{
    // The casts give both list items one type; a string literal and nullptr alone would not deduce
    // to a common one.
    for (const char* size : {static_cast<const char*>("-3"), static_cast<const char*>(nullptr)})
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        element->SetAttribute("ModelName", "ruin");
        if (size)
            element->SetAttribute("Size", size);
        // A model name and a member entry are present, so the bad or missing count alone is what
        // stops the rebuild.
        element->SetAttribute("Member_0_Pos", "1 2 3");
        CompositeObj* copy = Load(element.get());
        EXPECT_EQ(0u, copy->GetMemberCount());
        EXPECT_EQ(nullptr, copy->GetNode());
    }
}

TEST_F(CompositeObjTest, TheDebugHookDrawsTheBoxInRed)
{
    CompositeObj* composite = Make("ruin", CVector(100, 0, 100));
    // Update first fits the box to the pieces; SyncNode then draws it.
    composite->Update(0.01f, 0);
    // Forgets the boxes drawn so far, so the count of one belongs to SyncNode.
    level.host.boxes.clear();
    composite->SyncNode();
    ASSERT_EQ(1u, level.host.boxes.size());
    EXPECT_EQ(0xFFFF0000u, level.host.boxes[0].colour);
    const CVector centre = composite->GetCompositePosition();
    // The instance's box is relative to the centre while the host gets world coordinates: a centre
    // of 1.25 and a minimum of -1.25 give 0.
    EXPECT_NEAR(centre.y + composite->GetInstance()->m_boxMin.y, level.host.boxes[0].min.y, 1e-4);
    EXPECT_NEAR(0.0f, level.host.boxes[0].min.y, 1e-3);  // the base's bottom
}

}  // namespace
