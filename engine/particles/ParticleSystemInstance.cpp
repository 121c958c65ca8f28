/*
 * Moves particles and the emitter through time and manages what a playing instance holds.
 * Attractor input gathers in the acceleration fields, which an integration step consumes and
 * clears. Mesh pointers may be borrowed from an owner or point at the instance's own point mesh,
 * and ownsPointMesh decides whether there is a vertex block to free. Release hands back particles,
 * trails and buffers and must run before the instance is pooled again, since the destructor frees
 * just the point mesh.
 */
#include "particles/ParticleSystemInstance.h"

#include "particles/ParticlePools.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "plugins/RenderDevice.h"

#include <cmath>
#include <cstring>

void Particle::Integrate(float dt)
{
    // Velocity changes first, so this step's acceleration already moves the particle: from rest,
    // acceleration 2 and dt 0.5 give velocity 1 and a move of 0.5.
    velocity += acceleration * dt;
    position += velocity * dt;
    angularVelocity += angularAcceleration * dt;
    // Spins below roughly 0.0003 radians per second skip the sines and cosines.
    if (angularVelocity.LengthSq() > 0.0000001f)
    {
        // Turned about the origin: positions are relative to it.
        float a = angularVelocity.y * dt;
        float c = std::cos(a), s = std::sin(a);
        // Both new coordinates need the old pair, hence the temporaries. Each later turn works on
        // the result of the one before, so changing the axis order changes the path.
        float x = position.x * c + position.z * s;
        float z = -position.x * s + position.z * c;
        position.x = x;
        position.z = z;
        a = angularVelocity.x * dt;
        c = std::cos(a);
        s = std::sin(a);
        float y = position.y * c - position.z * s;
        z = position.y * s + position.z * c;
        position.y = y;
        position.z = z;
        a = angularVelocity.z * dt;
        c = std::cos(a);
        s = std::sin(a);
        x = position.x * c - position.y * s;
        y = position.x * s + position.y * c;
        position.x = x;
        position.y = y;
    }
    acceleration = CVector(0, 0, 0);
    angularAcceleration = CVector(0, 0, 0);
}

// Same scheme as Particle::Integrate, except that the spin only adds up in emitterAngles and does
// not turn emitterOffset.
void ParticleSystemInstance::IntegrateEmitter(float dt)
{
    emitterVelocity += emitterAcceleration * dt;
    emitterOffset += emitterVelocity * dt;
    emitterAngularVelocity += emitterAngularAcceleration * dt;
    emitterAngles += emitterAngularVelocity * dt;
    emitterAcceleration = CVector(0, 0, 0);
    emitterAngularAcceleration = CVector(0, 0, 0);
}

void ParticleSystemInstance::FreePointMesh()
{
    // Borrowed meshes must stay untouched here; only the instance's own block may be freed.
    if (!ownsPointMesh)
        return;
    KFree(m_ownVertices);
    m_ownVertices = nullptr;
    m_ownBytes = 0;
    m_ownVertexList[0] = nullptr;
    // These pointed into the instance's own members or the block just freed, so none may outlive
    // it.
    meshVertices = nullptr;
    vertexCounts = nullptr;
    triangleCounts = nullptr;
    meshIndices = nullptr;
    meshTransforms = nullptr;
    meshCount = 0;
    currentMesh = 0;
    ownsPointMesh = false;
}

