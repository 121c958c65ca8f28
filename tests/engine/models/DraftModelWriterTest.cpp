// The draft writer: read, write, read gives the same model; the chunks it
// writes; models it refuses; failed writes keep the old file.
#include "models/AnimatedModel.h"
#include "DraftBytes.h"

#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace test::draftfile;
using test::Bytes;
using test::GamChunks;

// Loads a model from packed bytes, saves it with AnimatedModel::Save and looks at the result in
// two ways: reading the file again and comparing the models, or opening its chunks directly. Other
// tests change the loaded model or block the write, and expect a logged reason and an untouched
// old file. The last part starts from a GAM file, whose meshes carry no component lists, and takes
// it through the same round trip. The comparison helpers work on two loaded models and rely on
// equal counts before they index.
class DraftWriterTest : public ::testing::Test
{
protected:
    // The ASSERTs end only this helper, not the test that called it, so after a failed load the
    // test goes on with whatever the model holds. The source always has the same name, different
    // from the names the tests save to.
    void Load(AnimatedModel& model, const GamChunks& chunks)
    {
        std::string path = dir.file("source.sam");
        ASSERT_TRUE(test::draftfile::Write(path, chunks));
        ASSERT_TRUE(model.LoadFromDraft(path.c_str(), false));
    }
    test::TempDir dir;
    test::ModelDevice models;
};

// components: compare the draft component lists too (a GAM-read model has none).
void ExpectSameMeshes(const AnimatedModel& a, const AnimatedModel& b, bool components = true)
{
    // Counts and strides are ASSERTs because later lines index and compare memory by them. A
    // failure returns from this helper only, and the caller carries on with its own checks.
    ASSERT_EQ(a.GetMeshCount(), b.GetMeshCount());
    EXPECT_EQ(a.m_rigidMeshCount, b.m_rigidMeshCount);
    EXPECT_EQ(a.m_skinnedMeshCount, b.m_skinnedMeshCount);
    EXPECT_EQ(a.m_staticMeshCount, b.m_staticMeshCount);
    for (int i = 0; i < a.GetMeshCount(); ++i)
    {
        const ModelMesh& x = a.m_meshes[i];
        const ModelMesh& y = b.m_meshes[i];
        EXPECT_STREQ(x.m_name, y.m_name);
        EXPECT_EQ(x.m_type, y.m_type);
        EXPECT_EQ(x.m_bone, y.m_bone);
        EXPECT_EQ(x.m_material, y.m_material);
        EXPECT_EQ(x.m_vertexFormat, y.m_vertexFormat);
        ASSERT_EQ(x.m_stride, y.m_stride);
        ASSERT_EQ(x.m_vertexCount, y.m_vertexCount);
        ASSERT_EQ(x.m_triangleCount, y.m_triangleCount);
        if (components)
        {
            ASSERT_EQ(x.m_components.size(), y.m_components.size());
        }
        for (size_t c = 0; components && c < x.m_components.size(); ++c)
        {
            EXPECT_EQ(x.m_components[c].code, y.m_components[c].code);
            EXPECT_EQ(x.m_components[c].size, y.m_components[c].size);
        }
        // An empty mesh has null arrays, and memcmp may not be given a null pointer even for a
        // length of zero.
        if (x.m_vertexCount)
        {
            EXPECT_EQ(memcmp(x.m_vertices, y.m_vertices, size_t(x.m_vertexCount) * x.m_stride), 0) << i;
        }
        if (x.m_triangleCount)
        {
            // A triangle is three 16-bit indices, hence 6 bytes.
            EXPECT_EQ(memcmp(x.m_triangles, y.m_triangles, size_t(x.m_triangleCount) * 6), 0) << i;
        }
        // Both meshes must have influences or both must lack them, so the loop below needs to test
        // only one of the pointers.
        ASSERT_EQ(x.m_skinVertices == nullptr, y.m_skinVertices == nullptr);
        for (int v = 0; x.m_skinVertices && v < x.m_vertexCount; ++v)
        {
            ASSERT_EQ(x.m_skinVertices[v].count, y.m_skinVertices[v].count);
            // Goes up to the stored count, so entries past it do not take part in the comparison.
            for (int k = 0; k < x.m_skinVertices[v].count; ++k)
            {
                EXPECT_EQ(x.m_skinVertices[v].influences[k].bone, y.m_skinVertices[v].influences[k].bone);
                EXPECT_FLOAT_EQ(x.m_skinVertices[v].influences[k].weight, y.m_skinVertices[v].influences[k].weight);
            }
        }
    }
}

