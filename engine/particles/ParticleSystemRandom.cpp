/*
 * Advances one shared state per draw; RandomRange uses up exactly one step. From state 0 the first
 * draw is 2531011 >> 16 = 38.
 */
#include "particles/ParticleSystemRandom.h"

namespace {

uint32_t g_particleRandom = 0;

}  // namespace

int NextRandom()
{
    g_particleRandom = g_particleRandom * 214013u + 2531011u;
    return static_cast<int>(g_particleRandom >> 16);
}

float RandomRange(float a, float b)
{
    return a + (b - a) * static_cast<float>(NextRandom()) * 0.000015259022f;
}

uint32_t GetParticleRandomState()
{
    return g_particleRandom;
}

void SetParticleRandomState(uint32_t state)
{
    g_particleRandom = state;
}
