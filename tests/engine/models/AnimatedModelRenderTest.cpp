// Drawing a model's meshes and managing its material sets, checked on the
// recording device.
#include "models/AnimatedModel.h"
#include "ModelRenderFixture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::BuildMeshes;
using test::BuildSets;
using test::MeshSpec;

// Fixture that makes a recording device the models' render device for the length of a test and
// then puts the former device back. A test builds a model, clears the log, calls one method and
// compares the calls that method left in the log. GoogleTest builds a new fixture for each test,
// so neither the log nor the model carries over.
class ModelRender : public ::testing::Test
{
protected:
    // The comma operator runs left to right, so the current device is saved before the setter
    // replaces it. Swapped, previous would hold this fixture's own device, and the destructor
    // would leave a pointer to a dead object installed.
    ModelRender() { previous = AnimatedModel::GetRenderDevice(), AnimatedModel::SetRenderDevice(&device); }
    ~ModelRender() override
    {
        // Clear has to run while the recording device is still installed. The members are
        // destroyed only after this body, when the static device is already the previous one.
        model.Clear();
        AnimatedModel::SetRenderDevice(previous);
    }
    std::vector<std::string> Texts() const { return device.Log().Texts(); }
    // The texts of the calls, without the queries the code may make.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> out;
        // With position 0, rfind can match only at the start of the name, so this is a prefix
        // test: GetDynamicBuffer is dropped, while SetTexture stays in.
        for (const RecordedCall& c : device.Log().Calls())
            if (c.name.rfind("Get", 0) != 0 && c.name.rfind("ShaderEffect::Has", 0) != 0)
                out.push_back(c.ToString());
        return out;
    }
    // The device itself loads the shader, so the load is logged too; callers clear the log
    // afterwards or fetch the shader before they clear it.
    ShaderEffect* Shader(const char* file) { return device.LoadShader(file, 1); }

    // Declared ahead of the model, so it is destroyed after it: members go in reverse order of
    // declaration.
    RecordingRenderDevice device;
    RenderDevice* previous = nullptr;
    AnimatedModel model;
};

TEST_F(ModelRender, StaticMeshBindsItsBuffersAndDrawsItsTriangles)
{
    // The spec reads kind, bone, material, vertex format, vertex count, triangle count; the 4 and
    // the 2 come back as the third and last arguments of the draw call below.
    BuildMeshes(model, device, {{MESH_STATIC, 0, 0, VERTEX_XYZNT1, 4, 2}});
    const ModelMesh& m = model.m_meshes[0];
    // Building the meshes leaves calls of its own in the log. The whole list is compared below, so
    // they have to go first.
    device.Log().Clear();
    model.RenderMesh(0, nullptr, nullptr);
    // Ids and offsets are read from the mesh rather than written as numbers, as the device hands
    // them out. The vertex buffer's first vertex also goes to SetMeshIndexBuffer as its third
    // argument, since the mesh's vertices begin there within the buffer.
    std::vector<std::string> expected = {
        "SetMeshVertexBuffer(" + std::to_string(m.m_vertexBuffer.id) + ", " + std::to_string(m.m_vertexBuffer.first) + ")",
        "SetMeshIndexBuffer(" + std::to_string(m.m_indexBuffer.id) + ", " + std::to_string(m.m_indexBuffer.first) + ", " +
            std::to_string(m.m_vertexBuffer.first) + ")",
        "DrawIndexedDynamic(3, 0, 4, " + std::to_string(m.m_indexBuffer.first) + ", 2)",
    };
    EXPECT_EQ(Drawn(), expected);
}

