#pragma once
// The lens flares' seven textures, process-wide: the lights server loads
// them with its own resources and releases them with its own; the
// landscape's lens flares draw with them.
#include <cstdint>

extern int32_t g_flareTextures[6];      // "data\\fx\\flare0.bmp" ... "flare5.bmp"
extern int32_t g_flareGlowTexture;      // "data\\fx\\flare0.bmp" a second time

namespace LensFlares {

// Through the server host's device; nothing without one (true).
bool LoadTextures();
void ReleaseTextures();

}  // namespace LensFlares
