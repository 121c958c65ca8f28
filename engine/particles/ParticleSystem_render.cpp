// Drawing of the billboard, sprite, ribbon and rain kinds: geometry built
// every frame into the device's dynamic buffer, drawn with the shared index
// buffers and the description's effect (without an effect, a plain indexed
// draw of the same geometry).
#include "particles/ParticleHost.h"
#include "particles/ParticleIndexBuffers.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"

#include "core/Kernel.h"
#include "core/Timer.h"

#include <cmath>
#include <cstring>

namespace {

// Turns an instance's particle list into fresh vertices every frame and draws them. Each drawing
// kind's Render marks the instance drawn, leaves early when there is nothing to show, sets the
// states and hands DrawVertices a writer that fills the locked memory. The row of this type passed
// along fixes cull mode, index buffer, primitive and particle limit, so a writer's vertex order
// has to match the index buffer named in its row. A world matrix set on the way in must be reset
// on the way out.
struct KindDraw
{
    int cull;
    int indexBuffer;
    int primitive;
    int limit;  // particles the index buffer covers
};

// Quad, glow and sprite use four vertices and two triangles per particle, the two strip rows a
// pair of vertices per particle, and rain two vertices for one line.
const KindDraw kQuad = {1, PIB_QUAD, RENDER_TRIANGLE_LIST, kParticleQuadLimit};
const KindDraw kGlow = {1, PIB_GLOWQUAD, RENDER_TRIANGLE_LIST, kParticleQuadLimit};
const KindDraw kSprite = {0, PIB_SPRITE, RENDER_TRIANGLE_LIST, kParticleQuadLimit};
const KindDraw kPoly = {0, PIB_POLY, RENDER_TRIANGLE_STRIP, kParticleStripLimit};
const KindDraw kPoly1 = {0, PIB_POLY1, RENDER_TRIANGLE_STRIP, kParticleStripLimit};
const KindDraw kRain = {1, PIB_RAIN, RENDER_LINE_LIST, kParticleLineLimit};

// WaitAndRestart makes the same strict comparison, so updating and drawing start together; with
// both values at 0 there is no wait.
bool Waiting(const ParticleSystemInstance& inst)
{
    return inst.startDelay > inst.waited;
}

// The particle's drawing position.
CVector DrawPosition(const ParticleSystem& ps, const Particle& p)
{
    // With m_updateXForm the position is relative to the owner and the world matrix places it;
    // otherwise the particle adds the origin stored with it.
    return ps.m_updateXForm ? p.position : p.origin + p.position;
}

TexturedVertex Vertex(const CVector& p, uint32_t colour, float u, float v)
{
    TexturedVertex t;
    t.x = p.x;
    t.y = p.y;
    t.z = p.z;
    t.colour = colour;
    t.u = u;
    t.v = v;
    return t;
}

// Steps 2-3 of the common frame after the early outs: the owner's matrix
// and the states. Answers whether the world matrix was set.
bool SetStates(const ParticleSystem& ps, RenderDevice* device, const CMatrix& world)
{
    // Without m_updateXForm the vertices are already in world coordinates, and the owner's matrix
    // would move them a second time.
    if (ps.m_updateXForm)
        device->SetWorldMatrix(world);
    return ps.m_updateXForm;
}

void ApplyTextureAndCull(const ParticleSystem& ps, RenderDevice* device, const KindDraw& kind, bool rain)
{
    ps.ApplyBlendMode(device);
    if (rain)
        device->SetDeviceModeI(0);
    else
        device->SetTexture(0, ps.GetTexture(), -1.0);
    device->SetCullMode(kind.cull, 0);
}

// How many particles a draw takes: the list, bounded by the buffer.
int DrawCount(const ParticleSystemInstance& inst, const KindDraw& kind)
{
    // Compared as unsigned, so a huge count is cut to the limit instead of turning negative.
    // Births go to the head of the list, so the oldest particles are the ones left out.
    int n = int(inst.count > uint32_t(kind.limit) ? uint32_t(kind.limit) : inst.count);
    return n;
}

// Steps 4-5: one lock, the writer fills the vertices, one draw.
template <class Writer>
void DrawVertices(const ParticleSystem& ps, RenderDevice* device, const KindDraw& kind, int locked, int drawn,
                  int primitives, Writer write)
{
    int buffer = device->GetDynamicBuffer(RENDER_FORMAT_TEXTURED);
    int first = 0;
    TexturedVertex* out = static_cast<TexturedVertex*>(device->LockDynamicBuffer(buffer, locked, &first, 0));
    // Nothing was locked, so there is nothing to unlock; the caller still runs on and resets its
    // matrix.
    if (!out)
        return;
    // Ribbons lock four vertices more than they draw, and a list shorter than the count leaves
    // slots unwritten; zeroing gives all of these defined contents.
    memset(static_cast<void*>(out), 0, size_t(locked) * sizeof(TexturedVertex));
    write(out);
    device->UnlockBuffer(buffer);
    device->SetVertexBuffer(buffer);
    const MeshBufferHandle& indices = GetParticleIndexBuffer(kind.indexBuffer);
    // The lock reports in first where this batch begins, and passing it on lets the shared indices
    // refer to these vertices.
    device->SetMeshIndexBuffer(indices, first);
    if (ps.GetShader())
        device->DrawIndexedRange(kind.primitive, ps.GetShader(), 0, drawn, indices.first, primitives);
    else
        device->DrawIndexed(kind.primitive, 0, drawn, indices.first, primitives);
}

void WriteBillboards(const ParticleSystem& ps, const ParticleSystemInstance& inst, int n, const CVector corners[4],
                     float factor, bool onWater, TexturedVertex* out)
{
    static const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ParticleHost* host = GetParticleHost();
    int k = 0;
    for (const Particle* p = inst.firstParticle; p && k < n; p = p->next, ++k)
    {
        CVector P = DrawPosition(ps, *p);
        // Only the height is replaced. The host is asked in units of 1/32, so x = 64 is looked up
        // as 2.
        if (onWater)
            P.y = host->GetWaterLevel(P.x * 0.03125f, P.z * 0.03125f);
        // The corners are offsets from the centre, so size is half a side: size 3 with corners at
        // 1 and -1 gives a square 6 wide.
        for (int c = 0; c < 4; ++c)
            out[k * 4 + c] = Vertex(P + corners[c] * (p->size * factor), p->colour, uv[c][0], uv[c][1]);
    }
}

// Built from the camera's axes so the square faces the viewer. The order runs round the square and
// matches the uv table: A raises u, B raises v.
void QuadCorners(RenderDevice* device, CVector corners[4])
{
    CVector B, A, forward;
    device->GetCameraAxes(&B, &A, &forward);
    corners[0] = CVector(0, 0, 0) - A - B;
    corners[1] = B - A;
    corners[2] = A + B;
    corners[3] = A - B;
}

int DrawRibbon(const ParticleSystem& ps, const CMatrix& world, ParticleSystemInstance& inst, const KindDraw& kind,
               bool poly1)
{
    inst.drawn = true;
    RenderDevice* device = ParticleSystem::GetRenderDevice();
    if (!device || Waiting(inst) || inst.count == 0)
        return 1;
    bool worldSet = SetStates(ps, device, world);
    ApplyTextureAndCull(ps, device, kind, false);
    int n = DrawCount(inst, kind);
    // Each particle adds one pair to the strip: 3 particles lock 10 vertices, draw 6 and make 4
    // triangles. A single particle gives 0 triangles.
    DrawVertices(ps, device, kind, 2 * n + 4, 2 * n, 2 * n - 2, [&](TexturedVertex* out) {
        int k = 0;
        for (const Particle* p = inst.firstParticle; p && k < n; p = p->next, ++k)
        {
            CVector P = DrawPosition(ps, *p);
            CVector tail;
            // Poly1 drops the second vertex straight down to the origin's height, which is 0 in
            // the owner's space; the other ribbon stretches back to the birth point.
            if (poly1)
                tail = CVector(P.x, ps.m_updateXForm ? 0.0f : p->origin.y, P.z);
            else
                tail = ps.m_updateXForm ? p->birthPoint : p->birthPoint + p->origin;
            // With tiling u alternates 0, 1, so every segment spans the whole texture. Without it
            // the integer division steps u at every second particle: for n = 4 the values are 0,
            // 0.25, 0.25, 0.5.
            float u = ps.m_texTiling != 0 ? float(k & 1) : float((k + 1) / 2) / float(n);
            out[2 * k] = Vertex(P, p->colour, u, 1.0f);
            out[2 * k + 1] = Vertex(tail, p->colour, u, 0.0f);
        }
    });
    if (worldSet)
        device->ResetWorldMatrix(1);
    return 1;
}

}  // namespace