TEST_F(ModelRender, BoneAttachedMeshIsDrawnInItsBonesFrame)
{
    // The mesh under test comes second, with different counts from the first: taking the wrong
    // mesh would show as 3 vertices and 1 triangle instead of 6 and 2.
    BuildMeshes(model, device, {{MESH_STATIC, 0, 0, VERTEX_XYZ, 3, 1}, {MESH_BONE_ATTACHED, 0, 0, VERTEX_XYZNT1, 6, 2}});
    model.m_rootMatrix = CMatrix::Identity();
    // Row 3 of a matrix holds the translation. The 7 marks the root matrix, so finding it in the
    // MultiplyWorldMatrix call shows which matrix reached the device.
    model.m_rootMatrix.m[3][0] = 7;
    ShaderEffect* effect = Shader("a.fx");
    device.Log().Clear();
    // With an effect passed in, the draw goes out as DrawIndexedRange and carries the effect's id;
    // the tests that pass nullptr here get DrawIndexedDynamic.
    model.RenderMesh(1, nullptr, effect);
    const ModelMesh& m = model.m_meshes[1];
    // Names keeps the queries that Drawn filters out, so an extra Get call would fail this
    // comparison as well. The bone's matrix has to be pushed and multiplied before the draw and
    // popped after it.
    std::vector<std::string> names = device.Log().Names();
    std::vector<std::string> expected = {"PushWorldMatrix", "MultiplyWorldMatrix", "SetMeshVertexBuffer",
                                         "SetMeshIndexBuffer", "DrawIndexedRange", "PopWorldMatrix"};
    EXPECT_EQ(names, expected);
    EXPECT_FLOAT_EQ(device.Log().Find("MultiplyWorldMatrix")->Matrix(0).m[3][0], 7.0f);
    const RecordedCall* draw = device.Log().Find("DrawIndexedRange");
    EXPECT_EQ(draw->ToString(), "DrawIndexedRange(3, " + std::to_string(RecordingRenderDevice::IdOf(effect)) +
                                    ", 0, 6, " + std::to_string(m.m_indexBuffer.first) + ", 2)");
    // A matrix left on the stack would shift whatever is drawn next, so the push must have its
    // pop.
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(ModelRender, SkinnedMeshCopiesItsVerticesIntoTheDynamicBuffer)
{
    BuildMeshes(model, device, {{MESH_SKINNED, 0, 0, VERTEX_XYZNT1, 5, 3}});
    const ModelMesh& m = model.m_meshes[0];
    int dynamic = device.GetDynamicBuffer(VERTEX_XYZNT1);
    int first = 0;
    // Taking 2 vertices first makes the mesh's own lock start at vertex 2. Were the base 0, code
    // that ignored the offset returned by the lock would pass unnoticed.
    device.LockDynamicBuffer(dynamic, 2, &first, 0);  // the next lock starts further on
    device.UnlockBuffer(dynamic);
    device.Log().Clear();
    model.RenderMesh(0, nullptr, nullptr);
    std::vector<std::string> names = device.Log().Names();
    std::vector<std::string> expected = {"GetDynamicBuffer", "LockDynamicBuffer", "UnlockBuffer",
                                         "SetVertexBuffer",  "SetMeshIndexBuffer", "DrawIndexedDynamic"};
    // An assertion, not an expectation: the lines below dereference what Find returns, and Find
    // gives null for a call that is not in the log.
    ASSERT_EQ(names, expected);
    const RecordedCall* lock = device.Log().Find("LockDynamicBuffer");
    EXPECT_EQ(lock->Int(1), 5);
    // The recorded result of a lock is the first vertex of the range it gave out, here 2, right
    // behind the two vertices taken above.
    int base = int(lock->result);
    EXPECT_EQ(base, 2);
    EXPECT_EQ(device.Log().Find("SetVertexBuffer")->Int(0), dynamic);
    // The indices count from the mesh's own first vertex, so the base passed with the index buffer
    // has to be the start of the locked range, not the mesh's static offset.
    EXPECT_EQ(device.Log().Find("SetMeshIndexBuffer")->Int(2), base);
    EXPECT_EQ(device.Log().Find("DrawIndexedDynamic")->ToString(),
              "DrawIndexedDynamic(3, 0, 5, " + std::to_string(m.m_indexBuffer.first) + ", 3)");
    // The vertices written are the mesh's: 5 × 32 bytes.
    EXPECT_EQ(device.Log().Find("UnlockBuffer")->Bytes(1).size(), 5u * 32u);
}

// A device whose dynamic buffer has no room.
class FullDevice : public RecordingRenderDevice
{
public:
    // Passing a count of 0 to the base class takes no room but still goes through the recording
    // code with the caller's first and flags. The null result is what tells the model that there
    // is nowhere to write.
    void* LockDynamicBuffer(int buffer, int /*count*/, int* first, int flags) override
    {
        RecordingRenderDevice::LockDynamicBuffer(buffer, 0, first, flags);
        return nullptr;
    }
};

// A plain TEST, as the fixture's device is of the ordinary recording kind; saving and restoring
// the render device is therefore done by hand here.
TEST(ModelRenderFull, SkinnedMeshWithoutRoomDrawsNothing)
{
    FullDevice full;
    RenderDevice* previous = AnimatedModel::GetRenderDevice();
    AnimatedModel::SetRenderDevice(&full);
    {
        // The inner scope ends the model's life before the former device is restored, so its Clear
        // and its destructor both run with the full device installed.
        AnimatedModel model;
        BuildMeshes(model, full, {{MESH_SKINNED, 0, 0, VERTEX_XYZNT1, 5, 3}});
        full.Log().Clear();
        model.RenderMesh(0, nullptr, nullptr);
        // A lock that returned null must not be unlocked, and drawing has to stop there: the index
        // buffer and the draw call would otherwise use vertices that were not written.
        EXPECT_EQ(full.Log().Count("UnlockBuffer"), 0u);
        EXPECT_EQ(full.Log().Count("SetMeshIndexBuffer"), 0u);
        EXPECT_EQ(full.Log().Count("DrawIndexedDynamic"), 0u);
        model.Clear();
    }
    AnimatedModel::SetRenderDevice(previous);
}

// With a shader, a texture goes to the parameter chosen by its kind: 0 to 8, 1 to 10, 2 to 12, 3
// to 9 and 4 to 11. Its place in the list plays no part.
TEST_F(ModelRender, ApplyMaterialWithShaderBindsTexturesByKind)
{
    ModelMaterial material;
    material.shader = Shader("m.fx");
    // The arguments are kind, channel, name and texture id. The last two entries must be left out:
    // "f" has no loaded texture (-1) and would set parameter 8 a second time, and kind 7 has no
    // parameter.
    material.textures = {test::Texture(0, 0, "a", 11), test::Texture(1, 0, "b", 12), test::Texture(2, 0, "c", 13),
                         test::Texture(3, 0, "d", 14), test::Texture(4, 0, "e", 15), test::Texture(0, 0, "f", -1),
                         test::Texture(7, 0, "g", 16)};
    device.Log().Clear();
    // The shader is returned along with being prepared; the test without a shader gets nullptr
    // from the same call.
    EXPECT_EQ(model.ApplyMaterial(&material), material.shader);
    int id = RecordingRenderDevice::IdOf(material.shader);
    std::string e = std::to_string(id);
    std::vector<std::string> expected = {
        "PrepareShaderMaterial(" + e + ")",          "ShaderEffect::SetParameterTexture(" + e + ", 8, 11)",
        "ShaderEffect::SetParameterTexture(" + e + ", 10, 12)", "ShaderEffect::SetParameterTexture(" + e + ", 12, 13)",
        "ShaderEffect::SetParameterTexture(" + e + ", 9, 14)",  "ShaderEffect::SetParameterTexture(" + e + ", 11, 15)",
    };
    EXPECT_EQ(Texts(), expected);
}

// Without a shader the stage is the texture's position in the list, and the kind only picks the
// last argument of SetTextureStageOp: 17 for kind 2, 0 for kind 1. The channel becomes the last
// argument of SetTexCoordIndex.
TEST_F(ModelRender, ApplyMaterialWithoutShaderSetsStagesByPosition)
{
    ModelMaterial material;
    // Values 1 to 17 are all different, so a shifted or shortened copy shows at one of the two
    // ends checked below.
    for (int k = 0; k < 17; ++k)
        material.values[k] = float(k + 1);
    // The middle texture has id -1 and is skipped without closing the gap: the third one still
    // lands on stage 2, and stage 1 gets no calls at all.
    material.textures = {test::Texture(2, 1, "a", 21), test::Texture(0, 0, "skipped", -1), test::Texture(1, 3, "c", 23)};
    device.Log().Clear();
    EXPECT_EQ(model.ApplyMaterial(&material), nullptr);
    // The material goes out as one block of 17 floats, 17 × 4 = 68 bytes, ahead of the texture
    // stages.
    std::vector<std::string> expected = {"SetMaterial([68 bytes])",      "SetTexture(0, 21, -1)",
                                         "SetTexCoordIndex(0, 0, 1)",    "SetTextureStageOp(0, 1, 17)",
                                         "SetTexture(2, 23, -1)",        "SetTexCoordIndex(2, 0, 3)",
                                         "SetTextureStageOp(2, 1, 0)"};
    EXPECT_EQ(Texts(), expected);
    std::vector<float> values = device.Log().Find("SetMaterial")->Array<float>(0);
    ASSERT_EQ(values.size(), 17u);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[16], 17.0f);
}

