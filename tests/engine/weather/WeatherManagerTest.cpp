// The weather manager: the level's allowed weathers, the day time, the
// current weather by index and name, the state element, saving, a second
// load, and the getters without a weather.
#include "WeatherTestSupport.h"

#include "particles/ParticleForces.h"
#include "particles/ParticleSystemInstance.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <algorithm>

namespace {

using test::WeatherData;

class Manager : public test::WeatherTest
{
protected:
    // Keeps the order of the active list, because that order is what the index passed to
    // SetCurrentWeather refers to: here 0 is Clear and 1 is Storm.
    std::vector<std::string> ActiveNames(const WeatherManager& m)
    {
        std::vector<std::string> names;
        for (Weather* w : m.m_activeWeathers)
            names.push_back(w->GetName().c_str());
        return names;
    }
    size_t CountLines(const test::KernelLog& log, const std::string& text)
    {
        std::vector<std::string> lines = log.Since();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
};

TEST_F(Manager, TheDetailFileSelectsTheLevelsWeathersAndTheirTextures)
{
    test::KernelLog log;
    WeatherManager m;
    // Weather.xml defines five weathers, and the WeatherDetail.xml in the level folder narrows
    // them to the two expected here. The host's folder must therefore be set before Load runs, and
    // LoadFixture does both in that order.
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_EQ(ActiveNames(m), (std::vector<std::string>{"Clear", "Storm"}));
    EXPECT_EQ(m.GetWeatherCount(), 2);
    EXPECT_FALSE(log.Contains("There are no active weather"));
    ASSERT_TRUE(m.GetCurrentWeather());
    Weather* clear = m.m_activeWeathers[0];
    EXPECT_STREQ(clear->GetLightmapTexture(WEATHER_DAY).c_str(), "lm_day.dds");
    EXPECT_STREQ(clear->GetCloudsTexture(WEATHER_NIGHT).c_str(), "clouds_night.dds");
    EXPECT_STREQ(clear->GetCloudsTexture(WEATHER_SUNSET).c_str(), "LoadMe.txt");  // "dusk" is no day time
    EXPECT_STREQ(m.m_activeWeathers[1]->GetLightmapTexture(WEATHER_DAY).c_str(), "LoadMe.txt");
    // The starts in whole seconds and the stars texture.
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(WEATHER_SUNRISE), 21600.0f);
    // Starts are written in hours and answered in seconds: 6 * 3600 = 21600 and 21 * 3600 = 75600.
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(WEATHER_NIGHT), 75600.0f);
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(4), 0.0f);
    EXPECT_STREQ(host.device.GetTextureName(m.m_starsTextureId), "data\\weatherTexs\\stars.dds");
    m.Shutdown();
}

// A level without a usable detail file still loads. The manager falls back to the full set of five
// weathers and picks a current one, so the level is not left without weather.
TEST_F(Manager, ADetailFileThatCannotBeReadOrNamesNoKnownWeatherLeavesAllWeathers)
{
    struct Case
    {
        const char* level;
        const char* line;
    };
    // A null line skips the check for a read error: the file in strangers/ is there, but its
    // weather name does not match, since names are compared with their case.
    const Case cases[] = {
        {"missing/", "Error:WeatherManager can't read file: "},
        {"strangers/", nullptr},  // "clear" is not "Clear"
    };
    for (const Case& c : cases)
    {
        test::KernelLog log;
        WeatherManager m;
        ASSERT_TRUE(LoadFixture(m, c.level)) << c.level;
        if (c.line)
        {
            EXPECT_TRUE(log.Contains(c.line + WeatherData(c.level) + "WeatherDetail.xml")) << c.level;
        }
        EXPECT_TRUE(log.Contains("There are no active weather!!!! Check WeatherDetail.xml!!!")) << c.level;
        EXPECT_EQ(m.GetWeatherCount(), 5) << c.level;
        EXPECT_TRUE(m.GetCurrentWeather()) << c.level;
        m.Shutdown();
    }
}

