// The draft reader: a fixture packed from the format's tables read back
// field by field, the optional chunks, and refusals of damaged files.
#include "models/AnimatedModel.h"
#include "DraftBytes.h"
#include "models/ModelTextures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace test::draftfile;
using test::Bytes;
using test::GamChunks;

// Builds model files as maps from chunk number to packed bytes, writes them to a temporary
// directory and compares what AnimatedModel::LoadFromDraft makes of them with values worked out by
// hand. The first tests load the full fixture or a small model and look at fields, device calls
// and defaults for absent chunks. The later ones damage one value at a time, or pack long weight
// and triangle lists, and expect a logged refusal that leaves the model empty. Each fixture class
// owns a temporary directory and a recording model device, which outlive the models because those
// are locals of the test bodies.
class DraftTest : public ::testing::Test
{
protected:
    // Returns the path rather than a success flag. A function with a return value cannot use
    // ASSERT, so a failed write is recorded and the test goes on to the load. All calls in one
    // test share one path, so a looping test must load each file before it writes the next.
    std::string Write(const GamChunks& chunks, const char* title = "DFT", uint32_t version = 1)
    {
        // The capital M matters: FixtureReadsFieldByField expects the stored name to be
        // "model.sam", which shows that the reader drops the directory and lowers the case.
        std::string path = dir.file("Model.sam");
        // The full qualification is needed because the member Write hides the free function of the
        // same name inside this class.
        EXPECT_TRUE(test::draftfile::Write(path, chunks, title, version));
        return path;
    }
    test::TempDir dir;
    test::ModelDevice models;
};

// Vertex data is a plain byte array, so the float is copied out instead of being read through a
// cast pointer, which would break the aliasing rules and could be misaligned.
float FloatAt(const uint8_t* p)
{
    float f;
    memcpy(&f, p, 4);
    return f;
}