void ExpectSameModels(const AnimatedModel& a, const AnimatedModel& b, bool components = true)
{
    ASSERT_EQ(a.m_bones.size(), b.m_bones.size());
    for (size_t i = 0; i < a.m_bones.size(); ++i)
    {
        EXPECT_STREQ(a.m_bones[i].name, b.m_bones[i].name);
        EXPECT_EQ(a.m_bones[i].parent, b.m_bones[i].parent);
        // Positions and rotations are compared bit for bit: the writer has to store the floats as
        // they are, and a value that was recalculated and merely came out close would fail.
        EXPECT_EQ(memcmp(&a.m_bones[i].position, &b.m_bones[i].position, sizeof(CVector)), 0);
        EXPECT_EQ(memcmp(&a.m_bones[i].rotation, &b.m_bones[i].rotation, sizeof(Quaternion)), 0);
    }
    ExpectSameMeshes(a, b, components);
    ASSERT_EQ(a.m_sequences.size(), b.m_sequences.size());
    for (size_t s = 0; s < a.m_sequences.size(); ++s)
    {
        const ModelSequence& x = a.m_sequences[s];
        const ModelSequence& y = b.m_sequences[s];
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.frameCount, y.frameCount);
        EXPECT_EQ(x.ticksPerFrame, y.ticksPerFrame);
        EXPECT_EQ(x.nextSequence, y.nextSequence);
        ASSERT_EQ(x.links.size(), y.links.size());
        for (size_t l = 0; l < x.links.size(); ++l)
        {
            EXPECT_EQ(x.links[l].bone, y.links[l].bone);
            EXPECT_EQ(x.links[l].start, y.links[l].start);
            EXPECT_EQ(x.links[l].newParent, y.links[l].newParent);
        }
        ASSERT_EQ(x.keys.size(), y.keys.size());
        for (size_t k = 0; k < x.keys.size(); ++k)
        {
            EXPECT_EQ(x.keys[k].bone, y.keys[k].bone);
            EXPECT_EQ(memcmp(&x.keys[k].position, &y.keys[k].position, sizeof(CVector)), 0);
            EXPECT_EQ(memcmp(&x.keys[k].rotation, &y.keys[k].rotation, sizeof(Quaternion)), 0);
        }
    }
    ASSERT_EQ(a.m_skins.size(), b.m_skins.size());
    for (size_t s = 0; s < a.m_skins.size(); ++s)
    {
        ASSERT_EQ(a.m_skins[s].size(), b.m_skins[s].size());
        for (size_t m = 0; m < a.m_skins[s].size(); ++m)
        {
            const ModelMaterial& x = a.m_skins[s][m];
            const ModelMaterial& y = b.m_skins[s][m];
            EXPECT_EQ(memcmp(x.values, y.values, sizeof x.values), 0);
            EXPECT_EQ(x.shaderName, y.shaderName);
            ASSERT_EQ(x.textures.size(), y.textures.size());
            for (size_t t = 0; t < x.textures.size(); ++t)
            {
                EXPECT_EQ(x.textures[t].name, y.textures[t].name);
                EXPECT_EQ(x.textures[t].kind, y.textures[t].kind);
                EXPECT_EQ(x.textures[t].channel, y.textures[t].channel);
            }
        }
    }
    ASSERT_EQ(a.m_collisionVertices.size(), b.m_collisionVertices.size());
    ASSERT_EQ(a.m_collisionTriangles.size(), b.m_collisionTriangles.size());
    for (size_t t = 0; t < a.m_collisionTriangles.size(); ++t)
        EXPECT_EQ(memcmp(a.m_collisionTriangles[t].v, b.m_collisionTriangles[t].v, 6), 0);
    ASSERT_EQ(a.m_collisionPrimitives.size(), b.m_collisionPrimitives.size());
    for (size_t p = 0; p < a.m_collisionPrimitives.size(); ++p)
    {
        EXPECT_EQ(a.m_collisionPrimitives[p].kind, b.m_collisionPrimitives[p].kind);
        EXPECT_EQ(memcmp(&a.m_collisionPrimitives[p].size, &b.m_collisionPrimitives[p].size, sizeof(CVector)), 0);
    }
    ASSERT_EQ(a.m_partRecords.size(), b.m_partRecords.size());
    for (size_t p = 0; p < a.m_partRecords.size(); ++p)
        EXPECT_EQ(a.m_partRecords[p].bone, b.m_partRecords[p].bone);
    ASSERT_EQ(a.m_rotationLimits.size(), b.m_rotationLimits.size());
    // The sizes are equal by now, so finding each key of one map in the other proves that the two
    // have the same keys.
    for (const auto& entry : a.m_rotationLimits)
    {
        ASSERT_EQ(b.m_rotationLimits.count(entry.first), 1u);
        EXPECT_EQ(memcmp(&entry.second.lower, &b.m_rotationLimits.at(entry.first).lower, sizeof(CVector)), 0);
        EXPECT_EQ(memcmp(&entry.second.upper, &b.m_rotationLimits.at(entry.first).upper, sizeof(CVector)), 0);
    }
    ASSERT_EQ(a.m_meshGroups.size(), b.m_meshGroups.size());
    for (size_t g = 0; g < a.m_meshGroups.size(); ++g)
    {
        EXPECT_EQ(a.m_meshGroups[g].name, b.m_meshGroups[g].name);
        EXPECT_EQ(a.m_meshGroups[g].meshes, b.m_meshGroups[g].meshes);
        EXPECT_EQ(a.m_meshGroups[g].maxSize, b.m_meshGroups[g].maxSize);
        EXPECT_EQ(a.m_meshGroups[g].minSize, b.m_meshGroups[g].minSize);
    }
    // The draft reader computes the box from the vertices, so equal boxes follow from equal
    // vertices and not from a stored value.
    EXPECT_EQ(memcmp(&a.m_boxMin, &b.m_boxMin, sizeof(CVector)), 0);
    EXPECT_EQ(memcmp(&a.m_boxMax, &b.m_boxMax, sizeof(CVector)), 0);
}

TEST_F(DraftWriterTest, ReadWriteReadGivesTheSameModel)
{
    AnimatedModel first;
    Load(first, Fixture());
    std::string path = dir.file("written.sam");
    ASSERT_TRUE(first.Save(path.c_str()));
    AnimatedModel second;
    ASSERT_TRUE(second.LoadFromDraft(path.c_str(), false));
    ExpectSameModels(first, second);
    // The 12-byte tangent and binormal came back as the 16-byte tangent.
    ASSERT_EQ(second.m_meshes[2].m_components.size(), 4u);
    EXPECT_EQ(second.m_meshes[2].m_components[3].size, 16);
}

