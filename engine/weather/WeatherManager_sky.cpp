// The sky dome: a 20 x 20 grid curved down from a top height, faded out
// towards its rim, drawn around the camera with the current clouds and, at
// night, the stars.
#include "weather/WeatherManager.h"

#include "weather/WeatherHost.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"

#include <cmath>
#include <cstring>

namespace {

// Draws the sky in three stages that share the buffer ids, the vertex array and the cloud scroll.
// CreateSky makes the buffers and writes the indices, which stay fixed because the grid's layout
// does not change. UpdateSkyDome recomputes every vertex for the current weather and copies the
// array into the vertex buffer, so it has to run after CreateSky and before RenderSky. RenderSky
// draws that one mesh with the clouds and, at night, a second time with the stars.
const float kDefaultSkyDomeDivider = 8.0f;
const float kDefaultAtmoRadius = 20000.0f;
// 19 x 19 x 6 indices make 2166, so 722 triangles.
const int kSkyTriangles = SKY_INDEX_COUNT / 3;

}  // namespace

void WeatherManager::BuildSkyIndices(uint16_t* indices)
{
    // The caller's buffer must hold SKY_INDEX_COUNT entries. Both triangles of a quad share the
    // diagonal and wind the same way: the first quad gives 0, 21, 20 and 0, 1, 21. The highest
    // index is 399, well within 16 bits.
    int n = 0;
    for (int row = 0; row < SKY_GRID - 1; ++row)
        for (int column = 0; column < SKY_GRID - 1; ++column)
        {
            uint16_t a = static_cast<uint16_t>(row * SKY_GRID + column);
            const uint16_t quad[6] = {a, static_cast<uint16_t>(a + SKY_GRID + 1), static_cast<uint16_t>(a + SKY_GRID),
                                      a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + SKY_GRID + 1)};
            for (uint16_t index : quad)
                indices[n++] = index;
        }
}

void WeatherManager::CreateSky()
{
    RenderDevice* device = GetWeatherHost()->GetRenderDevice();
    if (!device)
        return;
    // A level loaded over another one makes its buffers anew.
    device->ReleaseVertexBuffer(&m_skyVertexBufferId);
    device->ReleaseIndexBuffer(&m_skyIndexBufferId);
    m_skyVertexBufferId = device->CreateResource(SKY_VERTEX_FORMAT, SKY_VERTEX_COUNT, CStr("Sky"), 0);
    m_skyIndexBufferId = device->CreateIndexBuffer(SKY_INDEX_COUNT, 0);
    // Without an index buffer there is nothing to lock; the vertex buffer made above stays.
    if (m_skyIndexBufferId < 0)
        return;
    if (uint16_t* indices = device->LockIndexBuffer(m_skyIndexBufferId, 0, nullptr, 0))
    {
        BuildSkyIndices(indices);
        device->UnlockIndexBuffer(m_skyIndexBufferId);
    }
}

