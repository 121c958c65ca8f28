#pragma once
// WeatherManager: the weathers of the game and the current one.
//
// The world embeds one manager. On every level load it calls CreateSky
// (WeatherManager_sky.cpp), Load with the weather file and InitForLevel;
// every frame Update; the landscape render calls UpdateEffects,
// UpdateSkyDome and RenderSky, and the world's colour getters, the shadows,
// the landscape and the particles read the getters below. Shutdown tears it
// down with the world.
//
// The manager owns every weather read from the weather file (root
// "Weather": "WeatherCommonSets" with the four day-time starts in hours and
// the stars texture, then one "WeatherItem" per weather); the level's
// detail file (root "Weather", one "WeatherItem" per allowed weather with
// its "ColorType" textures) selects the active ones. Without a current
// weather the getters answer white, a reduce factor of 1, a shadow
// transparency of 0.5 and visible shadows, and the per-frame calls do
// nothing.
//
// Everything outside the weathers comes through the weather host
// (Weather/WeatherHost.h). Textures and buffers held here hold one device
// reference each, given back on Shutdown or a second Load. Main thread only.
#include "weather/Weather.h"

#include <cstdint>
#include <vector>

class RenderDevice;
class ParticleWindHost;

// The sky dome's grid: 20 x 20 vertices, 19 x 19 quads of two triangles.
const int SKY_GRID = 20;
const int SKY_VERTEX_COUNT = SKY_GRID * SKY_GRID;
const int SKY_INDEX_COUNT = (SKY_GRID - 1) * (SKY_GRID - 1) * 6;
const int SKY_VERTEX_FORMAT = 14;

// The device's vertex format 14.
struct SkyVertex
{
    float x, y, z;
    uint32_t colour;  // alpha in the top byte, red, green and blue 0
    float u1, v1;     // clouds, scrolled
    float u2, v2;
};
static_assert(sizeof(SkyVertex) == 32, "the sky vertex is the device's 32-byte format 14");

class WeatherManager
{
public:
    KERNEL_ALLOCATED

    WeatherManager();
    ~WeatherManager();
    WeatherManager(const WeatherManager&) = delete;
    WeatherManager& operator=(const WeatherManager&) = delete;

    // ---- loading and the level
    // Reads the weather file and the level's detail file, picks a weather at
    // random. False when the weather file cannot be read or has no root.
    bool Load(const char* fileName);
    bool InitForLevel();
    void Update();
    // Writes the weather file; false when it could not be written (the old
    // file then stays as it was).
    bool Save(const char* fileName);
    void SaveState(XmlNode* element);
    void LoadState(XmlDocument* doc, XmlNode* element);
    void Shutdown();

    // ---- the current weather
    void SetCurrentWeather(int index);
    void SetWeatherByName(const CStr& name);
    Weather* FindWeather(const CStr& name);
    int GetWeatherCount() const;
    Weather* GetCurrentWeather() const { return m_current; }
    int GetDayTime() const { return m_dayTime; }

    // ---- what the world reads
    // Entry 0-6 as 0xFFRRGGBB.
    uint32_t GetColor(int entry) const;
    float GetReduceDistFactor() const;
    float GetShadowTransparency() const;
    bool IsShadowVisible() const;
    bool UpdateEffects();

    // ---- textures
    void LoadCloudsTexture();
    void ApplyLightmap();
    void SetStarsTexture(const CStr& name);

    // ---- the sky dome (WeatherManager_sky.cpp)
    void CreateSky();
    bool UpdateSkyDome();
    bool RenderSky(bool starsSuppressed);
    // The index list of the dome's triangles.
    static void BuildSkyIndices(uint16_t* indices);

    // ---- tools
    void SetEditMode(bool on) { m_editMode = on; }
    bool AddWeather(const CStr& weatherName, const CStr& className);
    bool RemoveWeather(int index);
    // Seconds after midnight; 0 (and nothing stored) outside 0 to 3.
    float GetDayTimeStart(int dayTime) const;
    float SetDayTimeStart(int dayTime, float seconds);

    std::vector<Weather*, KernelAllocator<Weather*>> m_weathers;        // owned
    std::vector<Weather*, KernelAllocator<Weather*>> m_activeWeathers;  // not owned
    Weather* m_current = nullptr;
    float m_cloudScroll = 0;
    int m_starsTextureId = -1;
    CStr m_starsTexture;
    int m_cloudsTextureId = -1;
    int m_dayTime = 0;
    float m_dayTimeStart[WEATHER_DAY_TIMES] = {0, 0, 0, 0};
    bool m_editMode = false;
    int m_skyVertexBufferId = -1;
    int m_skyIndexBufferId = -1;

private:
    // Gives back the weathers and the textures (not the sky's buffers).
    void ReleaseWeathers();
    // The switch SetCurrentWeather and SetWeatherByName share.
    void MakeCurrent(Weather* next);
    int DayTimeOf(int seconds) const;
    bool GameSeconds(int& seconds) const;
    void ApplyColors();
    void LoadTexture(int& id, const CStr& name);

    SkyVertex m_skyVertices[SKY_VERTEX_COUNT];
};

// The manager of the current world, which the particles' Game attractor
// asks for the current weather's wind; the world sets it when it is made
// and clears it when it goes. Answers the previous one; null: no wind.
WeatherManager* SetCurrentWeatherManager(WeatherManager* manager);
WeatherManager* GetCurrentWeatherManager();
