#pragma once
// LandscapeHost: what the landscape needs of the world's current level
// description. The world implements it and hands it to its landscape with
// Landscape::SetHost; tests use a recording host. Without a host a
// landscape has no level: Load refuses to run.
#include "core/stringqel.h"

#include <cstdint>
#include <cstdlib>

class LandscapeHost
{
public:
    virtual ~LandscapeHost() {}
    // The text of a level key ("PATH", "HIGHMAP", "COLORMAP", ...) as the
    // level holds it, its defaults applied; "" for a key it does not know.
    virtual CStr GetLevelText(const char* key) = 0;
    // LEVELSIZE: 128-unit cells per side.
    virtual int GetLevelSize() = 0;
    // A float key of the level (WATERLEVEL, WATERABSRED, ...); 0 unknown.
    virtual float GetLevelFloat(const char* key) = 0;
    // Stores the level's WATERLEVEL, decided from the water map.
    virtual void SetWaterLevel(float level) = 0;
    // A packed 0xAARRGGBB colour key of the level (REFLECTIONTINT, ...):
    // its text read as a number, decimal or 0x hexadecimal; 0 unknown.
    virtual uint32_t GetLevelColor(const char* key)
    {
        return static_cast<uint32_t>(strtoul(GetLevelText(key).c_str(), nullptr, 0));
    }

    // The level folder, a backslash and name: the path every level file of
    // the landscape is opened under.
    CStr MakeFilePath(const char* name) { return GetLevelText("PATH") + "\\" + CStr(name ? name : ""); }
};