// Three ways to fail, each with its own message: a missing file, a readable file with another
// root, and one that does not parse. The manager then stays empty but can still be called.
TEST_F(Manager, AWeatherFileThatCannotBeReadOrHasNoRootFails)
{
    test::TempDir dir;
    test::WriteFile(dir.file("other.xml"), "<?xml version=\"1.0\" ?>\n<Climate />\n");
    test::WriteFile(dir.file("broken.xml"), "<Weather><WeatherItem></Weather>");
    struct Case
    {
        std::string file;
        std::string line;
    };
    const Case cases[] = {
        {dir.file("none.xml"), "Error:WeatherManager can't read file: " + dir.file("none.xml")},
        {dir.file("other.xml"), "Error: WeatherManager can't find Root node in " + dir.file("other.xml")},
        {dir.file("broken.xml"), "WeatherManager: error in parsing: " + dir.file("broken.xml") + " ("},
    };
    for (const Case& c : cases)
    {
        test::KernelLog log;
        WeatherManager m;
        EXPECT_FALSE(m.Load(c.file.c_str())) << c.file;
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        EXPECT_EQ(m.GetWeatherCount(), 0);
        EXPECT_FALSE(m.InitForLevel());
        EXPECT_FALSE(m.UpdateEffects());
    }
}

// The hours are multiplied by 3600 and turned into whole seconds. Converting a float outside the
// int range to int is undefined in C++, so the value has to be clamped first. NaN fits no range
// and becomes 0, while 0.5 gives 1800.
TEST_F(Manager, DayTimeStartsOutsideTheIntRangeAreHeldToIt)
{
    test::TempDir dir;
    test::WriteFile(dir.file("w.xml"), "<Weather><WeatherCommonSets sunriseTime=\"1e30\" dayTime=\"-1e30\" "
                                       "sunsetTime=\"nan\" nightTime=\"0.5\" /></Weather>");
    WeatherManager m;
    ASSERT_TRUE(m.Load(dir.file("w.xml").c_str()));
    // 2147483647 has no exact float: the literal rounds up to 2147483648, so this compares the
    // largest int after its conversion to float.
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(WEATHER_SUNRISE), 2147483647.0f);
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(WEATHER_DAY), -2147483648.0f);
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(WEATHER_SUNSET), 0.0f);
    EXPECT_FLOAT_EQ(m.GetDayTimeStart(WEATHER_NIGHT), 1800.0f);
    EXPECT_EQ(m.GetWeatherCount(), 0);
    m.Shutdown();
}

// A day time lasts from its start to the next one's, with the starts at 6, 9, 19 and 21 o'clock. A
// time equal to a start already belongs to the new day time, as 9:00 gives 1. Times before the
// first start wrap round to night: 5:59 is 21540 seconds, less than 21600, so it gives 3.
TEST_F(Manager, TheGameClockPicksTheDayTime)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    struct Case
    {
        int hour, minute, dayTime;
    };
    const Case cases[] = {{21, 30, 3}, {5, 59, 3}, {6, 0, 0}, {8, 59, 0}, {9, 0, 1}, {19, 0, 2}, {20, 59, 2}, {21, 0, 3}};
    for (const Case& c : cases)
    {
        weather.hour = c.hour;
        weather.minute = c.minute;
        ASSERT_TRUE(m.InitForLevel());
        EXPECT_EQ(m.GetDayTime(), c.dayTime) << c.hour << ":" << c.minute;
    }
    m.Shutdown();
}

