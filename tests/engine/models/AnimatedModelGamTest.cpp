// The GAM file: a fixture packed from the format's tables, optional chunks,
// refusals of bad files, the round trip, and the writer's failure rules.
#include "models/AnimatedModel.h"
#include "GamBytes.h"

#include "core/Client.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using test::Bytes;
using test::GamChunks;

// ---- the fixture, record by record

Bytes Header(int rigid, int skinned, int statics, int sequences, int materials, int bones, int skins)
{
    // Six 16-bit counts and a 32-bit skin count make 16 bytes, which is why truncatedHeader cuts
    // the chunk to 15.
    Bytes b;
    b.I16(rigid).I16(skinned).I16(statics).I16(sequences).I16(materials).I16(bones).I32(skins);
    return b;
}

// A bone takes 40 + 4 + 12 + 16 + 64 = 136 bytes. Position and matrix are derived from base so
// that the floats can be told apart: for arm, base 2, the position is (2, 3, 4) and the matrix
// runs from 200 to 215.
Bytes BoneRecord(const std::string& name, int parent, float base)
{
    Bytes b;
    b.Name(name, 40).I32(parent).V(base, base + 1, base + 2).Q(0, 0, 0.6f, 0.8f);
    for (int i = 0; i < 16; ++i)
        b.F(base * 100 + i);
    return b;
}

// 72 bytes: a 40-byte name and eight 32-bit fields. The refusal cases patch by offset, with type
// at 40, bone at 44, stride at 56 and vertex count at 64, so a change of order here has to be
// carried over there.
Bytes MeshHeader(const std::string& name, int type, int bone, int group, int material, int stride, int format,
                 int vertices, int triangles)
{
    Bytes b;
    b.Name(name, 40).I32(type).I32(bone).I32(group).I32(material).I32(stride).I32(format).I32(vertices).I32(
        triangles);
    return b;
}

// count × stride bytes whose values tell the block and position apart.
std::string VertexBlock(int count, int stride, int seed)
{
    // Byte i is seed + i kept to 8 bits, so the gun's first block starts at 0 and its second at
    // 100, and one taken for the other does not compare equal.
    std::string s;
    for (int i = 0; i < count * stride; ++i)
        s.push_back(char(seed + i));
    return s;
}

// A record has room for four influences whatever count says: 2 + 4 × 30 = 122 bytes. Slots past
// the given bones still get weights and vectors, with bone 0. The weights 0.5, 1.5 and so on are
// markers for the checks and do not add up to 1.
Bytes SkinVertexRecord(int count, std::vector<int> bones)
{
    Bytes b;
    b.I16(count);
    for (int k = 0; k < 4; ++k)
        b.I16(k < int(bones.size()) ? bones[k] : 0)
            .F(0.5f + k)
            .V(float(k), 1.0f + k, 2.0f + k)
            .V(3.0f + k, 4.0f + k, 5.0f + k);
    return b;
}

// 39 bytes: a 25-byte name, five 16-bit fields, then the 32-bit action. The next field is at 29
// and the action at 35, the two places where a saved sequence chunk differs from this fixture.
Bytes SequenceHeader(const std::string& name, int frames, int ticks, int next, int links, int channels,
                     int action)
{
    Bytes b;
    b.Name(name, 25).I16(frames).I16(ticks).I16(next).I16(links).I16(channels).I32(action);
    return b;
}

// 30 bytes: bone, position and rotation. Keys follow frame by frame with one key per channel, so a
// key's index is frame × channels + channel.
Bytes Key(int bone, float seed)
{
    Bytes b;
    b.I16(bone).V(seed, seed + 1, seed + 2).Q(0, 0, 0, 1);
    return b;
}

// Only the fixed part of a material, 68 + 4 + 100 = 172 bytes; textures says how many 48-byte
// Texture records follow, and the caller must append just that many.
Bytes Material(float seed, int textures, const std::string& shader)
{
    Bytes b;
    for (int i = 0; i < 17; ++i)
        b.F(seed + i);
    b.I32(textures).Name(shader, 100);
    return b;
}

Bytes Texture(const std::string& name, int channel, int kind)
{
    Bytes b;
    b.Name(name, 40).I32(channel).I32(kind);
    return b;
}

// 44 bytes, used alone in chunk 32 and with a bone index after it in chunk 64. With seed 7 the
// position is (7, 8, 9) and the size (14, 21, 28).
Bytes Primitive(int kind, float seed)
{
    Bytes b;
    b.I32(kind).V(seed, seed + 1, seed + 2).Q(0, 0.6f, 0, 0.8f).V(seed * 2, seed * 3, seed * 4);
    return b;
}

Bytes Limit(uint32_t id, float seed)
{
    Bytes b;
    b.I32(id).V(-seed, -seed - 1, -seed - 2).V(seed, seed + 1, seed + 2);
    return b;
}

// Two bones; a bone-attached (format 2, 16 bytes), a skinned (format 5,
// 28 bytes) and a static (format 0, 12 bytes) mesh; one sequence; two
// material sets of one material; every optional chunk.
GamChunks Fixture()
{
    GamChunks c;
    // The counts must agree with the chunks that follow, since the bone, mesh and sequence chunks
    // carry no count of their own. Chunk 15 starts with the number of material sets, but the
    // materials per set stand only here.
    c[1] = Header(1, 1, 1, 1, 1, 2, 3).s;
    c[2] = BoneRecord("root", -1, 1).s + BoneRecord("arm", 0, 2).s;
    Bytes meshes;
    // Only the bone-attached mesh has two vertex blocks: the first becomes the system copy, the
    // second fills the device buffer. The triangles come last.
    meshes.Raw(MeshHeader("gun", 1, 1, 0, 0, 16, 2, 3, 1).s).Raw(VertexBlock(3, 16, 0)).Raw(VertexBlock(3, 16, 100));
    meshes.I16(0).I16(1).I16(2);
    meshes.Raw(MeshHeader("body", 2, 0, -1, -1, 28, 5, 2, 1).s).Raw(VertexBlock(2, 28, 50));
    // The skinned mesh has one vertex block, then a skin record per vertex, then its triangles.
    // The second vertex uses a single influence, on bone 1.
    meshes.Raw(SkinVertexRecord(2, {0, 1}).s).Raw(SkinVertexRecord(1, {1}).s);
    meshes.I16(0).I16(1).I16(1);
    meshes.Raw(MeshHeader("base", 4, -1, 0, 0, 12, 0, 3, 1).s).Raw(VertexBlock(3, 12, 200));
    meshes.I16(2).I16(1).I16(0);
    meshes.V(-1, -2, -3).V(4, 5, 6);
    c[4] = meshes.s;
    Bytes seq;
    seq.Raw(SequenceHeader("MOVE1", 2, 30, 5, 1, 2, 7).s);
    // One link of 8 bytes: start 0, bone 1, new parent -1. It sits between the header and the
    // keys, so the first key starts at 39 + 8 = 47.
    seq.I32(0).I16(1).I16(-1);
    seq.Raw(Key(0, 10).s).Raw(Key(1, 20).s).Raw(Key(0, 30).s).Raw(Key(1, 40).s);
    c[8] = seq.s;
    Bytes mat;
    // Two sets of one material each, the one coming from the header. The second material has no
    // shader name and its texture is of another kind, so that loading takes different paths for
    // the two.
    mat.I32(2);
    mat.Raw(Material(1, 2, "skin").s).Raw(Texture("Body.dds", 0, 0).s).Raw(Texture("env.dds", 1, 3).s);
    mat.Raw(Material(100, 1, "").s).Raw(Texture("b.tga", 2, 1).s);
    c[15] = mat.s;
    Bytes col;
    col.I32(3).I32(1).V(0, 0, 0).V(1, 0, 0).V(0, 1, 0).I16(0).I16(1).I16(2);
    c[16] = col.s;
    c[32] = Bytes().I32(1).Raw(Primitive(2, 7).s).s;
    c[64] = Bytes().I32(1).Raw(Primitive(1, 9).s).I32(1).s;
    // Id 5 comes twice with id 2 between, so loading shows which record is kept and saving shows
    // the order in which they are written.
    c[128] = Bytes().I32(3).Raw(Limit(5, 1).s).Raw(Limit(2, 3).s).Raw(Limit(5, 2).s).s;
    Bytes groups;
    // The group allows 0 to 1 of its two meshes, 0 and 2. Its three variants are lists of
    // positions in the group's own mesh list, not mesh numbers: {0}, {1} and the empty one, so
    // position 1 stands for mesh 2.
    groups.I32(1).Name("hats", 20).I32(0).I32(1).I32(2).I32(0).I32(2);
    groups.I32(3).I32(1).I32(0).I32(1).I32(1).I32(0);
    c[240] = groups.s;
    return c;
}

