#pragma once
// The records a playing particle effect is made of: Particle, its trail
// (ParticleTrail of ParticleSample) and ParticleSystemInstance, one playing
// copy of a description (ParticleSystem.h).
//
// These are plain records: the description and its attractors write into
// them, the particles server fills the owner's transform, velocity and
// meshes. An instance does not own its particles (they come from the
// particle pool and go back to it) and owns its meshes only when it built
// its own point mesh (m_ownsPointMesh). Constructing an instance gives the
// values below and no particles.

#include "core/CMatrix.h"
#include "core/MatrixTransform.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

class RenderDevice;

#include <cstdint>
#include <vector>

struct ParticleTrail;

inline CMatrix WithoutTranslation(const CMatrix& m)
{
    CMatrix r = m;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    return r;
}

// One stored step of a StripAll particle: the fields of a Particle from its
// position through its birth point, in the same order; only the position,
// origin, size and colour are written.
struct ParticleSample
{
    CVector position;             // units, relative to the origin
    CVector origin;               // world units
    CVector angularVelocity;      // radians per second
    CVector angularAcceleration;  // radians per second squared
    CVector velocity;             // units per second
    CVector acceleration;         // units per second squared
    CVector direction;            // unit vector
    float size;                   // units
    uint32_t colour;              // ARGB
    CVector birthPoint;           // units, relative to the origin
};

struct Particle
{
    KERNEL_ALLOCATED

    CVector position;             // units, relative to the origin (the instance in local space)
    CVector origin;               // world translation of the instance at birth
    CVector angularVelocity;      // radians per second about x, y, z; turns the position about the origin
    CVector angularAcceleration;  // radians per second squared; cleared after every integration
    CVector velocity;             // units per second
    CVector acceleration;         // units per second squared; cleared after every integration
    CVector direction;            // unit vector set at birth
    float size;                   // units, from the size keys
    uint32_t colour;              // ARGB, from the colour keys
    CVector birthPoint;           // the position the particle was born at
    int32_t trailSamples;         // samples stored in its trail, 0..14
    ParticleTrail* trail = nullptr;  // StripAll only, else null
    float birthTime;              // seconds of instance time at birth
    float remainingLife;          // seconds left; the particle dies at 0 or less
    float totalLife;              // seconds it was born with
    Particle* next;               // live list link, newest first
    int32_t m_poolIndex;            // place in the particle pool

    // velocity += acceleration x dt, position += velocity x dt, then the
    // spin turns the position about the origin (y, then x, then z) when
    // it is not negligible; both accelerations are cleared.
    void Integrate(float dt);
};

struct ParticleTrail
{
    KERNEL_ALLOCATED

    static constexpr int kSamples = 15;
    ParticleSample samples[kSamples];
    int32_t m_poolIndex;  // place in the trail pool
};

// The GlowQuad line-of-sight test of one instance.
struct GlowVisibilityTest
{
    uint32_t lastTestTime = 0;  // timer units of the kernel's timer
    uint32_t interval = 500;    // timer units between two tests
    bool lastBlocked = false;   // the answer of the last test
    bool tested = false;        // a first test has been made
    void* ignoredGeometry = nullptr;  // the owner's own collision geometry, owned by the test
    void* owner = nullptr;            // the game object that carries the effect
};

struct ParticleSystemInstance
{
    KERNEL_ALLOCATED

    typedef std::vector<int32_t, KernelAllocator<int32_t>> IntVector;

    uint32_t capacity = 200;        // the most particles the instance holds
    uint32_t count = 0;             // particles alive
    Particle* firstParticle = nullptr;  // newest first
    CMatrix transform = CMatrix::Identity();  // the owner's world transform, translation in row 4
    float time = 0.0f;              // seconds since the last start
    float spinAngle = 0.0f;         // radians; grows by SpriteAngle x time step
    bool ownsPointMesh = false;     // mesh 0 is the instance's own point mesh
    bool drawn = false;             // set by every draw
    bool updated = false;           // set by every update

    // Meshes (from the owner's model, or the instance's own point mesh).
    CMatrix** meshTransforms = nullptr;  // per mesh, what the Skin kind draws it with
    uint8_t** meshVertices = nullptr;    // per mesh; a vertex starts with its position
    IntVector vertexFormats;             // per mesh, format code 7..10
    IntVector vertexStrides;             // per mesh, bytes per vertex
    uint16_t** meshIndices = nullptr;    // per mesh, three per triangle
    int32_t* vertexCounts = nullptr;     // per mesh; null: no meshes
    int32_t* triangleCounts = nullptr;   // per mesh
    int32_t meshCount = 0;
    int32_t currentMesh = 0;             // the mesh new particles take their points from
    int32_t* indexBufferIds = nullptr;   // per mesh, made by the Skin kind (-1 none)
    int32_t indexBufferIdCount = 0;

    // The emitter's own motion, moved by the attractors.
    CVector emitterVelocity = CVector(0, 0, 0);             // units per second
    CVector emitterAcceleration = CVector(0, 0, 0);         // cleared after every integration
    CVector emitterOffset = CVector(0, 0, 0);               // added to every birth position
    CVector emitterAngles = CVector(0, 0, 0);               // radians
    CVector emitterAngularVelocity = CVector(0, 0, 0);      // radians per second
    CVector emitterAngularAcceleration = CVector(0, 0, 0);  // cleared after every integration
    CVector ownerVelocity = CVector(0, 0, 0);               // world units per second, from the server

    float phase = 0.0f;         // 0..1, drawn at every restart
    float waited = 0.0f;        // seconds of the start delay waited so far
    float startDelay = 0.0f;    // seconds to wait after a start
    CVector lineEndPoint = CVector(0, 0, 0);  // second end of the line point mesh
    GlowVisibilityTest glowTest;
    int32_t m_poolIndex = 0;      // place in the instance pool

private:
    void FreePointMesh();
    // The own point mesh's storage, in one kernel block each.
    int32_t m_ownCounts[2] = {0, 0};  // vertex count, triangle count
    uint8_t* m_ownVertices = nullptr;
    size_t m_ownBytes = 0;
    uint8_t* m_ownVertexList[1] = {nullptr};

public:

    ParticleSystemInstance() = default;
    ~ParticleSystemInstance() { FreePointMesh(); }
    ParticleSystemInstance(const ParticleSystemInstance&) = delete;
    ParticleSystemInstance& operator=(const ParticleSystemInstance&) = delete;

    // Replaces the meshes with one point mesh of the instance's own
    // (format 7, 32 bytes a vertex): a circle of radius about the y axis,
    // or with radius 0 a line from first to second. A count of 0 or less,
    // or a mesh the kernel cannot allocate (logged), leaves no mesh at all,
    // so particles are born at the emitter offset.
    void BuildEmissionMesh(int points, float radius, const CVector& first, const CVector& second);
    // Before the instance goes back to its pool: particles and trails back
    // to theirs, index buffers released through the device (may be null),
    // the own point mesh and the glow test's geometry freed, the mesh
    // fields cleared.
    void Release(RenderDevice* device);
    // Every particle (and its trail, when it has one) back to its pool.
    void ReturnParticles();
    void IntegrateEmitter(float dt);
    // Whether new particles take their birth points from a mesh.
    bool HasMeshPoints() const
    {
        return vertexCounts && meshVertices && currentMesh >= 0 && currentMesh < meshCount &&
               vertexCounts[currentMesh] > 0 && meshVertices[currentMesh];
    }
    CVector GetTranslation() const { return CVector(transform.m[3][0], transform.m[3][1], transform.m[3][2]); }
};