TEST_F(Manager, InitForLevelAppliesTheColoursTexturesAndPostEffectOfTheDayTime)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetWeatherByName("Clear");
    weather.hour = 10;
    weather.calls.clear();
    host.device.Log().Clear();
    // Ten o'clock falls in the day, which starts at 9. The recording host answers false to
    // SetPostEffect, and InitForLevel must succeed all the same.
    ASSERT_TRUE(m.InitForLevel());
    EXPECT_EQ(m.GetColor(WEATHER_COLOR_FOG), 0xFF646E78u);  // 100 110 120
    EXPECT_EQ(weather.calls, (std::vector<std::string>{"UpdateSunDirection", "SwitchLightsByDayTime",
                                                       "SetLightmapTexture " + WeatherData("level/") + "lm_day.dds",
                                                       "ResetPostEffect", "SetPostEffect NoEffect"}));
    EXPECT_STREQ(host.device.GetTextureName(m.m_cloudsTextureId), "data\\weatherTexs\\clouds_day.dds");
    int states = 0;
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "SetTextureState" && call.Int(0) == m.m_cloudsTextureId)
        {
            // The first matching call must set state 3 and the second one state 4. The counter is
            // checked again after the loop, since a loop that found no call would pass without
            // testing anything.
            int state = ++states == 1 ? 3 : 4;
            EXPECT_EQ(call.ToString(), StrFormat("SetTextureState(%d, %d, 1)", m.m_cloudsTextureId, state).c_str());
        }
    EXPECT_EQ(states, 2);
    // In edit mode the post effect stays as it is.
    m.SetEditMode(true);
    weather.calls.clear();
    ASSERT_TRUE(m.InitForLevel());
    EXPECT_EQ(std::count(weather.calls.begin(), weather.calls.end(), "ResetPostEffect"), 0);
    m.Shutdown();
}

TEST_F(Manager, SwitchingWeathersSetsTheTexturesFlagOnlyForTheSameWeather)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetCurrentWeather(0);
    // After the first call weather 0 is current whatever Load chose, so this one is surely a
    // repeat. A repeat sets the flag, while a real switch clears it.
    m.SetCurrentWeather(0);
    EXPECT_TRUE(weather.texturesFlag);
    m.SetCurrentWeather(1);
    EXPECT_FALSE(weather.texturesFlag);
    EXPECT_STREQ(m.GetCurrentWeather()->GetName().c_str(), "Storm");
    m.SetCurrentWeather(2);  // only two are active: nothing changes
    EXPECT_STREQ(m.GetCurrentWeather()->GetName().c_str(), "Storm");
    m.Shutdown();
}

// LoadState handles the two attributes apart: a bad name leaves the current weather but the day
// time is still taken over, and a bad day time is replaced by 0 but the name still applies.
TEST_F(Manager, AnUnknownWeatherNameIsLoggedTwiceAndItsDayTimeStillApplies)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetWeatherByName("Clear");
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> state(doc->CreateNode(XML_NODE_ELEMENT, "State"));
    state->SetAttribute("WeatherName", "Nope");
    state->SetAttribute("DayTime", "2");
    test::KernelLog log;
    m.LoadState(doc.get(), state.get());
    EXPECT_EQ(CountLines(log, "Weather with name 'Nope' doesn't exists!!!"), 2u);
    EXPECT_STREQ(m.GetCurrentWeather()->GetName().c_str(), "Clear");
    EXPECT_EQ(m.GetDayTime(), 2);
    EXPECT_EQ(m.GetColor(WEATHER_COLOR_SKY), 0xFF5A3C1Eu);  // sunset 90 60 30

    state->SetAttribute("WeatherName", "Storm");
    state->SetAttribute("DayTime", "7");
    test::KernelLog second;
    m.LoadState(doc.get(), state.get());
    EXPECT_STREQ(m.GetCurrentWeather()->GetName().c_str(), "Storm");
    EXPECT_EQ(m.GetDayTime(), 0);
    EXPECT_TRUE(second.Contains("DayTime 7"));

    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "Saved"));
    // What is saved is the corrected day time, 0, and not the 7 that was read, so the bad value
    // does not outlive the load.
    m.SaveState(saved.get());
    EXPECT_STREQ(saved->GetAttribute("WeatherName"), "Storm");
    EXPECT_STREQ(saved->GetAttribute("DayTime"), "0");
    m.Shutdown();
}