std::string Lower(std::string s)
{
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return s;
}

// The folder part of a path as the model keeps it, then as a texture path.
std::string TexturePath(const std::string& file, const std::string& name)
{
    // For C:/Data/Model.gam and Body.dds this gives c:\data\body.dds: the file's own name goes,
    // the rest is lowered and each slash becomes a backslash.
    std::string p = Lower(file.substr(0, file.rfind('/')) + "\\" + name);
    for (char& ch : p)
        if (ch == '/')
            ch = '\\';
    return p;
}

// Gives each test its own folder and recording device. Models are locals of the test body and so
// are destroyed before these members, which means that the device still exists when they go.
class GamTest : public ::testing::Test
{
protected:
    // The defaults give a file that loads, with title IVR and version 1, and tests pass only what
    // differs. The capital in Model.gam lets the load test see that the stored name is lowered.
    std::string Write(const GamChunks& chunks, const char* name = "Model.gam", const char* title = "IVR",
                      uint32_t version = 1)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(test::WriteContainer(path, chunks, title, version));
        return path;
    }
    RecordingRenderDevice& device() { return models.device; }

    test::TempDir dir;
    test::ModelDevice models;
};

// Reads the fixture's values back by their markers. ASSERT guards the sizes and pointers that
// later lines depend on, so a short vector ends the test instead of being read past its end.
TEST_F(GamTest, FixtureLoadsFieldByField)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(path.c_str(), false));
    EXPECT_EQ(std::string(model.m_fileName.c_str()), "model.gam");
    EXPECT_EQ(std::string(model.m_folder.c_str()), Lower(dir.path()));
    EXPECT_EQ(model.m_rigidMeshCount, 1);
    EXPECT_EQ(model.m_skinnedMeshCount, 1);
    EXPECT_EQ(model.m_staticMeshCount, 1);
    EXPECT_EQ(model.GetSkinCount(), 3u);
    // bones
    ASSERT_EQ(model.m_boneCount, 2);
    EXPECT_STREQ(model.m_bones[1].name, "arm");
    EXPECT_EQ(model.m_bones[1].id, 1);
    EXPECT_EQ(model.m_bones[1].parent, 0);
    EXPECT_EQ(model.m_bones[0].parent, -1);
    EXPECT_FLOAT_EQ(model.m_bones[1].position.z, 4);
    EXPECT_FLOAT_EQ(model.m_bones[1].rotation.z, 0.6f);
    EXPECT_FLOAT_EQ(model.m_bones[1].rotation.w, 0.8f);
    EXPECT_FLOAT_EQ(model.m_inverseBindMatrices[1].m[0][0], 200);
    EXPECT_FLOAT_EQ(model.m_inverseBindMatrices[1].m[3][3], 215);
    // meshes
    ASSERT_EQ(model.GetMeshCount(), 3);
    const ModelMesh& gun = model.m_meshes[0];
    EXPECT_STREQ(gun.m_name, "gun");
    EXPECT_EQ(gun.m_type, MESH_BONE_ATTACHED);
    EXPECT_EQ(gun.m_bone, 1);
    EXPECT_EQ(gun.m_index, 0);
    EXPECT_EQ(gun.m_skinGroup, 0);
    EXPECT_EQ(gun.m_stride, 16u);
    EXPECT_EQ(gun.m_vertexFormat, 2);
    EXPECT_EQ(gun.m_vertexCount, 3);
    EXPECT_EQ(std::string((const char*)gun.m_vertices, 48), VertexBlock(3, 16, 0));
    // For this rigid mesh the draw pointer is the system block itself, not a copy.
    EXPECT_EQ(gun.m_drawVertices, gun.m_vertices);
    EXPECT_EQ(gun.m_drawVertexCount, 3);
    EXPECT_EQ(gun.m_drawIndexCount, 3);
    EXPECT_EQ(gun.m_drawIndices[2], 2);
    // The mesh points to the model's sets rather than owning any, so the model has to stay where
    // it is while its meshes are used.
    EXPECT_EQ(gun.m_materialSets, &model.m_skins);
    const ModelMesh& body = model.m_meshes[1];
    EXPECT_EQ(body.m_type, MESH_SKINNED);
    EXPECT_EQ(body.m_material, -1);
    ASSERT_NE(body.m_skinVertices, nullptr);
    EXPECT_EQ(body.m_skinVertices[0].count, 2);
    EXPECT_EQ(body.m_skinVertices[0].influences[1].bone, 1);
    EXPECT_FLOAT_EQ(body.m_skinVertices[0].influences[1].weight, 1.5f);
    EXPECT_FLOAT_EQ(body.m_skinVertices[0].influences[1].position.y, 2);
    EXPECT_FLOAT_EQ(body.m_skinVertices[0].influences[1].normal.z, 6);
    EXPECT_EQ(body.m_skinVertices[1].count, 1);
    EXPECT_FALSE(body.m_vertexBuffer.IsValid());
    const ModelMesh& base = model.m_meshes[2];
    EXPECT_EQ(base.m_type, MESH_STATIC);
    EXPECT_EQ(base.m_bone, -1);
    EXPECT_FLOAT_EQ(model.m_boxMin.y, -2);
    EXPECT_FLOAT_EQ(model.m_boxMax.z, 6);
    // device buffers: the rigid mesh's holds the second block, the static
    // mesh's its system copy
    ASSERT_TRUE(gun.m_vertexBuffer.IsValid());
    // Find takes the call's number among those of that name, counted from 0. The skinned mesh
    // makes no vertex buffer, so number 1 belongs to the static mesh although that is the third
    // mesh.
    const RecordedCall* gunUnlock = device().Log().Find("UnlockMeshVertexBuffer", 0);
    ASSERT_NE(gunUnlock, nullptr);
    EXPECT_EQ(std::string((const char*)gunUnlock->Bytes(2).data(), 48), VertexBlock(3, 16, 100));
    const RecordedCall* baseUnlock = device().Log().Find("UnlockMeshVertexBuffer", 1);
    ASSERT_NE(baseUnlock, nullptr);
    // Only the first 36 bytes are compared, the file's three 12-byte vertices. The device's
    // vertices of format 0 take 64 bytes, so the buffer itself is larger, 192 bytes.
    EXPECT_EQ(std::string((const char*)baseUnlock->Bytes(2).data(), 36), VertexBlock(3, 12, 200));
    const RecordedCall* bodyIndices = device().Log().Find("UnlockMeshIndexBuffer", 1);
    ASSERT_NE(bodyIndices, nullptr);
    EXPECT_EQ(bodyIndices->Array<uint16_t>(2), (std::vector<uint16_t>{0, 1, 1}));
    // sequences: the stored next (5) and action id (7) are recomputed
    ASSERT_EQ(model.GetSequenceCount(), 1);
    const ModelSequence& s = model.m_sequences[0];
    EXPECT_STREQ(s.name, "MOVE1");
    EXPECT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.ticksPerFrame, 30);
    EXPECT_EQ(s.channelCount, 2);
    EXPECT_EQ(s.actionId, 2);
    // Loading with false makes each sequence loop, so MOVE1's follow-up is its own index 0, while
    // its name puts it in action slot 2.
    EXPECT_EQ(s.nextSequence, 0);
    EXPECT_EQ(model.m_actionTable[2], 0);
    ASSERT_EQ(s.links.size(), 1u);
    EXPECT_EQ(s.links[0].start, 0);
    EXPECT_EQ(s.links[0].bone, 1);
    EXPECT_EQ(s.links[0].newParent, -1);
    ASSERT_EQ(s.keys.size(), 4u);
    // With two channels, Key(1, 0) is record 2 (seed 30) and Key(0, 1) is record 1 (seed 20, so z
    // is 22). Frame and channel swapped would give 20 and 32.
    EXPECT_EQ(s.Key(1, 1).bone, 1);
    EXPECT_FLOAT_EQ(s.Key(1, 0).position.x, 30);
    EXPECT_FLOAT_EQ(s.Key(0, 1).position.z, 22);
    // materials
    ASSERT_EQ(model.m_skins.size(), 2u);
    ASSERT_EQ(model.GetMaterialCount(), 1);
    const ModelMaterial& m0 = model.m_skins[0][0];
    EXPECT_FLOAT_EQ(m0.values[16], 17);
    EXPECT_EQ(std::string(m0.shaderName.c_str()), "skin");
    EXPECT_NE(m0.shader, nullptr);
    ASSERT_EQ(m0.textures.size(), 2u);
    EXPECT_EQ(std::string(m0.textures[0].name.c_str()), "Body.dds");
    EXPECT_EQ(m0.textures[1].channel, 1);
    EXPECT_EQ(m0.textures[1].kind, 3);
    EXPECT_GE(m0.textures[0].textureId, 0);
    const ModelMaterial& m1 = model.m_skins[1][0];
    EXPECT_FLOAT_EQ(m1.values[0], 100);
    EXPECT_EQ(m1.shader, nullptr);
    EXPECT_EQ(m1.textures[0].kind, 1);
    EXPECT_EQ(m1.textures[0].channel, 2);
    EXPECT_EQ(model.GetMaterial(1, 0), &m1);
    // collision and limits: the second record of id 5 wins
    ASSERT_EQ(model.m_collisionVertices.size(), 3u);
    EXPECT_FLOAT_EQ(model.m_collisionVertices[2].y, 1);
    ASSERT_EQ(model.m_collisionTriangles.size(), 1u);
    EXPECT_EQ(model.m_collisionTriangles[0].v[2], 2);
    ASSERT_NE(model.GetCollisionPrimitive(0), nullptr);
    EXPECT_EQ(model.GetCollisionPrimitive(0)->kind, 2);
    EXPECT_FLOAT_EQ(model.GetCollisionPrimitive(0)->size.z, 28);
    EXPECT_FLOAT_EQ(model.GetCollisionPrimitive(0)->rotation.y, 0.6f);
    ASSERT_NE(model.GetPartRecord(0), nullptr);
    EXPECT_EQ(model.GetPartRecord(0)->bone, 1);
    EXPECT_FLOAT_EQ(model.GetPartRecord(0)->primitive.position.x, 9);
    ASSERT_EQ(model.m_rotationLimits.size(), 2u);
    EXPECT_FLOAT_EQ(model.m_rotationLimits.at(5).upper.x, 2);
    EXPECT_FLOAT_EQ(model.m_rotationLimits.at(5).lower.z, -4);
    EXPECT_EQ(model.m_rotationLimits.at(2).id, 2u);
    // skin groups
    ASSERT_EQ(model.m_meshGroups.size(), 1u);
    const SkinGroup& g = model.m_meshGroups[0];
    EXPECT_EQ(std::string(g.name.c_str()), "hats");
    EXPECT_EQ(g.minSize, 0);
    EXPECT_EQ(g.maxSize, 1);
    EXPECT_EQ(std::vector<int>(g.meshes.begin(), g.meshes.end()), (std::vector<int>{0, 2}));
    ASSERT_EQ(g.variants.size(), 3u);
    EXPECT_EQ(g.variants[1][0], 1);
    EXPECT_TRUE(g.variants[2].empty());
    EXPECT_TRUE(device().Log().Errors().empty());
}

