/*
 * Checks the light a world derives from its level, its weather and its console variables, along
 * with the registration of those variables and of the level object. Most values are computed
 * without loading a level: a test writes level numbers or installs a weather, sets the day phase
 * directly and reads the result. The sun's direction is the exception in needing a call to
 * UpdateSunDirection before the read. Tests about registration build further worlds of their own
 * beside the fixture's.
 */
#include "WorldTestSupport.h"

#include "console/IConsole.h"
#include "core/Client.h"

#include <cmath>

namespace test {
namespace {

// Installs a recording world host for the length of a test. The old one is restored in the
// destructor because worldHost is destroyed before the base class deletes the world.
class WorldSunTest : public WorldTest
{
protected:
    WorldSunTest() : worldHost(&journal) { m_previous = SetWorldHost(&worldHost); }
    ~WorldSunTest() override { SetWorldHost(m_previous); }
    // Writes the weather manager's day time directly, so a phase can be chosen without running any
    // time. Phases 0, 1 and 2 use the rise, day and set heights, and 3 is night.
    void SetPhase(int phase) { world->GetWeatherManager().m_dayTime = phase; }

    RecordingWorldHost worldHost;
    WorldHost* m_previous = nullptr;
};

TEST_F(WorldSunTest, SunDirectionPerDayPhase)
{
    LevelOf().SetNumber("SUN_RISE_ASCENTION", 30);
    LevelOf().SetNumber("SUN_DAY_ASCENTION", 60);
    LevelOf().SetNumber("SUN_SET_ASCENTION", 10);
    LevelOf().SetNumber("SUN_AZIMUTH", 90);
    // Degrees to radians, pi / 180.
    const float d = 0.017453292f;
    struct Case
    {
        int phase;
        float height;
    } cases[] = {{0, 30}, {1, 60}, {2, 10}, {3, 0}};
    for (const Case& c : cases)
    {
        SetPhase(c.phase);
        world->UpdateSunDirection();
        CVector sun = world->GetSunDirection();
        // Azimuth 90: the sun stands over +z, raised by its height.
        EXPECT_NEAR(0.0f, sun.x, 1e-5) << c.phase;
        // The height sets y by its sine, and its cosine is what remains for the horizontal part.
        // At 30 degrees that gives y = 0.5 and z = 0.866; at night it gives 0 and 1.
        EXPECT_NEAR(std::sin(c.height * d), sun.y, 1e-5) << c.phase;
        EXPECT_NEAR(std::cos(c.height * d), sun.z, 1e-5) << c.phase;
        EXPECT_FLOAT_EQ(c.height, world->GetSunHeight()) << c.phase;
        EXPECT_FLOAT_EQ(c.height * d, world->GetSunHeightRadians()) << c.phase;
    }
}

TEST_F(WorldSunTest, AtNightTheSunIsOnTheHorizon)
{
    // The day height is set to show that phase 3 ignores it. With the sun at height 0 only the
    // azimuth counts: x = cos 30 = 0.866 and z = sin 30 = 0.5.
    LevelOf().SetNumber("SUN_DAY_ASCENTION", 60);
    LevelOf().SetNumber("SUN_AZIMUTH", 30);
    SetPhase(3);
    world->UpdateSunDirection();
    CVector sun = world->GetSunDirection();
    EXPECT_NEAR(0.8660254f, sun.x, 1e-5);
    EXPECT_NEAR(0.0f, sun.y, 1e-6);
    EXPECT_NEAR(0.5f, sun.z, 1e-5);
    EXPECT_FLOAT_EQ(30.0f, world->GetSunAzimuth());
}

TEST_F(WorldSunTest, TheAzimuthStartsAt45)
{
    // Read before any UpdateSunDirection, so this is the value a world starts with.
    EXPECT_FLOAT_EQ(45.0f, world->GetSunAzimuth());
}

TEST_F(WorldSunTest, BrightnessPerDayPhase)
{
    // The fifth entry is for phase 4, beyond the four phases of the day, which must give 0 like
    // the night.
    const float expected[] = {0.25f, 1.0f, 0.75f, 0.0f, 0.0f};
    for (int phase = 0; phase < 5; ++phase)
    {
        SetPhase(phase);
        EXPECT_FLOAT_EQ(expected[phase], world->GetDayPhaseBrightness()) << phase;
    }
}

TEST_F(WorldSunTest, ShadowIntensityAndTransparencyFollowTheDayAndTheWeather)
{
    const float expected[] = {0.25f, 1.0f, 0.75f, 0.0f};
    for (int phase = 0; phase < 4; ++phase)
    {
        SetPhase(phase);
        // No weather is installed yet, and the shadow intensity equals the day phase brightness.
        EXPECT_FLOAT_EQ(expected[phase], static_cast<SceneWorld*>(world.get())->GetShadowIntensity()) << phase;
    }
    // The transparencies are 10, 20, 30 and so on by day time, so the 30 expected for phase 2
    // proves that the entry was picked by phase. The manager owns the weather from InstallWeather
    // on.
    Weather* weather = new RecordingWeather(nullptr);
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        weather->m_shadowTransparency[d] = 10.0f * float(d + 1);
    InstallWeather(world->GetWeatherManager(), weather);
    SetPhase(2);
    SceneWorld* scene = world.get();
    EXPECT_FLOAT_EQ(world->GetWeatherManager().GetShadowTransparency(), scene->GetShadowTransparency());
    EXPECT_FLOAT_EQ(30.0f, scene->GetShadowTransparency());
}

TEST_F(WorldSunTest, TheImpostorsAreValidUntilTheLightChanges)
{
    SceneWorld* scene = world.get();
    EXPECT_TRUE(scene->AreImpostorsValid());
    // The flag can be set both ways through the scene interface and holds the last value given.
    scene->SetImpostorsValid(false);
    EXPECT_FALSE(scene->AreImpostorsValid());
    scene->SetImpostorsValid(true);
    EXPECT_TRUE(scene->AreImpostorsValid());
}

TEST_F(WorldSunTest, SunColourFromTheSettings)
{
    // The variables hold percentages of a full value of 3: the defaults 100, 40 and 10 give 3.0,
    // 1.2 and 0.3.
    CVector c = world->GetSunColorFromSettings();
    EXPECT_FLOAT_EQ(3.0f, c.x);
    EXPECT_FLOAT_EQ(1.2f, c.y);
    EXPECT_FLOAT_EQ(0.3f, c.z);
    // Index 4 is sunColorR, the fifth variable in table order, so 50 halves the red from 3.0 to
    // 1.5.
    world->GetVariable(4).SetFromString("50", false);
    EXPECT_FLOAT_EQ(1.5f, world->GetSunColorFromSettings().x);
}

TEST_F(WorldSunTest, TheSixPackedColours)
{
    Weather* weather = new RecordingWeather(nullptr);
    // Each entry gets different red and green values, so a getter that reads the wrong index shows
    // up. The six getters use entries 1 to 6; entry 0 is not among the expected results.
    for (int i = 0; i < 7; ++i)
        weather->m_currentColors[i] = WeatherColor{float(i * 10) + 0.9f, float(i + 1), 200.5f};
    InstallWeather(world->GetWeatherManager(), weather);
    // Components are cut, not rounded: 10.9 is 10, 200.5 is 200 (0xC8).
    EXPECT_EQ(0xFF0A02C8u, world->GetFogColor());
    EXPECT_EQ(0xFF1403C8u, world->GetAmbientColor());
    EXPECT_EQ(0xFF1E04C8u, world->GetDiffuseColor());
    EXPECT_EQ(0xFF2805C8u, world->GetSunColor());
    EXPECT_EQ(0xFF3206C8u, world->GetPlantColor());
    EXPECT_EQ(0xFF3C07C8u, world->GetSpecularColor());
}

// Records the variables registered with and unregistered from it.
class RecordingConsole : public IConsole
{
public:
    void RegisterCommand(const char*, int, ConsoleCommandHandler*) override {}
    void RegisterVariable(ConsoleVar* var, ConsoleVarValidator*) override
    {
        // The value is noted at the moment of registration, so the journal also shows each
        // variable's default.
        calls.push_back(std::string("+") + var->GetName().c_str() + "=" + var->GetText().c_str());
    }
    void UnregisterVariable(ConsoleVar* var) override { calls.push_back(std::string("-") + var->GetName().c_str()); }
    void Init(int, int) override {}
    void Clear() override {}
    void Resize(int, int) override {}
    void PrintF(const CStr&) override {}
    bool RenderAlone() override { return false; }
    void Draw() override {}
    void SetDebug(int) override {}
    void SetDebugLines(int) override {}
    bool DumpToFile(const char*) override { return false; }
    void ScrollUp(int) override {}
    void ScrollDown(int) override {}
    bool IsOpen() override { return false; }
    bool Toggle(bool) override { return false; }
    bool ToggleOpen() override { return false; }
    void SetScreenSize(float) override {}
    int InputLine(const CStr&) override { return 0; }
    void executeCommand(const CStr&) override {}
    int LoadConfig(const CStr&) override { return 0; }
    int SaveConfig(const CStr&) override { return 0; }
    int HandleMessage(const AppMessage&) override { return 0; }

