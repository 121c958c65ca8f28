#pragma once
// The level the landscape fuzz targets run on: no level texts, a size the
// target picks (128-unit cells per side) and one answer for every level
// float (water level among them).
#include "landscape/LandscapeHost.h"

class FuzzLevel : public LandscapeHost
{
public:
    CStr GetLevelText(const char*) override { return CStr(""); }
    int GetLevelSize() override { return size; }
    float GetLevelFloat(const char*) override { return levelFloat; }
    void SetWaterLevel(float) override {}

    int size = 1;
    float levelFloat = 6.0f;
};