// Pins the order of the device calls as well as their arguments. The handles 1 to 7 are given out
// in order of creation, so a reordered load shows up in the numbers too.
TEST_F(GamTest, DeviceCallsOfTheFixture)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(path.c_str(), false));
    std::string a = TexturePath(path, "Body.dds"), b = TexturePath(path, "env.dds"), t = TexturePath(path, "b.tga");
    // Per mesh: its vertex buffer (static, bone-attached), then its index
    // buffer; then per material: the shader, then each texture with its
    // kind's flags and states.
    std::vector<std::string> expected = {
        "GetVertexSize(2) -> 16",
        "CreateMeshVertexBuffer(2, 3) -> 1",
        "LockMeshVertexBuffer(1, 0)",
        "UnlockMeshVertexBuffer(1, 0, [48 bytes])",
        "CreateMeshIndexBuffer(3) -> 2",
        "LockMeshIndexBuffer(2, 0)",
        "UnlockMeshIndexBuffer(2, 0, [6 bytes])",
        "CreateMeshIndexBuffer(3) -> 2",
        "LockMeshIndexBuffer(2, 3)",
        "UnlockMeshIndexBuffer(2, 3, [6 bytes])",
        "GetVertexSize(0) -> 64",
        "CreateMeshVertexBuffer(0, 3) -> 3",
        "LockMeshVertexBuffer(3, 0)",
        "UnlockMeshVertexBuffer(3, 0, [192 bytes])",
        "CreateMeshIndexBuffer(3) -> 2",
        "LockMeshIndexBuffer(2, 6)",
        "UnlockMeshIndexBuffer(2, 6, [6 bytes])",
        "LoadShader(\"data/shaders/skin.fx\", 1) -> 4",
        "ShaderEffect::PrepareEffect(4, 1)",
        "LoadTexture(\"" + a + "\", 2) -> 5",
        "SetTextureState(5, 3, 1)",
        "SetTextureState(5, 4, 1)",
        "SetTextureState(5, 0, 4)",
        "LoadTexture(\"" + b + "\", 2) -> 6",
        "SetTextureState(6, 3, 3)",
        "SetTextureState(6, 4, 3)",
        "SetTextureState(6, 5, 3)",
        "SetTextureState(6, 0, 4)",
        "LoadTexture(\"" + t + "\", 5) -> 7",
        "SetTextureState(7, 3, 1)",
        "SetTextureState(7, 4, 1)",
        "SetTextureState(7, 0, 5)",
    };
    // The whole log is compared, so an extra call fails too. The three meshes share index buffer
    // 2: each range of 3 indices starts where the previous one ended, at 0, 3 and 6. The second
    // material has no shader name, so no shader call comes before the one that loads b.tga.
    EXPECT_EQ(device().Log().Texts(), expected);
}

TEST_F(GamTest, ClearLeavesNoLiveDeviceResource)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(path.c_str(), false));
    // Five mesh buffers: two vertex buffers, for gun and base, and one index range for each of the
    // three meshes.
    EXPECT_EQ(device().GetLiveMeshBufferCount(), 5u);
    EXPECT_EQ(device().GetLiveTextureCount(), 3u);
    // Empties the log so that what is counted below comes from Clear alone.
    device().Log().Clear();
    model.Clear();
    EXPECT_EQ(device().GetLiveMeshBufferCount(), 0u);
    EXPECT_EQ(device().GetLiveTextureCount(), 0u);
    EXPECT_EQ(device().Log().Count("ShaderEffect::Release"), 1u);
    EXPECT_EQ(model.GetMeshCount(), 0);
    EXPECT_TRUE(model.m_skins.empty());
    EXPECT_TRUE(model.m_fileName.empty());
    EXPECT_TRUE(device().Log().Errors().empty());
}

