/*
 * Loads the lens flare bitmaps into global texture ids and gives them back, with -1 marking an id
 * that holds no texture.
 */
#include "scene/servers/FlareTextures.h"

#include "core/stringqel.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

int32_t g_flareTextures[6] = {-1, -1, -1, -1, -1, -1};
int32_t g_flareGlowTexture = -1;

namespace LensFlares {

bool LoadTextures()
{
    RenderDevice* device = ServerRenderDevice();
    // Having no device counts as success; the ids keep their values.
    if (!device)
        return true;
    for (int i = 0; i < 6; ++i)
        g_flareTextures[i] = device->LoadTexture((CStr("data\\fx\\flare") + CStr(i) + ".bmp").c_str(), 2);
    // The first flare's bitmap is loaded again, giving the glow its own load to match its own
    // release.
    g_flareGlowTexture = device->LoadTexture("data\\fx\\flare0.bmp", 2);
    return true;
}

void ReleaseTextures()
{
    RenderDevice* device = ServerRenderDevice();
    for (int32_t& texture : g_flareTextures)
    {
        if (device && texture >= 0)
            device->ReleaseTexture(&texture);
        // Resetting the id makes a repeated release harmless.
        texture = -1;
    }
    if (device && g_flareGlowTexture >= 0)
        device->ReleaseTexture(&g_flareGlowTexture);
    g_flareGlowTexture = -1;
}

}  // namespace LensFlares
