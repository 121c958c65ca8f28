// Drawing of the strip kinds: camera-facing strips built segment by segment
// into the application's quad batch, which draws itself when it fills.
#include "particles/ParticleHost.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "plugins/RenderDevice.h"
#include "core/QuadBatch.h"

#include <cmath>

namespace {

// The side at the end of the last segment, so that a continued segment
// starts exactly where the previous one ended.
CVector s_lastSide(0, 0, 0);

// The cross product is perpendicular to both the segment and the line of sight, which turns the
// strip's flat side to the camera. It is then scaled to halfWidth. A segment of no length, or one
// pointing at the camera, gives a zero side and so no width; the small constant prevents a
// division by zero.
CVector SideOf(const CVector& d, const CVector& view, const CVector& camera, float halfWidth)
{
    CVector c = CrossProduct(d, view - camera);
    return c * (halfWidth / std::sqrt(c.LengthSq() + 0.00000011920929f));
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

// The view point is kept apart from the end itself: the Render methods put the particle's or
// sample's origin there, so the side is judged from that origin.
struct StripEnd
{
    CVector point;
    CVector view;
    float halfWidth;
    uint32_t colour;
};

void Segment(QuadBatch* batch, const StripEnd& e0, const StripEnd& e1, const CVector& camera, float uMinus,
             float vStart, float uPlus, float vEnd, bool continued)
{
    BuildStripSegment(batch, e0.view, e1.view, e0.point, e1.point, e0.halfWidth, e1.halfWidth, e0.colour, e1.colour,
                      camera, uMinus, vStart, uPlus, vEnd, continued);
}

// The common frame; answers the batch to build into, null for nothing.
QuadBatch* BeginStrips(const ParticleSystem& ps, ParticleSystemInstance& inst, RenderDevice* device,
                       CVector& camera)
{
    camera = device->GetCameraPosition();
    inst.drawn = true;
    QuadBatch* batch = GetParticleHost()->GetQuadBatch();
    // After a null answer neither shader nor batch has been touched, so the caller returns without
    // EndStrips.
    if (inst.startDelay > inst.waited || inst.count == 0 || !batch)
        return nullptr;
    ps.ApplyBlendMode(device);
    batch->SetShader(ps.GetShader());
    device->SetTexture(0, ps.GetTexture(), -1.0);
    device->SetCullMode(1, 0);
    batch->BeginPrimitiveBatch(RENDER_FORMAT_TEXTURED);
    return batch;
}

void EndStrips(QuadBatch* batch)
{
    // Flushed before the shader is cleared, because the quads still waiting need it.
    batch->FlushPrimitiveBatch();
    batch->SetShader(nullptr);
}

}  // namespace

void BuildStripSegment(QuadBatch* batch, const CVector& view0, const CVector& view1, const CVector& p0,
                       const CVector& p1, float halfWidth0, float halfWidth1, uint32_t colour0, uint32_t colour1,
                       const CVector& camera, float uMinus, float vStart, float uPlus, float vEnd, bool continued)
{
    CVector d = p1 - p0;
    CVector side1 = SideOf(d, view1, camera, halfWidth1);
    CVector side0 = continued ? s_lastSide : SideOf(d, view0, camera, halfWidth0);
    // Stored before the allocation, so a segment that gets no vertices still leaves the right side
    // for the next. The value is shared by the whole file: the segments of one strip must be built
    // in a row, with no other strip between them.
    s_lastSide = side1;
    TexturedVertex* out = batch ? batch->AllocBatchQuad24() : nullptr;
    if (!out)
        return;
    out[0] = Vertex(p0 - side0, colour0, uMinus, vStart);
    out[1] = Vertex(p0 + side0, colour0, uPlus, vStart);
    out[2] = Vertex(p1 + side1, colour1, uPlus, vEnd);
    out[3] = Vertex(p1 - side1, colour1, uMinus, vEnd);
}

int StripAllParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    RenderDevice* device = GetRenderDevice();
    if (!device)
    {
        inst.drawn = true;
        return 1;
    }
    CVector camera;
    QuadBatch* batch = BeginStrips(*this, inst, device, camera);
    if (!batch)
        return 1;
    const CVector translation(world.m[3][0], world.m[3][1], world.m[3][2]);
    for (const Particle* p = inst.firstParticle; p; p = p->next)
    {
        // A trail length of exactly 10 needs no samples: one quad runs from the particle to its
        // birth point.
        if (m_trailLen == 10)
        {
            StripEnd a = {TransformPoint(p->position, world), p->origin, p->size, p->colour};
            StripEnd b = {TransformPoint(p->birthPoint, world), p->origin, p->size, p->colour};
            Segment(batch, a, b, camera, 0.0f, 0.0f, 1.0f, 1.0f, false);
            continue;
        }
        int samples = p->trail ? p->trailSamples : 0;
        if (samples > ParticleTrail::kSamples)
            samples = ParticleTrail::kSamples;
        if (samples <= 0)
            continue;
        // The step of v per segment: 3 samples give h = 0.25.
        const float h = 1.0f / float(samples + 1);
        auto at = [&](const CVector& position, const CVector& origin) {
            return m_updateXForm ? position + translation : origin + position;
        };
        StripEnd prev = {at(p->position, p->origin), p->origin, p->size, p->colour};
        for (int k = 0; k < samples; ++k)
        {
            // Samples are stored oldest first, so reading from the end leads from the particle
            // back along its path.
            const ParticleSample& s = p->trail->samples[samples - 1 - k];
            StripEnd next = {at(s.position, s.origin), s.origin, s.size, s.colour};
            // Each start equals the end before it: with h = 0.25 v runs 1.25 to 1, 1 to 0.75, 0.75
            // to 0.5. Only k > 0 continues, so a particle's first segment never takes the side
            // left by another particle.
            Segment(batch, prev, next, camera, 0.0f, 1.0f + h - float(k) * h, 1.0f, 1.0f - float(k) * h, k > 0);
            prev = next;
        }
    }
    EndStrips(batch);
    return 1;
}

int StripOneParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    RenderDevice* device = GetRenderDevice();
    if (!device)
    {
        inst.drawn = true;
        return 1;
    }
    CVector camera;
    QuadBatch* batch = BeginStrips(*this, inst, device, camera);
    if (!batch)
        return 1;
    // Widths follow the owner's scale: a matrix scaled evenly by 2 gives 2, whatever its rotation.
    const float scale = std::sqrt(world.m[0][0] * world.m[0][0] + world.m[1][0] * world.m[1][0] +
                                  world.m[2][0] * world.m[2][0]);
    const float count = float(inst.count);
    auto end = [&](const Particle* p) {
        StripEnd e = {m_updateXForm ? TransformPoint(p->position, world) : p->origin + p->position, p->origin,
                      p->size * scale, p->colour};
        return e;
    };
    int i = 0;
    // One strip joins neighbours in list order, newest first, so a single particle draws nothing.
    for (const Particle* p = inst.firstParticle; p && p->next; p = p->next, ++i)
    {
        // Tiling puts the whole texture on each segment. Otherwise v is spread over the count:
        // with 5 particles the 4 segments run from 0 to 0.8.
        float v0 = m_texTiling != 0 ? 0.0f : float(i) / count;
        float v1 = m_texTiling != 0 ? 1.0f : float(i + 1) / count;
        Segment(batch, end(p), end(p->next), camera, 0.0f, v0, 1.0f, v1, i > 0);
    }
    EndStrips(batch);
    return 1;
}
