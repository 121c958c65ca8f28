// The particle run time of every kind that moves its particles itself:
// starting an instance, the per-frame update with emission, the key tables,
// and the server's operations that place particles at given points.
#include "particles/ParticleSystem.h"

#include "particles/ParticlePools.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemRandom.h"

#include <cmath>
#include <cstring>

namespace {

// Carries particles from birth to their return to the pools. Update waits out the start delay or
// restarts the instance, ages and moves the living, then moves the emitter and emits new
// particles. A birth has two halves, TakeParticle and FinishBirth, with position and direction set
// in between so that the attractors receive a placed particle. Colour and size come from tables of
// 20 keys, read by the share of life already spent. The walk over emission mesh points belongs to
// the description, so its instances share it.
CVector NormalisedDirection(const CVector& v)
{
    return v * (1.0f / std::sqrt(v.LengthSq() + 0.00000011920929f));
}

// 0..1; a particle born without life (or a damaged one) counts as new.
float LifeFraction(const Particle& p)
{
    if (!(p.totalLife > 0.0f))
        return 0.0f;
    // A total of 4 with 1 left gives 0.75. More life left than the total comes out negative and
    // counts as 0.
    float f = (p.totalLife - p.remainingLife) / p.totalLife;
    if (!(f >= 0.0f))
        return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

// A key index 0..19 from a float (NaN gives 0).
int KeyIndex(float value)
{
    if (!(value >= 0.0f))
        return 0;
    // The upper bound is tested before the cast, because converting a float too large for int is
    // undefined.
    return value >= 19.0f ? 19 : static_cast<int>(value);
}

// Brightness can push a channel past a byte: 200 * 1.5 = 300 is held at 255 instead of spilling
// into its neighbour.
int ClampChannel(float value)
{
    if (!(value >= 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<int>(value);
}

}  // namespace

void ParticleSystem::StartInstance(ParticleSystemInstance& inst)
{
    inst.emitterVelocity = CVector(0, 0, 0);
    inst.emitterAngles = CVector(0, 0, 0);
    inst.emitterAngularVelocity = CVector(0, 0, 0);
    inst.emitterAcceleration = CVector(0, 0, 0);
    inst.emitterAngularAcceleration = CVector(0, 0, 0);
    inst.emitterOffset = CVector(0, 0, 0);
    inst.ReturnParticles();
    // The three draws keep the component order.
    float x = RandomRange(m_point2.x, m_point2Max.x);
    float y = RandomRange(m_point2.y, m_point2Max.y);
    float z = RandomRange(m_point2.z, m_point2Max.z);
    // Separate locals, because C++ leaves the evaluation order of arguments open and the draws
    // could otherwise land on other components.
    inst.lineEndPoint = CVector(x, y, z);
    if (m_enable)
        inst.BuildEmissionMesh(m_points, m_radius, m_point1, inst.lineEndPoint);
    inst.time = 0.0f;
    CVector start = EvalAxisFuncs(AXIS_CARTESIAN, m_startFuncs, 0.0f, CVector(0, 0, 0));
    if (inst.HasMeshPoints())
    {
        int n = inst.vertexCounts[inst.currentMesh];
        // The walk starts at the first point going up with m_forv, at the last going down without
        // it.
        m_pointIndex = m_forv ? 0 : n - 1;
        m_walkBackward = !m_forv;
    }
    inst.startDelay = RandomRange(m_emitter.phaseMax, m_emitter.phase);
    CMatrix rotation = WithoutTranslation(inst.transform);
    for (Attractor* a : GetAttractors())
        a->InitEmitter(inst, rotation, m_orient, m_scaleParts);
    // Added last, so the attractors' InitEmitter runs before the start position is in the offset.
    inst.emitterOffset += start;
}

// False means the delay is still running: Update then stops at once, so time stands still and no
// particle ages.
bool ParticleSystem::WaitAndRestart(ParticleSystemInstance& inst, float dt)
{
    if (inst.startDelay > inst.waited)
    {
        inst.waited += dt;
        return false;
    }
    // A reset time of 0 means the instance is neither started nor restarted from here.
    if (m_emitter.resetTime != 0.0f)
    {
        if (inst.time > m_emitter.resetTime)
        {
            StartInstance(inst);
            // The delay has just been drawn anew, and clearing waited makes the next run sit it
            // out in full.
            inst.waited = 0.0f;
            inst.phase = float(NextRandom()) / 65535.0f;
        }
        else if (inst.time == 0.0f)
        {
            StartInstance(inst);
            inst.phase = RandomRange(0.0f, 1.0f);
        }
    }
    return true;
}

// Puts the new particle at the head, so the list runs newest first. Null from an empty pool leaves
// list and count as they were. Beyond life and birth time the fields may hold old contents, which
// the caller must overwrite.
Particle* ParticleSystem::TakeParticle(ParticleSystemInstance& inst)
{
    Particle* p = GetParticlePool().Acquire();
    if (!p)
        return nullptr;
    p->next = inst.firstParticle;
    inst.firstParticle = p;
    ++inst.count;
    p->remainingLife = RandomRange(m_emitter.particleAgeMin, m_emitter.particleAgeMax);
    p->birthTime = inst.time;
    return p;
}

void ParticleSystem::FinishBirth(ParticleSystemInstance& inst, Particle& p, const CMatrix& rotation)
{
    p.velocity = CVector(0, 0, 0);
    p.angularVelocity = CVector(0, 0, 0);
    for (Attractor* a : GetAttractors())
        a->InitParticle(p, inst.time, rotation, m_orient, m_scaleParts);
    // In the owner's space a particle already travels with its owner; only a free one inherits a
    // share of the velocity.
    if (!m_updateXForm)
        p.velocity += inst.ownerVelocity * m_parentDependency;
    p.acceleration = CVector(0, 0, 0);
    p.angularAcceleration = CVector(0, 0, 0);
    // Relies on TakeParticle having drawn the life; LifeFraction measures against this value.
    p.totalLife = p.remainingLife;
    // A recycled particle keeps its last contents: a stale trail pointer
    // must not survive into a kind without trails.
    p.trail = m_keepTrails ? GetTrailPool().Acquire() : nullptr;
    p.trailSamples = 0;
    p.origin = inst.GetTranslation();
}

float ParticleSystem::SizeAt(float f) const
{
    // For f = 0.52 k is 10 and t is 0.02 * 20 = 0.4, so the size lies 0.4 of the way from key 10
    // to key 11. From key 19 on the last size holds, which also keeps k + 1 inside the table.
    int k = KeyIndex(f * 20.0f);
    if (k >= 19)
        return m_sizeKeys[19];
    float t = (f - float(k) * 0.05f) * 20.0f;
    return m_sizeKeys[k] + (m_sizeKeys[k + 1] - m_sizeKeys[k]) * t;
}

void ParticleSystem::UpdateParticleSize(Particle& p) const
{
    p.size = SizeAt(LifeFraction(p)) * m_scaleParts;
}

void ParticleSystem::UpdateParticleColor(Particle& p, float brightness) const
{
    float f = LifeFraction(p);
    int k = KeyIndex(f * 20.0f);
    // A set key is taken as it stands; brightness enters only in the blend further down.
    if (m_colorKeys[k] != kUnsetColor)
    {
        p.colour = m_colorKeys[k];
        return;
    }
    int j = k - 1;
    while (j >= 0 && m_colorKeys[j] == kUnsetColor)
        --j;
    int m = k + 1;
    while (m < kKeyCount && m_colorKeys[m] == kUnsetColor)
        ++m;
    // Keys below the first set one or above the last take the nearest set
    // key; with no key set at all the particle keeps its colour.
    if (j < 0 && m >= kKeyCount)
        return;
    if (j < 0 || m >= kKeyCount)
    {
        p.colour = m_colorKeys[j < 0 ? m : j];
        return;
    }
    // With keys set at 4 and 8, f = 0.31 gives 0.11 / 0.2 = 0.55. The divisor cannot be 0, since j
    // lies below k and m above it.
    float t = (f - float(j) * 0.05f) / (float(m) * 0.05f - float(j) * 0.05f);
    uint32_t out = 0;
    // Blends each of the four bytes on its own, the top one included: from 100 to 200 at 0.55
    // gives 155 before brightness.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        float a = float((m_colorKeys[j] >> shift) & 0xFF);
        float b = float((m_colorKeys[m] >> shift) & 0xFF);
        out |= uint32_t(ClampChannel((a + (b - a) * t) * brightness)) << shift;
    }
    p.colour = out;
}

int ParticleSystem::Update(ParticleSystemInstance& inst, float dt, float brightness)
{
    inst.updated = true;
    if (!WaitAndRestart(inst, dt))
        return 1;
    for (Attractor* a : GetAttractors())
        a->UpdateState(inst.time);
    const CMatrix rotation = WithoutTranslation(inst.transform);
    const CVector translation = inst.GetTranslation();

    // Points at the pointer that leads to the current particle, so the head and later ones are
    // unlinked alike. After a removal it stays put, since it already leads to the next.
    Particle** link = &inst.firstParticle;
    while (Particle* p = *link)
    {
        for (Attractor* a : GetAttractors())
            a->UpdateParticle(*p, inst.time, rotation, m_orient, m_scaleParts);
        m_emitter.ApplyStop(*p, inst.time);
        p->remainingLife -= dt;
        // NaN fails every comparison, so without the extra test such a particle would never leave
        // the list.
        if (p->remainingLife <= 0.0f || std::isnan(p->remainingLife))
        {
            *link = p->next;
            if (p->trail)
            {
                // The trail goes back first, while the particle still belongs to this list.
                GetTrailPool().Release(p->trail);
                p->trail = nullptr;
            }
            GetParticlePool().Release(p);
            --inst.count;
            continue;
        }
        if (m_keepTrails && p->trail)
        {
            int c = m_trailLen - 1;
            float lived = p->totalLife > 0.0f ? 1.0f - p->remainingLife / p->totalLife : 1.0f;
            float sf = lived * float(c);
            // Spreads the samples over the life: with m_trailLen = 5 the first is taken at once,
            // the second from a quarter of the life, the third from half. The cap also keeps the
            // cast in range.
            int s = !(sf > 0.0f) ? 0 : (sf >= float(ParticleTrail::kSamples) ? ParticleTrail::kSamples : int(sf));
            int limit = c < s ? c : s;
            // At most one sample is added per update, and never beyond the trail's array.
            if (limit >= p->trailSamples && p->trailSamples < ParticleTrail::kSamples)
            {
                ParticleSample& sample = p->trail->samples[p->trailSamples];
                sample.position = p->position;
                sample.origin = p->origin;
                sample.size = p->size;
                sample.colour = p->colour;
                ++p->trailSamples;
            }
        }
        // Runs after the sample is taken, so the trail records where the particle was before this
        // step.
        p->Integrate(dt);
        if (m_updateXForm)
            p->origin = translation;
        // Colour and size depend only on the life left, final from here on:
        // set now, so the list is walked once.
        UpdateParticleColor(*p, brightness);
        UpdateParticleSize(*p);
        link = &p->next;
    }

    for (Attractor* a : GetAttractors())
        a->UpdateEmitter(inst, rotation, m_orient, m_scaleParts);
    // The emitter moves before the births below, so new particles start from its new offset; they
    // are first integrated in the next update.
    inst.IntegrateEmitter(dt);
    // The target counts the survivors: 30 alive and 5 to emit make 35, but a capacity of 32 lets
    // only 2 be born.
    const uint32_t target = uint32_t(m_emitter.CountToEmit(inst.time, dt)) + inst.count;
    const int systemMode = m_forceType == 0 ? AXIS_CARTESIAN : AXIS_POLAR;
    while (inst.count < inst.capacity && inst.count < target)
    {
        const bool fromMesh = inst.HasMeshPoints();
        int n = fromMesh ? inst.vertexCounts[inst.currentMesh] : 0;
        if (fromMesh)
        {
            int& i = m_pointIndex;
            // Wraps or turns the walk at its ends. For 4 points going up it reads 0, 1, 2, 3, 0
            // without m_back and 0, 1, 2, 3, 2, 1, 0, 1 with it. With a single point the turn
            // gives -1, which the clamp below brings back to 0.
            if (i > n - 1 && m_forv && !m_back)
                i = 0, m_walkBackward = false;
            else if (i < 0 && !m_forv && !m_back)
                i = n - 1, m_walkBackward = true;
            else if (i < 0 && !m_forv && m_back)
                i = 1, m_walkBackward = false;
            else if (i > n - 1 && m_forv && m_back)
                i = n - 2, m_walkBackward = true;
            else if (i < 0 && m_forv && m_back)
                i = 1, m_walkBackward = false;
            else if (i > n - 1 && !m_forv && m_back)
                i = n - 2, m_walkBackward = true;
        }
        Particle* p = TakeParticle(inst);
        if (!p)
            break;
        CVector v = EvalAxisFuncs(systemMode, m_birthFuncs, inst.time, CVector(0, 0, 0));
        // A mesh particle takes its direction from the birth functions too; only its position
        // comes from the mesh.
        p->direction = NormalisedDirection(inst.emitterOffset + v);
        CVector base;
        if (fromMesh)
        {
            // The walk is shared by every instance of the description, whose
            // meshes may differ in size: the point read stays inside this one.
            int i = m_pointIndex < 0 ? 0 : (m_pointIndex > n - 1 ? n - 1 : m_pointIndex);
            int stride = size_t(inst.currentMesh) < inst.vertexStrides.size() ? inst.vertexStrides[inst.currentMesh] : 0;
            // A missing or too small stride falls back to 12 bytes, three packed floats.
            if (stride < 12)
                stride = 12;
            float xyz[3];
            // The coordinates are read from the start of the vertex; copying bytes works for a
            // stride that leaves floats unaligned.
            memcpy(xyz, inst.meshVertices[inst.currentMesh] + size_t(i) * size_t(stride), sizeof xyz);
            base = inst.emitterOffset + CVector(xyz[0], xyz[1], xyz[2]);
        }
        else
            base = inst.emitterOffset + v;
        p->position = base * m_scaleParts;
        p->birthPoint = p->position;
        FinishBirth(inst, *p, rotation);
        UpdateParticleColor(*p, brightness);
        UpdateParticleSize(*p);
        if (fromMesh)
            m_pointIndex += m_walkBackward ? -1 : 1;
        // A single strip gains at most one particle per update, unless emitLength is exactly 0.1f.
        if (m_singleStrip && m_emitter.emitLength != 0.1f)
            break;
    }

    // Advanced last, so births carry the time at which the step began. Once it has left 0,
    // WaitAndRestart no longer takes the instance for a fresh one.
    inst.time += dt;
    inst.spinAngle += m_spriteAngle * dt;
    return 1;
}

void ParticleSystem::EmitParticleAt(ParticleSystemInstance& inst, const CVector& point)
{
    // Every kind draws from index buffers sized for the capacity.
    if (inst.count >= inst.capacity)
        return;
    Particle* p = TakeParticle(inst);
    if (!p)
        return;
    // The point is given in world coordinates: with a free particle and the owner at (10, 0, 0),
    // (12, 0, 0) is stored as (2, 0, 0). FinishBirth sets the origin to the same translation, so
    // drawing adds up to the point again.
    CVector local = m_updateXForm ? TransformPoint(point, inst.transform.Invert()) : point - inst.GetTranslation();
    p->direction = NormalisedDirection(local);
    p->position = local;
    p->birthPoint = local;
    FinishBirth(inst, *p, WithoutTranslation(inst.transform));
    p->size = SizeAt(0.0f) * m_scaleParts;
    UpdateParticleColor(*p, 1.0f);
}

// Points beyond the capacity are dropped without notice.
void ParticleSystem::EmitParticlesAt(ParticleSystemInstance& inst, const CVector* points, int count)
{
    for (int i = 0; i < count; ++i)
        EmitParticleAt(inst, points[i]);
}

void ParticleSystem::SetParticlePositions(ParticleSystemInstance& inst, const CVector* points, int count)
{
    if (!points || count <= 0)
        return;
    CMatrix inverse = m_updateXForm ? inst.transform.Invert() : CMatrix::Identity();
    int i = 0;
    // Follows the list, so the first point goes to the newest particle. Surplus points are
    // ignored, and surplus particles keep their place.
    for (Particle* p = inst.firstParticle; p && i < count; p = p->next, ++i)
        p->position = m_updateXForm ? TransformPoint(points[i], inverse) : points[i] - p->origin;
}