// Expected values are literals, so a change to the shared fixture has to be matched here. Counts
// and pointers are checked with ASSERT before they are used to index, because going on after a
// wrong count would read outside the arrays.
TEST_F(DraftTest, FixtureReadsFieldByField)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadFromDraft(path.c_str(), false));
    EXPECT_EQ(std::string(model.m_fileName.c_str()), "model.sam");

    ASSERT_EQ(model.m_boneCount, 3);
    EXPECT_STREQ(model.m_bones[2].name, "head");
    EXPECT_EQ(model.m_bones[2].parent, 1);
    EXPECT_EQ(model.m_bones[2].id, 2);
    EXPECT_FLOAT_EQ(model.m_bones[2].position.y, 2);
    EXPECT_FLOAT_EQ(model.m_bones[2].rotation.z, 0.6f);
    // The bind matrix undoes the rest pose: head sits at (1, 2, 0).
    CMatrix bind = model.m_inverseBindMatrices[2];
    // Points are row vectors here: x and y multiply rows 0 and 1, and row 3 adds the translation.
    // The rest position has z = 0, so the term of row 2 is left out. Both sums must come to 0
    // because the head's own origin maps to the origin of its space.
    EXPECT_NEAR(1 * bind.m[0][0] + 2 * bind.m[1][0] + bind.m[3][0], 0, 1e-5);
    EXPECT_NEAR(1 * bind.m[0][1] + 2 * bind.m[1][1] + bind.m[3][1], 0, 1e-5);

    ASSERT_EQ(model.GetMeshCount(), 4);
    EXPECT_EQ(model.m_rigidMeshCount, 1);
    EXPECT_EQ(model.m_skinnedMeshCount, 1);
    // Meshes 2 and 3 make up the static count, so the empty mesh at the end is counted although it
    // has nothing to draw.
    EXPECT_EQ(model.m_staticMeshCount, 2);
    const ModelMesh& rigid = model.m_meshes[0];
    EXPECT_STREQ(rigid.m_name, "mesh0");
    EXPECT_EQ(rigid.m_type, MESH_BONE_ATTACHED);
    EXPECT_EQ(rigid.m_bone, 2);
    EXPECT_EQ(rigid.m_vertexFormat, 7);
    // The stride is the sum of the components: 12 bytes of position, 12 of normal and 8 of texture
    // coordinates. The normal therefore starts at byte 12 and the texture coordinates at byte 24,
    // which the reads below rely on.
    EXPECT_EQ(rigid.m_stride, 32u);
    // Interleaved: vertex 1 is position (11, 2, -1), normal (0, 0, 1), uv (1, 10).
    const uint8_t* v1 = rigid.m_vertices + 32;
    EXPECT_FLOAT_EQ(FloatAt(v1), 11);
    EXPECT_FLOAT_EQ(FloatAt(v1 + 8), -1);
    EXPECT_FLOAT_EQ(FloatAt(v1 + 20), 1);
    EXPECT_FLOAT_EQ(FloatAt(v1 + 24), 1);
    EXPECT_FLOAT_EQ(FloatAt(v1 + 28), 10);
    EXPECT_EQ(rigid.m_drawIndexCount, 3);
    EXPECT_EQ(rigid.m_triangles[2], 2);

    const ModelMesh& skinned = model.m_meshes[1];
    EXPECT_EQ(skinned.m_type, MESH_SKINNED);
    EXPECT_EQ(skinned.m_bone, 0);
    EXPECT_EQ(skinned.m_material, 1);
    ASSERT_NE(skinned.m_skinVertices, nullptr);
    const SkinVertex& six = skinned.m_skinVertices[0];
    // The file lists six influences for this vertex and four are kept. The kept weights 0.4, 0.2,
    // 0.15 and 0.1 add up to 0.85, so the reader does not scale them back to a sum of 1.
    ASSERT_EQ(six.count, 4);
    EXPECT_FLOAT_EQ(six.influences[0].weight, 0.4f);
    EXPECT_EQ(six.influences[0].bone, 1);
    EXPECT_FLOAT_EQ(six.influences[1].weight, 0.2f);
    EXPECT_FLOAT_EQ(six.influences[2].weight, 0.15f);
    EXPECT_FLOAT_EQ(six.influences[3].weight, 0.1f);
    EXPECT_EQ(skinned.m_skinVertices[1].count, 1);
    EXPECT_EQ(skinned.m_skinVertices[2].influences[0].bone, 0);
    // Bone 1 (spine) rests at (1, 0, 0): the bind position of vertex 0 (20, 0, 0) is (19, 0, 0).
    EXPECT_NEAR(six.influences[0].position.x, 19, 1e-5);
    EXPECT_NEAR(six.influences[0].normal.z, 1, 1e-5);
    // Bone 2 (head) rests at (1, 2, 0) in the model, turned about z by the
    // quaternion (0, 0, 0.6, 0.8): rotation rows (0.28, 0.96, 0), (-0.96, 0.28, 0),
    // (0, 0, 1). Vertex 2 at (22, 4, -2) is (21, 2, -2) from the bone; times
    // the transposed rotation, (21 × 0.28 + 2 × 0.96, -21 × 0.96 + 2 × 0.28, -2).
    const SkinInfluence& turned = skinned.m_skinVertices[2].influences[1];
    EXPECT_EQ(turned.bone, 2);
    EXPECT_FLOAT_EQ(turned.weight, 0.25f);
    EXPECT_NEAR(turned.position.x, 7.8, 1e-4);
    EXPECT_NEAR(turned.position.y, -19.6, 1e-4);
    EXPECT_NEAR(turned.position.z, -2, 1e-4);
    // A normal is only rotated, never moved by the bone's position. This one points along z, the
    // axis of the turn, so it comes out unchanged.
    EXPECT_NEAR(turned.normal.x, 0, 1e-5);
    EXPECT_NEAR(turned.normal.y, 0, 1e-5);
    EXPECT_NEAR(turned.normal.z, 1, 1e-5);
    // Places past the count hold nothing.
    EXPECT_EQ(skinned.m_skinVertices[1].influences[3].bone, 0);
    EXPECT_EQ(skinned.m_skinVertices[1].influences[3].weight, 0.0f);

    const ModelMesh& tangent = model.m_meshes[2];
    EXPECT_EQ(tangent.m_vertexFormat, 15);
    // The stride is 12 + 12 + 8 + 16 = 48, so the tangent starts at byte 32 and its fourth float,
    // the sign, lies at byte 44. The file holds a tangent and a binormal of 12 bytes each; the
    // reader folds them into this one component, and the sign is what remains of the binormal.
    EXPECT_EQ(tangent.m_stride, 48u);
    ASSERT_EQ(tangent.m_components.size(), 4u);
    EXPECT_EQ(tangent.m_components[3].code, 20);
    EXPECT_EQ(tangent.m_components[3].size, 16);
    const float signs[3] = {1, -1, -1};
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_FLOAT_EQ(FloatAt(tangent.m_vertices + 48 * v + 32), 1);
        EXPECT_FLOAT_EQ(FloatAt(tangent.m_vertices + 48 * v + 44), signs[v]) << v;
    }

    const ModelMesh& empty = model.m_meshes[3];
    // A mesh without vertices gets an empty name, not "mesh3", and a null vertex pointer, so code
    // that walks the meshes has to test the count or the pointer first.
    EXPECT_STREQ(empty.m_name, "");
    EXPECT_EQ(empty.m_bone, -1);
    EXPECT_EQ(empty.m_vertices, nullptr);

    // The x coordinates start at 10, 20 and 30 for the three meshes with vertices and grow by 1
    // per vertex, so the last is 32. A minimum of 10 also shows that the empty mesh did not pull
    // the box towards the origin.
    EXPECT_FLOAT_EQ(model.m_boxMin.x, 10);
    EXPECT_FLOAT_EQ(model.m_boxMax.x, 32);
    EXPECT_FLOAT_EQ(model.m_boxMin.z, -2);

    ASSERT_EQ(model.GetSequenceCount(), 3);
    const ModelSequence& attack = model.m_sequences[1];
    EXPECT_STREQ(attack.name, "ATTACK1");
    EXPECT_EQ(attack.frameCount, 1);
    EXPECT_EQ(attack.ticksPerFrame, 7);
    EXPECT_EQ(attack.channelCount, 3);
    ASSERT_EQ(attack.linkCount, 1);
    EXPECT_EQ(attack.links[0].bone, 1);
    EXPECT_EQ(attack.links[0].start, 0);
    EXPECT_EQ(attack.links[0].newParent, -1);
    // Key takes the frame first and the bone second. Key(1, 2) of the first sequence below is thus
    // the head in the second frame.
    EXPECT_FLOAT_EQ(attack.Key(0, 2).position.x, 7);
    EXPECT_FLOAT_EQ(attack.Key(0, 2).rotation.w, 0.8f);
    EXPECT_EQ(attack.Key(0, 2).bone, 2);
    EXPECT_FLOAT_EQ(model.m_sequences[0].Key(1, 2).position.y, 3);
    // The table leads from an action number to a sequence index and actionId leads back, so the
    // two checks must agree: action 4 is sequence 1, and sequence 1 carries action 4.
    EXPECT_EQ(model.m_actionTable[4], 1);
    EXPECT_EQ(attack.actionId, 4);
    // chainActions off: every sequence follows itself, whatever the file said.
    EXPECT_EQ(model.m_sequences[0].nextSequence, 0);
    EXPECT_EQ(attack.nextSequence, 1);

    ASSERT_EQ(model.m_skins.size(), 2u);
    ASSERT_EQ(model.m_skins[0].size(), 2u);
    const ModelMaterial& metal = model.m_skins[0][0];
    EXPECT_FLOAT_EQ(metal.values[0], 1);
    EXPECT_FLOAT_EQ(metal.values[16], 17);
    EXPECT_EQ(std::string(metal.shaderName.c_str()), "metal");
    ASSERT_EQ(metal.textures.size(), 2u);
    EXPECT_EQ(metal.textures[0].kind, 0);
    EXPECT_EQ(std::string(metal.textures[0].name.c_str()), "body.dds");
    EXPECT_EQ(metal.textures[0].channel, 2);
    EXPECT_NE(metal.textures[0].textureId, -1);
    EXPECT_EQ(metal.textures[1].kind, 3);
    // A texture of kind 3 takes the global cube map name and sets the model's environment map
    // flag.
    EXPECT_EQ(metal.textures[1].name, g_CubeMapName);
    EXPECT_EQ(metal.textures[1].channel, 7);
    EXPECT_TRUE(model.m_hasEnvironmentMap);
    EXPECT_FLOAT_EQ(model.m_skins[1][1].values[0], 300);
    EXPECT_EQ(std::string(model.m_skins[1][0].textures[0].name.c_str()), "paint.dds");

    ASSERT_EQ(model.m_collisionVertices.size(), 3u);
    EXPECT_FLOAT_EQ(model.m_collisionVertices[2].y, 1);
    ASSERT_EQ(model.m_collisionTriangles.size(), 1u);
    EXPECT_EQ(model.m_collisionTriangles[0].v[2], 2);
    ASSERT_EQ(model.m_collisionPrimitives.size(), 1u);
    EXPECT_EQ(model.m_collisionPrimitives[0].kind, 2);
    EXPECT_FLOAT_EQ(model.m_collisionPrimitives[0].size.z, 6);
    ASSERT_EQ(model.m_partRecords.size(), 1u);
    EXPECT_EQ(model.m_partRecords[0].bone, 2);
    EXPECT_FLOAT_EQ(model.m_partRecords[0].primitive.position.y, 2);
    // The limits are a map by key, so two records with the same key leave one entry and the size
    // can be smaller than the number of records in the file.
    ASSERT_EQ(model.m_rotationLimits.size(), 2u);
    EXPECT_FLOAT_EQ(model.m_rotationLimits[5].lower.x, -3);  // the later record of key 5
    EXPECT_FLOAT_EQ(model.m_rotationLimits[2].upper.z, 2);

    ASSERT_EQ(model.m_meshGroups.size(), 3u);
    // Each pair is the maxSize and then the minSize expected of the group after the reader has
    // limited them.
    const int clamped[3][2] = {{4, 4}, {2, 2}, {3, 3}};
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ(model.m_meshGroups[g].maxSize, clamped[g][0]) << g;
        EXPECT_EQ(model.m_meshGroups[g].minSize, clamped[g][1]) << g;
    }
    EXPECT_EQ(std::string(model.m_meshGroups[1].name.c_str()), "pair");
    EXPECT_EQ(model.m_meshes[1].m_skinGroup, 2);
}

