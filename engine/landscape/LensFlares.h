#pragma once
// Lens flares: the sun's glare in screen space. Mode 1 is a turning halo
// around the sun's screen position; mode 2 adds a glow, six coloured
// sprites along the line from the sun through the screen centre and a
// white-out, faded in and out as the sun is seen or hidden. The mode's
// flag 4 tests the sight lines to the sun, flag 8 draws glow and white-out.
//
// The seven textures are process-wide: the lights server loads them with
// its own resources and releases them with its own (FlareTextures.h).
#include "core/CVector.h"
#include "scene/servers/FlareTextures.h"

#include <cstdint>


struct FlareState
{
    float screenX = 0;
    float screenY = 0;
    uint8_t visible = 0;
    float intensity = 0;        // 0 ... 1, the faded visibility
    uint32_t fadeTime = 0;      // system milliseconds
    int32_t glowVisible = 0;
};

namespace LensFlares {

struct Sprite
{
    float position;     // along the line sun - centre; 1 at the sun, 0 at the centre
    float sizeFactor;
    int red, green, blue;
};
extern const Sprite kSprites[6];

// The system clock in milliseconds; tests replace it. Null restores it.
typedef uint32_t (*Clock)();
Clock SetClock(Clock clock);

// Triangles drawn, two per screen quad.
int Draw(FlareState& state, int mode, const CVector& sun, float sizeFactor, float intensityFactor);
// The interval [centre - size / 2, centre + size / 2] meets [lo, hi]
// (touching counts).
bool Overlaps(float lo, float hi, float centre, float size);

}  // namespace LensFlares
