// Instances: binding, bone matrices up the hierarchy, skinning, the arrays
// handed to renderers.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"

#include "core/Timer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The default rotation is the identity, so a chain of such bones simply adds up its positions.
ModelBone Bone(const char* name, int id, int parent, CVector position, Quaternion rotation = Quaternion())
{
    ModelBone b;
    memset(b.name, 0, sizeof b.name);
    // At most size minus one bytes are copied over a zeroed array, so a name that is too long is
    // cut but still ends in a zero.
    strncpy(b.name, name, sizeof b.name - 1);
    b.id = id;
    b.parent = parent;
    b.position = position;
    b.rotation = rotation;
    return b;
}

// Copies through memcpy because a byte address inside a vertex buffer need not be aligned for a
// float. The caller provides room for four bytes per value.
void Put(uint8_t* at, std::initializer_list<float> values)
{
    for (float v : values)
    {
        memcpy(at, &v, 4);
        at += 4;
    }
}

// The index counts floats, not bytes: index 6 reads bytes 24 to 27, the last float of a 28-byte
// vertex.
float Get(const uint8_t* at, int index)
{
    float v;
    memcpy(&v, at + 4 * index, 4);
    return v;
}

// Three bones in a chain (0 → 1 → 2), one sequence, and three meshes: a
// static one, one attached to bone 2, one skinned over bones 1 and 2.
class ModelInstanceTest : public ::testing::Test
{
protected:
    // Instances take their box, mesh formats and vertex sizes from the model in Init, so the model
    // has to be complete before a test binds one.
    void SetUp() override
    {
        // Each bone is offset along a different axis, so a link missing from the chain shows up as
        // one wrong component of the tip's translation.
        model.m_bones = {Bone("root", 0, -1, CVector(10, 0, 0)), Bone("mid", 1, 0, CVector(0, 5, 0)),
                         Bone("tip", 2, 1, CVector(0, 0, 2))};
        model.m_boneCount = 3;
        model.m_inverseBindMatrices.assign(3, CMatrix::Identity());
        // One sequence, even without frames, is enough for Init to give an instance its own bones.
        // Tests that want a static instance clear it first.
        model.m_sequences.resize(1);
        model.m_sequenceCount = 1;
        model.m_boxMin = CVector(-1, -2, -3);
        model.m_boxMax = CVector(1, 2, 3);
        model.m_meshes = new ModelMesh[3];
        model.m_meshCount = 3;
        const int types[] = {MESH_STATIC, MESH_BONE_ATTACHED, MESH_SKINNED};
        const int formats[] = {VERTEX_XYZ, VERTEX_XYZNT1, VERTEX_XYZNC};
        // Strides in bytes: 3, 8 and 7 floats. The skinned format therefore has one float left
        // after position and normal.
        const uint32_t strides[] = {12, 32, 28};
        for (int j = 0; j < 3; ++j)
        {
            ModelMesh& m = model.m_meshes[j];
            m.m_type = types[j];
            m.m_index = j;
            m.m_bone = j == 1 ? 2 : 0;
            m.m_vertexFormat = formats[j];
            m.m_stride = strides[j];
            m.m_vertexCount = 2;
            m.m_vertices = static_cast<uint8_t*>(KAlloc(2 * m.m_stride));
            // A different byte pattern for each mesh. The largest value is 2 * 50 + 55 = 155, so
            // nothing wraps in a byte.
            for (uint32_t b = 0; b < 2 * m.m_stride; ++b)
                m.m_vertices[b] = uint8_t(j * 50 + b);
            // Both pointers name one block. Skinning copies the rest of a vertex from the draw
            // vertices, so what a test writes through m_vertices reaches the output only because
            // of this sharing.
            m.m_drawVertices = m.m_vertices;
            m.m_drawVertexCount = 2;
            m.m_triangleCount = 1;
            m.m_triangles = static_cast<uint16_t*>(KAlloc(6));
            // There are just two vertices, so the triangle repeats index 1 to keep its three
            // indices in range.
            m.m_triangles[0] = 0, m.m_triangles[1] = 1, m.m_triangles[2] = 1;
            m.m_drawIndices = m.m_triangles;
            m.m_drawIndexCount = 3;
        }
        ModelMesh& skinned = model.m_meshes[2];
        // The cast runs no constructors, so the counts and influences have to be set by hand
        // before anything reads them.
        skinned.m_skinVertices = static_cast<SkinVertex*>(KAlloc(2 * sizeof(SkinVertex)));
        for (int v = 0; v < 2; ++v)
        {
            skinned.m_skinVertices[v].count = 0;
            for (SkinInfluence& in : skinned.m_skinVertices[v].influences)
                in = SkinInfluence{0, 0, CVector(0, 0, 0), CVector(0, 0, 0)};
        }
    }