TEST_F(GamTest, ClearOfAVerificationModelReleasesNoTexture)
{
    AnimatedModel model;
    // The model is filled by hand because LoadGAM refuses one with this flag. The flag alone has
    // to keep Clear from the device, even though the texture ids look like loaded ones.
    model.m_noRenderResources = true;
    model.m_skins.resize(1);
    model.m_skins[0].resize(1);
    model.m_skins[0][0].textures.resize(2);
    model.m_skins[0][0].textures[0].textureId = 3;  // ids a verification model never got
    model.m_skins[0][0].textures[1].textureId = 4;
    model.Clear();
    EXPECT_EQ(device().Log().Count("ReleaseTexture"), 0u);
    EXPECT_TRUE(device().Log().Calls().empty());
}

// The refusal comes before anything is stored or asked of the device: not even the file name is
// kept, unlike in MissingFile, where it is.
TEST_F(GamTest, VerificationModelIsNotRead)
{
    test::KernelLog log;
    std::string path = Write(Fixture());
    AnimatedModel model;
    model.m_noRenderResources = true;
    EXPECT_FALSE(model.LoadGAM(path.c_str(), false));
    EXPECT_TRUE(log.Contains("LoadGAM does work not for verification of models!!!"));
    EXPECT_TRUE(model.m_fileName.empty());
    EXPECT_TRUE(device().Log().Calls().empty());
}

TEST_F(GamTest, MissingTextureLeavesMinusOneAndLoadGoesOn)
{
    test::KernelLog log;
    std::string path = Write(Fixture());
    std::string missing = TexturePath(path, "Body.dds");
    device().FailLoad(missing.c_str());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(path.c_str(), false));
    EXPECT_EQ(model.GetTextureId(0, 0, 0), -1);
    EXPECT_GE(model.GetTextureId(0, 0, 1), 0);
    EXPECT_GE(model.GetTextureId(1, 0, 0), 0);
    EXPECT_TRUE(log.Contains("Error: Couldn't load texture " + missing + " for model model.gam"));
}

TEST_F(GamTest, OnlyLoadedSetsGetResources)
{
    std::string path = Write(Fixture());
    AnimatedModel model;
    // Both have to be set before loading: the flag off, and the wanted set numbers listed. Set 0
    // is still read from the file but gets no shader or texture; set 1 has one texture and no
    // shader name, hence the counts 1 and 0.
    model.m_loadAllSkins = false;
    model.m_skinsToLoad.insert(1);
    ASSERT_TRUE(model.LoadGAM(path.c_str(), false));
    EXPECT_EQ(model.m_skins[0][0].shader, nullptr);
    EXPECT_EQ(model.GetTextureId(0, 0, 0), -1);
    EXPECT_GE(model.GetTextureId(1, 0, 0), 0);
    EXPECT_EQ(device().Log().Count("LoadTexture"), 1u);
    EXPECT_EQ(device().Log().Count("LoadShader"), 0u);
}

// Version 0 is accepted like version 1, while the version2 case below is refused. With chaining
// on, MOVE1 is the only sequence of the file and so follows itself.
TEST_F(GamTest, VersionZeroAndChainedSequences)
{
    GamChunks c = Fixture();
    std::string path = Write(c, "v0.gam", "IVR", 0);
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(path.c_str(), true));
    EXPECT_EQ(model.m_sequences[0].nextSequence, 0);  // MOVE1 -> MOVE1
}

TEST_F(GamTest, OptionalChunks)
{
    GamChunks c = Fixture();
    // A file may lack these five chunks and still load, each leaving its containers empty; chunks
    // 1, 8 and 15 are refused when missing, as GamRefusal checks.
    for (uint32_t id : {16u, 32u, 64u, 128u, 240u})
        c.erase(id);
    std::string path = Write(c);
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(path.c_str(), false));
    EXPECT_TRUE(model.m_collisionVertices.empty());
    EXPECT_TRUE(model.m_collisionTriangles.empty());
    EXPECT_TRUE(model.m_collisionPrimitives.empty());
    EXPECT_TRUE(model.m_partRecords.empty());
    EXPECT_TRUE(model.m_rotationLimits.empty());
    EXPECT_TRUE(model.m_meshGroups.empty());
    EXPECT_EQ(model.GetSkinCount(), 3u);  // the header's
}

// The group chunk goes too, so that only the header can supply the count; the 0 written there must
// come out as 1.
TEST_F(GamTest, HeaderSkinCountZeroGivesOneSkin)
{
    GamChunks c = Fixture();
    c[1] = Header(1, 1, 1, 1, 1, 2, 0).s;
    c.erase(240);
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(Write(c).c_str(), false));
    EXPECT_EQ(model.GetSkinCount(), 1u);
}

// ---- refusals

struct BadFile
{
    // Also chooses the title and version written: the test compares it with "title" and
    // "version2", because damage can reach only the chunks.
    const char* label;
    // Changes a fresh copy of the fixture, so that the rest of the file stays good and the reason
    // logged can be foretold.
    std::function<void(GamChunks&)> damage;
    std::vector<std::string> lines;  // in the log, in this order
};

std::string Patch(std::string s, size_t at, const std::string& bytes)
{
    return s.replace(at, bytes.size(), bytes);
}

// Offsets into chunk 4 of the fixture.
const size_t kGunVertices = 72;
// The gun's header and its two 48-byte vertex blocks come to 168; its three 16-bit indices end at
// 174, where the body starts. The body's header and 2 × 28 vertex bytes lead to 302, the count of
// its first skin vertex.
const size_t kGunTriangles = 72 + 48 + 48;
const size_t kBody = kGunTriangles + 6;
const size_t kBodySkin = kBody + 72 + 56;

class GamRefusal : public ::testing::TestWithParam<BadFile>
{
protected:
    test::TempDir dir;
    test::ModelDevice models;
};

// Checks two promises of a failed load: the expected reasons appear in the log, and the model ends
// up empty, whatever had been read when the fault was found.
TEST_P(GamRefusal, IsRefusedWithItsLogLines)
{
    const BadFile& bad = GetParam();
    GamChunks c = Fixture();
    bad.damage(c);
    std::string path = dir.file("bad.gam");
    ASSERT_TRUE(test::WriteContainer(path, c, bad.label == std::string("title") ? "IVRX" : "IVR",
                                     bad.label == std::string("version2") ? 2 : 1));
    test::KernelLog log;
    AnimatedModel model;
    EXPECT_FALSE(model.LoadGAM(path.c_str(), false));
    std::vector<std::string> lines = log.Since();
    // The position only moves forward, so the lines must come in the given order while others may
    // stand between them. Once a line is missing it stays at the end, and the expected lines after
    // that one are reported as well.
    size_t at = 0;
    for (const std::string& expected : bad.lines)
    {
        std::string text = expected;
        // The mark stands for the file's full path, which is known only once the folder exists; 5
        // is the length of the mark.
        size_t p = text.find("$PATH");
        if (p != std::string::npos)
            text.replace(p, 5, path);
        while (at < lines.size() && lines[at].find(text) == std::string::npos)
            ++at;
        EXPECT_LT(at, lines.size()) << "missing log line: " << text;
    }
    // An empty model, holding nothing of the device's.
    EXPECT_EQ(model.GetMeshCount(), 0);
    EXPECT_EQ(model.m_boneCount, 0);
    EXPECT_TRUE(model.m_bones.empty());
    EXPECT_TRUE(model.m_sequences.empty());
    EXPECT_TRUE(model.m_skins.empty());
    EXPECT_EQ(models.device.GetLiveMeshBufferCount(), 0u);
    EXPECT_EQ(models.device.GetLiveTextureCount(), 0u);
    EXPECT_TRUE(models.device.Log().Errors().empty());
}