TEST_F(ModelRender, RenderSkipsBoneMinusOneAndGivesNegativeMaterialsSetZerosFirst)
{
    // BuildSets numbers the materials through their first value: set × 100 + material × 10.
    // Material 1 of set 1 starts with 110, so a value in the log tells which material was applied.
    BuildSets(model, 2, 2);
    BuildMeshes(model, device,
                {{MESH_STATIC, 0, 1}, {MESH_STATIC, -1, 0}, {MESH_STATIC, 0, -1}});
    device.Log().Clear();
    // The result is 1 although two meshes are drawn, so it is not a count of draws.
    EXPECT_EQ(model.Render(CMatrix::Identity(), nullptr, 1, false), 1);
    // Two meshes drawn: material 1 of set 1 (values from 110), then set 0's
    // first for the negative index (values from 0).
    ASSERT_EQ(device.Log().Count("SetMaterial"), 2u);
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 0)->Array<float>(0)[0], 110.0f);
    // The fallback goes to set 0 even though set 1 was asked for: the first material of set 1
    // would have given 100.
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 1)->Array<float>(0)[0], 0.0f);
    EXPECT_EQ(device.Log().Count("DrawIndexedDynamic"), 2u);
    // The world matrix is set before the first mesh and reset after the last, so the meshes are
    // drawn between the two and the caller's next drawing does not inherit the model's matrix.
    EXPECT_EQ(device.Log().Names().front(), "SetWorldMatrix");
    EXPECT_EQ(device.Log().Names().back(), "ResetWorldMatrix");

    // A set index equal to the number of sets draws with set 0.
    device.Log().Clear();
    model.Render(CMatrix::Identity(), nullptr, 2, false);
    // The first mesh has material 1, and 0 × 100 + 1 × 10 = 10; in the set asked for, had it
    // existed, it would have been 210.
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 0)->Array<float>(0)[0], 10.0f);
}

