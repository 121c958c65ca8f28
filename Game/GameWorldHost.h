#pragma once
// GameWorldHost: the game's answers to what the landscape and the scene ask
// of the world above them. The game-server groups are the server's own
// (ServerWorldHost); this host adds what only a running game can answer:
// the level's keys from the served world's level description, the weather
// group from its weather manager, the player pass map and the container's
// queued node updates. Without a served world the level and weather
// groups keep the interface's empty answers.
#include "Server/PlayerPassMap.h"
#include "Server/ServerWorldHost.h"

class GameWorldHost : public ServerWorldHost
{
public:
    // ---- the level description
    CStr MakeLevelFilePath(const char* key) override;
    float GetLevelValue(const char* key) override;
    CStr GetLevelText(const char* key) override;
    CStr GetLevelFolder() override;

    // ---- the weather
    float GetReduceDistFactor() override;
    WeatherWater GetWeatherWater() override;

    // ---- the player pass map
    bool LoadPlayerPassMap(const CStr& path) override { return m_passMap.Load(path); }
    bool IsPlayerPassable(int i, int j) override { return m_passMap.IsPassable(i, j); }
    void FreePlayerPassMap() override { m_passMap.Free(); }

    // ---- the world's frame
    void FlushNodeUpdates() override;

    // ---- the maps a passage goes to: the level of each map stands in the
    // folder of that name beside the served level's folder.
    // The map's level folder; empty without a served level or for a name
    // that is no plain folder name.
    CStr LevelFolderOfMap(const CStr& map);
    // Whether that folder holds a level description.
    bool HasLevelOfMap(const CStr& map) override;
    static const char* const kLevelFileName;  // "level.xml"

private:
    WorldPassMap m_passMap;
};
