// The draft conversion's rules: vertex formats and offsets, re-typing of
// meshes, the unmoving-mesh test, follow-up sequences, and the model box.
#include "models/AnimatedModel.h"
#include "DraftBytes.h"
#include "models/DraftModel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test::draftfile;
using test::Bytes;
using test::GamChunks;

// Builds a component list from type codes alone. Every component but 22 gets size 12, even 3,
// whose data elsewhere is 8 bytes a vertex, so the sizes and offsets expected below cannot come
// from adding up these size fields.
ModelVector<VertexComponent> Set(std::vector<int> types)
{
    ModelVector<VertexComponent> out;
    for (int t : types)
        out.push_back(VertexComponent{t, t == 22 ? 0 : 12});
    return out;
}

TEST(DraftVertexFormat, CodesSizesAndRefusals)
{
    struct Case
    {
        std::vector<int> types;
        int code, size;  // code -1: refused
    };
    // The sizes are those of the engine's vertex, not of the file: {0, 1, 3} gives 12 + 12 + 8 =
    // 32 and component 2 adds 4. Component 20 adds 16, giving 48, and 21 beside it adds nothing
    // more. Component 22 leaves both code and size unchanged. Leaving out any of 0, 1 and 3 is a
    // refusal.
    const Case cases[] = {
        {{0, 1, 3}, 7, 32},           {{0, 1, 3, 4}, 10, 40},         {{0, 1, 3, 4, 5}, 11, 48},
        {{0, 1, 2, 3}, 8, 36},        {{0, 1, 2, 3, 4}, 9, 44},       {{0, 1, 2, 3, 4, 5}, -1, 0},
        {{0, 1, 3, 20}, 15, 48},      {{0, 1, 3, 4, 20}, -1, 0},      {{0, 1, 3, 20, 21}, 15, 48},
        {{0, 1, 2, 3, 20}, 16, 52},   {{0, 1, 2, 3, 4, 20}, -1, 0},   {{0, 1, 3, 22}, 7, 32},
        {{1, 3}, -1, 0},              {{0, 3}, -1, 0},                {{0, 1}, -1, 0},
    };
    for (const Case& c : cases)
    {
        // Both start at a value no case expects, so a call that returns true without setting them
        // fails the comparisons.
        int32_t code = -7, size = -7;
        bool ok = VertexFormatFromComponents(Set(c.types), code, size);
        EXPECT_EQ(ok, c.code >= 0) << ::testing::PrintToString(c.types);
        if (ok)
        {
            EXPECT_EQ(code, c.code) << ::testing::PrintToString(c.types);
            EXPECT_EQ(size, c.size) << ::testing::PrintToString(c.types);
        }
    }
}