TEST_F(DraftWriterTest, SequenceEventsOutsideTheBonesAreKeptAndWrittenBack)
{
    GamChunks source = Fixture();
    // Keys run frame by frame with one per bone: two frames of three bones make six.
    std::vector<Transform> stand = {At(0, 0, 0), At(1, 0, 0), At(0, 2, 0), At(0, 0, 0), At(1, 0, 0), At(0, 3, 0)};
    // Three bones; both 16-bit values of each event lie outside them.
    source[4] = SequenceBlock("STAND1", 2, 10, 5, {}, stand).s +
                SequenceBlock("ATTACK1", 1, 7, 0, {{900, 7, 1234}, {0, -5, 300}},
                              {At(5, 0, 0), At(6, 0, 0), At(7, 0, 0, 0.6f, 0.8f)}).s +
                SequenceBlock("BLOCK1", 1, 3, 0, {}, {At(0, 0, 0), At(0, 0, 0), At(0, 0, 0)}).s;
    AnimatedModel model;
    Load(model, source);
    ASSERT_EQ(model.m_sequences.size(), 3u);
    const ModelSequence& attack = model.m_sequences[1];
    // The file lists an event as start, bone, new parent, so {900, 7, 1234} must come back as
    // start 900 on bone 7. Neither 7 nor -5 is a bone of this model, and the reader has to keep
    // both as they are.
    ASSERT_EQ(attack.links.size(), 2u);
    EXPECT_EQ(attack.links[0].bone, 7);
    EXPECT_EQ(attack.links[0].start, 900);
    EXPECT_EQ(attack.links[0].newParent, 1234);
    EXPECT_EQ(attack.links[1].bone, -5);
    EXPECT_EQ(attack.links[1].start, 0);
    EXPECT_EQ(attack.links[1].newParent, 300);

    std::string path = dir.file("events.sam");
    ASSERT_TRUE(model.Save(path.c_str()));
    ChunkFile file;
    ASSERT_EQ(file.Open(path.c_str(), CHUNK_READ), CHUNK_OK);
    ChunkInfo info;
    ASSERT_EQ(file.GetChunkInfo(4, info), CHUNK_OK);
    // ATTACK1's events follow STAND1's block (41 + 6 x 40) and its own header.
    const size_t events = 41 + 6 * 40 + 41;
    ASSERT_GE(info.size, events + 16);
    // The source string was packed with the same layout, so the same offset cuts out the original
    // events. The chunk's data is read before the file is closed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data) + events, 16), source[4].substr(events, 16));
    file.Close();
    // Read again, the values are the same.
    AnimatedModel back;
    ASSERT_TRUE(back.LoadFromDraft(path.c_str(), false));
    EXPECT_EQ(back.m_sequences[1].links[0].newParent, 1234);
}

TEST_F(DraftWriterTest, WrittenChunks)
{
    struct Case
    {
        const char* label;
        GamChunks source;
        std::vector<uint32_t> present, absent;
    };
    // Chunks that the small model has no data for are left out rather than written empty, while
    // the sequence chunk 4 is present even though the model has no sequences.
    const Case cases[] = {
        {"full", Fixture(), {6, 3, 1, 4, 8, 5, 7, 10, 11, 9}, {2}},
        {"small", Small({Triangle(1, 1, 0, 0)}), {6, 3, 1, 4, 8, 9}, {2, 5, 7, 10, 11}},
    };
    for (const Case& c : cases)
    {
        AnimatedModel model;
        Load(model, c.source);
        std::string path = dir.file("chunks.sam");
        ASSERT_TRUE(model.Save(path.c_str())) << c.label;
        ChunkFile file;
        ASSERT_EQ(file.Open(path.c_str(), CHUNK_READ), CHUNK_OK);
        // The start values differ from the expected ones, so a getter that sets nothing makes the
        // test fail.
        const char* title = "";
        uint32_t version = 9;
        file.GetName(title);
        file.GetVersion(version);
        EXPECT_STREQ(title, "DFT");
        EXPECT_EQ(version, 1u);
        ChunkInfo info;
        for (uint32_t id : c.present)
            EXPECT_EQ(file.GetChunkInfo(id, info), CHUNK_OK) << c.label << " " << id;
        for (uint32_t id : c.absent)
            EXPECT_NE(file.GetChunkInfo(id, info), CHUNK_OK) << c.label << " " << id;
        ASSERT_EQ(file.GetChunkInfo(9, info), CHUNK_OK);
        if (std::string(c.label) == "small")
        {
            // That is 40 bytes: the group count, 32 bytes for the group's own record and one
            // 32-bit mesh index.
            EXPECT_EQ(info.size, 4u + 32 + 4);  // the read-in "Main" group of one mesh
        }
        file.Close();
    }
}