TEST_F(DraftTest, DeviceBuffersOfTheFixture)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadFromDraft(path.c_str(), false));
    // Three non-empty meshes have index buffers; the static and the rigid mesh vertex buffers.
    for (int m = 0; m < 3; ++m)
        EXPECT_TRUE(model.m_meshes[m].m_indexBuffer.IsValid()) << m;
    EXPECT_TRUE(model.m_meshes[0].m_vertexBuffer.IsValid());
    EXPECT_FALSE(model.m_meshes[1].m_vertexBuffer.IsValid());
    EXPECT_TRUE(model.m_meshes[2].m_vertexBuffer.IsValid());
    EXPECT_FALSE(model.m_meshes[3].m_indexBuffer.IsValid());
    // The rigid mesh's buffer holds its vertices in the space of bone head,
    // which rests at (1, 2, 0): model position (10, 0, 0) becomes a vector of length 9.22.
    const RecordedCall* rigidUnlock = models.device.Log().Find("UnlockMeshVertexBuffer", 0);
    ASSERT_NE(rigidUnlock, nullptr);
    std::vector<float> first = rigidUnlock->Array<float>(2);
    ASSERT_EQ(first.size(), 3u * 8);
    // Only the length is compared, because the bone's rotation changes the direction but not the
    // length. From (10, 0, 0) to the bone at (1, 2, 0) the offset is (9, -2, 0), whose squared
    // length is 81 + 4.
    EXPECT_NEAR(std::sqrt(first[0] * first[0] + first[1] * first[1] + first[2] * first[2]), std::sqrt(81.0f + 4.0f),
                1e-4);
    // The static mesh goes to the device unchanged.
    const RecordedCall* staticUnlock = models.device.Log().Find("UnlockMeshVertexBuffer", 1);
    ASSERT_NE(staticUnlock, nullptr);
    std::vector<float> still = staticUnlock->Array<float>(2);
    ASSERT_GE(still.size(), 3u * 12);
    EXPECT_FLOAT_EQ(still[0], 30);
    model.Clear();
    // Clear must give back every buffer and texture while the model still exists, not leave that
    // to its destructor.
    EXPECT_EQ(models.device.GetLiveMeshBufferCount(), 0u);
    EXPECT_EQ(models.device.GetLiveTextureCount(), 0u);
}

