// The kinds that go beyond flat particles: Skin (the owner's meshes tinted
// by the colour keys), LandSprite (textures projected onto the ground and
// the roads), Model (an animated model at every particle) and PhysicModel
// (every particle spawns a physical splinter).
#include "particles/ParticleHost.h"
#include "particles/ParticlePools.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "particles/ParticleSystemRandom.h"

#include "plugins/RenderDevice.h"

#include <cmath>
#include <cstring>

namespace {

bool Waiting(const ParticleSystemInstance& inst)
{
    return inst.startDelay > inst.waited;
}

// Must be paired with EndProjectedPass, which restores the same four states; an early return
// between the two would leave them set for whatever is drawn next.
void BeginProjectedPass(RenderDevice* device)
{
    device->SetDeviceStateB(2);
    device->SetDeviceStateF(3);
    device->SetDeviceStateH(-0.1f);
    device->SetDeviceStateG(0);
}

void EndProjectedPass(RenderDevice* device)
{
    device->RestoreDeviceStateF();
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateH();
    device->RestoreDeviceStateG();
}

// Where a vertex of a mesh format keeps its texture coordinates (float
// index), -1 for none.
int TexCoordFloat(int format)
{
    switch (format)
    {
    case 7:
    case 10:
        return 6;
    case 8:
        return 7;
    case 9:
        return 9;
    default:
        return -1;
    }
}

int ClampCell(float value, int grid)
{
    // Written as a negated test so that NaN lands in cell 0 together with negative values. The
    // upper bound is checked before the cast, since converting a float too large for int is
    // undefined. With a grid of 8, -3 gives 0, 2.7 gives 2 and 9.3 gives 7. The grid must be at
    // least 1.
    if (!(value >= 0.0f))
        return 0;
    return value >= float(grid - 1) ? grid - 1 : int(value);
}

}  // namespace

CMatrix MakeProjectionTexMatrix(float sx, float sz, float cx, float cz, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    CMatrix m = CMatrix::Identity();
    m.m[0][0] = c * sx;
    m.m[1][0] = 0.0f;
    m.m[2][0] = s * sz;
    m.m[3][0] = 0.5f - c * sx * cx - s * sz * cz;
    m.m[0][1] = -s * sx;
    m.m[1][1] = 0.0f;
    m.m[2][1] = c * sz;
    m.m[3][1] = 0.5f + s * sx * cx - c * sz * cz;
    m.m[2][2] = 0.0f;
    m.m[1][1] = 0.0f;
    return m;
}

// ---- Skin

int SkinParticleSystem::Update(ParticleSystemInstance& inst, float dt, float)
{
    // Only the clock moves here; Render derives the colour from it and handles the restart.
    inst.time += dt;
    return 1;
}

void SkinParticleSystem::StartInstance(ParticleSystemInstance& inst)
{
    ParticleSystem::StartInstance(inst);
    RenderDevice* device = GetRenderDevice();
    const int meshes = inst.meshCount > 0 ? inst.meshCount : 0;
    // Allocated once per instance and kept over restarts. An id of -1 marks a mesh with no buffer,
    // which the tests for >= 0 below depend on.
    if (!inst.indexBufferIds && meshes > 0)
    {
        inst.indexBufferIds = static_cast<int32_t*>(KAlloc(sizeof(int32_t) * size_t(meshes)));
        if (!inst.indexBufferIds)
            return;
        for (int i = 0; i < meshes; ++i)
            inst.indexBufferIds[i] = -1;
        inst.indexBufferIdCount = meshes;
    }
    // Restarts keep the array while the mesh count stays: no allocation
    // every ResetTime.
    if (m_meshIndexCount != meshes)
    {
        // Frees only the array of pointers. Its entries point at index lists that belong to the
        // instance's meshes and must not be freed here.
        KFree(m_meshIndices);
        m_meshIndices = meshes > 0 ? static_cast<uint16_t**>(KAlloc(sizeof(uint16_t*) * size_t(meshes))) : nullptr;
        m_meshIndexCount = m_meshIndices ? meshes : 0;
        if (m_meshIndices)
            memset(m_meshIndices, 0, sizeof(uint16_t*) * size_t(meshes));
    }
    // A valid first id means the buffers were built by an earlier start, so a restart stops here
    // and does not create them again.
    if (!device || !inst.indexBufferIds || inst.indexBufferIdCount <= 0 || inst.indexBufferIds[0] >= 0 ||
        !inst.triangleCounts || !inst.meshIndices)
        return;
    // The id array keeps the size of its first allocation while the mesh count may have changed,
    // so the smaller of the two bounds the loop.
    const int n = meshes < inst.indexBufferIdCount ? meshes : inst.indexBufferIdCount;
    for (int i = 0; i < n; ++i)
    {
        // Reached when an earlier start failed on mesh 0 but succeeded on a later one; the old
        // buffer has to go before its id is overwritten.
        if (inst.indexBufferIds[i] >= 0)
            device->ReleaseIndexBuffer(&inst.indexBufferIds[i]);
        // Three indices per triangle: 12 triangles give 36. A negative count is taken as 0, which
        // also keeps the later memcpy size from wrapping round.
        int indices = inst.triangleCounts[i] > 0 ? inst.triangleCounts[i] * 3 : 0;
        inst.indexBufferIds[i] = device->CreateIndexBuffer(indices, 0);
        if (inst.indexBufferIds[i] < 0)
            continue;
        uint16_t* out = device->LockIndexBuffer(inst.indexBufferIds[i], 0, nullptr, 0);
        if (out && inst.meshIndices[i] && indices > 0)
            memcpy(out, inst.meshIndices[i], sizeof(uint16_t) * size_t(indices));
        device->UnlockIndexBuffer(inst.indexBufferIds[i]);
        // The locked memory is the device's only until the unlock: keep the
        // mesh's own index list.
        if (i < m_meshIndexCount)
            m_meshIndices[i] = inst.meshIndices[i];
    }
}

int SkinParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    if (!device || Waiting(inst))
        return 1;
    if (m_updateXForm)
        device->SetWorldMatrix(world);
    ApplyBlendMode(device);
    device->SetTexture(0, GetTexture(), -1.0);
    device->SetCullMode(0, 0);
    const float reset = m_emitter.resetTime;
    // Restarts once the clock has passed the reset time, and also at exactly 0, which covers the
    // first draw. This is how StartInstance gets called from a draw, so it must stay cheap when
    // nothing has changed.
    if (reset != 0.0f && (inst.time > reset || inst.time == 0.0f))
        StartInstance(inst);
    // A ResetTime of 0 would divide by zero: key 0 then.
    Particle shade;
    shade.totalLife = 1.0f;
    // The whole system is coloured like one particle whose life is the reset period: with a reset
    // of 4 and a time of 1, 0.75 of the life remains. A throwaway Particle lets
    // UpdateParticleColor do the blending.
    shade.remainingLife = 1.0f - (reset != 0.0f ? inst.time / reset : 0.0f);
    shade.colour = m_colorKeys[0];
    UpdateParticleColor(shade, 1.0f);
    const uint32_t colour = shade.colour;
    if (inst.indexBufferIds && inst.vertexCounts && inst.meshVertices && inst.triangleCounts)
    {
        const int meshes = inst.meshCount < inst.indexBufferIdCount ? inst.meshCount : inst.indexBufferIdCount;
        for (int i = 0; i < meshes; ++i)
        {
            const int count = inst.vertexCounts[i];
            const int stride = size_t(i) < inst.vertexStrides.size() ? inst.vertexStrides[i] : 0;
            const int format = size_t(i) < inst.vertexFormats.size() ? inst.vertexFormats[i] : 0;
            const uint8_t* source = inst.meshVertices[i];
            // A stride below 12 bytes cannot hold the three position floats read from each vertex.
            if (count <= 0 || stride < 12 || !source)
                continue;
            int buffer = device->GetDynamicBuffer(RENDER_FORMAT_TEXTURED);
            int first = 0;
            TexturedVertex* out = static_cast<TexturedVertex*>(device->LockDynamicBuffer(buffer, count, &first, 0));
            if (!out)
                continue;
            const int uvFloat = TexCoordFloat(format);
            // The layout's offset is checked against the real stride: format 7 keeps the pair at
            // float 6, so it needs (6 + 2) * 4 = 32 bytes. A shorter vertex gets 0, 0 instead of a
            // read into the next one.
            const bool hasUv = uvFloat >= 0 && (uvFloat + 2) * 4 <= stride;
            for (int v = 0; v < count; ++v)
            {
                float f[3], uv[2] = {0.0f, 0.0f};
                const uint8_t* vertex = source + size_t(v) * size_t(stride);
                // Copied with memcpy because the source is a byte stream with a stride chosen at
                // run time, so a vertex need not be aligned for float access.
                memcpy(f, vertex, sizeof f);
                if (hasUv)
                    memcpy(uv, vertex + uvFloat * 4, sizeof uv);
                out[v].x = f[0];
                out[v].y = f[1];
                out[v].z = f[2];
                out[v].colour = colour;
                out[v].u = uv[0];
                out[v].v = uv[1];
            }
            const bool transformed = inst.meshTransforms && inst.meshTransforms[i];
            if (transformed)
                device->SetWorldMatrix(*inst.meshTransforms[i]);
            device->UnlockBuffer(buffer);
            device->SetVertexBuffer(buffer);
            // The indices were copied unchanged and count from the mesh's own vertex 0, so the
            // position that the lock reported in first is passed along as their base.
            device->SetIndexBuffer(inst.indexBufferIds[i], first);
            if (GetShader())
                device->DrawIndexedRange(RENDER_TRIANGLE_LIST, GetShader(), 0, count, 0, inst.triangleCounts[i]);
            else
                device->DrawIndexed(RENDER_TRIANGLE_LIST, 0, count, 0, inst.triangleCounts[i]);
            if (transformed)
                device->ResetWorldMatrix(1);
        }
    }
    if (m_updateXForm)
        device->ResetWorldMatrix(1);
    return 1;
}

