// The weather kinds read from a weather file: colours, post effects, shadow
// settings, water, the view-distance factor, writing back, and the wind.
#include "WeatherTestSupport.h"

#include "weather/WeatherInclement.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "support/TestSupport.h"

namespace {

using test::WeatherData;

// Checks how weathers are read from a file, registered, cloned and saved, and how the wind moves.
// The file tests load the fixture's weathers into a manager and compare their fields with the
// file's values or with the defaults that fill its gaps; the wind tests need no manager and step a
// WeatherWind directly. A test that expects exact random draws seeds the generator first, because
// the result depends on the order in which they are taken.
class WeatherKinds : public test::WeatherTest
{
protected:
    // Gives the first weather of that name in file order, or null when there is none.
    Weather* Named(WeatherManager& m, const char* name)
    {
        for (Weather* w : m.m_weathers)
            if (w->GetName() == name)
                return w;
        return nullptr;
    }
    static void ExpectColor(const WeatherColor& c, float r, float g, float b)
    {
        EXPECT_FLOAT_EQ(c.r, r);
        EXPECT_FLOAT_EQ(c.g, g);
        EXPECT_FLOAT_EQ(c.b, b);
    }
    // The tolerance is wider than in ExpectColor because the wind is the result of a direction, a
    // speed and a turn by an angle, compared with rounded decimals.
    static void ExpectVector(const CVector& v, float x, float y, float z)
    {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-4f);
    }
};

TEST_F(WeatherKinds, EveryKnownClassLoadsInOrderAndAnUnknownOneIsSkipped)
{
    WeatherManager m;
    // An unknown class does not make the load fail, and it leaves no empty slot between the known
    // weathers.
    ASSERT_TRUE(LoadFixture(m));
    std::vector<std::string> names, classes;
    for (Weather* w : m.m_weathers)
    {
        names.push_back(w->GetName().c_str());
        classes.push_back(w->GetClassName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Clear", "Plain", "Mist", "Rain", "Storm"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"WeatherClear", "Weather", "WeatherFoggy", "WeatherInclement",
                                                 "WeatherThunderstorm"}));
    m.Shutdown();
}

TEST_F(WeatherKinds, TheFiveClassesAreRegisteredInOrderUnderObject)
{
    const char* names[] = {"Weather", "WeatherClear", "WeatherInclement", "WeatherThunderstorm", "WeatherFoggy"};
    int previousId = -1;
    for (const char* name : names)
    {
        rtClass* record = g_Kernel->FindClass(CStr(name));
        ASSERT_TRUE(record) << name;
        // The records name Object as their base, not Weather, even for the special kinds.
        EXPECT_EQ(record->GetBase(), Object::GetStaticClass()) << name;
        // Starting from -1 lets the first id be 0. After the loop previousId is WeatherFoggy's,
        // which the last check uses again.
        EXPECT_GT(record->m_classId, previousId) << name;
        previousId = record->m_classId;
    }
    RegisterWeatherClasses();  // a second call leaves the records alone
    EXPECT_EQ(g_Kernel->FindClass(CStr("WeatherFoggy"))->m_classId, previousId);
}

TEST_F(WeatherKinds, ACloneIsANewWeatherOfTheSameClassWithNothingCopied)
{
    WeatherThunderstorm storm;
    storm.SetDefaults();
    storm.SetName(CStr("Storm"));
    // 9 lies within the allowed 1 to 10 and differs from the default of 5, so a copied field would
    // show in the clone.
    storm.m_density = 9;
    Object* copy = storm.Clone();
    WeatherThunderstorm* clone = dynamic_cast<WeatherThunderstorm*>(copy);
    ASSERT_TRUE(clone);
    EXPECT_STRNE(clone->GetName().c_str(), "Storm");
    EXPECT_EQ(clone->m_density, 5);
    delete copy;
}