TEST_F(Manager, SaveWritesHoursAndAFailedSaveKeepsTheOldFile)
{
    test::TempDir dir;
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    // The setter answers the start it replaces, 21600, and not the new 23400; the new one shows as
    // 6.500 hours in the saved file.
    EXPECT_FLOAT_EQ(m.SetDayTimeStart(WEATHER_SUNRISE, 6.5f * 3600.0f), 21600.0f);
    ASSERT_TRUE(m.Save(dir.file("Weather.xml").c_str()));
    std::string saved = test::ReadFile(dir.file("Weather.xml"));
    for (const char* text : {"sunriseTime=\"6.500\"", "dayTime=\"9.000\"", "nightTime=\"21.000\"",
                             "starsTexture=\"stars.dds\"", "class=\"WeatherThunderstorm\""})
        EXPECT_NE(saved.find(text), std::string::npos) << text;

    // Changes the data first, so that a file overwritten in spite of the failure would hold 5.000
    // and differ from the saved text.
    m.SetDayTimeStart(WEATHER_SUNRISE, 5.0f * 3600.0f);
    {
        test::KernelLog log;
        // Save moves a written file over the old one, so a failing move must leave the old text as
        // it was. The fault lives to the end of this block, which keeps it off the next Save.
        test::FileFault fault(FILECALL_MOVE, "Weather.xml", ERROR_ACCESS_DENIED);
        EXPECT_FALSE(m.Save(dir.file("Weather.xml").c_str()));
        EXPECT_TRUE(log.Contains("Could not save Weather.xml into file " + dir.file("Weather.xml")));
    }
    EXPECT_EQ(test::ReadFile(dir.file("Weather.xml")), saved);
    test::KernelLog log;
    EXPECT_FALSE(m.Save("/nonexistent-folder/Weather.xml"));
    EXPECT_TRUE(log.Contains("Could not save Weather.xml into file /nonexistent-folder/Weather.xml"));
    m.Shutdown();
}

TEST_F(Manager, ASecondLoadReplacesTheWeathersAndBalancesTextureReferences)
{
    size_t before = host.device.GetLiveTextureCount();  // the scene's own
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    weather.hour = 10;
    ASSERT_TRUE(m.InitForLevel());
    size_t textures = host.device.GetLiveTextureCount();
    EXPECT_EQ(textures, before + 2);  // the stars and the clouds
    // Loads into a manager that is still in use, without Shutdown between. The old weathers must
    // go first, or m_weathers would hold ten, and the old textures must be released, or the live
    // count or the stars' reference count would grow.
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_EQ(m.m_weathers.size(), 5u);
    EXPECT_EQ(m.GetWeatherCount(), 2);
    ASSERT_TRUE(m.InitForLevel());
    EXPECT_EQ(host.device.GetLiveTextureCount(), textures);
    EXPECT_EQ(host.device.GetTextureRefs(m.m_starsTextureId), 1);
    m.Shutdown();
    EXPECT_EQ(host.device.GetLiveTextureCount(), before);
    EXPECT_EQ(m.GetWeatherCount(), 0);
}

TEST_F(Manager, WithoutAWeatherTheGettersAnswerNeutralValues)
{
    WeatherManager m;
    EXPECT_EQ(m.GetColor(WEATHER_COLOR_SKY), 0xFFFFFFFFu);
    EXPECT_EQ(m.GetColor(WEATHER_COLOR_SPECULAR), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(m.GetReduceDistFactor(), 1.0f);
    EXPECT_FLOAT_EQ(m.GetShadowTransparency(), 0.5f);
    EXPECT_TRUE(m.IsShadowVisible());
    EXPECT_FALSE(m.UpdateSkyDome());
    EXPECT_FALSE(m.RenderSky(false));
    m.Update();  // nothing to update
}

TEST_F(Manager, TheShadowGettersFollowTheDayTime)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetWeatherByName("Clear");
    weather.hour = 23;
    ASSERT_TRUE(m.InitForLevel());
    EXPECT_FALSE(m.IsShadowVisible());  // night="no"
    EXPECT_FLOAT_EQ(m.GetShadowTransparency(), 0.5f);
    weather.hour = 7;
    ASSERT_TRUE(m.InitForLevel());
    EXPECT_TRUE(m.IsShadowVisible());
    EXPECT_FLOAT_EQ(m.GetShadowTransparency(), 0.25f);
    m.Shutdown();
}