TEST_F(DraftWriterTest, ModelWithoutSkinsIsWrittenWithNoMaterials)
{
    AnimatedModel model;
    Load(model, Small({Triangle(1, 1, 0, 0)}));
    model.Clear();
    model.m_bones.clear();
    // The counts are kept beside the vectors, so whoever empties the vectors by hand has to reset
    // them as well.
    model.m_boneCount = model.m_sequenceCount = 0;
    model.m_sequences.clear();
    std::string path = dir.file("bare.sam");
    ASSERT_TRUE(model.Save(path.c_str()));
    ChunkFile file;
    ASSERT_EQ(file.Open(path.c_str(), CHUNK_READ), CHUNK_OK);
    ChunkInfo header, skins;
    ASSERT_EQ(file.GetChunkInfo(6, header), CHUNK_OK);
    ASSERT_EQ(file.GetChunkInfo(8, skins), CHUNK_OK);
    ASSERT_EQ(header.size, 16u);
    // The header is four 32-bit values, and the one at byte 4 is the number of materials in a
    // skin. With no skin to count them in, the writer must store 0.
    EXPECT_EQ(header.data[4], 0);  // P
    ASSERT_EQ(skins.size, 4u);
    EXPECT_EQ(skins.data[0], 0);  // K
    file.Close();
}

// One way to make a loaded model unfit for the file: spoil changes it in memory after the load,
// and line is a piece of the reason that Save must log.
struct Spoil
{
    const char* label;
    std::function<void(AnimatedModel&)> spoil;
    const char* line;
};

// Save has to check the whole model before it opens the target. If it wrote first and checked
// later, the old bytes would be gone by the time the reason was logged.
TEST_F(DraftWriterTest, RefusedModelsTouchNoFile)
{
    const std::string long40(40, 'n'), long39(39, 'n');
    // The bone, sequence, group and texture names are each one character longer than the longest
    // that NamesThatFillTheirFieldsComeBack writes: 40, 25, 20 and 40 characters against 39, 24,
    // 19 and 39. The bone name is copied without a terminator and fills its field completely.
    const Spoil cases[] = {
        {"boneName", [&](AnimatedModel& m) { memcpy(m.m_bones[0].name, long40.data(), 40); }, "bone name"},
        {"sequenceName", [](AnimatedModel& m) { strcpy(m.m_sequences[0].name, "ABCDEFGHIJKLMNOPQRSTUVWXY"); },
         "sequence name"},
        {"groupName", [](AnimatedModel& m) { m.m_meshGroups[0].name = "ABCDEFGHIJKLMNOPQRST"; }, "group name"},
        {"textureName", [&](AnimatedModel& m) { m.m_skins[0][0].textures[0].name = (long39 + "x").c_str(); },
         "texture name"},
        {"shaderName", [](AnimatedModel& m) { m.m_skins[0][0].shaderName = std::string(100, 's').c_str(); },
         "shader name"},
        {"unequalSkins", [](AnimatedModel& m) { m.m_skins[1].pop_back(); }, "skins of unequal size"},
        {"variableValue", [](AnimatedModel& m) { m.m_meshes[0].m_components[2].size = 0; },
         "Unknown  component of vertex "},
        {"oddSize", [](AnimatedModel& m) { m.m_meshes[0].m_components[0].size = 10; }, "cannot store"},
    };
    for (const Spoil& c : cases)
    {
        AnimatedModel model;
        // Loaded afresh for each case, because the spoiled model cannot be used for the next one.
        Load(model, Fixture());
        c.spoil(model);
        std::string path = dir.file("kept.sam");
        test::WriteFile(path, "old bytes");
        test::KernelLog log;
        EXPECT_FALSE(model.Save(path.c_str())) << c.label;
        EXPECT_TRUE(log.Contains(c.line)) << c.label;
        EXPECT_EQ(test::ReadFile(path), "old bytes") << c.label;
    }
}

