// Landscape: the shores. Along every shore line lies a strip of surf from a
// little inland, raised above the ground, out over the water: each point
// gives a land vertex (opaque) and a water vertex (transparent). The strip
// is drawn once for each beach wave with the wave's texture, stretched and
// moved by the wave's animated values.
//
//   buffers . . . . . . . . BuildShores, ReleaseShoreBuffers
//   drawing . . . . . . . . RenderShores, WaveValue, DrawShoreLinesDebug
#include "landscape/Landscape.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"

#include <climits>
#include <cmath>
#include <cstring>

using namespace landscape_render;

namespace {

const int kShoreFormat = 6;
const float kTwoPi = 6.2831853f;

// Settings read once per BuildShores, so a change shows only after the next build. width is the
// distance from the line out to the water vertex, deep the distance inland to the land vertex.
// landColour holds just the alpha in its top byte; the white is added when the vertex is written.
struct ShoreParams
{
    float width;
    float deep;
    float elevation;
    uint32_t landColour;
};

}  // namespace

// A comp of 0 or more is a fixed value and is returned as it is; a negative one selects the sine
// around level. With freq 0.5, phase 0 and ms 2500 the period is 2000, the remainder 500 is a
// quarter turn, and the result is level + amplitude.
float Landscape::WaveValue(float comp, float level, float amplitude, float phase, float freq, uint32_t ms)
{
    if (comp >= 0)
        return comp;
    // A frequency of 0, or above 1000 per second, has no period of a whole
    // millisecond: the wave rests at its level.
    float period = 1000.0f / freq;
    // The negated comparison also catches a NaN period, and a negative frequency, whose period is
    // negative, rests at the level too. The upper bound keeps the cast to int in range.
    if (!(period >= 1.0f) || period > float(INT_MAX / 2))
        return level;
    int p = static_cast<int>(period);
    // The remainder is taken on the integer time, before the change to float, so the sine's
    // argument stays within one turn plus the phase and keeps its precision however long the game
    // runs.
    return level + amplitude * std::sin(float(ms % uint32_t(p)) * kTwoPi / float(p) + phase);
}

// A negative handle counts as no buffer and is passed over. Without a device the handles stay as
// they are.
void Landscape::ReleaseShoreBuffers()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (m_shoreBuffer >= 0)
        device->ReleaseVertexBuffer(&m_shoreBuffer);
    if (m_shoreIndexBuffer >= 0)
        device->ReleaseIndexBuffer(&m_shoreIndexBuffer);
}

// Writes the lines one after another into a single vertex buffer, two vertices per point, and
// records each line's vertex count for RenderShores to step through. BuildShoreLines calls it
// last, once the lines are complete. An early return leaves the count list empty, so nothing is
// drawn.
void Landscape::BuildShores()
{
    RenderDevice* device = Device();
    ReleaseShoreBuffers();
    m_shoreLineVertices.clear();
    if (!device)
        return;
    // 16-bit indices reach 65,535 vertices: the lines that would pass them
    // are left out.
    size_t total = 0, lines = 0;
    for (const ShoreLine& line : m_shoreLines)
    {
        size_t add = 2 * line.size();
        // Taking lines stops at the first that does not fit, even if a later one would: with
        // 65,000 vertices taken, a line of 300 points needs 600 more and ends the loop. The write
        // loop below uses the same count of leading lines, which keeps it inside the buffer.
        if (total + add > size_t(kMaxShoreVertices))
        {
            KLOG(LOG_LEVEL_INFO, CStr("Landscape::BuildShores -- more than 65535 shore vertices, ") +
                                     CStr(int(m_shoreLines.size() - lines)) + " of " +
                                     CStr(int(m_shoreLines.size())) + " shore lines left out");
            break;
        }
        total += add;
        ++lines;
    }
    int vertexCount = int(total);
    if (vertexCount == 0)
        return;
    m_shoreBuffer = device->CreateResource(kShoreFormat, vertexCount, CStr("Shores"), 0);
    m_shoreIndexBuffer = device->CreateIndexBuffer(vertexCount, 0);
    if (uint16_t* indices = m_shoreIndexBuffer >= 0 ? device->LockIndexBuffer(m_shoreIndexBuffer, 0, nullptr, 0) : nullptr)
    {
        // The vertices are already in strip order, so each index equals its position. Every line
        // is drawn from index 0 and shifted by a base, so one sequence serves them all.
        for (int i = 0; i < vertexCount; ++i)
            indices[i] = uint16_t(i);
        device->UnlockIndexBuffer(m_shoreIndexBuffer);
    }
    TexturedVertex* out =
        m_shoreBuffer >= 0 ? static_cast<TexturedVertex*>(device->LockVertexBuffer(m_shoreBuffer, 0, nullptr, 0)) : nullptr;
    if (!out)
        return;
    Client& vars = Vars();
    const ShoreParams params = {vars.g_shoresWidth.GetFloat(), vars.g_shoresDeep.GetFloat(),
                                vars.g_shoresElevation.GetFloat(), uint32_t(vars.g_shoresOpaque.GetInt()) << 24};
    // The pair at point p with the side of the segment direction d (from
    // the next point towards p): water on the lower side.
    auto writePair = [&](TexturedVertex* pair, const CVector& p, CVector d, float u) {
        // The small addend keeps two equal points from dividing by zero; their direction then
        // stays zero.
        float scale = 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + 1.1920929e-7f);
        d = d * scale;
        // A quarter turn of d in the ground plane. For a line running towards +x, d is (-1, 0, 0)
        // and side is (0, 0, 1), so water is first tried towards +z.
        CVector side(d.z, 0, -d.x);
        CVector water = p + side * params.width;
        CVector land = p - side * params.deep;
        // Ground higher than the line means the first try fell on land, so both vertices change
        // sides. Each pair decides for itself, so the direction in which a line was traced does
        // not matter.
        if (GetHeight(water.x, water.z) > p.y)
        {
            water = p - side * params.width;
            land = p + side * params.deep;
        }
        land.y += params.elevation;
        float ground = GetHeight(land.x, land.z);
        if (land.y > ground)
            land.y = ground;
        pair[0] = {land.x, land.y, land.z, params.landColour | 0xFFFFFFu, u, 1.0f};
        pair[1] = {water.x, water.y, water.z, 0x00FFFFFFu, u, 0.0f};
    };
    TexturedVertex* at = out;
    for (size_t index = 0; index < lines; ++index)
    {
        const ShoreLine& line = m_shoreLines[index];
        size_t c = line.size();
        // A skipped line moves neither the write position nor the count list, so the strips stay
        // packed and the running base in RenderShores still fits.
        if (c < 2)
            continue;
        TexturedVertex* first = at;
        for (size_t l = 0; l + 1 < c; ++l)
        {
            // u swaps between 0 and 1 from point to point, so the texture spans one segment and
            // runs back mirrored over the next, without a jump at the shared pair.
            writePair(at, line[l], line[l] - line[l + 1], (l & 1) ? 1.0f : 0.0f);
            at += 2;
        }
        float endU = (c & 1) ? 0.0f : 1.0f;
        CVector gap = line[0] - line[c - 1];
        // A line whose ends meet reuses its first pair, so the strip closes without a gap. Just u
        // is set anew, to carry on the alternation: with 6 points the last pair gets 1, although
        // the first had 0.
        if (std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z) < 0.1f)
        {
            at[0] = first[0];
            at[1] = first[1];
            at[0].u = at[1].u = endU;
            at[0].v = 1.0f;
            at[1].v = 0.0f;
        }
        else
            writePair(at, line[c - 1], line[c - 2] - line[c - 1], endU);
        at += 2;
        m_shoreLineVertices.push_back(int(2 * c));
    }
    device->UnlockBuffer(m_shoreBuffer);
}