// Expected after the particular reason in every case but version2, and on its own for title.
const char* kWrong = "Wrong file format!!!";

// Many values sit just past a limit of the fixture: with two bones 2 is the first bad bone, with
// three vertices 3 is the first bad index, and format 2 has 16-byte vertices, so a stride of 17 is
// too large. In chunk 8, 39 + 8 + 30 skips the header, the link and one key to reach the second
// key's bone. In chunk 240 the group's mesh list starts at 36, and 36 + 8 + 4 + 4 is the first
// variant's position, where 2 is outside a list of two meshes.
INSTANTIATE_TEST_SUITE_P(
    Cases, GamRefusal,
    ::testing::Values(
        BadFile{"version2", [](GamChunks&) {}, {"AnimatedModel::LoadGAM -- tagged file version is wrong: 2"}},
        BadFile{"title", [](GamChunks&) {}, {kWrong}},
        BadFile{"noChunk8", [](GamChunks& c) { c.erase(8); },
                {"AnimatedModel::LoadGAM -- required chunk 8 is missing: $PATH", kWrong}},
        BadFile{"noChunk1", [](GamChunks& c) { c.erase(1); }, {"required chunk 1 is missing", kWrong}},
        BadFile{"noChunk15", [](GamChunks& c) { c.erase(15); }, {"required chunk 15 is missing", kWrong}},
        BadFile{"truncatedMeshes", [](GamChunks& c) { c[4].resize(c[4].size() - 1); },
                {"AnimatedModel::LoadGAM -- meshes chunk is truncated: $PATH", kWrong}},
        BadFile{"truncatedBones", [](GamChunks& c) { c[2].resize(200); }, {"bones chunk is truncated", kWrong}},
        BadFile{"truncatedHeader", [](GamChunks& c) { c[1].resize(15); }, {"header chunk is truncated", kWrong}},
        BadFile{"truncatedSequence", [](GamChunks& c) { c[8].resize(c[8].size() - 30); },
                {"sequences chunk is truncated", kWrong}},
        BadFile{"truncatedMaterials", [](GamChunks& c) { c[15].resize(c[15].size() - 1); },
                {"material sets chunk is truncated", kWrong}},
        BadFile{"truncatedGroups", [](GamChunks& c) { c[240].resize(c[240].size() - 2); },
                {"skin groups chunk is truncated", kWrong}},
        BadFile{"parentCycle",
                [](GamChunks& c) { c[2] = BoneRecord("root", 1, 1).s + BoneRecord("arm", 0, 2).s; },
                {"AnimatedModel::LoadGAM -- bone parents form a cycle: $PATH", kWrong}},
        BadFile{"selfParent", [](GamChunks& c) { c[2] = BoneRecord("root", 0, 1).s + BoneRecord("arm", 0, 2).s; },
                {"bone parents form a cycle", kWrong}},
        BadFile{"parentOutOfRange",
                [](GamChunks& c) { c[2] = BoneRecord("root", -1, 1).s + BoneRecord("arm", 2, 2).s; },
                {"bone parent out of range", kWrong}},
        BadFile{"meshBoneOutOfRange",
                [](GamChunks& c) { c[4] = Patch(c[4], 44, Bytes().I32(2).s); },
                {"AnimatedModel::LoadGAM -- mesh bone out of range: $PATH", kWrong}},
        BadFile{"meshType3", [](GamChunks& c) { c[4] = Patch(c[4], 40, Bytes().I32(3).s); },
                {"mesh type is not 1, 2 or 4", kWrong}},
        BadFile{"skinnedStride20", [](GamChunks& c) { c[4] = Patch(c[4], kBody + 56, Bytes().I32(20).s); },
                {"skinned mesh stride is below 24 bytes", kWrong}},
        BadFile{"zeroStride", [](GamChunks& c) { c[4] = Patch(c[4], 56, Bytes().I32(0).s); },
                {"AnimatedModel::LoadGAM -- mesh with vertices has a stride of 0: $PATH", kWrong}},
        BadFile{"strideAboveDevice", [](GamChunks& c) { c[4] = Patch(c[4], 56, Bytes().I32(17).s); },
                {"mesh stride exceeds the vertex size of its format", kWrong}},
        BadFile{"fiveInfluences", [](GamChunks& c) { c[4] = Patch(c[4], kBodySkin, Bytes().I16(5).s); },
                {"AnimatedModel::LoadGAM -- skin vertex has more than 4 influences: $PATH", kWrong}},
        BadFile{"influenceBone", [](GamChunks& c) { c[4] = Patch(c[4], kBodySkin + 32, Bytes().I16(2).s); },
                {"skin vertex bone out of range", kWrong}},
        BadFile{"trianglePastVertices", [](GamChunks& c) { c[4] = Patch(c[4], kGunTriangles + 4, Bytes().I16(3).s); },
                {"AnimatedModel::LoadGAM -- triangle index past the vertices: $PATH", kWrong}},
        BadFile{"negativeVertexCount", [](GamChunks& c) { c[4] = Patch(c[4], 64, Bytes().I32(-1).s); },
                {"mesh holds a negative size", kWrong}},
        BadFile{"hugeVertexCount", [](GamChunks& c) { c[4] = Patch(c[4], 64, Bytes().I32(0x7FFFFFFF).s); },
                {"meshes chunk is truncated", kWrong}},
        BadFile{"keyBone", [](GamChunks& c) { c[8] = Patch(c[8], 39 + 8 + 30, Bytes().I16(2).s); },
                {"sequence key bone out of range", kWrong}},
        BadFile{"linkBone", [](GamChunks& c) { c[8] = Patch(c[8], 39 + 4, Bytes().I16(-1).s); },
                {"sequence link bone out of range", kWrong}},
        BadFile{"linkParent", [](GamChunks& c) { c[8] = Patch(c[8], 39 + 6, Bytes().I16(2).s); },
                {"sequence link bone out of range", kWrong}},
        BadFile{"groupMesh", [](GamChunks& c) { c[240] = Patch(c[240], 36 + 4, Bytes().I32(3).s); },
                {"skin group mesh index out of range", kWrong}},
        BadFile{"variantPosition",
                [](GamChunks& c) { c[240] = Patch(c[240], 36 + 8 + 4 + 4, Bytes().I32(2).s); },
                {"skin variant position out of range", kWrong}},
        BadFile{"collisionTriangle", [](GamChunks& c) { c[16] = Patch(c[16], 8 + 36 + 2, Bytes().I16(3).s); },
                {"collision triangle index past the vertices", kWrong}},
        BadFile{"partBone", [](GamChunks& c) { c[64] = Patch(c[64], 4 + 44, Bytes().I32(2).s); },
                {"bone part bone out of range", kWrong}},
        BadFile{"emptySetsWithoutEnd",
                [](GamChunks& c) {
                    // With no materials a set takes up no bytes, so the size of the chunk cannot
                    // limit 2147483647 sets by itself; the count must be refused all the same
                    // rather than worked through.
                    c[1] = Header(1, 1, 1, 1, 0, 2, 3).s;
                    c[15] = Bytes().I32(0x7FFFFFFF).s;
                },
                {"material sets chunk is truncated", kWrong}}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

TEST_F(GamTest, LoadReadsTheGamFileWhenLoadFromGamIsOn)
{
    std::string path = Write(Fixture());
    ConsoleVar& loadFromGAM = g_Kernel->GetClient()->loadFromGAM;
    // The switch belongs to the kernel's client, so it is turned off again right after the load.
    // The load is checked with EXPECT, not ASSERT, so that a failure cannot end the test with the
    // switch still on.
    loadFromGAM.SetBool(true, true);
    AnimatedModel model;
    EXPECT_TRUE(model.Load(path.c_str(), false));
    loadFromGAM.SetBool(false, true);
    EXPECT_EQ(model.GetMeshCount(), 3);
    AnimatedModel draft;
    // With the switch off the same file fails, which shows that the switch, and not the file's
    // ending, chooses the reader.
    EXPECT_FALSE(draft.Load(path.c_str(), false));  // the draft reader's seam
    EXPECT_EQ(draft.GetMeshCount(), 0);
}

TEST_F(GamTest, MissingFile)
{
    test::KernelLog log;
    AnimatedModel model;
    std::string path = dir.file("none.gam");
    EXPECT_FALSE(model.LoadGAM(path.c_str(), false));
    EXPECT_TRUE(log.Contains("AnimatedModel::LoadGAM -- cannot open file " + path));
    EXPECT_EQ(std::string(model.m_fileName.c_str()), "none.gam");
}

// ---- writing

// 3 bones, one mesh of each type, 2 sequences, 2 material sets, collision
// data, joint limits and 2 skin groups, as a verification model holds it.
void BuildModel(AnimatedModel& m)
{
    // Marks the model as one without device resources; the round trip relies on this to save it
    // without a device call.
    m.m_noRenderResources = true;
    const char* names[] = {"hip", "spine", "head"};
    for (int b = 0; b < 3; ++b)
    {
        ModelBone bone;
        memset(bone.name, 0, sizeof bone.name);
        strcpy(bone.name, names[b]);
        bone.id = b;
        bone.parent = b - 1;
        bone.position = CVector(b, b * 2.0f, b * 3.0f);
        bone.rotation = Quaternion(0.1f * b, 0.2f, 0.3f, 0.9f);
        m.m_bones.push_back(bone);
        CMatrix inverse;
        for (int i = 0; i < 16; ++i)
            inverse.m[i / 4][i % 4] = b * 16.0f + i;
        m.m_inverseBindMatrices.push_back(inverse);
    }
    m.m_boneCount = 3;
    m.m_rigidMeshCount = m.m_skinnedMeshCount = m.m_staticMeshCount = 1;
    m.m_meshes = new ModelMesh[3];
    m.m_meshCount = 3;
    // The order differs from the fixture's, so the types are not tied to a place in the file. The
    // static mesh comes first, which makes the bone-attached mesh's vertex buffer number 1 on
    // loading.
    const int types[] = {MESH_STATIC, MESH_BONE_ATTACHED, MESH_SKINNED};
    for (int j = 0; j < 3; ++j)
    {
        ModelMesh& mesh = m.m_meshes[j];
        snprintf(mesh.m_name, sizeof mesh.m_name, "mesh%d", j);
        mesh.m_type = types[j];
        mesh.m_bone = j == 1 ? 2 : 0;
        mesh.m_index = j;
        // Gives -1, 0 and 1, so a negative group makes the round trip too, as the skinned mesh's
        // material of -1 does.
        mesh.m_skinGroup = j - 1;
        mesh.m_material = j == 2 ? -1 : j;
        mesh.m_materialSets = &m.m_skins;
        // Strides 24, 28 and 32 go with 3, 4 and 5 vertices, so the blocks take 72, 112 and 160
        // bytes and a mix-up of meshes cannot go unnoticed.
        mesh.m_stride = 24 + 4 * j;
        mesh.m_vertexFormat = 7 + j;
        mesh.m_vertexCount = 3 + j;
        size_t bytes = size_t(mesh.m_vertexCount) * mesh.m_stride;
        mesh.m_vertices = static_cast<uint8_t*>(KAlloc(bytes));
        for (size_t i = 0; i < bytes; ++i)
            mesh.m_vertices[i] = uint8_t(i * 7 + j);
        mesh.m_drawVertices = mesh.m_vertices;
        mesh.m_drawVertexCount = mesh.m_vertexCount;
        mesh.m_triangleCount = 2;
        // Two triangles of three 16-bit indices; the modulo below keeps each index under the
        // vertex count, as loading refuses one past the vertices.
        mesh.m_triangles = static_cast<uint16_t*>(KAlloc(12));
        for (int i = 0; i < 6; ++i)
            mesh.m_triangles[i] = uint16_t((i + j) % mesh.m_vertexCount);
        mesh.m_drawIndices = mesh.m_triangles;
        mesh.m_drawIndexCount = 6;
    }
    ModelMesh& skinned = m.m_meshes[2];
    skinned.m_skinVertices = static_cast<SkinVertex*>(KAlloc(sizeof(SkinVertex) * 5));
    for (int v = 0; v < 5; ++v)
    {
        SkinVertex& s = skinned.m_skinVertices[v];
        // Gives the counts 0 to 4, from no influence up to the limit that loading accepts.
        s.count = uint16_t(v % 5);
        // All four slots are filled, even those past count, since the file stores all four and
        // ExpectSameMesh compares them.
        for (int k = 0; k < 4; ++k)
            s.influences[k] = SkinInfluence{uint16_t((v + k) % 3), 0.1f * k, CVector(v, k, 1), CVector(k, v, 2)};
    }
    for (int s = 0; s < 2; ++s)
    {
        ModelSequence seq;
        strcpy(seq.name, s == 0 ? "ATTACK1" : "BLOCK1");
        seq.channelCount = 2;
        seq.frameCount = 3;
        seq.ticksPerFrame = int16_t(40 + s);
        seq.nextSequence = int16_t(s == 0 ? 1 : 1);
        seq.actionId = s == 0 ? 4 : 10;
        seq.links.push_back(SequenceLink{int16_t(2), s, int16_t(s - 1)});
        seq.linkCount = 1;
        // 3 frames × 2 channels make 6 keys; k % 3 stays within the three bones.
        for (int k = 0; k < 6; ++k)
            seq.keys.push_back(SequenceKey{int16_t(k % 3), CVector(k, s, 1), Quaternion(0, 0, 0.1f * k, 1)});
        m.m_sequences.push_back(seq);
    }
    m.m_sequenceCount = 2;
    // Works out the follow-ups and the action table, so it has to run after the sequences are in.
    // The loaded model is built with the same true, which makes the recomputed fields comparable.
    m.BuildActionTable(true);
    m.m_skins.resize(2);
    for (int set = 0; set < 2; ++set)
    {
        m.m_skins[set].resize(2);
        for (int i = 0; i < 2; ++i)
        {
            ModelMaterial& mat = m.m_skins[set][i];
            for (int f = 0; f < 17; ++f)
                mat.values[f] = set * 100 + i * 20 + f;
            mat.shaderName = i == 0 ? CStr("metal") : CStr();
            // One texture for material 0 and two for material 1, named by set, material and
            // texture: tex110.dds and tex111.dds belong to set 1, material 1.
            for (int t = 0; t < i + 1; ++t)
            {
                MaterialTexture tex;
                tex.kind = t + set;
                tex.channel = t;
                tex.name = CStr(("tex" + std::to_string(set) + std::to_string(i) + std::to_string(t) + ".dds").c_str());
                mat.textures.push_back(tex);
            }
        }
    }
    m.m_collisionVertices = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 0, 1)};
    m.m_collisionTriangles = {CollisionTriangle{{0, 1, 2}}};
    CollisionPrimitive p;
    p.kind = 1;
    p.position = CVector(1, 2, 3);
    p.rotation = Quaternion(0, 0, 0.6f, 0.8f);
    p.size = CVector(0.5f, 0, 0);
    m.m_collisionPrimitives.push_back(p);
    BonePart part;
    part.primitive = p;
    part.primitive.kind = 2;
    part.bone = 2;
    m.m_partRecords.push_back(part);
    JointLimit a, b;
    a.id = 5;
    a.lower = CVector(-1, -2, -3);
    b.id = 9;
    b.upper = CVector(1, 2, 3);
    m.m_rotationLimits[5] = a;
    m.m_rotationLimits[9] = b;
    for (int g = 0; g < 2; ++g)
    {
        SkinGroup group;
        group.name = g == 0 ? CStr("helmets") : CStr("a group name longer than nineteen");
        group.meshes = {0, g + 1};
        group.maxSize = 1;
        group.minSize = 0;
        m.m_meshGroups.push_back(group);
    }
    // Each group has two meshes and allows 0 or 1 of them, which makes three variants; two groups
    // give 3 × 3 = 9 skins, the number WrittenChunksAndTheirAbsence expects in the header.
    m.BuildSkinVariants();
    m.UpdateSkinCount();
    m.m_boxMin = CVector(-5, -6, -7);
    m.m_boxMax = CVector(5, 6, 7);
}