TEST_F(Manager, EditModeAddsAndRemovesWeathers)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_FALSE(m.AddWeather(CStr("Snow"), CStr("WeatherInclement")));  // not in edit mode
    m.SetEditMode(true);
    // Edit mode widens the list from the level's two weathers to the five loaded ones, so the
    // indices below count through the full list.
    EXPECT_EQ(m.GetWeatherCount(), 5);
    EXPECT_TRUE(m.AddWeather(CStr("Snow"), CStr("WeatherInclement")));
    EXPECT_FALSE(m.AddWeather(CStr("Odd"), CStr("NoSuchClass")));
    ASSERT_EQ(m.GetWeatherCount(), 6);
    EXPECT_STREQ(m.m_weathers[5]->GetName().c_str(), "Snow");
    m.SetCurrentWeather(0);
    // Removing the first switches to the one after it, never to itself.
    ASSERT_TRUE(m.RemoveWeather(0));
    ASSERT_TRUE(m.GetCurrentWeather());
    EXPECT_STREQ(m.GetCurrentWeather()->GetName().c_str(), "Plain");
    // The index counts in the shortened list, where Plain has moved up to 0. Removing a weather
    // that is not the current one changes the current one as well, here from Plain to Mist.
    ASSERT_TRUE(m.RemoveWeather(2));
    EXPECT_STREQ(m.GetCurrentWeather()->GetName().c_str(), "Mist");
    EXPECT_FALSE(m.RemoveWeather(9));
    EXPECT_EQ(m.GetWeatherCount(), 4);
    EXPECT_TRUE(m.FindWeather(CStr("Snow")));
    m.Shutdown();
}

// ---- the particles' Game attractor

TEST_F(Manager, TheGameAttractorCarriesNewParticlesWithTheCurrentWeathersWind)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetWeatherByName("Storm");  // the default wind
    GameAttractor game;
    CMatrix identity = CMatrix::Identity();
    Particle p;
    p.velocity = CVector(1, 2, 3);
    game.InitParticle(p, 0, identity, false, 1);  // no current manager yet
    EXPECT_FLOAT_EQ(p.velocity.x, 1);
    WeatherManager* previous = SetCurrentWeatherManager(&m);
    game.InitParticle(p, 0, identity, false, 1);
    EXPECT_FLOAT_EQ(p.velocity.x, 1.01f);
    EXPECT_FLOAT_EQ(p.velocity.y, 2);
    EXPECT_FLOAT_EQ(p.velocity.z, 3.01f);
    // A live particle follows the wind's change.
    Weather* storm = m.GetCurrentWeather();
    storm->m_wind.previous = CVector(0.01f, 0, 0.01f);
    storm->m_wind.current = CVector(0.5f, 0, -0.25f);
    // UpdateParticle adds the difference between the current and the previous wind, as the old
    // wind is already in the velocity: x is 1.01 + (0.5 - 0.01) = 1.5 and z is 3.01 + (-0.25 -
    // 0.01) = 2.75.
    game.UpdateParticle(p, 0, identity, false, 1);
    EXPECT_FLOAT_EQ(p.velocity.x, 1.5f);
    EXPECT_FLOAT_EQ(p.velocity.z, 2.75f);
    game.m_interaction = 1;
    game.InitParticle(p, 0, identity, false, 1);
    game.UpdateParticle(p, 0, identity, false, 1);
    EXPECT_FLOAT_EQ(p.velocity.x, 1.5f);
    // The current manager was set to point at the local m, so the earlier one goes back before m
    // is destroyed.
    SetCurrentWeatherManager(previous);
    m.Shutdown();
}

}  // namespace