TEST_F(ModelRender, RenderMeshListUsesTheGivenMaterialsByMeshIndex)
{
    BuildSets(model, 2, 2);
    BuildMeshes(model, device, {{MESH_STATIC, 0, 0}, {MESH_STATIC, 0, 1}, {MESH_STATIC, -1, 0}});
    // Listed backwards, so that the draw order is seen to follow the list and not the mesh
    // numbers. Mesh 2 has bone -1 and is skipped, which leaves two draws.
    ModelVector<ModelMesh*> meshes = {&model.m_meshes[2], &model.m_meshes[1], &model.m_meshes[0]};
    // These entries replace the meshes' own materials: mesh 1 has material 1, which would give 110
    // in set 1, but entry 1 holds the material that starts with 100.
    ModelVector<ModelMaterial*> materials = {&model.m_skins[1][1], &model.m_skins[1][0], &model.m_skins[1][1]};
    device.Log().Clear();
    model.RenderMeshList(CMatrix::Identity(), nullptr, meshes, &materials);
    ASSERT_EQ(device.Log().Count("SetMaterial"), 2u);
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 0)->Array<float>(0)[0], 100.0f);  // mesh 1: entry 1
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 1)->Array<float>(0)[0], 110.0f);  // mesh 0: entry 0

    device.Log().Clear();
    // The same list drawn with a set number instead of a material list. Now the meshes' own
    // material indices count, so the two values come out the other way round.
    model.RenderMeshes(CMatrix::Identity(), nullptr, meshes, 1);
    ASSERT_EQ(device.Log().Count("SetMaterial"), 2u);
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 0)->Array<float>(0)[0], 110.0f);
    EXPECT_FLOAT_EQ(device.Log().Find("SetMaterial", 1)->Array<float>(0)[0], 100.0f);
}