// ---- LandSprite

int LandSpriteParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    ParticleHost* host = GetParticleHost();
    if (!device || Waiting(inst) || inst.count == 0 || !host->HasLandscape())
        return 1;
    ApplyBlendMode(device);
    device->SetTexture(0, GetTexture(), -1.0);
    device->SetCullMode(1, 0);
    BeginProjectedPass(device);
    // Only the translation of the world matrix is used; its rotation and scale do not reach the
    // projected sprites.
    const CVector translation(world.m[3][0], world.m[3][1], world.m[3][2]);
    const float cellSize = host->GetCellSize();
    const int grid = host->GetCellGridSize();
    ShaderEffect* road = host->GetRoadEffect();
    static const int kMaxCells = 256;
    int32_t cells[kMaxCells];
    for (const Particle* p = inst.firstParticle; p; p = p->next)
    {
        // h is the side of the projected square, r half of it and scale its inverse, so the
        // texture covers the square exactly once. A size of 5 gives h = 4, r = 2 and scale = 0.25,
        // and 0.5 / scale below is r again.
        const float h = p->size * 0.8f;
        // A particle of no size projects nothing (and 1 / h would not exist).
        if (!(h > 0.0f) || !std::isfinite(h))
            continue;
        const CVector C = p->position + translation;
        const float r = h * 0.5f;
        const float scale = 1.0f / h;
        const float a = inst.spinAngle;
        device->SetProjectedTexture(0, scale, scale, C.x, C.z, a, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        host->DrawLandscapeArea(C.x, C.z, 0.5f / scale, 0.5f / scale, p->colour, false);
        device->ResetTextureStage(0);
        int n = 0;
        if (grid > 0 && cellSize > 0.0f)
        {
            // Finds the cells the square overlaps. With a cell size of 16, C.x = 33 and r = 2, the
            // range 31 to 35 gives cells 1 to 2. A square outside the grid is clamped to the
            // border cells.
            int x0 = ClampCell((C.x - r) / cellSize, grid), x1 = ClampCell((C.x + r) / cellSize, grid);
            int z0 = ClampCell((C.z - r) / cellSize, grid), z1 = ClampCell((C.z + r) / cellSize, grid);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1 && n < kMaxCells; ++x)
                    if (host->IsCellVisible(x, z))
                        cells[n++] = x + z * 65536;
        }
        device->SetDeviceStateB(2);
        if (road)
        {
            road->SetParameterMatrix(29, MakeProjectionTexMatrix(scale, scale, C.x, C.z, a));
            // Unpacks the colour, stored with alpha in the top byte, into red, green, blue, alpha
            // floats; the factor is 1/255. 0x80FF0000 gives 1, 0, 0 and about 0.502.
            const float rgba[4] = {float((p->colour >> 16) & 0xFF) * 0.003921569f,
                                   float((p->colour >> 8) & 0xFF) * 0.003921569f,
                                   float(p->colour & 0xFF) * 0.003921569f,
                                   float((p->colour >> 24) & 0xFF) * 0.003921569f};
            road->SetParameterColour(28, rgba);
        }
        host->DrawRoads(cells, n, 5, C, r);
        device->RestoreDeviceStateB();
    }
    EndProjectedPass(device);
    return 1;
}

// ---- Model

int ModelParticleSystem::Render(const CMatrix& world, ParticleSystemInstance& inst)
{
    inst.drawn = true;
    RenderDevice* device = GetRenderDevice();
    if (!device || Waiting(inst) || inst.count == 0 || !m_model || !m_instance)
        return 1;
    if (m_updateXForm)
        device->SetWorldMatrix(world);
    ApplyBlendMode(device);
    device->SetCullMode(2, 0);
    ParticleHost* host = GetParticleHost();
    for (const Particle* p = inst.firstParticle; p; p = p->next)
    {
        CMatrix S = CMatrix::Identity();
        S.m[0][0] = S.m[1][1] = S.m[2][2] = p->size;
        CMatrix O;
        O.LookAt(CVector(0, 0, 0), p->velocity, CVector(0, 0, 1));
        // With m_updateXForm the world matrix set above already places the system, so the
        // particle's own position is enough; otherwise the origin has to be added.
        const CVector P = m_updateXForm ? p->position : p->origin + p->position;
        O.m[3][0] = P.x;
        O.m[3][1] = P.y;
        O.m[3][2] = P.z;
        device->SetWorldMatrix(O);
        host->DrawAnimatedModel(m_model, m_instance, S);
        // Takes back the matrix set for this particle, so the next one does not build on it and
        // the system's own matrix is left for the final reset.
        device->ResetWorldMatrix(1);
    }
    if (m_updateXForm)
        device->ResetWorldMatrix(1);
    return 1;
}

