#include "WeatherTestSupport.h"

#include "core/Random.h"
#include "core/Timer.h"

namespace test {

namespace {

int64_t g_now = 0;

BOOL Frequency(LARGE_INTEGER* f)
{
    f->QuadPart = 1000;
    return TRUE;
}
BOOL Counter(LARGE_INTEGER* c)
{
    c->QuadPart = g_now;
    return TRUE;
}
DWORD Milliseconds()
{
    return static_cast<DWORD>(g_now);
}
const TimerClockSource kFakeClock = {Frequency, Counter, Milliseconds};

}  // namespace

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
    node->SetName(CStr(("fx" + std::to_string(id) + "_" + std::to_string(made.size())).c_str()));
    made.push_back(node);
    madeIds.push_back(id);
    return node;
}

WeatherTest::WeatherTest()
{
    RegisterWeatherClasses();
    EngineSrand(1);
    g_now = 100000;
    m_savedSource = Timer::SetClockSource(&kFakeClock);
    m_savedTimer = g_Kernel->m_timer;
    g_Kernel->m_timer = new Timer;
    g_Kernel->m_timer->NextFrame();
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
    delete g_Kernel->m_timer;
    g_Kernel->m_timer = m_savedTimer;
    Timer::SetClockSource(m_savedSource);
}

void WeatherTest::Advance(uint32_t ms)
{
    g_now += ms;
    g_Kernel->m_timer->NextFrame();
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