    // The timer is reached through the global kernel, so tests move its frame count on by one from
    // wherever it stands instead of setting a fixed number.
    Timer& timer() { return *g_Kernel->GetTimer(); }

    AnimatedModel model;
};

TEST_F(ModelInstanceTest, StaticInstanceAnswersTheRootMatrix)
{
    // Both the list and its count have to go before Init, which is where the instance becomes
    // static.
    model.m_sequences.clear();
    model.m_sequenceCount = 0;
    model.m_rootMatrix.m[3][0] = 77;  // a root matrix that is not the identity
    AnimatedModelInstance instance;
    instance.Init(&model);
    EXPECT_TRUE(instance.IsStatic());
    EXPECT_EQ(instance.m_bones, nullptr);
    EXPECT_FLOAT_EQ(instance.m_boxMin.y, -2);
    EXPECT_FLOAT_EQ(instance.m_boxMax.z, 3);
    EXPECT_EQ(model.AnimateInstance(instance, false, nullptr), 1);
    // Addresses are compared, not values: the instance hands out the model's own matrix, and does
    // so for indices outside the skeleton, -1 and 3, as well.
    for (int bone : {-1, 0, 1, 2, 3})
        EXPECT_EQ(&instance.GetBoneMatrix(bone), &model.m_rootMatrix) << bone;
    EXPECT_EQ(instance.GetMeshVertices(2), nullptr);
}

TEST_F(ModelInstanceTest, AnOutsidePoseGivesAStaticInstanceBonesAtTheBindPose)
{
    model.m_sequences.clear();
    model.m_sequenceCount = 0;
    AnimatedModelInstance instance;
    instance.Init(&model);
    ASSERT_TRUE(instance.IsStatic());
    // Taking the pose turns the static instance into one with bones and a skinning array. It needs
    // a bound model: an unbound instance refuses.
    ASSERT_TRUE(instance.TakeOutsidePose());
    EXPECT_FALSE(instance.IsStatic());
    EXPECT_TRUE(instance.IsPosedOutside());
    EXPECT_EQ(3, instance.GetBoneCount());
    // The tip's bind pose: (10, 0, 0) + (0, 5, 0) + (0, 0, 2).
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][0], 10);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][1], 5);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][2], 2);
    EXPECT_EQ(1, instance.GetBoneStates()[2].parent);
    EXPECT_NE(instance.GetMeshVertices(2), nullptr);  // the driver skins into it
    EXPECT_FALSE(instance.TakeOutsidePose());         // one driver only
    // Binding again ends the outside control, even when the model is the same.
    instance.Init(&model);
    EXPECT_FALSE(instance.IsPosedOutside());
}

TEST_F(ModelInstanceTest, AnOutsidePoseIsLeftAloneByPlayback)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    ASSERT_TRUE(instance.TakeOutsidePose());
    // The marker goes straight into the matrix and not into the bone's position, so a rebuild from
    // position and parent would wipe it out.
    instance.GetBoneStates()[1].matrix.m[3][1] = 42;
    instance.GetBoneStates()[1].stamp = 0;
    // A new frame is what makes an ordinary instance rebuild its bones. Without this step the
    // matrix could survive merely because the frame had not changed.
    timer().m_frameCount += 1;
    EXPECT_FALSE(instance.SetSequence(0));
    instance.Advance(100);
    EXPECT_EQ(model.AnimateInstance(instance, false, nullptr), 1);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(1).m[3][1], 42);
    AnimatedModelInstance unbound;
    EXPECT_FALSE(unbound.TakeOutsidePose());
}

