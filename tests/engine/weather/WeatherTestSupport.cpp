/*
 * Records what the weather code asks of its host and answers from plain fields that a test can
 * set. The fixture registers the weather classes, seeds the generator so that random choices
 * repeat, and installs its host as the current one until the destructor puts the earlier host
 * back. LoadFixture points the host at a level folder and then loads the shared weather file.
 */
#include "WeatherTestSupport.h"

#include "core/Random.h"
#include "core/Timer.h"

namespace test {

std::string WeatherData(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/weather/" + name;
}

bool RecordingWeatherHost::SetPostEffect(const CStr& name)
{
    calls.push_back(std::string("SetPostEffect ") + name.c_str());
    return false;
}

SgNode* RecordingWeatherHost::GetRootNode()
{
    return scene ? scene->GetRoot() : nullptr;
}

void RecordingWeatherHost::SetLightmapTexture(const CStr& path)
{
    calls.push_back(std::string("SetLightmapTexture ") + path.c_str());
}

bool RecordingWeatherHost::GetGameTime(int& h, int& m)
{
    h = hour;
    m = minute;
    return true;
}

int RecordingWeatherHost::GetItemId(const CStr& name)
{
    if (name.empty())
        return WEATHER_NO_ITEM;
    auto it = items.find(name.c_str());
    return it == items.end() ? -1 : it->second;
}

SgNode* RecordingWeatherHost::CreateNodeFromId(int id)
{
    BoxNode* node = new BoxNode;
    // The count of nodes made so far is part of the name, so two nodes from the same id differ:
    // the first two for id 5 are fx5_0 and fx5_1.
    node->SetName(CStr(("fx" + std::to_string(id) + "_" + std::to_string(made.size())).c_str()));
    made.push_back(node);
    madeIds.push_back(id);
    return node;
}

WeatherTest::WeatherTest()
{
    RegisterWeatherClasses();
    EngineSrand(1);
    weather.device = &host.device;
    weather.scene = scene.get();
    weather.items["rain"] = 5;
    weather.items["bolt"] = 7;
    weather.folder = WeatherData("level/");
    host.device.SetFormatStride(SKY_VERTEX_FORMAT, 32);
    m_previousWeatherHost = SetWeatherHost(&weather);
}

WeatherTest::~WeatherTest()
{
    SetWeatherHost(m_previousWeatherHost);
}

void WeatherTest::Advance(uint32_t ms)
{
    m_clock.Advance(ms);
}

uint32_t WeatherTest::Now()
{
    return g_Kernel->GetTimer()->GetTime();
}

bool WeatherTest::LoadFixture(WeatherManager& manager, const std::string& level)
{
    weather.folder = WeatherData(level);
    return manager.Load(WeatherData("Weather.xml").c_str());
}

}  // namespace test
