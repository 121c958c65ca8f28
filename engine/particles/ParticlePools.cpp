/*
 * Builds each pool inside its getter, so static initialisation order between source files cannot
 * matter.
 */
#include "particles/ParticlePools.h"

PoolManager<Particle>& GetParticlePool()
{
    static PoolManager<Particle> pool(20000);
    return pool;
}

PoolManager<ParticleTrail>& GetTrailPool()
{
    static PoolManager<ParticleTrail> pool(8000);
    return pool;
}