// Compares a loaded mesh b with the saved a. Blocks and vectors are compared as bytes, since
// saving and loading should not change a single bit. An ASSERT here ends only this helper, not the
// calling test; it keeps the block compares, which go by a's sizes, from running past b's.
void ExpectSameMesh(const ModelMesh& a, const ModelMesh& b)
{
    EXPECT_STREQ(a.m_name, b.m_name);
    EXPECT_EQ(a.m_type, b.m_type);
    EXPECT_EQ(a.m_bone, b.m_bone);
    EXPECT_EQ(a.m_index, b.m_index);
    EXPECT_EQ(a.m_skinGroup, b.m_skinGroup);
    EXPECT_EQ(a.m_material, b.m_material);
    EXPECT_EQ(a.m_stride, b.m_stride);
    EXPECT_EQ(a.m_vertexFormat, b.m_vertexFormat);
    ASSERT_EQ(a.m_vertexCount, b.m_vertexCount);
    EXPECT_EQ(memcmp(a.m_vertices, b.m_vertices, size_t(a.m_vertexCount) * a.m_stride), 0);
    ASSERT_EQ(a.m_triangleCount, b.m_triangleCount);
    EXPECT_EQ(memcmp(a.m_triangles, b.m_triangles, a.m_triangleCount * 6), 0);
    EXPECT_EQ(b.m_drawIndexCount, int(3 * b.m_triangleCount));
    if (a.m_type != MESH_SKINNED)
        return;
    for (int v = 0; v < a.m_vertexCount; ++v)
    {
        const SkinVertex& x = a.m_skinVertices[v];
        const SkinVertex& y = b.m_skinVertices[v];
        EXPECT_EQ(x.count, y.count);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(x.influences[k].bone, y.influences[k].bone);
            EXPECT_EQ(x.influences[k].weight, y.influences[k].weight);
            EXPECT_EQ(memcmp(&x.influences[k].position, &y.influences[k].position, 12), 0);
            EXPECT_EQ(memcmp(&x.influences[k].normal, &y.influences[k].normal, 12), 0);
        }
    }
}

