// Node transforms, bounds, the render matrix and ray picking.
#include "SceneTestSupport.h"

#include "core/OrientedBox.h"
#include "core/Timer.h"
#include "scene/Clipping.h"

#include <cmath>

namespace {

using test::BoxNode;

// Uses the shared fixture unchanged. The matrices checked here are meant for row vectors: the
// translation sits in row 3, and in a product a * b the transform a is applied first.
class SgNodeXForms : public test::SceneTest
{
};

// The tolerance is absolute, so this suits entries of about 100 or less. From 128 upwards the step
// between neighbouring floats is itself larger than 1e-5.
void ExpectMatrixNear(const CMatrix& a, const CMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
}

CMatrix Translation(float x, float y, float z)
{
    CMatrix m = CMatrix::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

TEST_F(SgNodeXForms, QuaternionAndPositionMatrixFollowsTheRowForm)
{
    CMatrix m;
    // A quarter turn about y: x goes to -z with row vectors.
    float s = std::sqrt(0.5f);
    // Both s values are the sine and cosine of 45 degrees, half the turn. Row 0 of the result is
    // where x goes, (0, 0, -1), and row 2 is where z goes, (1, 0, 0).
    m.SetFromQuaternionAndPosition(Quaternion(0, s, 0, s), CVector(4, 5, 6));
    CMatrix expected = CMatrix::Identity();
    expected.m[0][0] = 0;
    expected.m[0][2] = -1;
    expected.m[2][0] = 1;
    expected.m[2][2] = 0;
    expected.m[3][0] = 4;
    expected.m[3][1] = 5;
    expected.m[3][2] = 6;
    ExpectMatrixNear(m, expected);
}

TEST_F(SgNodeXForms, NodeWithoutParentTakesItsLocalMatrix)
{
    BoxNode node;
    node.SetPosition(CVector(5, 6, 7));
    // With no parent there is no matrix to combine with, so the world matrix has to equal the
    // local one.
    node.UpdateXForms(false, false);
    ExpectMatrixNear(node.m_worldMatrix, node.m_localMatrix);
    ExpectMatrixNear(node.m_worldMatrix, Translation(5, 6, 7));
    EXPECT_EQ(node.m_worldPosition.x, 5.0f);
}

TEST_F(SgNodeXForms, ScaleTwoGrowsTheUnitBoxAndTheRadius)
{
    BoxNode* node = Add<BoxNode>("big");
    node->SetScale(CVector(2, 2, 2));
    node->SetPosition(CVector(100, 0, 50));
    scene->Update();
    // The node's box carries the scale but not the position: halfSize 1 at scale 2 gives -2 to 2
    // on each axis, and the 100 shows up only in the bound centre. The radius is the distance to a
    // corner, the root of 4 + 4 + 4.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(node->m_box.v[k], -2.0f);
        EXPECT_EQ(node->m_box.v[k + 3], 2.0f);
    }
    EXPECT_NEAR(node->m_boundRadius, std::sqrt(12.0f), 1e-5f);
    EXPECT_NEAR(node->m_boundCentre.x, 100.0f, 1e-5f);
    EXPECT_EQ(node->m_worldMatrix.m[0][0], 2.0f);
    ExpectValid();
}

TEST_F(SgNodeXForms, OnGroundHeightComesFromTheLandscape)
{
    landscape->height = 12.5f;
    BoxNode* node = Add<BoxNode>("grounded");
    // SetPosition would clear the ground flag, so the fields are written directly. That leaves the
    // change mark to be set by hand as well, or the update would treat the transform as unchanged.
    node->m_position = CVector(10, 1, 20);
    node->m_onGround = true;
    node->m_changes = SGNODE_CHANGED_POSITION;
    node->UpdateXForms(false, false);
    // On the ground, the node's own y is an offset from the terrain: 12.5 + 1 gives 13.5 in the
    // world, while m_position keeps the 1.
    EXPECT_EQ(node->m_worldPosition.y, 13.5f);
    EXPECT_EQ(node->m_position.y, 1.0f);
    ASSERT_FALSE(landscape->moved.empty());
    EXPECT_EQ(landscape->moved.back(), node);
    // SetPosition clears the ground flag.
    node->SetPosition(CVector(10, 1, 20));
    EXPECT_FALSE(node->m_onGround);
}

TEST_F(SgNodeXForms, UnchangedTransformStillRefreshesBoundsAndCentre)
{
    BoxNode* node = Add<BoxNode>("b");
    node->SetPosition(CVector(3, 0, 0));
    scene->Update();
    CMatrix before = node->m_worldMatrix;
    size_t movedBefore = landscape->moved.size();
    // Only the box changes here. The transform has no change pending after the scene update, so
    // the matrix stays, the landscape is not told of a move, and the radius still becomes the root
    // of 3 * 16.
    node->halfSize = 4;
    node->m_boxDirty = true;
    node->UpdateXForms(false, false);
    ExpectMatrixNear(node->m_worldMatrix, before);
    EXPECT_EQ(landscape->moved.size(), movedBefore);  // step 6-8 skipped
    EXPECT_EQ(node->m_box.v[3], 4.0f);
    EXPECT_NEAR(node->m_boundRadius, std::sqrt(48.0f), 1e-4f);
    // The centre is recomputed from the world rotation on every call.
    node->m_boundCentre = CVector(0, 0, 0);
    node->UpdateXForms(false, false);
    EXPECT_EQ(node->m_boundCentre.x, 3.0f);
}

TEST_F(SgNodeXForms, SoundAndSpriteChildrenDoNotGrowTheParentBox)
{
    BoxNode* parent = Add<BoxNode>("parent");
    for (SgNode* child : {static_cast<SgNode*>(Add<test::SgSoundSourceNode>("sound", parent)),
                          static_cast<SgNode*>(Add<test::SgSpriteNode>("sprite", parent))})
    {
        // If these children counted, their boxes would stretch the parent's to x = 60. It has to
        // stay at its own 1.
        child->SetPosition(CVector(50, 0, 0));
        static_cast<BoxNode*>(child)->halfSize = 10;
    }
    // Writing halfSize directly marks nothing as changed, so the parent is flagged by hand for the
    // next pass.
    parent->m_boxDirty = true;
    scene->GetRoot()->UpdateXForms(false, true);
    EXPECT_EQ(parent->m_subtreeBox.v[3], 1.0f);
    EXPECT_EQ(parent->m_subtreeBox.v[0], -1.0f);
    BoxNode* box = Add<BoxNode>("box", parent);
    box->SetPosition(CVector(50, 0, 0));
    parent->m_boxDirty = true;
    scene->GetRoot()->UpdateXForms(false, true);
    // An ordinary box child does count: its position 50 plus its halfSize 1 gives 51.
    EXPECT_EQ(parent->m_subtreeBox.v[3], 51.0f);
    ExpectValid();
}

TEST_F(SgNodeXForms, GroupNodeBoxIsMadeFromItsChildren)
{
    SgNode* group = Add<SgNode>("group");
    group->SetScale(CVector(2, 1, 1));
    BoxNode* a = Add<BoxNode>("a", group);
    a->SetPosition(CVector(5, 0, 0));
    BoxNode* b = Add<BoxNode>("b", group);
    b->SetPosition(CVector(0, 0, -3));
    scene->GetRoot()->UpdateXForms(false, true);
    // Child a covers x from 4 to 6, and child b covers x from -1 to 1 and z from -4 to -2. Their
    // union is x -1 to 6, y -1 to 1 and z -4 to 1, without the group's own scale.
    const float subtree[6] = {-1, -1, -4, 6, 1, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(group->m_subtreeBox.v[k], subtree[k]) << k;
    // Divided by the world matrix's column lengths (2, 1, 1).
    EXPECT_EQ(group->m_box.v[0], -0.5f);
    // The x extents are halved by the scale of 2, so -1 becomes -0.5 and 6 becomes 3, while z
    // keeps its -4.
    EXPECT_EQ(group->m_box.v[3], 3.0f);
    EXPECT_EQ(group->m_box.v[2], -4.0f);
}

TEST_F(SgNodeXForms, RootPassReportsItsCounters)
{
    SgNode* a = Add<SgNode>("a");
    Add<SgNode>("a1", a);
    Add<SgNode>("b");
    host.statistics.ResetLines();
    scene->GetRoot()->UpdateXForms(true, true);
    // The updates count the root, a, a1 and b, which makes 4. The checks count only the three
    // nodes below the root, and they drop to 0 when the first argument is false.
    ASSERT_EQ(host.statistics.GetLineCount(), 2);
    EXPECT_EQ(std::string(host.statistics.GetLine(0).c_str()), "UpdateXForm checks = 3");
    EXPECT_EQ(std::string(host.statistics.GetLine(1).c_str()), "UpdateXForms = 4");
    host.statistics.ResetLines();
    scene->GetRoot()->UpdateXForms(false, true);
    EXPECT_EQ(std::string(host.statistics.GetLine(0).c_str()), "UpdateXForm checks = 0");
    EXPECT_EQ(std::string(host.statistics.GetLine(1).c_str()), "UpdateXForms = 4");
}

TEST_F(SgNodeXForms, RenderMatrixCombinesByFlagsAndSwaysWindyItemsOncePerFrame)
{
    BoxNode* node = Add<BoxNode>("tree");
    node->SetPosition(CVector(10, 0, 0));
    scene->Update();
    CMatrix m = Translation(0, 0, 7);
    CMatrix out;
    // Flags 0 and 3 leave m out. Flag 1 applies m after the world matrix and flag 2 applies it
    // before.
    ExpectMatrixNear(node->GetRenderMatrix(out, 0, m), node->m_worldMatrix);
    ExpectMatrixNear(node->GetRenderMatrix(out, 3, m), node->m_worldMatrix);
    ExpectMatrixNear(node->GetRenderMatrix(out, 1, m), node->m_worldMatrix * m);
    ExpectMatrixNear(node->GetRenderMatrix(out, 2, m), m * node->m_worldMatrix);

    int id = server.AddItem("file:tree", "tree");
    node->m_itemId = id;
    ExpectMatrixNear(node->GetRenderMatrix(out, 0, m), node->m_worldMatrix);  // not windy
    // The sway depends on the node's item, so it needs both a valid m_itemId and this parameter.
    // With the id alone the matrix was still the plain one.
    server.SetParam(id, 1, 1);  // "windwavy"

    Timer* timer = g_Kernel->GetTimer();
    // The timer is shared by the whole process and the fixture restores only its frame time, so
    // the frame count and the seconds are saved here and put back at the end.
    uint32_t savedFrame = timer->m_frameCount;
    double savedSeconds = timer->m_seconds;
    timer->m_frameCount = 12345;
    timer->m_seconds = 2.0;
    // Row 2 leans the item by its height along z and row 3 shifts it. At 2.0 seconds the shift is
    // about 0.227 in x and -0.104 in y. Standing on the left of the product, the sway acts in the
    // node's own frame, before the world matrix.
    CMatrix w = CMatrix::Identity();
    w.m[2][0] = static_cast<float>(std::sin(2.0L) * 0.01L);
    w.m[2][1] = static_cast<float>(std::cos(2.0L) * 0.01L);
    w.m[3][0] = static_cast<float>(std::sin(2.0L) * 0.25L);
    w.m[3][1] = static_cast<float>(std::cos(2.0L) * 0.25L);
    ExpectMatrixNear(node->GetRenderMatrix(out, 0, m), w * node->m_worldMatrix);
    // Same frame, later time: the frame's sway is kept.
    timer->m_seconds = 3.0;
    ExpectMatrixNear(node->GetRenderMatrix(out, 0, m), w * node->m_worldMatrix);
    // A new frame number is what makes the sway be worked out again, now from 3.0 seconds. With
    // flag 1 the order is sway, world matrix, then m.
    timer->m_frameCount = 12346;
    CMatrix w3 = CMatrix::Identity();
    w3.m[2][0] = static_cast<float>(std::sin(3.0L) * 0.01L);
    w3.m[2][1] = static_cast<float>(std::cos(3.0L) * 0.01L);
    w3.m[3][0] = static_cast<float>(std::sin(3.0L) * 0.25L);
    w3.m[3][1] = static_cast<float>(std::cos(3.0L) * 0.25L);
    ExpectMatrixNear(node->GetRenderMatrix(out, 1, m), w3 * node->m_worldMatrix * m);
    timer->m_frameCount = savedFrame;
    timer->m_seconds = savedSeconds;
}

// ---------------------------------------------------------------------------
// Picking

TEST_F(SgNodeXForms, RayFromInsideOrPointingAwayMisses)
{
    BoxNode* node = Add<BoxNode>("target");
    node->halfSize = 2;
    node->SetPosition(CVector(100, 0, 0));
    scene->Update();
    SgNode* hit = nullptr;
    // The target covers x from 98 to 102, so this ray starts inside it. The result is -1 and hit
    // is not written.
    EXPECT_EQ(node->IntersectRay(CVector(101, 1, -1), CVector(1, 0, 0), &hit, nullptr), -1.0f);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(node->IntersectRay(CVector(90, 0, 0), CVector(-1, 0, 0), &hit, nullptr), -1.0f);
    // Here hit is set although the result is -1, so callers must judge a hit by the returned
    // distance and not by the pointer.
    EXPECT_EQ(hit, node);
    // Clearing the pointer makes the next check prove that the successful pick sets it. The
    // distance is 98 - 90 = 8.
    hit = nullptr;
    EXPECT_NEAR(node->IntersectRay(CVector(90, 0, 0), CVector(1, 0, 0), &hit, nullptr), 8.0f, 1e-3f);
    EXPECT_EQ(hit, node);
}

TEST_F(SgNodeXForms, RayReachIsMeasuredFromTheOriginAlongTheRay)
{
    BoxNode* node = Add<BoxNode>("far");
    node->SetPosition(CVector(0, 0, 0));
    // The near face lies at x = -1, so a start at -15000 gives 14999. A start at -30000 is further
    // away than the ray reaches, even when it is aimed straight at the box.
    scene->Update();
    SgNode* hit = nullptr;
    // 15,000 units off along x, aimed at the box: hit at its face.
    EXPECT_NEAR(node->IntersectRay(CVector(-15000, 0, 0), CVector(1, 0, 0), &hit, nullptr), 14999.0f, 0.05f);
    // From 30,000 units the ray passes 2 units beside the box. A segment
    // ending 20000 units past the box centre would cut the box here.
    EXPECT_EQ(node->IntersectRay(CVector(-30000, 0, 2), CVector(1, 0, 0), &hit, nullptr), -1.0f);
    // From 30,000 units the box lies beyond the ray's 20,000-unit reach.
    EXPECT_EQ(node->IntersectRay(CVector(-30000, 0, 0), CVector(1, 0, 0), &hit, nullptr), -1.0f);
}

TEST_F(SgNodeXForms, TurnedBoxIsPickedInItsOwnFrame)
{
    BoxNode* node = Add<BoxNode>("turned");
    node->halfSize = 1;
    node->SetScale(CVector(10, 1, 1));  // long along its own x
    float s = std::sqrt(0.5f);
    node->SetRotation(Quaternion(0, s, 0, s));  // own x now along world -z
    scene->Update();
    SgNode* hit = nullptr;
    // After the turn the box reaches 10 units along world z and 1 along world x. The ray from z =
    // 50 therefore travels 40 and the one from x = 50 travels 49; ignoring the rotation would swap
    // the two distances.
    EXPECT_NEAR(node->IntersectRay(CVector(0, 0, 50), CVector(0, 0, -1), &hit, nullptr), 40.0f, 1e-2f);
    EXPECT_EQ(node->IntersectRay(CVector(50, 0, 0), CVector(-1, 0, 0), &hit, nullptr) > 0, true);
    EXPECT_NEAR(node->IntersectRay(CVector(50, 0, 0), CVector(-1, 0, 0), &hit, nullptr), 49.0f, 1e-2f);
}

TEST_F(SgNodeXForms, PolygonClipperKeepsPointsWithinATenthOfThePlane)
{
    const float plane[4] = {0, 0, 1, 0};  // keeps z < 0
    struct Case
    {
        std::vector<float> z;
        int expected;
    };
    const Case cases[] = {
        {{0.05f, -0.05f, 0.1f}, 3},    // all on the plane: unchanged
        {{-0.1f, -0.1f, -0.1f}, 3},    // exactly 0.1 inside counts as on it
        {{-1, -1, -1}, 3},             // wholly inside
        {{1, 1, 1}, 0},                // wholly outside
        {{-1, 1, -1, 1}, 4},           // two out: each replaced by two cuts... counted below
    };
    for (const Case& c : cases)
    {
        // Clipping works in place and can return more points than it was given, so the buffer has
        // the full CLIP_MAX_POINTS size and not that of the input.
        CVector points[CLIP_MAX_POINTS];
        // Placing the points at x = i and y = i * i keeps any three of them off a common line in
        // the xy plane.
        for (size_t i = 0; i < c.z.size(); ++i)
            points[i] = CVector(static_cast<float>(i), static_cast<float>(i * i), c.z[i]);
        int count = ClipPolygonByPlane(points, static_cast<int>(c.z.size()), plane);
        if (c.z.size() == 4)
        {
            // -1, cut, cut, -1, cut, cut: 2 kept and 4 cuts.
            EXPECT_EQ(count, 6);
            // The four points change sides on every edge, so the clip makes four cuts, and none of
            // the points left may lie on the outer side.
            for (int i = 0; i < count; ++i)
                EXPECT_LE(points[i].z, 0.0f);
            continue;
        }
        EXPECT_EQ(count, c.expected);
        // Where all three points are kept, their z values must come back exactly: points within
        // the tolerance are not moved onto the plane.
        for (int i = 0; i < count && c.expected == 3; ++i)
            EXPECT_EQ(points[i].z, c.z[static_cast<size_t>(i)]);
    }
    // One point out: it is replaced by the two crossings, in walk order.
    CVector tri[CLIP_MAX_POINTS] = {{0, 0, -1}, {2, 0, 1}, {0, 2, -1}};
    // The edge from (0, 0, -1) to (2, 0, 1) crosses halfway at (1, 0, 0), and the edge from there
    // to (0, 2, -1) crosses at (1, 1, 0). The last point thus moves from index 2 to 3, which is
    // read below, so a wrong count ends the test here.
    ASSERT_EQ(ClipPolygonByPlane(tri, 3, plane), 4);
    EXPECT_NEAR(tri[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(tri[1].z, 0.0f, 1e-6f);
    EXPECT_NEAR(tri[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(tri[2].y, 1.0f, 1e-6f);
    EXPECT_NEAR(tri[3].y, 2.0f, 1e-6f);
}

TEST_F(SgNodeXForms, OrientedBoxSetMovesScaleIntoTheExtentsUnlessNormalisingOnly)
{
    CMatrix m = CMatrix::Identity();
    m.m[0][0] = 3;
    m.m[3][0] = 7;
    OrientedBox box;
    // The matrix stretches x by 3. With false, the axis becomes unit length and the stretch goes
    // into the extents, so min.x is -3, while y stays at 1.
    box.Set(CVector(-1, -1, -1), CVector(1, 1, 1), m, false);
    EXPECT_EQ(box.position.x, 7.0f);
    EXPECT_EQ(box.axis[0].x, 1.0f);
    EXPECT_EQ(box.min.x, -3.0f);
    EXPECT_EQ(box.max.y, 1.0f);
    box.Set(CVector(-1, -1, -1), CVector(1, 1, 1), m, true);
    // With true the extents stay as given, and the axis is only divided by its length. The small
    // term under the root keeps the divisor above zero for an axis of zero length, and at length 3
    // it changes the result by far less than the tolerance.
    EXPECT_NEAR(box.axis[0].x, 3.0f / std::sqrt(9.0f + 1.1920929e-7f), 1e-7f);
    EXPECT_EQ(box.min.x, -1.0f);
}

}  // namespace
