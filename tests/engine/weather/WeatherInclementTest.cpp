// Rain nodes in front of the camera, the thunder's draws, the flash and the
// lightning.
#include "WeatherTestSupport.h"

#include "weather/WeatherInclement.h"
#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "support/TestSupport.h"

namespace {

// Checks the weathers that make effect nodes, rain and thunderstorm, either in a manager filled
// from the fixture's file or as single objects after SetDefaults. Becoming current makes the
// nodes. UpdateEffects then places them by the camera, starts the thunder and advances the flash,
// and ApplyDayTimeColor mixes that flash into the colours, so the calls follow this order. The
// base fixture records the nodes made and their ids, and its clock, moved by Advance, decides when
// a flash is over.
class Inclement : public test::WeatherTest
{
protected:
    // Slots 3 and 4 are Rain and Storm in the order of the fixture's file, so both helpers need a
    // loaded manager; the cast gives null if a slot holds another class.
    WeatherInclement* Rain(WeatherManager& m) { return dynamic_cast<WeatherInclement*>(m.m_weathers[3]); }
    WeatherThunderstorm* Storm(WeatherManager& m) { return dynamic_cast<WeatherThunderstorm*>(m.m_weathers[4]); }
    // A camera at (x, y, z) looking along +z: the device's view matrix.
    void PlaceCamera(float x, float y, float z)
    {
        CMatrix view = CMatrix::Identity();
        view.m[3][0] = -x;
        view.m[3][1] = -y;
        view.m[3][2] = -z;
        host.device.SetViewMatrix(view);
        // Without a projection the device's screen directions are the
        // viewing direction, +z here.
        CMatrix none;
        for (auto& row : none.m)
            for (float& e : row)
                e = 0;
        host.device.SetProjectionMatrix(none);
    }
    // One thunderstorm element read from text.
    WeatherThunderstorm* StormFrom(const std::string& attributes)
    {
        // The caller deletes the storm it gets; null means that the file could not be read.
        test::TempDir dir;
        test::WriteFile(dir.file("storm.xml"), "<WeatherItem class=\"WeatherThunderstorm\" " + attributes + " />");
        ref_ptr<XmlDocument> doc(ReadXmlFile(dir.file("storm.xml").c_str()));
        if (!doc)
            return nullptr;
        ref_ptr<XmlNode> item(doc->CreateNode(XML_NODE_NONE, nullptr));
        doc->FirstChild(item.get(), "WeatherItem");
        WeatherThunderstorm* storm = new WeatherThunderstorm;
        // The defaults go in before the XML is read; the other way round they could overwrite what
        // the text has set.
        storm->SetDefaults();
        storm->LoadFromXml(doc.get(), item.get());
        return storm;
    }
};

TEST_F(Inclement, DensityIsHeldBetweenOneAndTen)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_EQ(Rain(m)->m_density, 10);   // 25 in the file
    EXPECT_EQ(Storm(m)->m_density, 1);   // 0 in the file
    EXPECT_STREQ(Rain(m)->m_inclementWeatherPS.c_str(), "rain");
    // Unlike the density, the distance is stored as read; its limit of 100 applies when the nodes
    // are placed.
    EXPECT_FLOAT_EQ(Rain(m)->m_distance, 250.0f);
    m.Shutdown();
}

TEST_F(Inclement, RainNodesExistWhileCurrentAndStandInFrontOfTheCamera)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m, "missing/"));  // every weather active
    m.SetWeatherByName("Rain");
    WeatherInclement* rain = Rain(m);
    // One node per unit of density. The scene's root has these 10 and no more, so the other active
    // weathers added none.
    ASSERT_EQ(rain->m_nodes.size(), 10u);
    EXPECT_EQ(scene->GetRoot()->GetChildCount(), 10);
    for (size_t i = 0; i < weather.madeIds.size(); ++i)
        EXPECT_EQ(weather.madeIds[i], 5);
    for (SgNode* node : rain->m_nodes)
    {
        EXPECT_TRUE(scene->IsNodeLinked(node));
        EXPECT_FLOAT_EQ(node->GetScale().x, 1.0f);
    }
    // Distance 250 is used as 100, along the direction through the top
    // centre of the screen.
    PlaceCamera(300, 40, 500);
    // Cleared after PlaceCamera, so that the first call in the log comes from UpdateEffects.
    host.device.Log().Clear();
    EXPECT_TRUE(m.UpdateEffects());
    for (SgNode* node : rain->m_nodes)
    {
        EXPECT_FLOAT_EQ(node->GetPosition().x, 300);
        EXPECT_FLOAT_EQ(node->GetPosition().y, 40);
        // 500 + 100 along +z; the direction has no x or y part, so those stay the camera's.
        EXPECT_FLOAT_EQ(node->GetPosition().z, 600);
    }
    EXPECT_EQ(host.device.Log().Calls().front().ToString(), "ScreenToWorldDirection(512, 0)");
    // Another weather removes them from the scene.
    m.SetWeatherByName("Clear");
    EXPECT_TRUE(rain->m_nodes.empty());
    EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0);
    ExpectValid();
    m.Shutdown();
}

