// The weather manager on arbitrary bytes, taken both as the weather file and
// as the level's detail file; whatever it loaded runs one frame of updates
// and drawing, is saved, read back and saved again, and the two saves must
// be the same bytes.
#include "FuzzSupport.h"
#include "weather/WeatherHost.h"
#include "weather/WeatherManager.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

class FuzzHost : public WeatherHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    CStr GetLevelFolder() override { return CStr(folder.c_str()); }
    int GetLevelSize() override { return 16; }
    bool GetGameTime(int& hour, int& minute) override
    {
        hour = 22;
        minute = 30;
        return true;
    }
    int GetItemId(const CStr& name) override { return name.empty() ? WEATHER_NO_ITEM : 1; }

    RecordingRenderDevice device;
    std::string folder;
};

// FuzzFile keeps one path per process; the other files sit beside it.
std::string Beside(const char* suffix)
{
    return FuzzFile("weather") + suffix;
}

void RunFrame(WeatherManager& manager)
{
    manager.InitForLevel();
    manager.Update();
    manager.UpdateEffects();
    manager.UpdateSkyDome();
    manager.RenderSky(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static FuzzHost* host = [] {
        FuzzHost* made = new FuzzHost;
        made->device.SetRecording(false);
        made->device.SetFormatStride(SKY_VERTEX_FORMAT, 32);
        made->folder = Beside("-level/");
        mkdir(made->folder.c_str(), 0700);
        RegisterWeatherClasses();
        return made;
    }();
    WeatherHost* previous = SetWeatherHost(host);

    const std::string& weatherFile = FuzzFile("weather");
    WriteFuzzFile(weatherFile, data, size);
    WriteFuzzFile(host->folder + "WeatherDetail.xml", data, size);
    const std::string first = Beside("-saved1");
    const std::string second = Beside("-saved2");

    bool saved = false;
    {
        WeatherManager manager;
        manager.CreateSky();
        if (manager.Load(weatherFile.c_str()))
        {
            RunFrame(manager);
            saved = manager.Save(first.c_str());
        }
        manager.Shutdown();
    }
    if (saved)
    {
        WeatherManager again;
        again.CreateSky();
        if (!again.Load(first.c_str()))
        {
            fprintf(stderr, "a saved weather file did not load\n");
            abort();
        }
        RunFrame(again);
        if (!again.Save(second.c_str()) || ReadFuzzFile(first) != ReadFuzzFile(second))
        {
            fprintf(stderr, "a saved weather file read back did not save the same bytes\n");
            abort();
        }
        again.Shutdown();
    }
    SetWeatherHost(previous);
    return 0;
}