TEST_F(WeatherKinds, ColoursTakeUpToThreeNumbersAndMissingOnesTakeTheDayTimesDefault)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    Weather* clear = Named(m, "Clear");
    ASSERT_TRUE(clear);
    ExpectColor(clear->m_colorTable[WEATHER_COLOR_SKY][WEATHER_NIGHT], 10, 20, 0);
    ExpectColor(clear->m_colorTable[WEATHER_COLOR_SKY][WEATHER_DAY], 255, 255, 255);  // no dayColor
    ExpectColor(clear->m_colorTable[WEATHER_COLOR_SKY][WEATHER_SUNRISE], 200, 150, 100);
    ExpectColor(clear->m_colorTable[WEATHER_COLOR_FOG][WEATHER_DAY], 100, 110, 120);
    // Components outside 0..255 are held to it, so they cannot spill into
    // the next channel when packed.
    ExpectColor(clear->m_colorTable[WEATHER_COLOR_SUN][WEATHER_DAY], 255, 0, 12);
    // Packing reads the current colour, so the table entry has to be applied first; 255, 0, 12
    // become FF, 00, 0C behind an alpha of FF.
    clear->ApplyDayTimeColor(WEATHER_COLOR_SUN, WEATHER_DAY);
    EXPECT_EQ(PackWeatherColor(clear->m_currentColors[WEATHER_COLOR_SUN]), 0xFFFF000Cu);
    Weather* mist = Named(m, "Mist");
    ASSERT_TRUE(mist);
    ExpectColor(mist->m_colorTable[WEATHER_COLOR_FOG][WEATHER_DAY], 180, 180, 180);
    // The day colour given for Mist leaves the other times alone: 64 and 128 are the shades that
    // Plain, too, falls back to for night and sunset.
    ExpectColor(mist->m_colorTable[WEATHER_COLOR_FOG][WEATHER_NIGHT], 64, 64, 64);
    ExpectColor(mist->m_colorTable[WEATHER_COLOR_FOG][WEATHER_SUNSET], 128, 128, 128);
    m.Shutdown();
}

TEST_F(WeatherKinds, AMissingColourElementIsLoggedAndKeepsTheDefaults)
{
    test::KernelLog log;
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_TRUE(log.Contains("Colorset for Fog not found"));
    EXPECT_TRUE(log.Contains("Colorset for Specular not found"));
    Weather* plain = Named(m, "Plain");
    ASSERT_TRUE(plain);
    // In the order of the day-time indices: 255 at index 1 is the day, 64 at index 3 the night.
    const float shade[4] = {128, 255, 128, 64};
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
        ExpectColor(plain->m_colorTable[WEATHER_COLOR_FOG][d], shade[d], shade[d], shade[d]);
    // The default depends on the colour and on the kind: the night sky is 4 here but 64 for a
    // WeatherThunderstorm.
    ExpectColor(plain->m_colorTable[WEATHER_COLOR_SKY][WEATHER_NIGHT], 4, 4, 4);
    m.Shutdown();
}

TEST_F(WeatherKinds, PostEffectsShadowsCloudsAndWater)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    Weather* clear = Named(m, "Clear");
    Weather* plain = Named(m, "Plain");
    ASSERT_TRUE(clear && plain);
    EXPECT_STREQ(clear->m_postEffect[WEATHER_SUNRISE].c_str(), "Warm");
    EXPECT_STREQ(clear->m_postEffect[WEATHER_NIGHT].c_str(), "");  // element present, attribute absent
    // Without the element the name becomes NoEffect, which differs from the empty name above.
    EXPECT_STREQ(plain->m_postEffect[WEATHER_NIGHT].c_str(), "NoEffect");
    // yes, 1 and a text that is no boolean all read visible; "no" hides.
    const bool visible[4] = {true, true, true, false};
    const float transparency[4] = {0.25f, 0.75f, 0.5f, 0.5f};
    const float clouds[4] = {0.1f, 2.0f, 0.1f, 0.1f};
    for (int d = 0; d < WEATHER_DAY_TIMES; ++d)
    {
        EXPECT_EQ(clear->IsShadowVisible(d), visible[d]) << d;
        EXPECT_FLOAT_EQ(clear->GetShadowTransparency(d), transparency[d]) << d;
        EXPECT_FLOAT_EQ(clear->m_cloudsSpeed[d], clouds[d]) << d;
    }
    EXPECT_FLOAT_EQ(clear->m_waterSpeed, 0.75f);
    EXPECT_FLOAT_EQ(plain->m_waterSpeed, 0.52f);
    EXPECT_FLOAT_EQ(clear->m_skyDomeFactor, 2.0f);
    EXPECT_FLOAT_EQ(clear->m_wind.windChangeVelTime, 10.0f);
    EXPECT_FLOAT_EQ(plain->m_wind.windChangeVelTime, 100000.0f);
    m.Shutdown();
}