TEST_F(Inclement, ANegativeDistancePlacesTheNodesAtTheCamera)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetWeatherByName("Storm");
    WeatherThunderstorm* storm = Storm(m);
    ASSERT_EQ(storm->m_nodes.size(), 1u);
    PlaceCamera(-20, 10, 30);
    m.UpdateEffects();
    EXPECT_FLOAT_EQ(storm->m_nodes[0]->GetPosition().x, -20);
    // Exactly the camera's 30: a negative distance counts as 0 and does not put the node behind
    // the camera.
    EXPECT_FLOAT_EQ(storm->m_nodes[0]->GetPosition().z, 30);
    m.Shutdown();
}

TEST_F(Inclement, AnEffectNameThatGivesNoItemMakesNoNodes)
{
    for (const char* name : {"", "unknown"})
    {
        WeatherInclement rain;
        rain.SetDefaults();
        rain.m_inclementWeatherPS = name;
        rain.Activate();
        EXPECT_TRUE(rain.m_nodes.empty()) << name;
        EXPECT_TRUE(weather.made.empty()) << name;
    }
}

TEST_F(Inclement, AThunderstormThundersAtTheFirstEffectsUpdateAfterBecomingCurrent)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    m.SetWeatherByName("Clear");
    WeatherThunderstorm* storm = Storm(m);
    EXPECT_FALSE(storm->m_flashOn);
    m.SetWeatherByName("Storm");
    // A period of 0 makes the thunder due at the next UpdateEffects, not after the 30000 ms or
    // more of a drawn period.
    EXPECT_EQ(storm->m_thunderPeriod, 0);
    Advance(5);
    // Storm's own node is in the list already; counting from here leaves just what the thunder
    // made.
    size_t before = weather.made.size();
    m.UpdateEffects();
    EXPECT_TRUE(storm->m_flashOn);
    EXPECT_EQ(storm->m_lastThunderTime, static_cast<int>(Now()));
    EXPECT_EQ(storm->m_flashStart, storm->m_lastThunderTime);
    EXPECT_FLOAT_EQ(storm->m_flashIntensity, 0.0f);  // white at its start
    EXPECT_GE(storm->m_thunderPeriod, 30000);
    EXPECT_LT(storm->m_thunderPeriod, 60000);
    // Lightning nodes stand 300 above the ground (0 without a world) and
    // are not kept by the weather.
    for (size_t i = before; i < weather.made.size(); ++i)
    {
        EXPECT_EQ(weather.madeIds[i], 7);
        EXPECT_FLOAT_EQ(weather.made[i]->GetPosition().y, 300.0f);
        EXPECT_EQ(weather.made[i]->GetParent(), scene->GetRoot());
    }
    EXPECT_EQ(storm->m_nodes.size(), 1u);
    // The flash fades over its duration and then ends.
    int duration = storm->m_flashDuration;
    // The intensity runs from 0, white, towards 1, the weather's own colour. A duration of 401
    // gives a half of 200 and an intensity of 200 / 401, about 0.499; another 401 ms make 601,
    // past the end.
    Advance(static_cast<uint32_t>(duration / 2));
    m.UpdateEffects();
    EXPECT_TRUE(storm->m_flashOn);
    EXPECT_NEAR(storm->m_flashIntensity, static_cast<float>(duration / 2) / static_cast<float>(duration), 1e-6f);
    Advance(static_cast<uint32_t>(duration));
    m.UpdateEffects();
    EXPECT_FALSE(storm->m_flashOn);
    m.Shutdown();
}

TEST_F(Inclement, FlashDurationsStayBetweenTheirBounds)
{
    WeatherThunderstorm storm;
    storm.SetDefaults();
    for (int i = 0; i < 200; ++i)
    {
        storm.DrawThunder();
        EXPECT_GE(storm.m_flashDuration, 300);
        EXPECT_LE(storm.m_flashDuration, 599);
        EXPECT_GE(storm.m_thunderPeriod, 30000);
        EXPECT_LE(storm.m_thunderPeriod, 60000);
    }
    // A minimum above the maximum gives way to it: 700 against the default maximum of 600 gives a
    // flash of 600.
    storm.m_minThunderDuty = 700;
    for (int i = 0; i < 20; ++i)
    {
        storm.DrawThunder();
        EXPECT_EQ(storm.m_flashDuration, 600);
    }
}