TEST_F(ModelInstanceTest, InitBuildsTheRestPoseUpTheChain)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    ASSERT_FALSE(instance.IsStatic());
    // No AnimateInstance call comes first: Init alone has to leave the matrices built.
    const CMatrix& tip = instance.GetBoneMatrix(2);
    EXPECT_FLOAT_EQ(tip.m[3][0], 10);
    EXPECT_FLOAT_EQ(tip.m[3][1], 5);
    EXPECT_FLOAT_EQ(tip.m[3][2], 2);
    EXPECT_EQ(instance.m_frame, 0);
    EXPECT_EQ(instance.m_meshFormats[1], VERTEX_XYZNT1);
    EXPECT_EQ(instance.m_meshVertexSizes[2], 28);
    EXPECT_EQ(instance.GetMeshVertices(0), nullptr);
    EXPECT_NE(instance.GetMeshVertices(2), nullptr);
    EXPECT_EQ(&instance.GetBoneMatrix(-1), &model.m_rootMatrix);
}

TEST_F(ModelInstanceTest, SecondAnimateInOneFrameRebuildsNothing)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    // Leaves the frame in which Init built the pose, so the first call below does the work for
    // this frame and the second finds it done.
    timer().m_frameCount += 1;
    model.AnimateInstance(instance, false, nullptr);
    int stamp = instance.m_bones[2].stamp;
    // A pose change in the same frame is not picked up...
    instance.m_bones[0].position = CVector(100, 0, 0);
    model.AnimateInstance(instance, false, nullptr);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][0], 10);
    EXPECT_EQ(instance.m_bones[2].stamp, stamp);
    // ...until the next frame.
    timer().m_frameCount += 1;
    model.AnimateInstance(instance, false, nullptr);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][0], 100);
}

TEST_F(ModelInstanceTest, NegativeStampRebuildsTheWholeChain)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    // Init has just stamped the bones. Passing the same stamp back asks for a state they already
    // have, so the changed positions stay unused.
    int stamp = instance.m_bones[0].stamp;
    instance.m_bones[0].position = CVector(0, 0, 0);
    instance.m_bones[1].position = CVector(0, 7, 0);
    model.UpdateBoneState(instance, stamp, 2);  // current: nothing moves
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][1], 5);
    // A negative stamp forces the rebuild whatever the bones carry. Bone 1 then lands at 0 + 7 in
    // y, and bone 2 inherits that.
    model.UpdateBoneState(instance, -1, 2);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][0], 0);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][1], 7);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(1).m[3][1], 7);  // the ancestors too
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(0).m[3][0], 0);
}

TEST_F(ModelInstanceTest, ParentCycleEndsTheWalk)
{
    // Collects the asserts raised during the test so that they can be counted. The cycle has to be
    // reported once, not once per bone.
    test::AssertRecorder asserts;
    AnimatedModelInstance instance;
    instance.Init(&model);
    // As a sequence link could: bone 0 under bone 2, whose chain leads back.
    instance.m_bones[0].parent = 2;
    model.UpdateBoneState(instance, -1, 2);
    EXPECT_EQ(asserts.expressions().size(), 1u);
    // The walk collected 2, 1, 0 and treats bone 0 as the root.
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(0).m[3][0], 10);
    // The same values as in the rest pose: cutting the link from bone 0 back to bone 2 leaves the
    // remaining chain intact.
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][0], 10);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][1], 5);
    EXPECT_FLOAT_EQ(instance.GetBoneMatrix(2).m[3][2], 2);
}

