// The texture table file, texture paths, texture loads by kind, material
// shaders and the level's environment map.
#include "models/AnimatedModel.h"
#include "GamBytes.h"
#include "models/ModelTextures.h"

#include "core/DataSources.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kTableFile[] = "data/models/ModelTextures.xml";

std::string Str(const CStr& s) { return s.c_str(); }

// The level tag of the first log line since the mark that holds text; ""
// when none does.
std::string LevelTagOf(const test::KernelLog& log, const std::string& text)
{
    for (const std::string& line : log.Since())
        if (line.find(text) != std::string::npos)
            return line.substr(0, 2);
    return "";
}

class ModelTextureTest : public ::testing::Test
{
protected:
    // SetEnvironmentMap writes both globals, so their values are kept here and put back in
    // TearDown. A derived fixture that overrides SetUp has to call this one before it sets a map,
    // or the changed values would be saved instead.
    void SetUp() override
    {
        m_savedName = g_CubeMapName;
        m_savedPath = g_CubeMapPath;
    }
    void TearDown() override
    {
        // The table is a global too. OtherRootLeavesTheTableUnchanged expects it to start empty,
        // so entries must not outlive the test that made them.
        ModelTextureTable.clear();
        g_CubeMapName = m_savedName;
        g_CubeMapPath = m_savedPath;
    }
    RecordingRenderDevice& device() { return models.device; }

    test::ModelDevice models;

private:
    CStr m_savedName, m_savedPath;
};

// The table file is put where the data sources find it, in a temporary
// working folder.
class TextureTableFileTest : public ModelTextureTest
{
protected:
    // m_dir is declared before m_cwd, so the folder exists before it becomes the working folder,
    // and on destruction m_cwd goes first. Swapping the two members would use m_dir before it is
    // constructed.
    TextureTableFileTest() : m_cwd(m_dir.path()) { std::filesystem::create_directories(m_dir.path() + "/data/models"); }
    // The kernel's data sources outlive the fixture, so the registration is withdrawn here;
    // otherwise later tests would still have this test's temporary file registered.
    ~TextureTableFileTest() override { g_Kernel->GetDataSources()->ForgetFile(kTableFile); }

    void Install(const std::string& bytes)
    {
        test::WriteFile(m_dir.file(kTableFile), bytes);
        g_Kernel->GetDataSources()->AddFile(kTableFile);
    }
    void InstallFixture() { Install(test::ReadFile(std::string(PV_TEST_DATA) + "/models/ModelTextures.xml")); }

private:
    test::TempDir m_dir;
    test::WorkingDir m_cwd;
};

TEST_F(TextureTableFileTest, LaterEntryWinsAndNamesKeepTheirCase)
{
    InstallFixture();
    test::KernelLog log;
    LoadModelTextures();
    EXPECT_TRUE(log.Since().empty());
    // The size is checked before the lookups below because operator[] inserts a missing key with
    // an empty value. It is also what vouches for decal.dds, whose expected "" would be read for
    // an absent entry as well.
    ASSERT_EQ(ModelTextureTable.size(), 4u);
    // Paths are kept as written; they are normalised when resolved.
    EXPECT_EQ(Str(ModelTextureTable[CStr("hull.dds")]), "Data/Shared/Tanks/HULL_A.DDS");
    EXPECT_EQ(Str(ModelTextureTable[CStr("tracks.dds")]), "data\\models\\shared\\tracks.dds");
    EXPECT_EQ(Str(ModelTextureTable[CStr("Camo.dds")]), "data/shared/camo.dds");
    // count is used for names that must be absent, since operator[] would add them. With
    // "Camo.dds" stored as written, the lower-case spelling is a different key.
    EXPECT_EQ(ModelTextureTable.count(CStr("camo.dds")), 0u);
    // A missing path reads as empty; other elements than file are not read.
    EXPECT_EQ(Str(ModelTextureTable[CStr("decal.dds")]), "");
    EXPECT_EQ(ModelTextureTable.count(CStr("turret.dds")), 0u);
}