    std::vector<std::string> calls;
};

TEST_F(WorldSunTest, TheEightVariablesComeAndGoInTableOrder)
{
    Client* client = g_Kernel->GetClient();
    RecordingConsole console;
    IConsole* previous = client->m_console;
    // The console is swapped only around the inner scope, in which the other world is both made
    // and destroyed, so its registrations and removals all land in this record.
    client->m_console = &console;
    {
        World other(new RecordingLandscape(nullptr));
    }
    client->m_console = previous;
    // Only the world's own variables (the scene graph has one of its own).
    std::vector<std::string> calls;
    for (const std::string& call : console.calls)
        if (call.find("lockVis") == std::string::npos)
            calls.push_back(call);
    // Removal runs in the same order as registration, not in reverse.
    std::vector<std::string> expected = {"+lsIC=50",      "+lsOC=50",      "+skyIC=50",     "+skyOC=50",
                                         "+sunColorR=100", "+sunColorG=40", "+sunColorB=10", "+lsFogStart=70",
                                         "-lsIC",          "-lsOC",         "-skyIC",        "-skyOC",
                                         "-sunColorR",     "-sunColorG",    "-sunColorB",    "-lsFogStart"};
    EXPECT_EQ(expected, calls);
}

TEST_F(WorldSunTest, EachNewWorldsLevelIsTheCurrentOne)
{
    {
        World first(new RecordingLandscape(nullptr));
        ASSERT_NE(nullptr, first.GetLevel());
        EXPECT_STREQ("Level", first.GetLevel()->GetClassName());
        // The name now leads to this level, although the fixture's world has one of its own that
        // was made earlier.
        EXPECT_EQ(first.GetLevel(), g_Kernel->FindObject("CurrentLevel"));
        {
            World second(new RecordingLandscape(nullptr));
            EXPECT_EQ(second.GetLevel(), g_Kernel->FindObject("CurrentLevel"));
            EXPECT_NE(first.GetLevel(), second.GetLevel());
        }
        // The second world's level went with it.
        EXPECT_EQ(nullptr, g_Kernel->FindObject("CurrentLevel"));
    }
    EXPECT_EQ(nullptr, g_Kernel->FindObject("CurrentLevel"));
}

}  // namespace
}  // namespace test
