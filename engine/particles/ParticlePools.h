#pragma once
// The two global pools of the particle run time: particles (20000 made at
// first use) and StripAll trails (8000). Both grow when empty and hand out
// the most recently released object first; objects keep the contents of
// their last use. They live until program end. Main thread only.

#include "PoolManager.h"
#include "particles/ParticleSystemInstance.h"

PoolManager<Particle>& GetParticlePool();
PoolManager<ParticleTrail>& GetTrailPool();