TEST_F(TextureTableFileTest, ResolvesThroughTheLoadedTable)
{
    InstallFixture();
    LoadModelTextures();
    AnimatedModel model;
    model.m_folder = "data/models/tanks";
    EXPECT_EQ(Str(model.ResolveTexturePath("hull.dds")), "data\\shared\\tanks\\hull_a.dds");
    EXPECT_EQ(Str(model.ResolveTexturePath("tracks.dds")), "data\\models\\shared\\tracks.dds");
    // Materials ask in lower case, so the capitalised name is never found.
    EXPECT_EQ(Str(model.ResolveTexturePath("camo.dds")), "data\\models\\tanks\\camo.dds");
    EXPECT_EQ(Str(model.ResolveTexturePath("turret.dds")), "data\\models\\tanks\\turret.dds");
}

TEST_F(TextureTableFileTest, MissingFileIsLoggedAndChangesNothing)
{
    // Install is not called, so the file is missing though its folder exists. The entry made by
    // hand would vanish if the loader emptied the table before opening the file.
    ModelTextureTable[CStr("kept.dds")] = CStr("kept/path.dds");
    test::KernelLog log;
    LoadModelTextures();
    EXPECT_EQ(LevelTagOf(log, "Error: Can't open file: data/models/ModelTextures.xml"), "I ");
    ASSERT_EQ(ModelTextureTable.size(), 1u);
    EXPECT_EQ(Str(ModelTextureTable[CStr("kept.dds")]), "kept/path.dds");
}

TEST_F(TextureTableFileTest, UnparsableFileIsLoggedAndChangesNothing)
{
    InstallFixture();
    LoadModelTextures();
    // The new.dds element is complete and the damage comes after it. A loader that filled the
    // table while still parsing would leave new.dds behind, which the count below rules out.
    Install("<Textures><file name=\"new.dds\" path=\"new.dds\"/><file");
    test::KernelLog log;
    LoadModelTextures();
    EXPECT_EQ(LevelTagOf(log, "Error: Can't read file: data/models/ModelTextures.xml"), "I ");
    EXPECT_FALSE(log.Contains("Can't open file"));
    EXPECT_EQ(ModelTextureTable.size(), 4u);
    EXPECT_EQ(ModelTextureTable.count(CStr("new.dds")), 0u);
}

TEST_F(TextureTableFileTest, OtherRootLeavesTheTableUnchanged)
{
    // The XML is well-formed and its file element has both attributes, so the root name alone
    // turns it away, without a log line.
    Install("<Materials><file name=\"a.dds\" path=\"a.dds\"/></Materials>");
    test::KernelLog log;
    LoadModelTextures();
    EXPECT_TRUE(ModelTextureTable.empty());
    EXPECT_TRUE(log.Since().empty());
}

TEST_F(ModelTextureTest, ResolvedPathsUseBackslashesAndLowerCase)
{
    AnimatedModel model;
    model.m_folder = "data/models/tanks";
    // Lookup uses the name as given and lower-casing comes afterwards: "Hull.DDS" misses this key
    // and ends up in the model's folder as hull.dds, although it differs from the key only in
    // case.
    ModelTextureTable[CStr("hull.dds")] = CStr("Data/Shared/Hull_A.dds");
    struct Case
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"hull.dds", "data\\shared\\hull_a.dds"},
        {"Hull.DDS", "data\\models\\tanks\\hull.dds"},
        {"sub/Decal.TGA", "data\\models\\tanks\\sub\\decal.tga"},
        // The 1251 capitals lower-case too (Б to б).
        {"\xC1ort.dds", "data\\models\\tanks\\\xE1ort.dds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(model.ResolveTexturePath(c.name)), c.path) << c.name;
}

struct KindCase
{
    int kind;
    std::vector<std::string> calls;  // with the texture's id as 1
};