// Adds three fully loaded sets to the render fixture, for the tests that load, copy and drop sets.
// The counts in those tests follow from two materials to a set, with one shader and one texture in
// a material.
class ModelSets : public ModelRender
{
protected:
    // Three sets of two materials, all loaded: each material's shader and
    // one texture.
    void LoadAll()
    {
        BuildSets(model, 3, 2);
        for (MaterialSet& set : model.m_skins)
            for (ModelMaterial& material : set)
            {
                model.LoadMaterialShader(material.shaderName, material.shader);
                // The id stays -1, which means no texture, until LoadModelTexture writes the
                // loaded id through the reference.
                material.textures.push_back(test::Texture(0, 0, "t.tga", -1));
                model.LoadModelTexture(CStr("t.tga"), 0, material.textures.back().textureId);
            }
        // SetLoadedSkins relies on this flag and the index list to know what is loaded, so it has
        // to agree with the loads just made by hand.
        model.m_loadAllSkins = true;
        device.Log().Clear();
    }
};

TEST_F(ModelSets, AllRequestedWhenAllAreLoadedCallsNothing)
{
    LoadAll();
    // A default request asks for all sets; its index list matters only once all is turned off, as
    // in the next test.
    AnimatedModel::SkinRequest all;
    model.SetLoadedSkins(all);
    EXPECT_TRUE(device.Log().Calls().empty());
    EXPECT_TRUE(model.m_loadAllSkins);
}

TEST_F(ModelSets, OnlyOneOfThreeUnloadsTheOthersAndAllLoadsThemBack)
{
    LoadAll();
    AnimatedModel::SkinRequest one;
    one.all = false;
    one.indices.insert(1);
    // Set 1 is wanted and already loaded, so it is left alone. The two other sets give 2 × 2 = 4
    // shader releases and as many texture releases.
    model.SetLoadedSkins(one);
    for (int set : {0, 2})
        for (const ModelMaterial& material : model.m_skins[size_t(set)])
        {
            EXPECT_EQ(material.shader, nullptr);
            // Released resources are also reset to nullptr and -1. A stale id or pointer would
            // look loaded to a later load or release.
            EXPECT_EQ(material.textures[0].textureId, -1);
        }
    for (const ModelMaterial& material : model.m_skins[1])
        EXPECT_NE(material.shader, nullptr);
    EXPECT_EQ(device.Log().Count("ShaderEffect::Release"), 4u);
    EXPECT_EQ(device.Log().Count("ReleaseTexture"), 4u);
    EXPECT_FALSE(model.m_loadAllSkins);
    EXPECT_EQ(std::vector<int>(model.m_skinsToLoad.begin(), model.m_skinsToLoad.end()), std::vector<int>{1});

    device.Log().Clear();
    // Going back to all loads only what is absent: sets 0 and 2, in that order, with no second
    // load for set 1.
    model.SetLoadedSkins(AnimatedModel::SkinRequest());
    // A recorded text ends with the call's result, which the device chooses, so the ids are taken
    // from the log itself. The shader name s0m0 is turned into a path with the folder in front and
    // .fx behind.
    EXPECT_EQ(device.Log().Texts("LoadShader"),
              (std::vector<std::string>{"LoadShader(\"data/shaders/s0m0.fx\", 1) -> " +
                                            std::to_string(device.Log().Find("LoadShader", 0)->result),
                                        "LoadShader(\"data/shaders/s0m1.fx\", 1) -> " +
                                            std::to_string(device.Log().Find("LoadShader", 1)->result),
                                        "LoadShader(\"data/shaders/s2m0.fx\", 1) -> " +
                                            std::to_string(device.Log().Find("LoadShader", 2)->result),
                                        "LoadShader(\"data/shaders/s2m1.fx\", 1) -> " +
                                            std::to_string(device.Log().Find("LoadShader", 3)->result)}));
    EXPECT_TRUE(model.m_loadAllSkins);
}