TEST_F(GamTest, BuiltModelSavesAndLoadsWithEveryFieldEqual)
{
    AnimatedModel saved;
    BuildModel(saved);
    std::string path = dir.file("built.gam");
    ASSERT_TRUE(saved.SaveGAM(path.c_str()));
    EXPECT_TRUE(device().Log().Calls().empty());  // a verification model makes no device call

    AnimatedModel loaded;
    // The same chaining flag as in BuildModel; the follow-ups are recomputed on loading, and with
    // false each sequence would loop instead.
    ASSERT_TRUE(loaded.LoadGAM(path.c_str(), true));
    EXPECT_EQ(loaded.m_boneCount, 3);
    EXPECT_EQ(loaded.m_rigidMeshCount, 1);
    EXPECT_EQ(loaded.m_skinnedMeshCount, 1);
    EXPECT_EQ(loaded.m_staticMeshCount, 1);
    EXPECT_EQ(loaded.GetSkinCount(), saved.GetSkinCount());
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_STREQ(loaded.m_bones[b].name, saved.m_bones[b].name);
        EXPECT_EQ(loaded.m_bones[b].parent, saved.m_bones[b].parent);
        EXPECT_EQ(memcmp(&loaded.m_bones[b].position, &saved.m_bones[b].position, 12), 0);
        EXPECT_EQ(memcmp(&loaded.m_bones[b].rotation, &saved.m_bones[b].rotation, 16), 0);
        EXPECT_EQ(memcmp(&loaded.m_inverseBindMatrices[b], &saved.m_inverseBindMatrices[b], 64), 0);
    }
    ASSERT_EQ(loaded.GetMeshCount(), 3);
    for (int j = 0; j < 3; ++j)
        ExpectSameMesh(saved.m_meshes[j], loaded.m_meshes[j]);
    // The bone-attached mesh's buffer holds the block that was saved (a
    // verification model saves its draw vertices).
    const RecordedCall* unlock = device().Log().Find("UnlockMeshVertexBuffer", 1);
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(memcmp(unlock->Bytes(2).data(), saved.m_meshes[1].m_drawVertices, 4 * 28), 0);
    EXPECT_EQ(memcmp(&loaded.m_boxMin, &saved.m_boxMin, 12), 0);
    EXPECT_EQ(memcmp(&loaded.m_boxMax, &saved.m_boxMax, 12), 0);
    ASSERT_EQ(loaded.GetSequenceCount(), 2);
    for (int s = 0; s < 2; ++s)
    {
        const ModelSequence& x = saved.m_sequences[s];
        const ModelSequence& y = loaded.m_sequences[s];
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.channelCount, y.channelCount);
        EXPECT_EQ(x.frameCount, y.frameCount);
        EXPECT_EQ(x.ticksPerFrame, y.ticksPerFrame);
        EXPECT_EQ(x.nextSequence, y.nextSequence);
        EXPECT_EQ(x.actionId, y.actionId);
        ASSERT_EQ(x.links.size(), y.links.size());
        EXPECT_EQ(x.links[0].bone, y.links[0].bone);
        EXPECT_EQ(x.links[0].start, y.links[0].start);
        EXPECT_EQ(x.links[0].newParent, y.links[0].newParent);
        ASSERT_EQ(x.keys.size(), y.keys.size());
        for (size_t k = 0; k < x.keys.size(); ++k)
        {
            EXPECT_EQ(x.keys[k].bone, y.keys[k].bone);
            EXPECT_EQ(memcmp(&x.keys[k].position, &y.keys[k].position, 12), 0);
            EXPECT_EQ(memcmp(&x.keys[k].rotation, &y.keys[k].rotation, 16), 0);
        }
    }
    EXPECT_EQ(std::vector<int16_t>(loaded.m_actionTable, loaded.m_actionTable + kActionCount),
              std::vector<int16_t>(saved.m_actionTable, saved.m_actionTable + kActionCount));
    ASSERT_EQ(loaded.m_skins.size(), 2u);
    for (int set = 0; set < 2; ++set)
        for (int i = 0; i < 2; ++i)
        {
            const ModelMaterial& x = saved.m_skins[set][i];
            const ModelMaterial& y = loaded.m_skins[set][i];
            EXPECT_EQ(memcmp(x.values, y.values, sizeof x.values), 0);
            EXPECT_EQ(std::string(x.shaderName.c_str()), y.shaderName.c_str());
            ASSERT_EQ(x.textures.size(), y.textures.size());
            for (size_t t = 0; t < x.textures.size(); ++t)
            {
                EXPECT_EQ(x.textures[t].kind, y.textures[t].kind);
                EXPECT_EQ(x.textures[t].channel, y.textures[t].channel);
                EXPECT_EQ(std::string(x.textures[t].name.c_str()), y.textures[t].name.c_str());
            }
        }
    ASSERT_EQ(loaded.m_collisionVertices.size(), 3u);
    EXPECT_EQ(memcmp(loaded.m_collisionVertices.data(), saved.m_collisionVertices.data(), 36), 0);
    EXPECT_EQ(memcmp(loaded.m_collisionTriangles.data(), saved.m_collisionTriangles.data(), 6), 0);
    ASSERT_EQ(loaded.m_collisionPrimitives.size(), 1u);
    // The 44 bytes are kind, position, rotation and size; a part record adds its bone, which makes
    // 48.
    EXPECT_EQ(memcmp(&loaded.m_collisionPrimitives[0], &saved.m_collisionPrimitives[0], 44), 0);
    ASSERT_EQ(loaded.m_partRecords.size(), 1u);
    EXPECT_EQ(memcmp(&loaded.m_partRecords[0], &saved.m_partRecords[0], 48), 0);
    ASSERT_EQ(loaded.m_rotationLimits.size(), 2u);
    for (uint32_t id : {5u, 9u})
        EXPECT_EQ(memcmp(&loaded.m_rotationLimits.at(id), &saved.m_rotationLimits.at(id), sizeof(JointLimit)), 0);
    ASSERT_EQ(loaded.m_meshGroups.size(), 2u);
    for (int g = 0; g < 2; ++g)
    {
        const SkinGroup& x = saved.m_meshGroups[g];
        const SkinGroup& y = loaded.m_meshGroups[g];
        EXPECT_EQ(x.minSize, y.minSize);
        EXPECT_EQ(x.maxSize, y.maxSize);
        EXPECT_EQ(x.meshes, y.meshes);
        EXPECT_EQ(x.variants, y.variants);
    }
    EXPECT_EQ(std::string(loaded.m_meshGroups[0].name.c_str()), "helmets");
    EXPECT_EQ(std::string(loaded.m_meshGroups[1].name.c_str()), "a group name longer");  // 19 survive
}

