#pragma once
// WeatherHost: what the weather manager and its weathers ask of the world
// that embeds them: the render device, the sun, the weather-textures flag,
// the root node and the scene graph, the landscape's lightmap, the level's
// description, the game clock, the light objects, the application's clear
// colour and post effects, and the resource items of the effects. The world
// implements it and hands it to its manager (WeatherManager::SetHost); tests
// use a recording host. Without a host (or with the defaults below) nothing
// is drawn, no node is made and the game clock stands at midnight.
#include "core/stringqel.h"

#include <cstdint>

class RenderDevice;
class SceneGraph;
class SgNode;

// The item id the client answers for an empty name (and, in the original
// client, for an unknown one).
const int WEATHER_NO_ITEM = 0x200000;

class WeatherHost
{
public:
    virtual ~WeatherHost() {}

    // ---- the application
    // Null while there is no device: nothing is loaded or drawn.
    virtual RenderDevice* GetRenderDevice() { return nullptr; }
    // The colour each frame is cleared with, 0xAARRGGBB.
    virtual void SetClearColor(uint32_t /*colour*/) {}
    virtual void ResetPostEffect() {}
    virtual bool SetPostEffect(const CStr& /*name*/) { return false; }

    // ---- the world itself
    // Recomputes the sun direction after the day time changed.
    virtual void UpdateSunDirection() {}
    // The world's weather-textures flag: set while the lightmap and the
    // clouds of the current weather and day time are loaded.
    virtual bool GetWeatherTexturesFlag() { return false; }
    virtual void SetWeatherTexturesFlag(bool /*loaded*/) {}
    // The scene's root node and graph; null: no effect node is made.
    virtual SgNode* GetRootNode() { return nullptr; }
    virtual SceneGraph* GetSceneGraph() { return nullptr; }
    // The landscape's Landscape::SetLightmapTexture.
    virtual void SetLightmapTexture(const CStr& /*path*/) {}

    // ---- the level (through the world's host)
    // The level's folder, ending in its separator ("data\maps\town\").
    virtual CStr GetLevelFolder() { return CStr(); }
    virtual CStr GetWeatherDetailFileName() { return CStr("WeatherDetail.xml"); }
    // The level description's "LEVELSIZE" and "SKYDOMEDIVIDER".
    virtual int GetLevelSize() { return 0; }
    virtual float GetSkyDomeDivider() { return 8.0f; }
    // The game clock's hour and minute; false while there is none.
    virtual bool GetGameTime(int& /*hour*/, int& /*minute*/) { return false; }
    // The light objects' SwitchAllByDayTime.
    virtual void SwitchLightsByDayTime() {}

    // ---- the client's resource items
    // The packed id of the named item: WEATHER_NO_ITEM for an empty name,
    // -1 for an unknown one.
    virtual int GetItemId(const CStr& /*name*/) { return WEATHER_NO_ITEM; }
    // A new node of the item (held by no tree yet), or null.
    virtual SgNode* CreateNodeFromId(int /*id*/) { return nullptr; }
};

// The host of the weather of the current world; never null: without one set,
// a host with the defaults above. Answers the previous host; null removes it.
WeatherHost* SetWeatherHost(WeatherHost* host);
WeatherHost* GetWeatherHost();
