// Lens flares: projection of the sun, the visibility squares, the halo, and
// the faded sprites, glow and white-out of the full flare.
#include "landscape/LensFlares.h"

#include "core/stringqel.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"
#include "core/ScreenQuads.h"
#include "win32/Time.h"

#include <algorithm>
#include <cmath>

namespace LensFlares {

// Entry i is drawn with flare texture i, so the order matters. A negative position lies beyond the
// screen centre: with the sun 100 pixels right of it, -0.7 puts the sprite 70 pixels left.
const Sprite kSprites[6] = {
    {1.2f, 1.0f, 150, 150, 150}, {-0.7f, 0.5f, 200, 200, 250}, {-0.8f, 0.7f, 250, 140, 50},
    {-1.5f, 2.0f, 140, 200, 50}, {-0.5f, 0.5f, 250, 140, 50},  {-0.3f, 0.3f, 250, 140, 50},
};

namespace {

uint32_t SystemClock()
{
    return timeGetTime();
}

Clock g_clock = SystemClock;

using landscape_render::Device;

// Below this strength even the brightest sprite channel, 250, truncates to 0, so the sprites are
// not drawn at all.
const float kMinAlpha = 0.003921569f;   // one step of 255

}  // namespace

// The stored clock is never null, so the returned one can be passed back to restore it.
Clock SetClock(Clock clock)
{
    Clock previous = g_clock;
    g_clock = clock ? clock : SystemClock;
    return previous;
}

// With lo 0 and hi 800, a centre of -40 and size 100 span -90 ... 10 and overlap; a centre of -60
// spans -110 ... -10 and does not.
bool Overlaps(float lo, float hi, float centre, float size)
{
    return !(lo > centre + size / 2 || centre - size / 2 > hi);
}

// The state must be kept from call to call, since intensity and fadeTime carry the fade. The
// screen position and both visibility flags are renewed on every call with a device, whatever the
// mode.
int Draw(FlareState& state, int mode, const CVector& sun, float sizeFactor, float intensityFactor)
{
    RenderDevice* device = Device();
    if (!device)
        return 0;
    sizeFactor = std::min(std::max(sizeFactor, 0.1f), 1.0f);
    RenderViewport viewport{};
    device->GetViewport(&viewport);
    int w = viewport.width, h = viewport.height;
    float W = float(w), H = float(h);
    // At full factor the size is a quarter of the viewport height: 768 high and factor 0.5 give 96
    // pixels.
    float size = H * sizeFactor * 0.25f;

    CVector p = device->ProjectToScreen(sun);
    state.screenX = p.x;
    state.screenY = p.y;
    state.visible = 0;
    state.glowVisible = 0;
    // Unless the projected z is above 1 both flags stay 0, though the screen position is stored
    // all the same.
    if (p.z > 1)
    {
        state.visible = Overlaps(0, W, p.x, size) && Overlaps(0, H, p.y, size) ? 1 : 0;
        state.glowVisible = Overlaps(0, W, p.x, 4 * size) && Overlaps(0, H, p.y, 4 * size) ? 1 : 0;
    }

    device->SetTextureStageOp(0, 1, 4);
    device->SetTextureStageOp(0, 2, 0);
    device->SetTextureStageOp(1, 1, 1);
    device->SetTextureStageOp(1, 2, 0);
    device->SetDeviceStateA(15);
    device->PushDepthMode(0);
    bool occlusion = (mode & 4) != 0;
    bool glow = (mode & 8) != 0;
    // Strips flags 4 and 8 from the mode: 14 is kind 2 with both flags set.
    int kind = mode & ~12;
    float dx = p.x - float(w / 2);
    float dy = p.y - float(h / 2);
    int triangles = 0;

    if (kind == 1 && state.visible)
    {
        float diagonal = W * W + H * H;
        // diagonal is already squared, so the root is half the sun's distance from the centre over
        // the screen diagonal. At a corner that is 0.25, which turns the halo by 2.5 radians.
        float a = diagonal > 0 ? 10.0f * std::sqrt((dx * dx + dy * dy) / diagonal * 0.25f) : 0.0f;
        float c = std::cos(a), s = std::sin(a);
        const float corners[4][2] = {{-size, -size}, {size, -size}, {-size, size}, {size, size}};
        float x[4], y[4];
        for (int i = 0; i < 4; ++i)
        {
            x[i] = p.x + corners[i][0] * c - corners[i][1] * s;
            y[i] = p.y + corners[i][0] * s + corners[i][1] * c;
        }
        device->SetTexture(0, g_flareTextures[5], -1.0);
        DrawScreenQuad4(*device, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], 0xFFFFFFFFu);
        triangles += 2;
    }
    else if (kind == 2)
    {
        // The glow depends on neither the sight lines nor the fade, so a hidden sun keeps it.
        if (state.glowVisible && glow)
        {
            device->SetTexture(0, g_flareGlowTexture, -1.0);
            DrawScreenSquare(*device, p.x, p.y, 4 * size, 0xFF3F7F7Fu);
            triangles += 2;
        }
        if (state.visible)
        {
            float target = 1.0f;
            if (occlusion)
            {
                // Four sight lines, at the sun's position and half a size left of and above it,
                // each add a quarter: three free lines give a target of 0.75. Without a scene all
                // four count as free.
                int free = 0;
                SceneGraph* scene = landscape_render::Scene();
                CVector eye = device->GetCameraPosition();
                TraceKindSet kinds;
                kinds.insert(nullptr);
                const float offsets[2] = {-size / 2, 0.0f};
                for (float oy : offsets)
                    for (float ox : offsets)
                    {
                        CVector d = device->ScreenToWorldDirection(p.x + ox, p.y + oy);
                        CVector end(eye.x + d.x * 100000.0f, eye.y + d.y * 100000.0f, eye.z + d.z * 100000.0f);
                        CVector hit;
                        if (!scene || !scene->TraceLine(hit, eye, end, kinds, 0))
                            ++free;
                    }
                target = 0.25f * float(free);
            }
            uint32_t now = g_clock();
            // fadeTime is renewed only while the intensity rests at its target, so it marks the
            // start of a change.
            if (target == state.intensity)
                state.fadeTime = now;
            else
            {
                // A change is complete after 500 ms. Each call closes the share k of what remains,
                // so it runs faster than linear: from 0 towards 1, calls at 100 and 200 ms give
                // 0.2 and then 0.52. The unsigned difference stays right when the clock wraps.
                float k = float(now - state.fadeTime) * 0.002f;
                state.intensity = k >= 1 ? target : state.intensity + (target - state.intensity) * k;
            }
            if (state.intensity != 0)
            {
                float hw = float(w / 2), hh = float(h / 2);
                float rx = hw > 0 ? dx / hw : 0.0f, ry = hh > 0 ? dy / hh : 0.0f;
                float r = std::sqrt(rx * rx + ry * ry);
                // Falls from 1 at the centre to 0 where the sun reaches an edge midpoint. The cube
                // below makes it steep: halfway out leaves 0.125.
                float fade = 1.0f - std::min(r, 1.0f);
                float A = fade * fade * fade * state.intensity * intensityFactor;
                if (A >= kMinAlpha)
                {
                    for (int i = 0; i < 6; ++i)
                    {
                        const Sprite& sprite = kSprites[i];
                        // The strength dims the colour channels and alpha stays full: 250, 140, 50
                        // at A = 0.5 becomes 0xFF7D4619.
                        uint32_t colour = 0xFF000000u + uint32_t(int(sprite.red * A)) * 65536u +
                                          uint32_t(int(sprite.green * A)) * 256u + uint32_t(int(sprite.blue * A));
                        device->SetTexture(0, g_flareTextures[i], -1.0);
                        DrawScreenSquare(*device, hw + sprite.position * dx, hh + sprite.position * dy,
                                         sprite.sizeFactor * size, colour);
                    }
                    triangles += 12;
                    if (glow)
                    {
                        // The cap keeps the white-out at half brightness or less, with v at most
                        // 127. Multiplying by 65793, which is 0x010101, copies v into all three
                        // channels, giving 0xFF7F7F7F.
                        uint32_t v = uint32_t(int(std::min(A, 0.5f) * 255.0f));
                        device->SetTexture(0, -1, -1.0);
                        DrawScreenRect(*device, 0, 0, W, H, 0xFF000000u + v * 65793u);
                        triangles += 2;
                    }
                }
            }
        }
    }
    device->PopDepthMode();
    device->RestoreDeviceStateA();
    return triangles;
}

}  // namespace LensFlares
