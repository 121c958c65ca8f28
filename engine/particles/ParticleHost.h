#pragma once
// ParticleHost: what the particle run time needs of the application, the
// world, the landscape and the game objects, none of which it owns. The
// application sets one host; without a host (or with the defaults below)
// the strip kinds draw nothing, no ray is blocked, no landscape is loaded,
// no model is drawn and no splinter is spawned.
//
// Main thread only. The host is not owned: it must outlive its use.

#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"

#include <cstdint>

class AnimatedModel;
class AnimatedModelInstance;
class QuadBatch;
class ShaderEffect;

// One physic-model splinter to spawn as a game object.
struct ParticleSplinterSpawn
{
    const char* prototype;  // "particleSplinter"
    CStr modelName;
    float scale;            // uniform
    int lifetimeMs;         // 0..; whole seconds of the particle's life x 1000
    float mass;
    CVector position;       // world units
    Quaternion rotation;
    CVector velocity;       // world units per second
    CVector angularVelocity;  // radians per second
};

class ParticleHost
{
public:
    virtual ~ParticleHost() {}

    // ---- application
    // The application's quad batch; null: the strip kinds draw nothing.
    virtual QuadBatch* GetQuadBatch() { return nullptr; }
    // The camera position the application keeps for the frame.
    virtual CVector GetFrameCameraPosition() { return CVector(0, 0, 0); }

    // ---- dynamic scene
    // Whether the line from first to second is blocked for the owner.
    // Called at most once per test interval per instance.
    virtual bool IsRayBlocked(void* /*owner*/, const CVector& /*first*/, const CVector& /*second*/) { return false; }

    // ---- game objects
    // False when nothing was made (no such prototype, no object).
    virtual bool SpawnSplinter(const ParticleSplinterSpawn& /*splinter*/) { return false; }

    // ---- animated models
    // Draws the instance's pose of the model under the local matrix (the
    // device's world matrix already holds the particle's placement).
    virtual void DrawAnimatedModel(AnimatedModel* /*model*/, AnimatedModelInstance* /*instance*/,
                                   const CMatrix& /*local*/)
    {
    }

    // ---- landscape of the current world
    // False while no world or no landscape is loaded; the queries below are
    // asked only while it is true.
    virtual bool HasLandscape() { return false; }
    // The water surface height at cell (x, z) of world x and z x 0.03125.
    virtual float GetWaterLevel(float /*cellX*/, float /*cellZ*/) { return 0.0f; }
    // Units per cell and cells per side of the landscape's cell grid.
    virtual float GetCellSize() { return 32.0f; }
    virtual int GetCellGridSize() { return 0; }
    // The cell's visibility mark of the current frame.
    virtual bool IsCellVisible(int /*x*/, int /*z*/) { return false; }
    // The landscape's road effect; null: none.
    virtual ShaderEffect* GetRoadEffect() { return nullptr; }
    // Draws the landscape patches inside the rectangle with the projected
    // texture the caller has set up.
    virtual void DrawLandscapeArea(float /*centreX*/, float /*centreZ*/, float /*halfX*/, float /*halfZ*/,
                                   uint32_t /*colour*/, bool /*flag*/)
    {
    }
    // Draws the roads of the cells (each x + z x 65536) with the effect of
    // the pass, limited to the sphere.
    virtual void DrawRoads(const int32_t* /*cells*/, int /*count*/, int /*pass*/, const CVector& /*centre*/,
                           float /*radius*/)
    {
    }
};

// Answers the previous host; null removes it.
ParticleHost* SetParticleHost(ParticleHost* host);
// Never null: without a host set, a host with the defaults above.
ParticleHost* GetParticleHost();