// Whatever the reader takes is either written so that it reads back as the
// same model, or refused with its reason before the file is touched.
TEST_F(DraftWriterTest, ModelsTheReaderTakesComeBackOrAreRefusedBeforeTheFile)
{
    struct Case
    {
        const char* label;
        GamChunks source;
        bool keepAnimated;
        const char* refusal;  // null: written and read back
    };
    // Takes the chunks by value, so the caller's map stays unchanged.
    auto withHeader = [](GamChunks c, Bytes header) {
        c[6] = header.s;
        return c;
    };
    // The header's values are meshes, materials, bones and sequences in that order. The skin chunk
    // stays in the file with a count of 0, since a file without that chunk is refused by the
    // reader.
    auto noSkins = [&](GamChunks c, int materials) {
        c = withHeader(c, Header(1, materials, 2, 0));
        c[8] = Bytes().I32(0).s;
        return c;
    };
    // The third argument is the material; -1 means that the mesh uses none.
    Mesh noMaterial = Triangle(1, 1, -1, 5);
    Mesh weightless = Triangle(2, 0, 0, 5);
    Mesh zeroWeights = Triangle(2, 0, 0, 5);
    zeroWeights.components.push_back({22, 0});
    zeroWeights.data.push_back(Weights({{}, {}, {}}));
    GamChunks boneless = withHeader(Small({zeroWeights}), Header(1, 1, 0, 0));
    // The bone chunk is emptied, not removed: the reader refuses a file that lacks it but accepts
    // an empty one when the header says there are no bones.
    boneless[3] = "";
    Mesh vertexOnly = Triangle(1, 1, 0, 5);
    vertexOnly.triangles.clear();
    Mesh emptySkinned = Triangle(2, 0, 0, 5);
    emptySkinned.vertices = 0;
    // One empty string for each of the three fixed components; the weights add a fourth below. The
    // data list must stay as long as the component list even when there are no vertices.
    emptySkinned.data = {"", "", ""};
    emptySkinned.triangles.clear();
    emptySkinned.components.push_back({22, 0});
    emptySkinned.data.push_back("");
    const Case cases[] = {
        {"fixture", Fixture(), false, nullptr},
        {"fixtureKeptAnimated", Fixture(), true, nullptr},
        // No skin, but a header that gives every skin 2^31 - 1 materials.
        {"noSkinsManyMaterials", noSkins(Small({Triangle(1, 1, 0, 5)}), 0x7FFFFFFF), false,
         "mesh material index past the materials of a skin"},
        {"noSkinsNoMaterialUsed", noSkins(Small({noMaterial}), 3), false, nullptr},
        // A skinned mesh made static (no sequence) keeps bone 0 of no bone.
        {"bonelessSkinnedMadeStatic", boneless, false, "mesh bone past the bones"},
        {"skinnedWithoutWeights", Small({weightless}), true, nullptr},
        {"emptyMeshWithVertices", Small({vertexOnly}), false, "cannot store"},
        {"emptySkinnedMesh", Small({emptySkinned, Triangle(1, 1, 0, 5)}), true, nullptr},
    };
    for (const Case& c : cases)
    {
        AnimatedModel model;
        // Must be set before the load and again on the model read back. Without sequences the
        // reader turns meshes static unless the flag is set, so different flags would give
        // different mesh types and a false mismatch.
        model.m_keepAnimated = c.keepAnimated;
        Load(model, c.source);
        std::string path = dir.file("back.sam");
        test::WriteFile(path, "old bytes");
        test::KernelLog log;
        if (c.refusal)
        {
            EXPECT_FALSE(model.Save(path.c_str())) << c.label;
            EXPECT_TRUE(log.Contains(c.refusal)) << c.label;
            EXPECT_EQ(test::ReadFile(path), "old bytes") << c.label;
            continue;
        }
        ASSERT_TRUE(model.Save(path.c_str())) << c.label;
        AnimatedModel back;
        back.m_keepAnimated = c.keepAnimated;
        ASSERT_TRUE(back.LoadFromDraft(path.c_str(), false)) << c.label;
        // The comparison helpers do not know the case, so this adds its label to any failure they
        // report.
        SCOPED_TRACE(c.label);
        ExpectSameModels(model, back);
    }
}

// A skinned mesh kept skinned without a weights component has an influence
// record for every vertex, each with no influence.
TEST_F(DraftWriterTest, SkinnedMeshWithoutWeightsHasEmptyInfluences)
{
    AnimatedModel model;
    model.m_keepAnimated = true;
    Load(model, Small({Triangle(2, 0, 0, 5)}));
    ASSERT_EQ(model.GetMeshCount(), 1);
    const ModelMesh& mesh = model.m_meshes[0];
    EXPECT_EQ(mesh.m_type, MESH_SKINNED);
    // The array exists even though the file gives no weights, so code that walks a skinned mesh
    // can index it by vertex and simply finds a count of 0.
    ASSERT_NE(mesh.m_skinVertices, nullptr);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(mesh.m_skinVertices[v].count, 0) << v;
}

// A vertex record keeps four influences; a count above that is written as
// the four stored, so the count matches the records that follow it.
TEST_F(DraftWriterTest, InfluenceCountAboveFourWritesTheFourKept)
{
    AnimatedModel model;
    Load(model, Fixture());
    SkinVertex& skin = model.m_meshes[1].m_skinVertices[0];
    ASSERT_EQ(skin.count, 4);
    // The reader keeps four at most, so a count of 6 can arise only by changing the model in
    // memory.
    skin.count = 6;
    std::string path = dir.file("six.sam");
    ASSERT_TRUE(model.Save(path.c_str()));
    AnimatedModel back;
    ASSERT_TRUE(back.LoadFromDraft(path.c_str(), false));
    const SkinVertex& read = back.m_meshes[1].m_skinVertices[0];
    ASSERT_EQ(read.count, 4);
    // The fixture's six weights 0.1, 0.4, 0.05, 0.2, 0.15, 0.1 keep 0.4, 0.2, 0.15, 0.1.
    const float expected[4] = {0.4f, 0.2f, 0.15f, 0.1f};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(read.influences[k].weight, expected[k]) << k;
    // If 6 had been written in front of four records, the reader would take the next vertex's
    // bytes as influences. A correct count on vertex 1 shows that the list stayed in step.
    EXPECT_EQ(back.m_meshes[1].m_skinVertices[1].count, 1);
}

