#pragma once
// Weather tests' fixture: a recording weather host over the scene tests'
// fake application (recording device, scene graph), a clock the test moves,
// the weather classes registered and the engine generator seeded.
#include "../scene/SceneTestSupport.h"
#include "weather/WeatherHost.h"
#include "weather/WeatherManager.h"
#include "core/Timer.h"
#include "support/FakeClock.h"

#include <map>
#include <string>
#include <vector>

namespace test {

std::string WeatherData(const std::string& name);

class RecordingWeatherHost : public WeatherHost
{
public:
    RenderDevice* GetRenderDevice() override { return device; }
    void SetClearColor(uint32_t colour) override { clearColors.push_back(colour); }
    void ResetPostEffect() override { calls.push_back("ResetPostEffect"); }
    bool SetPostEffect(const CStr& name) override;
    void UpdateSunDirection() override { calls.push_back("UpdateSunDirection"); }
    bool GetWeatherTexturesFlag() override { return texturesFlag; }
    void SetWeatherTexturesFlag(bool loaded) override { texturesFlag = loaded; }
    SgNode* GetRootNode() override;
    SceneGraph* GetSceneGraph() override { return scene; }
    void SetLightmapTexture(const CStr& path) override;
    CStr GetLevelFolder() override { return CStr(folder.c_str()); }
    int GetLevelSize() override { return levelSize; }
    float GetSkyDomeDivider() override { return divider; }
    bool GetGameTime(int& h, int& m) override;
    void SwitchLightsByDayTime() override { calls.push_back("SwitchLightsByDayTime"); }
    int GetItemId(const CStr& name) override;
    SgNode* CreateNodeFromId(int id) override;

    RenderDevice* device = nullptr;
    SceneGraph* scene = nullptr;
    std::string folder;
    int levelSize = 98;
    float divider = 8.0f;
    int hour = 12, minute = 0;
    bool texturesFlag = false;
    std::map<std::string, int> items;  // known effect names
    std::vector<uint32_t> clearColors;
    std::vector<std::string> calls;
    std::vector<SgNode*> made;
    std::vector<int> madeIds;
};

class WeatherTest : public SceneTest
{
protected:
    WeatherTest();
    ~WeatherTest() override;

    // Moves the clock on and steps a frame.
    void Advance(uint32_t ms);
    uint32_t Now();
    // Loads the fixture weather file with the level folder under
    // tests/data/weather.
    bool LoadFixture(WeatherManager& manager, const std::string& level = "level/");
    RecordingWeatherHost weather;

private:
    FakeClock m_clock;
    WeatherHost* m_previousWeatherHost = nullptr;
};

}  // namespace test