// ---- PhysicModel

int PhysicModelParticleSystem::Update(ParticleSystemInstance& inst, float dt, float)
{
    inst.updated = true;
    // While this answers false, nothing ages or spawns and the clock below does not move.
    if (!WaitAndRestart(inst, dt))
        return 1;
    for (Attractor* a : GetAttractors())
        a->UpdateState(inst.time);
    const CMatrix M = inst.transform;
    const CMatrix R = WithoutTranslation(M);
    Particle** link = &inst.firstParticle;
    // link points at whichever pointer leads to the current particle, the list head or the
    // previous next field, so removal needs no special case for the first one. After a removal
    // link stays put, since it already leads to the successor.
    while (Particle* p = *link)
    {
        p->remainingLife -= dt;
        // NaN compares false with everything, so without the isnan test such a particle would
        // never expire and would hold its slot for good.
        if (p->remainingLife <= 0.0f || std::isnan(p->remainingLife))
        {
            *link = p->next;
            GetParticlePool().Release(p);
            --inst.count;
            continue;
        }
        link = &p->next;
    }
    // The living particles are added to the newly due ones, which makes target a total to compare
    // with inst.count: 5 alive and 3 due give 8. Counting must follow the removal above, and
    // capacity still limits the result.
    const uint32_t target = uint32_t(m_emitter.CountToEmit(inst.time, dt)) + inst.count;
    const int systemMode = m_forceType == 0 ? AXIS_CARTESIAN : AXIS_POLAR;
    ParticleHost* host = GetParticleHost();
    while (inst.count < inst.capacity && inst.count < target)
    {
        Particle* p = TakeParticle(inst);
        if (!p)
            break;
        p->trail = nullptr;
        ParticleSplinterSpawn s;
        s.prototype = "particleSplinter";
        s.modelName = m_modelName;
        s.scale = RandomRange(m_sizeKeys[0], m_sizeKeys[1]) * m_scaleParts;
        float seconds = std::trunc(p->remainingLife);
        // Whole seconds only: 2.7 s gives 2000 ms and 0.9 s gives 0. NaN and negative lives also
        // give 0, and the cap at 2000000000 keeps the product within int.
        s.lifetimeMs = !(seconds > 0.0f) ? 0 : (seconds >= 2000000.0f ? 2000000000 : int(seconds) * 1000);
        const float smaller = m_sizeKeys[0] < m_sizeKeys[1] ? m_sizeKeys[0] : m_sizeKeys[1];
        const float unit = m_scaleParts * smaller;
        if (unit != 0.0f && std::isfinite(unit))
        {
            // Mass grows with the cube of the size relative to the smallest splinter, which weighs
            // m_sizeKeys[2]. With size keys 0.5 and 1 and m_scaleParts = 2, unit is 1; a drawn
            // scale of 1.5 gives 1.5 cubed, 3.375 times that mass. A zero or non-finite unit falls
            // back to the plain key.
            float ratio = s.scale / unit;
            s.mass = m_sizeKeys[2] * ratio * ratio * ratio;
        }
        else
            s.mass = m_sizeKeys[2];
        if (!std::isfinite(s.mass))
            s.mass = m_sizeKeys[2];
        CVector v = EvalAxisFuncs(systemMode, m_birthFuncs, inst.time, CVector(0, 0, 0));
        s.position = TransformPoint((inst.emitterOffset + v) * m_scaleParts, M);
        s.rotation.FromMatrix(M.Invert());
        // The velocities start from zero so that the attractors alone decide them. InitParticle
        // works on the particle, and the results are copied into the spawn record afterwards,
        // before the splinter is made.
        p->velocity = CVector(0, 0, 0);
        p->angularVelocity = CVector(0, 0, 0);
        for (Attractor* a : GetAttractors())
            a->InitParticle(*p, inst.time, R, m_orient, m_scaleParts);
        s.velocity = p->velocity;
        s.angularVelocity = p->angularVelocity;
        host->SpawnSplinter(s);
        p->totalLife = p->remainingLife;
    }
    // The clock moves last, so the attractors, the emission count and the birth functions of this
    // step all see the same time.
    inst.time += dt;
    return 1;
}