class TextureKinds : public ModelTextureTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(TextureKinds, LoadFlagsAndStatesInOrder)
{
    AnimatedModel model;
    model.m_fileName = "tank.gam";
    // -1 is the no-texture value. A kind that loads nothing leaves it as it is, and the error
    // report depends on it, so a caller has to start from -1.
    int32_t id = -1;
    test::KernelLog log;
    model.LoadModelTexture("data\\t\\a.dds", GetParam().kind, id);
    EXPECT_EQ(device().Log().Texts(), GetParam().calls);
    EXPECT_EQ(id, GetParam().calls.empty() ? -1 : 1);
    // A kind that loads nothing keeps the caller's -1, which is reported.
    EXPECT_EQ(LevelTagOf(log, "Error: Couldn't load texture data\\t\\a.dds for model tank.gam"),
              GetParam().calls.empty() ? "E " : "");
}

const char kLoad2[] = "LoadTexture(\"data\\t\\a.dds\", 2) -> 1";

// Kinds 0, 2 and 4 make the same calls. Kind 1 passes 5 to the load and to state 0, where the
// other loading kinds pass 2 and 4. Kind 3 gives states 3 and 4 the value 3 instead of 1 and sets
// state 5 as well. Kinds 5 and 9 make no call.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureKinds,
    ::testing::Values(
        KindCase{0, {kLoad2, "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)", "SetTextureState(1, 0, 4)"}},
        KindCase{1,
                 {"LoadTexture(\"data\\t\\a.dds\", 5) -> 1", "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)",
                  "SetTextureState(1, 0, 5)"}},
        KindCase{2, {kLoad2, "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)", "SetTextureState(1, 0, 4)"}},
        KindCase{3,
                 {kLoad2, "SetTextureState(1, 3, 3)", "SetTextureState(1, 4, 3)", "SetTextureState(1, 5, 3)",
                  "SetTextureState(1, 0, 4)"}},
        KindCase{4, {kLoad2, "SetTextureState(1, 3, 1)", "SetTextureState(1, 4, 1)", "SetTextureState(1, 0, 4)"}},
        KindCase{5, {}}, KindCase{9, {}}));

TEST_F(ModelTextureTest, FailedLoadIsReportedAndKeepsMinusOne)
{
    AnimatedModel model;
    model.m_fileName = "tank.gam";
    device().FailLoad("data\\gone.dds");
    int32_t id = -1;
    test::KernelLog log;
    model.LoadModelTexture("data\\gone.dds", 1, id);
    EXPECT_EQ(id, -1);
    std::vector<std::string> expected = {"LoadTexture(\"data\\gone.dds\", 5) -> -1", "SetTextureState(-1, 3, 1)",
                                         "SetTextureState(-1, 4, 1)", "SetTextureState(-1, 0, 5)"};
    EXPECT_EQ(device().Log().Texts(), expected);
    EXPECT_EQ(LevelTagOf(log, "Error: Couldn't load texture data\\gone.dds for model tank.gam"), "E ");
}

TEST_F(ModelTextureTest, VerificationModelMakesNoCallAndLogsNothing)
{
    AnimatedModel model;
    model.m_noRenderResources = true;
    model.m_fileName = "tank.gam";
    device().FailLoad("data\\gone.dds");
    ShaderEffect* shader = nullptr;
    test::KernelLog log;
    // Kinds 0, 1 and 3 would otherwise call the device and 9 would otherwise log an error, so both
    // the call list and the log are put to the test.
    for (int kind : {0, 1, 3, 9})
    {
        int32_t id = -1;
        model.LoadModelTexture("data\\gone.dds", kind, id);
        EXPECT_EQ(id, -1) << kind;
    }
    model.LoadMaterialShader("metal", shader);
    EXPECT_EQ(shader, nullptr);
    EXPECT_TRUE(device().Log().Calls().empty());
    EXPECT_TRUE(log.Since().empty());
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
    // The slot is no longer null, so the call does not ask for other.fx and the earlier call list
    // still matches. Loading here would overwrite the pointer and lose the first shader's
    // reference.
    model.LoadMaterialShader("other", shader);
    EXPECT_EQ(device().Log().Texts(), expected);
    shader->Release();
}