TEST_F(DraftTest, VerificationModelMakesNoDeviceCall)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    // The flag has to be set before the load, since the load is what would create the buffers and
    // textures.
    model.m_noRenderResources = true;
    // The comparison is with the count before the load, not with zero, so calls logged while the
    // device was set up do not matter.
    size_t before = models.device.Log().Names().size();
    ASSERT_TRUE(model.LoadFromDraft(path.c_str(), true));
    EXPECT_EQ(models.device.Log().Names().size(), before);
    EXPECT_EQ(model.m_skins[0][0].textures[0].textureId, -1);
    // The rigid mesh draws its bone-space copy; the model-space vertices stay.
    const ModelMesh& rigid = model.m_meshes[0];
    EXPECT_NE(rigid.m_drawVertices, rigid.m_vertices);
    EXPECT_FLOAT_EQ(FloatAt(rigid.m_vertices), 10);
}

TEST_F(DraftTest, OnlyTheLoadedSkinsGetTextures)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    model.m_loadAllSkins = false;
    model.m_skinsToLoad.insert(1);
    ASSERT_TRUE(model.LoadFromDraft(path.c_str(), false));
    // Skin 0 is still read in full, as its texture record exists and can be indexed; it merely has
    // no texture and no shader. Skin indices therefore stay the same however few skins are loaded.
    EXPECT_EQ(model.m_skins[0][0].textures[0].textureId, -1);
    EXPECT_EQ(model.m_skins[0][0].shader, nullptr);
    EXPECT_NE(model.m_skins[1][0].textures[0].textureId, -1);
}

TEST_F(DraftTest, MinimalFileIsOneSkinAndOneMainGroup)
{
    GamChunks c = Small({Triangle(1, 1, 0, 0), Triangle(1, 1, 0, 5)});
    // Version 0 is accepted as well as version 1, while DraftRefusal shows that version 2 is
    // refused.
    std::string path = Write(c, "DFT", 0);
    AnimatedModel model;
    ASSERT_TRUE(model.LoadFromDraft(path.c_str(), true));
    EXPECT_EQ(model.m_skins.size(), 1u);
    ASSERT_EQ(model.m_meshGroups.size(), 1u);
    const SkinGroup& main = model.m_meshGroups[0];
    EXPECT_EQ(std::string(main.name.c_str()), "Main");
    EXPECT_EQ(main.meshes, (ModelVector<int32_t>{0, 1}));
    // The default group takes in every mesh and both its sizes equal the mesh count, here 2.
    EXPECT_EQ(main.maxSize, 2);
    EXPECT_EQ(main.minSize, 2);
    // No sequence and not kept animated: every rigid mesh is static.
    EXPECT_EQ(model.m_staticMeshCount, 2);
    EXPECT_EQ(model.m_rigidMeshCount, 0);
    EXPECT_TRUE(model.m_sequences.empty());
}