TEST_F(ModelSets, AddSkinCopiesWithResourcesOfItsOwn)
{
    LoadAll();
    // Set after LoadAll, so only the copy's texture load sees the folder: it is joined to the
    // texture's name with a backslash.
    model.m_folder = "units\\tank";
    ShaderEffect* sourceShader = model.m_skins[0][0].shader;
    model.AddSkin(9);  // outside: a copy of set 0
    ASSERT_EQ(model.m_skins.size(), 4u);
    EXPECT_EQ(model.m_skins[0][0].shader, sourceShader);
    EXPECT_NE(model.m_skins[3][0].shader, nullptr);
    EXPECT_NE(model.m_skins[3][0].shader, sourceShader);
    EXPECT_EQ(std::string(model.m_skins[3][1].shaderName.c_str()), "s0m1");
    // The copy loads its own shader and texture and leaves the source's in place. Sharing them
    // would mean that unloading one set releases what the other still draws with.
    EXPECT_EQ(device.Log().Count("ShaderEffect::Release"), 0u);
    EXPECT_EQ(device.Log().Find("LoadShader", 0)->Text(0), "data/shaders/s0m0.fx");
    EXPECT_EQ(device.Log().Find("LoadTexture", 0)->Text(0), "units\\tank\\t.tga");
    EXPECT_GE(model.m_skins[3][0].textures[0].textureId, 0);
    EXPECT_NE(model.m_skins[3][0].textures[0].textureId, model.m_skins[0][0].textures[0].textureId);
}

TEST_F(ModelSets, RemoveSkinMovesLaterSetsAndLoadedIndicesDown)
{
    LoadAll();
    model.m_loadAllSkins = false;
    // The list is filled by hand and the all flag turned off. Removing set 1 drops the 1, and the
    // 2 becomes 1 because its set moves down a place, which leaves {0, 1}.
    model.m_skinsToLoad = {0, 1, 2};
    ShaderEffect* removed = model.m_skins[1][0].shader;
    model.RemoveSkin(1);
    ASSERT_EQ(model.m_skins.size(), 2u);
    // Set 2 started with 2 × 100 = 200, and that value is now found at index 1.
    EXPECT_FLOAT_EQ(model.m_skins[1][0].values[0], 200.0f);  // the former set 2
    EXPECT_EQ(device.Log().Find("ShaderEffect::Release")->Int(0), RecordingRenderDevice::IdOf(removed));
    EXPECT_EQ(device.Log().Count("ShaderEffect::Release"), 2u);
    EXPECT_EQ(std::vector<int>(model.m_skinsToLoad.begin(), model.m_skinsToLoad.end()), (std::vector<int>{0, 1}));

    device.Log().Clear();
    // An index past the end changes nothing and makes no device calls.
    model.RemoveSkin(5);
    EXPECT_EQ(model.m_skins.size(), 2u);
    EXPECT_TRUE(device.Log().Calls().empty());
}