TEST_F(ModelTextureTest, FailedShaderIsNotReported)
{
    AnimatedModel model;
    model.m_fileName = "tank.gam";
    // A failed shader leaves the slot null, gets no PrepareEffect and logs nothing, unlike a
    // failed texture, which logs an error with the model's name.
    device().FailLoad("data/shaders/gone.fx");
    ShaderEffect* missing = nullptr;
    test::KernelLog log;
    model.LoadMaterialShader("gone", missing);
    EXPECT_EQ(missing, nullptr);
    std::vector<std::string> expected = {"LoadShader(\"data/shaders/gone.fx\", 1) -> 0"};
    EXPECT_EQ(device().Log().Texts(), expected);
    EXPECT_TRUE(log.Since().empty());
}

TEST_F(ModelTextureTest, SetEnvironmentMapChangesPathAndNameTogether)
{
    struct Case
    {
        const char* given;
        const char* path;
        const char* name;
    } cases[] = {
        {"Data/Levels/R1/Sky.DDS", "data\\levels\\r1\\sky.dds", "sky.dds"},
        {"data\\models\\textures\\LobbyCube.dds", "data\\models\\textures\\lobbycube.dds", "lobbycube.dds"},
        {"Cube.DDS", "cube.dds", "cube.dds"},
    };
    for (const Case& c : cases)
    {
        // The name is what follows the last separator of the normalised path; "Cube.DDS" has none,
        // so path and name are both cube.dds. Rebinding compares names and loads by path, which is
        // why the two must change together.
        SetEnvironmentMap(c.given);
        EXPECT_EQ(Str(g_CubeMapPath), c.path) << c.given;
        EXPECT_EQ(Str(g_CubeMapName), c.name) << c.given;
    }
}

// Two material sets, the first loaded and the second not; each holds a
// kind-3 entry of the old cube map, and the second one more that already
// carries the new name.
class RebindTest : public ModelTextureTest
{
protected:
    void SetUp() override
    {
        ModelTextureTest::SetUp();
        model.m_fileName = "tank.gam";
        model.m_hasEnvironmentMap = true;
        model.m_loadAllSkins = false;
        model.m_skinsToLoad.insert(0);
        model.m_skins.resize(2);
        hull = device().LoadTexture("data\\models\\tanks\\hull.dds", 2);
        oldCube = device().LoadTexture("data\\models\\textures\\lobbycube.dds", 2);
        // Two entries carry this id and each is released separately, so the reference from the
        // load needs a second beside it.
        device().AddRefTexture(oldCube);
        // The file name equals that of the new map but the folder is r0, not r1, so a comparison
        // by path instead of by name would rebind this entry.
        sky = device().LoadTexture("data\\levels\\r0\\sky.dds", 2);
        model.m_skins[0].resize(1);
        model.m_skins[0][0].textures = {Entry(0, "hull.dds", hull), Entry(3, "lobbycube.dds", oldCube)};
        model.m_skins[1].resize(1);
        model.m_skins[1][0].textures = {Entry(3, "lobbycube.dds", oldCube), Entry(3, "sky.dds", sky)};
        SetEnvironmentMap("Data/Levels/R1/Sky.dds");
        // Drops the set-up calls so that the tests see the rebind's alone.
        device().Log().Clear();
    }
    void TearDown() override
    {
        // Ids are read from the entries rather than from hull, oldCube and sky, because a rebind
        // may have replaced them. An entry may hold -1 by now.
        for (MaterialSet& set : model.m_skins)
            for (ModelMaterial& material : set)
                for (MaterialTexture& texture : material.textures)
                    device().ReleaseTexture(&texture.textureId);
        ModelTextureTest::TearDown();
    }
    static MaterialTexture Entry(int kind, const char* name, int id)
    {
        MaterialTexture t;
        t.kind = kind;
        t.name = name;
        t.textureId = id;
        return t;
    }
    const MaterialTexture& At(int set, int texture) { return model.m_skins[set][0].textures[texture]; }