TEST_F(DraftTest, MissingSequencesChunk)
{
    struct Case
    {
        bool keepAnimated;
        int headerCount;
        size_t sequences;
    };
    const Case cases[] = {{false, 0, 0}, {true, 0, 1}, {true, 3, 1}, {false, 2, 2}};
    for (const Case& k : cases)
    {
        std::string path = Write(Small({Triangle(1, 1, 0, 0)}, k.headerCount));
        AnimatedModel model;
        model.m_keepAnimated = k.keepAnimated;
        ASSERT_TRUE(model.LoadFromDraft(path.c_str(), false));
        ASSERT_EQ(model.m_sequences.size(), k.sequences) << k.keepAnimated << k.headerCount;
        if (!k.keepAnimated)
        {
            for (const ModelSequence& s : model.m_sequences)
                EXPECT_EQ(s.frameCount, 0);
            continue;
        }
        const ModelSequence& stand = model.m_sequences[0];
        EXPECT_STREQ(stand.name, "STAND1");
        EXPECT_EQ(stand.frameCount, 2);
        EXPECT_EQ(stand.ticksPerFrame, 10);
        // Two frames of two bones make four keys, each with no offset and the identity rotation.
        ASSERT_EQ(stand.keys.size(), 4u);
        EXPECT_FLOAT_EQ(stand.Key(1, 1).rotation.w, 1);
        EXPECT_FLOAT_EQ(stand.Key(1, 1).position.x, 0);
    }
}

// ---- refusals

struct BadFile
{
    // Also serves as the test's name, so it must be unique and made of letters, digits or
    // underscores. The labels "title" and "version2" additionally select what the test body writes
    // as the file's title and version.
    const char* label;
    // Changes the chunks before they are written; null leaves the fixture as it is.
    std::function<void(GamChunks&)> damage;
    const char* line;  // $PATH: the file's path
};

const char* kDamaged = "[AnimatedModel] : LoadFromDraft -- damaged file $PATH";

// n must not be larger than the string: the subtraction is unsigned and would wrap, so substr
// would return the whole string and nothing would be cut.
std::string Cut(const std::string& s, size_t n)
{
    return s.substr(0, s.size() - n);
}

// Overwrites four existing bytes, lowest byte first, and never makes the string longer, so at + 3
// must lie inside it. The wide signed parameter takes both -1, stored as four FF bytes, and values
// such as 0x7FFFFFFF.
void Patch32(std::string& s, size_t at, int64_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((uint64_t(v) >> (8 * i)) & 0xFF);
}

void Patch16(std::string& s, size_t at, int v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}

class DraftRefusal : public ::testing::TestWithParam<BadFile>
{
protected:
    test::TempDir dir;
    test::ModelDevice models;
};

// Loads with device resources enabled, so the two counts at the end also prove that a refusal late
// in the file releases whatever had been created by then. The containers must be empty too: a
// refused file may not leave half a model behind.
TEST_P(DraftRefusal, IsRefusedWithItsLogLine)
{
    const BadFile& bad = GetParam();
    GamChunks c = Fixture();
    if (bad.damage)
        bad.damage(c);
    std::string label = bad.label;
    std::string path = dir.file("bad.sam");
    ASSERT_TRUE(test::draftfile::Write(path, c, label == "title" ? "DFX" : "DFT", label == "version2" ? 2 : 1));
    test::KernelLog log;
    AnimatedModel model;
    EXPECT_FALSE(model.LoadFromDraft(path.c_str(), true));
    std::string line = bad.line;
    size_t p = line.find("$PATH");
    if (p != std::string::npos)
        line.replace(p, 5, path);
    EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(model.GetMeshCount(), 0);
    EXPECT_EQ(model.m_boneCount, 0);
    EXPECT_TRUE(model.m_bones.empty());
    EXPECT_TRUE(model.m_sequences.empty());
    EXPECT_TRUE(model.m_skins.empty());
    EXPECT_TRUE(model.m_meshGroups.empty());
    EXPECT_EQ(models.device.GetLiveMeshBufferCount(), 0u);
    EXPECT_EQ(models.device.GetLiveTextureCount(), 0u);
}