TEST_F(ModelInstanceTest, TwoBoneVertexIsSkinnedToHandValues)
{
    ModelMesh& mesh = model.m_meshes[2];
    // The six nines stand where position and normal go, so any of them left in the output means
    // that skinning copied instead of computing.
    Put(mesh.m_vertices, {9, 9, 9, 9, 9, 9, 0.25f});  // the seventh float is kept
    SkinVertex& v = mesh.m_skinVertices[0];
    v.count = 2;
    v.influences[0] = SkinInfluence{1, 0.75f, CVector(1, 0, 0), CVector(0, 0, 1)};
    v.influences[1] = SkinInfluence{2, 0.25f, CVector(0, 2, 0), CVector(1, 0, 0)};
    // Unused entries must not count.
    v.influences[2] = SkinInfluence{0, 5.0f, CVector(50, 50, 50), CVector(50, 50, 50)};
    AnimatedModelInstance instance;
    instance.Init(&model);
    // Bone 1 turns a quarter about z: its matrix maps x to y.
    instance.m_bones[1].rotation = Quaternion(0, 0, 0.70710678f, 0.70710678f);
    // Changing a rotation does not touch the matrices. They have to be rebuilt before skinning, or
    // the vertices would follow the old pose.
    model.UpdateBoneState(instance, -1, 2);
    model.SkinInstanceMeshes(instance, false, nullptr);
    // Bone 1: R(x→y), origin (10, 5, 0). Bone 2: origin 2 along bone 1's z,
    // which stays z: (10, 5, 2), same rotation.
    //   p1 = (1,0,0)·R + (10,5,0) = (10, 6, 0); p2 = (0,2,0)·R + (10,5,2) = (8, 5, 2)
    //   position = 0.75 p1 + 0.25 p2 = (9.5, 5.75, 0.5)
    //   n1 = (0,0,1)·R = (0,0,1); n2 = (1,0,0)·R = (0,1,0)
    //   normal = (0, 0.25, 0.75)
    const uint8_t* out = instance.GetMeshVertices(2);
    // In vertex order: position, normal, then the float copied from the mesh.
    const float expected[7] = {9.5f, 5.75f, 0.5f, 0, 0.25f, 0.75f, 0.25f};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(Get(out, i), expected[i], 1e-5) << i;
    // A vertex without influences comes out at zero.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Get(out + 28, i), 0.0f);
}

TEST_F(ModelInstanceTest, KeepRewritesOnlyPositionAndNormal)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    uint8_t* out = instance.GetMeshVertices(2);
    // Byte 24 is the seventh float. Output and source get different values there, so the result
    // tells which of the two survived.
    Put(out + 24, {3.5f});
    Put(model.m_meshes[2].m_vertices + 24, {-1.0f});
    model.SkinInstanceMeshes(instance, true, nullptr);
    EXPECT_EQ(Get(out, 6), 3.5f);
    model.SkinInstanceMeshes(instance, false, nullptr);
    EXPECT_EQ(Get(out, 6), -1.0f);
}

TEST_F(ModelInstanceTest, SkinnedMeshWithBoneMinusOneIsLeftAlone)
{
    ModelMesh& mesh = model.m_meshes[2];
    mesh.m_bone = -1;
    // With a full-weight influence the vertex would visibly move if the mesh were skinned, so
    // untouched bytes prove that it was skipped.
    mesh.m_skinVertices[0].count = 1;
    mesh.m_skinVertices[0].influences[0] = SkinInfluence{0, 1, CVector(1, 1, 1), CVector(0, 1, 0)};
    AnimatedModelInstance instance;
    instance.Init(&model);
    uint8_t* out = instance.GetMeshVertices(2);
    memset(out, 0xAB, 2 * 28);
    model.AnimateInstance(instance, false, nullptr);
    // The second call falls in a new frame, so the per-frame check cannot be what keeps the bytes
    // unchanged.
    timer().m_frameCount += 1;
    model.AnimateInstance(instance, false, nullptr);
    for (int b = 0; b < 2 * 28; ++b)
        ASSERT_EQ(out[b], 0xAB) << b;
    // The same mesh with a bone is deformed.
    mesh.m_bone = 0;
    // The mesh's bone is looked up at skinning time, so no new Init is needed. The point's x of 1
    // plus the root's 10 gives 11.
    model.SkinInstanceMeshes(instance, false, nullptr);
    EXPECT_FLOAT_EQ(Get(out, 0), 11);
}