TEST_F(WeatherKinds, OnlyTheFoggyAndRainKindsReadTheirViewDistanceFactor)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_FLOAT_EQ(Named(m, "Clear")->m_reduceDistFactor, 1.0f);  // its 0.3 is not read
    EXPECT_FLOAT_EQ(Named(m, "Mist")->m_reduceDistFactor, 0.5f);
    EXPECT_FLOAT_EQ(Named(m, "Rain")->m_reduceDistFactor, 0.8f);
    m.Shutdown();
}

TEST_F(WeatherKinds, SavedFileReadsBackAndSavesTheSameBytes)
{
    test::TempDir dir;
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    // Two saves are compared, not a save and the fixture's file, because saving has its own form,
    // such as three decimals for a colour.
    ASSERT_TRUE(m.Save(dir.file("first.xml").c_str()));
    m.Shutdown();
    WeatherManager again;
    ASSERT_TRUE(again.Load(dir.file("first.xml").c_str()));
    ASSERT_EQ(again.m_weathers.size(), 5u);
    ExpectColor(again.m_weathers[0]->m_colorTable[WEATHER_COLOR_SKY][WEATHER_NIGHT], 10, 20, 0);
    EXPECT_FALSE(again.m_weathers[0]->IsShadowVisible(WEATHER_NIGHT));
    ASSERT_TRUE(again.Save(dir.file("second.xml").c_str()));
    again.Shutdown();
    std::string first = test::ReadFile(dir.file("first.xml"));
    EXPECT_NE(first.find("nightColor=\"10.000 20.000 0.000\""), std::string::npos);
    EXPECT_NE(first.find("lightEffectName1=\"bolt\""), std::string::npos);
    // The empty second name is written as well, so that the list keeps both its entries.
    EXPECT_NE(first.find("lightEffectName2=\"\""), std::string::npos);
    EXPECT_EQ(first, test::ReadFile(dir.file("second.xml")));
}

TEST_F(WeatherKinds, TheDefaultWindNeverChanges)
{
    WeatherWind wind;
    // 100 updates of 500 add up to 50000, half of the 100000 that Plain's wind has as its
    // windChangeVelTime.
    for (int i = 0; i < 100; ++i)
        wind.Update(500.0f);
    ExpectVector(wind.current, 0.01f, 0, 0.01f);
    ExpectVector(wind.change, 0, 0, 0);
}

TEST_F(WeatherKinds, ShortWindTimesDrawSpeedAndDirection)
{
    // Seeded before the first Update: the first speed takes 41, the second speed 18467 and the
    // turn 6334. Drawing the turn before the speed would swap the last two and change the expected
    // values.
    EngineSrand(1);  // draws 41, 18467, 6334
    WeatherWind wind;
    wind.windMinVel = 2;
    wind.windMaxVel = 4;
    wind.windChangeVelTime = 10;
    // The two timers run apart: the first update passes the 10 but not the 20, the second passes
    // both.
    wind.windChangeDirTime = 20;
    // 11 s: a new speed 2 + 2 x (41 x 10000 / 32768 = 12) x 0.0001 along
    // the old direction.
    wind.Update(11.0f);
    ExpectVector(wind.current, 1.415489f, 0, 1.415489f);
    ExpectVector(wind.change, 1.405489f, 0, 1.405489f);
    // The timer keeps the surplus, 11 - 10 = 1, and does not start again at 0, so the next 10 s
    // bring it to 11 and a new speed is due again.
    EXPECT_FLOAT_EQ(wind.speedTimer, 1.0f);
    // 10 s more: speed 2 + 2 x 5635 x 0.0001 = 3.127, then a turn by
    // 1932 x 0.00031415926 - 1.5707964 = -0.9638407 radians.
    wind.Update(10.0f);
    // The turn stays in the x-z plane: a wind at 45 degrees swings by about 55 to just over 100,
    // so x becomes negative, y stays 0 and the length is still 3.127.
    ExpectVector(wind.current, -0.555033f, 0, 3.077347f);
    ExpectVector(wind.change, -1.970522f, 0, 1.661859f);
    // This is the wind before the second update, and the change is measured from it: -0.555033 -
    // 1.415489 = -1.970522.
    ExpectVector(wind.previous, 1.415489f, 0, 1.415489f);
}

}  // namespace