// Offsets into chunk 1 of the fixture: the rigid mesh's header, its
// descriptors (3 × 8), data (3 × 32 bytes) and triangles.
const size_t kRigidTriangles = 20 + 24 + 3 * 32;
// Works out to 140 + 6 + 20 + 32 + 96 = 294: past the rigid mesh's three 16-bit indices, then the
// skinned mesh's header, its four descriptors and its 32 fixed bytes per vertex. There lies the
// 32-bit influence count of the first vertex, and 4 bytes on, the 16-bit bone of its first
// influence.
const size_t kSkinnedWeights = kRigidTriangles + 6 + 20 + 32 + 3 * 32;

// Mesh header offsets used here: 0 kind, 4 material, 6 vertex count, 14 bone, 16 component count.
// Descriptors follow at 20 as code and size, so 36 and 40 belong to the third. Bone records are 82
// bytes with the parent at 40. Many cases store the first value out of range, such as bone 3 of
// three or mesh 4 of four, to catch a check that is off by one. A changed layout or fixture moves
// these offsets.
INSTANTIATE_TEST_SUITE_P(
    Cases, DraftRefusal,
    ::testing::Values(
        BadFile{"version2", nullptr, "[AnimatedModel] : LoadFromDraft -- tagged file version is wrong 2"},
        BadFile{"title", nullptr, "[AnimatedModel] : LoadFromDraft -- not a draft model file $PATH"},
        BadFile{"noHeader", [](GamChunks& c) { c.erase(6); }, kDamaged},
        BadFile{"noBones", [](GamChunks& c) { c.erase(3); }, kDamaged},
        BadFile{"noMeshes", [](GamChunks& c) { c.erase(1); }, kDamaged},
        BadFile{"noSkins", [](GamChunks& c) { c.erase(8); }, kDamaged},
        BadFile{"shortHeader", [](GamChunks& c) { c[6] = Cut(c[6], 1); }, kDamaged},
        BadFile{"truncatedMesh", [](GamChunks& c) { c[1] = Cut(c[1], 3); }, kDamaged},
        BadFile{"truncatedBones", [](GamChunks& c) { c[3] = Cut(c[3], 1); }, kDamaged},
        BadFile{"parentLoop", [](GamChunks& c) { Patch16(c[3], 40, 2); }, kDamaged},
        BadFile{"parentPastBones", [](GamChunks& c) { Patch16(c[3], 82 + 40, 3); }, kDamaged},
        BadFile{"triangleIndexEqualToV", [](GamChunks& c) { Patch16(c[1], kRigidTriangles + 4, 3); }, kDamaged},
        BadFile{"meshBonePastBones", [](GamChunks& c) { Patch16(c[1], 14, 3); }, kDamaged},
        BadFile{"materialPastSkin", [](GamChunks& c) { Patch16(c[1], 4, 2); }, kDamaged},
        BadFile{"influenceBonePastBones", [](GamChunks& c) { Patch16(c[1], kSkinnedWeights + 4, 3); }, kDamaged},
        BadFile{"influenceCountPastChunk", [](GamChunks& c) { Patch32(c[1], kSkinnedWeights, 0x7FFFFFFF); },
                kDamaged},
        BadFile{"vertexCountPastChunk", [](GamChunks& c) { Patch32(c[1], 6, 0x10000000); }, kDamaged},
        BadFile{"componentCountPastChunk", [](GamChunks& c) { Patch32(c[1], 16, -1); }, kDamaged},
        BadFile{"meshKind3", [](GamChunks& c) { Patch32(c[1], 0, 3); }, kDamaged},
        BadFile{"positionOf4Bytes", [](GamChunks& c) { Patch32(c[1], 24, 4); }, kDamaged},
        BadFile{"unknownVariableComponent", [](GamChunks& c) { Patch32(c[1], 40, 0); },
                "Unknown  component of vertex "},
        BadFile{"noUv", [](GamChunks& c) { Patch32(c[1], 36, 4); }, "Unsupported type of vertex"},
        BadFile{"frameCountPastChunk", [](GamChunks& c) { Patch32(c[4], 25, 1000); }, kDamaged},
        BadFile{"sequenceCountPastChunk", [](GamChunks& c) { Patch32(c[6], 12, 4); }, kDamaged},
        BadFile{"skinCountPastChunk", [](GamChunks& c) { Patch32(c[8], 0, 3); }, kDamaged},
        BadFile{"shaderNameOf100", [](GamChunks& c) { Patch32(c[8], 4 + 72, 100); }, kDamaged},
        BadFile{"textureCountPastChunk", [](GamChunks& c) { Patch32(c[8], 4 + 68, 9); }, kDamaged},
        BadFile{"primitiveCountPastChunk", [](GamChunks& c) { Patch32(c[7], 0, 5); }, kDamaged},
        BadFile{"partCountPastChunk", [](GamChunks& c) { Patch32(c[10], 0, -1); }, kDamaged},
        BadFile{"limitCountPastChunk", [](GamChunks& c) { Patch32(c[11], 0, 4); }, kDamaged},
        BadFile{"collisionTriangleIndex", [](GamChunks& c) { Patch16(c[5], 8 + 36 + 2, 3); }, kDamaged},
        BadFile{"groupMeshPastMeshes", [](GamChunks& c) { Patch32(c[9], 4 + 32, 4); }, kDamaged},
        BadFile{"groupCountPastChunk", [](GamChunks& c) { Patch32(c[9], 0, 4); }, kDamaged}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

// ---- the weights' and the triangles' bounds over longer lists

// A skinned mesh of the Small model (bones 0 and 1) with one weights list a
// vertex and the given triangle indices.
Mesh SkinnedMesh(const std::vector<Influences>& weights, const std::vector<int>& triangles)
{
    Mesh m = Triangle(2, 0, 0, 1);
    int vertices = int(weights.size());
    m.vertices = vertices;
    std::vector<float> p, n, uv;
    for (int v = 0; v < vertices; ++v)
    {
        p.insert(p.end(), {float(v), 1, 2});
        n.insert(n.end(), {0, 1, 0});
        uv.insert(uv.end(), {0, 0});
    }
    // Data blocks run parallel to the component list, one string for each component in the same
    // order, so the weights are appended to both lists together. Their descriptor size is 0
    // because the length differs from vertex to vertex.
    m.data = {Floats(p).s, Floats(n).s, Floats(uv).s};
    m.components.push_back({22, 0});
    m.data.push_back(Weights(weights));
    m.triangles = triangles;
    return m;
}

// Bones alternate between 0 and 1, and weights fall by 0.01 from 0.5, so list order is also order
// of strength. The default bad bone 2 is the first one past the Small model's two bones.
Influences Of(int count, int badAt = -1, int badBone = 2)
{
    Influences v;
    for (int i = 0; i < count; ++i)
        v.push_back({i == badAt ? badBone : i % 2, 0.5f - 0.01f * i});
    return v;
}

struct WeightCase
{
    const char* label;
    std::vector<Influences> weights;
    bool loads;
};

class DraftWeightBounds : public ::testing::TestWithParam<WeightCase>
{
protected:
    test::TempDir dir;
    test::ModelDevice models;
};

TEST_P(DraftWeightBounds, EveryInfluenceBoneIsChecked)
{
    const WeightCase& c = GetParam();
    std::string path = dir.file("weights.sam");
    ASSERT_TRUE(Write(path, Small({SkinnedMesh(c.weights, {0, 1, 2})})));
    test::KernelLog log;
    AnimatedModel model;
    model.m_noRenderResources = true;
    model.m_keepAnimated = true;  // without sequences the mesh would be made static
    ASSERT_EQ(model.LoadFromDraft(path.c_str(), false), c.loads);
    if (!c.loads)
    {
        EXPECT_TRUE(log.Contains("[AnimatedModel] : LoadFromDraft -- damaged file " + path));
        EXPECT_EQ(model.GetMeshCount(), 0);
        return;
    }
    const ModelMesh& mesh = model.m_meshes[0];
    ASSERT_NE(mesh.m_skinVertices, nullptr);
    // Each vertex keeps its own count of influences, four at most: the walk
    // stayed in step with the list.
    for (size_t v = 0; v < c.weights.size(); ++v)
        EXPECT_EQ(mesh.m_skinVertices[v].count, std::min<size_t>(c.weights[v].size(), 4)) << v;
}

// Neighbouring vertices with equal counts form runs, and the bad bone is put at the first, middle
// or last vertex of one. In "pastTheFourStrongest" it sits on the seventh influence, with weight
// 0.44: that influence would be dropped anyway, yet its bone must still refuse the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DraftWeightBounds,
    ::testing::Values(
        WeightCase{"runsOfEachCount", {Of(2), Of(2), Of(2), Of(1), Of(3), Of(3), Of(4), Of(0), Of(6), Of(6), Of(1)},
                   true},
        WeightCase{"lastOfARunOfTwo", {Of(2), Of(2), Of(2, 1)}, false},
        WeightCase{"firstOfARunOfOne", {Of(2), Of(1, 0), Of(1)}, false},
        WeightCase{"negativeInARunOfFour", {Of(4), Of(4, 3, -1), Of(4)}, false},
        WeightCase{"middleOfARunOfThree", {Of(3), Of(3, 1), Of(3)}, false},
        WeightCase{"pastTheFourStrongest", {Of(5), Of(7, 6)}, false},
        WeightCase{"largestPositive", {Of(1), Of(2, 0, 32767)}, false}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return std::string(info.param.label); });

TEST_F(DraftTest, KeptInfluencesGoStrongestFirstEarlierOnEqualWeight)
{
    struct Case
    {
        Influences listed;
        std::vector<int> bones;  // kept, in order
        std::vector<float> weights;
    };
    const Case cases[] = {
        {{{0, 0.25f}, {1, 0.5f}, {1, 0.25f}}, {1, 0, 1}, {0.5f, 0.25f, 0.25f}},
        {{{0, 0.1f}, {1, 0.2f}, {0, 0.3f}, {1, 0.4f}}, {1, 0, 1, 0}, {0.4f, 0.3f, 0.2f, 0.1f}},
        // Five: the weakest drops; of the two at 0.1 the earlier stays.
        {{{0, 0.4f}, {1, 0.1f}, {0, 0.3f}, {1, 0.2f}, {0, 0.1f}}, {0, 0, 1, 1}, {0.4f, 0.3f, 0.2f, 0.1f}},
    };
    std::vector<Influences> weights;
    for (const Case& c : cases)
        weights.push_back(c.listed);
    // Each case is one vertex of a single mesh, and the triangle uses vertices 0 to 2, so at least
    // three cases must remain.
    std::string path = Write(Small({SkinnedMesh(weights, {0, 1, 2})}));
    AnimatedModel model;
    model.m_noRenderResources = true;
    model.m_keepAnimated = true;  // without sequences the mesh would be made static
    ASSERT_TRUE(model.LoadFromDraft(path.c_str(), false));
    for (size_t v = 0; v < weights.size(); ++v)
    {
        const SkinVertex& skin = model.m_meshes[0].m_skinVertices[v];
        ASSERT_EQ(skin.count, cases[v].bones.size()) << v;
        for (size_t k = 0; k < cases[v].bones.size(); ++k)
        {
            EXPECT_EQ(skin.influences[k].bone, cases[v].bones[k]) << v << " " << k;
            // Compared exactly, not within a tolerance, because the weights are copied and not
            // recalculated.
            EXPECT_EQ(skin.influences[k].weight, cases[v].weights[k]) << v << " " << k;
        }
    }
}

TEST_F(DraftTest, WeightsCutShortInsideARunAreRefused)
{
    // Three vertices of two influences; the chunk ends two bytes into the
    // third vertex's second record, where nothing follows.
    Mesh m = SkinnedMesh({Of(2), Of(2), Of(2)}, {});
    // The header still announces a triangle although no indices are packed, so the weights are the
    // last bytes of the chunk and a read past them has nothing to land on.
    m.triangleCount = 1;
    GamChunks c = Small({m});
    // An influence record is 6 bytes, a 16-bit bone and a float, so cutting 4 leaves 2 bytes of
    // the last one.
    c[1] = Cut(c[1], 4);
    std::string path = Write(c);
    test::KernelLog log;
    AnimatedModel model;
    EXPECT_FALSE(model.LoadFromDraft(path.c_str(), false));
    EXPECT_TRUE(log.Contains("[AnimatedModel] : LoadFromDraft -- damaged file " + path));
}

TEST_F(DraftTest, EveryTriangleIndexOfALongListIsChecked)
{
    // Ten vertices, 33 indices: the first 32 are checked eight at a time,
    // the last one alone. An index equal to the vertex count anywhere refuses.
    std::vector<Influences> weights(10, Of(1));
    std::vector<int> good;
    for (int i = 0; i < 33; ++i)
        good.push_back(i % 10);
    // 9 is the largest valid index for ten vertices, so the undamaged list also shows that the
    // limit is not set too low.
    good[7] = 9;
    // -1 stands for the undamaged list. The other places fall in the first, second and last group
    // of eight and on the single index left over.
    for (int at : {-1, 0, 5, 15, 31, 32})
    {
        std::vector<int> indices = good;
        if (at >= 0)
            indices[size_t(at)] = 10;
        std::string path = Write(Small({SkinnedMesh(weights, indices)}));
        test::KernelLog log;
        AnimatedModel model;
        model.m_noRenderResources = true;
        EXPECT_EQ(model.LoadFromDraft(path.c_str(), false), at < 0) << at;
        if (at < 0)
        {
            ASSERT_EQ(model.GetMeshCount(), 1);
            EXPECT_EQ(model.m_meshes[0].m_triangles[7], 9);
            EXPECT_EQ(model.m_meshes[0].m_triangles[32], 2);
        }
        else
            EXPECT_TRUE(log.Contains("[AnimatedModel] : LoadFromDraft -- damaged file " + path)) << at;
    }
}

TEST_F(DraftTest, MissingFileLogsItsName)
{
    test::KernelLog log;
    AnimatedModel model;
    EXPECT_FALSE(model.LoadFromDraft(dir.file("none.sam").c_str(), false));
    EXPECT_TRUE(log.Contains("[AnimatedModel] : LoadFromDraft -- cannot open file " + dir.file("none.sam")));
}

}  // namespace
