// The scene servers' static tables, the object pool, and texture and
// shader loading of models.
#include "AnimatedModel.h"
#include "GamBytes.h"
#include "ModelTextures.h"
#include "PoolManager.h"
#include "SoundTypeNames.h"

#include "core/DataSources.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

// Start values: every other test leaves the tables alone, and this one runs
// in its own process before any change.
TEST(StaticTables, StartValues)
{
    EXPECT_EQ(std::string(g_SoundTypeNames[0].c_str()), "SINGLE");
    EXPECT_EQ(std::string(g_SoundTypeNames[1].c_str()), "DOUBLE");
    EXPECT_EQ(std::string(g_SoundTypeNames[2].c_str()), "TRIPLE");
    EXPECT_EQ(std::string(g_SoundTypeNames[3].c_str()), "FAKE");
    EXPECT_TRUE(ModelTextureTable.empty());
    EXPECT_EQ(std::string(g_CubeMapName.c_str()), "lobbycube.dds");
    EXPECT_EQ(std::string(g_CubeMapPath.c_str()), "data/models/textures/lobbycube.dds");
}

TEST(StaticTables, SetCubeMapChangesBothTogether)
{
    // Both strings are globals shared by the process, so they are copied here and put back at the
    // end.
    CStr savedName = g_CubeMapName, savedPath = g_CubeMapPath;
    // Capitals and backslashes check the normalising: the path is stored in lower case with
    // forward slashes, and the name is the part after the last slash.
    SetCubeMap("Data\\Levels\\R1\\Sky.DDS");
    EXPECT_EQ(std::string(g_CubeMapPath.c_str()), "data/levels/r1/sky.dds");
    EXPECT_EQ(std::string(g_CubeMapName.c_str()), "sky.dds");
    g_CubeMapName = savedName;
    g_CubeMapPath = savedPath;
}

struct Pooled
{
    // The pool writes each object's slot number into m_poolIndex, so a pooled type must have that
    // field; -1 here means no pool has set it yet.
    KERNEL_ALLOCATED
    int m_poolIndex = -1;
    int payload = 0;
};

TEST(PoolManager, BuiltForNObjects)
{
    // Size 0 checks the empty pool, where the loop below does not run and Get(0) must already
    // answer null.
    for (int n : {0, 1, 5})
    {
        PoolManager<Pooled> pool(n);
        ASSERT_EQ(pool.GetCount(), n);
        // The free queue is copied into a vector so that it can be compared in order: a new pool
        // of 5 must list 0, 1, 2, 3, 4.
        std::vector<int> free(pool.GetFreeQueue().begin(), pool.GetFreeQueue().end());
        std::vector<int> all;
        for (int i = 0; i < n; ++i)
        {
            all.push_back(i);
            ASSERT_NE(pool.Get(i), nullptr);
            EXPECT_EQ(pool.Get(i)->m_poolIndex, i);
        }
        EXPECT_EQ(free, all) << n;
        // The index just past the last object answers null instead of growing the pool, which
        // Acquire does.
        EXPECT_EQ(pool.Get(n), nullptr);
    }
}