TEST(DraftVertexFormat, ComponentsOfAFormatCode)
{
    // Written from the format table: the codes with a draft layout, and
    // every other code of the device's list refused.
    struct Case
    {
        int code;
        std::vector<std::pair<int, int>> components;  // empty: refused
    };
    const Case cases[] = {
        {7, {{0, 12}, {1, 12}, {3, 8}}},
        {8, {{0, 12}, {1, 12}, {2, 4}, {3, 8}}},
        {9, {{0, 12}, {1, 12}, {2, 4}, {3, 8}, {4, 8}}},
        {10, {{0, 12}, {1, 12}, {3, 8}, {4, 8}}},
        {11, {{0, 12}, {1, 12}, {3, 8}, {4, 8}, {5, 8}}},
        {15, {{0, 12}, {1, 12}, {3, 8}, {20, 16}}},
        {16, {{0, 12}, {1, 12}, {2, 4}, {3, 8}, {20, 16}}},
        {0, {}}, {1, {}}, {5, {}}, {6, {}}, {12, {}}, {13, {}}, {14, {}}, {17, {}}, {22, {}}, {-1, {}}, {99, {}},
    };
    for (const Case& c : cases)
    {
        // The list starts with a stale entry: a refused code must empty it, and an accepted one
        // must replace it rather than append to it. The size check below catches both.
        ModelVector<VertexComponent> components = {VertexComponent{9, 9}};
        bool ok = ComponentsFromVertexFormat(c.code, components);
        EXPECT_EQ(ok, !c.components.empty()) << c.code;
        ASSERT_EQ(components.size(), c.components.size()) << c.code;
        for (size_t i = 0; i < components.size(); ++i)
        {
            EXPECT_EQ(components[i].code, c.components[i].first) << c.code;
            EXPECT_EQ(components[i].size, c.components[i].second) << c.code;
        }
        // An accepted code must survive the round trip: the components it gave must lead back to
        // the same code.
        int32_t code = -1, size = 0;
        if (ok)
        {
            ASSERT_TRUE(VertexFormatFromComponents(components, code, size)) << c.code;
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST(DraftVertexFormat, ComponentOffsets)
{
    struct Case
    {
        std::vector<int> types;
        int type, offset;
    };
    // An offset is the sum of the engine sizes of the components before it: type 3 in {0, 1, 2, 3}
    // lies at 12 + 12 + 4 = 28. A type not in the list gives 0, the same answer as for type 0, so
    // the result does not tell whether a component is present. Offsets are also given for lists
    // that have no format code, such as {0, 1, 3, 4, 20}.
    const Case cases[] = {
        {{0, 1, 3}, 0, 0},          {{0, 1, 3}, 1, 12},        {{0, 1, 3}, 3, 24},        {{0, 1, 2, 3}, 2, 24},
        {{0, 1, 2, 3}, 3, 28},      {{0, 1, 2, 3, 4}, 4, 36},  {{0, 1, 3, 4, 5}, 5, 40},  {{0, 1, 3, 20}, 20, 32},
        {{0, 1, 2, 3, 20}, 20, 36}, {{0, 1, 3, 4, 20}, 20, 40}, {{0, 1, 3, 4, 5, 20}, 20, 48}, {{0, 1, 3}, 22, 0},
        {{0, 1, 3}, 21, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComponentOffset(Set(c.types), c.type), c.offset)
            << ::testing::PrintToString(c.types) << " type " << c.type;
}

// Two bones; frames of (root, arm) transforms.
std::string Sequence(const std::string& name, const std::vector<Transform>& frames)
{
    // The frame count is the number of transforms halved, so callers must pass whole frames: four
    // transforms make two frames. Each frame lists root first, then arm.
    return SequenceBlock(name, int(frames.size() / 2), 10, 0, {}, frames).s;
}

Mesh SkinnedTriangle()
{
    // The weights are a fourth data block after the three of Triangle, in the same order as the
    // components, because MeshBlock writes both lists as they stand. The component's size is 0
    // since its length varies by vertex: one influence, then two, then one, with each vertex's
    // weights adding up to 1.
    Mesh m = Triangle(2, 0, 0, 0);
    m.components.push_back({22, 0});
    m.data.push_back(Weights({{{1, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}, {{0, 1.0f}}}));
    return m;
}

// Gives each test its own folder and device. Models made in a test body are destroyed before these
// members are.
class DraftConvertTest : public ::testing::Test
{
protected:
    // Each call writes to the same path, so an earlier model file is gone after the next call. A
    // failed write is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::string Write(const GamChunks& chunks)
    {
        std::string path = dir.file("convert.sam");
        EXPECT_TRUE(test::draftfile::Write(path, chunks));
        return path;
    }
    test::TempDir dir;
    test::ModelDevice models;
};

TEST_F(DraftConvertTest, Retyping)
{
    // The arm's rest position in Small is (1, 0, 0), which "still" repeats. "moved" differs only
    // in y and "scaled" only in scale, so each case has a single reason to count as motion.
    Transform still = At(1, 0, 0), moved = At(1, 0.5f, 0), scaled = Scaled(At(1, 0, 0), 2);
    struct Case
    {
        const char* label;
        bool keepAnimated;
        Mesh mesh;
        std::string sequences;  // empty: no chunk 4
        int type;
    };
    // Without keepAnimated, a mesh becomes static if the model has no sequence, or if it is rigid
    // and neither its bone nor a parent of it changes in any sequence. With keepAnimated the
    // change goes the other way, from static to rigid.
    const Case cases[] = {
        {"keptStaticBecomesRigid", true, Triangle(4, 1, 0, 0), "", MESH_BONE_ATTACHED},
        {"noSequenceRigidBecomesStatic", false, Triangle(1, 1, 0, 0), "", MESH_STATIC},
        {"noSequenceSkinnedBecomesStatic", false, SkinnedTriangle(), "", MESH_STATIC},
        {"stillBoneBecomesStatic", false, Triangle(1, 1, 0, 0),
         Sequence("STAND1", {At(0, 0, 0), still, At(0, 0, 0), still}), MESH_STATIC},
        {"movingBoneStaysRigid", false, Triangle(1, 1, 0, 0),
         Sequence("STAND1", {At(0, 0, 0), still, At(0, 0, 0), moved}), MESH_BONE_ATTACHED},
        {"scaleOnlyStaysRigid", false, Triangle(1, 1, 0, 0),
         Sequence("STAND1", {At(0, 0, 0), still, At(0, 0, 0), scaled}), MESH_BONE_ATTACHED},
        {"movingParentStaysRigid", false, Triangle(1, 1, 0, 0),
         Sequence("STAND1", {At(0, 0, 0), still, At(0, 0, 3), still}), MESH_BONE_ATTACHED},
        {"laterSequenceMoves", false, Triangle(1, 1, 0, 0),
         Sequence("STAND1", {At(0, 0, 0), still}) + Sequence("MOVE1", {At(0, 0, 0), moved}), MESH_BONE_ATTACHED},
        {"skinnedStaysSkinned", false, SkinnedTriangle(), Sequence("STAND1", {At(0, 0, 0), still}), MESH_SKINNED},
    };
    for (const Case& c : cases)
    {
        // Counts the sequences in the packed block, since the header chunk must state their
        // number. A sequence is 41 bytes (a 25-byte name and four 32-bit numbers) plus 40 bytes
        // for each transform of two bones: two frames take 41 + 2 * 80 = 201 bytes. This holds
        // only for blocks without events.
        int sequences = 0;
        for (size_t at = 0; at + 41 <= c.sequences.size(); ++sequences)
        {
            // Reads just the low byte of the frame count, which is enough for the one or two
            // frames used here.
            uint32_t frames = uint8_t(c.sequences[at + 25]);
            at += 41 + frames * 2 * 40;
        }
        GamChunks chunks = Small({c.mesh}, sequences);
        if (!c.sequences.empty())
            chunks[4] = c.sequences;
        AnimatedModel model;
        // Must be set before the load, which is where the mesh types are decided.
        model.m_keepAnimated = c.keepAnimated;
        ASSERT_TRUE(model.LoadFromDraft(Write(chunks).c_str(), false)) << c.label;
        const ModelMesh& mesh = model.m_meshes[0];
        EXPECT_EQ(mesh.m_type, c.type) << c.label;
        EXPECT_EQ(model.m_rigidMeshCount, c.type == MESH_BONE_ATTACHED ? 1 : 0) << c.label;
        EXPECT_EQ(model.m_skinnedMeshCount, c.type == MESH_SKINNED ? 1 : 0) << c.label;
        EXPECT_EQ(model.m_staticMeshCount, c.type == MESH_STATIC ? 1 : 0) << c.label;
        if (c.type == MESH_STATIC)
        {
            // A static mesh goes to the device as it is, and keeps no weights.
            EXPECT_TRUE(mesh.m_vertexBuffer.IsValid()) << c.label;
            EXPECT_EQ(mesh.m_skinVertices, nullptr) << c.label;
            EXPECT_EQ(mesh.m_components.size(), 3u) << c.label;
        }
    }
}

TEST_F(DraftConvertTest, WeightsInARigidMeshAreRefused)
{
    // Kind 4 is covered too because keepAnimated turns a static mesh into a rigid one, as the
    // first Retyping case shows.
    for (int kind : {1, 4})
    {
        Mesh m = SkinnedTriangle();
        m.kind = kind;
        m.bone = 1;
        GamChunks chunks = Small({m}, 1);
        chunks[4] = Sequence("STAND1", {At(0, 0, 0), At(1, 0, 0)});
        AnimatedModel model;
        model.m_keepAnimated = true;
        test::KernelLog log;
        EXPECT_FALSE(model.LoadFromDraft(Write(chunks).c_str(), false)) << kind;
        EXPECT_TRUE(log.Contains("Unknown  component of vertex ")) << kind;
        // A refused load must leave nothing behind: no meshes in the model and no buffers on the
        // device.
        EXPECT_EQ(model.GetMeshCount(), 0);
        EXPECT_EQ(models.device.GetLiveMeshBufferCount(), 0u);
    }
}

TEST_F(DraftConvertTest, BinormalWithoutTangentIsDropped)
{
    Mesh m = Triangle(1, 1, 0, 0);
    m.components.push_back({21, 12});
    m.data.push_back(Floats({0, 1, 0, 0, 1, 0, 0, 1, 0}).s);
    test::KernelLog log;
    AnimatedModel model;
    ASSERT_TRUE(model.LoadFromDraft(Write(Small({m})).c_str(), false));
    // The odd component is logged but does not fail the load. The mesh falls back to format 7,
    // that of {0, 1, 3}, and its list shrinks from four components to three.
    EXPECT_TRUE(log.Contains("Unknown vertex format "));
    EXPECT_EQ(model.m_meshes[0].m_vertexFormat, 7);
    EXPECT_EQ(model.m_meshes[0].m_components.size(), 3u);
}

TEST_F(DraftConvertTest, FollowUps)
{
    const char* names[] = {"MOVE1", "ATTACK1", "BLOCK1", "ATTACK1", "OTHER"};
    std::string block;
    for (const char* n : names)
        block += Sequence(n, {At(0, 0, 0), At(1, 0, 0)});
    GamChunks chunks = Small({Triangle(1, 1, 0, 0)}, 5);
    chunks[4] = block;
    std::string path = Write(chunks);
    struct Case
    {
        bool chain;
        std::vector<int> next;
    };
    // Sequence stores 0 as the follow-up of every sequence, so these values are worked out at
    // load. With chaining, MOVE1 and BLOCK1 repeat themselves, the first ATTACK1 leads to BLOCK1
    // at index 2, and the second ATTACK1 and OTHER lead nowhere. Without chaining each sequence
    // follows itself.
    const Case cases[] = {{true, {0, 2, 2, -1, -1}}, {false, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases)
    {
        AnimatedModel model;
        ASSERT_TRUE(model.LoadFromDraft(path.c_str(), c.chain));
        std::vector<int> next;
        for (const ModelSequence& s : model.m_sequences)
            next.push_back(s.nextSequence);
        EXPECT_EQ(next, c.next) << c.chain;
        EXPECT_EQ(model.m_sequences[1].actionId, 4);
        // The first ATTACK1 claims action 4. The duplicate gets 0 and must not replace index 1 in
        // the action table.
        EXPECT_EQ(model.m_sequences[3].actionId, 0);
        EXPECT_EQ(model.m_actionTable[4], 1);
    }
    // Without BLOCK1, ATTACK1 is followed by nothing.
    chunks[6] = Header(1, 1, 2, 1).s;
    chunks[4] = Sequence("ATTACK1", {At(0, 0, 0), At(1, 0, 0)});
    AnimatedModel alone;
    ASSERT_TRUE(alone.LoadFromDraft(Write(chunks).c_str(), true));
    EXPECT_EQ(alone.m_sequences[0].nextSequence, -1);
}

TEST_F(DraftConvertTest, BoxOfAnAllEmptyModel)
{
    Mesh empty = Triangle(1, 1, 0, 0);
    // Vertex count, data and triangles are emptied together so the block stays consistent. The
    // three components are still declared, each with no bytes.
    empty.vertices = 0;
    empty.data = {"", "", ""};
    empty.triangles.clear();
    test::KernelLog log;
    AnimatedModel model;
    ASSERT_TRUE(model.LoadFromDraft(Write(Small({empty})).c_str(), false));
    EXPECT_TRUE(log.Contains("ERROR: SAM model contains empty mesh named mesh0"));
    // With no vertex to widen it, the box keeps its inverted starting values, the minimum above
    // the maximum.
    EXPECT_EQ(model.m_boxMin.x, 10000);
    EXPECT_EQ(model.m_boxMin.z, 10000);
    EXPECT_EQ(model.m_boxMax.y, -10000);
    EXPECT_EQ(model.m_meshes[0].m_bone, -1);
    EXPECT_FALSE(model.m_meshes[0].m_vertexBuffer.IsValid());
}

TEST(DraftMeshNeverMoves, ReferenceAndComparison)
{
    using test::draftfile::Transform;
    DraftBones bones(2);
    bones[0].parent = -1;
    bones[1].parent = 0;
    auto T = [](float x, float scale) { return test::draftfile::Scaled(test::draftfile::At(x, 0, 0), scale); };
    // The sequence's transforms as the file holds them.
    auto Set = [](DraftSequence& sequence, const std::vector<Transform>& transforms) {
        test::Bytes b;
        for (const Transform& t : transforms)
            b.Raw(test::draftfile::Put(t).s);
        // The bytes are laid out frame by frame, 40 for each transform. The caller sets frameCount
        // itself and must keep it in step.
        sequence.made.assign(b.s.begin(), b.s.end());
    };
    DraftMesh rigid;
    rigid.kind = 1;
    rigid.bone = 1;
    DraftSequences sequences(1);
    sequences[0].frameCount = 2;
    // Index 2 is the root and index 3 the arm of the second frame. The arm's shift of 0.00005 is
    // below the tolerance and does not count as motion.
    std::vector<Transform> frames = {T(0, 1), T(1, 1), T(0, 1), T(1.00005f, 1)};
    Set(sequences[0], frames);
    EXPECT_TRUE(MeshNeverMoves(rigid, sequences, bones));
    frames[3] = T(1, 1.5f);
    Set(sequences[0], frames);
    EXPECT_FALSE(MeshNeverMoves(rigid, sequences, bones));  // scale only
    // Puts the arm back at rest, so that only the kind can make the skinned mesh count as moving.
    frames[3] = T(1, 1);
    Set(sequences[0], frames);
    DraftMesh skinned = rigid;
    skinned.kind = 2;
    EXPECT_FALSE(MeshNeverMoves(skinned, sequences, bones));
    DraftMesh unbound = rigid;
    unbound.bone = -1;
    // The root now moves by 5, which would count for a mesh bound to the arm, but a mesh with bone
    // -1 has no bones to compare.
    frames[2] = T(5, 1);
    Set(sequences[0], frames);
    EXPECT_TRUE(MeshNeverMoves(unbound, sequences, bones));  // an empty chain
    sequences[0].frameCount = 0;
    sequences[0].made.clear();
    EXPECT_FALSE(MeshNeverMoves(rigid, sequences, bones));  // no reference frame
    // False without sequences, although Retyping expects such a rigid mesh to become static. That
    // outcome therefore cannot rest on this function returning true.
    EXPECT_FALSE(MeshNeverMoves(rigid, DraftSequences(), bones));
}

TEST(DraftMeshNeverMoves, TransformsEqualBelowOneTenThousandth)
{
    DraftTransform a = {{1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}};
    for (int field = 0; field < 10; ++field)
    {
        DraftTransform b = a;
        // Fields 0 to 2 are the position, 3 to 6 the rotation and 7 to 9 the scale. Each is
        // changed alone in a fresh copy, first by 0.00005 and then to 0.00015 in total, one step
        // on either side of 0.0001.
        float* f = field < 3 ? &b.position[field] : field < 7 ? &b.rotation[field - 3] : &b.scale[field - 7];
        *f += 0.00005f;
        EXPECT_TRUE(BoneTransformsEqual(a, b)) << field;
        *f += 0.0001f;
        EXPECT_FALSE(BoneTransformsEqual(a, b)) << field;
    }
}

}  // namespace