bool WeatherManager::UpdateSkyDome()
{
    if (m_weathers.empty() || !m_current)
        return false;
    WeatherHost* host = GetWeatherHost();
    // The frame is cleared to the fog colour, which is what the dome's transparent rim fades into.
    host->SetClearColor(PackWeatherColor(m_current->m_currentColors[WEATHER_COLOR_FOG]));

    // All measures follow from the level size. A size of 16 gives 2304, so the grid starts at
    // -1152 with steps of 115.2.
    float size = static_cast<float>(host->GetLevelSize() + 2) * 128.0f;
    float half = size * 0.5f;
    float step = size * 0.05f;
    float outer = size * 0.3535f;
    float inner = outer * 0.25f;
    // A divider or radius of 0 or less would divide by zero: the defaults.
    float divider = host->GetSkyDomeDivider() * m_current->m_skyDomeFactor;
    // Written as a negated comparison so that a NaN also takes the default, which a test for 0 or
    // less would let through.
    if (!(divider > 0.0f))
        divider = kDefaultSkyDomeDivider;
    float top = size / divider;
    float radius = g_Kernel->GetClient()->weather_AtmoRadius.GetFloat();
    if (!(radius > 0.0f))
        radius = kDefaultAtmoRadius;
    float k = 1.0f / radius;

    for (int row = 0; row < SKY_GRID; ++row)
        for (int column = 0; column < SKY_GRID; ++column)
        {
            SkyVertex& v = m_skyVertices[row * SKY_GRID + column];
            v.x = static_cast<float>(column) * step - half;
            v.z = static_cast<float>(row) * step - half;
            float d2 = v.x * v.x + v.z * v.z;
            // The height falls with the square of the distance. With size 2304, divider 8 and
            // radius 20000 the middle is at 288, and the corner at -1152, -1152 is about 133
            // lower.
            v.y = top - d2 * k;
            float dist = std::sqrt(d2);
            float alpha = 255.0f;
            // Opaque up to inner, then falling evenly to 0 at outer, since inner is a quarter of
            // outer and the fade spans the other three quarters. Halfway, f is 0.5 and alpha
            // 127.5, which rounds to 128. The clamp keeps everything beyond outer at 0, so the
            // shifted value always fits the top byte.
            if (dist > inner)
            {
                float f = (dist - inner) / (outer * 0.75f);
                f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
                alpha = 255.0f - 255.0f * f;
            }
            v.colour = static_cast<uint32_t>(std::lround(alpha)) << 24;
            // Four quads span one texture width. Only this first pair carries the scroll; the
            // second stays fixed to the grid.
            v.u1 = static_cast<float>(column) * 0.25f + m_cloudScroll;
            v.v1 = static_cast<float>(row) * 0.25f + m_cloudScroll;
            v.u2 = static_cast<float>(column) * 0.25f;
            v.v2 = static_cast<float>(row) * 0.25f;
        }

    Timer* timer = g_Kernel->GetTimer();
    float frameMs = timer ? static_cast<float>(timer->m_frameDelta) : 0.0f;
    // The speed is per second and the frame time in milliseconds: 0.02 over 50 ms adds 0.001. The
    // vertices are already written, so the step shows in the next update.
    m_cloudScroll += m_current->m_cloudsSpeed[m_dayTime] * frameMs * 0.001f;

    RenderDevice* device = host->GetRenderDevice();
    // Only the copy depends on the device and buffer; the scroll moves on without them.
    if (device && m_skyVertexBufferId >= 0)
        if (void* memory = device->LockVertexBuffer(m_skyVertexBufferId, 0, nullptr, 0))
        {
            memcpy(memory, m_skyVertices, sizeof m_skyVertices);
            device->UnlockBuffer(m_skyVertexBufferId);
        }
    return true;
}

bool WeatherManager::RenderSky(bool starsSuppressed)
{
    if (m_weathers.empty() || !m_current)
        return false;
    RenderDevice* device = GetWeatherHost()->GetRenderDevice();
    // A missing device still answers true; false means there is no weather to draw.
    if (!device)
        return true;
    device->SetVertexBuffer(m_skyVertexBufferId);
    // These three states and the pushed world matrix are undone at the end, so a return added in
    // between would leave them changed for whatever is drawn next.
    device->SetDeviceStateB(0);
    device->SetDeviceStateE(0);
    device->SetDeviceStateA(2);
    device->SetAlphaTestRef(0);

    CVector camera = device->GetCameraPosition();
    device->PushWorldMatrix();
    // The dome follows the camera and never turns.
    CMatrix follow = CMatrix::Identity();
    follow.m[3][0] = camera.x;
    follow.m[3][1] = camera.y;
    follow.m[3][2] = camera.z;
    device->SetSkyTransform(follow);
    device->SetIndexBuffer(m_skyIndexBufferId, 0);

    device->SetStageCombine(0, 0, 0);
    device->SetSamplerState(0, 1, 27);
    device->SetSamplerState(0, 2, 22);
    device->SetSamplerState(1, 1, 0);
    device->SetSamplerState(1, 2, 0);
    device->SetTexture(0, m_cloudsTextureId, -1.0);
    // The weather's sky colour goes in as the factor for the clouds pass.
    device->SetTextureFactor(PackWeatherColor(m_current->m_currentColors[WEATHER_COLOR_SKY]), 0);
    device->DrawIndexed(3, 0, SKY_VERTEX_COUNT, 0, kSkyTriangles);

    if (m_dayTime == WEATHER_NIGHT && !starsSuppressed)
    {
        // Back to white, or the sky colour of the clouds pass would still be set for the stars.
        // Buffers and transform carry over from the first draw.
        device->SetTextureFactor(0xFFFFFFFFu, 0);
        device->SetSamplerState(0, 1, 1);
        device->SetSamplerState(0, 2, 22);
        device->SetTexture(0, m_starsTextureId, -1.0);
        device->SetStageCombine(1, 0, 0);
        device->DrawIndexed(3, 0, SKY_VERTEX_COUNT, 0, kSkyTriangles);
    }

    device->PopWorldMatrix();
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateE();
    device->RestoreDeviceStateA();
    device->ResetTextureStage(0);
    device->ResetTextureStage(1);
    return true;
}