// The base kind draws nothing and leaves the instance unmarked.
int ParticleSystem::Render(const CMatrix&, ParticleSystemInstance&)
{
    return 1;
}

void ParticleSystem::ApplyBlendMode(RenderDevice* device) const
{
    static const int kStage[4] = {0, 1, 0, 0};
    static const int kBlend[4] = {15, 2, 17, 26};
    if (!device || m_blendMode < 0 || m_blendMode > 3)
        return;
    device->SetAlphaTestRef(kStage[m_blendMode]);
    device->SetBlendMode(kBlend[m_blendMode], 0);
}

int QuadParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    // Set before the early outs, so a waiting or empty instance is marked as well.
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    if (!device || Waiting(inst) || inst.count == 0)
        return 1;
    bool worldSet = SetStates(*this, device, world);
    ApplyTextureAndCull(*this, device, kQuad, false);
    int n = DrawCount(inst, kQuad);
    CVector corners[4];
    QuadCorners(device, corners);
    DrawVertices(*this, device, kQuad, 4 * n, 4 * n, 2 * n,
                 [&](TexturedVertex* out) { WriteBillboards(*this, inst, n, corners, 1.0f, false, out); });
    if (worldSet)
        device->ResetWorldMatrix(1);
    return 1;
}

int GlowQuadParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    if (!device || Waiting(inst) || inst.count == 0)
        return 1;
    bool worldSet = SetStates(*this, device, world);
    float factor = 1.0f;
    bool visible = true;
    if (m_forv)
    {
        CVector eye = device->GetCameraPosition();
        // The height's share of the camera's distance from the world origin: a camera at (3, 4, 0)
        // gives 4 / 5 = 0.8. The glow shrinks as the camera sinks and vanishes at height 0 or
        // below; the small constant keeps the division finite at the origin.
        factor = eye.y / std::sqrt(eye.LengthSq() + 0.00000011920929f);
        visible = factor > 0.0f;
    }
    if (visible)
    {
        ParticleHost* host = GetParticleHost();
        GlowVisibilityTest& test = inst.glowTest;
        uint32_t now = g_Kernel->GetTimer() ? g_Kernel->GetTimer()->m_time : 0;
        // The ray is cast on the first draw and again only after the interval has passed; in
        // between the last answer decides. Without a timer now stays 0.
        if (!test.tested || now - test.lastTestTime > test.interval)
        {
            // One ray from the instance to the camera decides for all its particles together.
            test.lastBlocked = host->IsRayBlocked(test.owner, inst.GetTranslation(), host->GetFrameCameraPosition());
            test.lastTestTime = now;
            test.tested = true;
        }
        visible = !test.lastBlocked;
    }
    if (visible)
    {
        ApplyTextureAndCull(*this, device, kGlow, false);
        device->SetDeviceStateC(0);
        int n = DrawCount(inst, kGlow);
        CVector corners[4];
        QuadCorners(device, corners);
        DrawVertices(*this, device, kGlow, 4 * n, 4 * n, 2 * n,
                     [&](TexturedVertex* out) { WriteBillboards(*this, inst, n, corners, factor, false, out); });
        // Reached after a failed lock too, since DrawVertices simply returns, so the state set
        // above does not leak into later draws.
        device->RestoreDeviceStateC();
    }
    // Outside the visible block because the matrix was set before visibility was known.
    if (worldSet)
        device->ResetWorldMatrix(1);
    return 1;
}

int SpriteParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    if (!device || Waiting(inst) || inst.count == 0)
        return 1;
    bool worldSet = SetStates(*this, device, world);
    ApplyTextureAndCull(*this, device, kSprite, false);
    int n = DrawCount(inst, kSprite);
    const float c = std::cos(inst.spinAngle), s = std::sin(inst.spinAngle);
    // Turns a corner about the vertical axis, so sprites lie flat instead of facing the camera. At
    // a quarter turn (1, -1) becomes (-1, -1). One angle serves the whole instance.
    auto R = [&](float x, float z) { return CVector(x * c + z * s, 0.0f, -x * s + z * c); };
    CVector corners[4] = {R(1, -1), R(1, 1), R(-1, 1), R(-1, -1)};
    bool onWater = m_specific && GetParticleHost()->HasLandscape();
    DrawVertices(*this, device, kSprite, 4 * n, 4 * n, 2 * n,
                 [&](TexturedVertex* out) { WriteBillboards(*this, inst, n, corners, 1.0f, onWater, out); });
    if (worldSet)
        device->ResetWorldMatrix(1);
    return 1;
}

int PolyParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    return DrawRibbon(*this, world, inst, kPoly, false);
}

int Poly1ParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    return DrawRibbon(*this, world, inst, kPoly1, true);
}

int RainParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    if (!device || Waiting(inst) || inst.count == 0)
        return 1;
    bool worldSet = SetStates(*this, device, world);
    ApplyTextureAndCull(*this, device, kRain, true);
    int n = DrawCount(inst, kRain);
    DrawVertices(*this, device, kRain, 2 * n, 2 * n, n, [&](TexturedVertex* out) {
        int k = 0;
        for (const Particle* p = inst.firstParticle; p && k < n; p = p->next, ++k)
        {
            CVector P = DrawPosition(*this, *p);
            out[2 * k] = Vertex(P, p->colour, 0.0f, 0.0f);
            // The upper end sits size units above the particle with colour 0, so the line's colour
            // runs out towards the top.
            out[2 * k + 1] = Vertex(P + CVector(0, p->size, 0), 0u, 0.0f, 1.0f);
        }
    });
    if (worldSet)
        device->ResetWorldMatrix(1);
    return 1;
}