TEST_F(ModelSets, ReplaceAndAddTexture)
{
    LoadAll();
    // Read before the replacement overwrites it, to check that the old texture is the one
    // released.
    int old = model.m_skins[0][1].textures[0].textureId;
    EXPECT_TRUE(model.ReplaceTexture(CStr("data\\new\\Rust.tga"), 0, 1, 0));
    // The device is given a path, but the material keeps only the file name; both kinds of slash
    // are accepted, as the Camo.dds case below shows.
    EXPECT_EQ(std::string(model.m_skins[0][1].textures[0].name.c_str()), "Rust.tga");
    EXPECT_EQ(device.Log().Find("ReleaseTexture")->Int(0), old);

    device.FailLoad("missing.tga");
    EXPECT_FALSE(model.ReplaceTexture(CStr("missing.tga"), 0, 1, 0));
    // A failed load does not bring the former texture back: the slot is left with -1, which
    // ApplyMaterial skips.
    EXPECT_EQ(model.m_skins[0][1].textures[0].textureId, -1);
    EXPECT_FALSE(model.ReplaceTexture(CStr("x.tga"), 0, 1, 3));  // no such texture

    device.Log().Clear();
    model.AddTexture(2, 0, CStr("data/skins/Camo.dds"), 4, 2);
    const MaterialTexture& added = model.m_skins[2][0].textures.back();
    EXPECT_EQ(model.m_skins[2][0].textures.size(), 2u);
    EXPECT_EQ(std::string(added.name.c_str()), "Camo.dds");
    EXPECT_EQ(added.kind, 4);
    EXPECT_EQ(added.channel, 2);
    const RecordedCall* load = device.Log().Find("LoadTexture");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Text(0), "data/skins/Camo.dds");
    EXPECT_EQ(load->Int(1), 2);
    // The new texture is appended behind the existing one, and its id is the one the device
    // returned for this load.
    EXPECT_EQ(added.textureId, load->result);
}

// A mesh format feeds a pass when both names contain XYZ, the mesh has the letters the pass has
// after it, and the mesh's digit is not lower than the pass's. Anything extra in the mesh does no
// harm, so the relation is not symmetric.
TEST(VertexFormatFeeds, DigitsLettersAndXyz)
{
    struct Case
    {
        const char* mesh;
        const char* pass;
        bool feeds;
    };
    const Case cases[] = {
        {"VERTEX_XYZNT1", "VERTEX_XYZNT2", false},   // "1" below "2"
        {"VERTEX_XYZNCT1", "VERTEX_XYZNT1", true},   // C is extra, N and T present
        {"VERTEX_XYZNT2", "VERTEX_XYZNT1", true},
        {"VERTEX_XYZNT1", "VERTEX_YNI", false},      // the pass has no XYZ
        {"VERTEX_YNI", "VERTEX_XYZ", false},
        {"VERTEX_XYZC", "VERTEX_XYZNC", false},      // no N in the mesh
        {"VERTEX_XYZNC", "VERTEX_XYZT1", false},     // the pass needs digits the mesh lacks
        {"VERTEX_XYZ", "VERTEX_XYZ", true},
    };
    // The failing pair is added to the message, since the loop checks all the cases from a single
    // line.
    for (const Case& c : cases)
        EXPECT_EQ(VertexFormatFeeds(c.mesh, c.pass), c.feeds) << c.mesh << " -> " << c.pass;
}

