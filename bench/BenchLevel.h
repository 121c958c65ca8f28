#pragma once
// The level the landscape benches run on: 64 x 64 cells and no keys, so
// every level text is "" and every level float 0.
#include "landscape/LandscapeHost.h"

namespace bench {

const int kLevelCells = 64;

class FlatLevel : public LandscapeHost
{
public:
    CStr GetLevelText(const char*) override { return CStr(""); }
    int GetLevelSize() override { return kLevelCells; }
    float GetLevelFloat(const char*) override { return 0; }
    void SetWaterLevel(float) override {}
};

}  // namespace bench
