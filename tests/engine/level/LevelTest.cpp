/*
 * Checks how a level's description is loaded from XML, filled up with defaults and saved again,
 * and what happens when a file fails. The tests reach the values by key through the level's text,
 * number and colour getters, while the camera travels in a separate record that may be null. Input
 * is either a prepared file or a small one written to a temporary folder, and saved files are
 * compared as "SECTION/KEY=value" entries. The last argument of LoadDescription keeps the load
 * quiet; without it, progress goes to the server host.
 */
#include "LevelTestSupport.h"

#include "core/CameraProperties.h"
#include "core/Kernel.h"
#include "models/ModelTextures.h"
#include "script/ScriptServer.h"
#include "support/CommaLocale.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <algorithm>

namespace {

using test::DescriptionEntries;
using test::LevelData;

// The class is registered for each test and unregistered after it, when the test's own levels are
// already gone. Creating a level by class name through the kernel depends on this.
class LevelTest : public ::testing::Test
{
protected:
    LevelTest() { RegisterLevelClass(); }
    ~LevelTest() override { g_Kernel->UnregisterClass(Level::GetStaticClass()); }

    // Despite the parameter's name, keys takes whole sections, as Section builds them, and they go
    // straight under the root element.
    std::string Write(const std::string& name, const std::string& keys)
    {
        std::string path = m_temp.file(name);
        test::WriteFile(path, "<?xml version=\"1.0\" ?>\n<Ini>\n" + keys + "</Ini>\n");
        return path;
    }
    static std::string Section(const std::string& name, const std::string& keys)
    {
        return "<Section name=\"" + name + "\">" + keys + "</Section>\n";
    }
    // Name and value go in unescaped, so they must not hold characters that are markup in XML.
    static std::string Key(const std::string& name, const std::string& value)
    {
        return "<Key name=\"" + name + "\">" + value + "</Key>";
    }
    std::string Temp(const std::string& name) const { return m_temp.file(name); }