TEST_F(Inclement, MaximaOfZeroOrLessTakeTheirDefaultsWithAWarning)
{
    // Has to exist before the storm is read, as the warnings are written during the load.
    test::KernelLog log;
    WeatherThunderstorm* storm = StormFrom("name=\"S\" maxThunderDuty=\"0\" maxThunderPeriod=\"-3\"");
    ASSERT_TRUE(storm);
    EXPECT_EQ(storm->m_maxThunderDuty, 600);
    EXPECT_EQ(storm->m_maxThunderPeriod, 60000);
    EXPECT_TRUE(log.Contains("maxThunderDuty 0"));
    EXPECT_TRUE(log.Contains("maxThunderPeriod -3"));
    // The duration is set although nothing has activated the storm. Held to a maximum of 0 it
    // could not reach 300, so the replaced maximum was in force.
    EXPECT_GE(storm->m_flashDuration, 300);
    delete storm;
}

TEST_F(Inclement, AnOutsizedLightningCountIsCutWithAWarning)
{
    test::KernelLog log;
    WeatherThunderstorm* storm = StormFrom("name=\"S\" lightEffectCount=\"2000000000\" lightEffectName64=\"bolt\"");
    ASSERT_TRUE(storm);
    EXPECT_EQ(storm->m_lightEffectCount, 64);
    // The list is sized by the count after the cut, so a huge number in a file does not ask for
    // that many strings. Attribute names count from 1 and the list from 0, which puts
    // lightEffectName64 at index 63.
    ASSERT_EQ(storm->m_lightEffectNames.size(), 64u);
    EXPECT_STREQ(storm->m_lightEffectNames[63].c_str(), "bolt");
    EXPECT_TRUE(log.Contains("lightEffectCount 2000000000"));
    delete storm;
}

TEST_F(Inclement, AFlashOfNoDurationEndsAtOnce)
{
    WeatherThunderstorm storm;
    storm.SetDefaults();
    storm.m_minThunderDuty = 0;
    storm.m_maxThunderDuty = 1;  // every draw gives 0
    storm.Activate();
    Advance(5);
    storm.UpdateEffects();
    // The thunder and its end fall into the same UpdateEffects. The intensity is elapsed time over
    // duration, which has no value for a duration of 0, so the flash has to be off before colours
    // are applied.
    EXPECT_EQ(storm.m_flashDuration, 0);
    EXPECT_FALSE(storm.m_flashOn);
    storm.ApplyDayTimeColor(WEATHER_COLOR_SKY, WEATHER_NIGHT);
    EXPECT_FLOAT_EQ(storm.m_currentColors[WEATHER_COLOR_SKY].r, 64.0f);
}

TEST_F(Inclement, TheFlashBlendsTheColoursTowardsWhite)
{
    WeatherThunderstorm storm;
    storm.SetDefaults();
    storm.m_flashOn = true;
    storm.m_flashIntensity = 0.25f;
    storm.ApplyDayTimeColor(WEATHER_COLOR_AMBIENT, WEATHER_NIGHT);  // 64 64 64
    // 64 x 0.25 + 255 x 0.75 = 207.25, cut to 207 = 0xCF.
    EXPECT_EQ(PackWeatherColor(storm.m_currentColors[WEATHER_COLOR_AMBIENT]), 0xFFCFCFCFu);  // 207
    // The intensity is still 0.25 but counts only while the flag is set. The result is 64 again,
    // so the blend before it did not change the stored night colour.
    storm.m_flashOn = false;
    storm.ApplyDayTimeColor(WEATHER_COLOR_AMBIENT, WEATHER_NIGHT);
    EXPECT_EQ(PackWeatherColor(storm.m_currentColors[WEATHER_COLOR_AMBIENT]), 0xFF404040u);
}

TEST_F(Inclement, OnlyLightningNamesThatGiveAnItemAddIds)
{
    WeatherManager m;
    ASSERT_TRUE(LoadFixture(m));
    WeatherThunderstorm* storm = Storm(m);
    ASSERT_EQ(storm->m_lightEffectNames.size(), 2u);
    EXPECT_STREQ(storm->m_lightEffectNames[0].c_str(), "bolt");
    EXPECT_STREQ(storm->m_lightEffectNames[1].c_str(), "");
    // The default name is unknown to this client; "bolt" is 7.
    EXPECT_EQ(storm->m_lightEffectIds, (std::vector<int, KernelAllocator<int>>{7}));
    m.Shutdown();
    // Names become ids during the load, so the new item has to be there before the second one. The
    // default name's 9 comes ahead of the file's 7, and the empty name adds nothing.
    weather.items["ET_PS_LIGHT_WEATHER1"] = 9;
    ASSERT_TRUE(LoadFixture(m));
    EXPECT_EQ(Storm(m)->m_lightEffectIds, (std::vector<int, KernelAllocator<int>>{9, 7}));
    m.Shutdown();
}

}  // namespace