TEST_F(ModelInstanceTest, SkinningOnlyTheListedMeshes)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    uint8_t* out = instance.GetMeshVertices(2);
    memset(out, 0xCD, 2 * 28);
    // A list limits skinning to its members, while a null list, as in the other tests, covers the
    // skinned mesh too.
    ModelVector<ModelMesh*> list = {&model.m_meshes[0], &model.m_meshes[1]};
    model.SkinInstanceMeshes(instance, false, &list);
    EXPECT_EQ(out[0], 0xCD);
    list.push_back(&model.m_meshes[2]);
    model.SkinInstanceMeshes(instance, false, &list);
    // The vertices have no influences, so skinning writes zeros and the first byte changes from
    // 0xCD to 0.
    EXPECT_NE(out[0], 0xCD);
}

TEST_F(ModelInstanceTest, MeshArraysPerMeshType)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    int count = -1;
    uint8_t** vertexData = nullptr;
    int* vertexCounts = nullptr;
    uint16_t** indexData = nullptr;
    int* triangleCounts = nullptr;
    uint8_t* flags = nullptr;
    const CMatrix** matrices = nullptr;
    ModelVector<int32_t> formats, strides;
    // The call allocates the six plain arrays and passes them to the caller, who frees them.
    // Formats and strides come back in vectors that free themselves.
    instance.GetMeshArrays(count, vertexData, vertexCounts, indexData, triangleCounts, flags, matrices, formats,
                           strides);
    ASSERT_EQ(count, 3);
    // static: its draw vertices and its bone's matrix (bone 0)
    EXPECT_EQ(vertexData[0], model.m_meshes[0].m_drawVertices);
    EXPECT_EQ(matrices[0], &instance.m_bones[0].matrix);
    // bone-attached: its draw vertices and bone 2's matrix
    EXPECT_EQ(vertexData[1], model.m_meshes[1].m_drawVertices);
    EXPECT_EQ(matrices[1], &instance.m_bones[2].matrix);
    // skinned: the instance's own array and no matrix
    EXPECT_EQ(vertexData[2], instance.GetMeshVertices(2));
    EXPECT_NE(vertexData[2], model.m_meshes[2].m_drawVertices);
    EXPECT_EQ(matrices[2], nullptr);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(vertexCounts[j], 2);
        EXPECT_EQ(indexData[j], model.m_meshes[j].m_drawIndices);
        // Triangles are counted here, not indices: the mesh's three indices make one.
        EXPECT_EQ(triangleCounts[j], 1);
        EXPECT_EQ(flags[j], 0);
        EXPECT_EQ(formats[j], model.m_meshes[j].m_vertexFormat);
        EXPECT_EQ(strides[j], int32_t(model.m_meshes[j].m_stride));
    }
    // Frees the arrays but not what their entries point to: vertices, indices and matrices still
    // belong to the model and the instance.
    for (void* p : {(void*)vertexData, (void*)vertexCounts, (void*)indexData, (void*)triangleCounts, (void*)flags,
                    (void*)matrices})
        KFree(p);
}

TEST_F(ModelInstanceTest, ResetAndRebind)
{
    AnimatedModelInstance instance;
    instance.Init(&model);
    // Reset drops the model along with the bones and skinning arrays, and the instance can then be
    // bound again.
    instance.Reset();
    EXPECT_EQ(instance.GetModel(), nullptr);
    EXPECT_EQ(instance.m_bones, nullptr);
    EXPECT_EQ(instance.GetMeshVertices(2), nullptr);
    instance.Init(&model);
    EXPECT_NE(instance.GetMeshVertices(2), nullptr);
    // The rebound instance plays again; the fixture's sequence has no frames
    // and its action table is empty.
    EXPECT_TRUE(instance.SetSequence(0));
    EXPECT_FALSE(instance.SetAction(0));
    // A frame the empty sequence does not have. Advance puts it back to 0 instead of stepping on
    // from it.
    instance.m_frame = 4;
    instance.Advance(100);
    EXPECT_EQ(instance.m_frame, 0);
    instance.Release();
    EXPECT_TRUE(instance.m_meshVertices.empty());
}

}  // namespace
