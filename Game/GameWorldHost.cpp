/*
 * Answers level, weather and passage queries by fetching the served world anew on a call, so no
 * level data is kept here and a changed world shows at once. A missing world, level or weather
 * gives a neutral value instead of a failure. The passage check goes from HasLevelOfMap through
 * LevelFolderOfMap to GetLevelFolder, and only then asks the kernel's data sources for the file.
 */
#include "Game/GameWorldHost.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "level/Level.h"
#include "weather/Weather.h"
#include "world/World.h"

#include <string>

namespace {

Level* LevelOf(World* world)
{
    return world ? world->GetLevel() : nullptr;
}

}  // namespace

CStr GameWorldHost::MakeLevelFilePath(const char* key)
{
    Level* level = LevelOf(GetServedWorld());
    // A key without text gives an empty path, so callers can test the result instead of receiving
    // a path built from no name.
    if (!level || level->GetText(key).empty())
        return CStr();
    return level->MakeFilePath(level->GetText(key));
}

float GameWorldHost::GetLevelValue(const char* key)
{
    Level* level = LevelOf(GetServedWorld());
    return level ? level->GetNumber(key) : 0.0f;
}

CStr GameWorldHost::GetLevelText(const char* key)
{
    Level* level = LevelOf(GetServedWorld());
    return level ? level->GetText(key) : CStr();
}

CStr GameWorldHost::GetLevelFolder()
{
    Level* level = LevelOf(GetServedWorld());
    return level ? level->GetPath() : CStr();
}

float GameWorldHost::GetReduceDistFactor()
{
    World* world = GetServedWorld();
    return world ? world->GetReduceDistFactor() : 1.0f;
}

WeatherWater GameWorldHost::GetWeatherWater()
{
    WeatherWater water;
    World* world = GetServedWorld();
    // Either step may have nothing to give: no world, or a world without current weather. The
    // default-constructed water then goes back unchanged.
    const Weather* weather = world ? world->GetWeatherManager().GetCurrentWeather() : nullptr;
    if (!weather)
        return water;
    water.speed = weather->m_waterSpeed;
    water.waveHBig = weather->m_waterWaveHBig;
    water.waveHSmall = weather->m_waterWaveHSmall;
    water.waveSizeBig = weather->m_waterWaveSizeBig;
    water.waveSizeSmall = weather->m_waterWaveSizeSmall;
    water.courseAngle = weather->m_waterCourseAngle;
    water.specularM = weather->m_waterSpecularM;
    water.specularS = weather->m_waterSpecularS;
    const WeatherColor& sun = weather->m_currentColors[WEATHER_COLOR_SUN];
    water.sunColor[0] = sun.r;
    water.sunColor[1] = sun.g;
    water.sunColor[2] = sun.b;
    return water;
}

void GameWorldHost::FlushNodeUpdates()
{
    if (theObjects)
        theObjects->FlushNodeUpdates();
}

const char* const GameWorldHost::kLevelFileName = "level.xml";

// Swaps the last component of the served level's folder for the map's name: with
// "data\levels\tiny" and the map "cave" the result is "data\levels\cave". A folder without any
// separator gives just "cave".
CStr GameWorldHost::LevelFolderOfMap(const CStr& map)
{
    const std::string name(map.c_str());
    // The name comes from a level's data: it names a folder beside this
    // level's, never a path of its own.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos)
        return CStr();
    const std::string folder(GetLevelFolder().c_str());
    const size_t cut = folder.find_last_of("\\/");
    if (folder.empty())
        return CStr();
    return CStr((cut == std::string::npos ? name : folder.substr(0, cut + 1) + name).c_str());
}

bool GameWorldHost::HasLevelOfMap(const CStr& map)
{
    const CStr folder = LevelFolderOfMap(map);
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    return !folder.empty() && sources && sources->FileExists((folder + "\\" + kLevelFileName).c_str());
}