class MaterialShader : public ModelRender
{
protected:
    void SetUp() override
    {
        BuildSets(model, 1, 2);
        // Mesh 0 uses material 0 and has no C in its format, while mesh 1 uses material 1 and has
        // one. Which mesh a new shader must suit thus depends on the material it is set on.
        BuildMeshes(model, device, {{MESH_STATIC, 0, 0, VERTEX_XYZNT1}, {MESH_STATIC, 0, 1, VERTEX_XYZNCT1}});
        model.LoadMaterialShader(model.m_skins[0][0].shaderName, model.m_skins[0][0].shader);
        model.LoadMaterialShader(model.m_skins[0][1].shaderName, model.m_skins[0][1].shader);
        // The setups have to be known to the device before a test loads these shaders, as they
        // decide the vertex format that the loaded effect asks for.
        Setup("nt2", VERTEX_XYZNT2);
        Setup("nt1", VERTEX_XYZNT1);
        Setup("yni", VERTEX_YNI);
        device.Log().Clear();
    }
    void Setup(const char* name, int format)
    {
        RecordingEffectSetup setup;
        setup.vertexFormat = format;
        // The key is the full path that the model builds from a shader name; a bare name would not
        // match the load.
        device.SetEffectSetup((std::string("data/shaders/") + name + ".fx").c_str(), setup);
    }
};

TEST_F(MaterialShader, IncompatiblePassRestoresTheOldShader)
{
    // Mesh 0 offers one texture coordinate digit, 1, and the pass wants 2. The old shader was
    // already released before the new one was tried, which is why it has to be loaded a second
    // time.
    EXPECT_FALSE(model.SetMaterialShader(CStr("nt2"), 0, 0));
    const ModelMaterial& m = model.m_skins[0][0];
    EXPECT_EQ(std::string(m.shaderName.c_str()), "s0m0");
    ASSERT_NE(m.shader, nullptr);
    std::vector<std::string> loads;
    // The number of texts collected so far doubles as the index of the next call; Find returns
    // null past the last one, which ends the loop.
    for (const RecordedCall* c = device.Log().Find("LoadShader", 0); c; c = device.Log().Find("LoadShader", loads.size()))
        loads.push_back(c->Text(0));
    EXPECT_EQ(loads, (std::vector<std::string>{"data/shaders/nt2.fx", "data/shaders/s0m0.fx"}));
    EXPECT_EQ(device.Log().Count("ShaderEffect::Release"), 2u);  // the old one, then the refused one
}

TEST_F(MaterialShader, WiderMeshFormatIsAccepted)
{
    EXPECT_TRUE(model.SetMaterialShader(CStr("nt1"), 0, 1));
    EXPECT_EQ(std::string(model.m_skins[0][1].shaderName.c_str()), "nt1");
    // A single load shows that the shader was accepted at once, with no return to the old one.
    EXPECT_EQ(device.Log().Count("LoadShader"), 1u);
}

TEST_F(MaterialShader, PassWithoutXyzFailsAndOutsideIsFalse)
{
    EXPECT_FALSE(model.SetMaterialShader(CStr("yni"), 0, 1));
    EXPECT_EQ(std::string(model.m_skins[0][1].shaderName.c_str()), "s0m1");
    device.Log().Clear();
    // Material 2 of two and set 1 of one are both just past the end. They are refused before
    // anything is released or loaded.
    EXPECT_FALSE(model.SetMaterialShader(CStr("nt1"), 0, 2));
    EXPECT_FALSE(model.SetMaterialShader(CStr("nt1"), 1, 0));
    EXPECT_TRUE(device.Log().Calls().empty());
}

TEST_F(MaterialShader, LoadSkinLogsIncompatibleMeshesAndKeepsTheShader)
{
    model.UnloadSkin(0);
    // The name is written straight into the material, past the check in SetMaterialShader, as the
    // set must be unloaded for LoadSkin to load it by this name.
    model.m_skins[0][0].shaderName = "nt2";
    test::KernelLog log;
    model.LoadSkin(0);
    // LoadSkin only reports the mismatch and keeps the shader, unlike SetMaterialShader, which
    // goes back to the old one.
    EXPECT_NE(model.m_skins[0][0].shader, nullptr);
    EXPECT_TRUE(log.Contains("Achtung!!! Incompatible vertex types of mesh and nt2 found loading skin 0 material 0"));
}

}  // namespace