void ParticleSystemInstance::BuildEmissionMesh(int points, float radius, const CVector& first, const CVector& second)
{
    // Every restart builds the mesh again: a block big enough is kept, so
    // a warm instance allocates nothing.
    uint8_t* keep = nullptr;
    size_t keepSize = 0;
    if (ownsPointMesh && points > 0 && m_ownBytes >= size_t(points) * 32)
    {
        keep = m_ownVertices;
        keepSize = m_ownBytes;
        // Detached so that FreePointMesh below cannot free the block being kept; that call also
        // zeroes m_ownBytes, which is why the size is saved.
        m_ownVertices = nullptr;
    }
    FreePointMesh();
    // An instance without a point mesh of its own keeps no mesh from an
    // owner either: the point mesh replaces them.
    meshVertices = nullptr;
    vertexCounts = nullptr;
    triangleCounts = nullptr;
    meshIndices = nullptr;
    meshTransforms = nullptr;
    meshCount = 0;
    currentMesh = 0;
    if (points <= 0)
        return;
    const int stride = 32;
    m_ownVertices = keep ? keep : static_cast<uint8_t*>(KAlloc(size_t(points) * stride));
    // Records the block's real size, not the size in use: a 1600-byte block reused for 10 points
    // can still serve 50 later without allocating.
    m_ownBytes = keep ? keepSize : size_t(points) * stride;
    if (!m_ownVertices)
    {
        g_Kernel->m_Log->WriteAt(__FILE__, __LINE__,
                                 CStr("Error: PS: cannot allocate an emission mesh of ") + CStr(points) + " points", 18);
        return;
    }
    // A kept block holds old vertices, and the loop writes only the first 12 of each 32 bytes.
    memset(m_ownVertices, 0, size_t(points) * stride);
    for (int i = 0; i < points; ++i)
    {
        CVector p;
        // The circle divides by points, so the last point does not repeat the first: 4 points of
        // radius 2 give (2,0,0), (0,0,2), (-2,0,0), (0,0,-2). The line divides by points - 1 to
        // reach both ends, so a single point is handled apart and sits at second.
        if (radius != 0.0f)
        {
            float a = float(i) * 6.2831855f / float(points);
            p = CVector(radius * std::cos(a), 0.0f, radius * std::sin(a));
        }
        else if (points == 1)
            p = second;
        else
            p = first + (second - first) * (float(i) / float(points - 1));
        float xyz[3] = {p.x, p.y, p.z};
        memcpy(m_ownVertices + size_t(i) * stride, xyz, sizeof xyz);
    }
    ownsPointMesh = true;
    m_ownVertexList[0] = m_ownVertices;
    // The mesh fields now point into this object, which is one reason it must not be copied.
    meshVertices = m_ownVertexList;
    m_ownCounts[0] = points;
    m_ownCounts[1] = 0;
    vertexCounts = &m_ownCounts[0];
    triangleCounts = &m_ownCounts[1];
    meshCount = 1;
    vertexFormats.assign(1, 7);
    vertexStrides.assign(1, stride);
}

void ParticleSystemInstance::ReturnParticles()
{
    while (firstParticle)
    {
        Particle* p = firstParticle;
        // The link is read before p goes back to the pool, after which p is no longer ours.
        firstParticle = p->next;
        if (p->trail)
        {
            GetTrailPool().Release(p->trail);
            p->trail = nullptr;
        }
        GetParticlePool().Release(p);
        if (count > 0)
            --count;
    }
    count = 0;
}

void ParticleSystemInstance::Release(RenderDevice* device)
{
    ReturnParticles();
    if (indexBufferIds)
    {
        // Entries below 0 hold no buffer. Without a device the buffers are not released, but the
        // id array is still freed.
        for (int i = 0; i < indexBufferIdCount; ++i)
            if (indexBufferIds[i] >= 0 && device)
                device->ReleaseIndexBuffer(&indexBufferIds[i]);
        KFree(indexBufferIds);
        indexBufferIds = nullptr;
        indexBufferIdCount = 0;
    }
    FreePointMesh();
    // The ray test's geometry belongs to the dynamic scene's host; the
    // record only forgets it.
    glowTest.ignoredGeometry = nullptr;
    vertexFormats = IntVector();
    vertexStrides = IntVector();
    // For borrowed meshes FreePointMesh did nothing, so the pointers are dropped here without
    // freeing what they refer to.
    meshVertices = nullptr;
    vertexCounts = nullptr;
    triangleCounts = nullptr;
    meshIndices = nullptr;
    meshTransforms = nullptr;
    meshCount = 0;
    currentMesh = 0;
}