// A mesh of more vertices than the conversion builds at once: 130 skinned
// vertices at (v, 2v, -v) with normal (0, 0, 1), texture coordinates
// (v, 0.5) and one influence on bone "arm", which rests at (1, 0, 0).
TEST_F(DraftWriterTest, LongMeshIsBuiltAndWrittenVertexForVertex)
{
    const int n = 130;
    Mesh mesh;
    mesh.kind = 2;
    mesh.vertices = n;
    mesh.components = {{0, 12}, {1, 12}, {3, 8}, {22, 0}};
    std::vector<float> p, normals, uv;
    std::vector<Influences> weights;
    for (int v = 0; v < n; ++v)
    {
        p.insert(p.end(), {float(v), 2.0f * v, -1.0f * v});
        normals.insert(normals.end(), {0, 0, 1});
        uv.insert(uv.end(), {float(v), 0.5f});
        weights.push_back({{1, 1.0f}});
    }
    mesh.data = {Floats(p).s, Floats(normals).s, Floats(uv).s, Weights(weights)};
    mesh.triangles.clear();
    // These 129 indices make 43 triangles over vertices 0 to 128. The one added below uses vertex
    // 129, so the last vertex is referenced too and the count becomes 44.
    for (int i = 0; i < 129; ++i)
        mesh.triangles.push_back(i);
    mesh.triangles.insert(mesh.triangles.end(), {129, 0, 1});
    AnimatedModel model;
    model.m_keepAnimated = true;
    Load(model, Small({mesh}));
    const ModelMesh& m = model.m_meshes[0];
    ASSERT_EQ(m.m_type, MESH_SKINNED);
    ASSERT_EQ(m.m_stride, 32u);
    // Takes both ends and the vertices around 64 and 128, where a conversion in blocks would slip
    // if it lost or repeated a vertex between them.
    for (int v : {0, 63, 64, 65, 127, 128, 129})
    {
        const uint8_t* at = m.m_vertices + size_t(v) * 32;
        float f[8];
        memcpy(f, at, 32);
        const float expected[8] = {float(v), 2.0f * v, -1.0f * v, 0, 0, 1, float(v), 0.5f};
        for (int k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(f[k], expected[k]) << v << " " << k;
        const SkinVertex& skin = m.m_skinVertices[v];
        ASSERT_EQ(skin.count, 1) << v;
        EXPECT_EQ(skin.influences[0].bone, 1) << v;
        // The arm rests at (1, 0, 0) without a rotation, so only x changes in its space: vertex 64
        // at (64, 128, -64) becomes (63, 128, -64).
        EXPECT_FLOAT_EQ(skin.influences[0].position.x, v - 1.0f) << v;
        EXPECT_FLOAT_EQ(skin.influences[0].position.y, 2.0f * v) << v;
        EXPECT_FLOAT_EQ(skin.influences[0].position.z, -1.0f * v) << v;
    }
    EXPECT_FLOAT_EQ(model.m_boxMin.x, 0);
    // Each corner combines different vertices. z is -v, so its minimum comes from vertex 129,
    // while the minimum of x comes from vertex 0.
    EXPECT_FLOAT_EQ(model.m_boxMin.z, -129);
    EXPECT_FLOAT_EQ(model.m_boxMax.x, 129);
    EXPECT_FLOAT_EQ(model.m_boxMax.y, 258);
    ASSERT_EQ(m.m_triangleCount, 44u);
    EXPECT_EQ(m.m_triangles[128], 128);
    EXPECT_EQ(m.m_triangles[129], 129);

    std::string path = dir.file("long.sam");
    ASSERT_TRUE(model.Save(path.c_str()));
    AnimatedModel back;
    back.m_keepAnimated = true;
    ASSERT_TRUE(back.LoadFromDraft(path.c_str(), false));
    ExpectSameModels(model, back);
}

TEST_F(DraftWriterTest, NamesThatFillTheirFieldsComeBack)
{
    AnimatedModel model;
    Load(model, Fixture());
    // The longest names that still leave room for a terminating zero: 39 characters in 40 bytes,
    // 24 in 25 and 19 in 20.
    std::string bone(39, 'b'), sequence(24, 's'), group(19, 'g'), texture(39, 't');
    strcpy(model.m_bones[1].name, bone.c_str());
    strcpy(model.m_sequences[2].name, sequence.c_str());
    model.m_meshGroups[0].name = group.c_str();
    model.m_skins[1][0].textures[0].name = texture.c_str();
    std::string path = dir.file("names.sam");
    ASSERT_TRUE(model.Save(path.c_str()));
    AnimatedModel back;
    ASSERT_TRUE(back.LoadFromDraft(path.c_str(), false));
    EXPECT_EQ(std::string(back.m_bones[1].name), bone);
    EXPECT_EQ(std::string(back.m_sequences[2].name), sequence);
    EXPECT_EQ(std::string(back.m_meshGroups[0].name.c_str()), group);
    EXPECT_EQ(std::string(back.m_skins[1][0].textures[0].name.c_str()), texture);
}

TEST_F(DraftWriterTest, FailedWriteKeepsTheOldFile)
{
    AnimatedModel model;
    Load(model, Fixture());
    std::string path = dir.file("kept.sam");
    test::WriteFile(path, "old bytes");
    test::KernelLog log;
    {
        // The fault is confined to this block, so it has ended before the file is read back. The
        // hit count shows that a write really was attempted and failed, and that Save did not give
        // up earlier for some other reason.
        test::FileFault fault(FILECALL_WRITE, dir.path(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(model.Save(path.c_str()));
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_TRUE(log.Contains("AnimatedModel::Save -- cannot write file " + path));
    EXPECT_EQ(test::ReadFile(path), "old bytes");
}

TEST_F(DraftWriterTest, ReadOnlyFileIsKept)
{
    AnimatedModel model;
    Load(model, Fixture());
    std::string path = dir.file("locked.sam");
    test::WriteFile(path, "old bytes");
    // Takes the write permission from owner, group and others, so that no class of user may still
    // write to the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    test::KernelLog log;
    EXPECT_FALSE(model.Save(path.c_str()));
    EXPECT_TRUE(log.Contains("AnimatedModel::Save -- cannot open file " + path));
    EXPECT_EQ(test::ReadFile(path), "old bytes");
    // Windows does not delete a read-only file, so the permission has to be back before the
    // temporary directory can be removed. The checks above are EXPECTs, which lets this line run
    // even when one of them fails.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(DraftWriterTest, UnopenableTarget)
{
    AnimatedModel model;
    Load(model, Fixture());
    test::KernelLog log;
    // The folders in this path are never created. Save does not make them, and it logs the same
    // message as for a read-only target.
    std::string path = dir.file("no/such/folder.sam");
    EXPECT_FALSE(model.Save(path.c_str()));
    EXPECT_TRUE(log.Contains("AnimatedModel::Save -- cannot open file " + path));
}


// ---- a model read from a GAM file, saved as a draft file

// GAM records as that format lays them out (little-endian, packed).
std::string GamVertices(int mesh, int count, int stride)
{
    test::Bytes b;
    for (int v = 0; v < count; ++v)
    {
        b.V(float(mesh + v), 2.0f * v, float(-v)).V(0, 0, 1);
        // Fills the rest of the stride after the 24 bytes of position and normal. A stride of 32
        // gives two more floats, 1.5 and 1.75 for mesh 0. The stride must be a multiple of 4 and
        // at least 24.
        for (int k = 6; k < stride / 4; ++k)
            b.F(0.25f * k + mesh);
    }
    return b.s;
}

// The last value is a triangle count fixed at 1, so whoever uses this header must append exactly
// three 16-bit indices after the vertex data, and the given number of vertices before them.
test::Bytes GamMeshHeader(const std::string& name, int type, int bone, int stride, int format, int vertices)
{
    test::Bytes b;
    b.Name(name, 40).I32(type).I32(bone).I32(-1).I32(0).I32(stride).I32(format).I32(vertices).I32(1);
    return b;
}

// Always writes four slots of 30 bytes, used or not, so a vertex takes 122 bytes whatever its
// count. The draft format differs here and lists only as many records as the count says. At most
// four influences may be passed, or the count would exceed the slots.
test::Bytes GamInfluences(const std::vector<std::pair<int, float>>& influences)
{
    test::Bytes b;
    b.I16(int(influences.size()));
    for (int k = 0; k < 4; ++k)
    {
        bool used = k < int(influences.size());
        b.I16(used ? influences[k].first : 0).F(used ? influences[k].second : 0).V(1, 2, 3).V(0, 0, 1);
    }
    return b;
}

// The seed makes each value different, so swapped fields would show up: 7 gives (7, 8, 9) before
// the quaternion and (14, 21, 28) after it.
test::Bytes GamPrimitive(int kind, float seed)
{
    test::Bytes b;
    b.I32(kind).V(seed, seed + 1, seed + 2).Q(0, 0.6f, 0, 0.8f).V(seed * 2, seed * 3, seed * 4);
    return b;
}

// Bones root and arm; a rigid mesh on arm (format 7, 32 bytes), a skinned
// one (format 16, 52 bytes, tangent with sign) and a static one (format 10,
// 40 bytes, no bone); one sequence in which arm moves, so no mesh is
// re-typed; one skin of one material; collision data, a joint limit and a
// skin group. Mesh names are those a draft file gives back ("mesh<i>"), and
// the box is that of the vertices, as the draft reader computes it.
GamChunks GamModel()
{
    GamChunks c;
    c[1] = test::Bytes().I16(1).I16(1).I16(1).I16(1).I16(1).I16(2).I32(1).s;
    test::Bytes bones;
    for (int b = 0; b < 2; ++b)
    {
        // The parent is b - 1, so the root gets -1, no parent, and the arm hangs on bone 0. Its x
        // offset of b puts the arm at (1, 0, 0).
        bones.Name(b == 0 ? "root" : "arm", 40).I32(b - 1).V(float(b), 0, 0).Q(0, 0, 0, 1);
        // Indices 0, 5, 10 and 15 are the diagonal, so this writes a 4 × 4 identity matrix.
        for (int i = 0; i < 16; ++i)
            bones.F(i % 5 == 0 ? 1.0f : 0.0f);
    }
    c[2] = bones.s;
    test::Bytes meshes;
    meshes.Raw(GamMeshHeader("mesh0", MESH_BONE_ATTACHED, 1, 32, 7, 3).s);
    // The rigid mesh has two blocks of vertices ahead of its indices, where the skinned and the
    // static mesh have one.
    meshes.Raw(GamVertices(0, 3, 32)).Raw(GamVertices(0, 3, 32)).I16(0).I16(1).I16(2);
    meshes.Raw(GamMeshHeader("mesh1", MESH_SKINNED, 0, 52, 16, 3).s).Raw(GamVertices(1, 3, 52));
    // One influence block for each of the three vertices, between the vertices and the indices.
    meshes.Raw(GamInfluences({{0, 0.75f}, {1, 0.25f}}).s).Raw(GamInfluences({{1, 1.0f}}).s);
    meshes.Raw(GamInfluences({{0, 0.5f}, {1, 0.5f}}).s).I16(2).I16(1).I16(0);
    meshes.Raw(GamMeshHeader("mesh2", MESH_STATIC, -1, 40, 10, 3).s).Raw(GamVertices(2, 3, 40));
    meshes.I16(0).I16(2).I16(1);
    // The box follows from GamVertices: x is mesh + v and runs from 0 to 2 + 2 = 4, y is 2v up to
    // 4, and z is -v down to -2. A mesh or vertex added above needs new corners here, or the
    // comparison with the draft model's computed box fails.
    meshes.V(0, 0, -2).V(4, 4, 0);
    c[4] = meshes.s;
    test::Bytes sequence;
    sequence.Name("STAND1", 25).I16(2).I16(30).I16(0).I16(1).I16(2).I32(0);
    sequence.I32(1).I16(1).I16(-1);
    // Each key names its bone before the position and rotation. Both frames list bones 0 and 1 in
    // that order, which Save requires.
    sequence.I16(0).V(0, 0, 0).Q(0, 0, 0, 1).I16(1).V(1, 0, 0).Q(0, 0, 0, 1);
    sequence.I16(0).V(0, 0, 0).Q(0, 0, 0, 1).I16(1).V(1, 0.5f, 0).Q(0, 0, 0.6f, 0.8f);
    c[8] = sequence.s;
    test::Bytes materials;
    materials.I32(1);
    for (int i = 0; i < 17; ++i)
        materials.F(10.0f + i);
    materials.I32(1).Name("metal", 100).Name("body.dds", 40).I32(0).I32(0);
    c[15] = materials.s;
    c[16] = test::Bytes().I32(3).I32(1).V(0, 0, 0).V(1, 0, 0).V(0, 1, 0).I16(0).I16(1).I16(2).s;
    c[32] = test::Bytes().I32(1).Raw(GamPrimitive(2, 7).s).s;
    c[64] = test::Bytes().I32(1).Raw(GamPrimitive(1, 9).s).I32(1).s;
    c[128] = test::Bytes().I32(1).I32(5).V(-1, -2, -3).V(1, 2, 3).s;
    c[240] = test::Bytes().I32(1).Name("hats", 20).I32(0).I32(1).I32(2).I32(0).I32(2).I32(0).s;
    return c;
}

// The GAM reader reads no verification model, so both load over the recording device.
TEST_F(DraftWriterTest, GamModelSavedAsDraftLoadsAsTheSameModel)
{
    std::string gamPath = dir.file("model.gam");
    ASSERT_TRUE(test::WriteContainer(gamPath, GamModel()));
    AnimatedModel gam;
    test::KernelLog log;
    ASSERT_TRUE(gam.LoadGAM(gamPath.c_str(), false)) << ::testing::PrintToString(log.Since());
    ASSERT_EQ(gam.GetMeshCount(), 3);
    // Makes sure that the component lists in the draft file are derived from the vertex formats.
    // It is also why the comparison below leaves the lists out.
    ASSERT_TRUE(gam.m_meshes[0].m_components.empty());

    std::string draftPath = dir.file("model.sam");
    ASSERT_TRUE(gam.Save(draftPath.c_str()));
    AnimatedModel back;
    ASSERT_TRUE(back.LoadFromDraft(draftPath.c_str(), false));
    ExpectSameModels(gam, back, false);

    // The components the format codes stand for, with the skinned mesh's weights.
    const std::vector<std::vector<std::pair<int, int>>> expected = {
        {{0, 12}, {1, 12}, {3, 8}},
        {{0, 12}, {1, 12}, {2, 4}, {3, 8}, {20, 16}, {22, 0}},
        {{0, 12}, {1, 12}, {3, 8}, {4, 8}},
    };
    // The sizes of each list add up to that mesh's stride: 32, 12 + 12 + 4 + 8 + 16 = 52, and 40.
    // The weights count as 0, since they lie outside the vertex.
    for (int i = 0; i < 3; ++i)
    {
        const ModelVector<VertexComponent>& got = back.m_meshes[i].m_components;
        ASSERT_EQ(got.size(), expected[i].size()) << i;
        for (size_t k = 0; k < got.size(); ++k)
        {
            EXPECT_EQ(got[k].code, expected[i][k].first) << i;
            EXPECT_EQ(got[k].size, expected[i][k].second) << i;
        }
    }
    // Saved again, the draft-read model writes the same bytes.
    std::string againPath = dir.file("again.sam");
    // This time the component lists come from the file instead of the format codes. Equal bytes
    // show that both routes through Save end in the same layout.
    ASSERT_TRUE(back.Save(againPath.c_str()));
    EXPECT_EQ(test::ReadFile(againPath), test::ReadFile(draftPath));
}

TEST_F(DraftWriterTest, GamModelsTheDraftFileCannotHoldAreRefused)
{
    // A stride of 24 is less than the 32 bytes that format 7 needs, so reading by components would
    // run past each vertex. The last case swaps the first frame's keys of bones 0 and 1.
    const Spoil cases[] = {
        {"formatWithoutUv", [](AnimatedModel& m) { m.m_meshes[2].m_vertexFormat = 5; },
         "mesh vertex format has no draft components"},
        {"strideBelowFormat", [](AnimatedModel& m) { m.m_meshes[0].m_stride = 24; }, "cannot store"},
        {"keysOutOfBoneOrder", [](AnimatedModel& m) { std::swap(m.m_sequences[0].keys[0], m.m_sequences[0].keys[1]); },
         "sequence keys not in bone order"},
    };
    std::string gamPath = dir.file("model.gam");
    ASSERT_TRUE(test::WriteContainer(gamPath, GamModel()));
    for (const Spoil& c : cases)
    {
        AnimatedModel model;
        // The GAM file is written once, but each case loads it again because the spoiling changes
        // the model in memory.
        ASSERT_TRUE(model.LoadGAM(gamPath.c_str(), false));
        c.spoil(model);
        std::string path = dir.file("kept.sam");
        test::WriteFile(path, "old bytes");
        test::KernelLog log;
        EXPECT_FALSE(model.Save(path.c_str())) << c.label;
        EXPECT_TRUE(log.Contains(c.line)) << c.label;
        EXPECT_EQ(test::ReadFile(path), "old bytes") << c.label;
    }
}

}  // namespace