TEST_F(GamTest, NormalModelSavesItsBoneSpaceBlockFromTheDevice)
{
    std::string first = Write(Fixture());
    AnimatedModel model;
    ASSERT_TRUE(model.LoadGAM(first.c_str(), false));
    std::string second = dir.file("again.gam");
    ASSERT_TRUE(model.SaveGAM(second.c_str()));
    // Every chunk of the fixture comes back byte for byte, except the
    // sequence's stored next and action id, which the model recomputed,
    // and the joint limits, one per id in ascending order.
    ChunkFile f;
    ASSERT_EQ(f.Open(second.c_str(), CHUNK_READ), CHUNK_OK);
    GamChunks fixture = Fixture();
    // Chunk 4 is the telling one: the gun's system copy holds only the block of seed 0, and the
    // block of seed 100 went into the device buffer, so saving has to get it back from there.
    for (uint32_t id : {1u, 2u, 4u, 15u, 16u, 32u, 64u, 240u})
    {
        ChunkInfo info;
        ASSERT_EQ(f.GetChunkInfo(id, info), CHUNK_OK) << id;
        EXPECT_EQ(std::string((const char*)info.data, info.size), fixture[id]) << "chunk " << id;
    }
    ChunkInfo limits;
    ASSERT_EQ(f.GetChunkInfo(128, limits), CHUNK_OK);
    EXPECT_EQ(std::string((const char*)limits.data, limits.size),
              Bytes().I32(2).Raw(Limit(2, 3).s).Raw(Limit(5, 2).s).s);
    ChunkInfo seq;
    ASSERT_EQ(f.GetChunkInfo(8, seq), CHUNK_OK);
    std::string expected = fixture[8];
    expected = Patch(expected, 29, Bytes().I16(0).s);         // next: loops
    expected = Patch(expected, 35, Bytes().I32(2).s);         // action: MOVE1
    EXPECT_EQ(std::string((const char*)seq.data, seq.size), expected);
    f.Close();
}

TEST_F(GamTest, WrittenChunksAndTheirAbsence)
{
    AnimatedModel model;
    BuildModel(model);
    model.m_collisionVertices.clear();
    model.m_collisionTriangles.clear();
    model.m_collisionPrimitives.clear();
    model.m_partRecords.clear();
    model.m_rotationLimits.clear();
    model.m_meshGroups.clear();
    std::string path = dir.file("plain.gam");
    ASSERT_TRUE(model.SaveGAM(path.c_str()));
    ChunkFile f;
    ASSERT_EQ(f.Open(path.c_str(), CHUNK_READ), CHUNK_OK);
    const char* title = nullptr;
    // Starts at 9 so that a call that sets nothing cannot pass for version 1.
    uint32_t version = 9;
    f.GetName(title);
    f.GetVersion(version);
    EXPECT_STREQ(title, "IVR");
    EXPECT_EQ(version, 1u);
    ChunkInfo info;
    for (uint32_t id : {16u, 32u, 64u, 128u})
        EXPECT_EQ(f.GetChunkInfo(id, info), CHUNK_NO_SUCH_CHUNK) << id;
    // The group chunk is written even without groups, as a count of 0, while the four chunks above
    // are left out when empty.
    ASSERT_EQ(f.GetChunkInfo(240, info), CHUNK_OK);
    EXPECT_EQ(std::string((const char*)info.data, info.size), Bytes().I32(0).s);
    ASSERT_EQ(f.GetChunkInfo(1, info), CHUNK_OK);
    // The 9 stays from BuildModel: clearing the groups afterwards does not work the count out
    // again.
    EXPECT_EQ(std::string((const char*)info.data, info.size), Header(1, 1, 1, 2, 2, 3, 9).s);  // the model's own skin count
    // Name fields are zero padded.
    ASSERT_EQ(f.GetChunkInfo(2, info), CHUNK_OK);
    EXPECT_EQ(std::string((const char*)info.data, 40), std::string("hip") + std::string(37, '\0'));
    f.Close();
}

TEST_F(GamTest, RefusedModelsWriteNothing)
{
    std::string path = dir.file("old.gam");
    // Old content makes a refused save visible: the target must be neither emptied nor replaced.
    test::WriteFile(path, "old bytes");
    // Each change breaks one rule of an otherwise good model: no sets at all, sets of 2 and 3
    // materials, and counts of 1 + 1 + 2 = 4 against three meshes.
    struct
    {
        const char* label;
        std::function<void(AnimatedModel&)> change;
        const char* reason;
    } cases[] = {
        {"noSets", [](AnimatedModel& m) { m.m_skins.clear(); }, "the model has no material sets"},
        {"unequalSets", [](AnimatedModel& m) { m.m_skins[1].resize(3); }, "the material sets differ in size"},
        {"meshCounts", [](AnimatedModel& m) { m.m_staticMeshCount = 2; }, "the mesh counts do not match the meshes"},
    };
    for (const auto& c : cases)
    {
        test::KernelLog log;
        AnimatedModel model;
        BuildModel(model);
        c.change(model);
        EXPECT_FALSE(model.SaveGAM(path.c_str())) << c.label;
        EXPECT_TRUE(log.Contains(std::string("AnimatedModel::SaveGAM -- ") + c.reason + ", not saved: " + path))
            << c.label;
        EXPECT_EQ(test::ReadFile(path), "old bytes") << c.label;
    }
}

TEST_F(GamTest, FailedWriteKeepsTheOldFile)
{
    std::string path = dir.file("kept.gam");
    test::WriteFile(path, "old bytes");
    AnimatedModel model;
    BuildModel(model);
    test::KernelLog log;
    {
        // The fault is aimed at writes in the test's folder and ends with this block, before the
        // file is read back.
        test::FileFault fault(FILECALL_WRITE, dir.path(), ERROR_DISK_FULL);
        EXPECT_FALSE(model.SaveGAM(path.c_str()));
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_TRUE(log.Contains("AnimatedModel::SaveGAM -- cannot write file " + path));
    EXPECT_EQ(test::ReadFile(path), "old bytes");
    // Nothing is left beside it.
    int files = 0;
    // A single regular file means that kept.gam is alone, so a temporary file left over from the
    // write would be counted.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(GamTest, UnopenableTarget)
{
    test::KernelLog log;
    AnimatedModel model;
    BuildModel(model);
    std::string path = dir.file("no/such/folder.gam");
    EXPECT_FALSE(model.SaveGAM(path.c_str()));
    EXPECT_TRUE(log.Contains("AnimatedModel::SaveGAM -- cannot open file " + path));
}

}  // namespace