TEST(PoolManager, HandsOutFreeObjectsAndGrows)
{
    PoolManager<Pooled> pool(2);
    Pooled* a = pool.Acquire();
    Pooled* b = pool.Acquire();
    EXPECT_EQ(a->m_poolIndex, 0);
    EXPECT_EQ(b->m_poolIndex, 1);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    Pooled* c = pool.Acquire();  // none free: the pool grows
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_poolIndex, 2);
    EXPECT_EQ(pool.GetCount(), 3);
    // Once a is back it is the one free object, so the next Acquire must return it and not make a
    // fourth.
    pool.Release(a);
    EXPECT_EQ(pool.Acquire(), a);
    test::AssertRecorder asserts;
    Pooled stranger;
    // Index 1 is a valid slot, but b lives there. Release therefore has to compare the object
    // itself with the slot's, not just check the range; it raises one assert and queues nothing.
    stranger.m_poolIndex = 1;
    pool.Release(&stranger);
    EXPECT_EQ(asserts.expressions().size(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

class ModelTextureTest : public ::testing::Test
{
protected:
    // The table is global, so entries a test adds would change how later tests resolve their
    // textures.
    void TearDown() override { ModelTextureTable.clear(); }
    test::ModelDevice models;
    RecordingRenderDevice& device() { return models.device; }
};

TEST_F(ModelTextureTest, ResolveTexturePath)
{
    AnimatedModel model;
    model.m_folder = "data/models/tanks";
    // With no table entry the name is lowered and joined to the model's folder, and the slashes
    // become backslashes.
    EXPECT_EQ(std::string(model.ResolveTexturePath("Hull.DDS").c_str()), "data\\models\\tanks\\hull.dds");
    // A table hit replaces the whole path, the model's folder included, and the result gets the
    // same lower case and backslashes.
    ModelTextureTable[CStr("hull.dds")] = CStr("Data/Shared/Hull_A.dds");
    ModelTextureTable[CStr("Camo.dds")] = CStr("data/shared/camo.dds");
    EXPECT_EQ(std::string(model.ResolveTexturePath("hull.dds").c_str()), "data\\shared\\hull_a.dds");
    // Names are matched byte for byte: a capital letter in the table's
    // name is not found by a lower-case name.
    EXPECT_EQ(std::string(model.ResolveTexturePath("camo.dds").c_str()), "data\\models\\tanks\\camo.dds");
}

// The expected device calls in order for one texture kind. An empty list stands for a kind that
// must be refused.
struct KindCase
{
    int kind;
    std::vector<std::string> calls;
};

class TextureKinds : public ModelTextureTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(TextureKinds, LoadFlagsAndStates)
{
    AnimatedModel model;
    model.m_fileName = "tank.gam";
    int32_t id = -1;
    test::KernelLog log;
    model.LoadModelTexture("a.dds", GetParam().kind, id);
    EXPECT_EQ(device().Log().Texts(), GetParam().calls);
    // For a refused kind the id keeps its starting -1 and the error is logged; for the others both
    // must be the opposite.
    EXPECT_EQ(id == -1, GetParam().calls.empty());
    EXPECT_EQ(log.Contains("Error: Couldn't load texture a.dds for model tank.gam"), GetParam().calls.empty());
}

// Kinds 0, 2 and 4 expect the same calls. Kind 1 differs in the load argument and the last state,
// and kind 3 uses value 3 for states 3 and 4 and sets state 5 as well. Kind 7 loads nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureKinds,
    ::testing::Values(
        KindCase{0, {"LoadTexture(\"a.dds\", 2) -> 1", "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)",
                     "SetTextureState(1, 0, 4)"}},
        KindCase{1, {"LoadTexture(\"a.dds\", 5) -> 1", "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)",
                     "SetTextureState(1, 0, 5)"}},
        KindCase{2, {"LoadTexture(\"a.dds\", 2) -> 1", "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)",
                     "SetTextureState(1, 0, 4)"}},
        KindCase{3, {"LoadTexture(\"a.dds\", 2) -> 1", "SetTextureState(1, 3, 3)", "SetTextureState(1, 4, 3)",
                     "SetTextureState(1, 5, 3)", "SetTextureState(1, 0, 4)"}},
        KindCase{4, {"LoadTexture(\"a.dds\", 2) -> 1", "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)",
                     "SetTextureState(1, 0, 4)"}},
        KindCase{7, {}}));

TEST_F(ModelTextureTest, VerificationModelLoadsNothingAndLogsNothing)
{
    AnimatedModel model;
    // With this flag set both loaders must return before they reach the device, leaving the id and
    // the shader pointer as they were.
    model.m_noRenderResources = true;
    int32_t id = -1;
    ShaderEffect* shader = nullptr;
    test::KernelLog log;
    model.LoadModelTexture("a.dds", 0, id);
    model.LoadMaterialShader("metal", shader);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(shader, nullptr);
    EXPECT_TRUE(device().Log().Calls().empty());
    EXPECT_FALSE(log.Contains("Couldn't load texture"));
}

TEST_F(ModelTextureTest, MaterialShaderLoadsIntoAnEmptySlotOnly)
{
    AnimatedModel model;
    ShaderEffect* shader = nullptr;
    model.LoadMaterialShader("metal", shader);
    ASSERT_NE(shader, nullptr);
    std::vector<std::string> expected = {"LoadShader(\"data/shaders/metal.fx\", 1) -> 1",
                                         "ShaderEffect::PrepareEffect(1, 1)"};
    EXPECT_EQ(device().Log().Texts(), expected);
    // The slot is already filled, so the second name must cause no load: the log still equals the
    // two calls from the first.
    model.LoadMaterialShader("other", shader);
    EXPECT_EQ(device().Log().Texts(), expected);
    // The filled slot holds a reference, which the test has to give back itself.
    shader->Release();
    device().FailLoad("data/shaders/gone.fx");
    ShaderEffect* missing = nullptr;
    model.LoadMaterialShader("gone", missing);
    EXPECT_EQ(missing, nullptr);
    // The count of one is left from the first shader: a load that failed must not go on to prepare
    // an effect.
    EXPECT_EQ(device().Log().Count("ShaderEffect::PrepareEffect"), 1u);
}

TEST_F(ModelTextureTest, TextureTableFile)
{
    test::TempDir dir;
    test::KernelLog log;
    DataSources* sources = g_Kernel->GetDataSources();
    // The table's path is relative, so the working directory has to be the temporary one. Declared
    // after dir, this object is destroyed before it.
    test::WorkingDir cwd(dir.path());
    std::filesystem::create_directories(dir.path() + "/data/models");
    LoadModelTextures();
    EXPECT_TRUE(log.Contains("Error: Can't open file: data/models/ModelTextures.xml"));
    test::WriteFile(dir.file("data/models/ModelTextures.xml"),
                    "<Textures><file name=\"a\" path=\"p/one.dds\"/><file name=\"b\" path=\"two.dds\"/>"
                    "<file name=\"a\" path=\"three.dds\"/><file path=\"nameless.dds\"/></Textures>");
    sources->AddFile("data/models/ModelTextures.xml");
    LoadModelTextures();
    // Four entries make three keys, because the second entry named a replaces the first.
    ASSERT_EQ(ModelTextureTable.size(), 3u);
    EXPECT_EQ(std::string(ModelTextureTable[CStr("a")].c_str()), "three.dds");
    EXPECT_EQ(std::string(ModelTextureTable[CStr("b")].c_str()), "two.dds");
    EXPECT_EQ(std::string(ModelTextureTable[CStr("")].c_str()), "nameless.dds");
    // The document is cut off inside a tag, so reading fails, and the table must keep its three
    // entries.
    test::WriteFile(dir.file("data/models/ModelTextures.xml"), "<Textures><file");
    LoadModelTextures();
    EXPECT_TRUE(log.Contains("Error: Can't read file: data/models/ModelTextures.xml"));
    EXPECT_EQ(ModelTextureTable.size(), 3u);
    // The data sources belong to the shared kernel, so the file added above is taken out again.
    sources->ForgetFile("data/models/ModelTextures.xml");
}

}  // namespace