// Depth mode and device state A are set here and put back at the end; keep both pairs matched when
// adding an early return.
void Landscape::RenderShores()
{
    RenderDevice* device = Device();
    if (!device || m_shoreBuffer < 0)
        return;
    Client& vars = Vars();
    device->SetVertexBuffer(m_shoreBuffer);
    device->PushDepthMode(2);
    device->SetCullMode(0, 0);
    device->SetDeviceStateA(2);
    device->SetAlphaTestRef(1);
    device->SetFogEnabled(vars.r_enableFog.GetBool());
    device->ResetTextureStages(1);
    device->SetStageCount(1);
    device->SetTextureStageOp(0, 1, 4);
    device->SetTextureStageOp(0, 2, 4);
    if (SceneGraph* scene = Scene())
        scene->SetupSunLight();
    SceneWorld* world = World();
    if (m_shoresShader)
    {
        m_shoresShader->SetParameterVector(16, ColourVector(world ? world->GetAmbientColor() : 0));
        m_shoresShader->SetParameterVector(17, ColourVector(world ? world->GetDiffuseColor() : 0xFFFFFF));
        float start, end;
        GetViewDistances(start, end);
        float f = ReduceDistFactor();
        // The terms of a linear fade between the scaled view distances: with f 1, start 100 and
        // end 300 they are 300, 0.005 and 100.
        m_shoresShader->SetParameterVector(20, CVector(f * end, 1.0f / (f * end - f * start), f * start));
    }
    for (const BeachWave& wave : m_beachWaves)
    {
        float t = WaveValue(wave.tcomp, wave.tlevel, wave.tamplitude, wave.tphase, wave.tfreq, GameTime());
        float s = WaveValue(wave.scomp, wave.slevel, wave.samplitude, wave.sphase, wave.sfreq, GameTime());
        CMatrix texture = CMatrix::Identity();
        // For a row vector (u, v, 1) this gives v' = s * (v + t) and leaves u alone. With s 2 and
        // t 0.25, the water edge's 0 becomes 0.5 and the land edge's 1 becomes 2.5.
        texture.m[1][1] = s;
        texture.m[2][1] = s * t;
        if (m_shoresShader)
            m_shoresShader->SetParameterMatrix(29, texture);
        device->SetTexture(0, wave.texture, -1.0);
        int base = 0;
        for (int vertices : m_shoreLineVertices)
        {
            device->SetIndexBuffer(m_shoreIndexBuffer, base);
            // A strip of n vertices has n - 2 triangles: a line of 3 points has 6 vertices and 4
            // triangles. The base then moves on by the line's vertices, which relies on
            // BuildShores having written the lines in this order.
            device->DrawIndexedRange(RENDER_TRIANGLE_STRIP, m_shoresShader, 0, vertices, 0, vertices - 2);
            base += vertices;
        }
    }
    device->EndFrameStates();
    device->RestoreDeviceStateA();
    device->PopDepthMode();
}

void Landscape::DrawShoreLinesDebug()
{
    RenderDevice* device = Device();
    ServerHost* host = GetServerHost();
    if (!device || !host)
        return;
    device->ResetTextureStages(0);
    // Walks the lines themselves, not the vertex buffer, so lines left out at the vertex limit are
    // shown too. Testing j + 1 against the size keeps an empty line from wrapping the unsigned
    // count.
    for (const ShoreLine& line : m_shoreLines)
        for (size_t j = 0; j + 1 < line.size(); ++j)
            host->DrawLine(line[j], line[j + 1], 0xFFFF0000u);
}