    AnimatedModel model;
    int hull = -1, oldCube = -1, sky = -1;
};

TEST_F(RebindTest, RenamesChangedEntriesAndReloadsLoadedSetsOnly)
{
    model.RebindEnvironmentMaps();
    const RecordedCall* load = device().Log().Find("LoadTexture");
    ASSERT_NE(load, nullptr);
    std::string id = std::to_string(load->result);
    // Set 0 releases its old cube, then loads by full path with kind 3's four states. Set 1 adds a
    // release alone: its entry is renamed and left at -1. The hull entry is of kind 0 and the last
    // one is already named sky.dds, so neither appears.
    std::vector<std::string> expected = {
        "ReleaseTexture(" + std::to_string(oldCube) + ")",
        "LoadTexture(\"data\\levels\\r1\\sky.dds\", 2) -> " + id,
        "SetTextureState(" + id + ", 3, 3)",
        "SetTextureState(" + id + ", 4, 3)",
        "SetTextureState(" + id + ", 5, 3)",
        "SetTextureState(" + id + ", 0, 4)",
        "ReleaseTexture(" + std::to_string(oldCube) + ")",
    };
    EXPECT_EQ(device().Log().Texts(), expected);
    EXPECT_TRUE(device().Log().Errors().empty());
    EXPECT_EQ(Str(At(0, 0).name), "hull.dds");
    EXPECT_EQ(At(0, 0).textureId, hull);
    EXPECT_EQ(Str(At(0, 1).name), "sky.dds");
    EXPECT_EQ(At(0, 1).textureId, load->result);
    EXPECT_EQ(Str(At(1, 0).name), "sky.dds");
    EXPECT_EQ(At(1, 0).textureId, -1);
    EXPECT_EQ(At(1, 1).textureId, sky);
}

TEST_F(RebindTest, EntriesWithTheCurrentNameMakeNoCall)
{
    model.RebindEnvironmentMaps();
    device().Log().Clear();
    // Every kind-3 entry now carries the current name, including the unloaded one at -1, so a
    // missing texture by itself does not cause a load.
    model.RebindEnvironmentMaps();
    EXPECT_TRUE(device().Log().Calls().empty());
}

TEST_F(RebindTest, AllSetsReloadWhenEverySetIsLoaded)
{
    model.m_loadAllSkins = true;
    model.RebindEnvironmentMaps();
    // One release and one load for each entry with the old name, of which each set has one; the
    // second entry of set 1 already has the new name and is not counted.
    EXPECT_EQ(device().Log().Count("ReleaseTexture"), 2u);
    EXPECT_EQ(device().Log().Count("LoadTexture"), 2u);
    EXPECT_NE(At(1, 0).textureId, -1);
}

TEST_F(RebindTest, NothingWithoutAnEnvironmentMap)
{
    model.m_hasEnvironmentMap = false;
    model.RebindEnvironmentMaps();
    EXPECT_TRUE(device().Log().Calls().empty());
    EXPECT_EQ(Str(At(0, 1).name), "lobbycube.dds");
    EXPECT_EQ(At(0, 1).textureId, oldCube);
}

TEST_F(ModelTextureTest, VerificationModelRenamesWithoutDeviceCalls)
{
    AnimatedModel model;
    model.m_noRenderResources = true;
    model.m_hasEnvironmentMap = true;
    model.m_skins.resize(1);
    model.m_skins[0].resize(1);
    MaterialTexture cube;
    cube.kind = 3;
    cube.name = "lobbycube.dds";
    model.m_skins[0][0].textures.push_back(cube);
    SetEnvironmentMap("data/levels/r1/sky.dds");
    // Renaming goes on without a device, while release and load are skipped, so the id stays -1.
    model.RebindEnvironmentMaps();
    EXPECT_TRUE(device().Log().Calls().empty());
    EXPECT_EQ(Str(model.m_skins[0][0].textures[0].name), "sky.dds");
    EXPECT_EQ(model.m_skins[0][0].textures[0].textureId, -1);
}

}  // namespace