    test::TempDir m_temp;
};

// Gives a float the three decimals that the file stores. A value that went through a file may
// differ from the original beyond them, so both sides are compared in this form.
std::string Fixed(float value)
{
    char text[64];
    snprintf(text, sizeof text, "%.3f", double(value));
    return text;
}

TEST_F(LevelTest, ADescriptionWithOnlyTheSizeTakesTheOnLoadColumn)
{
    Level level;
    // Float keys without a default keep what they held.
    level.SetNumber("WATERABSRED", 0.25f);
    level.SetNumber("SUN_AZIMUTH_SPEED", 3);
    level.SetNumber("ENV_SKY_SCALE_S", 0.5f);
    CameraProperties camera;
    camera.WorldOrigin = CVector(1, 2, 3);
    camera.RotPitch = 7;
    // The file gives only the size, so whatever is found below is either a default, a value worked
    // out from the size, or something set before the call.
    ASSERT_TRUE(level.LoadDescription(LevelData("only_size.xml").c_str(), &camera, true));

    EXPECT_EQ(8, level.GetLevelSize());
    // The upper safe bounds follow from the size: 8 * 128 - 40 = 984. The three keys preset above
    // have no default and keep their values.
    const struct
    {
        const char* key;
        float value;
    } numbers[] = {
        {"MINSAFEX", 40},   {"MINSAFEY", 40},       {"MAXSAFEX", 984},         {"MAXSAFEY", 984},
        {"MAXHEIGHT", 2500}, {"SKYDOMEDIVIDER", 8},   {"SUN_AZIMUTH", 45},       {"SUN_DAY_ASCENTION", 90},
        {"SUN_RISE_ASCENTION", 53}, {"SUN_SET_ASCENTION", 127}, {"ENV_SKY_SCROLL_SPEED", 1},
        {"ENV_SKY_ROTATE_SPEED", 1}, {"WATERABSRED", 0.25f}, {"SUN_AZIMUTH_SPEED", 3},
        {"ENV_SKY_SCALE_S", 0.5f},  {"WATERLEVEL", 0},       {"BASEWATERLEVEL", 0},     {"PASSMAPCELLSIZE", 0},
    };
    for (const auto& n : numbers)
        EXPECT_FLOAT_EQ(n.value, level.GetNumber(n.key)) << n.key;
    // A tint that the file leaves out becomes opaque white.
    EXPECT_EQ(0xFFFFFFFFu, level.GetColor("REFLECTIONTINT"));
    EXPECT_EQ(0xFFFFFFFFu, level.GetColor("REFRACTIONTINT"));

    const struct
    {
        const char* key;
        const char* text;
    } texts[] = {
        {"WEATHERDETAIL", "WeatherDetail.xml"},
        {"WEATHERTYPE", ""},
        {"PATH", ""},
        {"CAMERAMAP", "cameraMap.raw"},
        {"COLORMAP", "colormap.raw"},
        {"CLIFFMAP", "level.cliff"},
        {"CLIFFSET", ""},
        {"ROADSET", "Roads.xml"},
        {"ROADMAP", "roadMap.xml"},
        {"WAYPOINTS", "Ways.xml"},
        {"BEACHSETS", "Beachsets.xml"},
        {"SHORELINE", "ShoreLine.bin"},
        {"NORMALMAP", "NormalMap.bin"},
        {"CUBEMAP", "data/models/textures/lobbycube.dds"},
        {"SERVEREXTERNALPATHS", "external_paths.xml"},
        {"STATICOBSTACLES", "static_obstacles.xml"},
        {"PLAYERPASSMAP", "player_passmap.bin"},
        {"MODELNAMES", "data\\if\\diz\\model_names.xml"},
        {"OBJECTNAMES", "object_names.xml"},
        {"WATERSMALLTEX", "WaterSm.tga"},
        {"WATERBIGTEX", "Water.tga"},
        {"SERVERS", ""},
        {"TILES", ""},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(t.text, level.GetText(t.key).c_str()) << t.key;
    // The camera keys have no defaults: the record keeps its values.
    EXPECT_EQ(1, camera.WorldOrigin.x);
    EXPECT_EQ(3, camera.WorldOrigin.z);
    EXPECT_EQ(7, camera.RotPitch);
}

TEST_F(LevelTest, MissingOrUnreadableFloatsKeepTheirValueAndBaseWaterFollowsTheWater)
{
    std::string path = Write("water.xml", Section("LEVEL", Key("LEVELSIZE", "2") + Key("WATERLEVEL", "12.5") +
                                                               Key("WATERABSGREEN", "lots") +
                                                               Key("MINSAFEX", "wide") + Key("MAXSAFEY", "") +
                                                               Key("ENV_SKY_ROTATE_SPEED", "0")));
    Level level;
    // Has no default, so the unreadable "lots" leaves it at 0.75. MINSAFEX does have one, and
    // "wide" sends it back to 40.
    level.SetNumber("WATERABSGREEN", 0.75f);
    ASSERT_TRUE(level.LoadDescription(path.c_str(), nullptr, true));
    EXPECT_FLOAT_EQ(12.5f, level.GetNumber("WATERLEVEL"));
    // The file has no BASEWATERLEVEL, so it takes the 12.5 read for WATERLEVEL.
    EXPECT_FLOAT_EQ(12.5f, level.GetNumber("BASEWATERLEVEL"));
    EXPECT_FLOAT_EQ(0.75f, level.GetNumber("WATERABSGREEN"));
    EXPECT_FLOAT_EQ(40, level.GetNumber("MINSAFEX"));   // not a number: the default
    // 2 * 128 - 40 = 216.
    EXPECT_FLOAT_EQ(216, level.GetNumber("MAXSAFEY"));  // empty: from the size
    // The file says 0, but for this key a zero counts as no value and the default 1 takes its
    // place.
    EXPECT_FLOAT_EQ(1, level.GetNumber("ENV_SKY_ROTATE_SPEED"));
}

TEST_F(LevelTest, ANewLevelSavesAsTheGoldenFileAndLoadsBackItsValues)
{
    Level level;
    CameraProperties camera;
    // Fills the level and the camera together. The two camera values below are spot checks; the
    // golden file covers the rest of what is saved.
    ASSERT_TRUE(level.InitDefaults(&camera, 4));
    EXPECT_FLOAT_EQ(54.348f, camera.WorldOrigin.x);
    EXPECT_FLOAT_EQ(-3.934f, camera.RotYaw);
    std::string path = Temp("new.xml");
    ASSERT_TRUE(level.SaveDescription(path.c_str(), &camera));
    std::vector<std::string> golden = DescriptionEntries(LevelData("new_level_4.xml"));
    // With an empty list the loop further down would check nothing and still pass.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, DescriptionEntries(path));

    Level again;
    CameraProperties loaded;
    ASSERT_TRUE(again.LoadDescription(path.c_str(), &loaded, true));
    for (const std::string& entry : golden)
    {
        // Splits an entry at its first slash and its equals sign. In "LEVEL/WATERLEVEL=12.625" the
        // section is 5 long, so the key starts at 6 and has 16 - 5 - 1 = 10 characters.
        std::string section = entry.substr(0, entry.find('/'));
        std::string key = entry.substr(section.size() + 1, entry.find('=') - section.size() - 1);
        // The illumination keys are not read back, and the camera keys live in the camera record,
        // which is checked after the loop.
        if (section == "ILLUMINATION" || section == "CAMERA")
            continue;
        SCOPED_TRACE(key);
        // Empty texts come back as their On-load defaults.
        if (!level.GetText(key.c_str()).empty())
        {
            // Adding an empty std::string turns the text into one that the test macro can compare
            // by content and print.
            EXPECT_EQ(level.GetText(key.c_str()).c_str() + std::string(),
                      again.GetText(key.c_str()).c_str() + std::string());
        }
        // Works for empty texts too, since both sides then answer with the same default.
        EXPECT_EQ(level.GetTextOrDefault(key.c_str()).c_str() + std::string(),
                  again.GetTextOrDefault(key.c_str()).c_str() + std::string());
        // Every remaining key is asked for as text and as a number, so the loop needs no table of
        // which key is which.
        EXPECT_EQ(Fixed(level.GetNumber(key.c_str())), Fixed(again.GetNumber(key.c_str())));
        if (key.find("TINT") != std::string::npos)
        {
            // The file holds no alpha and reading sets it to full, so the original gets full alpha
            // before the two are compared.
            EXPECT_EQ(level.GetColor(key.c_str()) | 0xFF000000u, again.GetColor(key.c_str()));
        }
    }
    EXPECT_EQ(Fixed(camera.WorldOrigin.y), Fixed(loaded.WorldOrigin.y));
    EXPECT_EQ(Fixed(camera.RotPitch), Fixed(loaded.RotPitch));
}

TEST_F(LevelTest, TheIlluminationSectionIsWrittenButNotReadBack)
{
    // There is no LEVEL section at all, and the load still succeeds. The values stay at the zeros
    // of a new level, not the 1 2 3 and 5 of the file.
    std::string path = Write("lit.xml", Section("ILLUMINATION", Key("FOG_COLOR", "1 2 3") + Key("LS_TFACTOR", "5")));
    Level level;
    ASSERT_TRUE(level.LoadDescription(path.c_str(), nullptr, true));
    EXPECT_EQ(0u, level.GetColor("FOG_COLOR"));
    EXPECT_EQ(0, level.GetNumber("LS_TFACTOR"));
}

TEST_F(LevelTest, AColourReadsWithFullAlphaAndIsWrittenWithoutIt)
{
    Level level;
    ASSERT_TRUE(level.LoadDescription(LevelData("tint.xml").c_str(), nullptr, true));
    // The bytes 0A, 14 and 1E are the 10, 20 and 30 expected in the saved entry below, and FF is
    // the alpha that reading adds.
    EXPECT_EQ(0xFF0A141Eu, level.GetColor("REFLECTIONTINT"));
    std::string path = Temp("tint.xml");
    ASSERT_TRUE(level.SaveDescription(path.c_str(), nullptr));
    std::vector<std::string> entries = DescriptionEntries(path);
    EXPECT_EQ(1, std::count(entries.begin(), entries.end(), "LEVEL/REFLECTIONTINT=10 20 30"));
}

TEST_F(LevelTest, BackdropFacesAreReadAndWrittenOnlyForSkyTypeZero)
{
    // Runs parallel to the file names below: the same index means the same face in both.
    const char* faces[] = {"X_POS", "X_NEG", "Y_POS", "Y_NEG", "Z_POS", "Z_NEG"};
    const char* files[] = {"bx+.tga", "bx-.tga", "by+.tga", "by-.tga", "bz+.tga", "bz-.tga"};

    Level sky;
    ASSERT_TRUE(sky.LoadDescription(LevelData("tint.xml").c_str(), nullptr, true));
    EXPECT_STREQ("", sky.GetText("ENV_BDROP_X_POS").c_str());
    // Sets a face in memory, so that its absence from the saved file shows that it was left out
    // and not merely empty.
    sky.SetText("ENV_BDROP_Y_POS", CStr("set.tga"));
    ASSERT_TRUE(sky.SaveDescription(Temp("sky.xml").c_str(), nullptr));
    for (const std::string& entry : DescriptionEntries(Temp("sky.xml")))
        EXPECT_EQ(std::string::npos, entry.find("ENV_BDROP_")) << entry;

    Level backdrop;
    ASSERT_TRUE(backdrop.LoadDescription(LevelData("backdrop.xml").c_str(), nullptr, true));
    ASSERT_TRUE(backdrop.SaveDescription(Temp("backdrop.xml").c_str(), nullptr));
    std::vector<std::string> written;
    for (const std::string& entry : DescriptionEntries(Temp("backdrop.xml")))
        if (entry.find("ENV_BDROP_") != std::string::npos)
            written.push_back(entry);
    // Saved in the sky faces' order: Z, Y, X, positive first.
    const int saveOrder[] = {4, 5, 2, 3, 0, 1};
    // Stops the test on a wrong count, because the loop below indexes six entries.
    ASSERT_EQ(6u, written.size());
    for (int i = 0; i < 6; ++i)
    {
        // For i = 0 the face is 4, so the first saved entry has to be Z_POS with "bz+.tga".
        int face = saveOrder[i];
        std::string key = std::string("ENV_BDROP_") + faces[face];
        EXPECT_STREQ(files[face], backdrop.GetText(key.c_str()).c_str());
        EXPECT_EQ("LEVEL/" + key + "=" + files[face], written[i]);
    }
}

TEST_F(LevelTest, AFileThatDoesNotOpenOrParseChangesNothing)
{
    const struct
    {
        std::string path;
        std::string message;
    } cases[] = {
        {Temp("none.xml"), "Error: could't open " + Temp("none.xml") + " file"},
        {LevelData("broken.xml"), "Error: Parse error file " + LevelData("broken.xml") + " err "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        Level level;
        CameraProperties camera;
        // The level and the camera start with recognisable content, a size of 3 and a roll of 9,
        // so that even a partial reset by the failed load would show.
        level.InitDefaults(&camera, 3);
        camera.RotRoll = 9;
        test::ProgressHost host;
        ServerHost* previous = SetServerHost(&host);
        test::KernelLog log;
        // Progress is allowed here, yet none may be recorded: it is reported only once the file
        // has opened and parsed.
        EXPECT_FALSE(level.LoadDescription(c.path.c_str(), &camera, false));
        SetServerHost(previous);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(host.progress.empty());
        EXPECT_EQ(3, level.GetLevelSize());
        EXPECT_STREQ("Untitled", level.GetLevelName().c_str());
        // Still the value for size 3: 3 * 128 - 40 = 344.
        EXPECT_FLOAT_EQ(344, level.GetNumber("MAXSAFEX"));
        EXPECT_EQ(9, camera.RotRoll);
    }
}

TEST_F(LevelTest, LoadingProgressShowsOnceAtZeroUnlessQuiet)
{
    test::ProgressHost host;
    ServerHost* previous = SetServerHost(&host);
    Level level;
    ASSERT_TRUE(level.LoadDescription(LevelData("only_size.xml").c_str(), nullptr, true));
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(host.strings.empty());
    ASSERT_TRUE(level.LoadDescription(LevelData("only_size.xml").c_str(), nullptr, false));
    SetServerHost(previous);
    // The load that is not quiet asks the host for one string and reports it once, with progress
    // 0. The lists were empty after the quiet load, so both entries come from the second one.
    EXPECT_EQ(std::vector<std::string>{"0 <LoadingDots>"}, host.progress);
    EXPECT_EQ(std::vector<std::string>{"LoadingDots"}, host.strings);
}

TEST_F(LevelTest, ASaveThatCannotBeWrittenAnswersFalseAndKeepsTheOldFile)
{
    Level level;
    level.InitDefaults(nullptr, 2);
    // The folder does not exist, so the save already fails when it opens its file.
    std::string unreachable = Temp("no such folder/level.xml");
    test::KernelLog log;
    EXPECT_FALSE(level.SaveDescription(unreachable.c_str(), nullptr));
    EXPECT_TRUE(log.Contains("Error: could't open" + unreachable + " file"));

    // The two later stages at which a save can fail. Both must report the name of the target file
    // and leave its old content alone.
    const struct
    {
        FileCall call;
        const char* message;
    } faults[] = {
        {FILECALL_WRITE, "Error: could't write "},
        {FILECALL_CLOSE, "Error: could't close "},
    };
    std::string old = Temp("kept.xml");
    for (const auto& f : faults)
    {
        test::WriteFile(old, "old bytes");
        // A new log for each round, so that a message from the round before cannot satisfy the
        // check.
        test::KernelLog since;
        {
            test::FileFault fault(f.call, "~pv", ERROR_DISK_FULL);
            EXPECT_FALSE(level.SaveDescription(old.c_str(), nullptr)) << f.message;
            // Proves that the injected failure was really met. Otherwise the save could have
            // answered false for some other reason.
            EXPECT_LT(0, fault.Hits());
        }
        EXPECT_TRUE(since.Contains(f.message + old + " file"));
        // Read after the inner block has ended, so the fault no longer affects file access.
        EXPECT_EQ("old bytes", test::ReadFile(old));
    }
    // The same path can be saved once the fault is gone, so a failed attempt leaves nothing behind
    // that blocks the next.
    ASSERT_TRUE(level.SaveDescription(old.c_str(), nullptr));
    EXPECT_NE("old bytes", test::ReadFile(old));
}

TEST_F(LevelTest, NumbersKeepTheirPointUnderACommaLocale)
{
    Level level;
    CameraProperties camera;
    level.InitDefaults(&camera, 4);
    // 12.625 is exact both in binary and in three decimals, so the saved text can be compared
    // literally.
    level.SetNumber("WATERLEVEL", 12.625f);
    camera.RotYaw = -1.5f;
    std::string path = Temp("comma.xml");
    Level again;
    CameraProperties loaded;
    {
        // Covers both the save and the load, and ends with the block, before the file is examined.
        test::CommaLocale comma;
        ASSERT_TRUE(comma.active()) << comma.why();
        ASSERT_TRUE(level.SaveDescription(path.c_str(), &camera));
        ASSERT_TRUE(again.LoadDescription(path.c_str(), &loaded, true));
    }
    std::vector<std::string> entries = DescriptionEntries(path);
    // The text is checked as well as the loaded values: if writing and reading both used a comma,
    // the round trip would still agree.
    EXPECT_EQ(1, std::count(entries.begin(), entries.end(), "LEVEL/WATERLEVEL=12.625"));
    EXPECT_EQ(1, std::count(entries.begin(), entries.end(), "LEVEL/ENV_SKY_SCALE_S=0.800"));
    EXPECT_FLOAT_EQ(12.625f, again.GetNumber("WATERLEVEL"));
    EXPECT_FLOAT_EQ(0.8f, again.GetNumber("ENV_SKY_SCALE_S"));
    EXPECT_FLOAT_EQ(-1.5f, loaded.RotYaw);
    EXPECT_FLOAT_EQ(354.97f, loaded.WorldOrigin.z);
}

TEST_F(LevelTest, LoadAndNewLevelSetTheEnvironmentCubeMap)
{
    std::string path = Write("cube.xml", Section("LEVEL", Key("CUBEMAP", "Data\\Models\\Textures\\Sky.DDS")));
    Level level;
    ASSERT_TRUE(level.LoadDescription(path.c_str(), nullptr, true));
    // The global path takes the value from the file in lower case and keeps its backslashes.
    EXPECT_STREQ("data\\models\\textures\\sky.dds", g_CubeMapPath.c_str());
    level.InitDefaults(nullptr, 1);
    // It is shared by all levels and not tied to the last load, so setting up a new level replaces
    // it with the default map.
    EXPECT_STREQ("data\\models\\textures\\lobbycube.dds", g_CubeMapPath.c_str());
}

TEST_F(LevelTest, ScriptsAskTheLevelForItsSizeAndName)
{
    Level* level = static_cast<Level*>(g_Kernel->New("Level"));
    ASSERT_NE(nullptr, level);
    level->InitDefaults(nullptr, 6);
    // Scripts find the level by this name. It has to be unregistered before the level is deleted,
    // or the name would lead to a deleted object.
    g_Kernel->RegisterObject(level, "TestLevel");
    ScriptServer* server = g_Kernel->GetScriptServer();
    ASSERT_EQ(0, server->ExecuteString("size = GET_GLOBAL_OBJECT('TestLevel'):GetLandSize() "
                                       "name = GET_GLOBAL_OBJECT('TestLevel'):GetLevelName()",
                                       "test"));
    // A second call can check size and name because the first stored them as script globals. A
    // failed assert inside the script makes the result differ from 0.
    ASSERT_EQ(0, server->ExecuteString("assert(size == 6) assert(name == 'Untitled')", "test"));
    g_Kernel->UnregisterObject("TestLevel");
    delete level;
}

TEST_F(LevelTest, FilePathsJoinTheFolderWithABackslashAndACloneIsBlank)
{
    std::string path = Write("folder.xml", Section("LEVEL", Key("PATH", "data\\maps\\town") + Key("LEVELSIZE", "5")));
    Level level;
    ASSERT_TRUE(level.LoadDescription(path.c_str(), nullptr, true));
    EXPECT_STREQ("data\\maps\\town\\world.xml", level.MakeFilePath("world.xml").c_str());
    // Clone hands over a new object, which the pointer deletes at the end of the test.
    std::unique_ptr<Object> copy(level.Clone());
    Level* clone = dynamic_cast<Level*>(copy.get());
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(0, clone->GetLevelSize());
    EXPECT_STREQ("", clone->GetPath().c_str());
    // Even the default "cameraMap.raw" is missing, since defaults come from loading a description
    // and a clone has loaded none.
    EXPECT_STREQ("", clone->GetText("CAMERAMAP").c_str());
    // A blank level is not zero throughout: this key starts at 1, while MAXHEIGHT is 0 until a
    // load gives it 2500.
    EXPECT_EQ(1, clone->GetInt("PASSMAPCELLSIZE"));
    EXPECT_EQ(0, clone->GetNumber("MAXHEIGHT"));
}

}  // namespace
